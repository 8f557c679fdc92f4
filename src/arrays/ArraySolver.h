// ArraySolver: the theory solver for arrays with extensionality, working on
// the classes of an Egraph that receives the same atoms.
//
// The solver never merges classes. It keeps a weak-equivalence graph over
// the Egraph classes of array terms: one ArrayNode per class, a primary
// forest whose edges are labelled by store terms (two nodes are weakly
// equivalent when they share a primary root), and secondary edges that
// connect, for one index class each, nodes that the primary forest separates
// only through a store at that index. From the graph it derives, for every
// pair of reads a[i], b[j] with i ~ j and a, b weakly equivalent modulo i,
// the read-over-weak-equivalence lemma: a[i] = b[j] or i equals one of the
// store indices on the path. Conflicts come from lemmas whose every
// condition is false; the other lemmas (and the extensionality lemmas of
// ArraySolverExtensionality.cc) go to the search as split clauses.
//
// Arrays over a finite sort (Bool indices or Bool elements) can be forced
// equal or contradictory by counting alone: (distinct a (store a i p)
// (store a i q)) over Bool elements is unsat. The weak-equivalence lemmas
// assume that a fresh index or value can always be found, so every array
// disequality of such a sort gets its witness once, as a split clause:
// a = b, or a and b differ at a fresh index k (at true or at false for Bool
// indices). The reads at k then meet the search's values of Bool terms.
//
// Invariant while graphBuilt holds: every Egraph class with an array term
// has exactly one node (classToNode maps its root to it), primary chains
// end at a root, and lemmaConditions/selectsInfo describe the current
// classes. Every true equality and every backtrack clears the graph; the
// next check rebuilds it, walking the paths of the pairs whose select
// equality is false only. Groups of reads whose pairs would make no new
// term get no entry for a pair with an open select equality until a
// complete check needs them all; lemmaConditions is in pair-loop order.
#pragma once

#include "euf/Enode.h"
#include "euf/EnodeStore.h"
#include "euf/U64FlatMap.h"
#include "foundation/Vec.h"
#include "terms/pterms/PTRef.h"
#include "terms/pterms/PtAsgn.h"
#include "terms/sorts/SRef.h"
#include "theory/TSolver.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tallisk {

class Egraph;
class Logic;
class ModelBuilder;

// Position of a node in ArraySolver::nodes; all bits set means no node.
struct NodeRef {
    uint32_t x;
    constexpr bool operator==(NodeRef o) const { return x == o.x; }
    constexpr bool operator!=(NodeRef o) const { return x != o.x; }
    constexpr bool operator<(NodeRef o) const { return x < o.x; }
};

inline constexpr NodeRef NodeRef_Undef{0xffffffffu};

struct NodeRefHash {
    uint32_t operator()(NodeRef n) const { return n.x; }
};

// One node of the weak-equivalence graph.
struct ArrayNode {
    ERef eref;               // root of the array class, taken at build time
    NodeRef primaryTarget;   // parent in the primary forest; none for a root
    ERef primaryStore;       // store labelling the primary edge; none for a root
    NodeRef secondaryTarget; // target of the secondary edge; none when absent
    ERef secondaryStore;     // store labelling the secondary edge; none when absent
    // Root of the index class of primaryStore at build time (the key has
    // it, so it holds while the graph describes the classes); none for a
    // root. Builds read it on every step of a chain.
    ERef primaryIndex;

    explicit ArrayNode(ERef e)
        : eref(e), primaryTarget(NodeRef_Undef), primaryStore(ERef_Undef), secondaryTarget(NodeRef_Undef),
          secondaryStore(ERef_Undef), primaryIndex(ERef_Undef) {}
    bool hasPrimary() const { return primaryTarget != NodeRef_Undef; }
    bool hasSecondary() const { return secondaryTarget != NodeRef_Undef; }
};

// Kinds of array lemmas, for the statistics.
enum class ArrayLemma_t : int { ReadOverWeakEq = 0, Extensionality = 1, Witness = 2 };

class ArraySolver : public TSolver {
public:
    using IndexSet = std::unordered_set<ERef, ERefHash>;
    using ExplanationSet = std::unordered_set<PtAsgn, PtAsgnHash>;

    // The open read-over-weak-equivalence lemma of one pair of reads: any
    // condition becoming true makes it hold. The equalities of the lemma
    // (select equality and index equalities, each once, the constant false
    // left out) are kept in one vector whose first `open` entries are the
    // conditions, none of them false; falsified ones move behind them, so a
    // graph taken back only has to sort them again.
    //
    // A lemma cannot lose its last condition while its select equality is
    // open, and a complete check hands it out by the select equality alone:
    // so the path of a pair is walked only once its select equality is
    // false. Until then the entry is pending: no conditions, open is 1.
    struct LemmaConditions {
        PTRef selectEquality;                // equality of the two reads
        std::vector<PTRef> conditions;       // open conditions first, then the falsified ones
        uint32_t open = 0;                   // number of open conditions
        bool pending = false;                // conditions not collected yet
        ERef g = ERef_Undef, h = ERef_Undef; // the two reads, in the order of the pair loop
        // Place in the pair loop: the group, then g's and h's positions in
        // it. Entries are kept in this order.
        uint32_t group = 0, gpos = 0, hpos = 0;
        // One bit (bitOf) per open condition, so that an assertion reads the
        // conditions only of the entries that may have it open. Kept by
        // every change of the open conditions: setOpen, close.
        uint64_t openBits = 0;

