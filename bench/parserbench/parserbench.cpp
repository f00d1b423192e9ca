// Lines per second and peak memory of the C++ source parser's phases
// (scanner with preprocessor; grammar with actions and a counting builder)
// against ctags on the same tree, each in a process of its own, in one run.
// Usage: parserbench <tree>
#include "parser.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class CountingBuilder : public ParseBuilder {
public:
    long n = 0;
    void *addClassDecl(const char *, int, int) override { return reinterpret_cast<void *>(++n); }
    void addClassBase(void *, const char *, int) override { ++n; }
    void addDataMemberDecl(void *, const char *, const char *, int, int) override { ++n; }
    void addFunctionMemberDecl(void *, const char *, int, int, int, int, const char *) override { ++n; }
    void *addInlineFunctionMember(void *, const char *, int, int, int, int, const char *) override { ++n; return nullptr; }
    void *addFunctionMemberImpl(const char *, const char *, int, int) override { ++n; return nullptr; }
    void *addFunctionImpl(const char *, int, int) override { ++n; return nullptr; }
    void addFunctionDecl(const char *, int, int, const char *) override { ++n; }
    void *addFunctionCallRef(const char *, const char *, int, const char *) override { ++n; return nullptr; }
    void addConstSym(const char *, const char *, int, void *) override { ++n; }
    void addEnumSym(const char *, const char *, int, void *) override { ++n; }
    void addMacroSym(const char *, const char *, int, void *) override { ++n; }
    void changeClassName(void *, const char *) override { ++n; }
    void *seekClass(const char *) override { return nullptr; }
    int seekCurrentDataMember(const char *, const char **) override { return 0; }
    const char *FunctionRetClass(void *) override { return nullptr; }
};

long syntax_errors = 0;
void count_error(const char *, int, const char *) { ++syntax_errors; }

struct Result {
    double seconds = 0;
    long peak_kb = 0;
    long count = 0;
    bool ok = false;
};

// Runs fn in a child process; its count comes back through a pipe and its
// peak memory through wait4.
template <class F> Result measure(F fn)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        long count = fn();
        ssize_t w = write(fds[1], &count, sizeof count);
        _exit(w == sizeof count ? 0 : 1);
    }
    close(fds[1]);
    Result r;
    ssize_t got = read(fds[0], &r.count, sizeof r.count);
    close(fds[0]);
    int status = 0;
    struct rusage ru;
    wait4(pid, &status, 0, &ru);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.peak_kb = ru.ru_maxrss;
    r.ok = got == sizeof r.count && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: parserbench <tree>\n");
        return 2;
    }
    std::string tree = argv[1];
    std::vector<std::string> sources;
    long lines = 0;
    for (const auto &e : fs::recursive_directory_iterator(tree)) {
        if (!e.is_regular_file())
            continue;
        std::string ext = e.path().extension();
        if (ext != ".cpp" && ext != ".c" && ext != ".h")
            continue;
        std::ifstream f(e.path());
        lines += std::count(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>(), '\n');
        if (ext != ".h")
            sources.push_back(e.path());
    }
    std::sort(sources.begin(), sources.end());
    ParseSetup setup;
    setup.include_dirs = {tree + "/include"};

    Result scan = measure([&]() {
        long tokens = 0;
        for (const std::string &s : sources)
            tokens += scan_file(s.c_str(), setup);
        return tokens;
    });
    Result parse = measure([&]() {
        CountingBuilder b;
        error_hook = count_error;
        for (const std::string &s : sources)
            if (parse_file(s.c_str(), &b, setup) != 0)
                return -1L;
        // A tree the parser does not read cleanly measures nothing useful.
        return syntax_errors ? -1L : b.n;
    });
    Result ctags = measure([&]() {
        std::string cmd = "ctags -R --languages=C,C++ -f /dev/null '" + tree + "'";
        return long(system(cmd.c_str()));
    });
    if (!scan.ok || !parse.ok || !ctags.ok || parse.count < 0 || ctags.count != 0) {
        fprintf(stderr, "parserbench: a phase failed (scan %d, parse %d, ctags %d)\n", scan.ok, parse.ok, ctags.ok);
        return 1;
    }
    printf("tree: %zu source files, %ld lines\n", sources.size(), lines);
    printf("%-26s %9s %12s %10s %16s\n", "phase", "seconds", "lines/s", "peak MB", "speed vs ctags");
    auto row = [&](const char *name, const Result &r) {
        printf("%-26s %9.3f %12.0f %10.1f %15.2fx\n", name, r.seconds, lines / r.seconds, r.peak_kb / 1024.0,
               ctags.seconds / r.seconds);
    };
    row("scanner + preprocessor", scan);
    row("grammar + actions", parse);
    row("ctags -R", ctags);
    printf("scanner tokens %ld, builder calls %ld\n", scan.count, parse.count);
    return 0;
}
