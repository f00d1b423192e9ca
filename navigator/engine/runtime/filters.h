// Filter sets: the filters of one filter file that decide which run-time
// calls reach the navigator and what happens when they do. A filter has a
// condition over one call and two action lists: the in-actions, run when a
// call that satisfies the condition starts, and the out-actions, run when
// that same call returns. Only active filters are tried; actions move
// filters between the inactive and active lists, stop the run, leave the
// call out of the record, show objects or views, create self tests or hand
// a command to the console front end.
//
// "load_filter" checks that the file opens and closes it unread, so a set
// loaded from a file holds no filter; the set's name is its path, kept
// within the 2048-byte name field. Filters reach a set only through the
// constructor that takes their definitions.
#pragma once

#include <memory>
#include <string>
#include <vector>

class Mdesc;
class QueryNode;
class ShowExpr;
class Filterset;
struct MessageAction;

enum ActionKind : int {
    ACT_LOG = 1,
    ACT_BREAK = 2,
    ACT_ADD = 3,
    ACT_REMOVE = 4,
    ACT_SHOW = 5,
    ACT_EXCLUDE = 6,
    ACT_SELFTEST = 10,
    ACT_COMMAND = 11,
    ACT_SHOWVIEW = 12,
    ACT_HIDEVIEW = 13,
};

class Action {
public:
    // Kinds 3, 4, 10, 11, 12 and 13 carry a text; the others none.
    Action(int kind, const char *text = nullptr);
    explicit Action(ShowExpr *show);
    ~Action();
    void execute(Filterset *set, Mdesc *call, MessageAction *action);
    // 1 when an add or remove action names a filter of the set; else 0
    // with the error text written into `error`.
    int reformat(Filterset *set, char *error, size_t room);
    int same_as(const Action &other) const;
    // The text form into `buffer` (of `room` bytes), which is returned.
    char *string(char *buffer, size_t room) const;
    void print() const;
    bool has_text() const;

    int kind;
    unsigned char log;
    std::string text;
    std::unique_ptr<ShowExpr> show;
};

class Actionlist {
public:
    explicit Actionlist(Action *first);
    // 0 when an equal action is already in the list: the action is not
    // taken and stays the caller's. Else the list owns it and answers 1.
    int add_action(Action *action);
    void execute(Filterset *set, Mdesc *call, MessageAction *action);
    int reformat(Filterset *set, char *error, size_t room);
    void print() const;
    size_t size() const { return actions.size(); }

    std::vector<std::unique_ptr<Action>> actions;
    int log_count = 0;
};

class Filter {
public:
    // Takes the condition and both lists; `out` may be null.
    Filter(const char *name, QueryNode *condition, Actionlist *in, Actionlist *out);
    ~Filter();
    const char *name() const { return name_.c_str(); }
    int reformat(Filterset *set, char *error, size_t room);
    void process_in(Filterset *set, Mdesc *call, MessageAction *action);
    void process_out(Filterset *set, Mdesc *call, MessageAction *action);
    void print() const;

    std::unique_ptr<QueryNode> condition;
    int marked = 0;
    int matches = 0;
    std::unique_ptr<Actionlist> in_actions;
    std::unique_ptr<Actionlist> out_actions;

private:
    std::string name_;
};

// The filters whose out-actions a call runs at its return, in the order
// they were satisfied. The call descriptor holds it.
class OutFilterset {
public:
    void add(Filter *f)
    {
        filters.push_back(f);
        count++;
    }
    void process(Filterset *set, Mdesc *call, MessageAction *action);
    std::vector<Filter *> filters;
    int count = 0;
    // The set whose filters these are.
    const Filterset *owner = nullptr;
};

class Filterset {
public:
    // Bytes of the name field the path is kept in, its NUL included.
    static constexpr size_t kNameField = 2048;
    // The set of a filter file: the file must open; it is not read.
    explicit Filterset(const char *path);
    // A set with filters already defined, taken in order into the inactive
    // list, and the names of those to activate at the start (the first
    // filter when none is named). A path that does not open, or a name that
    // does not resolve, leaves ok() 0 with the error reply made.
    Filterset(const char *path, std::vector<Filter *> filters, std::vector<std::string> initial);
    ~Filterset();
    Filterset(const Filterset &) = delete;
    Filterset &operator=(const Filterset &) = delete;

    // 1 when the file opened and its names resolved.
    int ok() const { return ok_; }
    const char *name() const { return name_.c_str(); }
    const std::vector<Filter *> &active() const { return active_; }
    const std::vector<Filter *> &inactive() const { return inactive_; }
    const std::vector<std::string> &initial() const { return initial_; }

    void append(Filter *f) { inactive_.push_back(f); }
    void install_default();
    Filter *lookup(const char *name) const;
    int add_active(const char *name) { return mark_for_transfer(inactive_, name); }
    int remove_active(const char *name) { return mark_for_transfer(active_, name); }
    // Applies the active filters to the start of a call.
    void process(Mdesc *call, MessageAction *action);
    void post_process();
    int unique_filter(const Filter *f) const;
    int unique_ifilter(const char *name) const;
    int reformat(std::vector<Filter *> &list, char *error, size_t room);
    void store_error(const char *text);
    void print() const;

    // The call the set is processing and the direction of its change
    // reports (0 a call's start, 1 its return).
    Mdesc *current_call = nullptr;
    int direction = 0;
    int reporting = 0;

private:
    friend class OutFilterset;
    bool open_file(const char *path);
    void complete(std::vector<Filter *> filters);
    static int mark_for_transfer(std::vector<Filter *> &list, const char *name);
    void transfer(std::vector<Filter *> &from, std::vector<Filter *> &to, const char *verb);

    std::string name_;
    int ok_ = 0;
    std::vector<Filter *> active_, inactive_;
    std::vector<std::string> initial_;
    const char *call_words_[2] = {"", ""};
    const char *arrows_[2] = {"", ""};
};

// Drops the out-filter sets made by `owner` from the calls on every
// thread's stack: they point at filters of a set that is going.
void drop_outfiltersets(const Filterset *owner);
