#!/usr/bin/env python3
"""Differential testing of tallisk against a reference solver (z3).

Generates random small SMT-LIB 2 scripts in QF_BOOL (written as QF_UF with
Booleans only), QF_UF, QF_LRA, QF_LIA, QF_UFLRA, QF_AX, the arithmetic
logics with functions and arrays (QF_UFLIA, QF_ALIA, QF_AUFLIA, QF_AUFLIRA,
QF_ALRA, QF_AUFLRA, and ALL read as QF_AUFLIRA) and the difference logics QF_IDL, QF_RDL, QF_UFIDL and
QF_UFRDL (from difflogic_gen.py), runs
tallisk and the reference on each under a time limit, and reports

  crash       tallisk killed by a signal or exiting without an answer
  error       an error response on a script the reference accepts
  disagree    sat against unsat at the same check-sat
  bad-model   a sat model that fails the check (own evaluation, tallisk's
              evaluation of the assertions, the reference on the
              substituted script)
  bad-value   get-value or get-assignment answers that differ from the
              model's own values
  assign-unknown
              get-assignment answering unknown for a named term

Besides random formulas the scripts hold probes: two spellings of one
value under the same function, equated; negated in a frame of their own
they must be unsat. Some shapes come on purpose, since they meet many
parts of the solver at once: Bool terms (distinct of three or more
arguments, nested distinct, equalities, connectives, Bool reads) as
arguments of functions and as indices and elements of arrays; Bool atoms
met again in later frames; arrays of arrays; push and pop of two frames
and of none; definitions that outlive pop (:global-declarations); numerals
at and beyond 64 bits, spelled with trailing zeros or as fractions not in
lowest terms, integers with leading zeros; names between bars (|x1| for
x1; names with a blank, the empty name ||, numerals such as |5|);
definitions (= p t) that invite substitutions before
later checks, some beside (= y x) with an application of x equated to a
value holding the same application of y; lets that bind a let variable,
a parameter or a declared constant again for their body; define-funs whose names come again, with new bodies, after
pop removed them; :named names on closed Bool subterms (which
preprocessing may take away), given again to other terms after pop; chains (= p q r) of Bool terms; and declarations, after a model was printed, of the names
that models give to the parameters of function tables; in the logics
with functions, now and then sorts with parameters, (L0 U0), (L0 Bool),
(L0 (L0 U0)), (P0 U0 Bool).

A bare (simplify) now and then preprocesses the pending assertions before
the next check (the reference does not see it).

Checks come as check-sat and as check-sat-assuming over Bool constants
(declared or defined, true, false) and their negations, sometimes with a
literal twice or beside its negation, rarely with none. Logics without
models (QF_AX and the other array logics) are compared on their answers
and on get-assignment: the assertions in force with the named terms fixed
to the answered values must be satisfiable for the reference (unknown
values, of terms that preprocessing took away, are left free, unless the
term is asserted or the assertions in force decide its value).

Unknown answers and timeouts are ignored. Each failing script is shrunk
(assertions and subterms dropped while the same kind of failure remains)
and, with --keep DIR, saved there with the original beside it.

Usage: random-diff.py --tallisk BIN [--seed N] [--count N]
                      [--logic L[,L...]|all] [--size N] [--timeout S] [--keep DIR]
                      [--shrink-max N] [--no-shrink] [--minutes M]
                      [--tallisk-option OPT]... [--assignments-without-models]
                      [--no-frames] [FILE...]
With FILEs, those scripts are checked (and shrunk) instead of random ones.
With --minutes, no new script is started after M minutes (--count still
bounds the run); the summary counts the scripts and answers compared,
and the checks answered unknown where the reference decided.
Each --tallisk-option OPT puts (set-option OPT) before every script that
tallisk reads (not the reference): other searches (":ghost-vars 1",
":pure-lookahead 1"), no substitutions, proof recording.
With --no-frames (set by the option ":incremental 0", which refuses push
and pop), scripts have no push and pop; negated tautologies are assumed by
check-sat-assuming instead of asserted in a frame of their own.
With --assignments-without-models, get-assignment in the logics with models
is also checked with :produce-models false, as in the logics without: the
answers then come from the search and the assertions alone.
"""

import argparse
import os
import random
import re
import sys
import tempfile
import time

sys.dont_write_bytecode = True   # keep the source tree clean
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "test", "regress"))
import smt2check  # noqa: E402
from smt2check import show  # noqa: E402
from difflogic_gen import DiffGen  # noqa: E402

# What each logic offers the generator: uninterpreted sorts and functions,
# reals, arrays; and whether tallisk prints models in it. Add a logic here
# and give its vocabulary to Gen.
LOGIC_TRAITS = {
    "QF_BOOL": {},
    "QF_UF": {"uf": True},
    "QF_LRA": {"real": True},
    "QF_LIA": {"int": True},
    "QF_UFLRA": {"uf": True, "real": True},
    "QF_AX": {"arrays": True, "models": False},
    # Integers combined with functions and arrays (array models are refused).
    "QF_UFLIA": {"uf": True, "int": True},
    "QF_ALIA": {"arrays": True, "int": True, "models": False},
    "QF_AUFLIA": {"uf": True, "arrays": True, "int": True, "models": False},
    "QF_AUFLIRA": {"uf": True, "arrays": True, "int": True, "real": True,
                   "models": False},
    "QF_ALRA": {"arrays": True, "real": True, "models": False},
    "QF_AUFLRA": {"uf": True, "arrays": True, "real": True, "models": False},
    # Read as QF_AUFLIRA.
    "ALL": {"uf": True, "arrays": True, "int": True, "real": True,
            "models": False},
    # Generated by DiffGen (difflogic_gen.py), not by Gen.
    "QF_IDL": {"difference": True},
    "QF_RDL": {"difference": True},
    "QF_UFIDL": {"difference": True, "uf": True},
    "QF_UFRDL": {"difference": True, "uf": True},
}
LOGICS = tuple(LOGIC_TRAITS)
NO_MODEL_LOGICS = {l for l, t in LOGIC_TRAITS.items()
                   if not t.get("models", True)}
QUERIES = ("get-value", "get-assignment")

# Names that models give to the parameters of function tables, and the
# ones get-model renames them to; a script may declare them afterwards.
FORMAL_NAMES = ("x0", "x1", "x2", "x3", "r0", "r1", "x!0", "x!1", "y!0")


# Magnitudes around the 64-bit limit and past it.
BIG_NUMERALS = (2 ** 62 + 1, 2 ** 63 - 1, 2 ** 63, 2 ** 64 + 3, 10 ** 20 + 7)


def is_array(sort):
    return sort.startswith("(Array")


# ---------------------------------------------------------------- generator

