// Inputs that once took time or memory out of proportion to their size:
// each is parsed in a child process whose processor time and peak memory
// are read from the kernel (processor time, not the clock's: a loaded
// machine stretches the one and not the other), with bounds far above what a linear parse needs (the
// benchmarks give the real figures) and far below what the old quadratic
// ones took. Macro expansion has a budget and says which macro ran out of
// it, once; identical fault lines are counted, not repeated.
#include "parsertest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>

using namespace parsertest;

namespace {

struct Outcome {
    bool exited = false;
    double seconds = 0;   // of processor time, user and system
    long peak_kb = 0;
};

// Parses the text in a child process, killed after `limit` seconds of
// processor time (or ten times that on the clock, should it never run); with
// `after`, the child fails unless the builder was given a record beginning
// with it (what follows the blow-up is not lost).
Outcome parse_in_child(const std::string &text, int limit, const std::string &after = "",
                       size_t budget_bytes = 0, int budget_depth = 0)
{
    celvane::test::TempDir dir;
    std::string path = write_at(dir, "big.cpp", text);
    pid_t pid = fork();
    if (pid == 0) {
        struct rlimit cpu {rlim_t(limit), rlim_t(limit) + 1};
        setrlimit(RLIMIT_CPU, &cpu);
        alarm(unsigned(limit) * 10);
        if (budget_bytes || budget_depth)
            pp_set_expansion_budget(budget_bytes, budget_depth);
        RecordingBuilder b;
        b.call_refs = false;
        parse_file(path.c_str(), &b, {});
        bool found = after.empty();
        for (const std::string &c : b.calls)
            found = found || c.rfind(after, 0) == 0;
        _exit(found ? 0 : 3);
    }
    Outcome o;
    int status = 0;
    struct rusage ru {};
    if (wait4(pid, &status, 0, &ru) != pid)
        return o;
    o.exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    auto secs = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    o.seconds = secs(ru.ru_utime) + secs(ru.ru_stime);
    o.peak_kb = ru.ru_maxrss;
    return o;
}

std::string repeat(const std::string &unit, size_t bytes)
{
    std::string s;
    s.reserve(bytes + unit.size());
    while (s.size() < bytes)
        s += unit;
    return s;
}

TEST(CxxParseBlowUp, LargeDeclarationsAndTokensParseInBoundedTimeAndMemory)
{
    constexpr size_t kTenMB = 10u << 20;
    const struct {
        const char *what;
        std::string text;
    } cases[] = {
        {"10 MB initializer", "int table[] = {" + repeat("12,", kTenMB) + "1};\nint after;\n"},
        {"10 MB one-line expression", "int sum = " + repeat("1+", kTenMB) + "1;\n"},
        {"40,000-term expression in a body", "void f() { x = " + repeat("a+", 80000) + "a; }\n"},
        {"10 MB identifier", "int " + repeat("a", kTenMB) + ";\n"},
        {"10 MB string literal", "const char *s = \"" + repeat("x", kTenMB) + "\";\n"},
    };
    for (const auto &c : cases) {
        Outcome o = parse_in_child(c.text, 60);
        EXPECT_TRUE(o.exited) << c.what << ": did not end within 60 s of processor time";
        // A linear parse takes well under a second and a few times the
        // input's size; the old parse took from 7 s and 800 MB up.
        EXPECT_LT(o.seconds, 20.0) << c.what;
        EXPECT_LT(o.peak_kb, 400L * 1024) << c.what << ": peak " << o.peak_kb / 1024 << " MB";
    }
}

size_t count_of(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(CxxParseBlowUp, DeepBracketsAndLongExpansionsKeepWhatFollows)
{
    constexpr int kDeep = 100000;
    // A 2 MB body, used three times: each use is read whole (6 MB of
    // expansion, inside the default budget).
    std::string big = "#define BIG " + repeat("v + ", 2u << 20) + "v\n";
    const struct {
        const char *what;
        std::string text;
    } cases[] = {
        {"100,000 nested braces", "void f(void) " + std::string(kDeep, '{') + std::string(kDeep, '}') +
                                      "\nint After(void) { return 0; }\n"},
        {"100,000 nested parentheses", "int x = " + std::string(kDeep, '(') + "1" + std::string(kDeep, ')') +
                                           ";\nint After(void) { return 0; }\n"},
        {"a 2 MB macro used three times",
         big + "int a = BIG;\nint b = BIG;\nint c = BIG;\nint After(void) { return 0; }\n"},
    };
    for (const auto &c : cases) {
        FaultDir faults;
        Outcome o = parse_in_child(c.text, 60, "impl After(void)");
        EXPECT_TRUE(o.exited) << c.what << ": ended early, or After was lost";
        EXPECT_EQ(faults.log().find("expansion of macro"), std::string::npos) << c.what << ": " << faults.log();
        // The benchmark gives the figures (within 100 MB); this bound
        // catches a parse that copies the input for every level.
        EXPECT_LT(o.peak_kb, 400L * 1024) << c.what << ": peak " << o.peak_kb / 1024 << " MB";
    }
}

TEST(CxxParseBlowUp, MacroExpansionHasABudgetAndSaysWhichMacroRanOut)
{
    // Each level doubles the one below: 2^39 tokens if expanded in full.
    std::string doubling = "#define D0 x\n";
    for (int i = 1; i <= 39; ++i)
        doubling += "#define D" + std::to_string(i) + " D" + std::to_string(i - 1) + " D" + std::to_string(i - 1) + "\n";
    // A chain of 300 macros, each naming the next: 300 expansions deep.
    std::string chain = "#define C0 x\n";
    for (int i = 1; i <= 300; ++i)
        chain += "#define C" + std::to_string(i) + " C" + std::to_string(i - 1) + "\n";
    // A body of 1,000 bytes with a budget set to 4 KiB: the fifth use is over.
    std::string kilo = "#define K " + repeat("k + ", 1000) + "\n#define K5 K K K K K\n";
    const struct {
        const char *what;
        std::string text;
        const char *fault;
        size_t bytes;
        int depth;
    } cases[] = {
        {"a doubling macro, over the default size", doubling + "int v = D39;\n", "expansion of macro D39 stopped (over 16777216 bytes)", 0, 0},
        {"a chain deeper than the default", chain + "int v = C300;\n", "expansion of macro C300 stopped (expansions nested 256 deep)", 0, 0},
        {"a budget set smaller", kilo + "int v = K5 0;\n", "expansion of macro K5 stopped (over 4096 bytes)", 4096, 0},
        {"a depth set smaller", chain + "int v = C20;\n", "expansion of macro C20 stopped (expansions nested 10 deep)", 0, 10},
    };
    for (const auto &c : cases) {
        FaultDir faults;
        // The declaration the expansion stood in ends with it; the file
        // goes on after it.
        Outcome o = parse_in_child(c.text + "int after_it(void) { return 0; }\n", 60, "impl after_it(void)", c.bytes, c.depth);
        EXPECT_TRUE(o.exited) << c.what << ": expanded without end, or what follows was lost";
        EXPECT_LT(o.seconds, 20.0) << c.what;
        std::string log = faults.log();
        EXPECT_EQ(count_of(log, c.fault), 1u) << c.what << ": " << log;
        EXPECT_EQ(count_of(log, "expansion of macro"), 1u) << c.what << ": " << log;
        // The fault names the scanner's source relative to the source tree.
        EXPECT_NE(log.find("\n\tnavigator/engine/parser/scanner.l\t"), std::string::npos) << log;
    }
}

TEST(CxxParseBlowUp, RepeatedFaultLinesAreCountedNotRepeated)
{
    // 5,000 "#undef" lines of a name that is no macro (a class's): each
    // gives the same fault line.
    std::string text = "class C { int c; };\n";
    for (int i = 0; i < 5000; ++i)
        text += "#undef C\n";
    text += "int z;\n";
    FaultDir faults;
    Outcome o = parse_in_child(text, 60);
    EXPECT_TRUE(o.exited);
    std::string log = faults.log();
    // One record of the refusal, then one with the count of the rest.
    EXPECT_EQ(count_of(log, "\n\tnavigator/engine/parser/pp.cpp\t"), 2u) << log.substr(0, 2000);
    EXPECT_EQ(count_of(log, "\ttype 0\n"), 1u) << log.substr(0, 2000);
    EXPECT_EQ(count_of(log, "\tthe line above 4999 more times\n"), 1u) << log.substr(0, 2000);
    EXPECT_EQ(count_of(log, "\n\t"), 4u) << log.substr(0, 2000);
}

}  // namespace
