#!/usr/bin/env python3
"""Runs tallisk under address-space caps and checks every run ends cleanly.

Each script is run once without a cap, then under caps between the least a
trivial script needs and the least this script needs. Every capped run must
either give the uncapped output with exit status 0, or give a prefix of it
followed by the response (error "out of memory") and exit status 1, with
nothing on standard error: never a signal, an internal error or a lost
answer. The scripts print "success" after each command, so the length of the
prefix tells where memory ran out: before the first command (parsing), in
check-sat, or in the model command after it; each script must be seen to run
out where it is meant to.

Usage: memory-cap.py TALLISK
Exit status: 0 pass, 1 fail.
"""

import os
import resource
import subprocess
import sys
import tempfile

OOM = '(error "out of memory")'


def parse_heavy():
    # Many small assertions: the syntax tree is most of the memory.
    lines = ["(set-option :print-success true)", "(set-logic QF_UF)"]
    n = 6000
    lines += ["(declare-const p%d Bool)" % i for i in range(n)]
    for j in range(20000):
        a, b, c = (j * 7919) % n, (j * 104729 + 1) % n, (j * 15485863 + 2) % n
        lines.append("(assert (or p%d (not p%d) p%d))" % (a, b, c))
    lines += ["(check-sat)", "(get-value (p0))"]
    return "\n".join(lines) + "\n", "parse"


def check_heavy():
    # A short script whose distinct expands into quadratically many atoms.
    n = 100
    lines = ["(set-option :print-success true)", "(set-logic QF_LRA)"]
    lines += ["(declare-const x%d Real)" % i for i in range(n)]
    lines.append("(assert (distinct %s))" % " ".join("x%d" % i for i in range(n)))
    lines += ["(check-sat)", "(get-value (x0))"]
    return "\n".join(lines) + "\n", "check"


def model_heavy():
    # A model whose text is far larger than the problem.
    n = 6000
    lines = ["(set-option :print-success true)", "(set-logic QF_UF)", "(declare-sort U 0)", "(declare-fun f (U) U)"]
    lines += ["(declare-const x%d U)" % i for i in range(n)]
    lines += ["(assert (= (f x%d) x%d))" % (i, (i * 7 + 1) % n) for i in range(n)]
    lines += ["(check-sat)", "(get-model)"]
    return "\n".join(lines) + "\n", "model"


def run(tallisk, path, cap_kb, pipe=False):
    def limit():
        if cap_kb is not None:
            resource.setrlimit(resource.RLIMIT_AS, (cap_kb * 1024, cap_kb * 1024))

    if pipe:
        with open(path, "rb") as f:
            p = subprocess.run([tallisk], stdin=f, capture_output=True, preexec_fn=limit, timeout=120)
    else:
        p = subprocess.run([tallisk, path], capture_output=True, preexec_fn=limit, timeout=120)
    return p.returncode, p.stdout.decode(errors="replace"), p.stderr.decode(errors="replace")


def least_cap(ok, low, high):
    """The least cap in KB (within 1%) for which ok(cap) holds; ok(high) must."""
    while high - low > max(256, high // 100):
        mid = (low + high) // 2
        if ok(mid):
            high = mid
        else:
            low = mid
    return high


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 1
    tallisk = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as d:
        trivial = os.path.join(d, "trivial.smt2")
        with open(trivial, "w") as f:
            f.write("(set-logic QF_UF)\n(check-sat)\n")
        floor = least_cap(lambda c: run(tallisk, trivial, c)[:2] == (0, "sat\n"), 1024, 1 << 20)
        print("a trivial script needs %d KB" % floor)
        for make in (parse_heavy, check_heavy, model_heavy):
            text, phase = make()
            path = os.path.join(d, make.__name__ + ".smt2")
            with open(path, "w") as f:
                f.write(text)
            rc, full, err = run(tallisk, path, None)
            if rc != 0 or err:
                failures.append("%s without a cap: exit %d, stderr %r" % (make.__name__, rc, err[:200]))
                continue
            expected = full.splitlines()
            commands = sum(1 for line in text.splitlines() if line.startswith("("))
            # Where each phase ends: no line yet, the successes before
            # check-sat, then its answer.
            checks_at = commands - 2
            need = least_cap(lambda c: run(tallisk, path, c)[:2] == (0, full), floor, 4 << 20)
            seen = set()
            steps = 16
            caps = [floor + (need - floor) * i // steps for i in range(steps)]
            for cap in caps:
                rc, out, err = run(tallisk, path, cap)
                lines = out.splitlines()
                if rc == 0 and out == full and not err:
                    continue
                k = len(lines) - 2
                clean = (rc == 1 and not err and k >= 0 and lines[k:] == [OOM, ""]
                         and lines[:k] == expected[:k])
                if not clean:
                    failures.append("%s under %d KB: exit %d, stdout ends %r, stderr %r"
                                    % (make.__name__, cap, rc, out[-200:], err[:200]))
                    continue
                seen.add("parse" if k == 0 else "check" if k == checks_at else "model" if k == checks_at + 1
                         else "other")
            print("%s needs %d KB; ran out in: %s" % (make.__name__, need, ", ".join(sorted(seen)) or "nothing"))
            if phase not in seen:
                failures.append("%s never ran out in its %s phase" % (make.__name__, phase))
            if make is parse_heavy:
                # Standard input is read and run one command at a time.
                for cap in caps[::4]:
                    rc, out, err = run(tallisk, path, cap, pipe=True)
                    lines = out.splitlines()
                    if rc == 0 and out == full and not err:
                        continue
                    k = len(lines) - 2
                    if not (rc == 1 and not err and k >= 0 and lines[k:] == [OOM, ""] and
                            lines[:k] == expected[:k]):
                        failures.append("%s through standard input under %d KB: exit %d, stdout ends %r, "
                                        "stderr %r" % (make.__name__, cap, rc, out[-200:], err[:200]))
    for f in failures:
        print("FAIL: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
