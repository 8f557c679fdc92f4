// The value of a Boolean term under the learnt substitutions, found without
// building terms: a query must not number later terms (and so steer later
// searches) differently from a script without it.
//
// Every subterm gets an image, the term that rewriting would give it: an
// existing term, or one that does not exist, kept here as a virtual node
// (symbol and argument images, shared by structure). The constructors'
// simplifications are followed on images. Arithmetic over numerals is
// folded; any other new arithmetic term stays a virtual node, and a
// comparison or equality over numbers without a value of its own is matched
// by the normal form of its linear constraint against the atoms of the
// search (an equality also as the two inequalities it may be split into).
// A read of a write is resolved where the indices' equality has a value, a
// distinct without a value is read as its pairs, and a connective whose
// atoms keep no value is tried under every assignment of those atoms.
#include "solver/MainSolver.h"

#include "arith/ArithLogic.h"
#include "cnf/TermMapper.h"
#include "foundation/Exceptions.h"
#include "solver/ConnectiveValue.h"
#include "terms/Logics.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tallisk {

// A linear constraint in normal form, over existing terms: sum c_i x_i + k
// >= 0 (or = 0), coefficients in handle order; an Int constraint has
// integral coefficients without common factor (k rounded down for >=), a
// Real one a first coefficient of 1 (of absolute value 1 for >=), an
// equality a positive first coefficient.
struct LinearKey {
    bool equality;
    std::vector<std::pair<int64_t, FastRational>> terms;
    FastRational constant;

    bool operator<(LinearKey const& o) const {
        if (equality != o.equality) return equality < o.equality;
        if (terms != o.terms) return terms < o.terms;
        return constant < o.constant;
    }
};

// A sum's terms with a positive first coefficient (1 over Real), and
// whether they are Int: the atoms over one such sum bound a single value.
using LinearForm = std::pair<bool, std::vector<std::pair<int64_t, FastRational>>>;

struct LinearAtomIndex {
    int checkCount = -1; // the check whose atoms these are
    int vars = -1;       // the variables then
    std::map<LinearKey, PTRef> atoms;
    std::map<LinearForm, std::vector<PTRef>> bySum; // the atoms over each sum
};

namespace {

// sum c_i x_i + k over images, keyed by image (existing terms by handle, >= 0;
// virtual nodes negative, so they come first).
struct Linear {
    std::map<int64_t, FastRational> terms;
    FastRational constant;
};

// The normal form of d >= 0 (or d = 0) over Int or Real variables; false
// with holds set when d has no variables left.
bool normalize(Linear const& d, bool equality, bool integral, LinearKey& key, bool& holds) {
    key.equality = equality;
    key.terms.clear();
    if (d.terms.empty()) {
        holds = equality ? d.constant.isZero() : d.constant.sign() >= 0;
        return false;
    }
    FastRational scale = 1;
    if (integral) {
        FastRational denominators = 1;
        for (auto const& [x, c] : d.terms) denominators = lcm(denominators, c.get_den());
        FastRational common = 0;
        for (auto const& [x, c] : d.terms) common = gcd(common, c * denominators);
        scale = denominators / common;
    } else {
        FastRational const& first = d.terms.begin()->second;
        scale = first.sign() < 0 && !equality ? -first.inverse() : first.inverse();
    }
    if (equality && (d.terms.begin()->second * scale).sign() < 0) scale = -scale;
    for (auto const& [x, c] : d.terms) key.terms.emplace_back(x, c * scale);
    key.constant = d.constant * scale;
    if (integral && !key.constant.isInteger()) {
        if (equality) {
            holds = false;
            return false;
        }
        key.constant = key.constant.floor();
    }
    return true;
}

class SubstitutedValue {
public:
    // >= 0: the existing term of that handle; < 0: virtual node ~img.
    using Img = int64_t;

    SubstitutedValue(Logic& logic, MapWithKeys<PTRef, PTRef, PTRefHash> const& learnt,
                     std::function<lbool(PTRef)> termValue, LinearAtomIndex& index, TermMapper const& mapper,
                     int checkCount)
        : logic(logic), arith(dynamic_cast<ArithLogic const*>(&logic)), learnt(learnt), termValue(std::move(termValue)),
          index(index), mapper(mapper), checkCount(checkCount) {}

    lbool valueOf(PTRef t) {
        Img const s = substituted(t);
        if (s == fail) return l_Undef;
        Img const v = valued(s);
        if (v == fail) return l_Undef;
        return finalValue(v);
    }

private:
    static constexpr Img fail = INT64_MIN;

    struct Node {
        SymRef f;
        SRef sort;
        std::vector<Img> args;
        bool numeral = false; // a folded arithmetic value
        FastRational value;
        bool pairEquality = false; // the equality of (distinct f a b)

        Node(SymRef f, SRef sort, std::vector<Img> args) : f(f), sort(sort), args(std::move(args)) {}
    };

    Logic& logic;
    ArithLogic const* arith; // null outside arithmetic
    MapWithKeys<PTRef, PTRef, PTRefHash> const& learnt;
    std::function<lbool(PTRef)> termValue;
    LinearAtomIndex& index;
    TermMapper const& mapper;
    int checkCount;
    std::vector<Node> nodes;
    std::map<std::pair<uint32_t, std::vector<Img>>, Img> shared; // (symbol, arguments) -> virtual node

    static Img of(PTRef p) { return static_cast<Img>(p.x); }
    static bool exists(Img i) { return i >= 0; }
    static PTRef term(Img i) { return PTRef{static_cast<uint32_t>(i)}; }
    Node const& node(Img i) const { return nodes[static_cast<std::size_t>(~i)]; }

    Img trueImg() const { return of(logic.getTerm_true()); }
    Img falseImg() const { return of(logic.getTerm_false()); }
    Img boolImg(bool b) const { return b ? trueImg() : falseImg(); }
    bool isTrue(Img i) const { return exists(i) && logic.isTrue(term(i)); }
    bool isFalse(Img i) const { return exists(i) && logic.isFalse(term(i)); }

