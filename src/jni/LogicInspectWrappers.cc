// Entries of Logic that classify terms, read sorts, symbols and records, and
// print. The records are lent out (they live in the logic's stores).
#include "jni/JniLogic.h"

using namespace tallisk;
using namespace tallisk::jni;

namespace {

// The value op(logic, s) for a sort handle, in the standard family.
template <class R, class Op> bool onSort(JNIEnv* env, jlong self, jlong js, Op&& op, R& result) {
    // The logic is resolved first because sortArg needs it to judge the sort handle. The short
    // circuit in the test below keeps *logic from being evaluated when the logic handle was
    // refused.
    Logic* logic = logicArg<Logic>(env, self);
    SRef s;
    if (logic == nullptr || !sortArg(env, *logic, js, s)) return false;
    // result is assigned once op has returned, so an exception from op leaves the caller's initial
    // value in place. A false return tells the caller to ignore result and answer 0, as both users
    // of this helper do.
    return standardFamily(env, [&] { result = op(*logic, s); });
}

// Common tail of the printing entries. ok carries the outcome of the caller's argument checks, and
// op must not run when it is false, since the callers' lambdas dereference a logic that may then
// be null. The text is built inside standardFamily and the Java string is made afterwards, so a
// failed print yields null and no partial text.
template <class Op> jstring printed(JNIEnv* env, bool ok, Op&& op) {
    std::string text;
    if (!ok || !standardFamily(env, [&] { text = op(); })) return nullptr;
    return newJavaString(env, text);
}

} // namespace

// ---- predicates ----

#define TLSK_LOGIC_PREDICATE(entry, method)                                                                            \
    TLSK_JNI_ENTRY(jboolean, entry)(JNIEnv * env, jclass, jlong self, jobject, jlong t, jobject) {                     \
        return termPredicate<Logic>(env, self, t, [](Logic const& l, PTRef x) { return l.method(x); });                \
    }

// Each use expands to one complete entry. The two arguments differ because JNI spells an
// underscore as _1, so Logic_1isEquality is Logic_isEquality on the Java side while the second
// argument is the C++ method. The lambda takes a Logic const&, so a method added to this list must
// be callable on a const logic.
TLSK_LOGIC_PREDICATE(Logic_1isEquality, isEquality)
TLSK_LOGIC_PREDICATE(Logic_1isDisequality, isDisequality)
TLSK_LOGIC_PREDICATE(Logic_1isIte, isIte)
TLSK_LOGIC_PREDICATE(Logic_1isConstant, isConstant)
TLSK_LOGIC_PREDICATE(Logic_1isVar, isVar)
TLSK_LOGIC_PREDICATE(Logic_1isUF, isUF)
TLSK_LOGIC_PREDICATE(Logic_1isAnd, isAnd)
TLSK_LOGIC_PREDICATE(Logic_1isOr, isOr)
TLSK_LOGIC_PREDICATE(Logic_1isNot, isNot)
TLSK_LOGIC_PREDICATE(Logic_1isXor, isXor)
TLSK_LOGIC_PREDICATE(Logic_1isImplies, isImplies)
TLSK_LOGIC_PREDICATE(Logic_1isTrue, isTrue)
TLSK_LOGIC_PREDICATE(Logic_1isFalse, isFalse)
TLSK_LOGIC_PREDICATE(Logic_1isIff, isIff)
TLSK_LOGIC_PREDICATE(Logic_1isArrayStore, isArrayStore)
TLSK_LOGIC_PREDICATE(Logic_1isArraySelect, isArraySelect)

#undef TLSK_LOGIC_PREDICATE

// A comparison of handles: any value may be asked about.
TLSK_JNI_ENTRY(jboolean, Logic_1isSortBool)(JNIEnv* env, jclass, jlong self, jobject, jlong js, jobject) {
    Logic* logic = logicArg<Logic>(env, self);
    SRef s;
    // refArg takes the place of the sortArg used by the other sort entries: nothing is looked up
    // under s, so s need not be a sort of this logic.
    if (logic == nullptr || !refArg(env, js, nullSRef, s)) return false;
    bool answer = false;
    // The result of the call and the answer are joined by &&, so a failed call and a sort that is
    // not the Boolean one both give false.
    return standardFamily(env, [&] { answer = s == logic->getSort_bool(); }) && answer;
}

TLSK_JNI_ENTRY(jboolean, Logic_1isArraySort)(JNIEnv* env, jclass, jlong self, jobject, jlong js, jobject) {
    Logic* logic = logicArg<Logic>(env, self);
    SRef s;
    // isArraySort is called without standardFamily, so the order of the chain matters: a null
    // logic or a refused sort ends at false before the method is reached.
    return logic != nullptr && sortArg(env, *logic, js, s) && logic->isArraySort(s);
}

