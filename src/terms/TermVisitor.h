// Read-only walks over the term graph, and the configurations that collect
// terms with them.
//
// TermVisitor<Config> walks the DAG below one or more roots iteratively with
// an explicit stack of (term, next argument index) entries. The configuration
// decides where to descend (previsit) and acts on each term after its
// arguments (visit). Visited terms are marked by id in the logic's one
// visited set, so a term shared by several parents is visited once per walk.
// Order: post-order, arguments first to last; with several roots the last
// root is walked first.
// Invariant: previsit(t) is asked every time t's entry is on top of the
// stack (k + 1 times for an entered term with k arguments), so it must give
// the same answer each time within a walk.
//
// The visited set is shared by every walk over the logic: a walk started from
// inside another one (a configuration that walks, a logic operation that
// walks) opens a new generation, after which the outer walk treats the terms
// it had finished as unvisited and walks them again.
#pragma once

#include "foundation/Span.h"
#include "foundation/Vec.h"
#include "terms/Logic.h"
#include "terms/pterms/PTRef.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace tallisk {

// The logic's visited set. Walks take the logic by const reference, but the
// set is scratch state that every walk over the logic shares; the logic
// itself is never created as a const object.
inline nat_set& walkVisitedSet(Logic const& logic) { return const_cast<Logic&>(logic).getVisitedSet(); }

// Base of all visitor configurations: descend everywhere, do nothing.
struct DefaultVisitorConfig {
    // Whether the walk descends into t; the base answers true.
    virtual bool previsit(PTRef) { return true; }
    // The post-order action on t; the base does nothing.
    virtual void visit(PTRef) {}
};

// The iterative post-order walk; the configuration is owned by the caller.
template <class Config = DefaultVisitorConfig> class TermVisitor {
protected:
    Logic const& logic;
    Config& cfg;

public:
    TermVisitor(Logic const& logic, Config& cfg) : logic(logic), cfg(cfg) {}

    // Walks from every root (the last root first). The roots themselves are
    // not looked up in the visited set, so a root given twice is visited twice.
    virtual void visit(span<PTRef const> roots);

    // Walks from one root. A variable root only gets cfg.previsit and, on
    // true, cfg.visit: the visited set is left alone, so this is safe inside
    // a walk in progress.
    virtual void visit(PTRef root) {
        if (logic.isVar(root)) {
            if (cfg.previsit(root)) cfg.visit(root);
            return;
        }
        visit(span<PTRef const>(&root, 1));
    }
};

template <class Config> void TermVisitor<Config>::visit(span<PTRef const> roots) {
    struct DFSEntry {
        PTRef term;
        uint32_t nextChild; // index of the next argument to examine
    };
    std::vector<DFSEntry> stack;
    stack.reserve(roots.size());
    uint32_t maxId = 0;
    for (PTRef r : roots) {
        stack.push_back(DFSEntry{r, 0});
        uint32_t const id = logic.getPterm(r).getId();
        if (id > maxId) maxId = id;
    }
    // Arguments are created before their parents, so no id below a root
    // exceeds the largest root id.
    nat_set& visited = walkVisitedSet(logic);
    visited.reset(roots.size() == 0 ? 1 : maxId + 1);

    while (!stack.empty()) {
        PTRef const t = stack.back().term;
        if (!cfg.previsit(t)) {
            stack.pop_back();
            visited.insert(logic.getPterm(t).getId());
            continue;
        }
        // Fetched after previsit: a configuration may create terms and move
        // the term arena.
        Pterm const& term = logic.getPterm(t);
        uint32_t const i = stack.back().nextChild;
        if (i < static_cast<uint32_t>(term.size())) {
            PTRef const c = term[static_cast<int>(i)];
            stack.back().nextChild = i + 1;
            if (!visited.contains(logic.getPterm(c).getId())) stack.push_back(DFSEntry{c, 0});
            continue;
        }
        cfg.visit(t);
        stack.pop_back();
        visited.insert(logic.getPterm(t).getId());
    }
}

// Collects the top-level conjuncts of a formula: the terms reached through
// and-terms only that are not and-terms, each once, in depth-first order
// with arguments first to last. A formula that is not an and is its own
// single conjunct.
class TopLevelConjunctsConfig : public DefaultVisitorConfig {
    Logic const& logic;
    vec<PTRef>& out; // the caller's result vector; conjuncts are appended

public:
    TopLevelConjunctsConfig(Logic const& logic, vec<PTRef>& out) : logic(logic), out(out) {}

    // True for an and-term; any other term is appended to out and not entered.
    bool previsit(PTRef t) override {
        if (logic.isAnd(t)) return true;
        out.push(t);
        return false;
    }
};

// Collects, in post-order, every term of the walk for which the predicate
// holds. P is a callable PTRef -> bool (a lambda works: the template argument
// is deduced from the constructor).
template <class P> class TermCollectorConfig : public DefaultVisitorConfig {
    P predicate;
    vec<PTRef> collected; // in the order the walk finishes them

public:
    explicit TermCollectorConfig(P predicate) : predicate(std::move(predicate)) {}

    void visit(PTRef t) override {
        if (predicate(t)) collected.push(t);
    }

    // The terms collected so far.
    vec<PTRef> const& getCollected() const { return collected; }
    // Moves the collected terms out; the configuration is left empty.
    vec<PTRef> extractCollectedTerms() { return std::move(collected); }
};

// The variables of t (Logic::isVar), each once, in the order in which the
// walk finishes them. A variable gives [t], a constant an empty list.
vec<PTRef> variables(Logic const& logic, PTRef t);

} // namespace tallisk
