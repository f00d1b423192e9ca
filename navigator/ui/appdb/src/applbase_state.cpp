// The application database's own state: the executable and its engine,
// the message cache with its counts, the thread and cluster settings, the
// global object, the run state, the engine options and signals, and the
// system call-backs of a run.
#include "appdb/appdb.h"

#include <link/client.h>
#include <link/socket.h>
#include <link/vizo.h>
#include <model/apdclass.h>
#include <model/apdclust.h>
#include <model/apdmsg.h>
#include <model/apdobj.h>
#include <model/apdthrd.h>
#include <model/piotabs.h>
#include <navbase/elfinspect.h>
#include <navbase/errhand.h>
#include <navbase/fault.h>
#include <navbase/gstring.h>
#include <navbase/gtables.h>
#include <views/vcollect.h>

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {
// The engine programs for executables: one for programs on a target, one
// for native programs.
std::string exe_engines[2] = {"kstrntgt", "kstrnexe"};
}  // namespace

std::string ApplicationDatabase::object_interest(long long id)
{
    char text[32];
    snprintf(text, sizeof text, "%llx", (unsigned long long)id);
    return text;
}

void ApplicationDatabase::set_exe_engine(int kind, const char *program)
{
    if (kind == 1 || kind == 2)
        exe_engines[kind - 1] = program ? program : "";
}

const char *ApplicationDatabase::exe_engine(int kind)
{
    return kind == 1 || kind == 2 ? exe_engines[kind - 1].c_str() : nullptr;
}

// ---------------------------------------------------------------- the executable

// The engine starts from an argument vector (inside the terminal program
// when one is named, with the engine as the terminal's "-e" command); no
// shell ever reads the application's name.
int ApplicationDatabase::StartMonitor(int kind, const char *application, const char *terminal,
                                const char *terminal_parameters, const char *x_parameters,
                                const char *engine_directory, const char *extra_argument)
{
    kind_ = kind;
    set_application_name(application);
    monitor_nameD.clear();
    if (kind == 1) {
        monitor_nameD = exe_engine(1);
    } else if (isanexe(application) == 101) {
        monitor_nameD = exe_engine(2);
    }
    if (monitor_nameD.empty()) {
        report_fault("applbase", __LINE__, "CANT_LOAD_MSG: %s", application ? application : "");
        if (error_handler) {
            const GString *text = GStringTables::GetGString(2, "CANT_LOAD_MSG");
            GString format("%1#s: %2#s");
            GString message(text ? text->text() : "CANT_LOAD_MSG");
            error_handler->warning_dialog(&format, message.text(), application ? application : "");
        }
        free_application_info();
        return 0;
    }
    completedD = terminatedD = false;
    return vizo()->StartMonitor(application_name().c_str(), monitor_nameD.c_str(), terminal, terminal_parameters,
                                x_parameters, engine_directory, extra_argument);
}

int ApplicationDatabase::LoadExe(const char *executable, const char *source_path, const char *core_file,
                           const char *process, VOrdCollect *modules, VOrdCollect *ignored)
{
    if (!SourcePath(source_path) || !vizo()->IgnoreExeModules(executable, ignored) ||
        !vizo()->IgnoreDllModules(modules, ignored))
        return 0;
    return vizo()->LoadExe(executable, core_file, process, modules);
}

int ApplicationDatabase::UnLoadExe(int detach)
{
    clear_all();
    free_application_info();
    replay_ = false;
    completedD = false;
    terminatedD = false;
    exception_seenD = 0;
    running_ = false;
    if (!executable_loadedD)
        return 1;
    executable_loadedD = 0;
    return vizo()->UnLoadExe(detach);
}

int ApplicationDatabase::SourcePath(const char *path)
{
    // The engine reads the path as directories each ended by ";": a
    // newline would end the request's text early.
    if (path && strchr(path, '\n')) {
        report_fault("applbase", __LINE__, "source path \"%s\" holds a newline and is not sent", path);
        return 0;
    }
    return vizo()->SourcePath(path);
}

