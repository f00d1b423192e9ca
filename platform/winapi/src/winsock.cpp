// WinSock's asynchronous notifications: one watcher thread polls every
// socket that asked for them and posts their messages (the only call a
// thread other than the window thread makes into the layer); the window
// thread re-arms a socket once its message was handled. Host lookups run
// on threads of their own and hand their answer over on the window thread.
#include "winapi/winsock.h"

#include "internal.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {
thread_local int lastError = 0;
int fail(int error)
{
    lastError = error;
    return SOCKET_ERROR;
}
// the WinSock code of a system error
int wsaError(int e)
{
    switch (e) {
    case ECONNRESET:
    case EPIPE: return WSAECONNRESET;
    case ECONNABORTED: return WSAECONNABORTED;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case ENOTSOCK:
    case EBADF: return WSAENOTSOCK;
    case ENETDOWN: return WSAENETDOWN;
    default: return WSAEINVAL;
    }
}

std::mutex lock;
int started = 0;

// ---------------------------------------------------------------- notifications
struct Watch {
    HWND hwnd;
    UINT msg;
    long events;
    // a message is on its way (until it was handled), or the socket is
    // parked: it is ready for an event it did not ask for
    bool posted = false;
    bool closed = false;  // FD_CLOSE went: nothing more
};
std::map<SOCKET, Watch> watches;
// made with the first notification asked for, joined by the last
// WSACleanup; one still running when the process ends is left to it
std::thread *watcher = nullptr;
int wake = -1;  // eventfd: the watches changed
bool stopping = false;

void poke()
{
    uint64_t one = 1;
    if (wake >= 0 && write(wake, &one, sizeof one) < 0) {
        // the counter is full: the watcher is woken already
    }
}

bool listening(SOCKET s)
{
    int on = 0;
    socklen_t n = sizeof on;
    return getsockopt(s, SOL_SOCKET, SO_ACCEPTCONN, &on, &n) == 0 && on;
}

// the event a ready socket stands for (0: none after all), with its error
int eventOf(SOCKET s, short revents, long events, int &error)
{
    error = 0;
    if ((revents & POLLPRI) && (events & FD_OOB))
        return FD_OOB;
    if (!(revents & (POLLIN | POLLHUP | POLLERR)))
        return 0;
    if (listening(s))
        return FD_ACCEPT;
    char c;
    ssize_t n = recv(s, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0)
        return FD_READ;
    if (n == 0)
        return FD_CLOSE;  // the peer's end of the data
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return 0;
    error = wsaError(errno);
    return FD_CLOSE;
}

void watchLoop()
{
    std::vector<pollfd> fds;
    for (;;) {
        fds.assign(1, pollfd {wake, POLLIN, 0});
        {
            std::lock_guard<std::mutex> g(lock);
            if (stopping)
                return;
            for (auto &[s, w] : watches) {
                if (w.posted || w.closed)
                    continue;
                short want = 0;
                if (w.events & (FD_READ | FD_ACCEPT | FD_CLOSE))
                    want |= POLLIN;
                if (w.events & FD_OOB)
                    want |= POLLPRI;
                if (want)
                    fds.push_back(pollfd {s, want, 0});
            }
        }
        if (poll(fds.data(), fds.size(), -1) < 0)
            continue;
        if (fds[0].revents) {
            uint64_t n;
            if (read(wake, &n, sizeof n) < 0) {
                // taken by an earlier turn
            }
        }
        std::lock_guard<std::mutex> g(lock);
        for (size_t i = 1; i < fds.size(); i++) {
            if (!fds[i].revents)
                continue;
            auto it = watches.find(fds[i].fd);
            if (it == watches.end() || it->second.posted || it->second.closed)
                continue;
            Watch &w = it->second;
            if (fds[i].revents & POLLNVAL) {
                // closed behind WinSock's back
                watches.erase(it);
                continue;
            }
            int error;
            int event = eventOf(it->first, fds[i].revents, w.events, error);
            if (!event)
                continue;
            w.posted = true;
            if (!(w.events & event))
                continue;  // parked until the next WSAAsyncSelect
            if (event == FD_CLOSE)
                w.closed = true;
            PostMessage(w.hwnd, w.msg, (WPARAM)it->first, WSAMAKESELECTREPLY(event, error));
        }
    }
}

