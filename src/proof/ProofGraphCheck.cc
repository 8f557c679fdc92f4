// Checks of the proof graph, its statistics and its two traversal orders.
#include "cnf/TermMapper.h"
#include "config/SMTConfig.h"
#include "foundation/Exceptions.h"
#include "proof/ProofGraph.h"
#include "proof/VerificationUtils.h"
#include "terms/Logic.h"

#include <deque>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace tallisk {

namespace {

// Walks the proof graph without changing its nodes, to verify it, to measure it or to list it in a
// usable order. checkProof marks reachability from the leaves and from the sink and can hand the
// inner nodes it meets to checkClause, which recomputes the resolvent and relies on
// checkClauseSorting for order; their failures end in checkFailed. verifyLeavesInconsistency
// instead asks a solver about the leaves alone. getGraphInfo marks nodes in the shared bit set
// visited and clears it at the end, while the other walks keep their marks in local vectors.
bool marked(mpz_class const& set, uint32_t id) { return mpz_tstbit(set.get_mpz_t(), id) != 0; }
void mark(mpz_class& set, uint32_t id) { mpz_setbit(set.get_mpz_t(), id); }

} // namespace

// The text goes out before the throw because the exception carries no detail of its own. Since
// this never returns, callers can dereference a pointer right after testing it for null.
void ProofGraph::checkFailed(std::string const& text) {
    std::cerr << text << std::flush;
    throw InternalException();
}

void ProofGraph::checkClauseSorting(uint32_t id) {
    ProofNode const* n = graph.at(id).get();
    if (!n) checkFailed("Node " + std::to_string(id) + " is removed\n");
    // A missing clause, an empty one or a unit has no neighbouring pair to compare, so it passes.
    if (!n->clause || n->clause->size() < 2) return;
    std::vector<Lit> const& c = *n->clause;
    for (std::size_t i = 1; i < c.size(); i++) {
        Lit const l = c[i - 1], m = c[i];
        // Strict order by variable covers three faults in one test: for neighbours on variables 5
        // and 3 the order is bad, for 3 and 3 with different signs the clause is a tautology, and
        // with equal signs the literal is repeated.
        if (var(l) < var(m)) continue;
        std::ostringstream s;
        if (var(m) < var(l))
            s << "Bad clause sorting for clause " << id;
        else if (sign(l) != sign(m))
            s << "Inconsistency on var " << var(l) << " in clause " << id;
        else
            s << "Repetition of var " << var(l) << " in clause " << id;
        s << " of type " << n->type << "\n";
        printClause(n, s);
        s << "\n";
        checkFailed(s.str());
    }
}

void ProofGraph::checkClause(uint32_t id) {
    ProofNode const* n = graph.at(id).get();
    if (!n) checkFailed("Node " + std::to_string(id) + " is removed\n");
    if (!n->clause) checkFailed("Node " + std::to_string(id) + " has no clause\n");
    std::vector<Lit> const& clause = *n->clause;
    if (id == root && !clause.empty()) {
        std::ostringstream s;
        s << id << " is the sink but not an empty clause\n";
        printClause(n, s);
        s << "\n";
        checkFailed(s.str());
    }
    if (!clause.empty()) checkClauseSorting(id);
    if (!n->isLeaf()) {
        // Every inner node is checked, the empty ones (the sink) included,
        // and its antecedents must clash on the pivot: dropping a pivot that
        // is missing or of one sign only is not a resolution step.
        if (!n->ant2 || !n->ant1->clause || !n->ant2->clause) {
            std::ostringstream s;
            s << "Node " << id << " lacks an antecedent or an antecedent's clause\n";
            checkFailed(s.str());
        }
        // Each call tells how the antecedent holds the pivot; only the pairs 0/1 and 1/0, opposite
        // occurrences, are accepted below.
        int const o1 = n->ant1->hasOccurrenceBin(n->pivot);
        int const o2 = n->ant2->hasOccurrenceBin(n->pivot);
        // The member buffer is reused from call to call, so checking a whole proof does not
        // allocate a new vector per node; its content means nothing after the comparison.
        std::vector<Lit>& merged = scratch;
        mergeClauses(*n->ant1->clause, *n->ant2->clause, merged, n->pivot);
        // The merge alone can't prove the step, since it drops the pivot whatever its sign: {x1,
        // x2} and {x1, x3} on pivot x1 merge to {x2, x3}, just as {x1, x2} and {-x1, x3} do. Only
        // the second pair clashes.
        bool const clash = (o1 == 0 && o2 == 1) || (o1 == 1 && o2 == 0);
        if (!clash || merged != clause) {
            std::ostringstream s;
            s << "Clause : ";
            printClause(n, s);
            s << " does not correctly derive from antecedents \n";
            printClause(n->ant1, s);
            s << "\n";
            printClause(n->ant2, s);
            s << "\n";
            if (!clash) s << "Pivot " << n->pivot << " is not resolved upon\n";
            checkFailed(s.str());
        }
    }
    // An empty clause is legitimate when derived, as at the sink, but not as an input clause.
    if (clause.empty() && n->type == CLA_ORIG) checkFailed(std::to_string(id) + " is an empty original clause\n");
    for (uint32_t r : n->resolvents) {
        if (r >= graph.size() || !graph[r])
            checkFailed("Node " + std::to_string(id) + " has resolvent " + std::to_string(r) + " null\n");
    }
}

