// Interpolants over the partitions of Boolean problems, through the main
// solver's interpolation context: every interpolant checked by a fresh
// solver, for all six labelled systems, single and along paths, over frames.
#include "InterpolationTestSupport.h"

#include "foundation/Exceptions.h"
#include "interpolation/InterpolationContext.h"
#include "interpolation/SingleInterpolationComputationContext.h"
#include "proof/VerificationUtils.h"
#include "solver/MainSolver.h"
#include "solver/PartitionManager.h"
#include "terms/Logic.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace tallisk {
namespace {

using itp_test::isCraigInterpolant;
using itp_test::isPathStep;

// The fixture asserts formulas one by one, expects an unsatisfiable answer, then asks the solver's
// interpolation context for interpolants and hands them to the Craig and path-step checkers. A
// partition mask picks the A side: bit i stands for the i-th formula inserted, counting from 0,
// and the live formulas left out form B. Options set on the fixture's config between calls choose
// the labelled system, certification, reduction and simplification, so the order of setting,
// solving and asking matters. Tests on fixed formulas compare exact terms where one is expected,
// random problems are held to the defining conditions, and the later tests cover refusals, popped
// frames and partition bookkeeping.
PartitionMask firstBits(int k) {
    PartitionMask m;
    for (int i = 0; i < k; i++) setbit(m, static_cast<unsigned>(i));
    return m;
}

// A failed ASSERT_TRUE leaves only this helper, so a rejected option is reported as a failure
// while the calling test runs on.
void setInt(SMTConfig& config, char const* name, int value) {
    char const* msg = nullptr;
    ASSERT_TRUE(config.setOption(name, SMTOption(value), msg)) << name << ": " << msg;
}

// GoogleTest builds a new fixture for each test, so options set in one do not leak into the next;
// within a test they hold until set again.
class InterpolationContextTest : public ::testing::Test {
protected:
    // Stands before a to d because members are initialised in declaration order and those terms
    // are built in this logic.
    Logic logic{Logic_t::QF_UF};
    SMTConfig config;
    PTRef a = logic.mkBoolVar("a");
    PTRef b = logic.mkBoolVar("b");
    PTRef c = logic.mkBoolVar("c");
    PTRef d = logic.mkBoolVar("d");

    void SetUp() override { setInt(config, ":produce-interpolants", 1); }

    std::unique_ptr<MainSolver> solve(std::vector<PTRef> const& fs) {
        auto solver = std::make_unique<MainSolver>(logic, config, "itp");
        for (PTRef f : fs) solver->insertFormula(f);
        // A fatal ASSERT needs a void function, so a wrong answer is only recorded here and the
        // solver is returned all the same.
        EXPECT_EQ(solver->check(), s_False);
        return solver;
    }

