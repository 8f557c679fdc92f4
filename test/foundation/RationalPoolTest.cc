/*
 * Checks that the shared pool of GMP rationals behind FastRational gets back what it lends, on one
 * thread and on six at once. The balance cases note pool.inUse() first and compare with it after
 * their values are destroyed, since the pool outlives a single case. Another case computes with
 * big numbers inside a thread-local destructor.
 */
#include "foundation/FastRational.h"
#include "foundation/IntegerFunctions.h"

#include "RationalTestSupport.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace tallisk {
namespace {

using rattest::make;
using rattest::matches;

TEST(RationalPoolTest, ReleasedRationalIsReusedWithItsValue) {
    mpq_ptr q = FastRational::pool.alloc();
    mpq_set_si(q, 5, 7);
    // Release leaves the rational's value alone: the next alloc hands out the same pointer, still
    // 5/7. A user of alloc must therefore set the value before reading it.
    FastRational::pool.release(q);
    mpq_ptr again = FastRational::pool.alloc();
    EXPECT_EQ(again, q);
    EXPECT_EQ(mpq_cmp_si(again, 5, 7), 0);
    FastRational::pool.release(again);
}

TEST(RationalPoolTest, ValuesGiveTheirRationalsBack) {
    std::size_t before = FastRational::pool.inUse();
    {
        std::mt19937_64 rng(3);
        std::vector<FastRational> values;
        for (int i = 0; i < 2000; ++i) {
            FastRational a = make(rattest::randomValue(rng), int(rng() % 3));
            FastRational b = make(rattest::randomValue(rng), int(rng() % 3));
            values.push_back(a * b + a);
            values.push_back(a - b);
            if (!b.isZero()) values.push_back(a / b);
            values.push_back(-a);
            values.push_back(a.floor());
            // c goes through copy construction, copy assignment and move assignment, each over
            // whatever rational it may hold. The moved-from a and c are still destroyed at the end
            // of the pass and must not give a rational back twice.
            FastRational c = a;
            c = b;
            c = std::move(a);
            values.push_back(std::move(c));
            if (values.size() > 500) values.erase(values.begin(), values.begin() + 250);
        }
        // Shows that some values really held rationals, without which the final balance would
        // prove little.
        EXPECT_GT(FastRational::pool.inUse(), before);
    }
    EXPECT_EQ(FastRational::pool.inUse(), before);
}

// Solvers on several threads share the pool; each thread has its own scratch
// integer. Every thread checks its results against GMP.
// Big-number arithmetic of a destructor that runs at thread exit after the
// thread's GMP scratch was released: a thread-local built before the scratch
// is destroyed after it.
struct LateArithmetic {
    std::string* out = nullptr;
    ~LateArithmetic() {
        if (out != nullptr) *out = lateResult();
    }
    static std::string lateResult() {
        FastRational const big = FastRational("123456789012345678901234567890");
        // The floor of x is big squared and the ceiling is one more. The gcd of big and 6 * big is
        // big, the last field of the text.
        FastRational const x = big * big + FastRational(1, 3);
        return x.get_str() + " " + x.floor().get_str() + " " + x.ceil().get_str() + " " +
               gcd(big, big * FastRational(6)).get_str();
    }
};

TEST(RationalPoolTest, ArithmeticInDestructorsAtThreadExitIsSafe) {
    std::string late;
    std::thread([&late] {
        thread_local LateArithmetic user;
        // The thread's thread-local destructors run before join returns, so late is written before
        // it is read below.
        user.out = &late;
        EXPECT_FALSE(LateArithmetic::lateResult().empty()); // builds the scratch after user
    }).join();
    EXPECT_EQ(late, LateArithmetic::lateResult());
    EXPECT_EQ(late.substr(late.rfind(' ') + 1), "123456789012345678901234567890");
}

TEST(RationalPoolTest, ThreadsShareThePool) {
    std::size_t before = FastRational::pool.inUse();
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([t, &failures] {
            std::mt19937_64 rng(100 + t);
            for (int i = 0; i < 1500; ++i) {
                mpq_class qa = rattest::randomValue(rng), qb = rattest::randomValue(rng);
                FastRational a = make(qa, int(rng() % 3)), b = make(qb, int(rng() % 3));
                mpz_class f;
                // This division rounds toward minus infinity, as floor does: -7/2 gives -4, not
                // -3.
                mpz_fdiv_q(f.get_mpz_t(), qa.get_num_mpz_t(), qa.get_den_mpz_t());
                mpz_class g;
                mpz_gcd(g.get_mpz_t(), qa.get_num_mpz_t(), qb.get_num_mpz_t());
                if (!matches(a * b - a, qa * qb - qa) || !matches(a.floor(), mpq_class(f)) ||
                    !matches(gcd(a.get_num(), b.get_num()), mpq_class(g)))
                    ++failures;
            }
        });
    }
    // The counter and the pool balance are final only once every thread has ended and destroyed
    // its values.
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(FastRational::pool.inUse(), before);
}

} // namespace
} // namespace tallisk