void ProofGraph::checkProof(bool checkClauses) {
    if (config.verbosity() != 0) std::cerr << "# Checking proof\n";
    // Byte marks rather than the bit sets: a check runs over every node,
    // and leaves no marks behind whichever way it ends.
    std::vector<char> up(graph.size(), 0), down(graph.size(), 0);

    // Bottom-up: an inner node is marked when its first antecedent is passed
    // and expanded when its second one is.
    std::vector<uint32_t> queue(leavesIds.begin(), leavesIds.end());
    auto queueResolvents = [&](ProofNode const* n) {
        for (uint32_t r : n->resolvents) {
            if (r >= graph.size() || !graph[r])
                checkFailed("Node " + std::to_string(n->id) + " has resolvent " + std::to_string(r) + " null\n");
            queue.push_back(r);
        }
    };
    // Indexing is needed because queueResolvents appends to the queue during the loop, which may
    // reallocate it and would invalidate iterators.
    for (std::size_t head = 0; head < queue.size(); head++) {
        uint32_t const id = queue[head];
        ProofNode const* n = id < graph.size() ? graph[id].get() : nullptr;
        if (!n) checkFailed("Detached leaf" + std::to_string(id) + "\n");
        // A node already marked has now been reached through a second antecedent, so it may pass
        // the walk on. One that only a single antecedent lists as resolvent gets its mark but
        // never expands.
        if (up[id]) {
            queueResolvents(n);
        } else {
            up[id] = 1;
            if (n->isLeaf()) queueResolvents(n);
        }
    }

    // Top-down from the sink.
    if (root >= graph.size() || !graph[root]) checkFailed("The sink " + std::to_string(root) + " is removed\n");
    std::vector<uint32_t> stack{root};
    while (!stack.empty()) {
        uint32_t const id = stack.back();
        stack.pop_back();
        ProofNode const* n = graph[id].get();
        // A node can be on the stack several times, once per resolvent; testing the mark here
        // expands it and checks its clause only the first time.
        if (!n->isLeaf() && !down[id]) {
            stack.push_back(n->ant1->id);
            if (n->ant2) stack.push_back(n->ant2->id);
            if (checkClauses) checkClause(id);
        }
        down[id] = 1;
    }

    // Leaves first, so that a leaf cut off from the sink is named as such.
    for (uint32_t id : leavesIds)
        if (!down[id]) checkFailed("Detached leaf" + std::to_string(id) + "\n");
    for (std::size_t i = 0; i < graph.size(); i++) {
        // Reached from the sink but not from the leaves: typically no antecedent that the upward
        // walk expanded lists this node among its resolvents.
        if (down[i] && !up[i]) checkFailed("Node " + std::to_string(i) + " is unreachable going bottom-up\n");
        // The reverse case is a step derived from the leaves that no path from the sink uses, such
        // as a subtree left hanging after an edit.
        if (up[i] && !down[i]) checkFailed("Node " + std::to_string(i) + " is unreachable going top-down\n");
    }
}

void ProofGraph::verifyLeavesInconsistency() {
    if (config.verbosity() > 0) std::cerr << "# Verifying unsatisfiability of the set of proof leaves" << std::endl;
    vec<PTRef> clauses;
    for (uint32_t id : leavesIds) {
        ProofNode const* n = graph.at(id).get();
        vec<PTRef> lits;
        for (Lit l : *n->clause) {
            // The range test comes first so that varToTerm is asked only about variables the
            // mapper knows.
            PTRef const t = var(l) < termMapper.nVars() ? termMapper.varToTerm(var(l)) : PTRef::Undef;
            if (t == PTRef::Undef)
                throw InternalException("Proof leaf " + std::to_string(id) + " has a literal without a term");
            lits.push(sign(l) ? logic.mkNot(t) : t);
        }
        clauses.push(logic.mkOr(std::move(lits)));
    }
    PTRef const leaves = logic.mkAnd(std::move(clauses));
    // The conjunction of the leaves implies false exactly when the leaves are unsatisfiable
    // together.
    if (!VerificationUtils(logic).impliesInternal(leaves, logic.getTerm_false()))
        throw std::logic_error("The set of proof leaves is satisfiable!");
}

