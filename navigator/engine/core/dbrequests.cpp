// The navigator's requests that the program database answers: the lists
// of classes, modules, functions, files and members, the pattern lists and
// the excluded items, single records, the class hierarchy, calls and
// callers, symbols, source positions, exclusions by id or pattern,
// "configure", clusters and reports. Every id a request carries is looked
// up with its kind in the one id registry before its record is touched; an
// unknown, stale or wrong-kind id is answered with an error and a fault
// line. A list that would pass the reply area goes whole to the transfer
// file, never cut inside a record.
#include "dbrequests.h"

#include "engine.h"
#include "listreply.h"
#include "progdb.h"
#include "progrecords.h"
#include "replytable.h"
#include "reports.h"
#include "sparse.h"

#include "loutdef.h"
#include "monitor.h"

#include "navbase/fault.h"
#include "navbase/gstring.h"
#include "navbase/lfile.h"
#include "navbase/pathlist.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <list>
#include <sstream>

unsigned monitor_exclusion_flags = 0;
void (*configure_runtime_hook)(const LUtable &keys) = nullptr;

namespace {
const char kSource[] = "command";

char *request() { return xdp->request; }

// Clears what an earlier reply left in the area, so that nothing of it
// travels with an error text.
void clearPayload() { memset(xdp->payload, 0, 4096); }

bool isGlobal(const Class *c) { return c && ((c->flags & CL_GLOBAL) || (classes && c == classes->global_class)); }

// The items of an "id;id;..." text.
std::vector<std::string> itemsOf(const char *text) { return split_items(text ? text : ""); }

int askBrokenREs(const char *list);
}  // namespace

