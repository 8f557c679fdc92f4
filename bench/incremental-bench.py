#!/usr/bin/env python3
"""Time tallisk against z3 on random incremental scripts.

The scripts come from the differential tester's generator
(fuzz/random-diff.py) with fixed seeds: several check-sat and
check-sat-assuming commands, push and pop, definitions. Queries
(get-value, get-assignment) are dropped, as the tester does for its
reference runs, so the time is that of parsing and checking.

Each script is run by tallisk and then by z3, one after the other in the
same worker, so the two runs on one script never overlap; different
scripts run in parallel (--jobs). A run that reaches the limit counts as
the limit. The report gives per solver the total wall and CPU time, the
time-outs, the ratios tallisk / z3 (CPU time says more on a loaded
machine), the scripts where the answers differ (sat against unsat), and the
slowest scripts and those with the worst ratio, with their seeds, so one
can be written out again with --write DIR.

Usage: incremental-bench.py --tallisk BIN [--logic QF_UFLRA] [--count N]
           [--seed N] [--size N] [--timeout S] [--jobs N] [--top N]
           [--write DIR]
Exit status: 0, or 1 when an answer differs.
"""

import argparse
import concurrent.futures as cf
import importlib.util
import os
import random
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
FUZZ = os.path.join(HERE, "..", "fuzz")


def load_generator():
    spec = importlib.util.spec_from_file_location(
        "random_diff", os.path.join(FUZZ, "random-diff.py"))
    mod = importlib.util.module_from_spec(spec)
    sys.path.insert(0, FUZZ)
    spec.loader.exec_module(mod)
    return mod


def script_of(rd, logic, seed, size):
    rng = random.Random(seed)
    n = rng.randint(2, max(2, size))
    gen = rd.DiffGen if rd.LOGIC_TRAITS[logic].get("difference") else rd.Gen
    text = gen(rng, logic, n).script()
    return rd.script_text(rd.strip_queries(rd.smt2check.parse(text)))


def timed(argv, timeout):
    """(wall seconds, CPU seconds, answers, timed out); a run past the limit
    counts as the limit in both."""
    start = time.monotonic()
    with tempfile.TemporaryFile(mode="w+") as out:
        p = subprocess.Popen(argv, stdout=out, stderr=subprocess.DEVNULL)
        while True:
            pid, _, usage = os.wait4(p.pid, os.WNOHANG)
            if pid != 0:
                break
            if time.monotonic() - start > timeout:
                p.kill()
                os.wait4(p.pid, 0)
                p.returncode = -9   # reaped here, not by Popen
                return timeout, timeout, None, True
            time.sleep(0.005)
        p.returncode = 0
        took = time.monotonic() - start
        cpu = usage.ru_utime + usage.ru_stime
        out.seek(0)
        lines = [l.strip() for l in out.read().splitlines()]
    ans = [l for l in lines if l in ("sat", "unsat", "unknown")]
    # Answers after an error response are not compared.
    if any(l.startswith("(error") for l in lines):
        ans = None
    return took, cpu, ans, False


def run_one(tallisk, text, timeout):
    fd, path = tempfile.mkstemp(prefix="tallisk-incr-", suffix=".smt2")
    with os.fdopen(fd, "w") as f:
        f.write(text)
    try:
        t = timed([tallisk, path], timeout)
        z = timed(["z3", "-smt2", path], timeout)
    finally:
        os.unlink(path)
    return t, z


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--tallisk", required=True)
    ap.add_argument("--logic", default="QF_UFLRA")
    ap.add_argument("--count", type=int, default=200)
    ap.add_argument("--seed", type=int, default=100)
    ap.add_argument("--size", type=int, default=30)
    ap.add_argument("--timeout", type=float, default=8)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--top", type=int, default=8,
                    help="list this many of the scripts slowest for tallisk")
    ap.add_argument("--write", metavar="DIR",
                    help="write the scripts listed as slowest here")
    a = ap.parse_args()
    rd = load_generator()
    if a.logic not in rd.LOGIC_TRAITS:
        ap.error("unknown logic %s" % a.logic)
    seeds = [a.seed + i for i in range(a.count)]
    texts = {s: script_of(rd, a.logic, s, a.size) for s in seeds}
    results = {}
    with cf.ThreadPoolExecutor(max_workers=a.jobs) as ex:
        futs = {ex.submit(run_one, a.tallisk, texts[s], a.timeout): s
                for s in seeds}
        for f in cf.as_completed(futs):
            results[futs[f]] = f.result()
    def total(k, i):
        return sum(r[k][i] for r in results.values())
    to_t = [s for s, r in results.items() if r[0][3]]
    to_z = [s for s, r in results.items() if r[1][3]]
    only_t = sorted(set(to_t) - set(to_z))
    differ = sorted(s for s, (t, z) in results.items()
                    if t[2] is not None and z[2] is not None and
                    any({x, y} == {"sat", "unsat"} for x, y in zip(t[2], z[2])))
    print("%s: %d scripts (seeds %d..%d, size %d), limit %.0f s, %d jobs" % (
        a.logic, a.count, seeds[0], seeds[-1], a.size, a.timeout, a.jobs))
    print("| solver | total s | CPU s | time-outs |")
    print("|---|---|---|---|")
    print("| tallisk | %.2f | %.2f | %d |" % (total(0, 0), total(0, 1), len(to_t)))
    print("| z3 | %.2f | %.2f | %d |" % (total(1, 0), total(1, 1), len(to_z)))
    print("ratio tallisk / z3: %.2f (CPU %.2f)" % (
        total(0, 0) / total(1, 0) if total(1, 0) else 0,
        total(0, 1) / total(1, 1) if total(1, 1) else 0))
    print("time-outs z3 does not have: %d %s" % (len(only_t), only_t))
    if differ:
        print("ANSWERS DIFFER on seeds %s" % differ)
    slow = sorted(seeds, key=lambda s: -results[s][0][0])[:a.top]
    print("slowest for tallisk (seed: tallisk s / z3 s, wall):")
    for s in slow:
        print("  %d: %.2f / %.2f" % (s, results[s][0][0], results[s][1][0]))
    # Ratios of very short runs say little; scripts where both take under
    # 50 ms are left out.
    by_ratio = sorted((s for s in seeds if max(results[s][0][0], results[s][1][0]) >= 0.05),
                      key=lambda s: -results[s][0][0] / max(results[s][1][0], 1e-3))[:a.top]
    print("worst for tallisk by ratio (seed: tallisk s / z3 s, wall):")
    for s in by_ratio:
        print("  %d: %.2f / %.2f (%.1fx)" % (s, results[s][0][0], results[s][1][0],
                                           results[s][0][0] / max(results[s][1][0], 1e-3)))
    if a.write:
        os.makedirs(a.write, exist_ok=True)
        for s in sorted(set(slow) | set(by_ratio)):
            with open(os.path.join(a.write, "%s-%d.smt2" % (a.logic, s)),
                      "w") as f:
                f.write(texts[s])
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
