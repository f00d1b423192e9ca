// Pseudo-terminals: a child program on a new terminal, an xterm showing a
// terminal, and terminal modes.
#include "internal.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <linux/close_range.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

static_assert(sizeof(struct termios) <= sizeof(((TTY_MODE *)nullptr)->saved),
              "TTY_MODE must hold a termios");

namespace {

// Opens a new pseudo-terminal: the master and the slave's name.
int openMaster(char *slaveName, size_t size)
{
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        return -1;
    if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, slaveName, size) != 0) {
        int err = errno;
        close(master);
        errno = err;
        return -1;
    }
    return master;
}

// In a child just forked: default signal handling and no blocked signals,
// as a freshly started program expects, and none of our descriptors beyond
// the standard ones (the server's sockets are not the program's business).
void prepareChild()
{
    syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD})
        signal(s, SIG_DFL);
}

// Reports exec's failure to the parent through a close-on-exec pipe and
// ends the child.
[[noreturn]] void execFailed(int reportFd)
{
    int err = errno;
    if (write(reportFd, &err, sizeof err) < 0) {
        // The parent sees the child end without a report.
    }
    _exit(127);
}

// Waits for the child's exec: answers 0 when it ran the program, else the
// error that made it fail (the child is then reaped).
int awaitExec(pid_t pid, int reportFd)
{
    int err = 0;
    ssize_t n;
    do
        n = read(reportFd, &err, sizeof err);
    while (n < 0 && errno == EINTR);
    close(reportFd);
    if (n == sizeof err) {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return err ? err : ENOEXEC;
    }
    return 0;
}

STATUS changeMode(int fd, void (*change)(struct termios *, int), int on)
{
    struct termios t;
    if (tcgetattr(fd, &t) != 0)
        return ERROR;
    change(&t, on);
    return tcsetattr(fd, TCSANOW, &t) == 0 ? OK : ERROR;
}

}  // namespace

extern "C" {

pid_t ptyBind(char *const argv[], int *pMaster)
{
    return ptyBindKeep(argv, pMaster, nullptr, 0);
}

pid_t ptyBindKeep(char *const argv[], int *pMaster, const int *keep, int nKeep)
{
    if (nKeep < 0 || (nKeep > 0 && !keep)) {
        errno = EINVAL;
        return -1;
    }
    if (!argv || !argv[0] || !pMaster) {
        errno = EINVAL;
        return -1;
    }
    char slaveName[128];
    int master = openMaster(slaveName, sizeof slaveName);
    if (master < 0)
        return -1;
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        int err = errno;
        close(master);
        errno = err;
        return -1;
    }
    pid_t pid = fork();
    if (pid < 0) {
        int err = errno;
        close(master);
        close(report[0]);
        close(report[1]);
        errno = err;
        return -1;
    }
    if (pid == 0) {
        // Only async-signal-safe calls from here: the parent may have threads.
        close(report[0]);
        prepareChild();
        if (setsid() < 0)
            execFailed(report[1]);
        int slave = open(slaveName, O_RDWR);   // the first terminal opened becomes ours
        if (slave < 0)
            execFailed(report[1]);
        ioctl(slave, TIOCSCTTY, 0);
        if (dup2(slave, 0) < 0 || dup2(slave, 1) < 0 || dup2(slave, 2) < 0)
            execFailed(report[1]);
        if (slave > 2)
            close(slave);
        for (int i = 0; i < nKeep; i++)
            if (keep[i] > 2)
                fcntl(keep[i], F_SETFD, 0);
        execvp(argv[0], argv);
        execFailed(report[1]);
    }
    close(report[1]);
    if (int err = awaitExec(pid, report[0])) {
        close(master);
        errno = err;
        return -1;
    }
    *pMaster = master;
    return pid;
}

