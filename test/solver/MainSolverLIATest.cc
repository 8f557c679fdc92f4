// QF_LIA decided end to end: hand-proved small cases, then random scripts
// over bounded integer variables with push, pop, div and mod, whose answers
// are cross-checked by enumerating every integer point of the box and whose
// models are checked against the assertions and for integrality.
#include "arith/ArithLogic.h"
#include "smtlib/Interpret.h"
#include "solver/MainSolver.h"
#include "solver/model/Model.h"
#include "support/InterpretRun.h"
#include "support/ModelCheck.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace tallisk::testing {
namespace {

// Every Int variable of the model has an integral numeral value.
::testing::AssertionResult integralModel(MainSolver& solver, std::vector<PTRef> const& intVars) {
    // The cast to a reference throws std::bad_cast if the solver was not built on an arithmetic
    // logic.
    auto& logic = dynamic_cast<ArithLogic&>(solver.getLogic());
    std::unique_ptr<Model> model = solver.getModel();
    for (PTRef v : intVars) {
        PTRef const value = model->evaluate(v);
        // The value must be known to be a numeral before its number is read, hence the order of
        // the two tests. An unevaluated term fails here just as a fraction such as 1/2 does.
        if (!logic.isNumConst(value) || !logic.getNumConst(value).isInteger())
            return ::testing::AssertionFailure() << logic.pp(v) << " = " << logic.pp(value);
    }
    return ::testing::AssertionSuccess();
}

TEST(LIASolverCases, HandProvedProblems) {
    struct Case {
        char const* why;
        char const* script;
        char const* expected;
    };
    // Several equations are decided by a gcd: integer solutions exist exactly when the gcd of the
    // coefficients divides the constant. For 2x + 4y = 3 the gcd 2 does not divide 3. The
    // coefficients 1000003 and 999983 differ by 20, and 999983 is divisible by neither 2 nor 5, so
    // their gcd is 1 and the sum can be 1.
    std::vector<Case> const cases = {
        {"2x - y = 1 and 2x + y = 1 force x = 1/2", "(assert (= (- (* 2 x) y) 1))(assert (= (+ (* 2 x) y) 1))",
         "unsat"},
        {"0 < 2x < 4 leaves x = 1", "(assert (< 0 (* 2 x)))(assert (< (* 2 x) 4))", "sat"},
        {"3x + 2y = 7 with x, y >= 0: x = 1, y = 2",
         "(assert (= (+ (* 3 x) (* 2 y)) 7))(assert (>= x 0))(assert (>= y 0))", "sat"},
        {"2x + 4y = 3: the left side is even", "(assert (= (+ (* 2 x) (* 4 y)) 3))", "unsat"},
        {"6x + 10y + 15z = 1 has integer solutions (gcd 1)", "(assert (= (+ (* 6 x) (* 10 y) (* 15 z)) 1))", "sat"},
        {"1 <= 3x - 3y <= 2 unbounded: no multiple of 3 in [1, 2]",
         "(assert (<= 1 (- (* 3 x) (* 3 y))))(assert (<= (- (* 3 x) (* 3 y)) 2))", "unsat"},
        {"x = 2y + 1 and x = 4z: x odd and even, unbounded", "(assert (= x (+ (* 2 y) 1)))(assert (= x (* 4 z)))",
         "unsat"},
        {"mod x 3 = 2 and div x 3 = -1 give x = -1",
         "(assert (= (mod x 3) 2))(assert (= (div x 3) (- 1)))(assert (distinct x (- 1)))", "unsat"},
        {"mod with a negative divisor stays non-negative", "(assert (< (mod x (- 4)) 0))", "unsat"},
        {"div rounds so that x = k div + mod: div (-7) 2 = -4",
         "(assert (= x (- 7)))(assert (not (= (div x 2) (- 4))))", "unsat"},
        {"a sum of large coefficients", "(assert (= (+ (* 1000003 x) (* 999983 y)) 1))", "sat"},
        // Unbounded problems whose relaxation always has fractional points:
        // branching alone could go on for ever.
        {"x = 3y + 1 and x = 3z + 2: x is 1 and 2 modulo 3", "(assert (= x (+ (* 3 y) 1)))(assert (= x (+ (* 3 z) 2)))",
         "unsat"},
        {"x + y = 8 and x - y = 3 give 2x = 11", "(assert (= (+ x y) 8))(assert (= (- x y) 3))", "unsat"},
        {"x + y = 7 and x - y = 3 give x = 5, y = 2", "(assert (= (+ x y) 7))(assert (= (- x y) 3))", "sat"},
        {"2x + 3y - 4z = 1 has x = 2, y = -1, z = 0", "(assert (= (+ (* 6 x) (* 9 y)) (+ 3 (* 12 z))))", "sat"},
        {"3x - 3y between 1 and 2 after a shift by z",
         "(assert (<= 1 (+ (* 3 x) (* (- 3) y) z)))(assert (<= (+ (* 3 x) (* (- 3) y) z) 2))(assert (= z (* 3 (- x "
         "y))))",
         "unsat"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.why);
        // A new config and interpreter for each case, so that no declaration or assertion carries
        // over.
        SMTConfig config;
        Interpret interp(config);
        std::string const script = std::string("(set-option :produce-models true)(set-logic QF_LIA)"
                                               "(declare-fun x () Int)(declare-fun y () Int)(declare-fun z () Int)") +
                                   c.script + "(check-sat)";
        test::ScriptOutcome const o = test::runScriptOn(interp, config, script);
        // An error makes the comparison of the output pointless, so it ends the test here.
        ASSERT_EQ(o.error, "");
        EXPECT_EQ(o.out, std::string(c.expected) + "\n");
        if (interp.getMainSolver().getStatus() == s_True) {
            auto& logic = dynamic_cast<ArithLogic&>(interp.getMainSolver().getLogic());
            std::vector<PTRef> ints;
            // These names must match the declarations in the script above, since the model is
            // asked for the values of these terms. All three are declared even where a case uses
            // fewer.
            for (char const* n : {"x", "y", "z"}) ints.push_back(logic.mkIntVar(n));
            EXPECT_TRUE(integralModel(interp.getMainSolver(), ints));
        }
    }
}

// A sparse system of 90 inequalities over 60 integers in [-20, 20], with
// a planted solution: its relaxation has fractional vertices everywhere,
// and branch and bound needs far longer than the moment after which the
// search is asked to stop. The search must then give up without an answer
// (or, had it found one in between, a right one); a simplex check under
// way is finished first, which on this system can take seconds.
TEST(LIASolverStop, LongSearchRespectsTheStopRequest) {
    ArithLogic logic{Logic_t::QF_LIA};
    SMTConfig config;
    MainSolver s(logic, config, "planted");
    // The standard fixes the numbers mt19937 yields but not how uniform_int_distribution maps
    // them, so another standard library may build a different system from this same seed.
    std::mt19937 rng(2);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto c = [&logic](int n) { return logic.mkIntConst(FastRational(n)); };
    int const n = 60;
    std::vector<PTRef> x;
    std::vector<int> planted;
    for (int i = 0; i < n; i++) {
        x.push_back(logic.mkIntVar(("x" + std::to_string(i)).c_str()));
        // The planted value is drawn from the same closed range as the bounds, so the planted
        // point satisfies them.
        planted.push_back(pick(-20, 20));
        s.insertFormula(logic.mkLeq(c(-20), x.back()));
        s.insertFormula(logic.mkLeq(x.back(), c(20)));
    }
    for (int k = 0; k < 90; k++) {
        vec<PTRef> sum;
        int value = 0;
        for (int t = 0; t < 3; t++) {
            // The three variables of a row are drawn independently, so one may occur twice; value
            // still adds up correctly because it follows the same draws.
            int const v = pick(0, n - 1);
            // Draws a nonzero coefficient: -5 to -1 stay, and 0 to 4 move up to 1 to 5, so the ten
            // values are equally likely.
            int a = pick(-5, 4);
            if (a >= 0) a++;
            sum.push(logic.mkTimes(c(a), x[static_cast<std::size_t>(v)]));
            value += a * planted[static_cast<std::size_t>(v)];
        }
        // The lower bound lies 0 to 3 below the row's value at the planted point. With value 17
        // and a draw of 2 the row reads 15 <= sum, which the planted point meets.
        s.insertFormula(logic.mkLeq(c(value - pick(0, 3)), logic.mkPlus(std::move(sum))));
    }
    // The async policy forces a separate thread. Under the default policy the call could be
    // deferred, and the check would then start only inside get, after the stop request. The future
    // is declared after s, so on an early return its destructor waits for the check before s is
    // destroyed.
    std::future<sstat> answer = std::async(std::launch::async, [&s] { return s.check(); });
    if (answer.wait_for(std::chrono::milliseconds(200)) == std::future_status::ready)
        GTEST_SKIP() << "solved before the stop request";
    // Called from this thread while check is still running in the other; get then blocks until the
    // search has noticed the request and returned.
    s.stop();
    sstat const r = answer.get();
    EXPECT_NE(r, s_False); // the planted point satisfies every constraint
    if (r == s_True) {
        EXPECT_TRUE(test::modelSatisfiesAssertions(s));
    }
}

// ---- random scripts over a box, against enumeration ----

constexpr int kVars = 3;
// The enumeration visits 7 * 7 * 7 = 343 points at most, so raising this or kVars makes every
// check of the random test dearer.
constexpr int kBound = 3; // every variable in [-kBound, kBound]

// A small integer expression: printed as SMT-LIB and evaluated at a point.
struct Expr {
    // The two functions must mean the same: the solver reads what print yields, while the expected
    // answer comes from eval. For atoms and formulas eval gives 1 or 0.
    std::function<std::string()> print;
    std::function<long(std::vector<long> const&)> eval;
};

// Euclidean division and remainder: x = k * q + r, 0 <= r < |k|.
long euclidMod(long x, long k) {
    long const m = k < 0 ? -k : k;
    // The C++ remainder takes the sign of the dividend: -7 % 2 is -1, and adding 2 gives the
    // required 1.
    long r = x % m;
    return r < 0 ? r + m : r;
}
// After the remainder is subtracted the division is exact, so truncation toward zero does no harm.
// For x = -7 and k = 2 this is (-7 - 1) / 2 = -4; for k = -2 it is 4.
long euclidDiv(long x, long k) { return (x - euclidMod(x, k)) / k; }

// SMT-LIB numerals carry no sign, so -3 has to be written as the application (- 3).
std::string numeral(long v) { return v < 0 ? "(- " + std::to_string(-v) + ")" : std::to_string(v); }

class ScriptGen {
    // Held by reference and shared with the test, so that one sequence drives both the choice of
    // commands and the formulas.
    std::mt19937& rng;
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

public:
    explicit ScriptGen(std::mt19937& r) : rng(r) {}

