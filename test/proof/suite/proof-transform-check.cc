// proof-transform-check: runs an SMT-LIB 2 script with proofs on and puts
// the proof graph of every unsat answer through the transformations:
// - the reduction under every setting of ProofTransformSupport.h's table
//   (only the default setting with --quick), checked inside by ":proof-check"
//   and afterwards by stillRefutes;
// - each compression pass and ten traversals of the rule driver on their
//   own;
// - the default reduction twice with one seed: the same graph and counters;
// - the lifting of the first four variables that occur in theory lemmas
//   only (LIFT_CAP=n in the environment lifts n): no pivot on them is left,
//   and every new leaf is a valid theory lemma. Lifting copies the shared
//   steps it moves through, so the graph can grow by orders of magnitude
//   with the number of variables.
//
// Usage: proof-transform-check [--quick] FILE. Responses go to standard
// output as from the tallisk command; one summary line and every failed
// check go to standard error. Exit status: 0 every proof passed, 1 a proof
// failed, 2 an error response or an internal failure.
#include "cnf/TermMapper.h"
#include "proof/ProofTransformSupport.h"
#include "proof/VerificationUtils.h"
#include "solver/MainSolver.h"
#include "support/UnsatAnswerCheck.h"
#include "terms/Logic.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>

namespace {

using namespace tallisk;
using namespace tallisk::proof_transform;

bool quick = false;

class TransformCheckingInterpret : public test::UnsatAnswerChecker {
public:
    explicit TransformCheckingInterpret(SMTConfig& config) : UnsatAnswerChecker(config, "proof") {}

private:
    void checkUnsatAnswer() override {
        std::string const failure = checkProof(getMainSolver());
        if (!failure.empty()) fail(failure);
    }

    static void setInt(SMTConfig& c, char const* name, int value) {
        char const* msg = nullptr;
        c.setOption(name, SMTOption(value), msg);
    }

    // A graph of the solver's proof over the given configuration.
    static std::unique_ptr<ProofGraph> graphOf(MainSolver& s, SMTConfig& c) {
        auto g = std::make_unique<ProofGraph>(c, s.getLogic(), s.getTermMapper());
        g->buildProofGraph(*s.getSMTSolver().getProof());
        return g;
    }

    // The empty text when every check passes, else what failed.
    static std::string checkProof(MainSolver& s) {
        std::ostringstream fail;
        try {
            std::vector<ReductionSettings> table = settingsTable();
            if (quick) table = {ReductionSettings()};
            for (ReductionSettings const& settings : table) {
                SMTConfig c;
                settings.apply(c);
                setInt(c, ":proof-check", 1);
                if (std::getenv("TRACE_SETTINGS")) {
                    std::cerr << settings.name() << std::endl;
                    setInt(c, ":verbosity", 2);
                }
                auto g = graphOf(s, c);
                LeafClauses const leaves = leafClauses(*g);
                g->transfProofForReduction();
                ::testing::AssertionResult ok = stillRefutes(*g, leaves, false);
                if (!ok) return "reduction " + settings.name() + ": " + ok.message();
            }

            // Each pass alone, on a filled graph.
            SMTConfig plain;
            setInt(plain, ":proof-check", 1);
            using Pass = void (*)(ProofGraph&);
            std::pair<char const*, Pass> const passes[] = {
                {"LowerUnits", [](ProofGraph& g) { g.recycleUnits(); }},
                {"RecyclePivots", [](ProofGraph& g) { g.recyclePivotsIter(); }},
                {"StructuralHashing", [](ProofGraph& g) { g.proofPostStructuralHashing(); }},
                {"ReduceAndExpose",
                 [](ProofGraph& g) {
                     g.proofTransformAndRestructure(-1.0, 10, true, [&g](RuleContext& a, RuleContext& b) {
                         return g.handleRuleApplicationForReduction(a, b);
                     });
                 }},
            };
            for (auto const& [name, pass] : passes) {
                auto g = graphOf(s, plain);
                LeafClauses const leaves = leafClauses(*g);
                g->fillProofGraph();
                pass(*g);
                ::testing::AssertionResult ok = stillRefutes(*g, leaves, true);
                if (!ok) return std::string(name) + ": " + ok.message();
            }

            // One seed, one result.
            SMTConfig seeded;
            setInt(seeded, ":random-seed", 7);
            std::string text[2];
            ProofGraph::RuleCounters counters[2];
            for (int i = 0; i < 2; i++) {
                auto g = graphOf(s, seeded);
                g->transfProofForReduction();
                g->fillProofGraph();
                text[i] = graphText(*g);
                counters[i] = g->getRuleCounters();
            }
            if (text[0] != text[1]) return "two reductions with one seed differ";
            if (!(counters[0] == counters[1])) return "two reductions with one seed count rules apart";

            return checkLifting(s);
        } catch (std::exception const& e) {
            fail << "exception: " << e.what();
        }
        return fail.str();
    }

