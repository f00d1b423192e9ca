// Run control, message-view queries, filters and the filter wizard,
// project and engine settings, signals, hidden items, threads, clusters.
#include "link/vizo.h"
#include "request.h"

#include <appstate/appstate.h>
#include <appstate/settings.h>
#include <model/apdclass.h>
#include <model/apdclust.h>
#include <model/apdobj.h>
#include <model/apdthrd.h>
#include <navbase/fault.h>
#include <navbase/gstring.h>
#include <navbase/gtables.h>
#include <navbase/stringkeys.h>
#include <views/vcollect.h>
#include <views/vstring.h>

#include <cstdlib>
#include <cstring>

using linkreq::Payload;

// ---------------------------------------------------------------- run control

int VizoInterface::run(int replay, int k)
{
    static const char *const live[] = {"run", "run", "step", "run_into", "run_outof"};
    if (k < 0 || k > 4) {
        report_fault("vizo", __LINE__, "invalid run message %d", k);
        return 0;
    }
    const char *name = live[k];
    if (k == 0 || k == 1)
        name = replay ? "replay_run" : (k == 1 && kind() == 1 ? "msg_step" : "run");
    return request_nowait(name, "");
}

void VizoInterface::configure_animation(int animate, int clear)
{
    if (animate != animation) {
        if (!request("animation", "animation_set", nullptr, animate ? "1;" : "0;"))
            return;
    }
    if (ApplBase) {
        if (animate) {
            if (clear)
                ApplBase->clear_messages();
            if (animate != animation || clear)
                ApplBase->get_total_no_of_messages();
        } else {
            ApplBase->clear_transient();
        }
    }
    animation = animate;
}

int VizoInterface::go(int k, int animate, int clear, int replay)
{
    configure_animation(animate, clear);
    if (client->held)
        return 1;
    return run(replay, k);
}

int VizoInterface::stop(int halt, int replay)
{
    if (client->events_pending > 0 || client->in_synch_send) {
        client->pause_requested = 1;
        return 0;
    }
    int result = 1;
    if (!client->held) {
        client->stopping = 1;
        set_buffer(nullptr);
        result = send_control("stop", "stopped", replay ? "replay_completed" : "completed");
        client->stopping = 0;
    }
    if (halt)
        client->delay_halt();
    return result;
}

int VizoInterface::terminate(int replay)
{
    int r = replay ? request("replay_terminate", "replay_terminated", nullptr, "")
                   : request("terminate", "completed", nullptr, "");
    client->held = 0;
    return r;
}

int VizoInterface::message_count(tid query, int *count, int *highest)
{
    if (!ok_to_communicate() || !request("message_count", "message_count_is", nullptr, Payload().id(query).s))
        return 0;
    ReplyReader in(client, get_buffer());
    int c = in.unpack_int(__LINE__);
    int h = in.unpack_int(__LINE__);
    if (in.status == 1) {
        if (count)
            *count = c;
        if (highest)
            *highest = h;
    }
    return in.status;
}

int VizoInterface::LimitMessages(int limit)
{
    return request("limit_messages", "messages_limited", nullptr, Payload().num(limit).s);
}

int VizoInterface::MonitorDump()
{
    return request_nowait("dump", "");
}

void VizoInterface::print_to_file(const char *name, int length, const char *direction)
{
    client->print_to_file(name, get_buffer(), direction, length);
}

// ---------------------------------------------------------------- message-view queries

char *VizoInterface::BuildQuery(const char *key, const char *op, const char *value)
{
    size_t n = strlen(key) + strlen(op) + strlen(value) + 4;
    char *q = static_cast<char *>(malloc(n));
    snprintf(q, n, "%s;%s;%s;", key, op, value);
    return q;
}

char *VizoInterface::BuildQueryObjectMessages(Sp<ApdObject> object)
{
    char id[64];
    tidtostr(id, object.id(), 16);
    return BuildQuery("object", "==", id);
}

char *VizoInterface::BuildQueryClusterMessages(Sp<ApdCluster> cluster, int from)
{
    char id[64];
    tidtostr(id, cluster.id(), 16);
    return BuildQuery(from ? "from_cluster" : "to_cluster", "==", id);
}

char *VizoInterface::BuildQueryExpand(int position, int on)
{
    return BuildQuery("expand", std::to_string(position).c_str(), on ? "1" : "0");
}

