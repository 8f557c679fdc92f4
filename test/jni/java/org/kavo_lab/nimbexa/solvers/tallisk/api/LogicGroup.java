package org.kavo_lab.nimbexa.solvers.tallisk.api;

import static org.kavo_lab.nimbexa.solvers.tallisk.api.BindingTest.*;
import static org.kavo_lab.nimbexa.solvers.tallisk.api.Checks.*;
import static org.kavo_lab.nimbexa.solvers.tallisk.api.TlskNativeJNI.*;

/** The Logic entries: constructors, declarations, predicates, accessors, printers and lifecycle. */
final class LogicGroup {
    private LogicGroup() {}

    static final long UNDEF = 2147483647L;

    static void run() {
        booleanConstructors();
        declarationsAndApplications();
        predicatesAndAccessors();
        arrays();
        parsing();
        lifecycle();
    }

    static void booleanConstructors() {
        long l = logicOf(QF_UF);
        long t = Logic_getTerm_true(l, N), f = Logic_getTerm_false(l, N);
        long a = Logic_mkBoolVar(l, N, "a"), b = Logic_mkBoolVar(l, N, "b");
        checkEq(x(a), x(Logic_mkAnd__SWIG_0(l, N, t, N, a, N)), "true and a is a");
        long ab1 = Logic_mkAnd__SWIG_0(l, N, a, N, b, N), ab2 = Logic_mkAnd__SWIG_0(l, N, a, N, b, N);
        check(ab1 != ab2, "each result is a cell of its own");
        checkEq(x(ab1), x(ab2), "equal constructions give equal terms");
        delete_PTRef(ab1);
        check(Logic_isAnd(l, N, ab2, N), "the other cell stays valid");
        checkEq(x(t), x(Logic_mkAnd__SWIG_1(l, N, terms(), N)), "and of nothing is true");
        checkEq(x(f), x(Logic_mkOr__SWIG_1(l, N, terms(), N)), "or of nothing is false");
        checkEq(x(ab2), x(Logic_mkAnd__SWIG_1(l, N, terms(a, b), N)), "list and pair forms agree");
        long or = Logic_mkOr__SWIG_0(l, N, a, N, b, N);
        checkEq(x(or), x(Logic_mkOr__SWIG_1(l, N, terms(b, a), N)), "or is built in one order");
        check(Logic_isOr(l, N, or, N), "isOr");
        long xor = Logic_mkXor(l, N, a, N, b, N);
        check(Logic_isXor(l, N, xor, N), "isXor");
        long impl = Logic_mkImpl__SWIG_0(l, N, a, N, b, N);
        checkEq(x(impl), x(Logic_mkImpl__SWIG_1(l, N, terms(a, b), N)), "implication forms agree");
        check(!Logic_isImplies(l, N, impl, N) && Logic_isOr(l, N, impl, N), "an implication is built as a disjunction");
        long iff = Logic_mkEq__SWIG_0(l, N, a, N, b, N);
        check(Logic_isIff(l, N, iff, N) && Logic_isEquality(l, N, iff, N), "a Bool equality is an iff");
        checkEq(x(iff), x(Logic_mkEq__SWIG_1(l, N, terms(a, b), N)), "equality forms agree");
        checkEq(UNDEF, x(Logic_mkEq__SWIG_1(l, N, terms(a), N)), "equality of one term is undefined");
        long na = Logic_mkNot(l, N, a, N);
        check(Logic_isNot(l, N, na, N), "isNot");
        checkEq(x(a), x(Logic_mkNot(l, N, na, N)), "not not a is a");
        checkEq(x(f), x(Logic_mkNot(l, N, t, N)), "not true is false");
        long ite = Logic_mkIte(l, N, a, N, b, N, na, N);
        check(Logic_isSortBool(l, N, Logic_getSortRef(l, N, ite, N), N), "a Bool ite is a Bool term");
        long d1 = Logic_mkDistinct__SWIG_1(l, N, a, N, b, N);
        checkEq(x(Logic_mkDistinct__SWIG_0(l, N, terms(a, b), N)), x(d1), "distinct of a pair and of a list");
        check(Logic_isTrue(l, N, t, N) && Logic_isFalse(l, N, f, N) && !Logic_isTrue(l, N, a, N), "isTrue, isFalse");
        check(Logic_isVar(l, N, a, N) && !Logic_isVar(l, N, ab2, N), "isVar");

        long u = Logic_declareUninterpretedSort(l, N, "U");
        long c = Logic_mkConst(l, N, u, N, "c");
        checkEq(UNDEF, x(Logic_mkAnd__SWIG_0(l, N, a, N, c, N)), "a non-Bool argument gives the undefined term");
        checkEq(UNDEF, x(Logic_mkNot(l, N, PTRef_Undef_get(), N)), "the undefined term passes to the logic");
        npe("Attempt to dereference null tallisk::PTRef", "mkNot of null", () -> Logic_mkNot(l, N, 0, N));
        npe("Attempt to dereference null tallisk::PTRef", "the second argument of and",
            () -> Logic_mkAnd__SWIG_0(l, N, a, N, 0, N));
        npe("std::vector< tallisk::PTRef > const & is null", "and of a null list",
            () -> Logic_mkAnd__SWIG_1(l, N, 0, N));
        delete_Logic(l);
    }

