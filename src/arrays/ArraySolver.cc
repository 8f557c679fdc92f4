#include "arrays/ArraySolver.h"

#include "euf/Egraph.h"
#include "foundation/Exceptions.h"
#include "terms/Logic.h"
#include "terms/TermVisitor.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace tallisk {

namespace {

// Sorts the subterms of a declared atom into the three term sets.
class ArrayTermCollectorConfig : public DefaultVisitorConfig {
    Logic& logic;
    Egraph& egraph;
    std::set<ERef>& arrayTerms;
    std::set<ERef>& storeTerms;
    std::set<ERef>& selectTerms;
    std::vector<bool>& collected; // by term id: the term and all below it were sorted in

    void markCollected(PTRef t) {
        uint32_t const id = logic.getPterm(t).getId();
        if (collected.size() <= id) collected.resize(std::max<std::size_t>(id + 1, 2 * collected.size()), false);
        collected[id] = true;
    }

public:
    bool added = false; // some set received a new enode

    ArrayTermCollectorConfig(Logic& l, Egraph& e, std::set<ERef>& arrays, std::set<ERef>& stores,
                             std::set<ERef>& selects, std::vector<bool>& done)
        : logic(l), egraph(e), arrayTerms(arrays), storeTerms(stores), selectTerms(selects), collected(done) {}

    // Lemma atoms share their reads and indices: what an earlier walk
    // sorted in is not walked again.
    bool previsit(PTRef t) override {
        uint32_t const id = logic.getPterm(t).getId();
        return id >= collected.size() || !collected[id];
    }

    void visit(PTRef t) override {
        sortIn(t);
        markCollected(t);
    }

    void sortIn(PTRef t) {
        bool const isArray = logic.isArraySort(logic.getSortRef(t));
        bool const isStore = logic.isArrayStore(t);
        bool const isSelect = logic.isArraySelect(t);
        if (!isArray && !isSelect) return;
        EnodeStore const& store = egraph.getEnodeStore();
        // The solver reads the arguments of stores and selects through their
        // enodes; without them it would silently lose the axioms of the term.
        if ((isStore || isSelect) && !store.has(t))
            throw InternalException("Array term without an enode: " + logic.pp(t));
        if (isStore || isSelect)
            for (PTRef a : logic.getPterm(t))
                if (!store.has(a))
                    throw InternalException("Array term without enodes for its arguments: " + logic.pp(t));
        if (!store.has(t)) throw InternalException("Array term without an enode: " + logic.pp(t));
        ERef const e = store.getERef(t);
        if (isArray) {
            added |= arrayTerms.insert(e).second;
            if (isStore) {
                added |= storeTerms.insert(e).second;
                return;
            }
        }
        if (isSelect) added |= selectTerms.insert(e).second;
    }
};

} // namespace

ArraySolver::ArraySolver(Logic& l, Egraph& e, SMTConfig& c)
    : TSolver(arraySolverDescr, c), logic(l), egraph(e), enodes(e.getEnodeStore()), classToNode(enodes) {}

ArraySolver::~ArraySolver() = default;

ERef ArraySolver::enodeOf(PTRef t) const { return egraph.getEnodeStore().getERef(t); }

PTRef ArraySolver::termOf(ERef e) const { return egraph.getEnodeStore()[e].getTerm(); }

NodeRef ArraySolver::nodeOfClass(ERef e) const { return classToNode.find(root(e)); }

void ArraySolver::ClassNodeMap::missing() { throw std::out_of_range("No array node for the class"); }

bool ArraySolver::ClassNodeMap::emplace(ERef r, NodeRef n) {
    uint32_t const cid = enodes[r].getCid();
    if (m.mark.size() <= cid) {
        m.mark.resize(cid + 1, 0);
        m.node.resize(cid + 1, NodeRef_Undef);
    }
    if (m.mark[cid] == m.stamp) return false;
    m.mark[cid] = m.stamp;
    m.node[cid] = n;
    m.count++;
    return true;
}

void ArraySolver::ClassNodeMap::clear() {
    m.count = 0;
    if (++m.stamp == 0) {
        // The stamps wrapped round: old marks could look current.
        std::fill(m.mark.begin(), m.mark.end(), 0);
        m.stamp = 1;
    }
}

bool ArraySolver::isValid(PTRef atom) { return egraph.isValid(atom); }

void ArraySolver::declareAtom(PTRef atom) {
    // Lemma atoms come back with every lemma: a second visit finds nothing.
    if (!declaredAtoms.insert(atom).second) return;
    ArrayTermCollectorConfig cfg(logic, egraph, arrayTerms, storeTerms, selectTerms, collectedTerms);
    TermVisitor<ArrayTermCollectorConfig>(logic, cfg).visit(atom);
    // A term arriving after the graph was built has no node yet.
    if (cfg.added) {
        termListsStale = true;
        if (graphBuilt || parked) clear();
        // No kept graph has the new terms, whatever the Egraph did.
        for (KeptGraph& g : kept) g.undoMark = noUndo;
    }
    if (!finiteArrays && logic.isEquality(atom)) {
        SRef const s = logic.getSortRef(logic.getPterm(atom)[0]);
        if (logic.isArraySort(s))
            finiteArrays = isFiniteSort(logic.getSortStore()[s][0]) || isFiniteSort(logic.getSortStore()[s][1]);
    }
    if (logic.isEquality(atom) && !informedAtoms.has(atom)) {
        informedAtoms.insert(atom, true);
        informedAtomList.push(atom);
    }
}

void ArraySolver::dropOldestKept() {
    // The oldest goes; its buffers serve the next build.
    KeptGraph& oldest = kept.front();
    spareLemmas.swap(oldest.lemmaConditions);
    spareNodes = std::move(oldest.nodes);
    std::swap(spareClasses, oldest.classes);
    kept.erase(kept.begin());
}

void ArraySolver::keepGraph(uint64_t falseSeen) {
    kept.push_back(KeptGraph{std::move(builtKey), builtKeyHash, std::move(nodes), ClassNodeMap::Entries(),
                             std::move(lemmaConditions), std::move(selectsInfo), std::move(extCandidates),
                             extCandidatesKnown, std::move(quietGroup), std::move(readPlace), falseSeen, graphUndo});
    // The graph takes its map along; the next one fills the spare, made
    // empty below.
    classToNode.swapEntries(kept.back().classes);
    classToNode.swapEntries(spareClasses);
}

void ArraySolver::clear() {
    if (graphBuilt) {
        // Kept for a check that finds the same classes again.
        if (kept.size() == keptGraphs) dropOldestKept();
        keepGraph(falsePairsPushed);
    } else if (parked) {
        // Room for it was made when it was parked.
        keepGraph(parkedFalseSeen);
    }
    parked = false;
    quietGroup.clear();
    readPlace.clear();
    builtKey.clear();
    lemmaConditions.clear();
    selectsInfo.clear();
    extCandidates.clear();
    extCandidatesKnown = false;
    nodes.clear();
    classToNode.clear();
    graphBuilt = false;
    hasExplanation = false;
    explanation.clear();
}

void ArraySolver::clearOrPark() {
    assert(graphBuilt);
    auto const& undo = egraph.getUndoStack();
    if (static_cast<std::size_t>(undo.size()) < egraphUndoSeen || keyMergedSince(egraphUndoSeen, builtKey)) {
        clear();
        return;
    }
    // What clear() does, but the graph stays where it is: as the kept graph
    // cleared last, it would be the one the next check takes back.
    if (kept.size() == keptGraphs) dropOldestKept();
    parkedFalseSeen = falsePairsPushed;
    parkedAtoms.clear();
    parked = true;
    graphBuilt = false;
    hasExplanation = false;
    explanation.clear();
}

bool ArraySolver::keyMergedSince(std::size_t undoSize, std::vector<uint32_t> const& key) const {
    // A merge changes the key exactly when the root that joined the other
    // class is one of the key's roots: then some key enode moved. Other
    // merges (an equality atom joining true or false) leave every key
    // enode's root, and so the roots a later merge is compared with.
    auto const& undo = egraph.getUndoStack();
    std::size_t const size = static_cast<std::size_t>(undo.size());
    if (size < undoSize) return true;
    // A graph built without its key (buildWeakEq called alone) tells
    // nothing.
    if (key.size() != keyEnodes.size()) return true;
    for (std::size_t i = undoSize; i < size; i++) {
        Egraph::Undo const& u = undo[static_cast<int>(i)];
        if (u.action != static_cast<int>(Egraph::Undo::Action::UndoMerge)) continue;
        // Mostly an equality atom joining false: no key enode has its sort.
        SRef const sort = logic.getSortRef(enodes[ERef{u.arg}].getTerm());
        if (std::find(keySorts.begin(), keySorts.end(), sort) == keySorts.end()) continue;
        if (std::find(key.begin(), key.end(), u.arg) != key.end()) return true;
    }
    return false;
}

