// ProofGraph: the resolution proof of an unsatisfiable answer as a graph of
// binary resolution steps, built once from the chains the SAT engine recorded
// (ResolutionProof) and then checked, printed, transformed and interpolated.
//
// Layout: graph[id] owns node id (null once the node is removed; ids are never
// reused). The sink, graph[root], is the empty clause; after building it has
// id 0 and the other ids follow the order of discovery from the sink. Leaves
// (input clauses, theory lemmas, split clauses, assumption units) own their
// sorted clause; inner nodes own one only between fillProofGraph and
// emptyProofGraph, which bracket every use that reads inner clauses
// (transformations, checkClause, getGraphInfo, normalizeAntecedentOrder,
// dupliNode, printing).
// Invariants: a node's id is in the resolvents of both its antecedents; every
// node reachable from the sink other than the sink has a resolvent; while
// filled, an inner clause is the merge of its antecedents' clauses without
// the pivot. visited and visited2 are scratch marks over node ids that every
// traversal leaves clear when it returns.
//
// The files: ProofGraph.cc (construction and building), ProofGraphEdit.cc
// (clause merge, filling, removal, duplication, normalisation),
// ProofGraphCheck.cc (checks, statistics, traversal orders),
// ProofGraphPrint.cc (Graphviz output and clause printers),
// ProofGraphRules.cc (the local rules), ProofGraphTransform.cc (the rule
// driver and its policies), ProofGraphCompress.cc (LowerUnits, RecyclePivots,
// structural hashing), ProofGraphLift.cc (the transformations for
// interpolation) and ProofGraphReduce.cc (the reduction driver).
//
// Transformations need the inner clauses (fill before, empty after), except
// the entry points transfProofForReduction, transfProofForCNFInterpolants and
// eliminateNoPartitionTheoryVars, which take an empty graph and leave it
// empty. Random choices come from the graph's own generator, seeded from
// ":random-seed" when the graph is made and again by every reduction.
#pragma once

#include "proof/ProofNode.h"
#include "proof/ResolutionProof.h"
#include "proof/RuleContext.h"
#include "sat/SolverTypes.h"
#include "theory/InterpolationTypes.h"

#include <gmpxx.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace tallisk {

class Logic;
class NodeMarks;
class SMTConfig;
class TermMapper;

class ProofGraph {
public:
    // The answer of a policy: apply no rule, the first context or the second.
    enum ApplicationResult : int { NONE = 0, APPLY_FIRST = 1, APPLY_SECOND = 2 };
    // Chooses which of the two rule contexts above a node to apply.
    using RulePolicy = std::function<ApplicationResult(RuleContext&, RuleContext&)>;

    // An empty graph over the solver's options, logic and term mapper, all of
    // which must outlive it; buildProofGraph fills it.
    ProofGraph(SMTConfig& config, Logic& logic, TermMapper& termMapper);
    ProofGraph(ProofGraph const&) = delete;
    ProofGraph& operator=(ProofGraph const&) = delete;
    ~ProofGraph();

    // ---- building (ProofGraph.cc) ----

    // Builds the graph of the recorded derivation of the empty clause. Throws
    // InternalException "Proof building: Empty clause was not derived!" and
    // "Proof building: Empty clause has no chain!", std::out_of_range when a
    // chain names a clause without derivation, and, under ":proof-check", the
    // exceptions of checkProof and verifyLeavesInconsistency. To be called
    // once, on an empty graph.
    void buildProofGraph(ResolutionProof const& proof);
    // Appends a node for clause c (id = current size of the graph) without
    // antecedents, resolvents or type. Leaf kinds get a sorted copy of c's
    // literals and clauseRef c; learnt and derived nodes get neither.
    ProofNode* createProofNodeFor(ClauseRef c, clause_type t, ResolutionProof const& proof);
    // Takes over lits as the assumption literals of the search that produced
    // the proof.
    void addDefaultAssumedLiterals(std::vector<Lit>&& lits) { assumedLiterals = std::move(lits); }

    // ---- editing (ProofGraphEdit.cc) ----

