// The class list over a generated project (10,000 classes by default, in
// files of 100 classes each) that kstrndb parses: each step puts a filter
// into the filter box and enters it, as typing and Return do; the window
// asks the engine for the matching classes and refills its list. The
// reference refills a bare XmList with the same names (matched here, in
// memory) in the same run on the same Xvfb. Prints the time per keystroke
// of both and their ratio, per round and the median of the rounds.
#include "celvane/testsupport.h"

#include "../lib/kitbench.h"
#include "../lib/navbench.h"

#include "engine_project.h"

#include <navbase/language.h>
#include <navdisplay/displaymgr.h>
#include <navlists/classinfo.h>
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
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace kitbench;

int main(int argc, char **argv)
{
    int classes = argc > 1 ? std::max(100, atoi(argv[1])) : 10000;
    int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    celvane::test::TempDir home;
    celvane::test::Xvfb x(1280, 1024);
    if (!navbench::start_display(home, x, "InfoWindowsBench"))
        return 1;

    // The project: files of 100 classes, C0 ... C<n-1>.
    std::string src = home.path() + "/src";
    mkdir(src.c_str(), 0755);
    std::vector<std::string> names;
    for (int f = 0; f * 100 < classes; ++f) {
        std::ofstream out(src + "/part" + std::to_string(f) + ".h");
        for (int i = f * 100; i < std::min(classes, f * 100 + 100); ++i) {
            out << "class C" << i << " { public: int m" << i << "; };\n";
            names.push_back("C" + std::to_string(i));
        }
    }
    std::sort(names.begin(), names.end());
    ApplicationDatabase::RegisterWithApi();
    API api("infowindowsbench", (celvane::test::sourcePath("resource") + "/").c_str(), nullptr, nullptr);
    auto t0 = Clock::now();
    if (!navbench::open_project(api, "infowindowsbench", home, src, ".h"))
        return 1;
    printf("project of %d classes parsed in %.1f s\n", classes, since(t0));

    register_class_info();
    DisplayMgr mgr(nullptr);
    DisplayView *entry = mgr.list_classes();
    auto *w = entry ? static_cast<ClassInfo *>(entry->window()) : nullptr;
    if (!w) {
        fprintf(stderr, "infowindowsbench: no class list\n");
        return 1;
    }
    flush();

    VDialog bare(VFrame(600, 0, 500, 500), nullptr, "bare");
    VListBox *ref = new VListBox(VFrame(0, 0, 500, 500), &bare, "bareList");
    bare.show();
    flush();

    // A longer pattern at each step, then shorter again, then every class.
    const std::vector<std::string> steps = {"C1*", "C12*", "C123*", "C12*", "C1*", "*"};
    std::vector<double> navRounds, plainRounds, ratios;
    for (int round = 0; round < rounds; round++) {
        double nav = 0, plain = 0;
        for (const std::string &s : steps) {
            t0 = Clock::now();
            w->filterbox->filter_field->putText(s.c_str());
            w->filterbox->enterHit();
            flush();
            nav += since(t0);

            t0 = Clock::now();
            std::string prefix = s.substr(0, s.size() - 1);
            std::vector<XmString> items;
            for (const std::string &n : names)
                if (n.compare(0, prefix.size(), prefix) == 0)
                    items.push_back(XmStringCreateLocalized(const_cast<char *>(("     " + n).c_str())));
            Widget list = ref->list();
            XmListDeleteAllItems(list);
            XmListAddItems(list, items.data(), int(items.size()), 0);
            for (XmString i : items)
                XmStringFree(i);
            flush();
            plain += since(t0);
            // "[Global]" and anything else the engine lists beside the
            // generated classes only for "*".
            if (s != "*" && w->list->count() != int(items.size())) {
                fprintf(stderr, "infowindowsbench: %d lines shown for \"%s\", %zu match\n", w->list->count(),
                        s.c_str(), items.size());
                return 1;
            }
        }
        double n = double(steps.size());
        navRounds.push_back(nav / n * 1000);
        plainRounds.push_back(plain / n * 1000);
        ratios.push_back(plain > 0 ? nav / plain : 0);
        printf("round %d: class list %.1f ms per keystroke; bare XmList %.1f ms; ratio %.2f\n", round + 1,
               navRounds.back(), plainRounds.back(), ratios.back());
    }
    printf("class list, %d classes, median of %d rounds: %.1f ms per keystroke (goal: under 200 ms); "
           "bare XmList: %.1f ms; ratio %.2f\n",
           classes, rounds, median(navRounds), median(plainRounds), median(ratios));
    mgr.close_kind(kViewClassList);
    return 0;
}