    SymRef symOf(Img i) const { return exists(i) ? logic.getSymRef(term(i)) : node(i).f; }
    SRef sortOf(Img i) const { return exists(i) ? logic.getSortRef(term(i)) : node(i).sort; }
    bool isBool(Img i) const { return sortOf(i) == logic.getSort_bool(); }
    std::vector<Img> argsOf(Img i) const {
        if (!exists(i)) return node(i).args;
        std::vector<Img> r;
        for (PTRef c : logic.getPterm(term(i))) r.push_back(of(c));
        return r;
    }
    bool isNot(Img i) const { return (exists(i) || !node(i).numeral) && symOf(i) == logic.getSym_not(); }
    bool isNumeral(Img i) const {
        if (!exists(i)) return node(i).numeral;
        return arith != nullptr && arith->isNumConst(term(i));
    }
    bool isConstant(Img i) const { return exists(i) ? logic.isConstant(term(i)) : node(i).numeral; }
    FastRational const& numValue(Img i) const { return exists(i) ? arith->getNumConst(term(i)) : node(i).value; }
    // One term: the same image, or two numerals of one sort and value.
    bool same(Img a, Img b) const {
        if (a == b) return true;
        return isNumeral(a) && isNumeral(b) && sortOf(a) == sortOf(b) && numValue(a) == numValue(b);
    }

    Img makeNode(SymRef f, SRef sort, std::vector<Img> args) {
        auto key = std::make_pair(f.x, args);
        auto const it = shared.find(key);
        if (it != shared.end()) return it->second;
        nodes.emplace_back(f, sort, std::move(args));
        Img const i = ~static_cast<Img>(nodes.size() - 1);
        shared.emplace(std::move(key), i);
        return i;
    }
    Img makeNumeral(SRef sort, FastRational v) {
        PTRef const known = arith->hasNumeral(sort, v);
        if (known != PTRef::Undef) return of(known);
        for (std::size_t k = 0; k < nodes.size(); k++)
            if (nodes[k].numeral && nodes[k].sort == sort && nodes[k].value == v) return ~static_cast<Img>(k);
        nodes.emplace_back(SymRef::Undef, sort, std::vector<Img>());
        nodes.back().numeral = true;
        nodes.back().value = std::move(v);
        return ~static_cast<Img>(nodes.size() - 1);
    }

    // The application as mkFun makes it: found when it exists, else a
    // virtual node. ordered: the arguments go in termSort order.
    Img application(SymRef f, std::vector<Img> args, bool ordered) {
        bool allExist = true;
        for (Img a : args) allExist = allExist && exists(a);
        if (allExist) {
            vec<PTRef> as;
            for (Img a : args) as.push(term(a));
            if (ordered) logic.termSort(as);
            PTRef found = PTRef::Undef;
            bool const known = logic.isBooleanOperator(f)
                                   ? logic.getTermStore().findBool(f, as.begin(), as.size(), found)
                                   : logic.getTermStore().findCplx(f, as.begin(), as.size(), found);
            if (known) return of(found);
            args.clear();
            for (PTRef a : as) args.push_back(of(a));
        } else if (ordered) {
            std::sort(args.begin(), args.end(), [](Img a, Img b) { return order(a) < order(b); });
        }
        return makeNode(f, logic.getSym(f).rsort(), std::move(args));
    }
    // Existing terms first in handle order, then virtual ones as made.
    static uint64_t order(Img i) { return exists(i) ? static_cast<uint64_t>(i) : (uint64_t{1} << 32) + ~i; }

    Img mkNot(Img a) {
        if (isTrue(a)) return falseImg();
        if (isFalse(a)) return trueImg();
        if (isNot(a)) return argsOf(a)[0];
        return application(logic.getSym_not(), {a}, false);
    }

    Img junction(std::vector<Img> const& args, bool isAnd) {
        Img const absorbing = isAnd ? falseImg() : trueImg();
        Img const neutral = isAnd ? trueImg() : falseImg();
        struct Lit {
            Img atom;
            bool positive;
            Img arg;
        };
        std::vector<Lit> lits;
        for (Img a : args) {
            if (isTrue(a) || isFalse(a)) {
                if (isTrue(a) == isAnd) continue;
                return absorbing;
            }
            if (isNot(a))
                lits.push_back(Lit{argsOf(a)[0], false, a});
            else
                lits.push_back(Lit{a, true, a});
        }
        std::stable_sort(lits.begin(), lits.end(),
                         [](Lit const& x, Lit const& y) { return order(x.atom) < order(y.atom); });
        std::vector<Img> kept;
        for (std::size_t i = 0; i < lits.size(); i++) {
            if (i > 0 && lits[i].atom == lits[i - 1].atom) {
                if (lits[i].positive != lits[i - 1].positive) return absorbing;
                continue;
            }
            kept.push_back(lits[i].positive      ? lits[i].atom
                           : isNot(lits[i].atom) ? argsOf(lits[i].atom)[0]
                                                 : lits[i].arg);
        }
        if (kept.empty()) return neutral;
        if (kept.size() == 1) return kept[0];
        return application(isAnd ? logic.getSym_and() : logic.getSym_or(), std::move(kept), false);
    }

    // mkBinaryEq of the base logic, and of the arithmetic one over numbers.
    // For the pair of (distinct a b), f is SymRef::Undef: the equality's
    // symbol is not to hand, so a new one is a node of its own kind.
    Img equality(SymRef f, Img a, Img b, SymRef distinct = SymRef::Undef) {
        if (same(a, b)) return trueImg();
        if (isConstant(a) && isConstant(b)) return falseImg();
        SRef const s = sortOf(a);
        if (s == logic.getSort_bool()) {
            if (same(a, mkNot(b))) return falseImg();
            if (isTrue(a)) return b;
            if (isTrue(b)) return a;
            if (isFalse(a)) return mkNot(b);
            if (isFalse(b)) return mkNot(a);
            return application(logic.getSym_eq(), {a, b}, true);
        }
        bool normalForm = false;
        if (arith != nullptr && arith->isSortNum(s)) {
            // An Int variable-like term never equals a fraction.
            auto fraction = [this](Img i) { return isNumeral(i) && !numValue(i).isInteger(); };
            // (a new arithmetic term would be in normal form: not followed)
            auto varLike = [this](Img i) {
                return !isNumeral(i) && arith->isNumVarLike(symOf(i)) && (exists(i) || !isArithmetic(symOf(i)));
            };
            if (arith->isSortInt(s) && ((fraction(a) && varLike(b)) || (fraction(b) && varLike(a)))) return falseImg();
            // Without functions and arrays an equality over numbers is put in
            // a normal form: only its linear form is followed (linearValue).
            LogicProperty const& row = QFLogicToProperties.at(logic.getLogic());
            normalForm = !row.hasUF && !row.hasArrays;
        }
        if (f != SymRef::Undef) {
            if (normalForm) return makeNode(f, logic.getSort_bool(), orderedPair(a, b));
            return application(f, {a, b}, true);
        }
        if (!normalForm && exists(a) && exists(b)) {
            vec<PTRef> pair{term(a), term(b)};
            PTRef const e = logic.hasEquality(pair);
            if (e != PTRef::Undef) return of(e);
        }
        auto key = std::make_pair(~distinct.x, orderedPair(a, b));
        auto const it = shared.find(key);
        if (it != shared.end()) return it->second;
        nodes.emplace_back(distinct, logic.getSort_bool(), key.second);
        nodes.back().pairEquality = true;
        Img const i = ~static_cast<Img>(nodes.size() - 1);
        shared.emplace(std::move(key), i);
        return i;
    }
    bool isPairEquality(Img i) const { return !exists(i) && node(i).pairEquality; }
    std::vector<Img> orderedPair(Img a, Img b) const {
        if (order(b) < order(a)) std::swap(a, b);
        return {a, b};
    }