bool ArraySolver::graphIsStale() {
    // Classes can change without an equality reaching this solver: a Bool
    // read joined with true, or a congruence it causes. Such changes show up
    // as merges on the Egraph's undo stack.
    auto const& undo = egraph.getUndoStack();
    std::size_t const size = static_cast<std::size_t>(undo.size());
    if (size < egraphUndoSeen) return true;
    for (std::size_t i = egraphUndoSeen; i < size; i++)
        if (undo[static_cast<int>(i)].action == static_cast<int>(Egraph::Undo::Action::UndoMerge)) return true;
    egraphUndoSeen = size;
    return false;
}

void ArraySolver::clearSolver() {
    clear();
    witnessScan = 0;
    kept.clear();
    // The base forgets its informed atoms: they must be declared again.
    declaredAtoms.clear();
    // The base drops its backtrack points; their marks go with them.
    egraphUndoAtPoint.clear();
    TSolver::clearSolver();
}

void ArraySolver::refreshTermLists() {
    if (!termListsStale) return;
    arrayList.assign(arrayTerms.begin(), arrayTerms.end());
    storeList.assign(storeTerms.begin(), storeTerms.end());
    selectList.assign(selectTerms.begin(), selectTerms.end());
    for (std::vector<ERef> const* list : {&storeList, &selectList}) {
        for (ERef e : *list) {
            uint32_t const cid = enodes[e].getCid();
            if (partsByCid.size() <= cid) partsByCid.resize(cid + 1, TermParts{ERef_Undef, ERef_Undef});
            Pterm const& t = logic.getPterm(termOf(e));
            partsByCid[cid] = TermParts{enodeOf(t[0]), enodeOf(t[1])};
        }
    }
    finiteIndexList.clear();
    for (ERef e : arrayList)
        if (isFiniteSort(logic.getSortStore()[logic.getSortRef(termOf(e))][0])) finiteIndexList.push_back(e);
    storeIndexList.clear();
    for (ERef st : storeList) storeIndexList.push_back(partsOf(st).index);
    // Terms are only added, so the slots given out stay.
    for (ERef e : storeIndexList) {
        uint32_t const cid = enodes[e].getCid();
        if (slotOfCid.size() <= cid) slotOfCid.resize(cid + 1, 0);
        if (slotOfCid[cid] != 0) continue;
        slotIndex.push_back(e);
        slotOfCid[cid] = static_cast<uint32_t>(slotIndex.size());
    }
    selectIndexList.clear();
    for (ERef x : selectList) selectIndexList.push_back(partsOf(x).index);
    for (ERef x : selectList) {
        uint32_t const cid = enodes[x].getCid();
        if (selectOrdOfCid.size() <= cid) selectOrdOfCid.resize(cid + 1, 0);
        if (selectOrdOfCid[cid] == 0) selectOrdOfCid[cid] = ++selectOrdCount;
    }
    // The index enodes numbered by first appearance, and per select its
    // index enode's number and its ordinal.
    {
        std::unordered_map<uint32_t, uint32_t> number; // index enode's class identifier -> number
        readIndices.clear();
        readIndexNumber.resize(selectList.size());
        readOrd.resize(selectList.size());
        for (std::size_t k = 0; k < selectList.size(); k++) {
            ERef const i = selectIndexList[k];
            auto const at = number.emplace(enodes[i].getCid(), static_cast<uint32_t>(readIndices.size()));
            if (at.second) readIndices.push_back(i);
            readIndexNumber[k] = at.first->second;
            readOrd[k] = selectOrd(selectList[k]);
        }
    }
    // The enodes whose roots make the key, in its order.
    // Each enode once: the same index is read and stored many times.
    keyEnodes.assign(arrayList.begin(), arrayList.end());
    keyEnodes.insert(keyEnodes.end(), storeIndexList.begin(), storeIndexList.end());
    for (std::size_t k = 0; k < selectList.size(); k++) {
        keyEnodes.push_back(selectList[k]);
        keyEnodes.push_back(selectIndexList[k]);
    }
    std::vector<char> inKey;
    std::size_t distinct = 0;
    for (ERef e : keyEnodes) {
        uint32_t const cid = enodes[e].getCid();
        if (inKey.size() <= cid) inKey.resize(cid + 1, 0);
        if (inKey[cid]) continue;
        inKey[cid] = 1;
        keyEnodes[distinct++] = e;
    }
    keyEnodes.resize(distinct);
    keySorts.clear();
    for (ERef e : keyEnodes) {
        SRef const sort = logic.getSortRef(termOf(e));
        if (std::find(keySorts.begin(), keySorts.end(), sort) == keySorts.end()) keySorts.push_back(sort);
    }
    termListsStale = false;
}

ArraySolver::TermParts ArraySolver::partsOfTerm(ERef e) const {
    Pterm const& t = logic.getPterm(termOf(e));
    return TermParts{enodeOf(t[0]), enodeOf(t[1])};
}

uint64_t ArraySolver::buildKey(std::vector<uint32_t>& key) {
    refreshTermLists();
    key.resize(keyEnodes.size());
    uint64_t h = 0;
    std::size_t const n = keyEnodes.size();
    for (std::size_t k = 0; k < n; k++) {
        // The enodes lie apart in the store: each is a cache miss unless
        // loaded ahead.
        if (k + keyPrefetch < n) __builtin_prefetch(&enodes[keyEnodes[k + keyPrefetch]]);
        uint32_t const r = root(keyEnodes[k]).x;
        key[k] = r;
        h = (h ^ r) * 0x100000001b3ull;
    }
    return h;
}

void ArraySolver::buildOrRevive() {
    // Of the graphs made for a state still below the top of the Egraph's
    // undo stack, the latest: when no merge since has touched its key's
    // roots, the key is the same, and no other kept graph has it. (An
    // earlier state has all merges of the later one above it.) A parked
    // graph counts as the one kept last.
    auto const latestKept = [this]() {
        std::size_t latest = kept.size();
        for (std::size_t k = 0; k < kept.size(); k++)
            if (kept[k].undoMark != noUndo && (latest == kept.size() || kept[k].undoMark >= kept[latest].undoMark))
                latest = k;
        return latest;
    };
    std::size_t latest = latestKept();
    if (parked) {
        if ((latest == kept.size() || graphUndo >= kept[latest].undoMark) && !keyMergedSince(graphUndo, builtKey)) {
            // Taken back where it is, as from kept.
            parked = false;
            graphRevivals++;
            if (entriesExact) {
                // Only atoms asserted false since it was parked can have
                // closed conditions.
                for (LemmaConditions& lc : lemmaConditions) {
                    if (lc.pending) {
                        if (isAssertedFalse(lc.selectEquality)) collectPending(lc);
                        continue;
                    }
                    for (PTRef a : parkedAtoms)
                        if (lc.mayBeOpen(a)) lc.close(a);
                }
            } else {
                for (LemmaConditions& lc : lemmaConditions) refreshEntry(lc);
            }
            entriesExact = true;
            if (!quietGroup.empty()) addFalseQuietEntries(parkedFalseSeen);
            graphBuilt = true;
            egraphUndoSeen = static_cast<std::size_t>(egraph.getUndoStack().size());
            graphUndo = egraphUndoSeen;
            return;
        }
        clear();
        latest = latestKept();
    }
    std::size_t hit = kept.size();
    uint64_t hash = 0;
    if (latest != kept.size() && !keyMergedSince(kept[latest].undoMark, kept[latest].key)) {
        hit = latest;
        hash = kept[latest].keyHash;
    } else {
        hash = buildKey(keyScratch);
        // The most recently kept first: a backtrack usually returns to it.
        for (std::size_t k = kept.size(); k-- > 0;) {
            if (kept[k].keyHash == hash && kept[k].key == keyScratch) {
                hit = k;
                break;
            }
        }
    }
    if (hit != kept.size()) {
        KeptGraph& g = kept[hit];
        nodes = std::move(g.nodes);
        // The key has the roots the map was filled with. The map given up
        // is empty; it serves the next build unless a spare is there.
        classToNode.clear();
        classToNode.swapEntries(g.classes);
        if (spareClasses.mark.empty()) std::swap(spareClasses, g.classes);
        lemmaConditions = std::move(g.lemmaConditions);
        selectsInfo = std::move(g.selectsInfo);
        extCandidates = std::move(g.extCandidates);
        extCandidatesKnown = g.extCandidatesKnown;
        builtKey.swap(g.key);
        quietGroup = std::move(g.quietGroup);
        readPlace = std::move(g.readPlace);
        uint64_t const falseSeen = g.falseSeen;
        kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(hit));
        graphRevivals++;
        // What a build would leave out now; the graph is in place for the
        // entries to collect.
        for (LemmaConditions& lc : lemmaConditions) refreshEntry(lc);
        if (!quietGroup.empty()) addFalseQuietEntries(falseSeen);
        entriesExact = true;
        graphBuilt = true;
        egraphUndoSeen = static_cast<std::size_t>(egraph.getUndoStack().size());
        graphUndo = egraphUndoSeen;
    } else {
        graphBuilds++;
        buildWeakEq();
        builtKey.swap(keyScratch);
    }
    builtKeyHash = hash;
}

