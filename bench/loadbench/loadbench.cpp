// A whole project load through the engine kstrndb, spoken to as the
// navigator speaks (settings, "load", each progress text released, then
// "loaded"): seconds, files per second, round trips for progress texts and
// the engine's peak memory; the parse alone (the parser bench's figure for
// the same tree, given on the command line) as the reference. Then
// "grep_files" for a word over every file of the project against
// grep -n -F over the same files, in the same run.
//
//   loadbench <kstrndb> <resource dir/> <tree> <parse-alone seconds> [word]
//
// With --real, the whole load of a real source tree instead (every
// directory under it holding sources, "tests" directories left out, its
// "include" directories as the include path) against universal-ctags over
// the same files: seven rounds of a load, ctags and an uncached load (after
// one round that warms up; LOADBENCH_ROUNDS sets another number), each
// round's ratios and their median and worst. LOADBENCH_SMAPS names a file
// for the engine's memory map at the end of a load, LOADBENCH_PAGES one
// for the file offsets of the resident pages of each file it maps.
//
//   loadbench --real <kstrndb> <resource dir/> [option]... <tree>...
//
// Options of --real, a project's settings as a user enters them: "-I dir"
// an include path (instead of the trees' "include" directories), "-D
// NAME[=VALUE]" a project macro, "-fxxx" an option of g++ alone, "--host-macros" the host g++'s own macros
// as project macros (what "g++ -dM -E" predefines), "--ext list" the
// source extensions (default "cpp;cc;h;"), "--gxx" also
// "g++ -fsyntax-only" over the same files with the same include paths and
// macros, one process per file as a build runs it (once, in the first
// counted round; LOADBENCH_GXX_JOBS of them at a time, default 4, their
// processor time summed: what one process after the other takes).
#include "../lib/enginewire.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// A "Name:  N kB" line of a process's status (-1: none).
long statusKb(pid_t pid, const char *field)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    size_t n = strlen(field);
    while (std::getline(f, line))
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
            return atol(line.c_str() + n + 1);
    return -1;
}

long peakKb(pid_t pid) { return statusKb(pid, "VmHWM"); }

// The resident pages of each mapping of a file (from the process's page
// map): a line per mapping, its path and the file offsets in KB of its
// present pages, to tell which functions' pages a load brought in.
void writePages(pid_t pid, const char *to)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    int fd = open(("/proc/" + std::to_string(pid) + "/pagemap").c_str(), O_RDONLY);
    std::ofstream out(to);
    std::string line;
    long page = sysconf(_SC_PAGESIZE);
    while (fd >= 0 && std::getline(maps, line)) {
        unsigned long start = 0, end = 0, offset = 0;
        char perms[8] = {}, path[512] = {};
        if (sscanf(line.c_str(), "%lx-%lx %7s %lx %*s %*s %511s", &start, &end, perms, &offset, path) < 4 ||
            path[0] != '/')
            continue;
        out << path << " " << perms;
        for (unsigned long a = start; a < end; a += page) {
            uint64_t entry = 0;
            if (pread(fd, &entry, sizeof entry, off_t(a / page * sizeof entry)) == sizeof entry && (entry >> 63))
                out << " " << (offset + (a - start)) / 1024;
        }
        out << "\n";
    }
    if (fd >= 0)
        close(fd);
}

// A list reply's text: inline, or the transfer file it names.
std::string listOf(const std::string &payload)
{
    if (payload.empty() || payload[0] != '@')
        return payload;
    std::ifstream f(payload.substr(1));
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool ask(enginewire::Engine &e, const std::string &name, const std::string &payload, const std::string &reply,
         std::string *answer = nullptr)
{
    std::string got, text;
    if (!e.send(name, payload) || !e.receive(&got, &text))
        return false;
    if (got != reply) {
        fprintf(stderr, "loadbench: %s answered %s (%s)\n", name.c_str(), got.c_str(), text.c_str());
        return false;
    }
    if (answer)
        *answer = text;
    return true;
}

struct Run {
    double seconds = 0;
    long peak_kb = 0;
    bool ok = false;
    double cpu = 0;   // the engine's own processor time (user and system)
    long faults = 0;  // the engine's page faults (minor ones: memory it touched first)
    long texts = 0;   // progress texts, one round trip each
    // The engine's resident memory before the load, and at its end the
    // part of it that is its own (heap, stack) and the part that is the
    // program's and its libraries' pages.
    long start_kb = 0, anon_kb = 0, file_kb = 0;
};

// Processor seconds a running process has used so far, and its minor page
// faults in *faults.
double cpuSeconds(pid_t pid, long *faults)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(stat.substr(close + 2));
    std::string skip;
    for (int i = 3; i < 10; ++i)
        fields >> skip;
    fields >> *faults;
    for (int i = 11; i < 14; ++i)
        fields >> skip;
    long user = 0, sys = 0;
    fields >> user >> sys;
    return double(user + sys) / double(sysconf(_SC_CLK_TCK));
}

