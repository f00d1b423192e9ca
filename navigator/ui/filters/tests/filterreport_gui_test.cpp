// The activity-set report on a real display against the real kstrndb on
// the fixture project: its sections follow what the engine excludes and
// stops at (the engine's own lists read back after every command), single
// lines undone through their pop-ups, Include selected and Include all,
// exclusion by pattern through the Exclude menu, and activity sets made,
// saved, cleared, loaded and unloaded through the engine's filter
// database (the files' sections read back); the changed mark stays until
// the engine confirmed a save.
#include "filtersgui.h"
#include "drawn.h"

#include "emptyset.h"

#include <model/apdclass.h>
#include <model/apdfile.h>
#include <model/apdfunc.h>
#include <model/apdsrc.h>
#include <navbase/gstring.h>
#include <navbase/profile.h>
#include <navfilters/assistant.h>
#include <navwidgets/statusbar.h>

#include <cstdio>

namespace {

// The engine's filter database with nothing in it, and with class Square
// excluded by name.
const char *const kEmptySet = kEmptyActivitySet;
std::string withSquare()
{
    std::string s = kEmptySet;
    s.insert(s.find("#ClassesEnd"), "Square\n");
    return s;
}

class FilterReportGui : public FilterDirGui {
protected:
    // Excludes (0) or includes (1) classes by name, as the class list does.
    void setClass(const char *name, int include)
    {
        std::unique_ptr<ApdClasses> c(db_->ApdGetClasses(name));
        ASSERT_TRUE(c && c->count() == 1) << name;
        db_->ApdSetClasses(c.get(), 1, ApplicationDatabase::kByList, include);
    }
    Sp<ApdFunction> function(const std::string &name)
    {
        std::unique_ptr<ApdFunctions> all(db_->ApdGetFunctions("*"));
        for (int i = 0; all && i < all->count(); ++i)
            if (all->function(i)->name() == name)
                return all->function(i);
        std::string names;
        for (int i = 0; all && i < all->count(); ++i)
            names += std::string(all->function(i)->name()) + "|";
        ADD_FAILURE() << "no function " << name << " in " << names;
        return Sp<ApdFunction>();
    }
    void setFunction(const std::string &name, int kind, int value)
    {
        ApdFunctions one(1);
        one.set(function(name), 0);
        db_->ApdSetFunctions(&one, 1, kind, value);
    }
    // What the engine says it excludes and where it stops.
    std::vector<std::string> excludedClasses()
    {
        std::vector<std::string> out;
        std::unique_ptr<ApdClasses> c(db_->ApdGetExcludedClasses());
        for (int i = 0; c && i < c->count(); ++i)
            out.push_back(c->classp(i)->name());
        return out;
    }
    std::vector<std::string> patterns(VOrdCollect *got)
    {
        std::vector<std::string> out;
        for (int i = 0; got && i < got->count(); ++i)
            out.push_back(static_cast<VString *>(got->idAt(i))->gets());
        if (got) {
            got->freeContents();
            delete got;
        }
        return out;
    }
    std::vector<std::string> stops()
    {
        std::vector<std::string> out;
        std::unique_ptr<ApdFunctions> f(db_->ApdGetFunctionsWithBreakPoints(1));
        for (int i = 0; f && i < f->count(); ++i)
            out.push_back(std::string(f->function(i)->name()) + (f->function(i)->stop_on_entry() ? " >" : "") +
                          (f->function(i)->stop_on_exit() ? " <" : ""));
        return out;
    }
    int lineOf(FilterReport *r, const std::string &text)
    {
        std::vector<std::string> l = lines(r->list);
        auto at = std::find(l.begin(), l.end(), text);
        return at == l.end() ? -1 : int(at - l.begin());
    }
    // The pop-up menu a line posts (-1: none shows).
    int postedMenu(FilterReport *r, int line)
    {
        pressOn(r->list, line);
        int posted = -1;
        waitFor([&] {
            for (int m = kMenuFilterPopup; m < kReportMenus && posted < 0; ++m)
                if (VizoPopupMenu *p = r->drawing_area->menus->menu(m); p && p->item(0) && viewable(p->item(0)->widget()))
                    posted = m;
            return posted >= 0;
        }, 1500);
        releaseAway();
        waitFor(caughtUp);
        return posted;
    }
    VizoMenuCollection *menus(FilterReport *r) { return r->drawing_area->menus; }
    std::string sets() const { return home_.path() + "/sets"; }
    void SetUp() override
    {
        mkdir((home_.path() + "/sets").c_str(), 0755);
        FilterDirGui::SetUp();
    }
};

TEST_F(FilterReportGui, SectionsFollowTheEngineAndLinesUndoTheirItems)
{
    celvane::test::TimeLimit limit{std::chrono::seconds(150), "(the report through kstrndb)"};
    FilterReport *r = report();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(lines(r->list), std::vector<std::string>{"  "});

    // A class excluded elsewhere: the report follows its trigger.
    setClass("Square", 0);
    EXPECT_EQ(lines(r->list), (std::vector<std::string>{"Excluded classes", "  ", "Square", "  "}));
    EXPECT_EQ(r->ranges[kSecClasses].first, 3);
    EXPECT_EQ(r->ranges[kSecClasses].last, 3);
    EXPECT_EQ(r->changed_mark, 1);

    // Classes excluded by a pattern typed in the Exclude menu's dialog:
    // the pattern, then the names, under one heading.
    script({input(r, "Sh*")});
    menuChoose(menus(r), kMenuExclude, 0);
    ASSERT_TRUE(waitFor([&] { return has(lines(r->list), "Sh*"); }));
    EXPECT_EQ(patterns(db_->ApdGetExcludedClassREs()), std::vector<std::string>{"Sh*"});
    // The engine lists the classes excluded one by one; Shape goes with
    // the pattern.
    EXPECT_EQ(excludedClasses(), std::vector<std::string>{"Square"});
    EXPECT_EQ(lines(r->list), (std::vector<std::string>{"Excluded classes", "  ", "Sh*", "  ", "Square", "  "}));
    EXPECT_EQ(r->ranges[kSecClassPatterns].first, 3);
    EXPECT_EQ(r->ranges[kSecClasses].first, 5);

    // Stop points: on entry only, and on entry and exit.
    setFunction("Shape::area()", ApplicationDatabase::kEntryStop, 1);
    setFunction("Square::area()", ApplicationDatabase::kEntryStop, 1);
    setFunction("Square::area()", ApplicationDatabase::kExitStop, 1);
    int entryOnly = lineOf(r, "Shape::area(): on entry");
    int both = lineOf(r, "Square::area(): on entry and exit");
    ASSERT_GE(entryOnly, 0) << testing::PrintToString(lines(r->list));
    ASSERT_GE(both, 0);
    EXPECT_EQ(lines(r->list)[size_t(entryOnly) - 2], "Function stop points");

    // A source-line stop point that stops and logs, every 12th time.
    std::unique_ptr<ApdFiles> files(db_->ApdGetFiles("*"));
    ASSERT_TRUE(files && files->count() > 0);
    Sp<ApdFile> file = files->file(0);
    std::string full = db_->ApdGetFullFileName(file);
    db_->ApdSetSource(new ApdSource(file.id(), full.c_str(), 3, new GString(""), 1, 1, 12, nullptr, 0), 1,
                      ApplicationDatabase::kSourceStop, 1);
    r->update_report(1);
    std::unique_ptr<ApdSources> engineStops(db_->ApdGetSourceBreakPoints());
    ASSERT_TRUE(engineStops && engineStops->count() == 1) << faultLog();
    const std::string sourceLine = "Line 3 of " + std::string(engineStops->source(0)->name()) +
                                   " stops and logs every 12th time";
    ASSERT_GE(lineOf(r, sourceLine), 0) << testing::PrintToString(lines(r->list));
    waitFor(caughtUp);
    shot("filters-report");

    // The pop-up of a line is its section's: none on a heading or a blank
    // line; a function that stops on entry and exit offers both removals.
    EXPECT_EQ(postedMenu(r, 0), -1);
    EXPECT_EQ(postedMenu(r, 1), -1);
    EXPECT_EQ(postedMenu(r, lineOf(r, "Sh*")), kMenuClassPatternPopup);
    EXPECT_EQ(postedMenu(r, lineOf(r, "Square")), kMenuClassPopup);
    EXPECT_EQ(postedMenu(r, entryOnly), kMenuEntryStopPopup);
    EXPECT_EQ(postedMenu(r, both), kMenuEntryExitStopPopup);
    EXPECT_EQ(postedMenu(r, lineOf(r, sourceLine)), kMenuSourceStopPopup);

    // Undone from their lines, the engine's lists say so.
    popupChoose(r->list, both, menus(r), kMenuEntryExitStopPopup, 1);
    EXPECT_EQ(stops(), (std::vector<std::string>{"Shape::area() >", "Square::area() >"}));
    EXPECT_GE(lineOf(r, "Square::area(): on entry"), 0);
    popupChoose(r->list, lineOf(r, "Square"), menus(r), kMenuClassPopup, 0);
    EXPECT_TRUE(excludedClasses().empty());
    EXPECT_EQ(patterns(db_->ApdGetExcludedClassREs()), std::vector<std::string>{"Sh*"});
    popupChoose(r->list, lineOf(r, "Sh*"), menus(r), kMenuClassPatternPopup, 0);
    EXPECT_TRUE(patterns(db_->ApdGetExcludedClassREs()).empty());
    EXPECT_TRUE(excludedClasses().empty());
    popupChoose(r->list, lineOf(r, sourceLine), menus(r), kMenuSourceStopPopup, 0);
    engineStops.reset(db_->ApdGetSourceBreakPoints());
    EXPECT_TRUE(!engineStops || engineStops->count() == 0);
    EXPECT_EQ(lineOf(r, "Excluded classes"), -1);
}

TEST_F(FilterReportGui, IncludeSelectedAndIncludeAllLeaveTheLoadedFilter)
{
    celvane::test::TimeLimit limit{std::chrono::seconds(150), "(the report through kstrndb)"};
    FilterView *w = filterView();
    ASSERT_NE(w, nullptr);
    popupChoose(w->list, line_of(w, "a.flt"), w->list->menus, 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return line(w, "a.flt") == "$a.flt"; }));
    FilterReport *r = report();
    ASSERT_NE(r, nullptr);
    setClass("Square", 0);
    setClass("Box", 0);
    setFunction("main()", ApplicationDatabase::kByList, 0);
    setFunction("Shape::area()", ApplicationDatabase::kEntryStop, 1);
    ASSERT_GE(lineOf(r, "main()"), 0) << testing::PrintToString(lines(r->list));

    // Box and main chosen with the pointer (Control adds to the choice).
    // (Each click is taken in before the list scrolls for the next.)
    xdo("mousemove " + lineAt(r->list, lineOf(r, "Box")) + " click 1");
    ASSERT_TRUE(waitFor([&] { return XmListPosSelected(r->list->list(), lineOf(r, "Box") + 1); }));
    xdo("mousemove " + lineAt(r->list, lineOf(r, "main()")) + " keydown Control_L sleep 0.1 click 1 sleep 0.1 keyup Control_L");
    ASSERT_TRUE(waitFor([&] {
        return XmListPosSelected(r->list->list(), lineOf(r, "Box") + 1) &&
               XmListPosSelected(r->list->list(), lineOf(r, "main()") + 1);
    }));
    menuChoose(menus(r), kMenuInclude, 1);
    EXPECT_EQ(excludedClasses(), std::vector<std::string>{"Square"});
    std::unique_ptr<ApdFunctions> excluded(db_->ApdGetExcludedFunctions());
    EXPECT_TRUE(!excluded || excluded->count() == 0);
    EXPECT_EQ(stops(), std::vector<std::string>{"Shape::area() >"});
    EXPECT_EQ(lineOf(r, "Box"), -1);

    // Nothing chosen: nothing sent.
    XmListDeselectAllItems(r->list->list());
    menuChoose(menus(r), kMenuInclude, 1);
    EXPECT_EQ(excludedClasses(), std::vector<std::string>{"Square"});
    EXPECT_EQ(stops(), std::vector<std::string>{"Shape::area() >"});

    // Include all: every exclusion and stop point goes; the loaded filter
    // stays.
    menuChoose(menus(r), kMenuInclude, 0);
    EXPECT_TRUE(excludedClasses().empty());
    EXPECT_TRUE(stops().empty());
    EXPECT_EQ(line(w, "a.flt"), "$a.flt");
    EXPECT_EQ(lines(r->list), (std::vector<std::string>{"Filter file loaded", "  ", "a.flt", "  "}));

    // The loaded file's line unloads it through the Filter Files window.
    EXPECT_EQ(postedMenu(r, 2), kMenuFilterPopup);
    popupChoose(r->list, 2, menus(r), kMenuFilterPopup, 0);
    ASSERT_TRUE(pumpUntil([&] { return line(w, "a.flt") == " a.flt"; }));
    EXPECT_TRUE(has(told().console, "Filter file " + dir() + "/a.flt unloaded"));
    // Nothing is filtered any more (the unload counted): the report is
    // cleared rather than rebuilt.
    ASSERT_TRUE(waitFor([&] { return lines(r->list).empty(); })) << testing::PrintToString(lines(r->list));
}

