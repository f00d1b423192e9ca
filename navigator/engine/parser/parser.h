// The C and C++ source parser: scanner with its own preprocessor, LALR
// grammar and the actions that hand declarations and calls to a symbol
// builder. State lives in globals; one file is parsed at a time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sspace.h"


// The letters `ParseBuilder::callArguments` tells a call's arguments by:
// what a literal's type rules out among the parameters it may be passed to.
enum ArgumentKind : char {
    ARG_STRING = 's',    // a string literal: a pointer to characters or void, a bool, a class
    ARG_FLOATING = 'f',  // a floating literal (a double): no pointer
    ARG_CHAR = 'c',      // a character literal (a char): no pointer
    ARG_INTEGER = 'i',   // an integer literal that may be 0, a null pointer
    ARG_NONZERO = 'n',   // an integer literal not 0 (an int): no pointer
    ARG_SUFFIXED = 'w',  // a number literal of a type its text does not tell ("2L", L'x'): no pointer
    ARG_NAMED = 'v',     // a variable named alone: its declaration may tell its class
    ARG_OTHER = '?',     // any other expression: any parameter may take it
};

// What the object a member is called on is, told in place of the "(" that
// begins the letters `ParseBuilder::callArguments` tells: the overloads
// that differ only in their qualifiers ("lower() const &", "lower() &&")
// are told apart by it as the compiler does. Where the text does not say,
// the "(" stays and any of them may take the call.
enum ObjectKind : char {
    OBJ_UNTOLD = '(',
    OBJ_LVALUE = '[',        // a variable, or what a pointer points to
    OBJ_CONST_LVALUE = '{',  // ... declared const
    OBJ_RVALUE = '<',        // a temporary, or a cast to "T &&"
    OBJ_CONST_RVALUE = '>',  // ... of a const type
};

// The class name that stands for "no class" where a call of an operator is
// handed in without its operand's class: the function outside any class
// that the other operand's class decides ("out << value" on a stream of a
// library's class).
constexpr const char *kFreeOperator = "::";

// What `ParseBuilder::defaultArguments` tells of a function without
// default arguments.
constexpr int kEveryArgument = -2;

