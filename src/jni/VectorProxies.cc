// The five vector proxies: std::vector of int, PTRef, SRef, SymRef and of
// VectorInt, fifteen entries each. VectorInt elements cross as Java ints;
// the others cross as handles (a reference cell, or a VectorInt), are stored
// by value, are lent out by doGet and handed over as new objects by doRemove
// and doSet. Index checks compare with the size taken as a 32-bit int.
#include "jni/JniRuntime.h"
#include "terms/SymRef.h"
#include "terms/pterms/PTRef.h"
#include "terms/sorts/SRef.h"

#include <climits>
#include <vector>

namespace tallisk::jni {

namespace {

// Shared by checkIndex, insertAt and removeRange, so that a bad index reads the same from
// whichever entry it was raised.
char const* const indexOutOfRange = "vector index out of range";

// The texts of one proxy's null checks.
struct ProxyTexts {
    char const* receiver; // the proxy itself
    char const* copy;     // the vector copied by new_P__SWIG_1
    char const* count;    // the value of new_P__SWIG_2
    char const* element;  // the value of doAdd and doSet
};

// Brings the size to the signed type of a jint before the two are compared. Compared directly with
// a std::size_t, a negative index would be converted to a huge unsigned number. The cast keeps the
// value for sizes up to INT_MAX.
int sizeAsInt(std::size_t n) { return static_cast<int>(n); }

// Accepts the positions of existing elements only: with size 3, the indices 0 to 2 pass, while -1
// and 3 throw. An empty vector has no valid index. It throws a C++ exception, so call it inside a
// vectorFamily body, as removeAt, elementAt and setAt do; it must not run bare in a JNI entry.
void checkIndex(std::size_t size, jint i) {
    if (i < 0 || i >= sizeAsInt(size)) throw std::out_of_range(indexOutOfRange);
}

// Builds a vector of count copies of value and returns its handle. The handle is assigned only
// after the construction has succeeded, so a rejected count or a failed allocation leaves the
// result at 0.
template <class T> jlong newFilled(JNIEnv* env, jint count, T const& value) {
    jlong h = 0;
    vectorFamily(env, [&] {
        // Must come before the cast to std::size_t, which would turn -1 into the largest possible
        // size. A count of 0 passes and gives an empty vector.
        if (count < 0) throw std::out_of_range("vector count must be positive");
        // The new vector belongs to whoever holds the handle and lives until the delete entry of
        // the same proxy is called with it. That entry deletes a std::vector<T>, so the handle
        // must go back to the proxy with the same element type.
        h = toHandle(new std::vector<T>(static_cast<std::size_t>(count), value));
    });
    return h;
}

// Goes out as a 64-bit jlong, so unlike sizeOf it has no upper limit to check against and needs no
// JNIEnv.
template <class T> jlong capacityOf(std::vector<T> const& v) { return static_cast<jlong>(v.capacity()); }

// Only grows the capacity: an n at or below the current capacity changes nothing, and the size
// stays as it is in either case. When storage is reallocated, handles lent earlier by doGet point
// into the old block and must not be used again.
template <class T> void reserve(JNIEnv* env, std::vector<T>& v, jlong n) {
    // There is no range check of its own here. On a 64-bit build a negative n becomes a size above
    // max_size, so reserve throws std::length_error inside the vectorFamily body and the vector is
    // left as it was.
    vectorFamily(env, [&] { v.reserve(static_cast<std::size_t>(n)); });
}

// The size as a Java int, with -1 marking one that does not fit. Since a real size is never
// negative, -1 cannot be mistaken for a valid result, and it is also what the function returns
// after the throw.
template <class T> jint sizeOf(JNIEnv* env, std::vector<T> const& v) {
    jint size = 0;
    vectorFamily(env, [&] {
        // The comparison is done in std::size_t, before narrowing. A size of 2147483647 is
        // returned as it is, while 2147483648 gives -1 and then the exception.
        size = v.size() <= static_cast<std::size_t>(INT_MAX) ? static_cast<jint>(v.size()) : -1;
        if (size == -1) throw std::out_of_range("vector size is too large to fit into a Java int");
    });
    return size;
}

// Copies value to the end. The value may be an element of v itself, for instance one lent by
// doGet, because push_back must cope with that even when it reallocates. If the allocation fails
// the vector keeps its old contents. Growth can move the storage, which ends the life of handles
// lent before.
template <class T> void append(JNIEnv* env, std::vector<T>& v, T const& value) {
    try {
        v.push_back(value);
    } catch (std::bad_alloc const&) {
        raiseOutOfMemory(env);
    }
}

// Inserts before position i and shifts the later elements up by one. The upper bound differs from
// checkIndex: i may equal the size, which appends. With three elements, 0 to 3 are accepted and 4
// is rejected, and an empty vector accepts 0.
template <class T> void insertAt(JNIEnv* env, std::vector<T>& v, jint i, T const& value) {
    vectorFamily(env, [&] {
        if (i < 0 || i > sizeAsInt(v.size())) throw std::out_of_range(indexOutOfRange);
        T copy(value); // value may be an element of v
        // The rvalue overload of insert may assume that its argument is not an element of v, which
        // is why it gets the local copy and not value itself. Inserting 8 at 1 into 5, 7, 9 gives
        // 5, 8, 7, 9.
        v.insert(v.begin() + i, std::move(copy));
    });
}

// The removed element, or false with a Java exception pending.
template <class T> bool removeAt(JNIEnv* env, std::vector<T>& v, jint i, T& old) {
    // The check runs before anything is touched, so a bad index changes neither v nor old. The
    // bool result lets the entries tell a removed element from a failure.
    return vectorFamily(env, [&] {
        checkIndex(v.size(), i);
        // The element has to be moved out before the erase, which closes the gap by moving the
        // later elements down over it. Removing index 1 from 5, 7, 9 leaves old at 7 and v at 5,
        // 9.
        old = std::move(v[static_cast<std::size_t>(i)]);
        v.erase(v.begin() + i);
    });
}

// Gives access to the element in place, without copying it. A null result means that the index was
// refused; the entries test for it or pass it on as the handle.
template <class T> T* elementAt(JNIEnv* env, std::vector<T>& v, jint i) {
    T* e = nullptr;
    vectorFamily(env, [&] {
        checkIndex(v.size(), i);
        // This points into the vector's own storage. The handle proxies' doGet sends it to Java as
        // a borrowed handle, so it must never be deleted through a proxy, and it goes stale once
        // the vector is destroyed or reallocates. After an insertion or removal at a lower index
        // without reallocation, the same address holds a different element.
        e = &v[static_cast<std::size_t>(i)];
    });
    return e;
}

// The element that was at i, or false with a Java exception pending.
template <class T> bool setAt(JNIEnv* env, std::vector<T>& v, jint i, T const& value, T& old) {
    // Replaces one element and leaves the size and the storage alone, so addresses of elements
    // stay valid but the one at i now shows the new value.
    return vectorFamily(env, [&] {
        checkIndex(v.size(), i);
        T copy(value); // nothing changes when the copy fails
        // The old element is moved out before its slot is overwritten, and the new value comes
        // from the copy. Were value read only now, a call that sets an element to itself through a
        // handle from doGet would read an object that has just been moved from. Setting index 1 of
        // 5, 7, 9 to 8 gives old 7 and v 5, 8, 9.
        old = std::move(v[static_cast<std::size_t>(i)]);
        v[static_cast<std::size_t>(i)] = std::move(copy);
    });
}

// Removes the half-open range from from up to, but not including, to. With 5, 6, 7, 8, 9 the range
// 1 to 3 removes 6 and 7. Equal bounds remove nothing, and they are valid even at the end of the
// vector or in an empty one.
template <class T> void removeRange(JNIEnv* env, std::vector<T>& v, jint from, jint to) {
    vectorFamily(env, [&] {
        // The three tests together give 0 <= from <= to <= size, which is what the iterator
        // arithmetic and erase need. A negative to needs no test of its own, since it is below any
        // from that passed the first one.
        if (from < 0 || from > to || to > sizeAsInt(v.size())) throw std::out_of_range(indexOutOfRange);
        v.erase(v.begin() + from, v.begin() + to);
    });
}

// Copies the vector behind another handle into a new one that the caller owns; later changes to
// either do not show in the other. When objectArg yields null, nothing is built and the result is
// 0.
template <class T> jlong newCopy(JNIEnv* env, jlong other, char const* text) {
    auto const* o = objectArg<std::vector<T> const>(env, other, text);
    return o == nullptr ? 0 : newObject<std::vector<T>>(env, *o);
}

// The last two texts are null because values of this proxy cross as plain ints: TLSK_INT_PROXY
// reads only receiver and copy. A proxy built with TLSK_HANDLE_PROXY needs all four.
constexpr ProxyTexts intTexts{"Attempt to dereference null std::vector< int >", "std::vector< int > const & is null",
                              nullptr, nullptr};
// The count text names the element type itself and the element text names value_type, so a null
// passed to the filling constructor can be told from a null passed to doAdd or doSet.
constexpr ProxyTexts ptrefTexts{"Attempt to dereference null std::vector< tallisk::PTRef >",
                                "std::vector< tallisk::PTRef > const & is null", "tallisk::PTRef const & is null",
                                "std::vector< tallisk::PTRef >::value_type const & is null"};
constexpr ProxyTexts srefTexts{"Attempt to dereference null std::vector< tallisk::SRef >",
                               "std::vector< tallisk::SRef > const & is null", "tallisk::SRef const & is null",
                               "std::vector< tallisk::SRef >::value_type const & is null"};
constexpr ProxyTexts symrefTexts{"Attempt to dereference null std::vector< tallisk::SymRef >",
                                 "std::vector< tallisk::SymRef > const & is null", "tallisk::SymRef const & is null",
                                 "std::vector< tallisk::SymRef >::value_type const & is null"};
// The elements are std::vector<int>, the same type that the VectorInt proxy works on. A handle
// made by VectorInt can therefore be passed as a value here, and one returned from here can be
// used with the VectorInt entries. The count text matches: it speaks of a null std::vector<int>.
constexpr ProxyTexts vecvecTexts{"Attempt to dereference null std::vector< std::vector< int > >",
                                 "std::vector< std::vector< int > > const & is null",
                                 "std::vector< int > const & is null",
                                 "std::vector< std::vector< int > >::value_type const & is null"};

} // namespace

} // namespace tallisk::jni

