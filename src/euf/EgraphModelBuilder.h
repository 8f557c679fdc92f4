// EgraphModelBuilder: turns the Egraph's class model into model values.
//
// The class model (EgraphClassModel, taken by Egraph::computeModel) maps every
// enode to its class root and every root to its class index (0, 1, ... in the
// order in which classes first appear among the enodes in creation order).
// A class of an uninterpreted sort is valued by its constant root when it has
// one, else by the abstract constant "@" + class index (with a suffix when that
// name is taken by another sort or by a caller's symbol); a Boolean class by
// true or false, as the search assigned its members; every uninterpreted
// application contributes one point (argument values -> value) to its
// function. In a logic with arithmetic, a class of sort Int or Real takes a
// numeral: its constant root, else the value another solver gave one of its
// variables, else a fresh number above every number used so far (integral
// for Int). One builder serves one fill; a class keeps its first value.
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
    Map<ERef, PTRef, ERefHash> values;     // value chosen for each class root
    ModelBuilder const* known = nullptr;   // the search's Boolean values, if given
    Map<ERef, PTRef, ERefHash> boolValues; // Boolean class root -> true/false
    bool boolValuesComputed = false;

    // true/false for t from the classes and the known values, or
    // PTRef::Undef when neither decides it.
    PTRef knownBoolValue(PTRef t) const;
    // Fills boolValues: each Boolean class takes the first value that one of
    // its members has.
    void computeBoolValues();
    // The abstract constant of a class of sort `sort`: "@" + index, or a
    // variant of it when that name is already used otherwise.
    PTRef mkAbstractValue(SRef sort, int index);

public:
    EgraphModelBuilder(Logic& l, EgraphClassModel const& m, EnodeStore const& s) : logic(l), model(m), enodeStore(s) {}

    // Puts the values of the uninterpreted-sort terms, of the numeric terms
    // no other solver valued, and the points of every uninterpreted
    // application into mb. Errors of mb pass through.
    void fill(ModelBuilder& mb) &&;

    // Numerals for the classes of sort Int or Real (see the header). The
    // logic must be an ArithLogic (std::bad_cast otherwise).
    Map<ERef, PTRef, ERefHash> computeNumericValues(ModelBuilder const& mb) const;

    // Takes the Boolean values already in mb (those of the search) as the
    // values of the Boolean classes; fill does this itself.
    void useKnownValues(ModelBuilder const& mb) { known = &mb; }

    // The value term of er's class; the logic's default value of sort for
    // ERef_Undef. A Boolean class gets true or false, never an abstract value.
    PTRef getAbstractValueForERef(ERef er, SRef sort);

    // Records the point of application tr, whose enode's class is er.
    void addTheoryFunctionEvaluation(ModelBuilder& mb, PTRef tr, ERef er);
};

} // namespace tallisk
