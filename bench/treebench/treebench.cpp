// Grows a creation tree on the tree canvas in batches of 100 objects, each
// new object under an earlier one chosen by a fixed pseudo-random sequence,
// every object laid out and drawn as it comes and carried out by the X
// server before the clock stops; prints the median milliseconds per batch
// and the time of a full fresh layout and paint at the end, for N objects
// and for 2N (the ratio says how the cost grows).
#include "celvane/testsupport.h"

#include "treetable.h"

#include <navkit/navkit.h>
#include <navviews/treedisplay.h>
#include <views/vnotifier.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

struct Figures {
    double batch_median, batch_max, full_paint;
};

Figures grow(VAppView &host, int objects)
{
    treetable::TableSource src = treetable::table({{1, 0}});
    TreeDisplaySettings s;
    s.window_width = 800;
    auto *canvas = new TreeDisplay(VFrame(0, 0, 800, 600), &host, &src, s);
    host.show();
    for (int i = 0; i < 50; i++)
        notifier.yield();
    canvas->create_display();
    XSync(notifier.display(), False);
    unsigned long long seed = 12345;
    std::vector<double> batches;
    for (long long id = 2; id <= objects;) {
        auto t0 = Clock::now();
        for (int k = 0; k < 100 && id <= objects; ++k, ++id) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            // Mostly under recent objects, as a program builds its parts.
            long long span = std::min<long long>(id - 1, 200);
            long long parent = id - 1 - (long long)((seed >> 33) % (unsigned long long)span);
            src.add(id, std::max(1ll, parent));
            canvas->addobj(id);
        }
        XSync(notifier.display(), False);
        batches.push_back(ms_since(t0));
        notifier.yield();
    }
    auto t0 = Clock::now();
    canvas->redraw(0);
    XSync(notifier.display(), False);
    double full = ms_since(t0);
    std::vector<double> sorted = batches;
    std::sort(sorted.begin(), sorted.end());
    delete canvas;
    return {sorted[sorted.size() / 2], sorted.back(), full};
}

}  // namespace

int main(int argc, char **argv)
{
    int objects = argc > 1 ? std::max(200, atoi(argv[1])) : 10000;
    celvane::test::Xvfb x(1280, 1024);
    setenv("DISPLAY", x.display().c_str(), 1);
    if (!notifier.openDisplay(nullptr, nullptr, "TreeBench")) {
        fprintf(stderr, "treebench: no display\n");
        return 1;
    }
    set_motif_resource(0);
    VAppView host(false);
    host(VFrame(0, 0, 820, 620), StyleDefault);
    Figures a = grow(host, objects);
    Figures b = grow(host, 2 * objects);
    printf("treebench: creation tree grown by batches of 100 objects, each laid out and drawn as it comes\n");
    printf("  %6d objects: batch median %.1f ms (worst %.1f), full layout and paint %.1f ms\n", objects,
           a.batch_median, a.batch_max, a.full_paint);
    printf("  %6d objects: batch median %.1f ms (worst %.1f), full layout and paint %.1f ms\n", 2 * objects,
           b.batch_median, b.batch_max, b.full_paint);
    printf("  ratio %d/%d: batch %.2f, full paint %.2f\n", 2 * objects, objects,
           a.batch_median > 0 ? b.batch_median / a.batch_median : 0, a.full_paint > 0 ? b.full_paint / a.full_paint : 0);
    return 0;
}
