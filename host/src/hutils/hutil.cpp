#include "hutil.h"

#include <cstring>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The real standard output while the program's output is held, else -1.
int heldOut = -1;
// The folder of the file that holds the output, and whether a write to
// that file (not to the real output) failed.
std::string heldDir;
bool heldRefused = false;
} // namespace

FILE* hutilTempFile(std::string* where)
{
    // TMPDIR, when set, is the only folder tried: a user who points it at
    // a roomy disk because /tmp is small must not find the run quietly
    // back in /tmp, failing there for want of room.
    const char* env = getenv("TMPDIR");
    std::string dir = env && *env ? env : P_tmpdir;
    if (where)
        *where = dir;
    std::string path = dir + "/hutil.XXXXXX";
    int fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    unlink(path.c_str());
    FILE* f = fdopen(fd, "w+b");
    if (!f) {
        int e = errno;
        close(fd);
        errno = e;
    }
    return f;
}

std::string hutilWriteReason(int e)
{
    std::string why = strerror(e);
    if (heldOut >= 0 || heldRefused)
        why += " (writing the temporary file in " + heldDir +
               " that holds the output until the run has succeeded; TMPDIR names the folder it goes to)";
    return why;
}

void hutilOutputHold(int failStatus)
{
    fflush(stdout);
    // With standard output closed, descriptor 1 may be the input file the
    // program has just opened: replacing it would read the hold for the
    // input. The writes then fail on it, and the run with them.
    int mode = fcntl(1, F_GETFL);
    if (mode < 0 || (mode & O_ACCMODE) == O_RDONLY)
        return;
    // Without the hold a failed run would leave a partial image that looks
    // like a good one, so a run with nowhere to hold its output is refused
    // before it reads or writes anything.
    auto refuse = [&] {
        const char* env = getenv("TMPDIR");
        hutilFatal(failStatus,
                   "%s: no temporary file can be made in %s (%s) to hold the output until the run has "
                   "succeeded: %s; %s TMPDIR to a folder where files can be made; nothing was written",
                   program_invocation_short_name, heldDir.c_str(),
                   env && *env ? "TMPDIR" : "TMPDIR is not set", strerror(errno), env && *env ? "point" : "set");
    };
    FILE* tmp = hutilTempFile(&heldDir);
    if (!tmp)
        refuse();
    int real = fcntl(1, F_DUPFD_CLOEXEC, 3);
    if (real < 0 || dup2(fileno(tmp), 1) < 0) {
        int e = errno;
        if (real >= 0)
            close(real);
        fclose(tmp);
        errno = e;
        refuse();
    }
    fclose(tmp);   // descriptor 1 keeps the file open
    heldOut = real;
}

namespace {
// Writes all n bytes; false with errno set when the descriptor takes no
// more (ENOSPC when a write takes nothing).
bool writeAll(int fd, const char* p, size_t n)
{
    for (size_t done = 0; done < n;) {
        ssize_t w = write(fd, p + done, n - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            if (w == 0)
                errno = ENOSPC;
            return false;
        }
        done += (size_t)w;
    }
    return true;
}

// Copies the held output to the real standard output and puts that back.
bool releaseHeld()
{
    int real = heldOut;
    heldOut = -1;
    off_t end = lseek(1, 0, SEEK_END);
    bool ok = end >= 0;
    off_t at = 0;
    bool copyByHand = false;
    while (ok && at < end && !copyByHand) {
        ssize_t n = sendfile(real, 1, &at, (size_t)(end - at));
        if (n < 0 && errno == EINTR)
            continue;
        // Some outputs (/dev/full, a few devices) take no sendfile at all:
        // write to them as to any other, so the failure they report (a
        // full device) is the one the user sees.
        if (n < 0 && (errno == EINVAL || errno == ENOSYS) && at == 0) {
            copyByHand = true;
        } else if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            ok = false;
        }
    }
    char buf[65536];
    while (ok && copyByHand && at < end) {
        ssize_t n = pread(1, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            ok = false;
            break;
        }
        ok = writeAll(real, buf, (size_t)n);
        at += n;
    }
    int e = errno;   // the copy's failure, not what the clean-up leaves
    if (dup2(real, 1) < 0 && ok) {
        ok = false;
        e = errno;
    }
    close(real);
    errno = e;
    return ok;
}
} // namespace

