// The generated programs of the call-tree paint benchmark, as calls from a
// table: each function calls up to four of the next forty, every 13th
// calls itself, every 29th calls back to an earlier one, main calls every
// tenth of the program.
#pragma once

#include <navcalltree/ctgraph.h>

#include <algorithm>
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

}  // namespace