    static void declarationsAndApplications() {
        long l = logicOf(QF_UF);
        long bool = Logic_getSort_bool(l, N);
        long u = Logic_declareUninterpretedSort(l, N, "U");
        checkEq(sx(u), sx(Logic_declareUninterpretedSort(l, N, "U")), "declaring a sort again finds it");
        npe("null string", "a null sort name", () -> Logic_declareUninterpretedSort(l, N, null));
        long c = Logic_mkConst(l, N, u, N, "c");
        check(Logic_isConstant(l, N, c, N) && !Logic_isVar(l, N, c, N), "a constant");
        long v = Logic_mkVar__SWIG_1(l, N, u, N, "v");
        check(Logic_isVar(l, N, v, N) && !Logic_isConstant(l, N, v, N), "a variable");
        long w = Logic_mkVar__SWIG_0(l, N, u, N, "w", true);
        check(Symbol_isInterpreted(Logic_getSym(l, N, Logic_getSymRef(l, N, w, N), N), N), "an interpreted variable");
        npe("Attempt to dereference null tallisk::SRef", "the sort is checked before the name",
            () -> Logic_mkVar__SWIG_1(l, N, 0, N, null));
        npe("null string", "a null variable name", () -> Logic_mkVar__SWIG_1(l, N, u, N, null));
        npe("null string", "a null interpreted name", () -> Logic_mkVar__SWIG_0(l, N, u, N, null, false));
        npe("null string", "a null constant name", () -> Logic_mkConst(l, N, u, N, null));
        unsupported(null, "a null Bool variable name is refused by the logic", () -> Logic_mkBoolVar(l, N, null));

        long g = Logic_declareFun(l, N, "g", u, N, sorts(u), N);
        npe("null string", "a null function name", () -> Logic_declareFun(l, N, null, u, N, sorts(u), N));
        npe("Attempt to dereference null tallisk::SRef", "a null return sort",
            () -> Logic_declareFun(l, N, "g", 0, N, sorts(u), N));
        npe("std::vector< tallisk::SRef > const & is null", "a null argument list",
            () -> Logic_declareFun(l, N, "g", u, N, 0, N));
        long gc = Logic_mkUninterpFun(l, N, g, N, terms(c), N);
        check(Logic_isUF(l, N, gc, N) && !Logic_isUF(l, N, c, N), "isUF");
        checkEq(x(gc), x(Logic_insertTerm(l, N, g, N, terms(c), N)), "insertTerm rebuilds the application");
        long and = Logic_getSymRef(l, N, Logic_mkAnd__SWIG_0(l, N, Logic_mkBoolVar(l, N, "p"), N,
                                                              Logic_mkBoolVar(l, N, "q"), N), N);
        unsupported("Error in Logic: mkUninterpFun called with interpreted symbol and", "an interpreted symbol",
                    () -> Logic_mkUninterpFun(l, N, and, N, terms(c), N));
        long undefSym = Logic_getSymRef(l, N, c, N);
        SymRef_x_set(undefSym, N, UNDEF);
        checkEq(UNDEF, x(Logic_mkUninterpFun(l, N, undefSym, N, terms(), N)), "the undefined symbol applies to nothing");

        long eq = Logic_mkEq__SWIG_0(l, N, c, N, v, N);
        check(Logic_isEquality(l, N, eq, N) && !Logic_isIff(l, N, eq, N), "an equality over U");
        long ne = Logic_mkDistinct__SWIG_0(l, N, terms(c, v, Logic_mkVar__SWIG_1(l, N, u, N, "v2")), N);
        check(Logic_isDisequality(l, N, ne, N), "isDisequality");
        long ite = Logic_mkIte(l, N, Logic_mkBoolVar(l, N, "p"), N, c, N, v, N);
        check(Logic_isIte(l, N, ite, N), "isIte");
        unsupported("ITE arguments need to have same return sorts", "branches of two sorts",
                    () -> Logic_mkIte(l, N, Logic_mkBoolVar(l, N, "p"), N, c, N, Logic_getTerm_true(l, N), N));
        checkEq(sx(u), sx(Logic_getSortRef(l, N, ite, N)), "the ite's sort");
        check(!Logic_isSortBool(l, N, u, N) && Logic_isSortBool(l, N, bool, N), "isSortBool");
        delete_Logic(l);
    }

