#!/usr/bin/env python3
"""Profile tallisk under callgrind up to a fixed number of conflicts.

The interpreter has no conflict limit, so this runs a build made with
-DTALLISK_SEARCH_DIGEST=ON (its search digest lines on standard error give the
conflict count at every power of two) under callgrind and stops it with SIGINT
at the first line whose count reaches --conflicts; callgrind writes its profile
when the program ends on the signal. A file solved before the limit is
profiled to its end. Powers of two stop exactly at the limit; the few
instructions spent between the line and the signal are noise.

Prints the last digest line seen (conflicts, decisions, propagations), the
total instructions, and the top functions by inclusive and self cost
(callgrind_annotate), with the call counts of the functions named by --calls.

Usage: bench/callgrind-conflicts.py --tallisk build-digest/bin/tallisk \
           --conflicts 512 FILE [--out callgrind.out] [--top 10] \
           [--calls 'ArraySolver::check(,mkPlus']
       bench/callgrind-conflicts.py --reuse --out callgrind.out [--top 20]
"""
import argparse
import os
import re
import signal
import subprocess
import sys
import tempfile

# Frames every run passes through, left out of the inclusive list.
WRAPPERS = re.compile(r"^(0x[0-9a-f]+$|\(below main\)|__libc_start|main$|tallisk::Interpret::|"
                      r"tallisk::MainSolver::(check|solve_?)\(|tallisk::(Simp|Core)SMTSolver::solve_?\()")
DIGEST = re.compile(r"; search digest (\S+) conflicts (\d+) decisions (\d+) propagations (\d+)")


def annotate(out, inclusive, top):
    args = ["callgrind_annotate", "--threshold=100"]
    if inclusive:
        args.append("--inclusive=yes")
    args.append(out)
    text = subprocess.run(args, capture_output=True, text=True).stdout
    lines = text.splitlines()
    total = None
    rows = []
    for line in lines:
        m = re.match(r"\s*([\d,]+) \(100\.0%\)\s+PROGRAM TOTALS", line)
        if m:
            total = int(m.group(1).replace(",", ""))
            continue
        m = re.match(r"\s*([\d,]+) \(\s*([\d.]+)%\)\s+(\S.*)$", line)
        if m and total is not None:
            name = re.sub(r" \[/[^\]]*\]$", "", m.group(3))
            name = re.sub(r"^(\?\?\?|[^ :]*/[^ :]*):", "", name)
            if inclusive and WRAPPERS.search(name):
                continue
            rows.append((float(m.group(2)), int(m.group(1).replace(",", "")), name))
    return total, rows[:top]


def calls_of(out, names):
    """Call counts of functions whose name contains one of names (from the
    cfn/calls records of the callgrind file)."""
    counts = {}
    fn_names = {}
    cur_cfn = None
    with open(out) as f:
        for line in f:
            if line.startswith("cfn="):
                m = re.match(r"cfn=\((\d+)\)(?: (.*))?", line.strip())
                if m:
                    if m.group(2):
                        fn_names[m.group(1)] = m.group(2)
                    cur_cfn = fn_names.get(m.group(1))
                else:
                    cur_cfn = line.strip()[4:]
            elif line.startswith("fn="):
                m = re.match(r"fn=\((\d+)\)(?: (.*))?", line.strip())
                if m and m.group(2):
                    fn_names[m.group(1)] = m.group(2)
            elif line.startswith("calls=") and cur_cfn is not None:
                n = int(line.split("=")[1].split()[0])
                for want in names:
                    if want in cur_cfn:
                        counts.setdefault(cur_cfn, 0)
                        counts[cur_cfn] += n
    return counts


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("file", nargs="?", help="the script to profile (not with --reuse)")
    ap.add_argument("--tallisk", help="a build with -DTALLISK_SEARCH_DIGEST=ON")
    ap.add_argument("--conflicts", type=int, default=512)
    ap.add_argument("--out", help="callgrind output file (default: a temporary one, removed)")
    ap.add_argument("--top", type=int, default=10)
    ap.add_argument("--reuse", action="store_true", help="only annotate the existing --out file")
    ap.add_argument("--calls", default="", help="comma-separated name parts whose call counts to print")
    a = ap.parse_args()

    if a.reuse:
        if not a.out:
            ap.error("--reuse needs --out")
        report(a, a.out)
        return 0
    if not a.tallisk or not a.file:
        ap.error("--tallisk and a file are needed")
    if a.out:
        out = a.out
    else:
        fd, out = tempfile.mkstemp(prefix="callgrind.", suffix=".out")
        os.close(fd)
    cmd = ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, a.tallisk, a.file]
    p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                         start_new_session=True)
    last = None
    stopped = False
    for line in p.stderr:
        m = DIGEST.search(line)
        if m:
            last = m
            if int(m.group(2)) >= a.conflicts and not stopped:
                try:
                    os.killpg(p.pid, signal.SIGINT)
                    stopped = True
                except ProcessLookupError:
                    pass
    answer = p.stdout.read().split()
    p.wait()
    if last is None:
        print("no search digest line: is %s built with -DTALLISK_SEARCH_DIGEST=ON?" % a.tallisk)
    else:
        print("stopped" if stopped else "finished (%s)" % ",".join(answer),
              "at conflicts %s decisions %s propagations %s" % (last.group(2), last.group(3), last.group(4)))
    report(a, out)
    if not a.out:
        os.unlink(out)


def report(a, out):
    total, incl = annotate(out, True, a.top)
    _, self_ = annotate(out, False, a.top)
    print("instructions %s" % ("{:,}".format(total) if total else "?"))
    print("inclusive:")
    for pct, _, name in incl:
        print("  %5.1f%%  %s" % (pct, name[:110]))
    print("self:")
    for pct, _, name in self_:
        print("  %5.1f%%  %s" % (pct, name[:110]))
    if a.calls:
        for name, n in sorted(calls_of(out, [c for c in a.calls.split(",") if c]).items()):
            print("calls %10d  %s" % (n, name[:110]))


if __name__ == "__main__":
    sys.exit(main())
