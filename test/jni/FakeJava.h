// A recording stand-in for the Java environment, for calling the binding's
// entries without a virtual machine (so the sanitizers can follow every
// allocation, which they cannot inside one).
//
// Only the functions the binding uses are present; any other slot of the
// function table is null, so an unexpected call crashes the test at once.
// Java strings are owned by the stand-in; classes are named by pointers to
// their name; exceptions are recorded as (class, message). The stand-in
// checks the rules a checking virtual machine enforces: no call but the
// permitted few while an exception is pending, and every fetched string
// released.
#pragma once

#include <jni.h>

#include <deque>
#include <map>
#include <set>
#include <string>

namespace tallisk::test {

class FakeJava {
public:
    FakeJava();
    ~FakeJava();
    FakeJava(FakeJava const&) = delete;
    FakeJava& operator=(FakeJava const&) = delete;

    JNIEnv* env() { return &environment; }

    // A Java string of that text (owned by the stand-in).
    jstring string(char const* text);
    // The text of a string the binding made; null stays "<null>".
    std::string text(jstring s) const;

    // The pending exception, as "class: message", or "" when none is pending;
    // the pending exception is cleared.
    std::string takeException();
    bool pending() const { return hasPending; }
    // Raises an exception as the virtual machine would (for tests of what
    // the binding does with one already pending).
    void raise(char const* cls, char const* message);

    int fetched = 0;                      // GetStringUTFChars calls that yielded characters
    int released = 0;                     // ReleaseStringUTFChars calls
    int violations = 0;                   // calls that a checking virtual machine refuses
    int throws = 0;                       // ThrowNew calls
    bool failFetch = false;               // the next fetches yield no characters (and raise OutOfMemoryError)
    std::set<std::string> missingClasses; // FindClass fails for these names

private:
    friend struct FakeJavaCalls;
    JNINativeInterface_ functions;
    JNIEnv environment;
    std::deque<_jstring> strings;              // the string objects, stable addresses
    std::map<jstring, std::string> stringText; // their texts
    std::map<std::string, int> classIds;
    std::deque<std::string> classNames; // jclass values point at these
    bool hasPending = false;
    std::string pendingClass;
    std::string pendingMessage;
};

} // namespace tallisk::test
