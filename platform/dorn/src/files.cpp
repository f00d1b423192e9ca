// Paths of open descriptors, the standard descriptors and line reading.
#include "internal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/socket.h>
#include <string>
#include <unistd.h>

namespace {

std::mutex pathMutex;
std::map<int, std::string> fdPaths;

}  // namespace

extern "C" {

STATUS pathFdBind(int fd, const char *path)
{
    if (fd < 0) {
        errno = EBADF;
        return ERROR;
    }
    std::lock_guard<std::mutex> lock(pathMutex);
    if (path)
        fdPaths[fd] = path;
    else
        fdPaths.erase(fd);
    return OK;
}

const char *pathFdGet(int fd)
{
    std::lock_guard<std::mutex> lock(pathMutex);
    auto it = fdPaths.find(fd);
    return it == fdPaths.end() ? nullptr : it->second.c_str();
}

int dornStdFdRebind(int which, int fd)
{
    if (which < 0 || which > 2 || fd < 0) {
        errno = EBADF;
        return -1;
    }
    fflush(nullptr);   // what stdio holds belongs to the old descriptor
    int saved = fcntl(which, F_DUPFD_CLOEXEC, 3);
    if (saved < 0)
        return -1;
    if (fd != which && dup2(fd, which) < 0) {
        int err = errno;
        close(saved);
        errno = err;
        return -1;
    }
    return saved;
}

STATUS dornStdFdRestore(int which, int saved)
{
    if (which < 0 || which > 2 || saved < 0) {
        errno = EBADF;
        return ERROR;
    }
    fflush(nullptr);
    int rc = dup2(saved, which);
    int err = errno;
    close(saved);
    errno = err;
    return rc < 0 ? ERROR : OK;
}

int dornNullFd(void)
{
    static int fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (fd < 0)
        errno = ENOENT;
    return fd;
}

int dornReadLine(int fd, char *buf, int size)
{
    if (!buf || size <= 0) {
        errno = EINVAL;
        return -1;
    }
    // One byte at a time, so that nothing after the line is taken from the
    // descriptor (another reader, or a child, may read on from there).
    int n = 0;
    bool any = false;
    while (n < size - 1) {
        char c;
        ssize_t r = read(fd, &c, 1);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        any = true;
        if (c == '\n')
            break;
        buf[n++] = c;
    }
    buf[n] = '\0';
    return any ? n : -1;
}

}  // extern "C"

// Bounded busy-wait for a datagram or stream bytes (see dorn.h).
extern "C" ssize_t dornRecvSpin(int fd, void *buf, size_t len, struct sockaddr *from,
                                socklen_t *fromLen, unsigned spinUs)
{
    socklen_t room = fromLen ? *fromLen : 0;
    struct timespec t0, t;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    for (;;) {
        if (fromLen)
            *fromLen = room;
        ssize_t n = recvfrom(fd, buf, len, MSG_DONTWAIT, from, fromLen);
        if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return n;
        clock_gettime(CLOCK_MONOTONIC, &t);
        long us = (t.tv_sec - t0.tv_sec) * 1000000L + (t.tv_nsec - t0.tv_nsec) / 1000;
        if (us >= long(spinUs)) {
            errno = EAGAIN;
            return -1;
        }
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
}

extern "C" unsigned dornSpinUsGet(void)
{
    static const unsigned us = [] {
        const char *e = getenv("ZORVAN_SPIN_US");
        if (e == nullptr || *e == '\0')
            return 500u;
        char *end = nullptr;
        unsigned long v = strtoul(e, &end, 10);
        // at most a tenth of a second: a typing slip must not keep a core busy
        return *end == '\0' ? unsigned(v > 100000 ? 100000 : v) : 500u;
    }();
    return us;
}
