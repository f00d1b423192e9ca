// The cluster information window and the cluster settings dialog on a real
// display. The window: clusters made through kstrndb on the fixture project, listed as the engine reports them (by
// name), the pop-up's "Highlight classes" selecting their classes in the
// Class View (on the screen: the boxes framed in the select colour), with
// Control held added to the selection; a deletion read back from the
// engine; and on the scripted engine a refused deletion that leaves the
// cluster's settings and message views as they were. The dialog: a
// reference box, a colour, the alternate pictures and the radius changed
// with the pointer and the keyboard, Apply and Return, the settings files'
// lines and the views renewed checked.
#include "kitgui.h"
#include "drawn.h"

#include "engine_project.h"
#include "scriptedlink.h"

#include <navcalltree/clusterinfo.h>
#include <navcalltree/clustersdlg.h>

#include <appstate/appinfo.h>
#include <appdb/apthread.h>
#include <model/apdclass.h>
#include <model/apdclust.h>
#include <navbase/profile.h>
#include <navclasses/classview.h>
#include <navdisplay/displaymgr.h>
#include <navviews/menus.h>

#include <Xm/List.h>
#include <Xm/Xm.h>

#include <set>

using namespace kitgui;

namespace {

// A stand-in for a cluster message view: the display manager's entry for
// a view of calls from or to one cluster.
struct MessageViewStub : DisplayView {
    explicit MessageViewStub(long long id) : id(id) {}
    bool cluster_messages(long long *c) const override
    {
        *c = id;
        return true;
    }
    long long id;
};

DisplayView *open_message_stub(DisplayMgr &, const DisplayViewRequest &r)
{
    // The cluster's handle, as every opener of message views hands it.
    auto *c = static_cast<Sp<ApdCluster> *>(r.subject);
    return new MessageViewStub(c ? c->id() : 0);
}

std::vector<std::string> lines(ClusterInfo *w)
{
    std::vector<std::string> out;
    for (int i = 0; i < w->list->count(); ++i)
        out.push_back(w->list->stringAt(i).gets());
    return out;
}

class ClusterInfoGuiBase : public KitGui {
protected:
    void TearDown() override
    {
        DisplayMgr::register_view(kViewObjectMessages, nullptr);
        mgr_.reset();
        KitGui::TearDown();
    }
    ClusterInfo *open()
    {
        DisplayView *e = mgr_->list_clusters();
        EXPECT_NE(e, nullptr);
        auto *w = e ? static_cast<ClusterInfo *>(e->window()) : nullptr;
        EXPECT_TRUE(w && w->isA(&ClusterInfoCls));
        EXPECT_TRUE(waitFor([&] { return w && viewable(w->list->list()); }));
        // The clusters listed and drawn (none in an empty project).
        EXPECT_TRUE(waitFor([&] { return caughtUp() && (w->list->count() == 0 || drawnIn(w->list->list())); }));
        return w;
    }
    // Where line i of the list is on the screen.
    void linePoint(ClusterInfo *w, int i, int *x, int *y)
    {
        Position lx = 0, ly = 0;
        Dimension lw = 0, lh = 0;
        ASSERT_TRUE(XmListPosToBounds(w->list->list(), i + 1, &lx, &ly, &lw, &lh));
        Position sx, sy;
        XtTranslateCoords(w->list->list(), Position(lx + 20), Position(ly + lh / 2), &sx, &sy);
        *x = sx, *y = sy;
    }
    void clickLine(ClusterInfo *w, int i)
    {
        int x, y;
        linePoint(w, i, &x, &y);
        // A click on another line soon after the last one is the list's
        // double click, which does not select: clicked again, as a user
        // would, once the first has been taken.
        bool chosen = false;
        for (int attempt = 0; attempt < 3 && !chosen; ++attempt) {
            xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
            chosen = waitFor([&] { return w->list->selectedIndex() == i; }, 2000);
        }
        ASSERT_TRUE(chosen) << "line " << i << ", selected " << w->list->selectedIndex();
    }
    // The right button on line i, dragged onto the pop-up's one item and
    // released there, as a user picks from a pop-up menu.
    void popupHighlight(ClusterInfo *w, int i)
    {
        int x, y;
        linePoint(w, i, &x, &y);
        xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " mousedown 3");
        VMenuItem *item = w->menus->menu(ClusterInfo::kMenuPopup)->item(0);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(waitFor([&] { return item->widget() && viewable(item->widget()); }));
        Widget iw = item->widget();
        Position px, py;
        XtTranslateCoords(iw, Position(iw->core.width / 2), Position(iw->core.height / 2), &px, &py);
        xdo("mousemove " + std::to_string(px) + " " + std::to_string(py));
        // The menu has armed the item under the pointer (it handled the
        // pointer's entering) before the button is let go.
        ASSERT_TRUE(waitFor(caughtUp));
        xdo("mouseup 3");
        ASSERT_TRUE(waitFor([&] { return !viewable(iw); }));
        // The item's command has run and the menu's going is drawn.
        ASSERT_TRUE(waitFor(caughtUp));
    }
    std::unique_ptr<DisplayMgr> mgr_ = std::make_unique<DisplayMgr>(nullptr);
};

