// Program events: the entries of the engine's record of a traced run. Each
// kind writes its event-message part, its list item, its log line and its
// find text, and takes part in a replay forward and backward.
#pragma once

#include "rtrecord.h"

#include "navbase/gstring.h"

#include <cstdint>
#include <string>
#include <vector>

class Obuff;
class Mdesc;
class Function;
class Observer;
class ResidualObserver;
class Cluster;
class ProgramEvents;
class MsgVQueries;
class WizRule;
class SourceFile;
struct Line;
struct FindOpts;

// A kind that does not override type() reports EV_OTHER, as LineEvent, MarkObjectEvent and
// ZombieDeleteEvent do, and so cannot be told apart by this value.
enum EventType {
    EV_OTHER = 0, EV_CALL = 1, EV_RETURN = 2, EV_CREATE = 3, EV_DELETE = 4, EV_REPARENT = 5,
    EV_BREAK = 6, EV_EXCEPTION = 7, EV_ERROR = 8, EV_WIZARD = 9, EV_INITIAL = 10, EV_MSGDELETE = 11,
    EV_EXCLUDE = 12, EV_DISPLAY = 13, EV_UNDISPLAY = 14, EV_WARN = 15,
};

// The base of every event. The defaults do nothing or answer 0, so a new kind overrides just the
// outputs it has. Events are made with new and given up to process().
class ProgramEvent {
public:
    // Must be virtual, because process() deletes an event through the base class.
    virtual ~ProgramEvent() {}
    virtual int type() const { return EV_OTHER; }
    // This and the two cluster tests relate an event to an object or cluster; kinds that leave
    // them alone answer 0.
    virtual int for_object(ResidualObserver *) { return 0; }
    virtual int for_cluster(Cluster *) { return 0; }
    virtual int from_cluster(Cluster *) { return 0; }
    virtual void active_format() {}
    // Plays the event forward. What it changes in the replay's stacks or observers has to be
    // undone by replay_process(), or going back and forth would leave them out of step.
    virtual int replay_format(ProgramEvents *) { return 0; }
    // Writes the log line into the shared buffer, from which end_of_set_process() copies it to the
    // file.
    virtual void file_format(Mdesc *) {}
    virtual void list_format(Obuff *) {}
    virtual int listable() const { return 0; }
    virtual void find_str(Obuff *out, FindOpts *) { out_empty(out); }
    virtual void replay_process(ProgramEvents *) {}

    // After this call the event belongs to the store or is gone.
    void process();
    void end_of_set_process(Mdesc *m, MsgVQueries *q);
    // Whether the event-message part goes out even with animation off.
    bool always_sent() const;

    ProgramEvent *next = nullptr;
    unsigned long number = 0;
    // Depth and thread are 0 until end_of_set_process() sets them, so text formatted earlier
    // cannot contain them.
    long depth = 0;
    unsigned long thread = 0;

    // The switches work at different stages. With warnings, information or errors at 0 the
    // matching events are not created; only_objects stops calls and returns in the same way. With
    // active at 0 events are still recorded and logged, but most kinds send no message.
    static int active, warnings, information, errors, only_objects;
    // The log file; while it is null no log line is formatted.
    static FILE *fp;
    static char *temp_format_buffer;
    static constexpr int kTempSize = 20000;
    // Set to 1 by the create() functions as a sign to the rest of the engine. Several kinds share
    // the break flag, such as errors, exceptions and shown or hidden views.
    static int break_event_occurred, wizard_event_occurred, error_event_occurred;
    static int waiting_on_line_event, step_type;

    // "%ld;%ld;%lx;%06d;" text ";" of the vizoout forms.
    void format_vizoout_message(Obuff *out, const char *text);
    void add_vizoout_message(const char *text);

protected:
    static void out_empty(Obuff *out);
};

int code_excluded(int code);

class InitialEvent : public ProgramEvent {
public:
    static void create();
    int type() const override { return EV_INITIAL; }
    int listable() const override { return 1; }
};

class ReturnEvent;
// One recorded call. It points to its return once that is recorded, and the return points back to
// it.
class CallEvent : public ProgramEvent, public RtRecord {
public:
    CallEvent() : RtRecord(RtKind::CallEvent) {}
    static CallEvent *create(Mdesc *m);
    int type() const override { return EV_CALL; }
    int listable() const override { return 1; }
    // A call belongs to its target; the source does not count, so a search by object finds calls
    // received and not calls made.
    int for_object(ResidualObserver *r) override { return r == target; }
    int for_cluster(Cluster *c) override;
    int from_cluster(Cluster *c) override;
    void active_format() override;
    int replay_format(ProgramEvents *e) override;
    void file_format(Mdesc *m) override;
    void list_format(Obuff *out) override;
    void find_str(Obuff *out, FindOpts *o) override;
    void replay_process(ProgramEvents *e) override;
    void format_text(Obuff *out);
    void format_replay_stack(Obuff *out);

