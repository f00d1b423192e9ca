// The navigator's engine request interface: one object, owned by the
// application database, through which every request is composed, sent and
// answered. Each reply is read by a ReplyReader made for it (link/reply.h):
// the interface keeps no reading state from one reply to the next.
#pragma once

#include "link/client.h"
#include "link/reply.h"
#include "link/socket.h"
#include "link/tid.h"

#include <string>
#include <sys/types.h>
#include <vector>

class GString;
class VContainer;
class VObject;
class VOrdCollect;
class VString;
template <class T>
class Sp;
class ApdFunction;
class ApdClass;
class ApdObject;
class ApdModule;
class ApdFile;
class ApdCluster;
class ApdReference;
class ApdThread;
class ApdCallMessage;
class ApdMessage;
class ApdFilePosn;
class ApdSource;
class ApdModules;
class ApdFiles;
class ApdFunctions;
class ApdClasses;
class ApdSources;
class DataElement;
struct ApplicationConfig;
class ApplicationSignals;
class WizMessage;
template <class T>
class OwningArray;
class HiddenClass;
class HiddenObject;

class VizoInterface {
public:
    VizoInterface(int log_messages, unsigned delay, unsigned halt_delay);
    ~VizoInterface();
    VizoInterface(const VizoInterface &) = delete;
    VizoInterface &operator=(const VizoInterface &) = delete;

    Client *get_client() { return client; }
    XData *get_xdata() { return xdata; }

    // ---- sending
    int send(const char *request, int length);
    int send(const char *request, const char *reply, const char *alternative, int length);
    int send_control(const char *request, const char *reply, const char *alternative);
    int ok_to_communicate();
    char *get_buffer();
    void set_buffer(const char *payload);
    char *get_message();
    const char *transfer_file();
    void write_failed(const char *path, long bytes);

    // ---- engine start and the loaded program
    int StartMonitor(const char *title, const char *program, const char *terminal, const char *terminal_options,
                     const char *display_options, const char *directory, const char *extra);
    // The load of a project's directories; the files to leave out, when
    // some are given, go just before it.
    int LoadDirectories(char **entries);
    // The top files the next LoadDirectories leaves out, named as the
    // engine's " parsing" texts name them: kept for that one load.
    void leave_out_at_next_load(std::vector<std::string> files) { left_out_ = std::move(files); }
    int LoadExe(const char *program, const char *core, const char *process, VOrdCollect *arguments);
    int UnLoadExe(int detach);
    void LoadExeFailed();
    // The private directory of the sockets and the transfer file; null when
    // no engine is started.
    const char *run_directory() const { return run_dir; }
    // The top file the engine last began to read, as it noted it in its
    // run directory; empty when it noted none (or no engine is started).
    // Read after a death: the progress texts naming it may not have come.
    std::string file_being_read() const;
    pid_t engine_pid() const { return child; }
    // Waits at most `ms` for the started child to end; true when it has.
    bool reap_engine(int ms);
    // The engine let go of (unloaded, failed to load, aborted, or gone by
    // itself): reaped as soon as it ends, ended when it lingers.
    void let_go_of_engine();
    // An engine that went away by itself (its connection ended without a
    // last word): the handler hears how it ended ("exit status 2", "killed
    // by signal 9 (SIGKILL)") once, from the event loop, after the waits
    // that were reading have returned. Without a handler the user is
    // warned.
    using EngineLost = void (*)(void *data, const char *how);
    void set_engine_lost_handler(EngineLost handler, void *data);
    // The engine's program as it was started ("kstrndb").
    const std::string &engine_program() const { return program_; }
    // Bound on the wait for a starting engine's connections.
    int start_timeout_ms = 120000;

    // The animation setting last sent, -1 until one is sent.
    int animation = -1;

