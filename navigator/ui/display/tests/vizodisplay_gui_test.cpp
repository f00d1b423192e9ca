// The drawing canvas on a real display: a drawing of 10,000 boxes over
// 30,000 x 30,000 pixels painted, exposed and scrolled by line, by page,
// by the scroll bar and by keys, and a drawing 100,000 pixels high (far
// past what X positions hold) scrolled to its end. Each check reads the
// screen and compares it with where the layout puts the boxes.
#include "kitgui.h"

#include "boxcanvas.h"

#include <navdisplay/vizodisplay.h>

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
        settle(100);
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

    // Exposed again (as when a window on top goes): painted from the
    // drawing, not from what was there.
    XFillRectangle(notifier.display(), XtWindow(area()), DefaultGC(notifier.display(), 0), 0, 0, 400, 300);
    XClearArea(notifier.display(), XtWindow(area()), 50, 40, 300, 200, True);
    ASSERT_TRUE(waitFor([&] { return shown(70, 60) == 0; })) << "the box at (20, 20) drawn again";
    EXPECT_EQ(shown(30, 30), 0);
    EXPECT_EQ(shown(130, 30), -1) << "the gap after it";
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

}  // namespace
