// The class member view on a real display, opened from the Class View on
// the diamonds project parsed by kstrndb: a class between its bases and
// derived classes, its members in the middle, compared with the engine's
// records; its own scroll bars; the pop-up through the right button; the
// window closed by the window manager. And the canvas following the
// program's calls and returns as the engine's call and return triggers
// report them.
#include "classgui.h"
#include "drawn.h"

#include <navclasses/classview.h>
#include <navclasses/companions.h>
#include <navclasses/memberview.h>
#include <appstate/appinfo.h>
#include <appstate/dbcallbacks.h>
#include <model/apdmsg.h>
#include <navdisplay/displaymgr.h>
#include <navviews/menus.h>
#include <views/vdialog.h>
#include <views/vmenu.h>

#include <X11/Xutil.h>

#include <algorithm>
#include <set>

using namespace kitgui;

namespace {

using classgui::pixelAt;

constexpr unsigned long kBlack = 0x000000, kWhite = 0xffffff;

using classgui::shellOf;

class MemberViewGui : public classgui::ClassGui {
protected:
    void SetUp() override { openProject(celvane::test::sourcePath("navigator/ui/classes/tests/diamonds").c_str()); }
    // A class's direct bases and derived classes as the engine's class
    // records give them.
    void engineNeighbours(const std::string &cls, std::set<std::string> *bases, std::set<std::string> *derived)
    {
        ApplicationDatabase *db = ApplicationDatabase::ApplBase();
        for (const LatticeClass &c : lattice_input(db->class_hierarchy())) {
            if (c.name == cls)
                bases->insert(c.bases.begin(), c.bases.end());
            if (std::find(c.bases.begin(), c.bases.end(), cls) != c.bases.end())
                derived->insert(c.name);
        }
    }
    // Opens the data members of a class as the user does: a click on its
    // box, then the Data members command.
    ClassMembersWindow *openMembers(AppClassView *v, const char *cls)
    {
        CDisplayObject *n = v->canvas->lattice()->find(cls);
        EXPECT_NE(n, nullptr) << cls;
        if (!n)
            return nullptr;
        v->canvas->selectclass(n);
        waitFor(caughtUp);
        Position px, py;
        ClassDisplay *c = v->canvas;
        XtTranslateCoords(c->widget(), c->toWindowX(c->drawX(n)) + 4, c->toWindowY(c->drawY(n)) + 3, &px, &py);
        xdo("mousemove " + std::to_string(px) + " " + std::to_string(py) + " click 1");
        EXPECT_TRUE(waitFor([&] { return v->current_class == n; }, 5000));
        VObject none;
        v->m_nonpopup_data_members(none);
        EXPECT_EQ(v->member_windows.size(), 1u);
        if (v->member_windows.empty())
            return nullptr;
        ClassMembersWindow *w = v->member_windows.back();
        EXPECT_TRUE(waitFor([&] { return viewable(w->view->drawingArea()); }));
        waitFor(caughtUp);
        return w;
    }
    // A box of the member view on the screen: black frame, white inside.
    void expectBox(ClassMemberFunctionView *m, const MemberBox &b, int x, int y)
    {
        Widget a = m->drawingArea();
        int h = m->layout.box_height;
        EXPECT_EQ(pixelAt(a, x, y + h / 2), kBlack) << b.label << " left side at " << x;
        EXPECT_EQ(pixelAt(a, x + b.width / 2, y), kBlack) << b.label << " top";
        EXPECT_EQ(pixelAt(a, x + 1, y + 1), kWhite) << b.label << " inside";
        EXPECT_NE(pixelAt(a, x + b.width / 2, y - 2), kBlack) << b.label << " above";
    }
};

std::set<std::string> labels(const std::vector<MemberBox> &v)
{
    std::set<std::string> s;
    for (auto &b : v)
        s.insert(b.label);
    return s;
}

TEST_F(MemberViewGui, AClassShowsBetweenItsBasesAndDerivedClassesAndScrollsAndPopsUp)
{
    AppClassView *v = open();
    ASSERT_NE(v, nullptr);
    ClassMembersWindow *w = openMembers(v, "Join");
    ASSERT_NE(w, nullptr);
    ClassMemberFunctionView *m = w->view;
    std::set<std::string> bases, derived;
    engineNeighbours("Join", &bases, &derived);
    EXPECT_EQ(bases, (std::set<std::string>{"Left", "Right"}));
    EXPECT_EQ(labels(m->layout.bases), bases);
    EXPECT_EQ(labels(m->layout.derived), derived);
    EXPECT_EQ(derived, (std::set<std::string>{"Deep1"}));
    // The middle column holds the class's own data members, as the engine
    // lists them.
    std::vector<std::string> names = class_member_names(v->canvas->lattice()->find("Join")->class_id, true, false);
    ASSERT_EQ(names, (std::vector<std::string>{"j"}));
    ASSERT_EQ(w->list->count(), 1);
    EXPECT_STREQ(w->list->stringAt(0).gets(), "j");

    // Boxes where the settings put them: the bases at the left indent,
    // two boxes (as high as the Class View's, 5 apart) centred in the
    // window's height.
    Widget a = m->drawingArea();
    int H = a->core.height, box = m->layout.box_height;
    ASSERT_EQ(box, v->canvas->box_height);
    int top = (H - (2 * box + 3 * 5)) / 2 + 5;
    expectBox(m, m->layout.bases[0], 10, top);
    expectBox(m, m->layout.bases[1], 10, top + box + 5);
    const MemberBox &d = m->layout.derived[0];
    expectBox(m, d, m->layout.screen_x(d), (H - (box + 10)) / 2 + 5);
    EXPECT_EQ(m->layout.screen_x(d), a->core.width - d.width - 10) << "the derived column at the right edge";
    // The list box fills the middle column.
    EXPECT_EQ(w->list->outer()->core.x, m->layout.class_x);
    shot("memberview");

    // A window too small for the content: the view's own bars scroll it.
    Window shell = XtWindow(shellOf(w->outer()));
    ASSERT_EQ(xdo("windowsize " + std::to_string(shell) + " 160 50"), 0);
    const int content = 2 * box + 3 * 5;   // two boxes and their gaps
    ASSERT_TRUE(waitFor([&] { return a->core.height < content && m->layout.win_h == a->core.height; }));
    waitFor(caughtUp);
    Widget vbar = m->scrollBar(true);
    int max = 0, slider = 0;
    XtVaGetValues(vbar, XmNmaximum, &max, XmNsliderSize, &slider, NULL);
    EXPECT_EQ(max, content);
    EXPECT_LT(slider, content);
    Position sx, sy;
    XtTranslateCoords(vbar, Position(vbar->core.width / 2), Position(vbar->core.height - 4), &sx, &sy);
    xdo("mousemove " + std::to_string(sx) + " " + std::to_string(sy) + " sleep 0.05 click 1");
    ASSERT_TRUE(waitFor([&] { return m->layout.vpos > 0; }, 5000));
    int step = m->layout.vpos;
    EXPECT_EQ(step, std::min(box + 5 - 2, max - slider)) << "one line: a box and its gap, less 2";
    EXPECT_EQ(m->layout.y_offset, -step);
    // The second base moved up by the step, on the screen too.
    waitFor([&] { return pixelAt(a, 10, box + 10 - step + box / 2 + m->layout.centre_offset) == kBlack; });
    EXPECT_EQ(pixelAt(a, 10, box + 10 - step + box / 2 + m->layout.centre_offset), kBlack);
    shot("memberview-scrolled");

    // The right button on a base: the pop-up for that class.
    ASSERT_EQ(xdo("windowsize " + std::to_string(shell) + " 520 260"), 0);
    ASSERT_TRUE(waitFor([&] { return a->core.height > 100 && m->layout.win_h == a->core.height; }));
    waitFor(caughtUp);
    const MemberBox &left = *m->object_from_class("Left");
    MemberBox *popped = nullptr;
    m->on_popup = [&](MemberBox *b, int, int) { popped = b; };
    auto pointAt = [&](const MemberBox &b) {
        Position px, py;
        XtTranslateCoords(a, Position(m->layout.screen_x(b) + 4), Position(m->layout.screen_y(b) + 4), &px, &py);
        return "mousemove " + std::to_string(px) + " " + std::to_string(py);
    };
    // Pressed on Left, dragged onto "Limited class view" and released
    // there, as a user picks from a pop-up menu.
    xdo(pointAt(left) + " mousedown 3");
    ASSERT_TRUE(waitFor([&] { return popped != nullptr; }, 5000));
    EXPECT_EQ(popped->label, "Left");
    EXPECT_EQ(m->selected, popped);
    ASSERT_NE(m->menus->menu(0), nullptr);
    VMenuItem *item = m->menus->menu(0)->item(3);
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->label(), "Limited class view");
    ASSERT_TRUE(waitFor([&] { return item->widget() && viewable(item->widget()); }));
    shot("memberview-popup");
    Widget iw = item->widget();
    Position ix, iy;
    XtTranslateCoords(iw, Position(iw->core.width / 2), Position(iw->core.height / 2), &ix, &iy);
    xdo("mousemove " + std::to_string(ix) + " " + std::to_string(iy));
    // the motion handled (the item armed) before the release chooses it
    ASSERT_TRUE(waitFor(caughtUp));
    xdo("mouseup 3");
    // The command reaches the Class View with the box's class.
    ASSERT_TRUE(waitFor([&] { return v->limited_views.size() == 1; }));
    EXPECT_EQ(v->limited_views[0]->limited_class, "Left");
    delete v->limited_views[0];   // it would cover the member view
    v->limited_views.clear();
    waitFor(caughtUp);

