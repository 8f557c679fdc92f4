// Entries of ArithLogic: arithmetic terms, numerals from and to text, the
// arithmetic predicates and constants, and the conversion of a handle to
// its Logic base (the same address: the Logic entries then act on the
// arithmetic logic, virtual operations in their arithmetic version).
#include "foundation/FastRational.h"
#include "jni/JniLogic.h"

#include <memory>

using namespace tallisk;
using namespace tallisk::jni;

namespace {

// Shared by the integer and real numeral entries. A handle or string that cannot be used returns 0
// before any term is made, and the tests run left to right, so the text is not touched when the
// logic is missing.
jlong numeral(JNIEnv* env, jlong self, jstring jtext, bool integer) {
    ArithLogic* logic = logicArg<ArithLogic>(env, self);
    std::string text;
    if (logic == nullptr || !stringArg(env, jtext, text)) return 0;
    PTRef t = PTRef::Undef;
    bool const done = standardFamily(env, [&] {
        // Base ten. Parsing sits inside the lambda with the term's construction, so a throw from
        // either passes through standardFamily, and a failure returns 0 rather than a handle to
        // Undef.
        FastRational const value(text.c_str(), 10);
        t = integer ? logic->mkIntConst(value) : logic->mkRealConst(value);
    });
    return done ? newObject<PTRef>(env, t) : 0;
}

jlong variable(JNIEnv* env, jlong self, jstring jname, bool integer) {
    ArithLogic* logic = logicArg<ArithLogic>(env, self);
    if (logic == nullptr) return 0;
    // name outlives the lambda that reads name.get(), and the null test stands before it, so
    // construction does not start without characters.
    JavaChars name(env, jname);
    if (!nonNullChars(env, name)) return 0;
    PTRef t = PTRef::Undef;
    bool const done =
        standardFamily(env, [&] { t = integer ? logic->mkIntVar(name.get()) : logic->mkRealVar(name.get()); });
    return done ? newObject<PTRef>(env, t) : 0;
}

// Looks at the term's top symbol, not at a sort as the name suggests. The parameter type fixes the
// SymRef form of the member function whose address is passed. getPterm reads the term, so t has to
// be one the logic holds.
bool isSortOfSymbol(ArithLogic const& l, PTRef t, bool (ArithLogic::*test)(SymRef) const) {
    return (l.*test)(l.getPterm(t).symb());
}

} // namespace

// ---- terms ----

TLSK_JNI_ENTRY(jlong, ArithLogic_1mkNeg)(JNIEnv* env, jclass, jlong self, jobject, jlong a, jobject) {
    // An _1 in the entry names is the JNI spelling of an underscore. The unnamed jobject after a
    // handle follows the SWIG convention of passing the Java proxy along, which keeps it from
    // being collected during the call; it has to stay in the signature, as the arguments are
    // matched by position.
    return termFromTerms<ArithLogic>(
        env, self, UndefTerm::Passed, [](ArithLogic& l, PTRef x) { return l.mkNeg(x); }, a);
}

// Pasting the method into a lambda, instead of passing its address, lets the call pick the
// overload taking two PTRef. Each entry name has to match a native method on the Java side, or the
// first call of that method fails to link.
#define TLSK_ARITH_BINARY(entry, method)                                                                               \
    TLSK_JNI_ENTRY(jlong, entry)(JNIEnv * env, jclass, jlong self, jobject, jlong a, jobject, jlong b, jobject) {      \
        return termFromTerms<ArithLogic>(                                                                              \
            env, self, UndefTerm::Passed, [](ArithLogic& l, PTRef x, PTRef y) { return l.method(x, y); }, a, b);       \
    }

TLSK_ARITH_BINARY(ArithLogic_1mkMinus, mkMinus)
TLSK_ARITH_BINARY(ArithLogic_1mkPlus, mkPlus)
TLSK_ARITH_BINARY(ArithLogic_1mkTimes, mkTimes)
TLSK_ARITH_BINARY(ArithLogic_1mkIntDiv, mkIntDiv)
TLSK_ARITH_BINARY(ArithLogic_1mkRealDiv, mkRealDiv)
TLSK_ARITH_BINARY(ArithLogic_1mkMod, mkMod)
TLSK_ARITH_BINARY(ArithLogic_1mkLeq, mkLeq)
TLSK_ARITH_BINARY(ArithLogic_1mkGeq, mkGeq)
TLSK_ARITH_BINARY(ArithLogic_1mkLt, mkLt)
TLSK_ARITH_BINARY(ArithLogic_1mkGt, mkGt)

#undef TLSK_ARITH_BINARY

TLSK_JNI_ENTRY(jlong, ArithLogic_1mkIntVar)(JNIEnv* env, jclass, jlong self, jobject, jstring name) {
    return variable(env, self, name, true);
}

