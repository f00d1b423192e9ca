// Collapse and expand states, the level buttons and the rebuild: each
// change is a clause of the view's engine query, after which the list is
// made again from the engine.
#include "navmessages/msglist.h"

#include "clausetext.h"

#include <appdb/appdb.h>
#include <navbase/fault.h>

#include <algorithm>
#include <cstdlib>

// Positions here are zero-based and inclusive, while the engine counts from one. The answer holds
// one more string than there are positions, because the query's id comes first: for 10 to 12 the
// engine is asked for 11 to 13 and four strings are expected. A count that doesn't match is
// reported, yet what came is still returned.
std::vector<std::string> MsgList::get_collapse_expand_states(int from, int to)
{
    std::vector<std::string> states = engine()->collapse_states(query_id, from + 1, to + 1);
    // The id is hexadecimal, unlike the states after it, which set_collapse_expand_flag reads as
    // decimal. An empty answer leaves query_id as it was.
    if (!states.empty())
        query_id = strtoll(states[0].c_str(), nullptr, 16);
    int n = int(states.size()) - 1;
    if (n != to - from + 1)
        report_fault("msgview", __LINE__, "collapse/expand from %d to %d (%d)", from, to, n);
    return states;
}

// The loop runs over the states that came, not over the range asked for, so a short answer leaves
// the remaining entries untouched. With an empty answer n is -1 and nothing is set.
void MsgList::set_collapse_expand_flag(int from, int to)
{
    if (!live)
        return;
    std::vector<std::string> states = get_collapse_expand_states(from, to);
    int n = int(states.size()) - 1;
    for (int i = 0; i < n; ++i) {
        int state = int(strtol(states[size_t(i + 1)].c_str(), nullptr, 10));
        if (MDisplObject *e = mdisplobjectAt(from + i))
            e->set_state(state);
        else
            report_fault("msgview", __LINE__,
                         "mobj not found at %d (no_of_states = %d from = %d to = %d, state = %d)", from + i, n,
                         from, to, state);
    }
}

void MsgList::set_last_collapse_expand_marker()
{
    // The line before the last one: with 10 lines this is position 8, and with fewer than two
    // lines there is none to mark.
    int i = no_of_lines - 2;
    if (i >= 0) {
        Sp<ApdMessage> msg = messageAtPosn(i);
        if (msg.type() == 0) {
            if (MDisplObject *e = mdisplobjectFor(msg.id()); e && e->unknown_collapsable_or_expandable(no_of_lines))
                set_collapse_expand_flag(e->index(), e->index());
            // Only a line inside the window has a row to format again. With first_line 5 and 4
            // viewable lines, position 8 is row 3 and position 9 is skipped.
            if (message_list() && i >= first_line && i < first_line + viewable_lines)
                message_list()->replace(msg, i - first_line);
        }
    }
    if (message_list())
        message_list()->select_row(-1);
}

void MsgList::update_collapse_expand_flags()
{
    // This comes first because the states below are asked for by query_id.
    build_query_for_view();
    int n = 0;
    // Counts the unbroken run of visible lines that have a message. Stopping at the first gap
    // keeps the request to the engine one contiguous range.
    for (int i = first_line; i < first_line + viewable_lines && i <= no_of_lines - 1; ++i, ++n)
        if (messageAtPosn(i).type() == -1)
            break;
    // With n at 0 the range would end before it starts, so the engine isn't asked.
    if (n > 0)
        set_collapse_expand_flag(first_line, first_line + n - 1);
    for (int i = 0; i < n; ++i) {
        Sp<ApdMessage> msg = messageAtPosn(first_line + i);
        if (msg.type() == 0 && message_list())
            message_list()->replace(msg, i);
    }
    if (message_list())
        message_list()->select_row(-1);
}

void MsgList::expand_or_collapse(int chunk)
{
    if (!live || !message_list())
        return;
    int line = message_list()->selected_row();
    if (line < 0)
        return;
    int index = first_line + line;
    selected = mdisplobjectAt(index);
    if (!selected || !engine()->loaded())
        return;
    Sp<ApdMessage> msg = messageAt(index);
    // The type is tested before the message is dereferenced; -1 stands for no message.
    if (msg.type() == -1 || msg->kind() != 0)
        return;
    std::string clause;
    if (selected->state() == kStateExpandable)
        clause = taken(ApplicationDatabase::BuildQueryExpand(index + 1, chunk));
    else if (selected->state() == kStateCollapsible)
        clause = taken(ApplicationDatabase::BuildQueryCollapse(index + 1, chunk ? 0 : 1));
    else
        return;
    query_id = engine()->query_modify(query_id, clause);
    // An id of 0 means there is no query to fetch from, so the list on screen isn't rebuilt.
    if (query_id != 0) {
        recreate();
        // Set after the rebuild, since recreate() puts back the value that level_limited had on
        // entry.
        level_limited = 1;
    }
}

void MsgList::pressNum(int level)
{
    if (!engine()->loaded() || !live || query_last < 1)
        return;
    query_id = engine()->query_modify(query_id, taken(ApplicationDatabase::BuildQueryLevelEquals(level)));
    if (query_id != 0) {
        recreate();
        // Level 0, which pressAll() uses, ends the limit; any other level turns it on.
        level_limited = level != 0;
    }
}

void MsgList::pressAll()
{
    pressNum(0);
}

void MsgList::limit_messages()
{
    if (!live)
        return;
    // The query is made again before the rebuild fetches: a view of some
    // threads, objects or a cluster never fills its list from all messages.
    destroy_query_for_view();
    build_query_for_view();
    recreate();
}

void MsgList::redraw_for_threads()
{
    if (!live)
        return;
    std::optional<std::string> list = threads_to_show();
    // Without a thread list the clause is built from a null pointer, not from an empty string.
    query_id = engine()->query_modify(query_id, taken(ApplicationDatabase::BuildQueryThreads(list ? list->c_str() : nullptr)));
    if (query_id != 0)
        recreate();
}

void MsgList::recreate()
{
    if (!engine()->loaded())
        return;
    // The top position is taken before clear() so that the rebuilt list can open at the same
    // place.
    int t = first_line;
    laying_out = 0;
    hide_panes();
    // Carried across clear(), so a rebuild for another reason, such as new options, doesn't lose
    // the fact that a level limit is in force.
    int keep_limited = level_limited;
    clear();
    level_limited = keep_limited;
    std::vector<Sp<ApdMessage>> msgs = fetch_messages(t + 1, 1);
    if (!msgs.empty()) {
        // A changed query may hold fewer messages than before, so the start is pulled back to keep
        // the window full: with t at 90, 100 messages and 20 viewable lines, it becomes 80.
        int start = std::min(t, query_count - viewable_lines);
        fill_display(start, msgs);
    }
    changeScroll();
    set_scrollbar_pos(first_line);
    scroll_pos = first_line;
    show_panes();
}

void MsgList::apply_options(const msgmode &mode)
{
    // Stored before the check for a message list, so the choice is kept even when there is nothing
    // to format yet.
    msg_options = mode;
    if (!message_list())
        return;
    message_list()->reconfigure(mode);
    if (message_list()->row_count() == 0)
        return;
    if (stack_view()) {
        // A stack's lines are its own: formatted again in place.
        for (int row = 0; row < message_list()->row_count(); ++row)
            message_list()->replace(messageAtPosn(first_line + row), row);
        message_list()->select_row(-1);
        return;
    }
    recreate();
}
