// The shared runtime of the native entries of the Java host class
// org.kavo_lab.nimbexa.solvers.tallisk.api.TlskNativeJNI.
//
// Every entry is an extern "C" function named by TLSK_JNI_ENTRY. Objects
// cross as jlong handles holding the object's address (0 is the null handle);
// PTRef, SRef, SymRef and SSymRef cross as addresses of heap cells holding
// the 32-bit value. An entry converts its arguments in parameter order with
// the checks below, calls one operation inside the guard of its exception
// family, and converts the result. A failed check or a translated exception
// leaves exactly one Java exception pending, and the entry then returns zero
// of its result kind at once (the helpers answer false, null or 0 for that).
//
// The binding keeps no state between calls; nothing here allocates or
// locks unless an argument or a result needs it.
#pragma once

#include "foundation/Exceptions.h"

#include <jni.h>

#include <cstdint>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

// The exported name of an entry: the entry name follows with every '_'
// written "_1" by the caller (the short-name escape of the Java Native
// Interface), e.g. TLSK_JNI_ENTRY(jlong, MainSolver_1check).
#define TLSK_JNI_NAME(name) Java_org_kavo_1lab_nimbexa_solvers_tallisk_api_TlskNativeJNI_##name
#define TLSK_JNI_ENTRY(type, name) extern "C" JNIEXPORT type JNICALL TLSK_JNI_NAME(name)

namespace tallisk::jni {

// Rows of the exception code table; codes no row holds map to UnknownError.
enum ExceptionCode : int {
    OutOfMemoryCode = 1,      // java/lang/OutOfMemoryError
    IOCode = 2,               // java/io/IOException
    RuntimeCode = 3,          // java/lang/RuntimeException
    IndexOutOfBoundsCode = 4, // java/lang/IndexOutOfBoundsException
    ArithmeticCode = 5,       // java/lang/ArithmeticException
    IllegalArgumentCode = 6,  // java/lang/IllegalArgumentException
    NullPointerCode = 7,      // java/lang/NullPointerException
    DirectorRuntimeCode = 8,  // java/lang/RuntimeException
    UnknownCode = 9,          // java/lang/UnknownError
    IllegalStateCode = 10     // java/lang/IllegalStateException
};

// The Java class of a code ("java/lang/UnknownError" for a code no row holds).
char const* javaClassOfCode(int code);

// Clears any pending exception, looks className up and, when the lookup
// yields a class, raises it with message. When it yields nothing, whatever
// the lookup left pending stays the host's answer. Never throws.
void raiseJava(JNIEnv* env, char const* className, char const* message) noexcept;

// raiseJava with the class of code's row in the exception code table.
void throwJavaException(JNIEnv* env, int code, char const* message) noexcept;

// code 7 with message; code 1 with the empty message.
inline void raiseNull(JNIEnv* env, char const* message) noexcept { throwJavaException(env, NullPointerCode, message); }
inline void raiseOutOfMemory(JNIEnv* env) noexcept { raiseJava(env, "java/lang/OutOfMemoryError", ""); }

// ---- handles ----

template <class T> inline T* fromHandle(jlong h) { return reinterpret_cast<T*>(static_cast<std::intptr_t>(h)); }
template <class T> inline jlong toHandle(T const* p) {
    return static_cast<jlong>(reinterpret_cast<std::intptr_t>(const_cast<T*>(p)));
}

// The object of a receiver or reference parameter; raises code 7 with
// message and answers null for the null handle.
template <class T> inline T* objectArg(JNIEnv* env, jlong h, char const* message) noexcept {
    T* p = fromHandle<T>(h);
    if (p == nullptr) raiseNull(env, message);
    return p;
}

// A reference (PTRef, SRef, SymRef, SSymRef) passed by value: copies the
// cell's value into out, or raises code 7 with message for the null handle.
template <class R> inline bool refArg(JNIEnv* env, jlong h, char const* message, R& out) noexcept {
    R const* p = fromHandle<R>(h);
    if (p == nullptr) {
        raiseNull(env, message);
        return false;
    }
    out = *p;
    return true;
}

// ---- results ----

// The address of a new heap object built from args (ownership passes to the
// host), or 0 with OutOfMemoryError pending when it cannot be built.
template <class T, class... A> inline jlong newObject(JNIEnv* env, A&&... args) noexcept {
    try {
        return toHandle(new T(std::forward<A>(args)...));
    } catch (...) {
        raiseOutOfMemory(env);
        return 0;
    }
}

// A new Java string of text (modified UTF-8); null for a null text. When
// the virtual machine cannot make it, it has raised its error and this
// answers null.
inline jstring newJavaString(JNIEnv* env, char const* text) noexcept {
    return text == nullptr ? nullptr : env->NewStringUTF(text);
}
inline jstring newJavaString(JNIEnv* env, std::string const& text) noexcept { return newJavaString(env, text.c_str()); }

// ---- texts ----

// The characters of a Java string for a const char* parameter, released when
// the holder dies (on every path out of the entry). A null Java string gives
// a null pointer; failed() tells that the virtual machine yielded no
// characters, in which case it has raised its error and the entry returns.
class JavaChars {
    JNIEnv* env;
    jstring js;
    char const* chars;

public:
    JavaChars(JNIEnv* env, jstring s) noexcept
        : env(env), js(s), chars(s == nullptr ? nullptr : env->GetStringUTFChars(s, nullptr)) {}
    ~JavaChars() {
        if (chars != nullptr) env->ReleaseStringUTFChars(js, chars);
    }
    JavaChars(JavaChars const&) = delete;
    JavaChars& operator=(JavaChars const&) = delete;

