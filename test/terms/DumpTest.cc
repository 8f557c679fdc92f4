// SMT-LIB dumps: let form, header, trailer, function definitions and the
// term counts of a formula.
#include "terms/Logic.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace tallisk {
namespace {

class DumpTest : public ::testing::Test {
protected:
    Logic logic{QF_UF};
    SRef u = logic.declareUninterpretedSort("U");
    SRef b = logic.getSort_bool();
    PTRef a = logic.mkBoolVar("a");
    PTRef bb = logic.mkBoolVar("b");
    PTRef c = logic.mkBoolVar("c");
    PTRef x = logic.mkVar(u, "x");
    PTRef y = logic.mkVar(u, "y");
    SymRef f = logic.declareFun("f", u, vec<SRef>{u});
    SymRef P = logic.declareFun("P", b, vec<SRef>{b});

    PTRef app(SymRef s, PTRef t) { return logic.mkUninterpFun(s, vec<PTRef>{t}); }
};

TEST_F(DumpTest, LetFormTexts) {
    PTRef const orbc = logic.mkOr(bb, c);
    struct Case {
        PTRef formula;
        std::string text;
    };
    std::vector<Case> const cases = {
        {a, "(let ((?def0 a))\n\n?def0\n)"},
        {logic.mkAnd(a, orbc), "(let ((?def0 (or b c)))\n(let ((?def1 (and a\n ?def0)))\n\n?def1\n))"},
        {logic.mkEq(x, app(f, y)), "(let ((?def0 (= x (f y))))\n\n?def0\n)"},
        // Below a connective, a predicate over a connective is written in
        // full; as the root it is bound and its argument too.
        {logic.mkAnd(c, app(P, logic.mkAnd(a, bb))), "(let ((?def0 (and c\n (P (and a b))\n)))\n\n?def0\n)"},
        {app(P, logic.mkAnd(a, bb)), "(let ((?def0 (and a\n b\n)))\n(let ((?def1 (P ?def0)))\n\n?def1\n))"},
        {logic.mkNot(a), "(let ((?def0 (not a)))\n\n?def0\n)"},
    };
    for (Case const& cs : cases) {
        EXPECT_EQ(logic.dumpWithLets(cs.formula), cs.text);
        std::ostringstream out;
        logic.dumpWithLets(out, cs.formula);
        EXPECT_EQ(out.str(), cs.text);
    }

    // Sharing: (and or1 (xor or1 a)) with or1 = (or b c) is bound once.
    PTRef const xr = logic.mkXor(orbc, a);
    PTRef const shared = logic.mkAnd(orbc, xr);
    std::string const text = logic.dumpWithLets(shared);
    EXPECT_EQ(text.find("(or b c)"), text.rfind("(or b c)")) << text; // bound once
    EXPECT_NE(text.find("?def2"), std::string::npos) << text;
    EXPECT_EQ(text.find("?def3"), std::string::npos) << text;
}

TEST_F(DumpTest, FormulaAssertionAndTrailer) {
    std::ostringstream both;
    logic.dumpFormulaToFile(both, a, true, true);
    EXPECT_EQ(both.str(), "(assert\n(not (let ((?def0 a))\n\n?def0\n)))\n");
    std::ostringstream plain;
    logic.dumpFormulaToFile(plain, a, false, false);
    EXPECT_EQ(plain.str(), "(let ((?def0 a))\n\n?def0\n)");
    std::ostringstream asserted;
    logic.dumpFormulaToFile(asserted, a, false, true);
    EXPECT_EQ(asserted.str(), "(assert\n(let ((?def0 a))\n\n?def0\n))\n");

    std::ostringstream trailer;
    logic.dumpChecksatToFile(trailer);
    EXPECT_EQ(trailer.str(), "(check-sat)\n(exit)\n");
}

TEST_F(DumpTest, BindingNamesNeverShadowSymbols) {
    // A caller's variable named like a binding must keep its meaning.
    PTRef const def0 = logic.mkBoolVar("?def0");
    PTRef const formula = logic.mkAnd(def0, logic.mkOr(a, bb));
    std::string const text = logic.dumpWithLets(formula);
    EXPECT_EQ(text, "(let ((?def_0 (or a b)))\n(let ((?def_1 (and ?def0\n ?def_0)))\n\n?def_1\n))");

    // Quoted names are the same symbols, and the new prefix is checked too.
    Logic other(QF_UF);
    PTRef const q0 = other.mkBoolVar("|?def1|");
    PTRef const q1 = other.mkBoolVar("?def_7");
    std::string const t2 = other.dumpWithLets(other.mkOr(q0, q1));
    EXPECT_EQ(t2, "(let ((?def__0 (or |?def1| ?def_7)))\n\n?def__0\n)");
}

// ---- reading a dump back: a small evaluator of Boolean SMT-LIB terms ----

struct SExpr {
    std::string atom; // empty for a list
    std::vector<SExpr> kids;
};

class SExprReader {
    std::string const& text;
    std::size_t pos = 0;

