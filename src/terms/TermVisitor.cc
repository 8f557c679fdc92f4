// The variable collector.
#include "terms/TermVisitor.h"

namespace tallisk {

vec<PTRef> variables(Logic const& logic, PTRef t) {
    TermCollectorConfig config([&logic](PTRef x) { return logic.isVar(x); });
    // The temporary visitor holds only a reference to config, so the collected terms outlive it
    // and can be moved out.
    TermVisitor<decltype(config)>(logic, config).visit(t);
    return config.extractCollectedTerms();
}

} // namespace tallisk
