// The creation and reference tree views on a real display, following a run
// of 300 objects that the scripted engine plays: both trees as the model
// relates the objects (each node under its parent, on the row of its
// depth, its picture in its state's colour at the place the layout gives),
// a call's message window under the object called and gone with the
// return, deletions with and without children, a re-parenting, branch
// hiding and reference lines from the views' own pop-up menus (a hide the
// engine refuses leaves everything as it was), and the windows deleted
// safely when their object goes.
#include "assistantheard.h"
#include "objectrun.h"
#include "drawn.h"
#include "printanswers.h"
#include "printedpage.h"

#include <appdb/apthread.h>
#include <appstate/dbcallbacks.h>
#include <navdisplay/arrows.h>
#include <navviewbase/hiddenobj.h>
#include <navviews/menus.h>
#include <navrunviews/textwindow.h>
#include <navrunviews/treeview.h>
#include <views/vmenu.h>
#include <views/vnotifier.h>

#include <X11/Xutil.h>
#include <Xm/ScrollBar.h>

using namespace objectrun;
using kitgui::widgetPixel;
using kitgui::Every;
using kitgui::artifact;
using kitgui::slurp;
using celvane::test::TempDir;

namespace {

constexpr int kObjects = 300;

// The filter report as the display manager sees it: it counts the hiding
// updates it is told of.
class Report : public DisplayView {
public:
    void update_report(int) override { ++updates; }
    static int updates;
};
int Report::updates = 0;
DisplayView *open_report(DisplayMgr &, const DisplayViewRequest &) { return new Report; }

class TreeViewGui : public RunGui {
protected:
    void SetUp() override
    {
        startRun("[TreeView]\nx=0\ny=0\nw=620\nh=900\n"
                 "[FRefView]\nx=640\ny=0\nw=620\nh=900\n");
        register_tree_views();
        DisplayMgr::register_view(kViewFilterReport, open_report);
        Report::updates = 0;
    }
    void TearDown() override
    {
        DisplayMgr::register_view(kViewFilterReport, nullptr);
        RunGui::TearDown();
    }
    TreeView *open(DisplayViewKind kind)
    {
        DisplayView *v = mgr_->open(kind);
        auto *view = v ? static_cast<TreeView *>(v->window()) : nullptr;
        EXPECT_TRUE(view && waitFor([&] { return viewable(view->canvas->widget()); }));
        waitFor(kitgui::caughtUp);
        return view;
    }
    // The window point of a node's centre.
    static int wx(TreeView *v, const TreeNode *n) { return v->canvas->core().sx(n->x); }
    static int wy(TreeView *v, const TreeNode *n) { return v->canvas->core().sy(n->y); }
    static unsigned long pixel(TreeView *v, int x, int y) { return widgetPixel(v->canvas->widget(), x, y); }
    // The shaft of the arrow entering the callee's picture from the
    // caller's direction, in the canvas window's coordinates.
    static arrows::Segment entering(TreeView *v, long long caller, long long callee)
    {
        const TreeNode *from = v->canvas->getobject(caller), *to = v->canvas->getobject(callee);
        const arrows::Segments s =
            arrows::dest_arrow(arrows::direction(from->x, from->y, to->x, to->y), wx(v, to), wy(v, to),
                               to->max_bitmap_width, to->max_bitmap_height, to->settings.arrow_length,
                               to->settings.head_length);
        return s.back();
    }
    static bool onScreen(TreeView *v, const TreeNode *n)
    {
        int cw, ch;
        v->canvas->clientSize(&cw, &ch);
        return n->not_hidden() && wx(v, n) > 20 && wx(v, n) < cw - 20 && wy(v, n) > 20 && wy(v, n) < ch - 20;
    }
    // Every object's node hangs under the node of its parent in the tree
    // of that kind, on the row of its depth.
    void expectTree(TreeView *v, Program &p, int kind)
    {
        TreeDisplayCore &t = v->canvas->core();
        const int dy = t.settings().deltay;
        const TreeNode *root = t.getobject(0xa1);
        ASSERT_NE(root, nullptr);
        for (const RunObject &o : p.objects) {
            if (o.state == 1)
                continue;
            const TreeNode *n = t.getobject(o.id);
            ASSERT_NE(n, nullptr) << std::hex << o.id;
            long long parent = kind ? o.rparent : o.cparent;
            if (parent) {
                ASSERT_EQ(static_cast<const TreeNode *>(n->parent())->id, parent) << std::hex << o.id;
            }
            EXPECT_EQ(n->level, p.depth(o.id, kind)) << std::hex << o.id;
            if (n->not_hidden()) {
                EXPECT_EQ(n->y - root->y, dy * n->level) << std::hex << o.id;
            }
        }
    }
    // The right button at a point of the canvas, the item chosen with the
    // pointer.
    void choose(TreeView *v, int x, int y, int popup, int cascade, int item)
    {
        chooseFromPopup(v->canvas->widget(), x, y, v->drawing_area->menus, popup, cascade, item);
    }
    // Scrolls the canvas until the node stands in its middle.
    void bringIntoView(TreeView *v, const TreeNode *n)
    {
        int cw, ch;
        v->canvas->clientSize(&cw, &ch);
        v->canvas->scrollToPoint(std::max(0, v->canvas->drawingX(n) - cw / 2), 0);
        ASSERT_TRUE(waitFor([&] { return onScreen(v, n); }));
        waitFor(kitgui::caughtUp);
    }
    void chooseOnNode(TreeView *v, long long id, int cascade, int item)
    {
        const TreeNode *n = v->canvas->getobject(id);
        ASSERT_NE(n, nullptr);
        bringIntoView(v, n);
        choose(v, wx(v, n), wy(v, n), TreeView::ObjectMenu, cascade, item);
    }
    // The program made live: Main, then the objects in bundles of 100.
    static void create(FakeEngine &e, Program &p)
    {
        notify(e, "create", p.record(0xa1) + "0;");
        std::vector<std::pair<std::string, std::string>> events;
        for (size_t i = 1; i < p.objects.size(); ++i) {
            events.push_back({"create", Program::record(p.objects[i]) + "0;"});
            if (events.size() == 100 || i + 1 == p.objects.size()) {
                bundle(e, events);
                events.clear();
            }
        }
    }
    static void noHiding(FakeEngine &e)
    {
        e.expect("hidden_objects");
        e.send("hidden_objects_are", "0;");
        e.expect("hidden_classes");
        e.send("hidden_classes_are", "0;");
    }
};

const unsigned long kNotActive = TreeDisplay::stateColour(kStateNotActive);
const unsigned long kActive = TreeDisplay::stateColour(kStateActive);
const unsigned long kArrowBlue = 0x0000ff;

// Both trees ask the assistant's placement rule where to open, with the
// width they would take; without an assistant they keep their own place.
TEST(TreeViewPlacement, BothTreesAskTheAssistantWhereToOpen)
{
    int x = 0, y = 0, w = 0, h = 0;
    TreeView::getsize(&x, &y, &w, &h, 0, 1);
    EXPECT_EQ(x, 570);
    AssistantHeard heard;
    heard.place_x = 640;
    TreeView::getsize(&x, &y, &w, &h, 0, 1);
    EXPECT_EQ(x, 640);
    TreeView::getsize(&x, &y, &w, &h, 0, 0);
    EXPECT_EQ(x, 640);
    EXPECT_EQ(heard.asked_widths, (std::vector<int>{529, 350}));
}

// Both trees follow the run: the creation tree opened before the first
// object, the reference tree after the last; a call and its return; a
// leaf deleted, an object deleted with its children; a re-parenting that
// moves a branch in the reference tree only.
TEST_F(TreeViewGui, BothTreesFollowCreationsCallsDeletionsAndReparenting)
{
    Program p(kObjects);
    // A leaf (no object is made by the last ones) and an inner object.
    const long long leaf = 0x100 + kObjects - 1, inner = 0x105, moved = 0x10b;
    ASSERT_EQ(p[moved].rparent, 0x102);
    connect([&](FakeEngine &e) {
        noHiding(e);   // the creation tree opens
        e.expect("list_modules");
        notify(e, "starting", "");
        create(e, p);
        e.send("modules_list", "0;");
        noHiding(e);   // the reference tree opens
        e.expect("list_modules");
        notify(e, "msg", call(0xa1, 0x104, "Circle::Shape::draw", 101));
        e.send("modules_list", "0;");
        e.expect("list_modules");
        notify(e, "ret", ret(101));
        e.send("modules_list", "0;");
        e.expect("list_modules");
        p[leaf].state = 1;
        notify(e, "delete", Program::record(p[leaf]) + "0;");
        RunObject parent = p[inner];
        parent.state = 4;   // deleted with its creation children
        notify(e, "delete", p.recordWithChildren(parent) + "0;");
        notify(e, "reparent", "102;a1;10b;0;");
        e.send("modules_list", "0;");
    });
    TreeView *creation = open(kViewCreationTree);
    ASSERT_NE(creation, nullptr);
    EXPECT_TRUE(creation->canvas->core().levels().empty());
    // An empty tree shows its horizontal bar centred.
    Widget hbar = XtNameToWidget(creation->canvas->outer(), "horizontalScrollBar");
    ASSERT_NE(hbar, nullptr);
    int value = 0, slider = 0, inc = 0, page = 0, max = 0;
    XtVaGetValues(hbar, XmNmaximum, &max, nullptr);
    XmScrollBarGetValues(hbar, &value, &slider, &inc, &page);
    EXPECT_EQ(value, (max - slider) / 2);

    running();
    exchange();
    waitFor(kitgui::caughtUp);
    expectTree(creation, p, 0);
    // The bundles laid out once each leave every node where laying out
    // after each creation puts it.
    {
        struct Nowhere : TreeSink {
            void line(int, int, int, int, Pen) override {}
            void bitmap(int, int, int) override {}
            void erase(int, int, int, int) override {}
        } nowhere;
        const TreeDisplayCore &shown = creation->canvas->core();
        EXPECT_FALSE(shown.layout_pending());
        TreeDisplayCore each(&creation->canvas->source(), &nowhere, shown.settings());
        for (const RunObject &o : p.objects)
            each.addobj(o.id);
        for (const RunObject &o : p.objects) {
            const TreeNode *a = shown.getobject(o.id), *b = each.getobject(o.id);
            ASSERT_TRUE(a && b) << std::hex << o.id;
            // On the drawing: the window's scrolling apart.
            ASSERT_EQ(std::make_pair(a->x + shown.hoffset, a->y), std::make_pair(b->x + each.hoffset, b->y))
                << std::hex << o.id;
        }
    }
    TreeView *reference = open(kViewFirstReference);
    ASSERT_NE(reference, nullptr);
    expectTree(reference, p, 1);
    EXPECT_EQ(reference->canvas->core().node_count(), p.objects.size());
    // The pictures where the layout put them, and each node's name above.
    int seen = 0;
    for (TreeView *v : {creation, reference})
        for (const RunObject &o : p.objects) {
            const TreeNode *n = v->canvas->getobject(o.id);
            if (!onScreen(v, n))
                continue;
            ++seen;
            EXPECT_EQ(pixel(v, wx(v, n), wy(v, n)), kNotActive) << std::hex << o.id;
            auto *w = static_cast<TreeNodeWindows *>(n->windows.get());
            ASSERT_TRUE(w && w->name) << std::hex << o.id;
            EXPECT_EQ(w->name->label, o.name);
            EXPECT_TRUE(viewable(w->name->widget()));
            EXPECT_LT(w->name->widget()->core.y, wy(v, n));
        }
    EXPECT_GT(seen, 10);
    shot("treeview-creation");

    // A call from Main into 0x104: both drawn active, its message window
    // (the name after the last "::") under 0x104 in both trees.
    cacheCall(101, 0xa1, 0x104, "Circle::Shape::draw");
    exchange();
    waitFor(kitgui::caughtUp);
    for (TreeView *v : {creation, reference}) {
        TreeNode *callee = v->canvas->getobject(0x104);
        auto *w = static_cast<TreeNodeWindows *>(callee->windows.get());
        ASSERT_TRUE(w);
        ASSERT_EQ(w->messages.size(), 1u);
        TextWindow *t = w->messages[0].second;
        // Full names by default, after the thread's name.
        const std::string want = ApplicationThread::add_thread_specifier("2a", "Circle::Shape::draw");
        EXPECT_EQ(t->getmessage(), want);
        EXPECT_TRUE(viewable(t->widget()));
        EXPECT_EQ(t->widget()->core.x, wx(v, callee));
        EXPECT_GT(t->widget()->core.y, wy(v, callee));
        // Its text, in the part of it the canvas shows.
        int cw, ch;
        v->canvas->clientSize(&cw, &ch);
        EXPECT_TRUE(inkIn(t->widget(), 0, 0, std::min<int>(t->widget()->core.width, cw - t->widget()->core.x - 1),
                          t->widget()->core.height));
        if (onScreen(v, callee)) {
            EXPECT_EQ(pixel(v, wx(v, callee), wy(v, callee)), kActive);
            // The call's arrow enters the callee from the caller's side,
            // blue: its shaft's middle, outside the picture.
            const arrows::Segment shaft = entering(v, 0xa1, 0x104);
            EXPECT_EQ(pixel(v, (shaft.x1 + shaft.x2) / 2, (shaft.y1 + shaft.y2) / 2), kArrowBlue);
            // A fresh layout and paint of the whole tree takes the arrows
            // off and draws them again where the nodes stand.
            v->canvas->redraw(0);
            waitFor([&] {
                const arrows::Segment s = entering(v, 0xa1, 0x104);
                return pixel(v, (s.x1 + s.x2) / 2, (s.y1 + s.y2) / 2) == kArrowBlue;
            });
            const arrows::Segment again = entering(v, 0xa1, 0x104);
            EXPECT_EQ(pixel(v, (again.x1 + again.x2) / 2, (again.y1 + again.y2) / 2), kArrowBlue)
                << "drawn again after the layout";
        }
        ASSERT_EQ(v->canvas->open_calls().size(), 1u);
        EXPECT_EQ(v->canvas->open_calls()[0].destination, callee);
    }
    shot("treeview-call");
    // The return: the window goes (the kit deletes it from its loop), the
    // node is drawn idle again.
    exchange();
    waitFor(kitgui::caughtUp);
    for (TreeView *v : {creation, reference}) {
        TreeNode *callee = v->canvas->getobject(0x104);
        auto *w = static_cast<TreeNodeWindows *>(callee->windows.get());
        EXPECT_TRUE(w->messages.empty());
        EXPECT_TRUE(v->canvas->open_calls().empty());
        if (onScreen(v, callee)) {
            EXPECT_EQ(pixel(v, wx(v, callee), wy(v, callee)), kNotActive);
            const arrows::Segment shaft = entering(v, 0xa1, 0x104);
            EXPECT_NE(pixel(v, (shaft.x1 + shaft.x2) / 2, (shaft.y1 + shaft.y2) / 2), kArrowBlue)
                << "the arrow is taken back";
        }
    }

    exchange();
    waitFor(kitgui::caughtUp);
    for (TreeView *v : {creation, reference})
        EXPECT_EQ(v->canvas->getobject(leaf), nullptr);
    // Deleted with its creation children: kept in its pattern in the
    // creation tree, where its children hang; gone from the reference
    // tree's point of view it is only deleted, and stays while it has
    // children there.
    TreeNode *kept = creation->canvas->getobject(inner);
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->deleted_with_children || creation->canvas->source().state(inner) == 4);
    // The re-parenting: 0x10b moved from 0x102 to Main in the reference
    // tree, with its subtree one row up; the creation tree unchanged.
    const TreeNode *m = reference->canvas->getobject(moved);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(static_cast<const TreeNode *>(m->parent())->id, 0xa1);
    EXPECT_EQ(m->level, 1);
    EXPECT_EQ(static_cast<const TreeNode *>(creation->canvas->getobject(moved)->parent())->id, p[moved].cparent);
    db_->set_running(false);
}

