// The values that the current assertions force on their subterms, through
// each connective, with the search deciding the other arguments.
#include "solver/AssertedValues.h"

#include "config/SMTConfig.h"
#include "solver/MainSolver.h"
#include "terms/Logic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tallisk {
namespace {

TEST(AssertedValuesTest, ForcedThroughEachConnective) {
    Logic logic{Logic_t::QF_UF};
    SMTConfig config;
    std::vector<PTRef> v;
    for (char const* n : {"a", "b", "c", "d", "e", "f", "g", "h", "k", "m", "free"}) v.push_back(logic.mkBoolVar(n));
    PTRef const a = v[0], b = v[1], c = v[2], d = v[3], e = v[4], f = v[5], g = v[6], h = v[7], k = v[8], m = v[9],
                free = v[10];
    MainSolver s(logic, config, "s");
    s.insertFormula(logic.mkAnd(vec<PTRef>{a, logic.mkNot(b)})); // a, not b
    s.insertFormula(logic.mkOr(vec<PTRef>{b, c}));               // b false: c
    s.insertFormula(logic.mkXor(vec<PTRef>{c, d}));              // c true: not d
    s.insertFormula(logic.mkImpl(vec<PTRef>{a, e}));             // a true: e
    s.insertFormula(logic.mkIte(vec<PTRef>{b, f, g}));           // b false: g, f free
    s.insertFormula(logic.mkEq(vec<PTRef>{e, h, k}));            // e true: h, k
    s.insertFormula(logic.mkNot(logic.mkAnd(vec<PTRef>{m, e}))); // e true: not m
    s.insertFormula(logic.mkOr(vec<PTRef>{a, free}));            // a true: free stays open
    ASSERT_EQ(s.check(), s_True);

    AssertedValues values(s);
    struct Expected {
        PTRef t;
        lbool value;
    };
    Expected const cases[] = {{a, l_True},
                              {b, l_False},
                              {logic.mkNot(b), l_True},
                              {c, l_True},
                              {d, l_False},
                              {e, l_True},
                              {g, l_True},
                              {h, l_True},
                              {k, l_True},
                              {m, l_False},
                              {logic.mkNot(m), l_True},
                              {f, l_Undef},
                              {free, l_Undef}};
    for (Expected const& x : cases) EXPECT_EQ(values.valueOf(x.t), x.value) << logic.pp(x.t);
}

} // namespace
} // namespace tallisk
