// Where the simulator's named pipes live and how both ends open them. The
// FIFOs carry agent requests of one user: by default they sit in a private
// directory. A directory that others may enter (/tmp, where the simulator's
// usual names live) is taken too, as long as others cannot rename or remove
// what is in it (not writable by them, or sticky): there each end relies on
// its checks of the FIFOs themselves (a FIFO of this user, opened without
// following a link, the same file after the open, the lock held), so
// another local user cannot pre-create, redirect or read them.
#include "agentlink.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {

STATUS zdbPipeDirGet(char *dir, size_t size)
{
    std::string d;
    const char *env = getenv("ZORVAN_PIPE_DIR");
    const char *xdg = getenv("XDG_RUNTIME_DIR");
    if (env != nullptr && *env != '\0')
        d = env;
    else if (xdg != nullptr && *xdg != '\0')
        d = std::string(xdg) + "/celvane";
    else
        d = "/tmp/celvane-" + std::to_string((unsigned)getuid());
    if (mkdir(d.c_str(), 0700) != 0 && errno != EEXIST) {
        int e = errno;
        dornLogErr("Cannot create pipe directory %s: %s\n", d.c_str(), strerror(e));
        errno = e;
        return ERROR;
    }
    struct stat st;
    if (lstat(d.c_str(), &st) != 0) {
        int e = errno;
        dornLogErr("Cannot use pipe directory %s: %s\n", d.c_str(), strerror(e));
        errno = e;
        return ERROR;
    }
    bool shared = (st.st_mode & 077) != 0;
    if (!S_ISDIR(st.st_mode) || (!shared && st.st_uid != getuid())) {
        dornLogErr("Pipe directory %s is not a private directory of this user\n", d.c_str());
        errno = EPERM;
        return ERROR;
    }
    if (shared && (st.st_mode & 022) != 0 && (st.st_mode & S_ISVTX) == 0) {
        dornLogErr("Pipe directory %s lets others replace the pipes (writable, not sticky)\n",
                   d.c_str());
        errno = EPERM;
        return ERROR;
    }
    if (d.size() + 1 > size) {
        errno = ENAMETOOLONG;
        return ERROR;
    }
    memcpy(dir, d.c_str(), d.size() + 1);
    return OK;
}

STATUS zdbPipePathsGet(char *h2t, char *t2h, size_t size)
{
    char dir[1024];
    if (zdbPipeDirGet(dir, sizeof dir) != OK)
        return ERROR;
    unsigned uid = (unsigned)getuid();
    if ((size_t)snprintf(h2t, size, "%s/pvsim_h2t_%u", dir, uid) >= size ||
        (size_t)snprintf(t2h, size, "%s/pvsim_t2h_%u", dir, uid) >= size) {
        errno = ENAMETOOLONG;
        return ERROR;
    }
    return OK;
}

int zdbFifoOpen(const char *path)
{
    struct stat st;
    if (lstat(path, &st) != 0) {
        if (errno != ENOENT || (mkfifo(path, 0600) != 0 && errno != EEXIST)) {
            int e = errno;
            dornLogErr("Cannot create pipe %s: %s\n", path, strerror(e));
            errno = e;
            return -1;
        }
        if (lstat(path, &st) != 0)
            return -1;
    }
    if (!S_ISFIFO(st.st_mode) || st.st_uid != getuid()) {
        dornLogErr("%s is not a pipe of this user; not used\n", path);
        errno = EPERM;
        return -1;
    }
    int fd = open(path, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        int e = errno;
        dornLogErr("Cannot open pipe %s: %s\n", path, strerror(e));
        errno = e;
        return -1;
    }
    struct stat fst;
    // What was opened must be what was checked.
    if (fstat(fd, &fst) != 0 || fst.st_dev != st.st_dev || fst.st_ino != st.st_ino ||
        !S_ISFIFO(fst.st_mode)) {
        close(fd);
        dornLogErr("%s changed while being opened; not used\n", path);
        errno = EPERM;
        return -1;
    }
    return fd;
}

}  // extern "C"
