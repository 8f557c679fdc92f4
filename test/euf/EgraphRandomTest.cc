// Random equalities, disequalities, distincts and predicate literals over a
// few variables and unary/binary functions, asserted and backtracked through
// the theory-solver interface and compared with a naive congruence closure.
#include "EgraphTestSupport.h"

#include <map>
#include <random>

namespace tallisk::testing {
namespace {

// Congruence closure by brute force: union-find over a fixed set of terms,
// repeated until no two applications with equal symbols and pairwise equal
// arguments are in different classes.
class NaiveCC {
    Logic& logic;
    std::vector<PTRef> terms;
    std::map<uint32_t, int> index;
    // A root is its own parent. solve() sizes this vector, so same() is meaningful only after a
    // solve() call and answers for the literals of the latest one.
    std::vector<int> parent;

    int find(int x) {
        while (parent[x] != x) x = parent[x];
        return x;
    }
    // Links root to root, which keeps the parent chains free of cycles. If both are already in one
    // class, the root is just set to itself again.
    void unite(int x, int y) { parent[find(x)] = find(y); }

public:
    NaiveCC(Logic& l, std::vector<PTRef> const& universe) : logic(l), terms(universe) {
        for (std::size_t i = 0; i < terms.size(); i++) index[terms[i].x] = static_cast<int>(i);
    }
    // Throws std::out_of_range for a term outside the universe, so the universe must hold the
    // arguments of its terms as well.
    int id(PTRef t) const { return index.at(t.x); }

    // Closes the literals; answers whether they are consistent.
    bool solve(std::vector<PtAsgn> const& lits) {
        // Each call starts again from singleton classes, so backtracking needs no undo here: the
        // caller passes the shorter literal list.
        parent.assign(terms.size(), 0);
        for (std::size_t i = 0; i < terms.size(); i++) parent[i] = static_cast<int>(i);
        int const T = id(logic.getTerm_true());
        int const F = id(logic.getTerm_false());
        for (PtAsgn l : lits) {
            Pterm const& p = logic.getPterm(l.tr);
            // A true equality and a false two-argument distinct both say that their two arguments
            // are equal, so both merge them.
            bool const eqLike = logic.isEquality(l.tr) || (logic.isDisequality(l.tr) && p.size() == 2);
            bool const equal = logic.isEquality(l.tr) ? l.sgn == l_True : l.sgn == l_False;
            if (eqLike && equal) unite(id(p[0]), id(p[1]));
            // The atom itself also joins true or false. This lets congruence carry values between
            // predicates: with P(a) true, P(b) false and a = b, the closure joins P(a) with P(b),
            // and so true with false.
            unite(id(l.tr), l.sgn == l_True ? T : F);
        }
        bool changed = true;
        // A merge can make a pair congruent that this pass has already visited. With a = b, if
        // f(f(a)) and f(f(b)) are compared before f(a) and f(b), the first pass joins only the
        // inner pair, the second joins the outer one, and the third changes nothing and ends the
        // loop.
        while (changed) {
            changed = false;
            for (std::size_t i = 0; i < terms.size(); i++) {
                for (std::size_t j = i + 1; j < terms.size(); j++) {
                    Pterm const& x = logic.getPterm(terms[i]);
                    Pterm const& y = logic.getPterm(terms[j]);
                    // Terms without arguments are skipped; otherwise the empty argument comparison
                    // would succeed trivially.
                    if (x.size() == 0 || x.symb() != y.symb() || x.size() != y.size()) continue;
                    if (find(static_cast<int>(i)) == find(static_cast<int>(j))) continue;
                    bool same = true;
                    for (int k = 0; k < x.size() && same; k++) same = find(id(x[k])) == find(id(y[k]));
                    if (same) {
                        unite(static_cast<int>(i), static_cast<int>(j));
                        changed = true;
                    }
                }
            }
        }
        if (find(T) == find(F)) return false;
        // Disequalities are tested only now, because a later merge could still violate one that
        // held earlier.
        for (PtAsgn l : lits) {
            Pterm const& p = logic.getPterm(l.tr);
            if (logic.isEquality(l.tr) && l.sgn == l_False && find(id(p[0])) == find(id(p[1]))) return false;
            if (logic.isDisequality(l.tr) && l.sgn == l_True)
                for (int i = 0; i < p.size(); i++)
                    for (int j = i + 1; j < p.size(); j++)
                        if (find(id(p[i])) == find(id(p[j]))) return false;
        }
        return true;
    }
    bool same(PTRef x, PTRef y) { return find(id(x)) == find(id(y)); }
};

// The parameter seeds the random generator and, by its parity, chooses early or lazy declaration
// of atoms.
class EgraphRandomTest : public UFFixture, public ::testing::WithParamInterface<unsigned> {
protected:
    std::string show(vec<PtAsgn> const& lits) {
        std::string s;
        for (PtAsgn l : lits) s += (l.sgn == l_True ? "" : "~") + logic.pp(l.tr) + " ";
        return s;
    }
};

TEST_P(EgraphRandomTest, AgreesWithNaiveClosureUnderBacktracking) {
    std::mt19937 rng(GetParam());
    // The container must not be empty, since size() - 1 would wrap around.
    auto pick = [&](auto const& v) { return v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(rng)]; };
    auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };

