package org.kavo_lab.nimbexa.solvers.tallisk.api;

import static org.kavo_lab.nimbexa.solvers.tallisk.api.BindingTest.*;
import static org.kavo_lab.nimbexa.solvers.tallisk.api.Checks.*;
import static org.kavo_lab.nimbexa.solvers.tallisk.api.TlskNativeJNI.*;

import java.util.List;

/** Reference cells, the records of sorts, symbols and terms, and function templates. */
final class RecordGroup {
    private RecordGroup() {}

    static void run() {
        cells();
        sortsAndSymbols();
        termRecords();
        templates();
    }

    static void cells() {
        long undef = PTRef_Undef_get();
        checkEq(2147483647L, x(undef), "PTRef::Undef");
        checkEq(undef, PTRef_Undef_get(), "the constant is one shared cell");
        PTRef_x_set(undef, N, 3);
        delete_PTRef(undef);
        checkEq(2147483647L, x(PTRef_Undef_get()), "the constant is never written or freed");

        long l = logicOf(QF_UF);
        long t = Logic_getTerm_true(l, N);
        long[] values = {5, (1L << 32) + 5, 0xffffffffL, -1L};
        long[] stored = {5, 5, 0xffffffffL, 0xffffffffL};
        for (int i = 0; i < values.length; i++) {
            PTRef_x_set(t, N, values[i]);
            checkEq(stored[i], x(t), "PTRef x set to " + values[i] + " keeps 32 bits, read unsigned");
        }
        PTRef_x_set(0, N, 5); // a null receiver is ignored
        npe("Attempt to dereference null tallisk::PTRef", "x of a null PTRef", () -> PTRef_x_get(0, N));

        long s = Logic_getSort_bool(l, N);
        SRef_x_set(s, N, (1L << 32) + 7);
        checkEq(7L, SRef_x_get(s, N), "SRef x");
        SRef_x_set(0, N, 1);
        npe("Attempt to dereference null tallisk::SRef", "x of a null SRef", () -> SRef_x_get(0, N));
        long f = Logic_getSymRef(l, N, Logic_getTerm_false(l, N), N);
        SymRef_x_set(f, N, 9);
        checkEq(9L, SymRef_x_get(f, N), "SymRef x");
        SymRef_x_set(0, N, 1);
        npe("Attempt to dereference null tallisk::SymRef", "x of a null SymRef", () -> SymRef_x_get(0, N));
        long ss = Sort_getSymRef(Logic_getSortDefinition(l, N, Logic_getSort_bool(l, N), N), N);
        SSymRef_x_set(ss, N, 11);
        checkEq(11L, SSymRef_x_get(ss, N), "SSymRef x");
        SSymRef_x_set(0, N, 1);
        npe("Attempt to dereference null tallisk::SSymRef", "x of a null SSymRef", () -> SSymRef_x_get(0, N));
        delete_PTRef(t);
        delete_SRef(s);
        delete_SymRef(f);
        delete_SSymRef(ss);
        delete_PTRef(0);
        delete_SRef(0);
        delete_SymRef(0);
        delete_SSymRef(0);
        delete_Logic(l);
    }

    static void sortsAndSymbols() {
        long l = logicOf(QF_AX);
        long bool = Logic_getSort_bool(l, N);
        long boolDef = Logic_getSortDefinition(l, N, bool, N);
        checkEq(0L, Sort_getSize(boolDef, N), "Bool has no argument sorts");
        long noArgs = Sort_getArgs(boolDef, N);
        check(VectorSRef_isEmpty(noArgs, N), "Bool's argument list is empty");
        long boolSym = Sort_getSymRef(boolDef, N);
        long boolRecord = Logic_getSortSymbol(l, N, boolSym, N);
        checkEq("Bool", SortSymbol_getName(boolRecord, N), "Bool's sort symbol");
        checkEq(0L, SortSymbol_getArity(boolRecord, N), "Bool's arity");

        long u = Logic_declareUninterpretedSort(l, N, "U");
        long uSym = Sort_getSymRef(Logic_getSortDefinition(l, N, u, N), N);
        long uRecord = Logic_getSortSymbol(l, N, uSym, N);
        checkEq("U", SortSymbol_getName(uRecord, N), "U's name");
        check(!SortSymbol_isInternal(uRecord, N), "a declared sort is not internal");

        long array = Logic_getArraySort(l, N, u, N, bool, N);
        long arrayDef = Logic_getSortDefinition(l, N, array, N);
        checkEq(2L, Sort_getSize(arrayDef, N), "an array sort has two argument sorts");
        long arrayArgs = Sort_getArgs(arrayDef, N);
        checkEq(List.of(sx(u), sx(bool)), sortValues(arrayArgs), "the array sort's arguments in order");
        long arraySym = Sort_getSymRef(arrayDef, N);
        long arrayRecord = Logic_getSortSymbol(l, N, arraySym, N);
        checkEq("Array", SortSymbol_getName(arrayRecord, N), "the array sort symbol");
        checkEq(2L, SortSymbol_getArity(arrayRecord, N), "the array sort symbol's arity");
        check(SortSymbol_isInternal(arrayRecord, N), "the array sort symbol is the logic's own");

        long f = Logic_declareFun(l, N, "f", u, N, sorts(u, bool), N);
        long fRecord = Logic_getSym(l, N, f, N);
        checkEq(3, Symbol_size(fRecord, N), "a binary symbol's size counts its return sort");
        checkEq(List.of(sx(u), sx(bool)), sortValues(Symbol_getArgTypes(fRecord, N)), "argument sorts, not the return");
        checkEq(sx(u), sx(Symbol_rsort(fRecord, N)), "return sort");
        check(!Symbol_isInterpreted(fRecord, N), "a declared function is uninterpreted");
        long and = Logic_getSymRef(l, N, Logic_mkAnd__SWIG_0(l, N, Logic_mkBoolVar(l, N, "p"), N,
                                                              Logic_mkBoolVar(l, N, "q"), N), N);
        check(Symbol_isInterpreted(Logic_getSym(l, N, and, N), N), "and is interpreted");

        // Records belong to their stores: deleting a borrowed handle frees nothing.
        delete_Sort(boolDef);
        delete_SortSymbol(boolRecord);
        delete_Symbol(fRecord);
        checkEq(0L, Sort_getSize(Logic_getSortDefinition(l, N, bool, N), N), "the store is intact");
        npe("Attempt to dereference null tallisk::Sort", "size of a null sort", () -> Sort_getSize(0, N));
        npe("Attempt to dereference null tallisk::Symbol", "size of a null symbol", () -> Symbol_size(0, N));
        npe("Attempt to dereference null tallisk::SortSymbol", "name of a null sort symbol",
            () -> SortSymbol_getName(0, N));
        delete_Logic(l);
    }

