// The weak-equivalence graph and the explanations of the array solver,
// driven directly over an Egraph: random store graphs checked against a
// union-find of the stores, conflicts and lemmas checked with a fresh
// solver, and the swap chain whose secondary edges once formed a cycle.
#include "arrays/ArraySolver.h"
#include "config/SMTConfig.h"
#include "euf/Egraph.h"
#include "solver/MainSolver.h"
#include "terms/Logic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace tallisk {
namespace {

class ArrayGraphTest : public ::testing::Test {
protected:
    SMTConfig config;
    Logic logic{Logic_t::QF_AX};
    SRef I = logic.declareUninterpretedSort("I");
    SRef E = logic.declareUninterpretedSort("E");
    SRef A = logic.getArraySort(I, E);
    std::unique_ptr<Egraph> egraph = std::make_unique<Egraph>(config, logic);
    std::unique_ptr<ArraySolver> arrays = std::make_unique<ArraySolver>(logic, *egraph, config);

    PTRef sel(PTRef x, PTRef y) { return logic.mkSelect(vec<PTRef>{x, y}); }
    PTRef sto(PTRef x, PTRef y, PTRef z) { return logic.mkStore(vec<PTRef>{x, y, z}); }
    PTRef eq(PTRef x, PTRef y) { return logic.mkBinaryEq(x, y); }
    PTRef var(SRef s, std::string const& name) { return logic.mkVar(s, name.c_str()); }

    void declare(PTRef atom) {
        egraph->declareAtom(atom);
        arrays->declareAtom(atom);
    }

    // One backtrack point per literal, the Egraph first, as the handler
    // does. False when either solver reports a conflict.
    bool assertBoth(PtAsgn p) {
        egraph->pushBacktrackPoint();
        arrays->pushBacktrackPoint();
        if (!egraph->assertLit(p)) return false;
        return arrays->assertLit(p);
    }

    // The atoms that are not constants, declared to both solvers.
    std::vector<PTRef> declareLive(std::vector<PTRef> const& atoms) {
        std::vector<PTRef> live;
        for (PTRef t : atoms)
            if (t != logic.getTerm_true() && t != logic.getTerm_false()) live.push_back(t);
        for (PTRef t : live) declare(t);
        return live;
    }

    // One step of a random walk over live atoms: with odds 1 in popOneIn
    // (when depth > 0) pops a random number of backtrack points, else
    // asserts an unassigned atom, true with odds 1 in trueOneIn, taking it
    // back on a conflict. False when nothing changed.
    bool randomStep(std::mt19937& rng, std::vector<PTRef> const& live, int& depth, unsigned popOneIn,
                    unsigned trueOneIn) {
        if (depth > 0 && rng() % popOneIn == 0) {
            unsigned const k = 1 + static_cast<unsigned>(rng() % static_cast<unsigned>(depth));
            egraph->popBacktrackPoints(k);
            arrays->popBacktrackPoints(k);
            depth -= static_cast<int>(k);
            return true;
        }
        PTRef const t = live[static_cast<std::size_t>(rng() % live.size())];
        if (egraph->getPolarity(t) != l_Undef) return false;
        depth++;
        if (!assertBoth(PtAsgn(t, rng() % trueOneIn == 0 ? l_True : l_False))) {
            egraph->popBacktrackPoints(1);
            arrays->popBacktrackPoints(1);
            depth--;
            return false;
        }
        return true;
    }

    // Asserts the literal and, if the array solver takes it, runs a partial
    // check: the Egraph's merge of a falsified atom with false makes the
    // graph stale, so the conflict may only show at the rebuild.
    bool assertAndCheck(PtAsgn p) {
        if (!assertBoth(p)) return false;
        return arrays->check(false) != TheoryCheckResult::Conflict;
    }

    ERef enode(PTRef t) const { return egraph->getEnodeStore().getERef(t); }
    ERef rootOf(PTRef t) const { return egraph->getRoot(enode(t)); }

