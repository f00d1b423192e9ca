// The list dialogs on real windows: the find dialog over a 200-line list
// (case, whole words, the wrap question answered in its box, the switches
// kept after a cancel, a long search text), the report box with a long
// message, the list-choice and class list dialogs chosen by keyboard and
// mouse, and the filter box's type-ahead typed with xdotool.
#include "barsgui.h"

#include "navwidgets/finddlg.h"
#include "navwidgets/listdlg.h"
#include "navwidgets/qrkmisc.h"
#include "navwidgets/refilter.h"

#include <navbase/errhand.h>

#include <Xm/MessageB.h>

using namespace barsgui;

namespace {

// The error handler's boxes, noted instead of shown.
std::vector<std::string> shown;
void note(const char *title, const char *text) { shown.push_back(std::string(title) + ": " + text); }
void quiet(const char *) {}

struct ListWindow {
    ListWindow(int lines)
    {
        set_motif_resource(0);
        view = new VAppView(VFrame(40, 40, 500, 400), StyleCaption | StyleSizable);
        list = new QRKListBox(0.0f, 0.0f, 1.0f, 1.0f, view, 0, 0, 0);
        list->hide_updates(1);
        for (int i = 0; i < lines; i++) {
            char line[64];
            // Line 57 says Beta, line 140 beta, line 199 alphabet; the rest
            // count.
            snprintf(line, sizeof line, "%03d %s", i, i == 57 ? "Beta blocker" : i == 140 ? "beta max" :
                                                   i == 199 ? "alphabet" : "plain line");
            list->appendString(line);
        }
        list->hide_updates(0);
        view->show();
    }
    ~ListWindow() { delete view; }
    VAppView *view;
    QRKListBox *list;
};

}  // namespace

class DialogsGui : public BarsGui {
protected:
    // Gives a list of a dialog the keyboard as the user does: a click on
    // its first line, which a window manager answers with the focus.
    // Without one the list is handed the focus the window manager would
    // have granted.
    void keyboardTo(Widget list)
    {
        click(list);   // once the dialog is on the screen
        apartFromTheLastClick();
        clickAt(list, 20, 8);
        waitFor(caughtUp);
        if (underMwm()) {
            Widget shell = list;
            while (shell && !XtIsShell(shell))
                shell = XtParent(shell);
            EXPECT_TRUE(waitFor([&] { return focusWithin(shell); }, 3000)) << "mwm gave the dialog no focus";
        } else {
            XmProcessTraversal(list, XmTRAVERSE_CURRENT);
        }
        waitFor(caughtUp);
    }
    // A wait on the clock: a second click on a list sooner than the
    // multi-click time after the first is a double click, which chooses
    // the line and ends the dialog.
    void apartFromTheLastClick() { settle(int(XtGetMultiClickTime(notifier.display())) + 50); }
    // Whether the X input focus is on the shell's window or one inside it.
    static bool focusWithin(Widget shell)
    {
        Display *d = notifier.display();
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(d, &focus, &revert);
        for (Window w = focus; w && w != PointerRoot;) {
            if (w == XtWindow(shell))
                return true;
            Window root = 0, parent = 0, *children = nullptr;
            unsigned n = 0;
            if (!XQueryTree(d, w, &root, &parent, &children, &n))
                return false;
            if (children)
                XFree(children);
            if (parent == root)
                return false;
            w = parent;
        }
        return false;
    }
};

