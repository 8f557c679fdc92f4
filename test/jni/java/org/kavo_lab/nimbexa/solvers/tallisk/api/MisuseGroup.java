package org.kavo_lab.nimbexa.solvers.tallisk.api;

import static org.kavo_lab.nimbexa.solvers.tallisk.api.BindingTest.*;
import static org.kavo_lab.nimbexa.solvers.tallisk.api.Checks.*;
import static org.kavo_lab.nimbexa.solvers.tallisk.api.TlskNativeJNI.*;

/**
 * Bad input from the host answered by a Java exception, never by a crash:
 * null receivers of every class, and reference cells whose value names no
 * record of the logic (written by the host, taken from another logic, or of
 * another kind).
 */
final class MisuseGroup {
    private MisuseGroup() {}

    static void run() {
        nullReceivers();
        forgedTerms();
        forgedSortsAndSymbols();
    }

    static void nullReceivers() {
        Object[][] cases = {
            {"std::vector< int >", (Call) () -> VectorInt_doSize(0, N)},
            {"std::vector< tallisk::PTRef >", (Call) () -> VectorPTRef_doGet(0, N, 0)},
            {"std::vector< tallisk::SRef >", (Call) () -> VectorSRef_isEmpty(0, N)},
            {"std::vector< tallisk::SymRef >", (Call) () -> VectorSymRef_clear(0, N)},
            {"std::vector< std::vector< int > >", (Call) () -> VectorVectorInt_reserve(0, N, 4)},
            {"tallisk::Pterm", (Call) () -> Pterm_at(0, N, 0)},
            {"tallisk::TemplateFunction", (Call) () -> TemplateFunction_getBody(0, N)},
            {"tallisk::SMTOption", (Call) () -> SMTOption_isEmpty(0, N)},
            {"tallisk::SMTConfig", (Call) () -> SMTConfig_setOption(0, N, ":verbosity", 0, N)},
            {"tallisk::Logic", (Call) () -> Logic_mkBoolVar(0, N, "a")},
            {"tallisk::Logic", (Call) () -> Logic_isSortBool(0, N, 0, N)},
            {"tallisk::ArithLogic", (Call) () -> ArithLogic_mkIntConst(0, N, "1")},
            {"tallisk::MainSolver", (Call) () -> MainSolver_push(0, N)},
            {"tallisk::MainSolver", (Call) () -> MainSolver_stop(0, N)},
            {"tallisk::Model", (Call) () -> Model_getDefinition(0, N, 0, N)},
            {"tallisk::sstat", (Call) () -> sstat_getValue(0, N)},
        };
        for (Object[] c : cases)
            npe("Attempt to dereference null " + c[0], "a null " + c[0] + " receiver", (Call) c[1]);
    }

