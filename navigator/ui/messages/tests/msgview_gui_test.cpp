// The message view window against the scripted engine, which serves a run
// of two threads the real engine cannot run: the view opened through the
// display manager pages its rows from the engine's query, follows calls
// arriving live, shows and hides its side panes at the 0.2 / 0.8 split,
// limits the list to a call depth from its tool bar, opens a data browser
// and a source place from its pop-ups, jumps between a call and its return
// and hands its replay marks on. Object and cluster views ask for their
// own queries. Also under mwm.
#include "kitgui.h"
#include "drawn.h"

#include "fakeengine.h"
#include "linktest.h"

#include <appdb/appdb.h>
#include <appdb/apthread.h>
#include <link/client.h>
#include <link/vizo.h>
#include <model/apdclass.h>
#include <model/apdclust.h>
#include <model/apdfile.h>
#include <model/apdfunc.h>
#include <model/apdobj.h>
#include <model/apdthrd.h>
#include <navbase/errhand.h>
#include <navbase/gtables.h>
#include <navdisplay/displaymgr.h>
#include <navinfo/evalexpr.h>
#include <navmessages/digitbutton.h>
#include <navmessages/msgview.h>
#include <navviews/menus.h>
#include <views/vbars.h>
#include <views/vdialog.h>

#include <Xm/List.h>

#include <climits>
#include <map>
#include <sstream>
#include <set>
#include <mutex>

using namespace kitgui;
using fakeengine::FakeEngine;

namespace {

// One message of the scripted run: its number is its id.
struct Msg {
    std::string kind;   // "msg", "ret", "vizoout"
    std::string thread;
    int depth;
    std::string body;   // the wire fields after the kind word
};

// The run: main (thread 2a) calls draw, thread 2b logs meanwhile, both
// return, then an ad hoc line and main's return. Objects 11 (App), 12
// (Shape), 13 (Log).
std::vector<Msg> run_of_two_threads()
{
    return {
        {"msg", "2a", 1, "11;12;f1;App::main;2a;1;1;8;0;"},
        {"msg", "2a", 2, "12;12;f2;Shape::draw;2a;2;2;5;0;"},
        {"msg", "2b", 1, "13;13;f3;Log::write;2b;1;3;4;0;"},
        {"ret", "2b", 1, "3;2b;1;4;0;"},
        {"ret", "2a", 2, "2;2a;2;5;0;"},
        {"vizoout", "2a", 2, "6;2;2a;000005;hello;"},
        {"msg", "2a", 2, "12;12;f2;Shape::draw;2a;2;7;0;0;"},
        {"ret", "2a", 1, "1;2a;1;8;0;"},
    };
}

// Records what the Replay menu hands on.
struct ReplayRecorder : ReplayLimitsReceiver {
    void replay_started(int first, int last, MsgView *) override { got.push_back({first, last}); }
    void replayoptions() override { ++options; }
    int replaywindow_exists() override { return open; }
    void rerun() override { ++reruns; }
    void deletereplayviews() override { ++deleted; }
    void message_view_gone(MsgView *v) override { gone.push_back(v); }
    std::vector<std::pair<int, int>> got;
    std::vector<MsgView *> gone;
    int options = 0, reruns = 0, open = 0, deleted = 0;
};

bool opened_file(DisplayMgr &, const char *file, int line);

// The main window's editor as the display manager reaches it.
struct EditorHost : DisplayHost {
    void edit_source_file(const char *file, int line) override { edited.push_back({file ? file : "", line}); }
    std::vector<std::pair<std::string, int>> edited;
};
std::vector<std::pair<std::string, int>> *shown_places = nullptr;

class MsgViewGui : public KitGui {
protected:
    void SetUp() override
    {
        start("en", "[MsgView]\nx=40\ny=40\nw=640\nh=320\n[ObjMsgView]\nw=500\nh=240\n");
        ASSERT_TRUE(StartGStringTables()) << "the string tables under resource";
        source_ = home_.write("shape.cc", "int a;\nint b;\nvoid Shape::draw() {}\n");
        // What the views read of the run without asking the engine.
        ApplicationDatabase::CreateApplicationDatabase("msgrun", 0, 0, 2000, 0);
        db_ = ApplicationDatabase::ApplBase();
        // A traced executable, loaded as the engine's "loaded" notice
        // leaves it.
        db_->set_application_kind(2);
        db_->application_loaded();
        // Two threads, both shown in message views.
        for (auto [id, name] : {std::pair{0x2aLL, "main"}, {0x2bLL, "logger"}}) {
            new Pio(new ApdThread(name, id, 1, APD_THREAD));
            db_->add_thread(Sp<ApdThread>(id, APD_THREAD));
        }
        for (int i = 0; i < db_->no_of_threads(); ++i)
            db_->threadAt(i)->set_msgview_setting(1);
        // Rows without the thread's name before the call's.
        ApplicationThread::set_show_thread_specifier(0);
        new Pio(new ApdClass("Shape", 0, 0, 1, 0, ApdClass::kNoDefn, 0xc1, 0));
        for (auto [id, name] : {std::pair{0x11LL, "app"}, {0x12LL, "shape"}, {0x13LL, "log"}})
            new Pio(new ApdObject(Sp<ApdClass>(0xc1, APD_CLASS), name, 1, 1, 1, 0, Sp<ApdObject>(), Sp<ApdObject>(),
                                  nullptr, nullptr, id, APD_OBJECT));
        new Pio(new ApdCluster("Shapes", 1, 0xd1));
        for (auto [id, name] : {std::pair{0xf1LL, "main"}, {0xf2LL, "draw"}, {0xf3LL, "write"}})
            new Pio(new ApdFunction("", name, nullptr, 0, 1, 0, 0, 0, 1, 0xc1, -1, id, 0));
        new Pio(new ApdFile(source_.c_str(), 0xfe));
        run_ = run_of_two_threads();
        engine_ = std::make_unique<FakeEngine>(tmp_.path(), getpid());
        Client &c = *db_->vizo()->get_client();
        c.createSockets(tmp_.path().c_str());
        engine_->run([this](FakeEngine &e) { respond(e); });
        ASSERT_EQ(c.openSockets(0), 1);
        // Notices the engine sends of itself wake the loop through a
        // property of a realised top-level window, as in the program.
        wake_ = XtVaAppCreateShell("msgrun", "MsgRun", applicationShellWidgetClass, notifier.display(), XtNwidth, 10,
                                   XtNheight, 10, nullptr);
        XtRealizeWidget(wake_);
        c.set_toplevel(wake_, notifier.appContext());
        // A traced executable, loaded as the engine's "loaded" notice
        // leaves it.
        db_->set_application_kind(2);
        db_->application_loaded();
        register_message_views();
        shown_places = &places_;
        DisplayMgr::register_file_view(opened_file);
        MsgView::replay_receiver() = &replay_;
    }
    void TearDown() override
    {
        DisplayMgr::multiple_msgviews = 0;
        ApplicationThread::set_show_thread_specifier(1);
        MsgView::replay_receiver() = nullptr;
        DisplayMgr::register_file_view(nullptr);
        shown_places = nullptr;
        mgr_.reset();
        waitFor(caughtUp);   // the views' windows go at the loop's next turn
        stop_ = true;
        if (db_)
            db_->vizo()->get_client()->closeSockets();
        engine_.reset();
        ApplicationDatabase::DestroyApplicationDatabase();
        if (wake_)
            XtDestroyWidget(wake_);
        KitGui::TearDown();
    }

