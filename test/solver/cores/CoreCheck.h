// The checks every test makes of an unsat core: the core's assertions alone
// are unsatisfiable again, solved by a fresh solver with a fresh
// configuration over the same logic; a minimal core gives sat, with a model
// of the rest (where the theories give models), whenever any one of its
// assertions is left out.
#pragma once

#include "config/SMTConfig.h"
#include "foundation/Vec.h"
#include "solver/MainSolver.h"
#include "support/ModelCheck.h"
#include "terms/Logic.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace tallisk::test {

// The answer of a fresh solver to the terms; on sat the model must satisfy
// them (a failed model check is reported as the error answer).
inline sstat solveFresh(Logic& logic, std::vector<PTRef> const& terms, std::string* why = nullptr) {
    SMTConfig config;
    MainSolver solver(logic, config, "core check");
    for (PTRef t : terms) solver.insertFormula(t);
    sstat const r = solver.check();
    if (r == s_True) {
        try {
            ::testing::AssertionResult ok = modelSatisfiesAssertions(solver, terms);
            if (!ok) {
                if (why != nullptr) *why = ok.message();
                return s_Error;
            }
        } catch (std::logic_error const&) {
            // A theory without models (arrays): the answer alone is checked.
        }
    }
    return r;
}

inline std::vector<PTRef> toStd(vec<PTRef> const& v) { return std::vector<PTRef>(v.begin(), v.end()); }

// The core with the assertions it was kept beside is unsatisfiable.
inline ::testing::AssertionResult coreIsUnsat(Logic& logic, std::vector<PTRef> const& core,
                                              std::vector<PTRef> const& kept = {}) {
    std::vector<PTRef> all = core;
    all.insert(all.end(), kept.begin(), kept.end());
    std::string why;
    sstat const r = solveFresh(logic, all, &why);
    if (r == s_False) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the core of " << core.size() << " assertions (with " << kept.size()
                                         << " kept) is not unsat: "
                                         << (r == s_True    ? "sat"
                                             : r == s_Error ? "bad model " + why
                                                            : "unknown");
}

// Leaving out any one core assertion (the kept ones stay) gives sat.
inline ::testing::AssertionResult coreIsMinimal(Logic& logic, std::vector<PTRef> const& core,
                                                std::vector<PTRef> const& kept = {}) {
    for (std::size_t i = 0; i < core.size(); i++) {
        std::vector<PTRef> rest = kept;
        for (std::size_t j = 0; j < core.size(); j++)
            if (j != i) rest.push_back(core[j]);
        std::string why;
        sstat const r = solveFresh(logic, rest, &why);
        if (r != s_True)
            return ::testing::AssertionFailure()
                   << "without core assertion " << i << " (" << logic.pp(core[i]) << ") the answer is "
                   << (r == s_False   ? "unsat"
                       : r == s_Error ? "a bad model: " + why
                                      : "unknown");
    }
    return ::testing::AssertionSuccess();
}

} // namespace tallisk::test