void ArraySolver::setEqualityPolarity(PTRef atom, lbool value) {
    setPolarity(atom, value);
    std::size_t const word = atom.x / 64;
    uint64_t const bit = uint64_t{1} << (atom.x % 64);
    if (value == l_False) {
        if (falseAtoms.size() <= word) falseAtoms.resize(word + 1, 0);
        falseAtoms[word] |= bit;
    } else if (word < falseAtoms.size()) {
        falseAtoms[word] &= ~bit;
    }
}

bool ArraySolver::assertLit(PtAsgn p) {
    PTRef const atom = p.tr;
    if (!logic.isEquality(atom)) return true;
    setEqualityPolarity(atom, p.sgn);
    assertedEqualities.push(p);
    if (p.sgn == l_True) {
        clear();
        return true;
    }
    if (p.sgn.isUndef()) {
        // Left as it was: the entries may now miss an open condition.
        entriesExact = false;
        return true;
    }
    bool const selectEq = listFalseSelects && isSelectEquality(atom);
    bool const stale = graphBuilt && graphIsStale();
    // Cleared first: the graph kept has no entry for the atom's pairs, so
    // they must count as listed after it.
    if (stale) clearOrPark();
    // Found by the builds and revivals of graphs with quiet groups.
    if (selectEq) noteFalseSelect(atom);
    // A parked graph's entries wait for its revival, as a kept one's do.
    if (!graphBuilt) {
        if (parked) parkedAtoms.push_back(atom);
        return true;
    }
    if (selectEq && !quietGroup.empty())
        for (uint32_t k = pairHead[atom.x]; k != 0; k = pairNodes[k - 1].next) {
            PairNode const p = pairNodes[k - 1];
            addQuietEntry(p.g, p.h);
        }
    for (LemmaConditions& lc : lemmaConditions) {
        if (!lc.pending) {
            if (lc.mayBeOpen(atom)) lc.close(atom);
        } else if (lc.selectEquality == atom)
            collectPending(lc);
        else
            continue;
        if (lc.open == 0) {
            hasExplanation = true;
            computeExplanation(lc.selectEquality);
            tsolverStats.unsatCalls++;
            // The entries after it have not seen the atom.
            entriesExact = false;
            return false;
        }
    }
    return true;
}

void ArraySolver::pushBacktrackPoint() {
    backtrackPoints.push(static_cast<size_t>(assertedEqualities.size()));
    egraphUndoAtPoint.push_back(static_cast<std::size_t>(egraph.getUndoStack().size()));
    TSolver::pushBacktrackPoint();
}

void ArraySolver::forgetUndoBelow(std::size_t undoSize) {
    // Below its mark, the state a kept graph was made for is gone, even when
    // the stack has grown back to the mark since.
    for (KeptGraph& g : kept)
        if (g.undoMark != noUndo && undoSize < g.undoMark) g.undoMark = noUndo;
}

void ArraySolver::popBacktrackPoint() {
    clear();
    // The Egraph pops before this solver, to its size before it took this
    // point's literal: no lower than this solver saw at the point below, as
    // each point is pushed here after the Egraph took the literal before.
    assert(!egraphUndoAtPoint.empty());
    assert(egraphUndoAtPoint.size() == static_cast<std::size_t>(backtrackPoints.size()));
    egraphUndoAtPoint.pop_back();
    forgetUndoBelow(egraphUndoAtPoint.empty() ? 0 : egraphUndoAtPoint.back());
    size_t const saved = backtrackPoints.last();
    backtrackPoints.pop();
    for (int i = assertedEqualities.size() - 1; i >= static_cast<int>(saved); i--)
        setEqualityPolarity(assertedEqualities[i].tr, l_Undef);
    assertedEqualities.shrink(assertedEqualities.size() - static_cast<int>(saved));
    if (witnessScan > assertedEqualities.size()) witnessScan = assertedEqualities.size();
    TSolver::popBacktrackPoint();
}

void ArraySolver::popBacktrackPoints(unsigned int n) {
    clear();
    TSolver::popBacktrackPoints(n);
}

TheoryCheckResult ArraySolver::check(bool complete) {
    emitWitnesses();
    if (graphBuilt && graphIsStale()) clearOrPark();
    if (!graphBuilt) buildOrRevive();
    if (complete) completeEntries();
    if (lemmaConditions.empty()) {
        if (complete && checkExtensionality()) {
            tsolverStats.unsatCalls++;
            return TheoryCheckResult::Conflict;
        }
        if (complete) finiteIndexLemmas();
        tsolverStats.satCalls++;
        return TheoryCheckResult::Consistent;
    }
    for (LemmaConditions const& lc : lemmaConditions) {
        if (lc.open == 0) {
            hasExplanation = true;
            computeExplanation(lc.selectEquality);
            tsolverStats.unsatCalls++;
            return TheoryCheckResult::Conflict;
        }
    }
    tsolverStats.satCalls++;
    if (!complete) return TheoryCheckResult::Consistent;
    // Copied out: building the lemmas creates terms and may declare nothing,
    // but keeps the loop independent of the vector.
    vec<PTRef> equalities;
    for (LemmaConditions const& lc : lemmaConditions) equalities.push(lc.selectEquality);
    for (PTRef k : equalities) emitLemma(readOverWeakEquivalenceConflict(k), ArrayLemma_t::ReadOverWeakEq);
    // The lemmas above may all hold already, and then the search takes the
    // assignment as a model.
    finiteIndexLemmas();
    return TheoryCheckResult::Consistent;
}

void ArraySolver::fillTheoryFunctions(ModelBuilder&) const {
    throw std::logic_error("Model computation not supported for the used theory yet!");
}

void ArraySolver::getConflict(vec<PtAsgn>& out) {
    for (PtAsgn const& a : explanation) out.push(a);
    tsolverStats.conflictsSent++;
    int const n = explanation.size();
    tsolverStats.conflictSizeSum += static_cast<float>(n);
    if (n > tsolverStats.maxConflictSize) tsolverStats.maxConflictSize = n;
    if (n < tsolverStats.minConflictSize) tsolverStats.minConflictSize = n;
}

void ArraySolver::getNewSplits(vec<PTRef>& out) {
    out.clear();
    for (PTRef t : splitClauses) out.push(t);
    splitClauses.clear();
}

void ArraySolver::printStatistics(std::ostream& os) {
    TSolver::printStatistics(os);
    os << "; Read-over-weak-eq lemmas.: " << lemmasSent[static_cast<int>(ArrayLemma_t::ReadOverWeakEq)] << "\n";
    os << "; Extensionality lemmas....: " << lemmasSent[static_cast<int>(ArrayLemma_t::Extensionality)] << "\n";
    os << "; Witness lemmas...........: " << lemmasSent[static_cast<int>(ArrayLemma_t::Witness)] << "\n";
    os.flush();
}

bool ArraySolver::isBoolEquality(PTRef atom) const {
    if (!logic.isEquality(atom)) return false;
    Pterm const& t = logic.getPterm(atom);
    return t.size() == 2 && logic.hasSortBool(t[0]);
}

bool ArraySolver::defineBoolEquality(PTRef atom) {
    if (!definedBoolEqualities.insert(atom).second) return false;
    // No solver sees a Bool equality: the search only learns what it means
    // from these clauses.
    PTRef const x = logic.getPterm(atom)[0];
    PTRef const y = logic.getPterm(atom)[1];
    PTRef const na = logic.mkNot(atom);
    PTRef const nx = logic.mkNot(x);
    PTRef const ny = logic.mkNot(y);
    splitClauses.push(logic.mkOr(vec<PTRef>{na, nx, y}));
    splitClauses.push(logic.mkOr(vec<PTRef>{na, x, ny}));
    splitClauses.push(logic.mkOr(vec<PTRef>{atom, x, y}));
    splitClauses.push(logic.mkOr(vec<PTRef>{atom, nx, ny}));
    return true;
}

