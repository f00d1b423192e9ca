// Virtual I/O channels and their redirections, the host descriptor table
// and console windows.
#include "internal.h"

#include <dorn.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <map>
#include <memory>
#include <poll.h>
#include <set>
#include <thread>
#include <unistd.h>

namespace tgt {
namespace {

// Recursive because calls nest on one thread: tsVioConsoleKillAll holds it while tsFdRemove takes
// it again, and a caller between tsFdLock and tsFdUnlock can still use the table functions. Where
// redirMutex is needed as well, this one is taken first.
std::recursive_mutex fdMutex;          // tsFdLock / tsFdUnlock
std::map<int, TS_FD> fdTable;

std::mutex chanMutex;
// Holds just the channels handed out by tsVioChannelGet; a redirection neither needs nor makes an
// entry here.
std::set<int> chansInUse;

// A redirection: where the channel's output goes and, for a readable
// descriptor, the thread that feeds the channel from it.
struct Redirect {
    int fd = -1;
    // Shared with the feeder, so the flag outlives the map entry. Both pointers stay null for a
    // descriptor that isn't read from.
    std::shared_ptr<std::atomic<bool>> stop;
    std::shared_ptr<std::thread> feeder;
};
std::mutex redirMutex;
// Never destroyed: feeder threads may still be running when the process
// exits, and a joinable thread must not be destroyed.
std::map<uint32_t, Redirect> &redirs = *new std::map<uint32_t, Redirect>;

// Runs until told to stop, end of file, a read error or a refused agent write. It leaves its entry
// in redirs when it ends by itself, so output still goes to the descriptor and redirectStop joins
// the thread later.
void feeder(uint32_t channel, int fd, std::shared_ptr<std::atomic<bool>> stop) {
    char buf[512];
    while (!*stop) {
        struct pollfd p = {fd, POLLIN, 0};
        // The timeout bounds how long an idle feeder takes to notice the stop flag: about 200 ms.
        int r = poll(&p, 1, 200);
        if (r <= 0)
            continue;
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        uint32_t written = 0;
        // Taken after the read, so a quiet descriptor never keeps others from the agent.
        std::lock_guard<std::recursive_mutex> g(agentLock());
        if (!agent() || agent()->vioWrite(channel, buf, (uint32_t)n, written) != 0)
            break;
    }
}

// Ends a redirection; its feeder thread is waited for, so that the
// descriptor can be closed (and its number reused) safely afterwards.
void redirectStop(uint32_t channel) {
    // Expects redirMutex to be held. The feeder may need agentLock() to finish its last write, so
    // a caller that holds that lock could wait here forever.
    auto it = redirs.find(channel);
    if (it == redirs.end())
        return;
    if (it->second.stop)
        *it->second.stop = true;
    // This copy keeps the thread object alive past the erase: destroying a joinable std::thread
    // ends the process.
    std::shared_ptr<std::thread> t = it->second.feeder;
    redirs.erase(it);
    if (t && t->joinable() && t->get_id() != std::this_thread::get_id())
        t->join();
}

} // namespace

// On success count may still be below n: a piece the agent takes only in part ends the loop with
// 0. After an error, count tells what went out before it.
int vioWrite(uint32_t channel, const void *buf, uint32_t n, uint32_t &count) {
    count = 0;
    std::lock_guard<std::recursive_mutex> g(agentLock());
    Agent *a = agent();
    if (!a)
        return TGT_ERR_NOT_ATTACHED;
    if (channel >= TS_VIO_CHANNELS)
        return ZPX_ERR_AGENT_INVALID_VIO_CHANNEL;     // invalid VIO channel
    // With a transfer limit of 1024, 2500 bytes go as 1024, 1024 and 452. The floor of 16 keeps a
    // limit of 0 from looping without progress.
    uint32_t unit = std::max<uint32_t>(a->maxXfer(), 16);
    const uint8_t *p = (const uint8_t *)buf;
    while (count < n) {
        uint32_t k = std::min(unit, n - count), w = 0;
        int rc = a->vioWrite(channel, p + count, k, w);
        if (rc)
            return rc;
        count += w;
        if (w < k)
            break;
    }
    return 0;
}

std::vector<FdCopy> fdSnapshot() {
    std::lock_guard<std::recursive_mutex> g(fdMutex);
    std::vector<FdCopy> v;
    for (auto &kv : fdTable) {
        FdCopy c;
        c.fd = kv.second;
        c.name = kv.second.name ? kv.second.name : "";
        // The table's string is freed by tsFdRemove, so the copy carries its own and no pointer to
        // the old one.
        c.fd.name = nullptr;
        v.push_back(std::move(c));
    }
    return v;
}

} // namespace tgt

