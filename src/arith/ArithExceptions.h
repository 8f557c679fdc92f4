// The exceptions of arithmetic term construction.
//
// strConvException derives privately from std::exception on purpose: a
// generic std::exception handler does not see it; callers that want its
// text catch it by its own type.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace tallisk {

// A numeral text that is no legal rational.
class strConvException : private std::exception {
public:
    explicit strConvException(const char* msg);
    strConvException(strConvException const& o);
    strConvException& operator=(strConvException const& o);
    ~strConvException() override;
    // The message, valid while this object lives.
    const char* what() const noexcept override;

private:
    char* reason; // owned copy of the message
};

// A division or modulo by the numeral zero.
class ArithDivisionByZeroException : public std::runtime_error {
public:
    ArithDivisionByZeroException() : std::runtime_error("Explicit division by zero encountered!") {}
};

// A non-linear term; what() is "Term " + text + " is non-linear".
class LANonLinearException : public std::runtime_error {
public:
    explicit LANonLinearException(const char* text)
        : std::runtime_error(text), msg(std::string("Term ") + text + " is non-linear") {}
    explicit LANonLinearException(std::string const& text) : LANonLinearException(text.c_str()) {}
    const char* what() const noexcept override { return msg.c_str(); }

private:
    std::string msg;
};

} // namespace tallisk
