// Tableau: the sparse equations of the general simplex.
//
// Every solver variable has a slot with one of four states. A basic variable
// owns a row b = Σ coeff · x over non-basic x; a non-basic variable owns a
// column, the unordered list of basic variables whose rows mention it. A
// quasi-basic variable owns a row too, but that row is lazy: it is listed in
// no column, pivots do not update it, and it is normalised (basic and
// quasi-basic variables substituted out) only when the variable becomes basic
// again. Rows of variables without asserted bounds stay quasi-basic, so a
// pivot only touches the rows that bounds depend on.
//
// Layout: three parallel vectors indexed by variable number (columns, rows,
// states) plus one scratch buffer shared by every row merge. A row is a
// PolynomialT<LVRef> sorted by variable number with no zero coefficient.
//
// Invariants: a non-basic variable has a column and every variable listed in
// it has a row that mentions it; a basic variable's row mentions only
// non-basic variables, and each of their columns lists it; no column lists a
// quasi-basic variable. The tableau holds no values and no bounds.
#pragma once

#include "arith/Polynomial.h"
#include "foundation/FastRational.h"
#include "foundation/StampMarks.h"
#include "lra/LARefs.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <memory>
#include <vector>

namespace tallisk {

class Tableau {
public:
    using Polynomial = PolynomialT<LVRef>;

    // The state of a variable slot.
    enum class VarType : uint8_t {
        NONE = 0,      // slot not yet processed
        BASIC = 1,     // up-to-date row, listed in the columns of its variables
        NONBASIC = 2,  // has a column
        QUASIBASIC = 3 // row listed in no column, possibly stale
    };

    // The basic variables whose rows mention one non-basic variable. Order
    // carries no meaning: entries are appended, and removed by overwriting
    // them with the last entry. The term of the column's variable in each
    // listed basic row keeps, in its tag, the row's position in the column,
    // so that no edit has to search (the tableau keeps the tags right).
    class Column {
        std::vector<LVRef> rows; // basic variables mentioning the column's variable

    public:
        std::size_t size() const { return rows.size(); }
        bool empty() const { return rows.empty(); }
        LVRef operator[](std::size_t i) const { return rows[i]; }
        std::vector<LVRef>::const_iterator begin() const { return rows.begin(); }
        std::vector<LVRef>::const_iterator end() const { return rows.end(); }
        // Appends r at the end; answers its position.
        uint32_t addRow(LVRef r) {
            rows.push_back(r);
            return static_cast<uint32_t>(rows.size() - 1);
        }
        // Removes the entry at position p: the last entry fills its place.
        // Answers the entry that moved to p, or LVRef::Undef when p was last.
        LVRef removeAt(uint32_t p) {
            assert(p < rows.size());
            LVRef const last = rows.back();
            rows.pop_back();
            if (p == rows.size()) return LVRef::Undef;
            rows[p] = last;
            return last;
        }
        // Removes the entry at p and appends r, with no change of size: the
        // last entry fills p's place and r becomes the last. Answers the
        // entry that moved to p, or LVRef::Undef when p was last.
        LVRef replaceAt(uint32_t p, LVRef r) {
            assert(p < rows.size());
            LVRef const last = rows.back();
            rows.back() = r;
            if (p + 1 == rows.size()) return LVRef::Undef;
            rows[p] = last;
            return last;
        }
        // True when r is listed (linear search).
        bool contains(LVRef r) const;
    };

private:
    std::vector<std::unique_ptr<Column>> cols;     // by variable: filled exactly while non-basic
    std::vector<std::unique_ptr<Polynomial>> rows; // by variable: filled while basic or quasi-basic
    std::vector<VarType> varTypes;                 // by variable
    std::vector<Polynomial::Term> mergeBuffer;     // scratch of every substitution

    // Scratch of normalizeRow, kept to spare allocations.
    std::vector<std::pair<LVRef, bool>> normStack; // (variable, its quasi-basic children pushed)
    std::vector<LVRef> normList;                   // basic / quasi-basic variables of one row
    StampMarks normDone;                           // by variable: row done in this call

    VarType typeOf(LVRef v) const { return v.x < varTypes.size() ? varTypes[v.x] : VarType::NONE; }
    // Substitutes the basic and quasi-basic variables out of v's row, whose
    // quasi-basic variables are already normalised.
    void substituteRow(LVRef v);
    // The position of x's term in row, which must contain it. The halving
    // step is a conditional move, not a branch: the terms a pivot looks up
    // are in rows all over memory, and a mispredicted branch per step would
    // wait on each load.
    static std::size_t positionOf(Polynomial const& row, LVRef x) {
        assert(!row.empty());
        Polynomial::Term const* const first = &row[0];
        Polynomial::Term const* base = first;
        std::size_t len = row.size();
        while (len > 1) {
            std::size_t const half = len / 2;
            // Both places the next step may look at are fetched ahead.
            std::size_t const next = (len - half) / 2;
            __builtin_prefetch(base + next);
            __builtin_prefetch(base + half + next);
            base = base[half].var.x <= x.x ? base + half : base;
            len -= half;
        }
        assert(base->var == x);
        return static_cast<std::size_t>(base - first);
    }
    // The term of x in v's row, which must contain it.
    Polynomial::Term& termOf(LVRef v, LVRef x) {
        Polynomial& row = *rows[v.x];
        return row[positionOf(row, x)];
    }
    // Column x lost the entry at p, and moved (when defined) took its place:
    // moved's term of x learns its new position.
    void movedInColumn(LVRef x, LVRef moved, uint32_t p) {
        if (moved != LVRef::Undef) termOf(moved, x).tag = p;
    }
    // Takes the row whose term t (of variable x) is listed out of column x.
    void unlist(Polynomial::Term const& t) { movedInColumn(t.var, cols[t.var.x]->removeAt(t.tag), t.tag); }
    // Lists row r in the column of its term t.
    void list(LVRef r, Polynomial::Term& t) { t.tag = cols[t.var.x]->addRow(r); }

public:
    Tableau() = default;
    Tableau(Tableau const&) = delete;
    Tableau& operator=(Tableau const&) = delete;