    // What insertTerm makes of f over the images args.
    Img build(SymRef f, std::vector<Img> args) {
        int const n = static_cast<int>(args.size());
        if (f == logic.getSym_and() || f == logic.getSym_or()) return junction(args, f == logic.getSym_and());
        if (f == logic.getSym_not()) return n == 1 ? mkNot(args[0]) : fail;
        if (logic.isXor(f)) {
            if (n != 2) return fail;
            Img const a = args[0], b = args[1];
            if (same(a, b)) return falseImg();
            if (same(a, mkNot(b))) return trueImg();
            if (isTrue(a)) return mkNot(b);
            if (isTrue(b)) return mkNot(a);
            if (isFalse(a)) return b;
            if (isFalse(b)) return a;
            return application(f, std::move(args), true);
        }
        if (logic.isImplies(f)) {
            if (n != 2) return fail;
            if (isFalse(args[0]) || isTrue(args[1])) return trueImg();
            if (isTrue(args[0]) && isFalse(args[1])) return falseImg();
            return junction({mkNot(args[0]), args[1]}, false);
        }
        if (logic.isEquality(f)) {
            if (n < 2) return fail;
            if (n == 2) return equality(f, args[0], args[1]);
            std::vector<Img> eqs;
            for (int i = 0; i + 1 < n; i++) eqs.push_back(equality(f, args[i], args[i + 1]));
            for (Img e : eqs)
                if (e == fail) return fail;
            return junction(eqs, true);
        }
        if (logic.isDisequality(f)) {
            if (n <= 1) return trueImg();
            if (n == 2)
                return mkNot(isBool(args[0]) ? equality(logic.getSym_eq(), args[0], args[1])
                                             : equality(SymRef::Undef, args[0], args[1], f));
            if (isBool(args[0])) return falseImg();
            for (int i = 0; i < n; i++)
                for (int j = i + 1; j < n; j++)
                    if (same(args[i], args[j])) return falseImg();
            bool allConstants = true;
            for (Img a : args) allConstants = allConstants && isConstant(a);
            if (allConstants) return trueImg();
            Img const d = application(f, args, true);
            return exists(d) ? d : distinctPairs(f, args);
        }
        if (logic.isIte(f)) {
            if (n != 3) return fail;
            if (isTrue(args[0])) return args[1];
            if (isFalse(args[0])) return args[2];
            if (same(args[1], args[2])) return args[1];
            // (ite (not c) a b) is (ite c b a), which may exist.
            if (isNot(args[0])) return build(f, {argsOf(args[0])[0], args[2], args[1]});
            return application(f, std::move(args), false);
        }
        if (arith != nullptr && isArithmetic(f)) return arithmetic(f, std::move(args));
        Img const r = application(f, std::move(args), logic.getSym(f).commutes() && !logic.isBooleanOperator(f));
        return logic.isArraySelect(f) ? readOverWrite(r) : r;
    }

    // (distinct a_1 ... a_n) as the conjunction of its pairs' disequalities.
    Img distinctPairs(SymRef f, std::vector<Img> const& args) {
        std::vector<Img> pairs;
        for (std::size_t i = 0; i < args.size(); i++)
            for (std::size_t j = i + 1; j < args.size(); j++)
                pairs.push_back(mkNot(equality(SymRef::Undef, args[i], args[j], f)));
        return junction(pairs, true);
    }

    // Whether two images are equal: by their terms, or by the value of their
    // equality in the search.
    lbool equalValue(Img a, Img b) {
        if (same(a, b)) return l_True;
        if (isConstant(a) && isConstant(b)) return l_False;
        Img const e = equality(SymRef::Undef, a, b);
        if (isTrue(e) || isFalse(e)) return isTrue(e) ? l_True : l_False;
        lbool const v = exists(e) ? termValue(term(e)) : l_Undef;
        return v != l_Undef ? v : linearValue(e);
    }

    // A read of a write at an index equal to the read's is the written
    // element; at an index that differs, a read of the array written to. A
    // Bool read past a write at an index that may equal it is (ite (= j i) v
    // r), r the read of the array written to (at most eight such writes).
    Img readOverWrite(Img r) {
        std::vector<std::pair<Img, Img>> open; // (index equality, written element)
        for (int steps = 0; steps < 1000; steps++) {
            if (!logic.isArraySelect(symOf(r))) break;
            std::vector<Img> const read = argsOf(r);
            if (read.size() != 2 || !logic.isArrayStore(symOf(read[0]))) break;
            std::vector<Img> const write = argsOf(read[0]);
            if (write.size() != 3) break;
            lbool const equal = equalValue(write[1], read[1]);
            if (equal == l_True) {
                r = write[2];
                continue;
            }
            if (equal == l_Undef) {
                if (!isBool(r) || open.size() >= 8) break;
                open.emplace_back(equality(SymRef::Undef, write[1], read[1]), write[2]);
            }
            r = application(symOf(r), {write[0], read[1]}, false);
        }
        for (auto it = open.rbegin(); it != open.rend(); ++it)
            r = build(logic.getSym_ite(), {it->first, it->second, r});
        return r;
    }

    // An existing term read anew: a read of a write, a distinct without a
    // value of its own, an ite over a negated condition, a modulo by a
    // negative numeral.
    Img unfolded(Img a) {
        SymRef const f = symOf(a);
        if (logic.isArraySelect(f)) return readOverWrite(a);
        std::vector<Img> const args = argsOf(a);
        if (logic.isDisequality(f) && args.size() >= 2 && termValue(term(a)) == l_Undef) return distinctPairs(f, args);
        if (logic.isIte(f) && args.size() == 3 && isNot(args[0])) return build(f, args);
        if (arith != nullptr && arith->isMod(f) && args.size() == 2 && isNumeral(args[1]) &&
            numValue(args[1]).sign() < 0)
            return arithmetic(f, args);
        if (arith != nullptr && arith->isPlus(f)) {
            // A sum whose remainders and quotients cancel is what is left.
            Linear d;
            if (!linear(a, 1, d)) return a;
            if (d.terms.empty()) return makeNumeral(sortOf(a), d.constant);
            if (d.terms.size() == 1 && d.constant.isZero() && d.terms.begin()->second.isOne())
                return d.terms.begin()->first;
        }
        return a;
    }

