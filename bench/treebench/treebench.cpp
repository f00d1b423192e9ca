// Grows a creation tree on the tree canvas in batches of 100 objects, each
// new object under an earlier one chosen by a fixed pseudo-random sequence,
// each batch placed as it comes, laid out and drawn when the event loop
// turns (as the program's notifications are) and carried out by the X
// server, with the turn after it that handles what the server sent back,
// before the clock stops; prints the median milliseconds per batch
// and of five full fresh layouts and paints at the end, for N objects
// and for 2N (the ratio says how the cost grows). Then the same in the
// creation tree view, whose canvas hears of each object from the data
// model's trigger and gives every node in sight its name window.
// Run by hand: treebench [objects [canvas|all [rounds]]] ("canvas": the
// canvas alone; 3 rounds unless given).
#include "celvane/testsupport.h"

#include "treetable.h"

#include <appdb/appdb.h>
#include <appstate/dbcallbacks.h>
#include <model/apdclass.h>
#include <model/apdobj.h>
#include <navbase/language.h>
#include <navkit/navkit.h>
#include <navrunviews/treedisplay.h>
#include <navrunviews/treeview.h>
#include <views/vnotifier.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

struct Figures {
    double batch_median, batch_max, full_paint;
};

// Adds objects 2 to n in batches of 100, each under an earlier one chosen
// by a fixed pseudo-random sequence (mostly under recent objects, as a
// program builds its parts), then lays out and paints the whole afresh.
template <class Add, class Redraw>
Figures batches_of(TreeDisplay &canvas, int objects, Add add, Redraw redraw)
{
    XSync(notifier.display(), False);
    unsigned long long seed = 12345;
    std::vector<double> batches;
    for (long long id = 2; id <= objects;) {
        auto t0 = Clock::now();
        for (int k = 0; k < 100 && id <= objects; ++k, ++id) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            long long span = std::min<long long>(id - 1, 200);
            long long parent = id - 1 - (long long)((seed >> 33) % (unsigned long long)span);
            add(id, std::max(1ll, parent));
        }
        // The turn of the loop that lays the batch out and draws it, and
        // the turn that handles what the server sent back for it (the
        // exposures of a grown drawing), drawn before the clock stops.
        notifier.yield();
        XSync(notifier.display(), False);
        if (canvas.core().layout_pending()) {
            fprintf(stderr, "treebench: a batch was left unlaid-out\n");
            exit(1);
        }
        notifier.yield();
        XSync(notifier.display(), False);
        batches.push_back(ms_since(t0));
    }
    // One full paint is a single sample of a few milliseconds: the median
    // of five, each carried out by the server before the next.
    std::vector<double> fulls;
    for (int i = 0; i < 5; ++i) {
        auto t0 = Clock::now();
        redraw();
        XSync(notifier.display(), False);
        fulls.push_back(ms_since(t0));
        notifier.yield();
    }
    std::sort(fulls.begin(), fulls.end());
    std::sort(batches.begin(), batches.end());
    return {batches[batches.size() / 2], batches.back(), fulls[fulls.size() / 2]};
}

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
    Figures f = batches_of(
        *canvas, objects,
        [&](long long id, long long parent) {
            src.add(id, parent);
            canvas->addobj_later(id);
        },
        [&] { canvas->redraw(0); });
    delete canvas;
    return f;
}