// ---- accessors ----

TLSK_JNI_ENTRY(jlong, Logic_1getSortDefinition)(JNIEnv* env, jclass, jlong self, jobject, jlong js, jobject) {
    // The lambda takes the address of what getSortDefinition refers to, and toHandle passes that
    // address on without a copy. This works only while getSortDefinition returns a reference; the
    // address of a returned temporary could not be taken.
    Sort const* sort = nullptr;
    return onSort(
               env, self, js, [](Logic& l, SRef s) { return &l.getSortDefinition(s); }, sort)
               ? toHandle(sort)
               : 0;
}

TLSK_JNI_ENTRY(jlong, Logic_1getSortSymbol)(JNIEnv* env, jclass, jlong self, jobject, jlong jss, jobject) {
    Logic* logic = logicArg<Logic>(env, self);
    SSymRef ss;
    if (logic == nullptr || !sortSymbolArg(env, *logic, jss, ss)) return 0;
    // Starts as null and is filled inside the lambda, so the pointer is turned into a handle only
    // after the lookup has succeeded.
    SortSymbol const* record = nullptr;
    return standardFamily(env, [&] { record = &logic->getSortSymbol(ss); }) ? toHandle(record) : 0;
}

TLSK_JNI_ENTRY(jlong, Logic_1getSym)(JNIEnv* env, jclass, jlong self, jobject, jlong jf, jobject) {
    Logic* logic = logicArg<Logic>(env, self);
    SymRef f;
    if (logic == nullptr || !symbolArg(env, *logic, jf, f, nullSymRefConst)) return 0;
    // The lookup relies on symbolArg having accepted f above, and the address of the record is
    // lent as it is, without a copy.
    return toHandle(&logic->getSym(f));
}

TLSK_JNI_ENTRY(jlong, Logic_1getPterm)(JNIEnv* env, jclass, jlong self, jobject, jlong jt, jobject) {
    Logic* logic = logicArg<Logic>(env, self);
    PTRef t;
    // UndefTerm::Refused, because a record is about to be read for t. The printers further down
    // use UndefTerm::Passed and leave the undefined term to the logic.
    if (logic == nullptr || !termArg(env, *logic, jt, t, UndefTerm::Refused, nullPTRefConst)) return 0;
    Pterm const* record = nullptr;
    return standardFamily(env, [&] { record = &logic->getPterm(t); }) ? toHandle(record) : 0;
}

TLSK_JNI_ENTRY(jlong, Logic_1getSortRef)(JNIEnv* env, jclass, jlong self, jobject, jlong jt, jobject) {
    Logic* logic = logicArg<Logic>(env, self);
    PTRef t;
    if (logic == nullptr || !termArg(env, *logic, jt, t, UndefTerm::Refused)) return 0;
    SRef s = SRef::Undef;
    // An SRef is a small reference value and not a store record, so it is copied into a new cell
    // that the host owns and frees through delete_SRef. Compare Logic_getPterm, which lends a
    // pointer into the store and allocates nothing.
    return standardFamily(env, [&] { s = logic->getSortRef(t); }) ? newObject<SRef>(env, s) : 0;
}

TLSK_JNI_ENTRY(jlong, Logic_1getSymRef)(JNIEnv* env, jclass, jlong self, jobject, jlong jt, jobject) {
    Logic* logic = logicArg<Logic>(env, self);
    PTRef t;
    if (logic == nullptr || !termArg(env, *logic, jt, t, UndefTerm::Refused, nullPTRefConst)) return 0;
    SymRef f = SymRef::Undef;
    // As with the sort above, the symbol reference goes into a cell of its own, freed through
    // delete_SymRef. The symbol's record is obtained separately, by passing this cell to
    // Logic_getSym.
    return standardFamily(env, [&] { f = logic->getSymRef(t); }) ? newObject<SymRef>(env, f) : 0;
}

TLSK_JNI_ENTRY(jlong, Logic_1getSort_1bool)(JNIEnv* env, jclass, jlong self, jobject) {
    Logic* logic = logicArg<Logic>(env, self);
    SRef s = SRef::Undef;
    // && binds tighter than ?:, so the whole conjunction is the condition: with a null logic the
    // lambda does not run and the entry returns 0.
    return logic != nullptr && standardFamily(env, [&] { s = logic->getSort_bool(); }) ? newObject<SRef>(env, s) : 0;
}

