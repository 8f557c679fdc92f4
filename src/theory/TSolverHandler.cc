/*
 * Spreads each theory operation over the scheduled solvers and combines their answers. Asserting a
 * literal opens a backtrack point on every solver, while the literal itself reaches only those
 * informed of its atom. Schedule order matters where one solver's answer ends the loop: a
 * conflict, waiting splits, or the choice of who explains an atom.
 */
#include "theory/TSolverHandler.h"

namespace tallisk {

TSolverHandler::~TSolverHandler() {
    for (TSolver* s : solverSchedule) delete s;
    solverSchedule.clear(true);
}

void TSolverHandler::clearSolver() {
    for (TSolver* s : solverSchedule) s->clearSolver();
}

void TSolverHandler::declareAtom(PTRef atom) {
    for (TSolver* s : solverSchedule)
        if (s->isValid(atom)) s->declareAtom(atom);
}

lbool TSolverHandler::getPolaritySuggestion(PTRef) const { return l_Undef; }

TheoryCheckResult TSolverHandler::check(bool complete) {
    TheoryCheckResult result = TheoryCheckResult::Consistent;
    for (TSolver* s : solverSchedule) {
        TheoryCheckResult const r = s->check(complete);
        if (r == TheoryCheckResult::Conflict) return TheoryCheckResult::Conflict;
        // An undecided answer does not end the loop, because a later solver may still find a
        // conflict, which outranks it.
        if (r == TheoryCheckResult::Undecided) result = TheoryCheckResult::Undecided;
    }
    return result;
}

vec<PTRef> TSolverHandler::getSplitClauses() {
    vec<PTRef> splits;
    for (TSolver* s : solverSchedule) {
        if (s->hasNewSplits()) {
            s->getNewSplits(splits);
            break;
        }
    }
    return splits;
}

void TSolverHandler::fillTheoryFunctions(ModelBuilder& mb) const {
    for (TSolver const* s : solverSchedule) s->fillTheoryFunctions(mb);
}

bool TSolverHandler::assertLit(PtAsgn l) {
    uint8_t nothingKnown = 0; // every solver is asked whether it is informed
    return assertLit(l, nothingKnown);
}

bool TSolverHandler::assertLit(PtAsgn l, uint8_t& known) {
    bool result = true;
    int const n = solverSchedule.size();
    for (int i = 0; i < n; i++) {
        TSolver* const s = solverSchedule[i];
        // Pushed before the informed test, so one pop per asserted literal fits every solver.
        s->pushBacktrackPoint();
        // The third solver (i = 2) gets bit 4; from the ninth on the bit is 0, so the lookup is
        // repeated each time.
        uint8_t const bit = i < 8 ? static_cast<uint8_t>(1u << i) : 0;
        bool informed = (known & bit) != 0;
        if (!informed && s->isInformed(l.tr)) {
            informed = true;
            known |= bit;
        }
        // The call stands left of the conjunction: the other way round, an earlier false would
        // skip it.
        if (informed) result = s->assertLit(l) && result;
    }
    return result;
}

void TSolverHandler::informNewSplit(PTRef atom) {
    for (TSolver* s : solverSchedule)
        if (s->isValid(atom)) s->informNewSplit(atom);
}

void TSolverHandler::computeModel() {
    for (TSolver* s : solverSchedule) s->computeModel();
}

TSolver* TSolverHandler::getReasoningSolverFor(PTRef atom) const {
    for (TSolver* s : solverSchedule)
        if (s->isValid(atom)) return s;
    return nullptr;
}

} // namespace tallisk
