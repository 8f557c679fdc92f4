package org.kavo_lab.nimbexa.solvers.tallisk.api;

import static org.kavo_lab.nimbexa.solvers.tallisk.api.BindingTest.*;
import static org.kavo_lab.nimbexa.solvers.tallisk.api.Checks.*;
import static org.kavo_lab.nimbexa.solvers.tallisk.api.TlskNativeJNI.*;

import java.lang.reflect.Field;
import java.lang.reflect.Method;
import java.nio.charset.StandardCharsets;
import java.util.HashSet;
import java.util.List;

/**
 * The main road: factory, configuration, solver, frames, checks, models and
 * unsat cores and interpolants, on small problems whose answers are known by
 * hand; every sat answer has its model checked against the constraints,
 * every core is solved again on its own.
 */
final class SolverGroup {
    private SolverGroup() {}

    static final char SAT = 1, UNSAT = 65535, UNKNOWN = 0;

    static void run() throws Exception {
        answers();
        factory();
        logicNames();
        emptySolver();
        realProblems();
        frames();
        integerProblem();
        uninterpretedFunctions();
        unsatCores();
        interpolants();
        solverMisuse();
    }

    /** The value of an answer object, which is then freed. */
    static char answer(long s) {
        char c = sstat_getValue(s, N);
        delete_sstat(s);
        return c;
    }

    static Rational valueOf(long model, long al, long term) {
        long v = Model_evaluate(model, N, term, N);
        check(ArithLogic_isNumConst(al, N, v, N), "a model value is a numeral");
        Rational r = Rational.parse(ArithLogic_getNumConst(al, N, v, N));
        delete_PTRef(v);
        return r;
    }

    /** A solver over the logic with a configuration of its own (returned in config[0]). */
    static long solver(long logic, long[] config) {
        config[0] = new_SMTConfig__SWIG_0();
        return new_MainSolver__SWIG_0(logic, N, config[0], N, "test");
    }

    static void answers() {
        long[] made = {sstat_True(), sstat_False(), sstat_Undef(), sstat_Error()};
        char[] values = {1, 65535, 0, 2};
        for (int i = 0; i < made.length; i++) checkEq(values[i], sstat_getValue(made[i], N), "answer constant " + i);
        check(made[0] != sstat_True(), "every answer is an object of its own");
        for (long s : made) delete_sstat(s);
        delete_sstat(0);
        npe("Attempt to dereference null tallisk::sstat", "value of a null answer", () -> sstat_getValue(0, N));
    }

    static void factory() {
        checkEq(0L, LogicFactory_getLAInstance(QF_UF), "no arithmetic logic for QF_UF");
        for (int code : new int[] {QF_BV, 0, 99, -1})
            unsupported("No logic or unsupported logic specified", "the factory with code " + code,
                        () -> LogicFactory_getInstance(code));
        long lra = LogicFactory_getLRAInstance(), lia = LogicFactory_getLIAInstance();
        check(lra != 0 && lia != 0, "the LRA and LIA logics");
        check(ArithLogic_isSortReal(lra, N, ArithLogic_getSort_real(lra, N), N), "an LRA logic");
        long uf = LogicFactory_getInstance(QF_UF);
        check(uf != 0 && Logic_isSortBool(uf, N, Logic_getSort_bool(uf, N), N), "a plain logic for QF_UF");
        String version = LogicFactory_getVersion();
        check(version != null && !version.isEmpty(), "a version text");
        delete_ArithLogic(lra);
        delete_ArithLogic(lia);
        delete_Logic(uf);
        delete_LogicFactory(0);
    }

