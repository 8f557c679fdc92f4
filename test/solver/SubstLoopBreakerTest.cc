// Loop breaking of candidate substitutions.
#include "solver/preprocess/SubstLoopBreaker.h"

#include "terms/Logic.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

namespace tallisk {
namespace {

using Candidates = MapWithKeys<PTRef, PtAsgn, PTRefHash>;
using Substs = MapWithKeys<PTRef, PTRef, PTRefHash>;

// Runs candidate substitutions through the loop breaker and checks that what comes out is an
// acyclic subset, in the order the keys were inserted. Most tests take the same path: candidates()
// builds the map, breakLoops() consumes it, and entries() turns the result into a vector, so one
// comparison covers keys, images and order. hasCycle() searches for loops without using the
// breaker, so it can judge inputs and outputs whose exact result is not written out. The last two
// tests use the breaker's graph steps and the node allocators directly.
class SubstLoopBreakerTest : public ::testing::Test {
protected:
    Logic logic{QF_UF};
    SRef u = logic.declareUninterpretedSort("U");
    // The order of creation matters: VariablesOfATermAreCollectedOnce expects the handles of x, y
    // and z to ascend.
    PTRef x = logic.mkVar(u, "x");
    PTRef y = logic.mkVar(u, "y");
    PTRef z = logic.mkVar(u, "z");
    SymRef f = logic.declareFun("f", u, vec<SRef>{u});
    SymRef g = logic.declareFun("g", u, vec<SRef>{u});
    SymRef g2 = logic.declareFun("g2", u, vec<SRef>{u, u});
    SymRef h = logic.declareFun("h", u, vec<SRef>{u});

    PTRef app(SymRef s, PTRef a) { return logic.mkUninterpFun(s, vec<PTRef>{a}); }
    PTRef app(SymRef s, PTRef a, PTRef b) { return logic.mkUninterpFun(s, vec<PTRef>{a, b}); }

    // The one sign goes to every entry; a test that mixes signs inserts its further entries
    // itself. The insertion order decides which key of a loop survives.
    static Candidates candidates(std::vector<std::pair<PTRef, PTRef>> const& entries, lbool sign = l_True) {
        Candidates c;
        for (auto const& [k, v] : entries) c.insert(k, PtAsgn(v, sign));
        return c;
    }
    // Each call has a breaker of its own, so no graph of an earlier call can influence the result.
    Substs breakLoops(Candidates&& c) {
        SubstLoopBreaker breaker(logic);
        return breaker(std::move(c));
    }
    static std::vector<std::pair<PTRef, PTRef>> entries(Substs const& s) {
        std::vector<std::pair<PTRef, PTRef>> out;
        for (PTRef k : s.getKeys()) out.emplace_back(k, s[k]);
        return out;
    }

