// RuleContext: two consecutive resolution steps of a proof graph, w =
// res(v1, v2) on the pivot of w and v = res(w, v3) on the pivot of v, with
// the code of the local rewriting rule that applies to them (10: none).
// A context that is not filled in has code 10 and every id all ones.
//
// Codes 0-3 and 7-9 are swap rules (they exchange the two pivots and rewrite
// w in place, so w must have v as its only resolvent); codes 4-6 are cut
// rules (they replace v by a clause that subsumes it).
#pragma once

#include <cstdint>
#include <iosfwd>

namespace tallisk {

struct RuleContext {
    static constexpr int noRule = 10;               // code of a context to which no rule applies
    static constexpr uint32_t noNode = 0xFFFFFFFFu; // id of a node that is not filled in

    // Rule codes.
    static constexpr int ruleA1 = 0;      // s in v1 and v2, t not in v3
    static constexpr int ruleA2 = 1;      // s in v1 only, t not in v3
    static constexpr int ruleA2Unary = 2; // as A2, v2 a unit clause
    static constexpr int ruleB2 = 3;      // s in v1 only, t in v3 as in v1, v a unit clause
    static constexpr int ruleB3 = 4;      // s in v1 only, t in v3 as in v2: v2 subsumes v
    static constexpr int ruleB1 = 5;      // s in v1 and v2, t in v3
    static constexpr int ruleB2Prime = 6; // as B2, v longer than one literal
    static constexpr int ruleA1ToB = 7;   // as A1, v3 resolved on t
    static constexpr int ruleA2ToB = 8;   // as A2, v3 resolved on t
    static constexpr int ruleA1Prime = 9; // as A2, v3 = res(v2, u) on t, w used by v only

    int type = noRule;    // rule code, 0-9, or 10
    uint32_t v1 = noNode; // antecedent of w that holds the pivot of v
    uint32_t v2 = noNode; // the other antecedent of w
    uint32_t w = noNode;  // inner antecedent of v
    uint32_t v3 = noNode; // the other antecedent of v
    uint32_t v = noNode;  // lower resolvent

    // Back to the state of a context that is not filled in.
    void reset() { *this = RuleContext(); }
};

// By rule code 0-9: 1 for a swap rule, 0 for a cut rule.
inline constexpr int isSwapRule[10] = {1, 1, 1, 1, 0, 0, 0, 1, 1, 1};

// Whether code (0-10) names a cut rule.
inline constexpr bool isCutRule(int code) { return code >= 0 && code < RuleContext::noRule && isSwapRule[code] == 0; }
// Whether code (0-10) names a swap rule.
inline constexpr bool isSwapRuleCode(int code) {
    return code >= 0 && code < RuleContext::noRule && isSwapRule[code] == 1;
}

// Writes "Context: v1(..) v2(..) w(..) v3(..) v(..)" without a newline.
std::ostream& operator<<(std::ostream& out, RuleContext& ctx);

} // namespace tallisk
