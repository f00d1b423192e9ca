// A program on a pseudo-terminal of its own, driven as a user at a
// terminal would: keys in, the screen's bytes out, the window size and the
// terminal mode as the program left them.  Built on libdorn's ptyBind
// (link celvane_ptydriver).
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <termios.h>
#include <vector>

namespace celvane::test {

class PtySession {
public:
    // Starts argv (argv[0] looked up along PATH) on a new terminal of
    // cols x rows; the environment is ours plus `env` ("NAME=value").
    PtySession(std::vector<std::string> argv, std::vector<std::string> env = {}, int cols = 80,
               int rows = 24);
    ~PtySession();   // ends the program's whole session
    PtySession(const PtySession &) = delete;
    PtySession &operator=(const PtySession &) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    int master() const { return master_; }

    // Keys to the program.
    void send(const std::string &keys);
    // Waits until `text` appears in what arrived after the mark; false on
    // time-out or when the program closed the terminal first.
    bool waitFor(const std::string &text,
                 std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
    // Waits until `then` appears after `first`, both after the mark (a
    // command's echo, then the prompt that follows its output).
    bool waitForAfter(const std::string &first, const std::string &then,
                      std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
    // Moves the mark to the end of what arrived: later waits look only at
    // what comes after it.
    void mark();
    // Everything since the mark, and everything since the start.
    std::string sinceMark() const { return out_.substr(mark_); }
    const std::string &all() const { return out_; }
    // Reads for a while without waiting for anything in particular.
    void drain(std::chrono::milliseconds time);

    void resize(int cols, int rows);
    // The terminal's mode as the program set it.
    struct termios mode() const;
    // Sends a signal to the program.
    void signal(int sig);
    // Waits for the program's end; its wait status, -1 on time-out.
    int wait(std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

private:
    bool readSome(int ms);
    pid_t pid_ = -1;
    int master_ = -1;
    std::string out_;
    size_t mark_ = 0;
    bool reaped_ = false;
    int status_ = -1;
};

}  // namespace celvane::test
