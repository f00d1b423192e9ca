// Stack views on the scripted engine (the real engine runs no program):
// thread 2a stopped two traced calls deep (three on its full stack). The
// display manager opens the views; the engine's call and return notices
// push and pop lines of the view's own thread only; the lines are drawn in
// the thread's colour, and a colour chosen in the thread settings dialog
// recolours them (read back as pixels); the source view's stack moves
// select the call on the full stack view; the window manager closes it.
// As message views they show the callers and callees beside the calls,
// take their line options from a dialog without the level option, and
// write themselves to a file.
#include "kitgui.h"
#include "drawn.h"

#include "scriptedrun.h"

#include <appdb/apthread.h>
#include <model/apdclass.h>
#include <model/apdobj.h>
#include <navbase/gtables.h>
#include <navdisplay/displaymgr.h>
#include <navmessages/msgoptions.h>
#include <navmessages/stackview.h>
#include <navsource/sourceview.h>
#include <prefs/threads.h>

#include <Xm/List.h>

#include <sstream>

using namespace kitgui;
using fakeengine::FakeEngine;

namespace {

Widget shellOf(Widget w)
{
    while (w && !XtIsShell(w))
        w = XtParent(w);
    return w;
}

class StackViews : public linktest::ScriptedRun {
protected:
    void SetUp() override
    {
        ScriptedRun::SetUp();
        ASSERT_TRUE(StartGStringTables()) << "the string tables under resource";
        ApplicationThread::set_thread_support(1);
        // The callers and callees of the stack's calls.
        new Pio(new ApdClass("Shape", 0, 0, 1, 0, ApdClass::kNoDefn, 0xc1, 0));
        for (auto [id, name] : {std::pair{0xa1LL, "app"}, {0xb1LL, "shape"}, {0xb2LL, "log"}, {0xb3LL, "disk"}})
            new Pio(new ApdObject(Sp<ApdClass>(0xc1, APD_CLASS), name, 1, 1, 1, 0, Sp<ApdObject>(), Sp<ApdObject>(),
                                  nullptr, nullptr, id, APD_OBJECT));
        // The program has been started (and stopped): views open per thread.
        db_->set_running(true);
        register_stack_views();
        db_->update_threads();
        ASSERT_EQ(db_->no_of_threads(), 1);
        thread_ = db_->threadAt(0);
    }
    void TearDown() override
    {
        mgr_.reset();
        ScriptedRun::TearDown();
    }
    void answer(FakeEngine &e, const std::string &name, const std::string &text) override
    {
        const std::string outer = "51;a1;b1;f9;outer;2a;1;11;0;", middle = "52;b1;b2;f9;middle;2a;2;12;0;";
        if (name == "list_threads" || name == "current_thread")
            e.send(name == "list_threads" ? "threads_list" : "current_thread_is", "2a;1;0;");
        else if (name == "list_stack" && text == "2a;")
            e.send("stack", outer + middle + deeper_ + "0;");
        else if (name == "list_full_stack" && text == "2a;")
            e.send("full_stack", outer + "60;b2;b3;f8;untraced;2a;3;13;0;" + middle + "0;");
        else if (name == "get_message" && sent(text.substr(0, text.find(';'))).size())
            // A call or return of a notice, looked up again by its id.
            e.send("message_is", sent(text.substr(0, text.find(';'))) + "0;");
        else if (name != "run")   // a run is asked for no answer
            e.send("error", FakeEngine::lp("MM_InternalError"));
    }
    StackView *view(DisplayViewKind kind)
    {
        DisplayView *v = mgr_->count(kind) ? mgr_->view(kind, 0) : nullptr;
        return v ? static_cast<StackView *>(v->window()) : nullptr;
    }
    // Whether some pixel of list line `line` (from 0) has this colour.
    static bool lineHasColour(StackView *v, int line, unsigned long rgb)
    {
        Position top = 0;
        Dimension h = 0;
        Widget w = v->message_pane->list();
        if (!XmListPosToBounds(w, line + 1, nullptr, &top, nullptr, &h))
            return false;
        XSync(notifier.display(), False);
        XImage *img = XGetImage(notifier.display(), XtWindow(w), 0, top, 120, h, AllPlanes, ZPixmap);
        bool found = false;
        for (int y = 0; img && y < int(h) && !found; ++y)
            for (int x = 0; x < 120 && !found; ++x)
                found = (XGetPixel(img, x, y) & 0xffffff) == rgb;
        if (img)
            XDestroyImage(img);
        return found;
    }
    // Whether the view shows `calls` lines: a view fills as many as its
    // height holds, and a window manager gives the height after the window
    // shows (a new window first shows one line).
    static bool showing(StackView *v, size_t calls)
    {
        return viewable(v->message_pane->list()) && v->lines().size() == calls;
    }
    using Lines = std::vector<std::string>;
    // A call (numbered id) and its return (id + 1) the engine notices,
    // kept to be asked for again by number (in decimal).
    std::string msg(const char *thread, const char *name, int id)
    {
        std::string body = std::string("b2;b9;f7;") + name + ";" + thread + ";3;" + std::to_string(id) + ";" +
                           std::to_string(id + 1) + ";0;0;";
        remember(id, "msg;" + body);
        return body;
    }
    std::string ret(const char *thread, int call)
    {
        std::string body = std::to_string(call) + ";" + thread + ";3;" + std::to_string(call + 1) + ";0;0;";
        remember(call + 1, "ret;" + body);
        return body;
    }
    void remember(int id, const std::string &wire)
    {
        std::lock_guard<std::mutex> l(sent_m_);
        sent_[std::to_string(id)] = wire.substr(0, wire.size() - 2);   // without the list's end
    }
    std::string sent(const std::string &number)
    {
        std::lock_guard<std::mutex> l(sent_m_);
        auto it = sent_.find(number);
        return it == sent_.end() ? "" : it->second;
    }
    std::mutex sent_m_;
    std::map<std::string, std::string> sent_;

