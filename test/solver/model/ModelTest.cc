/*
 * Checks a Model's answers against answers worked out separately. In the random part,
 * makeRandomModel feeds the same draws to a ModelBuilder and to a RandomModel reference; genBool
 * and genU then return a term with the value index that the reference gives it, and the test
 * compares this with evaluate. All draws come from the fixture's rng, so a round seeds it before
 * building its model, and terms must come from the RandomModel whose model evaluates them. The
 * other tests use small hand-made models for defaults, definitions, formal names and signatures,
 * and million-level terms for evaluation without recursion.
 */
#include "ModelTestSupport.h"

#include <algorithm>
#include <random>
#include <utility>

namespace tallisk::testing {
namespace {

// Values are handled as plain indices, 0 or 1 for Bool and 0 to 3 into dom for U, so the reference
// needs no evaluation by the logic or the model. valueTerm turns an index back into a term for the
// comparison.
class ModelTest : public ModelFixture {
protected:
    // One random model: values for most variables, points for every function;
    // the reference keeps the same values by index.
    struct RandomModel {
        // Parallel to boolVals and uVals: entry i of a value list belongs to variable i, so both
        // lists must grow together.
        std::vector<PTRef> boolVars, uVars;
        std::vector<int> boolVals, uVals; // reference values, the default when the model has none
        // Needs an entry for every function symbol that apply may use, since the lookup there is
        // by at(), which throws on a missing key.
        std::map<SymRef, RefTable> tables;
        std::unique_ptr<Model> model;
    };

    std::mt19937 rng;
    // Gives 0 to n - 1; n must be positive, as zero would divide by zero. Every call advances rng,
    // so adding or moving one changes all later draws of the round.
    int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
    int valueFor(SRef s) { return isBoolSort(s) ? pick(2) : pick(static_cast<int>(dom.size())); }

    // Builds the model and its reference side by side; each accepted value or point must go to
    // both, or the comparison in the test loses its meaning.
    RandomModel makeRandomModel(int round) {
        RandomModel rm;
        ModelBuilder mb(logic);
        // All rounds of a test share one logic, so the round number goes into the names: variable
        // 3 of round 12 is "p12_3" or "a12_3", distinct from those of other rounds.
        std::string const tag = std::to_string(round) + "_";
        for (int i = 0; i < 4; i++) {
            rm.boolVars.push_back(logic.mkBoolVar(("p" + tag + std::to_string(i)).c_str()));
            rm.uVars.push_back(logic.mkVar(u, ("a" + tag + std::to_string(i)).c_str()));
        }
        auto fillVars = [&](std::vector<PTRef> const& vars, std::vector<int>& vals, SRef s) {
            for (PTRef v : vars) {
                // About one variable in four is withheld from the builder. The reference then
                // records the default, true for Bool and dom[0] for U, which evaluate has to
                // supply by itself.
                if (pick(4) == 0) {
                    vals.push_back(defaultIndex(s));
                    continue;
                }
                int const val = valueFor(s);
                vals.push_back(val);
                mb.addVarValue(v, valueTerm(s, val));
                mb.addVarValue(v, valueTerm(s, valueFor(s))); // a later value never replaces it
            }
        };
        fillVars(rm.boolVars, rm.boolVals, boolSort);
        fillVars(rm.uVars, rm.uVals, u);

        // Points of all functions, interleaved in random order so the
        // formal arguments' numbers and sorts vary between rounds.
        std::vector<SymRef> order;
        for (SymRef s : {fSym, gSym, pSym, hSym, qSym}) {
            rm.tables[s].defaultValue = defaultIndex(logic.getSortRef(s));
            // The bound is drawn anew at each test of the loop. The first pass is certain and k =
            // 6 can't pass, so a function gets one to six points.
            for (int k = 0; k < 1 + pick(6); k++) order.push_back(s);
        }
        std::shuffle(order.begin(), order.end(), rng);
        for (SymRef s : order) {
            Symbol const& sym = logic.getSym(s);
            std::vector<int> args;
            vec<PTRef> argTerms;
            for (int i = 0; i < sym.nargs(); i++) {
                // Tuples may repeat: six points of f over four domain values must collide.
                // RefTable::add keeps the first value, and the builder is expected to do the same,
                // so both must receive the points in the same order.
                args.push_back(valueFor(sym[i]));
                argTerms.push(valueTerm(sym[i], args.back()));
            }
            int const val = valueFor(sym.rsort());
            rm.tables[s].add(args, val);
            mb.addToTheoryFunction(s, argTerms, valueTerm(logic.getSortRef(s), val));
        }
        rm.model = mb.build();
        return rm;
    }