class ClusterInfoGui : public ClusterInfoGuiBase {
protected:
    void SetUp() override
    {
        // The list window right of the Class View, so that neither covers
        // the other's pixels.
        start("en", "[Cluster Information]\nx=420\ny=100\n");
        ApplicationDatabase::RegisterWithApi();
        api_ = new API("clusterinfo", (celvane::test::sourcePath("resource") + "/").c_str(), nullptr, nullptr);
        ASSERT_EQ(api_->ApiInitialise("clusterinfo", nullptr, [](const char *, const char *) {}, [](const char *) {}),
                  1);
        std::string list = home_.write("project.dirs", celvane::test::sourcePath("navigator/ui/appdb/tests/apdb_model_fixture") + "\n");
        ASSERT_TRUE(openEngineProject(api_, celvane::test::sourcePath("navigator/ui/appdb/tests/apdb_model_fixture"), list)) << faultLog();
        db_ = ApplicationDatabase::ApplBase();
        // An executable loaded, set by hand: this edition's engine opens projects
        // and runs no program, so its "loaded" notice leaves a project loaded;
        // nothing the program does with it reaches this state.
        db_->set_executable_loaded(1);
        info_.new_app(home_.file("fixture").c_str());
        appinfo = &info_;
        register_class_view();
        register_cluster_info();
        DisplayMgr::register_view(kViewObjectMessages, open_message_stub);
        // Made in this order, listed by name.
        shapes_ = make_cluster("Shapes", {"S*"});
        parts_ = make_cluster("Parts", {"Box", "Hinge"});
    }
    void TearDown() override
    {
        ClusterInfoGuiBase::TearDown();
        if (db_)
            db_->set_executable_loaded(0);
        appinfo = nullptr;
        delete api_;
    }
    // A cluster of the classes the patterns match, made through the engine
    // as the Class View makes one, with its display settings.
    long long make_cluster(const char *name, std::vector<const char *> patterns)
    {
        long long id = db_->AddCluster(name);
        EXPECT_NE(id, 0) << name << faultLog();
        Sp<ApdCluster> handle(id, APD_CLUSTER);
        for (const char *p : patterns) {
            ApdClasses *classes = db_->ApdGetClasses(p);
            EXPECT_TRUE(classes && classes->count() > 0) << p;
            EXPECT_EQ(db_->ClusterAddClasses(id, classes), 1) << p;
            delete classes;
        }
        db_->add_cluster(handle);
        return id;
    }
    std::vector<std::string> engine_clusters()
    {
        std::vector<std::string> out;
        ApdClusters *all = db_->ApdGetClusters();
        for (int i = 0; all && i < all->count(); ++i)
            out.push_back(std::string("     ") + all->cluster(i)->name());
        delete all;
        return out;
    }
    std::set<std::string> selected(ClassDisplay *c)
    {
        std::set<std::string> out;
        for (CDisplayObject *n : c->selected_nodes)
            out.insert(*n->label);
        return out;
    }
    // The colour of a class box's left frame on the screen.
    unsigned long frameColour(ClassDisplay *c, const char *name)
    {
        CDisplayObject *n = c->lattice()->find(name);
        if (!n)
            return ~0ul;
        XSync(notifier.display(), False);
        int x = c->toWindowX(c->drawX(n)) - 2, y = c->toWindowY(c->drawY(n)) - 2 + c->box_height / 2;
        XImage *img = XGetImage(notifier.display(), XtWindow(c->widget()), x, y, 1, 1, AllPlanes, ZPixmap);
        unsigned long p = img ? XGetPixel(img, 0, 0) & 0xffffff : ~0ul;
        if (img)
            XDestroyImage(img);
        return p;
    }
    API *api_ = nullptr;
    ApplicationDatabase *db_ = nullptr;
    AppInfo info_;
    long long shapes_ = 0, parts_ = 0;
};