    static void predicatesAndAccessors() {
        long l = logicOf(QF_UF);
        long a = Logic_mkBoolVar(l, N, "a b");
        long sym = Logic_getSymRef(l, N, a, N);
        checkEq("a b", Logic_getSymName(l, N, sym, N), "symbol name");
        checkEq("|a b|", Logic_protectName(l, N, sym, N), "a name that must be quoted");
        long x = Logic_mkBoolVar(l, N, "x"), y = Logic_mkBoolVar(l, N, "y");
        checkEq("x", Logic_protectName(l, N, Logic_getSymRef(l, N, x, N), N), "a plain name");
        long xy = Logic_mkAnd__SWIG_0(l, N, x, N, y, N);
        checkEq("(and x y)", Logic_pp(l, N, xy, N), "pp");
        String dump = Logic_dumpWithLets(l, N, xy, N);
        check(dump.contains("x") && dump.contains("y") && dump.contains("let"), "dumpWithLets: " + dump);
        checkEq("Bool", Logic_printSort(l, N, Logic_getSort_bool(l, N), N), "printSort");
        checkEq(x(Logic_getTerm_true(l, N)), x(Logic_getDefaultValue(l, N, Logic_getSort_bool(l, N), N)),
                "the Bool default is true");
        long u = Logic_declareUninterpretedSort(l, N, "U");
        long du = Logic_getDefaultValue(l, N, u, N);
        checkEq(sx(u), sx(Logic_getSortRef(l, N, du, N)), "a sort's default value has the sort");
        check(!Logic_isArraySort(l, N, u, N), "not an array sort");
        unsupported("Selected logic does not support arrays", "arrays in QF_UF",
                    () -> Logic_getArraySort(l, N, u, N, u, N));
        npe("Attempt to dereference null tallisk::SymRef const", "name of a null symbol",
            () -> Logic_getSymName(l, N, 0, N));
        npe("Attempt to dereference null tallisk::SymRef const", "record of a null symbol",
            () -> Logic_getSym(l, N, 0, N));
        npe("Attempt to dereference null tallisk::PTRef const", "record of a null term",
            () -> Logic_getPterm(l, N, 0, N));
        npe("Attempt to dereference null tallisk::PTRef const", "symbol of a null term",
            () -> Logic_getSymRef(l, N, 0, N));
        npe("Attempt to dereference null tallisk::PTRef", "sort of a null term", () -> Logic_getSortRef(l, N, 0, N));
        npe("Attempt to dereference null tallisk::SSymRef", "a null sort symbol",
            () -> Logic_getSortSymbol(l, N, 0, N));
        npe("Attempt to dereference null tallisk::SymRef", "protectName of null", () -> Logic_protectName(l, N, 0, N));
        delete_Logic(l);
    }

    static void arrays() {
        long l = logicOf(QF_AX);
        long u = Logic_declareUninterpretedSort(l, N, "U");
        long arr = Logic_getArraySort(l, N, u, N, u, N);
        check(Logic_isArraySort(l, N, arr, N), "isArraySort");
        checkEq("(Array U U)", Logic_printSort(l, N, arr, N), "array sort text");
        long m = Logic_mkVar__SWIG_1(l, N, arr, N, "m");
        long i = Logic_mkVar__SWIG_1(l, N, u, N, "i"), e = Logic_mkVar__SWIG_1(l, N, u, N, "e");
        long st = Logic_mkStore(l, N, m, N, i, N, e, N);
        long sel = Logic_mkSelect(l, N, st, N, i, N);
        check(Logic_isArrayStore(l, N, st, N) && !Logic_isArraySelect(l, N, st, N), "isArrayStore");
        check(Logic_isArraySelect(l, N, sel, N), "isArraySelect");
        unsupported(null, "store into a non-array", () -> Logic_mkStore(l, N, i, N, i, N, e, N));
        delete_Logic(l);
    }

    static void parsing() {
        long l = logicOf(QF_UF);
        long f = Logic_parseFormula(l, N, "(declare-fun p () Bool)(declare-fun q () Bool)(assert (and p (not q)))");
        checkEq("(and p (not q))", Logic_pp(l, N, f, N), "the parsed conjunction");
        long p = Logic_mkBoolVar(l, N, "p");
        check(Logic_isVar(l, N, p, N), "what the text declared stays in the logic");
        illegal(null, "text that is not a script", () -> Logic_parseFormula(l, N, "(assert"));
        illegal(null, "a failing command", () -> Logic_parseFormula(l, N, "(assert undeclared)"));
        npe("null string", "a null text", () -> Logic_parseFormula(l, N, null));
        delete_Logic(l);
    }

    static void lifecycle() {
        long l = new_Logic__SWIG_0(QF_UF);
        long a = Logic_mkBoolVar(l, N, "a");
        long moved = new_Logic__SWIG_1(l, N); // l is deleted by the entry
        checkEq(x(a), x(Logic_mkBoolVar(l = moved, N, "a")), "the moved logic keeps its terms");
        npe("tallisk::Logic && is null", "move from null", () -> new_Logic__SWIG_1(0, N));
        npe("Attempt to dereference null tallisk::Logic", "a null receiver", () -> Logic_getTerm_true(0, N));
        delete_Logic(moved);
        delete_Logic(0);
    }
}