    bool failed() const { return js != nullptr && chars == nullptr; }
    bool isNull() const { return js == nullptr; }
    char const* get() const { return chars; }
};

// A Java string for a string parameter: raises code 7 "null string" for
// null, otherwise copies the characters into out and releases them. False
// when the entry must return (a Java exception is then pending).
bool stringArg(JNIEnv* env, jstring s, std::string& out) noexcept;

// A Java string for a const char* parameter whose operation cannot take a
// null text: raises code 7 "null string" for null. False when the entry must
// return.
inline bool nonNullChars(JNIEnv* env, JavaChars const& c) noexcept {
    if (c.failed()) return false;
    if (c.isNull()) {
        raiseNull(env, "null string");
        return false;
    }
    return true;
}

// ---- exception families ----

// The standard family: runs op; an exception derived publicly from
// std::exception raises UnsupportedOperationException with its message,
// OutOfMemoryException raises OutOfMemoryError with "", anything else
// RuntimeException with "". True when op returned normally.
template <class Op> inline bool standardFamily(JNIEnv* env, Op&& op) noexcept {
    try {
        op();
        return true;
    } catch (std::exception const& e) {
        raiseJava(env, "java/lang/UnsupportedOperationException", e.what());
    } catch (OutOfMemoryException const&) {
        raiseOutOfMemory(env);
    } catch (...) {
        raiseJava(env, "java/lang/RuntimeException", "");
    }
    return false;
}

// The parsing family: as the standard one, but every failure other than
// OutOfMemoryException raises IllegalArgumentException (with the message of
// a std::exception, else "").
template <class Op> inline bool parsingFamily(JNIEnv* env, Op&& op) noexcept {
    try {
        op();
        return true;
    } catch (std::exception const& e) {
        raiseJava(env, "java/lang/IllegalArgumentException", e.what());
    } catch (OutOfMemoryException const&) {
        raiseOutOfMemory(env);
    } catch (...) {
        raiseJava(env, "java/lang/IllegalArgumentException", "");
    }
    return false;
}

// The vector family: std::out_of_range (and std::length_error, which only
// reserve raises) becomes code 4 with its message. A failed allocation
// becomes OutOfMemoryError with "" rather than leaving the entry.
template <class Op> inline bool vectorFamily(JNIEnv* env, Op&& op) noexcept {
    try {
        op();
        return true;
    } catch (std::out_of_range const& e) {
        throwJavaException(env, IndexOutOfBoundsCode, e.what());
    } catch (std::length_error const& e) {
        throwJavaException(env, IndexOutOfBoundsCode, e.what());
    } catch (std::bad_alloc const&) {
        raiseOutOfMemory(env);
    }
    return false;
}

} // namespace tallisk::jni
