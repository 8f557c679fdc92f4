// ProofNode: one clause of a proof graph, a leaf or the resolvent of two
// antecedents on a pivot variable.
//
// Layout: clause is a sorted vector of literals (ascending literal value, so
// by variable with the positive literal first); leaves always own one, inner
// nodes only while the graph is filled (see ProofGraph). resolvents holds, as
// a sorted set, the ids of the nodes that use this one as an antecedent.
// Invariant: a node is a leaf exactly when ant1 is null; for an inner node of
// a sound proof ant1 holds the pivot positively and ant2 negatively, and its
// id is in the resolvents of both.
#pragma once

#include "proof/ResolutionProof.h"
#include "sat/SolverTypes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tallisk {

// An ordered set of node ids kept in a sorted vector: most nodes have one or
// two resolvents, so this is far smaller than a tree of set nodes. Iterators
// and references are invalidated by insert, erase and clear.
class ResolventSet {
    std::vector<uint32_t> ids; // ascending, no repeats

public:
    using const_iterator = std::vector<uint32_t>::const_iterator;

    // Adds id; false when it was there already.
    bool insert(uint32_t id) {
        if (ids.empty() || ids.back() < id) {
            ids.push_back(id);
            return true;
        }
        auto it = std::lower_bound(ids.begin(), ids.end(), id);
        if (it != ids.end() && *it == id) return false;
        ids.insert(it, id);
        return true;
    }
    // Removes id; the number removed (0 or 1).
    std::size_t erase(uint32_t id) {
        auto it = std::lower_bound(ids.begin(), ids.end(), id);
        if (it == ids.end() || *it != id) return 0;
        ids.erase(it);
        return 1;
    }
    std::size_t count(uint32_t id) const { return std::binary_search(ids.begin(), ids.end(), id) ? 1 : 0; }
    bool contains(uint32_t id) const { return count(id) != 0; }
    std::size_t size() const { return ids.size(); }
    bool empty() const { return ids.empty(); }
    void clear() { ids.clear(); }
    const_iterator begin() const { return ids.begin(); }
    const_iterator end() const { return ids.end(); }
    // The ids in ascending order.
    std::vector<uint32_t> const& asVector() const { return ids; }
};

// The clause of a node, kept inside the node (one indirection less on every
// clause access of the traversals) but used like an owning pointer: it is
// present or null, and assigning a vector makes it present.
class ClauseSlot {
    std::vector<Lit> lits; // the literals while present
    bool present = false;  // false: null

public:
    ClauseSlot() = default;
    ClauseSlot(ClauseSlot const&) = delete;
    ClauseSlot& operator=(ClauseSlot const&) = delete;
    // Takes over the vector's literals; a null pointer makes the slot null.
    ClauseSlot& operator=(std::unique_ptr<std::vector<Lit>>&& v) {
        if (v) {
            lits = std::move(*v);
            present = true;
        } else {
            reset();
        }
        return *this;
    }
    ClauseSlot& operator=(std::nullptr_t) {
        reset();
        return *this;
    }
    // Null, with the literals' room given back.
    void reset() {
        std::vector<Lit>().swap(lits);
        present = false;
    }
    // Present and empty, keeping the room for a new clause.
    void makeEmpty() {
        lits.clear();
        present = true;
    }
    explicit operator bool() const { return present; }
    std::vector<Lit>& operator*() { return lits; }
    std::vector<Lit> const& operator*() const { return lits; }
    std::vector<Lit>* operator->() { return &lits; }
    std::vector<Lit> const* operator->() const { return &lits; }
    std::vector<Lit>* get() { return present ? &lits : nullptr; }
    std::vector<Lit> const* get() const { return present ? &lits : nullptr; }
};

struct ProofNode {
    uint32_t id = 0;                       // index of the node in the graph
    ClauseSlot clause;                     // sorted literals; null for an inner node of an empty graph
    ClauseRef clauseRef = ClauseRef_Undef; // a leaf's clause in the engine's arena; all ones otherwise
    SatVar pivot = -1;                     // variable resolved upon; -1 for a leaf
    ProofNode* ant1 = nullptr;             // antecedent holding the pivot positively; null for a leaf
    ProofNode* ant2 = nullptr;             // antecedent holding the pivot negatively; null for a leaf
    ResolventSet resolvents;               // ids of the nodes resolving this one
    clause_type type = CLA_ORIG;           // kind of the clause

    bool isLeaf() const { return ant1 == nullptr; }
    bool hasClause() const { return static_cast<bool>(clause); }
    // The number of literals; 0 without a clause.
    std::size_t getClauseSize() const { return clause ? clause->size() : 0; }

    // -1 when the clause has no literal of v, 0 when it holds v positively, 1
    // when negatively (by bisection; the positive literal is found first). The
    // node must have a clause.
    int hasOccurrenceBin(SatVar v) const;
    // True when ant1's clause holds the pivot positively, false when
    // negatively (its first literal of the pivot variable decides). Throws
    // InternalException "Pivot not found in node's clause" when ant1's clause
    // has no literal of the pivot; the node must be inner and ant1 filled.
    bool checkPolarityAnt() const;
};

} // namespace tallisk
