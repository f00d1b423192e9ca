/*
 * Runs the filters in force over each call, at its start and again at its return.
 * Mon::process_filters() hands a starting call to the active set, which tries every active filter;
 * one whose condition holds runs its in-actions and, if it has out-actions, is noted on the call
 * itself. OutFilterset::process() later runs those out-actions. Add and remove actions only mark
 * filters, and post_process() moves the marked ones between the two lists once the walk is over. A
 * set owns its filters, so its destructor first takes them off calls still on a stack.
 */
#include "filters.h"

#include "clif.h"
#include "conditions.h"
#include "engine.h"
#include "rtmodel.h"
#include "showexpr.h"

#include "navbase/fault.h"
#include "navbase/gstring.h"
#include "progrecords.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
const char kSource[] = "filter";

void refuse(const char *path)
{
    memset(xdp->payload, 0, 4096);
    if (control)
        control->error(rt_text(MM_FailedToOpen), path);
}

// A null observer gives an empty string, so the change reports can be made for calls without a
// source or target.
const char *class_of(const Observer *o) { return o ? o->residual->class_name() : ""; }

// Deletes every filter of a list the set owns.
void destroy(std::vector<Filter *> &list)
{
    for (Filter *f : list)
        delete f;
    list.clear();
}
}  // namespace

// ---- actions ----

Action::Action(int kind, const char *text) : kind(kind), log(kind == ACT_LOG ? 1 : 0), text(text ? text : "") {}

Action::Action(ShowExpr *show) : kind(ACT_SHOW), log(0), show(show) {}

// Defined here because the header only forward-declares ShowExpr, and unique_ptr needs the
// complete type to delete it.
Action::~Action() = default;

bool Action::has_text() const
{
    switch (kind) {
    case ACT_ADD:
    case ACT_REMOVE:
    case ACT_SELFTEST:
    case ACT_COMMAND:
    case ACT_SHOWVIEW:
    case ACT_HIDEVIEW:
        return true;
    default:
        return false;
    }
}

void Action::execute(Filterset *set, Mdesc *call, MessageAction *action)
{
    switch (kind) {
    case ACT_LOG:
        break;   // the call is recorded as it would be without filters
    case ACT_BREAK:
        if (action)
            action->stop = 1;
        break;
    case ACT_ADD:
        // Only the inactive list is searched, so adding a filter that is already active is
        // reported as not found. A hit just marks the filter; it moves in post_process().
        if (!set->add_active(text.c_str()))
            InfoEvent::create(0, rt_text(MM_FailedToFindPassiveFilterWhenAddingIt), text.c_str());
        break;
    case ACT_REMOVE:
        // The mirror case: only the active list is searched, so a filter that is inactive is
        // reported as not found.
        if (!set->remove_active(text.c_str()))
            InfoEvent::create(0, rt_text(MM_FailedToFindPassiveFilterWhenRemovingIt), text.c_str());
        break;
    case ACT_SHOW:
        if (show)
            show->execute();
        break;
    case ACT_EXCLUDE:
        if (action)
            action->include = 0;
        break;
    case ACT_SELFTEST:
        // The self tests are made on first use and kept for later actions; an empty executable
        // name is passed on as null.
        if (!selftests)
            selftests = new SelfTests(clif && clif->exe_file[0] ? clif->exe_file : nullptr);
        selftests->create(call, text.c_str());
        break;
    case ACT_COMMAND: {
        if (!clif) {
            report_fault(kSource, __LINE__, "no console for #%s", text.c_str());
            break;
        }
        // The console's input line is a fixed field: a command that does not
        // fit is refused whole rather than cut into another command.
        if (text.size() + 2 > sizeof clif->input_line) {
            report_fault(kSource, __LINE__, "command of %zu bytes refused", text.size());
            break;
        }
        // The two extra bytes in the test above are the leading # and the closing NUL. Were the
        // field 80 bytes, a text of 78 would fill it exactly and one of 79 would be refused.
        snprintf(clif->input_line, sizeof clif->input_line, "#%s", text.c_str());
        clif->process_input(xdp);
        break;
    }
    case ACT_SHOWVIEW:
        DisplayEvent::create(text.c_str());
        break;
    case ACT_HIDEVIEW:
        UndisplayEvent::create(text.c_str());
        break;
    default:
        report_fault(kSource, __LINE__, "Unexpected action type of %d", kind);
    }
}

