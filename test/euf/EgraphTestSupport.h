// Shared setup of the Egraph tests: a QF_UF logic with a sort U, variables
// a..e, functions f: U -> U, g: U x U -> U, a predicate P: U -> Bool, and
// helpers that drive an Egraph through its theory-solver interface the way
// the handler does (one backtrack point per asserted literal).
#pragma once

#include "config/SMTConfig.h"
#include "euf/Egraph.h"
#include "foundation/Exceptions.h"
#include "terms/Logic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace tallisk::testing {

class UFFixture : public ::testing::Test {
protected:
    Logic logic{QF_UF};
    SMTConfig config;
    SRef u = logic.declareUninterpretedSort("U");
    SymRef fSym = logic.declareFun("f", u, vec<SRef>{u});
    SymRef gSym = logic.declareFun("g", u, vec<SRef>{u, u});
    SymRef pSym = logic.declareFun("P", logic.getSort_bool(), vec<SRef>{u});
    PTRef a = logic.mkVar(u, "a");
    PTRef b = logic.mkVar(u, "b");
    PTRef c = logic.mkVar(u, "c");
    PTRef d = logic.mkVar(u, "d");
    PTRef e = logic.mkVar(u, "e");

    PTRef f(PTRef x) { return logic.mkFun(fSym, vec<PTRef>{x}); }
    PTRef g(PTRef x, PTRef y) { return logic.mkFun(gSym, vec<PTRef>{x, y}); }
    PTRef P(PTRef x) { return logic.mkFun(pSym, vec<PTRef>{x}); }
    PTRef eq(PTRef x, PTRef y) { return logic.mkEq(x, y); }
    // A distinct term of any arity (the logic turns two arguments into a
    // negated equality, so those are built directly).
    PTRef dist(vec<PTRef> args) {
        SymRef const s = logic.getSymRef(logic.mkDistinct(vec<PTRef>{a, b, c}));
        return logic.mkFun(s, std::move(args));
    }
    static PtAsgn pos(PTRef t) { return PtAsgn(t, l_True); }
    static PtAsgn neg(PTRef t) { return PtAsgn(t, l_False); }

    std::unique_ptr<Egraph> makeEgraph() { return std::make_unique<Egraph>(config, logic); }

    // Declares every atom, as the handler does before the search.
    static void declareAll(Egraph& eg, std::vector<PtAsgn> const& lits) {
        for (PtAsgn l : lits) eg.declareAtom(l.tr);
    }

    // Pushes a point and asserts; on failure returns false with the conflict
    // in out (the point is left for the caller to pop).
    static bool push(Egraph& eg, PtAsgn l, vec<PtAsgn>* out = nullptr) {
        eg.pushBacktrackPoint();
        bool const ok = eg.assertLit(l);
        if (!ok && out) eg.getConflict(*out);
        return ok;
    }

    // Asserts lits in order, each on its own point; answers the index of the
    // first failing literal (with its conflict) or -1.
    static int assertSeq(Egraph& eg, std::vector<PtAsgn> const& lits, vec<PtAsgn>* conflict = nullptr) {
        for (std::size_t i = 0; i < lits.size(); i++)
            if (!push(eg, lits[i], conflict)) return static_cast<int>(i);
        return -1;
    }

    // Whether the literals alone contradict each other, decided by a fresh
    // Egraph over the same logic.
    bool isUnsatAlone(vec<PtAsgn> const& lits) {
        auto eg = makeEgraph();
        std::vector<PtAsgn> v(lits.begin(), lits.end());
        declareAll(*eg, v);
        return assertSeq(*eg, v) >= 0;
    }

    // Whether each literal of the conflict is one of the asserted ones.
    static bool subsetOf(vec<PtAsgn> const& conflict, std::vector<PtAsgn> const& asserted) {
        for (PtAsgn l : conflict)
            if (std::find(asserted.begin(), asserted.end(), l) == asserted.end()) return false;
        return true;
    }

    static std::set<std::pair<uint32_t, int>> asSet(vec<PtAsgn> const& lits) {
        std::set<std::pair<uint32_t, int>> s;
        for (PtAsgn l : lits) s.emplace(l.tr.x, toInt(l.sgn));
        return s;
    }
    static std::set<std::pair<uint32_t, int>> asSet(std::vector<PtAsgn> const& lits) {
        std::set<std::pair<uint32_t, int>> s;
        for (PtAsgn l : lits) s.emplace(l.tr.x, toInt(l.sgn));
        return s;
    }
};

} // namespace tallisk::testing
