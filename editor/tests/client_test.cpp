// The client zivovodoz as a real process: what it writes into the request
// pipe (read here by the test in the editor's place), when it starts the
// editor and with which arguments, and what it refuses.
#include "request.h"

#include <celvane/testsupport.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <regex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace celvane::test;

namespace {

struct ClientRun {
    int status;
    std::string log;
};

// Runs the client with HOME and the working directory given; `prog` is the
// client's path as the caller names it.
ClientRun client(const std::string &prog, const std::string &home, const std::string &cwd,
           std::vector<std::string> args, bool unsetHome = false)
{
    args.insert(args.begin(), prog);
    Process::Options o;
    if (unsetHome)
        o.unsetEnv = {"HOME"};
    else
        o.env["HOME"] = home;
    o.cwd = cwd;
    Process p("zivovodoz", args, o);
    p.start();
    int st = p.wait(std::chrono::milliseconds(10000));
    EXPECT_NE(st, -1) << "client did not end";
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, p.log()};
}

// Everything waiting in the pipe.
std::string drain(int fd)
{
    std::string got;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        got.append(buf, size_t(n));
    return got;
}

std::string block(const std::string &text)
{
    std::string b = text;
    b.resize(rivuv::kRequestSize, '\0');
    return b;
}

struct Home {
    TempDir home, work;
    std::string pipe = home.file(rivuv::kPipeName);
    int reader = -1;
    Home() { chmod(home.path().c_str(), 0700); }
    // Plays a running editor: the FIFO with a reader.
    void editor()
    {
        ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
    }
    ~Home()
    {
        if (reader >= 0)
            close(reader);
    }
    std::string faults() const { return readFile(work.file(".ruduvozerror")); }
};

TEST(Zivovodoz, WritesOneBlockPerArgumentForm)
{
    Home h;
    h.editor();
    std::string f = h.work.write("a.c", "int a;\n");
    char *real = realpath(h.work.path().c_str(), nullptr);
    std::string here = real ? real : h.work.path();
    free(real);
    struct {
        std::vector<std::string> args;
        std::string sent;   // empty: nothing may be written
    } cases[] = {
        {{"42", f}, f + " 42"},
        {{f}, f + " 1"},
        {{"--M", f}, f + " 1"},
        {{"-M", f}, f + " -M"},
        {{"ignored", "7", f}, f + " 7"},
        {{"42", "default"}, "default 42"},
        {{"3", "a.c"}, here + "/a.c 3"},   // the editor runs elsewhere: the folder goes with it
        {{"--M"}, ""},
        {{"a", "b", "c", "d"}, ""},
    };
    for (auto &c : cases) {
        ClientRun r = client(program("zivovodoz"), h.home.path(), h.work.path(), c.args);
        EXPECT_EQ(r.status, 0) << r.log;
        std::string got = drain(h.reader);
        EXPECT_EQ(got, c.sent.empty() ? "" : block(c.sent)) << c.args[0];
    }
}

TEST(Zivovodoz, MissingFileIsLoggedToldAndNothingSent)
{
    Home h;
    h.editor();
    Process::Options o;
    o.env["HOME"] = h.home.path();
    o.cwd = h.work.path();
    Process p("zivovodoz", {program("zivovodoz"), "42", "/src/missing.c"}, o);
    p.start();
    int st = p.wait();
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
    EXPECT_EQ(drain(h.reader), "");
    EXPECT_NE(h.faults().find("kc\t213\n\tzivovodoz: Can stat file \"/src/missing.c\" [" + std::to_string(p.pid()) +
                              "]\n"),
              std::string::npos)
        << h.faults();
    EXPECT_NE(p.log().find("zivovodoz: /src/missing.c: No such file or directory; nothing sent to the editor"),
              std::string::npos)
        << p.log();
}

