// The source view's run-time side on the scripted engine (the real engine
// runs no program): the engine's source-line notice shows the file at the
// line in the active view, steps go out as the engine's run requests and
// the run state switches the commands, and a conditional stop-point change
// the engine refuses keeps the old record, offered again by the dialog.
#include "kitgui.h"
#include "drawn.h"

#include "scriptedrun.h"

#include <navsource/condbpdialog.h>
#include <navsource/sourceview.h>
#include <prefs/sourceprefs.h>
#include <appstate/settings.h>
#include <appdb/appdb.h>
#include <link/client.h>
#include <link/vizo.h>
#include <navdisplay/displaymgr.h>
#include <navviews/menus.h>
#include <navwidgets/ltoolbar.h>

#include <Xm/List.h>

#include <atomic>
#include <map>
#include <mutex>

using namespace kitgui;
using fakeengine::FakeEngine;

namespace {

// One engine line stop point as the scripted engine keeps it.
struct Stop {
    std::string condition;
    std::string brk, log, count;
};

class SourceViewRun : public linktest::ScriptedRun {
protected:
    void SetUp() override
    {
        linktest::ScriptedRun::SetUp();
        std::string text;
        for (int i = 1; i <= 60; ++i)
            text += "int line" + std::to_string(i) + ";\n";
        source_ = home_.write("run.cc", text);
        register_source_view();
    }
    void TearDown() override
    {
        mgr_.reset();
        linktest::ScriptedRun::TearDown();
    }
    // Each request answered from the script's state.
    void answer(FakeEngine &e, const std::string &name, const std::string &text) override
    {
        if (name == "get_file") {
            e.send("file_is", "f1;" + source_ + ";0;");
        } else if (name == "file_full_name") {
            e.send("file_full_name_is", source_);
        } else if (name == "list_file_sl_bps" || name == "list_sl_bps") {
            std::string list;
            std::lock_guard<std::mutex> l(m_);
            for (auto &[line, s] : stops_)
                list += "b" + std::to_string(line) + ";f1;run.cc;" + std::to_string(line) + ";" +
                        FakeEngine::lp(s.condition) + s.brk + ";" + s.log + ";" + s.count + ";";
            e.sendBytes("sl_bps_list", list + "0;" + '\0');
        } else if (name == "list_file_function_bps") {
            e.send("file_function_bps_list", "0;");
        } else if (name == "set_sl_bp") {
            setStop(e, text);
        } else if (name == "list_threads") {
            // Two threads: numbered 0 and 1 in the order listed.
            e.send("threads_list", "aa;1;bb;1;0;");
        } else if (name == "configure") {
            e.send("configured", "");
        } else if (name == "animation") {
            e.send("animation_set", "");
        } else if (name == "run" || name == "step" || name == "run_into" || name == "run_outof") {
            // asked for no answer
        } else {
            e.send("error", FakeEngine::lp("MM_InternalError"));
        }
    }
    // "f1;<line>;<state>;<length>;<condition>;<break>;<log>;<count>;"
    void setStop(FakeEngine &e, const std::string &text)
    {
        size_t a = text.find(';'), b = text.find(';', a + 1), c = text.find(';', b + 1);
        int line = std::stoi(text.substr(a + 1, b - a - 1));
        int state = std::stoi(text.substr(b + 1, c - b - 1));
        size_t len = std::stoul(text.substr(c + 1, 6));
        std::string cond = text.substr(c + 8, len);
        std::string rest = text.substr(c + 8 + len + 1);
        Stop s{cond, rest.substr(0, rest.find(';')), "", ""};
        rest = rest.substr(rest.find(';') + 1);
        s.log = rest.substr(0, rest.find(';'));
        rest = rest.substr(rest.find(';') + 1);
        s.count = rest.substr(0, rest.find(';'));
        std::lock_guard<std::mutex> l(m_);
        if (state == 2 && refuseChanges_) {
            e.send("error", FakeEngine::lp("MM_InvalidId"));
            return;
        }
        if (state == 0)
            stops_.erase(line);
        else
            stops_[line] = s;
        e.send("sl_bp_set", "b" + std::to_string(line) + ";0;");
    }
    // A notice the engine sends of itself; answers once the view has
    // handled it (a source line shown, `line` the one expected).
    bool notice(SourceView *v, const std::string &name, const std::string &payload, int line)
    {
        linktest::ScriptedRun::notice(name, payload);
        return waitFor([&] { return v->file_shown() && v->shown_line() == line; });
    }
    int selectedPosition(SourceView *v) { return kitgui::selectedPosition(v->list->list()); }
    SourceView *open()
    {
        DisplayView *v = mgr_->sourcedisplay();
        return v ? static_cast<SourceView *>(v->window()) : nullptr;
    }

