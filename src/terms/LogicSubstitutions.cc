// Top-level facts, substitutions and their closure, learnt transitivity,
// function instantiation, nested Boolean roots and the auxiliary variables of
// the if-then-else elimination.
#include "terms/Logic.h"

#include "foundation/Exceptions.h"
#include "solver/preprocess/SubstLoopBreaker.h"
#include "terms/Rewriter.h"
#include "terms/Substitutor.h"

#include <unordered_set>
#include <utility>

namespace tallisk {

namespace {

void setFact(MapWithKeys<PTRef, lbool, PTRefHash>& facts, PTRef t, lbool value) {
    if (facts.has(t))
        facts[t] = value;
    else
        facts.insert(t, value);
}

// Replaces each registered auxiliary variable by its ite term.
class AuxSymbolMatcherConfig : public DefaultRewriterConfig {
    Logic const& logic;

public:
    explicit AuxSymbolMatcherConfig(Logic const& logic) : logic(logic) {}

    PTRef rewrite(PTRef t) override {
        if (!logic.isVar(t)) return t;
        PTRef const ite = logic.getIteForAuxVar(t);
        return ite == PTRef::Undef ? t : ite;
    }
};

// A substitution that notes whether it met the watched term, a key whose
// value is being rewritten.
class KeyWatchingConfig : public SubstitutionConfig {
public:
    using SubstitutionConfig::SubstitutionConfig;
    PTRef watched = PTRef::Undef;
    bool met = false;

