#include "progdb.h"

#include "progrecords.h"

#include "control.h"
#include "engine.h"

#include "navbase/fault.h"
#include "navbase/gstring.h"
#include "navbase/strlist.h"

#include "symbuilder.h"
#include "symparser.h"

#include <cstring>

EXEinfos *exeinfos = nullptr;
EXEinfo *exeinfo = nullptr;

EXEinfos::EXEinfos() : macros(new StrList) {}
EXEinfos::~EXEinfos() { delete macros; }

void EXEinfos::set_macros(StrList *definitions)
{
    delete macros;
    macros = definitions ? definitions : new StrList;
}

StrList *EXEinfos::macro_pairs() const
{
    auto *pairs = new StrList;
    for (const char *d = macros->first_string(); d; d = macros->next_string()) {
        const char *eq = strrchr(d, '=');
        if (eq) {
            pairs->add(std::string(d, size_t(eq - d)).c_str());
            pairs->add(eq + 1);
        } else {
            pairs->add(d);
            pairs->add("1");
        }
    }
    return pairs;
}

// A list file may hold one directory a line: line breaks end items as ";"
// does, and items are kept whole however long, so that no directory is
// lost or cut in two.
std::unique_ptr<StrList> EXEinfos::source_items(const char *names)
{
    names = names ? names : "";
    std::string text;
    if (names[0] == '@') {
        FILE *f = fopen(names + 1, "r");
        if (!f) {
            report_fault("rdsym", __LINE__, "Unable to open %s", names + 1);
            return nullptr;
        }
        char chunk[4096];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
            text.append(chunk, n);
        fclose(f);
        for (char &c : text)
            if (c == '\n' || c == '\r')
                c = ';';
    } else {
        report_fault("rdsym", __LINE__, "names not a filename - %s", names);
        text = names;
    }
    return std::make_unique<StrList>(text.data(), ';', 1);
}

int EXEinfos::read(const char *names, const char *options, int cache_size)
{
    std::unique_ptr<StrList> items = source_items(names);
    if (!items)
        return 0;
    auto e = std::make_unique<EXEinfo>();
    exeinfo = e.get();
    if (!e->read(items.get(), options, cache_size)) {
        // The description stays the current one but joins no list.
        e.release();
        return 0;
    }
    if (module_lookup) {
        const auto &all = module_lookup->modules();
        e->first_module = all.empty() ? nullptr : all.front();
        e->last_module = module_lookup->current();
    }
    list.push_back(std::move(e));
    return 1;
}

namespace {

// The parser's progress texts go to the navigator as information.
void info_to_navigator(const char *text)
{
    GString format("%s");
    if (control)
        control->info(&format, text);
}

// The engine's settings as the database and the parser take them.
void take_settings()
{
    TableSizes sizes;
    if (control) {
        source_path_priority = (*control->options & OPT_SOURCE_PATH_PRIORITY) ? 1 : 0;
        lazy_reading = (*control->options & OPT_LAZY) ? 1 : 0;
        sizes.functions = unsigned(control->function_table_size);
        sizes.modules = unsigned(control->module_table_size);
        sizes.classes = unsigned(control->class_table_size);
        sizes.globals = unsigned(control->global_table_size);
        sizes.consts = unsigned(control->constant_table_size);
        SymParser::source_extensions = control->source_extensions;
        SymParser::clinkage_extensions = control->clinkage_extensions;
    }
    if (!SymParser::info_sink)
        SymParser::info_sink = info_to_navigator;
    create_database_tables(sizes);
}

}  // namespace

EXEinfo::EXEinfo()
{
    take_settings();
    ProgramTables tables;
    tables.classes = classes;
    tables.functions = function_lookup;
    tables.modules = module_lookup;
    tables.sources = source_lookup;
    parser = new SymParser(this);
    builder = new SymBuilder(1, tables);
}

EXEinfo::~EXEinfo()
{
    delete parser;
    delete builder;
}

