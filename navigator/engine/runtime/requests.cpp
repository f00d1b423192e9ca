// The navigator's requests that the run-time model answers: message views,
// stacks, threads, replay, objects and the data browser. Every id in a
// request is looked up with its kind before the record is touched; an
// unknown one is answered with the request's error text and a fault line.
#include "engine.h"
#include "runtime.h"
#include "obuff.h"
#include "progrecords.h"
#include "rtmodel.h"
#include "sparse.h"

#include "navbase/fault.h"
#include "navbase/strlist.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
const char kSource[] = "command";

struct ReplyName {
    const char *name;
    int number;
};
const ReplyName kReplyNames[] = {
#define REPLY(name, number) {name, number},
#include "replies.def"
#undef REPLY
};

// A reply number by its name in the reply table.
int reply(const char *name)
{
    for (const ReplyName &r : kReplyNames)
        if (strcmp(r.name, name) == 0)
            return r.number;
    report_fault(kSource, __LINE__, "reply %s not in the table", name);
    return R_ERROR;
}

void answer(const char *name) { xdp->code = reply(name); }

// A reply whose payload length is the bytes written plus one.
void counted(const char *name, const Opbuff &out)
{
    xdp->payload_length = unsigned(out.used() + 1);
    answer(name);
}

// Error replies carry their text length-prefixed with one spare byte: the
// bytes behind the text are cleared first so that no part of an earlier
// reply travels with it.
void clearPayload() { memset(xdp->payload, 0, 4096); }
void fail(const char *key)
{
    clearPayload();
    control->error(rt_text(key));
}
void fail(const char *key, const char *argument)
{
    clearPayload();
    control->error(rt_text(key), argument);
}
// A text of the model's own: an argument of the error reply, never its format.
void failText(const GString *text)
{
    static GString verbatim("%1#S");
    clearPayload();
    control->error(&verbatim, text);
}

void unknownId(const char *what, unsigned long id, const char *key)
{
    report_fault(kSource, __LINE__, "%s %lx not known", what, id);
    fail(key);
}

char *request() { return xdp->request; }

unsigned long hexField()
{
    unsigned long id = 0;
    Sparse sp(request());
    sp.tokens(";", Token{XPT, &id});
    return id;
}

// The query a request names; 0 is the whole store. False when the id is
// not a query (the error reply is made).
bool queryOf(unsigned long id, MsgVQuery **q)
{
    *q = nullptr;
    if (!id)
        return true;
    *q = rt_find<MsgVQuery>(id, RtKind::Query);
    if (!*q)
        unknownId("query", id, MM_InvalidId);
    return *q != nullptr;
}

unsigned long nonNegative(int v) { return v < 0 ? 0UL : (unsigned long)v; }

DataView *viewOf(unsigned long id)
{
    DataView *v = rt_find<DataView>(id, RtKind::DataView);
    return v && dataviews && dataviews->find(v) ? v : nullptr;
}

Observer *liveObserver(ResidualObserver *r)
{
    Observer *o = r ? r->observer : nullptr;
    if (!o)
        return nullptr;
    if ((observers && observers->valid_observer(o)) || (zobservers && zobservers->valid_observer(o)))
        return o;
    return nullptr;
}

bool isGlobalClass(const Class *c) { return c && ((c->flags & CL_GLOBAL) || c->name == "[Global]"); }
}  // namespace

// Message views.
void runtime_requests::message_count()
{
    MsgVQuery *q;
    if (!queryOf(hexField(), &q))
        return;
    xdata_build_app_message(xdp, "%ld;%ld;0", long(events->message_count(q)), long(events->max_message(q)));
    answer("message_count_is");
}

void runtime_requests::limit_messages()
{
    int n = 0;
    Sparse sp(request());
    sp.tokens(";", Token{XIT, &n});
    if (n < 0)
        report_fault(kSource, __LINE__, "message limit %d refused", n);
    else
        events->limit_messages((unsigned long)n);
    answer("messages_limited");
}

void runtime_requests::animation()
{
    int on = 0;
    Sparse sp(request());
    sp.tokens(";", Token{XIT, &on});
    events->set_active(on);
    answer("animation_set");
}

