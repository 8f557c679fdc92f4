// FastRational: an exact rational number with a machine-word fast path.
//
// Almost every coefficient and bound fits a 32-bit numerator and denominator,
// so a value keeps two words (num: int32, den: uint32) and computes on them
// with 64-bit intermediates and explicit overflow tests. Only a result that
// does not fit is computed with a GMP rational, borrowed from the process-wide
// pool FastRational::pool and kept attached while the value lives, so that a
// value moving between the forms does not go back to the pool each time.
//
// Layout: state (bit 0: word form valid; bit 1: pooled mpq attached; bit 2:
// the attached mpq holds the value), num, den, mpq. The states that occur are
// 1 (word only), 3 (word, stale mpq attached), 6 (GMP only) and 7 (both).
//
// Invariants: at least one form is valid, and both hold the same value when
// both are valid; both forms are canonical (positive denominator, sign in the
// numerator, no common factor, zero is 0/1); the word form is valid exactly
// when the value fits it, so a value held only in GMP form does not fit.
//
// The word paths are inline, allocate nothing and take no lock; the GMP paths
// are out of line. Sums and products there work on the integers of both
// forms directly (a word operand is read in place, not copied into a pooled
// rational) and skip the gcds that denominators of 1 make needless. A value
// is used by one thread at a time; the pool locks itself, and the scratch
// integers of the GMP paths (FastRational::temp among them) are per thread.
#pragma once

#include <gmp.h>
#include <gmpxx.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <mutex>
#include <stack>
#include <string>
#include <utility>
#include <vector>

namespace tallisk {

class FastRational {
public:
    // The shared store of GMP rationals behind the GMP form. Every rational it
    // ever created lives in the store (a deque, so pointers stay valid) until
    // the pool is destroyed; the free list holds those not in use. alloc and
    // release lock the mutex and throw std::system_error when it cannot be
    // locked.
    class mpqPool {
        // A stack whose storage can be reserved ahead, so that release (run
        // from destructors) never allocates.
        struct FreeList : std::stack<mpq_ptr, std::vector<mpq_ptr>> {
            void reserve(std::size_t n) {
                if (c.capacity() < n) c.reserve(n < 2 * c.capacity() ? 2 * c.capacity() : n);
            }
        };
        std::mutex mtx;              // taken by every alloc and release
        std::deque<mpq_class> store; // owns every rational
        FreeList free_;              // rationals ready for reuse

    public:
        mpqPool();
        ~mpqPool();
        mpqPool(mpqPool const&) = delete;
        mpqPool& operator=(mpqPool const&) = delete;

        // A rational for exclusive use, holding whatever value it last had.
        mpq_ptr alloc();
        // Gives q back for reuse; its value and limb memory are kept.
        void release(mpq_ptr q);
        // Number of rationals handed out and not given back.
        std::size_t inUse();
    };

    // The single pool of the process (defined inline below, so its
    // initialisation is guarded and happens before any user in a unit that
    // includes this header).
    static mpqPool pool;
    // Per-thread scratch integer for the GMP results of the integer functions;
    // valid in the thread to its end, also in destructors run at thread or
    // process exit.
    static thread_local mpz_class& temp;

    // Construction. All of these are exact and canonical.
    FastRational() : state(wordValid), num(0), den(1), mpq(nullptr) {}
    FastRational(int x) : state(wordValid), num(x), den(1), mpq(nullptr) {}
    // n/d reduced to lowest terms; throws std::domain_error when d is 0.
    FastRational(int n, unsigned d);
    FastRational(unsigned int x) : state(wordValid), num(0), den(1), mpq(nullptr) {
        if (x <= INT32_MAX)
            num = static_cast<int32_t>(x);
        else
            setBigUnsigned(x);
    }
    FastRational(long x) : state(wordValid), num(0), den(1), mpq(nullptr) {
        if (x >= INT32_MIN && x <= INT32_MAX)
            num = static_cast<int32_t>(x);
        else
            setBigSigned(x);
    }
    FastRational(unsigned long x) : state(wordValid), num(0), den(1), mpq(nullptr) {
        if (x <= INT32_MAX)
            num = static_cast<int32_t>(x);
        else
            setBigUnsigned(x);
    }
    // The integer z.
    explicit FastRational(mpz_srcptr z);
    // Reads an integer ("7", "-12") or a fraction ("-3/4") in the given base
    // and reduces it. Throws ApiException when the text is null, is not a
    // rational in that base, or has a zero denominator, and when the base is
    // neither 0 (prefix decides) nor within 2 to 62.
    explicit FastRational(char const* text, int base = 10);