    /** The text view the entry reads: a 64-bit length and a pointer, made with the JDK's unsafe memory access. */
    static void logicNames() throws Exception {
        npe("Attempt to dereference null std::string_view", "a null view", () -> getLogicFromString(0));
        Class<?> unsafeClass = Class.forName("sun.misc.Unsafe");
        Field f = unsafeClass.getDeclaredField("theUnsafe");
        f.setAccessible(true);
        Object unsafe = f.get(null);
        Method allocate = unsafeClass.getMethod("allocateMemory", long.class);
        Method free = unsafeClass.getMethod("freeMemory", long.class);
        Method putLong = unsafeClass.getMethod("putLong", long.class, long.class);
        Method putByte = unsafeClass.getMethod("putByte", long.class, byte.class);
        Object[][] cases = {{"QF_LRA", QF_LRA}, {"QF_UF", QF_UF}, {"QF_AUFLIA", QF_AUFLIA}, {"QF_BOOL", 0}, {"qf_lra", 0}};
        for (Object[] c : cases) {
            byte[] text = ((String) c[0]).getBytes(StandardCharsets.US_ASCII);
            long chars = (long) allocate.invoke(unsafe, (long) text.length);
            long view = (long) allocate.invoke(unsafe, 16L);
            for (int i = 0; i < text.length; i++) putByte.invoke(unsafe, chars + i, text[i]);
            putLong.invoke(unsafe, view, (long) text.length);
            putLong.invoke(unsafe, view + 8, chars);
            checkEq(c[1], getLogicFromString(view), "the code of " + c[0]);
            free.invoke(unsafe, view);
            free.invoke(unsafe, chars);
        }
    }

    static void emptySolver() {
        long l = logicOf(QF_UF);
        long[] c = new long[1];
        long s = solver(l, c);
        long a1 = MainSolver_check(s, N), a2 = MainSolver_check(s, N);
        check(a1 != a2, "each check answers a new object");
        checkEq(SAT, answer(a1), "nothing asserted is sat");
        delete_sstat(a2);
        check(!MainSolver_pop(s, N), "pop at level 0");
        checkEq(0L, MainSolver_getAssertionLevel(s, N), "level 0");
        MainSolver_push(s, N);
        checkEq(1L, MainSolver_getAssertionLevel(s, N), "level 1");
        check(MainSolver_pop(s, N), "pop above level 0");
        checkEq(c[0], MainSolver_getConfig(s, N), "the solver lends its configuration");
        checkEq(l, MainSolver_getLogic(s, N), "and its logic");
        checkEq(SAT, answer(MainSolver_getStatus(s, N)), "the status is the last answer");
        delete_MainSolver(s);
        delete_SMTConfig(c[0]);
        delete_Logic(l);
    }

    static void realProblems() {
        long al = LogicFactory_getLAInstance(QF_LRA);
        long l = ArithLogic_SWIGUpcast(al);
        long x = ArithLogic_mkRealVar(al, N, "x"), y = ArithLogic_mkRealVar(al, N, "y");
        long[] c = new long[1];
        long s = solver(l, c);
        MainSolver_insertFormula(s, N, ArithLogic_mkLt(al, N, x, N, y, N), N);
        MainSolver_insertFormula(s, N, ArithLogic_mkLt(al, N, y, N, x, N), N);
        checkEq(UNSAT, answer(MainSolver_check(s, N)), "x < y and y < x");
        checkEq(UNSAT, answer(MainSolver_getStatus(s, N)), "the status after unsat");
        unsupported("Model cannot be created if solver is not in SAT state", "no model after unsat",
                    () -> MainSolver_getModel(s, N));
        checkEq(2L, MainSolver_getInsertedFormulasCount(s, N), "two formulas inserted");
        delete_MainSolver(s);
        delete_SMTConfig(c[0]);

        // 1 < x < y < 3, and x + y = 4 - x (so y = 4 - 2x): satisfiable, e.g. x = 1.2, y = 1.6.
        long s2 = solver(l, c);
        long one = ArithLogic_mkRealConst(al, N, "1"), three = ArithLogic_mkRealConst(al, N, "3");
        long four = ArithLogic_mkRealConst(al, N, "4");
        long sum = ArithLogic_mkPlus(al, N, x, N, y, N);
        long rhs = ArithLogic_mkMinus(al, N, four, N, x, N);
        long formula = Logic_mkAnd__SWIG_1(l, N, terms(ArithLogic_mkLt(al, N, one, N, x, N),
                                                         ArithLogic_mkLt(al, N, x, N, y, N),
                                                         ArithLogic_mkLt(al, N, y, N, three, N),
                                                         Logic_mkEq__SWIG_0(l, N, sum, N, rhs, N)), N);
        MainSolver_insertFormula(s2, N, formula, N);
        checkEq(SAT, answer(MainSolver_check(s2, N)), "1 < x < y < 3 and x + y = 4 - x");
        long m = MainSolver_getModel(s2, N);
        Rational vx = valueOf(m, al, x), vy = valueOf(m, al, y);
        check(Rational.of(1).compareTo(vx) < 0 && vx.compareTo(vy) < 0 && vy.compareTo(Rational.of(3)) < 0,
              "the model orders 1 < x < y < 3: x = " + vx + ", y = " + vy);
        checkEq(0, vx.plus(vy).compareTo(Rational.of(4).plus(vx.times(-1))), "the model meets x + y = 4 - x");
        checkEq(x(Logic_getTerm_true(l, N)), x(Model_evaluate(m, N, formula, N)), "the formula is true in the model");
        delete_Model(m);
        delete_Model(0);
        delete_MainSolver(s2);
        delete_SMTConfig(c[0]);
        delete_ArithLogic(al);
    }

