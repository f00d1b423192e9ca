// The application database's life, its project and its clearing points as
// the data model and the programming interface use them.
#include "appdb/appdb.h"

#include <link/socket.h>
#include <link/vizo.h>
#include <model/apdclass.h>
#include <model/apdclust.h>
#include <model/apdfile.h>
#include <model/apdfposn.h>
#include <model/apdfunc.h>
#include <model/apdi.h>
#include <model/apdobj.h>
#include <model/piotabs.h>

#include <link/tid.h>
#include <navbase/fault.h>
#include <views/vcollect.h>

#include <cstdint>
#include <cstring>

namespace {
// The database CreateApplicationDatabase made, which DestroyApplicationDatabase
// deletes (one made elsewhere, as a test does, stays its maker's).
ApplicationDatabase *created = nullptr;
}  // namespace

namespace {
// The loaded-filter count follows what the engine reports it loaded and
// unloaded: a "load_filter" the engine refused never counts as a filter
// in force.
int filter_loaded(void *data, va_list) {
    ++static_cast<ApplicationDatabase *>(data)->loaded_filters_ref();
    return 0;
}
int filter_unloaded(void *data, va_list) {
    int &n = static_cast<ApplicationDatabase *>(data)->loaded_filters_ref();
    if (n > 0)
        --n;
    return 0;
}
}  // namespace

ApplicationDatabase::ApplicationDatabase(const char *title, int message_logging, int delay, int delay_on_halt, int)
    : titleD(title ? title : "QRK") {
    XData::CommunicationBufferSize = get_max_socket_buffer_size();
    ::ApplBase = this;
    set_apd_store(this);
    vizoD = new VizoInterface(message_logging, unsigned(delay), unsigned(delay_on_halt));
    // Nothing runs yet: stopped, and no run asked for.
    halted_ = true;
    step_kind_ = -1;
    callbacks().Register(kTrigFilterLoaded, filter_loaded, this);
    callbacks().Register(kTrigFilterUnloaded, filter_unloaded, this);
    // Every internal fault also goes to the engine link's message log.
    navbase::setFaultCopyHook(report_fault_message);
}

ApplicationDatabase::~ApplicationDatabase() {
    clear_all();
    callbacks().Unregister(kTrigFilterLoaded, filter_loaded, this);
    callbacks().Unregister(kTrigFilterUnloaded, filter_unloaded, this);
    navbase::setFaultCopyHook(nullptr);
    delete configD;
    delete signalsD;
    if (created == this)
        created = nullptr;
    delete vizoD;
    if (apd_store() == this)
        set_apd_store(nullptr);
    if (::ApplBase == this)
        ::ApplBase = nullptr;
}

void ApplicationDatabase::CreateApplicationDatabase(const char *title, int message_logging, int delay, int delay_on_halt,
                                              int engine_setting4) {
    created = new ApplicationDatabase(title, message_logging, delay, delay_on_halt, engine_setting4);
}

void ApplicationDatabase::DestroyApplicationDatabase() {
    delete created;
    created = nullptr;
}

// Only this class sets the global, so the interface it holds is always
// one of ours.
ApplicationDatabase *ApplicationDatabase::ApplBase() { return static_cast<ApplicationDatabase *>(::ApplBase); }

void ApplicationDatabase::RegisterWithApi() {
    ApiDatabaseHooks h;
    h.create = [](const char *title, int logging, int delay, int on_halt, int setting4) {
        CreateApplicationDatabase(title, logging, delay, on_halt, setting4);
    };
    h.destroy = [] { DestroyApplicationDatabase(); };
    h.start_monitor = [](const char *project, const char *dir) {
        return ApplBase() ? ApplBase()->StartMonitor(3, project, dir) : 0;
    };
    h.load_directories = [](char **dirs, char **includes, char **macros, char **exts, int tree, int verbose,
                            int cache, char *memory, int check, int clinkage, char **clexts) {
        return ApplBase() ? ApplBase()->LoadDirectories(dirs, includes, macros, exts, tree, verbose, cache, memory,
                                                            check, clinkage, clexts)
                            : 0;
    };
    h.unload_directories = [] { return ApplBase() ? ApplBase()->UnLoadDirectories() : 1; };
    h.project_is_open = [] { return ApplBase() ? ApplBase()->project_loaded() : 0; };
    h.register_trigger = [](int trigger, int (*callback)(void *, va_list), void *data) {
        if (ApplicationDatabase *db = ApplBase())
            db->callbacks().Register(trigger, callback, data);
    };
    set_api_database_hooks(h);
}

