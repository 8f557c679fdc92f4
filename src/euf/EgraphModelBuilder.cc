#include "euf/EgraphModelBuilder.h"

#include "foundation/Exceptions.h"
#include "solver/model/ModelBuilder.h"
#include "terms/Logic.h"
#include "terms/Logics.h"

#include <string>

namespace tallisk {

void EgraphModelBuilder::fill(ModelBuilder& mb) && {
    LogicProperty const& props = QFLogicToProperties.at(logic.getLogic());
    if (props.hasIntegers || props.hasReals)
        throw InternalException("Egraph model values for arithmetic sorts are not supported yet");
    vec<ERef> const& enodes = enodeStore.getTermEnodes();
    for (int i = 0; i < enodes.size(); i++) {
        ERef const e = enodes[i];
        PTRef const h = enodeStore[e].getTerm();
        if (logic.hasSortBool(h) && !logic.isUP(h)) continue;
        if ((logic.isVar(h) || logic.isConstant(h)) && logic.yieldsSortUninterpreted(h)) {
            mb.addVarValue(h, getAbstractValueForERef(e, logic.getSortRef(h)));
            continue;
        }
        if (logic.isVar(h) && !mb.hasVarValue(h)) {
            mb.addVarValue(h, getAbstractValueForERef(e, logic.getSortRef(h)));
            continue;
        }
        if (logic.isUF(h)) addTheoryFunctionEvaluation(mb, h, e);
    }
}

PTRef EgraphModelBuilder::getAbstractValueForERef(ERef er, SRef sort) {
    if (er == ERef_Undef) return logic.getDefaultValuePTRef(sort);
    ERef const r = model.rootOf[er];
    PTRef const rt = enodeStore[r].getTerm();
    if (logic.isConstant(rt)) return rt;
    if (values.has(r)) return values[r];
    std::string const name = std::string(Logic::s_abstract_value_prefix) + std::to_string(model.classIndex[r]);
    PTRef const v = logic.mkConst(sort, name.c_str());
    values.insert(r, v);
    return v;
}

void EgraphModelBuilder::addTheoryFunctionEvaluation(ModelBuilder& mb, PTRef tr, ERef er) {
    ERef const te = enodeStore.getERef(tr);
    vec<PTRef> args;
    uint32_t const n = enodeStore[te].getArgCount();
    for (uint32_t i = 0; i < n; i++) {
        ERef const a = enodeStore[te][i];
        args.push(getAbstractValueForERef(a, logic.getSortRef(enodeStore[a].getTerm())));
    }
    PTRef const value = getAbstractValueForERef(er, logic.getSortRef(tr));
    mb.addToTheoryFunction(logic.getSymRef(tr), args, value);
}

} // namespace tallisk