using namespace tallisk;
using namespace tallisk::jni;

// The entries every proxy has, whatever its element type.
#define TLSK_PROXY_COMMON(P, T, texts)                                                                                 \
    TLSK_JNI_ENTRY(jlong, new_1##P##_1_1SWIG_10)(JNIEnv * env, jclass) { return newObject<std::vector<T>>(env); }      \
    TLSK_JNI_ENTRY(jlong, new_1##P##_1_1SWIG_11)(JNIEnv * env, jclass, jlong other, jobject) {                         \
        return newCopy<T>(env, other, texts.copy);                                                                     \
    }                                                                                                                  \
    TLSK_JNI_ENTRY(jlong, P##_1capacity)(JNIEnv * env, jclass, jlong self, jobject) {                                  \
        auto* v = objectArg<std::vector<T>>(env, self, texts.receiver);                                                \
        return v == nullptr ? 0 : capacityOf(*v);                                                                      \
    }                                                                                                                  \
    TLSK_JNI_ENTRY(void, P##_1reserve)(JNIEnv * env, jclass, jlong self, jobject, jlong n) {                           \
        if (auto* v = objectArg<std::vector<T>>(env, self, texts.receiver)) reserve(env, *v, n);                       \
    }                                                                                                                  \
    TLSK_JNI_ENTRY(jboolean, P##_1isEmpty)(JNIEnv * env, jclass, jlong self, jobject) {                                \
        auto* v = objectArg<std::vector<T>>(env, self, texts.receiver);                                                \
        return v != nullptr && v->empty();                                                                             \
    }                                                                                                                  \
    TLSK_JNI_ENTRY(void, P##_1clear)(JNIEnv * env, jclass, jlong self, jobject) {                                      \
        if (auto* v = objectArg<std::vector<T>>(env, self, texts.receiver)) v->clear();                                \
    }                                                                                                                  \
    TLSK_JNI_ENTRY(jint, P##_1doSize)(JNIEnv * env, jclass, jlong self, jobject) {                                     \
        auto* v = objectArg<std::vector<T>>(env, self, texts.receiver);                                                \
        return v == nullptr ? 0 : sizeOf(env, *v);                                                                     \
    }                                                                                                                  \
    TLSK_JNI_ENTRY(void, P##_1doRemoveRange)(JNIEnv * env, jclass, jlong self, jobject, jint from, jint to) {          \
        if (auto* v = objectArg<std::vector<T>>(env, self, texts.receiver)) removeRange(env, *v, from, to);            \
    }                                                                                                                  \
    TLSK_JNI_ENTRY(void, delete_1##P)(JNIEnv*, jclass, jlong self) { delete fromHandle<std::vector<T>>(self); }

// The entries of the int proxy: values are Java ints, never null.
#define TLSK_INT_PROXY(P, T, texts)                                                                                    \
    TLSK_PROXY_COMMON(P, T, texts)                                                                                     \
    TLSK_JNI_ENTRY(jlong, new_1##P##_1_1SWIG_12)(JNIEnv * env, jclass, jint count, jint value) {                       \
        return newFilled<T>(env, count, value);                                                                        \
    }                                                                                                                  \
    TLSK_JNI_ENTRY(void, P##_1doAdd_1_1SWIG_10)(JNIEnv * env, jclass, jlong self, jobject, jint value) {               \
        if (auto* v = objectArg<std::vector<T>>(env, self, texts.receiver)) append<T>(env, *v, value);                 \
    }                                                                                                                  \
    TLSK_JNI_ENTRY(void, P##_1doAdd_1_1SWIG_11)(JNIEnv * env, jclass, jlong self, jobject, jint i, jint value) {       \
        if (auto* v = objectArg<std::vector<T>>(env, self, texts.receiver)) insertAt<T>(env, *v, i, value);            \
    }                                                                                                                  \
    TLSK_JNI_ENTRY(jint, P##_1doRemove)(JNIEnv * env, jclass, jlong self, jobject, jint i) {                           \
        auto* v = objectArg<std::vector<T>>(env, self, texts.receiver);                                                \
        T old = 0;                                                                                                     \
        return v != nullptr && removeAt(env, *v, i, old) ? old : 0;                                                    \
    }                                                                                                                  \
    TLSK_JNI_ENTRY(jint, P##_1doGet)(JNIEnv * env, jclass, jlong self, jobject, jint i) {                              \
        auto* v = objectArg<std::vector<T>>(env, self, texts.receiver);                                                \
        T* e = v == nullptr ? nullptr : elementAt(env, *v, i);                                                         \
        return e == nullptr ? 0 : *e;                                                                                  \
    }                                                                                                                  \
    TLSK_JNI_ENTRY(jint, P##_1doSet)(JNIEnv * env, jclass, jlong self, jobject, jint i, jint value) {                  \
        auto* v = objectArg<std::vector<T>>(env, self, texts.receiver);                                                \
        T old = 0;                                                                                                     \
        return v != nullptr && setAt<T>(env, *v, i, value, old) ? old : 0;                                             \
    }

// The entries of a proxy whose values cross as handles of T objects: a
// value is copied in, doGet lends the element, doRemove and doSet hand the
// old element over as a new T.
#define TLSK_HANDLE_PROXY(P, T, texts)                                                                                 \
    TLSK_PROXY_COMMON(P, T, texts)                                                                                     \
    TLSK_JNI_ENTRY(jlong, new_1##P##_1_1SWIG_12)(JNIEnv * env, jclass, jint count, jlong value, jobject) {             \
        T const* x = objectArg<T const>(env, value, texts.count);                                                      \
        return x == nullptr ? 0 : newFilled<T>(env, count, *x);                                                        \
    }                                                                                                                  \
    TLSK_JNI_ENTRY(void, P##_1doAdd_1_1SWIG_10)(JNIEnv * env, jclass, jlong self, jobject, jlong value, jobject) {     \
        auto* v = objectArg<std::vector<T>>(env, self, texts.receiver);                                                \
        if (v == nullptr) return;                                                                                      \
        if (T const* x = objectArg<T const>(env, value, texts.element)) append<T>(env, *v, *x);                        \
    }                                                                                                                  \
    TLSK_JNI_ENTRY(void, P##_1doAdd_1_1SWIG_11)                                                                        \
    (JNIEnv * env, jclass, jlong self, jobject, jint i, jlong value, jobject) {                                        \
        auto* v = objectArg<std::vector<T>>(env, self, texts.receiver);                                                \
        if (v == nullptr) return;                                                                                      \
        if (T const* x = objectArg<T const>(env, value, texts.element)) insertAt<T>(env, *v, i, *x);                   \
    }                                                                                                                  \
    TLSK_JNI_ENTRY(jlong, P##_1doRemove)(JNIEnv * env, jclass, jlong self, jobject, jint i) {                          \
        auto* v = objectArg<std::vector<T>>(env, self, texts.receiver);                                                \
        T old{};                                                                                                       \
        if (v == nullptr || !removeAt(env, *v, i, old)) return 0;                                                      \
        return newObject<T>(env, std::move(old));                                                                      \
    }                                                                                                                  \
    TLSK_JNI_ENTRY(jlong, P##_1doGet)(JNIEnv * env, jclass, jlong self, jobject, jint i) {                             \
        auto* v = objectArg<std::vector<T>>(env, self, texts.receiver);                                                \
        return v == nullptr ? 0 : toHandle(elementAt(env, *v, i));                                                     \
    }                                                                                                                  \
    TLSK_JNI_ENTRY(jlong, P##_1doSet)(JNIEnv * env, jclass, jlong self, jobject, jint i, jlong value, jobject) {       \
        auto* v = objectArg<std::vector<T>>(env, self, texts.receiver);                                                \
        if (v == nullptr) return 0;                                                                                    \
        T const* x = objectArg<T const>(env, value, texts.element);                                                    \
        T old{};                                                                                                       \
        if (x == nullptr || !setAt<T>(env, *v, i, *x, old)) return 0;                                                  \
        return newObject<T>(env, std::move(old));                                                                      \
    }

// In these expansions an entry resolves its receiver first and does nothing more when that is
// null, so with both receiver and value null the receiver's text is the one used. Failures return
// 0 or false, which for the int proxy is also a legal element: a 0 from doGet, doSet or doRemove
// means an element only if no Java exception is pending. The delete entries make no null check, as
// deleting a null pointer has no effect.
TLSK_INT_PROXY(VectorInt, int, intTexts)
TLSK_HANDLE_PROXY(VectorPTRef, PTRef, ptrefTexts)
TLSK_HANDLE_PROXY(VectorSRef, SRef, srefTexts)
TLSK_HANDLE_PROXY(VectorSymRef, SymRef, symrefTexts)
TLSK_HANDLE_PROXY(VectorVectorInt, std::vector<int>, vecvecTexts)
