// The polynomial instance of the equality elimination, compiled once here so
// that the template is checked with the library.
#include "arith/Polynomial.h"

#include "terms/pterms/PTRef.h"

namespace tallisk {

template class PolynomialT<PTRef>;

} // namespace tallisk
