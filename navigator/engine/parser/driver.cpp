// Per-file set-up of one parse: a fresh symbol table with the predefined
// macros, the scanner on the file, brace depth 0 and no open class, so that
// one unbalanced file cannot change how the files after it are read.
#include "actions.h"
#include "parser.h"
#include "includer.h"
#include "pp.h"
#include "symcache.h"
#include "sspace.h"
#include "symtab.h"

#include "symparser.h"

#include <navbase/fault.h>
#include <navbase/pathlist.h>
#include <navbase/strlist.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <malloc.h>
#include <sys/stat.h>
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

int parser_flags_from_letters(const char *letters)
{
    static const struct {
        char letter;
        int flag;
    } table[] = {
        {'d', SYMP_DEBUG},   {'v', SYMP_VERBOSE},          {'s', SYMP_STOP_ON_FIRST_ERROR}, {'c', SYMP_NO_CALL_REFERENCING},
        {'C', SYMP_FILE_CACHING}, {'M', SYMP_MACRO_CHECKING}, {'f', SYMP_FULL},             {'S', SYMP_SDIAGNOSTIC},
        {'T', SYMP_TDIAGNOSTIC}, {'I', SYMP_INCLUDER},     {'X', SYMP_SYNTAX_CHECKING},
    };
    int flags = 0;
    for (const char *p = letters ? letters : ""; *p; ++p)
        for (const auto &t : table)
            if (*p == t.letter)
                flags |= t.flag;
    return flags;
}

namespace {

// The extension of a path: the text after its last ".", or null.
const char *extension(const char *path)
{
    const char *slash = strrchr(path, '/');
    const char *dot = strrchr(path, '.');
    return dot && (!slash || dot > slash) ? dot + 1 : nullptr;
}

int running_total_count = 0;
int total_lines_count = 0;

std::unique_ptr<PSymbols> globclassvars, classvars;

// The project's macros made for the macros given (see enter_project_macros).
std::vector<std::pair<std::string, std::string>> project_pairs;
// The load whose list `project_pairs` is (0 none): every top file of a
// load gives the same list, compared once a load rather than pair by pair
// for each of its top files.
uint64_t project_pairs_load = 0;
std::vector<std::unique_ptr<PPDefine>> project_macros;
std::vector<unsigned> project_hashes;  // their names' hashes, in order
// The predefined macros, kept entries too: "__cplusplus" and "__STDC__",
// both "1" (a C file has no "__cplusplus").
std::unique_ptr<PPDefine> predefined_cplusplus, predefined_stdc;
// The predefined macros a top file has, as bits.
constexpr int kPredefinedCplusplus = 1, kPredefinedStdc = 2;
// What the scanner's table keeps as its layer (see PSymbols::keep_layer):
// -1 nothing, else the predefined macros in it beside the project's.
int layer_predefined = -1;
// The cache's texts those entries name (symcache_texts_cleared).
uint32_t made_in_texts = 0;

}  // namespace

const char *default_directory = "";
static std::string default_directory_text;

int lineno() { return line_count; }
void set_lineno(int line) { line_count = line; }
void total_lines_init() { total_lines_count = 0; }
void total_lines_add(int n)
{
    total_lines_count += n;
    running_total_count += n;
}
int total_lines() { return total_lines_count; }
int running_total() { return running_total_count; }

bool file_type_language(const char *path)
{
    cplusplusmodule = 0;
    const char *ext = extension(path);
    if (!ext)
        return false;
    // A header is read as C++ too: C++ projects write their classes in
    // ".h" files, and a header parsed first on its own, as C, loses every
    // class and namespace it holds. Files the user marks as of C linkage
    // stay C.
    static const char *const cplusplus[] = {"cpp", "CPP", "cc", "CC", "cxx", "C", "CXX",
                                            "h", "H", "hh", "hpp", "hxx"};
    for (const char *e : cplusplus)
        if (!strcmp(ext, e))
            cplusplusmodule = 1;
    if (parser_flags & SYMP_CLINKAGE)
        cplusplusmodule = 0;
    return true;
}

