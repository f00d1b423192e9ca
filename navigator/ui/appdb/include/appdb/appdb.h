// The application database, the one object behind ApplBase: it owns the
// engine request interface, opens a project or an executable on the
// engine, keeps the run state the link reads, turns notifications into
// data-model records and triggers, fetches single records for the record
// cache, answers the queries behind the records' lazy lists and the
// programming interface's lists, and keeps the message cache, the thread
// and cluster settings and the engine options. The engine link sees it as
// ApplicationDatabaseIf, the data model as ApdStore.
#pragma once

#include "appstate/appstate.h"
#include "appstate/settings.h"
#include "appdb/apthread.h"

#include <model/apdmsg.h>
#include <model/apdstore.h>
#include <model/apdthrd.h>

#include <string>
#include <vector>

class ApdClasses;
class ApdClusters;
class ApdDatas;
class ApdFIFPosns;
class ApdObject;
class ApdObjects;
class ApdReference;
class ApdReferences;
class ApdSource;
class ApdSources;
class VContainer;
class VString;

class VizoInterface;

// The settings of a project that the engine gets before it parses.
struct ProjectSettings {
    char **include_paths = nullptr;
    char **macros = nullptr;
    int build_call_tree = 1;
    int verbose = 0;
    int cache_headers = 1;
    const char *cache_memory = "4";
    int check_macros = 0;
    char **source_extensions = nullptr;   // null: "c;cc;cpp;"
    int clinkage = 0;
    char **clinkage_extensions = nullptr; // null: "c;"
};

class ApplicationDatabase : public ApplicationDatabaseIf, public ApdStore {
public:
    ApplicationDatabase(const char *title, int message_logging, int delay, int delay_on_halt, int engine_setting4);
    ~ApplicationDatabase() override;

    // Makes the one database (ApplBase, the data model's store); the
    // destroy form deletes the one it made, when there is one.
    static void CreateApplicationDatabase(const char *title, int message_logging, int delay, int delay_on_halt,
                                          int engine_setting4);
    static void DestroyApplicationDatabase();
    // ApplBase as this class, for the layers that see it (null while no
    // database exists). The global is typed by the engine link's interface
    // because the link sits below this class; this answers that same
    // pointer, so the two can never name different objects.
    static ApplicationDatabase *ApplBase();
    // Gives the programming interface (API) its ways into the database.
    static void RegisterWithApi();

    VizoInterface *vizo() const { return vizoD; }

    // A source project (kind 3): the engine "kstrndb" found along PATH and
    // engine_directory; 1 when the engine runs and is connected.
    int StartMonitor(int kind, const char *project, const char *engine_directory);
    // The project's settings in their order (each only after the one
    // before succeeded), then the load request; 0 at the first refusal.
    int LoadDirectories(char **entries, const ProjectSettings &settings);
    // The same with the settings one by one (the programming interface).
    int LoadDirectories(char **directories, char **include_paths, char **macros, char **source_extensions,
                        int build_call_tree, int verbose, int cache_headers, char *cache_header_memory,
                        int check_macro_changes, int clinkage_flag, char **clinkage_extensions);
    int UnLoadDirectories();
    // What the last LoadDirectories answered (0: a setting or the load
    // request was refused).
    int last_load_result() const { return last_load_resultD; }
    void free_application_info();
    void set_application_name(const char *name) { application_nameD = name ? name : ""; }
    const std::string &application_name() const { return application_nameD; }
    const std::string &title() const { return titleD; }
    int project_loaded() const { return project_loadedD; }
    int executable_loaded() const { return executable_loadedD; }
    void set_abort_requested(int on) { abort_requestedD = on; }
    // Start-up and test hook: the engine has a program loaded beside the
    // project (its requests for executables are then asked).
    void set_executable_loaded(int on) { executable_loadedD = on; }
    int class_hierarchy_stale() const { return class_hierarchy_staleD; }
    // The engine reformats the class hierarchy: fetched again when next asked.
    void mark_class_hierarchy_stale() { class_hierarchy_staleD = 1; }
    // The class hierarchy kept between requests (fetched again when stale).
    ApdClasses *class_hierarchy();

