// Expands the call tree of main at all levels in generated programs of
// 5,000 and 10,000 functions and lays it out (the work between the user's
// "show calls" and the first paint), with the calls coming from a table
// shaped like tests/gen_callgraph.py's programs: each function calls up
// to four of the next forty, every 13th calls itself, every 29th calls
// back to an earlier one, main calls every tenth of the program.
// Prints the median seconds of five runs per size and their ratio; the
// goal is 5,000 under 2 s and 10,000 within 2.5 times that.
#include "program.h"

#include <navcalltree/ctgraph.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

struct Run {
    double seconds;
    size_t nodes, dummies;
};

Run expand(int n)
{
    Program p(n);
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

double median(int n, Run *last)
{
    std::vector<double> t;
    for (int i = 0; i < 5; ++i) {
        *last = expand(n);
        t.push_back(last->seconds);
    }
    std::sort(t.begin(), t.end());
    return t[2];
}

}  // namespace

int main()
{
    Run r5{}, r10{};
    double m5 = median(5000, &r5);
    double m10 = median(10000, &r10);
    std::printf("calltree 5000 functions: %.3f s (%zu nodes, %zu dummies)\n", m5, r5.nodes, r5.dummies);
    std::printf("calltree 10000 functions: %.3f s (%zu nodes, %zu dummies)\n", m10, r10.nodes, r10.dummies);
    std::printf("ratio 10000/5000: %.2f (goal: 5000 under 2 s, 10000 under 2.5 x 2 s)\n", m10 / m5);
    return m5 < 2.0 && m10 < 5.0 ? 0 : 1;
}
