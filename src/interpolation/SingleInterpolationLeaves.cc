// The single interpolant's leaves: the labelling systems, the partial
// interpolants of original, split and theory clauses, and their
// verification.
#include "foundation/Exceptions.h"
#include "interpolation/SingleInterpolationComputationContext.h"
#include "proof/VerificationUtils.h"
#include "solver/PartitionManager.h"
#include "terms/Logic.h"

#include "config/SMTConfig.h"

#include <iostream>

namespace tallisk {

namespace {

// Indexed by the algorithm number, so the order has to follow the cases of labelLeaf: 0 is the
// McMillan default there, 5 the strong proof-sensitive system.
char const* const systemNames[] = {
    "McMillan", "Pudlak", "McMillan'", "Proof-Sensitive", "Weak Proof-Sensitive", "Strong Proof-Sensitive"};

} // namespace

void SingleInterpolationComputationContext::checkInterAlgo() const {
    int const algo = boolAlgorithm();
    if (algo < 0 || algo > 5) throw ApiException("Please choose 0/1/2/3/4/5 as values for itp_bool_algo");
    if (config.verbosity() >= 1) std::cerr << "# Using " << systemNames[algo] << " for propositional interpolation\n";
}

std::unique_ptr<std::map<SatVar, icolor_t>> SingleInterpolationComputationContext::computePSFunction() const {
    std::map<SatVar, std::pair<long, long>> counts; // shared variable -> occurrences in A leaves, in B leaves
    for (uint32_t id : proofGraph.getLeavesIds()) {
        ProofNode const* n = proofGraph.getNode(id);
        if (n == nullptr || n->type != CLA_ORIG) continue;
        icolor_t const c = getClauseColor(n->clauseRef);
        if (c != I_A && c != I_B) continue;
        for (Lit l : *n->clause) {
            if (sharedIndex(var(l)) < 0) continue;
            auto& entry = counts[var(l)];
            (c == I_A ? entry.first : entry.second)++;
        }
    }
    auto f = std::make_unique<std::map<SatVar, icolor_t>>();
    // A tie goes to B: 3 occurrences in A leaves against 2 in B leaves give A, while 2 against 2
    // give B. A shared variable found in no counted leaf gets no entry, which psIsA later reads as
    // not A.
    for (auto const& [v, n] : counts) (*f)[v] = n.second < n.first ? I_A : I_B;
    return f;
}

void SingleInterpolationComputationContext::labelLeaf(ProofNode const& node, std::map<SatVar, icolor_t> const* f) {
    InterpolationNodeData& d = nodeData[node.id];
    // Cleared first, so that the node ends up with the labels set below and no others. Labelling
    // must precede the leaf's partial interpolant, because getRestrictedNodeClause sorts shared
    // literals by these labels.
    d.aLabels = 0;
    d.bLabels = 0;
    static std::map<SatVar, icolor_t> const none;
    switch (boolAlgorithm()) {
    case 1:
        setLeafPudlakLabeling(node);
        break;
    case 2:
        setLeafMcMillanPrimeLabeling(node);
        break;
    case 3:
        setLeafPSLabeling(node, f != nullptr ? *f : none);
        break;
    case 4:
        setLeafPSWLabeling(node, f != nullptr ? *f : none);
        break;
    case 5:
        setLeafPSSLabeling(node, f != nullptr ? *f : none);
        break;
    default:
        setLeafMcMillanLabeling(node);
    }
}

namespace {

// f(v) is A: a variable without an entry counts as one whose f is not A.
bool psIsA(std::map<SatVar, icolor_t> const& f, SatVar v) {
    auto it = f.find(v);
    return it != f.end() && it->second == I_A;
}

} // namespace

// With shared variables labelled b, an A clause keeps its shared literals in the partial
// interpolant. For an A clause (x or s), x A-local and s shared, the result is s.
void SingleInterpolationComputationContext::setLeafMcMillanLabeling(ProofNode const& node) {
    for (Lit l : *node.clause)
        if (int i = sharedIndex(var(l)); i >= 0) setLabel(node.id, i, I_B);
}

// Label ab matches neither filter of getInterpolantForOriginalClause, so shared literals drop out:
// the A clause (x or s) gives false, and a B clause over B-local and shared variables gives true.
void SingleInterpolationComputationContext::setLeafPudlakLabeling(ProofNode const& node) {
    for (Lit l : *node.clause)
        if (int i = sharedIndex(var(l)); i >= 0) setLabel(node.id, i, I_AB);
}

// The mirror image of the McMillan labels: a B clause (y or s), y B-local and s shared, gives not
// s, and an A clause loses its shared literals.
void SingleInterpolationComputationContext::setLeafMcMillanPrimeLabeling(ProofNode const& node) {
    for (Lit l : *node.clause)
        if (int i = sharedIndex(var(l)); i >= 0) setLabel(node.id, i, I_A);
}

// f picks label a or b per variable. A shared literal thus stays in the partial interpolant of an
// A clause when f is not A, and enters that of a B clause, negated, when f is A.
void SingleInterpolationComputationContext::setLeafPSLabeling(ProofNode const& node,
                                                              std::map<SatVar, icolor_t> const& f) {
    for (Lit l : *node.clause)
        if (int i = sharedIndex(var(l)); i >= 0) setLabel(node.id, i, psIsA(f, var(l)) ? I_A : I_B);
}

// Differs from setLeafPSLabeling where f is not A: the label is ab instead of b, so A clauses no
// longer keep those literals.
void SingleInterpolationComputationContext::setLeafPSWLabeling(ProofNode const& node,
                                                               std::map<SatVar, icolor_t> const& f) {
    for (Lit l : *node.clause)
        if (int i = sharedIndex(var(l)); i >= 0) setLabel(node.id, i, psIsA(f, var(l)) ? I_A : I_AB);
}

// Differs from setLeafPSLabeling where f is A: the label is ab instead of a, so B clauses no
// longer contribute the negations of those literals.
void SingleInterpolationComputationContext::setLeafPSSLabeling(ProofNode const& node,
                                                               std::map<SatVar, icolor_t> const& f) {
    for (Lit l : *node.clause)
        if (int i = sharedIndex(var(l)); i >= 0) setLabel(node.id, i, psIsA(f, var(l)) ? I_AB : I_B);
}

std::vector<Lit> SingleInterpolationComputationContext::getRestrictedNodeClause(ProofNode const& node,
                                                                                icolor_t c) const {
    std::vector<Lit> out;
    for (Lit l : *node.clause) {
        std::size_t const neg = static_cast<std::size_t>(toInt(~l));
        if (neg < assumedLit.size() && assumedLit[neg]) continue;
        // Equality, not a bit test: an ab literal is returned for c AB alone, which is why the
        // verification asks for that colour separately.
        if (getVarColor(node, var(l)) == c) out.push_back(l);
    }
    return out;
}

PTRef SingleInterpolationComputationContext::getInterpolantForOriginalClause(ProofNode const& node,
                                                                             icolor_t clauseColor) const {
    assert(clauseColor == I_A || clauseColor == I_B);
    vec<PTRef> parts;
    if (clauseColor == I_A) {
        for (Lit l : getRestrictedNodeClause(node, I_B)) parts.push(litTerm(l));
        return logic.mkOr(std::move(parts));
    }
    for (Lit l : getRestrictedNodeClause(node, I_A)) parts.push(litTerm(~l));
    return logic.mkAnd(std::move(parts));
}

PTRef SingleInterpolationComputationContext::computePartialInterpolantForOriginalClause(ProofNode const& node) const {
    icolor_t c = getClauseColor(node.clauseRef);
    // A clause belonging to both sides may be credited to either; taking A gives the disjunction
    // of its B literals.
    if (c == I_AB) c = I_A;
    return getInterpolantForOriginalClause(node, c);
}

PTRef SingleInterpolationComputationContext::computePartialInterpolantForSplitClause(ProofNode const& node) const {
    std::vector<Lit> const& lits = *node.clause;
    // A split clause is valid in the theory: it may go to either side whose
    // symbols it uses, and the side its first two literals agree on is
    // taken. Clauses longer than a branch may hold a local literal of the
    // other side too (reads made by the array solver): then the side all
    // literals fit is taken, and with none there is no interpolant to give.
    unsigned first = 3;
    unsigned all = 3;
    // Colours act as bit sets here, so each step keeps the sides that the literals seen so far
    // allow. Classes AB, AB, B give first = AB and all = B: side becomes A, which all rules out,
    // and the clause is then treated as B. Classes A, B give all = 0 and end in the exception.
    for (std::size_t k = 0; k < lits.size(); k++) {
        unsigned const v = getVarClass(var(lits[k]));
        if (k < 2) first &= v;
        all &= v;
    }
    icolor_t const side = first == I_B ? I_B : I_A;
    if ((all & side) != 0) return getInterpolantForOriginalClause(node, side);
    if (all != 0) return getInterpolantForOriginalClause(node, all == I_B ? I_B : I_A);
    throw ApiException(
        "Interpolants of split clauses over local symbols of both partitions are not supported for logic " +
        std::string(thandler->getLogic().getName()));
}

PTRef SingleInterpolationComputationContext::computePartialInterpolantForTheoryClause(ProofNode const& node) {
    if (!thandler->getSolverHandler().interpolates())
        throw ApiException("Interpolants of theory lemmas are not supported for logic " +
                           std::string(thandler->getLogic().getName()));
    backtrackTSolver();
    vec<Lit> negated;
    // The clause is valid in the theory, so the negations of its literals must conflict: for (not
    // p or q) they are p and not q.
    for (Lit l : *node.clause) negated.push(~l);
    // Declared before the assertion, so the handler is backtracked on a throw as well as on
    // return. On return the interpolant is built first, while the conflict is still in place, and
    // the destructor runs afterwards.
    struct Backtrack {
        SingleInterpolationComputationContext& ctx;
        ~Backtrack() { ctx.backtrackTSolver(); }
    } guard{*this};
    bool const consistent = assertLiteralsToTSolver(negated);
    // A false from the assertion already signals the conflict, and the full check is then skipped.
    if (consistent && thandler->check(true) != TheoryCheckResult::Conflict)
        throw InternalException("Asserting negation of theory clause did not result in conflict in theory solver!");
    // A literal labelled ab lies on both sides; the theory gets it as an A
    // literal, since an interpolant of the conflict with it on side A also
    // separates the conflict with it on both (and not every theory
    // interpolator takes AB labels).
    std::map<PTRef, icolor_t> labels;
    for (Lit l : *node.clause) {
        icolor_t const c = getVarColor(node, var(l));
        labels.emplace(thandler->varToTerm(var(l)), c == I_AB ? I_A : c);
    }
    return thandler->getInterpolant(aMask, &labels, partitionManager);
}

void SingleInterpolationComputationContext::initTSolver() {
    for (uint32_t id : proofGraph.getLeavesIds()) {
        ProofNode const* n = proofGraph.getNode(id);
        if (n == nullptr || n->type != CLA_THEORY) continue;
        for (Lit l : *n->clause) thandler->declareAtom(thandler->varToTerm(var(l)));
    }
}

bool SingleInterpolationComputationContext::assertLiteralsToTSolver(vec<Lit> const& lits) {
    return thandler->assertLits(lits);
}

void SingleInterpolationComputationContext::backtrackTSolver() { thandler->backtrack(-1); }

// The node's partial interpolant must already be stored in nodeData, since both checks read it
// from there.
void SingleInterpolationComputationContext::verifyPartialInterpolant(ProofNode const& node) {
    bool const talk = config.verbosity() != 0;
    if (talk) std::cout << "; Verifying partial interpolant\n";
    if (!verifyPartialInterpolantA(node)) throw InternalException("Partial interpolant soundness does not hold for A");
    if (!verifyPartialInterpolantB(node)) throw InternalException("Partial interpolant soundness does not hold for B");
    if (talk) std::cout << "; Partial interpolant is sound\n";
}

// With the McMillan labels and the A clause (x or s), D_A is x and the partial interpolant is s: A
// and not x implies s, because A contains the clause. When no literal qualifies, the disjunction
// is false and the premise is A itself.
bool SingleInterpolationComputationContext::verifyPartialInterpolantA(ProofNode const& node) {
    PTRef const a = partitionManager.getPartition(aMask, PartitionManager::part::A);
    vec<PTRef> d;
    for (Lit l : getRestrictedNodeClause(node, I_A)) d.push(litTerm(l));
    for (Lit l : getRestrictedNodeClause(node, I_AB)) d.push(litTerm(l));
    PTRef const premise = logic.mkAnd(a, logic.mkNot(logic.mkOr(std::move(d))));
    return VerificationUtils(logic).impliesInternal(premise, nodeData[node.id].partialInterpolant);
}

// For the same clause D_B is s, so B and not s has to imply not s, which holds. Literals labelled
// ab enter the premises of both checks.
bool SingleInterpolationComputationContext::verifyPartialInterpolantB(ProofNode const& node) {
    PTRef const b = partitionManager.getPartition(aMask, PartitionManager::part::B);
    vec<PTRef> d;
    for (Lit l : getRestrictedNodeClause(node, I_B)) d.push(litTerm(l));
    for (Lit l : getRestrictedNodeClause(node, I_AB)) d.push(litTerm(l));
    PTRef const premise = logic.mkAnd(b, logic.mkNot(logic.mkOr(std::move(d))));
    return VerificationUtils(logic).impliesInternal(premise, logic.mkNot(nodeData[node.id].partialInterpolant));
}

} // namespace tallisk
