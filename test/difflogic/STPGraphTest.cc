// The difference graph and its atom mapping: value conversions, the active
// edge lists, the term maps, and how atoms become vertices and edge pairs.
#include "difflogic/Converter.h"
#include "difflogic/EdgeGraph.h"
#include "difflogic/STPSolver.h"

#include "arith/ArithLogic.h"
#include "config/SMTConfig.h"
#include "foundation/Exceptions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace tallisk {
namespace {

// Checks run from the bottom layer up: rational constants become edge costs, edges enter
// per-vertex lists, terms are tied to vertices and edges, and finally a solver declares whole
// atoms. The declaration tests share a fixture that owns a logic and a solver, and they read the
// result back through the solver's store and mapper. Each declared atom is expected to yield a
// positive edge and its negation, linked by their neg fields, with vertex 0 standing for the
// constant zero. Integer and real costs differ mainly in how a negation is formed, so both get
// their own fixture.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

TEST(ConverterTest, IntegerConstantsConvertExactly) {
    struct Case {
        char const* text;
        int64_t expected;
    };
    // Integers beyond 2^53 are where a floating-point detour would merge
    // neighbours; the range ends must be reached exactly.
    std::vector<Case> const cases = {
        {"0", 0},
        {"-7", -7},
        {"9007199254740993", 9007199254740993},
        {"-9007199254740993", -9007199254740993},
        {"9223372036854775807", kMax},
        {"-9223372036854775808", kMin},
        {"7/2", 3},   // truncated toward zero
        {"-7/2", -3}, // truncated toward zero
        {"18446744073709551615/2", kMax},
    };
    // The last case has a numerator beyond 64 bits, but its quotient 9223372036854775807.5
    // truncates to kMax. Only the truncated result has to fit the range, not the parts of the
    // fraction.
    for (Case const& c : cases)
        EXPECT_EQ(Converter<SafeInt>::getValue(FastRational(c.text)).value(), c.expected) << c.text;
    EXPECT_NE(Converter<SafeInt>::getValue(FastRational("9007199254740993")),
              Converter<SafeInt>::getValue(FastRational("9007199254740992")));
}

TEST(ConverterTest, IntegerConstantsOutOfRangeOverflow) {
    // The first two values lie exactly one past each end of the range, so a range check that is
    // off by one would show here. The third is far outside it.
    for (char const* text : {"9223372036854775808", "-9223372036854775809", "100000000000000000000000"})
        EXPECT_THROW(Converter<SafeInt>::getValue(FastRational(text)), std::overflow_error) << text;
}

TEST(ConverterTest, NegateAndShow) {
    // Over the integers the negation of u - v <= c is v - u <= -c - 1. Written as -1 - v the
    // expected value cannot overflow: kMin gives kMax and kMax gives kMin, whereas plain -kMin
    // would not fit.
    for (int64_t v : {int64_t(0), int64_t(5), int64_t(-5), kMax, kMin})
        EXPECT_EQ(Converter<SafeInt>::negate(SafeInt(v)).value(), -1 - v) << v;
    EXPECT_EQ(Converter<SafeInt>::show(SafeInt(-42)), "-42");
    EXPECT_EQ(Converter<SafeInt>::show(SafeInt(kMin)), "-9223372036854775808");
    EXPECT_EQ(Converter<SafeInt>::getValue(0L), SafeInt(0));

    // The second part of a Delta is the coefficient of δ. A plain constant gets coefficient 0,
    // which makes it a non-strict bound.
    Delta const d = Converter<Delta>::getValue(FastRational(3, 2));
    EXPECT_EQ(d, Delta(FastRational(3, 2), 0));
    // The δ part of the argument is ignored: a negation is always strict.
    EXPECT_EQ(Converter<Delta>::negate(Delta(FastRational(3, 2), 5)), Delta(FastRational(-3, 2), -1));
    EXPECT_EQ(Converter<Delta>::show(Delta(FastRational(-1, 2), 0)), "(-1/2 | 0)");
}

TEST(EdgeGraphTest, ListsGrowAndStayAfterRemoval) {
    EdgeGraph g;
    EXPECT_TRUE(g.isEmpty());
    // The lists are indexed by vertex number, and both grow to the larger endpoint plus one.
    // Vertex 3 gives size 4 even for incoming, although the edge enters vertex 1.
    g.addEdge(EdgeRef{0}, VertexRef{3}, VertexRef{1});
    ASSERT_EQ(g.incoming.size(), 4u);
    ASSERT_EQ(g.outgoing.size(), 4u);
    g.addEdge(EdgeRef{1}, VertexRef{1}, VertexRef{5});
    EXPECT_EQ(g.incoming.size(), 6u);
    EXPECT_EQ(g.outgoing.size(), 6u);
    EXPECT_EQ(g.addedEdges, (std::vector<EdgeRef>{EdgeRef{0}, EdgeRef{1}}));
    // Vertex 1 is the target of edge 0 and the source of edge 1, so each list must hold just one
    // of them; swapped endpoints would show up here.
    EXPECT_EQ(g.incoming[1], std::vector<EdgeRef>{EdgeRef{0}});
    EXPECT_EQ(g.outgoing[1], std::vector<EdgeRef>{EdgeRef{1}});
    // Edges are removed in the reverse order of their addition, since each call takes away the
    // newest one.
    g.removeLastEdge(EdgeRef{1}, VertexRef{1}, VertexRef{5});
    g.removeLastEdge(EdgeRef{0}, VertexRef{3}, VertexRef{1});
    EXPECT_TRUE(g.addedEdges.empty());
    EXPECT_FALSE(g.isEmpty()); // the lists stay until clear
    g.clear();
    EXPECT_TRUE(g.isEmpty());
    EXPECT_TRUE(g.outgoing.empty());
}

TEST(STPMapperTest, LookupsPastTheEndAnswerUndefinedWithoutGrowing) {
    ArithLogic logic{Logic_t::QF_IDL};
    STPStore<SafeInt> store;
    STPMapper<SafeInt> mapper(logic, store);
    PTRef const x = logic.mkIntVar("x");
    EXPECT_EQ(mapper.getVertRef(x), VertexRef::Undef);
    EXPECT_EQ(mapper.getEdgeRef(x), EdgeRef::Undef);
    EXPECT_EQ(mapper.getVertTerm(VertexRef{7}), PTRef::Undef);
    EXPECT_EQ(mapper.getEdgeTerm(EdgeRef{7}), PTRef::Undef);
    EXPECT_EQ(mapper.getAsgn(EdgeRef{7}), PtAsgn_Undef);
    EXPECT_TRUE(mapper.edgesOf(VertexRef{7}).empty());
    // None of the reads above may have made room for x: the number of slots is still zero until
    // the first write.
    EXPECT_EQ(mapper.termVertexSlots(), 0u);
    // One call records both directions, term to vertex and vertex to term. Writing vertex 2 first
    // also creates the lower slots, which have to read as undefined.
    mapper.setVert(x, VertexRef{2});
    EXPECT_EQ(mapper.getVertRef(x), VertexRef{2});
    EXPECT_EQ(mapper.getVertTerm(VertexRef{2}), x);
    EXPECT_EQ(mapper.getVertTerm(VertexRef{1}), PTRef::Undef); // filled slot
}

// ---- atoms to edges ----

template <class T> class DeclareFixture {
public:
    // The declaration order matters: members are constructed in this order, and the solver's
    // constructor is handed config and logic.
    SMTConfig config;
    ArithLogic logic;
    STPSolver<T> solver;

    explicit DeclareFixture(Logic_t l) : logic(l), solver(stpSolverDescr, config, logic) {}

    // This refers to the store's own vector, so a reference to an element may dangle once another
    // atom is declared. Keep an edge's index across declarations instead.
    std::vector<Edge<T>> const& edges() const { return solver.getStore().edges; }
    VertexRef vertexOf(PTRef v) const { return solver.getMapper().getVertRef(v); }
};

class IDLDeclareTest : public ::testing::Test, public DeclareFixture<SafeInt> {
protected:
    IDLDeclareTest() : DeclareFixture<SafeInt>(Logic_t::QF_IDL) {}
    // The logic sits in a base class and is therefore constructed before these initialisers use
    // it.
    PTRef x = logic.mkIntVar("x");
    PTRef y = logic.mkIntVar("y");
    PTRef z = logic.mkIntVar("z");
    PTRef c(int64_t n) { return logic.mkIntConst(FastRational(static_cast<long>(n))); }
    // c <= a - b
    PTRef diffGeq(PTRef a, PTRef b, int64_t k) { return logic.mkGeq(logic.mkMinus(a, b), c(k)); }
};

TEST_F(IDLDeclareTest, FirstBoundGivesVertexOneAndTwoEdges) {
    // The atom reads 0 - x <= -5, an edge from vertex 0 to x with cost -5. Its negation x <= 4 is
    // the reverse edge, with cost -1 - (-5) = 4.
    solver.declareAtom(logic.mkGeq(x, c(5))); // 5 <= x
    EXPECT_EQ(vertexOf(x), VertexRef{1});
    ASSERT_EQ(edges().size(), 2u);
    EXPECT_EQ(edges()[0].from, VertexRef{0});
    EXPECT_EQ(edges()[0].to, VertexRef{1});
    EXPECT_EQ(edges()[0].cost, SafeInt(-5));
    EXPECT_EQ(edges()[0].neg, EdgeRef{1});
    EXPECT_EQ(edges()[1].from, VertexRef{1});
    EXPECT_EQ(edges()[1].to, VertexRef{0});
    EXPECT_EQ(edges()[1].cost, SafeInt(4));
    EXPECT_EQ(edges()[1].neg, EdgeRef{0});
    // A timestamp of 0 marks an edge that is neither active nor implied. Declaring an atom asserts
    // nothing.
    EXPECT_EQ(edges()[0].timestamp, 0u);
    EXPECT_EQ(solver.getStore().vertexCount, 2u);
}

TEST_F(IDLDeclareTest, ShapesOfTheThreeAtomKinds) {
    // parseRef reads c <= x - y as (x, y, -c); Undef stands for the constant 0.
    struct Case {
        char const* what;
        PTRef atom;
        // These members hide the fixture's x and y only inside the struct; the initialisers below
        // still name the fixture's variables.
        PTRef x, y;
        int64_t cost;
    };
    std::vector<Case> const cases = {
        {"3 <= x - y", diffGeq(x, y, 3), x, y, -3},
        {"x - y <= 3 is -3 <= y - x", logic.mkLeq(logic.mkMinus(x, y), c(3)), y, x, 3},
        {"x <= 4 is -4 <= -x", logic.mkLeq(x, c(4)), PTRef::Undef, x, 4},
        {"y >= -2", logic.mkGeq(y, c(-2)), y, PTRef::Undef, 2},
    };
    for (Case const& k : cases) {
        auto const p = solver.parseRef(k.atom);
        EXPECT_EQ(p.x, k.x) << k.what;
        EXPECT_EQ(p.y, k.y) << k.what;
        EXPECT_EQ(p.cost, SafeInt(k.cost)) << k.what;
    }
}

TEST_F(IDLDeclareTest, EdgeCostsAgreeWithTheAtomsMeaning) {
    // For every atom: the positive edge u -> v with cost w states u - v <= w,
    // so (value of u) - (value of v) <= w must be exactly the atom; checked on
    // a grid of integer points.
    std::vector<PTRef> const atoms = {diffGeq(x, y, 3), logic.mkLeq(logic.mkMinus(x, y), c(-2)), logic.mkLeq(x, c(4)),
                                      logic.mkGeq(y, c(-2)), logic.mkLeq(c(1), logic.mkMinus(y, x))};
    for (PTRef a : atoms) solver.declareAtom(a);
    for (PTRef a : atoms) {
        EdgeRef const p = solver.getMapper().getEdgeRef(a);
        ASSERT_NE(p, EdgeRef::Undef);
        // Taking references is fine here because every atom is already declared and the vector no
        // longer grows.
        Edge<SafeInt> const& P = edges()[p.x];
        Edge<SafeInt> const& N = edges()[P.neg.x];
        auto const [cterm, t] = logic.leqToConstantAndTerm(a);
        int64_t const k = std::stoll(logic.getNumConst(cterm).get_str());
        // With both variables in -6..6, each atom is true at some points and false at others, so
        // both edges are tested on both sides of their bound.
        for (int64_t vx = -6; vx <= 6; vx++) {
            for (int64_t vy = -6; vy <= 6; vy++) {
                auto val = [&](VertexRef v) -> int64_t {
                    if (v == VertexRef{0}) return 0;
                    return v == vertexOf(x) ? vx : vy;
                };
                // Value of the atom's term t at (vx, vy).
                auto termValue = [&]() -> int64_t {
                    auto const parsed = solver.parseRef(a);
                    int64_t v = 0;
                    if (parsed.x != PTRef::Undef) v += parsed.x == x ? vx : vy;
                    if (parsed.y != PTRef::Undef) v -= parsed.y == x ? vx : vy;
                    return v;
                };
                // For 3 <= x - y at x = 4, y = 1 the atom holds: the positive edge gives 1 - 4 <=
                // -3, true, and the negative one 4 - 1 <= 2, false. Exactly one edge of a pair may
                // hold at any point.
                bool const holds = k <= termValue();
                EXPECT_EQ(val(P.from) - val(P.to) <= P.cost.value(), holds) << logic.pp(a);
                EXPECT_EQ(val(N.from) - val(N.to) <= N.cost.value(), !holds) << logic.pp(a);
            }
        }
    }
}

TEST_F(IDLDeclareTest, DeclaringTwiceChangesNothing) {
    PTRef const a = diffGeq(x, y, 3);
    solver.declareAtom(a);
    std::size_t const n = edges().size();
    solver.declareAtom(a);
    EXPECT_EQ(edges().size(), n);
    EXPECT_EQ(solver.getInformedAtoms().size(), 1);
}

TEST_F(IDLDeclareTest, NewVariablesAreNumberedXFirst) {
    // The expected order is taken from the parse. The positive edge itself runs from p.y to p.x,
    // so numbering by its endpoints would swap the two vertices.
    auto const p = solver.parseRef(diffGeq(x, y, 3));
    solver.declareAtom(diffGeq(x, y, 3));
    EXPECT_EQ(vertexOf(p.x), VertexRef{1});
    EXPECT_EQ(vertexOf(p.y), VertexRef{2});
}

TEST_F(IDLDeclareTest, ComplementaryAtomSharesTheEdgePair) {
    PTRef const a = diffGeq(x, y, 3);  // 3 <= x - y
    PTRef const b = diffGeq(y, x, -2); // -2 <= y - x, the negation of a
    solver.declareAtom(a);
    solver.declareAtom(b);
    // The negation of a is x - y <= 2, which is also what b states, so b takes the existing
    // reverse edge and adds none.
    ASSERT_EQ(edges().size(), 2u);
    EdgeRef const pa = solver.getMapper().getEdgeRef(a);
    EdgeRef const pb = solver.getMapper().getEdgeRef(b);
    EXPECT_EQ(pb, edges()[pa.x].neg);
    EXPECT_EQ(solver.getMapper().getEdgeTerm(pb), b);
    // An atom with the same edge as an existing positive edge takes the
    // edge's back entry over.
    PTRef const a2 = logic.mkLeq(logic.mkMinus(y, x), c(-3)); // y - x <= -3, same as a
    // The logic may build the same term for both spellings, and then there is no second atom to
    // test.
    if (a2 != a) {
        solver.declareAtom(a2);
        EXPECT_EQ(edges().size(), 2u);
        EXPECT_EQ(solver.getMapper().getEdgeTerm(pa), a2);
        // Several atoms can map to one edge, while the edge remembers a single term. The older
        // atom must still find its edge.
        EXPECT_EQ(solver.getMapper().getEdgeRef(a), pa);
    }
}

TEST_F(IDLDeclareTest, NonDifferenceAtomsAreRefused) {
    std::vector<PTRef> const atoms = {
        logic.mkLeq(logic.mkPlus(x, y), c(3)),                                            // x + y
        logic.mkLeq(logic.mkMinus(logic.mkTimes(c(2), x), y), c(3)),                      // 2x - y
        logic.mkLeq(logic.mkMinus(logic.mkPlus(x, y), z), c(3)),                          // x + y - z
        logic.mkLeq(logic.mkTimes(c(3), logic.mkMinus(x, logic.mkTimes(c(2), y))), c(3)), // 3x - 6y
    };
    for (PTRef a : atoms) {
        // This makes sure the logic kept an inequality, so that the exception really comes from
        // declaring it.
        ASSERT_TRUE(logic.isLeq(a)) << logic.pp(a);
        EXPECT_THROW(solver.declareAtom(a), ApiException) << logic.pp(a);
    }
    // A refused atom must leave no trace: no edges, no informed atom, and only the zero vertex.
    EXPECT_TRUE(edges().empty());
    EXPECT_EQ(solver.getInformedAtoms().size(), 0);
    EXPECT_EQ(solver.getStore().vertexCount, 1u);
}

TEST_F(IDLDeclareTest, ConstantsBeyondTheRangeOverflow) {
    // The constant is one past kMax, but costs hold the negated constant, and -2^63 is exactly
    // kMin. The reverse edge fits as well, with cost -1 - kMin = kMax.
    PTRef const big = logic.mkIntConst(FastRational("9223372036854775808")); // 2^63
    // 2^63 <= x: the cost -2^63 still fits
    EXPECT_NO_THROW(solver.declareAtom(logic.mkGeq(x, big)));
    // x - y <= 2^63: the cost 2^63 does not
    EXPECT_THROW(solver.declareAtom(logic.mkLeq(logic.mkMinus(x, y), big)), std::overflow_error);
}

TEST_F(IDLDeclareTest, ClearReturnsToTheStateOfConstruction) {
    solver.declareAtom(diffGeq(x, y, 3));
    solver.clearSolver();
    EXPECT_TRUE(edges().empty());
    EXPECT_EQ(solver.getStore().vertexCount, 1u);
    EXPECT_EQ(vertexOf(x), VertexRef::Undef);
    EXPECT_EQ(solver.getInformedAtoms().size(), 0);
    solver.declareAtom(diffGeq(y, z, 1));
    // The three are the zero vertex, y and z. Had x kept its vertex through the clearing, there
    // would be four.
    EXPECT_EQ(solver.getStore().vertexCount, 3u);
}

class RDLDeclareTest : public ::testing::Test, public DeclareFixture<Delta> {
protected:
    RDLDeclareTest() : DeclareFixture<Delta>(Logic_t::QF_RDL) {}
    PTRef x = logic.mkRealVar("x");
    PTRef y = logic.mkRealVar("y");
    PTRef c(int n, unsigned d = 1) { return logic.mkRealConst(FastRational(n, d)); }
};

TEST_F(RDLDeclareTest, NegationsAreStrictAndNeverShareEdges) {
    PTRef const a = logic.mkGeq(logic.mkMinus(x, y), c(3, 2));
    PTRef const b = logic.mkGeq(logic.mkMinus(y, x), c(-3, 2));
    solver.declareAtom(a);
    solver.declareAtom(b);
    // The negation of a is x - y < 3/2, with cost 3/2 - δ, while b states x - y <= 3/2. The costs
    // differ by δ, so each atom needs its own pair, unlike the integer case.
    ASSERT_EQ(edges().size(), 4u);
    EdgeRef const pa = solver.getMapper().getEdgeRef(a);
    EXPECT_EQ(edges()[pa.x].cost.D(), 0);
    EXPECT_EQ(edges()[edges()[pa.x].neg.x].cost, Delta(FastRational(3, 2), -1));
}

TEST_F(RDLDeclareTest, ScaledDifferencesAreDifferences) {
    // 2x - 2y <= 3 is x - y <= 3/2 after normalisation; 2x - y is not one.
    PTRef const ok = logic.mkLeq(logic.mkMinus(logic.mkTimes(c(2), x), logic.mkTimes(c(2), y)), c(3));
    EXPECT_NO_THROW(solver.declareAtom(ok));
    // The coefficients 2 and -1 have different magnitudes, so no scaling turns them into 1 and -1.
    PTRef const bad = logic.mkLeq(logic.mkMinus(logic.mkTimes(c(2), x), y), c(3));
    EXPECT_THROW(solver.declareAtom(bad), ApiException);
}

} // namespace
} // namespace tallisk
