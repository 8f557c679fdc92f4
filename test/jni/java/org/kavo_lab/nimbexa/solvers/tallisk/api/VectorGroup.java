package org.kavo_lab.nimbexa.solvers.tallisk.api;

import static org.kavo_lab.nimbexa.solvers.tallisk.api.BindingTest.*;
import static org.kavo_lab.nimbexa.solvers.tallisk.api.Checks.*;
import static org.kavo_lab.nimbexa.solvers.tallisk.api.TlskNativeJNI.*;

import java.util.List;

/** The five vector proxies: sizes, index checks, ownership of what they hand out. */
final class VectorGroup {
    private VectorGroup() {}

    static final String RANGE = "vector index out of range";

    static void run() {
        intProxy();
        termProxy();
        otherProxies();
        nestedProxy();
    }

    static int[] contents(long v) {
        int[] out = new int[VectorInt_doSize(v, N)];
        for (int i = 0; i < out.length; i++) out[i] = VectorInt_doGet(v, N, i);
        return out;
    }

    static void checkContents(long v, String what, int... expected) {
        checkEq(java.util.Arrays.toString(expected), java.util.Arrays.toString(contents(v)), what);
    }

    static void intProxy() {
        long v = new_VectorInt__SWIG_0();
        checkEq(0, VectorInt_doSize(v, N), "new vector size");
        check(VectorInt_isEmpty(v, N), "new vector is empty");
        outOfRange(RANGE, "doGet 0 on an empty vector", () -> VectorInt_doGet(v, N, 0));

        VectorInt_doAdd__SWIG_0(v, N, 5);
        VectorInt_doAdd__SWIG_1(v, N, 0, 4);
        VectorInt_doAdd__SWIG_1(v, N, 2, 6); // index == size appends
        checkContents(v, "after adds", 4, 5, 6);
        check(!VectorInt_isEmpty(v, N), "filled vector is not empty");
        for (int bad : new int[] {4, -1})
            outOfRange(RANGE, "doAdd at " + bad + " of 3", () -> VectorInt_doAdd__SWIG_1(v, N, bad, 7));
        checkContents(v, "refused adds change nothing", 4, 5, 6);

        checkEq(5, VectorInt_doSet(v, N, 1, 50), "doSet answers the old value");
        checkEq(50, VectorInt_doGet(v, N, 1), "doGet after doSet");
        checkEq(4, VectorInt_doRemove(v, N, 0), "doRemove answers the removed value");
        checkContents(v, "after remove", 50, 6);
        for (int bad : new int[] {2, -1, Integer.MIN_VALUE}) {
            outOfRange(RANGE, "doRemove at " + bad, () -> VectorInt_doRemove(v, N, bad));
            outOfRange(RANGE, "doGet at " + bad, () -> VectorInt_doGet(v, N, bad));
            outOfRange(RANGE, "doSet at " + bad, () -> VectorInt_doSet(v, N, bad, 1));
        }

        VectorInt_reserve(v, N, 100);
        check(VectorInt_capacity(v, N) >= 100, "capacity after reserve");
        checkContents(v, "reserve keeps the elements", 50, 6);
        raises(IndexOutOfBoundsException.class, null, "reserve of a negative count", () -> VectorInt_reserve(v, N, -1L));
        raises(IndexOutOfBoundsException.class, null, "reserve beyond the largest size",
               () -> VectorInt_reserve(v, N, Long.MAX_VALUE));
        checkContents(v, "refused reserves change nothing", 50, 6);

        long copy = new_VectorInt__SWIG_1(v, N);
        VectorInt_doSet(copy, N, 0, 1);
        checkContents(copy, "copy", 1, 6);
        checkContents(v, "the copied vector is unchanged", 50, 6);
        npe("std::vector< int > const & is null", "copy of null", () -> new_VectorInt__SWIG_1(0, N));
        delete_VectorInt(copy);

        long filled = new_VectorInt__SWIG_2(3, 9);
        checkContents(filled, "count copies", 9, 9, 9);
        long none = new_VectorInt__SWIG_2(0, 5);
        checkEq(0, VectorInt_doSize(none, N), "count 0");
        outOfRange("vector count must be positive", "count -1", () -> new_VectorInt__SWIG_2(-1, 5));
        delete_VectorInt(none);

        long r = new_VectorInt__SWIG_0();
        for (int i = 0; i < 5; i++) VectorInt_doAdd__SWIG_0(r, N, i);
        VectorInt_doRemoveRange(r, N, 2, 2);
        checkContents(r, "empty range removes nothing", 0, 1, 2, 3, 4);
        VectorInt_doRemoveRange(r, N, 1, 3);
        checkContents(r, "range 1..3 removed", 0, 3, 4);
        int[][] badRanges = {{2, 1}, {-1, 0}, {0, 4}, {4, 4}};
        for (int[] b : badRanges)
            outOfRange(RANGE, "range " + b[0] + ".." + b[1], () -> VectorInt_doRemoveRange(r, N, b[0], b[1]));
        VectorInt_doRemoveRange(r, N, 0, VectorInt_doSize(r, N));
        check(VectorInt_isEmpty(r, N), "range 0..size empties");

        VectorInt_clear(filled, N);
        check(VectorInt_isEmpty(filled, N), "clear empties");
        for (long h : new long[] {v, filled, r, 0}) delete_VectorInt(h);
    }

