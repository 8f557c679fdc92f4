// One-pass substitution.
#include "terms/Substitutor.h"

namespace tallisk {

PTRef SubstitutionConfig::rewrite(PTRef t) { return substs.has(t) ? substs[t] : t; }

// The base only binds a reference to config here; config is constructed
// right after it, before any rewrite can run.
Substitutor::Substitutor(Logic& logic, SubstitutionMap const& substs)
    : Rewriter<SubstitutionConfig>(logic, config), config(substs) {}

} // namespace tallisk
