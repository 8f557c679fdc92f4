#include "proof/ResolutionProof.h"

#include "foundation/Exceptions.h"

#include <algorithm>
#include <ostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <unordered_set>

namespace tallisk {

std::ostream& operator<<(std::ostream& out, clause_type t) {
    switch (t) {
    case CLA_ORIG:
        return out << "original";
    case CLA_LEARNT:
        return out << "learnt";
    case CLA_THEORY:
        return out << "theory";
    case CLA_DERIVED:
        return out << "derived";
    default:
        return out;
    }
}

void ResolutionProof::newLeafClause(ClauseRef c, clause_type t) { derivations.emplace(c, ResolutionProofDer(t)); }

void ResolutionProof::beginChain(ClauseRef c) {
    // Look up first: an unknown clause must leave the chain untouched.
    ResolutionProofDer& der = derivations.at(c);
    if (chainOpen) {
        // A chain left open by an interrupted analysis is abandoned; it must
        // not keep its clauses alive.
        releaseChain(currentChain);
        resetCurrentChain();
    }
    chainOpen = true;
    currentChain.chainClauses.push_back(c);
    der.refCount++;
}

void ResolutionProof::addResolutionStep(ClauseRef c, SatVar v) {
    ResolutionProofDer& der = derivations.at(c);
    if (!chainOpen) throw InternalException("addResolutionStep without an open chain");
    currentChain.chainClauses.push_back(c);
    currentChain.chainPivots.push_back(v);
    der.refCount++;
}

void ResolutionProof::endChain(ClauseRef conclusion) {
    if (!chainOpen) throw InternalException("endChain without an open chain");
    chainOpen = false;
    if (currentChain.chainClauses.size() == 1 && currentChain.chainPivots.empty()) {
        ClauseRef const only = currentChain.chainClauses[0];
        if (derivations.count(only) == 0) {
            resetCurrentChain();
            throw std::out_of_range("endChain: unknown clause");
        }
        // The use counted by beginChain stays on the single clause.
        if (only != conclusion) newLeafClause(conclusion, CLA_THEORY);
    } else if (derivations.count(conclusion) == 0) {
        currentChain.type = CLA_LEARNT;
        currentChain.refCount = 0;
        derivations.emplace(conclusion, std::move(currentChain));
    } else {
        // The old derivation stays; the dropped chain no longer names anything.
        releaseChain(currentChain);
    }
    resetCurrentChain();
}

void ResolutionProof::resetCurrentChain() {
    currentChain.chainClauses.clear();
    currentChain.chainPivots.clear();
    currentChain.refCount = 0;
    currentChain.type = CLA_ORIG;
}

void ResolutionProof::releaseChain(ResolutionProofDer const& der) {
    for (ClauseRef c : der.chainClauses) {
        auto it = derivations.find(c);
        if (it != derivations.end()) it->second.refCount--;
    }
}

bool ResolutionProof::deleted(ClauseRef c) {
    // The empty clause has no record in the arena to free.
    if (c == ClauseRef_Undef) return false;
    if (clauseAllocator[c].size() == 1) return false;
    auto it = derivations.find(c);
    if (it != derivations.end()) {
        if (it->second.refCount > 0) return false;
        ResolutionProofDer const der = std::move(it->second);
        derivations.erase(it);
        // Antecedents whose count drops to 0 stay until the engine offers them.
        releaseChain(der);
    }
    clauseAllocator.free(c);
    return true;
}

void ResolutionProof::dropEmptyClauseDerivation() {
    auto it = derivations.find(ClauseRef_Undef);
    if (it == derivations.end()) return;
    ResolutionProofDer const der = std::move(it->second);
    derivations.erase(it);
    releaseChain(der);
}

void ResolutionProof::setCurrentAssumptionLiterals(Lit const* first, Lit const* last) {
    AssumedLiterals fresh;
    for (Lit const* p = first; p != last; ++p) {
        Lit const l = *p;
        if (fresh.count(l) != 0) continue; // listed twice: one unit clause
        auto old = assumedLiterals.find(l);
        if (old != assumedLiterals.end()) {
            fresh.emplace(l, old->second);
            continue;
        }
        vec<Lit> unit;
        unit.push(l);
        ClauseRef const cr = clauseAllocator.alloc(unit, false);
        newLeafClause(cr, CLA_ASSUMPTION);
        fresh.emplace(l, cr);
    }

    // A proof of false that used an assumption which is now gone proves
    // nothing for the next search.
    std::unordered_set<ClauseRef> gone;
    for (auto const& [l, cr] : assumedLiterals)
        if (fresh.count(l) == 0) gone.insert(cr);
    auto empty = derivations.find(ClauseRef_Undef);
    if (empty != derivations.end()) {
        for (ClauseRef c : empty->second.chainClauses) {
            if (gone.count(c) != 0) {
                dropEmptyClauseDerivation();
                break;
            }
        }
    }
    for (auto const& [l, cr] : assumedLiterals) {
        (void)cr;
        if (fresh.count(l) == 0) cleanAssumedLiteral(l);
    }
    assumedLiterals = std::move(fresh);
}

void ResolutionProof::cleanAssumedLiteral(Lit l) {
    ClauseRef const cr = assumedLiterals.at(l);
    derivations.erase(cr);
    clauseAllocator.free(cr);
}

std::string ResolutionProof::clauseText(ClauseRef c, VarNamer const& name) const {
    if (c == ClauseRef_Undef) return "-";
    Clause const& cl = clauseAllocator[c];
    int const n = static_cast<int>(cl.size());
    if (n == 0) return "-";
    // A text that cannot grow throws instead of being cut short.
    std::ostringstream s;
    s.exceptions(std::ios::badbit);
    if (n >= 2) s << "(or ";
    for (int i = 0; i < n; i++) {
        Lit const l = cl[i];
        // The constants true and false are left out.
        if (var(l) < 2) continue;
        if (sign(l))
            s << "(not " << name(var(l)) << ") ";
        else
            s << name(var(l)) << " ";
    }
    if (n >= 2) s << ")";
    return s.str();
}

void ResolutionProof::printSMT2(std::ostream& out, VarNamer const& name) const {
    if (derivations.count(ClauseRef_Undef) == 0) throw InternalException("there is no proof of false");
    out << "(proof \n";
    std::vector<ClauseRef> stack{ClauseRef_Undef};
    std::unordered_set<ClauseRef> printed;
    std::unordered_set<ClauseRef> expanded; // chain already pushed once
    std::set<ClauseRef> core;
    std::size_t bindings = 0;
    while (!stack.empty()) {
        ClauseRef const c = stack.back();
        if (printed.count(c) != 0) {
            stack.pop_back();
            continue;
        }
        ResolutionProofDer const& der = derivations.at(c);
        if (der.chainClauses.empty()) {
            stack.pop_back();
            if (der.type == CLA_ORIG) core.insert(c);
            out << "(let (cls_" << c << " " << clauseText(c, name) << ")\n";
        } else {
            bool pushed = false;
            for (ClauseRef a : der.chainClauses) {
                if (printed.count(a) == 0) {
                    derivations.at(a);
                    stack.push_back(a);
                    pushed = true;
                }
            }
            if (pushed) {
                // Reaching an expanded clause again with open antecedents means
                // it lies on a cycle; walking on would never end.
                if (!expanded.insert(c).second) throw InternalException("cyclic resolution proof");
                continue;
            }
            stack.pop_back();
            // A quoted symbol may hold a line break, which would end the
            // comment early and leave the rest of the clause as proof text.
            std::string comment = clauseText(c, name);
            std::replace(comment.begin(), comment.end(), '\n', ' ');
            std::replace(comment.begin(), comment.end(), '\r', ' ');
            out << "; " << comment << "\n";
            out << "(let (cls_" << c;
            std::size_t const n = der.chainClauses.size();
            for (std::size_t i = 1; i < n; i++) out << " (res";
            out << " cls_" << der.chainClauses[0] << " cls_" << der.chainClauses[1] << " " << name(der.chainPivots[0])
                << ")";
            for (std::size_t i = 2; i < n; i++)
                out << " cls_" << der.chainClauses[i] << " " << name(der.chainPivots[i - 1]) << ")";
            out << ")\n";
        }
        printed.insert(c);
        bindings++;
    }
    out << "cls_" << ClauseRef_Undef << "\n";
    for (std::size_t i = 0; i < bindings; i++) out << ")";
    out << "\n";
    out << ":core\n( ";
    for (ClauseRef c : core) out << "cls_" << c << " ";
    out << ")\n)\n";
}

} // namespace tallisk
