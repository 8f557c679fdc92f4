// ArithmeticEqualityRewriter: splits every equality between two Int or Real
// terms of a formula into the conjunction of two canonical inequalities.
//
// The linear arithmetic and difference-logic solvers take only inequalities
// as atoms, so the pure arithmetic theories run this last before
// clausification. The walk enters only Bool terms that are not if-then-else
// terms: equalities below a Bool ite, and everything below an arithmetic
// term, stay as they are. Shared subterms are rewritten once.
#pragma once

#include "terms/Rewriter.h"
#include "terms/pterms/PTRef.h"

namespace tallisk {

class ArithLogic;

class EqualityRewriterConfig : public DefaultRewriterConfig {
    ArithLogic& logic;

public:
    explicit EqualityRewriterConfig(ArithLogic& logic) : logic(logic) {}

    // t has sort Bool and is not an if-then-else term.
    bool previsit(PTRef t) override;
    // (and (<= a b) (<= b a)) for an equality (= a b) over Int or Real; any
    // other term stays.
    PTRef rewrite(PTRef t) override;
};

class ArithmeticEqualityRewriter : public Rewriter<EqualityRewriterConfig> {
    EqualityRewriterConfig config; // the base's configuration reference points here

public:
    explicit ArithmeticEqualityRewriter(ArithLogic& logic);
};

} // namespace tallisk