    PTRef interpolant(MainSolver& solver, PartitionMask const& mask) {
        vec<PTRef> out;
        solver.getInterpolationContext()->getSingleInterpolant(out, mask);
        EXPECT_EQ(out.size(), 1);
        // Undef stands for a wrong number of results; isCraigInterpolant rejects it, so the test
        // fails without reading past the end of out.
        return out.size() == 1 ? out[0] : PTRef::Undef;
    }
};

TEST_F(InterpolationContextTest, TwoConjunctionsShareOneVariable) {
    // A = a and b, B = not b and c: b separates them in every system.
    std::vector<PTRef> const A{logic.mkAnd(a, b)};
    std::vector<PTRef> const B{logic.mkAnd(logic.mkNot(b), c)};
    for (int algo = 0; algo <= 5; algo++) {
        SCOPED_TRACE("system " + std::to_string(algo));
        setInt(config, ":interpolation-bool-algorithm", algo);
        auto solver = solve({A[0], B[0]});
        PTRef const itp = interpolant(*solver, firstBits(1));
        EXPECT_TRUE(isCraigInterpolant(logic, A, B, itp));
        // Only b is shared, and both sides are satisfiable alone, so a valid interpolant is
        // equivalent to b. The identical term is demanded of systems 0 to 2 only.
        if (algo <= 2) {
            EXPECT_EQ(itp, b);
        }
        // The other side: B's interpolant against A is the negation.
        PartitionMask m;
        setbit(m, 1);
        // With only partition 1 selected the roles swap: the result must follow from (not b and c)
        // and contradict (a and b).
        EXPECT_TRUE(isCraigInterpolant(logic, B, A, interpolant(*solver, m)));
    }
}

TEST_F(InterpolationContextTest, PathOverThreeAssertions) {
    // a and b; b => c; not c: path interpolants b, then c.
    std::vector<PTRef> const fs{logic.mkAnd(a, b), logic.mkImpl(b, c), logic.mkNot(c)};
    setInt(config, ":certify-interpolants", 1);
    for (int algo = 0; algo <= 5; algo++) {
        SCOPED_TRACE("system " + std::to_string(algo));
        setInt(config, ":interpolation-bool-algorithm", algo);
        auto solver = solve(fs);
        auto ctx = solver->getInterpolationContext();
        vec<PTRef> itps;
        // The masks are cumulative, {0} and then {0, 1}: three assertions in a row have two cuts,
        // and itps[i] belongs to the i-th mask.
        EXPECT_TRUE(ctx->getPathInterpolants(itps, {firstBits(1), firstBits(2)}));
        ASSERT_EQ(itps.size(), 2);
        EXPECT_TRUE(isCraigInterpolant(logic, {fs[0]}, {fs[1], fs[2]}, itps[0]));
        EXPECT_TRUE(isCraigInterpolant(logic, {fs[0], fs[1]}, {fs[2]}, itps[1]));
        // Two valid interpolants need not form a path, so the step is checked too: b together with
        // b => c must give c.
        EXPECT_TRUE(isPathStep(logic, itps[0], {fs[1]}, itps[1]));
        if (algo <= 2) {
            EXPECT_EQ(itps[0], b);
            EXPECT_EQ(itps[1], c);
        }
        vec<PTRef> none;
        // An empty list of masks is a valid request that succeeds and yields nothing.
        EXPECT_TRUE(ctx->getPathInterpolants(none, {}));
        EXPECT_EQ(none.size(), 0);
    }
}

TEST_F(InterpolationContextTest, TrivialSidesGiveConstants) {
    // The first formula is contradictory by itself; the second is satisfiable and shares no
    // variable with it, so only a constant can separate them.
    std::vector<PTRef> const fs{logic.mkAnd(a, logic.mkNot(a)), logic.mkOr(b, c)};
    auto solver = solve(fs);
    // A alone is unsatisfiable: false is its interpolant; the empty A has true.
    PTRef const all = interpolant(*solver, firstBits(1));
    EXPECT_TRUE(isCraigInterpolant(logic, {fs[0]}, {fs[1]}, all));
    // With no bit set, all assertions fall on the B side, so the interpolant must hold without any
    // premise.
    PTRef const none = interpolant(*solver, PartitionMask(0));
    EXPECT_TRUE(isCraigInterpolant(logic, {}, fs, none));
    EXPECT_EQ(none, logic.getTerm_true());
}

// Random unsatisfiable CNF problems: each of four partitions has variables
// of its own and shares others with its neighbours.
struct RandomProblem {
    std::vector<PTRef> partitions;
};

RandomProblem randomProblem(Logic& logic, std::mt19937& rng, int parts) {
    RandomProblem p;
    std::vector<PTRef> shared;
    // These six variables are offered to every partition; the l variables added below carry the
    // partition's number k, so they stay local to it.
    for (int i = 0; i < 6; i++) shared.push_back(logic.mkBoolVar(("s" + std::to_string(i)).c_str()));
    for (int k = 0; k < parts; k++) {
        std::vector<PTRef> vars(shared);
        for (int i = 0; i < 3; i++)
            vars.push_back(logic.mkBoolVar(("l" + std::to_string(k) + "_" + std::to_string(i)).c_str()));
        vec<PTRef> clauses;
        std::uniform_int_distribution<std::size_t> pick(0, vars.size() - 1);
        // With four partitions this gives 56 clauses over 6 + 4 * 3 = 18 variables. Not every such
        // problem need be unsatisfiable, so the caller filters them.
        for (int j = 0; j < 14; j++) {
            vec<PTRef> lits;
            for (int l = 0; l < 3; l++) {
                // Draws are independent, so a clause may repeat a variable, even with both signs.
                PTRef const v = vars[pick(rng)];
                lits.push(rng() % 2 ? v : logic.mkNot(v));
            }
            clauses.push(logic.mkOr(std::move(lits)));
        }
        p.partitions.push_back(logic.mkAnd(std::move(clauses)));
    }
    return p;
}

// Calls body(round, problem) on each of the first `wanted` unsatisfiable
// problems among `rounds` random ones drawn from seed; returns their number.
template <class Body> int onUnsatProblems(Logic& logic, unsigned seed, int rounds, int wanted, Body body) {
    // The engine's sequence is fixed by the C++ standard but the mapping done by
    // uniform_int_distribution is not, so one seed may give different problems with another
    // standard library.
    std::mt19937 rng(seed);
    int found = 0;
    for (int round = 0; round < rounds && found < wanted; round++) {
        RandomProblem const p = randomProblem(logic, rng, 4);
        {
            SMTConfig plain;
            // The probe uses a default configuration, so the options under test have no say in
            // which problems are chosen. Its scope ends before body runs.
            MainSolver probe(logic, plain, "probe");
            for (PTRef f : p.partitions) probe.insertFormula(f);
            // A satisfiable problem still uses up its round and its random numbers, so the round
            // numbers passed to body can have gaps.
            if (probe.check() != s_False) continue;
        }
        found++;
        SCOPED_TRACE("round " + std::to_string(round));
        body(round, p);
    }
    return found;
}

// path[k - 1] separates the first k partitions from the others, and each
// step follows from the one before and the partition between them.
void expectPathInterpolants(Logic& logic, std::vector<PTRef> const& parts, vec<PTRef> const& path) {
    // Guards the indexing below; on a mismatch only this helper is left, not the calling test.
    ASSERT_EQ(path.size(), static_cast<int>(parts.size()) - 1);
    // For four partitions k runs over 1, 2 and 3. At k = 2, path[1] must separate {0, 1} from {2,
    // 3}, and path[0] with partition 1 must imply path[1].
    for (std::size_t k = 1; k < parts.size(); k++) {
        std::vector<PTRef> const A(parts.begin(), parts.begin() + k);
        std::vector<PTRef> const B(parts.begin() + k, parts.end());
        EXPECT_TRUE(isCraigInterpolant(logic, A, B, path[k - 1])) << "split " << k;
        if (k > 1) {
            EXPECT_TRUE(isPathStep(logic, path[k - 2], {parts[k - 1]}, path[k - 1])) << "split " << k;
        }
    }
}

TEST_F(InterpolationContextTest, RandomProblemsAllSystemsAllSplits) {
    int const checked = onUnsatProblems(logic, 7, 40, 12, [&](int round, RandomProblem const& p) {
        for (int algo = 0; algo <= 5; algo++) {
            SCOPED_TRACE("system " + std::to_string(algo));
            setInt(config, ":interpolation-bool-algorithm", algo);
            // Together with the reduction setting below, the pattern repeats every six rounds:
            // round 0 has reduction alone, round 1 the alternative alone, round 2 neither and
            // round 3 both.
            setInt(config, ":proof-alternative-inter", round % 2);
            // Every third round the proof is reduced first.
            setInt(config, ":proof-reduce", round % 3 == 0 ? 1 : 0);
            // A new solver is made for each system, after the options are set, so no proof is
            // carried over from the system before.
            auto solver = solve(p.partitions);
            auto ctx = solver->getInterpolationContext();
            vec<PTRef> path;
            ctx->getPathInterpolants(path, {firstBits(1), firstBits(2), firstBits(3)});
            expectPathInterpolants(logic, p.partitions, path);
            // A mask that is not a prefix: partitions 1 and 3 against 0 and 2.
            PartitionMask odd;
            setbit(odd, 1);
            setbit(odd, 3);
            vec<PTRef> one;
            ctx->getSingleInterpolant(one, odd);
            EXPECT_TRUE(isCraigInterpolant(logic, {p.partitions[1], p.partitions[3]},
                                           {p.partitions[0], p.partitions[2]}, one[0]));
        }
    });
    // The run stops after 12 problems or 40 rounds. Without a lower bound the test would pass even
    // if no problem had been unsatisfiable.
    EXPECT_GE(checked, 8);
}

TEST_F(InterpolationContextTest, ReducedProofsKeepInterpolantsSound) {
    setInt(config, ":proof-reduce", 1);
    setInt(config, ":certify-interpolants", 1);
    int const checked = onUnsatProblems(logic, 23, 40, 6, [&](int, RandomProblem const& p) {
        auto solver = solve(p.partitions);
        auto ctx = solver->getInterpolationContext();
        // One context serves all six systems here, so each request must follow the algorithm set
        // just before it and leave the proof usable for the next.
        for (int algo = 0; algo <= 5; algo++) {
            SCOPED_TRACE("system " + std::to_string(algo));
            setInt(config, ":interpolation-bool-algorithm", algo);
            vec<PTRef> path;
            EXPECT_TRUE(ctx->getPathInterpolants(path, {firstBits(1), firstBits(2), firstBits(3)}));
            expectPathInterpolants(logic, p.partitions, path);
        }
    });
    EXPECT_GE(checked, 3);
}

TEST_F(InterpolationContextTest, CertificationChecksEveryLeafAndTheResult) {
    setInt(config, ":certify-interpolants", 2);
    int const checked = onUnsatProblems(logic, 11, 20, 3, [&](int, RandomProblem const& p) {
        auto solver = solve(p.partitions);
        auto ctx = solver->getInterpolationContext();
        for (int algo = 0; algo <= 5; algo++) {
            SCOPED_TRACE("system " + std::to_string(algo));
            setInt(config, ":interpolation-bool-algorithm", algo);
            vec<PTRef> out;
            // Mask {0, 1} sets the first two partitions against the last two. If this throws, the
            // lambda returns at once, so out[0] is never read from an empty vector.
            ASSERT_NO_THROW(ctx->getSingleInterpolant(out, firstBits(2)));
            EXPECT_TRUE(ctx->verifyInterpolant(out[0], firstBits(2)));
        }
    });
    EXPECT_GE(checked, 1);
}

TEST_F(InterpolationContextTest, RefusalsAndOptionErrors) {
    {
        SMTConfig off;
        MainSolver solver(logic, off, "no itp");
        solver.insertFormula(a);
        solver.insertFormula(logic.mkNot(a));
        // The answer must be unsatisfiable here, so that the refusal below can come only from the
        // option and not from the solver's state.
        ASSERT_EQ(solver.check(), s_False);
        try {
            solver.getInterpolationContext();
            FAIL() << "no exception";
        } catch (ApiException const& e) {
            EXPECT_STREQ(e.what(), "Producing interpolants is not enabled");
        }
    }
    {
        MainSolver solver(logic, config, "sat");
        solver.insertFormula(a);
        try {
            solver.getInterpolationContext();
            FAIL() << "no exception before a check";
        } catch (ApiException const& e) {
            EXPECT_STREQ(e.what(), "Interpolation context cannot be created if solver is not in UNSAT state");
        }
        ASSERT_EQ(solver.check(), s_True);
        // A satisfiable answer is refused just like a missing one: a check alone is not enough.
        EXPECT_THROW(solver.getInterpolationContext(), ApiException);
    }
    auto solver = solve({a, logic.mkNot(a)});
    auto ctx = solver->getInterpolationContext();
    // setOption accepts 6, as setInt asserts; the value is refused only when an interpolant is
    // asked for, even on a context that already exists.
    setInt(config, ":interpolation-bool-algorithm", 6);
    vec<PTRef> out;
    try {
        ctx->getSingleInterpolant(out, firstBits(1));
        FAIL() << "system 6 accepted";
    } catch (ApiException const& e) {
        EXPECT_STREQ(e.what(), "Please choose 0/1/2/3/4/5 as values for itp_bool_algo");
    }
    // The refused call must leave the output vector untouched.
    EXPECT_EQ(out.size(), 0);
    // A valid system is restored so that the next refusal is due to the CNF option alone, which is
    // raised when the context is requested.
    setInt(config, ":interpolation-bool-algorithm", 0);
    setInt(config, ":cnf-interpolants", 1);
    try {
        solver->getInterpolationContext();
        FAIL() << "CNF interpolants accepted";
    } catch (std::logic_error const& e) {
        EXPECT_STREQ(e.what(), "Not supported at the moment");
    }
}

TEST_F(InterpolationContextTest, SimplificationLevels) {
    // The contradiction serves only to obtain a context; the term simplified below has nothing to
    // do with its proof.
    auto solver = solve({a, logic.mkNot(a)});
    auto ctx = solver->getInterpolationContext();
    PTRef const nested = logic.mkAnd(logic.mkAnd(a, logic.mkOr(b, logic.mkOr(c, d))), logic.mkNot(b));
    setInt(config, ":simplify-interpolants", 1);
    PTRef const flat = ctx->simplifyInterpolant(nested);
    // Flattened: no and directly below an and, no or below an or.
    std::vector<PTRef> todo{flat};
    while (!todo.empty()) {
        PTRef const t = todo.back();
        todo.pop_back();
        // The walk keeps no visited set, so shared subterms are checked again; it ends because
        // terms are acyclic.
        for (PTRef arg : logic.getPterm(t)) {
            EXPECT_FALSE(logic.isAnd(t) && logic.isAnd(arg)) << logic.pp(flat);
            EXPECT_FALSE(logic.isOr(t) && logic.isOr(arg)) << logic.pp(flat);
            todo.push_back(arg);
        }
    }
    // The two implications together make flat equivalent to nested, so flattening may change the
    // shape but not the meaning.
    EXPECT_TRUE(VerificationUtils(logic).impliesInternal(flat, nested));
    EXPECT_TRUE(VerificationUtils(logic).impliesInternal(nested, flat));
    // At each level a literal must come back as the same term, while for the nested formula only
    // equivalence is required.
    for (int level = 0; level <= 4; level++) {
        setInt(config, ":simplify-interpolants", level);
        EXPECT_EQ(ctx->simplifyInterpolant(a), a);
        EXPECT_EQ(ctx->simplifyInterpolant(logic.mkNot(a)), logic.mkNot(a));
        PTRef const s = ctx->simplifyInterpolant(nested);
        EXPECT_TRUE(VerificationUtils(logic).impliesInternal(s, nested)) << level;
        EXPECT_TRUE(VerificationUtils(logic).impliesInternal(nested, s)) << level;
    }
}

TEST_F(InterpolationContextTest, FramesAndPops) {
    // Frame 0 holds A; each pushed frame a B that contradicts it.
    MainSolver solver(logic, config, "frames");
    PTRef const A = logic.mkAnd(logic.mkOr(a, b), logic.mkImpl(a, c));
    solver.insertFormula(A);
    // Not c rules out a through a => c, so A leaves b, which B1 denies. B2 refutes b by way of d
    // instead.
    PTRef const B1 = logic.mkAnd(logic.mkNot(c), logic.mkNot(b));
    PTRef const B2 = logic.mkAnd(vec<PTRef>{logic.mkNot(c), logic.mkImpl(b, d), logic.mkNot(d)});
    for (PTRef B : {B1, B2}) {
        solver.push();
        solver.insertFormula(B);
        ASSERT_EQ(solver.check(), s_False);
        auto ctx = solver.getInterpolationContext();
        for (int algo = 0; algo <= 5; algo++) {
            setInt(config, ":interpolation-bool-algorithm", algo);
            vec<PTRef> out;
            ctx->getSingleInterpolant(out, firstBits(1));
            EXPECT_TRUE(isCraigInterpolant(logic, {A}, {B}, out[0])) << algo;
            // The popped B1 is no part of B2's side.
            EXPECT_TRUE(ctx->verifyInterpolant(out[0], firstBits(1))) << algo;
        }
        // In the second pass this must be B2 alone; a conjunction with B1 would mean that the
        // popped frame still counted.
        EXPECT_EQ(solver.getPartitionManager().getPartition(firstBits(1), PartitionManager::part::B), B);
        solver.pop();
    }
}

TEST_F(InterpolationContextTest, AnswerOfPoppedFrameIsNotInterpolated) {
    // a against a popped not a: what is left is satisfiable, and a (what the
    // old proof would give) is no interpolant of a and nothing.
    MainSolver solver(logic, config, "popped");
    solver.insertFormula(a);
    solver.push();
    solver.insertFormula(logic.mkNot(a));
    ASSERT_EQ(solver.check(), s_False);
    solver.pop();
    try {
        solver.getInterpolationContext();
        FAIL() << "interpolated the answer of a popped frame";
    } catch (ApiException const& e) {
        EXPECT_STREQ(e.what(), "Interpolation context cannot be created if solver is not in UNSAT state");
    }
    // A new check answers for the frames left.
    MainSolver other(logic, config, "kept");
    // Frame 0 is contradictory by itself, so popping c cannot change the answer, yet the context
    // is refused until check runs again.
    other.insertFormula(logic.mkAnd(b, logic.mkNot(b)));
    other.push();
    other.insertFormula(c);
    ASSERT_EQ(other.check(), s_False);
    other.pop();
    EXPECT_THROW(other.getInterpolationContext(), ApiException);
    ASSERT_EQ(other.check(), s_False);
    vec<PTRef> out;
    other.getInterpolationContext()->getSingleInterpolant(out, firstBits(1));
    // The mask selects the contradiction, and nothing is left on the B side, so the interpolant
    // has to be false.
    EXPECT_EQ(out[0], logic.getTerm_false());
}

TEST_F(InterpolationContextTest, PartitionsOfPoppedAndRepeatedFormulas) {
    MainSolver solver(logic, config, "partitions");
    PartitionManager& pm = solver.getPartitionManager();
    solver.insertFormula(a); // 0
    solver.push();
    solver.insertFormula(b); // 1
    solver.insertFormula(a); // 2: a again
    solver.pop();
    // Indexes are not reused after a pop: c gets 3 although 1 and 2 are gone. Masks rely on this
    // to keep their meaning.
    solver.insertFormula(c); // 3
    PartitionMask m;
    setbit(m, 1);
    setbit(m, 2);
    // Popped: b is on no side, and a only by its index 0.
    EXPECT_EQ(pm.getPartition(m, PartitionManager::part::A), logic.getTerm_true());
    EXPECT_EQ(pm.getPartition(m, PartitionManager::part::B), logic.mkAnd(a, c));
    EXPECT_EQ(pm.getPartitions(m).size(), 0);
    solver.insertFormula(a); // 4: a asserted twice now, by 0 and 4
    PartitionMask four;
    setbit(four, 4);
    EXPECT_EQ(pm.getPartition(four, PartitionManager::part::A), a);
    // Index 4 puts a on the A side while index 0 keeps it on the B side as well: sides are split
    // by assertion, not by term.
    EXPECT_EQ(pm.getPartition(four, PartitionManager::part::B), logic.mkAnd(a, c));
}

TEST(VerificationSubsetTest, FunctionSymbolsCount) {
    Logic logic{Logic_t::QF_UF};
    SRef const u = logic.declareUninterpretedSort("U");
    PTRef const x = logic.mkVar(u, "x");
    PTRef const y = logic.mkVar(u, "y");
    SymRef const f = logic.declareFun("f", u, vec<SRef>{u});
    SymRef const g = logic.declareFun("g", u, vec<SRef>{u});
    PTRef const fx = logic.mkUninterpFun(f, vec<PTRef>{x});
    PTRef const gx = logic.mkUninterpFun(g, vec<PTRef>{x});
    VerificationUtils utils(logic);
    // The symbols f, x and y of the first formula all occur in the second; the extra equalities
    // there do no harm.
    EXPECT_TRUE(utils.checkSubsetCondition(logic.mkEq(fx, y), logic.mkAnd(logic.mkEq(fx, x), logic.mkEq(x, y))));
    EXPECT_FALSE(utils.checkSubsetCondition(logic.mkEq(fx, y), logic.mkEq(gx, y))) << "f occurs only on one side";
    // Both implications hold for the formula over f, but B has no f.
    PTRef const A = logic.mkAnd(logic.mkEq(fx, y), logic.mkEq(fx, x));
    PTRef const B = logic.mkNot(logic.mkEq(x, y));
    // A follows from itself and contradicts B, since f(x) = y and f(x) = x give x = y. Only the
    // symbol condition can reject it.
    EXPECT_FALSE(utils.verifyInterpolantInternal(A, B, A));
    // x = y follows from A in the same way, contradicts B and drops f, so all three conditions
    // hold.
    EXPECT_TRUE(utils.verifyInterpolantInternal(A, B, logic.mkEq(x, y)));
}

} // namespace
} // namespace tallisk