    // Writes into out the sorted merge of a and b (a literal of both once)
    // without any literal of pivot; out is resized to what was written.
    // Tautologies are not detected. Always returns true.
    static bool mergeClauses(std::vector<Lit> const& a, std::vector<Lit> const& b, std::vector<Lit>& out, SatVar pivot);
    // Gives every inner node reachable from the sink its clause, computed
    // from its antecedents (leaves first).
    void fillProofGraph();
    // Drops the clause of every inner node; leaves keep theirs.
    void emptyProofGraph();
    // Deletes node id and clears its entry; a leaf leaves leavesIds. Other
    // nodes' resolvent sets are not touched.
    void removeNode(uint32_t id);
    // Removes id when it has no resolvents, then every antecedent left
    // without resolvents, breadth-first. Returns the number removed (0 when id
    // still has resolvents or is already gone).
    uint32_t removeTree(uint32_t id);
    // Removes every subtree that hangs from a node other than the sink
    // without resolvents, until none is left. Returns the number removed.
    uint32_t cleanProofGraph();
    // Gives the context's v a copy of its antecedent w of its own (same
    // clause, antecedents and pivot), sets the context's w to the copy and
    // returns its id. Throws InternalException "Error in node duplication"
    // (graph unchanged) when v does not use w. Needs the graph filled.
    uint32_t dupliNode(RuleContext& ctx);
    // Swaps the antecedents of every inner node reachable from the sink whose
    // ant1 holds the pivot negatively and ant2 positively. Needs the graph
    // filled.
    void normalizeAntecedentOrder();

    // ---- checks, statistics, orders (ProofGraphCheck.cc) ----
    // A failed check writes its diagnostic to standard error and throws
    // InternalException "Unknown internal error"; the graph is unchanged.

    // The node's clause is strictly increasing by variable.
    void checkClauseSorting(uint32_t id);
    // The sink is empty; a clause is sorted; an inner clause is the resolvent
    // of its antecedents, which clash on the pivot; no resolvent is gone; no
    // original clause is empty. Needs the node's clauses.
    void checkClause(uint32_t id);
    // Every node is reachable from the leaves and from the sink, every leaf
    // from the sink, and, when checkClauses is true, checkClause holds for
    // every inner node (which needs the graph filled).
    void checkProof(bool checkClauses);
    // Checks with a separate solver that the leaves are unsatisfiable. Throws
    // std::logic_error "The set of proof leaves is satisfiable!" when they
    // are not, InternalException when a literal has no term.
    void verifyLeavesInconsistency();
    // Recomputes the statistics over the nodes reachable from the sink.
    // Needs the graph filled.
    void getGraphInfo();
    // The nodes reachable from the sink, antecedents before resolvents, the
    // sink last.
    std::vector<uint32_t> topolSortingTopDown() const;
    // The nodes reachable from the sink, the sink first, each after all its
    // resolvents (a node with a resolvent not reachable from the sink is left
    // out: the graph is expected to be clean).
    std::vector<uint32_t> topolSortingBotUp() const;

    // ---- printing (ProofGraphPrint.cc) ----

    // Writes the part of the graph reachable from the sink as a Graphviz
    // digraph. Reads inner clauses (an inner node without one shows "+").
    void printProofAsDotty(std::ostream& out);
    // Writes the whole graph to "proof.dot" in the working directory (filling
    // and emptying the graph around it). Returns false, after a diagnostic
    // on standard error, when the file cannot be written.
    bool printProofGraph();
    // Writes the node's literals ("-" for a negated one, the variable, a
    // blank each).
    void printClause(ProofNode const* n, std::ostream& out) const;
    // Writes a one-line description of the node to standard error.
    void printClause(ProofNode const* n) const;
    // Writes the twelve rule counters to standard error.
    void printRuleApplicationStatus() const;

    // ---- local rules (ProofGraphRules.cc) ----
    // The rules need the graph filled and a context just computed on the
    // current graph.

    // The context of the two steps above node y in which node x (an
    // antecedent of y) plays v3 and y's other antecedent plays w. Code 10
    // with every id all ones when w is a leaf.
    RuleContext getRuleContext(uint32_t x, uint32_t y);
    // Applies the rule of the context's code: returns the id of the node
    // rule A1 makes (codes 0 and 7), 0 otherwise; code 10 changes nothing.
    // Throws InternalException "Unexpected situation in rule application"
    // when rule B3 meets a resolvent of v that does not use v.
    uint32_t ruleApply(RuleContext& ctx);
    uint32_t applyRuleA1(RuleContext& ctx);
    void applyRuleA1Prime(RuleContext& ctx);
    void applyRuleA2(RuleContext& ctx);
    void applyRuleB1(RuleContext& ctx);
    void applyRuleB2(RuleContext& ctx);
    void applyRuleB2Prime(RuleContext& ctx);
    void applyRuleB3(RuleContext& ctx);

