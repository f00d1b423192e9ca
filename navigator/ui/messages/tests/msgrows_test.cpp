// The text of the panes' rows: the worked example, the display modes, data
// and ad hoc rows, the replay marks and names of any length.
#include "memengine.h"

#include <gtest/gtest.h>

using namespace msgtest;

namespace {

struct Example {
    Run run;
    MemoryEngine engine{run};
    MsgList view{&engine, kThreadView};
    TextRows message{&view, kMessagePane}, source{&view, kSourcePane}, dest{&view, kDestinationPane};
    Sp<ApdThread> t2 = run.thread("t2", 0x22);
    Sp<ApdObject> s1 = run.object("s1", 0x501), q = run.object("q", 0x502);
    Sp<ApdMessage> push = run.call(t2, 2, s1, q, "push", args({{"int", "n", "5"}}));
    Sp<ApdMessage> back = run.ret(t2, 2, push, args({{"int", nullptr, "7"}}));

    Example()
    {
        view.set_panes(&source, &dest, &message);
        view.viewable_lines = 10;
        view.add(push, 0, kStateExpandable);
        view.addreturn(back, 0);
        engine.take();
    }
};

TEST(MessageRows, WorkedExampleInEveryPane)
{
    Example x;
    x.message.setmark(1, x.push, 0);
    EXPECT_EQ(x.message.pack(x.push), ">  +t2:push ( int n 5 )");
    EXPECT_EQ(x.message.pack(x.back), "  t2:return ( int  7 )");
    for (auto *m : {&x.push, &x.back}) {
        EXPECT_EQ(x.source.packobj(*m, 1), "s1");
        EXPECT_EQ(x.dest.packobj(*m, 0), "q");
    }
    // The panes the list filled: one row per message, object names in
    // the side panes; the mark redrew the call's row.
    EXPECT_EQ(x.message.texts(), (std::vector<std::string>{">  +t2:push ( int n 5 )", "  t2:return ( int  7 )"}));
    EXPECT_EQ(x.source.texts(), (std::vector<std::string>{"s1", "s1"}));
    EXPECT_EQ(x.dest.texts(), (std::vector<std::string>{"q", "q"}));
    // Marks show in the message pane only, never in a stack view.
    MsgList stack(&x.engine, kStackView);
    TextRows stack_rows(&stack, kMessagePane);
    EXPECT_EQ(stack_rows.pack(x.push), "t2:push ( int n 5 )");
}

TEST(MessageRows, DisplayModeTableAndArgumentParts)
{
    Example x;
    x.message.setmark(1, x.push, 0);
    struct Case {
        int name, value, type, mode;
        const char *row;
    } cases[] = {
        {0, 0, 0, 7, ">  +t2:push ( )"},        {1, 1, 1, 6, ">  +t2:push ( int n 5 )"},
        {0, 0, 1, 2, ">  +t2:push ( int )"},    {1, 1, 0, 3, ">  +t2:push ( n 5 )"},
        {1, 0, 1, 4, ">  +t2:push ( int n )"},  {1, 0, 0, 0, ">  +t2:push ( n )"},
        {0, 1, 1, 5, ">  +t2:push ( int 5 )"},  {0, 1, 0, 1, ">  +t2:push ( 5 )"},
    };
    for (const Case &c : cases) {
        msgmode m;
        m.name = c.name;
        m.value = c.value;
        m.type = c.type;
        x.message.reconfigure(m);
        EXPECT_EQ(x.message.display_mode(), c.mode) << c.name << c.value << c.type;
        EXPECT_EQ(x.message.pack(x.push), c.row) << c.mode;
    }
}

TEST(MessageRows, ArgumentListsDataAndAdhocRows)
{
    Example x;
    Sp<ApdThread> def = x.run.thread("def", 0x10101010);
    struct Case {
        Sp<ApdMessage> msg;
        const char *row;
    } cases[] = {
        // No argument collection: the name and one blank; an empty one "( )".
        {x.run.call(x.t2, 0, x.s1, x.q, "bare"), "t2:bare "},
        {x.run.call(x.t2, 0, x.s1, x.q, "empty", args({})), "t2:empty ( )"},
        // An argument value beginning with "@" is shown.
        {x.run.call(def, 1, x.s1, x.q, "at", args({{"T*", "p", "@0x10"}})), " at ( T* p @0x10 )"},
        {x.run.data(x.t2, 1, args({{"Stack", "s", nullptr}, {"int", "top", "3"}, {"int", "size", "10"}})),
         " Stack s  : int top  = 3 , int size  = 10 , "},
        // One element shows its value; a data value beginning with "@" does not.
        {x.run.data(x.t2, 0, args({{"int", "n", "4"}})), "int n  = 4 , "},
        {x.run.data(x.t2, 0, args({{"T*", "p", "@0x10"}})), "T* p , "},
        {x.run.adhoc(x.t2, 2, "%s%n text"), "  %s%n text"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(x.message.pack(c.msg), c.row);
    // Data and ad hoc messages: two blanks in the object panes.
    EXPECT_EQ(x.source.packobj(cases[3].msg, 1), "  ");
    EXPECT_EQ(x.dest.packobj(cases[6].msg, 0), "  ");
}

TEST(MessageRows, ReplayMarksNeverShareAMessage)
{
    Example x;
    x.message.setmark(1, x.back, 1);
    x.message.setmark(0, x.back, 1);   // the end mark on the start's message: the start goes
    EXPECT_EQ(x.message.replay_start_id(), 0);
    EXPECT_EQ(x.message.replay_end_id(), int(x.back.id()));
    EXPECT_EQ(x.message.texts()[1], "<  t2:return ( int  7 )");
    x.message.setmark(1, x.push, 0);   // start before the end: both stay
    EXPECT_EQ(x.message.texts(), (std::vector<std::string>{">  +t2:push ( int n 5 )", "<  t2:return ( int  7 )"}));
    // A mark on a message scrolled out of the pane changes no row.
    x.view.first_line = 5;
    x.message.setmark(0, x.push, 0);
    x.view.first_line = 0;
    EXPECT_EQ(x.message.texts()[0], ">  +t2:push ( int n 5 )");
    EXPECT_EQ(x.message.replay_start_id(), 0);   // the end mark took the start's message
    EXPECT_EQ(x.message.replay_end_id(), int(x.push.id()));
}

TEST(MessageRows, ColoursComeFromTheThreadSettings)
{
    Example x;
    x.run.settings[0]->set_colour("#ff0000");
    EXPECT_EQ(x.message.colour(x.push), "#ff0000");
    EXPECT_EQ(x.message.colour(x.back), "#ff0000");   // a return takes its call's thread
    x.message.clear_rows();
    x.message.append(x.push, 0);
    Sp<ApdMessage> d = x.run.data(x.t2, 0, args({{"int", "n", "4"}}));
    x.message.append(d, 0);
    EXPECT_EQ(x.message.rows()[0].colour, "#ff0000");
    EXPECT_EQ(x.message.rows()[1].colour, "");   // data rows in the list's own colour
    x.message.replace(d, 1);                     // until rebuilt
    EXPECT_EQ(x.message.rows()[1].colour, "#ff0000");
}

// Names of the traced program have no length limit.
TEST(MessageRows, LongNamesInEveryRowKind)
{
    Example x;
    std::string cls(5000, 'C'), fn = cls + "::" + std::string(3000, 'f');
    Sp<ApdObject> big = x.run.object(cls.c_str(), 0x777);
    Sp<ApdMessage> c = x.run.call(x.t2, 0, big, big, fn.c_str(), args({{cls.c_str(), cls.c_str(), cls.c_str()}}));
    EXPECT_EQ(x.message.pack(c), "t2:" + fn + " ( " + cls + " " + cls + " " + cls + " )");
    EXPECT_EQ(x.source.packobj(c, 1), cls);
    Sp<ApdMessage> d = x.run.data(x.t2, 0, args({{cls.c_str(), cls.c_str(), cls.c_str()}}));
    EXPECT_EQ(x.message.pack(d), cls + " " + cls + "  = " + cls + " , ");
    Sp<ApdMessage> a = x.run.adhoc(x.t2, 0, cls.c_str());
    EXPECT_EQ(x.message.pack(a), cls);
    x.view.add(c, 0, kStateCollapsible);
    EXPECT_EQ(x.source.texts().back(), cls);
}

}  // namespace