    // ---- the engine's side ----
    // The messages a query selects, by number (index + 1).
    std::vector<int> selected(const std::string &query)
    {
        std::vector<int> out;
        auto q = queries_.find(query);
        for (size_t i = 0; i < run_.size(); ++i) {
            const Msg &m = run_[i];
            if (q != queries_.end()) {
                const std::string &term = q->second.first;
                int level = q->second.second;
                if (term.rfind("object;==;", 0) == 0 && m.kind == "msg") {
                    std::string object = term.substr(10, term.find(';', 10) - 10);
                    if (m.body.rfind(object + ";", 0) != 0 && m.body.find(";" + object + ";") != 2)
                        continue;
                } else if (term.rfind("object;==;", 0) == 0) {
                    continue;
                }
                if (term.rfind("thread;==;[", 0) == 0 && term.find(m.thread + ",") == std::string::npos)
                    continue;
                if (level && m.depth > level)
                    continue;
                if (hidden_by(q->second.collapsed, int(i) + 1))
                    continue;
            }
            out.push_back(int(i) + 1);
        }
        return out;
    }
    // Whether message `number` lies inside a collapsed call of its thread.
    bool hidden_by(const std::set<int> &collapsed, int number)
    {
        for (int call : collapsed) {
            int ret = return_of(call);
            if (number > call && (ret == 0 || number < ret) && run_[size_t(number - 1)].thread == run_[size_t(call - 1)].thread)
                return true;
        }
        return false;
    }
    // The number of a call's return (0: none yet): the eighth field of a
    // call's body.
    int return_of(int call) { return std::stoi(field(run_[size_t(call - 1)].body, 7)); }
    std::string wire(int number) { return run_[size_t(number - 1)].kind + ";" + run_[size_t(number - 1)].body; }
    static std::string field(const std::string &text, int n)
    {
        size_t a = 0;
        for (int i = 0; i < n; ++i)
            a = text.find(';', a) + 1;
        return text.substr(a, text.find(';', a) - a);
    }
    void respond(FakeEngine &e)
    {
        while (!stop_) {
            std::vector<std::pair<std::string, std::string>> notices;
            {
                std::lock_guard<std::mutex> l(m_);
                notices.swap(notices_);
            }
            for (auto &n : notices)
                e.send(n.first, n.second);
            auto r = e.receive(20);
            if (!r)
                continue;
            std::string name = r->name, text = r->text();
            std::lock_guard<std::mutex> l(m_);
            asked_.push_back(name + "=" + text);
            if (name == "msgv_query_create") {
                std::string id = std::to_string(51 + queries_.size());
                queries_[id] = {text, 0, {}};
                e.send("msgv_query_created", id + ";");
            } else if (name == "msgv_query_modify") {
                std::string q = field(text, 0), clause = text.substr(q.size() + 1);
                std::string id = std::to_string(51 + queries_.size());
                queries_[id] = queries_[q];
                if (clause.rfind("level;==;", 0) == 0)
                    queries_[id].second = clause.substr(9, 3) == "all" ? 0 : std::stoi(clause.substr(9));
                // "collapse;<position>;1;" and "expand;<position>;<all>;"
                if (clause.rfind("collapse;", 0) == 0 || clause.rfind("expand;", 0) == 0) {
                    int call = selected(q)[size_t(std::stoi(field(clause, 1)) - 1)];
                    if (clause[0] == 'c')
                        queries_[id].collapsed.insert(call);
                    else
                        queries_[id].collapsed.erase(call);
                }
                e.send("msgv_query_modified", id + ";");
            } else if (name == "msgv_query_destroy") {
                e.send("msgv_query_destroyed", "");
            } else if (name == "message_count") {
                std::vector<int> s = selected(field(text, 0));
                e.send("message_count_is", std::to_string(s.size()) + ";" + std::to_string(s.size()) + ";");
            } else if (name == "list_messages") {
                std::vector<int> s = selected(field(text, 0));
                int first = std::stoi(field(text, 1)), last = std::stoi(field(text, 2));
                std::string list;
                for (int i = first; i <= last && i <= int(s.size()); ++i)
                    list += wire(s[size_t(i - 1)]);
                e.send("message_list", list + "0;");
            } else if (name == "get_message") {
                e.send("message_is", wire(std::stoi(field(text, 0))) + "0;");
            } else if (name == "msgv_collapse_states") {
                std::string q = field(text, 0), states = q + ";";
                std::vector<int> s = selected(q);
                for (int i = std::stoi(field(text, 1)); i <= std::stoi(field(text, 2)) && i <= int(s.size()); ++i)
                    states += state_of(q, s, i) + ";";
                e.send("msgv_collapse_states_are", states + "0;");
            } else if (name == "get_query_index") {
                std::vector<int> s = selected(field(text, 0));
                int want = std::stoi(field(text, 1)), n = 0;
                for (size_t i = 0; i < s.size(); ++i)
                    if (s[i] == want)
                        n = int(i) + 1;
                e.send("query_index_is", std::to_string(n) + ";");
            } else if (name == "msgv_find") {
                // query;pane;start;length;text;...: the first row from
                // start (then from the top: flag 1) naming the text.
                std::vector<int> s = selected(field(text, 0));
                int start = std::stoi(field(text, 2));
                std::string want = field(text, 4);
                int found = 0, flag = 0;
                for (int i = start; i <= int(s.size()) && !found; ++i)
                    if (wire(s[size_t(i - 1)]).find(want) != std::string::npos)
                        found = i;
                for (int i = 1; i < start && !found && !flag; ++i)
                    flag = wire(s[size_t(i - 1)]).find(want) != std::string::npos;
                e.send("msgv_found", std::to_string(found) + ";" + std::to_string(flag) + ";");
            } else if (name == "expand") {
                e.send("expanded_data", "91;1;0;int;size;000002;42;0;");
            } else if (name == "list_stack") {
                // Shape::draw (message 2) open on thread 2a's stack as 5c.
                e.send("stack", field(text, 0) == "2a" ? "5c;12;12;f2;Shape::draw;2a;2;2;0;0;" : "0;");
            } else if (name == "evaluate") {
                e.send("evaluated", "93;1;0;int;n;000001;7;0;");
            } else if (name == "free_dataview") {
                e.send("dataview_free", "");
            } else if (name == "find_class_source") {
                e.send("class_source_is", "fe;shape.cc;12;");
            } else if (name == "function_start_sourceline") {
                e.send("function_start_sourceline_is", "fe;shape.cc;3;");
            } else if (name == "list_modules") {
                e.send("modules_list", "0;");
            } else if (name == "list_threads") {
                e.send("threads_list", "2a;1;2b;1;0;");
            } else if (name == "run") {
                // continued: nothing to answer
            } else {
                e.send("error", FakeEngine::lp("MM_InternalError"));
            }
        }
    }
    // A notice the engine sends of itself (a live call).
    void notice(const std::string &name, const std::string &text)
    {
        std::lock_guard<std::mutex> l(m_);
        notices_.push_back({name, text});
    }
    void append_call(const Msg &m)
    {
        {
            std::lock_guard<std::mutex> l(m_);
            run_.push_back(m);
        }
        notice(m.kind, m.body + "0;");
    }
    // A call's state at position i of a query: "3" collapsed, "2" when it
    // has returned and holds messages, "4" otherwise.
    std::string state_of(const std::string &q, const std::vector<int> &s, int i)
    {
        int m = s[size_t(i - 1)];
        if (run_[size_t(m - 1)].kind != "msg")
            return "4";
        if (queries_[q].collapsed.count(m))
            return "3";
        int r = return_of(m);
        return r && i < int(s.size()) && s[size_t(i)] != r ? "2" : "4";
    }
    // One request whose wait reads the notices the engine sent first.
    void exchange() { delete db_->vizo()->FetchModules("*"); }
    std::vector<std::string> asked()
    {
        std::lock_guard<std::mutex> l(m_);
        return asked_;
    }
    bool was_asked(const std::string &prefix)
    {
        for (const std::string &a : asked())
            if (a.rfind(prefix, 0) == 0)
                return true;
        return false;
    }

