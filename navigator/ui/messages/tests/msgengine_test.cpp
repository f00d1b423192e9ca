// The list model on the application database and its engine link, against
// the scripted engine serving a run of two threads: nested calls, returns,
// data and ad hoc messages. What the engine hears is checked against
// request texts written out by hand.
#include "msgserver.h"

#include <navmessages/msglist.h>

#include "linktest.h"

#include <appdb/appdb.h>
#include <appdb/apthread.h>
#include <celvane/timelimit.h>
#include <link/client.h>
#include <link/vizo.h>

#include <gtest/gtest.h>

namespace {

using msgserver::Element;

class ServedRun : public ::testing::Test {
protected:
    // Two threads; objects s1, q and lst; message ids 1 to 12.
    void SetUp() override
    {
        run.thread(0x2a);
        run.thread(0x3b);
        run.object(0xa1, "s1");
        run.object(0xa2, "q");
        run.object(0xa3, "lst");
        long long main = run.call(0x2a, 0, 0xa1, 0xa2, "main");
        long long push = run.call(0x2a, 1, 0xa2, 0xa3, "push", {{"int", "n", "5"}});
        run.data(0x2a, 2, {{"Stack", "s", "@"}, {"int", "top", "3"}});
        run.ret(0x2a, 1, push, {{"int", "", "7"}});
        long long worker = run.call(0x3b, 0, 0xa1, 0xa3, "worker");
        run.adhoc(0x3b, 1, "tick 100%");
        long long pop = run.call(0x3b, 1, 0xa3, 0xa2, "pop");
        run.ret(0x3b, 1, pop);
        run.ret(0x3b, 0, worker);
        long long again = run.call(0x2a, 1, 0xa2, 0xa3, "push", {{"int", "n", "6"}});
        run.ret(0x2a, 1, again);
        run.ret(0x2a, 0, main);

        Client &c = *db.vizo()->get_client();
        c.createSockets(rundir.path().c_str());
        engine = std::make_unique<fakeengine::FakeEngine>(rundir.path(), getpid());
        engine->run([this](fakeengine::FakeEngine &f) { run.serve(f); });
        ASSERT_EQ(c.openSockets(0), 1);
        db.set_application_kind(2);   // a native program the engine reported loaded
        db.application_loaded();
        ApplicationThread::set_thread_support(1);
        ApplicationThread::set_show_thread_specifier(1);
        view.set_panes(&source, &dest, &message);
        view.viewable_lines = 5;
    }
    void TearDown() override
    {
        ApplicationThread::set_thread_support(0);
        ApplicationThread::set_show_thread_specifier(0);
        db.vizo()->get_client()->closeSockets();
        engine->join();
    }
    // The display manager's part: message views on for every thread.
    void threads_on()
    {
        db.update_threads();
        for (int i = 0; i < db.no_of_threads(); ++i)
            db.threadAt(i)->set_msgview_setting(1);
    }
    void open()
    {
        std::vector<Sp<ApdMessage>> msgs = view.fetch_messages(0, 0);
        view.fill_display(view.query_count - view.viewable_lines, msgs);
        view.changeScroll();
    }
    std::vector<std::string> requests(const char *name)
    {
        std::vector<std::string> out;
        for (auto &r : run.take())
            if (r.rfind(std::string(name) + "=", 0) == 0)
                out.push_back(r);
        return out;
    }