    void skipBlanks() {
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) pos++;
    }

public:
    explicit SExprReader(std::string const& text) : text(text) {}

    bool atEnd() {
        skipBlanks();
        return pos >= text.size();
    }

    SExpr read() {
        skipBlanks();
        if (pos >= text.size()) throw std::runtime_error("unexpected end");
        if (text[pos] == '(') {
            pos++;
            SExpr list;
            while (true) {
                skipBlanks();
                if (pos >= text.size()) throw std::runtime_error("missing )");
                if (text[pos] == ')') {
                    pos++;
                    return list;
                }
                list.kids.push_back(read());
            }
        }
        if (text[pos] == ')') throw std::runtime_error("unexpected )");
        SExpr atom;
        if (text[pos] == '|') {
            std::size_t const end = text.find('|', pos + 1);
            if (end == std::string::npos) throw std::runtime_error("unterminated |");
            atom.atom = text.substr(pos + 1, end - pos - 1); // |s| and s are one symbol
            pos = end + 1;
            if (atom.atom.empty()) atom.atom = "||";
            return atom;
        }
        while (pos < text.size() && !std::isspace(static_cast<unsigned char>(text[pos])) && text[pos] != '(' &&
               text[pos] != ')')
            atom.atom += text[pos++];
        return atom;
    }
};

using Env = std::map<std::string, bool>;

bool evalSExpr(SExpr const& e, Env const& env) {
    if (!e.atom.empty()) {
        if (e.atom == "true") return true;
        if (e.atom == "false") return false;
        auto it = env.find(e.atom);
        if (it == env.end()) throw std::runtime_error("unbound " + e.atom);
        return it->second;
    }
    if (e.kids.empty() || e.kids[0].atom.empty()) throw std::runtime_error("bad application");
    std::string const& op = e.kids[0].atom;
    if (op == "let") {
        // Parallel binding: every value is read in the outer scope.
        Env inner = env;
        for (SExpr const& binding : e.kids.at(1).kids)
            inner[binding.kids.at(0).atom] = evalSExpr(binding.kids.at(1), env);
        return evalSExpr(e.kids.at(2), inner);
    }
    std::vector<bool> v;
    for (std::size_t i = 1; i < e.kids.size(); i++) v.push_back(evalSExpr(e.kids[i], env));
    if (op == "not") return !v.at(0);
    if (op == "and") {
        bool r = true;
        for (bool x : v) r = r && x;
        return r;
    }
    if (op == "or") {
        bool r = false;
        for (bool x : v) r = r || x;
        return r;
    }
    if (op == "xor") {
        bool r = false;
        for (bool x : v) r = r != x;
        return r;
    }
    if (op == "=>") return !v.at(0) || v.at(1);
    if (op == "=") {
        bool r = true;
        for (std::size_t i = 1; i < v.size(); i++) r = r && v[i] == v[0];
        return r;
    }
    if (op == "ite") return v.at(0) ? v.at(1) : v.at(2);
    throw std::runtime_error("unknown operator " + op);
}

// Direct evaluation of a Bool term of the logic.
bool evalTerm(Logic const& logic, PTRef t, std::map<uint32_t, bool> const& vars) {
    Pterm const& term = logic.getPterm(t);
    std::vector<bool> v;
    for (PTRef a : term) v.push_back(evalTerm(logic, a, vars));
    if (logic.isTrue(t)) return true;
    if (logic.isFalse(t)) return false;
    if (logic.isNot(t)) return !v[0];
    if (logic.isAnd(t)) {
        bool r = true;
        for (bool x : v) r = r && x;
        return r;
    }
    if (logic.isOr(t)) {
        bool r = false;
        for (bool x : v) r = r || x;
        return r;
    }
    if (logic.isXor(t)) return v[0] != v[1];
    if (logic.isImplies(t)) return !v[0] || v[1];
    if (logic.isIff(t)) return v[0] == v[1];
    if (logic.isIte(t)) return v[0] ? v[1] : v[2];
    return vars.at(t.x);
}

