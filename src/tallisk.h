// The whole class interface a program needs: logics and terms, configuration,
// solving, models, and SMT-LIB text through the interpreter.
//
// Every header below src/ is installed and compiles on its own; this one
// names the entry points users start from. A subsystem that gives users a new
// entry point (cores, proofs, interpolants, ...) adds its header to the
// group it belongs to below; the install test compiles this header with the
// rest.
#pragma once

// Foundations: containers, numbers, exceptions.
#include "foundation/Delta.h"
#include "foundation/Exceptions.h"
#include "foundation/FastRational.h"
#include "foundation/IntegerFunctions.h"
#include "foundation/Map.h"
#include "foundation/NatSet.h"
#include "foundation/Pair.h"
#include "foundation/RegionAllocator.h"
#include "foundation/SafeInt.h"
#include "foundation/ScopedVector.h"
#include "foundation/Sort.h"
#include "foundation/Span.h"
#include "foundation/Vec.h"

// Configuration.
#include "config/ConfValue.h"
#include "config/OptionTable.h"
#include "config/SMTConfig.h"

// Logics, sorts, symbols and terms.
#include "arith/ArithLogic.h"
#include "terms/Lbool.h"
#include "terms/Logic.h"
#include "terms/LogicFactory.h"
#include "terms/LogicTypes.h"
#include "terms/Logics.h"
#include "terms/Rewriter.h"
#include "terms/Substitutor.h"
#include "terms/SymRef.h"
#include "terms/SymStore.h"
#include "terms/Symbol.h"
#include "terms/TemplateFunction.h"
#include "terms/TermNames.h"
#include "terms/TermVisitor.h"
#include "terms/Tokens.h"
#include "terms/pterms/PTRef.h"
#include "terms/pterms/PtAsgn.h"
#include "terms/pterms/PtStore.h"
#include "terms/pterms/Pterm.h"
#include "terms/sorts/SRef.h"
#include "terms/sorts/SStore.h"
#include "terms/sorts/Sort.h"

// Solving and models.
#include "solver/MainSolver.h"
#include "solver/Sstat.h"
#include "solver/cores/UnsatCore.h"
#include "solver/model/Model.h"

// Interpolation.
#include "interpolation/InterpolationContext.h"
#include "interpolation/SingleInterpolationComputationContext.h"

// SMT-LIB text.
#include "smtlib/ASTNode.h"
#include "smtlib/Interpret.h"
#include "smtlib/Smt2newContext.h"
