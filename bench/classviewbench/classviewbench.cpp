// Class View canvas benchmark: the hierarchy benchmark's project shape (the
// classes in five layers, one in ten deriving from two classes of the layer
// above) at 10,000 and 20,000 classes. Printed: creation to first full
// paint, the median partial redraw after a one-page scroll, and the ratio
// of the two first paints (the layout should stay near linear).
#include "celvane/testsupport.h"

#include <navclasses/classdisplay.h>
#include <navkit/navkit.h>
#include <views/vnotifier.h>

#include <X11/IntrinsicP.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::vector<LatticeClass> project(int classes)
{
    const int layers = 5, width = classes / layers;
    std::vector<LatticeClass> out;
    for (int i = 0; i < classes; ++i) {
        int layer = i / width, pos = i % width;
        LatticeClass c;
        c.name = "C" + std::to_string(i);
        c.level = layer;
        c.id = i + 1;
        if (layer > 0) {
            int above = (layer - 1) * width;
            c.bases.push_back("C" + std::to_string(above + pos));
            if (pos % 10 == 0)
                c.bases.push_back("C" + std::to_string(above + (pos + 1) % width));
        }
        out.push_back(c);
    }
    return out;
}

class Counted : public ClassDisplay {
public:
    using ClassDisplay::ClassDisplay;
    int drawarea(int x, int y, int w, int h, VDisplay *printer, VPort *port) override
    {
        ++areas;
        return ClassDisplay::drawarea(x, y, w, h, printer, port);
    }
    int areas = 0;
};

void settle(const std::function<bool()> &done)
{
    auto end = Clock::now() + std::chrono::seconds(60);
    while (!done() && Clock::now() < end) {
        XSync(notifier.display(), False);
        notifier.yield();
    }
}

struct Figures {
    double first_paint_ms, scroll_ms;
    int extent_h;
};

Figures run(VAppView &host, int classes, int steps)
{
    std::vector<LatticeClass> input = project(classes);
    XSync(notifier.display(), False);
    auto t0 = Clock::now();
    auto *canvas = new Counted(VFrame(0, 0, 600, 400), &host, input, "ClassView");
    canvas->show();
    settle([&] { return canvas->areas > 0; });
    XSync(notifier.display(), False);
    double first = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();

    int page = std::max(1, int(canvas->widget()->core.height) - 15);
    std::vector<double> ms;
    for (int i = 0; i < steps; ++i) {
        if (canvas->viewY() + 2 * page > canvas->extentHeight())
            canvas->scrollToPoint(0, 0);
        XSync(notifier.display(), False);
        notifier.yield();
        auto s0 = Clock::now();
        canvas->vertical_keymove(page);
        XSync(notifier.display(), False);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - s0).count());
    }
    std::sort(ms.begin(), ms.end());
    Figures f{first, ms.empty() ? 0 : ms[ms.size() / 2], canvas->extentHeight()};
    delete canvas;
    return f;
}

}  // namespace

int main(int argc, char **argv)
{
    int steps = argc > 1 ? std::max(1, atoi(argv[1])) : 40;
    celvane::test::Xvfb x(1280, 1024);
    setenv("DISPLAY", x.display().c_str(), 1);
    if (!notifier.openDisplay(nullptr, nullptr, "ClassViewBench")) {
        fprintf(stderr, "classviewbench: no display\n");
        return 1;
    }
    set_motif_resource(0);
    VAppView host(false);
    host(VFrame(0, 0, 620, 420), StyleDefault);
    host.show();
    for (int i = 0; i < 50; i++)
        notifier.yield();
    Figures small = run(host, 10000, steps);
    Figures large = run(host, 20000, steps);
    printf("classviewbench: %d one-page scrolls each\n", steps);
    printf("  10,000 classes: first paint %.1f ms, partial redraw after a page %.3f ms (drawing %d high)\n",
           small.first_paint_ms, small.scroll_ms, small.extent_h);
    printf("  20,000 classes: first paint %.1f ms, partial redraw after a page %.3f ms (drawing %d high)\n",
           large.first_paint_ms, large.scroll_ms, large.extent_h);
    printf("  first paint 20,000 / 10,000: %.2f\n",
           small.first_paint_ms > 0 ? large.first_paint_ms / small.first_paint_ms : 0);
    return 0;
}
