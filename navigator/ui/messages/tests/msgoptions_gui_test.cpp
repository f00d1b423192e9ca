// The message display options dialog and the numbered tool-bar buttons on
// a real display, driven by pointer clicks and keys: the boxes as the
// profile has them, OK writing the section, Cancel and the window
// manager's close leaving it alone, the stack views' three boxes.
#include "kitgui.h"

#include <navmessages/digitbutton.h>
#include <navmessages/msgoptions.h>

#include <appdb/apthread.h>
#include <navbase/gtables.h>

#include <X11/Xutil.h>

#include <set>
#include <sstream>

using namespace kitgui;

namespace {

class MsgOptionsGui : public KitGui {
protected:
    void open(const std::string &profile)
    {
        start("en", profile);
        GStringTables *tables = GStringTables::CreateGStringTables();
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(tables->create_table(i)) << tables->fullname_of_table(i);
    }
    void TearDown() override
    {
        GStringTables::DestroyGStringTables();
        ApplicationThread::set_thread_support(0);
        KitGui::TearDown();
    }
    // Runs `drive` inside the dialog's modal loop, once it is on the screen.
    std::unique_ptr<After> during(std::function<MsgOptions *()> dialog, std::function<void(MsgOptions *)> drive)
    {
        return std::make_unique<After>(50, [=, this] {
            EXPECT_TRUE(waitFor([&] { return dialog() && viewable(dialog()->ok_button->widget()); }));
            waitFor(caughtUp);
            drive(dialog());
        });
    }
    std::string profile() { return kitgui::profileSections(kitgui::slurp(home_.file("ruduvoz.ini"))); }
    // The profile's lines, in the order the profile keeps them.
    std::set<std::string> profile_lines()
    {
        std::set<std::string> lines;
        std::istringstream in(profile());
        for (std::string l; std::getline(in, l);)
            lines.insert(l);
        return lines;
    }
    static std::string title(VWindow *w)
    {
        char *name = nullptr;
        XFetchName(notifier.display(), XtWindow(w->outer()), &name);
        std::string t = name ? name : "";
        if (name)
            XFree(name);
        return t;
    }
};

// The dialog being built: the constructor runs the modal loop, so the
// test finds it as the kit's current modal window.
MsgOptions *current()
{
    VWindow *w = notifier.currentModal();
    return w && w->isA(&MsgOptionsCls) ? static_cast<MsgOptions *>(w) : nullptr;
}

TEST_F(MsgOptionsGui, FreshProfileTicksEveryBoxAndOkWritesTheSection)
{
    open("");
    ApplicationThread::set_thread_support(1);
    msgmode got{9, 9, 9, 9};
    auto driver = during(current, [&](MsgOptions *d) {
        EXPECT_EQ(title(d), "Message view options");
        XWindowAttributes a;
        XGetWindowAttributes(notifier.display(), XtWindow(d->widget()), &a);
        EXPECT_EQ(a.width, MsgOptions::kWidth);
        EXPECT_EQ(a.height, MsgOptions::kHeight);
        // Four boxes, all ticked: the column name, type, value, level.
        ASSERT_NE(d->level_box, nullptr);
        for (VCheckBox *b : {d->name_box, d->type_box, d->value_box, d->level_box})
            EXPECT_TRUE(b->isChecked());
        EXPECT_LT(d->name_box->widget()->core.y, d->type_box->widget()->core.y);
        EXPECT_LT(d->type_box->widget()->core.y, d->value_box->widget()->core.y);
        EXPECT_LT(d->value_box->widget()->core.y, d->level_box->widget()->core.y);
        EXPECT_GT(d->ok_button->widget()->core.x, d->name_box->widget()->core.x + 150);
        EXPECT_LT(d->ok_button->widget()->core.y, d->cancel_button->widget()->core.y);
        EXPECT_STREQ(d->level_box->getText(), "Indent by thread");
        // The labels are drawn (black ink on the boxes and buttons).
        for (VControl *c : {(VControl *)d->name_box, (VControl *)d->level_box, (VControl *)d->ok_button}) {
            Widget x = c->widget();
            EXPECT_TRUE(waitFor([&] { return inkIn(x, 0, 0, x->core.width, x->core.height); })) << c->getText();
        }
        // The labels start at the boxes' left, beside their indicators.
        for (VCheckBox *b : {d->name_box, d->level_box})
            EXPECT_TRUE(inkIn(b->widget(), 16, 0, 24, b->widget()->core.height)) << b->getText();
        click(d->name_box->widget());
        click(d->type_box->widget());
        EXPECT_TRUE(waitFor([&] { return !d->name_box->isChecked() && !d->type_box->isChecked(); }));
        // The ticks on the screen: the two cleared boxes look alike and
        // unlike the two still ticked (their indicators, across the box's
        // left end at mid-height).
        auto indicator = [](VCheckBox *b) {
            Widget w = b->widget();
            std::vector<unsigned long> row;
            for (int x = 0; x < 16; ++x)
                row.push_back(widgetPixel(w, x, w->core.height / 2));
            return row;
        };
        EXPECT_TRUE(waitFor([&] { return indicator(d->name_box) != indicator(d->value_box); }));
        EXPECT_EQ(indicator(d->value_box), indicator(d->level_box));
        shot("message-options");
        click(d->ok_button->widget());
    });
    EXPECT_TRUE(MsgOptions::ask(nullptr, kMessageOptions, &got));
    EXPECT_EQ(got.name, 0);
    EXPECT_EQ(got.type, 0);
    EXPECT_EQ(got.value, 1);
    EXPECT_EQ(got.msglevel, 1);
    EXPECT_EQ(profile_lines(), (std::set<std::string>{"[MessageOptions]", "name=0", "type=0", "value=1", "msglevel=1"}));
    // The next view opens with them.
    msgmode m = read_msgmode(kMessageOptions);
    EXPECT_EQ(m.name, 0);
    EXPECT_EQ(m.value, 1);
}

TEST_F(MsgOptionsGui, StackViewsShowThreeBoxesAndCancelChangesNothing)
{
    const std::string stored = "[StackOptions]\nname=0\ntype=1\nvalue=1\n";
    open(stored);
    ApplicationThread::set_thread_support(1);   // still no level box in a stack view
    msgmode got{7, 7, 7, 7};
    auto driver = during(current, [&](MsgOptions *d) {
        EXPECT_EQ(d->level_box, nullptr);
        EXPECT_FALSE(d->name_box->isChecked());   // a stored 0 leaves the box clear
        EXPECT_TRUE(d->type_box->isChecked());
        click(d->name_box->widget());
        click(d->value_box->widget());
        EXPECT_TRUE(waitFor([&] { return d->name_box->isChecked() && !d->value_box->isChecked(); }));
        shot("stack-options");
        click(d->cancel_button->widget());
    });
    EXPECT_FALSE(MsgOptions::ask(nullptr, kStackOptions, &got));
    EXPECT_EQ(got.name, 7);
    EXPECT_EQ(profile(), stored);
}

TEST_F(MsgOptionsGui, ReturnPressesOkAndTheWindowManagersCloseCancels)
{
    open("");
    msgmode got{7, 7, 7, 7};
    {
        // Return: the default button, OK. Without threads: three boxes.
        auto driver = during(current, [&](MsgOptions *d) {
            EXPECT_EQ(d->level_box, nullptr);
            click(d->value_box->widget());
            EXPECT_TRUE(waitFor([&] { return !d->value_box->isChecked(); }));
            xdo("key Return");
        });
        EXPECT_TRUE(MsgOptions::ask(nullptr, kFullStackOptions, &got));
        EXPECT_EQ(got.value, 0);
        EXPECT_EQ(got.msglevel, 0);
        EXPECT_EQ(profile_lines(), (std::set<std::string>{"[FullStackOptions]", "name=1", "type=1", "value=0"}));
    }
    got = msgmode{7, 7, 7, 7};
    auto driver = during(current, [&](MsgOptions *d) {
        click(d->name_box->widget());
        EXPECT_TRUE(waitFor([&] { return !d->name_box->isChecked(); }));
        wmClose(d->outer());
    });
    EXPECT_FALSE(MsgOptions::ask(nullptr, kMessageOptions, &got));
    EXPECT_EQ(got.name, 7);
    EXPECT_EQ(profile_lines(), (std::set<std::string>{"[FullStackOptions]", "name=1", "type=1", "value=0"}));
}

// Six numbered buttons sharing one handler, as a message view's tool bar
// makes them.
class Bar : public VDialog {
public:
    Bar() : VDialog(VFrame(100, 100, 200, 40), nullptr)
    {
        realize();
        for (int i = 0; i < DigitButton::kCount; ++i) {
            buttons.push_back(new DigitButton(this, DigitButton::kLeft + i * DigitButton::kStep, DigitButton::kTop,
                                              DigitButton::kSize, DigitButton::kSize, i + 1));
            buttons.back()->uponClick(this, methodOf(Bar, pressNum));
        }
    }
    long pressNum(VObject &button)
    {
        pressed.push_back(static_cast<DigitButton &>(button).getId());
        return 1;
    }
    std::vector<DigitButton *> buttons;
    std::vector<int> pressed;
};

TEST_F(MsgOptionsGui, NumberedButtonsAnswerTheirNumbers)
{
    open("");
    auto *bar = new Bar;
    bar->show();
    ASSERT_TRUE(waitFor([&] { return viewable(bar->buttons[5]->widget()); }));
    for (int i = 0; i < DigitButton::kCount; ++i) {
        Widget w = bar->buttons[size_t(i)]->widget();
        EXPECT_EQ(w->core.x, 2 + 30 * i);
        EXPECT_EQ(w->core.y, 2);
        EXPECT_EQ(w->core.width, 26);
        EXPECT_STREQ(bar->buttons[size_t(i)]->getText(), std::to_string(i + 1).c_str());
        // Its digit is drawn in the middle of the button, not at its rim.
        EXPECT_TRUE(waitFor([&] { return inkIn(w, 8, 6, 10, 14); })) << i + 1;
        EXPECT_FALSE(inkIn(w, 5, 5, 3, 3)) << i + 1;
    }
    click(bar->buttons[3]->widget());
    click(bar->buttons[0]->widget());
    EXPECT_TRUE(waitFor([&] { return bar->pressed.size() == 2; }));
    EXPECT_EQ(bar->pressed, (std::vector<int>{4, 1}));
    EXPECT_EQ(bar->buttons[3]->getId(), 4);
    shot("digit-buttons");
    delete bar;
}

}  // namespace