    // ---- rule driver and policies (ProofGraphTransform.cc) ----

    // Traversals from the leaves to the sink that repair every node whose
    // pivot is missing from an antecedent, keep inner clauses up to date and
    // apply the rule the policy picks at every other inner node (none when
    // applyRules is false). They repeat until traversalLimit traversals
    // (-1: no limit), until timeLimit user CPU seconds (-1.0: no limit), or,
    // with neither limit, until a traversal applies no rule. Needs the
    // graph filled. Throws InternalException on a broken graph.
    void proofTransformAndRestructure(double timeLimit, int traversalLimit, bool applyRules, RulePolicy const& policy);
    // For a node whose pivot is in neither antecedent: true when ant1 should
    // replace it, false for ant2.
    bool chooseReplacingAntecedent(ProofNode* n);
    // The compression policy and its checks.
    ApplicationResult handleRuleApplicationForReduction(RuleContext& ctx1, RuleContext& ctx2);
    bool allowSwapRuleForReduction(RuleContext& ctx);
    // Throws InternalException "Unexpected situation in rule application"
    // for a code other than 4, 5, 6.
    bool allowCutRuleForReduction(RuleContext& ctx);
    // The policy of the CNF-interpolant transformation and its swap check
    // (moves a B or AB pivot below an A pivot). The check throws
    // InternalException "Unexpected situation in rule application" for a
    // colour other than A, B, AB.
    ApplicationResult handleRuleApplicationForCNFinterpolant(RuleContext& ctx1, RuleContext& ctx2,
                                                             std::function<bool(RuleContext&)> swapCheck);
    bool allowSwapRuleForCNFinterpolant(RuleContext& ctx, std::function<icolor_t(int)> colourOf);
    // Policies that nothing in the library uses: pushing the variable
    // pushedVar, pushing units down, stronger or weaker interpolants. The
    // predicate-pushing checks throw InternalException "Incorrect pivot in
    // resolution step" when both pivots of the context are the variable.
    ApplicationResult handleRuleApplicationForPredicatePushing(RuleContext& ctx1, RuleContext& ctx2);
    bool allowSwapRuleForPredicatePushingDown(RuleContext& ctx, int var);
    bool allowSwapRuleForPredicatePushingUp(RuleContext& ctx, int var);
    bool allowCutRuleForPredicatePushing(RuleContext& ctx, int var);
    ApplicationResult handleRuleApplicationForUnitsPushingDown(RuleContext& ctx1, RuleContext& ctx2);
    bool allowSwapRuleForUnitsPushingDown(RuleContext& ctx);
    ApplicationResult handleRuleApplicationForStrongerWeakerInterpolant(RuleContext& ctx1, RuleContext& ctx2,
                                                                        std::function<bool(RuleContext&)> swapCheck);
    bool allowSwapRuleForStrongerWeakerInterpolant(RuleContext& ctx, std::function<icolor_t(int)> colourOf,
                                                   bool stronger);
    void setPushedVar(int v) { pushedVar = v; }

    // ---- compression passes (ProofGraphCompress.cc) ----
    // Each needs the graph filled and leaves the derived clause the empty
    // clause over a subset of the leaves.

    // LowerUnits: detaches the resolutions with unit clauses and resolves
    // the units in at the bottom, once each.
    void recycleUnits();
    // RecyclePivotsWithIntersection: drops resolution steps whose pivot
    // literal is resolved away again on every path to the sink, then
    // restructures. Returns the user CPU seconds it took.
    double recyclePivotsIter();
    // The first phase of recyclePivotsIter (safe literals, detaching).
    void recyclePivotsIter_RecyclePhase();
    // Merges inner nodes that resolve the same two antecedents.
    void proofPostStructuralHashing();

    // ---- transformations for interpolation (ProofGraphLift.cc) ----

