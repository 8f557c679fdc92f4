#!/usr/bin/env python3
"""Run tallisk, z3 and cvc5 over the benchmark manifest and compare them.

Every file of the chosen logics is run by tallisk and then by each peer, one
after the other in the same worker, so the runs on one file never overlap and
compete for the same moment; different files run in parallel (--jobs).

An answer is a line of standard output that reads exactly sat, unsat or
unknown. A file with several check-sat commands expects a comma-separated list
of answers. Outcomes per file and solver:
  solved   every expected answer given, in order, within the limit
  WRONG    a sat/unsat answer contrary to the expected one
  timeout  the limit was reached first
  unknown  an "unknown" answer, or fewer answers than expected
  error    no answer: an error response, a crash, the memory limit
PAR-2 is the sum over files of the wall time when solved, else 2 * limit.

--variant NAME=OPTIONS adds a tallisk run named tallisk-NAME with the
SMT-LIB options OPTIONS (";"-separated "keyword value" pairs, such as
":pure-lookahead 1;:lookahead-score-deep 1") set before each file's text;
the copy with the options is written before the clock starts.

Exit status: 0, or 1 when tallisk (or a variant) gave a WRONG answer, 2 on
bad usage.
"""

import argparse
import concurrent.futures as cf
import csv
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SUPPORTED = ["QF_UF", "QF_LRA", "QF_UFLRA", "QF_BOOL", "QF_IDL", "QF_RDL", "QF_LIA", "QF_UFLIA",
             "QF_UFIDL", "QF_ALIA", "QF_AUFLIA", "QF_AUFLRA", "QF_AUFLIRA"]
ANSWERS = ("sat", "unsat", "unknown")
OUTCOMES = ["solved", "WRONG", "timeout", "unknown", "error"]

# Peer name -> (Debian package, command before the file name).
PEERS = {
    "z3": ("z3", ["z3", "-smt2"]),
    "cvc5": ("cvc5", ["cvc5", "--lang=smt2", "--incremental"]),
}


class Bench:
    def __init__(self, name, path, logic, expected):
        self.name = name          # as written in the manifest
        self.path = path          # absolute path
        self.logic = logic
        self.expected = expected  # list of "sat"/"unsat"; empty: not known


def read_manifest(bench_dir, logics):
    """The manifest's files of these logics, and the names of missing ones."""
    manifest = os.path.join(bench_dir, "MANIFEST.tsv")
    root = os.path.realpath(bench_dir)
    benches, missing = [], []
    with open(manifest, newline="") as f:
        for row in csv.DictReader(f, delimiter="\t"):
            name = row.get("file") or ""
            logic = row.get("logic") or "?"
            if logic not in logics:
                continue
            path = os.path.realpath(os.path.join(root, name))
            # A manifest row may only name a file inside the benchmark folder.
            if os.path.commonpath([root, path]) != root or not os.path.isfile(path):
                missing.append(name)
                continue
            expected = [x.strip() for x in (row.get("expected") or "").split(",")
                        if x.strip() in ("sat", "unsat")]
            benches.append(Bench(name, path, logic, expected))
    benches.sort(key=lambda b: (b.logic, b.name))
    return benches, missing


# ---------------------------------------------------------------- peers

def install(package):
    """apt-get install -y PACKAGE (through sudo when not root); True on success."""
    cmd = ["apt-get", "install", "-y", package]
    if os.geteuid() != 0:
        if not shutil.which("sudo"):
            print("peer-bench: cannot install %s: not root and no sudo" % package,
                  file=sys.stderr)
            return False
        cmd = ["sudo"] + cmd
    print("peer-bench: installing %s: %s" % (package, " ".join(cmd)), file=sys.stderr)
    for attempt in range(2):
        try:
            rc = subprocess.call(cmd, stdout=sys.stderr, stdin=subprocess.DEVNULL)
        except OSError as e:
            print("peer-bench: cannot run %s: %s" % (cmd[0], e), file=sys.stderr)
            return False
        if rc == 0:
            return True
        if attempt == 0:
            # Stale package lists are the usual cause: refresh them once.
            upd = cmd[:-3] + ["update"]
            subprocess.call(upd, stdout=sys.stderr, stdin=subprocess.DEVNULL)
    print("peer-bench: installing %s failed (exit %d)" % (package, rc), file=sys.stderr)
    return False


