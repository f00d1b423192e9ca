// The class list and the data member and symbol windows it opens, on the
// fixture project parsed by the real kstrndb: opened through the display
// manager as the main window's Display menu opens it, lines against the
// engine's records and against the fixture's source, the filter typed into
// the filter box, the exclusion mark following the engine, member lines in
// their protection colours on the screen, the editor asked for the line
// the source holds, and every window closed by the window manager.
#include "assistantheard.h"
#include "listwindows_gui.h"
#include "drawn.h"

#include <model/apdfile.h>
#include <model/apdfunc.h>
#include <navinfo/methodinfo.h>
#include <navsource/fileinfo.h>
#include <views/vnotifier.h>

using ClassListGui = ListWindowsGui;

TEST_F(ClassListGui, EveryClassOfTheEngineListedAndTheWindowManagerClosesIt)
{
    // It opens beside the assistant when there is one.
    auto heard = std::make_unique<AssistantHeard>();
    ClassInfo *w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(heard->asked_widths.size(), 1u);
    int wx = 0, wy = 0, ww = 0, wh = 0;
    w->getAbs(&wx, &wy, &ww, &wh);
    EXPECT_GE(wx, heard->place_x);
    heard.reset();
    // The engine's own records: every class but anonymous structures.
    std::set<std::string> engine;
    ApdClasses *all = ApplicationDatabase::ApplBase()->ApdGetClasses("*");
    for (int i = 0; all && i < all->count(); ++i)
        if (!all->classp(i)->anonymous())
            engine.insert(all->classp(i)->name());
    delete all;
    EXPECT_EQ(names_listed(w->list), engine);
    for (const char *c : {"Box", "Hinge", "Palette", "Shape", "Square", "[Global]"})
        EXPECT_TRUE(engine.count(c)) << c;
    // Sorted by name, five blanks before each name (the marker column).
    std::vector<std::string> l = lines(w->list);
    EXPECT_TRUE(std::is_sorted(l.begin(), l.end()));
    EXPECT_EQ(l[size_t(line_of(w, "Shape"))], "     Shape");
    shot("classlist");

    // Opened again while open: the same window, no second one.
    EXPECT_EQ(mgr_->list_classes(), nullptr);
    EXPECT_EQ(mgr_->count(kViewClassList), 1);

    // The window manager's close: the main window's switch is turned off
    // (its menu entry unticked, its button raised) and the window goes.
    wmClose(w->outer());
    ASSERT_TRUE(waitFor([&] { return mgr_->count(kViewClassList) == 0; }));
    EXPECT_EQ(host_.switched_off, std::vector<DisplayViewKind>{kViewClassList});
    EXPECT_NE(open(), nullptr);
}