    // ---- reading ----

    // The number of variable slots, whatever their states.
    uint32_t getNumOfCols() const { return static_cast<uint32_t>(varTypes.size()); }
    // The number of terms of v's row (v must have a row).
    std::size_t getPolySize(LVRef v) const { return rows[v.x]->size(); }
    // The coefficient of x in v's row; x must occur in it.
    FastRational const& getCoeff(LVRef v, LVRef x) const {
        Polynomial const& row = *rows[v.x];
        return row[positionOf(row, x)].coeff;
    }
    // v's column (v must be non-basic).
    Column const& getColumn(LVRef v) const { return *cols[v.x]; }
    // v's row (v must have one).
    Polynomial const& getRowPoly(LVRef v) const { return *rows[v.x]; }
    Polynomial& getRowPoly(LVRef v) { return *rows[v.x]; }
    // Every row slot, by variable number (empty pointers where no row).
    std::vector<std::unique_ptr<Polynomial>> const& getRows() const { return rows; }
    // Every non-basic variable, ascending.
    std::vector<LVRef> getNonBasicVars() const;
    // True when v has a row / a column slot filled.
    bool hasRow(LVRef v) const { return v.x < rows.size() && rows[v.x] != nullptr; }
    bool hasColumn(LVRef v) const { return v.x < cols.size() && cols[v.x] != nullptr; }

    // ---- states; all false for a number beyond the slots ----

    bool isProcessed(LVRef v) const { return typeOf(v) != VarType::NONE; }
    bool isBasic(LVRef v) const { return typeOf(v) == VarType::BASIC; }
    bool isNonBasic(LVRef v) const { return typeOf(v) == VarType::NONBASIC; }
    bool isQuasiBasic(LVRef v) const { return typeOf(v) == VarType::QUASIBASIC; }
    VarType getVarType(LVRef v) const { return typeOf(v); }

    // ---- raw slot moves; states and columns are not touched ----

    // Stores row in v's slot, destroying a row that was there.
    void addRow(LVRef v, std::unique_ptr<Polynomial> row);
    // Takes v's row out, leaving the slot empty.
    std::unique_ptr<Polynomial> removeRow(LVRef v);
    // The row of from moves to the slot of to (a row there is destroyed).
    void moveRowFromTo(LVRef from, LVRef to);
    // The column of from moves to the slot of to (a column there is destroyed).
    void moveColFromTo(LVRef from, LVRef to);

    // ---- registration and state changes ----

    // Appends empty slots (state NONE) until v has one.
    void ensureTableauReadyFor(LVRef v);
    // Makes v ready, gives it a new empty column (replacing one it had) and
    // the state NONBASIC.
    void newNonbasicVar(LVRef v);
    // newNonbasicVar(v) unless v is already processed, in any state.
    void nonbasicVar(LVRef v);
    // Makes v ready, stores row (taken over) as v's row, makes v quasi-basic
    // and normalises the row. Every variable of row must be processed.
    void newRow(LVRef v, std::unique_ptr<Polynomial> row);
    // Substitutes every basic and quasi-basic variable out of v's row
    // (quasi-basic ones normalised first); v's row must not be listed in any
    // column. States do not change.
    void normalizeRow(LVRef v);
    // Normalises the quasi-basic v's row, lists v in the column of each of
    // its variables and makes v basic.
    void quasiToBasic(LVRef v);
    // Makes the basic v quasi-basic and takes it out of the columns of its
    // row's variables; the row itself stays.
    void basicToQuasi(LVRef v);
    // Exchanges the basic bv and the non-basic nv, which must occur in bv's
    // row: nv becomes basic with bv's row solved for nv, bv non-basic with
    // nv's column; every basic row that mentioned nv is rewritten. Quasi-basic
    // rows are left stale.
    void pivot(LVRef bv, LVRef nv);
    // Destroys every row and column and removes every slot.
    void clear();

    // ---- debugging ----

    // Writes the rows and the columns to standard output.
    void print() const;
    // Tests the column/row invariants above; prints nothing.
    bool checkConsistency() const;
    // True when the tag of every term of every basic row is the row's
    // position in the column of the term's variable.
    bool checkColumnPositions() const;
};

} // namespace tallisk