    bool isArithmetic(SymRef f) const {
        return arith->isNeg(f) || arith->isMinus(f) || arith->isPlus(f) || arith->isTimes(f) || arith->isRealDiv(f) ||
               arith->isLeq(f) || arith->isLt(f) || arith->isGeq(f) || arith->isGt(f) || arith->isMod(f) ||
               arith->isIntDiv(f);
    }

    // Arithmetic over numerals is folded; anything else is a virtual node.
    Img arithmetic(SymRef f, std::vector<Img> args) {
        bool allNumerals = !args.empty();
        for (Img a : args) allNumerals = allNumerals && isNumeral(a);
        SRef const s = logic.getSym(f).rsort();
        if (!allNumerals && arith->isMod(f) && args.size() == 2 && isNumeral(args[1]) && !numValue(args[1]).isZero()) {
            // x mod k is x mod -k (the remainder lies in [0, |k|)); the
            // modulo may exist as a term.
            FastRational const k = numValue(args[1]);
            if (k == 1 || k == -1) return makeNumeral(s, 0);
            if (k.sign() < 0) args[1] = makeNumeral(s, -k);
            return application(f, std::move(args), false);
        }
        if (!allNumerals) {
            Img const a = makeNode(f, s, std::move(args));
            // A sum whose variables cancel but for one is that variable (or
            // a numeral) in normal form; other new sums stay as they are.
            Linear d;
            if (s == logic.getSort_bool() || !linear(a, 1, d)) return a;
            if (d.terms.empty()) return makeNumeral(s, d.constant);
            if (d.terms.size() == 1 && d.constant.isZero() && d.terms.begin()->second.isOne())
                return d.terms.begin()->first;
            return a;
        }
        std::vector<FastRational> v;
        for (Img a : args) v.push_back(numValue(a));
        int const n = static_cast<int>(v.size());
        auto compare = [&](auto holds) {
            for (int i = 0; i + 1 < n; i++)
                if (!holds(v[i], v[i + 1])) return falseImg();
            return trueImg();
        };
        if (arith->isLeq(f)) return compare([](FastRational const& a, FastRational const& b) { return a <= b; });
        if (arith->isLt(f)) return compare([](FastRational const& a, FastRational const& b) { return a < b; });
        if (arith->isGeq(f)) return compare([](FastRational const& a, FastRational const& b) { return a >= b; });
        if (arith->isGt(f)) return compare([](FastRational const& a, FastRational const& b) { return a > b; });
        FastRational r = v[0];
        if (arith->isNeg(f)) {
            r = -v[0];
        } else if (arith->isMinus(f)) {
            if (n == 1) r = -v[0];
            for (int i = 1; i < n; i++) r = r - v[i];
        } else if (arith->isPlus(f)) {
            for (int i = 1; i < n; i++) r = r + v[i];
        } else if (arith->isTimes(f)) {
            for (int i = 1; i < n; i++) r = r * v[i];
        } else {
            // Division and modulo by a numeral other than zero.
            if (n != 2 || v[1].isZero()) return fail;
            if (arith->isRealDiv(f)) {
                r = v[0] / v[1];
            } else {
                if (!v[0].isInteger() || !v[1].isInteger()) return fail;
                FastRational const q = v[0] / v[1];
                FastRational const quotient = v[1].sign() > 0 ? q.floor() : q.ceil();
                r = arith->isIntDiv(f) ? quotient : v[0] - v[1] * quotient;
            }
        }
        return makeNumeral(s, std::move(r));
    }

    // x mod k as x - |k| (x div |k|) where that quotient exists as a term,
    // so that sums over both cancel (k (x div k) + x mod k is x).
    bool remainderByQuotient(Img i, Img& x, Img& q, FastRational& k) const {
        if (!arith->isMod(symOf(i))) return false;
        std::vector<Img> const args = argsOf(i);
        if (args.size() != 2 || !exists(args[0]) || !isNumeral(args[1]) || numValue(args[1]).isZero()) return false;
        k = numValue(args[1]).sign() < 0 ? -numValue(args[1]) : numValue(args[1]);
        PTRef const divisor = arith->hasNumeral(sortOf(i), k);
        if (divisor == PTRef::Undef) return false;
        PTRef const operands[] = {term(args[0]), divisor};
        PTRef found = PTRef::Undef;
        if (!logic.getTermStore().findCplx(arith->getSym_IntDiv(), operands, 2, found)) return false;
        x = args[0];
        q = of(found);
        return true;
    }

    // d += factor * (the linear form of root); false when it is not linear.
    bool linear(Img root, FastRational const& factor, Linear& d) const {
        FastRational k;
        std::vector<std::pair<Img, FastRational>> stack{{root, factor}};
        while (!stack.empty()) {
            auto const [i, c] = stack.back();
            stack.pop_back();
            if (isNumeral(i)) {
                d.constant += c * numValue(i);
                continue;
            }
            SymRef const f = symOf(i);
            std::vector<Img> const args = argsOf(i);
            if (arith->isPlus(f)) {
                for (Img a : args) stack.emplace_back(a, c);
            } else if (arith->isNeg(f) || (arith->isMinus(f) && args.size() == 1)) {
                stack.emplace_back(args[0], -c);
            } else if (arith->isMinus(f)) {
                stack.emplace_back(args[0], c);
                for (std::size_t k = 1; k < args.size(); k++) stack.emplace_back(args[k], -c);
            } else if (arith->isTimes(f)) {
                FastRational product = c;
                Img open = fail;
                for (Img a : args) {
                    if (isNumeral(a)) {
                        product *= numValue(a);
                    } else if (open == fail) {
                        open = a;
                    } else {
                        return false; // not linear
                    }
                }
                if (open == fail)
                    d.constant += product;
                else
                    stack.emplace_back(open, product);
            } else if (arith->isRealDiv(f)) {
                if (args.size() != 2 || !isNumeral(args[1]) || numValue(args[1]).isZero()) return false;
                stack.emplace_back(args[0], c / numValue(args[1]));
            } else if (Img x = fail, q = fail; remainderByQuotient(i, x, q, k)) {
                stack.emplace_back(x, c);
                d.terms[q] -= c * k;
            } else {
                d.terms[i] += c;
            }
        }
        for (auto it = d.terms.begin(); it != d.terms.end();)
            it = it->second.isZero() ? d.terms.erase(it) : std::next(it);
        return true;
    }

