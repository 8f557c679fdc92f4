// MainSolver: the facade through which every query is posed.
//
// It owns the per-logic Theory (with its theory handler), the term-to-variable
// map, the theory bridge and the SAT engine, keeps the assertion frames,
// preprocesses and clausifies the asserted formulas, runs the search under the
// frame assumptions and records the answer.
//
// Frames: push opens a frame with a fresh frozen Boolean variable
// ".frame<id>"; every clause of a frame above 0 carries that variable's
// literal, positive. The search assumes the literal false while the frame is
// on the stack and true once it is closed, so a closed frame's clauses are
// satisfied and inert and pop removes no clause. A frame that was never given
// a clause is not assumed at all, so empty frames cost the search nothing.
// Frame ids are never reused.
//
// Preprocessing is lazy and incremental: check preprocesses only the frames
// from firstNotSimplifiedFrame up. The Preprocessor keeps, per internal frame
// (opened only when a frame is preprocessed), the substitutions learnt there
// and the preprocessed formulas.
//
// Invariants: the frame stack is never empty and its bottom frame has id 0;
// ids strictly increase from bottom to top; frameTerms has nextFrameId
// entries (entry 0 is the term true); firstNotSimplifiedFrame never exceeds
// the number of frames; the preprocessor has one substitution map per
// internal frame and never more internal frames than solver frames.
//
// The files: MainSolver.cc (construction, frames, insertion, check and
// search), MainSolverPreprocess.cc (the preprocessing pipeline and the
// hand-over of clauses), MainSolverResults.cc (results and query dumps),
// MainSolverModel.cc (the model).
#pragma once

#include "cnf/Cnfizer.h"
#include "cnf/TermMapper.h"
#include "cnf/Tseitin.h"
#include "config/SMTConfig.h"
#include "foundation/Map.h"
#include "foundation/ScopedVector.h"
#include "foundation/Span.h"
#include "foundation/Vec.h"
#include "sat/SimpSMTSolver.h"
#include "solver/PartitionManager.h"
#include "solver/PreprocessingContext.h"
#include "solver/Sstat.h"
#include "solver/preprocess/Theory.h"
#include "terms/Lbool.h"
#include "terms/Logic.h"
#include "terms/TermNames.h"
#include "terms/pterms/PTRef.h"
#include "theory/THandler.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace tallisk {

class InterpolationContext;
class Model;
class ModelBuilder;
class UnsatCore;
struct LinearAtomIndex;

class MainSolver {
public:
    // One assertion frame.
    struct PushFrame {
        vec<PTRef> formulas;   // asserted formulas after ite elimination, in insertion order
        vec<PTRef> asserted;   // the same formulas as the caller gave them, position by position
        vec<uint32_t> indices; // the partition index of each formula, position by position
        bool unsat = false;    // the frame with those below it is known unsatisfiable
        FrameIndex id = 0;     // never reused

        explicit PushFrame(FrameIndex id) : id(id) {}
        PushFrame(PushFrame&&) = default;
        PushFrame& operator=(PushFrame&&) = default;
    };

    // The frames, bottom (frame 0) first.
    class AssertionStack {
        std::vector<PushFrame> frames;

    public:
        FrameIndex nextFrameId = 0; // id of the next frame opened

        // Opens a frame with the next id and returns it.
        PushFrame& push() {
            frames.emplace_back(nextFrameId++);
            return frames.back();
        }
        // Removes the top frame; the stack must not be empty.
        void pop() { frames.pop_back(); }
        std::size_t size() const { return frames.size(); }
        PushFrame& operator[](std::size_t i) { return frames[i]; }
        PushFrame const& operator[](std::size_t i) const { return frames[i]; }
        PushFrame& last() { return frames.back(); }
        PushFrame const& last() const { return frames.back(); }
    };

    // Per-frame preprocessing state. Internal frames mirror the solver's
    // frames by stack position but are opened only when a frame is
    // preprocessed.
    class Preprocessor {
    public:
        using Substitutions = std::vector<MapWithKeys<PTRef, PTRef, PTRefHash>>;