TEST_F(FilterReportGui, ActivitySetsThroughTheEnginesFilterDatabase)
{
    celvane::test::TimeLimit limit{std::chrono::seconds(150), "(activity sets through kstrndb)"};
    FilterReport *r = report();
    ASSERT_NE(r, nullptr);
    // A tour waiting on the assistant hears of each save and load.
    AssistantControl listener;
    assistant_control = &listener;
    struct Gone {
        ~Gone() { assistant_control = nullptr; }
    } gone;
    EXPECT_EQ(menus(r)->enabled(kMenuFile, 2), 0) << "Unload without a set";
    EXPECT_EQ(menus(r)->enabled(kMenuFile, 3), 0) << "Save without a set";
    setClass("Square", 0);
    ASSERT_EQ(r->changed_mark, 1);

    // New: the name gets ".fdb"; the changed set is offered for saving
    // first (No); the engine starts an empty set under the new name.
    script({file(sets() + "/first", "filters-report-new"), question(XmDIALOG_CANCEL_BUTTON, "filters-report-save-first")});
    menuChoose(menus(r), kMenuFile, 0);
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_EQ(r->fdb_name, sets() + "/first.fdb");
    EXPECT_STREQ(db_->FdbName(), (sets() + "/first.fdb").c_str());
    EXPECT_TRUE(excludedClasses().empty());
    EXPECT_EQ(lines(r->list), std::vector<std::string>{"  "});
    EXPECT_EQ(r->changed_mark, 0);
    EXPECT_EQ(menus(r)->enabled(kMenuFile, 3), 1);

    // Saved: the engine writes the set into the file.
    setClass("Square", 0);
    menuChoose(menus(r), kMenuFile, 3);
    EXPECT_EQ(celvane::test::readFile(sets() + "/first.fdb"), withSquare());
    EXPECT_EQ(r->changed_mark, 0);
    EXPECT_EQ(listener.activity_set_saved, 1) << "Save";
    EXPECT_EQ(listener.activity_set_loaded, 0);
    listener.activity_set_saved = 0;

    // Saved as another file, which becomes the set's file.
    script({file(sets() + "/second.fdb")});
    menuChoose(menus(r), kMenuFile, 4);
    EXPECT_EQ(celvane::test::readFile(sets() + "/second.fdb"), withSquare());
    EXPECT_EQ(r->fdb_name, sets() + "/second.fdb");
    EXPECT_EQ(listener.activity_set_saved, 1) << "Save As";

    // Clear empties the set and keeps the name: Save writes the empty set
    // into the same file.
    menuChoose(menus(r), kMenuEdit, 0);
    EXPECT_TRUE(excludedClasses().empty());
    EXPECT_EQ(r->fdb_name, sets() + "/second.fdb");
    EXPECT_EQ(r->changed_mark, 1);
    menuChoose(menus(r), kMenuFile, 3);
    EXPECT_EQ(celvane::test::readFile(sets() + "/second.fdb"), kEmptySet);

    // Load brings the first file's set back, and says so.
    script({file(sets() + "/first.fdb")});
    menuChoose(menus(r), kMenuFile, 1);
    EXPECT_EQ(excludedClasses(), std::vector<std::string>{"Square"});
    EXPECT_EQ(lines(r->list), (std::vector<std::string>{"Excluded classes", "  ", "Square", "  "}));
    EXPECT_TRUE(has(told().console, "Activity set " + sets() + "/first.fdb loaded"));
    EXPECT_EQ(r->changed_mark, 0);
    // The status line names the set's file, cut to the line's width when
    // the path is long (a long TMPDIR): its beginning, at least its folder.
    std::string shown = static_cast<StatusBar *>(r->status_bar)->getText();
    EXPECT_EQ((sets() + "/first.fdb").rfind(shown, 0), 0u) << shown;
    EXPECT_GE(shown.size(), std::min<size_t>(sets().size(), 40)) << shown;
    EXPECT_EQ(listener.activity_set_loaded, 1) << "Load";

    // Unload closes it: no name, nothing excluded, Unload and Save off.
    menuChoose(menus(r), kMenuFile, 2);
    EXPECT_EQ(r->fdb_name, "");
    EXPECT_EQ(db_->FdbName(), nullptr);
    EXPECT_TRUE(excludedClasses().empty());
    EXPECT_TRUE(has(told().console, "Activity set " + sets() + "/first.fdb unloaded"));
    EXPECT_EQ(menus(r)->enabled(kMenuFile, 2), 0);
    EXPECT_EQ(menus(r)->enabled(kMenuFile, 3), 0);
    EXPECT_TRUE(questions_.size() == 1u) << "nothing changed since the load: no question";

    // The initial set, kept in the application's profile, is what loading
    // the application opens; after Clear initial, none.
    appinfo = new AppInfo;
    appinfo->new_proj(home_.file("project.PRJ").c_str());
    script({file(sets() + "/first.fdb")});
    menuChoose(menus(r), kMenuFile, 5);
    char kept[2048] = "";
    GetQRKPrivateProfileString("Initial", "Activity Set", "", kept, sizeof kept, appinfo->get_appini());
    EXPECT_EQ(std::string(kept), sets() + "/first.fdb");
    EXPECT_EQ(r->fdb_name, "") << "the current set stays as it is";
    EXPECT_EQ(open_initial_activity_set(db_), 1);
    EXPECT_STREQ(db_->FdbName(), (sets() + "/first.fdb").c_str());
    ASSERT_EQ(db_->FdbClose(), 1);
    menuChoose(menus(r), kMenuFile, 6);
    EXPECT_EQ(open_initial_activity_set(db_), 0);
    EXPECT_EQ(db_->FdbName(), nullptr);
    // Each file dialog says what it asks for: New, Save As, Load, Initial.
    EXPECT_EQ(told().file_prompts, (std::vector<std::string>{"Select an activity set", "Name of the file:",
                                                              "Select an activity set", "Name of the file:"}));
    delete appinfo;
    appinfo = nullptr;
}

