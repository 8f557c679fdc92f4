#include "solver/preprocess/BoolRewriting.h"

#include "foundation/Map.h"
#include "foundation/Vec.h"

#include <unordered_set>
#include <utility>

namespace tallisk {

void computeIncomingEdges(Logic const& logic, PTRef root, std::unordered_map<PTRef, int, PTRefHash>& counts) {
    std::vector<uint8_t> marked(logic.getPterm(root).getId() + 1, 0);
    // Every stack entry stands for one edge (the root's for the edge above it).
    std::vector<PTRef> stack{root};
    while (!stack.empty()) {
        PTRef const t = stack.back();
        auto it = counts.find(t);
        if (it != counts.end()) {
            it->second++;
            stack.pop_back();
            continue;
        }
        uint8_t& mark = marked[logic.getPterm(t).getId()];
        if (logic.isBooleanOperator(t) && mark == 0) {
            bool pushed = false;
            for (PTRef a : logic.getPterm(t)) {
                auto ai = counts.find(a);
                if (ai != counts.end()) {
                    ai->second++;
                } else {
                    stack.push_back(a);
                    pushed = true;
                }
            }
            mark = 1;
            if (pushed) continue;
        }
        stack.pop_back();
        counts.emplace(t, 1);
    }
}

namespace {

// The common walk of the two maximal-arity rewritings; counts is null for
// the aggressive one.
PTRef rewriteMaxArity(Logic& logic, PTRef root, std::unordered_map<PTRef, int, PTRefHash> const* counts) {
    if (!logic.isBooleanOperator(root)) return root;
    Map<PTRef, PTRef, PTRefHash> cache; // old term -> new term; atoms map to themselves
    std::vector<PTRef> stack{root};
    vec<PTRef> args;
    vec<PTRef> list;
    auto hasOneParent = [counts](PTRef a) {
        if (counts == nullptr) return true;
        auto it = counts->find(a);
        return it == counts->end() || it->second <= 1;
    };
    while (!stack.empty()) {
        PTRef const t = stack.back();
        if (cache.has(t)) {
            stack.pop_back();
            continue;
        }
        bool pushed = false;
        for (PTRef a : logic.getPterm(t)) {
            if (cache.has(a)) continue;
            if (logic.isBooleanOperator(a)) {
                stack.push_back(a);
                pushed = true;
            } else {
                // Atoms (and anything else that is no Boolean operator) are
                // left as they are.
                cache.insert(a, a);
            }
        }
        if (pushed) continue;
        stack.pop_back();

        SymRef const f = logic.getSymRef(t);
        args.clear();
        for (PTRef a : logic.getPterm(t)) args.push(a);
        PTRef result = t;
        if (logic.isAnd(f) || logic.isOr(f)) {
            list.clear();
            bool changed = false;
            for (PTRef a : args) {
                PTRef const img = cache[a];
                if (img != a) changed = true;
                if (logic.getSymRef(img) == f && hasOneParent(a)) {
                    for (PTRef b : logic.getPterm(img)) list.push(b);
                    changed = true;
                } else {
                    list.push(img);
                }
            }
            if (changed) result = logic.isAnd(f) ? logic.mkAnd(std::move(list)) : logic.mkOr(std::move(list));
        } else if (logic.isNot(f)) {
            PTRef const img = cache[args[0]];
            if (img != args[0]) result = logic.mkNot(img);
        } else {
            list.clear();
            bool changed = false;
            for (PTRef a : args) {
                PTRef const img = cache[a];
                changed = changed || img != a;
                list.push(img);
            }
            if (changed) result = logic.insertTerm(f, std::move(list));
        }
        cache.insert(t, result);
    }
    return cache[root];
}

// (atom, value) pairs known in a context, searched from the front.
using Assignment = std::vector<std::pair<PTRef, bool>>;

bool isJunction(Logic const& logic, PTRef t) { return logic.isAnd(t) || logic.isOr(t); }

// Applies A to the literals of the and/or term t (appending what they force
// from now on) and keeps those still needed in kept. Answers false, with the
// term's value in folded, when a literal decides t.
bool processLiterals(Logic& logic, bool isAnd, std::vector<PTRef> const& literals, Assignment& A,
                     std::vector<PTRef>& kept, PTRef& folded) {
    for (PTRef l : literals) {
        PTRef x = l;
        bool odd = false;
        while (logic.isNot(x)) {
            x = logic.getPterm(x)[0];
            odd = !odd;
        }
        // The value of x that makes l true.
        bool const makesTrue = !odd;
        auto it = A.begin();
        while (it != A.end() && it->first != x) ++it;
        if (it == A.end()) {
            // In an and, l must hold for the children to matter; in an or, the
            // children matter only when l is false.
            A.emplace_back(x, isAnd ? makesTrue : !makesTrue);
            kept.push_back(l);
            continue;
        }
        bool const lIsTrue = it->second == makesTrue;
        if (lIsTrue == isAnd) continue; // true in an and, false in an or: redundant
        folded = isAnd ? logic.getTerm_false() : logic.getTerm_true();
        return false;
    }
    return true;
}

// The arguments of t split into literals and and/or children.
void splitArguments(Logic const& logic, PTRef t, std::vector<PTRef>& literals, std::vector<PTRef>& children) {
    for (PTRef a : logic.getPterm(t)) (isJunction(logic, a) ? children : literals).push_back(a);
}

PTRef mkJunction(Logic& logic, bool isAnd, std::vector<PTRef> const& kept, std::vector<PTRef> const& results) {
    vec<PTRef> args;
    for (PTRef a : kept) args.push(a);
    for (PTRef a : results) args.push(a);
    return isAnd ? logic.mkAnd(std::move(args)) : logic.mkOr(std::move(args));
}

// One and/or term in progress.
struct Frame {
    PTRef t;
    bool isAnd;
    std::vector<PTRef> kept;     // literals still needed
    std::vector<PTRef> children; // and/or arguments, in the order they are handled
    std::size_t single = 0;      // plain form: children[0..single) have one parent
    std::size_t next = 0;        // the next child to handle
    std::vector<PTRef> results;  // the new terms of children[0..next)
    Assignment A;                // the literals known inside t
};

} // namespace

PTRef rewriteMaxArityClassic(Logic& logic, PTRef root) {
    std::unordered_map<PTRef, int, PTRefHash> counts;
    computeIncomingEdges(logic, root, counts);
    return rewriteMaxArity(logic, root, &counts);
}

PTRef rewriteMaxArityAggresive(Logic& logic, PTRef root) { return rewriteMaxArity(logic, root, nullptr); }

PTRef simplifyUnderAssignment(Logic& logic, PTRef root) {
    if (!isJunction(logic, root)) return root;
    std::unordered_map<PTRef, int, PTRefHash> counts;
    computeIncomingEdges(logic, root, counts);
    std::unordered_map<PTRef, PTRef, PTRefHash> cache; // shared children, simplified on their own

    std::vector<Frame> stack;
    PTRef rootResult = PTRef::Undef;
    // Opens the frame of t with the assignment A of its context; answers
    // false with the result when t's literals already decide it.
    auto open = [&](PTRef t, Assignment A, PTRef& folded) {
        Frame f;
        f.t = t;
        f.isAnd = logic.isAnd(t);
        std::vector<PTRef> literals, children;
        splitArguments(logic, t, literals, children);
        if (!processLiterals(logic, f.isAnd, literals, A, f.kept, folded)) return false;
        for (PTRef c : children)
            if (counts.at(c) < 2) f.children.push_back(c);
        f.single = f.children.size();
        for (PTRef c : children)
            if (counts.at(c) >= 2) f.children.push_back(c);
        f.A = std::move(A);
        stack.push_back(std::move(f));
        return true;
    };
    auto deliver = [&](PTRef r) {
        if (stack.empty()) {
            rootResult = r;
            return;
        }
        Frame& parent = stack.back();
        if (parent.next >= parent.single) cache.emplace(parent.children[parent.next], r);
        parent.results.push_back(r);
        parent.next++;
    };

    PTRef folded = PTRef::Undef;
    if (!open(root, Assignment(), folded)) return folded;
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next < f.children.size()) {
            PTRef const c = f.children[f.next];
            bool const shared = f.next >= f.single;
            if (shared) {
                auto it = cache.find(c);
                if (it != cache.end()) {
                    f.results.push_back(it->second);
                    f.next++;
                    continue;
                }
            }
            // f is invalid once a frame is pushed.
            Assignment A = shared ? Assignment() : f.A;
            if (!open(c, std::move(A), folded)) deliver(folded);
            continue;
        }
        PTRef const r = mkJunction(logic, f.isAnd, f.kept, f.results);
        stack.pop_back();
        deliver(r);
    }
    return rootResult;
}

