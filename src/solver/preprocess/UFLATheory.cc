#include "solver/preprocess/UFLATheory.h"

#include "foundation/Exceptions.h"
#include "solver/preprocess/DistinctRewriter.h"
#include "solver/preprocess/DivModRewriter.h"
#include "solver/preprocess/LATheory.h"
#include "terms/Logics.h"

#include <string>

namespace tallisk {

namespace {

// The operators whose arguments belong to the arithmetic solver. Terms reach
// purification in normal form, so negation, minus, division and the other
// comparisons no longer occur.
bool isArithmeticOperator(ArithLogic const& logic, SymRef s) {
    return logic.isPlus(s) || logic.isTimes(s) || logic.isLeq(s);
}

bool isArithmeticEquality(ArithLogic const& logic, PTRef t) {
    return logic.isEquality(t) && logic.isSortNum(logic.getSortRef(logic.getPterm(t)[0]));
}

bool isUFOrSelect(ArithLogic const& logic, PTRef t) { return logic.isUF(t) || logic.isArraySelect(t); }

bool hasArrays(Logic const& logic) { return QFLogicToProperties.at(logic.getLogic()).hasArrays; }

// The naming shared by the purification passes: each replaced term gets one
// ".purify_<PTRef index>" variable of its sort, and one definition (= t v).
class NamingConfig : public DefaultRewriterConfig {
protected:
    ArithLogic& logic;

private:
    MapWithKeys<PTRef, PTRef, PTRefHash> purifications; // purified term -> its variable, keys in insertion order
    vec<PTRef> args;                                    // scratch for rebuilt terms

    PTRef purificationVariable(PTRef t) {
        if (purifications.has(t)) return purifications[t];
        std::string const name = ".purify_" + std::to_string(t.x);
        PTRef const v = logic.mkVar(logic.getSortRef(t), name.c_str(), false);
        purifications.insert(t, v);
        return v;
    }

protected:
    explicit NamingConfig(ArithLogic& logic) : logic(logic) {}

    // t rebuilt with each argument for which replace holds purified; t itself
    // when none does.
    template <class P> PTRef purifyArguments(PTRef t, P replace) {
        args.clear();
        bool changed = false;
        // Copied first: making variables may move the term arena.
        for (PTRef a : logic.getPterm(t)) args.push(a);
        for (PTRef& a : args) {
            if (!replace(a)) continue;
            a = purificationVariable(a);
            changed = true;
        }
        if (!changed) return t;
        vec<PTRef> rebuilt;
        args.copyTo(rebuilt);
        return logic.insertTerm(logic.getSymRef(t), std::move(rebuilt));
    }

public:
    // The definitions (= t v) in the order the terms were purified.
    vec<PTRef> definitions() {
        vec<PTRef> defs;
        vec<PTRef> const& keys = purifications.getKeys();
        for (int i = 0; i < keys.size(); i++) {
            PTRef const t = keys[i];
            defs.push(logic.mkBinaryEq(t, purifications[t]));
        }
        return defs;
    }
};

class PurifyConfig : public NamingConfig {
public:
    explicit PurifyConfig(ArithLogic& logic) : NamingConfig(logic) {}

    PTRef rewrite(PTRef t) override {
        SymRef const s = logic.getSymRef(t);
        auto isOperatorTerm = [this](PTRef a) { return isArithmeticOperator(logic, logic.getSymRef(a)); };
        if (isArithmeticOperator(logic, s)) {
            bool const arrays = hasArrays(logic);
            return purifyArguments(
                t, [this, arrays](PTRef a) { return logic.isUF(a) || (arrays && logic.isArraySelect(a)); });
        }
        if (logic.isUF(s) || logic.isArraySelect(s) || logic.isArrayStore(s)) return purifyArguments(t, isOperatorTerm);
        if (isArithmeticEquality(logic, t)) {
            Pterm const& eq = logic.getPterm(t);
            if (!isUFOrSelect(logic, eq[0]) && !isUFOrSelect(logic, eq[1])) return t;
            return purifyArguments(t, isOperatorTerm);
        }
        return t;
    }
};

// The clausifier defines only the Boolean structure of a formula: a Bool
// argument of an uninterpreted application is a leaf to it. A connective in
// that place would get a literal constrained by nothing, and the equality
// solver would join it with true or false against the values of its own
// arguments. So every such argument (negations stripped) is named, and its
// definition put into the Boolean structure. An arithmetic equality there is
// named too, so that equality splitting reaches it at the top.
class BoolArgumentConfig : public NamingConfig {
    bool needsDefinition(PTRef a) const {
        if (!logic.hasSortBool(a)) return false;
        PTRef b = a;
        lbool sign = l_True;
        logic.purify(a, b, sign);
        return logic.isBooleanOperator(b) || isArithmeticEquality(logic, b);
    }

public:
    explicit BoolArgumentConfig(ArithLogic& logic) : NamingConfig(logic) {}

