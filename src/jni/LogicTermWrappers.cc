// Entries of Logic that build terms, declare sorts and symbols, parse
// formulas and create or destroy logics.
#include "jni/JniLogic.h"

#include <memory>

using namespace tallisk;
using namespace tallisk::jni;

namespace {

// The entries that take a name as const char*: the logic's variable and
// constant constructors cannot take a null name, so a null Java string is
// refused as for string parameters.
jlong namedTerm(JNIEnv* env, jlong self, jlong jsort, jstring jname, bool interpreted, bool constant) {
    Logic* logic = logicArg<Logic>(env, self);
    SRef sort;
    // The sort is settled before the name's characters are fetched, so a refused sort costs no
    // access to the Java string.
    if (logic == nullptr || !sortArg(env, *logic, jsort, sort)) return 0;
    // name has to stay in scope until the logic call is done, because name.get() lends a pointer
    // to characters that this object manages.
    JavaChars name(env, jname);
    if (!nonNullChars(env, name)) return 0;
    PTRef t = PTRef::Undef;
    // constant is tested first and mkConst takes no interpreted flag, so interpreted matters for
    // variables alone. Logic_mkConst passes false for it merely to fill the parameter.
    bool const done = standardFamily(
        env, [&] { t = constant ? logic->mkConst(sort, name.get()) : logic->mkVar(sort, name.get(), interpreted); });
    return done ? newObject<PTRef>(env, t) : 0;
}

// A symbol with an argument list (mkUninterpFun, insertTerm).
template <class Op> jlong application(JNIEnv* env, jlong self, jlong jsym, jlong jargs, bool undefSymbol, Op&& op) {
    Logic* logic = logicArg<Logic>(env, self);
    SymRef f;
    // refArg reads the reference without asking whether the logic knows it. Membership is tested
    // in the next step, so that the undefined symbol can be let through for one of the two
    // callers.
    if (logic == nullptr || !refArg(env, jsym, nullSymRef, f)) return 0;
    // With undefSymbol true and f undefined, the first operand is false and isSymbolOf is not
    // asked, so f reaches op. With undefSymbol false, the undefined symbol goes through isSymbolOf
    // like any other value.
    if (!(undefSymbol && f == SymRef::Undef) && !isSymbolOf(*logic, f)) {
        raiseNotASymbol(env, f);
        return 0;
    }
    // args points to the host's own list and is const. op receives the separate vec that toVec
    // makes from it, so op may consume its argument while the host's list stays unchanged.
    auto const* args = termsArg(env, *logic, jargs);
    if (args == nullptr) return 0;
    PTRef t = PTRef::Undef;
    // toVec runs inside the lambda, so an allocation failure during the copy is handled by
    // standardFamily just like a failure of op.
    return standardFamily(env, [&] { t = op(*logic, f, toVec(*args)); }) ? newObject<PTRef>(env, t) : 0;
}

// Whether the template's formals and body are terms of the logic (the
// default template, without formals, may keep its undefined body).
bool templateOf(JNIEnv* env, Logic const& logic, TemplateFunction const& tf) {
    // Stops at the first formal that is not a term of the logic, so one failure is raised even if
    // several formals are foreign.
    for (PTRef t : tf.getArgs()) {
        if (!isTermOf(logic, t)) {
            raiseNotATerm(env, t);
            return false;
        }
    }
    PTRef const body = tf.getBody();
    // With no formals and an undefined body the first half is true and the template passes. With
    // one formal and an undefined body the first half is false, and the body must then satisfy
    // isTermOf like any other.
    if ((body == PTRef::Undef && tf.getArgs().size() == 0) || isTermOf(logic, body)) return true;
    raiseNotATerm(env, body);
    return false;
}

} // namespace

// ---- from term handles ----

TLSK_JNI_ENTRY(jlong, Logic_1mkAnd_1_1SWIG_10)
(JNIEnv* env, jclass, jlong self, jobject, jlong a, jobject, jlong b, jobject) {
    // In JNI names _1 stands for an underscore, so mkAnd_1_1SWIG_10 is mkAnd__SWIG_0, overload 0
    // and not 10. termFromTerms matches the handles at the end of the call to the lambda's PTRef
    // parameters in order: a becomes x and b becomes y. UndefTerm::Passed leaves an undefined
    // operand for the logic to deal with.
    return termFromTerms<Logic>(
        env, self, UndefTerm::Passed, [](Logic& l, PTRef x, PTRef y) { return l.mkAnd(x, y); }, a, b);
}

