#include "difflogic/STPSolver.h"

#include "difflogic/Converter.h"
#include "foundation/Delta.h"
#include "foundation/Exceptions.h"
#include "foundation/SafeInt.h"

#include <cassert>

namespace tallisk {

template <class T>
STPSolver<T>::STPSolver(SolverDescr dls, SMTConfig& c, ArithLogic& l)
    : TSolver(dls, c), logic(l), mapper(l, store), graphMgr(store, mapper) {}

template <class T> STPSolver<T>::~STPSolver() = default;

template <class T> bool STPSolver<T>::isNumVar(PTRef t) const {
    return logic.isVar(t) && logic.isSortNum(logic.getSortRef(t));
}

template <class T> PTRef STPSolver<T>::negatedVar(PTRef t) const {
    if (!logic.isTimes(t)) return PTRef::Undef;
    Pterm const& p = logic.getPterm(t);
    if (p.size() != 2) return PTRef::Undef;
    for (int i = 0; i < 2; i++) {
        PTRef const k = p[i];
        PTRef const v = p[1 - i];
        if (logic.isNumConst(k) && logic.getNumConst(k) == -1 && isNumVar(v)) return v;
    }
    return PTRef::Undef;
}

template <class T> typename STPSolver<T>::ParsedAtom STPSolver<T>::parseRef(PTRef atom) const {
    // Anything but the three difference shapes would be misread as one, so
    // it is refused rather than guessed at.
    auto refuse = [&]() -> ParsedAtom { throw ApiException("Not a difference-logic constraint: " + logic.pp(atom)); };
    if (!logic.isLeq(atom)) return refuse();
    auto const [c, t] = logic.leqToConstantAndTerm(atom);
    if (!logic.isNumConst(c)) return refuse();
    T cost = Converter<T>::getValue(-logic.getNumConst(c));
    if (isNumVar(t)) return {t, PTRef::Undef, std::move(cost)};
    if (logic.isPlus(t)) {
        Pterm const& p = logic.getPterm(t);
        if (p.size() != 2) return refuse();
        for (int i = 0; i < 2; i++) {
            PTRef const y = negatedVar(p[1 - i]);
            if (isNumVar(p[i]) && y != PTRef::Undef) return {p[i], y, std::move(cost)};
        }
        return refuse();
    }
    PTRef const y = negatedVar(t);
    if (y != PTRef::Undef) return {PTRef::Undef, y, std::move(cost)};
    return refuse();
}

template <class T> void STPSolver<T>::declareAtom(PTRef atom) {
    if (informedAtoms.has(atom)) return;
    ParsedAtom a = parseRef(atom); // refuses before anything changes
    informedAtoms.insert(atom, true);
    informedAtomList.push(atom);

    VertexRef vx = a.x == PTRef::Undef ? VertexRef{0} : mapper.getVertRef(a.x);
    VertexRef vy = a.y == PTRef::Undef ? VertexRef{0} : mapper.getVertRef(a.y);
    bool const bothKnown = vx != VertexRef::Undef && vy != VertexRef::Undef;
    if (vx == VertexRef::Undef) {
        vx = store.newVertex();
        mapper.setVert(a.x, vx);
    }
    if (vy == VertexRef::Undef) {
        vy = store.newVertex();
        mapper.setVert(a.y, vy);
    }
    if (bothKnown) {
        // An integer atom can coincide with the negation of an earlier one
        // (1 - c <= y - x after c <= x - y): they share the edge pair.
        for (EdgeRef f : mapper.edgesOf(vy)) {
            Edge<T> const& F = store.getEdge(f);
            if (F.from == vy && F.to == vx && F.cost == a.cost) {
                mapper.mapEdge(atom, f);
                return;
            }
        }
    }
    T negCost = Converter<T>::negate(a.cost);
    EdgeRef const p = store.newEdge(vy, vx, a.cost);
    EdgeRef const n = store.newEdge(vx, vy, negCost);
    store.getEdge(p).neg = n;
    store.getEdge(n).neg = p;
    mapper.registerEdge(p);
    mapper.mapEdge(atom, p);
    mapper.registerEdge(n);
    // Atoms come before the literals of a search; one that comes later must
    // still see what the active edges imply, or asserting it could close a
    // negative cycle unnoticed.
    if (!graphMgr.settleDeclared(p)) graphMgr.settleDeclared(n);
}

template <class T> void STPSolver<T>::deduce(PTRef atom, lbool value) {
    deductions.push(PtAsgn_reason(atom, value, PTRef::Undef));
    setPolarity(atom, value);
    tsolverStats.deductionsDone++;
}

template <class T> bool STPSolver<T>::assertLit(PtAsgn lit) {
    if (isInconsistent()) return false;
    EdgeRef const p = mapper.getEdgeRef(lit.tr);
    assert(p != EdgeRef::Undef);
    EdgeRef const n = store.getEdge(p).neg;
    bool const positive = lit.sgn == l_True;
    EdgeRef const set = positive ? p : n;
    EdgeRef const other = positive ? n : p;
    if (store.getEdge(set).timestamp != 0) return true;
    // The opposite edge implied: by a deduction, or by the negative cycle
    // that activating set would close.
    if (store.getEdge(other).timestamp != 0 || !graphMgr.activate(set, lit)) {
        inconsistencyLevel = static_cast<uint64_t>(backtrackPoints.size());
        inconsistentLit = lit;
        hasExplanation = true;
        return false;
    }
    std::vector<EdgeRef> const consequences = graphMgr.findConsequences(set);
    PTRef const otherAtom = mapper.getEdgeTerm(other);
    if (otherAtom != PTRef::Undef) deduce(otherAtom, l_False);
    // An integer atom declared onto the negation edge of the asserted one
    // (1 - c <= y - x beside c <= x - y) holds when that edge is set.
    PTRef const setAtom = mapper.getEdgeTerm(set);
    if (setAtom != PTRef::Undef && setAtom != lit.tr && getPolarity(setAtom).isUndef()) deduce(setAtom, l_True);
    for (EdgeRef d : consequences) {
        PTRef const a = mapper.getEdgeTerm(d);
        if (a != PTRef::Undef && getPolarity(a).isUndef()) deduce(a, l_True);
        PTRef const b = mapper.getEdgeTerm(store.getEdge(d).neg);
        if (b != PTRef::Undef && getPolarity(b).isUndef()) deduce(b, l_False);
    }
    return true;
}

template <class T> TheoryCheckResult STPSolver<T>::check(bool) {
    if (isInconsistent()) {
        tsolverStats.unsatCalls++;
        return TheoryCheckResult::Conflict;
    }
    tsolverStats.satCalls++;
    return TheoryCheckResult::Consistent;
}

template <class T> void STPSolver<T>::getConflict(vec<PtAsgn>& out) {
    if (!isInconsistent()) return;
    int const before = out.size();
    out.push(inconsistentLit);
    EdgeRef e = mapper.getEdgeRef(inconsistentLit.tr);
    if (inconsistentLit.sgn == l_True) e = store.getEdge(e).neg;
    graphMgr.findExplanation(e, out);
    int const size = out.size() - before;
    tsolverStats.conflictsSent++;
    tsolverStats.conflictSizeSum += static_cast<float>(size);
    if (size > tsolverStats.maxConflictSize) tsolverStats.maxConflictSize = size;
    if (size < tsolverStats.minConflictSize) tsolverStats.minConflictSize = size;
}

template <class T> void STPSolver<T>::pushBacktrackPoint() {
    TSolver::pushBacktrackPoint();
    backtrackPoints.push(graphMgr.clock);
}

template <class T> void STPSolver<T>::popBacktrackPoint() { popBacktrackPoints(1); }

template <class T> void STPSolver<T>::clearInconsistency() {
    hasExplanation = false;
    inconsistencyLevel = 0;
    inconsistentLit = PtAsgn_Undef;
}

template <class T> void STPSolver<T>::popBacktrackPoints(unsigned int n) {
    if (n == 0) return;
    uint64_t const k = static_cast<uint64_t>(backtrackPoints.size());
    assert(n <= k);
    uint64_t const left = k - n;
    if (left < inconsistencyLevel) clearInconsistency();
    auto const t = static_cast<uint32_t>(backtrackPoints[static_cast<int>(left)]);
    backtrackPoints.shrink(static_cast<int>(n));
    graphMgr.removeAfter(t);
    for (unsigned int i = 0; i < n; i++) TSolver::popBacktrackPoint();
}

template <class T> void STPSolver<T>::clearSolver() {
    TSolver::clearSolver();
    // A search that ended by an exception (an overflow) may have left an
    // inconsistency behind; the next search must not start from it.
    clearInconsistency();
    inconsistencyLevel = ~uint64_t(0);
    graphMgr.clear();
    mapper.clear();
    store.clear();
}

template class STPSolver<SafeInt>;
template class STPSolver<Delta>;

IDLSolver::IDLSolver(SMTConfig& c, ArithLogic& l) : STPSolver<SafeInt>(stpSolverDescr, c, l) {}
IDLSolver::~IDLSolver() = default;

RDLSolver::RDLSolver(SMTConfig& c, ArithLogic& l) : STPSolver<Delta>(rdlSolverDescr, c, l) {}
RDLSolver::~RDLSolver() = default;

} // namespace tallisk
