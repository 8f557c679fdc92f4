// The preprocessing pipeline of the main solver and the hand-over of clauses
// to the SAT engine.
#include "solver/MainSolver.h"

#include "foundation/Exceptions.h"
#include "proof/ResolutionProof.h"
#include "solver/preprocess/BoolRewriting.h"
#include "terms/Substitutor.h"

#include <utility>

namespace tallisk {

void MainSolver::Preprocessor::pop() {
    solverFrameCount--;
    if (solverFrameCount < internalFrameCount) popInternal();
}

void MainSolver::Preprocessor::pushInternal() {
    learntLimits.push_back(static_cast<uint32_t>(learnt.getKeys().size()));
    internalFrameCount++;
    substitutions.emplace_back();
    preprocessedFormulas.pushScope();
}

void MainSolver::Preprocessor::popInternal() {
    trimLearnt(internalFrameCount - 1);
    learntLimits.pop_back();
    internalFrameCount--;
    substitutions.pop_back();
    preprocessedFormulas.popScope();
}

void MainSolver::Preprocessor::trimLearnt(std::size_t i) {
    while (static_cast<uint32_t>(learnt.getKeys().size()) > learntLimits[i]) learnt.removeLast();
}

void MainSolver::Preprocessor::mergeLearnt(std::size_t i) {
    learntLimits[i] = static_cast<uint32_t>(learnt.getKeys().size());
    MapWithKeys<PTRef, PTRef, PTRefHash> const& m = substitutions[i];
    for (PTRef key : m.getKeys())
        if (!learnt.has(key)) learnt.insert(key, m[key]);
}

void MainSolver::Preprocessor::setSubstitutions(std::size_t i, MapWithKeys<PTRef, PTRef, PTRefHash>&& substs) {
    // Only the frames from i up lose their share; those below keep theirs.
    trimLearnt(i);
    substitutions.at(i) = std::move(substs);
    for (std::size_t j = i; j < substitutions.size(); j++) mergeLearnt(j);
}

sstat MainSolver::simplifyFormulas() try {
    requireUsable();
    status = s_Undef;
    // A frame found false here gets a proof of its own: an earlier proof of
    // false (of an answer whose frames were popped since) would be kept over
    // it. A frame still marked unsat keeps the proof that marked it.
    if (hasProof() && !frames.last().unsat) smtSolver->getProof()->dropEmptyClauseDerivation();
    for (std::size_t i = firstNotSimplifiedFrame; i < frames.size() && status != s_False; i++) {
        if (frames[i].formulas.size() == 0) {
            // Nothing to preprocess and no clause to give: an empty frame
            // costs nothing beyond its place in the stack.
            preprocessor.prepareForProcessingFrame(i);
            firstNotSimplifiedFrame = i + 1;
            continue;
        }
        PreprocessingContext context;
        context.frameIndex = i;
        context.perPartition = hasProof();
        preprocessor.prepareForProcessingFrame(i);
        firstNotSimplifiedFrame = i + 1;
        if (context.perPartition)
            processFramePerPartition(i, context);
        else
            processFrame(i, context);
    }
    if (status == s_False) markUnsatFrom(firstNotSimplifiedFrame - 1);
    return status;
} catch (...) {
    noteFailure();
}

void MainSolver::processFrame(std::size_t position, PreprocessingContext const& context) {
    FrameIndex const id = frames[position].id;
    vec<PTRef> conjuncts;
    frames[position].formulas.copyTo(conjuncts);
    PTRef f = logic.mkAnd(std::move(conjuncts));
    if (position > 0) f = applyLearntSubstitutions(f);
    f = theory->preprocessBeforeSubstitutions(f, context);
    f = substitutionPass(f, context);
    f = theory->preprocessAfterSubstitutions(f, context);
    if (f == logic.getTerm_false()) {
        giveToSolver(f, id);
        status = s_False;
        return;
    }
    preprocessor.addPreprocessedFormula(f);
    theory->afterPreprocessing(preprocessor.getPreprocessedFormulas());
    if (logic.isBooleanOperator(f)) f = rewriteMaxArity(f);
    status = giveToSolver(f, id);
}

void MainSolver::transferPartition(PTRef from, PTRef to) {
    PartitionMask const mask = pmanager.getIPartitions(from); // a copy: the insertion below may rehash
    pmanager.addIPartitions(to, mask);
    pmanager.transferPartitionMembership(from, to);
}

void MainSolver::processFramePerPartition(std::size_t position, PreprocessingContext const& context) {
    FrameIndex const id = frames[position].id;
    vec<PTRef> processed;
    // The formulas are copied: the hooks may not insert, but they may call
    // back into code that reads the frames.
    vec<PTRef> formulas;
    frames[position].formulas.copyTo(formulas);
    vec<uint32_t> indices;
    frames[position].indices.copyTo(indices);
    for (PTRef f : formulas) {
        PTRef const g = theory->preprocessAfterSubstitutions(f, context);
        if (g != f) transferPartition(f, g);
        processed.push(g);
        preprocessor.addPreprocessedFormula(g);
    }
    bool allTrue = true;
    for (PTRef g : processed) allTrue = allTrue && g == logic.getTerm_true();
    if (allTrue) return;

    theory->afterPreprocessing(preprocessor.getPreprocessedFormulas());
    for (int j = 0; j < processed.size(); j++) {
        PTRef g = processed[j];
        if (g == logic.getTerm_true()) continue;
        if (logic.isBooleanOperator(g)) {
            PTRef const h = rewriteMaxArity(g);
            if (h != g) transferPartition(g, h);
            g = h;
        }
        pmanager.propagatePartitionMask(g);
        // The clauses carry the index of the formula they come from: looked
        // up by term, a formula asserted twice (or preprocessed into another
        // assertion) would take the index of the other occurrence, which a
        // pop may take away.
        status = giveToSolver(g, id, static_cast<int>(indices[j]));
        if (status == s_False) return;
    }
}

PTRef MainSolver::applyLearntSubstitutions(PTRef f) {
    // A key learnt in two frames keeps the first value: the later frame's
    // formulas were rewritten with it before it was learnt.
    auto const& all = preprocessor.getLearntSubstitutions();
    if (all.getSize() == 0) return f;
    return Substitutor(logic, all).rewrite(f);
}

MainSolver::SubstitutionResult MainSolver::computeSubstitutions(PTRef f) {
    SubstitutionResult result;
    PTRef current = f;
    while (true) {
        MapWithKeys<PTRef, lbool, PTRefHash> facts;
        if (!logic.getNewFacts(current, facts)) {
            result.substitutions.clear();
            result.result = logic.getTerm_false();
            return result;
        }
        vec<PtAsgn> literals;
        for (PTRef key : facts.getKeys()) literals.push(PtAsgn(key, facts[key]));
        SubstitutionOutcome outcome = logic.retrieveSubstitutions(literals);
        logic.substitutionsTransitiveClosure(outcome.substitutions);
        for (PTRef key : outcome.substitutions.getKeys()) {
            // A key cut to itself (its value led back to it) keeps its
            // equality in the formula; a later round may solve that equality
            // for the key, and the entry must not keep that value out.
            PTRef const value = outcome.substitutions[key];
            if (value == key) continue;
            if (!result.substitutions.has(key)) result.substitutions.insert(key, value);
        }
        PTRef b = current;
        if (outcome.status == l_False)
            b = logic.getTerm_false();
        else if (outcome.status == l_True)
            b = logic.getTerm_true();
        PTRef const c = Substitutor(logic, outcome.substitutions).rewrite(b);
        if (c == b) {
            result.result = b;
            return result;
        }
        current = c;
    }
}

PTRef MainSolver::substitutionPass(PTRef f, PreprocessingContext const& context) {
    if (config.getIntOption(SMTConfig::o_do_substitutions, 1) == 0) return f;
    SubstitutionResult res = computeSubstitutions(f);
    vec<PTRef> conjuncts;
    for (PTRef key : res.substitutions.getKeys()) conjuncts.push(logic.mkBinaryEq(key, res.substitutions[key]));
    conjuncts.push(res.result);
    PTRef const conj = logic.mkAnd(std::move(conjuncts));
    preprocessor.setSubstitutions(context.frameIndex, std::move(res.substitutions));
    return conj;
}

PTRef MainSolver::rewriteMaxArity(PTRef f) { return rewriteMaxArityClassic(logic, f); }

namespace {

// Collects the clauses of one clausification; installed in the clausifier
// for the duration of one giveToSolver call and removed on every exit.
class ClauseCollector final : public Cnfizer::ClauseCallBack {
    Cnfizer& cnfizer;

public:
    std::vector<vec<Lit>> clauses;