void runtime_requests::get_message()
{
    if (request()[0] == '-') {
        fail(MM_InvalidId);
        return;
    }
    unsigned long n = strtoul(request(), nullptr, 10);
    if (n == 0) {
        fail(MM_InvalidId);
        return;
    }
    Opbuff out(xdp->payload);
    events->format(&out, n);
    counted("message_is", out);
}

void runtime_requests::get_query_index()
{
    unsigned long id = 0;
    int number = 0;
    Sparse sp(request());
    sp.tokens(";", Token{XPT, &id}, Token{XIT, &number});
    if (number <= 0) {
        fail(MM_InvalidId);
        return;
    }
    MsgVQuery *q;
    if (!queryOf(id, &q))
        return;
    xdata_build_app_message(xdp, "%ld;0", long(events->query_index(q, (unsigned long)number)));
    answer("query_index_is");
}

void runtime_requests::list_messages()
{
    unsigned long id = 0;
    int from = 0, to = 0;
    Sparse sp(request());
    sp.tokens(";", Token{XPT, &id}, Token{XIT, &from}, Token{XIT, &to});
    MsgVQuery *q;
    if (!queryOf(id, &q))
        return;
    Opbuff out(xdp->payload);
    if (events->format(&out, q, nonNegative(from), nonNegative(to)))
        counted("message_list", out);
}

void runtime_requests::msgv_query_create()
{
    StrList criterion(request(), ';');
    MsgVQuery *q = events->add_query(&criterion);
    xdata_build_app_message(xdp, "%lx;0", q->id());
    answer("msgv_query_created");
}

void runtime_requests::msgv_query_modify()
{
    char *rest = strchr(request(), ';');
    unsigned long id = strtoul(request(), nullptr, 16);
    MsgVQuery *q;
    if (!queryOf(id, &q))
        return;
    StrList list(rest ? rest + 1 : request() + strlen(request()), ';');
    q = events->modify_query(q, &list);
    xdata_build_app_message(xdp, "%lx;0", q ? q->id() : 0UL);
    answer("msgv_query_modified");
}

void runtime_requests::msgv_query_destroy()
{
    unsigned long id = hexField();
    MsgVQuery *q = rt_find<MsgVQuery>(id, RtKind::Query);
    if (!q) {
        unknownId("query", id, MM_InvalidId);
        return;
    }
    events->remove_query(q);
    answer("msgv_query_destroyed");
}

void runtime_requests::msgv_find()
{
    unsigned long id = 0, start = 0;
    int pane = 0, match_case = 0, whole_word = 0, a = 0, b = 0, return_values = 0;
    char *text = nullptr;
    Sparse sp(request());
    int n = sp.tokens(";", Token{XPT, &id}, Token{XIT, &pane}, Token{XLT, &start}, Token{XLST, &text},
                      Token{XIT, &match_case}, Token{XIT, &whole_word}, Token{XIT, &a}, Token{XIT, &b},
                      Token{XIT, &return_values});
    if (n < 4 || !text) {
        report_fault(kSource, __LINE__, "msgv_find with %d fields", n);
        fail(MM_InvalidId);
        return;
    }
    MsgVQuery *q;
    if (!queryOf(id, &q))
        return;
    events->settings(a, b, return_values);
    events->find_settings(match_case, whole_word);
    Opbuff out(xdp->payload);
    events->find(&out, q, pane, start, text);
    answer("msgv_found");
}

void runtime_requests::msgv_collapse_states()
{
    unsigned long id = 0, from = 0, to = 0;
    Sparse sp(request());
    sp.tokens(";", Token{XPT, &id}, Token{XLT, &from}, Token{XLT, &to});
    MsgVQuery *q;
    if (!queryOf(id, &q))
        return;
    Opbuff out(xdp->payload);
    events->format_collapse_states(&out, q, from, to);
    answer("msgv_collapse_states_are");
}

void runtime_requests::msgview_set_depth_by_thread()
{
    int d = 0;
    Sparse sp(request());
    sp.tokens(";", Token{XIT, &d});
    events->set_depth_by_thread(d);
    answer("msgview_depth_by_thread_set");
}