    // While the program runs the right button does nothing; the left one
    // still selects.
    popped = nullptr;
    v->halted = 0;
    const MemberBox &right = *m->object_from_class("Right");
    xdo(pointAt(right) + " click 3");
    // the press handled: a pop-up it opened would be up by now
    ASSERT_TRUE(waitFor(caughtUp));
    xdo(pointAt(right) + " click 1");
    ASSERT_TRUE(waitFor([&] { return m->selected == &right; }, 5000));
    EXPECT_EQ(popped, nullptr);
    v->halted = 1;

    // Left excluded in the Class View: the engine's notice reaches the
    // member view, whose copy of Left turns to the exclude colour.
    // An executable loaded, set by hand: this edition's engine opens projects
    // and runs no program, so its "loaded" notice leaves a project loaded;
    // nothing the program does with it reaches this state.
    ApplicationDatabase::ApplBase()->set_executable_loaded(1);
    v->canvas->include_exclude_one(v->canvas->lattice()->find("Left"));
    ASSERT_TRUE(waitFor([&] { return left.excluded; }, 5000));
    waitFor([&] { return pixelAt(a, m->layout.screen_x(left), m->layout.screen_y(left) + box / 2) == 0x606060u; });
    EXPECT_EQ(pixelAt(a, m->layout.screen_x(left), m->layout.screen_y(left) + box / 2), 0x606060u);
    EXPECT_EQ(pixelAt(a, m->layout.screen_x(right), m->layout.screen_y(right) + box / 2), 0x0000ffu)
        << "Right stays selected";
    shot("memberview-excluded");

