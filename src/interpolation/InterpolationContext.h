// InterpolationContext: Craig interpolants over the partitions of the
// assertions, from the resolution proof of an unsatisfiable check.
//
// The context turns the proof into a proof graph once, in its constructor,
// prepares it (every pivot gets a partition or leaves the proof; reduction
// under ":proof-reduce"), and then answers any number of requests. A single
// interpolant separates the assertions whose partition bits are in a mask
// (side A) from the others (side B): A implies it, it is inconsistent with B,
// and it speaks only of symbols of both. A sequence of growing masks gives
// path interpolants, each implied by the previous one together with the
// assertions the mask adds. Results can be checked with a separate solver
// (":certify-interpolants") and simplified (":simplify-interpolants").
//
// The context refers to the solver's configuration, theory, term mapper and
// partition manager, which must outlive it; it owns its graph.
#pragma once

#include "foundation/Vec.h"
#include "proof/ProofGraph.h"
#include "terms/pterms/PTRef.h"
#include "theory/InterpolationTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tallisk {

class Logic;
class PartitionManager;
class ResolutionProof;
class SMTConfig;
class TermMapper;
class Theory;

class InterpolationContext {
public:
    // Builds and prepares the graph of proof. Throws what building, checking
    // and reducing the graph throw, std::logic_error "Not supported at the
    // moment" under ":cnf-interpolants", and ApiException "Interpolation
    // context cannot be created if solver is not in UNSAT state" for a proof
    // that rests on popped assertions.
    InterpolationContext(SMTConfig& config, Theory& theory, TermMapper& termMapper, ResolutionProof const& proof,
                         PartitionManager& partitionManager);
    InterpolationContext(InterpolationContext const&) = delete;
    InterpolationContext& operator=(InterpolationContext const&) = delete;
    ~InterpolationContext();

    // Appends the interpolant of mask. Throws ApiException for a bad
    // ":interpolation-bool-algorithm", InternalException for a broken
    // colouring, and what the theory handler throws for a theory leaf.
    void getSingleInterpolant(vec<PTRef>& out, PartitionMask const& mask);
    void getSingleInterpolant(std::vector<PTRef>& out, PartitionMask const& mask);
    // Appends one interpolant per mask; false when ":certify-interpolants"
    // found two consecutive ones that do not form a path (reported on
    // standard error), true otherwise and for no masks.
    bool getPathInterpolants(vec<PTRef>& out, std::vector<PartitionMask> const& masks);
    // Whether itp is an interpolant of the two sides of mask, decided by a
    // separate solver.
    bool verifyInterpolant(PTRef itp, PartitionMask const& mask) const;
    // itp rewritten by the level of ":simplify-interpolants"; an atom or a
    // negation is returned unchanged.
    PTRef simplifyInterpolant(PTRef itp) const;
    // itp with every ".purify_" variable of preprocessing replaced by the
    // term the preprocessed assertions define it as; itp itself when it has
    // none.
    PTRef withPurifiedTerms(PTRef itp);
    // Writes the graph to "proof.dot".
    void printProofDotty();
    // Reduces the graph (":proof-reduce").
    void reduceProofGraph();
    // Throws std::logic_error "Not supported at the moment".
    void transformProofForCNFInterpolants();
    // Gives every pivot without partition the partitions its variables have
    // in common; those left without any leave the pivots.
    void ensureNoLiteralsWithoutPartition();

    ProofGraph const& getProofGraph() const { return *proofGraph; }
    // One more than the largest partition index the solver gave a formula.
    uint32_t getPartitionLimit() const;

private:
    // Throws ApiException "Interpolation context cannot be created if solver
    // is not in UNSAT state" when an input clause of the proof comes only
    // from popped assertions: the answer no longer stands.
    void ensureProofOfCurrentAssertions();

    SMTConfig& config;
    Theory& theory;
    TermMapper& termMapper;
    Logic& logic;
    PartitionManager& partitionManager;
    std::unique_ptr<ProofGraph> proofGraph;
};

} // namespace tallisk