    Mdesc *mdesc = nullptr;
    Function *function = nullptr;
    ResidualObserver *source = nullptr;
    ResidualObserver *target = nullptr;
    // Null until the return is recorded, which the message shows as number 0.
    ReturnEvent *return_event = nullptr;
    std::vector<std::string> arguments;
};

// The end of a call. It stores no objects of its own and asks its call which object or cluster it
// concerns, so a return without a call matches none.
class ReturnEvent : public ProgramEvent {
public:
    static void create(Mdesc *m);
    int type() const override { return EV_RETURN; }
    int listable() const override { return 1; }
    int for_object(ResidualObserver *r) override { return call && call->for_object(r); }
    int for_cluster(Cluster *c) override { return call && call->for_cluster(c); }
    int from_cluster(Cluster *c) override { return call && call->from_cluster(c); }
    void active_format() override;
    int replay_format(ProgramEvents *e) override;
    void file_format(Mdesc *m) override;
    void list_format(Obuff *out) override;
    void find_str(Obuff *out, FindOpts *o) override;
    void replay_process(ProgramEvents *e) override;
    void format_text(Obuff *out);
    CallEvent *call = nullptr;
    // The formatted return value, empty if there was no formatter when the event was made.
    std::string value;
};

class CreateEvent : public ProgramEvent {
public:
    static CreateEvent *create(Observer *o);
    int type() const override { return EV_CREATE; }
    void active_format() override;
    int replay_format(ProgramEvents *e) override;
    void replay_process(ProgramEvents *e) override;
    ResidualObserver *object = nullptr;
    // The creation parent, or null for an object that has none.
    ResidualObserver *cparent = nullptr;
};

// The deletion of an object, with enough saved to build it again when a replay goes backward.
class DeleteEvent : public ProgramEvent {
public:
    static void create(Observer *o);
    int type() const override { return EV_DELETE; }
    void active_format() override;
    int replay_format(ProgramEvents *e) override;
    void file_format(Mdesc *m) override;
    void replay_process(ProgramEvents *e) override;
    ResidualObserver *object = nullptr, *cparent = nullptr, *rparent = nullptr;
    // The record's flags at the time of the delete. They tell whether the object became a zombie,
    // and active_format() uses them in place of the current ones.
    unsigned flags = 0;
};

class ReparentEvent : public ProgramEvent {
public:
    static void create(Observer *old_parent, Observer *new_parent, Observer *object);
    int type() const override { return EV_REPARENT; }
    void active_format() override;
    int replay_format(ProgramEvents *e) override;
    void replay_process(ProgramEvents *e) override;
    // Both parents are kept so the move can be made in either direction.
    ResidualObserver *old_parent = nullptr, *new_parent = nullptr, *object = nullptr;
};

// The final removal of an object that had lived on as a zombie after its delete. Its type is
// EV_OTHER, so its message depends on active.
class ZombieDeleteEvent : public ProgramEvent {
public:
    static void create(Observer *o);
    void active_format() override;
    int replay_format(ProgramEvents *e) override;
    void file_format(Mdesc *m) override;
    void replay_process(ProgramEvents *e) override;
    ResidualObserver *object = nullptr, *cparent = nullptr, *rparent = nullptr;
};

class MsgDeleteEvent : public ProgramEvent {
public:
    static void create(ProgramEvent *deleted);
    int type() const override { return EV_MSGDELETE; }
    void active_format() override;
    // Refers to the other event without owning it; null is sent as number 0.
    ProgramEvent *deleted = nullptr;
};

class ExcludeEvent : public ProgramEvent {
public:
    static ExcludeEvent *create(int, int kind, uintptr_t item);
    int type() const override { return EV_EXCLUDE; }
    void active_format() override;
    int kind = 0;
    uintptr_t item = 0;   // an id or an address: pointer-sized
};

class MarkObjectEvent : public ProgramEvent {
public:
    static void create(Observer *o);
    void active_format() override;
    ResidualObserver *object = nullptr;
};

class LineEvent : public ProgramEvent {
public:
    static void create(SourceFile *file, Line *line, Observer *o);
    void active_format() override;
    SourceFile *file = nullptr;
    Line *line = nullptr;
    // The object's record: the object may be freed before the event is sent.
    ResidualObserver *observer = nullptr;
};

// The three data displays share their stored text.
class TextEvent : public ProgramEvent {
public:
    int listable() const override { return 1; }
    void find_str(Obuff *out, FindOpts *o) override;
    // Tells a failed display from one whose text is merely empty.
    bool has_text = false;
    // Formatted when the event is created, so it shows the values of that moment however late it
    // is sent or listed.
    std::string text;

protected:
    void format_head(Obuff *out);
};

