#include "theory/UFLATHandler.h"

#include "arith/ArithLogic.h"
#include "euf/Egraph.h"
#include "euf/EgraphModelBuilder.h"
#include "foundation/Exceptions.h"
#include "lra/LASolver.h"
#include "solver/model/ModelBuilder.h"
#include "terms/Logics.h"

#include <stdexcept>
#include <utility>

namespace tallisk {

namespace {

// The Egraph's part of a model when arithmetic is present. A class of a
// numeric sort takes the numeral it contains, else the arithmetic value of a
// member variable (already in mb), else a fresh number above every numeric
// value in use, so distinct classes keep distinct values. Other sorts are
// valued as in the Egraph's own model builder.
class CombinedModelFiller {
    ArithLogic& logic;
    EgraphClassModel const& model;
    EnodeStore const& enodes;
    EgraphModelBuilder abstractValues;  // values of the non-numeric classes
    Map<ERef, PTRef, ERefHash> numeric; // numeric class root -> its value

    void chooseNumericValues(ModelBuilder const& mb) {
        vec<ERef> const& all = enodes.getTermEnodes();
        bool anyValue = false;
        FastRational largest(0);
        auto note = [&](PTRef value) {
            FastRational const& v = logic.getNumConst(value);
            if (!anyValue || largest < v) largest = v;
            anyValue = true;
        };
        for (auto const& entry : mb.getValues())
            if (logic.isNumConst(entry.second)) note(entry.second);
        for (int i = 0; i < all.size(); i++) {
            PTRef const t = enodes[all[i]].getTerm();
            if (!logic.isSortNum(logic.getSortRef(t))) continue;
            ERef const r = model.rootOf[all[i]];
            PTRef value = PTRef::Undef;
            if (logic.isNumConst(t))
                value = t;
            else if (logic.isVar(t) && mb.hasVarValue(t))
                value = mb.getVarValue(t);
            if (value == PTRef::Undef) continue;
            note(value);
            // A numeral decides its class; a solver value only fills a gap.
            if (!numeric.has(r))
                numeric.insert(r, value);
            else if (logic.isNumConst(t))
                numeric[r] = value;
        }
        FastRational next = anyValue ? largest.floor() + 1 : FastRational(0);
        for (int i = 0; i < all.size(); i++) {
            PTRef const t = enodes[all[i]].getTerm();
            if (!logic.isSortNum(logic.getSortRef(t))) continue;
            ERef const r = model.rootOf[all[i]];
            if (numeric.has(r)) continue;
            numeric.insert(r, logic.mkConst(logic.getSortRef(t), next));
            next += 1;
        }
    }

    PTRef valueOf(ERef e) {
        if (e != ERef_Undef) {
            ERef const r = model.rootOf[e];
            if (numeric.has(r)) return numeric[r];
        }
        return abstractValues.getAbstractValueForERef(e, logic.getSortRef(enodes[e].getTerm()));
    }

public:
    CombinedModelFiller(ArithLogic& l, EgraphClassModel const& m, EnodeStore const& s)
        : logic(l), model(m), enodes(s), abstractValues(l, m, s) {}

    void fill(ModelBuilder& mb) {
        abstractValues.useKnownValues(mb);
        chooseNumericValues(mb);
        vec<ERef> const& all = enodes.getTermEnodes();
        for (int i = 0; i < all.size(); i++) {
            ERef const e = all[i];
            PTRef const h = enodes[e].getTerm();
            if (logic.hasSortBool(h) && !logic.isUP(h)) continue;
            if (logic.isVar(h) || (logic.isConstant(h) && logic.yieldsSortUninterpreted(h))) {
                mb.addVarValue(h, valueOf(e));
                continue;
            }
            if (!logic.isUF(h)) continue;
            ERef const te = enodes.getERef(h);
            vec<PTRef> args;
            uint32_t const n = enodes[te].getArgCount();
            for (uint32_t k = 0; k < n; k++) args.push(valueOf(enodes[te][k]));
            mb.addToTheoryFunction(logic.getSymRef(h), args, valueOf(e));
        }
    }
};

} // namespace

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
    if (egraph->isInformed(atom)) {
        lbool const s = egraph->getPolaritySuggestion(atom);
        if (s != l_Undef) return s;
    }
    // An interface equality the classes leave open follows the arithmetic
    // values: deciding it against them would only make the simplex move
    // terms apart (or together) that the next check then proposes again.
    if (knownEqualities.count(atom) == 0) return l_Undef;
    Pterm const& eq = logic.getPterm(atom);
    Delta x, y;
    if (eq.size() != 2 || !lasolver->getTermValue(eq[0], x) || !lasolver->getTermValue(eq[1], y)) return l_Undef;
    return x == y ? l_True : l_False;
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
    pendingEqualities = egraph->collectSpanningEqualitiesFor(sharedTerms, knownEqualities);
    vec<PTRef> const fromArithmetic = lasolver->collectSpanningEqualitiesFor(sharedTerms, knownEqualities);
    std::unordered_set<PTRef, PTRefHash> const proposed(pendingEqualities.begin(), pendingEqualities.end());
    for (PTRef const e : fromArithmetic)
        if (proposed.count(e) == 0) pendingEqualities.push(e);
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
    lasolver->fillTheoryFunctions(mb);
    // The Egraph's own builder knows no numbers; this one takes the
    // arithmetic values just entered as the values of their classes.
    EgraphClassModel const* model = egraph->getModel();
    if (model == nullptr) throw InternalException("Egraph model requested before computeModel");
    CombinedModelFiller(logic, *model, egraph->getEnodeStore()).fill(mb);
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
