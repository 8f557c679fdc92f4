/*
 * Checks how ModelBuilder gathers variable values and function points and how build() turns them
 * into a Model. Values go in through addVarValue and addToTheoryFunction, build() folds the points
 * of a symbol into nested if-then-else terms over formal arguments, and the tests read the outcome
 * back through getDefinition, evaluate and instantiateFunctionTemplate. Terms are compared by
 * PTRef, so an expected term has to be built in the same logic as the definition it is compared
 * with.
 */
#include "ModelTestSupport.h"

#include <functional>
#include <random>
#include <stdexcept>

namespace tallisk::testing {
namespace {

class ModelBuilderTest : public ModelFixture {
protected:
    // The formal argument of sort U named name.
    PTRef var(const char* name) { return logic.mkFormalArg(u, name); }
    PTRef ite(PTRef c, PTRef t, PTRef e) { return logic.mkIte(c, t, e); }
    PTRef eq(PTRef a, PTRef b) { return logic.mkEq(a, b); }

    // Only ApiException is turned into text; another exception type leaves f and fails the test. A
    // call that returns normally yields "no exception", which differs from each expected message,
    // so a missing throw shows up as a failed comparison.
    static std::string messageOf(std::function<void()> const& f) {
        try {
            f();
        } catch (ApiException const& e) {
            return e.what();
        }
        return "no exception";
    }
};

TEST_F(ModelBuilderTest, UnaryPointsGiveAnIteChainEndingInTheDefault) {
    ModelBuilder mb(logic);
    mb.addToTheoryFunction(fSym, {dom[1]}, dom[2]);
    mb.addToTheoryFunction(fSym, {dom[3]}, dom[1]);
    std::unique_ptr<Model> m = mb.build();
    TemplateFunction const d = m->getDefinition(fSym);
    PTRef const x0 = var("x0");
    EXPECT_EQ(d.getName(), "f");
    EXPECT_EQ(d.getRetSort(), u);
    ASSERT_EQ(d.getArgs().size(), 1);
    EXPECT_EQ(d.getArgs()[0], x0);
    // The point added first is tested outermost: x0 = dom[1] gives dom[2], otherwise x0 = dom[3]
    // gives dom[1], otherwise the default dom[0]. Building the expected term with mkIte and mkEq
    // means that any normalising they do applies here too.
    EXPECT_EQ(d.getBody(), ite(eq(x0, dom[1]), dom[2], ite(eq(x0, dom[3]), dom[1], dom[0])));
}

// Points with the same first argument sit under a single test of x0, with a chain over x1 inside
// it, instead of one conjunction per point.
TEST_F(ModelBuilderTest, BinaryPointsShareTheirFirstArgument) {
    ModelBuilder mb(logic);
    mb.addToTheoryFunction(gSym, {dom[1], dom[2]}, dom[3]);
    mb.addToTheoryFunction(gSym, {dom[1], dom[3]}, dom[1]);
    mb.addToTheoryFunction(gSym, {dom[2], dom[2]}, dom[2]);
    std::unique_ptr<Model> m = mb.build();
    PTRef const x0 = var("x0"), x1 = var("x1"), d = dom[0];
    // Each inner chain needs its own default, because the outer else branch is out of reach once
    // x0 has matched. For g(dom[1], dom[1]) the outer test holds, both tests of x1 fail and the
    // result is d.
    PTRef const expected = ite(eq(x0, dom[1]), ite(eq(x1, dom[2]), dom[3], ite(eq(x1, dom[3]), dom[1], d)),
                               ite(eq(x0, dom[2]), ite(eq(x1, dom[2]), dom[2], d), d));
    EXPECT_EQ(m->getDefinition(gSym).getBody(), expected);
}

TEST_F(ModelBuilderTest, FirstValueOfAPointStays) {
    ModelBuilder mb(logic);
    mb.addToTheoryFunction(fSym, {dom[1]}, dom[2]);
    mb.addToTheoryFunction(fSym, {dom[1]}, dom[3]);
    // The second add for dom[1] neither throws nor replaces dom[2]; it leaves the number of points
    // at one.
    ASSERT_EQ(mb.getFunctionPoints(fSym).size(), 1u);
    EXPECT_EQ(mb.getFunctionPoints(fSym)[0].value, dom[2]);
    std::unique_ptr<Model> m = mb.build();
    PTRef const x0 = var("x0");
    EXPECT_EQ(m->getDefinition(fSym).getBody(), ite(eq(x0, dom[1]), dom[2], dom[0]));
    EXPECT_EQ(m->evaluate(app(fSym, {dom[1]})), dom[2]);
}

TEST_F(ModelBuilderTest, FirstValueOfAVariableStays) {
    ModelBuilder mb(logic);
    PTRef const p = logic.mkBoolVar("p");
    PTRef const a = var("a");
    EXPECT_FALSE(mb.hasVarValue(p));
    mb.addVarValue(p, logic.getTerm_false()); // the SAT engine fills first
    mb.addVarValue(p, logic.getTerm_true());  // a theory solver's later value is ignored
    mb.addVarValue(a, dom[1]);
    mb.addVarValue(a, dom[2]);
    EXPECT_TRUE(mb.hasVarValue(p));
    EXPECT_EQ(mb.getVarValue(p), logic.getTerm_false());
    EXPECT_EQ(mb.getVarValue(a), dom[1]);
    std::unique_ptr<Model> m = mb.build();
    EXPECT_EQ(m->evaluate(p), logic.getTerm_false());
    EXPECT_EQ(m->evaluate(a), dom[1]);
}

TEST_F(ModelBuilderTest, MissingVariableValueIsAnOutOfRangeError) {
    ModelBuilder mb(logic);
    try {
        mb.getVarValue(var("a"));
        FAIL() << "expected std::out_of_range";
    } catch (std::out_of_range const& e) {
        // This is the text libstdc++ has used for a missing key in std::unordered_map::at, so the
        // expectation depends on the standard library and on the container behind getVarValue.
        EXPECT_STREQ(e.what(), "_Map_base::at");
    }
}

// Numbering runs on from symbol to symbol and does not restart for each function. With one
// argument for f and two each for g and h, the formals are x0, then x1 and x2, then x3 and x4.
TEST_F(ModelBuilderTest, FormalArgumentsAreNumberedAcrossTheBuilder) {
    ModelBuilder mb(logic);
    mb.addToTheoryFunction(fSym, {dom[1]}, dom[1]);
    mb.addToTheoryFunction(gSym, {dom[1], dom[2]}, dom[1]);
    mb.addToTheoryFunction(hSym, {logic.getTerm_true(), dom[2]}, dom[1]);
    mb.addToTheoryFunction(fSym, {dom[2]}, dom[1]); // f keeps its formal
    std::unique_ptr<Model> m = mb.build();
    auto names = [&](SymRef s) {
        std::vector<std::string> out;
        TemplateFunction const d = m->getDefinition(s);
        for (PTRef x : d.getArgs()) out.push_back(logic.pp(x));
        return out;
    };
    EXPECT_EQ(names(fSym), (std::vector<std::string>{"x0"}));
    EXPECT_EQ(names(gSym), (std::vector<std::string>{"x1", "x2"}));
    EXPECT_EQ(names(hSym), (std::vector<std::string>{"x3", "x4"}));
    // A formal takes the sort of its argument position, not the return sort: h returns U, but its
    // first formal is Bool.
    EXPECT_EQ(logic.getSortRef(m->getDefinition(hSym).getArgs()[0]), boolSort);
}

// The function itself is called x1, the same form as the usual formals, so its formals use the
// prefix r and cannot share its name. Counting still begins at 0.
TEST_F(ModelBuilderTest, SymbolsStartingWithThePrefixGetOtherFormals) {
    SymRef const x1 = logic.declareFun("x1", u, vec<SRef>{u, u});
    ModelBuilder mb(logic);
    mb.addToTheoryFunction(x1, {dom[1], dom[1]}, dom[2]);
    std::unique_ptr<Model> m = mb.build();
    TemplateFunction const d = m->getDefinition(x1);
    ASSERT_EQ(d.getArgs().size(), 2);
    EXPECT_EQ(logic.pp(d.getArgs()[0]), "r0");
    EXPECT_EQ(logic.pp(d.getArgs()[1]), "r1");
}

TEST_F(ModelBuilderTest, FormalsStayOutOfTheCallersNames) {
    // The caller's Bool x0, declared before the model, and its U x1 and
    // Bool x2, declared after it, are other terms than the formals of the
    // same names, and the later declarations are not refused.
    PTRef const userX0 = logic.mkBoolVar("x0");
    ModelBuilder mb(logic);
    mb.addToTheoryFunction(fSym, {dom[1]}, dom[2]);
    mb.addToTheoryFunction(gSym, {dom[1], dom[1]}, dom[3]);
    std::unique_ptr<Model> m = mb.build();
    TemplateFunction const f = m->getDefinition(fSym);
    TemplateFunction const g = m->getDefinition(gSym);
    ASSERT_EQ(f.getArgs().size(), 1);
    ASSERT_EQ(g.getArgs().size(), 2);
    EXPECT_NE(f.getArgs()[0], userX0);
    EXPECT_EQ(logic.pp(f.getArgs()[0]), "x0");
    EXPECT_EQ(logic.pp(g.getArgs()[0]), "x1");
    EXPECT_EQ(logic.pp(g.getArgs()[1]), "x2");
    PTRef userX1 = PTRef::Undef;
    PTRef userX2 = PTRef::Undef;
    // The two declarations cover different cases. The caller's x1 has the same name and sort as
    // g's first formal and must still be a separate term, while x2 is Bool although g's second
    // formal is of sort U.
    EXPECT_NO_THROW(userX1 = logic.mkVar(u, "x1"));
    EXPECT_NO_THROW(userX2 = logic.mkBoolVar("x2"));
    EXPECT_NE(userX1, g.getArgs()[0]);
    EXPECT_NE(userX2, g.getArgs()[1]);
    EXPECT_TRUE(logic.isFormalArg(g.getArgs()[0]));
    EXPECT_FALSE(logic.isFormalArg(userX1));
    // Lookups by name find the caller's symbols only.
    EXPECT_EQ(logic.getSymStore().nameToRef("x1").size(), 1);
    EXPECT_EQ(logic.getSymStore().nameToRef("x1")[0], logic.getSymRef(userX1));
    EXPECT_EQ(m->evaluate(app(fSym, {dom[1]})), dom[2]);
    EXPECT_EQ(m->evaluate(app(gSym, {dom[1], dom[1]})), dom[3]);
    // A formal occurring as an argument is only a value to the table.
    EXPECT_EQ(m->evaluate(app(gSym, {userX1, dom[1]})), m->evaluate(app(gSym, {dom[0], dom[1]})));
    EXPECT_TRUE(m->isCorrect({{fSym, f}, {gSym, g}}));
}

// The cases fix the order of the checks: value sort, then argument count, then argument sorts. The
// first case breaks the first two rules at once and must report the sort. The constant c passes
// these checks with an empty argument list and is refused for taking no arguments.
TEST_F(ModelBuilderTest, BadPointsAreRefusedInOrderAndLeaveNoTrace) {
    struct Case {
        const char* what;
        SymRef symbol;
        vec<PTRef> args;
        PTRef value;
        const char* message;
    };
    PTRef const t = logic.getTerm_true();
    SymRef const c = logic.declareFun("c", u, vec<SRef>{});
    Case const cases[] = {
        {"value sort wins over the count", gSym, vec<PTRef>{dom[1]}, t, "Incompatible sort for symbol valuation"},
        {"value sort", fSym, vec<PTRef>{dom[1]}, t, "Incompatible sort for symbol valuation"},
        {"too few", gSym, vec<PTRef>{dom[1]}, dom[1],
         "Incorrect valuation for symbol: argument and valuation size do not match"},
        {"too many", fSym, vec<PTRef>{dom[1], dom[2]}, dom[1],
         "Incorrect valuation for symbol: argument and valuation size do not match"},
        {"argument sort", hSym, vec<PTRef>{dom[1], dom[1]}, dom[1], "Incorrect valuation for symbol: sort mismatch"},
        {"second argument sort", hSym, vec<PTRef>{t, t}, dom[1], "Incorrect valuation for symbol: sort mismatch"},
        {"no arguments", c, vec<PTRef>{}, dom[1], "Incorrect valuation for symbol: symbol takes no arguments"},
    };
    for (Case const& k : cases) {
        // Each case needs a fresh builder, since formals are numbered per builder and the check
        // for x0 below would otherwise see the numbers used by earlier cases.
        ModelBuilder mb(logic);
        EXPECT_EQ(messageOf([&] { mb.addToTheoryFunction(k.symbol, k.args, k.value); }), k.message) << k.what;
        EXPECT_TRUE(mb.getFunctionPoints(k.symbol).empty()) << k.what;
        // Nothing was declared either: the next symbol still starts at x0.
        mb.addToTheoryFunction(fSym, {dom[1]}, dom[1]);
        std::unique_ptr<Model> m = mb.build();
        EXPECT_EQ(logic.pp(m->getDefinition(fSym).getArgs()[0]), "x0") << k.what;
        // fSym is left out because it has just received a valid point. The other symbols have only
        // the refused one, so their definition must be the bare default of their return sort.
        if (k.symbol != fSym) {
            PTRef const dflt = logic.getDefaultValuePTRef(logic.getSortRef(k.symbol));
            EXPECT_EQ(m->getDefinition(k.symbol).getBody(), dflt) << k.what;
        }
    }
}

TEST_F(ModelBuilderTest, BuiltNamesAreProtectedForSmtLib) {
    SymRef const odd = logic.declareFun("odd name", u, vec<SRef>{u});
    ModelBuilder mb(logic);
    mb.addToTheoryFunction(odd, {dom[1]}, dom[2]);
    mb.addToTheoryFunction(fSym, {dom[1]}, dom[2]);
    std::unique_ptr<Model> m = mb.build();
    TemplateFunction const d = m->getDefinition(odd);
    // A space is not allowed in a plain SMT-LIB symbol, so the name is put between bars; f needs
    // none and stays as it is.
    EXPECT_EQ(d.getName(), "|odd name|");
    EXPECT_EQ(m->getDefinition(fSym).getName(), "f");
    // The bars make the definition differ from the symbol's own name.
    EXPECT_FALSE(m->isCorrect({{odd, d}}));
    EXPECT_TRUE(m->isCorrect({{fSym, m->getDefinition(fSym)}}));
}

TEST_F(ModelBuilderTest, ModelOutlivesTheBuilderAndBuildRepeats) {
    PTRef const a = var("a");
    std::unique_ptr<Model> first, second;
    {
        // The builder is destroyed before either model is used, so a model must not refer back to
        // it. The second build() must also find the points still there, so the first may not move
        // them out.
        ModelBuilder mb(logic);
        mb.addVarValue(a, dom[3]);
        mb.addToTheoryFunction(fSym, {dom[3]}, dom[1]);
        first = mb.build();
        second = mb.build();
    }
    for (Model* m : {first.get(), second.get()}) {
        // This goes through both kinds of value: a evaluates to dom[3], and f at dom[3] is dom[1].
        EXPECT_EQ(m->evaluate(app(fSym, {a})), dom[1]);
        TemplateFunction const d = m->getDefinition(fSym);
        EXPECT_EQ(d.getName(), "f");
        EXPECT_EQ(d.getArgs().size(), 1);
    }
}

// Random points of functions of up to three arguments over a small domain:
// the definitions give the first recorded value at every recorded point and
// the default everywhere else, through the model and through instantiation.
TEST_F(ModelBuilderTest, DefinitionsAgreeWithRandomPoints) {
    SymRef const k3 = logic.declareFun("k3", u, vec<SRef>{u, boolSort, u});
    SymRef const b2 = logic.declareFun("b2", boolSort, vec<SRef>{u, u});
    std::vector<SymRef> const syms{fSym, gSym, pSym, hSym, qSym, k3, b2};
    // The fixed seed and the plain remainder in pick repeat the same points on every run. The
    // output of mt19937 is set by the C++ standard, while that of uniform_int_distribution may
    // differ between libraries.
    std::mt19937 rng(7);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto valueFor = [&](SRef s) { return isBoolSort(s) ? pick(2) : pick(static_cast<int>(dom.size())); };

    for (int round = 0; round < 40; round++) {
        ModelBuilder mb(logic);
        // The reference works on indices, which valueTerm turns into terms. Every symbol gets its
        // default up front, so one that receives no point in a round can still be checked.
        std::map<SymRef, RefTable> ref;
        for (SymRef s : syms) ref[s].defaultValue = defaultIndex(logic.getSortRef(s));
        for (int k = 0; k < 60; k++) {
            SymRef const s = syms[static_cast<std::size_t>(pick(static_cast<int>(syms.size())))];
            int const n = logic.getSym(s).nargs();
            std::vector<int> args;
            vec<PTRef> argTerms;
            for (int i = 0; i < n; i++) {
                SRef const as = logic.getSym(s)[i];
                args.push_back(valueFor(as));
                argTerms.push(valueTerm(as, args.back()));
            }
            SRef const rs = logic.getSortRef(s);
            int const v = valueFor(rs);
            ref[s].add(args, v);
            mb.addToTheoryFunction(s, argTerms, valueTerm(rs, v));
        }
        // A tuple drawn twice must count once on both sides, even if the second draw had another
        // value.
        for (SymRef s : syms) EXPECT_EQ(mb.getFunctionPoints(s).size(), ref[s].points.size());
        std::unique_ptr<Model> m = mb.build();

        for (SymRef s : syms) {
            TemplateFunction const def = m->getDefinition(s);
            int const n = logic.getSym(s).nargs();
            // Every tuple of the domain, odometer style.
            std::vector<int> args(static_cast<std::size_t>(n), 0);
            while (true) {
                // Two copies are needed because the first is moved into app, and
                // instantiateFunctionTemplate needs the same arguments afterwards.
                vec<PTRef> argTerms, argTerms2;
                for (int i = 0; i < n; i++) {
                    argTerms.push(valueTerm(logic.getSym(s)[i], args[static_cast<std::size_t>(i)]));
                    argTerms2.push(argTerms.last());
                }
                SRef const rs = logic.getSortRef(s);
                PTRef const expected = valueTerm(rs, ref[s].at(args));
                ASSERT_EQ(m->evaluate(app(s, std::move(argTerms))), expected) << logic.getSymName(s);
                ASSERT_EQ(logic.instantiateFunctionTemplate(def, argTerms2), expected) << logic.getSymName(s);
                // Position 0 turns fastest; a position that reaches its size goes back to 0 and
                // carries into the next. For k3, the tuple (last, 0, 0) is followed by (0, 1, 0),
                // and (last, 1, 0) by (0, 0, 1). If every position wraps, i ends at n and all
                // tuples have been seen.
                int i = 0;
                for (; i < n; i++) {
                    std::size_t const ui = static_cast<std::size_t>(i);
                    int const size = isBoolSort(logic.getSym(s)[i]) ? 2 : static_cast<int>(dom.size());
                    if (++args[ui] < size) break;
                    args[ui] = 0;
                }
                if (i == n) break;
            }
        }
    }
}

// Index 0 gets no point, which leaves 20000 points for f. Code that recursed once per if-then-else
// level would go that deep here.
TEST_F(ModelBuilderTest, ManyPointsBuildALongChain) {
    std::vector<PTRef> const values = makeDomain(20001);
    ModelBuilder mb(logic);
    for (std::size_t i = 1; i < values.size(); i++)
        mb.addToTheoryFunction(fSym, {values[i]}, values[values.size() - i]);
    std::unique_ptr<Model> m = mb.build();
    // The first, an inner and the last point are sampled: index 1 maps to 20000, 777 to 19224 and
    // 20000 to 1.
    for (std::size_t i : {std::size_t(1), std::size_t(777), values.size() - 1})
        EXPECT_EQ(m->evaluate(app(fSym, {values[i]})), values[values.size() - i]);
    // The one element without a point falls through to the default, which is values[0] itself.
    EXPECT_EQ(m->evaluate(app(fSym, {values[0]})), values[0]);
}

} // namespace
} // namespace tallisk::testing
