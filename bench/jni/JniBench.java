package org.kavo_lab.nimbexa.solvers.tallisk.bench;

import static org.kavo_lab.nimbexa.solvers.tallisk.api.TlskNativeJNI.*;

import org.kavo_lab.nimbexa.solvers.tallisk.api.TlskNativeJNI;

/**
 * The Java half of the binding benchmark (bench/jni-bench.sh): the formulas
 * of bench/JniBenchCpp.cc built and checked through the Java entries, as a
 * careful host does it, freeing every cell, vector, answer and solver.
 * Usage: JniBench LIBRARY [formulas [rounds]]
 */
public final class JniBench {
    private JniBench() {}

    static final Object N = null;
    static int satCount;

    static long cell(long al, String numeral) {
        return ArithLogic_mkRealConst(al, N, numeral);
    }

    static void checkFormulas(long al, long config, long x, long y, int count) {
        long logic = ArithLogic_SWIGUpcast(al);
        for (int i = 0; i < count; i++) {
            int k = i % 100;
            int m = k + i % 3 - 1;
            long solver = new_MainSolver__SWIG_0(logic, N, config, N, "bench");
            long kt = cell(al, Integer.toString(k));
            long mt = cell(al, Integer.toString(m));
            long two = cell(al, "2");
            long zero = ArithLogic_getTerm_RealZero(al, N);
            long one = ArithLogic_getTerm_RealOne(al, N);
            long ty = ArithLogic_mkTimes(al, N, two, N, y, N);
            long sum = ArithLogic_mkPlus(al, N, x, N, ty, N);
            long diff = ArithLogic_mkMinus(al, N, x, N, y, N);
            long xm = ArithLogic_mkLeq(al, N, x, N, mt, N);
            long y1 = ArithLogic_mkGeq(al, N, y, N, one, N);
            long[] conjuncts = {ArithLogic_mkLeq(al, N, sum, N, kt, N), ArithLogic_mkGeq(al, N, x, N, zero, N),
                                ArithLogic_mkGeq(al, N, y, N, zero, N), ArithLogic_mkGeq(al, N, diff, N, mt, N),
                                Logic_mkOr__SWIG_0(logic, N, xm, N, y1, N)};
            long list = new_VectorPTRef__SWIG_0();
            for (long c : conjuncts) VectorPTRef_doAdd__SWIG_0(list, N, c, N);
            long formula = Logic_mkAnd__SWIG_1(logic, N, list, N);
            MainSolver_insertFormula(solver, N, formula, N);
            long answer = MainSolver_check(solver, N);
            if (sstat_getValue(answer, N) == 1) satCount++;
            delete_sstat(answer);
            delete_VectorPTRef(list);
            for (long c : conjuncts) delete_PTRef(c);
            for (long c : new long[] {kt, mt, two, zero, one, ty, sum, diff, xm, y1, formula}) delete_PTRef(c);
            delete_MainSolver(solver);
        }
    }

    public static void main(String[] args) {
        TlskNativeJNI.load(args[0]);
        int formulas = args.length > 1 ? Integer.parseInt(args[1]) : 10000;
        int rounds = args.length > 2 ? Integer.parseInt(args[2]) : 3;
        long al = LogicFactory_getLRAInstance();
        long config = new_SMTConfig__SWIG_0();
        long x = ArithLogic_mkRealVar(al, N, "x"), y = ArithLogic_mkRealVar(al, N, "y");
        checkFormulas(al, config, x, y, formulas / 10); // warm up the compiler
        double best = Double.MAX_VALUE;
        for (int r = 0; r < rounds; r++) {
            satCount = 0;
            long t0 = System.nanoTime();
            checkFormulas(al, config, x, y, formulas);
            best = Math.min(best, (System.nanoTime() - t0) / 1e6);
        }
        System.out.printf("java formulas %d sat %d best_ms %.1f%n", formulas, satCount, best);
        delete_PTRef(x);
        delete_PTRef(y);
        delete_SMTConfig(config);
        delete_ArithLogic(al);
    }
}