    // ---- the window's side ----
    MsgView *open_thread_view()
    {
        DisplayView *v = mgr_->create_msgdisplay(nullptr, 0, 0);
        auto *view = v ? static_cast<MsgView *>(v->window()) : nullptr;
        EXPECT_TRUE(view && waitFor([&] { return viewable(view->message_pane->list()); }));
        waitFor(caughtUp);
        return view;
    }
    // The view of thread 2a alone (one message view per thread).
    MsgView *open_view_of_main()
    {
        DisplayMgr::multiple_msgviews = 1;
        ApplicationThread *main = nullptr;
        for (int i = 0; i < db_->no_of_threads(); ++i)
            if (db_->threadAt(i)->thread().id() == 0x2a)
                main = db_->threadAt(i);
        DisplayView *v = mgr_->create_msgdisplay(main, 0, 0);
        auto *view = v ? static_cast<MsgView *>(v->window()) : nullptr;
        EXPECT_TRUE(view && waitFor([&] { return viewable(view->message_pane->list()); }));
        waitFor(caughtUp);
        return view;
    }
    static std::vector<std::string> rows(MsgPane *p)
    {
        std::vector<std::string> out;
        for (int i = 0; p && i < p->count(); ++i)
            out.push_back(p->stringAt(i).gets());
        return out;
    }
    // The pane's left edge in the view and its width.
    static std::pair<int, int> span(MsgPane *p)
    {
        int vx, vy, vw, vh, x, y, w, h;
        p->getParent()->getAbs(&vx, &vy, &vw, &vh);
        p->getAbs(&x, &y, &w, &h);
        return {x - vx, w};
    }

    celvane::test::TimeLimit limit_{linktest::kFakeEngineLimit, "(talking to the scripted engine)"};
    // Holds the fake engine's sockets too: short enough to bind under any TMPDIR.
    celvane::test::SocketDir tmp_;
    std::string source_;
    ApplicationDatabase *db_ = nullptr;
    std::unique_ptr<FakeEngine> engine_;
    Widget wake_ = nullptr;
    std::mutex m_;
    std::vector<Msg> run_;
    struct Query {
        std::string first;    // the clause it was made with
        int second = 0;       // its level limit (0: none)
        std::set<int> collapsed;
    };
    std::map<std::string, Query> queries_;
    std::vector<std::pair<std::string, std::string>> notices_;
    std::vector<std::string> asked_;
    std::atomic<bool> stop_{false};
    std::vector<std::pair<std::string, int>> places_;
    ReplayRecorder replay_;
    EditorHost host_;
    std::unique_ptr<DisplayMgr> mgr_ = std::make_unique<DisplayMgr>(&host_);
};

bool opened_file(DisplayMgr &, const char *file, int line)
{
    if (shown_places)
        shown_places->push_back({file ? file : "", line});
    return true;
}

// The view of every thread: the last page of the run in the message pane,
// senders and receivers beside it, calls arriving while the program runs
// added at the bottom, and the side panes shown and hidden at their
// fractions of the width.
TEST_F(MsgViewGui, AThreadViewPagesTheRunAndFollowsItLive)
{
    MsgView *v = open_thread_view();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->no_of_lines, 8);
    ASSERT_GT(v->viewable_lines, 3) << "room for several rows in 320 pixels";
    // The last page: as many rows as the pane shows, ending with main's
    // return; each row indented by its call depth. Calls whose callees are
    // shown carry "-" (the states of query 0, the view of every thread).
    std::vector<std::string> all = {" -App::main ( )", "  -Shape::draw ( )", " Log::write ( )",
                                    " return ( )", "  return ( )", "  hello", "  Shape::draw ( )",
                                    " return ( )"};
    int shown = std::min(8, v->viewable_lines);
    std::vector<std::string> want(all.end() - shown, all.end());
    EXPECT_EQ(rows(v->message_pane), want);
    ASSERT_NE(v->source_pane, nullptr);
    ASSERT_NE(v->dest_pane, nullptr);
    EXPECT_EQ(rows(v->source_pane).back(), "app") << "main's return: its call's sender";
    EXPECT_EQ(rows(v->dest_pane).back(), "shape");
    // Both side panes: 0.2 of the width each, the list from 0.4.
    int x, y, w, h;
    v->getAbs(&x, &y, &w, &h);
    EXPECT_NEAR(span(v->source_pane).first, 0, 2);
    EXPECT_NEAR(span(v->dest_pane).first, w / 5, 6);
    EXPECT_NEAR(span(v->message_pane).first, 2 * w / 5, 6);
    shot("msgview-both-panes");
    // The rows from the top of each pane: ink in the first row's band, none
    // in the strip below the last row (eight rows of at most 24 pixels).
    for (MsgPane *p : {v->source_pane, v->dest_pane, v->message_pane}) {
        Widget list = p->list();
        int lw = list->core.width, lh = list->core.height, row = p->lineHeight("list") + 2;
        ASSERT_GT(lh, 9 * row);
        EXPECT_TRUE(inkIn(list, 2, 2, lw - 20, row)) << "the first row at the top";
        EXPECT_TRUE(inkIn(list, 2, 7 * row + 2, lw - 20, row)) << "the eighth row below seven others";
        EXPECT_FALSE(inkIn(list, 2, 8 * row + 4, lw - 20, lh - 8 * row - 8)) << "nothing below the rows";
    }