    enum class KeyKind { None, Constant, Key };
    // The normal form of a comparison or equality over numbers; negated: a
    // stands for the key's negation; holds: the value of a constant one.
    KeyKind linearKey(Img a, LinearKey& key, bool& negated, bool& holds, Linear* form = nullptr) const {
        if (arith == nullptr || !isBool(a)) return KeyKind::None;
        SymRef const f = symOf(a);
        std::vector<Img> const args = argsOf(a);
        if (args.size() != 2) return KeyKind::None;
        SRef const s = sortOf(args[0]);
        if (!arith->isSortNum(s)) return KeyKind::None;
        bool const equality = logic.isEquality(f) || isPairEquality(a);
        if (!equality && !arith->isLeq(f) && !arith->isLt(f) && !arith->isGeq(f) && !arith->isGt(f))
            return KeyKind::None;
        // (<= a b): b - a >= 0; (< a b): not (a - b >= 0); (= a b): a - b = 0.
        bool const fromFirst = arith->isGeq(f) || arith->isLt(f) || equality;
        negated = arith->isLt(f) || arith->isGt(f);
        Linear d;
        if (!linear(args[fromFirst ? 0 : 1], 1, d) || !linear(args[fromFirst ? 1 : 0], -1, d)) return KeyKind::None;
        if (form != nullptr) *form = d;
        if (normalize(d, equality, arith->isSortInt(s), key, holds)) return KeyKind::Key;
        holds = holds != negated;
        return KeyKind::Constant;
    }

    // The atoms of the search by normal form, built once per check.
    void refreshIndex() {
        if (index.checkCount == checkCount && index.vars == mapper.nVars()) return;
        index.atoms.clear();
        index.bySum.clear();
        index.checkCount = checkCount;
        index.vars = mapper.nVars();
        for (int v = 0; v < mapper.nVars(); v++) {
            PTRef const t = mapper.varToTerm(v);
            if (t == PTRef::Undef) continue;
            LinearKey k;
            bool n = false, h = false;
            if (linearKey(of(t), k, n, h) != KeyKind::Key || n) continue;
            index.bySum[sumOf(k, isIntegral(of(t))).first].push_back(t);
            index.atoms.emplace(std::move(k), t);
        }
    }

    bool isIntegral(Img comparison) const { return arith->isSortInt(sortOf(argsOf(comparison)[0])); }

    // The sum of a key with a positive first coefficient and the sign that
    // takes the key's terms to it.
    static std::pair<LinearForm, int> sumOf(LinearKey const& k, bool integral) {
        int const sign = k.terms.front().second.sign() < 0 ? -1 : 1;
        LinearForm sum{integral, k.terms};
        if (sign < 0)
            for (auto& [x, c] : sum.second) c = -c;
        return {std::move(sum), sign};
    }

    // The value of a comparison or equality over numbers through an atom of
    // the search with the same normal form.
    lbool linearValue(Img a) {
        LinearKey key;
        bool negated = false, holds = false;
        Linear d;
        KeyKind const form = linearKey(a, key, negated, holds, &d);
        if (form == KeyKind::None) return l_Undef;
        if (form == KeyKind::Constant) return holds ? l_True : l_False;
        for (auto const& [x, c] : key.terms)
            if (!exists(x)) return l_Undef;
        refreshIndex();
        auto const it = index.atoms.find(key);
        if (it != index.atoms.end()) {
            lbool const v = termValue(it->second);
            return negated ? v ^ true : v;
        }
        if (!key.equality) return l_Undef;
        // d = 0 is d >= 0 and -d >= 0, the atoms an equality over numbers
        // may be split into.
        bool const integral = isIntegral(a);
        lbool both = l_True;
        for (int side = 0; side < 2; side++) {
            if (side == 1) {
                for (auto& [x, c] : d.terms) c = -c;
                d.constant = -d.constant;
            }
            LinearKey half;
            bool h = false;
            normalize(d, false, integral, half, h);
            auto const found = index.atoms.find(half);
            lbool const v = found == index.atoms.end() ? l_Undef : termValue(found->second);
            if (v == l_False) return l_False;
            if (v == l_Undef) both = l_Undef;
        }
        return both;
    }

    // The image of t under the learnt substitutions, applied until no key is
    // left: arguments first, then the rebuilt term, then (when it is a key)
    // the image of its value.
    Img substituted(PTRef root) {
        struct Entry {
            PTRef t;
            int stage; // 0: arguments pushed next; 1: rebuild; 2: the key's value is done
            PTRef value;
        };
        std::unordered_map<PTRef, Img, PTRefHash>& done = substitutedImages;
        std::unordered_map<PTRef, bool, PTRefHash> open;
        std::vector<Entry> stack{{root, 0, PTRef::Undef}};
        while (!stack.empty()) {
            Entry& e = stack.back();
            PTRef const t = e.t;
            if (e.stage == 0) {
                if (done.count(t) != 0) {
                    stack.pop_back();
                    continue;
                }
                if (open.count(t) != 0) return fail; // substitutions in a cycle
                open.emplace(t, true);
                e.stage = 1;
                for (PTRef c : logic.getPterm(t))
                    if (done.count(c) == 0) stack.push_back(Entry{c, 0, PTRef::Undef});
                continue;
            }
            if (e.stage == 1) {
                std::vector<Img> args;
                bool changed = false;
                for (PTRef c : logic.getPterm(t)) {
                    Img const a = done.at(c);
                    if (a == fail) return fail;
                    args.push_back(a);
                    changed = changed || a != of(c);
                }
                Img const r = changed ? build(logic.getSymRef(t), std::move(args)) : of(t);
                if (r == fail) return fail;
                if (exists(r) && learnt.has(term(r)) && learnt[term(r)] != term(r)) {
                    PTRef const v = learnt[term(r)];
                    Entry& top = stack.back();
                    top.stage = 2;
                    top.value = v;
                    if (done.count(v) == 0) stack.push_back(Entry{v, 0, PTRef::Undef});
                    continue;
                }
                done.emplace(t, r);
                open.erase(t);
                stack.pop_back();
                continue;
            }
            Img const r = done.at(e.value);
            done.emplace(t, r);
            open.erase(t);
            stack.pop_back();
        }
        return done.at(root);
    }

