// The module, file and function lists on a real display, on the fixture
// project parsed by kstrndb: each opened through the display manager as the
// main window's Display menu opens it, its lines against the engine's
// records and the fixture's own files, filtered and searched, entry and
// exit stop points set from the function list's pop-up and listed back by
// the engine, and each closed by the window manager, which switches the
// main window's entry off.
#include "assistantheard.h"
#include "kitgui.h"
#include "drawn.h"

#include "engine_project.h"

#include <navinfo/methodinfo.h>
#include <navinfo/methodprefs.h>
#include <navlists/symbolinfo.h>
#include <navsource/moduleinfo.h>
#include <appdb/appdb.h>
#include <model/apdfile.h>
#include <model/apdfposn.h>
#include <model/apdfunc.h>
#include <model/apdmod.h>
#include <model/apdsymb.h>
#include <navdisplay/displaymgr.h>
#include <navviews/menus.h>
#include <views/vmenu.h>
#include <views/vstring.h>

#include <Xm/List.h>
#include <Xm/MessageB.h>

#include <X11/Xutil.h>

#include <dirent.h>

#include <algorithm>

#include <set>
#include <sstream>

using namespace kitgui;

namespace {

// The main window's side: which switches the window manager's close
// turned off (the entry's check mark goes with it).
class SwitchHost : public DisplayHost {
public:
    void view_switch_off(DisplayMgr &mgr, DisplayViewKind kind) override
    {
        switched_off.push_back(kind);
        DisplayHost::view_switch_off(mgr, kind);
    }
    void edit_source_file(const char *file, int line) override
    {
        edited.push_back(std::string(file) + ":" + std::to_string(line));
    }
    std::vector<DisplayViewKind> switched_off;
    std::vector<std::string> edited;
};

// A list's lines without the marker columns.
std::vector<std::string> lines(QRKListBox *l, size_t from)
{
    std::vector<std::string> out;
    for (int i = 0; l && i < l->count(); ++i) {
        std::string s = l->stringAt(i).gets();
        out.push_back(s.size() > from ? s.substr(from) : "");
    }
    return out;
}

// The warnings the windows gave, as the error handler shows them.
std::vector<std::string> &told()
{
    static std::vector<std::string> texts;
    return texts;
}

bool toldOf(const std::string &text)
{
    return std::find(told().begin(), told().end(), text) != told().end();
}

class ListsGui : public KitGui {
protected:
    void SetUp() override
    {
        start("en");
        ApplicationDatabase::RegisterWithApi();
        api_ = new API("lists", (celvane::test::sourcePath("resource") + "/").c_str(), nullptr, nullptr);
        told().clear();
        ASSERT_EQ(api_->ApiInitialise("lists", nullptr, [](const char *, const char *text) { told().push_back(text); },
                                      [](const char *) {}),
                  1);
        std::string list = home_.write("project.dirs", celvane::test::sourcePath("navigator/ui/appdb/tests/apdb_model_fixture") + "\n");
        ASSERT_TRUE(openEngineProject(api_, celvane::test::sourcePath("navigator/ui/appdb/tests/apdb_model_fixture"), list)) << faultLog();
        register_function_list();
        register_file_list();
        register_module_list();
        db_ = ApplicationDatabase::ApplBase();
    }
    void TearDown() override
    {
        FileInfo::show_hits = nullptr;
        if (db_)
            db_->set_executable_loaded(0);
        mgr_.reset();
        for (DisplayViewKind k : {kViewFunctionList, kViewFileList, kViewModuleList})
            DisplayMgr::register_view(k, nullptr);
        delete api_;
        KitGui::TearDown();
    }
    template <class W>
    W *open(DisplayViewKind kind, VClass *cls, const char *pattern = nullptr)
    {
        DisplayViewRequest r;
        r.pattern = pattern;
        DisplayView *v = mgr_->open(kind, r);
        EXPECT_NE(v, nullptr);
        auto *w = v ? static_cast<W *>(v->window()) : nullptr;
        EXPECT_TRUE(w && w->isA(cls));
        EXPECT_TRUE(waitFor([&] { return w && viewable(w->list->widget()); }));
        // Its lines drawn (none in a list left empty).
        EXPECT_TRUE(waitFor([&] { return w && caughtUp() && (w->list->count() == 0 || drawnIn(w->list->widget())); }));
        return w;
    }
    // The window manager's close, and the display manager forgets the
    // window through the main window's switch.
    void closeByWm(VWindow *w, DisplayViewKind kind)
    {
        wmClose(w->outer());
        EXPECT_TRUE(waitFor([&] { return mgr_->count(kind) == 0; })) << display_view_kind(kind).name;
        EXPECT_EQ(host_.switched_off, std::vector<DisplayViewKind>{kind});
        host_.switched_off.clear();
    }
    // The right button pressed on a line posts the pop-up; released on an
    // item, it chooses that item.
    void pressOn(QRKListBox *l, int line) { ASSERT_EQ(xdo("mousemove " + lineAt(l, line) + " mousedown 3"), 0); }
    void releaseOn(VMenuItem *item)
    {
        Position x = 0, y = 0;
        XtTranslateCoords(item->widget(), 10, 5, &x, &y);
        xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.05 mouseup 3");
    }
    // The screen position of the middle of a list line.
    std::string lineAt(QRKListBox *l, int line)
    {
        Widget xl = l->list();
        int top = 0;
        for (int y = 0; y < int(xl->core.height); ++y)
            if (XmListYToPos(xl, Position(y)) == line + 1) {
                top = y;
                break;
            }
        Position sx = 0, sy = 0;
        XtTranslateCoords(xl, 40, Position(top + 4), &sx, &sy);
        return std::to_string(sx) + " " + std::to_string(sy);
    }
    // Whether the first four character cells of a line hold any ink: the
    // marker columns are blank unless a mark is drawn there.
    bool inkInMarks(QRKListBox *l, int line)
    {
        waitFor(caughtUp);
        Widget xl = l->list();
        int top = -1, bottom = -1;
        for (int y = 0; y < int(xl->core.height); ++y) {
            int at = XmListYToPos(xl, Position(y));
            if (at == line + 1 && top < 0)
                top = y;
            if (at == line + 2) {
                bottom = y;
                break;
            }
        }
        // From inside the list's focus highlight and shadow (5 pixels) to
        // where the text after the five marker columns can begin.
        int blanks = l->getStringLengthInPixels("     ", 5);
        top = std::max(top, 5);
        int width = blanks - 2, height = bottom - top;
        if (bottom < 0 || height <= 0 || width <= 0)
            return false;
        return inkIn(xl, 5, top, width, height);
    }
    void typeFilter(ReFilterBox *box, const char *text)
    {
        box->filter_field->putText(text);
        box->enterHit();
    }
    static std::set<std::string> fixtureFiles()
    {
        std::set<std::string> out;
        DIR *d = opendir(celvane::test::sourcePath("navigator/ui/appdb/tests/apdb_model_fixture").c_str());
        while (dirent *e = d ? readdir(d) : nullptr)
            if (e->d_name[0] != '.')
                out.insert(celvane::test::sourcePath("navigator/ui/appdb/tests/apdb_model_fixture") + "/" + e->d_name);
        if (d)
            closedir(d);
        return out;
    }

