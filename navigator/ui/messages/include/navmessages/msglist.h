// The non-window half of a message view (thread, object, cluster or stack
// view): one entry per message of the view's engine query, the window of
// entries the panes show, fetching, adding and deleting messages, the
// scroll arithmetic, collapse and expand, levels, the rebuild, the search
// and writing the list to a file. The window (MsgView) derives from it,
// owns the panes and the scroll bar, and answers the hooks at the end.
#pragma once

#include "navmessages/msgengine.h"
#include "navmessages/msgentry.h"
#include "navmessages/msgmode.h"
#include "navmessages/msgrows.h"

#include <model/apdclust.h>
#include <model/apdobj.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class ApplicationThread;

enum MsgViewKind : int { kThreadView = 0, kObjectView = 1, kClusterView = 2, kStackView = 3 };

// The scroll bar for a list: the Motif maximum and slider size, and the
// kit's maximum and increments. Never divides by zero: no entries give 100
// and 100; no more entries than lines give a slider as long as the list.
struct SliderValues {
    int maximum = 100;
    int slider_size = 100;
    int kit_maximum = 1;
    int line_increment = 1;
    int page_increment = 1;
};
SliderValues slider_values(int no_of_lines, int viewable_lines);

// What the search answered and what the view did with it.
enum FindOutcome : int {
    kFindNothing = 0,     // no search was sent (no text, or the request failed)
    kFindShown = 1,       // the match is selected on screen
    kFindAskWrap = 2,     // no match below: ask whether to go on from the top
    kFindNotPresent = 3,  // the text is nowhere
};

class MsgList {
public:
    MsgList(MsgEngine *engine, int kind);
    virtual ~MsgList();
    MsgList(const MsgList &) = delete;
    MsgList &operator=(const MsgList &) = delete;

    // ---- what the view shows ----
    int kind() const { return kindD; }
    bool thread_view() const { return kindD == kThreadView; }
    bool stack_view() const { return kindD == kStackView; }
    bool cluster_view() const { return kindD == kClusterView; }
    void set_thread(ApplicationThread *thread) { threadD = thread; }
    ApplicationThread *thread() const { return threadD; }
    void set_object(Sp<ApdObject> object) { objectD = object; }
    Sp<ApdObject> &object() { return objectD; }
    void set_cluster(Sp<ApdCluster> cluster, int from_cluster)
    {
        clusterD = cluster;
        from_clusterD = from_cluster;
    }
    Sp<ApdCluster> &cluster() { return clusterD; }
    int from_cluster() const { return from_clusterD; }
    // One message view per thread (the profile's MsgView:multiple).
    void set_multiple_msgviews(int on) { multipleD = on; }
    MsgEngine *engine() const { return engineD; }

    // The panes (any may be null; the view keeps them).
    void set_panes(ObjListRows *source, ObjListRows *dest, ObjListRows *message);
    ObjListRows *source_list() const { return sourceD; }
    ObjListRows *dest_list() const { return destD; }
    ObjListRows *message_list() const { return messageD; }

    // ---- counters ----
    int first_line = 0;
    int scroll_pos = 0;
    int no_of_lines = 0;
    int viewable_lines = 0;
    int line_increment = 1;
    int page_increment = 1;
    long long query_id = 0;
    int query_count = 0;
    int query_last = 0;
    int live = 1;            // the traced program is stopped
    int laying_out = 0;
    int level_limited = 0;
    int popup_object = 0;    // object commands: 0 the sender, else the receiver
    MDisplObject *selected = nullptr;
    msgmode msg_options;

    // ---- the engine query ----
    void build_query_for_view();
    void destroy_query_for_view();
    // "[" ids in hexadecimal each with "," "];" of the threads shown, or
    // nothing when every thread is shown (no query needed).
    std::optional<std::string> threads_to_show();
    int show_this_thread(Sp<ApdMessage> msg);
    // One window of the query from message number start (1 is the first);
    // fit: the window ends at the query's end. Empty: nothing to show.
    std::vector<Sp<ApdMessage>> fetch_messages(int start, int fit);

    // ---- entries ----
    void create_mdisplobject(int arriving);
    void create_mdisplobject(Sp<ApdMessage> msg, int arriving, int state);
    void add(Sp<ApdMessage> msg, int arriving, int state);
    void addreturn(Sp<ApdMessage> msg, int arriving);
    void add_data(Sp<ApdMessage> msg, int arriving);
    void add_adhoc(Sp<ApdMessage> msg, int arriving);
    void insert(Sp<ApdMessage> msg, int line);
    void append(Sp<ApdMessage> msg, int arriving);
    void remove(int line);
    // The message `id` left the query: its entry goes (and its line, when
    // shown); a message the view does not hold changes nothing. A message
    // whose entry is not fetched yet is matched by position and confirmed
    // by the query's count from the engine.
    void deletemsg(long long id);
    // Removes the entry; those after it move up by one (their indexes too).
    void delete_mdisplobjectAt(int index);
    MDisplObject *mdisplobjectFor(long long id);
    MDisplObject *mdisplobjectAt(int index);
    // The message of entry index (fetched by position when its id is not
    // known yet).
    Sp<ApdMessage> messageAt(int index);
    Sp<ApdMessage> messageAtPosn(int index) { return messageAt(index); }
    // The selected entry's call (a return's call), its sender or receiver.
    Sp<ApdCallMessage> selected_message();
    Sp<ApdObject> selected_object();
    // Entries without ids before first, the window's messages with the
    // engine's states, first_line = first.
    void fill_display(int first, const std::vector<Sp<ApdMessage>> &messages);
    // Entries, panes and counters emptied.
    void clear();

