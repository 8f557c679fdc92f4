/*
 * Writes every filled row and then every filled column to standard output, naming variables by
 * number and changing nothing.
 */
#include "lra/Tableau.h"

#include <iostream>

namespace tallisk {

void Tableau::print() const {
    std::ostream& out = std::cout;
    out << "Rows:\n";
    // Quasi-basic rows are printed as well, possibly stale, so a term shown here need not have a
    // matching entry under the columns.
    for (std::size_t i = 0; i < rows.size(); i++) {
        if (!rows[i]) continue;
        out << "Var of the row: " << i << ';';
        for (auto const& term : *rows[i]) {
            out << "( ";
            term.coeff.print(out);
            out << " | " << term.var.x << " ) ";
        }
        out << '\n';
    }
    out << "\nColumns:\n";
    for (std::size_t i = 0; i < cols.size(); i++) {
        if (!cols[i]) continue;
        out << "Var of the column: " << i << "; Contains: ";
        for (LVRef r : *cols[i]) out << r.x << ' ';
        out << '\n';
    }
    out << '\n';
}

} // namespace tallisk
