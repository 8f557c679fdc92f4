// Integer div/mod rewriting: every (div x y) and (mod x y) of a formula,
// with y a numeral, is replaced by one of two fresh Int variables d and m,
// one pair per distinct operand pair, and the formula is conjoined with the
// Euclidean definition x = y*d + m, 0 <= m <= |y| - 1.
//
// Data: the configuration keeps, for one rewriting call, a map from operand
// pairs to their variable pair and the definitions in the order they were
// made. The variable pairs themselves are registered in the ArithLogic, so
// the same operands get the same variables in every call and the variables
// can be turned back into the div and mod terms (ArithLogic::removeAuxVars).
// Invariant: within one call each operand pair has one definition.
#pragma once

#include "arith/ArithLogic.h"
#include "foundation/Map.h"
#include "foundation/Vec.h"
#include "terms/Rewriter.h"

#include <optional>
#include <utility>

namespace tallisk {

class DivModConfig : public DefaultRewriterConfig {
    ArithLogic& logic;
    Map<DivModOperands, DivModAuxVars, DivModOperandsHash> divModVars; // operands -> variables, this call
    vec<PTRef> definitions;                                            // in the order they were made

public:
    explicit DivModConfig(ArithLogic& logic) : logic(logic) {}

    // A div or mod term becomes the div or mod variable of its operands
    // (making the pair and its definition on first sight); any other term
    // stays. Throws ApiException for a div or mod of other than two
    // arguments or with a non-integral divisor, LANonLinearException for a
    // divisor that is not a numeral, ArithDivisionByZeroException for a zero
    // divisor.
    PTRef rewrite(PTRef t) override;
    // The (div variable, mod variable) of x and y: the registered pair, or a
    // new registered one named ".div_X_Y" and ".mod_X_Y" after the operand
    // handles (with a further ".K" when a caller's symbol has such a name).
    // Throws ApiException "Create Int var in non-integral logic".
    std::pair<PTRef, PTRef> freshDivModPair(PTRef x, PTRef y);
    // The definitions made so far, in order.
    vec<PTRef> const& getDefinitions() const { return definitions; }
};

class DivModRewriter : private Rewriter<DivModConfig> {
    DivModConfig config; // the base's configuration reference points here

public:
    explicit DivModRewriter(ArithLogic& logic);

    // fla without div and mod, conjoined with the definitions of the
    // variables that replaced them. Throws ApiException "Div/Mod rewriting
    // should only be called on formulas, not terms!" when fla is undefined
    // or not Bool, and what DivModConfig::rewrite and the constructors throw.
    PTRef rewrite(PTRef fla) override;
};

// DivModRewriter(logic).rewrite(fla).
PTRef rewriteDivMod(ArithLogic& logic, PTRef fla);

// The div or mod term that the auxiliary variable t stands for, or nothing
// when t is not a registered div/mod variable (whatever its name).
std::optional<PTRef> tryGetOriginalDivModTerm(ArithLogic& logic, PTRef t);

} // namespace tallisk
