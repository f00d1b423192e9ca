// The target-server file system: the target's file requests served under
// the -Root directory, with names confined to it.
#include "internal.h"

#include <dorn.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <map>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::mutex tsfsMutex;
std::string root;          // empty: off
int rootFd = -1;           // the root directory, every open starts there
bool readWrite = false;
struct Handle {
    int fd = -1;
    DIR *dir = nullptr;
};
std::map<int32_t, Handle> handles;
int32_t nextHandle = 1;

enum { OP_OPEN = 0, OP_READ, OP_WRITE, OP_CLOSE, OP_IOCTL, OP_DELETE };
enum { IO_SEEK = 0, IO_WHERE, IO_NREAD, IO_FSTAT, IO_READDIR };
// Bytes one request carries (the agent's limit), and the size of the name
// buffer a target hands to the directory-entry request.
constexpr uint32_t TSFS_DATA_MAX = 1024;
constexpr uint32_t TSFS_NAME_BUF = 256;

// The components of `name` below the root, with "." and ".." applied
// textually; a name that climbs above the root is refused.
int components(const char *name, std::vector<std::string> &parts) {
    std::string n = name ? name : "";
    size_t i = 0;
    while (i <= n.size()) {
        size_t j = n.find('/', i);
        if (j == std::string::npos)
            j = n.size();
        std::string c = n.substr(i, j - i);
        if (c == "..") {
            if (parts.empty())
                return -EACCES;
            parts.pop_back();
        } else if (!c.empty() && c != ".") {
            parts.push_back(c);
        }
        i = j + 1;
    }
    return 0;
}

std::string joined(const std::vector<std::string> &parts, size_t n) {
    std::string rel;
    for (size_t k = 0; k < n; k++)
        rel += (k ? "/" : "") + parts[k];
    return rel.empty() ? "." : rel;
}

