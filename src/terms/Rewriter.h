// Bottom-up rewriting of a term's graph.
//
// Rewriter<Config> walks the DAG below a root once, in the same iterative
// depth-first post-order as TermVisitor and with the logic's visited set.
// When a term is finished, its arguments are replaced by their results; a
// term whose arguments changed is rebuilt through the logic's insertTerm
// (so the simplifying constructors apply), and the configuration's rewrite
// then gets the rebuilt term and may replace it.
// Data: per call, a stack of (term, next argument index), a results map that
// holds only terms whose result differs from them, and one argument vector
// reused for every rebuild. Invariant: a term without an entry in the results
// map rewrites to itself, so an untouched graph allocates almost nothing and
// the root comes back as the very same PTRef.
// A walk started from inside a rewrite (a constructor that walks terms) opens
// a new generation of the visited set; the rewrite then walks its finished
// terms again and computes the same results for them.
#pragma once

#include "foundation/Exceptions.h"
#include "foundation/Map.h"
#include "foundation/Vec.h"
#include "terms/Logic.h"
#include "terms/TermVisitor.h"
#include "terms/pterms/PTRef.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tallisk {

// Base of all rewriter configurations.
struct DefaultRewriterConfig {
    // Whether the rewrite descends into t; on false t stays unchanged in
    // every parent and rewrite is never asked about it. The base answers true.
    virtual bool previsit(PTRef) { return true; }
    // The replacement of t, whose arguments have already been rewritten; the
    // base keeps t.
    virtual PTRef rewrite(PTRef t) { return t; }
};

// The bottom-up rewriter; the configuration is owned by the caller. It keeps
// no state between calls, so one rewriter may rewrite several roots in turn.
template <class Config = DefaultRewriterConfig> class Rewriter {
protected:
    Logic& logic;
    Config& cfg;

public:
    Rewriter(Logic& logic, Config& cfg) : logic(logic), cfg(cfg) {}

    // The rewritten root. A variable root only gets cfg.previsit and, on
    // true, cfg.rewrite (the visited set is left alone). Throws ApiException
    // when a rebuilt term is ill-sorted (insertTerm answers PTRef::Undef) or
    // the configuration answers PTRef::Undef for an entered term, and whatever
    // insertTerm or the configuration throws.
    virtual PTRef rewrite(PTRef root);
};

template <class Config> PTRef Rewriter<Config>::rewrite(PTRef root) {
    if (logic.isVar(root)) return cfg.previsit(root) ? cfg.rewrite(root) : root;

    struct DFSEntry {
        PTRef term;
        uint32_t nextChild; // index of the next argument to examine
    };
    nat_set& visited = logic.getVisitedSet();
    visited.reset(logic.getPterm(root).getId() + 1);
    Map<PTRef, PTRef, PTRefHash> results; // only terms whose result differs
    vec<PTRef> newArgs;
    std::vector<DFSEntry> stack;
    stack.push_back(DFSEntry{root, 0});

    while (!stack.empty()) {
        PTRef const t = stack.back().term;
        if (!cfg.previsit(t)) {
            stack.pop_back();
            visited.insert(logic.getPterm(t).getId());
            continue;
        }
        uint32_t const i = stack.back().nextChild;
        {
            Pterm const& term = logic.getPterm(t);
            if (i < static_cast<uint32_t>(term.size())) {
                PTRef const c = term[static_cast<int>(i)];
                stack.back().nextChild = i + 1;
                if (!visited.contains(logic.getPterm(c).getId())) stack.push_back(DFSEntry{c, 0});
                continue;
            }
        }
        // All arguments are done. The record is read before anything is
        // created, since creating terms may move the arena.
        uint32_t const id = logic.getPterm(t).getId();
        SymRef const f = logic.getSymRef(t);
        bool changed = false;
        newArgs.clear();
        for (PTRef a : logic.getPterm(t)) {
            if (results.has(a)) {
                newArgs.push(results[a]);
                changed = true;
            } else {
                newArgs.push(a);
            }
        }
        PTRef n = t;
        if (changed) {
            n = logic.insertTerm(f, std::move(newArgs));
            if (n == PTRef::Undef)
                throw ApiException("Rewriting produced an ill-sorted application of " + logic.printSym(f));
        }
        PTRef const r = cfg.rewrite(n);
        if (r == PTRef::Undef) throw ApiException("Rewriting of " + logic.printSym(f) + " produced no term");
        if (r != n) changed = true;
        if (changed) {
            // A walk nested in insertTerm may make this term be finished
            // again; its result is the same, so keep one entry.
            if (results.has(t))
                results[t] = r;
            else
                results.insert(t, r);
        }
        stack.pop_back();
        visited.insert(id);
    }
    return results.has(root) ? results[root] : root;
}

} // namespace tallisk
