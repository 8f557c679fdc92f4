/*
 * Turns a recorded resolution proof into a core in fixed steps: the input clauses are collected
 * from the proof, their partition masks are joined and matched against the solver's current
 * assertions, and the resulting terms are split by name and minimised as the configuration asks.
 * The steps pass their results on through the builder's own vectors, so they depend on the order
 * in buildBody. buildReturn finally moves those vectors into the core.
 */
#include "solver/cores/UnsatCoreBuilder.h"

#include "config/SMTConfig.h"
#include "foundation/Exceptions.h"
#include "proof/ResolutionProof.h"
#include "solver/MainSolver.h"
#include "solver/PartitionManager.h"
#include "terms/Logic.h"
#include "terms/TermNames.h"

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tallisk {

namespace {

ResolutionProof const& proofOf(MainSolver const& solver) {
    ResolutionProof const* proof = solver.getSMTSolver().getProof();
    // The base class binds the proof as a reference in its initialiser list, so a null pointer has
    // to be caught before it is dereferenced.
    if (proof == nullptr) throw InternalException("unsat core of a solver without a resolution proof");
    return *proof;
}

} // namespace

UnsatCoreBuilderBase::UnsatCoreBuilderBase(MainSolver const& solver)
    : solver(solver), config(solver.getConfig()), logic(solver.getLogic()), resolutionProof(proofOf(solver)),
      partitionManager(solver.getPartitionManager()) {}

std::unique_ptr<UnsatCore> UnsatCoreBuilder::build() {
    buildBody();
    return buildReturn();
}

void UnsatCoreBuilder::buildBody() {
    computeClauses();
    mapClausesToTerms();
    if (!config.print_cores_full()) partitionNamedTerms();
    if (config.minimal_unsat_cores()) minimize();
}

void UnsatCoreBuilder::computeClauses() {
    clauses.clear();
    // ClauseRef_Undef stands for the empty clause here: its derivation is the root of the walk
    // below.
    if (!resolutionProof.hasDerivation(ClauseRef_Undef))
        throw InternalException("unsat core: the proof has no derivation of the empty clause");
    TermMapper const& tmap = solver.getTermMapper();
    Lit const trueLit = tmap.getLit(logic.getTerm_true());
    Lit const notFalseLit = ~tmap.getLit(logic.getTerm_false());
    ClauseAllocator const& arena = resolutionProof.getClauseAllocator();
    // The units true and (not false) hold in every model: they need no
    // assertion, yet carry the mask of the first one.
    auto valid = [&](ClauseRef c) {
        Clause const& clause = arena[c];
        for (int i = 0; i < clause.size(); i++)
            if (clause[i] == trueLit || clause[i] == notFalseLit) return true;
        return false;
    };
    std::vector<ClauseRef> stack{ClauseRef_Undef};
    std::unordered_set<ClauseRef> visited;
    while (!stack.empty()) {
        ClauseRef const c = stack.back();
        stack.pop_back();
        // A clause can be pushed by several parents before it is first popped, so this insertion
        // is what guarantees that it is handled once. The count test further down merely keeps the
        // stack smaller.
        if (!visited.insert(c).second) continue;
        ResolutionProofDer const& der = resolutionProof.getDerivation(c);
        if (der.type == CLA_ORIG) {
            if (!valid(c)) clauses.push(c);
        } else if (der.type == CLA_LEARNT) {
            for (ClauseRef a : der.chainClauses)
                if (visited.count(a) == 0) stack.push_back(a);
        }
    }
}

void UnsatCoreBuilder::mapClausesToTerms() {
    PartitionMask mask;
    // The masks are joined by bitwise or: clauses with masks 001 and 100 give 101, which selects
    // the formulas with partition indices 0 and 2.
    for (ClauseRef c : clauses) mask |= partitionManager.getClausePartitions(c);
    // By the formulas' own indices, frame by frame: the clauses of a popped
    // frame are inert, so no bit of its formulas can be set here; and a
    // formula asserted twice is found by whichever index its clauses got.
    std::vector<PTRef> found;
    for (std::size_t level = 0; level <= solver.getAssertionLevel(); level++) {
        vec<PTRef> const& asserted = solver.getAssertedAtLevel(level);
        vec<uint32_t> const& indices = solver.getPartitionIndicesAtLevel(level);
        for (int j = 0; j < asserted.size(); j++)
            if (mpz_tstbit(mask.get_mpz_t(), indices[j]) != 0) found.push_back(asserted[j]);
    }
    // unique removes only neighbouring duplicates, so the sort must come first. A formula asserted
    // in two frames is then reported once.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    coreTerms.clear();
    for (PTRef t : found) coreTerms.push(t);
}

void UnsatCoreBuilder::partitionNamedTerms() {
    namedTerms.clear();
    hiddenTerms.clear();
    TermNames const& names = solver.getTermNames();
    if (names.empty()) {
        // Without any names the whole core is hidden. hiddenTerms was cleared just above, so the
        // swap also leaves coreTerms empty, and namedTerms stays empty.
        std::swap(coreTerms, hiddenTerms);
        return;
    }
    bool const minimal = config.minimal_unsat_cores();
    for (PTRef t : coreTerms) {
        if (names.isNamed(t))
            namedTerms.push(t);
        else if (!minimal)
            hiddenTerms.push(t);
    }
    coreTerms.clear();
}

void UnsatCoreBuilder::minimize() {
    if (config.print_cores_full()) {
        vec<PTRef> const none;
        coreTerms = Minimize(*this, std::move(coreTerms), none).perform();
        return;
    }
    // Every unnamed assertion stays: the core is only asked to be
    // unsatisfiable together with them.
    TermNames const& names = solver.getTermNames();
    // Seeded with the terms already hidden, so that neither these nor a formula asserted twice
    // enters hiddenTerms a second time.
    std::unordered_set<PTRef, PTRefHash> hidden(hiddenTerms.begin(), hiddenTerms.end());
    for (PTRef t : solver.getCurrentAssertionsAsAsserted())
        if (!names.isNamed(t) && hidden.insert(t).second) hiddenTerms.push(t);
    namedTerms = Minimize(*this, std::move(namedTerms), hiddenTerms).perform();
}

std::unique_ptr<UnsatCore> UnsatCoreBuilder::buildReturn() {
    if (config.print_cores_full()) return std::make_unique<FullUnsatCore>(logic, std::move(coreTerms));
    return std::make_unique<NamedUnsatCore>(solver.getTermNames(), std::move(namedTerms), std::move(hiddenTerms));
}

UnsatCoreBuilder::Minimize::Minimize(UnsatCoreBuilder& builder, vec<PTRef> candidates, vec<PTRef> const& background)
    : builder(builder), candidates(std::move(candidates)), background(background) {}

vec<PTRef> UnsatCoreBuilder::Minimize::perform() && {
    if (candidates.size() == 0) return std::move(candidates);
    // The configuration is declared before the solver that refers to it, so it is destroyed after
    // the solver.
    SMTConfig config = makeSmtSolverConfig();
    std::unique_ptr<MainSolver> solver = newSmtSolver(config);
    return performNaive(*solver);
}

SMTConfig UnsatCoreBuilder::Minimize::makeSmtSolverConfig() const {
    SMTConfig config;
    char const* msg = nullptr;
    if (!config.setOption(SMTConfig::o_produce_models, SMTOption(0), msg))
        throw InternalException(std::string("unsat core minimisation: ") + (msg != nullptr ? msg : "option refused"));
    return config;
}

std::unique_ptr<MainSolver> UnsatCoreBuilder::Minimize::newSmtSolver(SMTConfig& config) const {
    return std::make_unique<MainSolver>(builder.logic, config, "min unsat core solver");
}

// Tries each candidate once, in order. Take candidates A, B, C and no background, where A and C
// contradict each other and B is irrelevant. Without A, the set B, C is satisfiable, so A is kept;
// without B, the set A, C is unsatisfiable, so B is dropped; without C, only A is left, so C is
// kept. The result is A, C.
vec<PTRef> UnsatCoreBuilder::Minimize::performNaive(MainSolver& solver) {
    // The background goes in before the first push, so it survives every pop and takes part in
    // each check.
    for (PTRef t : background) solver.insertFormula(t);
    vec<PTRef> result;
    for (int i = 0; i < candidates.size(); i++) {
        solver.push();
        for (int j = i + 1; j < candidates.size(); j++) solver.insertFormula(candidates[j]);
        sstat const answer = solver.check();
        // The pop must come before a kept candidate is inserted: inserted inside the pushed frame,
        // it would vanish with that frame and be absent from later checks.
        solver.pop();
        // Anything but a false answer (unknown included) keeps the candidate.
        if (answer != s_False) {
            solver.insertFormula(candidates[i]);
            result.push(candidates[i]);
        }
    }
    return result;
}

} // namespace tallisk