    // ---- modules and files
    VOrdCollect *FetchModules(const char *pattern);
    VOrdCollect *FetchExcludedModules();
    VOrdCollect *FetchExcludedModuleREs();
    int IncludeModules(ApdModules *modules, int include);
    int IncludeModulesRE(const char *pattern, int include);
    int SourceOff();
    ApdFilePosn *SourceOn(tid *first, tid *second);
    ApdFile *FetchFile(tid id);
    VOrdCollect *FetchFiles(const char *pattern);
    VOrdCollect *FetchFiles(const char *pattern, Sp<ApdModule> module);
    // The hits, or null when the engine refused the search (and said why).
    VOrdCollect *FetchGrepFiles(const char *pattern, ApdFiles *files);
    ApdFilePosn *FetchFile(Sp<ApdFunction> function);
    ApdFilePosn *FetchFile(Sp<ApdClass> cls);
    ApdFilePosn *FetchDefn(Sp<ApdClass> cls);
    ApdFilePosn *FetchWhereCreated(Sp<ApdObject> object);
    ApdFilePosn *FetchWhereDeleted(Sp<ApdObject> object);
    ApdFilePosn *FetchFilePosn(tid id);
    ApdFilePosn *GivenSourceLine(char *payload, tid *first, tid *second);
    ApdFilePosn *UnpackFilePosn(tid own_id);
    ApdFilePosn *UnpackFilePosn(char *payload, tid own_id);

    // ---- functions
    ApdFunction *FetchFunction(tid id);
    VOrdCollect *FetchFunctions(const char *pattern);
    VOrdCollect *FetchFunctions(const char *pattern, Sp<ApdClass> cls, int full);
    VOrdCollect *FetchFunctions(const char *pattern, Sp<ApdModule> module);
    VOrdCollect *FetchFunctions(const char *pattern, Sp<ApdFile> file);
    VOrdCollect *FetchExcludedFunctions();
    VOrdCollect *FetchExcludedFunctionREs();
    VOrdCollect *FetchFunctionsWithBreakPoints();
    VOrdCollect *FetchFunctionsWithBreakPoints(Sp<ApdFile> file);
    VContainer *FetchFunctionCalls(const char *pattern, Sp<ApdFunction> function);
    VContainer *FetchFunctionCallers(const char *pattern, Sp<ApdFunction> function);
    int FetchFunctionCount(const char *pattern);
    VContainer *GivenFunctions(char *payload);
    int IncludeFunctions(ApdFunctions *functions, int include);
    int IncludeFunctionsRE(const char *pattern, int include);
    int EntryBreakPoint(ApdFunctions *functions, int set);
    int ExitBreakPoint(ApdFunctions *functions, int set);

    // ---- classes, hierarchy, clusters, members
    VOrdCollect *FetchClassHierarchy();
    VOrdCollect *FetchClassHierarchy(const char *name);
    ApdClass *FetchClass(tid id);
    VOrdCollect *FetchClasses(const char *pattern);
    VOrdCollect *FetchExcludedClasses();
    VOrdCollect *FetchExcludedClassREs();
    VContainer *GivenClasses(char *payload);
    int IncludeClasses(ApdClasses *classes, int include);
    int IncludeClassesRE(const char *pattern, int include);
    int HasExcludedMfs(Sp<ApdClass> cls);
    ApdCluster *FetchCluster(tid id);
    VOrdCollect *FetchClusters();
    VContainer *FetchClasses(Sp<ApdCluster> cluster);
    VOrdCollect *FetchMembers(const char *pattern, Sp<ApdClass> cls, int full);
    // Clusters by pattern, excluded clusters and their patterns have no
    // engine request: these answer at once and never wait.
    VOrdCollect *FetchClusters(const char *pattern);
    VOrdCollect *FetchExcludedClusters();
    VOrdCollect *FetchExcludedClusterREs();
    int IncludeClusters(VOrdCollect *clusters, int include);

    // ---- source-line stop points
    VOrdCollect *FetchSourceBreakPoints();
    VOrdCollect *FetchSourceBreakPoints(Sp<ApdFile> file);
    VContainer *SourceBreakPoint(ApdSource *source, int on);
    VContainer *SourceBreakPoint(ApdSources *sources, int on);