TEST_F(ClassListGui, FilteredByTypingAndMarkedAsTheEngineExcludes)
{
    ClassInfo *w = open();
    ASSERT_NE(w, nullptr);
    // The filter typed into the filter box and entered.
    typeInto(w->filterbox->filter_field, "S*", true);
    ASSERT_TRUE(waitFor([&] { return w->list->count() == 2; }))
        << w->list->count() << " [" << w->filterbox->filter_field->getText() << "]";
    EXPECT_EQ(lines(w->list), (std::vector<std::string>{"     Shape", "     Square"}));
    shot("classlist-filtered");
    // A filter that matches nothing says so on the one line, which no
    // command acts on.
    typeInto(w->filterbox->filter_field, "Nothing*", true);
    ASSERT_TRUE(waitFor([&] { return lines(w->list) == std::vector<std::string>{"No class matches \"Nothing*\""}; }))
        << (lines(w->list).empty() ? "" : lines(w->list)[0]);
    EXPECT_TRUE(w->list->effectively_empty());
    w->list->selectItem(0);
    VObject none;
    EXPECT_EQ(w->nonpopup_editdefinition(none), 0);
    EXPECT_TRUE(host_.edits.empty());
    typeInto(w->filterbox->filter_field, "*", true);
    ASSERT_TRUE(waitFor([&] { return line_of(w, "Square") >= 0 && w->list->count() > 2; }));

    // The find field selects the first line that begins with the text.
    typeInto(w->filterbox->find_field, "Sq", false);
    ASSERT_TRUE(waitFor([&] { return w->list->selectedIndex() == line_of(w, "Square"); }))
        << w->list->selectedIndex();

    // Shape excluded by the engine (an executable's activity set): its
    // line gets the "x"; clear_filtering takes the marks away.
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    // An executable loaded, set by hand: this edition's engine opens projects
    // and runs no program, so its "loaded" notice leaves a project loaded;
    // nothing the program does with it reaches this state.
    db->set_executable_loaded(1);
    auto *c = new ApdClasses(1);
    ApdClasses *shape = db->ApdGetClasses("Shape");
    ASSERT_TRUE(shape && shape->count() == 1);
    c->set(shape->classp(0), 0);
    db->ApdSetClasses(c, 1, 0, 0);
    ASSERT_TRUE(waitFor([&] { return lines(w->list)[size_t(line_of(w, "Shape"))] == "x    Shape"; }))
        << lines(w->list)[size_t(line_of(w, "Shape"))];
    EXPECT_EQ(lines(w->list)[size_t(line_of(w, "Square"))], "     Square");
    EXPECT_EQ(w->list->selectedIndex(), -1);
    shot("classlist-excluded");
    w->clear_filtering();
    EXPECT_EQ(lines(w->list)[size_t(line_of(w, "Shape"))], "     Shape");
    delete shape;
    delete c;
}

// The tool bar's Exclude all and Include selected through the real engine,
// whose excluded-class list is read back after each: with only a project
// open the user is told the activity set belongs to a loaded executable and
// nothing is sent; Exclude all takes the listed classes (the filter's
// only); Include selected without a line warns, with one includes its
// class; the marks follow the engine's answer.
TEST_F(ClassListGui, ExcludeAllAndIncludeSelectedThroughTheEngine)
{
    ClassInfo *w = open();
    ASSERT_NE(w, nullptr);
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    auto excluded = [] { return excluded_class_names(); };
    press(w->toolbar, "EXVExAllBtn");
    ASSERT_TRUE(waitFor([&] { return told_.size() == 1; }));
    EXPECT_EQ(told_[0], "Classes are included and excluded for a loaded executable");
    // An executable loaded, set by hand: this edition's engine opens projects
    // and runs no program, so its "loaded" notice leaves a project loaded;
    // nothing the program does with it reaches this state.
    db->set_executable_loaded(1);
    EXPECT_EQ(excluded(), std::set<std::string>{});

    typeInto(w->filterbox->filter_field, "S*", true);
    ASSERT_TRUE(waitFor([&] { return w->list->count() == 2; }));
    press(w->toolbar, "EXVExAllBtn");
    ASSERT_TRUE(waitFor([&] {
        return lines(w->list) == std::vector<std::string>{"x    Shape", "x    Square"};
    })) << faultLog();
    EXPECT_EQ(excluded(), (std::set<std::string>{"Shape", "Square"}));

    w->list->selectItem(-1);
    press(w->toolbar, "EXVInSelBtn");
    ASSERT_TRUE(waitFor([&] { return told_.size() == 2; }));
    EXPECT_EQ(told_[1], "Select a class first");
    EXPECT_EQ(excluded(), (std::set<std::string>{"Shape", "Square"}));

    w->list->selectItem(line_of(w, "Square"));
    press(w->toolbar, "EXVInSelBtn");
    ASSERT_TRUE(waitFor([&] { return lines(w->list)[size_t(line_of(w, "Square"))] == "     Square"; }));
    EXPECT_EQ(excluded(), std::set<std::string>{"Shape"});
    EXPECT_EQ(w->list->selectedIndex(), -1);
    EXPECT_EQ(told_.size(), 2u);
    waitFor(kitgui::caughtUp);
    shot("classlist-exclude-include");
    // The whole list again: only Shape marked.
    typeInto(w->filterbox->filter_field, "*", true);
    ASSERT_TRUE(waitFor([&] { return line_of(w, "Box") >= 0; }));
    for (const std::string &l : lines(w->list))
        EXPECT_EQ(l[0], l == "x    Shape" ? 'x' : ' ') << l;
    db->set_executable_loaded(0);
}

