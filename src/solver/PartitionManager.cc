/*
 * Ties terms and symbols to the asserted formulas they come from, one bit per partition index. A
 * formula first gets its index and bit; propagatePartitionMask then spreads the root's mask down
 * its subterms, and computeAllowedPartitions intersects the masks found at variables. Splitting
 * the assertions by a mask instead asks the formula map, where retired indices are skipped.
 */
#include "solver/PartitionManager.h"

#include "foundation/Exceptions.h"
#include "terms/Logic.h"
#include "terms/TermVisitor.h"

#include <vector>

namespace tallisk {

void setbit(PartitionMask& mask, unsigned i) { mpz_setbit(mask.get_mpz_t(), i); }

int FlaPartitionMap::getPartitionIndex(PTRef f) const {
    auto it = topLevelFlas.find(f);
    if (it != topLevelFlas.end()) return static_cast<int>(it->second);
    it = derivedFlas.find(f);
    if (it != derivedFlas.end()) return static_cast<int>(it->second);
    return -1;
}

vec<PTRef> FlaPartitionMap::get_top_level_flas() const {
    vec<PTRef> res;
    res.capacity(static_cast<int>(topLevelFlas.size()));
    for (auto const& entry : topLevelFlas) res.push(entry.first);
    return res;
}

vec<PTRef> FlaPartitionMap::get_derived_flas() const {
    vec<PTRef> res;
    res.capacity(static_cast<int>(derivedFlas.size()));
    for (auto const& entry : derivedFlas) res.push(entry.first);
    return res;
}

// Chains collapse to the origin: if a is top-level with index 3, transferring a to b and then b to
// c gives c index 3 too. A later transfer to the same newF overwrites its derived index.
void FlaPartitionMap::transferPartitionMembership(PTRef old, PTRef newF) {
    auto it = topLevelFlas.find(old);
    if (it != topLevelFlas.end()) {
        derivedFlas[newF] = it->second;
        return;
    }
    it = derivedFlas.find(old);
    if (it != derivedFlas.end()) {
        uint32_t const index = it->second; // read before the insertion below
        derivedFlas[newF] = index;
    }
}

bool FlaPartitionMap::isRetired(uint32_t index) const {
    return mpz_tstbit(retired.get_mpz_t(), static_cast<mp_bitcnt_t>(index)) != 0;
}

// With indices 0 and 2 and mask 0b001, f lies inside through 0 and outside through 2; once 2 is
// retired, it lies only inside.
bool FlaPartitionMap::liesOnSide(PTRef f, PartitionMask const& mask, bool inside) const {
    auto it = allIndices.find(f);
    if (it == allIndices.end()) return false;
    for (uint32_t i : it->second) {
        if (isRetired(i)) continue;
        if ((mpz_tstbit(mask.get_mpz_t(), static_cast<mp_bitcnt_t>(i)) != 0) == inside) return true;
    }
    return false;
}

void PartitionInfo::assignTopLevelPartitionIndex(uint32_t index, PTRef f) {
    flaPartitionMap.store_top_level_fla_index(f, index);
    setbit(termMasks[f], index);
}

void PartitionInfo::invalidatePartitions(PartitionMask const& mask) {
    // GMP complements act on an unlimited two's complement, so bits above the mask's length stay
    // set in keep and higher partitions survive.
    PartitionMask const keep = ~mask;
    for (auto it = termMasks.begin(); it != termMasks.end();) {
        it->second &= keep;
        if (it->second == 0)
            it = termMasks.erase(it);
        else
            ++it;
    }
    for (auto& entry : symMasks) entry.second &= keep;
}

PartitionManager::PartitionManager(Logic& logic) : logic(logic) {
    // This is -1 in GMP, whose bits are all ones without end, so it covers indices assigned later
    // as well.
    PartitionMask const all = ~PartitionMask(0);
    partitionInfo.addIPartitions(logic.getTerm_true(), all);
    partitionInfo.addIPartitions(logic.getTerm_false(), all);
}

vec<PTRef> PartitionManager::getPartitions(PartitionMask const& mask) const {
    vec<PTRef> res;
    FlaPartitionMap const& fmap = getFlaPartitionMap();
    vec<PTRef> const flas = fmap.get_top_level_flas();
    for (PTRef f : flas)
        if (fmap.liesOnSide(f, mask, true)) res.push(f);
    return res;
}

PTRef PartitionManager::getPartition(PartitionMask const& mask, part side) {
    FlaPartitionMap const& fmap = getFlaPartitionMap();
    vec<PTRef> const flas = fmap.get_top_level_flas();
    vec<PTRef> taken;
    for (PTRef f : flas) {
        // The index serves only as a consistency check. It is the latest one, so the side must
        // come from liesOnSide, which looks at all of them.
        int const i = fmap.getPartitionIndex(f);
        if (i < 0) throw InternalException("Internal error in partition bookkeeping");
        if (fmap.liesOnSide(f, mask, side == part::A)) taken.push(f);
    }
    return logic.mkAnd(std::move(taken));
}

void PartitionManager::propagatePartitionMask(PTRef root) {
    // A copy: the walk inserts into the same table.
    PartitionMask const m = partitionInfo.getIPartitions(root);
    // Indexed by term id, so this relies on no subterm having a larger id than root.
    std::vector<bool> visited(logic.getPterm(root).getId() + 1, false);
    std::vector<PTRef> stack{root};
    while (!stack.empty()) {
        PTRef const t = stack.back();
        stack.pop_back();
        uint32_t const id = logic.getPterm(t).getId();
        if (visited[id]) continue;
        // Masks accumulate across calls: a subterm shared by roots with masks 0b001 and 0b100 ends
        // with 0b101.
        partitionInfo.addIPartitions(t, m);
        Pterm const& term = logic.getPterm(t);
        for (PTRef a : term) stack.push_back(a);
        if (logic.isUF(t) || logic.isUP(t)) partitionInfo.addIPartitions(logic.getSymRef(t), m);
        visited[id] = true;
    }
}

PartitionMask PartitionManager::computeAllowedPartitions(PTRef t) {
    vec<PTRef> const vars = variables(logic, t);
    if (vars.size() == 0) return PartitionMask(0);
    PartitionMask res = partitionInfo.getIPartitions(vars[0]);
    // Masks 0b011 and 0b110 leave 0b010. A variable without an entry gets an empty one here, which
    // makes the result 0.
    for (int i = 1; i < vars.size(); i++) res &= partitionInfo.getIPartitions(vars[i]);
    return res;
}

} // namespace tallisk
