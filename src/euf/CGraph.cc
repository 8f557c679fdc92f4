/*
 * Allocates the nodes and edges of a congruence graph and frees them in clear, which the
 * destructor also runs.
 */
#include "euf/CGraph.h"

#include <algorithm>

namespace tallisk {

CGraph::~CGraph() { clear(); }

CNode* CGraph::addCNode(PTRef t) {
    if (cnodeOfTerm.count(t) != 0) return nullptr;
    CNode* n = new CNode(t);
    cnodeOfTerm.emplace(t, n);
    cnodes.push_back(n);
    return n;
}

void CGraph::addCEdge(CNode* s, CNode* t, PTRef reason) {
    CEdge* e = new CEdge(s, t, reason);
    // Overwrites an earlier next; the replaced edge is still in cedges, so clear frees it.
    s->next = e;
    cedges.push_back(e);
}

void CGraph::addCEdge(PTRef s, PTRef t, PTRef reason) { addCEdge(cnodeOfTerm.at(s), cnodeOfTerm.at(t), reason); }

void CGraph::removeCEdge(CEdge* e) {
    if (e == nullptr) return;
    // Only pointers are compared, so a foreign edge is neither read nor deleted.
    auto it = std::find(cedges.begin(), cedges.end(), e);
    if (it == cedges.end()) return; // not ours
    cedges.erase(it);
    delete e;
}

void CGraph::clear() {
    while (!cedges.empty()) {
        delete cedges.back();
        cedges.pop_back();
    }
    // Nodes and edges do not own each other, so each list is freed on its own.
    while (!cnodes.empty()) {
        delete cnodes.back();
        cnodes.pop_back();
    }
    cnodeOfTerm.clear();
}

CNode* CGraph::findNode(PTRef t) const {
    auto it = cnodeOfTerm.find(t);
    return it == cnodeOfTerm.end() ? nullptr : it->second;
}

} // namespace tallisk