// A class's own member functions in a function list that the class list
// keeps (the newest one is what the assistant finds): a class without any
// is told; the window's close tells the class list, which forgets it; the
// class list takes its function lists with it when it closes.
TEST_F(ClassListGui, MemberFunctionsInAFunctionListTheClassListKeeps)
{
    ClassInfo *w = open();
    ASSERT_NE(w, nullptr);
    w->list->selectItem(line_of(w, "Box"));
    press(w->toolbar, "SubFuncBtn");
    ASSERT_TRUE(waitFor([&] { return told_.size() == 1; }));
    EXPECT_EQ(told_[0], "The class Box has no member functions");
    EXPECT_EQ(w->methinfo(-1), nullptr);

    w->list->selectItem(line_of(w, "Shape"));
    press(w->toolbar, "SubFuncBtn");
    ASSERT_TRUE(waitFor([&] { return w->methinfos.size() == 1 && viewable(w->methinfos[0]->list->list()); }));
    MethodInfo *m = w->methinfo(-1);
    EXPECT_EQ(m, w->methinfos[0]);
    EXPECT_EQ(m->opening.kind, MethodInfoOpening::kClassList);
    // One line for each of the engine's own member functions of Shape.
    ApdClasses *shape = ApplicationDatabase::ApplBase()->ApdGetClasses("Shape");
    ASSERT_TRUE(shape && shape->count() == 1);
    ApdFunctions *own = shape->classp(0)->own_functions("*");
    ASSERT_TRUE(own && own->count() > 0);
    EXPECT_EQ(m->list->count(), own->count());
    std::vector<std::string> l = lines(m->list);
    for (int i = 0; i < own->count(); ++i) {
        std::string name = own->function(i)->name();
        if (name.rfind("Shape::", 0) == 0)
            name = name.substr(7);
        name = name.substr(0, name.find('('));
        EXPECT_TRUE(std::any_of(l.begin(), l.end(), [&](const std::string &s) { return s.find(name) != s.npos; }))
            << name;
    }
    delete shape;
    waitFor(kitgui::caughtUp);
    shot("classlist-functions");
    wmClose(m->outer());
    ASSERT_TRUE(waitFor([&] { return w->methinfos.empty(); }));
    EXPECT_EQ(w->methinfo(-1), nullptr);

    press(w->toolbar, "SubFuncBtn");
    ASSERT_TRUE(waitFor([&] { return w->methinfos.size() == 1; }));
    wmClose(w->outer());
    ASSERT_TRUE(waitFor([&] { return mgr_->count(kViewClassList) == 0; }));
}

