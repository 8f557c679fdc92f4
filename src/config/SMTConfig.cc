/*
 * Stores solver options and infos by keyword and hands them back through typed readers that fall
 * back when a value is absent or of another kind. setOption checks a value, adjusts the statistics
 * stream to match, and then passes a copy to insertOption, which stores without checks. The tables
 * point at current values, while the vectors own those values and the keyword copies, so a
 * replaced value lives on until the destructor. The stream state is shared between setOption, the
 * open and close helpers and the destructor, and it must be settled before the new option value is
 * stored.
 */
#include "config/SMTConfig.h"

#include "foundation/Exceptions.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>

namespace tallisk {

// Each row of the option table becomes one keyword definition here, matching the declaration that
// the same table produces in the class; the other columns are ignored in this expansion.
#define TALLISK_DEFINE_OPTION_KEYWORD(name, keyword, read, fallback, test, frozen, help)                               \
    const char* SMTConfig::o_##name = keyword;
TALLISK_OPTION_TABLE(TALLISK_DEFINE_OPTION_KEYWORD)
#undef TALLISK_DEFINE_OPTION_KEYWORD

const char* const SMTConfig::s_err_not_str = "expected string";
const char* const SMTConfig::s_err_not_bool = "expected Boolean";
const char* const SMTConfig::s_err_not_num = "expected number";
const char* const SMTConfig::s_err_seed_zero = "seed cannot be 0";
const char* const SMTConfig::s_err_unknown_split = "unknown split type";
const char* const SMTConfig::s_err_unknown_units = "unknown split units";
const char* const SMTConfig::s_err_frozen = "Option cannot be changed at this point";

namespace {

const char* const msgOk = "ok";
const char* const msgNoName = "missing option name";
const char* const defaultStatsFile = "/dev/stdout";
const int32_t seedModulus = 2147483647; // the generator's modulus

// The copy comes from strdup, so it must be released with std::free and not with delete.
char* copyKey(const char* s) {
    char* c = strdup(s);
    if (c == nullptr) throw std::bad_alloc();
    return c;
}

bool isIntegerKind(ConfValueKind k) {
    return k == ConfValueKind::Integer || k == ConfValueKind::Boolean || k == ConfValueKind::Hex ||
           k == ConfValueKind::Binary;
}

bool isTextKind(ConfValueKind k) {
    return k == ConfValueKind::String || k == ConfValueKind::Symbol || k == ConfValueKind::Attribute;
}

// A null text equals nothing, so a String value without text is refused as unknown instead of
// reaching strcmp.
bool textIs(const char* t, const char* expected) { return t != nullptr && std::strcmp(t, expected) == 0; }

// A name without a catalogue entry counts as not frozen, so setOption still accepts it after the
// freeze.
bool isFrozenOption(const char* name) {
    OptionSpec const* s = findOptionSpec(name);
    return s != nullptr && s->freeze == OptionFreeze::Frozen;
}

} // namespace

SMTConfig::SMTConfig() { initializeConfig(); }

SMTConfig::SMTConfig(SMTConfig&& other)
    : info_Empty(other.info_Empty), option_Empty(other.option_Empty), options(std::move(other.options)),
      optionNames(std::move(other.optionNames)), infos(std::move(other.infos)), infoNames(std::move(other.infoNames)),
      infoTable(std::move(other.infoTable)), optionTable(std::move(other.optionTable)),
      options_frozen(other.options_frozen), write_reduced_proof_graph(other.write_reduced_proof_graph),
      ask_theory_for_phase(other.ask_theory_for_phase), cheap_check_skip_base(other.cheap_check_skip_base),
      cheap_check_skip_growth(other.cheap_check_skip_growth), luby_restarts(other.luby_restarts),
      theory_clause_size_limit(other.theory_clause_size_limit),
      theory_clauses_as_learnt(other.theory_clauses_as_learnt), bool_elimination_on(other.bool_elimination_on),
      theory_preprocess_on(other.theory_preprocess_on), reason_minimising_mode(other.reason_minimising_mode),
      write_cnf_dump(other.write_cnf_dump), proof_reduction_ratio(other.proof_reduction_ratio),
      proof_reduction_time(other.proof_reduction_time), proof_rule_mode(other.proof_rule_mode),
      proof_loop_mode(other.proof_loop_mode), stats_stream(std::move(other.stats_stream)),
      stats_to_stdout(other.stats_to_stdout) {
    // The flag was merely copied above. Clearing it leaves the new object as the one that reports
    // standard output as its open statistics target.
    other.stats_to_stdout = false;
}

SMTConfig::~SMTConfig() {
    // This must come before the deletes, because produceStats reads the stored option through the
    // table.
    if (produceStats()) closeStatsStream();
    // The vectors are walked instead of the tables because a table no longer reaches values that
    // were replaced.
    for (SMTOption* o : options) delete o;
    for (char* k : optionNames) std::free(k);
    for (Info* i : infos) delete i;
    for (char* k : infoNames) std::free(k);
}

void SMTConfig::initializeConfig() {
    // Stored through insertOption because setOption accepts nothing but a Boolean for this
    // keyword, and this value is an Integer.
    insertOption(o_produce_stats, new SMTOption(0));
    write_reduced_proof_graph = 0;
    ask_theory_for_phase = 1;
    cheap_check_skip_base = 1.0;
    cheap_check_skip_growth = 1.0;
    luby_restarts = 1;
    theory_clause_size_limit = 0;
    theory_clauses_as_learnt = 1;
    bool_elimination_on = 1;
    theory_preprocess_on = 0;
    reason_minimising_mode = 1;
    write_cnf_dump = 0;
    proof_reduction_ratio = 0.0;
    proof_reduction_time = 0.0;
    proof_rule_mode = 0;
    // Read by proof reduction; without a value of its own the read would be
    // undefined, so it starts on the "below 1" path.
    proof_loop_mode = 0;
}

void SMTConfig::insertOption(const char* name, SMTOption* value) {
    // Ownership is taken before the null check, so the throw below frees the value too.
    std::unique_ptr<SMTOption> owned(value);
    if (name == nullptr) throw ApiException("insertOption: null option name");
    // Reserve first, so that no step below fails after the table has changed.
    options.capacity(options.size() + 1);
    if (optionTable.has(name)) {
        // The entry keeps its first keyword copy and the old value stays in options. Setting one
        // name to 1 and then to 2 leaves two values but one key.
        optionTable[name] = value;
    } else {
        optionNames.capacity(optionNames.size() + 1);
        char* key = copyKey(name);
        try {
            // The table holds this copy and not the caller's pointer, whose text may go away.
            // Until the push below nothing else owns the copy, hence the free on failure.
            optionTable.insert(key, value);
        } catch (...) {
            std::free(key);
            throw;
        }
        optionNames.push(key);
    }
    options.push(owned.release());
}

void SMTConfig::openStatsStream(const char* file) {
    if (file == nullptr) {
        // Nothing is opened, so statsOpen() stays false unless a target was already open.
        stats_stream.setstate(std::ios::failbit);
        return;
    }
    // The default goes to the stream the process already writes its answers
    // to: reopening "/dev/stdout" would truncate a redirected output and
    // write through a second file offset over the answers.
    if (std::strcmp(file, defaultStatsFile) == 0) {
        stats_to_stdout = true;
        return;
    }
    stats_stream.open(file, std::ios::out | std::ios::trunc);
}

void SMTConfig::closeStatsStream() {
    // Standard output is flushed and never closed, since the process still writes its answers
    // there.
    if (stats_to_stdout) std::cout.flush();
    stats_to_stdout = false;
    if (stats_stream.is_open()) stats_stream.close();
}

// A name with a branch below has its kind, and in some cases its value, checked first; a name
// without one is stored as given. Each refusal returns before the stream or the table is touched.
bool SMTConfig::setOption(const char* name, SMTOption const& value, const char*& msg) {
    msg = msgOk;
    if (name == nullptr) {
        msg = msgNoName;
        return false;
    }
    ConfValue const& v = value.getValue();
    // This test comes before the value checks, so a frozen option given a bad value reports the
    // freeze.
    if (options_frozen && isFrozenOption(name)) {
        msg = s_err_frozen;
        return false;
    }
    if (std::strcmp(name, o_stats_out) == 0) {
        // Symbol and Attribute are refused here, although getTextOption would read them.
        if (v.kind != ConfValueKind::String) {
            msg = s_err_not_str;
            return false;
        }
        if (optionTable.has(o_stats_out)) {
            const char* current = getTextOption(o_stats_out, nullptr);
            bool const same = current != nullptr && v.text != nullptr && std::strcmp(current, v.text) == 0;
            // Reopening truncates the file, so repeating the current name must not do it. With "a"
            // open, setting "a" again keeps its contents, while setting "b" closes "a" and opens
            // "b". When statistics are closed the name is just stored, and switching them on opens
            // it later.
            if (!same && statsOpen()) {
                closeStatsStream();
                openStatsStream(v.text);
            }
        } else {
            openStatsStream(v.text);
        }
    } else if (std::strcmp(name, o_produce_stats) == 0) {
        if (v.kind != ConfValueKind::Boolean) {
            msg = s_err_not_bool;
            return false;
        }
        if (v.integer == 1) {
            // The default name must be in the table before the next line reads it back. A name the
            // user has already set is kept.
            if (!optionTable.has(o_stats_out)) insertOption(o_stats_out, new SMTOption(defaultStatsFile));
            if (!statsOpen()) openStatsStream(getTextOption(o_stats_out, nullptr));
        } else if (produceStats() && optionTable.has(o_stats_out) && statsOpen()) {
            // produceStats() in the condition still sees the old value, because the new one is
            // stored at the end of the method. The stream is therefore closed on a change from on
            // to off.
            closeStatsStream();
        }
    } else if (std::strcmp(name, o_random_seed) == 0) {
        if (v.kind != ConfValueKind::Integer) {
            msg = s_err_not_num;
            return false;
        }
        // Only zero is refused. Negative seeds are stored as given and brought into range when
        // random_seed() reads them.
        if (v.integer == 0) {
            msg = s_err_seed_zero;
            return false;
        }
    } else if (std::strcmp(name, o_sat_split_type) == 0) {
        if (v.kind != ConfValueKind::String) {
            msg = s_err_not_str;
            return false;
        }
        if (!textIs(v.text, "lookahead") && !textIs(v.text, "scattering") && !textIs(v.text, "none")) {
            msg = s_err_unknown_split;
            return false;
        }
    } else if (std::strcmp(name, o_sat_split_units) == 0) {
        if (v.kind != ConfValueKind::String) {
            msg = s_err_not_str;
            return false;
        }
        if (!textIs(v.text, "time") && !textIs(v.text, "search_counter")) {
            msg = s_err_unknown_units;
            return false;
        }
    }
    // insertOption points an existing entry at the new value, which is the
    // same as removing the entry and inserting it again, and cannot leave the
    // option missing when an allocation fails.
    insertOption(name, new SMTOption(value));
    return true;
}

// The reference stays valid after the option is set again, but it keeps showing the old value, so
// look the name up again to see a change.
SMTOption const& SMTConfig::getOption(const char* name) const {
    if (name == nullptr || !optionTable.has(name)) return option_Empty;
    return *optionTable[name];
}

void SMTConfig::setInfo(const char* key, Info const& value) {
    if (key == nullptr) throw ApiException("setInfo: null info key");
    // The value is copied before anything is changed, so a failed copy leaves the stored infos as
    // they were.
    auto copy = std::make_unique<Info>(value);
    char* k = copyKey(key);
    infos.capacity(infos.size() + 1);
    try {
        infoNames.capacity(infoNames.size() + 1);
        // Unlike insertOption, a repeated key is removed and inserted again, so the entry uses the
        // new key copy. The old copy stays in infoNames until destruction.
        if (infoTable.has(key)) infoTable.remove(key);
        infoTable.insert(k, copy.get());
    } catch (...) {
        std::free(k);
        throw;
    }
    // Room was reserved above, so neither push has to grow its vector once the table points at the
    // new entry.
    infoNames.push(k);
    infos.push(copy.release());
}

Info const& SMTConfig::getInfo(const char* key) const {
    if (key == nullptr || !infoTable.has(key)) return info_Empty;
    return *infoTable[key];
}

void SMTConfig::setProduceProofs() { insertOption(o_produce_proofs, new SMTOption(1)); }

int SMTConfig::getIntOption(const char* name, int fallback) const {
    if (name == nullptr || !optionTable.has(name)) return fallback;
    ConfValue const& v = optionTable[name]->getValue();
    if (isIntegerKind(v.kind)) return v.integer;
    // Converting a double outside the int range is undefined, so the range is tested first. The
    // bounds are exclusive because the cast truncates: 2147483647.9 gives 2147483647 and
    // -2147483648.5 gives -2147483648, while 2147483648.0 takes the fallback.
    if (v.kind == ConfValueKind::Decimal && std::isfinite(v.decimal) && v.decimal > -2147483649.0 &&
        v.decimal < 2147483648.0)
        return static_cast<int>(v.decimal);
    return fallback;
}

double SMTConfig::getDoubleOption(const char* name, double fallback) const {
    if (name == nullptr || !optionTable.has(name)) return fallback;
    ConfValue const& v = optionTable[name]->getValue();
    switch (v.kind) {
    case ConfValueKind::Decimal:
        return v.decimal;
    case ConfValueKind::Integer:
    case ConfValueKind::Boolean:
        return v.integer;
    case ConfValueKind::Hex:
    case ConfValueKind::Binary:
        // Hex and Binary are read as unsigned here. With all 32 bits set the result is 4294967295,
        // where getIntOption gives -1.
        return static_cast<uint32_t>(v.integer);
    default:
        return fallback;
    }
}

const char* SMTConfig::getTextOption(const char* name, const char* fallback) const {
    if (name == nullptr || !optionTable.has(name)) return fallback;
    ConfValue const& v = optionTable[name]->getValue();
    // The pointer leads into the stored option, so the caller must not free it.
    if (isTextKind(v.kind) && v.text != nullptr) return v.text;
    return fallback;
}

// The int fallback is taken whatever type the entry was declared with, so use the reader that
// matches the catalogue entry. The double and text versions below follow the same rule.
int SMTConfig::getIntOption(const char* name) const {
    OptionSpec const* s = findOptionSpec(name);
    return getIntOption(name, s != nullptr ? s->fallback.i : 0);
}

double SMTConfig::getDoubleOption(const char* name) const {
    OptionSpec const* s = findOptionSpec(name);
    return getDoubleOption(name, s != nullptr ? s->fallback.d : 0.0);
}

const char* SMTConfig::getTextOption(const char* name) const {
    OptionSpec const* s = findOptionSpec(name);
    return getTextOption(name, s != nullptr ? s->fallback.t : nullptr);
}

// The test matters for unusual values: 2 is on under NonZero and Positive but off under IsOne, and
// -1 is on under NonZero alone.
bool SMTConfig::isOptionOn(const char* name) const {
    OptionSpec const* s = findOptionSpec(name);
    int const v = getIntOption(name);
    switch (s != nullptr ? s->test : OptionTest::NonZero) {
    case OptionTest::Positive:
        return v > 0;
    case OptionTest::IsOne:
        return v == 1;
    case OptionTest::NonZero:
    case OptionTest::Value:
        break;
    }
    return v != 0;
}

bool SMTConfig::produce_unsat_cores() const { return getIntOption(o_produce_unsat_cores, 0) > 0; }
bool SMTConfig::minimal_unsat_cores() const { return getIntOption(o_minimal_unsat_cores, 0) > 0; }
bool SMTConfig::print_cores_full() const { return getIntOption(o_print_cores_full, 0) > 0; }
// Exactly 1 is required, so another number stored through insertOption leaves statistics off.
bool SMTConfig::produceStats() const { return getIntOption(o_produce_stats, 0) == 1; }
bool SMTConfig::produce_inter() const { return getIntOption(o_produce_inter, 0) > 0; }
bool SMTConfig::produce_proof() const {
    // Interpolants and unsat cores each switch proof production on by themselves, even when
    // ":produce-proofs" is absent or 0.
    return produce_inter() || produce_unsat_cores() || getIntOption(o_produce_proofs, 0) > 0;
}
int SMTConfig::proof_check() const { return getIntOption(o_proof_check, 0); }
int SMTConfig::verbosity() const { return getIntOption(o_verbosity, 0); }

double SMTConfig::random_seed() const {
    OptionSpec const* s = findOptionSpec(o_random_seed);
    int const fallback = s != nullptr ? s->fallback.i : 91648253;
    int const seed = getIntOption(o_random_seed, fallback);
    if (seed >= 1 && seed < seedModulus) return seed;
    // A seed outside the range would make every draw negative (an index
    // below an array) or stay at 0; bring it into the range instead.
    int64_t const r = ((static_cast<int64_t>(seed) % seedModulus) + seedModulus) % seedModulus;
    // For example, -5 becomes 2147483642. The modulus 2147483647 itself gives 0, which would keep
    // the generator at 0, so the fallback replaces it.
    return r != 0 ? static_cast<double>(r) : static_cast<double>(fallback);
}

void SMTConfig::printHelp() {
    std::cerr << "Usage: ./tallisk [OPTION] filename\n"
                 "where OPTION can be\n"
                 "  --help [-h]              print this help\n"
                 "  --config=<filename>      use configuration file <filename>\n";
}

void SMTConfig::parseCMDLine(int argc, char** argv) {
    // argc includes the program name, so a single argument returns here without being looked at.
    if (argc <= 2) return;
    // An empty text stands in for a missing argument, so the comparisons below never receive null.
    const char* arg = argv != nullptr && argv[1] != nullptr ? argv[1] : "";
    printHelp();
    if (std::strcmp(arg, "--help") != 0 && std::strcmp(arg, "-h") != 0)
        std::cerr << "unrecognized option" << arg << "\n";
    std::cerr.flush();
    // std::exit does not unwind the stack, so destructors of the caller's local objects do not
    // run.
    std::exit(1);
}

} // namespace tallisk