// Replay.
void runtime_requests::replay_start()
{
    int from = 0, to = 0;
    Sparse sp(request());
    sp.tokens(";", Token{XIT, &from}, Token{XIT, &to});
    Opbuff out(xdp->payload);
    events->replay_start(nonNegative(from), nonNegative(to), &out);
    answer("replay_started");
}

void runtime_requests::replay_run()
{
    if (control->stop_pending) {
        control->stop_pending = 0;
        xdp->payload[0] = 0;
        answer("stopped");
        return;
    }
    Opbuff out(xdp->payload);
    if (events->replay_run(&out) && xdp->code == R_EVENTS)
        return;
    xdp->payload[0] = 0;
    xdp->payload_length = 0;
    answer("replay_completed");
}

void runtime_requests::replay_list_threads()
{
    Opbuff out(xdp->payload);
    events->replay_format_threads(&out);
    answer("replay_threads_list");
}

void runtime_requests::replay_list_stack()
{
    Opbuff out(xdp->payload);
    events->format_replay_stack(&out, hexField());
    answer("replay_stack");
}

void runtime_requests::replay_terminate()
{
    events->replay_terminate();
    answer("replay_terminated");
}

// Stacks and threads.
void runtime_requests::stack()
{
    control->send_flag = 1;
    unsigned long id = hexField();
    if (!threads || control->state != 4) {
        xdata_build_app_message(xdp, "0");
        answer("stack");
        return;
    }
    Thread *t = threads->thread(id);
    if (!t) {
        fail(MM_InvalidThread);
        return;
    }
    Opbuff out(xdp->payload);
    t->stack->format(&out);
    counted("stack", out);
}

void runtime_requests::full_stack()
{
    control->send_flag = 1;
    full_stack1();
}

void runtime_requests::full_stack1()
{
    unsigned long id = hexField();
    if (!threads || control->state != 4) {
        xdata_build_app_message(xdp, "0");
        answer("full_stack");
        return;
    }
    Thread *t = threads->thread(id);
    if (!t)
        t = threads->add(id);
    Opbuff out(xdp->payload);
    Tmonitor->create_full_stack(t, 0, &out);
    counted("full_stack", out);
}

void runtime_requests::current_thread()
{
    if (threads)
        threads->format_current(xdp->payload, kReplyArea);
    answer("current_thread_is");
}

void runtime_requests::list_threads()
{
    if (threads)
        threads->format(xdp->payload, kReplyArea);
    answer("threads_list");
}

namespace {
void setIncluded(int included)
{
    StrList ids(request(), ';');
    if (threads) {
        threads->set_included(&ids, included);
        return;
    }
    for (const char *s = ids.first_string(); s; s = ids.next_string())
        report_fault("threads", __LINE__, "thread %ld not found", long(strtoul(s, nullptr, 16)));
}
}  // namespace

void runtime_requests::exclude_threads()
{
    setIncluded(0);
    answer("threads_excluded");
}

void runtime_requests::include_threads()
{
    setIncluded(1);
    answer("threads_included");
}

// The navigator never sends it: answered as a request without a reply
// (the internal error).
void runtime_requests::set_threadf() { clearPayload(); }

// Objects.
void runtime_requests::list_objects()
{
    unsigned long id = hexField();
    Class *c = nullptr;
    if (id) {
        c = static_cast<Class *>(recordids::find(id, RecordKind::Class));
        if (!c) {
            unknownId("class", id, MM_InvalidId);
            return;
        }
        if (isGlobalClass(c)) {
            fail(MM_GlobalClassRepresentsGlobalScope, "[Global]");
            return;
        }
    }
    {
        Ofbuff file;
        if (!control->output_to_file(file))
            return;
        if (observers) {
            observers->print_list(&file, c ? c->name.c_str() : nullptr);
            if (!c && zobservers)
                zobservers->print_list(&file, nullptr);
        }
        file.store("0");
    }
    xdata_build_app_message(xdp, "@%s", VizoTransferFile);
    answer("object_list");
}

