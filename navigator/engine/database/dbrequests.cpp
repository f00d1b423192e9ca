// The navigator's requests that the program database answers: the lists
// of classes, modules, functions, files and members, the pattern lists and
// the excluded items, single records, the class hierarchy, calls and
// callers, symbols, source positions, exclusions by id or pattern,
// "configure", clusters and reports. Every id a request carries is looked
// up with its kind in the one id registry before its record is touched; an
// unknown, stale or wrong-kind id is answered with an error and a fault
// line. A list that would pass the reply area goes whole to the transfer
// file, never cut inside a record. The list and value requests are rows of
// one table, answered by one handler; the rest have handlers of their own.
#include "dbrequests.h"

#include "engine.h"
#include "handlers.h"
#include "listreply.h"
#include "progrecords.h"
#include "replytable.h"
#include "reports.h"
#include "sparse.h"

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
    if (engine_processing_interrupt()) {
        control->reload_stop_points = 1;
        return;
    }
    // The events-blocked bit: "unblock_events" reloads later.
    if (!(*control->options & 0x400)) {
        control->send_flag = 1;
        engine_reload_stop_points();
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

// The names record kinds go by in fault lines.
struct KindName {
    RecordKind kind;
    const char *name;
};
constexpr KindName kKindNames[] = {
    {RecordKind::Class, "class"},           {RecordKind::Function, "function"},
    {RecordKind::Module, "module"},         {RecordKind::SourceFile, "source file"},
    {RecordKind::SourcePosition, "source position"}, {RecordKind::Cluster, "cluster"},
};

const char *kindName(RecordKind kind)
{
    for (const KindName &k : kKindNames)
        if (k.kind == kind)
            return k.name;
    return "record";
}

template <class T> T *recordOf(unsigned long id, RecordKind kind, const char *key = MM_InvalidId)
{
    return static_cast<T *>(lookup(id, int(kind), key, kindName(kind)));
}

// ---- the request table ----

// What a request's payload holds, field by field.
enum class Fields {
    None,
    Pattern,         // length-prefixed pattern; "*" when missing
    Selector,        // a number: 1 for items excluded one by one, else those a pattern excludes
    Name,            // the whole payload, one text
    Id,              // hexadecimal record id
    IdNumber,        // id, a number (a line, or on and off)
    PatternId,       // pattern, id
    IdKindPattern,   // id, symbol kind, pattern
};

// Where the reply's text goes: the reply payload while it fits (else the
// transfer file), or always the transfer file.
enum class Via { Payload, Transfer };

// How an id of 0 is answered: as any unknown id, refused with its own key
// (and a fault line), or as "no record" (the writer then gets none).
enum class ZeroId { Unknown, Refused, NoRecord };

// What the generic handler has read and looked up for the writer.
struct Query {
    void *record = nullptr;
    const char *pattern = "*";
    int number = 0;   // the selector, line, switch or symbol kind
    std::string name;
    template <class T> T *as() const { return static_cast<T *>(record); }
};

// One request answered by a list, a value or an empty text: its payload
// fields, the kind of record its id names (None: no id), its reply, where
// the text goes, whether a closing "0" follows, and what writes it. A
// request that can be refused once its record is found has a check that
// sends the error itself and answers true.
struct Row {
    int request;
    Fields fields;
    RecordKind kind;
    int reply;
    Via via;
    bool ended;
    void (*write)(Obuff *, const Query &);
    bool (*refuse)(const Query &) = nullptr;
    const char *unknownKey = MM_InvalidId;
    ZeroId zero = ZeroId::Unknown;
    const char *zeroKey = nullptr;
};

constexpr bool Ended = true;
constexpr bool Open = false;

// Where a function starts: its declaration, else its definition.
const SourcePosition *startOf(const Function *fn) { return fn->declaration ? fn->declaration : fn->implementation; }

template <class T> void formatRecord(Obuff *out, const Query &q) { q.as<T>()->format(out); }

void writeNumber(Obuff *out, long n) { out->store("%ld", n); }

// The two sides of a function's call graph.
template <void (Function::*lister)(Obuff *)> void references(Obuff *out, const Query &q)
{
    if (q.record)
        (q.as<Function>()->*lister)(out);
}

constexpr Row kRows[] = {
    // Classes.
    {request_number("list_classes"), Fields::Pattern, RecordKind::None, reply_number("class_list"), Via::Transfer,
     Open, [](Obuff *o, const Query &q) { classes->list_RE_matches(o, q.pattern); }},
    {request_number("list_classes_matching_RE"), Fields::Pattern, RecordKind::None,
     reply_number("classes_matching_RE_list"), Via::Transfer, Open,
     [](Obuff *o, const Query &q) { classes->list_RE_matches(o, q.pattern); }},
    {request_number("list_excluded_classes"), Fields::Selector, RecordKind::None, reply_number("excluded_classes_list"),
     Via::Transfer, Open, [](Obuff *o, const Query &q) { classes->format_excluded(o, q.number == 1 ? 2 : 3); }},
    {request_number("list_class_REs"), Fields::None, RecordKind::None, reply_number("class_REs_list"), Via::Payload,
     Open, [](Obuff *o, const Query &) { o->store("%s", classes->patterns.format_list().c_str()); }},
    {request_number("get_class"), Fields::Id, RecordKind::Class, reply_number("class_is"), Via::Payload, Ended,
     formatRecord<Class>},
    {request_number("has_class_excluded_mfs"), Fields::Id, RecordKind::Class, reply_number("class_has_excluded_mfs"),
     Via::Payload, Open,
     [](Obuff *o, const Query &q) {
         const Class *c = q.as<Class>();
         writeNumber(o, isGlobal(c) ? (function_lookup->global_filtered() ? 1 : 0) : c->has_excluded_mfs());
     }},
    // A class without a definition position (declared only, or a
    // placeholder from the filter database) has no first line to show.
    {request_number("find_class_defn"), Fields::Id, RecordKind::Class, reply_number("found_class"), Via::Payload,
     Ended,
     [](Obuff *o, const Query &q) {
         const SourcePosition *p = q.as<Class>()->definition;
         o->store("%lx;%s;%d;", p->file()->id, p->file()->name.c_str(), p->line());
     },
     [](const Query &q) {
         const Class *c = q.as<Class>();
         if (isGlobal(c))
             fail(MM_GlobalClassError, "[Global]");
         else if (!c->definition || !c->definition->file())
             fail(MM_UnableToFindStartline, c->name.c_str());
         else
             return false;
         return true;
     }},
    {request_number("list_class_hierarchy"), Fields::None, RecordKind::None, reply_number("class_hierarchy"),
     Via::Transfer, Open, [](Obuff *o, const Query &) { classes->print_hierarchy(o); }},
    {request_number("list_class_lhierarchy"), Fields::Name, RecordKind::None, reply_number("class_lhierarchy"),
     Via::Transfer, Open, [](Obuff *o, const Query &q) { classes->print_limited_hierarchy(q.name.c_str(), o); }},
    // Containment levels are not computed from source: the text is empty.
    {request_number("list_class_contain"), Fields::None, RecordKind::None, reply_number("class_hierarchy"),
     Via::Payload, Open,
     [](Obuff *o, const Query &) {
         classes->set_containment_levels(1);
         std::vector<char> area(size_t(max_buffer_ok_size()) + 1);
         classes->print_containment(area.data(), 1);
         o->store("%s", area.data());
     }},
    // A class's members; the global class stands for every module's globals.
    {request_number("list_member_functions"), Fields::PatternId, RecordKind::Class,
     reply_number("member_functions_list"), Via::Payload, Open,
     [](Obuff *o, const Query &q) {
         if (isGlobal(q.as<Class>())) {
             // Every global function of every module, whatever the pattern.
             char end[4];
             module_lookup->format_global_functions(end);
             o->store("%s", end);
         } else {
             q.as<Class>()->format_member_functions_RE_list(o, q.pattern);
         }
     }},
    {request_number("list_data_members"), Fields::PatternId, RecordKind::Class, reply_number("data_members_list"),
     Via::Transfer, Open,
     [](Obuff *o, const Query &q) {
         if (isGlobal(q.as<Class>())) {
             module_lookup->load_all_modules();
             module_lookup->format_global_data_members_RE_list(o, q.pattern);
         } else {
             q.as<Class>()->format_data_members_RE_list(o, q.pattern);
         }
     }},
    {request_number("get_class_symbols"), Fields::IdKindPattern, RecordKind::Class, reply_number("class_symbols_are"),
     Via::Transfer, Open,
     [](Obuff *o, const Query &q) {
         if (isGlobal(q.as<Class>()))
             o->store("0");
         else
             q.as<Class>()->list_symbols(o, q.number, q.pattern);
     }},

    // Modules.
    {request_number("list_modules"), Fields::Pattern, RecordKind::None, reply_number("modules_list"), Via::Transfer,
     Open, [](Obuff *o, const Query &q) { module_lookup->list_RE_matches(o, q.pattern); }},
    {request_number("list_modules_matching_RE"), Fields::Pattern, RecordKind::None, reply_number("modules_list"),
     Via::Transfer, Open, [](Obuff *o, const Query &q) { module_lookup->list_RE_matches(o, q.pattern); }},
    {request_number("list_excluded_modules"), Fields::Selector, RecordKind::None, reply_number("excluded_modules_list"),
     Via::Transfer, Open, [](Obuff *o, const Query &q) { module_lookup->list(o, q.number == 1 ? 2 : 3); }},
    {request_number("list_module_REs"), Fields::None, RecordKind::None, reply_number("module_REs_list"), Via::Payload,
     Open, [](Obuff *o, const Query &) { o->store("%s", module_lookup->patterns.format_list().c_str()); }},
    {request_number("list_module_functions"), Fields::PatternId, RecordKind::Module,
     reply_number("module_functions_list"), Via::Transfer, Open,
     [](Obuff *o, const Query &q) {
         q.as<Module>()->check_loaded();
         q.as<Module>()->list_functions_matching_RE(o, q.pattern);
     },
     nullptr, MM_InvalidId, ZeroId::Refused, MM_InternalFaultBadId},
    {request_number("list_module_files"), Fields::PatternId, RecordKind::Module, reply_number("module_files_list"),
     Via::Payload, Ended,
     [](Obuff *o, const Query &q) {
         q.as<Module>()->check_loaded();
         q.as<Module>()->format_files_matching_RE(o, q.pattern);
     }},
    {request_number("get_module_symbols"), Fields::IdKindPattern, RecordKind::Module,
     reply_number("module_symbols_are"), Via::Transfer, Ended,
     [](Obuff *o, const Query &q) { q.as<Module>()->list_symbols(o, q.number, q.pattern); }},

    // Source files.
    {request_number("list_files"), Fields::Pattern, RecordKind::None, reply_number("files_list"), Via::Transfer, Ended,
     [](Obuff *o, const Query &q) { source_lookup->list(o, q.pattern); }},
    {request_number("get_file"), Fields::Id, RecordKind::SourceFile, reply_number("file_is"), Via::Payload, Ended,
     formatRecord<SourceFile>},
    {request_number("file_full_name"), Fields::Id, RecordKind::SourceFile, reply_number("file_full_name_is"),
     Via::Payload, Open,
     [](Obuff *o, const Query &q) {
         SourceFile *f = q.as<SourceFile>();
         std::string name = f->name;
         if (f->open_check())
             name = f->fullname();
         f->close();
         o->store("%s", name.c_str());
     }},
    {request_number("source_line_code"), Fields::IdNumber, RecordKind::SourceFile, reply_number("source_line_has_code"),
     Via::Payload, Open,
     [](Obuff *o, const Query &q) {
         SourceFile *f = q.as<SourceFile>();
         unsigned short segment = 0;
         Line *entry = nullptr;
         writeNumber(o, !f->lines.empty() && f->lines.find(q.number, &segment, &entry) ? 1 : 0);
     }},
    {request_number("list_file_functions"), Fields::PatternId, RecordKind::SourceFile,
     reply_number("file_functions_list"), Via::Transfer, Ended,
     [](Obuff *o, const Query &q) {
         MRegExp re(q.pattern);
         for (Function *fn : q.as<SourceFile>()->functions)
             if (fn && re.match(fn->um_name().c_str()))
                 fn->format(o);
     },
     nullptr, MM_InvalidMessageId, ZeroId::Refused, MM_InvalidMessageId},
    {request_number("get_file_symbols"), Fields::IdKindPattern, RecordKind::SourceFile,
     reply_number("file_symbols_are"), Via::Transfer, Ended,
     [](Obuff *o, const Query &q) { q.as<SourceFile>()->list_symbols(o, q.number, q.pattern); }},
    {request_number("list_file_function_bps"), Fields::Id, RecordKind::SourceFile,
     reply_number("file_function_bps_list"), Via::Payload, Open,
     [](Obuff *o, const Query &q) { function_lookup->list_file_bps(o, q.as<SourceFile>()); }},
    {request_number("get_source_position"), Fields::Id, RecordKind::SourcePosition, reply_number("source_position_is"),
     Via::Payload, Ended, formatRecord<SourcePosition>},

    // Functions. Without a pattern every function counts.
    {request_number("list_functions"), Fields::Pattern, RecordKind::None, reply_number("functions_list"),
     Via::Transfer, Open, [](Obuff *o, const Query &q) { function_lookup->list(o, q.pattern); }},
    {request_number("list_functions_matching_RE"), Fields::Pattern, RecordKind::None,
     reply_number("functions_matching_RE_list"), Via::Transfer, Open,
     [](Obuff *o, const Query &q) { function_lookup->list_RE_matches(o, q.pattern); }},
    {request_number("list_excluded_functions"), Fields::Selector, RecordKind::None,
     reply_number("excluded_functions_list"), Via::Transfer, Open,
     [](Obuff *o, const Query &q) { function_lookup->list_excluded(o, q.number == 1 ? 2 : 3); }},
    {request_number("list_function_REs"), Fields::None, RecordKind::None, reply_number("function_REs_list"),
     Via::Payload, Open,
     [](Obuff *o, const Query &) { o->store("%s", function_lookup->patterns.format_list().c_str()); }},
    {request_number("functions_count"), Fields::Pattern, RecordKind::None, reply_number("functions_count_is"),
     Via::Payload, Open, [](Obuff *o, const Query &q) { writeNumber(o, function_lookup->count(q.pattern)); }},
    {request_number("function_start_sourceline"), Fields::Id, RecordKind::Function,
     reply_number("function_start_sourceline_is"), Via::Payload, Ended,
     [](Obuff *o, const Query &q) {
         const SourcePosition *p = startOf(q.as<Function>());
         o->store("%lx;%d;", p->file()->id, p->line());
     },
     [](const Query &q) {
         const SourcePosition *p = startOf(q.as<Function>());
         if (p && p->file())
             return false;
         fail(MM_UnableToFindStartline, q.as<Function>()->um_name().c_str());
         return true;
     }},
    {request_number("get_function"), Fields::Id, RecordKind::Function, reply_number("function_is"), Via::Payload,
     Ended, formatRecord<Function>},
    {request_number("list_function_bps"), Fields::None, RecordKind::None, reply_number("function_bps_list"),
     Via::Payload, Open, [](Obuff *o, const Query &) { function_lookup->list_bps(o); }},
    // Calls and callers: no function (id 0) gives an empty list.
    {request_number("list_function_calls"), Fields::PatternId, RecordKind::Function,
     reply_number("function_calls_list"), Via::Payload, Ended, references<&Function::list_function_calls>,
     nullptr, MM_InvalidId, ZeroId::NoRecord},
    {request_number("list_function_callers"), Fields::PatternId, RecordKind::Function,
     reply_number("function_callers_list"), Via::Payload, Ended, references<&Function::list_function_callers>,
     nullptr, MM_InvalidId, ZeroId::NoRecord},

    // Clusters.
    {request_number("get_cluster"), Fields::Id, RecordKind::Cluster, reply_number("cluster_is"), Via::Payload, Ended,
     formatRecord<Cluster>},
    {request_number("cluster_remove"), Fields::Id, RecordKind::Cluster, reply_number("cluster_removed"),
     Via::Payload, Open, [](Obuff *, const Query &q) { clusters().remove(q.as<Cluster>(), classes); }},
    {request_number("cluster_set_active"), Fields::IdNumber, RecordKind::Cluster, reply_number("cluster_active_set"),
     Via::Payload, Open, [](Obuff *, const Query &q) { q.as<Cluster>()->active = q.number; }},
    {request_number("clusters_list"), Fields::None, RecordKind::None, reply_number("clusters_listed"), Via::Payload,
     Open, [](Obuff *o, const Query &) { clusters().format(o); }},
    {request_number("cluster_list_classes"), Fields::Id, RecordKind::Cluster, reply_number("cluster_classes_listed"),
     Via::Payload, Open, [](Obuff *o, const Query &q) { classes->format_cluster_classes(o, q.as<Cluster>()); }},
};

constexpr const Row *rowOf(int request)
{
    for (const Row &r : kRows)
        if (r.request == request)
            return &r;
    return nullptr;
}

// Each request whose handler is the table's has its row, and only those.
consteval bool rowsMatchRequests()
{
    int routed = 0;
    for (const replytable::Entry &e : replytable::kRequests)
        if (replytable::same_text(e.call, "table_request()")) {
            ++routed;
            if (!rowOf(e.number))
                return false;
        }
    return routed == int(sizeof kRows / sizeof kRows[0]);
}
static_assert(rowsMatchRequests(), "a request routed to the table has no row, or a row has no request");

// The fields of the payload, as the row names them; answers the id.
unsigned long readFields(Fields fields, Query *q)
{
    unsigned long id = 0;
    char *pattern = nullptr;
    Sparse sp(request());
    switch (fields) {
    case Fields::None:
        break;
    case Fields::Pattern:
        sp.tokens(";", Token{XLST, &pattern});
        break;
    case Fields::Selector:
        q->number = atoi(request());
        break;
    case Fields::Name:
        q->name.assign(request(), strnlen(request(), xdp->request_length));
        break;
    case Fields::Id:
        sp.tokens(";", Token{XPT, &id});
        break;
    case Fields::IdNumber:
        sp.tokens(";", Token{XPT, &id}, Token{XIT, &q->number});
        break;
    case Fields::PatternId:
        sp.tokens(";", Token{XLST, &pattern}, Token{XPT, &id});
        break;
    case Fields::IdKindPattern:
        sp.tokens(";", Token{XPT, &id}, Token{XIT, &q->number}, Token{XLST, &pattern});
        break;
    }
    if (pattern)
        q->pattern = pattern;
    return id;
}

}  // namespace