    // Closed by the window manager: gone from the Class View's list.
    wmClose(shellOf(w->outer()));
    EXPECT_TRUE(waitFor([&] { return v->member_windows.empty(); }));
}

TEST_F(MemberViewGui, ADerivedClassReachedThroughDummiesShowsOnceAndAnEmptyColumnEndsInABar)
{
    AppClassView *v = open();
    ASSERT_NE(v, nullptr);
    ClassMembersWindow *w = openMembers(v, "Side");
    ASSERT_NE(w, nullptr);
    ClassMemberFunctionView *m = w->view;
    EXPECT_TRUE(m->layout.bases.empty());
    EXPECT_EQ(labels(m->layout.derived), (std::set<std::string>{"Mixed"}));
    ASSERT_EQ(m->layout.derived.size(), 1u);
    // No bases: a line from the middle to the left indent, ending in a bar
    // one box high.
    Widget a = m->drawingArea();
    int mid = m->layout.middle + m->layout.centre_offset - 1;
    EXPECT_EQ(pixelAt(a, 10, mid - 6), kBlack);
    EXPECT_EQ(pixelAt(a, 10, mid + 6), kBlack);
    EXPECT_EQ(pixelAt(a, 20, mid), kBlack);
    EXPECT_NE(pixelAt(a, 20, mid - 6), kBlack);
    shot("memberview-nobases");
}