std::string hutilFormatName(const unsigned char* p, size_t n, long long size)
{
    if (size == 0 || n == 0)
        return "an empty file";
    if (n >= 4 && memcmp(p, "\x7f" "ELF", 4) == 0)
        return n > 4 && p[4] == 2 ? "a 64-bit ELF file" : "a 32-bit ELF file";
    if (n >= 4) {
        // a.out magic numbers: 0407, 0410, 0413, 0314 in the low half of
        // the first word, in either byte order.
        auto aoutMagic = [](unsigned m) { return m == 0407 || m == 0410 || m == 0413 || m == 0314; };
        if (aoutMagic(ldLe16(p)))
            return "a little-endian a.out file";
        if (aoutMagic(ldBe16(p + 2)))
            return "a big-endian a.out file";
    }
    if (n >= 2) {
        unsigned m = ldBe16(p);
        static const unsigned coff[] = {0x160, 0x161, 0x162, 0x17a, 0x17b, 0x6001, 0x6101, 0x6201, 0x14c, 0x1c0};
        for (unsigned c : coff)
            if (m == c) {
                char b[48];
                snprintf(b, sizeof b, "a COFF file (magic %#x)", m);
                return b;
            }
    }
    size_t look = n < 256 ? n : 256;
    bool text = true;
    for (size_t i = 0; i < look && text; i++)
        text = p[i] == '\n' || p[i] == '\r' || p[i] == '\t' || (p[i] >= 0x20 && p[i] < 0x7f);
    if (text) {
        if (n >= 2 && p[0] == 'S' && p[1] >= '0' && p[1] <= '9')
            return "S-records";
        return "text";
    }
    return "";
}

namespace {
// The first bytes of the input (up to 256), the stream put back where it
// was; `size` gets the file's size, or the bytes read when it has none.
size_t readStart(FILE* in, unsigned char (&b)[256], long long* size)
{
    long at = ftell(in);
    size_t n = 0;
    if (fseek(in, 0, SEEK_SET) == 0)
        n = fread(b, 1, sizeof b, in);
    clearerr(in);
    if (at >= 0)
        fseek(in, at, SEEK_SET);
    *size = hutilFileSize(in);
    return n;
}

std::string inputStart(FILE* in, std::string* found)
{
    // A folder opens and seeks like a file but reads nothing: named as
    // what it is, not as an empty file.
    struct stat st;
    if (fstat(fileno(in), &st) == 0 && S_ISDIR(st.st_mode)) {
        *found = "a directory";
        return "the input is a directory";
    }
    unsigned char b[256];
    long long size;
    size_t n = readStart(in, b, &size);
    *found = hutilFormatName(b, n, size < 0 ? (long long)n : size);
    char ends[64];
    snprintf(ends, sizeof ends, "the input ends after %lld bytes", size < 0 ? (long long)n : size);
    return ends;
}
} // namespace

std::string hutilWhyNot(FILE* in, const char* expected)
{
    std::string found;
    std::string ends = inputStart(in, &found);
    if (found == "an empty file")
        return "the input is empty";
    if (!found.empty() && found.rfind(expected, 0) != 0)
        return "the input is " + found + ", not " + expected;
    return ends;
}