        static uint64_t bitOf(PTRef c) { return uint64_t{1} << (c.x % 64); }
        bool mayBeOpen(PTRef c) const { return (openBits & bitOf(c)) != 0; }
        // The first k conditions are the open ones.
        void setOpen(uint32_t k);
        bool isOpen(PTRef c) const;
        // Moves c behind the open conditions when it is one of them.
        void close(PTRef c);
        std::unordered_set<PTRef, PTRefHash> openConditions() const;
    };

    class IndexList;

    // Where a walk modulo an index class starts: the node, with the number
    // of secondary edges up to its indexed representative and its
    // secondary node, as Traversal answers them.
    struct WalkStart {
        NodeRef node;
        unsigned secondaryCount;
        NodeRef secondaryNode;
    };

    // Answers of the walks for one index class in a graph that does not
    // change meanwhile, by node: the pairs of one group of reads walk the
    // same paths up again and again. An answer counts while its mark is
    // the stamp; a new stamp forgets them all.
    struct WalkMemo {
        ERef I = ERef_Undef; // the index class root the answers are for
        uint32_t stamp = 0;
        std::vector<uint32_t> secondaryNodeMark, secondaryCountMark, representativeMark;
        std::vector<NodeRef> secondaryNode, representative;
        std::vector<unsigned> secondaryCount;
        std::vector<NodeRef> path;
        // With the forest's times (computePrimaryDepths), the nodes whose
        // primary index is I; none when the walks are to be taken.
        NodeRef const* special = nullptr;        // in the order of entry times
        uint32_t const* specialParent = nullptr; // the nearest above each, by position; all bits for none
        uint32_t const* specialTin = nullptr;    // their entry and exit times, read without their nodes
        uint32_t const* specialTout = nullptr;
        std::size_t specialCount = 0;
        // Forgets every answer and takes answers for I from now on.
        void reset(ERef index, std::size_t nodeCount);
    };

    // Questions about paths of the graph (ArraySolverPaths.cc).
    class Traversal {
    protected:
        ArraySolver const& solver;
        // Primary depth per node, when the caller computed it for a graph
        // that does not change while the traversal is used.
        std::vector<unsigned> const* depth = nullptr;
        // With it, the root of each node's primary index (none for a root).
        std::vector<ERef> const* index = nullptr;
        // With both, the index slot of each node's primary store (none for
        // a root), so that a walk step reads no enode.
        std::vector<uint32_t> const* slot = nullptr;
        // With both, remembered answers for one index class.
        WalkMemo* memo = nullptr;

        ERef indexOf(NodeRef n, ArrayNode const& m) const;

    public:
        explicit Traversal(ArraySolver const& s) : solver(s) {}
        Traversal(ArraySolver const& s, std::vector<unsigned> const& d, std::vector<ERef> const& i)
            : solver(s), depth(&d), index(&i) {}
        Traversal(ArraySolver const& s, std::vector<unsigned> const& d, std::vector<ERef> const& i,
                  std::vector<uint32_t> const& k, WalkMemo& m)
            : solver(s), depth(&d), index(&i), slot(&k), memo(&m) {}
        // The index slot of the store of n's primary edge.
        uint32_t primarySlot(NodeRef n, ArrayNode const& m) const {
            return slot ? (*slot)[n.x] : solver.indexSlot(solver.getIndexFromStore(m.primaryStore));
        }
        // getIndexedRepresentative(n, I), remembered when the memo is for I.
        NodeRef indexedRepresentative(NodeRef n, ERef I) const;
        // With the memo's special nodes: the nearest node on n's primary
        // path (n included) whose primary index is the memo's, else n's root.
        NodeRef nearestOfIndex(NodeRef n) const;
        // Number of primary edges from n to its root.
        unsigned countPrimaryEdges(NodeRef n) const;
        // Number of secondary edges taken on the way from n to its indexed
        // representative for I.
        unsigned countSecondaryEdges(NodeRef n, ERef I) const;
        // The first node on n's primary path (n included) whose primary
        // index is I; the root when there is none.
        NodeRef findSecondaryNode(NodeRef n, ERef I) const;
        // The index enodes of the stores on the path from A to B modulo I.
        IndexSet computeStoreIndices(NodeRef A, NodeRef B, ERef I) const;
        // The same walk, into a list.
        void computeStoreIndices(NodeRef A, NodeRef B, ERef I, IndexList& S) const;
        // The same from starts of this traversal's graph.
        void computeStoreIndices(WalkStart const& A, WalkStart const& B, ERef I, IndexList& S) const;
        WalkStart walkStart(NodeRef n, ERef I) const {
            return WalkStart{n, countSecondaryEdges(n, I), findSecondaryNode(n, I)};
        }
        ArraySolver const& getSolver() const { return solver; }

    private:
        template <class Set>
        static void walkStoreIndices(Traversal const& t, WalkStart const& A, WalkStart const& B, ERef I, Set& S);
    };

