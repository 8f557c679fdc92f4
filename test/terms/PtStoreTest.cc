/*
 * Tests how terms are stored, found again and matched to symbols. A PtStore works on top of a
 * SymStore, so symbols are created first and terms are then built from their handles. newTerm
 * appends a record even for a repeated constant; sharing comes from separate tables, which the
 * caller asks before creating a term and fills afterwards. The first tests build small stores of
 * their own, the LookupTest fixture gives each of its tests a fresh vocabulary for resolving names
 * by argument and return sorts, and the last test moves a filled store onto another symbol store.
 */
#include "terms/pterms/PtStore.h"

#include "foundation/Exceptions.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace tallisk {
namespace {

SRef const B{0}, U{3}, V{6}; // sort handles; the stores do not look into them

TEST(PtStoreBasics, IdsHandlesAndRecords) {
    SymStore syms;
    PtStore terms(syms);
    SymRef const c = syms.newSymb("c", U, vec<SRef>(), SymConf::Default);
    SymRef const f = syms.newSymb("f", U, vec<SRef>{U, U}, SymConf::Default);
    PTRef const t0 = terms.newTerm(c, vec<PTRef>());
    PTRef const t1 = terms.newTerm(c, vec<PTRef>()); // no table is consulted
    PTRef const t2 = terms.newTerm(f, vec<PTRef>{t0, t1});
    PTRef const t3 = terms.newTerm(c, vec<PTRef>());
    // A handle is the word offset of its record, and a record takes 3 words plus one per argument.
    // The constants start at 0 and 3, the binary term at 6, and the next record at 6 + 5 = 11. Ids
    // count terms instead, so they run 0, 1, 2, 3.
    EXPECT_EQ(t0.x, 0u);
    EXPECT_EQ(t1.x, 3u); // a constant takes 3 words
    EXPECT_EQ(t2.x, 6u);
    EXPECT_EQ(t3.x, 11u); // a binary term takes 5
    PTRef const all[] = {t0, t1, t2, t3};
    for (uint32_t k = 0; k < 4; k++) {
        EXPECT_EQ(terms[all[k]].getId(), k);
        EXPECT_EQ(terms.getTermFromId(k), all[k]);
    }
    EXPECT_EQ(terms.getNumberOfTerms(), 4);
    Pterm const& app = terms[t2];
    EXPECT_EQ(app.size(), 2);
    EXPECT_EQ(app.symb(), f);
    EXPECT_EQ(app[0], t0);
    EXPECT_EQ(app[1], t1);
    // The raw words: header (count << 6, low bits 0), id, symbol, arguments.
    uint32_t const* words = reinterpret_cast<uint32_t const*>(&app);
    EXPECT_EQ(words[0], 2u << 6);
    EXPECT_EQ(words[1], 2u);
    EXPECT_EQ(words[2], f.x);
    EXPECT_EQ(words[3], t0.x);
    EXPECT_EQ(words[4], t1.x);
    EXPECT_EQ(reinterpret_cast<uint32_t const*>(&terms[t0])[0], 0u); // a constant's header is 0
    EXPECT_EQ(terms[t3].size(), 0);
}

TEST(PtStoreBasics, IteratorInCreationOrderThenUndef) {
    SymStore syms;
    PtStore terms(syms);
    // Taken from a store without terms: the iterator may be dereferenced at once and gives Undef,
    // which is how a caller recognises the end.
    PtermIter empty = terms.getPtermIter();
    EXPECT_EQ(*empty, PTRef::Undef);
    SymRef const c = syms.newSymb("c", U, vec<SRef>(), SymConf::Default);
    SymRef const g = syms.newSymb("g", U, vec<SRef>{U}, SymConf::Default);
    std::vector<PTRef> made;
    made.push_back(terms.newTerm(c, vec<PTRef>()));
    // Each term takes the previous one as its argument, giving 41 different terms with the
    // constant. The iterator must return them in this order.
    for (int k = 0; k < 40; k++) made.push_back(terms.newTerm(g, vec<PTRef>{made.back()}));
    PtermIter it = terms.getPtermIter();
    for (PTRef t : made) {
        EXPECT_EQ(*it, t);
        ++it;
    }
    // Stepping beyond the end must be harmless: the iterator stays on Undef however often it is
    // advanced here.
    for (int k = 0; k < 3; k++, ++it) EXPECT_EQ(*it, PTRef::Undef);
}

TEST(PtStoreBasics, ArenaGrowthKeepsHandles) {
    SymStore syms;
    PtStore terms(syms);
    SymRef const c = syms.newSymb("c", U, vec<SRef>(), SymConf::Default);
    SymRef const h = syms.newSymb("h", U, vec<SRef>{U, U, U}, SymConf::Default);
    // Past the initial 1048576 words.
    PTRef const leaf = terms.newTerm(c, vec<PTRef>());
    std::vector<PTRef> made;
    // Each record takes 6 words, so 200000 of them need 1200000 words and force the arena to grow.
    // The middle argument is just the counter, not a real term handle, so that a record copied to
    // the wrong place would show.
    for (int k = 0; k < 200000; k++) made.push_back(terms.newTerm(h, vec<PTRef>{leaf, PTRef{uint32_t(k)}, leaf}));
    // The leaf fills words 0 to 2, so the last record starts at 3 + 199999 * 6 = 1199997.
    EXPECT_EQ(made.back().x, 3u + 199999u * 6u);
    // Samples every 997th record. The expected id is k + 1 because the leaf took id 0.
    for (int k = 0; k < 200000; k += 997) {
        Pterm const& t = terms[made[k]];
        EXPECT_EQ(t.getId(), static_cast<uint32_t>(k + 1));
        EXPECT_EQ(t[1].x, static_cast<uint32_t>(k));
    }
    terms.free(made[5]); // only the waste count changes
    EXPECT_EQ(terms[made[5]].symb(), h);
}

TEST(PtStoreBasics, HashConsingTables) {
    SymStore syms;
    PtStore terms(syms);
    SymRef const c = syms.newSymb("c", U, vec<SRef>(), SymConf::Default);
    SymRef const f = syms.newSymb("f", U, vec<SRef>{U, U}, SymConf::Default);
    SymRef const a = syms.newSymb("and", B, vec<SRef>{B, B}, SymConf::CommutativeNoScopingLeftAssoc);
    EXPECT_FALSE(terms.hasCtermKey(c));
    PTRef const ct = terms.newTerm(c, vec<PTRef>());
    terms.addToCtermMap(c, ct);
    EXPECT_TRUE(terms.hasCtermKey(c));
    EXPECT_EQ(terms.getFromCtermMap(c), ct);

    // No term was created at these offsets. They serve only as key material, so the keyed tables
    // must not follow the arguments into the arena here.
    PTRef const x{100}, y{200};
    EXPECT_FALSE(terms.hasCplxKey(PTLKey(f, vec<PTRef>{x, y})));
    vec<PTRef> args{x, y};
    // The argument list is moved into the key and the key into the table, so neither is used
    // again. Later lookups build new keys, which shows that keys are compared by content.
    PTLKey key(f, std::move(args));
    terms.addToCplxMap(std::move(key), PTRef{7});
    EXPECT_TRUE(terms.hasCplxKey(PTLKey(f, vec<PTRef>{x, y})));
    EXPECT_FALSE(terms.hasCplxKey(PTLKey(f, vec<PTRef>{y, x}))); // same hash, other key
    EXPECT_EQ(terms.getFromCplxMap(PTLKey(f, vec<PTRef>{x, y})), PTRef{7});
    terms.addToCplxMap(PTLKey(f, vec<PTRef>{x, y}), PTRef{8}); // overwrites
    EXPECT_EQ(terms.getFromCplxMap(PTLKey(f, vec<PTRef>{x, y})), PTRef{8});
    // Reading an absent key throws instead of giving Undef, so callers ask hasCplxKey first.
    EXPECT_THROW(terms.getFromCplxMap(PTLKey(f, vec<PTRef>{y, y})), std::out_of_range);

    // The Boolean table is separate.
    EXPECT_FALSE(terms.hasBoolKey(PTLKey(f, vec<PTRef>{x, y})));
    terms.addToBoolMap(PTLKey(a, vec<PTRef>{x, y}), PTRef{9});
    EXPECT_TRUE(terms.hasBoolKey(PTLKey(a, vec<PTRef>{x, y})));
    // The same key was entered in the Boolean table just above, so finding it here would mean that
    // the two tables share entries.
    EXPECT_FALSE(terms.hasCplxKey(PTLKey(a, vec<PTRef>{x, y})));
    EXPECT_EQ(terms.getFromBoolMap(PTLKey(a, vec<PTRef>{x, y})), PTRef{9});
    terms.addToBoolMap(PTLKey(a, vec<PTRef>{x, y}), PTRef{10});
    EXPECT_EQ(terms.getFromBoolMap(PTLKey(a, vec<PTRef>{x, y})), PTRef{10});
}

// Unary Boolean keys: those of the first unary symbol are kept by argument,
// the others, and keys over handles that are no terms, in the table; every
// one is found where it was entered, also after a move.
TEST(PtStoreBasics, UnaryBooleanKeys) {
    SymStore syms;
    PtStore terms(syms);
    SymRef const c = syms.newSymb("c", B, vec<SRef>(), SymConf::Default);
    SymRef const d = syms.newSymb("d", B, vec<SRef>(), SymConf::Default);
    SymRef const n = syms.newSymb("not", B, vec<SRef>{B}, SymConf::Interpreted);
    SymRef const m = syms.newSymb("mark", B, vec<SRef>{B}, SymConf::Interpreted);
    PTRef const tc = terms.newTerm(c, vec<PTRef>());
    PTRef const td = terms.newTerm(d, vec<PTRef>());
    PTRef found;
    // findBool takes a pointer and a count instead of a key object; the result arrives in the last
    // parameter and is read here only after a true return.
    EXPECT_FALSE(terms.findBool(n, &tc, 1, found));
    PTRef const nc = terms.newTerm(n, vec<PTRef>{tc});
    // Only the term is passed, so its symbol and argument have to come from the stored record; the
    // term must therefore exist before this call.
    terms.addNewToBoolMap(nc); // n becomes the symbol kept by argument
    EXPECT_TRUE(terms.findBool(n, &tc, 1, found));
    EXPECT_EQ(found, nc);
    EXPECT_FALSE(terms.findBool(n, &td, 1, found));
    // An entry found by argument alone would return not(c) for mark(c), so the symbol has to be
    // checked as well.
    EXPECT_FALSE(terms.findBool(m, &tc, 1, found)); // another symbol over the same argument
    PTRef const mc = terms.newTerm(m, vec<PTRef>{tc});
    terms.addNewToBoolMap(mc);
    EXPECT_TRUE(terms.findBool(m, &tc, 1, found));
    EXPECT_EQ(found, mc);
    EXPECT_EQ(terms.getFromBoolMap(PTLKey(n, vec<PTRef>{tc})), nc);
    // Set and overwritten through keys, for a term and for a handle that is none.
    PTRef const notATerm{1}; // inside the first record
    terms.addToBoolMap(PTLKey(n, vec<PTRef>{td}), PTRef{42});
    terms.addToBoolMap(PTLKey(n, vec<PTRef>{notATerm}), PTRef{43});
    EXPECT_EQ(terms.getFromBoolMap(PTLKey(n, vec<PTRef>{td})), PTRef{42});
    EXPECT_EQ(terms.getFromBoolMap(PTLKey(n, vec<PTRef>{notATerm})), PTRef{43});
    terms.addToBoolMap(PTLKey(n, vec<PTRef>{td}), PTRef{44});
    EXPECT_EQ(terms.getFromBoolMap(PTLKey(n, vec<PTRef>{td})), PTRef{44});
    // The argument td has an entry for n by now, but that must not answer for m.
    EXPECT_FALSE(terms.hasBoolKey(PTLKey(m, vec<PTRef>{td})));
    EXPECT_THROW(terms.getFromBoolMap(PTLKey(m, vec<PTRef>{td})), std::out_of_range);

    // Entries kept by argument and entries kept in the table must both move along: nc is of the
    // first kind, mc and the entry for notATerm of the second.
    PtStore moved(std::move(terms), syms);
    EXPECT_EQ(moved.getFromBoolMap(PTLKey(n, vec<PTRef>{tc})), nc);
    EXPECT_EQ(moved.getFromBoolMap(PTLKey(m, vec<PTRef>{tc})), mc);
    EXPECT_EQ(moved.getFromBoolMap(PTLKey(n, vec<PTRef>{notATerm})), PTRef{43});
    // The source must remain usable after the move and answer that the key is absent.
    EXPECT_FALSE(terms.hasBoolKey(PTLKey(n, vec<PTRef>{tc})));
}

// A vocabulary like a logic's: Booleans with and/=/distinct, two user sorts,
// homonymous constants and uninterpreted functions.
class LookupTest : public ::testing::Test {
protected:
    // The order of the members matters: the initialisers below run in declaration order, so the
    // symbol store must exist before the term store, and both before the symbols and terms made
    // from them.
    SymStore syms;
    PtStore terms{syms};