TEST_F(DialogsGui, FindSearchesAListWithCaseWholeWordsAndTheWrapQuestion)
{
    start();
    shown.clear();
    ErrorHandler handler("test", nullptr, note, quiet);
    ListWindow w(200);
    static const std::string longText(300, 'q');
    // Each step: text, case, whole, the answer to a wrap question (1 yes,
    // 0 no, -1 none expected), and the line selected after it.
    struct Step {
        const char *text;
        bool caseOn, wholeOn;
        int wrapAnswer;
        int expect;
    };
    const Step steps[] = {
        {"beta", false, false, -1, 57},    // first search: Beta matches without case
        {"beta", false, false, -1, 140},   // goes on from the hit
        {"beta", true, false, 1, 140},     // wraps (yes) and finds only beta
        {"alpha", false, true, 0, 140},    // whole word: alphabet is no hit; no at the wrap
        {"alphabet", false, true, -1, 199},
        // Longer than any fixed buffer: searched whole, wrapped, not found.
        {longText.c_str(), false, true, 1, -1},
    };
    // One action per tick, none of them running the loop.
    size_t step = 0;
    int phase = 0;   // 0: set the switches, 1: search, 2: note the hit
    VCheckBox *tapped = nullptr;
    bool tappedTo = false;
    int answeredStep = -1;   // each step meets at most one question
    std::vector<int> selected;
    int questions = 0;
    Every drive(150, [&] {
        VWindow *modal = notifier.currentModal();
        if (modal && modal->isA(&VYesNoCls)) {
            // The wrap question: answered in its own box, once.
            if (answeredStep == int(step))
                return;
            Widget box = static_cast<VYesNo *>(modal)->messageBox();
            bool yes = steps[step].wrapAnswer == 1;
            Widget button = XmMessageBoxGetChild(box, yes ? XmDIALOG_OK_BUTTON : XmDIALOG_CANCEL_BUTTON);
            // A box the window manager has not placed yet would lose the
            // click: the next tick tries again.
            if (!tap(button))
                return;
            answeredStep = int(step);
            questions++;
            return;
        }
        auto *f = dynamic_cast<Find *>(w.list->find_dialog);
        if (!f || modal != f || !viewable(f->find_next_button->widget()))
            return;
        if (step == std::size(steps)) {
            // Closed by the window manager's close: the switches are kept.
            wmClose(f->outer());
            step++;
            return;
        }
        if (step > std::size(steps))
            return;
        const Step &s = steps[step];
        if (phase == 0) {
            if (strcmp(f->search_field->getText(), s.text) != 0)
                f->search_field->putText(s.text);
            // A box tapped before is left until it shows its new state.
            if (tapped && tapped->isChecked() != tappedTo)
                return;
            tapped = nullptr;
            if (f->case_box->isChecked() != s.caseOn)
                tapped = f->case_box, tappedTo = s.caseOn;
            else if (f->whole_box->isChecked() != s.wholeOn)
                tapped = f->whole_box, tappedTo = s.wholeOn;
            else
                phase = 1;
            if (tapped && !tap(tapped->widget()))
                tapped = nullptr;   // not to be reached yet: chosen again next tick
        } else if (phase == 1) {
            if (tap(f->find_next_button->widget()))
                phase = 2;
        } else if (f->searches == int(step) + 1) {   // this step's search has run
            selected.push_back(w.list->selectedIndex());
            phase = 0;
            step++;
        }
    });
    w.list->find();
    drive.stop();
    ASSERT_NE(w.list->find_dialog, nullptr);   // kept by the list for repeats
    EXPECT_EQ(selected, (std::vector<int>{57, 140, 140, 140, 199, -1}));
    EXPECT_EQ(questions, 3);
    // The switches stay in the profile after the close.
    EXPECT_EQ(profileValue("Find", "whole"), "1");
    EXPECT_EQ(profileValue("Find", "case"), "0");

    auto *f = dynamic_cast<Find *>(w.list->find_dialog);
    ASSERT_NE(f, nullptr);
    // The 300-character text was searched whole and reported not found.
    EXPECT_EQ(f->search_text, std::string(300, 'q'));
    EXPECT_EQ(shown, std::vector<std::string>{"Search: The text was not found"});
    w.list->kill_find();
}