    // A position in the graph that collects the store indices it passes.
    class Cursor {
        Traversal traversal;

    public:
        NodeRef node;
        Cursor(ArraySolver const& s, NodeRef n) : traversal(s), node(n) {}
        Cursor(Traversal const& t, NodeRef n) : traversal(t), node(n) {}
        // Moves this cursor and a second position at other up the primary
        // forest until they meet; the cursor ends at the meeting node.
        // Set is an IndexSet or an IndexList.
        template <class Set> void collectOverPrimaries(Set& S, NodeRef other);
        // Crosses one secondary edge for I. Throws std::logic_error
        // "Unreachable!" when the edge lies on neither side.
        template <class Set> void collectOneSecondary(Set& S, ERef I);

    private:
        // Adds the index of n's primary store, or of store st, to S.
        void addPrimary(IndexSet& S, NodeRef n, ArrayNode const& m) const;
        void addPrimary(IndexList& S, NodeRef n, ArrayNode const& m) const;
        void addStore(IndexSet& S, ERef st) const;
        void addStore(IndexList& S, ERef st) const;
    };

    // The index enodes of a path as a list of their index slots, each once:
    // the set of the lemma conditions without a hash node per index. Uses
    // the solver's marks, so one list at a time.
    class IndexList {
        ArraySolver const& solver;
        std::vector<uint32_t> items; // index slots, in the order met

    public:
        explicit IndexList(ArraySolver const& s) : solver(s) { reset(); }
        // e is the index enode of a store of the graph.
        void insert(ERef e) { insertSlot(solver.indexSlot(e)); }
        void insertSlot(uint32_t k) {
            assert(k < solver.indexSeen.size());
            if (solver.indexSeen[k] == solver.indexStamp) return;
            solver.indexSeen[k] = solver.indexStamp;
            items.push_back(k);
        }
        // Empties the list; its enodes count as absent again.
        void reset();
        std::vector<uint32_t> const& slots() const { return items; }
        // The index enodes, in the order met.
        std::vector<ERef> get() const;
    };

    // A cursor that also knows which array enode of its node's class it
    // stands on, and records the Egraph explanations of its moves.
    class ExplanationCursor {
        Traversal const& traversal;

    public:
        NodeRef node;
        ERef term;
        ExplanationCursor(Traversal const& t, NodeRef n, ERef e) : traversal(t), node(n), term(e) {}
        void collectOnePrimary(IndexSet& S, ExplanationSet& R);
        void collectPrimaries(ExplanationCursor& other, IndexSet& S, ExplanationSet& R);
        void collectOneSecondary(ERef I, IndexSet& S, ExplanationSet& R);
    };

private:
    Logic& logic;
    Egraph& egraph;
    EnodeStore const& enodes;                           // the Egraph's
    std::set<ERef> arrayTerms;                          // enodes of the declared array-sorted terms
    std::set<ERef> storeTerms;                          // enodes of the declared stores
    std::set<ERef> selectTerms;                         // enodes of the declared selects
    std::vector<bool> collectedTerms;                   // by term id: sorted into the sets, with all below it
    std::unordered_set<PTRef, PTRefHash> declaredAtoms; // atoms declareAtom has seen
    vec<ArrayNode> nodes;
    // Class root -> its node, by the root's class identifier: the map is
    // filled at every build and read on every walk, so it allocates nothing
    // and its clearing is a new stamp.
    class ClassNodeMap {
    public:
        // The entries, apart from the store they are read with: a kept graph
        // keeps its map, so that a revival need not fill one again.
        struct Entries {
            std::vector<uint32_t> mark; // by class identifier: stamp of the entry
            std::vector<NodeRef> node;  // by class identifier
            uint32_t stamp = 1;
            uint32_t count = 0;
        };

    private:
        EnodeStore const& enodes;
        Entries m;

    public:
        explicit ClassNodeMap(EnodeStore const& e) : enodes(e) {}
        // Exchanges the entries with e.
        void swapEntries(Entries& e) { std::swap(m, e); }
        // The node of root r, NodeRef_Undef when it has none.
        NodeRef find(ERef r) const {
            uint32_t const cid = enodes[r].getCid();
            return cid < m.mark.size() && m.mark[cid] == m.stamp ? m.node[cid] : NodeRef_Undef;
        }
        // The node of root r; throws std::out_of_range when it has none.
        NodeRef at(ERef r) const {
            NodeRef const n = find(r);
            if (n == NodeRef_Undef) missing();
            return n;
        }
        // at(root of e), read off e alone: its record knows its root's
        // class identifier, so the root's record is not loaded.
        NodeRef atClassOf(ERef e) const {
            uint32_t const cid = enodes[e].getRootCid();
            assert(cid == enodes[enodes[e].getRoot()].getCid());
            NodeRef const n = cid < m.mark.size() && m.mark[cid] == m.stamp ? m.node[cid] : NodeRef_Undef;
            if (n == NodeRef_Undef) missing();
            return n;
        }
        [[noreturn]] static void missing();
        // Maps r to n unless r has a node; false when it had one.
        bool emplace(ERef r, NodeRef n);
        void clear();
        std::size_t size() const { return m.count; }
    };
    ClassNodeMap classToNode;
    bool graphBuilt = false;        // the graph describes the current classes
    vec<PtAsgn> assertedEqualities; // equalities asserted, in order
    std::vector<LemmaConditions> lemmaConditions;
    // node -> index class root -> first select reading it there
    std::unordered_map<NodeRef, std::unordered_map<ERef, ERef, ERefHash>, NodeRefHash> selectsInfo;
    // Bool equalities used in lemmas whose defining clauses were handed out.
    std::unordered_set<PTRef, PTRefHash> definedBoolEqualities;
    // Array disequality atoms whose witness lemma was made.
    std::unordered_set<PTRef, PTRefHash> witnessed;
    bool finiteArrays = false;         // some declared array sort has a finite index or element sort
    int witnessScan = 0;               // assertedEqualities below this position were looked at for witnesses
    int64_t lemmasSent[3] = {0, 0, 0}; // by ArrayLemma_t
    std::size_t egraphUndoSeen = 0;    // Egraph undo entries already checked for merges
    std::vector<uint64_t> falseAtoms;  // by term: one bit per atom whose recorded polarity is false