TLSK_JNI_ENTRY(jlong, ArithLogic_1mkRealVar)(JNIEnv* env, jclass, jlong self, jobject, jstring name) {
    return variable(env, self, name, false);
}

// Through the virtual table, so the arithmetic version reads numerals.
TLSK_JNI_ENTRY(jlong, ArithLogic_1mkConst)
(JNIEnv* env, jclass, jlong self, jobject, jlong jsort, jobject, jstring jtext) {
    ArithLogic* logic = logicArg<ArithLogic>(env, self);
    SRef sort;
    if (logic == nullptr || !sortArg(env, *logic, jsort, sort)) return 0;
    JavaChars text(env, jtext);
    if (!nonNullChars(env, text)) return 0;
    PTRef t = PTRef::Undef;
    // The cast makes the lookup of mkConst start in Logic, so a same-named member of ArithLogic
    // cannot hide the form taking a sort and characters.
    bool const done = standardFamily(env, [&] { t = static_cast<Logic&>(*logic).mkConst(sort, text.get()); });
    return done ? newObject<PTRef>(env, t) : 0;
}

// ---- numerals as text ----

TLSK_JNI_ENTRY(jlong, ArithLogic_1mkIntConst)(JNIEnv* env, jclass, jlong self, jobject, jstring text) {
    return numeral(env, self, text, true);
}

TLSK_JNI_ENTRY(jlong, ArithLogic_1mkRealConst)(JNIEnv* env, jclass, jlong self, jobject, jstring text) {
    return numeral(env, self, text, false);
}

TLSK_JNI_ENTRY(jstring, ArithLogic_1getNumConst)(JNIEnv* env, jclass, jlong self, jobject, jlong jt, jobject) {
    ArithLogic* logic = logicArg<ArithLogic>(env, self);
    PTRef t;
    if (logic == nullptr || !termArg(env, *logic, jt, t, UndefTerm::Passed)) return nullptr;
    std::string text;
    // text is declared outside the lambda because the Java string is made after it; a failure
    // returns a null string reference.
    if (!standardFamily(env, [&] { text = logic->getNumConst(t).get_str(); })) return nullptr;
    return newJavaString(env, text);
}

// ---- predicates ----

#define TLSK_ARITH_PREDICATE(entry, method)                                                                            \
    TLSK_JNI_ENTRY(jboolean, entry)(JNIEnv * env, jclass, jlong self, jobject, jlong t, jobject) {                     \
        return termPredicate<ArithLogic>(env, self, t, [](ArithLogic const& l, PTRef x) { return l.method(x); });      \
    }

TLSK_ARITH_PREDICATE(ArithLogic_1isNumConst, isNumConst)
TLSK_ARITH_PREDICATE(ArithLogic_1isIntConst, isIntConst)
TLSK_ARITH_PREDICATE(ArithLogic_1isRealConst, isRealConst)
TLSK_ARITH_PREDICATE(ArithLogic_1isPlus, isPlus)
TLSK_ARITH_PREDICATE(ArithLogic_1isNeg, isNeg)
TLSK_ARITH_PREDICATE(ArithLogic_1isTimes, isTimes)
TLSK_ARITH_PREDICATE(ArithLogic_1isLeq, isLeq)
TLSK_ARITH_PREDICATE(ArithLogic_1isLt, isLt)
TLSK_ARITH_PREDICATE(ArithLogic_1isGeq, isGeq)
TLSK_ARITH_PREDICATE(ArithLogic_1isGt, isGt)

#undef TLSK_ARITH_PREDICATE

TLSK_JNI_ENTRY(jboolean, ArithLogic_1isMinus)(JNIEnv* env, jclass, jlong self, jobject, jlong t, jobject) {
    return termPredicate<ArithLogic>(
        env, self, t, [](ArithLogic const& l, PTRef x) { return isSortOfSymbol(l, x, &ArithLogic::isMinus); });
}

TLSK_JNI_ENTRY(jboolean, ArithLogic_1isMod)(JNIEnv* env, jclass, jlong self, jobject, jlong t, jobject) {
    return termPredicate<ArithLogic>(
        env, self, t, [](ArithLogic const& l, PTRef x) { return isSortOfSymbol(l, x, &ArithLogic::isMod); });
}

// An integer division, or else a real one.
TLSK_JNI_ENTRY(jboolean, ArithLogic_1isDiv)(JNIEnv* env, jclass, jlong self, jobject, jlong t, jobject) {
    return termPredicate<ArithLogic>(env, self, t,
                                     [](ArithLogic const& l, PTRef x) { return l.isIntDiv(x) || l.isRealDiv(x); });
}

