#include "theory/UFLATHandler.h"

#include "arith/ArithLogic.h"
#include "euf/Egraph.h"
#include "foundation/Exceptions.h"
#include "lra/LASolver.h"
#include "terms/Logics.h"

#include <stdexcept>

namespace tallisk {

UFLATHandler::UFLATHandler(SMTConfig& c, ArithLogic& l)
    : TSolverHandler(c), logic(l), lasolver(nullptr), egraph(nullptr), arraySolver(nullptr) {
    // Refuse before anything is built: without the array solver the array
    // axioms would go unchecked and "sat" could be wrong.
    if (QFLogicToProperties.at(logic.getLogic()).hasArrays)
        throw ApiException("Arrays combined with arithmetic are not supported yet");
    solverSchedule.capacity(2);
    lasolver = new LASolver(config, logic);
    try {
        egraph = new Egraph(config, logic);
    } catch (...) {
        delete lasolver;
        throw;
    }
    solverSchedule.push(egraph);
    solverSchedule.push(lasolver);
}

UFLATHandler::~UFLATHandler() = default;

Logic& UFLATHandler::getLogic() { return logic; }

Logic const& UFLATHandler::getLogic() const { return logic; }

PTRef UFLATHandler::getInterpolant(PartitionMask const&, std::map<PTRef, icolor_t>*, PartitionManager&) {
    throw std::logic_error("Not implemented");
}

lbool UFLATHandler::getPolaritySuggestion(PTRef atom) const {
    if (lasolver->isInformed(atom)) return lasolver->getPolaritySuggestion(atom);
    if (egraph->isInformed(atom)) return egraph->getPolaritySuggestion(atom);
    return l_Undef;
}

TheoryCheckResult UFLATHandler::check(bool complete) {
    TheoryCheckResult const result = TSolverHandler::check(complete);
    if (result != TheoryCheckResult::Consistent || !complete) return result;
    if (lasolver->hasNewSplits()) return result;
    if (arraySolver != nullptr && arraySolver->hasNewSplits()) return result;
    pendingEqualities = egraph->collectEqualitiesFor(interfaceVars, knownEqualities);
    if (pendingEqualities.size() > 0) return result;
    pendingEqualities = lasolver->collectEqualitiesFor(interfaceVars, knownEqualities);
    return result;
}

void UFLATHandler::addInterfaceClauses(PTRef e, vec<PTRef>& out) {
    Pterm const& eq = logic.getPterm(e);
    PTRef const x = eq[0];
    PTRef const y = eq[1];
    PTRef const xLeqY = logic.mkBinaryLeq(x, y);
    PTRef const yLeqX = logic.mkBinaryLeq(y, x);
    PTRef const notE = logic.mkNot(e);
    out.push(logic.mkOr(vec<PTRef>{e, logic.mkNot(xLeqY), logic.mkNot(yLeqX)}));
    out.push(logic.mkOr(vec<PTRef>{notE, xLeqY}));
    out.push(logic.mkOr(vec<PTRef>{notE, yLeqX}));
}

bool UFLATHandler::isNewArithmeticInterfaceEquality(PTRef atom) const {
    if (!logic.isEquality(atom)) return false;
    SRef const argSort = logic.getUniqueArgSort(logic.getSymRef(atom));
    if (!logic.isSortNum(argSort)) return false;
    if (knownEqualities.count(atom) != 0) return false;
    Pterm const& eq = logic.getPterm(atom);
    for (int i = 0; i < eq.size(); i++) {
        PTRef const side = eq[i];
        bool const varOrConst = logic.isVar(side) || logic.isConstant(side);
        if (!varOrConst || !logic.isSortNum(logic.getSortRef(side))) return false;
    }
    return true;
}

vec<PTRef> UFLATHandler::getSplitClauses() {
    vec<PTRef> splits;
    if (lasolver->hasNewSplits()) {
        lasolver->getNewSplits(splits);
        return splits;
    }
    if (arraySolver != nullptr && arraySolver->hasNewSplits()) {
        arraySolver->getNewSplits(splits);
        int const n = splits.size();
        for (int i = 0; i < n; i++) {
            PTRef const split = splits[i];
            if (!logic.isOr(split)) continue;
            int const nargs = logic.getPterm(split).size();
            for (int j = 0; j < nargs; j++) {
                PTRef atom = logic.getPterm(split)[j];
                if (logic.isNot(atom)) atom = logic.getPterm(atom)[0];
                if (!isNewArithmeticInterfaceEquality(atom)) continue;
                addInterfaceClauses(atom, splits);
                knownEqualities.insert(atom);
            }
        }
        return splits;
    }
    for (PTRef const e : pendingEqualities)
        if (knownEqualities.insert(e).second) addInterfaceClauses(e, splits);
    pendingEqualities.clear();
    return splits;
}

void UFLATHandler::fillTheoryFunctions(ModelBuilder& mb) const {
    lasolver->fillTheoryFunctions(mb);
    egraph->fillTheoryFunctions(mb);
}

void UFLATHandler::setInterfaceVars(vec<PTRef> const& vars) {
    interfaceVars.clear();
    for (PTRef const t : vars) interfaceVars.push(t);
}

} // namespace tallisk
