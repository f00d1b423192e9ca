// Times a raw read of an event log in the chunks the library uses, then
// JVEventBase::load of the same file, and prints both rates, their ratio
// and the peak resident memory against the file's size.
#include "jvapi.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <tcl.h>
#include <unistd.h>
#include <vector>

// Drops the file's pages from the page cache, so that both runs read it
// from the disk.
static void uncache(const char *path)
{
    int fd = open(path, O_RDONLY);
    if (fd >= 0) {
        fdatasync(fd);
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        close(fd);
    }
}

static long peakKiB()
{
    rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: jvbench log.jvr\n");
        return 2;
    }
    struct stat st;
    if (stat(argv[1], &st) != 0) {
        perror(argv[1]);
        return 1;
    }
    const double mb = st.st_size / 1048576.0;
    const size_t chunk = std::max<size_t>(1, st.st_size / 100);
    using clk = std::chrono::steady_clock;

    Tcl_FindExecutable(argv[0]);
    Tcl_Interp *interp = Tcl_CreateInterp();
    long rssStart = peakKiB();

    // Reference: the same bytes read in the same chunks, nothing done with them.
    uncache(argv[1]);
    auto t0 = clk::now();
    int fd = open(argv[1], O_RDONLY);
    std::vector<char> buf(chunk);
    long total = 0;
    for (ssize_t n; (n = read(fd, buf.data(), chunk)) > 0;)
        total += n;
    close(fd);
    double readSecs = std::chrono::duration<double>(clk::now() - t0).count();
    std::vector<char>().swap(buf);
    long rssRead = peakKiB();

    uncache(argv[1]);
    t0 = clk::now();
    JVEventBase eb(interp);
    try {
        if (eb.load(argv[1]) != 0) {
            fprintf(stderr, "jvbench: cannot load %s\n", argv[1]);
            return 1;
        }
    } catch (const jv_error &e) {
        fprintf(stderr, "jvbench: %s\n", e.message());
        return 1;
    }
    double loadSecs = std::chrono::duration<double>(clk::now() - t0).count();
    long rssLoad = peakKiB();
    double records = (double)eb.internal()->recordsRead();

    printf("file            %.1f MiB, %.0f records, %zu contexts, %lu events stored\n", mb, records, eb.size(),
           eb.numEvents());
    printf("raw read        %8.3f s  %8.1f MiB/s  %12.0f records/s\n", readSecs, mb / readSecs, records / readSecs);
    printf("load            %8.3f s  %8.1f MiB/s  %12.0f records/s\n", loadSecs, mb / loadSecs, records / loadSecs);
    printf("ratio load/read %8.2f (time)\n", loadSecs / readSecs);
    printf("peak RSS        %ld KiB at start, %ld KiB after the read, %ld KiB after the load "
           "(+%ld KiB for a %.0f MiB file: %.3f of its size)\n",
           rssStart, rssRead, rssLoad, rssLoad - rssRead, mb, (rssLoad - rssRead) / 1024.0 / mb);
    return total == st.st_size ? 0 : 1;
}