// Opens a relative name beneath dirFd in one step: the kernel refuses any
// symbolic link and any way out of dirFd while it walks, so a tree that is
// changed meanwhile (a directory swapped for a link) cannot lead outside.
// Kernels without openat2 get a walk of our own, one component at a time,
// each opened relative to the one before without following links.
int openBeneath(int dirFd, const std::vector<std::string> &parts, size_t n, int flags,
                mode_t mode) {
    flags |= O_CLOEXEC | O_NOFOLLOW;
    struct open_how how {};
    how.flags = (uint64_t)flags;
    how.mode = (flags & O_CREAT) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    std::string rel = joined(parts, n);
    long fd = syscall(SYS_openat2, dirFd, rel.c_str(), &how, sizeof how);
    if (fd < 0 && errno == ENOSYS) {
        int cur = dup(dirFd);
        for (size_t k = 0; cur >= 0 && k + 1 < n; k++) {
            int next = openat(cur, parts[k].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            int e = errno;
            close(cur);
            cur = next;
            errno = e;
        }
        if (cur < 0)
            fd = -1;
        else {
            fd = openat(cur, n ? parts[n - 1].c_str() : ".", flags, mode);
            int e = errno;
            close(cur);
            errno = e;
        }
    }
    if (fd < 0 && (errno == ELOOP || errno == EXDEV))
        errno = EACCES;   // a link, or a way out of the root
    return (int)fd;
}

// Opens `name` under the root; only regular files and directories are
// served (a FIFO or a device would make the serving thread wait), and
// nothing blocks on the way.
int rootOpen(int dirFd, const char *name, int flags, mode_t mode) {
    if (dirFd < 0)
        return errno = EACCES, -1;
    std::vector<std::string> parts;
    if (int rc = components(name, parts))
        return errno = -rc, -1;
    int fd = openBeneath(dirFd, parts, parts.size(), flags | O_NONBLOCK, mode);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
        close(fd);
        return errno = EACCES, -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int rootUnlink(int dirFd, const char *name) {
    std::vector<std::string> parts;
    if (int rc = components(name, parts))
        return rc;
    if (parts.empty())
        return -EISDIR;
    int parent = openBeneath(dirFd, parts, parts.size() - 1, O_PATH | O_DIRECTORY, 0);
    if (parent < 0)
        return -errno;
    int rc = unlinkat(parent, parts.back().c_str(), 0) == 0 ? 0 : -errno;
    close(parent);
    return rc;
}

} // namespace

using tgt::fail;

extern "C" {

int tsfsVioInit(const char *rootDir, int rw) {
    std::lock_guard<std::mutex> g(tsfsMutex);
    if (!rootDir || !*rootDir) {
        root.clear();
        if (rootFd >= 0)
            close(rootFd);
        rootFd = -1;
        return 0;
    }
    char real[PATH_MAX];
    if (!realpath(rootDir, real))
        return -1;
    struct stat st;
    if (stat(real, &st) != 0 || !S_ISDIR(st.st_mode))
        return fail(ENOTDIR);
    int fd = open(real, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (rootFd >= 0)
        close(rootFd);
    rootFd = fd;
    root = real;
    readWrite = rw != 0;
    return 0;
}

void tsfsSignalHandler(int, int) {
    // A target that went away while a pipe was being written: nothing to
    // undo here, the write fails and the request answers the error.
}

int tsfsOpen(const char *name, int flags, unsigned mode) {
    int dirFd;
    {
        std::lock_guard<std::mutex> g(tsfsMutex);
        dirFd = rootFd >= 0 ? dup(rootFd) : -1;
    }
    int fd = rootOpen(dirFd, name, flags, mode & 0777);
    int e = errno;
    if (dirFd >= 0)
        close(dirFd);
    errno = e;
    return fd;
}

int32_t tsfsRequest(uint32_t opcode, uint32_t arg0, uint32_t arg1, uint32_t arg2,
                    const void *data, uint32_t dataLen, void *out, uint32_t *pOutLen) {
    std::lock_guard<std::mutex> g(tsfsMutex);
    uint32_t outMax = pOutLen ? *pOutLen : 0;
    if (pOutLen)
        *pOutLen = 0;
    if (root.empty())
        return -EACCES;
    auto name = [&]() {
        return std::string((const char *)data, strnlen((const char *)data, dataLen));
    };
    switch (opcode) {
    case OP_OPEN: {
        int acc = arg0 & 3;
        if (!readWrite && (acc != 0 || (arg0 & 0x600)))
            return -EROFS;
        int fl = (acc == 0 ? O_RDONLY : acc == 1 ? O_WRONLY : O_RDWR) | O_NOFOLLOW | O_CLOEXEC;
        if (arg0 & 0x200)
            fl |= O_CREAT;
        if (arg0 & 0x400)
            fl |= O_TRUNC;
        // Requests are served from the server's event poll, so an open
        // or read that waits (a FIFO without a writer, a device) would
        // stall the whole server: rootOpen serves regular files and
        // directories only.
        Handle h;
        h.fd = rootOpen(rootFd, data ? name().c_str() : "", fl, arg1 & 0777);
        if (h.fd < 0)
            return -errno;
        struct stat st;
        if (fstat(h.fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            if (acc != 0) {
                close(h.fd);
                return -EISDIR;
            }
            int dfd = openat(h.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            close(h.fd);
            h.fd = -1;
            h.dir = dfd >= 0 ? fdopendir(dfd) : nullptr;
            if (!h.dir) {
                int e = errno;
                if (dfd >= 0)
                    close(dfd);
                return -e;
            }
        }
        int32_t id = nextHandle++;
        handles[id] = h;
        return id;
    }
    case OP_READ: {
        auto it = handles.find((int32_t)arg0);
        if (it == handles.end() || it->second.fd < 0)
            return -EBADF;
        uint32_t n = std::min(arg1, outMax);
        ssize_t k = read(it->second.fd, out, n);
        if (k < 0)
            return -errno;
        *pOutLen = (uint32_t)k;
        return (int32_t)k;
    }
    case OP_WRITE: {
        auto it = handles.find((int32_t)arg0);
        if (it == handles.end() || it->second.fd < 0)
            return -EBADF;
        if (!readWrite)
            return -EROFS;
        ssize_t k = write(it->second.fd, data, dataLen);
        return k < 0 ? -errno : (int32_t)k;
    }
    case OP_CLOSE: {
        auto it = handles.find((int32_t)arg0);
        if (it == handles.end())
            return -EBADF;
        if (it->second.fd >= 0)
            close(it->second.fd);
        if (it->second.dir)
            closedir(it->second.dir);
        handles.erase(it);
        return 0;
    }
    case OP_IOCTL: {
        auto it = handles.find((int32_t)arg0);
        if (it == handles.end())
            return -EBADF;
        Handle &h = it->second;
        switch (arg1) {
        case IO_SEEK:
            return h.fd < 0 ? -EBADF : lseek(h.fd, (off_t)arg2, SEEK_SET) < 0 ? -errno : 0;
        case IO_WHERE:
            return h.fd < 0 ? -EBADF : (int32_t)lseek(h.fd, 0, SEEK_CUR);
        case IO_NREAD: {
            if (h.fd < 0)
                return -EBADF;
            struct stat st;
            if (fstat(h.fd, &st) != 0)
                return -errno;
            off_t pos = lseek(h.fd, 0, SEEK_CUR);
            return (int32_t)(st.st_size - pos);
        }
        case IO_FSTAT: {
            struct stat st;
            if (h.fd < 0 || fstat(h.fd, &st) != 0)
                return -EBADF;
            return (int32_t)st.st_size;
        }
        case IO_READDIR: {
            if (!h.dir)
                return -ENOTDIR;
            struct dirent *d;
            do
                d = readdir(h.dir);
            while (d && (!strcmp(d->d_name, ".") || !strcmp(d->d_name, "..")));
            if (!d)
                return 0;
            size_t l = strlen(d->d_name) + 1;
            if (l > outMax)
                return -ENAMETOOLONG;
            memcpy(out, d->d_name, l);
            *pOutLen = (uint32_t)l;
            return (int32_t)l;
        }
        default:
            return -EINVAL;
        }
    }
    case OP_DELETE: {
        if (!readWrite)
            return -EROFS;
        return rootUnlink(rootFd, data ? name().c_str() : "");
    }
    default:
        return -EINVAL;
    }
}

} // extern "C"

namespace tgt {

void tsfsHandlesClose() {
    std::lock_guard<std::mutex> g(tsfsMutex);
    for (auto &[id, h] : handles) {
        if (h.fd >= 0)
            close(h.fd);
        if (h.dir)
            closedir(h.dir);
    }
    handles.clear();
}

int tsfsEventServe(Agent *a, const AgentEvent &ev) {
    // ev.args: evtptId, pc, addr (opcode), callId (request id), retType,
    // retValHi (first argument), retValLo (second); the third is the channel.
    auto arg = [&](size_t i) { return i < ev.args.size() ? ev.args[i] : 0u; };
    uint32_t opcode = arg(2), reqId = arg(3);
    uint32_t a0 = arg(5), a1 = arg(6), a2 = ev.channel;
    // What may come back: the bytes read (one request's worth) or a
    // directory entry's name (the target's name buffer holds 256 bytes).
    uint32_t outMax = opcode == OP_READ ? TSFS_DATA_MAX
                      : (opcode == OP_IOCTL && a1 == IO_READDIR) ? TSFS_NAME_BUF : 0;
    if (opcode == OP_READ)
        a1 = std::min(a1, TSFS_DATA_MAX);
    std::vector<uint8_t> out(outMax ? outMax : 1);
    uint32_t outLen = outMax;
    int32_t result = tsfsRequest(opcode, a0, a1, a2, ev.data.empty() ? nullptr : ev.data.data(),
                                 (uint32_t)ev.data.size(), out.data(), &outLen);
    if (result < 0)
        dornLog(DORN_LOG_DEBUG, "target file request %u (task %#x): %s\n", opcode, ev.ctxId,
                strerror(-result));
    int rc = a->tsfsReply(reqId, (uint32_t)result, out.data(), outLen);
    if (rc)
        dornLog(DORN_LOG_DEBUG, "target file request %u: answer refused (%#x)\n", opcode,
                (unsigned)rc);
    return rc;
}

} // namespace tgt