    // Whether the literals contradict each other, decided by a fresh solver.
    bool unsatAlone(vec<PtAsgn> const& lits) {
        MainSolver fresh(logic, config, "check");
        for (PtAsgn const& l : lits) fresh.insertFormula(l.sgn == l_True ? l.tr : logic.mkNot(l.tr));
        return fresh.check() == s_False;
    }
    // Whether the clause holds in every model, decided by a fresh solver.
    bool valid(PTRef clause) {
        MainSolver fresh(logic, config, "check");
        fresh.insertFormula(logic.mkNot(clause));
        return fresh.check() == s_False;
    }
};

// Union-find over Egraph class roots.
class ClassUnion {
    std::map<uint32_t, uint32_t> parent;

public:
    uint32_t find(ERef e) {
        uint32_t x = e.x;
        if (!parent.count(x)) parent[x] = x;
        while (parent[x] != x) x = parent[x] = parent[parent[x]];
        return x;
    }
    void join(ERef a, ERef b) { parent[find(a)] = find(b); }
};

// Random store graphs over few index variables (so that store indices
// repeat), with Egraph merges that close cycles. After the build, two nodes
// must have the same indexed representative for I exactly when the stores
// whose index is not in class I connect them, and the same primary root
// exactly when any stores do. The store indices of a path modulo I never
// lie in I.
TEST_F(ArrayGraphTest, RandomGraphsMatchUnionFindOfStores) {
    std::vector<PTRef> indices;
    for (int k = 0; k < 3; k++) indices.push_back(var(I, "i" + std::to_string(k)));
    PTRef const v = var(E, "v");
    for (unsigned seed = 0; seed < 300; seed++) {
        egraph = std::make_unique<Egraph>(config, logic);
        arrays = std::make_unique<ArraySolver>(logic, *egraph, config);
        std::mt19937 rng(seed);
        auto pick = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
        std::vector<PTRef> terms;
        std::string const tag = "s" + std::to_string(seed) + "_";
        for (int k = 0; k < 4; k++) terms.push_back(var(A, tag + "a" + std::to_string(k)));
        std::vector<PTRef> stores;
        for (int k = 0; k < 10; k++) {
            PTRef const s = sto(terms[pick(terms.size())], indices[pick(indices.size())], v);
            stores.push_back(s);
            terms.push_back(s);
        }
        std::vector<PTRef> merges;
        for (int k = 0; k < 4; k++) merges.push_back(eq(terms[pick(terms.size())], terms[pick(terms.size())]));
        // Every array term reaches the solvers inside an equality with a
        // spare array (eq(t, t) would fold to true).
        PTRef const spare = var(A, tag + "z");
        for (PTRef t : terms) declare(eq(t, spare));
        for (PTRef m : merges) declare(m);
        for (PTRef m : merges)
            if (m != logic.getTerm_true()) {
                ASSERT_TRUE(assertBoth(PtAsgn(m, l_True)));
            }
        ASSERT_EQ(arrays->check(false), TheoryCheckResult::Consistent);
        ASSERT_TRUE(arrays->isGraphBuilt());

        vec<ArrayNode> const& nodes = arrays->getNodes();
        for (int n = 0; n < nodes.size(); n++)
            if (!nodes[n].hasPrimary()) {
                EXPECT_FALSE(nodes[n].hasSecondary()) << "seed " << seed;
            }

        ArraySolver::Traversal const traversal(*arrays);
        // The walk of the lemma conditions, with depths and indices counted
        // beforehand and the indices listed, must find the same set.
        std::vector<unsigned> depth(static_cast<std::size_t>(nodes.size()));
        std::vector<ERef> index(static_cast<std::size_t>(nodes.size()));
        for (int n = 0; n < nodes.size(); n++) {
            for (NodeRef m{static_cast<uint32_t>(n)}; nodes[static_cast<int>(m.x)].hasPrimary();
                 m = nodes[static_cast<int>(m.x)].primaryTarget)
                depth[static_cast<std::size_t>(n)]++;
            index[static_cast<std::size_t>(n)] =
                nodes[n].hasPrimary() ? egraph->getRoot(arrays->getIndexFromStore(nodes[n].primaryStore)) : ERef_Undef;
        }
        ArraySolver::Traversal const counted(*arrays, depth, index);
        ArraySolver::IndexList list(*arrays);
        for (PTRef ix : indices) {
            if (!egraph->getEnodeStore().has(ix)) continue;
            ERef const Iroot = rootOf(ix);
            ClassUnion modI, all;
            for (PTRef s : stores) {
                ERef const a = rootOf(logic.getPterm(s)[0]);
                ERef const b = rootOf(s);
                all.join(a, b);
                if (rootOf(logic.getPterm(s)[1]) != Iroot) modI.join(a, b);
            }
            for (PTRef x : terms) {
                for (PTRef y : terms) {
                    NodeRef const nx = arrays->nodeOfClass(enode(x));
                    NodeRef const ny = arrays->nodeOfClass(enode(y));
                    bool const weakI = modI.find(rootOf(x)) == modI.find(rootOf(y));
                    ASSERT_EQ(arrays->getIndexedRepresentative(nx, Iroot) ==
                                  arrays->getIndexedRepresentative(ny, Iroot),
                              weakI)
                        << "seed " << seed << ": " << logic.pp(x) << " vs " << logic.pp(y) << " modulo "
                        << logic.pp(ix);
                    NodeRef rx = nx, ry = ny;
                    while (nodes[static_cast<int>(rx.x)].hasPrimary()) rx = nodes[static_cast<int>(rx.x)].primaryTarget;
                    while (nodes[static_cast<int>(ry.x)].hasPrimary()) ry = nodes[static_cast<int>(ry.x)].primaryTarget;
                    ASSERT_EQ(rx == ry, all.find(rootOf(x)) == all.find(rootOf(y))) << "seed " << seed;
                    if (!weakI) continue;
                    ArraySolver::IndexSet const S = traversal.computeStoreIndices(nx, ny, Iroot);
                    for (ERef j : S) EXPECT_NE(egraph->getRoot(j), Iroot) << "seed " << seed;
                    list.reset();
                    counted.computeStoreIndices(nx, ny, Iroot, list);
                    std::vector<ERef> const got = list.get();
                    ArraySolver::IndexSet const listed(got.begin(), got.end());
                    EXPECT_EQ(listed.size(), got.size()) << "seed " << seed;
                    EXPECT_EQ(listed, S) << "seed " << seed;
                }
            }
        }
    }
}

// An atom declared twice is visited once, but clearSolver forgets the
// informed atoms: declaring it again afterwards informs the solver again.
TEST_F(ArrayGraphTest, AtomsDeclaredAgainAfterClearSolverAreInformed) {
    PTRef const a = var(A, "a"), i = var(I, "i"), j = var(I, "j"), v = var(E, "v");
    PTRef const reads = eq(sel(a, i), sel(sto(a, j, v), i));
    PTRef const ij = eq(i, j);
    for (PTRef t : {reads, ij, reads, ij}) declare(t);
    ASSERT_EQ(arrays->check(false), TheoryCheckResult::Consistent);
    ASSERT_TRUE(assertAndCheck(PtAsgn(reads, l_False)));
    EXPECT_FALSE(assertAndCheck(PtAsgn(ij, l_False)));
    egraph->clearSolver();
    arrays->clearSolver();
    EXPECT_FALSE(arrays->isInformed(reads));
    for (PTRef t : {reads, ij}) declare(t);
    EXPECT_TRUE(arrays->isInformed(reads));
    EXPECT_TRUE(arrays->isInformed(ij));
}

// A graph put aside when new array terms arrive is never taken back for
// them, even though the Egraph merged nothing since it was built.
TEST_F(ArrayGraphTest, TermsDeclaredAfterABuildGetNodes) {
    PTRef const a = var(A, "a"), i = var(I, "i"), j = var(I, "j"), v = var(E, "v");
    PTRef const reads = eq(sel(a, i), sel(sto(a, j, v), i));
    declare(reads);
    ASSERT_EQ(arrays->check(false), TheoryCheckResult::Consistent);
    ASSERT_TRUE(arrays->isGraphBuilt());
    ASSERT_TRUE(assertAndCheck(PtAsgn(reads, l_False)));
    PTRef const b = var(A, "b");
    PTRef const later = eq(sel(b, j), sel(sto(b, i, v), j));
    declare(later);
    ASSERT_EQ(arrays->check(false), TheoryCheckResult::Consistent);
    EXPECT_NE(arrays->nodeOfClass(enode(b)), NodeRef_Undef);
    EXPECT_NE(arrays->nodeOfClass(enode(sto(b, i, v))), NodeRef_Undef);
    // The new pair over b has its entry beside the one over a.
    EXPECT_EQ(arrays->getLemmaConditions().size(), 2u);
}

// Reads a[i] and b[i] with b the store term store(a, j, v): falsifying
// the read equality and i = j gives a conflict of exactly those two
// literals, and they are inconsistent on their own.
TEST_F(ArrayGraphTest, ReadOverWriteConflictIsExactAndValid) {
    PTRef const a = var(A, "a"), i = var(I, "i"), j = var(I, "j"), v = var(E, "v");
    PTRef const b = sto(a, j, v);
    PTRef const reads = eq(sel(a, i), sel(b, i));
    PTRef const ij = eq(i, j);
    for (PTRef t : {reads, ij}) declare(t);
    ASSERT_EQ(arrays->check(false), TheoryCheckResult::Consistent);
    ASSERT_TRUE(assertAndCheck(PtAsgn(reads, l_False)));
    ASSERT_FALSE(assertAndCheck(PtAsgn(ij, l_False)));
    vec<PtAsgn> conflict;
    arrays->getConflict(conflict);
    ASSERT_EQ(conflict.size(), 2);
    for (PtAsgn const& l : conflict) {
        EXPECT_TRUE(l.tr == reads || l.tr == ij);
        EXPECT_EQ(l.sgn, l_False);
    }
    EXPECT_TRUE(unsatAlone(conflict));
}

// With an array variable b asserted equal to the store, the conflict also
// needs that equality, and names it.
TEST_F(ArrayGraphTest, ReadOverWriteConflictIncludesTheArrayEquality) {
    PTRef const a = var(A, "a"), b = var(A, "b"), i = var(I, "i"), j = var(I, "j"), v = var(E, "v");
    PTRef const bs = eq(b, sto(a, j, v));
    PTRef const reads = eq(sel(a, i), sel(b, i));
    PTRef const ij = eq(i, j);
    for (PTRef t : {bs, reads, ij}) declare(t);
    ASSERT_TRUE(assertBoth(PtAsgn(bs, l_True)));
    ASSERT_EQ(arrays->check(false), TheoryCheckResult::Consistent);
    ASSERT_TRUE(assertAndCheck(PtAsgn(reads, l_False)));
    ASSERT_FALSE(assertAndCheck(PtAsgn(ij, l_False)));
    vec<PtAsgn> conflict;
    arrays->getConflict(conflict);
    bool named = false;
    for (PtAsgn const& l : conflict) named |= l.tr == bs && l.sgn == l_True;
    EXPECT_TRUE(named);
    EXPECT_TRUE(unsatAlone(conflict));
}

// Random store chains with reads, random literals asserted to both solvers:
// every conflict of the array solver is inconsistent on its own, and every
// lemma it hands out holds in all models.
TEST_F(ArrayGraphTest, RandomConflictsAndLemmasAreValid) {
    std::vector<PTRef> indices;
    for (int k = 0; k < 3; k++) indices.push_back(var(I, "j" + std::to_string(k)));
    std::vector<PTRef> values;
    for (int k = 0; k < 2; k++) values.push_back(var(E, "w" + std::to_string(k)));
    int conflicts = 0, lemmas = 0;
    for (unsigned seed = 0; seed < 60; seed++) {
        egraph = std::make_unique<Egraph>(config, logic);
        arrays = std::make_unique<ArraySolver>(logic, *egraph, config);
        std::mt19937 rng(1000 + seed);
        auto pick = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
        std::string const tag = "r" + std::to_string(seed) + "_";
        std::vector<PTRef> terms;
        for (int k = 0; k < 3; k++) terms.push_back(var(A, tag + "b" + std::to_string(k)));
        for (int k = 0; k < 5; k++)
            terms.push_back(sto(terms[pick(terms.size())], indices[pick(indices.size())], values[pick(values.size())]));
        std::vector<PTRef> atoms;
        for (int k = 0; k < 3; k++) atoms.push_back(eq(terms[pick(terms.size())], terms[pick(terms.size())]));
        for (int k = 0; k < 5; k++) {
            PTRef const x = sel(terms[pick(terms.size())], indices[pick(indices.size())]);
            PTRef const y = sel(terms[pick(terms.size())], indices[pick(indices.size())]);
            atoms.push_back(eq(x, y));
        }
        for (int k = 0; k < 2; k++) atoms.push_back(eq(indices[pick(indices.size())], indices[pick(indices.size())]));
        std::vector<PTRef> live;
        for (PTRef t : atoms)
            if (t != logic.getTerm_true() && t != logic.getTerm_false()) live.push_back(t);
        for (PTRef t : live) declare(t);
        std::vector<PtAsgn> asserted;
        for (PTRef t : live) {
            // Array equalities mostly true, reads and indices mostly
            // different: that is where conflicts live.
            bool const arrayEq = logic.isArraySort(logic.getSortRef(logic.getPterm(t)[0]));
            bool const positive = arrayEq ? rng() % 4 != 0 : rng() % 4 == 0;
            PtAsgn const p(t, positive ? l_True : l_False);
            egraph->pushBacktrackPoint();
            arrays->pushBacktrackPoint();
            if (!egraph->assertLit(p)) break;
            if (!arrays->assertLit(p)) {
                vec<PtAsgn> c;
                arrays->getConflict(c);
                EXPECT_TRUE(unsatAlone(c)) << "seed " << seed;
                conflicts++;
                break;
            }
            asserted.push_back(p);
            TheoryCheckResult const r = arrays->check(true);
            if (r == TheoryCheckResult::Conflict) {
                vec<PtAsgn> c;
                arrays->getConflict(c);
                EXPECT_TRUE(unsatAlone(c)) << "seed " << seed;
                conflicts++;
                break;
            }
            vec<PTRef> splits;
            arrays->getNewSplits(splits);
            for (PTRef clause : splits) {
                EXPECT_TRUE(valid(clause)) << "seed " << seed << ": " << logic.pp(clause);
                lemmas++;
            }
        }
    }
    // The seeds exercise both paths.
    EXPECT_GT(conflicts, 0);
    EXPECT_GT(lemmas, 0);
}

// Random assertions and backtracks, with a partial check after each step:
// a graph taken back after a backtrack (or after merges that leave the
// classes of the array terms as they were) must be the graph a build gives
// at that point, nodes, lemma pairs and conditions alike.
TEST_F(ArrayGraphTest, GraphsTakenBackEqualGraphsBuiltAfresh) {
    std::vector<PTRef> indices;
    for (int k = 0; k < 3; k++) indices.push_back(var(I, "k" + std::to_string(k)));
    std::vector<PTRef> values;
    for (int k = 0; k < 2; k++) values.push_back(var(E, "u" + std::to_string(k)));
    int compared = 0;
    for (unsigned seed = 0; seed < 30; seed++) {
        egraph = std::make_unique<Egraph>(config, logic);
        arrays = std::make_unique<ArraySolver>(logic, *egraph, config);
        std::mt19937 rng(500 + seed);
        auto pick = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
        std::string const tag = "t" + std::to_string(seed) + "_";
        std::vector<PTRef> terms;
        for (int k = 0; k < 3; k++) terms.push_back(var(A, tag + "c" + std::to_string(k)));
        for (int k = 0; k < 5; k++)
            terms.push_back(sto(terms[pick(terms.size())], indices[pick(indices.size())], values[pick(values.size())]));
        std::vector<PTRef> atoms;
        for (int k = 0; k < 4; k++) atoms.push_back(eq(terms[pick(terms.size())], terms[pick(terms.size())]));
        for (int k = 0; k < 6; k++)
            atoms.push_back(eq(sel(terms[pick(terms.size())], indices[pick(indices.size())]),
                               sel(terms[pick(terms.size())], indices[pick(indices.size())])));
        for (int k = 0; k < 2; k++) atoms.push_back(eq(indices[pick(indices.size())], indices[pick(indices.size())]));
        std::vector<PTRef> const live = declareLive(atoms);
        int depth = 0;
        for (int step = 0; step < 40; step++) {
            if (!randomStep(rng, live, depth, 3, 2)) continue;
            if (arrays->check(false) == TheoryCheckResult::Conflict) continue;
            std::vector<ArraySolver::LemmaConditions> const used = arrays->getLemmaConditions();
            std::vector<ArrayNode> const usedNodes(arrays->getNodes().begin(), arrays->getNodes().end());
            // A graph taken back finds every class's node as a fresh build does.
            std::vector<ERef> termEnodes;
            for (PTRef t : terms)
                if (egraph->getEnodeStore().has(t)) termEnodes.push_back(egraph->getEnodeStore().getERef(t));
            std::vector<NodeRef> usedNodeOf;
            for (ERef e : termEnodes) usedNodeOf.push_back(arrays->nodeOfClass(e));
            arrays->clear();
            arrays->buildWeakEq();
            std::vector<ArraySolver::LemmaConditions> const built = arrays->getLemmaConditions();
            ASSERT_EQ(used.size(), built.size()) << "seed " << seed << " step " << step;
            for (std::size_t e = 0; e < used.size(); e++) {
                EXPECT_EQ(used[e].selectEquality, built[e].selectEquality);
                EXPECT_EQ(used[e].openConditions(), built[e].openConditions()) << "seed " << seed << " step " << step;
            }
            for (std::size_t k = 0; k < termEnodes.size(); k++) {
                EXPECT_NE(usedNodeOf[k], NodeRef_Undef);
                EXPECT_EQ(usedNodeOf[k], arrays->nodeOfClass(termEnodes[k])) << "seed " << seed << " step " << step;
            }
            vec<ArrayNode> const& builtNodes = arrays->getNodes();
            ASSERT_EQ(static_cast<int>(usedNodes.size()), builtNodes.size());
            for (int n = 0; n < builtNodes.size(); n++) {
                ArrayNode const& u = usedNodes[static_cast<std::size_t>(n)];
                EXPECT_EQ(u.eref, builtNodes[n].eref);
                EXPECT_EQ(u.primaryTarget, builtNodes[n].primaryTarget);
                EXPECT_EQ(u.primaryStore, builtNodes[n].primaryStore);
                EXPECT_EQ(u.secondaryTarget, builtNodes[n].secondaryTarget);
                EXPECT_EQ(u.secondaryStore, builtNodes[n].secondaryStore);
            }
            compared++;
        }
    }
    EXPECT_GT(compared, 300);
}

// The swap chain that made the secondary edges cycle: swapping i0 and i1
// twice, then i0 and i2, all that twice, gives the original array again.
// An extensionality conflict at a complete check drops the lemmas of that
// check, but not the witness of a disequality asserted just before, which
// is made once: lost, the arrays over Bool indices could differ nowhere.
TEST_F(ArrayGraphTest, ExtensionalityConflictKeepsTheWitnessMadeBefore) {
    SRef const B = logic.getSort_bool();
    SRef const AB = logic.getArraySort(B, E);
    PTRef const a = var(AB, "a"), i = var(B, "i"), x = var(E, "x");
    PTRef const b = sto(a, i, x);
    PTRef const readA = eq(x, sel(a, i));
    PTRef const readB = eq(sel(b, i), x);
    PTRef const ab = eq(a, b);
    logic.setAppearsInUF(i); // as preprocessing marks a Bool argument
    for (PTRef t : {readA, readB, ab}) declare(t);
    ASSERT_TRUE(assertBoth(PtAsgn(readA, l_True)));
    ASSERT_TRUE(assertBoth(PtAsgn(readB, l_True)));
    ASSERT_TRUE(assertBoth(PtAsgn(ab, l_False)));
    ASSERT_EQ(arrays->check(true), TheoryCheckResult::Conflict);
    vec<PtAsgn> conflict;
    arrays->getConflict(conflict);
    EXPECT_TRUE(unsatAlone(conflict));
    // The witness: a = b, or they differ at true or at false.
    bool witness = false;
    for (PTRef c : arrays->pendingSplits()) {
        if (!logic.isOr(c)) continue;
        Pterm const& t = logic.getPterm(c);
        witness |= t.size() == 3 && t[0] == ab;
        EXPECT_TRUE(valid(c));
    }
    EXPECT_TRUE(witness);
}

TEST_F(ArrayGraphTest, SwapChainGivesTheArrayBack) {
    PTRef const i0 = var(I, "i0"), i1 = var(I, "i1"), i2 = var(I, "i2");
    PTRef const a = var(A, "a");
    auto swap = [this](PTRef x, PTRef p, PTRef q) { return sto(sto(x, p, sel(x, q)), q, sel(x, p)); };
    MainSolver solver(logic, config, "swap");
    PTRef cur = a;
    int step = 0;
    for (auto [p, q] :
         std::vector<std::pair<PTRef, PTRef>>{{i1, i0}, {i1, i0}, {i0, i2}, {i1, i0}, {i1, i0}, {i0, i2}}) {
        PTRef const next = var(A, "x" + std::to_string(step++));
        solver.insertFormula(eq(next, swap(cur, p, q)));
        cur = next;
    }
    // Two identity double swaps of i0 and i1 around each swap of i0 and i2.
    solver.insertFormula(logic.mkNot(eq(a, cur)));
    EXPECT_EQ(solver.check(), s_False);
}

// Random graphs over arrays whose elements are indices, so that reads are
// indices of other reads and stores, with random assertions and
// backtracks: after every build, each pair of reads has one entry, and its
// open conditions are the select equality and the equalities of the
// pair's index with the store indices of its path, without the false ones,
// each once.
TEST_F(ArrayGraphTest, LemmaConditionsAreThoseOfEachPairsPath) {
    SRef const AI = logic.getArraySort(I, I);
    int entries = 0;
    for (unsigned seed = 0; seed < 40; seed++) {
        egraph = std::make_unique<Egraph>(config, logic);
        arrays = std::make_unique<ArraySolver>(logic, *egraph, config);
        std::mt19937 rng(900 + seed);
        auto pick = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
        std::string const tag = "p" + std::to_string(seed) + "_";
        std::vector<PTRef> indices;
        for (int k = 0; k < 4; k++) indices.push_back(var(I, tag + "i" + std::to_string(k)));
        std::vector<PTRef> arrs;
        for (int k = 0; k < 3; k++) arrs.push_back(var(AI, tag + "a" + std::to_string(k)));
        std::vector<PTRef> reads;
        for (int k = 0; k < 12; k++) {
            if (k < 9) {
                PTRef const s =
                    sto(arrs[pick(arrs.size())], indices[pick(indices.size())], indices[pick(indices.size())]);
                arrs.push_back(s);
            }
            PTRef const r = sel(arrs[pick(arrs.size())], indices[pick(indices.size())]);
            reads.push_back(r);
            // Reads serve as indices too.
            if (k % 3 == 2) indices.push_back(r);
        }
        std::vector<PTRef> atoms;
        for (int k = 0; k < 3; k++) atoms.push_back(eq(arrs[pick(arrs.size())], arrs[pick(arrs.size())]));
        for (int k = 0; k < 8; k++) atoms.push_back(eq(reads[pick(reads.size())], reads[pick(reads.size())]));
        for (int k = 0; k < 5; k++) atoms.push_back(eq(indices[pick(indices.size())], indices[pick(indices.size())]));
        for (PTRef r : reads) atoms.push_back(eq(r, indices[pick(4)]));
        for (PTRef t : arrs) atoms.push_back(eq(t, arrs[pick(arrs.size())]));
        std::vector<PTRef> const live = declareLive(atoms);
        int depth = 0;
        for (int step = 0; step < 30; step++) {
            if (!randomStep(rng, live, depth, 4, 3)) continue;
            arrays->clear();
            arrays->buildWeakEq();
            // The entries by their select equality.
            std::map<uint32_t, std::set<uint32_t>> got;
            for (ArraySolver::LemmaConditions const& lc : arrays->getLemmaConditions()) {
                std::set<uint32_t> open;
                for (uint32_t k = 0; k < lc.open; k++) open.insert(lc.conditions[k].x);
                EXPECT_EQ(open.size(), lc.open) << "seed " << seed << " step " << step;
                std::set<uint32_t> all;
                for (PTRef c : lc.conditions) all.insert(c.x);
                EXPECT_EQ(all.size(), lc.conditions.size()) << "seed " << seed << " step " << step;
                EXPECT_TRUE(got.emplace(lc.selectEquality.x, open).second) << "seed " << seed << " step " << step;
            }
            // The same from the paths, pair by pair.
            std::map<uint32_t, std::set<uint32_t>> expected;
            std::vector<ERef> selects;
            for (PTRef r : reads) selects.push_back(enode(r));
            std::sort(selects.begin(), selects.end(), [](ERef x, ERef y) { return x.x < y.x; });
            selects.erase(std::unique(selects.begin(), selects.end()), selects.end());
            ArraySolver::Traversal const traversal(*arrays);
            auto keep = [this](std::set<uint32_t>& into, PTRef c) {
                if (c != logic.getTerm_false() && arrays->getPolarity(c) != l_False) into.insert(c.x);
            };
            for (std::size_t x = 0; x < selects.size(); x++) {
                for (std::size_t y = 0; y < x; y++) {
                    PTRef const g = egraph->getEnodeStore()[selects[x]].getTerm();
                    PTRef const h = egraph->getEnodeStore()[selects[y]].getTerm();
                    ERef const Ig = rootOf(logic.getPterm(g)[1]);
                    if (Ig != rootOf(logic.getPterm(h)[1]) || rootOf(g) == rootOf(h)) continue;
                    NodeRef const nA = arrays->nodeOfClass(enode(logic.getPterm(g)[0]));
                    NodeRef const nB = arrays->nodeOfClass(enode(logic.getPterm(h)[0]));
                    if (arrays->getIndexedRepresentative(nA, Ig) != arrays->getIndexedRepresentative(nB, Ig)) continue;
                    std::set<uint32_t> conditions;
                    PTRef const selectEquality = logic.mkBinaryEq(g, h);
                    keep(conditions, selectEquality);
                    PTRef const indexTerm = egraph->getEnodeStore()[Ig].getTerm();
                    for (ERef j : traversal.computeStoreIndices(nA, nB, Ig))
                        keep(conditions, logic.mkBinaryEq(indexTerm, egraph->getEnodeStore()[j].getTerm()));
                    expected.emplace(selectEquality.x, conditions);
                }
            }
            EXPECT_EQ(got, expected) << "seed " << seed << " step " << step;
            entries += static_cast<int>(got.size());
        }
    }
    EXPECT_GT(entries, 1000);
}

// Random graphs over arrays of indices, run in lockstep by two solvers on
// one Egraph, one collecting every pair's conditions at the build and one
// leaving pairs with an open select equality pending or out: assertions,
// backtracks and checks must give the same conflicts, explanations, lemmas
// and entries.
TEST_F(ArrayGraphTest, PendingEntriesActAsCollectedOnes) {
    SRef const AI = logic.getArraySort(I, I);
    int compared = 0, conflicts = 0, pendingSeen = 0, quietSeen = 0;
    for (unsigned seed = 0; seed < 60; seed++) {
        egraph = std::make_unique<Egraph>(config, logic);
        arrays = std::make_unique<ArraySolver>(logic, *egraph, config);
        auto eager = std::make_unique<ArraySolver>(logic, *egraph, config);
        eager->setDeferConditions(false);
        // Quiet groups from the first build on, or only once groups grow.
        arrays->setMinQuietPairs(seed % 3 == 0 ? 4 : 0);
        std::mt19937 rng(1300 + seed);
        auto pick = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
        std::string const tag = "q" + std::to_string(seed) + "_";
        std::vector<PTRef> indices;
        for (int k = 0; k < 4; k++) indices.push_back(var(I, tag + "i" + std::to_string(k)));
        std::vector<PTRef> arrs;
        for (int k = 0; k < 3; k++) arrs.push_back(var(AI, tag + "a" + std::to_string(k)));
        std::vector<PTRef> reads;
        for (int k = 0; k < 12; k++) {
            if (k < 9) arrs.push_back(sto(arrs[pick(arrs.size())], indices[pick(indices.size())], indices[pick(4)]));
            reads.push_back(sel(arrs[pick(arrs.size())], indices[pick(indices.size())]));
            if (k % 3 == 2) indices.push_back(reads.back());
        }
        std::vector<PTRef> atoms;
        for (int k = 0; k < 3; k++) atoms.push_back(eq(arrs[pick(arrs.size())], arrs[pick(arrs.size())]));
        for (int k = 0; k < 10; k++) atoms.push_back(eq(reads[pick(reads.size())], reads[pick(reads.size())]));
        for (int k = 0; k < 5; k++) atoms.push_back(eq(indices[pick(indices.size())], indices[pick(indices.size())]));
        for (PTRef t : arrs) atoms.push_back(eq(t, arrs[pick(arrs.size())]));
        std::vector<PTRef> live = declareLive(atoms);
        for (PTRef t : live) eager->declareAtom(t);
        std::set<uint32_t> known;
        for (PTRef t : live) known.insert(t.x);
        // The atoms of the lemmas join the walk, as the search takes them.
        auto learn = [&](PTRef t) {
            if (t == logic.getTerm_true() || t == logic.getTerm_false() || !known.insert(t.x).second) return;
            egraph->declareAtom(t);
            arrays->declareAtom(t);
            eager->declareAtom(t);
            live.push_back(t);
        };
        auto both = [&](auto&& f) {
            f(*arrays);
            f(*eager);
        };
        auto sameConflict = [&]() {
            vec<PtAsgn> c1, c2;
            arrays->getConflict(c1);
            eager->getConflict(c2);
            std::set<std::pair<uint32_t, int>> s1, s2;
            for (PtAsgn const& a : c1) s1.emplace(a.tr.x, a.sgn == l_True);
            for (PtAsgn const& a : c2) s2.emplace(a.tr.x, a.sgn == l_True);
            EXPECT_EQ(s1, s2) << "seed " << seed;
            conflicts++;
        };
        int depth = 0;
        for (int step = 0; step < 80; step++) {
            if (depth > 0 && rng() % 4 == 0) {
                unsigned const k = 1 + static_cast<unsigned>(rng() % static_cast<unsigned>(depth));
                egraph->popBacktrackPoints(k);
                both([k](ArraySolver& s) { s.popBacktrackPoints(k); });
                depth -= static_cast<int>(k);
            } else {
                PTRef const t = live[pick(live.size())];
                if (egraph->getPolarity(t) != l_Undef) continue;
                PtAsgn const p(t, rng() % 3 == 0 ? l_True : l_False);
                egraph->pushBacktrackPoint();
                both([](ArraySolver& s) { s.pushBacktrackPoint(); });
                depth++;
                // A false literal the Egraph does not see leaves its classes
                // and undo stack be, so the array solvers meet it in their
                // open lemmas rather than through a rebuild.
                bool ok = p.sgn == l_False && rng() % 2 == 0 ? true : egraph->assertLit(p);
                if (ok) {
                    bool const r1 = arrays->assertLit(p);
                    bool const r2 = eager->assertLit(p);
                    ASSERT_EQ(r1, r2) << "seed " << seed << " step " << step;
                    if (!r1) sameConflict();
                    ok = r1;
                }
                if (!ok) {
                    egraph->popBacktrackPoints(1);
                    both([](ArraySolver& s) { s.popBacktrackPoints(1); });
                    depth--;
                    continue;
                }
            }
            bool const complete = rng() % 3 == 0;
            TheoryCheckResult const r1 = arrays->check(complete);
            TheoryCheckResult const r2 = eager->check(complete);
            ASSERT_EQ(r1, r2) << "seed " << seed << " step " << step;
            if (r1 == TheoryCheckResult::Conflict) {
                sameConflict();
                continue;
            }
            vec<PTRef> s1, s2;
            arrays->getNewSplits(s1);
            eager->getNewSplits(s2);
            ASSERT_EQ(s1.size(), s2.size()) << "seed " << seed << " step " << step;
            for (int k = 0; k < s1.size(); k++) EXPECT_EQ(s1[k], s2[k]) << "seed " << seed << " step " << step;
            // The entries there are those of the full list, in its order;
            // only entries of quiet groups whose select equality is open may
            // be missing.
            std::vector<ArraySolver::LemmaConditions> const& raw = arrays->lemmaEntries();
            std::vector<ArraySolver::LemmaConditions> const& full = eager->getLemmaConditions();
            ASSERT_LE(raw.size(), full.size()) << "seed " << seed << " step " << step;
            std::vector<PTRef> lemmaAtoms;
            std::size_t r = 0;
            for (std::size_t e = 0; e < full.size(); e++) {
                EXPECT_FALSE(full[e].pending);
                lemmaAtoms.push_back(full[e].selectEquality);
                for (PTRef c : full[e].conditions) lemmaAtoms.push_back(c);
                bool const selectFalse = full[e].selectEquality == logic.getTerm_false() ||
                                         arrays->getPolarity(full[e].selectEquality) == l_False;
                if (r == raw.size() || raw[r].g != full[e].g || raw[r].h != full[e].h) {
                    EXPECT_FALSE(selectFalse) << "seed " << seed << " step " << step;
                    quietSeen++;
                    continue;
                }
                EXPECT_EQ(raw[r].selectEquality, full[e].selectEquality);
                if (raw[r].pending) {
                    pendingSeen++;
                    EXPECT_FALSE(selectFalse);
                    EXPECT_GT(full[e].open, 0u);
                } else {
                    EXPECT_EQ(raw[r].openConditions(), full[e].openConditions()) << "seed " << seed << " step " << step;
                }
                r++;
            }
            EXPECT_EQ(r, raw.size()) << "seed " << seed << " step " << step;
            // Now and then all collected, so that later steps start from
            // entries collected late.
            if (rng() % 4 == 0) {
                std::vector<ArraySolver::LemmaConditions> const& got = arrays->getLemmaConditions();
                for (std::size_t e = 0; e < got.size(); e++)
                    EXPECT_EQ(got[e].openConditions(), full[e].openConditions()) << "seed " << seed << " step " << step;
            }
            for (PTRef t : lemmaAtoms) learn(t);
            compared++;
        }
    }
    EXPECT_GT(compared, 500);
    EXPECT_GT(conflicts, 20);
    EXPECT_GT(pendingSeen, 150);
    EXPECT_GT(quietSeen, 150);
}

// A group is left quiet only when every pair of its reads over one indexed
// representative has its equality already, so filling in its entries makes
// no term. Here with more reads than one word of the rows of known pairs
// holds, numbered by index (so that a group's reads lie in a few words) or
// mixed, and index classes that merge and split.
TEST_F(ArrayGraphTest, FillingInQuietGroupsMakesNoTerm) {
    int quietChecks = 0, checks = 0;
    for (unsigned seed = 0; seed < 16; seed++) {
        egraph = std::make_unique<Egraph>(config, logic);
        arrays = std::make_unique<ArraySolver>(logic, *egraph, config);
        arrays->setMinQuietPairs(0);
        std::mt19937 rng(2600 + seed);
        std::string const tag = "w" + std::to_string(seed) + "_";
        std::vector<PTRef> indices;
        for (int k = 0; k < 8; k++) indices.push_back(var(I, tag + "i" + std::to_string(k)));
        std::vector<PTRef> arrs{var(A, tag + "a")};
        for (int k = 0; k < 23; k++)
            arrs.push_back(
                sto(arrs[rng() % arrs.size()], indices[rng() % indices.size()], var(E, tag + "v" + std::to_string(k))));
        std::vector<PTRef> reads;
        for (PTRef i : indices)
            for (PTRef a : arrs) reads.push_back(sel(a, i));
        if (seed % 2 == 1) std::shuffle(reads.begin(), reads.end(), rng);
        // Declared in this order, which numbers the reads.
        std::vector<PTRef> atoms;
        for (std::size_t k = 0; k + 1 < reads.size(); k += 2) atoms.push_back(eq(reads[k], reads[k + 1]));
        std::vector<PTRef> indexAtoms;
        for (int k = 0; k < 10; k++) indexAtoms.push_back(eq(indices[rng() % 8], indices[rng() % 8]));
        declareLive(atoms);
        std::vector<PTRef> const live = declareLive(indexAtoms);
        int depth = 0;
        for (int step = 0; step < 40; step++) {
            randomStep(rng, live, depth, 4, 2);
            if (arrays->check(false) == TheoryCheckResult::Conflict) continue;
            std::size_t const raw = arrays->lemmaEntries().size();
            int const terms = logic.getNumberOfTerms();
            std::size_t const full = arrays->getLemmaConditions().size();
            EXPECT_EQ(logic.getNumberOfTerms(), terms) << "seed " << seed << " step " << step;
            if (raw < full) quietChecks++;
            checks++;
        }
    }
    EXPECT_GT(quietChecks, checks / 8);
}

} // namespace
} // namespace tallisk
