// A scripted engine for the link's tests, written from the wire rules
// alone (docs/design/engine-protocol.md), sharing no code with the link:
// it connects to the navigator's out socket, listens on the in and control
// sockets, and trades whole SOCK_SEQPACKET records (a 32-byte name field,
// then the payload).
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fakeengine {

struct Record {
    std::string name;
    std::string payload;   // every byte after the name field
    bool control = false;
    std::string text() const { return std::string(payload.c_str()); }
};

class FakeEngine {
public:
    // The paths the navigator made: <dir>/scR<pid>, scW, scC.
    FakeEngine(const std::string &dir, int pid)
        : out_(dir + "/scR" + std::to_string(pid)), in_(dir + "/scW" + std::to_string(pid)),
          ctl_(dir + "/scC" + std::to_string(pid))
    {
    }
    ~FakeEngine()
    {
        join();
        for (int fd : {outFd_, inL_, ctlL_, inFd_, ctlFd_})
            if (fd >= 0)
                close(fd);
        unlink(in_.c_str());
        unlink(ctl_.c_str());
    }

    // Runs the script on the engine's own thread, after connecting.
    template <class F>
    void run(F script)
    {
        thread_ = std::thread([this, script]() {
            if (!connectAll())
                return;
            script(*this);
        });
    }
    void join()
    {
        if (thread_.joinable())
            thread_.join();
    }

    static std::string record(const std::string &name, const std::string &payload)
    {
        std::string r(32, '\0');
        memcpy(r.data(), name.data(), std::min<size_t>(name.size(), 31));
        return r + payload;
    }
    bool sendRaw(const std::string &bytes)
    {
        ssize_t n;
        do
            n = ::send(outFd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        return n == ssize_t(bytes.size());
    }
    // A text payload with its NUL.
    bool send(const std::string &name, const std::string &text = "") { return sendRaw(record(name, text + '\0')); }
    // A payload of exactly these bytes.
    bool sendBytes(const std::string &name, const std::string &bytes) { return sendRaw(record(name, bytes)); }
    // "%06d;" text ";" and a spare byte, as the engine writes its messages.
    static std::string lp(const std::string &t)
    {
        char n[16];
        snprintf(n, sizeof n, "%06d;", int(t.size()));
        return n + t + ";";
    }
    // An "events" bundle: count, NUL, length, NUL, then per event the name,
    // NUL, "%06d;" and the body (which carries its own NUL).
    static std::string bundle(const std::vector<std::pair<std::string, std::string>> &events, int count = -1)
    {
        std::string body;
        for (auto &e : events) {
            std::string b = e.second + '\0';
            char n[16];
            snprintf(n, sizeof n, "%06d;", int(b.size()));
            body += e.first + '\0' + n + b;
        }
        char head[32];
        snprintf(head, sizeof head, "%4d", count < 0 ? int(events.size()) : count);
        std::string h = std::string(head) + '\0';
        snprintf(head, sizeof head, "%8d", int(body.size()));
        return h + head + '\0' + body;
    }

    // The next record on the in or control socket.
    std::optional<Record> receive(int ms = 10000)
    {
        pollfd p[2] = {{inFd_, POLLIN, 0}, {ctlFd_, POLLIN, 0}};
        if (waitFor(p, ms) <= 0)
            return std::nullopt;
        // The control socket first; a socket at its end (the navigator
        // closing) gives way to the other, which may still hold a record
        // sent just before.
        std::string buf(200000, '\0');
        ssize_t n = 0;
        int fd = -1;
        for (int i : {1, 0}) {
            if (!(p[i].revents & (POLLIN | POLLHUP)))
                continue;
            fd = p[i].fd;
            do
                n = recv(fd, buf.data(), buf.size(), MSG_DONTWAIT);
            while (n < 0 && errno == EINTR);
            if (n > 0)
                break;
        }
        if (n <= 0)
            return std::nullopt;
        Record r;
        r.name = std::string(buf.c_str());
        r.payload = buf.substr(32, size_t(n) - 32);
        r.control = fd == ctlFd_;
        std::lock_guard<std::mutex> l(m_);
        seen_.push_back(r.name + (r.control ? "@ctl" : ""));
        return r;
    }
    Record expect(const std::string &name, int ms = 10000)
    {
        auto r = receive(ms);
        EXPECT_TRUE(r.has_value()) << "no record, expected " << name;
        if (!r)
            return {};
        EXPECT_EQ(r->name, name);
        return *r;
    }
    // A record as the tests note it: its name ("@ctl" added when it came on
    // the control socket), "=" and its text.
    static std::string describe(const Record &r) { return r.name + (r.control ? "@ctl" : "") + "=" + r.text(); }
    // Takes the next record, notes it in `log`, and answers it with `reply`
    // when one is given.
    void answerNext(std::vector<std::string> &log, const char *reply = nullptr, const std::string &payload = "")
    {
        auto r = receive();
        if (!r)
            return;
        log.push_back(describe(*r));
        if (reply)
            send(reply, payload);
    }
    bool quiet(int ms = 200)
    {
        pollfd p[2] = {{inFd_, POLLIN, 0}, {ctlFd_, POLLIN, 0}};
        return waitFor(p, ms) == 0;
    }
    std::vector<std::string> seen()
    {
        std::lock_guard<std::mutex> l(m_);
        return seen_;
    }
    void closeAll()
    {
        for (int *fd : {&outFd_, &inFd_, &ctlFd_})
            if (*fd >= 0) {
                close(*fd);
                *fd = -1;
            }
    }

private:
    // poll() over the two sockets for up to ms, carried on across signals:
    // the navigator's I/O signal may be delivered to this thread.
    static int waitFor(pollfd *p, int ms)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            int r = poll(p, 2, int(std::max<long long>(0, left.count())));
            if (r >= 0 || errno != EINTR)
                return r;
        }
    }
    static int acceptOn(int listener)
    {
        int fd;
        do
            fd = accept(listener, nullptr, nullptr);
        while (fd < 0 && errno == EINTR);
        return fd;
    }
    static int listenOn(const std::string &path)
    {
        int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
        if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(fd, 5) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }
    bool connectAll()
    {
        outFd_ = socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        strncpy(a.sun_path, out_.c_str(), sizeof a.sun_path - 1);
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (::connect(outFd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        inL_ = listenOn(in_);
        inFd_ = acceptOn(inL_);
        ctlL_ = listenOn(ctl_);
        ctlFd_ = acceptOn(ctlL_);
        return outFd_ >= 0 && inFd_ >= 0 && ctlFd_ >= 0;
    }

    std::string out_, in_, ctl_;
    int outFd_ = -1, inL_ = -1, ctlL_ = -1, inFd_ = -1, ctlFd_ = -1;
    std::thread thread_;
    std::mutex m_;
    std::vector<std::string> seen_;
};

}  // namespace fakeengine