// The display manager's busy cursor reaches the function and data windows
// the class list opened (it holds only the class list itself), and only
// while the class list is shown.
TEST_F(ClassListGui, TheBusyCursorReachesTheWindowsItOpened)
{
    ClassInfo *w = open();
    ASSERT_NE(w, nullptr);
    w->list->selectItem(line_of(w, "Shape"));
    press(w->toolbar, "SubFuncBtn");
    ASSERT_TRUE(waitFor([&] { return w->methinfos.size() == 1 && viewable(w->methinfos[0]->list->list()); }));
    // The function list opened over the class list's tool bar: the class
    // list raised again before its next button is clicked. The raise goes
    // through the window manager, which may take its time on a busy
    // machine: the click waits until the button shows again.
    Widget top = w->outer();
    while (XtParent(top))
        top = XtParent(top);
    xdo("windowraise " + std::to_string(XtWindow(top)));
    Widget data = w->toolbar->button("SubDataBtn")->button->widget();
    ASSERT_TRUE(waitFor([&] { return showsAt(data); })) << "the class list was not raised over the function list";
    waitFor(kitgui::caughtUp);
    w->list->selectItem(line_of(w, "Shape"));
    press(w->toolbar, "SubDataBtn");
    ASSERT_TRUE(waitFor([&] { return w->datainfos.size() == 1; }));
    MethodInfo *m = w->methinfos[0];
    DataInfo *d = w->datainfos[0];
    ASSERT_TRUE(waitFor([&] { return viewable(m->list->list()) && viewable(d->list->widget()); }));
    // The display manager's cursor walk as the program's display manager
    // makes it (the egg timer's kit-wide wait aside).
    const int busy = VNotifier::CursorBusy;
    struct Program {
        explicit Program(DisplayMgr *m) { displaymgr = m; }
        ~Program() { displaymgr = nullptr; }
    } program(mgr_.get());
    mgr_->set_cursor(busy);
    EXPECT_EQ(notifier.cursorOf(m), busy);
    EXPECT_EQ(notifier.cursorOf(d), busy);
    mgr_->reset_cursor(busy);
    EXPECT_EQ(notifier.cursorOf(m), 0);
    EXPECT_EQ(notifier.cursorOf(d), 0);

    w->hide();
    ASSERT_TRUE(waitFor([&] { return w->isHidden(); }));
    w->set_cursor(busy, 1);
    EXPECT_EQ(notifier.cursorOf(m), 0);
    EXPECT_EQ(notifier.cursorOf(d), 0);
}

TEST_F(ClassListGui, CommandsWarnWithoutAClassAndEditTheDefinition)
{
    ClassInfo *w = open();
    ASSERT_NE(w, nullptr);
    w->list->selectItem(-1);
    press(w->toolbar, "EditBtn");
    ASSERT_TRUE(waitFor([&] { return told_.size() == 1; }));
    EXPECT_EQ(told_[0], "Select a class first");
    w->list->selectItem(line_of(w, "[Global]"));
    press(w->toolbar, "EditBtn");
    ASSERT_TRUE(waitFor([&] { return told_.size() == 2; }));
    EXPECT_EQ(told_[1], "Not possible on the global scope");
    // A class's definition in the editor, at the line the header holds.
    w->list->selectItem(line_of(w, "Palette"));
    press(w->toolbar, "EditBtn");
    ASSERT_TRUE(waitFor([&] { return host_.edits.size() == 1; }));
    EXPECT_NE(host_.edits[0].first.find("shape.h"), std::string::npos) << host_.edits[0].first;
    EXPECT_EQ(host_.edits[0].second, source_line("class Palette {"));

    // Cross-reference / File: the global pseudo-class has no file; a
    // class's file is selected in the application's file list, which
    // opens for it.
    register_file_list();
    w->list->selectItem(line_of(w, "[Global]"));
    press(w->toolbar, "XRefFileListBtn");
    ASSERT_TRUE(waitFor([&] { return told_.size() == 3; }));
    EXPECT_EQ(told_[2], "Not possible on the global scope");
    EXPECT_EQ(mgr_->count(kViewFileList), 0);
    w->list->selectItem(line_of(w, "Palette"));
    press(w->toolbar, "XRefFileListBtn");
    ASSERT_TRUE(waitFor([&] { return mgr_->count(kViewFileList) == 1; }));
    auto *fl = static_cast<FileInfo *>(mgr_->view(kViewFileList, 0)->window());
    ASSERT_TRUE(waitFor([&] { return viewable(fl->list->widget()) && fl->list->selectedIndex() >= 0; }));
    std::string shown = lines(fl->list)[size_t(fl->list->selectedIndex())];
    EXPECT_EQ(shown.substr(shown.rfind('/') + 1), "shape.h") << shown;
    EXPECT_EQ(told_.size(), 3u) << told_.back();
    waitFor([&] { return kitgui::lineDrawn(fl->list->list(), fl->list->selectedIndex() + 1) && kitgui::caughtUp(); });
    // The selected line shows, drawn as selected (the list's colours
    // reversed: most of its row in the text colour), though the list was
    // laid out smaller than it first said when its window mapped.
    Position x = 0, y = 0;
    Dimension rw = 0, rh = 0;
    ASSERT_TRUE(XmListPosToBounds(fl->list->list(), fl->list->selectedIndex() + 1, &x, &y, &rw, &rh))
        << "the selected file is out of view";
    Pixel text = 0;
    XtVaGetValues(fl->list->list(), XmNforeground, &text, nullptr);
    EXPECT_GT(pixels_of(fl->list->list(), text & 0xffffff), rw * rh / 2);
    shot("classlist-show-file");
    wmClose(fl->outer());
    ASSERT_TRUE(waitFor([&] { return mgr_->count(kViewFileList) == 0; }));
}