char *VizoInterface::BuildQueryCollapse(int position, int on)
{
    return BuildQuery("collapse", std::to_string(position).c_str(), on ? "1" : "0");
}

char *VizoInterface::BuildQueryLevelEquals(int level)
{
    return BuildQuery("level", "==", level == 0 ? "all" : std::to_string(level).c_str());
}

char *VizoInterface::BuildQueryThreads(const char *thread)
{
    return BuildQuery("thread", "==", thread ? thread : "all");
}

static tid read_one_id(VizoInterface *v)
{
    ReplyReader in(v->get_client(), v->get_buffer());
    return in.unpack_long(__LINE__);
}

tid VizoInterface::MsgViewQueryCreate(const char *query)
{
    if (!request("msgv_query_create", "msgv_query_created", nullptr, Payload().text(query).s))
        return 0;
    return read_one_id(this);
}

tid VizoInterface::MsgViewQueryModify(tid query, const char *criteria)
{
    if (!request("msgv_query_modify", "msgv_query_modified", nullptr, Payload().id(query).text(criteria).s))
        return 0;
    return read_one_id(this);
}

int VizoInterface::MsgViewQueryDestroy(tid query)
{
    if (!ok_to_communicate())
        return 0;
    return request("msgv_query_destroy", "msgv_query_destroyed", nullptr, Payload().id(query).s);
}

int VizoInterface::GetQueryIndex(tid message, tid query)
{
    if (message == 0)
        return 0;
    if (!request("get_query_index", "query_index_is", nullptr, Payload().id(query).id(message, 10).s))
        return 0;
    ReplyReader in(client, get_buffer());
    int n = in.unpack_int(__LINE__);
    return n;
}

int VizoInterface::MsgViewFind(tid query, int pane, int start, const char *text, int match_case, int whole_word,
                               int show_type, int show_name, int show_value, int *found, int *second)
{
    if (found)
        *found = 0;
    if (second)
        *second = 0;
    Payload p;
    p.id(query).num(pane).num(start).num(long(text ? strlen(text) : 0)).text(text);
    p.num(match_case).num(whole_word).num(show_name).num(show_type).num(show_value);
    if (!request("msgv_find", "msgv_found", nullptr, p.s))
        return 0;
    ReplyReader in(client, get_buffer());
    int a = in.unpack_int(__LINE__);
    int b = in.unpack_int(__LINE__);
    if (found)
        *found = a;
    if (second)
        *second = b;
    return 1;
}

VContainer *VizoInterface::MsgViewCollapseStates(tid query, int first, int last)
{
    if (!request("msgv_collapse_states", "msgv_collapse_states_are", nullptr,
                 Payload().id(query).num(first).num(last).s))
        return new VContainer(65);
    // The query's id first (0: every message), then one state per position.
    return UnpackIds(get_buffer(), 1);
}

// ---------------------------------------------------------------- filters and the wizard

int VizoInterface::LoadFilter(const char *path)
{
    return request_nowait("load_filter", path ? path : "");
}

char *VizoInterface::UnloadFilter()
{
    return request("unload_filter", "filter_unloaded", nullptr, "") ? get_buffer() : nullptr;
}

static int single_flag(VizoInterface *v, const char *req, const char *reply, int *out)
{
    if (out)
        *out = 0;
    if (!v->request(req, reply, nullptr, ""))
        return 0;
    ReplyReader in(v->get_client(), v->get_buffer());
    int n = in.unpack_single_int(__LINE__);
    if (in.status != 1)
        return 0;
    if (out)
        *out = n;
    return 1;
}

int VizoInterface::AreFiltersOn(int *on)
{
    return single_flag(this, "are_filters_on", "filters_are_on", on);
}

int VizoInterface::ProgramDetails(int *details)
{
    return single_flag(this, "program_details", "program_details_are", details);
}

char *VizoInterface::GetReport(const char *name)
{
    return request("report", "report_is", nullptr, Payload().text(name).s) ? get_buffer() : nullptr;
}

char *VizoInterface::FdbName()
{
    if (!request("fdb_name", "fdb_name_is", nullptr, ""))
        return nullptr;
    return get_buffer()[0] == '0' ? nullptr : get_buffer();
}

int VizoInterface::FdbNew(const char *name)
{
    return request("fdb_new", "fdb_newed", nullptr, name ? name : "");
}