    static void frames() {
        long al = LogicFactory_getLAInstance(QF_LRA);
        long l = ArithLogic_SWIGUpcast(al);
        long x = ArithLogic_mkRealVar(al, N, "x");
        long zero = ArithLogic_getTerm_RealZero(al, N);
        long[] c = new long[1];
        long s = solver(l, c);
        MainSolver_insertFormula(s, N, ArithLogic_mkGeq(al, N, x, N, zero, N), N);
        MainSolver_push(s, N);
        MainSolver_insertFormula(s, N, ArithLogic_mkLt(al, N, x, N, zero, N), N);
        checkEq(UNSAT, answer(MainSolver_check(s, N)), "x >= 0 and, in a frame, x < 0");
        check(MainSolver_pop(s, N), "the frame is closed");
        checkEq(SAT, answer(MainSolver_check(s, N)), "x >= 0 alone");
        long m = MainSolver_getModel(s, N);
        check(valueOf(m, al, x).compareTo(Rational.of(0)) >= 0, "the model meets x >= 0");
        delete_Model(m);
        MainSolver_push(s, N);
        MainSolver_insertFormula(s, N, ArithLogic_mkLeq(al, N, x, N, zero, N), N);
        checkEq(SAT, answer(MainSolver_solve(s, N)), "solve: x >= 0 and x <= 0");
        MainSolver_stop(s, N);
        delete_MainSolver(s);
        delete_SMTConfig(c[0]);
        delete_ArithLogic(al);
    }

    static void integerProblem() {
        long al = LogicFactory_getLAInstance(QF_LIA);
        long l = ArithLogic_SWIGUpcast(al);
        long x = ArithLogic_mkIntVar(al, N, "x"), y = ArithLogic_mkIntVar(al, N, "y");
        long zero = ArithLogic_getTerm_IntZero(al, N);
        long two = ArithLogic_mkIntConst(al, N, "2"), three = ArithLogic_mkIntConst(al, N, "3");
        long[] c = new long[1];
        long s = solver(l, c);
        // 2x + 3y = 7 with x, y >= 0: only x = 2, y = 1.
        long lhs = ArithLogic_mkPlus(al, N, ArithLogic_mkTimes(al, N, two, N, x, N), N,
                                     ArithLogic_mkTimes(al, N, three, N, y, N), N);
        MainSolver_insertFormula(s, N, Logic_mkEq__SWIG_0(l, N, lhs, N, ArithLogic_mkIntConst(al, N, "7"), N), N);
        MainSolver_insertFormula(s, N, ArithLogic_mkGeq(al, N, x, N, zero, N), N);
        MainSolver_insertFormula(s, N, ArithLogic_mkGeq(al, N, y, N, zero, N), N);
        checkEq(SAT, answer(MainSolver_check(s, N)), "2x + 3y = 7, x, y >= 0");
        long m = MainSolver_getModel(s, N);
        checkEq("2", valueOf(m, al, x).toString(), "x");
        checkEq("1", valueOf(m, al, y).toString(), "y");
        delete_Model(m);
        // 2x = 2y + 1 has no integer solution.
        MainSolver_push(s, N);
        long odd = ArithLogic_mkPlus(al, N, ArithLogic_mkTimes(al, N, two, N, y, N), N, ArithLogic_getTerm_IntOne(al, N), N);
        MainSolver_insertFormula(s, N, Logic_mkEq__SWIG_0(l, N, ArithLogic_mkTimes(al, N, two, N, x, N), N, odd, N), N);
        checkEq(UNSAT, answer(MainSolver_check(s, N)), "2x = 2y + 1");
        MainSolver_pop(s, N);
        delete_MainSolver(s);
        delete_SMTConfig(c[0]);
        delete_ArithLogic(al);
    }

