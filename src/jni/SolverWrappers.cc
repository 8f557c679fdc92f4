// Entries of the main road: logic names and the logic factory, MainSolver
// with its frames, checks and answers (sstat), and Model.
#include "jni/JniRefs.h"
#include "jni/JniRuntime.h"
#include "solver/MainSolver.h"
#include "solver/cores/UnsatCore.h"
#include "solver/model/Model.h"
#include "terms/LogicFactory.h"
#include "terms/Logics.h"

#include <memory>
#include <string_view>
#include <vector>

using namespace tallisk;
using namespace tallisk::jni;

namespace {

char const* const nullSolver = "Attempt to dereference null tallisk::MainSolver";
char const* const nullSstat = "Attempt to dereference null tallisk::sstat";
char const* const nullModel = "Attempt to dereference null tallisk::Model";

// Gives a null pointer when the handle is refused. Each caller has to test for that before
// touching the solver.
MainSolver* solverArg(JNIEnv* env, jlong self) { return objectArg<MainSolver>(env, self, nullSolver); }

// A new sstat object of the answer op(solver), in the standard family.
template <class Op> jlong answerOf(JNIEnv* env, jlong self, Op&& op) {
    // Shared path of check and solve: the answer is stored in a local inside standardFamily and
    // then copied into an object of its own. The host frees that object through delete_sstat, and
    // it does not change when the solver is asked again.
    MainSolver* s = solverArg(env, self);
    sstat answer;
    if (s == nullptr || !standardFamily(env, [&] { answer = op(*s); })) return 0;
    return newObject<sstat>(env, answer);
}

// A new logic made by the factory, handed over.
template <class Op> jlong madeLogic(JNIEnv* env, Op&& op) {
    // Keeps a raw pointer because ownership leaves this function with the handle; the host ends
    // the logic's life through delete_Logic. If op throws, the pointer is still null and 0 is
    // returned.
    Logic* logic = nullptr;
    return standardFamily(env, [&] { logic = op(); }) ? toHandle(logic) : 0;
}

} // namespace

// ---- logic names and the factory ----

TLSK_JNI_ENTRY(jint, getLogicFromString)(JNIEnv* env, jclass, jlong jview) {
    // A string_view does not own its characters, so besides the view itself the text it points to
    // has to be alive for the length of this call.
    auto const* view = objectArg<std::string_view const>(env, jview, "Attempt to dereference null std::string_view");
    Logic_t code = Logic_t::UNDEF;
    // A failure returns the plain number 0 and not the code of Logic_t::UNDEF, which is just the
    // starting value of the local.
    if (view == nullptr || !standardFamily(env, [&] { code = getLogicFromString(*view); })) return 0;
    return static_cast<jint>(code);
}

TLSK_JNI_ENTRY(jlong, LogicFactory_1getInstance)(JNIEnv* env, jclass, jint code) {
    return madeLogic(env, [&] { return LogicFactory::getInstance(static_cast<Logic_t>(code)); });
}

TLSK_JNI_ENTRY(jlong, LogicFactory_1getLAInstance)(JNIEnv* env, jclass, jint code) {
    // The pointer is kept as ArithLogic* up to toHandle, whereas madeLogic would first convert it
    // to Logic*. A handle is a bare integer without a type, so the pointer type it is made from
    // has to agree with the one it is later read back as.
    ArithLogic* logic = nullptr;
    return standardFamily(env, [&] { logic = LogicFactory::getLAInstance(static_cast<Logic_t>(code)); })
               ? toHandle(logic)
               : 0;
}

TLSK_JNI_ENTRY(jlong, LogicFactory_1getLRAInstance)(JNIEnv* env, jclass) {
    ArithLogic* logic = nullptr;
    return standardFamily(env, [&] { logic = LogicFactory::getLRAInstance(); }) ? toHandle(logic) : 0;
}

TLSK_JNI_ENTRY(jlong, LogicFactory_1getLIAInstance)(JNIEnv* env, jclass) {
    ArithLogic* logic = nullptr;
    return standardFamily(env, [&] { logic = LogicFactory::getLIAInstance(); }) ? toHandle(logic) : 0;
}

TLSK_JNI_ENTRY(jstring, LogicFactory_1getVersion)(JNIEnv* env, jclass) {
    std::string version;
    // The version text is copied into a local string within standardFamily, and the Java string is
    // made from that copy.
    if (!standardFamily(env, [&] { version = LogicFactory::getVersion(); })) return nullptr;
    return newJavaString(env, version);
}

// The factory has static operations only, so no host ever owns one of its
// objects: there is nothing to free.
TLSK_JNI_ENTRY(void, delete_1LogicFactory)(JNIEnv*, jclass, jlong) {}

// ---- MainSolver ----

