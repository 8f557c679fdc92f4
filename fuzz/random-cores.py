#!/usr/bin/env python3
"""Unsat cores of random scripts, checked by core-check.

Generates the random scripts of random-diff.py (same generators, same
seeds) and runs each through core-check, which answers like tallisk with
unsat cores on, names every assertion, and checks the core of every unsat
answer: only current assertions, unsatisfiable on their own for a fresh
solver, and (with --minimal, or every other script with --both) no core
assertion can be left out. Reports per script

  failed      a core failed a check
  error       an error response, a crash or an internal failure

Timeouts are ignored. The summary counts the scripts and the cores checked.

Usage: random-cores.py --checker CORE_CHECK [--seed N] [--count N]
                       [--logic L|all] [--size N] [--timeout S]
                       [--minimal | --both] [--keep DIR]
"""

import argparse
import importlib.util
import os
import random
import re
import sys
import tempfile

sys.dont_write_bytecode = True   # keep the source tree clean
HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location(
    "random_diff", os.path.join(HERE, "random-diff.py"))
random_diff = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(random_diff)
smt2check = random_diff.smt2check

SUMMARY = re.compile(r"; cores checked: (\d+), failed: (\d+)")


def script(seed, logic, size):
    rng = random.Random(seed)
    size = rng.randint(2, max(2, size))
    traits = random_diff.LOGIC_TRAITS[logic]
    gen = random_diff.DiffGen if traits.get("difference") else random_diff.Gen
    text = gen(rng, logic, size).script()
    # Queries of values fail after an unsat answer; they are no part of this.
    return random_diff.script_text(
        random_diff.strip_queries(smt2check.parse(text)))


def check(checker, text, minimal, timeout):
    """(outcome, cores checked, detail); outcome None when every core passed."""
    fd, path = tempfile.mkstemp(prefix="tallisk-cores-", suffix=".smt2")
    with os.fdopen(fd, "w") as f:
        f.write(text)
    try:
        argv = [checker] + (["--minimal"] if minimal else []) + [path]
        r = smt2check.run(argv, timeout)
    finally:
        os.unlink(path)
    if r.timed_out:
        return "timeout", 0, ""
    m = SUMMARY.search(r.err)
    cores = int(m.group(1)) if m else 0
    failed = [ln for ln in r.err.splitlines() if ln.startswith("core ")]
    if failed:
        return "failed", cores, failed[0]
    if r.crashed() or r.rc != 0 or not m:
        tail = smt2check.error_lines(r.out) or [r.err.strip()[-500:]]
        return "error", cores, "%s: %s" % (r.describe(), tail[-1])
    return None, cores, ""


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--checker", required=True, help="the core-check program")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--count", type=int, default=100)
    ap.add_argument("--logic", default="all", help="one of %s, or all" %
                    ", ".join(random_diff.LOGICS))
    ap.add_argument("--size", type=int, default=6)
    ap.add_argument("--timeout", type=float, default=20)
    kind = ap.add_mutually_exclusive_group()
    kind.add_argument("--minimal", action="store_true")
    kind.add_argument("--both", action="store_true",
                      help="minimal cores for every other script")
    ap.add_argument("--keep", metavar="DIR", help="save failing scripts here")
    a = ap.parse_args()
    logics = random_diff.LOGICS if a.logic == "all" else (a.logic,)

    counts = {"passed": 0, "failed": 0, "error": 0, "timeout": 0}
    cores = 0
    for i in range(a.count):
        seed = a.seed + i
        logic = logics[i % len(logics)]
        text = script(seed, logic, a.size)
        minimal = a.minimal or (a.both and i % 2 == 1)
        outcome, n, detail = check(a.checker, text, minimal, a.timeout)
        cores += n
        counts[outcome or "passed"] += 1
        if outcome in ("failed", "error"):
            label = "%s-%d%s" % (logic, seed, "-minimal" if minimal else "")
            print("%s %s: %s" % (outcome.upper(), label, detail[:600]),
                  flush=True)
            if a.keep:
                os.makedirs(a.keep, exist_ok=True)
                with open(os.path.join(a.keep, label + ".smt2"), "w") as f:
                    f.write(text)
    print("done: %d scripts (%s); %d cores checked" % (
        a.count, ", ".join("%d %s" % (v, k) for k, v in counts.items()),
        cores), flush=True)
    return 1 if counts["failed"] or counts["error"] else 0


if __name__ == "__main__":
    sys.exit(smt2check.in_big_stack(main))