    PTRef rewrite(PTRef t) override {
        SymRef const s = logic.getSymRef(t);
        if (!logic.isUF(s) && !logic.isArraySelect(s) && !logic.isArrayStore(s)) return t;
        return purifyArguments(t, [this](PTRef a) { return needsDefinition(a); });
    }
};

// Marks the Bool arguments (indices, elements) of selects and stores, one
// negation stripped: the logic counts these as interpreted, so the marking
// of uninterpreted applications passes them by, and without a node of its
// own such an argument would leave its select or store opaque to the
// equality and array solvers.
class ArrayBoolArgumentsConfig : public DefaultVisitorConfig {
    Logic& logic;

public:
    explicit ArrayBoolArgumentsConfig(Logic& l) : logic(l) {}
    void visit(PTRef t) override {
        if (!logic.isArraySelect(t) && !logic.isArrayStore(t)) return;
        // Marking creates no term, so the record stays in place.
        for (PTRef a : logic.getPterm(t)) {
            if (!logic.hasSortBool(a)) continue;
            logic.setAppearsInUF(logic.isNot(a) ? logic.getPterm(a)[0] : a);
        }
    }
};

// formula with the rewriting of config, conjoined after the definitions it
// made.
template <class C> PTRef rewriteWithDefinitions(ArithLogic& logic, PTRef formula) {
    C config(logic);
    PTRef const rewritten = Rewriter<C>(logic, config).rewrite(formula);
    vec<PTRef> conjuncts = config.definitions();
    if (conjuncts.size() == 0) return rewritten;
    conjuncts.push(rewritten);
    return logic.mkAnd(std::move(conjuncts));
}

} // namespace

void CollectInterfaceVariablesConfig::seenUnderArithmetic(PTRef a) {
    if (!termTypes.has(a)) {
        termTypes.insert(a, Type::ArithOnly);
    } else if (termTypes[a] == Type::UFOnly) {
        termTypes[a] = Type::Both;
        interfaceVars.push(a);
    }
}

void CollectInterfaceVariablesConfig::seenInUninterpreted(PTRef a) {
    // A numeral has a value the arithmetic solver knows, so it is shared as
    // soon as the equality solver sees it.
    Type const k = logic.isNumConst(a) ? Type::Both : Type::UFOnly;
    if (!termTypes.has(a)) {
        termTypes.insert(a, k);
        if (k == Type::Both) interfaceVars.push(a);
    } else if (termTypes[a] == Type::ArithOnly) {
        termTypes[a] = Type::Both;
        interfaceVars.push(a);
    }
}

void CollectInterfaceVariablesConfig::visit(PTRef t) {
    SymRef const s = logic.getSymRef(t);
    Pterm const& term = logic.getPterm(t);
    if (isArithmeticOperator(logic, s)) {
        for (PTRef a : term)
            if (logic.isVar(a) || logic.isNumConst(a)) seenUnderArithmetic(a);
        return;
    }
    if (logic.isUF(s) || logic.isEquality(s) || logic.isArraySelect(s) || logic.isArrayStore(s)) {
        for (PTRef a : term) {
            bool const numeric = logic.isSortNum(logic.getSortRef(a));
            if (numeric && (logic.isVar(a) || logic.isConstant(a))) seenInUninterpreted(a);
        }
    }
}

PTRef UFLATheory::purify(PTRef formula) { return rewriteWithDefinitions<PurifyConfig>(logic, formula); }

PTRef UFLATheory::defineBoolArguments(PTRef formula) {
    return rewriteWithDefinitions<BoolArgumentConfig>(logic, formula);
}

PTRef UFLATheory::splitArithmeticEqualities(PTRef formula) {
    auto split = [this](PTRef t) {
        if (!isArithmeticEquality(logic, t)) return t;
        PTRef const a = logic.getPterm(t)[0];
        PTRef const b = logic.getPterm(t)[1];
        if (isUFOrSelect(logic, a) || isUFOrSelect(logic, b)) return t;
        PTRef const ab = logic.mkBinaryLeq(a, b);
        PTRef const ba = logic.mkBinaryLeq(b, a);
        return logic.mkAnd(ab, ba);
    };
    RewriterConfig<decltype(split)> config(logic, split);
    return Rewriter<RewriterConfig<decltype(split)>>(logic, config).rewrite(formula);
}

vec<PTRef> UFLATheory::getInterfaceVars(span<PTRef const> formulas) {
    CollectInterfaceVariablesConfig config(logic);
    TermVisitor<CollectInterfaceVariablesConfig>(logic, config).visit(formulas);
    vec<PTRef> result;
    config.interfaceVars.copyTo(result);
    return result;
}

PTRef UFLATheory::preprocessAfterSubstitutions(PTRef formula, PreprocessingContext const&) {
    PTRef f = rewriteDistincts(logic, formula);
    if (logic.hasIntegers()) f = rewriteDivMod(logic, f);
    f = purify(f);
    f = defineBoolArguments(f);
    if (hasArrays(logic)) f = instantiateReadOverStore(logic, f);
    f = splitArithmeticEqualities(f);
    // Without the mark, an uninterpreted application with a Bool argument
    // would be an opaque node to the equality solver and miss congruences.
    markBoolArgumentsOfUFs(logic, f);
    if (hasArrays(logic)) {
        ArrayBoolArgumentsConfig config(logic);
        TermVisitor<ArrayBoolArgumentsConfig>(logic, config).visit(f);
    }
    return f;
}

void UFLATheory::afterPreprocessing(span<PTRef const> formulas) {
    tshandler.setInterfaceVars(getInterfaceVars(formulas));
}

} // namespace tallisk
