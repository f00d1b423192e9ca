// Paths of open descriptors, the standard descriptors and line reading.
#include "internal.h"

#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sched.h>
#include <sys/socket.h>
#include <sys/syscall.h>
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
namespace {

long long monotonicNs()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

// A one-line file of the kernel's (/proc) in `text`, ended; false where it
// cannot be read. One read: the kernel makes such a file whole at once.
bool readKernelLine(const char *path, char (&text)[128])
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0)
        return false;
    text[n] = '\0';
    return true;
}

// The scheduler's count of the calling thread's time on a CPU and of its
// time runnable without one; false where the system does not say.
bool threadSchedNs(long long &onCpuNs, long long &waitNs)
{
    char text[128];
    if (!readKernelLine("/proc/thread-self/schedstat", text))
        return false;
    unsigned long long onCpu = 0, waiting = 0;
    if (sscanf(text, "%llu %llu", &onCpu, &waiting) != 2)
        return false;
    onCpuNs = (long long)onCpu;
    waitNs = (long long)waiting;
    return true;
}

// A spin pays only while the peer it waits for has a CPU of its own. When
// the CPUs are taken, the peer that our send woke is often queued on the
// spinning thread's own CPU and answers only once the spin is over, and
// every microsecond a thread spins is one the scheduler makes it wait
// later for the thread it shares the CPU with: under a CPU hog on every
// core the server's connection thread spent 56-76 us on its CPU per
// 4-byte read (about 40 us of it work, every system call slowed by the
// hog on the other half of its core) and waited 70-99 us for it.
// So a spin stands down
//  - on every socket of a thread that waits for its CPU: at every look (at
//    most every 10 ms, when the thread asks for a message) the scheduler's
//    count of the time the thread spent runnable without a CPU since the
//    last look, against its time on one: more than three quarters of it.
//    Where CPUs are free a thread waits a few percent of its CPU time, on
//    a machine busy with builds up to about half (half stood the spin
//    down there, where each wake-up cost more than the spin); sharing its
//    CPU with a busy program, as long as it runs or longer. The share of
//    the time passed, which this looked at before, said little for a
//    thread that serves calls in bursts with sleeps between (a tool's
//    reads, the bench's paths in turn): its idle time diluted the wait and
//    it went on spinning under the hogs. The verdict holds until a look
//    finds the waits short again, also while it sleeps, as each wake-up
//    then waits for its CPU too;
//  - for a while (10 ms, twice as long each time its cause is found again
//    right after, up to a second) on every socket of a thread whose yield
//    came back late (another thread with a slice to run had the CPU, or the
//    virtual machine's CPU was taken from it for a while), and
//  - for such a while on a socket whose last spin ran out less than 100 us
//    before its thread came back for more: the answer came right after the
//    spin, which was in its way.
const long long kLookEveryNs = 10 * 1000000LL;
// a look judges only once the thread used this much CPU since the last one
const long long kLookCpuNs = 200 * 1000LL;
const int kWaitPerCpuPermille = 750;
const long long kCalmFirstNs = 10 * 1000000LL;
const long long kCalmMostNs = 1000 * 1000000LL;
const long long kMissedByLittleNs = 100 * 1000LL;
// A spin yields its CPU once it has waited longer than an answer of the
// road usually takes (10-30 us). A yield to a peer on the spinning thread's
// CPU comes back within the few tens of microseconds the peer's answer
// takes; one that took longer gave the CPU to a thread with a slice to run.
const long long kYieldLongNs = 200 * 1000LL;
const long long kYieldAfterNs = 50 * 1000LL;

struct Calm {
    long long until = 0;
    long long ns = 0;

    bool on(long long now) const { return now < until; }
    // Found again within two looks of the last calm's end: twice as long.
    void begin(long long now)
    {
        bool again = ns != 0 && now - until < 2 * kLookEveryNs;
        ns = again ? std::min(2 * ns, kCalmMostNs) : kCalmFirstNs;
        until = now + ns;
    }
};

// The few sockets a thread spins on (the server's connection thread: its
// tool's and its agent's).
struct SocketSpin {
    int fd = -1;
    Calm calm;
};

struct ThreadSpin {
    long long lookedAt = 0;
    long long onCpuNs = -1;   // the scheduler's counts at the last judged look
    long long waitNs = 0;
    bool waiting = false;     // the last judged look found the thread waiting for its CPU
    Calm calm;   // the thread's yield came back late
    SocketSpin sockets[4];
    unsigned nextSlot = 0;
    int missedFd = -1;   // the socket whose last spin ran out, and when
    long long missedAt = 0;
    long long missedBoundNs = 0;
    // dornThreadBesidePeer: the CPU the thread is held to, -1 none, and the
    // CPUs it may run on otherwise
    int besideCpu = -1;
    cpu_set_t ownCpus;
    long long fullLookedAt = 0;
    int fullLooks = 0;   // looks that found the machine full, less those that did not

