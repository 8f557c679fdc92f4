// The folding constructors of arithmetic terms: sums, products, negation,
// real division, integer division and modulo, and the rebuild dispatcher.
// Every result is in the canonical linear shape described in ArithLogic.h
// when the arguments are.
#include "arith/ArithLogic.h"

#include "foundation/Exceptions.h"
#include "foundation/Sort.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace tallisk {

namespace {

// Folding of the numeral arguments of one operation; the operation-specific
// clean-up runs on a list that holds at most one numeral.
class SimplifyConst {
protected:
    ArithLogic& l;

public:
    explicit SimplifyConst(ArithLogic& logic) : l(logic) {}
    virtual ~SimplifyConst() = default;
    virtual void combine(FastRational& acc, FastRational const& v) const = 0;
    virtual FastRational identity() const = 0;
    virtual void finish(SymRef s, vec<PTRef> const& args, SymRef& sNew, vec<PTRef>& argsNew) const = 0;

    void simplify(SymRef s, vec<PTRef> const& args, SymRef& sNew, vec<PTRef>& argsNew) const {
        int firstConst = -1;
        int nConst = 0;
        for (int i = 0; i < args.size(); i++) {
            if (l.isConstant(args[i])) {
                if (firstConst < 0) firstConst = i;
                nConst++;
            }
        }
        argsNew.clear();
        if (nConst == 0) {
            sNew = s;
            args.copyTo(argsNew);
        } else if (nConst == 1) {
            finish(s, args, sNew, argsNew);
        } else {
            FastRational acc = l.getNumConst(args[firstConst]);
            vec<PTRef> rest;
            for (int i = 0; i < args.size(); i++) {
                if (!l.isConstant(args[i]))
                    rest.push(args[i]);
                else if (i != firstConst)
                    combine(acc, l.getNumConst(args[i]));
            }
            rest.push(l.mkConst(l.getSortRef(args[firstConst]), acc));
            finish(s, rest, sNew, argsNew);
        }
        if (argsNew.size() == 1 && (l.isPlus(sNew) || l.isTimes(sNew))) {
            PTRef const only = argsNew[0];
            sNew = l.getSymRef(only);
            argsNew.clear();
            for (PTRef a : l.getPterm(only)) argsNew.push(a);
        }
    }

protected:
    // The result is the term t itself.
    void becomeTerm(PTRef t, SymRef& sNew, vec<PTRef>& argsNew) const {
        sNew = l.getSymRef(t);
        argsNew.clear();
        for (PTRef a : l.getPterm(t)) argsNew.push(a);
    }
};

class SimplifyConstSum : public SimplifyConst {
public:
    using SimplifyConst::SimplifyConst;
    void combine(FastRational& acc, FastRational const& v) const override { acc += v; }
    FastRational identity() const override { return FastRational(0); }
    void finish(SymRef s, vec<PTRef> const& args, SymRef& sNew, vec<PTRef>& argsNew) const override {
        argsNew.clear();
        for (PTRef a : args)
            if (!l.isZero(a)) argsNew.push(a);
        if (argsNew.size() == 0)
            sNew = l.getSymRef(l.getZeroForSort(l.getSortRef(s)));
        else
            sNew = s;
    }
};

class SimplifyConstTimes : public SimplifyConst {
public:
    using SimplifyConst::SimplifyConst;
    void combine(FastRational& acc, FastRational const& v) const override { acc *= v; }
    FastRational identity() const override { return FastRational(1); }
    void finish(SymRef s, vec<PTRef> const& args, SymRef& sNew, vec<PTRef>& argsNew) const override {
        SRef const sort = l.getSortRef(s);
        argsNew.clear();
        PTRef coefficient = PTRef::Undef;
        PTRef factorSum = PTRef::Undef;
        for (PTRef a : args) {
            if (l.isZero(a)) {
                sNew = l.getSymRef(l.getZeroForSort(sort));
                argsNew.clear();
                return;
            }
            if (l.isOne(a)) continue;
            if (l.isPlus(a)) {
                if (factorSum == PTRef::Undef)
                    factorSum = a;
                else
                    argsNew.push(a); // a second sum: refused later as non-linear
            } else if (l.isConstant(a)) {
                coefficient = a;
            } else {
                argsNew.push(a);
            }
        }
        if (coefficient != PTRef::Undef && factorSum != PTRef::Undef) {
            // Copy first: making terms may move the term store.
            vec<PTRef> distributed;
            for (PTRef summand : l.getPterm(factorSum)) distributed.push(summand);
            for (PTRef& summand : distributed) summand = l.mkTimes(coefficient, summand);
            argsNew.push(l.mkPlus(std::move(distributed)));
        } else if (coefficient != PTRef::Undef) {
            argsNew.push(coefficient);
        } else if (factorSum != PTRef::Undef) {
            argsNew.push(factorSum);
        }
        sNew = argsNew.size() == 0 ? l.getSymRef(l.getOneForSort(sort)) : s;
    }
};

class SimplifyConstDiv : public SimplifyConst {
public:
    using SimplifyConst::SimplifyConst;
    void combine(FastRational& acc, FastRational const& v) const override { acc /= v; }
    FastRational identity() const override { return FastRational(1); }
    void finish(SymRef s, vec<PTRef> const& args, SymRef& sNew, vec<PTRef>& argsNew) const override {
        if (args.size() == 1 || l.isOne(args[args.size() - 1])) {
            becomeTerm(args[0], sNew, argsNew);
        } else if (l.isZero(args[0])) {
            becomeTerm(args[0], sNew, argsNew);
        } else {
            sNew = s;
            args.copyTo(argsNew);
        }
    }
};

// The divisor of a division or modulo is zero (by value, so no spelling of
// zero slips through).
bool isZeroValue(ArithLogic const& l, PTRef t) { return l.isNumConst(t) && l.getNumConst(t).isZero(); }

// The quotient of Euclidean division: floor for a positive divisor, ceiling
// for a negative one, so that 0 <= a - b*q < |b|.
FastRational euclideanQuotient(FastRational const& a, FastRational const& b) {
    FastRational const q = a / b;
    return b.sign() > 0 ? q.floor() : q.ceil();
}

} // namespace