    /** VectorPTRef: elements are values copied from cells; doGet lends, doRemove and doSet hand over cells. */
    static void termProxy() {
        long l = logicOf(QF_UF);
        long t = Logic_getTerm_true(l, N), f = Logic_getTerm_false(l, N);
        long v = new_VectorPTRef__SWIG_0();
        VectorPTRef_doAdd__SWIG_0(v, N, t, N);
        VectorPTRef_doAdd__SWIG_1(v, N, 1, f, N);
        checkEq(List.of(x(t), x(f)), values(v), "elements added");

        long lent = VectorPTRef_doGet(v, N, 1);
        checkEq(x(f), x(lent), "lent element reads its value");
        PTRef_x_set(lent, N, x(t));
        checkEq(x(t), x(VectorPTRef_doGet(v, N, 1)), "a lent element is the element itself");

        long old = VectorPTRef_doSet(v, N, 0, f, N);
        checkEq(x(t), x(old), "doSet hands over the old element");
        checkEq(x(f), x(VectorPTRef_doGet(v, N, 0)), "doSet stored the new value");
        delete_PTRef(old);
        long removed = VectorPTRef_doRemove(v, N, 0);
        checkEq(x(f), x(removed), "doRemove hands over the element");
        delete_PTRef(removed);
        checkEq(1, VectorPTRef_doSize(v, N), "size after remove");

        String element = "std::vector< tallisk::PTRef >::value_type const & is null";
        npe(element, "doAdd null", () -> VectorPTRef_doAdd__SWIG_0(v, N, 0, N));
        npe(element, "doAdd at null", () -> VectorPTRef_doAdd__SWIG_1(v, N, 0, 0, N));
        npe(element, "doAdd null before the index check", () -> VectorPTRef_doAdd__SWIG_1(v, N, 99, 0, N));
        npe(element, "doSet null", () -> VectorPTRef_doSet(v, N, 0, 0, N));
        outOfRange(RANGE, "doSet beyond the end", () -> VectorPTRef_doSet(v, N, 1, t, N));
        npe("tallisk::PTRef const & is null", "count copies of null, before the count",
            () -> new_VectorPTRef__SWIG_2(3, 0, N));
        npe("tallisk::PTRef const & is null", "null value wins over a bad count",
            () -> new_VectorPTRef__SWIG_2(-1, 0, N));
        outOfRange("vector count must be positive", "count -1", () -> new_VectorPTRef__SWIG_2(-1, t, N));
        long three = new_VectorPTRef__SWIG_2(3, t, N);
        checkEq(List.of(x(t), x(t), x(t)), values(three), "three copies");
        npe("std::vector< tallisk::PTRef > const & is null", "copy of null", () -> new_VectorPTRef__SWIG_1(0, N));
        long copy = new_VectorPTRef__SWIG_1(three, N);
        VectorPTRef_doRemoveRange(copy, N, 0, 2);
        checkEq(1, VectorPTRef_doSize(copy, N), "copy shrunk");
        checkEq(3, VectorPTRef_doSize(three, N), "original untouched");
        VectorPTRef_reserve(copy, N, 64);
        check(VectorPTRef_capacity(copy, N) >= 64, "capacity after reserve");
        raises(IndexOutOfBoundsException.class, null, "reserve of -1", () -> VectorPTRef_reserve(copy, N, -1L));
        VectorPTRef_clear(copy, N);
        check(VectorPTRef_isEmpty(copy, N), "cleared");
        for (long h : new long[] {v, three, copy, 0}) delete_VectorPTRef(h);
        for (long h : new long[] {t, f}) delete_PTRef(h);
        delete_Logic(l);
    }