// What the parser tells about the sources it reads: the builder interface
// of the parse actions and of the driver. Handles are opaque to the parser:
// whatever the builder returns for a class, source or function is handed
// back to it. The symbol builder that fills the program database
// (`SymBuilder`, symbuilder.h) is one implementation; tests record the calls.
class ParseBuilder {
public:
    virtual ~ParseBuilder() = default;
    // A top file starts: its source record, or null when the module had been
    // read already.
    virtual void *addModule(const char *, const char *) { return this; }
    // An include (or a replayed header) becomes the current source.
    virtual void *setSource(const char *, int, int, const char *) { return this; }
    // An include ended: the includer's source is current again.
    virtual void resumeSource(void *) {}
    // Whether reading an included file again would record nothing (its
    // record is there and stands): only then may the symbol cache put its
    // effects back instead of reading it.
    virtual bool recorded(const char *, const char *) { return true; }
    // `nested`: the class is written inside another class.
    virtual void *addClassDecl(const char *name, int line, int anonymous, int nested) = 0;
    virtual void addClassBase(void *cls, const char *base_name, int protection) = 0;
    virtual void addDataMemberDecl(void *cls, const char *type, const char *name, int protection, int line) = 0;
    virtual void addFunctionMemberDecl(void *cls, const char *name, int protection, int is_virtual, int line,
                                       int number, const char *return_type) = 0;
    virtual void *addInlineFunctionMember(void *cls, const char *name, int protection, int is_virtual, int line,
                                          int number, const char *return_type) = 0;
    virtual void *addFunctionMemberImpl(const char *class_name, const char *name, int line, int number) = 0;
    virtual void *addFunctionImpl(const char *name, int line, int number) = 0;
    virtual void addFunctionDecl(const char *name, int line, int number, const char *return_type) = 0;
    virtual void *addFunctionCallRef(const char *name, const char *class_name, int line, const char *arguments) = 0;
    // What the arguments of the call handed in next are, one letter each
    // after a "(" (see `ArgumentKind`), for the callee to be picked among
    // the overloads of its name; a call handed in without it is not told.
    // The text stays valid until that call is handed in.
    virtual void callArguments(const char *) {}
    // The one argument of the call handed in next is a call's result of
    // this return type, which is a pointer (as its declaration writes it,
    // "Widget *"): an overload is picked for it as for a pointer variable.
    // The text stays valid until that call is handed in.
    virtual void pointerResultArgument(const char *) {}
    // How many arguments a call of the function handed in next must pass:
    // those before its first default argument, `kEveryArgument` where it
    // has none, -1 not known.
    virtual void defaultArguments(int) {}
    // How the function template handed in next deduces its own parameters
    // from a call's arguments, a letter a parameter: 'd' of the type itself
    // ("const T &"), 'p' a pointer to it ("T *"), 'r' a reference to such
    // a pointer ("T *const &"), 'l' a non-const reference to the type
    // ("T &"), '.' not so, then a "|". Told after
    // defaultArguments, only for a function template; the text stays valid
    // until then.
    virtual void deducedParameters(const char *) {}
    virtual void addConstSym(const char *name, const char *value, int line, void *cls) = 0;
    virtual void addEnumSym(const char *name, const char *value, int line, void *cls) = 0;
    virtual void addMacroSym(const char *name, const char *value, int line, void *cls) = 0;
    virtual void changeClassName(void *cls, const char *new_name) = 0;
    // An unnamed class a typedef names ("typedef struct { ... } Name;") is
    // at the line of that name.
    virtual void moveClass(void *, int) {}
    virtual void *seekClass(const char *name) = 0;
    // 1 and the member's class name in *type when the current function's
    // class has a data member of that name.
    virtual int seekCurrentDataMember(const char *name, const char **type) = 0;
    virtual const char *FunctionRetClass(void *function) = 0;
    // The type text of the data member of that name of the class (or of
    // one of its bases), or null.
    virtual const char *memberType(const char *, const char *) { return nullptr; }
    // The return type text of the member function of that name of the
    // class (or of one of its bases), or null: what its operators give.
    virtual const char *memberReturnType(const char *, const char *) { return nullptr; }
    // The class of the load whose name a function's return type ends in
    // (its own part: "testing::Message" is "Message"), or null: what an
    // operator on the call's result is a member of. The text stays valid
    // until the next question.
    virtual const char *resultClass(void *) { return nullptr; }
    // Whether calls and class variables are recorded at all.
    virtual bool callRefs() const { return true; }
    // The top file ended: records held back (anonymous classes) go in.
    virtual void flush() {}
    // Fault records of refused duplicates (the driver's verbose option).
    virtual void set_verbose(int) {}
    // A data member of the class (its handle) that is an object of the
    // named class or an array of them, not a pointer or reference: the
    // class's constructors build it and its destructor destroys it. `defaulted`: its
    // declaration gives it an initialiser of its own ("Q q{1};", "Q q =
    // make();"), which a constructor that does not name it uses instead.
    virtual void memberObject(void *, const char *, const char *, int) {}
    // An initialiser of the constructor being read names this, with
    // arguments of these kinds (as `callArguments` tells them; `object` as
    // for constructorTakes), and ends at the line: the class of the member
    // object of that name whose declared constructor it calls, or null (a
    // base, the class itself, a member of no class's type, or one no
    // declared constructor of its class takes).
    virtual const char *initialiserRead(const char *, const char *, const char *, int) { return nullptr; }
    // Whether a constructor the class declares takes arguments of these
    // kinds (as `callArguments` tells them; true where the class declares
    // none yet or the kinds are not told): where none does, the one the
    // compiler declares (a copy) is called, which has no record.
    // `object`: the class of the one argument where it is a variable
    // declared as an object (or null); of the class itself, it is a copy,
    // which only a copy or move constructor the class declares takes.
    virtual bool constructorTakes(const char *, const char *, const char *) { return true; }
    // The body of the class (its handle) ended: what its constructors and
    // destructor written in it call of the member objects declared after
    // them is known now.
    virtual void classEnded(void *) {}
    // The body being read ends at the line (its "}"), where a destructor's
    // calls of its members' and bases' destructors stand.
    virtual void bodyEndsAt(int) {}
    // A function body ended: calls after it belong to no function until the
    // next definition.
    virtual void endFunction() {}
    // The function whose body is read (a handle), and the return to it after
    // the body of a member of a class declared inside it.
    virtual void *currentFunction() { return nullptr; }
    virtual void resumeFunction(void *) {}
    // The parse of a source (the handle setSource or addModule gave) met a
    // syntax error.
    virtual void parseFailed(void *) {}
    // Whether call references are recorded (the engine's parse setting).
    virtual void set_call_references(int) {}
    // A name before "::" that the token filter knew no namespace of (the
    // load may meet one of that name later).
    virtual void namespaceUnknown(std::string_view) {}
    // An object's class came from a global object of the top file (its
    // includers' declarations bear on the reading).
    virtual void globalObjectUsed() {}
    // A top file whose text was recorded as an include before: whether its
    // log of that reading records it as reading it again would (after
    // addModule), and that recording (once the cache put its headers back).
    virtual bool topReplayReady() { return false; }
    virtual void replayTop() {}
    // A header whose parse as a top file failed is recorded again by its
    // next includer: whether its log (kept where that top file was
    // recorded from its reading as an include) records it here as reading
    // it would, and that recording (once the cache put the header back,
    // `source` as setSource gave it).
    virtual bool rerecordReady(const char *, const char *) { return false; }
    virtual void rerecordFromLog(void *) {}
    // The top file being read is a header the cache keeps the reading of:
    // its calls are logged, for its next includer should it fail.
    virtual void logTopFile() {}
    // The load ended: what it kept for later top files goes.
    virtual void loadEnded() {}
};

