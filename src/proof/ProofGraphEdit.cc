// Clause computations and the editing operations of the proof graph.
#include "config/SMTConfig.h"
#include "foundation/Exceptions.h"
#include "proof/ProofGraph.h"

#include <deque>
#include <iostream>

namespace tallisk {

// Computes resolvents and carries out the basic edits on the proof graph: filling and dropping
// clauses, removing nodes and subtrees, copying a node and ordering antecedents. Merging walks two
// sorted clauses in step, and its output must be neither of the inputs. The traversals that mark
// nodes share one bit set, visited, which they expect to be zero and clear when done. Edits keep
// the antecedent pointers and the resolvent sets in step, and removed nodes leave an empty slot so
// that ids stay valid as indexes.
bool ProofGraph::mergeClauses(std::vector<Lit> const& a, std::vector<Lit> const& b, std::vector<Lit>& out,
                              SatVar pivot) {
    // Room for every literal of both: the pivot's literals may be missing.
    out.resize(a.size() + b.size());
    Lit* o = out.data();
    Lit const* x = a.data();
    Lit const* const xe = x + a.size();
    Lit const* y = b.data();
    Lit const* const ye = y + b.size();
    // Merging (a p) and (b ~p) on p gives (a b). A literal in both clauses is written once, but
    // opposite literals of a variable other than the pivot are both kept, which is what
    // clashingVar looks for.
    while (x != xe && y != ye) {
        if (var(*x) == pivot) {
            x++;
        } else if (var(*y) == pivot) {
            y++;
        } else if (*x < *y) {
            *o++ = *x++;
        } else if (*y < *x) {
            *o++ = *y++;
        } else {
            *o++ = *x++;
            y++;
        }
    }
    // At most one clause has literals left here, and the pivot may still be among them.
    for (; x != xe; x++)
        if (var(*x) != pivot) *o++ = *x;
    for (; y != ye; y++)
        if (var(*y) != pivot) *o++ = *y;
    out.resize(static_cast<std::size_t>(o - out.data()));
    return true;
}

// Computes the clause of each derived node reachable from the root, antecedents first, using an
// explicit stack. Leaves keep the clause they have.
void ProofGraph::fillProofGraph() {
    int const verbosity = config.verbosity();
    if (verbosity >= 2) writeMemoryLine(";", "before filling the proof");
    std::vector<ProofNode*> stack;
    if (root < graph.size() && graph[root]) stack.push_back(graph[root].get());
    while (!stack.empty()) {
        ProofNode* n = stack.back();
        if (mpz_tstbit(visited.get_mpz_t(), n->id)) {
            stack.pop_back();
        } else if (n->ant1 && !mpz_tstbit(visited.get_mpz_t(), n->ant1->id)) {
            stack.push_back(n->ant1);
        } else if (n->ant2 && !mpz_tstbit(visited.get_mpz_t(), n->ant2->id)) {
            stack.push_back(n->ant2);
        } else {
            // Marked only when both antecedents are done, so a marked node is one whose clause can
            // be read or is computed just below.
            mpz_setbit(visited.get_mpz_t(), n->id);
            stack.pop_back();
            if (!n->isLeaf()) {
                // A unary node (one antecedent left by a transformation) takes
                // its antecedent's clause.
                static std::vector<Lit> const none;
                // An antecedent without a clause, or a missing second one, counts as the empty
                // clause.
                std::vector<Lit> const& c1 = n->ant1->clause ? *n->ant1->clause : none;
                std::vector<Lit> const& c2 = n->ant2 && n->ant2->clause ? *n->ant2->clause : none;
                n->clause.makeEmpty();
                mergeClauses(c1, c2, *n->clause, n->pivot);
            }
        }
    }
    visited = 0;
    if (verbosity > 0) writeMemoryLine(";", "after filling the proof");
}

// Drops the derived clauses, which fillProofGraph can compute again. Leaf clauses stay, as nothing
// in the graph could restore them.
void ProofGraph::emptyProofGraph() {
    int const verbosity = config.verbosity();
    if (verbosity >= 2) writeMemoryLine(";", "before emptying the proof");
    for (auto& n : graph)
        if (n && !n->isLeaf()) n->clause.reset();
    if (verbosity > 0) writeMemoryLine(";", "after emptying the proof");
}

// Frees the node and leaves its slot null. Links in other nodes are not touched, so the caller has
// to take the id out of the antecedents' resolvents first. Removing a node twice does nothing.
void ProofGraph::removeNode(uint32_t id) {
    std::unique_ptr<ProofNode>& n = graph.at(id);
    if (!n) return;
    if (n->isLeaf()) leavesIds.erase(id);
    n->ant1 = nullptr;
    n->ant2 = nullptr;
    n.reset();
}

// Removes the node and whatever above it loses its last user, and returns how many nodes went: 0
// if the node is gone or still in use. The root gets no special treatment, so callers test for it.
uint32_t ProofGraph::removeTree(uint32_t id) {
    uint32_t removed = 0;
    std::deque<uint32_t> queue{id};
    while (!queue.empty()) {
        uint32_t const x = queue.front();
        queue.pop_front();
        ProofNode* n = graph.at(x).get();
        // A shared antecedent is passed over while it has users and is queued again by the last of
        // them to go.
        if (!n || !n->resolvents.empty()) continue;
        for (ProofNode* a : {n->ant1, n->ant2}) {
            if (!a) continue;
            queue.push_back(a->id);
            a->resolvents.erase(x);
        }
        removeNode(x);
        removed++;
    }
    return removed;
}

// Sweeps the table for unused nodes other than the root until a sweep removes nothing, and returns
// the total.
uint32_t ProofGraph::cleanProofGraph() {
    uint32_t total = 0;
    uint32_t removed;
    do {
        removed = 0;
        for (std::size_t i = 0; i < graph.size(); i++) {
            uint32_t const id = static_cast<uint32_t>(i);
            if (graph[i] && id != root && graph[i]->resolvents.empty()) removed += removeTree(id);
        }
        total += removed;
    } while (removed > 0);
    return total;
}

// Gives v a copy of w of its own, so that changing it leaves the other users of w alone. w has to
// be an antecedent of v.
uint32_t ProofGraph::dupliNode(RuleContext& ctx) {
    ProofNode* w = graph.at(ctx.w).get();
    ProofNode* v = graph.at(ctx.v).get();
    if (!w || !v || (v->ant1 != w && v->ant2 != w)) throw InternalException("Error in node duplication");
    auto copy = std::make_unique<ProofNode>();
    ProofNode* n = copy.get();
    n->id = static_cast<uint32_t>(graph.size());
    n->type = w->type;
    if (w->clause) n->clause = std::make_unique<std::vector<Lit>>(*w->clause);
    n->clauseRef = w->clauseRef;
    n->ant1 = w->ant1;
    n->ant2 = w->ant2;
    n->pivot = w->pivot;
    graph.push_back(std::move(copy));
    if (n->ant1) n->ant1->resolvents.insert(n->id);
    if (n->ant2) n->ant2->resolvents.insert(n->id);
    // v moves from the users of w to those of the copy, while the antecedents now have both w and
    // the copy as users.
    w->resolvents.erase(v->id);
    n->resolvents.insert(v->id);
    if (v->ant1 == w)
        v->ant1 = n;
    else
        v->ant2 = n;
    // The context now names the copy, so a rule applied with it works on the node that belongs to
    // v alone.
    ctx.w = n->id;
    duplications++;
    return n->id;
}

// Puts the antecedent with the plain pivot first: (~p a) and (p b) are swapped. It reads clauses,
// so they have to be filled.
void ProofGraph::normalizeAntecedentOrder() {
    std::deque<ProofNode*> queue;
    if (root < graph.size() && graph[root]) queue.push_back(graph[root].get());
    while (!queue.empty()) {
        ProofNode* n = queue.front();
        queue.pop_front();
        // A node with several users is queued once for each of them but handled once.
        if (mpz_tstbit(visited.get_mpz_t(), n->id)) continue;
        if (!n->isLeaf() && n->ant2) {
            queue.push_back(n->ant1);
            queue.push_back(n->ant2);
            if (n->ant1->hasOccurrenceBin(n->pivot) == 1 && n->ant2->hasOccurrenceBin(n->pivot) == 0)
                std::swap(n->ant1, n->ant2);
        }
        mpz_setbit(visited.get_mpz_t(), n->id);
    }
    visited = 0;
}

} // namespace tallisk
