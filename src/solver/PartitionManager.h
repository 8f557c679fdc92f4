// Partitions: which top-level assertions every formula, term, symbol and
// clause comes from, for interpolation and unsat cores.
//
// When a resolution proof is recorded, every asserted formula gets the next
// partition index (0, 1, 2, ...). A PartitionMask (a GMP integer used as a
// bit set, bit i for the formula with index i) is kept per term, per
// uninterpreted symbol and per clause identity of the SAT engine.
//
// Layout: FlaPartitionMap holds two maps ordered by PTRef value, top-level
// formula -> index and derived formula (made by preprocessing) -> the index
// of its origin. PartitionInfo holds the three mask tables and the
// FlaPartitionMap. The mask tables are node-based hash maps, so references to
// masks stay valid while other entries are inserted.
// Invariants: masks only grow, except through invalidatePartitions; the terms
// true and false carry the all-ones mask (every partition); formulas stay in
// the FlaPartitionMap for the solver's lifetime, also after a pop, but the
// indices that invalidatePartitions was given are retired: the sides of a
// mask (getPartition, getPartitions) are made of the formulas still asserted.
#pragma once

#include "foundation/Vec.h"
#include "terms/SymRef.h"
#include "terms/pterms/PTRef.h"
#include "theory/InterpolationTypes.h"

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

namespace tallisk {

class Logic;

// Sets bit i of mask.
void setbit(PartitionMask& mask, unsigned i);

// The partition index of every top-level formula and of the formulas that
// preprocessing derived from them.
class FlaPartitionMap {
    std::map<PTRef, uint32_t> topLevelFlas; // top-level formula -> its index
    std::map<PTRef, uint32_t> derivedFlas;  // derived formula -> its origin's index
    // Every index a top-level formula was asserted with (a formula asserted
    // twice has two, and its clauses carry either), and the retired ones.
    std::map<PTRef, std::vector<uint32_t>> allIndices;
    PartitionMask retired;
    uint32_t indexLimit = 0;

public:
    FlaPartitionMap() = default;
    FlaPartitionMap(FlaPartitionMap&&) = default;
    FlaPartitionMap& operator=(FlaPartitionMap&&) = default;

    // Records f as a top-level formula with this index (a later index of f
    // replaces the earlier).
    void store_top_level_fla_index(PTRef f, uint32_t index) {
        topLevelFlas[f] = index;
        allIndices[f].push_back(index);
        if (index >= indexLimit) indexLimit = index + 1;
    }
    // One more than the largest index given, 0 when none.
    uint32_t getIndexLimit() const { return indexLimit; }
    // Marks the indices of mask as those of assertions no longer asserted.
    void retireIndices(PartitionMask const& mask) { retired |= mask; }
    bool isRetired(uint32_t index) const;
    PartitionMask const& getRetired() const { return retired; }
    // Whether the top-level formula f, by an index not retired, lies inside
    // mask (inside true) or outside it (inside false).
    bool liesOnSide(PTRef f, PartitionMask const& mask, bool inside) const;
    // The index of a top-level formula, else of a derived formula, else -1.
    int getPartitionIndex(PTRef f) const;
    // The top-level formulas in ascending PTRef order.
    vec<PTRef> get_top_level_flas() const;
    // The number of top-level formulas.
    std::size_t topLevelCount() const { return topLevelFlas.size(); }
    // The formulas preprocessing derived from top-level ones, in ascending
    // PTRef order.
    vec<PTRef> get_derived_flas() const;
    // Gives newF the index of old (old top-level or derived); nothing when
    // old has none.
    void transferPartitionMembership(PTRef old, PTRef newF);
};

// The mask tables and the formula map.
class PartitionInfo {
    std::unordered_map<SymRef, PartitionMask, SymRefHash> symMasks; // uninterpreted symbol -> mask
    std::unordered_map<PTRef, PartitionMask, PTRefHash> termMasks;  // term -> mask
    std::unordered_map<uint32_t, PartitionMask> clauseMasks;        // clause identity -> mask
    FlaPartitionMap flaPartitionMap;

public:
    PartitionInfo() = default;
    PartitionInfo(PartitionInfo&&) = default;
    PartitionInfo& operator=(PartitionInfo&&) = default;

