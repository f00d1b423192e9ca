// Expands the call tree of main at all levels in generated programs of
// 5,000 and 10,000 functions and lays it out (the work between the user's
// "show calls" and the first paint). The programs are those of
// navigator/ui/calltree/tests/gen_callgraph.py: each function calls up to
// four of the next forty, every 13th calls itself, every 29th calls back
// to an earlier one, main calls every tenth of the program. First with
// the calls read from the C files into a table.
// Prints the median seconds of five runs per size and their ratio; the
// goal is 5,000 under 2 s and 10,000 within 2.5 times that.
//
// Then the same through the engine: gen_callgraph.py writes the C program,
// kstrndb parses it as a project, and the tree of main is expanded from
// the engine's lists (one request per function for its calls) and laid
// out; one run per size, the parse not counted.
#include <celvane/testsupport.h>

#include "engine_project.h"
#include "program.h"

#include <navcalltree/calltreedisplay.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// The calls of a generated program read from its C files: a line
// "int fNNNNN(int x)" or "int main(void)" starts a function, each
// "fNNNNN(" after it is a call. main gets the id n.
class FilesProgram : public CallTable {
public:
    FilesProgram(const std::string &dir, int n) : CallTable(n, 5)
    {
        for (int part = 0;; ++part) {
            std::ifstream in(dir + "/part" + std::to_string(part) + ".c");
            if (!in)
                break;
            read(in);
        }
        std::ifstream m(dir + "/main.c");
        read(m);
    }

private:
    void read(std::istream &in)
    {
        std::string line;
        long long current = -1;
        while (std::getline(in, line)) {
            if (line.rfind("int main(void)", 0) == 0) {
                current = main_;
                continue;
            }
            if (line.rfind("int f", 0) == 0 && line.find(';') == std::string::npos) {
                current = std::atoll(line.c_str() + 5);
                continue;
            }
            size_t at = line.find("f", line.find_first_not_of(' '));
            if (current >= 0 && line.find("+= f") != std::string::npos && at != std::string::npos)
                calls_[size_t(current)].push_back(std::atoll(line.c_str() + line.find("+= f") + 4));
        }
    }
};

struct Run {
    double seconds;
    size_t nodes, dummies;
};

Run expand(const FilesProgram &source)
{
    FilesProgram p = source;
    CallTreeGraph g;
    g.set_source(&p);
    g.set_text_width([](const std::string &t) { return int(7 * t.size()); });
    g.settings.ShowCallsAll = 1;
    auto t0 = std::chrono::steady_clock::now();
    g.set_root(p.fn(p.main_id()));
    g.manageselected(g.getobject(p.main_id()));
    g.show_calls(0);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return {s, g.node_list().size(), g.dummy_list().size()};
}

// Writes the program of n functions into dir.
bool generate(const std::string &dir, int n)
{
    int status = -1;
    std::string out = celvane::test::pipeOutput(
        std::string("python3 ") + celvane::test::sourcePath("navigator/ui/calltree/tests/gen_callgraph.py") + " " + dir + " " + std::to_string(n) + " 46 20 2>&1", &status);
    if (status != 0)
        std::fprintf(stderr, "calltreebench: %s\n", out.c_str());
    return status == 0;
}

double median(int n, Run *last)
{
    celvane::test::TempDir dir;
    if (!generate(dir.path(), n))
        return -1;
    const FilesProgram program(dir.path(), n);
    std::vector<double> t;
    for (int i = 0; i < 5; ++i) {
        *last = expand(program);
        t.push_back(last->seconds);
    }
    std::sort(t.begin(), t.end());
    return t[2];
}

// main's tree from kstrndb's lists of a generated program of n functions.
Run through_engine(API *api, int n)
{
    celvane::test::TempDir dir;
    std::string program = dir.file("program");
    if (!generate(program, n) || !openEngineProject(api, program, dir.write("project.dirs", program + "\n"),
                                                    {program}, {"c", "h"}, std::chrono::seconds(600))) {
        std::fprintf(stderr, "calltreebench: the program of %d functions was not loaded\n", n);
        return {-1, 0, 0};
    }
    CtFunction root;
    ApdFunctions *all = ApplicationDatabase::ApplBase()->ApdGetFunctions("*");
    for (int i = 0; all && i < all->count(); ++i) {
        CtFunction f = ApdCallSource::describe(all->function(i));
        if (f.plain_name == "main" || f.name.rfind("main(", 0) == 0)
            root = f;
    }
    const int count = all ? all->count() : 0;
    delete all;
    if (root.id == -1) {
        std::fprintf(stderr, "calltreebench: no main among the %d functions kstrndb read\n", count);
        return {-1, 0, 0};
    }
    ApdCallSource source;
    Run r{-1, 0, 0};
    {
        CallTreeGraph g;
        g.set_source(&source);
        g.set_text_width([](const std::string &t) { return int(7 * t.size()); });
        g.settings.ShowCallsAll = 1;
        auto t0 = std::chrono::steady_clock::now();
        g.set_root(root);
        g.manageselected(g.getobject(root.id));
        g.show_calls(0);
        r = {std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), g.node_list().size(),
             g.dummy_list().size()};
    }
    api->CloseProject();
    return r;
}

}  // namespace

int main()
{
    Run r5{}, r10{};
    double m5 = median(5000, &r5);
    double m10 = median(10000, &r10);
    if (m5 < 0 || m10 < 0)
        return 1;
    std::printf("calltree 5000 functions: %.3f s (%zu nodes, %zu dummies)\n", m5, r5.nodes, r5.dummies);
    std::printf("calltree 10000 functions: %.3f s (%zu nodes, %zu dummies)\n", m10, r10.nodes, r10.dummies);
    std::printf("ratio 10000/5000: %.2f (goal: 5000 under 2 s, 10000 under 2.5 x 2 s)\n", m10 / m5);
    bool met = m5 < 2.0 && m10 < 5.0;

    ApplicationDatabase::RegisterWithApi();
    API api("calltreebench", (celvane::test::sourcePath("resource") + "/").c_str(), nullptr, nullptr);
    if (api.ApiInitialise("calltreebench", nullptr, [](const char *, const char *) {}, [](const char *) {}) != 1) {
        std::fprintf(stderr, "calltreebench: the programming interface did not start\n");
        return 1;
    }
    Run e5 = through_engine(&api, 5000);
    Run e10 = through_engine(&api, 10000);
    if (e5.seconds < 0 || e10.seconds < 0)
        return 1;
    std::printf("kstrndb 5000 functions: %.3f s (%zu nodes, %zu dummies)\n", e5.seconds, e5.nodes, e5.dummies);
    std::printf("kstrndb 10000 functions: %.3f s (%zu nodes, %zu dummies)\n", e10.seconds, e10.nodes, e10.dummies);
    std::printf("ratio 10000/5000: %.2f\n", e10.seconds / e5.seconds);
    met = met && e5.seconds < 2.0 && e10.seconds < 5.0;
    return met ? 0 : 1;
}
