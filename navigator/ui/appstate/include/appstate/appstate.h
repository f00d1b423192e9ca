// What the engine link asks of the application database: the application
// kind, the run-control state it reads, the operations the notification
// dispatch calls, the parsers that turn notification payloads into
// data-model records, and the call-back lists. The application database
// implements it; the link reaches it through `ApplBase`, so the link's
// library needs nothing of the database's own.
#pragma once

#include "appstate/dbcallbacks.h"

class VOrdCollect;
class VObject;
class GString;
template <class T>
class Sp;
class ApdCallMessage;
class ApdObject;
class ApdObjects;

class ApplicationDatabaseIf {
public:
    virtual ~ApplicationDatabaseIf() = default;

    DBCallbacks &callbacks() { return callbacks_; }

    // 3 for a project opened for browsing, 1 or 2 for a traced program,
    // 0 when nothing is open.
    int application_kind() const { return kind_; }
    void set_application_kind(int kind) { kind_ = kind; }

    // Run-control state read by the dispatch and the continuation logic.
    bool replaying() const { return replay_; }
    bool running() const { return running_; }
    bool halted() const { return halted_; }
    bool pause_pending() const { return pause_pending_; }
    bool source_display() const { return source_display_; }
    int step_kind() const { return step_kind_; }
    bool stepped() const { return step_kind_ != 0; }
    bool source_stepped() const { return step_kind_ >= 2 && step_kind_ <= 4; }
    bool message_stepped() const { return step_kind_ == 1; }

    // Operations of the dispatch.
    virtual void change_context() = 0;
    virtual void application_loaded() = 0;
    virtual void application_unloaded(GString *text) = 0;
    virtual int start() = 0;
    virtual void complete() = 0;
    virtual void complete_replay() = 0;
    virtual void errormsg(char *payload) = 0;
    virtual void exception(char *payload) = 0;
    virtual void infomsg(char *payload) = 0;
    virtual void swansong(char *payload) = 0;
    virtual void ApplGivenWizardMessage(char *payload) = 0;
    virtual void Exclude(char *payload) = 0;
    virtual void stop() = 0;
    virtual void pause() = 0;
    virtual void clear_messages() = 0;
    virtual void get_total_no_of_messages() = 0;
    virtual void clear_transient() = 0;

    // Parsers of notification payloads: a new collection the caller
    // destroys (with its records), or null. The object parsers enter their
    // records in the record cache and answer a collection of handles on
    // them, which the caller deletes (the records stay cached).
    virtual ApdObjects *ApdGivenCreateObjects(char *payload, int replay) = 0;
    virtual VOrdCollect *ApdGivenCallMessages(char *payload, int replay) = 0;
    virtual VOrdCollect *ApdGivenReturnMessages(char *payload, int replay) = 0;
    virtual ApdObjects *ApdGivenDeleteObjects(char *payload, int replay) = 0;
    virtual ApdObjects *ApdGivenZombieDelete(char *payload, int replay) = 0;
    virtual VOrdCollect *ApdGivenDataMessages(char *payload) = 0;
    virtual VOrdCollect *ApdGivenAdhocMessages(char *payload) = 0;
    virtual ApdObjects *ApdGivenReparent(char *payload, int replay) = 0;
    virtual ApdObjects *ApdGivenMarkedObjects(char *payload) = 0;
    virtual long long ApdGivenDeleteMessage(char *payload) = 0;
    virtual VOrdCollect *ApdGivenSourceLine(char *payload, long long *first, long long *second) = 0;
    virtual GString *GivenLengthAndString(char *payload) = 0;

    // Data-view requests ask these of the records they are given.
    virtual long long onstack(Sp<ApdCallMessage> call) = 0;
    virtual int is_global_object_id(Sp<ApdObject> object) = 0;

    // The thread name of a data message (trigger 42 carries it).
    virtual const char *data_message_thread(VObject *message) = 0;

    // What the system call-backs hand over (collections borrowed).
    virtual void system_objects_created(ApdObjects *objects) = 0;
    virtual void system_objects_collected(ApdObjects *objects) = 0;
    virtual void system_messages(VOrdCollect *calls) = 0;
    virtual void system_returns(VOrdCollect *returns) = 0;

protected:
    DBCallbacks callbacks_;
    int kind_ = 0;
    bool replay_ = false;
    bool running_ = false;
    bool halted_ = false;
    bool pause_pending_ = false;
    bool source_display_ = false;
    int step_kind_ = 0;
};

// The system call-backs the link registers when a run starts ("starting")
// and withdraws when it completes: the first created object becomes the
// global object (then the call-back removes itself), and the objects,
// calls and returns of the run reach the database's own records.
int ApplAddObj(void *data, va_list args);
int ApplGarbageCollectObj(void *data, va_list args);
int ApplMessageObj(void *data, va_list args);
int ApplReturnObj(void *data, va_list args);

// The application database, while one exists. Typed by the link's view of
// it, since the link sits below its class; the layers that see the class
// have the same pointer as ApplicationDatabase::ApplBase().
extern ApplicationDatabaseIf *ApplBase;