void pp_reset()
{
    psymbols().clear();
    while (ifdef_index_index() > 0)
        pp_endif();
    in_elif = 0;
}

void PPinit()
{
    working_space().reset();
    globclassvars = std::make_unique<PSymbols>();
}

void PPreset()
{
    if (parser_flags & SYMP_SDIAGNOSTIC)
        printf("\n\n******** Symbols: %d ******\n\n", psymbols().count());
    psymbols().clear();
    globclassvars.reset();
    classvars.reset();
}

void PPclose()
{
    psymbols().clear();
    psymbols().drop_layer();
    layer_predefined = -1;
    project_macros.clear();
    project_hashes.clear();
    project_pairs.clear();
    project_pairs_load = 0;
    predefined_cplusplus.reset();
    predefined_stdc.reset();
    symcache_clear();
    globclassvars.reset();
    classvars.reset();
}

// Class variables are class-kind symbols whose value is the class's name.
struct PClassVar : PSymbol {
    PClassVar(const char *n, const char *c) : PSymbol(n), class_name(c) {}
    int kind() const override { return PSYM_CLASSVAR; }
    PSymbol *clone() const override { return new PClassVar(*this); }
    std::string class_name;
};

void ClassVars_create() {}
void ClassVars_add(const char *name, const char *class_name)
{
    if (!classvars)
        classvars = std::make_unique<PSymbols>();
    classvars->add(new PClassVar(name, class_name));
}
PSymbol *ClassVars_find(const char *name) { return classvars ? classvars->find(name) : nullptr; }
void ClassVars_delete() { classvars.reset(); }
void ClassVars_remove(const char *name)
{
    if (PSymbol *s = ClassVars_find(name))
        classvars->remove(s);
}
void GlobClassVars_add(const char *name, const char *class_name)
{
    symcache_class_var(name, class_name);
    GlobClassVars_enter(name, class_name);
}
void GlobClassVars_enter(const char *name, const char *class_name)
{
    if (!globclassvars)
        globclassvars = std::make_unique<PSymbols>();
    globclassvars->add(new PClassVar(name, class_name));
}
std::unique_ptr<PSymbol> GlobClassVars_make(const char *name, const char *class_name)
{
    auto v = std::make_unique<PClassVar>(name, class_name);
    v->kept = true;
    return v;
}
void GlobClassVars_link(PSymbol *kept)
{
    if (!globclassvars)
        globclassvars = std::make_unique<PSymbols>();
    globclassvars->add(kept);
}
PSymbol *GlobClassVars_find(const char *name) { return globclassvars ? globclassvars->find(name) : nullptr; }
const char *classvar_class(const PSymbol *symbol)
{
    auto *v = dynamic_cast<const PClassVar *>(symbol);
    return v ? v->class_name.c_str() : nullptr;
}


// A macro of the given body as a kept entry, its name marked as a macro's
// once: the symbol cache's texts are cleared with the entries, when a load
// ends. Nothing is recorded for the navigator.
static PPDefine *kept_macro(const char *name, const char *value)
{
    ParseBuilder *builder = symbuilder;
    symbuilder = nullptr;
    PPD_init(name, 0);
    PPDParts_add_identifier(value);
    PPDefine *d = PPD_take();
    symbuilder = builder;
    if (d) {
        d->kept = true;
        psym_macro_entering(d);
    }
    return d;
}

