#include "eventstore.h"

#include "control.h"
#include "engine.h"
#include "events.h"
#include "loutdef.h"
#include "mdesc.h"
#include "monitor.h"
#include "obuff.h"
#include "replay.h"
#include "rtmodel.h"
#include "selftests.h"
#include "stoppoints.h"
#include "threads.h"
#include "wizrules.h"

#include "navbase/config.h"
#include "navbase/fault.h"
#include "navbase/regexpr.h"
#include "navbase/strlist.h"

#include <cstdlib>
#include <cstring>
#include <string>

ProgramEvents *events = nullptr;

namespace {
const char kSource[] = "events";

// Whether the stand-alone front end drives the engine (no navigator).
bool standalone() { return xdp == nullptr; }

void rangeError()
{
    if (control)
        control->error(rt_text(MM_InternalErrorMsgOutOfRange));
}
}  // namespace

// The store.
EventStore::EventStore() { slots_.reserve(5001); slots_.assign(1, nullptr); }

EventStore::~EventStore() { delete_events(); }

void EventStore::add(ProgramEvent *e)
{
    if (slots_.size() <= max_eventsD)
        slots_.resize(max_eventsD + 1, nullptr);
    slots_[max_eventsD] = e;
    e->number = max_eventsD;
    max_eventsD++;
}

unsigned long EventStore::min_event() const
{
    unsigned long low = last_removed + 1;
    if (limit && limit <= max_eventsD - 1) {
        unsigned long byLimit = max_eventsD - limit;
        return byLimit > low ? byLimit : low;
    }
    return low > 1 ? low : 1;
}

namespace {
void deleteChain(ProgramEvent *e)
{
    ProgramEvent *p = e->next;
    e->next = nullptr;
    while (p) {
        ProgramEvent *n = p->next;
        delete p;
        p = n;
    }
}
}  // namespace

void EventStore::remove(ProgramEvent *e)
{
    if (!e)
        return;
    last_removed = e->number;
    // The events chained behind e go with it; a call itself stays until its
    // return goes, which takes the call along.
    deleteChain(e);
    auto clear = [this](ProgramEvent *x) {
        if (x->number && x->number < slots_.size() && slots_[x->number] == x)
            slots_[x->number] = nullptr;
    };
    if (e->type() == EV_CALL)
        return;
    if (e->type() == EV_RETURN) {
        if (CallEvent *c = static_cast<ReturnEvent *>(e)->call) {
            deleteChain(c);
            clear(c);
            delete c;
        }
    }
    clear(e);
    delete e;
}

void EventStore::remove_last(MsgVQueries *)
{
    if (max_eventsD < limit + 1)
        return;
    unsigned long i = max_eventsD - limit - 1;
    if (i > last_removed && at(i))
        MsgDeleteEvent::create(at(i));
}

void EventStore::max_select(unsigned long new_limit, MsgVQueries *)
{
    unsigned long from = min_event();
    limit = new_limit;
    unsigned long to = min_event();
    for (unsigned long n = from; n < to; n++)
        if (ProgramEvent *e = at(n))
            remove(e);
    if (to > 0 && last_removed < to - 1)
        last_removed = to - 1;
}

void EventStore::delete_events()
{
    for (unsigned long n = 1; n < slots_.size(); n++) {
        ProgramEvent *e = slots_[n];
        if (!e)
            continue;
        if (e->type() == EV_CALL) {
            auto *c = static_cast<CallEvent *>(e);
            // A call whose return is kept goes with that return.
            if (c->return_event && at(c->return_event->number) == c->return_event)
                continue;
            deleteChain(c);
            slots_[n] = nullptr;
            delete c;
            continue;
        }
        unsigned long keep = last_removed;
        remove(e);
        last_removed = keep;
    }
    slots_.assign(1, nullptr);
}

