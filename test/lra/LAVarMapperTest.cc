/*
 * Checks that a linear term and its negation share one solver variable, and that the variable maps
 * back to whichever form the sign rule calls positive. The fixture's helper looks a term up, flips
 * it if negated, takes a new number from the store and registers it with the mapper; the tests
 * then query the mapper from both directions. Fixed cases cover signs and id ranges, and a seeded
 * random run compares the numbering with a plain map of coefficient vectors.
 */
#include "lra/LAVarMapper.h"
#include "arith/ArithLogic.h"
#include "lra/LAVarStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace tallisk {
namespace {

class LAVarMapperTest : public ::testing::Test {
protected:
    ArithLogic logic{QF_AUFLIRA};
    LAVarStore store;
    LAVarMapper mapper{logic};

    // x is created first and so has the oldest handle, which makes it the leading summand of the
    // sums it appears in; the expected signs below rest on this, so reordering these lines changes
    // them.
    PTRef x = logic.mkRealVar("x");
    PTRef y = logic.mkRealVar("y");
    PTRef z = logic.mkRealVar("z");
    PTRef i = logic.mkIntVar("i");

    PTRef num(int n, unsigned d = 1) { return logic.mkRealConst(FastRational(n, d)); }
    PTRef times(int c, PTRef v) { return logic.mkTimes(num(c), v); }
    PTRef plus(std::vector<PTRef> const& args) { return logic.mkPlus(vec<PTRef>(args)); }
    PTId id(PTRef t) const { return logic.getPterm(t).getId(); }

