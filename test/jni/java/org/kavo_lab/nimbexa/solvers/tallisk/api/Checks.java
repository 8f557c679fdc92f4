package org.kavo_lab.nimbexa.solvers.tallisk.api;

import java.math.BigInteger;
import java.util.Objects;

/** Assertions of the binding tests: the first failure ends the run with status 1. */
final class Checks {
    private Checks() {}

    /** A call expected to raise a Java exception. */
    interface Call {
        void run() throws Throwable;
    }

    static int passed = 0;

    static void fail(String what) {
        System.out.println("FAILED: " + what);
        new Throwable("failure site").printStackTrace(System.out);
        System.exit(1);
    }

    static void check(boolean condition, String what) {
        if (!condition) fail(what);
        passed++;
    }

    static void checkEq(Object expected, Object actual, String what) {
        if (!Objects.equals(expected, actual)) fail(what + ": expected <" + expected + ">, got <" + actual + ">");
        passed++;
    }

    /**
     * The call raises exactly the class given with the message given (any
     * message when message is null).
     */
    static void raises(Class<? extends Throwable> cls, String message, String what, Call call) {
        try {
            call.run();
        } catch (Throwable t) {
            if (t.getClass() != cls) fail(what + ": expected " + cls.getName() + ", got " + t);
            if (message != null && !message.equals(t.getMessage()))
                fail(what + ": expected message <" + message + ">, got <" + t.getMessage() + ">");
            passed++;
            return;
        }
        fail(what + ": expected " + cls.getName() + ", nothing was raised");
    }

    static void npe(String message, String what, Call call) {
        raises(NullPointerException.class, message, what, call);
    }

    static void unsupported(String message, String what, Call call) {
        raises(UnsupportedOperationException.class, message, what, call);
    }

    static void outOfRange(String message, String what, Call call) {
        raises(IndexOutOfBoundsException.class, message, what, call);
    }

    static void illegal(String message, String what, Call call) {
        raises(IllegalArgumentException.class, message, what, call);
    }

    /** An exact rational read from the text of a numeral ("n" or "n/d"). */
    static final class Rational implements Comparable<Rational> {
        final BigInteger num;
        final BigInteger den;

        Rational(BigInteger n, BigInteger d) {
            if (d.signum() < 0) {
                n = n.negate();
                d = d.negate();
            }
            BigInteger g = n.gcd(d);
            if (g.signum() == 0) g = BigInteger.ONE;
            num = n.divide(g);
            den = d.divide(g);
        }

        static Rational of(long n) {
            return new Rational(BigInteger.valueOf(n), BigInteger.ONE);
        }

        static Rational parse(String text) {
            int slash = text.indexOf('/');
            if (slash < 0) return new Rational(new BigInteger(text), BigInteger.ONE);
            return new Rational(new BigInteger(text.substring(0, slash)), new BigInteger(text.substring(slash + 1)));
        }

        Rational plus(Rational o) {
            return new Rational(num.multiply(o.den).add(o.num.multiply(den)), den.multiply(o.den));
        }

        Rational times(long k) {
            return new Rational(num.multiply(BigInteger.valueOf(k)), den);
        }

        boolean isInteger() {
            return den.equals(BigInteger.ONE);
        }

        @Override
        public int compareTo(Rational o) {
            return num.multiply(o.den).compareTo(o.num.multiply(den));
        }

        @Override
        public String toString() {
            return isInteger() ? num.toString() : num + "/" + den;
        }
    }
}
