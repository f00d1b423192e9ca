// The Filter Files window on a real display over a fixture directory,
// against the real kstrndb: its lines, loading through the pop-up with the
// "$" mark following the engine's "filter_loaded" and the activity-set
// report rebuilt, a second file loaded over the first, unloading, a file
// that does not open answered "error" and marked nowhere, a name holding
// ";" refused before it is sent, the run state, and a new file in a
// relative filter directory written where the list reads it.
#include "filtersgui.h"
#include "drawn.h"

#include <navwidgets/ltoolbar.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using FilterFilesGui = FilterDirGui;

TEST_F(FilterFilesGui, LoadingMovesTheMarkOnTheEnginesAcknowledgementAndTheReportFollows)
{
    celvane::test::TimeLimit limit{std::chrono::seconds(120), "(filter files through kstrndb)"};
    FilterView *w = filterView();
    ASSERT_NE(w, nullptr);
    std::vector<std::string> got = lines(w->list);
    EXPECT_EQ(std::set<std::string>(got.begin(), got.end()),
              (std::set<std::string>{" a.flt", " b.flt", " semi;colon.flt"}));
    EXPECT_NE(std::string(XtName(w->outer())), "");
    FilterReport *r = report();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(lines(r->list), std::vector<std::string>{"  "}) << "nothing filtered: one blank line";

    // The pop-up of a line: its items name the file; Load asks the engine,
    // and only its "filter_loaded" puts the mark on the line.
    pressOn(w->list, line_of(w, "a.flt"));
    VizoPopupMenu *popup = w->list->menus->menu(0);
    ASSERT_TRUE(waitFor([&] { return viewable(popup->item(0)->widget()); }));
    EXPECT_STREQ(popup->item(0)->label(), "Load (a.flt)");
    EXPECT_STREQ(popup->item(1)->label(), "Edit (a.flt)");
    waitFor([&] { return drawnIn(popup->item(1)->widget()) && caughtUp(); });
    shot("filters-files-popup");
    releaseOn(popup->item(0));
    ASSERT_TRUE(pumpUntil([&] { return line(w, "a.flt") == "$a.flt"; })) << faultLog();
    EXPECT_TRUE(has(told().console, "Filter file " + dir() + "/a.flt loaded"));
    // Trigger 49: the report lists the loaded file.
    ASSERT_TRUE(waitFor([&] { return has(lines(r->list), "a.flt"); }));
    EXPECT_EQ(lines(r->list), (std::vector<std::string>{"Filter file loaded", "  ", "a.flt", "  "}));
    EXPECT_EQ(r->ranges[kSecFilters].first, 3);
    EXPECT_EQ(r->changed_mark, 1);
    waitFor([&] {
        return lineDrawn(w->list->list(), line_of(w, "a.flt") + 1) && lineDrawn(r->list->list(), 3) && caughtUp();
    });
    shot("filters-files");
    shot("filters-report-loaded");

    // A second file loaded over the first: no unload is sent, the engine
    // replaces its filter and the mark moves with its acknowledgement.
    popupChoose(w->list, line_of(w, "b.flt"), w->list->menus, 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return line(w, "b.flt") == "$b.flt"; }));
    EXPECT_EQ(line(w, "a.flt"), " a.flt");
    ASSERT_TRUE(waitFor([&] { return has(lines(r->list), "b.flt"); }));
    EXPECT_FALSE(has(lines(r->list), "a.flt"));
    std::unique_ptr<VOrdCollect> loaded(w->loaded_filters());
    ASSERT_EQ(loaded->count(), 1);
    EXPECT_STREQ(static_cast<VString *>(loaded->idAt(0))->gets(), "$b.flt");
    loaded->freeContents();

    // Unloading from the marked line's pop-up (its first item reads
    // "Unload"): the engine answers with the path, the console says so,
    // the mark goes and the report is empty again.
    pressOn(w->list, line_of(w, "b.flt"));
    ASSERT_TRUE(waitFor([&] { return viewable(popup->item(0)->widget()); }));
    EXPECT_STREQ(popup->item(0)->label(), "Unload (b.flt)");
    releaseOn(popup->item(0));
    ASSERT_TRUE(pumpUntil([&] { return line(w, "b.flt") == " b.flt"; }));
    EXPECT_TRUE(has(told().console, "Filter file " + dir() + "/b.flt unloaded"));
    ASSERT_TRUE(waitFor([&] { return lines(r->list) == std::vector<std::string>{"  "}; }));

    // A file gone since the list was filled: the engine answers "error",
    // and no line takes the mark.
    unlink((dir() + "/a.flt").c_str());
    popupChoose(w->list, line_of(w, "a.flt"), w->list->menus, 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return has(told().engine_errors, "a.flt"); })) << faultLog();
    EXPECT_EQ(line(w, "a.flt"), " a.flt");
    EXPECT_EQ(w->list->marked(), -1);

    // A path holding ";" is refused before it is sent: one fault line
    // naming it, nothing from the engine.
    size_t errors = told().engine_errors.size();
    popupChoose(w->list, line_of(w, "semi;colon.flt"), w->list->menus, 0, 0);
    EXPECT_NE(faultLog().find("semi;colon.flt"), std::string::npos) << faultLog();
    // A round trip: anything the engine said is in by now; then handled.
    db_->FdbName();
    waitFor(caughtUp);
    EXPECT_EQ(told().engine_errors.size(), errors);
    EXPECT_EQ(w->list->marked(), -1);

    // Closed by the window manager it is only hidden: shown again, the
    // same list comes back.
    wmClose(w->outer());
    ASSERT_TRUE(waitFor([&] { return !viewable(w->list->list()); }));
    EXPECT_EQ(mgr_->count(kViewFilter), 1);
    EXPECT_EQ(host_.switched_off, std::vector<DisplayViewKind>{kViewFilter});
    EXPECT_EQ(filterView(), w);
}

