"""Shared pieces of the regression and benchmark drivers.

Reads SMT-LIB text into s-expressions, runs tallisk (and reference solvers)
under a time limit, and checks the models tallisk prints: for every
satisfiable check-sat the script is run again with (get-model) after it, and
the model is checked in two ways.

- In the same run, the conjunction of the assertions active at that check is
  given a name with define-fun and asked for with get-value: tallisk's own
  model evaluation must say true.
- Separately, a script in which every declared symbol is replaced by the
  model's definition, abstract values by distinct fresh constants, and which
  asserts the negated conjunction, must be unsat for tallisk and, when one is
  installed, for a reference solver (z3 or cvc5).

S-expressions are Python lists of lists and atom strings; atoms keep their
source spelling (|quoted| symbols, "strings"), so printing a parsed script
gives an equivalent script.
"""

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

# Benchmarks nest terms thousands deep; the readers here recurse on them.
sys.setrecursionlimit(1000000)
threading.stack_size(512 * 1024 * 1024)

ANSWERS = ("sat", "unsat", "unknown")

# Commands the interpreter executes or at least parses. A benchmark using
# anything else cannot be answered and is reported as unsupported.
SUPPORTED_COMMANDS = {
    "set-logic", "set-option", "get-option", "set-info", "get-info",
    "declare-sort", "declare-fun", "declare-const", "define-fun", "push",
    "pop", "assert", "check-sat", "check-sat-assuming", "get-value",
    "get-model",
    "get-assignment", "get-unsat-core", "get-proof", "get-interpolants",
    "simplify", "echo", "exit",
}


# The commands that answer sat, unsat or unknown.
CHECK_COMMANDS = ("check-sat", "check-sat-assuming")


class SmtSyntaxError(Exception):
    pass


# ------------------------------------------------------------ s-expressions

_TOKEN = re.compile(
    r'\s+|;[^\n]*|\(|\)|\|[^|]*\||"(?:[^"]|"")*"|[^\s()|";]+')


def tokens(text):
    """Yields '(' , ')' and atoms; comments and blanks are dropped."""
    pos = 0
    n = len(text)
    while pos < n:
        m = _TOKEN.match(text, pos)
        if not m:
            raise SmtSyntaxError("cannot read text at offset %d: %r" %
                                 (pos, text[pos:pos + 20]))
        tok = m.group(0)
        pos = m.end()
        c = tok[0]
        if c.isspace() or c == ";":
            continue
        yield tok


def parse(text):
    """All top-level s-expressions of text; unbalanced text raises."""
    stack = [[]]
    for tok in tokens(text):
        if tok == "(":
            stack.append([])
        elif tok == ")":
            if len(stack) == 1:
                raise SmtSyntaxError("unbalanced ')'")
            done = stack.pop()
            stack[-1].append(done)
        else:
            stack[-1].append(tok)
    if len(stack) != 1:
        raise SmtSyntaxError("unbalanced '(' at end of text")
    return stack[0]


def parse_first(text):
    """(first s-expression of text, rest of text); (None, text) if none."""
    depth = 0
    start = None
    for m in _TOKEN.finditer(text):
        tok = m.group(0)
        c = tok[0]
        if c.isspace() or c == ";":
            continue
        if start is None:
            start = m.start()
        if tok == "(":
            depth += 1
        elif tok == ")":
            depth -= 1
            if depth < 0:
                raise SmtSyntaxError("unbalanced ')'")
        if depth == 0:
            end = m.end()
            return parse(text[start:end])[0], text[end:]
    return None, text


def show(e):
    if isinstance(e, list):
        return "(" + " ".join([show(x) for x in e]) + ")"
    return e


def in_big_stack(fn, *args):
    """fn(*args) on a thread with room for deep recursion."""
    box = {}

    def body():
        try:
            box["value"] = fn(*args)
        except BaseException as e:   # handed to the caller
            box["error"] = e
    t = threading.Thread(target=body)
    t.start()
    t.join()
    if "error" in box:
        raise box["error"]
    return box["value"]


