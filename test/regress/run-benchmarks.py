#!/usr/bin/env python3
"""Runs the benchmarks of one logic from a manifest and checks every answer.

The manifest is a tab-separated table with a header line and at least the
columns file, logic, expected (check-sat answers separated by commas) and
"z3 seconds" (a reference time, used to split fast from slow files). Paths
are relative to the manifest's folder.

Outcomes per file: solved (every answer given and right, every model
checked), WRONG (an answer contradicts the manifest), BAD-MODEL, ERROR
(crash, error response, unreadable output), timeout, unknown (an "unknown"
answer or too few answers), unsupported (uses a command tallisk does not
have, or input outside its language, see benchsuite.outside_the_language;
not run).
The run fails on WRONG, BAD-MODEL and ERROR; timeouts and
unknowns are counted and listed, since they say nothing false. A model
check script on which tallisk or the reference solver runs out of time is
noted; the evaluations of the model (tallisk's and this driver's own) still
decide.

With --set-option, every file is run with those options set first (before
its set-logic), for instance to run the search variants.

Exit status: 0 pass, 1 fail, 77 skipped (no manifest, no tallisk, or no
file of that logic in the selected speed class). Files not started within
--budget seconds are reported as not run.
"""

import argparse
import concurrent.futures as cf
import os
import sys
import tempfile
import time

sys.dont_write_bytecode = True   # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchsuite  # noqa: E402
import smt2check  # noqa: E402

SKIP = benchsuite.SKIP
FAILING = ("WRONG", "BAD-MODEL", "ERROR")
ORDER = ("solved", "WRONG", "BAD-MODEL", "ERROR", "timeout", "unknown",
         "unsupported", "not-run")


# Logics whose models tallisk does not compute: a get-model there answers
# an error, so their sat answers are judged by the answer alone and the
# model check is skipped (and said so in the report).
NO_MODEL_LOGICS = {"QF_AX", "QF_ALRA", "QF_ALIA", "QF_AUFLRA", "QF_AUFLIA", "QF_AUFLIRA",
                   "ALL"}
NO_MODEL_ANSWER = "Model computation not supported for the used theory yet!"


def judge(expected, answers):
    """'solved', 'WRONG' or 'unknown' for the answers against the manifest
    (an expected entry other than sat or unsat accepts any answer)."""
    for i, got in enumerate(answers):
        want = expected[i] if i < len(expected) else None
        if want in ("sat", "unsat") and got in ("sat", "unsat") and \
                got != want:
            return "WRONG"
    if len(answers) < len(expected) or "unknown" in answers:
        return "unknown"
    return "solved"


def prelude(options):
    """set-option commands for --set-option values ("KEYWORD VALUE")."""
    return "".join("(set-option %s)\n" % o for o in options)


def run_one(b, a, checkers, deadline):
    """(outcome, detail, seconds) of one benchmark."""
    if deadline is not None and time.monotonic() > deadline:
        return "not-run", "time budget of the suite used up", 0.0
    try:
        text = smt2check.read_script(b.path)
        commands = smt2check.parse(text)
    except OSError as e:
        return "ERROR", "cannot read: %s" % e, 0.0
    except smt2check.SmtSyntaxError as e:
        return "ERROR", "cannot parse the benchmark: %s" % e, 0.0
    bad = smt2check.unsupported_commands(commands)
    if bad:
        return "unsupported", "uses " + ", ".join(bad), 0.0
    with open(b.path, "rb") as f:
        raw = f.read().decode("utf-8", "replace")   # line ends as written
    bad = benchsuite.outside_the_language(raw, commands)
    if bad:
        return "unsupported", bad, 0.0
    if a.set_option:
        # The options go first, so that they hold before set-logic builds
        # the solver; the model-printing run then carries them too.
        text = prelude(a.set_option) + text
        commands = smt2check.parse(text)
        fd, path = tempfile.mkstemp(prefix="tallisk-variant-", suffix=".smt2")
        with os.fdopen(fd, "w", encoding="utf-8", errors="surrogateescape") as f:
            f.write(text)
        try:
            return judge_run(b, a, checkers, commands, path)
        finally:
            os.unlink(path)
    return judge_run(b, a, checkers, commands, b.path)


