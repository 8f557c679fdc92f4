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
import os
import sys

sys.dont_write_bytecode = True   # keep the source tree clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "regress"))
import benchsuite  # noqa: E402


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--checker", required=True, help="the proof-check program")
    ap.add_argument("--checker-arg", action="append", default=[],
                    help="an argument for the checker, before the file")
    benchsuite.add_checker_arguments(ap)
    ap.add_argument("--title", default="proofs",
                    help="what the checker checks, for the summary line")
    a = ap.parse_args()
    suite = benchsuite.CheckerSuite(
        lambda a, path: [a.checker] + a.checker_arg + [path], "proof")
    title = "%s of %s (%s)" % (a.title, "+".join(a.logic), a.speed)
    return suite.main(a, title)


if __name__ == "__main__":
    sys.exit(main())
