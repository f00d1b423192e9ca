// The call-tree window on a real display: a small C program parsed by
// kstrndb, a call tree opened from the display manager for one of its
// functions, grown and pruned through the node's pop-up menu and the menu
// bar's keys, searched through the find box, its preferences changed and
// the tree rebuilt, its settings and geometry kept in the profile. Boxes
// are checked on the screen where the layout puts them: an octagon with
// its corners cut, framed in the state's colour, a shadow right of and
// below it.
#include "kitgui.h"
#include "drawn.h"

#include "engine_project.h"

#include <appdb/appdb.h>
#include <navbase/profile.h>
#include <navcalltree/calltreedisplay.h>
#include <navcalltree/calltreeview.h>
#include <navcalltree/ctprefsdialog.h>
#include <navdisplay/displaymgr.h>
#include <navsource/fileinfo.h>
#include <navviews/menus.h>
#include <navwidgets/dropdown.h>
#include <navwidgets/ltoolbar.h>
#include <navwidgets/refilter.h>
#include <views/vmenu.h>

#include <X11/Xutil.h>

#include <set>

using namespace kitgui;

namespace {

constexpr unsigned long kBlack = 0x000000, kWhite = 0xffffff, kBlue = 0x0000ff, kRed = 0xff0000;

class CallTreeViewGui : public KitGui {
protected:
    void SetUp() override
    {
        // The shipped fonts: boxes take their height from the font loaded.
        start("en", "[CallTreeView]\nx=0\ny=75\nw=700\nh=500\n");
        ApplicationDatabase::RegisterWithApi();
        api_ = new API("calltree", (celvane::test::sourcePath("resource") + "/").c_str(), nullptr, nullptr);
        ASSERT_EQ(api_->ApiInitialise("calltree", nullptr, [](const char *, const char *) {}, [](const char *) {}),
                  1);
        std::string list = home_.write("project.dirs", celvane::test::sourcePath("navigator/ui/calltree/tests/ctfixture") + "\n");
        ASSERT_TRUE(openEngineProject(api_, celvane::test::sourcePath("navigator/ui/calltree/tests/ctfixture"), list, {celvane::test::sourcePath("navigator/ui/calltree/tests/ctfixture")}, {"c", "h"})) << faultLog();
        ApdFunctions *all = ApplicationDatabase::ApplBase()->ApdGetFunctions("*");
        ASSERT_NE(all, nullptr);
        for (int i = 0; i < all->count(); ++i)
            if (all->function(i)->short_name())
                functions_[all->function(i)->short_name()] = all->function(i);
        delete all;
        ASSERT_EQ(functions_.size(), 6u) << faultLog();
        register_call_tree_view();
    }
    void TearDown() override
    {
        mgr_.reset();
        delete api_;
        KitGui::TearDown();
    }
    // A primary call tree opened for a function, as another window opens it.
    CallTreeView *open(const char *function)
    {
        Sp<ApdFunction> f = functions_[function];
        DisplayView *v = mgr_->functiontree(&f);
        auto *view = v ? dynamic_cast<CallTreeView *>(v->window()) : nullptr;
        EXPECT_NE(view, nullptr);
        if (!view)
            return nullptr;
        view->canvas->tell = [this](const char *t) { told.push_back(t); };
        EXPECT_TRUE(waitFor([&] { return viewable(view->canvas->widget()); }));
        // The tree drawn: the function's box framed as selected.
        EXPECT_TRUE(waitFor([&] { return framed(view->canvas, function, kBlue); }));
        return view;
    }
    static std::set<std::string> names(CallTreeDisplay *c)
    {
        std::set<std::string> out;
        for (const FDisplayObject *n : c->node_list())
            out.insert(n->plain_name.value_or(""));
        return out;
    }
    FDisplayObject *node(CallTreeDisplay *c, const char *name) { return c->getobject(functions_[name].id()); }
    // The top-left corner of a node's box in the canvas's window:
    // independently of the drawing code, columns start 20 pixels in, the
    // top-most box 35 pixels down, the box 2 pixels above and left of the
    // node's point.
    std::pair<int, int> boxAt(CallTreeDisplay *c, FDisplayObject *n)
    {
        return {c->toWindowX(n->x + 20) - 2, c->toWindowY(n->y + c->vertical_offset()) - 2};
    }
    // Whether the program has drawn all it was told to and a node's box
    // shows its top edge in the frame colour (what the tests wait on
    // before they look at the boxes).
    bool framed(CallTreeDisplay *c, const char *name, unsigned long frame)
    {
        FDisplayObject *n = node(c, name);
        if (!n || !caughtUp())
            return false;
        auto [X, Y] = boxAt(c, n);
        return widgetPixel(c->widget(), X + c->box_height / 4 + 2, Y) == frame;
    }
    // The box of a node on the screen: the box 2 pixels above and left of
    // the node's point, its cut corner not framed, its top and left edges
    // and the shadow's right edge in the frame colour, white inside.
    void expectOctagon(CallTreeDisplay *c, const char *name, unsigned long frame)
    {
        FDisplayObject *n = node(c, name);
        ASSERT_NE(n, nullptr) << name;
        Widget w = c->widget();
        // A box at least 15 high and 6 taller than the font's text, with
        // corners of a quarter of its height and one.
        auto [X, Y] = boxAt(c, n);
        const int h = c->box_height, corner = h / 4 + 1, width = n->width;
        EXPECT_GE(h, 15);
        EXPECT_GE(h, c->text_height + 6) << "a box too low for its text";
        EXPECT_EQ(widgetPixel(w, X + corner + 1, Y), frame) << name << " top edge";
        EXPECT_EQ(widgetPixel(w, X, Y + h / 2), frame) << name << " left edge";
        EXPECT_NE(widgetPixel(w, X, Y), frame) << name << " corner cut";
        EXPECT_NE(widgetPixel(w, X + width, Y), frame) << name << " corner cut";
        EXPECT_EQ(widgetPixel(w, X + 2, Y + h / 2), kWhite) << name << " inside";
        EXPECT_EQ(widgetPixel(w, X + width + 2, Y + 2 + h / 2), frame) << name << " shadow";
        // The name inside, not struck through: ink between the frame's top
        // and bottom, the rows just inside them white along the name.
        EXPECT_TRUE(inkIn(w, X + corner + 1, Y + 2, width - 2 * corner - 2, h - 3)) << name << " no name";
        for (int row : {Y + 1, Y + h - 1})
            for (int x = X + corner + 1; x < X + width - corner; ++x)
                if (widgetPixel(w, x, row) == kBlack) {
                    ADD_FAILURE() << name << ": the name touches the frame at row " << row - Y << " of " << h;
                    return;
                }
    }
    // The call line from a caller's box to its callee's: black pixels (one
    // either side counts) along the segment between the anchors, the
    // middle of the caller's right side and of the callee's left.
    void expectCallLine(CallTreeDisplay *c, const char *caller, const char *callee)
    {
        FDisplayObject *a = node(c, caller), *b = node(c, callee);
        ASSERT_TRUE(a && b) << caller << " " << callee;
        Widget w = c->widget();
        int x1 = c->toWindowX(a->x + 20) + a->width, y1 = c->toWindowY(a->y + c->vertical_offset()) + c->box_height / 2;
        int x2 = c->toWindowX(b->x + 20), y2 = c->toWindowY(b->y + c->vertical_offset()) + c->box_height / 2;
        for (double t : {0.25, 0.5, 0.75}) {
            int x = int(x1 + t * (x2 - x1) + 0.5), y = int(y1 + t * (y2 - y1) + 0.5);
            bool on = false;
            for (int dy = -1; dy <= 1 && !on; ++dy)
                for (int dx = -1; dx <= 1 && !on; ++dx)
                    on = widgetPixel(w, x + dx, y + dy) == kBlack;
            EXPECT_TRUE(on) << "no line from " << caller << " to " << callee << " at " << x << "," << y;
        }
    }
    // The right button on a node, then the pop-up's entry picked by
    // dragging onto it and releasing there.
    void popupPick(CallTreeView *v, const char *function, int item)
    {
        CallTreeDisplay *c = v->canvas;
        FDisplayObject *n = node(c, function);
        ASSERT_NE(n, nullptr) << function;
        Position px, py;
        XtTranslateCoords(c->widget(), c->toWindowX(c->drawX(n)) + 3, c->toWindowY(c->drawY(n)) + 5, &px, &py);
        xdo("mousemove " + std::to_string(px) + " " + std::to_string(py) + " mousedown 3");
        VMenuItem *entry = v->menus->menu(CallTreeView::PopupMenu)->item(item);
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(waitFor([&] { return entry->widget() && viewable(entry->widget()); }));
        Widget w = entry->widget();
        XtTranslateCoords(w, Position(w->core.width / 2), Position(w->core.height / 2), &px, &py);
        xdo("mousemove " + std::to_string(px) + " " + std::to_string(py));
        // The menu has armed the entry under the pointer (it handled the
        // pointer's entering) before the button is let go.
        ASSERT_TRUE(waitFor(caughtUp));
        xdo("mouseup 3");
    }
    void clickOn(CallTreeDisplay *c, const char *function)
    {
        FDisplayObject *n = node(c, function);
        ASSERT_NE(n, nullptr) << function;
        Position px, py;
        XtTranslateCoords(c->widget(), c->toWindowX(c->drawX(n)) + 3, c->toWindowY(c->drawY(n)) + 5, &px, &py);
        xdo("mousemove " + std::to_string(px) + " " + std::to_string(py) + " click 1");
        EXPECT_TRUE(waitFor([&] { return c->selected_node == node(c, function); })) << function;
    }
    DisplayHost host_;
    std::unique_ptr<DisplayMgr> mgr_ = std::make_unique<DisplayMgr>(&host_);
    API *api_ = nullptr;
    std::map<std::string, Sp<ApdFunction>> functions_;
    std::vector<std::string> told;
};

TEST_F(CallTreeViewGui, GrownAndPrunedThroughItsMenusAndFoundByName)
{
    CallTreeView *v = open("compute");
    ASSERT_NE(v, nullptr);
    CallTreeDisplay *c = v->canvas;
    EXPECT_EQ(mgr_->count(kViewCallTree), 1);
    // Opened for a function: that function alone, selected.
    EXPECT_EQ(names(c), (std::set<std::string>{"compute"}));
    EXPECT_EQ(c->selected_node, node(c, "compute"));
    expectOctagon(c, "compute", kBlue);

    // The pop-up's "Show calls": its callees, marked as just shown.
    popupPick(v, "compute", 1);
    ASSERT_TRUE(waitFor([&] { return names(c).size() == 4; }));
    EXPECT_EQ(names(c), (std::set<std::string>{"compute", "twice", "other", "fact"}));
    EXPECT_TRUE(waitFor([&] { return framed(c, "fact", kRed); }));
    expectOctagon(c, "compute", kBlue);
    for (const char *shown : {"twice", "other", "fact"}) {
        expectOctagon(c, shown, kRed);
        expectCallLine(c, "compute", shown);
    }
    // fact calls itself: its own box and, after its calls are shown, a
    // grey copy instead of a line back.
    clickOn(c, "fact");
    popupPick(v, "fact", 1);
    ASSERT_TRUE(waitFor([&] { return node(c, "fact") && node(c, "fact")->copy_for_recursion; }));

    // From the keyboard: other selected, Return opens its pop-up, the
    // arrow moves to "Show calls" and Return picks it.
    clickOn(c, "other");
    xdo("key Return");
    VMenuItem *show = v->menus->menu(CallTreeView::PopupMenu)->item(1);
    ASSERT_TRUE(waitFor([&] { return show->widget() && viewable(show->widget()); }));
    // The menu has taken the keyboard (it handled its mapping) before the
    // keys go to it.
    ASSERT_TRUE(waitFor(caughtUp));
    xdo("key Down Return");
    ASSERT_TRUE(waitFor([&] { return node(c, "leaf") != nullptr; }));
    EXPECT_TRUE(waitFor([&] { return framed(c, "leaf", kRed); }));
    expectOctagon(c, "leaf", kRed);
    expectOctagon(c, "other", kBlue);
    expectOctagon(c, "compute", kBlack);
    shot("calltree");

    // Found by name: what is typed in the find box selects the first
    // function whose name begins with it.
    click(v->filterbox->find_field->widget());
    xdo("type twi");
    ASSERT_TRUE(waitFor([&] { return c->selected_node == node(c, "twice"); }));
    EXPECT_TRUE(waitFor([&] { return framed(c, "twice", kBlue); }));
    expectOctagon(c, "twice", kBlue);

    // "Hide calls" on compute: every callee is cut off (each has compute
    // as its only caller), and the functions left with no calls at all
    // go, leaf with them.
    popupPick(v, "compute", 2);
    ASSERT_TRUE(waitFor([&] { return names(c).size() == 1; })) << names(c).size();
    EXPECT_EQ(names(c), (std::set<std::string>{"compute"}));

    // A tool-bar command with nothing selected warns.
    c->manageselected(nullptr);
    told.clear();
    click(v->toolbar->button("ShowCallsBtn")->button->widget());
    ASSERT_TRUE(waitFor([&] { return !told.empty(); }));
    EXPECT_EQ(told.back(), "Select a function first");
}

// The limited call tree of a selected function: a secondary window with
// settings of its own, opened on that function with its calls and callers,
// the function selected there.
TEST_F(CallTreeViewGui, ALimitedCallTreeOpensOnTheSelectedFunction)
{
    CallTreeView *v = open("compute");
    ASSERT_NE(v, nullptr);
    CallTreeDisplay *c = v->canvas;
    popupPick(v, "compute", 1);
    ASSERT_TRUE(waitFor([&] { return names(c).size() == 4; }));
    clickOn(c, "twice");
    click(v->toolbar->button("LimitedCallTreeBtn")->button->widget());
    ASSERT_TRUE(waitFor([&] { return mgr_->count(kViewCallTree) == 2; }));
    auto *limited = dynamic_cast<CallTreeView *>(mgr_->view(kViewCallTree, 1)->window());
    ASSERT_NE(limited, nullptr);
    EXPECT_EQ(limited->secondary, 1);
    EXPECT_TRUE(waitFor([&] { return viewable(limited->canvas->widget()); }));
    EXPECT_EQ(limited->canvas->selected_node, node(limited->canvas, "twice"));
    // Its own window and settings section.
    EXPECT_STREQ(limited->canvas->section(), "SecondaryCallTreeView");
    wmClose(limited->outer());
    ASSERT_TRUE(waitFor([&] { return mgr_->count(kViewCallTree) == 1; }));
    EXPECT_NE(kitgui::profileSections(kitgui::slurp(home_.file("ruduvoz.ini"))).find("[SecondaryCallTreeView]"), std::string::npos);
}

// The tool bar's buttons on the selected function: Show callers adds its
// caller, Show calls its callee, and Hide callers takes the caller away
// again while the callee stays drawn, joined to it by its call line.
TEST_F(CallTreeViewGui, TheToolBarShowsAndHidesTheCallersOfTheSelectedFunction)
{
    CallTreeView *v = open("twice");
    ASSERT_NE(v, nullptr);
    CallTreeDisplay *c = v->canvas;
    ASSERT_EQ(c->selected_node, node(c, "twice"));
    click(v->toolbar->button("ShowCallersBtn")->button->widget());
    ASSERT_TRUE(waitFor([&] { return node(c, "compute") != nullptr; }));
    clickOn(c, "twice");
    click(v->toolbar->button("ShowCallsBtn")->button->widget());
    ASSERT_TRUE(waitFor([&] { return node(c, "leaf") != nullptr; }));
    EXPECT_EQ(names(c), (std::set<std::string>{"compute", "twice", "leaf"}));
    clickOn(c, "twice");
    click(v->toolbar->button("HideCallersBtn")->button->widget());
    EXPECT_TRUE(waitFor([&] { return node(c, "compute") == nullptr; })) << "the caller still shown";
    EXPECT_EQ(names(c), (std::set<std::string>{"twice", "leaf"}));
    EXPECT_TRUE(waitFor([&] { return framed(c, "twice", kBlue); }));
    expectOctagon(c, "twice", kBlue);
    expectOctagon(c, "leaf", kBlack);
    expectCallLine(c, "twice", "leaf");
    shot("calltree-callers-hidden");
}

// Cross-reference / File on the selected function: the application's file
// list comes up with the function's source file selected and in view.
TEST_F(CallTreeViewGui, TheFileOfTheSelectedFunctionInTheFileList)
{
    register_file_list();
    CallTreeView *v = open("compute");
    ASSERT_NE(v, nullptr);
    clickOn(v->canvas, "compute");
    click(v->toolbar->button("XRefFileListBtn")->button->widget());
    ASSERT_TRUE(waitFor([&] { return mgr_->count(kViewFileList) == 1; }));
    auto *fl = static_cast<FileInfo *>(mgr_->view(kViewFileList, 0)->window());
    ASSERT_TRUE(waitFor([&] { return viewable(fl->list->widget()) && fl->list->selectedIndex() >= 0; }));
    std::string shown = fl->list->stringAt(fl->list->selectedIndex()).gets();
    EXPECT_EQ(shown.substr(shown.rfind('/') + 1), "calls.c") << shown;
    EXPECT_TRUE(told.empty()) << told.back();
    EXPECT_TRUE(waitFor([&] { return caughtUp() && drawnIn(fl->list->widget()); }));
    shot("calltree-file-list");
    wmClose(fl->outer());
    ASSERT_TRUE(waitFor([&] { return mgr_->count(kViewFileList) == 0; }));
}

// The main window's command opens the window without a function: the
// chooser asks, the user types the name's start and presses Return, and the
// function comes with its calls and callers at the configured levels.
TEST_F(CallTreeViewGui, OpenedWithoutAFunctionTheChooserAsksForOne)
{
    DropDownDialog *asked = nullptr;
    Every answer(100, [&] {
        auto *d = dynamic_cast<DropDownDialog *>(notifier.currentModal());
        if (!d || asked)
            return;
        asked = d;
        EXPECT_TRUE(waitFor([&] { return viewable(d->editLine()->widget()); }));
        click(d->editLine()->widget());
        // The first name that begins with what is typed is the one chosen.
        xdo("type comp");
        EXPECT_TRUE(waitFor([&] { return std::string(d->listBox()->selectedString().gets()) == "compute(int x)"; }))
            << d->editLine()->getText();
        xdo("key Return");
    });
    long long none = -1;
    DisplayViewRequest r;
    r.subject = &none;
    DisplayView *view = mgr_->open(kViewCallTree, r);
    answer.stop();
    ASSERT_NE(asked, nullptr);
    auto *v = view ? dynamic_cast<CallTreeView *>(view->window()) : nullptr;
    ASSERT_NE(v, nullptr);
    CallTreeDisplay *c = v->canvas;
    EXPECT_EQ(names(c), (std::set<std::string>{"main", "compute", "twice", "other", "fact"}));
    EXPECT_EQ(c->selected_node, node(c, "compute"));
    EXPECT_TRUE(waitFor([&] { return framed(c, "compute", kBlue); }));
    expectOctagon(c, "compute", kBlue);
    expectOctagon(c, "main", kBlack);
}

TEST_F(CallTreeViewGui, PreferencesRebuildTheTreeAndTheProfileKeepsSettingsAndGeometry)
{
    CallTreeView *v = open("compute");
    ASSERT_NE(v, nullptr);
    CallTreeDisplay *c = v->canvas;
    EXPECT_EQ(node(c, "compute")->function_name_for_display(), "compute(int x)");
    int wide = node(c, "compute")->width;
    // The tool bar's preferences: parameters switched off and every level
    // of calls shown, confirmed; the tree is laid out again at once.
    c->run_preferences = [this](CallTreePreferences *d) {
        After drive(50, [&] {
            EXPECT_TRUE(waitFor([&] { return viewable(d->ok_button->widget()); }));
            click(d->show_parameters->widget());
            click(d->all_box[CallTreePreferences::ShowCalls]->widget());
            EXPECT_TRUE(waitFor([&] { return !d->show_parameters->isChecked(); }));
            click(d->ok_button->widget());
        });
        d->modal();
    };
    click(v->toolbar->button("PrefsBtn")->button->widget());
    ASSERT_TRUE(waitFor([&] { return c->settings.ShowParameters == 0; }));
    EXPECT_EQ(c->settings.ShowCallsAll, 1);
    EXPECT_EQ(node(c, "compute")->function_name_for_display(), "compute");
    EXPECT_LT(node(c, "compute")->width, wide);
    // Narrower now: wait for the box's right corner cut at its new width.
    EXPECT_TRUE(waitFor([&] {
        FDisplayObject *n = node(c, "compute");
        auto [X, Y] = boxAt(c, n);
        return framed(c, "compute", kBlue) && widgetPixel(c->widget(), X + n->width + 2, Y + 2 + c->box_height / 2) == kBlue;
    }));
    expectOctagon(c, "compute", kBlue);
    // Every level now: one "Show calls" brings the whole tree.
    popupPick(v, "compute", 1);
    ASSERT_TRUE(waitFor([&] { return names(c).size() == 5; }));

    // Moved, then closed by the window manager: the display manager lets
    // it go, the profile holds its place and its settings.
    v->move(140, 160, 420, 380);
    waitFor([&] { return placedNear(v->outer(), 140, 160, 420, 380) && caughtUp(); });
    wmClose(v->outer());
    ASSERT_TRUE(waitFor([&] { return mgr_->count(kViewCallTree) == 0; }));
    const std::pair<const char *, const char *> written[] = {
        {"ShowCallsAll", "1"},   {"ShowCallersAll", "0"},        {"HideCallsAll", "0"},
        {"HideCallersAll", "0"}, {"ShowCallsLevel", "1"},        {"ShowCallersLevel", "1"},
        {"HideCallsLevel", "1"}, {"HideCallersLevel", "1"},      {"RemoveOrphans", "1"},
        {"LeaveIfCalledByOthers", "1"}, {"LeaveIfCallerOfOthers", "1"}, {"CompactView", "1"},
        {"ShowParameters", "0"}, {"ShowLibraryFunctions", "1"}, {"iconic", "0"},
        {"w", "420"},            {"h", "380"},
    };
    std::string ini = kitgui::profileSections(kitgui::slurp(home_.file("ruduvoz.ini")));
    size_t at = ini.find("[CallTreeView]");
    ASSERT_NE(at, std::string::npos) << ini;
    std::string section = ini.substr(at, ini.find("\n[", at + 1) - at);
    for (auto [key, value] : written)
        EXPECT_NE(section.find(std::string("\n") + key + "=" + value + "\n"), std::string::npos)
            << key << "=" << value << " in\n" << section;

    // Opened again: where it was, with the settings kept.
    v = open("compute");
    ASSERT_NE(v, nullptr);
    int x, y, w, h;
    v->getAbs(&x, &y, &w, &h);
    EXPECT_EQ(w, 420);
    EXPECT_EQ(h, 380);
    EXPECT_EQ(v->canvas->settings.ShowParameters, 0);
    EXPECT_EQ(v->canvas->settings.ShowCallsAll, 1);
}

}  // namespace