    // Where the pair loop of a graph has a select: its group, its position
    // there, and the indexed representative of its array's node for the
    // group's index (none in a group of one).
    struct ReadPlace {
        uint32_t group, pos;
        NodeRef rep;
    };

    // The graph is a function of the classes of the declared terms: the
    // roots of the array terms, of the stores' indices and of the selects
    // and their indices (buildKey). A cleared graph is kept with its key;
    // when the classes come back to it (a backtrack, a merge outside the
    // arrays) the next check revives it instead of building it again.
    // A few graphs are kept, the most recently cleared last.
    struct KeptGraph {
        std::vector<uint32_t> key; // buildKey() when it was built
        uint64_t keyHash;          // its hash
        vec<ArrayNode> nodes;
        ClassNodeMap::Entries classes; // classToNode: the key has the nodes' roots
        std::vector<LemmaConditions> lemmaConditions;
        std::unordered_map<NodeRef, std::unordered_map<ERef, ERef, ERefHash>, NodeRefHash> selectsInfo;
        std::vector<std::pair<NodeRef, NodeRef>> extCandidates;
        bool extCandidatesKnown;
        std::vector<char> quietGroup; // the graph's quietGroup and readPlace
        std::vector<ReadPlace> readPlace;
        // falsePairsPushed when it was cleared: its entries were made for
        // all pairs listed before.
        uint64_t falseSeen;
        // Egraph undo stack size of the state it was made for; noUndo when
        // the stack was popped below it since (or the terms changed).
        std::size_t undoMark;
    };
    static constexpr std::size_t keptGraphs = 8;
    std::vector<KeptGraph> kept;
    std::vector<uint32_t> builtKey;   // buildKey() of the current graph
    uint64_t builtKeyHash = 0;        // its hash
    std::vector<uint32_t> keyScratch; // the key of the classes at a check
    // The classes of the current graph are those the Egraph had when its
    // undo stack had graphUndo entries.
    static constexpr std::size_t noUndo = static_cast<std::size_t>(-1);
    std::size_t graphUndo = noUndo;
    // A parked graph: not built, but its nodes, entries and key stay in
    // place; logically the graph kept last (room for it in kept was made
    // when it was parked). parkedFalseSeen is its falseSeen.
    bool parked = false;
    uint64_t parkedFalseSeen = 0;
    // The atoms asserted false since the graph was parked, and whether the
    // open conditions of its entries were exactly those not asserted false
    // (so that a revival in place need only close those atoms).
    std::vector<PTRef> parkedAtoms;
    bool entriesExact = false;
    // The Egraph's undo stack size at each backtrack point. After a pop the
    // stack size shows not how far down the Egraph went: it pushes again
    // at once (reanalysed signatures, congruences).
    std::vector<std::size_t> egraphUndoAtPoint;
    // The pairs of nodes with equal signatures of the extensionality check:
    // a function of the graph and the classes, found once per graph.
    std::vector<std::pair<NodeRef, NodeRef>> extCandidates;
    bool extCandidatesKnown = false;
    // Quiet groups: a group of reads whose pairs' select equalities and
    // index equalities all exist already, so that walking its pairs would
    // make no term. Its entries whose select equality is open cannot lose
    // their last condition and are handed out only by a complete check, so
    // the build leaves them out: the group's entries are made only for its
    // pairs whose select equality is false, at the build and as such
    // equalities are asserted, and all of them when a complete check (or a
    // reader of the entries) asks. By group number of the current graph;
    // empty when every entry is there.
    std::vector<char> quietGroup;
    // Selects are numbered by first appearance (ordinals). Per select, the
    // ordinals of the selects its equality was made with, a bit row each;
    // quiet groups only while there are at most maxQuietSelects selects.
    static constexpr uint32_t maxQuietSelects = 8192;
    std::vector<uint32_t> selectOrdOfCid; // by enode class identifier: ordinal + 1, 0 for none
    uint32_t selectOrdCount = 0;
    // Rows as wide as the ordinals given out need, so that the rows a quiet
    // test reads stay in cache; a wider stride lays them out again.
    mutable uint32_t knownStride = 0;        // words per row
    mutable std::vector<uint64_t> pairKnown; // rows of knownStride words
    // Room in pairKnown for the rows and columns of ordinals below ords.
    void fitPairKnown(std::size_t ords) const;
    // Scratch of the quiet test: bit rows per bucket of one indexed
    // representative and per class of reads, and the reads' classes.
    mutable std::vector<uint64_t> bucketBits, classBits;    // all zero between tests
    mutable std::vector<std::vector<uint32_t>> bucketWords; // per bucket: the words of its bits
    mutable std::vector<uint32_t> classMark, classOf, readClass;
    mutable uint32_t classStamp = 0;
    // The last group found quiet that began with a read, by its ordinal:
    // its reads' ordinals, buckets and classes.
    struct QuietMemo {
        std::vector<uint32_t> ords, buckets, classes;
    };
    mutable std::vector<QuietMemo> quietMemo;
    // The pairs (later read, earlier read) whose equality is the constant
    // false.
    mutable std::vector<std::pair<ERef, ERef>> constantFalsePairs;
    // The pairs of the select equalities asserted false, listed each time
    // one is asserted false, with the reads' ordinals; those no longer
    // false, and all but the last listing of a pair, go at each build.
    struct FalsePair {
        PTRef eq;
        ERef g, h;
        uint32_t ordG, ordH;
        uint32_t pair; // position in pairNodes
        uint64_t seq;  // falsePairsPushed when it was listed
    };
    mutable uint64_t falsePairsPushed = 0;
    // Set with the first quiet group, unset when no graph is quiet.
    bool listFalseSelects = false;
    uint64_t graphBuilds = 0, graphRevivals = 0;
    static constexpr uint64_t revivalsPerBuild = 8; // above it, no group is left quiet
    std::size_t minQuietPairs = 32;                 // groups with fewer pairs are never quiet
    mutable std::vector<FalsePair> falseSelects;
    mutable std::vector<uint32_t> pairListMark; // by pair: stamp of the last build that kept it
    mutable uint32_t pairListStamp = 0;
    mutable std::size_t compactAt = 1024; // list size at which assertions compact it
    // Per select (by ordinal), readPlace (below) of the current graph,
    // filled with the quiet groups.
    std::vector<ReadPlace> readPlace;
    // What the last collect found: which groups are quiet, and the places.
    mutable std::vector<char> quietOut;
    mutable std::vector<ReadPlace> placeOut;
    // Select equality term -> its pairs, a chain in pairNodes (index + 1,
    // 0 for none).
    struct PairNode {
        ERef g, h;
        uint32_t next;
    };
    mutable std::vector<PairNode> pairNodes;
    mutable std::vector<uint32_t> pairHead; // by term

