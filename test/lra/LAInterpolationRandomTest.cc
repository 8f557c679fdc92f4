// Random QF_LRA and QF_LIA conflicts of the LA solver, their literals split
// at random into A and B: every engine and strength gives an interpolant
// (checked by a fresh solver), and Farkas implies flexible implies dual
// Farkas, with the flexible ones ordered by their factor.
#include "LAInterpolationSupport.h"

#include "interpolation/TermColorInfo.h"
#include "support/InterpolantCheck.h"
#include "terms/TermVisitor.h"

#include <random>
#include <string>

namespace tallisk::testing {
namespace {

struct RandomCase {
    Logic_t logic;
    unsigned seed;
    int rounds;
};

// Each case gets its own logic, generator and variables. All random choices draw from the one rng,
// so adding, removing or reordering a pick() changes every later round for that seed.
class LAInterpolationRandom : public LAInterpolationFixture, public ::testing::TestWithParam<RandomCase> {
protected:
    ArithLogic logic{GetParam().logic};
    std::mt19937 rng{GetParam().seed};
    std::vector<PTRef> vars;

    bool ints() const { return logic.hasIntegers(); }
    PTRef num(int v) { return logic.mkConst(ints() ? logic.getSort_int() : logic.getSort_real(), FastRational(v)); }
    // Gives 0 to n - 1, and n must be positive. The standard fixes the output of mt19937, so a
    // seed gives the same draws with any standard library.
    int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

    void SetUp() override {
        for (char const* n : {"x0", "x1", "x2", "x3", "x4"})
            vars.push_back(ints() ? logic.mkIntVar(n) : logic.mkRealVar(n));
    }