    // How enter() in walkArgumentsFirst goes on with an image.
    enum class Step { Done, Descend, Stop };

    // Visits the images below root without recursion, each image's arguments
    // before the image. seen(a): a is finished. enter(a), at a's first
    // visit: Done when a is finished without its arguments, Descend to visit
    // them first, Stop to end the walk. leave(a), after a's arguments: false
    // ends the walk. Returns false when the walk was ended.
    template <class Seen, class Enter, class Leave>
    bool walkArgumentsFirst(Img root, Seen seen, Enter enter, Leave leave) const {
        std::vector<std::pair<Img, bool>> stack{{root, false}};
        while (!stack.empty()) {
            auto const [a, expanded] = stack.back();
            stack.pop_back();
            if (seen(a)) continue;
            if (expanded) {
                if (!leave(a)) return false;
                continue;
            }
            Step const step = enter(a);
            if (step == Step::Stop) return false;
            if (step == Step::Done) continue;
            stack.emplace_back(a, true);
            for (Img c : argsOf(a))
                if (!seen(c)) stack.emplace_back(c, false);
        }
        return true;
    }

    // Bool terms that are not connectives over Bool arguments: a Bool-valued
    // application, select or equality over other sorts, and variables.
    bool isAtom(Img i) const {
        if (!isBool(i) || isTrue(i) || isFalse(i)) return false;
        std::vector<Img> const args = argsOf(i);
        if (args.empty() || !logic.isBooleanOperator(symOf(i))) return true;
        for (Img c : args)
            if (!isBool(c)) return true;
        return false;
    }

    // The image with every existing atom that has a value in the search
    // replaced by it, top down (below an atom without a value, its
    // arguments are replaced), then rebuilt.
    Img valued(Img root) {
        std::unordered_map<Img, Img> done;
        auto seen = [&](Img a) { return done.count(a) != 0; };
        auto enter = [&](Img a) {
            if (isAtom(a)) {
                lbool v = exists(a) ? termValue(term(a)) : l_Undef;
                if (v == l_Undef) v = linearValue(a);
                if (v == l_Undef) v = purifiedValue(a);
                if (v != l_Undef) {
                    done.emplace(a, boolImg(v == l_True));
                    return Step::Done;
                }
            }
            if (!argsOf(a).empty()) return Step::Descend;
            done.emplace(a, a);
            return Step::Done;
        };
        auto leave = [&](Img a) {
            std::vector<Img> args;
            bool changed = false;
            for (Img c : argsOf(a)) {
                Img const r = done.at(c);
                if (r == fail) return false;
                args.push_back(r);
                changed = changed || r != c;
            }
            Img r = a;
            if (changed)
                r = isPairEquality(a) ? equality(SymRef::Undef, args[0], args[1], node(a).f)
                                      : build(symOf(a), std::move(args));
            else if (exists(a))
                r = unfolded(a);
            done.emplace(a, r);
            return true;
        };
        return walkArgumentsFirst(root, seen, enter, leave) ? done.at(root) : fail;
    }

    // The value in the search of the form that purification gives an
    // existing atom (a read at a sum, say, is a read at the sum's variable).
    lbool purifiedValue(Img a) {
        if (arith == nullptr || !exists(a)) return l_Undef;
        LogicProperty const& row = QFLogicToProperties.at(logic.getLogic());
        if (!row.hasUF && !row.hasArrays) return l_Undef;
        Img const p = purified(a);
        if (p == fail || p == a) return l_Undef;
        lbool const v = exists(p) ? termValue(term(p)) : l_Undef;
        return v != l_Undef ? v : linearValue(p);
    }

    // The image that purification makes of an existing term, found without
    // building: the arguments that it names (sums and products of
    // functions, reads and writes, and sides of an equality with one;
    // functions and reads in sums, products and inequalities; connectives
    // and equalities over numbers as arguments of functions, reads and
    // writes) become the variables named after them. A variable stands for
    // its term only where the search holds the two equal; fail otherwise, or
    // when a rebuilt function, read or write does not exist (a rebuilt sum
    // or comparison may be a virtual node, matched by its normal form).
    Img purified(Img root) {
        bool const arrays = QFLogicToProperties.at(logic.getLogic()).hasArrays;
        auto isOperator = [this](Img c) {
            SymRef const g = symOf(c);
            return arith->isPlus(g) || arith->isTimes(g) || arith->isLeq(g);
        };
        auto isUFOrSelect = [this](Img c) {
            SymRef const g = symOf(c);
            return logic.isUF(g) || logic.isArraySelect(g);
        };
        auto needsDefinition = [&](Img c) {
            if (!exists(c) || !isBool(c)) return false;
            PTRef b = term(c);
            while (logic.isNot(b)) b = logic.getPterm(b)[0];
            return logic.isBooleanOperator(b) || (logic.isEquality(b) && arith->isNumTerm(logic.getPterm(b)[0]));
        };
        // The arguments of r that pred holds for, replaced by their variables.
        auto replaced = [&](Img r, auto pred) -> Img {
            std::vector<Img> args = argsOf(r);
            bool changed = false;
            for (Img& c : args) {
                if (!pred(c)) continue;
                c = exists(c) ? purifyVariable(c) : fail;
                if (c == fail) return fail;
                changed = true;
            }
            if (!changed) return r;
            if (isOperator(r) || logic.isEquality(symOf(r))) return build(symOf(r), std::move(args));
            Img const q = application(symOf(r), std::move(args), false);
            return exists(q) ? q : fail;
        };
        std::unordered_map<Img, Img> done;
        auto seen = [&](Img a) { return done.count(a) != 0; };
        auto enter = [&](Img a) {
            if (!argsOf(a).empty()) return Step::Descend;
            done.emplace(a, a);
            return Step::Done;
        };
        auto leave = [&](Img a) {
            std::vector<Img> args = argsOf(a);
            bool changed = false;
            for (Img& c : args) {
                Img const r = done.at(c);
                if (r == fail) return false;
                changed = changed || r != c;
                c = r;
            }
            SymRef const f = symOf(a);
            bool const plain = logic.isUF(f) || logic.isArraySelect(f) || logic.isArrayStore(f);
            Img r = a;
            if (changed) r = plain ? application(f, std::move(args), false) : build(f, std::move(args));
            if (r == fail || (plain && !exists(r))) return false;
            if (isOperator(r)) {
                r = replaced(r,
                             [&](Img c) { return logic.isUF(symOf(c)) || (arrays && logic.isArraySelect(symOf(c))); });
            } else if (plain) {
                r = replaced(r, isOperator);
                if (r != fail) r = replaced(r, needsDefinition);
            } else if (logic.isEquality(symOf(r)) && arith->isSortNum(sortOf(argsOf(r)[0]))) {
                std::vector<Img> const sides = argsOf(r);
                if (isUFOrSelect(sides[0]) || isUFOrSelect(sides[1])) r = replaced(r, isOperator);
            }
            if (r == fail) return false;
            done.emplace(a, r);
            return true;
        };
        return walkArgumentsFirst(root, seen, enter, leave) ? done.at(root) : fail;
    }

