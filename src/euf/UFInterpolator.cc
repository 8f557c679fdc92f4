// The EUF interpolant from the coloured congruence graph.
#include "euf/UFInterpolator.h"

#include "config/SMTConfig.h"
#include "foundation/Exceptions.h"
#include "terms/Logic.h"

#include <cstdlib>
#include <string>

namespace tallisk {

PTRef UFInterpolator::getInterpolant(PartitionMask const& mask, std::map<PTRef, icolor_t>* labels,
                                     PartitionManager& pmanager) {
    if (labels == nullptr) throw InternalException("Error in UFInterpolator::getInterpolant! No labels passed");
    int const alg = algorithm();
    // Any other value would leave the caller without a term.
    if (alg != 0 && alg != 2 && alg != 3)
        throw ApiException("Unsupported value " + std::to_string(alg) +
                           " of :interpolation-euf-algorithm, choose 0, 2 or 3");
    colorInfo = std::make_unique<GlobalTermColorInfo>(pmanager, mask);
    literalColors = *labels;
    // A constant seed restarts the rand sequence on each call, so the draws made under setting 3
    // do not depend on earlier interpolants.
    std::srand(2);
    colorCGraph();
    CPath const pi(cgraph.getNode(cgraph.conf1), cgraph.getNode(cgraph.conf2));
    icolor_t const conflictColor = determineDisequalityColor(pi.first->term, pi.second->term, *labels);
    // The colour of the disequality picks the pair of constructions. Setting 0 takes the direct
    // one, setting 2 the negation of the swapped one, and setting 3 draws between them.
    if (conflictColor == I_A) {
        bool const direct = alg == 0 || (alg == 3 && (std::rand() % 2) == 1);
        return direct ? Iprime(pi) : logic.mkNot(ISwap(pi));
    }
    if (conflictColor == I_B) {
        bool const direct = alg == 0 || (alg == 3 && (std::rand() % 2) == 1);
        return direct ? I(pi) : logic.mkNot(IprimeSwap(pi));
    }
    throw InternalException("something went wrong");
}

PTRef UFInterpolator::eq(CPath const& pi) { return logic.mkBinaryEq(pi.first->term, pi.second->term); }

// Cuts the path into maximal runs of one colour and collects the differing argument pairs of its
// reasonless edges. On entry factors must hold pi alone, since its last entry is shortened at each
// cut, and the ends must differ, since the first edge is read unconditionally. Edges coloured A,
// A, B along x, u, v, y give the factors (x, v) and (v, y).
bool UFInterpolator::getFactorsAndParents(CPath const& pi, std::vector<CPath>& factors, std::vector<CPath>& parents) {
    CNode* const x = pi.first;
    CNode* const y = pi.second;
    std::vector<CEdge*> edges;
    std::size_t const k = getSortedEdges(x, y, edges);
    icolor_t current = edges[0]->color;
    CNode* cur = x;
    for (std::size_t j = 0; j < edges.size(); j++) {
        CEdge* e = edges[j];
        // The first k edges are followed from source to target and the rest from target to source,
        // so the walk runs from x to y throughout.
        CNode* nxt = j < k ? e->target : e->source;
        if (e->reason == PTRef::Undef) {
            Pterm const& a = logic.getPterm(cur->term);
            Pterm const& b = logic.getPterm(nxt->term);
            for (int i = 0; i < a.size(); i++)
                if (a[i] != b[i]) parents.emplace_back(cgraph.getNode(a[i]), cgraph.getNode(b[i]));
        }
        if (j >= 1 && e->color != current) {
            // The open factor provisionally reached to y; it now ends at cur, and a new one takes
            // over the remainder.
            factors.back().second = cur;
            factors.emplace_back(cur, y);
            current = e->color;
        }
        if (nxt == y) break;
        cur = nxt;
    }
    labelFactors(factors);
    // This is the colour of the whole path just when there is a single factor, and both callers
    // use it only in that case.
    return edges[0]->color == I_A;
}

void UFInterpolator::labelFactors(std::vector<CPath> const& factors) {
    int const alg = algorithm();
    for (CPath const& f : factors) {
        icolor_t label = I_B;
        if (alg == 2)
            label = I_A;
        else if (alg == 3)
            label = (std::rand() % 2) == 1 ? I_B : I_A;
        // Factoring a path again overwrites its label. Under setting 3 that is a new draw, so the
        // order in which paths are factored affects the result.
        factorLabels[f] = label;
    }
}

// Reduces a path to the factors that stay as premises. Without swap, a B-coloured factor goes to
// out, while an A-coloured one is replaced by its argument pairs, which are reduced in turn; swap
// exchanges the colours. An A-coloured factor without congruence edges therefore adds nothing.
void UFInterpolator::collectB(CPath const& pi, std::vector<CPath>& out, std::set<CPath>& visited, bool swap) {
    std::vector<CPath> work{pi};
    while (!work.empty()) {
        CPath const p = work.back();
        work.pop_back();
        // Equal ends must be dropped here, because getFactorsAndParents needs at least one edge.
        if (p.first == p.second || visited.count(p) != 0) continue;
        visited.insert(p);
        std::vector<CPath> factors{p};
        std::vector<CPath> parents;
        bool const isA = getFactorsAndParents(p, factors, parents);
        // Pushed in reverse, so that the stack hands the factors out in path order.
        if (factors.size() > 1)
            work.insert(work.end(), factors.rbegin(), factors.rend());
        else if (swap ? !isA : isA)
            work.insert(work.end(), parents.rbegin(), parents.rend());
        else
            out.push_back(p);
    }
}

void UFInterpolator::Brec(CPath const& pi, std::vector<CPath>& out, std::set<CPath>& visited) {
    collectB(pi, out, visited, false);
}

void UFInterpolator::BrecSwap(CPath const& pi, std::vector<CPath>& out, std::set<CPath>& visited) {
    collectB(pi, out, visited, true);
}

void UFInterpolator::B(CPath const& pi, std::vector<CPath>& out) {
    std::set<CPath> visited;
    Brec(pi, out, visited);
}

void UFInterpolator::BSwap(CPath const& pi, std::vector<CPath>& out) {
    std::set<CPath> visited;
    BrecSwap(pi, out, visited);
}

// States that the equalities of D together imply the equality of the ends of pi.
PTRef UFInterpolator::J(CPath const& pi, std::vector<CPath> const& D) {
    if (pi.first == pi.second) return logic.getTerm_true();
    vec<PTRef> eqs;
    for (CPath const& d : D) eqs.push(eq(d));
    return logic.mkImpl(vec<PTRef>{logic.mkAnd(std::move(eqs)), eq(pi)});
}

// Splits pi into pi1, theta and pi2, where both ends of theta carry the colour bit of side.
// Colours are tested as bits, so a node with both bits counts for either side.
bool UFInterpolator::subpaths(CPath const& pi, CPath& pi1, CPath& theta, CPath& pi2, icolor_t side) {
    CNode* const x = pi.first;
    CNode* const y = pi.second;
    auto has = [side](CNode* n) { return (n->color & side) != 0; };
    if (x != y && has(x) && has(y)) {
        theta = pi;
        pi1 = CPath(x, x);
        pi2 = CPath(y, y);
        return true;
    }
    if (x != y && !has(x) && !has(y)) {
        std::vector<CEdge*> edges;
        getSortedEdges(x, y, edges);
        for (CEdge* e : edges) {
            if (!has(e->source) && !has(e->target)) continue;
            if (has(e->source) && has(e->target)) {
                theta = CPath(e->source, e->target);
                pi1 = CPath(x, e->source);
                pi2 = CPath(e->target, y);
                return true;
            }
            break;
        }
    }
    // Also reached when just one end of pi has the colour. The whole path then goes to pi2 and
    // theta is not set, so a caller must check the result before using theta.
    pi1 = CPath(x, x);
    pi2 = CPath(x, y);
    return false;
}

bool UFInterpolator::getSubpaths(CPath const& pi, CPath& pi1, CPath& theta, CPath& pi2) {
    return subpaths(pi, pi1, theta, pi2, I_B);
}

bool UFInterpolator::getSubpathsSwap(CPath const& pi, CPath& pi1, CPath& theta, CPath& pi2) {
    return subpaths(pi, pi1, theta, pi2, I_A);
}

// Lists the conjuncts of Irec or IrecSwap for one path, leaving recursive parts as call items for
// evaluate. Several factors give one call per factor. A single factor of the colour that swap
// selects passes on to its argument pairs; one of the other colour gives the implication J and one
// call per path in D.
void UFInterpolator::planIrec(CPath const& pi, bool swap, std::vector<Item>& items) {
    Fn const self = swap ? Fn::IrecSwap : Fn::Irec;
    auto call = [&items](Fn fn, CPath const& p, bool negate, bool grouped) {
        Item it;
        it.call = true;
        it.fn = fn;
        it.path = p;
        it.negate = negate;
        it.grouped = grouped;
        items.push_back(it);
    };
    auto term = [&items](PTRef t) {
        Item it;
        it.term = t;
        items.push_back(it);
    };
    if (pi.first == pi.second) {
        term(logic.getTerm_true());
        return;
    }
    std::vector<CPath> factors{pi};
    std::vector<CPath> parents;
    bool const isA = getFactorsAndParents(pi, factors, parents);
    if (factors.size() > 1) {
        for (CPath const& f : factors) call(self, f, false, false);
        return;
    }
    if (swap ? isA : !isA) {
        for (CPath const& p : parents) call(self, p, false, false);
        return;
    }
    std::vector<CPath> D;
    if (swap)
        BSwap(pi, D);
    else
        B(pi, D);
    term(J(pi, D));
    icolor_t const own = swap ? I_A : I_B;
    for (CPath const& d : D) {
        // B or BSwap has just factored each path of D on its own and thereby labelled it, so they
        // must run before this lookup. Under setting 0 the labels are I_B: Irec then calls itself,
        // while IrecSwap turns to the negated Iprime.
        auto it = factorLabels.find(d);
        if (it != factorLabels.end() && it->second == own)
            call(self, d, false, false);
        else
            call(swap ? Fn::Iprime : Fn::IprimeSwap, d, true, true);
    }
}

// Sets theta apart and reduces what lies on either side of it to D. The last conjunct says that
// the equalities of D imply the negation of theta's equality, or false when there is no theta.
void UFInterpolator::planIprime(CPath const& pi, bool swap, std::vector<Item>& items) {
    CPath pi1, theta, pi2;
    bool const has = subpaths(pi, pi1, theta, pi2, swap ? I_A : I_B);
    std::vector<CPath> D;
    if (swap) {
        // A path with equal ends adds nothing. When both ends of pi carry the colour, pi1 and pi2
        // are such paths and D stays empty.
        BSwap(pi1, D);
        BSwap(pi2, D);
    } else {
        B(pi1, D);
        B(pi2, D);
    }
    Fn const sub = swap ? Fn::IrecSwap : Fn::Irec;
    auto call = [&items, sub](CPath const& p) {
        Item it;
        it.call = true;
        it.fn = sub;
        it.path = p;
        items.push_back(it);
    };
    if (has) call(theta);
    for (CPath const& d : D) call(d);
    vec<PTRef> eqs;
    for (CPath const& d : D) eqs.push(eq(d));
    Item last;
    last.term =
        logic.mkImpl(vec<PTRef>{logic.mkAnd(std::move(eqs)), has ? logic.mkNot(eq(theta)) : logic.getTerm_false()});
    items.push_back(last);
}

// Expands one level only. A callee is planned when evaluate reaches it, so factor labels are
// written in depth-first order.
std::vector<UFInterpolator::Item> UFInterpolator::plan(Fn fn, CPath const& pi) {
    std::vector<Item> items;
    switch (fn) {
    case Fn::Irec:
        planIrec(pi, false, items);
        break;
    case Fn::IrecSwap:
        planIrec(pi, true, items);
        break;
    case Fn::Iprime:
        planIprime(pi, false, items);
        break;
    case Fn::IprimeSwap:
        planIprime(pi, true, items);
        break;
    }
    return items;
}

// Runs the mutually recursive constructions on an explicit stack, so long explanations do not
// deepen the call stack. A frame holds the plan of one call, the position in it and the conjuncts
// gathered so far.
PTRef UFInterpolator::evaluate(Fn fn, CPath const& pi) {
    struct Frame {
        std::vector<Item> items;
        std::size_t next = 0;
        vec<PTRef> conjuncts;
        vec<PTRef> group;
    };
    std::vector<Frame> stack;
    stack.push_back(Frame{plan(fn, pi), 0, {}, {}});
    for (;;) {
        Frame& f = stack.back();
        if (f.next < f.items.size()) {
            Item const& it = f.items[f.next];
            if (!it.call) {
                f.conjuncts.push(it.term);
                f.next++;
                continue;
            }
            // Copied out because growing the stack can move the frames. The position is not
            // advanced yet: the caller's item is read again when the result comes back, for its
            // negate and grouped flags.
            Fn const callFn = it.fn;
            CPath const callPath = it.path;
            std::vector<Item> sub = plan(callFn, callPath); // may not hold f across the push
            stack.push_back(Frame{std::move(sub), 0, {}, {}});
            continue;
        }
        // Grouped results are joined first and enter the outer conjunction as one last conjunct.
        if (f.group.size() > 0) f.conjuncts.push(logic.mkAnd(std::move(f.group)));
        PTRef const r = logic.mkAnd(std::move(f.conjuncts));
        stack.pop_back();
        if (stack.empty()) return r;
        Frame& caller = stack.back();
        Item const& it = caller.items[caller.next];
        PTRef const v = it.negate ? logic.mkNot(r) : r;
        if (it.grouped)
            caller.group.push(v);
        else
            caller.conjuncts.push(v);
        caller.next++;
    }
}

PTRef UFInterpolator::Irec(CPath const& pi) { return evaluate(Fn::Irec, pi); }
PTRef UFInterpolator::IrecSwap(CPath const& pi) { return evaluate(Fn::IrecSwap, pi); }
PTRef UFInterpolator::Iprime(CPath const& pi) { return evaluate(Fn::Iprime, pi); }
PTRef UFInterpolator::IprimeSwap(CPath const& pi) { return evaluate(Fn::IprimeSwap, pi); }

} // namespace tallisk