// Every request of the table: read its fields, look its record up with the
// kind the row names, write its text where the row says.
void database_requests::table_request()
{
    const Row *row = rowOf(xdp->code);
    if (!row) {
        report_fault(kSource, __LINE__, "request %d has no row", xdp->code);
        fail(MM_InternalError);
        return;
    }
    ensure_tables();
    Query q;
    unsigned long id = readFields(row->fields, &q);
    if (row->kind != RecordKind::None) {
        if (!id && row->zero == ZeroId::Refused) {
            report_fault(kSource, __LINE__, "%s id 0", kindName(row->kind));
            fail(row->zeroKey);
            return;
        }
        if (id || row->zero != ZeroId::NoRecord) {
            q.record = lookup(id, int(row->kind), row->unknownKey, kindName(row->kind));
            if (!q.record)
                return;
        }
    }
    if (row->refuse && row->refuse(q))
        return;
    auto write = [&](Obuff *out) {
        row->write(out, q);
        if (row->ended)
            out->store("0");
    };
    if (row->via == Via::Transfer)
        bulk(row->reply, write);
    else
        inline_list(row->reply, write);
}

// ---- single answers ----

void database_requests::sourceline_function()
{
    ensure_tables();
    unsigned long id = 0;
    int line = 0;
    Sparse sp(request());
    sp.tokens(";", Token{XPT, &id}, Token{XIT, &line});
    SourceFile *f = recordOf<SourceFile>(id, RecordKind::SourceFile);
    if (!f)
        return;
    unsigned short segment = 0;
    Line *entry = nullptr;
    if (!f->lines.find(line, &segment, &entry)) {
        clearPayload();
        control->error(gstable_safe_seek(MM_UnableToFindLineInFile), line, f->name.c_str());
        return;
    }
    Function *fn = module_lookup->find_function(segment, long(entry->offset));
    if (!fn) {
        fail(MM_UnableToFindFunction);
        return;
    }
    xdata_build_app_message(xdp, "%lx", (unsigned long)fn->id);
    answer(reply_number("sourceline_function_is"));
}

