#!/usr/bin/env python3
"""Write a large SMT-LIB 2 script of asserted terms, for timing parsing alone.

The script declares many constants and functions and then asserts random
terms of both shapes that stress a front end: deep chains of applications and
wide applications (and, or, distinct, +), with nested lets. It ends with
(exit) and has no (check-sat), so a solver only parses, sort-checks and
asserts. The output is the same for the same arguments (seeded).

Usage: gen-parse-bench.py [-o FILE] [--mb 100] [--logic QF_UF|QF_LRA] [--seed 1]
"""

import argparse
import random
import sys


class Gen:
    def __init__(self, rnd, args):
        self.r = rnd
        self.a = args
        self.lets = []  # names bound by the enclosing lets: (name, sort)
        self.nlet = 0

    # ------------------------------------------------------------ helpers

    def const(self, prefix, n):
        return "%s%d" % (prefix, self.r.randrange(n))

    def bound(self, sort):
        names = [n for n, s in self.lets if s == sort]
        return self.r.choice(names) if names else None

    def chain(self, fns, leaf, length):
        """(f (g (f ... leaf))): a deep term built without recursion."""
        heads = [self.r.choice(fns) for _ in range(length)]
        return "".join("(%s " % h for h in heads) + leaf + ")" * length

    def with_lets(self, sort, depth, body_fn):
        """(let ((?a t) (?b u)) body): the bindings are visible in body."""
        k = self.r.randint(1, self.a.let_width)
        binds = []
        for _ in range(k):
            s = self.r.choice(self.sorts())
            binds.append(("?v%d" % self.nlet, s, self.term(s, depth - 1)))
            self.nlet += 1
        mark = len(self.lets)
        self.lets += [(n, s) for n, s, _ in binds]
        body = body_fn(sort, depth - 1)
        del self.lets[mark:]
        return "(let (%s) %s)" % (" ".join("(%s %s)" % (n, t) for n, _, t in binds), body)

    def term(self, sort, depth):
        return self.boolean(depth) if sort == "Bool" else self.value(depth)

    def width(self):
        # Mostly small, sometimes very wide.
        if self.r.random() < 0.05:
            return self.r.randint(50, self.a.max_width)
        return self.r.randint(2, 6)


