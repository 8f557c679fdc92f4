#include "jni/JniRuntime.h"

namespace tallisk::jni {

namespace {

struct CodeRow {
    int code;
    char const* javaClass;
};

// Searched in order; the code-0 row ends the search and serves every code
// that no other row holds.
constexpr CodeRow codeTable[] = {
    {OutOfMemoryCode, "java/lang/OutOfMemoryError"},
    {IOCode, "java/io/IOException"},
    {RuntimeCode, "java/lang/RuntimeException"},
    {IndexOutOfBoundsCode, "java/lang/IndexOutOfBoundsException"},
    {ArithmeticCode, "java/lang/ArithmeticException"},
    {IllegalArgumentCode, "java/lang/IllegalArgumentException"},
    {NullPointerCode, "java/lang/NullPointerException"},
    {DirectorRuntimeCode, "java/lang/RuntimeException"},
    {UnknownCode, "java/lang/UnknownError"},
    {IllegalStateCode, "java/lang/IllegalStateException"},
    {0, "java/lang/UnknownError"},
};
static_assert(sizeof(codeTable) / sizeof(codeTable[0]) == 11, "the exception code table has eleven rows");

} // namespace

char const* javaClassOfCode(int code) {
    CodeRow const* row = codeTable;
    while (row->code != 0 && row->code != code) ++row;
    return row->javaClass;
}

void raiseJava(JNIEnv* env, char const* className, char const* message) noexcept {
    // Every JNI call but a few is undefined while an exception is pending,
    // FindClass included; the latest failure is the one the host is told.
    env->ExceptionClear();
    jclass c = env->FindClass(className);
    if (c == nullptr) return;
    env->ThrowNew(c, message);
    env->DeleteLocalRef(c);
}

void throwJavaException(JNIEnv* env, int code, char const* message) noexcept {
    raiseJava(env, javaClassOfCode(code), message);
}

bool stringArg(JNIEnv* env, jstring s, std::string& out) noexcept {
    if (s == nullptr) {
        raiseNull(env, "null string");
        return false;
    }
    JavaChars chars(env, s);
    if (chars.failed()) return false;
    try {
        out.assign(chars.get());
    } catch (...) {
        raiseOutOfMemory(env);
        return false;
    }
    return true;
}

} // namespace tallisk::jni