// The mark says what the engine last acknowledged: an unload the engine
// refuses leaves the line marked. (A load that fails empties the engine's
// waiting filter, and acknowledges nothing.)
TEST_F(FilterFilesGui, AnUnloadTheEngineRefusesLeavesTheMark)
{
    celvane::test::TimeLimit limit{std::chrono::seconds(120), "(filter files through kstrndb)"};
    FilterView *w = filterView();
    ASSERT_NE(w, nullptr);
    popupChoose(w->list, line_of(w, "a.flt"), w->list->menus, 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return line(w, "a.flt") == "$a.flt"; }));
    ASSERT_EQ(db_->LoadFilter((dir() + "/gone.flt").c_str()), 1);
    ASSERT_TRUE(pumpUntil([&] { return has(told().engine_errors, "gone.flt"); }));
    told().clear();
    popupChoose(w->list, line_of(w, "a.flt"), w->list->menus, 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return !told().engine_errors.empty(); }));
    EXPECT_EQ(line(w, "a.flt"), "$a.flt");
    EXPECT_FALSE(has(told().console, "unloaded"));
}

TEST_F(FilterFilesGui, WhileTheProgramRunsTheRightButtonOnlySelects)
{
    FilterView *w = filterView();
    ASSERT_NE(w, nullptr);
    DisplayView *entry = mgr_->view(kViewFilter);
    entry->run();
    for (const char *b : {"DFVNewBtn", "DFVOpenBtn", "DFVDirBtn"})
        EXPECT_EQ(w->tool_bar->button(b)->enabled, 0) << b;
    int l = line_of(w, "b.flt");
    pressOn(w->list, l);
    ASSERT_TRUE(waitFor([&] { return selectedPosition(w->list->list()) == l + 1; }));
    // The press handled whole: a pop-up it opened would be on the screen.
    ASSERT_TRUE(waitFor(caughtUp));
    EXPECT_FALSE(viewable(w->list->menus->menu(0)->item(0)->widget()));
    releaseAway();
    entry->halt();
    for (const char *b : {"DFVNewBtn", "DFVOpenBtn", "DFVDirBtn"})
        EXPECT_EQ(w->tool_bar->button(b)->enabled, 1) << b;
}

