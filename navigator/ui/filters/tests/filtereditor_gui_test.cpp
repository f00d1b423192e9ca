// The filter editor on a real display, opened by the Filter Files window:
// a hand-written file read into its rows, actions inserted and deleted
// through the action lists' pop-up, the file written back whole (comment
// blocks at the top); rows that fail their check stop OK; Cancel asks
// only after a name or a condition changed; a file that cannot be written
// asks for another name; a file of six filters asks first; closing the
// editor of the loaded file reloads it in the real kstrndb.
#include "filtersgui.h"
#include "drawn.h"

#include <navwidgets/ltoolbar.h>

#include <Xm/Text.h>

namespace {

const char kTwo[] = "/* head */\ninitial a;\n\nFilter a(x)\n{\n\tstop;\n}\n/* middle */\n\n"
                    "Filter b(f(x) and g(y))\n{\n\texclude;\nreturns:\n\tshowview stack;\n}\n";

class FilterEditorGui : public FilterDirGui {
protected:
    FilterEditor *editorOn(FilterView *w, const std::string &name)
    {
        w->gfilt_editor(name);
        EXPECT_EQ(w->editors().size(), 1u);
        FilterEditor *e = w->editors().empty() ? nullptr : *w->editors().begin();
        EXPECT_TRUE(e && waitFor([&] { return viewable(e->rows[4]->clear->widget()); }));
        waitFor(kitgui::caughtUp);
        return e;
    }
    void press(FilterEditor *e, const char *button) { click(e->tool_bar->button(button)->button->widget()); }
    // Types into a row's name as the user does.
    void typeName(FilterEditor *e, int row, const std::string &text)
    {
        click(e->rows[row]->name->widget());
        xdo("key End type --delay 20 '" + text + "'");
        std::string want = std::string(e->rows[row]->name->getText()) + text;
        waitFor([&] { return std::string(e->rows[row]->name->getText()) == want; });
    }
    bool gone(FilterView *w) { return waitFor([&] { return w->editors().empty(); }); }
};

TEST_F(FilterEditorGui, AFileReadEditedThroughTheActionPopupAndWrittenWhole)
{
    celvane::test::TimeLimit limit{std::chrono::seconds(120), "(the filter editor)"};
    home_.write("flt/a.flt", kTwo);
    FilterView *w = filterView();
    ASSERT_NE(w, nullptr);
    FilterEditor *e = editorOn(w, "a.flt");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->path, dir() + "/a.flt");
    EXPECT_EQ(e->comments, (std::vector<std::string>{"/* head */", "/* middle */"}));
    EXPECT_STREQ(e->rows[0]->name->getText(), "a");
    EXPECT_STREQ(e->rows[0]->expression->getText(), "x");
    EXPECT_TRUE(e->rows[0]->initial());
    EXPECT_EQ(lines(e->rows[0]->entry_actions), std::vector<std::string>{"stop"});
    EXPECT_STREQ(e->rows[1]->expression->getText(), "f(x) and g(y)");
    EXPECT_EQ(lines(e->rows[1]->entry_actions), std::vector<std::string>{"exclude"});
    EXPECT_EQ(lines(e->rows[1]->return_actions), std::vector<std::string>{"showview stack"});
    EXPECT_FALSE(e->rows[1]->initial());
    shot("filters-editor");

    // On a line, an action goes above it; below the lines, at the end.
    ActionsBox *entry = e->rows[1]->entry_actions;
    pressOn(entry, 0);
    ASSERT_TRUE(waitFor([&] { return entry->menus && viewable(entry->menus->menu(0)->item(2)->widget()); }));
    EXPECT_STREQ(entry->menus->menu(0)->item(4)->label(), "Delete (exclude)");
    waitFor(kitgui::caughtUp);
    shot("filters-editor-actions");
    releaseOn(entry->menus->menu(0)->item(2));
    EXPECT_EQ(lines(entry), (std::vector<std::string>{"stop", "exclude"}));
    // "Add filter" asks for the name.
    // Below the last line: no line is chosen.
    Position lx = 0, ly = 0;
    Dimension lw = 0, lh = 0;
    ASSERT_TRUE(XmListPosToBounds(entry->list(), entry->count(), &lx, &ly, &lw, &lh));
    int below = ly + lh + 4;
    Position x = 0, y = 0;
    XtTranslateCoords(entry->list(), 20, Position(below), &x, &y);
    script({input(e, "a")});
    xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " mousedown 3");
    ASSERT_TRUE(waitFor([&] { return entry->menus && viewable(entry->menus->menu(0)->item(0)->widget()); }));
    EXPECT_EQ(entry->selectedIndex(), -1);
    releaseOn(entry->menus->menu(0)->item(0));
    ASSERT_TRUE(waitFor([&] { return entry->count() == 3; }));
    EXPECT_EQ(lines(entry), (std::vector<std::string>{"stop", "exclude", "add a"}));
    // Delete takes the line the pop-up was opened on.
    pressOn(entry, 0);
    ASSERT_TRUE(waitFor([&] { return viewable(entry->menus->menu(0)->item(4)->widget()); }));
    EXPECT_STREQ(entry->menus->menu(0)->item(4)->label(), "Delete (stop)");
    releaseOn(entry->menus->menu(0)->item(4));
    EXPECT_EQ(lines(entry), (std::vector<std::string>{"exclude", "add a"}));

    // OK writes the file (the comments at the top) and closes the editor.
    press(e, "OKVOkBtn");
    ASSERT_TRUE(gone(w));
    EXPECT_EQ(celvane::test::readFile(dir() + "/a.flt"),
              "/* head */\n/* middle */\ninitial a;\n\nFilter a(x)\n{\n\tstop;\n}\n\n\n"
              "Filter b(f(x) and g(y))\n{\n\texclude;\n\tadd a;\nreturns:\n\tshowview stack;\n}\n");
}

