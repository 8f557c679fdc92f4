// Interpret: runs SMT-LIB 2 scripts against one logic and one main solver.
//
// A script is read whole (a file stream or a text) through the parser and its
// commands are then executed in order, or standard input is read and each
// complete top-level expression is executed as soon as it has arrived.
//
// Normal responses go to standard output, one line each. An error response is
// never printed here: it is thrown as ErrorResponse (an ApiException whose
// text is (error "MESSAGE") followed by two newlines), so the first failure
// ends the script and reaches the caller. Failures of the logic or of the
// main solver while a command runs become such an error response carrying
// their message, and memory running out anywhere in an entry point (parse,
// command, model) becomes the response (error "out of memory"); other
// exceptions pass out unchanged. After memory ran out in the main solver,
// every later command that needs it fails with the solver's own message.
//
// The interpreter owns its main solver, and its logic when set-logic created
// it; a caller's logic is used and left alone. The assertion list keeps every
// asserted term in order; the declaration list every declared symbol.
#pragma once

#include "config/SMTConfig.h"
#include "foundation/ScopedVector.h"
#include "foundation/Vec.h"
#include "smtlib/ASTNode.h"
#include "solver/MainSolver.h"
#include "terms/Logic.h"
#include "terms/TemplateFunction.h"

#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tallisk {

// An error response of the interpreter: what() is the whole (error "...")
// text, two newlines included.
class ErrorResponse : public ApiException {
public:
    explicit ErrorResponse(std::string const& text) : ApiException(text) {}
    ~ErrorResponse() override;
};

// The value bound to one let name and the values it shadows.
struct LetBinder {
    PTRef current = PTRef::Undef;
    vec<PTRef> shadowed;
};

// The let scopes of one term: name -> binder, the bound names in binding
// order, and the number of names when each frame was opened.
class LetRecords {
    std::unordered_map<std::string, LetBinder> binders;
    std::vector<std::string> names;
    std::vector<std::size_t> frameLimits;

public:
    // Opens a frame.
    void pushFrame() { frameLimits.push_back(names.size()); }
    // Closes the last frame, restoring shadowed bindings.
    void popFrame();
    // Binds name to t in the current frame (shadowing an existing binding).
    void addBinding(std::string const& name, PTRef t);
    // The current value of name, or PTRef::Undef.
    PTRef resolve(std::string const& name) const;
    bool has(std::string const& name) const { return binders.count(name) != 0; }
    // Whether no name is bound.
    bool empty() const { return binders.empty(); }
    // Number of open frames.
    std::size_t frameCount() const { return frameLimits.size(); }
};

// The store of define-fun results, scoped by push and pop.
class DefinedFunctions {
    std::unordered_map<std::string, TemplateFunction> defs;
    ScopedVector<std::string> scopedNames;

public:
    bool has(char const* name) const { return !defs.empty() && defs.count(name) != 0; }
    bool has(std::string const& name) const { return !defs.empty() && defs.count(name) != 0; }
    TemplateFunction const& get(std::string const& name) const { return defs.at(name); }
    // Stores tf under name; the name is dropped by the matching popScope
    // unless global.
    void insert(std::string const& name, TemplateFunction tf, bool global);
    void pushScope() { scopedNames.pushScope(); }
    // Forgets the names defined since the matching pushScope.
    void popScope();
};

class Interpret {
public:
    // Over a configuration alone: set-logic creates the logic and the solver.
    explicit Interpret(SMTConfig& config);
    // Over a caller's logic, which is used but not owned; the caller installs
    // the main solver with createMainSolver before interpreting.
    Interpret(SMTConfig& config, Logic& logic);
    virtual ~Interpret();
    Interpret(Interpret const&) = delete;
    Interpret& operator=(Interpret const&) = delete;

    // Parses the whole stream and, when it parsed (result 0), executes its
    // commands. Returns the parser's result (0, 1 syntax error, 2 the
    // parser's stack limit reached). Throws ErrorResponse for a failing
    // command and for exhausted memory, and ScannerException for a lexical
    // error.
    int interpFile(FILE* in);
    // The same over a zero-terminated text (parse errors are worded as
    // interactive input).
    int interpFile(char* text);
    // Reads standard input and executes each complete top-level expression as
    // it arrives, flushing both standard streams after each; 0 at end of
    // input or after exit. Text left incomplete at the end of input is parsed
    // as a script: its syntax error is reported as for a file and the
    // parser's result (1 or 2) returned. Throws as interpFile, and
    // ErrorResponse "scanner" when an expression does not parse.
    int interpPipe();

    // Executes the commands under a root node in order, destroying each after
    // it ran; stops once exit was executed.
    void execute(ASTNode const* root);
    // Executes one command node.
    void interp(ASTNode& cmd);

    // The answer of check-sat, also written as the response.
    virtual sstat checkSat();
    // Sets the exit flag: nothing more is executed.
    virtual void exit() { exitFlag = true; }
    // Creates and keeps a main solver over the logic and the configuration,
    // named name followed by " solver" (a previous one is destroyed).
    virtual MainSolver& createMainSolver(char const* name);

    // Replaces the logic with a new one for the code (the previous one is
    // destroyed when owned). Throws ApiException for an unsupported code.
    void initializeLogic(Logic_t code);
    // The conjunction of everything asserted so far (true when nothing).
    PTRef getParsedFormula();

    // Normal response (error false) on standard output, or an error response
    // thrown as ErrorResponse. The format knows %d, %s and %%.
    void notify_formatted(bool error, char const* format, ...);
    // A diagnostic comment "; ..." on standard output at :verbosity >= 2.
    void comment_formatted(char const* format, ...) const;
    // "success" when :print-success is 1.
    void notify_success();