// The navigator waits for names the engine never sends: each of these is
// answered as a request without a reply (the internal error).
void database_requests::function_source() {}
void database_requests::find_class() {}
void database_requests::find_class_source() {}
void database_requests::find_active_method() {}
void database_requests::hmode_prefs() {}
void database_requests::list_function_symbols() {}

// An entry (1) or exit (0) stop point set (1) or cleared (0) on one
// function: kept as the function's mark, listed by "list_function_bps" and
// saved with the filter database, like a source line's.
void database_requests::set_function_bp()
{
    ensure_tables();
    unsigned long id = 0;
    int entry = 0, set = 0;
    Sparse sp(request());
    sp.tokens(";", Token{XPT, &id}, Token{XIT, &entry}, Token{XIT, &set});
    Function *fn = recordOf<Function>(id, RecordKind::Function);
    if (!fn)
        return;
    uint32_t mark = entry ? uint32_t(FN_STOP1) : uint32_t(FN_STOP2);
    fn->flags = set ? (fn->flags | mark) : (fn->flags & ~mark);
    xdp->payload_length = 0;
    answer(reply_number("function_bp_set"));
    change_bps();
}

void database_requests::set_lspath()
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

void database_requests::limit_classes(int exclude)
{
    ensure_tables();
    limitTable(classes, exclude, reply_number("classes_excluded"), reply_number("classes_included"));
}