    // Random terms, built through the logic's constructors, together with
    // their value computed independently from the reference.
    using Gen = std::pair<PTRef, int>;

    // Looks the result up by the argument values, not the argument terms, so two different terms
    // of equal value must give the same application value.
    Gen apply(RandomModel const& rm, SymRef s, std::vector<Gen> const& args) {
        vec<PTRef> terms;
        std::vector<int> vals;
        for (Gen const& a : args) {
            terms.push(a.first);
            vals.push_back(a.second);
        }
        return {app(s, std::move(terms)), rm.tables.at(s).at(vals)};
    }

    // At depth 0 only the two leaf kinds can be drawn, and every recursive call passes depth - 1,
    // so generation ends. The returned value must be exactly 0 or 1, because it serves as a key in
    // the reference tables.
    Gen genBool(RandomModel const& rm, int depth) {
        int const kind = depth == 0 ? pick(2) : pick(13);
        switch (kind) {
        case 0: {
            // The 4 must match the number of variables of each sort that makeRandomModel creates.
            int const i = pick(4);
            return {rm.boolVars[static_cast<std::size_t>(i)], rm.boolVals[static_cast<std::size_t>(i)]};
        }
        case 1: {
            int const v = pick(2);
            return {boolTerm(v), v};
        }
        case 2: {
            Gen const a = genBool(rm, depth - 1);
            return {logic.mkNot(a.first), !a.second};
        }
        case 3:
        case 4: {
            bool const isAnd = kind == 3;
            vec<PTRef> args;
            // Starts at the neutral value, 1 for and, 0 for or, so the first argument alone
            // decides the result so far.
            int val = isAnd ? 1 : 0;
            // With the bound redrawn at each test, two arguments are certain, a third and a fourth
            // are possible, and a fifth is not, since 4 < 2 + pick(3) can't hold.
            for (int k = 0; k < 2 + pick(3); k++) {
                Gen const a = genBool(rm, depth - 1);
                args.push(a.first);
                // The argument is generated before this line, so short-circuiting skips no draw
                // and the term keeps arguments that no longer affect the value.
                val = isAnd ? (val && a.second) : (val || a.second);
            }
            return {isAnd ? logic.mkAnd(std::move(args)) : logic.mkOr(std::move(args)), val};
        }
        case 5: {
            Gen const a = genBool(rm, depth - 1), b = genBool(rm, depth - 1);
            return {logic.mkXor(a.first, b.first), a.second != b.second};
        }
        case 6: {
            Gen const a = genBool(rm, depth - 1), b = genBool(rm, depth - 1);
            return {logic.mkImpl(a.first, b.first), !a.second || b.second};
        }
        case 7: {
            Gen const a = genU(rm, depth - 1), b = genU(rm, depth - 1);
            // Comparing indices stands for comparing values because different entries of dom are
            // different constants.
            return {logic.mkEq(a.first, b.first), a.second == b.second};
        }
        case 8: {
            Gen const a = genBool(rm, depth - 1), b = genBool(rm, depth - 1);
            return {logic.mkEq(a.first, b.first), a.second == b.second};
        }
        case 9: {
            vec<PTRef> args;
            std::vector<int> vals;
            for (int k = 0; k < 2 + pick(3); k++) {
                Gen const a = genU(rm, depth - 1);
                args.push(a.first);
                vals.push_back(a.second);
            }
            // Sorting brings equal values together: 2, 0, 2 becomes 0, 2, 2, and the adjacent pair
            // shows that the arguments are not all different. The terms in args keep their order.
            std::sort(vals.begin(), vals.end());
            bool const allDiffer = std::adjacent_find(vals.begin(), vals.end()) == vals.end();
            return {logic.mkDistinct(std::move(args)), allDiffer};
        }
        case 10: {
            // Both branches are generated whatever the condition's value, since the term needs
            // them; the reference then takes the value of the chosen one.
            Gen const c = genBool(rm, depth - 1), t = genBool(rm, depth - 1), e = genBool(rm, depth - 1);
            return {logic.mkIte(c.first, t.first, e.first), c.second ? t.second : e.second};
        }
        case 11:
            return apply(rm, pSym, {genU(rm, depth - 1)});
        default:
            return apply(rm, qSym, {genBool(rm, depth - 1), genBool(rm, depth - 1)});
        }
    }