TLSK_JNI_ENTRY(jlong, Logic_1getTerm_1true)(JNIEnv* env, jclass, jlong self, jobject) {
    Logic* logic = logicArg<Logic>(env, self);
    PTRef t = PTRef::Undef;
    // Each successful call makes a new cell, which the host must free separately. Two handles to
    // the same term therefore differ as numbers, and terms have to be compared by the values in
    // their cells.
    return logic != nullptr && standardFamily(env, [&] { t = logic->getTerm_true(); }) ? newObject<PTRef>(env, t) : 0;
}

TLSK_JNI_ENTRY(jlong, Logic_1getTerm_1false)(JNIEnv* env, jclass, jlong self, jobject) {
    Logic* logic = logicArg<Logic>(env, self);
    PTRef t = PTRef::Undef;
    return logic != nullptr && standardFamily(env, [&] { t = logic->getTerm_false(); }) ? newObject<PTRef>(env, t) : 0;
}

TLSK_JNI_ENTRY(jlong, Logic_1getArraySort)
(JNIEnv* env, jclass, jlong self, jobject, jlong jindex, jobject, jlong jelement, jobject) {
    Logic* logic = logicArg<Logic>(env, self);
    SRef index;
    SRef element;
    // The operands are tested from left to right, so when both sorts are bad the index sort stops
    // the entry and the element sort is not examined.
    if (logic == nullptr || !sortArg(env, *logic, jindex, index) || !sortArg(env, *logic, jelement, element)) return 0;
    SRef s = SRef::Undef;
    return standardFamily(env, [&] { s = logic->getArraySort(index, element); }) ? newObject<SRef>(env, s) : 0;
}

TLSK_JNI_ENTRY(jlong, Logic_1getDefaultValue)(JNIEnv* env, jclass, jlong self, jobject, jlong js, jobject) {
    PTRef t = PTRef::Undef;
    // Uses the same helper as Logic_getSortDefinition but a different way out: the result is a
    // reference value, so newObject copies it into a cell the host owns, where the definition's
    // address was merely lent.
    return onSort(
               env, self, js, [](Logic& l, SRef s) { return l.getDefaultValuePTRef(s); }, t)
               ? newObject<PTRef>(env, t)
               : 0;
}

// ---- printers ----

TLSK_JNI_ENTRY(jstring, Logic_1printSort)(JNIEnv* env, jclass, jlong self, jobject, jlong js, jobject) {
    Logic* logic = logicArg<Logic>(env, self);
    SRef s;
    // The checks are folded into ok instead of returning early because printed turns a false into
    // the null string. The lambda below may capture a null logic, which does no harm as it is then
    // not called.
    bool const ok = logic != nullptr && sortArg(env, *logic, js, s);
    return printed(env, ok, [&] { return logic->printSort(s); });
}

TLSK_JNI_ENTRY(jstring, Logic_1dumpWithLets)(JNIEnv* env, jclass, jlong self, jobject, jlong jt, jobject) {
    Logic* logic = logicArg<Logic>(env, self);
    PTRef t;
    // The undefined term is let through, so dumpWithLets decides what is printed or raised for it.
    bool const ok = logic != nullptr && termArg(env, *logic, jt, t, UndefTerm::Passed);
    return printed(env, ok, [&] { return logic->dumpWithLets(t); });
}

TLSK_JNI_ENTRY(jstring, Logic_1protectName)(JNIEnv* env, jclass, jlong self, jobject, jlong jf, jobject) {
    Logic* logic = logicArg<Logic>(env, self);
    SymRef f;
    // Here the symbol has to belong to the logic, as protectName is asked about the symbol itself
    // and not about a free piece of text.
    bool const ok = logic != nullptr && symbolArg(env, *logic, jf, f);
    return printed(env, ok, [&] { return logic->protectName(f); });
}

TLSK_JNI_ENTRY(jstring, Logic_1pp)(JNIEnv* env, jclass, jlong self, jobject, jlong jt, jobject) {
    Logic* logic = logicArg<Logic>(env, self);
    PTRef t;
    bool const ok = logic != nullptr && termArg(env, *logic, jt, t, UndefTerm::Passed);
    return printed(env, ok, [&] { return logic->pp(t); });
}

TLSK_JNI_ENTRY(jstring, Logic_1getSymName)(JNIEnv* env, jclass, jlong self, jobject, jlong jf, jobject) {
    Logic* logic = logicArg<Logic>(env, self);
    SymRef f;
    if (logic == nullptr || !symbolArg(env, *logic, jf, f, nullSymRefConst)) return nullptr;
    // The name goes straight into newJavaString, without the intermediate string and
    // standardFamily call that printed uses. The check of f above is what this lookup depends on.
    return newJavaString(env, logic->getSymName(f));
}
