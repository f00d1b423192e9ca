// Lines per second and peak memory of the C++ source parser's phases
// (scanner with preprocessor; grammar with actions and a counting builder;
// the whole parse writing the program database, without and with the symbol
// cache) against ctags on the same files, each in a process of its own, five
// times each in one run; the median run is reported. ctags runs twice:
// throwing its tags away (the row the goal compares with) and writing its
// sorted tag file, as a user's run does.
// Usage: parserbench [-I include-dir]... [-D name[=value]]... [--letters options] [--only phase] [--dump file] <tree>...
// "--only scan|parse|database|cached|load|load-cached" runs that one phase
// once in this process and reports nothing: for profilers and counters
// (perf stat, cachegrind) that should see one phase alone. "--dump file"
// with a database or load phase writes the program database it made,
// without ids or addresses, so that two builds of the engine can be
// compared on one tree. "--letters" adds parser option letters ("v" for
// the include and cache texts on standard error). The load phases run the
// engine's own load driver as kstrndb's "load" does, over every directory
// of the trees holding sources (".cpp", ".cc", ".c", ".h"; "tests" directories
// left out, headers parsed as top files too), with every "include"
// directory under them as the include path unless -I is given: the
// navigator's settings, with and without the header cache. "-D" gives a
// project macro, as the project's settings give them ("@file" reads one
// NAME[=VALUE] a line, as "g++ -dM -E" writes "#define NAME VALUE").
#include "parser.h"
#include "progrecords.h"
#include "symbuilder.h"
#include "symparser.h"

#include <navbase/pathlist.h>
#include <navbase/strlist.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <set>
#include <string>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class CountingBuilder : public ParseBuilder {
public:
    long n = 0;
    void *addClassDecl(const char *, int, int, int) override { return reinterpret_cast<void *>(++n); }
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

// The records as text: every class with its bases, members and member
// functions, every function with its positions, calls and copies, every
// module's files; records are named, never numbered.
void dump_database(SymBuilder &b, const char *path)
{
    FILE *out = fopen(path, "w");
    if (!out)
        return;
    auto where = [](const SourcePosition *p) {
        return p && p->file() ? p->file()->name + ":" + std::to_string(p->line()) : std::string("-");
    };
    auto symbols = [&](const SymbolLists &lists) {
        for (int kind = 0; kind < 3; ++kind)
            for (const Symbol *s : lists.of(kind))
                fprintf(out, "  sym %d %s=%.*s %s\n", s->kind, s->name_text(), int(s->value().size()), s->value().data(),
                        where(s->position).c_str());
    };
    b.classes()->walk([&](Class *c) {
        fprintf(out, "class %s %x %d %s\n", c->name.c_str(), c->flags, c->anonymous, where(c->definition).c_str());
        for (const BaseClass &base : c->bases)
            fprintf(out, "  base %s %u %s\n", base.name.c_str(), base.protection, base.cls ? base.cls->name.c_str() : "-");
        c->members.walk([&](MemberVariable *m) {
            fprintf(out, "  member %s %d %s %s\n", m->name.c_str(), m->protection, m->type_text.c_str(),
                    where(m->position).c_str());
        });
        c->member_functions.walk([&](Function *f) { fprintf(out, "  function %s\n", f->full_um_name().c_str()); });
        symbols(c->symbols);
    });
    auto function = [&](const char *what, Function *f) {
        fprintf(out, "%s %s|%.*s|%s %x %d %s %s %s %s\n", what, f->name.str().c_str(), int(f->arguments().size()),
                f->arguments().data(),
                f->return_type.c_str(), f->flags, f->protection, f->cls ? f->cls->name.c_str() : "-",
                f->module ? static_cast<Module *>(f->module)->name.c_str() : "-", where(f->declaration).c_str(),
                where(f->implementation).c_str());
        for (const FunctionCallRef &r : f->calls())
            fprintf(out, "  calls %s %s\n", r.function()->full_um_name().c_str(), where(r.position()).c_str());
        for (const FunctionCallRef &r : f->callers())
            fprintf(out, "  caller %s %s\n", r.function()->full_um_name().c_str(), where(r.position()).c_str());
    };
    b.functions()->walk([&](Function *f) {
        function("function", f);
        for (Function *copy = f->next_copy(); copy; copy = copy->next_copy())
            function(" copy", copy);
    });
    for (Module *m : b.modules()->modules()) {
        fprintf(out, "module %s\n", m->name.c_str());
        for (SourceFile *f : m->files) {
            fprintf(out, "  file %s\n", f->name.c_str());
            for (Function *fn : f->functions)
                fprintf(out, "    defines %s\n", fn->full_um_name().c_str());
            symbols(f->symbols);
        }
    }
    fclose(out);
}

