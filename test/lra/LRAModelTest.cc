/*
 * Checks a model that keeps a current and a last consistent value per variable, along with stacks
 * of active lower and upper bounds. Writes record each changed variable once, and a commit or
 * rollback settles the recorded ones; bounds are pushed on the stacks and taken off again through
 * backtrack points. Tests allocate bounds in the bound store and have it build its lists before
 * pushing them on the model, since the implication tests compare the positions the store assigns.
 * Seeded random runs replay the same operations on plain containers and compare the results.
 */
#include "lra/LRAModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace tallisk {

// Reads the model's internal tables for the tests. It sits outside the anonymous namespace below,
// because a type in there could not be named from another file.
struct LRAModelTestAccess {
    static std::size_t valueSlots(LRAModel const& m) { return m.currentValues.size(); }
    static std::size_t consistentSlots(LRAModel const& m) { return m.lastConsistentValues.size(); }
    static std::size_t stackSlots(LRAModel const& m) { return m.lowerBounds.size(); }
    static std::size_t upperStackSlots(LRAModel const& m) { return m.upperBounds.size(); }
    static std::vector<uint32_t> const& stamps(LRAModel const& m) { return m.changeStamps; }
    // Jumps close to the wrap-around, which counting commits would take billions of steps to
    // reach.
    static void setGeneration(LRAModel& m, uint32_t g) { m.generation = g; }
    static int trailSize(LRAModel const& m) { return m.boundTrail.size(); }
};

namespace {

using Access = LRAModelTestAccess;

// The second part stands for an infinitely small shift that encodes strictness: an upper bound (5,
// -1) means x < 5 and a lower bound (5, 1) means x > 5.
Delta dv(FastRational r, FastRational d = 0) { return Delta(std::move(r), std::move(d)); }

class LRAModelTest : public ::testing::Test {
protected:
    // The bound store is built on the variable store and the model on the bound store, so this
    // declaration order is also the required construction order.
    LAVarStore vars;
    LABoundStore bs{vars};
    LRAModel model{bs};

    LVRef newVar() {
        LVRef v = vars.getNewVar();
        bs.ensureReadyFor(v);
        model.addVar(v);
        return v;
    }