int ApplicationDatabase::StartMonitor(int kind, const char *project, const char *engine_directory) {
    set_application_name(project);
    kind_ = kind;
    completedD = terminatedD = false;
    // A new engine has said nothing yet: what an engine before it said last
    // (the file it was reading when it died) is not this one's.
    last_infoD.clear();
    return vizoD->StartMonitor("ruduvoz", "kstrndb", nullptr, "", "", engine_directory ? engine_directory : "", "");
}

int ApplicationDatabase::LoadDirectories(char **directories, char **include_paths, char **macros, char **source_extensions,
                                   int build_call_tree, int verbose, int cache_headers, char *cache_header_memory,
                                   int check_macro_changes, int clinkage_flag, char **clinkage_extensions) {
    ProjectSettings s;
    s.include_paths = include_paths;
    s.macros = macros;
    s.build_call_tree = build_call_tree;
    s.verbose = verbose;
    s.cache_headers = cache_headers;
    if (cache_header_memory)
        s.cache_memory = cache_header_memory;
    s.check_macros = check_macro_changes;
    s.source_extensions = source_extensions;
    s.clinkage = clinkage_flag;
    s.clinkage_extensions = clinkage_extensions;
    last_load_resultD = LoadDirectories(directories, s);
    return last_load_resultD;
}

int ApplicationDatabase::UnLoadDirectories() {
    clear_all();
    free_application_info();
    if (!project_loadedD && !abort_requestedD)
        return 1;
    project_loadedD = 0;
    abort_requestedD = 0;
    return vizo()->UnLoadExe(0);
}

void ApplicationDatabase::free_application_info() {
    application_nameD.clear();
    kind_ = 0;
}

void ApplicationDatabase::application_loaded() {
    // A parsed project knows each member's protection: the class windows
    // show it (their protection boxes and colours).
    if (kind_ == 3) {
        project_loadedD = 1;
        program_detailsD = 1;
    } else {
        executable_loadedD = 1;
    }
    loadedD = true;
    callbacks_.FireTrigger(kTrigLoaded);
}

void ApplicationDatabase::application_unloaded(GString *text) {
    project_loadedD = 0;
    executable_loadedD = 0;
    loadedD = false;
    vizoD->LoadExeFailed();
    callbacks_.FireTrigger(kTrigUnloaded, text);
}

ApdClasses *ApplicationDatabase::class_hierarchy() {
    if (class_hierarchy_staleD || !class_hierarchyD) {
        if (class_hierarchyD) {
            class_hierarchyD->clear_class_references();
            delete class_hierarchyD;
        }
        class_hierarchyD = ApdGetClassHierarchy();
        class_hierarchy_staleD = 0;
    }
    return class_hierarchyD;
}

void ApplicationDatabase::clear_all() {
    empty_thread_settings();
    empty_message_cache();
    threads_staleD = objects_staleD = 0;
    live_messagesD = total_messagesD = 0;
    std::vector<ApplicationCluster *> clusters;
    clusters.swap(clustersD);
    for (ApplicationCluster *c : clusters) {
        if (c->cluster().pio())
            c->cluster()->setCluster(nullptr);
        delete c;
    }
    class_hierarchy_staleD = 1;
    delete objectsD;
    objectsD = nullptr;
    if (class_hierarchyD) {
        class_hierarchyD->clear_class_references();
        delete class_hierarchyD;
        class_hierarchyD = nullptr;
    }
    ApdStore::clear_all();
}

void ApplicationDatabase::clear_transient() {
    empty_thread_settings();
    empty_message_cache();
    threads_staleD = objects_staleD = 1;
    live_messagesD = total_messagesD = 0;
    delete objectsD;
    objectsD = nullptr;
    ApdStore::clear_transient();
}

// ---- single records, the message cache and the thread settings ----

