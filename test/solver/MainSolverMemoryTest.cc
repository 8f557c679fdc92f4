// A main solver in which memory ran out says so at every later call.
#include "foundation/Exceptions.h"
#include "solver/MainSolver.h"
#include "solver/model/Model.h"
#include "terms/Logic.h"
#include "theory/TSolverHandler.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>

namespace tallisk::testing {
namespace {

// Compared character by character with the exception text, so it must change together with the
// solver's message.
char const* const unusableMessage = "The solver ran out of memory in an earlier call and cannot be used any more";

// A handler whose checks run fail first, when it is set.
class FailingHandler : public TSolverHandler {
    Logic& logic;

public:
    // An empty function tests as false, and check then goes straight to the base class.
    std::function<void()> fail;
    FailingHandler(SMTConfig& c, Logic& l) : TSolverHandler(c), logic(l) {}
    Logic& getLogic() override { return logic; }
    Logic const& getLogic() const override { return logic; }
    PTRef getInterpolant(PartitionMask const&, std::map<PTRef, icolor_t>*, PartitionManager&) override {
        return PTRef::Undef;
    }
    TheoryCheckResult check(bool complete) override {
        // Runs inside the solver's search, so whatever it throws travels up through the engine and
        // the main solver.
        if (fail) fail();
        return TSolverHandler::check(complete);
    }
};

class FailingTheory : public Theory {
    Logic& logic;

public:
    // Held by value, so its address stays fixed as long as the theory lives, which make relies on.
    FailingHandler handler;
    FailingTheory(SMTConfig& c, Logic& l) : Theory(c), logic(l), handler(c, l) {}
    Logic& getLogic() override { return logic; }
    Logic const& getLogic() const override { return logic; }
    TSolverHandler& getTSolverHandler() override { return handler; }
    PTRef preprocessAfterSubstitutions(PTRef f, PreprocessingContext const&) override { return f; }
};

class MemorySolverTest : public ::testing::Test {
protected:
    Logic logic{Logic_t::QF_BOOL};
    SMTConfig config;
    PTRef a = logic.mkBoolVar("a");
    PTRef b = logic.mkBoolVar("b");
    // Points into the theory owned by the solver made last; it must not be used after that solver
    // is destroyed.
    FailingHandler* handler = nullptr;

    std::unique_ptr<MainSolver> make() {
        auto theory = std::make_unique<FailingTheory>(config, logic);
        // Taken before the theory is moved away. Moving a unique_ptr transfers ownership without
        // relocating the object, so this pointer and the references passed between the parts below
        // remain valid.
        handler = &theory->handler;
        auto tmap = std::make_unique<TermMapper>(logic);
        auto thandler = std::make_unique<THandler>(*theory, *tmap);
        auto engine = std::make_unique<SimpSMTSolver>(config, *thandler);
        return std::make_unique<MainSolver>(std::move(theory), std::move(tmap), std::move(thandler), std::move(engine),
                                            logic, config, "m");
    }
};

// Every operation on the search state is refused with the same message.
void expectRefusedEverywhere(MainSolver& s, Logic& logic, PTRef a) {
    std::function<void()> const calls[] = {
        [&] { s.push(); },
        [&] { s.pop(); },
        [&] { s.insertFormula(a); },
        [&] { s.check(); },
        [&] { s.checkAssuming(vec<PTRef>{a}); },
        [&] { s.solve(); },
        [&] { s.simplifyFormulas(); },
        [&] { s.getModel(); },
        [&] { s.getTermValue(logic.mkNot(a)); },
        [&] {
            std::ostringstream out;
            s.printCurrentAssertionsAsQuery(out);
        },
        [&] {
            std::ostringstream out;
            s.printResolutionProofSMT2(out);
        },
    };
    int i = 0;
    // Only ApiException is caught, so a refusal of another type fails the test. The index in the
    // message identifies the entry of calls.
    for (auto const& call : calls) {
        try {
            call();
            ADD_FAILURE() << "call " << i << " was not refused";
        } catch (ApiException const& e) {
            EXPECT_STREQ(e.what(), unusableMessage) << "call " << i;
        }
        i++;
    }
}

TEST_F(MemorySolverTest, RunningOutOfMemoryInACheckMakesEveryLaterCallFail) {
    std::function<void()> const failures[] = {[] { throw OutOfMemoryException(); }, [] { throw std::bad_alloc(); }};
    for (int kind = 0; kind < 2; kind++) {
        std::unique_ptr<MainSolver> s = make();
        s->insertFormula(logic.mkOr(a, b));
        // A successful check first shows that the solver worked until the failure was switched on.
        EXPECT_EQ(s->check(), s_True);
        EXPECT_TRUE(s->usable());
        s->push();
        s->insertFormula(logic.mkNot(a));
        handler->fail = failures[kind];
        // EXPECT_THROW needs the exception type at compile time, hence a branch for each kind.
        if (kind == 0)
            EXPECT_THROW(s->check(), OutOfMemoryException);
        else
            EXPECT_THROW(s->check(), std::bad_alloc);
        EXPECT_FALSE(s->usable());
        // Switched off so that the refusals can only come from what the solver remembers, not from
        // another throw.
        handler->fail = nullptr;
        expectRefusedEverywhere(*s, logic, a);
        // What needs no search state still answers; the solver can be destroyed.
        EXPECT_EQ(s->getAssertionLevel(), 1u);
        EXPECT_EQ(s->getCurrentAssertions().size(), 2);
    }
}

TEST_F(MemorySolverTest, OtherFailuresLeaveTheSolverUsable) {
    std::unique_ptr<MainSolver> s = make();
    s->insertFormula(logic.mkOr(a, b));
    // The undefined term is refused as an argument, which must not count as running out of memory.
    EXPECT_THROW(s->insertFormula(PTRef::Undef), ApiException);
    handler->fail = [] { throw InternalException("broken"); };
    EXPECT_THROW(s->check(), InternalException);
    // Unlike the InternalException above, an overflow error does not leave check; it becomes the
    // answer s_Error.
    handler->fail = [] { throw std::overflow_error("difference overflow"); };
    EXPECT_EQ(s->check(), s_Error);
    handler->fail = nullptr;
    EXPECT_TRUE(s->usable());
    EXPECT_EQ(s->check(), s_True);
    std::unique_ptr<Model> m = s->getModel();
    // (a or b) is the only assertion, so either variable may be the true one.
    EXPECT_TRUE(m->evaluate(a) == logic.getTerm_true() || m->evaluate(b) == logic.getTerm_true());
}

TEST_F(MemorySolverTest, CheckAssumingPassesTheOutOfMemoryOn) {
    std::unique_ptr<MainSolver> s = make();
    s->insertFormula(logic.mkOr(a, b));
    handler->fail = [] { throw OutOfMemoryException(); };
    // Not replaced by the refusal of the pop that closes the assumption frame.
    EXPECT_THROW(s->checkAssuming(vec<PTRef>{logic.mkNot(a)}), OutOfMemoryException);
    EXPECT_FALSE(s->usable());
    handler->fail = nullptr;
    // The handler no longer throws, so this exception is the solver's own refusal.
    EXPECT_THROW(s->check(), ApiException);
}

} // namespace
} // namespace tallisk::testing
