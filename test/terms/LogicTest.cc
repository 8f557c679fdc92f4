// The logic's construction, declarations, hash-consing and classification.
#include "terms/Logic.h"

#include "LogicTestAccess.h"
#include "foundation/Exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace tallisk {
namespace {

using TA = LogicTestAccess;

// Runs f and returns the text of the ApiException it throws, or a marker that equals no real
// message when it returns normally. Tests that care only about the type of the exception use
// EXPECT_THROW instead.
std::string apiMessage(std::function<void()> const& f) {
    try {
        f();
    } catch (ApiException const& e) {
        return e.what();
    }
    return "<no exception>";
}

// ---- construction and vocabulary ----

TEST(LogicConstruction, FreshNumbering) {
    // Pins the order in which the constructor creates terms, symbols and sorts. Ids are handed out
    // in creation order, so a new built-in symbol placed before others would shift the ids of
    // those after it.
    Logic logic(QF_UF);
    EXPECT_EQ(logic.getPterm(logic.getTerm_true()).getId(), 0u);
    EXPECT_EQ(logic.getPterm(logic.getTerm_false()).getId(), 1u);
    // Handle 0 is a real term, so zero cannot be used to mean "no term"; PTRef::Undef is there for
    // that.
    EXPECT_EQ(logic.getTerm_true().x, 0u); // the first record of the term arena
    EXPECT_EQ(logic.getNumberOfTerms(), 2);

    // SymRef::Undef holds the place of ".uf-not", which has no getter here. Without it the later
    // entries would no longer line up with names; the loop skips the handle comparison at that
    // place.
    SymRef const inOrder[] = {logic.getSym_true(),    logic.getSym_false(),    logic.getSym_and(), logic.getSym_or(),
                              logic.getSym_xor(),     logic.getSym_not(),      SymRef::Undef,      logic.getSym_eq(),
                              logic.getSym_implies(), logic.getSym_distinct(), logic.getSym_ite()};
    char const* names[] = {"true", "false", "and", "or", "xor", "not", ".uf-not", "=", "=>", "distinct", "ite"};
    vec<SymRef> const& syms = logic.getSymStore().getSymbols();
    // An assertion, not an expectation: the loop below indexes eleven entries and must not run on
    // a shorter list.
    ASSERT_EQ(syms.size(), 11);
    for (int k = 0; k < 11; k++) {
        EXPECT_EQ(logic.getSym(syms[k]).getId(), static_cast<uint32_t>(k));
        EXPECT_STREQ(logic.getSymName(syms[k]), names[k]);
        if (inOrder[k] != SymRef::Undef) {
            EXPECT_EQ(syms[k], inOrder[k]) << names[k];
        }
    }

    vec<SSymRef> const& sortSyms = logic.getSortStore().getSortSyms();
    ASSERT_EQ(sortSyms.size(), 3);
    EXPECT_EQ(logic.getSortSymbol(sortSyms[0]).name, "_");
    EXPECT_EQ(logic.getSortSymbol(sortSyms[0]).arity, 2u);
    EXPECT_EQ(logic.getSortSymbol(sortSyms[1]).name, "Bool");
    EXPECT_EQ(logic.getSortSymbol(sortSyms[2]).name, "Array");
    for (SSymRef s : sortSyms) EXPECT_TRUE(logic.getSortSymbol(s).isInternal());
    // Three sort symbols exist but just one sort. "_" and "Array" take arguments, so a sort comes
    // from them only once they are applied.
    ASSERT_EQ(logic.getSortStore().getSorts().size(), 1);
    EXPECT_EQ(logic.getSortDefinition(logic.getSort_bool()).getId(), 0u);
    EXPECT_EQ(logic.getSortDefinition(logic.getSort_bool()).getSymRef(), sortSyms[1]);
}

TEST(LogicConstruction, TrueAndFalse) {
    Logic logic(QF_UF);
    PTRef const t = logic.getTerm_true();
    PTRef const f = logic.getTerm_false();
    EXPECT_NE(t, f);
    for (PTRef c : {t, f}) {
        EXPECT_EQ(logic.getSortRef(c), logic.getSort_bool());
        SymRef const s = logic.getSymRef(c);
        EXPECT_EQ(logic.getSym(s).nargs(), 0);
        // The two constants are not flagged as interpreted, unlike the connectives, yet they count
        // as constants and not as variables. Code that looks for built-in symbols by the
        // interpreted flag alone would not find them.
        EXPECT_FALSE(logic.getSym(s).isInterpreted());
        EXPECT_TRUE(logic.isConstant(s));
        EXPECT_TRUE(logic.isBuiltinConstant(c));
        EXPECT_FALSE(logic.isVar(c));
    }
    EXPECT_EQ(logic.getSymRef(t), logic.getSym_true());
    EXPECT_EQ(logic.getSymRef(f), logic.getSym_false());
    EXPECT_EQ(logic.getDefaultValuePTRef(logic.getSort_bool()), t);
}

TEST(LogicConstruction, PerSortTablesOfAFreshLogic) {
    Logic logic(QF_UF);
    SRef const b = logic.getSort_bool();
    // Equality, disequality and ite have one symbol per sort, and a fresh logic has Bool alone.
    // The Bool entries must be the same symbols that getSym_eq, getSym_distinct and getSym_ite
    // return.
    EXPECT_EQ(TA::sortToEqualitySize(logic), 1);
    EXPECT_EQ(TA::sortToDisequalitySize(logic), 1);
    EXPECT_EQ(TA::sortToIteSize(logic), 1);
    EXPECT_EQ(TA::equalityOf(logic, b), logic.getSym_eq());
    EXPECT_EQ(TA::disequalityOf(logic, b), logic.getSym_distinct());
    EXPECT_EQ(TA::iteOf(logic, b), logic.getSym_ite());
    EXPECT_EQ(TA::sortToSelectSize(logic), 0);
    EXPECT_EQ(TA::sortToStoreSize(logic), 0);
    EXPECT_EQ(TA::ufSortsSize(logic), 0);
    // Bool has no entry among the default values even though getDefaultValuePTRef answers "true"
    // for it, so the size of this table does not count every sort that has a default.
    EXPECT_EQ(TA::defaultValuesSize(logic), 0);
}

TEST(LogicConstruction, SymbolFlags) {
    Logic logic(QF_UF);
    Symbol const& eq = logic.getSym(logic.getSym_eq());
    // The kind tells how more than two arguments are read: a chainable (= a b c) means a = b and b
    // = c, while a pairwise distinct compares every pair.
    EXPECT_EQ(eq.kind(), ArgumentChaining::Chainable);
    EXPECT_TRUE(eq.commutes());
    EXPECT_EQ(logic.getSym(logic.getSym_implies()).kind(), ArgumentChaining::None);
    EXPECT_FALSE(logic.getSym(logic.getSym_implies()).commutes());
    Symbol const& nt = logic.getSym(logic.getSym_not());
    ASSERT_EQ(nt.nargs(), 1);
    EXPECT_EQ(nt[0], logic.getSort_bool());
    EXPECT_EQ(logic.getSym(logic.getSym_and()).kind(), ArgumentChaining::LeftAssoc);
    EXPECT_EQ(logic.getSym(logic.getSym_distinct()).kind(), ArgumentChaining::Pairwise);
    EXPECT_EQ(logic.getSym(logic.getSym_ite()).nargs(), 3);
    for (SymRef s : {logic.getSym_and(), logic.getSym_or(), logic.getSym_xor(), logic.getSym_not(), logic.getSym_eq(),
                     logic.getSym_implies(), logic.getSym_distinct(), logic.getSym_ite()}) {
        EXPECT_TRUE(logic.getSym(s).isInterpreted());
        EXPECT_TRUE(logic.getSym(s).noScoping());
    }
}

TEST(LogicConstruction, UfNotIsReachableOnlyByName) {
    Logic logic(QF_UF);
    // Looks the name up before nameToRef is called, so that an absent symbol ends the test here.
    ASSERT_TRUE(logic.getSymStore().contains(".uf-not"));
    vec<SymRef> const& ufNot = logic.getSymStore().nameToRef(".uf-not");
    ASSERT_EQ(ufNot.size(), 1);
    EXPECT_EQ(logic.getSym(ufNot[0]).nargs(), 1);
    PTRef const x = logic.mkBoolVar("x");
    // Rebuilding through it is refused: it is interpreted but not a connective.
    EXPECT_THROW(logic.insertTerm(ufNot[0], vec<PTRef>{x}), ApiException);
}

struct NameCase {
    Logic_t code;
    char const* name;
    bool ints;
    bool reals;
};

// The expected flags are written out for each code. QF_AUFLIRA is the row with both integers and
// reals, and UNDEF still constructs a logic, named "undef", with neither.
TEST(LogicConstruction, NameAndArithmeticFlags) {
    NameCase const cases[] = {{QF_UF, "QF_UF", false, false},     {QF_AUFLIRA, "QF_AUFLIRA", true, true},
                              {QF_LIA, "QF_LIA", true, false},    {QF_LRA, "QF_LRA", false, true},
                              {QF_BOOL, "QF_BOOL", false, false}, {UNDEF, "undef", false, false}};
    for (NameCase const& c : cases) {
        Logic logic(c.code);
        EXPECT_EQ(logic.getName(), c.name);
        EXPECT_EQ(logic.hasIntegers(), c.ints) << c.name;
        EXPECT_EQ(logic.hasReals(), c.reals) << c.name;
        EXPECT_EQ(logic.getLogic(), c.code);
    }
}

TEST(LogicConstruction, MoveKeepsAWorkingLogic) {
    // The source lives on the heap so that it can be destroyed before the moved logic is used.
    // Anything in the new object that still pointed into the old one would then dangle, and the
    // calls below would run into it.
    auto source = std::make_unique<Logic>(QF_UF);
    SRef const u = source->declareUninterpretedSort("U");
    PTRef const a = source->mkVar(u, "a");
    PTRef const fa = source->mkFun(source->declareFun("f", u, vec<SRef>{u}), vec<PTRef>{a});
    Logic moved(std::move(*source));
    source.reset();

    EXPECT_EQ(moved.getName(), "QF_UF");
    SymRef const g = moved.declareFun("g", moved.getSort_bool(), vec<SRef>{u});
    // The application is built by name, which must find the g declared after the move. The lookup
    // of "f" below does the same for a symbol declared before it.
    PTRef const ga = moved.resolveTerm("g", vec<PTRef>{a});
    EXPECT_EQ(moved.getSymRef(ga), g);
    // Hash-consing and name resolution use the moved tables and symbols.
    EXPECT_EQ(moved.resolveTerm("f", vec<PTRef>{a}), fa);
    EXPECT_EQ(moved.mkConst("a"), a);
    EXPECT_EQ(moved.mkAnd(ga, moved.getTerm_true()), ga);
    EXPECT_EQ(moved.printTerm_(ga, false, false), "(g a)");
    // The default constant is found by sort on one side and by name on the other; both must lead
    // to the same moved term.
    EXPECT_EQ(moved.getDefaultValuePTRef(u), moved.mkConst("@d2"));
}

// ---- declarations ----

TEST(LogicDeclarations, UninterpretedSortGetsItsSymbolsAndDefault) {
    Logic logic(QF_UF);
    SRef const u = logic.declareUninterpretedSort("U");
    EXPECT_NE(u, logic.getSort_bool());
    // Each table held the Bool entry alone and gains exactly one for U.
    EXPECT_EQ(TA::sortToEqualitySize(logic), 2);
    EXPECT_EQ(TA::sortToDisequalitySize(logic), 2);
    EXPECT_EQ(TA::sortToIteSize(logic), 2);
    Symbol const& eq = logic.getSym(TA::equalityOf(logic, u));
    EXPECT_EQ(eq.rsort(), logic.getSort_bool());
    EXPECT_EQ(eq[0], u);
    EXPECT_EQ(eq[1], u);
    EXPECT_EQ(eq.kind(), ArgumentChaining::Chainable);
    EXPECT_EQ(logic.getSym(TA::disequalityOf(logic, u)).kind(), ArgumentChaining::Pairwise);
    // The condition of an ite is always Bool, while both branches and the result have the sort of
    // the entry.
    Symbol const& ite = logic.getSym(TA::iteOf(logic, u));
    EXPECT_EQ(ite.rsort(), u);
    ASSERT_EQ(ite.nargs(), 3);
    EXPECT_EQ(ite[0], logic.getSort_bool());
    EXPECT_TRUE(logic.isUFSort(u));
    EXPECT_FALSE(logic.isInternalSort(u));
    PTRef const d = logic.getDefaultValuePTRef(u);
    EXPECT_STREQ(logic.getSymName(logic.getSymRef(d)), "@d2");
    EXPECT_EQ(logic.getSortRef(d), u);
    EXPECT_TRUE(logic.isConstant(d));

    // Declaring a sort again must return the existing one without creating symbols. A second set
    // of equality or ite symbols for one sort would split equal terms into different handles.
    int const symbols = logic.getSymStore().getSymbols().size();
    EXPECT_EQ(logic.declareUninterpretedSort("U"), u);
    EXPECT_EQ(logic.getSymStore().getSymbols().size(), symbols);
    EXPECT_EQ(logic.declareUninterpretedSort("Bool"), logic.getSort_bool());
    EXPECT_EQ(logic.getSymStore().getSymbols().size(), symbols);
}

TEST(LogicDeclarations, ArraysNeedALogicWithArrays) {
    Logic uf(QF_UF);
    SRef const u = uf.declareUninterpretedSort("U");
    // Counted before the refused call, to show that the refusal comes before a sort is stored and
    // leaves no half-declared array sort behind.
    int const sorts = uf.getSortStore().getSorts().size();
    EXPECT_EQ(apiMessage([&] { uf.getArraySort(u, u); }), "Selected logic does not support arrays");
    EXPECT_EQ(uf.getSortStore().getSorts().size(), sorts);

    Logic ax(QF_AX);
    SRef const ua = ax.declareUninterpretedSort("U");
    SRef const a = ax.getArraySort(ua, ua);
    EXPECT_TRUE(ax.isArraySort(a));
    EXPECT_FALSE(ax.isArraySort(ua));
    EXPECT_TRUE(ax.isInternalSort(a));
    EXPECT_FALSE(ax.isUFSort(a));
    EXPECT_EQ(TA::defaultValuesSize(ax), 1); // U only
    // An array sort has no default value, and asking for one throws instead of returning
    // PTRef::Undef. Callers that handle sorts of any kind have to tell array sorts apart first.
    EXPECT_THROW(ax.getDefaultValuePTRef(a), ApiException);
    // Select takes the array and an index and gives the element sort; store takes the array, an
    // index and an element and gives the array sort. Index and element are both U here, so the
    // test cannot tell these two positions apart by sort.
    Symbol const& sel = ax.getSym(TA::selectOf(ax, a));
    EXPECT_STREQ(ax.getSymName(TA::selectOf(ax, a)), "select");
    EXPECT_EQ(sel.rsort(), ua);
    ASSERT_EQ(sel.nargs(), 2);
    EXPECT_EQ(sel[0], a);
    EXPECT_EQ(sel[1], ua);
    Symbol const& st = ax.getSym(TA::storeOf(ax, a));
    EXPECT_EQ(st.rsort(), a);
    ASSERT_EQ(st.nargs(), 3);
    EXPECT_EQ(st[2], ua);
    EXPECT_TRUE(TA::hasEqualityFor(ax, a));
    // Sorts are shared like terms: the same symbol on the same arguments gives the same sort.
    EXPECT_EQ(ax.getArraySort(ua, ua), a);

    // The default constant of the next sort counts the array sort too.
    SRef const v = ax.declareUninterpretedSort("V");
    // Bool is the first sort, U the second, the array sort the third and V the fourth, hence "@d4"
    // and not "@d3".
    EXPECT_STREQ(ax.getSymName(ax.getSymRef(ax.getDefaultValuePTRef(v))), "@d4");
}

TEST(LogicDeclarations, DefaultConstantNamesCountAllSorts) {
    Logic logic(QF_UF);
    SRef const u = logic.declareUninterpretedSort("U");
    SRef const v = logic.declareUninterpretedSort("V");
    // The number is the count of sorts at the time of declaration, the new one included: Bool and
    // U make 2. The name is fixed then, so declaring V afterwards does not change the constant of
    // U.
    EXPECT_STREQ(logic.getSymName(logic.getSymRef(logic.getDefaultValuePTRef(u))), "@d2");
    EXPECT_STREQ(logic.getSymName(logic.getSymRef(logic.getDefaultValuePTRef(v))), "@d3");
}

TEST(LogicDeclarations, DefaultConstantAvoidsACallersName) {
    Logic logic(QF_UF);
    SRef const u = logic.declareUninterpretedSort("U");
    // Takes the name that the third sort would use for its default. The two constants differ in
    // sort, so reusing the name would clash with this declaration; a suffix gives "@d3_1" instead.
    PTRef const mine = logic.mkVar(u, "@d3");
    SRef const v = logic.declareUninterpretedSort("V"); // would be @d3
    PTRef const d = logic.getDefaultValuePTRef(v);
    EXPECT_NE(d, mine);
    EXPECT_EQ(logic.getSortRef(d), v);
    EXPECT_STREQ(logic.getSymName(logic.getSymRef(d)), "@d3_1");
    EXPECT_TRUE(logic.isConstant(d));
}

TEST(LogicDeclarations, ArraySortOnTheWrongNumberOfSortsIsRefused) {
    Logic logic(QF_AX);
    SSymRef const array = TA::arraySortSym(logic);
    SRef const u = logic.declareUninterpretedSort("U");
    int const sorts = logic.getSortStore().getSorts().size();
    // "Array" takes two sorts. Declaring it as a plain sort applies it to none, which is refused
    // in the same way as one or three arguments.
    EXPECT_THROW(logic.declareUninterpretedSort("Array"), ApiException);
    EXPECT_THROW(logic.getSort(array, vec<SRef>{u}), ApiException);
    EXPECT_THROW(logic.getSort(array, vec<SRef>{u, u, u}), ApiException);
    // None of the three refused attempts may leave a sort in the store.
    EXPECT_EQ(logic.getSortStore().getSorts().size(), sorts);
    EXPECT_TRUE(logic.isArraySort(logic.getSort(array, vec<SRef>{u, u})));
}

TEST(LogicDeclarations, SortSymbols) {
    Logic logic(QF_UF);
    SSymRef const l = logic.declareSortSymbol(SortSymbol("L", 1));
    EXPECT_TRUE(logic.hasSortSymbol(SortSymbol("L", 0)));
    EXPECT_FALSE(logic.hasSortSymbol(SortSymbol("M", 0)));
    // Lookup goes by name alone, so this returns the first symbol and the arity 3 is ignored. A
    // caller that needs a certain arity has to check it on the symbol it gets back.
    EXPECT_EQ(logic.declareSortSymbol(SortSymbol("L", 3)), l); // the arity is not compared
    SSymRef out = SSymRef::Undef;
    EXPECT_TRUE(logic.peekSortSymbol(SortSymbol("L", 0), out));
    EXPECT_EQ(out, l);
    SSymRef untouched = SSymRef::Undef;
    // The out parameter is written only on success, so its value means something only when the
    // call returns true.
    EXPECT_FALSE(logic.peekSortSymbol(SortSymbol("M", 0), untouched));
    EXPECT_EQ(untouched, SSymRef::Undef);

    // A sort built on "_" is internal: its per-sort symbols but no default.
    SRef const u = logic.declareUninterpretedSort("U");
    // "_" takes two arguments, like "Array", but the result is not an array sort. Being internal
    // does not deprive a sort of its equality symbol, only of the default constant.
    SRef const indexed = logic.getSort(TA::indexedSortSym(logic), vec<SRef>{u, u});
    EXPECT_TRUE(logic.isInternalSort(indexed));
    EXPECT_TRUE(TA::hasEqualityFor(logic, indexed));
    EXPECT_FALSE(logic.isUFSort(indexed));
    EXPECT_FALSE(logic.isArraySort(indexed));
}

TEST(LogicDeclarations, AbstractValues) {
    Logic logic(QF_UF);
    SRef const u = logic.declareUninterpretedSort("U");
    PTRef const v0 = logic.mkUniqueAbstractValue(u);
    PTRef const v1 = logic.mkUniqueAbstractValue(u);
    EXPECT_STREQ(logic.getSymName(logic.getSymRef(v0)), "@0");
    EXPECT_STREQ(logic.getSymName(logic.getSymRef(v1)), "@1");
    // Abstract values count as variables, not as constants, which sets them apart from the default
    // value of a sort.
    EXPECT_TRUE(logic.isVar(v0));
    EXPECT_TRUE(logic.isVar(v1));
    EXPECT_EQ(logic.getSortRef(v0), u);

    // A caller's symbol of the next name is skipped, whatever its sort.
    PTRef const mine = logic.mkVar(u, "@2");
    // "@0" and "@1" are used above and "@2" and "@3" are now taken by the caller, so the next free
    // name is "@4". The second one is Bool, which shows that the search goes by name and not by
    // name and sort.
    logic.mkBoolVar("@3");
    PTRef const v4 = logic.mkUniqueAbstractValue(u);
    EXPECT_NE(v4, mine);
    EXPECT_STREQ(logic.getSymName(logic.getSymRef(v4)), "@4");
}

TEST(LogicDeclarations, DefaultValueTexts) {
    Logic logic(QF_UF);
    SRef const u = logic.declareUninterpretedSort("U");
    // The text depends on the sort of the term, not on the term: uninterpreted sorts share
    // "UFDefault", and Bool terms give "true".
    EXPECT_STREQ(logic.getDefaultValue(logic.mkVar(u, "a")), "UFDefault");
    EXPECT_STREQ(logic.getDefaultValue(logic.mkBoolVar("p")), "true");
    EXPECT_TRUE(logic.isBuiltinSort(logic.getSort_bool()));
    EXPECT_FALSE(logic.isBuiltinSort(u));
    EXPECT_TRUE(logic.isBuiltinSortSym(logic.getSortDefinition(logic.getSort_bool()).getSymRef()));
    EXPECT_FALSE(logic.isBuiltinSortSym(logic.getSortDefinition(u).getSymRef()));
    EXPECT_TRUE(logic.isInternalSort(logic.getSort_bool()));
}

TEST(LogicDeclarations, UniqueArgSort) {
    Logic logic(QF_UF);
    SRef const u = logic.declareUninterpretedSort("U");
    SRef const v = logic.declareUninterpretedSort("V");
    // A symbol without arguments has no argument sort and gives SRef::Undef, whereas differing
    // argument sorts throw. Callers must be ready for both.
    EXPECT_EQ(logic.getUniqueArgSort(logic.getSym_true()), SRef::Undef);
    EXPECT_EQ(logic.getUniqueArgSort(TA::equalityOf(logic, u)), u);
    EXPECT_EQ(logic.getUniqueArgSort(logic.getSym_and()), logic.getSort_bool());
    SymRef const g = logic.declareFun("g", u, vec<SRef>{u, v});
    EXPECT_EQ(apiMessage([&] { logic.getUniqueArgSort(g); }),
              "getUniqueArgSort called for a symbol with non-uniform arguments");
}

// ---- hash-consing ----

class LogicTerms : public ::testing::Test {
protected:
    // Members are initialized in the order of their declaration, and each one below uses the logic
    // and most of them u, so these must stay first. Every test gets a new fixture and so a new
    // logic.
    Logic logic{QF_UF};
    SRef u = logic.declareUninterpretedSort("U");
    PTRef a = logic.mkVar(u, "a");
    PTRef b = logic.mkVar(u, "b");
    SymRef f = logic.declareFun("f", u, vec<SRef>{u, u});
    // Same signature as f, but commutative, so that tests can compare both kinds of symbol on the
    // same arguments.
    SymRef h = logic.declareFun("h", u, vec<SRef>{u, u}, SymbolConfig{false, true, false, ArgumentChaining::None});
};

TEST_F(LogicTerms, OneTermPerApplication) {
    PTRef const fab = logic.mkFun(f, vec<PTRef>{a, b});
    // Counted after f(a, b) exists. The calls below may add two terms only, f(b, a) and one
    // application of h; the repeated f(a, b) and the swapped h must find existing ones.
    int const terms = logic.getNumberOfTerms();
    EXPECT_EQ(logic.mkFun(f, vec<PTRef>{a, b}), fab);
    EXPECT_NE(logic.mkFun(f, vec<PTRef>{b, a}), fab); // not commutative
    PTRef const hba = logic.mkFun(h, vec<PTRef>{b, a});
    EXPECT_EQ(logic.mkFun(h, vec<PTRef>{a, b}), hba);
    // The commutative application stores its arguments in handle order.
    EXPECT_EQ(logic.getPterm(hba)[0], a < b ? a : b);
    EXPECT_EQ(logic.getNumberOfTerms(), terms + 2);
    EXPECT_EQ(logic.mkVar(u, "a"), a);
}

TEST_F(LogicTerms, ShortFormsGiveTheTermsOfTheListForm) {
    // One and two arguments without a list: the same terms, new or existing,
    // in the order the list form gives them, and the same arity check.
    SymRef const g = logic.declareFun("g", u, vec<SRef>{u});
    // The first application of h goes through the short form, so that this form has to create the
    // term and the list form has to find it. For f it is the other way round.
    int const before = logic.getNumberOfTerms();
    PTRef const hab = logic.mkFun(h, a, b); // new, commutative
    EXPECT_EQ(logic.getNumberOfTerms(), before + 1);
    EXPECT_EQ(logic.mkFun(h, vec<PTRef>{b, a}), hab);
    EXPECT_EQ(logic.mkFun(h, b, a), hab);
    PTRef const fba = logic.mkFun(f, vec<PTRef>{b, a}); // existing, ordered
    EXPECT_EQ(logic.mkFun(f, b, a), fba);
    EXPECT_NE(logic.mkFun(f, a, b), fba);
    PTRef const ga = logic.mkFun(g, a);
    EXPECT_EQ(logic.mkFun(g, vec<PTRef>{a}), ga);
    // The symbol is applied directly here and through mkNot below; both must give one term. The
    // variable p is also asked for twice and must be the same each time.
    PTRef const notP = logic.mkFun(logic.getSym_not(), logic.mkBoolVar("p"));
    EXPECT_EQ(logic.mkNot(logic.mkBoolVar("p")), notP);
    // Taken after all the terms above are built, so that the comparison at the end shows that the
    // two refused calls inserted nothing.
    int const terms = logic.getNumberOfTerms();
    EXPECT_EQ(apiMessage([&] { logic.mkFun(f, a); }), "incorrect number of arguments");
    EXPECT_THROW(logic.mkFun(g, a, b), ApiException);
    EXPECT_EQ(logic.getNumberOfTerms(), terms);
}

TEST_F(LogicTerms, ArgumentCountOfFixedAritySymbols) {
    EXPECT_EQ(apiMessage([&] { logic.mkFun(f, vec<PTRef>{a}); }), "incorrect number of arguments");
    EXPECT_THROW(logic.mkFun(f, vec<PTRef>{a, b, a}), ApiException);
    // Applying a non-nullary symbol to nothing is refused too.
    EXPECT_THROW(logic.mkFun(f, vec<PTRef>()), ApiException);
    // The arity has to be checked before the term is stored. Otherwise a refused application would
    // stay in the table and could be found later.
    int const terms = logic.getNumberOfTerms();
    EXPECT_THROW(logic.mkFun(f, vec<PTRef>{a}), ApiException);
    EXPECT_EQ(logic.getNumberOfTerms(), terms);
    // The chainable "=" takes any number.
    PTRef const c = logic.mkVar(u, "c");
    // One term with three arguments is kept as it is, not split into two equalities, so code that
    // walks equalities cannot assume two arguments.
    PTRef const eq3 = logic.mkFun(TA::equalityOf(logic, u), vec<PTRef>{a, b, c});
    EXPECT_EQ(logic.getPterm(eq3).size(), 3);
}

TEST_F(LogicTerms, VariablesAndConstants) {
    Logic& l = logic;
    PTRef const x = l.mkVar(l.getSort_bool(), "x", false);
    EXPECT_EQ(l.mkBoolVar("x"), x);
    EXPECT_TRUE(l.isVar(x));
    EXPECT_FALSE(l.isConstant(x));
    // mkConst finds the existing x and marks its symbol as constant. The handle stays the same,
    // but the term changes from variable to constant for everyone who already holds it.
    EXPECT_EQ(l.mkConst(l.getSort_bool(), "x"), x);
    EXPECT_TRUE(l.isConstant(x));
    EXPECT_FALSE(l.isVar(x));
    // A conflicting uninterpreted declaration is refused.
    EXPECT_THROW(l.mkVar(u, "x"), ApiException);
    EXPECT_THROW(l.mkBoolVar("a"), ApiException);
    // Interpreted nullary symbols overload.
    PTRef const xi = l.mkVar(u, "x", true);
    EXPECT_NE(xi, x);
    EXPECT_TRUE(l.getSym(l.getSymRef(xi)).isInterpreted());
}

TEST_F(LogicTerms, MarkConstantGrowsTheFlags) {
    SymRef const big = logic.declareFun("k", u, vec<SRef>());
    // A hundred symbols lie between k and klast, so marking the last one forces the flag storage
    // to grow well past its earlier size. Entries in the gap must read as unmarked, which the
    // check on big confirms.
    for (int i = 0; i < 100; i++) logic.declareFun("s" + std::to_string(i), u, vec<SRef>());
    SymRef const last = logic.declareFun("klast", u, vec<SRef>());
    EXPECT_FALSE(logic.isConstant(last));
    // Marks by symbol id. The call on big further down takes a term and must reach the flag of its
    // symbol in the same way.
    logic.markConstant(logic.getSym(last).getId());
    EXPECT_TRUE(logic.isConstant(last));
    EXPECT_FALSE(logic.isConstant(big));
    logic.markConstant(logic.mkFun(big, vec<PTRef>()));
    EXPECT_TRUE(logic.isConstant(big));
    // Terms carry the flag whichever comes first, the term or the mark.
    EXPECT_TRUE(logic.isConstant(logic.mkFun(last, vec<PTRef>())));
    EXPECT_TRUE(logic.isConstant(logic.mkFun(big, vec<PTRef>())));
    SymRef const later = logic.declareFun("klater", u, vec<SRef>());
    PTRef const t = logic.mkFun(later, vec<PTRef>());
    EXPECT_FALSE(logic.isConstant(t));
    logic.markConstant(logic.getSym(later).getId());
    EXPECT_TRUE(logic.isConstant(t));
    EXPECT_FALSE(logic.isConstant(logic.mkFun(logic.declareFun("plain", u, vec<SRef>()), vec<PTRef>())));
}

TEST_F(LogicTerms, HasEqualityFindsOnlyExistingNonBoolEqualities) {
    // Given in reverse of creation order, so that the lookup has to sort the arguments before it
    // can match the stored equality.
    vec<PTRef> args{b, a};
    EXPECT_EQ(logic.hasEquality(args), PTRef::Undef);
    PTRef const eq = logic.mkEq(a, b);
    vec<PTRef> again{b, a};
    EXPECT_EQ(logic.hasEquality(again), eq);
    ASSERT_EQ(again.size(), 2);
    EXPECT_TRUE(again[0] < again[1]); // reordered in place
    PTRef const p = logic.mkBoolVar("p");
    PTRef const q = logic.mkBoolVar("q");
    // Makes sure that the Bool equality exists, so that the answer below shows that hasEquality
    // leaves out Bool and not merely that nothing was built.
    ASSERT_NE(logic.mkEq(p, q), PTRef::Undef);
    vec<PTRef> bools{p, q};
    EXPECT_EQ(logic.hasEquality(bools), PTRef::Undef);
}

TEST_F(LogicTerms, SelectAndStore) {
    // A logic of its own, because the QF_UF logic of the fixture refuses array sorts.
    Logic ax(QF_AX);
    SRef const i = ax.declareUninterpretedSort("I");
    SRef const arr = ax.getArraySort(i, i);
    PTRef const m = ax.mkVar(arr, "m");
    PTRef const k = ax.mkVar(i, "k");
    PTRef const st = ax.mkStore(vec<PTRef>{m, k, k});
    EXPECT_TRUE(ax.isArrayStore(st));
    EXPECT_EQ(ax.getSortRef(st), arr);
    PTRef const sel = ax.mkSelect(vec<PTRef>{st, k});
    EXPECT_TRUE(ax.isArraySelect(sel));
    EXPECT_EQ(ax.getSortRef(sel), i);
    // insertTerm takes a symbol and its arguments and must lead back to the same select term,
    // since a select is built from its arguments like other terms.
    EXPECT_EQ(ax.insertTerm(ax.getSymRef(sel), vec<PTRef>{st, k}), sel);
    // Both builders take the array sort from the first argument, so an empty list or a first
    // argument of another sort has to be refused before a symbol can be chosen.
    EXPECT_THROW(ax.mkSelect(vec<PTRef>{m}), ApiException);
    EXPECT_THROW(ax.mkSelect(vec<PTRef>{k, k}), ApiException); // not an array
    EXPECT_THROW(ax.mkStore(vec<PTRef>()), ApiException);
}

// Symbols and argument lists are given as numbers, because the terms they stand for exist only
// inside the running fixture. The test turns them into handles through syms and the switch.
struct TypeCheckCase {
    char const* what;
    int symbol; // 0 Bool "=", 1 g: (U) U, 2 "and", 3 f: (U U) U
    int args;   // 0 [x], 1 [p], 2 [a, p], 3 [p, p, p], 4 [a], 5 [p, a], 6 [a, a]
    bool fits;
    char const* reason;
};

TEST_F(LogicTerms, TypeCheck) {
    PTRef const p = logic.mkBoolVar("p");
    PTRef const x = logic.mkBoolVar("x");
    SymRef const g = logic.declareFun("g", u, vec<SRef>{u});
    SymRef const syms[] = {logic.getSym_eq(), g, logic.getSym_and(), f};
    // The rows show which check comes first. One argument for "=" is refused by count although its
    // sort is right, while "and" takes three although it is declared with two, because it is
    // associative. When the count is acceptable, the message lists the sorts that were given.
    TypeCheckCase const cases[] = {
        {"eq one arg", 0, 0, false, "Symbol `=` expects 2 arguments but 1 arguments were provided. "},
        {"uf wrong sort", 1, 1, false, "Symbol g instantiated with arguments of sort Bool "},
        {"eq mixed sorts", 0, 5, false, "Symbol = Bool Bool instantiated with arguments of sort Bool U "},
        {"and three", 2, 3, true, ""},
        {"and mixed", 2, 2, false, "Symbol and Bool Bool instantiated with arguments of sort U Bool "},
        {"uf fits", 1, 4, true, ""},
        {"uf count", 3, 4, false, "Symbol `f` expects 2 arguments but 1 arguments were provided. "},
        {"uf two fits", 3, 6, true, ""},
    };
    for (TypeCheckCase const& c : cases) {
        vec<PTRef> args;
        switch (c.args) {
        case 0:
            args = vec<PTRef>{x};
            break;
        case 1:
            args = vec<PTRef>{p};
            break;
        case 2:
            args = vec<PTRef>{a, p};
            break;
        case 3:
            args = vec<PTRef>{p, p, p};
            break;
        case 4:
            args = vec<PTRef>{a};
            break;
        case 5:
            args = vec<PTRef>{p, a};
            break;
        default:
            args = vec<PTRef>{a, a};
            break;
        }
        // A marker that shows whether reason was written: it must survive a fitting call and be
        // replaced by the message on a misfit.
        std::string reason = "untouched";
        EXPECT_EQ(logic.typeCheck(syms[c.symbol], args, reason), c.fits) << c.what;
        EXPECT_EQ(reason, c.fits ? std::string("untouched") : std::string(c.reason)) << c.what;
    }
    std::string reason;
    EXPECT_TRUE(logic.typeCheck(logic.getSym_true(), vec<PTRef>(), reason));
}

// ---- classification ----

class LogicClassification : public ::testing::Test {
protected:
    // As the members are initialized from top to bottom, the logic and the sort must come before
    // the variables, and the symbols before the applications that use them.
    Logic logic{QF_UF};
    SRef u = logic.declareUninterpretedSort("U");
    PTRef x = logic.mkBoolVar("x");
    PTRef y = logic.mkBoolVar("y");
    PTRef a = logic.mkVar(u, "a");
    PTRef b = logic.mkVar(u, "b");
    SymRef pSym = logic.declareFun("p", logic.getSort_bool(), vec<SRef>{u});
    SymRef gSym = logic.declareFun("g", u, vec<SRef>{u});
    PTRef pa = logic.mkFun(pSym, vec<PTRef>{a});
    PTRef ga = logic.mkFun(gSym, vec<PTRef>{a});
};

TEST_F(LogicClassification, Atoms) {
    Logic& l = logic;
    // An atom is a Bool term without a Boolean connective on top. That makes an equality over U an
    // atom but an equality over Bool none, since the latter connects two formulas. Terms of sort U
    // are never atoms.
    struct {
        char const* what;
        PTRef t;
        bool atom;
    } const cases[] = {
        {"true", l.getTerm_true(), true},
        {"false", l.getTerm_false(), true},
        {"bool var", x, true},
        {"not x", l.mkNot(x), false},
        {"uf equality", l.mkEq(a, b), true},
        {"bool equality", l.mkEq(x, y), false},
        {"uf predicate", pa, true},
        {"and", l.mkAnd(x, y), false},
        {"or", l.mkOr(x, y), false},
        {"xor", l.mkXor(x, y), false},
        {"bool ite", l.mkIte(x, y, l.mkBoolVar("z")), false},
        {"uf distinct", l.mkDistinct(vec<PTRef>{a, b, l.mkVar(u, "c")}), true},
        {"non-bool term", ga, false},
        {"non-bool var", a, false},
    };
    for (auto const& c : cases) EXPECT_EQ(l.isAtom(c.t), c.atom) << c.what;
}

TEST_F(LogicClassification, EqualitiesAndOperators) {
    Logic& l = logic;
    // The same mkEq gives terms of two roles, depending on the argument sort. isEquality accepts
    // both, isIff just the one over Bool, and isUFEquality and isTheoryEquality just the one over
    // U.
    PTRef const ub = l.mkEq(a, b);
    PTRef const bb = l.mkEq(x, y);
    EXPECT_TRUE(l.isEquality(ub));
    EXPECT_TRUE(l.isEquality(bb));
    EXPECT_TRUE(l.isIff(bb));
    EXPECT_FALSE(l.isIff(ub));
    EXPECT_TRUE(l.isUFEquality(ub));
    EXPECT_FALSE(l.isUFEquality(bb));
    EXPECT_TRUE(l.isTheoryEquality(ub));
    EXPECT_FALSE(l.isTheoryEquality(bb));

    // Ite and distinct have one symbol per sort, and only the Bool ones are Boolean operators. The
    // classification therefore has to look at the symbol itself, not at its name.
    SymRef const boolIte = l.getSym_ite();
    SymRef const uIte = TA::iteOf(l, u);
    SymRef const uDist = TA::disequalityOf(l, u);
    EXPECT_TRUE(l.isBooleanOperator(boolIte));
    EXPECT_TRUE(l.isBooleanOperator(l.getSym_distinct()));
    EXPECT_FALSE(l.isBooleanOperator(uIte));
    EXPECT_FALSE(l.isBooleanOperator(uDist));
    EXPECT_FALSE(l.isBooleanOperator(TA::equalityOf(l, u)));
    EXPECT_TRUE(l.isBuiltinFunction(uDist));
    EXPECT_TRUE(l.isBuiltinFunction(TA::equalityOf(l, u)));
    EXPECT_TRUE(l.isBuiltinFunction(boolIte));
    // The ite over U is no built-in function, although isIte accepts it and the Bool ite is one.
    // Code that needs every ite must ask isIte.
    EXPECT_FALSE(l.isBuiltinFunction(uIte));
    EXPECT_FALSE(l.isBuiltinFunction(l.getSymStore().nameToRef(".uf-not")[0]));
    EXPECT_FALSE(l.isBuiltinFunction(pSym));
    EXPECT_TRUE(l.isIte(uIte));
    EXPECT_TRUE(l.isIte(boolIte));
    EXPECT_TRUE(l.isDisequality(uDist));

    EXPECT_TRUE(l.isTheorySymbol(TA::equalityOf(l, u)));
    EXPECT_TRUE(l.isTheorySymbol(pSym));
    EXPECT_TRUE(l.isTheorySymbol(l.getSymRef(a))); // a non-Bool variable
    // A Bool variable is no theory symbol while a variable of sort U is one, so for symbols
    // without arguments the sort decides.
    EXPECT_FALSE(l.isTheorySymbol(l.getSymRef(x)));
    EXPECT_FALSE(l.isTheorySymbol(l.getSym_true()));
    EXPECT_FALSE(l.isTheorySymbol(l.getSym_and()));
}

TEST_F(LogicClassification, ConstantsVariablesAndFunctions) {
    Logic& l = logic;
    PTRef const d = l.getDefaultValuePTRef(u);
    EXPECT_TRUE(l.isConstant(d));
    EXPECT_TRUE(l.isConstant(l.getTerm_true()));
    EXPECT_TRUE(l.isConstant(l.getTerm_false()));
    // A default constant is marked as constant but is not built in; true and false are both.
    EXPECT_FALSE(l.isBuiltinConstant(d));
    EXPECT_TRUE(l.isVar(x));
    EXPECT_TRUE(l.isBoolAtom(x));
    EXPECT_FALSE(l.isBoolAtom(a));
    EXPECT_TRUE(l.isVar(l.mkUniqueAbstractValue(u)));
    EXPECT_FALSE(l.isVar(l.getTerm_true()));
    // A variable is an uninterpreted symbol too, but isUF asks for at least one argument. isUP
    // further requires a Bool result, so p(a) passes it and g(a) does not.
    EXPECT_FALSE(l.isUF(l.getSymRef(a))); // nullary
    EXPECT_TRUE(l.isUF(ga));
    EXPECT_FALSE(l.isUP(ga));
    EXPECT_TRUE(l.isUP(pa));
    EXPECT_TRUE(l.isIF(l.mkAnd(x, y)));
    EXPECT_FALSE(l.isIF(x));
    EXPECT_TRUE(l.yieldsSortUninterpreted(a));
    EXPECT_FALSE(l.yieldsSortUninterpreted(x));
    EXPECT_TRUE(l.hasSortBool(pa));
    EXPECT_FALSE(l.hasSortBool(ga));
}

TEST_F(LogicClassification, AppearanceMarks) {
    Logic& l = logic;
    PTRef const nx = l.mkNot(x);
    EXPECT_FALSE(l.appearsInUF(x));
    l.setAppearsInUF(x);
    EXPECT_TRUE(l.appearsInUF(x));
    // The query looks through a negation to the term below it, so marking x answers for (not x) as
    // well. unsetAppearsInUF looks through it too, which is why clearing nx clears x.
    EXPECT_TRUE(l.appearsInUF(nx));
    l.unsetAppearsInUF(nx);
    EXPECT_FALSE(l.appearsInUF(x));
    EXPECT_FALSE(l.appearsInUF(nx));
    // Marked a second time after being cleared. The mark comes back, but the list keeps its old
    // entry, so its length is not the number of terms marked at present.
    l.setAppearsInUF(x);
    EXPECT_TRUE(l.appearsInUF(x));
    ASSERT_EQ(l.getTermsInUF().size(), 1); // appended only at the first marking
    EXPECT_EQ(l.getTermsInUF()[0], x);

    // Marking a negation marks the negation itself.
    l.setAppearsInUF(l.mkNot(y));
    // The mark sits on the negation, but the query strips the negation and reads y, which has
    // none. Code that wants the mark to be seen has to pass the term without its negation.
    EXPECT_FALSE(l.appearsInUF(l.mkNot(y)));
    EXPECT_FALSE(l.appearsInUF(y));
    ASSERT_EQ(l.getTermsInUF().size(), 2);

    // Unmarking a term that was never marked leaves it free to be marked
    // (and listed) later: y has an entry below the marked negation of y, z
    // has none.
    PTRef const z = l.mkBoolVar("z");
    l.unsetAppearsInUF(y);
    l.unsetAppearsInUF(z);
    l.setAppearsInUF(y);
    l.setAppearsInUF(z);
    EXPECT_TRUE(l.appearsInUF(y));
    EXPECT_TRUE(l.appearsInUF(z));
    // x, the negation of y, y and z make four, in the order of their first marking.
    ASSERT_EQ(l.getTermsInUF().size(), 4);
    EXPECT_EQ(l.getTermsInUF()[2], y);
    EXPECT_EQ(l.getTermsInUF()[3], z);
}

TEST_F(LogicClassification, TheoryTerms) {
    Logic& l = logic;
    PTRef const bb = l.mkEq(x, y);
    EXPECT_FALSE(l.isTheoryTerm(bb));
    // A Bool equality or variable becomes a theory term only once it is marked as appearing in an
    // uninterpreted function. Equalities over U, predicates and terms of sort U are theory terms
    // without a mark.
    l.setAppearsInUF(bb);
    EXPECT_TRUE(l.isTheoryTerm(bb));
    EXPECT_FALSE(l.isTheoryTerm(x));
    l.setAppearsInUF(x);
    EXPECT_TRUE(l.isTheoryTerm(x));
    EXPECT_TRUE(l.isTheoryTerm(l.mkEq(a, b)));
    EXPECT_TRUE(l.isTheoryTerm(pa));
    EXPECT_TRUE(l.isTheoryTerm(ga));
    EXPECT_TRUE(l.isTheoryTerm(a));
    EXPECT_FALSE(l.isTheoryTerm(l.mkAnd(x, y)));
    EXPECT_FALSE(l.isTheoryTerm(l.getTerm_true()));
}

TEST_F(LogicClassification, Purify) {
    Logic& l = logic;
    PTRef const nx = l.mkNot(x);
    // A double negation exists only when built without simplification.
    PTRef const nnx = l.mkFun(l.getSym_not(), vec<PTRef>{nx});
    struct {
        PTRef t;
        lbool sign;
    } const cases[] = {{x, l_True}, {nx, l_False}, {nnx, l_True}};
    for (auto const& c : cases) {
        // Both outputs start with values that no row expects, so a purify that left one of them
        // unwritten would fail.
        PTRef out = PTRef::Undef;
        lbool sign = l_Undef;
        l.purify(c.t, out, sign);
        EXPECT_EQ(out, x);
        EXPECT_EQ(sign, c.sign);
    }
}

} // namespace
} // namespace tallisk
