// Process life: initialisation, the hooks run on a terminating signal, on
// restart and on shutdown, re-executing the program, and the service key.
//
// A terminating signal is only recorded by its handler (a byte written to a
// pipe); a watcher thread reads it and runs the signal hooks and then the
// shutdown, so hooks may take locks, log and free memory.
#include "internal.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/close_range.h>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

struct Hook {
    DORN_HOOK fn;
    void *arg;
};

std::mutex stateMutex;
std::vector<std::string> savedArgv;
std::string fullProgName;
int restartWait = 0;
bool restartAllowed = false;
std::vector<Hook> sigHooks, restartHooks, shutdownHooks;
// Hooks that already ran on the way out (a signal hook that is also a
// shutdown hook runs once).
std::vector<Hook> hooksRun;

// Set once the process is on its way out (signal hooks or shutdown running).
std::atomic<bool> leaving{false};

int sigPipe[2] = {-1, -1};
pid_t initPid = -1;   // the process whose hooks the signal pipe serves
const int terminatingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

std::mutex keyMutex;
// Keys handed out stay valid for the life of the process: callers keep the
// pointer that dornSvcKeySet answered.
std::vector<char *> svcKeys;

STATUS addHook(std::vector<Hook> &list, DORN_HOOK fn, void *arg)
{
    if (!fn) {
        errno = EINVAL;
        return ERROR;
    }
    std::lock_guard<std::mutex> lock(stateMutex);
    list.push_back({fn, arg});
    return OK;
}

void runHooks(const std::vector<Hook> &list, int sig)
{
    std::vector<Hook> copy;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        copy = list;
    }
    for (const Hook &h : copy) {
        {
            std::lock_guard<std::mutex> lock(stateMutex);
            bool done = false;
            for (const Hook &r : hooksRun)
                done = done || (r.fn == h.fn && r.arg == h.arg);
            if (done)
                continue;
            hooksRun.push_back(h);
        }
        h.fn(sig, h.arg);
    }
}

void onSignal(int sig)
{
    // A child forked by this process that has not yet replaced its image
    // still runs this handler: the signal is its own, not a request to
    // shut the parent down, so it takes the default action there.
    if (getpid() != initPid) {
        signal(sig, SIG_DFL);
        raise(sig);
        return;
    }
    // A second signal while the hooks run (a hook that hangs, an impatient
    // user) ends the process at once.
    if (leaving.load())
        _exit(128 + sig);
    unsigned char b = (unsigned char)sig;
    int saved = errno;
    if (write(sigPipe[1], &b, 1) < 0) {
        // The pipe is full only when signals pile up; one is enough.
    }
    errno = saved;
}

void *signalWatcher(void *)
{
    for (;;) {
        unsigned char b;
        ssize_t n = read(sigPipe[0], &b, 1);
        if (n == 1) {
            dornTrace("signal %d received\n", int(b));
            leaving = true;
            runHooks(sigHooks, b);
            dornShutdown(0);
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return nullptr;
    }
}

STATUS installSignals()
{
    signal(SIGPIPE, SIG_IGN);
    if (sigPipe[0] >= 0)
        return OK;   // a second dornInit keeps the first watcher
    initPid = getpid();
    if (pipe2(sigPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return ERROR;
    // The reading end blocks; only the handler's write must never block.
    fcntl(sigPipe[0], F_SETFL, 0);
    pthread_t tid;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    int rc = pthread_create(&tid, &attr, signalWatcher, nullptr);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        errno = rc;
        return ERROR;
    }
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : terminatingSignals)
        sigaction(s, &sa, nullptr);
    return OK;
}

}  // namespace

const char *dornExePath()
{
    static std::once_flag once;
    static char path[PATH_MAX];
    std::call_once(once, [] {
        ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        path[n > 0 ? n : 0] = '\0';
    });
    return path;
}

