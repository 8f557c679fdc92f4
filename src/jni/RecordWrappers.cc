// Entries of the reference cells (PTRef, SRef, SymRef, SSymRef), of the
// store records the host borrows (SortSymbol, Sort, Symbol, Pterm) and of
// TemplateFunction.
//
// A record handle points into a store of a logic and stays valid only until
// that store grows; the host never owns one, so the delete entries of the
// four record classes free nothing (freeing arena memory would corrupt the
// store). The cell of the constant PTRef::Undef is shared by every host
// and is never written or freed.
#include "jni/JniRefs.h"
#include "jni/JniRuntime.h"
#include "terms/Symbol.h"
#include "terms/TemplateFunction.h"
#include "terms/pterms/Pterm.h"
#include "terms/sorts/Sort.h"

#include <vector>

using namespace tallisk;
using namespace tallisk::jni;

namespace {

char const* const nullSortSymbol = "Attempt to dereference null tallisk::SortSymbol";
char const* const nullSort = "Attempt to dereference null tallisk::Sort";
char const* const nullSymbol = "Attempt to dereference null tallisk::Symbol";
char const* const nullPterm = "Attempt to dereference null tallisk::Pterm";
char const* const nullTemplate = "Attempt to dereference null tallisk::TemplateFunction";

// Writes through the handle without a JNIEnv, so a null handle is silently ignored and raises
// nothing. The comparison goes through void const* because R may be any of the four cell types,
// and a pointer to another class could not be compared directly with the address of a PTRef.
template <class R> void setCell(jlong self, jlong value) {
    R* cell = fromHandle<R>(self);
    if (cell == nullptr || static_cast<void const*>(cell) == static_cast<void const*>(&PTRef::Undef)) return;
    // The low 32 bits are kept: a value of 4294967296 is stored as 0, and -1 is stored as
    // 4294967295.
    cell->x = static_cast<uint32_t>(value);
}

// The reference is widened to a jlong because Java has no unsigned 32-bit integer; as a Java int,
// 4294967295 would show up as -1. A returned 0 may be the cell's own value as well as the answer
// for a null handle.
template <class R> jlong getCell(JNIEnv* env, jlong self, char const* nullText) {
    R const* cell = objectArg<R const>(env, self, nullText);
    return cell == nullptr ? 0 : static_cast<jlong>(cell->x);
}

// PTRef_Undef_get lends out the address of a constant that did not come from new, so that address
// has to be filtered out before delete. A null handle needs no test of its own, as delete accepts
// it.
template <class R> void deleteCell(jlong self) {
    R* cell = fromHandle<R>(self);
    if (static_cast<void const*>(cell) == static_cast<void const*>(&PTRef::Undef)) return;
    delete cell;
}

} // namespace

// ---- reference cells ----

TLSK_JNI_ENTRY(void, PTRef_1x_1set)(JNIEnv*, jclass, jlong self, jobject, jlong value) { setCell<PTRef>(self, value); }
TLSK_JNI_ENTRY(void, SRef_1x_1set)(JNIEnv*, jclass, jlong self, jobject, jlong value) { setCell<SRef>(self, value); }
TLSK_JNI_ENTRY(void, SymRef_1x_1set)(JNIEnv*, jclass, jlong self, jobject, jlong value) {
    setCell<SymRef>(self, value);
}
TLSK_JNI_ENTRY(void, SSymRef_1x_1set)(JNIEnv*, jclass, jlong self, jobject, jlong value) {
    setCell<SSymRef>(self, value);
}

TLSK_JNI_ENTRY(jlong, PTRef_1x_1get)(JNIEnv* env, jclass, jlong self, jobject) {
    // The text names the class of the cell in the failure for a null handle, which is why each
    // getter passes its own one.
    return getCell<PTRef>(env, self, nullPTRef);
}
TLSK_JNI_ENTRY(jlong, SRef_1x_1get)(JNIEnv* env, jclass, jlong self, jobject) {
    return getCell<SRef>(env, self, nullSRef);
}
TLSK_JNI_ENTRY(jlong, SymRef_1x_1get)(JNIEnv* env, jclass, jlong self, jobject) {
    return getCell<SymRef>(env, self, nullSymRef);
}
TLSK_JNI_ENTRY(jlong, SSymRef_1x_1get)(JNIEnv* env, jclass, jlong self, jobject) {
    return getCell<SSymRef>(env, self, nullSSymRef);
}

// Lends the constant itself and makes no copy. This is the address that setCell and deleteCell
// compare against, so replacing it by a new cell would change what those two tests protect.
TLSK_JNI_ENTRY(jlong, PTRef_1Undef_1get)(JNIEnv*, jclass) { return toHandle(&PTRef::Undef); }

