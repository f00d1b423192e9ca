// The Cluster View on a real display against kstrndb: clusters of the
// fixture project's classes made in the engine, the view opened from the
// display manager with the clusters on the ellipse where the layout puts
// them, one coloured from its pop-up's colour menu (its picture then shows
// that colour on the screen), one deleted (the engine's list read back),
// and the window closed by the window manager. Highlight Classes selects
// a cluster's classes in the Class View; the settings dialog opened from
// the view's menu moves the clusters to the radius typed into it.
#include "clustergui.h"
#include "drawn.h"
#include "printanswers.h"
#include "printedpage.h"

#include "engine_project.h"

#include <appdb/apthread.h>
#include <model/apdclass.h>
#include <model/apdclust.h>
#include <navbase/profile.h>
#include <navclasses/classview.h>
#include <navdisplay/displaymgr.h>
#include <navkit/navkit.h>
#include <navwidgets/listdlg.h>
#include <navwidgets/listbox.h>

#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <set>

using clustergui::nodePixels;
using kitgui::caughtUp;
using kitgui::drawnIn;

namespace {

// The X colour database's "green" and "red" (the colours numbers 2 and 0
// draw), and the active and not-active outline widths' ink.
constexpr unsigned long kGreen = 0x00ff00, kRed = 0xff0000;

class ClusterViewGui : public clustergui::ClusterGui {
protected:
    void SetUp() override
    {
        // The Class View right of the Cluster View, so that neither covers
        // the other's pixels.
        start("en", "[ClusterView]\nw=640\nh=480\n"
                    "[ClassView]\nx=660\ny=75\nw=600\nh=500\n");
        ASSERT_TRUE(StartGStringTables()) << "the string tables under host/resource";
        ApplicationDatabase::RegisterWithApi();
        api_ = new API("clusterview", (celvane::test::sourcePath("resource") + "/").c_str(), nullptr, nullptr);
        ASSERT_EQ(api_->ApiInitialise("clusterview", nullptr, [](const char *, const char *) {}, [](const char *) {}),
                  1);
        std::string list = home_.write("project.dirs", celvane::test::sourcePath("navigator/ui/appdb/tests/apdb_model_fixture") + "\n");
        ASSERT_TRUE(openEngineProject(api_, celvane::test::sourcePath("navigator/ui/appdb/tests/apdb_model_fixture"), list)) << faultLog();
        db_ = ApplicationDatabase::ApplBase();
        // An executable loaded, set by hand: this edition's engine opens projects
        // and runs no program, so its "loaded" notice leaves a project loaded;
        // nothing the program does with it reaches this state.
        db_->set_executable_loaded(1);
        // Colours by name, whatever the screen.
        ApplicationCluster::set_monochrome(0);
        register_cluster_view();
        register_class_view();
    }
    void TearDown() override
    {
        mgr_.reset();
        delete api_;
        KitGui::TearDown();
    }
    // A cluster of the named classes, made in the engine as the Class View
    // makes one, with its display settings.
    long long makeCluster(const char *name, std::vector<std::string> classes)
    {
        long long id = db_->AddCluster(name);
        EXPECT_NE(id, 0) << name;
        ApdClasses *all = db_->class_hierarchy();
        ApdClasses members(int(classes.size()));
        int n = 0;
        for (int i = 0; all && i < all->count(); ++i)
            if (std::find(classes.begin(), classes.end(), all->classp(i)->name()) != classes.end())
                members.set(all->classp(i), n++);
        EXPECT_EQ(n, int(classes.size())) << name;
        EXPECT_EQ(db_->ClusterAddClasses(id, &members), 1) << name;
        Sp<ApdCluster> handle(id, APD_CLUSTER);
        db_->add_cluster(handle);
        for (int i = 0; i < n; ++i)
            members.classp(i)->set_cluster(handle);
        return id;
    }
    std::set<std::string> engineClusters()
    {
        std::set<std::string> out;
        ApdClusters *c = db_->ApdGetClusters();
        for (int i = 0; c && i < c->count(); ++i)
            out.insert(c->cluster(i)->name());
        delete c;
        return out;
    }
    ClusterView *open()
    {
        DisplayView *v = mgr_->open(kViewCluster);
        EXPECT_NE(v, nullptr);
        auto *view = v ? static_cast<ClusterView *>(v->window()) : nullptr;
        EXPECT_TRUE(view && view->isA(&ClusterViewCls));
        EXPECT_TRUE(waitFor([&] { return view && viewable(view->canvas->widget()); }));
        // The clusters drawn (none in a project without any).
        EXPECT_TRUE(waitFor([&] {
            return view && caughtUp() && (view->canvas->nodes.empty() || drawnIn(view->canvas->widget()));
        }));
        return view;
    }
    // Tools, Shapes and Paints made in the engine, every one red so that
    // a colour chosen shows, and the view opened on them.
    ClusterView *openOnThreeRedClusters(long long *tools = nullptr, long long *shapes = nullptr)
    {
        long long t = makeCluster("Tools", {"Box", "Hinge"});
        long long s = makeCluster("Shapes", {"Shape", "Square"});
        makeCluster("Paints", {"Palette"});
        if (tools)
            *tools = t;
        if (shapes)
            *shapes = s;
        for (int i = 0; i < db_->no_of_clusters(); ++i)
            db_->clusterAt(i)->clusterNoD = 0;
        return open();
    }
    std::unique_ptr<DisplayMgr> mgr_ = std::make_unique<DisplayMgr>(nullptr);
    API *api_ = nullptr;
    ApplicationDatabase *db_ = nullptr;
};

TEST_F(ClusterViewGui, ClustersOnTheEllipseColouredAndDeletedThroughTheirMenu)
{
    long long tools = 0, shapes = 0;
    ClusterView *v = openOnThreeRedClusters(&tools, &shapes);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(engineClusters(), (std::set<std::string>{"Paints", "Shapes", "Tools"}));
    ClusterDisplay *c = v->canvas;
    ASSERT_EQ(c->nodes.size(), 3u);
    // Three clusters with radius 100: on the ellipse clockwise from its
    // right-hand end, the centre moved so that the leftmost and topmost
    // pictures stand 50 pixels in.
    const int places[3][2] = {{200, 0}, {-99, 86}, {-100, -86}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(c->nodes[size_t(i)]->x, places[i][0]) << i;
        EXPECT_EQ(c->nodes[size_t(i)]->y, places[i][1]) << i;
    }
    EXPECT_EQ(c->shift_x, 150);
    EXPECT_EQ(c->shift_y, 136);
    // Each picture on the screen, in red, with nothing green yet, and its
    // name in black above it (the topmost one's too).
    for (auto &n : c->nodes) {
        EXPECT_GT(nodePixels(c, n.get(), kRed), 40) << n->name;
        EXPECT_EQ(nodePixels(c, n.get(), kGreen), 0) << n->name;
        EXPECT_GT(clustergui::pixelsOf(c->widget(), c->screenX(n.get()) - 20,
                                       c->screenY(n.get()) - n->picture_h / 2 - 12, 60, 20, 0x000000),
                  5)
            << n->name;
    }
    shot("clusterview");

    // Colour: the pop-up of Tools, its colour menu, "Col green".
    ClusterDisplayObject *t = c->getobject(tools);
    ASSERT_NE(t, nullptr);
    VizoPopupMenu *colours = v->drawing_area->menus->menu(ClusterView::kColourMenu);
    ASSERT_NE(colours->item(14), nullptr);
    EXPECT_STREQ(colours->item(2)->label(), "Green");
    chooseFromPopup(v, t, ClusterView::kColourMenu, 2);
    ApplicationCluster *settings = db_->get_cluster(Sp<ApdCluster>(tools, APD_CLUSTER));
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(waitFor([&] { return settings->clusterNoD == 2; }));
    waitFor([&] { return caughtUp() && nodePixels(c, t, kGreen) > 40; });
    EXPECT_GT(nodePixels(c, t, kGreen), 40);
    EXPECT_EQ(nodePixels(c, t, kRed), 0);
    for (auto &n : c->nodes)
        if (n.get() != t) {
            EXPECT_EQ(nodePixels(c, n.get(), kGreen), 0) << n->name;
            EXPECT_GT(nodePixels(c, n.get(), kRed), 40) << n->name;
        }
    shot("clusterview-coloured");

    // Delete: the pop-up of Shapes, "Delete Cluster". The engine no longer
    // lists it, its settings are gone, its classes belong to no cluster,
    // and the canvas shows the two left on the ellipse.
    ClusterDisplayObject *s = c->getobject(shapes);
    ASSERT_NE(s, nullptr);
    chooseFromPopup(v, s, 6, 0);
    ASSERT_TRUE(waitFor([&] { return c->nodes.size() == 2; })) << faultLog();
    EXPECT_EQ(engineClusters(), (std::set<std::string>{"Paints", "Tools"}));
    EXPECT_EQ(db_->get_cluster(Sp<ApdCluster>(shapes, APD_CLUSTER)), nullptr);
    ApdClasses *all = db_->class_hierarchy();
    for (int i = 0; all && i < all->count(); ++i) {
        std::string name = all->classp(i)->name();
        if (name == "Shape" || name == "Square") {
            EXPECT_EQ(all->classp(i)->cluster().id(), 0) << name;
        }
        if (name == "Box") {
            EXPECT_EQ(all->classp(i)->cluster().id(), tools);
        }
    }
    EXPECT_EQ(c->getobject(shapes), nullptr);
    EXPECT_EQ(c->nodes[0]->x, 200);
    EXPECT_EQ(c->nodes[1]->x, -199);
    // The kept node keeps its colour.
    t = c->getobject(tools);
    ASSERT_NE(t, nullptr);
    waitFor([&] { return caughtUp() && nodePixels(c, t, kGreen) > 40; });
    EXPECT_GT(nodePixels(c, t, kGreen), 40);
    shot("clusterview-deleted");

    // Closed by the window manager: the display manager forgets it and the
    // geometry and radius are in the profile.
    wmClose(v->outer());
    ASSERT_TRUE(waitFor([&] { return mgr_->count(kViewCluster) == 0; }));
    EXPECT_EQ(profile_int("ClusterDisplay", "radius", -1), 100);
    EXPECT_EQ(profile_int("ClusterView", "w", -1) > 0, true);
}

// The radius comes from the profile and goes back to it when the view
// closes; the colour menu of a monochrome screen has the five grey levels.
// Print... from the view's menu bar, clicked at its place, the dialogs
// answered by clicks and typing: the clusters printed whole to a file.
// Each cluster's picture on the page, red, where the drawing has it, and
// its name written above it.
TEST_F(ClusterViewGui, PrintWritesTheClustersPicturesAndNamesOntoThePage)
{
    ClusterView *v = openOnThreeRedClusters();
    ASSERT_NE(v, nullptr);
    ClusterDisplay *c = v->canvas;
    ASSERT_EQ(c->nodes.size(), 3u);
    celvane::test::TempDir out;
    const std::string file = out.path() + "/clusters.ps";
    printanswers::Answers answers;
    kitgui::Every driver(200, printanswers::answer(
                                  answers, file, [&](Widget w) { click(w); }, [&](const std::string &a) { xdo(a); },
                                  [&] { shot("clusterview-print-dialog"); }));
    VizoPopupMenu *menu = v->drawing_area->menus->menu(ClusterView::kPrintMenu);
    Widget print = menu->menu()->cascadeButton();
    ASSERT_NE(print, nullptr);
    click(print);
    VMenuItem *item = menu->item(0);
    ASSERT_TRUE(waitFor([&] { return item->widget() && viewable(item->widget()); }));
    click(item->widget());
    ASSERT_TRUE(waitFor([&] { return answers.done() && kitgui::slurp(file).find("%%EOF") != std::string::npos; }, 20000))
        << answers.dialogs << " print dialogs, " << answers.printers << " printer steps; " << faultLog();
    driver.stop();
    EXPECT_EQ(answers.dialogs, 1);
    const std::string ps = kitgui::slurp(file);

    printedpage::Page page;
    const std::string png = kitgui::artifact("clusterview-printed");
    ASSERT_TRUE(printedpage::render(file, png, page));
    // A drawing's point lies on the page 20 right of and 40 below where it
    // lies in the drawing.
    for (auto &n : c->nodes) {
        SCOPED_TRACE(n->name);
        const int px = c->screenX(n.get()) + c->viewX() + 20, py = c->screenY(n.get()) + c->viewY() + 40;
        int red = 0, ink = 0;
        for (int y = py - n->picture_h / 2; y < py + n->picture_h / 2; ++y)
            for (int x = px - n->picture_w / 2; x < px + n->picture_w / 2; ++x)
                red += printedpage::near(page.at(x, y), kRed);
        for (int y = py - n->picture_h / 2 - 22; y < py - n->picture_h / 2; ++y)
            for (int x = px - 50; x < px + 50; ++x)
                ink += printedpage::dark(page.at(x, y));
        EXPECT_GT(red, 40) << "the picture in " << png;
        EXPECT_GT(ink, 10) << "the name above it in " << png;
        EXPECT_NE(ps.find("(" + n->name + ") show"), std::string::npos);
    }
}

TEST_F(ClusterViewGui, RadiusFromTheProfileAndTheGreyMenu)
{
    profile_write("ClusterDisplay", "radius", "60");
    ApplicationCluster::set_monochrome(1);
    makeCluster("Tools", {"Box"});
    makeCluster("Shapes", {"Shape"});
    ClusterView *v = open();
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->canvas->nodes.size(), 2u);
    EXPECT_EQ(v->canvas->nodes[0]->x, 120);
    EXPECT_EQ(v->canvas->nodes[1]->x, -119);
    VizoPopupMenu *colours = v->drawing_area->menus->menu(ClusterView::kColourMenu);
    EXPECT_NE(colours->item(4), nullptr);
    EXPECT_EQ(colours->item(5), nullptr);
    EXPECT_STREQ(colours->item(1)->label(), "Light grey");
    // A number past the grey levels is taken as 0.
    v->canvas->current_node = v->canvas->nodes[0].get();
    ApplicationCluster *settings = db_->get_cluster(v->canvas->nodes[0]->cluster);
    ASSERT_NE(settings, nullptr);
    settings->clusterNoD = 3;
    v->setClusterColour(9);
    EXPECT_EQ(settings->clusterNoD, 0);
    profile_write("ClusterDisplay", "radius", "100");
    v->canvas->radius = 60;
    mgr_->close_kind(kViewCluster);
    EXPECT_EQ(profile_int("ClusterDisplay", "radius", -1), 60);
    ApplicationCluster::set_monochrome(0);
}

}  // namespace

