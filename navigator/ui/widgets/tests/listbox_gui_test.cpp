// The navigator's list box on a real window under Xvfb: line preparation,
// sorted insertion, markers, colours read back from the screen, selection
// methods, Enter and Escape typed with xdotool, the list font, and the
// search loop driven by a scripted find dialog.
#include "kitgui.h"

#include "navwidgets/listbox.h"
#include "navwidgets/stacking.h"

#include <Xm/List.h>

#include <functional>
#include <map>

using namespace kitgui;

namespace {

// A window that owns lists: it records what its lists ask of it.
struct OwnerDialog : VDialog, ListBoxOwner {
    using VDialog::VDialog;
    std::vector<std::string> own;
    std::vector<std::string> *log = &own;
    int movePending = 0, subStrings = 0, blocked = 0;
    int popupTop = -1;
    void list_popup(QRKListBox *, int line, int top, int, int) override
    {
        log->push_back("popup " + std::to_string(line));
        popupTop = top;
    }
    int popup_blocked(QRKListBox *) override { return blocked; }
    int selects_sub_strings(QRKListBox *) override { return subStrings; }
    int moving(QRKListBox *) override { return movePending; }
    void complete_move(QRKListBox *, int line) override
    {
        log->push_back("move to " + std::to_string(line));
        movePending = 0;
    }
    void reset_move(QRKListBox *) override
    {
        log->push_back("reset move");
        movePending = 0;
    }
    void set_move_cursor(int on) override { log->push_back("move cursor " + std::to_string(on)); }
};

struct Fixture : KitGui {
    OwnerDialog *dialog = nullptr;
    QRKListBox *list = nullptr;
    std::unique_ptr<Mwm> wm;
    void open(int indentation = 0, const std::string &profile = "", bool withMwm = false)
    {
        start("en", profile);
        if (withMwm)
            wm = startMwm();
        set_motif_resource(13);
        dialog = new OwnerDialog(VFrame(50, 50, 400, 300), nullptr);
        list = new QRKListBox(0, 0, 400, 240, dialog, indentation, 2);
        dialog->show();
        waitFor([&] { return viewable(list->list()) && caughtUp(); });
    }
    void TearDown() override
    {
        delete dialog;
        wm.reset();
        KitGui::TearDown();
    }
    void fill(std::initializer_list<const char *> lines)
    {
        for (const char *l : lines) {
            std::string copy = l;
            list->appendString(copy.data(), 0);
        }
    }
    std::vector<std::string> lines()
    {
        std::vector<std::string> out;
        for (int i = 0; i < list->count(); i++)
            out.push_back(list->stringAt(i).gets());
        return out;
    }
    int selectedCount()
    {
        int n = 0;
        XtVaGetValues(list->list(), XmNselectedItemCount, &n, NULL);
        return n;
    }
};

using ListBoxGui = Fixture;

TEST_F(ListBoxGui, LinesArePreparedInsertedAndMarked)
{
    open(4);
    char abc[] = "abc";
    EXPECT_EQ(list->appendString(abc, 1), 1);
    EXPECT_EQ(list->appendString(abc, 0), 1);
    EXPECT_EQ(list->appendString(static_cast<char *>(nullptr), 1), 0);
    char twoLines[] = "one\ntwo";
    list->appendString(twoLines, 1);
    EXPECT_STREQ(twoLines, "one\rtwo");   // the caller's text changes too
    GString wide("g\nstring");
    list->appendString(&wide, 0);
    EXPECT_EQ(lines(), (std::vector<std::string>{"    abc", "abc", "    one\rtwo", "g\rstring"}));
    EXPECT_EQ(list->getindex("abc"), 0);        // the indentation is skipped
    EXPECT_EQ(list->getindex("one\rtwo"), 2);
    EXPECT_EQ(list->getindex("nothing"), -1);
    ASSERT_NE(list->getline(1), nullptr);
    EXPECT_STREQ(list->getline(1)->text(), "abc");
    EXPECT_EQ(list->getline(4), nullptr);
    EXPECT_GT(list->widest_line, 10);
    int widest = list->widest_line;
    std::string longer(60, 'W');
    list->appendString(longer.data(), 0);
    EXPECT_GT(list->widest_line, widest);

    // Sorted insertion counts the whole text and goes after equal lines;
    // replacing selects the new line.
    list->clearList();
    list->set_indentation(0);
    struct {
        const char *text;
        int at;
    } sorted[] = {{"b", 0}, {"a", 0}, {"c", 2}, {"b", 2}, {"0", 0}};
    for (auto s : sorted) {
        std::string t = s.text;
        EXPECT_EQ(list->QRKinsertString(t.data()), s.at) << s.text;
    }
    EXPECT_EQ(lines(), (std::vector<std::string>{"0", "a", "b", "b", "c"}));
    char repl[] = "B";
    list->replaceString(repl, 3, nullptr);
    EXPECT_EQ(lines(), (std::vector<std::string>{"0", "a", "b", "B", "c"}));
    EXPECT_TRUE(list->selected(3));
    EXPECT_FALSE(list->selected(2));

    // A marker over a column of the line's text, without new preparation.
    list->clearList();
    list->set_indentation(2);
    fill({"first", "second", "  abc"});
    list->place_marker('x', 2, 1);
    list->place_marker('>', 0);
    list->place_marker('#', 9, 0);   // no such line: nothing
    EXPECT_EQ(lines(), (std::vector<std::string>{">irst", "second", " xabc"}));

    // Effectively empty: nothing, or the one placeholder line.
    list->clearList();
    EXPECT_TRUE(list->effectively_empty());
    list->set_indentation(0);
    std::string blank = BlankListBoxLine;
    list->appendString(blank.data(), 1);
    EXPECT_TRUE(list->effectively_empty());
    list->appendString(blank.data(), 1);
    EXPECT_FALSE(list->effectively_empty());
}

TEST_F(ListBoxGui, ARefillInABatchReachesTheListInOneGoAndInOrder)
{
    open();
    VColor red(255, 0, 0);
    auto widgetCount = [&] {
        int n = 0;
        XtVaGetValues(list->widget(), XmNitemCount, &n, NULL);   // the widget as it stands
        return n;
    };
    std::string longest(40, 'M');
    list->hide_updates(1);
    list->hide_updates(1);   // the pairs nest
    fill({"one", "two"});
    list->appendString(longest.data(), 0, &red);
    fill({"four"});
    // Counted at once, but nothing has reached the widget line by line.
    EXPECT_EQ(list->count(), 4);
    EXPECT_EQ(widgetCount(), 0);
    list->hide_updates(0);
    EXPECT_EQ(widgetCount(), 0);
    // Whatever reads the lines inside a batch sees them all, in order,
    // and an insertion lands between them.
    std::string zero = "zero";
    list->insertString(zero.data(), 0);
    fill({"five"});
    EXPECT_EQ(lines(), (std::vector<std::string>{"zero", "one", "two", longest, "four", "five"}));
    fill({"six"});
    list->hide_updates(0);
    EXPECT_EQ(widgetCount(), 7);
    EXPECT_EQ(list->stringAt(6).gets(), std::string("six"));

    // The widest line measured in the batch is what the list's font draws.
    XmRenderTable table = nullptr;
    XtVaGetValues(list->widget(), XmNrenderTable, &table, NULL);
    XmString s = XmStringCreateLocalized(longest.data());
    int drawn = XmStringWidth(table, s);
    XmStringFree(s);
    EXPECT_GT(drawn, 40);
    EXPECT_EQ(list->widest_line, drawn + 10);

    // The coloured line keeps its colour on the screen.
    waitFor(caughtUp);
    Display *d = notifier.display();
    Widget w = list->list();
    XImage *img = XGetImage(d, XtWindow(w), 0, 0, w->core.width, w->core.height, AllPlanes, ZPixmap);
    ASSERT_NE(img, nullptr);
    bool red_seen = false;
    for (int y = 0; y < img->height && !red_seen; y++)
        for (int x = 0; x < img->width && !red_seen; x++)
            red_seen = XGetPixel(img, x, y) == 0xff0000;
    XDestroyImage(img);
    EXPECT_TRUE(red_seen);
}

// Appending follows the newest line, and inside a batch that scroll waits
// for the batch's end; a place asked for later in the batch (a window
// filled and then set to its first line, a line selected) is where the
// list stands when the batch ends.
TEST_F(ListBoxGui, ABatchEndsAtThePlaceAskedForLast)
{
    open();
    const int n = 100;
    auto fillBatch = [&] {
        list->clearList();
        for (int i = 0; i < n; ++i) {
            std::string line = "line " + std::to_string(i + 1);
            list->appendString(line.data(), 0);
        }
    };
    int visible = 0;
    struct Case {
        const char *what;
        std::function<void()> after;   // what the batch asks for after filling
        std::function<int()> top;      // the top line expected
    } cases[] = {
        {"set to the top", [&] { list->set_to_top(); }, [] { return 1; }},
        {"set to a line", [&] { list->setPos(40); }, [] { return 40; }},
        {"a line selected", [&] { list->selectItem(59); }, [] { return 60; }},
        {"set to the top, then more lines",
         [&] {
             list->set_to_top();
             std::string more = "line " + std::to_string(n + 1);
             list->appendString(more.data(), 0);
         },
         [&] { return n + 1 - visible + 1; }},
        {"nothing asked", [] {}, [&] { return n - visible + 1; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        list->hide_updates(1);
        fillBatch();
        c.after();
        list->hide_updates(0);
        XtVaGetValues(list->list(), XmNvisibleItemCount, &visible, NULL);
        ASSERT_GT(visible, 3);
        ASSERT_LT(visible, n / 2);
        EXPECT_EQ(list->get_top_index(), c.top());
    }
}

// Lines of plain ASCII are made the quick way, the others parsed for the
// locale; both must be the same lines to the list: equal compound strings,
// the same width in the list's font, the same text read back. A batch
// counts its lines without asking the widget, and still sees a line the
// widget lost in the middle of it and the line limit.
TEST_F(ListBoxGui, PlainAndParsedLinesAreTheSameLinesAndABatchCountsThemRight)
{
    open();
    const std::vector<std::string> texts = {"plain line", "caf\xc3\xa9", "one\rtwo", "",
                                            "~ !\"#$%&'()*+,-./09:;<=>?@AZ[\\]^_`az{|}"};
    list->hide_updates(1);
    for (const std::string &t : texts) {
        std::string copy = t;
        list->appendString(copy.data(), 0);
    }
    EXPECT_EQ(list->count(), int(texts.size()));
    list->hide_updates(0);
    XmStringTable items = nullptr;
    XmRenderTable table = nullptr;
    int n = 0;
    XtVaGetValues(list->list(), XmNitems, &items, XmNitemCount, &n, XmNrenderTable, &table, NULL);
    ASSERT_EQ(n, int(texts.size()));
    for (int i = 0; i < n; i++) {
        XmString parsed = XmStringCreateLocalized(const_cast<char *>(texts[i].c_str()));
        EXPECT_TRUE(XmStringCompare(items[i], parsed)) << texts[i];
        EXPECT_EQ(XmStringWidth(table, items[i]), XmStringWidth(table, parsed)) << texts[i];
        XmStringFree(parsed);
        EXPECT_EQ(list->stringAt(i).gets(), texts[i]);
    }
    // The plain line draws in the list's foreground on its own row.
    waitFor(caughtUp);
    Widget w = list->list();
    XImage *img = XGetImage(notifier.display(), XtWindow(w), 0, 0, w->core.width, w->core.height, AllPlanes,
                            ZPixmap);
    ASSERT_NE(img, nullptr);
    Pixel foreground = 0;
    XtVaGetValues(w, XmNforeground, &foreground, NULL);
    Dimension itemHeight = 0;
    Position itemX = 0, itemY = 0;
    Dimension itemW = 0;
    ASSERT_TRUE(XmListPosToBounds(w, 1, &itemX, &itemY, &itemW, &itemHeight));
    bool inked = false;
    for (int y = itemY; y < itemY + itemHeight && y < img->height && !inked; y++)
        for (int x = itemX; x < img->width && !inked; x++)
            inked = XGetPixel(img, x, y) == foreground;
    XDestroyImage(img);
    EXPECT_TRUE(inked);

    // A batch over a list that has lines: the count follows the appends, a
    // deletion in the middle of it and the limit.
    list->hide_updates(1);
    fill({"a", "b"});
    EXPECT_EQ(list->count(), int(texts.size()) + 2);
    list->deleteString(0);
    fill({"c"});
    EXPECT_EQ(list->count(), int(texts.size()) + 2);
    VListBox::lineLimit = int(texts.size()) + 3;
    fill({"d", "e"});
    VListBox::lineLimit = 1 << 24;
    list->hide_updates(0);
    EXPECT_EQ(list->count(), int(texts.size()) + 3);
    EXPECT_EQ(list->stringAt(list->count() - 1).gets(), std::string("d"));
    EXPECT_NE(faultLog().find("List Box Full"), std::string::npos);
}

TEST_F(ListBoxGui, ColoursSelectionMethodsAndTheLineLimit)
{
    open();
    VColor red(255, 0, 0), blue(0, 0, 255);
    list->colourString(&red, -1);   // an empty list has no last line
    EXPECT_NE(faultLog().find("Can't set color at indx 0"), std::string::npos) << faultLog();
    fill({"WWWWWWWWWWWWWWWW", "WWWWWWWWWWWWWWWW", "WWWWWWWWWWWWWWWW"});
    list->selectItem(0);
    list->colourString(&red, -1);
    EXPECT_EQ(selectedCount(), 0);   // the redraw leaves nothing selected
    list->selectItem(1);
    list->colourStringNoSync(&blue, 0);
    EXPECT_EQ(selectedCount(), 1);
    list->colourString(&red, 7);     // past the end: nothing
    std::string far = "WWWWWWWWWWWWWWWW";
    list->appendString(far.data(), 0, &blue);
    waitFor(caughtUp);
    shot("qrklistbox");
    EXPECT_EQ(lines().size(), 4u);

    Display *d = notifier.display();
    Widget w = list->list();
    XImage *img = XGetImage(d, XtWindow(w), 0, 0, w->core.width, w->core.height, AllPlanes, ZPixmap);
    ASSERT_NE(img, nullptr);
    std::map<unsigned long, int> firstRow, lastRow;
    for (int y = 0; y < img->height; y++)
        for (int x = 0; x < img->width; x++) {
            unsigned long p = XGetPixel(img, x, y);
            if (!firstRow.count(p))
                firstRow[p] = y;
            lastRow[p] = y;
        }
    XDestroyImage(img);
    ASSERT_TRUE(firstRow.count(0xff0000) && firstRow.count(0x0000ff));
    EXPECT_LT(firstRow[0x0000ff], firstRow[0xff0000]);   // line 0 blue, line 2 red
    EXPECT_GT(lastRow[0x0000ff], lastRow[0xff0000]);     // line 3 blue again

    // Selection methods: 1 multiple, 2 browse, 3 extended; others stored
    // as 0 and the policy left as it was.
    struct {
        int method, stored;
        unsigned char policy;
    } methods[] = {{1, 1, XmMULTIPLE_SELECT}, {7, 0, XmMULTIPLE_SELECT}, {2, 2, XmBROWSE_SELECT},
                   {-1, 0, XmBROWSE_SELECT}, {3, 3, XmEXTENDED_SELECT}, {0, 0, XmEXTENDED_SELECT}};
    for (auto m : methods) {
        list->set_selection_method(m.method);
        unsigned char policy = 0;
        XtVaGetValues(list->list(), XmNselectionPolicy, &policy, NULL);
        EXPECT_EQ(list->selection_method, m.stored) << m.method;
        EXPECT_EQ(policy, m.policy) << m.method;
    }
    // Equal texts are both selected when one is.
    list->set_selection_method(1);
    list->selectItem(-1);
    list->selectPos(1);
    EXPECT_TRUE(list->selected(0));
    EXPECT_TRUE(list->selected(1));
    EXPECT_FALSE(list->multiple_selection());

    // A list that can take no more lines says so through the base library.
    VListBox::lineLimit = 4;
    std::string more = "more";
    list->appendString(more.data(), 0);
    VListBox::lineLimit = 1 << 24;
    EXPECT_EQ(list->count(), 4);
    EXPECT_NE(faultLog().find("List Box Full"), std::string::npos);
}

struct Recorder : VObject {
    std::vector<std::string> *events;
    explicit Recorder(std::vector<std::string> *e) : events(e) {}
    long ok(VObject &) { return events->push_back("enter"), 1; }
    long cancel(VObject &) { return events->push_back("escape"), 1; }
};

TEST_F(ListBoxGui, EnterAndEscapePressTheirButtons)
{
    open();
    fill({"one", "two"});
    std::vector<std::string> events;
    Recorder r(&events);
    auto *ok = new VButton(VFrame(10, 250, 80, 30), dialog, "OK", StyleDefault, "OK");
    auto *cancel = new VButton(VFrame(110, 250, 80, 30), dialog, "Cancel", StyleDefault, "Cancel");
    ok->uponClick(&r, methodOf(Recorder, ok));
    cancel->uponClick(&r, methodOf(Recorder, cancel));
    EXPECT_EQ(list->enterHit(), 0);   // no buttons yet
    EXPECT_EQ(list->escapeHit(), 0);
    list->set_enter_button(ok);
    list->set_escape_button(cancel);
    dialog->log = &events;
    list->allow_popup_menu(dialog, OwnerProjectInfo);
    EXPECT_EQ(list->popup_allowed, 1);
    waitFor(caughtUp);
    click(list->list());
    waitFor(caughtUp);
    XmProcessTraversal(list->list(), XmTRAVERSE_CURRENT);
    waitFor(caughtUp);
    // Each key is handled before the next goes (a loaded machine may be slow).
    auto keyThenWait = [&](const char *key, size_t events_after) {
        xdo(std::string("key ") + key);
        waitFor([&] { return events.size() >= events_after; }, 5000);
    };
    dialog->movePending = 1;   // after the click, which would end it
    keyThenWait("Return", 1);
    keyThenWait("Escape", 3);
    keyThenWait("Escape", 4);   // no move pending any more
    EXPECT_EQ(events, (std::vector<std::string>{"enter", "reset move", "escape", "escape"}));
}

TEST_F(ListBoxGui, FontsComeFromTheProfileAndTheServer)
{
    open(0, "[ListFont]\nfontsize=18\n");
    // Debian's 75 and 100 dpi fonts give the server adobe-helvetica.
    EXPECT_STREQ(QRKListBox::default_fontname(), "adobe-helvetica");
    EXPECT_EQ(QRKListBox::default_fontsize(), 12);
    fill({"WWWWWWWW"});
    int before = list->getStringLengthInPixels("WWWWWWWW", 8);
    list->set_font(QRKListBox::default_fontname(), QRKListBox::default_fontsize());
    ASSERT_NE(list->list_font, nullptr);
    EXPECT_EQ(list->list_font->size(), 18);
    EXPECT_TRUE(list->list_font->bold());
    EXPECT_NE(std::string(list->list_font->loadedName()).find("helvetica-bold"), std::string::npos)
        << list->list_font->loadedName();
    EXPECT_NE(list->getStringLengthInPixels("WWWWWWWW", 8), before);

    // Made by class name, as archives do.
    VObject *made = VClass::find("QRKListBox")->make();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isA(&VListBoxCls));
    EXPECT_EQ(made->iam(), &QRKListBoxCls);
    EXPECT_EQ(made->free(), 1);
}

// The find dialog's side of a search: scripted answers to "continue from
// the top?", and a record of what the search asked and found.
struct ScriptedFind : ListFindDialog {
    std::vector<int> answers;
    std::vector<std::string> asked;
    int caseOn = 0, wholeOn = 0;
    int hit_bottom(const char *) override
    {
        asked.push_back("bottom");
        if (asked.size() > 20)
            return 0;   // a runaway search fails the case, not the run
        if (answers.empty())
            return 1;
        int a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    void not_found() override { asked.push_back("not found"); }
    int case_flag() const override { return caseOn; }
    int whole_flag() const override { return wholeOn; }
};

TEST_F(ListBoxGui, SearchesFollowTheFindDialogsAnswers)
{
    open();
    struct Case {
        const char *name;
        std::vector<const char *> lines;
        int selectedLine;   // for a first search; -1 none
        int lastFound;      // for a repeated search; -2: a first search
        const char *text;
        int caseFlag, wholeFlag;
        std::vector<int> answers;
        std::vector<std::string> asked;
        int found;          // last_found afterwards
    } cases[] = {
        {"first search skips the first line until the wrap", {"abc", "xyz", "qqq"}, -1, -2, "abc", 0, 0, {1},
         {"bottom"}, 0},
        {"first search finds the next line", {"abc", "abc", "qqq"}, -1, -2, "abc", 0, 0, {}, {}, 1},
        {"search starts after the selected line", {"abc", "xyz", "abc", "abc"}, 2, -2, "abc", 0, 0, {}, {}, 3},
        {"empty list asks once, then not found", {}, -1, -2, "abc", 0, 0, {1}, {"bottom", "not found"}, -1},
        {"no at the bottom ends the search", {"abc", "xyz"}, -1, -2, "abc", 0, 0, {0}, {"bottom"}, -1},
        {"a wrap examines the origin last", {"a0", "a1", "a2", "a3"}, -1, 1, "a1", 1, 0, {1}, {"bottom"}, 1},
        {"a wrap without a match", {"a0", "a1", "a2", "a3"}, -1, 1, "zz", 0, 0, {1}, {"bottom", "not found"}, 1},
        {"the text is a pattern", {"xyz", "abc"}, -1, -2, "a.c", 0, 0, {}, {}, 1},
        {"whole words", {"xyz", "abc", "ab c"}, -1, -2, "ab", 0, 1, {}, {}, 2},
        {"whole words, no match", {"xyz", "abc"}, -1, -2, "ab", 0, 1, {0}, {"bottom"}, -1},
        {"case ignored", {"xyz", "ABC"}, -1, -2, "abc", 0, 0, {}, {}, 1},
        {"exact case", {"xyz", "ABC", "abc"}, -1, -2, "abc", 1, 0, {}, {}, 2},
        {"an origin past the list ends after one round", {"a", "b", "c"}, -1, 10, "zz", 0, 0, {},
         {"bottom", "not found"}, 10},
    };
    for (const Case &c : cases) {
        list->clearList();
        for (const char *l : c.lines) {
            std::string t = l;
            list->appendString(t.data(), 0);
        }
        list->reset_find();
        auto *dialog = new ScriptedFind;
        dialog->answers = c.answers;
        dialog->caseOn = c.caseFlag, dialog->wholeOn = c.wholeFlag;
        list->kill_find();
        list->find_dialog = dialog;
        if (c.lastFound == -2) {
            if (c.selectedLine >= 0)
                list->selectItem(c.selectedLine);
            list->find_string(c.text, c.caseFlag, c.wholeFlag);
        } else {
            list->last_found = c.lastFound;
            list->repeat_find(c.text, c.caseFlag, c.wholeFlag);
        }
        EXPECT_EQ(dialog->asked, c.asked) << c.name;
        EXPECT_EQ(list->last_found, c.found) << c.name;
        if (c.found >= 0 && c.found < list->count() && c.found != c.lastFound) {
            EXPECT_EQ(list->selectedIndex(), c.found) << c.name;
        }
        EXPECT_STREQ(list->search_text, c.text) << c.name;
    }

    // The list windows' repeat: from the last hit with the dialog's switches.
    list->clearList();
    fill({"abc", "ABC", "abc"});
    list->last_found = 0;
    list->repeat_find("abc", 1, 0);
    EXPECT_EQ(list->last_found, 2);
    list->last_found = 0;
    static_cast<ScriptedFind *>(list->find_dialog)->caseOn = 1;
    list->repeat_find();
    EXPECT_EQ(list->last_found, 2);
    list->kill_find();
    list->repeat_find();   // no dialog: nothing
    EXPECT_EQ(list->last_found, 2);
    char lowered[8];
    QRKListBox::lower_case("AbC-Z9", lowered);
    EXPECT_STREQ(lowered, "abc-z9");
    QRKListBox::lower_case(nullptr, lowered);

    list->set_single_selected_sub_string("identifier", 5);
    EXPECT_STREQ(list->single_selected_sub_string(), "ident");
    list->set_double_selected_sub_string("x", 9);
    EXPECT_STREQ(list->double_selected_sub_string(), "x");
    list->delete_single_selected_sub_string();
    EXPECT_EQ(list->single_selected_sub_string(), nullptr);
}

}  // namespace

// The pointer side of the list, at a pinned 13-pixel font (misc-fixed,
// seven pixels a character) under mwm: the events come from xdotool's pointer.
struct PointerGui : Fixture {
    int presses = 0;   // pointer presses the list has handled
    void openPinned(int lines = 40)
    {
        open(0, "[ListFont]\nbold=0\nfontsize=13\n[ListBox]\nPixelPointSizeEqual=1\n", true);
        list->set_font("fixed", 13);
        for (int i = 0; i < lines; i++) {
            std::string l = i == 1 ? "int value_2 = compute(x7_y);" : "line " + std::to_string(i);
            list->appendString(l.data(), 0);
        }
        set_listbox_top_to(list->list(), 1);   // appending showed the last lines
        // Registered after the list's own handler: runs once the list has
        // seen the press or release.
        XtAddEventHandler(list->list(), ButtonPressMask | ButtonReleaseMask, False, counted, this);
        waitFor(caughtUp);
    }
    void TearDown() override
    {
        if (list && list->list())
            XtRemoveEventHandler(list->list(), ButtonPressMask | ButtonReleaseMask, False, counted, this);
        notifier.mouseTracking(false);
        Fixture::TearDown();
    }
    static void counted(Widget, XtPointer self, XEvent *, Boolean *) { static_cast<PointerGui *>(self)->presses++; }
    // Screen position of a point of the list's window.
    std::string at(int x, int y)
    {
        Position sx = 0, sy = 0;
        XtTranslateCoords(list->list(), Position(x), Position(y), &sx, &sy);
        return std::to_string(sx) + " " + std::to_string(sy);
    }
    // Runs xdotool and waits (bounded) until the list has seen `events`
    // more presses and releases.
    void pointer(const std::string &args, int events)
    {
        int want = presses + events;
        ASSERT_EQ(xdo(args), 0);
        waitFor([&] { return presses >= want; });
        ASSERT_GE(presses, want) << args;
        waitFor(caughtUp);
    }
    // The middle of character c of line 1.
    std::string charAt(int c) { return at(7 * c + 3, 15 + 7); }
};

TEST_F(PointerGui, LineGeometryFollowsTheFontAndTheTopPosition)
{
    openPinned();
    ASSERT_EQ(list->lineHeight("drag"), 13) << "the pinned font: " << list->list_font->loadedName();
    struct Case {
        int topPosition, y, line, top, bottom;
    } cases[] = {
        {1, 0, 0, 2, 15}, {1, 14, 0, 2, 15}, {1, 15, 1, 17, 30}, {1, 31, 2, 32, 45},
        {5, 31, 6, 32, 45}, {1, 2000, 133, 1997, 2010},   // past the last line: the caller checks
    };
    for (const Case &c : cases) {
        set_listbox_top_to(list->list(), c.topPosition);
        int top = -1, bottom = -1;
        EXPECT_EQ(list->getLineFromPoint(0, c.y, &top, &bottom, 0), c.line) << c.y;
        EXPECT_EQ(top, c.top) << c.y;
        EXPECT_EQ(bottom, c.bottom) << c.y;
    }
    set_listbox_top_to(list->list(), 1);
    // Characters of line 1 under x, seven pixels each; past the text: -1
    // and the cell from the last character to the end.
    struct CharCase {
        int x, chr, left, right;
    } chars[] = {{3, 0, 0, 7}, {45, 6, 42, 49}, {165, 23, 161, 168}, {192, 27, 189, 196}, {300, -1, 189, 196}};
    for (const CharCase &c : chars) {
        int line, chr, left = -1, top, right = -1, bottom;
        list->lineAndCharAt(c.x, 20, &line, &chr, 1, &left, &top, &right, &bottom);
        EXPECT_EQ(line, 1) << c.x;
        EXPECT_EQ(chr, c.chr) << c.x;
        EXPECT_EQ(left, c.left) << c.x;
        EXPECT_EQ(right, c.right) << c.x;
    }
    EXPECT_EQ(faultLog().find("safety"), std::string::npos);
}

TEST_F(PointerGui, DragsAndDoubleClicksChooseSubStringsOfASourceLine)
{
    openPinned();
    list->allow_popup_menu(dialog, OwnerSourceView);
    dialog->subStrings = 1;
    auto single = [&] { return std::string(list->single_selected_sub_string() ? list->single_selected_sub_string() : "-"); };
    // Press on one character, release on another of the same line.
    struct Drag {
        int from, to;
        const char *stored;
        int highlightRight;   // where the inverted band ends after the moves
    } drags[] = {
        {7, 7, "-", 56},              // a release on the press's own character
        {3, 7, " valu", 56},          // characters 3 to 7, both included
        {7, 3, " valu", 28},          // the same, dragged leftwards
        {22, 40, "x7_y);", 196},      // past the text: up to its last character
    };
    for (const Drag &d : drags) {
        list->delete_single_selected_sub_string();
        pointer("mousemove " + charAt(d.from) + " mousedown 1", 1);
        EXPECT_EQ(list->anchor_line, 1);
        EXPECT_EQ(list->anchor_char, d.from);
        EXPECT_TRUE(notifier.mouseTrackingOn());
        pointer("mousemove " + charAt((d.from + d.to) / 2) + " mousemove " + charAt(d.to) +
                    " mouseup 1",
                1);
        EXPECT_EQ(single(), d.stored) << d.from << " to " << d.to;
        EXPECT_EQ(list->highlight[2], d.highlightRight) << d.from << " to " << d.to;
        EXPECT_FALSE(notifier.mouseTrackingOn());
        if (d.from == 3)
            shot("listbox-drag");
    }
    // A double click picks the identifier around the character, or the
    // one character that is none.
    struct Double {
        int at;
        const char *stored;
    } doubles[] = {{6, "value_2"}, {4, "value_2"}, {24, "x7_y"}, {1, "int"}, {3, " "}, {27, ";"}};
    for (const Double &d : doubles) {
        list->delete_double_selected_sub_string();
        pointer("mousemove " + charAt(d.at) + " click --repeat 2 --delay 60 1", 4);
        ASSERT_NE(list->double_selected_sub_string(), nullptr) << d.at;
        EXPECT_STREQ(list->double_selected_sub_string(), d.stored) << d.at;
    }
    // Not the active source view: the pointer chooses nothing.
    dialog->subStrings = 0;
    list->delete_single_selected_sub_string();
    pointer("mousemove " + charAt(3) + " mousedown 1 mousemove " + charAt(7) + " mouseup 1", 2);
    EXPECT_EQ(single(), "-");
}

TEST_F(PointerGui, TheRightButtonOpensTheOwnersMenuForTheLine)
{
    openPinned(3);
    struct Case {
        const char *name;
        int kind, allowed, blocked, y;
        const char *popup;   // "" when no menu opens
        int selected;        // the selected line afterwards
        int top;             // the line's top row given to the owner
    } cases[] = {
        {"second line", OwnerFileInfo, 1, 0, 20, "popup 1", 1, 15},
        {"third line, another owner kind", OwnerClassInfo, 1, 0, 31, "popup 2", 2, 30},
        {"below the last line", OwnerFileInfo, 1, 0, 100, "", -1, -1},
        {"source view still running", OwnerSourceView, 1, 1, 5, "", -1, -1},
        {"source view stopped", OwnerSourceView, 1, 0, 5, "popup 0", 0, 0},
        {"no pop-up allowed", OwnerFileInfo, 0, 0, 20, "", 0, -1},
        {"no owner kind", OwnerNone, 1, 0, 20, "", 0, -1},
    };
    for (const Case &c : cases) {
        list->allow_popup_menu(dialog, c.kind);
        list->popup_allowed = c.allowed;
        dialog->blocked = c.blocked;
        dialog->own.clear();
        dialog->popupTop = -1;
        pointer("mousemove " + at(100, c.y) + " click 3", 2);
        EXPECT_EQ(dialog->own, c.popup[0] ? std::vector<std::string>{c.popup} : std::vector<std::string>{})
            << c.name;
        EXPECT_EQ(list->selectedIndex(), c.selected) << c.name;
        EXPECT_EQ(dialog->popupTop, c.top) << c.name;
    }
}

TEST_F(PointerGui, APendingProjectMoveEndsOnAPressOrWhenThePointerLeaves)
{
    openPinned(5);
    list->allow_popup_menu(dialog, OwnerProjectInfo);
    auto waitFor = [&](size_t n) {
        KitGui::waitFor([&] { return dialog->own.size() >= n; });
    };
    xdo("mousemove " + at(100, 500));   // well away from the list
    KitGui::waitFor(caughtUp);
    dialog->movePending = 1;
    xdo("mousemove " + at(100, 20));
    waitFor(1);
    pointer("click 1", 2);
    EXPECT_EQ(dialog->own, (std::vector<std::string>{"move cursor 1", "move to 1"}));
    // Leaving the list with a move pending ends it.
    dialog->own.clear();
    dialog->movePending = 1;
    xdo("mousemove " + at(100, 500));
    waitFor(1);
    EXPECT_EQ(dialog->own, (std::vector<std::string>{"reset move"}));
    EXPECT_EQ(dialog->movePending, 0);
}
