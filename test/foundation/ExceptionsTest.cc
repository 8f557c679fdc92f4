/*
 * Pins down what the three exception types promise their catchers: the text what() returns, that
 * the exception owns that text, and which handlers take it. The type relations are asserted at
 * compile time, then nested try blocks confirm them at run time: the inner handler gets the first
 * chance, and the outer one records what passed it by.
 */
#include "foundation/Exceptions.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace tallisk {
namespace {

static_assert(std::is_base_of<std::runtime_error, ApiException>::value, "ApiException is a runtime error");
static_assert(std::is_base_of<std::exception, InternalException>::value, "InternalException is an exception");
static_assert(!std::is_base_of<std::runtime_error, InternalException>::value, "but not a runtime error");
// No data members and no virtual functions, so throwing one builds no message.
static_assert(std::is_empty<OutOfMemoryException>::value && !std::is_polymorphic<OutOfMemoryException>::value,
              "OutOfMemoryException carries nothing");

TEST(Exceptions, InternalExceptionMessages) {
    EXPECT_STREQ(InternalException().what(), "Unknown internal error");
    EXPECT_STREQ(InternalException("no case for kind 7").what(), "no case for kind 7");
    // Null text falls back to the default message, whereas the empty string on the next line is
    // kept as given.
    EXPECT_STREQ(InternalException(static_cast<char const*>(nullptr)).what(), "Unknown internal error");
    EXPECT_STREQ(InternalException(std::string()).what(), "");
}

TEST(Exceptions, InternalExceptionKeepsItsOwnCopy) {
    // The exception outlives the block, so what() is read after source has been changed and
    // destroyed; a stored pointer would dangle by then.
    std::unique_ptr<InternalException> e;
    {
        std::string source = "a message long enough to live on the heap, not in the small buffer";
        e = std::make_unique<InternalException>(source);
        source[0] = 'X';
        source += " and more";
    }
    EXPECT_STREQ(e->what(), "a message long enough to live on the heap, not in the small buffer");

    // The same rule for the character array form: a later write to the buffer must not show in the
    // message.
    char buffer[] = "buffered";
    InternalException fromChars(buffer);
    buffer[0] = 'X';
    EXPECT_STREQ(fromChars.what(), "buffered");
}

TEST(Exceptions, ApiExceptionMessages) {
    EXPECT_STREQ(ApiException("bad input").what(), "bad input");
    EXPECT_STREQ(ApiException(std::string("symbol ") + "f" + " has conflicting definitions").what(),
                 "symbol f has conflicting definitions");
    // Null becomes empty text here, unlike in InternalException, which substitutes its default
    // message.
    EXPECT_STREQ(ApiException(static_cast<char const*>(nullptr)).what(), "");
}

TEST(Exceptions, ApiExceptionIsCaughtAsRuntimeErrorAndException) {
    try {
        throw ApiException("as runtime_error");
    } catch (std::runtime_error const& e) {
        EXPECT_STREQ(e.what(), "as runtime_error");
    }
    try {
        throw ApiException(std::string("as exception"));
    } catch (std::exception const& e) {
        EXPECT_STREQ(e.what(), "as exception");
    }
}

TEST(Exceptions, InternalExceptionIsNotARuntimeError) {
    bool asRuntimeError = false;
    bool asException = false;
    try {
        // The inner handler would win if InternalException were a runtime_error; the flags show
        // which of the two ran.
        try {
            throw InternalException("internal");
        } catch (std::runtime_error const&) {
            asRuntimeError = true;
        }
    } catch (std::exception const& e) {
        asException = true;
        EXPECT_STREQ(e.what(), "internal");
    }
    EXPECT_FALSE(asRuntimeError);
    EXPECT_TRUE(asException);
}

TEST(Exceptions, OutOfMemoryExceptionIsOnlyCaughtByItsType) {
    bool asException = false;
    bool asOwnType = false;
    try {
        try {
            throw OutOfMemoryException();
        } catch (std::exception const&) {
            asException = true;
        }
    } catch (OutOfMemoryException const&) {
        asOwnType = true;
    }
    EXPECT_FALSE(asException);
    EXPECT_TRUE(asOwnType);

    bool asAnything = false;
    try {
        // Having no standard base, the exception passes a std::exception handler, so code that
        // wants it must name the type or catch everything.
        throw OutOfMemoryException();
    } catch (...) {
        asAnything = true;
    }
    EXPECT_TRUE(asAnything);
}

} // namespace
} // namespace tallisk