constexpr unsigned long kBlack = 0x000000, kSelectBlue = 0x0000ff;

TEST_F(ClusterInfoGui, ListsTheEnginesClustersAndHighlightsTheirClasses)
{
    DisplayView *cv = mgr_->open(kViewClass);
    ASSERT_NE(cv, nullptr);
    ClassDisplay *canvas = static_cast<AppClassView *>(cv->window())->canvas;
    ASSERT_TRUE(waitFor([&] { return viewable(canvas->widget()); }));
    ClusterInfo *w = open();
    ASSERT_NE(w, nullptr);
    // One line per cluster, by name, five blanks before each: the same
    // names the engine lists.
    EXPECT_EQ(lines(w), (std::vector<std::string>{"     Parts", "     Shapes"}));
    EXPECT_EQ(lines(w), engine_clusters());
    // At most one window: a second opening makes none.
    EXPECT_EQ(mgr_->list_clusters(), nullptr);
    shot("clusterinfo");

    // Each step: the pop-up on a line, with or without Control, and the
    // Class View's selection afterwards, on the canvas and on the screen.
    struct Step {
        int line;
        bool control;
        std::set<std::string> selection;
    } steps[] = {
        {1, false, {"Shape", "Square"}},
        {0, true, {"Shape", "Square", "Box", "Hinge"}},
        {0, false, {"Box", "Hinge"}},
        {1, false, {"Shape", "Square"}},
    };
    for (const Step &s : steps) {
        if (s.control) {
            // Motif's menus do not take a release with Control held as a
            // choice; the command is run with the key really held on the
            // server, which it asks.
            xdo("keydown Control_L");
            w->set_popup_line(s.line);
            w->highlight_classes();
            xdo("keyup Control_L");
            ASSERT_TRUE(waitFor([] { return !notifier.keyStatus(VNotifier::KeyControl); }));
        } else {
            popupHighlight(w, s.line);
        }
        ASSERT_TRUE(waitFor([&] { return selected(canvas) == s.selection; }))
            << "line " << s.line << " control " << s.control << ": " << testing::PrintToString(selected(canvas))
            << " popup line " << w->popup_line;
        // The class view redrawn with the selection's frames.
        waitFor([&] {
            if (!caughtUp())
                return false;
            for (const char *name : {"Box", "Hinge", "Palette", "Shape", "Square"})
                if (frameColour(canvas, name) != (s.selection.count(name) ? kSelectBlue : kBlack))
                    return false;
            return true;
        });
        for (const char *name : {"Box", "Hinge", "Palette", "Shape", "Square"})
            EXPECT_EQ(frameColour(canvas, name), s.selection.count(name) ? kSelectBlue : kBlack)
                << name << " after line " << s.line << " control " << s.control;
    }
    shot("clusterinfo-highlighted");

    // A cluster made from the Class View's selection is listed at once.
    auto *view = static_cast<AppClassView *>(cv->window());
    canvas->ask = [](const char *, const char *, const char *, std::string *a) {
        *a = "Gadgets";
        return true;
    };
    view->m_create_cluster(*view);
    EXPECT_EQ(lines(w), (std::vector<std::string>{"     Gadgets", "     Parts", "     Shapes"}));
    EXPECT_EQ(lines(w), engine_clusters());
}

