// The active source view on a stopped program, on the scripted engine (the
// real engine runs no program): thread 2a stopped three calls deep; the
// stack buttons walk up and down its full stack, each call shown at the
// line the engine places it; a double click on a word evaluates it in the
// call shown, a sweep puts text into the same expression dialog; object
// data opens a browser on the call's object. An object or call the engine
// has not numbered (id 0) sends nothing.
#include "kitgui.h"
#include "drawn.h"

#include "scriptedrun.h"

#include <appdb/apthread.h>
#include <navdisplay/displaymgr.h>
#include <navinfo/evalexpr.h>
#include <navsource/sourceview.h>
#include <navviews/menus.h>
#include <navwidgets/ltoolbar.h>

#include <Xm/List.h>

#include <map>

using namespace kitgui;
using fakeengine::FakeEngine;

namespace {

class SourceData : public linktest::ScriptedRun {
protected:
    void SetUp() override
    {
        ScriptedRun::SetUp();
        std::string text;
        for (int i = 1; i <= 40; ++i)
            text += "int line" + std::to_string(i) + ";\n";
        source_ = home_.write("data.cc", text);
        ApplicationThread::set_thread_support(1);
        register_source_view();
    }
    void TearDown() override
    {
        mgr_.reset();
        ScriptedRun::TearDown();
    }
    // Thread 2a: calls 11, 12 and 13 on stacks 51, 52 and 53 (outermost
    // first), placed at lines 10, 20 and 30 of the file.
    void answer(FakeEngine &e, const std::string &name, const std::string &text) override
    {
        static const std::map<std::string, std::string> lines = {{"51;", "10"}, {"52;", "20"}, {"53;", "30"}};
        if (name == "get_file") {
            e.send("file_is", "f1;" + source_ + ";0;");
        } else if (name == "file_full_name") {
            e.send("file_full_name_is", source_);
        } else if (name == "list_file_sl_bps" || name == "list_sl_bps") {
            e.sendBytes("sl_bps_list", std::string("0;") + '\0');
        } else if (name == "list_file_function_bps") {
            e.send("file_function_bps_list", "0;");
        } else if (name == "current_thread") {
            e.send("current_thread_is", "2a;1;0;");
        } else if (name == "list_threads") {
            e.send("threads_list", "2a;1;0;");
        } else if (name == "list_full_stack" || name == "list_stack") {
            e.send(name == "list_stack" ? "stack" : "full_stack",
                   "51;a1;b1;f9;outer;2a;1;" + std::to_string(firstCall_) +
                       ";0;52;b1;b2;f9;middle;2a;2;12;0;53;b2;b3;f9;inner;2a;3;13;0;0;");
        } else if (name == "find_active_method" && lines.count(text)) {
            e.send("found_method", "f1;m;" + lines.at(text) + ";");
        } else if (name == "evaluate") {
            e.send("evaluated", "d3;1;0;int;b;000001;4;0;");
        } else if (name == "list_autos") {
            e.send("autos_list", "d4;1;0;int;i;000001;3;0;");
        } else if (name == "list_globals") {
            e.send("globals_list", "d5;1;0;int;g;000001;7;0;");
        } else if (name == "expand") {
            e.send("expanded_data", "d1;1;0;Node*;next;000004;0x10;0;");
        } else {
            e.send("error", FakeEngine::lp("MM_InternalError"));
        }
    }
    SourceView *open()
    {
        DisplayView *v = mgr_->sourcedisplay();
        auto *s = v ? static_cast<SourceView *>(v->window()) : nullptr;
        if (s)
            s->warn = [this](const char *key) { warnings_.push_back(key); };
        return s;
    }
    // The program stops at line 30 with object aa current.
    bool stopAt30(SourceView *v, const char *object = "aa")
    {
        notice("sourceline", std::string("f1;data.cc;30;") + object + ";2a;");
        return waitFor([&] { return v->file_shown() && v->shown_line() == 30; }) &&
               waitFor([&] { return viewable(v->list->list()); });
    }
    // A point in the list's window on list line `line` (0-based) over
    // character `chr` of its text, as the list itself maps points.
    bool pointAt(SourceView *v, int line, int chr, int *x, int *y)
    {
        Position top = 0;
        Dimension h = 0;
        if (!XmListPosToBounds(v->list->list(), line + 1, nullptr, &top, nullptr, &h))
            return false;
        *y = top + h / 2;
        for (*x = 0; *x < 600; ++*x) {
            int l = -1, c = -1, a, b, r, d;
            v->list->lineAndCharAt(*x, *y, &l, &c, 0, &a, &b, &r, &d);
            if (l == line && c == chr)
                return true;
        }
        return false;
    }
    int listRootX(SourceView *v, int x, int y, int *ry)
    {
        Window child;
        int rx = 0;
        XTranslateCoordinates(notifier.display(), XtWindow(v->list->list()), DefaultRootWindow(notifier.display()),
                              x, y, &rx, ry, &child);
        return rx;
    }