// Parser option flags: each is set by its letter in the option text of the
// load; the C-linkage flag is set per file by the driver's file selection.
enum ParserFlags {
    SYMP_DEBUG = 0x01,                // d
    SYMP_VERBOSE = 0x02,              // v: progress texts of includes and the cache, builder faults
    SYMP_STOP_ON_FIRST_ERROR = 0x04,  // s
    SYMP_NO_CALL_REFERENCING = 0x08,  // c
    SYMP_FILE_CACHING = 0x10,         // C: the symbol cache survives from one top file to the next
    SYMP_MACRO_CHECKING = 0x20,       // M
    SYMP_FULL = 0x40,                 // f: "already processed", "reinserting", errors as faults
    SYMP_SDIAGNOSTIC = 0x80,          // S: sizes on standard output
    SYMP_TDIAGNOSTIC = 0x100,         // T: times on standard output
    SYMP_INCLUDER = 0x200,            // I: includes found through the include index
    SYMP_SYNTAX_CHECKING = 0x400,     // X: errors printed on standard error
    SYMP_CLINKAGE = 0x800,            // (no letter) the file has C linkage
};
int parser_flags_from_letters(const char *letters);

// Scanner state shared with the actions.
extern int line_count;
extern int curly_depth;
extern int error_curly_depth;
extern int cplusplusmodule;
extern int isa_typedef;
extern int typedef_depth;
extern int in_function;
extern int class_depth;
extern int parser_flags;
extern ParseBuilder *symbuilder;

int fulllex();
// A fault line of the parser: like report_fault, but a run of identical
// lines (same place, same text) is written once, followed by one line with
// the count of the others when the run ends or the top file does.
void parser_fault(const char *source, int line, const char *format, ...) __attribute__((format(printf, 3, 4)));
void parser_faults_flush();
// Back to a clean token stream before a top file.
void token_filter_reset();
// Whether the token filter drops a word wherever it stands ("override",
// "noexcept(...)").
bool token_filter_drops(const char *word);
// The reference qualifier ("&", "&&") that stood after the parameters of
// the declarator just closed, or null; taken once.
const char *token_filter_take_ref_qualifier();
// The namespaces that qualified the name of the function whose body opens
// ("ns" of "void ns::f() {"), empty when none did; taken once.
std::string token_filter_take_declarator_namespace();
// Whether the token filter is reading a class's base clause, whose names
// it passes on as the text they are written in, whatever they name.
bool token_filter_reads_bases();
// The grammar met a syntax error: in a body, the "}" of blocks opened
// from here on are held back until the one that closes the enclosing block.
void token_filter_syntax_error();
// A new load: the namespaces an earlier load met are forgotten too.
void token_filter_new_run();
// Whether the load met a namespace of that name so far.
bool token_filter_namespace_met(std::string_view name);
// The named namespaces open where the grammar reads ("testing::internal"),
// empty at file level.
std::string token_filter_namespace();
int fullparse();
// The grammar's report of a syntax error; the scanner's own reports go
// through report_error.
int fullerror(const char *message);
int report_error(const char *message);
// A new load: every error is told again (once).
void parser_new_load();
void lex_init(const char *file);
void start_lex_skip_state();
void back_to_main_lex_state();
int current_curly_depth();
// The actions' texts, asked for at every text made: defined here so that
// the call is no call.
inline SSpace &working_space()
{
    static SSpace space(262144, 262144, 40000);
    return space;
}
extern "C" int fullwrap();