namespace dbreq {

void ensure_tables()
{
    create_database_tables();
    static bool exchangeSet = false;
    if (!exchangeSet) {
        set_broken_REs_exchange(askBrokenREs);
        exchangeSet = true;
    }
}

void answer(int number) { xdp->code = number; }

void fail(const char *key, const char *a1, const char *a2)
{
    clearPayload();
    if (a2)
        control->error(gstable_safe_seek(key), a1 ? a1 : "", a2);
    else if (a1)
        control->error(gstable_safe_seek(key), a1);
    else
        control->error(gstable_safe_seek(key));
}

void *lookup(unsigned long id, int kind, const char *key, const char *what)
{
    void *r = id ? recordids::find(id, RecordKind(kind)) : nullptr;
    if (!r) {
        report_fault(kSource, __LINE__, "%s %lx not known", what, id);
        fail(key);
    }
    return r;
}

void bulk(int reply, const std::function<void(Obuff *)> &write)
{
    {
        Ofbuff file;
        if (!control->output_to_file(file))
            return;
        BatchedOut batch(&file);
        write(batch.out());
    }
    xdata_build_app_message(xdp, "@%s", VizoTransferFile);
    xdp->payload_length = 0;
    answer(reply);
}

void inline_list(int reply, const std::function<void(Obuff *)> &write, bool counted)
{
    long n = write_list_reply(xdp->payload, size_t(max_buffer_ok_size()), VizoTransferFile, write);
    if (n < 0) {
        fail(MM_TransferAreaError);
        return;
    }
    xdp->payload_length = counted ? unsigned(n + 1) : 0;
    answer(reply);
}

bool input_items(const char *payload, std::vector<std::string> *items)
{
    items->clear();
    if (payload[0] != '@') {
        *items = itemsOf(payload);
        return true;
    }
    std::ifstream in(payload + 1, std::ios::binary);
    if (!in) {
        report_fault(kSource, __LINE__, "Failed to open %s", payload + 1);
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    *items = itemsOf(all.str().c_str());
    return true;
}

void change_bps()
{
    if (monitor_processing_interrupt()) {
        control->reload_stop_points = 1;
        return;
    }
    // The events-blocked bit: "unblock_events" reloads later.
    if (!(*control->options & 0x400)) {
        control->send_flag = 1;
        control->reload_bps();
        control->reload_stop_points = 0;
    }
}

Clusters &clusters()
{
    static Clusters *all = new Clusters;
    return *all;
}

}  // namespace dbreq

using namespace dbreq;

namespace {

// Asks the navigator whether exclusion patterns that cover items being
// included may go: the pattern list as "broken_REs_are", answered by the
// releasing message's first character less '0'.
int askBrokenREs(const char *list)
{
    size_t n = strlen(list);
    if (n + 1 > size_t(max_buffer_ok_size())) {
        if (!reply_via_transfer(list, n + 1))
            return 1;
    } else {
        memcpy(xdp->payload, list, n + 1);
    }
    xdp->code = reply_number("broken_REs_are");
    xdata_app_send_synch(xdp, "broken_REs_are", 0);
    int answer = xdp->request[0] ? xdp->request[0] - '0' : 0;
    return answer;
}

// One hexadecimal id field.
unsigned long idField()
{
    unsigned long id = 0;
    Sparse sp(request());
    sp.tokens(";", Token{XPT, &id});
    return id;
}

template <class T> T *recordOf(unsigned long id, RecordKind kind, const char *what, const char *key = MM_InvalidId)
{
    return static_cast<T *>(lookup(id, int(kind), key, what));
}

// One record named by the request's id, written inline as its reply.
template <class T> void answerRecord(RecordKind kind, const char *what, int reply)
{
    ensure_tables();
    T *record = recordOf<T>(idField(), kind, what);
    if (!record)
        return;
    inline_list(reply, [&](Obuff *out) {
        record->format(out);
        out->store("0");
    });
}

// A pattern (length-prefixed) then an id; a missing pattern is "*".
void patternAndId(const char **pattern, unsigned long *id)
{
    char *p = nullptr;
    Sparse sp(request());
    sp.tokens(";", Token{XLST, &p}, Token{XPT, id});
    *pattern = p ? p : "*";
}

const char *patternField()
{
    char *p = nullptr;
    Sparse sp(request());
    sp.tokens(";", Token{XLST, &p});
    return p ? p : "*";
}

}  // namespace

// ---- lists ----

// "list_classes" and "list_classes_matching_RE" write the same list under
// their own reply names.
void Control::list_classes_matching_RE()
{
    ensure_tables();
    int reply = xdp->code == vizo_message_code("list_classes") ? reply_number("class_list")
                                                                : reply_number("classes_matching_RE_list");
    const char *pattern = patternField();
    bulk(reply, [&](Obuff *out) { classes->list_RE_matches(out, pattern); });
}

void Control::list_excluded_classes()
{
    ensure_tables();
    int selector = atoi(request());
    bulk(reply_number("excluded_classes_list"), [&](Obuff *out) { classes->format_excluded(out, selector == 1 ? 2 : 3); });
}

void Control::list_class_REs()
{
    ensure_tables();
    std::string text = classes->patterns.format_list();
    inline_list(reply_number("class_REs_list"), [&](Obuff *out) { out->store("%s", text.c_str()); });
}

void Control::list_modules_matching_RE()
{
    ensure_tables();
    const char *pattern = patternField();
    bulk(reply_number("modules_list"), [&](Obuff *out) { module_lookup->list_RE_matches(out, pattern); });
}

void Control::list_excluded_modules()
{
    ensure_tables();
    int selector = atoi(request());
    bulk(reply_number("excluded_modules_list"), [&](Obuff *out) { module_lookup->list(out, selector == 1 ? 2 : 3); });
}

void Control::list_module_REs()
{
    ensure_tables();
    std::string text = module_lookup->patterns.format_list();
    inline_list(reply_number("module_REs_list"), [&](Obuff *out) { out->store("%s", text.c_str()); });
}

void Control::list_module_functions_matching_RE()
{
    ensure_tables();
    const char *pattern;
    unsigned long id = 0;
    patternAndId(&pattern, &id);
    if (!id) {
        fail(MM_InternalFaultBadId);
        return;
    }
    Module *m = recordOf<Module>(id, RecordKind::Module, "module");
    if (!m)
        return;
    m->check_loaded();
    bulk(reply_number("module_functions_list"), [&](Obuff *out) { m->list_functions_matching_RE(out, pattern); });
}

void Control::list_module_files_matching_RE()
{
    ensure_tables();
    const char *pattern;
    unsigned long id = 0;
    patternAndId(&pattern, &id);
    Module *m = recordOf<Module>(id, RecordKind::Module, "module");
    if (!m)
        return;
    m->check_loaded();
    inline_list(reply_number("module_files_list"), [&](Obuff *out) {
        m->format_files_matching_RE(out, pattern);
        out->store("0");
    });
}

void Control::list_files_matching_RE()
{
    ensure_tables();
    const char *pattern = patternField();
    bulk(reply_number("files_list"), [&](Obuff *out) {
        source_lookup->list(out, pattern);
        out->store("0");
    });
}

void Control::list_functions_matching_RE()
{
    ensure_tables();
    const char *pattern = patternField();
    bulk(reply_number("functions_matching_RE_list"), [&](Obuff *out) { function_lookup->list_RE_matches(out, pattern); });
}

void Control::list_excluded_functions()
{
    ensure_tables();
    int selector = atoi(request());
    bulk(reply_number("excluded_functions_list"),
         [&](Obuff *out) { function_lookup->list_excluded(out, selector == 1 ? 2 : 3); });
}

void Control::list_function_REs()
{
    ensure_tables();
    std::string text = function_lookup->patterns.format_list();
    inline_list(reply_number("function_REs_list"), [&](Obuff *out) { out->store("%s", text.c_str()); });
}

void Control::list_member_functions_matching_RE()
{
    ensure_tables();
    const char *pattern;
    unsigned long id = 0;
    patternAndId(&pattern, &id);
    Class *c = recordOf<Class>(id, RecordKind::Class, "class");
    if (!c)
        return;
    inline_list(reply_number("member_functions_list"), [&](Obuff *out) {
        if (isGlobal(c)) {
            // Every global function of every module, whatever the pattern.
            char end[4];
            module_lookup->format_global_functions(end);
            out->store("%s", end);
        } else {
            c->format_member_functions_RE_list(out, pattern);
        }
    });
}

void Control::list_data_members_matching_RE()
{
    ensure_tables();
    const char *pattern;
    unsigned long id = 0;
    patternAndId(&pattern, &id);
    Class *c = recordOf<Class>(id, RecordKind::Class, "class");
    if (!c)
        return;
    bulk(reply_number("data_members_list"), [&](Obuff *out) {
        if (isGlobal(c)) {
            module_lookup->load_all_modules();
            module_lookup->format_global_data_members_RE_list(out, pattern);
        } else {
            c->format_data_members_RE_list(out, pattern);
        }
    });
}

void Control::list_function_bps()
{
    ensure_tables();
    inline_list(reply_number("function_bps_list"), [&](Obuff *out) { function_lookup->list_bps(out); });
}

void Control::list_file_function_bps()
{
    ensure_tables();
    SourceFile *f = recordOf<SourceFile>(idField(), RecordKind::SourceFile, "source file");
    if (!f)
        return;
    inline_list(reply_number("file_function_bps_list"), [&](Obuff *out) { function_lookup->list_file_bps(out, f); });
}

void Control::file_full_name()
{
    ensure_tables();
    SourceFile *f = recordOf<SourceFile>(idField(), RecordKind::SourceFile, "source file");
    if (!f)
        return;
    std::string name = f->name;
    if (f->open_check())
        name = f->fullname();
    f->close();
    inline_list(reply_number("file_full_name_is"), [&](Obuff *out) { out->store("%s", name.c_str()); });
}

void Control::sourceline_function()
{
    ensure_tables();
    unsigned long id = 0;
    int line = 0;
    Sparse sp(request());
    sp.tokens(";", Token{XPT, &id}, Token{XIT, &line});
    SourceFile *f = recordOf<SourceFile>(id, RecordKind::SourceFile, "source file");
    if (!f)
        return;
    unsigned short segment = 0;
    Line *entry = nullptr;
    if (!f->lines.find(line, &segment, &entry)) {
        clearPayload();
        error(gstable_safe_seek(MM_UnableToFindLineInFile), line, f->name.c_str());
        return;
    }
    Function *fn = module_lookup->find_function(segment, long(entry->offset));
    if (!fn) {
        fail(MM_UnableToFindFunction);
        return;
    }
    xdata_build_app_message(xdp, "%lx", fn->id);
    answer(reply_number("sourceline_function_is"));
}

void Control::function_start_sourceline()
{
    ensure_tables();
    Function *fn = recordOf<Function>(idField(), RecordKind::Function, "function");
    if (!fn)
        return;
    SourcePosition *p = fn->declaration ? fn->declaration : fn->implementation;
    if (!p || !p->file) {
        fail(MM_UnableToFindStartline, fn->um_name().c_str());
        return;
    }
    xdata_build_app_message(xdp, "%lx;%d;0", p->file->id, p->line);
    answer(reply_number("function_start_sourceline_is"));
}

void Control::has_class_excluded_mfs()
{
    ensure_tables();
    Class *c = recordOf<Class>(idField(), RecordKind::Class, "class");
    if (!c)
        return;
    int has = isGlobal(c) ? (function_lookup->global_filtered() ? 1 : 0) : c->has_excluded_mfs();
    xdata_build_app_message(xdp, "%d", has);
    answer(reply_number("class_has_excluded_mfs"));
}

// ---- class queries ----

void Control::list_class_hierarchy_matching_RE()
{
    ensure_tables();
    bulk(reply_number("class_hierarchy"), [&](Obuff *out) { classes->print_hierarchy(out); });
}

void Control::class_limited_hierarchy()
{
    ensure_tables();
    std::string name(request(), xdp->request_length);
    name.resize(strlen(name.c_str()));
    bulk(reply_number("class_lhierarchy"), [&](Obuff *out) { classes->print_limited_hierarchy(name.c_str(), out); });
}

// Containment levels are not computed from source: the text is empty.
void Control::class_contain()
{
    ensure_tables();
    classes->set_containment_levels(1);
    std::vector<char> area(size_t(max_buffer_ok_size()) + 1);
    classes->print_containment(area.data(), 1);
    inline_list(reply_number("class_hierarchy"), [&](Obuff *out) { out->store("%s", area.data()); });
}

void Control::get_class() { answerRecord<Class>(RecordKind::Class, "class", reply_number("class_is")); }

void Control::get_file() { answerRecord<SourceFile>(RecordKind::SourceFile, "source file", reply_number("file_is")); }

void Control::get_function() { answerRecord<Function>(RecordKind::Function, "function", reply_number("function_is")); }

// A class without a definition position (declared only, or a placeholder
// from the filter database) has no first line to show.
void Control::find_class_defn()
{
    ensure_tables();
    Class *c = recordOf<Class>(idField(), RecordKind::Class, "class");
    if (!c)
        return;
    if (isGlobal(c)) {
        fail(MM_GlobalClassError, "[Global]");
        return;
    }
    if (!c->definition || !c->definition->file) {
        fail(MM_UnableToFindStartline, c->name.c_str());
        return;
    }
    const SourcePosition *p = c->definition;
    inline_list(reply_number("found_class"),
                [&](Obuff *out) { out->store("%lx;%s;%d;0", p->file->id, p->file->name.c_str(), p->line); });
}

// The navigator waits for names the engine never sends: each of these is
// answered as a request without a reply (the internal error).
void Control::function_source() {}
void Control::find_class() {}
void Control::find_class_source() {}
void Control::find_active_method() {}
void Control::hmode_prefs() {}
void Control::set_function_bp() {}
void Control::list_function_symbols() {}

// ---- references ----

// Calls and callers answer alike: the function named by id (none gives an
// empty list), one side of its call graph, a closing "0".
static void function_references(int reply, void (Function::*lister)(Obuff *))
{
    ensure_tables();
    const char *pattern;
    unsigned long id = 0;
    patternAndId(&pattern, &id);
    Function *fn = nullptr;
    if (id && !(fn = recordOf<Function>(id, RecordKind::Function, "function")))
        return;
    inline_list(reply, [&](Obuff *out) {
        if (fn)
            (fn->*lister)(out);
        out->store("0");
    });
}

void Control::list_function_calls()
{
    function_references(reply_number("function_calls_list"), &Function::list_function_calls);
}

void Control::list_function_callers()
{
    function_references(reply_number("function_callers_list"), &Function::list_function_callers);
}

// Without a pattern every function counts.
void Control::functions_count()
{
    ensure_tables();
    xdata_build_app_message(xdp, "%ld", function_lookup->count(patternField()));
    answer(reply_number("functions_count_is"));
}

void Control::list_functions()
{
    ensure_tables();
    const char *pattern = patternField();
    bulk(reply_number("functions_list"), [&](Obuff *out) { function_lookup->list(out, pattern); });
}

void Control::list_file_funcs()
{
    ensure_tables();
    const char *pattern;
    unsigned long id = 0;
    patternAndId(&pattern, &id);
    if (!id) {
        report_fault(kSource, __LINE__, "thesf %p", nullptr);
        fail(MM_InvalidMessageId);
        return;
    }
    SourceFile *f = recordOf<SourceFile>(id, RecordKind::SourceFile, "source file", MM_InvalidMessageId);
    if (!f)
        return;
    MRegExp re(pattern);
    bulk(reply_number("file_functions_list"), [&](Obuff *out) {
        for (Function *fn : f->functions)
            if (re.match(fn->um_name().c_str()))
                fn->format(out);
        out->store("0");
    });
}

namespace {
// Id, kind, pattern of the symbol requests.
void symbolFields(unsigned long *id, int *kind, const char **pattern)
{
    char *p = nullptr;
    Sparse sp(request());
    sp.tokens(";", Token{XPT, id}, Token{XIT, kind}, Token{XLST, &p});
    *pattern = p ? p : "*";
}
}  // namespace

void Control::list_file_symbols()
{
    ensure_tables();
    unsigned long id = 0;
    int kind = 0;
    const char *pattern;
    symbolFields(&id, &kind, &pattern);
    SourceFile *f = recordOf<SourceFile>(id, RecordKind::SourceFile, "source file");
    if (!f)
        return;
    bulk(reply_number("file_symbols_are"), [&](Obuff *out) {
        f->list_symbols(out, kind, pattern);
        out->store("0");
    });
}

void Control::list_class_symbols()
{
    ensure_tables();
    unsigned long id = 0;
    int kind = 0;
    const char *pattern;
    symbolFields(&id, &kind, &pattern);
    Class *c = recordOf<Class>(id, RecordKind::Class, "class");
    if (!c)
        return;
    bulk(reply_number("class_symbols_are"), [&](Obuff *out) {
        if (isGlobal(c))
            out->store("0");
        else
            c->list_symbols(out, kind, pattern);
    });
}

void Control::list_module_symbols()
{
    ensure_tables();
    unsigned long id = 0;
    int kind = 0;
    const char *pattern;
    symbolFields(&id, &kind, &pattern);
    Module *m = recordOf<Module>(id, RecordKind::Module, "module");
    if (!m)
        return;
    bulk(reply_number("module_symbols_are"), [&](Obuff *out) {
        m->list_symbols(out, kind, pattern);
        out->store("0");
    });
}

void Control::list_source_position() { answerRecord<SourcePosition>(RecordKind::SourcePosition, "source position", reply_number("source_position_is")); }

// ---- source lines ----

void Control::source_line_code()
{
    ensure_tables();
    unsigned long id = 0;
    int line = 0;
    Sparse sp(request());
    sp.tokens(";", Token{XPT, &id}, Token{XIT, &line});
    SourceFile *f = recordOf<SourceFile>(id, RecordKind::SourceFile, "source file");
    if (!f)
        return;
    unsigned short segment = 0;
    Line *entry = nullptr;
    int has = !f->lines.empty() && f->lines.find(line, &segment, &entry) ? 1 : 0;
    xdata_build_app_message(xdp, "%d", has);
    answer(reply_number("source_line_has_code"));
}

void Control::set_lspath()
{
    std::string path(request(), strnlen(request(), xdp->request_length));
    set_vizo_source_path(path.c_str());
    answer(reply_number("lspath_set"));
}

// ---- exclusions ----

namespace {
// Steps shared by the three tables: "$pattern" adds or drops one pattern;
// ids are marked, after the navigator has been asked about patterns that
// cover what is included. The request payload is copied first: the
// question's wait reuses the request area.
template <class Table> void limitTable(Table *table, int exclude, int excluded, int included)
{
    control->send_flag = 1;
    std::vector<std::string> items;
    if (!input_items(request(), &items)) {
        fail(MM_TransmissionError);
        return;
    }
    if (!items.empty() && items[0][0] == '$') {
        if (exclude)
            table->exclude_regexp(items[0].c_str() + 1);
        else
            table->include_regexp(items[0].c_str() + 1);
    } else {
        if (!exclude)
            table->break_regexps(items);
        table->limit(items, exclude);
    }
    clearPayload();
    xdp->payload_length = 0;
    answer(exclude ? excluded : included);
    change_bps();
}
}  // namespace

void Control::limit_classes(int exclude)
{
    ensure_tables();
    limitTable(classes, exclude, reply_number("classes_excluded"), reply_number("classes_included"));
}

void Control::limit_functions(int exclude)
{
    ensure_tables();
    limitTable(function_lookup, exclude, reply_number("functions_excluded"), reply_number("functions_included"));
}

void Control::limit_modules(int exclude)
{
    ensure_tables();
    limitTable(module_lookup, exclude, reply_number("modules_excluded"), reply_number("modules_included"));
}

// The navigator never sends these: the numbers are not replies, so the
// dispatch answers the internal error.
void Control::limit_ordinary_functions(int exclude)
{
    ensure_tables();
    send_flag = 1;
    function_lookup->exclude_ordinary(exclude);
    xdp->code = exclude ? 6023 : 6077;
    change_bps();
}

// ---- configure ----

namespace {
void flagSwitch(const LUtable &t, const char *key, unsigned *word, unsigned bit)
{
    const char *v = t.lookup(key);
    if (!v)
        return;
    if (strcmp(v, "on") == 0)
        *word |= bit;
    else
        *word &= ~bit;
}

// "[key,value,key,value]": pairs up to the "]"; a last key without its
// value is dropped. Reads no further than the payload. The table keeps
// pointers: the texts live in `store`.
void buildTable(LUtable *t, const char *payload, std::list<std::string> *store)
{
    std::string text(payload);
    size_t at = text.find('[');
    if (at == std::string::npos)
        return;
    ++at;
    while (at < text.size()) {
        size_t k = text.find_first_of(",]", at);
        if (k == std::string::npos || text[k] == ']')
            return;
        size_t v = text.find_first_of(",]", k + 1);
        if (v == std::string::npos)
            return;
        const std::string &key = store->emplace_back(text.substr(at, k - at));
        const std::string &value = store->emplace_back(text.substr(k + 1, v - k - 1));
        t->add(key.c_str(), value.c_str());
        if (text[v] == ']')
            return;
        at = v + 1;
    }
}
}  // namespace

void Control::configure()
{
    ensure_tables();
    std::list<std::string> texts;
    LUtable t;
    buildTable(&t, request(), &texts);
    unsigned none = 0;
    unsigned *message = message_loutdef ? &message_loutdef->flags.word : &none;
    unsigned *expand = expand_loutdef ? &expand_loutdef->flags.word : &none;
    unsigned mon = Tmonitor ? Tmonitor->flags : 0x2010;
    unsigned &ex = monitor_exclusion_flags;
    flagSwitch(t, "HiddenArguments", message, 0x2);
    flagSwitch(t, "StringArgExpand", message, 0x20);
    flagSwitch(t, "BaseExpand", expand, 0x10);
    flagSwitch(t, "AggrExpand", expand, 0x8);
    flagSwitch(t, "ShowStructs", &classes->flags, 0x1);
    flagSwitch(t, "ObjectPtrValidation", &mon, 0x4);
    flagSwitch(t, "NonClientLearn", &mon, 0x80);
    flagSwitch(t, "BreakOnInvalid", options, 0x1);
    flagSwitch(t, "BreakOnDWC", options, 0x1000);
    flagSwitch(t, "BreakOnDWA", options, 0x2000);
    flagSwitch(t, "HelperMode", &mon, 0x200);
    static const char *const kExclusionKeys[] = {"ExFC", "ExFD", "ExFM", "ExFG", "ExOH",
                                                 "ExOA", "ExOS", "ExOT", "ExOB", "ExOAG"};
    for (unsigned i = 0; i < 10; ++i)
        flagSwitch(t, kExclusionKeys[i], &ex, 1u << i);
    mon = (ex & 0x100) ? mon & ~0x40u : mon | 0x40u;
    mon = (ex & 0x200) ? mon & ~0x10u : mon | 0x10u;
    flagSwitch(t, "SO_ANI", &mon, 0x8000);
    mon &= ~0x2000u;
    flagSwitch(t, "SO_ASI", &mon, 0x1000);
    flagSwitch(t, "SO_SIX", &mon, 0x10000);
    flagSwitch(t, "SO_ANI", &mon, 0x8000);
    if (!(mon & 0x8000))
        mon &= ~0x1000u;
    *options |= 0x200000;
    flagSwitch(t, "LRef", settings, 0x10);
    if (const char *v = t.lookup("RefLevel"); v && strcmp(v, "1") == 0)
        *settings |= 0x200;
    flagSwitch(t, "MovRefOnDel", settings, 0x20);
    flagSwitch(t, "IconStart", settings, 0x400);
    if (Tmonitor)
        Tmonitor->flags = mon;
    if (configure_runtime_hook)
        configure_runtime_hook(t);
    clearPayload();
    xdp->payload_length = 0;
    answer(reply_number("configured"));
}

// ---- clusters ----

void Control::cluster_add()
{
    ensure_tables();
    std::string name(request(), strnlen(request(), xdp->request_length));
    // The tokeniser's field: the name up to its ";".
    if (size_t semi = name.find(';'); semi != std::string::npos)
        name.resize(semi);
    Cluster *c = clusters().add(name.c_str());
    if (!c) {
        fail(MM_IsADuplicateClusterName, request());
        return;
    }
    xdata_build_app_message(xdp, "%x", unsigned(c->id));
    answer(reply_number("cluster_added"));
}

void Control::cluster_remove()
{
    ensure_tables();
    Cluster *c = recordOf<Cluster>(idField(), RecordKind::Cluster, "cluster");
    if (!c)
        return;
    clusters().remove(c, classes);
    answer(reply_number("cluster_removed"));
}

void Control::cluster_set_active()
{
    ensure_tables();
    unsigned long id = 0;
    int on = 0;
    Sparse sp(request());
    sp.tokens(";", Token{XPT, &id}, Token{XIT, &on});
    Cluster *c = recordOf<Cluster>(id, RecordKind::Cluster, "cluster");
    if (!c)
        return;
    c->active = on;
    clearPayload();
    answer(reply_number("cluster_active_set"));
}

void Control::get_cluster()
{
    ensure_tables();
    Cluster *c = recordOf<Cluster>(idField(), RecordKind::Cluster, "cluster");
    if (!c)
        return;
    inline_list(reply_number("cluster_is"), [&](Obuff *out) {
        c->format(out);
        out->store("0");
    });
}

void Control::clusters_list()
{
    ensure_tables();
    inline_list(reply_number("clusters_listed"), [&](Obuff *out) { clusters().format(out); });
}

void Control::cluster_list_classes()
{
    ensure_tables();
    Cluster *c = recordOf<Cluster>(idField(), RecordKind::Cluster, "cluster");
    if (!c)
        return;
    inline_list(reply_number("cluster_classes_listed"), [&](Obuff *out) { classes->format_cluster_classes(out, c); });
}

namespace {
void setCluster(int add)
{
    ensure_tables();
    std::vector<std::string> items;
    if (!input_items(request(), &items)) {
        fail(MM_TransmissionError);
        return;
    }
    Cluster *c = items.empty() ? nullptr
                               : recordOf<Cluster>(recordids::parse(items[0].c_str()), RecordKind::Cluster, "cluster");
    if (!c)
        return;
    items.erase(items.begin());
    // Id 0 is skipped without a word.
    std::erase_if(items, [](const std::string &s) { return recordids::parse(s.c_str()) == 0; });
    classes->set_cluster(items, c, add);
    clearPayload();
    answer(add ? reply_number("cluster_classes_added") : reply_number("cluster_classes_removed"));
}
}  // namespace

void Control::cluster_add_classes() { setCluster(1); }
void Control::cluster_remove_classes() { setCluster(0); }

// ---- reports ----

void Control::report()
{
    ensure_tables();
    char *name = nullptr;
    Sparse sp(request());
    sp.tokens(";", Token{XST, &name});
    std::string wanted = name ? name : "";
    {
        Ofbuff file;
        if (!output_to_file(file))
            return;
        Reports reports(classes);
        if (!reports.write(wanted.c_str(), &file))
            report_fault(kSource, __LINE__, "report %s unexpected", wanted.c_str());
    }
    xdata_build_app_message(xdp, "%s", VizoTransferFile);
    xdp->payload_length = 0;
    answer(reply_number("report_is"));
}