    // The names of the engine's symbols of a kind for an owner.
    template <class T>
    std::vector<std::string> engineSymbols(Sp<T> owner, int kind)
    {
        std::vector<std::string> out;
        ApdSymbols *got = db_->ApdGetSymbols(owner, kind, "*");
        for (int i = 0; got && i < got->count(); ++i)
            out.push_back(got->symbol(i)->name_text());
        delete got;
        return out;
    }
    void press(LToolBar *bar, const char *button)
    {
        LToolBarButton *b = bar->button(button);
        ASSERT_NE(b, nullptr) << button;
        click(b->button->widget());
    }
    // Each symbol kind's tool-bar button on the list's selected line: the
    // window it opens lists the engine's symbols of that kind (and the
    // fixture's own names); a kind the owner has none of opens nothing and
    // tells the user. The window manager's close makes the opener forget
    // the window.
    struct SymbolCase {
        const char *button;
        int kind;
        std::set<std::string> fixture;   // names the fixture's sources define
    };
    template <class W, class T>
    void checkSymbolButtons(W *w, Sp<T> owner, const std::vector<SymbolCase> &cases, const std::string &none)
    {
        for (const SymbolCase &c : cases) {
            SCOPED_TRACE(c.button);
            std::vector<std::string> want = engineSymbols(owner, c.kind);
            size_t before = told().size();
            press(w->toolbar, c.button);
            if (c.fixture.empty()) {
                ASSERT_TRUE(waitFor([&] { return told().size() == before + 1; }));
                EXPECT_EQ(told().back(), none);
                EXPECT_TRUE(w->symbolinfos.empty());
                EXPECT_TRUE(want.empty());
                continue;
            }
            ASSERT_TRUE(waitFor([&] { return w->symbolinfos.size() == 1; }));
            SymbolInfo *s = w->symbolinfos[0];
            ASSERT_TRUE(waitFor([&] { return viewable(s->list->widget()); }));
            EXPECT_EQ(s->symbol_kind, c.kind);
            EXPECT_EQ(lines(s->list, 0), want);
            for (const std::string &name : c.fixture)
                EXPECT_NE(std::find(want.begin(), want.end(), name), want.end()) << name;
            EXPECT_TRUE(waitFor([&] { return caughtUp() && drawnIn(s->list->widget()); }));
            shot(std::string("lists-symbols-") + c.button);
            wmClose(s->outer());
            EXPECT_TRUE(waitFor([&] { return w->symbolinfos.empty(); }));
        }
    }

