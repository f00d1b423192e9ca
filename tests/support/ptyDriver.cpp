/*
 * Runs a program on a pseudo-terminal, types keys to it and waits for text it prints. No thread
 * reads in the background: output reaches out_ only while a call here reads master_, so a program
 * that prints a lot can block between calls. Searches begin at mark_, which keeps earlier output
 * from satisfying a later wait.
 */
#include "celvane/ptyDriver.h"

#include "dorn.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace celvane::test {

PtySession::PtySession(std::vector<std::string> argv, std::vector<std::string> env, int cols,
                       int rows)
{
    // "env" puts the extra variables in front of the program.
    std::vector<std::string> words = {"env"};
    words.insert(words.end(), env.begin(), env.end());
    words.insert(words.end(), argv.begin(), argv.end());
    std::vector<char *> args;
    for (auto &w : words)
        args.push_back(const_cast<char *>(w.c_str()));
    args.push_back(nullptr);
    pid_ = ptyBind(args.data(), &master_);
    if (pid_ > 0)
        resize(cols, rows);
}

PtySession::~PtySession()
{
    // Once wait() has collected the child, its process id may belong to another program, so
    // nothing is signalled then.
    if (pid_ > 0 && !reaped_) {
        kill(-pid_, SIGKILL);
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0)
        close(master_);
}

void PtySession::send(const std::string &keys)
{
    size_t done = 0;
    while (done < keys.size()) {
        ssize_t n = write(master_, keys.data() + done, keys.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += (size_t)n;
    }
}

// A poll that times out or is interrupted returns true as well, so true does not mean that output
// arrived and callers keep their own deadline.
bool PtySession::readSome(int ms)
{
    struct pollfd p = {master_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0)
        return true;
    char buf[4096];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0)
        return false;   // the program closed its terminal
    out_.append(buf, (size_t)n);
    return true;
}

bool PtySession::waitFor(const std::string &text, std::chrono::milliseconds timeout)
{
    auto end = std::chrono::steady_clock::now() + timeout;
    while (out_.find(text, mark_) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        if (!readSome(50))
            return out_.find(text, mark_) != std::string::npos;
    }
    return true;
}

bool PtySession::waitForAfter(const std::string &first, const std::string &then,
                              std::chrono::milliseconds timeout)
{
    auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // With out_ "ok $ ls ok", mark_ 0, first "ls" and then "ok", at is 5 and the second search
        // starts at 7: it finds the "ok" at 8, and the one at 0 does not count.
        size_t at = out_.find(first, mark_);
        if (at != std::string::npos && out_.find(then, at + first.size()) != std::string::npos)
            return true;
        if (std::chrono::steady_clock::now() >= end || !readSome(50))
            return false;
    }
}

void PtySession::mark()
{
    // Takes in what is already waiting, up to one buffer and without blocking, so that it falls
    // before the mark.
    readSome(0);
    mark_ = out_.size();
}

void PtySession::drain(std::chrono::milliseconds time)
{
    auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end)
        if (!readSome(20))
            return;
}

void PtySession::resize(int cols, int rows)
{
    struct winsize ws{};
    ws.ws_col = (unsigned short)cols;
    ws.ws_row = (unsigned short)rows;
    ioctl(master_, TIOCSWINSZ, &ws);
}

struct termios PtySession::mode() const
{
    struct termios t{};
    tcgetattr(master_, &t);
    return t;
}

void PtySession::signal(int sig)
{
    if (pid_ > 0)
        kill(pid_, sig);
}

// Returns the raw wait status, not the exit code: exit(3) gives 768. On timeout it returns -1 and
// leaves the child running.
int PtySession::wait(std::chrono::milliseconds timeout)
{
    if (reaped_)
        return status_;
    auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int st;
        pid_t r = waitpid(pid_, &st, WNOHANG);
        if (r == pid_) {
            reaped_ = true;
            status_ = st;
            // The last output can still sit in the terminal after the program has ended; this
            // gathers it for later searches.
            drain(std::chrono::milliseconds(50));
            return st;
        }
        if (std::chrono::steady_clock::now() >= end)
            return -1;
        readSome(20);   // keep the terminal from filling up
    }
}

}  // namespace celvane::test