    PTRef rewrite(PTRef t) override {
        if (t == watched) met = true;
        return SubstitutionConfig::rewrite(t);
    }
};

} // namespace

bool Logic::getNewFacts(PTRef root, MapWithKeys<PTRef, lbool, PTRefHash>& facts) {
    checkTerm(root, "getNewFacts");
    Map<PtAsgn, bool, PtAsgnHash> handled;
    vec<PtAsgn> stack;
    auto pushPurified = [&](PTRef t, bool positive) {
        PTRef u;
        lbool sign;
        purify(t, u, sign);
        stack.push(PtAsgn(u, positive ? sign : sign ^ true));
    };
    pushPurified(root, true);

    while (stack.size() > 0) {
        PtAsgn const lit = stack.last();
        stack.pop();
        if (handled.has(lit)) continue;
        handled.insert(lit, true);
        PTRef const t = lit.tr;
        lbool const s = lit.sgn;

        if (isAnd(t) && s == l_True) {
            for (int i = 0; i < getPterm(t).size(); i++) pushPurified(getPterm(t)[i], true);
            continue;
        }
        if (isOr(t) && s == l_False) {
            for (int i = 0; i < getPterm(t).size(); i++) pushPurified(getPterm(t)[i], false);
            continue;
        }
        if (facts.has(t) && !facts[t].isUndef()) {
            if (facts[t] == s) continue;
            return false;
        }
        if (s.isUndef()) continue;
        if (isEquality(t) && s == l_True) {
            setFact(facts, t, l_True);
        } else if (isUP(t) && s == l_True) {
            setFact(facts, t, l_True);
        } else if (isXor(t) && s == l_True) {
            // The equality is asserted like any other literal, so it meets the
            // same checks (it may also simplify to something else).
            PTRef const a = getPterm(t)[0];
            PTRef const b = getPterm(t)[1];
            PTRef const e = mkBinaryEq(a, mkNot(b));
            if (e != PTRef::Undef) pushPurified(e, true);
        } else {
            PTRef u;
            lbool b;
            purify(t, u, b);
            if (isBoolAtom(u)) setFact(facts, u, (s == l_False) != (b == l_False) ? l_False : l_True);
        }
    }
    return true;
}

SubstitutionOutcome Logic::retrieveSubstitutions(vec<PtAsgn> const& facts) {
    MapWithKeys<PTRef, PtAsgn, PTRefHash> candidates;
    for (PtAsgn const& lit : facts) {
        PTRef const t = lit.tr;
        if (lit.sgn == l_True && isEquality(t)) {
            if (!isUFEquality(t) && !isIff(t)) continue;
            PTRef l = getPterm(t)[0];
            PTRef r = getPterm(t)[1];
            PTRef key, target;
            if (getPterm(l).size() == 0) {
                key = l, target = r;
            } else if (getPterm(r).size() == 0) {
                key = r, target = l;
            } else {
                continue;
            }
            if (contains(target, key)) continue;
            if (isConstant(key)) std::swap(key, target);
            if (candidates.has(key)) continue;
            candidates.insert(key, PtAsgn(target, l_True));
            continue;
        }
        // A literal without a value says nothing about its atom.
        if (!isBoolAtom(t) || lit.sgn.isUndef()) continue;
        PTRef const value = lit.sgn == l_True ? trueTerm : falseTerm;
        if (candidates.has(t)) {
            PTRef const old = candidates[t].tr;
            if (old != trueTerm && old != falseTerm) continue;
            if (old == value) continue;
            return SubstitutionOutcome{l_False, MapWithKeys<PTRef, PTRef, PTRefHash>()};
        }
        candidates.insert(t, PtAsgn(value, l_True));
    }
    SubstLoopBreaker breaker(*this);
    return SubstitutionOutcome{l_Undef, breaker(std::move(candidates))};
}

void Logic::substitutionsTransitiveClosure(MapWithKeys<PTRef, PTRef, PTRefHash>& substs) {
    // Each key once (a key list may repeat a key; lookups see its last value).
    vec<PTRef> keys;
    {
        Map<PTRef, bool, PTRefHash> listed;
        for (PTRef k : substs.getKeys()) {
            if (listed.has(k)) continue;
            listed.insert(k, true);
            keys.push(k);
        }
    }
    Map<PTRef, int, PTRefHash> position; // key -> its index in keys
    for (int i = 0; i < keys.size(); i++) position.insert(keys[i], i);
    vec<bool> done(keys.size());
    for (int i = 0; i < keys.size(); i++) done[i] = false;

    // Cuts every cycle among the keys still open: a key whose value leads
    // back to it gets itself as its value (a substitution that changes
    // nothing), so the passes below cannot go on for ever. An acyclic map is
    // left as it is. Values that rebuilding made cyclic are caught here too,
    // since the check runs before every pass.
    vec<PTRef> stack;
    auto mendCycles = [&]() {
        vec<vec<int>> succ(keys.size());
        for (int i = 0; i < keys.size(); i++) {
            if (done[i]) continue;
            // Arguments are older than their parents, so the value's id
            // bounds every id below it.
            PTRef const value = substs[keys[i]];
            visitedSet.reset(getPterm(value).getId() + 1);
            stack.clear();
            stack.push(value);
            while (stack.size() > 0) {
                PTRef const t = stack.last();
                stack.pop();
                uint32_t const id = getPterm(t).getId();
                if (visitedSet.contains(id)) continue;
                visitedSet.insert(id);
                if (position.has(t) && !done[position[t]]) succ[i].push(position[t]);
                for (PTRef a : getPterm(t))
                    if (!visitedSet.contains(getPterm(a).getId())) stack.push(a);
            }
        }
        // Iterative depth-first search; 0 new, 1 on the path, 2 finished.
        vec<int> colour(keys.size());
        for (int i = 0; i < keys.size(); i++) colour[i] = 0;
        vec<std::pair<int, int>> path; // node, next successor
        for (int s = 0; s < keys.size(); s++) {
            if (done[s] || colour[s] != 0) continue;
            colour[s] = 1;
            path.push({s, 0});
            while (path.size() > 0) {
                int const n = path.last().first;
                int const j = path.last().second;
                if (j < succ[n].size()) {
                    path.last().second++;
                    int const m = succ[n][j];
                    if (colour[m] == 0) {
                        colour[m] = 1;
                        path.push({m, 0});
                    } else if (colour[m] == 1) {
                        // Back edge: n's substitution closes a cycle.
                        substs[keys[n]] = keys[n];
                        done[n] = true;
                        succ[n].clear();
                    }
                    continue;
                }
                colour[n] = 2;
                path.pop();
            }
        }
    };

    // With no cycle, a value is final after at most one pass per key on the
    // longest chain, and one more pass sees no change; the bound only guards
    // against growth that neither cycle check foresees.
    int const maxPasses = keys.size() + 2;
    bool changed = true;
    for (int pass = 0; changed && keys.size() > 0 && pass < maxPasses; pass++) {
        mendCycles();
        changed = false;
        KeyWatchingConfig config(substs);
        Rewriter<KeyWatchingConfig> substitutor(*this, config);
        for (int i = 0; i < keys.size(); i++) {
            if (done[i]) continue;
            PTRef const old = substs[keys[i]];
            config.watched = keys[i];
            config.met = false;
            PTRef const rewritten = substitutor.rewrite(old);
            if (config.met) {
                // The value leads back to its key through a term that became
                // the key only when rebuilt (f(c7) with c7 -> c6, f(c6) the
                // key), a cycle mendCycles cannot see. Left alone, each pass
                // would double the value (and square its coefficients). Cut
                // as mendCycles cuts.
                if (old != keys[i]) changed = true;
                substs[keys[i]] = keys[i];
                done[i] = true;
            } else if (rewritten != old) {
                substs[keys[i]] = rewritten;
                changed = true;
            } else {
                done[i] = true;
            }
        }
    }
}

PTRef Logic::learnEqTransitivity(PTRef formula) {
    checkTerm(formula, "learnEqTransitivity");
    vec<PTRef> learned;
    Map<PTRef, bool, PTRefHash> finished;
    vec<PTRef> stack{formula};

    // The end points of the path made by the first two equalities of an
    // and-term; false when the two share no term.
    auto endPoints = [this](PTRef conj, PTRef& y, PTRef& z) {
        Pterm const& a = getPterm(conj);
        PTRef const e1 = a[0];
        PTRef const e2 = a[1];
        PTRef const x1 = getPterm(e1)[0], y1 = getPterm(e1)[1];
        PTRef const x2 = getPterm(e2)[0], y2 = getPterm(e2)[1];
        if (!(x1 == x2 || x1 == y2 || y1 == x2 || y1 == y2)) return false;
        if (x1 == x2)
            y = y1, z = y2;
        else if (x1 == y2)
            y = y1, z = x2;
        else if (x1 == y1)
            y = y1, z = x2;
        else if (y1 == x2)
            y = x1, z = y2;
        else
            y = x1, z = x2;
        return true;
    };
    auto isEqualityPairConj = [this](PTRef conj) {
        if (!isAnd(conj) || getPterm(conj).size() < 2) return false;
        return isEquality(getPterm(conj)[0]) && isEquality(getPterm(conj)[1]);
    };

    while (stack.size() > 0) {
        PTRef const t = stack.last();
        if (finished.has(t)) {
            stack.pop();
            continue;
        }
        bool pushed = false;
        for (PTRef a : getPterm(t)) {
            if (!finished.has(a)) {
                stack.push(a);
                pushed = true;
            }
        }
        if (pushed) continue;
        stack.pop();
        finished.insert(t, true);

        if (!isOr(t) || getPterm(t).size() != 2) continue;
        PTRef const a = getPterm(t)[0];
        PTRef const b = getPterm(t)[1];
        if (!isEqualityPairConj(a) || !isEqualityPairConj(b)) continue;
        PTRef ya, za, yb, zb;
        if (!endPoints(a, ya, za) || !endPoints(b, yb, zb)) continue;
        if ((ya == yb && za == zb) || (ya == zb && za == yb)) learned.push(mkImpl(t, mkBinaryEq(ya, za)));
    }
    if (learned.size() == 0) return trueTerm;
    return mkAnd(std::move(learned));
}

bool Logic::contains(PTRef term, PTRef target) const {
    checkTerm(term, "contains");
    checkTerm(target, "contains");
    if (term == target) return true;
    // Every argument is created before its parent: a younger target cannot
    // occur in term.
    if (getPterm(target).getId() > getPterm(term).getId()) return false;
    Map<PTRef, bool, PTRefHash> finished;
    vec<PTRef> stack{term};
    while (stack.size() > 0) {
        PTRef const t = stack.last();
        if (t == target) return true;
        if (finished.has(t)) {
            stack.pop();
            continue;
        }
        bool pushed = false;
        for (PTRef a : getPterm(t)) {
            if (!finished.has(a)) {
                stack.push(a);
                pushed = true;
            }
        }
        if (pushed) continue;
        stack.pop();
        finished.insert(t, true);
    }
    return false;
}

PTRef Logic::instantiateFunctionTemplate(TemplateFunction const& tf, vec<PTRef> const& args) {
    vec<PTRef> const& formals = tf.getArgs();
    if (formals.size() != args.size()) throw ApiException("Function instantiation argument count mismatch");
    if (args.size() == 0) return tf.getBody();
    MapWithKeys<PTRef, PTRef, PTRefHash> substs;
    for (int i = 0; i < args.size(); i++) {
        checkTerm(args[i], "instantiateFunctionTemplate");
        if (getSortRef(args[i]) != getSortRef(formals[i]))
            throw ApiException("Function instantiation source and target sort mismatch");
        if (!substs.has(formals[i])) substs.insert(formals[i], args[i]);
    }
    Substitutor substitutor(*this, substs);
    return substitutor.rewrite(tf.getBody());
}

vec<PTRef> Logic::getNestedBoolRoots(PTRef root) const {
    vec<PTRef> result;
    std::unordered_set<PTRef, PTRefHash> seen;
    vec<PTRef> stack{root};
    while (stack.size() > 0) {
        PTRef const c = stack.last();
        stack.pop();
        if (seen.count(c) != 0) continue;
        bool const boolOperator = isBooleanOperator(c);
        for (PTRef a : getPterm(c)) {
            stack.push(a);
            if (!boolOperator && hasSortBool(a)) result.push(a);
        }
        seen.insert(c);
    }
    return result;
}

void Logic::registerIteAuxVar(PTRef var, PTRef ite) {
    if (!isTermHandle(var) || !isVar(var)) throw ApiException("Auxiliary ite variable must be a variable");
    if (!isTermHandle(ite) || !isIte(ite)) throw ApiException("Auxiliary ite variable must stand for an ite term");
    if (getSortRef(var) != getSortRef(ite))
        throw ApiException("Auxiliary ite variable and its ite term have different sorts");
    if (iteAuxVars.has(var))
        iteAuxVars[var] = ite;
    else
        iteAuxVars.insert(var, ite);
}

PTRef Logic::getIteForAuxVar(PTRef var) const { return iteAuxVars.has(var) ? iteAuxVars[var] : PTRef::Undef; }

PTRef Logic::removeAuxVars(PTRef term) {
    checkTerm(term, "removeAuxVars");
    AuxSymbolMatcherConfig config(*this);
    Rewriter<AuxSymbolMatcherConfig> rewriter(*this, config);
    return rewriter.rewrite(term);
}

} // namespace tallisk