void EventStore::select(MsgVQuery *q)
{
    for (unsigned long n = min_event(); n < max_eventsD; n++)
        if (ProgramEvent *e = at(n))
            if (q->criteria->match(e))
                q->view->add(e);
}

int EventStore::format(Obuff *out, unsigned long from, unsigned long to)
{
    if (from < min_event()) {
        if (standalone())
            return 1;
        report_fault(kSource, __LINE__, "start %ld end %ld min %ld events[%ld] %p", long(from), long(to),
                     long(min_event()), long(from), static_cast<void *>(at(from)));
        rangeError();
        return 0;
    }
    if (to >= max_eventsD) {
        if (standalone())
            return 1;
        report_fault(kSource, __LINE__, "end %d max_eventsD %d", int(to), int(max_eventsD));
        rangeError();
        return 0;
    }
    for (unsigned long n = from; n <= to && n < max_eventsD; n++)
        if (ProgramEvent *e = at(n))
            e->list_format(out);
    out->store("0");
    return 1;
}

namespace {
// One event's find text in a 10000-byte scratch, matched from its start.
bool matches(ProgramEvent *e, FindOpts *o, const char *pattern)
{
    static char scratch[10000];
    scratch[0] = 0;
    Opbuff out(scratch, sizeof scratch, 1000);
    e->find_str(&out, o);
    Regexpr re(pattern, scratch, 255);
    const char *s = nullptr, *t = nullptr;
    return re.find_first(&s, &t);
}
}  // namespace

long EventStore::find_str(Obuff *, unsigned long start, const char *pattern)
{
    if (start < min_event()) {
        if (!standalone())
            report_fault(kSource, __LINE__, "start_index %ld min_event %ld", long(start), long(min_event()));
        start = min_event();
    }
    for (unsigned long n = start; n < max_eventsD; n++)
        if (ProgramEvent *e = at(n))
            if (matches(e, events->find_opts, pattern))
                return long(n);
    return 0;
}

void EventSet::process(Mdesc *m, ProgramEvents *record)
{
    for (ProgramEvent *e : events)
        e->end_of_set_process(m, record->queries);
    for (ProgramEvent *e : events)
        if (e->type() == EV_MSGDELETE && record->store)
            record->store->remove(static_cast<MsgDeleteEvent *>(e)->deleted, record->queries);
}

bool ThreadSet::includes(unsigned long id) const
{
    for (unsigned long t : ids)
        if (t == id)
            return true;
    return false;
}

// Queries.
void QCriteria::set_values(StrList *criterion)
{
    const char *key = criterion->first_string();
    const char *op = key ? criterion->next_string() : nullptr;
    const char *value = op ? criterion->next_string() : nullptr;
    if (!key || !value)
        return;
    if (strcmp(key, "level") == 0) {
        level = strcmp(value, "all") == 0 ? 0 : strtoul(value, nullptr, 10);
    } else if (strcmp(key, "thread") == 0) {
        if (strcmp(value, "all") == 0) {
            delete threads;
            threads = nullptr;
        } else {
            set_threads(value);
        }
    } else if (strcmp(key, "object") == 0) {
        object = rt_find<ResidualObserver>(strtoul(value, nullptr, 16), RtKind::Residual);
    } else if (strcmp(key, "to_cluster") == 0) {
        to_cluster = static_cast<Cluster *>(recordids::find(strtoul(value, nullptr, 16), RecordKind::Cluster));
    } else if (strcmp(key, "from_cluster") == 0) {
        from_cluster = static_cast<Cluster *>(recordids::find(strtoul(value, nullptr, 16), RecordKind::Cluster));
    }
}

