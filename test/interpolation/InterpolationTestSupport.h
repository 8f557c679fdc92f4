// Test support for interpolation: the three conditions of a Craig
// interpolant, each decided independently of the code under test.
//
// isCraigInterpolant(logic, A, B, I): A implies I and I and B are
// unsatisfiable together, both decided by a fresh solver over the same logic
// with the default configuration, and every variable and uninterpreted
// function symbol of I occurs in A and in B (read off the terms by a walk of
// their own).
#pragma once

#include "support/InterpolantCheck.h"

#include <gtest/gtest.h>

#include <vector>

namespace tallisk::itp_test {

using test::symbolsOf;
using test::unsatTogether;

inline bool entails(Logic& logic, std::vector<PTRef> const& premises, PTRef conclusion) {
    std::vector<PTRef> fs(premises);
    fs.push_back(logic.mkNot(conclusion));
    return unsatTogether(logic, fs);
}

inline ::testing::AssertionResult isCraigInterpolant(Logic& logic, std::vector<PTRef> const& A,
                                                     std::vector<PTRef> const& B, PTRef itp) {
    if (itp == PTRef::Undef) return ::testing::AssertionFailure() << "no interpolant";
    // Printed only for a failure: an interpolant is a DAG, its text a tree.
    auto text = [&] { return logic.printTerm_(itp, false, false); };
    if (!entails(logic, A, itp)) return ::testing::AssertionFailure() << "A does not imply " << text();
    std::vector<PTRef> withB(B);
    withB.push_back(itp);
    if (!unsatTogether(logic, withB)) return ::testing::AssertionFailure() << text() << " is consistent with B";
    std::set<SymRef> const inA = symbolsOf(logic, A);
    std::set<SymRef> const inB = symbolsOf(logic, B);
    for (SymRef s : symbolsOf(logic, {itp}))
        if (inA.count(s) == 0 || inB.count(s) == 0)
            return ::testing::AssertionFailure()
                   << text() << " uses " << logic.printSym(s) << ", not shared by A and B";
    return ::testing::AssertionSuccess();
}

// For path interpolants I_0 .. I_n-1 of cumulative partitions: I_k and the
// formulas added at step k+1 imply I_k+1.
inline ::testing::AssertionResult isPathStep(Logic& logic, PTRef prev, std::vector<PTRef> const& added, PTRef next) {
    std::vector<PTRef> premises(added);
    premises.push_back(prev);
    if (!entails(logic, premises, next))
        return ::testing::AssertionFailure()
               << logic.printTerm_(prev, false, false) << " and the added formulas do not imply "
               << logic.printTerm_(next, false, false);
    return ::testing::AssertionSuccess();
}

} // namespace tallisk::itp_test
