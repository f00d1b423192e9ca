// The thread settings dialog on the scripted engine (the real engine runs
// no program): two threads listed, one traced and one not; the user's
// clicks switch them, choose colours and views; OK and Apply send the
// include and exclude requests the engine then sees, and the row's swatch
// takes the colour the label names (read back as pixels).
#include "kitgui.h"
#include "drawn.h"

#include "scriptedrun.h"

#include <appstate/appinfo.h>
#include <appdb/apthread.h>
#include <navbase/gtables.h>
#include <navwidgets/ltoolbar.h>
#include <prefs/threads.h>

#include <map>

using namespace kitgui;
using fakeengine::FakeEngine;

namespace {

class ThreadsDialog : public linktest::ScriptedRun {
protected:
    void SetUp() override
    {
        ScriptedRun::SetUp();
        ApplicationThread::set_thread_support(1);
        ApplicationThread::set_show_thread_specifier(1);
    }
    // Two threads: 2a traced, 3b not.
    void answer(FakeEngine &e, const std::string &name, const std::string &) override
    {
        if (name == "list_threads")
            e.send("threads_list", "2a;1;3b;0;0;");
        else if (name == "include_threads")
            e.send("threads_included", "");
        else if (name == "exclude_threads")
            e.send("threads_excluded", "");
        else
            e.send("error", FakeEngine::lp("MM_InternalError"));
    }
    // Runs the dialog; `steps` once it is on the screen, inside its modal
    // loop. Answers whether OK ended it.
    int runDialog(const std::function<void(Threads *)> &steps)
    {
        bool done = false;
        return run_threads_dialog(nullptr, nullptr, [&](Threads *d) {
            Every driver(100, [&, d] {
                if (done || !viewable(d->ok_button->widget()))
                    return;
                done = true;
                steps(d);
            });
            d->modal();
        });
    }
    // Picks a colour by its label the way the box's list does.
    static void choose(VComboBox *box, const char *labelKey)
    {
        const auto &choices = thread_colour_choices();
        for (size_t i = 0; i < choices.size(); ++i)
            if (std::string(choices[i].label_key) == labelKey)
                box->selectItem(int(i));
    }
    static unsigned long swatchPixel(Threads *d, size_t row) { return widgetPixel(d->swatches[row]->widget(), 7, 8); }
};

// Each label sets the colour its words name (hand-written pairs).
TEST(ThreadColours, EachLabelSetsTheColourItNames)
{
    const std::map<std::string, std::string> expected = {
        {"COL_BLACK_TXT", "black"},          {"COL_RED_TXT", "red"},
        {"COL_BLUE_TXT", "blue"},            {"COL_GREEN_TXT", "green"},
        {"COL_MAGENTA_TXT", "magenta"},      {"COL_CYAN_TXT", "cyan"},
        {"COL_NAVYBLUE_TXT", "navy blue"},   {"COL_DARKGREEN_TXT", "dark green"},
        {"COL_DARKSLATEGREY_TXT", "dark slate gray"}, {"COL_TURQUOISE_TXT", "turquoise"},
        {"COL_SKYBLUE_TXT", "sky blue"},     {"COL_PALEGREEN_TXT", "pale green"},
        {"COL_LIGHTGREY_TXT", "light gray"}, {"COL_GREY_TXT", "gray"},
        {"COL_YELLOW_TXT", "yellow"},        {"COL_WHITE_TXT", "white"}};
    std::map<std::string, std::string> got;
    for (const ThreadColourChoice &c : thread_colour_choices())
        got[c.label_key] = c.name;
    EXPECT_EQ(got, expected);
    EXPECT_EQ(thread_colour_choices().size(), 16u);
}

TEST_F(ThreadsDialog, OkSendsIncludeAndExcludeAndTheChosenYellowIsYellow)
{
    ApplicationThread *traced = nullptr, *untraced = nullptr;
    std::vector<std::string> rows;
    unsigned long before = 0, after = 0;
    std::vector<std::string> errors;
    int ok = runDialog([&](Threads *d) {
        d->report_error = [&](const std::string &e) { errors.push_back(e); };
        for (ApplicationThread *t : d->rows())
            rows.push_back(std::string(t->thread()->name()) + (t->thread()->included() ? "+" : "-"));
        ASSERT_EQ(d->rows().size(), 2u);
        traced = d->rows()[0];
        untraced = d->rows()[1];
        // The exclude boxes start from the engine's list.
        EXPECT_FALSE(d->excludes[0]->isChecked());
        EXPECT_TRUE(d->excludes[1]->isChecked());
        before = swatchPixel(d, 0);
        click(d->excludes[0]->widget());
        click(d->excludes[1]->widget());
        ASSERT_TRUE(waitFor([&] { return d->excludes[0]->isChecked() && !d->excludes[1]->isChecked(); }));
        choose(d->colours[0], "COL_YELLOW_TXT");
        EXPECT_EQ(std::string(d->colours[0]->getText()), table_string(1, "COL_YELLOW_TXT"));
        // Apply: the requests go out, the swatch turns yellow.
        click(d->apply_button->widget());
        ASSERT_TRUE(waitFor([&] { return swatchPixel(d, 0) == 0xffff00u; })) << std::hex << swatchPixel(d, 0);
        after = swatchPixel(d, 0);
        waitFor(caughtUp);
        shot("threads-dialog");
        // Without an application settings file the names are shown; the
        // box switches them off, and every view is redrawn for it.
        EXPECT_TRUE(d->show_box->isChecked());
        click(d->show_box->widget());
        ASSERT_TRUE(waitFor([&] { return d->changed && d->change.stack && d->change.reference; }));
        // Nothing more to send: OK sends no request twice.
        click(d->ok_button->widget());
    });
    EXPECT_EQ(ok, 1);
    EXPECT_TRUE(errors.empty()) << errors[0];
    EXPECT_EQ(ApplicationThread::get_show_thread_specifier(), 0);
    EXPECT_EQ(rows, (std::vector<std::string>{"2a+", "3b-"}));
    EXPECT_NE(before, 0xffff00u);
    EXPECT_EQ(after, 0xffff00u);
    EXPECT_EQ(asked("include_threads"), (std::vector<std::string>{"include_threads=3b;0"}));
    EXPECT_EQ(asked("exclude_threads"), (std::vector<std::string>{"exclude_threads=2a;0"}));
    ASSERT_TRUE(traced && untraced);
    EXPECT_STREQ(traced->get_colour_name(), "yellow");
    EXPECT_EQ(traced->red() >> 8, 255);
    EXPECT_EQ(traced->green() >> 8, 255);
    EXPECT_EQ(traced->blue() >> 8, 0);
    EXPECT_EQ(traced->thread()->included(), 0);
    EXPECT_EQ(untraced->thread()->included(), 1);
}

// With an executable loaded, its settings file keeps "show the thread":
// switched on and OK'd, the next opening of the dialog has it on; off
// again, the next has it off.
TEST_F(ThreadsDialog, ShowTheThreadIsKeptForTheNextOpening)
{
    // What loading an executable makes: its settings file beside it.
    appinfo = new AppInfo;
    appinfo->new_app((run_.path() + "/traced").c_str());
    struct Forget {
        ~Forget()
        {
            delete appinfo;
            appinfo = nullptr;
        }
    } forget;
    bool expected = false;   // a new settings file: not shown
    for (const char *round : {"switched on", "switched off", "left"}) {
        SCOPED_TRACE(round);
        bool was = !expected;
        bool leave = std::string(round) == "left";
        int ok = runDialog([&](Threads *d) {
            was = d->show_box->isChecked();
            if (leave) {
                click(d->cancel_button->widget());
                return;
            }
            click(d->show_box->widget());
            ASSERT_TRUE(waitFor([&] { return d->show_box->isChecked() != was; }));
            click(d->ok_button->widget());
        });
        EXPECT_EQ(was, expected) << "the box as the dialog opened";
        EXPECT_EQ(ok, leave ? 0 : 1);
        expected = !expected;
    }
}

// The view boxes land in the settings and nothing is sent without an
// exclude click; Cancel after Apply keeps what Apply stored; an unknown
// colour keeps the dialog open after OK and reports the label.
TEST_F(ThreadsDialog, ViewsCancelAndAnUnknownColour)
{
    std::vector<std::string> errors;
    int ok = runDialog([&](Threads *d) {
        ASSERT_EQ(d->rows().size(), 2u);
        d->report_error = [&](const std::string &e) { errors.push_back(e); };
        click(d->stacks[1]->widget());
        click(d->messages[0]->widget());
        ASSERT_TRUE(waitFor([&] { return d->stacks[1]->isChecked() && d->messages[0]->isChecked(); }));
        EXPECT_TRUE(d->changed);
        EXPECT_TRUE(d->change.stack && d->change.messages);
        EXPECT_FALSE(d->change.fullstack);
        click(d->apply_button->widget());
        ASSERT_TRUE(waitFor([&] { return !d->changed; })) << "Apply clears the flags";
        EXPECT_TRUE(errors.empty()) << errors[0];
        EXPECT_EQ(d->rows()[1]->stackview_setting(), 1);
        EXPECT_EQ(d->rows()[0]->msgview_setting(), 1);
        // A colour the table does not know: the error names it, OK stays.
        d->colours[1]->putText("Col mauve");
        click(d->ok_button->widget());
        ASSERT_TRUE(waitFor([&] { return !errors.empty(); })) << "no error";
        EXPECT_EQ(errors.size(), 1u) << errors[0];
        EXPECT_TRUE(viewable(d->ok_button->widget()));
        click(d->messages[0]->widget());
        click(d->cancel_button->widget());
    });
    EXPECT_EQ(ok, 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Col mauve"), std::string::npos) << errors[0];
    EXPECT_TRUE(asked("include_threads").empty());
    EXPECT_TRUE(asked("exclude_threads").empty());
    ApplicationThread *first = db_->threadAt(0);
    ASSERT_NE(first, nullptr);
    // The unknown colour stopped the save at row 1: row 0 took the boxes as
    // they were then, and Cancel took nothing back.
    EXPECT_EQ(first->msgview_setting(), 1);
}

}  // namespace
