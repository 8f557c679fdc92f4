// The definitional encodings. Literal creation order fixes the numbering of
// new SAT variables, and with it the search's initial variable order, so each
// encoding asks the term mapper for its literals in one fixed order: the
// defined term, then its arguments first to last.
#include "cnf/Tseitin.h"

#include "foundation/Exceptions.h"

#include <string>

namespace tallisk {

Tseitin::~Tseitin() = default;

void Tseitin::cnfize(PTRef root) {
    vec<PTRef> stack{root};
    while (stack.size() != 0) {
        PTRef const t = stack.last();
        stack.pop();
        if (alreadyCnfized.contains(t, currentFrame)) continue;

        bool descend = true;
        if (logic.isAnd(t))
            cnfizeAnd(t);
        else if (logic.isOr(t))
            cnfizeOr(t);
        else if (logic.isXor(t))
            cnfizeXor(t);
        else if (logic.isIff(t))
            cnfizeIff(t);
        else if (logic.isImplies(t))
            cnfizeImplies(t);
        else
            // Atoms and other applications are leaves; a not-term only passes
            // the walk on to its argument.
            descend = logic.getPterm(t).size() == 0 || logic.isNot(t);

        if (descend) {
            int const n = logic.getPterm(t).size();
            for (int i = 0; i < n; i++) stack.push(logic.getPterm(t)[i]);
        }
        alreadyCnfized.insert(t, currentFrame);
    }
}

void Tseitin::termAndArgLits(PTRef t, int n, const char* connective, Lit* out) {
    int const size = logic.getPterm(t).size();
    // The logic builds these connectives with a fixed argument count; reading
    // only some arguments of a longer term would define the wrong function.
    if (size != n)
        throw InternalException(std::string("Tseitin: ") + connective + " with " + std::to_string(size) +
                                " arguments, expected " + std::to_string(n));
    out[0] = termMapper.getOrCreateLit(t);
    for (int i = 0; i < n; i++) out[i + 1] = termMapper.getOrCreateLit(logic.getPterm(t)[i]);
}

void Tseitin::cnfizeAnd(PTRef t) {
    Lit const v = termMapper.getOrCreateLit(t);
    int const n = logic.getPterm(t).size();
    vec<Lit> longClause{v};
    for (int i = 0; i < n; i++) {
        Lit const a = termMapper.getOrCreateLit(logic.getPterm(t)[i]);
        addClause(vec<Lit>{~v, a});
        longClause.push(~a);
    }
    addClause(std::move(longClause));
}

void Tseitin::cnfizeOr(PTRef t) {
    Lit const v = termMapper.getOrCreateLit(t);
    int const n = logic.getPterm(t).size();
    vec<Lit> longClause{~v};
    for (int i = 0; i < n; i++) {
        Lit const a = termMapper.getOrCreateLit(logic.getPterm(t)[i]);
        addClause(vec<Lit>{v, ~a});
        longClause.push(a);
    }
    addClause(std::move(longClause));
}

void Tseitin::cnfizeXor(PTRef t) {
    Lit l[3];
    termAndArgLits(t, 2, "xor", l);
    Lit const v = l[0], a = l[1], b = l[2];
    addClause(vec<Lit>{~v, a, b});
    addClause(vec<Lit>{~v, ~a, ~b});
    addClause(vec<Lit>{v, ~a, b});
    addClause(vec<Lit>{v, a, ~b});
}

void Tseitin::cnfizeIff(PTRef t) {
    Lit l[3];
    termAndArgLits(t, 2, "=", l);
    Lit const v = l[0], a = l[1], b = l[2];
    addClause(vec<Lit>{~v, a, ~b});
    addClause(vec<Lit>{~v, ~a, b});
    addClause(vec<Lit>{v, a, b});
    addClause(vec<Lit>{v, ~a, ~b});
}

void Tseitin::cnfizeImplies(PTRef t) {
    Lit l[3];
    termAndArgLits(t, 2, "=>", l);
    Lit const v = l[0], a = l[1], b = l[2];
    addClause(vec<Lit>{v, a});
    addClause(vec<Lit>{v, ~b});
    addClause(vec<Lit>{~v, ~a, b});
}

void Tseitin::cnfizeIfthenelse(PTRef t) {
    Lit l[4];
    termAndArgLits(t, 3, "ite", l);
    Lit const v = l[0], c = l[1], a = l[2], b = l[3];
    addClause(vec<Lit>{~v, ~c, a});
    addClause(vec<Lit>{~v, c, b});
    addClause(vec<Lit>{v, ~c, ~a});
    addClause(vec<Lit>{v, c, ~b});
}

} // namespace tallisk
