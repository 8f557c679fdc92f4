// The difference-logic solver through its theory-solver interface:
// assertion, deduction, conflicts and reasons, backtracking, overflow. The
// random tests compare every answer with an independent Floyd-Warshall
// reference over the asserted constraints.
#include "difflogic/STPSolver.h"

#include "difflogic/Converter.h"

#include "arith/ArithLogic.h"
#include "config/SMTConfig.h"
#include "foundation/Exceptions.h"
#include "solver/model/ModelBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tallisk {
namespace {

PtAsgn pos(PTRef a) { return PtAsgn(a, l_True); }
PtAsgn neg(PTRef a) { return PtAsgn(a, l_False); }

// Asserts like the theory handler does: one backtrack point per literal.
template <class S> bool assertOnPoint(S& solver, PtAsgn l) {
    solver.pushBacktrackPoint();
    return solver.assertLit(l);
}

template <class S> std::vector<PtAsgn> drainDeductions(S& solver) {
    std::vector<PtAsgn> out;
    for (PtAsgn_reason d = solver.getDeduction(); d.tr != PTRef::Undef; d = solver.getDeduction())
        out.push_back(PtAsgn(d.tr, d.sgn));
    return out;
}

bool contains(std::vector<PtAsgn> const& v, PtAsgn l) { return std::find(v.begin(), v.end(), l) != v.end(); }

std::vector<PtAsgn> toVector(vec<PtAsgn> const& v) { return std::vector<PtAsgn>(v.begin(), v.end()); }

class IDLSolverTest : public ::testing::Test {
protected:
    SMTConfig config;
    ArithLogic logic{Logic_t::QF_IDL};
    IDLSolver solver{config, logic};
    PTRef x = logic.mkIntVar("x");
    PTRef y = logic.mkIntVar("y");
    PTRef z = logic.mkIntVar("z");