namespace {

// The common sort of args; refuses mixed and non-numeric sorts.
SRef checkedNumericSort(ArithLogic const& l, vec<PTRef> const& args, SRef fallback) {
    if (args.size() == 0) return fallback;
    SRef const s = l.getSortRef(args[0]);
    for (PTRef a : args)
        if (l.getSortRef(a) != s) throw ApiException("Argument sorts disagree");
    if (!l.isSortNum(s)) throw ApiException("Arithmetic operation on a term of sort " + l.printSort(s));
    return s;
}

} // namespace

// Distinct summands under that total order have exactly one sorted order,
// so the sum is built in it without mkFun sorting again.
PTRef ArithLogic::mkSumOfKeyed(SymRef plus) {
    std::vector<std::pair<uint64_t, PTRef>>& keyed = sumScratch.keyed;
    sortByKey(keyed, sumScratch.merged);
    vec<PTRef>& sorted = sumScratch.args;
    sorted.clear();
    sorted.capacity(static_cast<int>(keyed.size()));
    for (auto const& k : keyed) sorted.push(k.second);
    return mkSmallFun(plus, sorted.begin(), sorted.size());
}

PTRef ArithLogic::mkSortedSum(SymRef plus, vec<PTRef> const& summands) {
    std::vector<std::pair<uint64_t, PTRef>>& keyed = sumScratch.keyed;
    keyed.clear();
    for (PTRef s : summands) keyed.emplace_back(sumKey(s), s);
    return mkSumOfKeyed(plus);
}