    SwitchHost host_;
    std::unique_ptr<DisplayMgr> mgr_ = std::make_unique<DisplayMgr>(&host_);
    API *api_ = nullptr;
    ApplicationDatabase *db_ = nullptr;
};

TEST_F(ListsGui, TheModuleListFollowsTheEngineAndOpensAModulesFilesAndFunctions)
{
    auto *w = open<ModuleInfo>(kViewModuleList, &ModuleInfoCls);
    ASSERT_NE(w, nullptr);
    ApdModules *engine = db_->ApdGetModules("*");
    ASSERT_NE(engine, nullptr);
    std::vector<std::string> want;
    for (int i = 0; i < engine->count(); ++i)
        want.push_back(engine->module(i)->name());
    delete engine;
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(lines(w->list, 5), want);
    shot("lists-modules");

    // A pattern that matches nothing empties the list; "*" brings all back.
    typeFilter(w->filterbox, "no_such_module_anywhere");
    EXPECT_EQ(w->list->count(), 0);
    typeFilter(w->filterbox, "*");
    EXPECT_EQ(lines(w->list, 5), want);

    // Excluded by the engine (with an executable loaded the engine keeps
    // the activity set): the mark follows through the modules trigger and
    // the selection is cleared; included again, it goes.
    // An executable loaded, set by hand: this edition's engine opens projects
    // and runs no program, so its "loaded" notice leaves a project loaded;
    // nothing the program does with it reaches this state.
    db_->set_executable_loaded(1);
    w->list->selectItem(0);
    ApdModules one(1);
    one.set(w->modules->module(0), 0);
    db_->ApdSetModules(&one, 1, ApplicationDatabase::kByList, 0);
    EXPECT_EQ(std::string(w->list->stringAt(0).gets()).substr(0, 1), "x") << faultLog();
    EXPECT_EQ(w->list->selectedIndex(), -1);
    // The pop-up of the excluded module offers to include it.
    w->altermenu(0);
    EXPECT_STREQ(w->menus->menu(2)->item(3)->label(), "Include");
    db_->ApdSetModules(&one, 1, ApplicationDatabase::kByList, 1);
    EXPECT_EQ(std::string(w->list->stringAt(0).gets()).substr(0, 1), " ");
    w->altermenu(0);
    EXPECT_STREQ(w->menus->menu(2)->item(3)->label(), "Exclude");

    // Without a selected line the tool bar's commands only warn.
    VObject none;
    w->nonpopup_file_list(none);
    EXPECT_TRUE(w->fileinfos.empty());
    EXPECT_TRUE(toldOf("Select a module first"));

    // The module's files in a file list of its own, the same as the
    // engine's files of the module; the window manager closes it and the
    // module list forgets it.
    w->list->selectItem(0);
    w->nonpopup_file_list(none);
    ASSERT_EQ(w->fileinfos.size(), 1u);
    FileInfo *files = w->fileinfos[0];
    ASSERT_TRUE(waitFor([&] { return viewable(files->list->widget()); }));
    ApdFiles *kept = w->modules->module(0)->files("*");
    ASSERT_NE(kept, nullptr);
    std::vector<std::string> module_files;
    for (int i = 0; i < kept->count(); ++i)
        module_files.push_back(kept->file(i)->name());
    EXPECT_EQ(lines(files->list, 0), module_files);
    EXPECT_TRUE(waitFor([&] { return caughtUp() && drawnIn(files->list->widget()); }));
    shot("lists-module-files");
    wmClose(files->outer());
    EXPECT_TRUE(waitFor([&] { return w->fileinfos.empty(); }));

    // Its functions; left open, they go with the module list.
    w->nonpopup_function_list(none);
    ASSERT_EQ(w->methinfos.size(), 1u);
    EXPECT_GT(w->methinfos[0]->list->count(), 0);

    // Edit: the module's first source file at line 0, through the main
    // window's editor (never a shell).
    w->nonpopup_edit(none);
    ASSERT_EQ(host_.edited.size(), 1u);
    EXPECT_EQ(host_.edited[0].substr(host_.edited[0].size() - 2), ":0");
    EXPECT_EQ(host_.edited[0].find(".h:"), std::string::npos);
    closeByWm(w, kViewModuleList);
}

TEST_F(ListsGui, TheFileListIsFilteredSearchedAndSelectsAFileShownElsewhere)
{
    auto *w = open<FileInfo>(kViewFileList, &FileInfoCls);
    ASSERT_NE(w, nullptr);
    std::vector<std::string> shown = lines(w->list, 0);
    // Every file of the fixture, as the directory holds them, sorted.
    std::set<std::string> fixture = fixtureFiles();
    EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()), fixture);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    shot("lists-files");

    // The engine matches the pattern.
    typeFilter(w->filterbox, "*.h");
    EXPECT_EQ(lines(w->list, 0), std::vector<std::string>{celvane::test::sourcePath("navigator/ui/appdb/tests/apdb_model_fixture") + "/shape.h"});
    typeFilter(w->filterbox, "*");
    ASSERT_EQ(lines(w->list, 0), shown);

    // Find in files: only the selected file is searched, and the hits
    // are grep's.
    std::vector<std::string> found;
    int searches = 0;
    FileInfo::show_hits = [&](FileInfo *, const char *pattern, ApdFIFPosns *hits) {
        ++searches;
        EXPECT_STREQ(pattern, "area");
        for (int i = 0; i < hits->count(); ++i)
            found.push_back(std::string(hits->fif(i)->file()->name()) + ":" + std::to_string(hits->fif(i)->line()));
        delete hits;
    };
    int cc = int(std::find(shown.begin(), shown.end(), celvane::test::sourcePath("navigator/ui/appdb/tests/apdb_model_fixture") + "/shape.cc") - shown.begin());
    ASSERT_LT(cc, int(shown.size()));
    w->list->selectItem(cc);
    VString area("area");
    w->grep_changed(area);
    EXPECT_EQ(searches, 1);
    celvane::test::Process grep("grep", {"/usr/bin/grep", "-n", "-F", "area", celvane::test::sourcePath("navigator/ui/appdb/tests/apdb_model_fixture") + "/shape.cc"});
    grep.start();
    ASSERT_EQ(grep.wait(), 0);
    std::vector<std::string> want;
    std::istringstream in(grep.log());
    for (std::string line; std::getline(in, line);)
        want.push_back(celvane::test::sourcePath("navigator/ui/appdb/tests/apdb_model_fixture") + "/shape.cc:" + line.substr(0, line.find(':')));
    EXPECT_EQ(found, want);
    // Nothing selected: every listed file; an empty pattern asks nothing
    // and warns.
    found.clear();
    w->list->selectItem(-1);
    w->grep_changed(area);
    EXPECT_GT(found.size(), want.size());
    VString empty("");
    w->grep_changed(empty);
    EXPECT_EQ(searches, 2);
    EXPECT_TRUE(toldOf("No file holds the text"));

    // Another window names a file: the list selects it; an unknown one
    // leaves nothing selected.
    ApdFiles *all = db_->ApdGetFiles("*");
    ASSERT_NE(all, nullptr);
    long long header = 0;
    for (int i = 0; i < all->count(); ++i)
        if (std::string(all->file(i)->name()).find("shape.h") != std::string::npos)
            header = all->file(i).id();
    delete all;
    mgr_->showfile(header);
    int h = int(std::find(shown.begin(), shown.end(), celvane::test::sourcePath("navigator/ui/appdb/tests/apdb_model_fixture") + "/shape.h") - shown.begin());
    EXPECT_EQ(w->list->selectedIndex(), h);
    mgr_->showfile(0x7777);
    EXPECT_EQ(w->list->selectedIndex(), -1);

    // The functions of one file: the engine's functions of that file.
    w->list->selectItem(cc);
    VObject none;
    w->nonpopup_function_list(none);
    ASSERT_EQ(w->methinfos.size(), 1u);
    MethodInfo *m = w->methinfos[0];
    EXPECT_GT(m->list->count(), 0);
    for (int i = 0; i < m->list->count(); ++i) {
        Sp<ApdFunction> &f = m->functions->function(m->box_to_apd(i));
        EXPECT_EQ(lines(m->list, 5)[size_t(i)], f->qualified_name());
    }
    wmClose(m->outer());
    EXPECT_TRUE(waitFor([&] { return w->methinfos.empty(); }));

    // Edit: the file at line 0 through the main window's editor.
    w->nonpopup_editfile(none);
    EXPECT_EQ(host_.edited, std::vector<std::string>{celvane::test::sourcePath("navigator/ui/appdb/tests/apdb_model_fixture") + "/shape.cc:0"});
    closeByWm(w, kViewFileList);
}

