#!/usr/bin/env python3
"""Unsat cores: time to the core and its size, against plain solving and z3.

For every file of the chosen logics whose expected answers (manifest column
"expected") include unsat, the script is rewritten with every assertion
named (names already given are kept) and (get-unsat-core) after each check
expected unsat, then run by

  plain    tallisk on the file as it is
  cores    tallisk with ":produce-unsat-cores" on the named script
  minimal  the same with ":minimal-unsat-cores" as well (unless --no-minimal)
  z3       z3 on the named script

one after the other per file; files run in parallel (--jobs). A run counts
when every expected answer came and every core was printed. Per file it
prints the times, the cores' sizes (names summed over the file's checks) and
tallisk's time with cores over the plain time; per logic the totals over the
files where all the runs counted: the sum of the sizes (tallisk's against
z3's) and the time with cores (minimisation excluded) over the plain time.
The figures are noisy on a shared machine.

Usage: core-bench.py [--bench-dir DIR] [--tallisk BIN] [--logics L,L]
                     [--timeout S] [--jobs N] [--no-minimal] [--filter TEXT]
"""

import argparse
import concurrent.futures as cf
import csv
import os
import shutil
import sys
import tempfile

sys.dont_write_bytecode = True   # keep the source tree clean
REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(REPO, "test", "regress"))
import smt2check  # noqa: E402

NAME_PREFIX = "core_bench_"


def read_manifest(path, logics):
    base = os.path.dirname(os.path.abspath(path))
    out = []
    with open(path, newline="", encoding="utf-8") as f:
        for row in csv.DictReader(f, delimiter="\t"):
            expected = [x.strip() for x in row.get("expected", "").split(",")
                        if x.strip()]
            if row.get("logic") in logics and "unsat" in expected:
                out.append((row["file"], os.path.join(base, row["file"]),
                            row["logic"], expected))
    return out


def named_script(commands, expected, options):
    """The script with every assertion named and a core asked for after
    every check expected unsat; options go before set-logic."""
    out = []
    fresh = 0
    checks = 0
    for c in commands:
        name = smt2check.command_name(c)
        if name == "set-option" and len(c) > 1 and c[1] in (
                ":produce-unsat-cores", ":minimal-unsat-cores"):
            continue
        if name == "set-logic":
            out += [["set-option", k, "true"] for k in options]
        if name == "assert" and len(c) == 2:
            t = c[1]
            if not (isinstance(t, list) and t and t[0] == "!" and
                    ":named" in t):
                fresh += 1
                c = ["assert", ["!", t, ":named", NAME_PREFIX + str(fresh)]]
        out.append(c)
        if name in smt2check.CHECK_COMMANDS:
            if checks < len(expected) and expected[checks] == "unsat":
                out.append(["get-unsat-core"])
            checks += 1
    return "\n".join(smt2check.show(c) for c in out) + "\n"


def outcome(run, expected):
    """(seconds, core size) when every expected answer and core came, else
    (None, a reason)."""
    if run.timed_out:
        return None, "timeout"
    try:
        items = smt2check.parse(run.out)
    except smt2check.SmtSyntaxError:
        return None, "unreadable output"
    answers = []
    size = 0
    cores = 0
    for e in items:
        if e in smt2check.ANSWERS:
            answers.append(e)
        elif isinstance(e, list) and e[:1] == ["error"]:
            return None, "error " + smt2check.show(e)[:200]
        elif isinstance(e, list):
            cores += 1
            size += len(e)
    if answers != expected[:len(answers)] or len(answers) < len(expected):
        return None, "answers %s" % ",".join(answers)
    if cores != expected.count("unsat"):
        return None, "%d cores printed" % cores
    return run.seconds, size


