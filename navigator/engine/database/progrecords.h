// The program database: classes, their members and bases, functions with
// their call references, and source positions, as the symbol builder fills
// them from the parsed sources and the request handlers list them.
#pragma once

#include "ids.h"
#include "patterns.h"
#include "table.h"

#include "navbase/fault.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Obuff;
class Class;
class Function;

class Module;
class SourcePosition;

// A named group of classes the user forms; a class is in at most one.
class Cluster {
public:
    explicit Cluster(const char *name);
    ~Cluster();
    void format(Obuff *out) const;   // "%lx;%s;%d;"
    unsigned long id;
    std::string name;
    int active = 0;
};

class Classes;
class Clusters {
public:
    ~Clusters();
    Cluster *add(const char *name);   // nullptr when the name is taken
    Cluster *find(const std::string &name) const;
    // Every class of the cluster leaves it.
    void remove(Cluster *cluster, Classes *classes);
    void format(Obuff *out) const;
    const std::vector<Cluster *> &list() const { return listD; }

private:
    std::vector<Cluster *> listD;
};

// Macro, enumeration and constant symbols.
enum SymbolKind { SYM_ENUM = 0, SYM_CONST = 1, SYM_MACRO = 2 };
class Symbol {
public:
    Symbol(const char *name, const char *value, SymbolKind kind);
    ~Symbol();
    void format(Obuff *out) const;   // "%lx;%d;%s;%lx;"
    unsigned long id;
    std::string name, value;
    SymbolKind kind;
    Class *cls = nullptr;
    SourcePosition *position = nullptr;
};

// Symbols of one file or class, one list per kind in the order found.
struct SymbolLists {
    std::vector<Symbol *> of[3];
    void add(Symbol *s) { of[s->kind].push_back(s); }
    // The records of one kind ("*" takes all), no list end; false for an
    // unknown kind.
    bool list(Obuff *out, int kind, const char *pattern) const;
};

// One file the parser read: a module's own file or one it included.
class SourceFile {
public:
    explicit SourceFile(const char *name, Module *module = nullptr);
    ~SourceFile();
    // Opens the file for reading directly and along the source path, in the
    // order the priority switch gives; 1 when open.
    int open();
    int close();
    int open_check();
    // The path the file was last found under; looked up when not known.
    const std::string &fullname();
    // "%lx;%s;" with the full name, or the name when the file is not found.
    void format(Obuff *out);
    void add(Function *f) { functions.push_back(f); }

    unsigned long id;
    Module *module;
    std::string name;
    std::string search_name;
    std::string full_name;   // kept whole, however long
    FILE *stream = nullptr;
    std::vector<Function *> functions;
    SymbolLists symbols;
    // The file's symbols of one kind, no list end.
    void list_symbols(Obuff *out, int kind, const char *pattern) const;

private:
    bool open_via_source_path();
    bool open_default();
};

// Whether the source path is searched before the recorded name is opened.
extern int source_path_priority;

class SourcePosition {
public:
    SourcePosition(SourceFile *file, int line);
    ~SourcePosition();
    // "%lx;%d;": the file's id and the line; nothing when there is no file.
    void format(Obuff *out) const;
    unsigned long id;
    SourceFile *file;
    int line;
};

struct BaseClass {
    std::string name;
    Class *cls = nullptr;
    unsigned protection = 0;   // 0 public, 1 protected, 2 private
    int is_virtual = 0;
    long offset = -1;
};

class MemberVariable {
public:
    MemberVariable(const char *name, long offset, int protection);
    ~MemberVariable();
    unsigned long id;
    std::string name;
    long offset;
    int protection;
    std::string type_text;   // as the parser spelled it; not written
    SourcePosition *position = nullptr;
};

struct FunctionCallRef {
    Function *function;        // callee in a calls list, caller in a callers list
    SourcePosition *position;
};

enum FunctionFlags : uint32_t {
    FN_CONSTRUCTOR = 4,
    FN_DESTRUCTOR = 8,
    FN_STATINIT = 32,
    FN_VIRTUAL = 64,
    FN_EXCLUDED = 0x400,
    FN_STOP1 = 0x8000,
    FN_STOP2 = 0x10000,
    FN_COPY = 0x10000000,
};

class Function {
public:
    // `name` as the parser gives it: "f", "f(int)", "C::f(int)".
    explicit Function(const char *name);
    ~Function();
    const std::string &um_name() const { return umD; }
    const std::string &full_um_name() const { return fullD; }
    void format(Obuff *out) const;
    void list_function_calls(Obuff *out);
    void list_function_callers(Obuff *out);
    void add_copy(Function *other);
    bool excluded() const { return flags & FN_EXCLUDED; }

