// Applying function definitions in a model: the decision-table path must
// give what substitution into the body gives, and evaluating a long chain
// f(f(...f(x))) must cost work linear in its depth.
#include "ModelTestSupport.h"

#include <random>
#include <utility>

namespace tallisk::testing {
namespace {

// Counts the terms the logic builds from a symbol and arguments: the
// substitution of a definition rebuilds its body through insertTerm.
class CountingLogic : public Logic {
public:
    using Logic::Logic;
    long insertions = 0;
    PTRef insertTerm(SymRef f, vec<PTRef>&& args) override {
        insertions++;
        return Logic::insertTerm(f, std::move(args));
    }
};

// A chain of n points f(v_i) = v_{i+1} over fresh U constants v_0 .. v_n.
struct Chain {
    std::vector<PTRef> values;
    std::unique_ptr<Model> model;
};

Chain makeChain(Logic& logic, SRef u, SymRef f, PTRef x, int n) {
    Chain c;
    for (int i = 0; i <= n; i++) c.values.push_back(logic.mkConst(u, ("@c" + std::to_string(i)).c_str()));
    ModelBuilder mb(logic);
    mb.addVarValue(x, c.values[0]);
    for (int i = 0; i < n; i++)
        mb.addToTheoryFunction(f, vec<PTRef>{c.values[static_cast<std::size_t>(i)]},
                               c.values[static_cast<std::size_t>(i) + 1]);
    c.model = mb.build();
    return c;
}

TEST(ModelChain, EvaluationWorkIsLinearInTheDepth) {
    CountingLogic logic{QF_UF};
    SRef const u = logic.declareUninterpretedSort("U");
    SymRef const f = logic.declareFun("f", u, vec<SRef>{u});
    PTRef const x = logic.mkVar(u, "x");
    int const n = 3000;
    Chain chain = makeChain(logic, u, f, x, n);
    PTRef t = x;
    for (int i = 0; i < n; i++) t = logic.mkUninterpFun(f, vec<PTRef>{t});

    logic.insertions = 0;
    EXPECT_EQ(chain.model->evaluate(t), chain.values.back());
    // Substituting into f's body of n points at every level would build
    // about n * n / 2 terms.
    EXPECT_LE(logic.insertions, 4L * n);
}

TEST(ModelChain, ManyPointsOfOneFunction) {
    Logic logic{QF_UF};
    SRef const u = logic.declareUninterpretedSort("U");
    SymRef const f = logic.declareFun("f", u, vec<SRef>{u});
    PTRef const x = logic.mkVar(u, "x");
    int const n = 100000;
    Chain chain = makeChain(logic, u, f, x, n);
    for (int i = 0; i < n; i += 997)
        ASSERT_EQ(chain.model->evaluate(logic.mkUninterpFun(f, vec<PTRef>{chain.values[static_cast<std::size_t>(i)]})),
                  chain.values[static_cast<std::size_t>(i) + 1]);
    // A value with no point takes the default at the end of the chain.
    PTRef const other = logic.mkConst(u, "@other");
    EXPECT_EQ(chain.model->evaluate(logic.mkUninterpFun(f, vec<PTRef>{other})), logic.getDefaultValuePTRef(u));
}

class ModelDecisionTableTest : public ModelFixture {
protected:
    std::mt19937 rng;
    int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