    private:
        Substitutions substitutions;              // per internal frame: variable -> term, keys in the order learnt
        ScopedVector<PTRef> preprocessedFormulas; // one scope per internal frame above 0
        std::size_t solverFrameCount = 1;         // frames of the solver
        std::size_t internalFrameCount = 1;       // internal frames opened
        // The substitutions of all internal frames, the lowest frame's value
        // kept for a key learnt twice; the keys of each frame follow those of
        // the frames below, and learntLimits holds where each frame's begin.
        MapWithKeys<PTRef, PTRef, PTRefHash> learnt;
        std::vector<uint32_t> learntLimits;

        // Drops the learnt keys from the limit of internal frame i on.
        void trimLearnt(std::size_t i);
        // Adds the keys of internal frame i that no frame below has.
        void mergeLearnt(std::size_t i);

    public:
        Preprocessor() = default;
        Preprocessor(Preprocessor&& o)
            : substitutions(std::move(o.substitutions)), preprocessedFormulas(std::move(o.preprocessedFormulas)),
              solverFrameCount(o.solverFrameCount), internalFrameCount(o.internalFrameCount),
              learnt(std::move(o.learnt)), learntLimits(std::move(o.learntLimits)) {}

        // Adds the substitution map of frame 0.
        void initialize() {
            substitutions.emplace_back();
            learntLimits.push_back(0);
        }
        void push() { solverFrameCount++; }
        // Closes the internal frame of the popped frame when it was opened.
        void pop();
        void pushInternal();
        void popInternal();
        // Opens internal frames until the one at position exists.
        void prepareForProcessingFrame(std::size_t position) {
            while (position >= internalFrameCount) pushInternal();
        }
        void addPreprocessedFormula(PTRef f) { preprocessedFormulas.push(f); }
        // Every preprocessed formula of every internal frame, oldest first;
        // valid until the next change.
        span<PTRef const> getPreprocessedFormulas() const {
            if (preprocessedFormulas.empty()) return span<PTRef const>();
            return span<PTRef const>(&preprocessedFormulas[0], static_cast<uint32_t>(preprocessedFormulas.size()));
        }
        Substitutions const& getSubstitutions() const { return substitutions; }
        // Replaces the substitutions learnt in internal frame i.
        void setSubstitutions(std::size_t i, MapWithKeys<PTRef, PTRef, PTRefHash>&& substs);
        // The substitutions of every internal frame, a key learnt in two
        // frames with the lower frame's value; valid until the next change.
        MapWithKeys<PTRef, PTRef, PTRefHash> const& getLearntSubstitutions() const { return learnt; }
        std::size_t getSolverFrameCount() const { return solverFrameCount; }
        std::size_t getInternalFrameCount() const { return internalFrameCount; }
    };

    // What computeSubstitutions learnt.
    struct SubstitutionResult {
        MapWithKeys<PTRef, PTRef, PTRefHash> substitutions; // every substitution learnt, in the order learnt
        PTRef result;                                       // the formula after substitution
    };

    // Accumulated CPU time of the checks.
    struct QueryTime {
        int64_t userSec = 0;
        int64_t userUsec = 0;
        int64_t sysSec = 0;
        int64_t sysUsec = 0;
        double seconds() const {
            return static_cast<double>(userSec) + static_cast<double>(userUsec) / 1e6 + static_cast<double>(sysSec) +
                   static_cast<double>(sysUsec) / 1e6;
        }
    };

    // Builds every part over the logic and the configuration, which must
    // outlive the solver, freezes the structural options and opens frame 0.
    // Throws like createTheory and createInnerSolver.
    MainSolver(Logic& logic, SMTConfig& config, std::string name);
    // Takes ownership of the four parts given; the partition manager and the
    // clausifier are built over logic.
    MainSolver(std::unique_ptr<Theory> theory, std::unique_ptr<TermMapper> termMapper,
               std::unique_ptr<THandler> thandler, std::unique_ptr<SimpSMTSolver> smtSolver, Logic& logic,
               SMTConfig& config, std::string name);
    // Member-wise move.
    MainSolver(MainSolver&&) = default;
    MainSolver(MainSolver const&) = delete;
    MainSolver& operator=(MainSolver const&) = delete;
    virtual ~MainSolver();

