// RuleContext: two consecutive resolution steps of a proof graph, w =
// res(v1, v2) on the pivot of w and v = res(w, v3) on the pivot of v, with
// the code of the local rewriting rule that applies to them (10: none).
// A context that is not filled in has code 10 and every id all ones.
#pragma once

#include <cstdint>

namespace tallisk {

struct RuleContext {
    static constexpr int noRule = 10;               // code of a context to which no rule applies
    static constexpr uint32_t noNode = 0xFFFFFFFFu; // id of a node that is not filled in

    int type = noRule;    // rule code, 0-9, or 10
    uint32_t v1 = noNode; // antecedent of w that holds the pivot of v
    uint32_t v2 = noNode; // the other antecedent of w
    uint32_t w = noNode;  // inner antecedent of v
    uint32_t v3 = noNode; // the other antecedent of v
    uint32_t v = noNode;  // lower resolvent

    // Back to the state of a context that is not filled in.
    void reset() { *this = RuleContext(); }
};

} // namespace tallisk