TEST_F(ListsGui, FunctionListStopPointsThroughThePopupAndTheEngine)
{
    // The window opens beside the assistant, which hears of the entry stop
    // point a tour may wait for.
    AssistantHeard heard;
    auto *w = open<MethodInfo>(kViewFunctionList, &MethodInfoCls, "");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(heard.asked_widths.size(), 1u);
    int wx = 0, wy = 0, ww = 0, wh = 0;
    w->getAbs(&wx, &wy, &ww, &wh);
    EXPECT_GE(wx, heard.place_x);
    ApdFunctions *engine = db_->ApdGetFunctions("*");
    ASSERT_NE(engine, nullptr);
    std::vector<std::string> want;
    for (int i = 0; i < engine->count(); ++i)
        want.push_back(engine->function(i)->name());
    delete engine;
    EXPECT_EQ(lines(w->list, 5), want);
    ASSERT_FALSE(want.empty());
    shot("lists-functions");

    // A right click on a line opens the pop-up; its item sets an entry
    // stop point through the engine, which lists it, and the line takes
    // the '>' mark; the next pop-up offers to clear it.
    // An executable loaded, set by hand: this edition's engine opens projects
    // and runs no program, so its "loaded" notice leaves a project loaded;
    // nothing the program does with it reaches this state.
    db_->set_executable_loaded(1);
    int line = 0;
    EXPECT_FALSE(inkInMarks(w->list, line));
    pressOn(w->list, line);
    VizoPopupMenu *popup = w->menus->menu(2);
    ASSERT_TRUE(waitFor([&] { return w->popup_line == line && viewable(popup->item(2)->widget()); }))
        << w->popup_line;
    EXPECT_STREQ(popup->item(2)->label(), "Stop on entry");
    ASSERT_TRUE(waitFor(caughtUp));   // the pop-up drawn for the picture
    shot("lists-functions-popup");
    releaseOn(popup->item(2));
    ASSERT_TRUE(waitFor([&] { return !viewable(popup->item(2)->widget()); }));
    auto stops = [&] {
        std::set<std::string> out;
        ApdFunctions *with = db_->ApdGetFunctionsWithBreakPoints(0);
        for (int i = 0; with && i < with->count(); ++i)
            out.insert(std::string(with->function(i)->name()) + (with->function(i)->stop_on_entry() ? " >" : "") +
                       (with->function(i)->stop_on_exit() ? " <" : ""));
        delete with;
        return out;
    };
    ASSERT_TRUE(waitFor([&] { return w->is_entry_breakpoint(line); })) << faultLog();
    EXPECT_EQ(heard.entry_break, 1);
    heard.entry_break = 0;
    EXPECT_EQ(stops(), std::set<std::string>{want[0] + " >"});
    EXPECT_TRUE(inkInMarks(w->list, line));
    EXPECT_FALSE(inkInMarks(w->list, line + 1));
    // The pop-up's names follow the marks; the exit stop point from its
    // command.
    w->altermenu(line);
    EXPECT_STREQ(popup->item(2)->label(), "Clear stop on entry");
    EXPECT_STREQ(popup->item(3)->label(), "Stop on exit");
    VObject none;
    w->set_popup_line(line);
    w->exit_stop(none);
    ASSERT_TRUE(waitFor([&] { return w->is_exit_breakpoint(line); }));
    EXPECT_EQ(heard.entry_break, 0) << "an exit stop point is not an entry one";
    EXPECT_EQ(stops(), std::set<std::string>{want[0] + " > <"});
    EXPECT_TRUE(waitFor([&] { return caughtUp() && inkInMarks(w->list, line); }));
    shot("lists-functions-stops");
    w->altermenu(line);
    EXPECT_STREQ(popup->item(3)->label(), "Clear stop on exit");
    // Cleared again from the pop-up's commands.
    w->entry_stop(none);
    EXPECT_EQ(heard.entry_break, 0) << "cleared, not set";
    w->exit_stop(none);
    EXPECT_FALSE(w->is_entry_breakpoint(line));
    EXPECT_FALSE(w->is_exit_breakpoint(line));
    EXPECT_EQ(stops(), std::set<std::string>{});
    EXPECT_FALSE(inkInMarks(w->list, line));

    // A function list opened on an entry stop point alone shows its '>'
    // and no '<': the new window's marks come from each stop point's own.
    pressOn(w->list, line);
    ASSERT_TRUE(waitFor([&] { return w->popup_line == line && viewable(popup->item(2)->widget()); }));
    releaseOn(popup->item(2));
    ASSERT_TRUE(waitFor([&] { return w->is_entry_breakpoint(line); })) << faultLog();
    EXPECT_EQ(stops(), std::set<std::string>{want[0] + " >"});
    closeByWm(w, kViewFunctionList);
    w = open<MethodInfo>(kViewFunctionList, &MethodInfoCls, "");
    ASSERT_NE(w, nullptr);
    popup = w->menus->menu(2);
    shot("lists-functions-reopened");
    // (The marks are letters of the list's proportional font: their
    // columns are read from the line, their ink from the screen.)
    EXPECT_TRUE(inkInMarks(w->list, line));
    EXPECT_EQ(std::string(w->list->stringAt(line).gets()).substr(0, 3), " > ")
        << "the reopened list's marks of an entry stop point alone";
    EXPECT_FALSE(w->is_exit_breakpoint(line));

    // Preferences: unchanged or cancelled, nothing is written; a change
    // is written to the profile.
    auto answer = [&](int tick, bool ok) {
        w->run_preferences = [tick, ok, this](MethodPreferences *d) {
            d->show();
            EXPECT_TRUE(waitFor([&] { return d->box && viewable(d->box->widget()); }));
            EXPECT_TRUE(d->box->isChecked());
            d->box->check(tick != 0);
            if (ok && !tick)
                shot("lists-function-preferences");
            VObject nothing;
            ok ? d->okclick(nothing) : d->cancelclick(nothing);
        };
        w->preferences(none);
    };
    answer(0, false);
    EXPECT_EQ(w->show_library, 1);
    answer(0, true);
    EXPECT_EQ(w->show_library, 0);
    EXPECT_NE(kitgui::profileSections(kitgui::slurp(home_.file("ruduvoz.ini"))).find("ShowLibraryFunctions=0"),
              std::string::npos);
    w->apply_library_setting(1);

    // Double click edits the function at its line.
    w->list->selectItem(line);
    w->nonpopup_edit(none);
    ASSERT_EQ(host_.edited.size(), 1u) << w->list->selectedIndex() << faultLog();
    EXPECT_NE(host_.edited[0].find(celvane::test::sourcePath("navigator/ui/appdb/tests/apdb_model_fixture")), std::string::npos);
    closeByWm(w, kViewFunctionList);
}