    ApplicationThread *thread_ = nullptr;
    std::string deeper_;   // calls below "middle" on the filtered stack
    std::unique_ptr<DisplayMgr> mgr_ = std::make_unique<DisplayMgr>(nullptr);
};

TEST_F(StackViews, AStackViewFollowsTheCallsAndReturnsOfItsThread)
{
    ASSERT_EQ(thread_->set_colour("blue"), 1);
    mgr_->stackdisplay();
    StackView *v = view(kViewStack);
    ASSERT_NE(v, nullptr) << faultLog();
    EXPECT_EQ(v->stack_thread, thread_);
    ASSERT_TRUE(waitFor([&] { return showing(v, 2); })) << testing::PrintToString(v->lines());
    EXPECT_EQ(v->lines(), (Lines{"2a:outer ( )", "2a:middle ( )"}));

    // A call of thread 3b, then one of 2a: only the second is pushed.
    notice("msg", msg("3b", "elsewhere", 301));
    notice("msg", msg("2a", "pushed", 303));
    ASSERT_TRUE(waitFor([&] { return v->lines().size() == 3; })) << faultLog() << testing::PrintToString(asked("get_message"));
    EXPECT_EQ(v->lines(), (Lines{"2a:outer ( )", "2a:middle ( )", "2a:pushed ( )"}));
    // Every line in the thread's colour, blue, once the pushed one is drawn.
    EXPECT_TRUE(waitFor([&] { return lineHasColour(v, 2, 0x0000ffu); }));
    EXPECT_TRUE(lineHasColour(v, 0, 0x0000ffu));
    shot("stackview");

    // Its return (a return of 3b first, which changes nothing) leaves the
    // view as it was.
    notice("ret", ret("3b", 301));
    notice("ret", ret("2a", 303));
    ASSERT_TRUE(waitFor([&] { return v->lines().size() == 2; })) << faultLog();
    EXPECT_EQ(v->lines(), (Lines{"2a:outer ( )", "2a:middle ( )"}));

    // Closed by the window manager: the display manager forgets it.
    wmClose(shellOf(v->outer()));
    ASSERT_TRUE(waitFor([&] { return mgr_->count(kViewStack) == 0; }));
}

// The full stack view lists the untraced call too; opened beside the
// source view it selects the call the source view shows (the innermost),
// and then any call the source view moves to.
TEST_F(StackViews, TheFullStackViewShowsEveryCallAndSelectsTheOneShown)
{
    register_source_view();
    ASSERT_NE(mgr_->sourcedisplay(), nullptr);
    ASSERT_TRUE(mgr_->full_stackdisplay()) << faultLog() << testing::PrintToString(asked(""));
    StackView *v = view(kViewFullStack);
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(waitFor([&] { return showing(v, 3); })) << testing::PrintToString(v->lines());
    EXPECT_EQ(v->lines(), (Lines{"2a:outer ( )", "2a:untraced ( )", "2a:middle ( )"}));
    ASSERT_EQ(v->no_of_lines, 3);
    auto selected = [&] { return selectedPosition(v->message_pane->list()); };
    EXPECT_EQ(selected(), 3);
    mgr_->select_msg_on_stack(v->call_at(1));
    EXPECT_EQ(selected(), 2);
}

// A colour chosen in the thread settings dialog redraws the thread's stack
// view in it.
TEST_F(StackViews, TheThreadSettingsRecolourTheLines)
{
    mgr_->stackdisplay();
    StackView *v = view(kViewStack);
    ASSERT_NE(v, nullptr);
    // (drawn first, so that no yellow says something)
    ASSERT_TRUE(waitFor([&] { return lineDrawn(v->message_pane->list(), 2); }));
    EXPECT_FALSE(lineHasColour(v, 1, 0xffff00u));
    bool done = false;
    int ok = run_threads_dialog(nullptr, mgr_.get(), [&](Threads *d) {
        Every driver(100, [&, d] {
            if (done || !viewable(d->ok_button->widget()))
                return;
            done = true;
            const auto &choices = thread_colour_choices();
            for (size_t i = 0; i < choices.size(); ++i)
                if (std::string(choices[i].label_key) == "COL_YELLOW_TXT")
                    d->colours[0]->selectItem(int(i));
            click(d->ok_button->widget());
        });
        d->modal();
    });
    EXPECT_EQ(ok, 1);
    v = view(kViewStack);
    ASSERT_NE(v, nullptr);
    for (int line : {0, 1})
        EXPECT_TRUE(waitFor([&] { return lineHasColour(v, line, 0xffff00u); })) << line;
    EXPECT_EQ(v->lines(), (Lines{"2a:outer ( )", "2a:middle ( )"})) << faultLog() << testing::PrintToString(asked(""));
    shot("stackview-recoloured");
}

// A stack deeper than the window opens scrolled to its innermost call. The
// stack view and the full stack view keep their geometry in sections of
// their own, written when they close.
TEST_F(StackViews, DeepStacksShowTheInnermostCallAndEachVariantKeepsItsGeometry)
{
    for (int i = 0; i < 40; ++i)
        deeper_ += "7" + std::to_string(i) + ";b2;b2;f9;deep" + std::to_string(i) + ";2a;" + std::to_string(3 + i) +
                   ";" + std::to_string(100 + i) + ";0;";
    mgr_->stackdisplay();
    StackView *v = view(kViewStack);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->no_of_lines, 42);
    // Shown at the size the window manager gave, the last line drawn.
    ASSERT_TRUE(waitFor([&] {
        return viewable(v->message_pane->list()) && caughtUp() &&
               lineDrawn(v->message_pane->list(), v->viewable_lines);
    })) << v->viewable_lines;
    // The panes hold the innermost screenful, the last line in view.
    ASSERT_GT(v->viewable_lines, 1);
    ASSERT_LT(v->viewable_lines, 42);
    EXPECT_EQ(v->first_line, 42 - v->viewable_lines);
    ASSERT_EQ(int(v->lines().size()), v->viewable_lines);
    EXPECT_EQ(v->lines().back(), "2a:deep39 ( )");
    shot("stackview-deep");
    EXPECT_TRUE(XmListPosToBounds(v->message_pane->list(), v->viewable_lines, nullptr, nullptr, nullptr, nullptr))
        << "innermost in view";
    EXPECT_EQ(v->scrollbar_pos(), v->first_line);

