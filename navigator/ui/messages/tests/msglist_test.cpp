// The list model on a run held in memory: fetch windows, the scroll
// arithmetic, live messages, deletion, the query and thread clauses,
// collapse, expand and levels, the search with wrap-around and the text
// written to a file.
#include "memengine.h"

#include <model/apdclust.h>
#include <navbase/gtables.h>
#include <navbase/language.h>

#include <celvane/testsupport.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

using namespace msgtest;

namespace {

// A thread view over a run of n calls of one thread, objects a and b.
struct View {
    Run run;
    MemoryEngine engine{run};
    MsgList view{&engine, kThreadView};
    TextRows message{&view, kMessagePane}, source{&view, kSourcePane}, dest{&view, kDestinationPane};
    Sp<ApdThread> t1 = run.thread("t1", 0x11);
    Sp<ApdObject> a = run.object("a", 0x601), b = run.object("b", 0x602);

    explicit View(int n, int lines = 4, bool side_panes = true)
    {
        for (int i = 0; i < n; ++i)
            run.call(t1, 0, a, b, ("f" + std::to_string(i + 1)).c_str());
        view.set_panes(side_panes ? &source : nullptr, side_panes ? &dest : nullptr, &message);
        view.viewable_lines = lines;
        ApplicationThread::set_show_thread_specifier(0);
    }
    // The view as it opens: the last page fetched, placeholders before it.
    void open()
    {
        std::vector<Sp<ApdMessage>> msgs = view.fetch_messages(0, 0);
        view.fill_display(view.query_count - view.viewable_lines, msgs);
        view.changeScroll();
        engine.take();
    }
    std::string shown() const
    {
        std::string s;
        for (auto &t : message.texts())
            s += (s.empty() ? "" : "|") + t;
        return s;
    }
};

TEST(MessageList, FetchWindows)
{
    struct Case {
        int messages, first_number, lines, start, fit;
        const char *fetch;   // the request, or "" for none
    } cases[] = {
        {10, 1, 4, 0, 0, "fetch 7 10"},    // 0: the last page
        {10, 1, 4, 3, 0, "fetch 3 6"},
        {10, 1, 4, 9, 0, "fetch 9 10"},    // the end lowered to the last message
        {10, 1, 4, 20, 0, "fetch 10 10"},  // beyond the last: the last
        {10, 1, 4, 9, 1, "fetch 7 10"},    // fit: the window ends at the query's end
        {3, 1, 4, 2, 1, "fetch 1 3"},      // fit, fewer than a page: from the first
        {10, 6, 4, 2, 0, "fetch 6 9"},     // messages 1-5 deleted: from the oldest kept
        {0, 1, 4, 0, 0, ""},               // an empty query: nothing asked
        {5, 1, 0, 1, 0, ""},               // no lines: nothing asked
    };
    for (const Case &c : cases) {
        View v(c.messages, c.lines);
        v.engine.first_number = c.first_number;
        std::vector<Sp<ApdMessage>> got = v.view.fetch_messages(c.start, c.fit);
        std::vector<std::string> asked;
        for (auto &r : v.engine.take())
            if (r.rfind("fetch", 0) == 0)
                asked.push_back(r);
        EXPECT_EQ(asked, c.fetch[0] ? std::vector<std::string>{c.fetch} : std::vector<std::string>{})
            << c.messages << " " << c.start << " " << c.fit;
        EXPECT_EQ(got.empty(), c.fetch[0] == 0);
    }
    // Without a query the counts become the application's totals.
    View v(10);
    v.view.fetch_messages(0, 0);
    EXPECT_EQ(v.engine.totals, (std::pair<int, int>{10, 10}));
}

TEST(MessageList, SliderArithmetic)
{
    struct Case {
        int entries, lines, maximum, slider, kit_maximum, page;
    } cases[] = {
        {10, 4, 10, 4, 10, 4},    // 11 x 40 / 100
        {0, 4, 100, 100, 1, 1},   // empty: no division by zero
        {0, 0, 100, 100, 1, 1},
        {3, 4, 3, 3, 1, 1},       // fewer than a page: the slider is the whole list
        {4, 4, 4, 4, 1, 1},
        {1000, 10, 1000, 10, 1000, 10},
        {7, 0, 7, 1, 7, 1},       // no lines yet: a slider still has a length
    };
    for (const Case &c : cases) {
        SliderValues s = slider_values(c.entries, c.lines);
        EXPECT_EQ(s.maximum, c.maximum) << c.entries << "/" << c.lines;
        EXPECT_EQ(s.slider_size, c.slider) << c.entries << "/" << c.lines;
        EXPECT_EQ(s.kit_maximum, c.kit_maximum) << c.entries << "/" << c.lines;
        EXPECT_EQ(s.page_increment, c.page) << c.entries << "/" << c.lines;
        EXPECT_EQ(s.line_increment, 1);
    }
}

TEST(MessageList, OpenScrollAndJump)
{
    View v(10);
    v.open();
    EXPECT_EQ(v.view.no_of_lines, 10);
    EXPECT_EQ(v.view.first_line, 6);
    EXPECT_EQ(v.shown(), "f7 |f8 |f9 |f10 ");
    EXPECT_EQ(v.source.row_count(), 4);
    // One line up takes one line off the bottom; the missing id is fetched.
    v.view.scroll_to_position(5);
    EXPECT_EQ(v.shown(), "f6 |f7 |f8 |f9 ");
    // (and the state of its call, not known yet, for its marker)
    EXPECT_EQ(v.engine.take(), (std::vector<std::string>{"fetch 6 6", "states 6 6"}));
    // A page or more: one refill, the window's missing ids in one fetch.
    v.view.scroll_to_position(1);
    EXPECT_EQ(v.shown(), "f2 |f3 |f4 |f5 ");
    std::vector<std::string> asked = v.engine.take();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), "fetch 2 6");
    EXPECT_EQ(std::count_if(asked.begin(), asked.end(), [](auto &r) { return r.rfind("fetch", 0) == 0; }), 1);
    // Two lines: line by line.
    v.view.scroll_to_position(3);
    EXPECT_EQ(v.shown(), "f4 |f5 |f6 |f7 ");
    EXPECT_EQ(v.source.texts(), (std::vector<std::string>{"a", "a", "a", "a"}));
    // The bottom: position 7, the last four shown (first line 6).
    v.view.scroll_to_bottom();
    EXPECT_EQ(v.view.scrollbar_pos(), 7);
    EXPECT_EQ(v.view.first_line, 6);
    EXPECT_EQ(v.shown(), "f7 |f8 |f9 |f10 ");
    EXPECT_EQ(v.dest.row_count(), 4);
    // A taller window at the end keeps the panes full.
    v.view.scroll_in_or_out(6, v.view.first_line);
    EXPECT_EQ(v.view.first_line, 4);
    EXPECT_EQ(v.shown(), "f5 |f6 |f7 |f8 |f9 |f10 ");
}