// The changed mark goes only with a save the engine confirmed: a cancelled
// file dialog, a save the engine refuses and a name it never receives keep
// it, so the question before an unload still comes, and a save that fails
// there stops the unload.
TEST_F(FilterReportGui, TheChangedMarkStaysUntilTheEngineConfirmedASave)
{
    celvane::test::TimeLimit limit{std::chrono::seconds(150), "(activity sets through kstrndb)"};
    FilterReport *r = report();
    ASSERT_NE(r, nullptr);
    setClass("Square", 0);
    ASSERT_EQ(r->changed_mark, 1);

    // The file dialogs of Save As and New cancelled.
    script({file("")});
    menuChoose(menus(r), kMenuFile, 4);
    EXPECT_EQ(r->changed_mark, 1);
    script({file("")});
    menuChoose(menus(r), kMenuFile, 0);
    EXPECT_EQ(r->changed_mark, 1);

    // A name the engine cannot save under (its temporary name would be
    // too long): refused, the mark and the report's name stay.
    const std::string tooLong = home_.path() + "/" + std::string(251, 'n') + ".fdb";
    script({file(tooLong)});
    menuChoose(menus(r), kMenuFile, 4);
    ASSERT_TRUE(pumpUntil([&] { return !told().engine_errors.empty(); })) << faultLog();
    EXPECT_EQ(r->changed_mark, 1);
    EXPECT_EQ(r->fdb_name, "");

    // Saved for real, then changed again; a new set under a name holding
    // ";" is refused before it is sent: the old name and the mark stay.
    script({file(sets() + "/kept")});
    menuChoose(menus(r), kMenuFile, 4);
    ASSERT_EQ(r->fdb_name, sets() + "/kept.fdb");
    ASSERT_EQ(r->changed_mark, 0);
    setClass("Box", 0);
    script({file(sets() + "/a;b"), question(XmDIALOG_CANCEL_BUTTON)});
    menuChoose(menus(r), kMenuFile, 0);
    EXPECT_NE(faultLog().find("a;b.fdb"), std::string::npos) << faultLog();
    EXPECT_EQ(r->fdb_name, sets() + "/kept.fdb");
    EXPECT_STREQ(db_->FdbName(), (sets() + "/kept.fdb").c_str());
    EXPECT_EQ(r->changed_mark, 1);
    EXPECT_EQ(excludedClasses(), (std::vector<std::string>{"Box", "Square"}));

    // Before an unload: Yes, but the file cannot be written any more (its
    // directory went): told, the mark stays and the unload must wait.
    ASSERT_EQ(rename(sets().c_str(), (sets() + ".gone").c_str()), 0);
    told().clear();
    script({question(XmDIALOG_OK_BUTTON, "filters-report-unload-question")});
    EXPECT_EQ(mgr_->filterreport_saveset(), 1);
    EXPECT_TRUE(has(told().warnings, "Cannot write file " + sets() + "/kept.fdb"));
    EXPECT_EQ(r->changed_mark, 1);
    // Cancel (the question's third button): the unload or exit is called
    // off, the changes stay for the next question.
    script({question(XmDIALOG_HELP_BUTTON)});
    EXPECT_EQ(mgr_->filterreport_saveset(), 1) << "Cancel lets the unload go on";
    EXPECT_EQ(r->changed_mark, 1);
    // No: the changes go and the unload goes on.
    script({question(XmDIALOG_CANCEL_BUTTON)});
    EXPECT_EQ(mgr_->filterreport_saveset(), 0);
    EXPECT_EQ(r->changed_mark, 0);
    EXPECT_EQ(mgr_->filterreport_saveset(), 0) << "nothing changed: nothing asked";
}

