#!/usr/bin/env python3
"""Time inputs at the limits of the front end and of the frame stack.

Each case is one generated script: a 10 MB symbol, comment, string literal and
quoted symbol read from a file (one token each), 400,000 empty frames before a
check-sat, and frames that each assert something (a clause, an equality that
preprocessing substitutes). tallisk and z3 run on the same file in turn, RUNS
times each; the table shows the median CPU seconds (user + system of the
child) of each and tallisk's over z3's. Every run must print the expected
answer, or its figures are void and the exit status is 1.

Usage: bench/limits-bench.py [--tallisk build/bin/tallisk] [--runs 3]
                             [--mb 10] [--frames 400000] [--filled 100000]
                             [--only NAME,...] [--keep]
Needs z3 on the PATH (apt-get install -y z3).
"""

import argparse
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile


def write_cases(d, mb, frames, filled):
    n = mb * 1000 * 1000
    cases = []

    def case(name, text, expected):
        path = os.path.join(d, name + ".smt2")
        with open(path, "w") as f:
            f.write(text)
        cases.append((name, path, expected))

    case("symbol", "(set-logic QF_UF)\n(declare-const %s Bool)\n(check-sat)\n" % ("s" * n), "sat")
    case("comment", "; %s\n(set-logic QF_UF)\n(check-sat)\n" % ("c" * n), "sat")
    case("string", '(set-logic QF_UF)\n(set-info :source "%s")\n(check-sat)\n' % ("t" * n), "sat")
    case("quoted", "(set-logic QF_UF)\n(declare-const |%s| Bool)\n(check-sat)\n" % ("q " * (n // 2)), "sat")
    case("frames", "(set-logic QF_UF)\n(push %d)\n(check-sat)\n" % frames, "sat")
    lines = ["(set-logic QF_UF)"]
    for i in range(filled):
        lines.append("(declare-const p%d Bool)(push 1)(assert (or p%d (not p%d)))" % (i, i, max(i - 1, 0)))
    lines.append("(check-sat)")
    case("clause-frames", "\n".join(lines) + "\n", "sat")
    lines = ["(set-logic QF_UF)", "(declare-sort U 0)"]
    for i in range(filled):
        lines.append("(declare-const x%d U)(push 1)(assert (= x%d x%d))" % (i, i, max(i - 1, 0)))
    lines.append("(check-sat)")
    case("equality-frames", "\n".join(lines) + "\n", "sat")
    return cases


def run_once(cmd, path, timeout):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    try:
        p = subprocess.run(cmd + [path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)
        out, rc = p.stdout.decode(errors="replace").strip(), p.returncode
    except subprocess.TimeoutExpired:
        out, rc = "timeout", -1
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return cpu, out, rc


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--tallisk", default=os.path.join(here, "..", "build", "bin", "tallisk"))
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--mb", type=int, default=10, help="size of each long token in MB")
    ap.add_argument("--frames", type=int, default=400000, help="empty frames before check-sat")
    ap.add_argument("--filled", type=int, default=100000, help="frames of the cases with an assertion per frame")
    ap.add_argument("--timeout", type=int, default=600, help="seconds per run")
    ap.add_argument("--only", default="", help="comma-separated case names")
    ap.add_argument("--keep", action="store_true", help="keep the generated scripts")
    a = ap.parse_args()
    if a.runs < 1:
        sys.exit("--runs must be at least 1")
    if not os.access(a.tallisk, os.X_OK):
        sys.exit("tallisk binary not found: " + a.tallisk)
    z3 = shutil.which("z3")
    if not z3:
        sys.exit("z3 not found (apt-get install -y z3)")

    d = tempfile.mkdtemp(prefix="limits-bench-")
    try:
        cases = write_cases(d, a.mb, a.frames, a.filled)
        if a.only:
            wanted = set(a.only.split(","))
            cases = [c for c in cases if c[0] in wanted]
        solvers = [("tallisk", [a.tallisk]), ("z3", [z3, "-smt2"])]
        print("%-16s %12s %12s %10s" % ("case", "tallisk s", "z3 s", "ratio"))
        ok = True
        for name, path, expected in cases:
            med = {}
            for sname, cmd in solvers:
                times = []
                for _ in range(a.runs):
                    cpu, out, rc = run_once(cmd, path, a.timeout)
                    if out != expected or rc != 0:
                        print("%s on %s: exit %d, output %r" % (sname, name, rc, out[:200]), file=sys.stderr)
                        ok = False
                        break
                    times.append(cpu)
                med[sname] = statistics.median(times) if times else float("nan")
            z = med["z3"]
            ratio = med["tallisk"] / z if z > 0 else float("inf")
            print("%-16s %12.3f %12.3f %10.2f" % (name, med["tallisk"], z, ratio))
        if a.keep:
            print("scripts kept in " + d)
        if not ok:
            print("a run failed: its figures are void")
            return 1
        return 0
    finally:
        if not a.keep:
            shutil.rmtree(d, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
