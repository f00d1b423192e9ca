// The run record: the numbered event store the message lists are served
// from, the events of the step in progress, the message-view queries, the
// find options, the message limit, the run's log file and the replay.
#pragma once

#include "rtrecord.h"

#include "navbase/dlist.h"

#include <cstdio>
#include <string>
#include <vector>

// Declares the containers a run's events pass through and the filtered views laid over them. An
// EventStore keeps event pointers in a vector indexed by event number, and an EventView keeps a
// vector of unsigned longs of its own and points at the store it was made for. A MsgVQuery pairs
// one such view with the criteria that go with it, and the queries hang together in a Dlist.
// ProgramEvents ties this together: it points at the store, the set of events being gathered and
// the query list, and other code reaches it through the global events pointer.
class Obuff;
class ProgramEvent;
class Mdesc;
class BreakPoint;
class StrList;
class Cluster;
class ResidualObserver;
class ReplayObservers;
class ReplayThreads;

// The events' pointers are kept at full width.
class EventStore {
public:
    EventStore();
    void add(ProgramEvent *e);
    unsigned long min_event() const;
    // The event number is the index itself, with no offset. With five slots, at(4) reads the last
    // one and at(5) answers null, so a caller must test the result before using it.
    ProgramEvent *at(unsigned long n) const { return n < slots_.size() ? slots_[n] : nullptr; }
    void remove(ProgramEvent *e);
    // The query list is accepted but not used: the call does exactly what remove(e) does.
    void remove(ProgramEvent *e, class MsgVQueries *) { remove(e); }
    void remove_last(class MsgVQueries *q);
    void max_select(unsigned long new_limit, class MsgVQueries *q);
    void delete_events();
    void select(class MsgVQuery *q);
    // 0 when the range was refused (an error reply was made).
    int format(Obuff *out, unsigned long from, unsigned long to);
    long find_str(Obuff *, unsigned long start, const char *pattern);
    ~EventStore();

    unsigned long limit = 0;
    unsigned long max_eventsD = 1;
    unsigned long last_removed = 0;

private:
    std::vector<ProgramEvent *> slots_;
};

// Events stay in the order they were added, and the same pointer added twice is held twice.
// Destroying the set frees the vector only, not the events it points at.
class EventSet {
public:
    void add(ProgramEvent *e) { events.push_back(e); }
    void process(Mdesc *m, class ProgramEvents *record);
    std::vector<ProgramEvent *> events;
};

class ThreadSet {
public:
    void add(unsigned long id) { ids.push_back(id); }
    bool includes(unsigned long id) const;
    std::vector<unsigned long> ids;
};

struct FindOpts {
    int pane = 0;
    int unused1 = 0, unused2 = 0;
    int return_values = 0;
    int match_case = 0;
    int whole_word = 0;
};

class QCriteria {
public:
    // Only the thread set belongs to the criteria; the clusters and the object are left alone.
    // Deleting a null pointer does nothing, so criteria that never got a thread set need no
    // special case.
    ~QCriteria() { delete threads; }
    void set_values(StrList *criterion);
    void set_threads(const char *value);
    int match(ProgramEvent *e);
    ThreadSet *threads = nullptr;
    unsigned long level = 0;
    Cluster *to_cluster = nullptr;
    Cluster *from_cluster = nullptr;
    ResidualObserver *object = nullptr;
};

class EventView {
public:
    explicit EventView(EventStore *store);
    void add(ProgramEvent *e);
    void expand(unsigned long pos, int);
    void contract(unsigned long pos, int all);
    int format(Obuff *out, unsigned long from, unsigned long to);
    void format_collapse_states(Obuff *out, unsigned long from, unsigned long to);
    unsigned long index(unsigned long number) const;
    long find_str(unsigned long start, const char *pattern);
    unsigned long min_event() const { return min_event_; }
    unsigned long max_events() const { return max_events_; }
    void set_min_event(unsigned long v) { min_event_ = v; }
    void set_max_events(unsigned long v) { max_events_ = v; }
    // A position past the end answers 0 instead of reading outside the vector. With positions_
    // holding 0, 4 and 9, shown(2) is 9 and shown(3) is 0.
    unsigned long shown(unsigned long pos) const { return pos < positions_.size() ? positions_[pos] : 0; }

