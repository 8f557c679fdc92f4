#include "EgraphTestSupport.h"

#include "arith/ArithLogic.h"
#include "euf/EgraphModelBuilder.h"
#include "solver/model/ModelBuilder.h"

#include <algorithm>
#include <map>
#include <random>

namespace tallisk::testing {
namespace {

using Lits = std::vector<PtAsgn>;

class EgraphModelTest : public UFFixture {
protected:
    // The model's value of a non-Bool term: a variable's value, or the point
    // recorded for an application.
    static PTRef valueOf(Logic& logic, ModelBuilder const& mb, PTRef t) {
        if (logic.isVar(t) || logic.isConstant(t)) return mb.getVarValue(t);
        Pterm const& p = logic.getPterm(t);
        std::vector<PTRef> args;
        for (PTRef x : p) args.push_back(valueOf(logic, mb, x));
        for (auto const& pt : mb.getFunctionPoints(p.symb()))
            if (pt.args == args) return pt.value;
        return PTRef::Undef;
    }

    // Checks that the values respect the classes: equal classes equal values,
    // different classes different values, and every application's value is
    // the one recorded for its argument values.
    void checkModel(Egraph& eg, ModelBuilder const& mb, std::vector<PTRef> const& terms) {
        for (PTRef x : terms) {
            PTRef const vx = valueOf(logic, mb, x);
            ASSERT_NE(vx, PTRef::Undef) << logic.pp(x);
            EXPECT_TRUE(logic.isConstant(vx));
            for (PTRef y : terms) {
                PTRef const vy = valueOf(logic, mb, y);
                EXPECT_EQ(eg.areEqual(x, y), vx == vy) << logic.pp(x) << " " << logic.pp(y);
            }
        }
        // A function has one value per argument tuple.
        for (SymRef s : {fSym, gSym, pSym}) {
            auto const& pts = mb.getFunctionPoints(s);
            for (std::size_t i = 0; i < pts.size(); i++)
                for (std::size_t j = i + 1; j < pts.size(); j++) EXPECT_NE(pts[i].args, pts[j].args);
        }
    }
};

TEST_F(EgraphModelTest, ClassesGetAbstractValues) {
    auto eg = makeEgraph();
    Lits const lits{pos(eq(a, b)), neg(eq(b, c)), pos(eq(f(a), c)), neg(eq(g(a, c), d))};
    declareAll(*eg, lits);
    ASSERT_EQ(assertSeq(*eg, lits), -1);
    eg->computeModel();
    ModelBuilder mb(logic);
    eg->fillTheoryFunctions(mb);
    checkModel(*eg, mb, {a, b, c, d, f(a), g(a, c)});
    EgraphClassModel const& m = *eg->getModel();
    std::string const name = "@" + std::to_string(m.classIndex[m.rootOf[eg->getEnodeStore().getERef(a)]]);
    EXPECT_EQ(std::string(logic.getSymName(logic.getSymRef(mb.getVarValue(a)))), name);
    EXPECT_NE(mb.getVarValue(a), mb.getVarValue(c));
    // Classes are numbered from 0 in the order of their first enode: true,
    // false, then the variables.
    EXPECT_EQ(m.classIndex[m.rootOf[eg->getEnodeStore().getEnode_true()]], 0);
    EXPECT_EQ(m.classIndex[m.rootOf[eg->getEnodeStore().getEnode_false()]], 1);
}

TEST_F(EgraphModelTest, ConstantRootIsTheValue) {
    PTRef const k = logic.mkConst(u, "k");
    auto eg = makeEgraph();
    Lits const lits{pos(eq(a, k)), pos(eq(f(k), b))};
    declareAll(*eg, lits);
    ASSERT_EQ(assertSeq(*eg, lits), -1);
    eg->computeModel();
    ModelBuilder mb(logic);
    eg->fillTheoryFunctions(mb);
    EXPECT_EQ(mb.getVarValue(a), k);
    EXPECT_EQ(mb.getVarValue(k), k);
    checkModel(*eg, mb, {a, b, k, f(k)});
}

TEST_F(EgraphModelTest, PredicatePointsTakeTheirTruthValues) {
    auto eg = makeEgraph();
    Lits const lits{pos(P(a)), neg(P(b))};
    declareAll(*eg, lits);
    ASSERT_EQ(assertSeq(*eg, lits), -1);
    eg->computeModel();
    ModelBuilder mb(logic);
    eg->fillTheoryFunctions(mb);
    auto const& pts = mb.getFunctionPoints(pSym);
    ASSERT_EQ(pts.size(), 2u);
    std::map<uint32_t, PTRef> byArg;
    for (auto const& p : pts) byArg[p.args[0].x] = p.value;
    EXPECT_EQ(byArg[mb.getVarValue(a).x], logic.getTerm_true());
    EXPECT_EQ(byArg[mb.getVarValue(b).x], logic.getTerm_false());
    // Bool atoms themselves are left to the SAT engine.
    EXPECT_FALSE(mb.hasVarValue(P(a)));
}

TEST_F(EgraphModelTest, SnapshotIsKeptUntilCleared) {
    auto eg = makeEgraph();
    Lits const lits{pos(eq(a, b))};
    declareAll(*eg, lits);
    eg->computeModel();
    EgraphClassModel const* first = eg->getModel();
    ASSERT_EQ(assertSeq(*eg, lits), -1);
    eg->computeModel();
    EXPECT_EQ(eg->getModel(), first);
    ERef const ea = eg->getEnodeStore().getERef(a), eb = eg->getEnodeStore().getERef(b);
    EXPECT_NE(first->rootOf[ea], first->rootOf[eb]); // taken before a = b
    eg->clearSolver();
    EXPECT_EQ(eg->getModel(), nullptr);
    eg->computeModel();
    EXPECT_EQ(eg->getModel()->rootOf[ea], eg->getModel()->rootOf[eb]);
    ModelBuilder mb(logic);
    eg->clearSolver();
    EXPECT_THROW(eg->fillTheoryFunctions(mb), InternalException);
}

TEST_F(EgraphModelTest, UndefinedEnodeGivesTheDefaultValue) {
    auto eg = makeEgraph();
    eg->computeModel();
    EgraphModelBuilder builder(logic, *eg->getModel(), eg->getEnodeStore());
    EXPECT_EQ(builder.getAbstractValueForERef(ERef_Undef, u), logic.getDefaultValuePTRef(u));
}

TEST_F(EgraphModelTest, RandomConsistentStatesGiveCongruentModels) {
    std::mt19937 rng(7);
    auto pick = [&](std::vector<PTRef> const& v) {
        return v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(rng)];
    };
    std::vector<PTRef> base{a, b, c, d, e};
    std::vector<PTRef> terms = base;
    for (PTRef x : base) terms.push_back(f(x));
    for (int i = 0; i < 6; i++) terms.push_back(g(pick(terms), pick(base)));
    for (int round = 0; round < 20; round++) {
        auto eg = makeEgraph();
        std::vector<PTRef> atoms;
        for (int i = 0; i < 12; i++) {
            PTRef const x = pick(terms), y = pick(terms);
            if (x != y) atoms.push_back(eq(x, y));
        }
        for (PTRef t : terms) eg->declareAtom(eq(t, a) == logic.getTerm_true() ? eq(t, b) : eq(t, a));
        for (PTRef t : atoms) eg->declareAtom(t);
        for (PTRef t : atoms) {
            PtAsgn const l(t, std::uniform_int_distribution<int>(0, 2)(rng) == 0 ? l_True : l_False);
            if (!push(*eg, l)) eg->popBacktrackPoint();
        }
        eg->computeModel();
        ModelBuilder mb(logic);
        eg->fillTheoryFunctions(mb);
        checkModel(*eg, mb, terms);
    }
}

TEST_F(EgraphModelTest, AbstractValueNamesTakenElsewhereGetAVariant) {
    // An earlier model of another sort made the name that a's class gets now,
    // and a caller's variable of a's sort holds the name of c's class: neither
    // may be redeclared or taken as a value.
    auto eg = makeEgraph();
    Lits const lits{pos(eq(a, b)), neg(eq(b, c))};
    declareAll(*eg, lits);
    ASSERT_EQ(assertSeq(*eg, lits), -1);
    eg->computeModel();
    EgraphClassModel const& m = *eg->getModel();
    auto nameOf = [&](PTRef t) { return "@" + std::to_string(m.classIndex[m.rootOf[eg->getEnodeStore().getERef(t)]]); };
    SRef const v = logic.declareUninterpretedSort("V");
    PTRef const otherSort = logic.mkConst(v, nameOf(a).c_str());
    PTRef const callersVar = logic.mkVar(u, nameOf(c).c_str());
    ModelBuilder mb(logic);
    eg->fillTheoryFunctions(mb);
    PTRef const va = mb.getVarValue(a), vc = mb.getVarValue(c);
    EXPECT_EQ(mb.getVarValue(b), va);
    EXPECT_NE(va, vc);
    for (PTRef val : {va, vc}) {
        EXPECT_TRUE(logic.isConstant(val));
        EXPECT_EQ(logic.getSortRef(val), u);
        EXPECT_NE(val, otherSort);
        EXPECT_NE(val, callersVar);
    }
    EXPECT_EQ(std::string(logic.getSymName(logic.getSymRef(va))), nameOf(a) + "_1");
    EXPECT_TRUE(logic.isVar(callersVar));
    // A later fill of the same classes gives the same values.
    ModelBuilder again(logic);
    eg->fillTheoryFunctions(again);
    EXPECT_EQ(again.getVarValue(a), va);
    EXPECT_EQ(again.getVarValue(c), vc);
}

TEST_F(EgraphModelTest, BooleanArgumentsAndResultsAreTruthValues) {
    // h takes a Bool; q is known only to the search, (not q) has no SAT
    // variable of its own, and P(a) is not decided by the classes.
    SymRef const hSym = logic.declareFun("h", u, vec<SRef>{logic.getSort_bool()});
    PTRef const q = logic.mkBoolVar("q");
    auto h = [&](PTRef x) { return logic.mkFun(hSym, vec<PTRef>{x}); };
    PTRef const hq = h(q), hnq = h(logic.mkNot(q)), hp = h(P(a));
    // As the preprocessing marks Bool arguments of functions.
    logic.setAppearsInUF(q);
    logic.setAppearsInUF(P(a));
    auto eg = makeEgraph();
    Lits const lits{pos(eq(hq, b)), pos(eq(hnq, c)), pos(eq(hp, d))};
    declareAll(*eg, lits);
    ASSERT_EQ(assertSeq(*eg, lits), -1);
    eg->computeModel();
    struct Case {
        lbool q;
        lbool pa; // l_Undef: the search left P(a) out
    };
    for (Case const k : {Case{l_True, l_False}, Case{l_False, l_True}, Case{l_False, l_Undef}}) {
        ModelBuilder mb(logic);
        PTRef const tt = logic.getTerm_true(), ff = logic.getTerm_false();
        mb.addVarValue(q, k.q == l_True ? tt : ff);
        if (k.pa != l_Undef) mb.addVarValue(P(a), k.pa == l_True ? tt : ff);
        eg->fillTheoryFunctions(mb);
        std::map<uint32_t, PTRef> byArg;
        for (auto const& pt : mb.getFunctionPoints(hSym)) {
            ASSERT_TRUE(pt.args[0] == tt || pt.args[0] == ff) << logic.pp(pt.args[0]);
            byArg[pt.args[0].x] = pt.value;
        }
        PTRef const qv = k.q == l_True ? tt : ff, nqv = k.q == l_True ? ff : tt;
        EXPECT_EQ(byArg[qv.x], mb.getVarValue(b));
        EXPECT_EQ(byArg[nqv.x], mb.getVarValue(c));
        for (auto const& pt : mb.getFunctionPoints(pSym)) {
            EXPECT_TRUE(pt.value == tt || pt.value == ff) << logic.pp(pt.value);
            if (k.pa != l_Undef) {
                EXPECT_EQ(pt.value, k.pa == l_True ? tt : ff);
            }
        }
    }
}

// ---- numeric classes in a logic with arithmetic ----

class EgraphNumericModelTest : public ::testing::Test {
protected:
    ArithLogic logic{QF_AUFLIRA};
    SMTConfig config;
    SRef intSort = logic.getSort_int();
    SRef realSort = logic.getSort_real();
    SymRef hSym = logic.declareFun("h", intSort, vec<SRef>{intSort});
    PTRef x = logic.mkIntVar("x"), y = logic.mkIntVar("y"), z = logic.mkIntVar("z");
    PTRef r = logic.mkRealVar("r");