    // Storage of the last graph dropped from kept, reused by the next build.
    mutable std::vector<LemmaConditions> spareLemmas;
    vec<ArrayNode> spareNodes;
    ClassNodeMap::Entries spareClasses;

    // The term sets as lists, and the array and index enodes of every store
    // and select by its class identifier, so that walks read no term.
    struct TermParts {
        ERef array; // enode of the array argument; ERef_Undef for other enodes
        ERef index; // enode of the index argument
    };
    std::vector<ERef> arrayList;
    std::vector<ERef> storeList;
    std::vector<ERef> selectList;
    std::vector<ERef> storeIndexList;  // index enode of each store of storeList
    std::vector<ERef> selectIndexList; // index enode of each select of selectList
    std::vector<ERef> finiteIndexList; // the arrays of arrayList whose index sort is finite
    // So that grouping the selects by index class looks up the root of each
    // index enode once: the index enodes of selectList in order of first
    // appearance, and per select the number of its index enode there and
    // its ordinal.
    std::vector<ERef> readIndices;
    std::vector<uint32_t> readIndexNumber, readOrd;
    std::vector<TermParts> partsByCid;
    std::vector<ERef> keyEnodes;                  // the enodes buildKey takes the roots of, in order
    std::vector<SRef> keySorts;                   // their sorts, each once
    static constexpr std::size_t keyPrefetch = 8; // enodes loaded ahead by the walks over them
    std::vector<NodeRef> pathScratch;             // makeWeakRepresentative's path
    std::vector<NodeRef> reversedScratch;         // makeIndexedWeakRepresentative's chain
    std::vector<uint32_t> seenMark;               // mergeSecondary's index classes, by class identifier
    uint32_t seenStamp = 0;                       // the mark of the current merge
    bool termListsStale = true;                   // the lists lag behind the term sets
    // The index enodes of the stores, numbered densely by first appearance
    // in storeList ("index slots"): path walks mark and look up slots in
    // small arrays instead of by class identifier.
    std::vector<uint32_t> slotOfCid; // by enode class identifier: slot + 1, 0 for none
    std::vector<ERef> slotIndex;     // slot -> index enode
    // Scratch of collectLemmaConditions, kept for its capacity.
    mutable std::vector<uint32_t> indexSeen;    // by slot, for IndexList
    mutable uint32_t indexStamp = 0;            // the last stamp used in indexSeen
    mutable std::vector<unsigned> primaryDepth; // by node
    mutable WalkMemo walkMemo;
    mutable std::vector<ERef> primaryIndexRoot; // by node: root of its primary index, none for a root
    mutable std::vector<uint32_t> primarySlot;  // by node: slot of its primary index, none for a root
    // The primary forest of the graph computePrimaryDepths was called for:
    // child lists, entry and exit times of a walk down it, tree roots, and
    // per group of reads the nodes whose primary index is the group's.
    mutable std::vector<uint32_t> childStart, childFill;
    mutable std::vector<NodeRef> childNodes;
    mutable std::vector<uint32_t> primaryTin, primaryTout;
    mutable std::vector<NodeRef> primaryTreeRoot;
    mutable std::vector<uint32_t> specialStart;
    mutable std::vector<NodeRef> specialNodes, primaryOrder; // primaryOrder: nodes by entry time
    mutable std::vector<uint32_t> specialParent, specialStack, specialTin, specialTout;
    mutable std::vector<std::pair<NodeRef, uint32_t>> dfsScratch;
    // mkBinaryEq(a, b) by a's handle above b's: the lemma conditions of
    // every build ask for the same equalities again. Nothing is removed.
    // Index equalities apart from select equalities: they are few and
    // looked up often, so their table stays in cache.
    mutable U64FlatMap<PTRef> selectEqualities;
    mutable U64FlatMap<PTRef> indexEqualities;
    // The conditions of one pair while they are collected.
    mutable std::vector<PTRef> conditionScratch, closedScratch;
    static uint64_t equalityKey(PTRef a, PTRef b) { return (static_cast<uint64_t>(a.x) << 32) | b.x; }