    SymRef andS = syms.newSymb("and", B, vec<SRef>{B, B}, SymConf::CommutativeNoScopingLeftAssoc);
    SymRef eqB = syms.newSymb("=", B, vec<SRef>{B, B}, SymConf::CommutativeNoScopingChainable);
    SymRef eqU = syms.newSymb("=", B, vec<SRef>{U, U}, SymConf::CommutativeNoScopingChainable);
    SymRef distinctU = syms.newSymb("distinct", B, vec<SRef>{U, U}, SymConf::CommutativeNoScopingPairwise);
    SymRef impl = syms.newSymb("=>", B, vec<SRef>{B, B}, SymbolConfig{true, false, true, ArgumentChaining::RightAssoc});
    SymRef xU = syms.newSymb("x", U, vec<SRef>(), SymConf::Interpreted);
    SymRef xV = syms.newSymb("x", V, vec<SRef>(), SymConf::Interpreted);
    SymRef f = syms.newSymb("f", B, vec<SRef>{U}, SymConf::Default);
    SymRef fV = syms.newSymb("f", U, vec<SRef>{V}, SymConf::Interpreted);
    SymRef c = syms.newSymb("c", U, vec<SRef>(), SymConf::Default);
    // Two interpreted symbols that differ only in a flag.
    SymRef h1 = syms.newSymb("h", B, vec<SRef>{U}, SymConf::Interpreted);
    SymRef h2 = syms.newSymb("h", B, vec<SRef>{U}, SymbolConfig{true, true, false, ArgumentChaining::None});
    // Two left-associative overloads with one return sort.
    SymRef op1 = syms.newSymb("op", U, vec<SRef>{U, U}, SymConf::NoScopingLeftAssoc);
    // Same name and sorts as op1, with another configuration. Three arguments over U resolve to
    // op1, the one created first, while two arguments match both and raise an exception.
    SymRef op2 = syms.newSymb("op", U, vec<SRef>{U, U}, SymConf::CommutativeNoScopingLeftAssoc);
    // Takes a V and then a U and returns V, so a result can stand in first place again: op(v, u,
    // u) reads as op(op(v, u), u), while a second V in the tail does not fit.
    SymRef opV = syms.newSymb("op", V, vec<SRef>{V, U}, SymConf::NoScopingLeftAssoc);