TEST(MessageList, LiveMessagesFollowTheNewest)
{
    View v(0, 3);
    v.open();
    for (int i = 0; i < 5; ++i) {
        Sp<ApdMessage> m = v.run.call(v.t1, 0, v.a, v.b, ("g" + std::to_string(i)).c_str());
        v.view.add(m, 1, kStateUnknown);
        EXPECT_EQ(v.view.first_line, std::max(0, i + 1 - 3)) << i;
    }
    EXPECT_EQ(v.shown(), "g2 |g3 |g4 ");
    EXPECT_EQ(v.source.row_count(), 3);
    EXPECT_EQ(v.view.query_count, 5);
    // A message of a thread whose message views are off is not listed.
    v.run.settings[0]->set_msgview_setting(0);
    v.view.add(v.run.call(v.t1, 0, v.a, v.b, "hidden"), 1, kStateUnknown);
    EXPECT_EQ(v.view.no_of_lines, 5);
}

TEST(MessageList, DeleteRemovesOnlyTheMatchingEntry)
{
    // The first entry is message 1; message 7 is on screen.
    View v(10, 4);
    v.open();
    v.view.scroll_to_position(v.view.first_line);
    v.view.scroll_to_position(5);   // f6..f9 shown
    ASSERT_EQ(v.shown(), "f6 |f7 |f8 |f9 ");
    v.view.messageAt(0);            // entry 0 knows its message
    v.view.deletemsg(7);
    EXPECT_EQ(v.view.no_of_lines, 9);
    EXPECT_EQ(v.view.mdisplobjectAt(0)->id(), 1);   // entry 0 stays
    EXPECT_EQ(v.view.mdisplobjectFor(7), nullptr);
    EXPECT_EQ(v.view.first_line, 5);
    EXPECT_EQ(v.shown(), "f6 |f8 |f9 |f10 ");
    EXPECT_EQ(v.source.row_count(), 4);
    for (int i = 0; i < v.view.no_of_lines; ++i)
        EXPECT_EQ(v.view.mdisplobjectAt(i)->index(), i);
    // A message the view does not hold changes nothing.
    v.view.deletemsg(77);
    EXPECT_EQ(v.view.no_of_lines, 9);
    EXPECT_EQ(v.shown(), "f6 |f8 |f9 |f10 ");
    // A message above the window: the same lines stay shown.
    v.view.deletemsg(1);
    EXPECT_EQ(v.view.first_line, 4);
    EXPECT_EQ(v.view.mdisplobjectAt(v.view.first_line)->id(), 6);
    EXPECT_EQ(v.shown(), "f6 |f8 |f9 |f10 ");
    // Message 3 would lie in entries not fetched yet: it is this view's
    // only when the engine's count for the query has gone down.
    v.view.deletemsg(3);
    EXPECT_EQ(v.view.no_of_lines, 8);
    v.engine.use_selection = true;
    for (int keep : {2, 4, 5, 6, 8, 9, 10})
        v.engine.selection.push_back(v.run.messages[size_t(keep - 1)]);
    v.view.deletemsg(3);
    EXPECT_EQ(v.view.no_of_lines, 7);
    EXPECT_EQ(v.view.first_line, 3);
    EXPECT_EQ(v.shown(), "f6 |f8 |f9 |f10 ");
    v.view.scroll_to_position(0);
    EXPECT_EQ(v.shown(), "f2 |f4 |f5 |f6 ");
}

