// The clausifier base: top-level conjuncts, direct clauses and negated
// conjunctions. Every walk keeps its own explicit stack, so the depth of a
// formula is not limited by the call stack.
#include "cnf/Cnfizer.h"

#include "foundation/Exceptions.h"
#include "terms/TermVisitor.h"

#include <unordered_set>

namespace tallisk {

Cnfizer::~Cnfizer() = default;

void Cnfizer::cnfize(PTRef formula, FrameIndex frame) {
    currentFrame = frame;

    vec<PTRef> conjuncts;
    TopLevelConjunctsConfig config(logic, conjuncts);
    TermVisitor<TopLevelConjunctsConfig>(logic, config).visit(formula);

    for (PTRef c : conjuncts) {
        if (cache.contains(c, frame)) continue;
        if (isClause(c))
            processClause(c);
        else if (checkDeMorgan(c))
            deMorganize(c);
        else
            cnfizeAndAssert(c);
        cache.insert(c, frame);
    }

    // Boolean terms under uninterpreted functions need their definitions too;
    // the subclass's own cache keeps them from being emitted twice.
    vec<PTRef> const roots = logic.getNestedBoolRoots(formula);
    for (PTRef r : roots) cnfize(r);
}

void Cnfizer::addClause(vec<Lit>&& clause) {
    if (clauseCallBack == nullptr) throw InternalException("Cnfizer: no clause callback installed");
    clauseCallBack->onClause(std::move(clause));
}

bool Cnfizer::isLiteral(PTRef t) const {
    if (logic.isNot(t)) return logic.isAtom(logic.getPterm(t)[0]);
    return logic.isAtom(t);
}

bool Cnfizer::isClause(PTRef t) const {
    if (isLiteral(t)) return true;
    if (!logic.isOr(t)) return false;
    // Shared subterms are looked at once: nested disjunctions of a DAG (an
    // interpolant, say) would otherwise be walked once per path.
    std::unordered_set<PTRef, PTRefHash> seen{t};
    vec<PTRef> stack{t};
    while (stack.size() != 0) {
        PTRef const o = stack.last();
        stack.pop();
        int const n = logic.getPterm(o).size();
        for (int i = 0; i < n; i++) {
            PTRef const a = logic.getPterm(o)[i];
            if (logic.isOr(a)) {
                if (seen.insert(a).second) stack.push(a);
            } else if (!isLiteral(a)) {
                return false;
            }
        }
    }
    return true;
}

void Cnfizer::retrieveClause(PTRef t, vec<Lit>& out) {
    // Arguments go on the stack last to first, so leaves come out in order;
    // a shared inner disjunction is opened at its first occurrence only.
    std::unordered_set<PTRef, PTRefHash> seen;
    vec<PTRef> stack{t};
    while (stack.size() != 0) {
        PTRef const u = stack.last();
        stack.pop();
        if (isLiteral(u)) {
            out.push(termMapper.getOrCreateLit(u));
        } else if (logic.isOr(u) && seen.insert(u).second) {
            for (int i = logic.getPterm(u).size() - 1; i >= 0; i--) stack.push(logic.getPterm(u)[i]);
        }
    }
}

void Cnfizer::processClause(PTRef t) {
    vec<Lit> clause;
    if (isLiteral(t))
        clause.push(termMapper.getOrCreateLit(t));
    else if (logic.isOr(t))
        retrieveClause(t, clause);
    else
        throw InternalException("UNREACHABLE: Unexpected situation in Cnfizer");
    addClause(std::move(clause));
}

bool Cnfizer::checkDeMorgan(PTRef t) const {
    if (!logic.isNot(t)) return false;
    Map<PTRef, bool, PTRefHash, Equal<PTRef>> seen;
    return checkPureConj(logic.getPterm(t)[0], seen);
}

bool Cnfizer::checkPureConj(PTRef t, Map<PTRef, bool, PTRefHash, Equal<PTRef>>& seen) const {
    if (seen.has(t)) return true;
    if (!logic.isAnd(t)) return false;
    vec<PTRef> stack{t};
    while (stack.size() != 0) {
        PTRef const u = stack.last();
        stack.pop();
        // A term examined before passed already; skipping it keeps shared
        // subterms from being walked once per path.
        if (seen.has(u)) continue;
        if (logic.isAnd(u)) {
            int const n = logic.getPterm(u).size();
            for (int i = 0; i < n; i++) stack.push(logic.getPterm(u)[i]);
        } else if (!isLiteral(u)) {
            return false;
        }
        seen.insert(u, true);
    }
    return true;
}

void Cnfizer::retrieveConjuncts(PTRef t, vec<PTRef>& out) const {
    // A shared inner conjunction is opened at its first occurrence only.
    std::unordered_set<PTRef, PTRefHash> seen;
    vec<PTRef> stack{t};
    while (stack.size() != 0) {
        PTRef const u = stack.last();
        stack.pop();
        if (isLiteral(u)) {
            out.push(u);
        } else if (seen.insert(u).second) {
            for (int i = logic.getPterm(u).size() - 1; i >= 0; i--) stack.push(logic.getPterm(u)[i]);
        }
    }
}

void Cnfizer::deMorganize(PTRef t) {
    vec<PTRef> conjuncts;
    retrieveConjuncts(logic.getPterm(t)[0], conjuncts);
    vec<Lit> clause;
    for (PTRef c : conjuncts) clause.push(~termMapper.getOrCreateLit(c));
    addClause(std::move(clause));
}

void Cnfizer::cnfizeAndAssert(PTRef t) {
    addClause(vec<Lit>{termMapper.getOrCreateLit(t)});
    cnfize(t);
}

} // namespace tallisk