namespace {

// While the program runs the view offers no pop-up and its Close and
// Clusters items are off; a left click in the canvas gives them back. The
// name options toggle their items and go to the profile.
TEST_F(ClusterViewGui, RunStatesAndNameOptions)
{
    long long tools = makeCluster("Tools", {"Box", "Hinge"});
    ClusterView *v = open();
    ASSERT_NE(v, nullptr);
    ClusterDisplay *c = v->canvas;
    ClusterDisplayObject *t = c->getobject(tools);
    ASSERT_NE(t, nullptr);
    VizoMenuCollection *menus = v->drawing_area->menus;
    EXPECT_EQ(menus->enabled(0, 0), 1);
    EXPECT_EQ(menus->enabled(1, 2), 1);

    mgr_->view(kViewCluster)->run();
    EXPECT_EQ(menus->enabled(0, 0), 0);
    EXPECT_EQ(menus->enabled(1, 2), 0);
    // A right press on the node while running: no selection, no menu.
    Position px, py;
    XtTranslateCoords(c->widget(), Position(c->screenX(t)), Position(c->screenY(t)), &px, &py);
    xdo("mousemove " + std::to_string(px) + " " + std::to_string(py) + " click 3");
    // Nothing is to come of it: the program has handled the press.
    ASSERT_TRUE(waitFor(caughtUp));
    EXPECT_EQ(c->selected_node, nullptr);
    EXPECT_EQ(c->current_node, nullptr);
    VMenuItem *first = menus->menu(ClusterView::kPopupMenu)->item(0);
    EXPECT_FALSE(first->widget() && viewable(first->widget()));
    // A left click in the canvas: the items are back.
    xdo("click 1");
    ASSERT_TRUE(waitFor([&] { return menus->enabled(0, 0) == 1; }));
    EXPECT_EQ(menus->enabled(1, 2), 1);
    mgr_->view(kViewCluster)->halt();

    // The name options start checked (profile defaults) and toggle.
    EXPECT_EQ(menus->checked(1, 0), 1);
    EXPECT_EQ(menus->checked(1, 1), 1);
    menus->menu(1)->item(0)->activate();
    EXPECT_EQ(menus->checked(1, 0), 0);
    EXPECT_EQ(c->expandnames, 0);
    mgr_->close_kind(kViewCluster);
    // Its registrations with the data model went with it, each once.
    EXPECT_EQ(faultLog().find("Unregister"), std::string::npos) << faultLog();
    EXPECT_EQ(profile_int("ClusterView", "expandnames", -1), 0);
    EXPECT_EQ(profile_int("ClusterView", "fullmessagenames", -1), 1);
}

}  // namespace

