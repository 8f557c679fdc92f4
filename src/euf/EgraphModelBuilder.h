// EgraphModelBuilder: turns the Egraph's class model into model values.
//
// The class model (EgraphClassModel, taken by Egraph::computeModel) maps every
// enode to its class root and every root to its class index (0, 1, ... in the
// order in which classes first appear among the enodes in creation order).
// A class of an uninterpreted sort is valued by its constant root when it has
// one, else by the abstract constant "@" + class index; every uninterpreted
// application contributes one point (argument values -> value) to its
// function. One builder serves one fill; a class keeps its first value.
#pragma once

#include "euf/EnodeStore.h"
#include "foundation/Map.h"
#include "terms/pterms/PTRef.h"
#include "terms/sorts/SRef.h"

namespace tallisk {

class Logic;
class ModelBuilder;

// The Egraph's classes at the time of a model snapshot.
struct EgraphClassModel {
    Map<ERef, ERef, ERefHash> rootOf;    // every enode -> its class root
    Map<ERef, int, ERefHash> classIndex; // every root -> its class number
    int nextClassIndex = 0;              // number of classes
};

class EgraphModelBuilder {
    Logic& logic;
    EgraphClassModel const& model;
    EnodeStore const& enodeStore;
    Map<ERef, PTRef, ERefHash> values; // value chosen for each class root

public:
    EgraphModelBuilder(Logic& l, EgraphClassModel const& m, EnodeStore const& s) : logic(l), model(m), enodeStore(s) {}

    // Puts the values of the uninterpreted-sort terms and the points of every
    // uninterpreted application into mb. Errors of mb pass through; throws
    // InternalException for a logic with arithmetic (not supported here yet).
    void fill(ModelBuilder& mb) &&;

    // The value term of er's class; the logic's default value of sort for
    // ERef_Undef.
    PTRef getAbstractValueForERef(ERef er, SRef sort);

    // Records the point of application tr, whose enode's class is er.
    void addTheoryFunctionEvaluation(ModelBuilder& mb, PTRef tr, ERef er);
};

} // namespace tallisk