    PTRef h(PTRef t) { return logic.mkFun(hSym, vec<PTRef>{t}); }
    PTRef num(long v) { return logic.mkConst(intSort, FastRational(v)); }

    // Asserts the equalities in an Egraph and fills a builder that already
    // holds the given arithmetic values.
    std::unique_ptr<ModelBuilder> fill(std::vector<PtAsgn> const& lits,
                                       std::vector<std::pair<PTRef, PTRef>> const& known, Egraph& eg) {
        for (PtAsgn l : lits) eg.declareAtom(l.tr);
        for (PtAsgn l : lits) {
            eg.pushBacktrackPoint();
            EXPECT_TRUE(eg.assertLit(l));
        }
        eg.computeModel();
        auto mb = std::make_unique<ModelBuilder>(logic);
        for (auto const& [t, v] : known) mb->addVarValue(t, v);
        eg.fillTheoryFunctions(*mb);
        return mb;
    }
    FastRational valueOf(ModelBuilder const& mb, PTRef t) { return logic.getNumConst(mb.getVarValue(t)); }
};

TEST_F(EgraphNumericModelTest, FreshNumbersAboveEveryKnownOne) {
    Egraph eg(config, logic);
    // x = h(y) with x valued 7 by arithmetic; z and h(z) only in the Egraph;
    // the numeral 4 is in its own class.
    PTRef const four = num(4);
    auto const mbp =
        fill({PtAsgn(logic.mkEq(x, h(y)), l_True), PtAsgn(logic.mkEq(h(z), h(four)), l_True)}, {{x, num(7)}}, eg);
    ModelBuilder const& mb = *mbp;
    EXPECT_EQ(valueOf(mb, x), FastRational(7));
    // y, z and the class of h(z) are new numbers, all above 7 and distinct.
    FastRational const vy = valueOf(mb, y), vz = valueOf(mb, z);
    EXPECT_GT(vy, FastRational(7));
    EXPECT_GT(vz, FastRational(7));
    EXPECT_NE(vy, vz);
    for (FastRational const& v : {vy, vz}) EXPECT_TRUE(v.isInteger());
    // h's points: h(y) = 7 and h(z) = h(4), a fresh value.
    bool sawY = false, sawFour = false;
    for (auto const& p : mb.getFunctionPoints(hSym)) {
        FastRational const arg = logic.getNumConst(p.args[0]);
        if (arg == vy) {
            sawY = true;
            EXPECT_EQ(logic.getNumConst(p.value), FastRational(7));
        }
        if (arg == FastRational(4)) {
            sawFour = true;
            EXPECT_GT(logic.getNumConst(p.value), FastRational(7));
        }
    }
    EXPECT_TRUE(sawY);
    EXPECT_TRUE(sawFour);
}

TEST_F(EgraphNumericModelTest, WithoutNumbersFreshValuesStartAtOne) {
    Egraph eg(config, logic);
    auto const mbp = fill({PtAsgn(logic.mkEq(h(x), h(y)), l_True)}, {}, eg);
    ModelBuilder const& mb = *mbp;
    // Three classes: x, y and h(x) = h(y).
    ASSERT_EQ(mb.getFunctionPoints(hSym).size(), 2u);
    std::vector<FastRational> values{valueOf(mb, x), valueOf(mb, y),
                                     logic.getNumConst(mb.getFunctionPoints(hSym)[0].value)};
    std::sort(values.begin(), values.end(), [](auto const& p, auto const& q) { return p < q; });
    EXPECT_EQ(values, (std::vector<FastRational>{FastRational(1), FastRational(2), FastRational(3)}));
}

TEST_F(EgraphNumericModelTest, IntegerClassAfterARealValueTakesTheNextInteger) {
    Egraph eg(config, logic);
    SymRef const k = logic.declareFun("k", realSort, vec<SRef>{intSort});
    PTRef const kx = logic.mkFun(k, vec<PTRef>{x});
    auto const mbp = fill({PtAsgn(logic.mkEq(kx, r), l_True)}, {{r, logic.mkConst(realSort, FastRational(5, 2))}}, eg);
    ModelBuilder const& mb = *mbp;
    EXPECT_EQ(valueOf(mb, x), FastRational(3));
    EXPECT_EQ(valueOf(mb, r), FastRational(5, 2));
}

} // namespace
} // namespace tallisk::testing
