/*
 * Checks the store that turns declarations (a name, a return sort, argument sorts and flags) into
 * symbol handles. The tests declare symbols through the store's makers, then read the result back
 * by handle, by name and through the list of symbols, so that the records, the ids and the name
 * table have to agree. Handles are word offsets and ids count creations, hence many expected
 * values depend on the exact order of the calls. Beyond single rules, the tests cover moving a
 * store, names at the edges of the comparison and storage scheme, and a long seeded run compared
 * with a simple model.
 */
#include "terms/SymStore.h"

#include "foundation/Exceptions.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace tallisk {
namespace {

SRef const B{0}, U{3}, V{6}; // sort handles; the symbol store does not look into them

// GoogleTest builds a new fixture object for each test, so ids and word offsets start from 0 every
// time.
class SymStoreTest : public ::testing::Test {
protected:
    SymStore store;
};

TEST_F(SymStoreTest, RepeatedUninterpretedDeclarationIsTheSameSymbol) {
    SymRef const f1 = store.newSymb("f", B, vec<SRef>{U}, SymConf::Default);
    SymRef const f2 = store.newSymb("f", B, vec<SRef>{U}, SymConf::Default);
    EXPECT_EQ(f1, f2);
    EXPECT_EQ(store.getSymbols().size(), 1);
    EXPECT_EQ(store.nameToRef("f").size(), 1);
}

TEST_F(SymStoreTest, ConflictingUninterpretedDeclarationThrows) {
    store.newSymb("f", B, vec<SRef>{U}, SymConf::Default);
    // All five cases are uninterpreted like the first declaration, so none may become an overload;
    // each has to be refused for the one thing in which it differs.
    struct Case {
        SRef ret;
        std::vector<SRef> args;
        SymbolConfig conf;
    } const cases[] = {
        {B, {V}, SymConf::Default},                                         // other argument sort
        {U, {U}, SymConf::Default},                                         // other return sort
        {B, {U, U}, SymConf::Default},                                      // other arity
        {B, {}, SymConf::Default},                                          // nullary
        {B, {U}, SymbolConfig{false, true, false, ArgumentChaining::None}}, // commutes
    };
    for (Case const& c : cases) {
        try {
            store.newSymb("f", c.ret, vec<SRef>(c.args), c.conf);
            // Reached only if newSymb returns; without this line a missing exception would pass
            // unnoticed. The try block is used in place of EXPECT_THROW because the message text
            // is checked too.
            ADD_FAILURE() << "no exception";
        } catch (ApiException const& e) {
            EXPECT_STREQ(e.what(), "Symbol `f` has conflicting definitions");
        }
    }
    // The store is unchanged.
    EXPECT_EQ(store.getSymbols().size(), 1);
    EXPECT_EQ(store.nameToRef("f").size(), 1);
}

TEST_F(SymStoreTest, UnlistedSymbolsStayOutOfTheNameTable) {
    // The two share their text and differ in sort, yet get separate handles, and neither is
    // entered under the name.
    SymRef const a = store.newUnlistedSymb("5", U, SymConf::Interpreted);
    SymRef const b = store.newUnlistedSymb("5", V, SymConf::Interpreted);
    EXPECT_NE(a, b);
    EXPECT_FALSE(store.contains("5"));
    EXPECT_STREQ(store.getName(a), "5");
    EXPECT_EQ(store[b].rsort(), V);
    EXPECT_TRUE(store[a].isInterpreted());
    EXPECT_EQ(store[a].nargs(), 0);
    EXPECT_FALSE(store.isFormal(a));
    // A declaration of the name meets none of them.
    SymRef const c = store.newSymb("5", U, vec<SRef>(), SymConf::Default);
    EXPECT_NE(c, a);
    EXPECT_EQ(store.nameToRef("5").size(), 1);
    EXPECT_EQ(store.getSymbols().size(), 3);
    // Ids run over listed and unlisted symbols alike: a and b took 0 and 1.
    EXPECT_EQ(store[c].getId(), 2u);
}

// Names each unnamed symbol "v" followed by its id, counting the requests.
struct CountingNamer final : SymbolNamer {
    // Mutable because nameOf is const but has to record its calls. The order of the ids matters as
    // well as their number, since the tests compare the whole vector.
    mutable std::vector<uint32_t> asked;
    std::string nameOf(uint32_t id) const override {
        asked.push_back(id);
        return "v" + std::to_string(id);
    }
};

TEST_F(SymStoreTest, UnnamedSymbolsAreNamedOnceWhenAsked) {
    CountingNamer namer;
    // The store calls back into this very object later on, so it has to stay alive while names may
    // still be asked of it, here until the move below.
    store.setNamer(&namer);
    SymRef const f = store.newSymb("f", B, vec<SRef>{U}, SymConf::Default);
    SymRef const a = store.newUnnamedSymb(U, SymConf::Interpreted);
    SymRef const b = store.newUnnamedSymb(V, SymConf::Interpreted);
    SymRef const c = store.newUnnamedSymb(U, SymConf::Interpreted);
    // Creating a symbol does not ask for its name; the first getName or a move does.
    EXPECT_TRUE(namer.asked.empty());
    EXPECT_EQ(store[b].rsort(), V);
    EXPECT_EQ(store[c].getId(), 3u);
    EXPECT_TRUE(store[a].isInterpreted());
    const char* const nameB = store.getName(b);
    EXPECT_STREQ(nameB, "v2");
    // On two char pointers EXPECT_EQ compares addresses, not text, so this shows that the same
    // stored copy comes back.
    EXPECT_EQ(store.getName(b), nameB); // kept, not written again
    EXPECT_STREQ(store.getName(f), "f");
    // Only b's id is there: f brought its own name, and the second getName(b) did not ask again.
    EXPECT_EQ(namer.asked, std::vector<uint32_t>{2});
    // Never found by name, asked for or not.
    EXPECT_FALSE(store.contains("v1"));
    EXPECT_FALSE(store.contains("v2"));

    // A move names what is left with the source's namer; the new store
    // needs none for them.
    SymStore moved(std::move(store));
    // The 2 is from the earlier getName(b). The move adds 1 and 3 in order of id, passing over f,
    // which has a name, and b, whose name is already written.
    EXPECT_EQ(namer.asked, (std::vector<uint32_t>{2, 1, 3}));
    EXPECT_STREQ(moved.getName(a), "v1");
    EXPECT_STREQ(moved.getName(b), "v2");
    EXPECT_STREQ(moved.getName(c), "v3");
    EXPECT_EQ(namer.asked.size(), 3u);
    CountingNamer second;
    moved.setNamer(&second);
    // Ids go on across the move: f, a, b and c hold 0 to 3, so d gets 4.
    SymRef const d = moved.newUnnamedSymb(U, SymConf::Interpreted);
    EXPECT_STREQ(moved.getName(d), "v4");
    EXPECT_EQ(second.asked, std::vector<uint32_t>{4});
}

TEST_F(SymStoreTest, InterpretedOverloads) {
    SymRef const eqB = store.newSymb("=", B, vec<SRef>{B, B}, SymConf::CommutativeNoScopingChainable);
    SymRef const eqU = store.newSymb("=", B, vec<SRef>{U, U}, SymConf::CommutativeNoScopingChainable);
    EXPECT_NE(eqB, eqU);
    vec<SymRef> const& eqs = store.nameToRef("=");
    ASSERT_EQ(eqs.size(), 2);
    // Overloads are listed in the order of their declaration.
    EXPECT_EQ(eqs[0], eqB);
    EXPECT_EQ(eqs[1], eqU);
    EXPECT_STREQ(store.getName(eqU), "=");
    // Differing only in the kind: the same symbol, which keeps its first kind.
    SymRef const again = store.newSymb("=", B, vec<SRef>{U, U}, SymConf::CommutativeNoScopingPairwise);
    EXPECT_EQ(again, eqU);
    // The kind takes no part in the comparison of declarations, so a caller asking for pairwise
    // gets the chainable symbol back and cannot rely on the kind it passed.
    EXPECT_TRUE(store[eqU].chainable());
    SymRef const ch = store.newSymb("op", U, vec<SRef>{U, U}, SymConf::NoScopingChainable);
    EXPECT_EQ(store.newSymb("op", U, vec<SRef>{U, U}, SymConf::NoScopingLeftAssoc), ch);
    EXPECT_EQ(store[ch].kind(), ArgumentChaining::Chainable);
}

TEST_F(SymStoreTest, InterpretedBesideUninterpretedButNotTheReverse) {
    SymRef const g = store.newSymb("g", B, vec<SRef>{U}, SymConf::Default);
    // An interpreted declaration may join a name that is already taken. The order matters: with h
    // below, the interpreted one comes first and the uninterpreted one is refused.
    SymRef const gi = store.newSymb("g", B, vec<SRef>{V}, SymConf::Interpreted);
    EXPECT_NE(g, gi);
    EXPECT_EQ(store.nameToRef("g").size(), 2);

    store.newSymb("h", B, vec<SRef>{U}, SymConf::Interpreted);
    EXPECT_THROW(store.newSymb("h", B, vec<SRef>{V}, SymConf::Default), ApiException);
    // Same sorts but uninterpreted is not identical either.
    EXPECT_THROW(store.newSymb("h", B, vec<SRef>{U}, SymConf::Default), ApiException);
    EXPECT_EQ(store.nameToRef("h").size(), 1);
}

TEST_F(SymStoreTest, RecordLayoutIdsAndNames) {
    SymRef const t = store.newSymb("true", B, vec<SRef>(), SymConf::Default);
    SymRef const a = store.newSymb("and", B, vec<SRef>{B, B}, SymConf::CommutativeNoScopingLeftAssoc);
    SymRef const f = store.newSymb("f", U, vec<SRef>{U, V, B}, SymConf::Default);
    SymRef const x = store.newSymb("x", U, vec<SRef>(), SymConf::Interpreted);
    SymRef const x2 = store.newSymb("x", V, vec<SRef>(), SymConf::Interpreted);
    // Word offsets: n + 3 words per symbol.
    EXPECT_EQ(t.x, 0u);
    // Traced: t has no arguments and fills words 0 to 2; a has two and takes 5 words, up to 7; f
    // has three and takes 6, up to 13; x takes 3, so x2 starts at 17.
    EXPECT_EQ(a.x, 3u);
    EXPECT_EQ(f.x, 8u);
    EXPECT_EQ(x.x, 14u);
    EXPECT_EQ(x2.x, 17u);
    SymRef const all[] = {t, a, f, x, x2};
    char const* names[] = {"true", "and", "f", "x", "x"};
    ASSERT_EQ(store.getSymbols().size(), 5);
    for (int k = 0; k < 5; k++) {
        EXPECT_EQ(store.getSymbols()[k], all[k]);
        // A symbol's id is also its index in getSymbols().
        EXPECT_EQ(store[all[k]].getId(), static_cast<uint32_t>(k));
        EXPECT_STREQ(store.getName(all[k]), names[k]);
    }
    Symbol const& sf = store[f];
    // size() counts the return sort along with the arguments, so it is one more than nargs().
    EXPECT_EQ(sf.size(), 4);
    EXPECT_EQ(sf.nargs(), 3);
    EXPECT_EQ(sf.rsort(), U);
    EXPECT_EQ(sf[0], U); // the first argument sort, not the return sort
    EXPECT_EQ(sf[1], V);
    EXPECT_EQ(sf[2], B);
    EXPECT_FALSE(sf.isInterpreted());
    Symbol const& sa = store[a];
    EXPECT_EQ(sa.size(), 3);
    EXPECT_EQ(sa.nargs(), 2);
    // The size starts at bit 6: 3 gives 192, the three flag bits add 56 and the associativity kind
    // adds 1, 249 in all.
    EXPECT_EQ(sa.getHeader(), (3u << 6) | 0x20 | 0x10 | 0x08 | 1);
    EXPECT_TRUE(sa.commutes() && sa.noScoping() && sa.isInterpreted() && sa.left_assoc());
    // A nullary symbol without flags has just its size, 1 for the return sort, in the header: 64.
    EXPECT_EQ(store[t].getHeader(), 1u << 6);
    EXPECT_TRUE(store.contains("x"));
    EXPECT_FALSE(store.contains("y"));
    EXPECT_FALSE(store.contains("X"));
}

TEST_F(SymStoreTest, NameIsCopied) {
    std::string name = "volatile_name";
    SymRef const s = store.newSymb(name.c_str(), B, vec<SRef>(), SymConf::Default);
    name[0] = 'X';
    EXPECT_STREQ(store.getName(s), "volatile_name");
    EXPECT_TRUE(store.contains("volatile_name"));
    EXPECT_FALSE(store.contains(name.c_str()));
}

TEST_F(SymStoreTest, MoveTakesEverything) {
    SymRef const f = store.newSymb("f", B, vec<SRef>{U}, SymConf::Default);
    store.newSymb("=", B, vec<SRef>{U, U}, SymConf::CommutativeNoScopingChainable);
    SymStore moved(std::move(store));
    EXPECT_EQ(moved.getSymbols().size(), 2);
    // The handle from the old store is valid in the new one, as it is an offset into records that
    // moved along.
    EXPECT_STREQ(moved.getName(f), "f");
    EXPECT_EQ(moved.newSymb("f", B, vec<SRef>{U}, SymConf::Default), f);
    // The source may still be queried after the move and reads as empty.
    EXPECT_EQ(store.getSymbols().size(), 0);
    EXPECT_FALSE(store.contains("f"));
}

// The name table compares short names by their first eight bytes and longer
// ones by the rest too: names that share long prefixes, prefixes of each
// other and thousands of names (several growths of the table).
TEST_F(SymStoreTest, NamesSharingPrefixesStayApart) {
    // These lie around the eight-byte limit: "abcdefgh", "abcdefghi" and "abcdefgh1" agree in all
    // of the first eight bytes, "abcdefgi" differs in the eighth, "abcdefg" stops before it. The
    // empty name is allowed too.
    std::vector<std::string> names = {"abcdefg", "abcdefgh", "abcdefghi", "abcdefgi", "abcdefgh1", "", "a"};
    // "variable" is exactly eight bytes, so these 3000 names can be told apart only by what
    // follows.
    for (int i = 0; i < 3000; i++) names.push_back("variable_" + std::to_string(i));
    for (int i = 0; i < 3000; i++) names.push_back("v" + std::to_string(i));
    std::vector<SymRef> refs;
    for (std::string const& n : names) refs.push_back(store.newSymb(n.c_str(), U, vec<SRef>(), SymConf::Default));
    // Lookups start only after the last insertion, so entries made early must have survived each
    // growth of the table.
    for (size_t i = 0; i < names.size(); i++) {
        ASSERT_TRUE(store.contains(names[i].c_str())) << names[i];
        vec<SymRef> const& found = store.nameToRef(names[i].c_str());
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found[0], refs[i]);
        int count = 0;
        EXPECT_EQ(store.findFirst(names[i].c_str(), count), refs[i]);
        EXPECT_EQ(count, 1);
    }
    for (char const* absent : {"abcdef", "abcdefghij", "abcdefgj", "variable_3000", "variable_", "v3000", "b"}) {
        EXPECT_FALSE(store.contains(absent)) << absent;
        // Starts at a wrong value to show that a miss sets the count to 0 and does not leave it
        // alone.
        int count = 7;
        EXPECT_EQ(store.findFirst(absent, count), SymRef::Undef);
        EXPECT_EQ(count, 0);
    }
    // Overloads of an interpreted name are counted.
    SymRef const p1 = store.newSymb("plus_overloaded", U, vec<SRef>{U, U}, SymConf::Interpreted);
    SymRef const p2 = store.newSymb("plus_overloaded", V, vec<SRef>{V, V}, SymConf::Interpreted);
    int count = 0;
    EXPECT_EQ(store.findFirst("plus_overloaded", count), p1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(store.nameToRef("plus_overloaded")[1], p2);
}

// Names are copied into shared blocks: many names (past several blocks),
// names longer than a block's share, and the unlisted and formal makers keep
// each name intact, also across a move of the store.
TEST_F(SymStoreTest, NamesKeepTheirTextAcrossBlocks) {
    std::vector<std::pair<SymRef, std::string>> made;
    for (int i = 0; i < 40000; i++) {
        // For i = 10 this gives "n10/71". The number in front makes each name unique, so the
        // uninterpreted declarations below cannot conflict.
        std::string name = "n" + std::to_string(i) + "/" + std::to_string(7 * i + 1);
        // Holds for five values of i: 0, 9973, 19946, 29919 and 39892. Their remainders by 3 are
        // 0, 1, 2, 0, 1, so each of the three makers gets at least one long name.
        if (i % 9973 == 0) name += std::string(20000 + i % 7, static_cast<char>('a' + i % 26)); // a block of its own
        SymRef const s = i % 3 == 0   ? store.newUnlistedSymb(name.c_str(), U, SymConf::Interpreted)
                         : i % 3 == 1 ? store.newSymb(name.c_str(), U, vec<SRef>(), SymConf::Default)
                                      : store.newFormalSymb(name.c_str(), V);
        made.emplace_back(s, name);
    }
    SymStore moved(std::move(store));
    for (auto const& [s, name] : made) ASSERT_EQ(std::string(moved.getName(s)), name);
    vec<SymRef> const* list = nullptr;
    int count = 0;
    // Entry 1 went through newSymb and can be found by name; entry 0 is unlisted and would not be.
    EXPECT_EQ(moved.findFirst(made[1].second.c_str(), count, &list), made[1].first);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list, moved.findName(made[1].second.c_str()));
    EXPECT_EQ(moved.findFirst("absent", count, &list), SymRef::Undef);
    // A miss overwrites the pointer left by the earlier hit with null.
    EXPECT_EQ(list, nullptr);
}