def run_file(bench, a):
    name, path, logic, expected = bench
    commands = smt2check.parse(smt2check.read_script(path))
    texts = {
        "cores": named_script(commands, expected, [":produce-unsat-cores"]),
        "z3": named_script(commands, expected, [":produce-unsat-cores"]),
    }
    if not a.no_minimal:
        texts["minimal"] = named_script(
            commands, expected, [":produce-unsat-cores", ":minimal-unsat-cores"])
    res = {}
    r = smt2check.run([a.tallisk, path], a.timeout, memory_mb=a.mem_mb)
    done = not r.timed_out and smt2check.answers_of(r.out) == expected
    res["plain"] = (r.seconds, None) if done else (None, "not solved")
    tmp = tempfile.mkdtemp(prefix="core-bench-")
    try:
        for kind, text in texts.items():
            p = os.path.join(tmp, kind + ".smt2")
            with open(p, "w") as f:
                f.write(text)
            argv = ["z3", "-smt2", p] if kind == "z3" else [a.tallisk, p]
            res[kind] = outcome(smt2check.run(argv, a.timeout,
                                              memory_mb=a.mem_mb), expected)
    finally:
        shutil.rmtree(tmp)
    return name, logic, res


def cell(v, fmt):
    return fmt % v if isinstance(v, (int, float)) else "-"


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--bench-dir",
                    default=os.path.join(REPO, "..", "shared", "benchmarks"))
    ap.add_argument("--tallisk",
                    default=os.path.join(REPO, "build", "bin", "tallisk"))
    ap.add_argument("--logics", default="QF_UF,QF_LRA")
    ap.add_argument("--timeout", type=float, default=60)
    ap.add_argument("--mem-mb", type=int, default=8192)
    ap.add_argument("--jobs", type=int, default=max(1, os.cpu_count() // 4))
    ap.add_argument("--no-minimal", action="store_true")
    ap.add_argument("--filter", metavar="TEXT")
    a = ap.parse_args()
    manifest = os.path.join(a.bench_dir, "MANIFEST.tsv")
    if not os.path.isfile(manifest):
        print("no benchmark manifest at %s" % manifest)
        return 2
    if shutil.which("z3") is None:
        print("z3 not found")
        return 2
    logics = a.logics.split(",")
    benches = [b for b in read_manifest(manifest, logics)
               if not a.filter or a.filter in b[0]]
    with cf.ThreadPoolExecutor(max_workers=a.jobs) as pool:
        results = sorted(pool.map(lambda b: run_file(b, a), benches))

    kinds = ["plain", "cores"] + ([] if a.no_minimal else ["minimal"]) + ["z3"]
    head = "%-56s %7s %7s %5s %7s %5s %5s %5s %7s  %s"
    print(head % ("file", "plain s", "cores s", "ratio", "min s", "size",
                  "min", "z3", "z3 s", "note"))
    for logic in logics:
        timed = [0, 0.0, 0.0]        # files, plain s, cores s
        sized = [0, 0, 0, 0, 0.0]    # files, size, minimal size, z3 size, z3 s
        for name, lg, res in results:
            if lg != logic:
                continue
            plain = res["plain"][0]
            cs, csize = res["cores"]
            ms, msize = res.get("minimal", (None, None))
            zs, zsize = res["z3"]
            ratio = cs / plain if plain and cs is not None else None
            notes = ["%s: %s" % (k, res[k][1]) for k in kinds
                     if res[k][0] is None]
            print(head % (
                name[-56:], cell(plain, "%.2f"), cell(cs, "%.2f"),
                cell(ratio, "%.2f"), cell(ms, "%.2f"),
                cell(csize if cs is not None else None, "%d"),
                cell(msize if ms is not None else None, "%d"),
                cell(zsize if zs is not None else None, "%d"),
                cell(zs, "%.2f"), "; ".join(notes)))
            if plain is not None and cs is not None:
                timed[0] += 1
                timed[1] += plain
                timed[2] += cs
            if cs is not None and zs is not None and \
                    (a.no_minimal or ms is not None):
                sized[0] += 1
                sized[1] += csize
                sized[2] += msize if msize is not None else 0
                sized[3] += zsize
                sized[4] += zs
        print("%s: time on %d files: plain %.1f s, cores %.1f s (%.2fx); "
              "core sizes on %d files: tallisk %d, minimal %s, z3 %d "
              "(z3 %.1f s)" % (
                  logic, timed[0], timed[1], timed[2],
                  timed[2] / timed[1] if timed[1] else 0.0, sized[0],
                  sized[1], "-" if a.no_minimal else str(sized[2]),
                  sized[3], sized[4]))
    return 0


if __name__ == "__main__":
    sys.exit(smt2check.in_big_stack(main))