void ArraySolver::emitLemma(ExplanationSet const& R, ArrayLemma_t kind) {
    vec<PTRef> lits;
    vec<PtAsgn> elements;
    for (PtAsgn const& a : R) elements.push(a);
    for (PtAsgn const& a : elements) {
        if (isBoolEquality(a.tr)) defineBoolEquality(a.tr);
        lits.push(a.sgn == l_True ? logic.mkNot(a.tr) : a.tr);
    }
    splitClauses.push(logic.mkOr(std::move(lits)));
    lemmasSent[static_cast<int>(kind)]++;
}

bool ArraySolver::isFiniteSort(SRef s) const {
    if (s == logic.getSort_bool()) return true;
    if (!logic.isArraySort(s)) return false;
    Sort const& arr = logic.getSortStore()[s];
    return isFiniteSort(arr[0]) && isFiniteSort(arr[1]);
}

void ArraySolver::emitWitnesses() {
    // Checks are frequent: only the equalities asserted since the last look
    // are examined, and none without arrays over a finite sort.
    if (!finiteArrays) return;
    for (int n = witnessScan; n < assertedEqualities.size(); n++) {
        PtAsgn const p = assertedEqualities[n];
        if (p.sgn != l_False || witnessed.count(p.tr) != 0) continue;
        PTRef const a = logic.getPterm(p.tr)[0];
        PTRef const b = logic.getPterm(p.tr)[1];
        SRef const s = logic.getSortRef(a);
        if (!logic.isArraySort(s)) continue;
        SRef const index = logic.getSortStore()[s][0];
        if (!isFiniteSort(index) && !isFiniteSort(logic.getSortStore()[s][1])) continue;
        witnessed.insert(p.tr);
        vec<PTRef> ks;
        if (index == logic.getSort_bool()) {
            ks.push(logic.getTerm_true());
            ks.push(logic.getTerm_false());
        } else {
            // Named by the atom, so the same disequality always gets the same
            // index; a name with a dot is the solver's own.
            std::string const name = ".ext_" + std::to_string(p.tr.x);
            ks.push(logic.mkVar(index, name.c_str()));
        }
        vec<PTRef> lits;
        lits.push(p.tr);
        for (PTRef k : ks) {
            PTRef const eq = logic.mkBinaryEq(logic.mkSelect(vec<PTRef>{a, k}), logic.mkSelect(vec<PTRef>{b, k}));
            if (isBoolEquality(eq)) defineBoolEquality(eq);
            lits.push(logic.mkNot(eq));
        }
        splitClauses.push(logic.mkOr(std::move(lits)));
        lemmasSent[static_cast<int>(ArrayLemma_t::Witness)]++;
    }
    witnessScan = assertedEqualities.size();
}

// ---- graph ----

ERef ArraySolver::getIndexFromStore(ERef s) const { return partsOf(s).index; }

NodeRef ArraySolver::getIndexedRepresentative(NodeRef n, ERef I) const {
    std::size_t const limit = 2 * static_cast<std::size_t>(nodes.size()) + 2;
    for (std::size_t steps = 0;; steps++) {
        if (steps > limit) throw std::logic_error("Unreachable!");
        ArrayNode const& node = nodes[static_cast<int>(n.x)];
        if (!node.hasPrimary()) return n;
        ERef const k = node.primaryIndex;
        assert(k == root(getIndexFromStore(node.primaryStore)));
        if (k != I)
            n = node.primaryTarget;
        else if (node.hasSecondary())
            n = node.secondaryTarget;
        else
            return n;
    }
}

void ArraySolver::buildWeakEq() {
    refreshTermLists();
    if (nodes.size() == 0) {
        nodes = std::move(spareNodes);
        nodes.clear();
    }
    for (ERef e : arrayList) {
        ERef const r = root(e);
        if (classToNode.emplace(r, NodeRef{static_cast<uint32_t>(nodes.size())})) nodes.push(ArrayNode(r));
    }
    for (ERef s : storeList) merge(s);
    // Quiet groups save walks at builds and cost a little at every
    // revival and false select equality: worth it unless revivals are far
    // more frequent than builds.
    bool const quiet = deferConditions && graphRevivals <= revivalsPerBuild * graphBuilds;
    if (!quiet && listFalseSelects &&
        std::none_of(kept.begin(), kept.end(), [](KeptGraph const& g) { return !g.quietGroup.empty(); })) {
        // No graph needs the list: it is made again from the trail.
        listFalseSelects = false;
        falseSelects.clear();
    }
    lemmaConditions = collectLemmaConditions(logic, quiet);
    quietGroup.clear();
    for (char q : quietOut) {
        if (q == 0) continue;
        if (!listFalseSelects) {
            // The first quiet group: from now on the false select
            // equalities are listed, starting with those on the trail.
            listFalseSelects = true;
            for (PtAsgn const& a : assertedEqualities)
                if (a.sgn == l_False && isSelectEquality(a.tr)) noteFalseSelect(a.tr);
        }
        quietGroup = quietOut;
        readPlace.swap(placeOut);
        addFalseQuietEntries(0);
        break;
    }
    entriesExact = true;
    graphBuilt = true;
    egraphUndoSeen = static_cast<std::size_t>(egraph.getUndoStack().size());
    graphUndo = egraphUndoSeen;
}

void ArraySolver::merge(ERef s) {
    TermParts const parts = partsOf(s);
    NodeRef const d = classToNode.atClassOf(parts.array);
    NodeRef const e = classToNode.atClassOf(s);
    ERef const k = root(parts.index);
    if (d == e) return;
    makeWeakRepresentative(d);
    NodeRef top = e;
    while (nodes[static_cast<int>(top.x)].hasPrimary()) top = nodes[static_cast<int>(top.x)].primaryTarget;
    if (top == d) {
        mergeSecondary(e, d, s, k);
    } else {
        nodes[static_cast<int>(d.x)].primaryTarget = e;
        nodes[static_cast<int>(d.x)].primaryStore = s;
        nodes[static_cast<int>(d.x)].primaryIndex = k;
    }
}

void ArraySolver::mergeSecondary(NodeRef n, NodeRef d, ERef s, ERef k) {
    // The index classes met on the way, marked by their roots' class
    // identifiers: a hash set per merge cost more than the walk.
    if (++seenStamp == 0) {
        std::fill(seenMark.begin(), seenMark.end(), 0);
        seenStamp = 1;
    }
    auto const firstSeen = [this](ERef c) {
        uint32_t const cid = enodes[c].getCid();
        if (seenMark.size() <= cid) seenMark.resize(cid + 1, 0);
        if (seenMark[cid] == seenStamp) return false;
        seenMark[cid] = seenStamp;
        return true;
    };
    firstSeen(k);
    while (n != d) {
        NodeRef const next = nodes[static_cast<int>(n.x)].primaryTarget;
        ERef const c = nodes[static_cast<int>(n.x)].primaryIndex;
        assert(c == root(getIndexFromStore(nodes[static_cast<int>(n.x)].primaryStore)));
        if (firstSeen(c) && getIndexedRepresentative(n, c) != d) {
            makeIndexedWeakRepresentative(n);
            nodes[static_cast<int>(n.x)].secondaryTarget = d;
            nodes[static_cast<int>(n.x)].secondaryStore = s;
        }
        n = next;
    }
}

void ArraySolver::makeWeakRepresentative(NodeRef n) {
    // The path from n to its root, reversed one edge at a time from the root
    // end down, as a recursion over the path would do it.
    std::vector<NodeRef>& path = pathScratch;
    path.assign(1, n);
    while (nodes[static_cast<int>(path.back().x)].hasPrimary())
        path.push_back(nodes[static_cast<int>(path.back().x)].primaryTarget);
    for (std::size_t k = path.size() - 1; k-- > 0;) {
        NodeRef const below = path[k];
        NodeRef const t = path[k + 1];
        // t is the root here and carries no secondary edge. Reversing the
        // edge below -> t (index x) makes below's segment for x the root
        // segment, which must represent its x-class: so the secondary chain
        // of below is turned round while both ends of the edge point at each
        // other (walks stop at either end, both carry index x). Turning t's
        // chain instead would leave below's edge behind on the new root,
        // where a later primary edge with another index reinterprets it.
        nodes[static_cast<int>(t.x)].primaryTarget = below;
        nodes[static_cast<int>(t.x)].primaryStore = nodes[static_cast<int>(below.x)].primaryStore;
        nodes[static_cast<int>(t.x)].primaryIndex = nodes[static_cast<int>(below.x)].primaryIndex;
        makeIndexedWeakRepresentative(below);
        ArrayNode& b = nodes[static_cast<int>(below.x)];
        b.primaryTarget = NodeRef_Undef;
        b.primaryStore = ERef_Undef;
        b.primaryIndex = ERef_Undef;
    }
}