TEST_F(DialogsGui, FindEnterAlternatesAndTheDialogStaysOnTheScreen)
{
    start();
    ErrorHandler handler("test", nullptr, note, quiet);
    ListWindow w(20);
    xdo("mousemove 1270 1010");   // the pointer at the bottom right corner
    waitFor(caughtUp);
    int searches = 0;
    bool done = false;
    Every drive(100, [&] {
        auto *f = dynamic_cast<Find *>(w.list->find_dialog);
        if (done || !f || notifier.currentModal() != f)
            return;
        done = true;
        int x, y, wd, h;
        f->getAbs(&x, &y, &wd, &h);
        EXPECT_LE(x + 400, 1280);
        EXPECT_LE(y + 145, 1024);
        f->search_field->putText("line");
        int before = f->first_search;
        for (int i = 0; i < 3; i++)
            f->enterHit();
        searches = before - f->first_search;   // 1 once a search ran
        searches += f->enter_guard;             // the third Enter searched again
        shot("find-dialog");
        click(f->cancel_button->widget());
    });
    w.list->find();
    drive.stop();
    EXPECT_EQ(searches, 2);
    EXPECT_EQ(w.list->selectedIndex(), 2);   // two searches: lines 1 and 2 after the first
    w.list->kill_find();
}

TEST_F(DialogsGui, ReportBoxFormatsAMessageOfAnyLength)
{
    start();
    std::string big(2000, 'x');
    big += "END";
    std::vector<std::string> titles;
    Every closer(50, [&] {
        VWindow *w = notifier.currentModal();
        if (w && w->isA(&VReportCls))
            static_cast<VDialog *>(w)->cancel();
    });
    QRKReport::dialog(nullptr, "%s", big.c_str());
    EXPECT_EQ(QRKReport::lastText(), big);
    QRKReport::dialog(nullptr, "%d items", 3);
    EXPECT_EQ(QRKReport::lastText(), "3 items");
    QRKReport::dialog("Title", nullptr, "%s and %s", "100%d", "%n");   // data, not formats
    EXPECT_EQ(QRKReport::lastText(), "100%d and %n");
    // The registry makes the family by name.
    for (const char *name : {"QRKMultiListBox", "QRKPopupWindow", "QRKReport", "ReFilterBox", "Find"}) {
        VClass *c = VClass::find(name);
        ASSERT_NE(c, nullptr) << name;
        VObject *o = c->make();
        ASSERT_NE(o, nullptr) << name;
        EXPECT_TRUE(o->isA(c));
        delete o;
    }
    set_motif_resource(0);
    VAppView view(VFrame(40, 40, 300, 200), StyleCaption);
    QRKMultiListBox multi(0, 0, 300, 200, &view);
    view.show();
    EXPECT_EQ(multi.appendString(""), 1);
    EXPECT_EQ(multi.appendString("two"), 1);
    EXPECT_EQ(multi.count(), 2);
}

