#include "foundation/FastRational.h"

#include "foundation/Exceptions.h"

#include <cxxabi.h>

#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <type_traits>

extern "C" void* __dso_handle; // this library's handle, which thread-exit callbacks keep loaded

namespace tallisk {

namespace {

// The GMP value fits the word form: numerator in int32, denominator in uint32.
bool fitsWord(mpq_srcptr q) {
    mpz_srcptr d = mpq_denref(q);
    return mpz_fits_sint_p(mpq_numref(q)) && mpz_sizeinbase(d, 2) <= 32;
}

constexpr std::array<uint8_t, 128 * 128> makeSmallGcdTable() {
    std::array<uint8_t, 128 * 128> t{};
    for (uint32_t i = 0; i < 128; ++i)
        for (uint32_t j = 0; j < 128; ++j) {
            uint32_t a = i, b = j;
            while (b != 0) {
                uint32_t r = a % b;
                a = b;
                b = r;
            }
            t[i * 128 + j] = static_cast<uint8_t>(a);
        }
    return t;
}

std::string mpzText(mpz_srcptr z) {
    std::string s(mpz_sizeinbase(z, 10) + 2, '\0');
    mpz_get_str(&s[0], 10, z);
    s.resize(std::char_traits<char>::length(s.c_str()));
    return s;
}

} // namespace

// Computed at compile time, so it is ready before any static initialiser runs.
const std::array<uint8_t, 128 * 128> FastRational::smallGcdTable = makeSmallGcdTable();

FastRational::FastRational(int n, unsigned d) : state(wordValid), num(0), den(1), mpq(nullptr) {
    if (d == 0) throw std::domain_error("FastRational: zero denominator");
    if (n == 0) return;
    uint32_t g = gcd32(magnitude(n), d);
    num = static_cast<int32_t>(int64_t(n) / int64_t(g));
    den = d / g;
}

FastRational::FastRational(mpz_srcptr z) : state(wordValid), num(0), den(1), mpq(nullptr) {
    if (mpz_fits_sint_p(z)) {
        num = static_cast<int32_t>(mpz_get_si(z));
        return;
    }
    attach();
    mpz_set(mpq_numref(mpq), z);
    mpz_set_ui(mpq_denref(mpq), 1);
    state = mpqAttached | mpqValid;
}

FastRational::FastRational(char const* text, int base) : state(wordValid), num(0), den(1), mpq(nullptr) {
    if (text == nullptr) throw ApiException("Invalid rational number: null text");
    if (base != 0 && (base < 2 || base > 62))
        throw ApiException("Invalid base for a rational number: " + std::to_string(base));
    attach();
    // mpq_set_str leaves the value undefined on bad text, and a zero
    // denominator would make canonicalisation divide by zero.
    if (mpq_set_str(mpq, text, base) != 0 || mpz_sgn(mpq_denref(mpq)) == 0) {
        pool.release(mpq);
        mpq = nullptr;
        state = wordValid;
        throw ApiException(std::string("Invalid rational number: ") + text);
    }
    mpq_canonicalize(mpq);
    if (fitsWord(mpq)) {
        num = static_cast<int32_t>(mpz_get_si(mpq_numref(mpq)));
        den = static_cast<uint32_t>(mpz_get_ui(mpq_denref(mpq)));
        pool.release(mpq);
        mpq = nullptr;
        state = wordValid;
    } else {
        state = mpqAttached | mpqValid;
    }
}

void FastRational::setBigSigned(long x) {
    attach();
    mpq_set_si(mpq, x, 1);
    state = mpqAttached | mpqValid;
}

void FastRational::setBigUnsigned(unsigned long x) {
    attach();
    mpq_set_ui(mpq, x, 1);
    state = mpqAttached | mpqValid;
}

void FastRational::copyBig(FastRational const& o) {
    attach();
    mpq_set(mpq, o.mpq);
    state = mpqAttached | mpqValid;
}

void FastRational::attach() const {
    if (state & mpqAttached) return;
    mpq = pool.alloc();
    state |= mpqAttached;
}

void FastRational::makeMpqValid() const {
    attach();
    // The word form is canonical, so no canonicalisation is needed.
    mpz_set_si(mpq_numref(mpq), num);
    mpz_set_ui(mpq_denref(mpq), den);
    state |= mpqValid;
}

void FastRational::demote() {
    if (!fitsWord(mpq)) return;
    num = static_cast<int32_t>(mpz_get_si(mpq_numref(mpq)));
    den = static_cast<uint32_t>(mpz_get_ui(mpq_denref(mpq)));
    state = wordValid | mpqAttached | mpqValid;
}

void FastRational::gmpOp(void (*op)(mpq_ptr, mpq_srcptr, mpq_srcptr), FastRational& dst, FastRational const& a,
                         FastRational const& b) {
    a.ensure_mpq_valid();
    b.ensure_mpq_valid();
    dst.attach();
    op(dst.mpq, a.mpq, b.mpq);
    dst.state = mpqAttached | mpqValid;
    dst.demote();
}

bool FastRational::addWide(int32_t an, uint32_t ad, uint64_t pm, uint64_t pd, bool negative, int32_t& rn,
                           uint32_t& rd) {
    using u128 = unsigned __int128;
    // The product alone does not fit, so neither does the sum with 0.
    if (an == 0) return false;
    // With g = gcd(ad, pd): an/ad + p/pd = (an·(pd/g) ± pm·(ad/g)) / (ad·(pd/g)),
    // and only factors of g can divide both (the fractions are reduced).
    uint64_t const g = gcdWide(pd, ad);
    uint64_t const pdg = pd / g, adg = ad / g;
    u128 const left = u128(magnitude(an)) * pdg; // below 2^95
    u128 const right = u128(pm) * adg;           // below 2^94
    bool const leftNegative = an < 0;
    u128 m;
    bool resultNegative;
    if (leftNegative == negative) {
        m = left + right;
        resultNegative = negative;
    } else if (left >= right) {
        m = left - right;
        resultNegative = leftNegative;
    } else {
        m = right - left;
        resultNegative = negative;
    }
    if (m == 0) return store(0, 1, rn, rd);
    u128 d = u128(adg) * pd; // ad·pd/g, below 2^96
    if (g != 1) {
        uint64_t const h = gcd32(static_cast<uint32_t>(g), static_cast<uint32_t>(m % g));
        if (h != 1) {
            m /= h;
            d /= h;
        }
    }
    if (d > UINT32_MAX || m > u128(INT32_MAX) + (resultNegative ? 1 : 0)) return false;
    rn = resultNegative ? static_cast<int32_t>(-static_cast<int64_t>(m)) : static_cast<int32_t>(m);
    rd = static_cast<uint32_t>(d);
    return true;
}

namespace {

bool isOneZ(mpz_srcptr x) { return mpz_size(x) == 1 && mpz_sgn(x) > 0 && mpz_getlimbn(x, 0) == 1; }

// The value of a positive integer that fits one limb, or 0 when it needs
// more (denominators are never 0, so 0 means "wide").
mp_limb_t limbOf(mpz_srcptr x) { return mpz_size(x) == 1 ? mpz_getlimbn(x, 0) : 0; }

mp_limb_t gcdLimbs(mp_limb_t a, mp_limb_t b) {
    while (b != 0) {
        mp_limb_t const r = a % b;
        a = b;
        b = r;
    }
    return a;
}

// gcd(x, d) for a non-zero x and a one-limb d.
mp_limb_t gcdWithLimb(mpz_srcptr x, mp_limb_t d) { return d == 1 ? 1 : mpz_gcd_ui(nullptr, x, d); }

// The numerator and denominator of one operand as GMP integers: views of the
// attached rational, or read-only views over the word form's limbs (no pooled
// rational, no copy). A view points into itself: it is not copied.
struct Parts {
    mpz_srcptr n;
    mpz_srcptr d;
    mp_limb_t limbs[2];
    __mpz_struct words[2];

