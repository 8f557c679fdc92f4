// get-interpolants: Craig interpolants of the last unsatisfiable answer for
// partitions of the assertions.
#include "foundation/Exceptions.h"
#include "interpolation/InterpolationContext.h"
#include "smtlib/Interpret.h"
#include "solver/PartitionManager.h"

#include <memory>
#include <string>
#include <vector>

namespace tallisk {

void Interpret::noteAssertion(PTRef t) {
    assertions.push(t);
    assertionPartitions.push_back(mainSolver->getInsertedFormulasCount() - 1);
    assertionLevels.push_back(mainSolver->getAssertionLevel());
    assertionPopped.push_back(false);
}

void Interpret::notePop() {
    // The live assertions have non-decreasing levels, so those of the closed
    // frames are the last live ones.
    std::size_t const level = mainSolver->getAssertionLevel();
    for (std::size_t i = assertionLevels.size(); i-- > 0;) {
        if (assertionPopped[i]) continue;
        if (assertionLevels[i] <= level) break;
        assertionPopped[i] = true;
    }
}

int Interpret::get_assertion_index(PTRef t) const {
    for (int i = 0; i < assertions.size(); i++)
        if (assertions[i] == t && !assertionPopped[static_cast<std::size_t>(i)]) return i;
    return -1;
}

void Interpret::getInterpolants(ASTNode const& cmd) {
    ASTNodeList const empty;
    ASTNodeList const& args = cmd.children ? *cmd.children : empty;
    // A partition may be written as the name of a named assertion.
    LetRecords records;
    records.pushFrame();
    TermNames const& names = mainSolver->getTermNames();
    for (std::string const& name : termNameOrder)
        if (names.contains(name)) records.addBinding(name, names.termByName(name));
    std::vector<PTRef> terms;
    for (ASTNode const* arg : args) terms.push_back(parseTerm(*arg, records));
    records.popFrame();

    if (!config.produce_inter()) throw ApiException("Cannot interpolate");
    // No partition, nothing to separate.
    if (terms.empty()) notify_formatted(true, "Invalid arguments of get-interpolants command");

    // Cumulative: the k-th mask holds the assertions of the first k terms.
    PartitionMask mask;
    std::vector<PartitionMask> masks;
    auto addAssertion = [&](PTRef t) {
        int const i = get_assertion_index(t);
        if (i < 0) return false;
        setbit(mask, assertionPartitions[static_cast<std::size_t>(i)]);
        return true;
    };
    for (PTRef t : terms) {
        if (t == PTRef::Undef || !addAssertion(t)) {
            if (t == PTRef::Undef || !logic->isAnd(t))
                notify_formatted(true, "Invalid arguments of get-interpolants command");
            for (PTRef a : logic->getPterm(t))
                if (!addAssertion(a)) notify_formatted(true, "Invalid arguments of get-interpolants command");
        }
        masks.push_back(mask);
    }
    if (mainSolver->getStatus() != s_False) notify_formatted(true, "Cannot interpolate, solver is not in UNSAT state!");

    std::unique_ptr<InterpolationContext> context = mainSolver->getInterpolationContext();
    vec<PTRef> itps;
    if (masks.size() > 1)
        context->getPathInterpolants(itps, masks);
    else
        context->getSingleInterpolant(itps, masks[0]);
    for (int k = 0; k < itps.size(); k++) {
        std::string const text = logic->printTerm_(itps[k], false, false);
        notify_formatted(false, "%s%s%s", k == 0 ? "(" : " ", text.c_str(), k + 1 == itps.size() ? ")" : "");
    }
}

} // namespace tallisk
