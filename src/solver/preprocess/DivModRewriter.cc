#include "solver/preprocess/DivModRewriter.h"

#include "arith/ArithExceptions.h"
#include "foundation/Exceptions.h"
#include "foundation/FastRational.h"

#include <string>

namespace tallisk {

PTRef DivModConfig::rewrite(PTRef t) {
    bool const isDiv = logic.isIntDiv(t);
    if (!isDiv && !logic.isMod(t)) return t;
    // Read the operands first: making terms may move the term arena.
    Pterm const& term = logic.getPterm(t);
    if (term.size() != 2) throw ApiException("Div/Mod rewriting needs div and mod terms of exactly two arguments");
    PTRef const x = term[0];
    PTRef const y = term[1];
    DivModOperands const operands{x, y};
    if (divModVars.has(operands)) return isDiv ? divModVars[operands].divVar : divModVars[operands].modVar;

    // The constructors refuse all of these; a term made by hand is checked
    // here, since a wrong definition would silently change the formula.
    if (!logic.isNumConst(y)) throw LANonLinearException("Divisor must be constant in linear logic");
    FastRational const value = logic.getNumConst(y);
    if (value.isZero()) throw ArithDivisionByZeroException();
    if (!value.isInteger()) throw ApiException("Divisor of div or mod must be an integer: " + logic.pp(y));

    auto const [d, m] = freshDivModPair(x, y);
    divModVars.insert(operands, DivModAuxVars{d, m});

    FastRational bound = value.sign() < 0 ? -value : value;
    bound -= 1;
    PTRef const upperValue = logic.mkIntConst(bound);
    // A Real numeral divisor of integral value is taken as the Int numeral,
    // so that the product below has one sort.
    PTRef const divisor = logic.yieldsSortInt(y) ? y : logic.mkIntConst(value);
    PTRef const upper = logic.mkBinaryLeq(m, upperValue);
    PTRef const lower = logic.mkBinaryLeq(logic.getTerm_IntZero(), m);
    PTRef const bounds = logic.mkAnd(vec<PTRef>{lower, upper});
    PTRef const product = logic.mkTimes(vec<PTRef>{divisor, d});
    PTRef const sum = logic.mkPlus(vec<PTRef>{product, m});
    PTRef const equation = logic.mkBinaryEq(x, sum);
    definitions.push(logic.mkAnd(vec<PTRef>{equation, bounds}));
    return isDiv ? d : m;
}

std::pair<PTRef, PTRef> DivModConfig::freshDivModPair(PTRef x, PTRef y) {
    DivModAuxVars const known = logic.getDivModAuxVarsFor(x, y);
    if (known.divVar != PTRef::Undef) return {known.divVar, known.modVar};
    std::string const suffix = "_" + std::to_string(x.x) + "_" + std::to_string(y.x);
    std::string divName = ".div" + suffix;
    std::string modName = ".mod" + suffix;
    // A name some caller declared must not be taken over: the definition
    // would constrain the caller's own symbol.
    SymStore const& symbols = logic.getSymStore();
    for (unsigned k = 1; symbols.contains(divName.c_str()) || symbols.contains(modName.c_str()); k++) {
        divName = ".div" + suffix + "." + std::to_string(k);
        modName = ".mod" + suffix + "." + std::to_string(k);
    }
    PTRef const d = logic.mkIntVar(divName.c_str());
    PTRef const m = logic.mkIntVar(modName.c_str());
    logic.registerDivModAuxVars(x, y, d, m);
    return {d, m};
}

DivModRewriter::DivModRewriter(ArithLogic& logic) : Rewriter<DivModConfig>(logic, config), config(logic) {}

PTRef DivModRewriter::rewrite(PTRef fla) {
    if (fla == PTRef::Undef || !logic.hasSortBool(fla))
        throw ApiException("Div/Mod rewriting should only be called on formulas, not terms!");
    PTRef const r = Rewriter<DivModConfig>::rewrite(fla);
    vec<PTRef> conjuncts{r};
    for (PTRef def : config.getDefinitions()) conjuncts.push(def);
    return logic.mkAnd(std::move(conjuncts));
}

PTRef rewriteDivMod(ArithLogic& logic, PTRef fla) { return DivModRewriter(logic).rewrite(fla); }

std::optional<PTRef> tryGetOriginalDivModTerm(ArithLogic& logic, PTRef t) {
    if (t == PTRef::Undef || !logic.isVar(t)) return std::nullopt;
    PTRef const original = logic.getDivModTermForAuxVar(t);
    if (original == PTRef::Undef) return std::nullopt;
    return original;
}

} // namespace tallisk