TLSK_JNI_ENTRY(jlong, new_1MainSolver_1_1SWIG_10)
(JNIEnv* env, jclass, jlong jlogic, jobject, jlong jconfig, jobject, jstring jname) {
    auto* logic = objectArg<Logic>(env, jlogic, "tallisk::Logic & is null");
    if (logic == nullptr) return 0;
    // The configuration is looked at after the logic has passed, so when both handles are null the
    // logic's message is the one raised.
    auto* config = objectArg<SMTConfig>(env, jconfig, "tallisk::SMTConfig & is null");
    std::string name;
    if (config == nullptr || !stringArg(env, jname, name)) return 0;
    MainSolver* s = nullptr;
    // Neither the logic nor the configuration is taken over: both are passed by reference and are
    // not freed here, so the host remains responsible for them. The name is moved, as this
    // function has no further use for it.
    return standardFamily(env, [&] { s = new MainSolver(*logic, *config, std::move(name)); }) ? toHandle(s) : 0;
}

// The argument is taken over and deleted on return, also when the move fails.
TLSK_JNI_ENTRY(jlong, new_1MainSolver_1_1SWIG_11)(JNIEnv* env, jclass, jlong jother, jobject) {
    auto* other = objectArg<MainSolver>(env, jother, "tallisk::MainSolver && is null");
    if (other == nullptr) return 0;
    // From this line on the old solver is freed on every way out. The host must forget the handle
    // it passed in, because delete_MainSolver on it would be a second delete.
    std::unique_ptr<MainSolver> owned(other);
    MainSolver* s = nullptr;
    return standardFamily(env, [&] { s = new MainSolver(std::move(*owned)); }) ? toHandle(s) : 0;
}

TLSK_JNI_ENTRY(void, delete_1MainSolver)(JNIEnv*, jclass, jlong self) { delete fromHandle<MainSolver>(self); }

TLSK_JNI_ENTRY(jlong, MainSolver_1getConfig)(JNIEnv* env, jclass, jlong self, jobject) {
    MainSolver* s = solverArg(env, self);
    // Lends the address of the configuration that getConfig refers to. Nothing is allocated, so
    // this handle brings no new object for the host to free.
    return s == nullptr ? 0 : toHandle(&s->getConfig());
}

TLSK_JNI_ENTRY(jlong, MainSolver_1getLogic)(JNIEnv* env, jclass, jlong self, jobject) {
    MainSolver* s = solverArg(env, self);
    // As with the configuration, the handle is borrowed. It can be passed to the Logic entries to
    // build terms for this solver.
    return s == nullptr ? 0 : toHandle(&s->getLogic());
}

TLSK_JNI_ENTRY(void, MainSolver_1push)(JNIEnv* env, jclass, jlong self, jobject) {
    // A refused handle makes the pointer null and skips the call. A void entry has no return value
    // to mark this, and likewise none to show that push failed.
    if (MainSolver* s = solverArg(env, self)) standardFamily(env, [&] { s->push(); });
}

TLSK_JNI_ENTRY(jboolean, MainSolver_1pop)(JNIEnv* env, jclass, jlong self, jobject) {
    MainSolver* s = solverArg(env, self);
    bool popped = false;
    // True requires a valid solver, a call that did not fail and a pop that reported success. A
    // false on its own does not tell these three cases apart.
    return s != nullptr && standardFamily(env, [&] { popped = s->pop(); }) && popped;
}

TLSK_JNI_ENTRY(jlong, MainSolver_1getAssertionLevel)(JNIEnv* env, jclass, jlong self, jobject) {
    MainSolver* s = solverArg(env, self);
    std::size_t level = 0;
    return s != nullptr && standardFamily(env, [&] { level = s->getAssertionLevel(); }) ? static_cast<jlong>(level) : 0;
}

// PTRef::Undef passes: the solver refuses it with its own message.
TLSK_JNI_ENTRY(void, MainSolver_1insertFormula)(JNIEnv* env, jclass, jlong self, jobject, jlong jf, jobject) {
    MainSolver* s = solverArg(env, self);
    PTRef f;
    // The term is judged against the solver's own logic, so the host does not pass one. s must be
    // tested first, because s->getLogic() already dereferences it.
    if (s == nullptr || !termArg(env, s->getLogic(), jf, f, UndefTerm::Passed)) return;
    standardFamily(env, [&] { s->insertFormula(f); });
}

TLSK_JNI_ENTRY(jlong, MainSolver_1getInsertedFormulasCount)(JNIEnv* env, jclass, jlong self, jobject) {
    MainSolver* s = solverArg(env, self);
    return s == nullptr ? 0 : static_cast<jlong>(s->getInsertedFormulasCount());
}

TLSK_JNI_ENTRY(jlong, MainSolver_1check)(JNIEnv* env, jclass, jlong self, jobject) {
    // The verdict comes back as an sstat object and not as a number; the host reads it through
    // sstat_getValue.
    return answerOf(env, self, [](MainSolver& s) { return s.check(); });
}

TLSK_JNI_ENTRY(jlong, MainSolver_1solve)(JNIEnv* env, jclass, jlong self, jobject) {
    return answerOf(env, self, [](MainSolver& s) { return s.solve(); });
}

