// The divisibility test of the LA solver and the interpolant of its
// conflicts.
//
// The equalities among the active bounds form a system A x = b with integral
// coefficients. With the Hermite normal form, a row c of U⁻¹ whose value at
// the current (rational) point is not an integer is a combination λ of the
// rows: c = λ A has integral coefficients, λ b is not an integer, so no
// integral x satisfies the rows with λ != 0. Branching alone need not find
// that (x = 2y, x = 2w + 1 has a rational solution at every bound), and cuts
// mix the partitions' variables, so while interpolants are produced such a
// system is a conflict of its own.
//
// Interpolant. Split λ by the side of each row; the A rows sum to
// t_A = λ_A b_A. A variable in no B row has its coefficient from c, an
// integer; the rest, s, is over shared variables, and A implies that
// s - λ_A b_A is an integer, while B with it sums to an integer equal to
// λ b. So I = (D s - D λ_A b_A ≡ 0 mod D), D the common denominator. A row
// whose two bounds come from different sides adds its A bound to I, and its
// equality counts for A only where that bound is tight:
// I = A bounds ∧ (strict A bounds ∨ divisibility).
#include "foundation/Exceptions.h"
#include "lra/CutCreator.h"
#include "lra/LASolver.h"

#include <unordered_map>
#include <unordered_set>