    // Hiding the source pane: the destination pane at the left edge, the
    // list from 0.2.
    VObject none;
    v->m_source(none);
    waitFor(caughtUp);
    EXPECT_EQ(v->source_pane, nullptr);
    EXPECT_EQ(v->menus->checked(MsgView::ViewMenu, 0), 0);
    EXPECT_NEAR(span(v->dest_pane).first, 0, 2);
    EXPECT_NEAR(span(v->message_pane).first, w / 5, 6);
    v->m_destination(none);
    waitFor(caughtUp);
    EXPECT_NEAR(span(v->message_pane).first, 0, 2) << "no side pane: the list takes the width";
    v->m_source(none);
    waitFor(caughtUp);
    ASSERT_NE(v->source_pane, nullptr);
    EXPECT_EQ(rows(v->source_pane).size(), rows(v->message_pane).size()) << "filled for the visible rows";
    EXPECT_NEAR(span(v->message_pane).first, w / 5, 6);

    // A run: calls the engine sends arrive at the bottom.
    notice("starting", "");
    append_call({"msg", "2a", 1, "11;12;f1;App::tick;2a;1;9;10;0;"});
    EXPECT_TRUE(waitFor([&] { return v->no_of_lines == 9; }, 10000));
    EXPECT_EQ(rows(v->message_pane).back(), " App::tick ( )");
    EXPECT_EQ(int(rows(v->message_pane).size()), std::min(9, v->viewable_lines)) << "one screenful kept";
    EXPECT_EQ(rows(v->source_pane).back(), "app");
}

// The view of one thread: its own query, a call collapsed and expanded
// by a double click, a find with wrap-around, and a message the engine
// deletes taken off (one it never showed changes nothing).
TEST_F(MsgViewGui, AThreadsViewCollapsesFindsAndLosesDeletedMessages)
{
    MsgView *v = open_view_of_main();
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(was_asked("msgv_query_create=thread;==;[2a,];"));
    std::vector<std::string> all = {" -App::main ( )", "  Shape::draw ( )", "  return ( )", "  hello",
                                    "  Shape::draw ( )", " return ( )"};
    ASSERT_EQ(rows(v->message_pane), all) << "main's calls shown: it can be collapsed";
    // A double click on main collapses it; another expands it again.
    auto dbl = [&](int row) {
        Widget list = v->message_pane->list();
        Position x, y;
        XtTranslateCoords(list, 30, 0, &x, &y);
        int h = v->message_pane->lineHeight("list") + 2;
        xdo("mousemove " + std::to_string(x) + " " + std::to_string(y + row * h + h / 2) + " sleep 0.05 click --repeat 2 --delay 80 1");
    };
    dbl(0);
    EXPECT_TRUE(waitFor([&] { return v->no_of_lines == 2; }, 10000)) << v->no_of_lines;
    EXPECT_EQ(rows(v->message_pane), (std::vector<std::string>{" +App::main ( )", " return ( )"}));
    dbl(0);
    EXPECT_TRUE(waitFor([&] { return v->no_of_lines == 6; }, 10000)) << v->no_of_lines;
    EXPECT_EQ(rows(v->message_pane), all);

    // Find "draw": the first from the top, then the next, then from the top
    // again once the user agrees.
    v->find_string("draw", 0, 0);
    EXPECT_EQ(v->message_pane->selected_row(), 1);
    v->repeat_find("draw", 0, 0);
    EXPECT_EQ(v->message_pane->selected_row(), 4);
    EXPECT_TRUE(was_asked("msgv_find="));

    // The engine deletes message 6 (the ad hoc line), then one no view
    // holds.
    notice("msg_delete", "6;");
    EXPECT_TRUE(waitFor([&] { return v->no_of_lines == 5; }, 10000)) << v->no_of_lines;
    EXPECT_EQ(rows(v->message_pane),
              (std::vector<std::string>{" -App::main ( )", "  Shape::draw ( )", "  return ( )", "  Shape::draw ( )",
                                        " return ( )"}));
    notice("msg_delete", "63;");
    exchange();
    EXPECT_EQ(v->no_of_lines, 5);
    EXPECT_EQ(rows(v->message_pane)[0], " -App::main ( )") << "the first line stays";
}

// While the program runs the view's query is gone, its menus are off and
// the window manager's close does nothing; after the halt it closes.
TEST_F(MsgViewGui, WhileTheProgramRunsTheViewStaysOpen)
{
    MsgView *v = open_thread_view();
    ASSERT_NE(v, nullptr);
    v->pressNum(1);
    ASSERT_NE(v->query_id, 0);
    DisplayView *d = v->entry;
    d->run();
    EXPECT_EQ(v->live, 0);
    EXPECT_TRUE(was_asked("msgv_query_destroy="));
    EXPECT_EQ(v->query_id, 0);
    EXPECT_EQ(v->level_limited, 0) << "every depth again before the run";
    EXPECT_EQ(v->menus->enabled(MsgView::DismissMenu, 5), 0);
    EXPECT_EQ(v->menus->enabled(MsgView::ViewMenu, 0), 0);
    wmClose(v->outer());
    // the close handled (a view that went would be gone by now)
    ASSERT_TRUE(waitFor(caughtUp));
    EXPECT_EQ(mgr_->count(kViewMessages), 1) << "not closed while running";
    d->halt();
    EXPECT_EQ(v->live, 1);
    EXPECT_EQ(v->menus->enabled(MsgView::DismissMenu, 5), 1);
    wmClose(v->outer());
    EXPECT_TRUE(waitFor([&] { return mgr_->count(kViewMessages) == 0; }));
}

