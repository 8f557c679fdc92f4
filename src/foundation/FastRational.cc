#include "foundation/FastRational.h"

#include "foundation/Exceptions.h"

#include <ostream>
#include <stdexcept>
#include <string>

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

void FastRational::addMulBig(FastRational& a, FastRational const& b, FastRational const& c) {
    static thread_local mpq_class product;
    b.ensure_mpq_valid();
    c.ensure_mpq_valid();
    a.ensure_mpq_valid();
    mpq_mul(product.get_mpq_t(), b.mpq, c.mpq);
    mpq_add(a.mpq, a.mpq, product.get_mpq_t());
    a.state = mpqAttached | mpqValid;
    a.demote();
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
