package org.kavo_lab.nimbexa.solvers.tallisk.api;

import static org.kavo_lab.nimbexa.solvers.tallisk.api.Checks.*;
import static org.kavo_lab.nimbexa.solvers.tallisk.api.TlskNativeJNI.*;

import java.io.IOException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Set;
import java.util.TreeSet;

/**
 * Tests of the native binding from a real virtual machine, one group of
 * checks per family of entries. Usage: BindingTest LIBRARY ENTRY-TABLE GROUP...
 * The run stops with status 1 at the first failed check. The property
 * tallisk.sanitized=true leaves out the cases a sanitizer runtime cannot
 * take (allocations that must fail, memory figures).
 */
public final class BindingTest {
    private BindingTest() {}

    static final Object N = null; // every proxy object: the library never reads it
    static final int QF_UF = 2, QF_BV = 3, QF_IDL = 5, QF_LRA = 6, QF_LIA = 7, QF_AX = 17, QF_AUFLIA = 22, QF_AUFLIRA = 25;
    static boolean sanitized;
    static Path entryTable;

    public static void main(String[] args) throws Exception {
        if (args.length < 3) {
            System.out.println("usage: BindingTest LIBRARY ENTRY-TABLE GROUP...");
            System.exit(2);
        }
        TlskNativeJNI.load(args[0]);
        entryTable = Path.of(args[1]);
        sanitized = Boolean.getBoolean("tallisk.sanitized");
        for (int i = 2; i < args.length; i++) {
            String group = args[i];
            switch (group) {
            case "entries": entries(); break;
            case "vectors": VectorGroup.run(); break;
            case "records": RecordGroup.run(); break;
            case "config": ConfigGroup.run(); break;
            case "logic": LogicGroup.run(); break;
            case "arith": ArithGroup.run(); break;
            case "solver": SolverGroup.run(); break;
            case "misuse": MisuseGroup.run(); break;
            case "memory": MemoryGroup.run(); break;
            default: fail("unknown group " + group);
            }
            System.out.println("group " + group + ": passed");
        }
        System.out.println(passed + " checks passed");
    }

    // ---- shared helpers ----

    /** The value of a term, sort or symbol cell. */
    static long x(long cell) {
        return PTRef_x_get(cell, N);
    }

    static long sx(long cell) {
        return SRef_x_get(cell, N);
    }

    static long fx(long cell) {
        return SymRef_x_get(cell, N);
    }

    /** A new VectorPTRef holding the terms of the cells, in order. */
    static long terms(long... cells) {
        long v = new_VectorPTRef__SWIG_0();
        for (long c : cells) VectorPTRef_doAdd__SWIG_0(v, N, c, N);
        return v;
    }

    static long sorts(long... cells) {
        long v = new_VectorSRef__SWIG_0();
        for (long c : cells) VectorSRef_doAdd__SWIG_0(v, N, c, N);
        return v;
    }

    /** The values held by a VectorPTRef or VectorSRef (the layout is the same). */
    static List<Long> values(long v) {
        List<Long> out = new ArrayList<>();
        for (int i = 0; i < VectorPTRef_doSize(v, N); i++) out.add(x(VectorPTRef_doGet(v, N, i)));
        return out;
    }

    static List<Long> sortValues(long v) {
        List<Long> out = new ArrayList<>();
        for (int i = 0; i < VectorSRef_doSize(v, N); i++) out.add(sx(VectorSRef_doGet(v, N, i)));
        return out;
    }

    static long optionInt(int v) {
        return new_SMTOption__SWIG_0(v);
    }

    static void setOption(long config, String name, long option) {
        SMTConfig_setOption(config, N, name, option, N);
        delete_SMTOption(option);
    }

    /** A logic from the factory as a Logic handle (an arithmetic one is upcast). */
    static long logicOf(int code) {
        return LogicFactory_getInstance(code);
    }

    // ---- the entry table ----

    /** The natives declared by the host class are exactly the entries of the table, without overloads. */
    static void entries() throws IOException {
        Set<String> table = new TreeSet<>();
        for (String line : Files.readAllLines(entryTable)) {
            if (line.startsWith("#") || line.isBlank()) continue;
            check(table.add(line.split("\t")[0]), "entry listed twice: " + line);
        }
        checkEq(274, table.size(), "entries in the table");
        Set<String> declared = new TreeSet<>();
        int natives = 0;
        for (Method m : TlskNativeJNI.class.getDeclaredMethods()) {
            if (!Modifier.isNative(m.getModifiers())) continue;
            check(Modifier.isStatic(m.getModifiers()) && Modifier.isPublic(m.getModifiers()),
                  m.getName() + " is public static");
            declared.add(m.getName());
            natives++;
        }
        checkEq(natives, declared.size(), "natives declared once each (short names carry no signature)");
        checkEq(table, declared, "declared natives");
    }
}