bool ArithLogic::isPlainLinearFactor(PTRef a) const {
    if (isNumConst(a) || isNumVarLike(a)) return true;
    if (!isTimes(a)) return false;
    Pterm const& p = getPterm(a);
    if (p.size() != 2) return false;
    int const c = isNumConst(p[0]) ? 0 : isNumConst(p[1]) ? 1 : -1;
    return c >= 0 && !isZero(p[c]) && !isOne(p[c]) && isNumVarLike(p[1 - c]);
}

void ArithLogic::rememberSum(PTRef sum) {
    Pterm const& p = getPterm(sum);
    if (p.size() < knownSumMinSize) return;
    int numeralAt = -1;
    for (int i = 0; i < p.size(); i++) {
        PTRef const a = p[i];
        if (!isPlainLinearFactor(a)) return;
        if (isNumConst(a)) {
            if (numeralAt >= 0 || isZero(a)) return;
            numeralAt = i;
        }
    }
    knownSlot(sum) = KnownSum{sum, numeralAt};
}

PTRef ArithLogic::mkPlusExtending(SymRef plus, SRef sort, vec<PTRef> const& pieces, PTRef s, int numeralAt) {
    // What the general path below does with these summands: the summands
    // of s have pairwise different variable parts and stand in termSort
    // order, and so do the pieces, so a variable part repeats at most once
    // and the result is s with a few summands replaced, dropped or put in
    // at their places. The terms made on the way (a folded numeral, then a
    // merged coefficient and its product for each repeated variable part in
    // ascending order, the order of either argument) are made in the
    // general path's order.
    // The first position whose summand's key is at least key's.
    auto lowerBound = [this, s](uint32_t key) {
        int lo = 0, hi = getPterm(s).size();
        while (lo < hi) {
            int const mid = (lo + hi) / 2;
            if (sumVarPart(getPterm(s)[mid]).x < key)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    };
    int const n = getPterm(s).size();
    std::vector<ExtendEdit>& edits = extendEdits;
    edits.clear();
    int pieceNumeral = -1;
    for (int i = 0; i < pieces.size(); i++)
        if (isNumConst(pieces[i])) pieceNumeral = i;
    if (pieceNumeral >= 0) {
        PTRef const a = pieces[pieceNumeral];
        if (numeralAt >= 0) {
            FastRational acc = getNumConst(a);
            acc += getNumConst(getPterm(s)[numeralAt]);
            PTRef const folded = mkConst(sort, acc);
            edits.push_back(ExtendEdit{numeralAt, true, PTRef::Undef});
            if (!isZero(folded)) edits.push_back(ExtendEdit{lowerBound(folded.x), false, folded});
        } else if (!isZero(a)) {
            edits.push_back(ExtendEdit{lowerBound(a.x), false, a});
        }
    }
    for (int i = 0; i < pieces.size(); i++) {
        if (i == pieceNumeral) continue;
        PTRef const a = pieces[i];
        auto const [v, c] = splitTermToVarAndConst(a);
        int const at = lowerBound(v.x);
        PTRef const there = at < n ? getPterm(s)[at] : PTRef::Undef;
        // Split once: the summands of s are linear factors, so the variable
        // of a non-numeral one is its variable part.
        auto const [thereVar, thereCoef] = there != PTRef::Undef && !isNumConst(there)
                                               ? splitTermToVarAndConst(there)
                                               : std::pair<PTRef, PTRef>{PTRef::Undef, PTRef::Undef};
        if (thereVar == v) {
            FastRational value = getNumConst(c);
            value += getNumConst(thereCoef);
            PTRef const coef = mkConst(sort, value);
            PTRef const merged = isZero(coef) ? PTRef::Undef : isOne(coef) ? v : mkFun(getTimesForSort(sort), coef, v);
            edits.push_back(ExtendEdit{at, true, merged});
        } else {
            edits.push_back(ExtendEdit{at, false, a});
        }
    }
    // By position; at one position the summands put in come in key order
    // (they are different from every summand of s and from each other), and
    // the replacement of the summand there last.
    std::sort(edits.begin(), edits.end(), [this](ExtendEdit const& x, ExtendEdit const& y) {
        if (x.at != y.at) return x.at < y.at;
        if (x.replaces != y.replaces) return y.replaces;
        return !x.replaces && sumVarPart(x.term).x < sumVarPart(y.term).x;
    });
    // Terms may have been made: the record of s is read again.
    vec<PTRef>& out = extendScratch;
    out.clear();
    out.capacity(n + pieces.size());
    int outNumeral = -1; // where the numeral summand lands
    Pterm const& p = getPterm(s);
    // The summands of s between edited positions go over as runs.
    int i = 0; // the first summand of s not yet passed
    auto copyTo = [&](int end) {
        if (numeralAt >= i && numeralAt < end) outNumeral = out.size() + (numeralAt - i);
        for (; i < end; i++) out.push(p[i]);
    };
    for (std::size_t e = 0; e < edits.size();) {
        int const at = edits[e].at;
        copyTo(at);
        bool replaced = false;
        for (; e < edits.size() && edits[e].at == at; e++) {
            ExtendEdit const& ed = edits[e];
            if (ed.replaces) replaced = true;
            if (ed.term == PTRef::Undef) continue;
            if (isNumConst(ed.term)) outNumeral = out.size();
            out.push(ed.term);
        }
        if (at < n) {
            if (!replaced) {
                if (at == numeralAt) outNumeral = out.size();
                out.push(p[at]);
            }
            i = at + 1;
        }
    }
    copyTo(n);
    if (out.size() == 0) return getZeroForSort(sort); // everything cancelled
    if (out.size() == 1) return out[0];
    // The other summands are those of s, a sum made before.
    std::vector<PTRef>& added = extendAdded;
    added.clear();
    for (ExtendEdit const& ed : edits)
        if (ed.term != PTRef::Undef) added.push_back(ed.term);
    PTRef const r = mkSmallFunAdding(plus, out.begin(), out.size(), added.data(), static_cast<int>(added.size()));
    // Made of s's summands and linear factors: r needs no check.
    if (out.size() >= knownSumMinSize) knownSlot(r) = KnownSum{r, outNumeral};
    return r;
}

bool ArithLogic::plainSummands(PTRef a, vec<PTRef>& out) const {
    out.clear();
    if (!isPlus(a)) {
        if (!isPlainLinearFactor(a)) return false;
        out.push(a);
        return true;
    }
    Pterm const& p = getPterm(a);
    if (p.size() > 16) return false; // one search per summand pays for few
    bool numeral = false;
    uint32_t last = 0;
    for (int i = 0; i < p.size(); i++) {
        PTRef const t = p[i];
        if (!isPlainLinearFactor(t)) return false;
        bool const isNum = isNumConst(t);
        if (isNum && (numeral || isZero(t))) return false;
        numeral = numeral || isNum;
        uint32_t const key = sumVarPart(t).x;
        if (i > 0 && key <= last) return false;
        last = key;
        out.push(t);
    }
    return true;
}

PTRef ArithLogic::mkPlusOfTwo(SymRef plus, SRef sort, PTRef x, PTRef y) {
    // What the general path below gives for two linear factors, case by
    // case; the terms it makes (a folded numeral, a merged coefficient and
    // its product) are made here too.
    bool const cx = isNumConst(x);
    bool const cy = isNumConst(y);
    if (cx && cy) {
        FastRational acc = getNumConst(x);
        acc += getNumConst(y);
        return mkConst(sort, acc); // 0 is the sort's zero
    }
    if (cx && isZero(x)) return y;
    if (cy && isZero(y)) return x;
    if (!cx && !cy) {
        auto const [vx, kx] = splitTermToVarAndConst(x);
        auto const [vy, ky] = splitTermToVarAndConst(y);
        if (vx == vy) {
            FastRational value = getNumConst(kx);
            value += getNumConst(ky);
            PTRef const coef = mkConst(sort, value);
            if (isZero(coef)) return getZeroForSort(sort);
            if (isOne(coef)) return vx;
            return mkFun(getTimesForSort(sort), coef, vx);
        }
    }
    PTRef pair[2] = {x, y};
    if (sumKey(y) < sumKey(x)) std::swap(pair[0], pair[1]);
    return mkSmallFun(plus, pair, 2);
}

PTRef ArithLogic::mkPlus(vec<PTRef>&& args) {
    checkTerms(args, "mkPlus");
    SRef const sort = checkedNumericSort(*this, args, sort_REAL);
    SymRef const plus = getPlusForSort(sort);

    if (args.size() == 2) {
        // The larger of two known sums is extended by the other.
        int const big = isPlus(args[0]) && isPlus(args[1]) && getPterm(args[0]).size() < getPterm(args[1]).size();
        for (int i : {big, 1 - big}) {
            PTRef const s = args[i];
            KnownSum const& known = knownSlot(s);
            if (known.sum != s || getSymRef(s) != plus) continue;
            if (plainSummands(args[1 - i], pieceScratch))
                return mkPlusExtending(plus, sort, pieceScratch, s, known.numeralAt);
            break;
        }
    }

    if (args.size() == 2 && !isPlus(args[0]) && !isPlus(args[1]) && isPlainLinearFactor(args[0]) &&
        isPlainLinearFactor(args[1]))
        return mkPlusOfTwo(plus, sort, args[0], args[1]);

    // The summands, flattened one level, with the numerals folded into one
    // last numeral (the numerals' own fold, written out for sums). The
    // scratch vectors keep their memory from call to call: a sum is built
    // at every level of a nested sum, so allocation would cost more than
    // the work.
    vec<PTRef>& flat = plusScratch.flat;
    flat.clear();
    int total = 0;
    for (PTRef a : args) total += isPlus(a) ? getPterm(a).size() : 1;
    flat.capacity(total);
    int firstConst = -1;
    int nConst = 0;
    auto add = [&](PTRef t) {
        if (isConstant(t)) {
            if (firstConst < 0) firstConst = flat.size();
            nConst++;
        }
        flat.push(t);
    };
    for (PTRef a : args) {
        if (isPlus(a))
            for (PTRef b : getPterm(a)) add(b);
        else
            add(a);
    }
    if (nConst >= 2) {
        FastRational acc = getNumConst(flat[firstConst]);
        SRef const constSort = getSortRef(flat[firstConst]);
        int j = 0;
        for (int i = 0; i < flat.size(); i++) {
            PTRef const t = flat[i];
            if (!isConstant(t))
                flat[j++] = t;
            else if (i != firstConst)
                acc += getNumConst(t);
        }
        flat.shrink(flat.size() - j);
        flat.push(mkConst(constSort, acc));
    }
    if (nConst >= 1) {
        // Only the one numeral left can be 0.
        int j = 0;
        for (int i = 0; i < flat.size(); i++)
            if (!isZero(flat[i])) flat[j++] = flat[i];
        flat.shrink(flat.size() - j);
        if (flat.size() == 0) return mkFun(getSymRef(getZeroForSort(getSortRef(plus))), vec<PTRef>());
    }
    if (flat.size() == 1) return flat[0]; // a single summand is the term itself

    // Entries in first-occurrence order (the order in which new coefficients
    // and products are made); repeated variable parts are found by sorting
    // positions by variable, not through a hash map.
    int const n = flat.size();
    std::vector<PlusEntry>& entries = plusScratch.entries;
    std::vector<std::pair<uint32_t, int>>& byVar = plusScratch.byVar; // (variable part, position)
    std::vector<char>& dropped = plusScratch.dropped;
    entries.clear();
    byVar.clear();
    dropped.assign(static_cast<std::size_t>(n), 0);
    bool repeated = false;
    for (int i = 0; i < n; i++) {
        auto const [v, c] = splitTermToVarAndConst(flat[i]);
        entries.push_back(PlusEntry{v, c, FastRational(0), false, v == flat[i]});
        if (!byVar.empty() && v.x <= byVar.back().first) repeated = true;
        byVar.emplace_back(v.x, i);
    }
    // Variable parts in ascending order (a canonical summand list) cannot
    // repeat.
    if (repeated) {
        sortByKey(byVar, plusScratch.merged);
        for (std::size_t g = 0; g < byVar.size();) {
            std::size_t h = g + 1;
            while (h < byVar.size() && byVar[h].first == byVar[g].first) h++;
            if (h - g > 1) {
                // Positions ascend within the group: the first one keeps the sum.
                PlusEntry& e = entries[static_cast<std::size_t>(byVar[g].second)];
                e.value = getNumConst(e.coefficient);
                e.merged = true;
                for (std::size_t k = g + 1; k < h; k++) {
                    int const at = byVar[k].second;
                    e.value += getNumConst(entries[static_cast<std::size_t>(at)].coefficient);
                    dropped[static_cast<std::size_t>(at)] = 1;
                }
            }
            g = h;
        }
    }

    // The summands go straight into the keyed list of the sum: the variable
    // parts found above are their keys, so no summand is split again.
    std::vector<std::pair<uint64_t, PTRef>>& keyed = sumScratch.keyed;
    keyed.clear();
    SymRef const times = getTimesForSort(sort);
    for (int i = 0; i < n; i++) {
        if (dropped[static_cast<std::size_t>(i)]) continue;
        PlusEntry const& e = entries[static_cast<std::size_t>(i)];
        PTRef const coef = e.merged ? mkConst(sort, e.value) : e.coefficient;
        if (isZero(coef)) continue;
        PTRef summand;
        uint64_t key;
        if (e.var == PTRef::Undef) {
            summand = coef; // a numeral (never a product)
            key = (static_cast<uint64_t>(summand.x) << 32) | summand.x;
        } else if (isOne(coef)) {
            summand = e.var;
            key = e.plain ? (static_cast<uint64_t>(summand.x) << 32) | summand.x : sumKey(summand);
        } else if (!e.merged && isOrderedProduct(flat[i])) {
            // The product itself: mkFun of its two parts would find it.
            summand = flat[i];
            key = (static_cast<uint64_t>(e.var.x) << 32) | summand.x;
        } else {
            summand = mkFun(times, coef, e.var);
            key = sumKey(summand);
        }
        keyed.emplace_back(key, summand);
    }
    if (keyed.empty()) return getZeroForSort(sort);
    if (keyed.size() == 1) return keyed[0].second;
    PTRef const r = mkSumOfKeyed(plus);
    rememberSum(r);
    return r;
}

PTRef ArithLogic::mkMinus(vec<PTRef>&& args) {
    checkTerms(args, "mkMinus");
    if (args.size() == 1) return mkNeg(args[0]);
    for (int i = 1; i < args.size(); i++) args[i] = mkNeg(args[i]);
    return mkPlus(std::move(args));
}

PTRef ArithLogic::mkNeg(PTRef t) {
    checkTerm(t, "mkNeg");
    SymRef const f = getSymRef(t);
    if (isPlus(f)) {
        // A sum is negated once for each of its uses (every pair of an
        // expanded distinct, say): the last result of a slot is kept. The
        // negation is made of existing terms after its first build, so a
        // hit returns what the work would find.
        NegatedSum& slot = negatedSums[t.x & (negatedSums.size() - 1)];
        if (slot.sum == t) return slot.negation;
        KnownSum const known = knownSlot(t);
        vec<PTRef> negated;
        for (PTRef a : getPterm(t)) negated.push(a);
        for (PTRef& a : negated) a = mkNeg(a);
        // The variable parts stay, only a negated numeral may move.
        PTRef const r = mkSortedSum(f, negated);
        negatedSums[t.x & (negatedSums.size() - 1)] = NegatedSum{t, r};
        if (known.sum == t) {
            // The negation of linear factors is linear factors; only the
            // numeral's place is to be found (in the sorted summands).
            int at = -1;
            if (known.numeralAt >= 0) {
                PTRef const numeral = negated[known.numeralAt];
                for (std::size_t i = 0; i < sumScratch.keyed.size() && at < 0; i++)
                    if (sumScratch.keyed[i].second == numeral) at = static_cast<int>(i);
            }
            knownSlot(r) = KnownSum{r, at};
        }
        return r;
    }
    // A hit returns what the work would find: the negation and the terms it
    // is made of exist since its first build.
    NegatedSum const& slot = negatedTermSlot(t);
    if (slot.sum == t) return slot.negation;
    PTRef const r = mkNegOfFactor(t);
    negatedTermSlot(t) = NegatedSum{t, r};
    return r;
}

PTRef ArithLogic::mkNegOfFactor(PTRef t) {
    if (isNumConst(t)) return mkConst(getSortRef(t), -getNumConst(t));
    SymRef const f = getSymRef(t);
    if (isTimes(f)) {
        auto const [v, c] = splitTermToVarAndConst(t);
        if (isMinusOne(c)) return v;
        return mkFun(f, v, mkNeg(c));
    }
    if (yieldsSortNum(f)) return mkFun(getTimesForSort(getSortRef(f)), t, getMinusOneForSort(getSortRef(f)));
    throw InternalException("Failed attempt to negate a term");
}

PTRef ArithLogic::mkTimes(vec<PTRef>&& args) {
    checkTerms(args, "mkTimes");
    // An empty product is the neutral element, as the empty sum is 0.
    SRef const sort = checkedNumericSort(*this, args, sort_REAL);
    if (args.size() == 0) return getOneForSort(sort);
    SymRef const times = getTimesForSort(sort);
    if (args.size() == 2) {
        PTRef const minusOne = getMinusOneForSort(sort);
        if (args[0] == minusOne) return mkNeg(args[1]);
        if (args[1] == minusOne) return mkNeg(args[0]);
    }

    vec<PTRef> flat;
    for (PTRef a : args) {
        if (isTimes(a))
            for (PTRef b : getPterm(a)) flat.push(b);
        else
            flat.push(a);
    }

    SymRef sNew;
    vec<PTRef> argsNew;
    SimplifyConstTimes(*this).simplify(times, flat, sNew, argsNew);
    PTRef const t = mkFun(sNew, std::move(argsNew));
    if (!(isNumTerm(t) || isPlus(t) || isUF(t) || isIte(t))) throw LANonLinearException(pp(t));
    return t;
}

PTRef ArithLogic::normalizeMul(PTRef t) {
    auto const [v, c] = splitTermToVarAndConst(t);
    if (getNumConst(c).sign() >= 0) return v;
    return mkNeg(v);
}

PTRef ArithLogic::mkRealDiv(vec<PTRef>&& args) {
    checkTerms(args, "mkRealDiv");
    if (args.size() == 0) throw ApiException("Division operation requires exactly 2 arguments");
    if (getSortRef(args[0]) != sort_REAL) throw ApiException("Expected real sort");
    if (args.size() != 2) throw ApiException("Division operation requires exactly 2 arguments");
    PTRef const divisor = args[1];
    if (!yieldsSortNum(divisor)) throw ApiException("Expected real sort");
    if (isZeroValue(*this, divisor)) throw ArithDivisionByZeroException();
    if (!isConstant(divisor))
        throw LANonLinearException("Only division by constant is permitted in linear arithmetic!");

    SymRef sNew;
    vec<PTRef> argsNew;
    SimplifyConstDiv(*this).simplify(sym_Real_DIV, args, sNew, argsNew);
    if (sNew != sym_Real_DIV) return mkFun(sNew, std::move(argsNew));
    if (!row().hasReals) throw ApiException("Create Real constant in non-real logic");
    argsNew[1] = mkConst(sort_REAL, getNumConst(argsNew[1]).inverse());
    return mkTimes(std::move(argsNew));
}

PTRef ArithLogic::mkIntDiv(vec<PTRef>&& args) {
    checkTerms(args, "mkIntDiv");
    if (args.size() > 0 && getSortRef(args[0]) != sort_INT) throw ApiException("Expected integral sort");
    if (args.size() < 2) throw ApiException("Division operation requires exactly 2 arguments");
    if (args.size() > 2) {
        // div is left-associative: (div a b c) is (div (div a b) c), and
        // every divisor gets its checks.
        PTRef acc = args[0];
        for (int i = 1; i < args.size(); i++) acc = mkIntDiv(acc, args[i]);
        return acc;
    }
    PTRef const a = args[0];
    PTRef const b = args[1];
    if (!isNumConst(b)) throw LANonLinearException("Divisor must be constant in linear logic");
    if (isZeroValue(*this, b)) throw ArithDivisionByZeroException();
    if (isOne(b)) return a;
    if (isMinusOne(b)) return mkNeg(a);
    if (isConstant(a)) {
        FastRational const q = euclideanQuotient(getNumConst(a), getNumConst(b));
        if (!hasIntegers()) throw ApiException("Create Int constant in non-integral logic");
        return mkConst(sort_INT, q);
    }
    return mkFun(sym_Int_DIV, std::move(args));
}

PTRef ArithLogic::mkMod(vec<PTRef>&& args) {
    checkTerms(args, "mkMod");
    if (args.size() != 2) throw ApiException("Modulo needs exactly two arguments");
    PTRef const a = args[0];
    PTRef const b = args[1];
    if (getSortRef(a) != sort_INT) throw ApiException("Expected integral sort");
    if (!isNumConst(b)) throw ApiException("Divisor must be constant in linear logic");
    if (isZeroValue(*this, b)) throw ArithDivisionByZeroException();
    if (isOne(b) || isMinusOne(b)) return term_Int_ZERO;
    if (isConstant(a)) {
        FastRational const& va = getNumConst(a);
        FastRational const& vb = getNumConst(b);
        FastRational const r = va - vb * euclideanQuotient(va, vb);
        if (!hasIntegers()) throw ApiException("Create Int constant in non-integral logic");
        return mkConst(sort_INT, r);
    }
    return mkFun(sym_Int_MOD, vec<PTRef>{a, b});
}

PTRef ArithLogic::insertTerm(SymRef f, vec<PTRef>&& args) {
    if (isNeg(f)) {
        if (args.size() != 1) throw ApiException(e_argnum_mismatch);
        return mkNeg(args[0]);
    }
    if (isMinus(f)) return mkMinus(std::move(args));
    if (isPlus(f)) return mkPlus(std::move(args));
    if (isTimes(f)) return mkTimes(std::move(args));
    if (isRealDiv(f)) return mkRealDiv(std::move(args));
    if (isLeq(f)) return mkLeq(args);
    if (isLt(f)) return mkLt(args);
    if (isGeq(f)) return mkGeq(args);
    if (isGt(f)) return mkGt(args);
    if (isMod(f)) return mkMod(std::move(args));
    if (isIntDiv(f)) return mkIntDiv(std::move(args));
    if (args.size() > 2 && isDisequality(f)) return mkNumDistinct(std::move(args));
    return Logic::insertTerm(f, std::move(args));
}

} // namespace tallisk
