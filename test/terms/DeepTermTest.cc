// Terms nested a million levels deep: built, classified, marked and printed
// without running out of call stack, and printed exactly.
#include "terms/Logic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tallisk {
namespace {

// Nested terms on the path from the root to the bottom of each chain.
constexpr int depth = 1000000;

std::string annotation(PTRef t) { return " <" + std::to_string(t.x) + ">"; }

// text without its " <handle>" annotations; the handles go to handles.
std::string stripHandles(std::string const& text, std::vector<uint32_t>& handles) {
    std::string out;
    out.reserve(text.size());
    char const* const data = text.data();
    size_t from = 0;
    for (size_t at = text.find(" <"); at != std::string::npos; at = text.find(" <", from)) {
        out.append(data + from, at - from);
        uint32_t h = 0;
        char const* c = data + at + 2;
        for (; *c >= '0' && *c <= '9'; c++) h = h * 10 + static_cast<uint32_t>(*c - '0');
        handles.push_back(h);
        from = static_cast<size_t>(c - data) + 1; // past the '>'
    }
    out.append(data + from, text.size() - from);
    return out;
}

TEST(DeepTerms, NegatedConjunctionChain) {
    // (not (and x (not (and x ... (not (and x y)) ...)))).
    Logic logic(QF_UF);
    PTRef const x = logic.mkBoolVar("x");
    PTRef const y = logic.mkBoolVar("y");
    int const pairs = depth / 2;
    int const before = logic.getNumberOfTerms();
    std::vector<PTRef> ands, nots; // innermost first
    ands.reserve(pairs);
    nots.reserve(pairs);
    PTRef t = y;
    for (int i = 0; i < pairs; i++) {
        ands.push_back(logic.mkAnd(x, t));
        t = logic.mkNot(ands.back());
        nots.push_back(t);
    }
    ASSERT_EQ(logic.getNumberOfTerms(), before + 2 * pairs);

    // Every level keeps its shape and classification (the rarer predicates
    // on a sample of the levels).
    int bad = 0;
    for (int i = pairs - 1; i >= 0; i--) {
        PTRef const n = nots[i];
        PTRef const a = ands[i];
        Pterm const& conj = logic.getPterm(a);
        bool ok = logic.isNot(n) && logic.getPterm(n)[0] == a && logic.isAnd(a) && conj.size() == 2 && conj[0] == x &&
                  conj[1] == (i == 0 ? y : nots[i - 1]) && !logic.isAtom(n) && !logic.isAtom(a) &&
                  !logic.isTheoryTerm(n) && !logic.isTheoryTerm(a);
        if (i % 1000 == 0) {
            PTRef out;
            lbool sign;
            logic.purify(n, out, sign);
            ok = ok && logic.isBooleanOperator(n) && logic.isBooleanOperator(a) && !logic.isUF(a) && !logic.isUP(a) &&
                 logic.isIF(a) && out == a && sign == l_False;
        }
        bad += !ok;
    }
    EXPECT_EQ(bad, 0);
    // Rebuilding a level finds it.
    EXPECT_EQ(logic.mkNot(logic.mkAnd(x, nots[pairs - 2])), t);
    EXPECT_EQ(logic.getNumberOfTerms(), before + 2 * pairs);

    std::string expected;
    expected.reserve(14 * static_cast<size_t>(pairs) + 1);
    for (int i = 0; i < pairs; i++) expected += "(not (and x ";
    expected += "y";
    for (int i = 0; i < pairs; i++) expected += "))";
    EXPECT_TRUE(logic.printTerm_(t, false, false) == expected);
    EXPECT_TRUE(logic.pp(t) == expected);

    // With handles: every subterm carries its own, after its text.
    std::vector<uint32_t> handles, expectedHandles(pairs, x.x);
    expectedHandles.push_back(y.x);
    for (int i = 0; i < pairs; i++) {
        expectedHandles.push_back(ands[i].x);
        expectedHandles.push_back(nots[i].x);
    }
    EXPECT_TRUE(stripHandles(logic.printTerm_(t, true, false), handles) == expected);
    EXPECT_TRUE(handles == expectedHandles);
}

// Writes constants whose name begins with "-" as an application of "-",
// as an arithmetic logic does for its negative numerals.
class SignedNamesLogic : public Logic {
public:
    SignedNamesLogic() : Logic(QF_UF) {}
    bool printTermSpecial(PTRef t, bool ext, bool, std::string& out) const override {
        if (getPterm(t).size() != 0 || !isConstant(t) || getSymName(getSymRef(t))[0] != '-') return false;
        out += "(- ";
        out += getSymName(getSymRef(t)) + 1;
        out += ")";
        if (ext) out += annotation(t);
        return true;
    }
};

TEST(DeepTerms, DisjunctionsImplicationsAndUninterpretedTerms) {
    // Each level is one of (or q (h t)), (=> t q) = (or q (not t)) and
    // (p (ite t a (g a))), in turn: two nested terms per level. The constant
    // a has a notation of the logic's own, so every third level asks the
    // subclass.
    SignedNamesLogic logic;
    SRef const u = logic.declareUninterpretedSort("U");
    SRef const b = logic.getSort_bool();
    SymRef const h = logic.declareFun("h", b, vec<SRef>{b});
    SymRef const p = logic.declareFun("p", b, vec<SRef>{u});
    SymRef const g = logic.declareFun("g", u, vec<SRef>{u});
    PTRef const q = logic.mkBoolVar("q");
    PTRef const a = logic.mkConst(u, "-5");
    PTRef const ga = logic.mkFun(g, vec<PTRef>{a});
    int const levels = depth / 2;
    std::vector<PTRef> level; // innermost first
    level.reserve(levels);
    PTRef const bottom = logic.mkBoolVar("bottom");
    PTRef t = bottom;
    for (int i = 0; i < levels; i++) {
        switch (i % 3) {
        case 0:
            t = logic.mkOr(q, logic.mkFun(h, vec<PTRef>{t}));
            break;
        case 1:
            t = logic.mkImpl(t, q);
            break;
        default:
            t = logic.mkFun(p, vec<PTRef>{logic.mkIte(t, a, ga)});
            break;
        }
        level.push_back(t);
    }
    ASSERT_NE(t, PTRef::Undef);
    auto below = [&](int i) { return i == 0 ? bottom : level[i - 1]; };
    // The term between a level and the one below: h(t), (not t) or the ite.
    auto middle = [&](int i) { return logic.getPterm(level[i])[i % 3 == 2 ? 0 : 1]; };

    // Mark the arguments of the uninterpreted applications h and p, as the
    // preprocessing of the uninterpreted-function logics does.
    for (int i = levels - 1; i >= 0; i--)
        if (i % 3 != 1) logic.setAppearsInUF(logic.getPterm(i % 3 == 0 ? middle(i) : level[i])[0]);
    int const marked = levels - (levels + 1) / 3; // the levels i with i % 3 != 1
    EXPECT_EQ(logic.getTermsInUF().size(), marked);

    int bad = 0;
    for (int i = levels - 1; i >= 0; i--) {
        PTRef const top = level[i];
        PTRef const mid = middle(i);
        PTRef const next = below(i);
        Pterm const& term = logic.getPterm(top);
        bool ok = logic.getPterm(mid)[0] == next;
        switch (i % 3) {
        case 0: // (or q (h next)); a marked Bool term is a theory term whatever its symbol
            ok = ok && logic.isOr(top) && term[0] == q && !logic.isAtom(top) && logic.isUP(mid) && logic.isUF(mid) &&
                 logic.isAtom(mid) && logic.isTheoryTerm(mid) && logic.appearsInUF(next) && logic.isTheoryTerm(next);
            break;
        case 1: // (or q (not next))
            ok = ok && logic.isOr(top) && term[0] == q && logic.isNot(mid) && !logic.isAtom(mid) &&
                 !logic.appearsInUF(next) && !logic.isTheoryTerm(next) && !logic.isTheoryTerm(mid);
            break;
        default: // (p (ite next a (g a))); next is an unmarked or
            ok = ok && logic.isUP(top) && logic.isAtom(top) && logic.isIte(mid) && !logic.isAtom(mid) &&
                 !logic.isBooleanOperator(mid) && logic.appearsInUF(mid) && logic.isTheoryTerm(mid) &&
                 !logic.appearsInUF(next) && !logic.isTheoryTerm(next);
            break;
        }
        bad += !ok;
    }
    EXPECT_EQ(bad, 0);
    // Unmarking through a negation and marking again, deep in the chain.
    PTRef const deep = below(3 * 1000);
    logic.unsetAppearsInUF(logic.mkNot(deep));
    EXPECT_FALSE(logic.appearsInUF(deep));
    logic.setAppearsInUF(deep);
    EXPECT_TRUE(logic.appearsInUF(logic.mkNot(deep)));
    EXPECT_EQ(logic.getTermsInUF().size(), marked);

    static char const* const prefix[] = {"(or q (h ", "(or q (not ", "(p (ite "};
    std::string expected;
    for (int i = levels - 1; i >= 0; i--) expected += prefix[i % 3];
    expected += "bottom";
    for (int i = 0; i < levels; i++) expected += i % 3 == 2 ? " (- 5) (g (- 5))))" : "))";
    EXPECT_TRUE(logic.printTerm_(t, false, false) == expected);

    std::vector<uint32_t> handles, expectedHandles;
    for (int i = levels - 1; i >= 0; i--)
        if (i % 3 != 2) expectedHandles.push_back(q.x);
    expectedHandles.push_back(bottom.x);
    for (int i = 0; i < levels; i++) {
        if (i % 3 == 2) expectedHandles.insert(expectedHandles.end(), {a.x, a.x, ga.x});
        expectedHandles.push_back(middle(i).x);
        expectedHandles.push_back(level[i].x);
    }
    EXPECT_TRUE(stripHandles(logic.printTerm_(t, true, false), handles) == expected);
    EXPECT_TRUE(handles == expectedHandles);
}

} // namespace
} // namespace tallisk
