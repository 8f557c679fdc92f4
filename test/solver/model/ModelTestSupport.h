// Shared setup of the model tests: a QF_UF logic with a sort U and a small
// domain of U constants (index 0 is U's default value), Boolean and U
// variables, and uninterpreted functions of mixed sorts. A reference
// function table maps argument indices to a value index, the first value
// given for a tuple staying, with the default (index 0 for U, true for Bool)
// elsewhere.
#pragma once

#include "foundation/Exceptions.h"
#include "solver/model/Model.h"
#include "solver/model/ModelBuilder.h"
#include "terms/Logic.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace tallisk::testing {

class ModelFixture : public ::testing::Test {
protected:
    Logic logic{QF_UF};
    SRef u = logic.declareUninterpretedSort("U");
    SRef boolSort = logic.getSort_bool();
    SymRef fSym = logic.declareFun("f", u, vec<SRef>{u});
    SymRef gSym = logic.declareFun("g", u, vec<SRef>{u, u});
    SymRef pSym = logic.declareFun("P", boolSort, vec<SRef>{u});
    SymRef hSym = logic.declareFun("h", u, vec<SRef>{boolSort, u});
    SymRef qSym = logic.declareFun("q", boolSort, vec<SRef>{boolSort, boolSort});
    std::vector<PTRef> dom = makeDomain(4); // U constants, dom[0] the default of U

    std::vector<PTRef> makeDomain(int n) {
        std::vector<PTRef> d{logic.getDefaultValuePTRef(u)};
        for (int i = 1; i < n; i++) d.push_back(logic.mkConst(u, ("@v" + std::to_string(i)).c_str()));
        return d;
    }

    PTRef app(SymRef s, vec<PTRef> args) { return logic.mkUninterpFun(s, std::move(args)); }
    PTRef boolTerm(int v) const { return v ? logic.getTerm_true() : logic.getTerm_false(); }
    bool isBoolSort(SRef s) const { return s == boolSort; }
    // The term of value index v of sort s.
    PTRef valueTerm(SRef s, int v) const { return isBoolSort(s) ? boolTerm(v) : dom[static_cast<std::size_t>(v)]; }
    // The value index of a value term of sort s; -1 for a term that is no value.
    int valueIndex(PTRef t) const {
        if (t == logic.getTerm_true()) return 1;
        if (t == logic.getTerm_false()) return 0;
        for (std::size_t i = 0; i < dom.size(); i++)
            if (dom[i] == t) return static_cast<int>(i);
        return -1;
    }
    // The default value index of sort s: true for Bool, dom[0] for U.
    int defaultIndex(SRef s) const { return isBoolSort(s) ? 1 : 0; }
};

// A function table as the reference sees it: the first value for a tuple stays.
struct RefTable {
    std::map<std::vector<int>, int> points;
    int defaultValue = 0;

    void add(std::vector<int> const& args, int value) { points.emplace(args, value); }
    int at(std::vector<int> const& args) const {
        auto it = points.find(args);
        return it == points.end() ? defaultValue : it->second;
    }
};

} // namespace tallisk::testing