void ArraySolver::makeIndexedWeakRepresentative(NodeRef n) {
    // Reverses the secondary chain of n so that n becomes the indexed
    // representative for its primary index; explicit stack instead of the
    // natural recursion.
    std::vector<NodeRef>& reversed = reversedScratch;
    reversed.clear();
    NodeRef cur = n;
    // Chains are acyclic and never reach a primary root (the callers make
    // sure of both); a broken graph stops with an error rather than loop or
    // drop an edge.
    std::size_t steps = 0;
    std::size_t const limit = 2 * static_cast<std::size_t>(nodes.size()) + 2;
    for (;;) {
        if (++steps > limit) throw std::logic_error("Unreachable!");
        ArrayNode& c = nodes[static_cast<int>(cur.x)];
        if (!c.hasSecondary()) break;
        NodeRef const t = c.secondaryTarget;
        ArrayNode const& tn = nodes[static_cast<int>(t.x)];
        if (!tn.hasPrimary() || !c.hasPrimary()) throw std::logic_error("Unreachable!");
        ERef const ti = tn.primaryIndex;
        ERef const ci = c.primaryIndex;
        assert(ti == root(getIndexFromStore(tn.primaryStore)) && ci == root(getIndexFromStore(c.primaryStore)));
        if (ti != ci) {
            c.secondaryTarget = tn.primaryTarget;
            continue;
        }
        reversed.push_back(cur);
        cur = t;
    }
    while (!reversed.empty()) {
        NodeRef const m = reversed.back();
        reversed.pop_back();
        ArrayNode& mn = nodes[static_cast<int>(m.x)];
        ArrayNode& tn = nodes[static_cast<int>(mn.secondaryTarget.x)];
        tn.secondaryTarget = m;
        tn.secondaryStore = mn.secondaryStore;
        mn.secondaryTarget = NodeRef_Undef;
        mn.secondaryStore = ERef_Undef;
    }
}

PTRef ArraySolver::knownEquality(U64FlatMap<PTRef> const& table, PTRef a, PTRef b) {
    PTRef const* known = table.find(equalityKey(a, b));
    return known != nullptr ? *known : PTRef::Undef;
}

PTRef ArraySolver::equalityOf(Logic& l, U64FlatMap<PTRef>& table, PTRef a, PTRef b) {
    uint64_t const key = equalityKey(a, b);
    if (PTRef const* known = table.find(key)) return *known;
    PTRef const eq = l.mkBinaryEq(a, b);
    table[key] = eq;
    return eq;
}

bool ArraySolver::LemmaConditions::isOpen(PTRef c) const {
    for (uint32_t k = 0; k < open; k++)
        if (conditions[k] == c) return true;
    return false;
}

void ArraySolver::LemmaConditions::setOpen(uint32_t k) {
    open = k;
    openBits = 0;
    for (uint32_t j = 0; j < k; j++) openBits |= bitOf(conditions[j]);
}

void ArraySolver::LemmaConditions::close(PTRef c) {
    if (!mayBeOpen(c)) return;
    for (uint32_t k = 0; k < open; k++) {
        if (conditions[k] == c) {
            std::swap(conditions[k], conditions[open - 1]);
            setOpen(open - 1);
            return;
        }
    }
}

void ArraySolver::refreshEntry(LemmaConditions& lc) const {
    if (lc.pending) {
        if (isAssertedFalse(lc.selectEquality)) collectPending(lc);
        return;
    }
    std::vector<PTRef>& cs = lc.conditions;
    uint32_t open = 0;
    for (std::size_t k = 0; k < cs.size(); k++)
        if (!isAssertedFalse(cs[k])) std::swap(cs[k], cs[open++]);
    lc.setOpen(open);
}

void ArraySolver::newIndexEqStamp() const {
    if (indexEqMark.size() < slotIndex.size()) {
        indexEqMark.resize(slotIndex.size(), 0);
        indexEq.resize(slotIndex.size(), PTRef::Undef);
        indexEqState.resize(slotIndex.size(), EqState::Constant);
    }
    if (++indexEqStamp == 0) {
        std::fill(indexEqMark.begin(), indexEqMark.end(), 0);
        std::fill(groupEqMark.begin(), groupEqMark.end(), 0);
        indexEqStamp = 1;
    }
    groupEqsRepeat = false;
}

bool ArraySolver::allIndexEqualitiesKnown(ERef I) const {
    PTRef const t = termOf(I);
    if (indexEqsKnown.size() <= t.x) indexEqsKnown.resize(t.x + 1);
    IndexEqsKnown& known = indexEqsKnown[t.x];
    for (; known.scanned < slotIndex.size(); known.scanned++)
        if (knownEquality(indexEqualities, t, termOf(slotIndex[known.scanned])) == PTRef::Undef)
            known.unknown.push_back(known.scanned);
    // A path modulo I passes no store whose index is in I's class.
    std::vector<uint32_t>& u = known.unknown;
    // Equalities are only added: with the table as it was at the last look,
    // the unknown ones are still unknown.
    if (known.tableSize != indexEqualities.size()) {
        std::size_t kept = 0;
        for (std::size_t k = 0; k < u.size(); k++)
            if (knownEquality(indexEqualities, t, termOf(slotIndex[u[k]])) == PTRef::Undef) u[kept++] = u[k];
        u.resize(kept);
        known.tableSize = indexEqualities.size();
    }
    for (uint32_t k : u)
        if (root(slotIndex[k]) != I) return false;
    return true;
}

void ArraySolver::collectPending(LemmaConditions& lc) const {
    assert(lc.pending);
    ERef const I = root(partsOf(lc.g).index);
    assert(I == root(partsOf(lc.h).index));
    assert(allIndexEqualitiesKnown(I));
    newIndexEqStamp();
    Traversal const traversal(*this);
    IndexList S(*this);
    NodeRef const A = classToNode.atClassOf(partsOf(lc.g).array);
    NodeRef const B = classToNode.atClassOf(partsOf(lc.h).array);
    computePairLemma(logic, traversal, S, I, lc.g, lc.h, traversal.walkStart(A, I), traversal.walkStart(B, I), lc);
    lc.pending = false;
}

std::unordered_set<PTRef, PTRefHash> ArraySolver::LemmaConditions::openConditions() const {
    return std::unordered_set<PTRef, PTRefHash>(conditions.begin(), conditions.begin() + open);
}