    // Restricts execution to declarations, define-fun and assert: a script
    // with any other command is refused as a whole before anything runs.
    void setFormulaOnly(bool on) { formulaOnly = on; }

    bool gotExit() const { return exitFlag; }
    bool hasLogic() const { return logic != nullptr; }
    bool hasMainSolver() const { return mainSolver != nullptr; }
    Logic& getLogic() { return *logic; }
    MainSolver& getMainSolver() { return *mainSolver; }
    vec<PTRef> const& getAssertions() const { return assertions; }

    // The definition texts of get-model.
    std::string printDefinitionSmtlib(PTRef term, PTRef value);
    std::string printDefinitionSmtlib(TemplateFunction const& tf) const;

private:
    SMTConfig& config;
    Logic* logic = nullptr;
    std::unique_ptr<MainSolver> mainSolver;
    bool exitFlag = false;
    bool ownsLogic = false;
    vec<PTRef> assertions;
    // Per position of the assertion list: the solver's partition index of
    // the assertion (check-sat-assuming uses indices too, so positions and
    // indices can differ), its assertion level, and whether it was popped.
    std::vector<uint32_t> assertionPartitions;
    std::vector<std::size_t> assertionLevels;
    std::vector<bool> assertionPopped;
    vec<SymRef> declarations;
    DefinedFunctions definedFunctions;
    std::vector<std::string> termNameOrder; // :named names in the order given
    bool formulaOnly = false;

    // The pipe reader of interpPipe.
    int readPipe();

    // Command handlers.
    void setLogic(ASTNode const& cmd);
    void setInfo(ASTNode& node);
    void getInfo(ASTNode& node);
    void setOption(ASTNode& node);
    void getOption(ASTNode& node);
    void push(int n);
    void pop(int n);
    int readCount(ASTNode const& cmd, char const* what);
    void assertCmd(ASTNode const& cmd);
    void declareSort(ASTNode const& cmd);
    void requireLogic(char const* message);

    // Sorts, declarations, definitions.
    // The sort of a sort node, or SRef::Undef for an unknown one. Throws
    // ErrorResponse for a sort nested too deeply, ApiException for a sort
    // symbol given another number of arguments than its arity.
    SRef sortFromASTNode(ASTNode const& node) const;
    void checkSortArity(SSymRef sym, int nargs) const;
    SortSymbol sortSymbolFromASTNode(ASTNode const& node) const;
    bool declareFun(ASTNode const& cmd);
    bool declareConst(ASTNode& cmd);
    bool defineFun(ASTNode const& cmd);
    bool storeDefinedFun(std::string const& name, vec<PTRef> const& args, SRef retSort, PTRef body);

    // Terms.
    // The term of a term node, PTRef::Undef when it has none. Throws
    // ErrorResponse for a term nested too deeply; the let frames it opened
    // are closed on every exit.
    PTRef parseTerm(ASTNode const& node, LetRecords& records);
    // parseTerm's scratch, kept for the next term: the values of the
    // arguments parsed so far of every open application (each application's
    // are on top of its parent's), and the arguments of the one applied.
    std::vector<PTRef> termArgStack;
    vec<PTRef> termApplyArgs;
    // A constant or an identifier term.
    PTRef parseLeaf(ASTNode const& node, LetRecords const& records);
    // The application node's function applied to its parsed arguments.
    PTRef applyFunction(ASTNode const& node, vec<PTRef>&& args);
    // Binds the names of a let's bindings to their parsed values.
    void bindLetFrame(ASTNode const& bindings, vec<PTRef> const& values, LetRecords& records);
    // Records a :named annotation of t; t itself is the value.
    PTRef annotate(ASTNode const& node, PTRef t);
    // A short text for a term node in an error response: a symbol as
    // written, anything larger by its head only, so the text stays bounded.
    static std::string shortTermText(ASTNode const& node);
    PTRef resolveTerm(char const* name, vec<PTRef>&& args, SRef sort, SymbolMatcher matcher);
    PTRef resolveQualifiedIdentifier(char const* name, ASTNode const& sortNode, bool quoted);
    PTRef letNameResolve(char const* name, LetRecords const& records) const;

    // get-proof (InterpretProof.cc): the proof of the last unsat answer on
    // standard output.
    void getProof();
    // get-unsat-core (InterpretProof.cc): the core of the last unsat answer
    // on standard output.
    void getUnsatCore();

    // get-interpolants (InterpretInterpolants.cc): the interpolants of the
    // partitions named by the command's terms, one cumulative mask per term.
    void getInterpolants(ASTNode const& cmd);
    // The first position in the assertion list at which t is asserted and
    // not popped since, or -1.
    int get_assertion_index(PTRef t) const;
    bool is_top_level_assertion(PTRef t) const { return get_assertion_index(t) >= 0; }
    // Records an accepted assertion; marks those of the frames that pop
    // closed as popped.
    void noteAssertion(PTRef t);
    void notePop();

    // check-sat-assuming and get-unsat-assumptions (InterpretAssuming.cc).
    void checkSatAssuming(ASTNode const& cmd);
    void getUnsatAssumptions();
    // The literal a check-sat-assuming argument stands for; an error
    // response for anything but a Boolean symbol or its negation.
    PTRef assumptionLiteral(ASTNode const& node);
    // Writes a check answer as check-sat does, with the :status remark.
    void reportCheckAnswer(sstat res);

    // Answers.
    void getValue(ASTNodeList const& terms);
    void getModel();
    void getAssignment();
    // Writes a get-value term as the script gave it. Throws
    // std::logic_error "Unsupported term type" for a node it cannot write.
    void echoTerm(std::ostream& out, ASTNode const& node) const;
    void checkFormulaOnly(ASTNode const& root);
};

} // namespace tallisk