    // ---- objects and references
    ApdObject *FetchObject(tid id);
    VOrdCollect *FetchObjects();
    VOrdCollect *FetchObjects(Sp<ApdClass> cls);
    VOrdCollect *FetchReplayObjects(int first, int last);
    VOrdCollect *GivenObjects(char *payload, long type);
    tid GivenId(char *payload);
    VContainer *GivenIds(char *payload);
    VOrdCollect *FetchReferences(Sp<ApdObject> object, int from);
    int WhatIsReference(Sp<ApdReference> ref);
    VOrdCollect *UnpackObjects(char *payload, long type);
    VContainer *UnpackIds(char *payload, int leading = 0);
    VOrdCollect *UnpackReferences(char *payload, tid object, int from);

    // ---- threads, symbols, source lookups
    ApdThread *FetchCurrentThread();
    VOrdCollect *FetchThreads();
    VOrdCollect *FetchReplayThreads();
    VOrdCollect *FetchSymbols(Sp<ApdClass> scope, int kind, const char *pattern);
    VOrdCollect *FetchSymbols(Sp<ApdModule> scope, int kind, const char *pattern);
    VOrdCollect *FetchSymbols(Sp<ApdFile> scope, int kind, const char *pattern);
    char *FetchFullFileName(Sp<ApdFile> file);
    int FetchSourceLineHasCode(tid file, int line);
    tid FetchFunctionSourceLine(tid file, int line);
    ApdFilePosn *FetchActiveMethod(Sp<ApdCallMessage> call);
    VOrdCollect *UnpackStrings(int *total);
    char *UnpackStrings(const char *separator, int *count);

    // ---- data views
    VOrdCollect *FetchEvaluatedExpression(Sp<ApdCallMessage> call, GString *expression, int report);
    VOrdCollect *FetchAutoData(Sp<ApdCallMessage> call);
    VOrdCollect *FetchAutoData(Sp<ApdCallMessage> call, tid id, int kind, const char *name, const char *cast);
    VOrdCollect *FetchObjectData(Sp<ApdObject> object);
    VOrdCollect *FetchObjectData(Sp<ApdObject> object, tid id, int kind, const char *name, const char *cast);
    void ExpandQueryResponse(tid expansion, int first, int last);
    void FreeData(tid view);
    VOrdCollect *UpdateData(tid view);
    VOrdCollect *UpdateData(tid view, Sp<ApdCallMessage> call);
    tid FetchDataXRef(tid view, const char *name);
    GString *FetchReplaceValue(int kind, tid view, const char *name, GString *value);

    // ---- messages and stacks
    ApdMessage *FetchMessage(tid id, int replay);
    VOrdCollect *FetchMessages(tid query, tid first, tid last);
    VOrdCollect *FetchFullStack(Sp<ApdThread> thread);
    VOrdCollect *FetchFilteredStack(Sp<ApdThread> thread);
    VOrdCollect *FetchReplayStack(Sp<ApdThread> thread);
    VOrdCollect *GivenCallMessages(char *payload, long kind);
    VOrdCollect *GivenReturnMessages(char *payload, long kind);
    VOrdCollect *GivenDataMessages(char *payload);
    VOrdCollect *GivenAdhocMessages(char *payload);
    tid GivenDeleteMessage(char *payload);
    VOrdCollect *UnpackMessages(char *payload, int replay);
    VOrdCollect *UnpackCallMessages(char *payload, long kind);
    VOrdCollect *UnpackReturnMessages(char *payload, long kind);

    // ---- run control
    int run(int replay, int kind);
    void configure_animation(int animate, int clear);
    int go(int kind, int animate, int clear, int replay);
    int stop(int halt, int replay);
    int terminate(int replay);
    int message_count(tid query, int *count, int *highest);
    int LimitMessages(int limit);
    int MonitorDump();
    void setdelay(unsigned ms) { client->setdelay(ms); }
    unsigned delay() const { return client->delay; }
    unsigned delay_on_halt() const { return client->halt_delay; }
    void print_to_file(const char *name, int length, const char *direction);