    // The theory of the logic's code. Throws ApiException "Error in creating
    // reasoning engine: Engine type not specified" for the undefined code,
    // std::logic_error "Unreachable code - error in logic selection" for a
    // code without a theory, ApiException for a theory not available in this
    // build.
    static std::unique_ptr<Theory> createTheory(Logic& logic, SMTConfig& config);
    // The SAT engine chosen by ":pure-lookahead", ":ghost-vars" and ":picky",
    // tested in this order: the lookahead search, the ghost-variable search,
    // the lookahead search, else the simplifying search.
    static std::unique_ptr<SimpSMTSolver> createInnerSolver(SMTConfig& config, THandler& thandler);

    // Opens a frame (inheriting the unsat mark of the frame below).
    void push();
    // Closes the top frame; false (and nothing changes) at level 0.
    bool pop();
    // Asserts a Boolean formula in the top frame, after ite elimination.
    // Throws ApiException "Top-level assertion sort must be Bool, got <sort>"
    // for any other sort and "Top-level assertion is not a term" for
    // PTRef::Undef or a handle past the end of the term store; the solver is
    // then unchanged.
    void insertFormula(PTRef formula);
    // Preprocesses the pending frames, then searches. Answers false at once
    // while the top frame is marked unsat; error when the integer
    // difference-logic solver overflowed. Other exceptions pass.
    virtual sstat check();
    // Checks the current assertions together with the Boolean formulas
    // given, which are not kept: they go into a frame of their own that is
    // closed again before the answer returns, so frames, assertion level and
    // assertions read as before the call (the frame's id is used up, like
    // every closed frame's). Status, model and term values are those of this
    // check. Throws ApiException "Assumption is not a term" for
    // PTRef::Undef (or a handle past the end of the term store) and "Assumption sort must be Bool, got <sort>" for any
    // other sort, the solver then unchanged; exceptions of check pass once
    // the frame is closed.
    sstat checkAssuming(vec<PTRef> const& assumptions);
    // The search alone (used by check).
    sstat solve();
    // Asks a running search to stop at its next poll.
    void stop() { smtSolver->stopRequested = true; }

    // False once memory ran out inside a call: the call passed the
    // OutOfMemoryException or std::bad_alloc on, its work may be half done,
    // and from then on every operation that reads or changes the search
    // state (push, pop, insertFormula, the checks, the model, term values,
    // proofs and dumps) throws ApiException "The solver ran out of memory in
    // an earlier call and cannot be used any more". The solver can still be
    // destroyed.
    bool usable() const { return !outOfMemory; }

    sstat getStatus() const { return status; }
    SMTConfig& getConfig() const { return config; }
    Logic& getLogic() const { return logic; }
    uint32_t getInsertedFormulasCount() const { return insertedFormulasCount; }
    // Number of frames minus one.
    std::size_t getAssertionLevel() const { return frames.size() - 1; }
    // The formulas of the frame at that stack position. Throws ApiException
    // "Assertion level out of range" above getAssertionLevel().
    vec<PTRef> const& getAssertionsAtLevel(std::size_t level) const { return frameAt(level).formulas; }
    // The same formulas as the caller gave them. Throws like getAssertionsAtLevel.
    vec<PTRef> const& getAssertedAtLevel(std::size_t level) const { return frameAt(level).asserted; }
    // The partition index of each of those formulas. Throws like
    // getAssertionsAtLevel.
    vec<uint32_t> const& getPartitionIndicesAtLevel(std::size_t level) const { return frameAt(level).indices; }

    // Whether the frame at that stack position is marked unsat. Throws like
    // getAssertionsAtLevel.
    bool isFrameUnsat(std::size_t level) const { return frameAt(level).unsat; }
    // The id of the frame at that stack position. Throws like
    // getAssertionsAtLevel.
    FrameIndex getFrameId(std::size_t level) const { return frameAt(level).id; }
    // The frame term of a frame id ever opened (true for frame 0). Throws
    // ApiException "Frame id out of range" for an id never opened.
    PTRef getFrameTerm(FrameIndex id) const;
    // Number of check calls so far.
    int getCheckCount() const { return checkCount; }
    // The accumulated CPU time of the checks run with ":time-queries".
    QueryTime const& getQueryTime() const { return queryTimer; }