void runtime_requests::get_object()
{
    unsigned long id = hexField();
    auto *r = rt_find<ResidualObserver>(id, RtKind::Residual);
    if (!r) {
        if (id)
            report_fault(kSource, __LINE__, "object %lx not known", id);
        fail(MM_InvalidId);
        return;
    }
    Opbuff out(xdp->payload);
    r->format(&out);
    answer("object_is");
}

namespace {
ResidualObserver *objectOf(unsigned long id, const char *zeroKey)
{
    if (!id) {
        report_fault(kSource, __LINE__, "object id of 0");
        fail(zeroKey);
        return nullptr;
    }
    auto *r = rt_find<ResidualObserver>(id, RtKind::Residual);
    if (!r)
        unknownId("object", id, MM_InvalidId);
    return r;
}
}  // namespace

namespace {
// "%lx;%s;%d;0": the source file and line of a code position.
void answerPosition(SourceFile *f, Line *l, const char *name)
{
    xdata_build_app_message(xdp, "%lx;%s;%d;0", f->id, f->fullname().c_str(), int(l->line));
    answer(name);
}
}  // namespace

void runtime_requests::created_where()
{
    ResidualObserver *r = objectOf(hexField(), MM_ObjectDoesNotExist);
    if (!r)
        return;
    Observer *o = liveObserver(r);
    if (!o) {
        fail(MM_ObjectNoLongerExists);
        return;
    }
    SourceFile *f = nullptr;
    Line *l = nullptr;
    GString why;
    if (o->find_call_posn(o->creation_segment, o->creation_address, "creation", &f, &l, &why))
        answerPosition(f, l, "created_in");
    else
        failText(&why);
}

void runtime_requests::deleted_where()
{
    ResidualObserver *r = objectOf(hexField(), MM_ObjectDoesNotExist);
    if (!r)
        return;
    Observer *o = r->observer;
    bool qualifies = o && ((zobservers && zobservers->valid_observer(o)) ||
                           (observers && observers->valid_observer(o) && (r->flags & RO_ON_STACK)));
    if (!qualifies) {
        report_fault(kSource, __LINE__, "object not found");
        fail(MM_ObjectNotFound);
        return;
    }
    if (!(r->flags & RO_ZOMBIE)) {
        GString notDeleted;
        notDeleted.gsprintf(rt_text(MM_ObjectNotDeleted), r->name);
        xdata_add_error(xdp, &notDeleted);
    }
    SourceFile *f = nullptr;
    Line *l = nullptr;
    GString why;
    if (o->find_call_posn(o->deletion_segment, o->deletion_address, "deletion", &f, &l, &why) ||
        o->find_call_posn(o->deletion2_segment, o->deletion2_address, "deletion", &f, &l, &why))
        answerPosition(f, l, "deleted_in");
    else
        failText(&why);
}

namespace {
void objectRefs(bool to)
{
    control->send_flag = 1;
    unsigned long id = hexField();
    auto *r = rt_find<ResidualObserver>(id, RtKind::Residual);
    if (id && !r)
        report_fault(kSource, __LINE__, "object %lx not known", id);
    Observer *o = liveObserver(r);
    if (!o) {
        fail(MM_ObjectNoLongerExists);
        return;
    }
    // The latest list stays until the next one, so that "what_is_ref" can
    // name the references just listed; an older list's ids name nothing.
    // (Kept by a plain pointer: it lives until the engine ends.)
    static ObjectRefs *latest = nullptr;
    delete latest;
    latest = new ObjectRefs;
    ObjectRefs &refs = *latest;
    if (to)
        observers->references_to(o, &refs);
    else
        o->references_from(&refs);
    char *end = to ? refs.format_to(xdp->payload, kReplyArea) : refs.format_from(xdp->payload, kReplyArea);
    if (!end) {
        report_fault(kSource, __LINE__, "reference list of %d items does not fit the reply", refs.length());
        fail(MM_TransferAreaError);
        return;
    }
    answer(to ? "object_refs_to_are" : "object_refs_from_are");
}
}  // namespace

void runtime_requests::object_refs_to() { objectRefs(true); }
void runtime_requests::object_refs_from() { objectRefs(false); }

