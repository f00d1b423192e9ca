/*
 * Keeps the list of messages behind the source, destination and message panes, together with the
 * window of it that is on screen. build_query_for_view narrows the engine's messages to threads, a
 * cluster or an object, fetch_messages reads the counts and one window of that query, and
 * fill_display turns the result into entries, with placeholders of id -1 around it. The panes hold
 * rows of the window, where row = index - first_line. An entry has to be created before its rows
 * are appended, because the panes decide about trimming by no_of_lines. Stack views run no query
 * and keep the message in the entry itself.
 */
#include "navmessages/msglist.h"

#include "clausetext.h"

#include <appdb/appdb.h>
#include <appdb/apthread.h>
#include <link/tid.h>
#include <model/apdthrd.h>
#include <navbase/fault.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::string hex_id(long long id)
{
    char text[64];
    tidtostr(text, id, 16);
    return text;
}

}  // namespace

// The slider length is the visible share of the list in whole percent: 200 lines with 50 viewable
// give percent 25 and 201 * 25 / 100 = 50. An empty list yields 0 of 0, which is turned into 100
// of 100, a slider that fills its bar.
SliderValues slider_values(int no_of_lines, int viewable_lines)
{
    SliderValues v;
    int n, percent;
    if (no_of_lines <= 0 || viewable_lines >= no_of_lines) {
        n = std::max(no_of_lines, 0);
        percent = 100;
    } else {
        n = no_of_lines + 1;
        percent = std::max(viewable_lines, 0) * 100 / no_of_lines;
    }
    v.maximum = std::max(no_of_lines, 0);
    v.slider_size = n * percent / 100;
    if (v.maximum == 0 && v.slider_size == 0)
        v.maximum = v.slider_size = 100;
    // A slider of no length is no slider at all for the toolkit.
    if (v.slider_size < 1)
        v.slider_size = 1;
    // While all lines fit, the toolkit gets a range of 1 and a page step of 1, so there is nothing
    // to scroll.
    v.kit_maximum = no_of_lines > viewable_lines ? no_of_lines : 1;
    v.line_increment = 1;
    v.page_increment = no_of_lines <= viewable_lines ? 1 : std::max(viewable_lines, 1);
    return v;
}

MsgList::MsgList(MsgEngine *engine, int kind) : engineD(engine), kindD(kind)
{
}

MsgList::~MsgList() = default;

// The panes are borrowed, and a view may lack some of them: put_lines, remove and clear test each
// one for null.
void MsgList::set_panes(ObjListRows *source, ObjListRows *dest, ObjListRows *message)
{
    sourceD = source;
    destD = dest;
    messageD = message;
}

// ---------------------------------------------------------------- the query

std::optional<std::string> MsgList::threads_to_show()
{
    // No list means no filter: build_query_for_view then leaves query_id at 0, which stands for
    // the engine's whole message list.
    if (!ApplicationThread::thread_support())
        return std::nullopt;
    if (multipleD && threadD)
        return "[" + hex_id(threadD->thread().id()) + ",];";
    std::vector<ApplicationThread *> threads = engineD->threads();
    if (threads.empty())
        return std::nullopt;
    // With two chosen threads of ids 1a and 2b the text becomes "[1a,2b,];". If none is chosen it
    // is "[];", which still makes a query, unlike nullopt.
    std::string list = "[";
    bool all = true;
    for (ApplicationThread *t : threads) {
        if (t->msgview_setting())
            list += hex_id(t->thread().id()) + ",";
        else
            all = false;
    }
    if (all)
        return std::nullopt;
    return list + "];";
}

// A message whose thread the engine does not know counts as not shown.
int MsgList::show_this_thread(Sp<ApdMessage> msg)
{
    ApplicationThread *t = engineD->thread_of(msg);
    return t ? t->msgview_setting() : 0;
}