    // ---- parts ----
    Theory& getTheory() { return *theory; }
    TermMapper& getTermMapper() { return *termMapper; }
    TermMapper const& getTermMapper() const { return *termMapper; }
    THandler& getTHandler() { return *thandler; }
    SimpSMTSolver& getSMTSolver() { return *smtSolver; }
    SimpSMTSolver const& getSMTSolver() const { return *smtSolver; }
    TermNames& getTermNames() { return termNames; }
    TermNames const& getTermNames() const { return termNames; }
    PartitionManager& getPartitionManager() { return pmanager; }
    PartitionManager const& getPartitionManager() const { return pmanager; }
    Preprocessor const& getPreprocessor() const { return preprocessor; }

    // ---- results (MainSolverResults.cc) ----

    // The model of the last satisfiable search. Throws ApiException
    // "Producing models is not enabled" when ":produce-models" is 0 and
    // "Model cannot be created if solver is not in SAT state".
    std::unique_ptr<Model> getModel();
    // A subset of the current assertions whose conjunction is unsatisfiable,
    // read off the proof of the last check. Throws ApiException "Producing
    // unsat cores is not enabled" unless ":produce-unsat-cores" is above 0,
    // and "Unsat core cannot be extracted if solver is not in UNSAT state"
    // unless the last check answered false and no frame it saw has been
    // popped since. Exceptions of the minimising solver pass.
    std::unique_ptr<UnsatCore> getUnsatCore() const;
    // The interpolation context of the last unsatisfiable check, over this
    // solver's configuration, theory, term mapper, proof and partitions
    // (which must outlive it). Throws ApiException "Producing interpolants
    // is not enabled" unless ":produce-interpolants" is above 0, and
    // "Interpolation context cannot be created if solver is not in UNSAT
    // state" unless the last check answered false and no frame it saw has
    // been popped since; what building the context throws passes.
    std::unique_ptr<InterpolationContext> getInterpolationContext();
    // Prints the resolution proof. Throws ApiException "Proofs are not
    // tracked" and "Proof cannot be created if solver is not in UNSAT state".
    void printResolutionProofSMT2(std::ostream& out) const;
    void printResolutionProofSMT2() const;
    // The value of a Boolean term in the last satisfiable search; undefined
    // for a non-Boolean term, a term without SAT variable or without value,
    // and for PTRef::Undef. A Boolean connective is evaluated from its
    // arguments (three-valued): its own variable need not be constrained,
    // since its definition may lie in a popped frame or never have been
    // made. Throws ApiException for a handle past the end of the term store.
    lbool getTermValue(PTRef t) const;
    // The value of a Boolean term that preprocessing may have taken away, so
    // that the search never saw it: t rewritten with the substitutions learnt
    // in the open frames (each one's equality stays asserted), then every
    // atom with a value in the last satisfiable search replaced by it; the
    // value of what the simplifying constructors make of that (undefined
    // where it stays open). The rewrite is followed without building a term,
    // so the query leaves the numbering of later terms alone: a new
    // comparison or equality over numbers takes the value of the search's
    // atom of the same linear normal form; a new distinct term or arithmetic
    // term under a function is not put in normal form. Undefined as
    // getTermValue is.
    lbool getRewrittenTermValue(PTRef t) const;
    // The asserted formulas (after ite elimination) of all frames, frame 0 first.
    vec<PTRef> getCurrentAssertions() const;
    // The same formulas as the caller gave them to insertFormula, position by
    // position: names and printed cores refer to these forms.
    vec<PTRef> getCurrentAssertionsAsAsserted() const;
    // The distinct forms, in insertion order, in which the caller asserted
    // the current assertion f (a formula of getCurrentAssertions); [f] when f
    // is not a current assertion.
    vec<PTRef> getAssertedForms(PTRef f) const;
    // Writes the current assertions, as the caller gave them, as an SMT-LIB
    // script, "(push 1)" between frames; the solver's own variables (names
    // beginning with '.') are not declared.
    void printCurrentAssertionsAsQuery(std::ostream& out) const;
    // The dump of check under ":dump-query": to standard output, or to the
    // file "<name>-<checkCount>.smt2" named by ":dump-query-name" (inside
    // ":output-dir" when set). Without ":output-dir" a name that is absolute
    // or has a ".." directory component is refused, and so is one whose
    // directory a symbolic link leads out of the working directory; a file
    // that is itself a symbolic link is never written through. A refused
    // name and a file that cannot be opened or written are reported on
    // standard error.
    void printCurrentAssertionsAsQuery() const;
    // The file name the dump of the current check goes to; empty when it
    // goes to standard output.
    std::string queryDumpFileName() const;

