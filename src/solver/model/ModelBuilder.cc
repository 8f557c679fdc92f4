/*
 * Gathers function points and, together with the variable values, turns them into a Model. Each
 * function has a tree with one level per argument: addToTheoryFunction checks a point and files it
 * there, and build turns each tree into nested if-then-else terms over the function's formals. The
 * nodes of all trees share one id counter, one owning list and one child index, so ids must stay
 * distinct across functions.
 */
#include "solver/model/ModelBuilder.h"

#include "foundation/Exceptions.h"
#include "terms/Logic.h"

#include <stdexcept>
#include <utility>

namespace tallisk {

ModelBuilder::~ModelBuilder() {
    // The list is the sole owner: the child vectors, the index and the function entries hold plain
    // pointers into it.
    for (ValuationNode* n : nodes) delete n;
}

ModelBuilder::ValuationNode* ModelBuilder::newNode(PTRef edgeValue, PTRef payload) {
    std::unique_ptr<ValuationNode> n(new ValuationNode{nextNodeId, {}, edgeValue, payload});
    nodes.push(n.get()); // may throw; the node is then released here
    // The counter advances only once the node is stored, so every stored id is below nextNodeId.
    // The tree walk sizes its table of finished nodes by that bound.
    nextNodeId++;
    return n.release();
}

PTRef ModelBuilder::getVarValue(PTRef var) const {
    auto it = values.find(var);
    // The text is fixed here: the standard library's own wording varies between versions.
    if (it == values.end()) throw std::out_of_range("_Map_base::at");
    return it->second;
}

void ModelBuilder::addToTheoryFunction(SymRef s, vec<PTRef> const& args, PTRef value) {
    // Copy what is needed of the symbol: declaring the formals may move the
    // symbol records.
    SRef const rsort = logic.getSym(s).rsort();
    int const arity = logic.getSym(s).nargs();
    // All checks come before the first change to the builder, so a point refused here leaves no
    // entry or node behind.
    if (logic.getSortRef(value) != rsort) throw ApiException("Incompatible sort for symbol valuation");
    if (arity != args.size())
        throw ApiException("Incorrect valuation for symbol: argument and valuation size do not match");
    for (int i = 0; i < args.size(); i++)
        if (logic.getSortRef(args[i]) != logic.getSym(s)[i])
            throw ApiException("Incorrect valuation for symbol: sort mismatch");
    if (arity == 0) throw ApiException("Incorrect valuation for symbol: symbol takes no arguments");

    auto entry = functions.find(s);
    // The first point of a function fixes its formals, and later points reuse them. The counter
    // runs on across functions: if it stands at 4, a binary function takes the suffixes 4 and 5,
    // and the next function starts at 6.
    if (entry == functions.end()) {
        bool const interpreted = logic.getSym(s).isInterpreted();
        std::string const name = logic.getSymName(s);
        std::string const base = Model::getFormalArgBaseNameForSymbol(logic, s, formalArgDefaultPrefix);
        vec<PTRef> formals;
        for (int i = 0; i < args.size(); i++) {
            std::string const formalName = base + std::to_string(formalArgCounter++);
            formals.push(Model::mkFormalArg(logic, logic.getSortRef(args[i]), formalName));
        }
        FunctionSignature signature(logic.protectName(name, interpreted), formals, rsort);
        entry = functions.emplace(s, pair<FunctionSignature, ValuationNode*>{std::move(signature), nullptr}).first;
    }

    vec<PTRef> const& formals = entry->second.first.getArgs();
    vec<pair<PTRef, PTRef>> valuation;
    for (int i = 0; i < args.size(); i++) valuation.push(pair<PTRef, PTRef>{formals[i], args[i]});
    // Repeating known arguments creates no node, so the counter stands still and the point is not
    // recorded again. The leaf keeps the value it was first given, even if the new value differs.
    int32_t const before = nextNodeId;
    entry->second.second = addToValuationTree(valuation, value, entry->second.second);
    // A new point always ends in a new leaf.
    if (nextNodeId != before) points[s].push_back(FunctionPoint{std::vector<PTRef>(args.begin(), args.end()), value});
}

// Files one point as a path from the root. An inner node's payload is the formal tested there, an
// edge value is the argument that leads to a child, and a leaf's payload is the function's value.
// For f(a, b) = c with formals x0 and x1, the root carries x0, its child under a carries x1, and
// the leaf under b carries c.
ModelBuilder::ValuationNode* ModelBuilder::addToValuationTree(vec<pair<PTRef, PTRef>> const& valuation, PTRef value,
                                                              ValuationNode* root) {
    if (valuation.size() == 0) throw InternalException("Valuation of a function without arguments");
    if (root == nullptr) root = newNode(PTRef::Undef, valuation[0].first);
    ValuationNode* current = root;
    for (int i = 0; i < valuation.size(); i++) {
        PTRef const argValue = valuation[i].second;
        // The parent's id fills the upper 32 bits and the argument's x goes below it, so one map
        // serves all trees: id 3 and x 7 give 3 * 2^32 + 7.
        uint64_t const key = static_cast<uint64_t>(static_cast<uint32_t>(current->id)) << 32 | argValue.x;
        auto found = childIndex.find(key);
        ValuationNode* next = found != childIndex.end() ? found->second : nullptr;
        if (next == nullptr) {
            PTRef const payload = i + 1 < valuation.size() ? valuation[i + 1].first : value;
            next = newNode(argValue, payload);
            current->children.push_back(next);
            childIndex.emplace(key, next);
        }
        current = next;
    }
    return root;
}

// Builds the terms bottom-up with an explicit stack: a node stays on it until its children have
// their terms, and then its own term is made from theirs.
PTRef ModelBuilder::valuationTreeToFunctionBody(ValuationNode const* root, SRef sort) {
    struct Entry {
        ValuationNode const* node;
        std::size_t nextChild;
    };
    PTRef const defaultValue = logic.getDefaultValuePTRef(sort);
    std::vector<bool> finished(static_cast<std::size_t>(nextNodeId), false);
    std::unordered_map<ValuationNode const*, PTRef, ValuationNodeHash> terms;
    std::vector<Entry> stack{Entry{root, 0}};
    while (!stack.empty()) {
        Entry& top = stack.back();
        if (top.nextChild < top.node->children.size()) {
            ValuationNode const* c = top.node->children[top.nextChild++];
            // The push may reallocate the stack and leave top dangling, so top is not touched
            // again before the next round fetches it anew.
            if (!finished[static_cast<std::size_t>(c->id)]) stack.push_back(Entry{c, 0});
            continue;
        }
        ValuationNode const* n = top.node;
        stack.pop_back();
        PTRef term = n->payload;
        if (!n->children.empty()) {
            term = defaultValue;
            // Going backwards puts the first child outermost. Children a and b with terms 1 and 2
            // under formal x0 give ite(x0 = a, 1, ite(x0 = b, 2, default)). Each inner node ends
            // in the default, so arguments that match no recorded point get it at whichever level
            // they diverge.
            for (auto c = n->children.rbegin(); c != n->children.rend(); ++c)
                term = logic.mkIte(logic.mkBinaryEq(n->payload, (*c)->edgeValue), terms.at(*c), term);
        }
        terms.emplace(n, term);
        finished[static_cast<std::size_t>(n->id)] = true;
    }
    return terms.at(root);
}

std::vector<ModelBuilder::FunctionPoint> const& ModelBuilder::getFunctionPoints(SymRef s) const {
    // A static empty vector lets the method return a reference even for a symbol without points.
    static std::vector<FunctionPoint> const none;
    auto it = points.find(s);
    return it == points.end() ? none : it->second;
}

std::unique_ptr<Model> ModelBuilder::build() {
    Model::SymbolDefinition definitions;
    for (auto const& [s, entry] : functions) {
        PTRef const body = valuationTreeToFunctionBody(entry.second, logic.getSortRef(s));
        FunctionSignature const& signature = entry.first;
        // The signature is copied, not moved out, so a second build gives the same model.
        definitions.emplace(s,
                            TemplateFunction(signature.getName(), signature.getArgs(), signature.getRetSort(), body));
    }
    Model::Evaluation valuesCopy(values);
    return std::make_unique<Model>(logic, std::move(valuesCopy), std::move(definitions));
}

} // namespace tallisk