    Expr linear() {
        std::vector<std::pair<long, int>> terms;
        for (int i = 0; i < kVars; i++) {
            long const a = pick(-3, 3);
            // A zero coefficient is dropped without a second draw; otherwise the variable is kept
            // two times out of three.
            if (a != 0 && pick(0, 2) > 0) terms.emplace_back(a, i);
        }
        long const c = pick(-4, 4);
        // Keeps at least one variable in the expression, and so gives the printed sum at least two
        // arguments together with the constant.
        if (terms.empty()) terms.emplace_back(1, pick(0, kVars - 1));
        // The lambdas capture copies because terms and c are gone once the method returns; the
        // same holds for the other builders below.
        return Expr{[terms, c] {
                        std::string s = "(+";
                        for (auto [a, i] : terms) s += " (* " + numeral(a) + " x" + std::to_string(i) + ")";
                        return s + " " + numeral(c) + ")";
                    },
                    [terms, c](std::vector<long> const& p) {
                        long v = c;
                        for (auto [a, i] : terms) v += a * p[static_cast<std::size_t>(i)];
                        return v;
                    }};
    }

    Expr term() {
        // Kind 0 is div, kind 1 is mod and the remaining four are plain linear, so about a third
        // of the terms need division.
        int const kind = pick(0, 5);
        if (kind >= 2) return linear();
        Expr const inner = linear();
        // The divisors are nonzero constants, so eval never divides by zero and the script stays
        // linear; -2 covers the negative divisor.
        static const long divisors[] = {2, 3, -2, 5};
        long const k = divisors[pick(0, 3)];
        bool const isDiv = kind == 0;
        return Expr{[inner, k, isDiv] {
                        return std::string(isDiv ? "(div " : "(mod ") + inner.print() + " " + numeral(k) + ")";
                    },
                    [inner, k, isDiv](std::vector<long> const& p) {
                        long const v = inner.eval(p);
                        return isDiv ? euclidDiv(v, k) : euclidMod(v, k);
                    }};
    }