    // Single records from the engine by id and type, for the handles that
    // bind on first use: messages, threads and objects here, the program's
    // structure records in the base. Always a cache record (a placeholder
    // of the handle's kind with a fault line when the engine has none).
    Pio *fetch(long long id, long type, ApdMaker make) override;

    // The message cache: message n in slot n - 1, slots without a message
    // hold an unbound handle (id -1, type -1). Starts with 1001 slots and
    // grows by 1000 beyond the slot needed.
    void add_message(Sp<ApdMessage> message, int with_thread);
    // A copy of the handle in a slot (an unbound one outside the slots).
    Sp<ApdMessage> message_slot(int slot) const;
    int message_slots() const { return int(messagesD.size()); }

    // The thread settings, in the order threads became known.
    void add_thread(Sp<ApdThread> thread);
    int no_of_threads() const { return int(threadsD.size()); }
    ApplicationThread *threadAt(int i) const;
    ApplicationThread *find_thread(long long id) const;

    // Reports from the engine.
    void application_loaded() override;
    void application_unloaded(GString *text) override;

    // Clearing points.
    void clear_all() override;
    void clear_transient() override;
    void clear_messages() override;
    void clear_call_and_return(long long call_id, long long return_id) override;

    // Queries (null: no application; empty: the engine failed).
    ApdClasses *ApdGetClasses(const char *pattern);
    ApdModules *ApdGetModules(const char *pattern) override;
    ApdClasses *ApdGetClassHierarchy() override;
    ApdClasses *ApdGetClassHierarchy(const char *name);
    ApdClasses *ApdGetClasses(Sp<ApdCluster> cluster) override;
    ApdMembers *ApdGetMembers(const char *pattern, Sp<ApdClass> cls, int inherited) override;
    ApdFunctions *ApdGetFunctions(const char *pattern) override;
    ApdFunctions *ApdGetFunctions(const char *pattern, Sp<ApdClass> cls, int inherited) override;
    ApdFunctions *ApdGetFunctions(const char *pattern, Sp<ApdModule> module) override;
    ApdFunctions *ApdGetFunctions(const char *pattern, Sp<ApdFile> file) override;
    ApdFunctions *ApdGetFunctionCalls(const char *pattern, Sp<ApdFunction> fn) override;
    ApdFunctions *ApdGetFunctionCallers(const char *pattern, Sp<ApdFunction> fn) override;
    ApdObjects *ApdGetObjects(Sp<ApdClass> cls) override;
    ApdFiles *ApdGetFiles(const char *pattern) override;
    ApdFiles *ApdGetFiles(const char *pattern, Sp<ApdModule> module) override;
    const char *ApdGetFullFileName(Sp<ApdFile> file) override;
    ApdFilePosn *ApdGetFile(Sp<ApdClass> cls) override;
    ApdFilePosn *ApdGetFile(Sp<ApdFunction> fn) override;
    ApdFilePosn *ApdGetDefn(Sp<ApdClass> cls) override;
    ApdFilePosn *ApdGetWhereCreated(Sp<ApdObject> obj) override;
    ApdFilePosn *ApdGetWhereDeleted(Sp<ApdObject> obj) override;
    ApdMessages *ApdGetFullStack(Sp<ApdThread> thread) override;
    ApdMessages *ApdGetFilteredStack(Sp<ApdThread> thread) override;
    ApdMessages *ApdGetReplayStack(Sp<ApdThread> thread) override;
    ApdSymbols *ApdGetSymbols(Sp<ApdClass> owner, int kind, const char *pattern) override;
    ApdSymbols *ApdGetSymbols(Sp<ApdModule> owner, int kind, const char *pattern) override;
    ApdSymbols *ApdGetSymbols(Sp<ApdFile> owner, int kind, const char *pattern) override;

