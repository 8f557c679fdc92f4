#include "solver/preprocess/IteHandler.h"

#include "foundation/BitMarks.h"
#include "foundation/Exceptions.h"
#include "terms/pterms/PTRefFlatMap.h"

#include <vector>

namespace tallisk {

namespace ite {

Node::Node(PTRef term, PTRef cond, NodeRef thenChild, NodeRef elseChild, unsigned id)
    : header(id), term(term), thenChild(thenChild), elseChild(elseChild), cond(cond) {
    if (id > idMask) throw OutOfMemoryException();
    if (cond != PTRef::Undef) header |= iteBit;
}

NodeRef NodeAllocator::alloc(Node const& n) {
    int const words = n.size();
    NodeRef const r{RegionAllocator<uint32_t>::alloc(words)};
    uint32_t* w = address(r.x);
    w[0] = n.header;
    w[1] = n.term.x;
    if (n.isIte()) {
        w[2] = n.thenChild.x;
        w[3] = n.elseChild.x;
        w[4] = n.cond.x;
    }
    count++;
    return r;
}

void NodeAllocator::clear() {
    count = 0;
    RegionAllocator<uint32_t>::clear();
}

NodeRef Dag::newNode(PTRef term, PTRef cond, NodeRef thenChild, NodeRef elseChild) {
    NodeRef const r = nodes.alloc(Node(term, cond, thenChild, elseChild, nodes.getCount()));
    if (termToNode.has(term))
        termToNode[term] = r;
    else
        termToNode.insert(term, r);
    return r;
}

void Dag::registerTopLevel(PTRef t) {
    if (topLevelFlags.has(t)) return;
    topLevelFlags.insert(t, true);
    topLevelItes.push(t);
}

Dag Dag::getReachableSubGraph(Logic const&, PTRef t) const {
    Dag sub;
    // Marks by node id, kept across the switches of this DAG and cleared
    // after the walk, so a switch costs the nodes it reaches, not the DAG.
    std::vector<uint8_t>& mark = walkMarks;
    if (mark.size() < getNodeCount()) mark.resize(getNodeCount(), 0);
    std::vector<uint32_t> touched;
    std::vector<NodeRef> stack{getNode(t)};
    // The node of a copied child in sub: the copy of an if-then-else child
    // exists already (post-order), a leaf is copied on first use.
    auto copyOf = [&sub, this](NodeRef child) {
        PTRef const term = getTerm(child);
        return sub.hasNode(term) ? sub.getNode(term) : sub.newNode(term);
    };
    while (!stack.empty()) {
        NodeRef const n = stack.back();
        uint32_t const id = getId(n);
        if (mark[id] == 2) {
            stack.pop_back();
            continue;
        }
        if (mark[id] == 0) touched.push_back(id);
        mark[id] = 1;
        if (isIteNode(n)) {
            bool pushed = false;
            NodeRef const e = getElse(n);
            NodeRef const th = getThen(n);
            if (mark[getId(e)] == 0) stack.push_back(e), pushed = true;
            if (mark[getId(th)] == 0) stack.push_back(th), pushed = true;
            if (pushed) continue;
        }
        mark[id] = 2;
        stack.pop_back();
        if (!isIteNode(n)) continue;
        NodeRef const th = copyOf(getThen(n));
        NodeRef const e = copyOf(getElse(n));
        sub.newNode(getTerm(n), getCond(n), th, e);
    }
    for (uint32_t id : touched) mark[id] = 0;
    return sub;
}

void Dag::annotateWithParentInfo(PTRef t) {
    NodeRef const r = getNode(t);
    parents[r]; // the root has no parent
    std::vector<uint8_t> mark(getNodeCount(), 0);
    std::vector<NodeRef> stack{r};
    while (!stack.empty()) {
        NodeRef const n = stack.back();
        uint32_t const id = getId(n);
        if (mark[id] == 2) {
            stack.pop_back();
            continue;
        }
        mark[id] = 1;
        bool pushed = false;
        if (!isIteNode(n)) {
            leaves.insert(n);
        } else {
            for (bool negated : {true, false}) {
                NodeRef const child = negated ? getElse(n) : getThen(n);
                parents[child].insert(ParentEdge(n, negated));
                if (mark[getId(child)] == 0) stack.push_back(child), pushed = true;
            }
        }
        if (pushed) continue;
        mark[id] = 2;
        stack.pop_back();
    }
}

vec<CondValPair> Dag::getCondValPairs(Logic& logic) const {
    vec<CondValPair> result;
    std::vector<NodeRef> stack(leaves.begin(), leaves.end()); // the largest on top
    std::map<NodeRef, PTRef> pathCond;
    std::vector<uint8_t> mark(getNodeCount(), 0);
    while (!stack.empty()) {
        NodeRef const n = stack.back();
        uint32_t const id = getId(n);
        if (mark[id] == 2) {
            stack.pop_back();
            continue;
        }
        std::set<ParentEdge> const& edges = parents.at(n);
        bool pushed = false;
        for (ParentEdge const& e : edges) {
            uint32_t const pid = getId(e.first);
            if (mark[pid] != 0) continue;
            mark[pid] = 1;
            stack.push_back(e.first);
            pushed = true;
        }
        if (pushed) continue;
        mark[id] = 2;
        stack.pop_back();
        if (pathCond.count(n) != 0) continue;
        vec<PTRef> disjuncts;
        if (edges.empty()) {
            disjuncts.push(logic.getTerm_true());
        } else {
            for (ParentEdge const& e : edges) {
                PTRef const c = getCond(e.first);
                PTRef const literal = e.second ? logic.mkNot(c) : c;
                disjuncts.push(logic.mkAnd(vec<PTRef>{pathCond.at(e.first), literal}));
            }
        }
        PTRef const cond = logic.mkOr(std::move(disjuncts));
        pathCond.emplace(n, cond);
        if (!isIteNode(n)) result.push(CondValPair{cond, getTerm(n)});
    }
    return result;
}

} // namespace ite

ite::Dag IteToSwitch::constructIteDag(PTRef root, Logic const& logic) {
    ite::Dag dag;
    if (logic.isIte(root)) dag.registerTopLevel(root);
    // Marks by term id (every term below the root has a smaller id), for
    // the terms pushed once; emptying the set costs the words the last walk
    // marked, so a formula costs only its own terms. A term is finished when its second entry
    // (pushed below its arguments on its first visit) comes back to the top.
    BitMarks& seen = logic.getIteSeenSet();
    seen.reset(logic.getPterm(root).getId());
    struct Entry {
        PTRef term;
        bool finish; // the entry under the arguments, taken once they are done
    };
    std::vector<Entry> stack{Entry{root, false}};
    while (!stack.empty()) {
        Entry const e = stack.back();
        stack.pop_back();
        PTRef const t = e.term;
        Pterm const& term = logic.getPterm(t);
        if (!e.finish) {
            uint32_t const id = term.getId();
            if (seen.contains(id)) continue;
            seen.insert(id);
            stack.push_back(Entry{t, true});
            for (PTRef a : term)
                if (!seen.contains(logic.getPterm(a).getId())) stack.push_back(Entry{a, false});
            continue;
        }
        if (logic.isIte(t)) {
            PTRef const c = term[0];
            PTRef const a = term[1];
            PTRef const b = term[2];
            ite::NodeRef const thenNode = dag.hasNode(a) ? dag.getNode(a) : dag.newNode(a);
            ite::NodeRef const elseNode = dag.hasNode(b) ? dag.getNode(b) : dag.newNode(b);
            dag.newNode(t, c, thenNode, elseNode);
            if (logic.isIte(c)) dag.registerTopLevel(c);
        } else {
            for (PTRef a : term)
                if (logic.isIte(a)) dag.registerTopLevel(a);
        }
    }
    return dag;
}

void IteToSwitch::constructSwitches() {
    for (PTRef t : dag.getTopLevelItes()) switches.push(makeSwitch(t));
}

PTRef IteToSwitch::makeSwitch(PTRef t) {
    ite::Dag sub = dag.getReachableSubGraph(logic, t);
    sub.annotateWithParentInfo(t);
    vec<ite::CondValPair> const pairs = sub.getCondValPairs(logic);
    vec<PTRef> implications;
    for (ite::CondValPair const& p : pairs) implications.push(logic.mkImpl(p.cond, logic.mkBinaryEq(t, p.val)));
    return logic.mkAnd(std::move(implications));
}

PTRef IteToSwitch::conjoin(PTRef formula) {
    if (switches.size() == 0) return formula;
    vec<PTRef> all;
    for (PTRef s : switches) all.push(s);
    return logic.mkAnd(vec<PTRef>{formula, logic.mkAnd(std::move(all))});
}

PTRef IteHandler::rewrite(PTRef formula) {
    IteToSwitch iteToSwitch(logic, formula);
    iteToSwitch.constructSwitches();
    PTRef const conjoined = iteToSwitch.conjoin(formula);
    if (conjoined == formula) return formula;
    return replaceItes(conjoined);
}

PTRef IteHandler::replaceItes(PTRef g) {
    struct Entry {
        PTRef term;
        int next;     // index of the next argument to look at
        bool changed; // some argument looked at so far has another image
    };
    // Marks by term id; getAuxVarFor and insertTerm never touch this set.
    BitMarks& marked = logic.getIteSeenSet();
    marked.reset(logic.getPterm(g).getId());
    auto isMarked = [&](PTRef t) { return marked.contains(logic.getPterm(t).getId()); };
    auto mark = [&](PTRef t) { marked.insert(logic.getPterm(t).getId()); };
    // Flat: a formula with many if-then-else terms fills it with an entry
    // for each of them and for every term rebuilt above them.
    PTRefFlatMap<PTRef> image;
    // Only terms over a changed argument are looked up in image and rebuilt:
    // most terms have no if-then-else below them.
    auto hasNewImage = [&image](PTRef a) {
        PTRef const* r = image.find(a);
        return r != nullptr && *r != a;
    };
    std::vector<Entry> stack{Entry{g, 0, false}};
    vec<PTRef> args;
    // Pops the finished top, telling its parent whether it changed.
    auto finish = [&](bool changed) {
        stack.pop_back();
        if (changed && !stack.empty()) stack.back().changed = true;
    };
    while (!stack.empty()) {
        PTRef const t = stack.back().term;
        if (logic.isIte(t)) {
            PTRef const aux = getAuxVarFor(t);
            image.set(t, aux);
            mark(t);
            finish(aux != t);
            continue;
        }
        int const i = stack.back().next;
        int const n = logic.getPterm(t).size();
        if (i < n) {
            PTRef const a = logic.getPterm(t)[i];
            stack.back().next = i + 1;
            if (!isMarked(a))
                stack.push_back(Entry{a, 0, false});
            else if (hasNewImage(a))
                stack.back().changed = true;
            continue;
        }
        bool rebuilt = false;
        if (n > 0 && stack.back().changed) {
            args.clear();
            bool changed = false;
            for (PTRef a : logic.getPterm(t)) {
                PTRef const* r = image.find(a);
                if (r != nullptr && *r != a) {
                    args.push(*r);
                    changed = true;
                } else {
                    args.push(a);
                }
            }
            if (changed) {
                SymRef const f = logic.getSymRef(t);
                PTRef const r = logic.insertTerm(f, std::move(args));
                if (r == PTRef::Undef)
                    throw ApiException("If-then-else elimination produced an ill-sorted application of " +
                                       logic.printSym(f));
                image.set(t, r);
                rebuilt = r != t;
            }
        }
        mark(t);
        finish(rebuilt);
    }
    PTRef const* r = image.find(g);
    return r == nullptr ? g : *r;
}

PTRef IteHandler::getAuxVarFor(PTRef t) {
    SRef const sort = logic.getSortRef(t);
    std::string const base = ".ite" + std::to_string(t.x) + suffix;
    std::string name = base;
    // A name some caller declared must not be taken over: the switch would
    // constrain the caller's own symbol.
    for (unsigned k = 1; logic.getSymStore().contains(name.c_str()); k++) {
        vec<SymRef> syms;
        for (SymRef f : logic.getSymStore().nameToRef(name.c_str())) syms.push(f);
        for (SymRef f : syms) {
            if (logic.getSym(f).nargs() != 0 || logic.getSortRef(f) != sort) continue;
            PTRef const v = logic.mkFun(f, vec<PTRef>());
            if (logic.getIteForAuxVar(v) == t) return v;
        }
        name = base + "." + std::to_string(k);
    }
    PTRef const v = logic.mkVar(sort, name.c_str(), false);
    logic.registerIteAuxVar(v, t);
    return v;
}

PTRef IteHandler::getIteTermFor(Logic const& logic, PTRef v) {
    PTRef const ite = logic.getIteForAuxVar(v);
    if (ite == PTRef::Undef)
        throw ApiException("Not an auxiliary variable of the if-then-else elimination: " + logic.pp(v));
    return ite;
}

} // namespace tallisk
