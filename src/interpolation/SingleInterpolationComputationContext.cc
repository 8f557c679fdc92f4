// The single interpolant: classes, the walk over the proof and the inner
// nodes. Leaves are in SingleInterpolationLeaves.cc.
#include "interpolation/SingleInterpolationComputationContext.h"

#include "cnf/TermMapper.h"
#include "config/SMTConfig.h"
#include "foundation/Exceptions.h"
#include "solver/PartitionManager.h"
#include "solver/Theory.h"
#include "terms/Logic.h"

#include <cassert>
#include <iostream>
#include <set>
#include <string>

namespace tallisk {

namespace {

bool hasBit(mpz_class const& m, int i) { return mpz_tstbit(m.get_mpz_t(), static_cast<mp_bitcnt_t>(i)) != 0; }

} // namespace

SingleInterpolationComputationContext::SingleInterpolationComputationContext(SMTConfig const& config, Theory& theory,
                                                                             TermMapper& termMapper,
                                                                             PartitionManager& partitionManager,
                                                                             ProofGraph const& proofGraph,
                                                                             PartitionMask const& aMask)
    : logic(theory.getLogic()), config(config), partitionManager(partitionManager), proofGraph(proofGraph),
      thandler(std::make_unique<THandler>(theory, termMapper)), aMask(aMask) {
    nodeData.resize(proofGraph.getGraphSize());
    // Filled before the class loop below because getVarClass consults assumedVar.
    for (Lit l : proofGraph.getAssumedLiterals()) {
        auto const v = static_cast<std::size_t>(var(l));
        auto const x = static_cast<std::size_t>(toInt(l));
        if (assumedVar.size() <= v) assumedVar.resize(v + 1, false);
        if (assumedLit.size() <= x + 1) assumedLit.resize(x + 2, false);
        assumedVar[v] = true;
        assumedLit[x] = true;
    }
    std::set<SatVar> const& vars = proofGraph.getProofVariables();
    varClassTable.assign(vars.empty() ? 0 : static_cast<std::size_t>(*vars.rbegin()) + 1, -3);
    for (SatVar v : vars) {
        icolor_t const c = getVarClass(v);
        // Entries encode the class: -1 for A, -2 for B, a consecutive index from sharedVars for a
        // shared variable, and -3 for numbers that are no proof variable. The index is the
        // variable's bit position in a node's aLabels and bLabels, so the label sets grow with the
        // number of shared variables and not with the largest variable number.
        varClassTable[static_cast<std::size_t>(v)] = c == I_A ? -1 : c == I_B ? -2 : sharedVars++;
    }
    initTSolver();
}

SingleInterpolationComputationContext::~SingleInterpolationComputationContext() = default;

// With aMask 0011, a p of 0010 is I_A, 0100 is I_B and 0110 is I_AB. An empty p has no side, and
// the method throws.
icolor_t SingleInterpolationComputationContext::maskClass(PartitionMask const& p) const {
    bool const inA = (p & aMask) != 0;
    bool const inB = (p & ~aMask) != 0;
    if (inA && inB) return I_AB;
    if (inA) return I_A;
    if (inB) return I_B;
    throw InternalException("No class could have been determined");
}

// An assumed variable counts as shared before any partition lookup, because it may have no
// partition at all. For any other variable a missing entry ends in the exception of maskClass.
icolor_t SingleInterpolationComputationContext::getVarClass(SatVar v) const {
    if (v >= 0 && static_cast<std::size_t>(v) < assumedVar.size() && assumedVar[static_cast<std::size_t>(v)])
        return I_AB;
    PTRef const t = thandler->varToTerm(v);
    PartitionInfo const& info = partitionManager.getPartitionInfo();
    // Looked up without inserting: a term of no partition has the empty mask.
    if (!info.hasIPartitions(t)) return maskClass(PartitionMask(0));
    return maskClass(partitionManager.getIPartitions(t));
}

icolor_t SingleInterpolationComputationContext::getClauseColor(ClauseRef c) const {
    return maskClass(partitionManager.getClausePartitions(c));
}

// Answers -1 for A, B and non-proof variables alike, so callers must test the result before using
// it as a bit number.
int SingleInterpolationComputationContext::sharedIndex(SatVar v) const {
    if (v < 0 || static_cast<std::size_t>(v) >= varClassTable.size()) return -1;
    int const entry = varClassTable[static_cast<std::size_t>(v)];
    return entry >= 0 ? entry : -1;
}

// The colour belongs to the variable in this node, not to the variable itself: the same shared
// variable can be I_A in one clause and I_AB in a resolvent that unites two differently labelled
// antecedents.
icolor_t SingleInterpolationComputationContext::getSharedVarColorInNode(SatVar v, ProofNode const& node) const {
    int const i = sharedIndex(v);
    InterpolationNodeData const& d = nodeData[node.id];
    bool const a = i >= 0 && hasBit(d.aLabels, i);
    bool const b = i >= 0 && hasBit(d.bLabels, i);
    if (a && b) return I_AB;
    if (a) return I_A;
    if (b) return I_B;
    throw InternalException("Variable " + std::to_string(v) + " has no color in clause " + std::to_string(node.id));
}

icolor_t SingleInterpolationComputationContext::getVarColor(ProofNode const& node, SatVar v) const {
    if (v >= 0 && static_cast<std::size_t>(v) < varClassTable.size()) {
        int const entry = varClassTable[static_cast<std::size_t>(v)];
        if (entry == -1) return I_A;
        if (entry == -2) return I_B;
        if (entry >= 0) return getSharedVarColorInNode(v, node);
    }
    // A variable that is no pivot (found only in clauses left over from a
    // transformation): its class decides, and a shared one has no label.
    icolor_t const c = getVarClass(v);
    if (c == I_A || c == I_B) return c;
    return getSharedVarColorInNode(v, node);
}

// i must be a real shared index, not the -1 of sharedIndex, which the cast would turn into a huge
// bit number. Bits are only added here, so labelling I_A and later I_B reads back as I_AB.
void SingleInterpolationComputationContext::setLabel(uint32_t id, int i, icolor_t label) {
    InterpolationNodeData& d = nodeData[id];
    if (label & I_A) mpz_setbit(d.aLabels.get_mpz_t(), static_cast<mp_bitcnt_t>(i));
    if (label & I_B) mpz_setbit(d.bLabels.get_mpz_t(), static_cast<mp_bitcnt_t>(i));
}

PTRef SingleInterpolationComputationContext::litTerm(Lit l) const {
    PTRef const t = thandler->varToTerm(var(l));
    return sign(l) ? logic.mkNot(t) : t;
}

int SingleInterpolationComputationContext::boolAlgorithm() const {
    return config.getIntOption(SMTConfig::o_itp_bool_alg, 0);
}

// Also fills in the node's own label sets as a side effect, so it has to run for every inner node,
// antecedents first. Because the sets are united, a shared pivot labelled I_A on one side and I_B
// on the other resolves as AB.
SingleInterpolationComputationContext::PivotColor
SingleInterpolationComputationContext::getPivotColor(ProofNode const& node) {
    InterpolationNodeData& d = nodeData[node.id];
    InterpolationNodeData const& d1 = nodeData[node.ant1->id];
    InterpolationNodeData const& d2 = nodeData[node.ant2->id];
    d.aLabels = d1.aLabels | d2.aLabels;
    d.bLabels = d1.bLabels | d2.bLabels;
    SatVar const p = node.pivot;
    PivotColor colour;
    int const i = sharedIndex(p);
    if (i >= 0) {
        icolor_t const c = getSharedVarColorInNode(p, node);
        colour = c == I_A ? PivotColor::A : c == I_B ? PivotColor::B : PivotColor::AB;
        // The resolvent no longer contains the pivot, so its bits are dropped, but only after the
        // colour has been read from them. Leaving them set would carry a stale label into later
        // resolvents.
        mpz_clrbit(d.aLabels.get_mpz_t(), static_cast<mp_bitcnt_t>(i));
        mpz_clrbit(d.bLabels.get_mpz_t(), static_cast<mp_bitcnt_t>(i));
    } else {
        icolor_t const c = getVarColor(node, p);
        colour = c == I_A ? PivotColor::A : c == I_B ? PivotColor::B : PivotColor::AB;
    }
    // Comes last to override the colour found above: assumed variables are classed I_AB and would
    // otherwise be resolved as ordinary shared pivots.
    if (p >= 0 && static_cast<std::size_t>(p) < assumedVar.size() && assumedVar[static_cast<std::size_t>(p)])
        colour = PivotColor::Assumption;
    return colour;
}

PTRef SingleInterpolationComputationContext::compInterpLabelingInner(ProofNode const& node) {
    PTRef const i1 = nodeData[node.ant1->id].partialInterpolant;
    PTRef const i2 = nodeData[node.ant2->id].partialInterpolant;
    assert(i1 != PTRef::Undef && i2 != PTRef::Undef);
    PivotColor const colour = getPivotColor(node);
    switch (colour) {
    case PivotColor::Assumption: {
        Lit const positive = mkLit(node.pivot);
        // In the shared case below, ant1 goes with p and ant2 with not p. If p is the assumed
        // literal, ant2 is the antecedent it cuts not p from, so i2 is kept; otherwise i1 is.
        return proofGraph.isAssumedLiteral(positive) ? i2 : i1;
    }
    // With i1 false and i2 some q, an A pivot gives q while a B pivot gives false.
    case PivotColor::A:
        return logic.mkOr(i1, i2);
    case PivotColor::B:
        return logic.mkAnd(i1, i2);
    case PivotColor::AB:
        break;
    }
    PTRef const p = thandler->varToTerm(node.pivot);
    PTRef const falseTerm = logic.getTerm_false();
    PTRef const trueTerm = logic.getTerm_true();
    // Both forms mean i2 when p is true and i1 when it is false. With i1 false the alternative
    // amounts to i2 and p, while the default would be p and (i2 or not p).
    if (config.getIntOption(SMTConfig::o_proof_alternative_inter, 0) == 1 &&
        ((i1 == falseTerm && i2 != trueTerm) || (i2 == falseTerm && i1 != trueTerm)))
        return logic.mkOr(logic.mkAnd(i1, logic.mkNot(p)), logic.mkAnd(i2, p));
    return logic.mkAnd(logic.mkOr(i1, p), logic.mkOr(i2, logic.mkNot(p)));
}

PTRef SingleInterpolationComputationContext::produceSingleInterpolant() {
    checkInterAlgo();
    // Antecedents come before their resolvents, so an inner node finds both partial interpolants
    // and both label sets ready.
    std::vector<uint32_t> const order = proofGraph.topolSortingTopDown();
    int const verbosity = config.verbosity();
    if (verbosity >= 1) std::cerr << "; Generating interpolant " << std::endl;
    int const algo = boolAlgorithm();
    std::unique_ptr<std::map<SatVar, icolor_t>> f;
    if (algo == 3 || algo == 4 || algo == 5) f = computePSFunction();
    // Level 1 checks only the final interpolant, in InterpolationContext; from level 2 on, the
    // leaves are checked here as well.
    bool const certify = config.getIntOption(SMTConfig::o_certify_inter, 0) > 1;

    // A node's labels are read only by its resolvents: once the last one has
    // been computed they are released, so that the label sets of a large
    // proof are not all held at once.
    std::vector<uint32_t> pendingUses(nodeData.size(), 0);
    // Counts the uses that still need each node's labels. A clause used by three different
    // resolvents keeps its labels until the third has been computed.
    for (uint32_t id : order) {
        ProofNode const* n = proofGraph.getNode(id);
        if (!n->isLeaf()) {
            pendingUses[n->ant1->id]++;
            pendingUses[n->ant2->id]++;
        }
    }
    auto release = [&](uint32_t id) {
        if (--pendingUses[id] == 0) {
            // Swapping with a temporary gives the number's memory back at once, which assigning
            // zero would not do. The partial interpolant stays in place.
            mpz_class().swap(nodeData[id].aLabels);
            mpz_class().swap(nodeData[id].bLabels);
        }
    };

    for (uint32_t id : order) {
        ProofNode const& n = *proofGraph.getNode(id);
        InterpolationNodeData& d = nodeData[id];
        if (!n.isLeaf()) {
            d.partialInterpolant = compInterpLabelingInner(n);
            release(n.ant1->id);
            if (n.ant2->id != n.ant1->id) release(n.ant2->id);
            continue;
        }
        if (n.type != CLA_ORIG && n.type != CLA_THEORY && n.type != CLA_ASSUMPTION && n.type != CLA_SPLIT)
            throw InternalException("; Leaf node with non-leaf clause type");
        labelLeaf(n, f.get());
        switch (n.type) {
        case CLA_ORIG:
            d.partialInterpolant = computePartialInterpolantForOriginalClause(n);
            break;
        case CLA_THEORY:
            d.partialInterpolant = computePartialInterpolantForTheoryClause(n);
            break;
        case CLA_SPLIT:
            d.partialInterpolant = computePartialInterpolantForSplitClause(n);
            break;
        default:
            // An assumption contributes true, and the Assumption case of compInterpLabelingInner
            // then passes over it in favour of the other antecedent. The continue belongs to the
            // enclosing loop and so skips the check below.
            d.partialInterpolant = logic.getTerm_true();
            continue;
        }
        if (certify) verifyPartialInterpolant(n);
    }
    PTRef const itp = nodeData[proofGraph.getRoot()].partialInterpolant;
    if (verbosity != 0) {
        int nBool = 0;
        int nEq = 0;
        int nUF = 0;
        int nIF = 0;
        logic.collectStats(itp, nBool, nEq, nUF, nIF);
        std::cerr << "; Number of boolean connectives: " << nBool << '\n'
                  << "; Number of equalities: " << nEq << '\n'
                  << "; Number of uninterpreted functions: " << nUF << '\n'
                  << "; Number of interpreted functions: " << nIF << '\n';
        if (verbosity >= 2) std::cout << "; Interpolant:\n" << logic.printTerm_(itp, false, false) << '\n';
    }
    return itp;
}

} // namespace tallisk