    // The variable that purification names after the existing term a, where
    // the search holds the two equal; fail otherwise.
    Img purifyVariable(Img a) {
        std::string const name = ".purify_" + std::to_string(term(a).x);
        vec<SymRef> const* syms = logic.getSymStore().findName(name.c_str());
        if (syms == nullptr) return fail;
        for (SymRef s : *syms) {
            if (logic.getSym(s).nargs() != 0 || logic.getSym(s).rsort() != sortOf(a)) continue;
            PTRef const v = logic.getTermStore().findCterm(s);
            if (v != PTRef::Undef) return equalValue(a, of(v)) == l_True ? of(v) : fail;
        }
        return fail;
    }

    // A constant's value; an existing term's value in the search; a virtual
    // connective's from its arguments.
    lbool finalValue(Img root) {
        std::unordered_map<Img, lbool> done;
        auto connective = [this](Img a) {
            if (exists(a) || !isBool(a) || !logic.isBooleanOperator(symOf(a))) return false;
            for (Img c : argsOf(a))
                if (!isBool(c)) return false;
            return true;
        };
        auto seen = [&](Img a) { return done.count(a) != 0; };
        auto enter = [&](Img a) {
            if (connective(a)) return Step::Descend;
            lbool v = isTrue(a) ? l_True : isFalse(a) ? l_False : exists(a) ? termValue(term(a)) : l_Undef;
            if (v == l_Undef && !isTrue(a) && !isFalse(a)) v = linearValue(a);
            done.emplace(a, v);
            return Step::Done;
        };
        auto leave = [&](Img a) {
            vec<lbool> args;
            for (Img c : argsOf(a)) args.push(done.at(c));
            done.emplace(a, connectiveValue(logic, symOf(a), args));
            return true;
        };
        walkArgumentsFirst(root, seen, enter, leave);
        lbool const v = done.at(root);
        return v != l_Undef ? v : everyCase(root);
    }

    lbool leafValue(Img a) {
        if (isTrue(a) || isFalse(a)) return isTrue(a) ? l_True : l_False;
        lbool const v = exists(a) ? termValue(term(a)) : l_Undef;
        return v != l_Undef ? v : linearValue(a);
    }

    // A bound t rel value on the value t of one sum.
    struct Bound {
        enum Rel { Ge, Gt, Le, Lt, Eq, Ne } rel;
        FastRational value;
    };

    // The bound on its sum that a key gives when it holds (or not); sign
    // takes the key's terms to the sum's.
    static Bound boundOf(LinearKey const& k, int sign, bool holds) {
        FastRational const c = sign > 0 ? -k.constant : k.constant;
        if (k.equality) return Bound{holds ? Bound::Eq : Bound::Ne, c};
        if (sign > 0) return Bound{holds ? Bound::Ge : Bound::Lt, c};
        return Bound{holds ? Bound::Le : Bound::Gt, c};
    }

    // Whether some value (an integer when integral) meets all the bounds.
    static bool satisfiable(std::vector<Bound> const& bounds, bool integral) {
        bool hasLow = false, hasHigh = false, hasEqual = false, lowStrict = false, highStrict = false;
        FastRational low, high, equal;
        std::vector<FastRational> excluded;
        for (Bound const& b : bounds) {
            bool const strict = b.rel == Bound::Gt || b.rel == Bound::Lt;
            if (b.rel == Bound::Eq) {
                if (hasEqual && equal != b.value) return false;
                hasEqual = true;
                equal = b.value;
            } else if (b.rel == Bound::Ne) {
                excluded.push_back(b.value);
            } else if (b.rel == Bound::Ge || b.rel == Bound::Gt) {
                if (!hasLow || b.value > low || (b.value == low && strict)) {
                    hasLow = true;
                    low = b.value;
                    lowStrict = strict;
                }
            } else if (!hasHigh || b.value < high || (b.value == high && strict)) {
                hasHigh = true;
                high = b.value;
                highStrict = strict;
            }
        }
        if (integral) {
            if (hasEqual && !equal.isInteger()) return false;
            if (hasLow) low = lowStrict ? low.floor() + 1 : low.ceil();
            if (hasHigh) high = highStrict ? high.ceil() - 1 : high.floor();
            lowStrict = highStrict = false;
        }
        auto inside = [&](FastRational const& v) {
            bool const aboveLow = !hasLow || v > low || (v == low && !lowStrict);
            bool const belowHigh = !hasHigh || v < high || (v == high && !highStrict);
            return aboveLow && belowHigh && std::find(excluded.begin(), excluded.end(), v) == excluded.end();
        };
        if (hasEqual) return inside(equal);
        if (!hasLow || !hasHigh) return true; // infinitely many values
        if (low > high) return false;
        if (low == high) return inside(low);
        if (!integral) return true; // infinitely many values between
        // The integers from low to high, fewer than the excluded ones and one.
        if (high - low >= FastRational(static_cast<int64_t>(excluded.size()))) return true;
        for (FastRational v = low; v <= high; v += 1)
            if (inside(v)) return true;
        return false;
    }