// Called with every error the scanner or the grammar reports.
using ErrorHook = void (*)(const char *message, int line, const char *file);
extern ErrorHook error_hook;
extern int fullnerrs;
extern int fullchar;
extern void *fulllval;

// Token numbers shared by the scanner and the grammar.
#include "grammar.hpp"

// Input stack: every open input of a parse, files and macro texts.
bool input_push_file(const char *path);  // false when it cannot be opened
// The same in two steps, for a top file: its text read whole (false when
// it cannot be read, nothing pushed), then pushed. What decides whether a
// top file is parsed at all is that it reads; one look at it does both.
struct FileText {
    char *block = nullptr;
    size_t size = 0;
};
bool input_read_file(const char *path, FileText *text);
void input_push_read(const char *path, FileText text);
// A macro's expansion as the next input; `macro` is the cache's text of the
// macro's name (a name met inside its own expansion is not expanded again).
struct CachedName;
bool input_push_text(const CachedName *macro, std::string_view text);
int input_depth();
// Whether the top file has been read to its end. Before that, an end of
// input (token 0) is the end of a file included at file scope, after which
// the top file is read on by a new parse.
bool input_top_ended();
const char *input_current_file();  // innermost named input, or nullptr
// The cache record and the builder's source of the innermost file input.
void input_set_top(void *cache, void *source);
void *input_current_cache();
void *input_current_source();

// Include search and the per-parse record of headers already read.
void include_set_paths(const std::vector<std::string> &dirs);
void include_reset();
// While on (one whole load), include searches are remembered by name and
// search path instead of asked of the file system again; off forgets them.
void include_search_memo(bool on);
// The questions include searches have asked of the file system so far (a
// look at or an open of a candidate, or a search along the source path).
long include_search_questions();
// The directories a load's include searches have opened to list so far.
long include_search_directories_read();
// The path under which an include name opens from the current top file,
// "" when nowhere (remembered while the memo is on).
std::string include_search(std::string_view name);
// A number for the search path in force: while a load keeps its searches
// (and no include index lays directories over them), the same number
// answers every name as before; otherwise a new one each time.
uint32_t include_search_path_number();
const std::vector<std::string> &include_files_read();

// The whole per-file set-up for one top file: fresh symbol table with the
// predefined macros, brace depth 0 and no open class, then fullparse.
struct ParseSetup {
    std::vector<std::string> include_dirs;
    std::vector<std::string> macros;  // NAME or NAME=VALUE
    int flags = 0;
    int cplusplus = -1;  // -1: from the file's extension
    long cache_limit = 4L << 20;  // bytes of the per-file symbol cache
    // Directories whose files make the include index (none: no index).
    std::vector<std::string> source_dirs;
};
int parse_file(const char *path, ParseBuilder *builder, const ParseSetup &setup);
// The same set-up, then only the scanner (with its preprocessor) to the end;
// the number of tokens, or -1 when the file cannot be opened.
long scan_file(const char *path, const ParseSetup &setup);

// The budget of one macro written in a file: the bytes of all the
// expansions it leads to and how deep they nest (16 MiB and 256 unless
// set; 0 leaves a bound as it is). Past it the rest of the expansion is
// left out, with a fault line naming the macro.
void pp_set_expansion_budget(size_t bytes, int depth);
void pp_expansion_budget(size_t *bytes, int *depth);

// Known places where the grammar is expected to fail.
int known_errors_find(int line, const char *file);

// Preprocessor pieces reachable from tests.
long pp_evaluate(const char *expression);  // "#if" value against the macro table
void pp_reset();                            // macros, conditional stack, evaluator
int ifdef_index_index();
int ifdef_index_state();
void pp_define_text(const char *name, const char *body);  // as NAME=VALUE

// Called with the shape of every expression statement (for diagnostics).
using ExprTrace = void (*)(const char *shape);
extern ExprTrace expr_trace;

// The builder that fills the program database.
#include "symbuilder.h"
