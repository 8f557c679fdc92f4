#!/usr/bin/env python3
"""Runs one regression script through tallisk and compares the output.

A script states what it expects in comments:
  ; EXPECT: <line>        one expected line of standard output, in order
                          ("; EXPECT:" alone is an empty line)
  ; EXIT: <n>             expected exit status (default 0)
  ; COMMAND-LINE: <args>  arguments for tallisk; "{}" stands for the
                          script's path, which is appended when absent
  ; INPUT: stdin          feed the script on standard input instead
  ; LABEL: slow           (read by CMake) not in the default test command
Trailing empty lines are not compared. Every "sat" answer then has its model
checked (see smt2check.py).

Exit status: 0 pass, 1 fail, 77 skipped (tallisk not built).
"""

import argparse
import difflib
import os
import re
import shlex
import sys

sys.dont_write_bytecode = True   # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import smt2check  # noqa: E402

SKIP = 77

# Logics whose models tallisk does not compute.
NO_MODEL_LOGICS = {"QF_AX", "QF_ALRA", "QF_ALIA", "QF_AUFLRA", "QF_AUFLIA", "QF_AUFLIRA",
                   "ALL"}


def script_logic(text):
    """The logic named by the script's set-logic, or None."""
    m = re.search(r"\(\s*set-logic\s+([^\s()]+)", text)
    return m.group(1) if m else None


def directives(text):
    expect, exit_status, cmdline, stdin = [], 0, None, False
    for ln in text.splitlines():
        s = ln.strip()
        if not s.startswith(";"):
            continue
        s = s[1:].strip()
        key, sep, val = s.partition(":")
        if not sep:
            continue
        val = val[1:] if val.startswith(" ") else val
        key = key.strip()
        if key == "EXPECT":
            expect.append(val.rstrip())
        elif key == "EXIT":
            exit_status = int(val)
        elif key == "COMMAND-LINE":
            cmdline = shlex.split(val)
        elif key == "INPUT":
            stdin = val.strip() == "stdin"
    return expect, exit_status, cmdline, stdin


def trim(lines):
    lines = [ln.rstrip("\r").rstrip() for ln in lines]
    while lines and not lines[-1]:
        lines.pop()
    return lines


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--tallisk", required=True)
    ap.add_argument("--checker", default="auto",
                    help="reference solver for models: auto, z3, cvc5, all, "
                    "none (default auto: the first installed)")
    ap.add_argument("--timeout", type=float, default=60)
    ap.add_argument("--keep", metavar="DIR",
                    help="keep the model-check scripts in DIR")
    ap.add_argument("script")
    a = ap.parse_args()

    if not os.access(a.tallisk, os.X_OK):
        print("tallisk not found at %s: skipped" % a.tallisk)
        return SKIP
    text = smt2check.read_script(a.script)
    expect, exit_status, cmdline, stdin = directives(text)
    if not expect and exit_status == 0:
        print("%s: no ; EXPECT: lines" % a.script)
        return 1

    def argv_for(path):
        args = list(cmdline or [])
        if any("{}" in x for x in args):
            args = [x.replace("{}", path) for x in args]
        elif not stdin:
            args.append(path)
        return [a.tallisk] + args

    def check_argv_for(path):
        # Model checks read their scripts from files.
        return argv_for(path) if not stdin else [a.tallisk, path]

    r = smt2check.run(argv_for(a.script), a.timeout,
                      stdin_text=text if stdin else None)
    ok = True
    got = trim(r.out.split("\n"))
    want = trim(expect)
    if r.timed_out:
        print("FAIL: %s" % r.describe())
        ok = False
    elif got != want:
        print("FAIL: output differs from the EXPECT lines")
        sys.stdout.writelines(difflib.unified_diff(
            [x + "\n" for x in want], [x + "\n" for x in got],
            "expected", "tallisk"))
        ok = False
    if not r.timed_out and r.rc != exit_status:
        print("FAIL: %s, expected exit status %d" % (r.describe(),
                                                     exit_status))
        ok = False
    if not ok:
        if r.err.strip():
            print("--- stderr ---\n" + r.err[-3000:])
        return 1

    answers = smt2check.answers_of(r.out)
    sats = {i for i, x in enumerate(answers) if x == "sat"}
    logic = script_logic(text)
    if sats and logic in NO_MODEL_LOGICS:
        # tallisk answers get-model with an error in these logics: the sat
        # answers are checked by the EXPECT lines alone.
        print("model check skipped: no models in %s" % logic)
        sats = set()
    if sats:
        try:
            commands = smt2check.parse(text)
            checkers = smt2check.find_checkers(a.checker)
            notes = smt2check.check_models(
                check_argv_for, commands, sats, checkers, a.timeout,
                keep_dir=a.keep, label=os.path.basename(a.script))
        except smt2check.SmtSyntaxError as e:
            print("FAIL: cannot read the script for model checks: %s" % e)
            return 1
        except smt2check.ModelCheckTimeout as e:
            print("FAIL: model check ran out of time: %s" % e)
            return 1
        except smt2check.ModelCheckError as e:
            print("FAIL: bad model: %s" % e)
            return 1
        for n in notes:
            print(n)
        if not checkers:
            print("no reference solver installed: models checked by "
                  "tallisk only")
    print("PASS: %d lines, %d answers" % (len(want), len(answers)))
    return 0


if __name__ == "__main__":
    sys.exit(smt2check.in_big_stack(main))
