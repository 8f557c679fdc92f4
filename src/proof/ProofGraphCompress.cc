// Whole-graph compression passes: LowerUnits, RecyclePivotsWithIntersection
// and structural hashing.
#include "config/SMTConfig.h"
#include "foundation/Exceptions.h"
#include "proof/NodeMarks.h"
#include "proof/ProofGraph.h"

#include <cassert>
#include <deque>
#include <iostream>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

namespace tallisk {

namespace {

// Shrinks a resolution proof in place, in three passes that share the node table, the root and the
// links between antecedents and resolvents. The first two replace a node by one of its
// antecedents, or cut one antecedent off, and so read and rebuild clauses; these have to be
// present when they start. The last compares only antecedent ids and folds nodes with the same
// pair into one. Wherever a link to an antecedent changes, the antecedent's set of resolvents has
// to change with it, since nodes without resolvents get removed.
std::string invalidStructure(int line) {
    std::string file = __FILE__;
    std::size_t const slash = file.find_last_of('/');
    if (slash != std::string::npos) file = file.substr(slash + 1);
    return "Invalid proof structure " + file + ", " + std::to_string(line);
}

// The first variable that occurs with both signs in a sorted clause, or -1.
SatVar clashingVar(std::vector<Lit> const& c) {
    // Sorting puts the two literals of a variable side by side, so comparing neighbours is enough.
    // Empty and one-literal clauses skip the loop and give -1.
    for (std::size_t i = 1; i < c.size(); i++)
        if (var(c[i - 1]) == var(c[i])) return var(c[i]);
    return -1;
}

} // namespace

// Takes each resolution with a unit clause out of the middle of the proof and does it once at the
// bottom. With unit (a) and partner (~a b), the node (b) is replaced by (~a b); the extra ~a
// travels down to the sink, where one step with (a) removes it. Rounds from the leaves repeat
// until one detaches nothing.
void ProofGraph::recycleUnits() {
    int const verbosity = config.verbosity();
    int const check = config.proof_check();
    if (verbosity >= 2) {
        std::cerr << "# "
                  << "Recycle units begin" << std::endl;
        writeMemoryLine("#", "before recycling");
    }
    double const start = userCpuTime();
    uint64_t traversals = 0;
    std::set<uint32_t> units; // the detached unit clauses, by node id
    std::deque<uint32_t> queue;
    NodeMarks marks;
    std::string const what = "Unexpected situation in recycleUnits";

    // A detached unit stays until it is resolved in at the bottom, even
    // without resolvents: removing it would leave the complement of its
    // literal in the sink for good.
    auto removeTreeKeepingUnits = [&](uint32_t id) {
        std::deque<uint32_t> todo{id};
        while (!todo.empty()) {
            uint32_t const x = todo.front();
            todo.pop_front();
            ProofNode* n = graph[x].get();
            // Skips ids already removed and nodes that still have a user. The latter are queued
            // again when their last user goes.
            if (!n || !n->resolvents.empty() || units.count(x) != 0) continue;
            for (ProofNode* a : {n->ant1, n->ant2}) {
                if (!a) continue;
                todo.push_back(a->id);
                // The link has to go before the antecedent's turn comes, or it would still count x
                // as a user and stay.
                a->resolvents.erase(x);
            }
            removeNode(x);
        }
    };
    // Replaces n by g; a unit replaced in turn hands its place on.
    auto replace = [&](ProofNode* n, ProofNode* g, ProofNode* f) {
        bool const wasUnit = units.erase(n->id) != 0;
        // Users taken over from n were computed with n's clause. The mark makes them merge again
        // with the clause of g.
        marks.set(g->id, NodeMarks::changed);
        replaceByAntecedent(n, g, nullptr, nullptr, what);
        if (wasUnit && g->getClauseSize() == 1) units.insert(g->id);
        // f, the antecedent not chosen, is dealt with here and not handed to replaceByAntecedent,
        // so that the removal spares detached units.
        if (f && f != g && f->resolvents.empty()) removeTreeKeepingUnits(f->id);
    };

    bool changed;
    do {
        // Each round starts from the current leaves, as removals in the round before may have
        // taken some away.
        queue.assign(leavesIds.begin(), leavesIds.end());
        marks.reset(graph.size());
        changed = false;
        uint32_t id;
        ProofNode* n;
        while (nextReadyNode(queue, marks, id, n)) {
            // The users are queued before n can be replaced, because replace passes no queue on.
            for (uint32_t r : n->resolvents) queue.push_back(r);
            if (n->isLeaf()) continue;
            assert(n->ant2);
            SatVar const p = n->pivot;
            bool const in1 = n->ant1->hasOccurrenceBin(p) != -1;
            bool const in2 = n->ant2->hasOccurrenceBin(p) != -1;
            // An antecedent that has lost the pivot can stand for n by itself: with pivot a, (a b)
            // and (c), the clause (c) is already part of the resolvent (b c). If both have lost it
            // either would do, and chooseReplacingAntecedent decides.
            if (!in1 || !in2) {
                ProofNode* g;
                if (!in1 && !in2)
                    g = chooseReplacingAntecedent(n) ? n->ant1 : n->ant2;
                else if (!in2)
                    g = n->ant2;
                else
                    g = n->ant1;
                replace(n, g, g == n->ant1 ? n->ant2 : n->ant1);
                continue;
            }
            // A clause is computed again only if an antecedent changed in this round; otherwise
            // the stored one still holds.
            if (marks.has(n->ant1->id, NodeMarks::changed) || marks.has(n->ant2->id, NodeMarks::changed)) {
                mergeClauses(*n->ant1->clause, *n->ant2->clause, *n->clause, p);
                // The complement of a detached unit's literal can meet the
                // literal itself, held by another antecedent: the resolvent
                // would be a tautology, which the merge cannot represent.
                // The antecedent holding the complement takes the unit in
                // right here instead.
                for (SatVar a = clashingVar(*n->clause); a != -1; a = clashingVar(*n->clause)) {
                    ProofNode* unit = nullptr;
                    for (uint32_t u : units) {
                        ProofNode* un = graph[u].get();
                        if (un && un->getClauseSize() == 1 && var((*un->clause)[0]) == a) {
                            unit = un;
                            break;
                        }
                    }
                    // Only detached units are expected to leave complements behind, so a clash
                    // without a matching unit means the graph is broken.
                    if (!unit) throw InternalException(what);
                    Lit const complement = ~(*unit->clause)[0];
                    // hasOccurrenceBin gives 0 for a plain and 1 for a negated occurrence. For
                    // unit (~a) the complement is a, the comparison is with 0, and x becomes the
                    // antecedent that holds a.
                    ProofNode* x = n->ant1->hasOccurrenceBin(a) == (sign(complement) ? 1 : 0) ? n->ant1 : n->ant2;
                    auto fresh = std::make_unique<ProofNode>();
                    ProofNode* m = fresh.get();
                    // The id is the index that push_back is about to fill, which keeps every node
                    // at the slot of its own id.
                    m->id = static_cast<uint32_t>(graph.size());
                    m->type = CLA_DERIVED;
                    m->pivot = a;
                    m->ant1 = x;
                    m->ant2 = unit;
                    m->clause.makeEmpty();
                    mergeClauses(*x->clause, *unit->clause, *m->clause, a);
                    m->resolvents.insert(id);
                    graph.push_back(std::move(fresh));
                    // The link from x to n becomes a link from x to m, and m in turn has n as its
                    // only user. Other users of x keep the clause they had.
                    x->resolvents.erase(id);
                    x->resolvents.insert(m->id);
                    unit->resolvents.insert(m->id);
                    if (n->ant1 == x)
                        n->ant1 = m;
                    else
                        n->ant2 = m;
                    // m already has its clause, so it counts as handled and the traversal need not
                    // compute it. The changed mark tells that it differs from the antecedent it
                    // displaced.
                    marks.set(m->id, NodeMarks::handled | NodeMarks::changed);
                    mergeClauses(*n->ant1->clause, *n->ant2->clause, *n->clause, p);
                }
                marks.set(id, NodeMarks::changed);
            }
            ProofNode* u;
            ProofNode* k;
            if (n->ant2->getClauseSize() == 1) {
                u = n->ant2;
                k = n->ant1;
            } else if (n->ant1->getClauseSize() == 1) {
                u = n->ant1;
                k = n->ant2;
            } else {
                continue;
            }
            // A detached unit stays as it is: it is resolved in below.
            if (units.count(id) != 0) continue;
            // u is recorded before its link to n is cut: it may be left without resolvents, and
            // membership in units is what keeps it from being removed.
            units.insert(u->id);
            u->resolvents.erase(id);
            // The users of n now inherit the complement of u's literal from k. No f is passed,
            // because u must outlive its last resolvent.
            replace(n, k, nullptr);
            // Replacements for a missing pivot do not set this: only a detached unit calls for
            // another round.
            changed = true;
        }
        traversals++;
    } while (changed);

    // The units are resolved in below the sink, each once, while the sink
    // holds the complement of its literal.
    for (uint32_t uid : units) {
        // Read again on each turn, as the root moves to the newest resolvent. With sink (~a b) and
        // units (a) and (~b), the sink becomes (b) and then empty.
        ProofNode* sink = graph[root].get();
        if (sink->getClauseSize() == 0) break;
        ProofNode* u = graph[uid].get();
        // Ids in the set may belong to nodes that have since been removed or whose clause is no
        // longer a unit.
        if (!u || u->getClauseSize() != 1) continue;
        Lit const l = (*u->clause)[0];
        int const o = sink->hasOccurrenceBin(var(l));
        // Skips units whose variable is missing from the sink or occurs there with the same sign.
        // For unit (~a) and a sink with a, o is 0 and the sign is set, so the two differ and the
        // step is made.
        if (o == -1 || (o == 1) == sign(l)) continue;
        auto fresh = std::make_unique<ProofNode>();
        ProofNode* n = fresh.get();
        n->id = static_cast<uint32_t>(graph.size());
        n->type = CLA_DERIVED;
        n->pivot = var(l);
        n->ant1 = sink;
        n->ant2 = u;
        n->clause.makeEmpty();
        mergeClauses(*sink->clause, *u->clause, *n->clause, n->pivot);
        // The table holds owning pointers, so growing it moves these but not the nodes, and sink
        // and u stay valid.
        graph.push_back(std::move(fresh));
        u->resolvents.insert(n->id);
        sink->resolvents.insert(n->id);
        root = n->id;
    }
    // Every literal the detaching added to the sink has its unit.
    if (graph[root]->getClauseSize() != 0) throw InternalException(what);
    // Units that were not needed hang from nothing.
    for (uint32_t uid : units)
        if (uid != root && graph[uid] && graph[uid]->resolvents.empty()) removeTree(uid);

    if (check != 0) cleanAndCheck("#");
    double const elapsed = userCpuTime() - start;
    if (verbosity >= 2) writeMemoryLine("#", "after recycling");
    if (verbosity >= 1) writePassLine("# LU", false, traversals, elapsed);
}

// Visits users before their antecedents and hands each node the literals that are resolved away on
// every path from it to the root. If a literal of the node's pivot is among them, the step is
// redundant and one antecedent is cut off. That leaves unary nodes and outdated clauses, which
// recyclePivotsIter has to repair before anything reads them.
void ProofGraph::recyclePivotsIter_RecyclePhase() {
    std::vector<mpz_class> safe(graph.size()); // safe literals by node, valid where hasSet holds
    // Tells a node without a set from one whose set is empty: the first set must be copied, since
    // intersecting it with the initial zero would lose it.
    NodeMarks hasSet;
    hasSet.reset(graph.size());
    mpz_class scratch;
    // Passing the set t to node a: intersection when a has one already.
    auto pass = [&](ProofNode* a, mpz_class const& t) {
        if (hasSet.has(a->id, NodeMarks::handled)) {
            mpz_and(safe[a->id].get_mpz_t(), safe[a->id].get_mpz_t(), t.get_mpz_t());
        } else {
            safe[a->id] = t;
            hasSet.set(a->id, NodeMarks::handled);
        }
    };
    auto discard = [&](uint32_t id) {
        if (hasSet.has(id, NodeMarks::handled)) {
            safe[id] = 0;
            hasSet.unset(id, NodeMarks::handled);
        }
    };

    for (uint32_t id : topolSortingBotUp()) {
        ProofNode* n = graph[id].get();
        // All users of a node have had their turn by now, so an empty set is final. Unlinking the
        // node here lets its antecedents, which come later, be found unused in the same way.
        if (id != root && n->resolvents.empty()) {
            if (n->ant1) n->ant1->resolvents.erase(id);
            if (n->ant2) n->ant2->resolvents.erase(id);
            discard(id);
            removeNode(id);
            continue;
        }
        if (n->isLeaf()) {
            discard(id);
            continue;
        }
        SatVar const p = n->pivot;
        // Each variable has two bits, the even one for its plain literal and the odd one for its
        // negation: variable 3 uses bits 6 and 7.
        unsigned long const pos = 2ul * static_cast<unsigned long>(p), neg = pos + 1;
        // The sides are told apart by sign, as the plain literal may be in either antecedent.
        bool const ant1Positive = n->ant1->hasOccurrenceBin(p) == 0;
        ProofNode* positive = ant1Positive ? n->ant1 : n->ant2;
        ProofNode* negative = ant1Positive ? n->ant2 : n->ant1;
        // Nobody passes a set to the root, so it starts with the empty one.
        if (!hasSet.has(id, NodeMarks::handled)) safe[id] = 0;
        mpz_class& s = safe[id];
        ProofNode* kept = nullptr;
        // For a pivot 3 with bit 6 set, 3 is resolved away further down anyway, so the antecedent
        // holding it can replace the resolvent and the other is not needed.
        if (mpz_tstbit(s.get_mpz_t(), pos))
            kept = positive;
        else if (mpz_tstbit(s.get_mpz_t(), neg))
            kept = negative;
        if (kept) {
            ProofNode* dropped = kept == positive ? negative : positive;
            // The dropped antecedent is only unlinked. If this was its last user, it is removed
            // when its own turn comes.
            dropped->resolvents.erase(id);
            n->ant1 = kept;
            n->ant2 = nullptr;
            // The set goes on unchanged, as it already holds the pivot literal of the kept side.
            pass(kept, s);
        } else {
            // Works on a copy, since s is needed again without the first literal for the other
            // antecedent.
            scratch = s;
            mpz_setbit(scratch.get_mpz_t(), pos);
            pass(positive, scratch);
            scratch = s;
            mpz_setbit(scratch.get_mpz_t(), neg);
            pass(negative, scratch);
        }
        discard(id);
    }
}

// Runs the recycle phase and then rebuilds the proof from the leaves down. Unary nodes give way to
// their antecedent, nodes that still have the pivot on both sides get a new clause, and the others
// are replaced by an antecedent without the pivot. Returns the CPU time used.
double ProofGraph::recyclePivotsIter() {
    int const verbosity = config.verbosity();
    int const check = config.proof_check();
    if (verbosity >= 2) {
        std::cerr << "; "
                  << "Recycle pivots plus restructuring begin" << std::endl;
        writeMemoryLine(";", "before recycling");
    }
    double const start = userCpuTime();
    recyclePivotsIter_RecyclePhase();
    if (verbosity >= 2) {
        std::cerr << "; Recycling end, restructuring begin" << std::endl;
        writeMemoryLine(";", "after recycling, before restructuring");
    }

    std::deque<uint32_t> queue(leavesIds.begin(), leavesIds.end());
    NodeMarks marks;
    marks.reset(graph.size());
    uint32_t id;
    ProofNode* n;
    while (nextReadyNode(queue, marks, id, n)) {
        if (n->isLeaf()) {
            for (uint32_t r : n->resolvents) queue.push_back(r);
            continue;
        }
        if (!n->ant2) {
            ProofNode* g = n->ant1;
            // No second antecedent is named, because the recycle phase has unlinked it already.
            replaceByAntecedent(n, g, nullptr, &queue, invalidStructure(__LINE__));
            // From level 2 on, a clause is checked as soon as it is settled, before later merges
            // build on it. Lower nonzero levels check only at the end.
            if (check >= 2) checkClause(g->id);
            continue;
        }
        SatVar const p = n->pivot;
        bool const in1 = n->ant1->hasOccurrenceBin(p) != -1;
        bool const in2 = n->ant2->hasOccurrenceBin(p) != -1;
        if (in1 && in2) {
            // Merged without asking whether an antecedent changed, as cuts higher up may have
            // altered any clause on the way.
            mergeClauses(*n->ant1->clause, *n->ant2->clause, *n->clause, p);
            for (uint32_t r : n->resolvents) queue.push_back(r);
            if (check >= 2) checkClause(id);
            continue;
        }
        // Cuts above can take the pivot out of an antecedent. As in recycleUnits, one without it
        // replaces the whole step.
        ProofNode* g;
        if (!in1 && !in2)
            g = chooseReplacingAntecedent(n) ? n->ant1 : n->ant2;
        else if (!in2)
            g = n->ant2;
        else
            g = n->ant1;
        replaceByAntecedent(n, g, g == n->ant1 ? n->ant2 : n->ant1, &queue, invalidStructure(__LINE__));
        if (check >= 2) checkClause(g->id);
    }

    if (check != 0) cleanAndCheck(";");
    double const elapsed = userCpuTime() - start;
    if (verbosity >= 2) writeMemoryLine(";", "after restructuring");
    if (verbosity >= 1) writePassLine("# RPI", false, -1, elapsed);
    return elapsed;
}

// Walks from the root and finishes antecedents before their users. This order matters: once two
// equal antecedents are one node, their users can show equal pairs too and be merged in the same
// walk. Nodes not reached from the root are not compared.
void ProofGraph::proofPostStructuralHashing() {
    int const verbosity = config.verbosity();
    if (verbosity >= 2) {
        std::cerr << "; "
                  << "Post-processing structural hashing begin" << std::endl;
        writeMemoryLine(";", "before structural hashing");
    }
    double const start = userCpuTime();
    std::unordered_map<uint64_t, uint32_t> firstWith; // antecedent pair (smaller, larger) -> first node met
    firstWith.reserve(graph.size());
    NodeMarks marks;
    marks.reset(graph.size());
    std::vector<uint32_t> stack;
    if (root < graph.size() && graph[root]) stack.push_back(root);
    while (!stack.empty()) {
        uint32_t const id = stack.back();
        ProofNode* n = graph[id].get();
        if (marks.has(id, NodeMarks::handled)) {
            stack.pop_back();
        } else if (n->ant1 && !marks.has(n->ant1->id, NodeMarks::handled)) {
            stack.push_back(n->ant1->id);
        } else if (n->ant2 && !marks.has(n->ant2->id, NodeMarks::handled)) {
            stack.push_back(n->ant2->id);
        } else {
            marks.set(id, NodeMarks::handled);
            stack.pop_back();
            // Leaves and unary nodes have no pair to compare and stay as they are.
            if (n->isLeaf() || !n->ant2) continue;
            uint64_t const a = n->ant1->id, b = n->ant2->id;
            // The smaller id goes into the upper half, so the order of the antecedents does not
            // count: 7 and 3 give the same key as 3 and 7, namely 3 << 32 | 7.
            uint64_t const key = a < b ? (a << 32 | b) : (b << 32 | a);
            auto const found = firstWith.emplace(key, id);
            if (found.second) continue;
            ProofNode* m = graph[found.first->second].get();
            std::vector<uint32_t> const users = n->resolvents.asVector();
            // All links are checked before the first is changed, so an error leaves n and m as
            // they were.
            for (uint32_t r : users) {
                ProofNode const* rn = graph[r].get();
                if (!rn || (rn->ant1 != n && rn->ant2 != n))
                    throw InternalException("Unexpected situation in proofPostStructuralHashing");
            }
            for (uint32_t r : users) {
                ProofNode* rn = graph[r].get();
                if (rn->ant1 == n)
                    rn->ant1 = m;
                else
                    rn->ant2 = m;
                m->resolvents.insert(r);
            }
            // Only n's own links go. m has the same antecedents and remains among their
            // resolvents.
            n->ant1->resolvents.erase(id);
            n->ant2->resolvents.erase(id);
            if (id == root) root = m->id;
            removeNode(id);
        }
    }
    if (config.proof_check() != 0) cleanAndCheck(";");
    double const elapsed = userCpuTime() - start;
    if (verbosity >= 2) writeMemoryLine(";", "after structural hashing");
    if (verbosity >= 1) writePassLine("; SH", false, -1, elapsed);
}

} // namespace tallisk
