// The rule-application driver of the proof graph and the policies that pick
// which rule it applies.
#include "config/SMTConfig.h"
#include "foundation/Exceptions.h"
#include "proof/NodeMarks.h"
#include "proof/ProofGraph.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <deque>
#include <iostream>
#include <string>

namespace tallisk {

namespace {

char const* const unexpected = "Unexpected situation in rule application";
char const* const incorrectPivot = "Incorrect pivot in resolution step";

// The text of the exception for a broken resolvent set, with the place of
// the check.
std::string invalidStructure(int line) {
    std::string file = __FILE__;
    std::size_t const slash = file.find_last_of('/');
    if (slash != std::string::npos) file = file.substr(slash + 1);
    return "Invalid proof structure " + file + ", " + std::to_string(line);
}

// The sign and percentage of a change against a reference count.
void writeChange(std::ostream& out, long now, int before) {
    // The sign is written as text and fabs removes it from the number: 120 against 100 gives
    // (+20%), 90 against 100 gives (-10%). An unchanged count prints as (-0%).
    out << (now > before ? "(+" : "(-") << std::fabs(static_cast<double>(now - before)) / before * 100 << "%)\t";
}

// "(-" and the shrinking of now against before in percent.
void writeShrink(std::ostream& out, long now, int before) {
    out << "(-" << static_cast<double>(before - now) / before * 100 << "%)\t";
}

} // namespace

// Removed nodes leave null slots in the graph, which are skipped. An edge is counted from the
// antecedent's side, as one entry in its resolvent set.
void ProofGraph::countNodesAndEdges(long& nodes, long& edges) const {
    nodes = edges = 0;
    for (auto const& n : graph) {
        if (!n) continue;
        nodes++;
        edges += static_cast<long>(n->resolvents.size());
    }
}

// Takes ids from the queue until one names a live node whose antecedents have all been handled,
// which yields a topological order from the leaves down. A node that comes up too early is
// dropped, not put back, so the caller must queue the resolvents of each node it handles; the last
// antecedent then brings the node up again. An id queued twice is returned once.
bool ProofGraph::nextReadyNode(std::deque<uint32_t>& queue, NodeMarks& marks, uint32_t& id, ProofNode*& n) const {
    while (!queue.empty()) {
        id = queue.front();
        queue.pop_front();
        if (marks.has(id, NodeMarks::handled)) continue;
        n = id < graph.size() ? graph[id].get() : nullptr;
        if (!n) continue;
        if ((n->ant1 && !marks.has(n->ant1->id, NodeMarks::handled)) ||
            (n->ant2 && !marks.has(n->ant2->id, NodeMarks::handled)))
            continue;
        marks.set(id, NodeMarks::handled);
        return true;
    }
    return false;
}

void ProofGraph::writeMemoryLine(char const* prefix, char const* what) {
    char buf[128];
    // snprintf cuts a text too long for the buffer and still terminates it.
    std::snprintf(buf, sizeof buf, "%s Memory used %s: %.3f MB\n", prefix, what, memUsed());
    std::cerr << buf;
}

void ProofGraph::cleanAndCheck(char const* prefix) {
    uint32_t const m = cleanProofGraph();
    if (m > 0) std::cerr << prefix << " Cleaned " << m << " residual nodes\n";
    checkProof(true);
}

// Compares the present graph with numNodes and numEdges, which this method does not refresh, so
// the percentages are relative to the last time those were filled. A negative traversal count
// leaves that column out.
void ProofGraph::writePassLine(char const* tag, bool signedChange, int traversals, double seconds) const {
    auto const writeAgainst = signedChange ? writeChange : writeShrink;
    long nodes, edges;
    countNodesAndEdges(nodes, edges);
    std::cerr << tag << "\tNodes: " << nodes;
    writeAgainst(std::cerr, nodes, numNodes);
    std::cerr << "Edges: " << edges;
    writeAgainst(std::cerr, edges, numEdges);
    if (traversals >= 0) std::cerr << "Traversals: " << traversals << "\t";
    std::cerr << "Time: " << seconds << " s\n";
}

// Takes n out of the graph and lets g stand in for it in each resolvent. f is the other
// antecedent, null if there is none, and its subtree goes too once nothing uses it. If queue is
// given, the former resolvents of n are queued, since they now have a new antecedent.
void ProofGraph::replaceByAntecedent(ProofNode* n, ProofNode* g, ProofNode* f, std::deque<uint32_t>* queue,
                                     std::string const& what) {
    uint32_t const id = n->id;
    // A copy, so that the ids remain usable while the links between the nodes are rewritten.
    std::vector<uint32_t> const users = n->resolvents.asVector();
    // Checked first, so that a broken graph is not half rewritten.
    for (uint32_t r : users) {
        ProofNode const* rn = r < graph.size() ? graph[r].get() : nullptr;
        if (!rn || (rn->ant1 != n && rn->ant2 != n)) throw InternalException(what);
    }
    g->resolvents.erase(id);
    if (f && f != g) f->resolvents.erase(id);
    for (uint32_t r : users) {
        ProofNode* rn = node(r);
        if (rn->ant1 == n)
            rn->ant1 = g;
        else
            rn->ant2 = g;
        g->resolvents.insert(r);
        if (queue) queue->push_back(r);
    }
    // The root moves to g before n is removed, so root does not keep the id of a deleted node.
    if (id == root) root = g->id;
    removeNode(id);
    if (f && f != g && f->resolvents.empty()) removeTree(f->id);
}

// Saves building a context that the reduction policy would turn down. A shared w alone is no
// obstacle: if v3 holds w's pivot the context may be a cut, which needs no copy of w.
bool ProofGraph::cannotReduce(ProofNode const* v3, ProofNode const* w) {
    // Without the pivot of w in v3 the context is a swap, which the
    // compression policy refuses when w has another resolvent.
    return w->isLeaf() || (w->resolvents.size() > 1 && v3->hasOccurrenceBin(w->pivot) == -1);
}

// Returns true to keep ant1 and false to keep ant2; both must exist. With ant1 used once and ant2
// three times the answer is false, so ant1 can be removed along with n. If sharing does not
// decide, the smaller clause is kept, and equal sizes are settled at random.
bool ProofGraph::chooseReplacingAntecedent(ProofNode* n) {
    std::size_t const a = n->ant1->resolvents.size();
    std::size_t const b = n->ant2->resolvents.size();
    // An antecedent used only here goes with the node.
    if (a == 1 && b > 1) return false;
    if (a > 1 && b == 1) return true;
    std::size_t const l1 = n->ant1->getClauseSize(), l2 = n->ant2->getClauseSize();
    if (l1 != l2) return l1 < l2;
    return randomEven();
}

void ProofGraph::proofTransformAndRestructure(double timeLimit, int traversalLimit, bool applyRules,
                                              RulePolicy const& policy) {
    transformTraversals(timeLimit, traversalLimit, applyRules, policy, false, false);
}

// Walks the graph from the leaves to the root as often as the limits allow, restoring each
// resolution step and, if applyRules is set, offering its two contexts to the policy. A limit of
// -1 means none; with both at -1 the walk repeats until a traversal applies no rule. The time is
// tested only between traversals, so a long one can overrun it. untilNoShrink also clears the
// change flag when the node count has not dropped, and forReduction skips contexts that
// cannotReduce rejects.
void ProofGraph::transformTraversals(double timeLimit, int traversalLimit, bool applyRules, RulePolicy const& policy,
                                     bool untilNoShrink, bool forReduction) {
    int const verbosity = config.verbosity();
    int const check = config.proof_check();
    if (verbosity >= 2) {
        std::cerr << "; "
                  << "Proof transformation traversals begin" << std::endl;
        writeMemoryLine(";", "before proof transformation traversals");
    }
    double const start = userCpuTime();
    // Starts as true so that the first traversal runs when neither limit is given.
    bool changed = true;
    uint64_t traversals = 0;
    std::deque<uint32_t> queue;
    NodeMarks marks;
    auto queueResolvents = [&](ProofNode const* n) {
        for (uint32_t r : n->resolvents) queue.push_back(r);
    };

    while (true) {
        if (traversalLimit != -1) {
            if (traversals >= static_cast<uint64_t>(traversalLimit < 0 ? 0 : traversalLimit)) break;
            if (timeLimit != -1.0 && userCpuTime() - start > timeLimit) break;
        } else if (timeLimit != -1.0) {
            if (userCpuTime() - start > timeLimit) break;
        } else if (!changed) {
            break;
        }

        std::size_t const nodesBefore = untilNoShrink ? countNodes() : 0;
        // Each traversal starts again from the leaves with fresh marks, so handled and changed
        // describe the current traversal only.
        queue.assign(leavesIds.begin(), leavesIds.end());
        marks.reset(graph.size());
        changed = false;
        uint32_t id;
        ProofNode* n;
        while (nextReadyNode(queue, marks, id, n)) {
            if (n->isLeaf()) {
                queueResolvents(n);
                continue;
            }
            SatVar const p = n->pivot;
            bool const in1 = n->ant1->hasOccurrenceBin(p) != -1;
            bool const in2 = n->ant2 && n->ant2->hasOccurrenceBin(p) != -1;
            if (in1 && in2) {
                // Queued before any rule is applied, because B3 deletes this node and its
                // resolvent set with it.
                queueResolvents(n);
                // The clause is merged again only if an antecedent's clause changed in this
                // traversal. Marking this node in turn carries the update down to its own
                // resolvents.
                if (marks.has(n->ant1->id, NodeMarks::changed) || marks.has(n->ant2->id, NodeMarks::changed)) {
                    if (!n->clause) n->clause.makeEmpty();
                    mergeClauses(*n->ant1->clause, *n->ant2->clause, *n->clause, p);
                    marks.set(id, NodeMarks::changed);
                }
                if (check >= 2) checkClause(id);
                int code = RuleContext::noRule;
                if (applyRules) {
                    // The first context takes ant1 as v3 and ant2 as w, the second the other way
                    // round, so the arguments of cannotReduce follow the same order.
                    RuleContext ctx1 = forReduction && cannotReduce(n->ant1, n->ant2) ? RuleContext()
                                                                                      : getRuleContext(n->ant1->id, id);
                    RuleContext ctx2 = forReduction && cannotReduce(n->ant2, n->ant1) ? RuleContext()
                                                                                      : getRuleContext(n->ant2->id, id);
                    ApplicationResult const r = policy(ctx1, ctx2);
                    if (r != NONE) {
                        RuleContext& c = r == APPLY_FIRST ? ctx1 : ctx2;
                        code = c.type;
                        // A swap rewrites w in place, with a new clause and pivot. Other
                        // resolvents of w still rely on the old ones, so a shared w is duplicated
                        // first.
                        if (isSwapRuleCode(code) && node(c.w)->resolvents.size() > 1) dupliNode(c);
                        ruleApply(c);
                        // These three rules give this node a new clause, so its resolvents must
                        // merge again; the A rules leave its clause as it was. After B3 the node
                        // is gone and its resolvents use v2 instead, so the mark goes there.
                        if (code == RuleContext::ruleB2 || code == RuleContext::ruleB1 ||
                            code == RuleContext::ruleB2Prime)
                            marks.set(id, NodeMarks::changed);
                        else if (code == RuleContext::ruleB3)
                            marks.set(c.v2, NodeMarks::changed);
                        changed = true;
                    }
                }
                // After B3 the id no longer names a node, so there is nothing to check.
                if (check >= 2 && code != RuleContext::ruleB3) checkClause(id);
            } else {
                // The node is replaced by an antecedent g that lacks the pivot:
                // its clause is contained in the node's.
                ProofNode* g;
                // Example: n resolves {p, q} with {not p, r}, and the second antecedent has shrunk
                // to {r}. It lacks p, so g is that antecedent, and {r} replaces the former {q, r}.
                // If neither side holds the pivot, either would do and chooseReplacingAntecedent
                // decides.
                if (!n->ant2)
                    g = n->ant1;
                else if (!in1 && !in2)
                    g = chooseReplacingAntecedent(n) ? n->ant1 : n->ant2;
                else if (!in2)
                    g = n->ant2;
                else
                    g = n->ant1;
                ProofNode* f = g == n->ant1 ? n->ant2 : n->ant1;
                // The resolvents of n will find g as their antecedent, so the mark makes them
                // merge their clauses again.
                marks.set(g->id, NodeMarks::changed);
                replaceByAntecedent(n, g, f, &queue, invalidStructure(__LINE__));
                if (check >= 2) checkClause(g->id);
            }
        }
        traversals++;
        // Swaps alone can undo each other from one traversal to the next.
        if (untilNoShrink && countNodes() >= nodesBefore) changed = false;
        if (check >= 2) {
            std::cerr << "; Checking proof after loop " << traversals << "\n";
            cleanAndCheck(";");
        }
    }

    if (check != 0) cleanAndCheck(";");
    if (verbosity >= 2) writeMemoryLine(";", "after proof transformation traversals");
    if (verbosity >= 1) writePassLine("; RE", true, traversals, userCpuTime() - start);
}

// Shared selection for the policies. A context the matching check refuses is out; if both remain,
// a cut beats a swap, and the later tests rank the swaps. swapCheck and cutCheck carry what
// differs between policies, and a negative preferPushedVar turns that preference off.
ProofGraph::ApplicationResult ProofGraph::chooseContext(RuleContext& ctx1, RuleContext& ctx2,
                                                        std::function<bool(RuleContext&)> const& swapCheck,
                                                        std::function<bool(RuleContext&)> const& cutCheck,
                                                        bool countTies, int preferPushedVar) {
    int const c1 = ctx1.type, c2 = ctx2.type;
    auto allowed = [&](RuleContext& c) { return isCutRule(c.type) ? cutCheck(c) : swapCheck(c); };
    auto randomPick = [&] { return randomEven() ? APPLY_FIRST : APPLY_SECOND; };
    if (c1 == RuleContext::noRule && c2 == RuleContext::noRule) return NONE;
    if (c2 == RuleContext::noRule) return allowed(ctx1) ? APPLY_FIRST : NONE;
    if (c1 == RuleContext::noRule) return allowed(ctx2) ? APPLY_SECOND : NONE;
    bool const a1 = allowed(ctx1);
    bool const a2 = allowed(ctx2);
    if (!a1 && !a2) return NONE;
    if (!a2) return APPLY_FIRST;
    if (!a1) return APPLY_SECOND;

    bool const cut1 = isCutRule(c1), cut2 = isCutRule(c2);
    if (cut1 != cut2) return cut1 ? APPLY_FIRST : APPLY_SECOND;
    if (cut1) {
        // Among cuts B3 comes first: it removes the node altogether, whereas the other cuts keep
        // it with a smaller clause.
        if ((c1 == RuleContext::ruleB3) != (c2 == RuleContext::ruleB3))
            return c1 == RuleContext::ruleB3 ? APPLY_FIRST : APPLY_SECOND;
        return randomPick();
    }

    // The swap moves w's pivot into v, one step nearer the root, so the context whose w resolves
    // on the pushed variable is preferred.
    if (preferPushedVar >= 0) {
        bool const p1 = node(ctx1.w)->pivot == preferPushedVar;
        bool const p2 = node(ctx2.w)->pivot == preferPushedVar;
        if (p1 != p2) return p1 ? APPLY_FIRST : APPLY_SECOND;
    }
    // A shared w would have to be duplicated before the swap, so the context with an unshared w
    // wins.
    bool const shared1 = node(ctx1.w)->resolvents.size() > 1;
    bool const shared2 = node(ctx2.w)->resolvents.size() > 1;
    if (shared1 != shared2) return shared1 ? APPLY_SECOND : APPLY_FIRST;
    // Earlier tests win: a test that holds for exactly one context decides.
    auto decide = [&](bool t1, bool t2, ApplicationResult& out) {
        if (t1 == t2) return false;
        out = t1 ? APPLY_FIRST : APPLY_SECOND;
        return true;
    };
    auto isA2Kind = [](int c) {
        return c == RuleContext::ruleA2 || c == RuleContext::ruleA2Unary || c == RuleContext::ruleA2ToB;
    };
    auto isA1Kind = [](int c) { return c == RuleContext::ruleA1 || c == RuleContext::ruleA1ToB; };
    ApplicationResult out = NONE;
    if (decide(c1 == RuleContext::ruleA1Prime, c2 == RuleContext::ruleA1Prime, out)) return out;
    if (decide(c1 == RuleContext::ruleB2, c2 == RuleContext::ruleB2, out)) return out;
    // A2 exchanges antecedents among existing nodes, while A1 adds a node, so the A2 kinds go
    // first.
    if (isA2Kind(c1) && isA1Kind(c2)) return APPLY_FIRST;
    if (isA1Kind(c1) && isA2Kind(c2)) return APPLY_SECOND;
    if (isA2Kind(c1) && isA2Kind(c2) && decide(c1 == RuleContext::ruleA2ToB, c2 == RuleContext::ruleA2ToB, out))
        return out;
    if (isA1Kind(c1) && isA1Kind(c2) && decide(c1 == RuleContext::ruleA1ToB, c2 == RuleContext::ruleA1ToB, out))
        return out;
    // Only swaps that no test could separate are counted; a random pick between two cuts has
    // returned earlier.
    if (countTies) swap_ties++;
    return randomPick();
}

ProofGraph::ApplicationResult ProofGraph::handleRuleApplicationForReduction(RuleContext& ctx1, RuleContext& ctx2) {
    return chooseContext(
        ctx1, ctx2, [this](RuleContext& c) { return allowSwapRuleForReduction(c); },
        [this](RuleContext& c) { return allowCutRuleForReduction(c); }, true, -1);
}

// Admits only swaps that add no node: w must be unshared, so that no copy is made, and the type
// must be one of those listed.
bool ProofGraph::allowSwapRuleForReduction(RuleContext& ctx) {
    if (node(ctx.w)->resolvents.size() > 1) return false;
    // The swap exchanges the places of v2 and v3. With 3 resolvents for v2 and 2 for v3 it is
    // refused, while the reverse is allowed. Equal counts pass in both directions, so such a swap
    // can be undone later and a run without limits needs untilNoShrink to stop.
    if (node(ctx.v2)->resolvents.size() > node(ctx.v3)->resolvents.size()) return false;
    // A1 and A1 to B add a node.
    switch (ctx.type) {
    case RuleContext::ruleA2:
    case RuleContext::ruleA2Unary:
    case RuleContext::ruleB2:
    case RuleContext::ruleA2ToB:
    case RuleContext::ruleA1Prime:
        return true;
    default:
        return false;
    }
}

// chooseContext calls this for cut types only, so the exception marks a broken call and not a
// refused rule.
bool ProofGraph::allowCutRuleForReduction(RuleContext& ctx) {
    if (!isCutRule(ctx.type)) throw InternalException(unexpected);
    return true;
}

ProofGraph::ApplicationResult
ProofGraph::handleRuleApplicationForCNFinterpolant(RuleContext& ctx1, RuleContext& ctx2,
                                                   std::function<bool(RuleContext&)> swapCheck) {
    return chooseContext(
        ctx1, ctx2, swapCheck, [this](RuleContext& c) { return allowCutRuleForReduction(c); }, true, -1);
}

// Allows a swap when w resolves on a B or AB pivot and v on an A pivot, which moves the A pivot
// nearer the leaves. An AB pivot in v is refused before the comparison, and a pair of colours not
// covered by the tests throws.
bool ProofGraph::allowSwapRuleForCNFinterpolant(RuleContext& ctx, std::function<icolor_t(int)> colourOf) {
    icolor_t ct = colourOf(node(ctx.w)->pivot);
    // AB counts as B for w's pivot only: t in AB with s in A is treated like t in B with s in A,
    // and t in AB with s in B as equal colours, hence refused.
    if (ct == I_AB) ct = I_B;
    icolor_t const cs = colourOf(node(ctx.v)->pivot);
    if (cs == I_AB) return false;
    if (ct == cs) return false;
    if (ct == I_B && cs == I_A) return node(ctx.w)->resolvents.size() <= 1;
    if (ct == I_A && cs == I_B) return false;
    throw InternalException(unexpected);
}

ProofGraph::ApplicationResult ProofGraph::handleRuleApplicationForPredicatePushing(RuleContext& ctx1,
                                                                                   RuleContext& ctx2) {
    int const p = pushedVar;
    // The variable serves twice: the checks test the pivots against it, and it is the preference
    // between two allowed swaps. Ties are not counted here.
    return chooseContext(
        ctx1, ctx2, [this, p](RuleContext& c) { return allowSwapRuleForPredicatePushingDown(c, p); },
        [this, p](RuleContext& c) { return allowCutRuleForPredicatePushing(c, p); }, false, p);
}

// Lets the swap through when w resolves on var, since v takes over that pivot afterwards. Sharing
// of w is not tested, so transformTraversals may have to duplicate it. Both steps resolving on var
// is an error here.
bool ProofGraph::allowSwapRuleForPredicatePushingDown(RuleContext& ctx, int var) {
    SatVar const t = node(ctx.w)->pivot, s = node(ctx.v)->pivot;
    if (t == var && s == var) throw InternalException(incorrectPivot);
    return t == var;
}

// The opposite direction: v resolves on var and w does not, so the swap hands var to w, nearer the
// leaves. If both resolve on var, only the three listed types with an unshared w are allowed.
bool ProofGraph::allowSwapRuleForPredicatePushingUp(RuleContext& ctx, int var) {
    SatVar const t = node(ctx.w)->pivot, s = node(ctx.v)->pivot;
    if (t == var && s == var)
        return node(ctx.w)->resolvents.size() <= 1 &&
               (ctx.type == RuleContext::ruleB2 || ctx.type == RuleContext::ruleA2ToB ||
                ctx.type == RuleContext::ruleA1Prime);
    return t != var && s == var;
}

bool ProofGraph::allowCutRuleForPredicatePushing(RuleContext& ctx, int var) {
    SatVar const t = node(ctx.w)->pivot, s = node(ctx.v)->pivot;
    if (t == var && s == var) throw InternalException(incorrectPivot);
    // A cut that touches var in either step is allowed; one on two other pivots needs an unshared
    // w.
    return t == var || s == var || node(ctx.w)->resolvents.size() <= 1;
}

ProofGraph::ApplicationResult ProofGraph::handleRuleApplicationForUnitsPushingDown(RuleContext& ctx1,
                                                                                   RuleContext& ctx2) {
    return chooseContext(
        ctx1, ctx2, [this](RuleContext& c) { return allowSwapRuleForUnitsPushingDown(c); },
        [](RuleContext&) { return true; }, false, -1);
}

// The swap makes v2 a direct antecedent of v, so only a unit v2 is worth moving towards the root,
// and w must be unshared.
bool ProofGraph::allowSwapRuleForUnitsPushingDown(RuleContext& ctx) {
    if (node(ctx.w)->resolvents.size() > 1) return false;
    bool const v2Unit = node(ctx.v2)->getClauseSize() == 1;
    // When v3 is a unit too, a plain swap would merely exchange one unit for another, so only the
    // three listed types pass.
    if (node(ctx.v3)->getClauseSize() == 1)
        return v2Unit && (ctx.type == RuleContext::ruleB2 || ctx.type == RuleContext::ruleA2ToB ||
                          ctx.type == RuleContext::ruleA1Prime);
    return v2Unit;
}

ProofGraph::ApplicationResult
ProofGraph::handleRuleApplicationForStrongerWeakerInterpolant(RuleContext& ctx1, RuleContext& ctx2,
                                                              std::function<bool(RuleContext&)> swapCheck) {
    // The cut check refuses each cut, so this policy reorders steps by swaps alone.
    return chooseContext(
        ctx1, ctx2, swapCheck, [](RuleContext&) { return false; }, true, -1);
}

// Orders the pivots by colour. For the stronger variant, swaps bring A pivots nearest the leaves,
// then AB, then B; for the weaker one the order is B, AB, A. Equal colours are refused in both, so
// a swap cannot be undone under the same setting.
bool ProofGraph::allowSwapRuleForStrongerWeakerInterpolant(RuleContext& ctx, std::function<icolor_t(int)> colourOf,
                                                           bool stronger) {
    if (node(ctx.w)->resolvents.size() > 1) return false;
    int const c = ctx.type;
    if (c == RuleContext::ruleA1 || c == RuleContext::ruleB2 || c == RuleContext::ruleA1ToB ||
        c == RuleContext::ruleA1Prime)
        return false;
    icolor_t const ct = colourOf(node(ctx.w)->pivot);
    icolor_t const cs = colourOf(node(ctx.v)->pivot);
    // Example: t in B and s in AB pass, after which w resolves on the AB pivot and v on the B
    // pivot. In that new order t is AB and s is B, which this test refuses.
    if (stronger) return ((ct == I_B || ct == I_AB) && cs == I_A) || (ct == I_B && cs == I_AB);
    return ((cs == I_B || cs == I_AB) && ct == I_A) || (ct == I_AB && cs == I_B);
}

} // namespace tallisk
