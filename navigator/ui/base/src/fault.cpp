#include "navbase/fault.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

constexpr size_t kMessageSize = 4096;
constexpr size_t kSpareSize = 256;

// Opens the log for appending, creating it when absent; a second attempt
// opens it for writing at its end, for file systems that refuse O_APPEND
// on a file just made.
int openLog()
{
    int fd = open(navbase::kFaultLog, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        fd = open(navbase::kFaultLog, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (fd >= 0)
            lseek(fd, 0, SEEK_END);
    }
    return fd;
}

// One record goes out in a single write, so that records of processes
// logging at the same time never interleave.
void writeRecord(const char *source, int line, const char *message)
{
    int fd = openLog();
    if (fd < 0) {
        printf("\nWarning: cannot write to '%s' (permission denied)\n", navbase::kFaultLog);
        fflush(stdout);
        return;
    }
    time_t now = time(nullptr);
    char date[64];
    struct tm tmv;
    if (!localtime_r(&now, &tmv) || !asctime_r(&tmv, date))
        snprintf(date, sizeof date, "%lld\n", (long long)now);
    std::string rec;
    try {
        rec = std::string("\n") + date + source + "\t" + std::to_string(line) + "\n\t" + message + "\n";
    } catch (...) {
        close(fd);
        return;
    }
    const char *p = rec.data();
    size_t left = rec.size();
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        p += n;
        left -= size_t(n);
    }
    close(fd);
}

}  // namespace

int report_fault(const char *source, int line, const char *format, ...)
{
    int saved = errno;
    if (!source)
        source = "";
    char *buf = static_cast<char *>(malloc(kMessageSize));
    va_list ap;
    va_start(ap, format);
    if (buf) {
        vsnprintf(buf, kMessageSize, format, ap);
        writeRecord(source, line, buf);
        free(buf);
    } else {
        char spare[kSpareSize];
        vsnprintf(spare, sizeof spare, format, ap);
        writeRecord(source, line, "ReportOutOfMemory");
        writeRecord(source, line, spare);
    }
    va_end(ap);
    errno = saved;
    return 0;
}