TLSK_JNI_ENTRY(jlong, Logic_1mkOr_1_1SWIG_10)
(JNIEnv* env, jclass, jlong self, jobject, jlong a, jobject, jlong b, jobject) {
    return termFromTerms<Logic>(
        env, self, UndefTerm::Passed, [](Logic& l, PTRef x, PTRef y) { return l.mkOr(x, y); }, a, b);
}

TLSK_JNI_ENTRY(jlong, Logic_1mkXor)(JNIEnv* env, jclass, jlong self, jobject, jlong a, jobject, jlong b, jobject) {
    return termFromTerms<Logic>(
        env, self, UndefTerm::Passed, [](Logic& l, PTRef x, PTRef y) { return l.mkXor(x, y); }, a, b);
}

TLSK_JNI_ENTRY(jlong, Logic_1mkImpl_1_1SWIG_10)
(JNIEnv* env, jclass, jlong self, jobject, jlong a, jobject, jlong b, jobject) {
    // Implication is not symmetric, so a and b must stay in this order. Swapping them would still
    // compile, since both are plain term references.
    return termFromTerms<Logic>(
        env, self, UndefTerm::Passed, [](Logic& l, PTRef x, PTRef y) { return l.mkImpl(x, y); }, a, b);
}

TLSK_JNI_ENTRY(jlong, Logic_1mkEq_1_1SWIG_10)
(JNIEnv* env, jclass, jlong self, jobject, jlong a, jobject, jlong b, jobject) {
    return termFromTerms<Logic>(
        env, self, UndefTerm::Passed, [](Logic& l, PTRef x, PTRef y) { return l.mkEq(x, y); }, a, b);
}

TLSK_JNI_ENTRY(jlong, Logic_1mkNot)(JNIEnv* env, jclass, jlong self, jobject, jlong a, jobject) {
    // The number of handles after the lambda has to equal the number of its PTRef parameters, here
    // one.
    return termFromTerms<Logic>(
        env, self, UndefTerm::Passed, [](Logic& l, PTRef x) { return l.mkNot(x); }, a);
}

TLSK_JNI_ENTRY(jlong, Logic_1mkIte)
(JNIEnv* env, jclass, jlong self, jobject, jlong c, jobject, jlong t, jobject, jlong e, jobject) {
    // The handles are the condition, the then branch and the else branch, in that order. All three
    // have the same C++ type, so the compiler would not notice an exchange of the branches.
    return termFromTerms<Logic>(
        env, self, UndefTerm::Passed, [](Logic& l, PTRef x, PTRef y, PTRef z) { return l.mkIte(x, y, z); }, c, t, e);
}

TLSK_JNI_ENTRY(jlong, Logic_1mkDistinct_1_1SWIG_11)
(JNIEnv* env, jclass, jlong self, jobject, jlong a, jobject, jlong b, jobject) {
    return termFromTerms<Logic>(
        env, self, UndefTerm::Passed,
        [](Logic& l, PTRef x, PTRef y) {
            // The pair is packed into a two-element vec, and the list operation does the work, the
            // same one that overload 0 calls. Note that the numbering is the reverse of mkAnd: for
            // mkDistinct the pair is overload 1 and the list is overload 0.
            return l.mkDistinct(vec<PTRef>{x, y});
        },
        a, b);
}

TLSK_JNI_ENTRY(jlong, Logic_1mkStore)
(JNIEnv* env, jclass, jlong self, jobject, jlong a, jobject, jlong i, jobject, jlong v, jobject) {
    return termFromTerms<Logic>(
        env, self, UndefTerm::Passed,
        [](Logic& l, PTRef x, PTRef y, PTRef z) {
            // The logic takes the operands by position in the vec: the array first, then the
            // index, then the value to be stored. The braces keep the order of the lambda's
            // parameters.
            return l.mkStore(vec<PTRef>{x, y, z});
        },
        a, i, v);
}

TLSK_JNI_ENTRY(jlong, Logic_1mkSelect)(JNIEnv* env, jclass, jlong self, jobject, jlong a, jobject, jlong i, jobject) {
    return termFromTerms<Logic>(
        env, self, UndefTerm::Passed,
        [](Logic& l, PTRef x, PTRef y) {
            // Position again carries the meaning: the array comes first and the index second.
            return l.mkSelect(vec<PTRef>{x, y});
        },
        a, i);
}

// ---- from lists ----

TLSK_JNI_ENTRY(jlong, Logic_1mkAnd_1_1SWIG_11)(JNIEnv* env, jclass, jlong self, jobject, jlong list, jobject) {
    // ts has a name and is therefore an lvalue inside the lambda, even though its type is an
    // rvalue reference. Without std::move the vec would not be handed over to mkAnd as an rvalue.
    // The other list entries follow the same pattern.
    return termFromList<Logic>(env, self, list, [](Logic& l, vec<PTRef>&& ts) { return l.mkAnd(std::move(ts)); });
}