    // ---- scrolling ----
    void changeScroll();
    int scrollChanged(int pos);
    void scroll_up();
    void scroll_down();
    void scroll_outwith();
    // A new number of lines; top is the top line before the change.
    void scroll_in_or_out(int lines, int top);
    void scroll_to_position(int pos);
    void scroll_to_top() { scroll_to_position(0); }
    void scroll_to_bottom();
    void set_to_top();
    void set_to_bottom();
    void select_line(int line);
    void deselectallitems(ObjListRows *keep = nullptr);

    // ---- collapse, expand, levels, rebuild ----
    std::vector<std::string> get_collapse_expand_states(int from, int to);
    void set_collapse_expand_flag(int from, int to);
    void set_last_collapse_expand_marker();
    void update_collapse_expand_flags();
    // On the message pane's selected line; chunk 0 is a double click.
    void expand_or_collapse(int chunk);
    void pressNum(int level);
    void pressAll();
    void limit_messages();
    void redraw_for_threads();
    void recreate();

    // ---- line options ----
    // New options from the options dialog: kept, handed to the message
    // pane, and every line formatted again when the pane holds any.
    void apply_options(const msgmode &mode);

    // ---- find ----
    // Picks the pane to search from the panes' selections (first_find:
    // the Find command, which selects line 0 of the message pane when no
    // pane was ever chosen); false when there is none (Repeat find then
    // warns that there is no pane to search).
    bool choose_find_list(bool first_find);
    ObjListRows *find_list() const { return find_listD; }
    void set_find_text(const std::string &text) { find_textD = text; has_find_textD = true; }
    // The first search includes the selected line, later ones start below.
    FindOutcome find_string(const std::string &text);
    FindOutcome repeat_find_string(const std::string &text);
    FindOutcome repeat_find(int start);
    FindOutcome goto_found(int found, int flag);
    int find_case = 0;
    int find_whole = 0;

    // ---- write to file ----
    // The rows as the panes show them, one per message from entry 0: a
    // 16-column sender, "  ---->  ", a 16-column receiver, the message row.
    std::vector<std::string> text_lines();
    // The same lines handed over one at a time (false from take stops).
    void each_text_line(const std::function<bool(const std::string &)> &take);
    // The file's first line: the title of the view's kind with the
    // application's name, the object's or cluster's name and the time
    // (`when` as ctime writes it). full_stack: a stack view showing the
    // whole stack. Empty without an application (nothing is written then
    // but the empty header).
    std::string print_header(const char *appname, const std::string &when, bool full_stack = false);
    // Writes header, a newline and text_lines() into path with mode "w"
    // or "a" ("+b" added); false with *error set when the open or any
    // write fails (a partial file is never reported as written).
    bool write_to_file(const std::string &path, bool append, const std::string &header, std::string *error);

    // ---- the window's part ----
    virtual void hide_panes() {}
    virtual void show_panes() {}
    // The scroll bar: its position, and new values (notifications off).
    virtual int scrollbar_pos() { return bar_posD; }
    virtual void set_scrollbar_pos(int pos) { bar_posD = pos; }
    virtual void set_scrollbar(const SliderValues &) {}
    // Every Replay menu item on (1) or off (0).
    virtual void enable_replay_menu(int) {}
    // A replay window is open (the replay manager's).
    virtual bool replay_view_open() { return false; }

protected:
    // Makes an entry's id findable (mdisplobjectFor) once it is known.
    void index_id(MDisplObject *e);

private:
    void reindex_from(size_t position);
    // The first unfetched entry where message `id` would lie; -1 if none.
    int unfetched_place_of(long long id);
    void put_lines(Sp<ApdMessage> msg, int kind, bool at_end, int line_or_trim);
    int bar_posD = 0;
    MsgEngine *engineD;
    int kindD;
    ApplicationThread *threadD = nullptr;
    Sp<ApdObject> objectD;
    Sp<ApdCluster> clusterD;
    int from_clusterD = 0;
    int multipleD = 0;
    ObjListRows *sourceD = nullptr, *destD = nullptr, *messageD = nullptr;
    // The entries by value (a view of a million messages holds a million
    // of them); the fetched ones also by id, to their index.
    std::deque<MDisplObject> entriesD;
    std::unordered_map<long long, int> by_idD;
    ObjListRows *find_listD = nullptr;
    std::string find_textD;
    bool has_find_textD = false;
};