void database_requests::limit_functions(int exclude)
{
    ensure_tables();
    limitTable(function_lookup, exclude, reply_number("functions_excluded"), reply_number("functions_included"));
}

void database_requests::limit_modules(int exclude)
{
    ensure_tables();
    limitTable(module_lookup, exclude, reply_number("modules_excluded"), reply_number("modules_included"));
}

// The navigator never sends these: the numbers are not replies, so the
// dispatch answers the internal error.
void database_requests::limit_ordinary_functions(int exclude)
{
    ensure_tables();
    control->send_flag = 1;
    function_lookup->exclude_ordinary(exclude);
    xdp->code = exclude ? 6023 : 6077;
    change_bps();
}

// ---- configure ----

void configure_flag(const LUtable &t, const char *key, unsigned *word, unsigned bit)
{
    const char *v = t.lookup(key);
    if (!v)
        return;
    if (strcmp(v, "on") == 0)
        *word |= bit;
    else
        *word &= ~bit;
}

namespace {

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

void database_requests::configure()
{
    ensure_tables();
    std::list<std::string> texts;
    LUtable t;
    buildTable(&t, request(), &texts);
    unsigned *options = control->options;
    unsigned *settings = control->settings;
    unsigned &ex = monitor_exclusion_flags;
    configure_flag(t, "ShowStructs", &classes->flags, 0x1);
    configure_flag(t, "BreakOnInvalid", options, 0x1);
    configure_flag(t, "BreakOnDWC", options, 0x1000);
    configure_flag(t, "BreakOnDWA", options, 0x2000);
    static const char *const kExclusionKeys[] = {"ExFC", "ExFD", "ExFM", "ExFG", "ExOH",
                                                 "ExOA", "ExOS", "ExOT", "ExOB", "ExOAG"};
    for (unsigned i = 0; i < 10; ++i)
        configure_flag(t, kExclusionKeys[i], &ex, 1u << i);
    *options |= 0x200000;
    configure_flag(t, "LRef", settings, 0x10);
    if (const char *v = t.lookup("RefLevel"); v && strcmp(v, "1") == 0)
        *settings |= 0x200;
    configure_flag(t, "MovRefOnDel", settings, 0x20);
    configure_flag(t, "IconStart", settings, 0x400);
    // The message layouts and the monitor's word are the run-time model's
    // (its registration sets the hook); the exclusions are set first.
    if (configure_runtime_hook)
        configure_runtime_hook(t);
    clearPayload();
    xdp->payload_length = 0;
    answer(reply_number("configured"));
}

// ---- clusters ----

void database_requests::cluster_add()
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
                               : recordOf<Cluster>(recordids::parse(items[0].c_str()), RecordKind::Cluster);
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

void database_requests::cluster_add_classes() { setCluster(1); }
void database_requests::cluster_remove_classes() { setCluster(0); }

// ---- reports ----

void database_requests::report()
{
    ensure_tables();
    char *name = nullptr;
    Sparse sp(request());
    sp.tokens(";", Token{XST, &name});
    std::string wanted = name ? name : "";
    {
        Ofbuff file;
        if (!control->output_to_file(file))
            return;
        Reports reports(classes);
        if (!reports.write(wanted.c_str(), &file))
            report_fault(kSource, __LINE__, "report %s unexpected", wanted.c_str());
    }
    xdata_build_app_message(xdp, "%s", VizoTransferFile);
    xdp->payload_length = 0;
    answer(reply_number("report_is"));
}