class Gen:
    """One random script. Every name is unique over the whole script, so
    scopes (define-fun, push/pop) never shadow; a let binds a name again
    on purpose now and then."""

    def __init__(self, rng, logic, size, frames=True):
        self.r = rng
        # Draws that decide whether a newer shape comes at all: scripts
        # without it stay as they were before the shape was added.
        # (The state's numbers only: the hash of None differs between runs.)
        self.side = random.Random(hash(rng.getstate()[1]))
        self.logic = logic
        self.size = size
        # Without frames (for :incremental 0): no push and pop.
        self.frames = frames
        traits = LOGIC_TRAITS[logic]
        self.uf = traits.get("uf", False)
        self.real = traits.get("real", False)
        self.int = traits.get("int", False)
        self.arrays = traits.get("arrays", False)
        self.models = traits.get("models", True)
        self.consts = {}      # sort -> [names]
        self.funs = []        # (name, [arg sorts], result sort)
        self.defs = [[]]      # per frame: (name, [arg sorts], result sort)
        self.popped = []      # definitions that pop removed: names to reuse
        self.global_decls = False  # definitions survive pop
        self.sorts = ["Bool"]
        self.array_sorts = {}  # array sort -> (index sort, element sort)
        self.fresh = 0
        self.names = []       # :named names given so far
        self.name_frames = [[]]  # per frame: the names given in it
        self.popped_names = []   # names that pop removed: to give again
        self.declared = set()  # every declared or defined name
        self.recent = []      # closed Bool atoms, met again later
        self.naming = False   # names may go on closed Bool subterms
        # Arrays over Bool indices, several of one sort, and a function over
        # them: (sort, names, function or None). They have few values, so
        # arrays told apart only through functions can be too many.
        self.family = None

    def name(self, prefix):
        self.fresh += 1
        n = "%s%d" % (prefix, self.fresh)
        self.declared.add(n)
        return n

    def coin(self, p):
        return self.r.random() < p

    # ---- declarations
    def declarations(self):
        out = ["(set-logic %s)" % ("QF_UF" if self.logic == "QF_BOOL"
                                   else self.logic)]
        if self.coin(0.1):
            self.global_decls = True
            out.insert(0, "(set-option :global-declarations true)")
        if self.uf:
            for i in range(self.r.randint(1, 2)):
                s = "U%d" % i
                self.sorts.append(s)
                out.append("(declare-sort %s 0)" % s)
        if self.real:
            self.sorts.append("Real")
        if self.int:
            self.sorts.append("Int")
        if self.uf and self.side.random() < 0.25:
            out += self.parametric_sorts()
        if self.arrays:
            out += self.array_declarations()
        for s in self.sorts:
            n = self.r.randint(2, 3 + self.size // 3)
            if s == "Bool" and self.logic != "QF_BOOL":
                n = self.r.randint(1, 3)
            if is_array(s):
                n = self.r.randint(1, 2)
            self.consts[s] = []
            for _ in range(n):
                c = self.name({"Bool": "p", "Real": "x", "Int": "n"}.get(s, "c"))
                if self.coin(0.05):
                    c = self.quoted_name(c)
                self.consts[s].append(c)
                form = "declare-const %s" if self.coin(0.2) else \
                    "declare-fun %s ()"
                out.append("(%s %s)" % (form % c, s))
        if self.uf:
            for _ in range(self.r.randint(1, 2 + self.size // 4)):
                arity = self.r.randint(1, 3)
                args = [self.r.choice(self.sorts) for _ in range(arity)]
                res = self.r.choice(self.sorts)
                f = self.name("f")
                self.funs.append((f, args, res))
                out.append("(declare-fun %s (%s) %s)" %
                           (f, " ".join(args), res))
        if self.arrays and self.coin(0.6):
            out += self.bool_index_family()
        return out

    def parametric_sorts(self):
        """Sorts with parameters, instantiated over the sorts so far (Bool
        among them) and over themselves: (L0 U0), (L0 Bool), (L0 (L0 U0)),
        (P0 U0 Bool)."""
        out = ["(declare-sort L0 1)"]
        base = list(self.sorts)
        inst = ["(L0 %s)" % self.r.choice(base)]
        if self.coin(0.5):
            inst.append("(L0 %s)" % inst[0])
        if self.coin(0.4):
            out.append("(declare-sort P0 2)")
            inst.append("(P0 %s %s)" % (self.r.choice(base),
                                        self.r.choice(base + inst)))
        for s in inst:
            if s not in self.sorts:
                self.sorts.append(s)
        return out

    def bool_index_family(self):
        """Two to six arrays of one sort over Bool indices (rarely over
        arrays from Bool to Bool), with a function from them when the logic
        has functions."""
        out = []
        plain = [s for s in self.sorts if not is_array(s)]
        elem = self.r.choice(plain + ["Bool"] * len(plain))
        if self.coin(0.15):
            # Arrays of arrays over Bool indices.
            e = self.r.choice(plain)
            inner = "(Array Bool %s)" % e
            if inner not in self.array_sorts:
                self.array_sorts[inner] = ("Bool", e)
                self.sorts.append(inner)
                c = self.name("c")
                self.consts[inner] = [c]
                out.append("(declare-fun %s () %s)" % (c, inner))
            elem = inner
        idx = "Bool"
        if self.coin(0.1):
            # Indices that are arrays over Bool indices: four of them.
            idx = "(Array Bool Bool)"
            if idx not in self.array_sorts:
                self.array_sorts[idx] = ("Bool", "Bool")
                self.sorts.append(idx)
                self.consts[idx] = []
                for _ in range(self.r.randint(2, 4)):
                    c = self.name("c")
                    self.consts[idx].append(c)
                    out.append("(declare-fun %s () %s)" % (c, idx))
        srt = "(Array %s %s)" % (idx, elem)
        if srt not in self.array_sorts:
            self.array_sorts[srt] = (idx, elem)
            self.sorts.append(srt)
        names = self.consts.setdefault(srt, [])
        # (Array Bool Bool) has four values: five arrays are too many.
        for _ in range(self.r.randint(4, 6) if elem == "Bool" else
                       self.r.randint(2, 4)):
            c = self.name("b")
            names.append(c)
            out.append("(declare-fun %s () %s)" % (c, srt))
        fun = None
        if self.uf:
            fun = self.name("g")
            res = self.r.choice(plain)
            self.funs.append((fun, [srt], res))
            out.append("(declare-fun %s (%s) %s)" % (fun, srt, res))
        self.family = (srt, names, fun)
        return out

    def family_assertion(self, depth):
        """Arrays of the family told apart through their function, equal
        at some indices, or counted by distinct."""
        srt, names, fun = self.family
        idx, elem = self.array_sorts[srt]
        d = max(1, depth - 2)

        def array():
            if self.coin(0.75):
                return self.r.choice(names)
            return self.array(srt, [], d)

        def index():
            if idx != "Bool":
                return self.term(idx, [], d)
            if self.coin(0.6):
                return self.r.choice(["true", "false"])
            return self.arg("Bool", [], d)
        def arrays():
            # Mostly different names: a repeated one makes distinct false.
            n = self.r.randint(2, len(names))
            out = self.r.sample(names, n)
            if self.coin(0.3):
                out.append(array())
            return out
        k = self.r.randint(0, 5)
        if k == 0 and fun:
            apps = ["(%s %s)" % (fun, a) for a in arrays()]
            return "(assert (distinct %s))" % " ".join(apps)
        if k == 1 and fun:
            a, b = array(), array()
            op = "distinct" if self.coin(0.8) else "="
            return "(assert (%s (%s %s) (%s %s)))" % (op, fun, a, fun, b)
        if k in (1, 2, 3):
            a, b = array(), array()
            reads = []
            both = idx == "Bool" and self.coin(0.5)
            for i in (["true", "false"] if both else [index()]):
                reads.append("(= (select %s %s) (select %s %s))" %
                             (a, i, b, i))
            return "(assert %s)" % (reads[0] if len(reads) == 1 else
                                    "(and %s)" % " ".join(reads))
        if k == 4:
            a = array()
            return "(assert (= (select %s %s) %s))" % (
                a, index(), self.term(elem, [], d))
        op = "distinct" if self.coin(0.7) else "="
        return "(assert (%s %s))" % (op, " ".join(arrays()))

    def array_declarations(self):
        """Index and element sorts, and array sorts over them: Bool
        elements and Bool indices on purpose."""
        out = []
        if not self.uf and (self.int or self.real):
            # No uninterpreted sorts in these logics: arrays over numbers.
            idx = elem = "Int" if self.int else "Real"
        else:
            idx, elem = "I0", "E0"
            for srt in (idx, elem):
                self.sorts.append(srt)
                out.append("(declare-sort %s 0)" % srt)
        shapes = [(idx, elem), (idx, "Bool"), ("Bool", "Bool"),
                  ("Bool", elem), (idx, idx)]
        if self.int and self.uf:
            shapes[2:2] = [("Int", "Int"), ("Int", elem), (idx, "Int")]
        if self.real and self.uf:
            shapes[2:2] = [("Real", "Real"), ("Real", elem), (idx, "Real")]
        chosen = [shapes[0], shapes[1]] + self.r.sample(shapes[2:],
                                                        self.r.randint(1, 2))
        if self.coin(0.3):
            # Arrays of arrays: reads that are arrays, stores of stores.
            chosen.append((idx, "(Array %s %s)" % shapes[0]))
        for i, e in chosen:
            srt = "(Array %s %s)" % (i, e)
            self.array_sorts[srt] = (i, e)
            self.sorts.append(srt)
        return out

    def quoted_name(self, plain):
        """A name that is written between bars: with a blank, the empty
        name, or a numeral (a symbol apart from the numeral)."""
        if "||" not in self.declared and self.coin(0.2):
            q = "||"
        elif self.coin(0.5):
            q = "|%d|" % self.fresh
        else:
            q = "|%s w|" % plain
        self.declared.add(q)
        return q

    def late_declaration(self):
        """A declaration after earlier checks (and the models printed after
        them) under a name that models give to table parameters."""
        free = [n for n in FORMAL_NAMES if n not in self.declared]
        if not free:
            return []
        n = self.r.choice(free)
        self.declared.add(n)
        plain = [s for s in self.sorts if not is_array(s)]
        if self.uf and self.coin(0.3):
            args = [self.r.choice(plain) for _ in range(self.r.randint(1, 2))]
            res = self.r.choice(plain)
            self.funs.append((n, args, res))
            return ["(declare-fun %s (%s) %s)" % (n, " ".join(args), res)]
        srt = self.r.choice(self.sorts)
        self.consts.setdefault(srt, []).append(n)
        return ["(declare-fun %s () %s)" % (n, srt)]

    def definition(self, depth):
        """(= c t) with c a constant: the kind of fact the solver turns into
        a substitution, whose effect later checks must keep."""
        cyclic = self.cyclic_definition(depth)
        if cyclic is not None:
            return cyclic
        srt = self.r.choice(self.sorts)
        c = self.r.choice(self.consts[srt])
        t = self.term(srt, [], depth)
        if srt == "Bool" and self.coin(0.5):
            t = self.bool_arg([], depth)
        return "(assert (= %s %s))" % (c, t)

    def cyclic_definition(self, depth):
        """Now and then (= y x) beside (= (f .. x ..) v), v holding
        (f .. y ..): the application's value leads back to it only once y
        is replaced by x, a cycle the substitutions must cut without losing
        the equality. None when no function fits."""
        fs = [f for f in self.funs
              if f[1] and any(len(self.consts.get(s, [])) > 1 for s in f[1])]
        if not fs or not self.coin(0.12):
            return None
        name, args, res = self.r.choice(fs)
        i = self.r.choice([k for k, s in enumerate(args)
                           if len(self.consts.get(s, [])) > 1])
        x, y = self.r.sample(self.consts[args[i]], 2)
        rest = [self.term(s, [], depth - 1) for s in args]
        key = "(%s %s)" % (name, " ".join(rest[:i] + [x] + rest[i + 1:]))
        back = "(%s %s)" % (name, " ".join(rest[:i] + [y] + rest[i + 1:]))
        other = self.term(res, [], depth - 1)
        if res in ("Int", "Real") and self.coin(0.6):
            three = "3" if res == "Int" else "3.0"
            value = "(+ (* %s %s) %s)" % (three, back, other)
        else:
            cond = self.term("Bool", [], depth - 1)
            value = "(ite %s %s %s)" % (cond, back, other)
        return "(assert (= %s %s))\n(assert (= %s %s))" % (y, x, key, value)

    # ---- terms
    def callables(self, sort):
        fs = [f for f in self.funs if f[2] == sort]
        for frame in self.defs:
            fs += [d for d in frame if d[2] == sort]
        return fs

    def leaf(self, sort, env):
        opts = list(self.consts.get(sort, []))
        opts += [v for v, s in env if s == sort] * 2
        if sort == "Bool" and self.coin(0.05):
            return self.r.choice(["true", "false"])
        if sort == "Real" and self.coin(0.3):
            # A bare numeral would be an Int where the logic has both.
            return self.constant(decimal=True)
        if sort == "Int" and self.coin(0.3):
            return self.integer()
        t = self.r.choice(opts)
        if self.coin(0.02) and not t.startswith("|"):
            t = "|%s|" % t   # the same symbol
        return t

    def small(self):
        """A small magnitude, rarely one at or beyond 64 bits, where
        machine-word arithmetic must give way to big numbers."""
        if self.coin(0.02):
            return self.r.choice(BIG_NUMERALS)
        return self.r.choice([0, 1, 1, 2, 3, 5, 7, 10, 100])

    def constant(self, nonzero=False, decimal=False):
        # With Int in the logic too, a plain numeral would be an Int.
        decimal = decimal or self.int
        k = self.small()
        if nonzero and k == 0:
            k = 2
        form = self.r.randint(1 if decimal else 0, 3)
        # Spellings of one value that the reader must take alike: trailing
        # zeros, fractions not in lowest terms, wide ones among them.
        zeros = "0" * self.r.choice([1, 3, 25]) if self.coin(0.1) else ""
        scale = self.r.choice([3, 10 ** 20]) if self.coin(0.1) else 1
        if decimal and form == 3:
            return "(/ %d.0%s %d.0)" % ((k if k else 1) * scale, zeros,
                                        self.r.choice([2, 3, 7]) * scale)
        if form == 0:
            t = str(k) if self.coin(0.95) else "0%d" % k
        elif form == 1:
            t = "%d.0%s" % (k, zeros)
        elif form == 2:
            t = "%d.%s%s" % (k, self.r.choice(["5", "5", "25", "125", "05"]),
                             zeros)
        else:
            t = "(/ %d %d)" % ((k if k else 1) * scale,
                               self.r.choice([2, 3, 7]) * scale)
        if self.coin(0.3) and t not in ("0", "0.0"):
            t = "(- %s)" % t
        return t

    def integer(self, nonzero=False):
        k = self.small()
        if nonzero and k == 0:
            k = 3
        t = str(k) if self.coin(0.95) else "0%d" % k  # leading zeros
        return "(- %s)" % t if k and self.coin(0.3) else t

    def app(self, f, env, depth):
        name, args, _ = f
        if not args:
            return name
        return "(%s %s)" % (name, " ".join(self.arg(s, env, depth - 1)
                                           for s in args))

    def arg(self, sort, env, depth):
        """A term in argument position: Bool ones often compound."""
        if sort == "Bool" and self.coin(0.5):
            return self.bool_arg(env, depth)
        return self.term(sort, env, depth)

    def bool_arg(self, env, depth):
        """A compound Bool term, of the shapes that stand as arguments of
        functions and as indices and elements of arrays."""
        r = self.r
        d = depth - 1
        if depth <= 0:
            return self.leaf("Bool", env)
        plain = [s for s in self.sorts if s != "Bool" and not is_array(s)]
        k = r.randint(0, 7)
        if k == 0 and plain:
            s = r.choice(plain)
            return "(distinct %s)" % " ".join(self.term(s, env, d)
                                              for _ in range(r.randint(3, 4)))
        if k == 1:
            # Nested: a distinct term among the arguments of another.
            if plain and self.coin(0.5):
                s = r.choice(plain)
                inner = "(distinct %s %s)" % (self.term(s, env, d),
                                              self.term(s, env, d))
            else:
                inner = self.bool_arg(env, d)
            return "(distinct %s %s)" % (inner, self.term("Bool", env, d))
        if k == 2 and plain:
            s = r.choice(plain)
            return "(= %s %s)" % (self.term(s, env, d), self.term(s, env, d))
        if k == 3:
            return "(not %s)" % self.bool_arg(env, d)
        if k == 4:
            op = r.choice(["and", "or", "xor", "=>", "="])
            return "(%s %s %s)" % (op, self.term("Bool", env, d),
                                   self.term("Bool", env, d))
        if k == 5 and self.readers("Bool"):
            return self.select("Bool", env, depth)
        if k == 6 and self.recent and not env:
            return self.r.choice(self.recent)
        return self.term("Bool", env, depth)

    def readers(self, sort):
        return [a for a, (_, e) in self.array_sorts.items() if e == sort]

    def select(self, sort, env, depth):
        a = self.r.choice(self.readers(sort))
        idx = self.array_sorts[a][0]
        t = "(select %s %s)" % (self.term(a, env, depth - 1),
                                self.arg(idx, env, depth - 1))
        if sort == "Bool":
            self.remember(t, env)
        return t

    def array(self, sort, env, depth):
        idx, elem = self.array_sorts[sort]
        if self.coin(0.25):
            return self.leaf(sort, env)
        return "(store %s %s %s)" % (self.term(sort, env, depth - 1),
                                     self.arg(idx, env, depth - 1),
                                     self.arg(elem, env, depth - 1))

    def remember(self, t, env):
        """Keeps a Bool term without let variables for later frames."""
        if env or len(t) > 200 or "(!" in t:
            return
        self.recent.append(t)
        if len(self.recent) > 24:
            self.recent.pop(0)

    def term(self, sort, env, depth):
        if depth <= 0 or self.coin(0.15):
            return self.leaf(sort, env)
        r = self.r
        if self.coin(0.08):
            return self.let(sort, env, depth)
        if self.coin(0.1):
            c = self.term("Bool", env, depth - 1)
            return "(ite %s %s %s)" % (c, self.term(sort, env, depth - 1),
                                       self.term(sort, env, depth - 1))
        fs = self.callables(sort)
        if fs and self.coin(0.25):
            return self.app(r.choice(fs), env, depth)
        if self.readers(sort) and self.coin(0.3):
            return self.select(sort, env, depth)
        if sort == "Bool":
            return self.boolean(env, depth)
        if sort == "Real":
            return self.linear(env, depth)
        if sort == "Int":
            return self.linear_int(env, depth)
        if is_array(sort):
            return self.array(sort, env, depth)
        return self.leaf(sort, env)

    def let(self, sort, env, depth):
        binds = []
        new = []
        for _ in range(self.r.randint(1, 2)):
            s = self.r.choice(self.sorts)
            v = self.name("v")
            # Now and then a name bound again: a let variable around, a
            # parameter or a declared constant, shadowed for the body (of
            # the same sort, so a body without the let still reads).
            taken = [n for n, _ in new]
            outer = [n for n, ns in env if ns == s and n not in taken]
            outer += [c for c in self.consts.get(s, [])
                      if c not in taken and c not in outer]
            if outer and self.coin(0.15):
                v = self.r.choice(outer)
            binds.append("(%s %s)" % (v, self.term(s, env, depth - 1)))
            new.append((v, s))
        return "(let (%s) %s)" % (" ".join(binds),
                                  self.term(sort, env + new, depth - 1))

    def equivalent(self, sort, env, depth):
        """Two spellings of one value: congruence and rewriting must treat
        them alike."""
        d = depth - 1
        if sort == "Bool":
            a, b = self.term("Bool", env, d), self.term("Bool", env, d)
            return self.r.choice([
                ("(xor %s %s)" % (a, b), "(not (= %s %s))" % (a, b)),
                ("(and %s %s)" % (a, b), "(and %s %s)" % (b, a)),
                ("(=> %s %s)" % (a, b), "(or (not %s) %s)" % (a, b)),
                (a, "(not (not %s))" % a),
                ("(distinct %s %s)" % (a, b), "(xor %s %s)" % (a, b)),
                ("(ite %s %s false)" % (a, b), "(and %s %s)" % (a, b))])
        if self.array_sorts and self.coin(0.3):
            # Read over write at the written index.
            arrs = [a for a, (_, e) in self.array_sorts.items() if e == sort]
            if arrs:
                a = self.r.choice(arrs)
                i = self.arg(self.array_sorts[a][0], env, d)
                v = self.arg(sort, env, d)
                return ("(select (store %s %s %s) %s)" %
                        (self.term(a, env, d), i, v, i), v)
        if sort == "Int":
            a, b = self.term("Int", env, d), self.term("Int", env, d)
            k = self.integer(nonzero=True)
            return self.r.choice([
                ("(+ %s %s)" % (a, b), "(+ %s %s)" % (b, a)),
                ("(* 2 %s)" % a, "(+ %s %s)" % (a, a)),
                (a, "(- (- %s))" % a),
                (a, "(+ (* %s (div %s %s)) (mod %s %s))" % (k, a, k, a, k)),
                ("(mod %s %s)" % (a, k), "(mod (+ %s %s) %s)" % (a, k, k))])
        if sort == "Real":
            a, b = self.term("Real", env, d), self.term("Real", env, d)
            # Beside Int, a plain numeral would be an Int.
            n = ".0" if self.int else ""
            return self.r.choice([
                ("(+ %s %s)" % (a, b), "(+ %s %s)" % (b, a)),
                ("(* 2%s %s)" % (n, a), "(+ %s %s)" % (a, a)),
                (a, "(- (- %s))" % a),
                ("(- %s %s)" % (a, b), "(+ %s (* (- 1%s) %s))" % (a, n, b)),
                ("(/ %s 2%s)" % (a, n), "(* 0.5 %s)" % a)])
        if is_array(sort) and self.coin(0.6):
            return self.equivalent_arrays(sort, env, d)
        c = self.term("Bool", env, d)
        a, b = self.term(sort, env, d), self.term(sort, env, d)
        return ("(ite %s %s %s)" % (c, a, b),
                "(ite (not %s) %s %s)" % (c, b, a))

    def equivalent_arrays(self, sort, env, d):
        """Two writes that give the same array: a read written back, a
        write overwritten at the same index, two writes in either order
        where their indices differ."""
        idx, elem = self.array_sorts[sort]
        a = self.term(sort, env, d)
        i = self.arg(idx, env, d)
        x = self.arg(elem, env, d)
        k = self.r.randint(0, 2)
        if k == 0:
            return ("(store %s %s (select %s %s))" % (a, i, a, i), a)
        y = self.arg(elem, env, d)
        if k == 1:
            return ("(store (store %s %s %s) %s %s)" % (a, i, x, i, y),
                    "(store %s %s %s)" % (a, i, y))
        j = self.arg(idx, env, d)
        return ("(store (store %s %s %s) %s %s)" % (a, i, x, j, y),
                "(ite (= %s %s) (store %s %s %s) (store (store %s %s %s) "
                "%s %s))" % (i, j, a, j, y, a, j, y, i, x))

    def probe(self, env, depth):
        """A Boolean that is true in every model: equal arguments give equal
        applications, equal spellings equal values."""
        # Its parts come twice: a name in them would be given twice.
        naming, self.naming = self.naming, False
        try:
            return self.probe_term(env, depth)
        finally:
            self.naming = naming

    def probe_term(self, env, depth):
        fs = [f for f in self.funs if f[1]]
        if fs and self.coin(0.8):
            name, args, _ = self.r.choice(fs)
            i = self.r.randrange(len(args))
            t, t2 = self.equivalent(args[i], env, depth)
            rest = [self.term(s, env, depth - 1) for s in args]
            one = rest[:i] + [t] + rest[i + 1:]
            two = rest[:i] + [t2] + rest[i + 1:]
            return "(= (%s %s) (%s %s))" % (name, " ".join(one), name,
                                            " ".join(two))
        t, t2 = self.equivalent(self.r.choice(self.sorts), env, depth)
        return "(= %s %s)" % (t, t2)

    def boolean(self, env, depth):
        t = self.boolean_term(env, depth)
        if self.naming and not env and self.coin(0.04):
            # A name on a closed subterm, which preprocessing may take away
            # (substitutions, simplification) while its value stays asked.
            return self.named(t)
        return t

    def boolean_term(self, env, depth):
        r = self.r
        d = depth - 1
        if self.coin(0.06):
            return self.probe(env, d)
        if self.recent and not env and self.coin(0.08):
            t = r.choice(self.recent)
            return t if self.coin(0.5) else "(not %s)" % t
        k = r.randint(0, 11)
        if k == 0:
            return "(not %s)" % self.term("Bool", env, d)
        if k in (1, 2):
            op = r.choice(["and", "or"])
            return "(%s %s)" % (op, " ".join(self.term("Bool", env, d)
                                             for _ in range(r.randint(2, 4))))
        if k == 3:
            return "(=> %s)" % " ".join(self.term("Bool", env, d)
                                        for _ in range(r.randint(2, 3)))
        if k == 4:
            return "(xor %s)" % " ".join(self.term("Bool", env, d)
                                         for _ in range(r.randint(2, 3)))
        if k in (5, 6) or len(self.sorts) == 1:
            s = r.choice(self.sorts)
            op = r.choice(["=", "=", "distinct"])
            n = r.randint(2, 3) if s != "Bool" or self.coin(0.2) else 2
            return "(%s %s)" % (op, " ".join(self.term(s, env, d)
                                             for _ in range(n)))
        numeric = [x for x in ("Real", "Int") if x in self.sorts]
        if numeric and k in (7, 8, 9):
            op = r.choice(["<", "<=", ">", ">=", "=", "distinct"])
            n = 2 if self.coin(0.8) else 3
            s = r.choice(numeric)
            return "(%s %s)" % (op, " ".join(self.term(s, env, d)
                                             for _ in range(n)))
        s = r.choice(self.sorts)
        return "(= %s %s)" % (self.term(s, env, d), self.term(s, env, d))

    def linear(self, env, depth):
        r = self.r
        d = depth - 1
        k = r.randint(0, 6)
        if k == 0:
            return "(* %s %s)" % (self.constant(), self.term("Real", env, d))
        if k == 1:
            return "(* %s %s)" % (self.term("Real", env, d), self.constant())
        if k in (2, 3):
            return "(+ %s)" % " ".join(self.term("Real", env, d)
                                       for _ in range(r.randint(2, 4)))
        if k == 4:
            # Minus of two, rarely of three (left-associative).
            return "(- %s)" % " ".join(self.term("Real", env, d) for _ in
                                       range(3 if self.coin(0.2) else 2))
        if k == 5:
            if self.coin(0.15):
                # Two constant factors, folded into one coefficient.
                return "(* %s %s %s)" % (self.constant(), self.constant(),
                                         self.term("Real", env, d))
            return "(- %s)" % self.term("Real", env, d)
        return "(/ %s %s)" % (self.term("Real", env, d),
                              self.constant(nonzero=True))

    def linear_int(self, env, depth):
        r = self.r
        d = depth - 1
        k = r.randint(0, 7)
        if k == 0:
            if self.coin(0.3):
                # The coefficient after the term, or two of them.
                if self.coin(0.5):
                    return "(* %s %s)" % (self.term("Int", env, d),
                                          self.integer())
                return "(* %s %s %s)" % (self.integer(), self.integer(),
                                         self.term("Int", env, d))
            return "(* %s %s)" % (self.integer(), self.term("Int", env, d))
        if k in (1, 2):
            return "(+ %s)" % " ".join(self.term("Int", env, d)
                                       for _ in range(r.randint(2, 4)))
        if k == 3:
            return "(- %s)" % " ".join(self.term("Int", env, d) for _ in
                                       range(3 if self.coin(0.2) else 2))
        if k == 4:
            return "(- %s)" % self.term("Int", env, d)
        if k == 5:
            return "(div %s %s)" % (self.term("Int", env, d),
                                    self.integer(nonzero=True))
        if k == 6:
            return "(mod %s %s)" % (self.term("Int", env, d),
                                    self.integer(nonzero=True))
        if self.coin(0.3):
            # Scaled sums: rational relaxations with fractional vertices,
            # which only branches and cuts exclude.
            return "(+ (* %s %s) (* %s %s))" % (
                r.choice(["2", "3", "(- 2)", "6"]), self.term("Int", env, d),
                r.choice(["3", "4", "(- 5)", "9"]), self.term("Int", env, d))
        return self.leaf("Int", env)

    # ---- commands
    def define_fun(self, depth):
        arity = self.r.randint(0, 2)
        params = [(self.name("a"), self.r.choice(self.sorts))
                  for _ in range(arity)]
        res = self.r.choice(self.sorts)
        name = self.name("d")
        if self.popped and self.coin(0.7):
            # A name again after pop removed its definition, with a new
            # body and sometimes a new signature.
            old = self.popped.pop(self.r.randrange(len(self.popped)))
            name = old[0]
            if self.coin(0.5):
                params = [(self.name("a"), s) for s in old[1]]
                res = old[2]
        body = self.term(res, params, depth)
        frame = self.defs[0] if self.global_decls else self.defs[-1]
        frame.append((name, [s for _, s in params], res))
        return "(define-fun %s (%s) %s %s)" % (
            name, " ".join("(%s %s)" % p for p in params), res, body)

    def named(self, t):
        if self.popped_names and not self.global_decls and self.coin(0.6):
            # A name again, for another term, after pop removed it.
            n = self.popped_names.pop(self.r.randrange(len(self.popped_names)))
        else:
            n = self.name("n")
            self.names.append(n)
        self.name_frames[-1].append(n)
        return "(! %s :named %s)" % (t, n)

    def assertion(self, depth):
        self.naming = True
        try:
            t = self.term("Bool", [], depth)
        finally:
            self.naming = False
        if self.coin(0.15) and t.startswith("(") and \
                not t.startswith("(let") and not t.startswith("(!"):
            # A name on a subterm: the first Boolean argument, when plain.
            m = re.match(r"\((and|or|not|=>|xor) ([^\s()|]+)[\s)]", t)
            if m and m.group(2) not in ("true", "false"):
                a = m.group(2)
                t = t[:m.start(2)] + self.named(a) + t[m.end(2):]
        if self.coin(0.3):
            t = self.named(t)
        return "(assert %s)" % t

    def queries(self):
        if not self.models:
            # No values to ask for; the assignment of named terms still.
            return ["(get-assignment)"] if self.names and self.coin(0.7) \
                else []
        ts = []
        for _ in range(self.r.randint(1, 3)):
            s = self.r.choice(self.sorts)
            ts.append(self.term(s, [], 2))
        out = ["(get-value (%s))" % " ".join(ts)]
        if self.names:
            out.append("(get-assignment)")
        return out

    def check(self):
        """check-sat, or check-sat-assuming over Bool constants, defined
        Bool constants, true and false, and their negations (the literals
        hold for that check alone)."""
        ps = list(self.consts.get("Bool", []))
        ps += [d[0] for d in self.callables("Bool") if not d[1]]
        if self.coin(0.1):
            ps.append(self.r.choice(["true", "false"]))
        if not ps or self.coin(0.7):
            return "(check-sat)"
        lits = [p if self.coin(0.5) else "(not %s)" % p
                for p in self.r.sample(ps, self.r.randint(1, min(3, len(ps))))]
        if self.coin(0.1):
            # A literal twice, or beside its negation.
            p = self.r.choice(lits)
            lits.append(p if self.coin(0.5) else p[5:-1] if
                        p.startswith("(not ") else "(not %s)" % p)
        elif self.coin(0.03):
            lits = []
        return "(check-sat-assuming (%s))" % " ".join(lits)

    def script(self):
        out = self.declarations()
        depth = 2 + self.size // 4
        n = self.size + self.r.randint(0, self.size)
        for _ in range(n):
            if self.family and self.coin(0.3):
                out.append(self.family_assertion(depth))
                continue
            k = self.r.random()
            if k < 0.49:
                out.append(self.assertion(depth))
            elif k < 0.55:
                out.append(self.definition(depth - 1))
            elif k < 0.57:
                out += self.late_declaration()
            elif k < 0.65:
                out.append(self.define_fun(depth - 1))
            elif k < 0.75 and not self.frames:
                out.append(self.assertion(depth))
            elif k < 0.75:
                n = 2 if self.coin(0.15) else 0 if self.coin(0.05) else 1
                # Push and pop of no frame change nothing.
                op = "pop" if n == 0 and self.coin(0.5) else "push"
                out.append("(%s %d)" % (op, n))
                self.defs += [[] for _ in range(n)]
                self.name_frames += [[] for _ in range(n)]
            elif k < 0.83 and len(self.defs) > 1:
                n = 2 if len(self.defs) > 2 and self.coin(0.3) else 1
                out.append("(pop %d)" % n)
                for frame in self.defs[-n:]:
                    self.popped += frame
                del self.defs[-n:]
                for frame in self.name_frames[-n:]:
                    self.popped_names += frame
                del self.name_frames[-n:]
            elif k < 0.92:
                out.append(self.check())
                out += self.queries()
            elif k < 0.96 and not self.frames:
                # Without frames the negated tautology is assumed.
                t = self.probe([], depth)
                d = self.name("d")
                self.defs[-1].append((d, [], "Bool"))
                out += ["(define-fun %s () Bool (not %s))" % (d, t),
                        "(check-sat-assuming (%s))" % d]
            elif k < 0.96:
                # Negated tautology in its own frame: unsat whatever the
                # assertions below it.
                out += ["(push 1)",
                        "(assert (not %s))" % self.probe([], depth),
                        "(check-sat)", "(pop 1)"]
            elif k < 0.98:
                # The pending assertions preprocessed before the next check.
                out.append("(simplify)")
        out.append("(check-sat)")
        out += self.queries()
        return "\n".join(out) + "\n"


# ---------------------------------------------------------------- running

# A check answered otherwise on the query run: no verdict on its queries.
NO_VERDICT = object()


class Failure:
    def __init__(self, kind, detail, tallisk_said="", ref_said=""):
        self.kind = kind
        self.detail = detail
        self.tallisk_said = tallisk_said
        self.ref_said = ref_said


def strip_queries(commands):
    return [c for c in commands if smt2check.command_name(c) not in QUERIES]


def reference_text(commands):
    """The script for the reference, which reads (simplify) with a term
    only: without the bare ones, which answer nothing."""
    return script_text([c for c in commands if c != ["simplify"]])


# The reference refuses difference atoms outside a few narrow shapes (a
# scaled difference, say) in the difference logics; it reads those scripts
# in the linear logics around them, which decide the same problems.
REFERENCE_LOGIC = (r"s/(set-logic QF_\(UF\)\{0,1\}IDL)/(set-logic QF_\1LIA)/;"
                   r"s/(set-logic QF_\(UF\)\{0,1\}RDL)/(set-logic QF_\1LRA)/")


def z3_argv(path, t):
    return ["sh", "-c", 'sed -e "$0" "$1" | exec z3 -smt2 -T:%d -in' %
            max(1, int(t)), REFERENCE_LOGIC, path]


def write_temp(text):
    fd, path = tempfile.mkstemp(prefix="tallisk-diff-", suffix=".smt2")
    with os.fdopen(fd, "w") as f:
        f.write(text)
    return path


def run_text(argv_of, text, timeout):
    path = write_temp(text)
    try:
        return smt2check.run(argv_of(path), timeout + 5)
    finally:
        os.unlink(path)


def script_text(commands):
    return "\n".join(show(c) for c in commands) + "\n"


class Checker:
    def __init__(self, tallisk, timeout, options=(), search_assignments=False):
        self.tallisk = tallisk
        self.timeout = timeout
        # get-assignment also with models off in logics that have them.
        self.search_assignments = search_assignments
        # set-option lines that tallisk alone reads before each script.
        self.prefix = "".join("(set-option %s)\n" % o for o in options)
        # Counts over the scripts that check() decided: scripts, check-sat
        # answers compared with the reference, sat models checked; and the
        # checks tallisk answered unknown where the reference decided (no
        # failure, but worth a look).
        self.stats = {"scripts": 0, "answers": 0, "models": 0,
                      "assignments": 0, "unknowns": 0}
        self.by_logic = {}     # the same counts per logic
        self.counting = True   # off while shrinking

    def count(self, logic, what, n):
        self.stats[what] += n
        per = self.by_logic.setdefault(logic, {"scripts": 0, "answers": 0,
                                               "models": 0,
                                               "assignments": 0,
                                               "unknowns": 0})
        per[what] += n

    def tallisk_of(self, path):
        if not self.prefix:
            return [self.tallisk, path]
        return ["sh", "-c", '{ printf "%s" "$1"; cat "$2"; } | "$0"',
                self.tallisk, self.prefix, path]

    def check(self, text):
        """The failure of a script, or None (also None when the reference
        rejects the script or nothing could be decided)."""
        try:
            commands = smt2check.parse(text)
        except smt2check.SmtSyntaxError:
            return None
        plain = strip_queries(commands)
        n_checks = sum(1 for c in plain if smt2check.command_name(c)
                       in smt2check.CHECK_COMMANDS)
        ptext = script_text(plain)
        ref = run_text(lambda p: z3_argv(p, self.timeout),
                       reference_text(plain), self.timeout)
        if ref.timed_out or smt2check.error_lines(ref.out) or \
                ref.rc not in (0, None):
            return None
        ref_ans = smt2check.answers_of(ref.out)
        got = run_text(self.tallisk_of, ptext, self.timeout)
        if got.timed_out:
            return None
        errs = smt2check.error_lines(got.out)
        ans = smt2check.answers_of(got.out)
        if got.crashed():
            return Failure("crash", "%s\n%s" % (got.describe(),
                                                got.err[-1500:]),
                           got.out[-500:], " ".join(ref_ans))
        if errs:
            return Failure("error", errs[0], errs[0], " ".join(ref_ans))
        if len(ans) != n_checks or got.rc != 0:
            return Failure("crash", "%s, %d of %d answers\n%s" %
                           (got.describe(), len(ans), n_checks,
                            got.err[-1500:]), got.out[-500:],
                           " ".join(ref_ans))
        for i, (a, b) in enumerate(zip(ans, ref_ans)):
            if {a, b} == {"sat", "unsat"}:
                return Failure("disagree", "check-sat %d" % (i + 1), a, b)
        logic = script_logic(commands)
        if self.counting:
            self.count(logic, "scripts", 1)
            self.count(logic, "answers", sum(
                1 for a, b in zip(ans, ref_ans)
                if a == b and a in ("sat", "unsat")))
            self.count(logic, "unknowns", sum(
                1 for a, b in zip(ans, ref_ans)
                if a == "unknown" and b in ("sat", "unsat")))
        sats = [i for i, a in enumerate(ans) if a == "sat"]
        if not sats:
            return None
        if logic in NO_MODEL_LOGICS:
            return self.check_assignments(commands, ans)
        try:
            smt2check.check_models(self.tallisk_of, plain, sats,
                                   [("z3", z3_argv)], self.timeout)
        except smt2check.ModelCheckTimeout:
            return None
        except smt2check.ModelCheckError as e:
            return Failure("bad-model", str(e)[:3000], "sat", "model rejected")
        if self.counting:
            self.count(logic, "models", len(sats))
        failure = self.check_queries(commands, ans)
        if failure is None and self.search_assignments:
            failure = self.check_assignments(commands, ans, models=False)
        return failure

    def run_queries(self, lines, what):
        """Runs tallisk on the query script: (result, None), or (None, the
        Failure of a crash or error, or None after a time-out)."""
        got = run_text(self.tallisk_of, "\n".join(lines) + "\n",
                       self.timeout)
        if got.timed_out:
            return None, None
        if got.crashed() or smt2check.error_lines(got.out):
            errs = smt2check.error_lines(got.out)
            return None, Failure("error" if errs else "crash",
                                 "run with %s: %s" %
                                 (what, errs[0] if errs else got.describe()),
                                 (errs or [got.describe()])[0], "")
        return got, None

    def responses(self, got, expected, ans):
        """Each query entry of `expected` with its response in `got`, check
        answers compared on the way. The walk ends with a Failure for output
        that cannot be read, or NO_VERDICT where a check answers otherwise
        this time."""
        rest = got.out
        for entry in expected:
            try:
                resp, rest = smt2check.parse_first(rest)
            except smt2check.SmtSyntaxError as e:
                yield entry, Failure("bad-value", "unreadable output: %s" % e)
                return
            if resp is None:
                yield entry, Failure("crash", "output ends early",
                                     got.out[-300:])
                return
            if entry[0] == "check":
                if resp != ans[entry[1]]:
                    yield entry, NO_VERDICT
                    return
                continue
            yield entry, resp

    def check_assignments(self, commands, ans, models=True):
        """get-assignment after every sat answer where there are no models
        (or, models False, with them turned off): the assertions in force
        with each named term fixed to its answered value must be
        satisfiable (the reference decides)."""
        lines = [] if models else ["(set-option :produce-models false)"]
        k = -1
        keep = False
        # per response: (kind, check index, names' terms, whether a pop
        # came after the check)
        expected = []
        named = {}
        popped = False
        for c in commands:
            name = smt2check.command_name(c)
            if name == "assert":
                collect_names(c[1], named)
            if name == "pop":
                popped = True
            if name in QUERIES and not (keep and name == "get-assignment"):
                continue
            lines.append(show(c))
            if name in smt2check.CHECK_COMMANDS:
                k += 1
                keep = ans[k] == "sat"
                popped = False
                expected.append(("check", k, None, False))
            elif name == "get-assignment":
                expected.append((name, k, dict(named), popped))
        if not any(e[0] == "get-assignment" for e in expected):
            return None
        got, failure = self.run_queries(lines, "get-assignment")
        if got is None:
            return failure
        points = smt2check.check_points(strip_queries(commands))
        for (kind, idx, named, popped), resp in self.responses(got, expected,
                                                               ans):
            if resp is NO_VERDICT or isinstance(resp, Failure):
                return None if resp is NO_VERDICT else resp
            if not isinstance(resp, list):
                return Failure("bad-value", "get-assignment answer %s"
                               % show(resp))
            fixed = []
            free = []     # names answered unknown
            p = points[idx]
            asserted = [smt2check.strip_names(a) for a in p.asserts]
            for pair in resp:
                if not (isinstance(pair, list) and len(pair) == 2 and
                        pair[1] in ("true", "false", "unknown") and
                        pair[0] in named):
                    return Failure("bad-value", "assignment entry %s" %
                                   show(pair), show(resp))
                if pair[1] == "unknown":
                    if popped:
                        # A frame popped since the check may have taken the
                        # clauses that gave the term its value.
                        continue
                    if named[pair[0]] in asserted:
                        return Failure("assign-unknown", "get-assignment "
                                       "after check-sat %d: %s, asserted" %
                                       (idx + 1, show(pair)), show(resp))
                    # Without a model a term that preprocessing took away
                    # (substituted, say) may have no value, unless the
                    # assertions decide it (see below).
                    free.append(pair[0])
                    continue
                fixed.append("(assert (= %s %s))" % (show(named[pair[0]]),
                                                     pair[1]))
            base = ["(set-logic %s)" % p.logic] + \
                [show(x) for x in p.sorts] + \
                [show(d) for _, d in p.decls] + [show(d) for d in p.defs] + \
                ["(assert %s)" % show(smt2check.strip_names(a))
                 for a in p.asserts]
            verdict = self.reference_answer(base + fixed)
            if verdict == "unsat":
                return Failure("bad-value", "get-assignment after check-sat "
                               "%d contradicts the assertions" % (idx + 1),
                               show(resp), "unsat")
            for n in free:
                # A term the assertions in force decide has that value in
                # every model: unknown is no answer for it.
                for value in ("true", "false"):
                    other = "(assert (= %s %s))" % (show(named[n]), value)
                    if self.reference_answer(base + [other]) == "unsat":
                        return Failure(
                            "assign-unknown", "get-assignment after "
                            "check-sat %d: (%s unknown), the assertions "
                            "decide it" % (idx + 1, n), show(resp))
            if verdict is not None and self.counting:
                self.count(p.logic, "assignments", 1)
        return None

    def reference_answer(self, lines):
        """The reference's answer on a one-check script, or None."""
        ref = run_text(lambda q: z3_argv(q, self.timeout),
                       "\n".join(lines + ["(check-sat)"]) + "\n",
                       self.timeout)
        if ref.timed_out or smt2check.error_lines(ref.out):
            return None
        ans = smt2check.answers_of(ref.out)
        return ans[0] if ans else None

    def check_queries(self, commands, ans):
        """get-value and get-assignment after every sat answer, against the
        model printed at the same point."""
        lines = ["(set-option :produce-models true)"]
        k = -1
        keep = False
        expected = []     # per response: (kind, check index, command)
        named = {}
        frames = [set()]  # names given per open frame
        all_defs = []
        for c in commands:
            name = smt2check.command_name(c)
            if name == "define-fun":
                all_defs.append(c)
            if name == "assert":
                given = {}
                collect_names(c[1], given)
                named.update(given)
                frames[-1] |= set(given)
            if name == "push":
                frames += [set() for _ in range(smt2check._count(c))]
            if name == "pop":
                for _ in range(smt2check._count(c)):
                    if len(frames) > 1:
                        frames.pop()
            if name in QUERIES and not keep:
                continue
            lines.append(show(c))
            if name in smt2check.CHECK_COMMANDS:
                k += 1
                keep = ans[k] == "sat"
                expected.append(("check", k, c))
                if keep:
                    lines.append("(get-model)")
                    expected.append(("model", k, None))
            elif name in QUERIES:
                # Names of open frames: the ones get-assignment must list
                # (names of popped frames may stay or go); the terms the
                # names stand for at this point.
                # The definitions as they stand here too: a name defined
                # again after a pop must not give this query its later body.
                expected.append((name, k, c if name == "get-value"
                                 else (set().union(*frames), dict(named)),
                                 list(all_defs)))
        if not any(e[0] in QUERIES for e in expected):
            return None
        got, failure = self.run_queries(lines, "queries")
        if got is None:
            return failure
        model = None
        unknown = None
        for entry, resp in self.responses(got, expected, ans):
            kind, idx, cmd = entry[:3]
            if resp is NO_VERDICT or isinstance(resp, Failure):
                return None if resp is NO_VERDICT else resp
            if kind == "model":
                try:
                    model = smt2check.model_definitions(resp)
                except smt2check.ModelCheckError as e:
                    return Failure("bad-value", str(e))
                continue
            ev = smt2check.Evaluator(list(model.values()), entry[3])
            if kind == "get-value":
                terms = cmd[1]
                if not (isinstance(resp, list) and
                        len(resp) == len(terms)):
                    return Failure("bad-value", "get-value answer %s for %s"
                                   % (show(resp), show(cmd)))
                for t, pair in zip(terms, resp):
                    if not (isinstance(pair, list) and len(pair) == 2):
                        return Failure("bad-value", "entry %s" % show(pair))
                    if plain_symbols(pair[0]) != plain_symbols(t):
                        return Failure("bad-value",
                                       "get-value names %s for %s" %
                                       (show(pair[0]), show(t)))
                    bad = compare(ev, t, pair[1])
                    if bad:
                        return Failure("bad-value", "get-value %s: %s" %
                                       (show(t), bad), show(pair[1]))
            else:
                if not isinstance(resp, list):
                    return Failure("bad-value", "get-assignment answer %s"
                                   % show(resp))
                cmd, named_now = cmd
                for pair in resp:
                    if isinstance(pair, list) and len(pair) == 2 and \
                            pair[1] == "unknown" and pair[0] in named_now:
                        if not_boolean(ev, named_now[pair[0]]):
                            continue   # (a shrunk script may name 0.0)
                        # Not wrong, but a model decides every term; kept
                        # apart from wrong values.
                        unknown = unknown or Failure(
                            "assign-unknown", "get-assignment after check-sat"
                            " %d: %s" % (idx + 1, show(pair)), show(resp))
                        continue
                    if not (isinstance(pair, list) and len(pair) == 2 and
                            pair[1] in ("true", "false")):
                        return Failure("bad-value", "assignment entry %s" %
                                       show(pair))
                    t = named_now.get(pair[0])
                    if t is None:
                        return Failure("bad-value", "unknown name %s" %
                                       pair[0])
                    bad = compare(ev, t, pair[1])
                    if bad:
                        return Failure("bad-value", "get-assignment %s: %s"
                                       % (pair[0], bad), show(pair))
                names_given = {p[0] for p in resp}
                if cmd - names_given:
                    missing = sorted(cmd - names_given)
                    return Failure("bad-value", "get-assignment leaves out "
                                   "%s" % " ".join(missing), show(resp))
        return unknown


def script_logic(commands):
    for c in commands:
        if smt2check.command_name(c) == "set-logic" and len(c) > 1:
            return c[1]
    return None


def collect_names(e, out):
    """The terms that e names, into out; a name given again after pop
    takes its new term."""
    if isinstance(e, list):
        if len(e) >= 4 and e[0] == "!":
            for i in range(2, len(e) - 1):
                if e[i] == ":named":
                    out[e[i + 1]] = smt2check.strip_names(e[1])
        for x in e:
            collect_names(x, out)


SIMPLE_SYMBOL = re.compile(r"[A-Za-z~!@$%^&*_+=<>.?/-][A-Za-z0-9~!@$%^&*_+=<>.?/-]*")


def plain_symbols(e):
    """e with bars taken off the symbols that do not need them (|x| is x),
    as answers may write them."""
    if isinstance(e, list):
        return [plain_symbols(x) for x in e]
    if len(e) > 2 and e[0] == "|" and SIMPLE_SYMBOL.fullmatch(e[1:-1]):
        return e[1:-1]
    return e


def not_boolean(ev, term):
    """Whether term has a value other than a Boolean under the model: a
    named term get-assignment answers unknown for."""
    try:
        return not isinstance(ev.eval(term, []), bool)
    except smt2check.NotEvaluable:
        return False


def compare(ev, term, value):
    """None when term evaluates to value under the model, else a note."""
    try:
        want = ev.eval(term, [])
        have = ev.eval(value, [])
    except smt2check.NotEvaluable:
        return None
    if want != have:
        return "model gives %s, answer %s" % (want, show(value))
    return None


# ---------------------------------------------------------------- shrinking

def subterm_candidates(e):
    """Smaller variants of the s-expression e (one change each)."""
    if not isinstance(e, list) or not e:
        return
    head = e[0]
    if head == "let" and len(e) == 3 and isinstance(e[1], list):
        env = {b[0]: b[1] for b in e[1] if isinstance(b, list)}
        yield substitute(e[2], env)
    if head == "!" and len(e) >= 2:
        yield e[1]
    if isinstance(head, str) and head not in ("let", "!", "as"):
        args = e[1:]
        for a in args:
            yield a
        if len(args) > 2 and head in ("and", "or", "+", "distinct", "=",
                                      "xor", "=>"):
            for i in range(len(args)):
                yield [head] + args[:i] + args[i + 1:]
        yield "true"
        yield "false"
        yield "0.0"
    for i, x in enumerate(e):
        for y in subterm_candidates(x):
            yield e[:i] + [y] + e[i + 1:]


def substitute(e, env):
    """e with the names of env replaced, except where a let binds them
    again (the names it binds and its body keep their own meaning)."""
    if isinstance(e, list):
        if len(e) == 3 and e[0] == "let" and isinstance(e[1], list):
            binds = [[b[0], substitute(b[1], env)]
                     if isinstance(b, list) and len(b) == 2 else b
                     for b in e[1]]
            inner = {k: v for k, v in env.items()
                     if not any(isinstance(b, list) and b and b[0] == k
                                for b in e[1])}
            return ["let", binds, substitute(e[2], inner)]
        return [substitute(x, env) for x in e]
    return env.get(e, e)


def shrink(commands, still_fails):
    """Delta-debugging over commands, then over subterms of the remaining
    assertions and definitions."""
    cur = list(commands)
    # Whole commands, in chunks of shrinking size.
    chunk = max(1, len(cur) // 2)
    while chunk >= 1:
        i = 0
        changed = False
        while i < len(cur):
            cand = cur[:i] + cur[i + chunk:]
            if any(smt2check.command_name(c) in smt2check.CHECK_COMMANDS
                   for c in cand) \
                    and still_fails(cand):
                cur = cand
                changed = True
            else:
                i += chunk
        if not changed:
            chunk //= 2
    # push/pop pairs that can go together are handled by the chunks; now
    # subterms, first change that keeps the failure wins, repeat.
    progress = True
    while progress:
        progress = False
        for i, c in enumerate(cur):
            name = smt2check.command_name(c)
            if name not in ("assert", "define-fun", "get-value"):
                continue
            pos = len(c) - 1 if name != "get-value" else 1
            for alt in subterm_candidates(c[pos]):
                if size_of(alt) >= size_of(c[pos]):
                    continue
                cand = cur[:i] + [c[:pos] + [alt] + c[pos + 1:]] + cur[i + 1:]
                if still_fails(cand):
                    cur = cand
                    progress = True
                    break
            if progress:
                break
    # Literals of check-sat-assuming, one at a time.
    i = 0
    while i < len(cur):
        c = cur[i]
        if smt2check.command_name(c) == "check-sat-assuming" and \
                len(c) > 1 and isinstance(c[1], list):
            for j in range(len(c[1])):
                cand = cur[:i] + [[c[0], c[1][:j] + c[1][j + 1:]]] + \
                    cur[i + 1:]
                if still_fails(cand):
                    cur = cand
                    break
            else:
                i += 1
            continue
        i += 1
    # Declarations nobody uses.
    for c in list(cur):
        if smt2check.command_name(c) in ("declare-fun", "declare-const",
                                         "declare-sort"):
            cand = [x for x in cur if x is not c]
            if still_fails(cand):
                cur = cand
    return cur


def size_of(e):
    if isinstance(e, list):
        return 1 + sum(size_of(x) for x in e)
    return 1


# ---------------------------------------------------------------- driver

def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--tallisk", required=True)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--count", type=int, default=100)
    ap.add_argument("--logic", default="all",
                    help="one of %s, a comma-separated list of them, or "
                    "all" % ", ".join(LOGICS))
    ap.add_argument("--size", type=int, default=6)
    ap.add_argument("--timeout", type=float, default=10)
    ap.add_argument("--keep", metavar="DIR",
                    help="save failing scripts (original and shrunk) here")
    ap.add_argument("--no-shrink", action="store_true")
    ap.add_argument("--shrink-max", type=int, default=4,
                    help="shrink at most this many failures of each kind")
    ap.add_argument("--label", default="",
                    help="prefix for saved file names")
    ap.add_argument("--minutes", type=float,
                    help="start no new script after this many minutes")
    ap.add_argument("--tallisk-option", action="append", default=[],
                    metavar="OPT", help="an option (\":ghost-vars 1\") set "
                    "for tallisk before each script; repeatable")
    ap.add_argument("--assignments-without-models", action="store_true",
                    help="in logics with models, check get-assignment also "
                    "with :produce-models false, as in logics without")
    ap.add_argument("--no-frames", action="store_true",
                    help="scripts without push and pop (so with "
                    "\":incremental 0\", which sets it too)")
    ap.add_argument("file", nargs="*",
                    help="check these scripts instead of random ones")
    a = ap.parse_args()
    logics = LOGICS if a.logic == "all" else tuple(a.logic.split(","))
    for logic in logics:
        if logic not in LOGIC_TRAITS:
            ap.error("unknown logic %s" % logic)
    # Push and pop are refused outside incremental mode.
    frames = not a.no_frames and not any(
        re.fullmatch(r":incremental\s+(0|false)", o.strip())
        for o in a.tallisk_option)
    checker = Checker(a.tallisk, a.timeout, a.tallisk_option,
                      a.assignments_without_models)
    failures = 0
    seen = {}
    started = 0
    deadline = time.time() + 60 * a.minutes if a.minutes else None

    def cases():
        if a.file:
            for p in a.file:
                label = re.sub(r"\.smt2$", "", os.path.basename(p))
                yield label, smt2check.read_script(p)
            return
        for i in range(a.count):
            if deadline is not None and time.time() > deadline:
                return
            seed = a.seed + i
            rng = random.Random(seed)
            logic = logics[i % len(logics)]
            size = rng.randint(2, max(2, a.size))
            gen = DiffGen if LOGIC_TRAITS[logic].get("difference") else Gen
            yield ("%s-%d" % (logic, seed),
                   gen(rng, logic, size, frames).script())

    for label, text in cases():
        started += 1
        checker.counting = True
        f = checker.check(text)
        checker.counting = False
        if f is None:
            continue
        failures += 1
        print("FAIL %s: %s: %s" % (label, f.kind, f.detail.splitlines()[0]
                                    if f.detail else ""), flush=True)
        small = text
        sig = f.kind + ": " + re.sub(r"[0-9]+", "N", f.detail[:120])
        shrunk_before = seen.get(sig, 0)
        if not a.no_shrink and shrunk_before < a.shrink_max:
            def still(cmds):
                g = checker.check(script_text(cmds))
                return g is not None and g.kind == f.kind
            small = script_text(shrink(smt2check.parse(text), still))
            g = checker.check(small) or f
        else:
            g = f
        print("  tallisk: %s | z3: %s\n  %s" % (
            g.tallisk_said.strip()[:300], g.ref_said, g.detail[:600]
            .replace("\n", "\n  ")), flush=True)
        print("  shrunk:\n    " + small.strip().replace("\n", "\n    "),
              flush=True)
        seen[sig] = seen.get(sig, 0) + 1
        if a.keep:
            os.makedirs(a.keep, exist_ok=True)
            base = os.path.join(a.keep, "%s%s-%s" % (a.label, label, g.kind))
            with open(base + ".orig.smt2", "w") as out:
                out.write(text)
            with open(base + ".smt2", "w") as out:
                out.write("; %s: %s\n; tallisk: %s\n; z3: %s\n" % (
                    g.kind, g.detail.splitlines()[0] if g.detail else "",
                    g.tallisk_said.strip().splitlines()[0]
                    if g.tallisk_said.strip() else "", g.ref_said))
                out.write(small)
    print("done: %d failing of %d scripts; %d decided scripts, %d answers "
          "compared, %d models checked" % (
              failures, started, checker.stats["scripts"],
              checker.stats["answers"], checker.stats["models"]), flush=True)
    for logic, per in sorted(checker.by_logic.items(), key=str):
        print("  %-10s %d scripts, %d answers, %d models, %d assignments "
              "without models%s" % (logic, per["scripts"], per["answers"],
                                    per["models"], per["assignments"],
                                    ", %d unknown where z3 decided" %
                                    per["unknowns"] if per["unknowns"]
                                    else ""), flush=True)
    for sig, n in sorted(seen.items()):
        print("  %5d  %s" % (n, sig.splitlines()[0]), flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(smt2check.in_big_stack(main))
