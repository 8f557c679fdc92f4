// PolynomialT<T>: a sparse linear combination of variables with exact
// rational coefficients.
//
// T is a 32-bit handle (PTRef, LVRef, a plain index type) compared by its
// unsigned 32-bit value. The terms live in one std::vector sorted by that
// value, ascending; for PTRef rows the constant is the term whose variable is
// PTRef::Undef (0x7fffffff), so it comes after every variable.
// Invariant: each variable occurs at most once and no coefficient is zero.
// merge keeps both; addTerm trusts its caller (one term per variable, with a
// non-zero coefficient). Coefficients are moved, never copied, when terms
// change places. Every term carries a 32-bit tag for its owner's bookkeeping
// (it fills what would be padding): the polynomial moves it with its term
// and never reads it.
#pragma once

#include "foundation/Exceptions.h"
#include "foundation/FastRational.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace tallisk {

namespace polynomial_detail {

// The value a variable is ordered by.
template <class T> uint32_t key(T const& v) {
    if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
        return static_cast<uint32_t>(v);
    else
        return v.x;
}

// The undefined handle, 0x7fffffff, in T's own form.
template <class T> T undefVar() {
    if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
        return static_cast<T>(0x7fffffff);
    else
        return T{0x7fffffff};
}

} // namespace polynomial_detail

template <class T> class PolynomialT {
public:
    // One summand: coeff * var.
    struct Term {
        T var;              // the variable
        uint32_t tag = 0;   // the owner's; 0 for a new term
        FastRational coeff; // its coefficient

        Term(T var, FastRational&& coeff) : var(var), coeff(std::move(coeff)) {}
    };

    using iterator = typename std::vector<Term>::iterator;
    using const_iterator = typename std::vector<Term>::const_iterator;

    // The callback the merge uses by default.
    static void noChange(T) {}

    // Inserts (var, coeff) after every term whose variable is not greater
    // (an equal variable is not merged). Takes over coeff.
    void addTerm(T var, FastRational coeff);
    // Removes the term of var and gives back its coefficient. Throws
    // InternalException when var does not occur.
    FastRational removeVar(T var);
    // this becomes this + coeff * other. added(v) / removed(v) are called,
    // in variable order, for each variable that enters / leaves this
    // polynomial; a callback that takes a Term& gets the term instead (the
    // new one, whose tag it may set, or the cancelled one). storage is the
    // caller's scratch vector; its contents carry no meaning before or after.
    template <class ADD = void (*)(T), class REM = void (*)(T)>
    void merge(PolynomialT const& other, FastRational const& coeff, std::vector<Term>& storage,
               ADD added = &PolynomialT::noChange, REM removed = &PolynomialT::noChange);

    // Replaces var by other: with c the coefficient of var here, this
    // becomes this - c·var + c·other. var must occur here and not in other.
    // The result, the order of the callbacks and their arguments are those
    // of removeVar(var) followed by merge(other, c, ...); the terms are built
    // in storage, which then holds the old term vector (its contents carry
    // no meaning before or after).
    template <class ADD = void (*)(T), class REM = void (*)(T)>
    void substitute(T var, PolynomialT const& other, std::vector<Term>& storage, ADD added = &PolynomialT::noChange,
                    REM removed = &PolynomialT::noChange);

    // ---- plain access, in variable order ----

    std::size_t size() const { return poly.size(); }
    bool empty() const { return poly.empty(); }
    Term const& operator[](std::size_t i) const { return poly[i]; }
    Term& operator[](std::size_t i) { return poly[i]; }
    iterator begin() { return poly.begin(); }
    iterator end() { return poly.end(); }
    const_iterator begin() const { return poly.begin(); }
    const_iterator end() const { return poly.end(); }
    // The term vector itself (for capacity checks and bulk reads).
    std::vector<Term> const& terms() const { return poly; }

private:
    std::vector<Term> poly;

    static bool less(T a, T b) { return polynomial_detail::key(a) < polynomial_detail::key(b); }
    template <class F> static void notify(F& f, Term& t) {
        if constexpr (std::is_invocable_v<F&, Term&>)
            f(t);
        else
            f(t.var);
    }
};

template <class T> void PolynomialT<T>::addTerm(T var, FastRational coeff) {
    // Upper bound: the first term whose variable is greater than var.
    std::size_t lo = 0, hi = poly.size();
    while (lo < hi) {
        std::size_t const mid = lo + (hi - lo) / 2;
        if (less(var, poly[mid].var))
            hi = mid;
        else
            lo = mid + 1;
    }
    poly.emplace(poly.begin() + static_cast<std::ptrdiff_t>(lo), var, std::move(coeff));
}