void runtime_requests::what_is_ref()
{
    control->send_flag = 1;
    unsigned long id = hexField();
    auto *ref = rt_find<ObjectRef>(id, RtKind::ObjectRef);
    if (!ref) {
        unknownId("reference", id, MM_InvalidId);
        return;
    }
    Opbuff out(xdp->payload);
    out.store("%s;", ref->referrer_record && ref->referrer_record->name ? ref->referrer_record->name : "");
    counted("ref_is", out);
}

void runtime_requests::find_data_xref()
{
    control->send_flag = 1;
    unsigned long id = 0;
    char *expression = nullptr;
    Sparse sp(request());
    sp.tokens(";", Token{XPT, &id}, Token{XST, &expression});
    DataView *v = viewOf(id);
    if (!v) {
        unknownId("data view", id, MM_InvalidDataViewId);
        return;
    }
    rtm::DType *type = nullptr;
    rtm::GPtr place;
    v->type_and_ptr(expression ? expression : "", &type, &place);
    if (!type) {
        fail(MM_ObjectNotFound);
        return;
    }
    int c = type->ptype();
    if (c != rtm::T_FARPTR && c != rtm::T_PTR && c != rtm::T_CLASS && c != rtm::T_ARRAY) {
        fail(MM_NotAnObjectOrObjectPointer);
        return;
    }
    Observer *o = nullptr;
    if (c != rtm::T_CLASS && place.abs()) {
        uintptr_t a = c == rtm::T_ARRAY ? place.abs() : place.read_pointer();
        o = observers ? observers->object_which_contains(a) : nullptr;
        if (!o && zobservers)
            o = zobservers->object_which_contains(a);
    }
    if (o) {
        xdata_build_app_message(xdp, "%lx;", o->residual->id());
        answer("data_xref");
    } else {
        fail(c == rtm::T_CLASS ? MM_MemberPartOfCurrentObject : MM_ObjectNotFound);
    }
}

// Data views.
void runtime_requests::list_autos()
{
    control->send_flag = 1;
    list_autos1();
}

void runtime_requests::list_autos1()
{
    unsigned long id = hexField();
    Mdesc *m = id ? rt_find<Mdesc>(id, RtKind::Mdesc) : (Tmonitor ? Tmonitor->current : nullptr);
    if (!m) {
        if (id)
            report_fault(kSource, __LINE__, "call descriptor %lx not known", id);
        fail(MM_InvalidMessageId);
        return;
    }
    if (threads && !threads->find(m)) {
        fail(MM_AutosBrowserOutOfScope);
        return;
    }
    Opbuff out(xdp->payload);
    auto *list = new AutosList(m, &out);
    if (list->error) {
        failText(list->error.get());
        delete list;
        return;
    }
    counted("autos_list", out);
}

void runtime_requests::list_globals()
{
    control->send_flag = 1;
    list_globals1();
}

void runtime_requests::list_globals1()
{
    Opbuff out(xdp->payload);
    new GlobalsList(&out);
    if (xdp->code != R_ERROR)
        counted("globals_list", out);
}

void runtime_requests::expand_data()
{
    control->send_flag = 1;
    expand_data1();
}

namespace {
// The record an expansion of that kind starts from; nullptr when the id
// names no record of the kind (kinds without a source take none).
bool expansionSource(int kind, unsigned long id, void **source)
{
    *source = nullptr;
    switch (kind) {
    case 1:
        *source = rt_find<Mdesc>(id, RtKind::Mdesc);
        break;
    case 2:
        if (auto *r = rt_find<ResidualObserver>(id, RtKind::Residual)) {
            // An object whose observer is gone expands to its own error.
            *source = r->observer;
            return true;
        }
        break;
    case 3:
        *source = viewOf(id);
        break;
    case 4:
        *source = dynamic_cast<AutosList *>(viewOf(id));
        break;
    case 6:
        *source = recordids::find(id, RecordKind::Function);
        break;
    default:
        return true;
    }
    return *source != nullptr;
}

void sendExpansion(Expansion *e, bool continued)
{
    if (e->error) {
        failText(e->error.get());
        delete e;
        return;
    }
    if (e->range_asked && !continued) {
        xdata_build_app_message(xdp, "%lx;0", e->id());
        answer("expand_query");
        return;
    }
    Opbuff out(xdp->payload);
    e->format(&out);
    counted("expanded_data", out);
}
}  // namespace