    static void termRecords() {
        long l = logicOf(QF_UF);
        long u = Logic_declareUninterpretedSort(l, N, "U");
        long g = Logic_declareFun(l, N, "g", u, N, sorts(u, Logic_getSort_bool(l, N)), N);
        long a = Logic_mkVar__SWIG_1(l, N, u, N, "a");
        long app = Logic_mkUninterpFun(l, N, g, N, terms(a, Logic_getTerm_true(l, N)), N);
        long record = Logic_getPterm(l, N, app, N);
        checkEq(2, Pterm_size(record, N), "argument count");
        checkEq(x(a), x(Pterm_at(record, N, 0)), "argument 0");
        checkEq(x(Logic_getTerm_true(l, N)), x(Pterm_at(record, N, 1)), "argument 1");
        checkEq(fx(g), fx(Pterm_symb(record, N)), "the term's symbol");
        for (int bad : new int[] {2, -1, Integer.MAX_VALUE})
            outOfRange("term argument index out of range", "argument " + bad, () -> Pterm_at(record, N, bad));
        delete_Pterm(record);
        checkEq(2, Pterm_size(Logic_getPterm(l, N, app, N), N), "deleting a record handle frees nothing");
        npe("Attempt to dereference null tallisk::Pterm", "size of a null term record", () -> Pterm_size(0, N));
        delete_Logic(l);
    }

    static void templates() {
        long l = logicOf(QF_UF);
        long bool = Logic_getSort_bool(l, N);
        long p = Logic_mkBoolVar(l, N, "p"), q = Logic_mkBoolVar(l, N, "q");
        long body = Logic_mkAnd__SWIG_0(l, N, p, N, Logic_mkNot(l, N, q, N), N);
        long formals = terms(p, q);
        long tf = new_TemplateFunction("h", formals, N, bool, N, body, N);
        checkEq("h", TemplateFunction_getName(tf, N), "template name");
        checkEq(List.of(x(p), x(q)), values(TemplateFunction_getArgs(tf, N)), "formals in the order given");
        checkEq(sx(bool), sx(TemplateFunction_getRetSort(tf, N)), "return sort");
        checkEq(x(body), x(TemplateFunction_getBody(tf, N)), "body");
        long r = Logic_mkBoolVar(l, N, "r"), s = Logic_mkBoolVar(l, N, "s");
        long inst = Logic_instantiateFunctionTemplate(l, N, tf, N, terms(r, s), N);
        checkEq(x(Logic_mkAnd__SWIG_0(l, N, r, N, Logic_mkNot(l, N, s, N), N)), x(inst), "instantiation");
        unsupported("Function instantiation argument count mismatch", "too few arguments",
                    () -> Logic_instantiateFunctionTemplate(l, N, tf, N, terms(r), N));
        npe("tallisk::TemplateFunction const & is null", "null template",
            () -> Logic_instantiateFunctionTemplate(l, N, 0, N, terms(r, s), N));

        npe("null string", "null name first", () -> new_TemplateFunction(null, 0, N, 0, N, 0, N));
        npe("std::vector< tallisk::PTRef > const & is null", "then the formals",
            () -> new_TemplateFunction("h", 0, N, 0, N, 0, N));
        npe("Attempt to dereference null tallisk::SRef", "then the sort",
            () -> new_TemplateFunction("h", formals, N, 0, N, 0, N));
        npe("Attempt to dereference null tallisk::PTRef", "then the body",
            () -> new_TemplateFunction("h", formals, N, bool, N, 0, N));
        npe("Attempt to dereference null tallisk::TemplateFunction", "name of a null template",
            () -> TemplateFunction_getName(0, N));
        delete_TemplateFunction(tf);
        delete_TemplateFunction(0);
        delete_Logic(l);
    }
}
