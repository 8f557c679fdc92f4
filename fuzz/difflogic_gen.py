"""Random QF_IDL, QF_RDL, QF_UFIDL and QF_UFRDL scripts for random-diff.py.

Atoms are difference constraints in the shapes that scripts write them:
(op (- x y) k), (op x k), (op x y), (op (+ x k) y), (op (- x k) (- y k')),
(op k (- x y)), (op (* c (- x y)) k), (op (* c x) (* c y)), (op (- x y k) k'),
(op (- y) k), (op (- (+ x k) (+ y k')) k''), with op one of <= < >= > = distinct, over Boolean structure, ite terms
that choose between variables, let, push and pop. Integer constants are
mostly small, sometimes beyond 2^53 (where a detour through a double would
merge neighbours) and sometimes near the 64-bit limit, where path lengths
and values leave 64 bits and must stay exact. tallisk answers unknown only
when a constant of the normal form leaves 64 bits (one folded from two of
them, say); where a model is asked for, that shows as bad-model: answered
unknown. With functions (QF_UFIDL, QF_UFRDL) the variables of atoms are
sometimes applications, and Bool atoms sometimes predicates over them;
some functions and predicates take Bool arguments too, given compound Bool
terms (atoms, n-ary distinct, connectives, applications).
Some assertions carry :named names (on the whole or on a first Boolean
argument), asked for by get-assignment; Bool definitions name atoms that
later assertions and checks use. Checks are check-sat, or
check-sat-assuming over the Bool constants and definitions.
"""

import re

# Beyond double precision, far from the 64-bit limit.
WIDE_INTS = (9007199254740993, 9007199254740992, 18014398509481985)
# Near the limit: sums of two of them leave 64 bits. Not too common, since a
# constant folded from two of them (by substitution, say) may leave 64 bits
# itself; and a little below the limit, so that small constants folded in
# stay inside.
BIG_INTS = (4611686018427387904, 3074457345618258602, 9223372036854771711,
            5000000000000000000)