TEST_F(DialogsGui, ListDialogChoosesByMouseAndByKeyboard)
{
    start();
    set_motif_resource(0);
    VAppView owner(VFrame(40, 40, 300, 200), StyleCaption);
    owner.show();
    VObject a, b;
    struct Round {
        bool keyboard;
        const char *expectText;
        VObject *expectObject;
    };
    for (Round r : {Round{false, "a", &a}, Round{true, "b", &b}}) {   // true: the double click
        ListDialog d(&owner);
        d.updating_listbox(1);
        d.addto_listbox("b", &b);
        d.addto_listbox("a", &a);
        d.addto_listbox("again b", &b);   // the same object: not added
        d.addto_listbox("plain");          // no object
        d.addto_listbox(nullptr);
        d.updating_listbox(0);
        ASSERT_EQ(d.list->count(), 3);
        EXPECT_STREQ(d.list->stringAt(0).gets(), "a");
        EXPECT_STREQ(d.list->stringAt(1).gets(), "b");
        EXPECT_STREQ(d.list->stringAt(2).gets(), "plain");
        After act(300, [&] {
            Widget lw = d.list->list();
            click(lw);   // on the screen, and a first selection
            apartFromTheLastClick();
            if (!r.keyboard) {
                // The first line by the mouse, then OK.
                clickAt(lw, 20, 8);
                waitFor(caughtUp);
                click(d.ok_button->widget());
            } else {
                // A double click on the second line chooses it at once.
                Position x, y;
                XtTranslateCoords(lw, 20, 8 + 15, &x, &y);
                xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click --repeat 2 --delay 60 1");
            }
        });
        d.show();
        ASSERT_NE(d.selected_text(), nullptr);
        EXPECT_STREQ(d.selected_text(), r.expectText);
        EXPECT_EQ(d.selected_object(), r.expectObject);
        if (!r.keyboard)
            shot("list-dialog");
    }
    // By keyboard: Home and Down move the list's cursor, Return chooses the
    // line under it. Under mwm a click on a line gets the dialog the focus
    // from the window manager. Without one a click gives the list no
    // keyboard: the X focus stays with the pointer's window and Motif
    // hands no key to the list, so there the list takes the focus as a
    // window manager's focus grant would give it.
    {
        ListDialog d(&owner);
        d.addto_listbox("b", &b);
        d.addto_listbox("a", &a);
        After act(300, [&] {
            keyboardTo(d.list->list());
            for (const char *key : {"Home", "Down", "Return"}) {
                xdo(std::string("key ") + key);
                waitFor(caughtUp);
            }
        });
        d.show();
        ASSERT_NE(d.selected_text(), nullptr);
        EXPECT_STREQ(d.selected_text(), "b");
        EXPECT_EQ(d.selected_object(), &b);
    }
    // Cancel chooses nothing.
    ListDialog d(&owner);
    d.addto_listbox("x");
    After cancel(300, [&] { click(d.cancel_button->widget()); });
    d.show();
    EXPECT_EQ(d.selected_text(), nullptr);
}

TEST_F(DialogsGui, ClassListDialogSortsByteWiseAndHidesTheGlobalScope)
{
    start();
    ErrorHandler handler("test", nullptr, note, quiet);
    set_motif_resource(0);
    VAppView owner(VFrame(40, 40, 300, 200), StyleCaption);
    owner.show();
    static std::vector<std::string> classes;
    set_class_names_source([](std::vector<std::string> &out) {
        out = classes;
        return true;
    });
    classes = {"beta", "[Global]", "Alpha", "alpha"};
    std::vector<std::string> listed;
    After pick(400, [&] {
        auto *d = dynamic_cast<ClassListDialog *>(notifier.currentModal());
        ASSERT_NE(d, nullptr);
        for (int i = 0; i < d->list->count(); i++)
            listed.push_back(d->list->stringAt(i).gets());
        shot("class-list-dialog");
        click(d->list->list());
        apartFromTheLastClick();
        clickAt(d->list->list(), 20, 8 + 15);   // the second line: alpha
        waitFor(caughtUp);
        click(d->ok_button->widget());
    });
    {
        ClassListDialog d(&owner, nullptr);
        EXPECT_EQ(listed, (std::vector<std::string>{"Alpha", "alpha", "beta"}));
        ASSERT_NE(d.selected_class(), nullptr);
        EXPECT_STREQ(d.selected_class(), "alpha");
    }
    // By keyboard: Home, Down twice and Return choose the third class (the
    // focus comes as above).
    After keys(400, [&] {
        auto *d = dynamic_cast<ClassListDialog *>(notifier.currentModal());
        ASSERT_NE(d, nullptr);
        keyboardTo(d->list->list());
        for (const char *key : {"Home", "Down", "Down", "Return"}) {
            xdo(std::string("key ") + key);
            waitFor(caughtUp);
        }
    });
    {
        ClassListDialog d(&owner, nullptr);
        ASSERT_NE(d.selected_class(), nullptr);
        EXPECT_STREQ(d.selected_class(), "beta");
    }
    // Only the global scope: one blank line, which OK returns.
    classes = {"[Global]"};
    After blank(400, [&] {
        auto *d = dynamic_cast<ClassListDialog *>(notifier.currentModal());
        ASSERT_NE(d, nullptr);
        d->list->selectItem(0);
        click(d->ok_button->widget());
    });
    {
        ClassListDialog d(&owner, nullptr);
        ASSERT_NE(d.selected_class(), nullptr);
        EXPECT_STREQ(d.selected_class(), "     ");
    }
    // Nothing loaded: the blank line too; Cancel chooses nothing.
    set_class_names_source([](std::vector<std::string> &) { return false; });
    After cancel(400, [&] {
        auto *d = dynamic_cast<ClassListDialog *>(notifier.currentModal());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->list->count(), 1);
        click(d->cancel_button->widget());
    });
    ClassListDialog d(&owner, nullptr);
    EXPECT_EQ(d.selected_class(), nullptr);
    set_class_names_source(nullptr);
}