// The same run through the creation tree view on the data model: each new
// object's record enters the cache under its parent and the trigger of a
// creation reaches the view's canvas.
Figures grow_view(int objects)
{
    ApplicationDatabase::CreateApplicationDatabase("treebench", 0, 0, 2000, 0);
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    new Pio(new ApdClass("Node", 0, 0, 1, 0, ApdClass::kNoDefn, 0xc1, 0));
    auto make = [db](long long id, long long parent) {
        auto *rec = new ApdObject(Sp<ApdClass>(0xc1, APD_CLASS), ("n" + std::to_string(id)).c_str(), int(id), 1, 1,
                                  0, Sp<ApdObject>(parent, APD_OBJECT), Sp<ApdObject>(parent, APD_OBJECT), nullptr,
                                  nullptr, id, APD_OBJECT);
        ApdObjects one(1);
        one.initialise(rec, 0);
        db->AddToParentsChildren(one.object(0));
        db->callbacks().FireTrigger(kTrigObjectsCreated, &one);
    };
    db->set_global_object_id(1);
    set_motif_resource(1);
    auto *view = new TreeView(nullptr, nullptr, nullptr, 0, 0);
    view->move(0, 0, 820, 620);
    for (int i = 0; i < 50; i++)
        notifier.yield();
    make(1, 0);
    Figures f = batches_of(*view->canvas, objects, make, [&] { view->canvas->redraw(0); });
    delete view;
    notifier.yield();
    ApplicationDatabase::DestroyApplicationDatabase();
    return f;
}

void report(const char *what, int objects, const Figures &a, const Figures &b)
{
    printf("treebench: %s grown by batches of 100 objects, each batch laid out and drawn once\n", what);
    printf("  %6d objects: batch median %.1f ms (worst %.1f), full layout and paint %.1f ms\n", objects,
           a.batch_median, a.batch_max, a.full_paint);
    printf("  %6d objects: batch median %.1f ms (worst %.1f), full layout and paint %.1f ms\n", 2 * objects,
           b.batch_median, b.batch_max, b.full_paint);
    printf("  ratio %d/%d: batch %.2f, full paint %.2f\n", 2 * objects, objects,
           a.batch_median > 0 ? b.batch_median / a.batch_median : 0, a.full_paint > 0 ? b.full_paint / a.full_paint : 0);
}

Figures median_of(std::vector<Figures> v)
{
    Figures m;
    auto mid = [&](double Figures::*f) {
        std::sort(v.begin(), v.end(), [f](const Figures &x, const Figures &y) { return x.*f < y.*f; });
        m.*f = v[v.size() / 2].*f;
    };
    mid(&Figures::batch_median);
    mid(&Figures::batch_max);
    mid(&Figures::full_paint);
    return m;
}

// A warm-up growth that is not counted, then rounds that each grow N and
// then 2N objects: each figure is the median over the rounds, so a spell
// of load on the machine moves one round rather than the ratio.
template <class Grow>
std::pair<Figures, Figures> rounds_of(const char *what, int objects, int rounds, Grow grow_one)
{
    grow_one(std::max(200, objects / 10));
    std::vector<Figures> n, n2;
    for (int r = 0; r < rounds; ++r) {
        n.push_back(grow_one(objects));
        n2.push_back(grow_one(2 * objects));
    }
    std::pair<Figures, Figures> m{median_of(n), median_of(n2)};
    report(what, objects, m.first, m.second);
    return m;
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
    const int rounds = argc > 3 ? std::max(1, atoi(argv[3])) : 3;
    printf("treebench: medians over %d rounds\n", rounds);
    const Figures a = rounds_of("creation tree canvas", objects, rounds, [&](int n) { return grow(host, n); }).first;
    host.hide();
    // The canvas alone (as for counting instructions under callgrind).
    if (argc > 2 && std::string(argv[2]) == "canvas")
        return 0;
    // The view reads its menus and texts: a private profile and the
    // installed resources.
    celvane::test::TempDir home;
    setenv("HOME", home.path().c_str(), 1);
    kit_set_profile(home.write("ruduvoz.ini", "").c_str());
    CreateCurrentLanguage("en", (celvane::test::buildBase() + "/host/resource/").c_str(), 0);
    navkit_install();
    const Figures c = rounds_of("creation tree view", objects, rounds, grow_view).first;
    printf("  view/canvas at %d objects: batch %.2f, full paint %.2f\n", objects,
           a.batch_median > 0 ? c.batch_median / a.batch_median : 0, a.full_paint > 0 ? c.full_paint / a.full_paint : 0);
    return 0;
}