    // ---- message-view queries
    static char *BuildQuery(const char *key, const char *op, const char *value);
    char *BuildQueryObjectMessages(Sp<ApdObject> object);
    char *BuildQueryClusterMessages(Sp<ApdCluster> cluster, int from);
    static char *BuildQueryExpand(int position, int on);
    static char *BuildQueryCollapse(int position, int on);
    static char *BuildQueryLevelEquals(int level);
    static char *BuildQueryThreads(const char *thread);
    tid MsgViewQueryCreate(const char *query);
    tid MsgViewQueryModify(tid query, const char *criteria);
    int MsgViewQueryDestroy(tid query);
    int GetQueryIndex(tid message, tid query);
    int MsgViewFind(tid query, int pane, int start, const char *text, int match_case, int whole_word, int show_type,
                    int show_name, int show_value, int *found, int *second);
    VContainer *MsgViewCollapseStates(tid query, int first, int last);

    // ---- filters, filter database, wizard
    int LoadFilter(const char *path);
    char *UnloadFilter();
    int AreFiltersOn(int *on);
    int ProgramDetails(int *details);
    char *GetReport(const char *name);
    char *FdbName();
    int FdbNew(const char *name);
    int FdbOpen(const char *name);
    int FdbSave();
    int FdbSaveAs(const char *name);
    int FdbClear();
    int FdbClose();
    void FilterWizardInit(GString *name, GString *second_text, GString *third_text, int first_setting,
                          int second_setting, int first_argument, int second_argument);
    int FilterWizardOn(int on);
    int FilterWizardCancel(tid rule);
    int FilterWizardExclude(tid rule);
    int FilterWizardActivate(tid rule, int on);
    int FilterWizardAutoExclude(tid rule, int on);
    int FilterWizardAutoExcludeAll(int on);
    int DoIncludeExclude(int check, const char *reply, GString *title);
    WizMessage *GivenWizardMessage(char *payload);
    char *ExcludeWhat(char *payload, int *kind);
    GString *GivenLengthAndString(char *payload);

    // ---- project and engine settings
    int SourcePath(const char *path);
    int CommandLine(const char *parameters);
    int IgnoreExeModules(const char *program, VOrdCollect *modules);
    int IgnoreDllModules(VOrdCollect *libraries, VOrdCollect *modules);
    int KS_IncludePaths(char **paths);
    int KS_Macros(char **macros);
    int KS_Parsing(int build_call_tree, int verbose, int cache_headers, const char *cache_memory, int check_macros);
    int KS_SourceExtentions(char **extensions);
    int KS_CLinkageExtentions(int on, char **extensions);
    int KS_IgnoredFiles(const std::vector<std::string> &files);
    int SetConfig(ApplicationConfig *config);
    int SetContextEntryPoint(tid function);
    static int CommunicationBufferSize();
    static void setCommunicationBufferSize(int size);

    // ---- signals, hidden items, threads, clusters
    ApplicationSignals *GetSignals();
    int SetSignals(ApplicationSignals *signals);
    int ResetSignals();
    OwningArray<HiddenClass> *GetHiddenClasses(int view);
    OwningArray<HiddenObject> *GetHiddenObjects(int view);
    int HideClass(int view, const char *class_name);
    int RevealClass(int view, const char *class_name);
    int HideObject(int view, const char *object_name, const char *class_name, int instance, int branch);
    int RevealObject(int view, const char *object_name, const char *class_name, int instance, int branch);
    int IncludeExcludeThreads(VOrdCollect *threads, int include);
    tid AddCluster(const char *name);
    int RemoveCluster(tid cluster);
    int ClusterAddClasses(tid cluster, ApdClasses *classes);
    int ClusterRemoveClasses(tid cluster, ApdClasses *classes);
    void unregister_system_callbacks() { client->unregister_system_callbacks(); }
    ApplicationSignals *UnpackSignals(char *payload);
    OwningArray<HiddenClass> *UnpackHiddenClasses(char *payload, int view);
    OwningArray<HiddenObject> *UnpackHiddenObjects(char *payload, int view);

