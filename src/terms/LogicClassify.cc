// Classification of symbols and terms, and the marks of terms that occur as
// arguments of uninterpreted functions.
#include "terms/Logic.h"

namespace tallisk {

// Each handle matches a single symbol, while equality, distinct and ite are declared once per
// sort, so isEquality can hold for an f that fails here.
bool Logic::isBooleanOperator(SymRef f) const {
    return f == andSym || f == orSym || f == notSym || f == eqSym || f == xorSym || f == iteSym || f == impliesSym ||
           f == distinctSym;
}

// Nullary Bool symbols are left to the propositional part, whereas a nullary symbol of another
// sort counts as theory.
bool Logic::isTheorySymbol(SymRef f) const {
    Symbol const& sym = getSym(f);
    if (sym.nargs() == 0 && sym.rsort() == boolSort) return false;
    return !isBooleanOperator(f);
}

bool Logic::isBuiltinConstant(SymRef f) const { return isConstant(f) && (f == trueSym || f == falseSym); }

bool Logic::isBuiltinFunction(SymRef f) const {
    if (f == trueSym || f == falseSym || f == andSym || f == orSym || f == xorSym || f == notSym || f == eqSym ||
        f == impliesSym || f == distinctSym || f == iteSym)
        return true;
    // Catches the per-sort equalities and disequalities. Per-sort ite, select and store are not
    // covered, so dumpHeaderToFile tests them separately.
    return isEquality(f) || isDisequality(f);
}

bool Logic::isUF(SymRef f) const {
    Symbol const& sym = getSym(f);
    return sym.nargs() > 0 && !sym.isInterpreted();
}

bool Logic::isUF(PTRef t) const { return isUF(getSymRef(t)); }

bool Logic::isIF(SymRef f) const {
    Symbol const& sym = getSym(f);
    return sym.nargs() > 0 && sym.isInterpreted();
}

bool Logic::isIF(PTRef t) const { return isIF(getSymRef(t)); }

bool Logic::isUP(PTRef t) const { return isUF(t) && hasSortBool(t); }

// Testing one argument is enough, since both sides of an equality are declared with the same sort.
bool Logic::isUFEquality(PTRef t) const { return isEquality(t) && !hasSortBool(getPterm(t)[0]); }

bool Logic::isTheoryEquality(PTRef t) const { return isEquality(t) && !hasSortBool(getPterm(t)[0]); }

bool Logic::isAtom(PTRef t) const {
    if (!hasSortBool(t)) return false;
    Pterm const& term = getPterm(t);
    if (term.size() == 0) return true;
    SymRef const f = term.symb();
    if (f == notSym) return false;
    if (isEquality(f) && !hasSortBool(term[0])) return true;
    // Unlike equality above, a disequality counts as an atom whatever the sort of its arguments.
    if (isDisequality(f)) return true;
    return isUP(t);
}

bool Logic::isTheoryTerm(PTRef t) const {
    SymRef const f = getSymRef(t);
    if (f == eqSym && !appearsInUF(t)) return false;
    // A marked Bool term needs theory treatment even if its symbol is a plain connective or
    // propositional variable, such as p in f(p).
    if (hasSortBool(f) && appearsInUF(t)) return true;
    return isTheorySymbol(f);
}

void Logic::setAppearsInUF(PTRef t) {
    int const id = static_cast<int>(getPterm(t).getId());
    // A cleared term is already in termsInUF, so marking it again only flips its status and the
    // list gets no duplicate.
    if (id < ufAppearance.size() && ufAppearance[id] != UFAppearanceStatus::unseen) {
        ufAppearance[id] = UFAppearanceStatus::inUF;
        return;
    }
    termsInUF.push(t);
    // Ids index the table directly, so id 7 needs eight entries.
    ufAppearance.growTo(id + 1);
    ufAppearance[id] = UFAppearanceStatus::inUF;
}

void Logic::unsetAppearsInUF(PTRef t) {
    PTRef const u = isNot(t) ? getPterm(t)[0] : t;
    int const id = static_cast<int>(getPterm(u).getId());
    // A term that was never marked has nothing to clear; marking it cleared
    // would keep it out of termsInUF when it is marked later.
    if (id >= ufAppearance.size() || ufAppearance[id] == UFAppearanceStatus::unseen) return;
    ufAppearance[id] = UFAppearanceStatus::cleared;
}

bool Logic::appearsInUF(PTRef t) const {
    PTRef const u = isNot(t) ? getPterm(t)[0] : t;
    int const id = static_cast<int>(getPterm(u).getId());
    return id < ufAppearance.size() && ufAppearance[id] == UFAppearanceStatus::inUF;
}

// Strips every leading negation and flips sign for each: not p gives p with l_False, not (not p)
// gives p with l_True.
void Logic::purify(PTRef t, PTRef& out, lbool& sign) const {
    out = t;
    sign = l_True;
    while (isNot(out)) {
        sign = sign ^ true;
        out = getPterm(out)[0];
    }
}

} // namespace tallisk