// A long list scrolled through: entries far from the window are still
// found by id and deleted, and the shown lines stay right.
TEST(MessageList, FarEntriesAfterScrollingThroughALongList)
{
    View v(2000, 4);
    v.open();
    for (int top = 0; top <= 1996; top += 4)
        v.view.scroll_to_position(top);
    ASSERT_EQ(v.shown(), "f1997 |f1998 |f1999 |f2000 ");
    ASSERT_NE(v.view.mdisplobjectFor(3), nullptr);
    EXPECT_EQ(v.view.mdisplobjectFor(3)->index(), 2);
    EXPECT_EQ(v.view.mdisplobjectFor(1500)->index(), 1499);
    EXPECT_EQ(v.view.mdisplobjectFor(2001), nullptr);
    v.view.deletemsg(2);
    v.view.deletemsg(1000);
    EXPECT_EQ(v.view.no_of_lines, 1998);
    EXPECT_EQ(v.view.mdisplobjectFor(1500)->index(), 1497);
    EXPECT_EQ(v.view.mdisplobjectFor(1999)->index(), 1996);
    EXPECT_EQ(v.view.first_line, 1994);
    EXPECT_EQ(v.shown(), "f1997 |f1998 |f1999 |f2000 ");
    v.view.scroll_to_position(0);
    EXPECT_EQ(v.shown(), "f1 |f3 |f4 |f5 ");
}

