// What the application database adds to the engine link's requests, on a
// generated project of N classes (default 10,000) that kstrndb parses:
//  1. ApdGetClasses("*"): the link's "list_classes" round trip, every
//     record entered into the record cache and the collection sorted by
//     name, against the link's bare FetchClasses("*") in the same run;
//  2. ApdSetClasses excluding every class by list, against the link's bare
//     IncludeClasses of the same collection.
// Goal: the bookkeeping adds at most half the round trip (ratio <= 1.5).
//
//   appdbbench <directory holding kstrndb> [classes] [rounds]
#include <appdb/appdb.h>
#include <link/vizo.h>
#include <model/apdclass.h>
#include <views/vcollect.h>
#include <views/vnotifier.h>

#include <X11/Intrinsic.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

int loaded = 0;
int on_loaded(void *, va_list)
{
    ++loaded;
    return 0;
}

// Classes in files of 500, every class but the first of a file deriving
// from the one before it, one member function each.
std::string generate(const std::string &dir, int classes)
{
    std::string src = dir + "/src";
    if (system(("mkdir -p " + src).c_str()) != 0)
        return "";
    for (int f = 0; f * 500 < classes; ++f) {
        FILE *out = fopen((src + "/part" + std::to_string(f) + ".cc").c_str(), "w");
        for (int i = f * 500; i < classes && i < (f + 1) * 500; ++i) {
            if (i % 500 == 0)
                fprintf(out, "class Gen%05d { public: int value%d(); };\n", i, i);
            else
                fprintf(out, "class Gen%05d : public Gen%05d { public: int value%d(); };\n", i, i - 1, i);
        }
        fclose(out);
    }
    std::string list = dir + "/project.dirs";
    FILE *l = fopen(list.c_str(), "w");
    fprintf(l, "%s\n", src.c_str());
    fclose(l);
    return "@" + list;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: appdbbench <directory holding kstrndb> [classes] [rounds]\n");
        return 2;
    }
    std::string bin = argv[1];
    int classes = argc > 2 ? atoi(argv[2]) : 10000;
    int rounds = argc > 3 ? atoi(argv[3]) : 5;
    char work[] = "/tmp/appdbbench.XXXXXX";
    if (!mkdtemp(work) || chdir(work) != 0)
        return 1;
    std::string entry = generate(work, classes);

    ApplicationDatabase db("appdbbench", 0, 0, 0, 0);
    db.callbacks().Register(kTrigLoaded, on_loaded, nullptr);
    if (!db.StartMonitor(3, work, bin.c_str())) {
        fprintf(stderr, "appdbbench: the engine did not start\n");
        return 1;
    }
    char *entries[] = {entry.data(), nullptr};
    auto parse = Clock::now();
    if (!db.LoadDirectories(entries, nullptr, nullptr, nullptr, 0, 0, 0, nullptr, 0, 0, nullptr)) {
        fprintf(stderr, "appdbbench: the load was refused\n");
        return 1;
    }
    XtAppContext app = notifier.appContext();
    while (!loaded && since(parse) < 600) {
        if (XtAppPending(app))
            XtAppProcessEvent(app, XtIMAll);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!loaded) {
        fprintf(stderr, "appdbbench: the project did not load\n");
        return 1;
    }
    printf("project of %d classes parsed in %.1f s\n", classes, since(parse));

    VizoInterface &v = *db.vizo();
    double bare = 0, ours = 0, exclude_bare = 0, exclude_ours = 0;
    int listed = 0;
    db.set_executable_loaded(1);   // exclusions are asked of a loaded program
    // Round 0 warms the engine's and the cache's paths and is not counted.
    for (int r = 0; r <= rounds; ++r) {
        if (r == 1)
            bare = ours = exclude_bare = exclude_ours = 0;
        auto t = Clock::now();
        VOrdCollect *raw = v.FetchClasses("*");
        bare += since(t);
        listed = raw->count();
        raw->freeContents();
        delete raw;

        t = Clock::now();
        ApdClasses *all = db.ApdGetClasses("*");
        ours += since(t);

        t = Clock::now();
        v.IncludeClasses(all, 0);
        exclude_bare += since(t);
        t = Clock::now();
        db.ApdSetClasses(all, 1, 0, 0);
        exclude_ours += since(t);
        v.IncludeClasses(all, 1);
        all->clear_class_references();
        delete all;
    }
    printf("classes listed: %d, rounds: %d\n", listed, rounds);
    printf("list_classes: link FetchClasses %.1f ms, ApdGetClasses (cache and sort) %.1f ms, ratio %.2f\n",
           bare / rounds * 1e3, ours / rounds * 1e3, ours / bare);
    printf("exclude_classes of %d ids: link IncludeClasses %.1f ms, ApdSetClasses %.1f ms, ratio %.2f; "
           "ApdSetClasses against the FetchClasses round trip %.2f\n",
           listed, exclude_bare / rounds * 1e3, exclude_ours / rounds * 1e3, exclude_ours / exclude_bare,
           exclude_ours / bare);
    db.set_executable_loaded(0);
    db.UnLoadDirectories();
    db.vizo()->reap_engine(10000);
    if (system((std::string("rm -rf ") + work).c_str()) != 0)
        return 1;
    return 0;
}
