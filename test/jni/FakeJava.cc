/*
 * Backs the JNI function table with a few plain functions that work on one in-process object
 * instead of a virtual machine. The constructor registers the object in a file-wide pointer and
 * fills the table; an entry under test calls through the table, and the functions there find the
 * object again through that pointer. Handles are addresses of stored elements, so the containers
 * have to keep those addresses fixed. Breaches of the rules are counted rather than reported, for
 * the test to read afterwards.
 */
#include "FakeJava.h"

#include <cstring>
#include <stdexcept>

namespace tallisk::test {

namespace {
FakeJava* current = nullptr; // the tests run one stand-in at a time
} // namespace

struct FakeJavaCalls {
    static FakeJava& self() { return *current; }

    // A call a checking virtual machine refuses while an exception is pending.
    static void guard() {
        if (self().hasPending) self().violations++;
    }

    static jclass JNICALL findClass(JNIEnv*, char const* name) {
        guard();
        FakeJava& j = self();
        if (j.missingClasses.count(name) != 0) {
            j.hasPending = true;
            j.pendingClass = "java/lang/NoClassDefFoundError";
            j.pendingMessage = name;
            return nullptr;
        }
        // A deque leaves its elements in place when it grows at the end, so handles given out
        // earlier stay good; a repeated name gets a new entry.
        j.classNames.emplace_back(name);
        return reinterpret_cast<jclass>(&j.classNames.back());
    }

    static jint JNICALL throwNew(JNIEnv*, jclass c, char const* message) {
        guard();
        FakeJava& j = self();
        if (c == nullptr || message == nullptr) j.violations++;
        j.throws++;
        j.hasPending = true;
        j.pendingClass = *reinterpret_cast<std::string*>(c);
        j.pendingMessage = message == nullptr ? "<null>" : message;
        return 0;
    }

    static void JNICALL exceptionClear(JNIEnv*) { self().hasPending = false; }

    static jboolean JNICALL exceptionCheck(JNIEnv*) { return self().hasPending; }

    static char const* JNICALL getStringUTFChars(JNIEnv*, jstring s, jboolean* isCopy) {
        guard();
        FakeJava& j = self();
        if (isCopy != nullptr || s == nullptr) j.violations++;
        // A failed fetch leaves the count of fetches alone, since there is nothing to release;
        // fetched and released can still be compared.
        if (j.failFetch) {
            j.hasPending = true;
            j.pendingClass = "java/lang/OutOfMemoryError";
            j.pendingMessage = "fetch";
            return nullptr;
        }
        j.fetched++;
        return j.stringText.at(s).c_str();
    }

    // Not guarded, because JNI allows releasing characters while an exception is pending. The
    // pointer must be the very one the fetch returned, not a copy of the text.
    static void JNICALL releaseStringUTFChars(JNIEnv*, jstring s, char const* chars) {
        FakeJava& j = self();
        if (j.stringText.count(s) == 0 || chars != j.stringText.at(s).c_str()) j.violations++;
        j.released++;
    }

    static jstring JNICALL newStringUTF(JNIEnv*, char const* text) {
        guard();
        if (text == nullptr) self().violations++;
        return self().string(text == nullptr ? "" : text);
    }

    static void JNICALL deleteLocalRef(JNIEnv*, jobject) {}
};

FakeJava::FakeJava() : functions{} {
    // Throwing before current is set keeps the first object registered: the destructor does not
    // run for an object whose constructor threw.
    if (current != nullptr) throw std::logic_error("one FakeJava at a time");
    current = this;
    functions.FindClass = &FakeJavaCalls::findClass;
    functions.ThrowNew = &FakeJavaCalls::throwNew;
    functions.ExceptionClear = &FakeJavaCalls::exceptionClear;
    functions.ExceptionCheck = &FakeJavaCalls::exceptionCheck;
    functions.GetStringUTFChars = &FakeJavaCalls::getStringUTFChars;
    functions.ReleaseStringUTFChars = &FakeJavaCalls::releaseStringUTFChars;
    functions.NewStringUTF = &FakeJavaCalls::newStringUTF;
    functions.DeleteLocalRef = &FakeJavaCalls::deleteLocalRef;
    environment.functions = &functions;
}

FakeJava::~FakeJava() { current = nullptr; }

jstring FakeJava::string(char const* text) {
    strings.emplace_back();
    jstring s = &strings.back();
    stringText[s] = text;
    return s;
}

std::string FakeJava::text(jstring s) const { return s == nullptr ? "<null>" : stringText.at(s); }

std::string FakeJava::takeException() {
    if (!hasPending) return "";
    hasPending = false;
    return pendingClass + ": " + pendingMessage;
}

void FakeJava::raise(char const* cls, char const* message) {
    hasPending = true;
    pendingClass = cls;
    pendingMessage = message;
}

} // namespace tallisk::test