TEST_F(ClassListGui, DataMembersInTheirColoursAndSymbolsOfAClass)
{
    ClassInfo *w = open();
    ASSERT_NE(w, nullptr);
    w->list->selectItem(line_of(w, "Shape"));
    press(w->toolbar, "SubDataBtn");
    ASSERT_TRUE(waitFor([&] { return w->datainfos.size() == 1; }));
    DataInfo *d = w->datainfos[0];
    d->tell = [this](const std::string &t) { told_.push_back(t); };
    ASSERT_TRUE(waitFor([&] { return viewable(d->list->widget()); }));
    waitFor(kitgui::caughtUp);
    // The lines are the engine's member names, one each, in its order.
    ApdMembers *m = class_members(d->class_id, 0, "*");
    ASSERT_NE(m, nullptr);
    std::vector<std::string> engine;
    for (int i = 0; i < m->count(); ++i)
        engine.push_back(m->member(i)->name());
    delete m;
    EXPECT_EQ(lines(d->list), engine);
    std::set<std::string> trimmed;
    for (const std::string &s : engine)
        trimmed.insert(s.substr(s.find_first_not_of(' ')));
    EXPECT_EQ(trimmed, (std::set<std::string>{"sides", "colour"}));
    // Private red and protected dark blue on the screen; no public line.
    EXPECT_GT(pixels_of(d->list->widget(), 0xff0000), 10);
    EXPECT_GT(pixels_of(d->list->widget(), 0x00007f), 10);
    EXPECT_EQ(pixels_of(d->list->widget(), 0x007f00), 0);
    shot("datamembers");

    // Private unticked: its line goes, at once.
    click(d->private_box->widget());
    ASSERT_TRUE(waitFor([&] { return d->list->count() == 1; }));
    ASSERT_EQ(d->list->count(), 1);
    EXPECT_NE(lines(d->list)[0].find("sides"), std::string::npos);
    waitFor(kitgui::caughtUp);
    EXPECT_EQ(pixels_of(d->list->widget(), 0xff0000), 0);
    // A double click on the member: the editor at its declaration.
    Position px, py;
    XtTranslateCoords(d->list->widget(), 20, 8, &px, &py);
    xdo("mousemove " + std::to_string(px) + " " + std::to_string(py) + " click --repeat 2 --delay 80 1");
    ASSERT_TRUE(waitFor([&] { return host_.edits.size() == 1; }));
    EXPECT_EQ(host_.edits[0].second, source_line("int sides;"));
    // Nothing ticked: nothing listed, and Edit says so.
    click(d->protected_box->widget());
    click(d->public_box->widget());
    ASSERT_TRUE(waitFor([&] { return d->list->count() == 0; }));
    press(d->toolbar, "EditBtn");
    ASSERT_TRUE(waitFor([&] { return !told_.empty(); }));
    EXPECT_EQ(told_.back(), "Select a data member first");
    wmClose(d->outer());
    ASSERT_TRUE(waitFor([&] { return w->datainfos.empty(); }));

    // Enumerations of Palette (the engine lists the enumeration types of a
    // class), against the engine's symbols.
    w->list->selectItem(line_of(w, "Palette"));
    press(w->toolbar, "SymbEnumBtn");
    ASSERT_TRUE(waitFor([&] { return w->symbolinfos.size() == 1; }));
    SymbolInfo *s = w->symbolinfos[0];
    ASSERT_TRUE(waitFor([&] { return viewable(s->list->widget()); }));
    waitFor(kitgui::caughtUp);
    EXPECT_EQ(lines(s->list), std::vector<std::string>{"Tone"});
    ApdSymbols *kept = ApplicationDatabase::ApplBase()->ApdGetSymbols(Sp<ApdClass>(s->owner_id, APD_CLASS), 0, "*");
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(kept->count(), 1);
    EXPECT_STREQ(kept->symbol(0)->name_text(), "Tone");
    delete kept;
    EXPECT_EQ(s->no_of_symbols(), 1);
    shot("symbols");
    // A filter that matches nothing: one blank line, and edit does nothing.
    typeInto(s->filterbox->filter_field, "Q*", true);
    ASSERT_TRUE(waitFor([&] { return s->no_of_symbols() == 0; }));
    EXPECT_EQ(lines(s->list), std::vector<std::string>{"     "});
    wmClose(s->outer());
    ASSERT_TRUE(waitFor([&] { return w->symbolinfos.empty(); }));

    // Constants of Palette; none for Square, which opens no window.
    press(w->toolbar, "SymbConstBtn");
    ASSERT_TRUE(waitFor([&] { return w->symbolinfos.size() == 1; }));
    EXPECT_EQ(lines(w->symbolinfos[0]->list), std::vector<std::string>{"SLOTS"});
    wmClose(w->symbolinfos[0]->outer());
    ASSERT_TRUE(waitFor([&] { return w->symbolinfos.empty(); }));
    w->list->selectItem(line_of(w, "Square"));
    size_t before = told_.size();
    press(w->toolbar, "SymbEnumBtn");
    ASSERT_TRUE(waitFor([&] { return told_.size() == before + 1; }));
    EXPECT_EQ(told_.back(), "No enumerator is defined in the class Square");
    EXPECT_TRUE(w->symbolinfos.empty());
}

