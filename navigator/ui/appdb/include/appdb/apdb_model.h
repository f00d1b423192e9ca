// The application database with what the data model asks of it: the
// queries behind the records' lazy lists and the programming interface's
// lists, the clearing points, the project's start, load and unload, and
// the class-wide creation the programming interface drives.
#pragma once

#include "appdb/appdb.h"

#include <model/apdmsg.h>
#include <model/apdthrd.h>

#include <string>
#include <vector>

class ApdClasses;
class ApdObject;
class ApdObjects;

// The display settings of one thread of the program: its handle, its
// number as decimal text (the order in which threads became known, which
// picks its colour) and its colour name (empty until a view sets one).
class ApplicationThread {
public:
    ApplicationThread(Sp<ApdThread> thread, int number);
    Sp<ApdThread> &thread() { return threadD; }
    const std::string &number() const { return numberD; }
    const std::string &colour() const { return colourD; }
    void set_colour(const char *name) { colourD = name ? name : ""; }

private:
    Sp<ApdThread> threadD;
    std::string numberD;
    std::string colourD;
};

class ModelDatabase : public ApplicationDatabase {
public:
    ModelDatabase(const char *title, int message_logging, int delay, int delay_on_halt, int engine_setting4);
    ~ModelDatabase() override;

    // Makes the one database (ApplBase, the data model's store); the
    // destroy form deletes it when there is one.
    static void CreateApplicationDatabase(const char *title, int message_logging, int delay, int delay_on_halt,
                                          int engine_setting4);
    static void DestroyApplicationDatabase();
    static ModelDatabase *instance();
    // Gives the programming interface (API) its ways into the database.
    static void RegisterWithApi();

    // A source project (kind 3): the engine "kstrndb" from engine_directory.
    int StartMonitor(int kind, const char *project, const char *engine_directory);
    using ApplicationDatabase::LoadDirectories;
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
    int class_hierarchy_stale() const { return class_hierarchy_staleD; }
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
    // Links an object into the child lists of its creation and reference
    // parents (a parent id of 0 means none).
    void AddToParentsChildren(Sp<ApdObject> object);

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

private:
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
};