void ProofGraph::getGraphInfo() {
    numNodes = numEdges = numUnary = numLeaves = 0;
    avgNumLits = varNumLits = 0.0;
    maxNumLits = 0;
    // The set of pivots is rebuilt too, so variables that no longer serve as a pivot in the
    // reachable graph drop out of it.
    proofVariables.clear();
    std::deque<ProofNode const*> queue;
    if (root < graph.size() && graph[root]) queue.push_back(graph[root].get());
    while (!queue.empty()) {
        ProofNode const* n = queue.front();
        queue.pop_front();
        // Nodes are marked when taken from the queue, not when added, so a shared antecedent may
        // be queued repeatedly but is counted once.
        if (marked(visited, n->id)) continue;
        if (!n->isLeaf()) {
            queue.push_back(n->ant1);
            numEdges++;
            if (n->ant2) {
                queue.push_back(n->ant2);
                numEdges++;
            }
            proofVariables.insert(n->pivot);
        } else {
            numLeaves++;
        }
        mark(visited, n->id);
        numNodes++;
        int const len = static_cast<int>(n->getClauseSize());
        // Holds the sum of lengths until the division after the loop. For an empty sink over two
        // unit leaves the lengths 0, 1, 1 give mean 2/3 and, dividing by 3 - 1, variance 1/3, with
        // 2 edges and 2 unary nodes.
        avgNumLits += len;
        if (len > maxNumLits) maxNumLits = len;
        if (len == 1) numUnary++;
    }
    avgNumLits /= numNodes;
    double sum = 0.0;
    for (auto const& n : graph) {
        if (!n) continue;
        double const d = static_cast<double>(n->getClauseSize()) - avgNumLits;
        sum += d * d;
    }
    // One node alone gives 0 / 0: the variance is then not a number.
    varNumLits = sum / (numNodes - 1);
    visited = 0;
}

// Depth-first walk with an explicit stack, so deep proofs don't exhaust the call stack. An inner
// node stays on the stack while open and is listed when it surfaces again, by which time its
// antecedents are done; this relies on the graph having no cycle.
std::vector<uint32_t> ProofGraph::topolSortingTopDown() const {
    enum : char { fresh, open, done };
    std::vector<char> status(graph.size(), fresh);
    std::vector<uint32_t> result;
    std::vector<uint32_t> stack{root};
    while (!stack.empty()) {
        uint32_t const id = stack.back();
        char& st = status.at(id);
        ProofNode const* n = graph.at(id).get();
        // Two resolvents may both have pushed a node while it was fresh; the leftover entry is
        // discarded here, which keeps ids unique in the result.
        if (st == done) {
            stack.pop_back();
        } else if (st == fresh && !n->isLeaf()) {
            st = open;
            if (status.at(n->ant1->id) == fresh) stack.push_back(n->ant1->id);
            if (n->ant2 && status.at(n->ant2->id) == fresh) stack.push_back(n->ant2->id);
        } else {
            st = done;
            result.push_back(id);
            stack.pop_back();
        }
    }
    return result;
}

std::vector<uint32_t> ProofGraph::topolSortingBotUp() const {
    std::vector<uint32_t> visits(graph.size(), 0);
    std::vector<uint32_t> result;
    std::vector<uint32_t> stack{root};
    while (!stack.empty()) {
        uint32_t const id = stack.back();
        stack.pop_back();
        ProofNode const* n = graph.at(id).get();
        uint32_t& count = visits.at(id);
        count++;
        // Each listed resolvent pushes the node once, so the count reaches the number of
        // resolvents only after the last of them is listed: a leaf with two resolvents is passed
        // over at count 1 and listed at count 2. The sink needs its own test, since its count is 1
        // with no resolvents.
        if (count == n->resolvents.size() || id == root) {
            if (!n->isLeaf()) {
                stack.push_back(n->ant1->id);
                if (n->ant2) stack.push_back(n->ant2->id);
            }
            result.push_back(id);
        }
    }
    return result;
}

} // namespace tallisk