Pio *ApplicationDatabase::fetch(long long id, long type, ApdMaker make) {
    ApdThing *structure = nullptr;
    switch (type) {
    case APD_CALL:
    case APD_RETURN:
    case APD_DATA_MESSAGE:
    case APD_ADHOC: {
        // Messages are numbered from 1: a negative id is never asked.
        ApdMessage *rec = id >= 0 ? vizo()->FetchMessage(id, 0) : nullptr;
        if (!rec)
            break;
        Pio *pio = find(id, type);
        if (pio)
            pio->update(rec);
        else
            pio = new Pio(rec);
        add_message(Sp<ApdMessage>(id, type, pio), 0);
        return pio;
    }
    case APD_REPLAY_CALL:
    case APD_REPLAY_RETURN:
        if (ApdMessage *rec = vizo()->FetchMessage(id, 1))
            return new Pio(rec);
        break;
    case APD_THREAD:
    case APD_REPLAY_THREAD: {
        // Made here: the engine names its default thread by a fixed id.
        char name[64];
        thread_name(name, id);
        Pio *pio = new Pio(new ApdThread(name, id, 1, type));
        // A replayed thread is shown as the recorded run's thread of its
        // id was (its settings stay the live record's); one the run never
        // showed gets settings of its own.
        if (type == APD_THREAD || !find_thread(id))
            add_thread(Sp<ApdThread>(id, type, pio));
        return pio;
    }
    case APD_OBJECT:
    case APD_REPLAY_OBJECT: {
        ApdObject *rec = vizo()->FetchObject(id);
        if (!rec)
            break;
        Pio *pio = new Pio(rec);
        if (!rec->deleted()) {
            // The handle holds the record across the triggers' callbacks.
            Sp<ApdObject> h(id, type, pio);
            AddToParentsChildren(h);
            // Announced as the engine link announces the objects of a
            // "create": a collection of handles, so that every listener
            // of the trigger reads one kind of list.
            ApdObjects one(1);
            one.set(h, 0);
            callbacks().FireTrigger(replaying() ? kTrigReplayObjectsCreated : kTrigObjectsCreated, &one);
        }
        return pio;
    }
    // The program's structure records: asked of the engine, cached as
    // they come.
    case APD_FUNCTION:
        structure = vizo()->FetchFunction(id);
        break;
    case APD_CLASS:
        structure = vizo()->FetchClass(id);
        break;
    case APD_CLUSTER:
        structure = vizo()->FetchCluster(id);
        break;
    case APD_FILEPOSN:
        structure = vizo()->FetchFilePosn(id);
        break;
    case APD_FILE:
        structure = vizo()->FetchFile(id);
        break;
    default:
        break;
    }
    if (structure)
        return new Pio(structure);
    return fetch_placeholder(id, type, make);
}

void ApplicationDatabase::add_message(Sp<ApdMessage> message, int with_thread) {
    long long slot = message.id() - 1;
    if (slot < 0 || slot > INT32_MAX) {
        report_fault("applbase", __LINE__, "add message %d", int(slot));
        return;
    }
    size_t s = size_t(slot);
    // A long jump grows the cache 1000 slots beyond the one needed; the
    // next id after the last slot adds just that slot. New slots unbound.
    if (s > messagesD.size())
        messagesD.resize(s + 1001);
    else if (s == messagesD.size())
        messagesD.resize(s + 1);
    messagesD[s] = message;
    if (with_thread)
        add_thread(message->thread());
}

Sp<ApdMessage> ApplicationDatabase::message_slot(int slot) const {
    return slot >= 0 && size_t(slot) < messagesD.size() ? messagesD[size_t(slot)] : Sp<ApdMessage>();
}

void ApplicationDatabase::add_thread(Sp<ApdThread> thread) {
    if (ApplicationThread *known = find_thread(thread.id())) {
        known->thread().update(thread);
        return;
    }
    auto *t = new ApplicationThread(thread, thread_countD++);
    threadsD.push_back(t);
    callbacks().FireTrigger(kTrigThreadAdded, t);
}

ApplicationThread *ApplicationDatabase::threadAt(int i) const {
    return i >= 0 && size_t(i) < threadsD.size() ? threadsD[size_t(i)] : nullptr;
}

ApplicationThread *ApplicationDatabase::find_thread(long long id) const {
    for (ApplicationThread *t : threadsD)
        if (t->thread().id() == id)
            return t;
    return nullptr;
}

void ApplicationDatabase::empty_message_cache() {
    for (Sp<ApdMessage> &slot : messagesD)
        slot = Sp<ApdMessage>();
}

void ApplicationDatabase::empty_thread_settings() {
    // Taken out first: a thread record the clearing frees may reach the
    // list through the database.
    std::vector<ApplicationThread *> gone;
    gone.swap(threadsD);
    for (ApplicationThread *t : gone)
        delete t;
    thread_countD = 0;
}

void ApplicationDatabase::clear_messages() {
    empty_message_cache();
    live_messagesD = total_messagesD = 0;
    ApdStore::clear_messages();
}

void ApplicationDatabase::clear_call_and_return(long long call_id, long long return_id) {
    PioTables *t = pio_tables();
    if (t->clear_call(call_id) && call_id >= 1 && size_t(call_id - 1) < messagesD.size())
        messagesD[size_t(call_id - 1)] = Sp<ApdMessage>();
    if (t->clear_return(return_id) && return_id >= 1 && size_t(return_id - 1) < messagesD.size())
        messagesD[size_t(return_id - 1)] = Sp<ApdMessage>();
}