TEST(MessageList, QueryClausesByViewKind)
{
    View v(2);
    Sp<ApdThread> t2 = v.run.thread("t2", 0x2a);
    // Every thread shown: no query at all.
    v.view.build_query_for_view();
    EXPECT_EQ(v.view.query_id, 0);
    EXPECT_TRUE(v.engine.take().empty());
    // One thread off: the list of those shown.
    v.run.settings[0]->set_msgview_setting(0);
    v.view.build_query_for_view();
    EXPECT_EQ(v.engine.take(), std::vector<std::string>{"create thread;==;[2a,];;"});
    v.view.destroy_query_for_view();
    EXPECT_EQ(v.engine.take(), std::vector<std::string>{"destroy 64"});
    // Every thread off: brackets alone.
    v.run.settings[1]->set_msgview_setting(0);
    v.view.build_query_for_view();
    EXPECT_EQ(v.engine.take(), std::vector<std::string>{"create thread;==;[];;"});
    // One view per thread: that thread's id, whatever the settings.
    MsgList per(&v.engine, kThreadView);
    per.set_multiple_msgviews(1);
    per.set_thread(v.run.settings[1].get());
    per.build_query_for_view();
    EXPECT_EQ(v.engine.take(), std::vector<std::string>{"create thread;==;[2a,];;"});
    // Without thread support: no query.
    ApplicationThread::set_thread_support(0);
    MsgList none(&v.engine, kThreadView);
    none.build_query_for_view();
    EXPECT_TRUE(v.engine.take().empty());
    ApplicationThread::set_thread_support(1);
    // Object and cluster views.
    MsgList obj(&v.engine, kObjectView);
    obj.set_object(v.a);
    obj.build_query_for_view();
    MsgList from(&v.engine, kClusterView), to(&v.engine, kClusterView);
    from.set_cluster(Sp<ApdCluster>(0xc1, 16), 1);
    to.set_cluster(Sp<ApdCluster>(0xc1, 16), 0);
    from.build_query_for_view();
    to.build_query_for_view();
    EXPECT_EQ(v.engine.take(), (std::vector<std::string>{"create object;==;601;", "create from_cluster;==;c1;",
                                                         "create to_cluster;==;c1;"}));
    // The list grows with the threads: no buffer of a fixed size.
    for (int i = 0; i < 40; ++i)
        v.run.thread("x", 0x7fffff00 + i);
    MsgList many(&v.engine, kThreadView);
    std::optional<std::string> list = many.threads_to_show();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 1 + 40 * 9 + 2u);
    EXPECT_EQ(list->substr(0, 10), "[7fffff00,");
    EXPECT_EQ(list->substr(list->size() - 11), "7fffff27,];");
}

TEST(MessageList, CollapseExpandAndLevelClauses)
{
    View v(6, 4);
    v.engine.states = {{3, 3}, {4, 2}};   // message 3 expandable, 4 collapsible
    v.open();
    v.view.query_id = 0x40;
    v.view.query_last = 6;
    // Opening asked the states of the window: positions 3..6.
    EXPECT_EQ(v.shown(), "+f3 |-f4 |f5 |f6 ");
    struct Case {
        int row, chunk;
        const char *request;   // "" when nothing is sent
    } cases[] = {
        {0, 0, "expand;3;0;"},   {0, 1, "expand;3;1;"},   {1, 0, "collapse;4;1;"},
        {1, 1, "collapse;4;0;"}, {2, 0, ""},               {-1, 0, ""},
    };
    for (const Case &c : cases) {
        v.message.select_row(c.row);
        long long before = v.view.query_id;
        v.engine.take();
        v.view.expand_or_collapse(c.chunk);
        std::vector<std::string> asked = v.engine.take();
        if (!c.request[0]) {
            EXPECT_TRUE(asked.empty()) << c.row;
            continue;
        }
        ASSERT_FALSE(asked.empty()) << c.row;
        EXPECT_EQ(asked.front(), "modify " + std::to_string(before) + " " + c.request);
        EXPECT_EQ(v.view.level_limited, 1);
        EXPECT_EQ(v.shown(), "+f3 |-f4 |f5 |f6 ");   // rebuilt around the same top line
    }
    v.engine.take();
    std::string id = std::to_string(v.view.query_id);
    v.view.pressNum(3);
    EXPECT_EQ(v.engine.take().front(), "modify " + id + " level;==;3;");
    id = std::to_string(v.view.query_id);
    v.view.pressAll();
    EXPECT_EQ(v.engine.take().front(), "modify " + id + " level;==;all;");
    EXPECT_EQ(v.view.level_limited, 0);
    // A new message limit: the query is made again before the rebuild
    // counts and fetches.
    v.run.settings[0]->set_msgview_setting(0);
    v.run.thread("t2", 0x12);
    v.engine.take();
    long long before = v.view.query_id;
    v.view.limit_messages();
    std::vector<std::string> limited = v.engine.take();
    ASSERT_GE(limited.size(), 3u);
    EXPECT_EQ(limited[0], "destroy " + std::to_string(before));
    EXPECT_EQ(limited[1], "create thread;==;[12,];;");
    EXPECT_EQ(v.view.query_id, v.engine.next_query);
    v.run.settings[0]->set_msgview_setting(1);
    // Nothing while the program runs.
    v.view.live = 0;
    v.message.select_row(0);
    v.view.expand_or_collapse(0);
    v.view.pressNum(2);
    EXPECT_TRUE(v.engine.take().empty());
}