// Write to file: one line per message of the query, sender, arrow,
// receiver and row; a file that cannot be made is an error, not a file.
TEST_F(MsgViewGui, WriteToFileWritesEveryMessage)
{
    MsgView *v = open_view_of_main();
    ASSERT_NE(v, nullptr);
    std::string path = tmp_.path() + "/messages.txt", error;
    ASSERT_TRUE(v->write_view(path, &error)) << error;
    std::vector<std::string> lines;
    std::istringstream in(slurp(path));
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    ASSERT_EQ(lines.size(), 7u) << "a first line and six messages";
    EXPECT_EQ(lines[1], "app               ---->  shape            -App::main ( )");
    // Two blanks in each object column for the ad hoc line (padded to 16),
    // its row two blanks deep.
    EXPECT_EQ(lines[4], std::string(16, ' ') + "  ---->  " + std::string(16, ' ') + "  hello");
    EXPECT_EQ(lines[6], "app               ---->  shape            return ( )");
    EXPECT_FALSE(v->write_view(tmp_.path() + "/no/such/dir/out.txt", &error));
    EXPECT_FALSE(error.empty());
}

// The level buttons limit the list to a call depth through the view's
// query; All shows every depth again.
TEST_F(MsgViewGui, LevelButtonsLimitTheListToACallDepth)
{
    MsgView *v = open_thread_view();
    ASSERT_NE(v, nullptr);
    click(v->digit[0]->widget());
    EXPECT_TRUE(waitFor([&] { return v->no_of_lines == 4; }, 10000)) << v->no_of_lines;
    EXPECT_TRUE(was_asked("msgv_query_modify"));
    EXPECT_EQ(rows(v->message_pane),
              (std::vector<std::string>{" -App::main ( )", " Log::write ( )", " return ( )",
                                        " return ( )"}));
    click(v->all_button->widget());
    EXPECT_TRUE(waitFor([&] { return v->no_of_lines == 8; }, 10000)) << v->no_of_lines;
}

// The pop-ups act on the chosen call: data of its receiver in a browser,
// its function's source place, the jump to its return and back, and the
// replay marks handed to the replay receiver.
TEST_F(MsgViewGui, PopupCommandsActOnTheChosenCall)
{
    MsgView *v = open_thread_view();
    ASSERT_NE(v, nullptr);
    // Scroll to the top so that the pane's row i is message i + 1.
    v->scroll_to_position(0);
    ASSERT_EQ(v->first_line, 0);
    int x, y;
    XtTranslateCoords(v->message_pane->list(), 10, 10, reinterpret_cast<Position *>(&x),
                      reinterpret_cast<Position *>(&y));
    VObject none;
    // Row 1: Shape::draw, called from shape on shape.
    v->popupat(v->dest_pane, 1, 100, 100);
    waitFor(caughtUp);
    if (VizoPopupMenu *m = v->menus->menu(MsgView::ObjectPopup))
        XtUnmanageChild(m->menu()->widget());
    ASSERT_NE(v->selected, nullptr);
    EXPECT_EQ(v->selected->index(), 1);
    v->m_data(none);
    EXPECT_TRUE(was_asked("expand=2;12;"));
    EXPECT_EQ(v->browsers->collections(), 1) << "one browser for the object";
    EXPECT_EQ(v->menus->enabled(MsgView::DismissMenu, 0), 1);

    v->popupat(v->message_pane, 1, 100, 100);
    waitFor(caughtUp);
    if (VizoPopupMenu *m = v->menus->menu(MsgView::MsgPopup))
        XtUnmanageChild(m->menu()->widget());
    // Evaluate expression: the expression dialog on the chosen call, its
    // result in a browser the view keeps.
    ASSERT_TRUE(v->browsers->dialogs().empty());
    v->m_eval_expr(none);
    ASSERT_EQ(v->browsers->dialogs().size(), 1u) << "an expression dialog";
    auto *d = dynamic_cast<EvalExprDialog *>(v->browsers->dialogs()[0]);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(waitFor([&] { return viewable(d->applybutton->widget()); }));
    d->exprline->putText("n");
    click(d->applybutton->widget());
    ASSERT_TRUE(waitFor([&] { return d->resultBrowser() != nullptr; })) << "the result shown";
    EXPECT_TRUE(was_asked("evaluate=5c;000001;n;")) << "in the call's frame on the stack";
    shot("msgview-expression");
    v->m_clearexpressions(none);
    EXPECT_TRUE(v->browsers->dialogs().empty()) << "Dismiss closes it";

    // Source: the function's first line in a source view the message view
    // keeps; a second one 10 pixels right of and below the first; both
    // go when the program is unloaded (the display manager asks each
    // message view).
    struct Kept : CanvasSourceView {
        Kept(std::vector<std::string> &log, int x, int y) : log(log), x(x), y(y) {}
        ~Kept() override { log.push_back("closed"); }
        void getsize(int *px, int *py, int *w, int *h) override { *px = x, *py = y, *w = 300, *h = 200; }
        bool viewfile(const char *file, int line) override
        {
            log.push_back(std::string(file) + ":" + std::to_string(line) + " at " + std::to_string(x) + "," +
                          std::to_string(y));
            return true;
        }
        std::vector<std::string> &log;
        int x, y;
    };
    std::vector<std::string> kept;
    SourceViewKeeper::setSourceViewOpener([&](SourceViewKeeper *keeper, int x, int y) -> CanvasSourceView * {
        EXPECT_EQ(keeper, static_cast<SourceViewKeeper *>(v));
        return new Kept(kept, x == INT_MAX ? 50 : x, y == INT_MAX ? 60 : y);
    });
    v->m_source_code(none);
    v->m_source_code(none);
    EXPECT_EQ(kept, (std::vector<std::string>{source_ + ":3 at 50,60", source_ + ":3 at 60,70"}));
    EXPECT_EQ(v->fileviews().size(), 2u);
    EXPECT_TRUE(places_.empty()) << "not the display manager's file view";
    v->entry->remove_fileviews();   // the display manager's unload
    EXPECT_EQ(kept.size(), 4u) << "both closed";
    EXPECT_TRUE(v->fileviews().empty());
    SourceViewKeeper::setSourceViewOpener(nullptr);
    // The editor at the function, then at the receiver's class.
    v->m_editsource(none);
    v->m_editclass(none);
    EXPECT_TRUE(was_asked("find_class_source=c1;"));
    EXPECT_EQ(host_.edited, (std::vector<std::pair<std::string, int>>{{source_, 3}, {source_, 12}}));

    // The call's return is message 5 (row 4).
    v->m_goto_call_or_return(none);
    EXPECT_TRUE(was_asked("get_query_index=0;5;"));
    ASSERT_NE(v->selected, nullptr);
    EXPECT_EQ(v->selected->index(), 4);
    EXPECT_EQ(v->message_pane->selected_row(), 4);
    // And back to the call.
    v->m_goto_call_or_return(none);
    EXPECT_EQ(v->selected->index(), 1);

    // Replay marks on messages 2 and 7.
    v->m_set_replay_start(none);
    v->popupat(v->message_pane, 6, 100, 100);
    waitFor(caughtUp);
    if (VizoPopupMenu *m = v->menus->menu(MsgView::MsgPopup))
        XtUnmanageChild(m->menu()->widget());
    v->m_set_replay_end(none);
    int first = 0, last = 0;
    v->get_replay_limits(&first, &last);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 7);
    v->m_replayinit(none);
    EXPECT_EQ(replay_.got, (std::vector<std::pair<int, int>>{{2, 7}}));
    EXPECT_EQ(v->menus->enabled(MsgView::ReplayMenu, 0), 0) << "one replay at a time";
    EXPECT_EQ(replay_.reruns, 0);
    // The Replay menu's options item reaches the replay manager; the start
    // mark moved while the replay is open starts the replay again.
    v->m_replayoptions(none);
    EXPECT_EQ(replay_.options, 1);
    replay_.open = 1;
    v->m_set_replay_start(none);
    EXPECT_EQ(replay_.reruns, 1);
    EXPECT_EQ(v->menus->enabled(MsgView::ReplayMenu, 0), 0) << "still one replay";
}