// The column labels and each row's initial box and Clear button are in
// the navigator's global font (the shipped helvetica, bold), the name
// and expression fields in the kit's own.
TEST_F(FilterEditorGui, LabelsAndRowButtonsUseTheGlobalFont)
{
    create_global_fonts();
    ASSERT_TRUE(global_vizo_font && global_vizo_font->load());
    const std::string global = global_vizo_font->loadedName();
    EXPECT_NE(global.find("helvetica-bold"), std::string::npos) << global;
    home_.write("flt/a.flt", kTwo);
    FilterView *w = filterView();
    ASSERT_NE(w, nullptr);
    FilterEditor *e = editorOn(w, "a.flt");
    ASSERT_NE(e, nullptr);
    for (VTextBox *label : e->labels)
        EXPECT_EQ(fontOf(label->widget()), global) << label->getText();
    for (SubFilter *row : e->rows) {
        EXPECT_EQ(fontOf(row->initial_box->widget()), global);
        EXPECT_EQ(fontOf(row->clear->widget()), global);
    }
    EXPECT_NE(fontOf(e->rows[0]->name->widget()), global);
    shot("filters-editor-global-font");
    delete_global_fonts();
}

TEST_F(FilterEditorGui, RowsThatFailTheirCheckStopOK)
{
    FilterView *w = filterView();
    ASSERT_NE(w, nullptr);
    FilterEditor *e = FilterEditor::open(w, dir() + "/new.flt", 0);
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(waitFor([&] { return viewable(e->rows[0]->name->widget()); }));
    const std::string path = dir() + "/new.flt";

    // A condition without a name.
    e->rows[0]->expression->putText("x");
    press(e, "OKVOkBtn");
    ASSERT_TRUE(waitFor([&] { return has(told().warnings, "A filter needs a name."); }));
    EXPECT_EQ(e->rows[0]->error_kind, 0);
    EXPECT_FALSE(std::ifstream(path)) << "nothing written";

    // Parentheses that do not balance: the condition is selected.
    e->rows[0]->name->putText("n");
    e->rows[0]->expression->putText("f((x)");
    press(e, "OKVOkBtn");
    ASSERT_TRUE(waitFor([&] { return has(told().warnings, "The parentheses of the condition do not balance."); }));
    EXPECT_EQ(e->rows[0]->error_kind, 1);
    char *selected = XmTextGetSelection(e->rows[0]->expression->widget());
    EXPECT_STREQ(selected, "f((x)");
    XtFree(selected);
    EXPECT_FALSE(std::ifstream(path));

    // ")(" balances; a name with an empty condition passes; empty rows are
    // left out. The new file in the filter directory joins the list.
    e->rows[0]->expression->putText(")(");
    e->rows[3]->name->putText("m");
    press(e, "OKVOkBtn");
    ASSERT_TRUE(gone(w));
    EXPECT_EQ(celvane::test::readFile(path), "\n\nFilter n()()\n{\n}\n\n\nFilter m()\n{\n}\n");
    EXPECT_NE(w->list->line_of("new.flt"), -1);
}