TEST_F(DumpTest, RandomDumpsReadBackWithTheSameMeaning) {
    // Variables named like bindings, quoted ones among them.
    std::vector<std::pair<std::string, std::string>> const names = {
        {"p", "p"}, {"?def0", "?def0"}, {"?def1", "?def1"}, {"|?def_0|", "?def_0"}, {"|a b|", "a b"}};
    std::vector<PTRef> vars;
    for (auto const& n : names) vars.push_back(logic.mkBoolVar(n.first.c_str()));

    std::mt19937 rng(99);
    std::function<PTRef(int)> gen = [&](int depth) -> PTRef {
        if (depth == 0 || rng() % 5 == 0) return vars[rng() % vars.size()];
        PTRef const l = gen(depth - 1), r = gen(depth - 1);
        switch (rng() % 6) {
        case 0:
            return logic.mkAnd(vec<PTRef>{l, r, gen(depth - 1)});
        case 1:
            return logic.mkOr(l, r);
        case 2:
            return logic.mkNot(l);
        case 3:
            return logic.mkXor(l, r);
        case 4:
            return logic.mkEq(l, r);
        default:
            return logic.mkIte(l, r, gen(depth - 1));
        }
    };
    for (int round = 0; round < 100; round++) {
        PTRef const formula = gen(4);
        std::string const text = logic.dumpWithLets(formula);
        SExprReader reader(text);
        SExpr const parsed = reader.read();
        ASSERT_TRUE(reader.atEnd()) << text;
        for (unsigned bits = 0; bits < (1u << vars.size()); bits++) {
            Env env;
            std::map<uint32_t, bool> direct;
            for (std::size_t i = 0; i < vars.size(); i++) {
                bool const value = (bits >> i) & 1u;
                env[names[i].second] = value;
                direct[vars[i].x] = value;
            }
            ASSERT_EQ(evalSExpr(parsed, env), evalTerm(logic, formula, direct)) << text;
        }
    }
}

// ---- header ----

TEST_F(DumpTest, HeaderDeclaresTheCallersVocabularyOnly) {
    PTRef const k = logic.mkConst(u, "k");
    SymRef const g = logic.declareFun("g", b, vec<SRef>{u, u});
    PTRef const ite = logic.mkIte(a, x, y); // creates nothing to declare
    PTRef const abstract = logic.mkUniqueAbstractValue(u);
    (void)k, (void)g, (void)ite;
    std::ostringstream out;
    logic.dumpHeaderToFile(out);
    std::string const abstractName = logic.getSymName(logic.getSymRef(abstract));
    EXPECT_EQ(out.str(), "(set-logic QF_UF)\n"
                         "(declare-sort U 0)\n"
                         "(declare-fun a () Bool)\n"
                         "(declare-fun b () Bool)\n"
                         "(declare-fun c () Bool)\n"
                         "(declare-fun x () U)\n"
                         "(declare-fun y () U)\n"
                         "(declare-fun f (U ) U)\n"
                         "(declare-fun P (Bool ) Bool)\n"
                         "(declare-const k U)\n"
                         "(declare-fun g (U U ) Bool)\n"
                         "(declare-fun " +
                             abstractName + " () U)\n");
    // No default constant, no (as ...) in a declaration.
    EXPECT_EQ(out.str().find("(as"), std::string::npos);
    EXPECT_EQ(out.str().find("@d"), std::string::npos);
}

TEST_F(DumpTest, HeaderQuotesSortAndSymbolNames) {
    Logic other{Logic_t::QF_UF};
    SRef const s = other.declareUninterpretedSort("my sort");
    other.mkVar(s, "x y");
    other.declareFun("1f", s, vec<SRef>{s});
    std::ostringstream out;
    other.dumpHeaderToFile(out);
    EXPECT_EQ(out.str(), "(set-logic QF_UF)\n"
                         "(declare-sort |my sort| 0)\n"
                         "(declare-fun |x y| () |my sort|)\n"
                         "(declare-fun |1f| (|my sort| ) |my sort|)\n");
}