// How many of the headers found nowhere the console names.
constexpr size_t kHeadersNamed = 5;

namespace {

// The first few of some names, for one console line.
std::string first_names(const std::vector<std::string> &names)
{
    std::string some;
    for (size_t i = 0; i < names.size() && i < kHeadersNamed; ++i)
        some += (i ? ", " : "") + names[i];
    if (names.size() > kHeadersNamed)
        some += ", ...";
    return some;
}

// The extensions a source file is read by, as a user reads them:
// ".c, .cc or .cpp".
std::string extensions_text(const StrList *extensions)
{
    std::vector<std::string> all;
    auto *list = const_cast<StrList *>(extensions);
    for (const char *e = list ? list->first_string() : nullptr; e; e = list->next_string())
        if (*e)
            all.push_back(std::string(".") + e);
    std::string text;
    for (size_t i = 0; i < all.size(); ++i)
        text += (i == 0 ? "" : i + 1 == all.size() ? " or " : ", ") + all[i];
    return text;
}

// One line of the engine's table, formatted.
template <typename... Args> std::string table_line(const char *key, Args... args)
{
    GString g;
    g.gsprintf(gstable_safe_seek(key), args...);
    char *c = g.chstr();
    std::string line = c ? c : "";
    delete[] c;
    return line;
}

// What a load read, told once it ended: the headers found nowhere, the
// folders that could not be opened, and how many source files were read
// or why there were none (no folder given, no extension to read by, or
// none of the folders' files ending in one). A load that read nothing
// looked like one that read everything. One information for all, as the
// progress texts go together.
void tell_what_was_read(const SymParser &parser, bool folders_given)
{
    if (!control)
        return;
    std::vector<std::string> lines;
    if (!parser.not_found.empty())
        lines.push_back(table_line(MM_HeadersNotRead, int(parser.not_found.size()), first_names(parser.not_found).c_str()));
    if (!parser.dirs_not_read.empty())
        lines.push_back(
            table_line(MM_FoldersNotRead, int(parser.dirs_not_read.size()), first_names(parser.dirs_not_read).c_str()));
    std::string extensions = extensions_text(SymParser::source_extensions);
    // Files that could not be opened have had their own line each.
    if (parser.top_files > 0)
        lines.push_back(table_line(MM_SourceFilesRead, parser.top_files - parser.top_files_unopened));
    else if (!folders_given)
        lines.push_back(table_line(MM_NoFoldersToRead));
    else if (extensions.empty())
        lines.push_back(table_line(MM_NoSourceExtensions));
    else
        lines.push_back(table_line(MM_NoSourceFilesFound, extensions.c_str()));
    std::string text;
    for (const std::string &line : lines)
        text += (text.empty() ? "" : "\n") + line;
    GString format("%1#s");
    control->info(&format, text.c_str());
}

}  // namespace

int EXEinfo::read(StrList *names, const char *options, int cache_size)
{
    // The first folder named (an empty item names none).
    const char *first = nullptr;
    for (const char *n = names ? names->first_string() : nullptr; n && !first; n = names->next_string())
        if (*n)
            first = n;
    if (control && first)
        control->info(gstable_safe_seek(MM_Reading), first);
    std::unique_ptr<StrList> pairs(exeinfos ? exeinfos->macro_pairs() : new StrList);
    size_t before = module_lookup ? module_lookup->modules().size() : 0;
    // The parser keeps the pairs for the life of the parse.
    int done = parser->parse(names, builder, pairs.get(), options ? options : "", cache_size);
    builder->flush();
    // The headers found nowhere, in one line: how many and the first few.
    tell_what_was_read(*parser, first != nullptr);
    parser->macros = nullptr;
    if (module_lookup) {
        const auto &all = module_lookup->modules();
        for (size_t i = before; i < all.size(); i++)
            all[i]->exeinfo = this;
    }
    if (!done) {
        report_fault("rdsym", __LINE__, "parser says its dead");
        return 0;
    }
    return 1;
}