    // Moves every resolution on one of vars up until both its antecedents
    // are leaves (or resolutions on vars). Needs the graph filled; may add
    // nodes.
    void liftVarsToLeaves(std::vector<int> const& vars);
    // After liftVarsToLeaves: every resolution on one of vars between two
    // leaves becomes a theory leaf. Throws InternalException "Error in
    // post-processing in the proof: Lifting orphaned theory variables did
    // not work properly" when a clause with one of vars is resolved on
    // another pivot. Needs the graph filled.
    void replaceSubproofsWithNoPartitionTheoryVars(std::vector<int> const& vars);
    // Both, on an empty graph (filled and emptied around them); vars leave
    // the proof variables.
    void eliminateNoPartitionTheoryVars(std::vector<int> const& vars);
    // Reorders pivots so that no A pivot lies below a B or AB pivot, on an
    // empty graph; checks the result, normalises the antecedent order and
    // writes the rule counters to standard error.
    void transfProofForCNFInterpolants(std::function<icolor_t(int)> colourOf);

    // ---- reduction (ProofGraphReduce.cc) ----

    // The whole reduction of an empty graph under the reduction options
    // (":proof-num-global-iterations", ":proof-num-graph-traversals",
    // ":proof-reduce-expose", ":proof-lower-units", ":proof-struct-hash",
    // ":proof-rpi", ":random-seed" and the configuration's reduction
    // fields); leaves it empty and normalised (ant1 holds the pivot
    // positively). Throws ApiException for contradictory settings. Returns
    // false, after a diagnostic on standard error, when the reduced graph
    // was to be written to "proof_reduced.dot" and could not be.
    bool transfProofForReduction();
    // The compression scheme on a filled graph; solvingTime is the base of
    // the ratio budget. Returns the user CPU seconds it took. Throws
    // ApiException "Please set either ratio or time for reduction or number
    // of proof traversals" and "Please set number of global reduction loops
    // to at least 1".
    double doReduction(double solvingTime);

    // The rule counters.
    struct RuleCounters {
        uint32_t A1, A1prime, A1B, A2, A2B, A2U, B1, B2prime, B2, B3, duplications, swap_ties;
        bool operator==(RuleCounters const& o) const;
    };
    RuleCounters getRuleCounters() const;
    // Reseeds the generator of the random choices.
    void setRandomSeed(uint32_t seed) { rng.seed(seed); }

    // ---- read access ----

    // Entries of the graph, removed ones included (null).
    std::size_t getGraphSize() const { return graph.size(); }
    // Node id, null when removed. Throws std::out_of_range beyond the graph.
    ProofNode* getNode(uint32_t id) const { return graph.at(id).get(); }
    uint32_t getRoot() const { return root; }
    ProofNode* getRootNode() const { return getNode(root); }
    std::set<uint32_t> const& getLeavesIds() const { return leavesIds; }
    std::set<SatVar> const& getProofVariables() const { return proofVariables; }
    uint32_t getMaxVarProof() const { return maxVarProof; }
    std::vector<Lit> const& getAssumedLiterals() const { return assumedLiterals; }
    // Whether the literal is one of the assumption literals.
    bool isAssumedLiteral(Lit l) const;
    // User CPU seconds of the last buildProofGraph.
    double getBuildTime() const { return buildTime; }
    // Statistics of the last getGraphInfo.
    int getNumNodes() const { return numNodes; }
    int getNumEdges() const { return numEdges; }
    int getNumUnary() const { return numUnary; }
    int getNumLeaves() const { return numLeaves; }
    double getAvgNumLits() const { return avgNumLits; }
    double getVarNumLits() const { return varNumLits; }
    int getMaxNumLits() const { return maxNumLits; }
    // The number of nodes present (non-null entries).
    std::size_t countNodes() const;
    uint32_t getDuplications() const { return duplications; }
    // The variable moved by the predicate-pushing policy (0 at first).
    int getPushedVar() const { return pushedVar; }

    SMTConfig& getConfig() const { return config; }
    Logic& getLogic() const { return logic; }
    TermMapper& getTermMapper() const { return termMapper; }