    ASSERT_TRUE(mgr_->full_stackdisplay());
    StackView *full = view(kViewFullStack);
    ASSERT_NE(full, nullptr);
    v->move(333, 222, 280, 190);
    full->move(633, 422, 260, 170);
    // The windows' places as the server has them (moved by a window
    // manager, its answer) before they close and write them.
    ASSERT_TRUE(waitFor([&] {
        return placedNear(shellOf(v->outer()), 333, 222, 280, 190) &&
               placedNear(shellOf(full->outer()), 633, 422, 260, 170) && caughtUp();
    })) << faultLog();
    wmClose(shellOf(v->outer()));
    wmClose(shellOf(full->outer()));
    ASSERT_TRUE(waitFor([&] { return !mgr_->count(kViewStack) && !mgr_->count(kViewFullStack); }));
    // Where the windows were, within a window manager's frame.
    const struct {
        const char *section;
        int x, y, w, h;
    } expected[] = {{"StackView", 333, 222, 280, 190}, {"FullStackView", 633, 422, 260, 170}};
    for (auto &e : expected) {
        SCOPED_TRACE(e.section);
        EXPECT_NEAR(profile_int(e.section, "x", -1), e.x, 40);
        EXPECT_NEAR(profile_int(e.section, "y", -1), e.y, 40);
        EXPECT_NEAR(profile_int(e.section, "w", -1), e.w, 40);
        EXPECT_NEAR(profile_int(e.section, "h", -1), e.h, 40);
        EXPECT_EQ(profile_int(e.section, "iconic", -1), 0);
    }
}