    SocketSpin &socket(int fd)
    {
        for (SocketSpin &k : sockets)
            if (k.fd == fd)
                return k;
        SocketSpin &k = sockets[nextSlot++ % 4];
        k = SocketSpin{};
        k.fd = fd;
        return k;
    }
    // Whether the thread waits for its CPU, as the last look that could
    // judge found it.
    bool cpuTaken(long long now)
    {
        if (now - lookedAt < kLookEveryNs)
            return waiting;
        lookedAt = now;
        long long cpu = 0, wait = 0;
        if (!threadSchedNs(cpu, wait))
            return waiting = false;
        if (onCpuNs < 0) {
            onCpuNs = cpu;
            waitNs = wait;
            return waiting;
        }
        long long ran = cpu - onCpuNs, waited = wait - waitNs;
        if (ran < kLookCpuNs && waited < kLookCpuNs)
            return waiting;   // too little since the last judged look: as it said
        onCpuNs = cpu;
        waitNs = wait;
        return waiting = waited * 1000 > ran * kWaitPerCpuPermille;
    }
    // The bound to spin on fd for, 0 while the spin stands down there.
    long long boundNs(int fd, unsigned spinUs, long long now)
    {
        if (missedFd >= 0) {
            if (now - missedAt < std::min(missedBoundNs, kMissedByLittleNs))
                socket(missedFd).calm.begin(now);
            missedFd = -1;
        }
        // a thread held beside its peer shares the CPU with the peers it
        // waits for: its spin would only keep them off it
        if (besideCpu >= 0 || cpuTaken(now) || calm.on(now))
            return 0;
        return socket(fd).calm.on(now) ? 0 : (long long)spinUs * 1000;
    }
};
thread_local ThreadSpin threadSpin;

// The spin of dornRecvSpin. A caller that sleeps in a blocking read next
// (`lookWhenDown` false) is told EAGAIN at once where the spin stands
// down: one empty look more would only add a system call to every hop on
// a machine whose CPUs are taken, where each microsecond on a CPU is paid
// again in waiting for it.
ssize_t recvSpin(int fd, void *buf, size_t len, struct sockaddr *from, socklen_t *fromLen,
                 unsigned spinUs, bool lookWhenDown)
{
    socklen_t room = fromLen ? *fromLen : 0;
    long long t0 = monotonicNs();
    long long boundNs = spinUs != 0 ? threadSpin.boundNs(fd, spinUs, t0) : 0;
    if (boundNs == 0 && !lookWhenDown) {
        errno = EAGAIN;
        return -1;
    }
    for (;;) {
        if (fromLen)
            *fromLen = room;
        ssize_t n = recvfrom(fd, buf, len, MSG_DONTWAIT, from, fromLen);
        if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return n;
        long long t = monotonicNs();
        if (t - t0 >= boundNs) {
            if (boundNs > 0) {
                threadSpin.missedFd = fd;
                threadSpin.missedAt = t;
                threadSpin.missedBoundNs = boundNs;
            }
            errno = EAGAIN;
            return -1;
        }
        // The peer our send woke is often placed on this very CPU (the
        // kernel expects a thread that sent to sleep next): without a yield
        // it waits out the spin, and a road of spinning hops on one CPU paid
        // a whole spin at every hop. Most answers come before the first
        // yield, so the yield (and a short task of another program it would
        // let in) costs nothing where the peer has a CPU of its own. A yield
        // that comes back late found something else than the peer wanting
        // the CPU (a busy loop, a compiler): the spin would only keep
        // handing its share over, so it stands down as when the thread
        // waits for its CPU.
        if (t - t0 < kYieldAfterNs) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
            continue;
        }
        sched_yield();
        long long back = monotonicNs();
        if (back - t >= kYieldLongNs) {
            threadSpin.calm.begin(back);
            boundNs = 0;
        }
    }
}

}  // namespace

extern "C" ssize_t dornRecvSpin(int fd, void *buf, size_t len, struct sockaddr *from,
                                socklen_t *fromLen, unsigned spinUs)
{
    return recvSpin(fd, buf, len, from, fromLen, spinUs, true);
}

namespace {
volatile sig_atomic_t *recvInterruptFlag = nullptr;
}  // namespace

extern "C" void dornRecvInterruptFlagSet(volatile sig_atomic_t *flag) { recvInterruptFlag = flag; }

extern "C" ssize_t dornRecvFromWait(int fd, void *buf, size_t len, struct sockaddr *from,
                                    socklen_t *fromLen, unsigned spinUs)
{
    socklen_t room = fromLen ? *fromLen : 0;
    ssize_t n = recvSpin(fd, buf, len, from, fromLen, spinUs, false);
    if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
        return n;
    do {
        if (fromLen)
            *fromLen = room;
        n = recvfrom(fd, buf, len, 0, from, fromLen);
    } while (n < 0 && errno == EINTR && !(recvInterruptFlag != nullptr && *recvInterruptFlag));
    return n;
}

