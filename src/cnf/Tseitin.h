// Tseitin: the definitional clausifier.
//
// Every Boolean connective (and, or, xor, Boolean =, =>) met below a root
// gets the SAT variable of its term and clauses that make that variable
// equivalent to the connective applied to its arguments' literals. Theory
// atoms, Boolean variables and constants are leaves: they get a variable when
// a parent's definition mentions them and no definition of their own; a
// not-term defines nothing, since its literal is the negated literal of its
// argument. The walk does not enter atoms.
//
// The definitions cache holds the (term, frame) pairs already defined; a
// definition made in frame 0 serves every frame, one made in another frame is
// made again in each other frame that needs it (its clauses carry that
// frame's activation literal and go inert when the frame is popped).
#pragma once

#include "cnf/Cnfizer.h"

namespace tallisk {

class Tseitin : public Cnfizer {
public:
    // A clausifier with an empty definitions cache.
    Tseitin(Logic& logic, TermMapper& termMapper) : Cnfizer(logic, termMapper) {}
    // Takes over the other's caches.
    Tseitin(Tseitin&& o) : Cnfizer(std::move(o)), alreadyCnfized(std::move(o.alreadyCnfized)) {}

    ~Tseitin() override;

    using Cnfizer::cnfize;

    // Emits the definitions of every connective below root that is not yet
    // defined in the current frame (or in frame 0); no unit clause. A term's
    // definition comes before those of its arguments, the last argument
    // first. Throws InternalException for an xor, Boolean = or => whose
    // argument count is not 2; exceptions of the callback and
    // OutOfMemoryException pass through.
    void cnfize(PTRef root) override;

    // Whether the definition of t was emitted in that frame or in frame 0.
    bool isDefinedIn(PTRef t, FrameIndex frame) const { return alreadyCnfized.contains(t, frame); }

protected:
    // Each emits the clauses of one term's definition; the literals are
    // created in the order term, then arguments first to last.
    void cnfizeAnd(PTRef t);
    void cnfizeOr(PTRef t);
    // These read exactly two arguments (three for ite) and throw
    // InternalException for any other count.
    void cnfizeXor(PTRef t);
    void cnfizeIff(PTRef t);
    void cnfizeImplies(PTRef t);
    void cnfizeIfthenelse(PTRef t);

private:
    Cache alreadyCnfized; // (term, frame) pairs whose definitions were emitted

    // The literals of t and of its arguments, which must number n.
    void termAndArgLits(PTRef t, int n, const char* connective, Lit* out);
};

} // namespace tallisk