    std::string source_;
    std::unique_ptr<DisplayMgr> mgr_ = std::make_unique<DisplayMgr>(nullptr);
    std::map<int, Stop> stops_;
    bool refuseChanges_ = false;
};

TEST_F(SourceViewRun, TheSourceLineNoticeShowsTheFileAtItsLine)
{
    SourceView *v = open();
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(v->file_shown());
    // Near the top of a file longer than the window: its first lines show.
    ASSERT_TRUE(notice(v, "sourceline", "f1;run.cc;2;aa;bb;", 2)) << faultLog();
    ASSERT_TRUE(waitFor([&] { return viewable(v->list->list()); }));
    EXPECT_TRUE(XmListPosToBounds(v->list->list(), 1, nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(notice(v, "sourceline", "f1;run.cc;30;aa;bb;", 30));
    EXPECT_EQ(v->shown_file(), source_);
    EXPECT_EQ(v->shown_line(), 30);
    ASSERT_TRUE(waitFor([&] { return viewable(v->list->list()); }));
    EXPECT_EQ(v->list->count(), 61);
    EXPECT_EQ(selectedPosition(v), 30);
    // The thread named in the status line with the line and the file.
    EXPECT_NE(v->status_text().find("bb"), std::string::npos) << v->status_text();
    EXPECT_NE(v->status_text().find("line 30 of 61"), std::string::npos) << v->status_text();
    waitFor([&] { return lineDrawn(v->list->list(), 30) && caughtUp(); });
    shot("sourceview-sourceline");
    // Line 30 is in view: Motif's own answer for its position.
    EXPECT_TRUE(XmListPosToBounds(v->list->list(), 30, nullptr, nullptr, nullptr, nullptr));

    // The next line of the same file: not read again (no stop points
    // asked for), the list kept where it was, the new line selected.
    int top = v->list->get_top_index();
    size_t fetched = asked("list_file_sl_bps").size();
    ASSERT_TRUE(notice(v, "sourceline", "f1;run.cc;31;aa;bb;", 31));
    EXPECT_EQ(v->shown_line(), 31);
    EXPECT_EQ(selectedPosition(v), 31);
    EXPECT_EQ(v->list->get_top_index(), top);
    EXPECT_EQ(asked("list_file_sl_bps").size(), fetched);

    // Far away: centred.
    ASSERT_TRUE(notice(v, "sourceline", "f1;run.cc;55;aa;0;", 55));
    EXPECT_EQ(selectedPosition(v), 55);
    EXPECT_GT(v->list->get_top_index(), top);
    EXPECT_TRUE(XmListPosToBounds(v->list->list(), 55, nullptr, nullptr, nullptr, nullptr));
}

// How many pixels of a list line are of the colour 0xRRGGBB.
int pixelsInLine(Widget list, int position, unsigned long rgb)
{
    Position x = 0, y = 0;
    Dimension w = 0, h = 0;
    if (!XmListPosToBounds(list, position, &x, &y, &w, &h))
        return -1;
    XSync(notifier.display(), False);
    XImage *img = XGetImage(notifier.display(), XtWindow(list), x, y, w, h, AllPlanes, ZPixmap);
    int n = 0;
    for (int j = 0; img && j < h; ++j)
        for (int i = 0; i < w; ++i)
            n += (XGetPixel(img, i, j) & 0xffffff) == rgb;
    if (img)
        XDestroyImage(img);
    return n;
}

// The lines in the colour of the thread the program stopped in: the
// engine's second thread is red by default, its first black; a notice
// without a thread leaves the lines as they are.
TEST_F(SourceViewRun, TheLinesTakeTheColourOfTheThreadThatIsThere)
{
    constexpr unsigned long kRed = 0xff0000;
    SourceView *v = open();
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(notice(v, "sourceline", "f1;run.cc;2;aa;0;", 2)) << faultLog();
    // (drawn first, so that no red says something)
    ASSERT_TRUE(waitFor([&] { return lineDrawn(v->list->list(), 5); }));
    EXPECT_EQ(pixelsInLine(v->list->list(), 5, kRed), 0);

    // Thread bb: every line red, the one below the current line too.
    ASSERT_TRUE(notice(v, "sourceline", "f1;run.cc;3;aa;bb;", 3));
    EXPECT_TRUE(waitFor([&] { return pixelsInLine(v->list->list(), 5, kRed) > 20; })) << faultLog();
    EXPECT_GT(pixelsInLine(v->list->list(), 1, kRed), 20);
    shot("sourceview-thread-colour");
    // Thread aa, the first listed: black again, no red left.
    ASSERT_TRUE(notice(v, "sourceline", "f1;run.cc;4;aa;aa;", 4));
    EXPECT_TRUE(waitFor([&] {
        return pixelsInLine(v->list->list(), 5, 0x000000) > 20 && pixelsInLine(v->list->list(), 5, kRed) == 0;
    }));
}

TEST_F(SourceViewRun, StepsGoToTheEngineAndTheRunStateSwitchesTheCommands)
{
    SourceView *v = open();
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(notice(v, "sourceline", "f1;run.cc;10;aa;bb;", 10));
    ASSERT_TRUE(waitFor([&] { return viewable(v->list->list()); }));
    LToolBarButton *step = v->tool_bar->button("SVStepBtn");
    LToolBarButton *in = v->tool_bar->button("SVRunInBtn");
    LToolBarButton *out = v->tool_bar->button("SVRunOutBtn");
    LToolBarButton *down = v->tool_bar->button("SVDnStackBtn");
    ASSERT_TRUE(step && in && out && down);
    EXPECT_TRUE(step->enabled);
    EXPECT_FALSE(down->enabled) << "no stack move: nothing below the current call";
    // Real clicks on the three step buttons.
    for (LToolBarButton *b : {step, in, out})
        click(b->button->widget());
    ASSERT_TRUE(waitFor([&] { return !asked("run_outof=").empty(); })) << testing::PrintToString(asked(""));
    std::vector<std::string> runs;
    for (const char *n : {"step=", "run_into=", "run_outof="})
        for (auto &a : asked(n))
            runs.push_back(a);
    EXPECT_EQ(runs, (std::vector<std::string>{"step=", "run_into=", "run_outof="}));

    // Running: the commands are off and the right button does nothing.
    mgr_->run();
    db_->set_running(true);
    EXPECT_FALSE(step->enabled);
    EXPECT_FALSE(v->drawing_area->menus->menu(SourceView::kActionsMenu)->enabled(0));
    EXPECT_TRUE(v->popup_blocked(v->list));
    waitFor(caughtUp);
    shot("sourceview-running");
    db_->set_running(false);
    mgr_->halt();
    EXPECT_TRUE(step->enabled);
    EXPECT_FALSE(v->popup_blocked(v->list));
    // Completed: still closable, the run commands off.
    mgr_->completed();
    EXPECT_FALSE(step->enabled);
    EXPECT_TRUE(v->drawing_area->menus->menu(SourceView::kDismissMenu)->enabled(5));
}

TEST_F(SourceViewRun, ARefusedConditionalChangeKeepsTheOldStopPoint)
{
    SourceView *v = open();
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(notice(v, "sourceline", "f1;run.cc;20;aa;bb;", 20));
    ASSERT_TRUE(waitFor([&] { return viewable(v->list->list()); }));
    // The dialog's answers, one per opening: condition, count; what it
    // offered is noted.
    std::vector<std::pair<std::string, std::string>> answers = {{"x > 1", "2"}, {"x > 5", "7"}, {"", "1"}};
    std::vector<std::string> offered;
    v->run_dialog = [&](CondBpDialog *d) {
        offered.push_back(std::string(d->condition_line->getText()) + "|" + d->count_line->getText());
        auto a = answers.front();
        answers.erase(answers.begin());
        d->condition_line->putText(a.first.c_str());
        d->count_line->putText(a.second.c_str());
        d->report_refusals = false;
        ASSERT_EQ(d->accept(), 1);
    };
    v->thread_names = [] { return std::vector<std::string>{}; };
    v->set_popup_line(19);
    v->set_conditional_break_on_line();
    ASSERT_TRUE(v->is_breakpoint_on_line(19)) << faultLog();
    ASSERT_NE(v->line_stop(20), nullptr);
    EXPECT_EQ(v->line_stop(20)->condition, "x > 1");

    // The engine refuses the change: the marker and the old record stay,
    // and the dialog offers the old values again.
    refuseChanges_ = true;
    v->set_conditional_break_on_line();
    EXPECT_TRUE(v->is_breakpoint_on_line(19));
    ASSERT_NE(v->line_stop(20), nullptr);
    EXPECT_EQ(v->line_stop(20)->condition, "x > 1");
    EXPECT_EQ(v->line_stop(20)->count, 2);
    refuseChanges_ = false;
    v->set_conditional_break_on_line();
    EXPECT_EQ(offered, (std::vector<std::string>{"|1", "x > 1|2", "x > 1|2"}));
    // Each change went out as state 2 with the dialog's values.
    auto sets = asked("set_sl_bp=");
    ASSERT_EQ(sets.size(), 3u);
    EXPECT_EQ(sets[0], "set_sl_bp=f1;20;1;000005;x > 1;1;0;2;");
    EXPECT_EQ(sets[1], "set_sl_bp=f1;20;2;000005;x > 5;1;0;7;");
    EXPECT_EQ(sets[2], "set_sl_bp=f1;20;2;000000;;1;0;1;");
    ASSERT_NE(v->line_stop(20), nullptr);
    EXPECT_EQ(v->line_stop(20)->condition, "");
    EXPECT_TRUE(v->is_breakpoint_on_line(19));
}

// The source view's preferences: the profile's keys (none yet: asi off,
// six and ani on) into the dialog; ani unchecked by a click disables asi
// without changing it; OK sends the three to the engine and writes them to
// the profile; Cancel changes nothing. Opened at the screen's corner, the
// dialog is moved wholly onto the screen.
TEST_F(SourceViewRun, SourcePreferencesGoToTheEngineAndTheProfile)
{
    SourceView *v = open();
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(notice(v, "sourceline", "f1;run.cc;5;aa;bb;", 5));
    xdo("mousemove 1275 1020");
    std::vector<std::string> states;
    auto check = [&](SourcePreferences *d) {
        return std::string(d->asi_box->isChecked() ? "asi" : "-") + (d->six_box->isChecked() ? "six" : "-") +
               (d->ani_box->isChecked() ? "ani" : "-") + (d->asi_box->isEnabled() ? "" : " asi-off");
    };
    int x = 0, y = 0, w = 0, h = 0;
    bool done = false;
    int ok = run_source_preferences(v, [&](SourcePreferences *d) {
        Every driver(100, [&, d] {
            if (done || !viewable(d->ok_button->widget()))
                return;
            done = true;
            d->getAbs(&x, &y, &w, &h);
            states.push_back(check(d));
            click(d->ani_box->widget());
            ASSERT_TRUE(waitFor([&] { return !d->ani_box->isChecked(); }));
            states.push_back(check(d));
            shot("sourceview-preferences");
            click(d->ok_button->widget());
        });
        d->modal();
    });
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(states, (std::vector<std::string>{"-sixani", "-six- asi-off"}));
    EXPECT_LE(x + SourcePreferences::kWidth, 1280);
    EXPECT_LE(y + SourcePreferences::kHeight, 1024);
    EXPECT_EQ(profile_int("Preferences dialog", "SOani", -1), 0);
    EXPECT_EQ(profile_int("Preferences dialog", "SOsix", -1), 1);
    EXPECT_EQ(profile_int("Preferences dialog", "SOasi", -1), 0);
    ASSERT_NE(db_->config(), nullptr);
    EXPECT_EQ(db_->config()->SOani, 0);
    auto sent = asked("configure=");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("SO_ASI,off,SO_SIX,on,SO_ANI,off"), std::string::npos) << sent[0];

    // Cancel: nothing sent, nothing written.
    std::string before = slurp(home_.file("ruduvoz.ini"));
    done = false;
    ok = run_source_preferences(v, [&](SourcePreferences *d) {
        Every driver(100, [&, d] {
            if (done || !viewable(d->cancel_button->widget()))
                return;
            done = true;
            states.push_back(check(d));
            click(d->six_box->widget());
            click(d->cancel_button->widget());
        });
        d->modal();
    });
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(states.back(), "-six- asi-off") << "the stored choice comes back";
    EXPECT_EQ(asked("configure=").size(), 1u) << testing::PrintToString(asked(""));
    EXPECT_EQ(slurp(home_.file("ruduvoz.ini")), before);
}

}  // namespace
