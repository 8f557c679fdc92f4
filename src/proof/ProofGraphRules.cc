// The local rewriting rules of the proof graph: classification of two
// consecutive resolution steps and the surgery of each rule.
//
// Notation: w = res(v1, v2) on t (the pivot of w), v = res(w, v3) on s (the
// pivot of v), v1 the antecedent of w that holds s.
#include "config/SMTConfig.h"
#include "foundation/Exceptions.h"
#include "proof/ProofGraph.h"

#include <cassert>
#include <iostream>
#include <vector>

namespace tallisk {

namespace {

char const* const unexpected = "Unexpected situation in rule application";

// In a, the antecedent slot holding b now holds c (ant1 tested first).
void redirect(ProofNode* a, ProofNode* b, ProofNode* c) {
    if (a->ant1 == b)
        a->ant1 = c;
    else
        a->ant2 = c;
}

// The clause of a without pivot merged with that of b, into n's clause.
void setMerged(ProofNode* n, ProofNode const* a, ProofNode const* b, SatVar pivot) {
    assert(a->clause && b->clause);
    if (!n->clause) n->clause.makeEmpty();
    ProofGraph::mergeClauses(*a->clause, *b->clause, *n->clause, pivot);
}

// The swap of rules A2 and B2: w = res(v1, v2) on t and v = res(w, v3) on s
// become w = res(v1, v3) on s and v = res(w, v2) on t; w's clause is made
// again, v's is left as it was.
void swapAntecedents(ProofNode* v1, ProofNode* v2, ProofNode* w, ProofNode* v3, ProofNode* v) {
    SatVar const t = w->pivot, s = v->pivot;
    redirect(w, v2, v3);
    redirect(v, v3, v2);
    v2->resolvents.erase(w->id);
    v2->resolvents.insert(v->id);
    v3->resolvents.erase(v->id);
    v3->resolvents.insert(w->id);
    setMerged(w, v1, v3, s);
    w->pivot = s;
    v->pivot = t;
}

} // namespace

std::ostream& operator<<(std::ostream& out, RuleContext& ctx) {
    return out << "Context: v1(" << ctx.v1 << ") v2(" << ctx.v2 << ") w(" << ctx.w << ") v3(" << ctx.v3 << ") v("
               << ctx.v << ")";
}

RuleContext ProofGraph::getRuleContext(uint32_t x, uint32_t y) {
    RuleContext ctx;
    ProofNode* v = graph.at(y).get();
    ProofNode* v3 = graph.at(x).get();
    assert(v && v3 && !v->isLeaf() && v->ant2);
    ProofNode* w = v->ant1 == v3 ? v->ant2 : v->ant1;
    if (w->isLeaf()) return ctx;
    assert(w->ant2 && w->ant1->clause && w->ant2->clause && v3->clause);

    SatVar const t = w->pivot, s = v->pivot;
    int const o3 = v3->hasOccurrenceBin(t);
    int const o1 = w->ant1->hasOccurrenceBin(t);
    bool const s1 = w->ant1->hasOccurrenceBin(s) != -1;
    bool const s2 = w->ant2->hasOccurrenceBin(s) != -1;
    bool const tInV3 = o3 != -1;
    ctx.w = w->id;
    ctx.v3 = v3->id;
    ctx.v = v->id;

    if (s1 && s2) {
        ProofNode* v1 = w->ant1;
        ProofNode* v2 = w->ant2;
        // With t in v3, v1 is the antecedent whose t has the sign of v3's.
        if (tInV3 && ((o3 == 1) != (o1 == 1))) std::swap(v1, v2);
        ctx.v1 = v1->id;
        ctx.v2 = v2->id;
        if (tInV3)
            ctx.type = RuleContext::ruleB1;
        else if (!v3->isLeaf() && v3->pivot == t)
            ctx.type = RuleContext::ruleA1ToB;
        else
            ctx.type = RuleContext::ruleA1;
        return ctx;
    }

    ProofNode* v1;
    ProofNode* v2;
    bool tNegativeInV1;
    if (s1) {
        v1 = w->ant1;
        v2 = w->ant2;
        tNegativeInV1 = o1 == 1;
    } else {
        v1 = w->ant2;
        v2 = w->ant1;
        // The two readings agree in a sound proof; the checked one reads v1.
        tNegativeInV1 = config.proof_check() != 0 ? v1->hasOccurrenceBin(t) != 0 : o1 != 1;
    }
    ctx.v1 = v1->id;
    ctx.v2 = v2->id;
    if (tInV3) {
        if ((o3 == 1) == tNegativeInV1)
            ctx.type = v->getClauseSize() == 1 ? RuleContext::ruleB2 : RuleContext::ruleB2Prime;
        else
            ctx.type = RuleContext::ruleB3;
    } else if (!v3->isLeaf() && (v3->ant1 == v2 || v3->ant2 == v2) && v3->pivot == t && w->resolvents.size() == 1) {
        ctx.type = RuleContext::ruleA1Prime;
    } else if (!v3->isLeaf() && v3->ant2 && v3->pivot == t) {
        ctx.type = RuleContext::ruleA2ToB;
    } else {
        ctx.type = v2->getClauseSize() == 1 ? RuleContext::ruleA2Unary : RuleContext::ruleA2;
    }
    return ctx;
}

uint32_t ProofGraph::ruleApply(RuleContext& ctx) {
    switch (ctx.type) {
    case RuleContext::ruleA1:
    case RuleContext::ruleA1ToB:
        return applyRuleA1(ctx);
    case RuleContext::ruleA2:
    case RuleContext::ruleA2Unary:
    case RuleContext::ruleA2ToB:
        applyRuleA2(ctx);
        return 0;
    case RuleContext::ruleB2:
        applyRuleB2(ctx);
        return 0;
    case RuleContext::ruleB3:
        applyRuleB3(ctx);
        return 0;
    case RuleContext::ruleB1:
        applyRuleB1(ctx);
        return 0;
    case RuleContext::ruleB2Prime:
        applyRuleB2Prime(ctx);
        return 0;
    case RuleContext::ruleA1Prime:
        applyRuleA1Prime(ctx);
        return 0;
    default:
        return 0;
    }
}

uint32_t ProofGraph::applyRuleA1(RuleContext& ctx) {
    ProofNode* v1 = node(ctx.v1);
    ProofNode* v2 = node(ctx.v2);
    ProofNode* w = node(ctx.w);
    ProofNode* v3 = node(ctx.v3);
    ProofNode* v = node(ctx.v);
    SatVar const t = w->pivot, s = v->pivot;

    // w = res(v1, v3) on s.
    setMerged(w, v1, v3, s);
    redirect(w, v2, v3);
    v3->resolvents.erase(v->id);
    v3->resolvents.insert(w->id);

    // n = res(v2, v3) on s.
    auto fresh = std::make_unique<ProofNode>();
    ProofNode* n = fresh.get();
    n->id = static_cast<uint32_t>(graph.size());
    setMerged(n, v2, v3, s);
    n->pivot = s;
    n->ant1 = v2;
    n->ant2 = v3;
    n->type = CLA_DERIVED;
    n->resolvents.insert(v->id);
    graph.push_back(std::move(fresh));
    v2->resolvents.erase(w->id);
    v2->resolvents.insert(n->id);
    v3->resolvents.insert(n->id);

    // v = res(w, n) on t; its clause stays.
    w->pivot = s;
    v->pivot = t;
    redirect(v, v3, n);
    A1++;
    return n->id;
}

void ProofGraph::applyRuleA1Prime(RuleContext& ctx) {
    ProofNode* v1 = node(ctx.v1);
    ProofNode* v2 = node(ctx.v2);
    ProofNode* w = node(ctx.w);
    ProofNode* v3 = node(ctx.v3);
    ProofNode* v = node(ctx.v);
    ProofNode* u = v3->ant1 == v2 ? v3->ant2 : v3->ant1;
    SatVar const t = w->pivot, s = v->pivot;

    // w = res(v1, u) on s, v = res(w, v2) on t.
    setMerged(w, v1, u, s);
    w->ant1 = v1;
    w->ant2 = u;
    v->ant1 = w;
    v->ant2 = v2;
    v->pivot = t;
    w->pivot = s;
    v2->resolvents.erase(w->id);
    v2->resolvents.insert(v->id);
    v3->resolvents.erase(v->id);
    u->resolvents.insert(w->id);
    if (v3->resolvents.empty()) {
        u->resolvents.erase(v3->id);
        v2->resolvents.erase(v3->id);
        removeNode(v3->id);
    }
    A1prime++;
}

void ProofGraph::applyRuleA2(RuleContext& ctx) {
    swapAntecedents(node(ctx.v1), node(ctx.v2), node(ctx.w), node(ctx.v3), node(ctx.v));
    A2++;
}

void ProofGraph::applyRuleB2(RuleContext& ctx) {
    ProofNode* v = node(ctx.v);
    ProofNode* w = node(ctx.w);
    ProofNode* v2 = node(ctx.v2);
    swapAntecedents(node(ctx.v1), v2, w, node(ctx.v3), v);
    // v loses the t it took from v3.
    setMerged(v, w, v2, v->pivot);
    B2++;
}

void ProofGraph::applyRuleB1(RuleContext& ctx) {
    // v = res(v1, v3) on s, which subsumes the old v.
    ProofNode* v1 = node(ctx.v1);
    ProofNode* w = node(ctx.w);
    ProofNode* v3 = node(ctx.v3);
    ProofNode* v = node(ctx.v);
    redirect(v, w, v1);
    v1->resolvents.insert(v->id);
    w->resolvents.erase(v->id);
    setMerged(v, v1, v3, v->pivot);
    if (w->resolvents.empty()) removeTree(w->id);
    if (ctx.type == RuleContext::ruleB2Prime)
        B2prime++;
    else
        B1++;
}

void ProofGraph::applyRuleB2Prime(RuleContext& ctx) {
    int const type = ctx.type;
    ctx.type = RuleContext::ruleB2Prime;
    applyRuleB1(ctx);
    ctx.type = type;
}

void ProofGraph::checkNoDetachedNode() const {
    for (std::size_t i = 0; i < graph.size(); i++) {
        if (graph[i] && i != root && graph[i]->resolvents.empty()) {
            std::cerr << i << " detached\n";
            throw InternalException(unexpected);
        }
    }
}

void ProofGraph::applyRuleB3(RuleContext& ctx) {
    // v2 subsumes v: every use of v becomes a use of v2.
    bool const checked = config.proof_check() >= 2;
    if (checked) checkNoDetachedNode();
    ProofNode* v1 = node(ctx.v1);
    ProofNode* v2 = node(ctx.v2);
    ProofNode* w = node(ctx.w);
    ProofNode* v3 = node(ctx.v3);
    ProofNode* v = node(ctx.v);
    // Every resolvent is checked before the graph changes.
    std::vector<uint32_t> const users = v->resolvents.asVector();
    for (uint32_t r : users) {
        ProofNode const* rn = node(r);
        if (rn->ant1 != v && rn->ant2 != v) throw InternalException(unexpected);
    }
    w->resolvents.erase(v->id);
    v3->resolvents.erase(v->id);
    for (uint32_t r : users) {
        redirect(node(r), v, v2);
        v2->resolvents.insert(r);
    }
    if (w->resolvents.empty()) {
        v1->resolvents.erase(w->id);
        v2->resolvents.erase(w->id);
        removeNode(w->id);
        if (v1->resolvents.empty()) removeTree(v1->id);
    }
    if (v3->resolvents.empty()) removeTree(v3->id);
    removeNode(v->id);
    B3++;
    if (checked) checkNoDetachedNode();
}

ProofGraph::RuleCounters ProofGraph::getRuleCounters() const {
    return RuleCounters{A1, A1prime, A1B, A2, A2B, A2U, B1, B2prime, B2, B3, duplications, swap_ties};
}

bool ProofGraph::RuleCounters::operator==(RuleCounters const& o) const {
    return A1 == o.A1 && A1prime == o.A1prime && A1B == o.A1B && A2 == o.A2 && A2B == o.A2B && A2U == o.A2U &&
           B1 == o.B1 && B2prime == o.B2prime && B2 == o.B2 && B3 == o.B3 && duplications == o.duplications &&
           swap_ties == o.swap_ties;
}

} // namespace tallisk