    // Scratch of collectLemmaConditions: the selects grouped by index class,
    // and per group the reads' classes, nodes and buckets of one indexed
    // representative. Marks are stamps, by class identifier or node.
    struct SelectGroup {
        ERef index;                 // root of the index class
        std::vector<ERef> reads;    // selects with that index class, in list order
        std::vector<uint32_t> ords; // their ordinals
    };
    mutable std::vector<SelectGroup> groups;
    mutable uint32_t groupCount = 0;
    mutable std::vector<uint32_t> groupOfIndex; // by number of index enode
    mutable std::vector<uint32_t> groupMark, groupOf;
    mutable uint32_t groupStamp = 0;
    mutable std::vector<ERef> readRoot;
    mutable std::vector<PTRef> readTerm;
    mutable std::vector<WalkStart> readStart;
    mutable std::vector<uint32_t> repBucket;
    mutable std::vector<std::vector<uint32_t>> buckets;
    mutable std::vector<uint32_t> repMark, repOf;
    mutable uint32_t repStamp = 0;
    // By index slot: its equality with the group's index term, valid while
    // the mark is the group's stamp.
    mutable std::vector<uint32_t> indexEqMark;
    mutable std::vector<PTRef> indexEq;
    enum class EqState : uint8_t { Constant, Open, Closed }; // the constant false, not or asserted false
    mutable std::vector<EqState> indexEqState;
    mutable uint32_t indexEqStamp = 0;
    // By term: the group's stamp when some slot's equality of the group is
    // that term. Two slots with one equality (the logic folds), or a select
    // equality that is also an index equality, make a list need sorting.
    mutable std::vector<uint32_t> groupEqMark;
    mutable bool groupEqsRepeat = false;
    // By index term: the store index slots looked at, and those of them
    // whose equality with the term was not made at the last look.
    // Equalities are never forgotten and slots only added.
    struct IndexEqsKnown {
        uint32_t scanned = 0;
        std::vector<uint32_t> unknown;
        std::size_t tableSize = 0; // indexEqualities.size() when unknown was last sorted out
    };
    mutable std::vector<IndexEqsKnown> indexEqsKnown;
    bool deferConditions = true;

public:
    // The solver of the "Array Solver" descriptor over an existing Egraph.
    ArraySolver(Logic& l, Egraph& e, SMTConfig& c);
    ~ArraySolver() override;

    // ---- TSolver ----
    void clearSolver() override;
    // Records equalities; a true one clears the graph, a false one removes
    // itself from the open lemmas. False when a lemma lost its last
    // condition (the explanation is then set). Other atoms are ignored.
    bool assertLit(PtAsgn p) override;
    void pushBacktrackPoint() override;
    void popBacktrackPoint() override;
    void popBacktrackPoints(unsigned int n) override;
    // Rebuilds the graph when stale; Conflict when a lemma has no condition
    // left. A complete check hands out the open lemmas as split clauses, or
    // runs the extensionality check when none is open.
    TheoryCheckResult check(bool complete) override;
    // Array models are not computed: throws std::logic_error "Model
    // computation not supported for the used theory yet!".
    void fillTheoryFunctions(ModelBuilder&) const override;
    void computeModel() override {}
    void getConflict(vec<PtAsgn>& out) override;
    // Empties out, then moves the pending split clauses into it.
    void getNewSplits(vec<PTRef>& out) override;
    // Collects the array, store and select terms below the atom; an equality
    // is also registered as informed.
    void declareAtom(PTRef atom) override;
    Logic& getLogic() override { return logic; }
    // The Egraph's answer: the solver sees exactly the Egraph's atoms.
    bool isValid(PTRef atom) override;
    void printStatistics(std::ostream& os) override;