    FastRational(FastRational const& o) : state(wordValid), num(o.num), den(o.den), mpq(nullptr) {
        if (!o.wordPartValid()) copyBig(o);
    }
    FastRational(FastRational&& o) noexcept : state(o.state), num(o.num), den(o.den), mpq(o.mpq) {
        o.state = wordValid;
        o.num = 0;
        o.den = 1;
        o.mpq = nullptr;
    }
    FastRational& operator=(FastRational const& o) {
        if (this == &o) return *this;
        if (o.wordPartValid())
            setWord(o.num, o.den);
        else
            copyBig(o);
        return *this;
    }
    // Swaps with the source; its former rational is released when the source
    // dies. Without a rational on either side a plain copy does (the common
    // case when terms move in a row merge).
    FastRational& operator=(FastRational&& o) noexcept {
        if (!((state | o.state) & mpqAttached)) {
            num = o.num;
            den = o.den;
            return *this;
        }
        std::swap(state, o.state);
        std::swap(num, o.num);
        std::swap(den, o.den);
        std::swap(mpq, o.mpq);
        return *this;
    }
    ~FastRational() {
        if (state & mpqAttached) pool.release(mpq);
    }

    // Gives an attached rational back to the pool when the word form holds the
    // value; a value held only in GMP form keeps its rational.
    void kill_mpq() {
        if ((state & mpqAttached) && wordPartValid()) {
            pool.release(mpq);
            mpq = nullptr;
            state = wordValid;
        }
    }
    // The value becomes 0/1 in word form with nothing attached.
    void reset() {
        if (state & mpqAttached) pool.release(mpq);
        mpq = nullptr;
        state = wordValid;
        num = 0;
        den = 1;
    }

    // Representation queries.
    bool wordPartValid() const { return state & wordValid; }
    bool mpqPartValid() const { return state & mpqValid; }
    bool mpqMemoryAllocated() const { return state & mpqAttached; }
    // The word form's numerator and denominator, when that form is valid.
    bool getWord(int32_t& n, uint32_t& d) const {
        if (!wordPartValid()) return false;
        n = num;
        d = den;
        return true;
    }
    // Makes the GMP form valid (attaching a pooled rational if needed).
    void ensure_mpq_valid() const {
        if (!(state & mpqValid)) makeMpqValid();
    }

    // Value queries.
    int sign() const { return wordPartValid() ? (num > 0) - (num < 0) : mpq_sgn(mpq); }
    bool isZero() const { return wordPartValid() && num == 0; }
    bool isOne() const { return wordPartValid() && num == 1 && den == 1; }
    bool isInteger() const { return wordPartValid() ? den == 1 : mpz_cmp_ui(mpq_denref(mpq), 1) == 0; }
    // The numerator and the denominator as integers.
    FastRational get_num() const { return wordPartValid() ? FastRational(num) : FastRational(mpq_numref(mpq)); }
    FastRational get_den() const { return wordPartValid() ? FastRational(den) : FastRational(mpq_denref(mpq)); }
    // The nearest double (word form: num as a double divided by den as a double).
    double get_d() const { return wordPartValid() ? double(num) / double(den) : mpq_get_d(mpq); }
    // Equal values hash equally; the word form hashes to 37 * num + 13 * den.
    uint32_t hash() const { return wordPartValid() ? 37u * static_cast<uint32_t>(num) + 13u * den : hashBig(); }

    // Text. print writes SMT-LIB notation: 5, (- 5), (/ 3 4), (/ (- 3) 4).
    // print_ and get_str write the plain form: 5, -5, 3/4, -3/4.
    std::ostream& print(std::ostream& out) const;
    std::ostream& print_(std::ostream& out) const;
    std::string get_str() const;

    // Rounding to an integer.
    FastRational ceil() const;
    FastRational floor() const;