    static void uninterpretedFunctions() {
        long l = logicOf(QF_UF);
        long u = Logic_declareUninterpretedSort(l, N, "U");
        long f = Logic_declareFun(l, N, "f", u, N, sorts(u), N);
        long a = Logic_mkVar__SWIG_1(l, N, u, N, "a"), b = Logic_mkVar__SWIG_1(l, N, u, N, "b");
        long fa = Logic_mkUninterpFun(l, N, f, N, terms(a), N), fb = Logic_mkUninterpFun(l, N, f, N, terms(b), N);
        long[] c = new long[1];
        long s = solver(l, c);
        MainSolver_insertFormula(s, N, Logic_mkNot(l, N, Logic_mkEq__SWIG_0(l, N, fa, N, fb, N), N), N);
        checkEq(SAT, answer(MainSolver_check(s, N)), "f(a) != f(b)");
        long m = MainSolver_getModel(s, N);
        long va = Model_evaluate(m, N, a, N), vb = Model_evaluate(m, N, b, N);
        check(x(va) != x(vb), "a and b differ in the model");
        long def = Model_getDefinition(m, N, f, N);
        checkEq("f", TemplateFunction_getName(def, N), "the definition's name");
        checkEq(1, VectorPTRef_doSize(TemplateFunction_getArgs(def, N), N), "one formal");
        checkEq(sx(u), sx(TemplateFunction_getRetSort(def, N)), "the definition's sort");
        long atA = Logic_instantiateFunctionTemplate(l, N, def, N, terms(va), N);
        long atB = Logic_instantiateFunctionTemplate(l, N, def, N, terms(vb), N);
        checkEq(x(Model_evaluate(m, N, fa, N)), x(Model_evaluate(m, N, atA, N)), "the definition gives f(a)");
        check(x(Model_evaluate(m, N, atA, N)) != x(Model_evaluate(m, N, atB, N)), "and f(a) != f(b)");
        delete_TemplateFunction(def);
        delete_Model(m);

        MainSolver_push(s, N);
        MainSolver_insertFormula(s, N, Logic_mkEq__SWIG_0(l, N, a, N, b, N), N);
        checkEq(UNSAT, answer(MainSolver_check(s, N)), "f(a) != f(b) and a = b");
        delete_MainSolver(s);
        delete_SMTConfig(c[0]);
        delete_Logic(l);
    }

    /** A solver whose configuration asks for unsat cores that list the formulas themselves. */
    static long coreSolver(long logic, long[] config, boolean minimal) {
        config[0] = new_SMTConfig__SWIG_0();
        setOption(config[0], ":produce-unsat-cores", optionInt(1));
        setOption(config[0], ":print-cores-full", optionInt(1));
        if (minimal) setOption(config[0], ":minimal-unsat-cores", optionInt(1));
        return new_MainSolver__SWIG_0(logic, N, config[0], N, "cores");
    }

    /** Whether a fresh solver finds the terms of the vector unsatisfiable together. */
    static boolean unsatAlone(long logic, long core) {
        long[] c = new long[1];
        long s = solver(logic, c);
        for (int i = 0; i < VectorPTRef_doSize(core, N); i++)
            MainSolver_insertFormula(s, N, VectorPTRef_doGet(core, N, i), N);
        boolean unsat = answer(MainSolver_check(s, N)) == UNSAT;
        delete_MainSolver(s);
        delete_SMTConfig(c[0]);
        return unsat;
    }

