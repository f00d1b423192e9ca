#include "request.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace rivuv {

bool buildRequest(const std::string &file, const std::string &line, char (&block)[kRequestSize])
{
    memset(block, 0, sizeof block);
    int n = snprintf(block, sizeof block, "%s %s", file.c_str(), line.c_str());
    if (n < 0 || size_t(n) >= sizeof block) {
        memset(block, 0, sizeof block);
        return false;
    }
    return true;
}

void parseRequest(const char *block, size_t n, std::string &file, std::string &line)
{
    if (n > kRequestSize)
        n = kRequestSize;
    size_t end = strnlen(block, n);
    std::string text(block, end);
    size_t sp = text.rfind(' ');
    if (sp == std::string::npos) {
        file = text;
        line.clear();
    } else {
        file = text.substr(0, sp);
        line = text.substr(sp + 1);
    }
}

std::string fromThisFolder(const std::string &file)
{
    if (file.empty() || file[0] == '/' || file == "default")
        return file;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd))
        return file;
    return std::string(cwd) + (cwd[1] ? "/" : "") + file;
}

bool pipePath(std::string &path, std::string &error)
{
    const char *home = getenv("HOME");
    if (!home || !*home) {
        error = "HOME is not set; the request pipe has no place";
        return false;
    }
    struct stat st;
    if (stat(home, &st) != 0) {
        error = std::string("HOME (") + home + "): " + strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = std::string("HOME (") + home + ") is not a directory";
        return false;
    }
    if (st.st_uid != geteuid()) {
        error = std::string("HOME (") + home + ") belongs to another user";
        return false;
    }
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        error = std::string("HOME (") + home + ") is writable by others";
        return false;
    }
    path = std::string(home) + "/" + kPipeName;
    return true;
}

bool ownFifo(const struct stat &st) { return S_ISFIFO(st.st_mode) && st.st_uid == geteuid(); }

int openPipeForWrite(const std::string &path)
{
    struct stat before, after;
    if (lstat(path.c_str(), &before) != 0)
        return -1;
    if (!ownFifo(before)) {
        errno = EPERM;
        return -1;
    }
    int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (fstat(fd, &after) != 0 || !ownFifo(after) || after.st_dev != before.st_dev ||
        after.st_ino != before.st_ino) {
        close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

namespace {

// Where each letter of `s` begins, in the locale's encoding, and its end:
// "lång" is four letters of five bytes in UTF-8. A byte that begins no
// letter there counts as a letter of its own.
std::vector<size_t> letterStarts(const std::string &s)
{
    std::vector<size_t> at;
    mbstate_t st{};
    for (size_t i = 0; i < s.size();) {
        at.push_back(i);
        size_t n = mbrlen(s.data() + i, s.size() - i, &st);
        if (n == size_t(-1) || n == size_t(-2) || n == 0) {
            st = mbstate_t{};
            n = 1;
        }
        i += n;
    }
    at.push_back(s.size());
    return at;
}

}  // namespace

std::string windowTitle(const std::string &host, const std::string &name)
{
    // Counted in letters, as the title bar shows them: counted in bytes, a
    // name of accented or Asian letters lost folders while it still fitted.
    const size_t most = 59;
    const std::string cut = "...";
    std::vector<size_t> hostAt = letterStarts(host);
    std::string h = host.substr(0, hostAt[std::min<size_t>(40, hostAt.size() - 1)]) + ":";
    std::vector<size_t> nameAt = letterStarts(name);
    size_t hl = letterStarts(h).size() - 1, nl = nameAt.size() - 1;
    if (hl + nl <= most)
        return h + name;
    // A path cut from the front says so with "..." and keeps whole folder
    // names and the file name, even when the file name alone is longer than
    // the title may be: a title that drops the start of "widgets" or of the
    // file name without a sign reads as a different file.
    size_t room = most - hl - std::min(most - hl, cut.size());
    size_t base = name.rfind('/');
    if (base == std::string::npos)
        return h + name;
    // The cut is made at a "/", which no letter of several bytes holds.
    size_t from = nameAt[nl - std::min(nl, room)];
    size_t slash = name.find('/', from);
    if (slash == std::string::npos || slash > base)
        slash = base;
    // Nothing worth the "..." goes: the name stays as it is.
    size_t dropped = size_t(std::lower_bound(nameAt.begin(), nameAt.end(), slash) - nameAt.begin());
    if (dropped <= cut.size())
        return h + name;
    return h + cut + name.substr(slash);
}

std::string iconName(const std::string &name)
{
    size_t s = name.rfind('/');
    return s == std::string::npos ? name : name.substr(s + 1);
}

namespace {
// "--M" and the like: the second character "-", the third "M".
bool startFlag(const char *a) { return strlen(a) >= 3 && a[1] == '-' && a[2] == 'M'; }
}  // namespace

bool helpAsked(int argc, const char *const *argv)
{
    return argc >= 2 &&
           (!strcmp(argv[1], "-h") || !strcmp(argv[1], "-help") || !strcmp(argv[1], "--help"));
}

int printUsage(const char *prog, const char *usage)
{
    fputs(usage, stdout);
    // The text sits in the buffer of a file or pipe: only the flush tells
    // whether it arrived.
    if (fflush(stdout) == 0 && !ferror(stdout))
        return 0;
    int e = errno != 0 ? errno : EIO;
    fprintf(stderr, "%s: the output could not be written: %s\n", prog, strerror(e));
    return 1;
}

ClientRequest parseClientArgs(int argc, const char *const *argv)
{
    ClientRequest r;
    switch (argc - 1) {
    case 0:
        r.kind = ClientRequest::Start;
        break;
    case 1:
        if (startFlag(argv[1])) {
            r.kind = ClientRequest::Start;
        } else {
            r.kind = ClientRequest::Open;
            r.file = argv[1];
            r.line = "1";
        }
        break;
    case 2:
        r.kind = ClientRequest::Open;
        if (startFlag(argv[1])) {
            r.file = argv[2];
            r.line = "1";
        } else {
            r.line = argv[1];
            r.file = argv[2];
        }
        break;
    case 3:
        r.kind = ClientRequest::Open;
        r.line = argv[2];
        r.file = argv[3];
        break;
    default:
        r.kind = ClientRequest::Nothing;
    }
    return r;
}

std::string exeDirOf(const std::string &argv0, const std::string &selfDir)
{
    size_t s = argv0.rfind('/');
    if (s != std::string::npos)
        return argv0.substr(0, s + 1);
    std::string d = selfDir;
    if (d.empty() || d.back() != '/')
        d += "/";
    return d;
}

}  // namespace rivuv
