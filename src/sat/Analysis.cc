// Conflict analysis (first unique implication point) with minimisation,
// activity bumps, the final conflict over the assumptions, and the proof
// steps taken at decision level 0.
#include "sat/CoreSMTSolver.h"

#include "proof/ResolutionProof.h"
#include "theory/THandler.h"

#include <utility>

namespace tallisk {

void CoreSMTSolver::varBumpActivity(SatVar v, double inc) {
    // Activities and the increment shrink by the same factor, so the order of variables and the
    // relative weight of later bumps survive. The heap holds copies of the activities, so rekey
    // has to run before increase compares the new key with its neighbours.
    if ((activity[v] += inc) > 1e100) {
        for (int i = 0; i < nVars(); i++) activity[i] *= 1e-100;
        varBumpAmount *= 1e-100;
        decisionHeap.rekey();
    }
    if (decisionHeap.inHeap(v)) decisionHeap.increase(v);
}

void CoreSMTSolver::claBumpActivity(Clause& c) {
    if (!c.learnt()) return;
    // The limit is far lower than for variables because clause activities are floats, which end
    // near 3.4e38.
    if ((c.activity() += static_cast<float>(clauseBumpAmount)) > 1e20) {
        for (ClauseRef cr : learnts) {
            Clause& d = clauseArena[cr];
            if (d.learnt()) d.activity() *= 1e-20f;
        }
        clauseBumpAmount *= 1e-20;
    }
}

// Turns a theory explanation into a clause and makes it the reason of the variable of lits[0], so
// lits must not be empty and the implied literal must come first. Clauses of 2 up to
// theory_clause_size_limit literals are kept and watched; the others go to tmpList, whose owner
// disposes of them.
ClauseRef CoreSMTSolver::storeTheoryReason(vec<Lit> const& lits, vec<ClauseRef>& tmpList, bool pushUndoRecord) {
    digestClause(lits);
    int const k = lits.size();
    ClauseRef cr;
    // A kept clause is watched, which needs two literals.
    if (k > config.theory_clause_size_limit || k < 2) {
        cr = clauseArena.alloc(lits, false);
        tmpList.push(cr);
    } else {
        bool const learnt = config.theory_clauses_as_learnt != 0;
        cr = clauseArena.alloc(lits, learnt);
        if (learnt) clauseArena[cr].setGlue(computeGlue(lits));
        learnts.push(cr);
        if (pushUndoRecord) pushUndo(NewLearnt, cr);
        attachClause(cr);
        claBumpActivity(clauseArena[cr]);
    }
    varInfo[var(lits[0])].reason = cr;
    return cr;
}

// Resolves the conflict backwards along the trail. Marked variables of the current level are only
// counted in pathC, while marked literals of lower levels go straight to out. A conflict clause
// with two current-level literals and one of level 3 starts with pathC at 2 and one literal in
// out; the loop ends when a single current-level literal is left.
void CoreSMTSolver::analyze(ClauseRef confl, vec<Lit>& out, int& btlevel) {
    int pathC = 0;
    Lit p = Lit_Undef;
    out.push(Lit_Undef); // the asserting literal goes here
    btlevel = 0;
    int index = trail.size() - 1;
    if (proof) proof->beginChain(confl);

    for (;;) {
        Clause& c = clauseArena[confl];
        if (c.learnt()) {
            claBumpActivity(c);
            unsigned int const g = computeGlue(c);
            // The glue is only ever lowered here, so a clause keeps the best value it has shown.
            if (g < c.glue()) c.setGlue(g);
        }
        // The conflict clause is read in full. In a reason clause position 0 is p itself, the
        // literal being resolved away, so reading starts at 1.
        for (int j = (p == Lit_Undef) ? 0 : 1; j < c.size(); j++) {
            Lit const q = c[j];
            SatVar const x = var(q);
            if (seen[x]) continue;
            if (level(x) > 0) {
                varBumpActivity(x);
                seen[x] = 1;
                if (level(x) >= decisionLevel())
                    pathC++;
                else
                    out.push(q);
            } else if (proof) {
                proof->addResolutionStep(reason(x), x);
            }
        }

        while (!seen[var(trail[index])]) index--;
        p = trail[index];
        confl = reason(var(p));
        index--;

        // A lazy reason becomes a real clause the first time it is needed. An empty explanation is
        // read as the unit clause p, and an undefined first literal is filled with p, to match the
        // loop above, which skips position 0.
        if (confl == ClauseRef_Lazy) {
            cancelUntilVar(var(p));
            reasonLits.clear();
            theoryHandler.getReason(p, reasonLits);
            if (reasonLits.size() == 0) reasonLits.push(p);
            if (reasonLits[0] == Lit_Undef) reasonLits[0] = p;
            confl = storeTheoryReason(reasonLits, tmpTheoryClauses, true);
            if (proof) proof->newLeafClause(confl, CLA_THEORY);
        }

        seen[var(p)] = 0;
        // Leaving before the resolution step keeps p in the clause: it is the last open literal of
        // this level, and its negation becomes the asserting literal.
        if (--pathC <= 0) break;
        if (proof) proof->addResolutionStep(confl, var(p));
    }
    out[0] = ~p;

    // Minimisation.
    out.copyTo(marksToClear);
    int i, j;
    if (ccminMode == 2) {
        unsigned int abstractLevels = 0;
        // One bit per level modulo 32, so levels 3 and 35 share bit 3. Such a clash can only make
        // litRedundant search longer, not drop a literal wrongly, since the mask is used just to
        // give up early.
        for (i = 1; i < out.size(); i++) abstractLevels |= 1u << (static_cast<unsigned>(level(var(out[i]))) & 31u);
        for (i = j = 1; i < out.size(); i++)
            if (reason(var(out[i])) == ClauseRef_Undef || !litRedundant(out[i], abstractLevels)) out[j++] = out[i];
    } else if (ccminMode == 1) {
        // The cheaper mode looks one step back: a literal is dropped when the other literals of
        // its reason are all marked or at level 0. Lazy reasons are not asked for, so those
        // literals stay.
        for (i = j = 1; i < out.size(); i++) {
            SatVar const x = var(out[i]);
            ClauseRef const r = reason(x);
            if (r == ClauseRef_Undef || r == ClauseRef_Lazy) {
                out[j++] = out[i];
                continue;
            }
            Clause const& c = clauseArena[r];
            for (int k = 1; k < c.size(); k++)
                if (!seen[var(c[k])] && level(var(c[k])) > 0) {
                    out[j++] = out[i];
                    break;
                }
        }
    } else {
        i = j = out.size();
    }
    out.shrink(i - j);
    if (proof && i != j) logMinimisationSteps(out);

    // The literal of the highest level among the rest goes to position 1.
    if (out.size() > 1) {
        // With levels 7, 2, 5, 3 in out, the literal of level 5 moves to position 1 and btlevel is
        // 5. Positions 0 and 1 are the ones attachClause watches, and after the jump back to level
        // 5 the literal at position 1 is the last of the rest to be undone. A unit clause leaves
        // btlevel at 0.
        int maxI = 1;
        for (int k = 2; k < out.size(); k++)
            if (level(var(out[k])) > level(var(out[maxI]))) maxI = k;
        Lit const q = out[maxI];
        out[maxI] = out[1];
        out[1] = q;
        btlevel = level(var(q));
    }

    // The list was copied before minimisation and extended by litRedundant, so marks of dropped
    // literals are cleared as well.
    for (Lit q : marksToClear) seen[var(q)] = 0;
    marksToClear.clear();
    if (!proof)
        for (ClauseRef cr : tmpTheoryClauses) clauseArena.free(cr);
    tmpTheoryClauses.clear();
}

// Adds the proof steps for the dropped literals, reading the clause before minimisation from
// marksToClear. Suppose a and b are dropped, the reason of a mentions b, and the reason of b
// mentions only kept variables. The walk lists b, then a; taken backwards, a is resolved first and
// b afterwards, so one step on b removes every occurrence.
void CoreSMTSolver::logMinimisationSteps(vec<Lit> const& out) {
    // Marks: 1 dropped (or brought in by a dropped literal's reason), 2 kept,
    // 3 ordered. Every marked variable but the kept ones has a clause reason
    // whose literals above level 0 are marked too.
    for (Lit l : out) seen[var(l)] = 2;
    // Depth-first post-order over the reasons; reversed, each variable comes
    // before the (earlier) variables of its reason.
    vec<SatVar> order;
    // Each entry is a variable and the next position to read in its reason, an explicit stack in
    // place of recursion on long implication chains.
    vec<std::pair<SatVar, int>> stack;
    for (Lit root : marksToClear) {
        if (seen[var(root)] != 1) continue;
        seen[var(root)] = 3;
        stack.push({var(root), 1});
        while (stack.size() > 0) {
            SatVar const x = stack.last().first;
            int const k = stack.last().second;
            Clause const& c = clauseArena[reason(x)];
            if (k < c.size()) {
                stack.last().second++;
                SatVar const w = var(c[k]);
                if (seen[w] == 1) {
                    seen[w] = 3;
                    stack.push({w, 1});
                }
            } else {
                order.push(x);
                stack.pop();
            }
        }
    }
    for (int n = order.size() - 1; n >= 0; n--) {
        SatVar const x = order[n];
        proof->addResolutionStep(reason(x), x);
        Clause const& c = clauseArena[reason(x)];
        // Literals of level 0 brought in by this reason are resolved away at once, because the
        // learnt clause does not contain them.
        for (int k = 1; k < c.size(); k++)
            if (level(var(c[k])) == 0) proof->addResolutionStep(reason(var(c[k])), var(c[k]));
        seen[x] = 1;
    }
    for (Lit l : out) seen[var(l)] = 1;
}

// Tells whether p follows from the other marked literals: each path back through the reasons must
// end in a marked variable or at level 0. On success the new marks stay and shorten later calls;
// on failure they are taken back.
bool CoreSMTSolver::litRedundant(Lit p, unsigned int abstractLevels) {
    int const mode = config.reason_minimising_mode;
    if (mode <= 0) return false;
    minimiseStack.clear();
    minimiseStack.push(p);
    int const top = marksToClear.size();
    while (minimiseStack.size() > 0) {
        Lit const q = minimiseStack.last();
        if (reason(var(q)) == ClauseRef_Lazy) {
            // A theory reason made here would be a proof leaf of its own.
            if (mode < 2 || proof) goto fail;
            // The assignment is rolled back only for the length of the question. The stored clause
            // then replaces the lazy reason, so the lookup below finds a real clause.
            cancelUntilVarTempInit(var(q));
            reasonLits.clear();
            theoryHandler.getReason(q, reasonLits);
            cancelUntilVarTempDone();
            if (reasonLits.size() == 0) reasonLits.push(q);
            if (reasonLits[0] == Lit_Undef) reasonLits[0] = q;
            storeTheoryReason(reasonLits, tmpReasonClauses, minimiseKeepsUndo);
        }
        minimiseStack.pop();
        {
            Clause const& c = clauseArena[reason(var(q))];
            for (int i = 1; i < c.size(); i++) {
                Lit const l = c[i];
                SatVar const x = var(l);
                if (seen[x] || level(x) == 0) continue;
                // With levels 2 and 5 in the mask, a literal of level 3 ends the search: no clause
                // literal lies there, so its chain would run back to that level's decision.
                if (reason(x) == ClauseRef_Undef ||
                    ((1u << (static_cast<unsigned>(level(x)) & 31u)) & abstractLevels) == 0)
                    goto fail;
                seen[x] = 1;
                minimiseStack.push(l);
                marksToClear.push(l);
            }
        }
    }
    return true;

fail:
    for (int k = top; k < marksToClear.size(); k++) seen[var(marksToClear[k])] = 0;
    marksToClear.shrink(marksToClear.size() - top);
    return false;
}

// Collects in out the literal p followed by the negations of the assumptions that forced it. A
// reason mentions only literals assigned earlier, so one backward pass over the trail reaches
// every marked variable.
void CoreSMTSolver::analyzeFinal(Lit p, vec<Lit>& out) {
    out.clear();
    out.push(p);
    SatVar const pv = var(p);
    seen[pv] = 1;
    if (proof) proof->beginChain(proof->getAssumptionClause(~p));

    for (int i = trail.size() - 1; i >= 0; i--) {
        Lit const x = trail[i];
        SatVar const xv = var(x);
        if (!seen[xv]) continue;
        ClauseRef const r = reason(xv);
        if (r == ClauseRef_Undef) {
            // Above level 0 every literal without a reason is an assumption
            // here (assumptions are decided before anything else), positive
            // ones included. At level 0 only a literal that is itself a
            // negative assumption counts: the negation of any other is no
            // negated assumption.
            if (level(xv) > 0 || (xv != pv && sign(x) && assumptionIndex.has(xv))) {
                out.push(~x);
                if (proof) proof->addResolutionStep(proof->getAssumptionClause(x), xv);
            }
        } else if (r == ClauseRef_Lazy) {
            cancelUntilVarTempInit(xv);
            reasonLits.clear();
            theoryHandler.getReason(x, reasonLits);
            cancelUntilVarTempDone();
            if (reasonLits.size() == 0) reasonLits.push(x);
            if (reasonLits[0] == Lit_Undef) reasonLits[0] = x;
            for (int k = 1; k < reasonLits.size(); k++) seen[var(reasonLits[k])] = 1;
            if (proof) {
                // The proof needs a clause to resolve with, so the explanation becomes a leaf and
                // also the variable's reason.
                ClauseRef const cr = clauseArena.alloc(reasonLits, false);
                varInfo[xv].reason = cr;
                proof->newLeafClause(cr, CLA_THEORY);
                proof->addResolutionStep(cr, xv);
            }
        } else {
            Clause const& c = clauseArena[r];
            for (int k = 1; k < c.size(); k++) seen[var(c[k])] = 1;
            if (proof) proof->addResolutionStep(r, xv);
        }
        seen[xv] = 0;
    }
    // The loop clears marks only of variables on the trail, which p's need not be.
    seen[pv] = 0;
    if (proof) proof->endChain(ClauseRef_Undef);
}

// Derives the empty clause from confl, whose literals must all be false at level 0. The clause is
// remembered so that setAssumptions can record the derivation again.
void CoreSMTSolver::finalizeResolutionProof(ClauseRef confl) {
    levelZeroConflict = confl;
    proof->beginChain(confl);
    Clause const& c = clauseArena[confl];
    for (int k = 0; k < c.size(); k++) proof->addResolutionStep(reason(var(c[k])), var(c[k]));
    proof->endChain(ClauseRef_Undef);
}

// Resolves away all literals but the first, which must be false at level 0, and returns a new unit
// clause of the first that ends the chain.
ClauseRef CoreSMTSolver::logUnitClauseDerivationAtLevelZero(ClauseRef confl) {
    proof->beginChain(confl);
    Lit unit;
    {
        Clause const& c = clauseArena[confl];
        unit = c[0];
        for (int k = 1; k < c.size(); k++) proof->addResolutionStep(reason(var(c[k])), var(c[k]));
    }
    Lit const lits[1] = {unit};
    ClauseRef const u = clauseArena.alloc(lits, 1, false);
    proof->endChain(u);
    return u;
}

} // namespace tallisk