int Action::reformat(Filterset *set, char *error, size_t room)
{
    // lookup() searches both lists, so an action may name any filter of the set, its own included.
    // Other kinds name no filter and pass.
    if ((kind != ACT_ADD && kind != ACT_REMOVE) || set->lookup(text.c_str()))
        return 1;
    snprintf(error, room, "filter %s not specified", text.c_str());
    return 0;
}

int Action::same_as(const Action &other) const
{
    if (kind != other.kind)
        return 0;
    if (has_text())
        return text == other.text ? 1 : 0;
    // Two show actions are equal only when both have an expression; one without an expression
    // equals nothing.
    if (kind == ACT_SHOW)
        return show && other.show && show->same_as(*other.show) ? 1 : 0;
    // Log, break and exclude actions carry no data, so the kind alone makes them equal.
    return 1;
}

char *Action::string(char *buffer, size_t room) const
{
    if (!buffer || room == 0)
        return buffer;
    // Emptied first, so a kind without a text form returns an empty string and not the buffer's
    // old contents.
    buffer[0] = 0;
    switch (kind) {
    case ACT_LOG:
        snprintf(buffer, room, "log");
        break;
    case ACT_BREAK:
        snprintf(buffer, room, "break");
        break;
    case ACT_ADD:
        snprintf(buffer, room, "add %s", text.c_str());
        break;
    case ACT_REMOVE:
        snprintf(buffer, room, "remove %s", text.c_str());
        break;
    case ACT_SHOW:
        snprintf(buffer, room, "%s", show ? show->string().c_str() : "");
        break;
    case ACT_SELFTEST:
        snprintf(buffer, room, "%s", text.c_str());
        break;
    case ACT_COMMAND:
        snprintf(buffer, room, "#%s", text.c_str());
        break;
    case ACT_SHOWVIEW:
        snprintf(buffer, room, "showview %s", text.c_str());
        break;
    case ACT_HIDEVIEW:
        snprintf(buffer, room, "hideview %s", text.c_str());
        break;
    default:
        // The exclude action and unknown kinds have no text form.
        report_fault(kSource, __LINE__, "Unexpected action type of %d", kind);
    }
    return buffer;
}

void Action::print() const
{
    printf("\n\tAction: type: %02d", kind);
    if (kind == ACT_SHOW && show)
        show->print();
    else if (has_text())
        printf("\n\t\tstring %s", text.c_str());
}

Actionlist::Actionlist(Action *first)
{
    // The list is still empty, so the action cannot be refused as a duplicate and is always taken
    // over.
    if (first)
        add_action(first);
}

int Actionlist::add_action(Action *action)
{
    for (const auto &a : actions)
        if (a->same_as(*action))
            return 0;
    // Equal actions were turned away above, so a second log action never gets here and the count
    // does not pass 1.
    log_count += action->log;
    actions.emplace_back(action);
    return 1;
}

void Actionlist::execute(Filterset *set, Mdesc *call, MessageAction *action)
{
    for (const auto &a : actions)
        a->execute(set, call, action);
}

int Actionlist::reformat(Filterset *set, char *error, size_t room)
{
    // Stops at the first failure, so the error text describes the earliest bad action in the list.
    for (const auto &a : actions)
        if (!a->reformat(set, error, room))
            return 0;
    return 1;
}

void Actionlist::print() const
{
    for (const auto &a : actions)
        a->print();
}

// ---- filters ----

Filter::Filter(const char *name, QueryNode *condition, Actionlist *in, Actionlist *out)
    : condition(condition), in_actions(in ? in : new Actionlist(nullptr)), out_actions(out), name_(name ? name : "")
{
}

Filter::~Filter() = default;

int Filter::reformat(Filterset *set, char *error, size_t room)
{
    if (condition && !condition->reformat(set, error, room))
        return 0;
    if (!in_actions->reformat(set, error, room))
        return 0;
    return out_actions ? out_actions->reformat(set, error, room) : 1;
}

void Filter::process_in(Filterset *set, Mdesc *call, MessageAction *action)
{
    // A filter without a condition matches every call.
    if (condition && !condition->satisfied(set, call))
        return;
    matches++;
    in_actions->execute(set, call, action);
    if (out_actions && call) {
        OutFilterset *outs = call->outfiltersets;
        // The out set is made only when the first filter with out-actions matches the call. Its
        // owner is recorded so that drop_outfiltersets() can find it when the filter set goes.
        if (!outs) {
            outs = new OutFilterset;
            outs->owner = set;
            call->outfiltersets = outs;
        }
        outs->add(this);
    }
}