    // ---- preprocessing (MainSolverPreprocess.cc) ----

    // Preprocesses and clausifies the frames from firstNotSimplifiedFrame up:
    // false when a frame became false (it and those above are marked unsat),
    // else undefined.
    sstat simplifyFormulas();

    // The search under the frame assumptions, given the ids of the frames on
    // the stack (bottom first): the literal of every frame above frame 0 that
    // was given clauses is assumed, negated for the enabled frames, positive
    // for closed ones. Frames without clauses take no part.
    virtual sstat solve_(vec<uint32_t> const& enabledFrames);

protected:
    // The frame variable of frame id, frozen and known to the engine.
    PTRef newFrameTerm(FrameIndex id);
    // Opens frame 0 and gives the engine the units true and not false.
    void initialize();

    PTRef applyLearntSubstitutions(PTRef f);
    SubstitutionResult computeSubstitutions(PTRef f);
    PTRef substitutionPass(PTRef f, PreprocessingContext const& context);
    PTRef rewriteMaxArity(PTRef f);
    // Clausifies f for the frame and hands the clauses to the engine; false
    // when the engine became inconsistent, else undefined.
    // The clauses get the mask of partitionIndex, or (when negative) of the
    // index the partition map gives f.
    sstat giveToSolver(PTRef f, FrameIndex frameId, int partitionIndex = -1);

private:
    // The frame at that stack position; throws ApiException "Assertion level
    // out of range" above the top.
    PushFrame const& frameAt(std::size_t level) const;
    // Builds the parts after the first five members.
    void finishConstruction();
    // Throws the ApiException of usable() once memory has run out.
    void requireUsable() const;
    // Called in a handler: rethrows the exception being handled, noting
    // first whether memory ran out.
    [[noreturn]] void noteFailure();
    // Marks the frames at stack positions from..top unsat.
    void markUnsatFrom(std::size_t from);
    // Records that the frame of that id was given clauses.
    void noteFrameClauses(FrameIndex id);
    // Whether the engine records a resolution proof.
    bool hasProof() const { return smtSolver->getProof() != nullptr; }
    // The frame processing of simplifyFormulas, one per mode.
    void processFrame(std::size_t position, PreprocessingContext const& context);
    void processFramePerPartition(std::size_t position, PreprocessingContext const& context);
    // Gives to the masks and the membership of from.
    void transferPartition(PTRef from, PTRef to);

    AssertionStack frames;
    sstat status;
    std::unique_ptr<Theory> theory;
    std::unique_ptr<TermMapper> termMapper;
    std::unique_ptr<THandler> thandler;
    std::unique_ptr<SimpSMTSolver> smtSolver;
    TermNames termNames;
    Logic& logic;
    PartitionManager pmanager;
    SMTConfig& config;
    Tseitin ts;
    Preprocessor preprocessor;
    QueryTime queryTimer;
    std::string solverName;
    int checkCount = 0;
    // The arithmetic atoms of the search by the normal form of their linear
    // constraint, for getRewrittenTermValue; made on first need after a check.
    mutable std::shared_ptr<LinearAtomIndex> linearAtoms;
    vec<PTRef> frameTerms; // frame term per frame id; entry 0 is true
    // The ids of the frames that were given clauses, ascending: only their
    // literals are assumed, since no clause holds the literal of any other.
    std::vector<FrameIndex> clausedFrames;
    std::vector<char> frameHasClauses; // per frame id
    // The stack position of each negated assumption of the last search, in
    // assumption order: maps the engine's conflict frame to a position.
    std::vector<std::size_t> assumedPositions;
    std::size_t firstNotSimplifiedFrame = 0; // stack position of the first frame not preprocessed
    uint32_t insertedFormulasCount = 0;      // formulas accepted; the next partition index
    bool outOfMemory = false;                // memory ran out inside a call: see usable()
    // A frame was popped since the last check answered false: its proof may
    // rest on formulas that are gone, so no core is read off it.
    bool answerFramePopped = false;
};

} // namespace tallisk