// The directories a load of the trees reads, sorted, as the load bench
// lists them: each holding ".cpp", ".cc" or ".h" files, "tests" left out;
// and, when `includes` is given, every "include" directory among them.
void load_directories(const std::vector<std::string> &trees, std::vector<std::string> *dirs,
                      std::vector<std::string> *includes)
{
    // Sorted in the paths' order (by their components: "a/b" before
    // "a-b"), compared as texts with the separator below every other
    // character, which orders them alike: the paths' own comparison split
    // both into their components again at every comparison (the sort of
    // Qt's examples' 1,800 paths took 25 million instructions, counted in
    // each measure of a load).
    std::vector<std::string> all;
    for (const std::string &tree : trees)
        for (const auto &e : fs::recursive_directory_iterator(tree))
            all.push_back(e.path().string());
    std::sort(all.begin(), all.end(), [](const std::string &a, const std::string &b) {
        auto rank = [](char c) { return c == '/' ? 0 : int(static_cast<unsigned char>(c)) + 1; };
        size_t n = std::min(a.size(), b.size()), i = 0;
        while (i < n && a[i] == b[i])
            ++i;
        return i == n ? a.size() < b.size() : rank(a[i]) < rank(b[i]);
    });
    auto in_tests = [](const fs::path &p) { return std::find(p.begin(), p.end(), "tests") != p.end(); };
    // A directory's files and its subdirectories' sort among each other
    // ("Poco/A.h", "Poco/Crypto/B.h", "Poco/D.h"): each directory is
    // listed once, as a project lists it, not once per run of its files.
    std::set<fs::path> listed;
    for (const std::string &text : all) {
        fs::path p = text;
        if (in_tests(p))
            continue;
        if (fs::is_directory(p)) {
            if (includes && p.filename() == "include")
                includes->push_back(p);
            continue;
        }
        std::string ext = p.extension();
        if ((ext == ".cpp" || ext == ".cc" || ext == ".c" || ext == ".h") && listed.insert(p.parent_path()).second)
            dirs->push_back(p.parent_path());
    }
}

struct Result {
    double seconds = 0;
    double cpu = 0;  // user and system time of the process: less hit by a busy machine's waits than the wall time
    long peak_kb = 0;
    long count = 0;
    bool ok = false;
};

