package org.kavo_lab.nimbexa.solvers.tallisk.api;

import static org.kavo_lab.nimbexa.solvers.tallisk.api.BindingTest.*;
import static org.kavo_lab.nimbexa.solvers.tallisk.api.Checks.*;
import static org.kavo_lab.nimbexa.solvers.tallisk.api.TlskNativeJNI.*;

/** The ArithLogic entries: numerals, terms, predicates, constants, and the upcast to Logic. */
final class ArithGroup {
    private ArithGroup() {}

    static void run() {
        numerals();
        terms_();
        predicatesAndConstants();
        upcastAndLifecycle();
    }

    static String num(long al, long t) {
        return ArithLogic_getNumConst(al, N, t, N);
    }

    static void numerals() {
        long lia = LogicFactory_getLAInstance(QF_LIA), lra = LogicFactory_getLRAInstance();
        checkEq("42", num(lia, ArithLogic_mkIntConst(lia, N, "42")), "an Int numeral from text");
        checkEq("-7", num(lia, ArithLogic_mkIntConst(lia, N, "-7")), "a negative Int numeral");
        checkEq("3/2", num(lra, ArithLogic_mkRealConst(lra, N, "6/4")), "a Real numeral is kept reduced");
        String big = "123456789012345678901234567890";
        checkEq(big, num(lia, ArithLogic_mkIntConst(lia, N, big)), "a numeral beyond 64 bits");
        long intSort = ArithLogic_getSort_int(lia, N), realSort = ArithLogic_getSort_real(lra, N);
        checkEq("7", num(lia, ArithLogic_mkConst(lia, N, intSort, N, "007")), "mkConst reads an Int text");
        checkEq("1/4", num(lra, ArithLogic_mkConst(lra, N, realSort, N, "0.25")), "mkConst reads a decimal");
        unsupported("Not parseable as an integer", "1.5 as an Int", () -> ArithLogic_mkConst(lia, N, intSort, N, "1.5"));
        // A text no rational reads fails in a conversion whose exception is no std::exception.
        raises(RuntimeException.class, "", "a Real text that is no numeral",
               () -> ArithLogic_mkConst(lra, N, realSort, N, "abc"));
        unsupported("Create Int constant in non-integral logic", "Int numeral in QF_LRA",
                    () -> ArithLogic_mkIntConst(lra, N, "1"));
        unsupported("Create Real constant in non-real logic", "Real numeral in QF_LIA",
                    () -> ArithLogic_mkRealConst(lia, N, "1/2"));
        unsupported("Invalid rational number: 1/0", "a zero denominator", () -> ArithLogic_mkRealConst(lra, N, "1/0"));
        unsupported("Invalid rational number: x1", "text that is no rational", () -> ArithLogic_mkIntConst(lia, N, "x1"));
        npe("null string", "a null numeral text", () -> ArithLogic_mkIntConst(lia, N, null));
        npe("null string", "a null mkConst text", () -> ArithLogic_mkConst(lia, N, intSort, N, null));
        npe("Attempt to dereference null tallisk::SRef", "a null mkConst sort", () -> ArithLogic_mkConst(lia, N, 0, N, "1"));
        long v = ArithLogic_mkIntVar(lia, N, "v");
        unsupported("getNumConst called on a term that is not a numeral", "the value of a variable",
                    () -> ArithLogic_getNumConst(lia, N, v, N));
        delete_ArithLogic(lia);
        delete_ArithLogic(lra);
    }

    static void terms_() {
        long lia = LogicFactory_getLAInstance(QF_LIA), lra = LogicFactory_getLRAInstance();
        long x = ArithLogic_mkIntVar(lia, N, "x"), y = ArithLogic_mkIntVar(lia, N, "y");
        long two = ArithLogic_mkIntConst(lia, N, "2"), zero = ArithLogic_getTerm_IntZero(lia, N);
        unsupported("Create Real var in non-real logic", "Real variable in QF_LIA", () -> ArithLogic_mkRealVar(lia, N, "r"));
        unsupported("Create Int var in non-integral logic", "Int variable in QF_LRA", () -> ArithLogic_mkIntVar(lra, N, "i"));
        npe("null string", "a null variable name", () -> ArithLogic_mkIntVar(lia, N, null));

        long sum = ArithLogic_mkPlus(lia, N, x, N, y, N);
        check(ArithLogic_isPlus(lia, N, sum, N) && !ArithLogic_isMinus(lia, N, sum, N), "a sum");
        long diff = ArithLogic_mkMinus(lia, N, x, N, y, N);
        check(ArithLogic_isPlus(lia, N, diff, N), "a difference is normalised to a sum");
        long scaled = ArithLogic_mkTimes(lia, N, two, N, x, N);
        check(ArithLogic_isTimes(lia, N, scaled, N), "a product with a numeral");
        long neg = ArithLogic_mkNeg(lia, N, x, N);
        check(ArithLogic_isTimes(lia, N, neg, N), "-x is x times -1");
        checkEq("-2", num(lia, ArithLogic_mkNeg(lia, N, two, N)), "the negation of a numeral is a numeral");
        unsupported(null, "a non-linear product", () -> ArithLogic_mkTimes(lia, N, x, N, y, N));
        unsupported(null, "an integer division by zero", () -> ArithLogic_mkIntDiv(lia, N, x, N, zero, N));
        long div = ArithLogic_mkIntDiv(lia, N, x, N, two, N);
        check(ArithLogic_isDiv(lia, N, div, N), "an integer division");
        long mod = ArithLogic_mkMod(lia, N, x, N, two, N);
        check(ArithLogic_isMod(lia, N, mod, N) && !ArithLogic_isMod(lia, N, div, N), "a modulo");
        long r = ArithLogic_mkRealVar(lra, N, "r");
        long rdiv = ArithLogic_mkRealDiv(lra, N, r, N, ArithLogic_mkRealConst(lra, N, "2"), N);
        check(ArithLogic_isDiv(lra, N, rdiv, N) || ArithLogic_isTimes(lra, N, rdiv, N),
              "a real division by a numeral is a division or a product by its reciprocal");

        long leq = ArithLogic_mkLeq(lia, N, x, N, y, N);
        check(ArithLogic_isLeq(lia, N, leq, N), "x <= y is a <= atom");
        long geq = ArithLogic_mkGeq(lia, N, x, N, y, N);
        check(ArithLogic_isLeq(lia, N, geq, N), "x >= y is normalised to a <= atom");
        long lt = ArithLogic_mkLt(lia, N, x, N, y, N);
        long up = ArithLogic_SWIGUpcast(lia);
        check(Logic_isNot(up, N, lt, N), "x < y is the negation of a <= atom");
        check(ArithLogic_isLeq(lia, N, Pterm_at(Logic_getPterm(up, N, lt, N), N, 0), N), "under the negation");
        long gt = ArithLogic_mkGt(lia, N, x, N, y, N);
        check(Logic_isNot(up, N, gt, N), "x > y is a negation too");
        for (long t : new long[] {leq, geq, lt, gt}) {
            check(!ArithLogic_isLt(lia, N, t, N) && !ArithLogic_isGt(lia, N, t, N) && !ArithLogic_isGeq(lia, N, t, N),
                  "no <, > or >= term survives normalisation");
        }
        checkEq(x(Logic_getTerm_true(up, N)), x(ArithLogic_mkLeq(lia, N, zero, N, two, N)), "0 <= 2 folds to true");
        delete_ArithLogic(lia);
        delete_ArithLogic(lra);
    }