extern "C" {

const char *dornInstallRoot(void)
{
    const char *base = getenv("ZORVAN_BASE");
    if (base != nullptr && *base != '\0')
        return base;
    // <root>/host/bin/<program>: three names off the program's own path.
    static std::once_flag once;
    static std::string root;
    std::call_once(once, [] {
        std::string p = dornExePath();
        for (int i = 0; i < 3 && !p.empty(); i++) {
            size_t slash = p.rfind('/');
            p = slash == std::string::npos ? std::string() : p.substr(0, slash);
        }
        if (!p.empty() && access((p + "/host/resource").c_str(), X_OK) == 0)
            root = p;
    });
    return root.empty() ? nullptr : root.c_str();
}

const char *dornInstallRootExport(void)
{
    const char *root = dornInstallRoot();
    const char *base = getenv("ZORVAN_BASE");
    if (root == nullptr || (base != nullptr && *base != '\0'))
        return root;
    setenv("ZORVAN_BASE", root, 1);
    return getenv("ZORVAN_BASE");
}

STATUS dornInit(char **argv, const char *fullName, int wait, int verbose)
{
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        savedArgv.clear();
        for (int i = 0; argv && argv[i]; i++)
            savedArgv.emplace_back(argv[i]);
        fullProgName = fullName ? fullName : "";
        restartWait = wait > 0 ? wait : 0;
    }
    if (argv && argv[0])
        dornProgNameSet(argv[0]);
    dornVerboseSet(verbose);
    return installSignals();
}

STATUS dornSigHookAdd(DORN_HOOK hook, void *arg) { return addHook(sigHooks, hook, arg); }
STATUS dornRestartHookAdd(DORN_HOOK hook, void *arg) { return addHook(restartHooks, hook, arg); }
STATUS dornShutdownHookAdd(DORN_HOOK hook, void *arg) { return addHook(shutdownHooks, hook, arg); }

void dornShutdown(int status)
{
    // Taken by the first caller and never given back: any other thread
    // waits here until the process is gone, while a hook of the first caller
    // that shuts down again comes through and ends the process at once.
    static std::recursive_mutex once;
    static bool started = false;
    once.lock();
    leaving = true;
    if (!started) {
        started = true;
        runHooks(shutdownHooks, 0);
    }
    dornLogCloseLine();
    fflush(nullptr);
    // Other threads may still be running: leave without the static
    // destructors that exit() would run under them.
    _exit(status);
}

void dornRestartAllowedSet(int allowed)
{
    std::lock_guard<std::mutex> lock(stateMutex);
    restartAllowed = allowed != 0;
}

STATUS dornRestart(void)
{
    std::vector<std::string> args;
    int wait;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        if (!restartAllowed || savedArgv.empty()) {
            errno = savedArgv.empty() ? EINVAL : EPERM;
            return ERROR;
        }
        args = savedArgv;
        wait = restartWait;
    }
    dornLogMsg("restarting\n");
    runHooks(restartHooks, 0);
    if (wait > 0)
        sleep(unsigned(wait));
    std::vector<char *> av;
    for (std::string &a : args)
        av.push_back(a.data());
    av.push_back(nullptr);
    // The new image must not inherit our sockets and files (a listening
    // socket on a fixed port would make the new server fail to bind).
    syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
    // Signals blocked on this thread would stay blocked in the new image.
    sigset_t none;
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &none, nullptr);
    dornLogCloseLine();
    fflush(nullptr);
    const char *exe = dornExePath();
    execv(*exe ? exe : av[0], av.data());
    int err = errno;
    dornLogErr("cannot restart %s: %s\n", av[0], strerror(err));
    // The hooks ran already; the caller decides how to go on.
    std::lock_guard<std::mutex> lock(stateMutex);
    hooksRun.clear();
    errno = err;
    return ERROR;
}

const char *dornFullName(void)
{
    std::lock_guard<std::mutex> lock(stateMutex);
    return fullProgName.empty() ? dornProgName() : fullProgName.c_str();
}

const char *dornSvcKeySet(const char *key)
{
    if (!key) {
        errno = EINVAL;
        return nullptr;
    }
    char *copy = strdup(key);
    if (!copy)
        return nullptr;
    std::lock_guard<std::mutex> lock(keyMutex);
    svcKeys.push_back(copy);
    return copy;
}

const char *dornSvcKeyGet(void)
{
    std::lock_guard<std::mutex> lock(keyMutex);
    return svcKeys.empty() ? nullptr : svcKeys.back();
}

}  // extern "C"
