// The proof reduction driver: the compression scheme over the passes and the
// rule-based ReduceAndExpose, its settings, statistics and dot output.
#include "config/SMTConfig.h"
#include "foundation/Exceptions.h"
#include "proof/ProofGraph.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

namespace tallisk {

namespace {

// printf-style text.
template <class... Args> std::string format(char const* fmt, Args... args) {
    // The first call writes nothing and returns the length the text needs; a negative return,
    // meaning an encoding error, ends in an empty string.
    int const n = std::snprintf(nullptr, 0, fmt, args...);
    std::string s(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    // The size passed is one more than the string's length because snprintf also writes a
    // terminator, which lands on the null that std::string already keeps at its end.
    if (n > 0) std::snprintf(s.data(), s.size() + 1, fmt, args...);
    return s;
}

// Percentage change against the earlier count: 200 nodes down to 150 give (150 - 200) / 200 * 100
// = -25. The parameters are doubles, so integer counts are divided without truncation.
double variation(double before, double after) { return (after - before) / before * 100; }

} // namespace

// Validates the settings before any pass touches the graph, then runs the enabled passes in global
// iterations and returns the difference of two userCpuTime readings around them. solvingTime
// matters only when the ratio is above zero, where it scales the time budget.
double ProofGraph::doReduction(double solvingTime) {
    int const verbosity = config.verbosity();
    bool const lowerUnits = config.getIntOption(SMTConfig::o_proof_push_units, 1) > 0;
    bool const hashing = config.getIntOption(SMTConfig::o_proof_struct_hash, 1) > 0;
    bool const recyclePivots = config.getIntOption(SMTConfig::o_proof_rec_piv, 1) > 0;
    bool const reduceExpose = config.getIntOption(SMTConfig::o_proof_transf_trav, 1) > 0;
    int const traversals = config.getIntOption(SMTConfig::o_proof_num_graph_traversals, 3);
    double const ratio = config.proof_reduction_ratio;
    double const time = config.proof_reduction_time;
    bool const budgeted = ratio > 0 || time > 0;

    // The rule pass accepts one kind of limit at a time. The traversal count defaults to 3, so a
    // ratio or a time gets through only if that option is set to 0 or below as well. With the rule
    // pass switched off, no combination is refused.
    if (reduceExpose &&
        ((ratio > 0 && time > 0) || (budgeted && traversals > 0) || (ratio == 0 && time == 0 && traversals == 0)))
        throw ApiException("Please set either ratio or time for reduction or number of proof traversals");
    int const iterations = config.getIntOption(SMTConfig::o_proof_red_trans, 2);
    if (iterations == 0) throw ApiException("Please set number of global reduction loops to at least 1");
    // A ratio is relative and a time absolute: solvingTime 40 with ratio 0.5 gives a budget of 20,
    // while time 15 gives 15.
    double const budget = ratio > 0 ? solvingTime * ratio : (time > 0 ? time : 0.0);

    if (verbosity >= 1) {
        std::cerr << "# Compressing proof, " << iterations << " global iteration(s) \n";
        if (lowerUnits) std::cerr << "# preceded by LowerUnits\n";
        std::cerr << "# Each global iteration consists of: \n";
        if (hashing) std::cerr << "# StructuralHashing\n";
        if (recyclePivots) std::cerr << "# RecyclePivotsWithIntersection\n";
        if (reduceExpose) {
            if (budgeted)
                std::cerr << "# ReduceAndExpose with overall timeout " << budget << " sec(s) \n";
            else if (traversals >= 1)
                std::cerr << "# ReduceAndExpose with " << traversals << " graph traversal(s) \n";
        }
        std::cerr << "#\n";
    }

    // The policy only picks between the two contexts of a node; transformTraversals then applies
    // the rule.
    RulePolicy const policy = [this](RuleContext& c1, RuleContext& c2) {
        return handleRuleApplicationForReduction(c1, c2);
    };
    double const start = userCpuTime();
    if (lowerUnits) recycleUnits();
    for (int i = 1; i <= iterations; i++) {
        if (verbosity >= 1) std::cerr << "# Global iteration " << i << "\n";
        double const t0 = userCpuTime();
        // The mode changes just the order of the two passes; each still runs at most once per
        // iteration, and only if its option is on.
        if (config.proof_loop_mode > 0) {
            if (recyclePivots) recyclePivotsIter();
            if (hashing) proofPostStructuralHashing();
        } else {
            if (hashing) proofPostStructuralHashing();
            if (recyclePivots) recyclePivotsIter();
        }
        double const t1 = userCpuTime();
        // The rule pass sits between iterations, so the last iteration ends with the other two
        // passes working on the graph the rules left. With the default of 2 iterations it runs
        // once, and with 1 it does not run.
        if (reduceExpose && i < iterations) {
            if (budgeted) {
                double const remaining = budget - (t1 - t0);
                if (remaining > 0) transformTraversals(remaining, -1, true, policy, false, true);
            } else if (traversals == -1) {
                // Until a traversal shrinks the graph no more: swaps alone
                // may never stop.
                transformTraversals(-1.0, -1, true, policy, true, true);
            } else {
                // A negative count other than -1, such as -2, leads to no traversal, because
                // transformTraversals reads it as a limit of zero.
                transformTraversals(-1.0, traversals, true, policy, false, true);
            }
        }
    }
    return userCpuTime() - start;
}

// Builds the proof graph, reduces it, optionally checks, reports and draws it, and empties it
// again. A false result means only that the requested dot file could not be opened or written; the
// reduction has been carried out all the same.
bool ProofGraph::transfProofForReduction() {
    int const verbosity = config.verbosity();
    // Seeded before any pass makes a random choice, so the same option value starts each reduction
    // from the same random state.
    setRandomSeed(static_cast<uint32_t>(config.getIntOption(SMTConfig::o_random_seed, 91648253)));
    fillProofGraph();
    // Read after the graph is built, so a ratio budget is measured against a time that includes
    // the building.
    double const solvingTime = userCpuTime();

    // getGraphInfo fills the same members again after the reduction, so the starting values are
    // copied aside here. They stay zero at verbosity 0, where no statistics are printed.
    int nodesBefore = 0, leavesBefore = 0, edgesBefore = 0, unaryBefore = 0, maxLitsBefore = 0, varsBefore = 0;
    double avgLitsBefore = 0, degreeBefore = 0;
    if (verbosity != 0) {
        getGraphInfo();
        nodesBefore = numNodes;
        leavesBefore = numLeaves;
        edgesBefore = numEdges;
        unaryBefore = numUnary;
        maxLitsBefore = maxNumLits;
        avgLitsBefore = avgNumLits;
        varsBefore = static_cast<int>(proofVariables.size());
        degreeBefore = static_cast<double>(numEdges) / numNodes;
    }

    double reductionTime;
    try {
        reductionTime = doReduction(solvingTime);
    } catch (ApiException const&) {
        // Refused settings: the graph goes back as it came.
        emptyProofGraph();
        // The bare throw hands the caller the same exception, with its type and message kept.
        throw;
    }

    if (config.proof_check() != 0) {
        checkProof(true);
        uint32_t const m = cleanProofGraph();
        if (verbosity >= 1) std::cerr << "# Cleaned " << m << " residual nodes\n";
        // A second check is needed only when the cleaning took nodes away; otherwise the graph is
        // the one just checked.
        if (m > 0) checkProof(true);
    }

    if (verbosity >= 1) {
        // From here the members describe the reduced graph: the left column below shows the saved
        // values, the right one the new values.
        getGraphInfo();
        std::ostream& e = std::cerr;
        e << "#\n"
          << "# ------------------------------------\n"
          << "# PROOF GRAPH REDUCTION STATISTICS    \n"
          << "# ------------------------------------\n"
          << "# Structural properties\n"
          << "# ---------------------\n";
        e << "# Actual num proof variables.: "
          << format("%-10d %-10d\n", varsBefore, static_cast<int>(proofVariables.size()));
        e << "# Nodes......................: " << format("%-10d %-10d\n", nodesBefore, numNodes);
        e << "# Nodes variation............: " << format("%-9.2f %%\n", variation(nodesBefore, numNodes));
        e << "# Leaves.....................: " << format("%-10d %-10d\n", leavesBefore, numLeaves);
        e << "# Leaves variation...........: " << format("%-9.2f %%\n", variation(leavesBefore, numLeaves));
        e << "# Edges......................: " << format("%-10d %-10d\n", edgesBefore, numEdges);
        e << "# Edges variation............: " << format("%-9.2f %%\n", variation(edgesBefore, numEdges));
        e << "# Average degree.............: "
          << format("%-10.2f %-10.2f\n", degreeBefore, static_cast<double>(numEdges) / numNodes);
        e << "# Unary clauses..............: " << format("%-10d %-10d\n", unaryBefore, numUnary);
        e << "# Max clause size............: " << format("%-10d %-10d\n", maxLitsBefore, maxNumLits);
        e << "# Average clause size........: " << format("%-10.2f %-10.2f\n", avgLitsBefore, avgNumLits);
        e << "# -------------------------\n"
          << "# Transformation statistics\n"
          << "# -------------------------\n";
        e << "# Graph building time........: " << buildTime << " s\n";
        e << "# Transformation time........: " << reductionTime << " s\n";
        e << "# ---------------------------\n"
          << "# Rules application statistics\n"
          << "# ---------------------------\n";
        e << "# A1.........................: " << A1 << "\n"
          << "# A1'........................: " << A1prime << "\n"
          << "# A1 to B....................: " << A1B << "\n"
          << "# A2.........................: " << A2 << "\n"
          << "# A2 to B....................: " << A2B << "\n"
          << "# A2 unary...................: " << A2U << "\n"
          << "# B1.........................: " << B1 << "\n"
          << "# B2'........................: " << B2prime << "\n"
          << "# B2.........................: " << B2 << "\n"
          << "# B3.........................: " << B3 << "\n"
          << "# Duplications...............: " << duplications << "\n"
          << "# Swap ties..................: " << swap_ties << "\n";
        e << "# ---------------------------\n";
    }

    bool written = true;
    if (config.write_reduced_proof_graph == 1) {
        if (verbosity >= 1) std::cerr << "# Outputting dotty proof reduced\n";
        std::ofstream dotty("proof_reduced.dot", std::ios::out | std::ios::trunc);
        // Copied right after the open, because a later library call, such as the output to cerr,
        // may overwrite errno before strerror reads it.
        int const openError = errno;
        if (dotty.is_open()) {
            printProofAsDotty(dotty);
            // Output is buffered, so a write error may show only when the rest is flushed. Closing
            // first lets fail() cover that flush too.
            dotty.close();
            written = !dotty.fail();
            if (!written) std::cerr << "; Error writing proof_reduced.dot\n";
        } else {
            written = false;
            std::cerr << "; Cannot open proof_reduced.dot for writing: " << std::strerror(openError) << "\n";
        }
    }
    normalizeAntecedentOrder();
    emptyProofGraph();
    return written;
}

} // namespace tallisk