namespace tallisk {

namespace {

// λ with λ A = c, from the rows as lists of (column, coefficient), or empty
// when there is none.
std::vector<FastRational> solveMultipliers(std::vector<std::vector<std::pair<uint32_t, FastRational>>> const& rows,
                                           uint32_t columns, std::vector<std::pair<IndexType, FastRational>> const& c) {
    // The augmented system Aᵀ λ = c, dense: one equation per column.
    std::size_t const m = rows.size();
    std::vector<std::vector<FastRational>> eq(columns, std::vector<FastRational>(m + 1));
    for (std::size_t k = 0; k < m; k++)
        for (auto const& [col, coef] : rows[k]) eq[col][k] = coef;
    for (auto const& [col, coef] : c) eq[col.x][m] = coef;
    std::vector<std::size_t> pivotCol; // pivot column of each pivot equation
    std::size_t r = 0;
    for (std::size_t k = 0; k < m && r < columns; k++) {
        std::size_t p = r;
        while (p < columns && eq[p][k].isZero()) p++;
        if (p == columns) continue;
        std::swap(eq[p], eq[r]);
        FastRational const inv = FastRational(1) / eq[r][k];
        for (std::size_t j = k; j <= m; j++)
            if (!eq[r][j].isZero()) eq[r][j] *= inv;
        for (std::size_t i = 0; i < columns; i++) {
            if (i == r || eq[i][k].isZero()) continue;
            FastRational const f = eq[i][k];
            for (std::size_t j = k; j <= m; j++)
                if (!eq[r][j].isZero()) eq[i][j] -= f * eq[r][j];
        }
        pivotCol.push_back(k);
        r++;
    }
    for (std::size_t i = r; i < columns; i++)
        if (!eq[i][m].isZero()) return {};
    std::vector<FastRational> lambda(m);
    for (std::size_t i = 0; i < r; i++) lambda[pivotCol[i]] = eq[i][m];
    return lambda;
}

// a mod d in [0, d) for d > 0.
FastRational euclideanMod(FastRational const& a, FastRational const& d) { return a - d * (a / d).floor(); }

} // namespace

TheoryCheckResult LASolver::checkDivisibility() {
    struct Fixed {
        LVRef var;
        std::vector<std::pair<uint32_t, FastRational>> row; // (column, integer coefficient)
        FastRational rhs;
    };
    std::vector<Fixed> fixed;
    std::vector<PTRef> columnTerms;
    std::unordered_map<PTRef, uint32_t, PTRefHash> columnOf;
    LRAModel const& model = simplex.getModel();
    SRef const intSort = logic.getSort_int();
    for (LVRef const v : int_vars) {
        if (!model.hasLowerBound(v) || !model.hasUpperBound(v)) continue;
        Delta const& lo = model.readLBound(v).getValue();
        if (!(lo == model.readUBound(v).getValue()) || !lo.D().isZero()) continue;
        PTRef const t = laVarMapper.getVarPTRef(v);
        vec<PTRef> summands;
        if (logic.isPlus(t))
            for (PTRef const s : logic.getPterm(t)) summands.push(s);
        else
            summands.push(t);
        std::vector<std::pair<PTRef, FastRational>> terms;
        FastRational scale(1);
        bool integral = true;
        for (PTRef const s : summands) {
            auto const [var, coef] = logic.splitTermToVarAndConst(s);
            if (logic.getSortRef(var) != intSort || logic.isConstant(var)) integral = false;
            terms.emplace_back(var, logic.getNumConst(coef));
            scale = lcm(scale, terms.back().second.get_den());
        }
        if (!integral) continue;
        Fixed f{v, {}, lo.R() * scale};
        for (auto& [var, coef] : terms) {
            auto const [it, added] = columnOf.emplace(var, static_cast<uint32_t>(columnTerms.size()));
            if (added) columnTerms.push_back(var);
            f.row.emplace_back(it->second, coef * scale);
        }
        fixed.push_back(std::move(f));
    }
    if (fixed.empty()) return TheoryCheckResult::Consistent;

    uint32_t const columns = static_cast<uint32_t>(columnTerms.size());
    SparseLinearSystem system{SparseColMatrix(RowCount(static_cast<uint32_t>(fixed.size())), ColumnCount(columns)), {}};
    for (std::size_t i = 0; i < fixed.size(); i++) {
        for (auto const& [col, coef] : fixed[i].row)
            system.matrix[ColumnCount(col)].append(IndexType(static_cast<uint32_t>(i)), FastRational(coef));
        system.rhs.push_back(fixed[i].rhs);
    }
    CutCreator creator([this](PTRef t) { return cutValue(t); });
    Cut const cut = creator.makeCut(std::move(system), columnTerms);
    if (cut.coefficients.empty()) return TheoryCheckResult::Consistent;

    // The combination of the rows behind the cut, checked exactly: its
    // coefficients are the cut's and its value is no integer.
    std::vector<std::vector<std::pair<uint32_t, FastRational>>> rows;
    for (Fixed const& f : fixed) rows.push_back(f.row);
    std::vector<FastRational> const lambda = solveMultipliers(rows, columns, cut.coefficients);
    if (lambda.empty()) return TheoryCheckResult::Consistent;
    std::vector<FastRational> sum(columns);
    FastRational value(0);
    for (std::size_t k = 0; k < fixed.size(); k++) {
        if (lambda[k].isZero()) continue;
        for (auto const& [col, coef] : fixed[k].row) sum[col] += lambda[k] * coef;
        value += lambda[k] * fixed[k].rhs;
    }
    for (FastRational const& q : sum)
        if (!q.isInteger()) return TheoryCheckResult::Consistent;
    if (value.isInteger()) return TheoryCheckResult::Consistent;

    explanation.clear();
    explanationCoefficients.clear();
    divisibilityRows.clear();
    for (std::size_t k = 0; k < fixed.size(); k++) {
        if (lambda[k].isZero()) continue;
        LVRef const v = fixed[k].var;
        DivisibilityRow row{laVarMapper.getVarPTRef(v),
                            model.readLBound(v).getValue().R(),
                            getAsgnByBound(model.readLBoundRef(v)),
                            getAsgnByBound(model.readUBoundRef(v)),
                            {},
                            fixed[k].rhs,
                            lambda[k]};
        for (auto const& [col, coef] : fixed[k].row) row.coefficients.emplace_back(columnTerms[col], coef);
        for (PtAsgn const l : {row.lower, row.upper}) {
            explanation.push(l);
            explanationCoefficients.push_back(lambda[k]);
        }
        divisibilityRows.push_back(std::move(row));
    }
    intStats.divisibilities++;
    tsolverStats.conflictsSent++;
    tsolverStats.conflictSizeSum += static_cast<float>(explanation.size());
    if (explanation.size() > tsolverStats.maxConflictSize) tsolverStats.maxConflictSize = explanation.size();
    if (explanation.size() < tsolverStats.minConflictSize) tsolverStats.minConflictSize = explanation.size();
    setStatus(LASolverStatus::Unsat);
    return TheoryCheckResult::Conflict;
}

PTRef LASolver::getDivisibilityInterpolant(std::map<PTRef, icolor_t> const& labels) const {
    auto const isA = [&labels](PtAsgn l) { return labels.at(l.tr) != I_B; };
    SRef const intSort = logic.getSort_int();
    // Variables of the B rows; A-only variables have integral coefficients.
    std::unordered_set<PTRef, PTRefHash> inB;
    for (DivisibilityRow const& row : divisibilityRows)
        if (!isA(row.lower) && !isA(row.upper))
            for (auto const& [var, coef] : row.coefficients) inB.insert(var);

    vec<PTRef> bounds; // the A bounds of the rows split between the sides
    vec<PTRef> strict; // the same bounds, one stronger
    std::unordered_map<PTRef, FastRational, PTRefHash> shared;
    std::vector<PTRef> sharedOrder;
    FastRational constant(0);
    for (DivisibilityRow const& row : divisibilityRows) {
        bool const lowerA = isA(row.lower);
        bool const upperA = isA(row.upper);
        if (!lowerA && !upperA) continue;
        if (lowerA != upperA) {
            PTRef const t = row.term;
            if (lowerA) {
                bounds.push(logic.mkBinaryLeq(logic.mkConst(intSort, row.value), t));
                strict.push(logic.mkBinaryLeq(logic.mkConst(intSort, row.value + 1), t));
            } else {
                bounds.push(logic.mkBinaryLeq(t, logic.mkConst(intSort, row.value)));
                strict.push(logic.mkBinaryLeq(t, logic.mkConst(intSort, row.value - 1)));
            }
        }
        for (auto const& [var, coef] : row.coefficients) {
            if (inB.count(var) == 0) continue;
            auto const [it, added] = shared.emplace(var, FastRational(0));
            if (added) sharedOrder.push_back(var);
            it->second += row.multiplier * coef;
        }
        constant += row.multiplier * row.rhs;
    }
    FastRational d = constant.get_den();
    for (PTRef const var : sharedOrder) d = lcm(d, shared.at(var).get_den());
    PTRef divisible = logic.getTerm_true();
    if (!d.isOne()) {
        vec<PTRef> summands;
        for (PTRef const var : sharedOrder) {
            FastRational const k = euclideanMod(shared.at(var) * d, d);
            if (!k.isZero()) summands.push(logic.mkTimes(var, logic.mkConst(intSort, k)));
        }
        FastRational const k = euclideanMod(-constant * d, d);
        if (!k.isZero() || summands.size() == 0) summands.push(logic.mkConst(intSort, k));
        PTRef const sum = summands.size() == 1 ? summands[0] : logic.mkPlus(std::move(summands));
        divisible = logic.mkEq(logic.mkMod(sum, logic.mkConst(intSort, d)), logic.getTerm_IntZero());
    }
    strict.push(divisible);
    bounds.push(logic.mkOr(std::move(strict)));
    return logic.mkAnd(std::move(bounds));
}

} // namespace tallisk
