// The signature table of the enode store: lookups by signature, growth and
// removal, checked against a plain reference set.
#include "EgraphTestSupport.h"

#include "euf/EnodeStore.h"

#include <random>
#include <string>

namespace tallisk::testing {
namespace {

class SignatureTableTest : public UFFixture {};

TEST_F(SignatureTableTest, LookupsFollowTheRootsOfTheArguments) {
    EnodeStore st(logic);
    for (PTRef t : {a, b, f(a), f(b)}) st.constructTerm(t);
    ERef const ea = st.getERef(a), eb = st.getERef(b);
    ERef const fa = st.getERef(f(a)), fb = st.getERef(f(b));
    st.insertSig(fa);
    EXPECT_EQ(st.lookupSig(fa), fa);
    EXPECT_EQ(st.lookupSig(fb), ERef_Undef);
    // With b's root moved to a, f(b) has f(a)'s signature (the Egraph takes
    // entries out before it changes roots; f(b) is not in the table).
    st[eb].setRoot(ea, st[ea].getCid());
    EXPECT_EQ(st.lookupSig(fb), fa);
    st.insertSig(fb); // a signature already present: no second entry
    EXPECT_EQ(st.sigTabSize(), 1u);
    EXPECT_TRUE(st.removeSig(fb)); // removes the entry with that signature
    EXPECT_EQ(st.lookupSig(fa), ERef_Undef);
    EXPECT_FALSE(st.removeSig(fa));
    st[eb].setRoot(eb, st[eb].getCid());
}

TEST_F(SignatureTableTest, RandomOperationsMatchAReferenceSet) {
    EnodeStore st(logic);
    // Distinct signatures: f and g over many variables.
    std::vector<ERef> nodes;
    std::vector<PTRef> vars;
    for (int i = 0; i < 60; i++) {
        vars.push_back(logic.mkVar(u, ("v" + std::to_string(i)).c_str()));
        st.constructTerm(vars.back());
    }
    for (int i = 0; i < 60; i++) {
        PTRef const t = f(vars[i]);
        st.constructTerm(t);
        nodes.push_back(st.getERef(t));
        for (int j = 0; j < 60; j += 3) {
            PTRef const s = g(vars[i], vars[j]);
            st.constructTerm(s);
            nodes.push_back(st.getERef(s));
        }
    }
    std::mt19937 rng(20261226);
    std::set<uint32_t> ref;
    for (int step = 0; step < 200000; step++) {
        ERef const e = nodes[rng() % nodes.size()];
        switch (rng() % 3) {
        case 0:
            st.insertSig(e);
            ref.insert(e.x);
            break;
        case 1:
            EXPECT_EQ(st.removeSig(e), ref.erase(e.x) > 0);
            break;
        default:
            EXPECT_EQ(st.lookupSig(e), ref.count(e.x) != 0 ? e : ERef_Undef);
        }
        ASSERT_EQ(st.sigTabSize(), ref.size()) << "step " << step;
    }
    // The fast paths the Egraph takes on merge and undo: an entry removed by
    // itself gives its hash, under which it goes back in; lookup-or-insert.
    for (int step = 0; step < 200000; step++) {
        ERef const e = nodes[rng() % nodes.size()];
        bool const in = ref.count(e.x) != 0;
        ASSERT_EQ(st.hasSigEntry(e), in) << "step " << step;
        switch (rng() % 3) {
        case 0:
            if (in) {
                uint32_t const h = st.removeSigEntry(e);
                EXPECT_EQ(st.lookupSig(e), ERef_Undef);
                if (rng() % 2 == 0) {
                    st.insertSigWithHash(e, h);
                    EXPECT_EQ(st.lookupSig(e), e);
                } else {
                    ref.erase(e.x);
                }
            }
            break;
        case 1:
            EXPECT_EQ(st.lookupOrInsertSig(e), in ? e : ERef_Undef);
            ref.insert(e.x);
            break;
        default:
            EXPECT_EQ(st.lookupSig(e), in ? e : ERef_Undef);
        }
        ASSERT_EQ(st.sigTabSize(), ref.size()) << "step " << step;
    }
    // Emptied and filled again, past every earlier size.
    for (ERef e : nodes) st.removeSig(e);
    EXPECT_EQ(st.sigTabSize(), 0u);
    for (ERef e : nodes) st.insertSig(e);
    EXPECT_EQ(st.sigTabSize(), nodes.size());
    for (ERef e : nodes) EXPECT_EQ(st.lookupSig(e), e);
}

} // namespace
} // namespace tallisk::testing