// The busy cursor set on the Class View's canvas reaches its member
// windows and its limited views, and goes again, and so does the busy
// state of their menus; while the Class View is not on the screen, no
// window's cursor changes.
TEST_F(MemberViewGui, TheCanvasCursorReachesItsWindowsOnlyWhileMapped)
{
    AppClassView *v = open();
    ASSERT_NE(v, nullptr);
    ClassMembersWindow *w = openMembers(v, "Join");
    ASSERT_NE(w, nullptr);
    AppClassView *limited = v->limited_view("Join");
    ASSERT_TRUE(waitFor([&] { return viewable(limited->canvas->widget()); }));
    const int busy = VNotifier::CursorBusy;
    v->canvas->set_cursor(busy, 1);
    EXPECT_EQ(notifier.cursorOf(w), busy);
    EXPECT_EQ(notifier.cursorOf(limited), busy);
    v->canvas->set_cursor(busy, 0);
    EXPECT_EQ(notifier.cursorOf(w), 0);
    EXPECT_EQ(notifier.cursorOf(limited), 0);

    // Busy: the limited view's menus and tool bar buttons are disabled,
    // and enabled again after.
    VizoMenuCollection *menus = limited->drawing_area->menus;
    ASSERT_NE(menus, nullptr);
    v->canvas->enable_buttons_and_menus(0);
    EXPECT_EQ(menus->enabled(0, 0), 0);
    if (limited->toolbar) {
        EXPECT_EQ(limited->toolbar->button_at(0)->enabled, 0);
    }
    v->canvas->enable_buttons_and_menus(1);
    EXPECT_EQ(menus->enabled(0, 0), 1);
    if (limited->toolbar) {
        EXPECT_EQ(limited->toolbar->button_at(0)->enabled, 1);
    }

    v->hide();
    ASSERT_TRUE(waitFor([&] { return !viewable(v->canvas->widget()); }));
    v->canvas->set_cursor(busy, 1);
    EXPECT_EQ(notifier.cursorOf(w), 0);
    EXPECT_EQ(notifier.cursorOf(limited), 0);
}

