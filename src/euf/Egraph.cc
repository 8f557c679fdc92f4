/*
 * Turns asserted literals into merges and separations of enode classes and explains the conflicts
 * that result. assertLit sorts a literal by shape into addEquality, addDisequality, addTrue or
 * addFalse; these queue pairs for mergeLoop, or record that classes must stay apart. A false
 * result travels back up to assertLit, by which time doExplain or its siblings have filled
 * explanation for getConflict. Explaining can also count the congruences used, and pairs that
 * recur become lemmas that getNewSplits hands out.
 */
#include "euf/Egraph.h"

#include "euf/InterpolatingExplainer.h"
#include "foundation/Exceptions.h"
#include "terms/Logic.h"

#include <unordered_map>

namespace tallisk {

Egraph::Egraph(SMTConfig& c, Logic& l, ExplainerType type)
    : TSolver(ufSolverDescr, c), logic(l), forbidAllocator(ELAllocator::initialCapacity), enodeStore(l) {
    ensureUseVectorFor(enodeStore.getEnode_false());
    if (type == ExplainerType::Interpolating)
        explainer = std::make_unique<InterpolatingExplainer>(enodeStore);
    else
        explainer = std::make_unique<Explainer>(enodeStore);
}

Egraph::~Egraph() = default;

InterpolatingEgraph::~InterpolatingEgraph() = default;

InterpolatingExplainer& InterpolatingEgraph::getInterpolatingExplainer() {
    // The cast is unchecked: it holds only if the constructor was given
    // ExplainerType::Interpolating.
    return static_cast<InterpolatingExplainer&>(*explainer);
}

void Egraph::clearSolver() { clearModel(); }

bool Egraph::assertLit(PtAsgn lit) {
    PTRef const a = lit.tr;
    lbool const s = lit.sgn;
    lbool const old = getPolarity(a);
    // A polarity that already matches means the literal was asserted or deduced before. Without an
    // enode for the negation nothing is left to do. With one, the work is done only if that enode
    // already sits with the opposite constant; otherwise control falls through and asserts the
    // literal, with no second undo entry because the polarity does not change.
    if (!old.isUndef() && old == s) {
        // A deduced Bool term sits in the class of true or false, but its
        // negation joins the other constant only when the literal itself
        // arrives.
        ERef const* neg = negatedEnodes.find(a);
        if (neg == nullptr) {
            tsolverStats.satCalls++;
            return true;
        }
        // For s true the term belongs with true, so its negation must be with false, and the
        // reverse for s false.
        ERef const other = s == l_True ? enodeStore.getEnode_false() : enodeStore.getEnode_true();
        if (enodeStore[*neg].getRoot() == other) {
            tsolverStats.satCalls++;
            return true;
        }
    } else {
        pushUndo(Undo::Action::UndoPolarity, a.x);
        setPolarity(a, s);
    }

    bool res = true;
    // An informed atom has its enode: its shape and arguments are read there
    // once, instead of through the term map at every step.
    ERef const ea = enodeStore.findERef(a);
    if (ea == ERef_Undef) {
        res = assertWithoutEnode(PtAsgn(a, s));
    } else {
        uint8_t const flags = enodeStore.flagsOf(ea);
        bool const eq = (flags & EnodeStore::equalityNode) != 0;
        // The equality flag wins, so at most one of eq and dist holds and the chain below picks a
        // single branch.
        bool const dist = !eq && (flags & EnodeStore::distinctNode) != 0;
        if (eq && s == l_True) {
            res = addEquality(PtAsgn(a, l_True), ea);
        } else if (eq && s == l_False) {
            res = addDisequality(PtAsgn(a, l_False), ea);
        } else if (dist && s == l_True) {
            res = addDisequality(PtAsgn(a, l_True), ea);
        } else if (dist && s == l_False) {
            // The negation of distinct(a, b) is a = b and can be merged. With three arguments it
            // only says that some pair is equal, which no single merge expresses.
            if (enodeStore[ea].getArgCount() != 2)
                throw InternalException("Internal error: Negated distinct asserted to Egraph");
            res = addEquality(PtAsgn(a, l_False), ea);
        } else if (s == l_True) {
            res = addTrue(a, ea);
        } else if (s == l_False) {
            res = addFalse(a, ea);
        }
    }
    if (res)
        tsolverStats.satCalls++;
    else
        tsolverStats.unsatCalls++;
    return res;
}

bool Egraph::assertWithoutEnode(PtAsgn lit) {
    // Through the term map, which throws for the missing enode.
    PTRef const a = lit.tr;
    lbool const s = lit.sgn;
    bool const eq = isEffectivelyEquality(a);
    bool const dist = !eq && isEffectivelyDisequality(a);
    if (eq && s == l_True) return addEquality(PtAsgn(a, l_True));
    if (eq && s == l_False) return addDisequality(PtAsgn(a, l_False));
    if (dist && s == l_True) return addDisequality(PtAsgn(a, l_True));
    if (dist && s == l_False) {
        if (logic.getPterm(a).size() != 2)
            throw InternalException("Internal error: Negated distinct asserted to Egraph");
        return addEquality(PtAsgn(a, l_False));
    }
    if (s == l_True) return addTrue(a);
    if (s == l_False) return addFalse(a);
    return true;
}

// Merges every argument with the first, all for the same literal: (= a b c) asserts a = b, then a
// = c. Stops at the first conflict.
bool Egraph::addEquality(PtAsgn lit) {
    PTRef const e = lit.tr;
    int const n = logic.getPterm(e).size();
    PTRef const x0 = logic.getPterm(e)[0];
    for (int i = 1; i < n; i++)
        if (!assertEq(x0, logic.getPterm(e)[i], lit)) return false;
    // The sign is false when the literal is a negated binary distinct: its arguments are equal
    // while the term itself joins false.
    return lit.sgn == l_False ? addFalse(e) : addTrue(e);
}

bool Egraph::addEquality(PtAsgn lit, ERef e) {
    // The argument enodes of an equality's enode are those of its arguments.
    uint32_t const n = enodeStore[e].getArgCount();
    ERef const x0 = enodeStore[e][0];
    for (uint32_t i = 1; i < n; i++)
        if (!assertEq(x0, enodeStore[e][i], lit)) return false;
    return lit.sgn == l_False ? addFalse(lit.tr, e) : addTrue(lit.tr, e);
}

bool Egraph::addDisequality(PtAsgn lit) {
    PTRef const t = lit.tr;
    if (logic.getPterm(t).size() == 2) {
        PTRef const x = logic.getPterm(t)[0];
        PTRef const y = logic.getPterm(t)[1];
        // The literal is stored as the reason for the separation, so that explainUnmergeable can
        // name it when a later merge is blocked.
        if (!assertNEq(x, y, Expl(Expl::Type::literal, lit, PTRef::Undef))) return false;
        return lit.sgn == l_False ? addFalse(t) : addTrue(t);
    }
    // "Not all equal" has no forbid-list form.
    if (logic.isEquality(t)) throw InternalException("Internal error: Negated n-ary equality asserted to Egraph");
    // The distinct term is a Bool term like any other: standing as an
    // argument, it must be congruent with the same application over true.
    if (!assertDist(t, lit)) return false;
    return addTrue(t);
}

bool Egraph::addDisequality(PtAsgn lit, ERef e) {
    PTRef const t = lit.tr;
    if (enodeStore[e].getArgCount() == 2) {
        ERef const x = enodeStore[e][0];
        ERef const y = enodeStore[e][1];
        if (!assertNEqArgs(x, y, Expl(Expl::Type::literal, lit, PTRef::Undef))) return false;
        return lit.sgn == l_False ? addFalse(t, e) : addTrue(t, e);
    }
    if (logic.isEquality(t)) throw InternalException("Internal error: Negated n-ary equality asserted to Egraph");
    if (!assertDist(t, lit)) return false;
    return addTrue(t, e);
}

bool Egraph::addTrue(PTRef p) { return addTrue(p, enodeStore.getERef(p)); }

bool Egraph::addFalse(PTRef p) { return addFalse(p, enodeStore.getERef(p)); }

// Keeps a Bool term and its negation, where that has an enode, in opposite constant classes. Both
// merges carry the same literal as reason, and the second is skipped when the first conflicts.
bool Egraph::addTrue(PTRef p, ERef e) {
    PtAsgn const r(p, l_True);
    if (!assertEq(e, enodeStore.getEnode_true(), r)) return false;
    ERef const* neg = negatedEnodes.find(p);
    if (neg != nullptr) return assertEq(*neg, enodeStore.getEnode_false(), r);
    return true;
}

bool Egraph::addFalse(PTRef p, ERef e) {
    PtAsgn const r(p, l_False);
    if (!assertEq(e, enodeStore.getEnode_false(), r)) return false;
    ERef const* neg = negatedEnodes.find(p);
    if (neg != nullptr) return assertEq(*neg, enodeStore.getEnode_true(), r);
    return true;
}

bool Egraph::assertEq(PTRef x, PTRef y, PtAsgn r) { return assertEq(enodeStore.getERef(x), enodeStore.getERef(y), r); }

bool Egraph::assertEq(ERef x, ERef y, PtAsgn r) {
    pending.push(std::make_pair(x, y));
    // The literal r stands as the reason for the pair just queued; false means a conflict.
    return mergeLoop(r);
}

bool Egraph::assertNEq(PTRef x, PTRef y, Expl const& expl) {
    return assertNEqArgs(enodeStore.getERef(x), enodeStore.getERef(y), expl);
}

bool Egraph::assertNEqArgs(ERef ex, ERef ey, Expl const& expl) {
    // Collects before the new entry is made. Were faGarbageFrac 0.3, an allocator of size 1000
    // would be collected once more than 300 is wasted.
    if (static_cast<double>(forbidAllocator.wasted()) > static_cast<double>(forbidAllocator.size()) * faGarbageFrac)
        faGarbageCollect();
    ERef const rx = enodeStore[ex].getRoot();
    ERef const ry = enodeStore[ey].getRoot();
    if (rx == ry) {
        // Explains the arguments themselves, not their common root: the literal speaks of ex and
        // ey, so the path between them plus the literal is the contradiction.
        doExplain(ex, ey, expl.reason);
        return false;
    }
    return assertNEq(rx, ry, expl);
}

bool Egraph::assertDist(PTRef t, PtAsgn r) {
    // Each distinct term owns one bit of a 32-bit mask, so its index must be below 32; index 3
    // gives m = 8.
    uint32_t const m = 1u << static_cast<uint32_t>(enodeStore.getDistinctIndex(t));
    std::unordered_map<uint32_t, ERef> rootToArg; // root value -> argument enode
    vec<ERef> marked;
    int const n = logic.getPterm(t).size();
    for (int i = 0; i < n; i++) {
        ERef const e = enodeStore.getERef(logic.getPterm(t)[i]);
        ERef const q = enodeStore[e].getRoot();
        auto it = rootToArg.find(q.x);
        if (it != rootToArg.end()) {
            // Two arguments share a class. For distinct(a, b, c) with b and c merged, the roots of
            // a and b are marked when c finds b's entry: c = b is explained, and both marks are
            // taken back here because no undo entry exists yet.
            doExplain(e, it->second, r);
            for (ERef root : marked) enodeStore[root].setDistClasses(enodeStore[root].getDistClasses() & ~m);
            return false;
        }
        rootToArg.emplace(q.x, e);
        enodeStore[q].setDistClasses(enodeStore[q].getDistClasses() | m);
        marked.push(q);
    }
    // One entry covers all the marks of the term, so it is pushed only after the last argument has
    // passed.
    pushUndo(Undo::Action::UndoDistinction, t.x);
    return true;
}

vec<PtAsgn> Egraph::explainForConflict(ERef x, ERef y) {
    if (!lemmasOn) return explainer->explain(x, y);
    congruenceLog.clear();
    explainer->setCongruenceLog(&congruenceLog);
    // Detaches the log on every way out, also when explain throws; otherwise later explanations
    // would go on writing to it.
    struct Unset {
        Explainer& ex;
        ~Unset() { ex.setCongruenceLog(nullptr); }
    } unset{*explainer};
    vec<PtAsgn> result = explainer->explain(x, y);
    learnFromCongruences();
    return result;
}

void Egraph::learnFromCongruences() {
    if (static_cast<int>(lemmasMade.size()) >= lemmaMaxCount) return;
    for (std::pair<ERef, ERef> const& p : congruenceLog) {
        PTRef ta = enodeStore[p.first].getTerm();
        PTRef tb = enodeStore[p.second].getTerm();
        // Ordering the terms gives (a, b) and (b, a) one counter: numbers 7 and 3 both ways make
        // the key with 3 in the high half and 7 in the low half.
        if (tb.x < ta.x) std::swap(ta, tb);
        uint64_t const key = (static_cast<uint64_t>(ta.x) << 32) | tb.x;
        int& uses = pairUses[key];
        if (++uses < lemmaThreshold) continue;
        // Starting over means that a pair whose lemma was refused or already made is tried again
        // only after lemmaThreshold further uses.
        uses = 0;
        PTRef const lemma = makeLemma(p.first, p.second);
        if (lemma == PTRef::Undef || !lemmasMade.insert(lemma).second) continue;
        splitClauses.push(lemma);
        // Checked again inside the loop, since one conflict can yield several lemmas.
        if (static_cast<int>(lemmasMade.size()) >= lemmaMaxCount) return;
    }
}

// Builds the clause "a = b or some premise fails". If f(x) and f(y) are joined by one congruence
// edge, below holds (x, y) and the lemma is f(x) = f(y) or not x = y. Returns Undef when the
// clause is too long, trivial or cannot be expressed.
PTRef Egraph::makeLemma(ERef a, ERef b) {
    // The pair's own path: its literals and the argument pairs of its
    // congruence edges imply a = b.
    vec<PtAsgn> lits;
    vec<std::pair<ERef, ERef>> below;
    explainer->pathStep(a, b, lits, below);
    // The 1 counts the head equality.
    if (lits.size() + below.size() + 1 > lemmaMaxSize) return PTRef::Undef;
    // Bool arguments have no theory equality to name them.
    auto eqOf = [this](ERef x, ERef y) {
        PTRef const tx = enodeStore[x].getTerm();
        PTRef const ty = enodeStore[y].getTerm();
        if (logic.hasSortBool(tx) || logic.hasSortBool(ty)) return PTRef::Undef;
        return logic.mkEq(tx, ty);
    };
    PTRef const head = eqOf(a, b);
    if (head == PTRef::Undef || logic.isConstant(head)) return PTRef::Undef;
    vec<PTRef> args;
    args.push(head);
    // Premises enter negated: a literal asserted true appears under a not, one asserted false
    // appears as the plain term.
    for (PtAsgn const& l : lits) args.push(l.sgn == l_True ? logic.mkNot(l.tr) : l.tr);
    for (std::pair<ERef, ERef> const& q : below) {
        PTRef const e = eqOf(q.first, q.second);
        // One premise without an equality drops the whole lemma; leaving it out would claim more
        // than the path proves.
        if (e == PTRef::Undef) return PTRef::Undef;
        args.push(logic.mkNot(e));
    }
    PTRef const lemma = logic.mkOr(std::move(args));
    if (lemma == PTRef::Undef || logic.isConstant(lemma)) return PTRef::Undef;
    return lemma;
}

void Egraph::getNewSplits(vec<PTRef>& out) {
    for (PTRef t : splitClauses) out.push(t);
    // Each lemma is handed out once; lemmasMade still remembers it, so it is not queued again.
    splitClauses.clear();
}

// Records a conflict made of the literals that imply x = y and of r, which contradicts that
// equality.
void Egraph::doExplain(ERef x, ERef y, PtAsgn r) {
    explanation = explainForConflict(x, y);
    explanation.push(r);
    hasExplanation = true;
}

void Egraph::explainConstants(ERef x, ERef y) {
    // No literal is added, unlike in doExplain: different constants clash by themselves, so the
    // path between the two roots is the whole conflict.
    explanation = explainForConflict(enodeStore[x].getRoot(), enodeStore[y].getRoot());
    hasExplanation = true;
}

// Fills the conflict for two classes that may not merge, according to the kind of reason that
// keeps them apart.
void Egraph::explainUnmergeable(ERef a, ERef b, Expl const& why) {
    hasExplanation = true;
    switch (why.kind) {
    case Expl::Type::constants:
        explainConstants(a, b);
        break;
    case Expl::Type::literal: {
        PTRef const t = why.reason.tr;
        if (logic.isDisequality(t)) {
            // Any arity: the two arguments that sit in the two classes. (A
            // binary distinct has no equality shape to fall back on.)
            ERef const ra = enodeStore[a].getRoot();
            ERef const rb = enodeStore[b].getRoot();
            ERef ea = ERef_Undef;
            ERef eb = ERef_Undef;
            int const n = logic.getPterm(t).size();
            for (int i = 0; i < n; i++) {
                ERef const e = enodeStore.getERef(logic.getPterm(t)[i]);
                // For distinct(x, y, z) with y in the class of a and z in that of b, this finds ea
                // = y and eb = z, the pair whose equality the literal forbids.
                if (enodeStore[e].getRoot() == ra) ea = e;
                if (enodeStore[e].getRoot() == rb) eb = e;
            }
            if (ea == ERef_Undef || eb == ERef_Undef)
                throw InternalException("Distinct term does not separate the merged classes");
            doExplain(ea, eb, why.reason);
        } else if (logic.isEquality(t)) {
            // Two arguments are enough, because addDisequality throws for a negated equality with
            // more.
            doExplain(enodeStore.getERef(logic.getPterm(t)[0]), enodeStore.getERef(logic.getPterm(t)[1]), why.reason);
        } else if (logic.isUP(t)) {
            explanation.push(why.reason);
        }
        break;
    }
    case Expl::Type::negation: {
        PTRef const p = why.boolTerm;
        // The literal that always holds ("false is false"): its negation in
        // the conflict clause is false, as every literal of a conflict must be.
        doExplain(*negatedEnodes.find(p), enodeStore.getERef(p), PtAsgn(logic.getTerm_false(), l_False));
        break;
    }
    case Expl::Type::none:
        break;
    }
}

void Egraph::getConflict(vec<PtAsgn>& out) {
    if (explanation.size() == 0) return;
    // Appends copies and leaves explanation as it is, so what out already holds is kept and a
    // second call gives the same literals.
    for (PtAsgn const& p : explanation) out.push(p);
}

} // namespace tallisk
