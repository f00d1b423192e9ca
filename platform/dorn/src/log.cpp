// Logging: every line goes to standard error as "<program>: <text>" (with
// the time first for threads that asked for it), and a copy to the log file
// when one is set. One mutex covers each write, so that lines written by
// several threads never interleave.
#include "internal.h"
#include "dornout.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <sys/time.h>
#include <unistd.h>

namespace {

std::mutex logMutex;
FILE *logFile = nullptr;
std::string progName;
int debugMode = 0;
int verboseMode = 0;
// True while the last text written to standard error did not end a line.
bool lineOpen = false;
thread_local bool timeHeader = false;

const char *currentProgName()
{
    if (progName.empty())
        return program_invocation_short_name;
    return progName.c_str();
}

// The first error of a usage text written to standard output (0: none),
// for dornStdoutCheck: such text bypasses stdio's own error flag.
int usageWriteErrno = 0;

// False (errno set) when the descriptor refused part of the text.
bool writeAll(int fd, const char *p, size_t n)
{
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += w;
        n -= size_t(w);
    }
    return true;
}

std::string vformat(const char *fmt, va_list ap)
{
    va_list copy;
    va_copy(copy, ap);
    int n = vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n < 0)
        return fmt;
    std::string s(size_t(n) + 1, '\0');
    vsnprintf(s.data(), s.size(), fmt, ap);
    s.resize(size_t(n));
    return s;
}

std::string header()
{
    std::string h = currentProgName();
    if (timeHeader) {
        struct timeval tv;
        gettimeofday(&tv, nullptr);
        struct tm tm;
        localtime_r(&tv.tv_sec, &tm);
        char buf[64];
        size_t n = strftime(buf, sizeof buf, " %Y-%m-%d %H:%M:%S", &tm);
        snprintf(buf + n, sizeof buf - n, ".%03d", int(tv.tv_usec / 1000));
        h += buf;
    }
    return h + ": ";
}

// Writes one piece of log text. `headed` puts the header first (starting a
// fresh line when the previous text left one open).
void emit(int level, bool headed, const std::string &text)
{
    if (level == DORN_LOG_DEBUG && !debugMode)
        return;
    int saved = errno;   // logging never changes the caller's error
    std::lock_guard<std::mutex> lock(logMutex);
    if (level == DORN_LOG_USAGE) {
        fflush(stdout);
        if (!writeAll(STDOUT_FILENO, text.data(), text.size()) && usageWriteErrno == 0)
            usageWriteErrno = errno;
    } else {
        std::string out;
        if (headed) {
            if (lineOpen)
                out = "\n";
            out += header();
        }
        out += text;
        writeAll(STDERR_FILENO, out.data(), out.size());
        if (!out.empty())
            lineOpen = out.back() != '\n';
    }
    if (logFile) {
        std::string copy = headed && level != DORN_LOG_USAGE ? header() + text : text;
        fwrite(copy.data(), 1, copy.size(), logFile);
        fflush(logFile);
    }
    errno = saved;
}

// The error lines this thread logged since dornErrTextClear: a server
// hands them to the tool whose request failed.
thread_local std::string errText;
constexpr size_t kErrTextMax = 1024;

void vlog(int level, const char *fmt, va_list ap)
{
    std::string text = vformat(fmt, ap);
    if (level == DORN_LOG_ERR && errText.size() < kErrTextMax) {
        size_t room = kErrTextMax - errText.size();
        errText.append(text, 0, room);
    }
    emit(level, true, std::move(text));
}

}  // namespace

void dornTrace(const char *fmt, ...)
{
    if (!verboseMode && !debugMode)
        return;
    va_list ap;
    va_start(ap, fmt);
    vlog(DORN_LOG_MSG, fmt, ap);
    va_end(ap);
}

void dornLogCloseLine()
{
    std::lock_guard<std::mutex> lock(logMutex);
    if (lineOpen)
        writeAll(STDERR_FILENO, "\n", 1);
    lineOpen = false;
}

// The last component of argv[0] heads every line.
void dornProgNameSet(const char *argv0)
{
    if (!argv0 || !*argv0)
        return;
    const char *slash = strrchr(argv0, '/');
    std::lock_guard<std::mutex> lock(logMutex);
    progName = slash ? slash + 1 : argv0;
}

extern "C" {

const char *dornVersionString = "Celvane " CELVANE_VERSION;

void errnoSet(int code) { errno = code; }
int errnoGet(void) { return errno; }

int dornStdoutCheck(void)
{
    int pending;
    {
        std::lock_guard<std::mutex> lock(logMutex);
        pending = usageWriteErrno;
    }
    return dornOutCheck(dornProgName(), pending);
}

int dornStdoutLost(int err) { return dornOutLost(dornProgName(), err); }

void dornLogHeaderSet(void) { timeHeader = true; }
void dornErrTextClear(void) { errText.clear(); }
const char *dornErrTextGet(void) { return errText.c_str(); }
void dornDebugModeSet(int on) { debugMode = on != 0; }
int dornDebugModeGet(void) { return debugMode; }
void dornVerboseSet(int on) { verboseMode = on != 0; }
int dornVerboseGet(void) { return verboseMode; }

const char *dornProgName(void)
{
    std::lock_guard<std::mutex> lock(logMutex);
    return currentProgName();
}

STATUS dornLogFileSet(const char *path)
{
    FILE *f = nullptr;
    if (path) {
        f = fopen(path, "ae");
        if (!f)
            return ERROR;
    }
    std::lock_guard<std::mutex> lock(logMutex);
    if (logFile)
        fclose(logFile);
    logFile = f;
    return OK;
}

void dornLog(int level, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vlog(level, fmt, ap);
    va_end(ap);
}

void dornLogMsg(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vlog(DORN_LOG_MSG, fmt, ap);
    va_end(ap);
}

void dornLogWarn(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vlog(DORN_LOG_WARN, fmt, ap);
    va_end(ap);
}

void dornLogErr(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vlog(DORN_LOG_ERR, fmt, ap);
    va_end(ap);
}

void dornDebug(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vlog(DORN_LOG_DEBUG, fmt, ap);
    va_end(ap);
}

void dornLogRaw(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    emit(DORN_LOG_MSG, false, vformat(fmt, ap));
    va_end(ap);
}

}  // extern "C"
