#!/usr/bin/env python3
"""Checks the proof of every unsat answer of the benchmarks of some logics.

Each benchmark whose expected answers (manifest column "expected") include
unsat runs through the proof-check program, which answers like tallisk with
proofs on and checks the proof behind each unsat answer. Outcomes per file:
checked (every answer given and right, every proof passed), FAILED (a proof
failed a check), WRONG (an answer contradicts the manifest), ERROR (crash,
error response, internal failure), timeout, unsupported (a command tallisk
does not have, or a script tallisk does not parse), not-run (the time
budget was used up). The run fails on FAILED, WRONG and ERROR.

Exit status: 0 pass, 1 fail, 77 skipped (no manifest, no program, or no
file of those logics in the selected speed class).
"""

import argparse
import concurrent.futures as cf
import csv
import os
import sys
import time

sys.dont_write_bytecode = True   # keep the source tree clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "regress"))
import smt2check  # noqa: E402

SKIP = 77
FAILING = ("FAILED", "WRONG", "ERROR")
ORDER = ("checked", "FAILED", "WRONG", "ERROR", "timeout", "unsupported",
         "not-run")


def read_manifest(path):
    base = os.path.dirname(os.path.abspath(path))
    out = []
    with open(path, newline="", encoding="utf-8") as f:
        for row in csv.DictReader(f, delimiter="\t"):
            expected = [x.strip() for x in row.get("expected", "").split(",")
                        if x.strip()]
            try:
                ref = float(row.get("z3 seconds", ""))
            except ValueError:
                ref = None
            out.append((row["file"], os.path.join(base, row["file"]),
                        row.get("logic", ""), expected, ref))
    return out


def run_one(bench, a, deadline):
    name, path, _, expected, _ = bench
    if deadline is not None and time.monotonic() > deadline:
        return "not-run", "time budget of the suite used up", 0.0
    try:
        commands = smt2check.parse(smt2check.read_script(path))
    except (OSError, smt2check.SmtSyntaxError) as e:
        return "ERROR", "cannot read: %s" % e, 0.0
    bad = smt2check.unsupported_commands(commands)
    if bad:
        return "unsupported", "uses " + ", ".join(bad), 0.0
    r = smt2check.run([a.checker] + a.checker_arg + [path], a.timeout,
                      memory_mb=a.memory_mb)
    answers = smt2check.answers_of(r.out)
    for i, got in enumerate(answers):
        want = expected[i] if i < len(expected) else None
        if want in ("sat", "unsat") and got in ("sat", "unsat") and got != want:
            return "WRONG", "answer %d is %s, expected %s" % (i + 1, got, want), \
                r.seconds
    failed = [ln for ln in r.err.splitlines() if ln.startswith("proof ")]
    if failed:
        return "FAILED", failed[0][:3000], r.seconds
    if r.timed_out:
        return "timeout", "%s after %d answers" % (r.describe(), len(answers)), \
            r.seconds
    if "syntax error" in r.out and not answers:
        return "unsupported", r.out.strip()[:200], r.seconds
    errors = smt2check.error_lines(r.out)
    if r.crashed() or r.rc != 0 or errors:
        tail = (errors[-1] if errors else r.err.strip()[-500:]) or r.out[-500:]
        return "ERROR", "%s: %s" % (r.describe(), tail.strip()), r.seconds
    summary = [ln for ln in r.err.splitlines() if ln.startswith("; proofs")]
    return "checked", summary[-1][2:] if summary else "", r.seconds


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--checker", required=True, help="the proof-check program")
    ap.add_argument("--checker-arg", action="append", default=[],
                    help="an argument for the checker, before the file")
    ap.add_argument("--manifest", required=True)
    ap.add_argument("--logic", required=True, action="append")
    ap.add_argument("--speed", choices=("fast", "slow", "all"), default="all")
    ap.add_argument("--fast-below", type=float, default=1.0)
    ap.add_argument("--timeout", type=float, default=60)
    ap.add_argument("--memory-mb", type=int, default=None)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--budget", type=float, default=None)
    ap.add_argument("--only", metavar="TEXT")
    ap.add_argument("--title", default="proofs",
                    help="what the checker checks, for the summary line")
    a = ap.parse_args()

    if not os.path.isfile(a.manifest):
        print("no benchmark manifest at %s: skipped" % a.manifest)
        return SKIP
    if not os.access(a.checker, os.X_OK):
        print("checker not found at %s: skipped" % a.checker)
        return SKIP

    def fast(b):
        return b[4] is not None and b[4] < a.fast_below

    benches = [b for b in read_manifest(a.manifest)
               if b[2] in a.logic and "unsat" in b[3]]
    if a.speed == "fast":
        benches = [b for b in benches if fast(b)]
    elif a.speed == "slow":
        benches = [b for b in benches if not fast(b)]
    if a.only:
        benches = [b for b in benches if a.only in b[0]]
    title = "%s of %s (%s)" % (a.title, "+".join(a.logic), a.speed)
    if not benches:
        print("%s: no benchmarks: skipped" % title)
        return SKIP

    results = []
    deadline = time.monotonic() + a.budget if a.budget else None
    with cf.ThreadPoolExecutor(max_workers=max(1, a.jobs)) as pool:
        futs = {pool.submit(run_one, b, a, deadline): b for b in benches}
        for f in cf.as_completed(futs):
            outcome, detail, secs = f.result()
            results.append((futs[f][0], outcome, detail, secs))
    results.sort()
    counts = {k: 0 for k in ORDER}
    for name, outcome, detail, secs in results:
        counts[outcome] += 1
        print("%-9s %7.2fs  %s%s" % (outcome, secs, name,
                                     "  (" + detail + ")" if detail else ""))
    print("%s: %s" % (title, ", ".join("%d %s" % (counts[k], k) for k in ORDER
                                       if counts[k])))
    return 1 if any(counts[k] for k in FAILING) else 0


if __name__ == "__main__":
    sys.exit(main())
