#include "hutil.h"

#include <cstring>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FILE* hutilSeekable(FILE* in)
{
    if (fseek(in, 0, SEEK_CUR) == 0)
        return in;
    if (errno != ESPIPE)
        return nullptr;
    FILE* tmp = tmpfile();  // unnamed, private to this process
    if (!tmp)
        return nullptr;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, in)) > 0) {
        if (fwrite(buf, 1, n, tmp) != n) {
            fclose(tmp);
            return nullptr;
        }
    }
    if (ferror(in) || fflush(tmp) != 0 || fseek(tmp, 0, SEEK_SET) != 0) {
        fclose(tmp);
        return nullptr;
    }
    return tmp;
}

long long hutilFileSize(FILE* f)
{
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return (long long)st.st_size;
}

int hutilCopy(FILE* in, FILE* out, uint64_t n)
{
    char buf[65536];
    while (n > 0) {
        size_t want = n < sizeof buf ? (size_t)n : sizeof buf;
        size_t got = fread(buf, 1, want, in);
        if (got > 0 && fwrite(buf, 1, got, out) != got)
            return -2;
        if (got < want)
            return -1;
        n -= got;
    }
    return 0;
}

int hutilZeros(FILE* out, uint64_t n)
{
    static const char zero[4096] = {};
    while (n > 0) {
        size_t want = n < sizeof zero ? (size_t)n : sizeof zero;
        if (fwrite(zero, 1, want, out) != want)
            return -2;
        n -= want;
    }
    return 0;
}

void hutilHelp(int argc, char** argv, const char* usage)
{
    for (int i = 1; i < argc; i++)
        if (!strcmp(argv[i], "-h") || !strcmp(argv[i], "--help") || !strcmp(argv[i], "-help")) {
            fputs(usage, stdout);
            fputc('\n', stdout);
            exit(hutilStdoutOk() ? 0 : 1);
        }
}

bool hutilStdoutOk()
{
    return fflush(stdout) == 0 && !ferror(stdout);
}

void hutilFatal(int status, const char* fmt, ...)
{
    fflush(stdout);
    va_list ap;
    va_start(ap, fmt);
    vfprintf(stderr, fmt, ap);
    va_end(ap);
    fputc('\n', stderr);
    exit(status);
}

int hutilCopyOver(const char* from, const char* to)
{
    int in = open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return -1;
    int out = open(to, O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out < 0) {
        int e = errno;
        close(in);
        errno = e;
        return -1;
    }
    char buf[65536];
    int rc = 0;
    for (;;) {
        ssize_t n = read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            rc = n < 0 ? -1 : 0;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(out, buf + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                if (w == 0)
                    errno = ENOSPC;
                rc = -1;
                break;
            }
            done += w;
        }
        if (rc)
            break;
    }
    int e = errno;
    if (rc == 0 && fsync(out) != 0) {
        rc = -1;
        e = errno;
    }
    if (close(out) != 0 && rc == 0) {
        rc = -1;
        e = errno;
    }
    close(in);
    errno = e;
    return rc;
}
