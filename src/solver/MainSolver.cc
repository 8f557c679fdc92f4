#include "solver/MainSolver.h"

#include "foundation/Exceptions.h"
#include "proof/ResolutionProof.h"
#include "sat/GhostSMTSolver.h"
#include "sat/LookaheadSMTSolver.h"
#include "solver/preprocess/ArrayTheory.h"
#include "solver/preprocess/IteHandler.h"
#include "solver/preprocess/LATheory.h"
#include "solver/preprocess/UFLATheory.h"
#include "solver/preprocess/UFTheory.h"

#include <sys/resource.h>
#include <sys/time.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <stdexcept>

namespace tallisk {

namespace {

// Adds the CPU time spent between construction and destruction to a query
// timer (when enabled), also when the check leaves by an exception.
class QueryTimeGuard {
    MainSolver::QueryTime* timer; // null when not timing
    rusage start{};

public:
    explicit QueryTimeGuard(MainSolver::QueryTime* timer) : timer(timer) {
        if (timer != nullptr) getrusage(RUSAGE_SELF, &start);
    }
    QueryTimeGuard(QueryTimeGuard const&) = delete;
    QueryTimeGuard& operator=(QueryTimeGuard const&) = delete;
    ~QueryTimeGuard() {
        if (timer == nullptr) return;
        rusage end{};
        getrusage(RUSAGE_SELF, &end);
        add(timer->userSec, timer->userUsec, start.ru_utime, end.ru_utime);
        add(timer->sysSec, timer->sysUsec, start.ru_stime, end.ru_stime);
    }

private:
    static void add(int64_t& sec, int64_t& usec, timeval const& from, timeval const& to) {
        sec += static_cast<int64_t>(to.tv_sec) - static_cast<int64_t>(from.tv_sec);
        usec += static_cast<int64_t>(to.tv_usec) - static_cast<int64_t>(from.tv_usec);
        // Keep microseconds within one second.
        while (usec < 0) {
            usec += 1000000;
            sec--;
        }
        while (usec >= 1000000) {
            usec -= 1000000;
            sec++;
        }
    }
};

} // namespace

MainSolver::MainSolver(Logic& logic, SMTConfig& config, std::string name)
    : theory(createTheory(logic, config)), termMapper(std::make_unique<TermMapper>(logic)),
      thandler(std::make_unique<THandler>(*theory, *termMapper)), smtSolver(createInnerSolver(config, *thandler)),
      termNames(config), logic(thandler->getLogic()), pmanager(this->logic), config(config),
      ts(this->logic, *termMapper), solverName(std::move(name)) {
    finishConstruction();
}

MainSolver::MainSolver(std::unique_ptr<Theory> th, std::unique_ptr<TermMapper> tm, std::unique_ptr<THandler> thd,
                       std::unique_ptr<SimpSMTSolver> ss, Logic& logic, SMTConfig& config, std::string name)
    : theory(std::move(th)), termMapper(std::move(tm)), thandler(std::move(thd)), smtSolver(std::move(ss)),
      termNames(config), logic(thandler->getLogic()), pmanager(logic), config(config), ts(logic, *termMapper),
      solverName(std::move(name)) {
    finishConstruction();
}

MainSolver::~MainSolver() = default;

void MainSolver::finishConstruction() {
    config.options_frozen = true;
    initialize();
}

std::unique_ptr<Theory> MainSolver::createTheory(Logic& logic, SMTConfig& config) {
    switch (logic.getLogic()) {
    case Logic_t::UNDEF:
        throw ApiException("Error in creating reasoning engine: Engine type not specified");
    case Logic_t::QF_UF:
    case Logic_t::QF_BOOL:
        return std::make_unique<UFTheory>(config, logic);
    case Logic_t::QF_LRA:
    case Logic_t::QF_LIA:
        // A plain Logic here raises std::bad_cast.
        return std::make_unique<LATheory<ArithLogic, LATHandler>>(config, dynamic_cast<ArithLogic&>(logic));
    case Logic_t::QF_RDL:
        return std::make_unique<LATheory<ArithLogic, RDLTHandler>>(config, dynamic_cast<ArithLogic&>(logic));
    case Logic_t::QF_IDL:
        return std::make_unique<LATheory<ArithLogic, IDLTHandler>>(config, dynamic_cast<ArithLogic&>(logic));
    case Logic_t::QF_UFRDL:
    case Logic_t::QF_UFIDL:
    case Logic_t::QF_UFLRA:
    case Logic_t::QF_UFLIA:
    case Logic_t::QF_ALRA:
    case Logic_t::QF_ALIA:
    case Logic_t::QF_AUFLRA:
    case Logic_t::QF_AUFLIA:
    case Logic_t::QF_AUFLIRA:
        return std::make_unique<UFLATheory>(config, dynamic_cast<ArithLogic&>(logic));
    case Logic_t::QF_AX:
        return std::make_unique<ArrayTheory>(config, logic);
    default:
        throw std::logic_error("Unreachable code - error in logic selection");
    }
}

std::unique_ptr<SimpSMTSolver> MainSolver::createInnerSolver(SMTConfig& config, THandler& thandler) {
    if (config.getIntOption(SMTConfig::o_sat_pure_lookahead, 0) != 0)
        return std::make_unique<LookaheadSMTSolver>(config, thandler);
    if (config.getIntOption(SMTConfig::o_ghost_vars, 0) != 0) return std::make_unique<GhostSMTSolver>(config, thandler);
    if (config.getIntOption(SMTConfig::o_sat_picky, 0) != 0)
        return std::make_unique<LookaheadSMTSolver>(config, thandler);
    return std::make_unique<SimpSMTSolver>(config, thandler);
}

void MainSolver::initialize() {
    frames.push();
    frameTerms.push(logic.getTerm_true());
    frameHasClauses.push_back(0);
    preprocessor.initialize();
    smtSolver->initialize();
    // The literal of true, then the negated literal of false (not the term
    // (not false), which the logic folds to true).
    Lit const units[2] = {termMapper->getOrCreateLit(logic.getTerm_true()),
                          ~termMapper->getOrCreateLit(logic.getTerm_false())};
    for (Lit u : units) {
        pair<unsigned, unsigned> refs{~0u, ~0u};
        vec<Lit> clause;
        clause.push(u);
        smtSolver->addOriginalSMTClause(std::move(clause), refs);
        if (refs.first != ~0u) pmanager.addClauseClassMask(refs.first, PartitionMask(1));
    }
}

PTRef MainSolver::newFrameTerm(FrameIndex id) {
    std::string const base = std::string(Logic::s_framev_prefix) + std::to_string(id);
    // A symbol of that name made by a caller (or another solver over the
    // logic) must not become the frame variable: asserting it would switch
    // the frame off.
    std::string name = base;
    for (unsigned k = 1; logic.getSymStore().contains(name.c_str()); k++) name = base + "." + std::to_string(k);
    PTRef const frameTerm = logic.mkBoolVar(name.c_str());
    Lit const l = termMapper->getOrCreateLit(frameTerm);
    termMapper->markFrozen(var(l));
    smtSolver->addAssumptionVar(var(l));
    return frameTerm;
}

void MainSolver::push() try {
    requireUsable();
    bool const wasUnsat = frames.last().unsat;
    PushFrame& frame = frames.push();
    FrameIndex const id = frame.id;
    preprocessor.push();
    frameTerms.push(newFrameTerm(id));
    frameHasClauses.push_back(0);
    // TermNames decides by ":global-declarations" whether the scope is opened,
    // and its pop closes exactly what the push opened.
    termNames.pushScope();
    if (wasUnsat) frames.last().unsat = true;
} catch (...) {
    noteFailure();
}

bool MainSolver::pop() try {
    requireUsable();
    if (frames.size() <= 1) return false;
    if (hasProof()) {
        // The frame's own indices: the partition map keeps only the latest
        // index of a formula asserted more than once.
        PartitionMask mask;
        for (uint32_t index : frames.last().indices) setbit(mask, index);
        pmanager.invalidatePartitions(mask);
    }
    if (status == s_False) answerFramePopped = true;
    frames.pop();
    preprocessor.pop();
    termNames.popScope();
    if (firstNotSimplifiedFrame > frames.size()) firstNotSimplifiedFrame = frames.size();
    if (!frames.last().unsat) {
        smtSolver->ok = true;
        smtSolver->conflictFrame = 0;
    }
    return true;
} catch (...) {
    noteFailure();
}

void MainSolver::insertFormula(PTRef formula) try {
    requireUsable();
    // The undefined handle (what a failed term construction gives) has no sort to read.
    if (!logic.isTermHandle(formula)) throw ApiException("Top-level assertion is not a term");
    if (logic.getSortRef(formula) != logic.getSort_bool())
        throw ApiException("Top-level assertion sort must be Bool, got " + logic.printSort(logic.getSortRef(formula)));
    std::string const suffix = "_" + std::to_string(pmanager.getFlaPartitionMap().topLevelCount());
    PTRef const f = IteHandler(logic, suffix).rewrite(formula);
    uint32_t const index = insertedFormulasCount++;
    if (hasProof()) pmanager.assignTopLevelPartitionIndex(index, f);
    frames.last().formulas.push(f);
    // Kept so that names given to the formula as written still find it.
    frames.last().asserted.push(formula);
    frames.last().indices.push(index);
    if (firstNotSimplifiedFrame > frames.size() - 1) firstNotSimplifiedFrame = frames.size() - 1;
} catch (...) {
    noteFailure();
}

void MainSolver::requireUsable() const {
    if (outOfMemory) throw ApiException("The solver ran out of memory in an earlier call and cannot be used any more");
}

void MainSolver::noteFailure() {
    try {
        throw;
    } catch (OutOfMemoryException const&) {
        outOfMemory = true;
        throw;
    } catch (std::bad_alloc const&) {
        outOfMemory = true;
        throw;
    }
}

void MainSolver::markUnsatFrom(std::size_t from) {
    for (std::size_t i = from; i < frames.size(); i++) frames[i].unsat = true;
}

sstat MainSolver::check() try {
    requireUsable();
    checkCount++;
    bool const timing = config.getIntOption(SMTConfig::o_time_queries, 0) != 0;
    if (timing) {
        std::printf("; %s query time so far: %f\n", solverName.c_str(), queryTimer.seconds());
        std::fflush(stdout);
    }
    QueryTimeGuard guard(timing ? &queryTimer : nullptr);

    // Every answer is about the frames on the stack now; one given at once
    // for a frame marked unsat rests on the search that marked it, whose
    // frames are all still there.
    answerFramePopped = false;
    // Stored again: a simplify since the answer that marked the frame may
    // have cleared the status.
    if (frames.last().unsat) return status = s_False;
    // This answer gets a proof of its own (simplifyFormulas drops an earlier
    // proof of false, which may rest on frames popped since).
    sstat r = simplifyFormulas();
    if (config.getIntOption(SMTConfig::o_dump_query, 0) != 0) printCurrentAssertionsAsQuery();
    if (r != s_Undef) return r;
    // The integer difference-logic solver ran out of range: a path sum
    // (overflow) or a model value (underflow, in the model computation that
    // solve runs). The search state is undone so that later checks start
    // clean.
    auto outOfRange = [this]() {
        smtSolver->clearSearch();
        status = s_Undef;
        return s_Error;
    };
    try {
        r = solve();
    } catch (std::overflow_error const&) {
        return outOfRange();
    } catch (std::underflow_error const&) {
        return outOfRange();
    }
    if (r == s_False) {
        // The engine counts the negated assumptions only, and frames without
        // clauses are not among them.
        int const c = smtSolver->conflictFrame;
        std::size_t from = static_cast<std::size_t>(c < 0 ? 0 : c);
        if (c > 0 && static_cast<std::size_t>(c) <= assumedPositions.size()) from = assumedPositions[c - 1];
        if (from < frames.size()) markUnsatFrom(from);
    }
    return r;
} catch (...) {
    noteFailure();
}

sstat MainSolver::checkAssuming(vec<PTRef> const& assumptions) try {
    requireUsable();
    // Refused before the frame opens, so a bad assumption changes nothing.
    for (PTRef a : assumptions) {
        if (!logic.isTermHandle(a)) throw ApiException("Assumption is not a term");
        if (logic.getSortRef(a) != logic.getSort_bool())
            throw ApiException("Assumption sort must be Bool, got " + logic.printSort(logic.getSortRef(a)));
    }
    // Closing the frame keeps the search's results: the engine's model and
    // the theory model are not touched by pop, and status stays.
    push();
    sstat r;
    try {
        for (PTRef a : assumptions) insertFormula(a);
        r = check();
    } catch (...) {
        // A solver out of memory refuses every call, pop included.
        if (usable()) pop();
        throw;
    }
    pop();
    // The answer's own frame was closed above; the rest of its frames stand.
    answerFramePopped = false;
    return r;
} catch (...) {
    noteFailure();
}

sstat MainSolver::solve() try {
    requireUsable();
    if (!smtSolver->ok) return s_False;
    vec<PTRef> const& inUF = logic.getTermsInUF();
    for (int i = 0; i < inUF.size(); i++) {
        Lit const l = termMapper->getOrCreateLit(inUF[i]);
        smtSolver->addVar(var(l));
    }
    vec<uint32_t> enabled;
    for (std::size_t i = 0; i < frames.size(); i++) enabled.push(frames[i].id);
    status = solve_(enabled);
    if (status == s_True && config.getIntOption(SMTConfig::o_produce_models, 1) != 0) thandler->computeModel();
    smtSolver->clearSearch();
    return status;
} catch (...) {
    noteFailure();
}

void MainSolver::noteFrameClauses(FrameIndex id) {
    if (id == 0 || frameHasClauses[id] != 0) return;
    frameHasClauses[id] = 1;
    // Frames mostly get their first clauses in the order they were opened.
    clausedFrames.insert(std::upper_bound(clausedFrames.begin(), clausedFrames.end(), id), id);
}

sstat MainSolver::solve_(vec<uint32_t> const& enabledFrames) {
    // Frame 0's literal is that of true: not an assumption. Ids ascend with
    // the stack, so one walk over both lists finds the open frames.
    vec<Lit> frameAssumptions;
    assumedPositions.clear();
    int pos = 0;
    for (FrameIndex id : clausedFrames) {
        while (pos < enabledFrames.size() && enabledFrames[pos] < id) pos++;
        Lit l = termMapper->getLit(frameTerms[static_cast<int>(id)]);
        if (pos < enabledFrames.size() && enabledFrames[pos] == id) {
            l = ~l;
            unsigned counter = ~0u;
            smtSolver->mapEnabledFrameIdToVar(var(l), id, counter);
            assumedPositions.push_back(static_cast<std::size_t>(pos));
        }
        frameAssumptions.push(l);
    }

    bool const incremental = config.getIntOption(SMTConfig::o_incremental, 1) == 1;
    smtSolver->conflictBudget = -1;
    smtSolver->propagationBudget = -1;
    smtSolver->setAssumptions(frameAssumptions);
    lbool const res = smtSolver->solve_(!incremental, incremental);
    if (res == l_True) return s_True;
    if (res == l_False) return s_False;
    return s_Undef;
}

} // namespace tallisk