    // Counterpart of genBool for sort U, with the same depth rule. The two call each other through
    // ite, h, P, equality and distinct, so Bool and U terms nest in one another.
    Gen genU(RandomModel const& rm, int depth) {
        int const kind = depth == 0 ? pick(2) : pick(6);
        switch (kind) {
        case 0: {
            int const i = pick(4);
            return {rm.uVars[static_cast<std::size_t>(i)], rm.uVals[static_cast<std::size_t>(i)]};
        }
        case 1: {
            int const v = pick(static_cast<int>(dom.size()));
            return {dom[static_cast<std::size_t>(v)], v};
        }
        case 2:
            return apply(rm, fSym, {genU(rm, depth - 1)});
        case 3:
            return apply(rm, gSym, {genU(rm, depth - 1), genU(rm, depth - 1)});
        case 4:
            return apply(rm, hSym, {genBool(rm, depth - 1), genU(rm, depth - 1)});
        default: {
            Gen const c = genBool(rm, depth - 1), t = genU(rm, depth - 1), e = genU(rm, depth - 1);
            return {logic.mkIte(c.first, t.first, e.first), c.second ? t.second : e.second};
        }
        }
    }
};

TEST_F(ModelTest, RandomTermsEvaluateAsTheReferenceSays) {
    for (int round = 0; round < 150; round++) {
        // Seeding with the round number makes the draws of a round independent of earlier rounds,
        // so the round printed on failure is enough to replay it.
        rng.seed(static_cast<unsigned>(round));
        RandomModel rm = makeRandomModel(round);
        for (int k = 0; k < 40; k++) {
            int const depth = pick(5);
            // All forty terms of a round go to the same model, so later ones may reuse subterms
            // that earlier evaluations have already met.
            Gen const t = pick(2) ? genBool(rm, depth) : genU(rm, depth);
            SRef const s = logic.getSortRef(t.first);
            PTRef const expected = valueTerm(s, t.second);
            ASSERT_EQ(rm.model->evaluate(t.first), expected) << "round " << round << ": " << logic.pp(t.first);
            // Cached values answer the same.
            ASSERT_EQ(rm.model->evaluate(t.first), expected) << "round " << round << ": " << logic.pp(t.first);
        }
    }
}

TEST_F(ModelTest, ConstantsEvaluateToThemselves) {
    Model m(logic, {}, {});
    for (PTRef t : {logic.getTerm_true(), logic.getTerm_false(), dom[0], dom[1]}) EXPECT_EQ(m.evaluate(t), t);
}

TEST_F(ModelTest, EvaluationRefusesWhatIsNoTerm) {
    PTRef const a = logic.mkVar(u, "a");
    Model m(logic, {{a, dom[1]}}, {});
    EXPECT_THROW(m.evaluate(PTRef::Undef), ApiException);
    EXPECT_THROW(m.evaluate(PTRef{0x10000000}), ApiException); // past the end of the store
    EXPECT_EQ(m.evaluate(a), dom[1]);                          // the model is still usable
}

TEST_F(ModelTest, VariablesWithoutValueTakeTheirSortsDefaultEveryTime) {
    PTRef const p = logic.mkBoolVar("p");
    PTRef const a = logic.mkVar(u, "a");
    PTRef const b = logic.mkVar(u, "b");
    Model m(logic, {{b, dom[2]}}, {});
    // The second pass asks again for variables that the first has already evaluated; b, which has
    // a value, shows that defaults don't replace given ones.
    for (int k = 0; k < 2; k++) {
        EXPECT_EQ(m.evaluate(p), logic.getTerm_true());
        EXPECT_EQ(m.evaluate(a), dom[0]);
        EXPECT_EQ(m.evaluate(b), dom[2]);
    }
    EXPECT_EQ(m.evaluate(logic.mkEq(a, b)), logic.getTerm_false());
}

TEST_F(ModelTest, DefinitionIsInstantiatedOverTheArgumentValues) {
    PTRef const a = logic.mkVar(u, "a");
    PTRef const x0 = logic.mkVar(u, "x0");
    Model::SymbolDefinition defs;
    defs.emplace(fSym, TemplateFunction("f", vec<PTRef>{x0}, u, logic.mkIte(logic.mkEq(x0, dom[1]), dom[3], dom[0])));
    Model m(logic, {{a, dom[1]}}, std::move(defs));
    EXPECT_EQ(m.evaluate(app(fSym, {a})), dom[3]);
    EXPECT_EQ(m.evaluate(app(fSym, {dom[2]})), dom[0]);
    // The inner application gives dom[3], and f of dom[3] fails the test against dom[1], hence
    // dom[0]. Matching the outer call on anything but the inner value would not show this.
    EXPECT_EQ(m.evaluate(app(fSym, {app(fSym, {a})})), dom[0]);
}

TEST_F(ModelTest, UndefinedFunctionTakesTheDefaultDefinition) {
    // As getDefinition (and so get-model) shows it: every application is the
    // default value of the return sort, so evaluation always ends in values.
    PTRef const a = logic.mkVar(u, "a");
    PTRef const b = logic.mkVar(u, "b");
    Model m(logic, {{a, dom[1]}, {b, dom[2]}}, {});
    PTRef const fa = m.evaluate(app(fSym, {a}));
    EXPECT_EQ(fa, m.getDefinition(fSym).getBody());
    EXPECT_TRUE(logic.isConstant(fa));
    // a and b have different values, so the two applications are equal only because the default
    // definition ignores its argument.
    EXPECT_EQ(m.evaluate(logic.mkEq(app(fSym, {a}), app(fSym, {b}))), logic.getTerm_true());
    // A Bool application inside a connective: the whole evaluates to a value.
    PTRef const pa = app(pSym, {a});
    PTRef const e = m.evaluate(logic.mkIte(pa, pa, logic.mkNot(pa)));
    EXPECT_TRUE(e == logic.getTerm_true() || e == logic.getTerm_false());
}

TEST_F(ModelTest, DefaultDefinitionNamesFormalsAfterTheSymbol) {
    Model m(logic, {}, {});
    TemplateFunction const g = m.getDefinition(gSym);
    EXPECT_EQ(g.getName(), "g");
    EXPECT_EQ(g.getRetSort(), u);
    ASSERT_EQ(g.getArgs().size(), 2);
    EXPECT_EQ(logic.pp(g.getArgs()[0]), "x0");
    EXPECT_EQ(logic.pp(g.getArgs()[1]), "x1");
    EXPECT_EQ(logic.getSortRef(g.getArgs()[0]), u);
    EXPECT_EQ(g.getBody(), dom[0]);

    // Declared by name and sort, so a second call gives the same formals.
    TemplateFunction const again = m.getDefinition(gSym);
    EXPECT_EQ(again.getArgs()[0], g.getArgs()[0]);
    EXPECT_EQ(again.getArgs()[1], g.getArgs()[1]);
    EXPECT_EQ(again.getBody(), g.getBody());

    // The name starts with "x", so the formals switch to the base "r". The mixed argument sorts
    // show that each formal takes the sort of its own position.
    SymRef const xf = logic.declareFun("xf", boolSort, vec<SRef>{u, boolSort});
    TemplateFunction const d = m.getDefinition(xf);
    ASSERT_EQ(d.getArgs().size(), 2);
    EXPECT_EQ(logic.pp(d.getArgs()[0]), "r0");
    EXPECT_EQ(logic.pp(d.getArgs()[1]), "r1");
    EXPECT_EQ(logic.getSortRef(d.getArgs()[1]), boolSort);
    EXPECT_EQ(d.getBody(), logic.getTerm_true());
}

TEST_F(ModelTest, StoredDefinitionIsReturnedAsIs) {
    PTRef const x0 = logic.mkVar(u, "x0");
    PTRef const body = logic.mkIte(logic.mkEq(x0, dom[1]), dom[2], dom[0]);
    Model::SymbolDefinition defs;
    defs.emplace(fSym, TemplateFunction("f", vec<PTRef>{x0}, u, body));
    Model m(logic, {}, std::move(defs));
    TemplateFunction const d = m.getDefinition(fSym);
    EXPECT_EQ(d.getBody(), body);
    ASSERT_EQ(d.getArgs().size(), 1);
    EXPECT_EQ(d.getArgs()[0], x0);
}

TEST_F(ModelTest, DefaultFormalsIgnoreTheCallersSymbols) {
    // x0 is a Bool variable and x1 a U variable of the caller: the formals
    // keep their names and are other terms, of the sorts of g.
    PTRef const userX0 = logic.mkBoolVar("x0");
    // Agrees with the second formal in both name and sort, so the inequality below can't be
    // explained by a difference of sort.
    PTRef const userX1 = logic.mkVar(u, "x1");
    Model m(logic, {}, {});
    TemplateFunction const g = m.getDefinition(gSym);
    ASSERT_EQ(g.getArgs().size(), 2);
    EXPECT_NE(g.getArgs()[0], userX0);
    EXPECT_NE(g.getArgs()[1], userX1);
    EXPECT_EQ(logic.pp(g.getArgs()[0]), "x0");
    EXPECT_EQ(logic.pp(g.getArgs()[1]), "x1");
    EXPECT_EQ(logic.getSortRef(g.getArgs()[0]), u);
    EXPECT_TRUE(m.isCorrect({{gSym, g}}));
}

TEST_F(ModelTest, FormalBaseNameAvoidsThePrefix) {
    struct Case {
        const char* symbol;
        const char* prefix;
        const char* base;
    };
    // The base is the prefix unless the symbol's name begins with the whole prefix, case included.
    // Then the prefix's first letter moves 20 places on, wrapping after z, and the rest stays: x
    // gives r, a gives u, xy gives ry. So "ax" and "xab" leave their prefixes alone.
    Case const cases[] = {{"f", "x", "x"},     {"x", "x", "r"},  {"xs", "x", "r"}, {"x1", "x", "r"},
                          {"X", "x", "x"},     {"ax", "x", "x"}, {"yy", "y", "s"}, {"xyz", "xy", "ry"},
                          {"xab", "xy", "xy"}, {"z", "z", "t"},  {"a", "a", "u"}};
    for (Case const& c : cases) {
        SymRef const s = logic.declareFun(c.symbol, u, vec<SRef>{u});
        EXPECT_EQ(Model::getFormalArgBaseNameForSymbol(logic, s, c.prefix), c.base) << c.symbol << " " << c.prefix;
    }
}

TEST_F(ModelTest, IsCorrectChecksEveryPartOfTheSignature) {
    Model m(logic, {}, {});
    PTRef const x0 = logic.mkVar(u, "x0");
    PTRef const x1 = logic.mkVar(u, "x1");
    PTRef const b0 = logic.mkBoolVar("b0");
    struct Case {
        const char* what;
        SymRef symbol;
        TemplateFunction def;
        bool correct;
    };
    // Most failing rows break one part of the signature. The last two instead have a fitting name,
    // arity and sorts, so it is the kind of symbol used as key that must be refused.
    std::vector<Case> const cases{
        {"fitting", gSym, TemplateFunction("g", vec<PTRef>{x0, x1}, u, dom[1]), true},
        {"one formal too few", gSym, TemplateFunction("g", vec<PTRef>{x0}, u, dom[1]), false},
        {"one formal too many", fSym, TemplateFunction("f", vec<PTRef>{x0, x1}, u, dom[1]), false},
        {"other name", fSym, TemplateFunction("F", vec<PTRef>{x0}, u, dom[1]), false},
        {"other return sort", fSym, TemplateFunction("f", vec<PTRef>{x0}, boolSort, logic.getTerm_true()), false},
        {"other argument sort", hSym, TemplateFunction("h", vec<PTRef>{x0, x1}, u, dom[1]), false},
        {"fitting mixed sorts", hSym, TemplateFunction("h", vec<PTRef>{b0, x1}, u, dom[1]), true},
        {"interpreted symbol", logic.getSymRef(logic.mkAnd(b0, logic.mkBoolVar("b1"))),
         TemplateFunction("and", vec<PTRef>{b0, b0}, boolSort, b0), false},
        {"variable", logic.getSymRef(x0), TemplateFunction("x0", vec<PTRef>{}, u, dom[1]), false},
    };
    for (Case const& c : cases) {
        Model::SymbolDefinition defs;
        defs.emplace(c.symbol, c.def);
        EXPECT_EQ(m.isCorrect(defs), c.correct) << c.what;
        // One bad entry spoils a map of good ones.
        defs.emplace(fSym, TemplateFunction("f", vec<PTRef>{x0}, u, dom[1]));
        // In the rows keyed by f, emplace finds the key taken and leaves the row's own definition
        // in place; in the others the map now holds two entries.
        EXPECT_EQ(m.isCorrect(defs), c.correct) << c.what;
    }
    EXPECT_TRUE(m.isCorrect({}));
}

TEST_F(ModelTest, DeepTermsAreEvaluatedWithoutRecursion) {
    // f cycles v1 -> v2 -> v3 -> v1; g(x, v1) is x except g(v1, v1) = v2;
    // h(P(x), x) is x except for v3, where P is false and h(false, v3) = v1.
    // The reference replays the chain level by level.
    ModelBuilder mb(logic);
    PTRef const a = logic.mkVar(u, "a");
    mb.addVarValue(a, dom[1]);
    mb.addToTheoryFunction(gSym, {dom[1], dom[1]}, dom[2]);
    for (std::size_t i = 1; i <= 3; i++) {
        // The index i % 3 + 1 sends 1 to 2, 2 to 3 and 3 back to 1.
        mb.addToTheoryFunction(fSym, {dom[i]}, dom[i % 3 + 1]);
        mb.addToTheoryFunction(gSym, {dom[i], dom[1]}, dom[i]); // ignored for v1: the first value stays
        mb.addToTheoryFunction(pSym, {dom[i]}, boolTerm(i != 3));
        mb.addToTheoryFunction(hSym, {logic.getTerm_true(), dom[i]}, dom[i]);
    }
    mb.addToTheoryFunction(hSym, {logic.getTerm_false(), dom[3]}, dom[1]);
    std::unique_ptr<Model> m = mb.build();

    int const depth = 1000000;
    PTRef t = a;
    int value = 1; // index into dom
    for (int i = 0; i < depth; i++) {
        switch (i % 3) {
        case 0:
            t = app(fSym, {t});
            value = value % 3 + 1;
            break;
        case 1:
            t = app(gSym, {t, a});
            value = value == 1 ? 2 : value;
            break;
        default:
            // t occurs twice here, so the term doubles as a tree at each of these 333333 levels.
            // Evaluation can finish only if a shared subterm is evaluated once.
            t = app(hSym, {app(pSym, {t}), t});
            value = value == 3 ? 1 : value;
            break;
        }
    }
    // The value returns to 1 every six levels, by way of 2, 2, 2, 3, 3, 1. A million levels leave
    // four over, so the expected result is dom[3].
    EXPECT_EQ(m->evaluate(t), dom[static_cast<std::size_t>(value)]);
}

TEST_F(ModelTest, DeepBooleanChainsAreEvaluatedWithoutRecursion) {
    std::vector<PTRef> const p{logic.mkBoolVar("p0"), logic.mkBoolVar("p1"), logic.mkBoolVar("p2")};
    // Must mirror the values given to the model below, index by index.
    std::vector<bool> const pv{true, false, true};
    Model m(logic, {{p[0], logic.getTerm_true()}, {p[1], logic.getTerm_false()}, {p[2], logic.getTerm_true()}}, {});
    PTRef t = p[1];
    bool value = false;
    for (int i = 0; i < 1000000; i++) {
        std::size_t const k = static_cast<std::size_t>(i % 3);
        if (i % 2 == 0) {
            t = logic.mkOr(p[k], t);
            value = pv[k] || value;
        } else {
            t = logic.mkAnd(logic.mkNot(p[k]), t);
            value = !pv[k] && value;
        }
    }
    // The value repeats every six steps as true, true, true, false, false, false. The last of a
    // million steps is the fourth of its cycle, so false is expected, which differs from the Bool
    // default.
    EXPECT_EQ(m.evaluate(t), boolTerm(value));
}

} // namespace
} // namespace tallisk::testing