TEST_F(ClusterInfoGui, DeleteRemovesTheClusterInTheEngineThenItsViewsAndSettings)
{
    ClusterInfo *w = open();
    ASSERT_NE(w, nullptr);
    // A message view of each cluster.
    for (int line : {0, 1}) {
        clickLine(w, line);
        w->menus->menu(ClusterInfo::kMenuMessages)->item(0)->activate();
    }
    ASSERT_EQ(mgr_->count(kViewObjectMessages), 2);

    // Shapes chosen with the pointer, deleted from the menu.
    clickLine(w, 1);
    w->menus->menu(ClusterInfo::kMenuDelete)->item(0)->activate();
    EXPECT_EQ(engine_clusters(), (std::vector<std::string>{"     Parts"}));
    EXPECT_EQ(lines(w), engine_clusters());
    EXPECT_EQ(db_->get_cluster(Sp<ApdCluster>(shapes_, APD_CLUSTER)), nullptr);
    EXPECT_NE(db_->get_cluster(Sp<ApdCluster>(parts_, APD_CLUSTER)), nullptr);
    ASSERT_EQ(mgr_->count(kViewObjectMessages), 1);
    long long left = 0;
    ASSERT_TRUE(mgr_->view(kViewObjectMessages)->cluster_messages(&left));
    EXPECT_EQ(left, parts_);
    // Its classes belong to no cluster in the engine any more.
    ApdClasses *classes = db_->ApdGetClasses("S*");
    ASSERT_NE(classes, nullptr);
    for (int i = 0; i < classes->count(); ++i)
        EXPECT_EQ(classes->classp(i)->cluster().id(), 0) << classes->classp(i)->name();
    delete classes;

    // The last one: the list keeps one blank line, on which the commands
    // do nothing (and ask nothing of the engine).
    clickLine(w, 0);
    EXPECT_EQ(w->delete_cluster(), 1);
    EXPECT_EQ(lines(w), (std::vector<std::string>{"     "}));
    EXPECT_EQ(engine_clusters(), std::vector<std::string>{});
    clickLine(w, 0);
    EXPECT_EQ(w->delete_cluster(), 0);
    w->set_popup_line(0);
    w->highlight_classes(1);
    w->messagesFrom();
    EXPECT_EQ(mgr_->count(kViewObjectMessages), 0);
    EXPECT_EQ(mgr_->count(kViewClass), 0);
    shot("clusterinfo-empty");

    // Closed by the window manager: the display manager forgets it and
    // its geometry is kept.
    Widget shell = w->outer();
    wmClose(shell);
    ASSERT_TRUE(waitFor([&] { return mgr_->count(kViewClusterList) == 0; }));
    waitFor([&] { return profile_int("Cluster Information", "w", -1) > 0; });
    EXPECT_EQ(profile_int("Cluster Information", "w", -1) > 0, true) << slurp(home_.file("ruduvoz.ini"));
    EXPECT_EQ(profile_int("Cluster Information", "h", -1) > 0, true);
    // Opened again where it was left.
    int x = 0, y = 0, wd = 0, h = 0;
    ClusterInfo::getsize(&x, &y, &wd, &h);
    ClusterInfo *again = open();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(int(again->outer()->core.width), wd);
    EXPECT_EQ(int(again->outer()->core.height), h);
}

