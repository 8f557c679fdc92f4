/*
 * Exercises SMTConfig: storing and reading solver options and infos, the statistics stream tied to
 * two of the options, moves, and the command line help. Options go in through setOption, which may
 * refuse them with a message, or through insertOption, which skips those checks, and come back
 * through typed readers and named accessors. Where a table row carries a setup function, it runs
 * on a fresh SMTConfig, so rows do not affect each other. The stream and freezing tests are
 * sequences whose steps build on earlier ones. Code that ends the process or redirects standard
 * output runs in a child process.
 */
#include "config/SMTConfig.h"
#include "foundation/Exceptions.h"
#include "smtlib/ASTNode.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace tallisk;

namespace {

using Node = std::unique_ptr<ASTNode>;

// Lives in an unnamed namespace, like the helper of the same name in ConfValueTest.cc, so the two
// do not clash when linked into one test program. With no kids the children pointer is null, and
// the text is a heap copy handed to the node.
ASTNode* mk(int type, const char* text = nullptr, std::vector<ASTNode*> kids = {}) {
    auto* ch = kids.empty() ? nullptr : new ASTNodeList(kids.begin(), kids.end());
    return new ASTNode(type, 0, text != nullptr ? strdup(text) : nullptr, ch);
}

// Option values as the SMT-LIB front end makes them.
SMTOption boolOpt(bool b) {
    // Goes through a Bool node to get a value of Boolean kind; SMTOption(1) is an Integer, which
    // :produce-stats refuses. The node is freed on return, so the option must not point into it.
    Node n(mk(ASTNode::Option, ":x", {mk(ASTNode::Bool, b ? "true" : "false")}));
    return SMTOption(*n);
}
SMTOption symbolListOpt() {
    Node n(mk(ASTNode::Option, nullptr,
              {mk(ASTNode::UserAttr, ":x",
                  {new ASTNode(ASTNode::SExprList, 0, nullptr, new ASTNodeList{mk(ASTNode::Symbol, "a")})})}));
    return SMTOption(*n);
}

bool set(SMTConfig& c, const char* name, SMTOption const& v) {
    const char* msg = nullptr;
    bool const ok = c.setOption(name, v, msg);
    // On success the message must be ok. On a refusal msg is compared with itself and passes; the
    // exact refusal texts are checked in RefusalsLeaveTheConfigurationUnchanged.
    EXPECT_STREQ(msg, ok ? "ok" : msg);
    return ok;
}

// Every stored option of the catalogue, as kind and text, plus the stream state.
std::string snapshot(SMTConfig const& c) {
    std::ostringstream os;
    // Walks optionSpecs, so user-defined names outside that catalogue do not appear in the result.
    for (OptionSpec const& s : optionSpecs) {
        SMTOption const& o = c.getOption(s.keyword);
        // The kind is written as well as the text because two kinds can print alike: the integer 7
        // and the string 7 both give 7.
        if (!o.isEmpty()) os << s.keyword << '=' << static_cast<int>(o.getValue().kind) << ':' << o.toString() << ';';
    }
    os << "frozen=" << c.options_frozen << ";stats=" << c.stats_stream.is_open();
    return os.str();
}

// A file that cannot be opened yields an empty string, so a missing file shows up as a mismatch in
// the caller. Text still buffered in an open writer is not seen; close or flush it first.
std::string readFile(std::string const& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string tempPath(const char* name) { return ::testing::TempDir() + "tallisk_h5_" + name; }

// A new configuration already holds one option, :produce-stats, stored as the integer 0 although
// setOption wants a Boolean for it. Lookups of an unknown or null name return an empty option or
// info, so the result can be used without a null check.
TEST(SMTConfigTest, FreshConfigurationHoldsOnlyProduceStats) {
    SMTConfig c;
    EXPECT_FALSE(c.produceStats());
    int stored = 0;
    for (OptionSpec const& s : optionSpecs)
        if (!c.getOption(s.keyword).isEmpty()) stored++;
    EXPECT_EQ(stored, 1);
    ConfValue const& v = c.getOption(SMTConfig::o_produce_stats).getValue();
    EXPECT_EQ(v.kind, ConfValueKind::Integer);
    EXPECT_EQ(v.integer, 0);
    EXPECT_TRUE(c.getOption(":no-such-option").isEmpty());
    EXPECT_TRUE(c.getOption(nullptr).isEmpty());
    EXPECT_TRUE(c.getInfo(":status").isEmpty());
    EXPECT_TRUE(c.getInfo(nullptr).isEmpty());
    EXPECT_FALSE(c.options_frozen);
    EXPECT_FALSE(c.stats_stream.is_open());
}

TEST(SMTConfigTest, DirectParametersStartAtTheirInitialValues) {
    SMTConfig c;
    // Pairs a name, used only in the failure message, with the expected value. The order must
    // match the actual array below entry by entry.
    std::pair<const char*, double> const expected[] = {
        {"write_reduced_proof_graph", 0}, {"ask_theory_for_phase", 1}, {"cheap_check_skip_base", 1.0},
        {"cheap_check_skip_growth", 1.0}, {"luby_restarts", 1},        {"theory_clause_size_limit", 0},
        {"theory_clauses_as_learnt", 1},  {"bool_elimination_on", 1},  {"theory_preprocess_on", 0},
        {"reason_minimising_mode", 1},    {"write_cnf_dump", 0},       {"proof_reduction_ratio", 0.0},
        {"proof_reduction_time", 0.0},    {"proof_rule_mode", 0},      {"proof_loop_mode", 0},
    };
    double const actual[] = {
        double(c.write_reduced_proof_graph),
        double(c.ask_theory_for_phase),
        c.cheap_check_skip_base,
        c.cheap_check_skip_growth,
        double(c.luby_restarts),
        double(c.theory_clause_size_limit),
        double(c.theory_clauses_as_learnt),
        double(c.bool_elimination_on),
        double(c.theory_preprocess_on),
        double(c.reason_minimising_mode),
        double(c.write_cnf_dump),
        c.proof_reduction_ratio,
        c.proof_reduction_time,
        double(c.proof_rule_mode),
        double(c.proof_loop_mode),
    };
    // Stops the build when an entry is added to one array only, which could otherwise make the
    // loop read past the shorter one.
    static_assert(sizeof(expected) / sizeof(expected[0]) == sizeof(actual) / sizeof(actual[0]));
    for (size_t i = 0; i < sizeof(actual) / sizeof(actual[0]); i++)
        EXPECT_EQ(actual[i], expected[i].second) << expected[i].first;
}

// What each reader gives on a fresh configuration, written out independently
// of the option table: keyword text, member read, fallback, and for switches
// whether an absent option counts as on.
enum class R { Int, Double, Text, None };
// No leaves isOptionOn untested for the row. On and Off give its expected answer on a fresh
// configuration, and in these rows they agree with the Int fallback: 1 for On, 0 for Off.
enum class Sw { No, On, Off };
struct FallbackCase {
    // A reference to the static member, not a copy of its pointer. The table is at namespace
    // scope, so this way the pointer is read when the test runs, whatever the order in which
    // static objects are initialised.
    const char* const& member;
    const char* keyword;
    R read;
    double value;
    // Null means that an absent option has no text at all; :interpolation-lra-factor is the one
    // row with a fallback text.
    const char* text;
    Sw sw;
};

// The keywords are spelled out again by hand, so a change to a member's text shows up as a
// mismatch. Member names do not predict them: o_clause_lim is :cl-lim and o_proof_red_trans is
// :proof-num-global-iterations. The decay fallbacks are reciprocals, 1 / 0.95 for :var-decay and 1
// / 0.999 for :clause-decay, and so lie just above 1.
FallbackCase const fallbackCases[] = {
    {SMTConfig::o_verbosity, ":verbosity", R::Int, 0, nullptr, Sw::No},
    {SMTConfig::o_incremental, ":incremental", R::Int, 1, nullptr, Sw::On},
    {SMTConfig::o_produce_models, ":produce-models", R::Int, 1, nullptr, Sw::On},
    {SMTConfig::o_produce_unsat_cores, ":produce-unsat-cores", R::Int, 0, nullptr, Sw::Off},
    {SMTConfig::o_minimal_unsat_cores, ":minimal-unsat-cores", R::Int, 0, nullptr, Sw::Off},
    {SMTConfig::o_print_cores_full, ":print-cores-full", R::Int, 0, nullptr, Sw::Off},
    {SMTConfig::o_produce_inter, ":produce-interpolants", R::Int, 0, nullptr, Sw::Off},
    {SMTConfig::o_produce_proofs, ":produce-proofs", R::Int, 0, nullptr, Sw::Off},
    {SMTConfig::o_produce_stats, ":produce-stats", R::Int, 0, nullptr, Sw::Off},
    {SMTConfig::o_stats_out, ":stats-out", R::Text, 0, nullptr, Sw::No},
    {SMTConfig::o_random_seed, ":random-seed", R::Int, 91648253, nullptr, Sw::No},
    {SMTConfig::o_dryrun, ":dryrun", R::Int, 0, nullptr, Sw::Off},
    {SMTConfig::o_dump_only, ":dump-only", R::Int, 0, nullptr, Sw::Off},
    {SMTConfig::o_global_declarations, ":global-declarations", R::Int, 0, nullptr, Sw::Off},
    {SMTConfig::o_do_substitutions, ":do-substitutions", R::Int, 1, nullptr, Sw::On},
    {SMTConfig::o_time_queries, ":time-queries", R::Int, 0, nullptr, Sw::Off},
    {SMTConfig::o_dump_query, ":dump-query", R::Int, 0, nullptr, Sw::Off},
    {SMTConfig::o_dump_query_name, ":dump-query-name", R::Text, 0, nullptr, Sw::No},
    {SMTConfig::o_output_dir, ":output-dir", R::Text, 0, nullptr, Sw::No},
    {SMTConfig::o_inst_name, ":instance-name", R::None, 0, nullptr, Sw::No},
    {SMTConfig::o_dump_state, ":dump-state", R::None, 0, nullptr, Sw::No},
    {SMTConfig::o_respect_logic_partitioning_hints, ":respect-logic-partitioning-hints", R::None, 0, nullptr, Sw::No},
    {SMTConfig::o_sat_solver_limit, ":solver-limit", R::None, 0, nullptr, Sw::No},
    {SMTConfig::o_var_decay, ":var-decay", R::Double, 1 / 0.95, nullptr, Sw::No},
    {SMTConfig::o_clause_decay, ":clause-decay", R::Double, 1 / 0.999, nullptr, Sw::No},
    {SMTConfig::o_random_var_freq, ":random-var-freq", R::Double, 0.02, nullptr, Sw::No},
    {SMTConfig::o_garbage_frac, ":garbage-frac", R::Double, 0.2, nullptr, Sw::No},
    {SMTConfig::o_luby_restart, ":luby-restart", R::Int, 1, nullptr, Sw::On},
    {SMTConfig::o_ccmin_mode, ":ccmin-mode", R::Int, 2, nullptr, Sw::No},
    {SMTConfig::o_rnd_pol, ":rnd-pol", R::Int, 0, nullptr, Sw::Off},
    {SMTConfig::o_rnd_init_act, ":rnd-init-act", R::Int, 0, nullptr, Sw::Off},
    {SMTConfig::o_restart_first, ":restart-first", R::Int, 100, nullptr, Sw::No},
    {SMTConfig::o_restart_inc, ":restart-inc", R::Double, 1.1, nullptr, Sw::No},
    {SMTConfig::o_grow, ":grow", R::Int, 0, nullptr, Sw::No},
    {SMTConfig::o_clause_lim, ":cl-lim", R::Int, 20, nullptr, Sw::No},
    {SMTConfig::o_subsumption_lim, ":sub-lim", R::Int, 1000, nullptr, Sw::No},
    {SMTConfig::o_simp_garbage_frac, ":simp-gc-frac", R::Double, 0.5, nullptr, Sw::No},
    {SMTConfig::o_use_elim, ":elim", R::Int, 1, nullptr, Sw::On},
    {SMTConfig::o_use_rcheck, ":rcheck", R::Int, 0, nullptr, Sw::Off},
    {SMTConfig::o_use_asymm, ":asymm", R::Int, 0, nullptr, Sw::Off},
    {SMTConfig::o_sat_dump_learnts, ":dump-learnts", R::None, 0, nullptr, Sw::No},
    {SMTConfig::o_sat_dump_rnd_inter, ":sat-num-rnd-itps", R::None, 0, nullptr, Sw::No},
    {SMTConfig::o_sat_resource_limit, ":resource-limit", R::None, 0, nullptr, Sw::No},
    {SMTConfig::o_sat_resource_units, ":resource-units", R::None, 0, nullptr, Sw::No},
    {SMTConfig::o_sat_remove_symmetries, ":remove-symmetries", R::None, 0, nullptr, Sw::No},
    {SMTConfig::o_sat_pure_lookahead, ":pure-lookahead", R::Int, 0, nullptr, Sw::Off},
    {SMTConfig::o_ghost_vars, ":ghost-vars", R::Int, 0, nullptr, Sw::Off},
    {SMTConfig::o_sat_picky, ":picky", R::Int, 0, nullptr, Sw::Off},
    {SMTConfig::o_sat_picky_w, ":picky_w", R::Int, 1, nullptr, Sw::No},
    {SMTConfig::o_lookahead_score_deep, ":lookahead-score-deep", R::Int, 0, nullptr, Sw::Off},
    {SMTConfig::o_sat_split_randomize_lookahead, ":randomize-lookahead", R::Int, 0, nullptr, Sw::Off},
    {SMTConfig::o_sat_split_randomize_lookahead_buf, ":randomize-lookahead-buf", R::Int, 1, nullptr, Sw::No},
    {SMTConfig::o_sat_lookahead_split, ":lookahead-split", R::None, 0, nullptr, Sw::No},
    {SMTConfig::o_sat_scatter_split, ":scatter-split", R::None, 0, nullptr, Sw::No},
    {SMTConfig::o_sat_split_type, ":split-type", R::Text, 0, nullptr, Sw::No},
    {SMTConfig::o_sat_split_units, ":split-units", R::Text, 0, nullptr, Sw::No},
    {SMTConfig::o_sat_split_mode, ":split-mode", R::None, 0, nullptr, Sw::No},
    {SMTConfig::o_sat_split_preference, ":split-preference", R::None, 0, nullptr, Sw::No},
    {SMTConfig::o_sat_split_asap, ":split-asap", R::None, 0, nullptr, Sw::No},
    {SMTConfig::o_sat_split_fix_vars, ":split-fix-vars", R::None, 0, nullptr, Sw::No},
    {SMTConfig::o_sat_split_num, ":split-num", R::None, 0, nullptr, Sw::No},
    {SMTConfig::o_sat_split_midtune, ":split-mid-tune", R::None, 0, nullptr, Sw::No},
    {SMTConfig::o_sat_split_inittune, ":split-init-tune", R::None, 0, nullptr, Sw::No},
    {SMTConfig::o_sat_split_test_cube_and_conquer, ":test-cube-and-conquer", R::None, 0, nullptr, Sw::No},
    {SMTConfig::o_itp_bool_alg, ":interpolation-bool-algorithm", R::Int, 0, nullptr, Sw::No},
    {SMTConfig::o_itp_euf_alg, ":interpolation-euf-algorithm", R::Int, 0, nullptr, Sw::No},
    {SMTConfig::o_itp_lra_alg, ":interpolation-lra-algorithm", R::Int, 0, nullptr, Sw::No},
    {SMTConfig::o_itp_lra_factor, ":interpolation-lra-factor", R::Text, 0, "1/2", Sw::No},
    {SMTConfig::o_certify_inter, ":certify-interpolants", R::Int, 0, nullptr, Sw::Off},
    {SMTConfig::o_simplify_inter, ":simplify-interpolants", R::Int, 0, nullptr, Sw::No},
    {SMTConfig::o_interpolant_cnf, ":cnf-interpolants", R::Int, 0, nullptr, Sw::Off},
    {SMTConfig::o_proof_reduce, ":proof-reduce", R::Int, 0, nullptr, Sw::Off},
    {SMTConfig::o_proof_alternative_inter, ":proof-alternative-inter", R::Int, 0, nullptr, Sw::Off},
    {SMTConfig::o_proof_check, ":proof-check", R::Int, 0, nullptr, Sw::No},
    {SMTConfig::o_proof_red_trans, ":proof-num-global-iterations", R::Int, 2, nullptr, Sw::No},
    {SMTConfig::o_proof_num_graph_traversals, ":proof-num-graph-traversals", R::Int, 3, nullptr, Sw::No},
    {SMTConfig::o_proof_transf_trav, ":proof-reduce-expose", R::Int, 1, nullptr, Sw::On},
    {SMTConfig::o_proof_push_units, ":proof-lower-units", R::Int, 1, nullptr, Sw::On},
    {SMTConfig::o_proof_struct_hash, ":proof-struct-hash", R::Int, 1, nullptr, Sw::On},
    {SMTConfig::o_proof_rec_piv, ":proof-rpi", R::Int, 1, nullptr, Sw::On},
    {SMTConfig::o_proof_multiple_inter, ":proof-interpolation-property", R::None, 0, nullptr, Sw::No},
};

// Checks for each row the keyword text, that no earlier row used it, the reader recorded in the
// option table, and the value that reader gives on a fresh configuration. A second configuration
// then stores a value and reads it back.
TEST(SMTConfigTest, EveryKeywordAndFallback) {
    // Tied to the number of rows; update it when an option is added or removed.
    ASSERT_EQ(sizeof(fallbackCases) / sizeof(fallbackCases[0]), 81u);
    SMTConfig c;
    std::vector<std::string> seen;
    for (FallbackCase const& f : fallbackCases) {
        SCOPED_TRACE(f.keyword);
        EXPECT_STREQ(f.member, f.keyword);
        for (std::string const& s : seen) EXPECT_NE(s, f.keyword);
        seen.push_back(f.keyword);
        OptionSpec const* spec = findOptionSpec(f.keyword);
        ASSERT_NE(spec, nullptr);
        switch (f.read) {
        case R::Int:
            EXPECT_EQ(spec->read, OptionRead::Int);
            EXPECT_EQ(c.getIntOption(f.member), static_cast<int>(f.value));
            break;
        case R::Double:
            EXPECT_EQ(spec->read, OptionRead::Double);
            EXPECT_DOUBLE_EQ(c.getDoubleOption(f.member), f.value);
            break;
        case R::Text:
            EXPECT_EQ(spec->read, OptionRead::Text);
            if (f.text == nullptr) {
                EXPECT_EQ(c.getTextOption(f.member), nullptr);
            } else {
                EXPECT_STREQ(c.getTextOption(f.member), f.text);
            }
            break;
        case R::None:
            EXPECT_EQ(spec->read, OptionRead::None);
            break;
        }
        if (f.sw != Sw::No) {
            EXPECT_EQ(c.isOptionOn(f.member), f.sw == Sw::On);
        }
        // Every option but the two that open files can be set and read back.
        if (f.member != SMTConfig::o_produce_stats && f.member != SMTConfig::o_stats_out) {
            // A configuration of its own for each row, so that c stays fresh and goes on giving
            // fallbacks.
            SMTConfig d;
            // :split-units takes only certain words, and time is one of them; none is valid for
            // :split-type and is stored as it stands by the other text options tried here.
            const char* text = f.member == SMTConfig::o_sat_split_units ? "time" : "none";
            EXPECT_TRUE(set(d, f.member, f.read == R::Text ? SMTOption(text) : SMTOption(7)));
            EXPECT_EQ(d.getOption(f.keyword).toString(), f.read == R::Text ? text : "7");
        }
    }
    EXPECT_EQ(findOptionSpec(":print-success"), nullptr);
    EXPECT_EQ(findOptionSpec(nullptr), nullptr);
    // Spot checks of the exact fallback values the search relies on.
    EXPECT_EQ(c.getDoubleOption(SMTConfig::o_var_decay), 1.0526315789473684);
    // Compared exactly, unlike EXPECT_DOUBLE_EQ in the loop, which accepts doubles within a few
    // units in the last place.
    EXPECT_EQ(c.getDoubleOption(SMTConfig::o_clause_decay), 1.001001001001001);
    EXPECT_EQ(c.random_seed(), 91648253.0);
}

// Interpolants and unsat cores need a proof, so the rows that turn on either one expect
// produce_proof() to be true as well. For interpolants a stored 1 counts, while 0 and -1 do not.
// produceStats() is stricter than a nonzero test: the row that stores 2 expects false.
TEST(SMTConfigTest, NamedAccessors) {
    struct Case {
        const char* label;
        std::function<void(SMTConfig&)> setup;
        // Rows fill these by position, so true, true, false, false, false, false means proof and
        // inter only. Keep the order when adding an accessor.
        bool proof, inter, cores, minimal, full, stats;
        int verbosity, check;
    };
    // Rows that store :produce-stats as an integer go through insertOption, because setOption
    // refuses an integer there. A Boolean true read through verbosity() gives 1, and a text in a
    // numeric option is treated as if nothing were stored.
    Case const cases[] = {
        {"nothing set", [](SMTConfig&) {}, false, false, false, false, false, false, 0, 0},
        {"unsat cores true", [](SMTConfig& c) { set(c, SMTConfig::o_produce_unsat_cores, boolOpt(true)); }, true, false,
         true, false, false, false, 0, 0},
        {"interpolants 1", [](SMTConfig& c) { set(c, SMTConfig::o_produce_inter, SMTOption(1)); }, true, true, false,
         false, false, false, 0, 0},
        {"interpolants 0", [](SMTConfig& c) { set(c, SMTConfig::o_produce_inter, SMTOption(0)); }, false, false, false,
         false, false, false, 0, 0},
        {"interpolants -1", [](SMTConfig& c) { set(c, SMTConfig::o_produce_inter, SMTOption(-1)); }, false, false,
         false, false, false, false, 0, 0},
        {"proofs 3", [](SMTConfig& c) { set(c, SMTConfig::o_produce_proofs, SMTOption(3)); }, true, false, false, false,
         false, false, 0, 0},
        {"setProduceProofs", [](SMTConfig& c) { c.setProduceProofs(); }, true, false, false, false, false, false, 0, 0},
        {"minimal and full",
         [](SMTConfig& c) {
             set(c, SMTConfig::o_minimal_unsat_cores, SMTOption(1));
             set(c, SMTConfig::o_print_cores_full, boolOpt(true));
         },
         false, false, false, true, true, false, 0, 0},
        {"stats stored as 2", [](SMTConfig& c) { c.insertOption(SMTConfig::o_produce_stats, new SMTOption(2)); }, false,
         false, false, false, false, false, 0, 0},
        {"stats stored as 1", [](SMTConfig& c) { c.insertOption(SMTConfig::o_produce_stats, new SMTOption(1)); }, false,
         false, false, false, false, true, 0, 0},
        {"verbosity and proof check",
         [](SMTConfig& c) {
             set(c, SMTConfig::o_verbosity, SMTOption(-3));
             set(c, SMTConfig::o_proof_check, SMTOption(2));
         },
         false, false, false, false, false, false, -3, 2},
        {"Boolean reads as 1", [](SMTConfig& c) { set(c, SMTConfig::o_verbosity, boolOpt(true)); }, false, false, false,
         false, false, false, 1, 0},
        {"a text value counts as absent",
         [](SMTConfig& c) {
             set(c, SMTConfig::o_produce_proofs, SMTOption("yes"));
             set(c, SMTConfig::o_verbosity, SMTOption("loud"));
         },
         false, false, false, false, false, false, 0, 0},
    };
    for (Case const& k : cases) {
        SCOPED_TRACE(k.label);
        SMTConfig c;
        k.setup(c);
        EXPECT_EQ(c.produce_proof(), k.proof);
        EXPECT_EQ(c.produce_inter(), k.inter);
        EXPECT_EQ(c.produce_unsat_cores(), k.cores);
        EXPECT_EQ(c.minimal_unsat_cores(), k.minimal);
        EXPECT_EQ(c.print_cores_full(), k.full);
        EXPECT_EQ(c.produceStats(), k.stats);
        EXPECT_EQ(c.verbosity(), k.verbosity);
        EXPECT_EQ(c.proof_check(), k.check);
    }
}

// Options differ in what counts as on. For :incremental, 1 is on but 2 is off, and :elim is off
// for 2 too. :luby-restart is on for 5 and off for -1, whereas :produce-models is on even for -1.
// A user-defined name is on for 3 and off when 0 or absent. One common rule for all of them would
// therefore change results.
TEST(SMTConfigTest, SwitchTests) {
    struct Case {
        const char* name;
        int stored;
        bool on;
    };
    Case const cases[] = {
        {SMTConfig::o_incremental, 1, true},
        {SMTConfig::o_incremental, 0, false},
        {SMTConfig::o_incremental, 2, false},
        {SMTConfig::o_use_elim, 2, false},
        {SMTConfig::o_luby_restart, -1, false},
        {SMTConfig::o_luby_restart, 5, true},
        {SMTConfig::o_produce_models, -1, true},
        {SMTConfig::o_produce_models, 0, false},
        {SMTConfig::o_dryrun, 2, true},
        {":user-option", 3, true},
        {":user-option", 0, false},
    };
    for (Case const& k : cases) {
        SCOPED_TRACE(std::string(k.name) + " = " + std::to_string(k.stored));
        SMTConfig c;
        ASSERT_TRUE(set(c, k.name, SMTOption(k.stored)));
        EXPECT_EQ(c.isOptionOn(k.name), k.on);
    }
    SMTConfig c;
    EXPECT_FALSE(c.isOptionOn(":user-option"));
}

// A value of another kind than the reader's never turns into a pointer or
// stray bits: it converts when that is exact enough, else the fallback counts.
TEST(SMTConfigTest, ReadersCheckTheValueKind) {
    // These lines store values whose kind differs from what the later reader wants. An integer
    // read as double converts, so :var-decay gives 1.0, and 250.9 read as int is cut to 250. 1e300
    // and NaN fit no int, and a list, a text or a null text is no number, so those options give
    // their fallbacks. A number does not serve as text either: :interpolation-lra-factor still
    // gives 1/2.
    SMTConfig c;
    set(c, SMTConfig::o_dump_query_name, SMTOption(5));
    set(c, SMTConfig::o_output_dir, SMTOption(1.5));
    set(c, SMTConfig::o_itp_lra_factor, SMTOption(2));
    set(c, SMTConfig::o_var_decay, SMTOption(1));
    set(c, SMTConfig::o_clause_decay, SMTOption("x"));
    set(c, SMTConfig::o_restart_first, SMTOption(250.9));
    set(c, SMTConfig::o_ccmin_mode, SMTOption(1e300));
    set(c, SMTConfig::o_grow, SMTOption(std::nan("")));
    set(c, SMTConfig::o_clause_lim, symbolListOpt());
    set(c, SMTConfig::o_restart_inc, SMTOption(static_cast<const char*>(nullptr)));
    // Built as a node to get a value of Hex kind; the two options below store the same value and
    // are read in two ways.
    Node hex(mk(ASTNode::Option, nullptr,
                {mk(ASTNode::UserAttr, ":x", {mk(ASTNode::SpecConst, nullptr, {mk(ASTNode::Hex, "#xffffffff")})})}));
    set(c, SMTConfig::o_garbage_frac, SMTOption(*hex));
    set(c, SMTConfig::o_subsumption_lim, SMTOption(*hex));

    EXPECT_EQ(c.getTextOption(SMTConfig::o_dump_query_name), nullptr);
    EXPECT_EQ(c.getTextOption(SMTConfig::o_output_dir), nullptr);
    EXPECT_STREQ(c.getTextOption(SMTConfig::o_itp_lra_factor), "1/2");
    EXPECT_EQ(c.getDoubleOption(SMTConfig::o_var_decay), 1.0);
    EXPECT_DOUBLE_EQ(c.getDoubleOption(SMTConfig::o_clause_decay), 1 / 0.999);
    EXPECT_EQ(c.getIntOption(SMTConfig::o_restart_first), 250);
    EXPECT_EQ(c.getIntOption(SMTConfig::o_ccmin_mode), 2);
    EXPECT_EQ(c.getIntOption(SMTConfig::o_grow), 0);
    EXPECT_EQ(c.getIntOption(SMTConfig::o_clause_lim), 20);
    EXPECT_EQ(c.getDoubleOption(SMTConfig::o_restart_inc), 1.1);
    // As a double the 32 bits count as unsigned, 4294967295; as an int the same bits are -1.
    EXPECT_EQ(c.getDoubleOption(SMTConfig::o_garbage_frac), 4294967295.0);
    EXPECT_EQ(c.getIntOption(SMTConfig::o_subsumption_lim), -1);
    // Texts of any text kind are read.
    Node symbolValue(mk(ASTNode::Option, nullptr, {mk(ASTNode::UserAttr, ":x", {mk(ASTNode::Symbol, "dir")})}));
    set(c, SMTConfig::o_output_dir, SMTOption(*symbolValue));
    EXPECT_STREQ(c.getTextOption(SMTConfig::o_output_dir), "dir");
    // Explicit fallbacks win over the catalogue's.
    EXPECT_EQ(c.getIntOption(SMTConfig::o_sat_picky_w, 9), 9);
    EXPECT_EQ(c.getIntOption(nullptr, 4), 4);
}

// One step of the search's generator, as the search computes it.
double nextDraw(double& seed) {
    seed *= 1389796;
    int const q = static_cast<int>(seed / 2147483647);
    seed -= q * 2147483647.0;
    return seed / 2147483647;
}

TEST(SMTConfigTest, RandomSeedStaysInTheGeneratorsRange) {
    struct Case {
        std::function<void(SMTConfig&)> setup;
        double seed;
    };
    // The numeral 4294967295 is kept as the 32-bit integer -1, so this row expects the same seed
    // as -1.
    Node wrapped(mk(ASTNode::Option, ":random-seed", {mk(ASTNode::Number, "4294967295")}));
    // The rows expect the stored integer to be brought into 1 to 2147483646 by the remainder
    // modulo 2147483647, plus the modulus when that is negative: -5 gives 2147483642, and INT_MIN
    // leaves -1 and gives 2147483646. INT_MAX leaves 0, which the generator cannot use, so the
    // fallback 91648253 counts, as it does for a stored 0 or a text. The stored 0 needs
    // insertOption, since setOption refuses it.
    Case const cases[] = {
        {[](SMTConfig&) {}, 91648253},
        {[](SMTConfig& c) { set(c, SMTConfig::o_random_seed, SMTOption(5)); }, 5},
        {[](SMTConfig& c) { set(c, SMTConfig::o_random_seed, SMTOption(2147483646)); }, 2147483646},
        {[](SMTConfig& c) { set(c, SMTConfig::o_random_seed, SMTOption(-1)); }, 2147483646},
        {[](SMTConfig& c) { set(c, SMTConfig::o_random_seed, SMTOption(-5)); }, 2147483642},
        {[](SMTConfig& c) { set(c, SMTConfig::o_random_seed, SMTOption(INT_MIN)); }, 2147483646},
        {[](SMTConfig& c) { set(c, SMTConfig::o_random_seed, SMTOption(INT_MAX)); }, 91648253},
        {[&](SMTConfig& c) { set(c, SMTConfig::o_random_seed, SMTOption(*wrapped)); }, 2147483646},
        {[](SMTConfig& c) { c.insertOption(SMTConfig::o_random_seed, new SMTOption(0)); }, 91648253},
        {[](SMTConfig& c) { c.insertOption(SMTConfig::o_random_seed, new SMTOption("7")); }, 91648253},
    };
    for (Case const& k : cases) {
        SCOPED_TRACE(k.seed);
        SMTConfig c;
        k.setup(c);
        double seed = c.random_seed();
        EXPECT_EQ(seed, k.seed);
        for (int i = 0; i < 10000; i++) {
            double const d = nextDraw(seed);
            ASSERT_GE(d, 0.0);
            ASSERT_LT(d, 1.0);
        }
    }
}

// Each refusal: the exact reason, false, and nothing changed.
TEST(SMTConfigTest, RefusalsLeaveTheConfigurationUnchanged) {
    struct Case {
        const char* label;
        bool frozen;
        const char* name;
        std::function<SMTOption()> value;
        const char* msg;
    };
    // A seed must be an Integer: a decimal, a text and even a Boolean are refused, though
    // verbosity() reads a Boolean as 1. The frozen rows name seven options that cannot be set
    // while options_frozen is true, even to 0, and a bad text for :produce-proofs still gets the
    // frozen message.
    Case const cases[] = {
        {"seed 0", false, ":random-seed", [] { return SMTOption(0); }, "seed cannot be 0"},
        {"seed text", false, ":random-seed", [] { return SMTOption("12"); }, "expected number"},
        {"seed decimal", false, ":random-seed", [] { return SMTOption(1.5); }, "expected number"},
        {"seed Boolean", false, ":random-seed", [] { return boolOpt(true); }, "expected number"},
        {"seed empty", false, ":random-seed", [] { return SMTOption(); }, "expected number"},
        {"split type cube", false, ":split-type", [] { return SMTOption("cube"); }, "unknown split type"},
        {"split type null text", false, ":split-type", [] { return SMTOption(static_cast<const char*>(nullptr)); },
         "unknown split type"},
        {"split type number", false, ":split-type", [] { return SMTOption(1); }, "expected string"},
        {"split type list", false, ":split-type", [] { return symbolListOpt(); }, "expected string"},
        {"split units seconds", false, ":split-units", [] { return SMTOption("seconds"); }, "unknown split units"},
        {"split units number", false, ":split-units", [] { return SMTOption(2.0); }, "expected string"},
        {"stats out number", false, ":stats-out", [] { return SMTOption(3); }, "expected string"},
        {"produce stats integer", false, ":produce-stats", [] { return SMTOption(1); }, "expected Boolean"},
        {"produce stats text", false, ":produce-stats", [] { return SMTOption("true"); }, "expected Boolean"},
        {"frozen interpolants", true, ":produce-interpolants", [] { return SMTOption(1); },
         "Option cannot be changed at this point"},
        {"frozen proofs", true, ":produce-proofs", [] { return boolOpt(true); },
         "Option cannot be changed at this point"},
        {"frozen pure lookahead", true, ":pure-lookahead", [] { return SMTOption(1); },
         "Option cannot be changed at this point"},
        {"frozen lookahead split", true, ":lookahead-split", [] { return SMTOption(1); },
         "Option cannot be changed at this point"},
        {"frozen picky", true, ":picky", [] { return SMTOption(1); }, "Option cannot be changed at this point"},
        {"frozen scatter split", true, ":scatter-split", [] { return SMTOption(1); },
         "Option cannot be changed at this point"},
        {"frozen ghost vars", true, ":ghost-vars", [] { return SMTOption(0); },
         "Option cannot be changed at this point"},
        {"frozen check comes first", true, ":produce-proofs", [] { return SMTOption("bad"); },
         "Option cannot be changed at this point"},
        {"null name", false, nullptr, [] { return SMTOption(1); }, "missing option name"},
    };
    for (Case const& k : cases) {
        SCOPED_TRACE(k.label);
        SMTConfig c;
        // Puts known values in first, so that a refused call which still overwrote or removed one
        // of them would change the snapshot.
        ASSERT_TRUE(set(c, SMTConfig::o_random_seed, SMTOption(7)));
        ASSERT_TRUE(set(c, SMTConfig::o_sat_split_type, SMTOption("none")));
        ASSERT_TRUE(set(c, SMTConfig::o_produce_proofs, SMTOption(0)));
        // Set after the three values, since :produce-proofs could not be stored once the flag is
        // on.
        c.options_frozen = k.frozen;
        std::string const before = snapshot(c);
        const char* msg = nullptr;
        EXPECT_FALSE(c.setOption(k.name, k.value(), msg));
        EXPECT_STREQ(msg, k.msg);
        EXPECT_EQ(snapshot(c), before);
        EXPECT_EQ(c.getIntOption(SMTConfig::o_random_seed), 7);
    }
    EXPECT_STREQ(SMTConfig::s_err_not_str, "expected string");
    EXPECT_STREQ(SMTConfig::s_err_not_bool, "expected Boolean");
    EXPECT_STREQ(SMTConfig::s_err_not_num, "expected number");
    EXPECT_STREQ(SMTConfig::s_err_seed_zero, "seed cannot be 0");
    EXPECT_STREQ(SMTConfig::s_err_unknown_split, "unknown split type");
    EXPECT_STREQ(SMTConfig::s_err_unknown_units, "unknown split units");
}

TEST(SMTConfigTest, AcceptedValues) {
    struct Case {
        const char* name;
        std::function<SMTOption()> value;
        std::string stored;
    };
    // The seed -12 is stored as given; bringing it into the generator's range is left to
    // random_seed(). A name outside the catalogue is accepted too, here with a list.
    Case const cases[] = {
        {":split-type", [] { return SMTOption("lookahead"); }, "lookahead"},
        {":split-type", [] { return SMTOption("scattering"); }, "scattering"},
        {":split-type", [] { return SMTOption("none"); }, "none"},
        {":split-units", [] { return SMTOption("time"); }, "time"},
        {":split-units", [] { return SMTOption("search_counter"); }, "search_counter"},
        {":random-seed", [] { return SMTOption(-12); }, "-12"},
        {":verbosity", [] { return SMTOption(3); }, "3"},
        {":instance-name", [] { return SMTOption("inst"); }, "inst"},
        {":any-user-option", [] { return symbolListOpt(); }, "( a )"},
    };
    for (Case const& k : cases) {
        SCOPED_TRACE(k.name);
        SMTConfig c;
        const char* msg = nullptr;
        EXPECT_TRUE(c.setOption(k.name, k.value(), msg));
        EXPECT_STREQ(msg, "ok");
        EXPECT_EQ(c.getOption(k.name).toString(), k.stored);
    }
}

TEST(SMTConfigTest, FrozenOptionsStayFrozen) {
    SMTConfig c;
    ASSERT_TRUE(set(c, SMTConfig::o_produce_inter, SMTOption(1)));
    c.options_frozen = true;
    const char* msg = nullptr;
    EXPECT_FALSE(c.setOption(":produce-proofs", SMTOption(1), msg));
    EXPECT_STREQ(msg, "Option cannot be changed at this point");
    EXPECT_FALSE(c.setOption(":produce-interpolants", SMTOption(0), msg));
    EXPECT_TRUE(c.produce_inter());
    // A text equal to the keyword is refused as well.
    std::string const same = ":ghost-vars";
    // c_str() gives an address other than the static keyword's, so the check has to compare
    // characters, not pointers.
    EXPECT_FALSE(c.setOption(same.c_str(), SMTOption(1), msg));
    // Other options stay settable, and setProduceProofs bypasses the check.
    EXPECT_TRUE(c.setOption(":verbosity", SMTOption(2), msg));
    EXPECT_STREQ(msg, "ok");
    EXPECT_EQ(c.verbosity(), 2);
    c.setProduceProofs();
    EXPECT_EQ(c.getOption(":produce-proofs").getValue().kind, ConfValueKind::Integer);
    EXPECT_EQ(c.getOption(":produce-proofs").getValue().integer, 1);
    // A moved configuration keeps the flag.
    SMTConfig moved(std::move(c));
    EXPECT_TRUE(moved.options_frozen);
    EXPECT_FALSE(moved.setOption(":picky", SMTOption(1), msg));
}

TEST(SMTConfigTest, SettingTwiceKeepsTheLastValue) {
    SMTConfig c;
    ASSERT_TRUE(set(c, ":verbosity", SMTOption(1)));
    // Keeps a reference across the next set. Callers may hold on to what getOption() returned, so
    // replacing an option must neither free nor overwrite the old object.
    SMTOption const& first = c.getOption(":verbosity");
    ASSERT_TRUE(set(c, ":verbosity", SMTOption(2)));
    EXPECT_EQ(c.verbosity(), 2);
    EXPECT_EQ(first.toString(), "1"); // still owned by the configuration
    // insertOption takes over the pointer, so the caller must not delete it.
    c.insertOption(":verbosity", new SMTOption(3));
    EXPECT_EQ(c.verbosity(), 3);
    // The table grows past its first capacity without losing entries.
    for (int i = 0; i < 100; i++) ASSERT_TRUE(set(c, (":opt" + std::to_string(i)).c_str(), SMTOption(i)));
    // The strings used for storing are already gone, so the table must own copies of the names.
    // The fallback -1 tells a missing entry from the value 0 stored under :opt0.
    for (int i = 0; i < 100; i++) EXPECT_EQ(c.getIntOption((":opt" + std::to_string(i)).c_str(), -1), i);
    EXPECT_EQ(c.verbosity(), 3);
}

// setOption answers a null name with false and a message; insertOption and setInfo throw
// ApiException instead.
TEST(SMTConfigTest, InsertOptionWithoutNameThrows) {
    SMTConfig c;
    EXPECT_THROW(c.insertOption(nullptr, new SMTOption(1)), ApiException);
    EXPECT_THROW(c.setInfo(nullptr, Info()), ApiException);
}

TEST(SMTConfigTest, InfosAreStoredAndReplaced) {
    SMTConfig c;
    Node sat(mk(ASTNode::UserAttr, ":status", {mk(ASTNode::Symbol, "sat")}));
    Node unsat(mk(ASTNode::UserAttr, ":status", {mk(ASTNode::Symbol, "unsat")}));
    c.setInfo(":status", Info(*sat));
    EXPECT_EQ(c.getInfo(":status").toString(), "sat");
    Info const& old = c.getInfo(":status");
    c.setInfo(":status", Info(*unsat));
    EXPECT_EQ(c.getInfo(":status").toString(), "unsat");
    EXPECT_EQ(old.toString(), "sat");
    EXPECT_TRUE(c.getInfo(":source").isEmpty());
    // Info keys and option names are separate tables.
    EXPECT_TRUE(c.getOption(":status").isEmpty());
}

TEST(SMTConfigTest, MoveTakesOverTablesAndParameters) {
    SMTConfig c;
    set(c, ":verbosity", SMTOption(4));
    c.setInfo(":status", Info(*Node(mk(ASTNode::UserAttr, ":status", {mk(ASTNode::Symbol, "sat")}))));
    c.write_cnf_dump = 1;
    c.cheap_check_skip_growth = 2.5;
    c.proof_loop_mode = 1;
    std::string const path = tempPath("move.txt");
    std::remove(path.c_str());
    set(c, ":stats-out", SMTOption(path.c_str()));
    ASSERT_TRUE(c.stats_stream.is_open());
    SMTConfig m(std::move(c));
    EXPECT_EQ(m.verbosity(), 4);
    EXPECT_EQ(m.getInfo(":status").toString(), "sat");
    EXPECT_EQ(m.write_cnf_dump, 1);
    EXPECT_EQ(m.cheap_check_skip_growth, 2.5);
    EXPECT_EQ(m.proof_loop_mode, 1);
    EXPECT_TRUE(m.stats_stream.is_open());
    // Naming the file opened the stream without turning statistics on, and the move must keep
    // these two facts apart.
    EXPECT_FALSE(m.produceStats());
    // The source is left without options and can still be used and destroyed.
    EXPECT_TRUE(c.getOption(":verbosity").isEmpty());
    EXPECT_TRUE(set(c, ":verbosity", SMTOption(1)));
    EXPECT_EQ(c.verbosity(), 1);
    std::remove(path.c_str());
}

TEST(SMTConfigTest, StatisticsStreamFollowsTheOptions) {
    std::string const a = tempPath("stats_a.txt");
    std::string const b = tempPath("stats_b.txt");
    {
        // The inner block closes this file before the configuration opens it. Its line must be
        // gone in the end, since naming the file with :stats-out truncates it.
        std::ofstream pre(a);
        pre << "earlier answers\n";
    }
    std::remove(b.c_str());
    {
        // Lives in a block of its own: the stream is flushed and closed when c is destroyed, and
        // the files are read after that.
        SMTConfig c;
        // Naming the file opens it for writing from the start.
        ASSERT_TRUE(set(c, ":stats-out", SMTOption(a.c_str())));
        ASSERT_TRUE(c.stats_stream.is_open());
        ASSERT_TRUE(set(c, ":produce-stats", boolOpt(true)));
        EXPECT_TRUE(c.produceStats());
        EXPECT_EQ(c.getOption(":stats-out").toString(), a);
        c.stats_stream << "stats a\n";
        // The same name again changes nothing.
        ASSERT_TRUE(set(c, ":stats-out", SMTOption(a.c_str())));
        // Reopening for an unchanged name would truncate the file and lose stats a; the final
        // check expects both lines.
        c.stats_stream << "more a\n";
        // A new name while open moves the stream.
        ASSERT_TRUE(set(c, ":stats-out", SMTOption(b.c_str())));
        ASSERT_TRUE(c.stats_stream.is_open());
        c.stats_stream << "stats b\n";
        // Turning statistics off closes the stream.
        ASSERT_TRUE(set(c, ":produce-stats", boolOpt(false)));
        // Only the stream is closed. The file name stays stored, and the next step needs it to
        // open the same file again.
        EXPECT_FALSE(c.stats_stream.is_open());
        EXPECT_FALSE(c.produceStats());
        // On again reopens the named file.
        ASSERT_TRUE(set(c, ":produce-stats", boolOpt(true)));
        ASSERT_TRUE(c.stats_stream.is_open());
        // Reopening truncated the file, so the earlier line stats b is gone and only this one is
        // left.
        c.stats_stream << "again b\n";
    }
    EXPECT_EQ(readFile(a), "stats a\nmore a\n");
    EXPECT_EQ(readFile(b), "again b\n");
    std::remove(a.c_str());
    std::remove(b.c_str());
}

TEST(SMTConfigTest, ProduceStatsWithoutFileUsesStandardOutput) {
    SMTConfig c;
    ASSERT_TRUE(set(c, ":produce-stats", boolOpt(true)));
    // Turning statistics on with no file named also stores a default name, so :stats-out is no
    // longer empty afterwards.
    EXPECT_EQ(c.getOption(":stats-out").getValue().kind, ConfValueKind::String);
    EXPECT_EQ(c.getOption(":stats-out").toString(), "/dev/stdout");
    // The process's own standard output stream, never a reopened file.
    EXPECT_FALSE(c.stats_stream.is_open());
    // statsOpen() is true although stats_stream is closed, so ask it, not the stream, whether
    // statistics can be written.
    EXPECT_TRUE(c.statsOpen());
    EXPECT_EQ(&c.getStatsOut(), &std::cout);
    EXPECT_TRUE(c.produceStats());
}

TEST(SMTConfigTest, UnopenableStatisticsFileIsNotFatal) {
    SMTConfig c;
    // The directory is taken not to exist, so opening fails. setOption still reports success; the
    // failure shows only in the stream's state.
    ASSERT_TRUE(set(c, ":stats-out", SMTOption("/nonexistent-dir-h5/stats.txt")));
    EXPECT_FALSE(c.stats_stream.is_open());
    EXPECT_TRUE(c.stats_stream.fail());
    ASSERT_TRUE(set(c, ":produce-stats", boolOpt(true)));
    EXPECT_TRUE(c.produceStats());
    // A stream in a failed state discards what is written, so this line must do no harm and the
    // text goes nowhere.
    c.stats_stream << "lost";
    // A stats-out stored with a kind that has no text is treated as unnamed.
    SMTConfig d;
    // insertOption is needed to store a number here, as setOption refuses it with expected string.
    d.insertOption(":stats-out", new SMTOption(5));
    EXPECT_TRUE(set(d, ":produce-stats", boolOpt(true)));
    EXPECT_FALSE(d.stats_stream.is_open());
    EXPECT_TRUE(set(d, ":stats-out", SMTOption(tempPath("never.txt").c_str())));
}

// The exact text printHelp() must produce, down to the spacing. usageRegex further down holds the
// same text with regex escapes, and the 159 in the next test is its length, so a change here
// touches all three.
const char* const usageText = "Usage: ./tallisk [OPTION] filename\n"
                              "where OPTION can be\n"
                              "  --help [-h]              print this help\n"
                              "  --config=<filename>      use configuration file <filename>\n";

TEST(SMTConfigTest, PrintHelpWritesTheUsageText) {
    ::testing::internal::CaptureStderr();
    SMTConfig::printHelp();
    std::string const out = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, usageText);
    EXPECT_EQ(out.size(), 159u);
}

TEST(SMTConfigTest, CommandLineWithAtMostAFileNameReturns) {
    char prog[] = "tallisk";
    char file[] = "in.smt2";
    char* argv1[] = {prog, nullptr};
    char* argv2[] = {prog, file, nullptr};
    ::testing::internal::CaptureStderr();
    // These calls have to return normally and print nothing; an exit here would end the whole test
    // run. With argc 0 the null argv must not be read.
    SMTConfig::parseCMDLine(1, argv1);
    SMTConfig::parseCMDLine(2, argv2);
    SMTConfig::parseCMDLine(0, nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// Brackets and dots are escaped because EXPECT_EXIT treats the string as a regular expression. It
// is anchored at the start only; callers add the rest of the expected output and the closing $.
const char* const usageRegex = "^Usage: \\./tallisk \\[OPTION\\] filename\nwhere OPTION can be\n"
                               "  --help \\[-h\\]              print this help\n"
                               "  --config=<filename>      use configuration file <filename>\n";

// EXPECT_EXIT runs parseCMDLine in a child process, since the call ends the process. The $ right
// after the usage text makes sure nothing follows it, so help must not also complain about an
// unknown option.
TEST(SMTConfigDeathTest, CommandLineHelpExitsWithStatus1) {
    char prog[] = "tallisk";
    char help[] = "--help";
    char h[] = "-h";
    char file[] = "in.smt2";
    char* argvHelp[] = {prog, help, file, nullptr};
    char* argvH[] = {prog, h, file, nullptr};
    EXPECT_EXIT(SMTConfig::parseCMDLine(3, argvHelp), ::testing::ExitedWithCode(1), std::string(usageRegex) + "$");
    EXPECT_EXIT(SMTConfig::parseCMDLine(3, argvH), ::testing::ExitedWithCode(1), std::string(usageRegex) + "$");
}

TEST(SMTConfigDeathTest, CommandLineUnknownOptionExitsWithStatus1) {
    char prog[] = "tallisk";
    char opt[] = "--config=my.cfg";
    char file[] = "in.smt2";
    char extra[] = "x";
    char* argv3[] = {prog, opt, file, nullptr};
    char* argv4[] = {prog, file, opt, extra, nullptr};
    EXPECT_EXIT(SMTConfig::parseCMDLine(3, argv3), ::testing::ExitedWithCode(1),
                std::string(usageRegex) + "unrecognized option--config=my\\.cfg\n$");
    // Only the first argument is named, whatever follows.
    EXPECT_EXIT(SMTConfig::parseCMDLine(4, argv4), ::testing::ExitedWithCode(1),
                std::string(usageRegex) + "unrecognized optionin\\.smt2\n$");
}

} // namespace

// With standard output redirected to a file, statistics must follow the
// answers already written there instead of overwriting them.
TEST(SMTConfigTest, StatisticsOnRedirectedStandardOutputKeepTheAnswers) {
    std::string const path = tempPath("redirected.txt");
    std::remove(path.c_str());
    // The block runs in a child process, so redirecting stdout there leaves the test program's own
    // output alone. Exit codes 3 and 4 tell a failed redirect from a refused option, and the
    // parent accepts only 0. The empty pattern puts no demand on stderr.
    EXPECT_EXIT(
        {
            if (std::freopen(path.c_str(), "w", stdout) == nullptr) std::_Exit(3);
            std::cout << "sat\n" << std::flush;
            SMTConfig c;
            if (!set(c, ":produce-stats", boolOpt(true))) std::_Exit(4);
            c.getStatsOut() << "; stats\n" << std::flush;
            std::cout << "unsat\n" << std::flush;
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // All three lines pass through the same std::cout, so they appear in the order written.
    // Opening the path a second time would give a separate file position and could overwrite sat.
    EXPECT_EQ(readFile(path), "sat\n; stats\nunsat\n");
    std::remove(path.c_str());
}