// The predefined and the project's macros, made once for the macros given
// and entered for each top file: a project has hundreds (the compiler's
// own, its settings'), made anew for each of a load's thousands of files
// they cost a fifth of a load. Kept entries: the table links them and never
// deletes them, and keeps them as its layer, put back after each clear
// rather than entered again one by one (445 macros for each of Qt's 679
// example files).
static void enter_project_macros(const std::vector<std::pair<std::string, std::string>> &macros, uint64_t load,
                                 int predefined)
{
    // Entries made before the cache's texts were last cleared name texts
    // that are gone: made anew.
    if (made_in_texts != symcache_texts_cleared()) {
        project_pairs.clear();
        project_pairs_load = 0;
        project_macros.clear();
        predefined_cplusplus.reset();
        predefined_stdc.reset();
        psymbols().drop_layer();
        layer_predefined = -1;
        made_in_texts = symcache_texts_cleared();
    }
    if ((load == 0 || load != project_pairs_load) && macros != project_pairs) {
        psymbols().drop_layer();
        layer_predefined = -1;
        project_macros.clear();
        project_hashes.clear();
        project_pairs = macros;
        for (const auto &[name, value] : macros)
            if (PPDefine *d = kept_macro(name.c_str(), value.c_str()))
                project_macros.emplace_back(d);
    }
    project_pairs_load = load;
    if (!predefined_stdc) {
        psymbols().drop_layer();
        layer_predefined = -1;
        predefined_cplusplus.reset(kept_macro("__cplusplus", "1"));
        predefined_stdc.reset(kept_macro("__STDC__", "1"));
    }
    if (layer_predefined == predefined && psymbols().put_layer_back())
        return;
    // The first definition of a name stays: a project macro cannot replace
    // "__STDC__" or "__cplusplus". Linked by their hashes, kept beside
    // them: the entries themselves are not read again.
    if (project_hashes.size() != project_macros.size()) {
        project_hashes.clear();
        for (const auto &d : project_macros)
            project_hashes.push_back(d->name.hash());
    }
    if (predefined & kPredefinedCplusplus)
        psymbols().add_kept(predefined_cplusplus.get(), predefined_cplusplus->name.hash());
    if (predefined & kPredefinedStdc)
        psymbols().add_kept(predefined_stdc.get(), predefined_stdc->name.hash());
    for (size_t i = 0; i < project_macros.size(); ++i)
        psymbols().add_kept(project_macros[i].get(), project_hashes[i]);
    layer_predefined = psymbols().keep_layer() ? predefined : -1;
}

// The common set-up of a top file: clean scanner and preprocessor state,
// the file on the input stack as the builder's module, the predefined and
// project macros (pairs of name and value).
// `load`: the number of the load the macros are of (0: none, compared).
static bool begin_file(const char *path, const char *directory, ParseBuilder *builder, int flags, int cplusplus,
                       const std::vector<std::pair<std::string, std::string>> &macros, uint64_t load = 0)
{
    include_reset();
    pp_reset();
    pa_reset();
    PPinit();
    symcache_set_resolver(include_search);
    default_directory_text = directory ? directory : "";
    default_directory = default_directory_text.c_str();
    symbuilder = builder;
    parser_flags = flags;
    curly_depth = 0;
    error_curly_depth = 0;
    // Read before its module is made: a file that cannot be read records
    // nothing (it was opened once to see that, and once more to read it).
    FileText text;
    if (!input_read_file(path, &text))
        return false;
    void *source = builder ? builder->addModule(path, default_directory) : nullptr;
    input_push_read(path, text);
    input_set_top(symcache_top(), source);
    if (parser_flags & SYMP_TDIAGNOSTIC) {
        time_t now = time(nullptr);
        printf("\nSTARTING @ %s", ctime(&now));
    }
    // A file of a given language has "__cplusplus" either way; one told
    // by its name only as C++, and a name without an extension neither
    // "__cplusplus" nor "__STDC__".
    int predefined = kPredefinedCplusplus | kPredefinedStdc;
    if (cplusplus >= 0) {
        cplusplusmodule = cplusplus;
    } else if (file_type_language(path)) {
        predefined = (cplusplusmodule ? kPredefinedCplusplus : 0) | kPredefinedStdc;
    } else {
        predefined = 0;
    }
    line_count = 1;
    total_lines_init();
    enter_project_macros(macros, load, predefined);
    // After the project's macros: they are no effect of the file's reading.
    symcache_top_opened();
    lex_init(path);
    return true;
}