// Every message view that goes tells the replay manager first, the
// registry's empty instance too, so that the manager never keeps a dead
// view whose marks and Replay menu it would use when the replay closes;
// only a real thread view takes the replay views with it.
TEST_F(MsgViewGui, EveryViewThatGoesTellsTheReplayManager)
{
    auto *empty = new MsgView;
    delete empty;
    EXPECT_EQ(replay_.gone, std::vector<MsgView *>{empty});
    EXPECT_EQ(replay_.deleted, 0) << "the empty instance has no replay";

    MsgView *v = open_thread_view();
    ASSERT_NE(v, nullptr);
    wmClose(v->outer());
    ASSERT_TRUE(waitFor([&] { return mgr_->count(kViewMessages) == 0; }));
    EXPECT_EQ(replay_.gone, (std::vector<MsgView *>{empty, v}));
    EXPECT_EQ(replay_.deleted, 1);

    Sp<ApdObject> log(0x13, APD_OBJECT);
    DisplayView *d = mgr_->showmsgs(&log);
    ASSERT_NE(d, nullptr);
    auto *o = static_cast<MsgView *>(d->window());
    wmClose(o->outer());
    ASSERT_TRUE(waitFor([&] { return mgr_->count(kViewObjectMessages) == 0; }));
    EXPECT_EQ(replay_.gone, (std::vector<MsgView *>{empty, v, o}));
    EXPECT_EQ(replay_.deleted, 1) << "an object view's replay stays";
}

// An object view asks for its object's messages; the window manager's
// close hands it back to the display manager.
TEST_F(MsgViewGui, AnObjectViewListsItsObjectsMessages)
{
    Sp<ApdObject> log(0x13, APD_OBJECT);
    DisplayView *d = mgr_->showmsgs(&log);
    ASSERT_NE(d, nullptr);
    auto *v = static_cast<MsgView *>(d->window());
    ASSERT_TRUE(waitFor([&] { return viewable(v->message_pane->list()); }));
    EXPECT_TRUE(was_asked("msgv_query_create=") );
    EXPECT_EQ(v->no_of_lines, 1);
    EXPECT_EQ(rows(v->message_pane), (std::vector<std::string>{" Log::write ( )"}));
    EXPECT_EQ(v->dest_pane, nullptr) << "an object view shows senders only";
    EXPECT_EQ(v->toolbar, nullptr);
    EXPECT_EQ(mgr_->count(kViewObjectMessages), 1);
    wmClose(v->outer());
    EXPECT_TRUE(waitFor([&] { return mgr_->count(kViewObjectMessages) == 0; }));
}

// A cluster view shows both side panes and asks for the messages to or
// from its cluster.
TEST_F(MsgViewGui, AClusterViewAsksForItsClustersMessages)
{
    Sp<ApdCluster> shapes(0xd1, APD_CLUSTER);
    DisplayView *d = mgr_->showmsgs(&shapes, 1);
    ASSERT_NE(d, nullptr);
    auto *v = static_cast<MsgView *>(d->window());
    ASSERT_TRUE(waitFor([&] { return viewable(v->message_pane->list()); }));
    EXPECT_TRUE(was_asked("msgv_query_create=from_cluster;==;d1;"));
    EXPECT_NE(v->source_pane, nullptr);
    EXPECT_NE(v->dest_pane, nullptr);
    long long id = 0;
    EXPECT_TRUE(d->cluster_messages(&id));
    EXPECT_EQ(id, 0xd1);
}

}  // namespace

namespace {

// The dialogs the error handler would show: "title|text".
std::vector<std::string> shown_dialogs;

}  // namespace

