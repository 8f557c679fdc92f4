// The integer part of the LA solver: after a consistent complete check, a
// split clause for an integer variable with a non-integral value, either a
// branch on one variable or, every tenth attempt in the process, a cut from
// the bounds that are tight at the current point. While interpolants are
// produced there are no cuts; equalities without an integral solution are
// refuted by the divisibility test instead, and branching is bounded.
#include "foundation/Exceptions.h"
#include "lra/CutCreator.h"
#include "lra/LASolver.h"

#include <atomic>
#include <cstdint>
#include <unordered_map>

namespace tallisk {

namespace {

// Cut attempts of every solver in the process.
std::atomic<uint64_t> cutAttempts{0};

// The largest integer k with k < r + d·δ for every small enough δ > 0,
// unless r + d·δ is itself an integer: floor(r), but r - 1 for an integral r
// approached from below (d < 0).
FastRational floorOf(Delta const& value) {
    FastRational const& r = value.R();
    if (r.isInteger()) return value.D().sign() < 0 ? r - 1 : r;
    return r.floor();
}

} // namespace

uint64_t LASolver::getCutAttemptCount() { return cutAttempts.load(); }

bool LASolver::isModelInteger(LVRef v) const {
    // Through the simplex: a quasi-basic value may be stale.
    Delta const value = simplex.getValuation(v);
    return value.D().isZero() && value.R().isInteger();
}

FastRational LASolver::cutValue(PTRef t) const {
    LVRef const v = laVarMapper.getVarByPTRef(t);
    FastRational r = simplex.getValuation(v).R();
    if (laVarMapper.getVarPTRef(v) != t) r = -r;
    return r;
}

TheoryCheckResult LASolver::checkIntegersAndSplit() {
    vec<LVRef> fractional;
    for (LVRef const v : int_vars)
        if (!isModelInteger(v)) fractional.push(v);
    if (fractional.size() == 0) {
        branchesWhileInterpolating = 0;
        setStatus(LASolverStatus::Sat);
        return TheoryCheckResult::Consistent;
    }
    if (config.getIntOption(SMTConfig::o_produce_inter, 0) >= 1) {
        // No cuts: equalities without an integral solution are refuted here,
        // and branching stops at a limit rather than run on.
        if (checkDivisibility() == TheoryCheckResult::Conflict) return TheoryCheckResult::Conflict;
        if (branchesWhileInterpolating >= maxBranchesWhileInterpolating) return TheoryCheckResult::Undecided;
        branchesWhileInterpolating++;
    }
    if (shouldTryCutFromProof()) {
        TheoryCheckResult const r = cutFromProof();
        if (r != TheoryCheckResult::Undecided) return r;
    }

    LVRef const v = splitOnRandom(fractional);
    // The floor of the value itself, infinitesimal part included: with the
    // real part alone, a value k - δ would give the branch (t <= k) or
    // (k + 1 <= t), which the current point already satisfies.
    FastRational const c = floorOf(simplex.getValuation(v));
    PTRef const t = laVarMapper.getVarPTRef(v);
    SRef const intSort = logic.getSort_int();
    PTRef const below = logic.mkBinaryLeq(t, logic.mkConst(intSort, c));
    PTRef const above = logic.mkBinaryLeq(logic.mkConst(intSort, c + 1), t);
    splitClauses.push(logic.mkOr(vec<PTRef>{below, above}));
    intStats.branches++;
    setStatus(LASolverStatus::NewSplit);
    return TheoryCheckResult::Consistent;
}

LVRef LASolver::splitOnRandom(vec<LVRef> const& list) {
    constexpr double modulus = 2147483647.0; // 2^31 - 1
    random_seed *= 1389796;
    int32_t const q = static_cast<int32_t>(random_seed / modulus);
    random_seed -= modulus * q;
    int const i = static_cast<int>(random_seed / modulus * list.size());
    return list[i];
}

bool LASolver::shouldTryCutFromProof() {
    if (config.getIntOption(SMTConfig::o_produce_inter, 0) >= 1) return false;
    return (cutAttempts.fetch_add(1) + 1) % 10 == 0;
}

TheoryCheckResult LASolver::cutFromProof() {
    // 1. The integer variables sitting on an active bound: fixed ones first,
    // the latest found first; then the others in list order.
    struct Entry {
        PTRef term;
        FastRational value;
    };
    std::vector<Entry> entries;
    std::vector<Entry> fixed;
    LRAModel const& model = simplex.getModel();
    for (LVRef const v : int_vars) {
        Delta const x = simplex.getValuation(v);
        bool const lowerTight = model.hasLowerBound(v) && model.readLBound(v).getValue().R() == x.R() &&
                                !(model.readLBound(v).getValue().D() < x.D());
        bool const upperTight = model.hasUpperBound(v) && model.readUBound(v).getValue().R() == x.R() &&
                                !(x.D() < model.readUBound(v).getValue().D());
        PTRef const term = laVarMapper.getVarPTRef(v);
        if (lowerTight && upperTight)
            fixed.push_back(Entry{term, model.readLBound(v).getValue().R()});
        else if (lowerTight)
            entries.push_back(Entry{term, model.readLBound(v).getValue().R()});
        else if (upperTight)
            entries.push_back(Entry{term, model.readUBound(v).getValue().R()});
    }

    // 2. Columns: the variables of the entries' summands, numbered as met.
    std::vector<Entry> ordered(fixed.rbegin(), fixed.rend());
    for (Entry& e : entries) ordered.push_back(std::move(e));
    std::vector<PTRef> columnTerms;
    std::unordered_map<PTRef, uint32_t, PTRefHash> columnOf;
    std::vector<std::vector<std::pair<uint32_t, FastRational>>> rowTerms(ordered.size());
    for (std::size_t i = 0; i < ordered.size(); i++) {
        PTRef const t = ordered[i].term;
        vec<PTRef> summands;
        if (logic.isPlus(t))
            for (PTRef const s : logic.getPterm(t)) summands.push(s);
        else
            summands.push(t);
        for (PTRef const s : summands) {
            auto const [var, coef] = logic.splitTermToVarAndConst(s);
            auto const [it, added] = columnOf.emplace(var, static_cast<uint32_t>(columnTerms.size()));
            if (added) columnTerms.push_back(var);
            rowTerms[i].emplace_back(it->second, logic.getNumConst(coef));
        }
    }

    // 3. The system: row i holds entry i.
    SparseLinearSystem system{SparseColMatrix(RowCount(static_cast<uint32_t>(ordered.size())),
                                              ColumnCount(static_cast<uint32_t>(columnTerms.size()))),
                              {}};
    for (std::size_t i = 0; i < ordered.size(); i++) {
        for (auto& [col, coef] : rowTerms[i])
            system.matrix[ColumnCount(col)].append(IndexType(static_cast<uint32_t>(i)), std::move(coef));
        system.rhs.push_back(ordered[i].value);
    }

    // 4. The cut, evaluated at the current values.
    CutCreator creator([this](PTRef t) { return cutValue(t); });
    Cut const cut = creator.makeCut(std::move(system), columnTerms);
    if (cut.coefficients.empty()) return TheoryCheckResult::Undecided;

    // 5. (Σ q·x <= floor(w)) or (ceil(w) <= Σ q·x).
    SRef const intSort = logic.getSort_int();
    vec<PTRef> summands;
    for (auto const& [col, q] : cut.coefficients)
        summands.push(logic.mkTimes(vec<PTRef>{columnTerms[col.x], logic.mkConst(intSort, q)}));
    PTRef const cutTerm = summands.size() == 1 ? summands[0] : logic.mkPlus(std::move(summands));
    PTRef const below = logic.mkBinaryLeq(cutTerm, logic.mkConst(intSort, cut.value.floor()));
    PTRef const above = logic.mkBinaryLeq(logic.mkConst(intSort, cut.value.ceil()), cutTerm);
    // A folded atom would give a clause that cuts nothing off.
    if (!logic.isLeq(below) || !logic.isLeq(above)) return TheoryCheckResult::Undecided;
    PTRef const split = logic.mkOr(vec<PTRef>{below, above});
    if (split == PTRef::Undef || !logic.isOr(split)) return TheoryCheckResult::Undecided;
    splitClauses.push(split);
    intStats.cuts++;
    setStatus(LASolverStatus::NewSplit);
    return TheoryCheckResult::Consistent;
}

} // namespace tallisk
