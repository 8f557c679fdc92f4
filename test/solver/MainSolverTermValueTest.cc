// getTermValue of Boolean connectives: the value follows from the values of
// the arguments, also where the connective's own variable is left free (its
// definition was made in a frame popped since, or never, for a formula the
// clausifier took apart at the top).
#include "MainSolverTestSupport.h"

#include "solver/MainSolver.h"
#include "terms/Logic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace tallisk::testing {
namespace {

TEST(TermValue, ConnectiveAssertedAfterThePopOfItsDefinition) {
    for (int models : {0, 1}) {
        SCOPED_TRACE(models);
        Logic logic(Logic_t::QF_UF);
        SMTConfig config;
        setIntOption(config, SMTConfig::o_produce_models, models);
        MainSolver s(logic, config, "s");
        PTRef const p5 = logic.mkBoolVar("p5");
        PTRef const p1 = logic.mkBoolVar("p1");
        PTRef const x = logic.mkXor(p5, p1);
        s.push();
        s.insertFormula(logic.mkEq(x, p1));
        ASSERT_EQ(s.check(), s_True);
        ASSERT_TRUE(s.pop());
        s.insertFormula(x);
        ASSERT_EQ(s.check(), s_True);
        lbool const v5 = s.getTermValue(p5);
        lbool const v1 = s.getTermValue(p1);
        ASSERT_NE(v5, l_Undef);
        ASSERT_NE(v1, l_Undef);
        EXPECT_NE(v5, v1);
        EXPECT_EQ(s.getTermValue(x), l_True);
        EXPECT_EQ(s.getTermValue(logic.mkNot(x)), l_False);
    }
}

// Random formulas under random pushes and pops, models off: no current
// assertion is false (each is true when every variable has a value), and
// every formula made so far that gets a value has the one its arguments give
// it, whatever the values of variables without one.
TEST(TermValue, AgreesWithTheArgumentsUnderFrames) {
    for (unsigned seed = 1; seed <= 60; seed++) {
        SCOPED_TRACE(seed);
        Logic logic(Logic_t::QF_BOOL);
        RandomBoolFormulas gen(logic, seed, 4);
        SMTConfig config;
        setIntOption(config, SMTConfig::o_produce_models, 0);
        MainSolver s(logic, config, "s");
        // Every variable gets a SAT variable, hence a value, from the start.
        PTRef const some = logic.mkOr(vec<PTRef>(gen.vars));
        s.insertFormula(some);
        std::vector<std::vector<PTRef>> frames{{some}};
        std::vector<PTRef> made{some};
        for (int step = 0; step < 25; step++) {
            int const action = gen.pick(6);
            if (action == 0) {
                s.push();
                frames.emplace_back();
                continue;
            }
            if (action == 1 && frames.size() > 1) {
                ASSERT_TRUE(s.pop());
                frames.pop_back();
                continue;
            }
            PTRef const f = gen.formula(3);
            made.push_back(f);
            s.insertFormula(f);
            frames.back().push_back(f);
            if (s.check() != s_True) {
                // Back to a satisfiable state: drop the frame, or the formula's
                // effect by starting over from frame 0 when it was asserted there.
                if (frames.size() == 1) break;
                ASSERT_TRUE(s.pop());
                frames.pop_back();
                continue;
            }
            // Variables the search left unassigned (in no clause, or in
            // clauses only of popped frames) may take either value: a defined
            // answer must hold for every completion.
            std::vector<lbool> values;
            std::vector<std::size_t> open;
            for (std::size_t i = 0; i < gen.vars.size(); i++) {
                values.push_back(s.getTermValue(gen.vars[i]));
                if (values.back() == l_Undef) open.push_back(i);
            }
            // Variables the simplifier eliminated may have no value; an
            // assertion is then unknown, never false.
            for (auto const& fr : frames)
                for (PTRef g : fr)
                    EXPECT_EQ(s.getTermValue(g), open.empty() ? l_True : s.getTermValue(g)) << logic.pp(g);
            for (auto const& fr : frames)
                for (PTRef g : fr) EXPECT_NE(s.getTermValue(g), l_False) << logic.pp(g);
            for (PTRef g : made) {
                if (logic.isTrue(g) || logic.isFalse(g)) continue;
                lbool const got = s.getTermValue(g);
                if (got == l_Undef) continue;
                for (uint32_t bits = 0; bits < (1u << open.size()); bits++) {
                    auto leaf = [&](PTRef t) {
                        for (std::size_t i = 0; i < gen.vars.size(); i++) {
                            if (gen.vars[i] != t) continue;
                            auto const k = std::find(open.begin(), open.end(), i);
                            if (k == open.end()) return values[i] == l_True;
                            return ((bits >> (k - open.begin())) & 1u) != 0;
                        }
                        throw std::logic_error("unexpected leaf");
                    };
                    EXPECT_EQ(got, evalBool(logic, g, leaf) ? l_True : l_False) << logic.pp(g);
                }
            }
        }
    }
}

} // namespace
} // namespace tallisk::testing