    // ---- the application and its engine ----
    // An executable: kind 1 (through a target server) or 2 (native, which
    // must be an executable whose shared objects were read). The engine
    // starts from an argument vector, inside `terminal` when one is named;
    // 0 when the file is refused or the engine program cannot start.
    int StartMonitor(int kind, const char *application, const char *terminal, const char *terminal_parameters,
                     const char *x_parameters, const char *engine_directory, const char *extra_argument);
    // The engine programs for target and native executables (settings).
    static void set_exe_engine(int kind, const char *program);
    static const char *exe_engine(int kind);
    int LoadExe(const char *executable, const char *source_path, const char *core_file, const char *process,
                VOrdCollect *modules, VOrdCollect *ignored);
    int UnLoadExe(int detach);
    int SourcePath(const char *path);
    int CommandLine(const char *arguments);
    void set_monitor_name(const char *name) { monitor_nameD = name ? name : ""; }
    const std::string &monitor_name() const { return monitor_nameD; }
    void print_to_file(const char *file, int line, const char *text);
    int MonitorDump();
    static int CommunicationBufferSize();
    static void setCommunicationBufferSize(int size);
    int program_details() const { return program_detailsD; }

    // ---- dud handles ----
    int is_dud_object_smart_pointer(const Sp<ApdObject> &h) const { return h.id() == -1 && h.type() == -1 && !h.pio(); }
    int is_dud_message_smart_pointer(const Sp<ApdCallMessage> &h) const { return !h.pio(); }
    int is_dud_message_smart_pointer(const Sp<ApdReturnMessage> &h) const { return !h.pio(); }

    // ---- the message cache and the stacks ----
    void add_messages(ApdMessages *messages, int with_thread);
    Sp<ApdMessage> messageAt(int index);
    int live_no_of_messages() const { return live_messagesD; }
    int total_no_of_messages() const { return total_messagesD; }
    int deleted_no_of_messages() const { return total_messagesD - live_messagesD; }
    void delete_message(long long id);
    void get_total_no_of_messages() override;
    // The totals from a count already asked for (query 0: live and last).
    void set_total_no_of_messages(int live, int total);
    void get_query_no_of_messages(long long query, int *count1, int *count2);
    ApdMessages *fetch_messages(long long query, int first, int last);
    ApplicationThread *thread_of_this_message(Sp<ApdMessage> message);
    ApplicationThread *thread_of_this_message(Sp<ApdCallMessage> call);
    int onstack(Sp<ApdObject> object);
    long long onstack(Sp<ApdCallMessage> call) override;

    // ---- threads, clusters, objects and the global object ----
    ApplicationThread *find_thread(ApplicationThread *settings);
    ApdThread *find_thread(ApdThread *record);
    void update_threads() { ApdGetThreads(); }
    ApplicationThread *current_thread();
    void fetch_threads();
    int IncludeThreads(VOrdCollect *threads);
    int ExcludeThreads(VOrdCollect *threads);
    int no_of_clusters() const { return int(clustersD.size()); }
    ApplicationCluster *clusterAt(int i) const;
    ApplicationCluster *find_cluster(ApplicationCluster *settings);
    ApdCluster *find_cluster(ApdCluster *record);
    ApplicationCluster *get_cluster(Sp<ApdCluster> cluster);
    void add_cluster(Sp<ApdCluster> cluster);
    // 1 when taken over; 0 when a setting of that cluster exists already
    // (the caller keeps and frees its object).
    int add_cluster(ApplicationCluster *settings);
    void remove_cluster(Sp<ApdCluster> cluster);
    int fetch_objects();
    ApdObjects *object_list() const { return objectsD; }
    ApdClasses *fetch_class_hierarchy();
    void set_global_object_id(long long id) { global_object_idD = id; }
    void set_global_object_name(const char *name) { global_object_nameD = name ? name : ""; }
    long long global_object_id() const { return global_object_idD; }
    const std::string &global_object_name() const { return global_object_nameD; }
    int is_global_object_id(Sp<ApdObject> object) override;
    void set_global_replay_object_id(ApdObjects *objects);
    long long global_replay_object_id() const { return global_replay_object_idD; }

    // ---- run control ----
    int go(int kind, int animate, int clear);
    void configure_animation(int animate, int clear);
    int pause_run();
    void pause() override { pause_run(); }
    int abort();
    int terminate();
    void start_replay() { replay_ = true; }
    void finish_replay() { replay_ = false; }
    void setdelay(unsigned ms);
    unsigned delay() const;
    unsigned delay_on_halt() const;
    void application_run();
    void complete() override;
    int stopped() const { return halted_ ? 1 : 0; }
    int run_kind() const { return step_kind_; }
    int terminated() const { return terminatedD; }
    int abort_requested() const { return abort_requestedD; }
    int exception_seen() const { return exception_seenD; }
    void exception(char *payload) override;
    void change_context() override;

