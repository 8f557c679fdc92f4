// UFLATheory: the theory of the logics that mix uninterpreted functions (and
// arrays) with linear arithmetic: an arithmetic logic, a UFLATHandler (an
// Egraph and an LASolver that exchange interface equalities) held by value,
// and the preprocessing that separates the two theories.
//
// After substitutions a formula is distinct-expanded, purified (every
// arithmetic operator term directly under an uninterpreted function, select
// or store, every uninterpreted application or select directly under an
// arithmetic operator, and the arithmetic sides of an equality with an
// uninterpreted side are named by ".purify_<PTRef index>" variables with
// their definitions conjoined), its compound Bool arguments of uninterpreted
// applications named the same way, instantiated with read-over-store axioms in
// array logics, and its purely arithmetic equalities are split into pairs of
// inequalities. After preprocessing, the numeric variables and constants the
// two theories share (interface terms) go to the handler.
//
// Invariant after preprocessing: every atom is either an arithmetic atom
// (<= c t) with no uninterpreted term inside, or an equality / predicate
// whose numeric arguments are variables or numerals.
#pragma once

#include "arith/ArithLogic.h"
#include "foundation/Map.h"
#include "foundation/Span.h"
#include "foundation/Vec.h"
#include "solver/preprocess/Theory.h"
#include "terms/Rewriter.h"
#include "terms/TermVisitor.h"
#include "theory/UFLATHandler.h"

#include <utility>

namespace tallisk {

// A rewriter configuration over one callable PTRef -> PTRef, applied to the
// terms of a formula's Boolean structure: it descends only into Bool terms
// that are not if-then-else terms.
template <class F> class RewriterConfig : public DefaultRewriterConfig {
    Logic const& logic;
    F function;

public:
    RewriterConfig(Logic const& logic, F function) : logic(logic), function(std::move(function)) {}
    bool previsit(PTRef t) override { return logic.hasSortBool(t) && !logic.isIte(t); }
    PTRef rewrite(PTRef t) override { return function(t); }
};

// Finds the interface terms of a set of formulas: the numeric variables and
// constants seen both under an arithmetic operator and in an uninterpreted
// context (uninterpreted function, select, store, equality), and every
// numeric constant seen in an uninterpreted context.
class CollectInterfaceVariablesConfig : public DefaultVisitorConfig {
public:
    enum class Type : char {
        ArithOnly = 0, // seen under an arithmetic operator
        UFOnly = 1,    // seen in an uninterpreted context
        Both = 2       // seen in both (or a constant in an uninterpreted context)
    };

    vec<PTRef> interfaceVars; // each once, in the order found

private:
    ArithLogic const& logic;
    MapWithKeys<PTRef, Type, PTRefHash> termTypes; // context of each numeric variable or constant seen

    void seenUnderArithmetic(PTRef a);
    void seenInUninterpreted(PTRef a);

public:
    explicit CollectInterfaceVariablesConfig(ArithLogic const& logic) : logic(logic) {}
    void visit(PTRef t) override;
};

class UFLATheory : public Theory {
    ArithLogic& logic;
    UFLATHandler tshandler; // built from the same configuration and logic

public:
    // Builds the handler, which creates its solvers; throws what the
    // handler's constructor throws.
    UFLATheory(SMTConfig& c, ArithLogic& l) : Theory(c), logic(l), tshandler(c, l) {}

    Logic& getLogic() override { return logic; }
    Logic const& getLogic() const override { return logic; }
    TSolverHandler& getTSolverHandler() override { return tshandler; }
    // Distinct expansion, div/mod definitions (logics with integers),
    // purification, definitions of compound Bool arguments, read-over-store
    // instances (array logics), equality
    // splitting, then the marking of Bool arguments of uninterpreted
    // functions. Throws what the rewriting passes and constructors throw.
    PTRef preprocessAfterSubstitutions(PTRef formula, PreprocessingContext const& context) override;
    // Replaces the handler's interface terms by those of formulas.
    void afterPreprocessing(span<PTRef const> formulas) override;
    ~UFLATheory() override = default;

    // formula with its mixed terms replaced by ".purify_<PTRef index>"
    // variables, conjoined with one definition (= t v) per purified term t,
    // in the order they were purified, before the rewritten formula. An
    // unchanged formula comes back as the same PTRef.
    PTRef purify(PTRef formula);
    // formula with every Bool argument of an uninterpreted application,
    // select or store that is, negations stripped, a Boolean connective or an
    // arithmetic equality replaced by a ".purify_<PTRef index>" variable,
    // conjoined with the definitions (= a v) in the order they were made,
    // before the rewritten formula. Without them the clausifier, which treats
    // such an argument as a leaf, would leave its literal unconstrained. An
    // unchanged formula comes back as the same PTRef.
    PTRef defineBoolArguments(PTRef formula);
    // formula with every arithmetic equality in its Boolean structure whose
    // sides are neither uninterpreted applications nor selects replaced by
    // the conjunction of its two inequalities.
    PTRef splitArithmeticEqualities(PTRef formula);
    // The interface terms of formulas, classified over all of them together.
    vec<PTRef> getInterfaceVars(span<PTRef const> formulas);
};

} // namespace tallisk