void MsgList::build_query_for_view()
{
    // An existing query is kept, which lets addreturn and add_data call this for each message. A
    // changed filter takes effect only after destroy_query_for_view has reset query_id.
    if (query_id != 0 || stack_view())
        return;
    std::string clause;
    if (thread_view()) {
        std::optional<std::string> list = threads_to_show();
        if (!list)
            return;
        clause = taken(ApplicationDatabase::BuildQueryThreads(list->c_str()));
    } else if (cluster_view()) {
        clause = std::string(from_clusterD ? "from_cluster" : "to_cluster") + ";==;" + hex_id(clusterD.id()) + ";";
    } else {
        clause = "object;==;" + hex_id(objectD.id()) + ";";
    }
    query_id = engineD->query_create(clause);
}

void MsgList::destroy_query_for_view()
{
    if (query_id == 0)
        return;
    engineD->query_destroy(query_id);
    query_id = 0;
}

// Positions in a query run from query_last - query_count + 1 to query_last, both ends included. A
// start of 0 asks for the newest window, and a non-zero fit moves a start near the end back so
// that the window is filled. The counts are stored in the view, where fill_display needs them
// afterwards.
std::vector<Sp<ApdMessage>> MsgList::fetch_messages(int start, int fit)
{
    engineD->query_counts(query_id, &query_count, &query_last);
    if (query_id == 0)
        engineD->set_totals(query_count, query_last);
    else if (!fit)
        engineD->refresh_totals();
    if (fit) {
        if (query_count > viewable_lines) {
            if (start > query_count - viewable_lines)
                start = query_count - viewable_lines + 1;
        } else {
            start = 1;
        }
    }
    if (query_count == 0)
        return {};
    // With query_last 100 and 20 viewable lines this gives 81, so the window is 81 to 100.
    if (start == 0)
        start = std::max(1, query_last - viewable_lines + 1);
    // With 30 messages ending at 100 the oldest position is 71, and smaller starts are raised to
    // it.
    if (start <= query_last - query_count)
        start = query_last - query_count + 1;
    if (start > query_last)
        start = query_last;
    int end = std::min(start + viewable_lines - 1, query_last);
    if (end <= 0 || viewable_lines <= 0)
        return {};
    return engineD->fetch(query_id, start, end);
}

// ---------------------------------------------------------------- entries

void MsgList::create_mdisplobject(int arriving)
{
    // Makes a placeholder: id -1 marks an entry whose message has not been fetched, and messageAt
    // fills it in on demand.
    if (arriving) {
        // A full window moves down by one for an arriving message. The test runs before
        // no_of_lines grows and so agrees with trim_for, which sees the new count and drops the
        // top row when it exceeds viewable_lines.
        if (no_of_lines >= viewable_lines)
            ++first_line;
        ++query_count;
        ++query_last;
    }
    entriesD.emplace_back(-1, no_of_lines++, kStateUnknown);
}

void MsgList::create_mdisplobject(Sp<ApdMessage> msg, int arriving, int state)
{
    if (arriving) {
        if (no_of_lines >= viewable_lines)
            ++first_line;
        ++query_count;
        ++query_last;
    }
    MDisplObject e(msg.id(), no_of_lines++, state);
    // Only stack entries hold on to their message. Other views find theirs again by id, so a
    // duplicate id is reported, but the entry is still added and the index then points to the
    // newer one.
    if (stack_view())
        e.set_message(msg);
    else if (by_idD.count(msg.id()))
        report_fault("msgview", __LINE__, "Add but there already %lx %lx %d", (unsigned long)by_idD[msg.id()],
                     (unsigned long)msg.id(), e.index());
    entriesD.push_back(e);
    if (!stack_view())
        index_id(&entriesD.back());
}

// Messages of threads that are switched off leave no entry and no row. The replay menu is disabled
// while a replay view is open and enabled only in a live view that is not a stack.
void MsgList::add(Sp<ApdMessage> msg, int arriving, int state)
{
    if (!stack_view() && !show_this_thread(msg))
        return;
    create_mdisplobject(msg, arriving, state);
    append(msg, arriving);
    if (replay_view_open())
        enable_replay_menu(0);
    else if (!stack_view() && live)
        enable_replay_menu(1);
}

