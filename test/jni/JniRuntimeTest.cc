// The binding runtime without a virtual machine: the exception code table,
// the raising of Java exceptions, and the four exception families.
#include "FakeJava.h"

#include "arith/ArithExceptions.h"
#include "foundation/Exceptions.h"
#include "jni/JniRuntime.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace tallisk::test {
namespace {

using namespace tallisk::jni;

// Each code goes through both the lookup and a real raise, so the class name and the pending
// exception are checked against the same row. The codes 0, -1, 11 and 42 lie outside 1 to 10 and
// must give the class that code 9 names explicitly.
TEST(JniRuntimeTest, CodeTableRowsAndFallback) {
    struct Row {
        int code;
        char const* cls;
    };
    Row const rows[] = {{1, "java/lang/OutOfMemoryError"},     {2, "java/io/IOException"},
                        {3, "java/lang/RuntimeException"},     {4, "java/lang/IndexOutOfBoundsException"},
                        {5, "java/lang/ArithmeticException"},  {6, "java/lang/IllegalArgumentException"},
                        {7, "java/lang/NullPointerException"}, {8, "java/lang/RuntimeException"},
                        {9, "java/lang/UnknownError"},         {10, "java/lang/IllegalStateException"},
                        {0, "java/lang/UnknownError"},         {42, "java/lang/UnknownError"},
                        {-1, "java/lang/UnknownError"},        {11, "java/lang/UnknownError"}};
    FakeJava java;
    for (Row const& r : rows) {
        EXPECT_STREQ(r.cls, javaClassOfCode(r.code)) << r.code;
        throwJavaException(java.env(), r.code, "m");
        // Taking the exception here also leaves nothing pending for the next row, so a row cannot
        // pass on its predecessor's result.
        EXPECT_EQ(std::string(r.cls) + ": m", java.takeException()) << r.code;
    }
    EXPECT_EQ(0, java.violations);
}

TEST(JniRuntimeTest, RaisingClearsAPendingExceptionFirst) {
    FakeJava java;
    // An exception is planted before the call, and the expected text names only the new one, which
    // shows that the old one was replaced.
    java.raise("java/lang/Error", "earlier");
    throwJavaException(java.env(), NullPointerCode, "null string");
    EXPECT_EQ("java/lang/NullPointerException: null string", java.takeException());
    // The take above consumed the first planted exception, so another is needed before the entry
    // point that accepts a class name instead of a code.
    java.raise("java/lang/Error", "earlier");
    raiseJava(java.env(), "java/lang/UnsupportedOperationException", "x");
    EXPECT_EQ("java/lang/UnsupportedOperationException: x", java.takeException());
    EXPECT_EQ(0, java.violations);
}

TEST(JniRuntimeTest, AFailedClassLookupRaisesNothingItself) {
    FakeJava java;
    java.missingClasses.insert("java/lang/NullPointerException");
    throwJavaException(java.env(), NullPointerCode, "m");
    // The count stays at zero because the throw step is skipped once the lookup fails. What
    // remains pending is the lookup's own error, whose message is the missing class and not "m".
    EXPECT_EQ(0, java.throws);
    EXPECT_EQ("java/lang/NoClassDefFoundError: java/lang/NullPointerException", java.takeException());
    EXPECT_EQ(0, java.violations);
}

struct FamilyCase {
    char const* name;
    // Type erasure lets callables that throw unrelated types share one vector. Each is run twice,
    // once per family, so it must throw the same thing every time.
    std::function<void()> raise;
    std::string standard; // what the standard family raises
    std::string parsing;  // what the parsing family raises
};

// Exceptions of every kind the operations raise, as the host receives them.
std::vector<FamilyCase> familyCases() {
    // For most rows the families differ only in the Java class and keep the message. Memory
    // exhaustion maps to OutOfMemoryError in both, without text. The conversion error and the
    // thrown int also lose their text, so "bad text" appears in neither expectation, and under the
    // standard family they become RuntimeException.
    return {
        {"ApiException", [] { throw ApiException("bad call"); }, "java/lang/UnsupportedOperationException: bad call",
         "java/lang/IllegalArgumentException: bad call"},
        {"InternalException", [] { throw InternalException(); },
         "java/lang/UnsupportedOperationException: Unknown internal error",
         "java/lang/IllegalArgumentException: Unknown internal error"},
        {"logic_error", [] { throw std::logic_error("Not implemented"); },
         "java/lang/UnsupportedOperationException: Not implemented",
         "java/lang/IllegalArgumentException: Not implemented"},
        {"out_of_range", [] { throw std::out_of_range("_Map_base::at"); },
         "java/lang/UnsupportedOperationException: _Map_base::at", "java/lang/IllegalArgumentException: _Map_base::at"},
        {"LANonLinearException", [] { throw LANonLinearException("(* x y)"); },
         "java/lang/UnsupportedOperationException: Term (* x y) is non-linear",
         "java/lang/IllegalArgumentException: Term (* x y) is non-linear"},
        {"ArithDivisionByZeroException", [] { throw ArithDivisionByZeroException(); },
         "java/lang/UnsupportedOperationException: Explicit division by zero encountered!",
         "java/lang/IllegalArgumentException: Explicit division by zero encountered!"},
        {"OutOfMemoryException", [] { throw OutOfMemoryException(); },
         "java/lang/OutOfMemoryError: ", "java/lang/OutOfMemoryError: "},
        {"strConvException", [] { throw strConvException("bad text"); },
         "java/lang/RuntimeException: ", "java/lang/IllegalArgumentException: "},
        {"int", [] { throw 7; }, "java/lang/RuntimeException: ", "java/lang/IllegalArgumentException: "},
    };
}

TEST(JniRuntimeTest, StandardAndParsingFamilies) {
    FakeJava java;
    for (FamilyCase const& c : familyCases()) {
        EXPECT_FALSE(standardFamily(java.env(), c.raise)) << c.name;
        // The result is taken before the parsing family runs, since a second raise would replace
        // the first and hide it.
        std::string standard = java.takeException();
        EXPECT_FALSE(parsingFamily(java.env(), c.raise)) << c.name;
        std::string parsing = java.takeException();
        EXPECT_EQ(c.standard, standard) << c.name;
        EXPECT_EQ(c.parsing, parsing) << c.name;
    }
    // A body that returns normally yields true and must leave nothing pending, which is how a
    // caller tells success from a raised exception.
    EXPECT_TRUE(standardFamily(java.env(), [] {}));
    EXPECT_TRUE(parsingFamily(java.env(), [] {}));
    EXPECT_FALSE(java.pending());
    EXPECT_EQ(0, java.violations);
}

TEST(JniRuntimeTest, VectorFamilyTranslatesRangesAndFailedAllocations) {
    FakeJava java;
    // The standard and parsing families treat this same C++ type like other logic errors; here it
    // becomes an index error with its text kept.
    EXPECT_FALSE(vectorFamily(java.env(), [] { throw std::out_of_range("vector index out of range"); }));
    EXPECT_EQ("java/lang/IndexOutOfBoundsException: vector index out of range", java.takeException());
    EXPECT_FALSE(vectorFamily(java.env(), [] { throw std::length_error("vector::reserve"); }));
    EXPECT_EQ("java/lang/IndexOutOfBoundsException: vector::reserve", java.takeException());
    // Unlike the two range errors, a failed allocation carries no text across, so the expected
    // string ends right after the separator.
    EXPECT_FALSE(vectorFamily(java.env(), [] { throw std::bad_alloc(); }));
    EXPECT_EQ("java/lang/OutOfMemoryError: ", java.takeException());
    EXPECT_TRUE(vectorFamily(java.env(), [] {}));
    EXPECT_EQ(0, java.violations);
}

TEST(JniRuntimeTest, StringArgumentsAreReleasedOnEveryPath) {
    FakeJava java;
    std::string out;
    EXPECT_FALSE(stringArg(java.env(), nullptr, out));
    EXPECT_EQ("java/lang/NullPointerException: null string", java.takeException());
    EXPECT_TRUE(stringArg(java.env(), java.string("abc"), out));
    EXPECT_EQ("abc", out);
    {
        // The inner scope destroys both holders before the counts are compared; otherwise the
        // characters of "def" would still be held at that point.
        JavaChars chars(java.env(), java.string("def"));
        EXPECT_STREQ("def", chars.get());
        JavaChars none(java.env(), nullptr);
        // A null string is not a failed fetch: the pointer is null in this state, yet failed()
        // stays false.
        EXPECT_TRUE(none.isNull() && !none.failed() && none.get() == nullptr);
    }
    EXPECT_EQ(java.fetched, java.released);
    java.failFetch = true;
    EXPECT_FALSE(stringArg(java.env(), java.string("x"), out));
    EXPECT_EQ("java/lang/OutOfMemoryError: fetch", java.takeException()); // the machine's own error
    // This holder is still alive when the counts are compared below. They balance anyway, because
    // a failed fetch leaves nothing to release.
    JavaChars failed(java.env(), java.string("y"));
    EXPECT_TRUE(failed.failed());
    EXPECT_EQ(java.fetched, java.released);
    EXPECT_EQ(0, java.violations);
}

} // namespace
} // namespace tallisk::test
