// The parse driver: turns the project's source list into parse runs. Every
// file of a listed directory whose extension is a source extension is one
// module (a top file); for each the driver sets the preprocessor's tables
// up, registers the module with the builder, predefines the standard and
// project macros, runs the grammar and tears the per-file state down again.
#pragma once

#include "parser.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class StrList;
class PSymbol;

// Where the driver's progress texts go (the engine sends each as an
// "information" notification and waits for its release). Without a sink
// they are dropped.
using ParseInfoSink = void (*)(const char *text);

class SymParser {
public:
    explicit SymParser(void *program = nullptr);
    ~SymParser();
    SymParser(const SymParser &) = delete;
    SymParser &operator=(const SymParser &) = delete;

    // Parses every qualifying file of each directory in list order; 1 when
    // every directory has been processed. `macros` alternates name and
    // value items; `options` holds the option letters.
    int parse(StrList *directories, ParseBuilder *builder, StrList *macros, const char *options, int cache_limit);
    void process_dir(const char *directory);
    // 1 when the name qualifies; sets or clears the C-linkage flag.
    int file_to_be_processed(const char *name);
    // Formats a progress text and hands it to the sink unchanged.
    void info(const char *format, ...) __attribute__((format(printf, 2, 3)));

    int debug() const { return (flags & SYMP_DEBUG) != 0; }
    int verbose() const { return (flags & SYMP_VERBOSE) != 0; }
    int stop_on_first_error() const { return (flags & SYMP_STOP_ON_FIRST_ERROR) != 0; }
    int no_call_referencing() const { return (flags & SYMP_NO_CALL_REFERENCING) != 0; }
    int file_caching() const { return (flags & SYMP_FILE_CACHING) != 0; }
    int macro_checking() const { return (flags & SYMP_MACRO_CHECKING) != 0; }
    int full() const { return (flags & SYMP_FULL) != 0; }
    int sdiagnostic() const { return (flags & SYMP_SDIAGNOSTIC) != 0; }
    int tdiagnostic() const { return (flags & SYMP_TDIAGNOSTIC) != 0; }
    int includer_on() const { return (flags & SYMP_INCLUDER) != 0; }
    int syntax_checking() const { return (flags & SYMP_SYNTAX_CHECKING) != 0; }
    int clinkage() const { return (flags & SYMP_CLINKAGE) != 0; }
    void set_clinkage(int on);

    ParseBuilder *builder = nullptr;
    StrList *macros = nullptr;
    std::vector<std::pair<std::string, std::string>> macro_pairs;  // from `macros`
    uint64_t load_number = 0;  // of the last parse: its macro_pairs stay while it runs
    // The headers the last parse found nowhere (a system's the project does
    // not read, a missing file), in the order met, each once: the engine
    // tells them in one line when the load ends; the fault log has each.
    std::vector<std::string> not_found;
    int flags = 0;
    char info_buffer[4096];
    int cache_limit = 0;
    int top_files = 0;  // read by the last parse so far
    int top_files_unopened = 0;  // of those, the ones that could not be opened
    // The load's folders that could not be opened, in the order given.
    std::vector<std::string> dirs_not_read;
    void *program;

    // The engine's extension lists (compared exactly, case included) and
    // where progress texts go; set by the engine before a load.
    static const StrList *source_extensions;
    static const StrList *clinkage_extensions;
    static ParseInfoSink info_sink;
    // Told each top file's path as its parse begins, at once (progress
    // texts may wait): the engine keeps it where the navigator finds it
    // if the engine dies reading it.
    static ParseInfoSink reading_sink;
    // Top files the load does not read, by the path the progress text
    // names ("<directory>/<name>"): the navigator leaves out the file an
    // engine before this one died reading, so the project opens without it.
    static std::set<std::string> left_out;
    // The engine's call-reference setting, handed to the builder when a
    // parse starts (-1: none given, the builder keeps its own).
    static int call_references;
};

// Whether a path (absolute) is a file the running load reads as a top file
// later: its directory is still to be read and its extension is a source
// extension. False outside a load and in one without the header cache.
bool top_file_to_come(const char *path);

// The running driver, for the grammar's actions and the scanner.
extern SymParser *symparser;
// The directory of the current top file.
extern const char *default_directory;

// One top file between PPinit and PPreset; doparse's result (0).
int quarnskim(const char *directory, const char *path, SymParser *parser);
void quarnclose();
int doparse(const char *directory, const char *path);
// Whether the file is read as C++ (cplusplusmodule), by its name; false
// when the name has no extension.
bool file_type_language(const char *path);

// Line numbers and totals.
int lineno();
void set_lineno(int line);
void total_lines_init();
void total_lines_add(int n);
int total_lines();
int running_total();

// Per-top-file tables.
void PPinit();
void PPreset();
void PPclose();

// Class variables: names of variables of a class type, so a call through
// one can be attributed to the class's member function. The local table
// lives for one function body; the global one for one top file.
void ClassVars_create();
void ClassVars_add(const char *name, const char *class_name);
PSymbol *ClassVars_find(const char *name);
void ClassVars_delete();
// Takes a local of a block ended out of the table, so a later one of the
// name is entered.
void ClassVars_remove(const char *name);
void GlobClassVars_add(const char *name, const char *class_name);
// The same without telling the symbol cache (a replay).
void GlobClassVars_enter(const char *name, const char *class_name);
// A kept class variable (its owner frees it once no table links it), and
// its entry in the global table: a replay links the same copy into the
// table of each top file that replays its header.
std::unique_ptr<PSymbol> GlobClassVars_make(const char *name, const char *class_name);
void GlobClassVars_link(PSymbol *kept);
PSymbol *GlobClassVars_find(const char *name);
// The class name a class variable stands for.
const char *classvar_class(const PSymbol *symbol);
