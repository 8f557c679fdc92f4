// Construction of the proof graph from the recorded resolution chains.
#include "proof/ProofGraph.h"

#include "config/SMTConfig.h"
#include "foundation/Exceptions.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace tallisk {

namespace {

// printf-style text for the diagnostic lines.
template <class... Args> std::string format(char const* fmt, Args... args) {
    // With a null buffer snprintf only measures: it returns the length without the terminating
    // zero, or a negative number on an error, which ends as an empty string. For "%d" and 42, n is
    // 2.
    int const n = std::snprintf(nullptr, 0, fmt, args...);
    std::string s(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    // The size passed is one more than the string's, because snprintf also writes a terminating
    // zero; it lands on the string's own terminator.
    if (n > 0) std::snprintf(s.data(), s.size() + 1, fmt, args...);
    return s;
}

// Nodes of these kinds carry a clause of their own and get no antecedents while the graph is
// built. Learnt and derived nodes are the inner ones.
bool isLeafType(clause_type t) { return t == CLA_ORIG || t == CLA_THEORY || t == CLA_ASSUMPTION || t == CLA_SPLIT; }

// A mean that stays a number when nothing was counted.
double meanOf(double sum, int count) { return count > 0 ? sum / count : 0.0; }

} // namespace

ProofGraph::ProofGraph(SMTConfig& config, Logic& logic, TermMapper& termMapper)
    : config(config), logic(logic), termMapper(termMapper) {
    // Seeded here too, so that transformations outside a reduction repeat
    // from run to run as well.
    rng.seed(static_cast<uint32_t>(config.getIntOption(SMTConfig::o_random_seed, 91648253)));
}

ProofGraph::~ProofGraph() {
    visited = 0;
    visited2 = 0;
    for (std::size_t i = 0; i < graph.size(); i++)
        if (graph[i]) removeNode(static_cast<uint32_t>(i));
}

double ProofGraph::memUsed() {
    // The first field of statm is the total program size in pages. Times the page size and divided
    // by 1048576 it gives megabytes: 25600 pages of 4096 bytes are 100.0. A file that cannot be
    // opened or parsed gives 0, so the diagnostics never stop a build.
    std::string const path = format("/proc/%d/statm", static_cast<int>(getpid()));
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return 0.0;
    int pages = 0;
    if (std::fscanf(f, "%d", &pages) != 1) pages = 0;
    std::fclose(f);
    return static_cast<double>(pages) * static_cast<double>(getpagesize()) / 1048576.0;
}

// User time of the whole process in seconds, system time left out: 1 s and 500000 µs give 1.5.
// Only the difference of two calls measures a piece of work.
double ProofGraph::userCpuTime() {
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec) + static_cast<double>(ru.ru_utime.tv_usec) / 1e6;
}

bool ProofGraph::isAssumedLiteral(Lit l) const {
    return std::find(assumedLiterals.begin(), assumedLiterals.end(), l) != assumedLiterals.end();
}

// Empty slots are skipped, so the answer can be smaller than graph.size(), which is the next free
// id.
std::size_t ProofGraph::countNodes() const {
    return static_cast<std::size_t>(
        std::count_if(graph.begin(), graph.end(), [](auto const& n) { return n != nullptr; }));
}

// The id is the index the node is about to take in graph, so nothing may be pushed in between.
// Only leaves receive a clause, and a leaf for ClauseRef_Undef gets an empty one. The type is not
// stored here; buildProofGraph sets it when it processes the clause. The returned pointer survives
// later growth of graph, which owns each node through its own heap allocation.
ProofNode* ProofGraph::createProofNodeFor(ClauseRef c, clause_type t, ResolutionProof const& proof) {
    auto node = std::make_unique<ProofNode>();
    node->id = static_cast<uint32_t>(graph.size());
    if (isLeafType(t)) {
        node->clause = std::make_unique<std::vector<Lit>>();
        if (c != ClauseRef_Undef) {
            Clause const& cl = proof.getClauseAllocator()[c];
            node->clause->assign(cl.begin(), cl.end());
            // The sort works on the node's own copy, so the clause in the arena keeps its literal
            // order.
            std::sort(node->clause->begin(), node->clause->end());
        }
        node->clauseRef = c;
    }
    graph.push_back(std::move(node));
    return graph.back().get();
}

