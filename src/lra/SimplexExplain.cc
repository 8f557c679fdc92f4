#include "lra/Simplex.h"

namespace tallisk {

Simplex::Explanation Simplex::getConflictingBounds(LVRef v, bool below) const {
    Tableau::Polynomial const& row = tableau.getRowPoly(v);
    Explanation expl;
    expl.reserve(row.size() + 1);
    expl.push_back(ExplTerm{below ? model->readLBoundRef(v) : model->readUBoundRef(v), FastRational(1)});
    for (auto const& term : row) {
        bool const positive = term.coeff.sign() >= 0;
        // The bound that kept x from moving v back towards its bound.
        bool const upper = below == positive;
        LABoundRef const b = upper ? model->readUBoundRef(term.var) : model->readLBoundRef(term.var);
        expl.push_back(ExplTerm{b, positive ? term.coeff : -term.coeff});
    }
    return expl;
}

FastRational Simplex::computeDelta() const {
    // For a value r + d·δ and a bound lr + ld·δ below it, the real inequality
    // r + d·δ ≥ lr + ld·δ holds for every δ unless lr < r and d < ld; then it
    // holds exactly while δ ≤ (r − lr) / (ld − d). Upper bounds mirror this.
    bool found = false;
    FastRational best;
    auto consider = [&found, &best](FastRational&& cand) {
        if (!found || cand < best) {
            best = std::move(cand);
            found = true;
        }
    };
    for (LVRef v : boundStore.getVarStore()) {
        if (!model->isKnown(v)) continue;
        Delta const& val = model->currentValue(v);
        if (val.D().isZero()) continue;
        if (model->hasLowerBound(v)) {
            Delta const& l = model->readLBound(v).getValue();
            if (l.R() < val.R() && val.D() < l.D()) consider((val.R() - l.R()) / (l.D() - val.D()));
        }
        if (model->hasUpperBound(v)) {
            Delta const& u = model->readUBound(v).getValue();
            if (val.R() < u.R() && u.D() < val.D()) consider((u.R() - val.R()) / (val.D() - u.D()));
        }
    }
    if (!found || best > 1) return FastRational(1);
    return best / 2;
}

} // namespace tallisk