// New options from the dialog reformat every shown line.
TEST(MessageList, NewOptionsReformatTheLines)
{
    View v(0, 4);
    v.run.call(v.t1, 0, v.a, v.b, "push", args({{"int", "n", "5"}}));
    v.run.call(v.t1, 0, v.a, v.b, "pop", args({{"int", "m", "6"}}));
    v.open();
    ASSERT_EQ(v.shown(), "push ( int n 5 )|pop ( int m 6 )");
    msgmode m;
    m.type = 0;
    m.value = 0;
    v.view.apply_options(m);
    EXPECT_EQ(v.shown(), "push ( n )|pop ( m )");
    EXPECT_EQ(v.view.msg_options.type, 0);
    EXPECT_EQ(v.source.texts(), (std::vector<std::string>{"a", "a"}));
    // A stack view's lines are formatted again where they are.
    MsgList stack(&v.engine, kStackView);
    TextRows rows(&stack, kMessagePane);
    stack.set_panes(nullptr, nullptr, &rows);
    stack.viewable_lines = 4;
    for (auto &msg : v.run.messages)
        stack.add(msg, 0, kStateNeither);
    ASSERT_EQ(rows.texts(), (std::vector<std::string>{"push ( int n 5 )", "pop ( int m 6 )"}));
    m = msgmode{};
    m.name = 0;
    stack.apply_options(m);
    EXPECT_EQ(rows.texts(), (std::vector<std::string>{"push ( int 5 )", "pop ( int 6 )"}));
}

TEST(MessageList, StatesAskedByPosition)
{
    View v(12, 5);
    v.open();
    v.engine.states = {{6, 3}, {8, 2}};
    for (int i = 5; i <= 9; ++i)
        v.view.mdisplobjectAt(i)->set_state(kStateUnknown);
    v.view.set_collapse_expand_flag(5, 9);
    EXPECT_EQ(v.engine.take(), std::vector<std::string>{"states 6 10"});
    EXPECT_EQ(v.view.mdisplobjectAt(5)->state(), 3);
    EXPECT_EQ(v.view.mdisplobjectAt(7)->state(), 2);
    EXPECT_EQ(v.view.mdisplobjectAt(9)->state(), 4);
    // A live call while stopped: the one before gets its marker at once.
    v.engine.states = {{12, 2}};
    v.view.mdisplobjectAt(11)->set_state(kStateUnknown);
    v.view.add(v.run.call(v.t1, 1, v.a, v.b, "inner"), 1, kStateUnknown);
    v.view.set_last_collapse_expand_marker();
    EXPECT_EQ(v.message.texts()[3], "-f12 ");
}

std::string last_find(const std::vector<std::string> &asked)
{
    for (auto it = asked.rbegin(); it != asked.rend(); ++it)
        if (it->rfind("find", 0) == 0)
            return *it;
    return "";
}

TEST(MessageList, FindWithWrapAround)
{
    View v(20, 4);
    v.open();
    v.view.msg_options.type = 0;
    // Selections in the destination pane only: it is searched.
    v.dest.select_row(1);
    ASSERT_TRUE(v.view.choose_find_list(true));
    EXPECT_EQ(v.view.find_list(), &v.dest);
    v.engine.find_answers = {{18, 0}};
    EXPECT_EQ(v.view.find_string("f1"), kFindShown);   // from the selected line
    EXPECT_EQ(last_find(v.engine.take()), "find 1;18;2;f1;0;0;1;0;1;");
    EXPECT_EQ(v.message.selected_row(), 1);
    // Repeat: from the line after; a match above moves the window there.
    v.engine.find_answers = {{3, 0}};
    EXPECT_EQ(v.view.repeat_find_string("f1"), kFindShown);
    EXPECT_EQ(last_find(v.engine.take()), "find 1;19;2;f1;0;0;1;0;1;");
    EXPECT_EQ(v.view.first_line, 2);
    EXPECT_EQ(v.message.selected_row(), 0);
    // A match near the end: the last full page.
    v.engine.find_answers = {{20, 0}};
    v.view.repeat_find(5);
    EXPECT_EQ(v.view.first_line, 16);
    EXPECT_EQ(v.message.selected_row(), 3);
    // No match below: ask; going on from the top finds nothing either.
    v.engine.find_answers = {{0, 1}, {0, 0}};
    EXPECT_EQ(v.view.repeat_find(5), kFindAskWrap);
    EXPECT_EQ(v.view.repeat_find(0), kFindNotPresent);
    EXPECT_EQ(last_find(v.engine.take()), "find 1;1;2;f1;0;0;1;0;1;");
    // Two panes selected: the previous pane again; a failed request: nothing.
    v.source.select_row(0);
    v.message.select_row(0);
    v.view.choose_find_list(false);
    EXPECT_EQ(v.view.find_list(), &v.dest);
    EXPECT_EQ(v.view.repeat_find(0), kFindNothing);
    // A view that never searched, with nothing selected: the message pane.
    View w(3);
    w.open();
    EXPECT_FALSE(w.view.choose_find_list(false));
    ASSERT_TRUE(w.view.choose_find_list(true));
    EXPECT_EQ(w.view.find_list(), &w.message);
    EXPECT_EQ(w.message.selected_row(), 0);
}