    EventStore *store;
    unsigned long added = 1;

private:
    ProgramEvent *event_at(unsigned long pos) const;
    std::vector<unsigned long> positions_;
    unsigned long min_event_ = 1;
    unsigned long max_events_ = 1;
};

class MsgVQuery : public Ditem, public RtRecord {
public:
    MsgVQuery(EventStore *store, StrList *criterion);
    ~MsgVQuery() override;
    // The item deletes itself, so a query must have been made with new, and no pointer to it may
    // be used after this call.
    void delete_item() override { delete this; }
    void and_modify_criteria(EventStore *store, StrList *criterion);
    QCriteria *criteria;
    EventView *view;
};

class MsgVQueries : public Dlist {
public:
    // The list is circular with head() as its end mark, so the walk stops on coming back to it and
    // visits nothing when the first item is the head. The next item is read after visit returns,
    // so visit must not delete or unlink the query it is given. The cast is unchecked: only
    // MsgVQuery items may be put in this list.
    template <class F> void each(F visit)
    {
        for (Dll_item_s *i = dll_first(head()); i != head(); i = dll_next(i))
            visit(static_cast<MsgVQuery *>(i));
    }
};

class ProgramEvents {
public:
    ProgramEvents();
    ~ProgramEvents();
    void start_run();
    void end_run();
    void start_set(BreakPoint *bp);
    void add(ProgramEvent *e);
    void end_of_set_add(ProgramEvent *e);
    void process_set();
    void end_set();
    void delete_events();
    void format(Obuff *out, unsigned long n);
    void set_active(int on);
    void limit_messages(unsigned long n);
    void set_depth_by_thread(int) {}
    void replay_start(unsigned long from, unsigned long to, Obuff *out);
    int replay_run(Obuff *out);
    void replay_process_events(ProgramEvent *e);
    void replay_format_threads(Obuff *out);
    void format_replay_stack(Obuff *out, unsigned long thread);
    void replay_terminate() {}
    void replay_end();
    // The default is a relative name, so the file it means depends on the process's working
    // directory.
    void read_log_options(const char *path = ".vizolog.ini");

    // The message views' operations.
    MsgVQuery *add_query(StrList *criterion);
    void remove_query(MsgVQuery *q);
    MsgVQuery *modify_query(MsgVQuery *q, StrList *list);
    unsigned long query_index(MsgVQuery *q, unsigned long number);
    unsigned long message_count(MsgVQuery *q);
    unsigned long max_message(MsgVQuery *q);
    // 0 when the range was refused (an error reply was made).
    int format(Obuff *out, MsgVQuery *q, unsigned long from, unsigned long to);
    MsgVQuery *format_collapse_states(Obuff *out, MsgVQuery *q, unsigned long from, unsigned long to);
    void find(Obuff *out, MsgVQuery *q, int pane, unsigned long start, const char *text);
    void settings(int a, int b, int return_values);
    void find_settings(int match_case, int whole_word);

    EventStore *store = nullptr;
    EventSet *current_set = nullptr;
    // This pointer, head and find_opts have no initialiser here, unlike the other members, so the
    // constructor must set them before anything reads them.
    MsgVQueries *queries;
    ProgramEvent *last = nullptr;
    ProgramEvent *head;
    unsigned long replay_from = 0, replay_to = 0, replay_current = 0;
    ReplayObservers *replay_observers = nullptr;
    ReplayThreads *replay_threads = nullptr;
    FILE *log_file = nullptr;
    std::string log_name;
    int state = 1;
    BreakPoint *start_bp = nullptr;
    unsigned long message_limit = 0;
    FindOpts *find_opts;
    // Set while events of a finished step are processed.
    int event_processing = 0;
};

extern ProgramEvents *events;
// The default criterion of queries the engine makes itself.
inline constexpr const char *kDefaultCriterion = "level;==;all;";
