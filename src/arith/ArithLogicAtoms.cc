// Arithmetic comparisons and equalities in normal form.
//
// Every inequality is stored as (<= c t): c a numeral, t a variable-like
// term, its negation, or a sum normalised so that scaled copies of one
// comparison meet in one term (Int: coprime integer coefficients and the
// constant rounded up; Real: leading coefficient 1 or -1). Equalities of the
// pure arithmetic logics become (= c t) with a positive leading coefficient.
#include "arith/ArithLogic.h"
#include "foundation/Exceptions.h"
#include "foundation/IntegerFunctions.h"
#include "terms/Logics.h"

namespace tallisk {

namespace {

FastRational absolute(FastRational const& v) { return v.sign() < 0 ? -v : v; }

} // namespace

PTRef ArithLogic::mkBinaryLeq(PTRef a, PTRef b) {
    checkTerm(a, "mkLeq");
    checkTerm(b, "mkLeq");
    SRef const s = getSortRef(a);
    if (s != getSortRef(b)) throw ApiException("Argument sorts disagree");
    if (!isSortNum(s)) throw ApiException("Comparison of terms of sort " + printSort(s) + ", expected Int or Real");
    if (isNumConst(a) && isNumConst(b)) return getNumConst(a) <= getNumConst(b) ? getTerm_true() : getTerm_false();

    PTRef const zero = getZeroForSort(s);
    PTRef d;
    if (a == zero)
        d = b;
    else if (b == zero)
        d = mkNeg(a);
    else
        d = mkPlus(b, mkNeg(a));

    if (isNumConst(d)) return getNumConst(d).sign() >= 0 ? getTerm_true() : getTerm_false();
    if (isNumVarLike(d)) return mkFun(getLeqForSort(s), zero, d);
    if (isTimes(d)) return mkFun(getLeqForSort(s), zero, normalizeMul(d));
    if (isPlus(d)) return sumToNormalizedInequality(d);
    throw InternalException("Unexpected situation in LALogic::mkNumLeq");
}

PTRef ArithLogic::mkBinaryGeq(PTRef a, PTRef b) {
    checkTerm(a, "mkGeq");
    checkTerm(b, "mkGeq");
    return mkBinaryLeq(b, a);
}

PTRef ArithLogic::mkBinaryLt(PTRef a, PTRef b) {
    checkTerm(a, "mkLt");
    checkTerm(b, "mkLt");
    return mkNot(mkBinaryGeq(a, b));
}

PTRef ArithLogic::mkBinaryGt(PTRef a, PTRef b) {
    checkTerm(a, "mkGt");
    checkTerm(b, "mkGt");
    return mkNot(mkBinaryLeq(a, b));
}

namespace {

// The conjunction of cmp over every consecutive pair of args.
template <class Cmp>
PTRef chain(ArithLogic& logic, vec<PTRef> const& args, const char* name, const char* tooFew, Cmp cmp) {
    if (args.size() < 2) throw ApiException(tooFew);
    logic.checkTerms(args, name); // before the first comparison is built
    if (args.size() == 2) return cmp(args[0], args[1]);
    vec<PTRef> parts;
    for (int i = 0; i + 1 < args.size(); i++) parts.push(cmp(args[i], args[i + 1]));
    return logic.mkAnd(std::move(parts));
}

} // namespace

PTRef ArithLogic::mkLeq(vec<PTRef> const& args) {
    return chain(*this, args, "mkLeq", "Too few arguments passed to LALogic::mkNumLeq",
                 [this](PTRef a, PTRef b) { return mkBinaryLeq(a, b); });
}

PTRef ArithLogic::mkGeq(vec<PTRef> const& args) {
    return chain(*this, args, "mkGeq", "Too few arguments passed to LALogic::mkNumGeq",
                 [this](PTRef a, PTRef b) { return mkBinaryLeq(b, a); });
}

PTRef ArithLogic::mkLt(vec<PTRef> const& args) {
    return chain(*this, args, "mkLt", "Too few arguments passed to LALogic::mkNumLt",
                 [this](PTRef a, PTRef b) { return mkNot(mkBinaryLeq(b, a)); });
}

PTRef ArithLogic::mkGt(vec<PTRef> const& args) {
    return chain(*this, args, "mkGt", "Too few arguments passed to LALogic::mkNumGt",
                 [this](PTRef a, PTRef b) { return mkNot(mkBinaryLeq(a, b)); });
}

PTRef ArithLogic::mkBinaryEq(PTRef a, PTRef b) {
    // As in the base logic an undefined argument is a sort error.
    if (a == PTRef::Undef || b == PTRef::Undef) return PTRef::Undef;
    checkTerm(a, "mkEq");
    checkTerm(b, "mkEq");
    SRef const s = getSortRef(a);
    if (s != getSortRef(b)) throw ApiException("Equality over non-equal sorts");
    // An Int variable-like term (a variable, an application, a read) never
    // equals a fraction. Such an equality comes from a substitution whose
    // value folded to a fraction (a key solved from a row with a coefficient
    // other than 1); with functions or arrays the equality solver would take
    // the numeral for a constant of its own and keep it.
    if (isIntFractionEq(s, a, b)) return getTerm_false();
    if (ufOrArrays() || !isSortNum(s)) return Logic::mkBinaryEq(a, b);
    PTRef negA = PTRef::Undef;
    vec<PTRef> two;
    return mkNumEq(a, b, negA, two);
}

PTRef ArithLogic::mkNumEq(PTRef a, PTRef b, PTRef& negA, vec<PTRef>& two) {
    if (isNumConst(a) && isNumConst(b)) return getNumConst(a) == getNumConst(b) ? getTerm_true() : getTerm_false();

    PTRef d;
    if (isZero(a)) {
        d = b;
    } else {
        if (negA == PTRef::Undef) negA = mkNeg(a);
        if (isZero(b)) {
            d = negA;
        } else {
            two.clear();
            two.push(b);
            two.push(negA);
            d = mkPlus(std::move(two));
        }
    }

    if (isNumConst(d)) return getNumConst(d).isZero() ? getTerm_true() : getTerm_false();
    if (isPlus(d)) return sumToNormalizedEquality(d);
    // A product's coefficient is never 0, so c * v = 0 exactly when v = 0.
    if (isNumVarLike(d) || isTimes(d))
        return Logic::mkBinaryEq(getZeroForSort(getSortRef(a)), splitTermToVarAndConst(d).first);
    throw InternalException("Unexpected situation in LALogic::mkNumLeq");
}

PTRef ArithLogic::mkNumDistinct(vec<PTRef>&& args) {
    vec<PTRef> sorted;
    bool expand = false;
    PTRef const r = distinctUnlessExpanded(std::move(args), sorted, expand);
    if (!expand) return r;
    SRef const s = getSortRef(sorted[0]);
    if (ufOrArrays() || !isSortNum(s)) return distinctExpansion(sorted);
    // What distinctExpansion builds: (not (= a b)) for each pair in order,
    // each equality as mkBinaryEq makes it.
    int const n = sorted.size();
    vec<PTRef> pairs;
    int64_t const count = static_cast<int64_t>(n) * (n - 1) / 2;
    if (count <= INT32_MAX) pairs.capacity(static_cast<int>(count)); // else push reports the overflow
    vec<PTRef> two;
    for (int i = 0; i < n; i++) {
        PTRef negA = PTRef::Undef; // made at the first pair that needs it
        for (int j = i + 1; j < n; j++) {
            PTRef const a = sorted[i];
            PTRef const b = sorted[j];
            PTRef const eq = isIntFractionEq(s, a, b) ? getTerm_false() : mkNumEq(a, b, negA, two);
            pairs.push(mkNot(eq));
        }
    }
    return mkAnd(std::move(pairs));
}

std::pair<FastRational, PTRef> ArithLogic::sumToNormalizedPair(PTRef sum) {
    SymRef const f = getSymRef(sum);
    if (f == sym_Int_PLUS) return sumToNormalizedIntPair(sum);
    if (f == sym_Real_PLUS) return sumToNormalizedRealPair(sum);
    if (isSortInt(getUniqueArgSort(f))) return sumToNormalizedIntPair(sum);
    return sumToNormalizedRealPair(sum);
}

std::pair<FastRational, PTRef> ArithLogic::sumToNormalizedIntPair(PTRef sum) {
    auto [k, factors] = getConstantAndFactors(sum);
    vec<PTRef> vars;
    std::vector<FastRational> coeffs;
    for (PTRef f : factors) {
        auto [v, c] = splitTermToVarAndConst(f);
        vars.push(v);
        coeffs.push_back(getNumConst(c));
    }
    bool changed = false;

    bool allIntegers = true;
    for (FastRational const& a : coeffs) allIntegers = allIntegers && a.isInteger();
    if (!allIntegers) {
        FastRational const m = get_multiplicand(coeffs);
        for (FastRational& a : coeffs) a *= m;
        k *= m;
        changed = true;
    }

    FastRational g = absolute(coeffs[0]);
    for (std::size_t i = 1; i < coeffs.size() && !g.isOne(); i++) g = gcd(g, absolute(coeffs[i]));
    if (!g.isOne()) {
        for (FastRational& a : coeffs) a /= g;
        k /= g;
        changed = true;
    }

    vec<PTRef> summands;
    for (int i = 0; i < vars.size(); i++)
        summands.push(changed ? mkTimes(vars[i], mkConst(getSort_int(), coeffs[static_cast<std::size_t>(i)]))
                              : factors[i]);
    // Unchanged summands of an Int sum without a numeral are the sum itself
    // (they stand in termSort order).
    bool const whole = !changed && getSymRef(sum) == sym_Int_PLUS && summands.size() == getPterm(sum).size();
    PTRef const t = summands.size() == 1 ? summands[0]
                    : whole              ? sum
                                         : mkFun(getPlusForSort(getSort_int()), std::move(summands));
    return {-k, t};
}

// The summands of every sum are in termSort order (mkFun sorts them, and a
// sum built without mkFun is built in that order), so the summands other
// than the numeral are in order as they stand, and without a numeral they
// are the sum's own: getConstantAndFactors and mkFun of them would give what
// this reads directly.
PTRef ArithLogic::sumWithoutNumeral(PTRef sum, FastRational& k) {
    vec<PTRef>& factors = normScratch;
    factors.clear();
    bool numeral = false;
    KnownSum const& known = knownSlot(sum);
    if (known.sum == sum) {
        // The numeral's place is known: no summand is read.
        Pterm const& p = getPterm(sum);
        for (int i = 0; i < p.size(); i++) {
            if (i == known.numeralAt)
                numeral = true;
            else
                factors.push(p[i]);
        }
        if (numeral) k = getNumConst(p[known.numeralAt]);
    } else {
        for (PTRef a : getPterm(sum)) {
            if (isConstant(a)) {
                k = getNumConst(a);
                numeral = true;
            } else {
                factors.push(a);
            }
        }
    }
    if (factors.size() == 1) return factors[0];
    if (!numeral) return sum;
    // Summands of a sum made before: none is fresh.
    return mkSmallFunAdding(getSymRef(sum), factors.begin(), factors.size(), nullptr, 0);
}

std::pair<FastRational, PTRef> ArithLogic::sumToNormalizedRealPair(PTRef sum) {
    FastRational k(0);
    PTRef t0, lead;
    if (getSymRef(sum) == sym_Real_PLUS) {
        t0 = sumWithoutNumeral(sum, k);
        lead = normScratch[0];
    } else {
        // Not a Real sum: the factors are sorted and summed as Reals.
        auto [kk, factors] = getConstantAndFactors(sum);
        k = std::move(kk);
        lead = factors[0];
        t0 = factors.size() == 1 ? factors[0] : mkFun(getPlusForSort(getSort_real()), std::move(factors));
    }
    FastRational const a = absolute(getNumConst(splitTermToVarAndConst(lead).second));
    if (a.isOne()) return {-k, t0};
    if (!row().hasReals) throw ApiException("Create Real constant in non-real logic");
    PTRef const inv = mkConst(getSort_real(), a.inverse());
    PTRef const t = isPlus(t0) ? mkScaledSum(t0, inv) : mkTimes(t0, inv);
    k /= a;
    return {-k, t};
}

// What mkTimes(sum, c) builds, for a positive numeral c other than 1 and a
// sum of linear factors, without a product list per summand: each summand's
// coefficient and product are made in the same order, then the same mkPlus.
PTRef ArithLogic::mkScaledSum(PTRef sum, PTRef c) {
    SRef const sort = getSortRef(sum);
    vec<PTRef>& parts = scaleScratch;
    parts.clear();
    for (PTRef s : getPterm(sum)) parts.push(s);
    // Every summand must take the plain path of mkTimes: a product of one
    // numeral and one other factor, or a factor that is neither a sum nor a
    // constant; anything else goes through mkTimes itself.
    for (PTRef s : parts) {
        if (getSortRef(s) != sort || getSortRef(c) != sort || isConstant(s) || isPlus(s) ||
            s == getMinusOneForSort(sort))
            return mkTimes(sum, c);
        if (!isTimes(s)) continue;
        Pterm const& p = getPterm(s);
        if (p.size() != 2 || isConstant(p[0]) == isConstant(p[1])) return mkTimes(sum, c);
        if (isPlus(isConstant(p[0]) ? p[1] : p[0])) return mkTimes(sum, c);
    }
    if (!isNumConst(c) || c == getMinusOneForSort(sort) || isZero(c) || isOne(c)) return mkTimes(sum, c);

    FastRational const factor = getNumConst(c);
    SymRef const times = getTimesForSort(sort);
    vec<PTRef> distributed;
    distributed.capacity(parts.size());
    // Whether the variable parts ascend and no summand folds to a numeral:
    // mkPlus of such summands makes nothing but the sum of them as they stand.
    bool plain = true;
    uint32_t lastVar = 0;
    for (PTRef s : parts) {
        PTRef r;
        PTRef const var = isTimes(s) ? (isConstant(getPterm(s)[0]) ? getPterm(s)[1] : getPterm(s)[0]) : s;
        plain = plain && (distributed.size() == 0 || var.x > lastVar);
        lastVar = var.x;
        if (isTimes(s)) {
            Pterm const& p = getPterm(s);
            bool const firstIsConst = isConstant(p[0]);
            PTRef const v = firstIsConst ? p[1] : p[0];
            PTRef const k = firstIsConst ? p[0] : p[1];
            PTRef const num = mkConst(sort, factor * getNumConst(k));
            if (isZero(num))
                r = getZeroForSort(sort);
            else if (isOne(num))
                r = v;
            else
                r = mkFun(times, v, num);
        } else {
            r = mkFun(times, s, c);
        }
        if (!(isNumTerm(r) || isPlus(r) || isUF(r) || isIte(r))) throw LANonLinearException(pp(r));
        plain = plain && !isConstant(r);
        distributed.push(r);
    }
    PTRef const t = plain && distributed.size() >= 2
                        ? mkSmallFun(getPlusForSort(sort), distributed.begin(), distributed.size())
                        : mkPlus(std::move(distributed));
    if (!(isNumTerm(t) || isPlus(t) || isUF(t) || isIte(t))) throw LANonLinearException(pp(t));
    return t;
}

PTRef ArithLogic::sumToNormalizedInequality(PTRef sum) {
    auto [c, t] = sumToNormalizedPair(sum);
    SRef const s = getSortRef(t);
    // Over the integers c <= t holds exactly when ceil(c) <= t.
    if (isSortInt(s)) c = c.ceil();
    return mkFun(getLeqForSort(s), mkConst(s, c), t);
}

PTRef ArithLogic::sumToNormalizedEquality(PTRef sum) {
    auto [c, t] = sumToNormalizedPair(sum);
    SRef const s = getSortRef(sum);
    if (isSortInt(s) && !c.isInteger()) return getTerm_false();
    if (hasNegativeLeadingVariable(t)) {
        t = mkNeg(t);
        c = -c;
    }
    return Logic::mkBinaryEq(mkConst(s, c), t);
}

PTRef ArithLogic::getConstantFromLeq(PTRef t) const {
    checkTerm(t, "getConstantFromLeq");
    if (!isLeq(t))
        throw ApiException("LALogic::getConstantFromLeq called on a term that is not less-or-equal inequality");
    return getPterm(t)[0];
}

PTRef ArithLogic::getTermFromLeq(PTRef t) const {
    checkTerm(t, "getTermFromLeq");
    if (!isLeq(t))
        throw ApiException("LALogic::getConstantFromLeq called on a term that is not less-or-equal inequality");
    return getPterm(t)[1];
}

std::pair<PTRef, PTRef> ArithLogic::leqToConstantAndTerm(PTRef t) const {
    Pterm const& leq = getPterm(t);
    return {leq[0], leq[1]};
}

bool ArithLogic::hasNegativeLeadingVariable(PTRef t) const {
    if (isNumConst(t) || isNumVarLike(t)) return false;
    if (isTimes(t)) return getNumConst(splitTermToVarAndConst(t).second).sign() < 0;
    if (getPterm(t).size() == 0) return false;
    PTRef const coeff = splitTermToVarAndConst(getPterm(t)[0]).second;
    return isNumConst(coeff) && getNumConst(coeff).sign() < 0;
}

bool ArithLogic::isNumTerm(PTRef t) const {
    if (isNumVarLike(t)) return true;
    Pterm const& term = getPterm(t);
    if (isTimes(t) && term.size() == 2)
        return (isNumVarLike(term[0]) && isConstant(term[1])) || (isConstant(term[0]) && isNumVarLike(term[1]));
    if (term.size() == 0) return (isVar(t) && yieldsSortNum(t)) || isConstant(t);
    return false;
}

} // namespace tallisk
