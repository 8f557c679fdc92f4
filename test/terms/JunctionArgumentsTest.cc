// The connectives hand back the negations they were given (no second lookup
// may change them), and hash-consing holds once the application table is
// large enough for its huge-page slot array.
#include "terms/Logic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tallisk {
namespace {

TEST(JunctionArguments, NegationsComeBackAsGiven) {
    Logic l{QF_UF};
    PTRef const x = l.mkBoolVar("x"), y = l.mkBoolVar("y"), z = l.mkBoolVar("z");
    PTRef const nx = l.mkNot(x), ny = l.mkNot(y);
    for (bool isAnd : {true, false}) {
        int const terms = l.getNumberOfTerms();
        PTRef const j = isAnd ? l.mkAnd(vec<PTRef>{nx, z, ny}) : l.mkOr(vec<PTRef>{ny, nx, z});
        // One new term: the connective itself.
        EXPECT_EQ(l.getNumberOfTerms(), terms + 1);
        Pterm const& p = l.getPterm(j);
        ASSERT_EQ(p.size(), 3);
        EXPECT_EQ(p[0], nx);
        EXPECT_EQ(p[1], ny);
        EXPECT_EQ(p[2], z);
    }
    // A double negation made by the raw constructor is still read as its atom.
    PTRef const nny = l.mkFun(l.getSym_not(), vec<PTRef>{ny});
    EXPECT_EQ(l.mkAnd(vec<PTRef>{nny, x}), l.mkAnd(y, x));
    PTRef const both = l.mkOr(vec<PTRef>{nny, ny});
    ASSERT_EQ(l.getPterm(both).size(), 2);
    EXPECT_TRUE(l.getPterm(both)[0] == y || l.getPterm(both)[1] == y);
    EXPECT_EQ(l.mkAnd(vec<PTRef>{nny}), y);
    // Long lists (sorted off the stack) keep their negations too.
    vec<PTRef> many;
    std::vector<PTRef> negs;
    for (int i = 0; i < 40; i++) {
        PTRef const n = l.mkNot(l.mkBoolVar(("v" + std::to_string(i)).c_str()));
        negs.push_back(n);
        many.push(n);
    }
    PTRef const big = l.mkOr(std::move(many));
    ASSERT_EQ(l.getPterm(big).size(), 40);
    for (int i = 0; i < 40; i++) EXPECT_EQ(l.getPterm(big)[i], negs[static_cast<std::size_t>(i)]);
}

TEST(JunctionArguments, LargeTablesKeepOneTermPerApplication) {
    // Enough applications for a slot array of several megabytes.
    Logic l{QF_UF};
    SRef const u = l.declareUninterpretedSort("U");
    SymRef const f = l.declareFun("f", u, vec<SRef>{u});
    PTRef const a = l.mkVar(u, "a");
    int const n = 400000;
    std::vector<PTRef> chain{a};
    for (int i = 0; i < n; i++) chain.push_back(l.mkFun(f, vec<PTRef>{chain.back()}));
    int const terms = l.getNumberOfTerms();
    PTRef t = a;
    for (int i = 0; i < n; i++) {
        t = l.mkFun(f, vec<PTRef>{t});
        ASSERT_EQ(t, chain[static_cast<std::size_t>(i) + 1]) << i;
    }
    EXPECT_EQ(l.getNumberOfTerms(), terms);
}

} // namespace
} // namespace tallisk