// After a top file: the times and sizes asked for, and every input closed.
static void end_file(const char *path, ParseBuilder *builder)
{
    // The top file's own lines count once its input closes.
    if (input_depth() > 0)
        total_lines_add(line_count);
    if (parser_flags & SYMP_TDIAGNOSTIC) {
        time_t now = time(nullptr);
        printf("\nFILE: %s lines %d total %d time %s", path, total_lines(), running_total(), ctime(&now));
    }
    if (parser_flags & SYMP_SDIAGNOSTIC)
        printf("\n++++++++ SSpace Max: %d ++++++\n", working_space().high_water());
    include_reset();
    if (builder)
        builder->flush();
    parser_faults_flush();
}

static std::vector<std::pair<std::string, std::string>> macro_pairs(const std::vector<std::string> &items)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const std::string &m : items) {
        size_t eq = m.rfind('=');
        if (eq == std::string::npos)
            pairs.emplace_back(m, "1");
        else
            pairs.emplace_back(m.substr(0, eq), m.substr(eq + 1));
    }
    return pairs;
}

static std::string directory_of(const char *path)
{
    std::string p = path;
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? std::string(".") : p.substr(0, slash);
}

// The grammar over one top file. Whatever fails inside the parse of a
// file (the scanner's own failures are taken in the file they happen in)
// ends that top file's parse with a fault line: the load goes on with the
// next one.
// The grammar is run again after the end of a header included at file
// scope and after a parse that gave up before the top file's end (nesting
// past the grammar's stack): the rest of the top file is read on.
static int guarded_parse(const char *path)
{
    int r = 0;
    try {
        for (;;) {
            r = std::max(r, fullparse());
            if (input_top_ended() || input_depth() == 0)
                break;
            pa_reset();
        }
    } catch (const std::exception &e) {
        const char *file = input_current_file();
        parser_fault(__FILE__, __LINE__, "%s line %d: %s: the parse of %s stops there", file ? file : path,
                     line_count, e.what(), path);
        r = 2;
    }
    return r;
}

int parse_file(const char *path, ParseBuilder *builder, const ParseSetup &setup)
{
    // The include index over the source directories, with the top file's
    // own directory laid over it while the file is parsed.
    std::unique_ptr<Includer> index;
    if (!setup.source_dirs.empty()) {
        index = std::make_unique<Includer>();
        index->process_path(setup.source_dirs);
        std::string p = path;
        size_t slash = p.rfind('/');
        if (slash != std::string::npos)
            index->add_override_dir(p.substr(0, slash));
        includer = index.get();
    }
    struct Unset {
        ~Unset() { includer = nullptr; }
    } unset;
    // As the driver does, the top file's directory is searched first.
    std::string dir = directory_of(path);
    std::vector<std::string> search = setup.include_dirs;
    if (!index)
        search.insert(search.begin(), dir);
    include_set_paths(search);
    pa_new_run();
    symcache_begin_top(path);
    if (!begin_file(path, dir.c_str(), builder, setup.flags, setup.cplusplus, macro_pairs(setup.macros))) {
        include_reset();
        symcache_end_top(setup.cache_limit);
        return -1;
    }
    int r = guarded_parse(path);
    end_file(path, builder);
    symcache_end_top(setup.cache_limit);
    symbuilder = nullptr;
    return r;
}

long scan_file(const char *path, const ParseSetup &setup)
{
    include_set_paths(setup.include_dirs);
    symcache_begin_top(path);
    long tokens = -1;
    std::string dir = directory_of(path);
    if (begin_file(path, dir.c_str(), nullptr, setup.flags, setup.cplusplus, macro_pairs(setup.macros))) {
        tokens = 0;
        for (;;) {
            int t = fulllex();
            if (t > 0)
                ++tokens;
            else if (input_top_ended() || input_depth() == 0)
                break;
        }
    }
    include_reset();
    symcache_end_top(setup.cache_limit);
    return tokens;
}

/* ---- the parse driver ---- */

