// Decomposed Farkas interpolants: the Farkas sum of one side split along a
// non-negative basis of the null space of that side's local coefficients.
#include "arith/LAExpression.h"
#include "foundation/Exceptions.h"
#include "lra/FarkasInterpolator.h"

#include <map>

namespace tallisk {

namespace {

using Row = std::vector<FastRational>;
using Matrix = std::vector<Row>;

// One literal of the chosen side that contains local variables. The expression always describes
// the plain atom; the sign is applied where it is used, since a negated c <= t means t - c < 0.
struct DecompositionLiteral {
    PTRef atom;
    bool negated;
    FastRational coeff;
    LAExpression expression; // c - t for the atom c <= t
};

// target += factor * source (entries where either is zero are left alone).
void addScaledRow(Row& target, Row const& source, FastRational const& factor) {
    if (factor.isZero()) return;
    for (std::size_t i = 0; i < source.size(); i++)
        if (!source[i].isZero()) target[i] += factor * source[i];
}

// Forward elimination with exact rationals. Rows 2 4 and 1 3 become 2 4 and 0 1: the second gets
// -1/2 times the first.
void toRowEchelonForm(Matrix& rows) {
    if (rows.empty()) return;
    std::size_t const cols = rows[0].size();
    std::size_t i = 0;
    for (std::size_t c = 0; c < cols && i < rows.size(); c++) {
        std::size_t l = i;
        while (l < rows.size() && rows[l][c].isZero()) l++;
        // No pivot in this column; row i stays in place and tries the next one.
        if (l == rows.size()) continue;
        if (l != i) std::swap(rows[i], rows[l]);
        for (std::size_t k = i + 1; k < rows.size(); k++)
            if (!rows[k][c].isZero()) addScaledRow(rows[k], rows[i], -(rows[k][c] / rows[i][c]));
        i++;
    }
}

// Columns minus rank. Counting non-zero rows gives the rank only in echelon form, so
// toRowEchelonForm must run first, and there must be at least one row.
std::size_t nullSpaceDimension(Matrix const& rows) {
    std::size_t nonZero = 0;
    for (Row const& r : rows) {
        bool any = false;
        for (FastRational const& x : r) any = any || !x.isZero();
        if (any) nonZero++;
    }
    return rows[0].size() - nonZero;
}

// Expects echelon form. Scales each pivot to 1, then clears the entries above it.
void toReducedRowEchelonForm(Matrix& rows) {
    std::size_t const cols = rows[0].size();
    std::vector<std::pair<std::size_t, std::size_t>> pivots; // (row, column)
    std::size_t from = 0;
    for (std::size_t r = 0; r < rows.size(); r++) {
        std::size_t c = from;
        while (c < cols && rows[r][c].isZero()) c++;
        if (c == cols) continue;
        pivots.emplace_back(r, c);
        from = c;
        if (!rows[r][c].isOne()) {
            FastRational const inv = FastRational(1) / rows[r][c];
            for (std::size_t k = c; k < cols; k++) rows[r][k] *= inv;
        }
    }
    // Going from the last pivot upwards, row p is already free of later pivot columns, so adding
    // it to a higher row cannot bring back a cleared entry.
    for (auto it = pivots.rbegin(); it != pivots.rend(); ++it) {
        auto const [p, c] = *it;
        for (std::size_t s = 0; s < p; s++)
            if (!rows[s][c].isZero()) addScaledRow(rows[s], rows[p], -rows[s][c]);
    }
}

// Walks down the staircase of an echelon matrix: a zero moves right, a non-zero marks a pivot and
// moves down as well. Unmarked columns are the free ones.
std::vector<bool> pivotColumns(Matrix const& rows) {
    std::size_t const cols = rows[0].size();
    std::vector<bool> pivot(cols, false);
    std::size_t r = 0, c = 0;
    while (r < rows.size() && c < cols) {
        if (rows[r][c].isZero()) {
            c++;
        } else {
            pivot[c] = true;
            r++;
            c++;
        }
    }
    return pivot;
}

// Shifts every basis vector by multiples of the Farkas vector until no entry
// is negative; the vector stays in the null space, and the Farkas vector
// stays a non-negative combination of the basis.
void makeBasisNonNegative(Matrix& basis, Row const& coeffs) {
    for (Row& b : basis) {
        for (std::size_t j = 0; j < b.size(); j++) {
            if (b[j].sign() >= 0) continue;
            if (coeffs[j].sign() <= 0)
                throw InternalException(
                    "Error in computation of decomposed Farkas interpolant, non-positive coefficient");
            // Chosen so that b[j] becomes exactly zero. For the vector -1 1 0 and coefficients 1 1
            // 2, r is 1 and the result is 0 2 2.
            FastRational const r = -b[j] / coeffs[j];
            for (std::size_t k = 0; k < b.size(); k++) b[k] += r * coeffs[k];
        }
    }
}

} // namespace

// Splits off the explanations of one side, keeps those without local variables as they are, and
// combines the rest so that the local variables cancel. Side B is computed the same way and
// negated at the end.
PTRef FarkasInterpolator::getDecomposedInterpolant(icolor_t color) {
    if (!ensureHasColorForAllTerms())
        throw InternalException(
            "Error in computation of decomposed Farkas interpolant, colors could not be determined!");
    struct Weighted {
        PtAsgn lit;
        FastRational coeff;
        icolor_t color;
    };
    std::vector<Weighted> list;
    for (int i = 0; i < explanations.size(); i++)
        list.push_back({explanations[i], explanationCoeffs[static_cast<std::size_t>(i)], colorOf(explanations[i].tr)});
    // A bit test, so an atom whose colour has further bits set still counts as being on this side.
    auto onSide = [color](Weighted const& w) { return (w.color & color) != 0; };
    // The classic two-cursor partition; its order fixes the columns.
    std::size_t first = 0, last = list.size();
    // Of the flags on, off, off, on, the second and fourth entries are swapped, and first ends at
    // 2, the number of entries on the side.
    for (;;) {
        while (first != last && onSide(list[first])) first++;
        if (first == last) break;
        last--;
        while (first != last && !onSide(list[last])) last--;
        if (first == last) break;
        std::swap(list[first], list[last]);
        first++;
    }
    std::size_t const sideSize = first;
    bool const forA = color == I_A;
    // Must precede the next two tests, as an empty list would satisfy both.
    if (list.empty()) return logic.getTerm_false();
    if (sideSize == list.size()) return forA ? logic.getTerm_false() : logic.getTerm_true();
    if (sideSize == 0) return forA ? logic.getTerm_true() : logic.getTerm_false();

    // Equality, unlike onSide: a variable that also carries another colour is shared and may
    // remain in the interpolant.
    auto hasExactColor = [&](PTRef t) { return colorOf(t) == color; };
    vec<PTRef> conjuncts;
    std::vector<DecompositionLiteral> nonTrivial;
    std::vector<std::vector<std::pair<PTRef, FastRational>>> columns;
    bool trivialFound = false;
    for (std::size_t i = 0; i < sideSize; i++) {
        Weighted const& w = list[i];
        DecompositionLiteral lit{w.lit.tr, w.lit.sgn == l_False, w.coeff, LAExpression(logic, w.lit.tr, false)};
        std::vector<std::pair<PTRef, FastRational>> locals;
        auto const& coefficients = lit.expression.getCoefficients();
        for (auto it = coefficients.rbegin(); it != coefficients.rend(); ++it) {
            if (it->first == PTRef::Undef || !hasExactColor(it->first)) continue;
            locals.emplace_back(it->first, lit.negated ? -it->second : it->second);
        }
        // Nothing has to be cancelled here, so the literal becomes a conjunct by itself.
        if (locals.empty()) {
            conjuncts.push(lit.negated ? logic.mkNot(lit.atom) : lit.atom);
            trivialFound = true;
        } else {
            columns.push_back(std::move(locals));
            nonTrivial.push_back(std::move(lit));
        }
    }

    // The partial sum of the literals with the given factors, <= 0 (or < 0).
    auto literalsWeightedSum = [&](Row const& factors) {
        // Takes the sort from the first literal, so nonTrivial must not be empty; both calls lie
        // inside the branch that ensures this.
        SRef const sort = logic.getSortRef(logic.getPterm(nonTrivial[0].atom)[0]);
        LAExpression sum(logic);
        bool strict = false;
        for (std::size_t k = 0; k < nonTrivial.size(); k++) {
            if (factors[k].isZero()) continue;
            if (nonTrivial[k].negated) {
                sum.addExprWithCoeff(nonTrivial[k].expression, -factors[k]);
                strict = true;
            } else {
                sum.addExprWithCoeff(nonTrivial[k].expression, factors[k]);
            }
        }
        PTRef const s = sum.toPTRef(sort);
        PTRef const zero = logic.getZeroForSort(sort);
        // One negated literal with a non-zero factor makes the whole sum strict. s < 0 is written
        // as the negation of 0 <= s.
        return strict ? logic.mkNot(logic.mkBinaryLeq(zero, s)) : logic.mkBinaryLeq(s, zero);
    };

    bool basisUsed = false;
    if (!nonTrivial.empty()) {
        std::map<PTRef, std::size_t> index; // local variable -> row, by first appearance
        std::vector<PTRef> order;
        for (auto const& column : columns)
            for (auto const& entry : column)
                if (index.emplace(entry.first, order.size()).second) order.push_back(entry.first);
        // One row per local variable and one column per literal. A vector of factors in the null
        // space is one for which the local variables cancel in the weighted sum.
        Matrix matrix(order.size(), Row(columns.size(), FastRational(0)));
        for (std::size_t j = 0; j < columns.size(); j++)
            for (auto const& [v, a] : columns[j]) matrix[index.at(v)][j] = a;
        Row lambda;
        for (DecompositionLiteral const& l : nonTrivial) lambda.push_back(l.coeff);
        toRowEchelonForm(matrix);
        std::size_t const dim = nullSpaceDimension(matrix);
        // With fewer than two independent vectors there is nothing to split, so the original
        // coefficients give a single sum.
        if (dim < 2) {
            conjuncts.push(literalsWeightedSum(lambda));
        } else {
            basisUsed = true;
            toReducedRowEchelonForm(matrix);
            std::vector<bool> const pivot = pivotColumns(matrix);
            std::vector<std::size_t> pivotRowOf(pivot.size(), 0);
            for (std::size_t k = 0, p = 0; k < pivot.size(); k++)
                if (pivot[k]) pivotRowOf[k] = p++;
            Matrix basis;
            for (std::size_t j = 0; j < pivot.size(); j++) {
                if (pivot[j]) continue;
                Row b(pivot.size(), FastRational(0));
                // Sets the free variable j to 1 and the other free ones to 0, then reads the pivot
                // entries off the reduced rows. For the single row 1 1 -1 this gives -1 1 0 and 1
                // 0 1.
                for (std::size_t k = 0; k < pivot.size(); k++)
                    b[k] = pivot[k] ? -matrix[pivotRowOf[k]][j] : FastRational(k == j ? 1 : 0);
                basis.push_back(std::move(b));
            }
            // Negative factors would reverse inequalities, so the basis is shifted before any sum
            // is built.
            makeBasisNonNegative(basis, lambda);
            for (Row const& b : basis) conjuncts.push(literalsWeightedSum(b));
        }
    }

    if (conjuncts.size() > 0) {
        if (sideSize >= 2) stats.decompositionCandidates++;
        if (conjuncts.size() >= 2) {
            stats.decompositions++;
            if (basisUsed) stats.basisDecompositions++;
            if (trivialFound) stats.trivialDecompositions++;
        }
    }
    PTRef const itp = logic.mkAnd(std::move(conjuncts));
    // For B the conjunction follows from B's literals, so its negation is the interpolant.
    return forA ? itp : logic.mkNot(itp);
}

} // namespace tallisk