int VizoInterface::FdbOpen(const char *name)
{
    return request("fdb_open", "fdb_opened", nullptr, name ? name : "");
}

int VizoInterface::FdbSave()
{
    return request("fdb_save", "fdb_saved", nullptr, "");
}

int VizoInterface::FdbSaveAs(const char *name)
{
    return request("fdb_save_as", "fdb_saved_as", nullptr, name ? name : "");
}

int VizoInterface::FdbClear()
{
    return request("fdb_clear", "fdb_cleared", nullptr, "");
}

int VizoInterface::FdbClose()
{
    return request("fdb_close", "fdb_closed", nullptr, "");
}

static void put_gstring(Payload &p, const GString *g)
{
    const char *b = g ? static_cast<const char *>(g->data()) : "";
    p.counted(b, size_t(g ? g->bytes() : 0));
}

void VizoInterface::FilterWizardInit(GString *name, GString *second_text, GString *third_text, int first_setting,
                                     int second_setting, int first_argument, int second_argument)
{
    Payload p;
    put_gstring(p, name);
    p.raw(";").raw(std::to_string(first_setting).c_str()).raw(";").raw(std::to_string(second_setting).c_str());
    p.raw(";");
    put_gstring(p, second_text);
    p.raw(";");
    put_gstring(p, third_text);
    p.raw(";").num(first_argument).num(second_argument);
    request("wiz_init", "wiz_initted", nullptr, p.s, true);
}

int VizoInterface::FilterWizardOn(int on)
{
    return request("wiz_on", "wiz_is_on", nullptr, Payload().num(on).s);
}

int VizoInterface::FilterWizardCancel(tid rule)
{
    client->held = 0;
    return request("wiz_cancel", "wiz_cancelled", nullptr, Payload().hex(rule).s);
}

int VizoInterface::FilterWizardExclude(tid rule)
{
    client->held = 0;
    return request("wiz_exclude", "wiz_excluded", nullptr, Payload().hex(rule).s);
}

int VizoInterface::FilterWizardActivate(tid rule, int on)
{
    return request("wiz_activate", "wiz_activated", nullptr, Payload().id(rule).num(on).s);
}

int VizoInterface::FilterWizardAutoExclude(tid rule, int on)
{
    return request("wiz_auto_exclude", "wiz_auto_excluded", nullptr, Payload().id(rule).num(on).s);
}

int VizoInterface::FilterWizardAutoExcludeAll(int on)
{
    return request("wiz_auto_exclude_all", "wiz_auto_excluded_all", nullptr, Payload().num(on).s);
}

int VizoInterface::DoIncludeExclude(int check, const char *reply, GString *title)
{
    if (!check || strcmp(client->reply_name, "broken_REs_are") != 0)
        return 1;
    int count = 0;
    char *joined = UnpackStrings("\n", &count);
    const char *key = count == 1 ? CONTINUE_WITH_INCLUDE_RE_MSG : CONTINUE_WITH_INCLUDE_RES_MSG;
    const GString *format = GStringTables::GetGString(2, key);
    GString question;
    GString fallback(key);
    fallback.gstrcat("\n%1#s");
    question.gsprintf(format ? format : &fallback, joined);
    if (format && !strstr(format->text() ? format->text() : "", "%")) {
        // A table text without a place for the patterns still shows them.
        question.gstrcat("\n");
        question.gstrcat(joined);
    }
    free(joined);
    long yes = ApplBase ? ApplBase->callbacks().CallStandard(kStdYesNo, title, &question) : 0;
    int result = yes ? 1 : 0;
    if (!request("continue", reply, nullptr, yes ? "1" : "0"))
        result = 0;
    return result;
}

WizMessage *VizoInterface::GivenWizardMessage(char *payload)
{
    if (!payload || !*payload || payload[0] == '0')
        return nullptr;
    ReplyReader in(client, payload);
    WizMessage *w = nullptr;
    if (in.more()) {
        tid rule = in.unpack_long(__LINE__);
        GString *a = in.unpack_length_and_char(__LINE__);
        GString *b = in.unpack_length_and_char(__LINE__);
        GString *c = in.unpack_length_and_char(__LINE__);
        if (in.status == 1) {
            w = new WizMessage(rule, a, b, c);
            client->held = 1;
        }
        delete a;
        delete b;
        delete c;
    }
    return w;
}