def bare(sym):
    """A symbol without its bars: |x| and x name the same symbol."""
    if len(sym) >= 2 and sym[0] == "|" and sym[-1] == "|":
        return sym[1:-1]
    return sym


def strip_names(e):
    """The term without its ! annotations (so :named names are not reused)."""
    while isinstance(e, list) and len(e) >= 2 and e[0] == "!":
        e = e[1]
    if isinstance(e, list):
        return [strip_names(x) for x in e]
    return e


def conjunction(terms):
    terms = [strip_names(t) for t in terms]
    if not terms:
        return "true"
    if len(terms) == 1:
        return terms[0]
    return ["and"] + terms


def atoms(e, out):
    if isinstance(e, list):
        for x in e:
            atoms(x, out)
    else:
        out.add(bare(e))
    return out


# ------------------------------------------------------------------ scripts

class CheckPoint:
    """What is in force at one check-sat: for building a model check."""

    def __init__(self, index, logic, sorts, decls, defs, asserts):
        self.index = index      # position among the script's check-sats
        self.logic = logic
        self.sorts = sorts      # declare-sort commands, in order
        self.decls = decls      # [(bare name, declare command)], in order
        self.defs = defs        # define-fun commands in scope, in order
        self.asserts = asserts  # assertion terms in scope, in order


def command_name(cmd):
    if isinstance(cmd, list) and cmd and not isinstance(cmd[0], list):
        return cmd[0]
    return None


def unsupported_commands(commands):
    return sorted({command_name(c) or show(c) for c in commands
                   if command_name(c) not in SUPPORTED_COMMANDS})


def _count(cmd):
    try:
        return int(cmd[1]) if len(cmd) > 1 else 1
    except ValueError:
        return 1


def check_points(commands):
    """One CheckPoint per check-sat command of the script, in order.

    Declarations are never removed by pop (the interpreter keeps them);
    assertions and, unless :global-declarations is set, define-funs follow
    push and pop.
    """
    logic = None
    sorts = []
    decls = []
    seen = set()
    defs = [[]]
    asserts = [[]]
    global_decls = False
    out = []
    for cmd in commands:
        name = command_name(cmd)
        if name == "set-logic" and len(cmd) > 1:
            logic = cmd[1]
        elif name == "set-option" and len(cmd) > 2 and \
                cmd[1] == ":global-declarations":
            global_decls = cmd[2] == "true"
        elif name in ("declare-sort", "define-sort"):
            sorts.append(cmd)
        elif name in ("declare-fun", "declare-const") and len(cmd) > 1:
            key = bare(cmd[1])
            if key not in seen:
                seen.add(key)
                decls.append((key, cmd))
        elif name == "define-fun":
            (defs[0] if global_decls else defs[-1]).append(cmd)
        elif name == "assert" and len(cmd) > 1:
            asserts[-1].append(cmd[1])
        elif name == "push":
            for _ in range(_count(cmd)):
                defs.append([])
                asserts.append([])
        elif name == "pop":
            for _ in range(_count(cmd)):
                if len(asserts) > 1:
                    defs.pop()
                    asserts.pop()
        elif name in CHECK_COMMANDS:
            # The literals of check-sat-assuming hold for that check alone.
            assumed = cmd[1] if name == "check-sat-assuming" and \
                len(cmd) > 1 and isinstance(cmd[1], list) else []
            out.append(CheckPoint(len(out), logic, list(sorts), list(decls),
                                  [d for f in defs for d in f],
                                  [a for f in asserts for a in f] +
                                  list(assumed)))
        elif name == "exit":
            break
    return out


def read_script(path):
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        return f.read()


# ---------------------------------------------------------------- processes