namespace {

// The pop-up from the keyboard: the Clusters item with Shift and Control
// held lists the clusters by name; the one chosen becomes the current
// cluster and gets its pop-up.
TEST_F(ClusterViewGui, KeyboardAccessToAClustersPopUp)
{
    makeCluster("Tools", {"Box"});
    long long shapes = makeCluster("Shapes", {"Shape"});
    ClusterView *v = open();
    ASSERT_NE(v, nullptr);
    ClusterDisplay *c = v->canvas;
    std::vector<std::string> listed;
    c->choose = [&](ListDialog *d) {
        // The keys did their work: let go before choosing in the list.
        xdo("keyup ctrl keyup shift");
        for (int i = 0; i < d->list->count(); ++i)
            listed.push_back(d->list->stringAt(i).gets());
        // A double click on the first line chooses it.
        kitgui::After act(300, [&] {
            Widget lw = d->list->list();
            ASSERT_TRUE(waitFor([&] { return viewable(lw); }));
            ASSERT_TRUE(waitFor([&] { return caughtUp() && kitgui::lineDrawn(lw, 1); }));
            Position x, y;
            XtTranslateCoords(lw, 20, 8, &x, &y);
            xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click --repeat 2 --delay 60 1");
        });
        d->show();
    };
    std::vector<std::string> told;
    v->tell = [&](const char *text) { told.push_back(text); };
    xdo("keydown shift keydown ctrl");
    v->drawing_area->menus->menu(1)->item(2)->activate();
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(listed, (std::vector<std::string>{"Shapes", "Tools"}));
    EXPECT_EQ(c->current_node, c->getobject(shapes));
    VMenuItem *first = v->drawing_area->menus->menu(ClusterView::kPopupMenu)->item(0);
    ASSERT_TRUE(waitFor([&] { return first->widget() && viewable(first->widget()); }));
    shot("clusterview-keyboard");
    xdo("key Escape");
    ASSERT_TRUE(waitFor([&] { return !viewable(first->widget()); }));
}

}  // namespace