    SymRef bSym = syms.newSymb("b", B, vec<SRef>(), SymConf::Default);
    SymRef uSym = syms.newSymb("u", U, vec<SRef>(), SymConf::Default);
    SymRef vSym = syms.newSymb("v", V, vec<SRef>(), SymConf::Default);
    PTRef b = terms.newTerm(bSym, vec<PTRef>());
    PTRef u = terms.newTerm(uSym, vec<PTRef>());
    PTRef v = terms.newTerm(vSym, vec<PTRef>());

    // Leaving out the sort passes Undef, which places no condition on the return sort.
    SymRef look(char const* name, std::vector<PTRef> args, SymbolMatcher m = SymbolMatcher::Any,
                SRef sort = SRef::Undef) {
        return terms.lookupSymbol(name, vec<PTRef>(args), m, sort);
    }
};

// A call with more arguments than declared is accepted if the symbol's chaining allows it and
// every further argument has the fitting sort: and(b, b, b) finds andS, and(b, b, u) nothing. A
// single argument is enough for the left-associative "and" but not for the chainable "=". No match
// gives Undef, not an exception.
TEST_F(LookupTest, ResolutionByArgumentSorts) {
    using M = SymbolMatcher;
    struct Case {
        char const* what;
        char const* name;
        std::vector<PTRef> args;
        M matcher;
        SRef sort;
        SymRef expected;
    } const cases[] = {
        {"and exact", "and", {b, b}, M::Any, SRef::Undef, andS},
        {"and chained", "and", {b, b, b}, M::Any, SRef::Undef, andS},
        {"and one argument", "and", {b}, M::Any, SRef::Undef, andS},
        {"and bare name", "and", {}, M::Any, SRef::Undef, SymRef::Undef},
        {"and wrong sorts", "and", {b, u}, M::Any, SRef::Undef, SymRef::Undef},
        {"and chained wrong sort", "and", {b, b, u}, M::Any, SRef::Undef, SymRef::Undef},
        {"and uninterpreted only", "and", {b, b}, M::Uninterpreted, SRef::Undef, SymRef::Undef},
        {"and interpreted only", "and", {b, b}, M::Interpreted, SRef::Undef, andS},
        {"= over U", "=", {u, u}, M::Any, SRef::Undef, eqU},
        {"= over Bool", "=", {b, b}, M::Any, SRef::Undef, eqB},
        {"= chained over U", "=", {u, u, u, u}, M::Any, SRef::Undef, eqU},
        {"= mixed sorts", "=", {u, b}, M::Any, SRef::Undef, SymRef::Undef},
        {"= chained mixed", "=", {u, u, b}, M::Any, SRef::Undef, SymRef::Undef},
        {"= one argument", "=", {u}, M::Any, SRef::Undef, SymRef::Undef},
        {"= with return sort", "=", {u, u}, M::Any, B, eqU},
        {"= with wrong return sort", "=", {u, u}, M::Any, U, SymRef::Undef},
        {"distinct pairwise", "distinct", {u, u, u}, M::Any, SRef::Undef, distinctU},
        {"=> exact", "=>", {b, b}, M::Any, SRef::Undef, impl},
        {"x of U", "x", {}, M::Any, U, xU},
        {"x of V", "x", {}, M::Any, V, xV},
        {"x of Bool", "x", {}, M::Any, B, SymRef::Undef},
        {"f over U", "f", {u}, M::Any, SRef::Undef, f},
        {"f over V", "f", {v}, M::Any, SRef::Undef, fV},
        {"f over Bool", "f", {b}, M::Any, SRef::Undef, SymRef::Undef},
        {"f two arguments", "f", {u, u}, M::Any, SRef::Undef, SymRef::Undef},
        {"f interpreted only", "f", {u}, M::Interpreted, SRef::Undef, SymRef::Undef},
        {"f uninterpreted", "f", {u}, M::Uninterpreted, SRef::Undef, f},
        {"f over V uninterpreted", "f", {v}, M::Uninterpreted, SRef::Undef, SymRef::Undef},
        {"c", "c", {}, M::Any, SRef::Undef, c},
        {"c with sort", "c", {}, M::Any, U, c},
        {"c with other sort", "c", {}, M::Any, V, SymRef::Undef},
        {"c applied", "c", {u}, M::Any, SRef::Undef, SymRef::Undef},
        {"unknown name", "nothing", {u}, M::Any, SRef::Undef, SymRef::Undef},
        {"op chained: one per return sort", "op", {u, u, u}, M::Any, SRef::Undef, op1},
        {"op chained other sort", "op", {v, u, u}, M::Any, SRef::Undef, opV},
        {"op one argument", "op", {v}, M::Any, SRef::Undef, opV},
        {"op chained bad tail", "op", {v, v, u}, M::Any, SRef::Undef, SymRef::Undef},
    };
    // The label is printed on failure, since many cases share a name and differ only in arguments,
    // matcher or sort.
    for (Case const& cs : cases) EXPECT_EQ(look(cs.name, cs.args, cs.matcher, cs.sort), cs.expected) << cs.what;
}

TEST_F(LookupTest, SeveralCandidates) {
    // Two nullary constants of one name.
    try {
        // Neither arguments nor a return sort are given, so nothing separates xU from xV and the
        // caller gets an ApiException. Naming the sort U or V resolves it.
        look("x", {});
        ADD_FAILURE() << "no exception";
    } catch (ApiException const& e) {
        EXPECT_STREQ(e.what(), "Ambiguous symbol: `x'");
    }
    // Two symbols with the same argument and return sorts.
    EXPECT_THROW(look("h", {u}), ApiException);
    try {
        // Here the return sort is given and two candidates still remain. No further detail could
        // separate them, so the exception is an InternalException instead of an ApiException.
        look("h", {u}, SymbolMatcher::Any, B);
        ADD_FAILURE() << "no exception";
    } catch (InternalException const& e) {
        EXPECT_STREQ(e.what(), "System has 2 symbols with same argument and return sorts");
    }
    // Both candidates return B, so asking for U removes them before ambiguity is judged and the
    // answer is Undef.
    EXPECT_EQ(look("h", {u}, SymbolMatcher::Any, U), SymRef::Undef);
    // Exact arity takes both left-associative overloads.
    EXPECT_THROW(look("op", {u, u}), ApiException);
    EXPECT_THROW(look("op", {u, u}, SymbolMatcher::Any, U), InternalException);
}

// With its declared two arguments "=>" resolves normally; another count is refused with an
// exception instead of being reported as not found.
TEST_F(LookupTest, RightAssociativeWithOtherArityIsRefused) {
    try {
        look("=>", {b, b, b});
        ADD_FAILURE() << "no exception";
    } catch (InternalException const& e) {
        EXPECT_STREQ(e.what(), "right assoc term not implemented yet:=>");
    }
    // No arguments also count as another arity, unlike "and" without arguments, which gives Undef.
    EXPECT_THROW(look("=>", {}), InternalException);
}

TEST_F(LookupTest, NullaryHomonyms) {
    EXPECT_TRUE(terms.isAmbiguousNullarySymbolName("x"));
    EXPECT_FALSE(terms.isAmbiguousNullarySymbolName("c"));
    EXPECT_FALSE(terms.isAmbiguousNullarySymbolName("f"));
    EXPECT_FALSE(terms.isAmbiguousNullarySymbolName("nothing"));
    // Exactly the characters of the view count.
    std::string_view const xy("xy");
    EXPECT_TRUE(terms.isAmbiguousNullarySymbolName(xy.substr(0, 1)));
    EXPECT_FALSE(terms.isAmbiguousNullarySymbolName(xy));
    // One nullary symbol and any number with arguments.
    syms.newSymb("k", U, vec<SRef>(), SymConf::Interpreted);
    syms.newSymb("k", U, vec<SRef>{U}, SymConf::Interpreted);
    syms.newSymb("k", U, vec<SRef>{V}, SymConf::Interpreted);
    EXPECT_FALSE(terms.isAmbiguousNullarySymbolName("k"));
    // A second constant named k, of another sort, turns the answer to true; the unary symbols
    // before it did not count.
    SymRef const k2 = syms.newSymb("k", V, vec<SRef>(), SymConf::Interpreted);
    EXPECT_TRUE(terms.isAmbiguousNullarySymbolName("k"));

    // The symbols come back in the order in which they were created.
    vec<SymRef> const xs = terms.getHomonymousNullarySymbols("x");
    ASSERT_EQ(xs.size(), 2);
    EXPECT_EQ(xs[0], xU);
    EXPECT_EQ(xs[1], xV);
    // The view covers just "k". The two unary symbols of that name are left out, so k2 is second
    // in the result although it was the fourth k created.
    vec<SymRef> const ks = terms.getHomonymousNullarySymbols(std::string_view("kk", 1));
    ASSERT_EQ(ks.size(), 2);
    EXPECT_EQ(ks[1], k2);
    EXPECT_EQ(terms.getHomonymousNullarySymbols("nothing").size(), 0);
    // The name exists, but both of its symbols take an argument, so the result is as empty as for
    // an unknown name.
    EXPECT_EQ(terms.getHomonymousNullarySymbols("f").size(), 0);
}

TEST(PtStoreMove, MovedStoreUsesTheReceivingSymbolStore) {
    SymStore syms;
    PtStore terms(syms);
    SymRef const c = syms.newSymb("c", U, vec<SRef>(), SymConf::Default);
    PTRef const t = terms.newTerm(c, vec<PTRef>());
    terms.addToCtermMap(c, t);
    terms.addToCplxMap(PTLKey(c, vec<PTRef>{t}), PTRef{42});

    // The symbols move first, which leaves syms as a moved-from object. The new term store must
    // therefore be given syms2, because resolving a name needs the symbols.
    SymStore syms2(std::move(syms));
    PtStore moved(std::move(terms), syms2);
    EXPECT_EQ(moved.getNumberOfTerms(), 1);
    // Handles are offsets, not pointers, so t and c stay valid in the new stores.
    EXPECT_EQ(moved[t].symb(), c);
    EXPECT_TRUE(moved.hasCtermKey(c));
    EXPECT_TRUE(moved.hasCplxKey(PTLKey(c, vec<PTRef>{t})));
    EXPECT_EQ(moved.lookupSymbol("c", vec<PTRef>(), SymbolMatcher::Any, SRef::Undef), c);
    // The source is left empty.
    EXPECT_EQ(terms.getNumberOfTerms(), 0);
    EXPECT_FALSE(terms.hasCtermKey(c));
    EXPECT_FALSE(terms.hasCplxKey(PTLKey(c, vec<PTRef>{t})));
    // Numbering continues after the one moved term. The constant is already in the table, yet
    // newTerm still appends a second record with id 1.
    PTRef const again = moved.newTerm(c, vec<PTRef>());
    EXPECT_EQ(moved[again].getId(), 1u);
}

} // namespace
} // namespace tallisk