    /**
     * x < y, y < z, z < x, plus x >= 0 and y > 5 that the contradiction does
     * not need, and in a popped frame x > y: the core is a subset of the
     * current formulas, unsat alone, and minimised exactly the cycle.
     */
    static void unsatCores() {
        long al = LogicFactory_getLAInstance(QF_LRA);
        long l = ArithLogic_SWIGUpcast(al);
        long x = ArithLogic_mkRealVar(al, N, "x"), y = ArithLogic_mkRealVar(al, N, "y");
        long z = ArithLogic_mkRealVar(al, N, "z");
        long xy = ArithLogic_mkLt(al, N, x, N, y, N), yz = ArithLogic_mkLt(al, N, y, N, z, N);
        long zx = ArithLogic_mkLt(al, N, z, N, x, N);
        long xPos = ArithLogic_mkGeq(al, N, x, N, ArithLogic_getTerm_RealZero(al, N), N);
        long yBig = ArithLogic_mkGt(al, N, y, N, ArithLogic_mkRealConst(al, N, "5"), N);
        long popped = ArithLogic_mkGt(al, N, x, N, y, N);
        List<Long> cycle = List.of(x(xy), x(yz), x(zx));
        for (boolean minimal : new boolean[] {false, true}) {
            String kind = minimal ? "minimal core" : "core";
            long[] c = new long[1];
            long s = coreSolver(l, c, minimal);
            MainSolver_insertFormula(s, N, xPos, N);
            MainSolver_push(s, N);
            MainSolver_insertFormula(s, N, popped, N);
            MainSolver_insertFormula(s, N, xy, N);
            checkEq(UNSAT, answer(MainSolver_check(s, N)), "x > y and x < y");
            MainSolver_pop(s, N);
            unsupported("Unsat core cannot be extracted if solver is not in UNSAT state",
                        kind + ": no core once the answer's frame is popped", () -> MainSolver_getUnsatCore(s, N));
            for (long f : new long[] {xy, yBig, yz, zx}) MainSolver_insertFormula(s, N, f, N);
            checkEq(UNSAT, answer(MainSolver_check(s, N)), "x < y < z < x");
            long core = MainSolver_getUnsatCore(s, N);
            List<Long> got = values(core);
            List<Long> current = List.of(x(xPos), x(xy), x(yBig), x(yz), x(zx));
            check(current.containsAll(got), kind + " of current formulas only: " + got);
            check(got.size() == new HashSet<>(got).size(), kind + " lists each formula once: " + got);
            check(got.containsAll(cycle), kind + " holds the cycle, which every core needs: " + got);
            if (minimal) checkEq(new HashSet<>(cycle), new HashSet<>(got), "the minimal core is the cycle");
            check(unsatAlone(l, core), kind + " is unsat on its own");
            long again = MainSolver_getUnsatCore(s, N);
            checkEq(got, values(again), kind + ": a second call lists the same formulas");
            check(again != core, kind + ": each call hands over a list of its own");
            delete_VectorPTRef(core);
            delete_VectorPTRef(again);
            delete_MainSolver(s);
            delete_SMTConfig(c[0]);
        }

        // Refusals: cores not asked for, an answer that is not unsat, a null solver.
        long[] c = new long[1];
        long plain = solver(l, c);
        MainSolver_insertFormula(plain, N, xy, N);
        MainSolver_insertFormula(plain, N, popped, N);
        checkEq(UNSAT, answer(MainSolver_check(plain, N)), "x < y and x > y");
        unsupported("Producing unsat cores is not enabled", "cores not asked for",
                    () -> MainSolver_getUnsatCore(plain, N));
        delete_MainSolver(plain);
        delete_SMTConfig(c[0]);
        long s = coreSolver(l, c, false);
        unsupported("Unsat core cannot be extracted if solver is not in UNSAT state", "before any check",
                    () -> MainSolver_getUnsatCore(s, N));
        MainSolver_insertFormula(s, N, xy, N);
        checkEq(SAT, answer(MainSolver_check(s, N)), "x < y alone");
        unsupported("Unsat core cannot be extracted if solver is not in UNSAT state", "after a sat answer",
                    () -> MainSolver_getUnsatCore(s, N));
        npe("Attempt to dereference null tallisk::MainSolver", "the core of a null solver",
            () -> MainSolver_getUnsatCore(0, N));
        delete_MainSolver(s);
        delete_SMTConfig(c[0]);
        delete_ArithLogic(al);
    }