// The scripted engine refuses the removal: the line, the cluster's
// display settings and its message view stay, one fault line names it,
// and nothing more is asked.
class ClusterInfoScripted : public ClusterInfoGuiBase {
protected:
    void TearDown() override
    {
        ClusterInfoGuiBase::TearDown();
        ApplicationDatabase::DestroyApplicationDatabase();
    }
};

TEST_F(ClusterInfoScripted, ARefusedDeletionLeavesSettingsAndViews)
{
    start();
    ApplicationDatabase::CreateApplicationDatabase("clusterinfo", 0, 0, 2000, 0);
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    db->set_application_kind(2);   // a traced executable, as its start leaves it
    ScriptedLink engine(*db, {{"clusters_listed", "b7;Tools;1;c8;Gadgets;1;0"},
                              {"cluster_classes_listed", "0"},
                              {"error", fakeengine::FakeEngine::lp("MM_Refused")}},
                        {{"loaded", ""}});
    ASSERT_TRUE(engine.connected());
    // loaded as a run begins: by the engine's "loaded" notice
    ASSERT_TRUE(waitFor([&] { return db->executable_loaded() != 0; })) << "the engine's \"loaded\" notice";
    register_cluster_info();
    DisplayMgr::register_view(kViewObjectMessages, open_message_stub);
    ClusterInfo *w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(lines(w), (std::vector<std::string>{"     Gadgets", "     Tools"}));
    Sp<ApdCluster> tools(0xb7, APD_CLUSTER);
    db->add_cluster(tools);
    clickLine(w, 1);
    w->menus->menu(ClusterInfo::kMenuMessages)->item(1)->activate();
    ASSERT_EQ(mgr_->count(kViewObjectMessages), 1);

    w->menus->menu(ClusterInfo::kMenuDelete)->item(0)->activate();
    EXPECT_EQ(engine.finish(),
              (std::vector<std::string>{"clusters_list=", "cluster_list_classes=b7;", "cluster_remove=b7;"}));
    EXPECT_TRUE(engine.quiet());
    EXPECT_EQ(lines(w), (std::vector<std::string>{"     Gadgets", "     Tools"}));
    EXPECT_NE(db->get_cluster(tools), nullptr);
    EXPECT_EQ(mgr_->count(kViewObjectMessages), 1);
    std::string log = faultLog();
    EXPECT_NE(log.find("tried unsuccessfully to remove cluster Tools"), std::string::npos) << log;
    shot("clusterinfo-refused");
}

// The Cluster View's canvas as the dialog sees it.
struct Spacing : ClusterSpacing {
    int radius() const override { return r; }
    void set_radius_and_place(int radius) override
    {
        r = radius;
        placed.push_back(radius);
    }
    int r = 100;
    std::vector<int> placed;
};

// The views whose cluster pictures the display manager renews, by kind.
std::vector<DisplayViewKind> renewed;
struct PictureViewStub : DisplayView {
    explicit PictureViewStub(DisplayViewKind k) : kind(k) {}
    void resetClusterBitmaps() override { renewed.push_back(kind); }
    DisplayViewKind kind;
};
template <DisplayViewKind K>
DisplayView *open_picture_stub(DisplayMgr &, const DisplayViewRequest &)
{
    return new PictureViewStub(K);
}

class ClustersDialogGui : public ClusterInfoGui {
protected:
    void TearDown() override
    {
        for (DisplayViewKind k : kinds)
            DisplayMgr::register_view(k, nullptr);
        ClusterInfoGui::TearDown();
    }
    // Replaces the field's text through the keyboard.
    void retype(Widget field, const std::string &text)
    {
        click(field);
        xdo("key End");
        xdo("key --repeat 24 BackSpace");
        xdo("type -- '" + text + "'");
    }
    const DisplayViewKind kinds[4] = {kViewFirstReference, kViewCreationTree, kViewOrdered, kViewCluster};
};