TEST_F(ListsGui, APopupMenuWithoutTheMarkItemsIsToldOnce)
{
    home_.write("short.en", "1 8 2 Function\n10 8 0 2 &Edit\n");
    std::string path = home_.path() + "/short";
    MethodInfo::menu_file = path.c_str();
    auto *w = open<MethodInfo>(kViewFunctionList, &MethodInfoCls, "");
    MethodInfo::menu_file = "methinfj";
    ASSERT_NE(w, nullptr);
    w->altermenu(0);
    w->altermenu(0);
    std::string log = faultLog();
    size_t first = log.find("has no item 1, 2, 3");
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("has no item", first + 1), std::string::npos) << log;
    closeByWm(w, kViewFunctionList);
}

}  // namespace

TEST_F(ListsGui, AFilesSymbolsOpenFromTheFileList)
{
    auto *w = open<FileInfo>(kViewFileList, &FileInfoCls);
    ASSERT_NE(w, nullptr);
    w->tell = [](const std::string &t) { told().push_back(t); };
    std::vector<std::string> shown = lines(w->list, 0);
    auto line_of = [&](const char *leaf) {
        return int(std::find(shown.begin(), shown.end(), celvane::test::sourcePath("navigator/ui/appdb/tests/apdb_model_fixture") + "/" + leaf) -
                   shown.begin());
    };
    // Nothing selected: only the warning.
    press(w->toolbar, "SymbMacroBtn");
    ASSERT_TRUE(waitFor([&] { return toldOf("Select a file first"); }));
    EXPECT_TRUE(w->symbolinfos.empty());

    w->list->selectItem(line_of("shape.h"));
    checkSymbolButtons(w, w->files->file(line_of("shape.h")),
                       {{"SymbMacroBtn", 2, {"SHAPE_H", "SHAPE_VERSION"}},
                        {"SymbEnumBtn", 0, {"Colour"}},
                        {"SymbConstBtn", 1, {"MAX_SIDES"}}},
                       "");
    // main.cc defines no macro.
    w->list->selectItem(line_of("main.cc"));
    checkSymbolButtons(w, w->files->file(line_of("main.cc")), {{"SymbMacroBtn", 2, {}}},
                       "No macro is defined in the file " + celvane::test::sourcePath("navigator/ui/appdb/tests/apdb_model_fixture") + "/main.cc");

    w->list->selectItem(line_of("shape.cc"));
    checkSymbolButtons(w, w->files->file(line_of("shape.cc")), {{"SymbMacroBtn", 2, {"SHAPE_CC_BUILD"}}}, "");
    closeByWm(w, kViewFileList);
}