// Branch hiding and reference lines from the pop-up menus: the engine
// refuses the first hide (the node stays, the report is not told), takes
// the second (the branch goes off the rows); references from an object
// are drawn in their colour, and a reference the engine cannot describe
// leaves a fault line only.
TEST_F(TreeViewGui, BranchHidingAndReferenceLinesFromThePopups)
{
    Program p(40);
    const long long branch = 0x101;   // C1, made by Main; it made 0x105 to 0x107
    std::vector<std::string> hides;
    connect([&](FakeEngine &e) {
        e.expect("list_modules");
        notify(e, "starting", "");
        create(e, p);
        e.send("modules_list", "0;");
        noHiding(e);
        auto hide = e.expect("hide_objects");
        hides.push_back(hide.text());
        e.send("error", FakeEngine::lp("MM_InvalidObject"));
        hide = e.expect("hide_objects");
        hides.push_back(hide.text());
        e.send("objects_hidden", "");
        e.expect("object_refs_from");
        e.send("object_refs_from_are", "e1;102;e2;103;0;");
        e.expect("what_is_ref");
        e.send("error", FakeEngine::lp("MM_InvalidReference"));
    });
    running();
    exchange();
    db_->set_running(false);
    // References from an object in the colour section "TreeViews" gives.
    for (auto [key, value] : {std::pair{"fr", "255"}, {"fg", "128"}, {"fb", "0"}})
        profile_write("TreeViews", key, value);
    TreeView *v = open(kViewCreationTree);
    ASSERT_NE(v, nullptr);
    mgr_->filterreport();
    mgr_->halt();
    TreeDisplayCore &t = v->canvas->core();
    std::vector<const TreeNode *> below;
    for (const RunObject &o : p.objects)
        if (o.cparent == branch)
            below.push_back(t.getobject(o.id));
    ASSERT_EQ(below.size(), 3u);
    const TreeNode *b = t.getobject(branch);

    // Refused: all of it stays.
    chooseOnNode(v, branch, TreeView::HideMenu, 2);
    waitFor(kitgui::caughtUp);
    ASSERT_EQ(hides.size(), 1u);
    EXPECT_EQ(hides[0], "creation_view;Circle;C1;1;1;");
    EXPECT_TRUE(b->not_hidden());
    EXPECT_EQ(v->drawing_area->hidden->things_hidden(), 0);
    EXPECT_EQ(Report::updates, 0);
    const int bx = wx(v, b), by = wy(v, b);
    EXPECT_EQ(pixel(v, bx, by), kNotActive);
    // Taken: the node and everything below it go off the rows.
    chooseOnNode(v, branch, TreeView::HideMenu, 2);
    ASSERT_TRUE(waitFor([&] { return !b->not_hidden(); }));
    waitFor(kitgui::caughtUp);
    EXPECT_EQ(Report::updates, 1);
    EXPECT_TRUE(v->drawing_area->hidden->is_branch_hidden("Circle", 1));
    for (const TreeNode *n : below)
        EXPECT_FALSE(n->not_hidden());
    EXPECT_NE(pixel(v, bx, by), kNotActive);
    auto *w = static_cast<TreeNodeWindows *>(b->windows.get());
    EXPECT_TRUE(!w || !w->name || !viewable(w->name->widget()));

    // References from Main to 0x102 and 0x103, in the "from" colour half
    // way along each line (orange, as the profile says).
    const TreeNode *main = t.getobject(0xa1);
    chooseOnNode(v, 0xa1, TreeView::ReferencesMenu, 1);
    ASSERT_TRUE(waitFor([&] { return main->references.size() == 2; }));
    waitFor(kitgui::caughtUp);
    EXPECT_TRUE(v->drawing_area->menus->enabled(TreeView::FileMenu, 5));
    const TreeNode *to = t.getobject(0x102);
    // On different rows the line runs from Main's right edge to the
    // other's left, a third of the picture above their centres (a line
    // to an object would run below).
    const int bw = t.settings().bitmap_width, bh = t.settings().bitmap_height;
    const int x1 = wx(v, main) + bw / 2, y1 = wy(v, main) - bh / 3, x2 = wx(v, to) - bw / 2, y2 = wy(v, to) - bh / 3;
    bool orange = false;
    for (int d = -1; d <= 1 && !orange; ++d)
        orange = pixel(v, (x1 + x2) / 2 + d, (y1 + y2) / 2) == 0xff8000 ||
                 pixel(v, (x1 + x2) / 2, (y1 + y2) / 2 + d) == 0xff8000;
    EXPECT_TRUE(orange);
    shot("treeview-references");
    // The reference line's pop-up: the engine cannot say what it is.
    choose(v, (x1 + x2) / 2, (y1 + y2) / 2, TreeView::ReferenceMenu, TreeView::ReferenceMenu, 0);
    ASSERT_TRUE(waitFor([&] { return faultLog().find("What is reference failed") != std::string::npos; }));
    // Cleared: the lines go, the item is off again.
    v->clearreferences();
    waitFor(kitgui::caughtUp);
    EXPECT_TRUE(main->references.empty());
    EXPECT_FALSE(v->drawing_area->menus->enabled(TreeView::FileMenu, 5));
}

