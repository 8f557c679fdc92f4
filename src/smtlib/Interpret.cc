#include "smtlib/Interpret.h"

#include "arith/ArithExceptions.h"
#include "smtlib/CommandCodes.h"
#include "smtlib/Smt2newContext.h"
#include "terms/LogicFactory.h"
#include "terms/Logics.h"
#include "terms/Tokens.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <new>
#include <sstream>
#include <unistd.h>

namespace tallisk {

ErrorResponse::~ErrorResponse() = default;

namespace {

// The interpreter's private formatter: %d takes an int, %s a text (null adds
// nothing), %% writes a percent sign; any other conversion writes nothing.
std::string formatMessage(char const* format, va_list args) {
    // A text that cannot grow throws instead of being cut short.
    std::ostringstream out;
    out.exceptions(std::ios::badbit);
    for (char const* p = format; p && *p; ++p) {
        if (*p != '%') {
            out << *p;
            continue;
        }
        ++p;
        if (*p == 'd') {
            out << va_arg(args, int);
        } else if (*p == 's') {
            char const* s = va_arg(args, char const*);
            if (s) out << s;
        } else if (*p == '%') {
            out << '%';
        } else if (*p == '\0') {
            break;
        }
    }
    return out.str();
}

// Runs an entry point; memory exhaustion anywhere in it (the parse, the
// reading of standard input, a command) becomes the error response "out of
// memory". A failure to make even that response passes on as std::bad_alloc.
template <class F> int answeringOutOfMemory(F&& run) {
    try {
        return run();
    } catch (OutOfMemoryException const&) {
    } catch (std::bad_alloc const&) {
    }
    throw ErrorResponse("(error \"out of memory\")\n\n");
}

bool optionIsOne(SMTOption const& opt) {
    ConfValue const& v = opt.getValue();
    return (v.kind == ConfValueKind::Integer || v.kind == ConfValueKind::Boolean) && v.integer == 1;
}

} // namespace

Interpret::Interpret(SMTConfig& config) : config(config) {}

Interpret::Interpret(SMTConfig& config, Logic& logic) : config(config), logic(&logic), ownsLogic(false) {}

Interpret::~Interpret() {
    // The solver refers to the logic, so it goes first.
    mainSolver.reset();
    if (ownsLogic) delete logic;
}

void Interpret::notify_formatted(bool error, char const* format, ...) {
    va_list args;
    va_start(args, format);
    std::string msg = formatMessage(format, args);
    va_end(args);
    if (error) throw ErrorResponse("(error \"" + msg + "\")\n\n");
    std::cout << msg << '\n';
}

void Interpret::comment_formatted(char const* format, ...) const {
    if (config.getOption(":verbosity").isEmpty() || config.verbosity() < 2) return;
    va_list args;
    va_start(args, format);
    std::string msg = formatMessage(format, args);
    va_end(args);
    std::cout << "; " << msg << '\n' << std::flush;
}

void Interpret::notify_success() {
    if (optionIsOne(config.getOption(":print-success"))) std::cout << "success\n" << std::flush;
}

MainSolver& Interpret::createMainSolver(char const* name) {
    if (!name) throw std::logic_error("basic_string: construction from null is not valid");
    if (!logic) throw ApiException("No logic set for the main solver");
    // The old solver refers to the logic: drop it before building anew.
    mainSolver.reset();
    mainSolver = std::make_unique<MainSolver>(*logic, config, std::string(name) + " solver");
    return *mainSolver;
}

void Interpret::initializeLogic(Logic_t code) {
    std::unique_ptr<Logic> fresh(LogicFactory::getInstance(code));
    mainSolver.reset();
    if (ownsLogic) delete logic;
    logic = fresh.release();
    ownsLogic = true;
}

PTRef Interpret::getParsedFormula() {
    Logic& l = mainSolver ? mainSolver->getLogic() : *logic;
    vec<PTRef> copy;
    assertions.copyTo(copy);
    return l.mkAnd(std::move(copy));
}

// ---- entry points ----

int Interpret::interpFile(FILE* in) {
    return answeringOutOfMemory([&] {
        Smt2newContext ctx(in, false);
        int r = tlsk_yyparse(&ctx);
        if (r == 0) execute(ctx.root);
        return r;
    });
}

int Interpret::interpFile(char* text) {
    return answeringOutOfMemory([&] {
        Smt2newContext ctx(text, true);
        int r = tlsk_yyparse(&ctx);
        if (r == 0) execute(ctx.root);
        return r;
    });
}

int Interpret::interpPipe() {
    return answeringOutOfMemory([&] { return readPipe(); });
}

int Interpret::readPipe() {
    std::size_t cap = 16;
    std::string buf; // unread text; the scan position is kept separately
    std::size_t scanned = 0;
    int depth = 0;
    bool inComment = false, inQuoted = false, inString = false;
    bool escaped = false; // the previous string character was a backslash
    std::vector<char> chunk(cap);
    while (true) {
        std::size_t room = cap - 1 > buf.size() ? cap - 1 - buf.size() : 0;
        if (room == 0) {
            cap *= 2;
            continue;
        }
        ssize_t n = ::read(0, chunk.data(), room);
        if (n < 0) {
            if (errno == EINTR) continue;
            notify_formatted(true, "%s", std::strerror(errno));
        }
        if (n == 0) {
            // What is left is no complete expression: parsed as a script, it
            // is the syntax error a file would give (an empty rest, or only
            // comments, parses to nothing).
            if (buf.empty()) return 0;
            Smt2newContext ctx(buf.c_str(), true);
            int const r = tlsk_yyparse(&ctx);
            if (r == 0) execute(ctx.root);
            return r;
        }
        buf.append(chunk.data(), static_cast<std::size_t>(n));
        if (chunk.size() < cap) chunk.resize(cap);
        while (scanned < buf.size()) {
            char c = buf[scanned++];
            if (inComment) {
                if (c == '\n') inComment = false;
            } else if (inQuoted) {
                if (c == '|') inQuoted = false;
            } else if (inString) {
                // as in the scanner, \" and \\ do not end the string
                if (escaped)
                    escaped = false;
                else if (c == '\\')
                    escaped = true;
                else if (c == '"')
                    inString = false;
            } else if (c == ';') {
                inComment = true;
            } else if (c == '|') {
                inQuoted = true;
            } else if (c == '"') {
                inString = true;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')') {
                if (depth == 0) notify_formatted(true, "pipe reader: unbalanced parentheses");
                if (--depth == 0) {
                    std::string expr = buf.substr(0, scanned);
                    buf.erase(0, scanned);
                    scanned = 0;
                    inComment = inQuoted = inString = escaped = false;
                    Smt2newContext ctx(expr.c_str(), true);
                    if (tlsk_yyparse(&ctx) != 0) notify_formatted(true, "scanner");
                    execute(ctx.root);
                    // Whoever drives the pipe waits for this answer before
                    // writing the next command.
                    std::cout.flush();
                    std::cerr.flush();
                    std::fflush(stdout);
                }
            }
        }
        if (exitFlag) return 0;
        if (buf.size() >= cap - 1) cap *= 2;
        if (chunk.size() < cap) chunk.resize(cap);
    }
}

void Interpret::checkFormulaOnly(ASTNode const& root) {
    for (int i = 0; i < root.childCount(); ++i) {
        ASTNode const* cmd = (*root.children)[i];
        if (!cmd) continue;
        switch (cmd->token) {
        case tokens::t_assert:
        case tokens::t_declare_sort:
        case tokens::t_declare_fun:
        case tokens::t_declare_const:
        case tokens::t_define_fun:
            break;
        default: {
            char const* name = commands::commandName(cmd->token);
            notify_formatted(true, "Command %s is not allowed in a formula", name ? name : "unknown");
        }
        }
    }
}

void Interpret::execute(ASTNode const* root) {
    if (!root || !root->children) return;
    if (formulaOnly) checkFormulaOnly(*root);
    ASTNodeList& cmds = *root->children;
    // The tree of a large script can take more memory than the terms it
    // builds. The trees of executed commands are freed in reading order, so
    // their pages are handed back to the system now and then: the peak is
    // then about the larger of the two, not their sum. The terms made since
    // the last time measure how much tree was freed (each reading of a
    // symbol is a node) without a walk of the heap.
    constexpr int trimTerms = 1 << 20;
    int termsAtTrim = 0;
    for (std::size_t i = 0; i < cmds.size(); ++i) {
        if (exitFlag) return;
        if (!cmds[i]) continue;
        interp(*cmds[i]);
        delete cmds[i];
        cmds[i] = nullptr;
        int const terms = logic ? logic->getTermStore().getNumberOfTerms() : 0;
        if (terms < termsAtTrim) termsAtTrim = terms; // a new logic
        if (terms - termsAtTrim >= trimTerms) {
#ifdef __GLIBC__
            malloc_trim(0); // glibc only; elsewhere freed pages go back as the allocator sees fit
#endif
            termsAtTrim = terms;
        }
    }
}

// ---- dispatch ----

void Interpret::requireLogic(char const* message) {
    // A caller's logic without a solver cannot run commands either.
    if (!logic || !mainSolver) notify_formatted(true, "%s", message);
}

void Interpret::interp(ASTNode& cmd) {
    try {
        switch (cmd.token) {
        case tokens::t_assert:
            requireLogic("Illegal command before set-logic: assert");
            assertCmd(cmd);
            break;
        case tokens::t_check_sat:
            requireLogic("Illegal command before set-logic: check-sat");
            checkSat();
            break;
        case commands::t_check_sat_assuming:
            requireLogic("Illegal command before set-logic: check-sat-assuming");
            checkSatAssuming(cmd);
            break;
        case commands::t_get_unsat_assumptions:
            requireLogic("Illegal command before set-logic: get-unsat-assumptions");
            getUnsatAssumptions();
            break;
        case tokens::t_declare_sort:
            requireLogic("illegal command before set-logic: declare-sort");
            declareSort(cmd);
            break;
        case tokens::t_declare_fun:
            requireLogic("Illegal command before set-logic: declare-fun");
            if (declareFun(cmd)) notify_success();
            break;
        case tokens::t_declare_const:
            requireLogic("Illegal command before set-logic: declare-const");
            declareConst(cmd);
            break;
        case tokens::t_define_fun:
            requireLogic("Illegal command before set-logic: define-fun");
            defineFun(cmd);
            break;
        case tokens::t_exit:
            exit();
            notify_success();
            break;
        case tokens::t_get_assignment:
            requireLogic("Illegal command before set-logic: get-assignment");
            getAssignment();
            break;
        case tokens::t_get_info:
            getInfo(*(*cmd.children)[0]);
            break;
        case tokens::t_set_info:
            setInfo(*(*cmd.children)[0]);
            notify_success();
            break;
        case tokens::t_get_option:
            getOption(*(*cmd.children)[0]);
            break;
        case tokens::t_set_option:
            setOption(*(*cmd.children)[0]);
            notify_success();
            break;
        case tokens::t_get_proof:
        case tokens::t_get_unsat_core: {
            bool enabled =
                cmd.token == tokens::t_get_unsat_core ? config.produce_unsat_cores() : config.produce_proof();
            if (!enabled)
                notify_formatted(true, "Option to produce proofs has not been set, skipping this command ...");
            requireLogic(cmd.token == tokens::t_get_proof ? "Illegal command before set-logic: get-proof"
                                                          : "Illegal command before set-logic: get-unsat-core");
            if (cmd.token == tokens::t_get_proof)
                getProof();
            else
                getUnsatCore();
            break;
        }
        case tokens::t_get_value:
            requireLogic("Illegal command before set-logic: get-value");
            if (mainSolver->getStatus() != s_True)
                notify_formatted(true, "Command get-value called, but solver is not in SAT state");
            getValue(*cmd.children);
            break;
        case tokens::t_get_model:
            requireLogic("Illegal command before set-logic: get-model");
            if (mainSolver->getStatus() != s_True)
                notify_formatted(true, "Command get-model called, but solver is not in SAT state");
            getModel();
            break;
        case tokens::t_pop: {
            requireLogic("Illegal command before set-logic: pop");
            pop(readCount(cmd, "Illegal pop command: %s"));
            break;
        }
        case tokens::t_push: {
            requireLogic("Illegal command before set-logic: push");
            push(readCount(cmd, "Illegal push command: %s"));
            break;
        }
        case tokens::t_set_logic:
            setLogic(cmd);
            break;
        case tokens::t_get_interpolants:
            if (!config.produce_inter())
                notify_formatted(true, "Option to produce interpolants has not been set, skipping this command ...");
            requireLogic("Illegal command before set-logic: get-interpolants");
            getInterpolants(cmd);
            break;
        case tokens::t_simplify:
            requireLogic("Illegal command before set-logic: simplify");
            if (mainSolver->simplifyFormulas() == s_Error) notify_formatted(true, "Simplify");
            break;
        case tokens::t_echo:
            notify_formatted(false, "%s", (*cmd.children)[0]->text());
            break;
        default: {
            auto it = tokens::tokenToName.find(static_cast<tokens::token>(cmd.token));
            notify_formatted(true, "Unknown command encountered: %s",
                             it == tokens::tokenToName.end() ? "" : it->second.c_str());
        }
        }
    } catch (ErrorResponse const&) {
        throw;
    } catch (ApiException const& e) {
        // A failure below the interpreter becomes this command's error response.
        notify_formatted(true, "%s", e.what());
    } catch (LANonLinearException const& e) {
        // A term outside linear arithmetic is an error of the script, not of
        // the solver.
        notify_formatted(true, "%s", e.what());
    } catch (ArithDivisionByZeroException const& e) {
        notify_formatted(true, "%s", e.what());
    } catch (OutOfMemoryException const&) {
        // The main solver now refuses further calls (MainSolver::usable).
        notify_formatted(true, "out of memory");
    } catch (std::bad_alloc const&) {
        notify_formatted(true, "out of memory");
    }
}

void Interpret::setLogic(ASTNode const& cmd) {
    if (logic) {
        std::string name = mainSolver ? mainSolver->getLogic().getName() : logic->getName();
        notify_formatted(true, "logic has already been set to %s", name.c_str());
    }
    std::string text = (*cmd.children)[0]->text();
    Logic_t code = getLogicFromString(text == "ALL" ? "QF_AUFLIRA" : text);
    if (code == UNDEF) notify_formatted(true, "unknown logic %s", text.c_str());
    initializeLogic(code);
    try {
        createMainSolver(text.c_str());
    } catch (...) {
        // Without a solver the logic is of no use: stay before set-logic.
        if (ownsLogic) delete logic;
        logic = nullptr;
        ownsLogic = false;
        throw;
    }
    notify_success();
}

int Interpret::readCount(ASTNode const& cmd, char const* what) {
    try {
        return std::stoi((*cmd.children)[0]->text(), nullptr, 10);
    } catch (std::logic_error const& e) { // out_of_range, invalid_argument
        notify_formatted(true, what, e.what());
    }
    return 0;
}

void Interpret::push(int n) {
    SMTOption const& inc = config.getOption(":incremental");
    if (!inc.isEmpty() && !optionIsOne(inc))
        notify_formatted(true, "push encountered but solver not in incremental mode");
    if (n < 0) notify_formatted(true, "Incorrect push command, value is negative.");
    for (int i = 0; i < n; ++i) {
        definedFunctions.pushScope();
        mainSolver->push();
    }
    notify_success();
}

void Interpret::pop(int n) {
    SMTOption const& inc = config.getOption(":incremental");
    if (!inc.isEmpty() && !optionIsOne(inc))
        notify_formatted(true, "pop encountered but solver not in incremental mode");
    if (n < 0) notify_formatted(true, "Incorrect pop command, value is negative.");
    for (int i = 0; i < n; ++i) {
        if (!mainSolver->pop()) notify_formatted(true, "Attempt to pop beyond the top of the stack");
        notePop();
        definedFunctions.popScope();
    }
    notify_success();
}

void Interpret::declareSort(ASTNode const& cmd) {
    std::string name = (*cmd.children)[0]->text();
    char const* numeral = (*cmd.children)[1]->text();
    errno = 0;
    char* end = nullptr;
    unsigned long arity = std::strtoul(numeral, &end, 10);
    if (errno == ERANGE || arity > UINT32_MAX || *numeral == '-')
        notify_formatted(true, "Illegal sort arity: %s", numeral);
    SortSymbol sym(name, static_cast<uint32_t>(arity), 0);
    SSymRef found;
    if (logic->peekSortSymbol(sym, found)) notify_formatted(true, "sort %s already declared", name.c_str());
    logic->declareSortSymbol(std::move(sym));
    notify_success();
}

// ---- options and information ----

static char const* attributeKey(ASTNode const& node) {
    if (node.value) return node.value;
    ASTNode const* child = node.firstChild();
    return child ? child->text() : "";
}

namespace {

// Why a numeral, hexadecimal or binary constant in an option value does not
// fit the 32-bit integer every option reader takes; empty when all fit.
std::string intRangeProblem(ASTNode const& value) {
    std::vector<ASTNode const*> todo{&value};
    while (!todo.empty()) {
        ASTNode const* n = todo.back();
        todo.pop_back();
        char const* text = n->text();
        if (n->type == ASTNode::Number) {
            errno = 0;
            long long const v = std::strtoll(text, nullptr, 10);
            if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
                return "integer value out of range (-2147483648 to 2147483647)";
        } else if ((n->type == ASTNode::Hex || n->type == ASTNode::Binary) && std::strlen(text) > 2) {
            char const* digits = text + 2; // after #x or #b
            while (*digits == '0') digits++;
            std::size_t bits = std::strlen(digits);
            if (n->type == ASTNode::Hex && bits > 0) {
                // the leading digit needs one to four bits
                char const d = *digits;
                bits = 4 * bits - (d < '2' ? 3 : d < '4' ? 2 : d < '8' ? 1 : 0);
            }
            if (bits > 32) return "value wider than 32 bits";
        }
        if (n->children)
            for (ASTNode const* c : *n->children)
                if (c) todo.push_back(c);
    }
    return std::string();
}

} // namespace

void Interpret::setOption(ASTNode& node) {
    std::string key = attributeKey(node);
    // A value that does not fit would be cut to its low bits: refused, and
    // the option keeps its value.
    std::string const range = intRangeProblem(node);
    if (!range.empty()) notify_formatted(true, "set-option failed for %s: %s", key.c_str(), range.c_str());
    SMTOption value(node);
    char const* msg = "ok";
    if (!config.setOption(key.c_str(), value, msg))
        notify_formatted(true, "set-option failed for %s: %s", key.c_str(), msg);
}

void Interpret::getOption(ASTNode& node) {
    SMTOption const& value = config.getOption(node.text());
    if (value.isEmpty()) notify_formatted(true, "No value for attr %s", node.text());
    notify_formatted(false, "%s", value.toString().c_str());
}

void Interpret::setInfo(ASTNode& node) {
    std::string key = attributeKey(node);
    config.setInfo(key.c_str(), Info(node));
}

void Interpret::getInfo(ASTNode& node) {
    std::string key = attributeKey(node);
    Info const& value = config.getInfo(key.c_str());
    if (value.isEmpty()) notify_formatted(true, "no value for info %s", key.c_str());
    notify_formatted(false, "%s %s", key.c_str(), value.toString().c_str());
}

} // namespace tallisk