void MsgList::addreturn(Sp<ApdMessage> msg, int arriving)
{
    if (!stack_view() && !show_this_thread(msg))
        return;
    build_query_for_view();
    create_mdisplobject(msg, arriving, kStateUnknown);
    append(msg, arriving);
}

void MsgList::add_data(Sp<ApdMessage> msg, int arriving)
{
    build_query_for_view();
    create_mdisplobject(msg, arriving, kStateUnknown);
    append(msg, arriving);
}

void MsgList::add_adhoc(Sp<ApdMessage> msg, int arriving)
{
    add_data(msg, arriving);
}

void MsgList::insert(Sp<ApdMessage> msg, int line)
{
    if (msg.type() == -1) {
        report_fault("msgview", __LINE__, "Type is APD_NONE at %d", line);
        return;
    }
    int kind = msg->kind();
    if (kind != 0 && kind != 2 && kind != 3 && kind != 4) {
        report_fault("msgview", __LINE__, "Invalid APD %d", int(msg.type()));
        return;
    }
    // The collapse state is settled before the row is built, since call_row turns it into the '-'
    // or '+' in the text.
    if (kind == 0 && messageD)
        if (MDisplObject *e = mdisplobjectFor(msg.id()); e && e->unknown_collapsable_or_expandable(no_of_lines))
            set_collapse_expand_flag(e->index(), e->index());
    put_lines(msg, kind, false, line);
}

void MsgList::append(Sp<ApdMessage> msg, int arriving)
{
    if (msg.type() == -1) {
        report_fault("msgview", __LINE__, "Type is APD_NONE");
        return;
    }
    int kind = msg->kind();
    if (kind != 0 && kind != 2 && kind != 3 && kind != 4) {
        report_fault("msgview", __LINE__, "Invalid APD %d", int(msg.type()));
        return;
    }
    if (kind == 0 && !arriving)
        if (MDisplObject *e = mdisplobjectFor(msg.id()); e && e->unknown_collapsable_or_expandable(no_of_lines))
            set_collapse_expand_flag(e->index(), e->index());
    put_lines(msg, kind, true, arriving);
}

// line_or_trim has two meanings: the trim flag when at_end is set, otherwise the row to insert at.
// Every pane present gets one row per message, so that the same row number means the same message
// in all of them.
void MsgList::put_lines(Sp<ApdMessage> msg, int kind, bool at_end, int line_or_trim)
{
    // The message pane first, then the sender and receiver panes (blank
    // for data and ad hoc messages).
    if (messageD) {
        if (at_end)
            messageD->append(msg, line_or_trim);
        else
            messageD->insert(msg, line_or_trim);
    }
    // The first pane of the loop shows the sender (1), the second the receiver (0).
    int which = 1;
    for (ObjListRows *p : {sourceD, destD}) {
        if (p && (kind == 0 || kind == 2)) {
            if (at_end)
                p->append_object(msg, which, line_or_trim);
            else
                p->insert_object(msg, which, line_or_trim);
        } else if (p) {
            if (at_end)
                p->append(SpaceString, line_or_trim);
            else
                p->insert(SpaceString, line_or_trim);
        }
        which = 0;
    }
}

void MsgList::remove(int line)
{
    for (ObjListRows *p : {messageD, sourceD, destD})
        if (p)
            p->remove(line);
}

void MsgList::index_id(MDisplObject *e)
{
    if (!e || e->id() == -1)
        return;
    by_idD[e->id()] = e->index();
    // The index keeps the entries around the window only: a view that
    // was scrolled through a million messages holds no million ids twice.
    size_t lines = size_t(std::max(viewable_lines, 1));
    if (by_idD.size() > lines * 8 + 256) {
        // With 20 viewable lines the index is thinned once it passes 416 ids. At first_line 1000
        // the band is 40, so indexes 960 to 1059 stay. An id dropped here is still found by the
        // search in mdisplobjectFor.
        int band = int(lines) * 2;
        int low = first_line - band, high = first_line + int(lines) + band;
        for (auto it = by_idD.begin(); it != by_idD.end();) {
            int i = it->second;
            // (the newest two stay: arriving calls settle the one before)
            if ((i < low || i >= high) && i < no_of_lines - 2)
                it = by_idD.erase(it);
            else
                ++it;
        }
    }
}

