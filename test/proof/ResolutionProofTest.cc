// Recording of resolution chains: leaves, chains, use counts, deletion,
// assumption units, errors on unknown clauses and the proof text; plus the
// replay helper that engine tests use.
#include "proof/ResolutionProof.h"

#include "ProofReplay.h"
#include "foundation/Exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tallisk {
namespace {

// Literal of variable v, negated when neg.
Lit L(SatVar v, bool neg = false) { return mkLit(v, neg); }

// Shared fixture: an arena, a proof over it and helpers that build clauses. Tests speak of clauses
// by their ClauseRef. The conclusion false has no clause in the arena and goes by ClauseRef_Undef.
class ResolutionProofTest : public ::testing::Test {
protected:
    ClauseAllocator ca{1024};
    // Members are initialised in declaration order, so the arena has to stand before the proof
    // that is built on it.
    ResolutionProof proof{ca};

    // Variables 0 and 1 stand for true and false, as in a main solver.
    static constexpr SatVar a = 2, b = 3, c = 4, d = 5;
    // The namer looks names up at print time, so a test may change an entry after setup. A
    // variable above 5 has no name, and at() then throws out_of_range.
    std::map<SatVar, std::string> names{{0, "true"}, {1, "false"}, {2, "a"}, {3, "b"}, {4, "c"}, {5, "d"}};
    ResolutionProof::VarNamer namer = [this](SatVar v) { return names.at(v); };

