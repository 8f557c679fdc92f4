// Test support: everything a proof of an unsatisfiable answer must satisfy,
// checked two ways.
//
// - graphChecks: the proof graph built from the solver's recorded proof
//   passes checkProof, before and after filling (which checks every
//   resolution step), and its sink is the empty clause.
// - independentChecks, without the proof graph: every recorded chain from the
//   empty clause down replays as resolution steps on its pivots
//   (ProofReplay.h); the leaves it rests on are input clauses, theory lemmas,
//   split clauses or assumption units; input clauses follow from the
//   preprocessed assertion they were made from, and theory lemmas (and split clauses outside the
//   array logics, whose extensionality splits name fresh indices) are valid,
//   each shown by a separate solver.
// - proofTextIsWellFormed: the text of the proof reads back as balanced
//   SMT-LIB with every cls_N bound before it is used.
#pragma once

#include "ProofReplay.h"
#include "cnf/TermMapper.h"
#include "config/SMTConfig.h"
#include "proof/ProofGraph.h"
#include "proof/ResolutionProof.h"
#include "solver/MainSolver.h"
#include "solver/PartitionManager.h"
#include "terms/Logic.h"
#include "terms/Logics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

namespace tallisk::proof_check {

// Runs f, turning every exception into a failure that names it.
template <class F>::testing::AssertionResult guarded(char const* what, F const& f) {
    try {
        return f();
    } catch (InternalException const& e) {
        return ::testing::AssertionFailure() << what << ": internal error: " << e.what();
    } catch (std::exception const& e) {
        return ::testing::AssertionFailure() << what << ": " << e.what();
    }
}

inline ::testing::AssertionResult graphChecks(MainSolver& solver) {
    return guarded("proof graph", [&]() -> ::testing::AssertionResult {
        ResolutionProof const* proof = solver.getSMTSolver().getProof();
        if (!proof) return ::testing::AssertionFailure() << "no proof recorded";
        ProofGraph g(solver.getConfig(), solver.getLogic(), solver.getTermMapper());
        g.buildProofGraph(*proof);
        g.checkProof(false);
        g.fillProofGraph();
        if (g.getRootNode()->getClauseSize() != 0) return ::testing::AssertionFailure() << "sink is not empty";
        g.checkProof(true);
        g.emptyProofGraph();
        return ::testing::AssertionSuccess();
    });
}

// The clause of c as a disjunction of terms.
inline PTRef clauseTerm(Logic& logic, TermMapper const& tm, ClauseAllocator const& ca, ClauseRef c) {
    vec<PTRef> lits;
    for (Lit l : ca[c]) {
        PTRef const t = tm.varToTerm(var(l));
        lits.push(sign(l) ? logic.mkNot(t) : t);
    }
    return logic.mkOr(std::move(lits));
}

// Whether every clause follows from the background formulas. The clauses
// go in batches: one disjunction of every negated clause can be far harder
// than the problem itself. With a background, one solver holds it and each
// batch is refuted in a frame of its own; without, each batch gets a fresh
// solver (the work of a check grows with the frames ever opened).
inline bool allFollow(Logic& logic, vec<PTRef> const& background, std::vector<PTRef> clauses) {
    std::sort(clauses.begin(), clauses.end());
    clauses.erase(std::unique(clauses.begin(), clauses.end()), clauses.end());
    // The array solver gets slow on disjunctions of lemmas: those go one at
    // a time.
    bool const arrays = QFLogicToProperties.at(logic.getLogic()).hasArrays;
    std::size_t const batch = background.size() != 0 ? 16 : arrays ? 1 : 64;
    SMTConfig config;
    std::unique_ptr<MainSolver> s;
    for (std::size_t i = 0; i < clauses.size(); i += batch) {
        if (!s || background.size() == 0) {
            s = std::make_unique<MainSolver>(logic, config, "proof leaf check");
            for (PTRef f : background) s->insertFormula(f);
        }
        vec<PTRef> part;
        for (std::size_t j = i; j < clauses.size() && j < i + batch; j++) part.push(clauses[j]);
        s->push();
        s->insertFormula(logic.mkNot(logic.mkAnd(std::move(part))));
        bool const refuted = s->check() == s_False;
        s->pop();
        if (!refuted) return false;
    }
    return true;
}

// withInput: original leaves must follow from the solver's preprocessed
// formulas (false where those are not all known, as after a closed
// check-sat-assuming frame).
inline ::testing::AssertionResult independentChecks(MainSolver& solver, bool withInput = true) {
    return guarded("independent proof check", [&]() -> ::testing::AssertionResult {
        ResolutionProof const* proof = solver.getSMTSolver().getProof();
        if (!proof) return ::testing::AssertionFailure() << "no proof recorded";
        ::testing::AssertionResult replay = proof_replay::replaysToEmptyClause(*proof);
        if (!replay) return replay;

        // The leaves the empty clause rests on.
        std::vector<ClauseRef> original, theory, split;
        std::unordered_set<ClauseRef> seen{ClauseRef_Undef};
        std::vector<ClauseRef> todo{ClauseRef_Undef};
        while (!todo.empty()) {
            ClauseRef const c = todo.back();
            todo.pop_back();
            ResolutionProofDer const& der = proof->getDerivation(c);
            if (!der.chainClauses.empty()) {
                if (der.type != CLA_LEARNT)
                    return ::testing::AssertionFailure() << "clause " << c << " has a chain but kind " << +der.type;
                for (ClauseRef a : der.chainClauses)
                    if (seen.insert(a).second) todo.push_back(a);
                continue;
            }
            switch (der.type) {
            case CLA_ORIG:
                original.push_back(c);
                break;
            case CLA_THEORY:
                theory.push_back(c);
                break;
            case CLA_SPLIT:
                split.push_back(c);
                break;
            case CLA_ASSUMPTION: {
                Clause const& cl = proof->getClauseAllocator()[c];
                if (cl.size() != 1 || !proof->isAssumedLiteral(cl[0]))
                    return ::testing::AssertionFailure() << "assumption leaf " << c << " is no current assumption";
                break;
            }
            default:
                return ::testing::AssertionFailure() << "leaf " << c << " of kind " << +der.type;
            }
        }

        Logic& logic = solver.getLogic();
        TermMapper const& tm = solver.getTermMapper();
        ClauseAllocator const& ca = proof->getClauseAllocator();
        auto terms = [&](std::vector<ClauseRef> const& cs) {
            std::vector<PTRef> out;
            for (ClauseRef c : cs) out.push_back(clauseTerm(logic, tm, ca, c));
            return out;
        };
        if (withInput && !original.empty()) {
            // Each input clause must follow from the formula it was made
            // from (its partition): the whole input is unsatisfiable, so
            // it would imply anything.
            PartitionManager& pm = solver.getPartitionManager();
            std::map<int, vec<PTRef>> formulaOf;
            vec<PTRef> all;
            for (PTRef g : solver.getPreprocessor().getPreprocessedFormulas()) {
                formulaOf[pm.getFlaPartitionMap().getPartitionIndex(g)].push(g);
                all.push(g);
            }
            std::map<int, std::vector<ClauseRef>> byPartition;
            for (ClauseRef c : original) {
                auto const& masks = pm.getPartitionInfo().getClauseMasks();
                auto it = masks.find(c);
                if (it == masks.end() || mpz_popcount(it->second.get_mpz_t()) != 1)
                    return ::testing::AssertionFailure() << "input leaf " << c << " is not in one partition";
                byPartition[static_cast<int>(mpz_scan1(it->second.get_mpz_t(), 0))].push_back(c);
            }
            for (auto const& [index, leaves] : byPartition) {
                auto f = formulaOf.find(index);
                // A formula asserted twice is known under its last index.
                vec<PTRef> const& background = f != formulaOf.end() ? f->second : all;
                if (!allFollow(logic, background, terms(leaves)))
                    return ::testing::AssertionFailure()
                           << "an input leaf does not follow from the formula of partition " << index;
            }
        }
        if (!allFollow(logic, {}, terms(theory))) return ::testing::AssertionFailure() << "a theory leaf is not valid";
        bool const arrays = QFLogicToProperties.at(logic.getLogic()).hasArrays;
        if (!arrays && !allFollow(logic, {}, terms(split)))
            return ::testing::AssertionFailure() << "a split leaf is not valid";
        return ::testing::AssertionSuccess();
    });
}

// Reads the proof text as s-expressions, one character at a time (a proof
// can run to gigabytes of text): balanced parentheses outside quoted
// symbols, strings and comments; every cls_N bound by (let (cls_N ...)
// before any other mention; the empty clause named after its binding.
class ProofTextReader : public std::streambuf {
    enum class State { normal, comment, quoted, string, stringQuote };
    State state = State::normal;
    std::string atom;         // the atom being read
    std::string prev1, prev2; // the two tokens before it
    long depth = 0;           // open parentheses
    bool started = false;     // "(" "proof" seen
    bool closed = false;      // the outermost list has ended
    bool sawEmpty = false;    // the empty clause was named
    std::string error;        // the first fault found
    std::unordered_set<std::string> bound;