int ApplicationDatabase::CommandLine(const char *arguments)
{
    return executable_loadedD ? vizo()->CommandLine(arguments) : 1;
}

void report_fault_message(const char *file, int line, const char *text)
{
    if (ApplicationDatabase *db = ApplicationDatabase::ApplBase())
        db->print_to_file(file, line, text);
}

void ApplicationDatabase::print_to_file(const char *file, int line, const char *text)
{
    vizo()->get_client()->print_to_file(file ? file : "", line, text);
}

int ApplicationDatabase::MonitorDump()
{
    if (access("dump.mon", R_OK) != 0)
        return 0;
    return vizo()->MonitorDump();
}

int ApplicationDatabase::CommunicationBufferSize()
{
    return VizoInterface::CommunicationBufferSize();
}

void ApplicationDatabase::setCommunicationBufferSize(int size)
{
    VizoInterface::setCommunicationBufferSize(size);
}

// ---------------------------------------------------------------- the message cache

void ApplicationDatabase::add_messages(ApdMessages *messages, int with_thread)
{
    for (int i = 0; messages && i < messages->count(); ++i)
        add_message(messages->message(i), with_thread);
}

Sp<ApdMessage> ApplicationDatabase::messageAt(int index)
{
    if (index < 0 || index > total_messagesD || size_t(index) >= messagesD.size()) {
        report_fault("applbase", __LINE__, "message %d %d %d", index, total_messagesD, int(messagesD.size()));
        return Sp<ApdMessage>(-1, 0);
    }
    return messagesD[size_t(index)];
}

void ApplicationDatabase::delete_message(long long id)
{
    clear_call_and_return(id, id);
    --live_messagesD;
}

void ApplicationDatabase::get_total_no_of_messages()
{
    if (!executable_loadedD) {
        live_messagesD = total_messagesD = 0;
        return;
    }
    int live = 0, total = 0;
    if (vizo()->message_count(0, &live, &total)) {
        live_messagesD = live;
        total_messagesD = total;
    }
}

void ApplicationDatabase::set_total_no_of_messages(int live, int total)
{
    live_messagesD = live;
    total_messagesD = total;
}

void ApplicationDatabase::get_query_no_of_messages(long long query, int *count1, int *count2)
{
    if (count1)
        *count1 = 0;
    if (count2)
        *count2 = 0;
    if (executable_loadedD)
        vizo()->message_count(query, count1, count2);
}

ApdMessages *ApplicationDatabase::fetch_messages(long long query, int first, int last)
{
    if (!executable_loadedD)
        return nullptr;
    fetch_threads();
    return ApdGetMessages(query, first, last);
}

ApplicationThread *ApplicationDatabase::thread_of_this_message(Sp<ApdMessage> message)
{
    // Every kind of message (a return, a data dump) carries its thread.
    ApdMessage *m = message.type() == -1 ? nullptr : message.operator->();
    if (!m)
        return nullptr;
    return find_thread(m->thread()->id());
}

ApplicationThread *ApplicationDatabase::thread_of_this_message(Sp<ApdCallMessage> call)
{
    ApdCallMessage *m = call.operator->();
    if (!m)
        return nullptr;
    return find_thread(m->thread()->id());
}

int ApplicationDatabase::onstack(Sp<ApdObject> object)
{
    ApdMessages *stack = nullptr;
    for (int i = 0; i < no_of_threads(); ++i) {
        Sp<ApdThread> &t = threadAt(i)->thread();
        if (t->included())
            stack = t->filtered_stack();
        if (stack && stack->message_receiver(object))
            return 1;
    }
    return 0;
}

long long ApplicationDatabase::onstack(Sp<ApdCallMessage> call)
{
    ApdCallMessage *m = call.operator->();
    if (m && m->stackid() != 0)
        return m->stackid();
    update_threads();
    ApdMessages *stack = nullptr;
    for (int i = 0; i < no_of_threads(); ++i) {
        Sp<ApdThread> &t = threadAt(i)->thread();
        if (t->included())
            stack = t->filtered_stack();
        if (stack)
            if (long long id = stack->contains_message(call))
                return id;
    }
    return 0;
}