// ---------------------------------------------------------------- host lookups
struct Lookup {
    HWND hwnd;
    UINT msg;
    char *buf;
    int buflen;
    bool done = false, cancelled = false;
    std::string name;
    std::vector<char> address;
    int family = AF_INET;
    int error = 0;
};
std::map<uintptr_t, Lookup> lookups;
uintptr_t nextLookup = 1;

// A hostent in buf with its name, no aliases and the one address, all
// inside the buffer; the length it takes.
size_t hostentLength(const Lookup &l)
{
    return sizeof(hostent) + 3 * sizeof(char *) + l.address.size() + l.name.size() + 1;
}
void writeHostent(const Lookup &l, char *buf)
{
    auto *h = (hostent *)buf;
    auto **aliases = (char **)(buf + sizeof(hostent));
    char **addrs = aliases + 1;
    char *address = (char *)(addrs + 2);
    char *name = address + l.address.size();
    memcpy(address, l.address.data(), l.address.size());
    memcpy(name, l.name.c_str(), l.name.size() + 1);
    aliases[0] = nullptr;
    addrs[0] = address;
    addrs[1] = nullptr;
    *h = hostent {name, aliases, l.family, (int)l.address.size(), addrs};
}

// what leaves the queue: a lookup's answer is written into its buffer
// now, or the message goes when the lookup was cancelled
bool taken(const MSG &m)
{
    std::lock_guard<std::mutex> g(lock);
    auto it = lookups.find((uintptr_t)m.wParam);
    if (it == lookups.end() || !it->second.done || it->second.hwnd != m.hwnd || it->second.msg != m.message)
        return true;
    Lookup l = std::move(it->second);
    lookups.erase(it);
    if (l.cancelled)
        return false;
    if (!l.error)
        writeHostent(l, l.buf);
    return true;
}
// a notification handled: its socket is watched again
void handled(const MSG &m)
{
    std::lock_guard<std::mutex> g(lock);
    auto it = watches.find((SOCKET)m.wParam);
    if (it != watches.end() && it->second.posted && it->second.hwnd == m.hwnd && it->second.msg == m.message &&
        !it->second.closed) {
        it->second.posted = false;
        poke();
    }
}

void stopAll()
{
    {
        std::lock_guard<std::mutex> g(lock);
        stopping = true;
        watches.clear();
        for (auto &l : lookups)
            l.second.cancelled = true;
        poke();
    }
    if (watcher) {
        watcher->join();
        delete watcher;
        watcher = nullptr;
    }
    std::lock_guard<std::mutex> g(lock);
    stopping = false;
}
}  // namespace

int WSAStartup(WORD version, WSADATA *data)
{
    BYTE major = version & 0xFF, minor = version >> 8;
    if (major < 1 || (major == 1 && minor < 1))
        return WSAVERNOTSUPPORTED;
    if (data) {
        memset(data, 0, sizeof *data);
        data->wVersion = major > 2 || (major == 2 && minor > 2) ? MAKEWORD(2, 2) : version;
        data->wHighVersion = MAKEWORD(2, 2);
        strcpy(data->szDescription, "WinSock on the system's sockets");
        strcpy(data->szSystemStatus, "Running");
    }
    std::lock_guard<std::mutex> g(lock);
    if (started++ == 0) {
        if (wake < 0)
            wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        winapi::detail::setPostedHooks(taken, handled);
    }
    return 0;
}

int WSACleanup()
{
    {
        std::lock_guard<std::mutex> g(lock);
        if (started == 0)
            return fail(WSANOTINITIALISED);
        if (--started > 0)
            return 0;
    }
    stopAll();
    return 0;
}

int WSAGetLastError() { return lastError; }

