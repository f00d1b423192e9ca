// The application database as far as the engine link needs it: it owns the
// engine request interface, opens a project on the engine, keeps the run
// state the link reads, turns notifications into data-model records and
// triggers, and fetches single records for the record cache.
#pragma once

#include "appstate/appstate.h"
#include "appstate/settings.h"

#include <model/apdstore.h>

#include <string>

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
    ApplicationDatabase(int log_messages, unsigned delay, unsigned halt_delay);
    ~ApplicationDatabase() override;

    VizoInterface *vizo() const { return vizoD; }

    // Opens a project (kind 3) on the engine found along PATH and
    // `directory`; 1 when the engine runs and is connected.
    int StartMonitor(int kind, const char *program, const char *directory);
    // The project's settings in their order (each only after the one
    // before succeeded), then the load request; 0 at the first refusal.
    int LoadDirectories(char **entries, const ProjectSettings &settings);
    int ApplSetConfig(ApplicationConfig *config);

    bool loaded() const { return loadedD; }
    bool completed() const { return completedD; }
    long context() const { return contextD; }
    long long global_object_id() const { return global_objectD; }
    const std::string &last_error() const { return last_errorD; }
    const std::string &last_information() const { return last_infoD; }
    const std::string &swansong_text() const { return swansongD; }
    // Test and start-up hooks on the run state.
    void set_running(bool on) { running_ = on; }
    void set_replay(bool on) { replay_ = on; }
    void set_step_kind(int k) { step_kind_ = k; }
    void set_source_display(bool on) { source_display_ = on; }
    void set_halted(bool on) { halted_ = on; }

    // ApplicationDatabaseIf
    void change_context() override;
    void application_loaded() override;
    void application_unloaded(GString *text) override;
    int start() override;
    void complete() override;
    void complete_replay() override;
    void errormsg(char *payload) override;
    void exception(char *payload) override;
    void infomsg(char *payload) override;
    void swansong(char *payload) override;
    void ApplGivenWizardMessage(char *payload) override;
    void Exclude(char *payload) override;
    void stop() override;
    void pause() override;
    void clear_messages() override;
    void get_total_no_of_messages() override;
    void clear_transient() override;
    ApdObjects *ApdGivenCreateObjects(char *payload, int replay) override;
    VOrdCollect *ApdGivenCallMessages(char *payload, int replay) override;
    VOrdCollect *ApdGivenReturnMessages(char *payload, int replay) override;
    ApdObjects *ApdGivenDeleteObjects(char *payload, int replay) override;
    ApdObjects *ApdGivenZombieDelete(char *payload, int replay) override;
    VOrdCollect *ApdGivenDataMessages(char *payload) override;
    VOrdCollect *ApdGivenAdhocMessages(char *payload) override;
    ApdObjects *ApdGivenReparent(char *payload, int replay) override;
    ApdObjects *ApdGivenMarkedObjects(char *payload) override;
    long long ApdGivenDeleteMessage(char *payload) override;
    VOrdCollect *ApdGivenSourceLine(char *payload, long long *first, long long *second) override;
    GString *GivenLengthAndString(char *payload) override;
    long long onstack(Sp<ApdCallMessage> call) override;
    int is_global_object_id(Sp<ApdObject> object) override;
    const char *data_message_thread(VObject *message) override;
    void system_objects_created(ApdObjects *objects) override;
    void system_objects_collected(ApdObjects *objects) override;
    void system_messages(VOrdCollect *calls) override;
    void system_returns(VOrdCollect *returns) override;

    // Links an object into the child lists of its creation and reference
    // parents (a parent id of 0 means none).
    void AddToParentsChildren(Sp<ApdObject> object);

    // ApdStore
    Pio *fetch(long long id, long type, ApdMaker make) override;
    int application_kind() const override { return kind_; }

protected:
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
    long long global_objectD = 0;
    int total_messagesD = 0, highest_messageD = 0;
    std::string last_errorD, last_infoD, swansongD;
    char thread_nameD[64] = {};
};