    Parts(bool word, int32_t num, uint32_t den, mpq_srcptr q) {
        if (!word) {
            n = mpq_numref(q);
            d = mpq_denref(q);
            return;
        }
        limbs[0] = num < 0 ? mp_limb_t(0) - mp_limb_t(int64_t(num)) : mp_limb_t(num);
        limbs[1] = den;
        // The layout GMP's MPZ_ROINIT_N initialises: alloc 0 (read-only), size, limbs.
        words[0] = __mpz_struct{0, num < 0 ? -1 : num > 0 ? 1 : 0, &limbs[0]};
        words[1] = __mpz_struct{0, 1, &limbs[1]};
        n = &words[0];
        d = &words[1];
    }
    Parts(Parts const&) = delete;
    Parts& operator=(Parts const&) = delete;

    // +1 or -1 when the value is 1 or -1, else 0.
    int unit() const {
        if (!isOneZ(d) || mpz_size(n) != 1 || mpz_getlimbn(n, 0) != 1) return 0;
        return mpz_sgn(n);
    }
};

// Scratch integers of the GMP paths, one set per thread; they keep their
// limbs, so the paths allocate only when a result outgrows them. i holds the
// results of the integer functions (FastRational::temp).
struct Scratch {
    mpz_class g, h, pn, pd, rn, rd, t, i, r;
};

// The calling thread's scratch. The plain pointer is read without the guard
// a thread-local object with a constructor needs on every access.
thread_local Scratch* threadScratch = nullptr;

// The set lives in storage that is never destroyed, so that arithmetic in a
// destructor that runs after the thread's thread-locals (or, in the main
// thread, in a static's destructor) finds it valid. At thread exit its limbs
// are freed and it is left empty; a later use registers the release again.
thread_local std::aligned_storage_t<sizeof(Scratch), alignof(Scratch)> scratchStorage;
thread_local bool scratchBuilt = false;

void releaseThreadScratch(void* p) {
    Scratch* const s = static_cast<Scratch*>(p);
    s->~Scratch();
    new (s) Scratch; // empty integers hold no limbs
    threadScratch = nullptr;
}

[[gnu::noinline]] Scratch& makeThreadScratch() {
    Scratch* const s = reinterpret_cast<Scratch*>(&scratchStorage);
    if (!scratchBuilt) {
        new (s) Scratch;
        scratchBuilt = true;
    }
    // Registered as the destructor of a thread-local is.
    __cxxabiv1::__cxa_thread_atexit(releaseThreadScratch, s, &__dso_handle);
    threadScratch = s;
    return *s;
}

Scratch& scratchOfThread() {
    Scratch* const s = threadScratch;
    return s != nullptr ? *s : makeThreadScratch();
}

// Defined with the two-word path below.
bool divExactTwoLimbs(mpz_ptr r, mpz_srcptr x, mpz_srcptr g);
void gcdOfIntegers(mpz_ptr g, mpz_srcptr x, mpz_srcptr y, Scratch& s);

// r = x / g for a g known to divide x.
void divExact(mpz_ptr r, mpz_srcptr x, mpz_srcptr g) {
    if (mp_limb_t const l = limbOf(g))
        mpz_divexact_ui(r, x, l);
    else if (!divExactTwoLimbs(r, x, g))
        mpz_divexact(r, x, g);
}

// r += (-1 if negative)·x·y, y one limb.
void addProductLimb(mpz_ptr r, mpz_srcptr x, mp_limb_t y, bool negative) {
    if (negative)
        mpz_submul_ui(r, x, y);
    else
        mpz_addmul_ui(r, x, y);
}

// n/d = b·c for non-zero canonical b and c, canonical: each numerator is
// reduced against the other factor's denominator.
void multiplyFractions(mpz_srcptr bn, mpz_srcptr bd, mpz_srcptr cn, mpz_srcptr cd, Scratch& s) {
    mpz_ptr const n = s.pn.get_mpz_t(), d = s.pd.get_mpz_t();
    mp_limb_t const bdl = limbOf(bd), cdl = limbOf(cd);
    if (bdl != 0 && cdl != 0) {
        // One-limb denominators: the common factors are one limb too.
        mp_limb_t const g1 = gcdWithLimb(bn, cdl), g2 = gcdWithLimb(cn, bdl);
        if (g1 == 1 && g2 == 1) {
            mpz_mul(n, bn, cn);
        } else if (g2 == 1) {
            mpz_divexact_ui(n, bn, g1);
            mpz_mul(n, n, cn);
        } else if (g1 == 1) {
            mpz_divexact_ui(n, cn, g2);
            mpz_mul(n, n, bn);
        } else {
            mpz_divexact_ui(n, bn, g1);
            mpz_divexact_ui(s.t.get_mpz_t(), cn, g2);
            mpz_mul(n, n, s.t.get_mpz_t());
        }
        mpz_set_ui(d, bdl / g2);
        mpz_mul_ui(d, d, cdl / g1);
        return;
    }
    mpz_ptr const g1 = s.g.get_mpz_t(), g2 = s.h.get_mpz_t(), t = s.t.get_mpz_t();
    gcdOfIntegers(g1, bn, cd, s);
    gcdOfIntegers(g2, cn, bd, s);
    divExact(n, bn, g1);
    divExact(t, cn, g2);
    mpz_mul(n, n, t);
    divExact(d, bd, g2);
    divExact(t, cd, g1);
    mpz_mul(d, d, t);
}

// rn/rd = an/ad + (-1 if negative)·pn/pd for canonical operands, canonical.
// Only a common factor g of the denominators can divide the sum's numerator
// and denominator, so with a denominator 1 on either side no gcd is needed,
// and otherwise the one gcd is against g.
void addFractions(mpz_srcptr an, mpz_srcptr ad, mpz_srcptr pn, mpz_srcptr pd, bool negative, Scratch& s) {
    mpz_ptr const rn = s.rn.get_mpz_t(), rd = s.rd.get_mpz_t();
    if (mpz_sgn(an) == 0) {
        if (negative)
            mpz_neg(rn, pn);
        else
            mpz_set(rn, pn);
        mpz_set(rd, pd);
        return;
    }
    mp_limb_t const adl = limbOf(ad), pdl = limbOf(pd);
    if (adl == 1 && pdl == 1) {
        if (negative)
            mpz_sub(rn, an, pn);
        else
            mpz_add(rn, an, pn);
        mpz_set_ui(rd, 1);
        return;
    }
    if (pdl == 1) {
        // (an ± pn·ad) / ad, reduced since an and ad are coprime.
        mpz_set(rn, an);
        if (adl != 0)
            addProductLimb(rn, pn, adl, negative);
        else if (negative)
            mpz_submul(rn, pn, ad);
        else
            mpz_addmul(rn, pn, ad);
        mpz_set(rd, ad);
        return;
    }
    if (adl == 1) {
        // (an·pd ± pn) / pd, reduced for the same reason.
        mpz_mul(rn, an, pd);
        if (negative)
            mpz_sub(rn, rn, pn);
        else
            mpz_add(rn, rn, pn);
        mpz_set(rd, pd);
        return;
    }
    if (adl != 0 && pdl != 0) {
        mp_limb_t const g = gcdLimbs(adl, pdl);
        // rn = an·(pd/g) ± pn·(ad/g).
        mpz_mul_ui(rn, an, pdl / g);
        addProductLimb(rn, pn, adl / g, negative);
        if (mpz_sgn(rn) == 0) {
            mpz_set_ui(rd, 1);
            return;
        }
        mp_limb_t const h = g == 1 ? 1 : mpz_gcd_ui(nullptr, rn, g);
        if (h != 1) mpz_divexact_ui(rn, rn, h);
        // rd = (ad/g)·(pd/h).
        mpz_set_ui(rd, adl / g);
        mpz_mul_ui(rd, rd, pdl / h);
        return;
    }
    mpz_ptr const g = s.g.get_mpz_t(), h = s.h.get_mpz_t(), t = s.t.get_mpz_t();
    gcdOfIntegers(g, ad, pd, s);
    divExact(h, pd, g);
    mpz_mul(rn, an, h);
    divExact(t, ad, g);
    if (negative)
        mpz_submul(rn, pn, t);
    else
        mpz_addmul(rn, pn, t);
    if (mpz_sgn(rn) == 0) {
        mpz_set_ui(rd, 1);
        return;
    }
    // rd = (ad/g)·(pd/h') with h' = gcd(rn, g); t holds ad/g.
    if (isOneZ(g))
        mpz_set_ui(h, 1);
    else if (mp_limb_t const gl = limbOf(g))
        mpz_set_ui(h, mpz_gcd_ui(nullptr, rn, gl));
    else
        gcdOfIntegers(h, rn, g, s);
    if (!isOneZ(h)) {
        divExact(rn, rn, h);
        divExact(g, pd, h);
        mpz_mul(rd, t, g);
    } else {
        mpz_mul(rd, t, pd);
    }
}

// ---- two-word path ----
//
// Most values past the word form still have numerators and denominators
// below 2^128 (two limbs), and GMP's integer layer costs more there than the
// arithmetic itself. Such operands are computed on unsigned __int128 with
// the same reduced formulas as the GMP paths; whenever an intermediate could
// pass 128 bits the caller falls back to GMP, so results are identical.

using u128 = unsigned __int128;

// A value as sign and magnitudes, numerator and denominator below 2^128.
struct Wide {
    u128 n; // magnitude of the numerator
    u128 d; // denominator, positive
    bool negative;
};

uint64_t low(u128 x) { return static_cast<uint64_t>(x); }
uint64_t high(u128 x) { return static_cast<uint64_t>(x >> 64); }

// Number of significant bits; 0 for 0.
unsigned bitLength(u128 x) {
    if (uint64_t const h = high(x)) return 128u - static_cast<unsigned>(__builtin_clzll(h));
    if (uint64_t const l = low(x)) return 64u - static_cast<unsigned>(__builtin_clzll(l));
    return 0;
}

unsigned trailingZeros(u128 x) {
    uint64_t const l = low(x);
    return l != 0 ? static_cast<unsigned>(__builtin_ctzll(l)) : 64u + static_cast<unsigned>(__builtin_ctzll(high(x)));
}

// x / y, with word division when both fit a word.
u128 divide(u128 x, u128 y) { return (high(x) | high(y)) == 0 ? u128(low(x) / low(y)) : x / y; }

// x mod y for a non-zero word y. A two-word x takes one division of a
// dividend whose high word is first brought below y, so it cannot overflow.
uint64_t remainderByWord(u128 x, uint64_t y) {
    uint64_t hi = high(x);
    uint64_t const lo = low(x);
    if (hi == 0) return lo % y;
    hi %= y;
#if defined(__x86_64__)
    uint64_t q, r;
    __asm__("divq %4" : "=a"(q), "=d"(r) : "a"(lo), "d"(hi), "rm"(y));
    (void)q;
    return r;
#else
    return static_cast<uint64_t>(((u128(hi) << 64) | lo) % y);
#endif
}

// gcd(x, y) for non-zero x and a non-zero word y. The denominators met here
// are mostly tiny or powers of two, where a call into GMP's word gcd cost
// several times the arithmetic: a power of two is a shift, one remainder
// brings x below y, and what is left is Euclid's steps on 32 bits or binary
// steps on 64.
uint64_t gcdWithWord(u128 x, uint64_t y) {
    if (y == 1 || x == 1) return 1;
    if ((y & (y - 1)) == 0) {
        unsigned const tz = trailingZeros(x), ty = static_cast<unsigned>(__builtin_ctzll(y));
        return uint64_t(1) << (tz < ty ? tz : ty);
    }
    uint64_t a = y, b = remainderByWord(x, y);
    if (b == 0) return y;
    if (a <= UINT32_MAX) {
        uint32_t c = static_cast<uint32_t>(a), d = static_cast<uint32_t>(b);
        while (d != 0) {
            uint32_t const r = c % d;
            c = d;
            d = r;
        }
        return c;
    }
    unsigned const shift = static_cast<unsigned>(__builtin_ctzll(a | b));
    a >>= __builtin_ctzll(a);
    do {
        b >>= __builtin_ctzll(b);
        if (a > b) std::swap(a, b);
        b -= a;
    } while (b != 0);
    return a << shift;
}

// gcd on two-limb magnitudes; a zero operand gives the other. Binary steps
// until one operand fits a word, then the word gcd.
u128 gcdTwoLimbs(u128 a, u128 b) {
    if (a == 0 || b == 0) return a | b;
    if (high(b) == 0) return gcdWithWord(a, low(b));
    if (high(a) == 0) return gcdWithWord(b, low(a));
    unsigned const shift = trailingZeros(a | b);
    a >>= trailingZeros(a);
    b >>= trailingZeros(b);
    while (true) {
        // Both odd.
        if (a > b) std::swap(a, b);
        if (high(a) == 0) return u128(gcdWithWord(b, low(a))) << shift;
        b -= a;
        if (b == 0) return a << shift;
        b >>= trailingZeros(b);
    }
}

// Reads an integer of at most two limbs; false when it has more.
inline bool readMagnitude(mpz_srcptr z, u128& m) {
    int const n = z->_mp_size < 0 ? -z->_mp_size : z->_mp_size;
    if (n > 2) return false;
    mp_limb_t const* limbs = z->_mp_d;
    m = n == 0 ? 0 : n == 1 ? u128(limbs[0]) : (u128(limbs[1]) << 64) | limbs[0];
    return true;
}

inline bool readWide(bool word, int32_t num, uint32_t den, mpq_srcptr q, Wide& w) {
    if (word) {
        w.negative = num < 0;
        w.n = num < 0 ? u128(uint32_t(0) - static_cast<uint32_t>(num)) : u128(static_cast<uint32_t>(num));
        w.d = den;
        return true;
    }
    w.negative = mpq_numref(q)->_mp_size < 0;
    return readMagnitude(mpq_numref(q), w.n) && readMagnitude(mpq_denref(q), w.d);
}

void writeMagnitude(mpz_ptr z, u128 m, bool negative) {
    int const n = high(m) != 0 ? 2 : low(m) != 0 ? 1 : 0;
    // Room for two limbs is kept once there, so this rarely reallocates.
    mp_limb_t* limbs = z->_mp_alloc >= 2 ? z->_mp_d : mpz_limbs_write(z, 2);
    limbs[0] = low(m);
    limbs[1] = high(m);
    z->_mp_size = negative ? -n : n;
}

// Integers of the GMP paths mostly have two or three limbs, where GMP's own
// gcd and exact division cost several times their arithmetic. Operands of at
// most two limbs are computed here; one longer operand is first brought
// below a shorter one of at most two limbs by one GMP remainder.

bool divExactTwoLimbs(mpz_ptr r, mpz_srcptr x, mpz_srcptr g) {
    u128 a, b;
    if (!readMagnitude(x, a) || !readMagnitude(g, b)) return false;
    writeMagnitude(r, divide(a, b), (x->_mp_size < 0) != (g->_mp_size < 0));
    return true;
}

// g = gcd(x, y), non-negative, for non-zero x and y.
void gcdOfIntegers(mpz_ptr g, mpz_srcptr x, mpz_srcptr y, Scratch& s) {
    u128 a, b;
    bool const shortX = readMagnitude(x, a), shortY = readMagnitude(y, b);
    if (shortX && shortY) {
        writeMagnitude(g, gcdTwoLimbs(a, b), false);
        return;
    }
    if (!shortX && !shortY) {
        mpz_gcd(g, x, y);
        return;
    }
    // gcd(long, short) = gcd(short, long mod short); the remainder is below
    // the short operand, so it has at most two limbs.
    mpz_srcptr const longer = shortX ? y : x;
    mpz_srcptr const shorter = shortX ? x : y;
    u128 const m = shortX ? a : b;
    mpz_ptr const r = s.r.get_mpz_t();
    mpz_tdiv_r(r, longer, shorter);
    u128 rem = 0;
    readMagnitude(r, rem);
    writeMagnitude(g, gcdTwoLimbs(m, rem), false);
}

// p = b·c for non-zero canonical b and c, canonical; false when a part would
// pass 128 bits.
bool multiplyWide(Wide const& b, Wide const& c, Wide& p) {
    u128 bn = b.n, bd = b.d, cn = c.n, cd = c.d;
    if (cd != 1) {
        u128 const g = gcdTwoLimbs(bn, cd);
        if (g != 1) bn = divide(bn, g), cd = divide(cd, g);
    }
    if (bd != 1) {
        u128 const g = gcdTwoLimbs(cn, bd);
        if (g != 1) cn = divide(cn, g), bd = divide(bd, g);
    }
    if (bitLength(bn) + bitLength(cn) > 128 || bitLength(bd) + bitLength(cd) > 128) return false;
    p.n = bn * cn;
    p.d = bd * cd;
    p.negative = b.negative != c.negative;
    return true;
}

// gcd(x, y) for denominators x and y. Denominators met in one sum are
// mostly equal or one a multiple of the other (powers of ten, one wide
// coefficient's factor), so a remainder of the larger by the smaller comes
// first; it is also Euclid's first step when neither divides the other.
u128 commonFactorOfDenominators(u128 x, u128 y) {
    if (x == 1 || y == 1) return 1;
    if (x == y) return x;
    if (x > y) std::swap(x, y);
    u128 const r = (high(x) | high(y)) == 0 ? u128(low(y) % low(x)) : y % x;
    return r == 0 ? x : gcdTwoLimbs(x, r);
}

// r = a + p for canonical a and p, canonical; false when an intermediate
// would pass 128 bits. Only a common factor g of the denominators can divide
// the sum's numerator and denominator.
bool addWideFractions(Wide const& a, Wide const& p, Wide& r) {
    if (a.n == 0 || p.n == 0) {
        r = a.n == 0 ? p : a;
        return true;
    }
    u128 const g = commonFactorOfDenominators(a.d, p.d);
    u128 const adg = g == 1 ? a.d : divide(a.d, g);
    u128 pd = g == 1 ? p.d : divide(p.d, g);
    // Each product below 2^127, so that their sum fits.
    if (bitLength(a.n) + bitLength(pd) > 127 || bitLength(p.n) + bitLength(adg) > 127) return false;
    u128 const left = a.n * pd, right = p.n * adg;
    u128 m;
    if (a.negative == p.negative) {
        m = left + right;
        r.negative = a.negative;
    } else if (left >= right) {
        m = left - right;
        r.negative = a.negative;
    } else {
        m = right - left;
        r.negative = p.negative;
    }
    if (m == 0) {
        r = Wide{0, 1, false};
        return true;
    }
    pd = p.d;
    if (g != 1) {
        u128 const h = gcdTwoLimbs(m, g);
        if (h != 1) m = divide(m, h), pd = divide(pd, h);
    }
    if (bitLength(adg) + bitLength(pd) > 128) return false;
    r.n = m;
    r.d = adg * pd;
    return true;
}

} // namespace

bool FastRational::storeWide(FastRational& dst, u128 n, u128 d, bool negative) {
    // The states are those of a GMP result: both forms when it fits a word.
    dst.attach();
    writeMagnitude(mpq_numref(dst.mpq), n, negative);
    writeMagnitude(mpq_denref(dst.mpq), d, false);
    dst.state = mpqAttached | mpqValid;
    if (d <= UINT32_MAX && n <= u128(INT32_MAX) + (negative ? 1 : 0)) {
        int64_t const m = static_cast<int64_t>(n);
        dst.num = static_cast<int32_t>(negative ? -m : m);
        dst.den = static_cast<uint32_t>(d);
        dst.state |= wordValid;
    }
    return true;
}

bool FastRational::addMulWide(FastRational& a, FastRational const& b, FastRational const& c) {
    Wide wa, wb, wc, p, r;
    if (!readWide(a.wordPartValid(), a.num, a.den, a.mpq, wa) ||
        !readWide(b.wordPartValid(), b.num, b.den, b.mpq, wb) || !readWide(c.wordPartValid(), c.num, c.den, c.mpq, wc))
        return false;
    if (!multiplyWide(wb, wc, p) || !addWideFractions(wa, p, r)) return false;
    return storeWide(a, r.n, r.d, r.negative);
}

bool FastRational::mulWide(FastRational& dst, FastRational const& a, FastRational const& b) {
    Wide wa, wb, p;
    if (!readWide(a.wordPartValid(), a.num, a.den, a.mpq, wa) || !readWide(b.wordPartValid(), b.num, b.den, b.mpq, wb))
        return false;
    if (!multiplyWide(wa, wb, p)) return false;
    return storeWide(dst, p.n, p.d, p.negative);
}

bool FastRational::addWideValues(FastRational& dst, FastRational const& a, FastRational const& b, bool subtract) {
    Wide wa, wb, r;
    if (!readWide(a.wordPartValid(), a.num, a.den, a.mpq, wa) || !readWide(b.wordPartValid(), b.num, b.den, b.mpq, wb))
        return false;
    if (subtract && wb.n != 0) wb.negative = !wb.negative;
    if (!addWideFractions(wa, wb, r)) return false;
    return storeWide(dst, r.n, r.d, r.negative);
}

// Bound to the thread's scratch, which outlives every destructor of the thread.
thread_local mpz_class& FastRational::temp = scratchOfThread().i;

// The result in the scratch becomes dst's value; every operand has been read.
void FastRational::takeResult(FastRational& dst, mpz_ptr n, mpz_ptr d) {
    dst.attach();
    mpz_swap(mpq_numref(dst.mpq), n);
    mpz_swap(mpq_denref(dst.mpq), d);
    dst.state = mpqAttached | mpqValid;
    dst.demote();
}

void FastRational::addBig(FastRational& dst, FastRational const& a, FastRational const& b, bool subtract) {
    if (addWideValues(dst, a, b, subtract)) return;
    Scratch& s = scratchOfThread();
    {
        Parts const pa(a.wordPartValid(), a.num, a.den, a.mpq);
        Parts const pb(b.wordPartValid(), b.num, b.den, b.mpq);
        addFractions(pa.n, pa.d, pb.n, pb.d, subtract, s);
    }
    takeResult(dst, s.rn.get_mpz_t(), s.rd.get_mpz_t());
}

void FastRational::mulBig(FastRational& dst, FastRational const& a, FastRational const& b) {
    if (mulWide(dst, a, b)) return;
    Scratch& s = scratchOfThread();
    {
        Parts const pa(a.wordPartValid(), a.num, a.den, a.mpq);
        Parts const pb(b.wordPartValid(), b.num, b.den, b.mpq);
        multiplyFractions(pa.n, pa.d, pb.n, pb.d, s);
    }
    takeResult(dst, s.pn.get_mpz_t(), s.pd.get_mpz_t());
}

void FastRational::addMulBig(FastRational& a, FastRational const& b, FastRational const& c) {
    if (addMulWide(a, b, c)) return;
    Scratch& s = scratchOfThread();
    {
        Parts const pa(a.wordPartValid(), a.num, a.den, a.mpq);
        Parts const pb(b.wordPartValid(), b.num, b.den, b.mpq);
        Parts const pc(c.wordPartValid(), c.num, c.den, c.mpq);
        // The product b·c: the other factor itself when one factor is 1 or
        // -1 (its sign kept apart), else computed into the scratch.
        if (int const u = pb.unit()) {
            addFractions(pa.n, pa.d, pc.n, pc.d, u < 0, s);
        } else if (int const v = pc.unit()) {
            addFractions(pa.n, pa.d, pb.n, pb.d, v < 0, s);
        } else {
            multiplyFractions(pb.n, pb.d, pc.n, pc.d, s);
            addFractions(pa.n, pa.d, s.pn.get_mpz_t(), s.pd.get_mpz_t(), false, s);
        }
    }
    // a may be b or c: it takes the result only now.
    takeResult(a, s.rn.get_mpz_t(), s.rd.get_mpz_t());
}

void FastRational::negateBig(FastRational& r) const {
    ensure_mpq_valid();
    r.attach();
    mpq_neg(r.mpq, mpq);
    r.state = mpqAttached | mpqValid;
    r.demote();
}

int FastRational::compareBig(FastRational const& b) const {
    ensure_mpq_valid();
    b.ensure_mpq_valid();
    return mpq_cmp(mpq, b.mpq);
}

uint32_t FastRational::hashBig() const {
    return static_cast<uint32_t>(37u * mpz_get_ui(mpq_numref(mpq)) + 13u * mpz_get_ui(mpq_denref(mpq))) ^
           (mpz_sgn(mpq_numref(mpq)) < 0 ? 0x9e3779b9u : 0u);
}

void FastRational::divisionByZero() { throw std::domain_error("FastRational: division by zero"); }

std::ostream& FastRational::print(std::ostream& out) const {
    bool negative = sign() < 0;
    std::string n, d;
    if (wordPartValid()) {
        n = std::to_string(magnitude(num));
        if (den != 1) d = std::to_string(den);
    } else {
        n = mpzText(mpq_numref(mpq));
        if (negative) n.erase(0, 1);
        if (!isInteger()) d = mpzText(mpq_denref(mpq));
    }
    if (d.empty()) {
        if (negative)
            out << "(- " << n << ")";
        else
            out << n;
    } else if (negative) {
        out << "(/ (- " << n << ") " << d << ")";
    } else {
        out << "(/ " << n << " " << d << ")";
    }
    return out;
}

std::ostream& FastRational::print_(std::ostream& out) const { return out << get_str(); }

std::string FastRational::get_str() const {
    if (wordPartValid()) return den == 1 ? std::to_string(num) : std::to_string(num) + "/" + std::to_string(den);
    std::string n = mpzText(mpq_numref(mpq));
    return isInteger() ? n : n + "/" + mpzText(mpq_denref(mpq));
}

FastRational FastRational::ceil() const {
    if (wordPartValid()) {
        if (den == 1) return *this;
        // Truncation rounds a negative value up already; magnitudes avoid
        // negating INT32_MIN.
        if (num < 0) return FastRational(-static_cast<int32_t>(magnitude(num) / den));
        return FastRational(static_cast<int32_t>(static_cast<uint32_t>(num) / den) + 1);
    }
    if (isInteger()) return *this;
    mpz_cdiv_q(temp.get_mpz_t(), mpq_numref(mpq), mpq_denref(mpq));
    return FastRational(temp.get_mpz_t());
}

FastRational FastRational::floor() const {
    if (wordPartValid()) {
        if (den == 1) return *this;
        // den >= 2, so the results below stay within 32 bits.
        if (num < 0) return FastRational(-static_cast<int32_t>(magnitude(num) / den) - 1);
        return FastRational(static_cast<int32_t>(static_cast<uint32_t>(num) / den));
    }
    if (isInteger()) return *this;
    mpz_fdiv_q(temp.get_mpz_t(), mpq_numref(mpq), mpq_denref(mpq));
    return FastRational(temp.get_mpz_t());
}

} // namespace tallisk