    // Negative, zero or positive as this is below, equal to or above b.
    int compare(FastRational const& b) const {
        if (wordPartValid() && b.wordPartValid()) {
            if (den == b.den) return (num > b.num) - (num < b.num);
            int64_t x = int64_t(num) * b.den, y = int64_t(b.num) * den;
            return (x > y) - (x < y);
        }
        return compareBig(b);
    }
    friend bool operator==(FastRational const& a, FastRational const& b) {
        if (a.wordPartValid() && b.wordPartValid()) return a.num == b.num && a.den == b.den;
        // A value held only in GMP form does not fit the word form.
        if (a.wordPartValid() != b.wordPartValid()) return false;
        return mpq_equal(a.mpq, b.mpq);
    }
    friend bool operator!=(FastRational const& a, FastRational const& b) { return !(a == b); }
    friend bool operator<(FastRational const& a, FastRational const& b) { return a.compare(b) < 0; }
    friend bool operator<=(FastRational const& a, FastRational const& b) { return a.compare(b) <= 0; }
    friend bool operator>(FastRational const& a, FastRational const& b) { return a.compare(b) > 0; }
    friend bool operator>=(FastRational const& a, FastRational const& b) { return a.compare(b) >= 0; }

    // Arithmetic. Division by zero throws std::domain_error.
    // a += b
    friend void additionAssign(FastRational& a, FastRational const& b) {
        if (b.isZero()) return;
        if (a.wordPartValid() && b.wordPartValid()) {
            int32_t n;
            uint32_t d;
            if (addWord(a.num, a.den, b.num, b.den, n, d)) return a.setWord(n, d);
        }
        addBig(a, a, b, false);
    }
    // dst = a * b; dst may be a or b.
    friend void multiplication(FastRational& dst, FastRational const& a, FastRational const& b) {
        if (a.isZero() || b.isZero()) return dst.setWord(0, 1);
        if (a.wordPartValid() && b.wordPartValid()) {
            int32_t n;
            uint32_t d;
            if (mulWord(a.num, a.den, b.num, b.den, false, n, d)) return dst.setWord(n, d);
        } else if (a.isOne()) {
            dst = b;
            return;
        } else if (b.isOne()) {
            dst = a;
            return;
        }
        mulBig(dst, a, b);
    }
    // a *= b
    friend void multiplicationAssign(FastRational& a, FastRational const& b) {
        if (a.isZero() || b.isZero()) return a.setWord(0, 1);
        if (a.wordPartValid() && b.wordPartValid()) {
            int32_t n;
            uint32_t d;
            // A product of magnitude 2^31 is left to GMP.
            if (mulWord(a.num, a.den, b.num, b.den, true, n, d)) return a.setWord(n, d);
        } else if (b.isOne()) {
            return;
        }
        mulBig(a, a, b);
    }
    // a /= b
    friend void divisionAssign(FastRational& a, FastRational const& b) {
        if (b.isZero()) divisionByZero();
        if (a.isZero()) return;
        if (a.wordPartValid() && b.wordPartValid()) {
            int32_t n;
            uint32_t d;
            // A quotient of magnitude 2^31 is left to GMP.
            if (divWord(a.num, a.den, b.num, b.den, true, n, d)) return a.setWord(n, d);
        }
        gmpOp(mpq_div, a, a, b);
    }

    // a += b * c in one step: the product need not fit the word form when the
    // sum does, and a GMP product goes to a per-thread scratch rational, not
    // to a pooled temporary. a may be b or c.
    friend void addMultiplied(FastRational& a, FastRational const& b, FastRational const& c) {
        if (b.isZero() || c.isZero()) return;
        if (a.wordPartValid() && b.wordPartValid() && c.wordPartValid()) {
            int32_t n;
            uint32_t d;
            if (addMulWord(a.num, a.den, b.num, b.den, c.num, c.den, n, d)) return a.setWord(n, d);
        }
        addMulBig(a, b, c);
    }

    FastRational& operator+=(FastRational const& b) {
        additionAssign(*this, b);
        return *this;
    }
    FastRational& operator-=(FastRational const& b) {
        if (b.isZero()) return *this;
        if (wordPartValid() && b.wordPartValid()) {
            int32_t n;
            uint32_t d;
            if (addWord(num, den, -int64_t(b.num), b.den, n, d)) {
                setWord(n, d);
                return *this;
            }
        }
        addBig(*this, *this, b, true);
        return *this;
    }
    FastRational& operator*=(FastRational const& b) {
        multiplicationAssign(*this, b);
        return *this;
    }
    FastRational& operator/=(FastRational const& b) {
        divisionAssign(*this, b);
        return *this;
    }