    /** VectorSRef and VectorSymRef: the same entries over sort and symbol cells. */
    static void otherProxies() {
        long l = logicOf(QF_UF);
        long bool = Logic_getSort_bool(l, N);
        long u = Logic_declareUninterpretedSort(l, N, "U");
        long s = new_VectorSRef__SWIG_0();
        VectorSRef_doAdd__SWIG_0(s, N, bool, N);
        VectorSRef_doAdd__SWIG_1(s, N, 0, u, N);
        checkEq(List.of(sx(u), sx(bool)), sortValues(s), "sorts added");
        long oldS = VectorSRef_doSet(s, N, 1, u, N);
        checkEq(sx(bool), sx(oldS), "doSet hands over the old sort");
        long remS = VectorSRef_doRemove(s, N, 0);
        checkEq(sx(u), sx(remS), "doRemove hands over the sort");
        checkEq(sx(u), SRef_x_get(VectorSRef_doGet(s, N, 0), N), "doGet lends the sort");
        npe("std::vector< tallisk::SRef >::value_type const & is null", "SRef doAdd null",
            () -> VectorSRef_doAdd__SWIG_0(s, N, 0, N));
        npe("std::vector< tallisk::SRef > const & is null", "SRef copy null", () -> new_VectorSRef__SWIG_1(0, N));
        npe("tallisk::SRef const & is null", "SRef count null", () -> new_VectorSRef__SWIG_2(1, 0, N));
        long s2 = new_VectorSRef__SWIG_2(2, bool, N);
        long s3 = new_VectorSRef__SWIG_1(s2, N);
        checkEq(2, VectorSRef_doSize(s3, N), "SRef copy");
        VectorSRef_doRemoveRange(s3, N, 0, 1);
        outOfRange(RANGE, "SRef doGet out of range", () -> VectorSRef_doGet(s3, N, 1));
        VectorSRef_reserve(s3, N, 10);
        check(VectorSRef_capacity(s3, N) >= 10 && !VectorSRef_isEmpty(s3, N), "SRef reserve");
        VectorSRef_clear(s3, N);
        check(VectorSRef_isEmpty(s3, N), "SRef clear");

        long a = Logic_mkBoolVar(l, N, "a");
        long sa = Logic_getSymRef(l, N, a, N);
        long st = Logic_getSymRef(l, N, Logic_getTerm_true(l, N), N);
        long y = new_VectorSymRef__SWIG_0();
        VectorSymRef_doAdd__SWIG_0(y, N, sa, N);
        VectorSymRef_doAdd__SWIG_1(y, N, 1, st, N);
        checkEq(fx(st), fx(VectorSymRef_doGet(y, N, 1)), "symbols added");
        long oldY = VectorSymRef_doSet(y, N, 0, st, N);
        checkEq(fx(sa), fx(oldY), "doSet hands over the old symbol");
        long remY = VectorSymRef_doRemove(y, N, 1);
        checkEq(fx(st), fx(remY), "doRemove hands over the symbol");
        npe("std::vector< tallisk::SymRef >::value_type const & is null", "SymRef doSet null",
            () -> VectorSymRef_doSet(y, N, 0, 0, N));
        npe("std::vector< tallisk::SymRef > const & is null", "SymRef copy null", () -> new_VectorSymRef__SWIG_1(0, N));
        npe("tallisk::SymRef const & is null", "SymRef count null", () -> new_VectorSymRef__SWIG_2(1, 0, N));
        long y2 = new_VectorSymRef__SWIG_2(4, sa, N);
        long y3 = new_VectorSymRef__SWIG_1(y2, N);
        VectorSymRef_doRemoveRange(y3, N, 1, 4);
        checkEq(1, VectorSymRef_doSize(y3, N), "SymRef range removed");
        VectorSymRef_reserve(y3, N, 8);
        check(VectorSymRef_capacity(y3, N) >= 8, "SymRef reserve");
        VectorSymRef_clear(y3, N);
        check(VectorSymRef_isEmpty(y3, N), "SymRef clear");
        outOfRange(RANGE, "SymRef doRemove on empty", () -> VectorSymRef_doRemove(y3, N, 0));

        for (long h : new long[] {s, s2, s3, 0}) delete_VectorSRef(h);
        for (long h : new long[] {y, y2, y3, 0}) delete_VectorSymRef(h);
        for (long h : new long[] {bool, u, oldS, remS}) delete_SRef(h);
        for (long h : new long[] {sa, st, oldY, remY}) delete_SymRef(h);
        delete_PTRef(a);
        delete_Logic(l);
    }

