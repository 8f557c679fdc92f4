// The exported entries called without a virtual machine: every object an
// entry hands over is freed by its delete entry (the sanitizer pass reports
// any leak), argument texts are released on every path, and a failed text
// fetch ends the entry without raising anything of its own.
#include "FakeJava.h"

#include "jni/JniRuntime.h"

#include <gtest/gtest.h>

#include <string>

// The entries used here, as the binding exports them.
#define H jlong, jobject
// In exported JNI names _1 stands for an underscore, so new_1VectorInt_1_1SWIG_10 is the Java
// method new_VectorInt__SWIG_0. SWIG adds the __SWIG_n suffix to tell overloads apart: for this
// vector 0 makes an empty one, 1 takes another vector and 2 takes a count and a value. The
// signatures are repeated by hand here, so they have to agree with the definitions; names with C
// linkage carry no parameter types for the linker to compare.
TLSK_JNI_ENTRY(jlong, new_1VectorInt_1_1SWIG_10)(JNIEnv*, jclass);
TLSK_JNI_ENTRY(jlong, new_1VectorInt_1_1SWIG_11)(JNIEnv*, jclass, H);
TLSK_JNI_ENTRY(jlong, new_1VectorInt_1_1SWIG_12)(JNIEnv*, jclass, jint, jint);
TLSK_JNI_ENTRY(void, VectorInt_1doAdd_1_1SWIG_10)(JNIEnv*, jclass, H, jint);
TLSK_JNI_ENTRY(void, delete_1VectorInt)(JNIEnv*, jclass, jlong);
TLSK_JNI_ENTRY(jlong, new_1VectorPTRef_1_1SWIG_10)(JNIEnv*, jclass);
TLSK_JNI_ENTRY(jlong, new_1VectorPTRef_1_1SWIG_11)(JNIEnv*, jclass, H);
TLSK_JNI_ENTRY(jlong, new_1VectorPTRef_1_1SWIG_12)(JNIEnv*, jclass, jint, H);
TLSK_JNI_ENTRY(void, VectorPTRef_1doAdd_1_1SWIG_10)(JNIEnv*, jclass, H, H);
TLSK_JNI_ENTRY(jlong, VectorPTRef_1doRemove)(JNIEnv*, jclass, H, jint);
TLSK_JNI_ENTRY(jlong, VectorPTRef_1doSet)(JNIEnv*, jclass, H, jint, H);
TLSK_JNI_ENTRY(void, delete_1VectorPTRef)(JNIEnv*, jclass, jlong);
TLSK_JNI_ENTRY(jlong, new_1VectorSRef_1_1SWIG_10)(JNIEnv*, jclass);
TLSK_JNI_ENTRY(jlong, new_1VectorSRef_1_1SWIG_11)(JNIEnv*, jclass, H);
TLSK_JNI_ENTRY(jlong, new_1VectorSRef_1_1SWIG_12)(JNIEnv*, jclass, jint, H);
TLSK_JNI_ENTRY(void, VectorSRef_1doAdd_1_1SWIG_10)(JNIEnv*, jclass, H, H);
TLSK_JNI_ENTRY(jlong, new_1VectorSymRef_1_1SWIG_10)(JNIEnv*, jclass);
TLSK_JNI_ENTRY(jlong, new_1VectorSymRef_1_1SWIG_11)(JNIEnv*, jclass, H);
TLSK_JNI_ENTRY(jlong, new_1VectorVectorInt_1_1SWIG_10)(JNIEnv*, jclass);
TLSK_JNI_ENTRY(void, VectorVectorInt_1doAdd_1_1SWIG_10)(JNIEnv*, jclass, H, H);
TLSK_JNI_ENTRY(jlong, VectorSRef_1doRemove)(JNIEnv*, jclass, H, jint);
TLSK_JNI_ENTRY(void, delete_1VectorSRef)(JNIEnv*, jclass, jlong);
TLSK_JNI_ENTRY(jlong, new_1VectorSymRef_1_1SWIG_12)(JNIEnv*, jclass, jint, H);
TLSK_JNI_ENTRY(jlong, VectorSymRef_1doSet)(JNIEnv*, jclass, H, jint, H);
TLSK_JNI_ENTRY(void, delete_1VectorSymRef)(JNIEnv*, jclass, jlong);
TLSK_JNI_ENTRY(jlong, new_1VectorVectorInt_1_1SWIG_12)(JNIEnv*, jclass, jint, H);
TLSK_JNI_ENTRY(jlong, new_1VectorVectorInt_1_1SWIG_11)(JNIEnv*, jclass, H);
TLSK_JNI_ENTRY(jlong, VectorVectorInt_1doRemove)(JNIEnv*, jclass, H, jint);
TLSK_JNI_ENTRY(void, delete_1VectorVectorInt)(JNIEnv*, jclass, jlong);
TLSK_JNI_ENTRY(void, delete_1PTRef)(JNIEnv*, jclass, jlong);
TLSK_JNI_ENTRY(void, delete_1SRef)(JNIEnv*, jclass, jlong);
TLSK_JNI_ENTRY(void, delete_1SymRef)(JNIEnv*, jclass, jlong);
TLSK_JNI_ENTRY(void, delete_1SSymRef)(JNIEnv*, jclass, jlong);
TLSK_JNI_ENTRY(jlong, Sort_1getSymRef)(JNIEnv*, jclass, H);
TLSK_JNI_ENTRY(jlong, Sort_1getArgs)(JNIEnv*, jclass, H);
TLSK_JNI_ENTRY(jlong, Symbol_1getArgTypes)(JNIEnv*, jclass, H);
TLSK_JNI_ENTRY(jlong, Symbol_1rsort)(JNIEnv*, jclass, H);
TLSK_JNI_ENTRY(jlong, Pterm_1symb)(JNIEnv*, jclass, H);
TLSK_JNI_ENTRY(jlong, Pterm_1at)(JNIEnv*, jclass, H, jint);
TLSK_JNI_ENTRY(jlong, new_1TemplateFunction)(JNIEnv*, jclass, jstring, H, H, H);
TLSK_JNI_ENTRY(jlong, TemplateFunction_1getArgs)(JNIEnv*, jclass, H);
TLSK_JNI_ENTRY(jlong, TemplateFunction_1getBody)(JNIEnv*, jclass, H);
TLSK_JNI_ENTRY(jlong, TemplateFunction_1getRetSort)(JNIEnv*, jclass, H);
TLSK_JNI_ENTRY(void, delete_1TemplateFunction)(JNIEnv*, jclass, jlong);
TLSK_JNI_ENTRY(jlong, new_1SMTOption_1_1SWIG_10)(JNIEnv*, jclass, jint);
TLSK_JNI_ENTRY(jlong, new_1SMTOption_1_1SWIG_11)(JNIEnv*, jclass, jdouble);
TLSK_JNI_ENTRY(jlong, new_1SMTOption_1_1SWIG_12)(JNIEnv*, jclass, jstring);
TLSK_JNI_ENTRY(jlong, new_1SMTOption_1_1SWIG_13)(JNIEnv*, jclass, jboolean);
TLSK_JNI_ENTRY(void, delete_1SMTOption)(JNIEnv*, jclass, jlong);
TLSK_JNI_ENTRY(jlong, new_1SMTConfig_1_1SWIG_10)(JNIEnv*, jclass);
TLSK_JNI_ENTRY(jlong, new_1SMTConfig_1_1SWIG_11)(JNIEnv*, jclass, H);
TLSK_JNI_ENTRY(void, delete_1SMTConfig)(JNIEnv*, jclass, jlong);
TLSK_JNI_ENTRY(void, SMTConfig_1setOption)(JNIEnv*, jclass, H, jstring, H);
TLSK_JNI_ENTRY(void, SMTConfig_1o_1print_1cores_1full_1set)(JNIEnv*, jclass, jstring);
TLSK_JNI_ENTRY(jstring, SMTConfig_1o_1print_1cores_1full_1get)(JNIEnv*, jclass);
TLSK_JNI_ENTRY(jlong, LogicFactory_1getInstance)(JNIEnv*, jclass, jint);
TLSK_JNI_ENTRY(jlong, LogicFactory_1getLAInstance)(JNIEnv*, jclass, jint);
TLSK_JNI_ENTRY(jlong, LogicFactory_1getLRAInstance)(JNIEnv*, jclass);
TLSK_JNI_ENTRY(jlong, LogicFactory_1getLIAInstance)(JNIEnv*, jclass);
TLSK_JNI_ENTRY(jlong, new_1Logic_1_1SWIG_10)(JNIEnv*, jclass, jint);
TLSK_JNI_ENTRY(jlong, new_1Logic_1_1SWIG_11)(JNIEnv*, jclass, H);
TLSK_JNI_ENTRY(void, delete_1Logic)(JNIEnv*, jclass, jlong);
TLSK_JNI_ENTRY(jlong, new_1ArithLogic)(JNIEnv*, jclass, H);
TLSK_JNI_ENTRY(void, delete_1ArithLogic)(JNIEnv*, jclass, jlong);
TLSK_JNI_ENTRY(jlong, ArithLogic_1SWIGUpcast)(JNIEnv*, jclass, jlong);
TLSK_JNI_ENTRY(jlong, ArithLogic_1mkRealVar)(JNIEnv*, jclass, H, jstring);
TLSK_JNI_ENTRY(jlong, ArithLogic_1mkRealConst)(JNIEnv*, jclass, H, jstring);
TLSK_JNI_ENTRY(jlong, ArithLogic_1mkConst)(JNIEnv*, jclass, H, H, jstring);
TLSK_JNI_ENTRY(jlong, ArithLogic_1getSort_1real)(JNIEnv*, jclass, H);
TLSK_JNI_ENTRY(jlong, ArithLogic_1mkLeq)(JNIEnv*, jclass, H, H, H);
TLSK_JNI_ENTRY(jstring, ArithLogic_1getNumConst)(JNIEnv*, jclass, H, H);
TLSK_JNI_ENTRY(jlong, Logic_1mkBoolVar)(JNIEnv*, jclass, H, jstring);
TLSK_JNI_ENTRY(jlong, Logic_1mkNot)(JNIEnv*, jclass, H, H);
TLSK_JNI_ENTRY(jlong, Logic_1mkVar_1_1SWIG_11)(JNIEnv*, jclass, H, H, jstring);
TLSK_JNI_ENTRY(jlong, Logic_1declareUninterpretedSort)(JNIEnv*, jclass, H, jstring);
TLSK_JNI_ENTRY(jlong, Logic_1declareFun)(JNIEnv*, jclass, H, jstring, H, H);
TLSK_JNI_ENTRY(jlong, Logic_1mkUninterpFun)(JNIEnv*, jclass, H, H, H);
TLSK_JNI_ENTRY(jlong, Logic_1parseFormula)(JNIEnv*, jclass, H, jstring);
TLSK_JNI_ENTRY(jlong, Logic_1getSort_1bool)(JNIEnv*, jclass, H);
TLSK_JNI_ENTRY(jlong, Logic_1getSortDefinition)(JNIEnv*, jclass, H, H);
TLSK_JNI_ENTRY(jlong, Logic_1getSym)(JNIEnv*, jclass, H, H);
TLSK_JNI_ENTRY(jlong, Logic_1getPterm)(JNIEnv*, jclass, H, H);
TLSK_JNI_ENTRY(jlong, Logic_1getSymRef)(JNIEnv*, jclass, H, H);
TLSK_JNI_ENTRY(jlong, Logic_1getTerm_1true)(JNIEnv*, jclass, H);
TLSK_JNI_ENTRY(jlong, Logic_1mkAnd_1_1SWIG_11)(JNIEnv*, jclass, H, H);
TLSK_JNI_ENTRY(jstring, Logic_1pp)(JNIEnv*, jclass, H, H);
TLSK_JNI_ENTRY(jlong, new_1MainSolver_1_1SWIG_10)(JNIEnv*, jclass, H, H, jstring);
TLSK_JNI_ENTRY(jlong, new_1MainSolver_1_1SWIG_11)(JNIEnv*, jclass, H);
TLSK_JNI_ENTRY(void, delete_1MainSolver)(JNIEnv*, jclass, jlong);
TLSK_JNI_ENTRY(void, MainSolver_1insertFormula)(JNIEnv*, jclass, H, H);
TLSK_JNI_ENTRY(jlong, MainSolver_1check)(JNIEnv*, jclass, H);
TLSK_JNI_ENTRY(jlong, MainSolver_1solve)(JNIEnv*, jclass, H);
TLSK_JNI_ENTRY(jlong, MainSolver_1getStatus)(JNIEnv*, jclass, H);
TLSK_JNI_ENTRY(jlong, MainSolver_1getModel)(JNIEnv*, jclass, H);
TLSK_JNI_ENTRY(jlong, MainSolver_1getUnsatCore)(JNIEnv*, jclass, H);
TLSK_JNI_ENTRY(jlong, MainSolver_1getInterpolationContext)(JNIEnv*, jclass, H);
TLSK_JNI_ENTRY(jlong, InterpolationContext_1getSingleInterpolant)(JNIEnv*, jclass, H, H);
TLSK_JNI_ENTRY(jlong, InterpolationContext_1getPathInterpolants)(JNIEnv*, jclass, H, H);
TLSK_JNI_ENTRY(void, delete_1InterpolationContext)(JNIEnv*, jclass, jlong);
TLSK_JNI_ENTRY(jint, VectorPTRef_1doSize)(JNIEnv*, jclass, H);
TLSK_JNI_ENTRY(jlong, ArithLogic_1mkLt)(JNIEnv*, jclass, H, H, H);
TLSK_JNI_ENTRY(jlong, Model_1evaluate)(JNIEnv*, jclass, H, H);
TLSK_JNI_ENTRY(jlong, Model_1getDefinition)(JNIEnv*, jclass, H, H);
TLSK_JNI_ENTRY(void, delete_1Model)(JNIEnv*, jclass, jlong);
TLSK_JNI_ENTRY(jlong, sstat_1True)(JNIEnv*, jclass);
TLSK_JNI_ENTRY(jlong, sstat_1False)(JNIEnv*, jclass);
TLSK_JNI_ENTRY(jlong, sstat_1Undef)(JNIEnv*, jclass);
TLSK_JNI_ENTRY(jlong, sstat_1Error)(JNIEnv*, jclass);
TLSK_JNI_ENTRY(jchar, sstat_1getValue)(JNIEnv*, jclass, H);
TLSK_JNI_ENTRY(void, delete_1sstat)(JNIEnv*, jclass, jlong);
#undef H

