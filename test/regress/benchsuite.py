"""The benchmark manifest, and the driver of the suites that run a checker
program over its unsat benchmarks.

The manifest is a tab-separated table with a header line and at least the
columns file, logic, expected (check-sat answers separated by commas) and
"z3 seconds" (a reference time, used to split fast from slow files). Paths
are relative to the manifest's folder.

A checker program answers like tallisk and checks something behind every
unsat answer; it writes a line beginning with "<what> " for each failed
check and a summary line beginning with "; <what>s" to standard error.
"""

import concurrent.futures as cf
import csv
import os
import time

import smt2check

SKIP = 77


class Bench:
    def __init__(self, row, base):
        self.name = row["file"]
        self.path = os.path.join(base, row["file"])
        self.logic = row.get("logic", "")
        self.expected = [x.strip() for x in row.get("expected", "").split(",")
                         if x.strip()]
        try:
            self.ref_seconds = float(row.get("z3 seconds", ""))
        except ValueError:
            self.ref_seconds = None   # timeout, error or missing: not fast


def read_manifest(path):
    base = os.path.dirname(os.path.abspath(path))
    with open(path, newline="", encoding="utf-8") as f:
        return [Bench(row, base) for row in csv.DictReader(f, delimiter="\t")]


def select(benches, a):
    """The benches of a.logic in the speed class a.speed (fast: reference
    time below a.fast_below), whose names contain a.only when given."""
    def fast(b):
        return b.ref_seconds is not None and b.ref_seconds < a.fast_below

    benches = [b for b in benches if b.logic in a.logic]
    if a.speed == "fast":
        benches = [b for b in benches if fast(b)]
    elif a.speed == "slow":
        benches = [b for b in benches if not fast(b)]
    if a.only:
        benches = [b for b in benches if a.only in b.name]
    return benches


def _atoms(expr):
    """Every token of an s-expression, in order."""
    stack = [expr]
    while stack:
        e = stack.pop()
        if isinstance(e, list):
            stack.extend(reversed(e))
        else:
            yield e


def _named_in_own_command(cmd):
    """A :named name that the command naming it also uses, or None."""
    names = set()
    stack = [cmd]
    while stack:
        e = stack.pop()
        if not isinstance(e, list):
            continue
        for i, x in enumerate(e):
            if x == ":named" and i + 1 < len(e) and not isinstance(e[i + 1], list):
                names.add(e[i + 1])
        stack.extend(e)
    if not names:
        return None
    seen = {}
    for tok in _atoms(cmd):
        seen[tok] = seen.get(tok, 0) + 1
    for n in sorted(names):
        if seen.get(n, 0) > 1:
            return n
    return None


def outside_the_language(raw, commands):
    """Why tallisk's input language refuses the script, or None. Its scanner
    takes no carriage returns; push and pop need a numeral; the arithmetic
    logic has no sort conversions; declarations outlive pop, so a name is
    declared once; a :named name exists after its command only."""
    if "\r" in raw:
        return "CR LF line ends"
    declared = {}
    for c in commands:
        name = smt2check.command_name(c)
        if name in ("push", "pop") and len(c) < 2:
            return "%s without a numeral" % c[0]
        if name in ("declare-fun", "declare-const") and len(c) > 1:
            signature = smt2check.show(c[2:])
            if declared.setdefault(c[1], signature) != signature:
                return "declares %s again with another sort" % c[1]
        for tok in _atoms(c):
            if tok in ("to_real", "to_int", "is_int"):
                return "uses %s" % tok
        named = _named_in_own_command(c)
        if named:
            return "uses the name %s in the command that names it" % named
    return None


# Outcomes of a checker suite, in the order of its summary line.
CHECKER_FAILING = ("FAILED", "WRONG", "ERROR")
CHECKER_ORDER = ("checked", "FAILED", "WRONG", "ERROR", "timeout",
                 "unsupported", "not-run")