// The rest handed back points into the payload itself, so it outlives the
// reader. The engine sends an exclusion inline; one through the transfer
// file would leave the rest in the reader's buffer, gone with it, so it is
// refused.
char *VizoInterface::ExcludeWhat(char *payload, int *k)
{
    ReplyReader in(client, payload);
    if (in.bulk()) {
        ReplyReader::fault(__LINE__, "exclusion through the transfer file not read");
        return nullptr;
    }
    int v = in.unpack_int(__LINE__);
    if (in.status != 1)
        return nullptr;
    if (k)
        *k = v;
    return in.getitem();
}

GString *VizoInterface::GivenLengthAndString(char *payload)
{
    ReplyReader in(client, payload);
    return in.unpack_length_and_char(__LINE__);
}

// ---------------------------------------------------------------- settings

static std::string list_payload(char **entries)
{
    std::string s;
    if (entries)
        for (char **e = entries; *e; ++e)
            s += std::string(*e) + ";";
    return s.empty() ? ";" : s;
}

int VizoInterface::SourcePath(const char *path)
{
    return request("set_lspath", "lspath_set", nullptr, path ? path : "");
}

int VizoInterface::CommandLine(const char *parameters)
{
    return request("set_params", "params_set", nullptr, parameters ? parameters : "");
}

int VizoInterface::IgnoreExeModules(const char *program, VOrdCollect *modules)
{
    if (!modules || modules->count() == 0)
        return 1;
    Payload p;
    p.text(program);
    int added = 0;
    for (int i = 0; i < modules->count(); ++i) {
        VString *m = dynamic_cast<VString *>(modules->idAt(i));
        if (m && !strchr(m->gets(), '@')) {
            p.text(m->gets());
            ++added;
        }
    }
    if (!added)
        return 1;
    return request("ignore_modules", "modules_ignored", nullptr, p.s);
}

int VizoInterface::IgnoreDllModules(VOrdCollect *libraries, VOrdCollect *modules)
{
    if (!libraries || !modules)
        return 1;
    for (int l = 0; l < libraries->count(); ++l) {
        VString *lib = dynamic_cast<VString *>(libraries->idAt(l));
        if (!lib)
            continue;
        Payload p;
        p.text(lib->gets());
        int added = 0;
        size_t n = strlen(lib->gets());
        for (int i = 0; i < modules->count(); ++i) {
            VString *m = dynamic_cast<VString *>(modules->idAt(i));
            const char *t = m ? m->gets() : "";
            if (strncmp(t, lib->gets(), n) == 0 && t[n] == '@') {
                p.text(t + n + 1);
                ++added;
            }
        }
        // One request, for the first library that has ignored modules.
        if (added)
            return request("ignore_modules", "modules_ignored", nullptr, p.s);
    }
    return 1;
}

int VizoInterface::KS_IncludePaths(char **paths)
{
    return request("set_ks_include_paths", "ks_include_paths_set", nullptr, list_payload(paths));
}

int VizoInterface::KS_Macros(char **macros)
{
    return request("set_ks_macros", "ks_macros_set", nullptr, list_payload(macros));
}

int VizoInterface::KS_Parsing(int build_call_tree, int verbose, int cache_headers, const char *cache_memory,
                              int check_macros)
{
    return request("set_ks_parsing", "ks_parsing_set", nullptr,
                   Payload().num(build_call_tree).num(verbose).num(cache_headers).text(cache_memory).num(check_macros).s);
}

int VizoInterface::KS_SourceExtentions(char **extensions)
{
    return request("set_ks_source_xtn", "ks_source_xtn_set", nullptr, list_payload(extensions));
}

int VizoInterface::KS_CLinkageExtentions(int on, char **extensions)
{
    return request("set_ks_clinkage_xtn", "ks_clinkage_xtn_set", nullptr, list_payload(on ? extensions : nullptr));
}

int VizoInterface::KS_IgnoredFiles(const std::vector<std::string> &files)
{
    std::string payload;
    for (const std::string &f : files)
        payload += f + ";";
    return request("set_ks_ignored_files", "ks_ignored_files_set", nullptr, payload.empty() ? ";" : payload);
}