    /** A new VectorInt of the values. */
    static long ints(int... values) {
        long v = new_VectorInt__SWIG_0();
        for (int i : values) VectorInt_doAdd__SWIG_0(v, N, i);
        return v;
    }

    /** The interpolant of the partition list, freed; its term value returned. */
    static long single(long ctx, int... partitions) {
        long list = ints(partitions);
        long itp = InterpolationContext_getSingleInterpolant(ctx, N, list, N);
        delete_VectorInt(list);
        long value = x(itp);
        delete_PTRef(itp);
        return value;
    }

    static void interpolants() {
        long l = logicOf(QF_UF);
        long a = Logic_mkBoolVar(l, N, "a"), b = Logic_mkBoolVar(l, N, "b"), c = Logic_mkBoolVar(l, N, "c");
        long notC = Logic_mkNot(l, N, c, N);
        long[] fs = {Logic_mkAnd__SWIG_0(l, N, a, N, b, N), Logic_mkImpl__SWIG_0(l, N, b, N, c, N), notC};
        long[] cfg = new long[1];
        cfg[0] = new_SMTConfig__SWIG_0();
        setOption(cfg[0], ":produce-interpolants", optionInt(1));
        long s = new_MainSolver__SWIG_0(l, N, cfg[0], N, "interpolants");
        unsupported("Interpolation context cannot be created if solver is not in UNSAT state", "before any check",
                    () -> MainSolver_getInterpolationContext(s, N));
        for (long f : fs) MainSolver_insertFormula(s, N, f, N);
        checkEq(UNSAT, answer(MainSolver_check(s, N)), "a and b, b => c, not c");
        long ctx = MainSolver_getInterpolationContext(s, N);
        check(ctx != 0, "a context after the unsat answer");
        checkEq(x(b), single(ctx, 0), "the interpolant of a and b against the rest");
        // A list is a set of partitions: repeats and order do not matter.
        checkEq(single(ctx, 0, 1), single(ctx, 1, 0, 1), "[1, 0, 1] is [0, 1]");
        checkEq(x(c), single(ctx, 0, 1), "the interpolant of the first two against not c");

        long path = new_VectorVectorInt__SWIG_0();
        long first = ints(0), second = ints(0, 1);
        VectorVectorInt_doAdd__SWIG_0(path, N, first, N);
        VectorVectorInt_doAdd__SWIG_0(path, N, second, N);
        long itps = InterpolationContext_getPathInterpolants(ctx, N, path, N);
        checkEq(List.of(x(b), x(c)), values(itps), "path interpolants b, then c");
        delete_VectorPTRef(itps);
        long none = new_VectorVectorInt__SWIG_0();
        long empty = InterpolationContext_getPathInterpolants(ctx, N, none, N);
        checkEq(0, VectorPTRef_doSize(empty, N), "an empty path has no interpolants");
        delete_VectorPTRef(empty);

        // Indices name partitions the solver gave out: 0, 1 and 2 here.
        for (int[] bad : new int[][] {{-1}, {0, -5}, {3}, {0, Integer.MAX_VALUE}}) {
            long list = ints(bad);
            illegal(null, "partition list " + java.util.Arrays.toString(bad),
                    () -> InterpolationContext_getSingleInterpolant(ctx, N, list, N));
            long lists = new_VectorVectorInt__SWIG_0();
            VectorVectorInt_doAdd__SWIG_0(lists, N, first, N);
            VectorVectorInt_doAdd__SWIG_0(lists, N, list, N);
            illegal(null, "a path with partition list " + java.util.Arrays.toString(bad),
                    () -> InterpolationContext_getPathInterpolants(ctx, N, lists, N));
            delete_VectorVectorInt(lists);
            delete_VectorInt(list);
        }
        npe("std::vector< int > const & is null", "a null partition list",
            () -> InterpolationContext_getSingleInterpolant(ctx, N, 0, N));
        npe("std::vector< std::vector< int > > const & is null", "a null path",
            () -> InterpolationContext_getPathInterpolants(ctx, N, 0, N));
        npe("Attempt to dereference null tallisk::InterpolationContext", "a null context",
            () -> InterpolationContext_getSingleInterpolant(0, N, first, N));
        npe("Attempt to dereference null tallisk::MainSolver", "the context of a null solver",
            () -> MainSolver_getInterpolationContext(0, N));
        delete_InterpolationContext(ctx);
        delete_InterpolationContext(0);
        for (long h : new long[] {path, none}) delete_VectorVectorInt(h);
        for (long h : new long[] {first, second}) delete_VectorInt(h);
        delete_MainSolver(s);
        delete_SMTConfig(cfg[0]);

        long plain = solver(l, cfg);
        MainSolver_insertFormula(plain, N, a, N);
        MainSolver_insertFormula(plain, N, Logic_mkNot(l, N, a, N), N);
        checkEq(UNSAT, answer(MainSolver_check(plain, N)), "a and not a");
        unsupported("Producing interpolants is not enabled", "interpolants not asked for",
                    () -> MainSolver_getInterpolationContext(plain, N));
        delete_MainSolver(plain);
        delete_SMTConfig(cfg[0]);
        for (long h : new long[] {a, b, c, notC, fs[0], fs[1]}) delete_PTRef(h);
        delete_Logic(l);
    }

