// The local rules of the proof graph: which rule two consecutive resolution
// steps get, and the graph every rule leaves.
#include "HandProof.h"
#include "ProofTransformSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <sstream>
#include <string>

namespace tallisk {
namespace {

using hand_proof::checkFailure;
using hand_proof::HandProof;
using hand_proof::L;
using proof_transform::leafClauses;
using proof_transform::stillRefutes;

using Lits = std::vector<Lit>;

// Variables of the pictures: w = res(v1, v2) on t, v = res(w, v3) on s.
constexpr SatVar s = 1, t = 2, c = 3;

// The present node whose clause is lits (the graph filled).
ProofNode* nodeWith(ProofGraph const& g, Lits const& lits) {
    ProofNode* found = nullptr;
    for (std::size_t i = 0; i < g.getGraphSize(); i++) {
        ProofNode* n = g.getNode(static_cast<uint32_t>(i));
        if (n && n->clause && *n->clause == lits) {
            EXPECT_EQ(found, nullptr) << "two nodes with the clause";
            found = n;
        }
    }
    EXPECT_NE(found, nullptr) << "no node with the clause";
    return found;
}

// The clauses below a rule recomputed, then the repair of nodes whose pivot
// went missing, without rules.
void repair(ProofGraph& g) {
    g.fillProofGraph();
    g.proofTransformAndRestructure(-1.0, -1, false, [](RuleContext&, RuleContext&) { return ProofGraph::NONE; });
}

struct RuleCase {
    char const* name;
    std::function<void(HandProof&)> proof; // records the refutation
    Lits v, v3;                            // the clauses of v and v3
    int code;                              // the rule kind expected
};

std::vector<RuleCase> const ruleCases = {
    {"A1",
     [](HandProof& h) {
         h.refute({h.leaf({L(s), L(t)}), h.leaf({L(s), L(t, true)}), h.leaf({L(s, true)})}, {t, s});
     },
     {},
     {L(s, true)},
     RuleContext::ruleA1},
    {"A1 to B",
     [](HandProof& h) {
         ClauseRef const v3 =
             h.derive({h.leaf({L(s, true), L(t)}), h.leaf({L(s, true), L(t, true)})}, {t}, {L(s, true)});
         h.refute({h.leaf({L(s), L(t)}), h.leaf({L(s), L(t, true)}), v3}, {t, s});
     },
     {},
     {L(s, true)},
     RuleContext::ruleA1ToB},
    {"B1",
     [](HandProof& h) {
         h.refute({h.leaf({L(s), L(t)}), h.leaf({L(s), L(t, true)}), h.leaf({L(s, true), L(t)}), h.leaf({L(t, true)})},
                  {t, s, t});
     },
     {L(t)},
     {L(s, true), L(t)},
     RuleContext::ruleB1},
    {"B2",
     [](HandProof& h) {
         ClauseRef const v2 = h.leaf({L(t, true)});
         h.refute({h.leaf({L(s), L(t)}), v2, h.leaf({L(s, true), L(t)}), v2}, {t, s, t});
     },
     {L(t)},
     {L(s, true), L(t)},
     RuleContext::ruleB2},
    {"B2'",
     [](HandProof& h) {
         ClauseRef const v2 = h.leaf({L(t, true)});
         h.refute({h.leaf({L(s), L(t), L(c)}), v2, h.leaf({L(s, true), L(t)}), v2, h.leaf({L(c, true)})}, {t, s, t, c});
     },
     {L(t), L(c)},
     {L(s, true), L(t)},
     RuleContext::ruleB2Prime},
    {"B3",
     [](HandProof& h) {
         h.refute({h.leaf({L(s), L(t), L(c)}), h.leaf({L(t, true)}), h.leaf({L(s, true), L(t, true)}), h.leaf({L(t)}),
                   h.leaf({L(c, true)})},
                  {t, s, t, c});
     },
     {L(t, true), L(c)},
     {L(s, true), L(t, true)},
     RuleContext::ruleB3},
    {"A1'",
     [](HandProof& h) {
         ClauseRef const v2 = h.leaf({L(t, true)});
         ClauseRef const v3 = h.derive({h.leaf({L(s, true), L(t)}), v2}, {t}, {L(s, true)});
         h.refute({h.leaf({L(s), L(t)}), v2, v3}, {t, s});
     },
     {},
     {L(s, true)},
     RuleContext::ruleA1Prime},
    {"A2 to B",
     [](HandProof& h) {
         ClauseRef const v3 =
             h.derive({h.leaf({L(s, true), L(t)}), h.leaf({L(s, true), L(t, true)})}, {t}, {L(s, true)});
         h.refute({h.leaf({L(s), L(t)}), h.leaf({L(t, true), L(c)}), v3, h.leaf({L(c, true)})}, {t, s, c});
     },
     {L(c)},
     {L(s, true)},
     RuleContext::ruleA2ToB},
    {"A2",
     [](HandProof& h) {
         h.refute({h.leaf({L(s), L(t)}), h.leaf({L(t, true), L(c)}), h.leaf({L(s, true)}), h.leaf({L(c, true)})},
                  {t, s, c});
     },
     {L(c)},
     {L(s, true)},
     RuleContext::ruleA2},
    {"A2 unary",
     [](HandProof& h) {
         h.refute({h.leaf({L(s), L(t)}), h.leaf({L(t, true)}), h.leaf({L(s, true)})}, {t, s});
     },
     {},
     {L(s, true)},
     RuleContext::ruleA2Unary},
    // v1 is the antecedent of w that holds t negatively.
    {"A2 unary, v1 = ant2(w)",
     [](HandProof& h) {
         h.refute({h.leaf({L(s), L(t, true)}), h.leaf({L(t)}), h.leaf({L(s, true)})}, {t, s});
     },
     {},
     {L(s, true)},
     RuleContext::ruleA2Unary},
    {"B3, v1 = ant2(w)",
     [](HandProof& h) {
         h.refute({h.leaf({L(s), L(t, true), L(c)}), h.leaf({L(t)}), h.leaf({L(s, true), L(t)}), h.leaf({L(t, true)}),
                   h.leaf({L(c, true)})},
                  {t, s, t, c});
     },
     {L(t), L(c)},
     {L(s, true), L(t)},
     RuleContext::ruleB3},
    {"B2', v1 = ant2(w)",
     [](HandProof& h) {
         ClauseRef const v2 = h.leaf({L(t)});
         h.refute({h.leaf({L(s), L(t, true), L(c)}), v2, h.leaf({L(s, true), L(t, true)}), v2, h.leaf({L(c, true)})},
                  {t, s, t, c});
     },
     {L(t, true), L(c)},
     {L(s, true), L(t, true)},
     RuleContext::ruleB2Prime},
};

class ProofRulesTest : public ::testing::TestWithParam<std::tuple<RuleCase, int>>, public HandProof {};

// Classification, then the rule, then the repair of what the rule left: the
// graph is a refutation of a subset of its leaves again.
TEST_P(ProofRulesTest, RuleKeepsTheProof) {
    RuleCase const& rc = std::get<0>(GetParam());
    setOption(":proof-check", std::get<1>(GetParam()));
    rc.proof(*this);
    auto g = build();
    proof_transform::LeafClauses const leaves = leafClauses(*g);
    g->fillProofGraph();
    ProofNode* v = nodeWith(*g, rc.v);
    ProofNode* v3 = nodeWith(*g, rc.v3);
    ASSERT_TRUE(v && v3);
    RuleContext ctx = g->getRuleContext(v3->id, v->id);
    EXPECT_EQ(ctx.type, rc.code);
    EXPECT_EQ(ctx.v, v->id);
    EXPECT_EQ(ctx.v3, v3->id);
    ProofNode* w = g->getNode(ctx.w);
    EXPECT_TRUE(v->ant1 == w || v->ant2 == w);
    ProofNode* v1 = g->getNode(ctx.v1);
    EXPECT_TRUE(w->ant1 == v1 || w->ant2 == v1);
    EXPECT_NE(v1->hasOccurrenceBin(v->pivot), -1) << "v1 holds the pivot of v";

    std::size_t const size = g->getGraphSize();
    uint32_t const made = g->ruleApply(ctx);
    bool const addsNode = rc.code == RuleContext::ruleA1 || rc.code == RuleContext::ruleA1ToB;
    EXPECT_EQ(made, addsNode ? size : 0u);
    EXPECT_EQ(g->getGraphSize(), addsNode ? size + 1 : size);
    if (rc.code != RuleContext::ruleB3) g->checkClause(ctx.v);
    repair(*g);
    EXPECT_TRUE(stillRefutes(*g, leaves, true));
}

INSTANTIATE_TEST_SUITE_P(EveryKind, ProofRulesTest,
                         ::testing::Combine(::testing::ValuesIn(ruleCases), ::testing::Values(0, 1)),
                         [](auto const& info) {
                             std::string name = std::get<0>(info.param).name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name + "_check" + std::to_string(std::get<1>(info.param));
                         });

class ProofRuleTest : public ::testing::Test, public HandProof {};

TEST_F(ProofRuleTest, ContextAboveTwoLeavesIsNone) {
    twoClauseRefutation();
    auto g = build();
    g->fillProofGraph();
    RuleContext ctx = g->getRuleContext(g->getRootNode()->ant2->id, g->getRoot());
    EXPECT_EQ(ctx.type, RuleContext::noRule);
    EXPECT_EQ(ctx.w, RuleContext::noNode);
    EXPECT_EQ(ctx.v, RuleContext::noNode);
    std::ostringstream out;
    out << ctx;
    EXPECT_EQ(out.str(), "Context: v1(4294967295) v2(4294967295) w(4294967295) v3(4294967295) v(4294967295)");
    EXPECT_EQ(g->ruleApply(ctx), 0u);
    ctx.v1 = 1;
    ctx.v2 = 2;
    ctx.w = 3;
    ctx.v3 = 4;
    ctx.v = 0;
    out.str("");
    out << ctx;
    EXPECT_EQ(out.str(), "Context: v1(1) v2(2) w(3) v3(4) v(0)");
}

TEST_F(ProofRuleTest, A2UnarySwapsThePivots) {
    ClauseRef const v1 = leaf({L(s), L(t)});
    ClauseRef const v2 = leaf({L(t, true)});
    ClauseRef const v3 = leaf({L(s, true)});
    refute({v1, v2, v3}, {t, s});
    auto g = build();
    g->fillProofGraph();
    ProofNode* v = g->getRootNode();
    RuleContext ctx = g->getRuleContext(hand_proof::leafNodeOf(*g, v3)->id, v->id);
    ASSERT_EQ(ctx.type, RuleContext::ruleA2Unary);
    ProofNode* w = g->getNode(ctx.w);
    g->ruleApply(ctx);
    // w = {t} = res(v1, v3) on s; v = res(w, v2) on t.
    EXPECT_EQ(*w->clause, Lits{L(t)});
    EXPECT_EQ(w->pivot, s);
    EXPECT_EQ(v->pivot, t);
    EXPECT_TRUE(v->clause->empty());
    std::set<ProofNode*> const wAnts{w->ant1, w->ant2}, vAnts{v->ant1, v->ant2};
    EXPECT_EQ(wAnts, (std::set<ProofNode*>{hand_proof::leafNodeOf(*g, v1), hand_proof::leafNodeOf(*g, v3)}));
    EXPECT_EQ(vAnts, (std::set<ProofNode*>{w, hand_proof::leafNodeOf(*g, v2)}));
    EXPECT_EQ(g->getRuleCounters().A2, 1u);
    EXPECT_EQ(g->getRuleCounters().A2U, 0u); // counted under A2
    g->checkProof(true);
}

TEST_F(ProofRuleTest, A1AddsOneNode) {
    ClauseRef const v3 = leaf({L(s, true)});
    refute({leaf({L(s), L(t)}), leaf({L(s), L(t, true)}), v3}, {t, s});
    auto g = build();
    g->fillProofGraph();
    ProofNode* v = g->getRootNode();
    ProofNode* v3n = hand_proof::leafNodeOf(*g, v3);
    RuleContext ctx = g->getRuleContext(v3n->id, v->id);
    ASSERT_EQ(ctx.type, RuleContext::ruleA1);
    std::size_t const size = g->getGraphSize();
    uint32_t const n = g->ruleApply(ctx);
    EXPECT_EQ(n, size);
    ProofNode* made = g->getNode(n);
    EXPECT_EQ(made->type, CLA_DERIVED);
    EXPECT_EQ(made->pivot, s);
    EXPECT_EQ(*made->clause, Lits{L(t, true)});
    EXPECT_EQ(made->resolvents.asVector(), std::vector<uint32_t>{v->id});
    EXPECT_EQ(v->pivot, t);
    EXPECT_EQ(v3n->resolvents.size(), 2u); // w and the new node
    EXPECT_FALSE(v3n->resolvents.contains(v->id));
    g->checkProof(true);
}

TEST_F(ProofRuleTest, B3HandsEveryUseOfVToV2) {
    ClauseRef const v2 = leaf({L(t, true)});
    ClauseRef const v3 = leaf({L(s, true), L(t, true)});
    refute({leaf({L(s), L(t), L(c)}), v2, v3, leaf({L(t)}), leaf({L(c, true)})}, {t, s, t, c});
    auto g = build();
    g->fillProofGraph();
    ProofNode* v = nodeWith(*g, {L(t, true), L(c)});
    ASSERT_FALSE(v->isLeaf());
    uint32_t const vId = v->id;
    std::vector<uint32_t> const users = v->resolvents.asVector();
    RuleContext ctx = g->getRuleContext(hand_proof::leafNodeOf(*g, v3)->id, vId);
    ASSERT_EQ(ctx.type, RuleContext::ruleB3);
    g->ruleApply(ctx);
    EXPECT_EQ(g->getNode(vId), nullptr);
    EXPECT_EQ(g->getNode(ctx.w), nullptr);  // w had no other resolvent
    EXPECT_EQ(g->getNode(ctx.v1), nullptr); // nor v1
    EXPECT_EQ(g->getNode(ctx.v3), nullptr);
    ProofNode* v2n = hand_proof::leafNodeOf(*g, v2);
    for (uint32_t r : users) {
        EXPECT_TRUE(g->getNode(r)->ant1 == v2n || g->getNode(r)->ant2 == v2n);
        EXPECT_TRUE(v2n->resolvents.contains(r));
    }
    EXPECT_EQ(g->getLeavesIds().size(), 3u);
    repair(*g);
    g->checkProof(true);
}

TEST_F(ProofRuleTest, B3RefusesAResolventThatDoesNotUseV) {
    refute({leaf({L(s), L(t), L(c)}), leaf({L(t, true)}), leaf({L(s, true), L(t, true)}), leaf({L(t)}),
            leaf({L(c, true)})},
           {t, s, t, c});
    auto g = build();
    g->fillProofGraph();
    ProofNode* v = nodeWith(*g, {L(t, true), L(c)});
    RuleContext ctx = g->getRuleContext(nodeWith(*g, {L(s, true), L(t, true)})->id, v->id);
    ASSERT_EQ(ctx.type, RuleContext::ruleB3);
    uint32_t const stranger = ctx.v1; // does not use v
    v->resolvents.insert(stranger);
    std::string const before = proof_transform::graphText(*g);
    try {
        g->ruleApply(ctx);
        ADD_FAILURE() << "no exception";
    } catch (InternalException const& e) {
        EXPECT_STREQ(e.what(), "Unexpected situation in rule application");
    }
    EXPECT_EQ(proof_transform::graphText(*g), before);
}

TEST_F(ProofRuleTest, B3UnderCheckingNamesTheDetachedNode) {
    setOption(":proof-check", 2);
    refute({leaf({L(s), L(t), L(c)}), leaf({L(t, true)}), leaf({L(s, true), L(t, true)}), leaf({L(t)}),
            leaf({L(c, true)})},
           {t, s, t, c});
    auto g = build();
    g->fillProofGraph();
    ProofNode* v = nodeWith(*g, {L(t, true), L(c)});
    RuleContext ctx = g->getRuleContext(nodeWith(*g, {L(s, true), L(t, true)})->id, v->id);
    ASSERT_EQ(ctx.type, RuleContext::ruleB3);
    // A leaf cut off from its resolvent.
    ProofNode* cUnit = nodeWith(*g, {L(c, true)});
    for (uint32_t r : std::vector<uint32_t>(cUnit->resolvents.asVector())) cUnit->resolvents.erase(r);
    ::testing::internal::CaptureStderr();
    try {
        g->ruleApply(ctx);
        ADD_FAILURE() << "no exception";
    } catch (InternalException const& e) {
        EXPECT_STREQ(e.what(), "Unexpected situation in rule application");
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::to_string(cUnit->id) + " detached\n");
}

TEST_F(ProofRuleTest, B2IsOnlyForAUnitV) {
    // The B2 pattern with v = {t}; the same with v = {t, c} is B2'.
    for (bool longer : {false, true}) {
        HandProof h;
        ClauseRef const v2 = h.leaf({L(t, true)});
        Lits v1 = {L(s), L(t)};
        if (longer) v1.push_back(L(c));
        ClauseRef const v3 = h.leaf({L(s, true), L(t)});
        if (longer)
            h.refute({h.leaf(v1), v2, v3, v2, h.leaf({L(c, true)})}, {t, s, t, c});
        else
            h.refute({h.leaf(v1), v2, v3, v2}, {t, s, t});
        auto g = h.build();
        g->fillProofGraph();
        ProofNode* v = nodeWith(*g, longer ? Lits{L(t), L(c)} : Lits{L(t)});
        RuleContext ctx = g->getRuleContext(hand_proof::leafNodeOf(*g, v3)->id, v->id);
        EXPECT_EQ(ctx.type, longer ? RuleContext::ruleB2Prime : RuleContext::ruleB2);
        g->ruleApply(ctx);
        // B2 recomputes v without the t of v3; B2' makes v the resolvent of v1 and v3.
        EXPECT_EQ(*v->clause, longer ? (Lits{L(t), L(c)}) : Lits{});
        EXPECT_EQ(g->getRuleCounters().B2, longer ? 0u : 1u);
        EXPECT_EQ(g->getRuleCounters().B2prime, longer ? 1u : 0u);
    }
}

} // namespace
} // namespace tallisk