void Filter::process_out(Filterset *set, Mdesc *call, MessageAction *action)
{
    // The condition is not tested again: being in the call's out set already means that it held at
    // the start.
    if (out_actions)
        out_actions->execute(set, call, action);
}

void Filter::print() const
{
    printf("\n\tFilter: name %s", name_.c_str());
    if (condition)
        condition->print();
    in_actions->print();
}

void OutFilterset::process(Filterset *set, Mdesc *call, MessageAction *action)
{
    for (Filter *f : filters)
        f->process_out(set, call, action);
    // Must be set before post_process(), whose reports read it: direction 1 picks "return" and
    // "<-", where 0 picks "call" and "->".
    set->direction = 1;
    set->current_call = call;
    set->post_process();
}

// ---- filter sets ----

bool Filterset::open_file(const char *path)
{
    // strnlen stops at the field size, so a longer path is never read to its end. A path of 2047
    // bytes fits with its NUL; one of 2048 is refused.
    size_t n = path ? strnlen(path, kNameField) : 0;
    if (!path || n >= kNameField) {
        // A path that does not fit the name field names no file of ours.
        report_fault(kSource, __LINE__, "filter path of %zu bytes or more refused", kNameField);
        // The reply quotes at most the first 2047 bytes of a path that is too long.
        refuse(path ? std::string(path, kNameField - 1).c_str() : "");
        return false;
    }
    name_.assign(path, n);
    // Non-blocking: a FIFO given as the path must not stall the engine.
    int fd = open(name_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        report_fault(kSource, __LINE__, "Failed to open %s", name_.c_str());
        refuse(name_.c_str());
        return false;
    }
    // The filter language is not read: the file is closed unread.
    close(fd);
    return true;
}

Filterset::Filterset(const char *path)
{
    if (open_file(path))
        complete({});
}

Filterset::Filterset(const char *path, std::vector<Filter *> filters, std::vector<std::string> initial)
{
    initial_ = std::move(initial);
    if (open_file(path)) {
        complete(std::move(filters));
        return;
    }
    // The filters never reached the set's lists, so the destructor would not delete them; the set
    // took them over with the call and must free them here.
    destroy(filters);
}

void Filterset::complete(std::vector<Filter *> filters)
{
    // All filters go in before any name is checked, so an action may name a filter defined later
    // than its own.
    for (Filter *f : filters)
        append(f);
    ok_ = 1;
    char error[512] = "";
    if (!reformat(inactive_, error, sizeof error)) {
        // The filters stay in the inactive list for the destructor to delete, and none of them is
        // activated.
        store_error(error);
        ok_ = 0;
        return;
    }
    // The filters named to start active, else the first one.
    if (!initial_.empty()) {
        // The result can be ignored, since reformat() has already found every initial name in the
        // set.
        for (const std::string &n : initial_)
            add_active(n.c_str());
    } else if (!inactive_.empty()) {
        inactive_.front()->marked = 1;
    }
    // Reporting is still 0 here, so the filters that start active are moved without a change
    // event, and the null verb is never shown.
    transfer(inactive_, active_, nullptr);
    call_words_[0] = "call";
    call_words_[1] = "return";
    arrows_[0] = "->";
    arrows_[1] = "<-";
    reporting = 1;
}

Filterset::~Filterset()
{
    // Calls still on a stack hold out-filter sets that point at our filters.
    drop_outfiltersets(this);
    destroy(inactive_);
    destroy(active_);
}

void Filterset::install_default()
{
    // The default filter joins the inactive list like any other, so it is not tried until it has
    // been marked and moved.
    append(new Filter("default", new NullNode, new Actionlist(new Action(ACT_LOG)), nullptr));
}

Filter *Filterset::lookup(const char *name) const
{
    if (!name)
        return nullptr;
    // The inactive list is searched first, so if two filters share a name, an inactive one is
    // found before an active one.
    for (const auto *list : {&inactive_, &active_})
        for (Filter *f : *list)
            if (strcmp(f->name(), name) == 0)
                return f;
    return nullptr;
}

int Filterset::mark_for_transfer(std::vector<Filter *> &list, const char *name)
{
    for (Filter *f : list)
        if (name && strcmp(f->name(), name) == 0) {
            f->marked = 1;
            return 1;
        }
    return 0;
}

