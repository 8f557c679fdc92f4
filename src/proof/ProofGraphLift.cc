// Transformations of the proof graph for interpolation: lifting the
// resolutions on variables of no partition up to the leaves, and the
// reordering of pivots for interpolants in conjunctive normal form.
#include "config/SMTConfig.h"
#include "foundation/Exceptions.h"
#include "proof/ProofGraph.h"

#include <deque>
#include <iostream>
#include <unordered_set>

namespace tallisk {

namespace {

// Reshapes a proof for interpolation in two separate ways. The first moves resolutions on given
// variables up to the leaves and then turns those subproofs into theory leaves. The second
// reorders pivots by the colours of the variables. Both hand proofTransformAndRestructure a
// function that chooses between two candidate rule contexts, and both fill the clauses first and
// drop them at the end.
bool marked(mpz_class const& set, uint32_t id) { return mpz_tstbit(set.get_mpz_t(), id) != 0; }
void mark(mpz_class& set, uint32_t id) { mpz_setbit(set.get_mpz_t(), id); }

// The lifting policy: a context is applicable when applying it moves a
// resolution on a lifted variable one step towards the leaves (a swap
// exchanges the pivots, a cut removes the step).
class LiftingVarsRuleHandler {
    ProofGraph& graph;
    // Held by reference, so the set must outlive the handler. liftVarsToLeaves keeps it in a local
    // for the length of the call.
    std::unordered_set<int> const& lifted;

    bool applicable(RuleContext const& c) const {
        if (c.type == RuleContext::noRule) return false;
        // v is the lower node and w its antecedent. The step pays only if v resolves on a lifted
        // variable and w does not; exchanging two lifted pivots would gain nothing.
        return lifted.count(graph.getNode(c.v)->pivot) != 0 && lifted.count(graph.getNode(c.w)->pivot) == 0;
    }

public:
    LiftingVarsRuleHandler(ProofGraph& graph, std::unordered_set<int> const& lifted) : graph(graph), lifted(lifted) {}

    // A single applicable context wins outright. Of two, a cut is preferred, then rule A2, then
    // the first: with a swap other than A2 in ctx1 and A2 in ctx2, the second is applied.
    ProofGraph::ApplicationResult operator()(RuleContext& ctx1, RuleContext& ctx2) const {
        bool const a1 = applicable(ctx1), a2 = applicable(ctx2);
        if (!a1 && !a2) return ProofGraph::NONE;
        if (!a2) return ProofGraph::APPLY_FIRST;
        if (!a1) return ProofGraph::APPLY_SECOND;
        if (isCutRule(ctx1.type)) return ProofGraph::APPLY_FIRST;
        if (isCutRule(ctx2.type)) return ProofGraph::APPLY_SECOND;
        if (ctx2.type == RuleContext::ruleA2 && ctx1.type != RuleContext::ruleA2) return ProofGraph::APPLY_SECOND;
        return ProofGraph::APPLY_FIRST;
    }
};

} // namespace

void ProofGraph::liftVarsToLeaves(std::vector<int> const& vars) {
    std::unordered_set<int> const lifted(vars.begin(), vars.end());
    proofTransformAndRestructure(-1.0, -1, true, LiftingVarsRuleHandler(*this, lifted));
}

// Collapses from the leaves: (x a) and (~x b) with x lifted turn their resolvent (a b) into a
// leaf. It relies on liftVarsToLeaves having run, and throws if a node that holds a lifted
// variable is used by a resolution on another one.
void ProofGraph::replaceSubproofsWithNoPartitionTheoryVars(std::vector<int> const& vars) {
    std::unordered_set<int> const lifted(vars.begin(), vars.end());
    auto holdsLifted = [&](ProofNode const* n) {
        for (Lit l : *n->clause)
            if (lifted.count(var(l)) != 0) return true;
        return false;
    };
    std::deque<uint32_t> queue(leavesIds.begin(), leavesIds.end());
    visited = 0;
    while (!queue.empty()) {
        uint32_t const id = queue.front();
        queue.pop_front();
        // A queued node may have been removed along with its last user in the meantime.
        ProofNode* n = id < graph.size() ? graph[id].get() : nullptr;
        if (!n) continue;
        mark(visited, id);
        if (!holdsLifted(n)) continue;
        // A copy is needed: the loop erases from this very set and may remove n itself.
        std::vector<uint32_t> const users = n->resolvents.asVector();
        for (uint32_t rid : users) {
            ProofNode* r = graph[rid].get();
            if (!r || r->isLeaf()) continue;
            if (lifted.count(r->pivot) == 0)
                throw InternalException(
                    "Error in post-processing in the proof: Lifting orphaned theory variables did not work properly");
            // Waits until both antecedents have been visited. If only one has, r is met again from
            // the other.
            if (!marked(visited, r->ant1->id) || !r->ant2 || !marked(visited, r->ant2->id)) continue;
            // The resolvent of two theory lemmas on a variable of no
            // partition is a theory lemma itself.
            ProofNode* a1 = r->ant1;
            ProofNode* a2 = r->ant2;
            a1->resolvents.erase(rid);
            a2->resolvents.erase(rid);
            if (a1->resolvents.empty()) removeNode(a1->id);
            if (a2->resolvents.empty()) removeNode(a2->id);
            // r keeps its clause and, now being a leaf, is spared by emptyProofGraph.
            r->type = CLA_THEORY;
            r->ant1 = nullptr;
            r->ant2 = nullptr;
            r->pivot = -1;
            leavesIds.insert(rid);
            // The new leaf may hold further lifted variables, so it takes its own turn and a chain
            // of such steps collapses one by one.
            queue.push_back(rid);
        }
    }
    visited = 0;
}

// The order is fixed: both middle steps need filled clauses, and the replacement throws unless the
// lifting has been done.
void ProofGraph::eliminateNoPartitionTheoryVars(std::vector<int> const& vars) {
    fillProofGraph();
    liftVarsToLeaves(vars);
    replaceSubproofsWithNoPartitionTheoryVars(vars);
    emptyProofGraph();
    for (int v : vars) proofVariables.erase(v);
}

void ProofGraph::transfProofForCNFInterpolants(std::function<icolor_t(int)> colourOf) {
    if (config.verbosity() >= 1) std::cerr << "; Proof transformation for interpolants (partially) in CNF\n";
    fillProofGraph();
    std::function<bool(RuleContext&)> swapCheck = [this, colourOf](RuleContext& c) {
        return allowSwapRuleForCNFinterpolant(c, colourOf);
    };
    // swapCheck is captured by reference, which holds as long as the transformation does not keep
    // the function beyond this call.
    proofTransformAndRestructure(-1.0, -1, true, [this, &swapCheck](RuleContext& c1, RuleContext& c2) {
        return handleRuleApplicationForCNFinterpolant(c1, c2, swapCheck);
    });
    checkProof(true);
    // Has to come before the clauses are dropped, since it looks up the sign of the pivot in them.
    normalizeAntecedentOrder();
    emptyProofGraph();
    printRuleApplicationStatus();
}

} // namespace tallisk
