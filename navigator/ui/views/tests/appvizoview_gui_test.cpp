// The view base on a real display: a test view derived from the base shows
// a canvas of 10,000 boxes, pages through it by key, answers the run states
// (browsers told, selection and parameter lists dropped), clears browsers by
// the remembered object, and goes when the window manager closes it.
#include "kitgui.h"

#include "boxcanvas.h"
#include "stubbrowser.h"

#include <navviews/appvizoview.h>

using namespace kitgui;
using namespace boxcanvas;

namespace {

struct Browser : StubBrowser {
    Browser(std::vector<std::string> &l, std::string n, int k, long long object)
        : log(l), name(std::move(n)), object(object)
    {
        kind = k;
    }
    ~Browser() override { log.push_back("gone " + name); }
    long long dataId() const override { return object * 100; }
    long long objectId() const override { return object; }
    int topLevel() const override { return 1; }
    void run() override { log.push_back("run " + name); }
    void halt() override { log.push_back("halt " + name); }
    std::vector<std::string> &log;
    std::string name;
    long long object;
};

struct Item : CanvasItem {
    long long id;
    explicit Item(long long i) : id(i) {}
    int itemX() const override { return 0; }
    int itemY() const override { return 0; }
    long long itemObjectId() const override { return id; }
};

int exits = 0;
bool gone = false;

class TestView : public AppVizoView {
public:
    TestView() : AppVizoView(nullptr, nullptr, StyleDefault, VFrame(40, 40, 620, 440))
    {
        setTitle("test view");
        canvas = new BoxCanvas(VFrame(10, 10, 600, 400), this, Layout{});
        drawing_area->display = canvas;
    }
    ~TestView() override { gone = true; }
    long exit(VObject *) override { return ++exits, 1; }
    BoxCanvas *canvas;
};

class ViewBase : public KitGui {
protected:
    TestView *open()
    {
        start();
        set_motif_resource(0);
        auto *v = new TestView;
        v->show();
        EXPECT_TRUE(waitFor([&] { return viewable(v->canvas->widget()) && v->canvas->areas > 0; }));
        return v;
    }
};

TEST_F(ViewBase, TheTestViewPagesThroughItsBoxesAndAnswersRunStates)
{
    std::unique_ptr<TestView> v(open());
    std::string first;
    EXPECT_EQ(wrongPoints(*v->canvas, 0, 0, &first), 0) << first;

    // A page down by key on the canvas, through the pointer's window.
    Position px, py;
    XtTranslateCoords(v->canvas->widget(), 100, 100, &px, &py);
    xdo("mousemove " + std::to_string(px) + " " + std::to_string(py));
    ASSERT_TRUE(v->canvas->takeFocus());
    xdo("key Next Next");
    int page = v->canvas->pageStep();
    ASSERT_TRUE(waitFor([&] { return v->canvas->viewY() == 2 * page; }));
    EXPECT_EQ(wrongPoints(*v->canvas, 0, 2 * page, &first), 0) << first;
    shot("appview-paged");

    // Run states with a parameter list and an object's browser open.
    std::vector<std::string> log;
    v->browsers->addtoautocoll(new Browser(log, "params", ManagedBrowser::ParamList, 5));
    v->browsers->addtodbcoll(new Browser(log, "obj5", ManagedBrowser::ObjectData, 5), 5);
    Item selected(5);
    v->drawing_area->selected = &selected;
    EXPECT_EQ(v->halted, 1);
    v->run();
    EXPECT_EQ(v->halted, 0);
    EXPECT_EQ(v->drawing_area->selected, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"gone params", "run obj5"}));
    log.clear();
    v->halt();
    v->completed();
    EXPECT_EQ(v->halted, 1);
    EXPECT_EQ(v->completed_, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"halt obj5"}));
    v->step();
    EXPECT_EQ(v->completed_, 0);
    EXPECT_EQ(v->halted, 1) << "a step leaves the halt as it is";

    // Clearing "the browser": the remembered object first, else the
    // selected one, else nothing.
    VObject none;
    log.clear();
    v->clearbrowser(none);
    EXPECT_TRUE(log.empty()) << "nothing selected, nothing remembered";
    v->browsers->addtodbcoll(new Browser(log, "obj6", ManagedBrowser::ObjectData, 6), 6);
    v->drawing_area->selected = &selected;
    v->drawing_area->browser_object_id = 6;
    v->clearbrowser(none);
    EXPECT_EQ(log, (std::vector<std::string>{"gone obj6"}));
    EXPECT_EQ(v->drawing_area->browser_object_id, -1);
    log.clear();
    v->clearbrowser(none);
    EXPECT_EQ(log, (std::vector<std::string>{"gone obj5"}));
    v->drawing_area->selected = nullptr;
}

TEST_F(ViewBase, ClosingTheFrameCallsExitOnceAndLetsItGo)
{
    exits = 0;
    gone = false;
    TestView *v = open();
    wmClose(v->outer());
    EXPECT_TRUE(waitFor([&] { return gone; }));
    EXPECT_EQ(exits, 1);
}

}  // namespace