    // ---- graph (ArraySolver.cc) ----
    void clear();
    void buildWeakEq();
    void merge(ERef s);
    // The secondary edges for store s from the nodes on n's primary path up
    // to d, over the index classes other than k's, each class once.
    void mergeSecondary(NodeRef n, NodeRef d, ERef s, ERef k);
    void makeWeakRepresentative(NodeRef n);
    void makeIndexedWeakRepresentative(NodeRef n);
    ERef getIndexFromStore(ERef s) const;
    NodeRef getIndexedRepresentative(NodeRef n, ERef I) const;
    std::vector<LemmaConditions> collectLemmaConditions(Logic& l) const;

    // ---- explanations (ArraySolverPaths.cc) ----
    // Adds the Egraph's reasons for x ~ y to R.
    void recordExplanationOfEgraphEquivalence(ExplanationSet& R, ERef x, ERef y) const;
    ExplanationSet explainWeakEquivalencePath(ERef a1, ERef a2, ERef I) const;
    ExplanationSet readOverWeakEquivalenceConflict(PTRef selectEquality) const;
    void computeExplanation(PTRef selectEquality);
    void explainWeakCongruencePath(ExplanationSet& R, NodeRef p, NodeRef q, ERef j) const;

    // ---- extensionality (ArraySolverExtensionality.cc) ----
    void computeSelectsInfo();
    // True when an extensionality lemma is violated (explanation set);
    // otherwise the lemmas found are pending split clauses.
    bool checkExtensionality();
    // The candidate pairs of nodes with equal signatures, into extCandidates.
    void findExtensionalityCandidates();
    PTRef computeExtensionalityClause(NodeRef p, NodeRef q) const;
    // At a complete check, the extensionality lemmas of arrays over finite
    // index sorts that nothing tells apart yet go to the pending split
    // clauses. Over Bool indices, two arrays are equal when they are at true
    // and at false: the lemma goes to each pair of classes whose values
    // there (read by them or by arrays weakly equivalent modulo the index)
    // are in the same classes, and, over finite element sorts, to each
    // class without both values with a neighbour of its sort (which makes
    // the reads). Over other finite index sorts, each pair of classes with
    // no index class where both have reads of different classes gets
    // a = b or a[k] != b[k], k fresh.
    void finiteIndexLemmas();
    // The Bool index part of finiteIndexLemmas, for the classes of one
    // sort (each by a term).
    void boolIndexLemmas(std::vector<ERef> const& classes);