// The sashes between the panes share the width as the user drags them:
// the pane left of a sash grows, the one right of it shrinks, the others
// stay; a side pane coming or going gives the first shares back.
TEST_F(MsgViewGui, TheSashesShareTheWidthBetweenThePanes)
{
    // A sash dragged with the pointer by dx pixels.
    auto drag = [this](VSash *sash, int dx) {
        Position x, y;
        XtTranslateCoords(sash->outer(), 1, 20, &x, &y);
        xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " mousedown 1 mousemove " +
            std::to_string(x + dx / 2) + " " + std::to_string(y) + " mousemove " + std::to_string(x + dx) + " " +
            std::to_string(y) + " mouseup 1");
    };
    MsgView *v = open_thread_view();
    ASSERT_NE(v, nullptr);
    ASSERT_NE(v->source_sash, nullptr);
    ASSERT_NE(v->dest_sash, nullptr);
    auto source = span(v->source_pane), dest = span(v->dest_pane), messages = span(v->message_pane);
    // Each sash stands right of its pane.
    int sx, sy, sw, sh, vx, vy, vw, vh;
    v->getAbs(&vx, &vy, &vw, &vh);
    v->source_sash->getAbs(&sx, &sy, &sw, &sh);
    EXPECT_NEAR(sx - vx, source.first + source.second, 1);
    EXPECT_EQ(sw, 3);

    drag(v->source_sash, 60);
    ASSERT_TRUE(waitFor([&] { return span(v->source_pane).second > source.second + 40; }))
        << span(v->source_pane).second;
    // the drag's last motion handled
    waitFor([&] { return caughtUp() && std::abs(span(v->source_pane).second - (source.second + 60)) <= 6; });
    EXPECT_NEAR(span(v->source_pane).second, source.second + 60, 6);
    EXPECT_NEAR(span(v->dest_pane).first, dest.first + 60, 6) << "the destination pane starts later";
    EXPECT_NEAR(span(v->dest_pane).second, dest.second - 60, 6) << "and is narrower";
    EXPECT_EQ(span(v->message_pane), messages) << "the message pane stays";
    shot("msgview-sash-dragged");

    // The second sash widens the destination pane at the message pane's
    // cost.
    drag(v->dest_sash, 80);
    ASSERT_TRUE(waitFor([&] { return span(v->message_pane).first > messages.first + 50; }));
    waitFor([&] { return caughtUp() && std::abs(span(v->message_pane).first - (messages.first + 80)) <= 6; });
    EXPECT_NEAR(span(v->message_pane).first, messages.first + 80, 6);
    EXPECT_NEAR(span(v->source_pane).second, source.second + 60, 6) << "the source pane stays";

    // A sash stops short of its neighbour: dragged far right, the
    // destination pane keeps some width.
    drag(v->source_sash, 2000);
    ASSERT_TRUE(waitFor(caughtUp));
    EXPECT_GE(span(v->dest_pane).second, 9);

    // Hiding the destination pane: one sash, the source pane at 0.2.
    VObject none;
    v->m_destination(none);
    waitFor(caughtUp);
    EXPECT_EQ(v->dest_sash, nullptr);
    ASSERT_NE(v->source_sash, nullptr);
    EXPECT_NEAR(span(v->message_pane).first, vw / 5, 6);
}

// The object pop-up's Attributes: the class, instance, memory and state
// of the object, the first state that holds; nothing but a warning on the
// global object.
TEST_F(MsgViewGui, AnObjectsAttributesNameItsClassMemoryAndState)
{
    ErrorHandler handler(
        "test", nullptr,
        [](const char *title, const char *text) { shown_dialogs.push_back(std::string(title) + "|" + text); },
        [](const char *) {});
    shown_dialogs.clear();
    new Pio(new ApdClass("Hidden", 0, 0, 0, 0, ApdClass::kNoDefn, 0xc2, 0));
    struct Case {
        long long id;
        long long cls;
        int memory, state;
        const char *text;
    } cases[] = {
        // The class excluded comes first, deleted or not.
        {0x31, 0xc2, 1, 2, "Class Hidden, instance 1: heap, excluded"},
        {0x32, 0xc1, 2, 2, "Class Shape, instance 1: automatic, deleted while active"},
        {0x33, 0xc1, 3, 3, "Class Shape, instance 1: static, deleted"},
        {0x34, 0xc1, 4, 5, "Class Shape, instance 1: member, deleted"},
        {0x35, 0xc1, 6, 0, "Class Shape, instance 1: base part, not active"},
        {0x36, 0xc1, 5, 0, "Class Shape, instance 1: temporary, not active"},
        {0x37, 0xc1, 0, 0, "Class Shape, instance 1: temporary, not active"},
    };
    for (const Case &c : cases)
        new Pio(new ApdObject(Sp<ApdClass>(c.cls, APD_CLASS), "o", 1, c.memory, 1, c.state, Sp<ApdObject>(),
                              Sp<ApdObject>(), nullptr, nullptr, c.id, APD_OBJECT));
    MsgView *v = open_thread_view();
    ASSERT_NE(v, nullptr);
    for (const Case &c : cases)
        EXPECT_EQ(v->object_attributes_text(Sp<ApdObject>(c.id, APD_OBJECT)), c.text) << std::hex << c.id;

    // Through the pop-up of Shape::draw's receiver, which is on thread
    // 2a's stack: active.
    v->scroll_to_position(0);
    v->popupat(v->dest_pane, 1, 100, 100);
    waitFor(caughtUp);
    if (VizoPopupMenu *m = v->menus->menu(MsgView::ObjectPopup))
        XtUnmanageChild(m->menu()->widget());
    VObject none;
    v->m_object_attributes(none);
    ASSERT_EQ(shown_dialogs.size(), 1u);
    EXPECT_EQ(shown_dialogs[0], "Attributes of shape|Class Shape, instance 1: heap, active");
    EXPECT_TRUE(was_asked("list_stack=2a;"));

    // The global object has none.
    db_->set_global_object_id(0x12);
    v->m_object_attributes(none);
    ASSERT_EQ(shown_dialogs.size(), 2u);
    EXPECT_NE(shown_dialogs[1].find("global"), std::string::npos) << shown_dialogs[1];
}