SymParser *symparser = nullptr;
const StrList *SymParser::source_extensions = nullptr;
const StrList *SymParser::clinkage_extensions = nullptr;
ParseInfoSink SymParser::info_sink = nullptr;
ParseInfoSink SymParser::reading_sink = nullptr;
std::set<std::string> SymParser::left_out;
int SymParser::call_references = -1;

namespace {
// The directories the running load reads later, the one being read too
// (empty outside a load and without the header cache).
std::set<std::string> dirs_to_come;

// Progress texts of the cache and the include handling go the same way as
// the driver's own while a load runs.
void to_sink(const char *text)
{
    if (SymParser::info_sink)
        SymParser::info_sink(text);
}

bool list_has(const StrList *list, const char *item)
{
    if (!list)
        return false;
    for (Dll_item_s *i = dll_first(list->head()); i != list->head(); i = dll_next(i))
        if (i->data && !strcmp(static_cast<const char *>(i->data), item))
            return true;
    return false;
}
}  // namespace

bool top_file_to_come(const char *path)
{
    const char *slash = path ? strrchr(path, '/') : nullptr;
    if (!slash || dirs_to_come.empty() || !dirs_to_come.count(std::string(path, slash)) ||
        SymParser::left_out.count(path))
        return false;
    const char *dot = strrchr(slash, '.');
    return dot && list_has(SymParser::source_extensions, dot + 1);
}

SymParser::SymParser(void *prog) : program(prog) { info_buffer[0] = 0; }
SymParser::~SymParser()
{
    if (symparser == this)
        symparser = nullptr;
}

void SymParser::set_clinkage(int on)
{
    if (on)
        flags |= SYMP_CLINKAGE;
    else
        flags &= ~SYMP_CLINKAGE;
}

void SymParser::info(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(info_buffer, sizeof info_buffer, format, ap);
    va_end(ap);
    if (n >= int(sizeof info_buffer))
        parser_fault(__FILE__, __LINE__, "progress text of %d characters cut at %d", n, int(sizeof info_buffer) - 1);
    // Sent as formatted: a percent sign in a file name is not read again.
    to_sink(info_buffer);
}

int SymParser::file_to_be_processed(const char *name)
{
    if (!name || !strcmp(name, ".") || !strcmp(name, ".."))
        return 0;
    const char *dot = strrchr(name, '.');
    if (!dot)
        return 0;
    const char *ext = dot + 1;
    set_clinkage(list_has(clinkage_extensions, ext));
    return list_has(source_extensions, ext) ? 1 : 0;
}

namespace {
// Whether the directory is one of the search path's or under one.
bool on_search_path(std::string_view directory)
{
    StrList *sp = vizo_source_path();
    for (Dll_item_s *i = sp ? dll_first(sp->head()) : nullptr; i && i != sp->head(); i = dll_next(i)) {
        std::string_view dir = i->data ? static_cast<const char *>(i->data) : "";
        while (dir.size() > 1 && dir.back() == '/')
            dir.remove_suffix(1);
        if (dir.empty())
            continue;
        if (directory.substr(0, dir.size()) == dir &&
            (directory.size() == dir.size() || directory[dir.size()] == '/' || dir == "/"))
            return true;
    }
    return false;
}
}  // namespace

void SymParser::process_dir(const char *directory)
{
    DIR *d = opendir(directory);
    if (!d) {
        dirs_not_read.push_back(directory);
        return;
    }
    // The directory's own headers are found first while its files are parsed.
    StrItem *front = nullptr;
    if (includer) {
        includer->add_override_dir(directory);
    } else {
        if (!vizo_source_path())
            set_vizo_source_path("");
        front = new StrItem(directory);
        vizo_source_path()->insert(front);
    }
    while (struct dirent *e = readdir(d)) {
        if (!file_to_be_processed(e->d_name))
            continue;
        std::string path = std::string(directory) + "/" + e->d_name;
        if (left_out.count(path))
            continue;
        info(" parsing %s", path.c_str());
        if (reading_sink)
            reading_sink(path.c_str());
        quarnskim(directory, path.c_str(), this);
    }
    if (includer) {
        includer->remove_override_dir();
    } else if (front) {
        dll_remove(front);
        delete front;
        // Its headers are found from elsewhere only through the search
        // path (kept then) or by a path through a later file's directory.
        // Under the includer's index every header is found by its name
        // alone, from anywhere: kept too.
        if (!on_search_path(directory))
            symcache_leave_directory(directory);
    }
    closedir(d);
}