    std::vector<PTRef> base{a, b, c, d};
    std::vector<PTRef> pool = base;
    for (PTRef x : base) pool.push_back(f(x));
    for (int i = 0; i < 4; i++) pool.push_back(g(pick(base), pick(base)));
    // The pool grows while it is drawn from, so later applications can nest earlier ones.
    for (int i = 0; i < 3; i++) pool.push_back(f(pick(pool)));
    for (int i = 0; i < 3; i++) pool.push_back(g(pick(pool), pick(base)));

    std::vector<PTRef> atoms;
    // Drawing the same term twice does not count, so there are exactly 24 equalities, possibly
    // with repeats. The loops for distincts below skip such draws and may add fewer atoms.
    while (atoms.size() < 24) {
        PTRef const x = pick(pool), y = pick(pool);
        if (x != y) atoms.push_back(eq(x, y));
    }
    for (int i = 0; i < 4; i++) atoms.push_back(P(pick(pool)));
    for (int i = 0; i < 2; i++) {
        PTRef const x = pick(pool), y = pick(pool);
        if (x != y) atoms.push_back(dist(vec<PTRef>{x, y}));
    }
    // Kept apart from the other atoms because these may only be asserted true: the solver throws
    // on a negated distinct of three or more arguments.
    std::vector<PTRef> nary;
    for (int i = 0; i < 2; i++) {
        PTRef const x = pick(base), y = pick(pool), z = pick(pool);
        if (x != y && y != z && x != z) nary.push_back(dist(vec<PTRef>{x, y, z}));
    }
    for (PTRef t : nary) atoms.push_back(t);

    // The universe of the reference: every subterm of the atoms, and true, false.
    std::vector<PTRef> universe{logic.getTerm_true(), logic.getTerm_false()};
    {
        // True and false are already in the universe, so they are marked as seen to keep them from
        // being added twice.
        std::set<uint32_t> seen{logic.getTerm_true().x, logic.getTerm_false().x};
        std::vector<PTRef> todo(atoms.begin(), atoms.end());
        while (!todo.empty()) {
            PTRef const t = todo.back();
            todo.pop_back();
            if (!seen.insert(t.x).second) continue;
            universe.push_back(t);
            for (PTRef x : logic.getPterm(t)) todo.push_back(x);
        }
    }
    NaiveCC ref(logic, universe);
    std::vector<PTRef> terms; // the non-Bool terms the solver knows
    for (PTRef t : universe)
        if (!logic.hasSortBool(t)) terms.push_back(t);

    // Odd seeds declare most atoms only when they are first asserted, with
    // backtrack points open, as split clauses do during the search.
    bool const lazy = GetParam() % 2 == 1;
    auto eg = makeEgraph();
    for (std::size_t i = 0; i < atoms.size(); i++)
        if (!lazy || i < 8) eg->declareAtom(atoms[i]);