    // The clause exists in the arena only. The proof learns of it later, as a leaf or as the
    // conclusion given to endChain, which lets tests use such a clause as an unknown one.
    ClauseRef alloc(std::vector<Lit> const& lits, bool learnt = false) { return ca.alloc(lits, learnt); }
    ClauseRef leaf(std::vector<Lit> const& lits, clause_type t = CLA_ORIG) {
        ClauseRef const cr = alloc(lits);
        proof.newLeafClause(cr, t);
        return cr;
    }
    // Throws out_of_range for a clause without a derivation, so call it only while the entry is
    // expected to exist.
    int refs(ClauseRef cr) const { return proof.getDerivation(cr).refCount; }
    std::string text() const {
        std::ostringstream s;
        proof.printSMT2(s, namer);
        return s.str();
    }
    // Returns the message of an InternalException, or a marker text that matches no expected
    // message when f returns normally. Any other exception type passes through and fails the test.
    std::string internalMessage(std::function<void()> const& f) {
        try {
            f();
        } catch (InternalException const& e) {
            return e.what();
        }
        return "<no exception>";
    }
};

TEST(ClauseTypeTest, PrintsTheNamesOfTheFirstFourKinds) {
    struct Case {
        clause_type t;
        char const* text;
    };
    // The last two kinds print as nothing, so text output cannot tell an assumption from a split
    // clause.
    for (Case k : {Case{CLA_ORIG, "original"}, Case{CLA_LEARNT, "learnt"}, Case{CLA_THEORY, "theory"},
                   Case{CLA_DERIVED, "derived"}, Case{CLA_ASSUMPTION, ""}, Case{CLA_SPLIT, ""}}) {
        std::ostringstream s;
        s << k.t;
        EXPECT_EQ(s.str(), k.text);
    }
    EXPECT_EQ(static_cast<int>(CLA_ORIG), 0);
    EXPECT_EQ(static_cast<int>(CLA_SPLIT), 5);
}

TEST_F(ResolutionProofTest, LeafRegistrationKeepsAnExistingDerivation) {
    ClauseRef const c1 = leaf({L(a), L(b)}, CLA_SPLIT);
    EXPECT_TRUE(proof.hasDerivation(c1));
    EXPECT_EQ(proof.getDerivation(c1).type, CLA_SPLIT);
    EXPECT_TRUE(proof.getDerivation(c1).chainClauses.empty());
    EXPECT_EQ(refs(c1), 0);
    // The use is counted as soon as the chain begins, not when it ends. That gives the entry a
    // count of 1, which a second registration would reset to 0 if it replaced the entry.
    proof.beginChain(c1);
    proof.newLeafClause(c1, CLA_THEORY);
    EXPECT_EQ(proof.getDerivation(c1).type, CLA_SPLIT);
    EXPECT_EQ(refs(c1), 1);
}

TEST_F(ResolutionProofTest, ChainRecordsTheConclusionAndCountsUses) {
    ClauseRef const c1 = leaf({L(a), L(b), L(c)});
    ClauseRef const c2 = leaf({L(a, true), L(b), L(c)});
    ClauseRef const c3 = leaf({L(b, true), L(c)}, CLA_THEORY);
    // The chain resolves (a b c) with (not a, b, c) on a to (b c), then with (not b, c) on b to
    // (c), the clause given to endChain.
    proof.beginChain(c1);
    EXPECT_TRUE(proof.isChainOpen());
    proof.addResolutionStep(c2, a);
    proof.addResolutionStep(c3, b);
    // Counts already include the open chain, before any conclusion is known.
    EXPECT_EQ(refs(c1), 1);
    EXPECT_EQ(refs(c2), 1);
    EXPECT_EQ(refs(c3), 1);
    ClauseRef const learnt = alloc({L(c)});
    proof.endChain(learnt);
    EXPECT_FALSE(proof.isChainOpen());
    EXPECT_TRUE(proof.getCurrentChain().chainClauses.empty());
    EXPECT_TRUE(proof.getCurrentChain().chainPivots.empty());
    ResolutionProofDer const& der = proof.getDerivation(learnt);
    EXPECT_EQ(der.type, CLA_LEARNT);
    EXPECT_EQ(der.refCount, 0);
    // There is one more clause than there are pivots: the first clause is the start, and pivot i
    // resolves the running result with clause i + 1. Here a goes with c2 and b with c3.
    EXPECT_EQ(der.chainClauses, (std::vector<ClauseRef>{c1, c2, c3}));
    EXPECT_EQ(der.chainPivots, (std::vector<SatVar>{a, b}));
    EXPECT_TRUE(proof_replay::replayChain(proof, learnt));
    // The conclusion can start and join further chains.
    ClauseRef const c4 = leaf({L(c, true), L(d)});
    proof.beginChain(learnt);
    proof.addResolutionStep(c4, c);
    ClauseRef const l2 = alloc({L(d)});
    proof.endChain(l2);
    EXPECT_EQ(refs(learnt), 1);
    EXPECT_TRUE(proof_replay::replayAllChains(proof));
}

TEST_F(ResolutionProofTest, UnknownClausesRaiseOutOfRangeAndChangeNothing) {
    ClauseRef const known = leaf({L(a), L(b)});
    ClauseRef const unknown = alloc({L(a, true), L(b)});
    // The lookup has to fail before any state changes, otherwise a chain would stay open with no
    // clause in it.
    EXPECT_THROW(proof.beginChain(unknown), std::out_of_range);
    EXPECT_FALSE(proof.isChainOpen());
    EXPECT_TRUE(proof.getCurrentChain().chainClauses.empty());

    proof.beginChain(known);
    // A failed step leaves the chain open with its start clause. Neither the clause nor the pivot
    // may be stored alone, or the two lists would no longer line up.
    EXPECT_THROW(proof.addResolutionStep(unknown, a), std::out_of_range);
    EXPECT_EQ(proof.getCurrentChain().chainClauses.size(), 1u);
    EXPECT_TRUE(proof.getCurrentChain().chainPivots.empty());
    EXPECT_EQ(refs(known), 1);
    EXPECT_THROW(proof.getDerivation(unknown), std::out_of_range);
    EXPECT_THROW(proof.getAssumptionClause(L(a)), std::out_of_range);
    EXPECT_THROW(proof.cleanAssumedLiteral(L(a)), std::out_of_range);
}

TEST_F(ResolutionProofTest, OneClauseChainWithoutSteps) {
    ClauseRef const t = leaf({L(a), L(b)}, CLA_THEORY);
    // Ending at the clause itself records nothing; the use stays counted.
    proof.beginChain(t);
    // If this recorded a chain, t would become its own antecedent and a walk over the derivations
    // would not end.
    proof.endChain(t);
    EXPECT_FALSE(proof.isChainOpen());
    EXPECT_TRUE(proof.getDerivation(t).chainClauses.empty());
    EXPECT_EQ(refs(t), 1);
    // Ending at another clause registers that clause as a theory leaf.
    ClauseRef const other = alloc({L(a), L(b)});
    // Each beginChain on t adds a use, and the earlier one was kept, so the count reaches 2 below.
    proof.beginChain(t);
    proof.endChain(other);
    EXPECT_EQ(proof.getDerivation(other).type, CLA_THEORY);
    EXPECT_TRUE(proof.getDerivation(other).chainClauses.empty());
    EXPECT_EQ(refs(t), 2);
    // An empty theory conflict at level 0 makes the empty clause a leaf.
    ClauseRef const empty = leaf({}, CLA_THEORY);
    proof.beginChain(empty);
    proof.endChain(ClauseRef_Undef);
    EXPECT_EQ(proof.getDerivation(ClauseRef_Undef).type, CLA_THEORY);
    EXPECT_TRUE(proof.getDerivation(ClauseRef_Undef).chainClauses.empty());
    // False now has an entry but no chain. The replay helper wants actual resolution steps, so a
    // bare leaf under ClauseRef_Undef does not satisfy it.
    EXPECT_FALSE(proof_replay::replaysToEmptyClause(proof));
}

TEST_F(ResolutionProofTest, ExistingDerivationIsNotReplaced) {
    ClauseRef const x = leaf({L(a)});
    ClauseRef const nx = leaf({L(a, true)});
    ClauseRef const y = leaf({L(b)});
    ClauseRef const ny = leaf({L(b, true)});
    proof.beginChain(x);
    proof.addResolutionStep(nx, a);
    proof.endChain(ClauseRef_Undef);
    // A second proof of false keeps the first; the dropped chain holds no uses.
    proof.beginChain(y);
    proof.addResolutionStep(ny, b);
    // The steps had raised y and ny to 1 each. Since the chain is not stored, endChain has to give
    // these uses back, or both clauses could not be deleted later.
    proof.endChain(ClauseRef_Undef);
    EXPECT_EQ(proof.getDerivation(ClauseRef_Undef).chainClauses, (std::vector<ClauseRef>{x, nx}));
    EXPECT_EQ(refs(x), 1);
    EXPECT_EQ(refs(nx), 1);
    EXPECT_EQ(refs(y), 0);
    EXPECT_EQ(refs(ny), 0);
    EXPECT_TRUE(proof_replay::replaysToEmptyClause(proof));
}

TEST_F(ResolutionProofTest, ProtocolMisuseIsRefused) {
    ClauseRef const x = leaf({L(a), L(b)});
    ClauseRef const y = leaf({L(a, true), L(b)});
    // The refusal has to come before anything is stored, so false still has no derivation
    // afterwards.
    EXPECT_EQ(internalMessage([&] { proof.endChain(ClauseRef_Undef); }), "endChain without an open chain");
    EXPECT_FALSE(proof.hasDerivation(ClauseRef_Undef));
    EXPECT_EQ(internalMessage([&] { proof.addResolutionStep(y, a); }), "addResolutionStep without an open chain");
    EXPECT_EQ(refs(y), 0);
    EXPECT_TRUE(proof.getCurrentChain().chainClauses.empty());
    // Beginning a chain while one is open abandons the open one.
    proof.beginChain(x);
    proof.addResolutionStep(y, a);
    // y was counted once as a step of the first chain. Abandoning that chain takes x and y back to
    // 0, and the new start then raises y to 1.
    proof.beginChain(y);
    EXPECT_EQ(refs(x), 0);
    EXPECT_EQ(refs(y), 1);
    EXPECT_EQ(proof.getCurrentChain().chainClauses, (std::vector<ClauseRef>{y}));
    EXPECT_TRUE(proof.getCurrentChain().chainPivots.empty());
}

TEST_F(ResolutionProofTest, OneClauseChainOverAVanishedClauseRaisesAndResets) {
    std::vector<Lit> const as = {L(a, true)};
    // The literals are passed as a half-open pointer range, so the second pointer is one past the
    // last literal.
    proof.setCurrentAssumptionLiterals(as.data(), as.data() + 1);
    proof.beginChain(proof.getAssumptionClause(L(a, true)));
    // The unit's entry goes although the open chain still names it. endChain then fails with
    // out_of_range, but the chain must be closed and emptied all the same, so that a caller who
    // catches the error can begin a new one.
    proof.cleanAssumedLiteral(L(a, true));
    EXPECT_THROW(proof.endChain(alloc({L(b)})), std::out_of_range);
    EXPECT_FALSE(proof.isChainOpen());
    EXPECT_TRUE(proof.getCurrentChain().chainClauses.empty());
}

TEST_F(ResolutionProofTest, DeletedKeepsUsedAndUnitClauses) {
    ClauseRef const c1 = leaf({L(a), L(b), L(c)});
    ClauseRef const c2 = leaf({L(a, true), L(b), L(c)});
    ClauseRef const unit = leaf({L(d)});
    ClauseRef const l1 = alloc({L(b), L(c)}, true);
    proof.beginChain(c1);
    proof.addResolutionStep(c2, a);
    proof.endChain(l1);
    // Baseline for the freed space, which the arena counts in words. A refused deletion must leave
    // it unchanged.
    uint32_t const w0 = ca.wasted();

    EXPECT_FALSE(proof.deleted(c1));
    EXPECT_FALSE(proof.deleted(c2));
    // The unit has no uses at all; its size alone keeps it.
    EXPECT_FALSE(proof.deleted(unit));
    EXPECT_TRUE(proof.hasDerivation(c1));
    EXPECT_TRUE(proof.hasDerivation(unit));
    EXPECT_EQ(ca.wasted(), w0);

    // Dropping the derivation that names them frees it and its uses.
    EXPECT_TRUE(proof.deleted(l1));
    EXPECT_FALSE(proof.hasDerivation(l1));
    EXPECT_EQ(ca.wasted(), w0 + 4); // header, two literals, activity
    EXPECT_EQ(refs(c1), 0);
    EXPECT_EQ(refs(c2), 0);
    // c1 was refused above while l1 named it. With its count back at 0, the same call now frees
    // it.
    EXPECT_TRUE(proof.deleted(c1));
    EXPECT_FALSE(proof.hasDerivation(c1));
    // c1 takes four words as well: a header and three literals. It is not learnt, so it has no
    // activity word.
    EXPECT_EQ(ca.wasted(), w0 + 8);
    EXPECT_TRUE(proof.deleted(c2));
    // Units stay whatever happens.
    EXPECT_FALSE(proof.deleted(unit));
    ClauseRef const learntUnit = alloc({L(a)});
    // This unit was never registered, yet it is kept too: the size rule holds without a
    // derivation.
    EXPECT_FALSE(proof.deleted(learntUnit));
    // A clause the proof does not know counts as an unused leaf.
    ClauseRef const stranger = alloc({L(a), L(d)});
    EXPECT_TRUE(proof.deleted(stranger));
    EXPECT_FALSE(proof.hasDerivation(stranger));
    // ClauseRef_Undef names no clause in the arena, so there is nothing to free and the answer is
    // false.
    EXPECT_FALSE(proof.deleted(ClauseRef_Undef));
}

TEST_F(ResolutionProofTest, ClauseNamedTwiceLosesTwoUses) {
    // (a c d) with (not a, b) on a, (not b, a) on b, (not a, b) on a again.
    ClauseRef const c1 = leaf({L(a), L(c), L(d)});
    ClauseRef const r = leaf({L(a, true), L(b)});
    ClauseRef const c2 = leaf({L(b, true), L(a)});
    ClauseRef const l = alloc({L(b), L(c), L(d)}, true);
    // The running result goes from (a c d) to (b c d), back to (a c d) and again to (b c d). The
    // detour is pointless as a proof but valid, and it names r twice.
    proof.beginChain(c1);
    proof.addResolutionStep(r, a);
    proof.addResolutionStep(c2, b);
    proof.addResolutionStep(r, a);
    proof.endChain(l);
    ASSERT_TRUE(proof_replay::replayChain(proof, l));
    // Uses are counted per chain entry, not per distinct clause. Deletion must therefore subtract
    // once per entry, or r would be left at 1 and could not be freed.
    EXPECT_EQ(refs(r), 2);
    EXPECT_EQ(refs(c2), 1);
    EXPECT_TRUE(proof.deleted(l));
    EXPECT_EQ(refs(r), 0);
    EXPECT_EQ(refs(c2), 0);
    EXPECT_EQ(refs(c1), 0);
}

TEST_F(ResolutionProofTest, DeletingADerivationReleasesOnlyItsUses) {
    ClauseRef const c1 = leaf({L(a), L(b), L(c)});
    ClauseRef const c2 = leaf({L(a, true), L(b), L(c)});
    ClauseRef const l1 = alloc({L(b), L(c)}, true);
    // Same literals as l1 but a clause of its own. Derivations are kept per ClauseRef, so the two
    // do not share an entry.
    ClauseRef const l2 = alloc({L(b), L(c)}, true);
    proof.beginChain(c1);
    proof.addResolutionStep(c2, a);
    proof.endChain(l1);
    proof.beginChain(c2);
    proof.addResolutionStep(c1, a);
    proof.endChain(l2);
    // One use comes from l1, where c1 is the start, and one from l2, where it is a step. Both
    // positions count alike.
    EXPECT_EQ(refs(c1), 2);
    EXPECT_TRUE(proof.deleted(l1));
    EXPECT_EQ(refs(c1), 1);
    // l2 still rests on c1, so it has to stay until l2 is gone as well.
    EXPECT_FALSE(proof.deleted(c1));
    EXPECT_TRUE(proof.deleted(l2));
    EXPECT_TRUE(proof.deleted(c1));
    EXPECT_TRUE(proof.deleted(c2));
    EXPECT_TRUE(proof.getDerivations().empty());
}

TEST_F(ResolutionProofTest, AssumptionLiteralsGetUnitLeaves) {
    std::vector<Lit> const first = {L(a, true), L(b, true)};
    proof.setCurrentAssumptionLiterals(first.data(), first.data() + first.size());
    ClauseRef const ua = proof.getAssumptionClause(L(a, true));
    ClauseRef const ub = proof.getAssumptionClause(L(b, true));
    EXPECT_NE(ua, ub);
    for (auto [l, cr] : {std::pair{L(a, true), ua}, std::pair{L(b, true), ub}}) {
        EXPECT_TRUE(proof.isAssumedLiteral(l));
        EXPECT_EQ(proof.getDerivation(cr).type, CLA_ASSUMPTION);
        ASSERT_EQ(ca[cr].size(), 1);
        // The unit holds the assumed literal itself, not its negation, so a refutation under
        // assumptions can resolve with it directly.
        EXPECT_EQ(ca[cr][0], l);
        EXPECT_FALSE(ca[cr].learnt());
    }
    EXPECT_FALSE(proof.isAssumedLiteral(L(a)));
    EXPECT_EQ(proof.getAssumedLiterals().size(), 2u);

    // The same literals again reuse their clauses and allocate nothing.
    uint32_t const size0 = ca.size();
    // Reuse matters beyond saving space: a stored chain names the unit by its ClauseRef, and a
    // fresh clause for the same literal would leave that chain pointing at the old one.
    proof.setCurrentAssumptionLiterals(first.data(), first.data() + first.size());
    EXPECT_EQ(proof.getAssumptionClause(L(a, true)), ua);
    EXPECT_EQ(proof.getAssumptionClause(L(b, true)), ub);
    EXPECT_EQ(ca.size(), size0);

    // Closing frame b: its negative literal goes, the positive one comes.
    uint32_t const w0 = ca.wasted();
    std::vector<Lit> const second = {L(a, true), L(b)};
    proof.setCurrentAssumptionLiterals(second.data(), second.data() + second.size());
    EXPECT_EQ(proof.getAssumptionClause(L(a, true)), ua);
    EXPECT_FALSE(proof.isAssumedLiteral(L(b, true)));
    EXPECT_FALSE(proof.hasDerivation(ub));
    // A unit takes two words, a header and one literal. Only the unit of (not b) is freed, since
    // (not a) stays assumed.
    EXPECT_EQ(ca.wasted(), w0 + 2);
    ClauseRef const pb = proof.getAssumptionClause(L(b));
    EXPECT_EQ(proof.getDerivation(pb).type, CLA_ASSUMPTION);

    // A literal listed twice gets one clause.
    std::vector<Lit> const twice = {L(c), L(c)};
    uint32_t const size1 = ca.size();
    proof.setCurrentAssumptionLiterals(twice.data(), twice.data() + twice.size());
    EXPECT_EQ(proof.getAssumedLiterals().size(), 1u);
    // Two words for the single new unit. The units of (not a) and b are freed by the same call,
    // but freed words do not reduce size(); they show up in wasted().
    EXPECT_EQ(ca.size(), size1 + 2);
    EXPECT_FALSE(proof.hasDerivation(ua));
    EXPECT_FALSE(proof.hasDerivation(pb));

    // No assumptions at all.
    proof.setCurrentAssumptionLiterals(nullptr, nullptr);
    EXPECT_TRUE(proof.getAssumedLiterals().empty());
    EXPECT_TRUE(proof.getDerivations().empty());
}

TEST_F(ResolutionProofTest, CleanAssumedLiteralFreesTheUnit) {
    std::vector<Lit> const as = {L(a, true)};
    proof.setCurrentAssumptionLiterals(as.data(), as.data() + 1);
    ClauseRef const u = proof.getAssumptionClause(L(a, true));
    uint32_t const w0 = ca.wasted();
    // Unlike a call of deleted, which keeps units, this frees the unit clause, because the
    // assumption itself is gone.
    proof.cleanAssumedLiteral(L(a, true));
    EXPECT_FALSE(proof.hasDerivation(u));
    EXPECT_EQ(ca.wasted(), w0 + 2);
}

// The final conflict under assumptions: the chain starts at the unit of the
// failed assumption.
class AssumptionProofTest : public ResolutionProofTest {
protected:
    // Clauses (a or b), (not b): under assumption not a, false.
    ClauseRef ab = leaf({L(a), L(b)});
    // These initialisers already call leaf. That works because the base fixture, with its arena
    // and proof, is built before the members of this class.
    ClauseRef nb = leaf({L(b, true)});
    ClauseRef ua = ClauseRef_Undef;