template <class T> FastRational PolynomialT<T>::removeVar(T var) {
    for (std::size_t i = 0; i < poly.size(); i++) {
        if (polynomial_detail::key(poly[i].var) != polynomial_detail::key(var)) continue;
        FastRational c = std::move(poly[i].coeff);
        poly.erase(poly.begin() + static_cast<std::ptrdiff_t>(i));
        return c;
    }
    throw InternalException("Polynomial: removing a variable that does not occur");
}

template <class T>
template <class ADD, class REM>
void PolynomialT<T>::merge(PolynomialT const& other, FastRational const& coeff, std::vector<Term>& storage, ADD added,
                           REM removed) {
    std::size_t const needed = poly.size() + other.poly.size();
    while (storage.size() < needed) storage.emplace_back(polynomial_detail::undefVar<T>(), FastRational(0));

    std::size_t i = 0;
    auto mine = poly.begin();
    auto theirs = other.poly.begin();
    while (mine != poly.end() && theirs != other.poly.end()) {
        if (less(mine->var, theirs->var)) {
            storage[i++] = std::move(*mine);
            ++mine;
        } else if (less(theirs->var, mine->var)) {
            storage[i].var = theirs->var;
            storage[i].tag = 0;
            multiplication(storage[i].coeff, theirs->coeff, coeff);
            notify(added, storage[i]);
            i++;
            ++theirs;
        } else {
            addMultiplied(mine->coeff, theirs->coeff, coeff);
            if (mine->coeff.isZero())
                notify(removed, *mine);
            else
                storage[i++] = std::move(*mine);
            ++mine;
            ++theirs;
        }
    }
    for (; mine != poly.end(); ++mine) storage[i++] = std::move(*mine);
    for (; theirs != other.poly.end(); ++theirs) {
        storage[i].var = theirs->var;
        storage[i].tag = 0;
        multiplication(storage[i].coeff, theirs->coeff, coeff);
        notify(added, storage[i]);
        i++;
    }

    std::size_t const old = poly.size();
    if (2 * i < old) {
        // Lost more than half of its terms: give the memory back.
        std::vector<Term> fresh;
        fresh.reserve(i);
        for (std::size_t j = 0; j < i; j++) fresh.push_back(std::move(storage[j]));
        poly = std::move(fresh);
        return;
    }
    std::size_t const common = i < old ? i : old;
    for (std::size_t j = 0; j < common; j++) poly[j] = std::move(storage[j]);
    if (i > old) {
        for (std::size_t j = old; j < i; j++) poly.push_back(std::move(storage[j]));
    } else {
        poly.erase(poly.begin() + static_cast<std::ptrdiff_t>(i), poly.end());
    }
}

template <class T>
template <class ADD, class REM>
void PolynomialT<T>::substitute(T var, PolynomialT const& other, std::vector<Term>& storage, ADD added, REM removed) {
    std::size_t lo = 0, hi = poly.size();
    while (lo < hi) {
        std::size_t const mid = lo + (hi - lo) / 2;
        if (less(poly[mid].var, var))
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == poly.size() || less(var, poly[lo].var))
        throw InternalException("Polynomial: substituting a variable that does not occur");
    // The term of var is dropped, so its coefficient can be taken, not copied.
    FastRational const coeff = std::move(poly[lo].coeff);
    auto const dropped = poly.begin() + static_cast<std::ptrdiff_t>(lo);

    storage.clear();
    storage.reserve(poly.size() - 1 + other.poly.size());
    auto mine = poly.begin();
    auto theirs = other.poly.begin();
    auto addTheirs = [&] {
        storage.emplace_back(theirs->var, FastRational());
        multiplication(storage.back().coeff, theirs->coeff, coeff);
        notify(added, storage.back());
        ++theirs;
    };
    while (mine != poly.end() && theirs != other.poly.end()) {
        if (mine == dropped) {
            ++mine;
        } else if (less(mine->var, theirs->var)) {
            storage.push_back(std::move(*mine));
            ++mine;
        } else if (less(theirs->var, mine->var)) {
            addTheirs();
        } else {
            addMultiplied(mine->coeff, theirs->coeff, coeff);
            if (mine->coeff.isZero())
                notify(removed, *mine);
            else
                storage.push_back(std::move(*mine));
            ++mine;
            ++theirs;
        }
    }
    for (; mine != poly.end(); ++mine)
        if (mine != dropped) storage.push_back(std::move(*mine));
    while (theirs != other.poly.end()) addTheirs();
    poly.swap(storage);
}

} // namespace tallisk