    // sum c_i x_i rel k over one to three variables.
    PTRef randomLiteral() {
        // A variable can be drawn twice, and its terms may cancel: 2 x0 - 2 x0 leaves a constant
        // comparison, which the caller drops.
        vec<PTRef> summands;
        int const n = 1 + pick(3);
        for (int i = 0; i < n; i++) {
            // Coefficients run from -3 to 3, with 0 replaced by 1 so that no summand vanishes by
            // itself.
            int c = pick(7) - 3;
            if (c == 0) c = 1;
            summands.push(logic.mkTimes(num(c), vars[static_cast<std::size_t>(pick(5))]));
        }
        PTRef const s = logic.mkPlus(std::move(summands));
        PTRef const k = num(pick(11) - 5);
        switch (pick(4)) {
        case 0:
            return logic.mkLeq(s, k);
        case 1:
            return logic.mkGeq(s, k);
        case 2:
            return logic.mkLt(s, k);
        default:
            return logic.mkGt(s, k);
        }
    }
};

TEST_P(LAInterpolationRandom, EveryEngineInterpolates) {
    struct Engine {
        int alg;
        char const* factor;
    };
    // A null factor leaves the option as it was, since config lives through the whole test.
    // Engines 4 and 5 are checked as interpolants but have no place in the strength chain below.
    std::vector<Engine> const engines{{0, nullptr}, {2, nullptr}, {3, "0"},     {3, "1/3"},
                                      {3, "1/2"},   {3, "9/10"},  {4, nullptr}, {5, nullptr}};
    int conflicts = 0, orders = 0;
    for (int round = 0; round < GetParam().rounds; round++) {
        std::vector<PtAsgn> lits;
        std::vector<PTRef> formulas;
        std::set<PTRef> atoms;
        int const n = 4 + pick(8);
        while (static_cast<int>(lits.size()) < n) {
            PTRef const f = randomLiteral();
            if (logic.isTrue(f) || logic.isFalse(f)) continue;
            PtAsgn const l = litOf(logic, f);
            // Each atom occurs once, in one polarity. The labels are keyed by atom and the search
            // for a conflict literal compares atoms only, so a repeat would be ambiguous.
            if (!atoms.insert(l.tr).second) continue;
            lits.push_back(l);
            formulas.push_back(f);
        }
        LAConflict c;
        conflictOf(logic, lits, c);
        if (c.lits.size() == 0) continue;
        conflicts++;
        // One partition per literal; A at random. Labels: the partition, or
        // (every third round) AB for a conflict atom over shared variables
        // only, which then belongs to both sides.
        PartitionManager pm(logic);
        // Bit i is set when literal i is in A, matching partition index i.
        PartitionMask mask(0);
        std::vector<bool> inA;
        std::vector<PTRef> allA, allB;
        for (std::size_t i = 0; i < lits.size(); i++) {
            pm.assignTopLevelPartitionIndex(static_cast<uint32_t>(i), formulas[i]);
            pm.propagatePartitionMask(formulas[i]);
            inA.push_back(pick(2) == 0);
            if (inA.back()) setbit(mask, static_cast<unsigned>(i));
            (inA.back() ? allA : allB).push_back(formulas[i]);
        }
        GlobalTermColorInfo colors(pm, mask);
        bool const sharedAB = round % 3 == 2;
        std::map<PTRef, icolor_t> labels;
        std::vector<PTRef> A, B;
        for (PtAsgn l : c.lits) {
            // Finds the literal's index, relying on the conflict being made of literals from lits.
            std::size_t i = 0;
            while (lits[i].tr != l.tr) i++;
            icolor_t label = inA[i] ? I_A : I_B;
            bool shared = true;
            // The colours come from the split of all the literals, not just those in the conflict.
            for (PTRef v : variables(logic, l.tr)) shared = shared && colors.getColorFor(v) == I_AB;
            if (sharedAB && shared) {
                label = I_AB;
                allA.push_back(formulas[i]);
                allB.push_back(formulas[i]);
            }
            labels[l.tr] = label;
            // An I_AB label passes both tests, so its formula enters A and B alike.
            if (label & I_A) A.push_back(formulas[i]);
            if (label & I_B) B.push_back(formulas[i]);
        }
        auto describe = [&]() {
            std::string text;
            for (std::size_t i = 0; i < lits.size(); i++)
                text += std::string(inA[i] ? "A " : "B ") + logic.pp(formulas[i]) + "\n";
            return text;
        };
        std::map<std::string, PTRef> results;
        for (Engine const& e : engines) {
            setOption(":interpolation-lra-algorithm", SMTOption(e.alg));
            if (e.factor != nullptr) setOption(":interpolation-lra-factor", SMTOption(e.factor));
            // The option is set before this call builds a new handler. The labels were made from
            // c, so the replay of the same literals must end in the same conflict.
            LAConflict again;
            auto h = conflictOf(logic, lits, again);
            std::string const name = std::to_string(e.alg) + (e.factor != nullptr ? std::string("/") + e.factor : "");
            PTRef itp = PTRef::Undef;
            try {
                itp = h->getInterpolant(mask, &labels, pm);
            } catch (std::exception const& ex) {
                FAIL() << "round " << round << " engine " << name << ": " << ex.what() << "\n" << describe();
            }
            ASSERT_TRUE(test::isInterpolant(logic, A, B, itp, &allA, &allB))
                << "round " << round << " engine " << name << "\n"
                << describe();
            // The key is the algorithm, then a slash and the factor if there is one: algorithm 3
            // with 1/3 becomes "3/1/3". The chain looks results up by these exact strings.
            results[name] = itp;
        }
        // The strength order.
        std::vector<std::string> const chain{"0", "3/0", "3/1/3", "3/1/2", "3/9/10", "2"};
        // Neighbours are enough because implication is transitive.
        for (std::size_t i = 0; i + 1 < chain.size(); i++)
            ASSERT_TRUE(test::implies(logic, results[chain[i]], results[chain[i + 1]]))
                << "round " << round << ": " << chain[i] << " " << logic.pp(results[chain[i]]) << " does not imply "
                << chain[i + 1] << " " << logic.pp(results[chain[i + 1]]) << "\n"
                << describe();
        orders++;
    }
    // With 600 rounds at least 151 must end in a conflict, so the test can't pass on satisfiable
    // systems alone.
    EXPECT_GT(conflicts, GetParam().rounds / 4);
    EXPECT_EQ(orders, conflicts);
}

// The suffix depends on the logic alone, and gtest needs unique names, so a second case for one
// logic needs a different suffix.
INSTANTIATE_TEST_SUITE_P(Logics, LAInterpolationRandom,
                         ::testing::Values(RandomCase{QF_LRA, 11, 600}, RandomCase{QF_LIA, 23, 600}),
                         [](auto const& info) { return std::string(info.param.logic == QF_LRA ? "LRA" : "LIA"); });

} // namespace
} // namespace tallisk::testing
