#include "sat/LookaheadSMTSolver.h"

#include "proof/ResolutionProof.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <iostream>
#include <vector>

namespace tallisk {

// ---- tree nodes ----

LookaheadSMTSolver::LANode::~LANode() {
    std::vector<NodePtr> pending;
    if (c1) pending.push_back(std::move(c1));
    if (c2) pending.push_back(std::move(c2));
    while (!pending.empty()) {
        NodePtr node = std::move(pending.back());
        pending.pop_back();
        if (node->c1) pending.push_back(std::move(node->c1));
        if (node->c2) pending.push_back(std::move(node->c2));
        // node goes here, without children left to destroy.
    }
}

void LookaheadSMTSolver::LANode::print_local() const {
    for (int i = 0; i < depth; i++) std::printf(" ");
    std::printf("%s%d [%d]", sign(lit) ? "-" : "", var(lit), depth);
    if (c1) std::printf(" c1");
    if (c2) std::printf(" c2");
    std::printf("\n");
}

// ---- construction ----

LookaheadSMTSolver::LookaheadSMTSolver(SMTConfig& c, THandler& t) : SimpSMTSolver(c, t) {
    double const seed = static_cast<double>(c.getIntOption(SMTConfig::o_random_seed, 91648253));
    bool const randomize = c.getIntOption(SMTConfig::o_sat_split_randomize_lookahead, 0) != 0;
    int const bufferSize = c.getIntOption(SMTConfig::o_sat_split_randomize_lookahead_buf, 1);
    if (c.getIntOption(SMTConfig::o_lookahead_score_deep, 0) != 0) {
        score = std::make_unique<LookaheadScoreDeep>(varValues, bufferSize, randomize, seed);
        std::cerr << "; Deep score\n";
    } else {
        score = std::make_unique<LookaheadScoreClassic>(varValues, bufferSize, randomize, seed);
        std::cerr << "; Classic score\n";
    }
}

LookaheadSMTSolver::~LookaheadSMTSolver() { score.reset(); }

SatVar LookaheadSMTSolver::newVar(bool dvar) {
    SatVar const v = SimpSMTSolver::newVar(dvar);
    // Variables taken back by a backtrack point come again under the same
    // numbers; their old records are of older rounds and count as absent.
    while (scoredVars <= v) {
        score->newVar();
        scoredVars++;
    }
    return v;
}

void LookaheadSMTSolver::cancelUntil(int level) {
    if (level >= decisionLevel()) return;
    CoreSMTSolver::cancelUntil(level);
    if (assumptionDepth > level) assumptionDepth = std::max(level, 0);
}

bool LookaheadSMTSolver::picky() const { return config.getIntOption(SMTConfig::o_sat_picky, 0) != 0; }

bool LookaheadSMTSolver::fullAssignment() const {
    if (static_cast<int64_t>(trail.size()) < decVars) return false;
    for (SatVar v = 0; v < nVars(); v++)
        if (decision[v] && value(v) == l_Undef) return false;
    return true;
}

// ---- the search ----

lbool LookaheadSMTSolver::solve_() {
    // As in the core search: the last answer's assignment goes, and the
    // theory is given the whole trail again after the declarations.
    clearSearch();
    minimiseKeepsUndo = config.isOptionOn(SMTConfig::o_incremental);
    for (Lit a : assumptions) addVar_(var(a));
    declareVarsToTheories();
    // An assumption of an empty frame occurs in no clause, and the
    // declarations make such variables no decisions; a full trail must
    // still mean that every decision variable is assigned.
    for (Lit a : assumptions) addVar_(var(a));

    assumptionDepth = 0;
    model.clear();
    conflict.clear();
    if (!ok) return l_False;
    theoryIncomplete = false;

    TraversalResult r;
    do {
        r = static_cast<TraversalResult>(solveLookahead());
    } while (r == TraversalResult::exhausted);

    if (r == TraversalResult::satisfiable) {
        // A complete check the theory could not decide confirms nothing.
        if (theoryIncomplete) return l_Undef;
        model.growTo(nVars());
        for (SatVar v = 0; v < nVars(); v++) model[v] = varValues[v];
        return l_True;
    }
    ok = false;
    return l_False;
}

int LookaheadSMTSolver::solveLookahead() {
    std::pair<TraversalResult, NodePtr> r = traverseLookaheadTree();
    return static_cast<int>(r.first);
}

std::pair<LookaheadSMTSolver::TraversalResult, LookaheadSMTSolver::NodePtr>
LookaheadSMTSolver::traverseLookaheadTree() {
    score->latestRound++;
    NodePtr root = std::make_unique<LANode>();
    std::vector<LANode*> stack{root.get()};

    int conflictC = 0;
    if (checkTheory(true, conflictC) == -1) return {TraversalResult::unsatisfiable, nullptr};

    for (;;) {
        if (stack.empty()) return {TraversalResult::exhausted, std::move(root)};
        LANode* n = stack.back();
        stack.pop_back();

        NodeSetResult const set = setSolverToNode(*n);
        if (set == NodeSetResult::unsatisfiable) return {TraversalResult::unsatisfiable, nullptr};
        if (set == NodeSetResult::nodeClosed) {
            // The parent is looked ahead again with what was learnt; its
            // other child goes too.
            LANode* p = n->parent;
            if (!stack.empty() && stack.back()->parent == p) stack.pop_back();
            stack.push_back(p);
            p->c1.reset();
            p->c2.reset();
            continue;
        }

        NodePtr c1 = std::make_unique<LANode>(nullptr, Lit_Undef, 0);
        NodePtr c2 = std::make_unique<LANode>(nullptr, Lit_Undef, 0);
        bool placed = false;
        while (assumptionDepth < assumptions.size()) {
            Lit const a = assumptions[assumptionDepth];
            lbool const va = value(a);
            if (va == l_True) {
                assumptionDepth++;
                continue;
            }
            if (va == l_False) {
                analyzeFinal(~a, conflict);
                setConflictFrame();
                ok = false;
                return {TraversalResult::unsatisfiable, nullptr};
            }
            c1->lit = a;
            c1->parent = n;
            c1->depth = n->depth + 1;
            n->c1 = std::move(c1);
            assumptionDepth++;
            stack.push_back(n->c1.get());
            placed = true;
            break;
        }
        if (placed) continue;

        switch (expandTree(*n, std::move(c1), std::move(c2))) {
        case LookaheadRoundResult::unsatisfiable:
            return {TraversalResult::unsatisfiable, nullptr};
        case LookaheadRoundResult::satisfiable:
            return {TraversalResult::satisfiable, nullptr};
        case LookaheadRoundResult::levelLost:
            stack.push_back(n);
            break;
        case LookaheadRoundResult::branch:
            // The second child (the negation of the chosen literal) first.
            stack.push_back(n->c1.get());
            stack.push_back(n->c2.get());
            break;
        }
    }
}

LookaheadSMTSolver::NodeSetResult LookaheadSMTSolver::setSolverToNode(LANode const& n) {
    vec<Lit> path; // n's literal first, up to the root's child
    for (LANode const* m = &n; m->parent != m; m = m->parent) path.push(m->lit);
    int const c = path.size();
    int const L = decisionLevel();

    int from;
    if (L < c) {
        // The levels held are a prefix of the path: apply the rest.
        from = c - 1 - L;
    } else {
        cancelUntil(c > 0 ? c - 1 : 0);
        assumptionDepth = std::min(c, assumptions.size());
        if (c == 0) return NodeSetResult::ready;
        from = 0;
    }
    for (int i = from; i >= 0; i--) {
        Lit const x = path[i];
        // Every path literal owns one level, also when it holds already.
        newDecisionLevel();
        int const opened = decisionLevel();
        lbool const vx = value(x);
        if (vx == l_Undef) {
            uncheckedEnqueue(x);
            if (laPropagateWrapper() == l_False) return NodeSetResult::unsatisfiable;
            if (decisionLevel() != opened) return NodeSetResult::nodeClosed;
        } else if (vx == l_False) {
            // The level opened for x goes again: the levels held must stay
            // a prefix of the path, and x does not hold.
            cancelUntil(opened - 1);
            return NodeSetResult::nodeClosed;
        }
    }
    if (picky()) rebuildOrderHeap();
    return NodeSetResult::ready;
}

LookaheadSMTSolver::LookaheadRoundResult LookaheadSMTSolver::expandTree(LANode& n, NodePtr c1, NodePtr c2) {
    for (;;) {
        std::pair<LookaheadRoundResult, Lit> const r = lookaheadLoop();
        if (r.first != LookaheadRoundResult::branch) return r.first;
        if (r.second == Lit_Undef) continue;
        c1->lit = r.second;
        c2->lit = ~r.second;
        c1->parent = c2->parent = &n;
        c1->depth = c2->depth = n.depth + 1;
        n.c1 = std::move(c1);
        n.c2 = std::move(c2);
        return LookaheadRoundResult::branch;
    }
}

LookaheadSMTSolver::LookaheadRoundResult LookaheadSMTSolver::confirmFullAssignment(int start) {
    // The theory has the last word on a full assignment; the model is then
    // taken from its current state.
    int conflictC = 0;
    int const r = checkTheory(true, conflictC);
    if (r == -1) return LookaheadRoundResult::unsatisfiable;
    if (r == 0) return decisionLevel() < start ? LookaheadRoundResult::levelLost : LookaheadRoundResult::branch;
    return LookaheadRoundResult::satisfiable;
}

void LookaheadSMTSolver::removeHeapEntry(int i) { decisionHeap.removeAtSinking(i); }

std::pair<LookaheadSMTSolver::LookaheadRoundResult, Lit> LookaheadSMTSolver::lookaheadLoop() {
    using R = LookaheadRoundResult;
    // A width below 1 would leave no heap position to take modulo.
    int const w = std::max(1, config.getIntOption(SMTConfig::o_sat_picky_w, 1));
    bool const isPicky = picky();

    if (laPropagateWrapper() == l_False) return {R::unsatisfiable, Lit_Undef};
    int const start = decisionLevel();
    score->latestRound++;
    if (nVars() == 0) return {confirmFullAssignment(start), Lit_Undef};
    int d = std::min(w, nVars());

    if (isPicky) {
        // A variable that is no decision (one the declarations found unused)
        // goes as well: it would be examined at every round and never
        // probed, and the rounds would find no literal for ever.
        int i = 0;
        while (i < std::min(decisionHeap.size(), d)) {
            SatVar const v = decisionHeap[i];
            if (value(v) == l_Undef && decision[v])
                i++;
            else
                removeHeapEntry(i);
        }
        if (decisionHeap.empty()) {
            // Every unassigned decision variable is in the heap; a rebuild
            // makes sure of it before the answer.
            rebuildOrderHeap();
            if (decisionHeap.empty()) return {confirmFullAssignment(start), Lit_Undef};
        }
        d = std::min(decisionHeap.size(), d);
    }

    int e = roundStart % nVars();
    int g = 1;
    while (!score->isAlreadyChecked(e)) {
        if (!decision[e]) {
            score->setChecked(e);
        } else {
            Lit const b = score->getBest();
            if (value(e) != l_Undef || (b != Lit_Undef && score->safeToSkip(e, b))) {
                score->setChecked(e);
                if (fullAssignment()) return {confirmFullAssignment(start), Lit_Undef};
            } else {
                int gains[2] = {0, 0};
                for (int s = 0; s < 2; s++) {
                    double before = score->getSolverScore(this);
                    newDecisionLevel();
                    uncheckedEnqueue(mkLit(e, s == 1));
                    if (laPropagateWrapper() == l_False) return {R::unsatisfiable, Lit_Undef};
                    if (decisionLevel() < start) return {R::levelLost, Lit_Undef};
                    if (decisionLevel() == start) {
                        // A learnt clause asserted at the node's level: every
                        // variable is looked at again in this round.
                        score->latestRound++;
                        break;
                    }
                    score->updateSolverScore(before, this);
                    gains[s] = before >= INT_MAX ? INT_MAX : before <= INT_MIN ? INT_MIN : static_cast<int>(before);
                    cancelUntil(decisionLevel() - 1);
                }
                if (value(e) == l_Undef) {
                    score->setLAValue(e, gains[0], gains[1]);
                    score->updateLABest(e);
                }
            }
        }
        if (isPicky)
            e = decisionHeap[(g + roundStart) % d];
        else
            e = (g + roundStart) % nVars();
        g++;
    }

    Lit const b = score->getBest();
    if (b == Lit_Undef && fullAssignment()) return {confirmFullAssignment(start), Lit_Undef};
    if (!isPicky) roundStart = (roundStart + g - 1) % nVars();
    return {R::branch, b};
}

lbool LookaheadSMTSolver::laPropagateWrapper() {
    for (;;) {
        for (ClauseRef confl = propagate(); confl != ClauseRef_Undef; confl = propagate()) {
            conflicts++;
            // Deductions of a lower level that were not propagated there (of
            // the root's theory check, say) can make a clause false with no
            // literal at the current level, possibly an empty one; the
            // conflict belongs to the highest level among its literals.
            Clause const& c = clauseArena[confl];
            int maxLevel = 0;
            for (int i = 0; i < c.size(); i++) maxLevel = std::max(maxLevel, level(var(c[i])));
            if (maxLevel < decisionLevel()) cancelUntil(maxLevel);
            if (decisionLevel() == 0) return l_False;
            learntLits.clear();
            int btlevel = 0;
            analyze(confl, learntLits, btlevel);
            cancelUntil(btlevel);
            learnAndEnqueue(learntLits);
        }
        int conflictC = 0;
        int const r = checkTheory(true, conflictC);
        if (r == -1) return l_False;
        if (r == 0) continue;
        return l_True;
    }
}

void LookaheadSMTSolver::learnAndEnqueue(vec<Lit>& learnt) {
    if (learnt.size() == 1) {
        // A unit lands at level 0, where no analysis reads its reason;
        // only the proof needs the clause.
        ClauseRef r = ClauseRef_Undef;
        if (proof) {
            r = clauseArena.alloc(learnt, false);
            proof->endChain(r);
        }
        uncheckedEnqueue(learnt[0], r);
        return;
    }
    ClauseRef const cr = clauseArena.alloc(learnt, true);
    clauseArena[cr].setGlue(computeGlue(learnt));
    if (proof) proof->endChain(cr);
    learnts.push(cr);
    attachClause(cr);
    uncheckedEnqueue(learnt[0], cr);
}

} // namespace tallisk