TLSK_JNI_ENTRY(jlong, Logic_1mkOr_1_1SWIG_11)(JNIEnv* env, jclass, jlong self, jobject, jlong list, jobject) {
    return termFromList<Logic>(env, self, list, [](Logic& l, vec<PTRef>&& ts) { return l.mkOr(std::move(ts)); });
}

TLSK_JNI_ENTRY(jlong, Logic_1mkImpl_1_1SWIG_11)(JNIEnv* env, jclass, jlong self, jobject, jlong list, jobject) {
    // For an implication the order of the elements in the list is part of the meaning, so the
    // host's order has to be kept on the way to the logic.
    return termFromList<Logic>(env, self, list, [](Logic& l, vec<PTRef>&& ts) { return l.mkImpl(std::move(ts)); });
}

TLSK_JNI_ENTRY(jlong, Logic_1mkEq_1_1SWIG_11)(JNIEnv* env, jclass, jlong self, jobject, jlong list, jobject) {
    return termFromList<Logic>(env, self, list, [](Logic& l, vec<PTRef>&& ts) { return l.mkEq(std::move(ts)); });
}

TLSK_JNI_ENTRY(jlong, Logic_1mkDistinct_1_1SWIG_10)(JNIEnv* env, jclass, jlong self, jobject, jlong list, jobject) {
    return termFromList<Logic>(env, self, list, [](Logic& l, vec<PTRef>&& ts) { return l.mkDistinct(std::move(ts)); });
}

TLSK_JNI_ENTRY(jlong, Logic_1mkUninterpFun)
(JNIEnv* env, jclass, jlong self, jobject, jlong sym, jobject, jlong list, jobject) {
    // The undefined symbol is the operation's to answer (with the undefined term).
    return application(env, self, sym, list, true,
                       [](Logic& l, SymRef f, vec<PTRef>&& ts) { return l.mkUninterpFun(f, std::move(ts)); });
}

TLSK_JNI_ENTRY(jlong, Logic_1insertTerm)
(JNIEnv* env, jclass, jlong self, jobject, jlong sym, jobject, jlong list, jobject) {
    // The false makes application hold the undefined symbol to the same membership test as any
    // other, whereas mkUninterpFun above passes true.
    return application(env, self, sym, list, false,
                       [](Logic& l, SymRef f, vec<PTRef>&& ts) { return l.insertTerm(f, std::move(ts)); });
}

TLSK_JNI_ENTRY(jlong, Logic_1instantiateFunctionTemplate)
(JNIEnv* env, jclass, jlong self, jobject, jlong jtf, jobject, jlong list, jobject) {
    Logic* logic = logicArg<Logic>(env, self);
    if (logic == nullptr) return 0;
    auto const* tf = objectArg<TemplateFunction const>(env, jtf, "tallisk::TemplateFunction const & is null");
    // new_TemplateFunction accepts formals and a body without being given a logic, so nothing
    // there ties the references to one. They are therefore checked here against the logic that
    // will instantiate the template.
    if (tf == nullptr || !templateOf(env, *logic, *tf)) return 0;
    auto const* args = termsArg(env, *logic, list);
    if (args == nullptr) return 0;
    PTRef t = PTRef::Undef;
    // The template is passed by const reference and remains the host's, and the arguments are
    // copied by toVec, so the same template and list can be used again for another instantiation.
    bool const done = standardFamily(env, [&] { t = logic->instantiateFunctionTemplate(*tf, toVec(*args)); });
    return done ? newObject<PTRef>(env, t) : 0;
}

// ---- names ----

TLSK_JNI_ENTRY(jlong, Logic_1mkVar_1_1SWIG_10)
(JNIEnv* env, jclass, jlong self, jobject, jlong sort, jobject, jstring name, jboolean interpreted) {
    // The last argument picks mkVar over mkConst. The Java boolean is converted to the C++ bool
    // that namedTerm expects.
    return namedTerm(env, self, sort, name, interpreted, false);
}

TLSK_JNI_ENTRY(jlong, Logic_1mkVar_1_1SWIG_11)
(JNIEnv* env, jclass, jlong self, jobject, jlong sort, jobject, jstring name) {
    // The overload without a flag makes an uninterpreted variable: the first false is the
    // interpreted flag, the second selects mkVar.
    return namedTerm(env, self, sort, name, false, false);
}

TLSK_JNI_ENTRY(jlong, Logic_1mkConst)(JNIEnv* env, jclass, jlong self, jobject, jlong sort, jobject, jstring name) {
    return namedTerm(env, self, sort, name, false, true);
}

