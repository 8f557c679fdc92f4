/*
 * Checks a store that gives equal sorts one handle. Symbols are registered first, and a sort is
 * then requested from a symbol and its argument sorts, so the arguments must exist before the sort
 * built on them. The fixture registers four symbols and creates no sort, which the expected ids,
 * offsets and counts in the tests rely on. Sorts are unique by symbol and argument order, while a
 * symbol is added on every call, even under a name already in use.
 */
#include "terms/sorts/SStore.h"

#include <gtest/gtest.h>

#include <string>

namespace tallisk {
namespace {

class SStoreTest : public ::testing::Test {
protected:
    // Must stay the first member: members are initialised in declaration order, and the four
    // initialisers below already call the store.
    SStore store;
    SSymRef boolSym = store.newSortSymbol(SortSymbol("Bool", 0, SortSymbol::INTERNAL));
    SSymRef intSym = store.newSortSymbol(SortSymbol("Int", 0, SortSymbol::INTERNAL));
    SSymRef realSym = store.newSortSymbol(SortSymbol("Real", 0, SortSymbol::INTERNAL));
    SSymRef arraySym = store.newSortSymbol(SortSymbol("Array", 2, SortSymbol::INTERNAL));

    // Drops the created flag, so a test can ask for a sort without caring whether it is there
    // already.
    SRef sort(SSymRef sym, std::initializer_list<SRef> args = {}) {
        return store.getOrCreateSort(sym, vec<SRef>(args)).first;
    }
};

TEST_F(SStoreTest, SortsAreUnique) {
    vec<SRef> none;
    auto [b1, created1] = store.getOrCreateSort(boolSym, std::move(none));
    EXPECT_TRUE(created1);
    vec<SRef> none2;
    none2.capacity(4); // storage to hand over even without elements
    auto [b2, created2] = store.getOrCreateSort(boolSym, std::move(none2));
    EXPECT_FALSE(created2);
    EXPECT_EQ(b1, b2);
    EXPECT_EQ(none2.size(), 0);
    EXPECT_EQ(none2.capacity(), 0); // the store took the storage, also for a known sort

    SRef const i = sort(intSym), r = sort(realSym);
    vec<SRef> ir{i, r};
    auto [a1, ca1] = store.getOrCreateSort(arraySym, std::move(ir));
    EXPECT_TRUE(ca1);
    EXPECT_EQ(ir.size(), 0);
    vec<SRef> ri{r, i};
    auto [a2, ca2] = store.getOrCreateSort(arraySym, std::move(ri));
    EXPECT_TRUE(ca2); // argument order matters
    EXPECT_NE(a1, a2);
    vec<SRef> ir2{i, r};
    auto [a3, ca3] = store.getOrCreateSort(arraySym, std::move(ir2));
    EXPECT_FALSE(ca3);
    EXPECT_EQ(a3, a1);
}

TEST_F(SStoreTest, RecordsAndIdsInCreationOrder) {
    // Declarators are initialised from left to right, so Bool, Int and Real get ids 0, 1 and 2,
    // and the array sort gets 3.
    SRef const b = sort(boolSym), i = sort(intSym), r = sort(realSym);
    SRef const a = sort(arraySym, {i, r});
    SRef const expected[] = {b, i, r, a};
    ASSERT_EQ(store.getSorts().size(), 4);
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(store.getSorts()[k], expected[k]);
        EXPECT_EQ(store[expected[k]].getId(), static_cast<uint32_t>(k));
    }
    // Handles are word offsets: three words per sort plus one per argument.
    EXPECT_EQ(b.x, 0u);
    EXPECT_EQ(i.x, 3u);
    EXPECT_EQ(r.x, 6u);
    // Three sorts without arguments lie in front, 3 * 3 = 9 words.
    EXPECT_EQ(a.x, 9u);
    Sort const& s = store[a];
    EXPECT_EQ(s.getSymRef(), arraySym);
    EXPECT_EQ(s.getSize(), 2u);
    EXPECT_EQ(s[0], i);
    EXPECT_EQ(s[1], r);
    EXPECT_EQ(store[b].getSize(), 0u);
    // The argument count is not compared with the arity.
    auto [odd, created] = store.getOrCreateSort(arraySym, vec<SRef>{i});
    EXPECT_TRUE(created);
    EXPECT_EQ(store[odd].getSize(), 1u);
}

TEST_F(SStoreTest, SortSymbolsByName) {
    SSymRef const u1 = store.newSortSymbol(SortSymbol("U", 0));
    SSymRef const u2 = store.newSortSymbol(SortSymbol("U", 3));
    EXPECT_NE(u1, u2);
    // An arbitrary value that peek has to overwrite on a hit. With two symbols of one name, the
    // hit is the one registered first.
    SSymRef found{12345};
    EXPECT_TRUE(store.peek(SortSymbol("U", 1), found)); // arity and flags do not count
    EXPECT_EQ(found, u1);
    SSymRef untouched{12345};
    EXPECT_FALSE(store.peek(SortSymbol("V", 0), untouched));
    EXPECT_EQ(untouched.x, 12345u);
    EXPECT_FALSE(store.peek(SortSymbol("u", 0), untouched)); // names are case-sensitive
    // Every call is listed, in order.
    vec<SSymRef> const& syms = store.getSortSyms();
    // Four symbols come from the fixture, so the two added here stand at positions 4 and 5.
    ASSERT_EQ(syms.size(), 6);
    EXPECT_EQ(syms[4], u1);
    EXPECT_EQ(syms[5], u2);
    EXPECT_EQ(store[u2].arity, 3u);
    EXPECT_FALSE(store[u2].isInternal());
    EXPECT_TRUE(store[arraySym].isInternal());
    EXPECT_EQ(store[arraySym].name, "Array");
}

TEST_F(SStoreTest, NamesSurviveArenaGrowth) {
    // Long names live outside the arena's words, which move as it grows.
    std::vector<SSymRef> refs;
    for (int k = 0; k < 2000; k++)
        refs.push_back(store.newSortSymbol(SortSymbol("a_rather_long_sort_symbol_name_" + std::to_string(k), k % 3)));
    // A second loop, so that the earliest records are read only after all 2000 have been added.
    for (int k = 0; k < 2000; k++) {
        EXPECT_EQ(store[refs[k]].name, "a_rather_long_sort_symbol_name_" + std::to_string(k));
        EXPECT_EQ(store[refs[k]].arity, static_cast<uint32_t>(k % 3));
    }
    EXPECT_EQ(store[boolSym].name, "Bool");
}

TEST_F(SStoreTest, PrintSort) {
    SRef const i = sort(intSym), r = sort(realSym), b = sort(boolSym);
    SRef const ir = sort(arraySym, {i, r});
    SRef const nested = sort(arraySym, {i, ir});
    SRef const both = sort(arraySym, {ir, ir});
    SSymRef const triple = store.newSortSymbol(SortSymbol("T", 3));
    // Int follows the nested sort, so the printer has to return to the outer argument list after
    // closing two inner ones.
    SRef const t = sort(triple, {b, nested, i});
    SSymRef const odd = store.newSortSymbol(SortSymbol("a b|c", 0));
    SSymRef const spaced = store.newSortSymbol(SortSymbol("my sort", 0));
    struct Case {
        SRef s;
        char const* text;
    } const cases[] = {
        {b, "Bool"},
        {ir, "(Array Int Real)"},
        {nested, "(Array Int (Array Int Real))"},
        {both, "(Array (Array Int Real) (Array Int Real))"},
        {t, "(T Bool (Array Int (Array Int Real)) Int)"},
        // names are quoted like symbols (a bar inside cannot be escaped)
        {sort(odd), "|a b|c|"},
        {sort(arraySym, {sort(spaced), i}), "(Array |my sort| Int)"},
    };
    for (Case const& c : cases) EXPECT_EQ(store.printSort(c.s), c.text);
}

TEST_F(SStoreTest, PrintDeeplyNestedSort) {
    SRef const i = sort(intSym);
    SRef s = i;
    int const depth = 100000;
    // Each step puts the previous sort in second place, so the nesting is 100000 levels deep, and
    // a printer with one stack frame per level could overflow the stack.
    for (int k = 0; k < depth; k++) s = sort(arraySym, {i, s});
    std::string const text = store.printSort(s);
    std::string expected;
    for (int k = 0; k < depth; k++) expected += "(Array Int ";
    expected += "Int";
    expected += std::string(depth, ')');
    EXPECT_EQ(text, expected);
}

TEST_F(SStoreTest, MoveKeepsEverything) {
    SRef const i = sort(intSym), r = sort(realSym);
    SRef const a = sort(arraySym, {i, r});
    SStore moved(std::move(store));
    EXPECT_EQ(moved.printSort(a), "(Array Int Real)");
    // The lookup by symbol and arguments has to move along with the records, or this would create
    // a second equal sort.
    auto [again, created] = moved.getOrCreateSort(arraySym, vec<SRef>{i, r});
    EXPECT_FALSE(created);
    EXPECT_EQ(again, a);
    SSymRef found;
    EXPECT_TRUE(moved.peek(SortSymbol("Real", 0), found));
    EXPECT_EQ(found, realSym);
    // Int, Real and the array sort; Bool is only a registered symbol here.
    EXPECT_EQ(moved.getSorts().size(), 3);
}

} // namespace
} // namespace tallisk