TLSK_JNI_ENTRY(jlong, MainSolver_1getStatus)(JNIEnv* env, jclass, jlong self, jobject) {
    MainSolver* s = solverArg(env, self);
    // Reads the status directly, without answerOf and its standardFamily call, and returns it in a
    // new object just as check and solve do.
    return s == nullptr ? 0 : newObject<sstat>(env, s->getStatus());
}

TLSK_JNI_ENTRY(jlong, MainSolver_1getModel)(JNIEnv* env, jclass, jlong self, jobject) {
    MainSolver* s = solverArg(env, self);
    Model* m = nullptr;
    // getModel returns a smart pointer, and release() moves the ownership out of it. Without that,
    // the temporary would delete the model at the end of the statement and the handle would point
    // to freed memory. The host frees the model through delete_Model.
    return s != nullptr && standardFamily(env, [&] { m = s->getModel().release(); }) ? toHandle(m) : 0;
}

// The core's terms in order, copied into a list the host owns; the core
// itself is freed at once.
TLSK_JNI_ENTRY(jlong, MainSolver_1getUnsatCore)(JNIEnv* env, jclass, jlong self, jobject) {
    MainSolver* s = solverArg(env, self);
    std::vector<PTRef> terms;
    if (s == nullptr || !standardFamily(env, [&] {
            // coreTerms refers into the core, so core has to live until assign has copied the
            // terms. Both are locals of the lambda, which also frees the core if the copy throws.
            std::unique_ptr<UnsatCore> const core = s->getUnsatCore();
            vec<PTRef> const& coreTerms = core->getTerms();
            terms.assign(coreTerms.begin(), coreTerms.end());
        }))
        return 0;
    return newObject<std::vector<PTRef>>(env, std::move(terms));
}

TLSK_JNI_ENTRY(void, MainSolver_1stop)(JNIEnv* env, jclass, jlong self, jobject) {
    if (MainSolver* s = solverArg(env, self)) s->stop();
}

// ---- sstat ----

// The signed byte, sign-extended to 16 bits: false arrives as 65535.
TLSK_JNI_ENTRY(jchar, sstat_1getValue)(JNIEnv* env, jclass, jlong self, jobject) {
    auto const* s = objectArg<sstat const>(env, self, nullSstat);
    // A value of -1 becomes the 16-bit -1 and then 65535, while 0, 1 and 2 pass unchanged. A null
    // handle also gives 0, the same number as an undefined answer.
    return s == nullptr ? 0 : static_cast<jchar>(static_cast<int16_t>(s->getValue()));
}

// These four entries make a new object on each call, using the codes 1, -1, 0 and 2. Answers
// therefore have to be compared through sstat_getValue and not by handle, and each object is freed
// separately.
TLSK_JNI_ENTRY(jlong, sstat_1True)(JNIEnv* env, jclass) { return newObject<sstat>(env, toSstat(1)); }
TLSK_JNI_ENTRY(jlong, sstat_1False)(JNIEnv* env, jclass) { return newObject<sstat>(env, toSstat(-1)); }
TLSK_JNI_ENTRY(jlong, sstat_1Undef)(JNIEnv* env, jclass) { return newObject<sstat>(env, toSstat(0)); }
TLSK_JNI_ENTRY(jlong, sstat_1Error)(JNIEnv* env, jclass) { return newObject<sstat>(env, toSstat(2)); }

TLSK_JNI_ENTRY(void, delete_1sstat)(JNIEnv*, jclass, jlong self) { delete fromHandle<sstat>(self); }

// ---- Model ----

TLSK_JNI_ENTRY(jlong, Model_1evaluate)(JNIEnv* env, jclass, jlong self, jobject, jlong jt, jobject) {
    auto* m = objectArg<Model>(env, self, nullModel);
    PTRef t;
    // The model's own logic decides whether the term is known. The undefined term is passed on, so
    // evaluate determines the outcome for it.
    if (m == nullptr || !termArg(env, m->getLogic(), jt, t, UndefTerm::Passed)) return 0;
    PTRef value = PTRef::Undef;
    // The value is a term reference copied into a cell of its own, so freeing that cell does not
    // affect the model.
    return standardFamily(env, [&] { value = m->evaluate(t); }) ? newObject<PTRef>(env, value) : 0;
}

TLSK_JNI_ENTRY(jlong, Model_1getDefinition)(JNIEnv* env, jclass, jlong self, jobject, jlong jf, jobject) {
    auto const* m = objectArg<Model const>(env, self, nullModel);
    SymRef f;
    if (m == nullptr || !symbolArg(env, m->getLogic(), jf, f)) return 0;
    // Begins as the default template, because the definition is computed inside the lambda but
    // needed after it. It is then moved into an object the host owns and frees through
    // delete_TemplateFunction.
    TemplateFunction definition;
    if (!standardFamily(env, [&] { definition = m->getDefinition(f); })) return 0;
    return newObject<TemplateFunction>(env, std::move(definition));
}

// Ends the ownership that MainSolver_getModel handed out with release(). A null handle does
// nothing.
TLSK_JNI_ENTRY(void, delete_1Model)(JNIEnv*, jclass, jlong self) { delete fromHandle<Model>(self); }
