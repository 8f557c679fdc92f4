/*
 * Decides whether a raw reference value names a record of a logic's stores, and raises the refusal
 * when it does not. Terms are checked by a round trip through their id, the other kinds by binary
 * search. The vector checks stop at the first bad element and otherwise answer the host's own
 * vector, not a copy.
 */
#include "jni/JniRefs.h"

#include <algorithm>
#include <cstdio>

namespace tallisk::jni {

namespace {

// Whether r is one of the handles in records, which are in creation order
// and hence ascending.
template <class R> bool isListed(vec<R> const& records, R r) {
    auto less = [](R a, R b) { return a.x < b.x; };
    R const* it = std::lower_bound(records.begin(), records.end(), r, less);
    // The search yields the first handle not below r, which need not be r: among 0, 4 and 9, a
    // value of 5 lands on 9 and is refused. A value of 12 lands on the end, which must not be
    // read.
    return it != records.end() && it->x == r.x;
}

void raiseNotA(JNIEnv* env, char const* type, uint32_t x, char const* what) noexcept {
    char text[96];
    std::snprintf(text, sizeof text, "%s %u is not %s of this logic", type, static_cast<unsigned>(x), what);
    throwJavaException(env, IllegalArgumentCode, text);
}

} // namespace

bool isTermOf(Logic const& logic, PTRef t) {
    PtStore const& terms = logic.getTermStore();
    // The id is the record's second word; both words must be in the arena
    // before either is read.
    if (!terms.inRange(t) || !terms.inRange(PTRef{t.x + 1})) return false;
    uint32_t const id = terms[t].getId();
    // An offset inside another record may read any word as its id, so the id is bounded before the
    // lookup. If 42 reads id 5 but term 5 starts at 40, the comparison fails.
    return id < static_cast<uint32_t>(terms.getNumberOfTerms()) && terms.getTermFromId(id) == t;
}

bool isSortOf(Logic const& logic, SRef s) { return isListed(logic.getSortStore().getSorts(), s); }

bool isSymbolOf(Logic const& logic, SymRef f) { return isListed(logic.getSymStore().getSymbols(), f); }

bool isSortSymbolOf(Logic const& logic, SSymRef s) { return isListed(logic.getSortStore().getSortSyms(), s); }

void raiseNotATerm(JNIEnv* env, PTRef t) noexcept { raiseNotA(env, "PTRef", t.x, "a term"); }
void raiseNotASort(JNIEnv* env, SRef s) noexcept { raiseNotA(env, "SRef", s.x, "a sort"); }
void raiseNotASymbol(JNIEnv* env, SymRef f) noexcept { raiseNotA(env, "SymRef", f.x, "a symbol"); }
void raiseNotASortSymbol(JNIEnv* env, SSymRef s) noexcept { raiseNotA(env, "SSymRef", s.x, "a sort symbol"); }

std::vector<PTRef> const* termsArg(JNIEnv* env, Logic const& logic, jlong h) noexcept {
    auto const* v = objectArg<std::vector<PTRef> const>(env, h, nullVectorPTRef);
    if (v == nullptr) return nullptr;
    for (PTRef t : *v) {
        if (t != PTRef::Undef && !isTermOf(logic, t)) {
            raiseNotATerm(env, t);
            return nullptr;
        }
    }
    return v;
}

std::vector<SRef> const* sortsArg(JNIEnv* env, Logic const& logic, jlong h) noexcept {
    auto const* v = objectArg<std::vector<SRef> const>(env, h, nullVectorSRef);
    if (v == nullptr) return nullptr;
    for (SRef s : *v) {
        // No undefined value is let through here, unlike in termsArg; an empty vector passes.
        if (!isSortOf(logic, s)) {
            raiseNotASort(env, s);
            return nullptr;
        }
    }
    return v;
}

} // namespace tallisk::jni