class GlobalsEvent : public TextEvent {
public:
    static void create();
    void active_format() override;
    void list_format(Obuff *out) override;
};

class AutosEvent : public TextEvent {
public:
    static void create(Mdesc *m);
    void active_format() override;
    void list_format(Obuff *out) override;
};

class ObjectEvent : public TextEvent {
public:
    static void create(Observer *o);
    void active_format() override;
    void list_format(Obuff *out) override;
};

class DisplayEvent : public ProgramEvent {
public:
    static void create(const char *view);
    int type() const override { return EV_DISPLAY; }
    void active_format() override;
    std::string view;
};

class UndisplayEvent : public ProgramEvent {
public:
    static void create(const char *view);
    int type() const override { return EV_UNDISPLAY; }
    void active_format() override;
    std::string view;
};

// The text events: each kind fixes its event type and the level name its
// log line carries.
class StringEvent : public ProgramEvent {
public:
    // The level name is kept as a pointer and not copied, so it must outlive the event; the string
    // literals passed by the kinds below do.
    StringEvent(int type, const char *level) : typeD(type), levelD(level) {}
    int type() const override { return typeD; }
    const char *level_name() const { return levelD; }
    void fill(int code, const char *text);
    // Writes the level name and the text, which serves the derived kinds without an override of
    // their own.
    void file_format(Mdesc *m) override;
    std::string text;
    int code = 0;

private:
    int typeD;
    const char *levelD;
};

class InfoEvent : public StringEvent {
public:
    // With EV_OTHER, information is sent only while active is on, unlike breaks and errors.
    InfoEvent() : StringEvent(EV_OTHER, "Information") {}
    static void create(int code, const GString *format, ...);
    void active_format() override;
};

class ExceptionEvent : public StringEvent {
public:
    ExceptionEvent() : StringEvent(EV_EXCEPTION, "Exception") {}
    static void create(int code, const GString *format, ...);
    void active_format() override;
};

class WizardEvent : public StringEvent {
public:
    WizardEvent() : StringEvent(EV_WIZARD, "Wizard") {}
    static WizardEvent *create(int code, WizRule *rule, const GString *text);
    // The rule forgets an offer the store has let go.
    ~WizardEvent() override;
    void complete_defn(int how);
    void active_format() override;
    // The rule making the offer, or null. The rule points back to its latest event, and the
    // destructor clears that link if it still leads here.
    WizRule *rule = nullptr;
    // 0 while the offer is open; another value keeps it from being sent.
    int completed = 0;
};

class BreakEvent : public StringEvent {
public:
    BreakEvent() : StringEvent(EV_BREAK, "Break") {}
    static void create(const GString *format, ...);
    void active_format() override;
};

class VizoOutEvent : public StringEvent {
public:
    VizoOutEvent() : StringEvent(EV_OTHER, "Adhoc") {}
    static void create(Observer *o);
    static void create(const char *text);
    // Text events are not listed by default, so this kind has to say so itself.
    int listable() const override { return 1; }
    void active_format() override;
    void list_format(Obuff *out) override;
    bool has_text = false;
    ResidualObserver *object = nullptr;
};

// Text events that appear in the list, can be searched, and go out in the vizoout form. Kinds that
// need nothing more add just a level name and a create().
class MsgVStringEvent : public StringEvent {
public:
    using StringEvent::StringEvent;
    int listable() const override { return 1; }
    void find_str(Obuff *out, FindOpts *o) override;
    void list_format(Obuff *out) override;
    void active_format() override;
};

// Goes out twice, in the vizoout form and as information. The type EV_WARN makes always_sent()
// true for it.
class WarnEvent : public MsgVStringEvent {
public:
    WarnEvent() : MsgVStringEvent(EV_WARN, "Warning") {}
    static void create(int code, const GString *format, ...);
    void active_format() override;
};

// Its create() records a second event with the same text, either a break or information.
class DWAEvent : public MsgVStringEvent {
public:
    DWAEvent() : MsgVStringEvent(EV_OTHER, "DeletedWhileActive") {}
    static void create(int code, const GString *format, ...);
};

class DWCEvent : public MsgVStringEvent {
public:
    DWCEvent() : MsgVStringEvent(EV_OTHER, "DeletedWithChildren") {}
    static void create(int code, const GString *format, ...);
};

class OutputEvent : public MsgVStringEvent {
public:
    OutputEvent() : MsgVStringEvent(EV_OTHER, "Output") {}
    static void create(int code, const GString *format, ...);
};

// Sent as an error entry and not in the vizoout form, though its list item keeps that form.
class ErrorEvent : public MsgVStringEvent {
public:
    ErrorEvent() : MsgVStringEvent(EV_ERROR, "Error") {}
    static void create(int code, const GString *format, ...);
    void active_format() override;
};
