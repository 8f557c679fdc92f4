// The option catalogue: every option keyword of the configuration, declared
// once.
//
// TALLISK_OPTION_TABLE(X) expands X(name, keyword, read, fallback, test,
// frozen, help) for each of the 81 options, in catalogue order:
//   name      the keyword's static is SMTConfig::o_<name>;
//   keyword   the SMT-LIB keyword;
//   read      the member a reader takes (Int, Double, Text) or None when
//             nothing in the library reads the option;
//   fallback  what a reader uses when the option is absent (an int for Int
//             reads, a double for Double reads, a text or nullptr for Text);
//   test      how a switch reads its int: NonZero, Positive, IsOne, or Value
//             when the number itself is used;
//   frozen    Frozen when setOption refuses changes once a main solver has
//             been built over the configuration, else Free;
//   help      what the option controls.
// The SMTConfig statics, the fallback lookup of the readers and the frozen
// check all come from this one list; optionTableIsConsistent() proves at
// compile time that every fallback has the type its read needs.
#pragma once

#include <cstddef>

namespace tallisk {

enum class OptionRead { None, Int, Double, Text };
enum class OptionTest { Value, NonZero, Positive, IsOne };
enum class OptionFreeze { Free, Frozen };

// A reader's fallback; remembers which type it was given as.
struct OptionFallback {
    OptionRead type;
    int i;
    double d;
    char const* t;
    constexpr OptionFallback(int v) : type(OptionRead::Int), i(v), d(v), t(nullptr) {}
    constexpr OptionFallback(double v) : type(OptionRead::Double), i(0), d(v), t(nullptr) {}
    constexpr OptionFallback(char const* v) : type(OptionRead::Text), i(0), d(0), t(v) {}
};

// One catalogue entry.
struct OptionSpec {
    char const* keyword;
    OptionRead read;
    OptionFallback fallback;
    OptionTest test;
    OptionFreeze freeze;
    char const* help;
};

// clang-format off
#define TALLISK_OPTION_TABLE(X) \
    /* Solver-wide and output options */ \
    X(verbosity, ":verbosity", Int, 0, Value, Free, "diagnostic level") \
    X(incremental, ":incremental", Int, 1, IsOne, Free, "incremental solving; otherwise clauses are preprocessed") \
    X(produce_models, ":produce-models", Int, 1, NonZero, Free, "allow model queries") \
    X(produce_unsat_cores, ":produce-unsat-cores", Int, 0, Positive, Free, "record what unsatisfiable cores need") \
    X(minimal_unsat_cores, ":minimal-unsat-cores", Int, 0, Positive, Free, "minimise unsatisfiable cores") \
    X(print_cores_full, ":print-cores-full", Int, 0, Positive, Free, "print cores as full terms") \
    X(produce_inter, ":produce-interpolants", Int, 0, Positive, Frozen, "record what interpolants need") \
    X(produce_proofs, ":produce-proofs", Int, 0, Positive, Frozen, "record a resolution proof") \
    X(produce_stats, ":produce-stats", Int, 0, IsOne, Free, "open the statistics stream") \
    X(stats_out, ":stats-out", Text, nullptr, Value, Free, "file of the statistics stream") \
    X(random_seed, ":random-seed", Int, 91648253, Value, Free, "seed of the search's random generator") \
    X(dryrun, ":dryrun", Int, 0, NonZero, Free, "stop before searching") \
    X(dump_only, ":dump-only", Int, 0, NonZero, Free, "answer undefined at once") \
    X(global_declarations, ":global-declarations", Int, 0, Positive, Free, "declarations and names survive pop") \
    X(do_substitutions, ":do-substitutions", Int, 1, NonZero, Free, "eliminate variables by substitution") \
    X(time_queries, ":time-queries", Int, 0, NonZero, Free, "report the time of each query") \
    X(dump_query, ":dump-query", Int, 0, NonZero, Free, "write each query as SMT-LIB") \
    X(dump_query_name, ":dump-query-name", Text, nullptr, Value, Free, "base name of query dumps; standard output when absent") \
    X(output_dir, ":output-dir", Text, nullptr, Value, Free, "directory put before dump names") \
    X(inst_name, ":instance-name", None, 0, Value, Free, "name of the instance") \
    X(dump_state, ":dump-state", None, 0, Value, Free, "dump the solver state") \
    X(respect_logic_partitioning_hints, ":respect-logic-partitioning-hints", None, 0, Value, Free, "use partitioning hints") \
    X(sat_solver_limit, ":solver-limit", None, 0, Value, Free, "limit of the solver") \
    /* SAT engine options */ \
    X(var_decay, ":var-decay", Double, 1 / 0.95, Value, Free, "variable activity decay factor") \
    X(clause_decay, ":clause-decay", Double, 1 / 0.999, Value, Free, "clause activity decay factor") \
    X(random_var_freq, ":random-var-freq", Double, 0.02, Value, Free, "frequency of random decisions") \
    X(garbage_frac, ":garbage-frac", Double, 0.2, Value, Free, "wasted fraction of the clause arena that triggers compaction") \
    X(luby_restart, ":luby-restart", Int, 1, Positive, Free, "Luby restart sequence") \
    X(ccmin_mode, ":ccmin-mode", Int, 2, Value, Free, "conflict clause minimisation mode") \
    X(rnd_pol, ":rnd-pol", Int, 0, Positive, Free, "random decision polarity") \
    X(rnd_init_act, ":rnd-init-act", Int, 0, Positive, Free, "random initial activities") \
    X(restart_first, ":restart-first", Int, 100, Value, Free, "conflicts before the first restart") \
    X(restart_inc, ":restart-inc", Double, 1.1, Value, Free, "growth factor of the restart limit") \
    X(grow, ":grow", Int, 0, Value, Free, "clauses a variable elimination may add") \
    X(clause_lim, ":cl-lim", Int, 20, Value, Free, "largest resolvent of variable elimination") \
    X(subsumption_lim, ":sub-lim", Int, 1000, Value, Free, "largest clause checked for subsumption") \
    X(simp_garbage_frac, ":simp-gc-frac", Double, 0.5, Value, Free, "compaction trigger during simplification") \
    X(use_elim, ":elim", Int, 1, IsOne, Free, "variable elimination") \
    X(use_rcheck, ":rcheck", Int, 0, IsOne, Free, "redundancy check before adding resolvents") \
    X(use_asymm, ":asymm", Int, 0, IsOne, Free, "asymmetric branching") \
    X(sat_dump_learnts, ":dump-learnts", None, 0, Value, Free, "dump learnt clauses") \
    X(sat_dump_rnd_inter, ":sat-num-rnd-itps", None, 0, Value, Free, "number of random interpolants") \
    X(sat_resource_limit, ":resource-limit", None, 0, Value, Free, "resource limit") \
    X(sat_resource_units, ":resource-units", None, 0, Value, Free, "units of the resource limit") \
    X(sat_remove_symmetries, ":remove-symmetries", None, 0, Value, Free, "symmetry removal") \
    /* Search variants and splitting */ \
    X(sat_pure_lookahead, ":pure-lookahead", Int, 0, NonZero, Frozen, "use the lookahead search") \
    X(ghost_vars, ":ghost-vars", Int, 0, NonZero, Frozen, "use the ghost-variable search") \
    X(sat_picky, ":picky", Int, 0, NonZero, Frozen, "use the picky lookahead search") \
    X(sat_picky_w, ":picky_w", Int, 1, Value, Free, "width of the picky lookahead") \
    X(lookahead_score_deep, ":lookahead-score-deep", Int, 0, NonZero, Free, "deep lookahead score") \
    X(sat_split_randomize_lookahead, ":randomize-lookahead", Int, 0, NonZero, Free, "randomise lookahead choices") \
    X(sat_split_randomize_lookahead_buf, ":randomize-lookahead-buf", Int, 1, Value, Free, "candidates of randomised lookahead") \
    X(sat_lookahead_split, ":lookahead-split", None, 0, Value, Frozen, "split by lookahead") \
    X(sat_scatter_split, ":scatter-split", None, 0, Value, Frozen, "split by scattering") \
    X(sat_split_type, ":split-type", Text, nullptr, Value, Free, "lookahead, scattering or none") \
    X(sat_split_units, ":split-units", Text, nullptr, Value, Free, "time or search_counter") \
    X(sat_split_mode, ":split-mode", None, 0, Value, Free, "split mode") \
    X(sat_split_preference, ":split-preference", None, 0, Value, Free, "split preference") \
    X(sat_split_asap, ":split-asap", None, 0, Value, Free, "split as soon as possible") \
    X(sat_split_fix_vars, ":split-fix-vars", None, 0, Value, Free, "variables fixed by splitting") \
    X(sat_split_num, ":split-num", None, 0, Value, Free, "number of splits") \
    X(sat_split_midtune, ":split-mid-tune", None, 0, Value, Free, "split tuning during search") \
    X(sat_split_inittune, ":split-init-tune", None, 0, Value, Free, "initial split tuning") \
    X(sat_split_test_cube_and_conquer, ":test-cube-and-conquer", None, 0, Value, Free, "cube-and-conquer test mode") \
    /* Interpolation and proofs */ \
    X(itp_bool_alg, ":interpolation-bool-algorithm", Int, 0, Value, Free, "Boolean interpolation algorithm, 0 to 5") \
    X(itp_euf_alg, ":interpolation-euf-algorithm", Int, 0, Value, Free, "EUF interpolation algorithm") \
    X(itp_lra_alg, ":interpolation-lra-algorithm", Int, 0, Value, Free, "LRA interpolation algorithm") \
    X(itp_lra_factor, ":interpolation-lra-factor", Text, "1/2", Value, Free, "strength factor of flexible LRA interpolants") \
    X(certify_inter, ":certify-interpolants", Int, 0, Value, Free, "interpolant checking level") \
    X(simplify_inter, ":simplify-interpolants", Int, 0, Value, Free, "interpolant simplification level") \
    X(interpolant_cnf, ":cnf-interpolants", Int, 0, Positive, Free, "interpolants in CNF") \
    X(proof_reduce, ":proof-reduce", Int, 0, NonZero, Free, "reduce proofs") \
    X(proof_alternative_inter, ":proof-alternative-inter", Int, 0, IsOne, Free, "alternative interpolation") \
    X(proof_check, ":proof-check", Int, 0, Value, Free, "proof checking level") \
    X(proof_red_trans, ":proof-num-global-iterations", Int, 2, Value, Free, "global proof reduction loops, at least 1") \
    X(proof_num_graph_traversals, ":proof-num-graph-traversals", Int, 3, Value, Free, "proof graph traversals per loop") \
    X(proof_transf_trav, ":proof-reduce-expose", Int, 1, Positive, Free, "expose transformations during reduction") \
    X(proof_push_units, ":proof-lower-units", Int, 1, Positive, Free, "lower unit clauses in proofs") \
    X(proof_struct_hash, ":proof-struct-hash", Int, 1, Positive, Free, "structural hashing of proofs") \
    X(proof_rec_piv, ":proof-rpi", Int, 1, Positive, Free, "recycle pivots in proofs") \
    X(proof_multiple_inter, ":proof-interpolation-property", None, 0, Value, Free, "interpolation property")
// clang-format on

#define TALLISK_OPTION_SPEC(name, keyword, read, fallback, test, frozen, help)                                         \
    OptionSpec{keyword, OptionRead::read, OptionFallback(fallback), OptionTest::test, OptionFreeze::frozen, help},

// The catalogue, in table order.
inline constexpr OptionSpec optionSpecs[] = {TALLISK_OPTION_TABLE(TALLISK_OPTION_SPEC)};
#undef TALLISK_OPTION_SPEC

inline constexpr std::size_t optionCount = sizeof(optionSpecs) / sizeof(optionSpecs[0]);
static_assert(optionCount == 81, "the catalogue has 81 options");

// True when every fallback has its read's type (an unread option takes 0).
constexpr bool optionTableIsConsistent() {
    for (OptionSpec const& s : optionSpecs) {
        OptionRead const want = s.read == OptionRead::None ? OptionRead::Int : s.read;
        if (s.fallback.type != want) return false;
        if (s.read == OptionRead::None && s.fallback.i != 0) return false;
    }
    return true;
}
static_assert(optionTableIsConsistent(), "an option's fallback does not match its read");

// The catalogue entry of a keyword (compared by characters), or null for a
// name outside the catalogue or a null name.
OptionSpec const* findOptionSpec(char const* keyword);

} // namespace tallisk