// The module list's Symbols: a module's enumerations, constants and
// macros, as the engine gives them for the module, from the tool bar and
// from the pop-up. Symbol windows left open go with the module list, also
// when the window manager closes the list.
TEST_F(ListsGui, AModulesSymbolsOpenFromTheModuleList)
{
    auto *w = open<ModuleInfo>(kViewModuleList, &ModuleInfoCls);
    ASSERT_NE(w, nullptr);
    w->tell = [](const std::string &t) { told().push_back(t); };
    press(w->toolbar, "SymbEnumBtn");
    ASSERT_TRUE(waitFor([&] { return toldOf("Select a module first"); }));
    EXPECT_TRUE(w->symbolinfos.empty());

    std::vector<std::string> shown = lines(w->list, 5);
    auto line_of = [&](const std::string &leaf) {
        for (size_t i = 0; i < shown.size(); ++i)
            if (shown[i].size() >= leaf.size() &&
                shown[i].compare(shown[i].size() - leaf.size(), leaf.size(), leaf) == 0)
                return int(i);
        return -1;
    };
    int shape = line_of("shape.cc"), main = line_of("main.cc");
    ASSERT_GE(shape, 0) << testing::PrintToString(shown);
    ASSERT_GE(main, 0);
    // Each kind of shape.cc's module: its own and those of the headers it
    // includes (shape.h's Colour, MAX_SIDES, SHAPE_H).
    w->list->selectItem(shape);
    checkSymbolButtons(w, w->modules->module(shape),
                       {{"SymbEnumBtn", 0, {"Finish", "Colour"}},
                        {"SymbConstBtn", 1, {"COATS", "MAX_SIDES"}},
                        {"SymbMacroBtn", 2, {"SHAPE_CC_BUILD", "SHAPE_H"}}},
                       "");
    w->list->selectItem(main);
    checkSymbolButtons(w, w->modules->module(main), {{"SymbMacroBtn", 2, {"SHAPE_H"}}}, "");

    // Through the pop-up's item, twice: the second opens where the first
    // stands; closing the module list closes both.
    w->set_popup_line(shape);
    VObject none;
    w->macro_symbol(none);
    ASSERT_EQ(w->symbolinfos.size(), 1u);
    ASSERT_TRUE(waitFor([&] { return viewable(w->symbolinfos[0]->list->widget()); }));
    w->symbolinfos[0]->move(310, 240, 300, 200);
    // The window stands at its new place and size on the server.
    EXPECT_TRUE(waitFor([&] { return caughtUp() && placedNear(w->symbolinfos[0]->outer(), 310, 240, 300, 200); }));
    w->macro_symbol(none);
    ASSERT_EQ(w->symbolinfos.size(), 2u);
    EXPECT_NEAR(profile_int("Symbol Information", "w", -1), 300, 20) << "the first one's size kept for the second";
    closeByWm(w, kViewModuleList);
}

