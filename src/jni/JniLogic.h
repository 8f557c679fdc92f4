// The shapes shared by the entries of Logic and ArithLogic: a receiver,
// up to three term arguments or one list of terms, one call of the logic in
// the standard family, and the result as a new cell or a Java boolean.
// L is the receiver's class; its null text names it.
#pragma once

#include "arith/ArithLogic.h"
#include "jni/JniRefs.h"
#include "jni/JniRuntime.h"
#include "terms/Logic.h"

#include <utility>

namespace tallisk::jni {

template <class L> struct LogicReceiver;
template <> struct LogicReceiver<Logic> {
    static constexpr char const* nullText = "Attempt to dereference null tallisk::Logic";
};
template <> struct LogicReceiver<ArithLogic> {
    static constexpr char const* nullText = "Attempt to dereference null tallisk::ArithLogic";
};

template <class L> inline L* logicArg(JNIEnv* env, jlong self) noexcept {
    return objectArg<L>(env, self, LogicReceiver<L>::nullText);
}

template <class Op, class L, std::size_t... I>
PTRef applyToTerms(Op& op, L& logic, PTRef const* terms, std::index_sequence<I...>) {
    return op(logic, terms[I]...);
}

// A new cell of the term op(logic, a...) for the term handles given, checked
// in order; undef tells whether PTRef::Undef passes to op.
template <class L, class Op, class... H>
jlong termFromTerms(JNIEnv* env, jlong self, UndefTerm undef, Op&& op, H... handles) noexcept {
    L* logic = logicArg<L>(env, self);
    if (logic == nullptr) return 0;
    PTRef terms[sizeof...(H)];
    jlong const hs[] = {handles...};
    for (std::size_t i = 0; i < sizeof...(H); i++)
        if (!termArg(env, *logic, hs[i], terms[i], undef)) return 0;
    PTRef result = PTRef::Undef;
    bool const done =
        standardFamily(env, [&] { result = applyToTerms(op, *logic, terms, std::index_sequence_for<H...>{}); });
    return done ? newObject<PTRef>(env, result) : 0;
}

// A new cell of the term op(logic, list) for a VectorPTRef handle; the list
// is converted inside the family guard.
template <class L, class Op> jlong termFromList(JNIEnv* env, jlong self, jlong list, Op&& op) noexcept {
    L* logic = logicArg<L>(env, self);
    if (logic == nullptr) return 0;
    auto const* terms = termsArg(env, *logic, list);
    if (terms == nullptr) return 0;
    PTRef result = PTRef::Undef;
    bool const done = standardFamily(env, [&] { result = op(*logic, toVec(*terms)); });
    return done ? newObject<PTRef>(env, result) : 0;
}

// The answer of the predicate op(logic, t) for a term handle; the term must
// name a term of the logic, since the predicates read its record.
template <class L, class Op>
jboolean termPredicate(JNIEnv* env, jlong self, jlong jt, Op&& op, char const* nullText = nullPTRef) noexcept {
    L* logic = logicArg<L>(env, self);
    PTRef t;
    if (logic == nullptr || !termArg(env, *logic, jt, t, UndefTerm::Refused, nullText)) return false;
    bool answer = false;
    return standardFamily(env, [&] { answer = op(*logic, t); }) && answer;
}

// A new cell of the value op(logic) that needs no argument and raises nothing.
template <class L, class R, class Op> jlong constantOf(JNIEnv* env, jlong self, Op&& op) noexcept {
    L* logic = logicArg<L>(env, self);
    return logic == nullptr ? 0 : newObject<R>(env, op(*logic));
}

} // namespace tallisk::jni
