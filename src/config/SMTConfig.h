// SMTConfig: the configuration that every solver object is built over.
//
// It holds the options (set-option, setOption, insertOption), the set-info
// values, a few solver parameters that are plain members rather than options,
// and the statistics output stream. Options and infos live in two hash tables
// from keyword to value; every value ever stored and every copied keyword is
// owned by the configuration until it is destroyed, also after the table has
// been pointed at a newer value. Options are looked up by keyword at the point
// of use; the keywords (SMTConfig::o_<name>), the member each reader takes and
// each reader's fallback are declared once, in config/OptionTable.h.
//
// Invariant: the option table is never empty (":produce-stats" is stored from
// the start). Once a main solver has been built over the configuration
// (options_frozen), the options that decide the solver's structure cannot be
// changed through setOption.
#pragma once

#include "config/ConfValue.h"
#include "config/OptionTable.h"
#include "foundation/Map.h"
#include "foundation/Vec.h"

#include <fstream>
#include <iostream>

namespace tallisk {

class SMTConfig {
    Info info_Empty;                                                          // answer of getInfo for an unknown key
    SMTOption option_Empty;                                                   // answer of getOption for an unknown name
    vec<SMTOption*> options;                                                  // every option value ever stored
    vec<char*> optionNames;                                                   // the keyword copies of the option table
    vec<Info*> infos;                                                         // every info value ever stored
    vec<char*> infoNames;                                                     // the key copies of the info table
    Map<const char*, Info*, StringHash, Equal<const char*>> infoTable;        // key to current info
    Map<const char*, SMTOption*, StringHash, Equal<const char*>> optionTable; // keyword to current option

public:
    bool options_frozen = false; // set by a main solver built over this configuration; never cleared

    // Solver parameters that are not options, set by initializeConfig.
    int write_reduced_proof_graph = 0;    // 1: proof reduction writes "proof_reduced.dot"
    int ask_theory_for_phase = 1;         // non-zero: decisions ask the theory for a polarity first
    double cheap_check_skip_base = 1.0;   // initial distance between cheap theory checks
    double cheap_check_skip_growth = 1.0; // widening of that distance after a satisfiable check
    int luby_restarts = 1;                // non-zero: Luby restart sequence
    int theory_clause_size_limit = 0;     // larger theory explanations stay temporary clauses
    int theory_clauses_as_learnt = 1;     // non-zero: kept theory explanations become learnt clauses
    int bool_elimination_on = 1;          // non-zero: the simplifying search eliminates variables
    int theory_preprocess_on = 0;         // non-zero: solving refuses (theory preprocessing is disabled)
    int reason_minimising_mode = 1;       // <= 0 none, 1 theory literals stop it, >= 2 they are explained
    int write_cnf_dump = 0;               // non-zero: solving first writes "cnf.smt2"
    double proof_reduction_ratio = 0.0;   // proof reduction ratio, used when positive
    double proof_reduction_time = 0.0;    // proof reduction time limit, used when positive
    int proof_rule_mode = 0;              // 1: special path of rule application during reduction
    int proof_loop_mode = 0;              // >= 1: the other path of each global reduction iteration

    std::ofstream stats_stream;   // the statistics file named by ":stats-out"
    bool stats_to_stdout = false; // statistics go to std::cout (":stats-out" is "/dev/stdout")

    // Where statistics are written: the process's standard output stream for
    // the default "/dev/stdout", otherwise the file the user named.
    std::ostream& getStatsOut() { return stats_to_stdout ? static_cast<std::ostream&>(std::cout) : stats_stream; }
    // True while statistics have somewhere to go.
    bool statsOpen() const { return stats_to_stdout || stats_stream.is_open(); }

    // The option keywords; a lookup compares characters, so any equal text
    // finds the option. Three of them may be replaced by a host binding.
#define TALLISK_DECLARE_OPTION_KEYWORD(name, keyword, read, fallback, test, frozen, help) static const char* o_##name;
    TALLISK_OPTION_TABLE(TALLISK_DECLARE_OPTION_KEYWORD)
#undef TALLISK_DECLARE_OPTION_KEYWORD

