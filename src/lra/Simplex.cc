#include "lra/Simplex.h"

#include "foundation/Exceptions.h"

#include <algorithm>
#include <cassert>
#ifdef TALLISK_SEARCH_DIGEST
#include <iostream>
#endif

namespace tallisk {

// ---- owner's operations ----

Simplex::Simplex(std::unique_ptr<LRAModel> m, LABoundStore& bs)
    : model(std::move(m)), boundStore(bs), blandIterations(0), heuristicIterations(0), needsRecovery(false) {}

void Simplex::ensureActivationCountFor(LVRef v) {
    if (activationCounts.size() <= v.x) activationCounts.resize(static_cast<std::size_t>(v.x) + 1, 0);
}

void Simplex::decreaseActivationCount(LVRef v) {
    if (activationCounts[v.x] == 0) throw InternalException("Simplex: activation count of a variable drops below 0");
    if (--activationCounts[v.x] == 0 && tableau.isBasic(v)) basicToQuasi(v);
}

void Simplex::basicToQuasi(LVRef v) {
    tableau.basicToQuasi(v);
    if (leftBasicAt.size() <= v.x) leftBasicAt.resize(static_cast<std::size_t>(v.x) + 1, 0);
    leftBasicAt[v.x] = model->getWriteClock();
}

bool Simplex::storedRowValueHolds(LVRef v) const {
    // Every variable that is not quasi-basic keeps a value that fits the
    // equations, and one that leaves the lazy state gets a new value unless
    // this test holds for it. So when v was basic at time t, v's value has
    // not changed since, and no variable of the row v has now (an equation
    // of the same system) has changed either, the row gives the same value.
    uint64_t const since = v.x < leftBasicAt.size() ? leftBasicAt[v.x] : 0;
    if (since == 0 || model->writeTime(v) > since || model->writtenInGeneration(v)) return false;
    for (auto const& term : tableau.getRowPoly(v))
        if (model->writeTime(term.var) > since) return false;
    return true;
}

void Simplex::clearBuffers() {
    // Buffered bounds that survive the owner's backtrack would be lost with
    // the buffer; the next check re-applies them.
    if (!activatedBounds.empty()) needsRecovery = true;
    candidates.clear();
    activatedBounds.clear();
}

void Simplex::clear() {
    model->clear();
    tableau.clear();
    candidates.clear();
    activatedBounds.clear();
    activationCounts.clear();
    boundedSinceCommit.clear();
    leftBasicAt.clear();
    needsRecovery = false;
}

// ---- helpers ----

namespace {

// Makes room for one more element, growing geometrically: reserving just one
// more each time would copy the whole vector on every append.
template <class V> void roomForOneMore(V& v) {
    if (v.size() == v.capacity()) v.reserve(v.capacity() < 8 ? 16 : 2 * v.capacity());
}

} // namespace

Delta Simplex::rowValue(LVRef v) const {
    Delta sum;
    for (auto const& t : tableau.getRowPoly(v)) {
        Delta const& xv = value(t.var);
        sum.addMultiplied(t.coeff, xv);
    }
    return sum;
}

bool Simplex::mustIncrease(LVRef bv) const {
    if (isBelowLower(bv)) return true;
    if (isAboveUpper(bv)) return false;
    throw InternalException("Examined basic var is not out of bounds, but it should be!");
}

// ---- bounds and values ----

Simplex::Explanation Simplex::assertBound(LABoundRef b) {
    LABound const& bound = boundStore[b];
    LVRef const v = bound.getLVRef();
    if (model->boundTriviallyUnsatisfied(v, b)) {
        LABoundRef const other = bound.isUpper() ? model->readLBoundRef(v) : model->readUBoundRef(v);
        Explanation expl;
        expl.reserve(2);
        expl.push_back(ExplTerm{other, FastRational(1)});
        expl.push_back(ExplTerm{b, FastRational(1)});
        return expl;
    }
    if (tableau.isQuasiBasic(v)) quasiToBasic(v);
    activationCounts[v.x]++;
    if (!model->boundTriviallySatisfied(v, b)) {
        // Room first, so that a failed allocation leaves nothing half done.
        roomForOneMore(activatedBounds);
        roomForOneMore(boundedSinceCommit);
        model->pushBound(b);
        activatedBounds.emplace_back(v, b);
        boundedSinceCommit.push_back(v);
    }
    return {};
}

void Simplex::quasiToBasic(LVRef v) {
#ifdef TALLISK_SEARCH_DIGEST
    digestRowsMadeBasic++;
    digestPivot(0x5bd1e995ull + v.x);
#endif
    tableau.quasiToBasic(v);
    if (storedRowValueHolds(v)) {
        assert(value(v) == rowValue(v) && model->lastConsistentValue(v) == value(v));
        keptRowValues++;
        return;
    }
    model->writeConsistent(v, rowValue(v));
}

Delta const& Simplex::getValuation(LVRef v) {
    if (tableau.isQuasiBasic(v)) quasiToBasic(v);
    return value(v);
}

void Simplex::processBufferOfActivatedBounds() {
    while (!activatedBounds.empty()) {
        auto const [v, b] = activatedBounds.back();
        activatedBounds.pop_back();
        if (!tableau.isNonBasic(v)) {
            if (isOutOfBounds(v)) candidates.insert(v);
            continue;
        }
        LABound const& bound = boundStore[b];
        Delta const& bv = bound.getValue();
        bool const violated = bound.isUpper() ? bv < value(v) : value(v) < bv;
        if (violated) changeValueBy(v, bv - value(v));
    }
}

void Simplex::changeValueBy(LVRef v, Delta const& delta) {
    model->write(v, value(v) + delta);
    Tableau::Column const& col = tableau.getColumn(v);
    for (LVRef r : col) {
        if (!tableau.isBasic(r)) continue;
        model->addToValue(r, tableau.getCoeff(r, v), delta);
        updateCandidate(r);
    }
}

void Simplex::updateValues(LVRef bv, LVRef nv) {
    bool const below = isBelowLower(bv);
    Delta const& target = below ? model->readLBound(bv).getValue() : model->readUBound(bv).getValue();
    FastRational const& a = tableau.getCoeff(bv, nv);
    Delta const theta = (target - value(bv)) / a;
#ifdef TALLISK_SEARCH_DIGEST
    digestPivot(theta.R().hash() ^ (uint64_t(theta.D().hash()) << 32));
#endif
    changeValueBy(nv, theta);
}

void Simplex::pivot(LVRef bv, LVRef nv) {
#ifdef TALLISK_SEARCH_DIGEST
    digestPair(bv, nv, tableau.getCoeff(bv, nv));
#endif
    updateValues(bv, nv);
    tableau.pivot(bv, nv);
    candidates.erase(bv);
    if (activationCounts[nv.x] == 0) {
        basicToQuasi(nv);
        return;
    }
    if (isOutOfBounds(nv)) candidates.insert(nv);
}

// ---- pivoting rules ----

LVRef Simplex::getBasicVarToFixByShortestPoly() const {
    LVRef best = LVRef::Undef;
    std::size_t bestSize = 0;
    for (LVRef c : candidates) {
        std::size_t const size = tableau.getPolySize(c);
        if (best == LVRef::Undef || size < bestSize) {
            best = c;
            bestSize = size;
        }
    }
    return best;
}

LVRef Simplex::getBasicVarToFixByBland() const { return candidates.empty() ? LVRef::Undef : *candidates.begin(); }

LVRef Simplex::findNonBasicForPivotByHeuristic(LVRef bv) const {
    bool const increase = mustIncrease(bv);
    LVRef best = LVRef::Undef;
    std::size_t bestSize = 0;
    for (auto const& term : tableau.getRowPoly(bv)) {
        if (!isEligible(term.var, term.coeff, increase)) continue;
        std::size_t const size = tableau.getColumn(term.var).size();
        if (best == LVRef::Undef || size < bestSize) {
            best = term.var;
            bestSize = size;
        }
    }
    return best;
}

LVRef Simplex::findNonBasicForPivotByBland(LVRef bv) const {
    bool const increase = mustIncrease(bv);
    // Rows are sorted, so the first eligible term has the smallest number.
    for (auto const& term : tableau.getRowPoly(bv))
        if (isEligible(term.var, term.coeff, increase)) return term.var;
    return LVRef::Undef;
}

// ---- the check ----

void Simplex::recoverActiveBounds() {
    // The values satisfy every bound that was active at the last commit (a
    // rollback restored them); only bounds pushed since can be violated or
    // still unapplied, and for each variable the top of a stack is its
    // tightest bound. The order of the buffer does not matter: active bounds
    // never contradict each other.
    candidates.clear();
    // Conflicts without a successful check in between keep adding to the
    // list; duplicates go so that it stays bounded by the number of variables.
    std::sort(boundedSinceCommit.begin(), boundedSinceCommit.end(), LVRefComp());
    boundedSinceCommit.erase(std::unique(boundedSinceCommit.begin(), boundedSinceCommit.end()),
                             boundedSinceCommit.end());
    for (LVRef v : boundedSinceCommit) {
        if (!tableau.isProcessed(v) || tableau.isQuasiBasic(v)) continue;
        if (model->hasLowerBound(v)) activatedBounds.emplace_back(v, model->readLBoundRef(v));
        if (model->hasUpperBound(v)) activatedBounds.emplace_back(v, model->readUBoundRef(v));
    }
    needsRecovery = false;
}

Simplex::Explanation Simplex::checkSimplex() {
    if (needsRecovery) recoverActiveBounds();
    processBufferOfActivatedBounds();
    uint32_t iteration = 0;
    bool bland = false;
    while (true) {
        iteration++;
        if (!bland && iteration > tableau.getNumOfCols()) bland = true;
        LVRef bv, nv;
        if (bland) {
            bv = getBasicVarToFixByBland();
            blandIterations++;
            if (bv == LVRef::Undef) break;
            nv = findNonBasicForPivotByBland(bv);
        } else {
            bv = getBasicVarToFixByShortestPoly();
            heuristicIterations++;
            if (bv == LVRef::Undef) break;
            nv = findNonBasicForPivotByHeuristic(bv);
        }
        if (nv == LVRef::Undef) {
            bool const below = isBelowLower(bv);
            model->rollbackValues();
            needsRecovery = true;
            digestCheck(true);
            return getConflictingBounds(bv, below);
        }
        pivot(bv, nv);
    }
    model->commitValues();
    boundedSinceCommit.clear();
    needsRecovery = false;
    digestCheck(false);
    return {};
}

#ifdef TALLISK_SEARCH_DIGEST
void Simplex::digestCheck(bool conflict) {
    digestChecks++;
    digestPivot(conflict ? 0x27d4eb2dull : 0x165667b1ull);
    if ((digestChecks & (digestChecks - 1)) == 0) printPivotDigest();
}

void Simplex::printPivotDigest() const {
    std::cerr << "; pivot digest " << std::hex << pivotDigest << std::dec << " pivots " << digestPivots
              << " rows made basic " << digestRowsMadeBasic << " checks " << digestChecks << "\n";
}
#else
void Simplex::digestCheck(bool) {}
#endif

} // namespace tallisk
