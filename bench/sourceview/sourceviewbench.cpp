// The source view on a file of N lines (100,000 by default, some with
// tabs, some long): the time to open it in a file view (read, tabs
// expanded, lines listed behind their marker columns, window shown) and
// the time of a page step down and up (the top row moved by the rows in
// view, as the scroll bar's page area moves it), against a bare XmList that gets
// the same lines (read with the same rule, added in one call) and the same
// page steps in the same run on the same Xvfb. Prints each round and the
// medians.
#include "celvane/testsupport.h"

#include <navsource/sourceview.h>
#include <navsource/viewfile.h>
#include <navkit/navkit.h>
#include <views/vdialog.h>
#include <views/vnotifier.h>

#include <Xm/List.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void flush()
{
    XSync(notifier.display(), False);
    while (notifier.yield()) {
    }
    XSync(notifier.display(), False);
}

// One page step: the top position moved by the rows in view, as the
// scroll bar's page area moves it.
void page(Widget list, bool down)
{
    int top = 0, visible = 0;
    XtVaGetValues(list, XmNtopItemPosition, &top, XmNvisibleItemCount, &visible, nullptr);
    int to = down ? top + visible : top - visible;
    XmListSetPos(list, to < 1 ? 1 : to);
}

int top_of(Widget list)
{
    int top = 0;
    XtVaGetValues(list, XmNtopItemPosition, &top, nullptr);
    return top;
}

}  // namespace

int main(int argc, char **argv)
{
    int lines = argc > 1 ? atoi(argv[1]) : 100000;
    int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    celvane::test::TempDir home;
    celvane::test::Xvfb x(1280, 1024);
    setenv("DISPLAY", x.display().c_str(), 1);
    setenv("HOME", home.path().c_str(), 1);
    kit_set_profile(home.write("ruduvoz.ini", "FileView:x = 0\nFileView:y = 0\nFileView:w = 600\nFileView:h = 700\n").c_str());
    if (!notifier.openDisplay(nullptr, nullptr, "SourceViewBench")) {
        fprintf(stderr, "sourceviewbench: no display\n");
        return 1;
    }
    navkit_install();
    std::string text;
    for (int i = 1; i <= lines; i++) {
        if (i % 10 == 0)
            text += "\tif (value_" + std::to_string(i) + " > limit)\t// checked\n";
        else if (i % 997 == 0)
            text += std::string(1500, 'x') + "\n";
        else
            text += "    int value_" + std::to_string(i) + " = compute(" + std::to_string(i * 7919 % 100000) + ");\n";
    }
    std::string path = home.write("big.cc", text);

    std::vector<double> openNav, openBare, stepNav, stepBare, openRatio, stepRatio;
    for (int round = 0; round < rounds; round++) {
        // The file view, opened as a canvas opens one (no database: no
        // stop points to draw).
        auto t0 = Clock::now();
        auto *view = new SourceView(nullptr, nullptr, nullptr, 0, 0);
        if (!view->viewfile(path.c_str(), 1)) {
            fprintf(stderr, "sourceviewbench: the view did not open %s\n", path.c_str());
            return 1;
        }
        flush();
        double nav = ms_since(t0);

        t0 = Clock::now();
        auto *bare = new VDialog(VFrame(620, 0, 600, 700), nullptr, "bare");
        auto *ref = new VListBox(VFrame(0, 60, 600, 640), bare, "bareList");
        bare->show();
        std::vector<std::string> read;
        viewfile::read_lines(path.c_str(), read);
        std::vector<XmString> items;
        items.reserve(read.size());
        for (const std::string &l : read)
            items.push_back(XmStringCreateLocalized(const_cast<char *>(("     " + l).c_str())));
        XmListAddItems(ref->list(), items.data(), int(items.size()), 0);
        for (XmString i : items)
            XmStringFree(i);
        flush();
        double plain = ms_since(t0);
        if (view->list->count() != int(read.size())) {
            fprintf(stderr, "sourceviewbench: %d lines shown, %zu read\n", view->list->count(), read.size());
            return 1;
        }
        openNav.push_back(nav);
        openBare.push_back(plain);
        openRatio.push_back(nav / plain);

        // Page steps: 20 down then 20 up, each timed to the drawn window.
        std::vector<double> sn, sb;
        for (bool down : {true, false})
            for (int i = 0; i < 20; i++) {
                Widget w = view->list->list();
                int before = top_of(w);
                t0 = Clock::now();
                page(w, down);
                flush();
                sn.push_back(ms_since(t0));
                if (top_of(w) == before) {
                    int vis = 0, n = 0;
                    XtVaGetValues(w, XmNvisibleItemCount, &vis, XmNitemCount, &n, nullptr);
                    fprintf(stderr, "sourceviewbench: the page step did not move the view (top %d, %d in view, %d items)\n", before, vis, n);
                    return 1;
                }
                t0 = Clock::now();
                page(ref->list(), down);
                flush();
                sb.push_back(ms_since(t0));
            }
        stepNav.push_back(median(sn));
        stepBare.push_back(median(sb));
        stepRatio.push_back(median(sn) / median(sb));
        printf("round %d: open %.0f ms (bare XmList %.0f ms, ratio %.2f); page step median %.2f ms (bare %.2f ms, "
               "ratio %.2f)\n",
               round + 1, nav, plain, openRatio.back(), stepNav.back(), stepBare.back(), stepRatio.back());
        fflush(stdout);
        delete view;
        delete bare;
        flush();
    }
    printf("source view, %d lines, median of %d rounds: open %.0f ms against %.0f ms (ratio %.2f; goal under "
           "1000 ms); page step %.2f ms against %.2f ms (ratio %.2f; goal under 30 ms)\n",
           lines, rounds, median(openNav), median(openBare), median(openRatio), median(stepNav), median(stepBare),
           median(stepRatio));
    return 0;
}
