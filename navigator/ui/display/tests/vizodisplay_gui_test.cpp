// The drawing canvas on a real display: a drawing of 10,000 boxes over
// 30,000 x 30,000 pixels painted, exposed and scrolled by line, by page,
// by the scroll bar and by keys, and a drawing 100,000 pixels high (far
// past what X positions hold) scrolled to its end. Each check reads the
// screen and compares it with where the layout puts the boxes.
#include "kitgui.h"

#include "boxcanvas.h"

#include <appdb/appdb.h>
#include <model/apdclass.h>
#include <model/apdmsg.h>
#include <navdisplay/vizodisplay.h>
#include <views/vcollect.h>
#include <views/vprint.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <Xm/ScrollBar.h>

#include <climits>

using namespace kitgui;
using namespace boxcanvas;

namespace {

class CanvasGui : public KitGui {
protected:
    void open(const Layout &l)
    {
        start();
        set_motif_resource(0);
        host = std::make_unique<VAppView>(false);
        host->operator()(VFrame(40, 40, 620, 440), StyleCaption | StyleSizable);
        host->setTitle("canvas");
        canvas = new BoxCanvas(VFrame(10, 10, 600, 400), host.get(), l);
        host->show();
        ASSERT_TRUE(waitFor([&] { return viewable(canvas->widget()) && canvas->areas > 0; }));
        waitFor(caughtUp);
    }
    void TearDown() override
    {
        host.reset();   // deletes the canvas with its children
        KitGui::TearDown();
    }
    Widget area() const { return canvas->widget(); }
    // A click of the pointer at (x, y) of a widget, as the user's.
    void clickAt(Widget w, int x, int y)
    {
        Position rx, ry;
        XtTranslateCoords(w, Position(x), Position(y), &rx, &ry);
        EXPECT_EQ(xdo("mousemove " + std::to_string(rx) + " " + std::to_string(ry) + " click 1"), 0);
    }
    int barValue(Widget bar)
    {
        int v, s, i, p;
        XmScrollBarGetValues(bar, &v, &s, &i, &p);
        return v;
    }
    Widget vbar() { return XtNameToWidget(XtParent(area()), "verticalScrollBar"); }
    Widget hbar() { return XtNameToWidget(XtParent(area()), "horizontalScrollBar"); }
    int shown(int x, int y) { return boxcanvas::shown(area(), x, y); }
    // Every sampled point of the visible part shows what the layout puts
    // at the drawing's point under it, for a view at (vx, vy).
    void expectView(int vx, int vy, const std::string &what)
    {
        std::string first;
        EXPECT_EQ(wrongPoints(*canvas, vx, vy, &first), 0) << what << ": first " << first;
    }
    std::unique_ptr<VAppView> host;
    BoxCanvas *canvas = nullptr;
};

TEST_F(CanvasGui, TenThousandBoxesPaintExposeAndScrollByLinePageAndKey)
{
    open(Layout{});
    expectView(0, 0, "first paint");
    EXPECT_EQ(canvas->painted_width, int(area()->core.width));

    // Exposed again (as when a window on top goes): the part exposed
    // painted from the drawing, not from what was there, and nothing
    // painted outside it (what is there was not lost).
    XFillRectangle(notifier.display(), XtWindow(area()), DefaultGC(notifier.display(), 0), 0, 0, 400, 300);
    XClearArea(notifier.display(), XtWindow(area()), 50, 40, 300, 200, True);
    ASSERT_TRUE(waitFor([&] { return shown(70, 60) == 0; })) << "the box at (20, 20) drawn again";
    EXPECT_EQ(shown(110, 75), 0);
    EXPECT_EQ(shown(130, 60), -1) << "the gap after it";
    EXPECT_EQ(shown(30, 30), -1) << "the box drawn outside the part exposed";
    int painted = canvas->areas;
    XClearArea(notifier.display(), XtWindow(area()), 0, 0, 0, 0, True);
    ASSERT_TRUE(waitFor([&] { return canvas->areas > painted; }));
    expectView(0, 0, "the whole window exposed");

    // A line down, then a page down, through the bar as the user's arrow
    // and trough clicks do.
    Widget v = vbar();
    int val, slider, inc, page;
    XmScrollBarGetValues(v, &val, &slider, &inc, &page);
    EXPECT_EQ(slider, int(area()->core.height));
    clickAt(v, 8, v->core.height - 8);   // the arrow at the bottom
    ASSERT_TRUE(waitFor([&] { return barValue(v) == inc; }));
    expectView(0, inc, "a line down");
    clickAt(v, 8, v->core.height - 40);   // the trough under the slider
    ASSERT_TRUE(waitFor([&] { return barValue(v) == inc + page; }));
    expectView(0, inc + page, "a page down");

    // Keys on the canvas: right by 10 twice, up by 15.
    ASSERT_TRUE(canvas->takeFocus());
    xdo("key Right Right Up Shift_L Control_L");
    ASSERT_TRUE(waitFor([&] { return canvas->shiftCtrl.size() == 2; }));
    EXPECT_EQ(canvas->shiftCtrl, (std::vector<int>{VWindow::KeyShift, VWindow::KeyControl}));
    EXPECT_EQ(barValue(hbar()), 20);
    EXPECT_EQ(barValue(v), inc + page - 15);
    expectView(20, inc + page - 15, "after key moves");

    // Far away, where the boxes' positions no longer fit in 16 bits.
    canvas->scrollToPoint(25013, 28777);
    expectView(25013, 28777, "far scroll");
    shot("canvas-scrolled");
    // And back a step at a time by key past the start.
    canvas->scrollToPoint(5, 10);
    canvas->vertical_keymove(-15);
    canvas->horizontal_keymove(-10);
    EXPECT_EQ(barValue(v), 0);
    EXPECT_EQ(barValue(hbar()), 0);
    expectView(0, 0, "back at the start");
}

TEST_F(CanvasGui, ADrawing100000PixelsHighScrollsToItsEnd)
{
    Layout tall;
    tall.cols = 3, tall.rows = 334;   // 100,200 pixels
    open(tall);
    // The extent rule meets an object near the end.
    struct : CanvasItem {
        int itemX() const override { return 120; }
        int itemY() const override { return 99900; }
    } last;
    canvas->set_scrollbar_sizes(&last, 0, 0);
    const int height = canvas->extentHeight();
    ASSERT_GT(height, 100000);
    EXPECT_EQ(canvas->size_warned, 1);

    // To the end by the End key on the canvas.
    Widget v = vbar();
    // Without a window manager the keys go where the pointer is.
    Position px, py;
    XtTranslateCoords(area(), 100, 100, &px, &py);
    xdo("mousemove " + std::to_string(px) + " " + std::to_string(py));
    ASSERT_TRUE(canvas->takeFocus());
    xdo("key End");
    int h = area()->core.height;
    ASSERT_TRUE(waitFor([&] { return barValue(v) == height - h; }));
    expectView(0, height - h, "at the end");
    // The last row's boxes are there, at window rows X could never place
    // them at directly.
    int lastRow = (tall.rows - 1) * tall.pitch + tall.margin;
    EXPECT_EQ(shown(30, lastRow - (height - h) + 5), (tall.rows - 1) % 3);
    shot("canvas-tall-end");

    // Smooth scrolling back to an object near the top walks there.
    struct : CanvasItem {
        int itemX() const override { return 50; }
        int itemY() const override { return 300; }
    } top;
    canvas->set_scroll_method(VizoDisplay::ScrollSmooth);
    canvas->set_scroll_amount(20000);
    int before = canvas->areas;
    canvas->shiftdisplay(&top);
    EXPECT_GE(canvas->areas - before, 5) << "each step painted";
    int target = barValue(v);
    EXPECT_LE(target, 300);
    expectView(0, target, "after the smooth walk");
}

// A live and a replay view's canvases against the application database's
// trigger registry: the classes whose tracing changed reach both, a return
// of the run only the live one, a replayed return only the replay one; a
// canvas deleted hears nothing more.
struct OwnerView : VAppView, CanvasOwner {
    explicit OwnerView(bool r) : VAppView(false), replay(r) {}
    bool replayView() const override { return replay; }
    bool replay;
};

struct HearingCanvas : VizoDisplay {
    HearingCanvas(VWindow *owner, std::vector<std::string> &l, const char *n)
        : VizoDisplay(VFrame(0, 0, 200, 100), owner, owner), log(l), name(n)
    {
    }
    void set_class_flags(const char *cls, int included) override
    {
        log.push_back(name + " class " + cls + "=" + std::to_string(included));
    }
    void retmsg(Sp<ApdReturnMessage> ret) override { log.push_back(name + " return " + std::to_string(ret.id())); }
    std::vector<std::string> &log;
    std::string name;
};

TEST_F(CanvasGui, CanvasesHearTracedClassesAndTheReturnsOfTheirKindOfView)
{
    start();
    set_motif_resource(0);
    ApplicationDatabase db("canvas", 0, 0, 2000, 0);
    std::vector<std::string> log;
    OwnerView liveView(false), replayView(true);
    liveView(VFrame(10, 10, 220, 120), StyleCaption);
    replayView(VFrame(260, 10, 220, 120), StyleCaption);
    auto *live = new HearingCanvas(&liveView, log, "live");
    auto *replay = new HearingCanvas(&replayView, log, "replay");
    EXPECT_EQ(live->returnTrigger(), kTrigReturnMessages);
    EXPECT_EQ(replay->returnTrigger(), kTrigReplayReturnMessages);

    new Pio(new ApdClass("Shape", 0, 1, 1, 0, 0, 0xc1, 0));
    new Pio(new ApdClass("Circle", 0, 1, 0, 0, 0, 0xc2, 0));
    ApdClasses classes(2);
    classes.set(Sp<ApdClass>(0xc1, APD_CLASS), 0);
    classes.set(Sp<ApdClass>(0xc2, APD_CLASS), 1);
    db.callbacks().FireTrigger(kTrigClassInclusion, &classes, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"live class Shape=1", "live class Circle=0", "replay class Shape=1",
                                             "replay class Circle=0"}));

    VOrdCollect returns;
    returns.add(new ApdReturnMessage(Sp<ApdThread>(0x2a, APD_THREAD), 3, Sp<ApdCallMessage>(0x201, APD_CALL),
                                     nullptr, 0x301));
    log.clear();
    db.callbacks().FireTrigger(kTrigReturnMessages, &returns);
    db.callbacks().FireTrigger(kTrigReplayReturnMessages, &returns);
    EXPECT_EQ(log, (std::vector<std::string>{"live return 769", "replay return 769"}));

    // Gone canvases are not called.
    delete live;
    delete replay;
    log.clear();
    db.callbacks().FireTrigger(kTrigClassInclusion, &classes, 2);
    db.callbacks().FireTrigger(kTrigReturnMessages, &returns);
    db.callbacks().FireTrigger(kTrigReplayReturnMessages, &returns);
    EXPECT_TRUE(log.empty());
    returns.freeContents();
}

// A band dragged past the canvas's right edge comes back inside it, the
// pointer being well inside the screen.
TEST_F(CanvasGui, ARubberBandIsKeptInsideTheCanvas)
{
    open(Layout{});
    Position px, py;
    XtTranslateCoords(area(), 100, 100, &px, &py);
    xdo("mousemove " + std::to_string(px) + " " + std::to_string(py));
    ASSERT_TRUE(waitFor([&] {
        int x, y;
        notifier.getCursorPos(&x, &y);
        return x == px && y == py;
    }));
    int w = area()->core.width;
    VRectangle band(w - 30, 20, 80, 40);
    canvas->rubber_band_moved(&band, 0);
    EXPECT_EQ(std::vector<int>({band.x, band.y, band.w, band.h}), std::vector<int>({w - 80, 20, 130, 40}));
}

}  // namespace
