// Pseudo-terminals: a child on a new terminal, echo and mode changes.
#include "celvane/testsupport.h"
#include "dorn.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Reads from the master until `text` has arrived (or 10 s pass); answers
// everything read.
std::string readUntil(int fd, const std::string &text)
{
    std::string got;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The search covers everything read so far, so a text split over two reads is still found.
    while (got.find(text) == std::string::npos && std::chrono::steady_clock::now() < end) {
        struct pollfd p = {fd, POLLIN, 0};
        // The short poll lets the loop look at its deadline again; a time-out or an interrupted
        // poll is simply retried.
        if (poll(&p, 1, 200) <= 0)
            continue;
        char buf[256];
        ssize_t n = read(fd, buf, sizeof buf);
        // On Linux, reading the master fails with EIO once the child's side is closed, so a child
        // that has ended stops the wait early.
        if (n <= 0)
            break;
        got.append(buf, size_t(n));
    }
    return got;
}

void writeAll(int fd, const std::string &s)
{
    // A failed ASSERT leaves this helper, not the test that called it. A short write counts as a
    // failure too.
    ASSERT_EQ(write(fd, s.data(), s.size()), ssize_t(s.size()));
}

tcflag_t lflags(int fd)
{
    struct termios t;
    // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
    EXPECT_EQ(tcgetattr(fd, &t), 0);
    return t.c_lflag;
}

}  // namespace

TEST(DornPty, ChildRunsOnTheTerminalAndEchoFollowsTheMode)
{
    char *argv[] = {(char *)"sh", (char *)"-c",
                    (char *)"test -t 0 && echo on-a-tty; read a; echo \"one:$a\"; read b; echo \"two:$b\"",
                    nullptr};
    int master = -1;
    pid_t pid = ptyBind(argv, &master);
    ASSERT_GT(pid, 0);
    ASSERT_GE(master, 0);
    ASSERT_EQ(ptySetCanonical(master), OK);
    ASSERT_EQ(ptySetEcho(master, 1), OK);
    EXPECT_NE(lflags(master) & ICANON, 0u);
    EXPECT_NE(lflags(master) & ECHO, 0u);
    std::string got = readUntil(master, "on-a-tty");
    // The shell writes a bare newline; the terminal's output processing adds the carriage return.
    EXPECT_NE(got.find("on-a-tty\r\n"), std::string::npos) << got;

    writeAll(master, "hello\n");
    got = readUntil(master, "one:hello");
    EXPECT_NE(got.find("hello\r\none:hello"), std::string::npos) << got;   // echoed first

    // Changed after the first answer has been seen, so the echo of "hello" is already over and the
    // shell goes on to its second read.
    ASSERT_EQ(ptySetEcho(master, 0), OK);
    EXPECT_EQ(lflags(master) & ECHO, 0u);
    writeAll(master, "secret\n");
    got = readUntil(master, "two:secret");
    // "two:" is 4 characters long, so the first "secret" followed by a line end must begin 4 past
    // the start of the answer. An echo would put an earlier "secret\r\n" in the text and the
    // positions would no longer agree.
    EXPECT_EQ(got.find("secret\r\n"), got.find("two:secret") + 4) << got;   // not echoed

    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(master);
}

TEST(DornPty, ModesAndSavedModes)
{
    // The program does nothing but keep the terminal open while its modes are changed.
    char *argv[] = {(char *)"sleep", (char *)"30", nullptr};
    int master = -1;
    pid_t pid = ptyBind(argv, &master);
    ASSERT_GT(pid, 0);
    TTY_MODE saved;
    ASSERT_EQ(ttyModeGet(master, &saved), OK);
    ASSERT_EQ(ptySetRaw(master), OK);
    EXPECT_EQ(lflags(master) & (ICANON | ECHO | ISIG), 0u);
    ASSERT_EQ(ptySetCanonical(master), OK);
    EXPECT_EQ(lflags(master) & (ICANON | ISIG), tcflag_t(ICANON | ISIG));
    // Put back after both raw and canonical mode were set, so the comparison below shows that the
    // saved state replaces those changes.
    ASSERT_EQ(ttyModeSet(master, &saved), OK);
    struct termios now, before;
    ASSERT_EQ(tcgetattr(master, &now), 0);
    // Copied out as bytes to compare field by field with what the terminal reports now.
    memcpy(&before, saved.saved, sizeof before);
    EXPECT_EQ(now.c_iflag, before.c_iflag);
    EXPECT_EQ(now.c_oflag, before.c_oflag);
    EXPECT_EQ(now.c_lflag, before.c_lflag);
    EXPECT_EQ(memcmp(now.c_cc, before.c_cc, sizeof now.c_cc), 0);

    // Without the kill, waitpid would block until the sleep had run its 30 seconds.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(master);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    EXPECT_EQ(ptySetRaw(pipeFds[0]), ERROR);   // not a terminal
    EXPECT_EQ(ttyModeGet(pipeFds[0], &saved), ERROR);
    close(pipeFds[0]);
    close(pipeFds[1]);
}

