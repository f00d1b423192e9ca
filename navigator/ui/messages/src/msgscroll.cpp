// The window of entries the panes show and the view's own scroll bar.
#include "navmessages/msglist.h"

#include <algorithm>

// Run this after no_of_lines or viewable_lines changes: it sets the page step and the bar's range
// to match.
void MsgList::changeScroll()
{
    line_increment = 1;
    if (no_of_lines <= viewable_lines) {
        page_increment = 1;
        // The bar goes to 0 first because scrollChanged() ends by copying the bar's position into
        // scroll_pos. With scroll_pos at 3 and 10 rows the difference is -3, so up to three
        // scroll_up() calls bring the first entry back.
        set_scrollbar_pos(0);
        scrollChanged(0);
    } else {
        page_increment = viewable_lines;
    }
    set_scrollbar(slider_values(no_of_lines, viewable_lines));
}

// The distance from scroll_pos, the last position handled, picks the method: with 10 rows, a move
// from 5 to 8 shifts three rows one by one, while 5 to 40 rebuilds the window.
int MsgList::scrollChanged(int pos)
{
    int d = pos - scroll_pos;
    if (d == 0)
        return 1;
    if (d == line_increment) {
        if (first_line < no_of_lines - viewable_lines)
            scroll_down();
    } else if (d == -line_increment) {
        if (first_line > 0)
            scroll_up();
    } else if (std::abs(d) >= viewable_lines) {
        scroll_outwith();
    } else if (d < 0) {
        for (int i = 0; i < -d && first_line > 0; ++i)
            scroll_up();
    } else {
        for (int i = 0; i < d && first_line < no_of_lines - viewable_lines; ++i)
            scroll_down();
    }
    scroll_pos = scrollbar_pos();
    return 1;
}

void MsgList::scroll_up()
{
    --first_line;
    Sp<ApdMessage> msg = messageAtPosn(first_line);
    // With 10 entries, 10 rows and first_line at 3, only seven rows are filled, so nothing has to
    // make way for the new one.
    if (no_of_lines > viewable_lines)
        remove(viewable_lines - 1);
    insert(msg, 0);
}

void MsgList::scroll_down()
{
    // Callers check that an entry exists below the window. From top 4 with 10 rows, the top
    // becomes 5 and entry 14 is appended.
    ++first_line;
    Sp<ApdMessage> msg = messageAtPosn(first_line + viewable_lines - 1);
    remove(0);
    append(msg, 0);
}

void MsgList::scroll_outwith()
{
    int old_top = first_line;
    // The moves stop at the last full window (a position one beyond it
    // stands for the end of the list).
    int pos = std::max(0, std::min(scrollbar_pos(), std::max(0, no_of_lines - viewable_lines)));
    scroll_pos = first_line = pos;
    hide_panes();
    int from = first_line;
    int to = first_line + viewable_lines;
    if (to >= no_of_lines)
        to = no_of_lines - 1;
    bool missing = false;
    for (int i = from; i < to && !missing; ++i)
        if (MDisplObject *e = mdisplobjectAt(i))
            missing = e->id() == -1;
    if (!missing && to >= from)
        if (MDisplObject *e = mdisplobjectAt(to))
            missing = e->id() == -1;
    // An id of -1 marks an entry not fetched yet. Entries count from 0 but fetch() from 1: top 60
    // with 10 rows asks for 61 to 71, the window and one entry more.
    if (missing && !stack_view()) {
        std::vector<Sp<ApdMessage>> msgs = engine()->fetch(query_id, from + 1, to + 1);
        for (size_t i = 0; i < msgs.size(); ++i)
            if (MDisplObject *e = mdisplobjectAt(from + int(i)); e && e->id() == -1) {
                e->set_id(msgs[i].id());
                index_id(e);
            }
        set_collapse_expand_flag(from, to);
    }
    for (int i = old_top; i < old_top + viewable_lines && i < no_of_lines; ++i)
        remove(0);
    for (int i = first_line; i < first_line + viewable_lines && i < no_of_lines; ++i)
        append(messageAtPosn(i), 0);
    show_panes();
}

void MsgList::scroll_in_or_out(int lines, int top)
{
    if (!message_list())
        return;
    if (no_of_lines == 0) {
        viewable_lines = lines;
        return;
    }
    if (viewable_lines == lines)
        return;
    // The top is drawn back until the window is full: 30 entries, top 25 and 10 rows give 20.
    int t = top;
    while (t > 0 && t + lines > no_of_lines)
        --t;
    hide_panes();
    // The rows are made again: each pane's selected line is kept by its
    // entry.
    ObjListRows *panes[] = {message_list(), source_list(), dest_list()};
    // Rows become entry indexes here, while first_line still has its old value.
    int chosen[3];
    for (int k = 0; k < 3; ++k)
        chosen[k] = panes[k] && panes[k]->selected_row() >= 0 ? first_line + panes[k]->selected_row() : -1;
    set_scrollbar_pos(t);
    scroll_pos = scrollbar_pos();
    first_line = t;
    for (ObjListRows *p : panes)
        if (p)
            p->clear_rows();
    viewable_lines = lines;
    for (int i = first_line; i < first_line + lines && i < no_of_lines; ++i)
        append(messageAtPosn(i), 0);
    for (int k = 0; k < 3; ++k)
        if (panes[k] && chosen[k] >= first_line && chosen[k] < first_line + lines)
            panes[k]->select_row(chosen[k] - first_line);
    show_panes();
    changeScroll();
}

void MsgList::scroll_to_position(int pos)
{
    // The bar moves first because scroll_outwith() takes its position from the bar, not from pos.
    set_scrollbar_pos(pos);
    scrollChanged(pos);
}

void MsgList::scroll_to_bottom()
{
    if (no_of_lines > viewable_lines)
        scroll_to_position(no_of_lines - viewable_lines + 1);
}

void MsgList::set_to_top()
{
    if (live)
        set_scrollbar(slider_values(no_of_lines, viewable_lines));
    set_scrollbar_pos(0);
}

// Moves the bar alone: rows, first_line and scroll_pos stay as they are. The range is worked out
// again only while the view is live.
void MsgList::set_to_bottom()
{
    if (live)
        set_scrollbar(slider_values(no_of_lines, viewable_lines));
    if (no_of_lines > viewable_lines)
        set_scrollbar_pos(no_of_lines - viewable_lines + 1);
}

void MsgList::select_line(int line)
{
    hide_panes();
    for (ObjListRows *p : {message_list(), source_list(), dest_list()})
        if (p)
            p->select_row(line);
    show_panes();
}

void MsgList::deselectallitems(ObjListRows *keep)
{
    for (ObjListRows *p : {source_list(), dest_list(), message_list()})
        if (p && p != keep)
            p->select_row(-1);
}
