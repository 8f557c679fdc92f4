// Colouring of the congruence graph and splitting of mixed edges.
#include "config/SMTConfig.h"
#include "euf/UFInterpolator.h"
#include "foundation/Exceptions.h"
#include "terms/Logic.h"

#include <cstdlib>
#include <set>

namespace tallisk {

int UFInterpolator::algorithm() const { return config.getIntOption(SMTConfig::o_itp_euf_alg, 0); }

icolor_t UFInterpolator::resolveABColor() const {
    int const alg = algorithm();
    if (alg == 2) return I_A;
    if (alg == 3) return (std::rand() % 2) == 1 ? I_A : I_B;
    return I_B;
}

void UFInterpolator::colorNodes() {
    for (CNode* n : cgraph.getNodes()) colorNode(n);
}

icolor_t UFInterpolator::colorNode(CNode* n) {
    if (coloredNodes.count(n) != 0) return n->color;
    icolor_t const c = colorInfo->getColorFor(n->term);
    coloredNodes.insert(n);
    n->color = c;
    return c;
}

void UFInterpolator::colorCongruenceEdge(CEdge* e) {
    icolor_t const a = e->source->color;
    icolor_t const b = e->target->color;
    if (a != b)
        e->color = static_cast<icolor_t>(a & b);
    else if (a == I_AB)
        e->color = resolveABColor();
    else
        e->color = a;
}

std::size_t UFInterpolator::getSortedEdges(CNode* x, CNode* y, std::vector<CEdge*>& out) const {
    std::set<CNode*> visited{x, y};
    std::vector<CEdge*>& xList = out;
    std::vector<CEdge*> yList;
    for (;;) {
        if (x->next == nullptr && y->next == nullptr)
            throw InternalException("Error in UF interpolator, path between nodes of different trees");
        if (x->next != nullptr) {
            CEdge* e = x->next;
            x = e->target;
            if (visited.count(x) != 0) {
                while (!yList.empty() && yList.back()->target != x) yList.pop_back();
                xList.push_back(e);
                break;
            }
            visited.insert(x);
            xList.push_back(e);
        }
        if (y->next != nullptr) {
            CEdge* e = y->next;
            y = e->target;
            if (visited.count(y) != 0) {
                while (!xList.empty() && xList.back()->target != y) xList.pop_back();
                yList.push_back(e);
                break;
            }
            visited.insert(y);
            yList.push_back(e);
        }
    }
    std::size_t const k = xList.size();
    for (auto it = yList.rbegin(); it != yList.rend(); ++it) out.push_back(*it);
    return k;
}

PTRef UFInterpolator::middleTerm(CNode* x, CNode* y) {
    SymRef const f = logic.getSymRef(x->term);
    vec<PTRef> xArgs, yArgs;
    for (PTRef a : logic.getPterm(x->term)) xArgs.push(a);
    for (PTRef b : logic.getPterm(y->term)) yArgs.push(b);
    vec<PTRef> args;
    for (int i = 0; i < yArgs.size(); i++) {
        PTRef const a = xArgs[i];
        PTRef const b = yArgs[i];
        if (a == b) {
            args.push(a);
            continue;
        }
        CNode* na = cgraph.getNode(a);
        CNode* nb = cgraph.getNode(b);
        if (na->color == I_AB) {
            args.push(a);
        } else if (nb->color == I_AB) {
            args.push(b);
        } else {
            std::vector<CEdge*> path;
            getSortedEdges(na, nb, path);
            PTRef shared = PTRef::Undef;
            for (CEdge* e : path) {
                if (e->source->color == I_AB) {
                    shared = e->source->term;
                    break;
                }
                if (e->target->color == I_AB) {
                    shared = e->target->term;
                    break;
                }
            }
            if (shared == PTRef::Undef)
                throw InternalException("Error in UF interpolator, no shared term between congruent arguments");
            args.push(shared);
        }
    }
    vec<PTRef> built;
    args.copyTo(built);
    PTRef const t = logic.getSym(f).isInterpreted() ? logic.insertTerm(f, std::move(args))
                                                    : logic.mkUninterpFun(f, std::move(args));
    // Interpreted symbols may fold or reorder; the edge needs the same shape.
    bool same = logic.getSymRef(t) == f && logic.getPterm(t).size() == built.size();
    for (int i = 0; same && i < built.size(); i++) same = logic.getPterm(t)[i] == built[i];
    if (!same) throw InternalException("Error in UF interpolator, congruence over a folding symbol");
    return t;
}

bool UFInterpolator::reaches(CNode* n, CNode* m) const {
    for (CNode* c = n; c != nullptr; c = c->next == nullptr ? nullptr : c->next->target)
        if (c == m) return true;
    return false;
}

void UFInterpolator::reRoot(CNode* n) {
    // Each edge keeps its reason and colour; only its direction turns.
    CNode* cur = n;
    CEdge* e = n->next;
    n->next = nullptr;
    while (e != nullptr) {
        CNode* up = e->target;
        CEdge* upNext = up->next;
        e->source = up;
        e->target = cur;
        up->next = e;
        cur = up;
        e = upNext;
    }
}

void UFInterpolator::splitEdge(CEdge* e, PTRef t) {
    CNode* x = e->source;
    CNode* y = e->target;
    CNode* n = cgraph.findNode(t);
    bool const fresh = n == nullptr;
    if (fresh) {
        n = cgraph.addCNode(t);
        coloredNodes.insert(n);
    }
    n->color = I_AB;
    cgraph.removeCEdge(e);
    x->next = nullptr;
    auto addFirstHalf = [&]() {
        cgraph.addCEdge(x, n, PTRef::Undef);
        x->next->color = x->color == I_AB ? resolveABColor() : x->color;
    };
    if (fresh) {
        addFirstHalf();
        cgraph.addCEdge(n, y, PTRef::Undef);
        return;
    }
    // A node of t that is already in the graph keeps every equality its
    // edges stand for: x's part of the tree is hung below n (reversing the
    // path from n up to x when n lies in it), and n is joined to y unless it
    // already is through its own tree.
    if (reaches(n, x)) {
        reRoot(n);
        cgraph.addCEdge(n, y, PTRef::Undef);
        return;
    }
    CNode* rootN = n;
    while (rootN->next != nullptr) rootN = rootN->next->target;
    CNode* rootY = y;
    while (rootY->next != nullptr) rootY = rootY->next->target;
    addFirstHalf();
    if (rootN != rootY) {
        reRoot(n);
        cgraph.addCEdge(n, y, PTRef::Undef);
    }
}

bool UFInterpolator::colorEdge(CEdge* e) {
    CNode* x = e->source;
    CNode* y = e->target;
    if (e->reason != PTRef::Undef) {
        // A literal of both sides (the proof's labelling may give a shared
        // atom to both) counts for one of them, as an AB conflict does.
        icolor_t c = literalColors.at(e->reason);
        if (c == I_AB) c = resolveABColor();
        e->color = c;
        return false;
    }
    bool const mixed = (x->color == I_A && y->color == I_B) || (x->color == I_B && y->color == I_A);
    if (mixed) {
        PTRef const t = middleTerm(x, y);
        if (t == x->term) {
            x->color = I_AB;
        } else if (t == y->term) {
            y->color = I_AB;
        } else {
            splitEdge(e, t);
            return true;
        }
    }
    colorCongruenceEdge(e);
    return false;
}

void UFInterpolator::colorEdgesFrom(CNode* x) {
    while (x->next != nullptr) {
        CEdge* e = x->next;
        CNode* y = e->target;
        if (e->color == I_UNDEF && colorEdge(e)) continue; // x's new path to y
        x = y;
    }
}

void UFInterpolator::colorEdges(CNode* x, CNode* y) {
    // Depth first over the pairs whose paths must be coloured: the conflict
    // pair and, below every congruence edge on a coloured path, its argument
    // pairs, which are coloured first (a mixed edge is split at a shared
    // node of its argument paths, so those must be split already).
    enum class State { Fresh, Expanded };
    std::map<CPath, State> open;
    std::set<CPath> done;
    auto isDone = [&done](CPath const& p) { return done.count(p) != 0 || done.count(CPath(p.second, p.first)) != 0; };
    auto isOpen = [&open](CPath const& p) { return open.count(p) != 0 || open.count(CPath(p.second, p.first)) != 0; };
    std::vector<CPath> stack{CPath(x, y)};
    open[stack.back()] = State::Fresh;
    while (!stack.empty()) {
        CPath const top = stack.back();
        if (top.first == top.second || isDone(top)) {
            stack.pop_back();
            open.erase(top);
            continue;
        }
        std::vector<CEdge*> edges;
        std::size_t const k = getSortedEdges(top.first, top.second, edges);
        if (open[top] == State::Fresh) {
            open[top] = State::Expanded;
            std::vector<CPath> below;
            for (std::size_t j = 0; j < edges.size(); j++) {
                CEdge* e = edges[j];
                if (e->reason != PTRef::Undef) continue;
                CNode* from = j < k ? e->source : e->target;
                CNode* to = j < k ? e->target : e->source;
                Pterm const& s = logic.getPterm(from->term);
                Pterm const& t = logic.getPterm(to->term);
                for (int i = 0; i < s.size(); i++) {
                    if (s[i] == t[i]) continue;
                    CPath const p(cgraph.getNode(s[i]), cgraph.getNode(t[i]));
                    // A pair already open lies on the way to this one.
                    if (!isDone(p) && !isOpen(p)) below.push_back(p);
                }
            }
            for (auto it = below.rbegin(); it != below.rend(); ++it) {
                stack.push_back(*it);
                open[*it] = State::Fresh;
            }
            continue;
        }
        bool split = false;
        for (CEdge* e : edges) {
            if (e->color != I_UNDEF) continue;
            if (colorEdge(e)) {
                split = true;
                break;
            }
        }
        if (split) {
            // The path changed: expand it again.
            open[top] = State::Fresh;
            continue;
        }
        stack.pop_back();
        open.erase(top);
        done.insert(top);
    }
}

void UFInterpolator::colorCGraph() {
    colorNodes();
    colorEdges(cgraph.getNode(cgraph.conf1), cgraph.getNode(cgraph.conf2));
}

icolor_t UFInterpolator::determineDisequalityColor(PTRef lhs, PTRef rhs,
                                                   std::map<PTRef, icolor_t> const& labels) const {
    auto resolve = [this](icolor_t c) { return c == I_AB ? resolveABColor() : c; };
    PTRef const eqTerm = logic.mkBinaryEq(lhs, rhs);
    // The equality of the pair is the conflicting literal only when it was
    // asserted false; asserted true it labels an edge of the graph, and the
    // conflict is a distinct term.
    bool onPath = false;
    for (CEdge const* e : cgraph.getEdges()) onPath = onPath || e->reason == eqTerm;
    auto it = labels.find(eqTerm);
    if (it != labels.end() && !onPath) return resolve(it->second);
    for (auto const& [t, c] : labels) {
        if (!logic.isDisequality(t)) continue;
        bool hasL = false, hasR = false;
        for (PTRef a : logic.getPterm(t)) {
            hasL = hasL || a == lhs;
            hasR = hasR || a == rhs;
        }
        if (hasL && hasR) return resolve(c);
        throw InternalException("Error in UF interpolator, could not determine the color of the conflict equality");
    }
    if (logic.isConstant(lhs) && logic.isConstant(rhs)) return resolveABColor();
    throw InternalException("Error in UF interpolator, could not determine the color of the conflict equality");
}

bool UFInterpolator::checkColors() const {
    for (CEdge* e : cgraph.getEdges()) {
        if (e->color == I_UNDEF) continue;
        if (e->color != I_A && e->color != I_B) return false;
        if ((e->color & e->source->color) == 0 || (e->color & e->target->color) == 0) return false;
    }
    return true;
}

} // namespace tallisk