int ptyBindToXterm(const char *display, const char *title, pid_t *pPid)
{
    if (!display)
        display = getenv("DISPLAY");
    if (!display || !*display) {
        dornLogErr("no display for the terminal window\n");
        errno = EINVAL;
        return -1;
    }
    char slaveName[128];
    int master = openMaster(slaveName, sizeof slaveName);
    if (master < 0)
        return -1;
    int slave = open(slaveName, O_RDWR | O_NOCTTY);   // not close-on-exec: xterm uses it
    int report[2] = {-1, -1};
    if (slave < 0 || pipe2(report, O_CLOEXEC) != 0) {
        int err = errno;
        if (slave >= 0)
            close(slave);
        close(master);
        errno = err;
        return -1;
    }
    // xterm takes "-S<name>/<descriptor>": it shows the terminal whose slave
    // side it inherits; the name part is the last component of the slave's path.
    const char *base = strrchr(slaveName, '/');
    std::string sArg = std::string("-S") + (base ? base + 1 : slaveName) + "/" + std::to_string(slave);
    std::string titleArg = title ? title : "console";
    std::string displayArg = display;
    char *argv[] = {const_cast<char *>("xterm"), const_cast<char *>("-T"), titleArg.data(),
                    const_cast<char *>("-display"), displayArg.data(), sArg.data(), nullptr};
    pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        prepareChild();
        fcntl(slave, F_SETFD, 0);   // the one descriptor xterm inherits
        setsid();   // the window is not ours to stop with our terminal's signals
        execvp(argv[0], argv);
        execFailed(report[1]);
    }
    int err = pid < 0 ? errno : 0;
    close(slave);
    close(report[1]);
    if (pid < 0) {
        close(report[0]);
        close(master);
        errno = err;
        return -1;
    }
    if ((err = awaitExec(pid, report[0])) != 0) {
        dornLogErr("cannot start xterm: %s\n", strerror(err));
        close(master);
        errno = err;
        return -1;
    }
    // xterm first writes its window id and a newline through the terminal;
    // take that line so that the program sees only what is typed. No line
    // within the time-out means the window did not come up.
    std::string idLine;
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        long left = 20000 - ((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000);
        struct pollfd pfd = {master, POLLIN, 0};
        int rc = left > 0 ? poll(&pfd, 1, int(left)) : 0;
        if (rc < 0 && errno == EINTR)
            continue;
        char c;
        if (rc <= 0 || read(master, &c, 1) != 1) {
            dornLogErr("the terminal window on %s did not start\n", display);
            kill(pid, SIGTERM);
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            close(master);
            errno = rc == 0 ? ETIMEDOUT : EIO;
            return -1;
        }
        if (c == '\n')
            break;
        idLine += c;
    }
    dornTrace("terminal window %s started (pid %d)\n", idLine.c_str(), int(pid));
    if (pPid)
        *pPid = pid;
    return master;
}

STATUS ptySetRaw(int fd)
{
    return changeMode(fd, [](struct termios *t, int) { cfmakeraw(t); }, 0);
}

STATUS ptySetCanonical(int fd)
{
    return changeMode(fd, [](struct termios *t, int) {
        t->c_iflag |= ICRNL | IXON;
        t->c_iflag &= ~(INLCR | IGNCR);
        t->c_oflag |= OPOST | ONLCR;
        t->c_lflag |= ICANON | ISIG | IEXTEN;
        t->c_cflag = (t->c_cflag & ~CSIZE) | CS8 | CREAD;
    }, 0);
}

STATUS ptySetEcho(int fd, int on)
{
    return changeMode(fd, [](struct termios *t, int on) {
        if (on)
            t->c_lflag |= ECHO | ECHOE | ECHOK;
        else
            t->c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL);
    }, on);
}

STATUS ttyModeGet(int fd, TTY_MODE *mode)
{
    if (!mode) {
        errno = EINVAL;
        return ERROR;
    }
    struct termios t;
    if (tcgetattr(fd, &t) != 0)
        return ERROR;
    memset(mode, 0, sizeof *mode);
    memcpy(mode->saved, &t, sizeof t);
    return OK;
}

STATUS ttyModeSet(int fd, const TTY_MODE *mode)
{
    if (!mode) {
        errno = EINVAL;
        return ERROR;
    }
    struct termios t;
    memcpy(&t, mode->saved, sizeof t);
    return tcsetattr(fd, TCSANOW, &t) == 0 ? OK : ERROR;
}

}  // extern "C"