class CheckerSuite:
    """What tells one checker suite from another: the checker's command line
    for a file (argv(a, path)), the word starting its lines ("proof",
    "core"), and whether files outside tallisk's input language are left
    out before the run."""

    def __init__(self, argv, what, language_check=False):
        self.argv = argv
        self.what = what
        self.language_check = language_check

    def run_one(self, b, a, deadline):
        """(outcome, detail, seconds) of one benchmark."""
        if deadline is not None and time.monotonic() > deadline:
            return "not-run", "time budget of the suite used up", 0.0
        try:
            commands = smt2check.parse(smt2check.read_script(b.path))
            if self.language_check:
                with open(b.path, "rb") as f:
                    raw = f.read().decode("utf-8", "replace")   # line ends as written
        except (OSError, smt2check.SmtSyntaxError) as e:
            return "ERROR", "cannot read: %s" % e, 0.0
        bad = smt2check.unsupported_commands(commands)
        if bad:
            return "unsupported", "uses " + ", ".join(bad), 0.0
        if self.language_check:
            bad = outside_the_language(raw, commands)
            if bad:
                return "unsupported", bad, 0.0
        r = smt2check.run(self.argv(a, b.path), a.timeout,
                          memory_mb=a.memory_mb)
        answers = smt2check.answers_of(r.out)
        for i, got in enumerate(answers):
            want = b.expected[i] if i < len(b.expected) else None
            if want in ("sat", "unsat") and got in ("sat", "unsat") and \
                    got != want:
                return "WRONG", "answer %d is %s, expected %s" % (
                    i + 1, got, want), r.seconds
        failed = [ln for ln in r.err.splitlines()
                  if ln.startswith(self.what + " ")]
        if failed:
            return "FAILED", failed[0][:3000], r.seconds
        if r.timed_out:
            return "timeout", "%s after %d answers" % (
                r.describe(), len(answers)), r.seconds
        if "syntax error" in r.out and not answers:
            return "unsupported", r.out.strip()[:200], r.seconds
        errors = smt2check.error_lines(r.out)
        if r.crashed() or r.rc != 0 or errors:
            tail = (errors[-1] if errors else r.err.strip()[-500:]) or \
                r.out[-500:]
            return "ERROR", "%s: %s" % (r.describe(), tail.strip()), r.seconds
        summary = [ln for ln in r.err.splitlines()
                   if ln.startswith("; %ss" % self.what)]
        return "checked", summary[-1][2:] if summary else "", r.seconds

    def main(self, a, title, checker_name="checker"):
        """Runs the checker over the selected unsat benchmarks of a.manifest
        and prints one line per file and the summary line headed by title.
        Exit status: 0 pass, 1 fail, 77 skipped (no manifest, no checker, or
        no file selected)."""
        if not os.path.isfile(a.manifest):
            print("no benchmark manifest at %s: skipped" % a.manifest)
            return SKIP
        if not os.access(a.checker, os.X_OK):
            print("%s not found at %s: skipped" % (checker_name, a.checker))
            return SKIP
        benches = [b for b in select(read_manifest(a.manifest), a)
                   if "unsat" in b.expected]
        if not benches:
            print("%s: no benchmarks: skipped" % title)
            return SKIP

        results = []
        deadline = time.monotonic() + a.budget if a.budget else None
        with cf.ThreadPoolExecutor(max_workers=max(1, a.jobs)) as pool:
            futs = {pool.submit(self.run_one, b, a, deadline): b
                    for b in benches}
            for f in cf.as_completed(futs):
                outcome, detail, secs = f.result()
                results.append((futs[f].name, outcome, detail, secs))
        results.sort()
        counts = {k: 0 for k in CHECKER_ORDER}
        for name, outcome, detail, secs in results:
            counts[outcome] += 1
            print("%-9s %7.2fs  %s%s" % (outcome, secs, name,
                                         "  (" + detail + ")" if detail
                                         else ""))
        print("%s: %s" % (title, ", ".join("%d %s" % (counts[k], k)
                                           for k in CHECKER_ORDER
                                           if counts[k])))
        return 1 if any(counts[k] for k in CHECKER_FAILING) else 0


def add_checker_arguments(ap):
    """The arguments every checker suite takes besides --checker."""
    ap.add_argument("--manifest", required=True)
    ap.add_argument("--logic", required=True, action="append")
    ap.add_argument("--speed", choices=("fast", "slow", "all"), default="all")
    ap.add_argument("--fast-below", type=float, default=1.0)
    ap.add_argument("--timeout", type=float, default=60)
    ap.add_argument("--memory-mb", type=int, default=None)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--budget", type=float, default=None)
    ap.add_argument("--only", metavar="TEXT")