    // Reasons of setOption refusals.
    static const char* const s_err_not_str;       // "expected string"
    static const char* const s_err_not_bool;      // "expected Boolean"
    static const char* const s_err_not_num;       // "expected number"
    static const char* const s_err_seed_zero;     // "seed cannot be 0"
    static const char* const s_err_unknown_split; // "unknown split type"
    static const char* const s_err_unknown_units; // "unknown split units"
    static const char* const s_err_frozen;        // "Option cannot be changed at this point"

    // Empty tables, then initializeConfig.
    SMTConfig();
    // Takes over other's values, tables and statistics stream; copies the
    // direct parameters and options_frozen. other is left without options.
    SMTConfig(SMTConfig&& other);
    SMTConfig(SMTConfig const&) = delete;
    SMTConfig& operator=(SMTConfig const&) = delete;
    SMTConfig& operator=(SMTConfig&&) = delete;
    // Closes the statistics stream and frees every stored value and keyword.
    ~SMTConfig();

    // Stores ":produce-stats" as the Integer 0 and sets the direct parameters
    // to their initial values.
    void initializeConfig();

    // Stores value under name without any check, taking ownership of value
    // (also when it throws). Throws ApiException for a null name.
    void insertOption(const char* name, SMTOption* value);
    // The checked way to set an option: stores a copy of value and answers
    // true with msg "ok", or answers false with the reason in msg and leaves
    // the configuration unchanged. Never throws for a bad value or name.
    bool setOption(const char* name, SMTOption const& value, const char*& msg);
    // The stored value of name, or an empty option.
    SMTOption const& getOption(const char* name) const;
    // Stores a copy of value under key. Throws ApiException for a null key.
    void setInfo(const char* key, Info const& value);
    // The stored value of key, or an empty info.
    Info const& getInfo(const char* key) const;
    // Stores ":produce-proofs" as the Integer 1, even once options are frozen.
    void setProduceProofs();

    // Option readers. Each takes the stored value of name when its kind
    // carries a value of the wanted type, and the fallback otherwise (absent
    // option, or a value of another kind):
    // - ints: Integer, Boolean (1 or 0), Hex and Binary (their 32 bits), and a
    //   finite Decimal within the int range, truncated;
    // - doubles: Decimal, and the integer kinds converted;
    // - texts: the non-null text of a String, Symbol or Attribute.
    int getIntOption(const char* name, int fallback) const;
    double getDoubleOption(const char* name, double fallback) const;
    const char* getTextOption(const char* name, const char* fallback) const;
    // The same with the fallback of name's catalogue entry (0, 0.0 and null
    // for a name outside the catalogue).
    int getIntOption(const char* name) const;
    double getDoubleOption(const char* name) const;
    const char* getTextOption(const char* name) const;
    // A switch read by its catalogue test (non-zero, greater than 0, or equal
    // to 1; the value tests non-zero) with its catalogue fallback; a name
    // outside the catalogue is on when its int is non-zero.
    bool isOptionOn(const char* name) const;

    // Named accessors.
    bool produce_unsat_cores() const; // ":produce-unsat-cores" > 0
    bool minimal_unsat_cores() const; // ":minimal-unsat-cores" > 0
    bool print_cores_full() const;    // ":print-cores-full" > 0
    bool produceStats() const;        // ":produce-stats" == 1
    bool produce_inter() const;       // ":produce-interpolants" > 0
    // produce_inter, produce_unsat_cores, or ":produce-proofs" > 0.
    bool produce_proof() const;
    int proof_check() const; // ":proof-check", 0 when absent
    int verbosity() const;   // ":verbosity", 0 when absent
    // The search's seed: ":random-seed" (91648253 when absent) brought into
    // 1 .. 2147483646, the range in which the generator's draws stay in
    // [0, 1): a value outside it is taken modulo 2147483647, and a multiple
    // of 2147483647 gives the fallback.
    double random_seed() const;

    // Writes the usage text on standard error.
    static void printHelp();
    // Reads the command line: returns when there is at most a file name;
    // otherwise prints the usage text (with "unrecognized option" and the
    // first argument unless it is --help or -h) and ends the process with
    // exit status 1.
    static void parseCMDLine(int argc, char** argv);

private:
    void openStatsStream(const char* file);
    void closeStatsStream();
};

} // namespace tallisk