class RelativeFilterDirectoryGui : public FilterDirGui {
protected:
    std::string stored_dir() override { return "flt"; }
};

// With a relative filter directory the list reads "flt/name", and a new
// file is written there too (not at "fltflt/name"): it joins the list.
TEST_F(RelativeFilterDirectoryGui, ANewFileIsWrittenWhereTheListReadsIt)
{
    celvane::test::TimeLimit limit{std::chrono::seconds(120), "(the new-file dialog and the editor)"};
    FilterView *w = filterView();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->filter_directory(), "flt");

    // An existing name asks first: No asks for a name again, then Cancel.
    VObject none;
    script({input(w, "a"), question(XmDIALOG_CANCEL_BUTTON, "filters-new-exists"), input(w, "", true)});
    w->new_filter(none);
    EXPECT_EQ(questions_.size(), 1u);
    EXPECT_TRUE(w->editors().empty()) << "cancelled: no editor";
    EXPECT_EQ(celvane::test::readFile(dir() + "/a.flt"), kDemo);

    // A new name through the tool bar's New button: 'rel' becomes
    // 'flt/rel.flt'; the editor writes it on OK.
    script({input(w, "rel")});
    LToolBarButton *newButton = w->tool_bar->button("DFVNewBtn");
    ASSERT_NE(newButton, nullptr);
    click(newButton->button->widget());
    ASSERT_TRUE(waitFor([&] { return w->editors().size() == 1; }));
    FilterEditor *e = *w->editors().begin();
    EXPECT_EQ(e->path, "flt/rel.flt");
    ASSERT_TRUE(waitFor([&] { return viewable(e->rows[0]->name->widget()); }));
    waitFor(caughtUp);
    shot("filters-editor-new");
    click(e->rows[0]->name->widget());
    xdo("type --delay 20 'r'");
    ASSERT_TRUE(waitFor([&] { return std::string(e->rows[0]->name->getText()) == "r"; }));
    // A write that fails would ask for another name: none is given.
    script({file("")});
    click(e->tool_bar->button("OKVOkBtn")->button->widget());
    ASSERT_TRUE(waitFor([&] { return w->editors().empty(); }));
    EXPECT_EQ(celvane::test::readFile(dir() + "/rel.flt"), "\n\nFilter r()\n{\n}\n");
    EXPECT_NE(w->list->line_of("rel.flt"), -1);
    struct stat st;
    EXPECT_NE(stat((home_.path() + "/fltflt").c_str(), &st), 0);
}

// Another directory lists its files unmarked, the loaded one among them;
// an empty one shows the line of five blanks, which a file saved there
// replaces.
TEST_F(FilterFilesGui, AnotherDirectoryListsItsFilesUnmarked)
{
    celvane::test::TimeLimit limit{std::chrono::seconds(120), "(filter files through kstrndb)"};
    FilterView *w = filterView();
    ASSERT_NE(w, nullptr);
    popupChoose(w->list, line_of(w, "a.flt"), w->list->menus, 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return line(w, "a.flt") == "$a.flt"; }));
    w->choose_directory(dir().c_str());
    EXPECT_EQ(line(w, "a.flt"), " a.flt");
    EXPECT_EQ(w->list->marked(), -1);

    const std::string empty = home_.path() + "/none";
    mkdir(empty.c_str(), 0755);
    w->choose_directory(empty.c_str());
    EXPECT_EQ(lines(w->list), std::vector<std::string>{"     "});
    EXPECT_NE(std::string(XtName(w->outer())), "");
    char stored[2048] = "";
    profile_string("FilterView", "filt_dir", "", stored, sizeof stored);
    EXPECT_EQ(std::string(stored), empty);
    FilterEditor *e = FilterEditor::open(w, empty + "/n.flt", 0);
    ASSERT_NE(e, nullptr);
    e->rows[0]->name->putText("n");
    ASSERT_EQ(e->create_file(), 1);
    EXPECT_EQ(lines(w->list), std::vector<std::string>{" n.flt"});
}

}  // namespace