void QCriteria::set_threads(const char *value)
{
    const char *close = strrchr(value, ']');
    if (!close || !*value) {
        report_fault(kSource, __LINE__, "p == 0, valstr %s", value);
        return;
    }
    std::string inner(value + 1, close);
    auto *set = new ThreadSet;
    size_t at = 0;
    while (at <= inner.size()) {
        size_t comma = inner.find(',', at);
        std::string piece = inner.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        if (!piece.empty())
            set->add(strtoul(piece.c_str(), nullptr, 16));
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    delete threads;
    threads = set;
}

int QCriteria::match(ProgramEvent *e)
{
    if (level && (e->depth < 0 || (unsigned long)e->depth > level))
        return 0;
    if (threads && !threads->includes(e->thread))
        return 0;
    if (to_cluster && !e->for_cluster(to_cluster))
        return 0;
    if (from_cluster && !e->from_cluster(from_cluster))
        return 0;
    if (object && !e->for_object(object))
        return 0;
    return 1;
}

EventView::EventView(EventStore *s) : store(s)
{
    positions_.reserve(5001);
    positions_.assign(1, 0);
}

void EventView::add(ProgramEvent *e)
{
    if (positions_.size() <= max_events_)
        positions_.resize(max_events_ + 1, 0);
    positions_[max_events_] = e->number;
    max_events_++;
    added++;
}

ProgramEvent *EventView::event_at(unsigned long pos) const
{
    return store && pos < max_events_ ? store->at(shown(pos)) : nullptr;
}

void EventView::expand(unsigned long pos, int)
{
    if (pos < min_event_) {
        report_fault(kSource, __LINE__, "from %ld min %ld", long(pos), long(min_event_));
        return;
    }
    if (max_events_ <= min_event_) {
        report_fault(kSource, __LINE__, "view empty");
        return;
    }
    ProgramEvent *call = event_at(pos);
    unsigned long j = max_events_;
    for (unsigned long p = pos + 1; p < max_events_; p++) {
        ProgramEvent *e = event_at(p);
        if (!e)
            continue;
        if (e->type() == EV_CALL)
            return;   // already expanded
        if (e->type() == EV_RETURN && call && static_cast<ReturnEvent *>(e)->call == call) {
            j = p;
            break;
        }
    }
    unsigned long a = shown(j - 1);
    unsigned long b = j == max_events_ ? (store ? store->max_eventsD : a + 1) : shown(j);
    if (b <= a + 1)
        return;
    std::vector<unsigned long> insert;
    for (unsigned long n = a + 1; n < b; n++)
        insert.push_back(n);
    positions_.resize(max_events_);
    positions_.insert(positions_.begin() + long(j), insert.begin(), insert.end());
    max_events_ += insert.size();
}

void EventView::contract(unsigned long pos, int all)
{
    if (max_events_ <= min_event_)
        return;
    if (pos < min_event_) {
        report_fault(kSource, __LINE__, "from %ld min_event %ld", long(pos), long(min_event_));
        return;
    }
    ProgramEvent *first = event_at(pos);
    if (!first)
        return;
    long d = first->depth;
    unsigned long p = pos;
    for (; p < max_events_; p++) {
        ProgramEvent *e = event_at(p);
        if (!e) {
            report_fault(kSource, __LINE__, "e == 0, real_index %ld, loop %ld", long(shown(p)), long(p));
            return;
        }
        if (e->depth != d)
            break;
    }
    if (p >= max_events_)
        return;
    unsigned long q = p;
    for (; q < max_events_; q++) {
        ProgramEvent *e = event_at(q);
        if (!e || e->depth <= d)
            break;
        if (!all && e->depth != d + 1)
            break;
    }
    if (q == p)
        return;
    positions_.resize(max_events_);
    positions_.erase(positions_.begin() + long(p), positions_.begin() + long(q));
    max_events_ -= q - p;
}

int EventView::format(Obuff *out, unsigned long from, unsigned long to)
{
    if (from < min_event_) {
        report_fault(kSource, __LINE__, "start %ld end %ld min %ld events[%ld] %p", long(from), long(to),
                     long(min_event_), long(from), static_cast<void *>(event_at(from)));
        rangeError();
        return 0;
    }
    if (to >= max_events_) {
        report_fault(kSource, __LINE__, "end %d max_eventsD %d", int(to), int(max_events_));
        rangeError();
        return 0;
    }
    for (unsigned long p = from; p <= to; p++)
        if (ProgramEvent *e = event_at(p))
            e->list_format(out);
    out->store("0");
    return 1;
}

void EventView::format_collapse_states(Obuff *out, unsigned long from, unsigned long to)
{
    if (to >= max_events_) {
        report_fault(kSource, __LINE__, "to %ld max_events %ld", long(to), long(max_events_));
        return;
    }
    if (from < min_event_) {
        report_fault(kSource, __LINE__, "from %ld min_event %ld", long(from), long(min_event_));
        return;
    }
    bool lastIsNewest = store && max_events_ > min_event_ && shown(max_events_ - 1) == store->max_eventsD - 1;
    for (unsigned long p = from; p <= to; p++) {
        ProgramEvent *e = event_at(p);
        int state = 1;
        if (e && e->type() == EV_CALL) {
            unsigned long r = 0;
            bool callFirst = false;
            for (unsigned long k = p + 1; k < max_events_; k++) {
                ProgramEvent *x = event_at(k);
                if (!x)
                    continue;
                if (x->type() == EV_CALL) {
                    callFirst = true;
                    break;
                }
                if (x->type() == EV_RETURN && static_cast<ReturnEvent *>(x)->call == e) {
                    r = k;
                    break;
                }
            }
            if (callFirst) {
                state = 2;
            } else if (!r) {
                state = lastIsNewest ? 1 : 3;
            } else {
                bool consecutive = true;
                for (unsigned long k = p; k < r; k++)
                    if (shown(k + 1) != shown(k) + 1)
                        consecutive = false;
                state = consecutive ? 4 : 3;
            }
        }
        out->store("%d;", state);
    }
    out->store("0");
}

unsigned long EventView::index(unsigned long number) const
{
    if (max_events_ <= min_event_) {
        report_fault(kSource, __LINE__, "empty view");
        return 0;
    }
    unsigned long low = min_event_, high = max_events_ - 1;
    unsigned long middle = min_event_ + (max_events_ - 1) / 2;
    if (middle > high)
        middle = high;
    for (int guard = 0; guard < 128; guard++) {
        unsigned long shownHere = shown(middle);
        if (shownHere == number)
            return middle;
        if (low >= high) {
            report_fault(kSource, __LINE__, "middle_count %ld msg_id %ld", long(middle), long(number));
            return 0;
        }
        unsigned long next;
        if (shownHere <= number) {
            low = middle;
            next = high - low <= 1 ? high : (low + high) / 2;
        } else {
            high = middle;
            next = (low + high) / 2;
        }
        if (next == middle) {
            if (shown(high) == number)
                return high;
            if (shown(low) == number)
                return low;
            report_fault(kSource, __LINE__, "convergence failed");
            return 0;
        }
        middle = next;
    }
    report_fault(kSource, __LINE__, "convergence failed");
    return 0;
}

long EventView::find_str(unsigned long start, const char *pattern)
{
    if (start < min_event_) {
        report_fault(kSource, __LINE__, "start_index %ld min_event %ld", long(start), long(min_event_));
        start = min_event_;
    }
    for (unsigned long p = start; p < max_events_; p++)
        if (ProgramEvent *e = event_at(p))
            if (matches(e, events->find_opts, pattern))
                return long(p);
    return 0;
}

MsgVQuery::MsgVQuery(EventStore *store, StrList *criterion)
    : RtRecord(RtKind::Query), criteria(new QCriteria), view(new EventView(store))
{
    if (criterion)
        criteria->set_values(criterion);
}

MsgVQuery::~MsgVQuery()
{
    delete criteria;
    delete view;
}

void MsgVQuery::and_modify_criteria(EventStore *store, StrList *criterion)
{
    criteria->set_values(criterion);
    delete view;
    view = new EventView(store);
}

// The run record.
ProgramEvents::ProgramEvents() : queries(new MsgVQueries), head(new InitialEvent), find_opts(new FindOpts)
{
    log_name = "vizolog.log";
}

ProgramEvents::~ProgramEvents()
{
    if (state == 2)
        end_run();
    replay_end();
    delete store;
    delete current_set;
    delete queries;
    deleteChain(head);
    delete head;
    delete find_opts;
}

void ProgramEvents::start_run()
{
    if (store)
        delete_events();
    delete queries;
    store = new EventStore;
    store->limit = message_limit;
    queries = new MsgVQueries;
    current_set = new EventSet;
    current_set->events.reserve(11);
    last = head;
    deleteChain(head);
    ProgramEvent::warnings = ProgramEvent::information = ProgramEvent::errors = 1;
    start_set(nullptr);
    if (!log_name.empty() && runtime_log_mode) {
        log_file = fopen(log_name.c_str(), "w");
        if (!log_file)
            report_fault(kSource, __LINE__, "Unable to open %s", log_name.c_str());
        ProgramEvent::fp = log_file;
    }
    if (runtime_log_mode) {
        ProgramEvent::active = 0;
        if (!log_file)
            ProgramEvent::fp = stdout;
        read_log_options();
    }
    state = 2;
    if (wizrules)
        wizrules->initialise();
}

// The log mode's options file: each key present with the value given
// changes one setting; values are compared exactly.
void ProgramEvents::read_log_options(const char *path)
{
    Config c(nullptr, path);
    Loutdef *m = message_loutdef;
    if (m && c.match_value("DenseFormat", "on"))
        m->dense = 1;
    if (m && c.match_value("Arguments", "off"))
        m->show_arguments = 0;
    if (m) {
        if (c.match_value("StringExpand", "off"))
            m->flags.word &= ~unsigned(FL_ADDRESS_AND_STRING | FL_STRINGS);
        else
            m->flags |= FL_ADDRESS_AND_STRING | FL_STRINGS;
        if (c.match_value("HiddenArguments", "on"))
            m->flags.word &= ~unsigned(FL_HIDDEN_ARGS);
        else
            m->flags |= FL_HIDDEN_ARGS;
        if (const char *indent = c.match("Indent"))
            m->indent = atoi(indent);
    }
    if (c.match_value("Warnings", "off"))
        ProgramEvent::warnings = 0;
    if (c.match_value("Information", "off"))
        ProgramEvent::information = 0;
    if (c.match_value("Errors", "off"))
        ProgramEvent::errors = 0;
    if (c.match_value("OnlyLogObjects", "on"))
        ProgramEvent::only_objects = 1;
    if (Tmonitor && c.match_value("ArgValidation", "on"))
        Tmonitor->flags |= MON_VALIDATE_POINTERS;
}

void ProgramEvents::end_run()
{
    if (log_file) {
        fputs("\n[EndOfRun]", log_file);
        fclose(log_file);
        if (ProgramEvent::fp == log_file)
            ProgramEvent::fp = nullptr;
        log_file = nullptr;
    }
    state = 1;
}

void ProgramEvents::start_set(BreakPoint *bp)
{
    start_bp = bp;
    if (current_set)
        current_set->events.clear();
    ProgramEvent::break_event_occurred = ProgramEvent::wizard_event_occurred = ProgramEvent::error_event_occurred = 0;
}

void ProgramEvents::add(ProgramEvent *e)
{
    if (!current_set) {
        delete e;   // no run: nothing records it
        return;
    }
    current_set->add(e);
    end_of_set_add(e);
}

void ProgramEvents::end_of_set_add(ProgramEvent *e)
{
    if (e->listable()) {
        if (last)
            last->next = nullptr;
        store->add(e);
        if (store->limit && e->number > store->limit)
            store->remove_last(queries);
    } else {
        if (!last) {
            report_fault(kSource, __LINE__, "unexpected condition e->type %d", e->type());
            delete e;
            return;
        }
        last->next = e;
    }
    last = e;
}

void ProgramEvents::process_set()
{
    if (!current_set)
        return;
    Mdesc *m = Tmonitor && Tmonitor->current ? Tmonitor->current : (messages ? messages->value(0) : nullptr);
    int was = event_processing;
    event_processing = 1;
    bool suppress = Tmonitor && (Tmonitor->flags & MON_SUPPRESS_NEXT);
    if (Tmonitor)
        Tmonitor->flags &= ~unsigned(MON_SUPPRESS_NEXT);
    bool send = !suppress && (ProgramEvent::active || ProgramEvent::break_event_occurred ||
                              ProgramEvent::error_event_occurred) && xdp;
    if (send) {
        xdata_app_init_eventM(xdp);
        current_set->process(m, this);
        xdata_app_complete_eventM(xdp);
        if (xdp->event_count)
            xdata_app_send_synch(xdp, "events", 0);
    } else {
        current_set->process(m, this);
    }
    event_processing = was;
    if (control && control->stop_pending)
        control->stopped();
}

void ProgramEvents::end_set()
{
    if (!(Mdesc::step_into_flag && start_bp &&
          (start_bp->kind == 0 || start_bp->kind == 1 || start_bp->kind == 15)))
        Mdesc::step_into_flag = 0;
    process_set();
    if (selftests)
        selftests->remove_all();
}

void ProgramEvents::delete_events()
{
    if (store)
        store->delete_events();
    delete store;
    store = nullptr;
    delete queries;
    queries = new MsgVQueries;
    delete current_set;
    current_set = nullptr;
    deleteChain(head);
    last = head;
}

void ProgramEvents::format(Obuff *out, unsigned long n)
{
    if (store && n >= store->min_event() && n < store->max_eventsD)
        if (ProgramEvent *e = store->at(n))
            e->list_format(out);
    out->store("0");
}

void ProgramEvents::set_active(int on) { ProgramEvent::active = on; }

void ProgramEvents::limit_messages(unsigned long n)
{
    message_limit = n;
    if (!store)
        return;
    if (n)
        store->max_select(n, queries);
    else
        store->limit = 0;
}

MsgVQuery *ProgramEvents::add_query(StrList *criterion)
{
    auto *q = new MsgVQuery(store, criterion);
    queries->append(q);
    if (store)
        store->select(q);
    return q;
}

void ProgramEvents::remove_query(MsgVQuery *q)
{
    dll_remove(q);
    delete q;
}

MsgVQuery *ProgramEvents::modify_query(MsgVQuery *q, StrList *list)
{
    const char *command = list->first_string();
    if (!command)
        return q;
    const char *posText = list->next_string();
    const char *countText = posText ? list->next_string() : nullptr;
    if (!q) {
        char text[] = "level;==;all;";
        StrList def(text, ';');
        q = add_query(&def);
    }
    unsigned long pos = posText ? strtoul(posText, nullptr, 10) : 0;
    int count = countText ? atoi(countText) : 0;
    if (strcmp(command, "expand") == 0) {
        q->view->expand(pos, count);
    } else if (strcmp(command, "collapse") == 0) {
        q->view->contract(pos, count);
    } else {
        q->and_modify_criteria(store, list);
        if (store)
            store->select(q);
    }
    return q;
}

unsigned long ProgramEvents::query_index(MsgVQuery *q, unsigned long number)
{
    return q ? q->view->index(number) : number;
}

unsigned long ProgramEvents::message_count(MsgVQuery *q)
{
    if (q)
        return q->view->max_events() - q->view->min_event();
    return store ? store->max_eventsD - store->min_event() : 0;
}

unsigned long ProgramEvents::max_message(MsgVQuery *q)
{
    if (q)
        return q->view->max_events() - 1;
    return store ? store->max_eventsD - 1 : 0;
}

int ProgramEvents::format(Obuff *out, MsgVQuery *q, unsigned long from, unsigned long to)
{
    if (q)
        return q->view->format(out, from, to);
    if (store)
        return store->format(out, from, to);
    out->store("0");
    return 1;
}

MsgVQuery *ProgramEvents::format_collapse_states(Obuff *out, MsgVQuery *q, unsigned long from, unsigned long to)
{
    if (!q) {
        char text[] = "level;==;all;";
        StrList def(text, ';');
        q = add_query(&def);
    }
    out->store("%lx;", q->id());
    q->view->format_collapse_states(out, from, to);
    return q;
}

void ProgramEvents::settings(int a, int b, int return_values)
{
    find_opts->unused1 = a;
    find_opts->unused2 = b;
    find_opts->return_values = return_values;
}

void ProgramEvents::find_settings(int match_case, int whole_word)
{
    find_opts->match_case = match_case;
    find_opts->whole_word = whole_word;
}

void ProgramEvents::find(Obuff *out, MsgVQuery *q, int pane, unsigned long start, const char *text)
{
    find_opts->pane = pane;
    // The user's text goes into the pattern as an argument.
    std::string pattern = find_opts->match_case ? "\\o" : "\\O";
    if (find_opts->whole_word)
        pattern += std::string("\\<") + text + "\\>";
    else
        pattern += text;
    long found = 0;
    if (q)
        found = q->view->find_str(start, pattern.c_str());
    else if (store)
        found = store->find_str(out, start, pattern.c_str());
    if (found)
        out->store("%ld;0;0", found);
    else
        out->store(start > 1 ? "0;1;0" : "0;0;0");
}

// Replay.
void ProgramEvents::replay_start(unsigned long from, unsigned long to, Obuff *out)
{
    replay_end();
    replay_observers = new ReplayObservers;
    replay_observers->initialise_to_current_objects();
    replay_threads = new ReplayThreads;
    replay_threads->initialise_to_current_messages();
    replay_from = from;
    replay_to = to;
    replay_current = from;
    if (store)
        for (unsigned long n = store->max_eventsD - 1; n >= from && n >= 1; n--)
            if (ProgramEvent *e = store->at(n))
                replay_process_events(e);
    replay_observers->format(out);
}

void ProgramEvents::replay_process_events(ProgramEvent *e)
{
    std::vector<ProgramEvent *> chain;
    for (ProgramEvent *p = e->next; p; p = p->next)
        chain.push_back(p);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        (*it)->replay_process(this);
    e->replay_process(this);
}

int ProgramEvents::replay_run(Obuff *)
{
    while (store && replay_observers && replay_current <= replay_to && replay_current < store->max_eventsD) {
        ProgramEvent *e = store->at(replay_current);
        if (!e) {
            replay_current++;
            continue;
        }
        if (xdp)
            xdata_app_init_eventM(xdp);
        if (e->replay_format(this)) {
            for (ProgramEvent *p = e->next; p; p = p->next)
                p->replay_format(this);
            if (xdp)
                xdata_app_complete_eventM(xdp);
            replay_current++;
            return 1;
        }
        replay_current++;
    }
    replay_end();
    return 0;
}

void ProgramEvents::replay_end()
{
    delete replay_threads;
    replay_threads = nullptr;
    delete replay_observers;
    replay_observers = nullptr;
}

void ProgramEvents::replay_format_threads(Obuff *out)
{
    if (replay_threads)
        replay_threads->each([out](ReplayThread *t) { t->format(out); });
    out->store("0");
}

void ProgramEvents::format_replay_stack(Obuff *out, unsigned long thread)
{
    if (replay_threads)
        replay_threads->thread(thread)->stack->format(out);
    out->store("0");
}