    // ---- read access for tests ----
    vec<ArrayNode> const& getNodes() const { return nodes; }
    bool isGraphBuilt() const { return graphBuilt; }
    // The entries, pending ones collected first.
    std::vector<LemmaConditions> const& getLemmaConditions() {
        completeEntries();
        for (LemmaConditions& lc : lemmaConditions)
            if (lc.pending) collectPending(lc);
        return lemmaConditions;
    }
    // The entries as they are, pending ones included and those left out of
    // quiet groups missing.
    std::vector<LemmaConditions> const& lemmaEntries() const { return lemmaConditions; }
    // Whether entries may stay pending (for tests: off, every path is
    // walked at the build).
    void setDeferConditions(bool on) { deferConditions = on; }
    // The fewest pairs of reads a group needs to be left quiet (for tests).
    void setMinQuietPairs(std::size_t n) { minQuietPairs = n; }
    NodeRef nodeOfClass(ERef e) const;
    vec<PTRef> const& pendingSplits() const { return splitClauses; }
    vec<PtAsgn> const& getExplanation() const { return explanation; }
    int64_t getLemmaCount(ArrayLemma_t k) const { return lemmasSent[static_cast<int>(k)]; }

private:
    ERef root(ERef e) const { return enodes[e].getRoot(); }
    // The slot of the index enode of a store of storeList.
    uint32_t indexSlot(ERef e) const {
        uint32_t const cid = enodes[e].getCid();
        assert(cid < slotOfCid.size() && slotOfCid[cid] != 0);
        return slotOfCid[cid] - 1;
    }
    // mkBinaryEq of the terms of the reads g (the later) and h, remembered.
    PTRef selectEqualityOf(Logic& l, ERef g, ERef h) const;
    // Notes the equality of a new pair of reads.
    void notePair(ERef g, ERef h, PTRef eq) const;
    // Whether every pair of reads of the group (n reads, in bucketCount
    // buckets of repBucket) over one indexed representative and not equal
    // already has its select equality.
    bool groupPairsKnown(SelectGroup const& group, std::size_t n, uint32_t bucketCount) const;
    uint32_t selectOrd(ERef x) const {
        uint32_t const cid = enodes[x].getCid();
        assert(cid < selectOrdOfCid.size() && selectOrdOfCid[cid] != 0);
        return selectOrdOfCid[cid] - 1;
    }
    void noteFalseSelect(PTRef eq) const;
    // Drops the listed pairs not false now and all but the last listing of
    // each pair.
    void compactFalseSelects() const;
    // The entry of the pair of reads of a quiet group, in order, unless the
    // pair makes none or has one.
    void addQuietEntry(ERef g, ERef h);
    // The entries of quiet groups' pairs whose select equality is false,
    // of the pairs listed from the given count on.
    void addFalseQuietEntries(uint64_t from);
    bool isSelectEquality(PTRef eq) const { return eq.x < pairHead.size() && pairHead[eq.x] != 0; }
    // Makes every entry of the quiet groups.
    void completeEntries();
    std::vector<LemmaConditions> collectLemmaConditions(Logic& l, bool quiet) const;
    // Marks eq as an index equality of the current group; notes a repeat.
    void markGroupEquality(PTRef eq) const;
    // New per-group marks of the index equalities.
    void newIndexEqStamp() const;
    // Whether the equality of I's term with every store index slot outside
    // I's class is known, so that no walk of I's group can make a new term.
    bool allIndexEqualitiesKnown(ERef I) const;
    // Walks the path of a pending entry (the graph is the one it was made
    // for) and fills in its conditions under the current polarities.
    void collectPending(LemmaConditions& lc) const;
    // Splits lc's conditions into open ones first; collects a pending entry
    // whose select equality is false.
    void refreshEntry(LemmaConditions& lc) const;
    ERef enodeOf(PTRef t) const;
    PTRef termOf(ERef e) const;
    // Appends the lemma built from the literals, negating the true ones,
    // after the defining clauses of any Bool equality among them.
    void emitLemma(ExplanationSet const& R, ArrayLemma_t kind);
    // The defining clauses of a Bool equality atom, once per atom; false
    // when they were made before.
    bool defineBoolEquality(PTRef atom);
    bool isBoolEquality(PTRef atom) const;
    // Whether a term of sort s takes finitely many values (Bool, and arrays
    // from a finite sort to a finite sort).
    bool isFiniteSort(SRef s) const;
    // The witness lemmas of the array equalities asserted false so far
    // whose sort has a finite index or element sort, each atom once.
    void emitWitnesses();
    // Records the value of an asserted equality, in the polarity map and in
    // falseAtoms.
    void setEqualityPolarity(PTRef atom, lbool value);
    // getPolarity(atom) == l_False, read from falseAtoms: conditions are
    // tested on every build and revival, and a bit is cheaper than a probe.
    bool isAssertedFalse(PTRef atom) const {
        std::size_t const word = atom.x / 64;
        bool const f = word < falseAtoms.size() && ((falseAtoms[word] >> (atom.x % 64)) & 1) != 0;
        assert(f == (getPolarity(atom) == l_False));
        return f;
    }
    // Whether the disjunct is false under the polarities this solver knows.
    bool isFalseDisjunct(PTRef d) const;
    // Whether the Egraph merged classes since the graph was built or last
    // checked (merges that no asserted equality announced).
    bool graphIsStale();
    // Brings the term lists and partsByCid up to the term sets.
    void refreshTermLists();
    // The parts of a store or select enode (looked up by term when the
    // lists do not know it yet).
    TermParts partsOf(ERef e) const {
        uint32_t const cid = enodes[e].getCid();
        if (cid < partsByCid.size() && partsByCid[cid].array != ERef_Undef) return partsByCid[cid];
        return partsOfTerm(e);
    }
    TermParts partsOfTerm(ERef e) const;
    // The roots the graph is built from, in the order of the term sets,
    // into key; answers the key's hash.
    uint64_t buildKey(std::vector<uint32_t>& key);
    // Builds the graph, or takes back the kept one when the key is its key:
    // the same nodes and lemmas, with the conditions false now left out.
    void buildOrRevive();
    // Whether the Egraph undo stack lost entries below undoSize (as far as
    // a size shows) or has a merge above it that moved an enode of key (a
    // buildKey() of the state at undoSize).
    bool keyMergedSince(std::size_t undoSize, std::vector<uint32_t> const& key) const;
    // clear() when a merge since the graph was built moved an enode of its
    // key; otherwise parks the graph: cleared as far as the search can
    // tell, but left in place for the next check to take back.
    void clearOrPark();
    // Moves the graph into kept, falseSeen its falseSeen.
    void keepGraph(uint64_t falseSeen);
    void dropOldestKept();
    // Drops the undo marks of kept graphs above undoSize, below which the
    // Egraph kept its undo stack.
    void forgetUndoBelow(std::size_t undoSize);

    void computePrimaryDepths() const;
    // The selects by the root of their index into groups, in order of
    // appearance.
    void groupSelects() const;
    // The entry of the reads g and h of index class I over the nodes A and B.
    void computePairLemma(Logic& l, Traversal const& traversal, IndexList& S, ERef I, ERef g, ERef h,
                          WalkStart const& A, WalkStart const& B, LemmaConditions& entry) const;
    // The equality of a and b as the logic makes it, remembered in table.
    static PTRef equalityOf(Logic& l, U64FlatMap<PTRef>& table, PTRef a, PTRef b);
    // The same when table has it, else PTRef::Undef.
    static PTRef knownEquality(U64FlatMap<PTRef> const& table, PTRef a, PTRef b);

    Egraph& getEgraph() const { return egraph; }
};

} // namespace tallisk
