/*
 * Turns inequality atoms c <= t into pairs of bounds on solver variables, and the sums inside them
 * into tableau rows. Atoms declared before initSolver just wait in a list; initSolver then
 * registers their terms, sorts the bounds in bulk and starts the model. Atoms declared later get
 * the same treatment one at a time, their bounds inserted into lists already sorted. Two tables
 * tie the sides together: atom to bound pair, used when a literal is asserted, and bound back to
 * literal.
 */
#include "lra/LASolver.h"

#include "foundation/Exceptions.h"
#include "theory/SolverDescr.h"

namespace tallisk {

LASolver::LASolver(SolverDescr dls, SMTConfig& c, ArithLogic& l)
    : TSolver(dls, c), logic(l), laVarMapper(l), boundStore(laVarStore, 1024),
      simplex(std::make_unique<LRAModel>(boundStore), boundStore) {
    decision_trace_lim.push(0);
}

LASolver::LASolver(SMTConfig& c, ArithLogic& l) : LASolver(laSolverDescr, c, l) {}

LASolver::~LASolver() = default;

Logic& LASolver::getLogic() { return logic; }

bool LASolver::isValid(PTRef a) { return logic.isLeq(a); }

void LASolver::clearSolver() {
    status = LASolverStatus::Init;
    simplex.clear();
    int_decisions.clear();
    decision_trace_lim.clear();
    // Same shape as after construction, so that level arithmetic and an
    // unmatched pop behave alike before and after a clear.
    decision_trace_lim.push(0);
    decision_trace.clear();
    TSolver::clearSolver();
    laVarStore.clear();
    laVarMapper.clear();
    boundStore.clear();
    // Both tables depend on the arena emptied above: one is indexed by bound ids, which restart at
    // 0, and the other holds handles to destroyed records.
    LABoundRefToLeqAsgn.clear();
    LeqToLABoundRefPair.clear();
    int_vars.clear();
    int_vars_map.clear();
    divisibilityRows.clear();
    branchesWhileInterpolating = 0;
}

void LASolver::declareAtom(PTRef a) {
    if (!logic.isLeq(a)) return;
    if (informedAtoms.has(a)) return;
    informedAtoms.insert(a, true);
    informedAtomList.push(a);
    if (status != LASolverStatus::Init) {
        // Registration has to precede the bounds: addBound looks up the variable made here, and
        // its integer mark decides how the bound values are rounded.
        registerArithmeticTerm(logic.getPterm(a)[1]);
        updateBound(a);
    }
}

void LASolver::makeReadyFor(LVRef v) {
    simplex.ensureActivationCountFor(v);
    simplex.getModel().addVar(v);
    boundStore.ensureReadyFor(v);
}

// A term and its negation share one variable. When isNegated flags t, the variable is registered
// under mkNeg(t) and so stands for -t; expressionToLVarPoly and addBound flip signs to match.
LVRef LASolver::getLAVar_single(PTRef t) {
    PTId const id = logic.getPterm(t).getId();
    if (laVarMapper.hasVar(id)) return laVarMapper.getVarByPTId(id);
    PTRef const rep = laVarMapper.isNegated(t) ? logic.mkNeg(t) : t;
    LVRef const v = laVarStore.getNewVar();
    laVarMapper.registerNewMapping(v, rep);
    return v;
}

LVRef LASolver::registerArithmeticTerm(PTRef t) {
    PTId const id = logic.getPterm(t).getId();
    if (laVarMapper.hasVar(id)) {
        LVRef const known = laVarMapper.getVarByPTId(id);
        // Having a variable is not enough: getLAVar_single hands one out without touching the
        // tableau, so an unprocessed one goes on to be registered below.
        if (simplex.isProcessedByTableau(known)) return known;
    }

    // A product c * v other than -v is not the normal form of an atom's
    // term; it is given a row of one term below, so that its bounds sit on
    // a variable of its own.
    bool unitProduct = false;
    if (logic.isTimes(t)) {
        FastRational const& k = logic.getNumConst(logic.splitTermToVarAndConst(t).second);
        unitProduct = k == 1 || k == -1;
    }
    if (logic.isNumVarLike(t) || unitProduct) {
        PTRef const var = logic.splitTermToVarAndConst(t).first;
        if (var == PTRef::Undef) throw InternalException("LASolver: unexpected arithmetic term in an atom");
        LVRef const v = getLAVar_single(var);
        makeReadyFor(v);
        // Both x and -x end up here on the column of x, with no row of their own; addBound
        // accounts for the sign.
        simplex.getTableau().nonbasicVar(v);
        notifyVar(v);
        return v;
    }

    if (!logic.isPlus(t) && !logic.isTimes(t))
        throw InternalException("LASolver: unexpected arithmetic term in an atom");

    LVRef const v = getLAVar_single(t);
    std::unique_ptr<PolynomialT<LVRef>> poly = expressionToLVarPoly(t);
    bool allInteger = true;
    for (auto const& term : *poly) {
        LVRef const x = term.var;
        notifyVar(x);
        makeReadyFor(x);
        simplex.getTableau().nonbasicVar(x);
        // The row's variable may count as an integer only if its value must be one: 2x + 3y with
        // integer x and y qualifies, x/2 + y does not. notifyVar has to run first, since it sets
        // the mark tested here.
        allInteger = allInteger && int_vars_map.getSize() > 0 && int_vars_map.has(x) && term.coeff.isInteger();
    }
    makeReadyFor(v);
    simplex.getTableau().newRow(v, std::move(poly));
    if (allInteger) markVarAsInt(v);
    return v;
}

std::unique_ptr<PolynomialT<LVRef>> LASolver::expressionToLVarPoly(PTRef t) {
    bool const negated = laVarMapper.isNegated(t);
    auto poly = std::make_unique<PolynomialT<LVRef>>();
    // A product is a sum of one summand.
    std::vector<PTRef> summands;
    if (logic.isPlus(t))
        for (PTRef const s : logic.getPterm(t)) summands.push_back(s);
    else
        summands.push_back(t);
    for (PTRef const s : summands) {
        auto const [var, coef] = logic.splitTermToVarAndConst(s);
        if (var == PTRef::Undef) throw InternalException("LASolver: a sum in an atom holds a constant");
        FastRational k = logic.getNumConst(coef);
        // The row must define what v stands for: if t = -x + 2y is the negated form, the row is v
        // = x - 2y.
        if (negated) k = -k;
        LVRef const x = getLAVar_single(var);
        poly->addTerm(x, std::move(k));
    }
    return poly;
}

void LASolver::notifyVar(LVRef v) {
    PTRef const rep = laVarMapper.getVarPTRef(v);
    if (logic.isSortInt(logic.getSortRef(rep))) markVarAsInt(v);
}

void LASolver::markVarAsInt(LVRef v) {
    if (int_vars_map.has(v)) return;
    int_vars_map.insert(v, true);
    int_vars.push(v);
}

// Returns the upper bound, then the lower bound that is its exact complement; strict refers to the
// upper one. For c = 3, strict gives v < 3 as (3, -1) and v >= 3 as (3, 0); otherwise v <= 3 as
// (3, 0) and v > 3 as (3, 1).
std::pair<Delta, Delta> LASolver::getBoundsValueForRealVar(FastRational const& c, bool strict) {
    if (strict) return {Delta(c, FastRational(-1)), Delta(c, FastRational(0))};
    return {Delta(c, FastRational(0)), Delta(c, FastRational(1))};
}

// The same pair for an integer variable, rounded so that no infinitesimal part is needed and the
// lower value is the upper plus one. With c = 5/2 both cases give v <= 2 and v >= 3; with c = 3,
// strict gives 2 and 3, non-strict 3 and 4.
std::pair<Delta, Delta> LASolver::getBoundsValueForIntVar(FastRational const& c, bool strict) {
    if (strict) {
        FastRational const up = c.ceil();
        return {Delta(up - 1), Delta(up)};
    }
    FastRational const down = c.floor();
    return {Delta(down), Delta(down + 1)};
}

std::pair<Delta, Delta> LASolver::getBoundsValue(LVRef v, FastRational const& c, bool strict) const {
    return int_vars_map.has(v) ? getBoundsValueForIntVar(c, strict) : getBoundsValueForRealVar(c, strict);
}

LABoundStore::BoundInfo LASolver::addBound(PTRef leq) {
    auto const [constant, term] = logic.leqToConstantAndTerm(leq);
    PTId const termId = logic.getPterm(term).getId();
    LVRef const v = laVarMapper.getVarByPTId(termId);
    FastRational const c = logic.getNumConst(constant);
    bool const negated = laVarMapper.isNegated(term);

    // c <= t reads v <= -c when v stands for -t, else v >= c.
    std::pair<Delta, Delta> values = negated ? getBoundsValue(v, -c, false) : getBoundsValue(v, c, true);
    LABoundStore::BoundInfo const bi = boundStore.allocBoundPair(v, std::move(values.first), std::move(values.second));
    // The true literal takes the bound that states the atom itself. For 3 <= t that is the lower
    // bound v >= 3, or the upper bound v <= -3 when v stands for -t.
    LABoundRefPair const pair = negated ? LABoundRefPair{bi.ub, bi.lb} : LABoundRefPair{bi.lb, bi.ub};

    int const atomId = static_cast<int>(logic.getPterm(leq).getId());
    while (LeqToLABoundRefPair.size() <= atomId) LeqToLABoundRefPair.push(LABoundRefPair_Undef);
    LeqToLABoundRefPair[atomId] = pair;

    int const posId = boundStore[pair.pos].getId();
    int const negId = boundStore[pair.neg].getId();
    int const maxId = posId > negId ? posId : negId;
    while (LABoundRefToLeqAsgn.size() <= maxId) LABoundRefToLeqAsgn.push(PtAsgn_Undef);
    LABoundRefToLeqAsgn[posId] = PtAsgn(leq, l_True);
    LABoundRefToLeqAsgn[negId] = PtAsgn(leq, l_False);
    return bi;
}

// An atom that already has its pair is left alone, so its bounds are not entered twice. Insertion
// shifts the positions of bounds with equal or greater values, so an idx read earlier may be
// stale.
void LASolver::updateBound(PTRef leq) {
    if (getBoundRefPair(leq) != LABoundRefPair_Undef) return;
    LABoundStore::BoundInfo const bi = addBound(leq);
    boundStore.updateBound(bi);
}

LABoundRefPair LASolver::getBoundRefPair(PTRef leq) const {
    int const atomId = static_cast<int>(logic.getPterm(leq).getId());
    // Ids beyond the table and filler entries both read as undefined, meaning the atom has no
    // bounds yet.
    if (atomId >= LeqToLABoundRefPair.size()) return LABoundRefPair_Undef;
    return LeqToLABoundRefPair[atomId];
}

LVRef LASolver::getVarForLeq(PTRef leq) const {
    PTRef const term = logic.leqToConstantAndTerm(leq).second;
    return laVarMapper.getVarByPTId(logic.getPterm(term).getId());
}

// Looks up by sequence number, since the handle itself is a word index into the arena and would
// leave gaps in the table.
PtAsgn LASolver::getAsgnByBound(LABoundRef b) const { return LABoundRefToLeqAsgn[boundStore[b].getId()]; }

void LASolver::initSolver() {
    if (status != LASolverStatus::Init)
        throw InternalException("Solver can not be initialized in the state different from INIT");
    for (PTRef const leq : informedAtomList) {
        registerArithmeticTerm(logic.getPterm(leq)[1]);
        setBound(leq);
    }
    // Bounds have idx -1 until this call places them, so it comes after the loop over the atoms
    // and before the model starts.
    boundStore.buildBounds();
    simplex.getModel().init();
    status = LASolverStatus::Sat;
}

} // namespace tallisk
