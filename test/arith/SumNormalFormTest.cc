// Canonical sums: whatever the nesting and order of the input, mkPlus gives
// one term whose summands are in termSort order and whose value is the sum
// of the inputs; mkNeg of a sum keeps that shape.
#include "arith/ArithLogic.h"
#include "foundation/Sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace tallisk {
namespace {

// A linear expression as variable -> coefficient, with the numeral under
// PTRef::Undef; zero coefficients are left out.
using Linear = std::map<uint32_t, FastRational>;

void addTo(Linear& acc, uint32_t var, FastRational const& c) {
    acc[var] += c;
    if (acc[var].isZero()) acc.erase(var);
}

// The value of a canonical term, read back from its shape.
Linear valueOf(ArithLogic const& l, PTRef t) {
    Linear out;
    std::vector<PTRef> parts;
    if (l.isPlus(t))
        for (PTRef a : l.getPterm(t)) parts.push_back(a);
    else
        parts.push_back(t);
    for (PTRef p : parts) {
        auto const [v, c] = l.splitTermToVarAndConst(p);
        addTo(out, v.x, l.getNumConst(c));
    }
    return out;
}

class SumNormalForm : public ::testing::Test {
protected:
    ArithLogic l{QF_LRA};
    std::vector<PTRef> vars;

    void SetUp() override {
        for (int i = 0; i < 8; i++) vars.push_back(l.mkRealVar(("x" + std::to_string(i)).c_str()));
    }

