// SingleInterpolationComputationContext: one Craig interpolant for one
// partition mask, computed over a proof graph by a labelled interpolation
// system.
//
// Side A is made of the assertions whose partition bits are in the mask, side
// B of all others. Every SAT variable of the proof gets a class: A-local,
// B-local, or shared; shared variables get dense indexes (ordered like the
// variables) and every occurrence of one in a clause carries a label a, b or
// ab, kept as two bit sets over those indexes. Leaves get their labels from
// the system chosen by ":interpolation-bool-algorithm" (McMillan, Pudlak,
// McMillan', and three proof-sensitive systems) and a partial interpolant from
// their clause (theory leaves from the theory handler); each resolution step
// combines the partial interpolants of its antecedents by the colour of its
// pivot. The partial interpolant of the sink is the interpolant.
//
// Layout: varClassTable[v] is -3 for a variable that is not a pivot, -1 for
// class A, -2 for class B, and the shared index (0, 1, ...) otherwise.
// nodeData[id] holds the labels and the partial interpolant of node id.
// Invariants: nodeData has one entry per entry of the graph; a node's entry
// is written once, after its antecedents' entries, in topological order.
// The context lives for one produceSingleInterpolant call.
#pragma once

#include "proof/ProofGraph.h"
#include "proof/ProofNode.h"
#include "sat/SolverTypes.h"
#include "terms/pterms/PTRef.h"
#include "theory/InterpolationTypes.h"
#include "theory/THandler.h"

#include <gmpxx.h>

#include <map>
#include <memory>
#include <vector>

namespace tallisk {

class Logic;
class PartitionManager;
class SMTConfig;
class TermMapper;
class Theory;

class SingleInterpolationComputationContext {
public:
    // The labels and the partial interpolant of one node: a shared variable
    // with index i is labelled a when bit i is only in aLabels, ab when in
    // both, b when only in bLabels.
    struct InterpolationNodeData {
        mpz_class aLabels;
        mpz_class bLabels;
        PTRef partialInterpolant = PTRef::Undef;
    };

    // The colour of a pivot: a node colour, or an assumption literal.
    enum class PivotColor { A, B, AB, Assumption };

    // Sizes the node data to the graph, builds the variable class table and
    // declares the atoms of the theory leaves to a theory handler of its own
    // over theory and termMapper. Throws InternalException "No class could
    // have been determined" for a pivot in no partition.
    SingleInterpolationComputationContext(SMTConfig const& config, Theory& theory, TermMapper& termMapper,
                                          PartitionManager& partitionManager, ProofGraph const& proofGraph,
                                          PartitionMask const& aMask);
    SingleInterpolationComputationContext(SingleInterpolationComputationContext const&) = delete;
    SingleInterpolationComputationContext& operator=(SingleInterpolationComputationContext const&) = delete;
    ~SingleInterpolationComputationContext();

    // The interpolant of the mask. Throws ApiException "Please choose
    // 0/1/2/3/4/5 as values for itp_bool_algo" for another system number,
    // InternalException for a broken colouring or proof, and what the theory
    // handler throws for a theory leaf it cannot interpolate.
    PTRef produceSingleInterpolant();

    // ---- classes and colours ----

    // AB for an assumption variable, else the class of the partitions of its
    // term.
    icolor_t getVarClass(SatVar v) const;
    // The class of the partitions recorded for a leaf's clause (an unknown
    // clause throws std::out_of_range).
    icolor_t getClauseColor(ClauseRef c) const;
    // The colour of shared variable v in a node by its label there. Throws
    // InternalException "Variable <v> has no color in clause <id>" when it
    // has none.
    icolor_t getSharedVarColorInNode(SatVar v, ProofNode const& node) const;
    // The class of v when A or B, else its colour in the node.
    icolor_t getVarColor(ProofNode const& node, SatVar v) const;
    // The shared index of v, or -1 when v is not shared.
    int sharedIndex(SatVar v) const;
    // Number of shared variables.
    int sharedCount() const { return sharedVars; }
    InterpolationNodeData const& getNodeData(uint32_t id) const { return nodeData[id]; }

    // ---- labelling (SingleInterpolationLeaves.cc) ----

    void checkInterAlgo() const;
    // Per shared variable occurring in an original leaf of class A or B: A
    // when it occurs more often in A leaves than in B leaves, else B.
    std::unique_ptr<std::map<SatVar, icolor_t>> computePSFunction() const;
    void labelLeaf(ProofNode const& node, std::map<SatVar, icolor_t> const* f);
    void setLeafMcMillanLabeling(ProofNode const& node);
    void setLeafPudlakLabeling(ProofNode const& node);
    void setLeafMcMillanPrimeLabeling(ProofNode const& node);
    void setLeafPSLabeling(ProofNode const& node, std::map<SatVar, icolor_t> const& f);
    void setLeafPSWLabeling(ProofNode const& node, std::map<SatVar, icolor_t> const& f);
    void setLeafPSSLabeling(ProofNode const& node, std::map<SatVar, icolor_t> const& f);

    // ---- partial interpolants ----

    PTRef compInterpLabelingInner(ProofNode const& node);
    PivotColor getPivotColor(ProofNode const& node);
    // The literals of the node whose colour there is c, in clause order; a
    // literal whose negation is assumed is left out.
    std::vector<Lit> getRestrictedNodeClause(ProofNode const& node, icolor_t c) const;
    // For clause colour A the disjunction of the B literals (false when
    // none); for B the conjunction of the negated A literals (true when none).
    PTRef getInterpolantForOriginalClause(ProofNode const& node, icolor_t clauseColor) const;
    PTRef computePartialInterpolantForOriginalClause(ProofNode const& node) const;
    PTRef computePartialInterpolantForSplitClause(ProofNode const& node) const;
    PTRef computePartialInterpolantForTheoryClause(ProofNode const& node);
    // The checks of ":certify-interpolants" 2: (A and not D_A) implies the
    // partial interpolant, (B and not D_B) implies its negation, D_X being
    // the node's literals of colour X or AB. Throws InternalException when
    // one does not hold.
    void verifyPartialInterpolant(ProofNode const& node);
    bool verifyPartialInterpolantA(ProofNode const& node);
    bool verifyPartialInterpolantB(ProofNode const& node);

    // ---- the theory handler for theory leaves ----

    void initTSolver();
    bool assertLiteralsToTSolver(vec<Lit> const& lits);
    void backtrackTSolver();

private:
    // The class of a partition mask for the A mask. Throws InternalException
    // "No class could have been determined" for the empty mask.
    icolor_t maskClass(PartitionMask const& p) const;
    // The term of a literal (the negation of the variable's term for a
    // negative literal).
    PTRef litTerm(Lit l) const;
    // Sets the label of the shared variable with index i in a node.
    void setLabel(uint32_t id, int i, icolor_t label);
    int boolAlgorithm() const;

    std::vector<int> varClassTable;
    std::vector<InterpolationNodeData> nodeData;
    Logic& logic;
    SMTConfig const& config;
    PartitionManager& partitionManager;
    ProofGraph const& proofGraph;
    std::unique_ptr<THandler> thandler;
    PartitionMask const aMask; // a copy: callers pass temporaries
    int sharedVars = 0;        // shared indexes handed out
    // The variables of the assumption literals (either sign), for lookups.
    std::vector<bool> assumedVar;
    std::vector<bool> assumedLit; // by literal value
};

} // namespace tallisk