class DiffGen:
    """One random difference-logic script; names are unique."""

    def __init__(self, rng, logic, size, frames=True):
        self.r = rng
        self.with_frames = frames   # push and pop (not with :incremental 0)
        self.logic = logic
        self.ints = logic in ("QF_IDL", "QF_UFIDL")
        self.uf = logic in ("QF_UFIDL", "QF_UFRDL")
        self.size = size
        self.fresh = 0
        self.nums = []
        self.bools = []
        self.funs = []    # (name, argument kinds) with a numeric result
        self.preds = []   # (name, argument kinds) with a Bool result
        self.frames = 0
        self.names = []   # :named names given so far
        self.defs = [[]]  # per frame: Bool definitions without parameters

    def name(self, prefix):
        self.fresh += 1
        return "%s%d" % (prefix, self.fresh)

    def coin(self, p):
        return self.r.random() < p

    def constant(self):
        r = self.r
        if self.ints:
            if self.coin(0.03):
                k = r.choice(BIG_INTS) - r.randint(0, 2)
            elif self.coin(0.04):
                k = r.choice(WIDE_INTS) + r.randint(-1, 1)
            else:
                k = r.randint(0, 12)
            return "(- %d)" % k if k and self.coin(0.4) else str(k)
        k = r.randint(0, 9)
        form = r.randint(0, 3)
        zeros = "0" * r.choice([1, 20]) if self.coin(0.1) else ""
        if form == 0:
            t = "%d.0%s" % (k, zeros)
        elif form == 1:
            t = "%d.5%s" % (k, zeros)
        elif form == 2:
            t = "(/ %d %d)" % (k or 1, r.choice([2, 3, 7]))
        else:
            t = str(k)   # a numeral in a real-only logic is a Real
        return "(- %s)" % t if k and self.coin(0.4) else t

    def var(self, depth):
        if depth > 0 and self.bools and self.coin(0.12):
            return "(ite %s %s %s)" % (self.boolean(depth - 1),
                                       self.var(depth - 1),
                                       self.var(depth - 1))
        if depth > 0 and self.funs and self.coin(0.3):
            return self.app(self.r.choice(self.funs), depth)
        return self.r.choice(self.nums)

    def app(self, f, depth):
        """An application; argument kinds are "n" (numeric) and "b"
        (Bool)."""
        name, kinds = f
        return "(%s %s)" % (name, " ".join(
            self.bool_arg(depth - 1) if k == "b" else self.var(depth - 1)
            for k in kinds))

    def bool_arg(self, depth):
        """A Bool term in argument position: often compound."""
        r = self.r
        k = r.randint(0, 4)
        if k == 0 and len(self.nums) > 2:
            # N-ary distinct, expanded into pairwise disequalities.
            return "(distinct %s)" % " ".join(
                self.var(depth - 1) for _ in range(r.randint(3, 4)))
        if k == 1:
            return "(not %s)" % self.atom(depth - 1)
        if k == 2:
            return self.atom(depth - 1)
        return self.boolean(depth)

    def atom(self, depth):
        r = self.r
        op = r.choice(["<=", "<=", "<", ">=", ">", "=", "distinct"])
        x, y = self.var(depth), self.var(depth)
        shape = r.randint(0, 9)
        if shape == 6:
            # The constant on the left, the difference on the right.
            return "(%s %s (- %s %s))" % (op, self.constant(), x, y)
        if shape == 7:
            # A scaled difference: dividing out the factor rounds the
            # constant (downwards over the integers).
            k = r.choice(["2", "3", "(- 2)"])
            if self.coin(0.5):
                return "(%s (* %s (- %s %s)) %s)" % (op, k, x, y,
                                                     self.constant())
            return "(%s (* %s %s) (* %s %s))" % (op, k, x, k, y)
        if shape == 8:
            # N-ary minus, and a negated variable alone.
            if self.coin(0.5):
                return "(%s (- %s %s %s) %s)" % (op, x, y, self.constant(),
                                                 self.constant())
            neg = "(- %s)" % y if self.coin(0.5) else \
                "(* (- 1) %s)" % y
            return "(%s %s %s)" % (op, neg, self.constant())
        if shape == 9:
            return "(%s (- (+ %s %s) (+ %s %s)) %s)" % (
                op, x, self.constant(), y, self.constant(), self.constant())
        if shape == 0:
            return "(%s %s %s)" % (op, x, self.constant())
        if shape == 1:
            return "(%s %s %s)" % (op, x, y)
        if shape == 2:
            return "(%s (+ %s %s) %s)" % (op, x, self.constant(), y)
        if shape == 3:
            return "(%s (- %s %s) (- %s %s))" % (op, x, self.constant(), y,
                                                 self.constant())
        if shape == 4 and op in ("=", "distinct") and len(self.nums) > 2:
            vs = r.sample(self.nums, r.randint(3, len(self.nums)))
            if self.funs and self.coin(0.3):
                vs[0] = self.var(depth)   # an application, an ite among them
            return "(%s %s)" % (op, " ".join(vs))
        return "(%s (- %s %s) %s)" % (op, x, y, self.constant())

    def boolean(self, depth):
        r = self.r
        if depth <= 0 or self.coin(0.25):
            bools = self.bools + [d for frame in self.defs for d in frame]
            if bools and self.coin(0.15):
                return r.choice(bools)
            if self.preds and self.coin(0.15):
                return self.app(r.choice(self.preds), depth)
            return self.atom(depth)
        d = depth - 1
        k = r.randint(0, 7)
        if k == 0:
            return "(not %s)" % self.boolean(d)
        if k in (1, 2):
            return "(and %s)" % " ".join(self.boolean(d)
                                         for _ in range(r.randint(2, 3)))
        if k in (3, 4):
            return "(or %s)" % " ".join(self.boolean(d)
                                        for _ in range(r.randint(2, 3)))
        if k == 5:
            return "(=> %s %s)" % (self.boolean(d), self.boolean(d))
        if k == 6:
            op = r.choice(["xor", "="])
            return "(%s %s %s)" % (op, self.boolean(d), self.boolean(d))
        v = self.name("v")
        return "(let ((%s %s)) (and %s (or %s %s)))" % (
            v, self.boolean(d), v, self.boolean(d), v)

    def named(self, t):
        n = self.name("n")
        self.names.append(n)
        return "(! %s :named %s)" % (t, n)

    def assertion(self, depth):
        t = self.boolean(depth)
        if self.coin(0.1) and t.startswith("(") and \
                not t.startswith("(let"):
            # A name on the first argument, when it is an atom.
            m = re.match(r"\((and|or|not|=>|xor) (\((<=|<|>=|>|=|distinct)"
                         r" [\w ()-]*?\))(?= |\))", t)
            if m and m.group(2).count("(") == m.group(2).count(")"):
                t = t[:m.start(2)] + self.named(m.group(2)) + t[m.end(2):]
        if self.coin(0.2):
            t = self.named(t)
        return "(assert %s)" % t

    def definition(self, depth):
        """A Bool constant defined as a formula, used by later assertions
        and checks."""
        n = self.name("d")
        body = self.boolean(depth)
        self.defs[-1].append(n)
        return "(define-fun %s () Bool %s)" % (n, body)

    def queries(self):
        ts = [self.r.choice(self.nums) for _ in range(self.r.randint(1, 2))]
        if self.funs and self.coin(0.5):
            ts.append(self.app(self.r.choice(self.funs), 1))
        if len(self.nums) > 1 and self.coin(0.5):
            a, b = self.r.sample(self.nums, 2)
            ts.append("(- %s %s)" % (a, b))
        out = ["(get-value (%s))" % " ".join(ts)]
        if self.names and self.coin(0.5):
            out.append("(get-assignment)")
        return out

    def check(self):
        bools = self.bools + [d for frame in self.defs for d in frame]
        if not bools or self.coin(0.7):
            return "(check-sat)"
        lits = [b if self.coin(0.5) else "(not %s)" % b
                for b in self.r.sample(bools,
                                       self.r.randint(1, min(3, len(bools))))]
        return "(check-sat-assuming (%s))" % " ".join(lits)

    def script(self):
        sort = "Int" if self.ints else "Real"
        out = ["(set-logic %s)" % self.logic]
        for _ in range(self.r.randint(2, 3 + self.size // 2)):
            n = self.name("x")
            self.nums.append(n)
            form = "declare-const %s" if self.coin(0.2) else \
                "declare-fun %s ()"
            out.append("(%s %s)" % (form % n, sort))
        for _ in range(self.r.randint(0, 2)):
            n = self.name("p")
            self.bools.append(n)
            out.append("(declare-fun %s () Bool)" % n)
        if self.uf:
            for _ in range(self.r.randint(1, 2)):
                n, k = self.name("f"), self.r.randint(1, 2)
                self.funs.append((n, "n" * k))
                out.append("(declare-fun %s (%s) %s)" %
                           (n, " ".join([sort] * k), sort))
            if self.coin(0.5):
                n = self.name("q")
                self.preds.append((n, "n"))
                out.append("(declare-fun %s (%s) Bool)" % (n, sort))
            if self.coin(0.4):
                # Bool arguments: a function, or a predicate over both kinds.
                n = self.name("g")
                kinds = self.r.choice(["b", "nb", "bn"])
                args = " ".join("Bool" if k == "b" else sort for k in kinds)
                if self.coin(0.5):
                    self.funs.append((n, kinds))
                    out.append("(declare-fun %s (%s) %s)" % (n, args, sort))
                else:
                    self.preds.append((n, kinds))
                    out.append("(declare-fun %s (%s) Bool)" % (n, args))
        depth = 1 + self.size // 3
        for _ in range(self.size + self.r.randint(0, 2 * self.size)):
            k = self.r.random()
            if k < 0.5:
                out.append(self.assertion(depth))
            elif k < 0.55:
                out.append(self.definition(depth))
            elif k < 0.65 and not self.with_frames:
                out.append(self.assertion(depth))
            elif k < 0.65:
                n = 2 if self.coin(0.15) else 0 if self.coin(0.05) else 1
                # Push and pop of no frame change nothing.
                op = "pop" if n == 0 and self.coin(0.5) else "push"
                out.append("(%s %d)" % (op, n))
                self.frames += n
                self.defs += [[] for _ in range(n)]
            elif k < 0.73 and self.frames > 0:
                n = 2 if self.frames > 1 and self.coin(0.3) else 1
                out.append("(pop %d)" % n)
                self.frames -= n
                del self.defs[-n:]
            elif k < 0.9:
                out.append(self.check())
                out += self.queries()
            elif k < 0.93:
                out.append("(simplify)")
        out.append("(check-sat)")
        out += self.queries()
        return "\n".join(out) + "\n"
