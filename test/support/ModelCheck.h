// The check every end-to-end test makes of a satisfiable answer: the
// solver's model evaluates every asserted formula to true.
#pragma once

#include "foundation/Exceptions.h"
#include "solver/MainSolver.h"
#include "solver/model/Model.h"
#include "terms/Logic.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tallisk::test {

// Success when the solver's last answer is sat and its model evaluates to
// true every current assertion of the solver (the formulas of all frames, as
// stored after ite elimination) and every formula of `asserted` (the formulas
// as the caller wrote them, when it has them). The failure names the first
// formula that is not true and the value it got.
inline ::testing::AssertionResult modelSatisfiesAssertions(MainSolver& solver,
                                                           std::vector<PTRef> const& asserted = {}) {
    if (solver.getStatus() != s_True) return ::testing::AssertionFailure() << "the last answer is not sat";
    std::unique_ptr<Model> model;
    try {
        model = solver.getModel();
    } catch (ApiException const& e) {
        return ::testing::AssertionFailure() << "no model: " << e.what();
    }
    Logic& logic = solver.getLogic();
    auto violation = [&](PTRef f, char const* what) {
        return ::testing::AssertionFailure()
               << "model violates " << what << " " << logic.pp(f) << " (value " << logic.pp(model->evaluate(f)) << ")";
    };
    vec<PTRef> const current = solver.getCurrentAssertions();
    for (PTRef f : current)
        if (model->evaluate(f) != logic.getTerm_true()) return violation(f, "assertion");
    for (PTRef f : asserted)
        if (model->evaluate(f) != logic.getTerm_true()) return violation(f, "asserted formula");
    return ::testing::AssertionSuccess();
}

} // namespace tallisk::test