// A load's directory or include path as the absolute path it names from
// the engine's working directory. The builder keeps a file under the
// directory of the top file being read unless its name is absolute, so a
// relative path recorded a file once per directory that met it (each
// header's own name was "parser/parser/x.h", "ui/parser/x.h" and so on),
// and no reading of a header was ever a known one. Absolute paths are kept
// as they are written; in a relative one "." and empty parts go and a
// leading ".." leaves the working directory, which is a real one; a ".."
// after a name may follow a link and stays.
static std::string load_path(const char *path, const std::string &cwd)
{
    if (!path || !*path || *path == '/' || cwd.empty())
        return path ? path : "";
    std::vector<std::string> parts;
    for (size_t at = 1; at < cwd.size();) {
        size_t end = cwd.find('/', at);
        if (end == std::string::npos)
            end = cwd.size();
        parts.push_back(cwd.substr(at, end - at));
        at = end + 1;
    }
    size_t root_parts = parts.size();
    for (const char *p = path; *p;) {
        const char *end = strchr(p, '/');
        std::string part = end ? std::string(p, end) : std::string(p);
        p = end ? end + 1 : p + part.size();
        if (part.empty() || part == ".")
            continue;
        if (part == ".." && parts.size() == root_parts && root_parts > 0) {
            parts.pop_back();
            --root_parts;
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (const std::string &part : parts)
        out += "/" + part;
    return out.empty() ? "/" : out;
}

static std::string working_directory()
{
    std::vector<char> b(4096);
    while (!getcwd(b.data(), b.size())) {
        if (errno != ERANGE)
            return std::string();
        b.resize(b.size() * 2);
    }
    return b.data();
}

int SymParser::parse(StrList *directories, ParseBuilder *b, StrList *m, const char *options, int limit)
{
    flags = parser_flags_from_letters(options);
    builder = b;
    macros = m;
    // The macro list's names and values in turn, once for the whole load.
    macro_pairs.clear();
    const char *name = nullptr;
    for (Dll_item_s *i = m ? dll_first(m->head()) : nullptr; i && i != m->head(); i = dll_next(i)) {
        const char *item = static_cast<const char *>(i->data);
        if (!name) {
            name = item ? item : "";
        } else {
            macro_pairs.emplace_back(name, item ? item : "");
            name = nullptr;
        }
    }
    static uint64_t loads = 0;
    load_number = ++loads;
    cache_limit = limit;
    if (b && verbose())
        b->set_verbose(1);
    if (b && call_references >= 0)
        b->set_call_references(call_references);
    symparser = this;
    InfoHook old_hook = info_hook;
    info_hook = to_sink;
    running_total_count = 0;
    top_files = 0;
    top_files_unopened = 0;
    dirs_not_read.clear();
    pa_new_run();
    token_filter_new_run();
    parser_new_load();
    include_set_paths({});
    // Every path of the load absolute before it starts (see load_path); the
    // source path the engine was given comes back when the load ends.
    const std::string cwd = working_directory();
    std::vector<std::string> given_path, load_dirs;
    bool relative = false;
    if (StrList *sp = vizo_source_path())
        for (Dll_item_s *i = dll_first(sp->head()); i != sp->head(); i = dll_next(i))
            if (i->data) {
                given_path.emplace_back(static_cast<const char *>(i->data));
                relative = relative || (given_path.back()[0] != '/' && !given_path.back().empty());
            }
    if (relative) {
        StrList absolute;
        for (const std::string &d : given_path)
            absolute.add(load_path(d.c_str(), cwd).c_str());
        set_vizo_source_path_from_list(&absolute);
    }
    for (Dll_item_s *i = directories ? dll_first(directories->head()) : nullptr; i && i != directories->head();
         i = dll_next(i))
        if (i->data && *static_cast<const char *>(i->data))
            load_dirs.push_back(load_path(static_cast<const char *>(i->data), cwd));
    std::unique_ptr<Includer> index;
    if (includer_on()) {
        index = std::make_unique<Includer>();
        std::vector<std::string> dirs;
        if (StrList *sp = vizo_source_path())
            for (Dll_item_s *i = dll_first(sp->head()); i != sp->head(); i = dll_next(i))
                if (i->data)
                    dirs.emplace_back(static_cast<const char *>(i->data));
        index->process_path(dirs);
        includer = index.get();
    }
    include_search_memo(true);
    // A directory listed twice (a tree and one of its folders, or one
    // folder written two ways) is read once: a second reading finds every
    // module there already and only parses each file again for nothing.
    std::set<std::pair<dev_t, ino_t>> read_dirs;
    dirs_to_come.clear();
    if (b && file_caching())
        dirs_to_come.insert(load_dirs.begin(), load_dirs.end());
    for (const std::string &d : load_dirs) {
        struct stat st;
        if (stat(d.c_str(), &st) == 0 && !read_dirs.insert({st.st_dev, st.st_ino}).second)
            continue;
        process_dir(d.c_str());
        dirs_to_come.erase(d);
    }
    dirs_to_come.clear();
    if (b)
        b->loadEnded();
    include_search_memo(false);
    not_found.clear();
    for (const auto &[name, includer] : symcache_take_not_found()) {
        parser_fault(__FILE__, __LINE__, "header %s not found (first included by %s): not read", name.c_str(),
                     includer.c_str());
        not_found.push_back(name);
    }
    if (relative) {
        StrList given;
        for (const std::string &d : given_path)
            given.add(d.c_str());
        set_vizo_source_path_from_list(&given);
    }
    includer = nullptr;
    quarnclose();
    info_hook = old_hook;
    return 1;
}

// A load's resident peak is its last moment, and the heap only grows
// under it: each top file's own working memory (its scanner's entries, the
// grammar's values, the builder's scratch) is freed at its end, and what a
// later allocation does not take back stays resident to the peak, the top
// of the heap above all. Trimming every few top files gives those pages
// back, so that later chunks there start untouched (Qt's widgets examples:
// 0.2-0.3 MB less at the peak for some 1,000 more page faults; trimming
// after every file gave no more for three times the faults).
constexpr int kTopFilesPerTrim = 16;

int quarnskim(const char *directory, const char *path, SymParser *parser)
{
    symparser = parser;
    symbuilder = parser->builder;
    int r = doparse(directory, path);
    PPreset();
    if (++parser->top_files % kTopFilesPerTrim == 0)
        malloc_trim(0);
    return r;
}

void quarnclose() { PPclose(); }

int doparse(const char *directory, const char *path)
{
    SymParser *p = symparser;
    symcache_begin_top(path);
    static const std::vector<std::pair<std::string, std::string>> none;
    int flags = p ? p->flags : 0;
    if (!begin_file(path, directory, p ? p->builder : nullptr, flags, -1, p ? p->macro_pairs : none,
                    p ? p->load_number : 0)) {
        if (p) {
            p->info("failed to open %s", path);
            ++p->top_files_unopened;
        }
        include_reset();
        symcache_end_top(p ? p->cache_limit : 0);
        return 0;
    }
    // A header recorded as an include before is recorded from its log of
    // that reading where reading it would make the same calls.
    if (p && p->builder && p->builder->topReplayReady() && symcache_replay_top()) {
        if (parser_flags & SYMP_VERBOSE)
            parser_info("   %s recorded from its reading as an include", path);
        p->builder->replayTop();
    } else
        guarded_parse(path);
    end_file(path, p ? p->builder : nullptr);
    symcache_end_top(p ? p->cache_limit : 0);
    return 0;
}
