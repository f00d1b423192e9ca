// The call-tree preferences dialog on a real display, run modally as its
// canvas runs it, driven by pointer clicks and key presses: rows that
// follow every level start greyed, a refused level keeps the dialog open
// on its row (also when that row follows every level), OK hands back what
// the boxes show, Cancel hands back nothing.
#include "kitgui.h"

#include "navcalltree/ctprefsdialog.h"

#include <navbase/errhand.h>
#include <navbase/gstring.h>
#include <navbase/gtables.h>

#include <Xm/Text.h>

#include <X11/Xutil.h>

using namespace kitgui;

namespace {

std::vector<std::pair<std::string, std::string>> told;

void tell(const char *title, const char *text) { told.emplace_back(title, text); }
void console(const char *) {}

class CallTreePrefsGui : public KitGui {
protected:
    void SetUp() override
    {
        start();
        GStringTables *tables = GStringTables::CreateGStringTables();
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(tables->create_table(i)) << tables->fullname_of_table(i);
        told.clear();
        handler_ = std::make_unique<ErrorHandler>("ruduvoz", nullptr, tell, console);
    }
    void TearDown() override
    {
        handler_.reset();
        GStringTables::DestroyGStringTables();
        KitGui::TearDown();
    }
    // Runs the dialog modally; `drive` runs inside the modal loop.
    long run(CallTreePreferences *d, std::function<void()> drive)
    {
        After start(50, [&] {
            EXPECT_TRUE(waitFor([&] { return viewable(d->ok_button->widget()); }));
            waitFor(caughtUp);
            drive();
        });
        return d->modal();
    }
    // Replaces a level box's text as a user does: a click at its end, the
    // old text rubbed out, the new one typed.
    void typeLevel(VEditBox *box, const std::string &text)
    {
        Widget w = box->widget();
        Position x, y;
        XtTranslateCoords(w, w->core.width - 4, w->core.height / 2, &x, &y);
        xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
        EXPECT_TRUE(waitFor([&] { return box->hasFocus(); })) << "focus in the level box";
        std::string keys = "key";
        for (size_t i = 0; i < strlen(box->getText()) + 1; ++i)
            keys += " End BackSpace";
        xdo(keys);
        EXPECT_TRUE(waitFor([&] { return std::string(box->getText()).empty(); }));
        // Key by key ("type -1" would read as an option of xdotool's).
        std::string typed = "key";
        for (char c : text)
            typed += c == '-' ? std::string(" minus") : std::string(" ") + c;
        xdo(typed);
        EXPECT_TRUE(waitFor([&] { return box->getText() == text; })) << text;
    }
    bool greyed(CallTreePreferences *d, CallTreePreferences::Row r)
    {
        Boolean editable = True;
        XtVaGetValues(d->level_box[r]->widget(), XmNeditable, &editable, NULL);
        bool off = !d->level_label[r]->isEnabled() && !d->level_box[r]->isEnabled() && !editable;
        bool on = d->level_label[r]->isEnabled() && d->level_box[r]->isEnabled() && editable;
        EXPECT_TRUE(off || on) << "row " << r << " half greyed";
        return off;
    }
    std::string title(CallTreePreferences *d)
    {
        char *name = nullptr;
        XFetchName(notifier.display(), XtWindow(d->outer()), &name);
        std::string t = name ? name : "";
        if (name)
            XFree(name);
        return t;
    }
    std::unique_ptr<ErrorHandler> handler_;
};

// The settings the dialog is opened with in the tests below.
CallTreeSettings opening()
{
    CallTreeSettings s;
    s.ShowCallsAll = 1, s.ShowCallersAll = 0, s.HideCallsAll = 0, s.HideCallersAll = 1;
    s.ShowCallsLevel = 2, s.ShowCallersLevel = 1, s.HideCallsLevel = 0, s.HideCallersLevel = 0;
    s.RemoveOrphans = 0, s.LeaveIfCalledByOthers = 1, s.LeaveIfCallerOfOthers = 0;
    s.ShowParameters = 1, s.ShowLibraryFunctions = 0;
    return s;
}

TEST_F(CallTreePrefsGui, RefusedLevelsKeepTheDialogOpenUntilCorrected)
{
    auto *d = new CallTreePreferences(nullptr, 0, 100, 100, opening());
    using R = CallTreePreferences;
    long ended = run(d, [&] {
        // As opened: the boxes show the levels, rows following every level
        // are greyed.
        EXPECT_STREQ(d->level_box[R::ShowCalls]->getText(), "2");
        EXPECT_STREQ(d->level_box[R::HideCalls]->getText(), "0");
        EXPECT_TRUE(greyed(d, R::ShowCalls));
        EXPECT_FALSE(greyed(d, R::ShowCallers));
        EXPECT_FALSE(greyed(d, R::HideCalls));
        EXPECT_TRUE(greyed(d, R::HideCallers));
        EXPECT_TRUE(d->show_parameters->isChecked());
        EXPECT_FALSE(d->show_library_functions->isChecked());
        shot("calltree-preferences");

        // Unticking "all calls" frees its row.
        click(d->all_box[R::ShowCalls]->widget());
        EXPECT_TRUE(waitFor([&] { return !greyed(d, R::ShowCalls); }));
        typeLevel(d->level_box[R::ShowCalls], "3");

        // The stored 0 of the Hide calls row is refused: told once, the
        // dialog stays, the focus waits in that box.
        click(d->ok_button->widget());
        EXPECT_TRUE(waitFor([&] { return told.size() == 1; }));
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].first, "Call tree levels");
        EXPECT_EQ(told[0].second, "A level is a whole number of at least 1");
        EXPECT_EQ(d->refused_row, R::HideCalls);
        EXPECT_EQ(d->ok(), 0);
        EXPECT_TRUE(viewable(d->ok_button->widget()));
        EXPECT_TRUE(waitFor([&] { return d->level_box[R::HideCalls]->hasFocus(); }));

        // Texts that are not levels are refused in turn.
        for (const char *bad : {"3a", "-1"}) {
            typeLevel(d->level_box[R::HideCalls], bad);
            told.clear();
            click(d->ok_button->widget());
            EXPECT_TRUE(waitFor([&] { return told.size() == 1; })) << bad;
            EXPECT_EQ(d->refused_row, R::HideCalls) << bad;
        }
        typeLevel(d->level_box[R::HideCalls], "4");

        // The Hide callers row follows every level and still holds 0: it
        // is refused too, and its all-levels box takes the focus, since
        // the greyed level cannot.
        told.clear();
        click(d->ok_button->widget());
        EXPECT_TRUE(waitFor([&] { return told.size() == 1; }));
        EXPECT_EQ(d->refused_row, R::HideCallers);
        EXPECT_TRUE(waitFor([&] { return d->all_box[R::HideCallers]->hasFocus(); }));
        EXPECT_TRUE(viewable(d->ok_button->widget()));
        click(d->all_box[R::HideCallers]->widget());
        EXPECT_TRUE(waitFor([&] { return !greyed(d, R::HideCallers); }));
        typeLevel(d->level_box[R::HideCallers], "12");

        // The other boxes change only themselves.
        click(d->remove_orphans->widget());
        click(d->show_parameters->widget());
        EXPECT_TRUE(waitFor([&] { return d->remove_orphans->isChecked() && !d->show_parameters->isChecked(); }));
        told.clear();
        click(d->ok_button->widget());
    });
    (void)ended;
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(d->refused_row, -1);
    ASSERT_EQ(d->ok(), 1);
    const CallTreeSettings &s = d->settings();
    const int got[] = {s.ShowCallsAll,     s.ShowCallersAll,   s.HideCallsAll,          s.HideCallersAll,
                       s.ShowCallsLevel,   s.ShowCallersLevel, s.HideCallsLevel,        s.HideCallersLevel,
                       s.RemoveOrphans,    s.LeaveIfCalledByOthers, s.LeaveIfCallerOfOthers,
                       s.ShowParameters,   s.ShowLibraryFunctions};
    const int want[] = {0, 0, 0, 0, 3, 1, 4, 12, 1, 1, 0, 0, 0};
    for (size_t i = 0; i < std::size(want); ++i)
        EXPECT_EQ(got[i], want[i]) << "setting " << i;
    delete d;
}

TEST_F(CallTreePrefsGui, CancelHandsBackNothingAndTheTitleNamesTheWindowKind)
{
    for (int secondary : {0, 1}) {
        CallTreeSettings s;   // every level 1: OK would pass
        auto *d = new CallTreePreferences(nullptr, secondary, 100, 100, s);
        run(d, [&] {
            EXPECT_EQ(title(d), secondary ? "Function call tree preferences" : "Call tree preferences");
            EXPECT_FALSE(greyed(d, CallTreePreferences::ShowCalls));
            click(d->all_box[CallTreePreferences::ShowCalls]->widget());
            EXPECT_TRUE(waitFor([&] { return greyed(d, CallTreePreferences::ShowCalls); }));
            click(d->cancel_button->widget());
        });
        EXPECT_EQ(d->ok(), 0) << secondary;
        EXPECT_TRUE(told.empty());
        EXPECT_FALSE(viewable(d->ok_button->widget()));
        delete d;
    }
}

}  // namespace