namespace {
struct FilterOwner : VObject {
    std::vector<std::string> filters;
    long filtered(VObject &text)
    {
        filters.push_back(static_cast<VString &>(text).gets());
        return 1;
    }
};
}  // namespace

TEST_F(DialogsGui, FilterBoxTypeAheadFollowsTheTypedText)
{
    start();
    set_motif_resource(0);
    VAppView view(VFrame(40, 40, 400, 300), StyleCaption);
    QRKListBox list(0, 30, 400, 270, &view, 4, 0, 0);   // indented by four
    for (const char *l : {"alpha", "beta", "betamax", "gamma"}) {
        std::vector<char> c(l, l + strlen(l) + 1);
        list.appendString(c.data());
    }
    FilterOwner owner;
    ReFilterBox box(&view, nullptr, &owner, methodOf(FilterOwner, filtered), 0, 0, 400, 30, 1, 1, &list);
    view.show();
    waitFor([&] { return viewable(box.find_field->widget()) && caughtUp(); });
    EXPECT_STREQ(box.filter_field->getText(), "*");
    click(box.find_field->widget());
    // What is typed (xdotool's words), and the line selected after it
    // (-1: none).
    struct Key {
        const char *xdotool;
        int expect;
    };
    const Key keys[] = {
        {"type b", 1},
        {"type et", 1},                               // bet: still beta
        {"type x", -1},                               // betx: no line
        {"key BackSpace", 1},                         // bet again, from the last hit
        {"type am", 2},                               // betam: betamax
        {"key BackSpace BackSpace", 1},               // bet: up the block to beta
        {"key BackSpace BackSpace BackSpace", 0},     // empty: the first line
        {"type A", -1},                               // case counts: alpha is no hit
    };
    for (const Key &k : keys) {
        std::string words = k.xdotool;
        size_t space = words.find(' ');
        xdo(words.substr(0, space) + " --delay 80" + words.substr(space));
        EXPECT_TRUE(waitFor([&] { return list.selectedIndex() == k.expect; }, 2000))
            << k.xdotool << ": " << list.selectedIndex() << " field '" << box.find_field->getText() << "'";
        waitFor(caughtUp);
    }
    shot("filter-box");
    // Enter in the filter field hands the owner exactly its text and
    // clears the type-ahead.
    box.filter_field->putText("^get");
    click(box.filter_field->widget());
    xdo("key Return");
    EXPECT_TRUE(waitFor([&] { return owner.filters.size() == 1; }));
    EXPECT_EQ(owner.filters, std::vector<std::string>{"^get"});
    EXPECT_STREQ(box.find_field->getText(), "");
    EXPECT_EQ(box.last_typed, nullptr);
    box.reset_filter_text();
    EXPECT_STREQ(box.filter_field->getText(), "*");
}