// Counterpart of newObject<PTRef>, which other entries use for their results. There is one entry
// for each class because a cell must be deleted as the type it was created with.
TLSK_JNI_ENTRY(void, delete_1PTRef)(JNIEnv*, jclass, jlong self) { deleteCell<PTRef>(self); }
TLSK_JNI_ENTRY(void, delete_1SRef)(JNIEnv*, jclass, jlong self) { deleteCell<SRef>(self); }
TLSK_JNI_ENTRY(void, delete_1SymRef)(JNIEnv*, jclass, jlong self) { deleteCell<SymRef>(self); }
TLSK_JNI_ENTRY(void, delete_1SSymRef)(JNIEnv*, jclass, jlong self) { deleteCell<SSymRef>(self); }

// ---- SortSymbol ----

TLSK_JNI_ENTRY(jboolean, SortSymbol_1isInternal)(JNIEnv* env, jclass, jlong self, jobject) {
    auto const* s = objectArg<SortSymbol const>(env, self, nullSortSymbol);
    // The null test comes first in the conjunction, so a refused handle gives false and the record
    // is not touched.
    return s != nullptr && s->isInternal();
}

TLSK_JNI_ENTRY(jlong, SortSymbol_1getArity)(JNIEnv* env, jclass, jlong self, jobject) {
    auto const* s = objectArg<SortSymbol const>(env, self, nullSortSymbol);
    return s == nullptr ? 0 : static_cast<jlong>(s->arity);
}

TLSK_JNI_ENTRY(jstring, SortSymbol_1getName)(JNIEnv* env, jclass, jlong self, jobject) {
    auto const* s = objectArg<SortSymbol const>(env, self, nullSortSymbol);
    std::string name;
    // Copying a std::string can allocate and therefore throw, so the copy is made inside
    // standardFamily. The local copy is what the Java string is built from.
    if (s == nullptr || !standardFamily(env, [&] { name = s->name; })) return nullptr;
    return newJavaString(env, name);
}

// ---- Sort ----

TLSK_JNI_ENTRY(jlong, Sort_1getSymRef)(JNIEnv* env, jclass, jlong self, jobject) {
    auto const* s = objectArg<Sort const>(env, self, nullSort);
    // The reference is copied out of the record into a cell the host owns, so the cell remains
    // usable after the record's address has gone stale through growth of the store.
    return s == nullptr ? 0 : newObject<SSymRef>(env, s->getSymRef());
}

TLSK_JNI_ENTRY(jlong, Sort_1getSize)(JNIEnv* env, jclass, jlong self, jobject) {
    auto const* s = objectArg<Sort const>(env, self, nullSort);
    return s == nullptr ? 0 : static_cast<jlong>(s->getSize());
}

TLSK_JNI_ENTRY(jlong, Sort_1getArgs)(JNIEnv* env, jclass, jlong self, jobject) {
    auto const* s = objectArg<Sort const>(env, self, nullSort);
    std::vector<SRef> args;
    // push_back may throw, so the whole loop runs inside standardFamily. A sort of size 2 gives a
    // list with entries 0 and 1, and a sort of size 0 gives an empty list, which is still a real
    // object with a handle other than 0.
    if (s == nullptr || !standardFamily(env, [&] {
            for (unsigned i = 0; i < s->getSize(); i++) args.push_back((*s)[i]);
        }))
        return 0;
    // The list is moved into an object the host owns. It is a snapshot and no longer refers to the
    // sort's record.
    return newObject<std::vector<SRef>>(env, std::move(args));
}

// ---- Symbol ----

TLSK_JNI_ENTRY(jint, Symbol_1size)(JNIEnv* env, jclass, jlong self, jobject) {
    auto const* f = objectArg<Symbol const>(env, self, nullSymbol);
    // This passes on size(), while Symbol_getArgTypes counts by nargs(). Take the number of
    // argument sorts from the length of that list.
    return f == nullptr ? 0 : f->size();
}

TLSK_JNI_ENTRY(jlong, Symbol_1rsort)(JNIEnv* env, jclass, jlong self, jobject) {
    auto const* f = objectArg<Symbol const>(env, self, nullSymbol);
    return f == nullptr ? 0 : newObject<SRef>(env, f->rsort());
}

TLSK_JNI_ENTRY(jboolean, Symbol_1isInterpreted)(JNIEnv* env, jclass, jlong self, jobject) {
    auto const* f = objectArg<Symbol const>(env, self, nullSymbol);
    return f != nullptr && f->isInterpreted();
}

TLSK_JNI_ENTRY(jlong, Symbol_1getArgTypes)(JNIEnv* env, jclass, jlong self, jobject) {
    auto const* f = objectArg<Symbol const>(env, self, nullSymbol);
    std::vector<SRef> args;
    if (f == nullptr || !standardFamily(env, [&] {
            // Walks the argument positions 0 to nargs() - 1, so a symbol with nargs() of 0 gives
            // an empty list. The result sort is obtained separately through Symbol_rsort.
            for (int i = 0; i < f->nargs(); i++) args.push_back((*f)[i]);
        }))
        return 0;
    return newObject<std::vector<SRef>>(env, std::move(args));
}

// ---- Pterm ----

TLSK_JNI_ENTRY(jint, Pterm_1size)(JNIEnv* env, jclass, jlong self, jobject) {
    auto const* t = objectArg<Pterm const>(env, self, nullPterm);
    // This is the exclusive upper bound for the index accepted by Pterm_at.
    return t == nullptr ? 0 : t->size();
}