    celvane::test::TimeLimit limit{linktest::kFakeEngineLimit, "(the served run)"};
    linktest::InDir dir;
    celvane::test::SocketDir rundir;
    msgserver::Run run;
    std::unique_ptr<fakeengine::FakeEngine> engine;
    ApplicationDatabase db{"messages", 0, 0, 2000, 0};
    DatabaseMsgEngine link;
    MsgList view{&link, kThreadView};
    TextRows message{&view, kMessagePane}, source{&view, kSourcePane}, dest{&view, kDestinationPane};
};

TEST_F(ServedRun, OpensOnTheLastPageAndJumpsToTheFirst)
{
    threads_on();
    run.take();
    open();
    EXPECT_EQ(view.query_count, 12);
    EXPECT_EQ(view.first_line, 7);
    EXPECT_EQ(message.texts(), (std::vector<std::string>{" 3b:return ( )", "3b:return ( )", " 2a:push ( int n 6 )",
                                                          " 2a:return ( )", "2a:return ( )"}));
    EXPECT_EQ(source.texts(), (std::vector<std::string>{"lst", "s1", "q", "q", "s1"}));
    EXPECT_EQ(dest.texts(), (std::vector<std::string>{"q", "lst", "lst", "lst", "q"}));
    // Every thread shown: no query; one window in one request.
    std::vector<std::string> asked = run.take();
    EXPECT_EQ(asked[0], "message_count=0;");
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "list_messages=0;8;12;"), 1);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "msgv_collapse_states=0;8;12;"), 1);
    EXPECT_EQ(view.query_id, 0x3c);   // the engine made the view its query
    // The count of every message is the application's: the database finds
    // messages by id up to the last one, without asking again.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "message_count=0;"), 1);
    EXPECT_EQ(db.total_no_of_messages(), 12);
    EXPECT_EQ(db.live_no_of_messages(), 12);
    EXPECT_NE(link.message_by_id(12).type(), -1);

    // The first page: the missing window in one request, then its states.
    view.scroll_to_position(0);
    EXPECT_EQ(message.texts(),
              (std::vector<std::string>{"-2a:main ( )", " -2a:push ( int n 5 )", "  Stack s  : int top  = 3 , ",
                                        " 2a:return ( int  7 )", "-3b:worker ( )"}));
    EXPECT_EQ(source.texts(), (std::vector<std::string>{"s1", "q", "  ", "q", "s1"}));
    EXPECT_EQ(requests("list_messages"), std::vector<std::string>{"list_messages=3c;1;6;"});
}

TEST_F(ServedRun, FindsWithWrapAroundInTheEngine)
{
    threads_on();
    open();
    view.scroll_to_position(0);
    view.msg_options.type = 0;
    ASSERT_TRUE(view.choose_find_list(true));   // nothing selected: the message pane, line 0
    run.take();
    EXPECT_EQ(view.find_string("pop"), kFindShown);
    // Pane 2, from message 1 (the selected line included), the text's
    // length, case, whole word, then names, types and values as the pane
    // shows them.
    EXPECT_EQ(requests("msgv_find"), std::vector<std::string>{"msgv_find=3c;2;1;3;pop;0;0;1;0;1;"});
    EXPECT_EQ(view.first_line, 6);
    EXPECT_EQ(message.selected_row(), 0);
    EXPECT_EQ(source.selected_row(), 0);
    EXPECT_EQ(message.texts()[0], " 3b:pop ( )");
    // Nothing below the match: ask; from the top it is found again.
    EXPECT_EQ(view.repeat_find_string("pop"), kFindAskWrap);
    EXPECT_EQ(view.repeat_find(0), kFindShown);
    EXPECT_EQ(requests("msgv_find"), (std::vector<std::string>{"msgv_find=3c;2;8;3;pop;0;0;1;0;1;",
                                                              "msgv_find=3c;2;1;3;pop;0;0;1;0;1;"}));
    EXPECT_EQ(view.first_line, 6);
    EXPECT_EQ(view.repeat_find_string("nowhere"), kFindAskWrap);
    EXPECT_EQ(view.repeat_find(0), kFindNotPresent);
    // The destination pane alone selected: its names are searched.
    view.deselectallitems();
    dest.select_row(1);
    ASSERT_TRUE(view.choose_find_list(false));
    run.take();
    EXPECT_EQ(view.find_string("lst"), kFindShown);
    EXPECT_EQ(requests("msgv_find"), std::vector<std::string>{"msgv_find=3c;1;8;3;lst;0;0;1;0;1;"});
    EXPECT_EQ(view.first_line + dest.selected_row() + 1, 9);   // worker's return: to lst
}

