// If-then-else elimination: node layout, DAG orders, exact switches, names
// of the auxiliary variables, and equisatisfiability on random formulas.
#include "solver/preprocess/IteHandler.h"

#include "PreprocessTestSupport.h"
#include "foundation/Exceptions.h"

#include <gtest/gtest.h>

#include <string>

namespace tallisk {
namespace {

using namespace pptest;

// Exercises if-then-else elimination from its data structures up to whole rewritten formulas. The
// lower-level tests build a DAG from a formula, cut out the part below one top-level term,
// annotate it with parent edges and read off one condition per leaf value; the others run the
// complete rewrite and compare its result with terms built by hand. Comparisons are between term
// handles, so an expected term must be built in the same logic, with the same arguments. The
// fixture gives each test its own logic and vocabulary, and the closing random test checks meaning
// by brute-force evaluation instead of shape.
class IteHandlerTest : public ::testing::Test {
protected:
    // Declaration order matters: voc is constructed on logic, and the handles below are read out
    // of voc, so neither may move after its users.
    Logic logic{QF_UF};
    Vocabulary voc{logic, 4, 5};
    PTRef c1 = voc.bools[0], c2 = voc.bools[1], c3 = voc.bools[2], q = voc.bools[3];
    PTRef u0 = voc.us[0], a = voc.us[1], b = voc.us[2], d = voc.us[3], e = voc.us[4];

