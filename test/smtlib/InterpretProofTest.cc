// get-proof: the proof text, its preconditions and their messages.
#include "proof/ProofCheckSupport.h"
#include "support/InterpretRun.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace tallisk {
namespace {

using tallisk::test::runScript;

// Builds the full error response, including the empty line that follows it; the message is
// inserted unescaped.
std::string err(std::string const& msg) { return "(error \"" + msg + "\")\n\n"; }

// Clause numbers are left open by the pattern and captured, then related to each other: groups 1
// and 2 are the asserted clauses, 3 and 4 the two resolved on a, 5 and 6 the core.
TEST(InterpretProofTest, TwoClauseRefutationHasTheDocumentedShape) {
    auto o = runScript("(set-option :produce-proofs true)(set-logic QF_UF)(declare-fun a () Bool)"
                       "(assert a)(assert (not a))(check-sat)(get-proof)");
    EXPECT_EQ(o.error, "");
    std::smatch m;
    // regex_match needs the whole output to fit, so extra text before or after the proof fails.
    // The derived clause is expected under one fixed number, bound by the innermost let and then
    // used as the body; the three closing parentheses end the three lets.
    std::regex const shape("unsat\n"
                           "\\(proof \n"
                           "\\(let \\(cls_([0-9]+) a \\)\n"
                           "\\(let \\(cls_([0-9]+) \\(not a\\) \\)\n"
                           "; -\n"
                           "\\(let \\(cls_4294967295 \\(res cls_([0-9]+) cls_([0-9]+) a\\)\\)\n"
                           "cls_4294967295\n"
                           "\\)\\)\\)\n"
                           ":core\n"
                           "\\( cls_([0-9]+) cls_([0-9]+) \\)\n"
                           "\\)\n");
    // Must stop the test on a mismatch: the groups would be empty, and std::stoul below throws on
    // an empty string.
    ASSERT_TRUE(std::regex_match(o.out, m, shape)) << o.out;
    // Sets make the order irrelevant: with leaves 3 and 5, a resolution of 5 with 3 passes as well
    // as 3 with 5. Naming one leaf twice gives a set of one and fails.
    std::set<std::string> const leaves{m[1], m[2]};
    EXPECT_EQ((std::set<std::string>{m[3], m[4]}), leaves);
    EXPECT_EQ((std::set<std::string>{m[5], m[6]}), leaves);
    // Compared as numbers because text order differs: "10" sorts before "9".
    EXPECT_LT(std::stoul(m[5]), std::stoul(m[6])) << "core in ascending order";
}

TEST(InterpretProofTest, Preconditions) {
    struct Case {
        char const* name;
        char const* script;
        char const* out;
        std::string error;
    };
    // The first rows fix which message wins when several preconditions fail: a missing option is
    // reported before a missing logic, and also when the answer was unsat. In the last row the
    // second check-sat is sat, so the earlier unsat no longer counts.
    Case const cases[] = {
        {"no proof option, no logic", "(get-proof)", "",
         err("Option to produce proofs has not been set, skipping this command ...")},
        {"no logic", "(set-option :produce-proofs true)(get-proof)", "",
         err("Illegal command before set-logic: get-proof")},
        {"no proof option", "(set-logic QF_UF)(declare-fun a () Bool)(assert a)(assert (not a))(check-sat)(get-proof)",
         "unsat\n", err("Option to produce proofs has not been set, skipping this command ...")},
        {"no check yet", "(set-option :produce-proofs true)(set-logic QF_UF)(get-proof)", "",
         err("Proof cannot be created if solver is not in UNSAT state")},
        {"after sat",
         "(set-option :produce-proofs true)(set-logic QF_UF)(declare-fun a () Bool)(assert a)"
         "(check-sat)(get-proof)",
         "sat\n", err("Proof cannot be created if solver is not in UNSAT state")},
        {"after the unsat frame is popped",
         "(set-option :produce-proofs true)(set-logic QF_UF)(declare-fun a () Bool)(push 1)(assert a)"
         "(assert (not a))(check-sat)(pop 1)(check-sat)(get-proof)",
         "unsat\nsat\n", err("Proof cannot be created if solver is not in UNSAT state")},
    };
    for (Case const& c : cases) {
        auto o = runScript(c.script);
        EXPECT_EQ(o.out, c.out) << c.name;
        EXPECT_EQ(o.error, c.error) << c.name;
    }
}

// Every option that records a proof lets get-proof print it, and the text
// reads back.
TEST(InterpretProofTest, ProofsFromEveryRecordingOption) {
    for (char const* option : {":produce-proofs true", ":produce-unsat-cores true", ":produce-interpolants 1"}) {
        // The first two clauses resolve on p to (= x y), from which congruence gives (= (f x) (f
        // y)), against the last assertion. The refutation thus needs equality reasoning besides
        // resolution.
        std::string const script = std::string("(set-option ") + option +
                                   ")(set-logic QF_UF)(declare-sort U 0)(declare-fun x () U)(declare-fun y () U)"
                                   "(declare-fun f (U) U)(declare-fun p () Bool)(assert (or p (= x y)))"
                                   "(assert (or (not p) (= x y)))(assert (not (= (f x) (f y))))(check-sat)(get-proof)";
        auto o = runScript(script);
        EXPECT_EQ(o.error, "") << option;
        // rfind from position 0 can match only at the start, so this is a prefix test. It has to
        // stop the test on failure, since substr(6) throws on output shorter than six characters.
        ASSERT_EQ(o.out.rfind("unsat\n(proof \n", 0), 0u) << option << ": " << o.out;
        // Drops the six characters of "unsat\n" so that the text begins at "(proof".
        EXPECT_TRUE(proof_check::proofTextIsWellFormed(o.out.substr(6))) << option << ":\n" << o.out;
    }
}

TEST(InterpretProofTest, ProofTextReadsBack) {
    struct Case {
        char const* name;
        char const* script;
    };
    Case const cases[] = {
        {"false asserted", "(assert false)(check-sat)(get-proof)"},
        {"check under assumptions", "(declare-fun a () Bool)(declare-fun b () Bool)(assert (or a b))"
                                    "(check-sat-assuming ((not a) (not b)))(get-proof)"},
        {"unsat in a frame, again after more pushes",
         "(declare-fun a () Bool)(declare-fun b () Bool)(assert (or a b))(push 1)(assert (not a))"
         "(assert (not b))(check-sat)(get-proof)(push 1)(check-sat)(get-proof)"},
        // A line break inside a quoted symbol must not end the comment line
        // that shows a derived clause.
        {"quoted symbols with line breaks and parentheses",
         "(declare-fun |a (\n b| () Bool)(declare-fun c () Bool)(declare-fun d () Bool)"
         "(assert (or |a (\n b| c d))(assert (or |a (\n b| (not c) d))(assert (or (not |a (\n b|) d))"
         "(assert (not d))(check-sat)(get-proof)"},
    };
    for (Case const& c : cases) {
        auto o = runScript(std::string("(set-option :produce-proofs true)(set-logic QF_UF)") + c.script);
        EXPECT_EQ(o.error, "") << c.name;
        // Each proof follows an unsat line.
        std::size_t at = 0, proofs = 0;
        while ((at = o.out.find("unsat\n(proof \n", at)) != std::string::npos) {
            std::size_t const start = at + 6;
            // A proof runs up to the next unsat line or, for the last one, to the end of the
            // output. The script with two get-proof commands is split into two texts this way.
            std::size_t const next = o.out.find("unsat\n", start);
            std::string const text = o.out.substr(start, next == std::string::npos ? next : next - start);
            EXPECT_TRUE(proof_check::proofTextIsWellFormed(text)) << c.name << ":\n" << text;
            proofs++;
            // Moves past the unsat line just handled; searching again from the old position would
            // find the same proof forever.
            at = start;
        }
        // Without this, output holding no proof would skip the loop and pass.
        EXPECT_GT(proofs, 0u) << c.name << ":\n" << o.out;
    }
}

} // namespace
} // namespace tallisk