    unsigned long id;
    std::string name;        // before the first "("
    std::string arguments;   // from that "(" on
    std::string return_type;
    SourcePosition *declaration = nullptr;
    SourcePosition *implementation = nullptr;
    void *module = nullptr;
    Class *cls = nullptr;
    uint32_t flags = 0;
    int protection = 0;
    std::vector<FunctionCallRef> calls, callers;
    Function *next_copy = nullptr;
    char mark = '0';

private:
    std::string umD, fullD;
};

// One call: a reference in the caller's calls and one in the callee's callers.
void add_function_call(Function *caller, Function *callee, SourcePosition *where);

enum ClassFlags : uint32_t {
    CL_IGNORE = 1,
    CL_VIZO = 2,
    CL_STRUCT = 4,
    CL_GLOBAL = 16,
    CL_PLACEHOLDER = 128,
};

class Class {
public:
    Class(const char *name, long size);
    ~Class();
    void add_baseclass(const BaseClass &base) { bases.push_back(base); }
    bool add_member_variable(MemberVariable *member);
    bool add_member_function(Function *function);

    MemberVariable *find_member_variable(const std::string &name) const;
    Function *find_member_function(const std::string &name) const;
    BaseClass *find_baseclass(const std::string &name, long offset, long *out);
    void set_derivation_level();

    // Writers.
    SourcePosition *format(Obuff *out) const;
    int print_hierarchy(Obuff *out) const;
    void format_data_members_list(Obuff *out) const;
    void format_data_members_RE_list(Obuff *out, const char *pattern) const;
    void format_member_functions_RE_list(Obuff *out, const char *pattern) const;
    // Own and (when inherited) base members, each name and argument list once.
    void format_member_functions_list(Obuff *out, int inherited) const;

    bool included() const { return !(flags & CL_IGNORE); }

    unsigned long id;
    SourcePosition *definition = nullptr;
    unsigned counters[4] = {0, 0, 0, 0};
    std::string name;
    uint32_t flags = 0;
    int derivation_level = -1;
    int containment_level = -1;
    long size, non_virtual_size = -1, base_size = -1;
    std::vector<BaseClass> bases;
    BucketTable<Function> member_functions;
    BucketTable<MemberVariable> members;
    Cluster *cluster = nullptr;
    int anonymous = 0;
    std::vector<std::unique_ptr<MemberVariable>> owned_members;
    SymbolLists symbols;
    // The class's symbols of one kind, then "0".
    void list_symbols(Obuff *out, int kind, const char *pattern) const;
};

class Classes {
public:
    explicit Classes(unsigned buckets = 1024);   // the engine table, with "[Global]"
    Classes(int temporary_buckets, bool);          // a temporary table
    ~Classes();
    Class *global_class = nullptr;
    // Makes and inserts a class; an existing class of that name is returned.
    Class *add(const char *name);
    bool insert(Class *cls) { return tableD.insert(cls); }
    Class *find(const std::string &name) const { return tableD.seek(name); }
    template <class F> void walk(F visit) const { tableD.walk(visit); }

    bool visible(const Class *c) const;
    void format_excluded(Obuff *out, int mode) const;
    void list_RE_matches(Obuff *out, const char *pattern) const;
    void set_derivation_levels();
    void print_hierarchy(Obuff *out);
    void print_limited_hierarchy(const char *name, Obuff *out);

    void exclude_regexp(const char *pattern);
    void include_regexp(const char *pattern);
    void limit(const std::vector<std::string> &ids, int exclude);
    int break_regexps(const std::vector<std::string> &ids);
    void ids_to_names(const std::vector<std::string> &ids, std::vector<std::string> *names) const;
    bool filtered() const;
    void clean();
    void de_ignore();
    void store(FILE *file) const;
    void retrieve(FILE *file);
    void reinitialise();
    void set_cluster(const std::vector<std::string> &ids, Cluster *cluster, int add);
    // "%lx;" for each class of the cluster in table order, then "0".
    void format_cluster_classes(Obuff *out, const Cluster *cluster) const;

    MRegExps patterns;
    uint32_t flags = 0;   // 1 structs switch, 2 levels computed

private:
    BucketTable<Class> tableD;
    bool ownsD;
};

class FlookUp {
public:
    explicit FlookUp(unsigned buckets = 4096);
    ~FlookUp();
    // Makes the record; an equal one (name and arguments) already in the
    // table is returned instead.
    Function *add(const char *name, Class *cls);
    bool insert(Function *f) { return tableD.insert(f); }
    Function *find(const std::string &name, const std::string &arguments) const;
    Function *find_name(const std::string &name) const { return tableD.seek(name); }
    template <class F> void walk(F visit) const { tableD.walk(visit); }

