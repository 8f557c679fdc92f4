// theory-itp-check: runs an SMT-LIB 2 script with interpolants on and, after
// every unsat answer, interpolates the theory leaves of its proof with every
// theory algorithm. The assertions are split into their first half (A) and
// the rest (B). A leaf is interpolated as the proof's interpolation does it:
// its negated clause is asserted to a fresh theory handler until the
// conflict, whose atoms are labelled by their partitions (shared ones B or
// AB).
// Each interpolant I is checked by a fresh solver: the A literals of the
// leaf imply I, I and the B literals are unsat, and every symbol of I lies
// in both halves; for arithmetic also Farkas => flexible => dual Farkas.
//
// Usage: theory-itp-check FILE [LEAVES]. At most LEAVES (default 40) leaves
// per unsat answer are checked, spread over all of them. Responses go to
// standard output as from the tallisk command; one summary line and every
// failed check ("proof N failed: ...") go to standard error. Exit status: 0
// every check passed, 1 a check failed, 2 an error response or an internal
// failure.
#include "arith/ArithLogic.h"
#include "config/SMTConfig.h"
#include "interpolation/TermColorInfo.h"
#include "proof/ProofGraph.h"
#include "solver/MainSolver.h"
#include "solver/PartitionManager.h"
#include "support/InterpolantCheck.h"
#include "support/UnsatAnswerCheck.h"
#include "theory/LATHandler.h"
#include "theory/UFTHandler.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tallisk;

struct Algorithm {
    char const* name;
    int value;
    char const* factor; // ":interpolation-lra-factor", or null
};
std::vector<Algorithm> const eufAlgorithms{{"euf0", 0, nullptr}, {"euf2", 2, nullptr}, {"euf3", 3, nullptr}};
// The first four in strength order: each implies the next.
std::vector<Algorithm> const laAlgorithms{{"farkas", 0, nullptr}, {"flex0", 3, "0"},      {"flex1/2", 3, "1/2"},
                                          {"dual", 2, nullptr},   {"decomp", 4, nullptr}, {"dualdec", 5, nullptr}};
constexpr std::size_t strengthChain = 4;

class TheoryItpInterpret : public test::UnsatAnswerChecker {
    std::size_t maxLeaves;

public:
    long checked = 0;    // leaves whose interpolants were checked
    long unlabelled = 0; // leaves with an atom of no partition
    long noConflict = 0; // leaves the fresh handler did not refute alone

    TheoryItpInterpret(SMTConfig& c, std::size_t maxLeaves) : UnsatAnswerChecker(c, "proof"), maxLeaves(maxLeaves) {}

private:
    void checkUnsatAnswer() override {
        try {
            checkLeaves();
        } catch (std::exception const& e) {
            fail(std::string("exception: ") + e.what());
        }
    }

    void checkLeaves() {
        MainSolver& s = getMainSolver();
        Logic& logic = s.getLogic();
        LogicProperty const& props = QFLogicToProperties.at(logic.getLogic());
        bool const euf = !props.hasReals && !props.hasIntegers;
        if (!euf && props.hasUF) return; // no theory interpolants for the combination
        ProofGraph graph(s.getConfig(), logic, s.getTermMapper());
        graph.buildProofGraph(*s.getSMTSolver().getProof());
        PartitionManager& pm = s.getPartitionManager();
        PartitionMask mask(0);
        uint32_t const n = s.getInsertedFormulasCount();
        for (uint32_t i = 0; i < std::max<uint32_t>(1, n / 2); i++) setbit(mask, i);
        TermMapper& tmap = s.getTermMapper();

        std::vector<ProofNode*> leaves;
        for (uint32_t id : graph.getLeavesIds()) {
            ProofNode* node = graph.getNode(id);
            if (node != nullptr && node->type == CLA_THEORY && node->hasClause()) leaves.push_back(node);
        }
        std::size_t const step = leaves.size() <= maxLeaves ? 1 : (leaves.size() + maxLeaves - 1) / maxLeaves;
        std::vector<Algorithm> const& algs = euf ? eufAlgorithms : laAlgorithms;

        for (std::size_t li = 0; li < leaves.size(); li += step) {
            ProofNode* node = leaves[li];
            std::map<PTRef, icolor_t> labels;
            std::vector<PtAsgn> lits;
            std::vector<PTRef> A, B;
            bool masked = true;
            for (Lit l : *node->clause) {
                PTRef const atom = tmap.varToTerm(var(l));
                PartitionMask const* p = pm.getPartitionInfo().findIPartitions(atom);
                icolor_t const c = p == nullptr ? I_UNDEF : maskColor(*p, mask);
                if (c == I_UNDEF) masked = false;
                // A shared atom is labelled B (as the McMillan system does)
                // on every other leaf, AB (as Pudlak's does) on the rest.
                icolor_t const label = c == I_AB && li % (2 * step) == 0 ? I_B : c;
                labels.emplace(atom, label);
                // The conflict asserts the negation of the clause literal.
                lits.emplace_back(atom, sign(l) ? l_True : l_False);
                PTRef const f = sign(l) ? atom : logic.mkNot(atom);
                if (label & I_A) A.push_back(f);
                if (label & I_B) B.push_back(f);
            }
            if (!masked) {
                unlabelled++;
                continue;
            }
            std::vector<PTRef> results;
            bool refuted = true;
            for (Algorithm const& alg : algs) {
                SMTConfig config;
                char const* msg = nullptr;
                config.setOption(":produce-interpolants", SMTOption(1), msg);
                config.setOption(euf ? ":interpolation-euf-algorithm" : ":interpolation-lra-algorithm",
                                 SMTOption(alg.value), msg);
                if (alg.factor != nullptr) config.setOption(":interpolation-lra-factor", SMTOption(alg.factor), msg);
                std::unique_ptr<TSolverHandler> h;
                if (euf)
                    h = std::make_unique<UFTHandler>(config, logic);
                else
                    h = std::make_unique<LATHandler>(config, static_cast<ArithLogic&>(logic));
                for (PtAsgn l : lits) h->declareAtom(l.tr);
                bool conflict = false;
                for (PtAsgn l : lits)
                    if (!h->assertLit(l)) {
                        conflict = true;
                        break;
                    }
                if (!conflict) conflict = h->check(true) == TheoryCheckResult::Conflict;
                if (!conflict) {
                    refuted = false;
                    break;
                }
                PTRef const itp = h->getInterpolant(mask, &labels, pm);
                results.push_back(itp);
                ::testing::AssertionResult const ok = isLeafInterpolant(logic, pm, mask, A, B, itp);
                if (!ok) fail(describe(logic, li, alg.name, A, B) + ": " + ok.message());
            }
            if (!refuted) {
                noConflict++;
                continue;
            }
            checked++;
            if (euf) continue;
            for (std::size_t i = 0; i + 1 < strengthChain; i++)
                if (!test::implies(logic, results[i], results[i + 1]))
                    fail(describe(logic, li, algs[i].name, A, B) + ": " + logic.pp(results[i]) +
                         " does not imply the " + algs[i + 1].name + " interpolant " + logic.pp(results[i + 1]));
        }
    }

