/*
 * Pins down the small value records beneath the term code: 32-bit handles, three-valued truth
 * values, symbol configurations with their packed headers, term assignments, hash-consing keys,
 * template functions and sort symbols. The records are built straight from chosen numbers, without
 * a Logic, so a handle such as PTRef{3} is a plain value here and is never resolved to a term.
 * Many expectations fix exact codes and hash values, so a change of layout or hash formula shows
 * up as a different number. Equality and hash are checked together where equal records could be
 * written differently. The tests share no state.
 */
#include "terms/Lbool.h"
#include "terms/SymRef.h"
#include "terms/Symbol.h"
#include "terms/TemplateFunction.h"
#include "terms/pterms/PTRef.h"
#include "terms/pterms/PtAsgn.h"
#include "terms/pterms/Pterm.h"
#include "terms/sorts/SRef.h"
#include "terms/sorts/Sort.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>

namespace tallisk {
namespace {

TEST(TermHandles, UndefinedValuesAndLayout) {
    // Undef is not the largest 32-bit value: handles with the top bit set lie above it in the
    // unsigned order.
    EXPECT_EQ(PTRef::Undef.x, 0x7fffffffu);
    EXPECT_EQ(SymRef::Undef.x, 0x7fffffffu);
    EXPECT_EQ(SRef::Undef.x, 0x7fffffffu);
    static_assert(sizeof(PTRef) == 4 && sizeof(SymRef) == 4 && sizeof(SRef) == 4 && sizeof(SSymRef) == 4);
    // Trivially copyable handles may be moved around as raw bytes, for instance with memcpy.
    static_assert(std::is_trivially_copyable_v<PTRef> && std::is_trivially_copyable_v<SRef>);
}

TEST(TermHandles, CompareOrderAndHashByValue) {
    // Ordering is unsigned: a handle with the top bit set sorts last.
    PTRef const small{1}, big{0x80000000u};
    // Compared as signed numbers, 0x80000000 would be negative and come before 1.
    EXPECT_TRUE(small < big);
    EXPECT_FALSE(big < small);
    EXPECT_TRUE(std::less<PTRef>()(small, big));
    EXPECT_EQ(PTRef{7}, PTRef{7});
    EXPECT_NE(PTRef{7}, PTRef{8});
    // The hash is the handle value itself, with no mixing, and this holds for the Undef value and
    // the largest value too.
    for (uint32_t v : {0u, 1u, 12345u, 0x7fffffffu, 0xffffffffu}) {
        EXPECT_EQ(PTRefHash()(PTRef{v}), v);
        EXPECT_EQ(SymRefHash()(SymRef{v}), v);
        EXPECT_EQ(SRefHash()(SRef{v}), v);
    }
    // The handle is readable and settable.
    PTRef p{3};
    p.x = 9;
    EXPECT_EQ(p, PTRef{9});
}

TEST(Lbool, EncodingAndEquality) {
    // True is code 0 and false is code 1, so a code must not be used as a C++ truth value.
    EXPECT_EQ(toInt(l_True), 0);
    EXPECT_EQ(toInt(l_False), 1);
    EXPECT_EQ(toInt(l_Undef), 2);
    // A bool argument is translated, not stored: lbool(true) has code 0, whereas lbool(uint8_t(1))
    // takes the raw code and is false.
    EXPECT_EQ(lbool(true), l_True);
    EXPECT_EQ(lbool(false), l_False);
    EXPECT_EQ(lbool(), l_Undef);
    static_assert(sizeof(lbool) == 1);
    // Codes 2 and 3 both read as undefined.
    struct Case {
        // The uint8_t type selects the raw-code constructor; with bool, codes 2 and 3 could not be
        // formed.
        uint8_t a, b;
        bool equal;
    } const cases[] = {{0, 0, true},  {0, 1, false}, {0, 2, false}, {0, 3, false}, {1, 1, true},
                       {1, 2, false}, {1, 3, false}, {2, 2, true},  {2, 3, true},  {3, 3, true}};
    for (Case const& c : cases) {
        EXPECT_EQ(lbool(c.a) == lbool(c.b), c.equal) << int(c.a) << " " << int(c.b);
        EXPECT_EQ(lbool(c.b) == lbool(c.a), c.equal) << int(c.a) << " " << int(c.b);
        EXPECT_EQ(lbool(c.a) != lbool(c.b), !c.equal);
    }
    EXPECT_EQ(l_True ^ true, l_False);
    EXPECT_EQ(l_False ^ true, l_True);
    // Equality accepts code 3 as well as 2, so this also holds if the xor turns 2 into 3.
    EXPECT_EQ(l_Undef ^ true, l_Undef);
}

TEST(Lbool, ConnectivesMatchThreeValuedLogic) {
    lbool const vals[] = {l_True, l_False, l_Undef};
    // False decides a conjunction even when the other side is undefined; orRef mirrors this with
    // true.
    auto andRef = [](lbool a, lbool b) {
        if (a == l_False || b == l_False) return l_False;
        if (a == l_True && b == l_True) return l_True;
        return l_Undef;
    };
    auto orRef = [](lbool a, lbool b) {
        if (a == l_True || b == l_True) return l_True;
        if (a == l_False && b == l_False) return l_False;
        return l_Undef;
    };
    // Three values on each side give nine pairs, which is the full truth table.
    for (lbool a : vals)
        for (lbool b : vals) {
            EXPECT_EQ((a && b), andRef(a, b));
            EXPECT_EQ((a || b), orRef(a, b));
        }
}

TEST(SymbolConfigTest, FieldsInDeclaredOrder) {
    static_assert(sizeof(SymbolConfig) == 4);
    // The order matters to positional initialisers such as SymbolConfig{false, true, false,
    // ArgumentChaining::RightAssoc} further down.
    static_assert(offsetof(SymbolConfig, isInterpreted) == 0 && offsetof(SymbolConfig, commutes) == 1 &&
                  offsetof(SymbolConfig, noScoping) == 2 && offsetof(SymbolConfig, kind) == 3);
    // These numbers end up in the lowest bits of the symbol header, so renumbering the enum would
    // change the headers checked in HeaderBitLayout.
    EXPECT_EQ(static_cast<int>(ArgumentChaining::None), 0);
    EXPECT_EQ(static_cast<int>(ArgumentChaining::LeftAssoc), 1);
    EXPECT_EQ(static_cast<int>(ArgumentChaining::RightAssoc), 2);
    EXPECT_EQ(static_cast<int>(ArgumentChaining::Chainable), 3);
    EXPECT_EQ(static_cast<int>(ArgumentChaining::Pairwise), 4);
    EXPECT_EQ(static_cast<int>(SymbolMatcher::Any), 0);
    EXPECT_EQ(static_cast<int>(SymbolMatcher::Interpreted), 1);
    EXPECT_EQ(static_cast<int>(SymbolMatcher::Uninterpreted), 2);
}

TEST(SymbolConfigTest, PredefinedConfigurations) {
    using AC = ArgumentChaining;
    // The four fields after c are the expected values, spelled out separately so that the
    // constants aren't compared with themselves.
    struct Case {
        char const* name;
        SymbolConfig c;
        bool interp, comm, noScope;
        AC kind;
    } const cases[] = {
        {"Default", SymConf::Default, false, false, false, AC::None},
        {"Interpreted", SymConf::Interpreted, true, false, false, AC::None},
        {"NoScoping", SymConf::NoScoping, true, false, true, AC::None},
        {"NoScopingLeftAssoc", SymConf::NoScopingLeftAssoc, true, false, true, AC::LeftAssoc},
        {"NoScopingChainable", SymConf::NoScopingChainable, true, false, true, AC::Chainable},
        {"CommutativeNoScopingLeftAssoc", SymConf::CommutativeNoScopingLeftAssoc, true, true, true, AC::LeftAssoc},
        {"CommutativeNoScopingChainable", SymConf::CommutativeNoScopingChainable, true, true, true, AC::Chainable},
        {"CommutativeNoScopingPairwise", SymConf::CommutativeNoScopingPairwise, true, true, true, AC::Pairwise},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(c.c.isInterpreted, c.interp) << c.name;
        EXPECT_EQ(c.c.commutes, c.comm) << c.name;
        EXPECT_EQ(c.c.noScoping, c.noScope) << c.name;
        EXPECT_EQ(c.c.kind, c.kind) << c.name;
    }
}

TEST(SymbolConfigTest, HeaderBitLayout) {
    struct Case {
        SymbolConfig c;
        uint32_t nargs;
        // The header holds the chaining kind in its lowest bits, 0x08 for commutes, 0x10 for
        // noScoping, 0x20 for isInterpreted, and the argument count plus one from bit 6 up. For
        // the pairwise case with 5 arguments this gives 6 * 64 + 0x38 + 4 = 444. The last case
        // sets commutes without the other two flags, so a swapped bit would show.
        uint32_t header;
    } const cases[] = {
        {SymConf::Default, 0, 1u << 6},
        {SymConf::Default, 2, 3u << 6},
        {SymConf::Interpreted, 1, (2u << 6) | 0x20},
        {SymConf::NoScoping, 2, (3u << 6) | 0x20 | 0x10},
        {SymConf::NoScopingLeftAssoc, 2, (3u << 6) | 0x30 | 1},
        {SymConf::CommutativeNoScopingChainable, 2, (3u << 6) | 0x30 | 0x08 | 3},
        {SymConf::CommutativeNoScopingPairwise, 5, (6u << 6) | 0x38 | 4},
        {SymbolConfig{false, true, false, ArgumentChaining::RightAssoc}, 2, (3u << 6) | 0x08 | 2},
    };
    for (Case const& c : cases) EXPECT_EQ(Symbol::makeHeader(c.c, c.nargs), c.header);
}

TEST(PtAsgnTest, HashEqualityAndOrder) {
    // The hash is four times the handle plus the code of the sign: 4 * 10 + 1 = 41 for false.
    EXPECT_EQ(PtAsgnHash()(PtAsgn(PTRef{10}, l_False)), 41u);
    EXPECT_EQ(PtAsgnHash()(PtAsgn(PTRef{10}, l_True)), 40u);
    EXPECT_EQ(PtAsgnHash()(PtAsgn(PTRef{10}, l_Undef)), 42u);
    // Undefined written as 2 and as 3: equal, so they must hash alike.
    PtAsgn const u2(PTRef{10}, lbool(uint8_t(2))), u3(PTRef{10}, lbool(uint8_t(3)));
    EXPECT_EQ(u2, u3);
    // Using the raw code would give 42 and 43 here, and a hash table could then hold the same
    // assignment twice.
    EXPECT_EQ(PtAsgnHash()(u2), PtAsgnHash()(u3));
    EXPECT_NE(PtAsgn(PTRef{10}, l_True), PtAsgn(PTRef{10}, l_False));
    EXPECT_NE(PtAsgn(PTRef{10}, l_True), PtAsgn(PTRef{11}, l_True));
    // The order looks at the term alone.
    LessThan_PtAsgn lt;
    EXPECT_TRUE(lt(PtAsgn(PTRef{3}, l_False), PtAsgn(PTRef{4}, l_True)));
    // With the same term neither side is less, so a sort treats the two as equivalent although ==
    // tells them apart.
    EXPECT_FALSE(lt(PtAsgn(PTRef{4}, l_True), PtAsgn(PTRef{4}, l_False)));
    EXPECT_FALSE(lt(PtAsgn(PTRef{0x80000000u}, l_True), PtAsgn(PTRef{1}, l_True)));
}

TEST(PtAsgnTest, UndefinedConstants) {
    EXPECT_EQ(PtAsgn_Undef.tr, PTRef::Undef);
    // The raw code is compared because == on lbool would let 3 pass as well.
    EXPECT_EQ(toInt(PtAsgn_Undef.sgn), 2);
    EXPECT_EQ(PtAsgn_reason_Undef.tr, PTRef::Undef);
    EXPECT_EQ(PtAsgn_reason_Undef.reason, PTRef::Undef);
    EXPECT_EQ(toInt(PtAsgn_reason_Undef.sgn), 2);
    // The constructor takes (term, value, reason).
    PtAsgn_reason r(PTRef{5}, l_False, PTRef{9});
    // Term and reason have the same type, so swapping them would still compile; the distinct
    // values 5 and 9 reveal it.
    EXPECT_EQ(r.tr, PTRef{5});
    EXPECT_EQ(r.reason, PTRef{9});
    EXPECT_EQ(r.sgn, l_False);
}

TEST(HashConsingKeys, SortKeyAndPTLKey) {
    EXPECT_EQ(SortHash()(SortKey(SSymRef{17}, vec<SRef>())), 17u);
    SortKey const ab(SSymRef{4}, vec<SRef>{SRef{1}, SRef{2}});
    SortKey const ba(SSymRef{4}, vec<SRef>{SRef{2}, SRef{1}});
    SortKey const ab2(SSymRef{4}, vec<SRef>{SRef{1}, SRef{2}});
    // 7 is 4 + 1 + 2, a result that doesn't depend on the order of the arguments.
    EXPECT_EQ(SortHash()(ab), 7u);
    EXPECT_EQ(SortHash()(ab), SortHash()(ba));
    // Since reordered arguments collide in the hash, equality has to compare them position by
    // position.
    EXPECT_FALSE(ab == ba);
    EXPECT_TRUE(ab == ab2);
    EXPECT_FALSE(ab == SortKey(SSymRef{5}, vec<SRef>{SRef{1}, SRef{2}}));
    // One argument list is a prefix of the other, so the lengths must be compared too.
    EXPECT_FALSE(ab == SortKey(SSymRef{4}, vec<SRef>{SRef{1}}));

    PTLKey const k1(SymRef{3}, vec<PTRef>{PTRef{0xffffffffu}, PTRef{2}});
    // 3 + 4294967295 + 2 is 4294967300, which leaves 4 after subtracting 2^32.
    EXPECT_EQ(PTLHash()(k1), 4u); // wraps around in 32 bits
    PTLKey const k2(SymRef{3}, vec<PTRef>{PTRef{2}, PTRef{0xffffffffu}});
    EXPECT_EQ(PTLHash()(k1), PTLHash()(k2));
    EXPECT_FALSE(k1 == k2);
    EXPECT_EQ(PTLHash()(PTLKey(SymRef{8}, vec<PTRef>())), 8u);
}

TEST(HashConsingKeys, KeyTakesOverArguments) {
    vec<PTRef> args{PTRef{1}, PTRef{2}, PTRef{3}};
    // Remembers the buffer's address before the move, to tell a takeover from a copy.
    PTRef const* storage = args.begin();
    PTLKey k(SymRef{0}, std::move(args));
    // The key owns the buffer now, and the caller's vector is left empty.
    EXPECT_EQ(args.size(), 0);
    EXPECT_EQ(k.args.begin(), storage);
}

TEST(TemplateFunctionTest, DefaultAndConstruction) {
    TemplateFunction const d;
    EXPECT_EQ(d.getBody(), PTRef::Undef);
    EXPECT_EQ(d.getRetSort(), SRef::Undef);
    EXPECT_EQ(d.getName(), "");
    EXPECT_EQ(d.getArgs().size(), 0);
    FunctionSignature const s;
    EXPECT_EQ(s.getRetSort(), SRef::Undef);

    vec<PTRef> args{PTRef{3}, PTRef{8}};
    TemplateFunction f("f", args, SRef{2}, PTRef{20});
    args[0] = PTRef{99}; // the function keeps its own copy
    EXPECT_EQ(f.getName(), "f");
    EXPECT_EQ(f.getRetSort(), SRef{2});
    EXPECT_EQ(f.getBody(), PTRef{20});
    ASSERT_EQ(f.getArgs().size(), 2);
    EXPECT_EQ(f.getArgs()[0], PTRef{3});
    EXPECT_EQ(f.getArgs()[1], PTRef{8});

    TemplateFunction g(f);
    EXPECT_EQ(g.getName(), "f");
    EXPECT_EQ(g.getBody(), PTRef{20});
    ASSERT_EQ(g.getArgs().size(), 2);
    // Different addresses show that the copy has its own argument storage.
    EXPECT_NE(g.getArgs().begin(), f.getArgs().begin());

    TemplateFunction h;
    // The target starts out default-constructed, so every field checked below must come from g,
    // which is not read again after the move.
    h = std::move(g);
    EXPECT_EQ(h.getName(), "f");
    EXPECT_EQ(h.getRetSort(), SRef{2});
    EXPECT_EQ(h.getBody(), PTRef{20});
    ASSERT_EQ(h.getArgs().size(), 2);
    EXPECT_EQ(h.getArgs()[1], PTRef{8});
}

TEST(SortSymbolTest, InternalFlag) {
    EXPECT_TRUE(SortSymbol("Bool", 0, SortSymbol::INTERNAL).isInternal());
    EXPECT_FALSE(SortSymbol("U", 0, 0).isInternal());
    // A nonzero flag value isn't enough: 2 leaves the symbol non-internal.
    EXPECT_FALSE(SortSymbol("U", 0, 2).isInternal());
}

} // namespace
} // namespace tallisk
