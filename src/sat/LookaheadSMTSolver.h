// LookaheadSMTSolver: the search variant that decides over an explicit binary
// tree of decisions whose branching literals are chosen by lookahead.
//
// At every node each unassigned decision variable is probed in both
// polarities; the propagation of each probe (with conflict learning and a
// complete theory check at every fixpoint) is scored by a LookaheadScore, and
// the variable with the best pair of scores becomes the node's branching
// variable. Propagation, analysis, theory checks and model verification are
// those of the core search; clause intake and model extension those of the
// simplifying search.
//
// Tree layout: a node (LANode) owns its two children; the root's parent is
// the root itself; a node's depth is the number of decided literals on its
// path. Every path literal owns one decision level, so the search's decision
// level equals the number of path literals applied, counted from the root,
// and the trail levels always form a prefix of the current node's path.
// Assumption literals are the first path literals, one level each.
//
// The search reads no stop flag, restarts never and deletes no learnt
// clause; a tree lives for one traversal.
#pragma once

#include "sat/LookaheadScore.h"
#include "sat/SimpSMTSolver.h"

#include <memory>
#include <utility>

namespace tallisk {

class LookaheadSMTSolver : public SimpSMTSolver {
public:
    // A node of the search tree.
    class LANode {
    public:
        std::unique_ptr<LANode> c1; // first child, or none
        std::unique_ptr<LANode> c2; // second child, or none
        LANode* parent;             // the root points to itself
        Lit lit = Lit_Undef;        // literal decided here; Lit_Undef for the root
        int depth = 0;              // decided literals on the path from the root

        LANode() : parent(this) {}
        LANode(LANode* parent, Lit l, int depth) : parent(parent), lit(l), depth(depth) {}
        LANode(LANode const&) = delete;
        LANode& operator=(LANode const&) = delete;

        virtual LANode* getParent() { return parent; }
        // Destroys the subtree without recursion (trees can be deep).
        virtual ~LANode();
        // The node on standard output: depth blanks, the literal, the depth,
        // and which children exist.
        virtual void print_local() const;
    };

    enum class NodeSetResult { ready, unsatisfiable, nodeClosed };
    enum class LookaheadRoundResult { unsatisfiable, satisfiable, levelLost, branch };
    enum class TraversalResult { satisfiable = 0, unsatisfiable = 1, exhausted = 2 };

    // Builds the simplifying search, then the score chosen by
    // ":lookahead-score-deep", announcing it on standard error.
    LookaheadSMTSolver(SMTConfig& config, THandler& thandler);
    ~LookaheadSMTSolver() override;

    SatVar newVar(bool dvar = true) override;
    // The search: traversals of fresh trees until one decides.
    lbool solve_() override;
    using SimpSMTSolver::solve_;

protected:
    // Backtracks when level is below the current level, keeping the count of
    // placed assumptions within the levels left.
    void cancelUntil(int level) override;

public:
    // One traversal of a fresh tree; returns a TraversalResult as an int.
    virtual int solveLookahead();

    // ---- read by the scores ----
    vec<Lit> const& getTrail() const { return trail; }
    vec<ClauseRef> const& getClauses() const { return clauses; }
    vec<ClauseRef> const& getLearnts() const { return learnts; }
    ClauseAllocator const& getClauseArena() const { return clauseArena; }
    LookaheadScore const& getScore() const { return *score; }

protected:
    using NodePtr = std::unique_ptr<LANode>;

    // Builds and walks one tree; the root comes back only with exhausted.
    std::pair<TraversalResult, NodePtr> traverseLookaheadTree();
    // Runs lookahead rounds at node n; with a branching literal the
    // candidates become n's children.
    LookaheadRoundResult expandTree(LANode& n, NodePtr c1, NodePtr c2);
    // One lookahead round at the current node.
    std::pair<LookaheadRoundResult, Lit> lookaheadLoop();
    // Moves the assignment to the node's path.
    NodeSetResult setSolverToNode(LANode const& n);
    // Propagation to a fixpoint with conflict learning and complete theory
    // checks: l_False when the problem is unsatisfiable.
    lbool laPropagateWrapper();

    int roundStart = 0;                    // variable at which the next round starts
    int assumptionDepth = 0;               // assumptions already placed on the current path
    std::unique_ptr<LookaheadScore> score; // the scoring strategy

private:
    friend class LookaheadSMTSolverTestAccess;

    // Whether ":picky" is set to a non-zero value.
    bool picky() const;
    // Whether every decision variable is assigned.
    bool fullAssignment() const;
    // The complete theory check at a full assignment, as a round result:
    // satisfiable, unsatisfiable, or branch (Lit_Undef: look again) when
    // the theory added information.
    LookaheadRoundResult confirmFullAssignment(int start);
    // The learnt clause of a conflict: stored, and its first literal
    // enqueued.
    void learnAndEnqueue(vec<Lit>& learnt);
    // Removes the entry at heap position i; the last entry takes its place
    // and sinks.
    void removeHeapEntry(int i);

    int scoredVars = 0;  // variables announced to the score
    vec<Lit> learntLits; // scratch learnt clause
};

} // namespace tallisk