class UFGen(Gen):
    """QF_UF over one uninterpreted sort U."""

    def sorts(self):
        return ["U", "Bool"]

    def declarations(self):
        a = self.a
        out = ["(set-logic QF_UF)", "(declare-sort U 0)"]
        out += ["(declare-fun c%d () U)" % i for i in range(a.consts)]
        out += ["(declare-fun b%d () Bool)" % i for i in range(a.consts // 10)]
        out += ["(declare-fun f%d (U) U)" % i for i in range(a.funs)]
        out += ["(declare-fun g%d (U U) U)" % i for i in range(a.funs)]
        out += ["(declare-fun p%d (U) Bool)" % i for i in range(a.funs)]
        out += ["(declare-fun q%d (U U) Bool)" % i for i in range(a.funs)]
        return out

    def leaf(self):
        v = self.bound("U") if self.r.random() < 0.3 else None
        return v or self.const("c", self.a.consts)

    def value(self, depth):
        r = self.r
        if depth <= 0:
            return self.leaf()
        x = r.random()
        if x < 0.05:
            return self.chain(["f%d" % r.randrange(self.a.funs) for _ in range(3)],
                              self.leaf(), r.randint(10, self.a.max_depth))
        if x < 0.45:
            return "(f%d %s)" % (r.randrange(self.a.funs), self.value(depth - 1))
        if x < 0.75:
            return "(g%d %s %s)" % (r.randrange(self.a.funs), self.value(depth - 1),
                                    self.value(depth - 2))
        if x < 0.85:
            return "(ite %s %s %s)" % (self.boolean(depth - 2), self.value(depth - 1),
                                       self.value(depth - 2))
        if x < 0.9:
            return self.with_lets("U", depth, lambda s, d: self.value(d))
        return self.leaf()

    def boolean(self, depth):
        r = self.r
        if depth <= 0:
            v = self.bound("Bool") if r.random() < 0.3 else None
            return v or self.const("b", self.a.consts // 10)
        x = r.random()
        if x < 0.2:
            return "(= %s %s)" % (self.value(depth - 1), self.value(depth - 1))
        if x < 0.3:
            return "(p%d %s)" % (r.randrange(self.a.funs), self.value(depth - 1))
        if x < 0.35:
            return "(q%d %s %s)" % (r.randrange(self.a.funs), self.value(depth - 1),
                                    self.value(depth - 2))
        if x < 0.4:
            return "(distinct %s)" % " ".join(self.value(1) for _ in range(self.width()))
        if x < 0.6:
            op = r.choice(["and", "or"])
            return "(%s %s)" % (op, " ".join(self.boolean(depth - 2)
                                            for _ in range(self.width())))
        if x < 0.7:
            return "(not %s)" % self.boolean(depth - 1)
        if x < 0.8:
            return "(=> %s %s)" % (self.boolean(depth - 1), self.boolean(depth - 2))
        if x < 0.9:
            return self.with_lets("Bool", depth, lambda s, d: self.boolean(d))
        return "(= %s %s)" % (self.boolean(depth - 2), self.boolean(depth - 2))


class LRAGen(Gen):
    """QF_LRA over real constants."""

    def sorts(self):
        return ["Real", "Bool"]

    def declarations(self):
        a = self.a
        out = ["(set-logic QF_LRA)"]
        out += ["(declare-fun x%d () Real)" % i for i in range(a.consts)]
        out += ["(declare-fun b%d () Bool)" % i for i in range(a.consts // 10)]
        return out

    def number(self):
        r = self.r
        x = r.random()
        if x < 0.6:
            return str(r.randint(0, 1000))
        if x < 0.8:
            return "%d.%d" % (r.randint(0, 99), r.randint(0, 999))
        if x < 0.9:
            return "(/ %d %d)" % (r.randint(1, 99), r.randint(1, 99))
        return "(- %d)" % r.randint(1, 1000)

    def leaf(self):
        v = self.bound("Real") if self.r.random() < 0.3 else None
        return v or self.const("x", self.a.consts)

    def value(self, depth):
        r = self.r
        if depth <= 0:
            return self.leaf() if r.random() < 0.8 else self.number()
        x = r.random()
        if x < 0.05:
            # A deep chain of sums: (+ 1 (+ x (+ 2 ...))).
            n = r.randint(10, self.a.max_depth)
            return "".join("(+ %s " % (self.leaf() if r.random() < 0.5 else self.number())
                           for _ in range(n)) + self.leaf() + ")" * n
        if x < 0.35:
            return "(+ %s)" % " ".join(self.value(depth - 2) for _ in range(self.width()))
        if x < 0.6:
            return "(* %s %s)" % (self.number(), self.value(depth - 1))
        if x < 0.7:
            return "(- %s %s)" % (self.value(depth - 1), self.value(depth - 2))
        if x < 0.8:
            return "(ite %s %s %s)" % (self.boolean(depth - 2), self.value(depth - 1),
                                       self.value(depth - 2))
        if x < 0.85:
            return self.with_lets("Real", depth, lambda s, d: self.value(d))
        return self.leaf()

    def boolean(self, depth):
        r = self.r
        if depth <= 0:
            v = self.bound("Bool") if r.random() < 0.3 else None
            return v or self.const("b", self.a.consts // 10)
        x = r.random()
        if x < 0.35:
            op = r.choice(["<=", "<", ">=", ">", "="])
            return "(%s %s %s)" % (op, self.value(depth - 1), self.value(depth - 2))
        if x < 0.55:
            op = r.choice(["and", "or"])
            return "(%s %s)" % (op, " ".join(self.boolean(depth - 2)
                                            for _ in range(self.width())))
        if x < 0.65:
            return "(not %s)" % self.boolean(depth - 1)
        if x < 0.75:
            return "(=> %s %s)" % (self.boolean(depth - 1), self.boolean(depth - 2))
        if x < 0.85:
            return self.with_lets("Bool", depth, lambda s, d: self.boolean(d))
        if x < 0.9:
            return "(distinct %s)" % " ".join(self.value(1) for _ in range(self.width()))
        return self.const("b", self.a.consts // 10)


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("-o", "--output", help="file to write (default: standard output)")
    ap.add_argument("--mb", type=float, default=100.0,
                    help="approximate size in MB of 10^6 bytes (default 100)")
    ap.add_argument("--logic", choices=["QF_UF", "QF_LRA"], default="QF_UF")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--consts", type=int, default=20000, help="declared constants")
    ap.add_argument("--funs", type=int, default=200,
                    help="declared functions of each signature (QF_UF)")
    ap.add_argument("--depth", type=int, default=8,
                    help="nesting depth of the random terms (default 8)")
    ap.add_argument("--max-depth", type=int, default=300,
                    help="longest chain of nested applications (default 300)")
    ap.add_argument("--max-width", type=int, default=200,
                    help="most arguments of a wide application (default 200)")
    ap.add_argument("--let-width", type=int, default=4, help="most bindings of one let")
    args = ap.parse_args()
    for name in ("consts", "funs", "depth", "let_width"):
        if getattr(args, name) < 1:
            ap.error("--%s must be at least 1" % name.replace("_", "-"))
    if args.consts < 10:
        ap.error("--consts must be at least 10")
    if args.max_depth < 10 or args.max_width < 50:
        ap.error("--max-depth must be at least 10 and --max-width at least 50")
    if args.mb <= 0:
        ap.error("--mb must be positive")
    sys.setrecursionlimit(10000)

    gen = (UFGen if args.logic == "QF_UF" else LRAGen)(random.Random(args.seed), args)
    target = int(args.mb * 1e6)
    out = open(args.output, "w") if args.output else sys.stdout
    try:
        written = 0
        text = "\n".join(gen.declarations()) + "\n"
        out.write(text)
        written += len(text)
        buf = []
        while written < target:
            t = "(assert %s)\n" % gen.boolean(args.depth)
            buf.append(t)
            written += len(t)
            if len(buf) >= 1000:
                out.write("".join(buf))
                buf = []
        out.write("".join(buf))
        out.write("(exit)\n")
    finally:
        if out is not sys.stdout:
            out.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