// A second window of a kind opens with the size and place that the last
// one has when it is asked for (it saves them first); a window of the
// other kind keeps its own.
TEST_F(MemberViewGui, ASecondMembersWindowOpensLikeTheLastOne)
{
    AppClassView *v = open();
    ASSERT_NE(v, nullptr);
    ClassMembersWindow *first = openMembers(v, "Join");
    ASSERT_NE(first, nullptr);
    Widget s1 = shellOf(first->outer());
    ASSERT_EQ(xdo("windowsize " + std::to_string(XtWindow(s1)) + " 330 170"), 0);
    ASSERT_TRUE(waitFor([&] { return s1->core.width == 330 && s1->core.height == 170; }));
    ASSERT_EQ(xdo("windowmove " + std::to_string(XtWindow(s1)) + " 210 190"), 0);
    Position x1 = 0, y1 = 0;
    ASSERT_TRUE(waitFor([&] {
        XtTranslateCoords(s1, 0, 0, &x1, &y1);
        return x1 >= 200;
    }));
    waitFor(caughtUp);
    XtTranslateCoords(s1, 0, 0, &x1, &y1);

    CDisplayObject *join = v->canvas->lattice()->find("Join");
    v->display_members(join, true, false);
    ASSERT_EQ(v->member_windows.size(), 2u);
    ClassMembersWindow *second = v->member_windows.back();
    Widget s2 = shellOf(second->outer());
    ASSERT_TRUE(waitFor([&] { return viewable(second->view->drawingArea()); }));
    // at the size the window manager gave
    waitFor([&] { return caughtUp() && s2->core.width == 330 && s2->core.height == 170; });
    EXPECT_EQ(s2->core.width, 330);
    EXPECT_EQ(s2->core.height, 170);
    Position x2 = 0, y2 = 0;
    XtTranslateCoords(s2, 0, 0, &x2, &y2);
    EXPECT_EQ(x2, x1);
    EXPECT_EQ(y2, y1);
    shot("memberview-second");

    // The member functions' window is of another kind: not that size.
    std::string told;
    v->canvas->tell = [&](const char *t) { told = t; };
    v->display_members(v->canvas->lattice()->find("Root"), false, false);
    ASSERT_EQ(v->member_windows.size(), 3u) << told;
    Widget s3 = shellOf(v->member_windows.back()->outer());
    ASSERT_TRUE(waitFor([&] { return viewable(v->member_windows.back()->view->drawingArea()); }));
    EXPECT_NE(s3->core.width, 330);
}
// Calls and returns as the engine's triggers bring them: every call
// pushes an entry, an empty one for a class the canvas does not show, so
// that its return takes only its own entry off the stack.
TEST_F(MemberViewGui, TheActiveClassFollowsCallsAndReturns)
{
    AppClassView *v = open();
    ASSERT_NE(v, nullptr);
    ClassDisplay *c = v->canvas;
    auto *L = c->lattice();
    ASSERT_NE(ApplBase, nullptr);
    std::vector<std::unique_ptr<ApdCallMessage>> calls;
    auto call = [&](const char *name) {
        calls.push_back(std::make_unique<ApdCallMessage>(Sp<ApdThread>(), 1, 0, Sp<ApdObject>(), Sp<ApdObject>(),
                                                         Sp<ApdFunction>(), Sp<ApdReturnMessage>(), name, nullptr,
                                                         0x100 + (long long)calls.size()));
        VOrdCollect list;
        list.add(calls.back().get());
        ApplBase->callbacks().FireTrigger(kTrigCallMessages, &list);
        list.reset();
    };
    auto ret = [&] {
        ApdReturnMessage r(Sp<ApdThread>(), 1, Sp<ApdCallMessage>(), nullptr, 0x900);
        VOrdCollect list;
        list.add(&r);
        ApplBase->callbacks().FireTrigger(kTrigReturnMessages, &list);
        list.reset();
    };
    CDisplayObject *join = L->find("Join"), *left = L->find("Left");
    call("Join::run");
    EXPECT_EQ(c->active_node, join);
    call("Elsewhere::wait");   // a class the canvas does not show
    EXPECT_EQ(c->active_node, nullptr);
    EXPECT_EQ(c->active_stack, (std::vector<CDisplayObject *>{join, nullptr}));
    ret();
    EXPECT_EQ(c->active_stack, (std::vector<CDisplayObject *>{join})) << "the enclosing call's entry stays";
    EXPECT_EQ(c->active_node, join);
    call("Left::step");
    call("Left::step");
    EXPECT_EQ(c->active_node, left);
    ret();
    EXPECT_EQ(c->active_node, left) << "the same class below";
    ret();
    EXPECT_EQ(c->active_node, join);
    waitFor(caughtUp);
    shot("classview-calls");
    ret();
    EXPECT_TRUE(c->active_stack.empty());
    EXPECT_EQ(c->active_node, join) << "nothing below: the mark stays";
    ret();   // nothing to pop
    EXPECT_NE(faultLog().find("Failed to pop on return"), std::string::npos) << faultLog();
}

}  // namespace
