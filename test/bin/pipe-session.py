#!/usr/bin/env python3
"""Drives tallisk through pipes one command at a time.

Each command is written only after the answer of the previous one has been
read, as verification tools do: an answer left in an output buffer makes the
session wait, so every read is bounded and the whole session has a deadline.

Usage: pipe-session.py TALLISK [TIMEOUT-SECONDS]
Exit status: 0 pass, 1 fail.
"""

import os
import re
import select
import subprocess
import sys
import time

# (command, expected lines of standard output as regular expressions).
# Commands without an answer expect nothing and are followed at once. An
# entry UNTIL + pattern reads lines up to and including one that matches.
UNTIL = "until:"

SESSION = [
    # Search diagnostics go to standard error (checked after the first check).
    ("(set-option :verbosity 1)", []),
    ("(set-option :produce-models true)", []),
    ("(set-option :produce-assignments true)", []),
    ("(set-info :source |pipe|)", []),
    ("(get-info :source)", [r":source pipe"]),
    ("(get-option :produce-models)", [r"true"]),
    ("(set-logic QF_UF)", []),
    ("(declare-sort U 0)", []),
    ("(declare-fun x () U)", []),
    ("(declare-fun y () U)", []),
    ("(declare-fun f (U) U)", []),
    ("(declare-const a Bool)", []),
    ("(assert (! (=> a (= x y)) :named n))", []),
    ("(assert (not (= (f x) (f y))))", []),
    ("(check-sat-assuming (a))", [r"unsat"]),
    ("(check-sat)", [r"sat"]),
    ("(get-value (a))", [r"\(\(a false\)\)"]),
    ("(get-assignment)", [r"\(\(n true\)\)"]),
    ('(echo "between")', [r"between"]),
    ("(get-model)", [r"\(", r"  \(define-fun .*", UNTIL + r"\)"]),
    ("(push 1)", []),
    ("(assert a)", []),
    ("(check-sat)", [r"unsat"]),
    ("(pop 1)", []),
    # A second line follows the first without delay.
    ("(check-sat) (echo \"two\")", [r"sat", r"two"]),
]


class Session:
    def __init__(self, cmd, deadline):
        self.proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, bufsize=0)
        self.deadline = deadline
        self.pending = {self.proc.stdout.fileno(): b"", self.proc.stderr.fileno(): b""}

    def send(self, text):
        self.proc.stdin.write(text.encode() + b"\n")
        self.proc.stdin.flush()

    def _fill(self, fd, wait):
        ready, _, _ = select.select([fd], [], [], wait)
        if not ready:
            return False
        data = os.read(fd, 65536)
        if not data:
            return False
        self.pending[fd] += data
        return True

    def read_line(self, fd):
        """The next line on fd, or None when it does not arrive in time."""
        while b"\n" not in self.pending[fd]:
            left = self.deadline - time.monotonic()
            if left <= 0 or not self._fill(fd, left):
                return None
        line, _, rest = self.pending[fd].partition(b"\n")
        self.pending[fd] = rest
        return line.decode(errors="replace")

    def stderr_text(self, wait):
        fd = self.proc.stderr.fileno()
        while self._fill(fd, wait):
            wait = 0.05
        return self.pending[fd].decode(errors="replace")

    def close(self):
        self.proc.stdin.close()
        try:
            self.proc.wait(max(1.0, self.deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            return None
        return self.proc.returncode


def main():
    tallisk = sys.argv[1]
    timeout = float(sys.argv[2]) if len(sys.argv) > 2 else 60.0
    s = Session([tallisk], time.monotonic() + timeout)
    out = s.proc.stdout.fileno()
    failures = []
    checked_stderr = False
    for cmd, expected in SESSION:
        s.send(cmd)
        for pattern in expected:
            until = pattern.startswith(UNTIL)
            pattern = pattern[len(UNTIL):] if until else pattern
            line = s.read_line(out)
            while until and line is not None and not re.fullmatch(pattern, line):
                line = s.read_line(out)
            if line is None:
                failures.append("%s: no answer in time (expected %s)" % (cmd, pattern))
                break
            if not re.fullmatch(pattern, line):
                failures.append("%s: got %r, expected %s" % (cmd, line, pattern))
        if failures:
            break
        if cmd.startswith("(check-sat") and not checked_stderr:
            checked_stderr = True
            if not s.stderr_text(1.0).startswith("; "):
                failures.append("%s: no diagnostics on standard error at verbosity 1" % cmd)
    if not failures:
        # An error answer ends the session with status 1.
        s.send("(get-value (undeclared))")
        line = s.read_line(out)
        if line is None or not line.startswith("(error "):
            failures.append("undeclared symbol: got %r, expected an error" % line)
    status = s.close()
    if not failures and status != 1:
        failures.append("exit status %r after the error, expected 1" % status)
    if failures:
        for f in failures:
            print("FAIL " + f)
        return 1
    print("pipe session answered every command at once")
    return 0


if __name__ == "__main__":
    sys.exit(main())
