// Class View canvas benchmark: the hierarchy benchmark's project shape (the
// classes in five layers, one in ten deriving from two classes of the layer
// above) at 10,000 and 20,000 classes. Printed: creation to first full
// paint, the median partial redraw after a one-page scroll, the ratio of
// the two first paints (the layout should stay near linear), and the time
// the lines' routing takes against the layout's on the same lattice.
#include "celvane/testsupport.h"

#include <navclasses/classdisplay.h>
#include <navclasses/edgeroute.h>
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

// Ids start at 1 while names start at C0. `classes` must be at least 5, or the width is zero and
// the divisions below fail.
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
            // The first base is the class at the same position one layer up. With 10,000 classes
            // the width is 2000, so C2010 (layer 1, position 10) derives from C10, and from C11 as
            // its second base. The modulo keeps the second base inside the layer above.
            c.bases.push_back("C" + std::to_string(above + pos));
            if (pos % 10 == 0)
                c.bases.push_back("C" + std::to_string(above + (pos + 1) % width));
        }
        out.push_back(c);
    }
    return out;
}

// Counts the paints so that run() can tell when the first one has happened.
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

// Handles events until `done` holds, or for about 60 seconds, after which it returns all the same.
// The XSync comes before the yield so that events caused by earlier requests have arrived when the
// notifier looks for them.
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
    // Work still queued for the server is finished here, so that it isn't charged to the first
    // paint.
    XSync(notifier.display(), False);
    auto t0 = Clock::now();
    auto *canvas = new Counted(VFrame(0, 0, 600, 400), &host, input, "ClassView");
    canvas->show();
    settle([&] { return canvas->areas > 0; });
    // Without this round trip the clock would stop with drawing requests still waiting in the
    // queue.
    XSync(notifier.display(), False);
    double first = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();

    // A page is 15 pixels short of the visible height, so successive views overlap: a height of
    // 400 gives steps of 385.
    int page = std::max(1, int(canvas->widget()->core.height) - 15);
    std::vector<double> ms;
    for (int i = 0; i < steps; ++i) {
        // Goes back to the top, untimed, unless a whole page remains below the next view. With a
        // page of 385 and an extent of 2000, the view at 1155 still steps to 1540, and from there
        // it returns to 0.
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
    // The median is the upper middle value, the 21st of 40. The extent has to be read before the
    // canvas is deleted.
    Figures f{first, ms.empty() ? 0 : ms[ms.size() / 2], canvas->extentHeight()};
    delete canvas;
    return f;
}

// The lattice laid out, then its lines routed round the boxes: the best of
// `rounds` of each, in milliseconds.
std::pair<double, double> layout_and_routing(int classes, int rounds)
{
    std::vector<LatticeClass> input = project(classes);
    double layout = 1e30, routing = 1e30;
    for (int i = 0; i < rounds; ++i) {
        // Each round starts from a fresh lattice, with a fixed 7 pixels per character in place of
        // a font, so "C12345" measures 42.
        ClassLattice l([](const std::string &t) { return int(7 * t.size()); }, ClassBoxSizes{20, 14, 10, 25},
                       LatticeTuning{});
        l.scan_class_hierarchy(input, false);
        auto t0 = Clock::now();
        l.lattice_layout();
        auto t1 = Clock::now();
        // Routing goes round the placed boxes, so it has to follow the layout.
        std::vector<ClassEdge> edges = EdgeRouter(l).route_all();
        auto t2 = Clock::now();
        layout = std::min(layout, std::chrono::duration<double, std::milli>(t1 - t0).count());
        routing = std::min(routing, std::chrono::duration<double, std::milli>(t2 - t1).count());
        if (edges.empty())
            return {0, 0};
    }
    return {layout, routing};
}

}  // namespace

int main(int argc, char **argv)
{
    int steps = argc > 1 ? std::max(1, atoi(argv[1])) : 40;
    celvane::test::Xvfb x(1280, 1024);
    // Must be set before openDisplay, which is given no display name and so takes it from the
    // environment.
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
    // Twice the classes should take about twice the time, so a figure near 2 means linear growth.
    printf("  first paint 20,000 / 10,000: %.2f\n",
           small.first_paint_ms > 0 ? large.first_paint_ms / small.first_paint_ms : 0);
    for (int classes : {10000, 20000}) {
        auto [layout, routing] = layout_and_routing(classes, 5);
        printf("  %d classes: layout %.1f ms, routing the lines %.1f ms, routing / layout %.2f\n", classes, layout,
               routing, layout > 0 ? routing / layout : 0);
    }
    return 0;
}