TEST(DornPty, ChildInheritsOnlyItsTerminal)
{
    int p[2];
    ASSERT_EQ(pipe(p), 0);   // descriptors of ours, not close-on-exec
    // The child looks for our descriptor numbers in its own /proc entry and prints a line for each
    // one it finds.
    std::string script = "for fd in " + std::to_string(p[0]) + " " + std::to_string(p[1]) +
                         "; do [ -e /proc/$$/fd/$fd ] && echo leaked-$fd; done; echo done";
    char *argv[] = {(char *)"sh", (char *)"-c", script.data(), nullptr};
    int master = -1;
    pid_t pid = ptyBind(argv, &master);
    ASSERT_GT(pid, 0);
    std::string got = readUntil(master, "done\r\n");
    // Whole-text equality, so a single "leaked" line before "done" fails the test.
    EXPECT_EQ(got, "done\r\n");
    waitpid(pid, nullptr, 0);
    close(master);
    close(p[0]);
    close(p[1]);
}

TEST(DornPty, ChosenDescriptorsReachTheChild)
{
    int p[2], q[2];
    ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);   // kept although close-on-exec
    ASSERT_EQ(pipe(q), 0);               // not named: closed as with ptyBind
    std::string script = "for fd in " + std::to_string(p[1]) + " " + std::to_string(q[1]) +
                         "; do [ -e /proc/$$/fd/$fd ] && echo open-$fd; done; echo hi >&" +
                         std::to_string(p[1]) + "; echo done";
    char *argv[] = {(char *)"sh", (char *)"-c", script.data(), nullptr};
    int keep[] = {p[1]};
    int master = -1;
    pid_t pid = ptyBindKeep(argv, &master, keep, 1);
    ASSERT_GT(pid, 0);
    std::string got = readUntil(master, "done\r\n");
    // If p[1] were 6, the text would be "open-6" and "done": the kept descriptor has the same
    // number in the child, and the one from q is absent.
    EXPECT_EQ(got, "open-" + std::to_string(p[1]) + "\r\ndone\r\n");
    char buf[8] = {};
    // The shell writes "hi" before "done", which has been seen by now, so this read does not have
    // to wait. The zeroed buffer supplies the terminator for the comparison below.
    EXPECT_EQ(read(p[0], buf, 3), 3);
    EXPECT_STREQ(buf, "hi\n");
    // The parent's own copy keeps its close-on-exec mark.
    EXPECT_EQ(fcntl(p[1], F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    waitpid(pid, nullptr, 0);
    close(master);
    for (int fd : {p[0], p[1], q[0], q[1]})
        close(fd);
    // A count of 1 without a list must be refused.
    EXPECT_EQ(ptyBindKeep(argv, &master, nullptr, 1), -1);
}

TEST(DornPty, MissingProgramFailsAtOnce)
{
    char *argv[] = {(char *)"/nonexistent/program", nullptr};
    int master = -1;
    errno = 0;
    // The failed start is reported to the caller with the reason in errno, rather than as a child
    // that exits soon after, and master keeps its value.
    EXPECT_EQ(ptyBind(argv, &master), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(master, -1);
}

TEST(DornPty, TerminalWindowOnADisplay)
{
    if (system("command -v xterm >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xterm is not installed";
    celvane::test::Xvfb x;
    pid_t pid = -1;
    int fd = ptyBindToXterm(x.display().c_str(), "dornconsole", &pid);
    ASSERT_GE(fd, 0);
    ASSERT_GT(pid, 0);
    // Raw mode hands over characters as they are typed; in canonical mode "abc" would be held back
    // until a line end, and none is typed.
    ASSERT_EQ(ptySetRaw(fd), OK);
    writeAll(fd, "hello window\r\n");
    // Typing into the window reaches the program; nothing but the typed
    // text arrives (xterm's own start-up line was taken by ptyBindToXterm).
    std::string type = "DISPLAY=" + x.display() +
                       " timeout 60 sh -c 'w=$(xdotool search --sync --name dornconsole | head -1) &&"
                       " xdotool windowfocus --sync $w && xdotool type abc'";
    ASSERT_EQ(system(type.c_str()), 0);
    // Equality rather than a search, so stray text before the typed letters fails as well.
    EXPECT_EQ(readUntil(fd, "abc"), "abc");
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    close(fd);

    pid = -1;
    // Captured and dropped, to keep messages about the unreachable display out of the test's
    // output.
    testing::internal::CaptureStderr();
    EXPECT_EQ(ptyBindToXterm(":97531", "console", &pid), -1);
    testing::internal::GetCapturedStderr();
}