// A file without symbols of a kind, its button clicked with the pointer:
// the symbol window made for it goes at once and the warning box comes up
// while the click is still being handled. The box's own event loop must
// not hand the gone window's resize to it (it did: the program died of a
// dangling window in the toolkit's deferred destruction), and the box,
// shown in the middle of the busy command, takes the click on its OK
// (it did not: every press was dropped, and the program stood still).
TEST_F(ListsGui, AWarningAboutNoSymbolsComesAfterTheirWindowWentCleanly)
{
    auto *w = open<FileInfo>(kViewFileList, &FileInfoCls);
    ASSERT_NE(w, nullptr);
    std::vector<std::string> shown = lines(w->list, 0);
    int main = int(std::find(shown.begin(), shown.end(), celvane::test::sourcePath("navigator/ui/appdb/tests/apdb_model_fixture") + "/main.cc") - shown.begin());
    ASSERT_LT(main, int(shown.size()));
    w->list->selectItem(main);
    bool answered = false;
    Every driver(100, [&] {
        VWindow *m = notifier.currentModal();
        if (answered || !m || !m->isA(&VReportCls))
            return;
        answered = true;
        waitFor(caughtUp);   // the gone window's widgets' events come meanwhile
        // OK clicked with the pointer, as the user does: the box came in
        // the middle of the busy command, which drops other presses.
        Widget ok = XmMessageBoxGetChild(static_cast<VReport *>(m)->messageBox(), XmDIALOG_OK_BUTTON);
        Position x = 0, y = 0;
        XtTranslateCoords(XtParent(ok), ok->core.x + 8, ok->core.y + 8, &x, &y);
        xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.05 click 1");
    });
    press(w->toolbar, "SymbMacroBtn");
    ASSERT_TRUE(waitFor([&] { return answered && !notifier.currentModal(); })) << "the box answered";
    EXPECT_TRUE(w->symbolinfos.empty());
    // The list goes on working.
    w->list->selectItem(int(std::find(shown.begin(), shown.end(), celvane::test::sourcePath("navigator/ui/appdb/tests/apdb_model_fixture") + "/shape.h") -
                            shown.begin()));
    press(w->toolbar, "SymbMacroBtn");
    ASSERT_TRUE(waitFor([&] { return w->symbolinfos.size() == 1; }));
    closeByWm(w, kViewFileList);
}
