// Entries of SMTOption and SMTConfig, and the three process-wide keyword
// texts of the core options that the host may replace.
#include "config/SMTConfig.h"
#include "jni/JniRuntime.h"

#include <atomic>
#include <cstring>
#include <memory>

using namespace tallisk;
using namespace tallisk::jni;

namespace {

char const* const nullOption = "Attempt to dereference null tallisk::SMTOption";
char const* const nullConfig = "Attempt to dereference null tallisk::SMTConfig";

// A keyword text the host set. Each copy lives until the process ends, since
// a reader in any configuration may still hold an earlier pointer (the first
// texts are literals); the copies stay linked from here, never freed. Hosts
// may set keywords from several threads, so the list is pushed to without a
// lock.
struct KeywordCopy {
    KeywordCopy* next;
    std::unique_ptr<char[]> text;
};
std::atomic<KeywordCopy*> keywordCopies{nullptr};

// Null stays null: the readers then find no option and take their defaults.
void replaceKeyword(JNIEnv* env, jstring text, char const*& keyword) {
    if (text == nullptr) {
        keyword = nullptr;
        return;
    }
    JavaChars chars(env, text);
    if (chars.failed()) return;
    std::size_t const n = std::strlen(chars.get());
    std::unique_ptr<char[]> owned(new (std::nothrow) char[n + 1]);
    KeywordCopy* copy = owned == nullptr ? nullptr : new (std::nothrow) KeywordCopy{nullptr, std::move(owned)};
    if (copy == nullptr) {
        raiseOutOfMemory(env);
        return;
    }
    std::memcpy(copy->text.get(), chars.get(), n + 1);
    copy->next = keywordCopies.load();
    while (!keywordCopies.compare_exchange_weak(copy->next, copy)) {
    }
    keyword = copy->text.get();
}

jboolean configQuery(JNIEnv* env, jlong self, bool (SMTConfig::*query)() const) {
    auto const* c = objectArg<SMTConfig const>(env, self, nullConfig);
    bool answer = false;
    return c != nullptr && standardFamily(env, [&] { answer = (c->*query)(); }) && answer;
}

} // namespace

// ---- SMTOption ----

TLSK_JNI_ENTRY(jlong, new_1SMTOption_1_1SWIG_10)(JNIEnv* env, jclass, jint value) {
    SMTOption* o = nullptr;
    return standardFamily(env, [&] { o = new SMTOption(static_cast<int>(value)); }) ? toHandle(o) : 0;
}

TLSK_JNI_ENTRY(jlong, new_1SMTOption_1_1SWIG_11)(JNIEnv* env, jclass, jdouble value) {
    SMTOption* o = nullptr;
    return standardFamily(env, [&] { o = new SMTOption(static_cast<double>(value)); }) ? toHandle(o) : 0;
}

TLSK_JNI_ENTRY(jlong, new_1SMTOption_1_1SWIG_12)(JNIEnv* env, jclass, jstring jtext) {
    JavaChars text(env, jtext);
    if (text.failed()) return 0;
    SMTOption* o = nullptr;
    return standardFamily(env, [&] { o = new SMTOption(text.get()); }) ? toHandle(o) : 0;
}

// Options made from a Java boolean are integer options, 0 or 1.
TLSK_JNI_ENTRY(jlong, new_1SMTOption_1_1SWIG_13)(JNIEnv* env, jclass, jboolean value) {
    SMTOption* o = nullptr;
    return standardFamily(env, [&] { o = new SMTOption(value ? 1 : 0); }) ? toHandle(o) : 0;
}

TLSK_JNI_ENTRY(jboolean, SMTOption_1isEmpty)(JNIEnv* env, jclass, jlong self, jobject) {
    auto const* o = objectArg<SMTOption const>(env, self, nullOption);
    return o != nullptr && o->isEmpty();
}

TLSK_JNI_ENTRY(jstring, SMTOption_1toString)(JNIEnv* env, jclass, jlong self, jobject) {
    auto const* o = objectArg<SMTOption const>(env, self, nullOption);
    std::string text;
    if (o == nullptr || !standardFamily(env, [&] { text = o->toString(); })) return nullptr;
    return newJavaString(env, text);
}

TLSK_JNI_ENTRY(void, delete_1SMTOption)(JNIEnv*, jclass, jlong self) { delete fromHandle<SMTOption>(self); }

// ---- SMTConfig ----