    // Every tuple of constant arguments of s: the model's value equals the
    // substitution of the arguments into the definition.
    void expectAgreesWithSubstitution(Model& m, SymRef s) {
        TemplateFunction const def = m.getDefinition(s);
        Symbol const& sym = logic.getSym(s);
        int const arity = sym.nargs();
        std::vector<SRef> sorts;
        for (int i = 0; i < arity; i++) sorts.push_back(sym[i]);
        std::vector<int> idx(static_cast<std::size_t>(arity), 0);
        auto width = [&](SRef srt) { return isBoolSort(srt) ? 2 : static_cast<int>(dom.size()); };
        while (true) {
            vec<PTRef> args;
            for (int i = 0; i < arity; i++)
                args.push(valueTerm(sorts[static_cast<std::size_t>(i)], idx[static_cast<std::size_t>(i)]));
            PTRef const expected = logic.instantiateFunctionTemplate(def, args);
            PTRef const term = app(s, std::move(args));
            ASSERT_EQ(m.evaluate(term), expected) << logic.pp(term);
            int i = 0;
            while (i < arity && ++idx[static_cast<std::size_t>(i)] == width(sorts[static_cast<std::size_t>(i)]))
                idx[static_cast<std::size_t>(i++)] = 0;
            if (i == arity) break;
        }
    }
};

TEST_F(ModelDecisionTableTest, BuiltDefinitionsAgreeWithSubstitution) {
    for (int round = 0; round < 60; round++) {
        rng.seed(static_cast<unsigned>(round));
        ModelBuilder mb(logic);
        for (SymRef s : {fSym, gSym, pSym, hSym, qSym}) {
            Symbol const& sym = logic.getSym(s);
            int const points = 1 + pick(8);
            for (int k = 0; k < points; k++) {
                vec<PTRef> args;
                for (int i = 0; i < sym.nargs(); i++)
                    args.push(valueTerm(sym[i], pick(isBoolSort(sym[i]) ? 2 : static_cast<int>(dom.size()))));
                SRef const rs = sym.rsort();
                mb.addToTheoryFunction(s, args, valueTerm(rs, pick(isBoolSort(rs) ? 2 : static_cast<int>(dom.size()))));
            }
        }
        std::unique_ptr<Model> m = mb.build();
        for (SymRef s : {fSym, gSym, pSym, hSym, qSym}) expectAgreesWithSubstitution(*m, s);
    }
}

TEST_F(ModelDecisionTableTest, OtherBodiesAgreeWithSubstitution) {
    PTRef const x0 = logic.mkVar(u, "x0");
    PTRef const x1 = logic.mkVar(u, "x1");
    PTRef const b0 = logic.mkBoolVar("b0");
    PTRef const c = logic.mkBoolVar("c");
    PTRef const k = logic.mkVar(u, "k");
    auto eq = [&](PTRef a, PTRef b) { return logic.mkEq(a, b); };
    struct Body {
        SymRef s;
        vec<PTRef> formals;
        PTRef body;
    };
    std::vector<Body> bodies;
    // A key tested twice: the first test wins.
    bodies.push_back({fSym, {x0}, logic.mkIte(eq(x0, dom[1]), dom[2], logic.mkIte(eq(x0, dom[1]), dom[3], dom[1]))});
    // The constant on the left of the equality.
    bodies.push_back({fSym, {x0}, logic.mkIte(eq(dom[2], x0), dom[3], dom[0])});
    // A condition that tests no formal, and a leaf that is no constant.
    bodies.push_back({fSym, {x0}, logic.mkIte(c, dom[1], dom[2])});
    bodies.push_back({fSym, {x0}, logic.mkIte(eq(x0, dom[1]), k, dom[2])});
    // Tests of the second formal under and after tests of the first.
    bodies.push_back({gSym,
                      {x0, x1},
                      logic.mkIte(eq(x0, dom[1]), logic.mkIte(eq(x1, dom[2]), dom[3], dom[1]),
                                  logic.mkIte(eq(x1, dom[1]), dom[2], dom[0]))});
    // A formal given twice is bound to the first argument.
    bodies.push_back({gSym, {x0, x0}, logic.mkIte(eq(x0, dom[1]), dom[2], dom[3])});
    // Boolean formals are tested as themselves and negated.
    bodies.push_back(
        {hSym,
         {b0, x1},
         logic.mkIte(b0, logic.mkIte(eq(x1, dom[3]), dom[1], dom[2]), logic.mkIte(logic.mkNot(b0), dom[3], dom[0]))});
    for (Body const& b : bodies) {
        Model::SymbolDefinition defs;
        defs.emplace(b.s, TemplateFunction(logic.getSymName(b.s), b.formals, logic.getSym(b.s).rsort(), b.body));
        Model m(logic, {}, std::move(defs));
        expectAgreesWithSubstitution(m, b.s);
    }
}

TEST_F(ModelDecisionTableTest, ArgumentsWithoutConstantValueAreSubstituted) {
    // g's definition ends in k, a variable that is no formal, so the
    // argument g(a, a) evaluates to a term that is not a value, and f's
    // table cannot decide it.
    PTRef const x0 = logic.mkVar(u, "x0");
    PTRef const y0 = logic.mkVar(u, "y0");
    PTRef const y1 = logic.mkVar(u, "y1");
    PTRef const k = logic.mkVar(u, "k");
    Model::SymbolDefinition defs;
    defs.emplace(fSym, TemplateFunction("f", {x0}, u, logic.mkIte(logic.mkEq(x0, dom[1]), dom[2], dom[3])));
    defs.emplace(gSym, TemplateFunction("g", {y0, y1}, u, k));
    Model m(logic, {}, std::move(defs));
    PTRef const a = logic.mkVar(u, "a");
    PTRef const inner = app(gSym, {a, a});
    PTRef const innerValue = m.evaluate(inner);
    ASSERT_FALSE(logic.isConstant(innerValue));
    TemplateFunction const def = m.getDefinition(fSym);
    EXPECT_EQ(m.evaluate(app(fSym, {inner})), logic.instantiateFunctionTemplate(def, vec<PTRef>{innerValue}));
}

} // namespace
} // namespace tallisk::testing