// The replay marks: without marks the stretch is the list's first and
// last message; a mark set with a replay window open replays again, an
// end mark before the start takes the start off; Go to replay start and
// end bring the marked message into view and select it.
TEST_F(MsgViewGui, ReplayMarksGiveTheLimitsAndTheWayBackToThem)
{
    struct OpenReplay : ReplayLimitsReceiver {
        void replay_started(int, int, MsgView *) override {}
        int replaywindow_exists() override { return open; }
        // The replay manager reads the new stretch from the view it
        // replays (the one replay_started named).
        void rerun() override
        {
            int first, last;
            view->get_replay_limits(&first, &last);
            reruns.push_back({first, last});
        }
        void replayoptions() override { ++options; }
        MsgView *view = nullptr;
        bool open = false;
        int options = 0;
        std::vector<std::pair<int, int>> reruns;
    } recorder;
    MsgView::replay_receiver() = &recorder;
    MsgView *v = open_thread_view();
    ASSERT_NE(v, nullptr);
    recorder.view = v;
    int first = 0, last = 0;
    v->get_replay_limits(&first, &last);
    EXPECT_EQ(first, 1) << "the first message";
    EXPECT_EQ(last, 8) << "the last message";
    VObject none;
    v->m_replayoptions(none);
    EXPECT_EQ(recorder.options, 1);

    v->scroll_to_position(0);
    auto choose = [&](int row) {
        v->popupat(v->message_pane, row, 100, 100);
        waitFor(caughtUp);
        if (VizoPopupMenu *m = v->menus->menu(MsgView::MsgPopup))
            XtUnmanageChild(m->menu()->widget());
    };
    recorder.open = true;
    choose(6);   // message 7
    v->m_set_replay_start(none);
    choose(1);   // message 2
    v->m_set_replay_end(none);
    // The end before the start took the start off: the stretch runs from
    // the first message to 2, replayed each time.
    EXPECT_EQ(recorder.reruns, (std::vector<std::pair<int, int>>{{7, 8}, {1, 2}}));
    choose(0);   // message 1: the start again
    v->m_set_replay_start(none);
    EXPECT_EQ(recorder.reruns.back(), (std::pair<int, int>{1, 2}));
    EXPECT_EQ(rows(v->message_pane)[0], "> -App::main ( )") << "the start mark leads its row";

    // Go to the start from the bottom of a list longer than the pane: the
    // mark comes into view and is selected.
    if (v->viewable_lines < 8) {
        v->scroll_to_bottom();
        ASSERT_GT(v->first_line, 0);
    }
    v->m_goto_replay_start(none);
    EXPECT_EQ(v->first_line, 0);
    EXPECT_EQ(v->message_pane->selected_row(), 0);
    v->m_goto_replay_end(none);
    EXPECT_EQ(v->message_pane->selected_row(), 1 - v->first_line);
    MsgView::replay_receiver() = &replay_;
}

// Go to call or return from the pop-up of a call at the top of the pane
// whose return is any number of rows below it, in particular the first
// row below the window: the view scrolls the partner into view and selects
// it, drawn highlighted in the list.
TEST_F(MsgViewGui, GoToReturnBringsAPartnerBelowTheWindowIntoView)
{
    // Calls of thread 2a nested 12 deep, then 12 more with a data line
    // amid them: their returns lie every odd and every even number of rows
    // below them, up to 25.
    std::vector<Msg> run;
    int next = 1;
    for (int group = 0; group < 2; ++group) {
        const int deep = 12, first = next;
        int returns = first + deep + group;   // the first return's number
        for (int i = 0; i < deep; ++i, ++next) {
            int ret = returns + deep - 1 - i;
            run.push_back({"msg", "2a", i + 1,
                           "11;12;f2;Shape::draw;2a;" + std::to_string(i + 1) + ";" + std::to_string(next) + ";" +
                               std::to_string(ret) + ";0;"});
        }
        if (group) {   // a data line of the deepest call
            run.push_back({"vizoout", "2a", deep, std::to_string(next) + ";" + std::to_string(next - 1) +
                                                        ";2a;000005;hello;"});
            ++next;
        }
        for (int i = deep - 1; i >= 0; --i, ++next)
            run.push_back({"ret", "2a", i + 1,
                           std::to_string(first + i) + ";2a;" + std::to_string(i + 1) + ";" + std::to_string(next) +
                               ";0;"});
    }
    {
        std::lock_guard<std::mutex> l(m_);
        run_ = run;
    }
    MsgView *v = open_thread_view();
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->no_of_lines, int(run.size()));
    const int shown = v->viewable_lines;
    ASSERT_GT(shown, 3);
    ASSERT_LT(shown, 25) << "a call whose return lies right below the window";
    VizoPopupMenu *popup = v->menus->menu(MsgView::MsgPopup);
    ASSERT_NE(popup, nullptr);
    for (int distance : {shown - 1, shown}) {
        SCOPED_TRACE("return " + std::to_string(distance) + " rows below the call");
        // The call (its index) whose return lies `distance` rows below.
        int from = -1;
        for (size_t i = 0; i < run.size() && from < 0; ++i)
            if (run[i].kind == "msg" && return_of(int(i) + 1) == int(i) + 1 + distance)
                from = int(i);
        ASSERT_GE(from, 0);
        ASSERT_LE(from + shown, v->no_of_lines - 1) << "room to put the call at the top";
        v->scroll_to_position(from);
        ASSERT_TRUE(waitFor([&] { return caughtUp() && v->first_line == from; }));
        // The right button on the call's row, the top one.
        Widget list = v->message_pane->list();
        Position x = 0, y = 0, rx = 0, ry = 0;
        Dimension w = 0, h = 0;
        ASSERT_TRUE(XmListPosToBounds(list, 1, &x, &y, &w, &h));
        XtTranslateCoords(list, Position(x + 20), Position(y + h / 2), &rx, &ry);
        xdo("mousemove " + std::to_string(rx) + " " + std::to_string(ry) + " sleep 0.05 mousedown 3");
        // Its item "Go to return" (built when the pop-up first shows).
        VMenuItem *item = popup->item(9);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(waitFor([&] { return item->widget() && viewable(item->widget()); }));
        EXPECT_EQ(v->selected ? v->selected->index() : -1, from) << "the call chosen";
        // Dragged onto the item and let go there.
        Position ix = 0, iy = 0;
        XtTranslateCoords(item->widget(), 10, Position(item->widget()->core.height / 2), &ix, &iy);
        xdo("mousemove " + std::to_string(ix) + " " + std::to_string(iy));
        ASSERT_TRUE(waitFor(caughtUp));   // the item armed under the pointer
        xdo("mouseup 3");
        int partner = from + distance;
        ASSERT_TRUE(waitFor([&] { return v->selected && v->selected->index() == partner; }));
        EXPECT_TRUE(waitFor([&] {
            return caughtUp() && v->first_line <= partner && partner < v->first_line + shown &&
                   lineDrawn(list, partner - v->first_line + 1);
        })) << "first line " << v->first_line << ", " << shown << " shown";
        EXPECT_EQ(selectedPosition(list), partner - v->first_line + 1) << "the return selected in the list";
        std::vector<std::string> shown_rows = rows(v->message_pane);
        size_t row = size_t(partner - v->first_line);
        ASSERT_LT(row, shown_rows.size());
        EXPECT_EQ(shown_rows[row], std::string(size_t(run[size_t(from)].depth), ' ') + "return ( )");
        shot("msgview-goto-return-" + std::to_string(distance));
    }
}