    // One literal per open backtrack point, in the same order. Every path through the loop must
    // change both together.
    std::vector<PtAsgn> stack;
    int conflicts = 0, consistent = 0, reasonsChecked = 0;
    for (int step = 0; step < 300; step++) {
        if (!stack.empty() && chance(0.3)) {
            int k = std::uniform_int_distribution<int>(1, std::min<int>(3, static_cast<int>(stack.size())))(rng);
            // Several points go either one by one or in one call, which
            // re-signs lazily declared terms once.
            if (chance(0.5)) {
                eg->popBacktrackPoints(static_cast<unsigned>(k));
                stack.resize(stack.size() - static_cast<std::size_t>(k));
                continue;
            }
            while (k-- > 0) {
                stack.pop_back();
                eg->popBacktrackPoint();
            }
            continue;
        }
        PTRef const t = pick(atoms);
        bool const isNary = std::find(nary.begin(), nary.end(), t) != nary.end();
        PtAsgn const lit(t, isNary || chance(0.5) ? l_True : l_False);
        // Declared before the new point opens, so a lazily declared atom arrives under the points
        // already open and not under that of its own literal.
        eg->declareAtom(t);
        stack.push_back(lit);
        eg->pushBacktrackPoint();
        bool const ok = eg->assertLit(lit);
        bool const refOk = ref.solve(stack);
        // Fatal, because once the two sides disagree the later steps have no common state to
        // compare.
        ASSERT_EQ(ok, refOk) << "step " << step;
        if (!ok) {
            conflicts++;
            vec<PtAsgn> conflict;
            eg->getConflict(conflict);
            ASSERT_GT(conflict.size(), 0);
            EXPECT_TRUE(subsetOf(conflict, stack)) << "step " << step;
            EXPECT_TRUE(isUnsatAlone(conflict)) << "step " << step << " " << show(conflict);
            // The conflict is the handler's to resolve: take the literal back.
            stack.pop_back();
            eg->popBacktrackPoint();
            // Without the rejected literal the rest must be consistent again.
            ASSERT_TRUE(ref.solve(stack));
            continue;
        }
        consistent++;
        for (int k = 0; k < 20; k++) {
            PTRef const x = pick(terms), y = pick(terms);
            // With lazy declaration some terms may have no enode yet.
            if (!eg->getEnodeStore().has(x) || !eg->getEnodeStore().has(y)) continue;
            ASSERT_EQ(eg->areEqual(x, y), ref.same(x, y)) << "step " << step;
        }
        // Every value the solver holds is implied; a few deductions are
        // explained and their reasons checked.
        for (PTRef at : atoms) {
            if (!eg->getEnodeStore().has(at)) continue;
            lbool const v = eg->getPolarity(at);
            // The check runs one way only: the solver may leave an implied atom undefined, but may
            // not hold a value that the closure does not imply.
            if (v.isUndef()) continue;
            EXPECT_TRUE(ref.same(at, v == l_True ? logic.getTerm_true() : logic.getTerm_false())) << "step " << step;
        }
        for (PtAsgn_reason r = eg->getDeduction(); r.tr != PTRef::Undef; r = eg->getDeduction()) {
            // Skipped deductions are still taken from the solver, so the loop drains them all. The
            // limit of 40 covers the whole run, not one step.
            if (reasonsChecked >= 40 || !chance(0.5)) continue;
            reasonsChecked++;
            vec<PtAsgn> reason = eg->getReasonFor(PtAsgn(r.tr, r.sgn));
            std::vector<PtAsgn> allowed = stack;
            // A reason includes the negation of the deduced literal, which makes it unsatisfiable
            // by itself. If P(a) and a = b give P(b), the reason is P(a), a = b and not P(b).
            allowed.push_back(PtAsgn(r.tr, r.sgn == l_True ? l_False : l_True));
            EXPECT_TRUE(subsetOf(reason, allowed)) << "step " << step;
            EXPECT_TRUE(isUnsatAlone(reason)) << "step " << step;
        }
    }
    // Guards against a run that never reached one of the two outcomes and so checked nothing about
    // it.
    EXPECT_GT(conflicts, 0);
    EXPECT_GT(consistent, 0);
    while (!stack.empty()) {
        stack.pop_back();
        eg->popBacktrackPoint();
    }
    // Back at the start every enode is its own class and no disequality or
    // distinction is left.
    EnodeStore const& st = eg->getEnodeStore();
    for (ERef x : st.getTermEnodes()) {
        EXPECT_EQ(st[x].getRoot(), x);
        EXPECT_EQ(st[x].getDistClasses(), 0u);
        PTRef const tm = st[x].getTerm();
        bool const negation = logic.isNot(tm) || logic.hasSortBool(tm);
        if (!negation) {
            EXPECT_EQ(st[x].getForbid(), ELRef_Undef);
        }
    }
}

// The range excludes its end: seeds 1 to 40, half of them odd and therefore lazy.
INSTANTIATE_TEST_SUITE_P(Seeds, EgraphRandomTest, ::testing::Range(1u, 41u));

} // namespace
} // namespace tallisk::testing