TEST_F(ServedRun, ThreadFilterLevelsAndCollapse)
{
    threads_on();
    db.threadAt(1)->set_msgview_setting(0);   // thread 3b's messages off
    view.build_query_for_view();
    EXPECT_EQ(requests("msgv_query_create"), std::vector<std::string>{"msgv_query_create=thread;==;[2a,];;;"});
    open();
    EXPECT_EQ(view.query_count, 7);
    EXPECT_EQ(message.texts(), (std::vector<std::string>{"  Stack s  : int top  = 3 , ", " 2a:return ( int  7 )",
                                                          " 2a:push ( int n 6 )", " 2a:return ( )", "2a:return ( )"}));
    // The thread settings change: every thread again.
    db.threadAt(1)->set_msgview_setting(1);
    long long q = view.query_id;
    view.redraw_for_threads();
    EXPECT_EQ(requests("msgv_query_modify"),
              std::vector<std::string>{"msgv_query_modify=" + msgserver::hex(q) + ";thread;==;all;;"});
    EXPECT_EQ(view.query_count, 12);
    EXPECT_EQ(view.first_line, 2);   // the top line kept
    // Level 1 only: the outermost calls and returns.
    view.pressNum(1);
    EXPECT_EQ(view.query_count, 4);
    EXPECT_EQ(message.texts(), (std::vector<std::string>{"-2a:main ( )", "-3b:worker ( )", "3b:return ( )", "2a:return ( )"}));
    EXPECT_EQ(view.level_limited, 1);
    view.pressAll();
    EXPECT_EQ(view.level_limited, 0);
    // Collapse worker (a double click on its line): its callees go.
    view.scroll_to_position(0);
    ASSERT_EQ(message.texts()[4], "-3b:worker ( )");
    message.select_row(4);
    run.take();
    view.expand_or_collapse(0);
    std::vector<std::string> modify = requests("msgv_query_modify");
    ASSERT_EQ(modify.size(), 1u);
    EXPECT_NE(modify[0].find(";collapse;5;1;"), std::string::npos) << modify[0];
    EXPECT_EQ(view.query_count, 9);
    EXPECT_EQ(message.texts()[4], "+3b:worker ( )");
    // And expanded again (the Chunk button).
    message.select_row(4);
    view.expand_or_collapse(1);
    EXPECT_EQ(view.query_count, 12);
    EXPECT_EQ(message.texts()[4], "-3b:worker ( )");
}

// The engine's message limit deletes the oldest messages: each deletion
// takes one entry, also one not fetched yet (confirmed by the count);
// a message of no entry of the view changes nothing.
TEST_F(ServedRun, DeletedMessagesLeaveTheList)
{
    threads_on();
    open();
    run.delete_oldest(2);
    run.take();
    view.deletemsg(1);
    view.deletemsg(2);
    EXPECT_EQ(requests("message_count").size(), 2u);
    EXPECT_EQ(view.no_of_lines, 10);
    EXPECT_EQ(view.first_line, 5);
    EXPECT_EQ(message.texts()[0], " 3b:return ( )");   // the same lines shown
    view.deletemsg(99);
    view.deletemsg(12);   // no longer in the engine's run, but this view's line: it goes
    EXPECT_EQ(view.no_of_lines, 9);
    EXPECT_EQ(message.texts().back(), " 2a:return ( )");
    EXPECT_EQ(source.row_count(), 4);
    // The first page is the run's first messages left.
    view.scroll_to_position(0);
    EXPECT_EQ(message.texts()[0], "  Stack s  : int top  = 3 , ");
    EXPECT_EQ(message.texts()[2], "-3b:worker ( )");
}

TEST_F(ServedRun, ObjectViewsListTheirObjectsMessages)
{
    threads_on();
    MsgList obj(&link, kObjectView);
    TextRows rows(&obj, kMessagePane);
    obj.set_panes(nullptr, nullptr, &rows);
    obj.viewable_lines = 20;
    obj.set_object(Sp<ApdObject>(0xa1, APD_OBJECT));
    obj.build_query_for_view();
    EXPECT_EQ(requests("msgv_query_create"), std::vector<std::string>{"msgv_query_create=object;==;a1;;"});
    std::vector<Sp<ApdMessage>> msgs = obj.fetch_messages(1, 1);
    obj.fill_display(0, msgs);
    EXPECT_EQ(rows.texts(), (std::vector<std::string>{"-2a:main ( )", "-3b:worker ( )", "3b:return ( )", "2a:return ( )"}));
    obj.destroy_query_for_view();
    EXPECT_EQ(requests("msgv_query_destroy").back(), "msgv_query_destroy=" + msgserver::hex(0x3c + 1) + ";");
}

}  // namespace