int VizoInterface::SetConfig(ApplicationConfig *c)
{
    ApplicationConfig defaults;
    if (!c)
        c = &defaults;
    struct Item {
        const char *name;
        bool on;
    };
    const Item items[] = {
        {"HiddenArguments", c->hidden != 0},  {"StringArgExpand", c->string != 0}, {"AggrExpand", c->aggregate != 0},
        {"BaseExpand", c->base != 0},         {"ExOAG", c->ExOAG == 0},            {"ExOB", c->ExOB == 0},
        {"ExFC", c->ExFC == 0},               {"ExFD", c->ExFD == 0},              {"ExFM", c->ExFM == 0},
        {"ExFG", c->ExFG == 0},               {"ExOH", c->ExOH == 0},              {"ExOA", c->ExOA == 0},
        {"ExOS", c->ExOS == 0},               {"ExOT", c->ExOT == 0},              {"ObjectPtrValidation", c->ptr_val != 0},
        {"BreakOnInvalid", c->break_ptr != 0}, {"BreakOnDWC", c->break_dwc != 0},  {"BreakOnDWA", c->break_dwa != 0},
        {"SO_ASI", c->SOasi != 0},            {"SO_SIX", c->SOsix != 0},           {"SO_ANI", c->SOani != 0},
        {"LRef", c->LRef != 0},               {"MovRefOnDel", c->MovRefOnDel != 0},
    };
    std::string s = "[";
    for (const Item &i : items)
        s += std::string(i.name) + "," + (i.on ? "on" : "off") + ",";
    s += "RefLevel," + std::to_string(c->RefLevel) + ",";
    s += "ShowStructs,on]";
    return request("configure", "configured", nullptr, s);
}

int VizoInterface::SetContextEntryPoint(tid function)
{
    return request("set_main_func", "main_func_set", nullptr, Payload().id(function).s);
}

int VizoInterface::CommunicationBufferSize()
{
    return XData::CommunicationBufferSize;
}

void VizoInterface::setCommunicationBufferSize(int size)
{
    XData::CommunicationBufferSize = size;
}

// ---------------------------------------------------------------- signals, hidden items, threads, clusters

namespace {
const char *const kViews[] = {"reference_view", "creation_view", "ordered_view"};
}

ApplicationSignals *VizoInterface::UnpackSignals(char *payload)
{
    ReplyReader in(client, payload);
    int n = in.unpack_int(__LINE__);
    ApplicationSignals *s = new ApplicationSignals(n);
    int i = 0;
    while (in.more()) {
        char *nm = in.unpack_char(__LINE__);
        std::string name = nm ? nm : "";
        int stop = in.unpack_int(__LINE__);
        int show = in.unpack_int(__LINE__);
        int pass = in.unpack_int(__LINE__);
        if (in.status == 1)
            s->set(new ApplicationSignal(name.c_str(), stop, show, pass), i++);
        in.resetposn();
    }
    return s;
}

ApplicationSignals *VizoInterface::GetSignals()
{
    if (!request("list_signals", "signals_list", nullptr, ""))
        return nullptr;
    return UnpackSignals(get_buffer());
}

int VizoInterface::SetSignals(ApplicationSignals *signals)
{
    Payload p;
    int n = signals ? signals->count() : 0;
    for (int i = 0; i < n; ++i) {
        ApplicationSignal *s = signals->signal(i);
        if (s)
            p.num(i).num(s->stopD).num(s->showD).num(s->passD);
    }
    return request("set_signals", "signals_set", nullptr, p.s);
}

int VizoInterface::ResetSignals()
{
    return request("initialise_signals", "signals_initialised", nullptr, "");
}

HiddenClasses *VizoInterface::UnpackHiddenClasses(char *payload, int view)
{
    ReplyReader in(client, payload);
    HiddenClasses *h = new HiddenClasses(1);
    while (in.more()) {
        char *name = in.unpack_char(__LINE__);
        if (in.status == 1)
            h->add(new HiddenClass(view, name));
        in.resetposn();
    }
    if (h->count() == 0) {
        delete h;
        return nullptr;
    }
    return h;
}

HiddenObjects *VizoInterface::UnpackHiddenObjects(char *payload, int view)
{
    ReplyReader in(client, payload);
    HiddenObjects *h = new HiddenObjects(1);
    while (in.more()) {
        char *c = in.unpack_char(__LINE__);
        std::string cls = c ? c : "";
        char *o = in.unpack_char(__LINE__);
        std::string obj = o ? o : "";
        int instance = in.unpack_int(__LINE__);
        int branch = in.unpack_boolean(__LINE__);
        if (in.status == 1)
            h->add(new HiddenObject(view, cls.c_str(), obj.c_str(), instance, branch));
        in.resetposn();
    }
    if (h->count() == 0) {
        delete h;
        return nullptr;
    }
    return h;
}

