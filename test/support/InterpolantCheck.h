// The check every interpolation test makes of an interpolant I for the
// formulas A and B: A implies I, I and B are unsatisfiable together (both
// decided by a fresh solver over the same logic), and every variable and
// uninterpreted symbol of I occurs in A and in B.
#pragma once

#include "config/SMTConfig.h"
#include "solver/MainSolver.h"
#include "terms/Logic.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace tallisk::test {

// The variables and uninterpreted function symbols below the roots.
inline std::set<SymRef> symbolsOf(Logic& logic, std::vector<PTRef> const& roots) {
    std::set<SymRef> out;
    std::set<PTRef> seen;
    std::vector<PTRef> todo(roots.begin(), roots.end());
    while (!todo.empty()) {
        PTRef const t = todo.back();
        todo.pop_back();
        if (!seen.insert(t).second) continue;
        if (logic.isVar(t) || logic.isUF(t) || logic.isUP(t)) out.insert(logic.getSymRef(t));
        for (PTRef a : logic.getPterm(t)) todo.push_back(a);
    }
    return out;
}

// Whether the conjunction of fs is unsatisfiable, decided by a fresh solver.
inline bool unsatTogether(Logic& logic, std::vector<PTRef> const& fs) {
    SMTConfig config;
    MainSolver solver(logic, config, "interpolant check");
    for (PTRef f : fs) solver.insertFormula(f);
    return solver.check() == s_False;
}

// Whether a implies b.
inline bool implies(Logic& logic, PTRef a, PTRef b) { return unsatTogether(logic, {a, logic.mkNot(b)}); }

// Success when itp is an interpolant of the conjunctions of A and B.
// symbolsA and symbolsB, when given, are the formulas whose symbols count as
// A's and B's (the whole partitions, when A and B are parts of them).
inline ::testing::AssertionResult isInterpolant(Logic& logic, std::vector<PTRef> const& A, std::vector<PTRef> const& B,
                                                PTRef itp, std::vector<PTRef> const* symbolsA = nullptr,
                                                std::vector<PTRef> const* symbolsB = nullptr) {
    if (itp == PTRef::Undef) return ::testing::AssertionFailure() << "no interpolant";
    vec<PTRef> a(A);
    PTRef const conjA = logic.mkAnd(std::move(a));
    if (!implies(logic, conjA, itp))
        return ::testing::AssertionFailure() << "A does not imply " << logic.pp(itp) << "; A: " << logic.pp(conjA);
    std::vector<PTRef> withB(B.begin(), B.end());
    withB.push_back(itp);
    if (!unsatTogether(logic, withB)) {
        vec<PTRef> b(B);
        return ::testing::AssertionFailure()
               << logic.pp(itp) << " is consistent with B: " << logic.pp(logic.mkAnd(std::move(b)));
    }
    std::set<SymRef> const inA = symbolsOf(logic, symbolsA != nullptr ? *symbolsA : A);
    std::set<SymRef> const inB = symbolsOf(logic, symbolsB != nullptr ? *symbolsB : B);
    for (SymRef s : symbolsOf(logic, {itp}))
        if (inA.count(s) == 0 || inB.count(s) == 0)
            return ::testing::AssertionFailure()
                   << logic.pp(itp) << " uses " << logic.printSym(s) << ", which A and B do not share";
    return ::testing::AssertionSuccess();
}

} // namespace tallisk::test