TEST(Zivovodoz, RefusesWhatItCannotSendSafely)
{
    Home h;
    std::string f = h.work.write("a.c", "x\n");
    // A request that does not fit in the block.
    h.editor();
    ClientRun r = client(program("zivovodoz"), h.home.path(), h.work.path(), {"1", std::string(1100, 'n')});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.log.find("do not fit"), std::string::npos) << r.log;
    EXPECT_EQ(drain(h.reader), "");
    close(h.reader);
    h.reader = -1;
    unlink(h.pipe.c_str());

    // Something else than a FIFO of this user at the pipe's path.
    std::string fifo = h.work.file("elsewhere");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int other = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_EQ(symlink(fifo.c_str(), h.pipe.c_str()), 0);
    r = client(program("zivovodoz"), h.home.path(), h.work.path(), {"3", f});
    EXPECT_EQ(r.status, 1) << r.log;
    EXPECT_EQ(drain(other), "");
    close(other);
    unlink(h.pipe.c_str());
    h.home.write(rivuv::kPipeName, "keep me");
    r = client(program("zivovodoz"), h.home.path(), h.work.path(), {"3", f});
    EXPECT_EQ(r.status, 1) << r.log;
    EXPECT_EQ(readFile(h.pipe), "keep me");
    EXPECT_NE(h.faults().find("zivovodoz: Unable to open pipe ["), std::string::npos);
    unlink(h.pipe.c_str());

    // HOME unset, or open to others: no place for the pipe.
    r = client(program("zivovodoz"), "", h.work.path(), {"3", f}, true);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.log.find("HOME is not set"), std::string::npos) << r.log;
    chmod(h.home.path().c_str(), 0777);
    r = client(program("zivovodoz"), h.home.path(), h.work.path(), {"3", f});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.log.find("writable by others"), std::string::npos) << r.log;
}

// A stand-in editor beside a copy of the client records its arguments, one
// a line, so the test sees exactly the vector the client executed.
struct FakeEditor {
    TempDir bin;
    std::string record = bin.file("args");
    std::string client = bin.file("zivovodoz");
    FakeEditor()
    {
        bin.write("zorizoza", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + record + ".tmp\nmv " +
                                  record + ".tmp " + record + "\n");
        chmod(bin.file("zorizoza").c_str(), 0755);
        EXPECT_EQ(symlink(program("zivovodoz").c_str(), client.c_str()), 0);
    }
    std::string args()
    {
        for (int i = 0; i < 500 && access(record.c_str(), F_OK) != 0; i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return readFile(record);
    }
};

TEST(Zivovodoz, StartsTheEditorBesideItWithAnArgumentVector)
{
    Home h;
    FakeEditor fe;
    std::string odd = h.work.write("a b'\"; touch pwned; $(id).c", "x\n");
    ClientRun r = client(fe.client, h.home.path(), h.work.path(), {"42", odd});
    EXPECT_EQ(r.status, 0) << r.log;
    EXPECT_EQ(fe.args(), odd + "\n42\n");
    EXPECT_NE(access(h.work.file("pwned").c_str(), F_OK), 0);

    // A pipe nobody reads is a killed editor's: the client starts a new one.
    unlink(fe.record.c_str());
    ASSERT_EQ(mkfifo(h.pipe.c_str(), 0600), 0);
    r = client(fe.client, h.home.path(), h.work.path(), {});
    EXPECT_EQ(r.status, 0) << r.log;
    EXPECT_EQ(fe.args(), "");
}

}  // namespace

// Asked for, the usage is the run's whole work, and it needs no display:
// when standard output refuses it (a full disk, here /dev/full) both
// programs say so with the system's reason and fail; they used to end
// with status 0 and no word.
TEST(EditorPrograms, HelpThatCannotBeWrittenFailsTheRun)
{
    TempDir work;
    for (const char *prog : {"zivovodoz", "zorizoza"}) {
        for (bool full : {false, true}) {
            SCOPED_TRACE(std::string(prog) + (full ? " > /dev/full" : ""));
            Process::Options o;
            o.unsetEnv = {"DISPLAY"};
            o.cwd = work.path();
            std::string cmd = "exec '" + program(prog) + "' -h" + (full ? " > /dev/full" : "");
            Process p(prog, {"/bin/sh", "-c", cmd}, o);
            p.start();
            int st = p.wait(std::chrono::milliseconds(10000));
            ASSERT_TRUE(WIFEXITED(st)) << p.log();
            EXPECT_EQ(WEXITSTATUS(st), full ? 1 : 0) << p.log();
            if (full)
                EXPECT_EQ(p.log(), std::string(prog) + ": the output could not be written: No space left on device\n");
            else
                EXPECT_EQ(p.log().rfind(std::string("usage: ") + prog + " ", 0), 0u) << p.log();
        }
    }
}