    PTRef c(int64_t n) { return logic.mkIntConst(FastRational(static_cast<long>(n))); }
    // k <= a - b
    PTRef geq(PTRef a, PTRef b, int64_t k) { return logic.mkGeq(logic.mkMinus(a, b), c(k)); }
    PTRef declared(PTRef a) {
        solver.declareAtom(a);
        return a;
    }
};

TEST_F(IDLSolverTest, ComplementaryAtomsConflictOnTheirSharedEdges) {
    PTRef const a = declared(geq(x, y, 3));
    PTRef const b = declared(geq(y, x, -2));
    ASSERT_TRUE(assertOnPoint(solver, pos(a)));
    EXPECT_TRUE(contains(drainDeductions(solver), neg(b)));
    EXPECT_FALSE(assertOnPoint(solver, pos(b)));
    EXPECT_EQ(solver.check(true), TheoryCheckResult::Conflict);
    EXPECT_TRUE(solver.explanationAvailable());
    vec<PtAsgn> conflict;
    solver.getConflict(conflict);
    EXPECT_EQ(toVector(conflict), (std::vector<PtAsgn>{pos(b), pos(a)}));
    // While inconsistent every assertion is refused.
    EXPECT_FALSE(assertOnPoint(solver, neg(a)));
}

TEST_F(IDLSolverTest, TransitiveDeductionAndItsReason) {
    PTRef const a1 = declared(geq(x, y, 3));
    PTRef const a2 = declared(geq(y, z, 4));
    PTRef const a3 = declared(geq(x, z, 7));
    PTRef const a4 = declared(geq(x, z, 8));
    ASSERT_TRUE(assertOnPoint(solver, pos(a1)));
    drainDeductions(solver);
    ASSERT_TRUE(assertOnPoint(solver, pos(a2)));
    std::vector<PtAsgn> const d = drainDeductions(solver);
    EXPECT_TRUE(contains(d, pos(a3)));
    EXPECT_FALSE(contains(d, pos(a4)));
    EXPECT_FALSE(contains(d, neg(a4)));
    // The reason starts with the refused opposite literal; then the literal
    // of the edge entering x, then the one leaving z.
    vec<PtAsgn> const reason = solver.getReasonFor(pos(a3));
    EXPECT_EQ(toVector(reason), (std::vector<PtAsgn>{neg(a3), pos(a1), pos(a2)}));
    // The trial point is gone again, and with it the trial inconsistency.
    EXPECT_EQ(solver.check(true), TheoryCheckResult::Consistent);
    EXPECT_EQ(solver.backtrackLevel(), 2);
    EXPECT_THROW(solver.getReasonFor(pos(a4)), InternalException);
    EXPECT_EQ(solver.backtrackLevel(), 2);
}

TEST_F(IDLSolverTest, AssertingADeducedEdgeActivatesNothing) {
    PTRef const a1 = declared(geq(x, y, 3));
    PTRef const a2 = declared(geq(y, z, 4));
    PTRef const a3 = declared(geq(x, z, 7));
    ASSERT_TRUE(assertOnPoint(solver, pos(a1)));
    ASSERT_TRUE(assertOnPoint(solver, pos(a2)));
    std::size_t const active = solver.getGraphManager().graph.addedEdges.size();
    uint32_t const clock = solver.getGraphManager().clock;
    ASSERT_TRUE(assertOnPoint(solver, pos(a3)));
    EXPECT_EQ(solver.getGraphManager().graph.addedEdges.size(), active);
    solver.popBacktrackPoint();
    EXPECT_EQ(solver.getGraphManager().graph.addedEdges.size(), active);
    EXPECT_EQ(solver.getGraphManager().clock, clock);
    EXPECT_NE(solver.getStore().getEdge(solver.getMapper().getEdgeRef(a3)).timestamp, 0u);
}

TEST_F(IDLSolverTest, PopsUndoActivationsAndDeductions) {
    PTRef const a1 = declared(geq(x, y, 3));
    PTRef const a2 = declared(geq(y, z, 4));
    PTRef const a3 = declared(geq(x, z, 7));
    EdgeRef const e3 = solver.getMapper().getEdgeRef(a3);
    ASSERT_TRUE(assertOnPoint(solver, pos(a1)));
    ASSERT_TRUE(assertOnPoint(solver, pos(a2)));
    EXPECT_NE(solver.getStore().getEdge(e3).timestamp, 0u);
    solver.popBacktrackPoints(0); // nothing
    EXPECT_EQ(solver.backtrackLevel(), 2);
    solver.popBacktrackPoint();
    EXPECT_EQ(solver.getStore().getEdge(e3).timestamp, 0u);
    EXPECT_TRUE(solver.getPolarity(a3).isUndef());
    EXPECT_EQ(solver.getGraphManager().graph.addedEdges.size(), 1u);
    // Removing every active edge: a later activation still outlasts a pop to
    // a point pushed after it.
    solver.popBacktrackPoint();
    EXPECT_TRUE(solver.getGraphManager().graph.addedEdges.empty());
    EXPECT_FALSE(solver.getGraphManager().graph.isEmpty());
    ASSERT_TRUE(assertOnPoint(solver, pos(a2)));
    uint32_t const t2 = solver.getStore().getEdge(solver.getMapper().getEdgeRef(a2)).timestamp;
    EXPECT_GT(t2, 0u);
    solver.pushBacktrackPoint();
    ASSERT_TRUE(solver.assertLit(pos(a1)));
    EXPECT_GT(solver.getStore().getEdge(solver.getMapper().getEdgeRef(a1)).timestamp, t2);
    solver.popBacktrackPoint();
    EXPECT_EQ(solver.getStore().getEdge(solver.getMapper().getEdgeRef(a1)).timestamp, 0u);
    EXPECT_EQ(solver.getStore().getEdge(solver.getMapper().getEdgeRef(a2)).timestamp, t2);
}

TEST_F(IDLSolverTest, InconsistencyLastsUntilItsPointIsPopped) {
    PTRef const a = declared(geq(x, y, 3));
    PTRef const b = declared(geq(y, x, 0)); // y - x >= 0 contradicts x - y >= 3
    ASSERT_TRUE(assertOnPoint(solver, pos(a)));
    ASSERT_FALSE(assertOnPoint(solver, pos(b))); // found with 2 points
    solver.pushBacktrackPoint();                 // a third point
    solver.popBacktrackPoint();                  // back to 2: still inconsistent
    EXPECT_EQ(solver.check(true), TheoryCheckResult::Conflict);
    solver.popBacktrackPoint(); // 1 point: gone
    EXPECT_EQ(solver.check(true), TheoryCheckResult::Consistent);
    EXPECT_FALSE(solver.explanationAvailable());
    vec<PtAsgn> none;
    solver.getConflict(none);
    EXPECT_EQ(none.size(), 0);
    EXPECT_TRUE(assertOnPoint(solver, neg(b)));
}

TEST_F(IDLSolverTest, ClearSolverDropsARecordedInconsistency) {
    // A search that ends by an exception leaves its points behind; the next
    // search clears the solver and must start consistent.
    PTRef const a = declared(geq(x, y, 3));
    PTRef const b = declared(geq(y, x, 0));
    ASSERT_TRUE(assertOnPoint(solver, pos(a)));
    ASSERT_FALSE(assertOnPoint(solver, pos(b)));
    solver.clearSolver();
    EXPECT_EQ(solver.check(true), TheoryCheckResult::Consistent);
    declared(a);
    declared(b);
    EXPECT_TRUE(assertOnPoint(solver, pos(b)));
}

TEST_F(IDLSolverTest, AtomDeclaredLateSeesTheActiveEdges) {
    PTRef const a1 = declared(geq(x, y, 3));
    PTRef const a2 = declared(geq(y, z, 4));
    ASSERT_TRUE(assertOnPoint(solver, pos(a1)));
    ASSERT_TRUE(assertOnPoint(solver, pos(a2)));
    PTRef const late = declared(geq(z, x, -6)); // z - x >= -6 contradicts x - z >= 7
    EdgeRef const implied = solver.getStore().getEdge(solver.getMapper().getEdgeRef(late)).neg;
    EXPECT_NE(solver.getStore().getEdge(implied).timestamp, 0u);
    ASSERT_FALSE(assertOnPoint(solver, pos(late)));
    vec<PtAsgn> conflict;
    solver.getConflict(conflict);
    EXPECT_EQ(toVector(conflict), (std::vector<PtAsgn>{pos(late), pos(a1), pos(a2)}));
    solver.popBacktrackPoint();
    // The implication goes with the newest edge of its path.
    solver.popBacktrackPoint();
    EXPECT_EQ(solver.getStore().getEdge(implied).timestamp, 0u);
    EXPECT_TRUE(assertOnPoint(solver, pos(late)));
}

// Paths longer than 64 bits are summed exactly: x - w >= 0 (and not x - w
// <= 2^63 - 1) closes the path x, y, z, w of length 3 * big, and the last
// edge then closes a negative cycle whose length needs 65 bits. The model's
// values are 3 * big apart, exactly.
TEST_F(IDLSolverTest, PathSumsBeyondTheRangeAreExact) {
    int64_t const big = std::numeric_limits<int64_t>::max() / 2 + 1;
    PTRef const w = logic.mkIntVar("w");
    PTRef const a1 = declared(geq(x, y, big));
    PTRef const a2 = declared(geq(y, z, big));
    PTRef const a3 = declared(geq(z, w, big));
    PTRef const zero = declared(geq(x, w, 0));
    PTRef const max = declared(logic.mkLeq(logic.mkMinus(x, w), c(std::numeric_limits<int64_t>::max())));
    ASSERT_TRUE(assertOnPoint(solver, pos(a1)));
    ASSERT_TRUE(assertOnPoint(solver, pos(a3)));
    ASSERT_TRUE(assertOnPoint(solver, pos(a2)));
    std::vector<PtAsgn> const d = drainDeductions(solver);
    EXPECT_TRUE(contains(d, pos(zero)));
    EXPECT_TRUE(contains(d, neg(max)));
    solver.computeModel();
    auto const& values = solver.getModelValues();
    auto value = [&](PTRef t) { return values.at(solver.getMapper().getVertRef(t)); };
    EXPECT_GE(value(x) - value(w), 3 * static_cast<__int128>(big));
    EXPECT_FALSE(assertOnPoint(solver, pos(max)));
    vec<PtAsgn> conflict;
    solver.getConflict(conflict);
    EXPECT_EQ(conflict.size(), 4);
}

// The graph manager on its own: activations that skip the consequence
// search leave implied edges undetermined, and an activation closing a
// negative cycle must still be refused, with its negation deduced.
TEST(STPGraphManagerTest, ActivationClosingANegativeCycleIsRefused) {
    ArithLogic logic{Logic_t::QF_IDL};
    STPStore<SafeInt> store;
    STPMapper<SafeInt> mapper(logic, store);
    STPGraphManager<SafeInt> gm(store, mapper);
    VertexRef const u = store.newVertex(), v = store.newVertex(), w = store.newVertex();
    auto pair = [&](VertexRef from, VertexRef to, int64_t cost) {
        EdgeRef const p = store.newEdge(from, to, SafeInt(cost));
        EdgeRef const n = store.newEdge(to, from, Converter<SafeInt>::negate(SafeInt(cost)));
        store.getEdge(p).neg = n;
        store.getEdge(n).neg = p;
        mapper.registerEdge(p);
        mapper.registerEdge(n);
        return p;
    };
    EdgeRef const uv = pair(u, v, -2); // u - v <= -2
    EdgeRef const vw = pair(v, w, -3); // v - w <= -3
    EdgeRef const wu = pair(w, u, 4);  // w - u <= 4: with the others a cycle of -1
    PTRef const t = logic.getTerm_true();
    ASSERT_TRUE(gm.activate(uv, PtAsgn(t, l_True)));
    ASSERT_TRUE(gm.activate(vw, PtAsgn(t, l_True)));
    uint32_t const clock = gm.clock;
    EXPECT_FALSE(gm.activate(wu, PtAsgn(t, l_True)));
    EXPECT_EQ(gm.clock, clock);
    EXPECT_EQ(gm.graph.addedEdges.size(), 2u);
    EXPECT_EQ(store.getEdge(wu).timestamp, 0u);
    EdgeRef const implied = store.getEdge(wu).neg; // u - w <= -5
    EXPECT_EQ(store.getEdge(implied).timestamp, clock);
    // The model still fits the active edges.
    for (EdgeRef e : gm.graph.addedEdges) {
        Edge<SafeInt> const& f = store.getEdge(e);
        EXPECT_LE(gm.potential[f.from.x] - gm.potential[f.to.x], f.cost.value());
    }
    vec<PtAsgn> out;
    gm.findExplanation(implied, out);
    EXPECT_EQ(out.size(), 2);
    gm.removeAfter(1);
    EXPECT_EQ(store.getEdge(implied).timestamp, 0u);
    EXPECT_TRUE(gm.activate(wu, PtAsgn(t, l_True)));
}

// ---- chains near the limit, every order of assertion ----

// A chain of links v[i] - v[i+1] <= w (or >= w) and a closing atom v[0] -
// v[n] >= close (or <= close), asserted in every order. Path lengths and
// values are exact beyond 64 bits: the last atom conflicts exactly when the
// chain's length n * w contradicts the closing atom, the conflict names all
// n + 1 literals, and otherwise the model meets every atom exactly.

struct ChainCase {
    char const* what;
    int64_t weight; // each link: v[i] - v[i+1] <= weight (or >= when lower)
    bool lower;     // lower bounds instead of upper bounds
    int links;      // number of links
    int64_t close;  // v[0] - v[n] >= close (<= when lower)
};

class ChainOrderTest : public ::testing::TestWithParam<ChainCase> {};

TEST_P(ChainOrderTest, EveryOrderIsExact) {
    ChainCase const k = GetParam();
    __int128 const length = static_cast<__int128>(k.weight) * k.links;
    bool const conflict = k.lower ? length > k.close : length < k.close;
    std::vector<int> order(static_cast<std::size_t>(k.links) + 1);
    for (std::size_t i = 0; i < order.size(); i++) order[i] = static_cast<int>(i);
    do {
        SMTConfig config;
        ArithLogic logic{Logic_t::QF_IDL};
        IDLSolver solver{config, logic};
        std::vector<PTRef> v;
        for (int i = 0; i <= k.links; i++) v.push_back(logic.mkIntVar(("v" + std::to_string(i)).c_str()));
        auto cst = [&](int64_t n) { return logic.mkIntConst(FastRational(static_cast<long>(n))); };
        // atoms[i] for i < links is a link, atoms[links] the closing atom;
        // each as (a, b, bound, lower): a - b <= bound, or >= when lower.
        struct Atom {
            PTRef term;
            std::size_t a, b;
            int64_t bound;
            bool lower;
        };
        std::vector<Atom> atoms;
        for (std::size_t i = 0; i < static_cast<std::size_t>(k.links); i++) {
            PTRef const d = logic.mkMinus(v[i], v[i + 1]);
            atoms.push_back(
                {k.lower ? logic.mkGeq(d, cst(k.weight)) : logic.mkLeq(d, cst(k.weight)), i, i + 1, k.weight, k.lower});
        }
        PTRef const span = logic.mkMinus(v.front(), v.back());
        atoms.push_back({k.lower ? logic.mkLeq(span, cst(k.close)) : logic.mkGeq(span, cst(k.close)), 0, v.size() - 1,
                         k.close, !k.lower});
        for (Atom const& a : atoms) solver.declareAtom(a.term);
        for (std::size_t n = 0; n < order.size(); n++) {
            bool const ok = assertOnPoint(solver, pos(atoms[static_cast<std::size_t>(order[n])].term));
            bool const last = n + 1 == order.size();
            ASSERT_EQ(ok, !(last && conflict)) << k.what;
        }
        if (conflict) {
            vec<PtAsgn> out;
            solver.getConflict(out);
            std::vector<PtAsgn> const c = toVector(out);
            EXPECT_EQ(c.size(), atoms.size()) << k.what;
            for (Atom const& a : atoms) EXPECT_TRUE(contains(c, pos(a.term))) << k.what;
            continue;
        }
        solver.computeModel();
        auto const& values = solver.getModelValues();
        for (Atom const& a : atoms) {
            auto const x = values.find(solver.getMapper().getVertRef(v[a.a]));
            auto const y = values.find(solver.getMapper().getVertRef(v[a.b]));
            ASSERT_TRUE(x != values.end() && y != values.end());
            __int128 const diff = x->second - y->second;
            if (a.lower)
                EXPECT_GE(diff, a.bound) << k.what;
            else
                EXPECT_LE(diff, a.bound) << k.what;
        }
    } while (std::next_permutation(order.begin(), order.end()));
}

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

INSTANTIATE_TEST_SUITE_P(
    NearTheLimit, ChainOrderTest,
    ::testing::Values(
        ChainCase{"four links of 5e18, closed at the maximum", 5000000000000000000, false, 4, kMax},
        ChainCase{"four lower links of 5e18, closed at the maximum", 5000000000000000000, true, 4, kMax},
        ChainCase{"four links of -5e18, closed above the minimum", -5000000000000000000, false, 4, kMin + 1},
        ChainCase{"three links summing to one below the maximum, closed at the maximum", kMax / 3, false, 3, kMax},
        ChainCase{"three lower links summing to one below the maximum, closed there", kMax / 3, true, 3, kMax / 3 * 3},
        ChainCase{"three lower links summing to one below the maximum, closed one lower", kMax / 3, true, 3,
                  kMax / 3 * 3 - 1},
        ChainCase{"five links of a fifth, closed at zero", kMax / 5, false, 5, 0},
        ChainCase{"three links of the minimum, closed above it", kMin, false, 3, kMin + 1},
        ChainCase{"two links of the maximum, closed at the maximum", kMax, false, 2, kMax},
        ChainCase{"two lower links of the maximum, closed at the maximum", kMax, true, 2, kMax}));

// ---- random sequences against a reference ----

// A constraint u - v <= (r, d) over vertex numbers (0 is the constant 0),
// d the coefficient of the infinitesimal; integer runs keep d = 0.
struct RefEdge {
    int u, v;
    int64_t r, d;
};

using Cost = std::pair<int64_t, int64_t>;
constexpr Cost kInf{std::numeric_limits<int64_t>::max() / 4, 0};

// All-pairs shortest paths over the edges; false when a cycle is negative.
bool shortestPaths(int n, std::vector<RefEdge> const& edges, std::vector<std::vector<Cost>>& d) {
    d.assign(static_cast<std::size_t>(n), std::vector<Cost>(static_cast<std::size_t>(n), kInf));
    for (int i = 0; i < n; i++) d[static_cast<std::size_t>(i)][static_cast<std::size_t>(i)] = {0, 0};
    for (RefEdge const& e : edges) {
        Cost& c = d[static_cast<std::size_t>(e.u)][static_cast<std::size_t>(e.v)];
        c = std::min(c, Cost{e.r, e.d});
    }
    for (int k = 0; k < n; k++)
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++) {
                Cost const& a = d[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)];
                Cost const& b = d[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)];
                if (a == kInf || b == kInf) continue;
                Cost const s{a.first + b.first, a.second + b.second};
                Cost& t = d[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
                if (s < t) t = s;
            }
    for (int i = 0; i < n; i++)
        if (d[static_cast<std::size_t>(i)][static_cast<std::size_t>(i)] < Cost{0, 0}) return false;
    return true;
}

