// Term names: insertion, scoping with push and pop, ":global-declarations"
// (also changed while a scope is open), and misuse.
#include "terms/TermNames.h"

#include "foundation/Exceptions.h"
#include "terms/Logic.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace tallisk {
namespace {

using Names = std::vector<std::string>;

class TermNamesTest : public ::testing::Test {
protected:
    SMTConfig config;
    TermNames names{config};
    Logic logic{QF_UF};
    PTRef t = logic.mkBoolVar("t");
    PTRef s = logic.mkBoolVar("s");
    PTRef w = logic.mkBoolVar("w");

    void setGlobal(int value) {
        const char* msg = nullptr;
        ASSERT_TRUE(config.setOption(SMTConfig::o_global_declarations, SMTOption(value), msg)) << msg;
    }
};

TEST_F(TermNamesTest, FreshIsEmpty) {
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(names.contains("a"));
    EXPECT_FALSE(names.isNamed(t));
    EXPECT_THROW(names.namesOf(t), std::out_of_range);
    EXPECT_THROW(names.termByName("a"), std::out_of_range);
}

TEST_F(TermNamesTest, InsertAndRead) {
    names.insert("a", t);
    names.insert("b", t);
    names.insert("c", s);
    EXPECT_FALSE(names.empty());
    EXPECT_TRUE(names.contains("a"));
    EXPECT_EQ(names.termByName("a"), t);
    EXPECT_EQ(names.termByName("c"), s);
    EXPECT_EQ(names.namesOf(t), (Names{"a", "b"})); // the named core prints the first
    EXPECT_EQ(names.namesOf(s), (Names{"c"}));
    EXPECT_TRUE(names.isNamed(t));
    EXPECT_FALSE(names.isNamed(w));
}

TEST_F(TermNamesTest, LiveNameIsRefused) {
    names.insert("a", t);
    EXPECT_THROW(names.insert("a", s), ApiException);
    EXPECT_EQ(names.termByName("a"), t);
    EXPECT_EQ(names.namesOf(t), (Names{"a"}));
    EXPECT_FALSE(names.isNamed(s));
}

TEST_F(TermNamesTest, PopForgetsTheScopesNames) {
    names.insert("a", t);
    names.pushScope();
    names.insert("b", s);
    names.insert("c", t);
    EXPECT_EQ(names.namesOf(t), (Names{"a", "c"}));
    names.popScope();
    EXPECT_TRUE(names.contains("a"));
    EXPECT_EQ(names.termByName("a"), t);
    EXPECT_FALSE(names.contains("b"));
    EXPECT_FALSE(names.contains("c"));
    EXPECT_EQ(names.namesOf(t), (Names{"a"}));
    // The term named only inside the scope keeps an empty list.
    EXPECT_FALSE(names.isNamed(s));
    EXPECT_EQ(names.namesOf(s), Names{});
    // The forgotten name can be given again, to another term.
    names.insert("b", w);
    EXPECT_EQ(names.termByName("b"), w);
}

TEST_F(TermNamesTest, NestedScopes) {
    names.pushScope();
    names.insert("a", t);
    names.pushScope();
    names.insert("b", t);
    names.insert("c", s);
    names.popScope();
    EXPECT_EQ(names.namesOf(t), (Names{"a"}));
    EXPECT_FALSE(names.contains("b"));
    EXPECT_FALSE(names.contains("c"));
    EXPECT_TRUE(names.contains("a"));
    names.popScope();
    EXPECT_FALSE(names.contains("a"));
    EXPECT_FALSE(names.isNamed(t));
    EXPECT_TRUE(names.empty());
}

TEST_F(TermNamesTest, RemovingAMiddleNameKeepsTheOthersInOrder) {
    names.insert("a", t);
    names.pushScope();
    names.insert("b", t);
    names.popScope();
    names.insert("c", t);
    EXPECT_EQ(names.namesOf(t), (Names{"a", "c"}));
}

TEST_F(TermNamesTest, GlobalDeclarationsKeepNames) {
    setGlobal(1);
    names.pushScope();
    names.insert("a", t);
    names.popScope();
    EXPECT_TRUE(names.contains("a"));
    EXPECT_EQ(names.namesOf(t), (Names{"a"}));
    // 0 and negative values scope the names again.
    for (int off : {0, -3}) {
        setGlobal(off);
        names.pushScope();
        names.insert("b", s);
        names.popScope();
        EXPECT_FALSE(names.contains("b")) << off;
        EXPECT_TRUE(names.contains("a"));
    }
}

TEST_F(TermNamesTest, OptionChangedWhileAScopeIsOpen) {
    // Turned on after the push: the pop still closes the scope it opened.
    names.insert("outer", t);
    names.pushScope();
    names.insert("a", s);
    setGlobal(1);
    names.popScope();
    EXPECT_FALSE(names.contains("a"));
    EXPECT_TRUE(names.contains("outer"));

    // Turned off after the push: that push opened nothing, so the pop drops
    // nothing and an outer scope stays intact.
    setGlobal(0);
    names.pushScope(); // scoped
    names.insert("b", s);
    setGlobal(1);
    names.pushScope(); // global: opens nothing
    names.insert("c", w);
    setGlobal(0);
    names.popScope(); // closes the global push
    EXPECT_TRUE(names.contains("b"));
    EXPECT_TRUE(names.contains("c"));
    names.popScope(); // closes the scoped push, with c inside it
    EXPECT_FALSE(names.contains("b"));
    EXPECT_FALSE(names.contains("c"));
    EXPECT_TRUE(names.contains("outer"));
    EXPECT_THROW(names.popScope(), InternalException);
}

TEST_F(TermNamesTest, PopWithoutPushThrows) {
    EXPECT_THROW(names.popScope(), InternalException);
    setGlobal(1);
    EXPECT_THROW(names.popScope(), InternalException);
    names.insert("a", t);
    EXPECT_TRUE(names.contains("a"));
}

TEST_F(TermNamesTest, MoveKeepsNamesAndScopes) {
    names.insert("a", t);
    names.pushScope();
    names.insert("b", s);
    TermNames moved(std::move(names));
    EXPECT_EQ(moved.termByName("b"), s);
    moved.popScope();
    EXPECT_FALSE(moved.contains("b"));
    EXPECT_TRUE(moved.contains("a"));
}

} // namespace
} // namespace tallisk
