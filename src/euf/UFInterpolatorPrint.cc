// The congruence graph in Graphviz form.
#include "euf/UFInterpolator.h"
#include "terms/Logic.h"

#include <ostream>

namespace tallisk {

namespace {

// An edge that colouring has not reached still has I_UNDEF and so falls to the default, grey.
char const* colorName(icolor_t c) {
    switch (c) {
    case I_A:
        return "red";
    case I_B:
        return "blue";
    case I_AB:
        return "green";
    default:
        return "grey";
    }
}

} // namespace

void UFInterpolator::printAsDotty(std::ostream& out) {
    // Term ids name the nodes, so the node lines and the edge lines below refer to the same
    // vertices.
    auto id = [this](CNode const* n) { return logic.getPterm(n->term).getId(); };
    out << "digraph cgraph {\n";
    for (CNode const* n : cgraph.getNodes())
        out << id(n) << " [label=\"" << logic.pp(n->term) << "\",color=\"" << colorName(n->color)
            << "\",style=filled]\n";
    // Arrows follow each edge's stored direction, towards the root of its tree; a congruence edge,
    // which has no reason literal, is dashed as well as bold.
    for (CEdge const* e : cgraph.getEdges())
        out << id(e->source) << " -> " << id(e->target) << " [color=\"" << colorName(e->color) << "\",style=\"bold"
            << (e->reason == PTRef::Undef ? ",dashed" : "") << "\"]\n";
    // The conflict pair is drawn as an extra uncoloured arrow, since it is held in conf1 and conf2
    // rather than as an edge.
    out << id(cgraph.getNode(cgraph.conf1)) << " -> " << id(cgraph.getNode(cgraph.conf2)) << " [style=bold]\n";
    out << "}\n";
}

} // namespace tallisk
