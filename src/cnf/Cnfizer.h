// Cnfizer: the base of the clausifiers, which turn the Boolean formulas of
// one assertion frame into clauses over SAT literals.
//
// The base splits a formula into its top-level conjuncts and emits a conjunct
// that already is a clause (or the negation of a conjunction of literals)
// directly; every other conjunct gets a unit clause of its own literal plus
// the subclass's definitional encoding (the virtual cnfize(PTRef)). Every
// literal comes from the TermMapper, so variables are created in the order in
// which clauses mention them. Clauses never go to the SAT engine directly:
// they are handed, in the order built, to the ClauseCallBack that the owner
// installs before each call.
//
// The cache records the (conjunct, frame) pairs already handled. A pair of
// frame 0 counts for every frame, because frame 0 clauses are permanent; a
// pair of another frame counts only for that frame, because its clauses carry
// the frame's activation literal and go inert once the frame is popped.
// Entries are never removed: frame numbers are never reused.
#pragma once

#include "cnf/TermMapper.h"
#include "foundation/Map.h"
#include "foundation/Vec.h"
#include "sat/SolverTypes.h"
#include "terms/Logic.h"
#include "terms/pterms/PTRef.h"

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <utility>

namespace tallisk {

// The number of an assertion frame; 0 is the bottom frame.
using FrameIndex = uint32_t;

class Cnfizer {
public:
    // Receives every clause the clausifier builds. Implemented by the owner of
    // the clausifier; objects are never deleted through this interface.
    class ClauseCallBack {
    public:
        // Takes one clause; the callee may take over the vector's storage.
        virtual void onClause(vec<Lit>&& clause) = 0;

    protected:
        ~ClauseCallBack() = default;
    };

    // A set of (term, frame) pairs where a pair of the base frame (0) counts
    // for every frame.
    class Cache {
    public:
        using Entry = std::pair<PTRef, unsigned int>;
        // The term's handle value xor the frame number.
        struct EntryHash {
            std::size_t operator()(Entry const& e) const { return static_cast<std::size_t>(e.first.x ^ e.second); }
        };

        Cache() = default;
        Cache(Cache&&) = default;

        // Whether (t, frame) or (t, base frame) was inserted.
        bool contains(PTRef t, unsigned int frame) const {
            return entries.count(Entry{t, frame}) != 0 || entries.count(Entry{t, baseFrame}) != 0;
        }
        // Adds (t, frame) unless that very pair is present (a base-frame pair
        // does not stop it).
        void insert(PTRef t, unsigned int frame) { entries.insert(Entry{t, frame}); }

    private:
        unsigned int const baseFrame = 0;
        std::unordered_set<Entry, EntryHash> entries;
    };

    // A clausifier over logic's terms whose literals come from termMapper.
    // No callback is installed yet.
    Cnfizer(Logic& logic, TermMapper& termMapper) : logic(logic), termMapper(termMapper) {}
    // Takes over the other's cache; the references, the callback and the
    // current frame are copied.
    Cnfizer(Cnfizer&& o)
        : logic(o.logic), termMapper(o.termMapper), cache(std::move(o.cache)), clauseCallBack(o.clauseCallBack),
          currentFrame(o.currentFrame) {}
    Cnfizer(Cnfizer const&) = delete;
    Cnfizer& operator=(Cnfizer const&) = delete;
    Cnfizer& operator=(Cnfizer&&) = delete;

    virtual ~Cnfizer();

    // Emits the definitional clauses of every connective below root, without
    // a unit clause for root itself.
    virtual void cnfize(PTRef root) = 0;

    // Clausifies a Boolean formula for frame: conjuncts already handled in
    // this frame (or in frame 0) are skipped; then the Boolean terms nested
    // under non-Boolean operators get their definitions. All output goes to
    // the installed callback. Throws InternalException when no callback is
    // installed; exceptions of the callback and OutOfMemoryException pass
    // through, and the conjunct being handled is then not recorded.
    void cnfize(PTRef formula, FrameIndex frame);

    // Installs the receiver of the clauses (not owned); nullptr uninstalls.
    void setClauseCallBack(ClauseCallBack* callBack) { clauseCallBack = callBack; }

    // The frame of the last cnfize(formula, frame) call; 0 before the first.
    FrameIndex getCurrentFrame() const { return currentFrame; }

protected:
    Logic& logic;
    TermMapper& termMapper;
    Cache cache;                              // top-level conjuncts already handled
    ClauseCallBack* clauseCallBack = nullptr; // receives every clause; not owned
    FrameIndex currentFrame = 0;              // frame of the formula being clausified

    // Passes a clause to the callback. Throws InternalException when no
    // callback is installed.
    void addClause(vec<Lit>&& clause);

    // A Boolean atom or the negation of one.
    bool isLiteral(PTRef t) const;
    // A literal, or an or-term whose arguments are, through nested or-terms,
    // all literals.
    bool isClause(PTRef t) const;
    // Appends the literal of t when t is a literal, else the literals of the
    // leaves of the nested or-terms below t, depth-first, first to last (a
    // repeated leaf is appended again); any other term adds nothing.
    void retrieveClause(PTRef t, vec<Lit>& out);
    // Emits the clause of a literal or an or-term. Throws InternalException
    // for any other term.
    void processClause(PTRef t);
    // Whether t is not(c) with c a conjunction of literals (through nested
    // and-terms).
    bool checkDeMorgan(PTRef t) const;
    // Whether t is in seen, or an and-term whose leaves below nested
    // and-terms are all literals; records the terms examined in seen.
    bool checkPureConj(PTRef t, Map<PTRef, bool, PTRefHash, Equal<PTRef>>& seen) const;
    // Appends t when it is a literal, else the conjuncts of its arguments in
    // order (depth-first, first to last).
    void retrieveConjuncts(PTRef t, vec<PTRef>& out) const;
    // For t = not(c): emits the clause of the negated conjuncts of c.
    void deMorganize(PTRef t);
    // Emits the unit clause of t's literal, then t's definitions.
    void cnfizeAndAssert(PTRef t);
};

} // namespace tallisk
