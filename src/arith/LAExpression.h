// LAExpression: a linear expression sum(a_i * t_i) + k over arithmetic terms,
// optionally tied to zero by a relation (e = 0 or e <= 0).
//
// The Farkas interpolation reads literals into expressions, adds them with
// their coefficients, asks whether the sum is trivially true and turns it back
// into a term. Layout: one ordered map from PTRef to coefficient, by
// descending handle; the constant k sits under PTRef::Undef, the greatest
// handle, so it is always the first entry, and the leading term is the first
// entry after it (the term with the greatest handle).
// Invariants: the constant entry is always present (possibly 0); no other
// entry has coefficient 0.
#pragma once

#include "foundation/FastRational.h"
#include "terms/pterms/PTRef.h"
#include "terms/sorts/SRef.h"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <utility>

namespace tallisk {

class ArithLogic;

class LAExpression {
public:
    // What the expression states about itself.
    enum class Relation : uint8_t {
        none = 0,       // a plain expression
        equal = 1,      // e = 0
        lessOrEqual = 2 // e <= 0
    };

    // Descending handle order (the constant, PTRef::Undef, first).
    struct GreaterPTRef {
        bool operator()(PTRef a, PTRef b) const { return b < a; }
    };
    using Coefficients = std::map<PTRef, FastRational, GreaterPTRef>;

    // The expression 0 without relation.
    explicit LAExpression(ArithLogic& logic);
    // The expression of an atom: relation equal for an equality over Int or
    // Real, lessOrEqual for "<=", none otherwise; then initialize(atom, canon).
    LAExpression(ArithLogic& logic, PTRef atom, bool canon = true);

    // Reads a - b from the first two arguments a, b of atom (sums are
    // flattened, (* c t) is t with coefficient c, numerals go to the
    // constant) and, when canon, canonizes.
    void initialize(PTRef atom, bool canon);
    // Divides by the leading coefficient c (by |c| for lessOrEqual, so the
    // inequality keeps its direction); nothing for a constant expression.
    void canonize();
    // this += c * other; the relation stays.
    void addExprWithCoeff(LAExpression const& other, FastRational const& c);
    // Divides by the leading coefficient and answers the leading term;
    // PTRef::Undef for a constant expression.
    PTRef solve();
    // (x, t) with x the leading term and t the term it equals once the
    // expression (as an equation) is solved for x; (Undef, Undef) for a
    // constant expression.
    std::pair<PTRef, PTRef> getSubst();
    // The expression as a term of sort s: the equality or inequality it
    // states, or for relation none the sum itself.
    PTRef toPTRef(SRef s) const;
    // The expression is a constant k that satisfies its relation trivially:
    // k = 0 for equal, k >= 0 otherwise (a relation-less sum is read as
    // 0 <= e, as the interpolator uses it).
    bool isTrue() const;
    // Writes "(= (+ (* a t) ...) -k)" and a newline (see the .cc); throws
    // std::out_of_range if the constant entry were missing.
    void print(std::ostream& out) const;

    Relation getRelation() const { return relation; }
    Coefficients const& getCoefficients() const { return coefficients; }
    // The coefficient of t (the constant for PTRef::Undef); 0 when absent.
    FastRational getCoeff(PTRef t) const;

private:
    ArithLogic* logic; // a pointer so that expressions stay assignable
    Coefficients coefficients;
    Relation relation;

    // The leading term's entry, or end() for a constant expression.
    Coefficients::const_iterator leading() const;
    void divideAll(FastRational const& c);
};

} // namespace tallisk
