// ModelBuilder: collects the values that the SAT engine and the theory
// solvers give after a satisfiable check and builds the Model from them.
//
// Variables receive values; uninterpreted functions receive points
// (argument values -> value). The points of one symbol are kept in a trie,
// its valuation tree: a node at depth d < arity tests formal argument d
// against the edge values of its children, a leaf at depth arity holds the
// function's value for the point spelled by the edge values on its path.
// build turns every tree into a definition whose body is a chain of
// if-then-else terms ending in the default value of the return sort.
//
// Besides the children lists, which fix the order of the if-then-else
// chains, an index from (node id, edge value) to the child finds the child
// of a node for an argument value in constant time: a function with many
// points (a long chain f(f(...(x)))) would otherwise cost a scan of all
// siblings per point.
//
// The first value recorded for a variable, and for a tuple of argument
// values of a function, stays: the SAT engine fills first, so its Boolean
// values take precedence over the theory solvers'. The builder owns its
// valuation nodes; the model it builds does not refer to it.
#pragma once

#include "foundation/Pair.h"
#include "foundation/Vec.h"
#include "solver/model/Model.h"
#include "terms/SymRef.h"
#include "terms/TemplateFunction.h"
#include "terms/pterms/PTRef.h"
#include "terms/sorts/SRef.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tallisk {

class Logic;

class ModelBuilder {
public:
    // One point of a function: its argument values and its value.
    struct FunctionPoint {
        std::vector<PTRef> args;
        PTRef value;
    };

    // A node of a valuation tree.
    struct ValuationNode {
        int32_t id;                           // from the builder's node counter, in creation order
        std::vector<ValuationNode*> children; // in the order they were added
        PTRef edgeValue;                      // the argument value leading here from the parent; Undef at a root
        PTRef payload;                        // the formal argument tested here, or the value at a leaf
    };

    // Hashes a node by its id.
    struct ValuationNodeHash {
        std::size_t operator()(ValuationNode const* n) const { return static_cast<std::size_t>(n->id); }
    };

private:
    int32_t nextNodeId = 0;
    vec<ValuationNode*> nodes; // every node created, owned
    Model::Evaluation values;  // variable -> value
    std::unordered_map<SymRef, pair<FunctionSignature, ValuationNode*>, SymRefHash> functions; // symbol -> tree
    Logic& logic;
    int32_t formalArgCounter = 0; // shared by all symbols: formals are x0, x1, ... across the builder
    std::string formalArgDefaultPrefix = "x";
    std::unordered_map<SymRef, std::vector<FunctionPoint>, SymRefHash> points; // symbol -> its distinct points
    std::unordered_map<uint64_t, ValuationNode*> childIndex; // (parent id << 32 | edge value) -> child

public:
    // An empty builder.
    explicit ModelBuilder(Logic& l) : logic(l) {}
    ~ModelBuilder();
    ModelBuilder(ModelBuilder const&) = delete;
    ModelBuilder& operator=(ModelBuilder const&) = delete;

    // Records the value of a variable unless it already has one.
    void addVarValue(PTRef var, PTRef value) { values.emplace(var, value); }
    bool hasVarValue(PTRef var) const { return values.count(var) != 0; }
    // The value of var; std::out_of_range "_Map_base::at" when it has none.
    PTRef getVarValue(PTRef var) const;

    // Records one point of the uninterpreted function s; an existing point
    // with the same argument values keeps its value. Throws ApiException
    // "Incompatible sort for symbol valuation" when the value's sort is not
    // s's return sort, "Incorrect valuation for symbol: argument and
    // valuation size do not match" for a wrong argument count, "Incorrect
    // valuation for symbol: sort mismatch" for a wrong argument sort (in
    // this order) and "Incorrect valuation for symbol: symbol takes no
    // arguments" for a nullary s (a variable: give it a value with
    // addVarValue). Nothing is recorded when it throws.
    void addToTheoryFunction(SymRef s, vec<PTRef> const& args, PTRef value);

    // The distinct points recorded for s, in order of recording (empty when none).
    std::vector<FunctionPoint> const& getFunctionPoints(SymRef s) const;
    // The recorded variable values.
    Model::Evaluation const& getValues() const { return values; }

    // A model with a copy of the values and a definition for every symbol
    // with points. Throws what the logic's constructors throw (ApiException
    // "No default value for sort ..." for a return sort without default).
    std::unique_ptr<Model> build();

private:
    // Adds the point (formal, value) pairs -> value below root (created when
    // null) and answers the root; a present point is left as it is.
    ValuationNode* addToValuationTree(vec<pair<PTRef, PTRef>> const& valuation, PTRef value, ValuationNode* root);
    // The if-then-else term of the tree below root, built bottom-up without
    // recursion; sort is the function's return sort.
    PTRef valuationTreeToFunctionBody(ValuationNode const* root, SRef sort);
    // A new node, owned by the builder.
    ValuationNode* newNode(PTRef edgeValue, PTRef payload);
};

} // namespace tallisk