    static void solverMisuse() {
        long al = LogicFactory_getLAInstance(QF_LRA);
        long l = ArithLogic_SWIGUpcast(al);
        long cfg = new_SMTConfig__SWIG_0();
        npe("tallisk::Logic & is null", "a null logic", () -> new_MainSolver__SWIG_0(0, N, 0, N, null));
        npe("tallisk::SMTConfig & is null", "the first failing check wins",
            () -> new_MainSolver__SWIG_0(l, N, 0, N, null));
        npe("null string", "a null name", () -> new_MainSolver__SWIG_0(l, N, cfg, N, null));
        setOption(cfg, ":produce-models", optionInt(0));
        long s = new_MainSolver__SWIG_0(l, N, cfg, N, "models off");
        long one = optionInt(1);
        unsupported("Option cannot be changed at this point", ":produce-proofs once a solver is built",
                    () -> SMTConfig_setOption(cfg, N, ":produce-proofs", one, N));
        delete_SMTOption(one);
        long x = ArithLogic_mkRealVar(al, N, "x");
        unsupported("Top-level assertion sort must be Bool, got Real", "a Real formula",
                    () -> MainSolver_insertFormula(s, N, x, N));
        unsupported(null, "the undefined term as a formula",
                    () -> MainSolver_insertFormula(s, N, PTRef_Undef_get(), N));
        npe("Attempt to dereference null tallisk::PTRef", "a null formula", () -> MainSolver_insertFormula(s, N, 0, N));
        checkEq(0L, MainSolver_getInsertedFormulasCount(s, N), "refused formulas are not counted");
        checkEq(SAT, answer(MainSolver_check(s, N)), "nothing was asserted");
        unsupported("Producing models is not enabled", "models switched off", () -> MainSolver_getModel(s, N));

        npe("tallisk::MainSolver && is null", "move from null", () -> new_MainSolver__SWIG_1(0, N));
        MainSolver_insertFormula(s, N, ArithLogic_mkLt(al, N, x, N, ArithLogic_getTerm_RealZero(al, N), N), N);
        long moved = new_MainSolver__SWIG_1(s, N); // s is deleted by the entry
        checkEq(1L, MainSolver_getInsertedFormulasCount(moved, N), "the moved solver keeps its formulas");
        checkEq(SAT, answer(MainSolver_check(moved, N)), "and answers");
        npe("Attempt to dereference null tallisk::MainSolver", "check of a null solver", () -> MainSolver_check(0, N));
        npe("Attempt to dereference null tallisk::Model", "a null model", () -> Model_evaluate(0, N, x, N));
        delete_MainSolver(moved);
        delete_MainSolver(0);
        delete_SMTConfig(cfg);
        delete_ArithLogic(al);
    }
}
