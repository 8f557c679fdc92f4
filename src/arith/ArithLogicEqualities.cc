// Arithmetic equality elimination: substitutions from the linear equalities
// among the top-level facts of a formula.
//
// Each equality becomes a row (a polynomial that equals 0, its constant under
// PTRef::Undef). Variables fixed by the rows become numerals, propagated until
// nothing changes; a variable that occurs in one row only is defined by that
// row; every other row is solved for its first variable unless that one is
// already substituted. This is no complete Gaussian elimination: apart from
// the values, no row is substituted into another. An Int term fixed to a
// fraction makes the answer false.
#include "arith/ArithLogic.h"
#include "arith/Polynomial.h"
#include "foundation/Exceptions.h"
#include "solver/preprocess/SubstLoopBreaker.h"
#include "terms/Logics.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tallisk {

namespace {

using Row = PolynomialT<PTRef>;
using SubstMap = MapWithKeys<PTRef, PTRef, PTRefHash>;

struct GreaterPTRef {
    bool operator()(PTRef a, PTRef b) const { return b < a; }
};

// Moves the last row into position i and drops the last one.
void removeRow(std::vector<Row>& rows, std::size_t i) {
    if (i + 1 != rows.size()) rows[i] = std::move(rows.back());
    rows.pop_back();
}

// The numerals that the rows fix, in order of discovery. Rows that fixed a
// value, or that became 0 = 0, are removed from rows; the values are merged
// into the constants of the rows that remain.
SubstMap collectConstantSubstitutions(ArithLogic& logic, std::vector<Row>& rows) {
    SubstMap values;
    std::vector<Row::Term> storage;
    bool changed = true;
    while (changed) {
        changed = false;
        std::unordered_map<PTRef, std::vector<std::size_t>, PTRefHash> occurrences;
        std::vector<std::size_t> toRemove; // in marking order, which is ascending
        std::vector<PTRef> newVars;
        for (std::size_t i = 0; i < rows.size(); i++) {
            Row const& row = rows[i];
            if (row.empty()) {
                toRemove.push_back(i);
                continue;
            }
            for (Row::Term const& term : row) occurrences[term.var].push_back(i);
            if (row.size() == 1 && row[0].var != PTRef::Undef) {
                // c * x = 0
                PTRef const x = row[0].var;
                if (!values.has(x)) {
                    values.insert(x, logic.getZeroForSort(logic.getSortRef(x)));
                    newVars.push_back(x);
                }
                toRemove.push_back(i);
                occurrences[x].pop_back();
            } else if (row.size() == 2 && row[1].var == PTRef::Undef) {
                // c1 * x + c0 = 0
                PTRef const x = row[0].var;
                if (!values.has(x)) {
                    values.insert(x, logic.mkConst(logic.getSortRef(x), -row[1].coeff / row[0].coeff));
                    newVars.push_back(x);
                }
                toRemove.push_back(i);
                occurrences[x].pop_back();
            }
        }
        for (PTRef x : newVars) {
            std::vector<std::size_t> const& inRows = occurrences[x];
            PTRef const value = values[x];
            for (std::size_t j : inRows) {
                FastRational const c = rows[j].removeVar(x);
                if (logic.isZero(value)) continue;
                Row constant;
                constant.addTerm(PTRef::Undef, c * logic.getNumConst(value));
                rows[j].merge(constant, FastRational(1), storage);
            }
            if (!inRows.empty()) changed = true;
        }
        for (auto it = toRemove.rbegin(); it != toRemove.rend(); ++it) removeRow(rows, *it);
    }
    return values;
}

// The term of a row whose first term has a variable.
PTRef polynomialToPTRef(ArithLogic& logic, Row const& row) {
    SRef const sort = logic.getSortRef(row[0].var);
    vec<PTRef> summands;
    for (Row::Term const& term : row) {
        if (term.var == PTRef::Undef)
            summands.push(logic.mkConst(sort, term.coeff));
        else if (term.coeff.isOne())
            summands.push(term.var);
        else
            summands.push(logic.mkTimes(term.var, logic.mkConst(logic.getSortRef(term.var), term.coeff)));
    }
    return logic.mkPlus(std::move(summands));
}

// Solves row for x, which it contains: the row afterwards holds the value of
// x (x = row), and the term of it is returned.
PTRef solveFor(ArithLogic& logic, Row& row, PTRef x) {
    FastRational c = row.removeVar(x);
    c = -c;
    if (!c.isOne())
        for (Row::Term& term : row) term.coeff /= c;
    // Rows that fix a single variable were consumed by the value phase.
    if (row.empty() || row[0].var == PTRef::Undef)
        throw InternalException("Equality elimination: row without variable");
    return polynomialToPTRef(logic, row);
}

} // namespace