    // Proves false from the unit (not a): with (a b) on a it gives (b), and with (not b) on b the
    // empty clause. The assumptions must contain (not a), or getAssumptionClause throws.
    void refute(std::vector<Lit> const& assumptions) {
        proof.setCurrentAssumptionLiterals(assumptions.data(), assumptions.data() + assumptions.size());
        ua = proof.getAssumptionClause(L(a, true));
        proof.beginChain(ua);
        proof.addResolutionStep(ab, a);
        proof.addResolutionStep(nb, b);
        proof.endChain(ClauseRef_Undef);
        ASSERT_TRUE(proof_replay::replaysToEmptyClause(proof));
    }
};

TEST_F(AssumptionProofTest, DroppingTheFailedAssumptionDropsTheProofOfFalse) {
    refute({L(a, true), L(c, true)});
    // Changing an assumption the proof does not rest on keeps it.
    std::vector<Lit> const keep = {L(a, true), L(c)};
    // This frees the unit of (not c), which no chain entry names, so the proof of false stays
    // valid and printable.
    proof.setCurrentAssumptionLiterals(keep.data(), keep.data() + keep.size());
    EXPECT_TRUE(proof.hasDerivation(ClauseRef_Undef));
    EXPECT_NO_THROW(text());
    // Dropping the one it starts at removes it, and its uses with it.
    std::vector<Lit> const drop = {L(a), L(c)};
    // The unit of (not a) starts the chain. Once it is freed, a kept derivation of false would
    // name a clause that no longer exists, so the derivation has to go with it.
    proof.setCurrentAssumptionLiterals(drop.data(), drop.data() + drop.size());
    EXPECT_FALSE(proof.hasDerivation(ClauseRef_Undef));
    EXPECT_FALSE(proof.hasDerivation(ua));
    EXPECT_EQ(refs(ab), 0);
    EXPECT_EQ(refs(nb), 0);
    EXPECT_EQ(internalMessage([&] { text(); }), "there is no proof of false");
    // ab is deletable again only because removing the proof of false also gave back its uses.
    EXPECT_TRUE(proof.deleted(ab));
}

TEST_F(AssumptionProofTest, DroppingAnyAssumptionOfTheChainDropsTheProofOfFalse) {
    // The chain also resolves with the unit of a second assumption.
    ClauseRef const nbc = leaf({L(b, true), L(c)});
    std::vector<Lit> const as = {L(a, true), L(c, true)};
    proof.setCurrentAssumptionLiterals(as.data(), as.data() + as.size());
    ClauseRef const u1 = proof.getAssumptionClause(L(a, true));
    ClauseRef const u2 = proof.getAssumptionClause(L(c, true));
    // The steps give (b), then (c), then the empty clause. The second assumption comes in last, so
    // checking only the start of a chain would miss it.
    proof.beginChain(u1);
    proof.addResolutionStep(ab, a);
    proof.addResolutionStep(nbc, b);
    proof.addResolutionStep(u2, c);
    proof.endChain(ClauseRef_Undef);
    ASSERT_TRUE(proof_replay::replaysToEmptyClause(proof));
    std::vector<Lit> const next = {L(a, true)};
    // (not a) stays assumed and keeps its unit, which drops to 0 uses as the chain goes. Only the
    // unit of (not c) is freed.
    proof.setCurrentAssumptionLiterals(next.data(), next.data() + next.size());
    EXPECT_FALSE(proof.hasDerivation(ClauseRef_Undef));
    EXPECT_FALSE(proof.hasDerivation(u2));
    EXPECT_EQ(refs(u1), 0);
    EXPECT_EQ(internalMessage([&] { text(); }), "there is no proof of false");
}

TEST_F(ResolutionProofTest, PrintsTheTwoClauseRefutationExactly) {
    // Pad the arena so that the clauses land on words 7 and 9.
    ClauseRef const pad = alloc({L(a), L(b), L(c), L(d), L(a, true), L(b, true)});
    // The pad takes seven words, a header and six literals, so the next clause starts at word 7. A
    // unit takes two words, which puts the one after it at 9.
    ASSERT_EQ(pad, 0u);
    names[a] = "x";
    ClauseRef const x = leaf({L(a)});
    ClauseRef const nx = leaf({L(a, true)});
    ASSERT_EQ(x, 7u);
    ASSERT_EQ(nx, 9u);
    proof.beginChain(nx);
    proof.addResolutionStep(x, a);
    proof.endChain(ClauseRef_Undef);
    // Label 4294967295 is ClauseRef_Undef printed as an unsigned number. The chain starts at nx,
    // so res names cls_9 first, while the leaves come out in the opposite order, x before nx. The
    // closing line has one parenthesis for each let.
    EXPECT_EQ(text(), "(proof \n"
                      "(let (cls_7 x )\n"
                      "(let (cls_9 (not x) )\n"
                      "; -\n"
                      "(let (cls_4294967295 (res cls_9 cls_7 x))\n"
                      "cls_4294967295\n"
                      ")))\n"
                      ":core\n"
                      "( cls_7 cls_9 )\n"
                      ")\n");
}

TEST_F(ResolutionProofTest, PrintsNestedDerivationsLeavesFirst) {
    ClauseRef const A = leaf({L(a), L(b)});
    ClauseRef const B = leaf({L(a, true), L(b)});
    ClauseRef const C = leaf({L(b, true), L(c)});
    ClauseRef const D = leaf({L(b, true), L(c, true), L(1)}, CLA_THEORY);
    ClauseRef const U = leaf({L(1, true)});
    // A ClauseRef is the word offset of its clause, so the labels below follow from the sizes: A,
    // B and C take three words each, D four and U two, which gives 0, 3, 6, 9 and 13.
    ASSERT_EQ((std::vector<ClauseRef>{A, B, C, D, U}), (std::vector<ClauseRef>{0, 3, 6, 9, 13}));
    ClauseRef const L1 = alloc({L(b)});
    ClauseRef const L2 = alloc({L(b, true), L(1)}, true);
    ASSERT_EQ(L1, 15u);
    ASSERT_EQ(L2, 17u);
    proof.beginChain(A);
    proof.addResolutionStep(B, a);
    proof.endChain(L1);
    proof.beginChain(C);
    // (not b, c) with D on c leaves (not b) and variable 1. L1 then removes b, and U removes
    // variable 1 in the last chain.
    proof.addResolutionStep(D, c);
    proof.endChain(L2);
    proof.beginChain(L1);
    proof.addResolutionStep(L2, b);
    proof.addResolutionStep(U, 1);
    proof.endChain(ClauseRef_Undef);
    ASSERT_TRUE(proof_replay::replaysToEmptyClause(proof));
    // Variables 0 and 1 are left out of clause texts, not out of pivots; the
    // core holds the original leaves only, ascending.
    EXPECT_EQ(text(), "(proof \n"
                      "(let (cls_13 )\n"
                      "(let (cls_9 (or (not b) (not c) ))\n"
                      "(let (cls_6 (or (not b) c ))\n"
                      "; (or (not b) )\n"
                      "(let (cls_17 (res cls_6 cls_9 c))\n"
                      "(let (cls_3 (or (not a) b ))\n"
                      "(let (cls_0 (or a b ))\n"
                      "; b \n"
                      "(let (cls_15 (res cls_0 cls_3 a))\n"
                      "; -\n"
                      "(let (cls_4294967295 (res (res cls_15 cls_17 b) cls_13 false))\n"
                      "cls_4294967295\n"
                      "))))))))\n"
                      ":core\n"
                      "( cls_0 cls_3 cls_6 cls_13 )\n"
                      ")\n");
}

TEST_F(ResolutionProofTest, SharedAntecedentsArePrintedOnce) {
    // (a or b), (a or not b) -> (a); (not a or b), (not a or not b) -> (not a);
    // the (a or b) clause is used twice in the second derivation's subproof.
    ClauseRef const ab = leaf({L(a), L(b)});
    ClauseRef const anb = leaf({L(a), L(b, true)});
    // As a split clause this leaf is printed in the proof but must be missing from the core
    // checked at the end.
    ClauseRef const nab = leaf({L(a, true), L(b)}, CLA_SPLIT);
    ClauseRef const nanb = leaf({L(a, true), L(b, true)});
    ClauseRef const pa = alloc({L(a)});
    ClauseRef const na = alloc({L(a, true)});
    proof.beginChain(ab);
    proof.addResolutionStep(anb, b);
    proof.endChain(pa);
    proof.beginChain(nab);
    proof.addResolutionStep(nanb, b);
    proof.endChain(na);
    proof.beginChain(pa);
    proof.addResolutionStep(na, a);
    proof.endChain(ClauseRef_Undef);
    std::string const t = text();
    for (ClauseRef cr : {ab, anb, nab, nanb, pa, na}) {
        // The trailing space ends the number, so that cls_1 would not also match cls_15. The let
        // prefix makes the search hit bindings and skip mere uses of a label.
        std::string const key = "(let (cls_" + std::to_string(cr) + " ";
        std::size_t const at = t.find(key);
        // Must stop here when nothing is found: npos + 1 wraps to 0, and the next search would
        // start again from the front.
        ASSERT_NE(at, std::string::npos) << key;
        EXPECT_EQ(t.find(key, at + 1), std::string::npos) << key;
    }
    // Seven closing parentheses: six clauses and the final conclusion have one let each.
    EXPECT_NE(t.find("\n)))))))\n:core\n( cls_" + std::to_string(ab) + " cls_" + std::to_string(anb) + " cls_" +
                     std::to_string(nanb) + " )\n)\n"),
              std::string::npos)
        << t;
}

TEST_F(ResolutionProofTest, PrintingWithoutProofOfFalseFails) {
    leaf({L(a)});
    // A known leaf is not enough; printing starts from the derivation of ClauseRef_Undef.
    EXPECT_EQ(internalMessage([&] { text(); }), "there is no proof of false");
}

TEST_F(ResolutionProofTest, PrintingReachesTheHandlerForNames) {
    // Printing asks the handler for getVarName and nothing more; any other call would not compile
    // against this type.
    struct Handler {
        std::map<SatVar, std::string> const* names;
        std::string getVarName(SatVar v) const { return names->at(v); }
    } handler{&names};
    // Empty on purpose: the overload accepts a solver but cannot depend on any member of it.
    struct Solver {
    } solver;
    ClauseRef const x = leaf({L(a)});
    ClauseRef const nx = leaf({L(a, true)});
    proof.beginChain(x);
    proof.addResolutionStep(nx, a);
    proof.endChain(ClauseRef_Undef);
    std::ostringstream s;
    proof.printSMT2(s, solver, handler);
    EXPECT_EQ(s.str(), text());
}

// The replay helper must reject what is not a resolution proof.
TEST_F(ResolutionProofTest, ReplayRejectsBrokenChains) {
    ClauseRef const ab = leaf({L(a), L(b)});
    ClauseRef const nab = leaf({L(a, true), L(b)});
    ClauseRef const nb = leaf({L(b, true)});
    ClauseRef const pc = leaf({L(c)});
    // Wrong pivot: the clauses do not clash on b.
    ClauseRef const wrong = alloc({L(a), L(b)});
    proof.beginChain(ab);
    // Recording does not check that the clauses clash on the pivot. A wrong step is stored like a
    // right one, and only a replay shows it.
    proof.addResolutionStep(nab, b);
    proof.endChain(wrong);
    EXPECT_FALSE(proof_replay::replayChain(proof, wrong));
    // Right steps, wrong recorded conclusion.
    ClauseRef const claimed = alloc({L(b), L(c)});
    proof.beginChain(ab);
    proof.addResolutionStep(nab, a);
    // The steps yield (b), while the recorded clause is (b c). The replay compares the result with
    // the clause, so a conclusion with extra literals is refused too.
    proof.endChain(claimed);
    EXPECT_FALSE(proof_replay::replayChain(proof, claimed));
    EXPECT_FALSE(proof_replay::replayAllChains(proof));
    // A chain that leaves a literal does not reach the empty clause.
    proof.beginChain(pc);
    proof.addResolutionStep(nb, b);
    // The rejected step leaves the open chain usable, so it can still be ended below.
    EXPECT_THROW(proof.addResolutionStep(alloc({L(a)}), a), std::out_of_range);
    proof.endChain(ClauseRef_Undef);
    EXPECT_FALSE(proof_replay::replaysToEmptyClause(proof));
    // A clause without a derivation makes the replay answer false instead of throwing.
    EXPECT_FALSE(proof_replay::replayChain(proof, alloc({L(d)})));
}

TEST_F(ResolutionProofTest, ReplayAcceptsAValidRefutation) {
    ClauseRef const ab = leaf({L(a), L(b)});
    ClauseRef const nab = leaf({L(a, true), L(b)});
    ClauseRef const anb = leaf({L(a), L(b, true)});
    ClauseRef const nanb = leaf({L(a, true), L(b, true)});
    ClauseRef const pb = alloc({L(b)});
    proof.beginChain(ab);
    proof.addResolutionStep(nab, a);
    proof.endChain(pb);
    // (b) with (a, not b) on b gives (a), with (not a, not b) on a gives (not b), and with (b)
    // again on b the empty clause.
    proof.beginChain(pb);
    proof.addResolutionStep(anb, b);
    proof.addResolutionStep(nanb, a);
    proof.addResolutionStep(pb, b);
    proof.endChain(ClauseRef_Undef);
    EXPECT_TRUE(proof_replay::replaysToEmptyClause(proof));
    EXPECT_TRUE(proof_replay::replayAllChains(proof));
    // pb counts twice, as the start and as the last step of the same chain.
    EXPECT_EQ(refs(pb), 2);
}

// Seeded random sessions of leaves, valid chains and deletions; after every
// operation each use count equals the number of chain entries naming the
// clause, every answer of deleted matches the rule, and all chains replay.
TEST_F(ResolutionProofTest, RandomSessionsKeepUseCountsExact) {
    // The fixed seed makes a failing session repeat on the next run.
    std::mt19937 rng(4242);
    for (int session = 0; session < 20; session++) {
        ClauseAllocator arena{64};
        ResolutionProof p{arena};
        std::vector<ClauseRef> known; // reference model: the known clauses
        // Maps a conclusion to its chain entries, duplicates included, from which the expected use
        // counts are recomputed. ClauseRef_Undef may be a key here but is not put in known.
        std::map<ClauseRef, std::vector<ClauseRef>> chains;
        auto lits = [&](ClauseRef cr) { return proof_replay::clauseLits(arena, cr); };
        auto randomClause = [&] {
            std::set<Lit> s;
            int const n = 1 + static_cast<int>(rng() % 3);
            while (static_cast<int>(s.size()) < n) {
                SatVar const v = 2 + static_cast<SatVar>(rng() % 5);
                // Refusing a variable already present in either sign keeps the clause free of
                // duplicates and tautologies. At most three of the five variables are needed, so
                // the loop can finish.
                if (!s.count(L(v, true)) && !s.count(L(v))) s.insert(L(v, rng() % 2 == 0));
            }
            return std::vector<Lit>(s.begin(), s.end());
        };
        auto check = [&] {
            std::map<ClauseRef, int> uses;
            for (auto const& [cl, chain] : chains)
                for (ClauseRef x : chain) uses[x]++;
            // False has a derivation but is not listed in known, so it adds one when present.
            ASSERT_EQ(p.getDerivations().size(), known.size() + (p.hasDerivation(ClauseRef_Undef) ? 1 : 0));
            for (ClauseRef k : known) {
                ASSERT_TRUE(p.hasDerivation(k));
                // uses[k] creates a 0 for a clause that no chain names, which is the count
                // expected for it.
                ASSERT_EQ(p.getDerivation(k).refCount, uses[k]) << "clause " << k;
            }
            ASSERT_TRUE(proof_replay::replayAllChains(p));
        };
        for (int step = 0; step < 150; step++) {
            unsigned const op = rng() % 10;
            // With fewer than two clauses a leaf is forced. This also keeps the later rng() %
            // known.size() from dividing by zero.
            if (op < 3 || known.size() < 2) {
                ClauseRef const cr = arena.alloc(randomClause());
                p.newLeafClause(cr, (rng() % 2) ? CLA_ORIG : CLA_THEORY);
                known.push_back(cr);
            } else if (op < 7) {
                // A chain of up to three valid, non-tautological steps.
                ClauseRef const start = known[rng() % known.size()];
                std::set<Lit> res = lits(start);
                std::vector<ClauseRef> chain{start};
                std::vector<SatVar> pivots;
                // The try limit ends the search when no clause fits. Once the result is empty
                // nothing can clash with it, so it stays empty for the remaining tries.
                for (int tries = 0; tries < 30 && pivots.size() < 3; tries++) {
                    ClauseRef const other = known[rng() % known.size()];
                    std::set<Lit> const o = lits(other);
                    std::vector<SatVar> clash;
                    for (Lit l : res)
                        if (o.count(~l)) clash.push_back(var(l));
                    // No clash means no resolution step, and two or more would leave a tautology:
                    // (a b) with (not a, not b) on a keeps both b and (not b).
                    if (clash.size() != 1) continue;
                    std::set<Lit> next = res;
                    next.insert(o.begin(), o.end());
                    next.erase(L(clash[0]));
                    next.erase(L(clash[0], true));
                    chain.push_back(other);
                    pivots.push_back(clash[0]);
                    res = next;
                }
                // Nothing was recorded in this case, so the check at the end of the step can be
                // skipped as well.
                if (pivots.empty()) continue;
                p.beginChain(start);
                for (std::size_t i = 0; i < pivots.size(); i++) p.addResolutionStep(chain[i + 1], pivots[i]);
                if (res.empty()) {
                    // Has to be read before endChain, which may create the entry. If false was
                    // already proved, the new chain is dropped and its uses are given back, so the
                    // model must not record it.
                    bool const had = p.hasDerivation(ClauseRef_Undef);
                    p.endChain(ClauseRef_Undef);
                    if (!had) chains[ClauseRef_Undef] = chain;
                } else {
                    // The conclusion gets the learnt flag only with more than one literal, so
                    // units stay plain clauses.
                    ClauseRef const cr = arena.alloc(std::vector<Lit>(res.begin(), res.end()), res.size() > 1);
                    p.endChain(cr);
                    known.push_back(cr);
                    chains[cr] = chain;
                }
            } else {
                std::size_t const i = rng() % known.size();
                ClauseRef const cr = known[i];
                int used = 0;
                // The chain of false is part of this map too, so a clause used only by that proof
                // still counts as used.
                for (auto const& [cl, chain] : chains)
                    used += static_cast<int>(std::count(chain.begin(), chain.end(), cr));
                // Computed before the call, since the clause must not be read once it has been
                // freed.
                bool const expect = arena[cr].size() != 1 && used == 0;
                uint32_t const w0 = arena.wasted();
                ASSERT_EQ(p.deleted(cr), expect);
                if (expect) {
                    EXPECT_GT(arena.wasted(), w0);
                    known.erase(known.begin() + static_cast<long>(i));
                    // Removing the chain lowers the expected counts of its antecedents, as deleted
                    // does in the proof. For a leaf there is no entry and this does nothing.
                    chains.erase(cr);
                } else {
                    EXPECT_EQ(arena.wasted(), w0);
                }
            }
            check();
            // A failed ASSERT inside the lambda leaves only the lambda, so the test has to stop
            // here itself; otherwise one error would be reported again at each later step.
            if (HasFatalFailure()) return;
        }
    }
}

} // namespace
} // namespace tallisk
