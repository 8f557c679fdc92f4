#include "theory/THandler.h"

#include "foundation/Exceptions.h"

namespace tallisk {

std::string THandler::getVarName(int v) const { return getLogic().printTerm_(varToTerm(v), false, false); }

bool THandler::assertLits(vec<Lit> const& trail) {
    Logic const& logic = getLogic();
    PTRef const trueTerm = logic.getTerm_true();
    PTRef const falseTerm = logic.getTerm_false();
    for (int i = static_cast<int>(trailHandedOver); i < trail.size(); i++) {
        Lit const l = trail[i];
        PTRef const t = varToTerm(var(l));
        assertedTerms.push(t);
        if (!isTheoryAtom(var(l)) || t == trueTerm || t == falseTerm) {
            pushedPoint.push(false);
            continue;
        }
        // The handler pushes one point on every solver for this literal.
        pushedPoint.push(true);
        SatVar const v = var(l);
        if (v >= informedKnown.size()) informedKnown.growTo(tmap.nVars() > v ? tmap.nVars() : v + 1);
        bool const r = getSolverHandler().assertLit(PtAsgn(t, sign(l) ? l_False : l_True), informedKnown[v]);
        if (!r || i == trail.size() - 1) {
            trailHandedOver = assertedTerms.size();
            return r;
        }
    }
    trailHandedOver = assertedTerms.size();
    return true;
}

void THandler::backtrack(int size) {
    int const target = size < 0 ? 0 : size;
    // Counted from what was asserted, not from the current declarations: an
    // atom declared after its literal was handed over as a Boolean one pushed
    // no point then, and must pop none now.
    unsigned int count = 0;
    while (assertedTerms.size() > target) {
        assertedTerms.pop();
        if (pushedPoint.last()) count++;
        pushedPoint.pop();
    }
    for (TSolver* s : getSolverHandler().getSolverSchedule()) s->popBacktrackPoints(count);
    trailHandedOver = assertedTerms.size();
}

void THandler::getConflict(vec<Lit>& out, vec<VarData>& varInfo, int& maxLevel) {
    vec<PtAsgn>& explanation = conflictScratch;
    explanation.clear();
    for (TSolver* s : getSolverHandler().getSolverSchedule()) {
        if (s->explanationAvailable()) {
            s->getConflict(explanation);
            break;
        }
    }
    if (explanation.size() == 0) {
        maxLevel = 0;
        return;
    }
    maxLevel = -1;
    for (PtAsgn const& a : explanation) {
        int const v = ptrefToVar(a.tr);
        out.push(mkLit(v, a.sgn == l_True));
        if (varInfo[v].level > maxLevel) maxLevel = varInfo[v].level;
    }
}

void THandler::getReason(Lit l, vec<Lit>& out) {
    PTRef const atom = varToTerm(var(l));
    PtAsgn const lit(atom, sign(l) ? l_False : l_True);
    // The solver that owns the atom's theory comes first; but a solver also
    // deduces atoms it was informed of without owning them (a Bool argument
    // of an uninterpreted function, which the Egraph joins with true or
    // false), so the other informed solvers are asked next.
    TSolver* const owner = getSolverHandler().getReasoningSolverFor(atom);
    vec<TSolver*> candidates;
    if (owner != nullptr) candidates.push(owner);
    for (TSolver* s : getSolverHandler().getSolverSchedule())
        if (s != owner && s->isInformed(atom)) candidates.push(s);
    if (candidates.size() == 0) throw InternalException("No theory solver can explain the literal");
    vec<PtAsgn> expl;
    bool found = false;
    for (int i = 0; i < candidates.size() && !found; i++) found = candidates[i]->tryReasonFor(lit, expl);
    if (!found) throw InternalException("Error in computing reason for theory-propagated literal");
    out.push(Lit_Undef);
    for (int i = expl.size() - 1; i >= 0; i--) {
        PtAsgn const& a = expl[i];
        if (a.tr != atom) out.push(a.sgn == l_False ? PTRefToLit(a.tr) : ~PTRefToLit(a.tr));
    }
    // The clause implies l whether or not the explanation names the trial
    // literal, so l always takes the first position (never Lit_Undef).
    out[0] = l;
}

Lit THandler::getDeduction() {
    for (;;) {
        PtAsgn_reason d = PtAsgn_reason_Undef;
        for (TSolver* s : getSolverHandler().getSolverSchedule()) {
            d = s->getDeduction();
            if (d.tr != PTRef::Undef) break;
        }
        if (d.tr == PTRef::Undef) return Lit_Undef;
        // Negations stripped and the variable looked up once.
        PTRef atom;
        bool negated;
        tmap.getTerm(d.tr, atom, negated);
        int v;
        if (!tmap.peekVar(atom, v)) continue;
        Lit const l = mkLit(v, negated);
        return d.sgn == l_True ? l : ~l;
    }
}

std::vector<vec<Lit>> THandler::getNewSplits() {
    vec<PTRef> terms = getSolverHandler().getSplitClauses();
    Logic& logic = getLogic();
    std::vector<vec<Lit>> clauses;
    clauses.reserve(static_cast<std::size_t>(terms.size()));
    auto addLiteral = [&](vec<Lit>& clause, PTRef u) {
        Lit const l = tmap.getOrCreateLit(u);
        PTRef const a = logic.isNot(u) ? logic.getPterm(u)[0] : u;
        declareAtom(a);
        informNewSplit(a);
        clause.push(l);
    };
    for (PTRef t : terms) {
        clauses.emplace_back();
        vec<Lit>& clause = clauses.back();
        // A Bool equality is a literal whose meaning the solver that made
        // it gives in clauses of its own (the array solver's reads of Bool
        // elements).
        bool const boolEquality = logic.isEquality(t) && logic.hasSortBool(logic.getPterm(t)[0]);
        if (logic.isAtom(t) || logic.isNot(t) || boolEquality || !logic.isBooleanOperator(t)) {
            // A negated atom is a clause too: the unit of its negation.
            addLiteral(clause, t);
        } else if (logic.isOr(t)) {
            // Copied first: declaring atoms may create terms and move the store.
            vec<PTRef> args;
            for (PTRef u : logic.getPterm(t)) args.push(u);
            for (PTRef u : args) addLiteral(clause, u);
        } else {
            // No literal clause says the same; an empty clause would claim a
            // contradiction the theory never meant.
            throw InternalException("Theory split term is not a clause: " + logic.printTerm_(t, false, false));
        }
    }
    return clauses;
}

void THandler::declareAtom(PTRef atom) {
    int const v = ptrefToVar(atom);
    if (v < 0) throw InternalException("Theory atom without a SAT variable");
    theoryAtom.growTo(v + 1);
    theoryAtom[v] = true;
    getSolverHandler().declareAtom(atom);
}

void THandler::clear() {
    theoryAtom.clear();
    // Cleared solvers forget the atoms they were informed of.
    informedKnown.clear();
    // The cleared solvers hold no backtrack points any more.
    for (int i = 0; i < pushedPoint.size(); i++) pushedPoint[i] = false;
    getSolverHandler().clearSolver();
}

std::string THandler::printAsrtClause(vec<Lit>& c) {
    std::string out;
    for (Lit l : c) {
        if (sign(l)) out += "not ";
        out += getVarName(var(l));
        out += " ";
    }
    return out;
}

std::string THandler::printAsrtClause(Clause* c) {
    std::string out;
    for (Lit l : *c) {
        if (sign(l)) out += "not ";
        out += getVarName(var(l));
        out += " ";
    }
    return out;
}

} // namespace tallisk