SubstitutionOutcome ArithLogic::retrieveSubstitutions(vec<PtAsgn> const& facts) {
    SubstitutionOutcome result = Logic::retrieveSubstitutions(facts);
    if (result.status != l_Undef) return result;

    vec<PTRef> equalities;
    for (PtAsgn const& fact : facts) {
        if (fact.sgn == l_True && isNumEq(fact.tr)) equalities.push(fact.tr);
    }
    if (equalities.size() == 0) return result;

    int const baseEntries = result.substitutions.getKeys().size();
    result.status = arithmeticElimination(equalities, result.substitutions);
    if (result.substitutions.getKeys().size() == baseEntries) return result;

    // The base entries are loop-free among themselves, but an arithmetic key
    // may be a non-variable term (an uninterpreted application, say) that a
    // base value contains, and an arithmetic value may contain its own key
    // below an application; the transitive closure would then grow a term
    // for ever. Break the loops of the combined map, keeping the key order.
    MapWithKeys<PTRef, PtAsgn, PTRefHash> candidates;
    for (PTRef key : result.substitutions.getKeys())
        if (!candidates.has(key)) candidates.insert(key, PtAsgn(result.substitutions[key], l_True));
    SubstLoopBreaker breaker(*this);
    result.substitutions = breaker(std::move(candidates));
    return result;
}

lbool ArithLogic::arithmeticElimination(vec<PTRef> const& equalities,
                                        MapWithKeys<PTRef, PTRef, PTRefHash>& substitutions) {
    // 1. One row per equality a = b: the row b - a = 0.
    std::vector<Row> rows;
    for (PTRef eq : equalities) {
        PTRef const a = getPterm(eq)[0];
        PTRef const b = getPterm(eq)[1];
        PTRef const d = a == getZeroForSort(getSortRef(a)) ? b : mkMinus(b, a);
        Row row;
        auto addFactor = [&](PTRef factor) {
            auto [v, c] = splitTermToVarAndConst(factor);
            FastRational value = getNumConst(c);
            if (!value.isZero()) row.addTerm(v, std::move(value));
        };
        if (isLinearFactor(d)) {
            addFactor(d);
        } else if (isPlus(d)) {
            for (PTRef arg : getPterm(d)) addFactor(arg);
        } else {
            continue; // not linear: nothing to learn from it
        }
        rows.push_back(std::move(row));
    }

    // 2. Values. An Int term fixed to a fraction has no value at all: the
    // equalities contradict each other. (Passed on, the fraction would stand
    // as an Int numeral, and for a key that the equality solver alone sees,
    // such as an uninterpreted application, nothing would refute it.)
    SubstMap values = collectConstantSubstitutions(*this, rows);
    for (PTRef x : values.getKeys())
        if (isSortInt(getSortRef(x)) && !getNumConst(values[x]).isInteger()) return l_False;
    for (PTRef x : values.getKeys())
        if (!substitutions.has(x)) substitutions.insert(x, values[x]);

    // In logics with uninterpreted functions or arrays a plain variable is
    // solved for only when its row holds nothing but plain variables.
    LogicProperty const& props = row();
    bool const restricted = props.hasUF || props.hasArrays;
    auto allowed = [&](Row const& row, PTRef x) {
        if (!restricted || !isVar(x)) return true;
        for (Row::Term const& term : row)
            if (term.var != PTRef::Undef && !isVar(term.var)) return false;
        return true;
    };

    // 3. Variables that occur in one row only, largest handle first.
    std::map<PTRef, std::vector<std::size_t>, GreaterPTRef> occurrences;
    for (std::size_t i = 0; i < rows.size(); i++)
        for (Row::Term const& term : rows[i]) occurrences[term.var].push_back(i);
    std::vector<bool> used(rows.size(), false);
    std::vector<std::size_t> usedRows;
    SubstMap local;
    for (auto const& [x, inRows] : occurrences) {
        if (x == PTRef::Undef || inRows.size() != 1 || used[inRows[0]]) continue;
        std::size_t const r = inRows[0];
        if (!allowed(rows[r], x) || substitutions.has(x) || local.has(x)) continue;
        local.insert(x, solveFor(*this, rows[r], x));
        used[r] = true;
        usedRows.push_back(r);
    }

    // 4. Drop the used rows, largest index first.
    std::sort(usedRows.begin(), usedRows.end());
    for (auto it = usedRows.rbegin(); it != usedRows.rend(); ++it) removeRow(rows, *it);

    // 5. The definitions, in the order they were found.
    for (PTRef x : local.getKeys()) substitutions.insert(x, local[x]);

    // 6. Every remaining row, for its first variable.
    for (Row& row : rows) {
        if (row.empty()) continue;
        PTRef const x = row[0].var;
        if (x == PTRef::Undef || substitutions.has(x) || !allowed(row, x)) continue;
        substitutions.insert(x, solveFor(*this, row, x));
    }
    return l_Undef;
}

} // namespace tallisk