// ---------------------------------------------------------------- threads and clusters

ApplicationThread *ApplicationDatabase::find_thread(ApplicationThread *settings)
{
    return settings ? find_thread(settings->thread()->id()) : nullptr;
}

ApdThread *ApplicationDatabase::find_thread(ApdThread *record)
{
    if (!record)
        return nullptr;
    ApplicationThread *t = find_thread(record->id());
    return t ? t->thread().operator->() : nullptr;
}

ApplicationThread *ApplicationDatabase::current_thread()
{
    ApdThread *t = ApdGetCurrentThread();
    return t ? find_thread(t->id()) : nullptr;
}

void ApplicationDatabase::fetch_threads()
{
    if (executable_loadedD && threads_staleD) {
        threads_staleD = 0;
        update_threads();
    }
}

int ApplicationDatabase::IncludeThreads(VOrdCollect *threads)
{
    return vizo()->IncludeExcludeThreads(threads, 1);
}

int ApplicationDatabase::ExcludeThreads(VOrdCollect *threads)
{
    return vizo()->IncludeExcludeThreads(threads, 0);
}

ApplicationCluster *ApplicationDatabase::clusterAt(int i) const
{
    return i >= 0 && size_t(i) < clustersD.size() ? clustersD[size_t(i)] : nullptr;
}

ApplicationCluster *ApplicationDatabase::find_cluster(ApplicationCluster *settings)
{
    if (!settings)
        return nullptr;
    long long id = settings->cluster()->id();
    for (ApplicationCluster *c : clustersD)
        if (c->cluster().id() == id)
            return c;
    return nullptr;
}

ApdCluster *ApplicationDatabase::find_cluster(ApdCluster *record)
{
    if (!record)
        return nullptr;
    for (ApplicationCluster *c : clustersD)
        if (c->cluster().id() == record->id())
            return c->cluster().operator->();
    return nullptr;
}

ApplicationCluster *ApplicationDatabase::get_cluster(Sp<ApdCluster> cluster)
{
    for (ApplicationCluster *c : clustersD)
        if (c->cluster().id() == cluster.id())
            return c;
    return nullptr;
}

void ApplicationDatabase::add_cluster(Sp<ApdCluster> cluster)
{
    if (get_cluster(cluster))
        return;
    auto *settings = new ApplicationCluster(cluster);
    clustersD.push_back(settings);
    settings->cluster()->setCluster(settings);
}

int ApplicationDatabase::add_cluster(ApplicationCluster *settings)
{
    if (!settings || find_cluster(settings))
        return 0;
    clustersD.push_back(settings);
    return 1;
}

void ApplicationDatabase::remove_cluster(Sp<ApdCluster> cluster)
{
    for (auto it = clustersD.begin(); it != clustersD.end(); ++it)
        if ((*it)->cluster().id() == cluster.id()) {
            ApplicationCluster *gone = *it;
            clustersD.erase(it);
            // The record keeps no pointer to settings that are gone.
            if (gone->cluster().pio())
                gone->cluster()->setCluster(nullptr);
            delete gone;
            return;
        }
}

void ApplicationDatabase::dump_cluster_settings(ApplicationCluster *settings, FILE *f)
{
    if (settings)
        settings->dump(f);
    else
        ApdStore::dump_cluster_settings(settings, f);
}

int ApplicationDatabase::fetch_objects()
{
    if (!executable_loadedD)
        return 0;
    if (threads_staleD) {
        threads_staleD = 0;
        update_threads();
    }
    if (!objects_staleD)
        return pio_tables()->object_count();
    objects_staleD = 0;
    delete objectsD;
    objectsD = ApdGetObjects();
    return objectsD && objectsD->count() > 0 ? 1 : 0;
}

ApdClasses *ApplicationDatabase::fetch_class_hierarchy()
{
    if (!any_loaded())
        return class_hierarchyD;
    return class_hierarchy();
}

int ApplicationDatabase::is_global_object_id(Sp<ApdObject> object)
{
    ApdObject *o = object.operator->();
    return (o ? o->id() : object.id()) == global_object_idD ? 1 : 0;
}