static const char *view_name(int view, const char *fault)
{
    if (view < 0 || view > 2) {
        report_fault("vizo", __LINE__, "%s", fault);
        return nullptr;
    }
    return kViews[view];
}

HiddenClasses *VizoInterface::GetHiddenClasses(int view)
{
    const char *v = view_name(view, "Invalid view for hiding objects");
    if (!request("hidden_classes", "hidden_classes_are", nullptr, v ? v : ""))
        return nullptr;
    return UnpackHiddenClasses(get_buffer(), view);
}

HiddenObjects *VizoInterface::GetHiddenObjects(int view)
{
    const char *v = view_name(view, "Invalid view for hiding objects");
    if (!request("hidden_objects", "hidden_objects_are", nullptr, v ? v : ""))
        return nullptr;
    return UnpackHiddenObjects(get_buffer(), view);
}

int VizoInterface::hide(const char *req, const char *reply, int view, const char *first, const char *second,
                        int instance, int branch, bool object)
{
    const char *v = view_name(view, "Invalid view for hide object");
    Payload p;
    if (v)
        p.text(v);
    p.text(first);
    if (object)
        p.text(second).num(instance).num(branch);
    return request(req, reply, nullptr, p.s);
}

int VizoInterface::HideClass(int view, const char *class_name)
{
    return hide("hide_classes", "classes_hidden", view, class_name, nullptr, 0, 0, false);
}

int VizoInterface::RevealClass(int view, const char *class_name)
{
    return hide("reveal_classes", "classes_revealed", view, class_name, nullptr, 0, 0, false);
}

int VizoInterface::HideObject(int view, const char *object_name, const char *class_name, int instance, int branch)
{
    return hide("hide_objects", "objects_hidden", view, class_name, object_name, instance, branch, true);
}

int VizoInterface::RevealObject(int view, const char *object_name, const char *class_name, int instance, int branch)
{
    return hide("reveal_objects", "objects_revealed", view, class_name, object_name, instance, branch, true);
}

int VizoInterface::IncludeExcludeThreads(VOrdCollect *threads, int include)
{
    if (!threads || threads->count() == 0)
        return 1;
    Payload p;
    for (int i = 0; i < threads->count(); ++i) {
        VObject *o = threads->idAt(i);
        const char *name = nullptr;
        if (auto *h = dynamic_cast<ApdThread *>(o))
            name = h->name();
        else if (auto *s = dynamic_cast<VString *>(o))
            name = s->gets();
        p.text(name);
    }
    p.raw("0");
    return include ? request("include_threads", "threads_included", nullptr, p.s)
                   : request("exclude_threads", "threads_excluded", nullptr, p.s);
}

tid VizoInterface::AddCluster(const char *name)
{
    if (!request("cluster_add", "cluster_added", nullptr, Payload().text(name).s))
        return 0;
    ReplyReader in(client, get_buffer());
    char *item = in.getitem();
    char copy[128];
    snprintf(copy, sizeof copy, "%s", item ? item : "");
    char *e = nullptr;
    tid id = item ? strtotid(item, &e, 16, 16) : 0;
    if (!item || !e || *e || e == item) {
        report_fault("vizo", __LINE__, "Given id %s converted to %llx (error at %c)", copy,
                     static_cast<unsigned long long>(id), e && *e ? *e : ' ');
        id = 0;
    }
    return id;
}

int VizoInterface::RemoveCluster(tid cluster)
{
    return request("cluster_remove", "cluster_removed", nullptr, Payload().id(cluster).s);
}

int VizoInterface::cluster_classes(const char *req, const char *reply, tid cluster, ApdClasses *classes)
{
    Payload p;
    p.id(cluster);
    int n = classes ? classes->count() : 0;
    for (int i = 0; i < n; ++i)
        p.id(classes->element(i).id());
    return request(req, reply, nullptr, p.s);
}

int VizoInterface::ClusterAddClasses(tid cluster, ApdClasses *classes)
{
    return cluster_classes("cluster_add_classes", "cluster_classes_added", cluster, classes);
}

int VizoInterface::ClusterRemoveClasses(tid cluster, ApdClasses *classes)
{
    return cluster_classes("cluster_remove_classes", "cluster_classes_removed", cluster, classes);
}
