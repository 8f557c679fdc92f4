// The umbrella header alone declares the whole class interface users start from.
#include <tallisk/tallisk.h>

#include <type_traits>

namespace {

// sizeof is ill-formed for an incomplete type, so a class that is merely forward-declared stops
// compilation instead of yielding false.
template <class... T> constexpr bool allComplete() { return ((sizeof(T) > 0) && ...); }

// Naming vec<int> rather than the bare template forces an instantiation, which needs the
// template's full definition.
static_assert(
    allComplete<tallisk::ApiException, tallisk::FastRational, tallisk::Delta, tallisk::vec<int>, tallisk::SMTConfig,
                tallisk::ConfValue, tallisk::Logic, tallisk::ArithLogic, tallisk::LogicFactory, tallisk::PTRef,
                tallisk::SymRef, tallisk::SRef, tallisk::Pterm, tallisk::TemplateFunction, tallisk::TermNames,
                tallisk::MainSolver, tallisk::sstat, tallisk::Model, tallisk::UnsatCore, tallisk::NamedUnsatCore,
                tallisk::FullUnsatCore, tallisk::Interpret, tallisk::ErrorResponse, tallisk::ScannerException>());
// is_base_of requires a complete derived class, which the assertion above has already established.
static_assert(std::is_base_of_v<tallisk::ApiException, tallisk::ErrorResponse>);

} // namespace