namespace {

// The pointer's image as the server shows it now.
std::vector<unsigned long> pointerImage()
{
    XSync(notifier.display(), False);
    XFixesCursorImage *c = XFixesGetCursorImage(notifier.display());
    std::vector<unsigned long> out;
    if (c) {
        out.assign(c->pixels, c->pixels + size_t(c->width) * c->height);
        XFree(c);
    }
    return out;
}

// Over a cluster the pointer shows that a pop-up is there; beside every
// cluster it is the canvas's own again.
TEST_F(ClusterViewGui, ThePointerShowsThePopUpOverACluster)
{
    long long tools = makeCluster("Tools", {"Box"});
    ClusterView *v = open();
    ASSERT_NE(v, nullptr);
    ClusterDisplay *c = v->canvas;
    ClusterDisplayObject *t = c->getobject(tools);
    ASSERT_NE(t, nullptr);
    auto moveTo = [&](int x, int y) {
        Position px, py;
        XtTranslateCoords(c->widget(), Position(x), Position(y), &px, &py);
        xdo("mousemove " + std::to_string(px) + " " + std::to_string(py));
    };
    moveTo(c->screenX(t) + 150, c->screenY(t) + 120);
    // The program has handled the pointer's moving (and set the pointer's
    // shape it wants there).
    ASSERT_TRUE(waitFor(caughtUp));
    std::vector<unsigned long> beside = pointerImage();
    ASSERT_FALSE(beside.empty());
    moveTo(c->screenX(t), c->screenY(t));
    ASSERT_TRUE(waitFor([&] { return pointerImage() != beside; }));
    moveTo(c->screenX(t) + 150, c->screenY(t) + 121);
    ASSERT_TRUE(waitFor([&] { return pointerImage() == beside; }));
}

}  // namespace

