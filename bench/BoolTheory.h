// A theory without theory solvers for the SAT bench programs: every theory
// check is consistent, so the search runs as on a pure Boolean problem.
#pragma once

#include "solver/Theory.h"
#include "terms/Logic.h"
#include "theory/TSolverHandler.h"

#include <map>
#include <stdexcept>

namespace tallisk::bench {

class NoSolversHandler : public TSolverHandler {
    Logic& logic;

public:
    NoSolversHandler(SMTConfig& c, Logic& l) : TSolverHandler(c), logic(l) {}
    Logic& getLogic() override { return logic; }
    Logic const& getLogic() const override { return logic; }
    PTRef getInterpolant(PartitionMask const&, std::map<PTRef, icolor_t>*, PartitionManager&) override {
        throw std::logic_error("no interpolants in the SAT benchmarks");
    }
};

class BoolTheory : public Theory {
    Logic& logic;
    NoSolversHandler handler;

public:
    BoolTheory(SMTConfig& c, Logic& l) : Theory(c), logic(l), handler(c, l) {}
    Logic& getLogic() override { return logic; }
    Logic const& getLogic() const override { return logic; }
    TSolverHandler& getTSolverHandler() override { return handler; }
};

} // namespace tallisk::bench
