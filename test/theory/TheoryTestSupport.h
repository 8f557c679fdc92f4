// A small theory for driving the theory interface in tests.
//
// PairSolver accepts a chosen set of atoms and forbids chosen pairs of them
// from being true together. Asserting one atom of a pair true while the other
// is true is a conflict explained by both literals; while the other is open
// (and deductions are on) the other is deduced false. In lemma mode the
// solver reports nothing itself and instead hands out the clause
// (or (not a) (not b)) of every pair as a split term, once per pair, at its
// first check. Further split terms can be queued by the test.
//
// TestHandler owns a list of solvers; TestTheory bundles a logic and a
// handler, as the main solver's theory does.
#pragma once

#include "foundation/Exceptions.h"
#include "solver/Theory.h"
#include "terms/Logic.h"
#include "theory/TSolver.h"
#include "theory/TSolverHandler.h"

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tallisk::testing {

class PairSolver : public TSolver {
    Logic& logic;
    std::set<PTRef> valid;                      // atoms of this theory
    std::vector<std::pair<PTRef, PTRef>> pairs; // forbidden together
    std::map<PTRef, lbool> value;               // asserted values
    vec<PTRef> assertedAtoms;                   // in order, for undo
    int conflictDepth = -1;                     // backtrack points when the conflict arose
    bool lemmasSent = false;                    // lemma mode: pairs already handed out
    std::vector<bool> pairSent;                 // lazy lemmas: pair already handed out

public:
    static int liveCount; // solvers alive, for ownership tests

    bool deduce = true;                           // deduce the partner of a true atom false
    bool lemmaMode = false;                       // hand out pairs as split terms instead
    bool lazyLemmas = false;                      // with lemmaMode: a pair once one of its atoms is true
    bool acceptEverything = false;                // never report a conflict (a broken solver)
    std::optional<TheoryCheckResult> forcedCheck; // answer of check when set
    std::vector<PTRef> queuedSplits;              // handed out at the next check
    int checkCalls = 0;                           // number of check calls
    int assertCalls = 0;                          // number of assertLit calls
    int informedSplits = 0;                       // informNewSplit calls

    PairSolver(Logic& l, SMTConfig& c, SolverDescr d = ufSolverDescr) : TSolver(d, c), logic(l) { liveCount++; }
    ~PairSolver() override { liveCount--; }

    void addValid(PTRef a) { valid.insert(a); }
    bool isTrue(PTRef a) const {
        auto it = value.find(a);
        return it != value.end() && it->second == l_True;
    }
    void forbid(PTRef a, PTRef b) {
        valid.insert(a);
        valid.insert(b);
        pairs.emplace_back(a, b);
    }

    // Direct access to the base state for tests.
    void pushDeduction(PTRef atom, lbool v) {
        deductions.push(PtAsgn_reason(atom, v, PTRef::Undef));
        setPolarity(atom, v);
    }
    void addSplit(PTRef t) { splitClauses.push(t); }
    void setExplanation(vec<PtAsgn> const& e) {
        e.copyTo(explanation);
        hasExplanation = true;
    }
    TSolverStats& stats() { return tsolverStats; }
    size_t nextDeduction() const { return deductionsNext; }
    int nDeductions() const { return deductions.size(); }
    int nSplits() const { return splitClauses.size(); }
    int nBacktrackMarks() const { return backtrackPoints.size(); }
    int pendingSplitCount() const { return splitClauses.size(); }

    bool assertLit(PtAsgn a) override {
        assertCalls++;
        value[a.tr] = a.sgn;
        assertedAtoms.push(a.tr);
        if (acceptEverything || lemmaMode || a.sgn != l_True) return true;
        for (auto const& [x, y] : pairs) {
            PTRef other;
            if (x == a.tr)
                other = y;
            else if (y == a.tr)
                other = x;
            else
                continue;
            auto it = value.find(other);
            if (it != value.end() && it->second == l_True) {
                explanation.clear();
                explanation.push(PtAsgn(other, l_True));
                explanation.push(a);
                hasExplanation = true;
                conflictDepth = backtrackPoints.size();
                tsolverStats.unsatCalls++;
                return false;
            }
            if (deduce && it == value.end() && getPolarity(other).isUndef()) {
                deductions.push(PtAsgn_reason(other, l_False, PTRef::Undef));
                setPolarity(other, l_False);
            }
        }
        return true;
    }

    void pushBacktrackPoint() override {
        backtrackPoints.push(static_cast<size_t>(assertedAtoms.size()));
        TSolver::pushBacktrackPoint();
    }

    void popBacktrackPoint() override {
        size_t const mark = backtrackPoints.last();
        backtrackPoints.pop();
        while (static_cast<size_t>(assertedAtoms.size()) > mark) {
            value.erase(assertedAtoms.last());
            assertedAtoms.pop();
        }
        if (hasExplanation && backtrackPoints.size() < conflictDepth) {
            hasExplanation = false;
            explanation.clear();
            conflictDepth = -1;
        }
        TSolver::popBacktrackPoint();
    }

    TheoryCheckResult check(bool complete) override {
        checkCalls++;
        if (forcedCheck) return *forcedCheck;
        if (hasExplanation) return TheoryCheckResult::Conflict;
        if (lemmaMode && lazyLemmas) {
            pairSent.resize(pairs.size(), false);
            for (std::size_t i = 0; i < pairs.size(); i++) {
                auto const& [x, y] = pairs[i];
                if (pairSent[i] || (!isTrue(x) && !isTrue(y))) continue;
                pairSent[i] = true;
                splitClauses.push(logic.mkOr(logic.mkNot(x), logic.mkNot(y)));
            }
        } else if (lemmaMode && !lemmasSent) {
            lemmasSent = true;
            for (auto const& [x, y] : pairs) splitClauses.push(logic.mkOr(logic.mkNot(x), logic.mkNot(y)));
        }
        if (complete || !queuedSplits.empty()) {
            for (PTRef t : queuedSplits) splitClauses.push(t);
            queuedSplits.clear();
        }
        tsolverStats.satCalls++;
        return TheoryCheckResult::Consistent;
    }

    void getNewSplits(vec<PTRef>& out) override {
        for (PTRef t : splitClauses) out.push(t);
        splitClauses.clear();
    }

    void computeModel() override {}
    void getConflict(vec<PtAsgn>& out) override {
        for (PtAsgn const& a : explanation) out.push(a);
    }
    void declareAtom(PTRef a) override {
        if (valid.count(a) == 0 || informedAtoms.has(a)) return;
        informedAtoms.insert(a, true);
        informedAtomList.push(a);
    }
    void informNewSplit(PTRef) override { informedSplits++; }
    Logic& getLogic() override { return logic; }
    bool isValid(PTRef a) override { return valid.count(a) != 0; }
};

inline int PairSolver::liveCount = 0;

class TestHandler : public TSolverHandler {
    Logic& logic;

public:
    TestHandler(SMTConfig& c, Logic& l) : TSolverHandler(c), logic(l) {}
    // Takes ownership of s.
    PairSolver* add(PairSolver* s) {
        solverSchedule.push(s);
        return s;
    }
    Logic& getLogic() override { return logic; }
    Logic const& getLogic() const override { return logic; }
    PTRef getInterpolant(PartitionMask const&, std::map<PTRef, icolor_t>*, PartitionManager&) override {
        throw std::logic_error("Not implemented yet");
    }
};

class TestTheory : public Theory {
    Logic& logic;
    TestHandler handler;

public:
    TestTheory(SMTConfig& c, Logic& l) : Theory(c), logic(l), handler(c, l) {}
    Logic& getLogic() override { return logic; }
    Logic const& getLogic() const override { return logic; }
    TSolverHandler& getTSolverHandler() override { return handler; }
    TestHandler& getHandler() { return handler; }
};

} // namespace tallisk::testing