    friend FastRational operator+(FastRational const& a, FastRational const& b) {
        FastRational r;
        if (a.wordPartValid() && b.wordPartValid() && addWord(a.num, a.den, b.num, b.den, r.num, r.den)) return r;
        addBig(r, a, b, false);
        return r;
    }
    // this - b
    FastRational operator-(FastRational const& b) const {
        FastRational r;
        if (wordPartValid() && b.wordPartValid() && addWord(num, den, -int64_t(b.num), b.den, r.num, r.den)) return r;
        addBig(r, *this, b, true);
        return r;
    }
    // -this
    FastRational operator-() const {
        FastRational r;
        if (wordPartValid() && num != INT32_MIN) {
            r.num = -num;
            r.den = den;
            return r;
        }
        negateBig(r);
        return r;
    }
    friend FastRational operator*(FastRational const& a, FastRational const& b) {
        FastRational r;
        multiplication(r, a, b);
        return r;
    }
    friend FastRational operator/(FastRational const& a, FastRational const& b) {
        FastRational r;
        if (b.isZero()) divisionByZero();
        if (a.isZero()) return r;
        if (a.wordPartValid() && b.wordPartValid() && divWord(a.num, a.den, b.num, b.den, false, r.num, r.den))
            return r;
        gmpOp(mpq_div, r, a, b);
        return r;
    }
    // 1 / this; throws std::domain_error for 0.
    FastRational inverse() const { return FastRational(1) / *this; }

    // Integer functions with access to both forms (foundation/IntegerFunctions.h).
    friend FastRational gcd(FastRational const& a, FastRational const& b);
    friend FastRational lcm(FastRational const& a, FastRational const& b);
    friend FastRational fastrat_fdiv_q(FastRational const& n, FastRational const& d);
    friend FastRational divexact(FastRational const& n, FastRational const& d);
    friend struct FastRationalTestAccess;

private:
    static constexpr uint8_t wordValid = 1;   // num/den hold the value
    static constexpr uint8_t mpqAttached = 2; // mpq points to a pooled rational
    static constexpr uint8_t mpqValid = 4;    // the pooled rational holds the value

    mutable uint8_t state;
    int32_t num;
    uint32_t den;
    mutable mpq_ptr mpq;

    static uint32_t magnitude(int32_t x) { return x < 0 ? 0u - static_cast<uint32_t>(x) : static_cast<uint32_t>(x); }
    static uint64_t magnitude64(int64_t x) {
        return x < 0 ? uint64_t(0) - static_cast<uint64_t>(x) : static_cast<uint64_t>(x);
    }
    // The gcds of operands below smallGcdLimit, the common case of small
    // coefficients, are looked up.
    static constexpr uint32_t smallGcdLimit = 128;
    static const std::array<uint8_t, smallGcdLimit * smallGcdLimit> smallGcdTable;
    // Greatest common divisors on unsigned magnitudes; a zero operand gives
    // the other. Euclid's remainders: on the machines this runs on a 32-bit
    // division is short enough that the few remainder steps beat the many
    // data-dependent steps of the binary method (about a quarter faster on
    // random 31-bit operands). An operand 1 answers at once.
    static uint32_t gcd32(uint32_t a, uint32_t b) {
        if (a == 0 || b == 0) return a | b;
        if ((a | b) < smallGcdLimit) return smallGcdTable[a * smallGcdLimit + b];
        if (a == 1 || b == 1) return 1;
        while (b != 0) {
            uint32_t const r = a % b;
            a = b;
            b = r;
        }
        return a;
    }
    // One 64-bit remainder brings a wide a into 32 bits.
    static uint64_t gcdWide(uint64_t a, uint32_t b) {
        if (a <= UINT32_MAX) return gcd32(uint32_t(a), b);
        if (b <= 1) return b == 0 ? a : 1;
        return gcd32(b, static_cast<uint32_t>(a % b));
    }
    static bool store(int64_t n, uint64_t d, int32_t& rn, uint32_t& rd) {
        if (n < INT32_MIN || n > INT32_MAX || d > UINT32_MAX) return false;
        rn = static_cast<int32_t>(n);
        rd = static_cast<uint32_t>(d);
        return true;
    }
    // n/d divided by their common factor g, when it fits.
    static bool storeReduced(int64_t n, uint64_t d, uint64_t g, int32_t& rn, uint32_t& rd) {
        if (g != 1) {
            n /= static_cast<int64_t>(g);
            d /= g;
        }
        return store(n, d, rn, rd);
    }
    // (-1 if negative) * m / d, when it fits; strict refuses a magnitude of 2^31.
    static bool storeSigned(uint64_t m, uint64_t d, bool negative, bool strict, int32_t& rn, uint32_t& rd) {
        if (d > UINT32_MAX) return false;
        if (m <= uint64_t(INT32_MAX))
            rn = negative ? -static_cast<int32_t>(m) : static_cast<int32_t>(m);
        else if (negative && !strict && m == uint64_t(INT32_MAX) + 1)
            rn = INT32_MIN;
        else
            return false;
        rd = static_cast<uint32_t>(d);
        return true;
    }