    void expectCanonical(PTRef t) { expectCanonicalIn(l, t); }

public:
    // The summands are distinct and strictly ordered by termSort's order.
    static void expectCanonicalIn(ArithLogic& l, PTRef t) {
        if (!l.isPlus(t)) return;
        Pterm const& p = l.getPterm(t);
        ASSERT_GE(p.size(), 2);
        LessThan_deepPTRef const less(l);
        for (int i = 0; i + 1 < p.size(); i++) EXPECT_TRUE(less(p[i], p[i + 1])) << l.pp(t);
        vec<PTRef> resorted;
        for (PTRef a : p) resorted.push(a);
        l.termSort(resorted);
        for (int i = 0; i < p.size(); i++) EXPECT_EQ(resorted[i], p[i]);
    }
};

// Random sums built three ways (flat, as a right-nested chain, as a
// left-nested chain, each from shuffled pieces): one term, canonical, with
// the value summed independently.
TEST_F(SumNormalForm, RandomSumsAgreeWithTheirValueAndWithEachOther) {
    std::mt19937 rng(7);
    auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    auto numeral = [&](int lo, int hi) {
        int const num = std::uniform_int_distribution<int>(lo, hi)(rng);
        unsigned const den = static_cast<unsigned>(1 + pick(3));
        return FastRational(num, den);
    };
    int sums = 0;
    for (int round = 0; round < 300; round++) {
        std::vector<PTRef> pieces;
        Linear expected;
        int const n = 1 + pick(12);
        for (int i = 0; i < n; i++) {
            PTRef const x = vars[static_cast<std::size_t>(pick(static_cast<int>(vars.size())))];
            switch (pick(4)) {
            case 0: { // a numeral, sometimes zero
                FastRational const c = numeral(-3, 3);
                pieces.push_back(l.mkConst(l.getSort_real(), c));
                addTo(expected, PTRef::Undef.x, c);
                break;
            }
            case 1: { // a scaled variable; the coefficients of repeated variables cancel at times
                FastRational const c = numeral(-2, 2);
                pieces.push_back(l.mkTimes(l.mkConst(l.getSort_real(), c), x));
                addTo(expected, x.x, c);
                break;
            }
            case 2: { // a sum of its own
                PTRef const y = vars[static_cast<std::size_t>(pick(static_cast<int>(vars.size())))];
                FastRational const c = numeral(1, 4);
                pieces.push_back(l.mkPlus(x, l.mkTimes(l.mkConst(l.getSort_real(), c), y)));
                addTo(expected, x.x, 1);
                addTo(expected, y.x, c);
                break;
            }
            default:
                pieces.push_back(x);
                addTo(expected, x.x, 1);
            }
        }
        vec<PTRef> flat;
        for (PTRef p : pieces) flat.push(p);
        PTRef const t = l.mkPlus(std::move(flat));
        expectCanonical(t);
        EXPECT_EQ(valueOf(l, t), expected) << l.pp(t);
        if (l.isPlus(t)) sums++;

        std::shuffle(pieces.begin(), pieces.end(), rng);
        PTRef right = pieces.back();
        for (int i = static_cast<int>(pieces.size()) - 2; i >= 0; i--) {
            right = l.mkPlus(pieces[static_cast<std::size_t>(i)], right);
            expectCanonical(right);
        }
        PTRef left = pieces.front();
        for (std::size_t i = 1; i < pieces.size(); i++) left = l.mkPlus(left, pieces[i]);
        EXPECT_EQ(right, t) << l.pp(right) << " vs " << l.pp(t);
        EXPECT_EQ(left, t) << l.pp(left) << " vs " << l.pp(t);

        // Negation: canonical, the negated value, and its own inverse.
        PTRef const neg = l.mkNeg(t);
        expectCanonical(neg);
        Linear negated;
        for (auto const& [v, c] : expected) addTo(negated, v, -c);
        EXPECT_EQ(valueOf(l, neg), negated) << l.pp(neg);
        EXPECT_EQ(l.mkNeg(neg), t);
    }
    EXPECT_GT(sums, 200);
}

TEST_F(SumNormalForm, TermSortOrdersAsTheSystemSortDoes) {
    // The order is total on different terms, so termSort must give exactly
    // what the system's sort gives with LessThan_deepPTRef.
    std::mt19937 rng(3);
    std::vector<PTRef> pool;
    for (PTRef x : vars) {
        pool.push_back(x);
        pool.push_back(l.mkTimes(l.mkConst(l.getSort_real(), FastRational(3)), x));
        pool.push_back(l.mkNeg(x));
    }
    for (int i = 0; i < 5; i++) pool.push_back(l.mkConst(l.getSort_real(), FastRational(i + 2)));
    for (int round = 0; round < 200; round++) {
        std::shuffle(pool.begin(), pool.end(), rng);
        int const n = 2 + static_cast<int>(rng() % (pool.size() - 2));
        vec<PTRef> ours;
        for (int i = 0; i < n && i < static_cast<int>(pool.size()); i++) ours.push(pool[static_cast<std::size_t>(i)]);
        vec<PTRef> ref;
        ours.copyTo(ref);
        if (round % 3 == 0) sort(ours, LessThan_deepPTRef(l)); // sometimes already in order
        l.termSort(ours);
        sort(ref, LessThan_deepPTRef(l));
        ASSERT_EQ(ours.size(), ref.size());
        for (int i = 0; i < ref.size(); i++) ASSERT_EQ(ours[i], ref[i]) << "round " << round;
    }
}

TEST_F(SumNormalForm, NegationsOfManySumsStayRight) {
    // More sums than the negation memory has slots, negated twice over: each
    // negation has the negated value, the canonical shape, and is its own
    // inverse.
    std::vector<PTRef> sums;
    for (int i = 0; i < 6000; i++) {
        PTRef const x = vars[static_cast<std::size_t>(i % 8)];
        PTRef const y = vars[static_cast<std::size_t>((i / 8) % 8)];
        sums.push_back(l.mkPlus(l.mkTimes(l.mkConst(l.getSort_real(), FastRational(i + 1)), x),
                                l.mkPlus(y, l.mkConst(l.getSort_real(), FastRational(i)))));
    }
    for (int pass = 0; pass < 2; pass++) {
        for (std::size_t i = 0; i < sums.size(); i++) {
            PTRef const n = l.mkNeg(sums[i]);
            expectCanonical(n);
            EXPECT_EQ(l.mkNeg(n), sums[i]);
            Linear v = valueOf(l, sums[i]);
            for (auto& kv : v) kv.second = -kv.second;
            ASSERT_EQ(valueOf(l, n), v) << l.pp(n);
        }
    }
}

TEST_F(SumNormalForm, NegatedNumeralTakesItsPlaceByHandle) {
    // The numeral 5 exists before the variables, -5 only after them, so the
    // negated sum has its numeral at the other end.
    ArithLogic m{QF_LRA};
    PTRef const five = m.mkConst(m.getSort_real(), FastRational(5));
    PTRef const a = m.mkRealVar("a");
    PTRef const b = m.mkRealVar("b");
    PTRef const s = m.mkPlus(vec<PTRef>{b, five, a});
    ASSERT_TRUE(m.isPlus(s));
    EXPECT_EQ(m.getPterm(s)[0], five);
    PTRef const neg = m.mkNeg(s);
    Pterm const& p = m.getPterm(neg);
    ASSERT_EQ(p.size(), 3);
    PTRef const minusFive = m.mkConst(m.getSort_real(), FastRational(-5));
    EXPECT_GT(minusFive.x, b.x);
    EXPECT_EQ(p[2], minusFive);
    EXPECT_EQ(p[0], m.mkNeg(a));
    EXPECT_EQ(p[1], m.mkNeg(b));
}

TEST_F(SumNormalForm, DeepChainIsOneFlatSum) {
    // (+ 1 (+ x0 (+ 2 (+ x1 ...)))) with repeated variables: the deep chain
    // the front end builds bottom-up.
    int const depth = 2000;
    PTRef acc = vars[0];
    Linear expected;
    addTo(expected, vars[0].x, 1);
    for (int i = 0; i < depth; i++) {
        PTRef piece;
        if (i % 2 == 0) {
            piece = l.mkConst(l.getSort_real(), FastRational(i % 7));
            addTo(expected, PTRef::Undef.x, i % 7);
        } else {
            piece = vars[static_cast<std::size_t>(i / 2) % vars.size()];
            addTo(expected, piece.x, 1);
        }
        acc = l.mkPlus(piece, acc);
    }
    expectCanonical(acc);
    EXPECT_EQ(valueOf(l, acc), expected);
    EXPECT_EQ(l.getPterm(acc).size(), static_cast<int>(vars.size()) + 1);
}

// Both logics hold the same terms under the same ids: same handles, symbol
// names and arguments.
void expectSameTerms(ArithLogic& a, ArithLogic& b) {
    ASSERT_EQ(a.getNumberOfTerms(), b.getNumberOfTerms());
    for (int i = 0; i < a.getNumberOfTerms(); i++) {
        PTRef const ta = a.getTermStore().getTermFromId(static_cast<uint32_t>(i));
        PTRef const tb = b.getTermStore().getTermFromId(static_cast<uint32_t>(i));
        ASSERT_EQ(ta, tb) << "term id " << i;
        Pterm const& qa = a.getPterm(ta);
        Pterm const& qb = b.getPterm(tb);
        ASSERT_EQ(a.getSymName(qa.symb()), std::string(b.getSymName(qb.symb()))) << "term id " << i;
        ASSERT_EQ(qa.size(), qb.size()) << "term id " << i;
        for (int k = 0; k < qa.size(); k++) ASSERT_EQ(qa[k], qb[k]) << "term id " << i;
    }
}

// Long right-nested chains (+ p1 (+ p2 ...)) over many variables, with
// numerals that fold (to zero at times), products whose coefficients merge
// to 0, to 1 and to others, built in the two argument orders: every level is
// canonical, has its value, and is the term the flat sum of its pieces
// gives. A second logic builds the same chains with an extra 0 argument,
// which takes mkPlus's general path for every level: both stores end with
// the same terms in the same order.
TEST(SumChains, ExtendingASumMakesWhatTheGeneralPathMakes) {
    ArithLogic a{QF_LRA}, b{QF_LRA};
    std::vector<PTRef> va, vb;
    for (int i = 0; i < 40; i++) {
        std::string const name = "y" + std::to_string(i);
        va.push_back(a.mkRealVar(name.c_str()));
        vb.push_back(b.mkRealVar(name.c_str()));
    }
    std::mt19937 rng(11);
    auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    PTRef lastA = va[0], lastB = vb[0]; // the previous chain's sum, added to the next one at its end
    Linear lastValue{{va[0].x, FastRational(1)}};
    for (int chain = 0; chain < 60; chain++) {
        std::size_t const start = static_cast<std::size_t>(pick(40));
        PTRef accA = va[start];
        PTRef accB = vb[start];
        Linear expected;
        addTo(expected, accA.x, 1);
        std::vector<PTRef> piecesA{accA}, piecesB{accB};
        int const depth = 10 + pick(80);
        for (int level = 0; level < depth; level++) {
            int const v = pick(chain % 2 == 0 ? 40 : 12); // fewer variables: more merging
            int const w = pick(40);
            int const kind = pick(5);
            // Coefficients in -2..2 over 1..2, so that merged ones meet 0 and 1.
            FastRational const c(pick(5) - 2, static_cast<unsigned>(1 + pick(2)));
            FastRational const d(pick(5) - 2, static_cast<unsigned>(1 + pick(2)));
            auto piece = [&](ArithLogic& l, std::vector<PTRef> const& vars) {
                PTRef const x = vars[static_cast<std::size_t>(v)];
                PTRef const y = vars[static_cast<std::size_t>(w)];
                switch (kind) {
                case 0:
                    return l.mkConst(l.getSort_real(), c);
                case 1:
                    return l.mkTimes(l.mkConst(l.getSort_real(), c), x);
                case 2: // a small sum of its own, with a numeral
                    return l.mkPlus(
                        vec<PTRef>{l.mkTimes(l.mkConst(l.getSort_real(), c), x), y, l.mkConst(l.getSort_real(), d)});
                default:
                    return x;
                }
            };
            PTRef const pa = piece(a, va);
            PTRef const pb = piece(b, vb);
            if (kind == 0) {
                addTo(expected, PTRef::Undef.x, c);
            } else if (kind == 2) {
                addTo(expected, va[static_cast<std::size_t>(v)].x, c);
                addTo(expected, va[static_cast<std::size_t>(w)].x, 1);
                addTo(expected, PTRef::Undef.x, d);
            } else {
                addTo(expected, va[static_cast<std::size_t>(v)].x, kind == 1 ? c : FastRational(1));
            }
            bool const first = pick(2) == 0;
            accA = first ? a.mkPlus(pa, accA) : a.mkPlus(accA, pa);
            accB = first ? b.mkPlus(vec<PTRef>{pb, accB, b.getTerm_RealZero()})
                         : b.mkPlus(vec<PTRef>{accB, pb, b.getTerm_RealZero()});
            piecesA.push_back(pa);
            piecesB.push_back(pb);
            ASSERT_NO_FATAL_FAILURE(SumNormalForm::expectCanonicalIn(a, accA));
            ASSERT_EQ(valueOf(a, accA), expected) << a.pp(accA);
            vec<PTRef> flatA, flatB;
            for (PTRef p : piecesA) flatA.push(p);
            for (PTRef p : piecesB) flatB.push(p);
            ASSERT_EQ(a.mkPlus(std::move(flatA)), accA) << "chain " << chain << " level " << level;
            ASSERT_EQ(b.mkPlus(std::move(flatB)), accB) << "chain " << chain << " level " << level;
        }
        // Two sums, both known when they are long enough.
        accA = chain % 2 == 0 ? a.mkPlus(accA, lastA) : a.mkPlus(lastA, accA);
        accB = chain % 2 == 0 ? b.mkPlus(vec<PTRef>{accB, lastB, b.getTerm_RealZero()})
                              : b.mkPlus(vec<PTRef>{lastB, accB, b.getTerm_RealZero()});
        for (auto const& [var, coef] : lastValue) addTo(expected, var, coef);
        ASSERT_NO_FATAL_FAILURE(SumNormalForm::expectCanonicalIn(a, accA));
        ASSERT_EQ(valueOf(a, accA), expected) << a.pp(accA);
        lastA = accA;
        lastB = accB;
        lastValue = expected;
    }
    // Sums of two linear factors: numerals (0 among them), variables and
    // products whose coefficients merge to 0, to 1 and to others.
    for (int round = 0; round < 400; round++) {
        PTRef pairA[2], pairB[2];
        Linear pairValue;
        for (int k = 0; k < 2; k++) {
            std::size_t const v = static_cast<std::size_t>(pick(3));
            FastRational const c(pick(5) - 2, static_cast<unsigned>(1 + pick(2)));
            switch (pick(3)) {
            case 0:
                pairA[k] = a.mkConst(a.getSort_real(), c);
                pairB[k] = b.mkConst(b.getSort_real(), c);
                addTo(pairValue, PTRef::Undef.x, c);
                break;
            case 1:
                pairA[k] = a.mkTimes(a.mkConst(a.getSort_real(), c), va[v]);
                pairB[k] = b.mkTimes(b.mkConst(b.getSort_real(), c), vb[v]);
                addTo(pairValue, va[v].x, c);
                break;
            default:
                pairA[k] = va[v];
                pairB[k] = vb[v];
                addTo(pairValue, va[v].x, 1);
            }
        }
        PTRef const sumA = a.mkPlus(pairA[0], pairA[1]);
        b.mkPlus(vec<PTRef>{pairB[0], pairB[1], b.getTerm_RealZero()});
        ASSERT_NO_FATAL_FAILURE(SumNormalForm::expectCanonicalIn(a, sumA));
        ASSERT_EQ(valueOf(a, sumA), pairValue) << a.pp(sumA);
    }
    // A known sum and its negation cancel, to nothing or to one summand.
    for (int size = 8; size <= 17; size++) {
        vec<PTRef> partsA, partsB;
        for (int i = 0; i < size; i++) {
            PTRef const ca = a.mkConst(a.getSort_real(), FastRational(i + 2));
            PTRef const cb = b.mkConst(b.getSort_real(), FastRational(i + 2));
            partsA.push(i == 0 ? ca : a.mkTimes(ca, va[static_cast<std::size_t>(i)]));
            partsB.push(i == 0 ? cb : b.mkTimes(cb, vb[static_cast<std::size_t>(i)]));
        }
        PTRef const sa = a.mkPlus(std::move(partsA));
        PTRef const sb = b.mkPlus(std::move(partsB));
        EXPECT_EQ(a.mkPlus(sa, a.mkNeg(sa)), a.getTerm_RealZero());
        EXPECT_EQ(b.mkPlus(vec<PTRef>{sb, b.mkNeg(sb), b.getTerm_RealZero()}), b.getTerm_RealZero());
        PTRef const y = va[static_cast<std::size_t>(size + 2)];
        EXPECT_EQ(a.mkPlus(a.mkNeg(sa), a.mkPlus(sa, y)), y);
        b.mkPlus(vec<PTRef>{b.mkNeg(sb),
                            b.mkPlus(vec<PTRef>{sb, vb[static_cast<std::size_t>(size + 2)], b.getTerm_RealZero()}),
                            b.getTerm_RealZero()});
        EXPECT_EQ(a.mkBinaryEq(sa, sa), a.getTerm_true());
    }
    expectSameTerms(a, b);
}

// Expanded distincts over numbers, one logic through the interpreter's
// route (insertTerm), the other through Logic::mkDistinct, which builds each
// pair with mkBinaryEq: the same conjunctions, and the same terms in the
// same order. The arguments mix variables, numerals (0 among them), products
// and sums short and long (known sums, numerals inside, leading
// coefficients other than 1, negative leads), over Real and over Int.
TEST(DistinctOverNumbers, ExpansionMakesWhatThePairwiseEqualitiesMake) {
    for (Logic_t logic : {QF_LRA, QF_LIA}) {
        ArithLogic a{logic}, b{logic};
        bool const reals = logic == QF_LRA;
        SRef const sa = reals ? a.getSort_real() : a.getSort_int();
        SRef const sb = reals ? b.getSort_real() : b.getSort_int();
        std::vector<PTRef> va, vb;
        for (int i = 0; i < 30; i++) {
            std::string const name = "z" + std::to_string(i);
            va.push_back(reals ? a.mkRealVar(name.c_str()) : a.mkIntVar(name.c_str()));
            vb.push_back(reals ? b.mkRealVar(name.c_str()) : b.mkIntVar(name.c_str()));
        }
        std::mt19937 rng(logic == QF_LRA ? 5 : 6);
        auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        // One argument, built alike in both logics from the same choices.
        auto argument = [&](ArithLogic& l, SRef s, std::vector<PTRef> const& vars, int kind, int v, int c, int len) {
            auto num = [&](int k) { return l.mkConst(s, FastRational(k)); };
            PTRef const x = vars[static_cast<std::size_t>(v)];
            switch (kind) {
            case 0: // mostly a numeral whose negation is new
                return num(c == 0 ? 0 : c * 7 + len * 100);
            case 1:
                return l.mkTimes(num(c == 0 ? 3 : c), x);
            case 2: {
                vec<PTRef> parts;
                for (int k = 0; k < len; k++)
                    parts.push(
                        l.mkTimes(num(k % 3 == 0 ? c - 3 : k + 1), vars[static_cast<std::size_t>((v + k) % 30)]));
                if (len % 2 == 1) parts.push(num(c));
                return l.mkPlus(std::move(parts));
            }
            default:
                return x;
            }
        };
        int expanded = 0;
        for (int round = 0; round < 70; round++) {
            int const n = round < 35 ? 3 : 3 + pick(9); // the first ones stay distinct terms
            vec<PTRef> argsA, argsB;
            for (int k = 0; k < n; k++) {
                int const kind = pick(4), v = pick(30), c = pick(7) - 3, len = 2 + pick(14);
                argsA.push(argument(a, sa, va, kind, v, c, len));
                argsB.push(argument(b, sb, vb, kind, v, c, len));
            }
            PTRef const ra = a.resolveTerm("distinct", std::move(argsA));
            PTRef const rb = b.mkDistinct(std::move(argsB));
            ASSERT_EQ(ra, rb) << "round " << round;
            expanded += a.isAnd(ra);
        }
        EXPECT_GT(expanded, 20);
        expectSameTerms(a, b);
    }
}

} // namespace
} // namespace tallisk