// A call-message window whose object is deleted while the window's own
// pop-up command waits for the engine is not deleted under the command:
// the kit deletes it once the command has returned.
TEST_F(TreeViewGui, AWindowWhoseObjectGoesDuringItsOwnCommandIsDeletedAfterIt)
{
    Program p(6);
    connect([&](FakeEngine &e) {
        e.expect("list_modules");
        notify(e, "starting", "");
        create(e, p);
        notify(e, "msg", call(0xa1, 0x103, "Square::turn", 201));
        e.send("modules_list", "0;");
        noHiding(e);
        // The command's request: the object's deletion comes first.
        e.expect("find_active_method");
        RunObject gone = p[0x103];
        gone.state = 1;
        notify(e, "delete", Program::record(gone) + "0;");
        e.send("error", FakeEngine::lp("MM_NotOnStack"));
    });
    running();
    exchange();
    db_->set_running(false);
    TreeView *v = open(kViewCreationTree);
    ASSERT_NE(v, nullptr);
    // Opened after the call: the call is the engine's, the window made by
    // the canvas for the next call; here the window comes from a call
    // replayed onto the canvas.
    ApdCallMessage record(Sp<ApdThread>(0x2a, APD_THREAD), 1, 0, Sp<ApdObject>(0xa1, APD_OBJECT),
                          Sp<ApdObject>(0x103, APD_OBJECT), Sp<ApdFunction>(0xf1, APD_FUNCTION),
                          Sp<ApdReturnMessage>(), "Square::turn", nullptr, 201, APD_CALL);
    v->canvas->addmsg(&record);
    waitFor(kitgui::caughtUp);
    TreeNode *n = v->canvas->getobject(0x103);
    ASSERT_NE(n, nullptr);
    auto *w = static_cast<TreeNodeWindows *>(n->windows.get());
    ASSERT_TRUE(w && w->messages.size() == 1);
    TextWindow *t = w->messages[0].second;
    ASSERT_TRUE(waitFor([&] { return viewable(t->widget()); }));
    const Window xw = XtWindow(t->widget());
    auto exists = [xw] {
        XWindowAttributes a;
        XSync(notifier.display(), False);
        return XGetWindowAttributes(notifier.display(), xw, &a) != 0;
    };
    cacheCall(201, 0xa1, 0x103, "Square::turn", 0x2a, 7);
    mgr_->halt();
    VObject none;
    t->gotofunction(none);   // the engine deletes the object meanwhile
    EXPECT_EQ(v->canvas->getobject(0x103), nullptr);
    // The window outlived its object until its own command returned; the
    // kit's loop deletes it (and its X window) after.
    EXPECT_TRUE(exists());
    waitFor([&] { return !exists(); });
    EXPECT_FALSE(exists());
}

