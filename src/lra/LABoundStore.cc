#include "lra/LABoundStore.h"

#include "foundation/Sort.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

namespace tallisk {

namespace {

// A malloc'ed copy of s, for the printers whose callers free their result.
char* mallocCopy(std::string const& s) {
    char* out = static_cast<char*>(std::malloc(s.size() + 1));
    if (out == nullptr) throw std::bad_alloc();
    std::memcpy(out, s.c_str(), s.size() + 1);
    return out;
}

} // namespace

// ---- LABoundAllocator ----

LABoundRef LABoundAllocator::alloc(BoundT type, LVRef v, Delta&& value) {
    // Room in the list first: once the record exists nothing may fail.
    if (allBounds.size() == allBounds.capacity())
        allBounds.reserve(std::max<std::size_t>(64, 2 * allBounds.capacity()));
    uint32_t const r = RegionAllocator<uint32_t>::alloc(static_cast<int>(recordWords));
    new (address(r)) LABound(type, v, std::move(value), static_cast<int32_t>(allBounds.size()));
    allBounds.push_back(LABoundRef{r});
    return LABoundRef{r};
}

void LABoundAllocator::destroyAll() {
    for (LABoundRef b : allBounds) (*this)[b].~LABound();
    allBounds.clear();
}

void LABoundAllocator::clear() {
    destroyAll();
    RegionAllocator<uint32_t>::clear();
}

// ---- LABoundStore ----

void LABoundStore::ensureReadyFor(LVRef v) {
    while (bounds.size() <= v.x) bounds.emplace_back();
}

LABoundStore::BoundInfo LABoundStore::allocBoundPair(LVRef v, Delta&& upperValue, Delta&& lowerValue) {
    ensureReadyFor(v);
    LABoundRef const ub = allocBound(BoundT::Upper, v, std::move(upperValue));
    LABoundRef const lb = allocBound(BoundT::Lower, v, std::move(lowerValue));
    BoundInfo const bi{v, ub, lb};
    addBoundInfo(bi);
    return bi;
}

void LABoundStore::buildBounds() {
    // Every variable is checked before anything changes.
    for (BoundInfo const& bi : in_bounds) (void)bounds.at(bi.v.x);

    std::vector<vec<LABoundRef>> grouped(bounds.size());
    for (BoundInfo const& bi : in_bounds) {
        vec<LABoundRef>& g = grouped[bi.v.x];
        g.push(bi.ub);
        g.push(bi.lb);
    }
    for (std::size_t v = 0; v < grouped.size(); v++) {
        vec<LABoundRef>& g = grouped[v];
        if (g.size() == 0) continue;
        // The order of equal values is the one this sort produces from the
        // sequence ub1, lb1, ub2, lb2, ...; the deductions rely on it.
        sort(g, bound_lessthan(ba));
        for (int i = 0; i < g.size(); i++) ba[g[i]].idx = i;
        bounds[v] = std::move(g);
    }
}

void LABoundStore::updateBound(BoundInfo const& bi) {
    vec<LABoundRef>& list = bounds.at(bi.v.x);
    bound_lessthan const lt(ba);
    for (LABoundRef const b : {bi.ub, bi.lb}) {
        list.push(b);
        int j = list.size() - 1;
        // Moves down past every bound that is not strictly smaller, so the
        // new bound ends before all bounds of equal value.
        while (j > 0 && !lt(list[j - 1], b)) {
            list[j] = list[j - 1];
            ba[list[j]].idx = j;
            j--;
        }
        list[j] = b;
        ba[b].idx = j;
    }
}

LABoundRef LABoundStore::getBoundByIdx(LVRef v, int i) const {
    vec<LABoundRef> const& list = boundsOf(v);
    if (i < 0 || i >= list.size())
        throw std::out_of_range("LABoundStore::getBoundByIdx: position " + std::to_string(i) + " outside a list of " +
                                std::to_string(list.size()) + " bounds");
    return list[i];
}

std::string LABoundStore::boundText(LABoundRef b) const {
    LABound const& bound = ba[b];
    std::string const name = "v" + std::to_string(static_cast<int>(bound.var.x));
    std::string const c = bound.value.R().get_str();
    char const* const rel = bound.value.D().isZero() ? " <= " : " < ";
    if (bound.type == BoundT::Lower) return c + rel + name;
    return name + rel + c;
}

char* LABoundStore::printBound(LABoundRef b) const { return mallocCopy(boundText(b)); }

char* LABoundStore::printBounds(LVRef v) const {
    std::string out;
    for (LABoundRef b : boundsOf(v)) out += "(" + boundText(b) + ") ";
    return mallocCopy(out);
}

void LABoundStore::clear() {
    ba.clear();
    in_bounds.clear();
    bounds.clear();
    bounds.shrink_to_fit();
}

} // namespace tallisk
