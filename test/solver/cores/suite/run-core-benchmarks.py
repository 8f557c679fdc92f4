#!/usr/bin/env python3
"""Checks the unsat core of every unsat answer of the benchmarks of some logics.

Each benchmark whose expected answers (manifest column "expected") include
unsat runs through the core-check program, which answers like tallisk with
unsat cores on (every assertion named) and checks the core behind each unsat
answer of check-sat; with --minimal the cores are minimised and checked for
minimality too. Outcomes per file: checked (every answer given and right,
every core passed), FAILED (a core failed a check), WRONG (an answer
contradicts the manifest), ERROR (crash, error response, internal failure),
timeout, unsupported (a command tallisk does not have, input outside its
language as the benchmark runner judges it, or a script tallisk does not
parse), not-run (the time budget was used up). The run fails on FAILED,
WRONG and ERROR.

Exit status: 0 pass, 1 fail, 77 skipped (no manifest, no program, or no
file of those logics in the selected class).
"""

import argparse
import os
import sys

sys.dont_write_bytecode = True   # keep the source tree clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "..", "regress"))
import benchsuite  # noqa: E402


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--checker", required=True, help="the core-check program")
    ap.add_argument("--minimal", action="store_true")
    benchsuite.add_checker_arguments(ap)
    a = ap.parse_args()
    suite = benchsuite.CheckerSuite(
        lambda a, path: [a.checker] + (["--minimal"] if a.minimal else []) +
        [path], "core", language_check=True)
    title = "%score of %s (%s)" % ("minimal " if a.minimal else "",
                                   "+".join(a.logic), a.speed)
    return suite.main(a, title, checker_name="core-check")


if __name__ == "__main__":
    sys.exit(main())
