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

int EXEinfo::read(StrList *names, const char *options, int cache_size)
{
    const char *first = names ? names->first_string() : nullptr;
    if (control)
        control->info(gstable_safe_seek(MM_Reading), first ? first : "");
    std::unique_ptr<StrList> pairs(exeinfos ? exeinfos->macro_pairs() : new StrList);
    size_t before = module_lookup ? module_lookup->modules().size() : 0;
    // The parser keeps the pairs for the life of the parse.
    int done = parser->parse(names, builder, pairs.get(), options ? options : "", cache_size);
    builder->flush();
    // The headers found nowhere, in one line: how many and the first few.
    if (control && !parser->not_found.empty()) {
        std::string some;
        for (size_t i = 0; i < parser->not_found.size() && i < kHeadersNamed; ++i)
            some += (i ? ", " : "") + parser->not_found[i];
        if (parser->not_found.size() > kHeadersNamed)
            some += ", ...";
        control->info(gstable_safe_seek(MM_HeadersNotRead), int(parser->not_found.size()), some.c_str());
    }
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