    std::string source_;
    int firstCall_ = 11;
    std::vector<std::string> warnings_;
    std::unique_ptr<DisplayMgr> mgr_ = std::make_unique<DisplayMgr>(nullptr);
};

TEST_F(SourceData, TheStackButtonsWalkTheCurrentThreadsStack)
{
    SourceView *v = open();
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(stopAt30(v)) << faultLog();
    LToolBarButton *up = v->tool_bar->button("SVUpStackBtn");
    LToolBarButton *down = v->tool_bar->button("SVDnStackBtn");
    ASSERT_TRUE(up && down);
    EXPECT_TRUE(up->enabled);
    EXPECT_FALSE(down->enabled);

    // Each step: the button clicked, then the line shown, the depth and
    // the two buttons.
    const struct {
        LToolBarButton *button;
        int line, depth;
        bool up, down;
    } steps[] = {
        {up, 20, 1, true, true},   {up, 10, 2, false, true},   {down, 20, 1, true, true},
        {down, 30, 0, true, false},
    };
    for (auto &s : steps) {
        SCOPED_TRACE(s.line);
        click(s.button->button->widget());
        ASSERT_TRUE(waitFor([&] { return v->shown_line() == s.line && v->stack_depth == s.depth; }))
            << v->shown_line() << " " << v->stack_depth << faultLog();
        EXPECT_TRUE(v->file_shown());
        EXPECT_EQ(up->enabled, s.up);
        EXPECT_EQ(down->enabled, s.down);
        if (s.line == 10) {
            waitFor([&] { return lineDrawn(v->list->list(), 10) && caughtUp(); });
            shot("sourceview-up-stack");
            // Up past the outermost call (the menu item, the button being
            // off): the view stays on it.
            v->move_up_stack();
            EXPECT_EQ(v->stack_depth, 2);
            EXPECT_EQ(v->shown_line(), 10);
            EXPECT_FALSE(up->enabled);
        }
    }
    // Down at the innermost call does nothing.
    v->move_down_stack();
    EXPECT_EQ(v->stack_depth, 0);
    EXPECT_EQ(asked("find_active_method="),
              (std::vector<std::string>{"find_active_method=52;", "find_active_method=51;",
                                        "find_active_method=52;", "find_active_method=53;"}));
    // The thread was asked for once: the context has not changed. A new
    // stop changes it, and the next move asks again.
    EXPECT_EQ(asked("current_thread=").size(), 1u);
    db_->change_context();
    click(up->button->widget());
    ASSERT_TRUE(waitFor([&] { return v->shown_line() == 20; }));
    EXPECT_EQ(asked("current_thread=").size(), 2u);
    EXPECT_EQ(asked("find_active_method=").size(), 5u);
    EXPECT_TRUE(warnings_.empty());
}

TEST_F(SourceData, ClicksEvaluateInTheCallShownAndObjectDataOpensABrowser)
{
    SourceView *v = open();
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(stopAt30(v)) << faultLog();
    click(v->tool_bar->button("SVUpStackBtn")->button->widget());
    ASSERT_TRUE(waitFor([&] { return v->shown_line() == 20; })) << faultLog();
    // The clicks below go to the screen's points of line 20's text: drawn
    // there, at the size the window manager gave.
    ASSERT_TRUE(waitFor([&] { return lineDrawn(v->list->list(), 20) && caughtUp(); }));

    // A double click on "line20" (list line 19, after the marker columns
    // and "int "): evaluated at once on the middle call's stack.
    std::string text = v->list->stringAt(19).gets();
    size_t word = text.find("line20");
    ASSERT_NE(word, std::string::npos) << text;
    int x = 0, y = 0, ry = 0;
    ASSERT_TRUE(pointAt(v, 19, int(word) + 2, &x, &y));
    int rx = listRootX(v, x, y, &ry);
    xdo("mousemove " + std::to_string(rx) + " " + std::to_string(ry) + " click --repeat 2 --delay 80 1");
    ASSERT_TRUE(waitFor([&] { return !asked("evaluate=").empty(); })) << faultLog();
    std::string sent = asked("evaluate=")[0];
    EXPECT_EQ(sent.rfind("evaluate=52;", 0), 0u) << sent;
    EXPECT_NE(sent.find("line20"), std::string::npos) << sent;
    ASSERT_NE(v->evaluator, nullptr);
    EvalExprDialog *reused = v->evaluator;
    EXPECT_EQ(std::string(reused->exprline->getText()), "line20");

    // A sweep over "int" on the same line: into the same dialog, not
    // evaluated.
    size_t before = asked("evaluate=").size();
    size_t intAt = text.find("int");
    int x0, x1, y0;
    ASSERT_TRUE(pointAt(v, 19, int(intAt), &x0, &y0));
    ASSERT_TRUE(pointAt(v, 19, int(intAt) + 2, &x1, &y0));
    int r0 = listRootX(v, x0, y0, &ry);
    int r1 = listRootX(v, x1 + 2, y0, &ry);
    xdo("mousemove " + std::to_string(r0) + " " + std::to_string(ry) + " mousedown 1 mousemove " +
        std::to_string((r0 + r1) / 2) + " " + std::to_string(ry) + " mousemove " + std::to_string(r1) + " " +
        std::to_string(ry) + " mouseup 1");
    ASSERT_TRUE(waitFor([&] { return std::string(reused->exprline->getText()) == "int"; }))
        << reused->exprline->getText();
    EXPECT_EQ(v->evaluator, reused);
    // Every event of the sweep handled: an evaluation it asked for would
    // have been sent (and heard, as it waits for the engine's answer).
    ASSERT_TRUE(waitFor(caughtUp));
    EXPECT_EQ(asked("evaluate=").size(), before);
    shot("sourceview-evaluate");

    // Object data: the middle call's object, b2.
    v->objectdata();
    ASSERT_FALSE(asked("expand=").empty()) << faultLog();
    EXPECT_EQ(asked("expand=")[0].rfind("expand=2;b2;", 0), 0u) << asked("expand=")[0];
    EXPECT_EQ(v->drawing_area->browser_object_id, 0xb2);
    EXPECT_TRUE(v->drawing_area->menus->menu(SourceView::kDismissMenu)->enabled(1));
    EXPECT_EQ(v->browsers->collections(), 1);
    // Clear browser: the browsers of that object go.
    v->m_clearbrowser(*v);
    EXPECT_EQ(v->browsers->collections(), 0);
    EXPECT_EQ(v->drawing_area->browser_object_id, -1);

    // Automatics of the call shown, global data, and a fresh expression
    // dialog that is not the one the clicks share.
    v->showautos();
    EXPECT_EQ(asked("list_autos="), (std::vector<std::string>{"list_autos=52;"}));
    db_->set_global_object_id(0x99);
    v->globaldata();
    EXPECT_EQ(asked("list_globals=").size(), 1u);
    EXPECT_EQ(v->drawing_area->browser_object_id, 0x99);
    v->eval_expr();
    EXPECT_EQ(v->evaluator, reused);
    EXPECT_EQ(v->browsers->expr_count(0), 2);
    EXPECT_TRUE(warnings_.empty());
}

// Objects and calls without the engine's number: the command warns and the
// engine hears nothing.
TEST_F(SourceData, NothingIsSentForAnObjectOrCallNumberedZero)
{
    firstCall_ = 0;
    SourceView *v = open();
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(stopAt30(v, "0")) << faultLog();
    const struct {
        const char *what;
        int depth;
        std::function<void()> command;
        const char *request, *warning;
    } cases[] = {
        {"object data of object 0", 0, [v] { v->objectdata(); }, "expand=", "CANNOT_LOCATE_CURRENT_OBJECT_MSG"},
        {"global data without a global object", 0, [v] { v->globaldata(); }, "list_globals=",
         "CANNOT_LOCATE_GLOBAL_OBJECT_MSG"},
        {"a click's text in call 0", 2, [v] { v->eval_this_expr("x", 1); }, "evaluate=",
         "CANNOT_LOCATE_CURRENT_MESSAGE_MSG"},
        {"automatics of call 0", 2, [v] { v->showautos(); }, "list_autos=", "CANNOT_LOCATE_CURRENT_MESSAGE_MSG"},
        {"an expression in call 0", 2, [v] { v->eval_expr(); }, "evaluate=", "CANNOT_LOCATE_CURRENT_MESSAGE_MSG"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        v->stack_depth = c.depth;
        warnings_.clear();
        // (each of these requests waits for the engine's answer: one sent
        // is heard by the time the command returns)
        c.command();
        EXPECT_TRUE(asked(c.request).empty());
        EXPECT_EQ(warnings_, (std::vector<std::string>{c.warning}));
    }
    EXPECT_EQ(v->evaluator, nullptr);
}

}  // namespace
