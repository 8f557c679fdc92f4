/*
 * Turns candidate substitutions into a graph of terms and drops substitutions until no cycle is
 * left. The call operator drives this: it builds the graph, alternates findLoops with breakLoops,
 * then filters the input by which nodes still have a target list. The steps share the two arenas,
 * so building must come before searching. While the graph is built, each target entry it reaches
 * turns from a term into a node reference, and getChild is meaningful only after that.
 */
#include "solver/preprocess/SubstLoopBreaker.h"

#include "foundation/Exceptions.h"
#include "foundation/Sort.h"

#include <iostream>
#include <new>
#include <utility>

namespace tallisk {

// Nodes are carved from 32-bit words; every node takes the same even number
// of words, so each one starts on an address aligned for its pointer.
static_assert(sizeof(SubstNode) % sizeof(uint32_t) == 0, "a node must fill whole words");
static_assert(SubstNodeAllocator::nodeWords % 2 == 0 && alignof(SubstNode) <= 2 * sizeof(uint32_t),
              "nodes must stay aligned in the word arena");

TVLRef TargetVarListAllocator::alloc(vec<PTRef>&& vars) {
    // Sorting makes child order independent of how getVars walked the term, and with it the
    // discovery order that decides which node is cut.
    sort(vars);
    uint32_t const n = static_cast<uint32_t>(vars.size());
    if (n > countMask) throw OutOfMemoryException();
    // An empty list still takes its header word, so a key replaced by a constant has a real
    // reference, distinct from the Undef of a cut node.
    TVLRef const r{RegionAllocator<uint32_t>::alloc(static_cast<int>(n) + 1)};
    (*this)[r.x] = n;
    for (uint32_t i = 0; i < n; i++) entry(r, i) = vars[static_cast<int>(i)].x;
    return r;
}

SNRef SubstNode::getNextChild() {
    // The cursor survives between calls, so a node resumes after its last returned child when the
    // search comes back to it.
    if (cursor < 0 || static_cast<uint32_t>(cursor) >= nChildren()) return SNRef::Undef;
    return getChild(static_cast<uint32_t>(cursor++));
}

void SubstNodeAllocator::addKeyTerm(PTRef t) {
    if (!logic.isVar(t) && !keyTerms.has(t)) keyTerms.insert(t, true);
}

vec<PTRef> SubstNodeAllocator::getVars(PTRef t) const {
    vec<PTRef> out;
    Map<PTRef, bool, PTRefHash> visited;
    vec<PTRef> stack{t};
    while (stack.size() > 0) {
        PTRef const u = stack.last();
        stack.pop();
        // A term can be pushed twice before its first pop: f(a, a) stacks a twice, and the second
        // copy is dropped here.
        if (visited.has(u)) continue;
        visited.insert(u, true);
        // A key term counts like a variable: it is replaced as a whole, so a
        // cycle can run through it.
        if (logic.isVar(u) || keyTerms.has(u)) out.push(u);
        // The walk also descends into key terms: with key f(x), the replacement g(f(x)) yields
        // both f(x) and x.
        for (PTRef a : logic.getPterm(u))
            if (!visited.has(a)) stack.push(a);
    }
    return out;
}

SNRef SubstNodeAllocator::alloc(PTRef var, PTRef target) {
    // The target argument is ignored for an existing node, so whoever allocates a term first fixes
    // its targets.
    if (varToNode.has(var)) return varToNode[var];
    TVLRef const targets = tla.alloc(target == PTRef::Undef ? vec<PTRef>() : getVars(target));
    SNRef const r{RegionAllocator<uint32_t>::alloc(nodeWords)};
    new (address(r.x)) SubstNode{&tla, 0, -1, -1, SubstNode::unvisited, var, targets};
    nodes.capacity(nodes.size() + 1);
    varToNode.insert(var, r);
    nodes.push(r);
    return r;
}

void SubstNodeAllocator::clearTarjan() {
    for (SNRef r : nodes) {
        SubstNode& n = (*this)[r];
        n.cursor = 0;
        n.index = -1;
        n.lowlink = -1;
        n.status = SubstNode::unvisited;
    }
}

void TarjanAlgorithm::addNode(SNRef r) {
    SubstNode& n = (*sna)[r];
    n.index = static_cast<int32_t>(nextIndex);
    n.lowlink = static_cast<int32_t>(nextIndex);
    nextIndex++;
    n.status = SubstNode::onStack;
    dfsStack.push(r);
    componentStack.push(r);
}

std::vector<vec<SNRef>> TarjanAlgorithm::getLoops(SNRef start) {
    std::vector<vec<SNRef>> loops;
    SubstNodeAllocator& nodes = *sna;
    // A start finished by an earlier start has nothing left to report.
    if (nodes[start].status == SubstNode::finished) return loops;
    // Each call finishes every node it reaches and leaves both stacks empty, so a start that is
    // not finished is unvisited here.
    addNode(start);
    while (dfsStack.size() > 0) {
        SNRef const c = dfsStack.last();
        SNRef const w = nodes[c].getNextChild();
        if (w != SNRef::Undef) {
            SubstNode& child = nodes[w];
            if (child.status == SubstNode::unvisited)
                addNode(w);
            else if (child.status == SubstNode::onStack && child.index < nodes[c].lowlink)
                nodes[c].lowlink = child.index;
            continue;
        }
        dfsStack.pop();
        SubstNode& node = nodes[c];
        // The low link is passed up before the component test. If c roots its own component, its
        // low link is its index, which is above the parent's, so the parent is unaffected.
        if (dfsStack.size() > 0) {
            SubstNode& parent = nodes[dfsStack.last()];
            if (node.lowlink < parent.lowlink) parent.lowlink = node.lowlink;
        }
        // Equality marks the root of a component. For a -> b -> a, a gets index 0 and b index 1; b
        // sees a on the stack and drops its low link to 0, so b is passed over and a pops both.
        if (node.index != node.lowlink) continue;
        vec<SNRef> component; // in popping order
        SNRef popped;
        do {
            popped = componentStack.last();
            componentStack.pop();
            nodes[popped].status = SubstNode::finished;
            component.push(popped);
        } while (popped != c);
        bool selfLoop = false;
        if (component.size() == 1)
            for (uint32_t i = 0; i < node.nChildren() && !selfLoop; i++) selfLoop = node.getChild(i) == c;
        if (component.size() >= 2 || selfLoop) {
            vec<SNRef> loop;
            // Reversing the popping order restores discovery order: b, a becomes a, b, and
            // breakLoops then cuts b.
            for (int i = component.size() - 1; i >= 0; i--) loop.push(component[i]);
            loops.push_back(std::move(loop));
        }
    }
    return loops;
}

vec<SNRef> SubstLoopBreaker::constructSubstitutionGraph(MapWithKeys<PTRef, PtAsgn, PTRefHash> const& substs) {
    vec<PTRef> const& keys = substs.getKeys();
    // All key terms are registered before any node is made; otherwise a replacement mentioning a
    // later key would miss that edge.
    for (PTRef x : keys)
        if (substs[x].sgn == l_True) sna.addKeyTerm(x);
    // Every key gets its node before the walk below, which allocates targets without replacements
    // and would otherwise leave a key with an empty list.
    for (PTRef x : keys)
        if (substs[x].sgn == l_True) sna.alloc(x, substs[x].tr);

    vec<SNRef> startNodes;
    vec<SNRef> stack;
    for (PTRef x : keys) {
        if (substs[x].sgn != l_True || seen.has(x)) continue;
        SNRef const start = sna.getNode(x);
        startNodes.push(start);
        stack.push(start);
        while (stack.size() > 0) {
            SNRef const n = stack.last();
            stack.pop();
            PTRef const var = sna[n].tr;
            // Needed for correctness, not just speed: a second pass over a node would read its
            // node references as terms.
            if (seen.has(var)) continue;
            seen.insert(var, true);
            uint32_t const count = sna[n].nChildren();
            for (uint32_t i = 0; i < count; i++) {
                // alloc may move the node arena: re-read the node every time.
                PTRef const target{sna[n].tla->entry(sna[n].targetVar, i)};
                SNRef const child = sna.alloc(target, PTRef::Undef);
                sna[n].tla->entry(sna[n].targetVar, i) = child.x;
                stack.push(child);
            }
        }
    }
    return startNodes;
}

std::vector<vec<SNRef>> SubstLoopBreaker::findLoops(vec<SNRef> const& startNodes) {
    std::vector<vec<SNRef>> loops;
    // One instance serves all starts, so indices keep rising and a component reached from two
    // starts is reported once.
    TarjanAlgorithm tarjan(sna);
    for (SNRef start : startNodes)
        for (vec<SNRef>& loop : tarjan.getLoops(start)) loops.push_back(std::move(loop));
    // Without the reset, the next round would find every node finished and report no loops.
    sna.clearTarjan();
    return loops;
}

vec<SNRef> SubstLoopBreaker::breakLoops(std::vector<vec<SNRef>> const& loops) {
    vec<SNRef> cut;
    for (vec<SNRef> const& loop : loops) {
        // A node on a cycle has a target, and only keys have targets, so each cut removes a real
        // substitution.
        SubstNode& last = sna[loop.last()];
        if (last.targetVar == TVLRef::Undef) continue;
        // The targets are read before the reference is cleared, since getChild goes through it.
        for (uint32_t i = 0; i < last.nChildren(); i++) cut.push(last.getChild(i));
        last.targetVar = TVLRef::Undef;
    }
    return cut;
}

MapWithKeys<PTRef, PTRef, PTRefHash>
SubstLoopBreaker::constructLooplessSubstitution(MapWithKeys<PTRef, PtAsgn, PTRefHash>&& substs) {
    MapWithKeys<PTRef, PTRef, PTRefHash> result;
    for (PTRef x : substs.getKeys()) {
        if (substs[x].sgn != l_True || result.has(x)) continue;
        // The test is for a dropped list, not an empty one: x replaced by a constant has no
        // targets and is kept.
        if (sna[sna.getNode(x)].targetVar != TVLRef::Undef) result.insert(x, substs[x].tr);
    }
    return result;
}

MapWithKeys<PTRef, PTRef, PTRefHash>
SubstLoopBreaker::operator()(MapWithKeys<PTRef, PtAsgn, PTRefHash>&& substitutions) {
    if (substitutions.getSize() == 0) return MapWithKeys<PTRef, PTRef, PTRefHash>();
    vec<SNRef> startNodes = constructSubstitutionGraph(substitutions);
    while (true) {
        std::vector<vec<SNRef>> const loops = findLoops(startNodes);
        if (loops.empty()) break;
        // Nodes reached only through a cut node must still be searched.
        for (SNRef r : breakLoops(loops)) startNodes.push(r);
        // Sorting puts duplicates side by side for the compaction below: 8, 24, 8 becomes 8, 8,
        // 24, then 8, 24 with kept at 2, and one element is shrunk away.
        sort(startNodes);
        int kept = 0;
        for (int i = 0; i < startNodes.size(); i++)
            if (kept == 0 || startNodes[kept - 1] != startNodes[i]) startNodes[kept++] = startNodes[i];
        startNodes.shrink(startNodes.size() - kept);
    }
    return constructLooplessSubstitution(std::move(substitutions));
}

namespace {

// A Graphviz identifier for a term's text: bare when it is a plain word,
// else quoted, so every SMT-LIB name gives a valid graph.
std::string dotId(std::string const& text) {
    // A leading digit forces quotes: x1 stays bare, while 1x is quoted.
    bool plain = !text.empty() && !(text[0] >= '0' && text[0] <= '9');
    for (char c : text)
        plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_');
    if (plain) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

} // namespace

std::string SubstLoopBreaker::printGraphAndLoops(vec<SNRef> const& startNodes,
                                                 std::vector<vec<SNRef>> const& loops) const {
    auto name = [this](SNRef r) { return dotId(logic.pp(sna[r].tr)); };
    if (loops.empty()) std::cerr << "No loops\n";
    for (std::size_t i = 0; i < loops.size(); i++) {
        std::cerr << "Loop " << i << "\n";
        for (SNRef r : loops[i]) std::cerr << "  " << logic.pp(sna[r].tr) << "\n";
    }

    std::string text = "digraph foo {\n";
    for (SNRef r : startNodes) text += "  " + name(r) + " [shape=box]\n";
    // Visits are tracked in a local map, so printing leaves the Tarjan fields untouched.
    Map<PTRef, bool, PTRefHash> printed;
    vec<SNRef> stack;
    for (SNRef start : startNodes) {
        stack.push(start);
        while (stack.size() > 0) {
            SNRef const n = stack.last();
            stack.pop();
            if (printed.has(sna[n].tr)) continue;
            printed.insert(sna[n].tr, true);
            for (uint32_t i = 0; i < sna[n].nChildren(); i++) {
                SNRef const child = sna[n].getChild(i);
                text += "  " + name(n) + " -> " + name(child) + ";\n";
                stack.push(child);
            }
        }
    }
    for (vec<SNRef> const& loop : loops) {
        // Dotted lines follow discovery order, so a pair of neighbours need not be joined by a
        // graph edge.
        for (int i = 0; i + 1 < loop.size(); i++)
            text += "  " + name(loop[i]) + " -> " + name(loop[i + 1]) + " [style=dotted];\n";
        SNRef const last = loop.last();
        // Dashed lines are the edges breakLoops would remove. Once the loop has been cut, the node
        // has no children and none are drawn.
        for (uint32_t i = 0; i < sna[last].nChildren(); i++)
            text += "  " + name(last) + " -> " + name(sna[last].getChild(i)) + " [style=dashed];\n";
    }
    return text + "}";
}

} // namespace tallisk
