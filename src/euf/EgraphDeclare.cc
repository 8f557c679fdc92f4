// Declarations of atoms and terms, and the read-only services built on the
// classes: polarity suggestions, interface equalities, statistics.
#include "euf/Egraph.h"

#include "terms/Logic.h"

#include <cassert>
#include <unordered_map>
#include <vector>

namespace tallisk {

bool Egraph::isValid(PTRef a) {
    if (logic.isTheoryEquality(a) || logic.isUP(a) || logic.isDisequality(a)) return true;
    // Any other Bool term with an enode (a Bool read of an array, a Bool
    // argument of a function, select or store) sits in the class of true or
    // false by the value the search gives it: without the atom the Egraph
    // would never learn that value, and its congruences would go unseen.
    return logic.hasSortBool(a) && !logic.isNot(a) && enodeStore.needsEnode(a);
}

// The role of an atom is fixed by the shape its enode was given when it was
// made: marks added by later checks can make the arguments of an opaque
// equality need enodes too, but that enode stays without arguments.
bool Egraph::isEffectivelyEquality(PTRef a) const {
    ERef const e = enodeStore.findERef(a);
    if (e != ERef_Undef) return (enodeStore.flagsOf(e) & EnodeStore::equalityNode) != 0;
    return logic.isEquality(a) && enodeStore.needsRecursiveDefinition(a);
}

bool Egraph::isEffectivelyDisequality(PTRef a) const {
    ERef const e = enodeStore.findERef(a);
    if (e != ERef_Undef) return (enodeStore.flagsOf(e) & EnodeStore::distinctNode) != 0;
    return logic.isDisequality(a) && enodeStore.needsRecursiveDefinition(a);
}

bool Egraph::isEffectivelyUP(PTRef a) const { return !isEffectivelyEquality(a) && !isEffectivelyDisequality(a); }

void Egraph::markInformed(PTRef t) {
    // declareAtom and declareTerm may both mark one atom; keep it listed once.
    if (informedAtoms.has(t)) return;
    informedAtoms.insert(t, true);
    informedAtomList.push(t);
}

void Egraph::declareAtom(PTRef a) {
    if (!enodeStore.needsEnode(a)) return;
    if (informedAtoms.has(a)) return;
    declareTermRecursively(a);
    markInformed(a);
}

void Egraph::declareTermRecursively(PTRef t) {
    // Post-order over the arguments with an explicit stack: deep terms must
    // not exhaust the C stack.
    struct Frame {
        PTRef t;
        int next; // next argument to visit
    };
    std::vector<Frame> stack;
    if (declared.has(t)) return;
    stack.push_back(Frame{t, 0});
    while (!stack.empty()) {
        Frame& f = stack.back();
        PTRef const cur = f.t;
        int const n = logic.getPterm(cur).size();
        if (f.next < n) {
            PTRef const arg = logic.getPterm(cur)[f.next];
            f.next++;
            if (!declared.has(arg)) stack.push_back(Frame{arg, 0});
            continue;
        }
        stack.pop_back();
        if (declared.has(cur)) continue; // reached twice through shared subterms
        if (enodeStore.needsEnode(cur)) {
            declareTerm(cur);
            declared.set(cur, true);
        }
    }
}

void Egraph::declareTerm(PTRef t) {
    vec<PTRefERefPair> const pairs = enodeStore.constructTerm(t);
    if (pairs.size() == 0) return;
    for (PTRefERefPair const& p : pairs) ensureUseVectorFor(p.er);
    vec<std::pair<ERef, ERef>> congruent;
    for (PTRefERefPair const& p : pairs) {
        // Only enodes with arguments have a signature. A Bool term whose
        // arguments take no part in equality reasoning (an and-term that is
        // an argument of a function, say) gets an enode without arguments:
        // it stands for itself, like a variable, and must not meet another
        // such term of its symbol in the table.
        if (enodeStore[p.er].getArgCount() == 0) continue;
        if (backtrackPoints.size() > 0) pushUndo(Undo::Action::UndoSignature, p.er.x);
        // A congruent enode already stands for the signature: this one stays
        // out of the table and of the use vectors, and joins its class.
        ERef const q = enodeStore.lookupSig(p.er);
        if (q != ERef_Undef) {
            if (q != p.er) congruent.push(std::make_pair(p.er, q));
            continue;
        }
        enodeStore.insertSig(p.er);
        addToUseVectors(p.er);
    }
    if (logic.hasSortBool(t) && pairs.size() == 2) {
        // A term and its negation, whichever of the two came first (the
        // negation of an atom declared at an earlier check gets its enode
        // once a later check makes it an argument). The link is keyed by
        // the positive term, the one the search asserts.
        bool const negFirst = logic.isNot(t);
        PTRef const pos = negFirst ? pairs[1].tr : t;
        ERef const posE = negFirst ? pairs[1].er : pairs[0].er;
        ERef const negE = negFirst ? pairs[0].er : pairs[1].er;
        negatedEnodes.set(pos, negE);
        ERef const rp = enodeStore[posE].getRoot();
        ERef const rn = enodeStore[negE].getRoot();
        // Declarations come before the search or, for split clauses, bring
        // no negation of an earlier term; so neither side has a value yet.
        assert(rp != enodeStore.getEnode_true() && rp != enodeStore.getEnode_false());
        if (rp != rn) assertNEq(rp, rn, Expl(Expl::Type::negation, PtAsgn_Undef, pos));
    }
    if (logic.hasSortBool(t)) markInformed(t);
    for (std::pair<ERef, ERef> const& p : congruent) mergeCongruent(p.first, p.second);
}

void Egraph::mergeCongruent(ERef e, ERef q) {
    // Declared while the classes of its arguments are already joined (a term
    // of a split clause arriving mid-search): without this merge the term
    // would sit apart from its congruent twin until backtracking.
    if (enodeStore[e].getRoot() == enodeStore[q].getRoot()) return;
    pending.push(std::make_pair(e, q));
    if (!mergeLoop(PtAsgn_Undef)) {
        // A fresh term carries no disequality, so this cannot clash; should
        // it ever, the classes simply stay apart.
        explanation.clear();
        hasExplanation = false;
    }
}

lbool Egraph::getPolaritySuggestion(PTRef a) {
    if (!informedAtoms.has(a)) return l_Undef;
    ERef rx, ry;
    bool eq;
    ERef const e = enodeStore.findERef(a);
    uint8_t const shape = e == ERef_Undef ? 0 : enodeStore.flagsOf(e);
    if ((shape & (EnodeStore::equalityNode | EnodeStore::distinctNode)) != 0) {
        // The argument enodes are those of the term's arguments.
        Enode const& n = enodeStore[e];
        if (n.getArgCount() != 2) return l_Undef;
        eq = (shape & EnodeStore::equalityNode) != 0;
        rx = enodeStore[n[0]].getRoot();
        ry = enodeStore[n[1]].getRoot();
    } else {
        eq = logic.isEquality(a);
        if (!eq && !logic.isDisequality(a)) return l_Undef;
        if (logic.getPterm(a).size() != 2) return l_Undef;
        ERef const ex = enodeStore.findERef(logic.getPterm(a)[0]);
        ERef const ey = enodeStore.findERef(logic.getPterm(a)[1]);
        if (ex == ERef_Undef || ey == ERef_Undef) return l_Undef;
        rx = enodeStore[ex].getRoot();
        ry = enodeStore[ey].getRoot();
    }
    if (rx == ry) return eq ? l_True : l_False;
    Expl why;
    if (unmergeable(rx, ry, why)) return eq ? l_False : l_True;
    return l_Undef;
}

PTRef Egraph::getSuggestion() {
    while (suggestions.size() > 0) {
        PTRef const s = suggestions.last();
        suggestions.pop();
        if (getPolarity(s).isUndef()) return s;
    }
    return PTRef::Undef;
}

namespace {

// The enodes of those terms that have one, grouped by class root; groups in
// the map's order, members in input order.
std::unordered_map<ERef, std::vector<ERef>, ERefHash> groupByRoot(EnodeStore const& store, vec<PTRef> const& terms) {
    std::unordered_map<ERef, std::vector<ERef>, ERefHash> byRoot;
    for (PTRef t : terms) {
        if (!store.has(t)) continue;
        ERef const e = store.getERef(t);
        byRoot[store[e].getRoot()].push_back(e);
    }
    return byRoot;
}

} // namespace

vec<PTRef> Egraph::collectEqualitiesFor(vec<PTRef> const& terms, std::unordered_set<PTRef, PTRefHash> const& known) {
    vec<PTRef> result;
    for (auto const& group : groupByRoot(enodeStore, terms)) {
        std::vector<ERef> const& es = group.second;
        for (std::size_t i = 0; i < es.size(); i++) {
            for (std::size_t j = i + 1; j < es.size(); j++) {
                if (es[i] == es[j]) continue; // a term listed twice is no equality
                PTRef const eq = logic.mkBinaryEq(enodeStore[es[i]].getTerm(), enodeStore[es[j]].getTerm());
                if (known.count(eq) == 0) result.push(eq);
            }
        }
    }
    return result;
}

void Egraph::printStatistics(std::ostream& os) {
    TSolver::printStatistics(os);
    os << "; egraph time..............: " << egraphTime.value() << " s\n";
    os << "; backtrack time...........: " << backtrackTime.value() << " s\n";
    os << "; explain time.............: " << explainTime.value() << " s\n";
    os << "; # eq classes at the end..: " << eqClassCount << "\n";
}

} // namespace tallisk