    // A implies itp, itp and B are unsat, and every variable and
    // uninterpreted symbol of itp belongs to both halves (variables carry
    // term masks, applied symbols symbol masks). A symbol of one side of the
    // leaf only may occur: the halves may share it elsewhere.
    static ::testing::AssertionResult isLeafInterpolant(Logic& logic, PartitionManager& pm, PartitionMask const& mask,
                                                        std::vector<PTRef> const& A, std::vector<PTRef> const& B,
                                                        PTRef itp) {
        if (itp == PTRef::Undef) return ::testing::AssertionFailure() << "no interpolant";
        vec<PTRef> a(A);
        if (!test::implies(logic, logic.mkAnd(std::move(a)), itp))
            return ::testing::AssertionFailure() << "A does not imply " << logic.pp(itp);
        std::vector<PTRef> withB(B.begin(), B.end());
        withB.push_back(itp);
        if (!test::unsatTogether(logic, withB))
            return ::testing::AssertionFailure() << logic.pp(itp) << " is consistent with B";
        return shared(logic, pm, mask, itp);
    }

    static ::testing::AssertionResult shared(Logic& logic, PartitionManager& pm, PartitionMask const& mask, PTRef itp) {
        std::set<PTRef> seen;
        std::vector<PTRef> todo{itp};
        while (!todo.empty()) {
            PTRef const t = todo.back();
            todo.pop_back();
            if (!seen.insert(t).second) continue;
            for (PTRef a : logic.getPterm(t)) todo.push_back(a);
            PartitionMask const* p = nullptr;
            if (logic.isVar(t))
                p = pm.getPartitionInfo().findIPartitions(t);
            else if (logic.isUF(t) || logic.isUP(t))
                p = &pm.getIPartitions(logic.getSymRef(t));
            else
                continue;
            if (p == nullptr || maskColor(*p, mask) != I_AB)
                return ::testing::AssertionFailure()
                       << logic.pp(itp) << " uses " << logic.pp(t) << ", whose symbol the two halves do not share";
        }
        return ::testing::AssertionSuccess();
    }

    static std::string describe(Logic& logic, std::size_t leaf, char const* alg, std::vector<PTRef> const& A,
                                std::vector<PTRef> const& B) {
        std::ostringstream out;
        out << "leaf " << leaf << ", " << alg << ", A:";
        for (PTRef f : A) out << " " << logic.pp(f);
        out << ", B:";
        for (PTRef f : B) out << " " << logic.pp(f);
        return out.str();
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::cerr << "usage: theory-itp-check FILE [LEAVES]\n";
        return 2;
    }
    std::size_t const maxLeaves = argc == 3 ? std::strtoul(argv[2], nullptr, 10) : 40;
    FILE* in = test::openScriptFile("theory-itp-check", argv[1]);
    if (!in) return 2;
    SMTConfig config;
    char const* msg = nullptr;
    config.setOption(":produce-interpolants", SMTOption(1), msg);
    TheoryItpInterpret interp(config, std::max<std::size_t>(1, maxLeaves));
    int const status = test::interpretScriptFile(interp, "theory-itp-check", in);
    std::cerr << "; proofs with interpolated leaves: " << interp.answers << ", leaves checked: " << interp.checked
              << ", unlabelled: " << interp.unlabelled << ", not refuted alone: " << interp.noConflict
              << ", failed checks: " << interp.failures << ", check seconds: " << interp.checkTime << "\n";
    return interp.exitStatus(status);
}
