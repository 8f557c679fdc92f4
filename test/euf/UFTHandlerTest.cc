/*
 * Checks that a theory handler schedules exactly one Egraph, whose kind follows the interpolation
 * option, and passes work on to it. Atoms are declared first, then literals are asserted until one
 * contradicts the earlier ones. The conflict is then read from the Egraph, and backtracking
 * withdraws the deduction.
 */
#include "EgraphTestSupport.h"

#include "theory/UFTHandler.h"

namespace tallisk::testing {
namespace {

class UFTHandlerTest : public UFFixture {};

TEST_F(UFTHandlerTest, HoldsOneEgraphOfTheConfiguredKind) {
    {
        UFTHandler h(config, logic);
        ASSERT_EQ(h.getSolverSchedule().size(), 1);
        EXPECT_EQ(h.getSolverSchedule()[0], h.getEgraph());
        EXPECT_EQ(dynamic_cast<InterpolatingEgraph*>(h.getEgraph()), nullptr);
        EXPECT_EQ(&h.getLogic(), &logic);
        EXPECT_EQ(h.getEgraph()->getName(), "UF Solver");
    }
    char const* msg = nullptr;
    ASSERT_TRUE(config.setOption(":produce-interpolants", SMTOption(1), msg));
    UFTHandler h(config, logic);
    EXPECT_NE(dynamic_cast<InterpolatingEgraph*>(h.getEgraph()), nullptr);
}

TEST_F(UFTHandlerTest, DrivesTheEgraph) {
    UFTHandler h(config, logic);
    PTRef const ab = eq(a, b), bc = eq(b, c), ac = eq(a, c);
    for (PTRef t : {ab, bc, ac}) h.declareAtom(t);
    // An atom of no theory is declared to nobody and asserted to nobody.
    PTRef const p = logic.mkBoolVar("p");
    h.declareAtom(p);
    EXPECT_FALSE(h.getEgraph()->isInformed(p));
    EXPECT_TRUE(h.assertLit(pos(p)));
    EXPECT_TRUE(h.assertLit(pos(ab)));
    EXPECT_TRUE(h.assertLit(pos(bc)));
    // The atom a = c was only declared; its suggested value follows by transitivity from the two
    // equalities asserted above.
    EXPECT_EQ(h.getPolaritySuggestion(ac), l_True);
    EXPECT_EQ(h.check(true), TheoryCheckResult::Consistent);
    EXPECT_FALSE(h.assertLit(neg(ac)));
    vec<PtAsgn> conflict;
    h.getEgraph()->getConflict(conflict);
    EXPECT_TRUE(isUnsatAlone(conflict));
    // Two points back, a = b and b = c no longer both hold, so nothing decides a = c.
    h.getEgraph()->popBacktrackPoints(2);
    EXPECT_TRUE(h.getPolaritySuggestion(ac).isUndef());
}

} // namespace
} // namespace tallisk::testing