// A seeded sequence of declarations over a few names, sorts and flags,
// checked against a plain model of the declaration rules.
TEST_F(SymStoreTest, RandomDeclarationsAgainstModel) {
    // The kind is left out because it does not tell declarations apart; ref is the word offset the
    // store returned.
    struct Decl {
        SRef ret;
        std::vector<uint32_t> args;
        bool interp, comm, noScope;
        uint32_t ref;
    };
    std::map<std::string, std::vector<Decl>> model;
    // The fixed seed, with remainders taken directly instead of a library distribution, gives the
    // same sequence on every platform.
    std::mt19937 rng(20261226);
    char const* names[] = {"a", "b", "c", "=", "ite", "f"};
    SRef const sorts[] = {B, U, V};
    uint32_t nextWord = 0;
    int created = 0;
    for (int step = 0; step < 3000; step++) {
        std::string const name = names[rng() % 6];
        SRef const ret = sorts[rng() % 3];
        std::vector<uint32_t> args;
        std::vector<SRef> argSorts;
        for (unsigned k = 0, n = rng() % 3; k < n; k++) {
            argSorts.push_back(sorts[rng() % 3]);
            args.push_back(argSorts.back().x);
        }
        // Braced initialisers are evaluated from left to right, which keeps the order of the draws
        // fixed.
        SymbolConfig const conf{rng() % 2 == 0, rng() % 4 == 0, rng() % 2 == 0,
                                static_cast<ArgumentChaining>(rng() % 5)};
        // The model: identical declaration -> the old symbol; otherwise an
        // interpreted one is a new overload, an uninterpreted one a conflict
        // unless the name is new.
        std::vector<Decl>& decls = model[name];
        // Points into decls, so it must not be used after the push_back below, which may move the
        // elements; that line is reached only when it is null.
        Decl const* same = nullptr;
        for (Decl const& d : decls)
            if (d.ret == ret && d.args == args && d.interp == conf.isInterpreted && d.comm == conf.commutes &&
                d.noScope == conf.noScoping) {
                same = &d;
                break;
            }
        // It follows that a name has at most one uninterpreted declaration, and that one is the
        // first in its list.
        bool const conflict = same == nullptr && !decls.empty() && !conf.isInterpreted;
        if (conflict) {
            // Neither nextWord nor created advances here, so words or ids used up by a refused
            // declaration would show at the next new symbol.
            EXPECT_THROW(store.newSymb(name.c_str(), ret, vec<SRef>(argSorts), conf), ApiException);
            continue;
        }
        SymRef const r = store.newSymb(name.c_str(), ret, vec<SRef>(argSorts), conf);
        if (same != nullptr) {
            EXPECT_EQ(r.x, same->ref) << "step " << step;
            continue;
        }
        EXPECT_EQ(r.x, nextWord) << "step " << step;
        // A symbol with two arguments moves the next expected offset by 5.
        nextWord += static_cast<uint32_t>(args.size()) + 3;
        decls.push_back(Decl{ret, args, conf.isInterpreted, conf.commutes, conf.noScoping, r.x});
        EXPECT_EQ(store[r].getId(), static_cast<uint32_t>(created));
        created++;
    }
    EXPECT_EQ(store.getSymbols().size(), created);
    // The final pass rereads each record after all 3000 steps, to catch a later declaration that
    // disturbed an earlier symbol or the order of its overloads.
    for (auto const& [name, decls] : model) {
        if (decls.empty()) {
            EXPECT_FALSE(store.contains(name.c_str()));
            continue;
        }
        vec<SymRef> const& refs = store.nameToRef(name.c_str());
        ASSERT_EQ(refs.size(), static_cast<int>(decls.size()));
        for (size_t k = 0; k < decls.size(); k++) {
            EXPECT_EQ(refs[static_cast<int>(k)].x, decls[k].ref);
            Symbol const& s = store[refs[static_cast<int>(k)]];
            EXPECT_EQ(s.rsort(), decls[k].ret);
            ASSERT_EQ(s.nargs(), static_cast<int>(decls[k].args.size()));
            for (int i = 0; i < s.nargs(); i++) EXPECT_EQ(s[i].x, decls[k].args[static_cast<size_t>(i)]);
            EXPECT_STREQ(store.getName(refs[static_cast<int>(k)]), name.c_str());
        }
    }
}

} // namespace
} // namespace tallisk
