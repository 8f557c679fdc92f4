#include "theory/UFLATHandler.h"

#include "arith/ArithLogic.h"
#include "arrays/ArraySolver.h"
#include "euf/Egraph.h"
#include "foundation/Exceptions.h"
#include "lra/LASolver.h"
#include "solver/model/ModelBuilder.h"
#include "terms/Logics.h"

#include <functional>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace tallisk {

UFLATHandler::UFLATHandler(SMTConfig& c, ArithLogic& l)
    : TSolverHandler(c), logic(l), lasolver(nullptr), egraph(nullptr), arraySolver(nullptr) {
    bool const arrays = QFLogicToProperties.at(logic.getLogic()).hasArrays;
    solverSchedule.capacity(3);
    // The schedule owns the solvers it holds (the base deletes them when a
    // constructor below fails); the LA solver joins it last, so it is
    // deleted here in that case.
    lasolver = new LASolver(config, logic);
    try {
        egraph = new Egraph(config, logic);
    } catch (...) {
        delete lasolver;
        throw;
    }
    solverSchedule.push(egraph);
    if (arrays) {
        try {
            arraySolver = new ArraySolver(logic, *egraph, config);
        } catch (...) {
            delete lasolver;
            throw;
        }
        solverSchedule.push(arraySolver);
    }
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
    if (egraph->isInformed(atom)) {
        lbool const s = egraph->getPolaritySuggestion(atom);
        if (s != l_Undef) return s;
    }
    // An interface equality the classes leave open is decided true when its
    // sides have one arithmetic value: deciding it false would only make the
    // simplex move them apart for the next check to propose them again.
    // Values that differ say less: unconstrained terms move at every check,
    // and deciding each such equality false made the simplex keep pulling
    // apart terms that the search had joined before; the saved phase does
    // better there.
    if (knownEqualities.count(atom) == 0) return l_Undef;
    Pterm const& eq = logic.getPterm(atom);
    Delta x, y;
    if (eq.size() != 2 || !lasolver->getTermValue(eq[0], x) || !lasolver->getTermValue(eq[1], y)) return l_Undef;
    return x == y ? l_True : l_Undef;
}

TheoryCheckResult UFLATHandler::check(bool complete) {
    TheoryCheckResult const result = TSolverHandler::check(complete);
    if (result != TheoryCheckResult::Consistent || !complete) return result;
    if (lasolver->hasNewSplits()) return result;
    if (arraySolver != nullptr && arraySolver->hasNewSplits()) return result;
    // Both solvers are asked every time. When every clause of the proposals
    // turns out satisfied already, the search stops with this assignment, so
    // the arithmetic side must have been heard too: then the two solvers
    // agree on which shared terms are equal.
    refreshSharedTerms();
    // Shared terms that merely happen to share a value (unconstrained ones
    // all sit at 0) would each cost an equality and a round of search:
    // the arithmetic side moves them apart first where its bounds allow.
    EnodeStore const& enodes = egraph->getEnodeStore();
    sharedClasses.clear();
    for (PTRef const t : sharedTerms) sharedClasses.push(enodes.has(t) ? enodes[enodes[t].getRoot()].getTerm() : t);
    lasolver->separateValues(sharedTerms, sharedClasses);
    // A known equality that holds now joins its sides in both solvers (the
    // Egraph has merged them, its clauses gave arithmetic both bounds). Of
    // the terms of one class, or of one value, only those not yet joined by
    // such equalities or by the proposals before are proposed equal, each to
    // the first term of its class or value: enough to fix which terms are
    // equal, and the search does not see the same class again under other
    // pairs as classes grow.
    std::unordered_map<PTRef, PTRef, PTRefHash> parent;
    auto find = [&parent](PTRef t) {
        PTRef r = t;
        for (auto it = parent.find(r); it != parent.end() && it->second != r; it = parent.find(r)) r = it->second;
        // Only membership is asked, so the path may point at the root now:
        // without it long chains made each check quadratic.
        while (t != r) {
            auto const it = parent.find(t);
            t = std::exchange(it->second, r);
        }
        return r;
    };
    std::function<bool(PTRef, PTRef)> const join = [&parent, &find](PTRef a, PTRef b) {
        PTRef const ra = find(a);
        PTRef const rb = find(b);
        if (ra == rb) return false;
        parent[ra] = rb;
        return true;
    };
    for (PTRef const e : knownEqualities) {
        if (egraph->getPolarity(e) != l_True) continue;
        Pterm const& eq = logic.getPterm(e);
        if (eq.size() == 2) join(eq[0], eq[1]);
    }
    pendingEqualities.clear();
    std::unordered_map<PTRef, PTRef, PTRefHash> firstOfClass;
    for (int i = 0; i < sharedTerms.size(); i++) {
        PTRef const t = sharedTerms[i];
        if (!enodes.has(t)) continue;
        auto const [first, isFirst] = firstOfClass.emplace(sharedClasses[i], t);
        if (isFirst || first->second == t || !join(first->second, t)) continue;
        PTRef const e = logic.mkBinaryEq(first->second, t);
        if (knownEqualities.count(e) == 0) pendingEqualities.push(e);
    }
    for (PTRef const e : lasolver->collectSpanningEqualitiesFor(sharedTerms, knownEqualities, join))
        pendingEqualities.push(e);
    return result;
}

void UFLATHandler::refreshSharedTerms() {
    vec<ERef> const& all = egraph->getEnodeStore().getTermEnodes();
    int const laVars = static_cast<int>(lasolver->numVars());
    if (all.size() == scannedEnodes && laVars == scannedLAVars) return;
    scannedEnodes = all.size();
    scannedLAVars = laVars;
    sharedTerms.clear();
    std::unordered_set<PTRef, PTRefHash> seen;
    for (PTRef const t : interfaceVars)
        if (seen.insert(t).second) sharedTerms.push(t);
    // A term of a popped frame is no interface term any more, yet both
    // solvers still give it a value.
    EnodeStore const& enodes = egraph->getEnodeStore();
    for (int i = 0; i < all.size(); i++) {
        PTRef const t = enodes[all[i]].getTerm();
        if (!logic.isSortNum(logic.getSortRef(t))) continue;
        bool const held = logic.isNumConst(t) || (logic.isVar(t) && lasolver->getVarMapper().hasVar(t));
        if (held && seen.insert(t).second) sharedTerms.push(t);
    }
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
    // The arithmetic values first: the Egraph takes them as the values of
    // their classes.
    lasolver->fillTheoryFunctions(mb);
    egraph->fillTheoryFunctions(mb);
    // The array solver builds no array values; without it the model would
    // give arrays abstract values that no select can be read from, so it
    // refuses the model as it does on its own.
    if (arraySolver != nullptr) arraySolver->fillTheoryFunctions(mb);
}

void UFLATHandler::setInterfaceVars(vec<PTRef> const& vars) {
    interfaceVars.clear();
    for (PTRef const t : vars) interfaceVars.push(t);
    scannedEnodes = -1;
}

void UFLATHandler::setInterfaceVars(vec<PTRef>&& vars) {
    interfaceVars = std::move(vars);
    scannedEnodes = -1;
}

} // namespace tallisk
