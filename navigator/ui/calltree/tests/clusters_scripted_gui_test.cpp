// The Cluster View against the scripted engine, which runs a program the
// real engine cannot: live calls and returns between the classes of two
// clusters drawn and taken back on the screen, the canvas's stack rebuilt
// from a stopped thread's stack, and a deletion the engine refuses, which
// leaves the cluster's settings and message views as they were.
#include "clustergui.h"
#include "drawn.h"

#include "fakeengine.h"
#include "linktest.h"
#include "sequentialrun.h"

#include <appdb/appdb.h>
#include <appdb/apthread.h>
#include <link/client.h>
#include <link/vizo.h>
#include <model/apdclass.h>
#include <model/apdclust.h>
#include <model/apdfunc.h>
#include <model/apdmsg.h>
#include <model/apdobj.h>
#include <model/apdthrd.h>
#include <navdisplay/displaymgr.h>
#include <navkit/navkit.h>

#include <cmath>

using clustergui::nodePixels;
using clustergui::pixelsOf;
using fakeengine::FakeEngine;

namespace {

constexpr unsigned long kArrowBlue = 0x0000ff;
constexpr long long kAlpha = 0xc1, kBeta = 0xc2;
// Objects 0x11 (class Ant, in Alpha), 0x12 (Bee, in Beta), 0x13 (Loose, in
// no cluster).
constexpr const char *kClusters = "c1;Alpha;1;c2;Beta;1;0";

// A message view of one cluster, as the display manager keeps it.
class ClusterMessages : public DisplayView {
public:
    explicit ClusterMessages(long long id) : id_(id) {}
    bool cluster_messages(long long *id) const override { return *id = id_, true; }

private:
    long long id_;
};
long long next_message_view = 0;
DisplayView *open_messages(DisplayMgr &, const DisplayViewRequest &) { return new ClusterMessages(next_message_view); }

class ClusterScriptedGui : public clustergui::ClusterGui, protected sequentialrun::SequentialRun {
protected:
    void SetUp() override
    {
        start("en", "[ClusterView]\nw=640\nh=480\n");
        ASSERT_TRUE(StartGStringTables()) << "the string tables under host/resource";
        ApplicationCluster::set_monochrome(0);
        register_cluster_view();
        // The views ask the program's one database.
        open_database("clusters");
        for (auto [cls, name, cluster] : {std::tuple{0xa1LL, "Ant", kAlpha}, {0xa2LL, "Bee", kBeta}, {0xa3LL, "Loose", 0LL}})
            new Pio(new ApdClass(name, cluster, 0, 1, 0, ApdClass::kNoDefn, cls, 0));
        for (auto [object, cls] : {std::pair{0x11LL, 0xa1LL}, {0x12LL, 0xa2LL}, {0x13LL, 0xa3LL}})
            new Pio(new ApdObject(Sp<ApdClass>(cls, APD_CLASS), "o", 1, 1, 1, 0, Sp<ApdObject>(), Sp<ApdObject>(),
                                  nullptr, nullptr, object, APD_OBJECT));
        for (auto [id, name] : {std::pair{kAlpha, "Alpha"}, {kBeta, "Beta"}}) {
            new Pio(new ApdCluster(name, 1, id));
            db_->add_cluster(Sp<ApdCluster>(id, APD_CLUSTER));
            db_->get_cluster(Sp<ApdCluster>(id, APD_CLUSTER))->clusterNoD = 0;   // red
        }
    }
    void TearDown() override
    {
        mgr_.reset();
        close_database();
        KitGui::TearDown();
    }
    ClusterView *open()
    {
        DisplayView *v = mgr_->open(kViewCluster);
        auto *view = v ? static_cast<ClusterView *>(v->window()) : nullptr;
        EXPECT_TRUE(view && waitFor([&] { return viewable(view->canvas->widget()); }));
        waitFor(kitgui::caughtUp);
        return view;
    }
    // Blue arrow ink around a node (its picture and the reach of its arrow
    // ends).
    int arrowInk(ClusterDisplay *c, ClusterDisplayObject *n)
    {
        return pixelsOf(c->widget(), c->screenX(n), c->screenY(n), n->picture_w + 70, n->picture_h + 70, kArrowBlue);
    }
    // Whether an arrow's shaft runs from (x1, y1) to the head at (x2, y2):
    // arrow ink (one pixel either side counts) at points of the segment
    // outside the reach of the head, which is a sixth of the way or less.
    static bool shaftDrawn(ClusterDisplay *c, int x1, int y1, int x2, int y2)
    {
        for (double t : {0.2, 0.4, 0.55})
            if (pixelsOf(c->widget(), int(std::lround(x1 + t * (x2 - x1))), int(std::lround(y1 + t * (y2 - y1))), 3, 3,
                         kArrowBlue) == 0)
                return false;
        return true;
    }
    std::unique_ptr<DisplayMgr> mgr_ = std::make_unique<DisplayMgr>(nullptr);
};

// Calls between the classes of Alpha and Beta, and into Alpha from a
// class in no cluster, drawn at once; each return takes its own drawing
// back, by thread.
TEST_F(ClusterScriptedGui, CallsAndReturnsBetweenClustersDrawAndUndoArrows)
{
    connect([](FakeEngine &e) {
        e.expect("clusters_list");
        e.send("clusters_listed", kClusters);
        e.expect("list_modules");
        e.send("starting");
        e.expect("run");
        e.send("msg", "11;12;f1;Bee::sting;2a;1;101;102;0;0;");   // Ant -> Bee, thread 2a
        e.expect("run");
        e.send("modules_list", "0;");
        e.expect("list_modules");
        e.send("msg", "13;11;f2;Ant::crawl;2b;1;103;104;0;0;");   // Loose -> Ant, thread 2b
        e.expect("run");
        e.send("msg", "11;11;f3;Ant::turn;2b;2;105;106;0;0;");    // within Alpha
        e.expect("run");
        e.send("modules_list", "0;");
        e.expect("list_modules");
        e.send("ret", "101;2a;1;102;0;0;");
        e.expect("run");
        e.send("modules_list", "0;");
        e.expect("list_modules");
        e.send("ret", "105;2b;2;106;0;0;");
        e.expect("run");
        e.send("ret", "103;2b;1;104;0;0;");
        e.expect("run");
        e.send("modules_list", "0;");
    });
    ClusterView *v = open();
    ASSERT_NE(v, nullptr);
    ClusterDisplay *c = v->canvas;
    ClusterDisplayObject *A = c->getobject(kAlpha), *B = c->getobject(kBeta);
    ASSERT_TRUE(A && B);
    EXPECT_EQ(arrowInk(c, A), 0);
    EXPECT_EQ(arrowInk(c, B), 0);
    // The calls the returns name, in the cache (the database looks each
    // one up when its return comes).
    for (auto [id, thread, sender, receiver] : {std::tuple{101LL, 0x2aLL, 0x11LL, 0x12LL}, {103LL, 0x2bLL, 0x13LL, 0x11LL},
                                                {105LL, 0x2bLL, 0x11LL, 0x11LL}})
        new Pio(new ApdCallMessage(Sp<ApdThread>(thread, APD_THREAD), 1, 0, Sp<ApdObject>(sender, APD_OBJECT),
                                   Sp<ApdObject>(receiver, APD_OBJECT), Sp<ApdFunction>(0xf1, APD_FUNCTION),
                                   Sp<ApdReturnMessage>(), "call", nullptr, id, APD_CALL));
    running();

    // Ant calls Bee: both active, one arrow end each in the direction from
    // Alpha (at the right, 200, 0) to Beta (at the left, -199, 0), and the
    // call's name at Beta.
    exchange();
    waitFor(kitgui::caughtUp);
    EXPECT_EQ(A->active, 1);
    EXPECT_EQ(B->active, 1);
    EXPECT_EQ(A->out_arrows[8], 1);
    EXPECT_EQ(B->in_arrows[8], 1);
    ASSERT_EQ(B->call_names.size(), 1u);
    EXPECT_EQ(B->call_names[0].second, "Bee::sting");
    EXPECT_GT(arrowInk(c, A), 10);
    EXPECT_GT(arrowInk(c, B), 10);
    // Bee's end comes in from the right of its picture: a shaft 24 pixels
    // long, level with the centre, its head on the picture's edge.
    int bx = c->screenX(B) + B->picture_w / 2, by = c->screenY(B);
    EXPECT_TRUE(shaftDrawn(c, bx + 24, by, bx, by)) << "Bee's arrow has no shaft";
    shot("clusterview-call");

    // Into Alpha from a class in no cluster: the into-cluster figure and a
    // call name at Alpha; the call within Alpha is only stacked.
    exchange();
    waitFor(kitgui::caughtUp);
    EXPECT_EQ(A->into_cluster, 1);
    // The figure: an arrow from 24 pixels up and left of the picture's
    // top-left corner to that corner.
    int ax = c->screenX(A) - A->picture_w / 2, ay = c->screenY(A) - A->picture_h / 2;
    EXPECT_TRUE(shaftDrawn(c, ax - 24, ay - 24, ax, ay)) << "the arrow into Alpha has no shaft";
    EXPECT_EQ(A->call_names.size(), 1u);
    EXPECT_EQ(c->call_stack.size(), 3u);

    // The return of thread 2a takes its own call back, though thread 2b's
    // calls lie above it: Beta is bare and no longer active; Alpha keeps
    // the call from outside.
    exchange();
    waitFor(kitgui::caughtUp);
    EXPECT_EQ(c->call_stack.size(), 2u);
    EXPECT_EQ(B->active, 0);
    EXPECT_EQ(B->arrows(), 0);
    EXPECT_TRUE(B->call_names.empty());
    EXPECT_EQ(arrowInk(c, B), 0);
    EXPECT_EQ(A->active, 1);
    EXPECT_EQ(A->out_arrows[8], 0);
    EXPECT_EQ(A->into_cluster, 1);

    // Thread 2b returns twice: nothing is left drawn.
    exchange();
    waitFor(kitgui::caughtUp);
    EXPECT_TRUE(c->call_stack.empty());
    EXPECT_EQ(A->active, 0);
    EXPECT_EQ(A->arrows(), 0);
    EXPECT_EQ(arrowInk(c, A), 0);
    EXPECT_GT(nodePixels(c, A, 0xff0000), 40);
    db_->set_running(false);
}

// A view opened while a thread is stopped two calls deep, Ant -> Bee ->
// Ant: both calls drawn and stacked in the thread's order; a thread the
// user keeps out of the cluster view adds nothing.
TEST_F(ClusterScriptedGui, TheStackIsRebuiltFromTheThreadsStacks)
{
    connect([](FakeEngine &e) {
        e.expect("clusters_list");
        e.send("clusters_listed", kClusters);
        e.expect("list_stack");
        // Each entry: its place on the stack, caller, callee, function, name,
        // thread, depth, message id, no arguments.
        e.send("stack", "5;11;12;f1;Bee::sting;2a;1;101;0;6;12;11;f2;Ant::crawl;2a;2;103;0;0");
    });
    running();
    ApdThread *shown = Sp<ApdThread>(0x2a, APD_THREAD).operator->();
    ApdThread *hidden = Sp<ApdThread>(0x2c, APD_THREAD).operator->();
    ASSERT_TRUE(shown && hidden);
    db_->find_thread(0x2c)->set_clusterview_setting(0);
    ClusterView *v = open();
    ASSERT_NE(v, nullptr);
    ClusterDisplay *c = v->canvas;
    ClusterDisplayObject *A = c->getobject(kAlpha), *B = c->getobject(kBeta);
    ASSERT_TRUE(A && B);
    ASSERT_EQ(c->call_stack.size(), 2u);
    EXPECT_EQ(c->call_stack[0].source, A);
    EXPECT_EQ(c->call_stack[0].destination, B);
    EXPECT_EQ(c->call_stack[1].source, B);
    EXPECT_EQ(c->call_stack[1].destination, A);
    EXPECT_EQ(A->out_arrows[8] + A->in_arrows[0], 2);
    EXPECT_EQ(B->in_arrows[8] + B->out_arrows[0], 2);
    waitFor([&] { return arrowInk(c, A) > 10 && arrowInk(c, B) > 10; });
    EXPECT_GT(arrowInk(c, A), 10);
    EXPECT_GT(arrowInk(c, B), 10);
    shot("clusterview-stack");
    db_->set_running(false);
}

// The engine refuses to remove Alpha: its settings, its message view and
// its node stay, and the fault log says so. Removed on the second try:
// the message view closes, the settings go, the canvas shows Beta alone.
TEST_F(ClusterScriptedGui, ARefusedDeletionKeepsSettingsAndViews)
{
    connect([](FakeEngine &e) {
        e.expect("clusters_list");
        e.send("clusters_listed", kClusters);
        e.expect("cluster_list_classes");
        e.send("cluster_classes_listed", "a1;0");
        e.expect("cluster_remove");
        e.send("error", FakeEngine::lp("MM_InvalidId"));
        e.expect("cluster_remove");
        e.send("cluster_removed", "");
        e.expect("clusters_list");
        e.send("clusters_listed", "c2;Beta;1;0");
    });
    DisplayMgr::register_view(kViewObjectMessages, open_messages);
    next_message_view = kAlpha;
    ASSERT_NE(mgr_->showmsgs(nullptr, 1), nullptr);
    next_message_view = kBeta;
    ASSERT_NE(mgr_->showmsgs(nullptr, 1), nullptr);
    ClusterView *v = open();
    ASSERT_NE(v, nullptr);
    ClusterDisplay *c = v->canvas;
    ClusterDisplayObject *A = c->getobject(kAlpha);
    ASSERT_NE(A, nullptr);

    chooseFromPopup(v, A, 6, 0);
    ASSERT_TRUE(waitFor([&] { return faultLog().find("tried unsuccessfully to remove cluster c1") != std::string::npos; }))
        << faultLog();
    EXPECT_NE(db_->get_cluster(Sp<ApdCluster>(kAlpha, APD_CLUSTER)), nullptr);
    EXPECT_EQ(mgr_->count(kViewObjectMessages), 2);
    EXPECT_EQ(c->nodes.size(), 2u);
    EXPECT_EQ(Sp<ApdClass>(0xa1, APD_CLASS)->cluster().id(), kAlpha);

    chooseFromPopup(v, c->getobject(kAlpha), 6, 0);
    ASSERT_TRUE(waitFor([&] { return c->nodes.size() == 1; }));
    EXPECT_EQ(db_->get_cluster(Sp<ApdCluster>(kAlpha, APD_CLUSTER)), nullptr);
    EXPECT_NE(db_->get_cluster(Sp<ApdCluster>(kBeta, APD_CLUSTER)), nullptr);
    ASSERT_EQ(mgr_->count(kViewObjectMessages), 1);
    long long left = 0;
    mgr_->view(kViewObjectMessages)->cluster_messages(&left);
    EXPECT_EQ(left, kBeta);
    EXPECT_EQ(Sp<ApdClass>(0xa1, APD_CLASS)->cluster().id(), 0);
    DisplayMgr::register_view(kViewObjectMessages, nullptr);
}

}  // namespace