std::vector<PTRef> getPostOrder(PTRef root, Logic& logic) {
    std::vector<PTRef> order;
    std::unordered_set<PTRef, PTRefHash> visited;
    std::vector<std::pair<PTRef, int>> stack{{root, 0}};
    visited.insert(root);
    while (!stack.empty()) {
        PTRef const t = stack.back().first;
        int const i = stack.back().second;
        Pterm const& term = logic.getPterm(t);
        if (i < term.size()) {
            stack.back().second++;
            PTRef const c = term[i];
            if (visited.insert(c).second) stack.emplace_back(c, 0);
            continue;
        }
        order.push_back(t);
        stack.pop_back();
    }
    return order;
}

std::unordered_map<PTRef, PTRef, PTRefHash> getImmediateDominators(PTRef root, Logic& logic) {
    std::unordered_map<PTRef, PTRef, PTRefHash> idom;
    idom[root] = root;
    std::vector<PTRef> const order = getPostOrder(root, logic);
    for (auto n = order.rbegin(); n != order.rend(); ++n) {
        for (PTRef c : logic.getPterm(*n)) {
            auto it = idom.find(c);
            if (it == idom.end()) {
                idom.emplace(c, *n);
                continue;
            }
            // Dominators have larger handles than what they dominate, so
            // moving the smaller end up meets at the nearest common one.
            PTRef b = it->second;
            PTRef e = *n;
            while (b != e) {
                while (b < e) b = idom.at(b);
                while (e < b) e = idom.at(e);
            }
            idom.at(c) = b;
        }
    }
    return idom;
}