    // rn/rd = an/ad + bn/bd when the reduced sum fits the word form. bn is
    // 64-bit so that a subtraction can pass the negation of INT32_MIN.
    static bool addWord(int32_t an, uint32_t ad, int64_t bn, uint32_t bd, int32_t& rn, uint32_t& rd) {
        if (bn == 0) return store(an, ad, rn, rd);
        if (an == 0) return store(bn, bd, rn, rd);
        int64_t n;
        if (ad == bd) {
            n = an + bn;
            if (n == 0) return store(0, 1, rn, rd);
            if (ad == 1) return store(n, 1, rn, rd);
            return storeReduced(n, ad, gcdWide(magnitude64(n), ad), rn, rd);
        }
        // With one denominator 1 the sum is already reduced.
        if (bd == 1) {
            if (__builtin_mul_overflow(bn, int64_t(ad), &n) || __builtin_add_overflow(n, int64_t(an), &n)) return false;
            return store(n, ad, rn, rd);
        }
        if (ad == 1) {
            if (__builtin_add_overflow(int64_t(an) * bd, bn, &n)) return false;
            return store(n, bd, rn, rd);
        }
        uint32_t o = gcd32(ad, bd);
        if (o == 1) {
            // Coprime denominators: the sum is reduced, and its denominator
            // ad * bd is too big whenever it passes 32 bits.
            uint64_t d = uint64_t(ad) * bd;
            if (d > UINT32_MAX) return false;
            int64_t q;
            if (__builtin_mul_overflow(bn, int64_t(ad), &q) || __builtin_add_overflow(int64_t(an) * bd, q, &n))
                return false;
            return store(n, d, rn, rd);
        }
        uint32_t ado = ad / o, bdo = bd / o;
        int64_t q;
        if (__builtin_mul_overflow(bn, int64_t(ado), &q) || __builtin_add_overflow(int64_t(an) * bdo, q, &n))
            return false;
        if (n == 0) return store(0, 1, rn, rd);
        // n shares no factor with ad/o or bd/o, so only o can divide it.
        return storeReduced(n, uint64_t(ad) * bdo, gcdWide(magnitude64(n), o), rn, rd);
    }
    // rn/rd = an/ad * bn/bd for non-zero operands, cross-reduced first, when
    // the product fits.
    static bool mulWord(int32_t an, uint32_t ad, int32_t bn, uint32_t bd, bool strict, int32_t& rn, uint32_t& rd) {
        uint32_t ma = magnitude(an), mb = magnitude(bn);
        if (bd != 1) {
            uint32_t g = gcd32(ma, bd);
            if (g != 1) ma /= g, bd /= g;
        }
        if (ad != 1) {
            uint32_t g = gcd32(mb, ad);
            if (g != 1) mb /= g, ad /= g;
        }
        return storeSigned(uint64_t(ma) * mb, uint64_t(ad) * bd, (an < 0) != (bn < 0), strict, rn, rd);
    }
    // rn/rd = (an/ad) / (bn/bd) for non-zero operands, under the same test.
    static bool divWord(int32_t an, uint32_t ad, int32_t bn, uint32_t bd, bool strict, int32_t& rn, uint32_t& rd) {
        uint32_t ma = magnitude(an), mb = magnitude(bn);
        uint32_t f = gcd32(ma, mb);
        if (f != 1) ma /= f, mb /= f;
        if (ad != 1 && bd != 1) {
            uint32_t l = gcd32(ad, bd);
            if (l != 1) ad /= l, bd /= l;
        }
        return storeSigned(uint64_t(ma) * bd, uint64_t(mb) * ad, (an < 0) != (bn < 0), strict, rn, rd);
    }

