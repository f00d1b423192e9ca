// Expands the call tree of main at all levels in generated programs of
// 5,000 and 10,000 functions and lays it out (the work between the user's
// "show calls" and the first paint), with the calls coming from a table
// shaped like tests/gen_callgraph.py's programs: each function calls up
// to four of the next forty, every 13th calls itself, every 29th calls
// back to an earlier one, main calls every tenth of the program.
// Prints the median seconds of five runs per size and their ratio; the
// goal is 5,000 under 2 s and 10,000 within 2.5 times that.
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

class Program : public CallSource {
public:
    explicit Program(int n) : calls_(size_t(n) + 1)
    {
        std::mt19937 rnd(46);
        auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rnd); };
        for (int i = 0; i < n; ++i) {
            std::vector<long long> &out = calls_[size_t(i)];
            auto add = [&](int c) {
                if (std::find(out.begin(), out.end(), c) == out.end())
                    out.push_back(c);
            };
            if (i + 1 < n && uniform(0, 99) < 85)
                for (int k = uniform(1, 4); k > 0; --k)
                    add(uniform(i + 1, std::min(n - 1, i + 40)));
            if (i % 13 == 5)
                add(i);
            if (i % 29 == 11 && i > 20)
                add(i - uniform(1, 20));
        }
        for (int i = 0; i < n; i += std::max(1, n / 10))
            calls_[size_t(n)].push_back(i);
        main_ = n;
    }
    CtFunction fn(long long id) const
    {
        std::string plain = id == main_ ? "main" : "f" + std::to_string(id);
        return {id, plain + (id == main_ ? "(void)" : "(int)"), plain, 0};
    }
    bool calls(long long id, std::vector<CtFunction> *out, bool *fetched) override
    {
        out->clear();
        for (long long c : calls_[size_t(id)])
            out->push_back(fn(c));
        *fetched = false;
        return true;
    }
    bool callers(long long, std::vector<CtFunction> *out, bool *fetched) override
    {
        out->clear();
        *fetched = false;
        return true;
    }
    long long main_id() const { return main_; }

private:
    std::vector<std::vector<long long>> calls_;
    long long main_ = 0;
};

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