void ArraySolver::computePrimaryDepths() const {
    std::size_t const count = static_cast<std::size_t>(nodes.size());
    primaryIndexRoot.resize(count);
    primarySlot.resize(count);
    // The primary forest as child lists, by the position of each node's
    // children in childNodes.
    childStart.assign(count + 1, 0);
    for (int n = 0; n < nodes.size(); n++) {
        if (!nodes[n].hasPrimary()) {
            primaryIndexRoot[static_cast<std::size_t>(n)] = ERef_Undef;
            primarySlot[static_cast<std::size_t>(n)] = ~uint32_t(0);
            continue;
        }
        ERef const index = getIndexFromStore(nodes[n].primaryStore);
        primaryIndexRoot[static_cast<std::size_t>(n)] = root(index);
        primarySlot[static_cast<std::size_t>(n)] = indexSlot(index);
        childStart[nodes[n].primaryTarget.x + 1]++;
    }
    for (std::size_t n = 0; n < count; n++) childStart[n + 1] += childStart[n];
    childNodes.resize(count);
    childFill.assign(childStart.begin(), childStart.end() - 1);
    for (int n = 0; n < nodes.size(); n++)
        if (nodes[n].hasPrimary())
            childNodes[childFill[nodes[n].primaryTarget.x]++] = NodeRef{static_cast<uint32_t>(n)};
    // Depths, tree roots and entry and exit times of a walk down each tree:
    // m lies on n's primary path when tin[m] <= tin[n] < tout[m].
    primaryDepth.assign(count, 0);
    primaryTin.assign(count, ~uint32_t(0));
    primaryTout.resize(count);
    primaryTreeRoot.resize(count);
    primaryOrder.resize(count);
    uint32_t clock = 0;
    std::vector<std::pair<NodeRef, uint32_t>>& stack = dfsScratch;
    for (std::size_t r = 0; r < count; r++) {
        if (nodes[static_cast<int>(r)].hasPrimary()) continue;
        NodeRef const top{static_cast<uint32_t>(r)};
        primaryOrder[clock] = top;
        primaryTin[r] = clock++;
        primaryTreeRoot[r] = top;
        stack.assign(1, {top, childStart[r]});
        while (!stack.empty()) {
            NodeRef const v = stack.back().first;
            uint32_t& next = stack.back().second;
            if (next == childStart[v.x + 1]) {
                primaryTout[v.x] = clock;
                stack.pop_back();
                continue;
            }
            NodeRef const c = childNodes[next++];
            primaryDepth[c.x] = primaryDepth[v.x] + 1;
            primaryOrder[clock] = c;
            primaryTin[c.x] = clock++;
            primaryTreeRoot[c.x] = top;
            stack.emplace_back(c, childStart[c.x]);
        }
    }
    // Every node sits in one tree: the old walks would not end otherwise.
    assert(clock == count);
    // Per group of reads, the nodes whose primary index is the group's, in
    // the order of entry, each with the nearest of them above it.
    specialStart.assign(groupCount + 1, 0);
    for (std::size_t n = 0; n < count; n++) {
        if (primaryIndexRoot[n] == ERef_Undef) continue;
        uint32_t const cid = enodes[primaryIndexRoot[n]].getCid();
        if (cid < groupMark.size() && groupMark[cid] == groupStamp) specialStart[groupOf[cid] + 1]++;
    }
    for (uint32_t g = 0; g < groupCount; g++) specialStart[g + 1] += specialStart[g];
    specialNodes.resize(specialStart[groupCount]);
    specialParent.resize(specialStart[groupCount]);
    childFill.assign(specialStart.begin(), specialStart.end() - 1);
    for (std::size_t t = 0; t < count; t++) {
        std::size_t const n = primaryOrder[t].x;
        if (primaryIndexRoot[n] == ERef_Undef) continue;
        uint32_t const cid = enodes[primaryIndexRoot[n]].getCid();
        if (cid < groupMark.size() && groupMark[cid] == groupStamp)
            specialNodes[childFill[groupOf[cid]]++] = NodeRef{static_cast<uint32_t>(n)};
    }
    specialTin.resize(specialNodes.size());
    specialTout.resize(specialNodes.size());
    for (std::size_t k = 0; k < specialNodes.size(); k++) {
        specialTin[k] = primaryTin[specialNodes[k].x];
        specialTout[k] = primaryTout[specialNodes[k].x];
    }
    std::vector<uint32_t>& open = specialStack;
    for (uint32_t g = 0; g < groupCount; g++) {
        open.clear();
        for (uint32_t k = specialStart[g]; k < specialStart[g + 1]; k++) {
            uint32_t const t = specialTin[k];
            while (!open.empty() && specialTout[open.back()] <= t) open.pop_back();
            specialParent[k] = open.empty() ? ~uint32_t(0) : open.back() - specialStart[g];
            open.push_back(k);
        }
    }
}

void ArraySolver::groupSelects() const {
    // Groups by the class identifier of the index root, in order of
    // appearance; the group vectors keep their capacity across builds.
    if (++groupStamp == 0) {
        std::fill(groupMark.begin(), groupMark.end(), 0);
        groupStamp = 1;
    }
    assert(!termListsStale);
    groupCount = 0;
    // The index enodes are in the order of their first selects, so a group
    // begins at the first select of its class.
    groupOfIndex.resize(readIndices.size());
    for (std::size_t v = 0; v < readIndices.size(); v++) {
        Enode const& index = enodes[readIndices[v]];
        uint32_t const cid = index.getRootCid();
        if (groupMark.size() <= cid) {
            groupMark.resize(cid + 1, 0);
            groupOf.resize(cid + 1, 0);
        }
        if (groupMark[cid] != groupStamp) {
            groupMark[cid] = groupStamp;
            groupOf[cid] = groupCount;
            if (groups.size() <= groupCount) groups.emplace_back();
            SelectGroup& g = groups[groupCount++];
            g.index = index.getRoot();
            g.reads.clear();
            g.ords.clear();
        }
        groupOfIndex[v] = groupOf[cid];
    }
    for (std::size_t k = 0; k < selectList.size(); k++) {
        SelectGroup& g = groups[groupOfIndex[readIndexNumber[k]]];
        g.reads.push_back(selectList[k]);
        g.ords.push_back(readOrd[k]);
    }
#ifndef NDEBUG
    for (uint32_t gk = 0; gk < groupCount; gk++)
        for (std::size_t k = 0; k < groups[gk].reads.size(); k++) {
            assert(root(partsOf(groups[gk].reads[k]).index) == groups[gk].index);
            assert(groups[gk].ords[k] == selectOrd(groups[gk].reads[k]));
        }
#endif
}

void ArraySolver::markGroupEquality(PTRef eq) const {
    if (groupEqMark.size() <= eq.x) groupEqMark.resize(eq.x + 1, 0);
    if (groupEqMark[eq.x] == indexEqStamp) groupEqsRepeat = true;
    groupEqMark[eq.x] = indexEqStamp;
}

void ArraySolver::computePairLemma(Logic& l, Traversal const& traversal, IndexList& S, ERef I, ERef g, ERef h,
                                   WalkStart const& A, WalkStart const& B, LemmaConditions& entry) const {
    PTRef const gt = termOf(g);
    PTRef const ht = termOf(h);
    // The select equality is a probe into a large table: its slot is loaded
    // while the path is walked.
    selectEqualities.prefetch(equalityKey(gt, ht));
    // Collected in scratch lists that stay in cache, the open conditions
    // apart from those asserted false, then copied once.
    std::vector<PTRef>& cs = conditionScratch;
    std::vector<PTRef>& closed = closedScratch;
    cs.clear();
    closed.clear();
    PTRef const falseTerm = l.getTerm_false();
    PTRef const indexTerm = termOf(I);
    S.reset();
    traversal.computeStoreIndices(A, B, I, S);
    bool known = true;
    for (uint32_t k : S.slots()) {
        // The pairs of a group meet the same store indices again and again:
        // their equalities with I, and whether these are asserted false
        // (which no build changes), are looked up once per group.
        if (indexEqMark[k] != indexEqStamp) {
            PTRef const eq = knownEquality(indexEqualities, indexTerm, termOf(slotIndex[k]));
            if (eq == PTRef::Undef) {
                known = false;
                break;
            }
            indexEqMark[k] = indexEqStamp;
            indexEq[k] = eq;
            indexEqState[k] = eq == falseTerm       ? EqState::Constant
                              : isAssertedFalse(eq) ? EqState::Closed
                                                    : EqState::Open;
            if (eq != falseTerm) markGroupEquality(eq);
        }
        if (indexEqState[k] == EqState::Open)
            cs.push_back(indexEq[k]);
        else if (indexEqState[k] == EqState::Closed)
            closed.push_back(indexEq[k]);
    }
    // Made before any new index equality, so that terms keep their numbers.
    entry.selectEquality = selectEqualityOf(l, g, h);
    bool const hasSelect = entry.selectEquality != falseTerm;
    bool repeats = groupEqsRepeat;
    if (!known) {
        // New equality terms are made in the order of the index set, as
        // always.
        cs.clear();
        closed.clear();
        for (ERef j : traversal.computeStoreIndices(A.node, B.node, I)) {
            PTRef const eq = equalityOf(l, indexEqualities, indexTerm, termOf(j));
            if (eq != falseTerm) cs.push_back(eq);
        }
        repeats = true;
    } else if (hasSelect) {
        repeats |= entry.selectEquality.x < groupEqMark.size() && groupEqMark[entry.selectEquality.x] == indexEqStamp;
    }
    if (hasSelect) (isAssertedFalse(entry.selectEquality) ? closed : cs).push_back(entry.selectEquality);
    uint32_t open = static_cast<uint32_t>(cs.size());
    cs.insert(cs.end(), closed.begin(), closed.end());
    // Each equality once. Distinct slots have distinct equalities unless the
    // logic folds two to one term, which the group marks show; the order of
    // the conditions means nothing.
    if (repeats) {
        std::sort(cs.begin(), cs.end(), [](PTRef a, PTRef b) { return a.x < b.x; });
        cs.erase(std::unique(cs.begin(), cs.end()), cs.end());
        // The open conditions first: those not asserted false.
        open = 0;
        for (std::size_t k = 0; k < cs.size(); k++)
            if (!isAssertedFalse(cs[k])) std::swap(cs[k], cs[open++]);
    }
#ifndef NDEBUG
    {
        std::vector<PTRef> sorted = cs;
        std::sort(sorted.begin(), sorted.end(), [](PTRef a, PTRef b) { return a.x < b.x; });
        assert(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end());
        std::unordered_set<PTRef, PTRefHash> expected;
        if (hasSelect) expected.insert(entry.selectEquality);
        for (ERef j : Traversal(*this).computeStoreIndices(A.node, B.node, I)) {
            PTRef const eq = knownEquality(indexEqualities, indexTerm, termOf(j));
            assert(eq != PTRef::Undef);
            if (eq != falseTerm) expected.insert(eq);
        }
        std::unordered_set<PTRef, PTRefHash> const got(cs.begin(), cs.end());
        assert(expected == got);
        for (std::size_t k = 0; k < cs.size(); k++) assert(isAssertedFalse(cs[k]) == (k >= open));
    }
#endif
    entry.conditions.assign(cs.begin(), cs.end());
    entry.setOpen(open);
}

