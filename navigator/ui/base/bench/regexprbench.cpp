// The navigator's matcher against glibc regexec over 100000 generated
// names with exclusion-style patterns (the same patterns in POSIX form),
// in the same run. Prints names per second for each and the ratio.
#include "navbase/regexpr.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <regex.h>
#include <string>
#include <vector>

int main()
{
    // The fixed seed gives the same names in every run, so match counts can be compared between
    // runs.
    std::mt19937 rng(12345);
    const char *parts[] = {"vector", "list", "Map", "node", "_impl", "Buffer", "string", "tmp", "Queue", "alloc"};
    std::vector<std::string> names;
    for (int i = 0; i < 100000; i++) {
        std::string n;
        // One to three parts and a number from 0 to 999, for example "Maptmp42".
        int k = 1 + int(rng() % 3);
        for (int j = 0; j < k; j++)
            n += parts[rng() % 10];
        n += std::to_string(rng() % 1000);
        names.push_back(n);
    }
    // The last pair differs in form. The names hold only letters, digits and underscores, so a
    // word can begin only at the start of a name, where "^" anchors.
    struct Pair {
        const char *ours, *posix;
    } patterns[] = {
        {"^std", "^std"},
        {"_impl", "_impl"},
        {"^tmp.*[0-9]$", "^tmp.*[0-9]$"},
        {"Map|Queue", "Map|Queue"},
        {"\\<node[0-9]+", "^node[0-9]+"},
    };
    double ours = 0, theirs = 0;
    long hitsOurs = 0, hitsTheirs = 0;
    for (const Pair &p : patterns) {
        auto t0 = std::chrono::steady_clock::now();
        for (const std::string &n : names) {
            // The matcher is built anew for each name, so its construction is part of the measured
            // time.
            Regexpr r(p.ours, n.c_str(), 0);
            const char *s, *e;
            hitsOurs += r.find_first(&s, &e);
        }
        auto t1 = std::chrono::steady_clock::now();
        regex_t re;
        // Compiled once per pattern, but after t1, so compiling and freeing count in the regexec
        // time.
        regcomp(&re, p.posix, REG_EXTENDED | REG_NOSUB);
        for (const std::string &n : names)
            hitsTheirs += regexec(&re, n.c_str(), 0, nullptr, 0) == 0;
        regfree(&re);
        auto t2 = std::chrono::steady_clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        theirs += std::chrono::duration<double>(t2 - t1).count();
    }
    double total = double(names.size()) * (sizeof patterns / sizeof patterns[0]);
    printf("Regexpr: %.0f names/s (%ld matches)\n", total / ours, hitsOurs);
    printf("regexec: %.0f names/s (%ld matches)\n", total / theirs, hitsTheirs);
    // Both rates share the same total of 500000 (100000 names by 5 patterns), so it cancels out. A
    // ratio above 1 means Regexpr was faster.
    printf("ratio Regexpr/regexec: %.2f\n", theirs / ours);
    return 0;
}