// Restores the rule that an entry's index equals its position in entriesD.
void MsgList::reindex_from(size_t position)
{
    for (size_t i = position; i < entriesD.size(); ++i)
        entriesD[i].set_index(int(i));
}

void MsgList::deletemsg(long long id)
{
    // Only the entry of that message goes: the engine's oldest message
    // need not be this view's first entry (object, cluster and filtered
    // thread views hold a selection of the messages).
    MDisplObject *e = mdisplobjectFor(id);
    int index = e ? e->index() : unfetched_place_of(id);
    if (index < 0)
        return;
    if (!e) {
        // An entry not fetched yet may stand for it: only when the query
        // now counts fewer messages than the view holds was it this view's.
        int count = 0, last = 0;
        engineD->query_counts(query_id, &count, &last);
        if (count >= no_of_lines)
            return;
    }
    // Row and visibility are worked out before the entry goes, because delete_mdisplobjectAt
    // lowers no_of_lines.
    int row = index - first_line;
    bool shown = row >= 0 && row < viewable_lines && index < no_of_lines;
    if (shown)
        remove(row);
    // The selection follows its entry, which moves up by one after it.
    int chosen = selected ? selected->index() : -1;
    // selected points into entriesD, whose elements shift on erasing, so it is looked up again by
    // index. With entry 7 chosen and 3 deleted, it becomes the entry at 6.
    delete_mdisplobjectAt(index);
    selected = chosen < 0 || chosen == index ? nullptr : mdisplobjectAt(chosen > index ? chosen - 1 : chosen);
    if (index < first_line) {
        --first_line;   // the same messages stay shown
        scroll_pos = std::max(0, scroll_pos - 1);
    } else if (shown) {
        // The window keeps its length: the entry that moved up into its
        // last line is shown.
        int next = first_line + viewable_lines - 1;
        if (next < no_of_lines)
            append(messageAt(next), 0);
    }
}

int MsgList::unfetched_place_of(long long id)
{
    // Ids grow with the entries' positions: the message lies between the
    // last known smaller id and the first known larger one.
    int place = -1;
    // For ids 5, -1, -1, 9 the id 7 gets place 1, the first placeholder of its gap. Id 12 gets -1,
    // since the 9 resets the place and no placeholder follows.
    for (size_t i = 0; i < entriesD.size(); ++i) {
        long long known = entriesD[i].id();
        if (known == -1) {
            if (place < 0)
                place = int(i);
        } else if (known < id) {
            place = -1;
        } else {
            break;
        }
    }
    return place;
}

void MsgList::delete_mdisplobjectAt(int index)
{
    --no_of_lines;
    --query_count;
    --query_last;
    if (index < 0 || size_t(index) >= entriesD.size())
        return;
    // The id has to be read before the entry is erased. The index is compared as well, because
    // with a duplicate id the index may point to another entry, which must stay known.
    auto found = by_idD.find(entriesD[size_t(index)].id());
    if (found != by_idD.end() && found->second == index)
        by_idD.erase(found);
    entriesD.erase(entriesD.begin() + index);
    // Both copies of the position are moved: the index here, the entries themselves in
    // reindex_from.
    for (auto &known : by_idD)
        if (known.second > index)
            --known.second;
    reindex_from(size_t(index));
}

MDisplObject *MsgList::mdisplobjectFor(long long id)
{
    // Every placeholder has id -1, so a search for it would return an arbitrary one.
    if (id == -1)
        return nullptr;
    auto it = by_idD.find(id);
    if (it != by_idD.end())
        return mdisplobjectAt(it->second);
    // Not near the window: the ids of a query grow with the entries'
    // positions, so the search ends at the first larger id (the oldest
    // messages, which the engine deletes first, are found at once).
    for (MDisplObject &e : entriesD) {
        if (e.id() == id) {
            // Remembered, so that the next lookup of this id need not search again, unless
            // index_id thins it out.
            index_id(&e);
            return &e;
        }
        if (e.id() > id)
            break;
    }
    return nullptr;
}