    // The model's invariants on stamps and the changed list.
    void checkStampInvariant() {
        // A variable is in the changed list exactly when its stamp is above the generation, and a
        // stamp is at most one above it. Raising the generation by one therefore empties the set
        // without touching the stamps: at generation 4 a written variable has stamp 5, and at
        // generation 5 it counts as unrecorded again.
        auto const& st = Access::stamps(model);
        uint32_t const g = model.getGeneration();
        std::set<uint32_t> changed;
        for (LVRef v : model.getChangedVars()) {
            ASSERT_TRUE(changed.insert(v.x).second) << "recorded twice: v" << v.x;
        }
        // Runs over the value slots, since the stamp table may be longer after a clear.
        for (std::size_t k = 0; k < Access::valueSlots(model); k++) {
            ASSERT_LE(st[k], g + 1);
            ASSERT_EQ(st[k] > g, changed.count(static_cast<uint32_t>(k)) == 1) << "v" << k;
        }
    }
};

TEST_F(LRAModelTest, AddVarCreatesEntriesUpToTheVariable) {
    // The tables are indexed by variable number, so adding number 9 first makes ten slots; the
    // returned count covers only variables that were added, here 1.
    EXPECT_EQ(model.addVar(LVRef{9}), 1);
    EXPECT_EQ(Access::valueSlots(model), 10u);
    EXPECT_EQ(Access::consistentSlots(model), 10u);
    EXPECT_EQ(Access::stackSlots(model), 10u);
    EXPECT_EQ(Access::upperStackSlots(model), 10u);
    EXPECT_GE(Access::stamps(model).size(), 10u);
    for (uint32_t k = 0; k < 10; k++) {
        EXPECT_EQ(model.currentValue(LVRef{k}), Delta());
        EXPECT_FALSE(model.hasLowerBound(LVRef{k}));
        EXPECT_FALSE(model.hasUpperBound(LVRef{k}));
    }
    EXPECT_EQ(model.addVar(LVRef{9}), 1) << "known variable: unchanged count";
    EXPECT_EQ(model.addVar(LVRef{3}), 2) << "inside the tables, but new";
    EXPECT_EQ(Access::valueSlots(model), 10u);
    EXPECT_TRUE(model.isKnown(LVRef{3}));
    EXPECT_FALSE(model.isKnown(LVRef{4}));
    EXPECT_EQ(model.getNumVars(), 2);
}

TEST_F(LRAModelTest, InitAddsEveryStoreVariable) {
    for (int k = 0; k < 4; k++) vars.getNewVar();
    model.init();
    EXPECT_EQ(model.getNumVars(), 4);
    EXPECT_EQ(Access::valueSlots(model), 4u);
    model.init();
    EXPECT_EQ(model.getNumVars(), 4);
}

TEST_F(LRAModelTest, WriteCommitRollback) {
    LVRef const a = newVar();
    LVRef const b = newVar();
    model.write(a, dv(1));
    model.write(a, dv(2, 1));
    ASSERT_EQ(model.getChangedVars().size(), 1) << "written twice, recorded once";
    checkStampInvariant();
    model.commitValues();
    EXPECT_EQ(model.lastConsistentValue(a), dv(2, 1));
    EXPECT_EQ(model.getChangedVars().size(), 0);
    model.write(a, dv(7));
    // A numerator of 30 digits does not fit in 64 bits, so this also moves a big number through
    // write and rollback.
    model.write(b, dv(FastRational("123456789012345678901234567890"), -1));
    EXPECT_EQ(model.currentValue(b), dv(FastRational("123456789012345678901234567890"), -1));
    model.rollbackValues();
    EXPECT_EQ(model.currentValue(a), dv(2, 1));
    EXPECT_EQ(model.currentValue(b), Delta());
    checkStampInvariant();
}

TEST_F(LRAModelTest, WriteConsistentSetsBothWithoutRecording) {
    LVRef const a = newVar();
    model.writeConsistent(a, dv(3, -1));
    EXPECT_EQ(model.currentValue(a), dv(3, -1));
    EXPECT_EQ(model.lastConsistentValue(a), dv(3, -1));
    EXPECT_EQ(model.getChangedVars().size(), 0);
    model.write(a, dv(4));
    model.rollbackValues();
    EXPECT_EQ(model.currentValue(a), dv(3, -1));
}

// Seeded random writes, commits and rollbacks against a plain reference.
TEST_F(LRAModelTest, RandomValuesAgainstReference) {
    std::mt19937 rng(7103);
    std::vector<LVRef> vs;
    for (int k = 0; k < 6; k++) vs.push_back(newVar());
    std::vector<Delta> cur(vs.size()), committed(vs.size());
    std::vector<uint32_t> writtenOrder;
    for (int step = 0; step < 3000; step++) {
        unsigned const op = rng() % 10;
        if (op < 7) {
            uint32_t const k = rng() % vs.size();
            FastRational r(static_cast<int>(rng() % 200) - 100, 1 + rng() % 5);
            if (rng() % 10 == 0) r = r * FastRational("100000000000000000000000");
            Delta value = dv(r, static_cast<int>(rng() % 3) - 1);
            // Copied before the next line moves the value away.
            cur[k] = value;
            model.write(vs[k], std::move(value));
            // Only the first write since the last commit or rollback adds k, at the end; the
            // model's list is compared in this order too.
            if (std::find(writtenOrder.begin(), writtenOrder.end(), k) == writtenOrder.end()) writtenOrder.push_back(k);
        } else if (op < 9) {
            model.commitValues();
            for (uint32_t k : writtenOrder) committed[k] = cur[k];
            writtenOrder.clear();
        } else {
            model.rollbackValues();
            for (uint32_t k : writtenOrder) cur[k] = committed[k];
            writtenOrder.clear();
        }
        ASSERT_EQ(static_cast<std::size_t>(model.getChangedVars().size()), writtenOrder.size());
        for (std::size_t j = 0; j < writtenOrder.size(); j++) ASSERT_EQ(model.getChangedVars()[j].x, writtenOrder[j]);
        for (std::size_t k = 0; k < vs.size(); k++) {
            ASSERT_EQ(model.currentValue(vs[k]), cur[k]) << "step " << step;
            ASSERT_EQ(model.lastConsistentValue(vs[k]), committed[k]) << "step " << step;
        }
        checkStampInvariant();
    }
}

TEST_F(LRAModelTest, GenerationWrapsBeforeAllOnes) {
    LVRef const a = newVar();
    LVRef const b = newVar();
    // Nothing has been written yet, so raising the generation by hand keeps each stamp at or below
    // it.
    Access::setGeneration(model, 0xfffffffdu);
    model.write(a, dv(1));
    model.commitValues();
    EXPECT_EQ(model.getGeneration(), 0xfffffffeu);
    model.write(b, dv(2));
    EXPECT_EQ(Access::stamps(model)[b.x], 0xffffffffu);
    checkStampInvariant();
    model.commitValues();
    // At generation 0xffffffff the stamp one above it would wrap to 0 and no write could be
    // recorded. The commit therefore restarts at 0, and the stamps have to be zeroed with it: b's
    // old 0xffffffff would otherwise exceed 0 and make b look recorded already.
    EXPECT_EQ(model.getGeneration(), 0u) << "0xffffffff is never reached";
    for (uint32_t s : Access::stamps(model)) EXPECT_EQ(s, 0u);
    // Every variable is recorded again by its next write.
    model.write(b, dv(3));
    model.write(a, dv(4));
    EXPECT_EQ(model.getChangedVars().size(), 2);
    checkStampInvariant();
    model.rollbackValues();
    EXPECT_EQ(model.currentValue(a), dv(1));
    EXPECT_EQ(model.currentValue(b), dv(2));
}

// ---- bounds ----

// Two placements of x >= 2, x <= 5 and x >= 5, which give the equal-valued
// pair upper (5, 0) [x <= 5 true] and lower (5, 0) [x >= 5 true] in either
// order, depending on which atom arrives late.
class LRAModelEqualBoundsTest : public LRAModelTest, public ::testing::WithParamInterface<bool> {
protected:
    LVRef x{};
    LABoundStore::BoundInfo geq2{}, leq5{}, geq5{};

