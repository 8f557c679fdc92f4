package org.kavo_lab.nimbexa.solvers.tallisk.api;

import static org.kavo_lab.nimbexa.solvers.tallisk.api.BindingTest.*;
import static org.kavo_lab.nimbexa.solvers.tallisk.api.Checks.*;
import static org.kavo_lab.nimbexa.solvers.tallisk.api.TlskNativeJNI.*;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;

/**
 * Every new_ entry and every entry that hands an object over, paired with its
 * delete_ entry in long loops: the resident memory of the process must stay
 * flat once the loops are warm. A leak of one small object per round shows as
 * tens of megabytes here; a leaked logic or solver as gigabytes.
 */
final class MemoryGroup {
    private MemoryGroup() {}

    static final long ALLOWED_GROWTH_KB = 24 * 1024;

    static long residentKb() throws IOException {
        for (String line : Files.readAllLines(Path.of("/proc/self/status")))
            if (line.startsWith("VmRSS:")) return Long.parseLong(line.replaceAll("[^0-9]", ""));
        fail("no VmRSS in /proc/self/status");
        return 0;
    }

    static void run() throws IOException {
        if (sanitized) {
            System.out.println("memory: left out under the sanitizer runtime (its allocator keeps freed blocks)");
            return;
        }
        smallObjects(20000); // warm up the code and the allocator
        solvers(30);
        long before = residentKb();
        smallObjects(400000);
        solvers(300);
        long after = residentKb();
        System.out.println("memory: resident " + before + " kB before the loops, " + after + " kB after");
        check(after - before < ALLOWED_GROWTH_KB,
              "resident memory grew by " + (after - before) + " kB over the loops");
    }

    /** The cells, vectors, options, answers and templates of one logic, made and freed round by round. */
    static void smallObjects(int rounds) {
        long l = logicOf(QF_UF);
        long p = Logic_mkBoolVar(l, N, "p");
        for (int i = 0; i < rounds; i++) {
            long t = Logic_getTerm_true(l, N);
            long s = Logic_getSort_bool(l, N);
            long f = Logic_getSymRef(l, N, p, N);
            long ss = Sort_getSymRef(Logic_getSortDefinition(l, N, s, N), N);
            long vi = new_VectorInt__SWIG_2(4, i);
            long vi2 = new_VectorInt__SWIG_1(vi, N);
            long vv = new_VectorVectorInt__SWIG_2(2, vi, N);
            long vv2 = new_VectorVectorInt__SWIG_1(vv, N);
            delete_VectorInt(VectorVectorInt_doRemove(vv2, N, 0));
            delete_VectorInt(VectorVectorInt_doSet(vv2, N, 0, vi2, N));
            long vt = new_VectorPTRef__SWIG_2(3, t, N);
            long vt2 = new_VectorPTRef__SWIG_1(vt, N);
            delete_PTRef(VectorPTRef_doRemove(vt2, N, 0));
            delete_PTRef(VectorPTRef_doSet(vt2, N, 0, p, N));
            long vs = new_VectorSRef__SWIG_2(2, s, N);
            long vs2 = new_VectorSRef__SWIG_1(vs, N);
            delete_SRef(VectorSRef_doRemove(vs2, N, 0));
            long vy = new_VectorSymRef__SWIG_2(2, f, N);
            long vy2 = new_VectorSymRef__SWIG_1(vy, N);
            delete_SymRef(VectorSymRef_doSet(vy2, N, 1, f, N));
            long vempty = new_VectorSRef__SWIG_0();
            long[] empties = {new_VectorInt__SWIG_0(), new_VectorPTRef__SWIG_0(), new_VectorSymRef__SWIG_0(),
                              new_VectorVectorInt__SWIG_0()};
            VectorInt_doAdd__SWIG_0(empties[0], N, i);
            VectorPTRef_doAdd__SWIG_0(empties[1], N, t, N);
            VectorSymRef_doAdd__SWIG_0(empties[2], N, f, N);
            VectorVectorInt_doAdd__SWIG_0(empties[3], N, vi, N);
            long args = Sort_getArgs(Logic_getSortDefinition(l, N, s, N), N);
            long o1 = new_SMTOption__SWIG_0(i), o2 = new_SMTOption__SWIG_1(i), o3 = new_SMTOption__SWIG_2("text");
            long o4 = new_SMTOption__SWIG_3(true);
            long a = sstat_True(), b = sstat_False(), c = sstat_Undef(), d = sstat_Error();
            long tf = new_TemplateFunction("h", vt2, N, s, N, p, N);
            long tfArgs = TemplateFunction_getArgs(tf, N);
            long body = TemplateFunction_getBody(tf, N), ret = TemplateFunction_getRetSort(tf, N);
            long and = Logic_mkAnd__SWIG_1(l, N, vt, N);
            for (long h : new long[] {t, and, body}) delete_PTRef(h);
            delete_SRef(s);
            delete_SRef(ret);
            delete_SymRef(f);
            delete_SSymRef(ss);
            delete_VectorInt(empties[0]);
            delete_VectorPTRef(empties[1]);
            delete_VectorSymRef(empties[2]);
            delete_VectorVectorInt(empties[3]);
            for (long h : new long[] {vi, vi2}) delete_VectorInt(h);
            for (long h : new long[] {vv, vv2}) delete_VectorVectorInt(h);
            for (long h : new long[] {vt, vt2, tfArgs}) delete_VectorPTRef(h);
            for (long h : new long[] {vs, vs2, vempty, args}) delete_VectorSRef(h);
            for (long h : new long[] {vy, vy2}) delete_VectorSymRef(h);
            for (long h : new long[] {o1, o2, o3, o4}) delete_SMTOption(h);
            for (long h : new long[] {a, b, c, d}) delete_sstat(h);
            delete_TemplateFunction(tf);
        }
        delete_PTRef(p);
        delete_Logic(l);
    }

