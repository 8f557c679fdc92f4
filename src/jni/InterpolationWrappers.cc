// Entries of the interpolation context: made by the main solver after an
// unsat answer, asked for single and path interpolants over partition lists.
#include "interpolation/InterpolationContext.h"
#include "jni/JniRefs.h"
#include "jni/JniRuntime.h"
#include "solver/MainSolver.h"
#include "solver/PartitionManager.h"

#include <memory>
#include <string>
#include <vector>

using namespace tallisk;
using namespace tallisk::jni;

namespace {

char const* const nullContext = "Attempt to dereference null tallisk::InterpolationContext";

// The mask of a partition list. An index must name a partition the solver
// gave out: a negative one would be taken as a bit number near 2^32 and make
// a mask of half a gigabyte. Raises IllegalArgumentException and answers
// false otherwise.
bool maskOf(JNIEnv* env, InterpolationContext const& ctx, std::vector<int> const& list, PartitionMask& mask) {
    uint32_t const limit = ctx.getPartitionLimit();
    for (int i : list) {
        // The sign is tested before the cast, so the unsigned comparison sees only indices from 0
        // up: with a limit of 3, indices 0 to 2 pass while -1 and 3 are refused.
        if (i < 0 || static_cast<uint32_t>(i) >= limit) {
            std::string const text =
                "Partition index " + std::to_string(i) + " out of range [0, " + std::to_string(limit) + ")";
            throwJavaException(env, IllegalArgumentCode, text.c_str());
            return false;
        }
        // Bits of indices ahead of a refused one stay set, so a caller must drop the mask when the
        // answer is false.
        setbit(mask, static_cast<unsigned>(i));
    }
    return true;
}

} // namespace

TLSK_JNI_ENTRY(jlong, MainSolver_1getInterpolationContext)(JNIEnv* env, jclass, jlong self, jobject) {
    auto* s = objectArg<MainSolver>(env, self, "Attempt to dereference null tallisk::MainSolver");
    InterpolationContext* ctx = nullptr;
    // The host owns the released context and gives it back through delete_1InterpolationContext.
    // The && binds tighter than the ?:, so a null receiver and a raised exception both lead to 0.
    return s != nullptr && standardFamily(env, [&] { ctx = s->getInterpolationContext().release(); }) ? toHandle(ctx)
                                                                                                      : 0;
}

TLSK_JNI_ENTRY(jlong, InterpolationContext_1getSingleInterpolant)
(JNIEnv* env, jclass, jlong self, jobject, jlong jlist, jobject) {
    auto* ctx = objectArg<InterpolationContext>(env, self, nullContext);
    if (ctx == nullptr) return 0;
    auto const* list = objectArg<std::vector<int> const>(env, jlist, "std::vector< int > const & is null");
    if (list == nullptr) return 0;
    PTRef itp = PTRef::Undef;
    if (!standardFamily(env, [&] {
            PartitionMask mask;
            if (!maskOf(env, *ctx, *list, mask)) return;
            std::vector<PTRef> out;
            ctx->getSingleInterpolant(out, mask);
            itp = out[0];
        }))
        return 0;
    // A refused index leaves the lambda by a plain return, so standardFamily answers true with the
    // exception pending. Without this test a cell holding PTRef::Undef would be made whose address
    // the host never receives.
    if (env->ExceptionCheck()) return 0;
    return newObject<PTRef>(env, itp);
}

TLSK_JNI_ENTRY(jlong, InterpolationContext_1getPathInterpolants)
(JNIEnv* env, jclass, jlong self, jobject, jlong jlists, jobject) {
    auto* ctx = objectArg<InterpolationContext>(env, self, nullContext);
    if (ctx == nullptr) return 0;
    auto const* lists = objectArg<std::vector<std::vector<int>> const>(
        env, jlists, "std::vector< std::vector< int > > const & is null");
    if (lists == nullptr) return 0;
    std::vector<PTRef> result;
    if (!standardFamily(env, [&] {
            std::vector<PartitionMask> masks;
            for (std::vector<int> const& list : *lists) {
                masks.emplace_back();
                // Lists become masks in order: {0} and {0, 1} give a mask with bit 0 and one with
                // bits 0 and 1. A refusal drops them all, as masks is local to the lambda.
                if (!maskOf(env, *ctx, list, masks.back())) return;
            }
            vec<PTRef> out;
            ctx->getPathInterpolants(out, masks);
            // The terms go from the solver's vec into the std::vector type that the host's handle
            // refers to; the copy allocates, so it stays inside the guard.
            result.assign(out.begin(), out.end());
        }))
        return 0;
    if (env->ExceptionCheck()) return 0;
    return newObject<std::vector<PTRef>>(env, std::move(result));
}

TLSK_JNI_ENTRY(void, delete_1InterpolationContext)(JNIEnv*, jclass, jlong self) {
    delete fromHandle<InterpolationContext>(self);
}