// The parse settings a new project's navigator sends: calls recorded,
// headers cached in 4 MB, no macro check.
const char kNavigatorParsing[] = "1;0;1;4;0;";
// The same without the header cache: every top file reads its headers.
const char kUncachedParsing[] = "1;0;0;0;0;";

// One whole load of the directories listed in `list` by a fresh engine.
// The project's settings of a real tree's load.
struct Project {
    std::string includes = "";          // "dir;" each
    std::string macros = "";            // "NAME=VALUE;" each
    std::string extensions = "cpp;cc;h;";
};

Run loadOnce(const char *kstrndb, const char *resources, const Project &project, const std::string &list,
             const char *parsing = kNavigatorParsing)
{
    Run r;
    enginewire::Engine e;
    // Timed from the engine's start, as ctags' run is from its own: the
    // navigator starts an engine for each load.
    auto t0 = Clock::now();
    if (!e.start(kstrndb, resources))
        return r;
    bool ok = ask(e, "set_ks_source_xtn", project.extensions, "ks_source_xtn_set") &&
              ask(e, "set_ks_include_xtn", "h;", "ks_include_xtn_set") &&
              ask(e, "set_ks_include_paths", project.includes, "ks_include_paths_set") &&
              (project.macros.empty() || ask(e, "set_ks_macros", project.macros, "ks_macros_set")) &&
              ask(e, "set_ks_parsing", parsing, "ks_parsing_set");
    r.start_kb = statusKb(e.pid, "VmRSS");
    // For a closer look: the engine's memory map before the load.
    if (const char *smaps = getenv("LOADBENCH_SMAPS_START"); smaps && parsing == kNavigatorParsing) {
        std::ifstream in("/proc/" + std::to_string(e.pid) + "/smaps");
        std::ofstream out(smaps);
        out << in.rdbuf();
    }
    std::string name, payload;
    ok = ok && e.send("load", "@" + list);
    while (ok && (ok = e.receive(&name, &payload)) && name != "loaded" && name != "loaded_warnings") {
        ok = name == "information" && e.send("continue");
        r.texts++;
    }
    r.seconds = since(t0);
    r.peak_kb = peakKb(e.pid);
    r.anon_kb = statusKb(e.pid, "RssAnon");
    r.file_kb = statusKb(e.pid, "RssFile");
    r.cpu = cpuSeconds(e.pid, &r.faults);
    // For a closer look: the engine's memory map at the end of the load.
    if (const char *smaps = getenv("LOADBENCH_SMAPS"); smaps && parsing == kNavigatorParsing) {
        std::ifstream in("/proc/" + std::to_string(e.pid) + "/smaps");
        std::ofstream out(smaps);
        out << in.rdbuf();
    }
    if (const char *pages = getenv("LOADBENCH_PAGES"); pages && parsing == kNavigatorParsing)
        writePages(e.pid, pages);
    r.ok = ok;
    e.stop();
    return r;
}

// universal-ctags over the files listed in `files`, its tags written to
// `tags` (a real file: ctags truncates what it wrote, which /dev/null refuses).
Run ctagsOnce(const std::string &files, const std::string &tags)
{
    Run r;
    std::string tags_arg = tags, files_arg = files;
    std::vector<char *> argv = {const_cast<char *>("ctags"), const_cast<char *>("--languages=C,C++"),
                                const_cast<char *>("--langmap=C++:+.cc"), const_cast<char *>("-f"), tags_arg.data(),
                                const_cast<char *>("-L"), files_arg.data(), nullptr};
    // Spawned from a process that shares the bench's memory until ctags
    // runs: a forked child's peak would begin with every page of the bench.
    auto t0 = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return r;
    int status = 0;
    struct rusage ru;
    r.ok = wait4(pid, &status, 0, &ru) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    r.seconds = since(t0);
    r.peak_kb = ru.ru_maxrss;
    return r;
}

