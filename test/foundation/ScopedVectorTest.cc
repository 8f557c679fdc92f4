/*
 * Exercises ScopedVector as a stack of elements divided by scope marks. Pushes add to the newest
 * scope, and popScope removes that scope's elements, passing them newest first to an optional
 * callback. The helpers contents and popped turn both views into plain vectors for comparison.
 * Elements pushed before the first pushScope belong to no scope and must survive each pop.
 */
#include "foundation/ScopedVector.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tallisk {
namespace {

template <class T> std::vector<T> contents(ScopedVector<T> const& v) { return std::vector<T>(v.begin(), v.end()); }

// Pops the newest scope and returns what the callback saw, in call order.
template <class T> std::vector<T> popped(ScopedVector<T>& v) {
    // Values are copied out because the references handed to the callback are to elements about to
    // be removed.
    std::vector<T> seen;
    v.popScope([&seen](T& x) { seen.push_back(x); });
    return seen;
}

TEST(ScopedVector, EmptyScopeCallsNothing) {
    ScopedVector<int> v;
    v.push(1);
    v.pushScope();
    EXPECT_TRUE(popped(v).empty());
    EXPECT_EQ(contents(v), std::vector<int>{1});
    EXPECT_EQ(v.scopeCount(), 0u);
}

TEST(ScopedVector, NestedScopesPopNewestFirst) {
    ScopedVector<int> v;
    v.push(1);
    v.pushScope();
    v.push(2);
    v.push(3);
    v.pushScope();
    v.pushScope(); // empty, between the two
    v.push(4);
    v.push(5);
    EXPECT_EQ(v.scopeCount(), 3u);
    EXPECT_EQ(contents(v), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(popped(v), (std::vector<int>{5, 4}));
    // This pop must consume just the empty scope's mark; taking 3 and 2 along would break the
    // checks below.
    EXPECT_TRUE(popped(v).empty());
    EXPECT_EQ(contents(v), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(popped(v), (std::vector<int>{3, 2}));
    EXPECT_EQ(contents(v), std::vector<int>{1});
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v.size(), 1u);
}

TEST(ScopedVector, PopWithoutCallbackDropsTheScope) {
    ScopedVector<int> v;
    v.pushScope();
    v.push(7);
    v.push(8);
    v.popScope();
    EXPECT_TRUE(v.empty());
    v.push(9);
    EXPECT_EQ(contents(v), std::vector<int>{9});
}

TEST(ScopedVector, PopWithNoOpenScopeThrowsAndKeepsElements) {
    ScopedVector<int> v;
    v.push(1);
    v.push(2);
    EXPECT_THROW(v.popScope(), InternalException);
    // FAIL returns from the enclosing function, here the lambda, so it needs a void return type.
    EXPECT_THROW(v.popScope([](int&) { FAIL() << "callback must not run"; }), InternalException);
    EXPECT_EQ(contents(v), (std::vector<int>{1, 2}));
}

TEST(ScopedVector, CallbackMayTakeOverElements) {
    using Named = std::pair<std::string, int>;
    ScopedVector<Named> v;
    v.push(Named("kept", 0));
    v.pushScope();
    v.push(Named("first", 1));
    v.push(Named("second", 2));
    std::vector<Named> taken;
    v.popScope([&taken](Named& x) { taken.push_back(std::move(x)); });
    EXPECT_EQ(taken, (std::vector<Named>{{"second", 2}, {"first", 1}}));
    EXPECT_EQ(contents(v), std::vector<Named>{Named("kept", 0)});
}

TEST(ScopedVector, MoveKeepsElementsAndScopes) {
    ScopedVector<int> a;
    a.push(1);
    a.pushScope();
    a.push(2);
    ScopedVector<int> b(std::move(a));
    EXPECT_EQ(contents(b), (std::vector<int>{1, 2}));
    // Had only the elements moved, b would have no open scope and this pop would throw.
    EXPECT_EQ(popped(b), std::vector<int>{2});
    EXPECT_EQ(contents(b), std::vector<int>{1});
}

} // namespace
} // namespace tallisk