    Expr atom() {
        Expr const a = term(), b = term();
        static char const* const ops[] = {"<=", "<", "=", ">="};
        int const op = pick(0, 3);
        return Expr{[a, b, op] { return std::string("(") + ops[op] + " " + a.print() + " " + b.print() + ")"; },
                    [a, b, op](std::vector<long> const& p) {
                        long const u = a.eval(p), v = b.eval(p);
                        // The numbering must follow the order of ops: 0 is <=, 1 is <, 2 is = and
                        // 3 is >=.
                        return long(op == 0 ? u <= v : op == 1 ? u < v : op == 2 ? u == v : u >= v);
                    }};
    }

    Expr formula(int depth) {
        // Depth 0 ends the recursion. Above it a third of the draws stop early, so formula(2)
        // contains at most four atoms.
        if (depth == 0 || pick(0, 2) == 0) return atom();
        int const kind = pick(0, 2);
        if (kind == 0) {
            Expr const a = formula(depth - 1);
            return Expr{[a] { return "(not " + a.print() + ")"; },
                        [a](std::vector<long> const& p) { return long(!a.eval(p)); }};
        }
        Expr const a = formula(depth - 1), b = formula(depth - 1);
        bool const isAnd = kind == 1;
        return Expr{[a, b, isAnd] { return std::string(isAnd ? "(and " : "(or ") + a.print() + " " + b.print() + ")"; },
                    [a, b, isAnd](std::vector<long> const& p) {
                        return long(isAnd ? (a.eval(p) && b.eval(p)) : (a.eval(p) || b.eval(p)));
                    }};
    }
};

// Whether some point of the box satisfies every formula of every frame.
bool satisfiableInBox(std::vector<std::vector<Expr>> const& frames) {
    // Starts at the corner where every coordinate is -kBound. With no formulas at all that first
    // point already counts as a solution.
    std::vector<long> p(kVars, -kBound);
    for (;;) {
        bool all = true;
        for (auto const& frame : frames)
            for (Expr const& f : frame) all = all && f.eval(p);
        if (all) return true;
        // Steps to the next point like an odometer: coordinates at the upper bound return to the
        // lower one and the next coordinate goes up. From (3, 3, 0) it moves to (-3, -3, 1); from
        // (3, 3, 3) there is no coordinate left to raise and the search ends.
        int k = 0;
        while (k < kVars && p[static_cast<std::size_t>(k)] == kBound) p[static_cast<std::size_t>(k++)] = -kBound;
        if (k == kVars) return false;
        p[static_cast<std::size_t>(k)]++;
    }
}

TEST(LIASolverRandom, ScriptsWithPushPopDivModAgainstEnumeration) {
    std::mt19937 rng(19);
    int sats = 0, unsats = 0;
    for (int script = 0; script < 60; script++) {
        SCOPED_TRACE(script);
        SMTConfig config;
        Interpret interp(config);
        std::string header = "(set-option :produce-models true)(set-logic QF_LIA)";
        for (int i = 0; i < kVars; i++) {
            std::string const x = "x" + std::to_string(i);
            // The box is asserted at the base level, before any push, so no pop can remove it. It
            // is not recorded in frames because the enumeration never leaves the box.
            header += "(declare-fun " + x + " () Int)(assert (<= (- " + std::to_string(kBound) + ") " + x + "))" +
                      "(assert (<= " + x + " " + std::to_string(kBound) + "))";
        }
        ASSERT_EQ(test::interpretScript(interp, header).error, "");
        auto& logic = dynamic_cast<ArithLogic&>(interp.getMainSolver().getLogic());
        std::vector<PTRef> ints;
        for (int i = 0; i < kVars; i++) ints.push_back(logic.mkIntVar(("x" + std::to_string(i)).c_str()));

        ScriptGen gen(rng);
        std::vector<std::vector<Expr>> frames(1);
        std::string log = header;
        for (int step = 0; step < 12; step++) {
            // Draws 0 and 1 push, 2 pops, 3 to 6 assert and 7 to 9 check. A draw of 2 with only
            // the base frame open falls through to the assert branch, so the script never pops too
            // far.
            int const action = std::uniform_int_distribution<int>(0, 9)(rng);
            std::string cmd;
            if (action <= 1) {
                cmd = "(push 1)";
                frames.emplace_back();
            } else if (action == 2 && frames.size() > 1) {
                cmd = "(pop 1)";
                frames.pop_back();
            } else if (action <= 6) {
                Expr const f = gen.formula(2);
                cmd = "(assert " + f.print() + ")";
                frames.back().push_back(f);
            } else {
                cmd = "(check-sat)";
            }
            // Logged before it runs, so a failure message contains the whole script including the
            // command that failed.
            log += cmd;
            // The model check of runScriptOn is for the answer just given.
            test::ScriptOutcome const o =
                cmd == "(check-sat)" ? test::runScriptOn(interp, config, cmd) : test::interpretScript(interp, cmd);
            ASSERT_EQ(o.error, "") << log;
            if (cmd != "(check-sat)") continue;
            bool const expected = satisfiableInBox(frames);
            ASSERT_EQ(o.out, expected ? "sat\n" : "unsat\n") << log;
            if (expected) {
                sats++;
                EXPECT_TRUE(integralModel(interp.getMainSolver(), ints)) << log;
            } else {
                unsats++;
            }
        }
    }
    // Without enough answers of both kinds, the comparison could pass while exercising very
    // little.
    EXPECT_GT(sats, 20);
    EXPECT_GT(unsats, 20);
}

} // namespace
} // namespace tallisk::testing