MDisplObject *MsgList::mdisplobjectAt(int index)
{
    return index >= 0 && size_t(index) < entriesD.size() ? &entriesD[size_t(index)] : nullptr;
}

Sp<ApdMessage> MsgList::messageAt(int index)
{
    if (stack_view()) {
        // A stack's entries keep their calls (they are in no query).
        MDisplObject *e = mdisplobjectAt(index);
        return e ? e->message() : Sp<ApdMessage>();
    }
    MDisplObject *e = mdisplobjectAt(index);
    if (!e)
        return Sp<ApdMessage>();
    if (e->id() == -1) {
        // Entries count from 0 and query positions from 1, hence index + 1. If the fetch brings
        // nothing, the placeholder stays and a later call tries again.
        std::vector<Sp<ApdMessage>> one = engineD->fetch(query_id, index + 1, index + 1);
        if (one.empty())
            return Sp<ApdMessage>();
        // From now on the message is looked up by id and no longer by position.
        e->set_id(one[0].id());
        index_id(e);
        return one[0];
    }
    index_id(e);   // its line is about to be shown
    return engineD->message_by_id(e->id());
}

Sp<ApdCallMessage> MsgList::selected_message()
{
    if (!selected)
        return Sp<ApdCallMessage>();
    // A selected return line stands for the call it answers.
    Sp<ApdMessage> m = messageAt(selected->index());
    if (m.type() != -1 && m->kind() == 2)
        return m.as<ApdReturnMessage>()->call();
    return m.as<ApdCallMessage>();
}

Sp<ApdObject> MsgList::selected_object()
{
    Sp<ApdCallMessage> call = selected_message();
    return popup_object == 0 ? call->sender() : call->receiver();
}

// Expects a cleared list and the counts left by fetch_messages. first is the number of entries
// before the window: they become placeholders, so that the index of each entry matches its place
// in the query.
void MsgList::fill_display(int first, const std::vector<Sp<ApdMessage>> &messages)
{
    if (first < 0)
        first = 0;
    for (int i = 0; i < first; ++i)
        create_mdisplobject(0);
    first_line = first;
    int n = int(messages.size());
    std::vector<std::string> states;
    if (!stack_view() && n > 0) {
        // The answer holds one string more than there are messages, and the states begin at
        // element 1: for three messages four strings are expected, and message 0 uses states[1]. A
        // wrong count is reported, and a missing state is taken as unknown.
        states = get_collapse_expand_states(first, first + n - 1);
        if (int(states.size()) != n + 1)
            report_fault("msgview", __LINE__, "No of states = %d, No of messages = %d", int(states.size()), n);
    }
    for (int i = 0; i < n; ++i) {
        Sp<ApdMessage> m = messages[size_t(i)];
        int type = int(m.type());
        switch (type) {
        case 0: {
            int state = size_t(i + 1) < states.size() ? int(strtol(states[size_t(i + 1)].c_str(), nullptr, 10))
                                                      : kStateUnknown;
            add(m, 0, state);
            break;
        }
        case 1:
            add(m, 0, kStateNeither);
            break;
        case 2:
            addreturn(m, 0);
            break;
        case 3:
            add_data(m, 0);
            break;
        case 4:
            add_adhoc(m, 0);
            break;
        default:
            report_fault("msgview", __LINE__, "No such APD type %d at %d in %d)", type, i, first);
            break;
        }
    }
    // The rest of the query, not fetched yet.
    while (no_of_lines < query_count)
        create_mdisplobject(0);
    // The scroll bar stands where the window starts.
    set_scrollbar_pos(first_line);
    scroll_pos = first_line;
}

void MsgList::clear()
{
    // The query and its counts are left alone, so a window that was already fetched can be filled
    // in afterwards.
    entriesD.clear();
    by_idD.clear();
    // It pointed into the entries just dropped.
    selected = nullptr;
    for (ObjListRows *p : {messageD, sourceD, destD})
        if (p)
            p->clear_rows();
    first_line = scroll_pos = no_of_lines = 0;
    level_limited = 0;
}