    void token(std::string const& t) {
        if (!error.empty()) return;
        if (closed) {
            error = "text after the proof";
            return;
        }
        if (!started) {
            if (prev1.empty() ? t != "(" : t != "proof") {
                error = "does not start with (proof";
                return;
            }
            if (t == "proof") started = true;
        }
        if (t == "(") {
            depth++;
        } else if (t == ")") {
            if (--depth < 0) error = "unbalanced ')'";
            if (depth == 0) closed = true;
        } else if (t.rfind("cls_", 0) == 0) {
            bool const binding = prev1 == "(" && prev2 == "let";
            if (binding) {
                if (!bound.insert(t).second) error = t + " bound twice";
            } else if (bound.count(t) == 0) {
                error = t + " used before it is bound";
            }
            if (t == "cls_4294967295" && !binding) sawEmpty = true;
        }
        prev2 = prev1;
        prev1 = t;
    }
    void endAtom() {
        if (atom.empty()) return;
        std::string t;
        t.swap(atom);
        token(t);
    }

public:
    void feed(char c) {
        switch (state) {
        case State::comment:
            if (c == '\n') state = State::normal;
            return;
        case State::quoted:
            atom += c;
            if (c == '|') {
                state = State::normal;
                endAtom();
            }
            return;
        case State::string:
            atom += c;
            if (c == '"') state = State::stringQuote;
            return;
        case State::stringQuote:
            if (c == '"') { // a doubled quote stands for one
                atom += c;
                state = State::string;
                return;
            }
            state = State::normal;
            endAtom();
            break;
        case State::normal:
            break;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            endAtom();
        } else if (c == ';') {
            endAtom();
            state = State::comment;
        } else if (c == '(' || c == ')') {
            endAtom();
            token(std::string(1, c));
        } else if (c == '|' || c == '"') {
            endAtom();
            atom += c;
            state = c == '|' ? State::quoted : State::string;
        } else {
            atom += c;
        }
    }
    ::testing::AssertionResult finish() {
        if (state == State::stringQuote) state = State::normal;
        if (state == State::quoted) return ::testing::AssertionFailure() << "unterminated quoted symbol";
        if (state == State::string) return ::testing::AssertionFailure() << "unterminated string";
        endAtom();
        if (!error.empty()) return ::testing::AssertionFailure() << error;
        if (!started) return ::testing::AssertionFailure() << "does not start with (proof";
        if (depth != 0) return ::testing::AssertionFailure() << depth << " parentheses left open";
        if (!sawEmpty) return ::testing::AssertionFailure() << "the empty clause is not named";
        return ::testing::AssertionSuccess();
    }

protected:
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) feed(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(char const* s, std::streamsize n) override {
        for (std::streamsize i = 0; i < n; i++) feed(s[i]);
        return n;
    }
};

inline ::testing::AssertionResult proofTextIsWellFormed(std::string const& text) {
    ProofTextReader reader;
    for (char c : text) reader.feed(c);
    return reader.finish();
}

// The proof of the solver's last unsat answer, read as it is printed.
inline ::testing::AssertionResult printedProofIsWellFormed(MainSolver const& solver) {
    ProofTextReader reader;
    std::ostream out(&reader);
    solver.printResolutionProofSMT2(out);
    return reader.finish();
}

// All three.
inline ::testing::AssertionResult proofIsSound(MainSolver& solver, bool withInput = true) {
    ::testing::AssertionResult r = graphChecks(solver);
    if (!r) return r;
    r = independentChecks(solver, withInput);
    if (!r) return r;
    return guarded("proof text", [&] { return printedProofIsWellFormed(solver); });
}

} // namespace tallisk::proof_check
