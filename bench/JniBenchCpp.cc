// The C++ half of the Java binding benchmark (bench/jni-bench.sh): builds and
// checks small QF_LRA formulas through the C++ interface, doing what
// bench/jni/JniBench.java does through the Java entries. Each formula gets a
// solver of its own over one logic and one configuration:
//   x + 2y <= k, x >= 0, y >= 0, x - y >= m, (x <= m or y >= 1)
// with k = i mod 100 and m = k - 1, k or k + 1 by i mod 3. By hand: m = k + 1
// is unsat (x <= k - 2y yet x >= k + 1 + y), and so is k = 0 with m = -1
// (x = y = 0 then fails the disjunction); the rest is sat, 6633 of 10000.
// Prints the best time of the rounds and the number of sat answers.
//
// Usage: bench_JniBenchCpp [formulas [rounds]]   (10000 and 3 by default)
#include "arith/ArithLogic.h"
#include "foundation/FastRational.h"
#include "solver/MainSolver.h"
#include "terms/LogicFactory.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace tallisk;

int satCount = 0;

void checkFormulas(ArithLogic& logic, SMTConfig& config, PTRef x, PTRef y, int count) {
    for (int i = 0; i < count; i++) {
        int const k = i % 100;
        int const m = k + i % 3 - 1;
        MainSolver solver(logic, config, "bench");
        PTRef const kt = logic.mkRealConst(FastRational(std::to_string(k).c_str()));
        PTRef const mt = logic.mkRealConst(FastRational(std::to_string(m).c_str()));
        PTRef const two = logic.mkRealConst(FastRational("2"));
        PTRef const zero = logic.getTerm_RealZero();
        PTRef const one = logic.getTerm_RealOne();
        vec<PTRef> conjuncts;
        conjuncts.push(logic.mkLeq(logic.mkPlus(x, logic.mkTimes(two, y)), kt));
        conjuncts.push(logic.mkGeq(x, zero));
        conjuncts.push(logic.mkGeq(y, zero));
        conjuncts.push(logic.mkGeq(logic.mkMinus(x, y), mt));
        conjuncts.push(logic.mkOr(logic.mkLeq(x, mt), logic.mkGeq(y, one)));
        solver.insertFormula(logic.mkAnd(std::move(conjuncts)));
        if (solver.check() == s_True) satCount++;
    }
}

} // namespace

int main(int argc, char** argv) {
    int const formulas = argc > 1 ? std::atoi(argv[1]) : 10000;
    int const rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    std::unique_ptr<ArithLogic> logic(LogicFactory::getLRAInstance());
    SMTConfig config;
    PTRef const x = logic->mkRealVar("x");
    PTRef const y = logic->mkRealVar("y");
    checkFormulas(*logic, config, x, y, formulas / 10); // warm up as the Java half does
    double best = 1e300;
    for (int r = 0; r < rounds; r++) {
        satCount = 0;
        auto const t0 = std::chrono::steady_clock::now();
        checkFormulas(*logic, config, x, y, formulas);
        auto const t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::printf("c++ formulas %d sat %d best_ms %.1f\n", formulas, satCount, best);
    return 0;
}
