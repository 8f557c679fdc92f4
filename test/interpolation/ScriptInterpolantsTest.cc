// Whole-proof interpolants through get-interpolants in arithmetic scripts,
// each checked by fresh interpreters: A implies I, I and B are unsatisfiable
// together, and I parses with only the symbols shared by A and B declared.
#include "support/InterpretRun.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace tallisk {
namespace {

using tallisk::test::runScript;

struct Decl {
    std::string name;
    std::string sort;
};

// A step of a script: a named assertion, or (with no name) a raw command
// that adds nothing to the partitions.
struct Step {
    std::string name;
    std::string body;
};

struct Case {
    std::string logic;
    std::vector<Decl> decls;
    std::vector<Step> steps;
    std::size_t parts; // the first parts named assertions are the partitions
};

std::set<std::string> tokens(std::string const& text) {
    std::set<std::string> out;
    std::string cur;
    for (char ch : text + " ") {
        if (ch == '(' || ch == ')' || ch == ' ') {
            if (!cur.empty()) out.insert(cur);
            cur.clear();
        } else {
            cur += ch;
        }
    }
    return out;
}

std::string declare(std::vector<Decl> const& decls, std::set<std::string> const& only) {
    std::string out;
    for (Decl const& d : decls)
        if (only.count(d.name)) out += "(declare-fun " + d.name + " () " + d.sort + ")";
    return out;
}

std::string conj(std::vector<std::string> const& fs) {
    std::string out = "(and true";
    for (std::string const& f : fs) out += " " + f;
    return out + ")";
}

// The interpolants of "unsat\n(I_1\n I_2 ...)\n".
std::vector<std::string> interpolants(std::string const& out) {
    std::string const head = "unsat\n(";
    std::vector<std::string> itps;
    if (out.rfind(head, 0) != 0 || out.size() < head.size() + 2) return itps;
    std::string body = out.substr(head.size(), out.size() - head.size() - 2);
    std::size_t at;
    while ((at = body.find("\n ")) != std::string::npos) {
        itps.push_back(body.substr(0, at));
        body = body.substr(at + 2);
    }
    itps.push_back(body);
    return itps;
}

std::string script(Case const& c) {
    std::set<std::string> all;
    for (Decl const& d : c.decls) all.insert(d.name);
    std::string s = "(set-option :produce-interpolants true)(set-logic " + c.logic + ")" + declare(c.decls, all);
    std::string args;
    std::size_t named = 0;
    for (Step const& st : c.steps) {
        if (st.name.empty()) {
            s += st.body;
            continue;
        }
        s += "(assert (! " + st.body + " :named " + st.name + "))";
        if (named++ < c.parts) args += " " + st.name;
    }
    return s + "(check-sat)(get-interpolants" + args + ")";
}

void checkCase(Case const& c) {
    std::string const text = script(c);
    auto o = runScript(text);
    ASSERT_EQ(o.error, "") << text;
    std::vector<std::string> const itps = interpolants(o.out);
    ASSERT_EQ(itps.size(), c.parts) << text << "\n" << o.out;
    std::vector<std::string> A, B;
    for (Step const& st : c.steps)
        if (!st.name.empty()) B.push_back(st.body);
    std::set<std::string> all;
    for (Decl const& d : c.decls) all.insert(d.name);
    std::string const head = "(set-logic " + c.logic + ")";
    std::string const decls = head + declare(c.decls, all);
    for (std::size_t k = 0; k < c.parts; k++) {
        A.push_back(B.front());
        B.erase(B.begin());
        std::string const& I = itps[k];
        std::string const where = text + "\ninterpolant " + std::to_string(k) + ": " + I;
        auto r = runScript(decls + "(assert " + conj(A) + ")(assert (not " + I + "))(check-sat)");
        EXPECT_EQ(r.error, "") << where;
        EXPECT_EQ(r.out, "unsat\n") << "A does not imply I\n" << where;
        r = runScript(decls + "(assert " + I + ")(assert " + conj(B) + ")(check-sat)");
        EXPECT_EQ(r.error, "") << where;
        EXPECT_EQ(r.out, "unsat\n") << "I is consistent with B\n" << where;
        // I must parse with only the shared symbols declared.
        std::set<std::string> const inA = tokens(conj(A)), inB = tokens(conj(B));
        std::set<std::string> shared;
        for (std::string const& s : inA)
            if (inB.count(s)) shared.insert(s);
        r = runScript(head + declare(c.decls, shared) + "(assert " + I + ")");
        EXPECT_EQ(r.error, "") << "I uses a symbol not shared by A and B\n" << where;
        // Path interpolants: I_k and the next partition imply I_k+1.
        if (k + 1 < c.parts) {
            r = runScript(decls + "(assert " + I + ")(assert " + B.front() + ")(assert (not " + itps[k + 1] +
                          "))(check-sat)");
            EXPECT_EQ(r.out, "unsat\n") << "path step fails\n" << where;
        }
    }
}

std::vector<Decl> reals(std::vector<std::string> const& names, std::string const& sort) {
    std::vector<Decl> out;
    for (std::string const& n : names) out.push_back({n, sort});
    return out;
}

TEST(ScriptInterpolantsTest, LinearRealArithmetic) {
    auto const v = reals({"x", "y", "z"}, "Real");
    Case const cases[] = {
        {"QF_LRA", v, {{"a1", "(<= x y)"}, {"a2", "(<= y z)"}, {"b1", "(< z x)"}}, 2},
        {"QF_LRA", v, {{"a1", "(<= (+ x y) 0)"}, {"a2", "(>= x 1)"}, {"b1", "(>= y 0)"}}, 2},
        {"QF_LRA",
         v,
         {{"a1", "(or (< x 0) (> x 10))"}, {"a2", "(= y (* 2 x))"}, {"b1", "(and (>= y 0) (<= y 20))"}},
         2},
        {"QF_LRA", v, {{"a1", "(= (* 3 x) 1)"}, {"a2", "(< y x)"}, {"b1", "(> (* 3 y) 1)"}}, 2},
        // A popped assertion is no partition; the B side sits in a pushed frame.
        {"QF_LRA",
         v,
         {{"a1", "(<= x 0)"},
          {"", "(push 1)(assert (> x 5))(pop 1)"},
          {"a2", "(<= y x)"},
          {"", "(push 1)"},
          {"b1", "(> y 0)"}},
         2},
        {"QF_LRA", v, {{"a1", "(and (<= x 1) (<= y 1))"}, {"b1", "(>= (+ x y) 3)"}}, 1},
    };
    for (Case const& c : cases) checkCase(c);
}

TEST(ScriptInterpolantsTest, LinearIntegerArithmetic) {
    auto const v = reals({"x", "y", "z", "w"}, "Int");
    Case const cases[] = {
        // Unsatisfiable over the integers only.
        {"QF_LIA",
         v,
         {{"a1", "(and (= x (* 2 y)) (>= y 0) (<= y 3))"}, {"a2", "(= z (+ x 1))"}, {"b1", "(= z (* 2 w))"}},
         2},
        {"QF_LIA",
         v,
         {{"a1", "(and (>= x 1) (<= x 2))"}, {"a2", "(= y (* 3 x))"}, {"b1", "(and (>= y 4) (<= y 5))"}},
         2},
        // The same parity without bounds: no branching ends, the
        // interpolants state divisibility.
        {"QF_LIA", v, {{"a1", "(= x (* 2 y))"}, {"a2", "(= z (+ x 1))"}, {"b1", "(= z (* 2 w))"}}, 2},
        {"QF_LIA", v, {{"b1", "(= z (* 2 w))"}, {"a1", "(= x (* 2 y))"}, {"a2", "(= z (+ x 1))"}}, 2},
        {"QF_LIA", v, {{"a1", "(= (+ x (* 3 y)) 1)"}, {"b1", "(= (* 3 z) (+ x (* 6 w)))"}}, 1},
        // An equality whose two bounds come from the two sides.
        {"QF_LIA", v, {{"a1", "(and (<= (* 2 y) x) (= z (+ x 1)))"}, {"b1", "(and (<= x (* 2 y)) (= z (* 2 w)))"}}, 1},
        {"QF_LIA", v, {{"a1", "(and (>= (* 2 y) x) (= z (+ x 1)))"}, {"b1", "(and (>= x (* 2 y)) (= z (* 4 w)))"}}, 1},
        // A alone is unsatisfiable and shares nothing with B at the end.
        {"QF_LIA", v, {{"a1", "(< x y)"}, {"a2", "(< y (+ x 1))"}, {"b1", "(= z 0)"}}, 2},
        {"QF_LIA", v, {{"a1", "(>= (+ x y) 3)"}, {"a2", "(<= x 1)"}, {"b1", "(<= y 1)"}}, 2},
        {"QF_LIA",
         v,
         {{"a1", "(>= x 3)"},
          {"", "(push 1)(assert (< x 0))(pop 1)"},
          {"a2", "(= y (+ x x))"},
          {"", "(push 1)"},
          {"b1", "(= y 7)"}},
         2},
    };
    for (Case const& c : cases) checkCase(c);
}

// Preprocessing names a Bool element or argument by a variable of its own;
// the interpolant is over the user's symbols, with the named term back.
TEST(ScriptInterpolantsTest, NamedBoolArgumentsComeBackAsTheirTerms) {
    std::vector<Decl> const v = {{"c6", "(Array Int Bool)"}, {"n3", "Int"}, {"n4", "Int"}};
    Case const cases[] = {
        {"QF_ALIA",
         v,
         {{"a1", "(select (store c6 n4 (distinct 0 n3)) n3)"},
          {"b1", "(not (select (store c6 n4 (distinct 0 n3)) n3))"}},
         1},
        {"QF_ALIA",
         v,
         {{"a1", "(or (select (store c6 n4 (< n3 2)) n3) (select c6 n4))"},
          {"b1", "(and (not (select (store c6 n4 (< n3 2)) n3)) (not (select c6 n4)))"}},
         1},
    };
    for (Case const& c : cases) checkCase(c);
}

// The array solver's lemmas over Bool indices read arrays of either side
// in one clause: an interpolant must not use the other side's symbols, so
// where no side fits such a clause the command is refused.
TEST(ScriptInterpolantsTest, ArraysOverBoolIndicesGiveValidInterpolantsOrNone) {
    std::vector<Decl> v;
    for (char const* n : {"c8", "c9", "b11", "b13", "b15", "b16"}) v.push_back({n, "(Array Bool Bool)"});
    std::vector<Step> const steps = {
        {"a1", "(= (select c9 true) (select b16 false))"},
        {"a2", "(and (= (select b16 true) (select b13 true)) (= (select b16 false) (select b13 false)))"},
        {"b1", "(distinct b15 b11 c9 b13 c8)"}};
    for (std::size_t parts : {1, 2}) {
        Case const c{"QF_AX", v, steps, parts};
        auto const o = runScript(script(c));
        if (o.error.find("are not supported for logic QF_AX") != std::string::npos) continue;
        checkCase(c);
    }
}

} // namespace
} // namespace tallisk
