// The activity-set report over a generated project (10,000 functions by
// default, in files of 100 each) that kstrndb parses, with every function
// excluded: each round rebuilds the report as a change of the set does.
// The reference sends the same list requests alone (the exclusions and
// patterns of classes, modules and functions, the stop points, the hidden
// items of the three views) and frees what they answer, in the same run.
// Prints the time of both and their ratio per round and the median.
#include "celvane/testsupport.h"

#include "../lib/kitbench.h"
#include "../lib/navbench.h"

#include <appdb/appdb.h>
#include <model/apdclass.h>
#include <model/apdfunc.h>
#include <model/apdmod.h>
#include <model/apdsrc.h>
#include <navbase/language.h>
#include <navdisplay/displaymgr.h>
#include <navfilters/filterreport.h>
#include <navfilters/filterview.h>
#include <navkit/navkit.h>
#include <views/vnotifier.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace kitbench;

namespace {

void drop(VOrdCollect *c)
{
    if (c) {
        c->freeContents();
        delete c;
    }
}

// The requests of one rebuild, and nothing else.
size_t bare_requests(ApplicationDatabase &db)
{
    drop(db.ApdGetExcludedClassREs());
    std::unique_ptr<ApdClasses> classes(db.ApdGetExcludedClasses());
    drop(db.ApdGetExcludedModuleREs());
    std::unique_ptr<ApdModules> modules(db.ApdGetExcludedModules());
    drop(db.ApdGetExcludedFunctionREs());
    std::unique_ptr<ApdFunctions> functions(db.ApdGetExcludedFunctions());
    std::unique_ptr<ApdFunctions> stops(db.ApdGetFunctionsWithBreakPoints(1));
    std::unique_ptr<ApdSources> sources(db.ApdGetSourceBreakPoints());
    for (int view = 0; view < 3; ++view) {
        std::unique_ptr<HiddenObjects> o(db.ApplGetHiddenObjects(view));
        std::unique_ptr<HiddenClasses> c(db.ApplGetHiddenClasses(view));
    }
    return functions ? size_t(functions->count()) : 0;
}

}  // namespace

int main(int argc, char **argv)
{
    int count = argc > 1 ? std::max(100, atoi(argv[1])) : 10000;
    int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 9;
    celvane::test::TempDir home;
    celvane::test::Xvfb x(1280, 1024);
    if (!navbench::start_display(home, x, "ActivitySetBench"))
        return 1;

    // The project: files of 100 functions, f0 ... f<n-1>.
    std::string src = home.path() + "/src";
    mkdir(src.c_str(), 0755);
    for (int f = 0; f * 100 < count; ++f) {
        std::ofstream out(src + "/part" + std::to_string(f) + ".c");
        for (int i = f * 100; i < std::min(count, f * 100 + 100); ++i)
            out << "int f" << i << "(int x) { return x + " << i << "; }\n";
    }
    ApplicationDatabase::RegisterWithApi();
    API api("activitysetbench", (celvane::test::sourcePath("resource") + "/").c_str(), nullptr, nullptr);
    auto t0 = Clock::now();
    if (!navbench::open_project(api, "activitysetbench", home, src, ".c"))
        return 1;
    printf("project of %d functions parsed in %.1f s\n", count, since(t0));
    ApplicationDatabase &db = *ApplicationDatabase::ApplBase();
    db.set_executable_loaded(1);

    register_filter_windows();
    DisplayMgr mgr(nullptr);
    mgr.filterreport();
    auto *report = mgr.view(kViewFilterReport) ? dynamic_cast<FilterReport *>(mgr.view(kViewFilterReport)->window())
                                               : nullptr;
    if (!report) {
        fprintf(stderr, "activitysetbench: no report\n");
        return 1;
    }
    flush();

    // Every function excluded (the report follows that change once).
    t0 = Clock::now();
    std::unique_ptr<ApdFunctions> all(db.ApdGetFunctions("*"));
    if (!all || all->count() < count) {
        fprintf(stderr, "activitysetbench: the engine lists %d functions\n", all ? all->count() : 0);
        return 1;
    }
    db.ApdSetFunctions(all.get(), 1, ApplicationDatabase::kByList, 0);
    flush();
    printf("%d functions excluded in %.1f s\n", all->count(), since(t0));

    std::vector<double> reportRounds, bareRounds, ratios;
    for (int round = 0; round < rounds; round++) {
        t0 = Clock::now();
        report->update_report(1);
        flush();
        double rebuilt = since(t0);
        t0 = Clock::now();
        size_t listed = bare_requests(db);
        double bare = since(t0);
        if (listed < size_t(count) || report->list->count() < count) {
            fprintf(stderr, "activitysetbench: %zu excluded, %d lines in the report\n", listed,
                    report->list->count());
            return 1;
        }
        reportRounds.push_back(rebuilt * 1000);
        bareRounds.push_back(bare * 1000);
        ratios.push_back(bare > 0 ? rebuilt / bare : 0);
        printf("round %d: report %.0f ms; bare list requests %.0f ms; ratio %.2f\n", round + 1, reportRounds.back(),
               bareRounds.back(), ratios.back());
    }
    printf("activity-set report, %d functions excluded, median of %d rounds: %.0f ms (goal: under 1 s); "
           "bare list requests: %.0f ms; ratio %.2f (goal: at most 1.5)\n",
           count, rounds, median(reportRounds), median(bareRounds), median(ratios));
    mgr.filterreportexit();
    return 0;
}