    /** A cell whose value the host wrote: past the store, inside a record, PTRef::Undef. */
    static void forgedTerms() {
        long l = logicOf(QF_UF);
        long a = Logic_mkBoolVar(l, N, "a");
        long forged = Logic_getTerm_true(l, N);
        long[] values = {x(a) + 1, 0x7ffffffeL, 1L << 24};
        for (long v : values) {
            PTRef_x_set(forged, N, v);
            String text = "PTRef " + v + " is not a term of this logic";
            illegal(text, "isAnd of PTRef " + v, () -> Logic_isAnd(l, N, forged, N));
            illegal(text, "record of PTRef " + v, () -> Logic_getPterm(l, N, forged, N));
            illegal(text, "mkNot of PTRef " + v, () -> Logic_mkNot(l, N, forged, N));
            illegal(text, "pp of PTRef " + v, () -> Logic_pp(l, N, forged, N));
            illegal(text, "a list holding PTRef " + v, () -> Logic_mkOr__SWIG_1(l, N, terms(a, forged), N));
        }
        PTRef_x_set(forged, N, 2147483647L);
        illegal("PTRef 2147483647 is not a term of this logic", "predicates take no undefined term",
                () -> Logic_isVar(l, N, forged, N));
        unsupported(null, "printers refuse the undefined term themselves", () -> Logic_pp(l, N, forged, N));

        long big = logicOf(QF_UF);
        long last = 0;
        for (int i = 0; i < 100; i++) last = Logic_mkBoolVar(big, N, "v" + i);
        long foreign = last;
        illegal("PTRef " + x(foreign) + " is not a term of this logic", "a term of a larger logic",
                () -> Logic_isVar(l, N, foreign, N));

        long al = LogicFactory_getLAInstance(QF_LRA);
        long[] c = new long[1];
        long s = SolverGroup.solver(ArithLogic_SWIGUpcast(al), c);
        PTRef_x_set(forged, N, 5);
        illegal("PTRef 5 is not a term of this logic", "a formula inside a record",
                () -> MainSolver_insertFormula(s, N, forged, N));
        illegal("PTRef 5 is not a term of this logic", "an arithmetic predicate",
                () -> ArithLogic_isPlus(al, N, forged, N));
        illegal("PTRef 5 is not a term of this logic", "the value of no numeral",
                () -> ArithLogic_getNumConst(al, N, forged, N));
        long m;
        SolverGroup.answer(MainSolver_check(s, N));
        m = MainSolver_getModel(s, N);
        illegal("PTRef 5 is not a term of this logic", "a model value of no term",
                () -> Model_evaluate(m, N, forged, N));
        delete_Model(m);
        delete_MainSolver(s);
        delete_SMTConfig(c[0]);
        delete_ArithLogic(al);
        delete_Logic(big);
        delete_Logic(l);
    }

    static void forgedSortsAndSymbols() {
        long l = logicOf(QF_UF);
        long sort = Logic_getSort_bool(l, N);
        SRef_x_set(sort, N, 1);
        illegal("SRef 1 is not a sort of this logic", "a variable of no sort", () -> Logic_mkVar__SWIG_1(l, N, sort, N, "v"));
        illegal("SRef 1 is not a sort of this logic", "printing no sort", () -> Logic_printSort(l, N, sort, N));
        illegal("SRef 1 is not a sort of this logic", "a declaration over no sort",
                () -> Logic_declareFun(l, N, "g", Logic_getSort_bool(l, N), N, sorts(sort), N));
        check(!Logic_isSortBool(l, N, sort, N), "comparing with Bool reads no store");

        long sym = Logic_getSymRef(l, N, Logic_getTerm_true(l, N), N);
        SymRef_x_set(sym, N, 1000000);
        illegal("SymRef 1000000 is not a symbol of this logic", "the name of no symbol",
                () -> Logic_getSymName(l, N, sym, N));
        illegal("SymRef 1000000 is not a symbol of this logic", "an application of no symbol",
                () -> Logic_insertTerm(l, N, sym, N, terms(), N));
        long ss = Sort_getSymRef(Logic_getSortDefinition(l, N, Logic_getSort_bool(l, N), N), N);
        SSymRef_x_set(ss, N, 77);
        illegal("SSymRef 77 is not a sort symbol of this logic", "the record of no sort symbol",
                () -> Logic_getSortSymbol(l, N, ss, N));

        // A cell of another kind is read as a value of the kind asked for and
        // checked as such: here the Bool sort's value names the term true.
        long boolSort = Logic_getSort_bool(l, N);
        check(Logic_isTrue(l, N, boolSort, N), "an SRef cell read as a PTRef");

        long formals = terms(Logic_mkBoolVar(l, N, "p"));
        long body = Logic_mkBoolVar(l, N, "q");
        PTRef_x_set(body, N, 4);
        long tf = new_TemplateFunction("h", formals, N, Logic_getSort_bool(l, N), N, body, N);
        illegal("PTRef 4 is not a term of this logic", "a template whose body is no term",
                () -> Logic_instantiateFunctionTemplate(l, N, tf, N, terms(Logic_getTerm_true(l, N)), N));
        delete_TemplateFunction(tf);
        delete_Logic(l);
    }
}