class Run:
    def __init__(self, rc, out, err, seconds, timed_out):
        self.rc = rc              # None when timed out
        self.out = out
        self.err = err
        self.seconds = seconds
        self.timed_out = timed_out

    def crashed(self):
        return self.rc is not None and self.rc < 0

    def describe(self):
        if self.timed_out:
            return "timeout after %.1f s" % self.seconds
        if self.crashed():
            try:
                return "killed by %s" % signal.Signals(-self.rc).name
            except ValueError:
                return "killed by signal %d" % -self.rc
        return "exit status %d" % self.rc


def run(argv, timeout, stdin_text=None, memory_mb=None):
    """Runs argv with a wall-clock limit; the whole process group is killed
    when time runs out."""
    def limits():
        if memory_mb:
            b = memory_mb * 1024 * 1024
            resource.setrlimit(resource.RLIMIT_AS, (b, b))
    start = time.monotonic()
    p = subprocess.Popen(
        argv, stdin=subprocess.PIPE if stdin_text is not None else
        subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
        start_new_session=True, preexec_fn=limits if memory_mb else None)
    try:
        out, err = p.communicate(
            input=stdin_text.encode("utf-8", "surrogateescape")
            if stdin_text is not None else None, timeout=timeout)
        timed_out = False
    except subprocess.TimeoutExpired:
        try:
            os.killpg(p.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        out, err = p.communicate()
        timed_out = True
    return Run(None if timed_out else p.returncode,
               out.decode("utf-8", "replace"), err.decode("utf-8", "replace"),
               time.monotonic() - start, timed_out)


def answers_of(text):
    """The check-sat answers in tallisk's output, in order."""
    return [ln.strip() for ln in text.splitlines() if ln.strip() in ANSWERS]


def error_lines(text):
    """Error responses in the output, not counting the :status remarks that
    check-sat writes as ordinary output."""
    return [ln for ln in text.splitlines() if ln.startswith("(error ")
            and "check status which says" not in ln]


# ------------------------------------------------------- reference solvers

def find_checkers(choice):
    """[(name, argv builder)] of the reference solvers to use."""
    known = {
        "z3": lambda path, t: ["z3", "-smt2", "-T:%d" % max(1, int(t)), path],
        "cvc5": lambda path, t: ["cvc5", "--lang=smt2",
                                 "--tlimit=%d" % int(t * 1000), path],
    }
    if choice == "none":
        return []
    if choice == "auto":
        for name in ("z3", "cvc5"):
            if shutil.which(name):
                return [(name, known[name])]
        return []
    if choice == "all":
        return [(n, known[n]) for n in ("z3", "cvc5") if shutil.which(n)]
    if choice not in known:
        raise ValueError("unknown checker %s" % choice)
    if not shutil.which(choice):
        return []
    return [(choice, known[choice])]


# ---------------------------------------------------------- own evaluation

class NotEvaluable(Exception):
    """A term the evaluator here has no rule for (it is then left to the
    solvers)."""


def _numeral(tok):
    from fractions import Fraction
    if re.fullmatch(r"[0-9]+", tok):
        return Fraction(int(tok))
    if re.fullmatch(r"[0-9]+\.[0-9]+", tok):
        return Fraction(tok)
    return None


class Evaluator:
    """Evaluates ground terms under a model: Booleans, equality, ite, let,
    uninterpreted sorts (abstract values), defined functions and linear
    arithmetic over numerals. Independent of any solver."""

    def __init__(self, model_defs, script_defs):
        self.funs = {}
        for d in list(model_defs) + list(script_defs):
            self.funs[bare(d[1])] = ([bare(p[0]) for p in d[2]], d[4])
        self.cache = {}

    def call(self, name, args):
        key = (name, tuple(args))
        if key in self.cache:
            return self.cache[key]
        params, body = self.funs[name]
        if len(params) != len(args):
            raise NotEvaluable("%s applied to %d arguments" %
                               (name, len(args)))
        v = self.eval(body, [dict(zip(params, args))])
        self.cache[key] = v
        return v

    def lookup(self, sym, env):
        # A numeral is no symbol: a let-bound |5| does not shadow 5.
        n = _numeral(sym) if not sym.startswith("|") else None
        if n is not None:
            return n
        b = bare(sym)
        for frame in reversed(env):
            if b in frame:
                return frame[b]
        if sym == "true":
            return True
        if sym == "false":
            return False
        n = _numeral(sym)
        if n is not None:
            return n
        if b in self.funs:
            return self.call(b, [])
        raise NotEvaluable("no value for %s" % sym)

    def eval(self, t, env):
        if not isinstance(t, list):
            return self.lookup(t, env)
        if not t or isinstance(t[0], list):
            raise NotEvaluable("cannot evaluate %s" % show(t)[:80])
        h = t[0]
        if h == "!":
            return self.eval(t[1], env)
        if h == "let":
            frame = {bare(b[0]): self.eval(b[1], env) for b in t[1]}
            return self.eval(t[2], env + [frame])
        if h == "as":
            if bare(t[1]).startswith("@"):
                return ("value", bare(t[1]), show(t[2]))
            return self.lookup(t[1], env)
        if h == "ite":
            c = self.eval(t[1], env)
            return self.eval(t[2] if c else t[3], env)
        if h == "and":
            return all([self.eval(x, env) for x in t[1:]])
        if h == "or":
            return any([self.eval(x, env) for x in t[1:]])
        args = [self.eval(x, env) for x in t[1:]]
        if h == "not":
            return not args[0]
        if h == "=>":
            v = args[-1]
            for x in reversed(args[:-1]):
                v = (not x) or v
            return v
        if h == "xor":
            v = args[0]
            for x in args[1:]:
                v = v != x
            return v
        if h == "=":
            return all(args[i] == args[i + 1] for i in range(len(args) - 1))
        if h == "distinct":
            return len(set(args)) == len(args)
        arith = _ARITH.get(h)
        if arith is not None and all(not isinstance(a, (bool, tuple))
                                     for a in args):
            return arith(args)
        if bare(h) in self.funs:
            return self.call(bare(h), args)
        raise NotEvaluable("no rule for %s" % h)


def _chain(op):
    return lambda a: all(op(a[i], a[i + 1]) for i in range(len(a) - 1))


def _minus(a):
    if len(a) == 1:
        return -a[0]
    v = a[0]
    for x in a[1:]:
        v -= x
    return v


def _times(a):
    v = a[0]
    for x in a[1:]:
        v *= x
    return v


def _divide(a):
    v = a[0]
    for x in a[1:]:
        if x == 0:
            raise NotEvaluable("division by zero")
        v /= x
    return v


def _integers(a):
    if any(x.denominator != 1 for x in a):
        raise NotEvaluable("div or mod of a non-integer")


def _div(a):
    # Euclidean: the remainder is never negative.
    _integers(a)
    m, n = a
    if n == 0:
        raise NotEvaluable("division by zero")
    q = m // n if n > 0 else -(m // -n)
    return q if m - n * q >= 0 else q + (1 if n < 0 else -1)


def _mod(a):
    q = _div(a)
    return a[0] - a[1] * q


_ARITH = {
    "+": lambda a: sum(a[1:], a[0]),
    "div": _div,
    "mod": _mod,
    "-": _minus,
    "*": _times,
    "/": _divide,
    "<=": _chain(lambda x, y: x <= y),
    "<": _chain(lambda x, y: x < y),
    ">=": _chain(lambda x, y: x >= y),
    ">": _chain(lambda x, y: x > y),
}


def evaluate_assertions(point, defs):
    """Index of the first assertion of point that the model makes false, or
    None when all hold; raises NotEvaluable."""
    model_defs = [defs[n] for n, _ in point.decls if n in defs]
    missing = [n for n, _ in point.decls if n not in defs]
    if missing:
        raise NotEvaluable("no definition of %s in the model" % missing[0])
    ev = Evaluator(model_defs, point.defs)
    for i, a in enumerate(point.asserts):
        if ev.eval(a, []) is not True:
            return i
    return None


# ------------------------------------------------------------- model checks

CHECK_NAME = "tlsk.model.holds"


class ModelCheckError(Exception):
    """A model that does not satisfy its assertions, or that cannot be read."""


class ModelCheckTimeout(Exception):
    pass


def instrument(commands, sat_indices):
    """Script text that asks for models: :produce-models in front (and no
    set-option turning it off), and after
    every check-sat whose position is in sat_indices a get-model and the
    value of the named conjunction of the assertions in force."""
    points = check_points(commands)
    lines = ["(set-option :produce-models true)"]
    k = 0
    for cmd in commands:
        # A script's own switching off of models would leave nothing to check.
        if (command_name(cmd) == "set-option" and len(cmd) > 2 and
                cmd[1] == ":produce-models" and cmd[2] in ("false", "0")):
            continue
        lines.append(show(cmd))
        if command_name(cmd) in CHECK_COMMANDS:
            if k in sat_indices:
                name = "%s.%d" % (CHECK_NAME, k)
                lines.append("(get-model)")
                lines.append("(define-fun %s () Bool %s)" %
                             (name, show(conjunction(points[k].asserts))))
                lines.append("(get-value (%s))" % name)
            k += 1
        if command_name(cmd) == "exit":
            break
    return "\n".join(lines) + "\n"


def _next_response(text):
    """The next response, passing over "success" and the :status remarks
    of check-sat."""
    while True:
        e, text = parse_first(text)
        if e == "success" or (isinstance(e, list) and e[:1] == ["error"] and
                              "check status which says" in show(e)):
            continue
        return e, text


def split_instrumented_output(text, sat_indices):
    """{check index: (model s-expression, value s-expression)} from the
    output of an instrumented run; raises ModelCheckError when a model or a
    value is missing or unreadable."""
    result = {}
    pos = 0
    k = 0
    while pos < len(text):
        nl = text.find("\n", pos)
        if nl < 0:
            nl = len(text)
        ln = text[pos:nl].strip()
        pos = nl + 1
        if ln not in ANSWERS:
            continue
        if k in sat_indices:
            if ln != "sat":
                raise ModelCheckError(
                    "check-sat %d answered %s when asked for a model" %
                    (k + 1, ln))
            try:
                model, rest = _next_response(text[pos:])
                value, rest = _next_response(rest)
            except SmtSyntaxError as e:
                raise ModelCheckError("unreadable output after check-sat %d:"
                                      " %s" % (k + 1, e))
            if model is None:
                raise ModelCheckError("no model after check-sat %d" % (k + 1))
            if isinstance(model, list) and model[:1] == ["error"]:
                raise ModelCheckError("get-model after check-sat %d failed: "
                                      "%s" % (k + 1, show(model)))
            if value is None:
                raise ModelCheckError("no value of the assertions after "
                                      "check-sat %d" % (k + 1))
            if isinstance(value, list) and value[:1] == ["error"]:
                raise ModelCheckError("evaluating the assertions after "
                                      "check-sat %d failed: %s" %
                                      (k + 1, show(value)))
            result[k] = (model, value)
            pos = len(text) - len(rest)
            # The rest of the line that closed the value.
            nl = text.find("\n", pos)
            pos = len(text) if nl < 0 else nl + 1
        k += 1
    missing = [i + 1 for i in sorted(sat_indices) if i not in result]
    if missing:
        raise ModelCheckError("no model for check-sat %s" %
                              ", ".join(map(str, missing)))
    return result


def model_definitions(model):
    """{bare name: define-fun command} of a get-model response."""
    if not isinstance(model, list):
        raise ModelCheckError("model is not a list: %s" % show(model))
    entries = model[1:] if model[:1] == ["model"] else model
    defs = {}
    for e in entries:
        if not (isinstance(e, list) and len(e) == 5 and e[0] == "define-fun"
                and isinstance(e[2], list)):
            raise ModelCheckError("unexpected model entry: %s" % show(e)[:200])
        defs.setdefault(bare(e[1]), e)
    return defs


def _replace_abstract(e, values, taken):
    """Replaces (as @v S) by a fresh constant per (v, S)."""
    if isinstance(e, list):
        if len(e) == 3 and e[0] == "as" and isinstance(e[1], str) and \
                bare(e[1]).startswith("@"):
            key = (bare(e[1]), show(e[2]))
            if key not in values:
                n = len(values)
                while "tlsk.value.%d" % n in taken:
                    n += 1
                values[key] = ("tlsk.value.%d" % n, e[2])
                taken.add(values[key][0])
            return values[key][0]
        return [_replace_abstract(x, values, taken) for x in e]
    if bare(e).startswith("@"):
        raise ModelCheckError("abstract value %s without its sort" % e)
    return e


def substituted_script(point, defs, enumerate_sorts=False):
    """The script that must be unsat when the model satisfies the
    assertions of point.

    Abstract values become fresh constants, pairwise distinct. With
    enumerate_sorts (for reference solvers), an uninterpreted sort without
    arguments becomes a datatype whose constructors are its values, so the
    check is plain evaluation even where function tables nest deeply; the
    logic is then ALL.
    """
    taken = set()
    for a in point.asserts:
        atoms(a, taken)
    for _, d in point.decls:
        atoms(d, taken)
    values = {}
    model_defs = []
    for name, decl in point.decls:
        d = defs.get(name)
        if d is None:
            model_defs.append(decl)   # unconstrained: must hold for any value
        else:
            model_defs.append(_replace_abstract(d, values, taken))
    by_sort = {}
    for (v, sort_text), (cname, sort) in values.items():
        by_sort.setdefault(sort_text, []).append(cname)
    out = []
    will_enumerate = enumerate_sorts and any(
        command_name(s) == "declare-sort" and len(s) == 3 and s[2] == "0"
        and show(s[1]) in by_sort for s in point.sorts)
    if will_enumerate:
        out.append("(set-logic ALL)")
    elif point.logic:
        out.append("(set-logic %s)" % point.logic)
    enumerated = set()
    for s in point.sorts:
        if enumerate_sorts and command_name(s) == "declare-sort" and \
                len(s) == 3 and s[2] == "0" and show(s[1]) in by_sort:
            name = show(s[1])
            enumerated.add(name)
            out.append("(declare-datatypes ((%s 0)) ((%s)))" % (
                name, " ".join("(%s)" % c for c in by_sort[name])))
        else:
            out.append(show(s))
    for (v, sort_text), (cname, sort) in values.items():
        if sort_text not in enumerated:
            out.append("(declare-fun %s () %s)" % (cname, show(sort)))
    for sort_text, names in by_sort.items():
        if sort_text not in enumerated and len(names) > 1:
            out.append("(assert (distinct %s))" % " ".join(names))
    out += [show(d) for d in model_defs]
    out += [show(d) for d in point.defs]
    out.append("(assert (not %s))" % show(conjunction(point.asserts)))
    out.append("(check-sat)")
    return "\n".join(out) + "\n"


def check_models(tallisk_of, commands, sat_indices, checkers, timeout,
                 memory_mb=None, keep_dir=None, label="script"):
    """Checks the model of every check-sat in sat_indices (0-based positions
    among the script's check-sats). tallisk_of(path) gives the command line
    that runs tallisk on a script file. Returns notes on what was checked
    (a solver that ran out of time on a check script is noted there);
    raises ModelCheckError on a bad model and ModelCheckTimeout when the
    run that prints the models ran out of time."""
    if not sat_indices:
        return []
    sat_indices = set(sat_indices)
    points = check_points(commands)
    path = _write_check(instrument(commands, sat_indices), keep_dir, label,
                        "models")
    try:
        r = run(tallisk_of(path), timeout, memory_mb=memory_mb)
    finally:
        if not keep_dir:
            os.unlink(path)
    if r.timed_out:
        raise ModelCheckTimeout("run asking for models: " + r.describe())
    if r.crashed():
        raise ModelCheckError("run asking for models: %s\n%s" %
                              (r.describe(), r.err[-2000:]))
    try:
        parts = split_instrumented_output(r.out, sat_indices)
    except ModelCheckError as e:
        raise ModelCheckError("%s\n--- output ---\n%s" % (e, r.out[-3000:]))
    notes = []
    for k in sorted(sat_indices):
        model, value = parts[k]
        expect = [["%s.%d" % (CHECK_NAME, k), "true"]]
        if value != expect:
            raise ModelCheckError(
                "check-sat %d: tallisk's model evaluates the assertions to "
                "%s, not true" % (k + 1, show(value)))
        defs = model_definitions(model)
        try:
            bad = evaluate_assertions(points[k], defs)
            how = ["evaluation", "own evaluation"]
        except NotEvaluable as e:
            bad = None
            how = ["evaluation", "no own evaluation: %s" % e]
        if bad is not None:
            raise ModelCheckError(
                "check-sat %d: the model makes assertion %d false: %s" %
                (k + 1, bad + 1, show(points[k].asserts[bad])[:300]))
        path = _write_check(substituted_script(points[k], defs), keep_dir,
                            label, "check%d" % (k + 1))
        ref_path = None
        if checkers:
            ref_path = _write_check(
                substituted_script(points[k], defs, enumerate_sorts=True),
                keep_dir, label, "check%d.ref" % (k + 1))
        try:
            verdicts = [("tallisk", tallisk_of(path), path)]
            for name, argv_of in checkers:
                verdicts.append((name, argv_of(ref_path, timeout), ref_path))
            for name, argv, script in verdicts:
                c = run(argv, timeout,
                        memory_mb=memory_mb if name == "tallisk" else None)
                got = answers_of(c.out)
                errors = error_lines(c.out)
                if got == ["unsat"] and not errors:
                    how.append(name)
                    continue
                where = " (check script %s)" % script if keep_dir else ""
                # z3 under -T answers "timeout" itself, often just before
                # our own limit would end it.
                gave_up = c.timed_out or c.out.strip() == "timeout"
                if (gave_up or got == ["unknown"]) and not errors:
                    # Said nothing false; the evaluations above hold.
                    notes.append("check-sat %d: model check by %s: %s" %
                                 (k + 1, name, "unknown" if got else
                                  c.describe() if c.timed_out else
                                  "its own time limit"))
                    continue
                if errors:
                    raise ModelCheckError(
                        "check-sat %d: %s rejects the model-check script%s: "
                        "%s" % (k + 1, name, where, errors[0][:500]))
                if got == ["sat"]:
                    raise ModelCheckError(
                        "check-sat %d: %s finds that the model violates the "
                        "assertions%s" % (k + 1, name, where))
                raise ModelCheckError(
                    "check-sat %d: model check by %s failed (%s)%s:\n%s\n%s"
                    % (k + 1, name, c.describe(), where,
                       c.out[-1500:].strip(), c.err[-1500:].strip()))
            notes.append("check-sat %d: model holds (%s)" %
                         (k + 1, ", ".join(how)))
        finally:
            if not keep_dir:
                os.unlink(path)
                if ref_path:
                    os.unlink(ref_path)
    return notes


def _write_check(script, keep_dir, label, what):
    if keep_dir:
        os.makedirs(keep_dir, exist_ok=True)
        safe = re.sub(r"[^A-Za-z0-9_.-]", "_", label)
        path = os.path.join(keep_dir, "%s.%s.smt2" % (safe, what))
        with open(path, "w", encoding="utf-8", errors="surrogateescape") as f:
            f.write(script)
        return path
    fd, path = tempfile.mkstemp(prefix="tallisk-model-", suffix=".smt2")
    with os.fdopen(fd, "w", encoding="utf-8", errors="surrogateescape") as f:
        f.write(script)
    return path