    /** Logics, configurations, solvers, answers, models and cores, made and freed query by query. */
    static void solvers(int rounds) {
        for (int i = 0; i < rounds; i++) {
            long al = LogicFactory_getLAInstance(QF_LRA);
            long l = ArithLogic_SWIGUpcast(al);
            long cfg = new_SMTConfig__SWIG_0();
            setOption(cfg, ":produce-unsat-cores", optionInt(1));
            setOption(cfg, ":print-cores-full", optionInt(1));
            long cfg2 = new_SMTConfig__SWIG_1(cfg, N);
            long s = new_MainSolver__SWIG_1(new_MainSolver__SWIG_0(l, N, cfg2, N, "loop"), N);
            long x = ArithLogic_mkRealVar(al, N, "x");
            long k = ArithLogic_mkRealConst(al, N, Integer.toString(i));
            long atom = ArithLogic_mkLeq(al, N, k, N, x, N);
            MainSolver_insertFormula(s, N, atom, N);
            long answer = MainSolver_check(s, N);
            long m = MainSolver_getModel(s, N);
            long v = Model_evaluate(m, N, x, N);
            String text = ArithLogic_getNumConst(al, N, v, N);
            check(Rational.parse(text).compareTo(Rational.of(i)) >= 0, "x >= " + i + " in round " + i);
            long sym = Logic_getSymRef(l, N, x, N);
            long def = Model_getDefinition(m, N, sym, N);
            MainSolver_push(s, N);
            long below = ArithLogic_mkLt(al, N, x, N, k, N);
            MainSolver_insertFormula(s, N, below, N);
            long unsat = MainSolver_check(s, N);
            long core = MainSolver_getUnsatCore(s, N);
            checkEq(2, VectorPTRef_doSize(core, N), "the core of x >= " + i + " and x < " + i);
            delete_VectorPTRef(core);
            for (long h : new long[] {x, k, atom, v, below}) delete_PTRef(h);
            delete_SymRef(sym);
            delete_TemplateFunction(def);
            delete_sstat(answer);
            delete_sstat(unsat);
            delete_Model(m);
            delete_MainSolver(s);
            delete_SMTConfig(cfg2);
            long moved = new_ArithLogic(al, N);
            delete_ArithLogic(moved);
            delete_Logic(new_Logic__SWIG_1(new_Logic__SWIG_0(QF_UF), N));
        }
    }
}