    // The name is built from the term's handle: a term with handle 57 and the default suffix gives
    // ".ite57_0".
    std::string auxName(PTRef t, std::string const& suffix = "_0") { return ".ite" + std::to_string(t.x) + suffix; }
    // Looks the variable up by making it again with the same name and sort. Call it only after the
    // rewrite under test: made earlier, it would count as a caller's symbol, and the rewrite would
    // pick a different name.
    PTRef auxVar(PTRef t, std::string const& suffix = "_0") {
        return logic.mkVar(logic.getSortRef(t), auxName(t, suffix).c_str());
    }
    // Counts by name prefix alone, so a caller's symbol that starts with ".ite" is counted as
    // well. Starting rfind at position 0 makes it a pure prefix test.
    int auxSymbolCount() {
        int n = 0;
        for (SymRef s : logic.getSymStore().getSymbols())
            if (std::string(logic.getSymName(s)).rfind(".ite", 0) == 0) n++;
        return n;
    }
    bool hasIte(PTRef t) {
        return containsTerm(logic, t, [this](PTRef s) { return logic.isIte(s); });
    }
    // Finds a pair by its leaf value, for tests that do not fix the order of the pairs. A missing
    // value records a failure but does not stop the test; the undefined pair gives the caller
    // something to compare.
    ite::CondValPair pairFor(vec<ite::CondValPair> const& pairs, PTRef val) {
        for (ite::CondValPair const& p : pairs)
            if (p.val == val) return p;
        ADD_FAILURE() << "no pair for " << logic.pp(val);
        return ite::CondValPair{PTRef::Undef, PTRef::Undef};
    }
};

TEST_F(IteHandlerTest, NodeRecordsAndAllocator) {
    PTRef const t = logic.mkIte(c1, a, b);
    // Only the if-then-else term and its two branches become nodes; the predicate application
    // above and the condition c1 do not, hence three.
    ite::Dag dag = IteToSwitch::constructIteDag(voc.app(voc.p, {t}), logic);
    ASSERT_EQ(dag.getNodeCount(), 3u);
    // Leaves take two words, so the branches sit at 0 and 2 and the
    // if-then-else node at 4.
    ite::NodeRef const na = dag.getNode(a), nb = dag.getNode(b), nt = dag.getNode(t);
    EXPECT_EQ(na.x, 0u);
    EXPECT_EQ(nb.x, 2u);
    EXPECT_EQ(nt.x, 4u);
    EXPECT_FALSE(dag.isIteNode(na));
    EXPECT_TRUE(dag.isIteNode(nt));
    // Ids are consecutive, unlike the references, which are word offsets: the third node has id 2
    // but sits at offset 4.
    EXPECT_EQ(dag.getId(na), 0u);
    EXPECT_EQ(dag.getId(nb), 1u);
    EXPECT_EQ(dag.getId(nt), 2u);
    EXPECT_EQ(dag.getThen(nt), na);
    EXPECT_EQ(dag.getElse(nt), nb);
    EXPECT_EQ(dag.getCond(nt), c1);
    EXPECT_EQ(dag.getTerm(nt), t);
    ASSERT_EQ(dag.getTopLevelItes().size(), 1);
    EXPECT_EQ(dag.getTopLevelItes()[0], t);

    ite::NodeAllocator alloc;
    alloc.alloc(ite::Node(a, PTRef::Undef, ite::NodeRef::Undef, ite::NodeRef::Undef, 0));
    alloc.alloc(ite::Node(t, c1, ite::NodeRef{0}, ite::NodeRef{0}, 1));
    EXPECT_EQ(alloc.getCount(), 2u);
    // Size is measured in words, not nodes: two for the leaf plus five for the if-then-else node,
    // which also holds a condition and two branches.
    EXPECT_EQ(alloc.size(), 7u);
    alloc.clear();
    EXPECT_EQ(alloc.getCount(), 0u);
    EXPECT_EQ(alloc.size(), 0u);
    // Clearing resets the count and the used size, while the capacity stays at least the initial
    // one.
    EXPECT_GE(alloc.getCap(), ite::NodeAllocator::initialCapacity);

    // Ids have 30 bits.
    EXPECT_THROW(ite::Node(t, c1, ite::NodeRef{0}, ite::NodeRef{0}, 1u << 30), OutOfMemoryException);
}

TEST_F(IteHandlerTest, SingleIteUnderAPredicate) {
    PTRef const t = logic.mkIte(c1, a, b);
    PTRef const f = voc.app(voc.p, {t});

    IteToSwitch its(logic, f);
    its.constructSwitches();
    ASSERT_EQ(its.getSwitches().size(), 1);
    // The leaf b is created after a, so its implication comes first.
    EXPECT_EQ(its.getSwitches()[0], logic.mkAnd(vec<PTRef>{logic.mkImpl(logic.mkNot(c1), logic.mkBinaryEq(t, b)),
                                                           logic.mkImpl(c1, logic.mkBinaryEq(t, a))}));

    PTRef const r = IteHandler(logic, "_0").rewrite(f);
    PTRef const v = auxVar(t);
    PTRef const sw = logic.mkAnd(
        vec<PTRef>{logic.mkImpl(logic.mkNot(c1), logic.mkBinaryEq(v, b)), logic.mkImpl(c1, logic.mkBinaryEq(v, a))});
    EXPECT_EQ(r, logic.mkAnd(voc.app(voc.p, {v}), sw));
    // Three ways back from the variable to its term, which must agree: the static decoder, the
    // logic's own record, and the substitution over a whole term.
    EXPECT_EQ(IteHandler::getIteTermFor(logic, v), t);
    EXPECT_EQ(logic.getIteForAuxVar(v), t);
    EXPECT_EQ(logic.removeAuxVars(v), t);
}

TEST_F(IteHandlerTest, FormulasWithoutIteAreReturnedAsTheyAre) {
    PTRef const f = logic.mkAnd(logic.mkOr(c1, logic.mkBinaryEq(a, b)), voc.app(voc.p, {voc.app(voc.f, {d})}));
    // Taken after f is built, so that only symbols added by the rewrites could change the count.
    int const symbols = logic.getSymStore().getSymbols().size();
    EXPECT_EQ(IteHandler(logic, "_0").rewrite(f), f);
    EXPECT_EQ(IteHandler(logic, "_0").rewrite(c1), c1);
    EXPECT_EQ(logic.getSymStore().getSymbols().size(), symbols);
    EXPECT_EQ(auxSymbolCount(), 0);
}

TEST_F(IteHandlerTest, PathConditionsOfNestedIte) {
    PTRef const inner = logic.mkIte(c2, b, d);
    PTRef const outer = logic.mkIte(c1, a, inner);
    PTRef const f = logic.mkBinaryEq(u0, outer);
    ite::Dag dag = IteToSwitch::constructIteDag(f, logic);
    // Only the outer term is top-level: the inner one is a branch.
    ASSERT_EQ(dag.getTopLevelItes().size(), 1);
    EXPECT_EQ(dag.getTopLevelItes()[0], outer);

    // The steps build on each other: the copy is restricted to what outer reaches, annotation then
    // records the parent edges, and the path conditions are computed from those.
    ite::Dag sub = dag.getReachableSubGraph(logic, outer);
    sub.annotateWithParentInfo(outer);
    vec<ite::CondValPair> const pairs = sub.getCondValPairs(logic);
    ASSERT_EQ(pairs.size(), 3);
    EXPECT_EQ(pairs[0].val, a);
    EXPECT_EQ(pairs[0].cond, c1);
    EXPECT_EQ(pairs[1].val, d);
    // Each leaf's condition is the conjunction of the choices on the way down: d is reached by
    // taking the else-branch twice, b by else and then then.
    EXPECT_EQ(pairs[1].cond, logic.mkAnd(logic.mkNot(c1), logic.mkNot(c2)));
    EXPECT_EQ(pairs[2].val, b);
    EXPECT_EQ(pairs[2].cond, logic.mkAnd(logic.mkNot(c1), c2));

    // The parent edges of the copy: then-edges carry false, else-edges true.
    ite::NodeRef const nInner = sub.getNode(inner);
    std::set<ite::ParentEdge> const& up = sub.getParents().at(nInner);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up.begin()->first, sub.getNode(outer));
    EXPECT_TRUE(up.begin()->second);
    // The root has an entry too, with an empty set, so at() does not throw for it.
    EXPECT_TRUE(sub.getParents().at(sub.getNode(outer)).empty());
    EXPECT_EQ(sub.getLeaves().size(), 3u);

