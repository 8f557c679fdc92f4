#!/usr/bin/env python3
"""Unsat cores of random scripts, checked by core-check.

Generates the random scripts of random-diff.py (same generators, same
seeds) and runs each through core-check, which answers like tallisk with
unsat cores on, names every assertion, and checks the core of every unsat
answer: only current assertions, unsatisfiable on their own for a fresh
solver, and (with --minimal, or every other script with --both) no core
assertion can be left out. With --kind proofs the checker is proof-check
(the proof of every unsat answer), with --kind interpolants
interpolant-check (the interpolants of several splits of the assertions
at every unsat answer). Reports per script

  failed      a core failed a check
  error       an error response, a crash or an internal failure

and counts apart the scripts where interpolants of theory lemmas are
refused for the logic.

Timeouts are ignored. The summary counts the scripts and the unsat
answers checked.

Usage: random-cores.py --checker CHECKER [--kind cores|proofs|interpolants]
                       [--seed N] [--count N] [--logic L|all] [--size N]
                       [--timeout S] [--minimal | --both] [--keep DIR]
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

# The checker's summary line (its first number counts the unsat answers
# checked) and the start of its lines of failed checks, per kind.
SUMMARY = {
    "cores": re.compile(r"; cores checked: (\d+), failed: (\d+)"),
    "proofs": re.compile(r"; proofs checked: (\d+), failed: (\d+)"),
    "interpolants": re.compile(r"; proofs interpolated: (\d+), "
                               r"interpolants checked: \d+, failed: (\d+)"),
}
FAILED = {"cores": "core ", "proofs": "proof ", "interpolants": "proof "}
# Logics whose theory lemmas have no interpolants refuse the first
# interpolant of a theory lemma (the array handler with an internal
# error); counted apart.
REFUSED = ("are not supported for logic", "Interpolation not supported yet")


def script(seed, logic, size):
    rng = random.Random(seed)
    size = rng.randint(2, max(2, size))
    traits = random_diff.LOGIC_TRAITS[logic]
    gen = random_diff.DiffGen if traits.get("difference") else random_diff.Gen
    text = gen(rng, logic, size).script()
    # Queries of values fail after an unsat answer; they are no part of this.
    return random_diff.script_text(
        random_diff.strip_queries(smt2check.parse(text)))


def check(checker, text, minimal, timeout, kind="cores"):
    """(outcome, answers checked, detail); outcome None when every check
    passed."""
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
    m = SUMMARY[kind].search(r.err)
    cores = int(m.group(1)) if m else 0
    failed = [ln for ln in r.err.splitlines() if ln.startswith(FAILED[kind])]
    if failed:
        return "failed", cores, failed[0]
    errors = smt2check.error_lines(r.out)
    said = errors[-1] if errors else r.err.strip()[-300:]
    if not r.crashed() and any(x in said for x in REFUSED):
        return "refused", cores, said
    if r.crashed() or r.rc != 0 or not m:
        tail = errors or [r.err.strip()[-500:]]
        return "error", cores, "%s: %s" % (r.describe(), tail[-1])
    return None, cores, ""


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--checker", required=True,
                    help="the core-check, proof-check or interpolant-check "
                    "program")
    ap.add_argument("--kind", choices=sorted(SUMMARY), default="cores",
                    help="what the checker checks (cores)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--count", type=int, default=100)
    ap.add_argument("--logic", default="all", help="one of %s, a "
                    "comma-separated list of them, or all" %
                    ", ".join(random_diff.LOGICS))
    ap.add_argument("--size", type=int, default=6)
    ap.add_argument("--timeout", type=float, default=20)
    kind = ap.add_mutually_exclusive_group()
    kind.add_argument("--minimal", action="store_true")
    kind.add_argument("--both", action="store_true",
                      help="minimal cores for every other script")
    ap.add_argument("--keep", metavar="DIR", help="save failing scripts here")
    a = ap.parse_args()
    logics = random_diff.LOGICS if a.logic == "all" else \
        tuple(a.logic.split(","))
    if (a.minimal or a.both) and a.kind != "cores":
        ap.error("--minimal and --both are for cores")

    counts = {"passed": 0, "failed": 0, "error": 0, "timeout": 0,
              "refused": 0}
    cores = 0
    for i in range(a.count):
        seed = a.seed + i
        logic = logics[i % len(logics)]
        text = script(seed, logic, a.size)
        minimal = a.minimal or (a.both and i % 2 == 1)
        outcome, n, detail = check(a.checker, text, minimal, a.timeout,
                                   a.kind)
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
    print("done: %d scripts (%s); %d %s checked" % (
        a.count, ", ".join("%d %s" % (v, k) for k, v in counts.items()),
        cores, a.kind), flush=True)
    return 1 if counts["failed"] or counts["error"] else 0


if __name__ == "__main__":
    sys.exit(smt2check.in_big_stack(main))
