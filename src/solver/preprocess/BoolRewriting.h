// Rewritings of the Boolean structure of a formula that keep its meaning.
//
// Maximal-arity rewriting flattens nested and/or terms into single terms of
// larger arity: the classic form splices a child only when the child has no
// other parent in the formula (shared subformulas stay shared), the
// aggressive form splices every child with the same connective.
//
// Simplification under assignment drops the literals of and/or terms whose
// value the literals of an enclosing and/or already force, and folds a term
// to its absorbing constant when one of its literals is forced that way. The
// plain form passes forced literals only into children with a single parent;
// the aggressive form gives every subformula the literals forced at its
// immediate dominator in the formula's DAG.
//
// Counts, caches and dominators are keyed by term. Every argument of a term
// has a smaller handle than the term, which the dominator intersection relies
// on. All walks are iterative.
#pragma once

#include "terms/Logic.h"
#include "terms/pterms/PTRef.h"

#include <unordered_map>
#include <vector>

namespace tallisk {

// For every term reached from root through Boolean operators, the number of
// argument positions of the Boolean operators reached that hold it; root
// counts one more. Terms below non-operators get no count.
void computeIncomingEdges(Logic const& logic, PTRef root, std::unordered_map<PTRef, int, PTRefHash>& counts);

// root with nested and/or terms flattened where the inner term has no other
// parent; the same handle when nothing changes. A root that is not a Boolean
// operator comes back unchanged.
PTRef rewriteMaxArityClassic(Logic& logic, PTRef root);
// root with every nested and/or term of the same connective flattened.
PTRef rewriteMaxArityAggresive(Logic& logic, PTRef root);

// root simplified with the literals forced along the way, passed only into
// single-parent and/or children; equivalent to root.
PTRef simplifyUnderAssignment(Logic& logic, PTRef root);
// root simplified with, at each and/or term, the literals forced at its
// immediate dominator; equivalent to root.
PTRef simplifyUnderAssignment_Aggressive(PTRef root, Logic& logic);

// Every term below root (through every argument), each once, after its
// arguments; root last.
std::vector<PTRef> getPostOrder(PTRef root, Logic& logic);
// The immediate dominator of every term below root in its DAG; root maps to
// itself.
std::unordered_map<PTRef, PTRef, PTRefHash> getImmediateDominators(PTRef root, Logic& logic);

} // namespace tallisk