// Walks the derivations depth first from the empty clause, so only clauses it depends on get
// nodes. A chain of n clauses becomes n - 1 binary steps, the last of which is the node of the
// derived clause itself.
void ProofGraph::buildProofGraph(ResolutionProof const& proof) {
    // A negative verbosity prints just the begin and end lines; the figures need a positive one.
    int const verbosity = config.verbosity();
    if (verbosity != 0)
        std::cerr << "# "
                  << "Proof graph building begin" << std::endl;
    if (verbosity > 0) std::cerr << format("# Memory used before building the proof: %.3f MB\n", memUsed());
    double const start = userCpuTime();
    maxVarProof = 0;
    numNodes = numEdges = numLeaves = 0;
    avgNumLits = 0.0;
    maxNumLits = 0;
    buildTime = 0.0;
    A1 = A1prime = A1B = A2 = A2B = A2U = B1 = B2prime = B2 = B3 = duplications = swap_ties = 0;

    ResolutionProof::Derivations const& derivations = proof.getDerivations();
    // ClauseRef_Undef is the key of the empty clause among the derivations.
    auto const emptyClause = derivations.find(ClauseRef_Undef);
    if (emptyClause == derivations.end()) throw InternalException("Proof building: Empty clause was not derived!");
    if (emptyClause->second.chainClauses.empty() && emptyClause->second.chainPivots.empty())
        throw InternalException("Proof building: Empty clause has no chain!");

    ClauseAllocator const& arena = proof.getClauseAllocator();
    int numOriginal = 0, numLearnt = 0, numDerived = 0, numTheory = 0, numAssumption = 0;
    auto countType = [&](clause_type t) {
        switch (t) {
        case CLA_ORIG:
            numOriginal++;
            break;
        case CLA_LEARNT:
            numLearnt++;
            break;
        case CLA_DERIVED:
            numDerived++;
            break;
        case CLA_THEORY:
            numTheory++;
            break;
        case CLA_ASSUMPTION:
            numAssumption++;
            break;
        // Split leaves land here: they are in the node total but in none of the printed kinds.
        default:
            break;
        }
    };
    int leafMax = 0, learntMax = 0;
    double leafSum = 0.0, learntSum = 0.0;

    std::unordered_map<ClauseRef, uint32_t> nodeOf; // clause -> its node
    nodeOf.reserve(derivations.size());
    std::vector<ClauseRef> stack;
    // A node for clause c of kind t, queued for processing.
    auto nodeFor = [&](ClauseRef c, clause_type t) {
        countType(t);
        ProofNode* n = createProofNodeFor(c, t, proof);
        nodeOf.emplace(c, n->id);
        stack.push_back(c);
        if (isLeafType(t)) {
            int const size = static_cast<int>(n->getClauseSize());
            leafMax = std::max(leafMax, size);
            leafSum += size;
        } else if (t == CLA_LEARNT) {
            // The empty clause has no entry in the arena, so it must not be looked up there.
            int const size = c == ClauseRef_Undef ? 0 : arena[c].size();
            learntMax = std::max(learntMax, size);
            learntSum += size;
        }
        return n;
    };
    // The node of a chain clause, created on first sight.
    auto chainNode = [&](ClauseRef c) -> ProofNode* {
        // A clause used by several chains keeps one node, which makes the result a graph with
        // shared parts rather than a tree.
        auto it = nodeOf.find(c);
        if (it != nodeOf.end()) return graph[it->second].get();
        return nodeFor(c, proof.getDerivation(c).type);
    };
    // Pivots are also kept in a flat table: the set sees each one once.
    std::vector<char> isPivot;

    nodeFor(ClauseRef_Undef, emptyClause->second.type);
    std::unordered_set<ClauseRef> processed;
    processed.reserve(derivations.size());
    while (!stack.empty()) {
        ClauseRef const d = stack.back();
        stack.pop_back();
        if (processed.count(d) != 0) continue;
        ResolutionProofDer const& der = proof.getDerivation(d);
        if (isLeafType(der.type)) {
            ProofNode* n = graph[nodeOf.at(d)].get();
            n->type = der.type;
            leavesIds.insert(n->id);
        } else if (der.type == CLA_LEARNT) {
            std::vector<ClauseRef> const& chain = der.chainClauses;
            std::size_t const n = chain.size();
            // Joining n clauses takes n - 1 pivots, and at least one step is needed for the last
            // resolvent to be d's node.
            if (n < 2 || der.chainPivots.size() + 1 != n)
                throw InternalException("Proof building: a resolution chain without steps");
            ProofNode* prev = chainNode(chain[0]);
            // For the chain a, b, c with pivots x, y, step 1 resolves a with b on x into a new
            // derived node, and step 2 resolves that node with c on y into d's own node.
            for (std::size_t u = 1; u < n; u++) {
                ProofNode* cu = chainNode(chain[u]);
                ProofNode* r;
                if (u < n - 1) {
                    countType(CLA_DERIVED);
                    // Intermediate resolvents are made directly, not through nodeFor: they have no
                    // clause reference, and registering them would clash with the empty clause's
                    // key in nodeOf.
                    r = createProofNodeFor(ClauseRef_Undef, CLA_DERIVED, proof);
                    r->type = CLA_DERIVED;
                } else {
                    // d got its node before it was pushed on the stack, so the lookup fails only
                    // if that order is broken.
                    auto it = nodeOf.find(d);
                    if (it == nodeOf.end())
                        throw InternalException("Error in proof building: Learnt clause not processed yet!");
                    r = graph[it->second].get();
                    r->type = CLA_LEARNT;
                }
                SatVar const pivot = der.chainPivots[u - 1];
                r->pivot = pivot;
                if (pivot >= 0) {
                    if (static_cast<std::size_t>(pivot) >= isPivot.size()) isPivot.resize(pivot + 1, 0);
                    if (!isPivot[pivot]) {
                        isPivot[pivot] = 1;
                        proofVariables.insert(pivot);
                    }
                    maxVarProof = std::max(maxVarProof, static_cast<uint32_t>(pivot));
                }
                // The step's orientation comes from the chain clause: the
                // running resolvent has no clause yet.
                bool negativeInCu = false;
                for (Lit l : arena[chain[u]]) {
                    if (var(l) == pivot) {
                        negativeInCu = sign(l);
                        break;
                    }
                }
                // ant1 is the parent with the positive pivot and ant2 the one with the negative.
                // If the chain clause holds ¬x, the running resolvent becomes ant1 and the chain
                // clause ant2.
                r->ant1 = negativeInCu ? prev : cu;
                r->ant2 = negativeInCu ? cu : prev;
                // Links run both ways: the step points to its antecedents, and each antecedent
                // records the step's id.
                r->ant1->resolvents.insert(r->id);
                r->ant2->resolvents.insert(r->id);
                prev = r;
            }
        }
        processed.insert(d);
    }
    root = nodeOf.at(ClauseRef_Undef);

    if (config.proof_check() != 0) {
        checkProof(false);
        cleanProofGraph();
    }

    if (verbosity > 0) {
        // Counted now, after any cleaning, whereas the figures by kind were tallied during the
        // walk.
        int const present = static_cast<int>(countNodes());
        std::cerr << format("; Number of nodes: %d (leaves: %d - learnt: %d - derived: %d - theory: %d - assumptions: "
                            "%d)\n",
                            present, numOriginal, numLearnt, numDerived, numTheory, numAssumption)
                  << std::flush;
        std::cerr << format("; Maximum, average size of leaves: %d  %.2f\n", leafMax, meanOf(leafSum, numOriginal))
                  << std::flush;
        std::cerr << format("; Maximum, average size of learnt: %d  %.2f\n", learntMax, meanOf(learntSum, numLearnt))
                  << std::flush;
        // Each learnt or derived node has two antecedents: a single chain of three clauses gives
        // one of each, hence 4 edges.
        numEdges = 2 * (numLearnt + numDerived);
        std::cerr << format("; Number of edges: %d\n", numEdges) << std::flush;
        numNodes = present;
        std::cerr << format("; Number of distinct variables in the proof: %d\n",
                            static_cast<int>(proofVariables.size()))
                  << std::flush;
        std::cerr << format("; Memory used after building the proof: %.3f MB\n", memUsed()) << std::flush;
    }
    if (verbosity != 0) std::cerr << "; Proof graph building end" << std::endl;
    // The time covers the optional check and cleaning above, but not the assumed literals and the
    // leaf test below.
    buildTime = userCpuTime() - start;

    std::vector<Lit> assumed;
    assumed.reserve(proof.getAssumedLiterals().size());
    for (auto const& entry : proof.getAssumedLiterals()) assumed.push_back(entry.first);
    addDefaultAssumedLiterals(std::move(assumed));

    if (config.proof_check() != 0) verifyLeavesInconsistency();
}

} // namespace tallisk