    // ---- engine options, signals, hidden items ----
    int ApplSetConfig();
    int ApplSetConfig(ApplicationConfig *options);
    int ApplResetConfig();
    ApplicationConfig *config() const { return configD; }
    int ApplSetSignals();
    int ApplSetSignals(ApplicationSignals *table);
    ApplicationSignals *ApplGetSignals();
    ApplicationSignals *ApplResetSignals();
    ApplicationSignals *signals() const { return signalsD; }
    HiddenObjects *ApplGetHiddenObjects(int view);
    HiddenClasses *ApplGetHiddenClasses(int view);
    int ApplHideObject(int view, const char *object_name, const char *class_name, int instance);
    int ApplHideBranch(int view, const char *object_name, const char *class_name, int instance);
    int ApplRevealObject(int view, const char *object_name, const char *class_name, int instance);
    int ApplRevealBranch(int view, const char *object_name, const char *class_name, int instance);
    int ApplHideClass(int view, const char *class_name);
    int ApplRevealClass(int view, const char *class_name);

    // ---- classes, clusters, modules ----
    ApdClasses *ApdGetExcludedClasses();
    VOrdCollect *ApdGetExcludedClassREs();
    void ApdSetClasses(ApdClasses *classes, int n, ...);
    ApdClusters *ApdGetClusters();
    ApdClusters *ApdGetClusters(const char *pattern);
    ApdClusters *ApdGetExcludedClusters();
    VOrdCollect *ApdGetExcludedClusterREs();
    void ApdSetClusters(ApdClusters *clusters, int n, ...);
    ApdModules *ApdGetExcludedModules();
    VOrdCollect *ApdGetExcludedModuleREs();
    void ApdSetModules(ApdModules *modules, int n, ...);

    // ---- functions and members ----
    // The kinds of the settings pairs the ApdSet... requests take (kind,
    // value; a kByPattern pair a pattern after them).
    enum SettingKind : int { kByList = 0, kByPattern = 1, kEntryStop = 2, kExitStop = 3, kSourceStop = 4, kLocal = 5 };
    int ApdGetFunctionCount(const char *pattern);
    ApdFunctions *ApdGetExcludedFunctions();
    VOrdCollect *ApdGetExcludedFunctionREs();
    ApdFunctions *ApdGetFunctionsWithBreakPoints(Sp<ApdFile> file);
    ApdFunctions *ApdGetFunctionsWithBreakPoints(int drop_copies);
    // 1 when every request of every pair succeeded, 0 after a failure.
    int ApdSetFunctions(ApdFunctions *functions, int n, ...);

    // ---- files, sources, symbols, references ----
    // The hits (none: an empty collection), or null when nothing is loaded
    // or the engine refused the pattern (and told the user why).
    ApdFIFPosns *ApdGrepFiles(const char *pattern, ApdFiles *files);
    ApdFilePosn *ApdActiveMethod(Sp<ApdCallMessage> call);
    ApdFilePosn *ApdSourceOn(long long *first, long long *second);
    int ApdSourceOff();
    int source_tracing() const { return source_tracingD; }
    ApdSources *ApdGetSourceBreakPoints();
    ApdSources *ApdGetSourceBreakPoints(Sp<ApdFile> file);
    void ApdSetSource(ApdSource *source, int n, ...);
    // 1 when every stop point's request succeeded.
    int ApdSetSources(ApdSources *sources, int n, ...);
    long long FetchFunctionSourceLine(long long file, int line);
    int FetchSourceLineHasCode(long long file, int line);
    ApdReferences *ApdGetReferences(Sp<ApdObject> object, int from);
    int ApdWhatIsReference(Sp<ApdReference> reference);