    // A sum that is one modulo by a numeral k lies in [0, |k| - 1]; one
    // that is x - k (x div k), k > 0, (or its negation) too.
    void remainderRange(LinearForm const& form, std::vector<Bound>& bounds) const {
        auto const& terms = form.second;
        if (terms.size() == 1 && terms[0].second.isOne() && arith->isMod(symOf(terms[0].first))) {
            std::vector<Img> const args = argsOf(terms[0].first);
            if (args.size() != 2 || !isNumeral(args[1]) || numValue(args[1]).isZero()) return;
            FastRational const k = numValue(args[1]);
            bounds.push_back(Bound{Bound::Ge, 0});
            bounds.push_back(Bound{Bound::Le, (k.sign() < 0 ? -k : k) - 1});
            return;
        }
        if (terms.size() != 2) return;
        for (int q = 0; q < 2; q++) {
            auto const& [quotient, c] = terms[q];
            auto const& [x, sign] = terms[1 - q];
            if (!arith->isIntDiv(symOf(quotient)) || (sign != 1 && sign != -1)) continue;
            std::vector<Img> const args = argsOf(quotient);
            if (args.size() != 2 || args[0] != x || !isNumeral(args[1]) || numValue(args[1]).sign() <= 0) continue;
            FastRational const k = numValue(args[1]);
            if (c != -sign * k) continue;
            // The sum is sign * (x mod k).
            bool const positive = sign.sign() > 0;
            bounds.push_back(Bound{Bound::Ge, positive ? FastRational(0) : FastRational(1) - k});
            bounds.push_back(Bound{Bound::Le, positive ? k - 1 : FastRational(0)});
            return;
        }
    }

    // The value the connectives give under every assignment of the atoms
    // that have none (a tautology over them, say), or undefined; at most
    // eight such atoms and 512 connectives are tried. An assignment that
    // leaves a sum no value, with the bounds the search's atoms put on it,
    // is no case.
    lbool everyCase(Img root) {
        constexpr std::size_t maxOpen = 8, maxConnectives = 512;
        auto connective = [this](Img a) {
            if (!isBool(a) || isTrue(a) || isFalse(a)) return false;
            std::vector<Img> const args = argsOf(a);
            if (args.empty() || !logic.isBooleanOperator(symOf(a))) return false;
            for (Img c : args)
                if (!isBool(c)) return false;
            return true;
        };
        std::unordered_map<Img, std::size_t> slot; // image -> its entry in values
        std::vector<lbool> values;
        std::vector<std::size_t> open; // entries of atoms without a value
        std::vector<Img> openImages;   // the atoms
        struct Gate {
            std::size_t at; // its entry
            SymRef f;
            std::vector<std::size_t> args; // their entries
        };
        std::vector<Gate> gates; // arguments first
        auto seen = [&](Img a) { return slot.count(a) != 0; };
        auto enter = [&](Img a) {
            if (connective(a)) return Step::Descend;
            slot.emplace(a, values.size());
            values.push_back(leafValue(a));
            if (values.back() == l_Undef) {
                open.push_back(values.size() - 1);
                openImages.push_back(a);
            }
            return open.size() > maxOpen ? Step::Stop : Step::Done;
        };
        auto leave = [&](Img a) {
            std::vector<std::size_t> args;
            for (Img c : argsOf(a)) args.push_back(slot.at(c));
            slot.emplace(a, values.size());
            values.push_back(l_Undef);
            gates.push_back(Gate{values.size() - 1, symOf(a), std::move(args)});
            return gates.size() <= maxConnectives;
        };
        if (!walkArgumentsFirst(root, seen, enter, leave)) return l_Undef;
        // With no open atom the connectives are evaluated once: an existing
        // one, which the search left without value, may have atoms whose
        // value only their linear form gives.
        // Open comparisons over one sum, with the bounds that the search's
        // atoms over it give.
        struct Sum {
            bool integral;
            std::vector<Bound> fixed;
            std::vector<std::pair<std::size_t, int>> members; // (k of open[k], sign)
            std::vector<std::pair<LinearKey, bool>> keys;     // per member: key, negated
        };
        std::map<LinearForm, Sum> sums;
        for (std::size_t k = 0; k < open.size(); k++) {
            LinearKey key;
            bool negated = false, holds = false;
            if (linearKey(openImages[k], key, negated, holds) != KeyKind::Key) continue;
            bool const integral = isIntegral(openImages[k]);
            auto [form, sign] = sumOf(key, integral);
            auto const found = sums.find(form);
            if (found == sums.end()) {
                refreshIndex();
                Sum sum{integral, {}, {}, {}};
                auto const atoms = index.bySum.find(form);
                if (atoms != index.bySum.end())
                    for (PTRef t : atoms->second) {
                        lbool const v = termValue(t);
                        LinearKey k2;
                        bool n2 = false, h2 = false;
                        if (v == l_Undef || linearKey(of(t), k2, n2, h2) != KeyKind::Key) continue;
                        sum.fixed.push_back(boundOf(k2, sumOf(k2, integral).second, v == l_True));
                    }
                remainderRange(form, sum.fixed);
                if (!satisfiable(sum.fixed, integral)) return l_Undef;
                sums.emplace(form, std::move(sum));
            }
            Sum& sum = sums.at(form);
            sum.members.emplace_back(k, sign);
            sum.keys.emplace_back(std::move(key), negated);
        }
        auto possible = [&]() {
            std::vector<Bound> bounds;
            for (auto const& [form, sum] : sums) {
                bounds = sum.fixed;
                for (std::size_t m = 0; m < sum.members.size(); m++) {
                    bool const holds = (values[open[sum.members[m].first]] == l_True) != sum.keys[m].second;
                    bounds.push_back(boundOf(sum.keys[m].first, sum.members[m].second, holds));
                }
                if (!satisfiable(bounds, sum.integral)) return false;
            }
            return true;
        };
        std::size_t const result = slot.at(root);
        lbool common = l_Undef;
        vec<lbool> in;
        for (uint32_t mask = 0; mask < (uint32_t{1} << open.size()); mask++) {
            for (std::size_t k = 0; k < open.size(); k++) values[open[k]] = (mask >> k & 1) != 0 ? l_True : l_False;
            if (!possible()) continue;
            for (Gate const& g : gates) {
                in.clear();
                for (std::size_t c : g.args) in.push(values[c]);
                values[g.at] = connectiveValue(logic, g.f, in);
            }
            lbool const v = values[result];
            if (v == l_Undef || (common != l_Undef && v != common)) return l_Undef;
            common = v;
        }
        return common;
    }

    std::unordered_map<PTRef, Img, PTRefHash> substitutedImages;
};

} // namespace

lbool MainSolver::getRewrittenTermValue(PTRef t) const {
    requireUsable();
    if (t == PTRef::Undef) return l_Undef;
    logic.checkTerm(t, "getRewrittenTermValue");
    if (logic.getSortRef(t) != logic.getSort_bool()) return l_Undef;
    if (!linearAtoms) linearAtoms = std::make_shared<LinearAtomIndex>();
    SubstitutedValue value(
        logic, preprocessor.getLearntSubstitutions(), [this](PTRef a) { return getTermValue(a); }, *linearAtoms,
        *termMapper, checkCount);
    return value.valueOf(t);
}

} // namespace tallisk
