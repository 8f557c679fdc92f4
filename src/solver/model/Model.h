// Model: the values found by a satisfiable check.
//
// A model holds a value (a constant term) for every variable that the SAT
// engine and the theory solvers assigned, and a definition (a template
// function whose body is a chain of if-then-else terms over its formal
// arguments) for every uninterpreted function that received points. Any
// other term is evaluated on demand: its arguments are evaluated and the
// symbol applied to them, through the function's definition or through the
// logic's simplifying constructors. Variables the model does not mention
// get the default value of their sort.
//
// A definition whose body is a chain of if-then-else terms testing formal
// arguments against constants, with constants at the leaves (what the model
// builder makes), is also kept as a decision table: per chain a hash map
// from the tested constant to the branch. Applying the function to constant
// arguments then follows the table instead of substituting into the whole
// body, so a term f(f(...f(x))) over a function with n points costs time
// linear in its depth, not depth times n. Any other body, or an argument
// that is no constant, takes the substitution path; both give the same
// value.
//
// The values and definitions never change after construction; only the
// evaluation cache and the decision tables grow. Every evaluated non-constant term except a
// variable that has a value is cached, so shared subterms are evaluated
// once. The model refers to the logic, which must outlive it.
#pragma once

#include "terms/SymRef.h"
#include "terms/TemplateFunction.h"
#include "terms/pterms/PTRef.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace tallisk {

class Logic;

class Model {
public:
    using Evaluation = std::unordered_map<PTRef, PTRef, PTRefHash>;                    // variable -> value
    using SymbolDefinition = std::unordered_map<SymRef, TemplateFunction, SymRefHash>; // symbol -> definition

private:
    Evaluation values;
    SymbolDefinition definitions;
    Evaluation evaluationCache; // evaluated term -> its value
    Logic& logic;
    std::string formalArgDefaultPrefix = "x";

    // One node of a decision table: a leaf (value defined) or a test of the
    // formal argument at position formal against the keys of branches,
    // otherwise taken when no key matches.
    struct DecisionNode {
        PTRef value = PTRef::Undef;
        int formal = -1;
        std::unordered_map<PTRef, std::size_t, PTRefHash> branches; // constant -> node index
        std::size_t otherwise = 0;
    };
    // The table of one definition; usable is false when its body has another
    // shape. nodes[0] is the root.
    struct DecisionTable {
        bool usable = false;
        std::vector<DecisionNode> nodes;
    };
    std::unordered_map<SymRef, DecisionTable, SymRefHash> decisionTables; // built on first use

    // The table of def (the definition of s), built on first use.
    DecisionTable const& decisionTableFor(SymRef s, TemplateFunction const& def);
    // The value of def applied to args through its table; PTRef::Undef when
    // the table cannot answer (no table, or a tested argument that is no constant).
    PTRef applyByTable(SymRef s, TemplateFunction const& def, vec<PTRef> const& args);

public:
    // A model over logic with the given values and definitions (moved in).
    Model(Logic& logic, Evaluation values, SymbolDefinition definitions);

    // The logic whose terms the model values.
    Logic& getLogic() const { return logic; }

    // The value of t in the model. Walks the term without recursion, so any
    // depth is fine. An application of an uninterpreted function without a
    // definition evaluates to the application over the evaluated arguments.
    // Passes on what the logic's constructors throw (e.g. ApiException "No
    // default value for sort ..." for a sort without default). Throws
    // ApiException for PTRef::Undef and handles past the end of the store.
    PTRef evaluate(PTRef t);

    // The definition of s, or (not stored) a default one: name and sorts of
    // s, formal arguments named after getFormalArgBaseNameForSymbol, and the
    // default value of the return sort as body.
    TemplateFunction getDefinition(SymRef s) const;

    // The base name of the formal arguments of s: prefix, unless the name of
    // s begins with prefix; then the prefix's first letter is replaced by
    // another one, so the formals (r0, r1, ... for prefix "x") never look
    // like the symbol itself.
    static std::string getFormalArgBaseNameForSymbol(Logic const& logic, SymRef s, std::string const& prefix);

    // The formal argument term of sort s named name (Logic::mkFormalArg:
    // it takes no name from the caller's declarations, now or later).
    static PTRef mkFormalArg(Logic& logic, SRef s, std::string const& name);

    // Whether every entry of defs fits its symbol: an uninterpreted symbol
    // with the same name, arity, return sort and argument sorts. True for an
    // empty map.
    bool isCorrect(SymbolDefinition const& defs) const;
};

} // namespace tallisk
