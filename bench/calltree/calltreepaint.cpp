// The call-tree window's canvas on one private Xvfb: the call tree of main
// in the generated programs of 5,000 and 10,000 functions (program.h),
// from the root's node through "show calls" at all levels, layout and
// sizing to the first full paint of the visible part. Prints the median of
// three runs per size and their ratio; the goal is 5,000 under 2 s and
// 10,000 within 2.5 times those 2 s. Run by hand: host/bench/calltreepaint
#include "program.h"

#include "celvane/testsupport.h"

#include <navcalltree/calltreedisplay.h>
#include <navkit/navkit.h>
#include <views/vnotifier.h>

#include <X11/IntrinsicP.h>

#include <chrono>
#include <cstdio>
#include <functional>

namespace {

using Clock = std::chrono::steady_clock;

class Counted : public CallTreeDisplay {
public:
    using CallTreeDisplay::CallTreeDisplay;
    int drawarea(int x, int y, int w, int h, VDisplay *printer, VPort *port) override
    {
        ++areas;
        return CallTreeDisplay::drawarea(x, y, w, h, printer, port);
    }
    int areas = 0;
};

void settle(const std::function<bool()> &done)
{
    auto end = Clock::now() + std::chrono::seconds(120);
    while (!done() && Clock::now() < end) {
        XSync(notifier.display(), False);
        notifier.yield();
    }
}

struct Figures {
    double seconds;
    size_t nodes;
    int extent_h;
};

Figures first_paint(VAppView &host, int n)
{
    Program p(n);
    XSync(notifier.display(), False);
    auto t0 = Clock::now();
    auto *c = new Counted(VFrame(0, 0, 800, 600), &host, nullptr, nullptr);
    c->set_source(&p);
    c->settings.ShowCallsAll = 1;
    c->set_up_font();
    c->VWindow::show();
    c->set_root(p.fn(p.main_id()));
    c->manageselected(c->getobject(p.main_id()));
    c->areas = 0;
    c->show_calls(0);
    settle([&] { return c->areas > 0; });
    XSync(notifier.display(), False);
    Figures f{std::chrono::duration<double>(Clock::now() - t0).count(), c->node_list().size(), c->extentHeight()};
    delete c;
    return f;
}

Figures median(VAppView &host, int n)
{
    std::vector<Figures> runs;
    for (int i = 0; i < 3; ++i)
        runs.push_back(first_paint(host, n));
    std::sort(runs.begin(), runs.end(), [](const Figures &a, const Figures &b) { return a.seconds < b.seconds; });
    return runs[1];
}

}  // namespace

int main()
{
    celvane::test::Xvfb x(1280, 1024);
    setenv("DISPLAY", x.display().c_str(), 1);
    if (!notifier.openDisplay(nullptr, nullptr, "CallTreePaint")) {
        fprintf(stderr, "calltreepaint: no display\n");
        return 1;
    }
    set_motif_resource(0);
    VAppView host(false);
    host(VFrame(0, 0, 820, 620), StyleDefault);
    host.show();
    for (int i = 0; i < 50; i++)
        notifier.yield();
    Figures small = median(host, 5000), large = median(host, 10000);
    printf("calltreepaint: show calls of main at all levels to the first paint, median of 3\n");
    printf("  5,000 functions: %.3f s (%zu nodes, drawing %d high)\n", small.seconds, small.nodes, small.extent_h);
    printf("  10,000 functions: %.3f s (%zu nodes, drawing %d high)\n", large.seconds, large.nodes, large.extent_h);
    printf("  10,000 / 5,000: %.2f (goal: 5,000 under 2 s, 10,000 under 2.5 x 2 s)\n",
           small.seconds > 0 ? large.seconds / small.seconds : 0);
    return small.seconds < 2.0 && large.seconds < 5.0 ? 0 : 1;
}
