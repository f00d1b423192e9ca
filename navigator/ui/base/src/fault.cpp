#include "navbase/fault.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr size_t kMessageSize = 4096;
constexpr size_t kSpareSize = 256;
constexpr size_t kSmallSize = 200;

navbase::FaultCopyHook copyHook = nullptr;

// Opens the log for appending, creating it when absent; a second attempt
// opens it for writing at its end, for file systems that refuse O_APPEND
// on a file just made.
int openLog()
{
    const char *name = navbase::faultLogName();
    int fd = open(name, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        fd = open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (fd >= 0)
            lseek(fd, 0, SEEK_END);
    }
    return fd;
}

// Appends text to a bounded record buffer.
void put(char *rec, size_t cap, size_t &len, const char *text)
{
    size_t n = strlen(text);
    if (len + n >= cap)
        n = cap - 1 - len;
    memcpy(rec + len, text, n);
    len += n;
    rec[len] = 0;
}

// One record goes out in a single write, so that records of processes
// logging at the same time never interleave. Built without the heap, so
// that the small reporter can use it too.
void writeRecordFd(int fd, const char *source, int line, const char *message)
{
    time_t now = time(nullptr);
    char date[64];
    struct tm tmv;
    if (!localtime_r(&now, &tmv) || !asctime_r(&tmv, date))
        snprintf(date, sizeof date, "%lld\n", (long long)now);
    char rec[kMessageSize + 256];
    char num[24];
    snprintf(num, sizeof num, "%d", line);
    size_t len = 0;
    rec[0] = 0;
    put(rec, sizeof rec, len, "\n");
    put(rec, sizeof rec, len, date);
    put(rec, sizeof rec, len, "\t");
    put(rec, sizeof rec, len, source);
    put(rec, sizeof rec, len, "\t");
    put(rec, sizeof rec, len, num);
    put(rec, sizeof rec, len, "\n\t");
    put(rec, sizeof rec, len, message);
    put(rec, sizeof rec, len, "\n");
    navbase::write_all(fd, rec, len);
}

void writeRecord(const char *source, int line, const char *message, bool warn)
{
    if (copyHook)
        copyHook(source, line, message);
    int fd = openLog();
    if (fd < 0) {
        if (warn) {
            printf("\nWarning: cannot write to '%s' (permission denied)\n", navbase::faultLogName());
            fflush(stdout);
        }
        return;
    }
    writeRecordFd(fd, source, line, message);
    close(fd);
}

}  // namespace

int Ruduvoz = 1;

const char *navbase::faultLogName() { return Ruduvoz ? kFaultLog : kFaultLogVizo; }

void navbase::setFaultCopyHook(FaultCopyHook hook) { copyHook = hook; }

int do_report_fault(const char *source, int line, const char *format, va_list ap)
{
    int saved = errno;
    if (!source)
        source = "";
    char *buf = static_cast<char *>(malloc(kMessageSize));
    if (buf) {
        vsnprintf(buf, kMessageSize, format, ap);
        writeRecord(source, line, buf, true);
        free(buf);
    } else {
        char spare[kSpareSize];
        vsnprintf(spare, sizeof spare, format, ap);
        writeRecord(source, line, "ReportOutOfMemory", false);
        writeRecord(source, line, spare, false);
    }
    errno = saved;
    return 0;
}

int report_fault(const char *source, int line, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    do_report_fault(source, line, format, ap);
    va_end(ap);
    return 0;
}

int do_sreport_fault(const char *source, int line, const char *format, va_list ap)
{
    int saved = errno;
    char buf[kSmallSize];
    vsnprintf(buf, sizeof buf, format, ap);
    int fd = openLog();
    if (fd >= 0) {
        writeRecordFd(fd, source ? source : "", line, buf);
        close(fd);
    }
    errno = saved;
    return 0;
}

int sreport_fault(const char *source, int line, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    do_sreport_fault(source, line, format, ap);
    va_end(ap);
    return 0;
}

void qrk_abort(const char *source, int line, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    do_report_fault(source, line, format, ap);
    va_end(ap);
    exit(1);
}

void navbase::no_memory_message()
{
    static const char text[] = "New failed allocating: Out of memory: run terminated";
    fprintf(stderr, "\n\n%s\n\n", text);
    report_fault("fault", __LINE__, "%s", text);
    exit(1);
}

void navbase::write_all(int fd, const char *p, unsigned long n)
{
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return;
        p += w;
        n -= static_cast<unsigned long>(w);
    }
}
