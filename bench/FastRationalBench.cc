// Times FastRational against plain mpq_class on the operations a simplex
// pivot performs (multiply, add, compare, divide), once on small values that
// stay in the word form and once on values past 32 bits.
//
// Usage: bench_FastRationalBench [scale]   (scale multiplies the rounds; default 1)
#include "foundation/FastRational.h"

#include <gmpxx.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using tallisk::FastRational;

namespace {

constexpr int N = 4096;    // operands per array (a power of two)
constexpr int repeats = 5; // timed runs of each kind; the best counts

struct Operands {
    std::vector<mpq_class> a, b, c, d, e; // e never zero
};

mpq_class smallValue(std::mt19937_64& rng) {
    long n = long(rng() % 201) - 100;
    unsigned long d = (rng() & 1) ? 1 : 1 + rng() % 20;
    mpq_class q{mpz_class(n), mpz_class(d)};
    q.canonicalize();
    return q;
}

mpq_class bigValue(std::mt19937_64& rng) {
    mpz_class n((unsigned long)(rng() >> (4 + rng() % 20)));
    n += 1u << 31;
    if (rng() & 1) n = -n;
    mpz_class d((unsigned long)(1 + (rng() >> (20 + rng() % 12))));
    mpq_class q(n, d);
    q.canonicalize();
    return q;
}

Operands makeOperands(bool big, unsigned seed) {
    std::mt19937_64 rng(seed);
    Operands o;
    auto draw = [&] { return big ? bigValue(rng) : smallValue(rng); };
    for (int i = 0; i < N; ++i) {
        o.a.push_back(draw());
        o.b.push_back(draw());
        o.c.push_back(draw());
        o.d.push_back(draw());
        mpq_class e = draw();
        if (e == 0) e = 3;
        o.e.push_back(e);
    }
    return o;
}

std::vector<FastRational> toFast(std::vector<mpq_class> const& v) {
    std::vector<FastRational> out;
    for (auto const& q : v) out.emplace_back(q.get_str().c_str());
    return out;
}

int sgn(FastRational const& q) { return q.sign(); }

// One pivot-like step per operand: x = a*b + c; compare with d; y = x / e.
// Returns a checksum so that both number types can be seen to agree.
template <typename Q>
long mix(std::vector<Q> const& a, std::vector<Q> const& b, std::vector<Q> const& c, std::vector<Q> const& d,
         std::vector<Q> const& e, int rounds) {
    long sum = 0;
    Q x, y;
    for (int r = 0; r < rounds; ++r) {
        for (int i = 0; i < N; ++i) {
            x = a[i] * b[(i + r) & (N - 1)];
            x += c[i];
            if (x < d[i]) ++sum;
            y = x / e[(i + 3 * r) & (N - 1)];
            sum += sgn(y);
        }
    }
    return sum;
}

template <typename F> double timed(F&& f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void run(char const* label, bool big, int rounds) {
    Operands o = makeOperands(big, big ? 2 : 1);
    auto fa = toFast(o.a), fb = toFast(o.b), fc = toFast(o.c), fd = toFast(o.d), fe = toFast(o.e);
    long sumFast = 0, sumMpq = 0;
    // The two kinds alternate and each keeps its best time, so that the load
    // of a shared machine hits both alike.
    double tFast = 0, tMpq = 0;
    for (int rep = 0; rep < repeats; ++rep) {
        double f = timed([&] { sumFast = mix(fa, fb, fc, fd, fe, rounds); });
        double m = timed([&] { sumMpq = mix(o.a, o.b, o.c, o.d, o.e, rounds); });
        if (rep == 0 || f < tFast) tFast = f;
        if (rep == 0 || m < tMpq) tMpq = m;
    }
    double steps = double(rounds) * N;
    std::printf("%-27s FastRational %6.3f s (%6.1f ns/step)   mpq_class %6.3f s (%6.1f ns/step)   ratio %5.2fx%s\n",
                label, tFast, tFast / steps * 1e9, tMpq, tMpq / steps * 1e9, tMpq / tFast,
                sumFast == sumMpq ? "" : "   CHECKSUM MISMATCH");
}

} // namespace

int main(int argc, char** argv) {
    double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
    if (scale <= 0) scale = 1.0;
    std::printf("step = x = a*b; x += c; compare x < d; y = x / e   (%d operands per array)\n", N);
    std::printf("times are the best of %d alternating runs; ratio = mpq_class time / FastRational time\n", repeats);
    run("small values (word form)", false, int(250 * scale));
    run("values past 32 bits (GMP)", true, int(70 * scale));
    return 0;
}
