#include "lra/Tableau.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace tallisk {

bool Tableau::Column::contains(LVRef r) const { return std::find(rows.begin(), rows.end(), r) != rows.end(); }

std::vector<LVRef> Tableau::getNonBasicVars() const {
    std::vector<LVRef> res;
    for (uint32_t i = 0; i < varTypes.size(); i++)
        if (varTypes[i] == VarType::NONBASIC) res.push_back(LVRef{i});
    return res;
}

void Tableau::addRow(LVRef v, std::unique_ptr<Polynomial> row) { rows[v.x] = std::move(row); }

std::unique_ptr<Tableau::Polynomial> Tableau::removeRow(LVRef v) { return std::move(rows[v.x]); }

void Tableau::moveRowFromTo(LVRef from, LVRef to) { rows[to.x] = std::move(rows[from.x]); }

void Tableau::moveColFromTo(LVRef from, LVRef to) { cols[to.x] = std::move(cols[from.x]); }

void Tableau::ensureTableauReadyFor(LVRef v) {
    while (varTypes.size() <= v.x) {
        cols.emplace_back();
        rows.emplace_back();
        varTypes.push_back(VarType::NONE);
    }
}

void Tableau::newNonbasicVar(LVRef v) {
    ensureTableauReadyFor(v);
    cols[v.x] = std::make_unique<Column>();
    varTypes[v.x] = VarType::NONBASIC;
}

void Tableau::nonbasicVar(LVRef v) {
    if (isProcessed(v)) return;
    newNonbasicVar(v);
}

void Tableau::newRow(LVRef v, std::unique_ptr<Polynomial> row) {
    ensureTableauReadyFor(v);
    addRow(v, std::move(row));
    varTypes[v.x] = VarType::QUASIBASIC;
    normalizeRow(v);
}

void Tableau::substituteRow(LVRef v) {
    Polynomial& row = *rows[v.x];
    normList.clear();
    for (auto const& term : row) {
        VarType const t = varTypes[term.var.x];
        if (t == VarType::BASIC || t == VarType::QUASIBASIC) normList.push_back(term.var);
    }
    // The substituted rows mention only non-basic variables, so no listed
    // variable is added or cancelled by an earlier merge.
    for (LVRef x : normList) row.substitute(x, *rows[x.x], mergeBuffer);
}

void Tableau::normalizeRow(LVRef v) {
    // Quasi-basic rows may mention other quasi-basic variables whose rows are
    // stale too; they are normalised first, depth first, with an explicit
    // stack so that long chains cannot exhaust the C stack. Within one call
    // basic rows do not change, so a row done once stays done.
    //
    // A row is marked done only once substituted. A variable pushed but not
    // yet expanded may be pushed again by a row expanded after it: that later
    // entry, higher on the stack, is processed first and the earlier one is
    // then skipped. Marking on push instead would let a row be substituted
    // with a sibling's row that is still stale.
    normDone.clearAll();
    normStack.clear();
    normStack.emplace_back(v, false);
    while (!normStack.empty()) {
        auto& top = normStack.back();
        LVRef const x = top.first;
        if (normDone.isMarked(x.x)) { // done through a later entry
            normStack.pop_back();
            continue;
        }
        if (!top.second) {
            top.second = true;
            // Pushing may reallocate normStack (so top is not used below),
            // not the row.
            Polynomial const& row = *rows[x.x];
            for (auto const& term : row) {
                LVRef const y = term.var;
                if (varTypes[y.x] != VarType::QUASIBASIC || normDone.isMarked(y.x)) continue;
                normStack.emplace_back(y, false);
            }
            continue;
        }
        normStack.pop_back();
        substituteRow(x);
        normDone.mark(x.x);
    }
}

void Tableau::quasiToBasic(LVRef v) {
    assert(isQuasiBasic(v));
    normalizeRow(v);
    for (auto& term : *rows[v.x]) list(v, term);
    varTypes[v.x] = VarType::BASIC;
}

void Tableau::basicToQuasi(LVRef v) {
    assert(isBasic(v));
    varTypes[v.x] = VarType::QUASIBASIC;
    for (auto const& term : *rows[v.x]) unlist(term);
}