    // rn/rd = an/ad + (bn/bd)·(cn/cd) for non-zero b and c, when the reduced
    // result fits. The product is exact in 64 bits; when it does not fit the
    // word form itself the sum is formed in 128 bits.
    static bool addMulWord(int32_t an, uint32_t ad, int32_t bn, uint32_t bd, int32_t cn, uint32_t cd, int32_t& rn,
                           uint32_t& rd) {
        uint32_t mb = magnitude(bn), mc = magnitude(cn);
        if (cd != 1) {
            uint32_t g = gcd32(mb, cd);
            if (g != 1) mb /= g, cd /= g;
        }
        if (bd != 1) {
            uint32_t g = gcd32(mc, bd);
            if (g != 1) mc /= g, bd /= g;
        }
        uint64_t const pm = uint64_t(mb) * mc, pd = uint64_t(bd) * cd;
        bool const negative = (bn < 0) != (cn < 0);
        if (pm <= uint64_t(INT32_MAX) && pd <= UINT32_MAX)
            return addWord(an, ad, negative ? -int64_t(pm) : int64_t(pm), uint32_t(pd), rn, rd);
        return addWide(an, ad, pm, pd, negative, rn, rd);
    }
    // rn/rd = an/ad + (-1 if negative)·pm/pd, both fractions reduced, when the
    // reduced sum fits.
    static bool addWide(int32_t an, uint32_t ad, uint64_t pm, uint64_t pd, bool negative, int32_t& rn, uint32_t& rd);

    // A word-form result; an attached rational stays attached, now stale.
    void setWord(int32_t n, uint32_t d) {
        num = n;
        den = d;
        state = static_cast<uint8_t>((state & ~mpqValid) | wordValid);
    }

    // Out-of-line GMP paths.
    void setBigSigned(long x);
    void setBigUnsigned(unsigned long x);
    void copyBig(FastRational const& o);
    void attach() const;
    void makeMpqValid() const;
    // After a GMP result (state 6): copies a fitting value into the word form.
    void demote();
    // dst = op(a, b) in GMP; dst may be a or b.
    static void gmpOp(void (*op)(mpq_ptr, mpq_srcptr, mpq_srcptr), FastRational& dst, FastRational const& a,
                      FastRational const& b);
    void negateBig(FastRational& r) const;
    // dst = a + b (a - b when subtract) in GMP; dst may be a or b.
    static void addBig(FastRational& dst, FastRational const& a, FastRational const& b, bool subtract);
    // dst = a * b in GMP for non-zero a and b; dst may be a or b.
    static void mulBig(FastRational& dst, FastRational const& a, FastRational const& b);
    // dst takes the canonical n/d (swapped in, so n and d get dst's old limbs).
    static void takeResult(FastRational& dst, mpz_ptr n, mpz_ptr d);
    // a += b * c in GMP.
    static void addMulBig(FastRational& a, FastRational const& b, FastRational const& c);
    // The same operations on operands whose integers are below 2^128, in
    // machine arithmetic; false, with nothing written, when an intermediate
    // would not fit (the GMP path then computes the result).
    static bool addMulWide(FastRational& a, FastRational const& b, FastRational const& c);
    static bool mulWide(FastRational& dst, FastRational const& a, FastRational const& b);
    static bool addWideValues(FastRational& dst, FastRational const& a, FastRational const& b, bool subtract);
    // dst takes the canonical (-1 if negative)·n/d.
    static bool storeWide(FastRational& dst, unsigned __int128 n, unsigned __int128 d, bool negative);
    int compareBig(FastRational const& b) const;
    uint32_t hashBig() const;
    [[noreturn]] static void divisionByZero();
};

inline FastRational::mpqPool FastRational::pool;

// Namespace-scope declarations of the in-place operations, so that qualified
// calls find them.
void additionAssign(FastRational& a, FastRational const& b);
void multiplication(FastRational& dst, FastRational const& a, FastRational const& b);
void multiplicationAssign(FastRational& a, FastRational const& b);
void divisionAssign(FastRational& a, FastRational const& b);
void addMultiplied(FastRational& a, FastRational const& b, FastRational const& c);

} // namespace tallisk