TEST_F(ClassListGui, TheClassViewOpensTheDataMembersAndSymbolsOfItsClass)
{
    register_class_view();
    DisplayView *entry = mgr_->open(kViewClass);
    ASSERT_NE(entry, nullptr);
    auto *v = static_cast<AppClassView *>(entry->window());
    ASSERT_TRUE(waitFor([&] { return viewable(v->canvas->widget()); }));
    waitFor(kitgui::caughtUp);
    v->canvas->tell = [this](const char *t) { told_.push_back(t); };
    v->current_class = v->canvas->lattice()->find("Square");
    ASSERT_NE(v->current_class, nullptr);
    press(v->toolbar, "SubDataBtn");
    ASSERT_TRUE(waitFor([&] { return v->class_windows.size() == 1; }));
    auto *d = dynamic_cast<DataInfo *>(v->class_windows[0]);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->list->count(), 1);
    EXPECT_NE(lines(d->list)[0].find("side"), std::string::npos);
    // Closed by the window manager: the view forgets it.
    wmClose(d->outer());
    ASSERT_TRUE(waitFor([&] { return v->class_windows.empty(); }));
    // Square has no enumeration: the user is told, no window opens.
    press(v->toolbar, "SymbEnumBtn");
    ASSERT_TRUE(waitFor([&] { return !told_.empty(); }));
    EXPECT_EQ(told_.back(), "No enumerator is defined in the class Square");
    EXPECT_TRUE(v->class_windows.empty());
    // Palette's constant; its window goes with the view.
    v->current_class = v->canvas->lattice()->find("Palette");
    press(v->toolbar, "SymbConstBtn");
    ASSERT_TRUE(waitFor([&] { return v->class_windows.size() == 1; }));
    auto *s = dynamic_cast<SymbolInfo *>(v->class_windows[0]);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(lines(s->list), std::vector<std::string>{"SLOTS"});
    shot("classview-symbols");
    mgr_->close_kind(kViewClass);
    EXPECT_EQ(mgr_->count(kViewClass), 0);
}