bool consistent(int n, std::vector<RefEdge> const& edges) {
    std::vector<std::vector<Cost>> d;
    return shortestPaths(n, edges, d);
}

template <class T> class RandomRun {
public:
    SMTConfig config;
    ArithLogic logic;
    STPSolver<T> solver;
    bool integers;
    int nVertices;
    std::vector<PTRef> vars; // vars[i] is vertex i + 1 of the reference
    struct Atom {
        PTRef term;
        int a, b; // reference vertices: the atom is a - b >= k
        int64_t k;
    };
    std::vector<Atom> atoms;
    std::map<PTRef, std::size_t> atomIndex;

    RandomRun(Logic_t l, bool ints)
        : logic(l), solver(ints ? stpSolverDescr : rdlSolverDescr, config, logic), integers(ints), nVertices(0) {}

    PTRef term(int v) {
        return v == 0 ? (integers ? logic.getTerm_IntZero() : logic.getTerm_RealZero())
                      : vars[static_cast<std::size_t>(v) - 1];
    }

    void build(std::mt19937& rng, int nVars, int nAtoms) {
        for (int i = 0; i < nVars; i++) {
            std::string const name = "v" + std::to_string(i);
            vars.push_back(integers ? logic.mkIntVar(name.c_str()) : logic.mkRealVar(name.c_str()));
        }
        nVertices = nVars + 1;
        std::uniform_int_distribution<int> vertex(0, nVars);
        std::uniform_int_distribution<int> constant(-6, 6);
        for (int i = 0; i < nAtoms; i++) {
            int const a = vertex(rng);
            int b = vertex(rng);
            if (a == b) b = (a + 1) % nVertices;
            int64_t const k = constant(rng);
            PTRef const kt = integers ? logic.mkIntConst(FastRational(static_cast<long>(k)))
                                      : logic.mkRealConst(FastRational(static_cast<long>(k)));
            PTRef const t = logic.mkGeq(logic.mkMinus(term(a), term(b)), kt);
            if (!logic.isLeq(t) || atomIndex.count(t) != 0) continue;
            atomIndex[t] = atoms.size();
            atoms.push_back(Atom{t, a, b, k});
            solver.declareAtom(t);
        }
    }

    // The constraint a literal states.
    RefEdge edgeOf(PtAsgn l) const {
        Atom const& at = atoms[atomIndex.at(l.tr)];
        if (l.sgn == l_True) return RefEdge{at.b, at.a, -at.k, 0}; // b - a <= -k
        if (integers) return RefEdge{at.a, at.b, at.k - 1, 0};     // a - b <= k - 1
        return RefEdge{at.a, at.b, at.k, -1};                      // a - b < k
    }
    RefEdge negationOf(PtAsgn l) const { return edgeOf(PtAsgn(l.tr, l.sgn == l_True ? l_False : l_True)); }

    std::vector<RefEdge> edgesOf(std::vector<PtAsgn> const& lits) const {
        std::vector<RefEdge> out;
        for (PtAsgn l : lits) out.push_back(edgeOf(l));
        return out;
    }

    // The literals form a conflict and no literal can be left out.
    ::testing::AssertionResult minimalConflict(std::vector<PtAsgn> const& lits) const {
        if (consistent(nVertices, edgesOf(lits))) return ::testing::AssertionFailure() << "not a conflict";
        for (std::size_t i = 0; i < lits.size(); i++) {
            std::vector<PtAsgn> rest = lits;
            rest.erase(rest.begin() + static_cast<long>(i));
            if (!consistent(nVertices, edgesOf(rest)))
                return ::testing::AssertionFailure() << "literal " << i << " is redundant";
        }
        // A conflict of a difference graph is a cycle: every vertex it
        // touches is entered once and left once.
        std::map<int, int> in, out;
        for (PtAsgn l : lits) {
            RefEdge const e = edgeOf(l);
            out[e.u]++;
            in[e.v]++;
        }
        for (auto const& [v, k] : out)
            if (k != 1 || in[v] != 1) return ::testing::AssertionFailure() << "not a simple cycle at vertex " << v;
        return ::testing::AssertionSuccess();
    }

    void run(std::mt19937& rng, int steps) {
        std::vector<PtAsgn> trail;               // asserted literals, one point each
        std::vector<PtAsgn> deduced;             // deductions handed out
        std::vector<std::size_t> deducedAtPoint; // size of deduced at each point
        std::bernoulli_distribution popNow(0.25);
        for (int step = 0; step < steps; step++) {
            if (!trail.empty() && popNow(rng)) {
                std::uniform_int_distribution<std::size_t> howMany(1, trail.size());
                std::size_t const n = howMany(rng);
                solver.popBacktrackPoints(static_cast<unsigned>(n));
                trail.resize(trail.size() - n);
                deduced.resize(deducedAtPoint[trail.size()]);
                deducedAtPoint.resize(trail.size());
                ASSERT_EQ(solver.check(true), TheoryCheckResult::Consistent);
                continue;
            }
            std::vector<std::size_t> open;
            for (std::size_t i = 0; i < atoms.size(); i++) {
                PTRef const t = atoms[i].term;
                if (!contains(trail, pos(t)) && !contains(trail, neg(t))) open.push_back(i);
            }
            if (open.empty()) continue;
            std::uniform_int_distribution<std::size_t> pick(0, open.size() - 1);
            PTRef const t = atoms[open[pick(rng)]].term;
            PtAsgn const l = std::bernoulli_distribution(0.5)(rng) ? pos(t) : neg(t);

            std::vector<PtAsgn> after = trail;
            after.push_back(l);
            bool const expected = consistent(nVertices, edgesOf(after));
            deducedAtPoint.push_back(deduced.size());
            bool const answer = assertOnPoint(solver, l);
            trail.push_back(l);
            ASSERT_EQ(answer, expected);
            if (!answer) {
                vec<PtAsgn> conflict;
                solver.getConflict(conflict);
                std::vector<PtAsgn> const lits = toVector(conflict);
                ASSERT_FALSE(lits.empty());
                EXPECT_EQ(lits[0], l);
                for (PtAsgn q : lits) EXPECT_TRUE(contains(trail, q));
                EXPECT_TRUE(minimalConflict(lits));
                // The offending literal goes again.
                solver.popBacktrackPoint();
                trail.pop_back();
                deduced.resize(deducedAtPoint.back());
                deducedAtPoint.pop_back();
                ASSERT_EQ(solver.check(true), TheoryCheckResult::Consistent);
                continue;
            }
            for (PtAsgn d : drainDeductions(solver)) deduced.push_back(d);
            checkDeductions(trail, deduced);
            checkModel(trail);
        }
    }

    // The model satisfies every asserted literal, evaluated exactly.
    void checkModel(std::vector<PtAsgn> const& trail) {
        solver.computeModel();
        ModelBuilder mb(logic);
        solver.fillTheoryFunctions(mb);
        auto value = [&](int v) -> FastRational {
            if (v == 0) return 0;
            PTRef const t = vars[static_cast<std::size_t>(v) - 1];
            // Every variable of an asserted literal lies on an active edge:
            // its own, or a path that implies it.
            EXPECT_TRUE(mb.hasVarValue(t)) << "no value for " << logic.pp(t);
            return mb.hasVarValue(t) ? logic.getNumConst(mb.getVarValue(t)) : FastRational(0);
        };
        for (PtAsgn l : trail) {
            Atom const& at = atoms[atomIndex.at(l.tr)];
            FastRational const diff = value(at.a) - value(at.b);
            bool const holds = diff >= FastRational(static_cast<long>(at.k));
            EXPECT_EQ(holds, l.sgn == l_True) << "model violates " << logic.pp(l.tr);
        }
    }

    void checkDeductions(std::vector<PtAsgn> const& trail, std::vector<PtAsgn> const& deduced) {
        std::vector<std::vector<Cost>> d;
        ASSERT_TRUE(shortestPaths(nVertices, edgesOf(trail), d));
        auto implied = [&](RefEdge const& e) {
            Cost const& c = d[static_cast<std::size_t>(e.u)][static_cast<std::size_t>(e.v)];
            return c != kInf && c <= Cost{e.r, e.d};
        };
        for (PtAsgn q : deduced) {
            ASSERT_TRUE(implied(edgeOf(q))) << "unsound deduction";
            if (contains(trail, q)) continue;
            // Its reason: the refused opposite, then a minimal set of
            // asserted literals that implies it.
            vec<PtAsgn> const reason = solver.getReasonFor(q);
            std::vector<PtAsgn> lits = toVector(reason);
            ASSERT_FALSE(lits.empty());
            EXPECT_EQ(lits[0], PtAsgn(q.tr, q.sgn == l_True ? l_False : l_True));
            for (std::size_t i = 1; i < lits.size(); i++) EXPECT_TRUE(contains(trail, lits[i]));
            EXPECT_TRUE(minimalConflict(lits));
        }
        // Complete: every open atom that the trail implies was deduced.
        for (Atom const& at : atoms) {
            if (contains(trail, pos(at.term)) || contains(trail, neg(at.term))) continue;
            for (PtAsgn q : {pos(at.term), neg(at.term)})
                if (implied(edgeOf(q))) {
                    EXPECT_TRUE(contains(deduced, q)) << "missed " << logic.pp(q.tr);
                }
        }
    }
};

TEST(STPSolverRandomTest, IntegersAgreeWithTheReference) {
    for (unsigned seed = 1; seed <= 60; seed++) {
        std::mt19937 rng(seed);
        RandomRun<SafeInt> r(Logic_t::QF_IDL, true);
        r.build(rng, 2 + static_cast<int>(seed % 5), 6 + static_cast<int>(seed % 13));
        SCOPED_TRACE(seed);
        r.run(rng, 60);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

TEST(STPSolverRandomTest, RealsAgreeWithTheReference) {
    for (unsigned seed = 1; seed <= 60; seed++) {
        std::mt19937 rng(1000 + seed);
        RandomRun<Delta> r(Logic_t::QF_RDL, false);
        r.build(rng, 2 + static_cast<int>(seed % 5), 6 + static_cast<int>(seed % 13));
        SCOPED_TRACE(seed);
        r.run(rng, 60);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

} // namespace
} // namespace tallisk