    // ---- objects, threads, stacks, data ----
    ApdObjects *ApdGetObjects();
    ApdObjects *ApdGetReplayObjects(int first, int second);
    ApdThread *ApdGetCurrentThread();
    int ApdGetThreads();
    int ApdGetReplayThreads();
    ApdMessages *ApdGetMessages(long long query, int first, int last);
    ApdDatas *ApdGetAutoData(Sp<ApdCallMessage> call);
    ApdDatas *ApdGetAutoData(Sp<ApdCallMessage> call, long long view, int item, const char *name, const char *path);
    ApdDatas *ApdGetObjectData(Sp<ApdObject> object);
    ApdDatas *ApdGetObjectData(Sp<ApdObject> object, long long view, int item, const char *name, const char *path);
    ApdDatas *ApdGetEvaluatedExpression(Sp<ApdCallMessage> call, GString *expression, int accept_error);
    VOrdCollect *UpdateData(long long view);
    VOrdCollect *UpdateData(long long view, Sp<ApdCallMessage> call);
    void FreeData(long long view);
    GString *FetchReplaceValue(int kind, long long view, const char *name, GString *value);
    long long FetchDataXRef(long long view, const char *name);
    void ExpandQueryResponse(long long view, int first_limit, int second_limit);

    // ---- filter database, filters, wizard ----
    int FdbNew(const char *name);
    int FdbOpen(const char *name);
    char *FdbName();
    int FdbSave();
    int FdbSaveAs(const char *name);
    int FdbClear();
    int FdbClose();
    int LoadFilter(const char *path);
    char *UnloadFilter();
    int loaded_filters() const { return loaded_filtersD; }
    int &loaded_filters_ref() { return loaded_filtersD; }
    int AreFiltersOn();
    int ProgramDetails();
    int SetContextEntryPoint(long long function);
    int LimitMessages(int count);
    char *GetReport(const char *name);
    void FilterWizardInit(GString *first, GString *second, GString *third, int a, int b, int c, int d);
    int FilterWizardOn(int on);
    int FilterWizardAutoExcludeAll(int on);
    void ApplWizardReply(int exclude, long long message);
    // A question replaced by a newer one before it was answered: declined,
    // while the program stays held for the newer question.
    void ApplWizardReplaced(long long message);

    // ---- message-view queries and clusters by name ----
    long long MsgViewQueryCreate(const char *term);
    long long MsgViewQueryModify(long long query, const char *term);
    int MsgViewQueryDestroy(long long query);
    static char *BuildQueryThreads(const char *threads);
    char *BuildQueryClusterMessages(Sp<ApdCluster> cluster, int from);
    char *BuildQueryObjectMessages(Sp<ApdObject> object);
    static char *BuildQueryLevelEquals(int level);
    static char *BuildQueryExpand(int position, int all);
    static char *BuildQueryCollapse(int position, int all);
    int GetQueryIndex(long long query, long long message);
    int MsgViewFind(long long query, int kind, int start, const char *text, int a, int b, int c, int d, int e,
                    int *found, int *other);
    VContainer *MsgViewCollapseStates(long long query, int first, int last);
    long long AddCluster(const char *name);
    int RemoveCluster(long long cluster);
    int ClusterAddClasses(long long cluster, ApdClasses *classes);

    void dump_cluster_settings(ApplicationCluster *settings, FILE *f) override;

    // The run's system call-backs: the first object created becomes the
    // global object; calls and returns reach the views of their sender
    // object (triggers 23 and 25); collected objects leave the cache.
    void system_objects_created(ApdObjects *objects) override;
    void system_objects_collected(ApdObjects *objects) override;
    void system_messages(VOrdCollect *calls) override;
    void system_returns(VOrdCollect *returns) override;
    // Deleted objects tell the views of each one (trigger 22).
    ApdObjects *ApdGivenDeleteObjects(char *payload, int replay) override;
    // An object's interest text for triggers 22, 23 and 25: its whole id.
    static std::string object_interest(long long id);

