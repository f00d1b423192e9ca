// Programs of the call-tree benchmarks as calls from a table, and the
// paint benchmark's own: each function calls up to four of the next forty, every 13th
// calls itself, every 29th calls back to an earlier one, main calls every
// tenth of the program.
#pragma once

#include <navcalltree/ctgraph.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Calls from a table, by function id; main is the id after the program's
// functions. Names are "f" and the id (zero-padded to `digits` when given,
// as a generated C program spells them).
class CallTable : public CallSource {
public:
    CallTable(int n, int digits = 0) : calls_(size_t(n) + 1), main_(n), digits_(digits) {}
    CtFunction fn(long long id) const
    {
        if (id == main_)
            return {id, "main(void)", "main", 0};
        std::string number = std::to_string(id);
        if ((int)number.size() < digits_)
            number.insert(0, size_t(digits_) - number.size(), '0');
        std::string plain = "f" + number;
        return {id, plain + "(int)", plain, 0};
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

protected:
    std::vector<std::vector<long long>> calls_;
    long long main_;
    int digits_;
};

// The paint benchmark's programs, made here.
class Program : public CallTable {
public:
    explicit Program(int n) : CallTable(n)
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
    }
};

}  // namespace