namespace {

// The Class View's selection, by class name.
std::set<std::string> selectedClasses(ClassDisplay *c)
{
    std::set<std::string> out;
    for (CDisplayObject *n : c->selected_nodes)
        out.insert(*n->label);
    return out;
}

// The pop-up's Highlight Classes makes the cluster's classes the Class
// View's selection (framed blue on the screen, the others black); with
// Control held they join the selection.
TEST_F(ClusterViewGui, HighlightClassesSelectsTheClustersClassesInTheClassView)
{
    long long tools = makeCluster("Tools", {"Box", "Hinge"});
    long long shapes = makeCluster("Shapes", {"Shape", "Square"});
    DisplayView *cv = mgr_->open(kViewClass);
    ASSERT_NE(cv, nullptr);
    ClassDisplay *classes = static_cast<AppClassView *>(cv->window())->canvas;
    ASSERT_TRUE(waitFor([&] { return viewable(classes->widget()); }));
    ClusterView *v = open();
    ASSERT_NE(v, nullptr);
    ClusterDisplay *c = v->canvas;
    struct Step {
        long long cluster;
        bool control;
        std::set<std::string> selection;
    } steps[] = {
        {tools, false, {"Box", "Hinge"}},
        {shapes, true, {"Box", "Hinge", "Shape", "Square"}},
        {shapes, false, {"Shape", "Square"}},
    };
    for (const Step &s : steps) {
        ClusterDisplayObject *n = c->getobject(s.cluster);
        ASSERT_NE(n, nullptr);
        if (s.control) {
            // Motif's menus take no release with Control held as a choice:
            // the node made current by its right press, then the item run
            // with the key really held on the server.
            Position px, py;
            XtTranslateCoords(c->widget(), Position(c->screenX(n)), Position(c->screenY(n)), &px, &py);
            xdo("mousemove " + std::to_string(px) + " " + std::to_string(py) + " click 3");
            ASSERT_TRUE(waitFor([&] { return c->current_node == n; }));
            xdo("key Escape");
            xdo("keydown Control_L");
            ASSERT_TRUE(waitFor([] { return notifier.keyStatus(VNotifier::KeyControl) != 0; }));
            v->drawing_area->menus->menu(ClusterView::kPopupMenu)->item(0)->activate();
            xdo("keyup Control_L");
            ASSERT_TRUE(waitFor([] { return !notifier.keyStatus(VNotifier::KeyControl); }));
        } else {
            chooseFromPopup(v, n, ClusterView::kPopupMenu, 0);
        }
        ASSERT_TRUE(waitFor([&] { return selectedClasses(classes) == s.selection; }))
            << n->name << " control " << s.control << ": " << testing::PrintToString(selectedClasses(classes));
        // Each class box's left frame: the select colour or black (waited
        // for, then checked).
        auto frameInk = [&](const char *name) {
            CDisplayObject *box = classes->lattice()->find(name);
            int x = classes->toWindowX(classes->drawX(box)) - 2;
            int y = classes->toWindowY(classes->drawY(box)) - 2 + classes->box_height / 2;
            return clustergui::pixelsOf(classes->widget(), x, y, 1, 6, s.selection.count(name) ? 0x0000ff : 0x000000);
        };
        waitFor([&] {
            if (!caughtUp())
                return false;
            for (const char *name : {"Box", "Hinge", "Palette", "Shape", "Square"})
                if (!classes->lattice()->find(name) || frameInk(name) <= 3)
                    return false;
            return true;
        });
        for (const char *name : {"Box", "Hinge", "Palette", "Shape", "Square"}) {
            CDisplayObject *box = classes->lattice()->find(name);
            ASSERT_NE(box, nullptr) << name;
            int x = classes->toWindowX(classes->drawX(box)) - 2;
            int y = classes->toWindowY(classes->drawY(box)) - 2 + classes->box_height / 2;
            bool chosen = s.selection.count(name) != 0;
            EXPECT_GT(clustergui::pixelsOf(classes->widget(), x, y, 1, 6, chosen ? 0x0000ff : 0x000000), 3)
                << name << " after " << n->name << " control " << s.control;
        }
    }
    shot("clusterview-highlighted");
}

// View/Clusters... opens the cluster settings dialog; a radius typed into
// it and applied places the clusters on the new ellipse (x = 2r for the
// first) and is kept in the profile at once.
TEST_F(ClusterViewGui, TheSettingsDialogFromTheMenuMovesTheClustersToANewRadius)
{
    ClusterView *v = openOnThreeRedClusters();
    ASSERT_NE(v, nullptr);
    ClusterDisplay *c = v->canvas;
    ASSERT_EQ(c->nodes.size(), 3u);
    ASSERT_EQ(c->nodes[0]->x, 200);
    bool applied = false, closed = false;
    kitgui::After drive(50, [&] {
        // Whatever stops the steps early, the dialog's modal run ends.
        struct EndModal {
            ClusterView *v;
            ~EndModal()
            {
                if (v->dialog && v->dialog->isModal())
                    v->dialog->cancelclick(*v->dialog);
            }
        } end{v};
        ASSERT_TRUE(waitFor([&] { return v->dialog && viewable(v->dialog->ok_button->widget()); }));
        Clusters *d = v->dialog;
        ASSERT_TRUE(waitFor(caughtUp));   // the dialog filled in and drawn
        // One row per cluster, the view's radius in its box.
        EXPECT_EQ(d->names.size(), 3u);
        EXPECT_STREQ(d->radius_box->getText(), "100");
        // The radius box retyped through the keyboard.
        click(d->radius_box->widget());
        xdo("key End key --repeat 24 BackSpace");
        xdo("type -- '150'");
        ASSERT_TRUE(waitFor([&] { return std::string(d->radius_box->getText()) == "150"; }));
        click(d->apply_button->widget());
        ASSERT_TRUE(waitFor([&] { return c->nodes[0]->x == 300; }));
        applied = true;
        EXPECT_EQ(profile_int("ClusterDisplay", "radius", -1), 150);
        ASSERT_TRUE(waitFor(caughtUp));   // drawn for the picture
        shot("clusterview-settings");
        click(d->ok_button->widget());
        closed = waitFor([&] { return !d->isModal(); });
    });
    v->drawing_area->menus->menu(1)->item(2)->activate();
    ASSERT_TRUE(applied);
    EXPECT_TRUE(closed);
    EXPECT_EQ(v->dialog, nullptr);
    // Radius 150: the places the ellipse rule gives (twice as wide as
    // high, clockwise from the right-hand end).
    const int places[3][2] = {{300, 0}, {-149, 129}, {-150, -129}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(c->nodes[size_t(i)]->x, places[i][0]) << i;
        EXPECT_EQ(c->nodes[size_t(i)]->y, places[i][1]) << i;
    }
    // Drawn there on the screen.
    waitFor([&] {
        if (!caughtUp())
            return false;
        for (auto &n : c->nodes)
            if (nodePixels(c, n.get(), kRed) <= 40)
                return false;
        return true;
    });
    for (auto &n : c->nodes)
        EXPECT_GT(nodePixels(c, n.get(), kRed), 40) << n->name;
    std::string nav = kitgui::profileSections(kitgui::slurp(home_.file("ruduvoz.ini")));
    EXPECT_NE(nav.find("radius=150\n"), std::string::npos) << nav;
}

}  // namespace