void Tableau::pivot(LVRef bv, LVRef nv) {
    assert(isBasic(bv) && isNonBasic(nv));
    varTypes[bv.x] = VarType::NONBASIC;
    varTypes[nv.x] = VarType::BASIC;

    // Solve bv's row for nv: nv = (1/c)·bv − Σ (a/c)·x.
    Polynomial& row = *rows[bv.x];
    uint32_t const bvPos = termOf(bv, nv).tag; // bv's place in nv's column
    FastRational const c = row.removeVar(nv);
    assert(!c.isZero());
    FastRational inv = c.inverse();
    if (c.isOne()) {
        for (auto& term : row) term.coeff = -term.coeff;
    } else {
        FastRational const negInv = -inv;
        for (auto& term : row) term.coeff *= negInv;
    }
    row.addTerm(bv, std::move(inv));
    moveRowFromTo(bv, nv);
    moveColFromTo(nv, bv);

    // In every column of nv's row, nv takes bv's entry. The tags of the old
    // row still give bv's places; the bv term's is bv's place in nv's former
    // column, whose rows still carry their term of nv.
    Polynomial& nvRow = *rows[nv.x];
    for (auto& term : nvRow) {
        LVRef const x = term.var;
        if (x == bv) term.tag = bvPos;
        Column& col = *cols[x.x];
        uint32_t const p = term.tag;
        LVRef const moved = col.replaceAt(p, nv);
        term.tag = static_cast<uint32_t>(col.size() - 1);
        if (moved != LVRef::Undef) termOf(moved, x == bv ? nv : x).tag = p;
    }

    // Substitute nv out of every other basic row that mentioned it.
    Column const& bvCol = *cols[bv.x];
    for (std::size_t i = 0; i < bvCol.size(); i++) {
        LVRef const r = bvCol[i];
        if (r == nv || varTypes[r.x] == VarType::QUASIBASIC) continue;
        rows[r.x]->substitute(
            nv, nvRow, mergeBuffer,
            [this, r, bv, i](Polynomial::Term& t) {
                // r already sits in bv's column, at i.
                if (t.var == bv)
                    t.tag = static_cast<uint32_t>(i);
                else
                    list(r, t);
            },
            [this](Polynomial::Term& t) { unlist(t); });
    }
}

void Tableau::clear() {
    cols.clear();
    rows.clear();
    varTypes.clear();
    normDone.clearAll();
}

bool Tableau::checkColumnPositions() const {
    for (uint32_t i = 0; i < rows.size(); i++) {
        if (!rows[i] || varTypes[i] != VarType::BASIC) continue;
        for (auto const& term : *rows[i]) {
            Column const* col = term.var.x < cols.size() ? cols[term.var.x].get() : nullptr;
            if (col == nullptr || term.tag >= col->size() || (*col)[term.tag] != LVRef{i}) return false;
        }
    }
    return true;
}

bool Tableau::checkConsistency() const {
    bool res = true;
    for (uint32_t i = 0; i < varTypes.size(); i++) {
        if (varTypes[i] != VarType::NONBASIC) continue;
        if (!cols[i]) {
            res = false;
            continue;
        }
        for (LVRef r : *cols[i]) {
            if (r.x >= rows.size() || !rows[r.x]) {
                res = false;
                continue;
            }
            Polynomial const& row = *rows[r.x];
            bool found = std::any_of(row.begin(), row.end(), [i](Polynomial::Term const& t) { return t.var.x == i; });
            res = res && found;
        }
    }
    for (uint32_t i = 0; i < rows.size(); i++) {
        if (!rows[i] || varTypes[i] == VarType::QUASIBASIC) continue;
        if (varTypes[i] != VarType::BASIC) {
            res = false;
            continue;
        }
        for (auto const& term : *rows[i]) {
            uint32_t const x = term.var.x;
            if (x >= varTypes.size() || varTypes[x] != VarType::NONBASIC || !cols[x]) {
                res = false;
                continue;
            }
            res = res && cols[x]->contains(LVRef{i});
        }
    }
    return res;
}

} // namespace tallisk
