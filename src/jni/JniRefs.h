// Checks of the reference values the host passes to the entries of a logic.
//
// A reference cell crosses as a heap address, but its 32-bit value is the
// host's to write (PTRef_x_set), so it may name nothing: an offset past the
// end of a store, or one inside another record. The logic's operations take
// most values on trust and would read their stores out of bounds, so the
// entries test each value against the receiver's stores first and refuse one
// that is not the start of a record with IllegalArgumentException. The tests
// read only words that lie inside the store: a term handle must have its id
// word in the arena and be the term of that id; sort, symbol and sort-symbol
// handles are searched for in the store's list of records, which creation
// order keeps sorted by offset.
#pragma once

#include "jni/JniRuntime.h"
#include "terms/Logic.h"

#include <vector>

namespace tallisk::jni {

// Whether the value starts a record of the logic's stores.
bool isTermOf(Logic const& logic, PTRef t);
bool isSortOf(Logic const& logic, SRef s);
bool isSymbolOf(Logic const& logic, SymRef f);
bool isSortSymbolOf(Logic const& logic, SSymRef s);

// Whether PTRef::Undef passes: the logic's constructors answer it (or refuse
// it) themselves; its predicates and accessors would read the store with it.
enum class UndefTerm { Refused, Passed };

// Null-check texts of the references passed by value.
inline constexpr char const* nullPTRef = "Attempt to dereference null tallisk::PTRef";
inline constexpr char const* nullPTRefConst = "Attempt to dereference null tallisk::PTRef const";
inline constexpr char const* nullSRef = "Attempt to dereference null tallisk::SRef";
inline constexpr char const* nullSymRef = "Attempt to dereference null tallisk::SymRef";
inline constexpr char const* nullSymRefConst = "Attempt to dereference null tallisk::SymRef const";
inline constexpr char const* nullSSymRef = "Attempt to dereference null tallisk::SSymRef";
inline constexpr char const* nullVectorPTRef = "std::vector< tallisk::PTRef > const & is null";
inline constexpr char const* nullVectorSRef = "std::vector< tallisk::SRef > const & is null";

// Raise IllegalArgumentException naming the value.
void raiseNotATerm(JNIEnv* env, PTRef t) noexcept;
void raiseNotASort(JNIEnv* env, SRef s) noexcept;
void raiseNotASymbol(JNIEnv* env, SymRef f) noexcept;
void raiseNotASortSymbol(JNIEnv* env, SSymRef s) noexcept;

// A term handle h of the logic: null raises code 7 with nullText, a value
// naming no term IllegalArgumentException. False when the entry must return.
inline bool termArg(JNIEnv* env, Logic const& logic, jlong h, PTRef& out, UndefTerm undef,
                    char const* nullText = nullPTRef) noexcept {
    if (!refArg(env, h, nullText, out)) return false;
    if ((undef == UndefTerm::Passed && out == PTRef::Undef) || isTermOf(logic, out)) return true;
    raiseNotATerm(env, out);
    return false;
}

inline bool sortArg(JNIEnv* env, Logic const& logic, jlong h, SRef& out) noexcept {
    if (!refArg(env, h, nullSRef, out)) return false;
    if (isSortOf(logic, out)) return true;
    raiseNotASort(env, out);
    return false;
}

inline bool symbolArg(JNIEnv* env, Logic const& logic, jlong h, SymRef& out,
                      char const* nullText = nullSymRef) noexcept {
    if (!refArg(env, h, nullText, out)) return false;
    if (isSymbolOf(logic, out)) return true;
    raiseNotASymbol(env, out);
    return false;
}

inline bool sortSymbolArg(JNIEnv* env, Logic const& logic, jlong h, SSymRef& out) noexcept {
    if (!refArg(env, h, nullSSymRef, out)) return false;
    if (isSortSymbolOf(logic, out)) return true;
    raiseNotASortSymbol(env, out);
    return false;
}

// A VectorPTRef argument whose elements must be terms of the logic
// (PTRef::Undef passes, as for the constructors' single terms). Answers the
// vector, or null when the entry must return.
std::vector<PTRef> const* termsArg(JNIEnv* env, Logic const& logic, jlong h) noexcept;
// A VectorSRef argument whose elements must be sorts of the logic.
std::vector<SRef> const* sortsArg(JNIEnv* env, Logic const& logic, jlong h) noexcept;

// The elements in order, as the list the logic's operations take. Throws
// OutOfMemoryException when it cannot grow (called inside the family guard).
template <class R> vec<R> toVec(std::vector<R> const& v) { return vec<R>(v); }

} // namespace tallisk::jni
