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
// ProofGraphCheck.cc (checks, statistics, traversal orders) and
// ProofGraphPrint.cc (Graphviz output and clause printers).
#pragma once

#include "proof/ProofNode.h"
#include "proof/ResolutionProof.h"
#include "proof/RuleContext.h"
#include "sat/SolverTypes.h"

#include <gmpxx.h>

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tallisk {

class Logic;
class SMTConfig;
class TermMapper;

class ProofGraph {
public:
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

private:
    // Writes the literal text of a clause.
    static void printLits(std::vector<Lit> const& lits, std::ostream& out);
    // The diagnostic of a failed check: writes text to standard error and
    // throws InternalException "Unknown internal error".
    [[noreturn]] static void checkFailed(std::string const& text);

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

    mpz_class visited;  // scratch marks over node ids
    mpz_class visited2; // second scratch marks over node ids

    std::vector<Lit> scratch; // room for the resolvents computed by checkClause
};

} // namespace tallisk
