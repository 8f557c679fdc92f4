#include "terms/sorts/SStore.h"

#include "terms/QuotedNames.h"

#include <vector>

namespace tallisk {

SStore::SStore() : sa(512), ssa(512) {}

SStore::~SStore() = default;

SSymRef SStore::newSortSymbol(SortSymbol symbol) {
    SSymRef const r = ssa.store(symbol);
    // The table keeps the first handle of a name.
    sortSymbolTable.emplace(symbol.name, r);
    sortSymbols.push(r);
    return r;
}

bool SStore::peek(SortSymbol const& symbol, SSymRef& out) const {
    auto it = sortSymbolTable.find(symbol.name);
    if (it == sortSymbolTable.end()) return false;
    out = it->second;
    return true;
}

std::pair<SRef, bool> SStore::getOrCreateSort(SSymRef sym, vec<SRef>&& args) {
    SortKey key(sym, std::move(args));
    auto it = sortTable.find(key);
    if (it != sortTable.end()) return {it->second, false}; // the key releases the arguments
    uint32_t const n = static_cast<uint32_t>(key.args.size());
    SRef const r{sa.alloc(static_cast<int>(n) + 3)};
    Sort& s = sa[r];
    s.sym = sym;
    s.id = sa.nextId++;
    s.size = n;
    for (uint32_t i = 0; i < n; i++) s.argSorts()[i] = key.args[static_cast<int>(i)];
    sorts.push(r);
    sortTable.emplace(std::move(key), r);
    return {r, true};
}

std::string SStore::printSort(SRef s) const {
    // Iterative, so deeply nested sorts cannot exhaust the stack: each frame
    // is a sort and the index of its next argument to print.
    std::string out;
    std::vector<std::pair<SRef, uint32_t>> todo{{s, 0}};
    while (!todo.empty()) {
        auto& [cur, next] = todo.back();
        Sort const& srt = sa[cur];
        if (srt.getSize() == 0) {
            out += quoteName(getName(cur));
            todo.pop_back();
            if (!todo.empty() && todo.back().second < sa[todo.back().first].getSize()) out += ' ';
            continue;
        }
        if (next == 0) out += "(" + quoteName(getName(cur)) + " ";
        if (next == srt.getSize()) {
            out += ')';
            todo.pop_back();
            if (!todo.empty() && todo.back().second < sa[todo.back().first].getSize()) out += ' ';
            continue;
        }
        SRef const arg = srt[next];
        next++;
        todo.emplace_back(arg, 0); // invalidates cur and next
    }
    return out;
}

} // namespace tallisk