// Comparisons of handles: any value may be asked about.
TLSK_JNI_ENTRY(jboolean, ArithLogic_1isSortInt)(JNIEnv* env, jclass, jlong self, jobject, jlong js, jobject) {
    ArithLogic* logic = logicArg<ArithLogic>(env, self);
    SRef s;
    // refArg fills s before isSortInt reads it, as the operands are evaluated left to right, and a
    // failed step answers false. Unlike sortArg in mkConst, refArg is not given the logic to check
    // against.
    return logic != nullptr && refArg(env, js, nullSRef, s) && logic->isSortInt(s);
}

TLSK_JNI_ENTRY(jboolean, ArithLogic_1isSortReal)(JNIEnv* env, jclass, jlong self, jobject, jlong js, jobject) {
    ArithLogic* logic = logicArg<ArithLogic>(env, self);
    SRef s;
    return logic != nullptr && refArg(env, js, nullSRef, s) && logic->isSortReal(s);
}

// ---- constants ----

TLSK_JNI_ENTRY(jlong, ArithLogic_1getSort_1real)(JNIEnv* env, jclass, jlong self, jobject) {
    // The second template argument names the kind of handle returned: SRef for the two sorts,
    // PTRef for the numerals that follow.
    return constantOf<ArithLogic, SRef>(env, self, [](ArithLogic const& l) { return l.getSort_real(); });
}
TLSK_JNI_ENTRY(jlong, ArithLogic_1getSort_1int)(JNIEnv* env, jclass, jlong self, jobject) {
    return constantOf<ArithLogic, SRef>(env, self, [](ArithLogic const& l) { return l.getSort_int(); });
}
TLSK_JNI_ENTRY(jlong, ArithLogic_1getTerm_1IntZero)(JNIEnv* env, jclass, jlong self, jobject) {
    return constantOf<ArithLogic, PTRef>(env, self, [](ArithLogic const& l) { return l.getTerm_IntZero(); });
}
TLSK_JNI_ENTRY(jlong, ArithLogic_1getTerm_1RealZero)(JNIEnv* env, jclass, jlong self, jobject) {
    return constantOf<ArithLogic, PTRef>(env, self, [](ArithLogic const& l) { return l.getTerm_RealZero(); });
}
TLSK_JNI_ENTRY(jlong, ArithLogic_1getTerm_1IntOne)(JNIEnv* env, jclass, jlong self, jobject) {
    return constantOf<ArithLogic, PTRef>(env, self, [](ArithLogic const& l) { return l.getTerm_IntOne(); });
}
TLSK_JNI_ENTRY(jlong, ArithLogic_1getTerm_1RealOne)(JNIEnv* env, jclass, jlong self, jobject) {
    return constantOf<ArithLogic, PTRef>(env, self, [](ArithLogic const& l) { return l.getTerm_RealOne(); });
}
TLSK_JNI_ENTRY(jlong, ArithLogic_1getTerm_1IntMinusOne)(JNIEnv* env, jclass, jlong self, jobject) {
    return constantOf<ArithLogic, PTRef>(env, self, [](ArithLogic const& l) { return l.getTerm_IntMinusOne(); });
}
TLSK_JNI_ENTRY(jlong, ArithLogic_1getTerm_1RealMinusOne)(JNIEnv* env, jclass, jlong self, jobject) {
    return constantOf<ArithLogic, PTRef>(env, self, [](ArithLogic const& l) { return l.getTerm_RealMinusOne(); });
}

// ---- lifecycle ----

// The argument is taken over and deleted on return, also when the move fails.
TLSK_JNI_ENTRY(jlong, new_1ArithLogic)(JNIEnv* env, jclass, jlong jother, jobject) {
    auto* other = objectArg<ArithLogic>(env, jother, "tallisk::ArithLogic && is null");
    if (other == nullptr) return 0;
    // Ownership moves to owned before the construction is tried, so the source is freed on both
    // outcomes. The Java proxy must no longer own it: a later delete_ArithLogic on the same handle
    // would free it twice.
    std::unique_ptr<ArithLogic> owned(other);
    ArithLogic* logic = nullptr;
    // logic is assigned only once the constructor has finished; when that throws, the language
    // releases the new memory and the entry returns 0.
    return standardFamily(env, [&] { logic = new ArithLogic(std::move(*owned)); }) ? toHandle(logic) : 0;
}

// After this, handles obtained through ArithLogic_SWIGUpcast are dead too, since they refer to the
// same object.
TLSK_JNI_ENTRY(void, delete_1ArithLogic)(JNIEnv*, jclass, jlong self) { delete fromHandle<ArithLogic>(self); }

// Makes no object and passes no ownership: the result is a second view of the same logic, to be
// used while the ArithLogic handle lives. The static_cast keeps a null pointer null.
TLSK_JNI_ENTRY(jlong, ArithLogic_1SWIGUpcast)(JNIEnv*, jclass, jlong self) {
    return toHandle(static_cast<Logic*>(fromHandle<ArithLogic>(self)));
}
