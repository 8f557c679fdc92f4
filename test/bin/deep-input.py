#!/usr/bin/env python3
"""Runs tallisk on input nested to the accepted depth, under a 512 KB stack.

Terms and sorts may nest 10000 levels; every shape below is run at exactly
that depth, from a file and (one of them) through standard input, with the
stack limited to 512 KB, and must give its expected answers with exit status
0. One level more is refused with the nesting error and exit status 1.
Anything else (a signal above all) fails.

Usage: deep-input.py TALLISK
Exit status: 0 pass, 1 fail.
"""

import os
import resource
import subprocess
import sys
import tempfile

D = 10000  # the deepest nesting accepted


def nest(head, inner, tail, depth):
    return head * depth + inner + tail * depth


def let_values(j):
    # (let ((a (let ((a ... p)) a))) a): each level one deeper in the value.
    t = "p"
    for _ in range(j):
        t = "(let ((a %s)) a)" % t
    return t


TERM_ERROR = '(error "term nested too deeply (more than 10000 levels)")\n\n'
SORT_ERROR = '(error "sort nested too deeply (more than 10000 levels)")\n\n'

# (name, script for nesting n, the n whose deepest node is exactly D levels
# down, expected standard output at that n, and one level deeper)
CASES = [
    ("not", lambda n: "(set-logic QF_UF)(declare-const p Bool)(assert %s)(check-sat)(get-value (p))"
     % nest("(not ", "p", ")", n), D, "sat\n((p true))\n", TERM_ERROR),
    ("and-or", lambda n: "(set-logic QF_UF)(declare-const p Bool)(declare-const q Bool)(assert (not (not %s)))"
     "(assert (not p))(check-sat)(get-value (q))" % nest("(and q (or p ", "q", "))", n), (D - 2) // 2,
     "sat\n((q true))\n", None),
    ("application", lambda n: "(set-logic QF_UF)(declare-sort U 0)(declare-fun f (U) U)(declare-const x U)"
     "(assert (= x %s))(assert (not (= x (f x))))(check-sat)" % nest("(f ", "x", ")", n), D - 1, "sat\n",
     TERM_ERROR),
    ("let-body", lambda n: "(set-logic QF_UF)(declare-const p Bool)(assert %s)(check-sat)(get-value (p))"
     % nest("(let ((a (not p))) ", "a", ")", n), D - 1, "sat\n((p false))\n", TERM_ERROR),
    ("let-value", lambda n: "(set-logic QF_UF)(declare-const p Bool)(assert (not %s))(check-sat)(get-value (p))"
     % let_values(n), D - 1, "sat\n((p false))\n", TERM_ERROR),
    ("annotation", lambda n: "(set-logic QF_UF)(declare-const p Bool)(assert (not %s))(check-sat)(get-value (p))"
     % nest("(! ", "p", " :k 1)", n), D - 1, "sat\n((p false))\n", TERM_ERROR),
    ("ite", lambda n: "(set-logic QF_LRA)(declare-const x Real)(declare-const p Bool)(assert (> %s 0.0))"
     "(assert (< x 1.0))(check-sat)" % nest("(ite p x ", "x", ")", n), D - 1, "sat\n", TERM_ERROR),
    ("sum", lambda n: "(set-logic QF_LRA)(declare-const x Real)(assert (= %s 0.0))(check-sat)(get-value (x))"
     % nest("(+ 1.0 ", "x", ")", n), D - 1, "sat\n((x (- 9999.0)))\n", TERM_ERROR),
    ("sort", lambda n: "(set-logic QF_AX)(declare-sort U 0)(declare-const a %s)(declare-const b %s)(assert (= a b))"
     "(check-sat)" % (nest("(Array U ", "U", ")", n), nest("(Array U ", "U", ")", n)), D, "sat\n", SORT_ERROR),
    ("get-value", lambda n: "(set-logic QF_UF)(declare-const p Bool)(assert p)(check-sat)(get-value (%s))"
     % nest("(not ", "p", ")", n), D, "sat\n((%s true))\n" % nest("(not ", "p", ")", D), "sat\n" + TERM_ERROR),
    ("get-value-let", lambda n: "(set-logic QF_UF)(declare-const p Bool)(assert p)(check-sat)(get-value (%s))"
     % nest("(let ((a p)) ", "a", ")", n), D, "sat\n((%s true))\n" % nest("(let ((a p)) ", "a", ")", D),
     "sat\n" + TERM_ERROR),
    ("define-fun", lambda n: "(set-logic QF_UF)(declare-const p Bool)(define-fun g ((y Bool)) Bool %s)"
     "(assert (not (g p)))(check-sat)(get-value (p))" % nest("(not ", "y", ")", n), D, "sat\n((p false))\n",
     TERM_ERROR),
    # Attribute values are not terms: only the parser's own limit holds.
    ("s-expression", lambda n: "(set-info :k %s)(set-option :k %s)(get-option :k)"
     % (nest("(", "", ")", n), nest("(", "1", ")", n)), D, "( " * D + "1 " + ") " * (D - 1) + ")\n", None),
]


def small_stack():
    resource.setrlimit(resource.RLIMIT_STACK, (512 * 1024, 512 * 1024))


def run(tallisk, path, stdin=False):
    if stdin:
        with open(path, "rb") as f:
            p = subprocess.run([tallisk], stdin=f, capture_output=True, preexec_fn=small_stack, timeout=600)
    else:
        p = subprocess.run([tallisk, path], capture_output=True, preexec_fn=small_stack, timeout=600)
    return p.returncode, p.stdout.decode(errors="replace"), p.stderr.decode(errors="replace")


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 1
    tallisk = sys.argv[1]
    failures = []

    def check(what, got, want):
        rc, out, err = got
        if (rc, out) != want:
            failures.append("%s: exit %d, stdout %r ... %r, stderr %r (wanted exit %d, %r ... %r)"
                            % (what, rc, out[:60], out[-60:], err[:200], want[0], want[1][:60], want[1][-60:]))

    with tempfile.TemporaryDirectory() as d:
        for name, make, n, expected, error in CASES:
            path = os.path.join(d, name + ".smt2")
            with open(path, "w") as f:
                f.write(make(n) + "\n")
            check(name, run(tallisk, path), (0, expected))
            if name == "not":
                check(name + " through standard input", run(tallisk, path, stdin=True), (0, expected))
            if error is None:
                continue
            with open(path, "w") as f:
                f.write(make(n + 1) + "\n")
            check(name + " one level too deep", run(tallisk, path), (1, error))
    for f in failures:
        print("FAIL: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