// A null name passes: the operation refuses it with a standard logic error.
TLSK_JNI_ENTRY(jlong, Logic_1mkBoolVar)(JNIEnv* env, jclass, jlong self, jobject, jstring jname) {
    Logic* logic = logicArg<Logic>(env, self);
    if (logic == nullptr) return 0;
    JavaChars name(env, jname);
    // failed() tells a failed fetch of the characters apart from a null Java string. Only the
    // failure stops the entry here, unlike namedTerm, where nonNullChars refuses the null string
    // as well.
    if (name.failed()) return 0;
    PTRef t = PTRef::Undef;
    return standardFamily(env, [&] { t = logic->mkBoolVar(name.get()); }) ? newObject<PTRef>(env, t) : 0;
}

TLSK_JNI_ENTRY(jlong, Logic_1declareUninterpretedSort)(JNIEnv* env, jclass, jlong self, jobject, jstring jname) {
    Logic* logic = logicArg<Logic>(env, self);
    std::string name;
    // stringArg fills a std::string, so the name no longer depends on the Java string when the
    // logic is called.
    if (logic == nullptr || !stringArg(env, jname, name)) return 0;
    SRef s = SRef::Undef;
    return standardFamily(env, [&] { s = logic->declareUninterpretedSort(name); }) ? newObject<SRef>(env, s) : 0;
}

TLSK_JNI_ENTRY(jlong, Logic_1declareFun)
(JNIEnv* env, jclass, jlong self, jobject, jstring jname, jlong jsort, jobject, jlong jargs, jobject) {
    Logic* logic = logicArg<Logic>(env, self);
    std::string name;
    SRef rsort;
    // Name and result sort are settled before the list of argument sorts is looked at, so a fault
    // in either of them hides one in the list.
    if (logic == nullptr || !stringArg(env, jname, name) || !sortArg(env, *logic, jsort, rsort)) return 0;
    auto const* args = sortsArg(env, *logic, jargs);
    if (args == nullptr) return 0;
    SymRef f = SymRef::Undef;
    // The result is a symbol and not yet a term. To build an application, the host passes this
    // cell with a list of terms to mkUninterpFun or insertTerm.
    return standardFamily(env, [&] { f = logic->declareFun(name, rsort, toVec(*args)); }) ? newObject<SymRef>(env, f)
                                                                                          : 0;
}

// Every failure arrives as IllegalArgumentException.
TLSK_JNI_ENTRY(jlong, Logic_1parseFormula)(JNIEnv* env, jclass, jlong self, jobject, jstring jtext) {
    Logic* logic = logicArg<Logic>(env, self);
    std::string text;
    if (logic == nullptr || !stringArg(env, jtext, text)) return 0;
    PTRef t = PTRef::Undef;
    // parsingFamily takes the place of the usual standardFamily and is what gives this entry its
    // single exception type. text is moved because it is not needed again.
    return parsingFamily(env, [&] { t = logic->parseFormula(std::move(text)); }) ? newObject<PTRef>(env, t) : 0;
}

// ---- lifecycle ----

TLSK_JNI_ENTRY(jlong, new_1Logic_1_1SWIG_10)(JNIEnv* env, jclass, jint type) {
    Logic* logic = nullptr;
    // If the constructor throws, the new expression releases the memory itself and logic keeps its
    // null value, so there is nothing to free by hand.
    return standardFamily(env, [&] { logic = new Logic(static_cast<Logic_t>(type)); }) ? toHandle(logic) : 0;
}

// The argument is taken over and deleted on return, also when the move fails.
TLSK_JNI_ENTRY(jlong, new_1Logic_1_1SWIG_11)(JNIEnv* env, jclass, jlong jother, jobject) {
    auto* other = objectArg<Logic>(env, jother, "tallisk::Logic && is null");
    if (other == nullptr) return 0;
    // Ownership is taken right after the null check, so every later way out frees the old object.
    // The host must drop its handle after this call; passing it to delete_Logic as well would free
    // the object twice.
    std::unique_ptr<Logic> owned(other);
    Logic* logic = nullptr;
    return standardFamily(env, [&] { logic = new Logic(std::move(*owned)); }) ? toHandle(logic) : 0;
}

// A null handle is harmless, since deleting a null pointer does nothing. The record handles lent
// by getSym, getPterm, getSortSymbol and getSortDefinition point into this logic's stores and must
// not be used afterwards.
TLSK_JNI_ENTRY(void, delete_1Logic)(JNIEnv*, jclass, jlong self) { delete fromHandle<Logic>(self); }