    // The mask of the term or symbol, inserting an empty mask when it has none.
    PartitionMask& getIPartitions(PTRef t) { return termMasks[t]; }
    PartitionMask& getIPartitions(SymRef s) { return symMasks[s]; }
    // Whether the term has a mask entry.
    bool hasIPartitions(PTRef t) const { return termMasks.count(t) != 0; }
    // The mask of the term, or null when it has none (nothing is inserted).
    PartitionMask const* findIPartitions(PTRef t) const {
        auto it = termMasks.find(t);
        return it == termMasks.end() ? nullptr : &it->second;
    }
    // Ors mask into the entry of the term or symbol (created empty first).
    void addIPartitions(PTRef t, PartitionMask const& mask) { termMasks[t] |= mask; }
    void addIPartitions(SymRef s, PartitionMask const& mask) { symMasks[s] |= mask; }
    // Makes f a top-level formula with this index and ors bit index into its
    // term mask.
    void assignTopLevelPartitionIndex(uint32_t index, PTRef f);
    // Ors mask into the clause's mask (created empty first).
    void addClausePartition(uint32_t clause, PartitionMask const& mask) { clauseMasks[clause] |= mask; }
    // The clause's mask. Throws std::out_of_range for a clause without one.
    PartitionMask const& getClausePartitions(uint32_t clause) const { return clauseMasks.at(clause); }
    // Every clause identity with its mask.
    std::unordered_map<uint32_t, PartitionMask> const& getClauseMasks() const { return clauseMasks; }
    // Clears the bits of mask in every term mask (dropping entries that
    // become 0) and in every symbol mask (entries stay). Clause masks and the
    // formula map are not touched.
    void invalidatePartitions(PartitionMask const& mask);

    FlaPartitionMap& getFlaPartitionMap() { return flaPartitionMap; }
    FlaPartitionMap const& getFlaPartitionMap() const { return flaPartitionMap; }
};

class PartitionManager {
    PartitionInfo partitionInfo;
    Logic& logic;

public:
    // The two sides of a partition mask: A the formulas whose bit is set, B
    // the others.
    enum class part { A = 0, B = 1 };

    // Gives the terms true and false the all-ones mask.
    explicit PartitionManager(Logic& logic);
    PartitionManager(PartitionManager&&) = default;

    // Ors mask into the clause's mask.
    void addClauseClassMask(uint32_t clause, PartitionMask const& mask) {
        partitionInfo.addClausePartition(clause, mask);
    }
    // See PartitionInfo::invalidatePartitions; the indices of mask are
    // retired as well (their formulas were popped).
    void invalidatePartitions(PartitionMask const& mask) {
        partitionInfo.invalidatePartitions(mask);
        partitionInfo.getFlaPartitionMap().retireIndices(mask);
    }
    // The top-level formulas (ascending PTRef order) whose bit is set in mask.
    // Only indices not retired count: a popped formula is in no partition.
    vec<PTRef> getPartitions(PartitionMask const& mask) const;
    // The conjunction of the top-level formulas (ascending PTRef order) on
    // the requested side of mask; true when none. A formula lies on a side
    // when one of its indices that is not retired does, so a formula asserted
    // twice can lie on both and a popped one lies on neither. Throws
    // InternalException "Internal error in partition bookkeeping" for a
    // formula without index.
    PTRef getPartition(PartitionMask const& mask, part side);
    // Gives every subterm of root, and every uninterpreted symbol applied
    // below it, root's mask.
    void propagatePartitionMask(PTRef root);
    // The and of the masks of all variables of t (t itself when it is a
    // variable); 0 when t has no variable.
    PartitionMask computeAllowedPartitions(PTRef t);

    // Direct access to the masks and the formula map.
    PartitionInfo& getPartitionInfo() { return partitionInfo; }
    PartitionInfo const& getPartitionInfo() const { return partitionInfo; }
    FlaPartitionMap& getFlaPartitionMap() { return partitionInfo.getFlaPartitionMap(); }
    FlaPartitionMap const& getFlaPartitionMap() const { return partitionInfo.getFlaPartitionMap(); }

    // Shorthands of the PartitionInfo operations.
    PartitionMask& getIPartitions(PTRef t) { return partitionInfo.getIPartitions(t); }
    PartitionMask& getIPartitions(SymRef s) { return partitionInfo.getIPartitions(s); }
    void addIPartitions(PTRef t, PartitionMask const& mask) { partitionInfo.addIPartitions(t, mask); }
    void addIPartitions(SymRef s, PartitionMask const& mask) { partitionInfo.addIPartitions(s, mask); }
    void assignTopLevelPartitionIndex(uint32_t index, PTRef f) { partitionInfo.assignTopLevelPartitionIndex(index, f); }
    PartitionMask const& getClausePartitions(uint32_t clause) const {
        return partitionInfo.getClausePartitions(clause);
    }
    void transferPartitionMembership(PTRef old, PTRef newF) {
        partitionInfo.getFlaPartitionMap().transferPartitionMembership(old, newF);
    }
};

} // namespace tallisk
