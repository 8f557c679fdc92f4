// ResolutionProof: how every clause of the SAT engine's clause database came
// about, recorded while the search runs.
//
// Each known clause has a derivation keyed by its ClauseRef: a leaf (empty
// chain; input clause, theory lemma, split clause, assumption unit) or a chain
// c0, c1, ..., cn-1 with pivots p0, ..., pn-2, where step i resolves the
// running resolvent with c(i+1) on p(i). ClauseRef_Undef keys the empty clause.
// refCount of a derivation counts the chain entries (of recorded derivations
// and of the open chain) that name its clause; a clause with a positive count
// must stay in the arena, so deleted() refuses to drop it.
// At most one chain is open at a time.
#pragma once

#include "sat/SolverTypes.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <unordered_map>
#include <vector>

namespace tallisk {

// Kind of a proof clause (plain enumeration: also spelled clause_type::CLA_ORIG).
enum clause_type : uint8_t {
    CLA_ORIG = 0,
    CLA_LEARNT = 1,
    CLA_THEORY = 2,
    CLA_DERIVED = 3,
    CLA_ASSUMPTION = 4,
    CLA_SPLIT = 5
};

// Writes "original", "learnt", "theory" or "derived"; nothing for assumption
// and split.
std::ostream& operator<<(std::ostream& out, clause_type t);

// The derivation of one clause.
struct ResolutionProofDer {
    std::vector<ClauseRef> chainClauses; // c0, ..., cn-1; empty for a leaf
    std::vector<SatVar> chainPivots;     // p0, ..., pn-2
    int refCount = 0;                    // chain entries naming this clause
    clause_type type = CLA_ORIG;         // kind of the clause

    ResolutionProofDer() = default;
    explicit ResolutionProofDer(clause_type t) : type(t) {}
};

class ResolutionProof {
public:
    using Derivations = std::unordered_map<ClauseRef, ResolutionProofDer>;
    using AssumedLiterals = std::unordered_map<Lit, ClauseRef, LitHash>;
    // Text of the term of a SAT variable, as printed in the proof.
    using VarNamer = std::function<std::string(SatVar)>;

    // An empty proof over the engine's clause arena; no chain open.
    explicit ResolutionProof(ClauseAllocator& ca) : clauseAllocator(ca) {}
    ResolutionProof(ResolutionProof const&) = delete;
    ResolutionProof& operator=(ResolutionProof const&) = delete;

    // Records c as a leaf of kind t; a clause that already has a derivation
    // keeps it unchanged.
    void newLeafClause(ClauseRef c, clause_type t);

    // Opens a chain at c (a known clause) and counts one more use of c; a chain
    // still open is abandoned and its uses released. Throws std::out_of_range
    // for an unknown clause (nothing changes then).
    void beginChain(ClauseRef c);

    // Appends the resolution with c on pivot v to the open chain and counts
    // one more use of c. Throws std::out_of_range for an unknown clause and
    // InternalException when no chain is open (nothing changes then).
    void addResolutionStep(ClauseRef c, SatVar v);

    // Closes the open chain and records conclusion (ClauseRef_Undef: the empty
    // clause) as derived by it. A one-clause chain records nothing when it ends
    // at that clause and a theory leaf for conclusion otherwise. An existing
    // derivation of conclusion is kept and the new chain dropped (its uses are
    // released). Throws InternalException when no chain is open, and
    // std::out_of_range when a one-clause chain names an unknown clause.
    void endChain(ClauseRef conclusion);

    // Asked when the engine removes clause c. Returns false when c must stay
    // (a unit clause, or one that recorded chains still name); otherwise drops
    // c's derivation, releases the uses it counted on its antecedents, frees c
    // in the arena and returns true. ClauseRef_Undef (no record) gives false.
    bool deleted(ClauseRef c);

    // Installs [first, last) as the assumption literals of the next search:
    // each gets a unit clause leaf of kind assumption (reusing the clause of a
    // literal assumed before). Unit clauses of literals no longer assumed are
    // dropped and freed, and so is the empty clause's derivation when it rests
    // on one of them. Throws OutOfMemoryException.
    void setCurrentAssumptionLiterals(Lit const* first, Lit const* last);

    // Forgets the unit clause of assumption l: drops its derivation and frees
    // it in the arena. Throws std::out_of_range when l is not assumed.
    void cleanAssumedLiteral(Lit l);

    // Writes the derivation of the empty clause as SMT-LIB-like text, naming
    // variables with name. Throws InternalException "there is no proof of
    // false" when the empty clause has no derivation, std::out_of_range when a
    // chain names an unknown clause.
    void printSMT2(std::ostream& out, VarNamer const& name) const;

    // The same, with variable names from the engine's theory bridge
    // (thandler.getVarName(v)).
    template <class Solver, class Handler> void printSMT2(std::ostream& out, Solver& solver, Handler& thandler) const {
        (void)solver;
        printSMT2(out, [&thandler](SatVar v) { return std::string(thandler.getVarName(v)); });
    }

    // Erases the empty clause's derivation (when there is one), releasing the
    // uses it counted: the next proof of false is then recorded, where an
    // existing one would be kept.
    void dropEmptyClauseDerivation();

    // Whether clause c has a derivation.
    bool hasDerivation(ClauseRef c) const { return derivations.count(c) != 0; }
    // The derivation of c. Throws std::out_of_range for an unknown clause.
    ResolutionProofDer const& getDerivation(ClauseRef c) const { return derivations.at(c); }
    // Every derivation, keyed by clause (ClauseRef_Undef: the empty clause).
    Derivations const& getDerivations() const { return derivations; }

    // The unit clause of current assumption l. Throws std::out_of_range when l
    // is not assumed.
    ClauseRef getAssumptionClause(Lit l) const { return assumedLiterals.at(l); }
    // Whether l is a current assumption literal.
    bool isAssumedLiteral(Lit l) const { return assumedLiterals.count(l) != 0; }
    // Each current assumption literal with its unit clause.
    AssumedLiterals const& getAssumedLiterals() const { return assumedLiterals; }

    // Whether a chain has been begun and not yet ended.
    bool isChainOpen() const { return chainOpen; }
    // The chain being recorded.
    ResolutionProofDer const& getCurrentChain() const { return currentChain; }

    ClauseAllocator& getClauseAllocator() { return clauseAllocator; }
    ClauseAllocator const& getClauseAllocator() const { return clauseAllocator; }

private:
    // Subtracts one use from each clause of der's chain that is still known.
    void releaseChain(ResolutionProofDer const& der);
    // Empties the current chain.
    void resetCurrentChain();
    // The SMT-LIB text of clause c ("-" for the empty clause).
    std::string clauseText(ClauseRef c, VarNamer const& name) const;

    bool chainOpen = false;           // a chain was begun and not yet ended
    ResolutionProofDer currentChain;  // the chain being recorded
    Derivations derivations;          // every clause the proof knows
    ClauseAllocator& clauseAllocator; // the engine's clause arena
    AssumedLiterals assumedLiterals;  // current assumption -> its unit clause
};

} // namespace tallisk
