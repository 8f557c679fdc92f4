#include "foundation/Exceptions.h"

namespace tallisk {

namespace {
char const* const defaultInternalMessage = "Unknown internal error";
}

// Out-of-line members give the classes' type information a single home in the
// library, so handlers in other modules match them reliably.
ApiException::ApiException(char const* msg) : std::runtime_error(msg ? msg : "") {}
ApiException::ApiException(std::string const& msg) : std::runtime_error(msg) {}
ApiException::~ApiException() = default;

InternalException::InternalException() : msg(defaultInternalMessage) {}
InternalException::InternalException(char const* text) : msg(text ? text : defaultInternalMessage) {}
InternalException::InternalException(std::string const& text) : msg(text) {}
InternalException::~InternalException() = default;

char const* InternalException::what() const noexcept { return msg.c_str(); }

} // namespace tallisk