// Hidden objects and classes come in their views' sections, after the stop
// points; Reveal on a line reveals that item in its view through the
// engine. Engine options that leave things out come first.
TEST_F(FilterReportGui, HiddenItemsAndEngineOptions)
{
    celvane::test::TimeLimit limit{std::chrono::seconds(120), "(the report through kstrndb)"};
    FilterReport *r = report();
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(db_->ApplHideObject(0, "shape1", "Shape", 1), 1) << faultLog();
    ASSERT_EQ(db_->ApplHideObject(2, "sq1", "Square", 1), 1);
    ASSERT_EQ(db_->ApplHideObject(2, "sq2", "Square", 2), 1);
    ASSERT_EQ(db_->ApplHideClass(2, "Box"), 1);
    r->update_report(0);
    // The engine's order within a view.
    std::vector<std::string> ordered;
    std::unique_ptr<HiddenObjects> hidden(db_->ApplGetHiddenObjects(2));
    ASSERT_TRUE(hidden && hidden->count() == 2);
    for (int i = 0; i < 2; ++i)
        ordered.push_back(std::string(hidden->at(i)->object_nameD) + " (class Square, instance " +
                          std::to_string(hidden->at(i)->instanceD) + ")");
    const std::vector<std::string> want = {"Objects hidden in the reference view", "  ",
                                           "shape1 (class Shape, instance 1)", "  ",
                                           "Objects hidden in the ordered view", "  ", ordered[0], ordered[1], "  ",
                                           "Classes hidden in the ordered view", "  ", "Class Box", "  "};
    EXPECT_EQ(lines(r->list), want);
    EXPECT_EQ(postedMenu(r, lineOf(r, ordered[1])), kMenuRevealObjectsPopup);
    EXPECT_EQ(postedMenu(r, lineOf(r, "Class Box")), kMenuRevealClassesPopup);

    // The second object of the ordered view's section: revealed there, the
    // other stays hidden.
    std::string kept = hidden->at(0)->object_nameD;
    popupChoose(r->list, lineOf(r, ordered[1]), menus(r), kMenuRevealObjectsPopup, 0);
    hidden.reset(db_->ApplGetHiddenObjects(2));
    ASSERT_TRUE(hidden);
    ASSERT_EQ(hidden->count(), 1);
    EXPECT_EQ(std::string(hidden->at(0)->object_nameD), kept);
    EXPECT_EQ(lineOf(r, ordered[1]), -1);
    hidden.reset(db_->ApplGetHiddenObjects(0));
    EXPECT_TRUE(hidden && hidden->count() == 1) << "the reference view's stays";
    popupChoose(r->list, lineOf(r, "Class Box"), menus(r), kMenuRevealClassesPopup, 0);
    std::unique_ptr<HiddenClasses> classes(db_->ApplGetHiddenClasses(2));
    EXPECT_TRUE(!classes || classes->count() == 0);

    // Constructors and heap objects left out, base classes shown apart.
    ApplicationConfig options;
    options.ExFC = 0;
    options.ExOH = 0;
    options.ExOB = 1;
    db_->ApplSetConfig(&options);
    r->update_report(0);
    std::vector<std::string> l = lines(r->list);
    ASSERT_GE(l.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(l.begin(), l.begin() + 6),
              (std::vector<std::string>{"Preferences", "  ", "Functions not traced: constructors",
                                        "Objects not traced: heap", "Objects shown apart: base classes", "  "}));
    EXPECT_EQ(postedMenu(r, 2), -1) << "an option line opens no menu";
    db_->ApplResetConfig();
}

}  // namespace
