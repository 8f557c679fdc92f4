// Delta: a number r + d·δ, where δ is a positive infinitesimal (below every
// positive rational, above 0).
//
// A strict bound x < c becomes the non-strict x <= c - δ, so solvers over
// Delta never handle strict bounds. Layout: two FastRationals, r (real part)
// then d (coefficient of δ); each part keeps its own word or GMP form. Sums,
// differences and scaling act on both parts; the order is lexicographic,
// r first, then d. Both parts are always canonical rationals, so equality is
// part-wise equality.
#pragma once

#include "foundation/FastRational.h"

#include <cstdint>
#include <iosfwd>
#include <utility>

namespace tallisk {

class Delta {
    FastRational r; // real part
    FastRational d; // coefficient of δ

public:
    // 0 + 0·δ.
    Delta() = default;
    // v + vd·δ; with one argument the δ part is 0.
    Delta(FastRational v) : r(std::move(v)) {}
    Delta(FastRational v, FastRational vd) : r(std::move(v)), d(std::move(vd)) {}

    // The real part and the coefficient of δ.
    FastRational const& R() const { return r; }
    FastRational const& D() const { return d; }

    // The value becomes 0 + 0·δ, both parts in word form with nothing attached.
    void reset() {
        r.reset();
        d.reset();
    }

    // True when this value is above the rational c: r > c, or r = c and d > 0.
    bool isGreater(FastRational const& c) const {
        int const cmp = r.compare(c);
        return cmp > 0 || (cmp == 0 && d.sign() > 0);
    }

    // Negative, zero or positive as this is below, equal to or above b.
    int compare(Delta const& b) const {
        int const cmp = r.compare(b.r);
        if (cmp != 0) return cmp;
        return d.compare(b.d);
    }

    Delta& operator+=(Delta const& b) {
        r += b.r;
        d += b.d;
        return *this;
    }
    Delta& operator-=(Delta const& b) {
        r -= b.r;
        d -= b.d;
        return *this;
    }
    // this += c · x, part by part, without temporaries.
    void addMultiplied(FastRational const& c, Delta const& x) {
        tallisk::addMultiplied(r, c, x.r);
        tallisk::addMultiplied(d, c, x.d);
    }
    // Scales both parts by c.
    Delta& operator*=(FastRational const& c) {
        r *= c;
        d *= c;
        return *this;
    }
    // Divides both parts by c; throws std::domain_error, value unchanged,
    // when c is 0.
    Delta& operator/=(FastRational const& c) {
        r /= c; // throws before changing r when c is 0
        d /= c;
        return *this;
    }

    friend Delta operator+(Delta const& a, Delta const& b) { return Delta(a.r + b.r, a.d + b.d); }
    friend Delta operator-(Delta const& a, Delta const& b) { return Delta(a.r - b.r, a.d - b.d); }
    friend Delta operator-(Delta const& a) { return Delta(-a.r, -a.d); }
    friend Delta operator*(FastRational const& c, Delta const& x) { return Delta(c * x.r, c * x.d); }
    friend Delta operator*(Delta const& x, FastRational const& c) { return Delta(x.r * c, x.d * c); }
    // Both parts divided by c; throws std::domain_error when c is 0.
    friend Delta operator/(Delta const& x, FastRational const& c) { return Delta(x.r / c, x.d / c); }

    // Lexicographic: the δ parts decide only when the real parts are equal.
    friend bool operator<(Delta const& a, Delta const& b) { return a.compare(b) < 0; }
    friend bool operator<=(Delta const& a, Delta const& b) { return a.compare(b) <= 0; }
    friend bool operator>(Delta const& a, Delta const& b) { return a.compare(b) > 0; }
    friend bool operator>=(Delta const& a, Delta const& b) { return a.compare(b) >= 0; }
    friend bool operator==(Delta const& a, Delta const& b) { return a.r == b.r && a.d == b.d; }
    friend bool operator!=(Delta const& a, Delta const& b) { return !(a == b); }

    // Writes r, "|", d, each in SMT-LIB notation, with no blanks: 3|1,
    // (/ (- 1) 2)|(- 1). Returns out.
    std::ostream& print(std::ostream& out) const;
    // "(r | d)" with both parts in plain form, e.g. "(-1/2 | 0)", in a string
    // from malloc that the caller releases with free. Throws std::bad_alloc.
    char* printValue() const;
};

// Hash for maps keyed by Delta: the hash of r XOR the hash of d; equal values
// hash equally.
struct DeltaHash {
    uint32_t operator()(Delta const& x) const { return x.R().hash() ^ x.D().hash(); }
};

} // namespace tallisk