std::string hutilElfWhyNot(FILE* in)
{
    std::string why = hutilWhyNot(in, "a 32-bit ELF file");
    unsigned char b[256];
    long long size;
    size_t n = readStart(in, b, &size);
    if (size < 0)
        size = (long long)n;
    // Too short for a header: the length is the reason.
    if (n < 16 || size < 52)
        return why;
    // The length was not the fault; the identification is. A file of no
    // known kind would otherwise be reported as cut short.
    if (memcmp(b, "\x7f" "ELF", 4) != 0)
        return why.rfind("the input ends", 0) == 0
                   ? "the input is of no format known here (it does not begin with 0x7f \"ELF\"), not a 32-bit ELF file"
                   : why;
    char m[160];
    if (b[4] != 1 && b[4] != 2) {
        snprintf(m, sizeof m, "the input's ELF class (byte 4) is %u, not 1 (32-bit)", b[4]);
        return m;
    }
    if (b[4] != 1)
        return why;
    if (b[5] != 1 && b[5] != 2) {
        snprintf(m, sizeof m, "the input's ELF data encoding (byte 5) is %u, neither 1 (little-endian) nor 2 (big-endian)",
                 b[5]);
        return m;
    }
    for (int i = 7; i < 16; i++)
        if (b[i] != 0) {
            snprintf(m, sizeof m,
                     "the input's ELF identification byte %d%s is %u, not 0; only files whose bytes 7 to 15 are 0 are read",
                     i, i == 7 ? " (OS/ABI)" : i == 8 ? " (ABI version)" : "", b[i]);
            return m;
        }
    return why;
}

std::string hutilFound(FILE* in)
{
    std::string found;
    inputStart(in, &found);
    return found.empty() ? "the input is of no format known here" : "the input is " + found;
}

bool hutilOtherFormat(FILE* in, const char* expected)
{
    std::string found;
    inputStart(in, &found);
    return !found.empty() && found.rfind(expected, 0) != 0;
}

void hutilStdinOnly(int argc, char** argv, int status, const char* prog, const char* form)
{
    for (int i = 1; i < argc; i++)
        if (argv[i][0] != '-')
            hutilFatal(status, "%s: reads standard input, not a file named on the command line: %s", prog, form);
}

FILE* hutilSeekable(FILE* in, int status, const char* form)
{
    if (isatty(fileno(in)))
        hutilFatal(status, "%s: standard input is a terminal, not an object file: %s", program_invocation_short_name,
                   form);
    if (fseek(in, 0, SEEK_CUR) == 0)
        return in;
    if (errno != ESPIPE) {
        // a closed standard input (<&-) and the like: the caller's own
        // message ("seek failed") would not say what is wrong with it
        int e = errno;
        fprintf(stderr, "%s: the input cannot be read: %s\n", program_invocation_short_name, strerror(e));
        errno = e;
        return nullptr;
    }
    std::string dir;
    FILE* tmp = hutilTempFile(&dir);  // unnamed, private to this process
    // The pipe's bytes that could not be kept: said here, since the
    // caller's own message ("seek failed") tells nothing of the folder.
    auto refused = [&](FILE* f) -> FILE* {
        int e = errno;
        if (f)
            fclose(f);
        fprintf(stderr, "%s: the input from the pipe could not be kept in a temporary file in %s: %s; TMPDIR "
                        "names the folder it goes to\n",
                program_invocation_short_name, dir.c_str(), strerror(e));
        errno = e;
        return nullptr;
    };
    if (!tmp)
        return refused(nullptr);
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, in)) > 0) {
        if (fwrite(buf, 1, n, tmp) != n)
            return refused(tmp);
    }
    if (ferror(in)) {
        int e = errno;
        fclose(tmp);
        errno = e;
        return nullptr;
    }
    if (fflush(tmp) != 0 || fseek(tmp, 0, SEEK_SET) != 0)
        return refused(tmp);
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
            exit(hutilPrintedStatus(argv[0]));
        }
}

int hutilPrintedStatus(const char* argv0)
{
    if (hutilStdoutOk())
        return 0;
    const char* slash = strrchr(argv0, '/');
    fprintf(stderr, "%s: the output could not be written: %s\n", slash ? slash + 1 : argv0, strerror(errno));
    return 1;
}

bool hutilStdoutOk()
{
    bool ok = fflush(stdout) == 0 && !ferror(stdout);
    int e = ok ? 0 : errno != 0 ? errno : EIO;   // what the caller reports
    if (heldOut >= 0) {
        if (!ok) {
            close(heldOut);   // the held output is dropped with the run
            heldOut = -1;
            heldRefused = true;
            errno = e;
            return false;
        }
        ok = releaseHeld();
    }
    if (!ok && e != 0)
        errno = e;
    return ok;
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
        if (!writeAll(out, buf, size_t(n))) {
            rc = -1;
            break;
        }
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