    // The record readers over a reply payload (inline, or "@" and the
    // transfer file): one record each from the reply's reader, kept while
    // its status is 1.
    using RecordReader = int (VizoInterface::*)(ReplyReader &, VOrdCollect *);
    VOrdCollect *read_list(RecordReader reader, char *payload);
    int read_modules(ReplyReader &in, VOrdCollect *c);
    int read_files(ReplyReader &in, VOrdCollect *c);
    int read_full_files(ReplyReader &in, VOrdCollect *c);
    int read_fif(ReplyReader &in, VOrdCollect *c);
    int read_functions(ReplyReader &in, VOrdCollect *c);
    int read_classes(ReplyReader &in, VOrdCollect *c);
    int read_clusters(ReplyReader &in, VOrdCollect *c);
    int read_members(ReplyReader &in, VOrdCollect *c);
    int read_sources(ReplyReader &in, VOrdCollect *c);
    VOrdCollect *read_hierarchy(char *payload);
    VOrdCollect *UnpackThreads(long type);
    VOrdCollect *UnpackSymbols(int kind, int scope);
    VOrdCollect *UnpackDataMessages(char *payload);
    VOrdCollect *UnpackAdhocMessages(char *payload);

    // Puts the payload into the buffer and sends; counted payloads go with
    // their exact length. A payload that does not fit is refused (0).
    int request(const char *name, const char *reply, const char *alternative, const std::string &payload,
                bool counted = false);
    int request_nowait(const char *name, const std::string &payload);
    // A list request: its records, or a new empty collection when it fails.
    VOrdCollect *list_request(const char *name, const char *reply, const std::string &payload, RecordReader reader);

private:
    VObject *read_data_record(ReplyReader &in, int place, long thread_type);
    VObject *read_adhoc_record(ReplyReader &in, int place, long thread_type);
    // Request helpers shared by the families.
    int kind() const;
    static tid class_definition(tid defn);
    int bulk_ids(long count, tid (*id_at)(void *, int), void *data);
    int include_records(const char *what, long count, tid (*id_at)(void *, int), void *data, int include,
                        const char *title_key);
    int include_pattern(const char *what, const char *pattern, int include);
    VOrdCollect *symbols(const char *request, tid scope, int scope_kind, int kind, const char *pattern);
    VOrdCollect *data_reply(int record_kind, void *subject, bool object);
    VOrdCollect *expand(void *subject, bool object, tid id, int kind, const char *name, const char *cast);
    VOrdCollect *stack(const char *request, const char *reply, Sp<ApdThread> thread, long kind);
    int hide(const char *request, const char *reply, int view, const char *first, const char *second, int instance,
             int branch, bool object);
    int cluster_classes(const char *request, const char *reply, tid cluster, ApdClasses *classes);
    bool keep_starting();
    static bool keep_starting_cb(void *self) { return static_cast<VizoInterface *>(self)->keep_starting(); }
    void remove_run_directory();

    XData *xdata;
    Client *client;
    char *run_dir = nullptr;
    pid_t child = -1;
    long start_deadline_ms = 0;
    std::string program_;
    std::vector<std::string> left_out_;
    EngineLost lost_handler_ = nullptr;
    void *lost_data_ = nullptr;
    static void connection_lost(void *self, const char *why);
    static void tell_lost(void *self, const char *how);
};

// The engines let go of that have not ended yet: looked at from the event
// loop until each is reaped; one still there after a few seconds is sent
// SIGTERM, then SIGKILL. No engine is left a zombie.
namespace engine_reaper {
void adopt(pid_t pid);
// How many are not reaped yet.
int pending();
// Waits at most `ms` for them all, then ends those left and reaps them.
void reap_all(int ms);
// How a reaped process ended: "exit status N", "killed by signal N (SIGNAME)".
std::string how_it_ended(int status);
// An interface going away: a loss not told yet is not told.
void forget(VizoInterface *v);
}  // namespace engine_reaper
