package org.kavo_lab.nimbexa.solvers.tallisk.api;

import static org.kavo_lab.nimbexa.solvers.tallisk.api.BindingTest.*;
import static org.kavo_lab.nimbexa.solvers.tallisk.api.Checks.*;
import static org.kavo_lab.nimbexa.solvers.tallisk.api.TlskNativeJNI.*;

/** Option values, configurations, their refusals, and the replaceable core keywords. */
final class ConfigGroup {
    private ConfigGroup() {}

    static void run() {
        options();
        configurations();
        keywords();
    }

    static void options() {
        long[] made = {new_SMTOption__SWIG_0(7), new_SMTOption__SWIG_1(2.5), new_SMTOption__SWIG_2("abc"),
                       new_SMTOption__SWIG_3(true), new_SMTOption__SWIG_3(false), new_SMTOption__SWIG_2(null)};
        String[] texts = {"7", "2.5", "abc", "1", "0", ""};
        for (int i = 0; i < made.length; i++) {
            check(!SMTOption_isEmpty(made[i], N), "option " + texts[i] + " is not empty");
            checkEq(texts[i], SMTOption_toString(made[i], N), "option text (a Java boolean makes an integer)");
            delete_SMTOption(made[i]);
        }
        delete_SMTOption(0);
        npe("Attempt to dereference null tallisk::SMTOption", "text of a null option", () -> SMTOption_toString(0, N));
    }

    static void configurations() {
        long c = new_SMTConfig__SWIG_0();
        check(!SMTConfig_produce_unsat_cores(c, N) && !SMTConfig_minimal_unsat_cores(c, N)
                  && !SMTConfig_print_cores_full(c, N) && !SMTConfig_produce_proof(c, N),
              "a new configuration asks for nothing");
        setOption(c, ":produce-unsat-cores", new_SMTOption__SWIG_3(true));
        check(SMTConfig_produce_unsat_cores(c, N), "cores switched on by a Java boolean");
        check(SMTConfig_produce_proof(c, N), "cores need proofs");
        setOption(c, ":minimal-unsat-cores", optionInt(1));
        setOption(c, ":print-cores-full", optionInt(1));
        check(SMTConfig_minimal_unsat_cores(c, N) && SMTConfig_print_cores_full(c, N), "the other core switches");

        long p = new_SMTConfig__SWIG_0();
        SMTConfig_setProduceProofs(p, N);
        check(SMTConfig_produce_proof(p, N) && !SMTConfig_produce_unsat_cores(p, N), "proofs alone");

        String[][] refusals = {{":random-seed", "seed cannot be 0"}, {":produce-stats", "expected Boolean"}};
        for (String[] r : refusals) {
            long o = optionInt(0);
            unsupported(r[1], "refusal of " + r[0], () -> SMTConfig_setOption(p, N, r[0], o, N));
            delete_SMTOption(o);
        }
        long text = new_SMTOption__SWIG_2("abc");
        unsupported("expected number", "a text seed", () -> SMTConfig_setOption(p, N, ":random-seed", text, N));
        unsupported("missing option name", "a null name", () -> SMTConfig_setOption(p, N, null, text, N));
        npe("tallisk::SMTOption & is null", "a null value", () -> SMTConfig_setOption(p, N, ":verbosity", 0, N));
        npe("tallisk::SMTOption & is null", "the name is fetched first, then the value is checked",
            () -> SMTConfig_setOption(p, N, null, 0, N));
        delete_SMTOption(text);

        long l = logicOf(QF_UF);
        long s = new_MainSolver__SWIG_0(l, N, p, N, "frozen");
        long one = optionInt(1);
        unsupported("Option cannot be changed at this point", "a structural option after a solver was built",
                    () -> SMTConfig_setOption(p, N, ":produce-proofs", one, N));
        SMTConfig_setOption(p, N, ":verbosity", one, N); // a free option still changes
        delete_SMTOption(one);
        delete_MainSolver(s);
        delete_Logic(l);

        npe("tallisk::SMTConfig && is null", "move from null", () -> new_SMTConfig__SWIG_1(0, N));
        long moved = new_SMTConfig__SWIG_1(c, N); // c is deleted by the entry
        check(SMTConfig_produce_unsat_cores(moved, N) && SMTConfig_minimal_unsat_cores(moved, N),
              "the moved configuration keeps the options");
        npe("Attempt to dereference null tallisk::SMTConfig", "query on a null configuration",
            () -> SMTConfig_produce_proof(0, N));
        delete_SMTConfig(moved);
        delete_SMTConfig(p);
        delete_SMTConfig(0);
    }

    /** The three keyword texts are process-wide; restore each one afterwards. */
    static void keywords() {
        checkEq(":produce-unsat-cores", SMTConfig_o_produce_unsat_cores_get(), "initial cores keyword");
        checkEq(":minimal-unsat-cores", SMTConfig_o_minimal_unsat_cores_get(), "initial minimal keyword");
        checkEq(":print-cores-full", SMTConfig_o_print_cores_full_get(), "initial full keyword");

        SMTConfig_o_produce_unsat_cores_set(":my-cores");
        checkEq(":my-cores", SMTConfig_o_produce_unsat_cores_get(), "replaced keyword");
        long c = new_SMTConfig__SWIG_0();
        setOption(c, ":produce-unsat-cores", optionInt(1));
        check(!SMTConfig_produce_unsat_cores(c, N), "the old keyword no longer counts");
        setOption(c, ":my-cores", optionInt(1));
        check(SMTConfig_produce_unsat_cores(c, N), "the new keyword counts");
        SMTConfig_o_produce_unsat_cores_set(null);
        checkEq(null, SMTConfig_o_produce_unsat_cores_get(), "a null keyword");
        check(!SMTConfig_produce_unsat_cores(c, N), "a null keyword finds no option");
        SMTConfig_o_produce_unsat_cores_set(":produce-unsat-cores");
        check(SMTConfig_produce_unsat_cores(c, N), "the value stored under the restored keyword counts again");

        SMTConfig_o_minimal_unsat_cores_set(":my-minimal");
        setOption(c, ":my-minimal", optionInt(1));
        check(SMTConfig_minimal_unsat_cores(c, N), "the replaced minimal keyword counts");
        SMTConfig_o_minimal_unsat_cores_set(null);
        check(!SMTConfig_minimal_unsat_cores(c, N), "a null minimal keyword finds no option");
        SMTConfig_o_minimal_unsat_cores_set(":minimal-unsat-cores");
        checkEq(":minimal-unsat-cores", SMTConfig_o_minimal_unsat_cores_get(), "restored minimal keyword");

        SMTConfig_o_print_cores_full_set(":my-full");
        setOption(c, ":my-full", optionInt(1));
        check(SMTConfig_print_cores_full(c, N), "the replaced full keyword counts");
        SMTConfig_o_print_cores_full_set(null);
        checkEq(null, SMTConfig_o_print_cores_full_get(), "a null full keyword");
        SMTConfig_o_print_cores_full_set(":print-cores-full");
        checkEq(":print-cores-full", SMTConfig_o_print_cores_full_get(), "restored full keyword");
        delete_SMTConfig(c);
    }
}