std::vector<ArraySolver::LemmaConditions> ArraySolver::collectLemmaConditions(Logic& l) const {
    return collectLemmaConditions(l, false);
}

std::vector<ArraySolver::LemmaConditions> ArraySolver::collectLemmaConditions(Logic& l, bool quiet) const {
    groupSelects();
    quietOut.assign(groupCount, 0);
    quiet = quiet && selectOrdCount <= maxQuietSelects;
    if (quiet) placeOut.assign(selectOrdCount, ReadPlace{~0u, 0, NodeRef_Undef});
    if (quiet)
        for (uint32_t gk = 0; gk < groupCount; gk++)
            for (std::size_t x = 0; x < groups[gk].reads.size(); x++)
                placeOut[groups[gk].ords[x]] = ReadPlace{gk, static_cast<uint32_t>(x), NodeRef_Undef};
    computePrimaryDepths();
    Traversal const traversal(*this, primaryDepth, primaryIndexRoot, primarySlot, walkMemo);
    IndexList S(*this);
    PTRef const falseTerm = l.getTerm_false();
    // Entries (and their condition vectors) of a dropped graph are filled
    // again rather than allocated.
    std::vector<LemmaConditions> result;
    result.swap(spareLemmas);
    std::size_t count = 0;
    for (uint32_t gk = 0; gk < groupCount; gk++) {
        ERef const I = groups[gk].index;
        std::vector<ERef> const& group = groups[gk].reads;
        if (group.size() < 2) continue;
        walkMemo.reset(I, static_cast<std::size_t>(nodes.size()));
        walkMemo.special = specialNodes.data() + specialStart[gk];
        walkMemo.specialParent = specialParent.data() + specialStart[gk];
        walkMemo.specialTin = specialTin.data() + specialStart[gk];
        walkMemo.specialTout = specialTout.data() + specialStart[gk];
        walkMemo.specialCount = specialStart[gk + 1] - specialStart[gk];
        newIndexEqStamp();
        // A pending entry makes its index equalities later than a build
        // would: only when none can be new, so that terms keep their numbers.
        bool const defer = deferConditions && allIndexEqualitiesKnown(I);
        // Per read, once: its class, its array's node and that node's
        // indexed representative, so the pair loop below only compares.
        std::size_t const n = group.size();
        readRoot.resize(n);
        readTerm.resize(n);
        readStart.resize(n);
        repBucket.resize(n);
        if (++repStamp == 0) {
            std::fill(repMark.begin(), repMark.end(), 0);
            repStamp = 1;
        }
        uint32_t bucketCount = 0;
        std::size_t pairs = 0; // pairs of reads over one indexed representative
        for (std::size_t x = 0; x < n; x++) {
            if (x + keyPrefetch < n) __builtin_prefetch(&enodes[group[x + keyPrefetch]]);
            readRoot[x] = root(group[x]);
            readTerm[x] = termOf(group[x]);
            NodeRef const A = classToNode.atClassOf(partsOf(group[x]).array);
            // getIndexedRepresentative over the indices read once.
            // The rest of the start only for reads that pair up.
            readStart[x] = WalkStart{A, ~0u, NodeRef_Undef};
            NodeRef const rep = traversal.indexedRepresentative(A, I);
            assert(rep == getIndexedRepresentative(A, I));
            if (repMark.size() <= rep.x) {
                repMark.resize(rep.x + 1, 0);
                repOf.resize(rep.x + 1, 0);
            }
            if (repMark[rep.x] != repStamp) {
                repMark[rep.x] = repStamp;
                repOf[rep.x] = bucketCount;
                if (buckets.size() <= bucketCount) buckets.emplace_back();
                buckets[bucketCount].clear();
                bucketCount++;
            }
            repBucket[x] = repOf[rep.x];
            pairs += buckets[repBucket[x]].size();
            buckets[repBucket[x]].push_back(0); // counts until the pair loop
            if (quiet) placeOut[groups[gk].ords[x]].rep = rep;
        }
        // Only reads over the same indexed representative pair up; walking
        // each one's bucket in order keeps the entries in the order of the
        // plain loop over all earlier reads.
        for (uint32_t b = 0; b < bucketCount; b++) buckets[b].clear();
        auto startOf = [&traversal, I](WalkStart& w) {
            if (w.secondaryCount == ~0u) w = traversal.walkStart(w.node, I);
        };
        // Quiet when every pair the loop below would make an entry for has
        // its select equality already.
        // Few pairs cost less to walk than to keep track of.
        if (defer && quiet && pairs >= minQuietPairs && groupPairsKnown(groups[gk], n, bucketCount)) {
            quietOut[gk] = 1;
            continue;
        }
        for (std::size_t gi = 0; gi < n; gi++) {
            std::vector<uint32_t>& bucket = buckets[repBucket[gi]];
            // The select equalities of a row are probes into a large table:
            // their slots are loaded together first.
            if (defer)
                for (uint32_t hi : bucket)
                    if (readRoot[gi] != readRoot[hi])
                        selectEqualities.prefetch(equalityKey(readTerm[gi], readTerm[hi]));
            for (uint32_t hi : bucket) {
                if (readRoot[gi] == readRoot[hi]) continue; // the two reads are equal already
                if (count == result.size()) result.emplace_back();
                LemmaConditions& entry = result[count++];
                entry.g = group[gi];
                entry.h = group[hi];
                entry.group = gk;
                entry.gpos = static_cast<uint32_t>(gi);
                entry.hpos = hi;
                entry.pending = false;
                if (defer) {
                    PTRef const eq = selectEqualityOf(l, entry.g, entry.h);
                    if (eq != falseTerm && !isAssertedFalse(eq)) {
                        entry.selectEquality = eq;
                        entry.conditions.clear();
                        entry.open = 1;
                        entry.openBits = 0;
                        entry.pending = true;
                        continue;
                    }
                }
                startOf(readStart[gi]);
                startOf(readStart[hi]);
                computePairLemma(l, traversal, S, I, group[gi], group[hi], readStart[gi], readStart[hi], entry);
            }
            bucket.push_back(static_cast<uint32_t>(gi));
        }
    }
    result.erase(result.begin() + static_cast<std::ptrdiff_t>(count), result.end());
    return result;
}

PTRef ArraySolver::selectEqualityOf(Logic& l, ERef g, ERef h) const {
    PTRef const gt = termOf(g);
    PTRef const ht = termOf(h);
    uint64_t const key = equalityKey(gt, ht);
    if (PTRef const* known = selectEqualities.find(key)) return *known;
    PTRef const eq = l.mkBinaryEq(gt, ht);
    selectEqualities[key] = eq;
    notePair(g, h, eq);
    return eq;
}

void ArraySolver::notePair(ERef g, ERef h, PTRef eq) const {
    uint32_t const og = selectOrd(g);
    uint32_t const oh = selectOrd(h);
    if (std::max(og, oh) < maxQuietSelects) {
        fitPairKnown(std::max(og, oh) + std::size_t{1});
        pairKnown[og * std::size_t{knownStride} + oh / 64] |= uint64_t{1} << (oh % 64);
        pairKnown[oh * std::size_t{knownStride} + og / 64] |= uint64_t{1} << (og % 64);
    }
    if (eq == logic.getTerm_false()) {
        constantFalsePairs.emplace_back(g, h);
        return;
    }
    if (pairHead.size() <= eq.x) pairHead.resize(eq.x + 1, 0);
    pairNodes.push_back(PairNode{g, h, pairHead[eq.x]});
    pairHead[eq.x] = static_cast<uint32_t>(pairNodes.size());
    // Asserted false before this pair had it as its equality.
    if (listFalseSelects && isAssertedFalse(eq))
        falseSelects.push_back(
            FalsePair{eq, g, h, og, oh, static_cast<uint32_t>(pairNodes.size() - 1), falsePairsPushed++});
}

void ArraySolver::fitPairKnown(std::size_t ords) const {
    std::size_t const need = (ords + 63) / 64;
    if (need > knownStride) {
        std::size_t const stride = std::max(need, std::size_t{2} * knownStride);
        std::size_t const rows = knownStride == 0 ? 0 : pairKnown.size() / knownStride;
        std::vector<uint64_t> wider(std::max(rows, ords) * stride, 0);
        for (std::size_t r = 0; r < rows; r++)
            std::copy_n(pairKnown.begin() + static_cast<std::ptrdiff_t>(r * knownStride), knownStride,
                        wider.begin() + static_cast<std::ptrdiff_t>(r * stride));
        pairKnown.swap(wider);
        knownStride = static_cast<uint32_t>(stride);
    }
    if (pairKnown.size() < ords * knownStride) pairKnown.resize(ords * knownStride, 0);
}