std::string read_file(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(MessageList, WriteToFileAgainstGolden)
{
    celvane::test::TempDir dir;
    View v(0, 4);
    Sp<ApdObject> stack = v.run.object("stack_object", 0x603);
    Sp<ApdMessage> c = v.run.call(v.t1, 0, v.a, stack, "push", args({{"int", "n", "5"}}));
    v.run.call(v.t1, 1, stack, v.b, "grow");
    v.run.data(v.t1, 1, args({{"int", "size", "10"}}));
    v.run.adhoc(v.t1, 1, "checkpoint");
    v.run.ret(v.t1, 0, c, args({{"int", nullptr, "1"}}));
    v.open();
    ApplicationThread::set_show_thread_specifier(1);
    std::string path = dir.path() + "/view.txt", error;
    v.engine.take();
    ASSERT_TRUE(v.view.write_to_file(path, false, "Messages of demo", &error)) << error;
    EXPECT_EQ(read_file(path), read_file(celvane::test::sourcePath("navigator/ui/messages/tests/golden/three_panes.txt")));
    // The message never fetched came with the others in one request.
    std::vector<std::string> asked = v.engine.take();
    EXPECT_EQ(std::count_if(asked.begin(), asked.end(), [](auto &r) { return r.rfind("fetch", 0) == 0; }), 1);
    EXPECT_EQ(asked.front(), "fetch 1 5");
    // Only the message pane: the message texts alone; appending keeps
    // what was there.
    v.view.set_panes(nullptr, nullptr, &v.message);
    ASSERT_TRUE(v.view.write_to_file(path, true, "Again", &error)) << error;
    EXPECT_EQ(read_file(path), read_file(celvane::test::sourcePath("navigator/ui/messages/tests/golden/three_panes.txt")) + read_file(celvane::test::sourcePath("navigator/ui/messages/tests/golden/message_pane.txt")));
    // A file that cannot be opened or written is reported, never written.
    EXPECT_FALSE(v.view.write_to_file(dir.path() + "/no/such/dir/x.txt", false, "h", &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
    EXPECT_FALSE(v.view.write_to_file("/dev/full", false, "Messages of demo", &error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
}

// The file's first line names the view: the title of its kind with the
// application, the object or cluster, and the time.
TEST(MessageList, PrintHeadersByViewKind)
{
    CreateCurrentLanguage("en", (celvane::test::sourcePath("resource") + "/").c_str(), 0);
    GStringTables *tables = GStringTables::CreateGStringTables();
    ASSERT_TRUE(tables->create_table(0));
    View v(0);
    const std::string when = "Fri Dec 18 14:00:00 2026\n";
    MsgList obj(&v.engine, kObjectView), from(&v.engine, kClusterView), to(&v.engine, kClusterView),
        stack(&v.engine, kStackView);
    obj.set_object(v.a);
    Sp<ApdCluster> shapes = cached<ApdClusters, ApdCluster>(new ApdCluster("shapes", 1, 0xc1));
    from.set_cluster(shapes, 1);
    to.set_cluster(shapes, 0);
    struct Case {
        MsgList *view;
        bool full;
        std::string header;
    } cases[] = {
        {&v.view, false, "Messages of demo, " + when},
        {&obj, false, "Messages of demo to and from a, " + when},
        {&from, false, "Messages of demo from cluster shapes, " + when},
        {&to, false, "Messages of demo to cluster shapes, " + when},
        {&stack, false, "Stack of demo, " + when},
        {&stack, true, "Full stack of demo, " + when},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.view->print_header("demo", when, c.full), c.header);
    EXPECT_EQ(v.view.print_header(nullptr, when), "");   // no application: no title
    GStringTables::DestroyGStringTables();
}

}  // namespace