// "g++ -fsyntax-only" over each file, `jobs` processes at a time: the wall
// time in seconds, the processes' processor time summed in cpu and their
// largest peak in peak_kb; ok when every file compiled (a file g++ refuses
// still costs its time and is counted in *refused).
Run gxxOnce(const std::vector<std::string> &files, const std::vector<std::string> &flags, int jobs, int *refused)
{
    Run r;
    r.ok = true;
    *refused = 0;
    auto t0 = Clock::now();
    size_t next = 0;
    int running = 0;
    while (next < files.size() || running > 0) {
        while (running < jobs && next < files.size()) {
            const std::string &f = files[next++];
            std::vector<std::string> args = {"g++", "-fsyntax-only", "-w"};
            args.insert(args.end(), flags.begin(), flags.end());
            if (fs::path(f).extension() == ".h")
                args.insert(args.end(), {"-x", "c++"});
            args.push_back(f);
            std::vector<char *> argv;
            for (std::string &a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            posix_spawn_file_actions_t quiet;
            posix_spawn_file_actions_init(&quiet);
            posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
            pid_t pid = 0;
            int rc = posix_spawnp(&pid, "g++", &quiet, nullptr, argv.data(), environ);
            posix_spawn_file_actions_destroy(&quiet);
            if (rc != 0) {
                r.ok = false;
                return r;
            }
            ++running;
        }
        int status = 0;
        struct rusage ru;
        if (wait4(-1, &status, 0, &ru) <= 0)
            break;
        --running;
        r.cpu += double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
        r.peak_kb = std::max(r.peak_kb, long(ru.ru_maxrss));
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            ++*refused;
    }
    r.seconds = since(t0);
    return r;
}

// The median of one figure of the runs, and whether every run went well.
template <typename F>
double medianOf(const std::vector<Run> &runs, F figure)
{
    std::vector<double> v;
    for (const Run &r : runs)
        v.push_back(double(figure(r)));
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Each figure's own median over the runs (not the figures of the run of
// median time).
Run median(const std::vector<Run> &runs)
{
    Run m;
    m.seconds = medianOf(runs, [](const Run &r) { return r.seconds; });
    m.peak_kb = long(medianOf(runs, [](const Run &r) { return r.peak_kb; }));
    m.cpu = medianOf(runs, [](const Run &r) { return r.cpu; });
    m.faults = long(medianOf(runs, [](const Run &r) { return r.faults; }));
    m.texts = long(medianOf(runs, [](const Run &r) { return r.texts; }));
    m.start_kb = long(medianOf(runs, [](const Run &r) { return r.start_kb; }));
    m.anon_kb = long(medianOf(runs, [](const Run &r) { return r.anon_kb; }));
    m.file_kb = long(medianOf(runs, [](const Run &r) { return r.file_kb; }));
    m.ok = std::all_of(runs.begin(), runs.end(), [](const Run &r) { return r.ok; });
    return m;
}

// The ratios of the engine's runs to ctags' run of the same round (run one
// after the other, they meet the same moment of a busy machine): the
// median and the worst of the rounds.
struct Ratio {
    double median = 0, worst = 0;
};
template <typename F>
Ratio ratios(const std::vector<Run> &ours, const std::vector<Run> &theirs, F figure)
{
    std::vector<double> v;
    for (size_t i = 0; i < ours.size(); ++i)
        v.push_back(double(figure(ours[i])) / double(figure(theirs[i])));
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.back()};
}

int realTree(const char *kstrndb, const char *resources, const std::vector<std::string> &trees, Project project,
             const std::vector<std::string> &gxx_flags, bool gxx)
{
    std::vector<std::string> dirs, files;
    bool own_includes = project.includes.empty();
    auto in_tests = [](const fs::path &p) { return std::find(p.begin(), p.end(), "tests") != p.end(); };
    std::vector<std::string> extensions;
    std::stringstream ext_list(project.extensions);
    for (std::string x; std::getline(ext_list, x, ';');)
        if (!x.empty())
            extensions.push_back("." + x);
    std::vector<fs::path> all;
    for (const std::string &tree : trees) {
        all.push_back(tree);
        for (const auto &e : fs::recursive_directory_iterator(tree))
            all.push_back(e.path());
    }
    std::sort(all.begin(), all.end());
    // A directory's files and its subdirectories' sort among each other
    // ("Poco/A.h", "Poco/Crypto/B.h", "Poco/D.h"): each directory is
    // listed once, as a project lists it, not once per run of its files.
    std::set<fs::path> listed;
    for (const fs::path &p : all) {
        if (in_tests(p))
            continue;
        if (fs::is_directory(p)) {
            if (own_includes && p.filename() == "include")
                project.includes += p.string() + ";";
            continue;
        }
        if (std::find(extensions.begin(), extensions.end(), p.extension().string()) == extensions.end())
            continue;
        files.push_back(p);
        if (listed.insert(p.parent_path()).second)
            dirs.push_back(p.parent_path());
    }
    std::vector<std::string> gflags = gxx_flags;
    if (own_includes) {
        std::stringstream inc(project.includes);
        for (std::string d; std::getline(inc, d, ';');)
            gflags.push_back("-I" + d);
    }
    char work[] = "/tmp/loadbench-XXXXXX";
    if (files.empty() || !mkdtemp(work)) {
        fprintf(stderr, "loadbench: no sources under %s\n", trees[0].c_str());
        return 1;
    }
    std::string list = std::string(work) + "/dirs", file_list = std::string(work) + "/files";
    {
        std::ofstream l(list), f(file_list);
        for (const std::string &d : dirs)
            l << d << "\n";
        for (const std::string &x : files)
            f << x << "\n";
    }
    // A round: a load with the navigator's settings, ctags, a load without
    // the cache. The first round only warms the page cache and the
    // programs' pages for both sides and is not counted.
    int rounds = 7;
    if (const char *n = getenv("LOADBENCH_ROUNDS"); n && atoi(n) > 0)
        rounds = atoi(n);
    std::vector<Run> loads, uncached, tags;
    Run gxx_run;
    int refused = 0, gxx_jobs = 4;
    if (const char *n = getenv("LOADBENCH_GXX_JOBS"); n && atoi(n) > 0)
        gxx_jobs = atoi(n);
    const char *uncached_env = getenv("LOADBENCH_UNCACHED");
    bool uncached_runs = !uncached_env || strcmp(uncached_env, "0") != 0;
    std::string tags_file = std::string(work) + "/tags";
    for (int i = -1; i < rounds; ++i) {
        Run l = loadOnce(kstrndb, resources, project, list);
        Run c = ctagsOnce(file_list, tags_file);
        // LOADBENCH_UNCACHED=0 leaves out the load without the cache (on
        // Qt's tree it reads the library's headers for each of 400 files).
        Run u = uncached_runs ? loadOnce(kstrndb, resources, project, list, kUncachedParsing) : c;
        if (i < 0)
            continue;
        if (i == 0 && gxx)
            gxx_run = gxxOnce(files, gflags, gxx_jobs, &refused);
        loads.push_back(l);
        tags.push_back(c);
        uncached.push_back(u);
    }
    fs::remove_all(work);
    Run l = median(loads), u = median(uncached), c = median(tags);
    if (!l.ok || !u.ok || !c.ok) {
        fprintf(stderr, "loadbench: a run failed (kstrndb %d, uncached %d, ctags %d)\n", l.ok, u.ok, c.ok);
        return 1;
    }
    auto seconds = [](const Run &r) { return r.seconds; };
    auto peak = [](const Run &r) { return r.peak_kb; };
    Ratio time = ratios(loads, tags, seconds), memory = ratios(loads, tags, peak);
    Ratio utime = ratios(uncached, tags, seconds), umemory = ratios(uncached, tags, peak);
    double load[1] = {0};
    getloadavg(load, 1);
    std::string names;
    for (const std::string &t : trees)
        names += (names.empty() ? "" : " ") + t;
    printf("real tree %s: %zu directories, %zu files; medians of %d rounds after one to warm up (load average %.1f)\n",
           names.c_str(), dirs.size(), files.size(), rounds, load[0]);
    printf("whole load through kstrndb, from the engine's start: %.3f s, peak %.1f MB (engine processor time %.3f s, "
           "%ld page faults, %ld progress texts, one round trip each; the navigator's settings %s)\n",
           l.seconds, l.peak_kb / 1024.0, l.cpu, l.faults, l.texts, kNavigatorParsing);
    if (uncached_runs)
        printf("  without the header cache: %.3f s, peak %.1f MB (engine processor time %.3f s, %ld page faults, %ld "
           "progress texts)\n",
           u.seconds, u.peak_kb / 1024.0, u.cpu, u.faults, u.texts);
    printf("  the engine before the load %.1f MB; at the end %.1f MB its own, %.1f MB the program's and "
           "libraries' pages\n",
           l.start_kb / 1024.0, l.anon_kb / 1024.0, l.file_kb / 1024.0);
    printf("ctags (same files):         %.3f s, peak %.1f MB\n", c.seconds, c.peak_kb / 1024.0);
    printf("kstrndb / ctags, round by round: time %.2fx (worst %.2fx), peak memory %.2fx (worst %.2fx)\n",
           time.median, time.worst, memory.median, memory.worst);
    if (uncached_runs)
        printf("  without the cache: time %.2fx (worst %.2fx), peak memory %.2fx (worst %.2fx)\n", utime.median,
           utime.worst, umemory.median, umemory.worst);
    if (gxx) {
        if (!gxx_run.ok) {
            fprintf(stderr, "loadbench: g++ could not be started\n");
            return 1;
        }
        printf("g++ -fsyntax-only, one process per file (%d at a time): %.3f s of processor time summed (%.3f s "
               "wall), largest peak %.1f MB, %d of %zu files refused\n",
               gxx_jobs, gxx_run.cpu, gxx_run.seconds, gxx_run.peak_kb / 1024.0, refused, files.size());
        printf("kstrndb / g++ one file after the other: time %.3fx\n", l.seconds / gxx_run.cpu);
    }
    return 0;
}

// The host g++'s own object-like macros as "NAME=VALUE;" items.
std::string hostMacros()
{
    std::string out;
    FILE *p = popen("g++ -dM -E -x c++ /dev/null", "r");
    if (!p)
        return out;
    char line[4096];
    while (fgets(line, sizeof line, p)) {
        std::string l(line);
        if (!l.empty() && l.back() == '\n')
            l.pop_back();
        if (l.rfind("#define ", 0) != 0)
            continue;
        std::string rest = l.substr(8);
        size_t blank = rest.find(' ');
        std::string name = rest.substr(0, blank), value = blank == std::string::npos ? "1" : rest.substr(blank + 1);
        // A function-like macro is no project macro; a ";" would end the
        // item in the settings request.
        if (name.find('(') != std::string::npos || value.find(';') != std::string::npos)
            continue;
        out += name + "=" + value + ";";
    }
    pclose(p);
    return out;
}

int realMain(int argc, char **argv)
{
    Project project;
    std::vector<std::string> trees, gxx_flags;
    bool gxx = false;
    for (int i = 4; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-I" && i + 1 < argc) {
            project.includes += std::string(argv[++i]) + ";";
            gxx_flags.push_back("-I" + std::string(argv[i]));
        } else if (a == "-D" && i + 1 < argc) {
            std::string m = argv[++i];
            gxx_flags.push_back("-D" + m);
            project.macros += (m.find('=') == std::string::npos ? m + "=1" : m) + ";";
        } else if (a.rfind("-D", 0) == 0 && a.size() > 2) {
            gxx_flags.push_back(a);
            std::string m = a.substr(2);
            project.macros += (m.find('=') == std::string::npos ? m + "=1" : m) + ";";
        } else if (a.rfind("-f", 0) == 0) {
            gxx_flags.push_back(a);  // the compiler's alone ("-fPIC", as Qt's build asks)
        } else if (a == "--host-macros") {
            project.macros = hostMacros() + project.macros;
        } else if (a == "--ext" && i + 1 < argc) {
            project.extensions = argv[++i];
        } else if (a == "--gxx") {
            gxx = true;
        } else {
            trees.push_back(fs::weakly_canonical(fs::absolute(a)));
        }
    }
    if (trees.empty()) {
        fprintf(stderr, "usage: loadbench --real <kstrndb> <resource dir/> [-I dir] [-D macro] [--host-macros] "
                        "[--ext list] [--gxx] <tree>...\n");
        return 2;
    }
    return realTree(argv[2], argv[3], trees, project, gxx_flags, gxx);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc >= 5 && !strcmp(argv[1], "--real"))
        return realMain(argc, argv);
    if (argc < 5) {
        fprintf(stderr, "usage: loadbench <kstrndb> <resource dir/> <tree> <parse-alone seconds> [word]\n");
        return 2;
    }
    std::string tree = fs::absolute(argv[3]);
    double alone = atof(argv[4]);
    std::string word = argc > 5 ? argv[5] : "set3";
    std::vector<std::string> dirs;
    size_t sources = 0;
    for (const auto &d : fs::directory_iterator(tree)) {
        if (!d.is_directory() || d.path().filename() == "include")
            continue;
        dirs.push_back(d.path());
        for (const auto &f : fs::directory_iterator(d.path()))
            sources += f.path().extension() == ".cpp";
    }
    std::string list = tree + "/load.list";
    {
        std::ofstream l(list);
        for (const std::string &d : dirs)
            l << d << "\n";
    }
    enginewire::Engine e;
    if (!e.start(argv[1], argv[2]))
        return 1;
    bool ok = ask(e, "set_ks_source_xtn", "cpp;", "ks_source_xtn_set") &&
              ask(e, "set_ks_include_xtn", "h;", "ks_include_xtn_set") &&
              ask(e, "set_ks_include_paths", tree + "/include;", "ks_include_paths_set");
    if (!ok) {
        e.stop();
        return 1;
    }
    auto t0 = Clock::now();
    long texts = 0;
    std::string name, payload;
    ok = e.send("load", "@" + list);
    while (ok && e.receive(&name, &payload)) {
        if (name == "loaded" || name == "loaded_warnings")
            break;
        if (name != "information") {
            fprintf(stderr, "loadbench: the load answered %s (%s)\n", name.c_str(), payload.c_str());
            ok = false;
            break;
        }
        texts++;
        ok = e.send("continue");
    }
    double load = since(t0);
    long peak = peakKb(e.pid);
    // Every file of the project, then one search over all of them.
    std::string files;
    ok = ok && ask(e, "list_files", "1;*;", "files_list", &files);
    std::string ids, paths;
    size_t nfiles = 0;
    files = listOf(files);
    for (size_t at = 0; ok && at < files.size() && files.compare(at, std::string::npos, "0") != 0;) {
        size_t a = files.find(';', at), b = a == std::string::npos ? a : files.find(';', a + 1);
        if (b == std::string::npos)
            break;
        ids += files.substr(at, a - at) + ";";
        paths += " '" + files.substr(a + 1, b - a - 1) + "'";
        nfiles++;
        at = b + 1;
    }
    std::string grepped;
    auto g0 = Clock::now();
    ok = ok && ask(e, "grep_files", std::to_string(word.size()) + ";" + word + ";" + ids, "files_grepped", &grepped);
    grepped = listOf(grepped);
    double ours = since(g0);
    e.stop();
    if (!ok || nfiles == 0) {
        fprintf(stderr, "loadbench: the engine did not answer the load or the file list\n");
        return 1;
    }
    auto p0 = Clock::now();
    int rc = system(("grep -n -F -e '" + word + "'" + paths + " >/dev/null").c_str());
    double peer = since(p0);
    printf("project: %zu directories, %zu source files, %zu files known to the engine\n", dirs.size(), sources,
           nfiles);
    printf("load through kstrndb: %.3f s, %.0f files/s, %ld progress texts (one round trip each), peak %.1f MB\n",
           load, sources / load, texts, peak / 1024.0);
    printf("parse alone (parser bench): %.3f s; load / parse alone = %.2fx\n", alone, alone > 0 ? load / alone : 0);
    printf("grep_files '%s': %.4f s; grep -n -F: %.4f s (exit %d); ratio %.2fx\n", word.c_str(), ours, peer,
           WEXITSTATUS(rc), peer > 0 ? ours / peer : 0);
    return 0;
}
