// LocalTermColorInfo: term colours derived from the colours of a conflict's
// literals alone, for interpolation without partition information (the
// integer path, where only the literals are labelled).
//
// Every subterm of a labelled term takes the colours of the terms it occurs
// in (A and B combine to AB), and so does its function symbol; an
// uninterpreted application whose symbol and arguments are all shared is
// shared too, although it occurs on one side only.
#pragma once

#include "foundation/Exceptions.h"
#include "interpolation/TermColorInfo.h"
#include "terms/Logic.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tallisk {

class LocalTermColorInfo : public TermColorInfo {
    std::unordered_map<PTRef, icolor_t, PTRefHash> termColors;

public:
    // The stored colour. Throws InternalException "No color detected for
    // term" for a term without one.
    icolor_t getColorFor(PTRef t) const override {
        auto it = termColors.find(t);
        if (it == termColors.end()) throw InternalException("No color detected for term");
        return it->second;
    }
    // Sets the colour of t.
    void setColor(PTRef t, icolor_t c) { termColors[t] = c; }

    // Colours every subterm of the labelled terms (labels: pairs of PTRef
    // and icolor_t, in order). Throws std::out_of_range when a symbol or an
    // argument has no colour in the last step (which cannot happen for
    // subterms of labelled terms).
    template <class Labels> void computeColorsForAllSubterms(Labels const& labels, Logic const& logic);
};

template <class Labels> void LocalTermColorInfo::computeColorsForAllSubterms(Labels const& labels, Logic const& logic) {
    std::vector<std::pair<PTRef, icolor_t>> work(labels.begin(), labels.end());
    std::unordered_map<SymRef, icolor_t, SymRefHash> symbolColors;
    while (!work.empty()) {
        auto [t, c] = work.back();
        work.pop_back();
        auto known = termColors.find(t);
        if (known != termColors.end()) {
            icolor_t const w = known->second;
            if (w == I_AB || w == c) continue;
            c = static_cast<icolor_t>(c | w);
        }
        termColors[t] = c;
        for (PTRef a : logic.getPterm(t)) work.emplace_back(a, c);
        icolor_t& s = symbolColors.emplace(logic.getSymRef(t), I_UNDEF).first->second;
        s = static_cast<icolor_t>(s | c);
    }
    // Outer applications first: a term is made after its arguments, so it
    // has the greater handle.
    std::vector<PTRef> apps;
    for (auto const& [t, c] : termColors)
        if (c != I_AB && (logic.isUF(t) || logic.isUP(t)) && symbolColors.at(logic.getSymRef(t)) == I_AB)
            apps.push_back(t);
    std::sort(apps.begin(), apps.end(), [](PTRef x, PTRef y) { return y < x; });
    for (PTRef t : apps) {
        bool shared = true;
        for (PTRef a : logic.getPterm(t)) shared = shared && termColors.at(a) == I_AB;
        if (shared) termColors[t] = I_AB;
    }
}

} // namespace tallisk
