// SMT-LIB text of names, symbols, sorts and terms.
#include "terms/Logic.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tallisk {
namespace {

// One row for protectName: name and internal are its two arguments, printed is the text it must
// return. The rows with internal set show that such names come back unchanged, even a reserved
// word or a name with a space.
struct ProtectCase {
    char const* name;
    bool internal;
    char const* printed;
};

TEST(LogicPrint, ProtectName) {
    Logic logic(QF_UF);
    ProtectCase const cases[] = {
        {"x", false, "x"},
        {"a b", false, "|a b|"},
        {"1x", false, "|1x|"},
        {"9", false, "|9|"},
        {"x1", false, "x1"},
        {"let", false, "|let|"},
        {"par", false, "|par|"},
        {"write-funs", false, "|write-funs|"},
        {"check-sat", false, "|check-sat|"},
        {"Let", false, "Let"}, // reserved words are case-sensitive
        {"true", false, "true"},
        {"and", false, "and"},
        {"|a b|", false, "|a b|"}, // already quoted
        {"|", false, "|"},
        {"", false, "||"}, // the empty symbol is written ||
        {"a|b", false, "|a|b|"},
        {"|ab", false, "||ab|"},
        {"~!@$%^&*_-+=<>.?/", false, "~!@$%^&*_-+=<>.?/"},
        {"a\tb", false, "|a\tb|"},
        {"a(b", false, "|a(b|"},
        {"\xc3\xa9", false, "|\xc3\xa9|"}, // bytes outside ASCII
        {"a b", true, "a b"},
        {"let", true, "let"},
        {"1x", true, "1x"},
    };
    for (ProtectCase const& c : cases) EXPECT_EQ(logic.protectName(c.name, c.internal), c.printed) << c.name;
    // hasQuotableChars judges characters only. It is false for "1x" and for the empty name,
    // although protectName quotes both, so the leading digit, the empty name and the reserved
    // words are separate reasons for quoting.
    EXPECT_TRUE(logic.hasQuotableChars("a b"));
    EXPECT_FALSE(logic.hasQuotableChars("|a b|"));
    EXPECT_FALSE(logic.hasQuotableChars(""));
    EXPECT_FALSE(logic.hasQuotableChars("1x")); // digits are allowed characters
    EXPECT_TRUE(logic.isReservedWord("let"));
    EXPECT_TRUE(logic.isReservedWord("read-state"));
    EXPECT_FALSE(logic.isReservedWord("ite"));
}

TEST(LogicPrint, Symbols) {
    Logic logic(QF_UF);
    SRef const u = logic.declareUninterpretedSort("U");
    SRef const v = logic.declareUninterpretedSort("V");
    EXPECT_EQ(logic.printSym(logic.getSym_eq()), "=");
    EXPECT_EQ(logic.printSym(logic.getSym_implies()), "=>");
    EXPECT_EQ(logic.printSym(logic.getSym_true()), "true");
    // At this point x is the only nullary symbol of its name, so the plain name is enough. The
    // same symbol prints differently below once the name is overloaded: the text depends on the
    // current symbol table, not just on the symbol.
    PTRef const x = logic.mkVar(u, "x");
    EXPECT_EQ(logic.printSym(logic.getSymRef(x)), "x");
    // A second nullary x (an interpreted overload) makes the first ambiguous;
    // the interpreted one is never qualified.
    PTRef const xv = logic.mkVar(v, "x", true);
    EXPECT_EQ(logic.printSym(logic.getSymRef(x)), "(as x U)");
    EXPECT_EQ(logic.printSym(logic.getSymRef(xv)), "x");

    PTRef const ab = logic.mkVar(u, "a b");
    EXPECT_EQ(logic.printSym(logic.getSymRef(ab)), "|a b|");
    logic.mkVar(v, "a b", true);
    // Quoting and qualification combine: the bars go around the name alone, and the "as" form goes
    // around the quoted name.
    EXPECT_EQ(logic.printSym(logic.getSymRef(ab)), "(as |a b| U)");

    PTRef const let = logic.mkBoolVar("let");
    EXPECT_EQ(logic.printSym(logic.getSymRef(let)), "|let|");
    EXPECT_EQ(logic.protectName(logic.getSymRef(let)), "|let|");

    // Names starting with "@" always carry their sort.
    EXPECT_EQ(logic.printSym(logic.getSymRef(logic.getDefaultValuePTRef(u))), "(as @d2 U)");
    // Abstract values are numbered from zero by a count of their own, apart from the sort count
    // that gives the "@d2" above.
    EXPECT_EQ(logic.printSym(logic.getSymRef(logic.mkUniqueAbstractValue(v))), "(as @0 V)");
    // A nullary symbol is qualified, one with arguments never.
    SymRef const g = logic.declareFun("x", u, vec<SRef>{u}, SymConf::Interpreted);
    EXPECT_EQ(logic.printSym(g), "x");
    // The third argument tells whether the symbol is nullary and the fourth whether it is
    // interpreted. Only a nullary, uninterpreted symbol gets its sort, so changing either flag
    // leaves "@k" bare.
    EXPECT_EQ(logic.disambiguateName("@k", u, true, false), "(as @k U)");
    EXPECT_EQ(logic.disambiguateName("@k", u, false, false), "@k");
    EXPECT_EQ(logic.disambiguateName("@k", u, true, true), "@k");
    // The bars do not hide the name within them: "|@k|" is still seen as starting with "@", and
    // "|x|" as the x overloaded above.
    EXPECT_EQ(logic.disambiguateName("|@k|", u, true, false), "(as |@k| U)");
    EXPECT_EQ(logic.disambiguateName("|x|", u, true, false), "(as |x| U)");
    // No symbol with the empty name exists yet, so nothing is ambiguous. This check has to stay
    // ahead of the declarations below, after which the same name needs its sort.
    EXPECT_EQ(logic.disambiguateName("||", u, true, false), "||");
    // The empty name is a symbol too: two of them are told apart by sort.
    PTRef const empty = logic.mkVar(u, "");
    EXPECT_EQ(logic.printSym(logic.getSymRef(empty)), "||");
    logic.mkVar(v, "", true);
    EXPECT_EQ(logic.printSym(logic.getSymRef(empty)), "(as || U)");
}

TEST(LogicPrint, Sorts) {
    Logic logic(QF_AX);
    SRef const u = logic.declareUninterpretedSort("U");
    SRef const v = logic.declareUninterpretedSort("V");
    EXPECT_EQ(logic.printSort(logic.getSort_bool()), "Bool");
    EXPECT_EQ(logic.printSort(u), "U");
    SRef const uv = logic.getArraySort(u, v);
    EXPECT_EQ(logic.printSort(uv), "(Array U V)");
    // Array sorts print from the inside out: the element sort is itself an array, so its full text
    // stands in the place of a name.
    EXPECT_EQ(logic.printSort(logic.getArraySort(u, uv)), "(Array U (Array U V))");
    // Sort names are quoted like symbols, also as arguments.
    SRef const ab = logic.declareUninterpretedSort("a b");
    EXPECT_EQ(logic.printSort(ab), "|a b|");
    EXPECT_EQ(logic.printSort(logic.getArraySort(ab, logic.declareUninterpretedSort("let"))), "(Array |a b| |let|)");
}

TEST(LogicPrint, Terms) {
    Logic logic(QF_UF);
    SRef const u = logic.declareUninterpretedSort("U");
    PTRef const x = logic.mkVar(u, "x");
    PTRef const y = logic.mkVar(u, "y");
    SymRef const f = logic.declareFun("f", u, vec<SRef>{u, u});
    PTRef const fxy = logic.mkFun(f, vec<PTRef>{x, y});
    PTRef const p = logic.mkBoolVar("p");
    PTRef const eq = logic.mkEq(fxy, x);
    PTRef const conj = logic.mkAnd(logic.mkNot(p), eq);

    EXPECT_EQ(logic.printTerm_(x, false, false), "x");
    // With the second argument set, the term's handle number follows in angle brackets. The tests
    // build the expected text from the handle, since its value depends on what was created before.
    EXPECT_EQ(logic.printTerm_(x, true, false), "x <" + std::to_string(x.x) + ">");
    EXPECT_EQ(logic.printTerm_(fxy, false, true), "(f x y)");
    // Every argument carries its own handle, and the handle of the application comes after its
    // closing parenthesis.
    EXPECT_EQ(logic.printTerm_(fxy, true, false),
              "(f x <" + std::to_string(x.x) + "> y <" + std::to_string(y.x) + ">) <" + std::to_string(fxy.x) + ">");
    // The arguments of "=" follow the handle order.
    std::string const expectedEq = logic.getPterm(eq)[0] == x ? "(= x (f x y))" : "(= (f x y) x)";
    EXPECT_EQ(logic.printTerm_(eq, false, false), expectedEq);
    // The conjunction keeps the order given to mkAnd, (not p) first, although the equality is the
    // older term.
    EXPECT_EQ(logic.printTerm_(conj, false, false), "(and (not p) " + expectedEq + ")");
    EXPECT_EQ(logic.pp(conj), logic.printTerm_(conj, false, false));
    EXPECT_EQ(logic.pp(logic.getTerm_true()), "true");
    EXPECT_EQ(logic.pp(logic.getDefaultValuePTRef(u)), "(as @d2 U)");
}

// Compares the two printers on terms that grow from each other, so shared and nested subterms turn
// up in many combinations. The expected text comes from printTerm_, which the tests above check
// against fixed strings.
TEST(LogicPrint, PrettyPrintMatchesTermPrintOnRandomTerms) {
    Logic logic(QF_UF);
    SRef const u = logic.declareUninterpretedSort("U");
    SymRef const f = logic.declareFun("f", u, vec<SRef>{u, u});
    SymRef const g = logic.declareFun("g b", u, vec<SRef>{u});
    SymRef const p = logic.declareFun("p", logic.getSort_bool(), vec<SRef>{u});
    // The pools start with names that need care: "1y" and "let" must be quoted, and the default
    // constant must carry its sort. Terms built later contain them and so test these rules at
    // depth too.
    std::vector<PTRef> us{logic.mkVar(u, "x"), logic.mkVar(u, "1y"), logic.getDefaultValuePTRef(u)};
    std::vector<PTRef> bs{logic.mkBoolVar("q"), logic.mkBoolVar("let")};
    std::mt19937 rng(7);
    // Picks an index from 0 to n - 1. n must not be zero, or n - 1 would wrap around; both pools
    // start filled and only grow. The fixed seed repeats a run, but another standard library may
    // draw other indices, so the checks hold for whichever terms result.
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    for (int i = 0; i < 300; i++) {
        switch (pick(6)) {
        case 0:
            us.push_back(logic.mkFun(f, vec<PTRef>{us[pick(us.size())], us[pick(us.size())]}));
            break;
        case 1:
            us.push_back(logic.mkFun(g, vec<PTRef>{us[pick(us.size())]}));
            break;
        case 2:
            bs.push_back(logic.mkFun(p, vec<PTRef>{us[pick(us.size())]}));
            break;
        case 3:
            bs.push_back(logic.mkOr(bs[pick(bs.size())], logic.mkNot(bs[pick(bs.size())])));
            break;
        case 4:
            bs.push_back(logic.mkEq(us[pick(us.size())], us[pick(us.size())]));
            break;
        default:
            us.push_back(logic.mkIte(bs[pick(bs.size())], us[pick(us.size())], us[pick(us.size())]));
            break;
        }
    }
    for (PTRef t : us) EXPECT_EQ(logic.pp(t), logic.printTerm_(t, false, false));
    for (PTRef t : bs) EXPECT_EQ(logic.pp(t), logic.printTerm_(t, false, false));
    // Elements are only appended, so us[1] is still the variable "1y".
    EXPECT_EQ(logic.pp(logic.mkFun(g, vec<PTRef>{us[1]})), "(|g b| |1y|)");
}

// A logic with notations of its own: constants named "-k" print as (- k),
// and applications of "box" print as [] without their arguments.
class OwnNotationLogic : public Logic {
public:
    OwnNotationLogic() : Logic(QF_UF) {}
    // Returning true means the whole text of t has been written to out; returning false leaves out
    // untouched and hands t to the generic rules. The override is asked about subterms too, not
    // just about the outermost term.
    bool printTermSpecial(PTRef t, bool ext, bool, std::string& out) const override {
        std::string const name = getSymName(getSymRef(t));
        if (isConstant(t) && name[0] == '-')
            out += "(- " + name.substr(1) + ")";
        else if (name == "box" && getPterm(t).size() > 0)
            out += "[]";
        else
            return false;
        // A notation that replaces the generic text must write the handle itself, as the printer
        // does not add it afterwards.
        if (ext) out += " <" + std::to_string(t.x) + ">";
        return true;
    }
};

TEST(LogicPrint, SubclassNotationAppliesToEverySubterm) {
    OwnNotationLogic logic;
    SRef const u = logic.declareUninterpretedSort("U");
    SymRef const f = logic.declareFun("f", u, vec<SRef>{u, u});
    SymRef const box = logic.declareFun("box", u, vec<SRef>{u});
    PTRef const m = logic.mkConst(u, "-5");
    PTRef const x = logic.mkVar(u, "x");
    PTRef const inner = logic.mkFun(f, vec<PTRef>{x, m});
    PTRef const boxed = logic.mkFun(box, vec<PTRef>{inner});
    // inner is used twice, once directly and once under box. It must be printed in the first place
    // and vanish in the second, because "[]" replaces the application along with its arguments.
    PTRef const t = logic.mkFun(f, vec<PTRef>{inner, boxed});
    Logic const& base = logic; // through the virtual printer of the base
    EXPECT_EQ(base.printTerm_(m, false, false), "(- 5)");
    EXPECT_EQ(base.printTerm_(t, false, false), "(f (f x (- 5)) [])");
    auto h = [](PTRef r) { return " <" + std::to_string(r.x) + ">"; };
    EXPECT_EQ(base.printTerm_(t, true, false),
              "(f (f x" + h(x) + " (- 5)" + h(m) + ")" + h(inner) + " []" + h(boxed) + ")" + h(t));
    // pp and the base logic know only the generic rules.
    EXPECT_EQ(logic.pp(t), "(f (f x -5) (box (f x -5)))");
    PTRef const eq = logic.mkEq(m, x);
    EXPECT_EQ(base.printTerm_(logic.mkNot(eq), false, false),
              logic.getPterm(eq)[0] == m ? "(not (= (- 5) x))" : "(not (= x (- 5)))");
}

// Nesting 200000 applications would exhaust a usual call stack if the printer called itself for
// each level.
TEST(LogicPrint, DeepTermsPrintWithoutRecursion) {
    Logic logic(QF_UF);
    SRef const u = logic.declareUninterpretedSort("U");
    SymRef const g = logic.declareFun("g", u, vec<SRef>{u});
    PTRef t = logic.mkVar(u, "x");
    int const depth = 200000;
    for (int i = 0; i < depth; i++) t = logic.mkFun(g, vec<PTRef>{t});
    std::string const text = logic.pp(t);
    // Each level adds "(g " and ")", four characters, and the variable adds one: 200000 * 4 + 1 =
    // 800001.
    EXPECT_EQ(text.size(), static_cast<size_t>(depth) * 4 + 1);
    EXPECT_EQ(text.substr(0, 8), "(g (g (g");
    // The text ends in "(g x" and then one closing parenthesis per level, so the innermost
    // application starts depth + 4 characters before the end.
    EXPECT_EQ(text.substr(text.size() - depth - 4, 6), "(g x))");
}

} // namespace
} // namespace tallisk