    // ---- the engine link's notifications and the run state it reads ----
    bool loaded() const { return loadedD; }
    bool completed() const { return completedD; }
    long context() const { return contextD; }
    const std::string &last_error() const { return last_errorD; }
    const std::string &last_information() const { return last_infoD; }
    const std::string &swansong_text() const { return swansongD; }
    // Test and start-up hooks on the run state.
    void set_running(bool on) { running_ = on; }
    void set_replay(bool on) { replay_ = on; }
    void set_step_kind(int k) { step_kind_ = k; }
    void set_source_display(bool on) { source_display_ = on; }
    void set_halted(bool on) { halted_ = on; }

    int start() override;
    void complete_replay() override;
    void errormsg(char *payload) override;
    void infomsg(char *payload) override;
    void swansong(char *payload) override;
    void ApplGivenWizardMessage(char *payload) override;
    void Exclude(char *payload) override;
    void stop() override;
    // The notification parsers the engine link calls.
    ApdObjects *ApdGivenCreateObjects(char *payload, int replay) override;
    VOrdCollect *ApdGivenCallMessages(char *payload, int replay) override;
    VOrdCollect *ApdGivenReturnMessages(char *payload, int replay) override;
    ApdObjects *ApdGivenZombieDelete(char *payload, int replay) override;
    VOrdCollect *ApdGivenDataMessages(char *payload) override;
    VOrdCollect *ApdGivenAdhocMessages(char *payload) override;
    ApdObjects *ApdGivenReparent(char *payload, int replay) override;
    ApdObjects *ApdGivenMarkedObjects(char *payload) override;
    long long ApdGivenDeleteMessage(char *payload) override;
    VOrdCollect *ApdGivenSourceLine(char *payload, long long *first, long long *second) override;
    GString *GivenLengthAndString(char *payload) override;
    const char *data_message_thread(VObject *message) override;

    // Links an object into the child lists of its creation and reference
    // parents (a parent id of 0 means none).
    void AddToParentsChildren(Sp<ApdObject> object);

    int application_kind() const override { return kind_; }

private:
    std::string text_of(char *payload);
    // The object records of a payload, entered in the record cache (each
    // replacing an older record of its id), as a collection of handles.
    ApdObjects *ApdGivenObjects(char *payload, int replay);
    // The objects a list of ids names (type 12 while replaying), bound.
    ApdObjects *ApdGivenObjectIds(char *payload, long type);
    VizoInterface *vizoD;
    bool loadedD = false;
    bool completedD = false;
    bool terminatedD = false;
    long contextD = 0;
    std::string last_errorD, last_infoD, swansongD;
    char thread_nameD[64] = {};
    bool any_loaded() const { return project_loadedD || executable_loadedD; }
    void empty_message_cache();
    void empty_thread_settings();
    std::string titleD;
    std::string application_nameD;
    int project_loadedD = 0;
    int executable_loadedD = 0;
    int abort_requestedD = 0;
    int last_load_resultD = -1;
    int class_hierarchy_staleD = 1;
    ApdClasses *class_hierarchyD = nullptr;
    ApdObjects *objectsD = nullptr;
    std::vector<Sp<ApdMessage>> messagesD = std::vector<Sp<ApdMessage>>(1001);
    std::vector<ApplicationThread *> threadsD;
    int thread_countD = 0;
    std::vector<ApplicationCluster *> clustersD;
    std::string monitor_nameD;
    std::string global_object_nameD;
    long long global_object_idD = 0;
    long long global_replay_object_idD = 0;
    int live_messagesD = 0;
    int total_messagesD = 0;
    int threads_staleD = 0;
    int objects_staleD = 0;
    int exception_seenD = 0;
    int source_tracingD = 0;
    int loaded_filtersD = 0;
    int program_detailsD = 0;
    ApplicationConfig *configD = nullptr;
    ApplicationSignals *signalsD = nullptr;
    // Items that go to the engine ";"-ended: one with ";", NUL or a
    // newline would end early or split, so it is refused with a fault line.
    bool item_ok(const char *text, const char *what);
    bool hidden_item_ok(const char *object_name, const char *class_name);
    void fire_functions(long trigger, ApdFunctions *functions, int what);
    void inclusion_update(Sp<ApdFunction> &function, int value);
};

// The fault reporter's copy: each internal fault also becomes a line of the
// engine link's message log while the application database exists.
void report_fault_message(const char *file, int line, const char *text);
