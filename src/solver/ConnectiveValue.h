// The three-valued value of a Boolean connective from its arguments' values.
#pragma once

#include "foundation/Vec.h"
#include "terms/Lbool.h"
#include "terms/Logic.h"
#include "terms/SymRef.h"

namespace tallisk {

// f is a Boolean operator of the logic (not, and, or, =>, ite, xor, = or
// distinct over Bool); args holds a value per argument, l_Undef for none.
lbool connectiveValue(Logic const& logic, SymRef f, vec<lbool> const& args);

} // namespace tallisk