int closesocket(SOCKET s)
{
    {
        std::lock_guard<std::mutex> g(lock);
        if (watches.erase(s))
            poke();
    }
    if (close(s) != 0)
        return fail(wsaError(errno));
    return 0;
}

int WSAAsyncSelect(SOCKET s, HWND hwnd, UINT msg, long events)
{
    std::lock_guard<std::mutex> g(lock);
    if (started == 0)
        return fail(WSANOTINITIALISED);
    int flags = fcntl(s, F_GETFL);
    if (flags < 0)
        return fail(WSAENOTSOCK);
    int type;
    socklen_t n = sizeof type;
    if (getsockopt(s, SOL_SOCKET, SO_TYPE, &type, &n) != 0)
        return fail(WSAENOTSOCK);
    if (events && !hwnd)
        return fail(WSAEINVAL);
    fcntl(s, F_SETFL, flags | O_NONBLOCK);
    auto it = watches.find(s);
    if (!events) {
        if (it != watches.end())
            watches.erase(it);
    } else {
        // a close already told stays told
        bool closed = it != watches.end() && it->second.closed;
        watches[s] = Watch {hwnd, msg, events, false, closed};
        if (!watcher)
            watcher = new std::thread(watchLoop);
    }
    poke();
    return 0;
}

HANDLE WSAAsyncGetHostByAddr(HWND hwnd, UINT msg, const char *addr, int len, int type, char *buf, int buflen)
{
    std::lock_guard<std::mutex> g(lock);
    if (started == 0) {
        lastError = WSANOTINITIALISED;
        return nullptr;
    }
    if (!addr || !buf || (type != AF_INET && type != AF_INET6) || len != (type == AF_INET ? 4 : 16)) {
        lastError = WSAEINVAL;
        return nullptr;
    }
    if ((uintptr_t)buf % alignof(hostent) != 0) {
        lastError = WSAEFAULT;
        return nullptr;
    }
    uintptr_t id = nextLookup++;
    Lookup &l = lookups[id];
    l.hwnd = hwnd;
    l.msg = msg;
    l.buf = buf;
    l.buflen = buflen;
    l.family = type;
    l.address.assign(addr, addr + len);
    std::thread([id, type, address = l.address] {
        sockaddr_storage sa {};
        socklen_t salen;
        if (type == AF_INET) {
            auto *in = (sockaddr_in *)&sa;
            in->sin_family = AF_INET;
            memcpy(&in->sin_addr, address.data(), 4);
            salen = sizeof(sockaddr_in);
        } else {
            auto *in6 = (sockaddr_in6 *)&sa;
            in6->sin6_family = AF_INET6;
            memcpy(&in6->sin6_addr, address.data(), 16);
            salen = sizeof(sockaddr_in6);
        }
        char host[NI_MAXHOST];
        int r = getnameinfo((sockaddr *)&sa, salen, host, sizeof host, nullptr, 0, NI_NAMEREQD);
        std::lock_guard<std::mutex> g(lock);
        auto it = lookups.find(id);
        if (it == lookups.end())
            return;
        Lookup &l = it->second;
        if (l.cancelled) {
            lookups.erase(it);
            return;
        }
        l.done = true;
        if (r == 0)
            l.name = host;
        l.error = r == 0 ? 0 : r == EAI_AGAIN ? WSATRY_AGAIN : r == EAI_NONAME ? WSAHOST_NOT_FOUND : WSANO_RECOVERY;
        size_t need = r == 0 ? hostentLength(l) : 0;
        if (!l.error && need > (size_t)l.buflen)
            l.error = WSAENOBUFS;
        PostMessage(l.hwnd, l.msg, (WPARAM)id, WSAMAKEASYNCREPLY(need, l.error));
    }).detach();
    return (HANDLE)id;
}

int WSACancelAsyncRequest(HANDLE request)
{
    std::lock_guard<std::mutex> g(lock);
    auto it = lookups.find((uintptr_t)request);
    if (it == lookups.end() || it->second.cancelled)
        return fail(WSAEINVAL);  // unknown, or its message was handled already
    it->second.cancelled = true;
    return 0;
}