void Filterset::transfer(std::vector<Filter *> &from, std::vector<Filter *> &to, const char *verb)
{
    // Moved filters go to the end of the other list and the rest keep their order. With a, b and c
    // in from, b marked, and d in to, from ends as a, c and to as d, b.
    std::vector<Filter *> kept;
    for (Filter *f : from) {
        if (!f->marked) {
            kept.push_back(f);
            continue;
        }
        if (reporting) {
            Mdesc *c = current_call;
            int d = direction ? 1 : 0;
            const char *fn = c && c->function ? c->function->um_name().c_str() : "";
            InfoEvent::create(0, rt_text(MM_FilterAddRemoveMessage), f->name(), verb ? verb : "", call_words_[d],
                              class_of(c ? c->source : nullptr), arrows_[d], class_of(c ? c->target : nullptr), fn);
        }
        // Clearing the mark stops the next transfer from moving the filter straight back. The
        // match count starts again from 0 with each move.
        f->marked = 0;
        f->matches = 0;
        to.push_back(f);
    }
    from.swap(kept);
}

void Filterset::post_process()
{
    // Additions go before removals, so a filter just added joins the active list unmarked and the
    // second pass leaves it there.
    transfer(inactive_, active_, "added");
    transfer(active_, inactive_, "removed");
}

void Filterset::process(Mdesc *call, MessageAction *action)
{
    // Both fields are set before any action runs, because post_process() reads them and they may
    // still describe an earlier call's return.
    direction = 0;
    current_call = call;
    // Actions only mark filters, so the active list keeps its members and
    // order until every active filter has been tried. The walk goes over a
    // copy all the same, so that nothing an action does can move it.
    std::vector<Filter *> tried = active_;
    // A filter added during this walk is first tried on the next call, and one marked for removal
    // is still tried on this one.
    for (Filter *f : tried)
        f->process_in(this, call, action);
    post_process();
}

// Answers 0 when any filter of the set has this name, including f itself once it has been
// appended. A null filter counts as unique.
int Filterset::unique_filter(const Filter *f) const { return f && lookup(f->name()) ? 0 : 1; }

int Filterset::unique_ifilter(const char *name) const
{
    for (const std::string &n : initial_)
        if (name && n == name)
            return 0;
    return 1;
}

int Filterset::reformat(std::vector<Filter *> &list, char *error, size_t room)
{
    for (Filter *f : list)
        if (!f->reformat(this, error, room))
            return 0;
    // The initial names are checked whichever list was passed in, against both lists of the set.
    for (const std::string &n : initial_)
        if (!lookup(n.c_str())) {
            snprintf(error, room, "initial filter %s not specified", n.c_str());
            return 0;
        }
    return 1;
}

void Filterset::store_error(const char *text)
{
    // Without a controller or a reply packet, the error text is dropped silently.
    if (!control || !xdp)
        return;
    // The text is an argument, never a format: a filter named "%s" stays
    // a name.
    GString format("%1#s");
    memset(xdp->payload, 0, 4096);
    control->error(&format, text);
}

void Filterset::print() const
{
    printf("\nFilterset:");
    printf("\nInactive:");
    for (const Filter *f : inactive_)
        f->print();
    printf("\nActive:");
    for (const Filter *f : active_)
        f->print();
}

void drop_outfiltersets(const Filterset *owner)
{
    auto drop = [owner](Message_stack *stack) {
        if (!stack)
            return;
        for (int i = 0; i < stack->depth(); i++) {
            Mdesc *m = stack->value(i);
            OutFilterset *outs = m ? m->outfiltersets : nullptr;
            // The owner is only compared, never followed. Out sets made by another filter set stay
            // on their calls.
            if (outs && outs->owner == owner) {
                delete outs;
                // Set to null so that the call's return does not find a deleted set. It also makes
                // a second pass over the same stack harmless, should messages be one of the
                // threads' stacks.
                m->outfiltersets = nullptr;
            }
        }
    };
    if (threads)
        threads->each([&](Thread *t) { drop(t->stack); });
    drop(messages);
}

// ---- the monitor's use of its set in force ----

void Mon::process_filters(Mdesc *call, MessageAction *action)
{
    // With no set in force the call and its action stay untouched, but the check for a filter
    // change still runs, and only after the current set has finished with the call.
    if (active)
        active->process(call, action);
    check_filter_change();
}
