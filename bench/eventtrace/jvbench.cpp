// Loading event logs against reading their bytes, each run in a process of
// its own so that its peak resident memory is its own.
//
//   jvbench load LOG [RUNS]     raw reads and loads of LOG in turn, the page
//                               cache dropped before each; medians, the
//                               speed ratio and memory above the idle size;
//                               the load as the library does it (in parallel
//                               for a log this large) and on one thread
//   jvbench cold LOG [RUNS]     a raw read and the parallel load in turn,
//                               the page cache dropped before each: one
//                               line a run
//   jvbench stages LOG [RUNS]   the parallel load alone, the file cached:
//                               wall and each part's processor time
//   jvbench contexts N [DIR]    a log of N switches to new tasks, loaded
//   jvbench once LOG            one load in this process (for profilers)
//
// Every line that the run script collects begins with "row".
#include "jvapi.h"
#include "jvcore.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tcl.h>
#include <unistd.h>
#include <vector>

namespace {

using clk = std::chrono::steady_clock;

// Drops cached file pages before a timed half: the whole cache when the
// system lets us (root, outside a container), else the file's own pages.
const char *uncache(const char *path)
{
    sync();
    int fd = open("/proc/sys/vm/drop_caches", O_WRONLY);
    bool dropped = fd >= 0 && write(fd, "3\n", 2) == 2;
    if (fd >= 0)
        close(fd);
    fd = open(path, O_RDONLY);
    if (fd >= 0) {
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        close(fd);
    }
    return dropped ? "drop_caches" : "fadvise";
}

long rssKiB()
{
    FILE *f = fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (f) {
        if (fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct Result {
    double secs = 0;
    double cpu = 0;    // the child's processor time, user and system (from the kernel)
    double sys = 0;    // the system's part of it
    long idleKiB = 0, peakKiB = 0;
    double records = 0, events = 0;
    double storePages = 0, writeCalls = 0;
    unsigned contexts = 0;
    // Of a parallel load, the processor time of each part (seconds).
    double loading = 0, parsing = 0, storing = 0, writing = 0, reading = 0;
    unsigned long chunks = 0;
    unsigned workers = 0;
    int ok = 0;
};

// Runs fn in a child; its figures come back through a pipe, its peak
// memory from the kernel's account of the child.
template <class F> Result inChild(F fn)
{
    int p[2];
    if (pipe(p) != 0)
        return {};
    pid_t pid = fork();
    if (pid == 0) {
        close(p[0]);
        Result r = fn();
        r.ok = 1;
        ssize_t w = write(p[1], &r, sizeof r);
        _exit(w == (ssize_t)sizeof r ? 0 : 1);
    }
    close(p[1]);
    Result r;
    if (read(p[0], &r, sizeof r) != (ssize_t)sizeof r)
        r.ok = 0;
    close(p[0]);
    int status;
    rusage ru;
    wait4(pid, &status, 0, &ru);
    r.peakKiB = ru.ru_maxrss;
    r.sys = ru.ru_stime.tv_sec + ru.ru_stime.tv_usec / 1e6;
    r.cpu = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + r.sys;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        r.ok = 0;
    return r;
}

Result rawRead(const char *path, size_t chunk)
{
    return inChild([&] {
        Result r;
        r.idleKiB = rssKiB();
        auto t0 = clk::now();
        int fd = open(path, O_RDONLY);
        std::vector<char> buf(chunk);
        while (read(fd, buf.data(), chunk) > 0) {
        }
        close(fd);
        r.secs = std::chrono::duration<double>(clk::now() - t0).count();
        return r;
    });
}

// The library's idle size is that of a process holding an interpreter and
// an empty event base (library, parser's dictionary and store made). With
// decodeOnly the parser is the benchmark's own that keeps nothing (and
// cannot parse in parallel); with oneThread the load does not either.
Result load(const char *path, bool decodeOnly = false, bool oneThread = false)
{
    return inChild([&] {
        Result r;
        if (decodeOnly) {
            const char *base = getenv("ZORVAN_BASE");
            std::string dir = std::string(base ? base : ".") + "/host/bench/nullparse";
            setenv("ZORVAN_PLUGIN_PATH", dir.c_str(), 1);
        }
        if (oneThread)
            setenv("ZORVAN_JV_THREADS", "1", 1);
        Tcl_Interp *interp = Tcl_CreateInterp();
        JVEventBase eb(interp);
        r.idleKiB = rssKiB();
        auto t0 = clk::now();
        try {
            if (eb.load(path) != 0)
                _exit(1);
        } catch (const jv_error &e) {
            fprintf(stderr, "jvbench: %s\n", e.message());
            _exit(1);
        }
        r.secs = std::chrono::duration<double>(clk::now() - t0).count();
        r.records = (double)eb.internal()->recordsRead();
        r.events = (double)eb.numEvents();
        r.contexts = (unsigned)eb.size();
        r.storePages = (double)eb.internal()->store().pages();
        r.writeCalls = (double)eb.internal()->store().writeCalls();
        const CEventBase::ParallelTimes &t = eb.internal()->parallelTimes();
        r.loading = t.loading;
        r.parsing = t.parsing;
        r.storing = t.storing;
        r.writing = eb.internal()->store().writingSeconds();
        r.reading = t.reading;
        r.chunks = t.chunks;
        r.workers = t.workers;
        return r;
    });
}

// What keeping the events in the store costs at least: writing as many
// pages as a load of the log put in its page file, in the longest calls
// the store makes (a file of its own in the same directory, deleted).
Result storeWrites(double pages)
{
    return inChild([&] {
        Result r;
        std::string path;
        int fd = jvTempFileCreate(path, ".jvbench");
        if (fd < 0)
            _exit(1);
        const size_t call = 1024 * 512;
        std::vector<char> buf(call, 'x');
        auto t0 = clk::now();
        for (double left = pages * 512; left > 0; left -= (double)call)
            if (write(fd, buf.data(), (size_t)std::min<double>(left, (double)call)) < 0)
                _exit(1);
        r.secs = std::chrono::duration<double>(clk::now() - t0).count();
        close(fd);
        unlink(path.c_str());
        return r;
    });
}

// What appending events to contexts costs, its page writes included:
// events as many as a load stored, of the same mean size, to as many
// contexts, a dozen at a time to one context (a load's events come in
// runs between switches).
Result storeAppends(double events, unsigned contexts)
{
    return inChild([&] {
        Result r;
        Tcl_Interp *interp = Tcl_CreateInterp();
        JVEventBase eb(interp);
        CEventBase *base = eb.internal();
        std::vector<CContext *> ctx;
        for (unsigned i = 0; i < std::max(1u, contexts); i++)
            ctx.push_back(base->contextAdd("c" + std::to_string(i), i, (int)i, 0));
        // Parameter counts whose mean, 0.8, makes the mean stored event 19.2
        // bytes, as in the generated log.
        static const int counts[] = {0, 0, 1, 0, 3};
        uint32_t params[JV_MAX_PARAMS] = {1, 2, 3, 4, 5, 6, 7};
        uint32_t pick = 12345;
        const unsigned long n = (unsigned long)events;
        auto t0 = clk::now();
        for (unsigned long i = 0; i < n;) {
            pick = pick * 1103515245u + 12345u;
            CContext *c = ctx[(pick >> 8) % ctx.size()];
            for (unsigned k = 0; k < 12 && i < n; k++, i++) {
                CEvent e(60, (double)i, counts[i % 5], params);
                e.state = 0x40;
                base->eventAdd(c, e);
            }
        }
        r.secs = std::chrono::duration<double>(clk::now() - t0).count();
        r.events = (double)base->numEvents();
        return r;
    });
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The processor times of a parallel load's parts, run by run.
struct Parts {
    std::vector<double> loading, parsing, storing, writing, reading;
    void add(const Result &l)
    {
        loading.push_back(l.loading);
        parsing.push_back(l.parsing);
        storing.push_back(l.storing);
        writing.push_back(l.writing);
        reading.push_back(l.reading);
    }
};

int benchLoad(const char *path, int runs)
{
    struct stat st;
    if (stat(path, &st) != 0) {
        perror(path);
        return 1;
    }
    const double mib = st.st_size / 1048576.0;
    // The pieces JVEventBase::load reads.
    const size_t chunk = std::min<size_t>(std::max<size_t>(1, st.st_size / 100), 1 << 20);
    std::vector<double> reads, loads, above, floors, decodes, appends, loadCpu, decodeCpu, appendCpu, loadSys;
    std::vector<double> ones, oneAbove, oneCpu;
    Parts parts;
    const auto &[loading, parsing, storing, writing, reading] = parts;
    Result last;
    const char *how = "";
    for (int i = 0; i < runs; i++) {
        how = uncache(path);
        Result r = rawRead(path, chunk);
        how = uncache(path);
        Result l = load(path);
        uncache(path);
        Result o = load(path, false, true);
        if (!r.ok || !l.ok || !o.ok) {
            fprintf(stderr, "jvbench: a run failed\n");
            return 1;
        }
        ones.push_back(o.secs);
        oneAbove.push_back((o.peakKiB - o.idleKiB) / 1024.0);
        oneCpu.push_back(o.cpu);
        parts.add(l);
        Result w = storeWrites(l.storePages);
        if (!w.ok) {
            fprintf(stderr, "jvbench: writing the store's pages failed\n");
            return 1;
        }
        uncache(path);
        Result d = load(path, true);
        Result a = storeAppends(l.events, l.contexts);
        if (!d.ok || !a.ok) {
            fprintf(stderr, "jvbench: the decode-only load or the appends failed\n");
            return 1;
        }
        decodes.push_back(d.secs);
        appends.push_back(a.secs);
        loadCpu.push_back(l.cpu);
        loadSys.push_back(l.sys);
        decodeCpu.push_back(d.cpu);
        appendCpu.push_back(a.cpu);
        reads.push_back(r.secs);
        loads.push_back(l.secs);
        floors.push_back(w.secs);
        above.push_back((l.peakKiB - l.idleKiB) / 1024.0);
        last = l;
    }
    double rd = median(reads), ld = median(loads);
    printf("file            %.1f MiB, %.0f records, %u contexts, %.0f events stored; %d runs, cache dropped by %s\n",
           mib, last.records, last.contexts, last.events, runs, how);
    printf("raw read        %8.3f s  %8.1f MiB/s (median)\n", rd, mib / rd);
    printf("load            %8.3f s  %8.1f MiB/s  %10.0f records/s (median; processor time %.3f s, %.3f s of it "
           "in the system)\n",
           ld, mib / ld, last.records / ld, median(loadCpu), median(loadSys));
    const double fl = median(floors), storeMib = last.storePages * 512 / 1048576.0;
    printf("store           %.1f MiB of 512-byte pages (%.1fx the log) in %.0f write calls\n", storeMib,
           storeMib / mib, last.writeCalls);
    printf("store writes    %8.3f s  to write that many bytes alone (median)\n", fl);
    const double dc = median(decodes), ap = median(appends);
    printf("decode only     %8.3f s  reading and decoding the records, no parser work, nothing stored (median; "
           "processor time %.3f s)\n",
           dc, median(decodeCpu));
    printf("store appends   %8.3f s  appending as many events of the same mean size, page writes included (median; "
           "processor time %.3f s)\n",
           ap, median(appendCpu));
    const double on = median(ones);
    printf("one thread      %8.3f s  %8.1f MiB/s (median; processor time %.3f s)\n", on, mib / on, median(oneCpu));
    if (last.workers)
        printf("parallel parts  processor time of the loading thread %.3f s (reading, following the log's state), "
               "of %u workers %.3f s (parsing %lu chunks again), of the storing thread %.3f s, of the page "
               "writes %.3f s, of the read-ahead %.3f s (medians)\n",
               median(loading), last.workers, median(parsing), last.chunks, median(storing), median(writing),
               median(reading));
    printf("row speed  %.0f MiB: load at %.3f of the raw read's speed (goal >= 0.30)\n", mib, rd / ld);
    printf("row speed one thread %.0f MiB: load at %.3f of the raw read's speed, %.2fx the parallel load's time\n",
           mib, rd / on, on / ld);
    if (last.workers)
        printf("row stages %.0f MiB: loading thread %.3f s, workers %.3f s (%.3f s each), storing %.3f s, page "
               "writes %.3f s, read-ahead %.3f s of processor time; wall %.3f s\n",
               mib, median(loading), median(parsing), median(parsing) / last.workers, median(storing),
               median(writing), median(reading), ld);
    printf("row parts  %.0f MiB: of the one-thread load's %.3f s, decoding %.3f s, the store's appends %.3f s, the "
           "parser's own work the rest, %.3f s\n",
           mib, on, dc, ap, std::max(0.0, on - dc - ap));
    printf("row floor  %.0f MiB: writing the store's pages alone is at %.3f of the raw read's speed\n", mib, rd / fl);
    printf("row memory %.0f MiB: peak %.1f MiB above the idle %.1f MiB (goal <= 64; on one thread %.1f MiB)\n", mib,
           median(above), last.idleKiB / 1024.0, median(oneAbove));
    printf("row time   %.0f MiB: %.3f s for %.0f records\n", mib, ld, last.records);
    return 0;
}

// Switches to n new tasks, each of a priority that puts it before all
// earlier ones: every switch makes a context.
int benchContexts(unsigned n, const char *dir)
{
    std::string log;
    auto u16 = [&](uint16_t v) { log.append((const char *)&v, 2); };
    auto u32 = [&](uint32_t v) { log.append((const char *)&v, 4); };
    u16(4);
    for (uint32_t v : {90u, 1000000u, 999999u, 0u, 0u, 0u})
        u32(v);
    for (unsigned i = 0; i < n; i++) {
        u16(52);
        u32(10 + i);
        u32(0x10000 + i);
        u32(1000 + n - i);
    }
    u16(56);
    u32(10 + n);
    std::string path = std::string(dir) + "/contexts-" + std::to_string(n) + ".jvr";
    FILE *f = fopen(path.c_str(), "wb");
    if (!f || fwrite(log.data(), 1, log.size(), f) != log.size() || fclose(f) != 0) {
        perror(path.c_str());
        return 1;
    }
    Result l = load(path.c_str());
    unlink(path.c_str());
    if (!l.ok || l.contexts != n + 1) {
        fprintf(stderr, "jvbench: the log of %u contexts did not load\n", n);
        return 1;
    }
    // Peak resident memory above the idle size: what the contexts, their
    // pages and their commands cost while the load runs and after it.
    printf("row contexts %u: %.3f s (%.0f KiB log, goal < 1 s for 40000), peak %.1f MB above idle (goal <= 128 MB "
           "for 400000)\n",
           n, l.secs, log.size() / 1024.0, (l.peakKiB - l.idleKiB) * 1024 / 1e6);
    return 0;
}

}  // namespace

// The parallel load alone, RUNS times with the file's pages cached: the
// wall time and each part's processor time (medians), so that a change to
// one part is seen apart from the disk's and the machine's moods.
int benchStages(const char *path, int runs)
{
    std::vector<double> wall;
    Parts parts;
    const auto &[loading, parsing, storing, writing, reading] = parts;
    Result last;
    for (int i = 0; i < runs; i++) {
        Result l = load(path);
        if (!l.ok) {
            fprintf(stderr, "jvbench: a run failed\n");
            return 1;
        }
        wall.push_back(l.secs);
        parts.add(l);
        last = l;
    }
    printf("row stages cached: wall %.3f s; loading thread %.3f s, %u workers %.3f s each, storing %.3f s, page "
           "writes %.3f s, read-ahead %.3f s of processor time (medians of %d)\n",
           median(wall), median(loading), last.workers, median(parsing) / std::max(1u, last.workers),
           median(storing), median(writing), median(reading), runs);
    return 0;
}

// A raw read and the parallel load in turn, the page cache dropped before
// each, RUNS times: one line a run, so that alternate runs of two builds
// (or of one build in two settings) compare round by round without the
// one-thread and the decode-only loads of `load`.
int benchCold(const char *path, int runs)
{
    struct stat st;
    if (stat(path, &st) != 0) {
        perror(path);
        return 1;
    }
    const size_t chunk = std::min<size_t>(std::max<size_t>(1, st.st_size / 100), 1 << 20);
    for (int i = 0; i < runs; i++) {
        uncache(path);
        Result r = rawRead(path, chunk);
        uncache(path);
        Result l = load(path);
        if (!r.ok || !l.ok) {
            fprintf(stderr, "jvbench: a run failed\n");
            return 1;
        }
        printf("row cold %.0f MiB: load at %.3f of the raw read (%.3f / %.3f s); processor time %.2f s (system "
               "%.2f s): loading thread %.2f, workers %.2f, storing %.2f, page writes %.2f, read-ahead %.2f s; "
               "peak %.1f MiB above idle\n",
               st.st_size / 1048576.0, r.secs / l.secs, l.secs, r.secs, l.cpu, l.sys, l.loading, l.parsing,
               l.storing, l.writing, l.reading, (l.peakKiB - l.idleKiB) / 1024.0);
        fflush(stdout);
    }
    return 0;
}

int main(int argc, char **argv)
{
    Tcl_FindExecutable(argv[0]);
    if (argc >= 3 && strcmp(argv[1], "load") == 0)
        return benchLoad(argv[2], argc > 3 ? std::max(1, atoi(argv[3])) : 3);
    if (argc >= 3 && strcmp(argv[1], "cold") == 0)
        return benchCold(argv[2], argc > 3 ? std::max(1, atoi(argv[3])) : 1);
    if (argc >= 3 && strcmp(argv[1], "stages") == 0)
        return benchStages(argv[2], argc > 3 ? std::max(1, atoi(argv[3])) : 5);
    if (argc >= 3 && strcmp(argv[1], "once") == 0) {
        Tcl_Interp *interp = Tcl_CreateInterp();
        JVEventBase eb(interp);
        long idle = rssKiB();
        auto t0 = clk::now();
        if (eb.load(argv[2]) != 0)
            return 1;
        const struct mallinfo2 mi = mallinfo2();
        printf("%.3f s, %u contexts, %.0f events, %.1f MiB of pages, %ld KiB resident above the idle %ld KiB "
               "(heap in use %zu KiB, free in it %zu KiB)\n",
               std::chrono::duration<double>(clk::now() - t0).count(), (unsigned)eb.size(), (double)eb.numEvents(),
               eb.internal()->store().pages() * 512 / 1048576.0, rssKiB() - idle, idle,
               (mi.uordblks + mi.hblkhd) / 1024, mi.fordblks / 1024);
        return 0;
    }
    if (argc >= 3 && strcmp(argv[1], "contexts") == 0)
        return benchContexts((unsigned)atol(argv[2]), argc > 3 ? argv[3] : "/tmp");
    fprintf(stderr, "usage: jvbench load LOG [RUNS] | jvbench cold LOG [RUNS] | jvbench stages LOG [RUNS] | jvbench contexts N [DIR]\n");
    return 2;
}