TLSK_JNI_ENTRY(jlong, new_1SMTConfig_1_1SWIG_10)(JNIEnv* env, jclass) {
    SMTConfig* c = nullptr;
    return standardFamily(env, [&] { c = new SMTConfig(); }) ? toHandle(c) : 0;
}

// The argument is taken over and deleted on return, also when the move fails.
TLSK_JNI_ENTRY(jlong, new_1SMTConfig_1_1SWIG_11)(JNIEnv* env, jclass, jlong jother, jobject) {
    auto* other = objectArg<SMTConfig>(env, jother, "tallisk::SMTConfig && is null");
    if (other == nullptr) return 0;
    std::unique_ptr<SMTConfig> owned(other);
    SMTConfig* c = nullptr;
    return standardFamily(env, [&] { c = new SMTConfig(std::move(*owned)); }) ? toHandle(c) : 0;
}

TLSK_JNI_ENTRY(void, delete_1SMTConfig)(JNIEnv*, jclass, jlong self) { delete fromHandle<SMTConfig>(self); }

// A refusal of setOption is raised with its text, as every failure of the
// standard family is.
TLSK_JNI_ENTRY(void, SMTConfig_1setOption)
(JNIEnv* env, jclass, jlong self, jobject, jstring jname, jlong jvalue, jobject) {
    auto* c = objectArg<SMTConfig>(env, self, nullConfig);
    if (c == nullptr) return;
    JavaChars name(env, jname);
    if (name.failed()) return;
    auto const* value = objectArg<SMTOption const>(env, jvalue, "tallisk::SMTOption & is null");
    if (value == nullptr) return;
    standardFamily(env, [&] {
        char const* message = nullptr;
        if (!c->setOption(name.get(), *value, message)) throw std::runtime_error(message);
    });
}

TLSK_JNI_ENTRY(void, SMTConfig_1setProduceProofs)(JNIEnv* env, jclass, jlong self, jobject) {
    if (auto* c = objectArg<SMTConfig>(env, self, nullConfig)) standardFamily(env, [&] { c->setProduceProofs(); });
}

TLSK_JNI_ENTRY(jboolean, SMTConfig_1produce_1unsat_1cores)(JNIEnv* env, jclass, jlong self, jobject) {
    return configQuery(env, self, &SMTConfig::produce_unsat_cores);
}

TLSK_JNI_ENTRY(jboolean, SMTConfig_1minimal_1unsat_1cores)(JNIEnv* env, jclass, jlong self, jobject) {
    return configQuery(env, self, &SMTConfig::minimal_unsat_cores);
}

TLSK_JNI_ENTRY(jboolean, SMTConfig_1print_1cores_1full)(JNIEnv* env, jclass, jlong self, jobject) {
    return configQuery(env, self, &SMTConfig::print_cores_full);
}

TLSK_JNI_ENTRY(jboolean, SMTConfig_1produce_1proof)(JNIEnv* env, jclass, jlong self, jobject) {
    return configQuery(env, self, &SMTConfig::produce_proof);
}

// ---- process-wide keyword texts ----

TLSK_JNI_ENTRY(void, SMTConfig_1o_1produce_1unsat_1cores_1set)(JNIEnv* env, jclass, jstring text) {
    replaceKeyword(env, text, SMTConfig::o_produce_unsat_cores);
}
TLSK_JNI_ENTRY(void, SMTConfig_1o_1minimal_1unsat_1cores_1set)(JNIEnv* env, jclass, jstring text) {
    replaceKeyword(env, text, SMTConfig::o_minimal_unsat_cores);
}
TLSK_JNI_ENTRY(void, SMTConfig_1o_1print_1cores_1full_1set)(JNIEnv* env, jclass, jstring text) {
    replaceKeyword(env, text, SMTConfig::o_print_cores_full);
}

TLSK_JNI_ENTRY(jstring, SMTConfig_1o_1produce_1unsat_1cores_1get)(JNIEnv* env, jclass) {
    return newJavaString(env, SMTConfig::o_produce_unsat_cores);
}
TLSK_JNI_ENTRY(jstring, SMTConfig_1o_1minimal_1unsat_1cores_1get)(JNIEnv* env, jclass) {
    return newJavaString(env, SMTConfig::o_minimal_unsat_cores);
}
TLSK_JNI_ENTRY(jstring, SMTConfig_1o_1print_1cores_1full_1get)(JNIEnv* env, jclass) {
    return newJavaString(env, SMTConfig::o_print_cores_full);
}