using namespace tgt;

extern "C" {

// Hands out the lowest free channel, so a released number is soon used again.
int tsVioChannelGet(void) {
    std::lock_guard<std::mutex> g(chanMutex);
    for (int c = TS_VIO_FIRST_FREE; c < TS_VIO_CHANNELS; c++)
        if (!chansInUse.count(c)) {
            chansInUse.insert(c);
            return c;
        }
    return fail(TGT_ERR_NO_VIO_CHANNEL);
}

int tsVioChannelRelease(int channel) {
    std::lock_guard<std::mutex> g(chanMutex);
    if (!chansInUse.erase(channel))
        return fail(TGT_ERR_EINVAL);
    return 0;
}

// A negative fd ends the channel's redirection; any other must already be in the descriptor table.
int tsVioRedirect(const TS_VIO_REDIRECT *r) {
    if (!r || r->request != TS_VIO_REQ_REDIRECT || r->channel >= TS_VIO_CHANNELS)
        return fail(TGT_ERR_EINVAL);
    int mode = -1;
    if (r->fd >= 0) {
        std::lock_guard<std::recursive_mutex> g(fdMutex);
        auto it = fdTable.find(r->fd);
        if (it == fdTable.end())
            return fail(TGT_ERR_INVALID_FD);
        mode = it->second.mode;
        it->second.channel = (int)r->channel;
    }
    std::lock_guard<std::mutex> g(redirMutex);
    // The old feeder is gone before the new one starts, and redirMutex is held throughout, so a
    // channel never has two.
    redirectStop(r->channel);
    if (r->fd < 0)
        return 0;
    Redirect red;
    red.fd = r->fd;
    if (mode == 0 || mode == 2) {
        red.stop = std::make_shared<std::atomic<bool>>(false);
        red.feeder = std::make_shared<std::thread>(feeder, r->channel, r->fd, red.stop);
    }
    redirs[r->channel] = red;
    return 0;
}

int tsVioOutput(uint32_t channel, const void *data, uint32_t len) {
    int fd = -1;
    {
        std::lock_guard<std::mutex> g(redirMutex);
        auto it = redirs.find(channel);
        if (it != redirs.end())
            fd = it->second.fd;
    }
    if (fd >= 0) {
        const char *p = (const char *)data;
        uint32_t left = len;
        while (left) {
            ssize_t k = write(fd, p, left);
            if (k < 0 && errno == EINTR)
                continue;
            if (k <= 0)
                break;
            p += k, left -= (uint32_t)k;
        }
        return 0;
    }
    // Without a redirection the output becomes a tool event: 16 bytes on channel 3 give
    // "ZPX_EVENT_VIO_WRITE 0x3 0x10", with the bytes as its data.
    char line[TS_EVT_LINE_MAX] = "ZPX_EVENT_VIO_WRITE";
    tsEvtIntFieldAdd(line, channel);
    tsEvtIntFieldAdd(line, len);
    return tsEvtPutAll(line, len, data);
}

int tsFdAdd(int fd, FILE *stream, int isPipe, int mode, int serverOpened, const char *name,
            pid_t pid) {
    if (fd < 0)
        return fail(TGT_ERR_EINVAL);
    std::lock_guard<std::recursive_mutex> g(fdMutex);
    if (fdTable.count(fd))
        return fail(TGT_ERR_EINVAL);
    TS_FD e{};
    e.fd = fd;
    e.stream = stream;
    e.isPipe = isPipe;
    e.mode = mode;
    e.serverOpened = serverOpened;
    // The table owns this copy; tsFdRemove frees it.
    e.name = strdup(name ? name : "");
    if (!e.name)
        return fail(TGT_ERR_NOT_ENOUGH_MEMORY);
    e.pid = pid;
    e.channel = -1;
    fdTable[fd] = e;
    return 0;
}

// The pointer leads into the table and outlives the lock taken here: hold tsFdLock while using it,
// as tsFdRemove ends its life.
TS_FD *tsFdFind(int fd) {
    std::lock_guard<std::recursive_mutex> g(fdMutex);
    auto it = fdTable.find(fd);
    return it == fdTable.end() ? nullptr : &it->second;
}

TS_FD *tsFdFindByAddlInfo(pid_t pid) {
    std::lock_guard<std::recursive_mutex> g(fdMutex);
    for (auto &kv : fdTable)
        if (kv.second.pid == pid && pid > 0)
            return &kv.second;
    return nullptr;
}

int tsFdRemove(int fd) {
    std::lock_guard<std::recursive_mutex> g(fdMutex);
    auto it = fdTable.find(fd);
    if (it == fdTable.end())
        return fail(TGT_ERR_INVALID_FD);
    // Feeders must stop before the entry goes. The descriptor itself stays open, for the caller to
    // close afterwards.
    tsFdVcRemove(fd);
    free(it->second.name);
    fdTable.erase(it);
    return 0;
}

int tsFdVcRemove(int fd) {
    std::lock_guard<std::mutex> g(redirMutex);
    // Collected first, since redirectStop erases from the map being walked.
    std::vector<uint32_t> chans;
    for (auto &kv : redirs)
        if (kv.second.fd == fd)
            chans.push_back(kv.first);
    for (uint32_t c : chans)
        redirectStop(c);
    return 0;
}

int tsFdLock(void) {
    fdMutex.lock();
    return 0;
}
int tsFdUnlock(void) {
    fdMutex.unlock();
    return 0;
}

int tsVioConsoleInit(const char *display, const char *name, int mode) {
    if (!(mode & 1))
        return 0;
    pid_t pid = -1;
    int fd = ptyBindToXterm(display, name ? name : "target console", &pid);
    if (fd < 0)
        return fail(TGT_ERR_CANT_START_CONSOLE);
    ptySetRaw(fd);
    // Mode 2 marks the terminal readable and writable, so redirecting a channel to it also starts
    // a feeder. The pid lets tsVioConsoleKillAll find it.
    if (tsFdAdd(fd, nullptr, 0, 2, 1, name ? name : "target console", pid) != 0) {
        close(fd);
        return -1;
    }
    // Global I/O (0x2) binds the standard channels; the shell bits (0xc)
    // the shell's channel too.
    if (mode & 0x2)
        for (uint32_t c = 0; c < 3; c++) {
            TS_VIO_REDIRECT r = {c, TS_VIO_REQ_REDIRECT, fd};
            tsVioRedirect(&r);
        }
    if (mode & 0xc) {
        TS_VIO_REDIRECT r = {3, TS_VIO_REQ_REDIRECT, fd};
        tsVioRedirect(&r);
    }
    return 0;
}

int tsVioConsoleKillAll(void) {
    std::lock_guard<std::recursive_mutex> g(fdMutex);
    std::vector<int> fds;
    // Only pids above 1 count: kill() takes 0 and -1 as whole groups of processes.
    for (auto &kv : fdTable)
        if (kv.second.pid > 1)
            fds.push_back(kv.first);
    for (int fd : fds) {
        pid_t pid = fdTable[fd].pid;
        kill(pid, SIGQUIT);
        // Removal joins the feeders, so it comes before close: otherwise one could read from a
        // reused number.
        tsFdRemove(fd);
        close(fd);
    }
    return 0;
}

} // extern "C"
