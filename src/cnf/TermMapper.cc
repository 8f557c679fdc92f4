#include "cnf/TermMapper.h"

namespace tallisk {

void TermMapper::getTerm(PTRef r, PTRef& out, bool& sign) const {
    sign = false;
    // A loop, not a single test: each nested `not` flips the sign once more.
    while (logic.isNot(r)) {
        r = logic.getPterm(r)[0];
        sign = !sign;
    }
    out = r;
}

PTRef TermMapper::toPositive(PTRef r) const {
    PTRef p;
    bool sign;
    getTerm(r, p, sign);
    return p;
}

bool TermMapper::peekVar(PTRef r, int& v) const {
    uint32_t const id = logic.getPterm(r).getId();
    v = id < static_cast<uint32_t>(termIdToVar.size()) ? termIdToVar[static_cast<int>(id)] : -1;
    return v != -1;
}

void TermMapper::getVar(PTRef r, PTRef& out, int& v) const {
    bool sign;
    getTerm(r, out, sign);
    v = -1;
    peekVar(out, v);
}

int TermMapper::getVar(PTRef r) const {
    PTRef p;
    int v;
    getVar(r, p, v);
    return v;
}

Lit TermMapper::getLit(PTRef r) const {
    PTRef p;
    bool sign;
    getTerm(r, p, sign);
    int v;
    peekVar(p, v);
    // 2 * -1 + sign: Lit_Undef (-2) or -1 for an unbound term.
    return mkLit(v, sign);
}

SatVar TermMapper::addBinding(PTRef r) {
    PTRef p;
    bool sign;
    getTerm(r, p, sign);
    int const id = static_cast<int>(logic.getPterm(p).getId());
    SatVar const v = var_cnt;
    // Grow everything first so that an OutOfMemoryException leaves the
    // counter and the existing bindings untouched.
    while (termIdToVar.size() <= id) termIdToVar.push(-1);
    while (varToPTRef.size() <= v) varToPTRef.push(PTRef::Undef);
    while (frozen.size() <= v) frozen.push(false);
    var_cnt++;
    termIdToVar[id] = v;
    varToPTRef[v] = p;
    return v;
}

Lit TermMapper::getOrCreateLit(PTRef r) {
    PTRef p;
    bool sign;
    getTerm(r, p, sign);
    int v;
    if (!peekVar(p, v)) v = addBinding(p);
    return mkLit(v, sign);
}

} // namespace tallisk