bool ArraySolver::groupPairsKnown(SelectGroup const& group, std::size_t n, uint32_t bucketCount) const {
    // Read x needs the equalities with the reads of its bucket outside its
    // own class: one word-wise test per read over bit rows by ordinal.
    std::size_t const words = (selectOrdCount + 63) / 64;
    fitPairKnown(selectOrdCount);
    if (++classStamp == 0) {
        std::fill(classMark.begin(), classMark.end(), 0);
        classStamp = 1;
    }
    readClass.resize(n);
    uint32_t classCount = 0;
    for (std::size_t x = 0; x < n; x++) {
        // The read's record knows its root's class: the root's is not loaded.
        uint32_t const cid = enodes[group.reads[x]].getRootCid();
        assert(cid == enodes[readRoot[x]].getCid());
        if (classMark.size() <= cid) {
            classMark.resize(cid + 1, 0);
            classOf.resize(cid + 1, 0);
        }
        if (classMark[cid] != classStamp) {
            classMark[cid] = classStamp;
            classOf[cid] = classCount++;
        }
        readClass[x] = classOf[cid];
    }
    // The known pairs only grow: a group found quiet stays quiet while it
    // has the same reads, buckets and classes (numbered alike, by first
    // appearance).
    uint32_t const first = group.ords[0];
    if (quietMemo.size() <= first) quietMemo.resize(first + std::size_t{1});
    QuietMemo& memo = quietMemo[first];
    auto const same = [n](std::vector<uint32_t> const& a, uint32_t const* b) {
        return a.size() == n && std::equal(a.begin(), a.end(), b);
    };
    if (same(memo.ords, group.ords.data()) && same(memo.buckets, repBucket.data()) &&
        same(memo.classes, readClass.data()))
        return true;
    // The bit rows are all zero between calls: only the words set here are
    // set back, and only the words a bucket has bits in are tested.
    if (bucketBits.size() < std::size_t{bucketCount} * words) bucketBits.resize(std::size_t{bucketCount} * words, 0);
    if (classBits.size() < std::size_t{classCount} * words) classBits.resize(std::size_t{classCount} * words, 0);
    if (bucketWords.size() < bucketCount) bucketWords.resize(bucketCount);
    for (uint32_t b = 0; b < bucketCount; b++) bucketWords[b].clear();
    for (std::size_t x = 0; x < n; x++) {
        uint32_t const o = group.ords[x];
        uint64_t const bit = uint64_t{1} << (o % 64);
        uint64_t& bw = bucketBits[repBucket[x] * words + o / 64];
        if (bw == 0) bucketWords[repBucket[x]].push_back(o / 64);
        bw |= bit;
        classBits[readClass[x] * words + o / 64] |= bit;
    }
    bool known = true;
    for (std::size_t x = 0; x < n && known; x++) {
        uint64_t const* b = &bucketBits[repBucket[x] * words];
        uint64_t const* c = &classBits[readClass[x] * words];
        uint64_t const* k = &pairKnown[group.ords[x] * std::size_t{knownStride}];
        for (uint32_t w : bucketWords[repBucket[x]]) {
            // The row of known pairs is read only where the bucket has reads
            // of other classes.
            uint64_t const others = b[w] & ~c[w];
            if (others != 0 && (others & ~k[w]) != 0) {
                known = false;
                break;
            }
        }
    }
    for (std::size_t x = 0; x < n; x++) {
        bucketBits[repBucket[x] * words + group.ords[x] / 64] = 0;
        classBits[readClass[x] * words + group.ords[x] / 64] = 0;
    }
    if (known) {
        memo.ords.assign(group.ords.begin(), group.ords.end());
        memo.buckets.assign(repBucket.begin(), repBucket.begin() + static_cast<std::ptrdiff_t>(n));
        memo.classes.assign(readClass.begin(), readClass.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return known;
}

void ArraySolver::compactFalseSelects() const {
    // Those no longer false go, and earlier listings of a pair: a kept
    // graph may need the last one, made when its false spell began.
    if (++pairListStamp == 0) {
        std::fill(pairListMark.begin(), pairListMark.end(), 0);
        pairListStamp = 1;
    }
    if (pairListMark.size() < pairNodes.size()) pairListMark.resize(pairNodes.size(), 0);
    std::size_t live = falseSelects.size();
    for (std::size_t k = falseSelects.size(); k-- > 0;) {
        FalsePair const p = falseSelects[k];
        if (!isAssertedFalse(p.eq) || pairListMark[p.pair] == pairListStamp) continue;
        pairListMark[p.pair] = pairListStamp;
        falseSelects[--live] = p;
    }
    falseSelects.erase(falseSelects.begin(), falseSelects.begin() + static_cast<std::ptrdiff_t>(live));
    compactAt = 2 * falseSelects.size() + 1024;
}

void ArraySolver::noteFalseSelect(PTRef eq) const {
    // Between builds the list would grow with every assertion.
    if (falseSelects.size() >= compactAt) compactFalseSelects();
    for (uint32_t k = eq.x < pairHead.size() ? pairHead[eq.x] : 0; k != 0; k = pairNodes[k - 1].next) {
        PairNode const p = pairNodes[k - 1];
        falseSelects.push_back(FalsePair{eq, p.g, p.h, selectOrd(p.g), selectOrd(p.h), k - 1, falsePairsPushed++});
    }
}

void ArraySolver::addQuietEntry(ERef g, ERef h) {
    ReadPlace const& pg = readPlace[selectOrd(g)];
    ReadPlace const& ph = readPlace[selectOrd(h)];
    // Reads of one index class, in a quiet group, over arrays weakly
    // equivalent modulo that class, and not equal already.
    if (pg.group != ph.group || pg.group >= quietGroup.size() || !quietGroup[pg.group]) return;
    if (pg.rep != ph.rep || root(g) == root(h)) return;
    assert(pg.rep == getIndexedRepresentative(classToNode.at(root(partsOf(g).array)), groups[pg.group].index) ||
           groups[pg.group].index != root(partsOf(g).index));
    assert(pg.pos > ph.pos);
    auto const before = [](LemmaConditions const& e, ReadPlace const& p, uint32_t hpos) {
        if (e.group != p.group) return e.group < p.group;
        if (e.gpos != p.pos) return e.gpos < p.pos;
        return e.hpos < hpos;
    };
    auto at = lemmaConditions.begin();
    auto end = lemmaConditions.end();
    for (auto count = end - at; count > 0;) {
        auto const step = count / 2;
        auto const mid = at + step;
        if (before(*mid, pg, ph.pos)) {
            at = mid + 1;
            count -= step + 1;
        } else {
            count = step;
        }
    }
    if (at != end && at->group == pg.group && at->gpos == pg.pos && at->hpos == ph.pos) return;
    LemmaConditions entry;
    entry.g = g;
    entry.h = h;
    entry.group = pg.group;
    entry.gpos = pg.pos;
    entry.hpos = ph.pos;
    entry.pending = true;
    collectPending(entry);
    lemmaConditions.insert(at, std::move(entry));
}

void ArraySolver::addFalseQuietEntries(uint64_t from) {
    std::size_t first = falseSelects.size();
    if (from == 0) {
        compactFalseSelects();
        first = 0;
    } else {
        // The list is in the order listed.
        while (first > 0 && falseSelects[first - 1].seq >= from) first--;
    }
    // By position: an entry made here finds its equalities made, so
    // nothing is added meanwhile, but the list must not move.
    for (std::size_t k = first; k < falseSelects.size(); k++) {
        FalsePair const p = falseSelects[k];
        if (!isAssertedFalse(p.eq)) continue;
        ReadPlace const& pg = readPlace[p.ordG];
        ReadPlace const& ph = readPlace[p.ordH];
        if (pg.group == ph.group && pg.rep == ph.rep) addQuietEntry(p.g, p.h);
    }
    // Their equalities do not change, and a kept graph's are all known.
    if (from != 0) return;
    for (std::size_t k = 0; k < constantFalsePairs.size(); k++) {
        std::pair<ERef, ERef> const gh = constantFalsePairs[k];
        addQuietEntry(gh.first, gh.second);
    }
}

void ArraySolver::completeEntries() {
    if (quietGroup.empty()) return;
    // No term is made: the quiet groups' equalities all exist.
    lemmaConditions = collectLemmaConditions(logic, false);
    quietGroup.clear();
    readPlace.clear();
}

} // namespace tallisk
