// Expansion of distinct terms into pairwise disequalities.
//
// Both passes rewrite the whole term graph of a formula bottom-up, each term
// once, non-Bool terms included: a distinct term can hide in a Bool argument
// of a function, and left there it would reach the equality solver, which
// cannot take it negated. The keep-top-level pass leaves alone the distinct
// terms that are top-level conjuncts of the formula, wherever else they
// occur, since a term is rewritten once (a top-level conjunct is never
// false, so such a term is never asserted negated).
#pragma once

#include "terms/Logic.h"
#include "terms/Rewriter.h"

#include <unordered_set>

namespace tallisk {

class DistinctRewriteConfig : public DefaultRewriterConfig {
protected:
    Logic& logic;

public:
    explicit DistinctRewriteConfig(Logic& logic) : logic(logic) {}
    // Every term is entered.
    bool previsit(PTRef) override { return true; }
    // A distinct term that is to be expanded becomes the conjunction of the
    // negated equalities of all its argument pairs; anything else stays.
    PTRef rewrite(PTRef t) override;
    // Whether the distinct term t is expanded; always here.
    virtual bool doRewriteDistinct(PTRef) const { return true; }
};

class KeepTopLevelDistinctRewriteConfig : public DistinctRewriteConfig {
    std::unordered_set<PTRef, PTRefHash> keep; // distinct terms left unexpanded

public:
    KeepTopLevelDistinctRewriteConfig(Logic& logic, std::unordered_set<PTRef, PTRefHash>&& keep)
        : DistinctRewriteConfig(logic), keep(std::move(keep)) {}
    bool doRewriteDistinct(PTRef t) const override { return keep.count(t) == 0; }
};

using DistinctRewriter = Rewriter<DistinctRewriteConfig>;
using KeepTopLevelDistinctRewriter = Rewriter<KeepTopLevelDistinctRewriteConfig>;

// formula with every distinct term in its Boolean structure expanded.
PTRef rewriteDistincts(Logic& logic, PTRef formula);
// The same, except for the distinct terms that are top-level conjuncts of
// formula (reached from it through and-terms only).
PTRef rewriteDistinctsKeepTopLevel(Logic& logic, PTRef formula);

} // namespace tallisk