void ApplicationDatabase::set_global_replay_object_id(ApdObjects *objects)
{
    global_replay_object_idD = 0;
    for (int i = 0; objects && i < objects->count(); ++i) {
        Sp<ApdObject> &o = objects->object(i);
        const char *name = o->classp()->name();
        if (name && global_object_nameD == name) {
            global_replay_object_idD = o->id();
            return;
        }
    }
}

// ---------------------------------------------------------------- run control

int ApplicationDatabase::go(int kind, int animate, int clear)
{
    if (!halted_)
        return 0;
    halted_ = false;
    step_kind_ = kind;
    if (stepped())
        animate = 1;
    if (completedD || terminatedD)
        clear_transient();
    return vizo()->go(kind, animate, clear, replay_ ? 1 : 0);
}

void ApplicationDatabase::configure_animation(int animate, int clear)
{
    if (stepped())
        animate = 1;
    if (completedD || terminatedD)
        clear_transient();
    vizo()->configure_animation(animate, clear);
}

// A non-zero answer of the pause trigger's call-backs asks for the halt to
// be delayed; the engine link then ends it with stop() when its timer runs
// out.
int ApplicationDatabase::pause_run()
{
    if (halted_ || pause_pending_ || !running_)
        return 0;
    int delayed = 0;
    if (!replay_)
        delayed = callbacks().FireTrigger(kTrigPause) != 0;
    int r = vizo()->stop(delayed, replay_ ? 1 : 0);
    if (delayed) {
        pause_pending_ = true;
        return 0;
    }
    if (r)
        stop();
    return r;
}

int ApplicationDatabase::abort()
{
    abort_requestedD = 1;
    return vizo()->stop(0, 0);
}

int ApplicationDatabase::terminate()
{
    terminatedD = true;
    step_kind_ = -1;
    vizo()->unregister_system_callbacks();
    return vizo()->terminate(replay_ ? 1 : 0);
}

void ApplicationDatabase::setdelay(unsigned ms) { vizo()->setdelay(ms); }
unsigned ApplicationDatabase::delay() const { return vizo()->delay(); }
unsigned ApplicationDatabase::delay_on_halt() const { return vizo()->delay_on_halt(); }

void ApplicationDatabase::application_run()
{
    running_ = true;
    callbacks().FireTrigger(kTrigRunning);
}

void ApplicationDatabase::complete()
{
    halted_ = true;
    completedD = true;
    running_ = false;
    // Nothing runs and no run is asked for, as before the first run.
    step_kind_ = -1;
    callbacks_.FireTrigger(kTrigCompleted);
}

void ApplicationDatabase::exception(char *payload)
{
    exception_seenD = 1;
    stop();
    GString *g = vizo()->GivenLengthAndString(payload);
    callbacks_.FireTrigger(kTrigException, g);
    delete g;
}

void ApplicationDatabase::change_context()
{
    contextD = contextD == LONG_MAX || contextD >= 2147483647L ? 0 : contextD + 1;
    exception_seenD = 0;
    for (ApplicationThread *t : threadsD)
        if (t->thread().pio())
            t->thread()->free_stacks();
}

// ---------------------------------------------------------------- engine options and signals

int ApplicationDatabase::ApplSetConfig()
{
    return executable_loadedD ? vizo()->SetConfig(configD) : 0;
}

int ApplicationDatabase::ApplSetConfig(ApplicationConfig *options)
{
    if (options != configD) {
        delete configD;
        configD = options ? new ApplicationConfig(options) : nullptr;
    }
    return ApplSetConfig();
}

int ApplicationDatabase::ApplResetConfig()
{
    if (!configD)
        configD = new ApplicationConfig;
    configD->reset_filtering();
    return ApplSetConfig();
}

int ApplicationDatabase::ApplSetSignals()
{
    if (!signalsD)
        return 0;
    if (executable_loadedD)
        vizo()->SetSignals(signalsD);
    return signalsD->count();
}