    // Lifts the variables that occur in theory and split lemmas only.
    static std::string checkLifting(MainSolver& s) {
        SMTConfig c;
        setInt(c, ":proof-check", 1);
        if (std::getenv("TRACE_SETTINGS")) setInt(c, ":verbosity", 1);
        auto g = graphOf(s, c);
        std::set<int> inputVars, lemmaVars;
        for (uint32_t id : g->getLeavesIds()) {
            ProofNode const* n = g->getNode(id);
            bool const lemma = n->type == CLA_THEORY || n->type == CLA_SPLIT;
            for (Lit l : *n->clause) (lemma ? lemmaVars : inputVars).insert(var(l));
        }
        std::vector<int> vars;
        int const cap = std::getenv("LIFT_CAP") ? std::atoi(std::getenv("LIFT_CAP")) : 4;
        for (int v : lemmaVars)
            if (inputVars.count(v) == 0 && static_cast<int>(vars.size()) < cap) vars.push_back(v);
        if (std::getenv("TRACE_SETTINGS"))
            std::cerr << "lifting " << vars.size() << " of " << g->countNodes() << " nodes" << std::endl;
        LeafClauses const before = leafClauses(*g);
        g->eliminateNoPartitionTheoryVars(vars);
        g->fillProofGraph();
        if (g->getRootNode()->getClauseSize() != 0) return "lifting: the sink is not empty";
        g->checkProof(true);
        std::set<int> const lifted(vars.begin(), vars.end());
        Logic& logic = s.getLogic();
        TermMapper& tm = s.getTermMapper();
        for (std::size_t id = 0; id < g->getGraphSize(); id++) {
            ProofNode const* n = g->getNode(static_cast<uint32_t>(id));
            if (!n) continue;
            if (!n->isLeaf()) {
                if (lifted.count(n->pivot) != 0) return "lifting: a resolution on a lifted variable is left";
                continue;
            }
            auto it = before.find(static_cast<uint32_t>(id));
            if (it != before.end() && it->second == *n->clause) continue;
            if (n->type != CLA_THEORY) return "lifting: a new leaf is no theory lemma";
            vec<PTRef> lits;
            for (Lit l : *n->clause) {
                PTRef const t = tm.varToTerm(var(l));
                lits.push(sign(l) ? logic.mkNot(t) : t);
            }
            if (!VerificationUtils(logic).impliesInternal(logic.getTerm_true(), logic.mkOr(std::move(lits))))
                return "lifting: a new leaf is not valid";
        }
        return "";
    }
};

} // namespace

int main(int argc, char** argv) {
    int arg = 1;
    if (arg < argc && std::strcmp(argv[arg], "--quick") == 0) {
        quick = true;
        arg++;
    }
    if (arg + 1 != argc) {
        std::cerr << "usage: proof-transform-check [--quick] FILE\n";
        return 2;
    }
    FILE* in = test::openScriptFile("proof-transform-check", argv[arg]);
    if (!in) return 2;
    SMTConfig config;
    char const* msg = nullptr;
    config.setOption(":produce-proofs", SMTOption(1), msg);
    TransformCheckingInterpret interp(config);
    int const status = test::interpretScriptFile(interp, "proof-transform-check", in);
    std::cerr << "; proofs checked: " << interp.answers << ", failed: " << interp.failures << "\n";
    return interp.exitStatus(status);
}