double cpu_seconds(const struct rusage &ru)
{
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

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
    r.cpu = cpu_seconds(ru);
    r.peak_kb = ru.ru_maxrss;
    r.ok = got == sizeof r.count && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

// Runs a program of its own (ctags) from a process that shares this one's
// memory until the program starts, so that its peak is its own, not this
// process's size (a forked child starts with every page of its parent).
Result measure_program(const std::vector<std::string> &args)
{
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    Result r;
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return r;
    int status = 0;
    struct rusage ru;
    wait4(pid, &status, 0, &ru);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.cpu = cpu_seconds(ru);
    r.peak_kb = ru.ru_maxrss;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

constexpr int kRuns = 5;

// Runs every phase kRuns times, interleaved so that a noisy moment hits all
// of them alike; each phase's median run.
using Phase = std::function<Result()>;
std::vector<Result> medians(const std::vector<Phase> &phases)
{
    std::vector<std::vector<Result>> runs(phases.size());
    for (int i = 0; i < kRuns; ++i)
        for (size_t p = 0; p < phases.size(); ++p)
            runs[p].push_back(phases[p]());
    std::vector<Result> out;
    for (auto &r : runs) {
        std::vector<double> cpu;
        for (const Result &x : r)
            cpu.push_back(x.cpu);
        std::sort(cpu.begin(), cpu.end());
        std::sort(r.begin(), r.end(), [](const Result &a, const Result &b) { return a.seconds < b.seconds; });
        out.push_back(r[kRuns / 2]);
        out.back().cpu = cpu[kRuns / 2];  // the median of its own
        for (const Result &x : r)
            out.back().ok = out.back().ok && x.ok;
    }
    return out;
}

// A project macro "NAME[=VALUE]", or every "#define NAME VALUE" line of
// "@file" (function-like ones left out: a project's macros have none).
void add_macros(const std::string &arg, std::vector<std::string> &out)
{
    if (arg.empty() || arg[0] != '@') {
        out.push_back(arg);
        return;
    }
    std::ifstream f(arg.substr(1));
    for (std::string line; std::getline(f, line);) {
        if (line.rfind("#define ", 0) != 0)
            continue;
        std::string rest = line.substr(8);
        size_t blank = rest.find(' ');
        std::string name = rest.substr(0, blank);
        if (name.find('(') != std::string::npos)
            continue;
        out.push_back(blank == std::string::npos ? name : name + "=" + rest.substr(blank + 1));
    }
}

}  // namespace

int main(int argc, char **argv)
{
    ParseSetup setup;
    std::vector<std::string> trees;
    std::string only, extra_letters;
    const char *dump = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "-I") && i + 1 < argc)
            setup.include_dirs.push_back(argv[++i]);
        else if (!strcmp(argv[i], "-D") && i + 1 < argc)
            add_macros(argv[++i], setup.macros);
        else if (!strcmp(argv[i], "--only") && i + 1 < argc)
            only = argv[++i];
        else if (!strcmp(argv[i], "--letters") && i + 1 < argc)
            extra_letters += argv[++i];
        else if (!strcmp(argv[i], "--dump") && i + 1 < argc)
            dump = argv[++i];
        else
            trees.push_back(argv[i]);
    }
    setup.flags |= parser_flags_from_letters(extra_letters.c_str());
    std::vector<std::string> load_includes = setup.include_dirs;
    const char *usage = "usage: parserbench [-I include-dir]... [-D name[=value]|@file]... [--letters options] "
                        "[--only phase] [--dump file] <tree>...\n";
    if (trees.empty()) {
        fputs(usage, stderr);
        return 2;
    }
    // An option it does not know, or a tree that is not a directory, is
    // told before any phase runs (the walk below would only throw).
    for (const std::string &tree : trees)
        if (tree.size() > 1 && tree[0] == '-') {
            fprintf(stderr, "parserbench: unknown option %s\n%s", tree.c_str(), usage);
            return 2;
        } else if (!fs::is_directory(tree)) {
            fprintf(stderr, "parserbench: %s: not a directory\n", tree.c_str());
            return 2;
        }
    // Without -I, a tree's own "include" directory (the generated tree's).
    if (setup.include_dirs.empty())
        for (const std::string &tree : trees)
            if (fs::is_directory(tree + "/include"))
                setup.include_dirs.push_back(tree + "/include");
    std::vector<std::string> sources, all;
    long lines = 0;
    for (const std::string &tree : trees) {
        for (const auto &e : fs::recursive_directory_iterator(tree)) {
            if (!e.is_regular_file())
                continue;
            std::string ext = e.path().extension();
            if (ext != ".cpp" && ext != ".cc" && ext != ".c" && ext != ".h")
                continue;
            // The lines and the list of files are the whole run's (its
            // table and ctags' input): one phase alone reads neither.
            if (only.empty()) {
                std::ifstream f(e.path());
                lines += std::count(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>(), '\n');
                all.push_back(e.path());
            }
            if (ext != ".h")
                sources.push_back(e.path());
        }
    }
    std::sort(sources.begin(), sources.end());

    auto scan = [&]() {
        long tokens = 0;
        for (const std::string &s : sources)
            tokens += scan_file(s.c_str(), setup);
        return tokens;
    };
    auto parse = [&]() {
        CountingBuilder b;
        for (const std::string &s : sources)
            parse_file(s.c_str(), &b, setup);
        return b.n;
    };
    // The parse into the program database, without and with the symbol
    // cache a load may be given (option letter "C": a header is parsed once
    // and replayed for later top files).
    auto into_database = [&](const ParseSetup &with) {
        return [&sources, with, dump]() {
            SymBuilder b;
            // Include searches remembered for the whole run, as a load does.
            include_search_memo(true);
            for (const std::string &s : sources)
                parse_file(s.c_str(), &b, with);
            include_search_memo(false);
            b.flush();
            if (dump)
                dump_database(b, dump);
            return 1L;
        };
    };
    ParseSetup cached = setup;
    cached.flags |= parser_flags_from_letters("C");
    auto database = into_database(setup);
    auto database_cached = into_database(cached);
    // The load driver over the trees' source directories, as kstrndb runs it.
    auto whole_load = [&](const char *letters) {
        return [&, letters]() {
            std::vector<std::string> dirs, includes = load_includes;
            load_directories(trees, &dirs, includes.empty() ? &includes : nullptr);
            StrList paths, directories, macros, extensions;
            for (const std::string &i : includes)
                paths.add(i.c_str());
            // Names and values in turn, as the load's source list gives them.
            for (const std::string &m : setup.macros) {
                size_t eq = m.find('=');
                macros.add(m.substr(0, eq).c_str());
                macros.add(eq == std::string::npos ? "1" : m.substr(eq + 1).c_str());
            }
            set_vizo_source_path_from_list(&paths);
            for (const std::string &d : dirs)
                directories.add(d.c_str());
            for (const char *e : {"cpp", "cc", "c", "h"})
                extensions.add(e);
            SymParser::source_extensions = &extensions;
            // The texts a load sends the navigator, on standard error when
            // option letters are given.
            if (!extra_letters.empty())
                SymParser::info_sink = [](const char *text) { fprintf(stderr, "%s\n", text); };
            std::string options = std::string(letters) + extra_letters;
            SymBuilder b;
            SymParser parser;
            parser.parse(&directories, &b, &macros, options.c_str(), 4 << 20);
            b.flush();
            if (dump)
                dump_database(b, dump);
            SymParser::source_extensions = nullptr;
            return 1L;
        };
    };
    if (!only.empty()) {
        const std::pair<const char *, std::function<long()>> phases[] = {
            {"scan", scan},           {"parse", parse},     {"database", database},
            {"cached", database_cached}, {"load", whole_load("")}, {"load-cached", whole_load("C")}};
        for (const auto &p : phases)
            if (only == p.first)
                return p.second() > 0 ? 0 : 1;
        fprintf(stderr, "parserbench: no phase %s (scan, parse, database, cached, load, load-cached)\n", only.c_str());
        return 2;
    }
    char list_name[] = "/tmp/parserbench.XXXXXX";
    int list_fd = mkstemp(list_name);
    if (list_fd < 0)
        return 1;
    {
        std::ofstream list(list_name);
        for (const std::string &a : all)
            list << a << "\n";
    }
    close(list_fd);
    // ctags itself, started without a shell between: its tags thrown away
    // (the goal's comparison), and written to a tag file as a user's run
    // writes them, sorted (the parser's phases keep their records too).
    char tags_dir[] = "/tmp/parserbench-tags.XXXXXX";
    if (!mkdtemp(tags_dir))
        return 1;
    std::string tags_file = std::string(tags_dir) + "/tags";
    // And on no file at all: its own start (it sets up every language's
    // parser), which its rows count and the parser's phases, run in a
    // child of this process set up already, do not.
    std::string no_files = std::string(tags_dir) + "/none";
    fclose(fopen(no_files.c_str(), "w"));
    auto ctags_to = [&](const std::string &out, const std::string &list = std::string()) {
        return [&, out, list]() {
            return measure_program({"ctags", "--languages=C,C++", "--langmap=C++:+.cc", "-f", out, "-L",
                                    list.empty() ? std::string(list_name) : list});
        };
    };
    auto in_child = [](std::function<long()> fn) { return [fn]() { return measure(fn); }; };
    std::vector<Result> r = medians({in_child(scan), in_child(parse), in_child(database), in_child(database_cached),
                                     ctags_to("/dev/null"), ctags_to(tags_file), ctags_to("/dev/null", no_files)});
    unlink(list_name);
    unlink(tags_file.c_str());
    unlink(no_files.c_str());
    rmdir(tags_dir);
    const Result &c = r[4];
    // ctags' own failure (it dies on 100,000 nested braces) is told, and
    // the parser's figures still count.
    if (!c.ok || !r[5].ok)
        printf("ctags failed on these files: its figures are of a failed run\n");
    if (!r[0].ok || !r[1].ok || !r[2].ok || !r[3].ok || !r[6].ok) {
        fprintf(stderr, "parserbench: a phase failed (scan %d, parse %d, database %d, cached %d, ctags %d, ctags tag file %d, ctags start %d)\n",
                r[0].ok, r[1].ok, r[2].ok, r[3].ok, c.ok, r[5].ok, r[6].ok);
        return 1;
    }
    printf("trees:");
    for (const std::string &t : trees)
        printf(" %s", t.c_str());
    double load[1] = {0};
    getloadavg(load, 1);
    printf("\n%zu source files, %zu files with headers, %ld lines; median of %d runs (load average %.1f)\n",
           sources.size(), all.size(), lines, kRuns, load[0]);
    printf("%-30s %9s %12s %10s %16s %9s %14s\n", "phase", "seconds", "lines/s", "peak MB", "speed vs ctags",
           "cpu s", "cpu vs ctags");
    auto row = [&](const char *name, const Result &x) {
        printf("%-30s %9.3f %12.0f %10.1f %15.2fx %9.3f %13.2fx\n", name, x.seconds, lines / x.seconds,
               x.peak_kb / 1024.0, c.seconds / x.seconds, x.cpu, c.cpu / x.cpu);
    };
    row("scanner + preprocessor", r[0]);
    row("grammar + actions", r[1]);
    row("parse into program database", r[2]);
    row("  the same, symbol cache (C)", r[3]);
    row("ctags (same files)", c);
    row("ctags writing its tag file", r[5]);
    row("ctags on no file (its start)", r[6]);
    printf("symbol cache (C) vs ctags writing its tag file: %.2fx (cpu %.2fx)\n", r[5].seconds / r[3].seconds,
           r[5].cpu / r[3].cpu);
    printf("scanner tokens %ld, builder calls %ld\n", r[0].count, r[1].count);
    return 0;
}