namespace tallisk::test {
namespace {

constexpr jobject P = nullptr; // the proxy object, never read
// The entries take the logic as a plain jint, so these must match the numbers the binding uses for
// its logics; the compiler cannot check that.
constexpr jint QF_UF = 2, QF_LRA = 6, QF_LIA = 7;

// Googletest builds a new fixture for each test and destroys it before the next, which satisfies
// the one-at-a-time rule of FakeJava and starts its counters at zero. env is declared after java
// because it is initialised from it.
class JniEntriesTest : public ::testing::Test {
protected:
    FakeJava java;
    JNIEnv* env = java.env();

    // After every call: texts released, no refused call, and the pending
    // exception (if any) is the one expected ("" for none).
    void expectClean(std::string const& exception = "") {
        EXPECT_EQ(java.fetched, java.released);
        EXPECT_EQ(0, java.violations);
        // Taking the exception clears it as well; otherwise guarded calls made by the next entry
        // would count as violations.
        EXPECT_EQ(exception, java.takeException());
    }
};

// Builds vectors of five element kinds through their constructors, changes some of them, and frees
// everything at the end. Elements returned by a remove or set are new objects and are freed on the
// spot.
TEST_F(JniEntriesTest, VectorsAndWhatTheyHandOver) {
    jlong l = TLSK_JNI_NAME(LogicFactory_1getInstance)(env, nullptr, QF_UF);
    jlong t = TLSK_JNI_NAME(Logic_1getTerm_1true)(env, nullptr, l, P);
    jlong s = TLSK_JNI_NAME(Logic_1getSort_1bool)(env, nullptr, l, P);
    jlong f = TLSK_JNI_NAME(Logic_1getSymRef)(env, nullptr, l, P, t, P);

    jlong vi = TLSK_JNI_NAME(new_1VectorInt_1_1SWIG_12)(env, nullptr, 3, 1);
    jlong vi2 = TLSK_JNI_NAME(new_1VectorInt_1_1SWIG_11)(env, nullptr, vi, P);
    jlong vi3 = TLSK_JNI_NAME(new_1VectorInt_1_1SWIG_10)(env, nullptr);
    for (int i = 0; i < 100; i++) TLSK_JNI_NAME(VectorInt_1doAdd_1_1SWIG_10)(env, nullptr, vi3, P, i);
    // Four entries, each equal to vi. At the end vi is deleted before vv, so the nested vectors
    // have to be copies and not references to vi.
    jlong vv = TLSK_JNI_NAME(new_1VectorVectorInt_1_1SWIG_12)(env, nullptr, 4, vi, P);
    jlong vv2 = TLSK_JNI_NAME(new_1VectorVectorInt_1_1SWIG_11)(env, nullptr, vv, P);
    TLSK_JNI_NAME(delete_1VectorInt)(env, nullptr, TLSK_JNI_NAME(VectorVectorInt_1doRemove)(env, nullptr, vv2, P, 0));

    jlong vt = TLSK_JNI_NAME(new_1VectorPTRef_1_1SWIG_12)(env, nullptr, 2, t, P);
    jlong vt2 = TLSK_JNI_NAME(new_1VectorPTRef_1_1SWIG_11)(env, nullptr, vt, P);
    jlong vt3 = TLSK_JNI_NAME(new_1VectorPTRef_1_1SWIG_10)(env, nullptr);
    TLSK_JNI_NAME(VectorPTRef_1doAdd_1_1SWIG_10)(env, nullptr, vt3, P, t, P);
    TLSK_JNI_NAME(delete_1PTRef)(env, nullptr, TLSK_JNI_NAME(VectorPTRef_1doRemove)(env, nullptr, vt2, P, 0));
    // The removal above left vt2 with one element, so 0 is the one index that can still be set.
    // The replaced term comes back in a new cell, which is deleted at once.
    TLSK_JNI_NAME(delete_1PTRef)(env, nullptr, TLSK_JNI_NAME(VectorPTRef_1doSet)(env, nullptr, vt2, P, 0, t, P));
    jlong vs = TLSK_JNI_NAME(new_1VectorSRef_1_1SWIG_12)(env, nullptr, 2, s, P);
    TLSK_JNI_NAME(delete_1SRef)(env, nullptr, TLSK_JNI_NAME(VectorSRef_1doRemove)(env, nullptr, vs, P, 1));
    jlong vy = TLSK_JNI_NAME(new_1VectorSymRef_1_1SWIG_12)(env, nullptr, 2, f, P);
    TLSK_JNI_NAME(delete_1SymRef)(env, nullptr, TLSK_JNI_NAME(VectorSymRef_1doSet)(env, nullptr, vy, P, 1, f, P));
    jlong vs2 = TLSK_JNI_NAME(new_1VectorSRef_1_1SWIG_10)(env, nullptr);
    TLSK_JNI_NAME(VectorSRef_1doAdd_1_1SWIG_10)(env, nullptr, vs2, P, s, P);
    jlong vs3 = TLSK_JNI_NAME(new_1VectorSRef_1_1SWIG_11)(env, nullptr, vs2, P);
    jlong vy2 = TLSK_JNI_NAME(new_1VectorSymRef_1_1SWIG_10)(env, nullptr);
    jlong vy3 = TLSK_JNI_NAME(new_1VectorSymRef_1_1SWIG_11)(env, nullptr, vy, P);
    jlong vv3 = TLSK_JNI_NAME(new_1VectorVectorInt_1_1SWIG_10)(env, nullptr);
    TLSK_JNI_NAME(VectorVectorInt_1doAdd_1_1SWIG_10)(env, nullptr, vv3, P, vi3, P);
    expectClean();

    // Refused calls allocate nothing.
    EXPECT_EQ(0, TLSK_JNI_NAME(new_1VectorInt_1_1SWIG_12)(env, nullptr, -1, 0));
    // The zero handle says that nothing was made, and the reason is left pending as an exception.
    // There is nothing to delete afterwards.
    expectClean("java/lang/IndexOutOfBoundsException: vector count must be positive");
    // vt still has its two elements, since the removal was done on its copy vt2, so the valid
    // indices are 0 and 1.
    EXPECT_EQ(0, TLSK_JNI_NAME(VectorPTRef_1doRemove)(env, nullptr, vt, P, 5));
    expectClean("java/lang/IndexOutOfBoundsException: vector index out of range");

    // A handle is a bare number and the compiler cannot tell one kind from another, so a vector
    // has to be matched by hand with the delete entry of its type.
    for (jlong h : {vi, vi2, vi3}) TLSK_JNI_NAME(delete_1VectorInt)(env, nullptr, h);
    for (jlong h : {vv, vv2, vv3}) TLSK_JNI_NAME(delete_1VectorVectorInt)(env, nullptr, h);
    for (jlong h : {vt, vt2, vt3}) TLSK_JNI_NAME(delete_1VectorPTRef)(env, nullptr, h);
    for (jlong h : {vs, vs2, vs3}) TLSK_JNI_NAME(delete_1VectorSRef)(env, nullptr, h);
    for (jlong h : {vy, vy2, vy3}) TLSK_JNI_NAME(delete_1VectorSymRef)(env, nullptr, h);
    // These are small cells holding a reference into the logic; deleting one leaves the term, sort
    // or symbol itself in the logic.
    TLSK_JNI_NAME(delete_1PTRef)(env, nullptr, t);
    TLSK_JNI_NAME(delete_1SRef)(env, nullptr, s);
    TLSK_JNI_NAME(delete_1SymRef)(env, nullptr, f);
    TLSK_JNI_NAME(delete_1Logic)(env, nullptr, l);
    expectClean();
}

// Builds g(a, a) over a sort U, reads its sort, symbol and term records, then takes a template
// function apart in the same way. The results fall in two groups: what the logic keeps and what
// the caller must free.
TEST_F(JniEntriesTest, RecordsAndTemplates) {
    jlong l = TLSK_JNI_NAME(LogicFactory_1getInstance)(env, nullptr, QF_UF);
    jlong u = TLSK_JNI_NAME(Logic_1declareUninterpretedSort)(env, nullptr, l, P, java.string("U"));
    jlong args = TLSK_JNI_NAME(new_1VectorPTRef_1_1SWIG_10)(env, nullptr);
    // Two copies of u make g a function of two U arguments, which is why a is added twice to args
    // below.
    jlong sorts = TLSK_JNI_NAME(new_1VectorSRef_1_1SWIG_12)(env, nullptr, 2, u, P);
    jlong g = TLSK_JNI_NAME(Logic_1declareFun)(env, nullptr, l, P, java.string("g"), u, P, sorts, P);
    jlong a = TLSK_JNI_NAME(Logic_1mkVar_1_1SWIG_11)(env, nullptr, l, P, u, P, java.string("a"));
    TLSK_JNI_NAME(VectorPTRef_1doAdd_1_1SWIG_10)(env, nullptr, args, P, a, P);
    TLSK_JNI_NAME(VectorPTRef_1doAdd_1_1SWIG_10)(env, nullptr, args, P, a, P);
    jlong app = TLSK_JNI_NAME(Logic_1mkUninterpFun)(env, nullptr, l, P, g, P, args, P);
    // These three are not deleted at the end, unlike the values read from them: the records belong
    // to the logic and may not be used once it is gone.
    jlong sort = TLSK_JNI_NAME(Logic_1getSortDefinition)(env, nullptr, l, P, u, P);
    jlong symbol = TLSK_JNI_NAME(Logic_1getSym)(env, nullptr, l, P, g, P);
    jlong record = TLSK_JNI_NAME(Logic_1getPterm)(env, nullptr, l, P, app, P);
    // The order matters: the delete calls at the end pick the elements by position, and the types
    // differ. Position 0 is an SSymRef, 1 and 2 are sort vectors, 3 is an SRef, 4 a SymRef and 5 a
    // PTRef, the second argument of g(a, a).
    jlong handedOver[] = {TLSK_JNI_NAME(Sort_1getSymRef)(env, nullptr, sort, P),
                          TLSK_JNI_NAME(Sort_1getArgs)(env, nullptr, sort, P),
                          TLSK_JNI_NAME(Symbol_1getArgTypes)(env, nullptr, symbol, P),
                          TLSK_JNI_NAME(Symbol_1rsort)(env, nullptr, symbol, P),
                          TLSK_JNI_NAME(Pterm_1symb)(env, nullptr, record, P),
                          TLSK_JNI_NAME(Pterm_1at)(env, nullptr, record, P, 1)};
    // The arguments are the name, the parameter list, the return sort and the body; here the body
    // is the parameter a itself.
    jlong tf = TLSK_JNI_NAME(new_1TemplateFunction)(env, nullptr, java.string("h"), args, P, u, P, a, P);
    jlong tfArgs = TLSK_JNI_NAME(TemplateFunction_1getArgs)(env, nullptr, tf, P);
    jlong tfBody = TLSK_JNI_NAME(TemplateFunction_1getBody)(env, nullptr, tf, P);
    jlong tfSort = TLSK_JNI_NAME(TemplateFunction_1getRetSort)(env, nullptr, tf, P);
    expectClean();
    // The body handle is 0 and comes last, so the refusal happens with a text and good handles
    // before it; the name's characters must not stay fetched.
    EXPECT_EQ(0, TLSK_JNI_NAME(new_1TemplateFunction)(env, nullptr, java.string("h"), args, P, u, P, 0, P));
    expectClean("java/lang/NullPointerException: Attempt to dereference null tallisk::PTRef");

    TLSK_JNI_NAME(delete_1SSymRef)(env, nullptr, handedOver[0]);
    TLSK_JNI_NAME(delete_1VectorSRef)(env, nullptr, handedOver[1]);
    TLSK_JNI_NAME(delete_1VectorSRef)(env, nullptr, handedOver[2]);
    TLSK_JNI_NAME(delete_1SRef)(env, nullptr, handedOver[3]);
    TLSK_JNI_NAME(delete_1SymRef)(env, nullptr, handedOver[4]);
    TLSK_JNI_NAME(delete_1PTRef)(env, nullptr, handedOver[5]);
    TLSK_JNI_NAME(delete_1VectorPTRef)(env, nullptr, tfArgs);
    TLSK_JNI_NAME(delete_1PTRef)(env, nullptr, tfBody);
    TLSK_JNI_NAME(delete_1SRef)(env, nullptr, tfSort);
    TLSK_JNI_NAME(delete_1TemplateFunction)(env, nullptr, tf);
    for (jlong h : {a, app}) TLSK_JNI_NAME(delete_1PTRef)(env, nullptr, h);
    TLSK_JNI_NAME(delete_1SRef)(env, nullptr, u);
    TLSK_JNI_NAME(delete_1SymRef)(env, nullptr, g);
    TLSK_JNI_NAME(delete_1VectorPTRef)(env, nullptr, args);
    TLSK_JNI_NAME(delete_1VectorSRef)(env, nullptr, sorts);
    TLSK_JNI_NAME(delete_1Logic)(env, nullptr, l);
    expectClean();
}

// Covers the four option constructors, two ways in which setting an option is refused, a
// configuration made from another, and a static text of the binding.
TEST_F(JniEntriesTest, ConfigurationsAndOptions) {
    jlong options[] = {TLSK_JNI_NAME(new_1SMTOption_1_1SWIG_10)(env, nullptr, 3),
                       TLSK_JNI_NAME(new_1SMTOption_1_1SWIG_11)(env, nullptr, 0.5),
                       TLSK_JNI_NAME(new_1SMTOption_1_1SWIG_12)(env, nullptr, java.string("text")),
                       TLSK_JNI_NAME(new_1SMTOption_1_1SWIG_13)(env, nullptr, JNI_TRUE)};
    jlong c = TLSK_JNI_NAME(new_1SMTConfig_1_1SWIG_10)(env, nullptr);
    TLSK_JNI_NAME(SMTConfig_1setOption)(env, nullptr, c, P, java.string(":verbosity"), options[0], P);
    expectClean();
    // options[2] holds a string, while this option wants a number. The option object still belongs
    // to the caller after the refusal and is deleted with the others.
    TLSK_JNI_NAME(SMTConfig_1setOption)(env, nullptr, c, P, java.string(":random-seed"), options[2], P);
    expectClean("java/lang/UnsupportedOperationException: expected number");
    // A null option is refused in other words than a null object: it is passed by reference, hence
    // "& is null" in place of "Attempt to dereference null".
    TLSK_JNI_NAME(SMTConfig_1setOption)(env, nullptr, c, P, java.string(":verbosity"), 0, P);
    expectClean("java/lang/NullPointerException: tallisk::SMTOption & is null");
    // c is used up here, so it must not be touched or deleted afterwards; moved is the one left to
    // free.
    jlong moved = TLSK_JNI_NAME(new_1SMTConfig_1_1SWIG_11)(env, nullptr, c, P); // deletes c
    // The options are deleted before the configuration, so a setting already made must not depend
    // on the option object it came from.
    for (jlong o : options) TLSK_JNI_NAME(delete_1SMTOption)(env, nullptr, o);
    TLSK_JNI_NAME(delete_1SMTConfig)(env, nullptr, moved);

    // A keyword text set by the host lives until the process ends.
    TLSK_JNI_NAME(SMTConfig_1o_1print_1cores_1full_1set)(env, nullptr, java.string(":full"));
    EXPECT_EQ(":full", java.text(TLSK_JNI_NAME(SMTConfig_1o_1print_1cores_1full_1get)(env, nullptr)));
    // The text is shared by the whole process, so ":full" would still be in force in later tests,
    // one of which sets the option under the name ":print-cores-full".
    TLSK_JNI_NAME(SMTConfig_1o_1print_1cores_1full_1set)(env, nullptr, java.string(":print-cores-full"));
    expectClean();
}

// Takes a solver from construction to model: creates logics through the factories, asserts 5/2 <=
// x, and reads back the answers, a value for x and the definition of its symbol.
TEST_F(JniEntriesTest, LogicsSolversModelsAndAnswers) {
    jlong logics[] = {TLSK_JNI_NAME(LogicFactory_1getInstance)(env, nullptr, QF_LRA),
                      TLSK_JNI_NAME(LogicFactory_1getLAInstance)(env, nullptr, QF_LIA),
                      TLSK_JNI_NAME(LogicFactory_1getLRAInstance)(env, nullptr),
                      TLSK_JNI_NAME(LogicFactory_1getLIAInstance)(env, nullptr)};
    for (jlong l : logics) TLSK_JNI_NAME(delete_1Logic)(env, nullptr, l);
    // The handle of the inner logic is not kept, so the constructor that takes a logic has to
    // dispose of it; plain is then the single object to delete.
    jlong plain = TLSK_JNI_NAME(new_1Logic_1_1SWIG_11)(env, nullptr,
                                                       TLSK_JNI_NAME(new_1Logic_1_1SWIG_10)(env, nullptr, QF_UF), P);
    TLSK_JNI_NAME(delete_1Logic)(env, nullptr, plain);
    expectClean();

    jlong al =
        TLSK_JNI_NAME(new_1ArithLogic)(env, nullptr, TLSK_JNI_NAME(LogicFactory_1getLRAInstance)(env, nullptr), P);
    // l and al are the same object under two types. The solver and the symbol lookup get l, and at
    // the end al alone is deleted; deleting l too would free the object twice.
    jlong l = TLSK_JNI_NAME(ArithLogic_1SWIGUpcast)(env, nullptr, al);
    jlong c = TLSK_JNI_NAME(new_1SMTConfig_1_1SWIG_10)(env, nullptr);
    // The inner solver is again used up by the outer constructor. l and c stay with the caller and
    // are deleted after s, which was built on them.
    jlong s = TLSK_JNI_NAME(new_1MainSolver_1_1SWIG_11)(
        env, nullptr, TLSK_JNI_NAME(new_1MainSolver_1_1SWIG_10)(env, nullptr, l, P, c, P, java.string("s")), P);
    jlong x = TLSK_JNI_NAME(ArithLogic_1mkRealVar)(env, nullptr, al, P, java.string("x"));
    jlong k = TLSK_JNI_NAME(ArithLogic_1mkRealConst)(env, nullptr, al, P, java.string("5/2"));
    jlong atom = TLSK_JNI_NAME(ArithLogic_1mkLeq)(env, nullptr, al, P, k, P, x, P);
    TLSK_JNI_NAME(MainSolver_1insertFormula)(env, nullptr, s, P, atom, P);
    // The three calls come first and the four constants after them, so index 0 is the answer of
    // check and index 4 is sstat_False. All seven are new cells, the constants included, and are
    // deleted below.
    jlong answers[] = {TLSK_JNI_NAME(MainSolver_1check)(env, nullptr, s, P),
                       TLSK_JNI_NAME(MainSolver_1solve)(env, nullptr, s, P),
                       TLSK_JNI_NAME(MainSolver_1getStatus)(env, nullptr, s, P),
                       TLSK_JNI_NAME(sstat_1True)(env, nullptr),
                       TLSK_JNI_NAME(sstat_1False)(env, nullptr),
                       TLSK_JNI_NAME(sstat_1Undef)(env, nullptr),
                       TLSK_JNI_NAME(sstat_1Error)(env, nullptr)};
    EXPECT_EQ(1, TLSK_JNI_NAME(sstat_1getValue)(env, nullptr, answers[0], P));
    // 65535 is -1 seen through jchar, which is unsigned and 16 bits wide: 65536 - 1.
    EXPECT_EQ(65535, TLSK_JNI_NAME(sstat_1getValue)(env, nullptr, answers[4], P));
    jlong m = TLSK_JNI_NAME(MainSolver_1getModel)(env, nullptr, s, P);
    jlong v = TLSK_JNI_NAME(Model_1evaluate)(env, nullptr, m, P, x, P);
    // Any x of at least 5/2 would satisfy the formula; the solver is expected to choose the bound
    // itself. The value comes as a term, and getNumConst turns it into text.
    EXPECT_EQ("5/2", java.text(TLSK_JNI_NAME(ArithLogic_1getNumConst)(env, nullptr, al, P, v, P)));
    // A definition is looked up by symbol and not by term, so the symbol of x is fetched first;
    // the result is a template function for the caller to free.
    jlong fx = TLSK_JNI_NAME(Logic_1getSymRef)(env, nullptr, l, P, x, P);
    jlong def = TLSK_JNI_NAME(Model_1getDefinition)(env, nullptr, m, P, fx, P);
    expectClean();

    for (jlong a : answers) TLSK_JNI_NAME(delete_1sstat)(env, nullptr, a);
    for (jlong h : {x, k, atom, v}) TLSK_JNI_NAME(delete_1PTRef)(env, nullptr, h);
    TLSK_JNI_NAME(delete_1SymRef)(env, nullptr, fx);
    TLSK_JNI_NAME(delete_1TemplateFunction)(env, nullptr, def);
    // Teardown runs from the dependent objects to what they rest on: model, solver, configuration,
    // logic.
    TLSK_JNI_NAME(delete_1Model)(env, nullptr, m);
    TLSK_JNI_NAME(delete_1MainSolver)(env, nullptr, s);
    TLSK_JNI_NAME(delete_1SMTConfig)(env, nullptr, c);
    TLSK_JNI_NAME(delete_1ArithLogic)(env, nullptr, al);
    expectClean();
}

// The core comes as a new list the host frees; the core object behind it is
// freed inside the entry, also when a later call is refused.
TEST_F(JniEntriesTest, UnsatCoreListsAreHandedOver) {
    jlong al = TLSK_JNI_NAME(LogicFactory_1getLRAInstance)(env, nullptr);
    jlong c = TLSK_JNI_NAME(new_1SMTConfig_1_1SWIG_10)(env, nullptr);
    jlong on = TLSK_JNI_NAME(new_1SMTOption_1_1SWIG_10)(env, nullptr, 1);
    // One option object with the value 1 serves for all three settings. With minimal cores on, the
    // core's size can be checked exactly below.
    for (char const* option : {":produce-unsat-cores", ":print-cores-full", ":minimal-unsat-cores"})
        TLSK_JNI_NAME(SMTConfig_1setOption)(env, nullptr, c, P, java.string(option), on, P);
    jlong l = TLSK_JNI_NAME(ArithLogic_1SWIGUpcast)(env, nullptr, al);
    jlong s = TLSK_JNI_NAME(new_1MainSolver_1_1SWIG_10)(env, nullptr, l, P, c, P, java.string("cores"));
    // No check has run yet, so there is no unsat answer to take a core from; the request has to
    // fail with a zero handle and not with an empty list.
    EXPECT_EQ(0, TLSK_JNI_NAME(MainSolver_1getUnsatCore)(env, nullptr, s, P));
    expectClean("java/lang/UnsupportedOperationException: Unsat core cannot be extracted if solver is not in UNSAT "
                "state");
    jlong x = TLSK_JNI_NAME(ArithLogic_1mkRealVar)(env, nullptr, al, P, java.string("x"));
    jlong k = TLSK_JNI_NAME(ArithLogic_1mkRealConst)(env, nullptr, al, P, java.string("5/2"));
    // 5/2 <= x and x < 5/2 contradict each other, while either one alone can be met. The smallest
    // core therefore has both, which gives the expected size of 2.
    jlong atoms[] = {TLSK_JNI_NAME(ArithLogic_1mkLeq)(env, nullptr, al, P, k, P, x, P),
                     TLSK_JNI_NAME(ArithLogic_1mkLt)(env, nullptr, al, P, x, P, k, P)};
    for (jlong a : atoms) TLSK_JNI_NAME(MainSolver_1insertFormula)(env, nullptr, s, P, a, P);
    jlong answer = TLSK_JNI_NAME(MainSolver_1check)(env, nullptr, s, P);
    EXPECT_EQ(65535, TLSK_JNI_NAME(sstat_1getValue)(env, nullptr, answer, P));
    jlong core = TLSK_JNI_NAME(MainSolver_1getUnsatCore)(env, nullptr, s, P);
    ASSERT_NE(0, core);
    EXPECT_EQ(2, TLSK_JNI_NAME(VectorPTRef_1doSize)(env, nullptr, core, P));
    EXPECT_EQ(0, TLSK_JNI_NAME(MainSolver_1getUnsatCore)(env, nullptr, 0, P));
    expectClean("java/lang/NullPointerException: Attempt to dereference null tallisk::MainSolver");

    TLSK_JNI_NAME(delete_1VectorPTRef)(env, nullptr, core);
    TLSK_JNI_NAME(delete_1sstat)(env, nullptr, answer);
    for (jlong h : {x, k, atoms[0], atoms[1]}) TLSK_JNI_NAME(delete_1PTRef)(env, nullptr, h);
    TLSK_JNI_NAME(delete_1SMTOption)(env, nullptr, on);
    TLSK_JNI_NAME(delete_1MainSolver)(env, nullptr, s);
    TLSK_JNI_NAME(delete_1SMTConfig)(env, nullptr, c);
    TLSK_JNI_NAME(delete_1ArithLogic)(env, nullptr, al);
    expectClean();
}

// Texts are released also when the operation fails or a later argument is
// refused; a fetch that yields nothing ends the entry with the machine's own
// error pending.
TEST_F(JniEntriesTest, TextsOnFailurePaths) {
    jlong al = TLSK_JNI_NAME(LogicFactory_1getLRAInstance)(env, nullptr);
    jlong real = TLSK_JNI_NAME(ArithLogic_1getSort_1real)(env, nullptr, al, P);
    // The argument is a valid string but no number, so the failure comes after its characters have
    // been fetched. They have to be released on the way out, which expectClean checks through the
    // two counters.
    EXPECT_EQ(0, TLSK_JNI_NAME(ArithLogic_1mkConst)(env, nullptr, al, P, real, P, java.string("abc")));
    expectClean("java/lang/RuntimeException: ");
    // Here the form is right but the denominator is zero, and the error is of another class with
    // the text quoted in its message.
    EXPECT_EQ(0, TLSK_JNI_NAME(ArithLogic_1mkRealConst)(env, nullptr, al, P, java.string("1/0")));
    expectClean("java/lang/UnsupportedOperationException: Invalid rational number: 1/0");
    // The script breaks off inside a term. The parser's message is not spelled out here, so the
    // counters are compared directly and the exception is matched by its beginning.
    EXPECT_EQ(0, TLSK_JNI_NAME(Logic_1parseFormula)(env, nullptr, al, P, java.string("(assert (< x")));
    EXPECT_EQ(java.fetched, java.released);
    // rfind with start position 0 can match at the very beginning or not at all, so a result of 0
    // means the string starts with this prefix.
    EXPECT_EQ(0u, java.takeException().rfind("java/lang/IllegalArgumentException: ", 0));
    EXPECT_EQ(0, TLSK_JNI_NAME(Logic_1mkBoolVar)(env, nullptr, al, P, nullptr));
    EXPECT_EQ(0u, java.takeException().rfind("java/lang/UnsupportedOperationException: ", 0));
    EXPECT_EQ(0, TLSK_JNI_NAME(Logic_1mkVar_1_1SWIG_11)(env, nullptr, al, P, real, P, nullptr));
    expectClean("java/lang/NullPointerException: null string");

    // The refusals above may have gone through ThrowNew, so the count is later compared with its
    // value here and not with zero.
    int const throwsBefore = java.throws;
    java.failFetch = true;
    EXPECT_EQ(0, TLSK_JNI_NAME(Logic_1mkBoolVar)(env, nullptr, al, P, java.string("b")));
    EXPECT_EQ("java/lang/OutOfMemoryError: fetch", java.takeException());
    EXPECT_EQ(0, TLSK_JNI_NAME(Logic_1declareUninterpretedSort)(env, nullptr, al, P, java.string("S")));
    EXPECT_EQ("java/lang/OutOfMemoryError: fetch", java.takeException());
    EXPECT_EQ(throwsBefore, java.throws);
    java.failFetch = false;
    TLSK_JNI_NAME(delete_1SRef)(env, nullptr, real);
    TLSK_JNI_NAME(delete_1ArithLogic)(env, nullptr, al);
    expectClean();
}

// The context is handed over and freed by the host; its interpolants come as
// new cells and lists; refused partition lists hand over nothing.
TEST_F(JniEntriesTest, InterpolationContextsAreHandedOver) {
    jlong l = TLSK_JNI_NAME(LogicFactory_1getInstance)(env, nullptr, QF_UF);
    jlong c = TLSK_JNI_NAME(new_1SMTConfig_1_1SWIG_10)(env, nullptr);
    jlong on = TLSK_JNI_NAME(new_1SMTOption_1_1SWIG_10)(env, nullptr, 1);
    // The option has to be on before the check, since interpolants are read from a proof that is
    // recorded during the search.
    TLSK_JNI_NAME(SMTConfig_1setOption)(env, nullptr, c, P, java.string(":produce-interpolants"), on, P);
    jlong s = TLSK_JNI_NAME(new_1MainSolver_1_1SWIG_10)(env, nullptr, l, P, c, P, java.string("itp"));
    jlong a = TLSK_JNI_NAME(Logic_1mkBoolVar)(env, nullptr, l, P, java.string("a"));
    jlong notA = TLSK_JNI_NAME(Logic_1mkNot)(env, nullptr, l, P, a, P);
    // The order of insertion fixes the partition indices: a is 0 and its negation is 1. That is
    // why the refusals below name the range [0, 2).
    for (jlong f : {a, notA}) TLSK_JNI_NAME(MainSolver_1insertFormula)(env, nullptr, s, P, f, P);
    jlong answer = TLSK_JNI_NAME(MainSolver_1check)(env, nullptr, s, P);
    jlong ctx = TLSK_JNI_NAME(MainSolver_1getInterpolationContext)(env, nullptr, s, P);
    ASSERT_NE(0, ctx);
    jlong list = TLSK_JNI_NAME(new_1VectorInt_1_1SWIG_10)(env, nullptr);
    // The list names the partitions of the A side, here just a, which leaves its negation as B.
    TLSK_JNI_NAME(VectorInt_1doAdd_1_1SWIG_10)(env, nullptr, list, P, 0);
    jlong itp = TLSK_JNI_NAME(InterpolationContext_1getSingleInterpolant)(env, nullptr, ctx, P, list, P);
    ASSERT_NE(0, itp);
    jlong path = TLSK_JNI_NAME(new_1VectorVectorInt_1_1SWIG_10)(env, nullptr);
    TLSK_JNI_NAME(VectorVectorInt_1doAdd_1_1SWIG_10)(env, nullptr, path, P, list, P);
    jlong itps = TLSK_JNI_NAME(InterpolationContext_1getPathInterpolants)(env, nullptr, ctx, P, path, P);
    EXPECT_EQ(1, TLSK_JNI_NAME(VectorPTRef_1doSize)(env, nullptr, itps, P));
    expectClean();
    // The list is now 0, -1: one good index and one bad. The whole request has to be refused,
    // while the interpolant handed out earlier stays with the caller.
    TLSK_JNI_NAME(VectorInt_1doAdd_1_1SWIG_10)(env, nullptr, list, P, -1);
    EXPECT_EQ(0, TLSK_JNI_NAME(InterpolationContext_1getSingleInterpolant)(env, nullptr, ctx, P, list, P));
    expectClean("java/lang/IllegalArgumentException: Partition index -1 out of range [0, 2)");
    // The path now has the good list first and the bad one second, so one valid entry is not
    // enough: the call has to return a zero handle and no partial list.
    TLSK_JNI_NAME(VectorVectorInt_1doAdd_1_1SWIG_10)(env, nullptr, path, P, list, P);
    EXPECT_EQ(0, TLSK_JNI_NAME(InterpolationContext_1getPathInterpolants)(env, nullptr, ctx, P, path, P));
    expectClean("java/lang/IllegalArgumentException: Partition index -1 out of range [0, 2)");
    EXPECT_EQ(0, TLSK_JNI_NAME(InterpolationContext_1getSingleInterpolant)(env, nullptr, 0, P, list, P));
    expectClean("java/lang/NullPointerException: Attempt to dereference null tallisk::InterpolationContext");

    TLSK_JNI_NAME(delete_1VectorPTRef)(env, nullptr, itps);
    TLSK_JNI_NAME(delete_1VectorVectorInt)(env, nullptr, path);
    TLSK_JNI_NAME(delete_1VectorInt)(env, nullptr, list);
    // The context goes before the solver it was obtained from.
    TLSK_JNI_NAME(delete_1InterpolationContext)(env, nullptr, ctx);
    TLSK_JNI_NAME(delete_1sstat)(env, nullptr, answer);
    for (jlong h : {a, notA, itp}) TLSK_JNI_NAME(delete_1PTRef)(env, nullptr, h);
    TLSK_JNI_NAME(delete_1SMTOption)(env, nullptr, on);
    TLSK_JNI_NAME(delete_1MainSolver)(env, nullptr, s);
    TLSK_JNI_NAME(delete_1SMTConfig)(env, nullptr, c);
    TLSK_JNI_NAME(delete_1Logic)(env, nullptr, l);
    expectClean();
}

} // namespace
} // namespace tallisk::test