// Print... from the creation tree's menu bar, clicked at its place, the
// dialogs answered by clicks and typing: the whole tree printed to a file.
// The page shows every node's picture in its state's colour where the tree
// has it, its name written above it (the name windows of the screen are
// no part of the page) and the line from Main down to its first child.
TEST_F(TreeViewGui, PrintWritesTheTreeWithTheNodesNamesOntoThePage)
{
    Program p(6);
    connect([&](FakeEngine &e) {
        e.expect("list_modules");
        notify(e, "starting", "");
        create(e, p);
        e.send("modules_list", "0;");
        noHiding(e);
    });
    running();
    exchange();
    db_->set_running(false);
    TreeView *v = open(kViewCreationTree);
    ASSERT_NE(v, nullptr);
    mgr_->halt();
    waitFor(kitgui::caughtUp);

    TempDir out;
    const std::string file = out.path() + "/tree.ps";
    printanswers::Answers answers;
    Every driver(200, printanswers::answer(
                          answers, file, [&](Widget w) { click(w); }, [&](const std::string &a) { xdo(a); },
                          [&] { shot("treeview-print-dialog"); }));
    Widget print = v->drawing_area->menus->menu(TreeView::PrintMenu)->menu()->cascadeButton();
    ASSERT_NE(print, nullptr);
    click(print);
    VMenuItem *item = v->drawing_area->menus->menu(TreeView::PrintMenu)->item(0);
    ASSERT_TRUE(waitFor([&] { return item->widget() && viewable(item->widget()); }));
    click(item->widget());
    ASSERT_TRUE(waitFor([&] { return answers.done() && slurp(file).find("%%EOF") != std::string::npos; }, 20000))
        << answers.dialogs << " print dialogs, " << answers.printers << " printer steps; " << faultLog();
    driver.stop();
    EXPECT_EQ(answers.dialogs, 1);
    EXPECT_EQ(v->canvas->print_view, nullptr);
    const std::string ps = slurp(file);
    EXPECT_NE(ps.find("(Main) show"), std::string::npos);

    printedpage::Page page;
    const std::string png = artifact("treeview-printed");
    ASSERT_TRUE(printedpage::render(file, png, page));
    // A drawing's point lies on the page 20 right of and 40 below where it
    // lies in the drawing (the whole view starts at its corner).
    const TreeDisplaySettings &s = v->canvas->core().settings();
    auto pageX = [&](const TreeNode *n) { return wx(v, n) + v->canvas->viewX() + 20; };
    auto pageY = [&](const TreeNode *n) { return wy(v, n) + v->canvas->viewY() + 40; };
    int named = 0;
    for (const RunObject &o : p.objects) {
        SCOPED_TRACE(o.name);
        const TreeNode *n = v->canvas->getobject(o.id);
        ASSERT_NE(n, nullptr);
        EXPECT_TRUE(printedpage::near(page.at(pageX(n), pageY(n)), kNotActive)) << "the picture, in " << png;
        EXPECT_NE(ps.find("(" + o.name + ") show"), std::string::npos);
        // The name's ink above the picture, where the screen has its window.
        int ink = 0;
        for (int y = pageY(n) - s.bitmap_height / 2 - 30; y < pageY(n) - s.bitmap_height / 2; ++y)
            for (int x = pageX(n) - s.bitmap_width / 2 - 12; x < pageX(n) + s.bitmap_width; ++x)
                ink += printedpage::dark(page.at(x, y));
        named += ink > 10;
    }
    EXPECT_EQ(named, int(p.objects.size())) << "names on the page " << png;
    // The line from below Main's picture to above its first child's, as
    // the tree leaves the gaps.
    const TreeNode *root = v->canvas->getobject(0xa1), *child = v->canvas->getobject(0x100);
    EXPECT_TRUE(printedpage::lineBetween(page, pageX(root), pageY(root) + s.bitmap_height / 2 + s.gap_below,
                                         pageX(child), pageY(child) - s.bitmap_height / 2 - s.gap_above))
        << "a line down from Main in " << png;
}

}  // namespace
