/*
 * Turns one resolution proof into a graph and reads interpolants off it for any number of
 * partition masks. Construction does the work that requests share: it builds the graph, rejects a
 * proof resting on retired partitions and then gives pivots their partitions, in that order. Each
 * request runs a fresh single-interpolant computation over the shared graph, checks the result if
 * asked, puts terms in place of purification variables and simplifies last. Path requests are a
 * chain of single ones, with neighbours compared when certification is on.
 */
#include "interpolation/InterpolationContext.h"

#include "cnf/TermMapper.h"
#include "config/SMTConfig.h"
#include "foundation/Exceptions.h"
#include "interpolation/SingleInterpolationComputationContext.h"
#include "proof/VerificationUtils.h"
#include "solver/PartitionManager.h"
#include "solver/Theory.h"
#include "solver/preprocess/BoolRewriting.h"
#include "terms/Logic.h"
#include "terms/Substitutor.h"

#include <cstring>
#include <iostream>
#include <stdexcept>
#include <unordered_set>
#include <vector>

namespace tallisk {

InterpolationContext::InterpolationContext(SMTConfig& config, Theory& theory, TermMapper& termMapper,
                                           ResolutionProof const& proof, PartitionManager& partitionManager)
    : config(config), theory(theory), termMapper(termMapper), logic(theory.getLogic()),
      partitionManager(partitionManager) {
    // The graph comes first because both checks below walk it. The check for popped assertions
    // precedes the partition repair, so a refused proof throws before the repair adds partitions
    // to the shared partition manager.
    proofGraph = std::make_unique<ProofGraph>(config, logic, termMapper);
    proofGraph->buildProofGraph(proof);
    ensureProofOfCurrentAssertions();
    ensureNoLiteralsWithoutPartition();
    if (config.getIntOption(SMTConfig::o_proof_reduce, 0) != 0) reduceProofGraph();
    if (config.getIntOption(SMTConfig::o_interpolant_cnf, 0) > 0) transformProofForCNFInterpolants();
}

InterpolationContext::~InterpolationContext() = default;

void InterpolationContext::ensureProofOfCurrentAssertions() {
    // A proof kept from before a pop may rest on clauses of popped
    // assertions; interpolants read off it would separate formulas that are
    // no longer asserted. The units of true and not false belong to every
    // answer.
    PartitionMask const& retired = partitionManager.getFlaPartitionMap().getRetired();
    if (retired == 0) return;
    PTRef const trueTerm = logic.getTerm_true();
    PTRef const falseTerm = logic.getTerm_false();
    for (uint32_t id : proofGraph->getLeavesIds()) {
        ProofNode const* n = proofGraph->getNode(id);
        if (n == nullptr || n->type != CLA_ORIG) continue;
        if (n->clause->size() == 1) {
            PTRef const t = termMapper.varToTerm(var((*n->clause)[0]));
            if (t == trueTerm || t == falseTerm) continue;
        }
        // A clause passes if at least one of its partitions is still live. With retired 0110, a
        // clause of 0010 leaves 0 and throws, while one of 1010 leaves 1000 and stays; a clause
        // with an empty mask throws too.
        if ((partitionManager.getClausePartitions(n->clauseRef) & ~retired) == 0)
            throw ApiException("Interpolation context cannot be created if solver is not in UNSAT state");
    }
}

void InterpolationContext::ensureNoLiteralsWithoutPartition() {
    std::vector<int> orphans;
    PartitionInfo& info = partitionManager.getPartitionInfo();
    for (SatVar v : proofGraph->getProofVariables()) {
        PTRef const t = termMapper.varToTerm(v);
        if (info.hasIPartitions(t) && info.getIPartitions(t) != 0) continue;
        // Either polarity of an assumed literal exempts its variable:
        // SingleInterpolationComputationContext classes such variables as I_AB without consulting
        // their partitions.
        if (proofGraph->isAssumedLiteral(mkLit(v)) || proofGraph->isAssumedLiteral(~mkLit(v))) continue;
        PartitionMask const allowed = partitionManager.computeAllowedPartitions(t);
        if (allowed != 0)
            partitionManager.addIPartitions(t, allowed);
        else
            orphans.push_back(v);
    }
    // Elimination runs once, after the loop, because it reworks the graph whose variables the loop
    // is iterating over.
    if (!orphans.empty()) proofGraph->eliminateNoPartitionTheoryVars(orphans);
}

void InterpolationContext::reduceProofGraph() { proofGraph->transfProofForReduction(); }

void InterpolationContext::transformProofForCNFInterpolants() { throw std::logic_error("Not supported at the moment"); }

uint32_t InterpolationContext::getPartitionLimit() const {
    return partitionManager.getFlaPartitionMap().getIndexLimit();
}

void InterpolationContext::printProofDotty() { proofGraph->printProofGraph(); }

void InterpolationContext::getSingleInterpolant(vec<PTRef>& out, PartitionMask const& mask) {
    PTRef itp;
    {
        SingleInterpolationComputationContext single(config, theory, termMapper, partitionManager, *proofGraph, mask);
        itp = single.produceSingleInterpolant();
    }
    if (config.getIntOption(SMTConfig::o_certify_inter, 0) >= 1) {
        // The check sees itp as the proof yields it, before purification variables are replaced.
        // Its verdict is only printed, and only with nonzero verbosity; the interpolant is
        // appended either way.
        bool const sound = verifyInterpolant(itp, mask);
        if (config.verbosity() != 0)
            std::cout << (sound ? "; Final interpolant is sound" : "; Final interpolant is NOT sound") << '\n';
    }
    itp = withPurifiedTerms(itp);
    if (config.getIntOption(SMTConfig::o_simplify_inter, 0) > 0) itp = simplifyInterpolant(itp);
    out.push(itp);
}

namespace {

bool isPurificationVariable(Logic const& logic, PTRef t) {
    return logic.isVar(t) && std::strncmp(logic.getSymName(logic.getSymRef(t)), ".purify_", 8) == 0;
}

// The ".purify_" variables below root.
std::vector<PTRef> purificationVariables(Logic const& logic, PTRef root) {
    std::vector<PTRef> found;
    // Terms share subterms, so seen keeps each one from being stacked twice; the result therefore
    // has no duplicates. The explicit stack keeps deep terms off the call stack.
    std::unordered_set<PTRef, PTRefHash> seen{root};
    std::vector<PTRef> stack{root};
    while (!stack.empty()) {
        PTRef const t = stack.back();
        stack.pop_back();
        if (isPurificationVariable(logic, t)) found.push_back(t);
        for (PTRef a : logic.getPterm(t))
            if (seen.insert(a).second) stack.push_back(a);
    }
    return found;
}

} // namespace

PTRef InterpolationContext::withPurifiedTerms(PTRef itp) {
    // The search, and so the proof, sees the variables that preprocessing
    // names terms by; they are no symbols of the user's. Each is defined by
    // an equality (= t v) among the top-level conjuncts of every assertion
    // it was made for, as preprocessed, so both sides give v the same t, and
    // the interpolant with t in place of v still separates them.
    if (purificationVariables(logic, itp).empty()) return itp;
    SubstitutionMap terms;
    std::unordered_set<PTRef, PTRefHash> seen;
    std::vector<PTRef> stack;
    for (PTRef f : partitionManager.getFlaPartitionMap().get_derived_flas()) stack.push_back(f);
    while (!stack.empty()) {
        PTRef const t = stack.back();
        stack.pop_back();
        if (!seen.insert(t).second) continue;
        // Only conjunctions are opened: an equality below any other connective is not asserted on
        // its own and so defines nothing.
        if (logic.isAnd(t)) {
            for (PTRef a : logic.getPterm(t)) stack.push_back(a);
            continue;
        }
        if (!logic.isEquality(t) || logic.getPterm(t).size() != 2) continue;
        PTRef const x = logic.getPterm(t)[0];
        PTRef const y = logic.getPterm(t)[1];
        // The variable may stand on either side of the equality. The has test keeps the first
        // definition met when several conjuncts define the same variable.
        if (isPurificationVariable(logic, y) && !terms.has(y)) terms.insert(y, x);
        if (isPurificationVariable(logic, x) && !terms.has(x)) terms.insert(x, y);
    }
    // A named term may hold names of its own arguments: substitute until
    // none is left, or none has a definition.
    for (int round = 0; round < 64; round++) {
        // With v1 defined as f(v2) and v2 as a, an interpolant over v1 can need one round to reach
        // f(v2) and another to reach f(a). The loop stops early once no remaining variable has a
        // definition, and the bound of 64 rounds ends it even if definitions refer to each other
        // in a circle.
        std::vector<PTRef> const left = purificationVariables(logic, itp);
        bool defined = false;
        for (PTRef v : left) defined |= terms.has(v);
        if (!defined) break;
        itp = Substitutor(logic, terms).rewrite(itp);
    }
    return itp;
}

void InterpolationContext::getSingleInterpolant(std::vector<PTRef>& out, PartitionMask const& mask) {
    vec<PTRef> one;
    getSingleInterpolant(one, mask);
    out.push_back(one[0]);
}

bool InterpolationContext::getPathInterpolants(vec<PTRef>& out, std::vector<PartitionMask> const& masks) {
    if (masks.empty()) return true;
    bool result = true;
    getSingleInterpolant(out, masks[0]);
    bool const certify = config.getIntOption(SMTConfig::o_certify_inter, 0) >= 1;
    for (std::size_t k = 1; k < masks.size(); k++) {
        getSingleInterpolant(out, masks[k]);
        if (!certify) continue;
        PTRef const i1 = out[out.size() - 2];
        PTRef const i2 = out[out.size() - 1];
        // For growing masks the exclusive or is just the set of added partitions: 0011 after 0001
        // gives 0010. A mask that drops a partition would put that one into m as well.
        PartitionMask const moved = masks[k] ^ masks[k - 1];
        PTRef const m = logic.mkAnd(partitionManager.getPartitions(moved));
        if (VerificationUtils(logic).impliesInternal(logic.mkAnd(i1, m), i2)) continue;
        // A failed pair does not stop the loop: the remaining interpolants are still computed and
        // appended, so a normal return has added one per mask whatever its value.
        result = false;
        std::cerr << "; Path interpolation does not hold for:\n"
                  << "First interpolant: " << logic.printTerm_(i1, false, false) << '\n'
                  << "Moved partitions: " << logic.printTerm_(m, false, false) << '\n'
                  << "Second interpolant: " << logic.printTerm_(i2, false, false) << '\n';
    }
    return result;
}

bool InterpolationContext::verifyInterpolant(PTRef itp, PartitionMask const& mask) const {
    PTRef const a = partitionManager.getPartition(mask, PartitionManager::part::A);
    PTRef const b = partitionManager.getPartition(mask, PartitionManager::part::B);
    return VerificationUtils(logic).verifyInterpolantInternal(a, b, itp);
}

PTRef InterpolationContext::simplifyInterpolant(PTRef itp) const {
    if (!logic.isBooleanOperator(itp) || logic.isNot(itp)) return itp;
    int const level = config.getIntOption(SMTConfig::o_simplify_inter, 0);
    if (level <= 0) return itp;
    // Level 4 differs from level 3 only in the flattening: it uses the aggressive arity rewriting
    // instead of the classic one before the same simplification.
    if (level == 4) return simplifyUnderAssignment_Aggressive(rewriteMaxArityAggresive(logic, itp), logic);
    bool const talk = config.verbosity() >= 2;
    if (talk) std::cout << "Itp before rewriting max arity: \n" << logic.printTerm_(itp, false, false) << "\n\n";
    PTRef const flat = rewriteMaxArityClassic(logic, itp);
    if (level == 2 || level == 3) {
        if (talk)
            std::cout << "Itp before aggressive simplifying: \n" << logic.printTerm_(flat, false, false) << "\n\n";
        return level == 2 ? simplifyUnderAssignment(logic, flat) : simplifyUnderAssignment_Aggressive(flat, logic);
    }
    // Reached by level 1 and by any level above 4, for which flattening is the whole
    // simplification.
    return flat;
}

} // namespace tallisk