    void list(Obuff *out, const char *pattern) const;
    void list_RE_matches(Obuff *out, const char *pattern) const;
    long count(const char *pattern) const;
    void list_excluded(Obuff *out, int mode) const;

    bool filtered() const;
    bool global_filtered() const;
    void exclude_ordinary(int on);
    void exclude_regexp(const char *pattern);
    void include_regexp(const char *pattern);
    void limit(const std::vector<std::string> &ids, int exclude);
    int break_regexps(const std::vector<std::string> &ids);
    void clean();
    void de_ignore();
    void store(FILE *file) const;
    void retrieve(FILE *file);

    MRegExps patterns;

private:
    BucketTable<Function> tableD;
    std::vector<std::unique_ptr<Function>> ownedD;
};

// One table's section of the filter database: the start line, its
// patterns, the patterns' end line, then names of records excluded one by
// one, then the end line. Reading also takes the older form without a
// pattern part (`old_start`), and a section cut short is applied as far as
// it goes.
struct FdbSection {
    const char *start, *old_start, *patterns_end, *end;
};
template <class F> void store_fdb_section(FILE *file, const FdbSection &s, const MRegExps &patterns, F names)
{
    fprintf(file, "%s\n", s.start);
    patterns.store(file);
    fprintf(file, "%s\n", s.patterns_end);
    names([file](const std::string &name) { fprintf(file, "%s\n", name.c_str()); });
    fprintf(file, "%s\n", s.end);
}
void retrieve_fdb_section(FILE *file, const FdbSection &s, const std::function<void(const std::string &)> &pattern,
                          const std::function<void(const std::string &)> &name);

enum ModuleFlags : uint32_t {
    MOD_EXCLUDED = 0x2,
    MOD_PLACEHOLDER = 0x8,
};

class Module {
public:
    explicit Module(const char *name);
    ~Module();
    void format(Obuff *out) const;
    void format_files_matching_RE(Obuff *out, const char *pattern) const;
    void list_functions_matching_RE(Obuff *out, const char *pattern) const;
    void list_symbols(Obuff *out, int kind, const char *pattern) const;
    bool excluded() const { return flags & MOD_EXCLUDED; }

    unsigned long id;
    std::string name;
    uint32_t flags = 0;
    std::vector<SourceFile *> files;   // its own file first, then those entered
};

// The module list (creation order) and the module table with the module
// exclusion patterns.
class MlookUp {
public:
    explicit MlookUp(unsigned buckets = 256);
    ~MlookUp();
    // A new module in the list and the table; nullptr when the name is taken.
    Module *add(const char *name);
    Module *find(const std::string &name) const { return tableD.seek(name); }
    const std::vector<Module *> &modules() const { return listD; }

    void list_RE_matches(Obuff *out, const char *pattern) const;
    void list(Obuff *out, int mode) const;
    void limit(const std::vector<std::string> &ids, int exclude);
    void exclude_regexp(const char *pattern);
    void include_regexp(const char *pattern);
    int break_regexps(const std::vector<std::string> &ids);
    bool filtered() const;
    void clean();
    void store(FILE *file) const;
    void retrieve(FILE *file);

    MRegExps patterns;

private:
    BucketTable<Module> tableD;
    std::vector<Module *> listD;
};

// The table of every source file, keyed by name.
class SFlookUp {
public:
    SFlookUp() : tableD(4096, key, same) {}
    ~SFlookUp();
    // The record of that name, made (and given to `module`) when new.
    SourceFile *add(const char *name, Module *module);
    SourceFile *find(const std::string &name) const { return tableD.seek(name); }
    void list(Obuff *out, const char *pattern) const;

private:
    static const std::string &key(const SourceFile *f) { return f->name; }
    static bool same(const SourceFile *a, const SourceFile *b) { return a->name == b->name; }
    BucketTable<SourceFile> tableD;
};

// Calls `apply` with the live record of each id text of that kind; any other
// text is skipped with a fault line of `unit`.
template <class T, class F>
void for_each_id(const std::vector<std::string> &ids, RecordKind kind, const char *unit, F apply)
{
    for (const std::string &item : ids) {
        if (T *record = recordids::find_as<T>(item.c_str(), kind))
            apply(record);
        else
            report_fault(unit, __LINE__, "Unable to translate %s", item.c_str());
    }
}

// Reads one filter-database line into `line` without its line end; false
// at end of file.
bool read_fdb_line(FILE *file, std::string *line);
// Splits "a;b;c" items.
std::vector<std::string> split_items(const char *text, char separator = ';');
