// Graphviz output of the proof graph, the clause printers and the rule
// counters.
#include "config/SMTConfig.h"
#include "proof/ProofGraph.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

namespace tallisk {

namespace {

// Writes the proof as a Graphviz graph, and clauses and rule counters as plain text. A node is
// named by a prefix for its clause type and its id, and a type without a prefix of its own gets
// unk_. The graph is written from the root upwards, with edges running from antecedent to
// resolvent. Derived clauses have to be filled for their labels, which printProofGraph sees to
// before writing and undoes afterwards.
char const* namePrefix(clause_type t) {
    switch (t) {
    case CLA_ORIG:
        return "cls_";
    case CLA_LEARNT:
        return "lea_";
    case CLA_THEORY:
        return "the_";
    case CLA_DERIVED:
        return "der_";
    case CLA_ASSUMPTION:
        return "ass_";
    case CLA_SPLIT:
        return "spl_";
    }
    return "unk_";
}

char const* colourName(clause_type t) {
    switch (t) {
    case CLA_ORIG:
        return "lightblue";
    case CLA_LEARNT:
        return "orange";
    case CLA_DERIVED:
        return "green";
    case CLA_ASSUMPTION:
        return "yellow";
    case CLA_SPLIT:
        return "purple";
    case CLA_THEORY:
        return "grey";
    }
    // Reached only by a value that matches none of the cases.
    return "white";
}

// Nodes and edges both get their names here, so they agree: a learnt node 12 is lea_12 in either
// place.
void writeName(ProofNode const* n, std::ostream& out) { out << namePrefix(n->type) << n->id; }

} // namespace

// A negated literal gets a minus sign and each literal a space after it: not 3 and 5 come out as
// "-3 5 ".
void ProofGraph::printLits(std::vector<Lit> const& lits, std::ostream& out) {
    for (Lit l : lits) {
        if (sign(l)) out << "-";
        out << var(l) << " ";
    }
}

// Prints nothing for a node whose clause has been dropped.
void ProofGraph::printClause(ProofNode const* n, std::ostream& out) const {
    if (n->clause) printLits(*n->clause, out);
}

// Writes a line such as "7(3,5): -1 2 " to standard error. A unary node shows as "7(3,): ", and
// one without antecedents has no brackets.
void ProofGraph::printClause(ProofNode const* n) const {
    std::cerr << n->id;
    if (n->ant1) {
        std::cerr << "(" << n->ant1->id << ",";
        if (n->ant2) std::cerr << n->ant2->id;
        std::cerr << ")";
    }
    std::cerr << ": ";
    printClause(n, std::cerr);
    std::cerr << "\n";
}

// Both antecedents are pushed at once, so a shared node can be on the stack several times; written
// makes sure that it and its incoming edges appear once.
void ProofGraph::printProofAsDotty(std::ostream& out) {
    std::vector<bool> written(graph.size(), false);
    std::vector<ProofNode const*> stack;
    if (root < graph.size() && graph[root]) stack.push_back(graph[root].get());
    out << "digraph proof {\n";
    while (!stack.empty()) {
        ProofNode const* n = stack.back();
        if (written[n->id]) {
            stack.pop_back();
            continue;
        }
        writeName(n, out);
        out << "[shape=plaintext, label=\"c" << n->id << "  :  ";
        // An empty clause of these types is shown as "+", while the other types go through
        // printClause and get an empty label.
        bool const plusWhenEmpty = n->type == CLA_LEARNT || n->type == CLA_DERIVED || n->type == CLA_THEORY;
        if (n->getClauseSize() == 0 && plusWhenEmpty)
            out << "+";
        else
            printClause(n, out);
        out << "\", color=\"" << colourName(n->type) << "\"";
        if (n->type == CLA_ORIG) out << ", fontcolor=\"black\"";
        out << ", style=\"filled\"]\n";
        for (ProofNode const* a : {n->ant1, n->ant2}) {
            if (!a) continue;
            writeName(a, out);
            out << " -> ";
            writeName(n, out);
            out << "\n";
        }
        // The node has to be popped before its antecedents are pushed, or the pop would take one
        // of them instead.
        stack.pop_back();
        if (n->ant1) stack.push_back(n->ant1);
        if (n->ant2) stack.push_back(n->ant2);
        written[n->id] = true;
    }
    out << "}\n";
}

// Writes proof.dot to the working directory and returns whether it was opened and written without
// error. Derived clauses are gone afterwards, even if they were filled before the call.
bool ProofGraph::printProofGraph() {
    fillProofGraph();
    if (config.verbosity() >= 1) std::cerr << "# Outputting dotty proof\n";
    bool ok;
    {
        std::ofstream dotty("proof.dot", std::ios::out | std::ios::trunc);
        ok = dotty.is_open();
        // Saved at once, since later library calls may overwrite errno before the message is
        // built.
        int const openError = errno;
        if (ok) {
            printProofAsDotty(dotty);
            // Closing flushes the buffer, so a failed write may show only now; the state is
            // therefore tested after it.
            dotty.close();
            ok = !dotty.fail();
            if (!ok) std::cerr << "; Error writing proof.dot\n";
        } else {
            std::cerr << "; Cannot open proof.dot for writing: " << std::strerror(openError) << "\n";
        }
    }
    // Runs after a failure as well, so the clauses are dropped in either case.
    emptyProofGraph();
    return ok;
}

// Prints the running totals to standard error whatever the verbosity, and does not reset them. The
// duplications are counted in dupliNode.
void ProofGraph::printRuleApplicationStatus() const {
    std::cerr << "# Rules application status \n"
              << "# A1:           " << A1 << "\n"
              << "# A1prime:      " << A1prime << "\n"
              << "# A1B:          " << A1B << "\n"
              << "# A2:           " << A2 << "\n"
              << "# A2B:          " << A2B << "\n"
              << "# A2U:          " << A2U << "\n"
              << "# B1:           " << B1 << "\n"
              << "# B2prime:      " << B2prime << "\n"
              << "# B2:           " << B2 << "\n"
              << "# B3:           " << B3 << "\n"
              << "# duplications: " << duplications << "\n"
              << "# swap_ties:    " << swap_ties << "\n";
}

} // namespace tallisk
