// check-sat-assuming: a check of the assertions together with literals that
// hold for this check only, and get-unsat-assumptions.
#include "smtlib/Interpret.h"

#include <string>

namespace tallisk {

namespace {

// Whether the node is a plain symbol term (not indexed, not qualified).
bool isSymbolTerm(ASTNode const& node) {
    if (node.type != ASTNode::QualifiedId) return false;
    ASTNode const* id = node.firstChild();
    return id && (id->type == ASTNode::Symbol || id->type == ASTNode::QuotedSymbol) && id->childCount() == 0;
}

} // namespace

PTRef Interpret::assumptionLiteral(ASTNode const& node) {
    ASTNode const* atom = nullptr;
    bool negated = false;
    if (isSymbolTerm(node)) {
        atom = &node;
    } else if (node.type == ASTNode::LongQualId && node.childCount() == 2) {
        ASTNode const& head = *(*node.children)[0];
        ASTNode const& arg = *(*node.children)[1];
        bool const headIsNot = (head.type == ASTNode::Symbol || head.type == ASTNode::QuotedSymbol) &&
                               head.childCount() == 0 && std::string(head.text()) == "not";
        if (headIsNot && isSymbolTerm(arg)) {
            atom = &arg;
            negated = true;
        }
    }
    std::string const shown = shortTermText(node);
    if (!atom)
        notify_formatted(true, "check-sat-assuming expects a Boolean symbol or its negation, got %s", shown.c_str());
    // Resolved like any term: an unknown symbol gets the usual error response.
    LetRecords records;
    PTRef const t = parseTerm(*atom, records);
    if (t == PTRef::Undef)
        notify_formatted(true, "check-sat-assuming expects a Boolean symbol or its negation, got %s", shown.c_str());
    if (logic->getSortRef(t) != logic->getSort_bool()) {
        std::string const sort = logic->printSort(logic->getSortRef(t));
        notify_formatted(true, "check-sat-assuming expects a Boolean symbol or its negation, got %s of sort %s",
                         shortTermText(*atom).c_str(), sort.c_str());
    }
    return negated ? logic->mkNot(t) : t;
}

void Interpret::checkSatAssuming(ASTNode const& cmd) {
    // Every literal is read before the check, so a bad one leaves no trace.
    vec<PTRef> literals;
    for (int i = 0; i < cmd.childCount(); ++i) literals.push(assumptionLiteral(*(*cmd.children)[i]));
    reportCheckAnswer(mainSolver->checkAssuming(literals));
}

void Interpret::getUnsatAssumptions() {
    // The search sees the assumptions as one frame, so it cannot tell which
    // of them took part in a conflict.
    notify_formatted(true, "Command %s is not supported yet", "get-unsat-assumptions");
}

} // namespace tallisk