    PTRef const r = IteHandler(logic, "_0").rewrite(f);
    EXPECT_FALSE(hasIte(r));
    EXPECT_EQ(auxSymbolCount(), 1); // the inner term needs no variable
}

// b can be reached through both inner terms. Four paths end in three distinct leaves, so the two
// path conditions of b are joined by a disjunction instead of giving two pairs.
TEST_F(IteHandlerTest, LeafOnTwoPathsGetsOneImplication) {
    PTRef const left = logic.mkIte(c2, a, b);
    PTRef const right = logic.mkIte(c3, b, d);
    PTRef const t = logic.mkIte(c1, left, right);
    ite::Dag dag = IteToSwitch::constructIteDag(logic.mkBinaryEq(u0, t), logic);
    ite::Dag sub = dag.getReachableSubGraph(logic, t);
    sub.annotateWithParentInfo(t);
    vec<ite::CondValPair> const pairs = sub.getCondValPairs(logic);
    ASSERT_EQ(pairs.size(), 3);
    EXPECT_EQ(pairFor(pairs, a).cond, logic.mkAnd(c1, c2));
    EXPECT_EQ(pairFor(pairs, d).cond, logic.mkAnd(logic.mkNot(c1), logic.mkNot(c3)));
    EXPECT_EQ(pairFor(pairs, b).cond, logic.mkOr(logic.mkAnd(c1, logic.mkNot(c2)), logic.mkAnd(logic.mkNot(c1), c3)));
}

TEST_F(IteHandlerTest, BooleanIteAsTheWholeFormula) {
    PTRef const p1 = voc.bools[2], p2 = voc.bools[3];
    PTRef const f = logic.mkIte(c1, p1, p2);
    // Makes sure that mkIte kept a real if-then-else term; had it simplified to other connectives,
    // the rest would test nothing.
    ASSERT_TRUE(logic.isIte(f));
    PTRef const r = IteHandler(logic, "_0").rewrite(f);
    PTRef const v = auxVar(f);
    EXPECT_TRUE(logic.hasSortBool(v));
    PTRef const sw = logic.mkAnd(
        vec<PTRef>{logic.mkImpl(logic.mkNot(c1), logic.mkBinaryEq(v, p2)), logic.mkImpl(c1, logic.mkBinaryEq(v, p1))});
    // The root itself is replaced, so the variable stands as a conjunct of its own beside the
    // switch.
    EXPECT_EQ(r, logic.mkAnd(v, sw));
}

TEST_F(IteHandlerTest, IteInsideAConditionGetsItsOwnVariable) {
    PTRef const cond = logic.mkIte(c1, c2, c3);
    PTRef const t = logic.mkIte(cond, a, b);
    PTRef const f = logic.mkBinaryEq(u0, t);
    ite::Dag dag = IteToSwitch::constructIteDag(f, logic);
    // A term in condition position is not a branch of the outer one, so it counts as top-level and
    // gets its own switch.
    ASSERT_EQ(dag.getTopLevelItes().size(), 2);

    PTRef const r = IteHandler(logic, "_0").rewrite(f);
    PTRef const vc = auxVar(cond), vt = auxVar(t);
    EXPECT_FALSE(hasIte(r));
    // The outer switch is stated over the condition's variable.
    PTRef const outer = logic.mkAnd(
        vec<PTRef>{logic.mkImpl(logic.mkNot(vc), logic.mkBinaryEq(vt, b)), logic.mkImpl(vc, logic.mkBinaryEq(vt, a))});
    EXPECT_TRUE(containsTerm(logic, r, [&](PTRef s) { return s == outer; }));
    // The predicate may create terms while the walk runs, because containsTerm fetches a term's
    // arguments only after the predicate has returned.
    EXPECT_TRUE(containsTerm(logic, r, [&](PTRef s) { return s == logic.mkBinaryEq(u0, vt); }));
}

// The inner term plays two roles: as the argument of p it needs a variable, while as a branch of
// the outer term it is only walked through. The outer switch therefore names the leaves b and d,
// not the inner variable.
TEST_F(IteHandlerTest, BranchThatIsAlsoAnArgumentIsTopLevelToo) {
    PTRef const inner = logic.mkIte(c2, b, d);
    PTRef const outer = logic.mkIte(c1, a, inner);
    PTRef const eq = logic.mkBinaryEq(u0, outer);
    PTRef const pin = voc.app(voc.p, {inner});
    PTRef const f = logic.mkAnd(eq, pin);
    ite::Dag dag = IteToSwitch::constructIteDag(f, logic);
    // The last conjunct is walked first, so the inner term registers first.
    ASSERT_EQ(dag.getTopLevelItes().size(), 2);
    EXPECT_EQ(dag.getTopLevelItes()[0], inner);
    EXPECT_EQ(dag.getTopLevelItes()[1], outer);

    PTRef const r = IteHandler(logic, "_0").rewrite(f);
    PTRef const vi = auxVar(inner), vo = auxVar(outer);
    // The outer switch walks through the inner term to its leaves.
    PTRef const outerSwitch =
        logic.mkAnd(vec<PTRef>{logic.mkImpl(c1, logic.mkBinaryEq(vo, a)),
                               logic.mkImpl(logic.mkAnd(logic.mkNot(c1), logic.mkNot(c2)), logic.mkBinaryEq(vo, d)),
                               logic.mkImpl(logic.mkAnd(logic.mkNot(c1), c2), logic.mkBinaryEq(vo, b))});
    PTRef const innerSwitch = logic.mkAnd(
        vec<PTRef>{logic.mkImpl(logic.mkNot(c2), logic.mkBinaryEq(vi, d)), logic.mkImpl(c2, logic.mkBinaryEq(vi, b))});
    // The switches are conjoined in the order in which their terms registered, inner before outer,
    // and follow the rewritten formula.
    EXPECT_EQ(r, logic.mkAnd(logic.mkAnd(logic.mkBinaryEq(u0, vo), voc.app(voc.p, {vi})),
                             logic.mkAnd(innerSwitch, outerSwitch)));
}

TEST_F(IteHandlerTest, VariablesAreSharedPerSuffix) {
    PTRef const t = logic.mkIte(c1, a, b);
    PTRef const f1 = logic.mkBinaryEq(u0, t);
    PTRef const f2 = voc.app(voc.p, {t});
    PTRef const r1 = IteHandler(logic, "_0").rewrite(f1);
    PTRef const r2 = IteHandler(logic, "_0").rewrite(f2);
    // Both rewrites meet the same term under the same suffix, so the second one reuses the
    // variable of the first.
    EXPECT_EQ(auxSymbolCount(), 1);
    EXPECT_TRUE(containsTerm(logic, r1, [&](PTRef s) { return s == auxVar(t); }));
    EXPECT_TRUE(containsTerm(logic, r2, [&](PTRef s) { return s == auxVar(t); }));
    IteHandler(logic, "_1").rewrite(f2);
    EXPECT_EQ(auxSymbolCount(), 2);
    EXPECT_EQ(IteHandler::getIteTermFor(logic, auxVar(t, "_1")), t);
}

TEST_F(IteHandlerTest, OnlyVariablesOfTheEliminationAreDecoded) {
    PTRef const t = logic.mkIte(c1, a, b);
    IteHandler(logic, "_3").rewrite(voc.app(voc.p, {t}));
    EXPECT_EQ(IteHandler::getIteTermFor(logic, auxVar(t, "_3")), t);

    // Caller variables that merely look like auxiliary ones.
    for (char const* name : {".ite", ".ite42_3", ".items"}) {
        PTRef const user = logic.mkVar(voc.U, name);
        EXPECT_THROW(IteHandler::getIteTermFor(logic, user), ApiException) << name;
        EXPECT_EQ(logic.removeAuxVars(user), user) << name;
    }
    EXPECT_THROW(IteHandler::getIteTermFor(logic, a), ApiException);
}

TEST_F(IteHandlerTest, CallerSymbolsWithTheAuxiliaryNameAreLeftAlone) {
    PTRef const t = logic.mkIte(c1, a, b);
    // A caller's variable of the same sort, and one of another sort with the
    // name of another suffix.
    PTRef const same = logic.mkVar(voc.U, auxName(t).c_str());
    logic.mkBoolVar(auxName(t, "_1").c_str());

    // The caller's variable also occurs in the formula; sharing it with the elimination would tie
    // t's value to d and change the meaning.
    PTRef const f = logic.mkAnd(voc.app(voc.p, {t}), logic.mkBinaryEq(same, d));
    PTRef const r = IteHandler(logic, "_0").rewrite(f);
    // When the name is taken, ".1" is appended: ".ite57_0" becomes ".ite57_0.1".
    PTRef const v = logic.mkVar(voc.U, (auxName(t) + ".1").c_str());
    EXPECT_NE(v, same);
    EXPECT_EQ(logic.getIteForAuxVar(v), t);
    EXPECT_EQ(logic.getIteForAuxVar(same), PTRef::Undef);
    EXPECT_TRUE(containsTerm(logic, r, [&](PTRef s) { return s == voc.app(voc.p, {v}); }));
    EXPECT_TRUE(containsTerm(logic, r, [&](PTRef s) { return s == logic.mkBinaryEq(same, d); }));
    // The next call finds its own variable again.
    EXPECT_EQ(IteHandler(logic, "_0").rewrite(f), r);

    PTRef const r1 = IteHandler(logic, "_1").rewrite(voc.app(voc.p, {t}));
    // The clash here is with a Boolean variable while t has sort U: a name counts as taken
    // whatever the sort of its holder.
    PTRef const v1 = logic.mkVar(voc.U, (auxName(t, "_1") + ".1").c_str());
    EXPECT_EQ(logic.getIteForAuxVar(v1), t);
    EXPECT_TRUE(containsTerm(logic, r1, [&](PTRef s) { return s == v1; }));
}

TEST_F(IteHandlerTest, DeepTermsAreWalkedWithoutRecursion) {
    // A long chain of applications above one if-then-else term.
    PTRef const t = logic.mkIte(c1, a, b);
    // Deep enough that a walk using one stack frame per level would risk exhausting the call
    // stack. The helpers used here, containsTerm included, keep an explicit stack for the same
    // reason.
    int const depth = 100000;
    PTRef chain = t;
    for (int i = 0; i < depth; i++) chain = voc.app(voc.f, {chain});
    PTRef const r = IteHandler(logic, "_0").rewrite(voc.app(voc.p, {chain}));
    PTRef const v = auxVar(t);
    PTRef expected = v;
    for (int i = 0; i < depth; i++) expected = voc.app(voc.f, {expected});
    PTRef const sw = logic.mkAnd(
        vec<PTRef>{logic.mkImpl(logic.mkNot(c1), logic.mkBinaryEq(v, b)), logic.mkImpl(c1, logic.mkBinaryEq(v, a))});
    EXPECT_EQ(r, logic.mkAnd(voc.app(voc.p, {expected}), sw));

    // A long else-chain of if-then-else terms: one switch with a leaf per level.
    int const levels = 20000;
    PTRef nest = d;
    // Builds from the inside out, so the last condition made is the outermost, and d stays at the
    // bottom as the final else-value.
    for (int i = 0; i < levels; i++) {
        PTRef const c = logic.mkBoolVar(("k" + std::to_string(i)).c_str());
        PTRef const leaf = logic.mkVar(voc.U, ("l" + std::to_string(i)).c_str());
        nest = logic.mkIte(c, leaf, nest);
    }
    ite::Dag dag = IteToSwitch::constructIteDag(logic.mkBinaryEq(u0, nest), logic);
    ite::Dag sub = dag.getReachableSubGraph(logic, nest);
    sub.annotateWithParentInfo(nest);
    // One leaf per level plus the final d: 20000 + 1 pairs.
    EXPECT_EQ(sub.getCondValPairs(logic).size(), levels + 1);
    PTRef const rn = IteHandler(logic, "_0").rewrite(logic.mkBinaryEq(u0, nest));
    EXPECT_FALSE(hasIte(rn));
}

// Random formulas with if-then-else terms of both sorts: the result has no
// if-then-else term, every new variable is a registered auxiliary one, and
// for every assignment of the original variables the result is satisfiable
// over the auxiliary ones exactly when the input holds; setting each
// auxiliary variable to its term's value is a witness.
TEST(IteHandlerMeaning, RandomFormulasAreEquisatisfiable) {
    int eliminated = 0; // formulas that had an if-then-else term
    for (uint32_t seed = 1; seed <= 80; seed++) {
        Logic logic{QF_UF};
        Vocabulary voc(logic, 2, 3);
        FormulaGenerator gen(voc, seed);
        gen.withDistinct = seed % 3 == 0;
        vec<PTRef> parts;
        for (int i = 0; i < 3; i++) parts.push(gen.formula(3));
        PTRef const f = logic.mkAnd(std::move(parts));
        PTRef const r = IteHandler(logic, "_0").rewrite(f);
        // A formula without if-then-else terms comes back as the same handle, so a changed handle
        // marks an elimination.
        if (r != f) eliminated++;
        ASSERT_FALSE(containsTerm(logic, r, [&](PTRef s) { return logic.isIte(s); })) << "seed " << seed;

        // The variables of the input are the ones enumerated below; what the result has beyond
        // them was introduced by the rewrite.
        std::vector<PTRef> const vars = variablesOf(logic, {f});
        std::vector<PTRef> aux;
        for (PTRef v : variablesOf(logic, {r})) {
            if (std::find(vars.begin(), vars.end(), v) != vars.end()) continue;
            ASSERT_NE(logic.getIteForAuxVar(v), PTRef::Undef) << logic.pp(v);
            aux.push_back(v);
        }
        std::mt19937 rng(seed);
        // Two interpretations of the uninterpreted symbols per formula; for seed 5 the evaluator
        // seeds are 5 and 7924.
        for (uint64_t table = 0; table < 2; table++) {
            Evaluator ev(logic, 3, table * 7919 + seed);
            // With two Boolean and three U variables over a domain of 3 this visits at most 2 * 2
            // * 27 = 108 assignments. A failing ASSERT inside the callback ends only that visit,
            // and the enumeration goes on.
            forAllAssignments(ev, vars, [&] {
                int const expected = ev.eval(f);
                std::vector<int> witness;
                // All witness values are read before the first one is set: they depend on the
                // original variables only, and each set() clears the evaluator's memo.
                for (PTRef v : aux) witness.push_back(ev.eval(logic.getIteForAuxVar(v)));
                for (std::size_t i = 0; i < aux.size(); i++) ev.set(aux[i], witness[i]);
                // With the witness in place the switches hold, so the result must match the input
                // in both directions, true and false.
                ASSERT_EQ(ev.eval(r), expected) << "seed " << seed;
                if (expected == 1) return;
                // No other values of the auxiliary variables satisfy it either.
                std::size_t combos = 1;
                // Number of joint values of the auxiliary variables: two of sort U and one Boolean
                // give 3 * 3 * 2 = 18. Without any it stays 1, and the result is evaluated once.
                for (PTRef v : aux) combos *= static_cast<std::size_t>(ev.domainOf(v));
                for (std::size_t k = 0; k < std::min<std::size_t>(combos, 64); k++) {
                    // Up to 64 combinations are tried exhaustively; beyond that, 64 random draws,
                    // possibly repeated, stand in for the full set.
                    std::size_t code = combos <= 64 ? k : rng() % combos;
                    for (PTRef v : aux) {
                        // Reads code as a mixed-radix number, one digit per variable: with domains
                        // 3, 3 and 2, code 11 gives 2, then 0, then 1.
                        ev.set(v, static_cast<int>(code % static_cast<std::size_t>(ev.domainOf(v))));
                        code /= static_cast<std::size_t>(ev.domainOf(v));
                    }
                    ASSERT_EQ(ev.eval(r), 0) << "seed " << seed;
                }
            });
        }
    }
    // Guards against a vacuous pass: more than 30 of the 80 formulas must really have been
    // rewritten.
    EXPECT_GT(eliminated, 30);
}

} // namespace
} // namespace tallisk