TEST_F(ClassListGui, ThePopUpOfALineActsOnItsClass)
{
    ClassInfo *w = open();
    ASSERT_NE(w, nullptr);
    int line = line_of(w, "Palette");
    w->list->set_to_top();
    waitFor(kitgui::caughtUp);
    // The pointer's place over Palette's line, found through the list.
    int y = 0, top = 0, bottom = 0;
    while (y < int(w->list->list()->core.height) && w->list->getLineFromPoint(10, y, &top, &bottom, 0) != line)
        ++y;
    ASSERT_LT(y, int(w->list->list()->core.height));
    Position px, py;
    XtTranslateCoords(w->list->list(), 20, Position(y + 2), &px, &py);
    xdo("mousemove " + std::to_string(px) + " " + std::to_string(py) + " mousedown 3");
    VMenuItem *first = w->menus->menu(2)->item(0);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(waitFor([&] { return first->widget() && viewable(first->widget()); }));
    EXPECT_EQ(w->popup_line, line);
    // Symbols / Constants, dragged to and released on, as a user picks.
    Widget cascade = w->menus->menu(4)->menu()->cascadeButton();
    ASSERT_NE(cascade, nullptr);
    XtTranslateCoords(cascade, Position(cascade->core.width / 2), Position(cascade->core.height / 2), &px, &py);
    xdo("mousemove " + std::to_string(px) + " " + std::to_string(py));
    VMenuItem *item = w->menus->menu(4)->item(1);
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->label(), "Constants");
    ASSERT_TRUE(waitFor([&] { return item->widget() && viewable(item->widget()); }));
    shot("classlist-popup");
    Widget iw = item->widget();
    XtTranslateCoords(iw, Position(iw->core.width / 2), Position(iw->core.height / 2), &px, &py);
    xdo("mousemove " + std::to_string(px) + " " + std::to_string(py));
    // the motion handled (the item armed) before the release chooses it
    ASSERT_TRUE(waitFor(kitgui::caughtUp));
    xdo("mouseup 3");
    ASSERT_TRUE(waitFor([&] { return w->symbolinfos.size() == 1; }));
    EXPECT_EQ(lines(w->symbolinfos[0]->list), std::vector<std::string>{"SLOTS"});
}

TEST_F(ClassListGui, TheMacrosOfAFile)
{
    // As the file and module windows open it: the macros of shape.h.
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    ApdFiles *files = db->ApdGetFiles("*");
    ASSERT_NE(files, nullptr);
    long long id = 0;
    for (int i = 0; i < files->count(); ++i) {
        std::string name = files->file(i)->name();
        if (name.size() >= 7 && name.compare(name.size() - 7, 7, "shape.h") == 0)
            id = files->file(i).id();
    }
    delete files;
    ASSERT_NE(id, 0);
    bool closed = false;
    auto *s = new SymbolInfo(SymbolInfo::OwnerFile, id, "shape.h", mgr_.get(), "macro", 2,
                             [&](SymbolInfo *) { closed = true; });
    s->show();
    ASSERT_TRUE(waitFor([&] { return viewable(s->list->widget()); }));
    // The fixture's header defines its guard and one macro.
    std::vector<std::string> l = lines(s->list);
    EXPECT_EQ(std::set<std::string>(l.begin(), l.end()), (std::set<std::string>{"SHAPE_H", "SHAPE_VERSION"}));
    shot("symbols-macros");
    wmClose(s->outer());
    ASSERT_TRUE(waitFor([&] { return closed; }));
}