    explicit ClauseCollector(Cnfizer& cnfizer) : cnfizer(cnfizer) { cnfizer.setClauseCallBack(this); }
    ClauseCollector(ClauseCollector const&) = delete;
    ClauseCollector& operator=(ClauseCollector const&) = delete;
    ~ClauseCollector() { cnfizer.setClauseCallBack(nullptr); }

    void onClause(vec<Lit>&& clause) override { clauses.push_back(std::move(clause)); }
};

} // namespace

sstat MainSolver::giveToSolver(PTRef f, FrameIndex frameId, int partitionIndex) {
    std::vector<vec<Lit>> clauses;
    {
        ClauseCollector collector(ts);
        ts.cnfize(f, frameId);
        clauses = std::move(collector.clauses);
    }
    bool const withFrameLit = frameId != 0;
    if (withFrameLit && !clauses.empty()) noteFrameClauses(frameId);
    Lit const frameLit = withFrameLit ? termMapper->getLit(frameTerms[static_cast<int>(frameId)]) : Lit_Undef;
    if (hasProof() && partitionIndex < 0) partitionIndex = pmanager.getFlaPartitionMap().getPartitionIndex(f);
    for (vec<Lit>& clause : clauses) {
        if (withFrameLit) clause.push(frameLit);
        pair<unsigned, unsigned> refs{~0u, ~0u};
        bool const consistent = smtSolver->addOriginalSMTClause(std::move(clause), refs);
        if (refs.first != ~0u) {
            if (partitionIndex < 0) throw InternalException("Internal error in partition bookkeeping");
            PartitionMask mask;
            setbit(mask, static_cast<unsigned>(partitionIndex));
            pmanager.addClauseClassMask(refs.first, mask);
        }
        if (!consistent) return s_False;
    }
    return s_Undef;
}

} // namespace tallisk
