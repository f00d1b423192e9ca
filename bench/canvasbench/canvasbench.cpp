// Scrolls a canvas (VizoDisplay) showing a 30,000 x 30,000 drawing of
// 10,000 boxes by page and by line, each step through the canvas's key
// move and carried out by the X server before the clock stops, and does
// the same steps on a bare XmDrawingArea that repaints the boxes visible at
// the new offset; prints the median milliseconds per step and the ratio.
#include "celvane/testsupport.h"

#include <navdisplay/vizodisplay.h>
#include <navkit/navkit.h>
#include <views/vnotifier.h>

#include <X11/IntrinsicP.h>
#include <Xm/DrawingA.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const int kCols = 100, kRows = 100, kPitch = 300, kBoxW = 100, kBoxH = 60, kMargin = 20;
const int kViewW = 600, kViewH = 400;
const unsigned long kPixels[3] = {0xcc0000, 0x00aa00, 0x0000dd};

// Calls `box` for every box that meets the drawing's area (x, y, w, h).
void boxesIn(int x, int y, int w, int h, const std::function<void(int bx, int by, int colour)> &box)
{
    int c0 = std::max(0, x / kPitch), c1 = std::min(kCols - 1, (x + w) / kPitch);
    int r0 = std::max(0, y / kPitch), r1 = std::min(kRows - 1, (y + h) / kPitch);
    for (int r = r0; r <= r1; r++)
        for (int c = c0; c <= c1; c++)
            box(c * kPitch + kMargin, r * kPitch + kMargin, (r + c) % 3);
}

class BoxCanvas : public VizoDisplay {
public:
    BoxCanvas(const VFrame &f, VWindow *parent) : VizoDisplay(f, parent, parent)
    {
        for (int i = 0; i < 3; i++)
            brushes[i] = VBrush(VColor(int(kPixels[i] >> 16), int(kPixels[i] >> 8 & 255), int(kPixels[i] & 255)));
        setExtent(kCols * kPitch, kRows * kPitch);
    }
    int drawarea(int x, int y, int w, int h, VDisplay *, VPort *p) override
    {
        boxesIn(x, y, w, h, [&](int bx, int by, int k) {
            p->eraseRect(toWindowX(bx), toWindowY(by), kBoxW, kBoxH, &brushes[k]);
        });
        return 1;
    }
    VBrush brushes[3];
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Runs `steps` steps of `step`, each to the server and back; the median
// milliseconds of one. `prepare` runs untimed before each step (back to the
// top when the next step would pass the end).
double timeSteps(int steps, const std::function<void()> &prepare, const std::function<void(int)> &step)
{
    std::vector<double> ms;
    for (int i = 0; i < steps; i++) {
        prepare();
        XSync(notifier.display(), False);
        notifier.yield();
        auto t0 = Clock::now();
        step(i);
        XSync(notifier.display(), False);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        notifier.yield();
    }
    return median(ms);
}

}  // namespace

int main(int argc, char **argv)
{
    int steps = argc > 1 ? std::max(1, atoi(argv[1])) : 60;
    celvane::test::Xvfb x(1280, 1024);
    setenv("DISPLAY", x.display().c_str(), 1);
    if (!notifier.openDisplay(nullptr, nullptr, "CanvasBench")) {
        fprintf(stderr, "canvasbench: no display\n");
        return 1;
    }
    set_motif_resource(0);
    VAppView host(false);
    host(VFrame(0, 0, kViewW + 20, kViewH + 20), StyleDefault);
    auto *canvas = new BoxCanvas(VFrame(0, 0, kViewW, kViewH), &host);
    host.show();
    for (int i = 0; i < 50; i++)
        notifier.yield();
    XSync(notifier.display(), False);
    notifier.yield();

    Widget area = canvas->widget();
    const int visibleW = area->core.width, visibleH = area->core.height;
    const int page = visibleH - 15, line = 15;

    // The canvas: down by pages, then by lines, through its key moves.
    const int lastTop = kRows * kPitch - visibleH;
    auto canvasWrap = [&](int by) {
        return [&, by] {
            if (canvas->viewY() + by > lastTop)
                canvas->scrollToPoint(0, 0);
        };
    };
    double canvasPage = timeSteps(steps, canvasWrap(page), [&](int) { canvas->vertical_keymove(page); });
    canvas->scrollToPoint(0, 0);
    double canvasLine = timeSteps(steps, canvasWrap(line), [&](int) { canvas->vertical_keymove(line); });

    // The bare drawing area of the same visible size repaints the boxes at
    // each new offset.
    Widget shell = XtVaAppCreateShell("bare", "CanvasBench", topLevelShellWidgetClass, notifier.display(), XmNx,
                                      640, XmNwidth, visibleW, XmNheight, visibleH, NULL);
    Widget bare = XtVaCreateManagedWidget("area", xmDrawingAreaWidgetClass, shell, XmNwidth, visibleW, XmNheight,
                                          visibleH, NULL);
    XtRealizeWidget(shell);
    for (int i = 0; i < 50; i++)
        notifier.yield();
    Display *d = notifier.display();
    Window win = XtWindow(bare);
    GC gc = XCreateGC(d, win, 0, nullptr);
    int offset = 0;
    auto repaint = [&](int by) {
        offset += by;
        XClearArea(d, win, 0, 0, 0, 0, False);
        boxesIn(0, offset, visibleW, visibleH, [&](int bx, int bY, int k) {
            XSetForeground(d, gc, kPixels[k]);
            XFillRectangle(d, win, gc, bx, bY - offset, kBoxW, kBoxH);
        });
    };
    auto bareWrap = [&](int by) {
        return [&, by] {
            if (offset + by > lastTop)
                offset = 0;
        };
    };
    double barePage = timeSteps(steps, bareWrap(page), [&](int) { repaint(page); });
    offset = 0;
    double bareLine = timeSteps(steps, bareWrap(line), [&](int) { repaint(line); });
    XFreeGC(d, gc);

    printf("canvasbench: %d steps each, view %dx%d of a %dx%d drawing of %d boxes\n", steps, visibleW, visibleH,
           kCols * kPitch, kRows * kPitch, kCols * kRows);
    printf("  page: canvas %.3f ms/step, bare drawing area %.3f ms/step, ratio %.2f\n", canvasPage, barePage,
           barePage > 0 ? canvasPage / barePage : 0);
    printf("  line: canvas %.3f ms/step, bare drawing area %.3f ms/step, ratio %.2f\n", canvasLine, bareLine,
           bareLine > 0 ? canvasLine / bareLine : 0);
    return 0;
}