    // Whether some key reaches itself through the images (subterm
    // occurrence of keys, followed transitively).
    bool hasCycle(Substs const& s) {
        for (PTRef start : s.getKeys()) {
            std::set<uint32_t> visited;
            // The search begins at the image, not at the key, so meeting the key later proves a
            // way back. With x by f(y) and y by g(x), it goes f(y), y, g(x), x and reports a
            // cycle.
            std::vector<PTRef> todo{s[start]};
            while (!todo.empty()) {
                PTRef t = todo.back();
                todo.pop_back();
                // Without this the search would not end on a loop that misses the start, as when x
                // leads to y and y and z lead to each other. That loop is reported when y or z is
                // the start.
                if (!visited.insert(t.x).second) continue;
                if (t == start) return true;
                // Both the image and the arguments are followed, because a compound term such as
                // f(y) can be a key and can also contain one.
                if (s.has(t)) todo.push_back(s[t]);
                for (PTRef a : logic.getPterm(t)) todo.push_back(a);
            }
        }
        return false;
    }
};

using Entries = std::vector<std::pair<PTRef, PTRef>>;

TEST_F(SubstLoopBreakerTest, EmptyMapGivesEmptyMap) { EXPECT_EQ(breakLoops(Candidates()).getSize(), 0); }

TEST_F(SubstLoopBreakerTest, ChainWithoutLoopIsKeptInKeyOrder) {
    PTRef const fy = app(f, y), gz = app(g, z);
    EXPECT_EQ(entries(breakLoops(candidates({{x, fy}, {y, gz}}))), (Entries{{x, fy}, {y, gz}}));
    EXPECT_EQ(entries(breakLoops(candidates({{y, gz}, {x, fy}}))), (Entries{{y, gz}, {x, fy}}));
}

TEST_F(SubstLoopBreakerTest, LastDiscoveredNodeOfALoopLosesItsSubstitution) {
    PTRef const fy = app(f, y), gx = app(g, x);
    // The search starts at the first key, so x finds y and y is dropped. With the entries swapped,
    // y finds x and x is dropped.
    EXPECT_EQ(entries(breakLoops(candidates({{x, fy}, {y, gx}}))), (Entries{{x, fy}}));
    EXPECT_EQ(entries(breakLoops(candidates({{y, gx}, {x, fy}}))), (Entries{{y, gx}}));
}

TEST_F(SubstLoopBreakerTest, RemainingCycleIsBrokenInALaterRound) {
    // One component x, y, z: z goes first, then the cycle x, y loses y.
    PTRef const fy = app(f, y), gxz = app(g2, x, z), hy = app(h, y);
    // Dropping z alone would still leave x and y leading to each other, so one pass over the loops
    // is not enough.
    EXPECT_EQ(entries(breakLoops(candidates({{x, fy}, {y, gxz}, {z, hy}}))), (Entries{{x, fy}}));
}

TEST_F(SubstLoopBreakerTest, EntryWithoutTrueSignIsNoSubstitution) {
    PTRef const fy = app(f, y), gx = app(g, x);
    Candidates c = candidates({{x, fy}});
    c.insert(y, PtAsgn(gx, l_False)); // would close a loop if it counted
    // z by x closes no loop, so its absence from the result can only come from the sign.
    c.insert(z, PtAsgn(x, l_Undef));
    EXPECT_EQ(entries(breakLoops(std::move(c))), (Entries{{x, fy}}));
}

TEST_F(SubstLoopBreakerTest, SelfReferenceIsALoop) {
    // x by f(x) could never be closed; it is dropped like any other cycle.
    PTRef const fx = app(f, x), gz = app(g, z);
    // The entry for y stays because z is not a key and nothing leads back to y.
    EXPECT_EQ(entries(breakLoops(candidates({{x, fx}, {y, gz}}))), (Entries{{y, gz}}));
}

TEST_F(SubstLoopBreakerTest, CycleThroughANonVariableKeyIsBroken) {
    // f(y) is itself substituted: x -> g(f(y)) -> h(x) -> x.
    PTRef const fy = app(f, y), gfy = app(g, fy), hx = app(h, x);
    Substs const s = breakLoops(candidates({{x, gfy}, {fy, hx}}));
    // f(y) is found from x and is therefore the later node, so its entry goes, although the key is
    // not a variable.
    EXPECT_EQ(entries(s), (Entries{{x, gfy}}));
    EXPECT_FALSE(hasCycle(s));
}

TEST_F(SubstLoopBreakerTest, RandomMapsComeOutAcyclicSubsetsInOrder) {
    // The fixed seed, with plain remainders in place of library distributions, makes each round
    // repeat exactly.
    std::mt19937 rng(20261226);
    std::vector<PTRef> vars;
    for (int i = 0; i < 6; i++) vars.push_back(logic.mkVar(u, ("v" + std::to_string(i)).c_str()));
    std::vector<SymRef> unary{f, g, h};
    int cyclicInputs = 0;
    for (int round = 0; round < 300; round++) {
        // A random term of depth <= 2 over the variables.
        auto randomTerm = [&]() {
            PTRef t = vars[rng() % vars.size()];
            // Depth 0 leaves a bare variable, which can be the key itself. hasCycle counts that as
            // a loop, since the image equals the start.
            int const depth = static_cast<int>(rng() % 3);
            for (int d = 0; d < depth; d++)
                t = rng() % 2 ? app(unary[rng() % 3], t) : app(g2, t, vars[rng() % vars.size()]);
            return t;
        };
        Candidates c;
        Substs input;
        std::vector<PTRef> keys;
        for (PTRef v : vars) {
            if (rng() % 4 == 0) continue;
            PTRef const t = randomTerm();
            c.insert(v, PtAsgn(t, l_True));
            // The breaker consumes c, so input and keys hold the same entries for the comparison
            // afterwards.
            input.insert(v, t);
            keys.push_back(v);
        }
        bool const inputCyclic = hasCycle(input);
        Substs const out = breakLoops(std::move(c));
        EXPECT_FALSE(hasCycle(out)) << "round " << round;
        // A subsequence of the input, with the same images.
        std::size_t pos = 0;
        for (PTRef k : out.getKeys()) {
            while (pos < keys.size() && keys[pos] != k) pos++;
            // The position only moves forward. For keys v0, v2, v5 and output v0, v5 it stops at 0
            // and then at 2; a foreign or misplaced key runs it to the end and fails here.
            ASSERT_LT(pos, keys.size()) << "round " << round;
            EXPECT_EQ(out[k], input[k]);
        }
        if (inputCyclic) {
            cyclicInputs++;
        } else {
            // The output is already known to be a subset, so equal sizes mean that no entry was
            // lost without need.
            EXPECT_EQ(out.getSize(), input.getSize()) << "round " << round;
        }
    }
    EXPECT_GT(cyclicInputs, 20); // the rounds exercise the breaking, not only the pass-through
}

TEST_F(SubstLoopBreakerTest, GraphvizTextAndLoopListing) {
    PTRef const fy = app(f, y), gx = app(g, x);
    {
        SubstLoopBreaker breaker(logic);
        Candidates c = candidates({{x, fy}, {y, gx}});
        vec<SNRef> const start = breaker.constructSubstitutionGraph(c);
        auto const loops = breaker.findLoops(start);
        ASSERT_EQ(loops.size(), 1u);
        // The loop listing goes to stderr while the graph text is returned, so capturing has to
        // start before the call.
        testing::internal::CaptureStderr();
        std::string const text = breaker.printGraphAndLoops(start, loops);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Loop 0\n  x\n  y\n");
        EXPECT_EQ(text, "digraph foo {\n"
                        "  x [shape=box]\n"
                        "  x -> y;\n"
                        "  y -> x;\n"
                        "  x -> y [style=dotted];\n"
                        "  y -> x [style=dashed];\n"
                        "}");
    }
    {
        SubstLoopBreaker breaker(logic);
        PTRef const odd = logic.mkVar(u, "a b");
        // y is only a target here, not a key, so the graph has one edge and no loop.
        Candidates c = candidates({{odd, fy}});
        vec<SNRef> const start = breaker.constructSubstitutionGraph(c);
        auto const loops = breaker.findLoops(start);
        EXPECT_TRUE(loops.empty());
        testing::internal::CaptureStderr();
        std::string const text = breaker.printGraphAndLoops(start, loops);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "No loops\n");
        // Names that are no plain Graphviz identifier are quoted.
        EXPECT_EQ(text, "digraph foo {\n  \"|a b|\" [shape=box]\n  \"|a b|\" -> y;\n}");
    }
}

TEST_F(SubstLoopBreakerTest, VariablesOfATermAreCollectedOnce) {
    TargetVarListAllocator tla;
    SubstNodeAllocator sna(tla, logic);
    // x occurs twice, at different depths, and must be reported once.
    vec<PTRef> vars = sna.getVars(app(g2, app(f, x), app(g2, y, x)));
    std::set<uint32_t> got;
    for (PTRef v : vars) got.insert(v.x);
    // The set above would hide a duplicate, so the size of the list is checked as well.
    EXPECT_EQ(vars.size(), 2);
    EXPECT_EQ(got, (std::set<uint32_t>{x.x, y.x}));
    // Target lists are sorted by handle.
    TVLRef const r = tla.alloc(vec<PTRef>{z, x, y});
    // The list was given as z, x, y and must come back as x, y, z. The size is asserted first
    // because the entries are then read by position.
    ASSERT_EQ(tla.size(r), 3u);
    EXPECT_EQ(tla.entry(r, 0), x.x);
    EXPECT_EQ(tla.entry(r, 1), y.x);
    EXPECT_EQ(tla.entry(r, 2), z.x);
}

} // namespace
} // namespace tallisk