    // The current process size in MB (first figure of /proc/<pid>/statm
    // times the page size; 0 when unreadable).
    static double memUsed();
    // User CPU seconds of the process.
    static double userCpuTime();
    // Writes "<prefix> Memory used <what>: <MB> MB" to std::cerr.
    static void writeMemoryLine(char const* prefix, char const* what);

private:
    // Writes the literal text of a clause.
    static void printLits(std::vector<Lit> const& lits, std::ostream& out);
    // The diagnostic of a failed check: writes text to standard error and
    // throws InternalException "Unknown internal error".
    [[noreturn]] static void checkFailed(std::string const& text);
    // proofTransformAndRestructure; with untilNoShrink, a traversal that
    // leaves as many nodes as it found counts as one without rules. With
    // forReduction (only for the compression policy), contexts that policy
    // refuses in any case are not classified: they count as no rule, which
    // leads to the same choices.
    void transformTraversals(double timeLimit, int traversalLimit, bool applyRules, RulePolicy const& policy,
                             bool untilNoShrink, bool forReduction);
    // Whether the context with v3 and w (the other antecedent of their
    // resolvent) is one the compression policy refuses whatever its code.
    static bool cannotReduce(ProofNode const* v3, ProofNode const* w);
    // A random choice: true or false with the parity of the next draw.
    bool randomEven() { return (rng() & 1u) == 0; }
    // The choice between two contexts shared by the policies.
    ApplicationResult chooseContext(RuleContext& ctx1, RuleContext& ctx2,
                                    std::function<bool(RuleContext&)> const& swapCheck,
                                    std::function<bool(RuleContext&)> const& cutCheck, bool countTies,
                                    int preferPushedVar);
    // Replaces inner node n by its antecedent g (the other one is f, or null)
    // in every resolvent of n, moves the sink to g when n is the sink,
    // removes n, and the tree of f when f is left without resolvents. Queues
    // the resolvents when queue is not null. what is the text of the
    // exception raised when a resolvent does not use n.
    void replaceByAntecedent(ProofNode* n, ProofNode* g, ProofNode* f, std::deque<uint32_t>* queue,
                             std::string const& what);
    // The node of the current graph, asserted present.
    ProofNode* node(uint32_t id) const { return graph[id].get(); }
    // Nodes present and the sum of their resolvent counts.
    void countNodesAndEdges(long& nodes, long& edges) const;
    // The next node of a walk from the leaves that reaches a node after both
    // its antecedents: takes ids from the front of queue, skipping those
    // handled, absent, or with an antecedent not handled yet; marks the one
    // found handled and gives its id and node. False when queue runs out.
    bool nextReadyNode(std::deque<uint32_t>& queue, NodeMarks& marks, uint32_t& id, ProofNode*& n) const;
    // The end of a pass under ":proof-check": drops the nodes the sink no
    // longer reaches (saying how many, after prefix, when any) and checks the
    // proof with its clauses.
    void cleanAndCheck(char const* prefix);
    // The closing line of a pass on std::cerr: tag, then nodes and edges with
    // their change against numNodes and numEdges (signed, or as a shrink),
    // the traversals unless negative, and the time.
    void writePassLine(char const* tag, bool signedChange, int traversals, double seconds) const;
    // Under ":proof-check" 2 and more: a node other than the sink without
    // resolvents makes rule B3 fail.
    void checkNoDetachedNode() const;

    int pushedVar = 0; // variable moved by the predicate-pushing policy
    SMTConfig& config;
    Logic& logic;
    TermMapper& termMapper;
    std::vector<std::unique_ptr<ProofNode>> graph; // every node by id; null once removed
    double buildTime = 0.0;                        // user CPU seconds of the last build
    uint32_t root = 0;                             // id of the sink
    std::set<uint32_t> leavesIds;                  // ids of the leaves
    std::set<SatVar> proofVariables;               // pivots of the graph
    uint32_t maxVarProof = 0;                      // highest pivot met while building
    std::vector<Lit> assumedLiterals;              // assumption literals of the search

    // Statistics (getGraphInfo).
    int numNodes = 0;        // nodes reachable from the sink
    int numEdges = 0;        // antecedent edges of those nodes
    int numUnary = 0;        // of those, unit clauses
    int numLeaves = 0;       // of those, leaves
    double avgNumLits = 0.0; // mean clause length
    double varNumLits = 0.0; // variance of clause length
    int maxNumLits = 0;      // longest clause

    // Rule application counters of the transformations.
    uint32_t A1 = 0;
    uint32_t A1prime = 0;
    uint32_t A1B = 0;
    uint32_t A2 = 0;
    uint32_t A2B = 0;
    uint32_t A2U = 0;
    uint32_t B1 = 0;
    uint32_t B2prime = 0;
    uint32_t B2 = 0;
    uint32_t B3 = 0;
    uint32_t duplications = 0; // nodes copied by dupliNode
    uint32_t swap_ties = 0;    // policy ties between two swap rules

    std::mt19937 rng; // random choices of the policies and the repair

    mpz_class visited;  // scratch marks over node ids
    mpz_class visited2; // second scratch marks over node ids

    std::vector<Lit> scratch; // room for the resolvents computed by checkClause
};

} // namespace tallisk