TEST_F(DumpTest, HeaderOfAnArrayLogicLeavesOutTheArrayVocabulary) {
    Logic ax(QF_AX);
    SRef const idx = ax.declareUninterpretedSort("I");
    SRef const arr = ax.getArraySort(idx, idx);
    PTRef const m = ax.mkVar(arr, "m");
    PTRef const i = ax.mkVar(idx, "|i j|");
    PTRef const sel = ax.mkSelect(vec<PTRef>{ax.mkStore(vec<PTRef>{m, i, i}), i});
    (void)sel;
    std::ostringstream out;
    ax.dumpHeaderToFile(out);
    EXPECT_EQ(out.str(), "(set-logic QF_AX)\n"
                         "(declare-sort I 0)\n"
                         "(declare-fun m () (Array I I))\n"
                         "(declare-fun |i j| () I)\n");
}

// ---- define-fun ----

TEST_F(DumpTest, FunctionDefinition) {
    TemplateFunction const tf("same", vec<PTRef>{x, y}, b, logic.mkEq(x, y));
    std::ostringstream out;
    logic.dumpFunction(out, tf);
    EXPECT_EQ(out.str(), "(define-fun same ( (x U) (y U) ) Bool(let ((?def0 (= x y)))\n\n?def0\n))\n");

    TemplateFunction const odd("a b", vec<PTRef>(), b, a);
    std::ostringstream out2;
    logic.dumpFunction(out2, odd);
    EXPECT_EQ(out2.str(), "(define-fun |a b| ( ) Bool(let ((?def0 a))\n\n?def0\n))\n");
}

// ---- collectStats ----

TEST_F(DumpTest, CollectStats) {
    SymRef const pu = logic.declareFun("Q", b, vec<SRef>{u});
    struct Case {
        PTRef formula;
        int boolOps, ufEqs, ufApps, ifApps;
    };
    PTRef const exy = logic.mkEq(x, y);
    std::vector<Case> const cases = {
        {logic.mkAnd(exy, app(pu, x)), 1, 1, 1, 0},
        {logic.mkEq(logic.mkIte(a, x, y), app(f, x)), 0, 1, 1, 1},
        {logic.mkOr(logic.mkAnd(a, exy), logic.mkNot(exy)), 3, 1, 0, 0}, // exy counted once
        {x, 0, 0, 0, 0},
        {logic.mkAnd(app(P, logic.mkOr(a, bb)), c), 2, 0, 1, 0},
    };
    for (std::size_t i = 0; i < cases.size(); i++) {
        int n1 = -1, n2 = -1, n3 = -1, n4 = -1;
        logic.collectStats(cases[i].formula, n1, n2, n3, n4);
        EXPECT_EQ(n1, cases[i].boolOps) << i;
        EXPECT_EQ(n2, cases[i].ufEqs) << i;
        EXPECT_EQ(n3, cases[i].ufApps) << i;
        EXPECT_EQ(n4, cases[i].ifApps) << i;
    }
}

// ---- an external reader, when one is installed ----

bool haveZ3() { return std::system("command -v z3 >/dev/null 2>&1") == 0; }

// The answer of z3 on script, or the empty text when it cannot run.
std::string runZ3(std::string const& script) {
    char path[] = "/tmp/tallisk-dump-XXXXXX";
    int const fd = mkstemp(path);
    if (fd < 0) return "";
    close(fd);
    {
        std::ofstream file(path);
        file << script;
    }
    std::string answer;
    std::string const command = std::string("z3 -smt2 ") + path + " 2>&1";
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) answer += buffer;
        pclose(pipe);
    }
    std::remove(path);
    return answer;
}

TEST_F(DumpTest, ExternalReaderAcceptsDumpsWithTheSameMeaning) {
    if (!haveZ3()) GTEST_SKIP() << "z3 is not installed";
    PTRef const def0 = logic.mkBoolVar("?def0");
    PTRef const k = logic.mkConst(u, "k");
    PTRef const formula = logic.mkAnd(vec<PTRef>{logic.mkOr(def0, logic.mkEq(x, app(f, y))),
                                                 logic.mkNot(logic.mkEq(k, x)), app(P, logic.mkXor(a, def0))});
    std::ostringstream script;
    logic.dumpHeaderToFile(script);
    // The let form and the plain printing must agree.
    script << "(assert (distinct ";
    logic.dumpWithLets(script, formula);
    script << " " << logic.pp(formula) << "))\n";
    logic.dumpChecksatToFile(script);
    EXPECT_EQ(runZ3(script.str()), "unsat\n") << script.str();

    std::ostringstream sat;
    logic.dumpHeaderToFile(sat);
    logic.dumpFormulaToFile(sat, formula, false, true);
    logic.dumpChecksatToFile(sat);
    EXPECT_EQ(runZ3(sat.str()), "sat\n") << sat.str();
}

} // namespace
} // namespace tallisk