PTRef simplifyUnderAssignment_Aggressive(PTRef root, Logic& logic) {
    if (!isJunction(logic, root)) return root;
    std::unordered_map<PTRef, PTRef, PTRefHash> const dominator = getImmediateDominators(root, logic);
    std::unordered_map<PTRef, Assignment, PTRefHash> lists; // of the and/or terms in progress
    lists[root] = Assignment();
    std::unordered_map<PTRef, PTRef, PTRefHash> cache;

    std::vector<Frame> stack;
    PTRef rootResult = PTRef::Undef;
    auto open = [&](PTRef t, PTRef& folded) {
        Frame f;
        f.t = t;
        f.isAnd = logic.isAnd(t);
        std::vector<PTRef> literals;
        splitArguments(logic, t, literals, f.children);
        // The dominator lies on the current path of and/or terms, so its
        // list is present.
        Assignment A = lists.at(dominator.at(t));
        if (!processLiterals(logic, f.isAnd, literals, A, f.kept, folded)) return false;
        lists[t] = std::move(A);
        stack.push_back(std::move(f));
        return true;
    };
    auto deliver = [&](PTRef r) {
        if (stack.empty()) {
            rootResult = r;
            return;
        }
        Frame& parent = stack.back();
        cache.emplace(parent.children[parent.next], r);
        parent.results.push_back(r);
        parent.next++;
    };

    PTRef folded = PTRef::Undef;
    if (!open(root, folded)) return folded;
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next < f.children.size()) {
            PTRef const c = f.children[f.next];
            auto it = cache.find(c);
            if (it != cache.end()) {
                f.results.push_back(it->second);
                f.next++;
                continue;
            }
            if (!open(c, folded)) deliver(folded);
            continue;
        }
        PTRef const r = mkJunction(logic, f.isAnd, f.kept, f.results);
        lists.erase(f.t);
        stack.pop_back();
        deliver(r);
    }
    return rootResult;
}

} // namespace tallisk
