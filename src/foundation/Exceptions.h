// The library's own exception classes.
//
// ApiException reports misuse of the interface and bad input; it is a
// std::runtime_error, so generic handlers see it. InternalException reports a
// state the library does not handle; it is a std::exception only.
// OutOfMemoryException reports container or arena growth that cannot be
// satisfied; it carries nothing and derives from nothing, so only a handler
// for its own type (or a catch-all) sees it.
//
// What a host must catch when memory runs out: OutOfMemoryException (the
// library's own vectors, maps and arenas) and std::bad_alloc (everything
// made with new or kept in a standard container). A handler for
// std::exception sees only the second, so catch both:
//     try { ... } catch (tallisk::OutOfMemoryException const&) { ... }
//                 catch (std::bad_alloc const&) { ... }
// A MainSolver in which memory ran out refuses every later call on its
// search state with an ApiException (MainSolver::usable); the SMT-LIB
// interpreter answers (error "out of memory"). Numbers beyond a machine word
// are kept by GMP, which ends the process when it cannot get memory; the
// tallisk command answers (error "out of memory") first.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace tallisk {

// Misuse of the interface or bad input; what() is the user-facing message.
class ApiException : public std::runtime_error {
public:
    // A null msg gives an empty message.
    explicit ApiException(char const* msg);
    explicit ApiException(std::string const& msg);
    ~ApiException() override;
};

// A broken internal invariant or an unhandled case; the message names it.
class InternalException : public std::exception {
public:
    // The message is "Unknown internal error".
    InternalException();
    // Copies msg; a null msg gives the default message.
    explicit InternalException(char const* msg);
    // Copies msg.
    explicit InternalException(std::string const& msg);
    ~InternalException() override;
    // The copied message, valid while this object lives.
    char const* what() const noexcept override;

private:
    std::string msg;
};

// Growth of a container or arena past its limit, or a failed allocation.
class OutOfMemoryException {};

} // namespace tallisk