extern "C" ssize_t dornRecvWait(int fd, void *buf, size_t len, unsigned spinUs)
{
    return dornRecvFromWait(fd, buf, len, nullptr, nullptr, spinUs);
}

namespace {

// A setting of microseconds from the environment: `fallback` where it is
// unset or not a number, 0 as it is, anything else within [least, most].
unsigned envMicroseconds(const char *name, unsigned fallback, unsigned long least, unsigned long most)
{
    const char *e = getenv(name);
    if (e == nullptr || *e == '\0')
        return fallback;
    char *end = nullptr;
    unsigned long v = strtoul(e, &end, 10);
    if (*end != '\0')
        return fallback;
    return v == 0 ? 0u : unsigned(std::clamp(v, least, most));
}

}  // namespace

namespace {

// dornThreadBesidePeer. Every look (at most every 10 ms) takes the
// kernel's count of runnable threads against the CPUs: a look that finds
// as many as there are CPUs counts one up, one that finds fewer two down.
// The thread is held beside its peer once four looks in a row or so found
// the machine full, and let go once the count is back at none: a build
// whose jobs come and go now and then must not flip it at every look.
const int kFullMost = 8;
const int kFullHold = 4;

// The runnable threads on the whole machine (the caller among them),
// -1 where the kernel does not tell.
int machineRunnable()
{
    char text[128];
    if (!readKernelLine("/proc/loadavg", text))
        return -1;
    double a, b, c;
    int running = -1, all = 0;
    if (sscanf(text, "%lf %lf %lf %d/%d", &a, &b, &c, &running, &all) != 5)
        return -1;
    return running;
}

// Whether the machine has no CPU to spare, as the looks so far found it.
bool machineFull(ThreadSpin &t, long long now)
{
    if (now - t.fullLookedAt >= kLookEveryNs) {
        t.fullLookedAt = now;
        static const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
        int running = machineRunnable();
        if (running >= 0 && cpus > 0 && running >= cpus)
            t.fullLooks = std::min(kFullMost, t.fullLooks + 1);
        else
            t.fullLooks = std::max(0, t.fullLooks - 2);
    }
    return t.besideCpu >= 0 ? t.fullLooks > 0 : t.fullLooks >= kFullHold;
}

}  // namespace

extern "C" void dornThreadBesidePeer(int fd)
{
    ThreadSpin &t = threadSpin;
    if (fd < 0 || !machineFull(t, monotonicNs())) {
        if (t.besideCpu >= 0 && sched_setaffinity(0, sizeof t.ownCpus, &t.ownCpus) == 0)
            t.besideCpu = -1;
        return;
    }
    int cpu = -1;
    socklen_t len = sizeof cpu;
    if (getsockopt(fd, SOL_SOCKET, SO_INCOMING_CPU, &cpu, &len) != 0 || cpu < 0 || cpu >= CPU_SETSIZE ||
        cpu == t.besideCpu)
        return;
    if (t.besideCpu < 0 && sched_getaffinity(0, sizeof t.ownCpus, &t.ownCpus) != 0)
        return;
    if (!CPU_ISSET(cpu, &t.ownCpus))
        return;   // a CPU this thread was not given: it stays where it may run
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    if (sched_setaffinity(0, sizeof one, &one) == 0)
        t.besideCpu = cpu;
}

extern "C" unsigned dornSpinUsGet(void)
{
    // at most a tenth of a second: a typing slip must not keep a core busy
    static const unsigned us = envMicroseconds("ZORVAN_SPIN_US", 500, 1, 100000);
    return us;
}

// The scheduler's attributes (sched_setattr(2)); the C library has no
// wrapper or declaration of its own on every system we build on.
namespace {
struct SchedAttr {
    uint32_t size;
    uint32_t policy;
    uint64_t flags;
    int32_t nice;
    uint32_t priority;
    uint64_t runtime;   // for a normal thread: its slice, in nanoseconds
    uint64_t deadline;
    uint64_t period;
};
}  // namespace

extern "C" BOOL dornThreadShortSlice(void)
{
    // The kernel takes slices of 100 us to 100 ms for normal threads.
    static const unsigned us = envMicroseconds("ZORVAN_SLICE_US", 0, 100, 100000);
    if (us == 0)
        return FALSE;
    // The thread keeps its policy and nice value; a real-time or idle one
    // is left as it is.
    SchedAttr a = {};
    if (syscall(SYS_sched_getattr, 0, &a, sizeof a, 0) != 0 ||
        (a.policy != SCHED_OTHER && a.policy != SCHED_BATCH))
        return FALSE;
    a.size = sizeof a;
    a.flags = 0;
    a.runtime = uint64_t(us) * 1000;
    return syscall(SYS_sched_setattr, 0, &a, 0) == 0 ? TRUE : FALSE;
}