TLSK_JNI_ENTRY(jlong, Pterm_1symb)(JNIEnv* env, jclass, jlong self, jobject) {
    auto const* t = objectArg<Pterm const>(env, self, nullPterm);
    // A reference is returned, not the symbol's record; the host passes it to Logic_getSym when it
    // needs the record.
    return t == nullptr ? 0 : newObject<SymRef>(env, t->symb());
}

TLSK_JNI_ENTRY(jlong, Pterm_1at)(JNIEnv* env, jclass, jlong self, jobject, jint i) {
    auto const* t = objectArg<Pterm const>(env, self, nullPterm);
    if (t == nullptr) return 0;
    // An index outside the record would read the neighbouring record.
    if (i < 0 || i >= t->size()) {
        // Raising a Java exception from native code leaves it pending and does not end the
        // function, so the return below is needed to keep the read from happening. For a term of
        // size 2, the indices 0 and 1 pass, while -1 and 2 end here.
        throwJavaException(env, IndexOutOfBoundsCode, "term argument index out of range");
        return 0;
    }
    // The argument's reference is copied into a new cell, so the host may keep it after the
    // parent's record has moved.
    return newObject<PTRef>(env, (*t)[i]);
}

// ---- TemplateFunction ----

TLSK_JNI_ENTRY(jlong, new_1TemplateFunction)
(JNIEnv* env, jclass, jstring jname, jlong jargs, jobject, jlong jsort, jobject, jlong jbody, jobject) {
    std::string name;
    SRef sort;
    PTRef body;
    if (!stringArg(env, jname, name)) return 0;
    auto const* args = objectArg<std::vector<PTRef> const>(env, jargs, nullVectorPTRef);
    // refArg reads plain values and no logic is involved, so an undefined body is accepted. If
    // there are no formals, Logic_instantiateFunctionTemplate accepts it later as well; if there
    // are some, the template is refused there.
    if (args == nullptr || !refArg(env, jsort, nullSRef, sort) || !refArg(env, jbody, nullPTRef, body)) return 0;
    TemplateFunction* f = nullptr;
    // The formals are copied by toVec, so the list behind jargs stays with the host, which still
    // has to free it. If the constructor throws, f stays null and 0 is returned.
    if (!standardFamily(env, [&] { f = new TemplateFunction(name, toVec(*args), sort, body); })) return 0;
    return toHandle(f);
}

TLSK_JNI_ENTRY(jstring, TemplateFunction_1getName)(JNIEnv* env, jclass, jlong self, jobject) {
    auto const* f = objectArg<TemplateFunction const>(env, self, nullTemplate);
    std::string name;
    if (f == nullptr || !standardFamily(env, [&] { name = f->getName(); })) return nullptr;
    return newJavaString(env, name);
}

TLSK_JNI_ENTRY(jlong, TemplateFunction_1getRetSort)(JNIEnv* env, jclass, jlong self, jobject) {
    auto const* f = objectArg<TemplateFunction const>(env, self, nullTemplate);
    // Like the body below, the sort comes back in a separate cell, and changing that cell through
    // SRef_x_set does not alter the template.
    return f == nullptr ? 0 : newObject<SRef>(env, f->getRetSort());
}

TLSK_JNI_ENTRY(jlong, TemplateFunction_1getBody)(JNIEnv* env, jclass, jlong self, jobject) {
    auto const* f = objectArg<TemplateFunction const>(env, self, nullTemplate);
    return f == nullptr ? 0 : newObject<PTRef>(env, f->getBody());
}

TLSK_JNI_ENTRY(jlong, TemplateFunction_1getArgs)(JNIEnv* env, jclass, jlong self, jobject) {
    auto const* f = objectArg<TemplateFunction const>(env, self, nullTemplate);
    std::vector<PTRef> args;
    // The formals are copied from the logic's vec type into the std::vector that the host's list
    // handles stand for. A template without formals gives an empty list.
    if (f == nullptr || !standardFamily(env, [&] { args.assign(f->getArgs().begin(), f->getArgs().end()); })) return 0;
    return newObject<std::vector<PTRef>>(env, std::move(args));
}

// ---- deletion ----

TLSK_JNI_ENTRY(void, delete_1SortSymbol)(JNIEnv*, jclass, jlong) {}
TLSK_JNI_ENTRY(void, delete_1Sort)(JNIEnv*, jclass, jlong) {}
TLSK_JNI_ENTRY(void, delete_1Symbol)(JNIEnv*, jclass, jlong) {}
TLSK_JNI_ENTRY(void, delete_1Pterm)(JNIEnv*, jclass, jlong) {}
// Unlike the four records above, a template is an object on the heap that the host owns, made by
// new_TemplateFunction or Model_getDefinition, so here the handle is really freed.
TLSK_JNI_ENTRY(void, delete_1TemplateFunction)(JNIEnv*, jclass, jlong self) {
    delete fromHandle<TemplateFunction>(self);
}