def judge_run(b, a, checkers, commands, script):
    """(outcome, detail, seconds) of running tallisk on script (b's text,
    parsed as commands)."""
    def argv_for(path):
        return [a.tallisk, path]

    r = smt2check.run(argv_for(script), a.timeout, memory_mb=a.memory_mb)
    answers = smt2check.answers_of(r.out)
    if r.timed_out:
        # Answers given before the limit can still be wrong.
        if judge(b.expected, answers) == "WRONG":
            return "WRONG", "answers %s, expected %s (then timeout)" % (
                ",".join(answers), ",".join(b.expected)), r.seconds
        return "timeout", r.describe(), r.seconds
    verdict = judge(b.expected, answers)
    if verdict == "WRONG":
        return "WRONG", "answers %s, expected %s" % (
            ",".join(answers), ",".join(b.expected)), r.seconds
    errors = smt2check.error_lines(r.out)
    if b.logic in NO_MODEL_LOGICS:
        # The designed answer to a model request there; the script goes on.
        errors = [e for e in errors if NO_MODEL_ANSWER not in e]
    if r.crashed() or r.rc != 0 or errors:
        tail = (errors[-1] if errors else r.err.strip()[-500:]) or r.out[-500:]
        return "ERROR", "%s after answers [%s]: %s" % (
            r.describe(), ",".join(answers), tail.strip()), r.seconds
    if verdict == "unknown":
        return "unknown", "answers [%s], expected %s" % (
            ",".join(answers), ",".join(b.expected)), r.seconds
    sats = {i for i, x in enumerate(answers) if x == "sat"}
    if sats and b.logic in NO_MODEL_LOGICS:
        return "solved", "model check skipped: no models in %s" % b.logic, \
            r.seconds
    if sats and not a.no_models:
        try:
            notes = smt2check.check_models(argv_for, commands, sats, checkers,
                                           a.timeout, memory_mb=a.memory_mb,
                                           keep_dir=a.keep,
                                           label=b.name.replace("/", "_"))
        except smt2check.ModelCheckTimeout as e:
            return "timeout", "model check: %s" % e, r.seconds
        except smt2check.ModelCheckError as e:
            return "BAD-MODEL", str(e)[:3000], r.seconds
        late = [n for n in notes if "model check by" in n]
        if late:
            return "solved", "; ".join(late), r.seconds
    return "solved", "", r.seconds


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--tallisk", required=True)
    ap.add_argument("--manifest", required=True)
    ap.add_argument("--logic", required=True, action="append",
                    help="logic to run (repeatable)")
    ap.add_argument("--speed", choices=("fast", "slow", "all"), default="all",
                    help="fast: reference time below --fast-below; slow: the "
                    "rest")
    ap.add_argument("--fast-below", type=float, default=1.0)
    ap.add_argument("--timeout", type=float, default=60,
                    help="seconds per run of tallisk or a checker")
    ap.add_argument("--memory-mb", type=int, default=None)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--checker", default="auto",
                    help="auto, z3, cvc5, all or none")
    ap.add_argument("--no-models", action="store_true",
                    help="do not check models")
    ap.add_argument("--budget", type=float, default=None,
                    help="seconds for the whole suite; files not started by "
                    "then are reported as not run")
    ap.add_argument("--fail-on-timeout", action="store_true")
    ap.add_argument("--keep", metavar="DIR",
                    help="keep model-check scripts in DIR")
    ap.add_argument("--only", metavar="TEXT",
                    help="only files whose name contains TEXT")
    ap.add_argument("--set-option", action="append", default=[],
                    metavar="'KEYWORD VALUE'",
                    help="run every file with this option set first "
                    "(repeatable), e.g. ':ghost-vars 1'")
    ap.add_argument("--label", default="",
                    help="name of the run in the summary line")
    a = ap.parse_args()

    if not os.path.isfile(a.manifest):
        print("no benchmark manifest at %s: skipped" % a.manifest)
        return SKIP
    if not os.access(a.tallisk, os.X_OK):
        print("tallisk not found at %s: skipped" % a.tallisk)
        return SKIP

    benches = benchsuite.select(benchsuite.read_manifest(a.manifest), a)
    title = "%s (%s)" % ("+".join(a.logic), a.speed)
    if a.label:
        title = "%s %s" % (a.label, title)
    if not benches:
        print("%s: no benchmarks: skipped" % title)
        return SKIP
    checkers = smt2check.find_checkers(a.checker)
    if not a.no_models:
        print("models checked by tallisk%s" % "".join(
            " and " + n for n, _ in checkers) if checkers else
            "models checked by tallisk only (no z3 or cvc5 installed)")

    results = []
    deadline = time.monotonic() + a.budget if a.budget else None
    with tempfile.TemporaryDirectory(prefix="tallisk-bench-") as tmp:
        os.environ["TMPDIR"] = tmp   # model-check scripts land here
        tempfile.tempdir = tmp
        with cf.ThreadPoolExecutor(max_workers=max(1, a.jobs)) as pool:
            futs = {pool.submit(run_one, b, a, checkers, deadline): b
                    for b in benches}
            for f in cf.as_completed(futs):
                b = futs[f]
                try:
                    outcome, detail, secs = f.result()
                except Exception as e:   # a driver fault must not pass
                    outcome, detail, secs = "ERROR", "driver: %r" % e, 0.0
                results.append((b, outcome, detail, secs))
                if outcome != "solved" or detail:
                    print("%-11s %s: %s" % (outcome, b.name, detail),
                          flush=True)

    counts = {k: 0 for k in ORDER}
    for _, outcome, _, _ in results:
        counts[outcome] += 1
    solved_time = sum(s for _, o, _, s in results if o == "solved")
    print("%s: %d files: %s; %.1f s on solved files (limit %g s)" % (
        title, len(results),
        ", ".join("%d %s" % (counts[k], k) for k in ORDER),
        solved_time, a.timeout))
    failed = sum(counts[k] for k in FAILING)
    if a.fail_on_timeout:
        failed += counts["timeout"]
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