def find_peers(no_install):
    """{name: argv prefix} for the peers present (installed when missing)."""
    found = {}
    for name, (package, argv) in PEERS.items():
        if not shutil.which(argv[0]) and not no_install:
            install(package)
        if shutil.which(argv[0]):
            found[name] = argv
        else:
            print("peer-bench: %s not available, running without it" % name,
                  file=sys.stderr)
    return found


# ---------------------------------------------------------------- running

LIVE = set()  # process groups of runs in progress
LIVE_LOCK = threading.Lock()


def kill_live(signum, _frame):
    with LIVE_LOCK:
        for pg in list(LIVE):
            try:
                os.killpg(pg, signal.SIGKILL)
            except ProcessLookupError:
                pass
    os._exit(128 + signum)


def run_command(argv, limit, mem_mb):
    """Run argv; return (exit code, wall s, cpu s, stdout, stderr, timed out).

    The exit code is negative for a signal, 127 when argv cannot start."""
    def set_limits():
        if mem_mb:
            b = mem_mb * 1024 * 1024
            resource.setrlimit(resource.RLIMIT_AS, (b, b))
        # A core dump of a crashed run would only cost time and disk.
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))

    out = tempfile.TemporaryFile()
    err = tempfile.TemporaryFile()
    t0 = time.monotonic()
    try:
        p = subprocess.Popen(argv, stdout=out, stderr=err, stdin=subprocess.DEVNULL,
                             preexec_fn=set_limits, start_new_session=True)
    except OSError as e:
        return 127, 0.0, 0.0, "", str(e), False
    with LIVE_LOCK:
        LIVE.add(p.pid)
    killed = threading.Event()

    def kill():
        killed.set()
        try:
            os.killpg(p.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass

    timer = threading.Timer(limit, kill)
    timer.start()
    _, status, ru = os.wait4(p.pid, 0)
    wall = time.monotonic() - t0
    timer.cancel()
    p.returncode = os.waitstatus_to_exitcode(status)
    try:
        os.killpg(p.pid, signal.SIGKILL)  # whatever it left behind
    except (ProcessLookupError, PermissionError):
        pass
    with LIVE_LOCK:
        LIVE.discard(p.pid)
    texts = []
    for f in (out, err):
        f.seek(0)
        texts.append(f.read().decode("utf-8", "replace"))
        f.close()
    cpu = ru.ru_utime + ru.ru_stime
    return p.returncode, wall, cpu, texts[0], texts[1], killed.is_set() or wall > limit


def answers_of(text):
    return [l.strip() for l in text.splitlines() if l.strip() in ANSWERS]


def classify(expected, got, rc, timed_out):
    for e, g in zip(expected, got):
        if g in ("sat", "unsat") and e != g:
            return "WRONG"
    complete = len(got) >= len(expected) and all(g == e for e, g in zip(expected, got))
    if not expected:
        # Nothing to check against: a definite answer counts.
        complete = bool(got) and all(g in ("sat", "unsat") for g in got)
    if timed_out:
        return "timeout"
    if complete and rc >= 0:
        return "solved"
    if rc < 0 or not got:
        return "error"  # crash (signal) or no answer at all
    return "unknown"


def first_error(stdout, stderr, rc):
    """A short reason for an error outcome, for the progress lines."""
    for line in stdout.splitlines() + stderr.splitlines():
        s = line.strip()
        if s.startswith("(error") or "error" in s.lower():
            return s[:160]
    if rc < 0:
        return "killed by signal %d" % -rc
    return "exit %d" % rc


def with_prelude(bench, prelude):
    """A temporary copy of the benchmark with prelude in front; its path."""
    fd, path = tempfile.mkstemp(prefix="peer-bench-", suffix=".smt2")
    with os.fdopen(fd, "wb") as f:
        f.write(prelude.encode("utf-8"))
        with open(bench.path, "rb") as src:
            shutil.copyfileobj(src, f)
    return path


def run_file(bench, solvers, args):
    """Run every solver on one file, one after the other."""
    rows = []
    for name, argv, prelude in solvers:
        path = with_prelude(bench, prelude) if prelude else bench.path
        try:
            rc, wall, cpu, out, err, to = run_command(argv + [path], args.timeout,
                                                      args.mem_mb)
        finally:
            if prelude:
                os.unlink(path)
        got = answers_of(out)
        outcome = classify(bench.expected, got, rc, to)
        rows.append({
            "logic": bench.logic, "file": bench.name, "solver": name,
            "expected": ",".join(bench.expected), "answers": ",".join(got),
            "outcome": outcome, "wall": wall, "cpu": cpu, "rc": rc,
            "par2": wall if outcome == "solved" else 2 * args.timeout,
            "note": first_error(out, err, rc) if outcome in ("error", "unknown") else "",
        })
    return rows


# ---------------------------------------------------------------- report

def counts(rows):
    c = {k: 0 for k in OUTCOMES}
    c["files"] = len(rows)
    c["par2"] = sum(r["par2"] for r in rows)
    c["time"] = sum(r["wall"] for r in rows if r["outcome"] == "solved")
    for r in rows:
        c[r["outcome"]] += 1
    return c


def ratio(a, b):
    return "%.2f" % (a / b) if b > 0 else "-"


def print_table(title, rows, solvers, out):
    """One table: a line per solver, then tallisk's time over each peer's."""
    by = {s: [r for r in rows if r["solver"] == s] for s in solvers}
    header = ["solver", "files", "solved", "wrong", "timeouts", "unknown", "errors",
              "time", "PAR-2"]
    lines = []
    stats = {}
    for s in solvers:
        c = counts(by[s])
        stats[s] = c
        lines.append([s, c["files"], c["solved"], c["WRONG"], c["timeout"], c["unknown"],
                      c["error"], "%.1f" % c["time"], "%.1f" % c["par2"]])
    w = [max(len(str(x)) for x in col) for col in zip(header, *lines)]
    out.write("== %s\n" % title)
    for line in [header] + lines:
        out.write("  ".join(str(x).ljust(w[i]) if i == 0 else str(x).rjust(w[i])
                            for i, x in enumerate(line)) + "\n")
    us = solvers[0]
    for peer in solvers[1:]:
        # Over the files both solved: the ratio of plain times, free of the
        # penalty that dominates PAR-2 when one side times out.
        mine = {r["file"]: r for r in by[us] if r["outcome"] == "solved"}
        theirs = {r["file"]: r for r in by[peer] if r["outcome"] == "solved"}
        common = sorted(set(mine) & set(theirs))
        ta = sum(mine[f]["wall"] for f in common)
        tb = sum(theirs[f]["wall"] for f in common)
        out.write("%s/%s: PAR-2 %s, on the %d files both solved %s (%.1f s vs %.1f s)\n"
                  % (us, peer, ratio(stats[us]["par2"], stats[peer]["par2"]), len(common),
                     ratio(ta, tb), ta, tb))
    out.write("\n")


def write_csv(path, rows):
    cols = ["logic", "file", "solver", "expected", "answers", "outcome", "wall", "cpu",
            "rc", "par2", "note"]
    with open(path, "w", newline="") as f:
        w = csv.DictWriter(f, cols, lineterminator="\n")
        w.writeheader()
        for r in rows:
            r = dict(r)
            for k in ("wall", "cpu", "par2"):
                r[k] = "%.3f" % r[k]
            w.writerow(r)


# ---------------------------------------------------------------- main

def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--tallisk", default=os.path.join(REPO, "build", "bin", "tallisk"),
                    help="the tallisk binary (default: build/bin/tallisk in the repository)")
    ap.add_argument("--bench-dir", default=os.path.join(REPO, "..", "shared", "benchmarks"),
                    help="folder holding MANIFEST.tsv and the files "
                         "(default: ../shared/benchmarks from the repository)")
    ap.add_argument("--logics", default=",".join(SUPPORTED),
                    help="comma-separated logics (default: %(default)s)")
    ap.add_argument("--timeout", type=float, default=60.0,
                    help="per-file time limit in seconds, for each solver (default 60)")
    ap.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2),
                    help="files run in parallel (default: half the cores)")
    ap.add_argument("--mem-mb", type=int, default=8192,
                    help="address-space limit per run in MB, 0 for none (default 8192)")
    ap.add_argument("--no-peers", action="store_true", help="run tallisk only")
    ap.add_argument("--no-install", action="store_true",
                    help="do not apt-get install a missing peer")
    ap.add_argument("--filter", help="only files whose manifest name matches this regex")
    ap.add_argument("--csv", metavar="FILE", help="write one row per file and solver")
    ap.add_argument("--quiet", action="store_true", help="no progress lines")
    ap.add_argument("--variant", action="append", default=[], metavar="NAME=OPTIONS",
                    help="also run tallisk with these options as tallisk-NAME "
                         "(repeatable; OPTIONS: \";\"-separated \"keyword value\" pairs)")
    args = ap.parse_args()

    if args.timeout <= 0:
        ap.error("--timeout must be positive")
    if args.jobs < 1:
        ap.error("--jobs must be at least 1")
    if args.mem_mb < 0:
        ap.error("--mem-mb must not be negative")
    tallisk = os.path.abspath(args.tallisk)
    if not (os.path.isfile(tallisk) and os.access(tallisk, os.X_OK)):
        ap.error("tallisk binary not found or not executable: %s" % tallisk)
    if not os.path.isfile(os.path.join(args.bench_dir, "MANIFEST.tsv")):
        ap.error("no MANIFEST.tsv in %s" % args.bench_dir)
    logics = [x.strip() for x in args.logics.split(",") if x.strip()]
    if not logics:
        ap.error("no logics given")

    benches, missing = read_manifest(args.bench_dir, logics)
    if args.filter:
        try:
            rx = re.compile(args.filter)
        except re.error as e:
            ap.error("bad --filter: %s" % e)
        benches = [b for b in benches if rx.search(b.name)]
    for name in missing:
        print("peer-bench: missing or outside the benchmark folder, skipped: %s" % name,
              file=sys.stderr)
    if not benches:
        ap.error("no benchmark files for logics %s" % ",".join(logics))

    solvers = [("tallisk", [tallisk], None)]
    for v in args.variant:
        name, sep, options = v.partition("=")
        opts = [o.strip() for o in options.split(";") if o.strip()]
        if not sep or not re.fullmatch(r"[A-Za-z0-9_.-]+", name) or not opts:
            ap.error("bad --variant %r: expected NAME=:option value[;...]" % v)
        for o in opts:
            if not re.fullmatch(r":[A-Za-z0-9_.+-]+\s+[A-Za-z0-9_.+-]+", o):
                ap.error("bad option %r in --variant %s" % (o, name))
        prelude = "".join("(set-option %s)\n" % o for o in opts)
        solvers.append(("tallisk-" + name, [tallisk], prelude))
    if not args.no_peers:
        solvers += [(n, argv, None) for n, argv in find_peers(args.no_install).items()]
    names = [s for s, _, _ in solvers]

    signal.signal(signal.SIGTERM, kill_live)
    signal.signal(signal.SIGINT, kill_live)
    print("peer-bench: %d files, solvers %s, limit %g s, %d jobs"
          % (len(benches), " ".join(names), args.timeout, args.jobs), file=sys.stderr)
    results = []
    t0 = time.monotonic()
    with cf.ThreadPoolExecutor(args.jobs) as ex:
        futs = [ex.submit(run_file, b, solvers, args) for b in benches]
        for done, fu in enumerate(cf.as_completed(futs), 1):
            rows = fu.result()
            results += rows
            if args.quiet:
                continue
            for r in rows:
                if r["outcome"] != "solved":
                    print("[%d/%d %.0fs] %s %s: %s %s %s" % (
                        done, len(benches), time.monotonic() - t0, r["solver"], r["file"],
                        r["outcome"], r["answers"] or "-", r["note"]),
                        file=sys.stderr, flush=True)
    order = {s: i for i, s in enumerate(names)}
    results.sort(key=lambda r: (r["logic"], r["file"], order[r["solver"]]))

    out = sys.stdout
    out.write("limit %g s per file and solver, PAR-2 in seconds; time: wall seconds "
              "on the files solved\n\n" % args.timeout)
    for lg in logics:
        rows = [r for r in results if r["logic"] == lg]
        if rows:
            print_table(lg, rows, names, out)
    print_table("TOTAL", results, names, out)
    if missing:
        out.write("%d manifest files missing, not run\n" % len(missing))
    wrong = [r for r in results if r["outcome"] == "WRONG"]
    if wrong:
        out.write("WRONG answers:\n")
        for r in wrong:
            out.write("  %s %s: expected %s, got %s\n"
                      % (r["solver"], r["file"], r["expected"], r["answers"]))
    if args.csv:
        write_csv(args.csv, results)
    return 1 if any(r["solver"].startswith("tallisk") for r in wrong) else 0


if __name__ == "__main__":
    sys.exit(main())