int ApplicationDatabase::ApplSetSignals(ApplicationSignals *table)
{
    if (table != signalsD) {
        delete signalsD;
        signalsD = table;
    }
    return ApplSetSignals();
}

ApplicationSignals *ApplicationDatabase::ApplGetSignals()
{
    delete signalsD;
    signalsD = vizo()->GetSignals();
    return signalsD;
}

ApplicationSignals *ApplicationDatabase::ApplResetSignals()
{
    if (!vizo()->ResetSignals())
        return nullptr;
    return ApplGetSignals();
}

HiddenObjects *ApplicationDatabase::ApplGetHiddenObjects(int view) { return vizo()->GetHiddenObjects(view); }
HiddenClasses *ApplicationDatabase::ApplGetHiddenClasses(int view) { return vizo()->GetHiddenClasses(view); }

// Names of hidden items go to the engine ";"-ended: one holding ";" or a
// newline is refused (and logged) instead of being sent split.
bool ApplicationDatabase::hidden_item_ok(const char *object_name, const char *class_name)
{
    return item_ok(object_name, "object name") && item_ok(class_name, "class name");
}

int ApplicationDatabase::ApplHideObject(int view, const char *object_name, const char *class_name, int instance)
{
    return hidden_item_ok(object_name, class_name) && vizo()->HideObject(view, object_name, class_name, instance, 0);
}

int ApplicationDatabase::ApplHideBranch(int view, const char *object_name, const char *class_name, int instance)
{
    return hidden_item_ok(object_name, class_name) && vizo()->HideObject(view, object_name, class_name, instance, 1);
}

int ApplicationDatabase::ApplRevealObject(int view, const char *object_name, const char *class_name, int instance)
{
    return hidden_item_ok(object_name, class_name) &&
           vizo()->RevealObject(view, object_name, class_name, instance, 0);
}

int ApplicationDatabase::ApplRevealBranch(int view, const char *object_name, const char *class_name, int instance)
{
    return hidden_item_ok(object_name, class_name) &&
           vizo()->RevealObject(view, object_name, class_name, instance, 1);
}

int ApplicationDatabase::ApplHideClass(int view, const char *class_name)
{
    return hidden_item_ok(nullptr, class_name) ? vizo()->HideClass(view, class_name) : 0;
}

int ApplicationDatabase::ApplRevealClass(int view, const char *class_name)
{
    return hidden_item_ok(nullptr, class_name) ? vizo()->RevealClass(view, class_name) : 0;
}

// ---------------------------------------------------------------- system call-backs of a run

void ApplicationDatabase::system_objects_created(ApdObjects *objects)
{
    if (!objects || objects->count() == 0)
        return;
    Sp<ApdObject> &o = objects->object(0);
    set_global_object_id(o.id());
    set_global_object_name(o->name());
}

void ApplicationDatabase::system_objects_collected(ApdObjects *objects)
{
    if (!objects || objects->count() == 0)
        return;
    Sp<ApdObject> &o = objects->object(0);
    long long id = o.id();
    if (id == 0 || !o->deleted())
        return;
    // The collection's own handle lets go first: the record leaves the
    // cache unless a view still holds it.
    objects->set(Sp<ApdObject>(id, o.type()), 0);
    clear_object(id);
}

void ApplicationDatabase::system_messages(VOrdCollect *calls)
{
    auto *m = calls && calls->count() > 0 ? dynamic_cast<ApdCallMessage *>(calls->idAt(0)) : nullptr;
    if (!m)
        return;
    std::string interest = object_interest(m->sender().id());
    callbacks().FireInterestsTrigger(kTrigObjectCall, interest.c_str(), calls);
}

void ApplicationDatabase::system_returns(VOrdCollect *returns)
{
    auto *m = returns && returns->count() > 0 ? dynamic_cast<ApdReturnMessage *>(returns->idAt(0)) : nullptr;
    if (!m)
        return;
    ApdCallMessage *call = m->call().operator->();
    if (!call)
        return;
    std::string interest = object_interest(call->sender().id());
    callbacks().FireInterestsTrigger(kTrigObjectReturn, interest.c_str(), returns);
}