    /** VectorVectorInt: elements are VectorInt objects, copied in, lent by doGet, handed over as new VectorInt. */
    static void nestedProxy() {
        long inner = new_VectorInt__SWIG_2(2, 7);
        long vv = new_VectorVectorInt__SWIG_0();
        VectorVectorInt_doAdd__SWIG_0(vv, N, inner, N);
        VectorInt_doSet(inner, N, 0, 1);
        long lent = VectorVectorInt_doGet(vv, N, 0);
        checkContents(lent, "the element is a copy of the vector added", 7, 7);
        VectorInt_doAdd__SWIG_0(lent, N, 8);
        checkContents(VectorVectorInt_doGet(vv, N, 0), "a lent element is the element itself", 7, 7, 8);
        VectorVectorInt_doAdd__SWIG_1(vv, N, 0, inner, N);
        VectorVectorInt_doAdd__SWIG_0(vv, N, VectorVectorInt_doGet(vv, N, 0), N); // an element of itself
        checkEq(3, VectorVectorInt_doSize(vv, N), "three inner vectors");
        checkContents(VectorVectorInt_doGet(vv, N, 2), "appending an element of the same vector", 1, 7);
        long old = VectorVectorInt_doSet(vv, N, 1, inner, N);
        checkContents(old, "doSet hands over the old inner vector", 7, 7, 8);
        long removed = VectorVectorInt_doRemove(vv, N, 0);
        checkContents(removed, "doRemove hands over the inner vector", 1, 7);
        delete_VectorInt(old);
        delete_VectorInt(removed);
        npe("std::vector< std::vector< int > >::value_type const & is null", "doAdd null",
            () -> VectorVectorInt_doAdd__SWIG_0(vv, N, 0, N));
        npe("std::vector< std::vector< int > > const & is null", "copy null",
            () -> new_VectorVectorInt__SWIG_1(0, N));
        npe("std::vector< int > const & is null", "count copies of null", () -> new_VectorVectorInt__SWIG_2(2, 0, N));
        outOfRange("vector count must be positive", "count -5", () -> new_VectorVectorInt__SWIG_2(-5, inner, N));
        long two = new_VectorVectorInt__SWIG_2(2, inner, N);
        long copy = new_VectorVectorInt__SWIG_1(two, N);
        VectorVectorInt_doRemoveRange(copy, N, 0, 2);
        check(VectorVectorInt_isEmpty(copy, N), "range removed all");
        outOfRange(RANGE, "doRemoveRange past the end", () -> VectorVectorInt_doRemoveRange(two, N, 1, 3));
        VectorVectorInt_reserve(copy, N, 16);
        check(VectorVectorInt_capacity(copy, N) >= 16, "reserve");
        if (!sanitized)
            raises(OutOfMemoryError.class, "", "a reserve that cannot be allocated",
                   () -> VectorVectorInt_reserve(copy, N, 1L << 40));
        VectorVectorInt_clear(two, N);
        check(VectorVectorInt_isEmpty(two, N), "clear");
        for (long h : new long[] {vv, two, copy, 0}) delete_VectorVectorInt(h);
        delete_VectorInt(inner);
    }
}