    static void predicatesAndConstants() {
        long al = LogicFactory_getLAInstance(QF_AUFLIRA);
        checkEq("0", num(al, ArithLogic_getTerm_IntZero(al, N)), "Int 0");
        checkEq("1", num(al, ArithLogic_getTerm_IntOne(al, N)), "Int 1");
        checkEq("-1", num(al, ArithLogic_getTerm_IntMinusOne(al, N)), "Int -1");
        checkEq("0", num(al, ArithLogic_getTerm_RealZero(al, N)), "Real 0");
        checkEq("1", num(al, ArithLogic_getTerm_RealOne(al, N)), "Real 1");
        checkEq("-1", num(al, ArithLogic_getTerm_RealMinusOne(al, N)), "Real -1");
        long i = ArithLogic_getSort_int(al, N), r = ArithLogic_getSort_real(al, N);
        check(ArithLogic_isSortInt(al, N, i, N) && !ArithLogic_isSortInt(al, N, r, N), "isSortInt");
        check(ArithLogic_isSortReal(al, N, r, N) && !ArithLogic_isSortReal(al, N, i, N), "isSortReal");
        long one = ArithLogic_getTerm_IntOne(al, N), half = ArithLogic_mkRealConst(al, N, "1/2");
        check(ArithLogic_isNumConst(al, N, one, N) && ArithLogic_isIntConst(al, N, one, N)
                  && !ArithLogic_isRealConst(al, N, one, N), "an Int numeral");
        check(ArithLogic_isRealConst(al, N, half, N) && !ArithLogic_isIntConst(al, N, half, N), "a Real numeral");
        long v = ArithLogic_mkIntVar(al, N, "v");
        check(!ArithLogic_isNumConst(al, N, v, N) && !ArithLogic_isNeg(al, N, v, N), "a variable is no numeral");
        npe("Attempt to dereference null tallisk::SRef", "isSortInt of null", () -> ArithLogic_isSortInt(al, N, 0, N));
        npe("Attempt to dereference null tallisk::PTRef", "isPlus of null", () -> ArithLogic_isPlus(al, N, 0, N));
        delete_ArithLogic(al);
    }

    static void upcastAndLifecycle() {
        long al = LogicFactory_getLAInstance(QF_LIA);
        long up = ArithLogic_SWIGUpcast(al);
        checkEq(al, up, "the upcast keeps the address");
        long intSort = ArithLogic_getSort_int(al, N);
        long seven = Logic_mkConst(up, N, intSort, N, "7");
        check(ArithLogic_isNumConst(al, N, seven, N), "Logic_mkConst on an arithmetic logic reads a numeral");
        checkEq("0", num(al, Logic_getDefaultValue(up, N, intSort, N)), "the arithmetic default value");
        long x = ArithLogic_mkIntVar(al, N, "x");
        check(!Logic_isUF(up, N, x, N), "an arithmetic variable is no application");
        checkEq("Int", Logic_printSort(up, N, intSort, N), "the Int sort through the base entries");

        long moved = new_ArithLogic(al, N); // al is deleted by the entry
        checkEq(x(x), x(ArithLogic_mkIntVar(moved, N, "x")), "the moved logic keeps its terms");
        checkEq("7", num(moved, seven), "and its numerals");
        npe("tallisk::ArithLogic && is null", "move from null", () -> new_ArithLogic(0, N));
        npe("Attempt to dereference null tallisk::ArithLogic", "a null receiver", () -> ArithLogic_getSort_int(0, N));
        delete_ArithLogic(moved);
        delete_ArithLogic(0);
        checkEq(0L, ArithLogic_SWIGUpcast(0), "the upcast of null");
    }
}