TEST_F(ClustersDialogGui, ChangesMadeWithPointerAndKeysReachTheSettingsAndTheViews)
{
    DisplayMgr::register_view(kViewFirstReference, open_picture_stub<kViewFirstReference>);
    DisplayMgr::register_view(kViewCreationTree, open_picture_stub<kViewCreationTree>);
    DisplayMgr::register_view(kViewOrdered, open_picture_stub<kViewOrdered>);
    DisplayMgr::register_view(kViewCluster, open_picture_stub<kViewCluster>);
    for (DisplayViewKind k : kinds)
        ASSERT_NE(mgr_->open(k), nullptr);
    renewed.clear();
    std::vector<ApplicationCluster *> settings;
    for (int i = 0; i < db_->no_of_clusters(); ++i)
        settings.push_back(db_->clusterAt(i));
    ASSERT_EQ(settings.size(), 2u);
    ASSERT_STREQ(settings[0]->name(), "Shapes");
    ASSERT_STREQ(settings[1]->name(), "Parts");
    int shapes_colour = settings[0]->clusterNoD;
    Spacing spacing;
    auto *dialog = new Clusters(nullptr, &spacing, mgr_.get(), "Clusters", settings);
    dialog->create_controls();
    // The rows at their places in the row area, one per cluster.
    ASSERT_EQ(dialog->names.size(), 2u);
    EXPECT_EQ(dialog->names[1]->frame().y, Clusters::kFirstRow + Clusters::kRowStep);
    EXPECT_STREQ(dialog->radius_box->getText(), "100");
    EXPECT_STREQ(dialog->colours[0]->getText(), dialog->offered[size_t(shapes_colour)].label.c_str());

    std::vector<DisplayViewKind> after_apply;
    std::string profile_after_apply;
    // Whatever stops the steps early, the dialog's modal run ends.
    struct EndModal {
        Clusters *d;
        ~EndModal()
        {
            if (d->isModal()) {
                ADD_FAILURE() << "the dialog was still open";
                d->cancelclick(*d);
            }
        }
    };
    After drive(50, [&] {
        EndModal end{dialog};
        ASSERT_TRUE(waitFor([&] { return viewable(dialog->ok_button->widget()); }));
        ASSERT_TRUE(waitFor(caughtUp));   // drawn for the picture
        shot("clusters-dialog");
        // Shapes no longer in the reference view, Parts yellow, the
        // alternate pictures, a radius of 150; then Apply.
        click(dialog->references[0]->widget());
        ASSERT_TRUE(waitFor([&] { return !dialog->references[0]->isChecked(); }));
        retype(dialog->colours[1]->textField(), "Yellow");
        ASSERT_TRUE(waitFor([&] { return std::string(dialog->colours[1]->getText()) == "Yellow"; }));
        click(dialog->alternate_box->widget());
        ASSERT_TRUE(waitFor([&] { return dialog->alternate_box->isChecked(); }));
        retype(dialog->radius_box->widget(), "150");
        ASSERT_TRUE(waitFor([&] { return std::string(dialog->radius_box->getText()) == "150"; }));
        ASSERT_TRUE(waitFor(caughtUp));   // drawn for the picture
        shot("clusters-dialog-changed");
        click(dialog->apply_button->widget());
        ASSERT_TRUE(waitFor([&] { return !renewed.empty(); }));
        after_apply = renewed;
        renewed.clear();
        FlushProfile(info_.get_appini());
        profile_after_apply = slurp(info_.get_appini());
        // The same radius typed again moves nothing; only a creation box
        // changes; Return closes the dialog as OK.
        retype(dialog->radius_box->widget(), "150");
        click(dialog->creations[1]->widget());
        ASSERT_TRUE(waitFor([&] { return !dialog->creations[1]->isChecked(); }));
        xdo("key Return");
        EXPECT_TRUE(waitFor([&] { return !dialog->isModal(); }));
    });
    dialog->modal();
    // Apply: every view renewed (a colour changed), the settings stored
    // and written at once, the clusters moved to the new radius.
    EXPECT_EQ(after_apply, (std::vector<DisplayViewKind>{kViewFirstReference, kViewCreationTree, kViewOrdered,
                                                         kViewCluster}));
    EXPECT_NE(profile_after_apply.find("clustersSettings:Shapes = 0;1;1;" + std::to_string(shapes_colour) + ";\n"),
              std::string::npos)
        << profile_after_apply;
    EXPECT_NE(profile_after_apply.find("clustersSettings:Parts = 1;1;1;13;\n"), std::string::npos)
        << profile_after_apply;
    EXPECT_EQ(spacing.placed, std::vector<int>{150});
    // Return: only the creation view renewed, the new flag stored.
    EXPECT_EQ(renewed, std::vector<DisplayViewKind>{kViewCreationTree});
    EXPECT_EQ(settings[1]->showInTreeViewD, 0);
    EXPECT_EQ(settings[1]->clusterNoD, 13);
    EXPECT_STREQ(ApplicationCluster::colour_str(settings[1]->clusterNoD), "yellow");
    FlushProfile(info_.get_appini());
    std::string app = slurp(info_.get_appini());
    EXPECT_NE(app.find("clustersSettings:Parts = 1;0;1;13;\n"), std::string::npos) << app;
    // The navigator profile: the picture choice and the dialog's place.
    std::string nav = kitgui::profileSections(kitgui::slurp(home_.file("ruduvoz.ini")));
    EXPECT_NE(nav.find("[clustersSettings]\nalternate=1\n"), std::string::npos) << nav;
    EXPECT_NE(nav.find("[Clusters dialog]\n"), std::string::npos) << nav;
    EXPECT_EQ(cluster_bitmaps_alternate(), 1);
    delete dialog;

    // Cancel stores nothing and renews nothing.
    renewed.clear();
    dialog = new Clusters(nullptr, &spacing, mgr_.get(), "Clusters", settings);
    dialog->create_controls();
    After cancel(50, [&] {
        EndModal end{dialog};
        ASSERT_TRUE(waitFor([&] { return viewable(dialog->cancel_button->widget()); }));
        click(dialog->ordereds[0]->widget());
        ASSERT_TRUE(waitFor([&] { return !dialog->ordereds[0]->isChecked(); }));
        click(dialog->cancel_button->widget());
        EXPECT_TRUE(waitFor([&] { return !dialog->isModal(); }));
    });
    dialog->modal();
    delete dialog;
    EXPECT_EQ(settings[0]->showInObjViewD, 1);
    EXPECT_EQ(renewed, std::vector<DisplayViewKind>{});
}

// On a monochrome screen the rows offer the five greys; a colour number
// past them shows no colour and, left alone, is kept.
TEST_F(ClustersDialogGui, AMonochromeScreenOffersTheGreys)
{
    notifier.pretendMonochrome(1);
    ApplicationCluster *shapes = db_->clusterAt(0);
    ASSERT_NE(shapes, nullptr);
    shapes->clusterNoD = 13;
    Spacing spacing;
    auto *dialog = new Clusters(nullptr, &spacing, mgr_.get(), "Clusters", {shapes});
    dialog->create_controls();
    std::vector<std::string> names;
    for (const Clusters::Colour &c : dialog->offered)
        names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"white", "light grey", "grey", "mid grey", "dark grey"}));
    EXPECT_EQ(dialog->colours[0]->count(), 5);
    EXPECT_STREQ(dialog->colours[0]->getText(), "");
    dialog->savesettings();
    EXPECT_EQ(shapes->clusterNoD, 13);
    delete dialog;
    notifier.pretendMonochrome(-1);
}

}  // namespace