void runtime_requests::expand_data1()
{
    int kind = 0;
    unsigned long id = 0;
    char *item = nullptr, *element = nullptr;
    Sparse sp(request());
    sp.tokens(";", Token{XIT, &kind}, Token{XPT, &id}, Token{XST, &item}, Token{XST, &element});
    if (!id) {
        fail(MM_InvalidId);
        return;
    }
    void *source = nullptr;
    if (!expansionSource(kind, id, &source)) {
        unknownId("expansion source", id, MM_InvalidId);
        return;
    }
    sendExpansion(new Expansion(kind, source, item ? item : "", element ? element : ""), false);
}

void runtime_requests::expand_query_response()
{
    control->send_flag = 1;
    expand_query_response1();
}

void runtime_requests::expand_query_response1()
{
    unsigned long id = 0;
    int first = 0, last = 0;
    Sparse sp(request());
    sp.tokens(";", Token{XPT, &id}, Token{XIT, &first}, Token{XIT, &last});
    if (!id) {
        fail(MM_InvalidId);
        return;
    }
    auto *e = dynamic_cast<Expansion *>(viewOf(id));
    if (!e) {
        unknownId("expansion", id, MM_InvalidId);
        return;
    }
    e->array_continue(first, last);
    sendExpansion(e, true);
}

void runtime_requests::replace_data()
{
    control->send_flag = 1;
    replace_data1();
}

void runtime_requests::replace_data1()
{
    int unused = 0;
    unsigned long id = 0;
    char *item = nullptr, *value = nullptr;
    Sparse sp(request());
    int n = sp.tokens(";", Token{XIT, &unused}, Token{XPT, &id}, Token{XST, &item}, Token{XLST, &value});
    if (n < 4 || !value) {
        fail(MM_InvalidReplacementValue);
        return;
    }
    if (!id) {
        report_fault(kSource, __LINE__, "dv == 0");
        fail(MM_InvalidDataViewId);
        return;
    }
    DataView *v = viewOf(id);
    if (!v) {
        unknownId("data view", id, MM_InvalidDataViewId);
        return;
    }
    // The new value is written where the reply goes: keep a copy of the text.
    std::string text(value), name(item ? item : "");
    if (!v->replace_value(name.c_str(), text.c_str(), xdp->payload, kReplyArea)) {
        fail(MM_InvalidReplacementValue);
        return;
    }
    answer("value_replaced");
}

void runtime_requests::update_dataview()
{
    unsigned long id = hexField();
    DataView *v = id ? viewOf(id) : nullptr;
    if (!v) {
        if (id)
            report_fault(kSource, __LINE__, "data view %lx not known", id);
        fail(MM_InvalidDataViewId);
        return;
    }
    Opbuff out(xdp->payload);
    v->update(&out);
    if (v->error) {
        failText(v->error.get());
        return;
    }
    counted("dataview_updated", out);
}

void runtime_requests::free_dataview()
{
    unsigned long id = hexField();
    if (!id) {
        fail(MM_InvalidDataViewId);
        return;
    }
    if (DataView *v = viewOf(id))
        delete v;
    else
        report_fault(kSource, __LINE__, "Unable to find dataview %lx", id);
    answer("dataview_free");
}

void runtime_requests::free_all_dataviews()
{
    if (dataviews)
        dataviews->free_all();
    answer("dataviews_all_free");
}

void runtime_requests::evaluate()
{
    control->send_flag = 1;
    evaluate1();
}

void runtime_requests::evaluate1()
{
    unsigned long unused = 0;
    GString expression;
    Sparse sp(request());
    sp.tokens(";", Token{XPT, &unused}, Token{XLGST, &expression});
    std::string bare;
    for (int i = 0, n = expression.gstrlen(); i < n; i++)
        if (!isspace(expression.charAt(i) & 0xff))
            bare.push_back(char(expression.charAt(i)));
    if (bare.empty()) {
        fail(MM_NoInputSuppliedForExpressionEvaluator);
        return;
    }
    // No evaluator: the request keeps its own number, which the reply
    // table lacks, and is answered as an internal error.
    clearPayload();
}
