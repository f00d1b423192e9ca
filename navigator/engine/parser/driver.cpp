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

#include <cstring>
#include <memory>
#include <string>

int parser_flags_from_letters(const char *letters)
{
    static const struct {
        char letter;
        int flag;
    } table[] = {
        {'d', SYMP_DEBUG},   {'c', SYMP_SYNTAX_CHECK}, {'f', SYMP_FULL_DIAGNOSTICS}, {'s', SYMP_STOP_ON_FIRST_ERROR},
        {'v', SYMP_VERBOSE}, {'m', SYMP_MACRO_CHECK},  {'F', SYMP_FILE_CACHE},       {'l', SYMP_CLINKAGE},
    };
    int flags = 0;
    for (const char *p = letters ? letters : ""; *p; ++p)
        for (const auto &t : table)
            if (*p == t.letter)
                flags |= t.flag;
    return flags;
}

static bool is_c_file(const char *path)
{
    const char *dot = strrchr(path, '.');
    return dot && (!strcmp(dot, ".c") || !strcmp(dot, ".h"));
}

void pp_reset()
{
    psymbols().clear();
    while (ifdef_index_index() > 0)
        pp_endif();
    in_elif = 0;
}

static bool begin_file(const char *path, SymBuilder *builder, const ParseSetup &setup)
{
    include_reset();
    pp_reset();
    pa_reset();
    working_space().reset();
    symbuilder = builder;
    parser_flags = setup.flags;
    curly_depth = 0;
    error_curly_depth = 0;
    cplusplusmodule = setup.cplusplus >= 0 ? setup.cplusplus : !is_c_file(path);
    include_set_paths(setup.include_dirs);

    // Predefined names are not recorded as the file's macros.
    symbuilder = nullptr;
    if (strrchr(path, '.'))
        pp_define_text("__STDC__", "1");
    if (cplusplusmodule)
        pp_define_text("__cplusplus", "1");
    for (const std::string &m : setup.macros) {
        size_t eq = m.find('=');
        std::string name = m.substr(0, eq);
        std::string value = eq == std::string::npos ? std::string() : m.substr(eq + 1);
        pp_define_text(name.c_str(), value.c_str());
    }
    symbuilder = builder;

    if (!input_push_file(path))
        return false;
    lex_init(path);
    return true;
}

int parse_file(const char *path, SymBuilder *builder, const ParseSetup &setup)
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
    symcache_begin_top(path);
    if (!begin_file(path, builder, setup)) {
        symcache_end_top(setup.cache_limit);
        return -1;
    }
    int r = fullparse();
    include_reset();
    symcache_end_top(setup.cache_limit);
    symbuilder = nullptr;
    return r;
}

long scan_file(const char *path, const ParseSetup &setup)
{
    symcache_begin_top(path);
    long tokens = -1;
    if (begin_file(path, nullptr, setup)) {
        tokens = 0;
        while (fulllex() > 0)
            ++tokens;
        include_reset();
    }
    symcache_end_top(setup.cache_limit);
    return tokens;
}