TEST_F(FilterEditorGui, CancelAsksOnlyAfterANameOrAConditionChanged)
{
    FilterView *w = filterView();
    ASSERT_NE(w, nullptr);
    FilterEditor *e = editorOn(w, "a.flt");
    ASSERT_NE(e, nullptr);
    // Actions and the initial box are no change for the question.
    e->rows[0]->initial_box->check(false);
    press(e, "OKVCancelBtn");
    ASSERT_TRUE(gone(w));
    EXPECT_TRUE(questions_.empty());

    // A typed name asks (No is the default): Cancel keeps the editor, No
    // closes it without writing.
    e = editorOn(w, "a.flt");
    typeName(e, 0, "z");
    script({question(XmDIALOG_HELP_BUTTON, "filters-editor-save-question")});
    press(e, "OKVCancelBtn");
    ASSERT_TRUE(waitFor([&] { return questions_.size() == 1; }));
    waitFor(kitgui::caughtUp);
    EXPECT_EQ(w->editors().size(), 1u);
    script({question(XmDIALOG_CANCEL_BUTTON)});
    press(e, "OKVCancelBtn");
    ASSERT_TRUE(gone(w));
    EXPECT_EQ(celvane::test::readFile(dir() + "/a.flt"), kDemo);

    // The window manager's close asks the same; Yes saves.
    e = editorOn(w, "a.flt");
    typeName(e, 0, "z");
    script({question(XmDIALOG_OK_BUTTON)});
    wmClose(e->outer());
    ASSERT_TRUE(gone(w));
    EXPECT_EQ(celvane::test::readFile(dir() + "/a.flt"), "/* demo */\ninitial az;\n\nFilter az(x)\n{\n\tstop;\n}\n");
}

TEST_F(FilterEditorGui, AFileThatCannotBeWrittenAsksForAnotherName)
{
    FilterView *w = filterView();
    ASSERT_NE(w, nullptr);
    const std::string nowhere = home_.path() + "/no/such/dir/x.flt";
    FilterEditor *e = FilterEditor::open(w, nowhere, 0);
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(waitFor([&] { return viewable(e->rows[0]->name->widget()); }));
    e->rows[0]->name->putText("s");
    // Told, then no other name: the editor stays.
    script({file("", "")});
    press(e, "OKVOkBtn");
    ASSERT_TRUE(waitFor([&] { return has(told().warnings, "Cannot write file " + nowhere); }));
    waitFor(kitgui::caughtUp);
    EXPECT_EQ(w->editors().size(), 1u);
    // Another name (".flt" added): written there, and as a new file of the
    // filter directory it joins the list.
    told().clear();
    script({file(dir() + "/saved", "filters-editor-save-as")});
    press(e, "OKVOkBtn");
    ASSERT_TRUE(gone(w));
    EXPECT_TRUE(has(told().warnings, "Cannot write file " + nowhere));
    EXPECT_EQ(celvane::test::readFile(dir() + "/saved.flt"), "\n\nFilter s()\n{\n}\n");
    EXPECT_NE(w->list->line_of("saved.flt"), -1);
    EXPECT_EQ(told().file_prompts, std::vector<std::string>{"Select a filter file"});
}

TEST_F(FilterEditorGui, AFileOfSixFiltersAsksFirst)
{
    std::string six;
    for (char c : std::string("abcdef"))
        six += std::string("\n\nFilter ") + c + "(x)\n{\n}\n";
    home_.write("flt/six.flt", six);
    FilterView *w = filterView();
    ASSERT_NE(w, nullptr);
    script({question(XmDIALOG_CANCEL_BUTTON, "filters-editor-too-many")});
    EXPECT_EQ(FilterEditor::open(w, dir() + "/six.flt", 1), nullptr);
    EXPECT_EQ(questions_.size(), 1u);
    EXPECT_TRUE(w->editors().empty());
    script({question(XmDIALOG_OK_BUTTON)});
    FilterEditor *e = FilterEditor::open(w, dir() + "/six.flt", 1);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->rows[4]->name->getText(), "e");
    press(e, "OKVOkBtn");
    ASSERT_TRUE(gone(w));
    EXPECT_EQ(celvane::test::readFile(dir() + "/six.flt").find("Filter f"), std::string::npos);
}

TEST_F(FilterEditorGui, ClosingTheLoadedFilesEditorReloadsItInTheEngine)
{
    celvane::test::TimeLimit limit{std::chrono::seconds(120), "(reloading through kstrndb)"};
    FilterView *w = filterView();
    ASSERT_NE(w, nullptr);
    popupChoose(w->list, line_of(w, "a.flt"), w->list->menus, 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return line(w, "a.flt") == "$a.flt"; }));
    told().clear();
    FilterEditor *e = editorOn(w, "a.flt");
    ASSERT_NE(e, nullptr);
    press(e, "OKVCancelBtn");
    ASSERT_TRUE(gone(w));
    ASSERT_TRUE(pumpUntil([&] { return has(told().console, "Filter file " + dir() + "/a.flt loaded"); }));
    EXPECT_TRUE(has(told().console, "Filter file " + dir() + "/a.flt unloaded"));
    EXPECT_EQ(line(w, "a.flt"), "$a.flt");
}

}  // namespace