    void SetUp() override {
        x = newVar();
        bool const leqLate = GetParam();
        // Each atom is stored as an upper and a lower value, in this argument order, one being the
        // atom and the other its negation: x >= 2 gives the upper (2, -1), meaning x < 2, and the
        // lower (2, 0).
        geq2 = bs.allocBoundPair(x, dv(2, -1), dv(2));
        if (leqLate) {
            geq5 = bs.allocBoundPair(x, dv(5, -1), dv(5));
            // The build places the pairs allocated so far; the one that comes later is inserted by
            // updateBound, which decides where it lands among equal values.
            bs.buildBounds();
            leq5 = bs.allocBoundPair(x, dv(5), dv(5, 1));
            bs.updateBound(leq5);
        } else {
            leq5 = bs.allocBoundPair(x, dv(5), dv(5, 1));
            bs.buildBounds();
            geq5 = bs.allocBoundPair(x, dv(5, -1), dv(5));
            bs.updateBound(geq5);
        }
    }
};

TEST_P(LRAModelEqualBoundsTest, EqualValuesAreNoContradiction) {
    // Positions break the tie between equal values: a late x >= 5 puts its lower bound directly
    // before the upper bound of x <= 5, a late x <= 5 does not.
    bool const lowerBeforeUpper = bs[geq5.lb].getIdx() + 1 == bs[leq5.ub].getIdx();
    ASSERT_EQ(lowerBeforeUpper, !GetParam());
    ASSERT_EQ(bs[geq5.lb].getValue(), bs[leq5.ub].getValue());

    model.pushBound(geq5.lb); // x >= 5
    // Contradiction goes by value alone: (5, 0) is not below (5, 0), while the (5, -1) of x < 5
    // is.
    EXPECT_FALSE(model.boundTriviallyUnsatisfied(x, leq5.ub)) << "x <= 5 with x >= 5";
    EXPECT_TRUE(model.boundTriviallyUnsatisfied(x, geq5.ub)) << "x < 5 with x >= 5";
    EXPECT_TRUE(model.boundTriviallyUnsatisfied(x, geq2.ub)) << "x < 2 with x >= 5";
    EXPECT_FALSE(model.isEquality(x));
    model.pushBound(leq5.ub); // x <= 5
    // Both bounds hold the value 5 in either order, yet an equality is reported only if the lower
    // one sits directly before the upper one.
    EXPECT_EQ(model.isEquality(x), lowerBeforeUpper);
    model.popBounds();

    model.pushBound(leq5.ub); // x <= 5 alone
    EXPECT_FALSE(model.boundTriviallyUnsatisfied(x, geq5.lb)) << "x >= 5 with x <= 5";
    EXPECT_TRUE(model.boundTriviallyUnsatisfied(x, leq5.lb)) << "x > 5 with x <= 5";
    EXPECT_FALSE(model.boundTriviallyUnsatisfied(x, geq2.lb));
    EXPECT_FALSE(model.boundTriviallySatisfied(x, geq2.ub)) << "x < 2 is tighter than x <= 5";
    EXPECT_TRUE(model.boundTriviallySatisfied(x, leq5.ub)) << "the active bound itself";
}

INSTANTIATE_TEST_SUITE_P(BothArrivalOrders, LRAModelEqualBoundsTest, ::testing::Bool(),
                         [](auto const& info) { return info.param ? "LeqLate" : "GeqLate"; });

TEST_F(LRAModelTest, EmptyStacksNeitherImplyNorContradict) {
    LVRef const x = newVar();
    auto const p = bs.allocBoundPair(x, dv(1), dv(1, 1));
    bs.buildBounds();
    EXPECT_FALSE(model.boundTriviallySatisfied(x, p.ub));
    EXPECT_FALSE(model.boundTriviallySatisfied(x, p.lb));
    EXPECT_FALSE(model.boundTriviallyUnsatisfied(x, p.ub));
    EXPECT_FALSE(model.boundTriviallyUnsatisfied(x, p.lb));
    EXPECT_FALSE(model.isEquality(x));
    // Being unbounded is about bounds in the store, not active ones: x has an allocated pair and
    // empty stacks, while the variable created below has no pair.
    EXPECT_FALSE(model.isUnbounded(x));
    LVRef const free = newVar();
    EXPECT_TRUE(model.isUnbounded(free));
}

// Random bound lists with many ties; random active bounds; every candidate
// bound compared with what the values say: a contradiction exactly when the
// values exclude each other, an implication when the candidate is looser or
// equal and placed no tighter.
TEST_F(LRAModelTest, RandomImplicationTestsAgainstValues) {
    std::mt19937 rng(710301);
    for (int round = 0; round < 30; round++) {
        // The three are cleared together, because numbering restarts at 0 and x gets the same
        // number in each round; leftovers would attach to the new x.
        vars.clear();
        bs.clear();
        model.clear();
        LVRef const x = newVar();
        std::vector<LABoundRef> all;
        int const pairs = 1 + static_cast<int>(rng() % 12);
        for (int k = 0; k < pairs; k++) {
            FastRational c(static_cast<int>(rng() % 7) - 3);
            bool const strict = rng() % 2;
            // The shapes the solver makes: x >= c gives ((c, -1), (c, 0)),
            // x <= c gives ((c, 0), (c, 1)).
            auto const p = strict ? bs.allocBoundPair(x, dv(c, -1), dv(c)) : bs.allocBoundPair(x, dv(c), dv(c, 1));
            all.push_back(p.ub);
            all.push_back(p.lb);
            // Pairs up to the middle one go through the build and later ones through single
            // insertion: with 5 pairs, 0 to 2 are built and 3 and 4 inserted. With 1 pair nothing
            // is inserted late.
            if (k == pairs / 2) bs.buildBounds();
            if (k > pairs / 2) bs.updateBound(p);
        }
        for (int trial = 0; trial < 40; trial++) {
            model.pushBacktrackPoint();
            std::vector<LABoundRef> uppers, lowers;
            for (LABoundRef b : all) (bs[b].isUpper() ? uppers : lowers).push_back(b);
            // Leaves the side empty about one time in four, to cover missing bounds. The two picks
            // are independent, so the lower bound may lie above the upper one.
            if (rng() % 4 != 0) model.pushBound(uppers[rng() % uppers.size()]);
            if (rng() % 4 != 0) model.pushBound(lowers[rng() % lowers.size()]);
            for (LABoundRef b : all) {
                LABound const& nb = bs[b];
                bool unsat = false, sat = false;
                if (nb.isUpper()) {
                    if (model.hasLowerBound(x)) unsat = nb.getValue() < model.readLBound(x).getValue();
                    if (model.hasUpperBound(x)) {
                        LABound const& ub = model.readUBound(x);
                        // Among equal upper bounds a higher position is looser; for the lower
                        // bounds below it is the other way round.
                        sat = ub.getValue() < nb.getValue() ||
                              (ub.getValue() == nb.getValue() && nb.getIdx() >= ub.getIdx());
                    }
                } else {
                    if (model.hasUpperBound(x)) unsat = model.readUBound(x).getValue() < nb.getValue();
                    if (model.hasLowerBound(x)) {
                        LABound const& lb = model.readLBound(x);
                        sat = nb.getValue() < lb.getValue() ||
                              (lb.getValue() == nb.getValue() && lb.getIdx() >= nb.getIdx());
                    }
                }
                ASSERT_EQ(model.boundTriviallyUnsatisfied(x, b), unsat) << "round " << round;
                ASSERT_EQ(model.boundTriviallySatisfied(x, b), sat) << "round " << round;
            }
            bool eq = false;
            if (model.hasLowerBound(x) && model.hasUpperBound(x)) {
                LABound const& lb = model.readLBound(x);
                LABound const& ub = model.readUBound(x);
                eq = lb.getValue() == ub.getValue() && lb.getIdx() + 1 == ub.getIdx();
            }
            ASSERT_EQ(model.isEquality(x), eq);
            model.popBacktrackPoint();
        }
    }
}

// ---- backtracking ----

TEST_F(LRAModelTest, PopWithoutNewBoundsChangesNothing) {
    LVRef const x = newVar();
    auto const p = bs.allocBoundPair(x, dv(1), dv(0));
    bs.buildBounds();
    model.pushBound(p.ub);
    model.pushBacktrackPoint();
    EXPECT_EQ(model.backtrackLevel(), 1);
    model.popBacktrackPoint();
    EXPECT_EQ(model.backtrackLevel(), 0);
    ASSERT_TRUE(model.hasUpperBound(x));
    EXPECT_EQ(model.readUBoundRef(x), p.ub);
    EXPECT_FALSE(model.hasLowerBound(x));
}

TEST_F(LRAModelTest, PopAtBaseLevelKeepsTheBasePoint) {
    LVRef const x = newVar();
    auto const p = bs.allocBoundPair(x, dv(1), dv(0));
    bs.buildBounds();
    model.pushBound(p.lb);
    // The base point is counted in the size but not in the level, hence 1 here at level 0.
    EXPECT_EQ(model.getBacktrackSize(), 1);
    model.popBacktrackPoint();
    EXPECT_EQ(model.getBacktrackSize(), 1);
    EXPECT_EQ(model.backtrackLevel(), 0);
    EXPECT_FALSE(model.hasLowerBound(x)) << "bounds above the base point are popped";
    model.popBacktrackPoint();
    EXPECT_EQ(model.getBacktrackSize(), 1);
    model.pushBacktrackPoint();
    model.pushBound(p.ub);
    model.popBacktrackPoint();
    EXPECT_FALSE(model.hasUpperBound(x));
}

// Seeded random pushes of bounds and backtrack points against snapshots of
// every variable's stacks.
TEST_F(LRAModelTest, RandomBacktrackingRestoresStacksExactly) {
    std::mt19937 rng(9103);
    std::vector<LVRef> vs;
    for (int k = 0; k < 4; k++) vs.push_back(newVar());
    std::vector<LABoundRef> all;
    for (LVRef v : vs)
        for (int k = 0; k < 5; k++) {
            auto const p = bs.allocBoundPair(v, dv(k, -1), dv(k));
            all.push_back(p.ub);
            all.push_back(p.lb);
        }
    bs.buildBounds();

    using State = std::map<std::pair<uint32_t, bool>, std::vector<uint32_t>>; // (var, upper) -> stack
    State state;
    std::vector<State> snapshots;
    auto check = [&]() {
        for (LVRef v : vs)
            for (bool upper : {false, true}) {
                auto const& st = state[{v.x, upper}];
                bool const has = upper ? model.hasUpperBound(v) : model.hasLowerBound(v);
                ASSERT_EQ(has, !st.empty());
                if (has) {
                    // The model shows just the top of a stack; entries further down are compared
                    // when pops uncover them.
                    ASSERT_EQ((upper ? model.readUBoundRef(v) : model.readLBoundRef(v)).x, st.back());
                }
            }
        ASSERT_EQ(model.backtrackLevel(), static_cast<int>(snapshots.size()));
    };
    for (int step = 0; step < 4000; step++) {
        unsigned const op = rng() % 10;
        if (op < 5) {
            LABoundRef const b = all[rng() % all.size()];
            model.pushBound(b);
            state[{bs[b].getLVRef().x, bs[b].isUpper()}].push_back(b.x);
        } else if (op < 7 || snapshots.empty()) {
            // Also taken when a pop was drawn with no open point, which keeps snapshots.back()
            // below off an empty vector.
            model.pushBacktrackPoint();
            snapshots.push_back(state);
        } else {
            model.popBacktrackPoint();
            state = snapshots.back();
            snapshots.pop_back();
        }
        check();
        // A failed ASSERT inside the lambda leaves only the lambda, so the loop has to be stopped
        // here.
        if (HasFatalFailure()) return;
    }
    // Unwinds to the base level, so the oldest snapshots are compared as well.
    while (!snapshots.empty()) {
        model.popBacktrackPoint();
        state = snapshots.back();
        snapshots.pop_back();
        check();
    }
}

TEST_F(LRAModelTest, ClearReturnsToFreshStateButKeepsStamps) {
    LVRef const a = newVar();
    LVRef const b = newVar();
    auto const p = bs.allocBoundPair(b, dv(1), dv(0));
    bs.buildBounds();
    model.pushBacktrackPoint();
    model.pushBound(p.ub);
    model.write(a, dv(5));
    model.write(b, dv(6));
    std::size_t const stampSlots = Access::stamps(model).size();
    uint32_t const g = model.getGeneration();

    model.clear();
    EXPECT_EQ(model.getNumVars(), 0);
    EXPECT_EQ(model.getBacktrackSize(), 1);
    EXPECT_EQ(model.backtrackLevel(), 0);
    EXPECT_EQ(model.getChangedVars().size(), 0);
    EXPECT_EQ(Access::valueSlots(model), 0u);
    EXPECT_EQ(Access::stackSlots(model), 0u);
    EXPECT_EQ(Access::trailSize(model), 0);
    EXPECT_EQ(Access::stamps(model).size(), stampSlots);
    // The writes above gave a and b the stamp g + 1. Raising the generation to that same value
    // makes both count as unrecorded, so the stamp table can stay as it is.
    EXPECT_EQ(model.getGeneration(), g + 1);
    EXPECT_FALSE(model.isKnown(a));

    // Works as new, and a write is recorded although the stamp table kept
    // its old entries.
    EXPECT_EQ(model.addVar(b), 1);
    EXPECT_EQ(model.currentValue(b), Delta());
    EXPECT_FALSE(model.hasUpperBound(b));
    model.write(b, dv(9));
    EXPECT_EQ(model.getChangedVars().size(), 1);
    checkStampInvariant();
}

} // namespace
} // namespace tallisk