    // What the solver does to get the variable of a term.
    LVRef getLAVar_single(PTRef t) {
        // Looking up before allocating keeps one number per class: either form of a registered
        // term returns here, and no second number is taken from the store.
        if (mapper.hasVar(t)) return mapper.getVarByPTRef(t);
        // Only the positive form is registered, so a request for -2x - y enters 2x + y as the
        // representative.
        if (mapper.isNegated(t)) t = logic.mkNeg(t);
        LVRef v = store.getNewVar();
        mapper.registerNewMapping(v, t);
        return v;
    }
};

TEST_F(LAVarMapperTest, StoreNumbersInCreationOrderAndRestartsAfterClear) {
    EXPECT_EQ(store.numVars(), 0u);
    for (uint32_t k = 0; k < 5; k++) EXPECT_EQ(store.getNewVar(), LVRef{k});
    EXPECT_EQ(store.numVars(), 5u);
    uint32_t expected = 0;
    for (LVRef v : store) EXPECT_EQ(v.x, expected++);
    store.clear();
    EXPECT_EQ(store.numVars(), 0u);
    EXPECT_EQ(store.getNewVar(), LVRef{0});
}

TEST_F(LAVarMapperTest, RefHelpers) {
    EXPECT_EQ(LVRef::Undef.x, 0x7fffffffu);
    EXPECT_EQ(LABoundRef::Undef.x, 0x7fffffffu);
    EXPECT_EQ(LVRefHash()(LVRef{17}), 17u);
    EXPECT_TRUE(LVRefComp()(LVRef{2}, LVRef{3}));
    EXPECT_FALSE(LVRefComp()(LVRef{3}, LVRef{3}));
    EXPECT_EQ(static_cast<int>(BoundT::Lower), 0);
    EXPECT_EQ(static_cast<int>(BoundT::Upper), 1);
    EXPECT_EQ(sizeof(BoundT), 1u);
}

// The sign rule on each shape of term the solver can meet.
TEST_F(LAVarMapperTest, SignRuleTable) {
    PTRef const b = logic.mkBoolVar("b");
    PTRef const ite = logic.mkIte(b, x, y);
    SRef const u = logic.declareUninterpretedSort("U");
    PTRef const uvar = logic.mkVar(u, "uv");
    struct Case {
        std::string name;
        PTRef term;
        bool negated;
    };
    // The sign comes from the leading summand alone: -3x + y counts as negated and 3x - y does
    // not, although both mix signs. Zero counts as positive.
    std::vector<Case> const cases = {
        {"zero", num(0), false},
        {"int zero", logic.getTerm_IntZero(), false},
        {"positive numeral", num(5), false},
        {"negative numeral", num(-5), true},
        {"negative fraction", num(-1, 3), true},
        {"negative int numeral", logic.mkIntConst(-7), true},
        {"real variable", x, false},
        {"int variable", i, false},
        {"(-1) * x", times(-1, x), true},
        {"(-1) * x via mkNeg", logic.mkNeg(x), true},
        {"2 * x", times(2, x), false},
        {"(-1/2) * x", logic.mkTimes(num(-1, 2), x), true},
        {"x + y", plus({x, y}), false},
        {"-x - y", plus({times(-1, x), times(-1, y)}), true},
        {"-3x + y", plus({times(-3, x), y}), true},
        {"3x - y", plus({times(3, x), times(-1, y)}), false},
        {"x - 2y + z", plus({x, times(-2, y), z}), false},
        {"ite", ite, false},
        {"-1 * ite", logic.mkNeg(ite), true},
        {"non-numeric variable", uvar, false},
    };
    for (Case const& c : cases) EXPECT_EQ(mapper.isNegated(c.term), c.negated) << c.name;
}

TEST_F(LAVarMapperTest, TermAndNegationShareOneVariable) {
    PTRef const t = plus({times(2, x), y});
    PTRef const negT = logic.mkNeg(t);
    ASSERT_NE(t, negT);
    EXPECT_FALSE(mapper.hasVar(t));
    LVRef const v = getLAVar_single(t);
    EXPECT_EQ(v, LVRef{0});
    EXPECT_TRUE(mapper.hasVar(t));
    EXPECT_TRUE(mapper.hasVar(negT));
    EXPECT_EQ(mapper.getVarByPTId(id(t)), v);
    // Only t was registered, so this hit shows that the mapping is entered under the ids of both
    // forms.
    EXPECT_EQ(mapper.getVarByPTId(id(negT)), v);
    EXPECT_EQ(mapper.getVarPTRef(v), t);
    EXPECT_EQ(getLAVar_single(negT), v);
    EXPECT_EQ(store.numVars(), 1u);
}

TEST_F(LAVarMapperTest, NegatedTermFirstGetsPositiveRepresentative) {
    PTRef const t = plus({times(2, x), y});
    PTRef const negT = logic.mkNeg(t);
    // The leading -2 of -2x - y makes the helper register 2x + y instead, and asking for t
    // afterwards has to find that same entry.
    LVRef const v = getLAVar_single(negT);
    EXPECT_EQ(mapper.getVarPTRef(v), t);
    EXPECT_EQ(getLAVar_single(t), v);
    EXPECT_FALSE(mapper.isNegated(mapper.getVarPTRef(v)));
}

TEST_F(LAVarMapperTest, BothIdsCoveredWhicheverIsLarger) {
    // The negated sum exists first, so the representative's negation has the
    // smaller id; the table must still reach the representative's id.
    PTRef const negFirst = plus({times(-4, x), z}); // x leads: oldest handle
    PTRef const posLater = logic.mkNeg(negFirst);
    // Guards the scenario: the negated form must hold the smaller id, or this case would just
    // repeat the second one.
    ASSERT_LT(id(negFirst), id(posLater));
    LVRef const v = getLAVar_single(negFirst);
    EXPECT_EQ(mapper.getVarPTRef(v), posLater);
    EXPECT_TRUE(mapper.hasVar(id(posLater)));
    EXPECT_TRUE(mapper.hasVar(id(negFirst)));

    // Here the negation is brand new, so it has the larger id.
    PTRef const q = logic.mkRealVar("q");
    LVRef const vq = getLAVar_single(q);
    // The test asks for this negation only after q was registered. The lookup by bare id still has
    // to succeed, so registration itself must have entered the negation.
    PTRef const negQ = logic.mkNeg(q);
    EXPECT_LT(id(q), id(negQ));
    EXPECT_TRUE(mapper.hasVar(id(negQ)));
    EXPECT_EQ(mapper.getVarByPTRef(negQ), vq);
}

TEST_F(LAVarMapperTest, HasVarPastTheEndIsFalse) {
    EXPECT_FALSE(mapper.hasVar(PTId{0}));
    EXPECT_FALSE(mapper.hasVar(PTId{123456}));
    // The largest 32-bit id is the edge case for a range check: adding one to it would wrap to 0
    // and make it look like a valid index.
    EXPECT_FALSE(mapper.hasVar(PTId{0xffffffffu}));
    getLAVar_single(x);
    EXPECT_FALSE(mapper.hasVar(PTId{123456}));
    EXPECT_FALSE(mapper.hasVar(y)); // inside the table range or not, no entry
    EXPECT_EQ(mapper.getVarPTRef(LVRef{5}), PTRef::Undef);
}

TEST_F(LAVarMapperTest, ClearForgetsEverything) {
    LVRef const v = getLAVar_single(plus({x, y}));
    getLAVar_single(z);
    // Both are cleared because numbers restart at 0: with old links left in the mapper, a reused
    // number would still lead to an earlier term. Here z had number 1 and gets 0 the second time.
    mapper.clear();
    store.clear();
    EXPECT_FALSE(mapper.hasVar(plus({x, y})));
    EXPECT_FALSE(mapper.hasVar(z));
    EXPECT_EQ(mapper.getVarPTRef(v), PTRef::Undef);
    EXPECT_EQ(getLAVar_single(z), LVRef{0});
    EXPECT_EQ(mapper.getVarPTRef(LVRef{0}), z);
}

TEST_F(LAVarMapperTest, NonNumericTermIsRefusedByTheNegation) {
    PTRef const b = logic.mkBoolVar("b");
    EXPECT_THROW(mapper.registerNewMapping(store.getNewVar(), b), InternalException);
}

// Random sums without numerals against a reference that reads the sign of the
// coefficient of the variable with the smallest handle (the sums' first
// summand), and random lookups against a reference that knows which sums are
// negations of one another.
TEST_F(LAVarMapperTest, RandomSumsAgainstReference) {
    std::mt19937 rng(20261226);
    std::vector<PTRef> vars;
    for (int k = 0; k < 6; k++) vars.push_back(logic.mkRealVar(("r" + std::to_string(k)).c_str()));
    std::uniform_int_distribution<int> coef(-3, 3);

    using Key = std::vector<int>; // coefficients scaled so the leading one is positive
    // Keys are flipped by sign only and no common factor is divided out, so x + y and -x - y are
    // one class while 2x + 2y is another.
    std::map<Key, LVRef> classes;
    for (int round = 0; round < 400; round++) {
        std::vector<int> cs(vars.size());
        std::vector<PTRef> summands;
        int lead = 0;
        PTRef leadVar = PTRef::Undef;
        for (std::size_t k = 0; k < vars.size(); k++) {
            cs[k] = coef(rng);
            if (cs[k] == 0) continue;
            summands.push_back(times(cs[k], vars[k]));
            // The leading variable is picked by handle and not by position, so the reference does
            // not assume that the two orders agree.
            if (leadVar == PTRef::Undef || vars[k] < leadVar) leadVar = vars[k], lead = cs[k];
        }
        if (summands.empty()) continue;
        PTRef const t = summands.size() == 1 ? summands[0] : plus(summands);
        ASSERT_EQ(mapper.isNegated(t), lead < 0) << logic.pp(t);
        ASSERT_EQ(mapper.isNegated(logic.mkNeg(t)), lead > 0) << logic.pp(t);

        Key key = cs;
        // If the first variable leads, (-2, 0, 1, 0, 0, 0) becomes (2, 0, -1, 0, 0, 0), the same
        // key as its negation.
        if (lead < 0)
            for (int& c : key) c = -c;
        LVRef const v = getLAVar_single(t);
        auto it = classes.find(key);
        if (it == classes.end()) {
            // The size is read before the insertion below, so the first class expects number 0.
            ASSERT_EQ(v.x, classes.size()) << "a new class gets the next number";
            classes.emplace(key, v);
        } else {
            ASSERT_EQ(v, it->second) << logic.pp(t);
        }
        ASSERT_EQ(mapper.getVarByPTRef(logic.mkNeg(t)), v);
        ASSERT_FALSE(mapper.isNegated(mapper.getVarPTRef(v)));
    }
    EXPECT_EQ(store.numVars(), classes.size());
}

} // namespace
} // namespace tallisk
