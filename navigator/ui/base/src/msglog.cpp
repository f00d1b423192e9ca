#include "navbase/msglog.h"

#include "navbase/fault.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

MsgLog_if *last_msgs = nullptr;

namespace {
std::string fallbackDir;   // empty: TMPDIR, else /tmp
std::string prefix = "qrk";
char *lastText = nullptr;

void writeAll(int fd, const char *p, size_t n) { navbase::write_all(fd, p, n); }

int openNoFollow(const char *path)
{
    return open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// In the fallback directory (often shared) the file is made anew, never
// opened where someone else may have put a file or link first; a regular
// file of our own from an earlier write is replaced.
int openFresh(const char *path)
{
    for (int attempt = 0; attempt < 2; attempt++) {
        int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
        struct stat st;
        if (lstat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || unlink(path) != 0)
            return -1;
    }
    return -1;
}
}  // namespace

MsgLog::MsgLog() { text[0] = time[0] = 0; }

MsgLog::MsgLog(const char *t) { set(t); }

void MsgLog::set(const char *t)
{
    size_t n = strnlen(t ? t : "", kMsgLogText);
    memcpy(text, t ? t : "", n);
    text[n] = 0;
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    struct tm tmv;
    time_t s = tv.tv_sec;
    localtime_r(&s, &tmv);
    char hms[16];
    strftime(hms, sizeof hms, "%H:%M:%S", &tmv);
    snprintf(time, sizeof time, "%s:%6.6ld", hms, (long)tv.tv_usec);
}

void MsgLog::log_to_file(FILE *stream) const
{
    if (text[0])
        fprintf(stream, "%s: %s\n", time, text);
}

MsgLogs::MsgLogs() : slots_(new MsgLog[kMsgLogSlots]) {}
MsgLogs::~MsgLogs() { delete[] slots_; }

void MsgLogs::add(const char *text) { add(MsgLog(text)); }

void MsgLogs::add(const MsgLog &message)
{
    slots_[next_free_] = message;
    next_free_ = (next_free_ + 1) % kMsgLogSlots;
    if (next_free_ == oldest_) {
        slots_[next_free_].clear();
        oldest_ = (oldest_ + 1) % kMsgLogSlots;
    }
}

int MsgLogs::held() const { return (next_free_ - oldest_ + kMsgLogSlots) % kMsgLogSlots; }

void MsgLogs::write_fd(int fd) const
{
    for (int i = oldest_; i != next_free_; i = (i + 1) % kMsgLogSlots) {
        const MsgLog &m = slots_[i];
        if (!m.text[0])
            continue;
        writeAll(fd, m.time, strlen(m.time));
        writeAll(fd, ": ", 2);
        writeAll(fd, m.text, strlen(m.text));
        writeAll(fd, "\n", 1);
    }
}

void MsgLogs::log_to_file() const
{
    int fd = MsgLog_if::open_file();
    if (fd < 0)
        return;
    write_fd(fd);
    close(fd);
}

MsgLog_if::MsgLog_if(int) : ring_(new MsgLogs) {}
MsgLog_if::~MsgLog_if() { delete ring_; }

void MsgLog_if::add(const char *format, ...)
{
    if (!getenv("QRK_LOGGING"))
        return;
    static char text[kMsgLogText + 1];
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    if (n > 2048)
        report_fault("msglogif", 62, "Warning: Message Log Buffer over 50%% full");
    if (!lastText)
        lastText = new char[kMsgLogText + 1]();
    if (strcmp(text, lastText) == 0)
        return;
    ring_->add(text);
    memcpy(lastText, text, sizeof text);
}

void MsgLog_if::log_to_file() { ring_->log_to_file(); }

void MsgLog_if::set_fallback_dir(const char *dir) { fallbackDir = dir ? dir : ""; }
void MsgLog_if::set_prefix(const char *p) { prefix = p ? p : "qrk"; }

int MsgLog_if::open_file()
{
    // Built with plain character work: a crash handler calls this.
    char name[256], second[4096 + 256];
    char pid[24];
    int k = 0;
    long v = getpid();
    char digits[24];
    int d = 0;
    do {
        digits[d++] = char('0' + v % 10);
        v /= 10;
    } while (v && d < 23);
    while (d)
        pid[k++] = digits[--d];
    pid[k] = 0;
    size_t pl = prefix.size() < 200 ? prefix.size() : 200;
    memcpy(name, prefix.data(), pl);
    name[pl] = '_';
    memcpy(name + pl + 1, pid, size_t(k));
    memcpy(name + pl + 1 + k, ".msg", 5);
    int fd = openNoFollow(name);
    if (fd >= 0)
        return fd;
    const char *dir = fallbackDir.c_str();
    if (!*dir) {
        const char *tmp = getenv("TMPDIR");
        dir = tmp && *tmp ? tmp : "/tmp";
    }
    size_t fl = strlen(dir) < 4096 ? strlen(dir) : 4096;
    memcpy(second, dir, fl);
    second[fl] = '/';
    memcpy(second + fl + 1, name, strlen(name) + 1);
    const char *m1 = "\nFailed to open file ";
    writeAll(2, m1, strlen(m1));
    writeAll(2, name, strlen(name));
    const char *m2 = " for msg logging\nAttempting to use ";
    writeAll(2, m2, strlen(m2));
    writeAll(2, second, strlen(second));
    writeAll(2, "\n", 1);
    fd = openFresh(second);
    if (fd < 0) {
        const char *m3 = "Failed to open file ";
        writeAll(2, m3, strlen(m3));
        writeAll(2, second, strlen(second));
        const char *m4 = " for msg logging\n\n";
        writeAll(2, m4, strlen(m4));
    }
    return fd;
}
