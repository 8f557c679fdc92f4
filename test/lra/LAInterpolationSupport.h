// Shared setup of the LA interpolation tests: literals written as formulas,
// conflicts of the LA solver with their Farkas coefficients, and partitions
// with one partition per literal.
#pragma once

#include "arith/ArithLogic.h"
#include "config/SMTConfig.h"
#include "lra/LASolver.h"
#include "solver/PartitionManager.h"
#include "theory/LATHandler.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tallisk::testing {

struct LAConflict {
    vec<PtAsgn> lits;
    std::vector<FastRational> coeffs;
};

class LAInterpolationFixture {
protected:
    SMTConfig config;

    // The literal of a formula: an atom, or the negation of one.
    static PtAsgn litOf(ArithLogic& logic, PTRef f) {
        return logic.isNot(f) ? PtAsgn(logic.getPterm(f)[0], l_False) : PtAsgn(f, l_True);
    }
    static PTRef termOf(ArithLogic& logic, PtAsgn l) { return l.sgn == l_True ? l.tr : logic.mkNot(l.tr); }

    // Asserts the literals in order through a fresh handler, checking after
    // each, until the LA solver reports a conflict; the handler is returned
    // with the conflict in it (out stays empty without one).
    std::unique_ptr<LATHandler> conflictOf(ArithLogic& logic, std::vector<PtAsgn> const& lits, LAConflict& out) {
        auto h = std::make_unique<LATHandler>(config, logic);
        for (PtAsgn l : lits) h->declareAtom(l.tr);
        out.lits.clear();
        out.coeffs.clear();
        for (PtAsgn l : lits) {
            bool ok = h->assertLit(l);
            if (ok) ok = h->check(false) != TheoryCheckResult::Conflict;
            if (ok) ok = h->check(true) != TheoryCheckResult::Conflict;
            if (!ok) {
                h->getLASolver()->getConflict(out.lits);
                out.coeffs = h->getLASolver()->getExplanationCoefficients();
                break;
            }
        }
        return h;
    }

    void setOption(char const* name, SMTOption value) {
        char const* msg = nullptr;
        ASSERT_TRUE(config.setOption(name, value, msg)) << msg;
    }
};

} // namespace tallisk::testing
