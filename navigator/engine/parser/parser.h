// The C and C++ source parser: scanner with its own preprocessor, LALR
// grammar and the actions that hand declarations and calls to a symbol
// builder. State lives in globals; one file is parsed at a time.
#pragma once

#include <string>
#include <vector>

class SSpace;

// What the parse actions tell about a source file. Handles are opaque to the
// parser: whatever the builder returns for a class is handed back to it.
class SymBuilder {
public:
    virtual ~SymBuilder() = default;
    virtual void *addClassDecl(const char *name, int line, int anonymous) = 0;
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
    virtual void addConstSym(const char *name, const char *value, int line, void *cls) = 0;
    virtual void addEnumSym(const char *name, const char *value, int line, void *cls) = 0;
    virtual void addMacroSym(const char *name, const char *value, int line, void *cls) = 0;
    virtual void changeClassName(void *cls, const char *new_name) = 0;
    virtual void *seekClass(const char *name) = 0;
    // 1 and the member's class name in *type when the current function's
    // class has a data member of that name.
    virtual int seekCurrentDataMember(const char *name, const char **type) = 0;
    virtual const char *FunctionRetClass(void *function) = 0;
    // Whether calls and class variables are recorded at all.
    virtual bool callRefs() const { return true; }
};

// Parser option flags (letters of the engine's parsing option text).
enum ParserFlags {
    SYMP_DEBUG = 0x01,                 // d
    SYMP_SYNTAX_CHECK = 0x02,          // c: errors printed on standard error
    SYMP_FULL_DIAGNOSTICS = 0x04,      // f: errors logged as faults
    SYMP_STOP_ON_FIRST_ERROR = 0x08,   // s
    SYMP_VERBOSE = 0x10,               // v
    SYMP_MACRO_CHECK = 0x20,           // m
    SYMP_FILE_CACHE = 0x40,            // F
    SYMP_CLINKAGE = 0x80,              // l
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
extern SymBuilder *symbuilder;

int fulllex();
int fullparse();
int fullerror(const char *message);
int report_error(const char *message);
void lex_init(const char *file);
void start_lex_skip_state();
void back_to_main_lex_state();
int current_curly_depth();
SSpace &working_space();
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
bool input_push_text(const char *name, const std::string &text);
int input_depth();
const char *input_current_file();  // innermost named input, or nullptr

// Include search and the per-parse record of headers already read.
void include_set_paths(const std::vector<std::string> &dirs);
void include_reset();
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
int parse_file(const char *path, SymBuilder *builder, const ParseSetup &setup);
// The same set-up, then only the scanner (with its preprocessor) to the end;
// the number of tokens, or -1 when the file cannot be opened.
long scan_file(const char *path, const ParseSetup &setup);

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
