// The flat 64-bit key map of the explanations, checked against a reference
// map through growth and clearing; and the enode fields that share a word.
#include "EgraphTestSupport.h"

#include "euf/EnodeStore.h"
#include "euf/U64FlatMap.h"
#include "foundation/Exceptions.h"

#include <random>
#include <unordered_map>

namespace tallisk::testing {
namespace {

TEST(U64FlatMapTest, RandomOperationsMatchAReferenceMap) {
    U64FlatMap<int> m;
    std::unordered_map<uint64_t, int> ref;
    std::mt19937_64 rng(20261227);
    for (int step = 0; step < 100000; step++) {
        // Keys close together (handles) and far apart (pairs of handles).
        uint64_t const k = step % 2 == 0 ? rng() % 5000 : ((rng() % 300) << 32) | (rng() % 300);
        if (rng() % 4 == 0) {
            int const* v = m.find(k);
            auto it = ref.find(k);
            ASSERT_EQ(v != nullptr, it != ref.end()) << "step " << step;
            if (v != nullptr) {
                ASSERT_EQ(*v, it->second);
            }
        } else {
            // A key not seen before must start from zero, as it does in the reference, or the
            // counts drift apart.
            m[k] += 1;
            ref[k] += 1;
        }
        ASSERT_EQ(m.size(), ref.size());
        // Clearing partway leaves 39999 steps to refill the map, so an entry that survived would
        // show up as a false find, a wrong count or a wrong size.
        if (step == 60000) {
            m.clear();
            ref.clear();
            EXPECT_EQ(m.find(k), nullptr);
        }
    }
    // Reference counts are at least 1, so a key lost from m would read as a fresh 0 here and also
    // upset the size compared next.
    for (auto const& [k, v] : ref) EXPECT_EQ(m[k], v);
    EXPECT_EQ(m.size(), ref.size());
}

TEST(U64FlatMapTest, TheEmptyMarkIsNoKey) {
    U64FlatMap<int> m;
    // The all-ones key is refused on insertion, yet looking it up is allowed and finds nothing.
    EXPECT_THROW(m[~uint64_t(0)], InternalException);
    EXPECT_EQ(m.find(~uint64_t(0)), nullptr);
}

class EnodeFieldsTest : public UFFixture {};

TEST_F(EnodeFieldsTest, ExplanationSignsKeepTheArgumentCount) {
    EnodeStore st(logic);
    for (PTRef t : {a, b, f(a), g(a, b)}) st.constructTerm(t);
    for (PTRef t : {f(a), g(a, b)}) {
        Enode& n = st[t];
        uint32_t const k = n.getArgCount();
        for (lbool s : {l_True, l_False, l_Undef}) {
            // The count read before the loop, 1 for f(a) and 2 for g(a, b), must survive each sign
            // stored beside it.
            n.setExpReason(PtAsgn(a, s));
            EXPECT_EQ(n.getArgCount(), k);
            EXPECT_EQ(n.getExpReason(), PtAsgn(a, s));
            EXPECT_EQ(n.getExpReason().sgn.code(), s.code());
        }
        n.setExpReason(PtAsgn_Undef);
        EXPECT_EQ(n.getExpReason(), PtAsgn_Undef);
        EXPECT_EQ(n[0], st.getERef(a));
    }
}

} // namespace
} // namespace tallisk::testing