// A stack view is a message view: the senders and receivers of its calls
// in the side panes, the pane choices kept in its own section, its lines
// written to a file under the stack's title.
TEST_F(StackViews, TheSidePanesShowTheCallersAndCalleesAndTheViewWritesItself)
{
    mgr_->stackdisplay();
    StackView *v = view(kViewStack);
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(waitFor([&] { return showing(v, 2); })) << testing::PrintToString(v->lines());
    ASSERT_NE(v->source_pane, nullptr);
    ASSERT_NE(v->dest_pane, nullptr);
    auto rows = [](MsgPane *p) {
        Lines out;
        for (int i = 0; p && i < p->count(); ++i)
            out.push_back(p->stringAt(i).gets());
        return out;
    };
    EXPECT_EQ(rows(v->source_pane), (Lines{"app", "shape"}));
    EXPECT_EQ(rows(v->dest_pane), (Lines{"shape", "log"}));
    waitFor([&] { return lineDrawn(v->message_pane->list(), 2) && caughtUp(); });
    shot("stackview-panes");

    // The full stack view's own lines, its panes filled the same way.
    ASSERT_TRUE(mgr_->full_stackdisplay());
    StackView *full = view(kViewFullStack);
    ASSERT_NE(full, nullptr);
    ASSERT_TRUE(waitFor([&] { return showing(full, 3); })) << testing::PrintToString(full->lines());
    EXPECT_EQ(rows(full->dest_pane), (Lines{"shape", "disk", "log"}));

    // Write to file: the stack's title line, then a line a call.
    std::string path = run_.path() + "/stack.txt", error;
    ASSERT_TRUE(full->write_view(path, &error)) << error;
    std::istringstream in(slurp(path));
    Lines lines;
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind("Full stack of ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "app               ---->  shape           2a:outer ( )");
    EXPECT_EQ(lines[2], "log               ---->  disk            2a:untraced ( )");
    EXPECT_EQ(lines[3], "shape             ---->  log             2a:middle ( )");

    // View/Source objects takes the pane away; the choice is the stack
    // view's alone, and a stack view opened next comes without it.
    VObject none;
    v->m_source(none);
    EXPECT_EQ(v->source_pane, nullptr);
    wmClose(shellOf(v->outer()));
    ASSERT_TRUE(waitFor([&] { return mgr_->count(kViewStack) == 0; }));
    EXPECT_EQ(profile_int("StackView", "source", -1), 0);
    EXPECT_EQ(profile_int("StackView", "destination", -1), 1);
    wmClose(shellOf(full->outer()));
    ASSERT_TRUE(waitFor([&] { return mgr_->count(kViewFullStack) == 0; }));
    EXPECT_EQ(profile_int("FullStackView", "source", -1), 1);
    mgr_->stackdisplay();
    v = view(kViewStack);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->source_pane, nullptr);
    EXPECT_NE(v->dest_pane, nullptr);
}

// View/Options of a stack view: the options dialog of the stack (three
// boxes, no level), its choice written to "StackOptions" and the lines
// made again with it; the level option stays off.
TEST_F(StackViews, TheOptionsDialogOfAStackHasNoLevelAndRemakesTheLines)
{
    mgr_->stackdisplay();
    StackView *v = view(kViewStack);
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(waitFor([&] { return viewable(v->message_pane->list()); }));
    EXPECT_EQ(v->msg_options.msglevel, 0);
    bool seen = false, had_level = true;
    Every driver(100, [&] {
        VWindow *w = notifier.currentModal();
        auto *d = w && w->isA(&MsgOptionsCls) ? static_cast<MsgOptions *>(w) : nullptr;
        if (seen || !d || !d->ok_button || !viewable(d->ok_button->widget()))
            return;
        seen = true;
        had_level = d->level_box != nullptr;
        waitFor([&] { return drawnIn(d->type_box->widget()) && caughtUp(); }, 3000);
        shot("stackview-options");
        click(d->type_box->widget());
        ASSERT_TRUE(waitFor([&] { return !d->type_box->isChecked(); }));
        click(d->ok_button->widget());
    });
    VObject none;
    v->m_reconfigure(none);
    EXPECT_TRUE(seen) << "the dialog opened";
    EXPECT_FALSE(had_level) << "a stack has no level option";
    EXPECT_EQ(profile_int("StackOptions", "type", -1), 0) << "the box unticked and saved";
    EXPECT_EQ(v->msg_options.type, 0);
    EXPECT_EQ(v->msg_options.msglevel, 0);
    EXPECT_EQ(v->lines(), (Lines{"2a:outer ( )", "2a:middle ( )"})) << "made again";
    EXPECT_EQ(v->message_pane->options().type, 0);
}

}  // namespace
