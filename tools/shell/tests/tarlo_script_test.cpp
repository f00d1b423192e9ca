// tarlo reading scripts (a pipe or a file on standard input): command-line
// errors, lines that fail, redirections, loads, new symbols, and the
// evaluator against the cross compiler on the simulator.
#include "shellRig.h"

#include <climits>
#include <cstdlib>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace shelltest;

namespace {

int exitCode(int st) { return WIFEXITED(st) ? WEXITSTATUS(st) : -1; }

TEST(TarloUsage, CommandLineErrorsPrintTheUsageAndFail)
{
    struct Row {
        std::vector<std::string> args;
        const char *says;
    } rows[] = {
        {{}, "You must specify the name of a target server.\n"},
        {{"-x", "t"}, "Option -x unknown.\n\n"},
        {{"one", "two"}, "Extra target server name two specified.\n"},
        {{"-p"}, "-p: missing or bad argument"},
    };
    for (const Row &r : rows) {
        std::vector<std::string> argv = {program("tarlo")};
        argv.insert(argv.end(), r.args.begin(), r.args.end());
        Process p("tarlo", argv);
        p.start();
        int st = p.wait();
        std::string out = readFile(p.logPath());
        EXPECT_EQ(exitCode(st), 1) << out;
        EXPECT_NE(out.find(r.says), std::string::npos) << out;
        EXPECT_NE(out.find("usage: tarlo [options] target-server-name."), std::string::npos) << out;
        EXPECT_NE(out.find("-p[oll]               Set event poll interval (msec) [default=200]."),
                  std::string::npos)
            << out;
    }
    // Asked for, the usage (and the version) is no failure, unless it
    // cannot be written: then that is said and the run fails.
    for (const char *ask : {"-h", "-v"}) {
        Process p("tarlo", {"/bin/sh", "-c", "exec \"$0\" \"$1\" > /dev/full", program("tarlo"), ask});
        p.start();
        int st = p.wait();
        std::string out = readFile(p.logPath());
        EXPECT_EQ(exitCode(st), 1) << ask << out;
        EXPECT_NE(out.find("tarlo: the output could not be written: No space left on device\n"), std::string::npos)
            << ask << out;
    }
    for (const char *ask : {"-h", "-help", "--help"}) {
        Process p("tarlo", {program("tarlo"), ask});
        p.start();
        int st = p.wait();
        std::string out = readFile(p.logPath());
        EXPECT_EQ(exitCode(st), 0) << ask << out;
        EXPECT_NE(out.find("This command creates a Celvane Shell.\n"), std::string::npos) << out;
    }
}

// tarlo started the way a new user starts it: without ZORVAN_BASE (the
// shell finds the installation it runs from), with one that names no
// installation (said at once, before any attach), and with nothing or the
// wrong server to attach to (the error by name, and what to do about it).
TEST(TarloStart, InstallationAndFirstMistakesAreToldPlainly)
{
    int nothing = freeTcpPort();   // no registry answers here
    TempDir home, notABase;
    char real[PATH_MAX];
    ASSERT_NE(realpath(buildBase().c_str(), real), nullptr);
    struct Row {
        const char *base;   // nullptr: unset
        std::vector<std::string> says;
        std::string never;
    } rows[] = {
        {nullptr,
         {"ZPX Error 0x10136 (ZPX_ERR_API_REGISTRY_UNREACHABLE)\n",
          "No registry answers on 127.0.0.1 port " + std::to_string(nothing) + ": start zpxregd there"},
         "Please set ZORVAN_BASE"},
        {"", {"ZPX Error 0x10136 (ZPX_ERR_API_REGISTRY_UNREACHABLE)\n"}, "Please set ZORVAN_BASE"},
        {notABase.path().c_str(),
         {"Please set ZORVAN_BASE correctly and try again.\n(unable to locate directory for shell.tcl).\n",
          notABase.path() + "/host/resource/tcl/shell.tcl cannot be read."},
         "0x10136"},
    };
    for (const Row &r : rows) {
        Process::Options o;
        o.env = registryEnv(nothing);
        o.env["HOME"] = home.path();
        if (r.base != nullptr)
            o.env["ZORVAN_BASE"] = r.base;
        else
            o.unsetEnv.push_back("ZORVAN_BASE");
        Process p("tarlo", {program("tarlo"), "demo"}, o);
        p.start();
        int st = p.wait(milliseconds(20000));
        std::string out = readFile(p.logPath());
        SCOPED_TRACE(r.base ? std::string("ZORVAN_BASE=") + r.base : std::string("ZORVAN_BASE unset"));
        EXPECT_EQ(exitCode(st), 1) << out;
        for (const std::string &say : r.says)
            EXPECT_NE(out.find(say), std::string::npos) << out;
        EXPECT_EQ(out.find(r.never), std::string::npos) << out;
    }

    // With a server to reach, a shell without ZORVAN_BASE runs: shell.tcl
    // and the resource folder come from the tree tarlo runs from.
    ShellRig rig("tbase");
    ASSERT_TRUE(rig.up());
    auto run = [&](const std::string &server, const std::string &script, int *st) {
        Process::Options o = rig.scriptOptions(script);
        o.env.erase("ZORVAN_BASE");
        o.unsetEnv.push_back("ZORVAN_BASE");
        Process p("tarlo", {program("tarlo"), server}, o);
        p.start();
        *st = p.wait(milliseconds(60000));
        return readFile(p.logPath());
    };
    int st = 0;
    std::string out = run(rig.fullName(), "counter\n?puts [zpxPath host]\n", &st);
    EXPECT_EQ(exitCode(st), 0) << out;
    EXPECT_NE(out.find("value = 5 = 0x5\n"), std::string::npos) << out;
    EXPECT_NE(out.find(std::string(real) + "/host/\n"), std::string::npos) << out;
    // A name is taken as typed: blanks, Tcl's brackets and "$" are letters
    // of the name, never words or commands of the attach.
    for (const char *name : {"nosuch", "my server", "[exit 7]", "$env(HOME)", "d\u00e9mo"}) {
        SCOPED_TRACE(name);
        out = run(name, "counter\n", &st);
        EXPECT_EQ(exitCode(st), 1) << out;
        EXPECT_NE(out.find("ZPX Error 0x10131 (ZPX_ERR_API_SERVER_NOT_FOUND)\n"), std::string::npos) << out;
        EXPECT_NE(out.find(std::string("No target server named ") + name + " is registered on 127.0.0.1 port " +
                           std::to_string(rig.reg.port)),
                  std::string::npos)
            << out;
    }
}

// A server that runs while its target does not answer yet (no simulator
// on its port): a script's shell says so by name and what to do, and
// fails, where it once said only "Unable to attach to agent".
TEST(TarloStart, ServerWithoutItsTargetIsToldWithWhatToDo)
{
    ShellRig rig("tnotgt");
    ASSERT_TRUE(rig.build() && rig.reg.start() && rig.startServer());
    int st = 0;
    std::string out = rig.runScript("counter\n", {}, &st);
    EXPECT_EQ(exitCode(st), 1) << out;
    for (const std::string &want :
         {std::string("Unable to attach to agent\n"),
          std::string("ZPX Error 0x10001 (ZPX_ERR_SVR_TARGET_NOT_ATTACHED)\n"),
          "The target server " + rig.fullName() + " runs, but its target does not answer: start the target"})
        EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
    EXPECT_EQ(out.find("value ="), std::string::npos) << out;
}

class TarloScript : public ::testing::Test {
protected:
    ShellRig rig{"tscr"};
    void SetUp() override { ASSERT_TRUE(rig.up()); }
};

TEST_F(TarloScript, LinesEchoAndAFailingLineEndsTheScript)
{
    int st = 0;
    std::string out = rig.runScript("# a comment\n"
                                    "\n"
                                    "add3 1, 2, 3\n"
                                    "?puts tcl-[expr {6 * 7}]\n"
                                    "help\n"
                                    "nosuchname + 1\n"
                                    "counter\n",
                                    {}, &st);
    // The failing line ends the script, and the caller is told.
    EXPECT_EQ(exitCode(st), 1) << out;
    EXPECT_NE(out.find("# a comment\n"), std::string::npos) << out;   // echoed like any line
    EXPECT_NE(out.find("add3 1, 2, 3\nvalue = 6 = 0x6\n"), std::string::npos) << out;
    EXPECT_NE(out.find("tcl-42\n"), std::string::npos) << out;
    // "help", what a new user types first, tells what the shell takes
    EXPECT_NE(out.find("help\n\nC mode: type C expressions"), std::string::npos) << out;
    EXPECT_EQ(out.find("undefined symbol: help"), std::string::npos) << out;
    EXPECT_NE(out.find("undefined symbol: nosuchname\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("counter\n"), std::string::npos) << out;      // never reached

    // A failing Tcl-mode line ends the script as well; a failing "?" line
    // lets it go on, yet the exit status still tells of it. A script that
    // runs to its end exits 0.
    out = rig.runScript("?\nset x 1\nerror tcl-mode-failed\nputs not-reached\n", {}, &st);
    EXPECT_EQ(exitCode(st), 1) << out;
    EXPECT_EQ(out.find("not-reached\n"), std::string::npos) << out;
    // A Tcl command left open at the end of the script never runs: the
    // run says so and fails (it used to end with status 0, not a word).
    for (const char *open : {"?\nputs start\nproc f {} {\nputs in\n", "if 1 {\n"}) {
        std::vector<std::string> args;
        if (open[0] != '?')
            args.push_back("-T");
        out = rig.runScript(open, args, &st);
        EXPECT_EQ(exitCode(st), 1) << open << "\n" << out;
        EXPECT_NE(out.find("tarlo: the input ended inside an unfinished Tcl command, which did not run: "),
                  std::string::npos)
            << out;
    }
    out = rig.runScript("?error question-failed\n?puts [string toupper reached]\n", {}, &st);
    EXPECT_EQ(exitCode(st), 1) << out;
    EXPECT_NE(out.find("REACHED\n"), std::string::npos) << out;
    out = rig.runScript("add3 1, 2, 3\n?\nputs tcl-line\n", {}, &st);
    EXPECT_EQ(exitCode(st), 0) << out;

    // -quiet: no echo, and no values printed either (not a terminal).
    out = rig.runScript("add3 1, 2, 3\n?puts [shParse add3 4, 5, 6]\n", {"-q"});
    EXPECT_EQ(out.find("add3"), std::string::npos) << out;
    EXPECT_EQ(out.find("value ="), std::string::npos) << out;
    EXPECT_NE(out.find("15\n"), std::string::npos) << out;

    // Options around the script: a bad poll interval, -execute, -startup.
    std::string start = rig.dir.write("start.txt", "?puts from-startup\n(short) sval\n");
    out = rig.runScript("?puts $shPollInterval\n",
                        {"-p", "0", "-e", "puts from-execute", "-s", start});
    EXPECT_NE(out.find("Invalid poll interval (set to 1 sec).\n"), std::string::npos) << out;
    EXPECT_NE(out.find("from-execute\n"), std::string::npos) << out;
    EXPECT_NE(out.find("from-startup\n"), std::string::npos) << out;
    EXPECT_NE(out.find("value = -2 = 0xfffffffe"), std::string::npos) << out;
    EXPECT_NE(out.find("\n1000\n"), std::string::npos) << out;
    out = rig.runScript("counter\n", {"-e", "error boom"}, &st);
    EXPECT_NE(out.find("Command-line Tcl expression returned an error:\nboom\n"), std::string::npos)
        << out;
    EXPECT_EQ(exitCode(st), 1);
}

// A script line longer than the shell takes (400 characters) is refused
// whole and ends the script; it used to be cut, and each piece ran as a
// line of its own. A line of exactly 400 characters still runs.
TEST_F(TarloScript, OverlongLineIsRefusedWhole)
{
    auto padded = [](std::string head, size_t width, const std::string &tail) {
        head.resize(width - tail.size(), ' ');
        return head + tail;
    };
    int st = 0;
    std::string fits = padded("1 + 1", 400, "+ 1");
    std::string out = rig.runScript(fits + "\n", {}, &st);
    EXPECT_EQ(exitCode(st), 0) << out;
    EXPECT_NE(out.find("value = 3 = 0x3"), std::string::npos) << out;
    for (size_t width : {401, 4000}) {
        std::string line = padded("counter = 7", width, "+ 1");
        out = rig.runScript(line + "\n?puts not-reached\n", {"-q"}, &st);
        EXPECT_EQ(exitCode(st), 1) << width << "\n" << out;
        EXPECT_NE(out.find("line too long: a line has at most 400 characters"), std::string::npos) << out;
        EXPECT_EQ(out.find("not-reached"), std::string::npos) << out;
        out = rig.runScript("counter\n", {}, &st);
        EXPECT_NE(out.find("value = 5 = 0x5"), std::string::npos) << width << ": a piece ran\n" << out;
    }
    // shParse joins words of any length: a line that does not fit fails
    // (-1) and none of it runs.
    out = rig.runScript("?puts parsed=[shParse \"counter = 7[string repeat { } 395]+ 1\"]\ncounter\n",
                        {}, &st);
    EXPECT_NE(out.find("line too long: a line has at most 400 characters\nparsed=-1\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("value = 5 = 0x5"), std::string::npos) << out;
}

// A string literal that finds the target's pool used up fails its line
// with the reason told; it used to end the script with status 1 and not a
// word. The pool is taken by one large allocation, leaving a few bytes.
TEST_F(TarloScript, StringThePoolCannotHoldIsToldWhy)
{
    int st = 0;
    std::string out = rig.runScript("?zpxMemAlloc [expr {[lindex [zpxMemInfoGet] 0] - 64}]\n"
                                    "\"fits\"\n"
                                    "\"" + std::string(100, 'x') + "\"\n"
                                    "?puts not-reached\n",
                                    {}, &st);
    EXPECT_EQ(exitCode(st), 1) << out;
    EXPECT_NE(out.find("\"fits\"\nvalue = "), std::string::npos) << out;
    EXPECT_NE(out.find("ZPX Error 0x10046 (ZPX_ERR_TGTMEM_NOT_ENOUGH_MEMORY)"), std::string::npos) << out;
    EXPECT_EQ(out.find("not-reached"), std::string::npos) << out;
}

// A target that stops answering fails the lines that read or write its
// memory: the error is told and the script stops with status 1. They used
// to print the cell's 0xff bytes as the value ("value = -1") and let the
// script run on to a status of 0.
TEST_F(TarloScript, MemoryTheTargetDoesNotAnswerFailsTheLine)
{
    // The symbol table stays with the server; only the target is gone.
    rig.sim->stop(SIGKILL);
    const struct {
        std::string line;
    } rows[] = {{"counter"}, {"counter = 7"}, {"counter + 1"}};
    for (const auto &r : rows) {
        int st = 0;
        std::string out = rig.runScript(r.line + "\n?puts not-reached\n", {}, &st);
        EXPECT_EQ(exitCode(st), 1) << r.line << "\n" << out;
        // the link's error, or the server's once it has found the link
        // broken by itself
        EXPECT_TRUE(out.find("(ZPX_ERR_AGENT_COMMUNICATION_ERROR)") != std::string::npos ||
                    out.find("(ZPX_ERR_SVR_TARGET_NOT_ATTACHED)") != std::string::npos)
            << out;
        EXPECT_EQ(out.find("not-reached"), std::string::npos) << r.line << "\n" << out;
    }
}

// A call still running when its target server ends, or when the target
// stops answering, fails its line with the reason told, and the script
// stops with status 1. The shell used to wait for the call's return event
// for ever: an empty event poll read as "no event yet" with the server
// gone, and a target that stopped answering never sent the event.
TEST(TarloCall, CallRunningWhenTheServerOrTargetEndsFailsTheLine)
{
    const struct {
        bool server;   // else the target (the simulator)
        const char *says, *orSays;
    } rows[] = {
        {true, "The connection to the target server tcall@", nullptr},
        // the link's error, or the server's once it has found the link
        // broken by itself
        {false, "(ZPX_ERR_AGENT_COMMUNICATION_ERROR)", "(ZPX_ERR_SVR_TARGET_NOT_ATTACHED)"},
    };
    for (const auto &r : rows) {
        ShellRig rig{"tcall"};
        ASSERT_TRUE(rig.up());
        Process p("tarlo", {program("tarlo"), rig.fullName()},
                  rig.scriptOptions("spinForever\n?puts not-reached\n"));
        p.start();
        {
            // The call runs once the routine counts on the target.
            Tool watcher;
            ASSERT_TRUE(watcher.attach(rig.fullName(), "watcher"));
            const uint32_t spun = symbol("spun", rig.image);
            bool running = false;
            for (int i = 0; i < 400 && !running; i++) {
                uint8_t b[4] = {};
                running = zpxMemRead(watcher.h, spun, b, 4) == 0 && (b[0] | b[1] | b[2] | b[3]) != 0;
                if (!running)
                    std::this_thread::sleep_for(milliseconds(50));
            }
            ASSERT_TRUE(running) << readFile(p.logPath());
        }
        (r.server ? rig.server : rig.sim)->stop(SIGKILL);
        int st = p.wait(milliseconds(30000));
        std::string out = readFile(p.logPath());
        ASSERT_NE(st, -1) << r.says << ": still waiting for the call:\n" << out;
        EXPECT_EQ(exitCode(st), 1) << out;
        EXPECT_TRUE(out.find(r.says) != std::string::npos ||
                    (r.orSays && out.find(r.orSays) != std::string::npos))
            << out;
        EXPECT_EQ(out.find("not-reached"), std::string::npos) << out;
    }
}

// A routine that faults stops its call task on the target, and no return
// event ever comes: the line fails with the exception told, the task is
// stopped for good, and the script ends with status 1 (the shell used to
// wait for the return for ever).
TEST(TarloCall, CallWhoseRoutineFaultsFailsTheLine)
{
    ShellRig rig{"tfault"};
    ASSERT_TRUE(rig.up("int faulty(void) { return *(volatile int *)0x90000000; }\n"));
    Process p("tarlo", {program("tarlo"), rig.fullName()},
              rig.scriptOptions("faulty\n?puts not-reached\n"));
    p.start();
    int st = p.wait(milliseconds(30000));
    std::string out = readFile(p.logPath());
    ASSERT_NE(st, -1) << "still waiting for the call:\n" << out;
    EXPECT_EQ(exitCode(st), 1) << out;
    EXPECT_NE(out.find("the routine took exception 0x1 at 0x"), std::string::npos) << out;
    EXPECT_EQ(out.find("not-reached"), std::string::npos) << out;
    // The shell goes on calling routines after it.
    out = rig.runScript("faulty\n", {}, &st);
    EXPECT_EQ(exitCode(st), 1) << out;
    out = rig.runScript("add3 1, 2, 3\n", {}, &st);
    EXPECT_EQ(exitCode(st), 0) << out;
    EXPECT_NE(out.find("value = 6 = 0x6"), std::string::npos) << out;
}

// A script whose results cannot be written (standard output on a full
// disk, here /dev/full) fails and says so; the same script into a file
// runs to its end with status 0.
TEST_F(TarloScript, ResultsThatCannotBeWrittenFailTheScript)
{
    for (bool full : {false, true}) {
        std::string out = full ? "/dev/full" : rig.dir.file("results.txt");
        Process p("tarlo", {"/bin/sh", "-c", "exec \"$0\" \"$1\" > \"$2\"", program("tarlo"), rig.fullName(), out},
                  rig.scriptOptions("add3 1, 2, 3\ncounter\n"));
        p.start();
        int st = p.wait(milliseconds(60000));
        std::string log = readFile(p.logPath());
        EXPECT_EQ(exitCode(st), full ? 1 : 0) << log;
        // The system's reason, not only that something failed.
        EXPECT_EQ(log.find("tarlo: the output could not be written: No space left on device\n") != std::string::npos,
                  full)
            << log;
        if (!full) {
            EXPECT_NE(readFile(out).find("value = 6 = 0x6\n"), std::string::npos);
        }
    }
}

// Start-up scripts that fail, as a user meets them: a -startup file that
// is missing or stops at a failing line, and a home tarlo.tcl with an
// error. Each is named on standard error with its reason (the system's
// words, Tcl's error and its line); the shell goes on to its input, and a
// failed -startup file fails the run. They used to end with status 0 and
// no word on standard error.
TEST_F(TarloScript, FailingStartUpScriptsAreNamedWithTheirReason)
{
    std::string missing = rig.dir.file("no-such-startup");
    std::string failing = rig.dir.write("failing.txt", "nosuchname + 1\n?puts not-reached-in-startup\n");
    std::string fine = rig.dir.write("fine.txt", "?puts from-startup\n");
    std::string errFile = rig.dir.file("stderr.txt");
    ASSERT_EQ(mkdir((rig.home.path() + "/.zorvan").c_str(), 0700), 0);
    std::string homeScript = rig.home.path() + "/.zorvan/tarlo.tcl";
    struct Row {
        std::vector<std::string> args;
        std::string homeTcl;            // empty: none
        int status;
        std::vector<std::string> out;   // on standard output, in the log
        std::vector<std::string> err;   // on standard error
        std::string never;
    } rows[] = {
        {{"-s", missing},
         "",
         1,
         {"can't open input '" + missing + "'\n  errno = 0x2\n  No such file or directory\n"},
         {"tarlo: the start-up file " + missing + " cannot be read: No such file or directory; going on without it.\n"},
         ""},
        {{"-s", failing},
         "",
         1,
         {"undefined symbol: nosuchname\n"},
         {"tarlo: the start-up file " + failing + " stopped at its first failing line; going on.\n"},
         "not-reached-in-startup"},
        {{"-s", fine}, "", 0, {"from-startup\n"}, {}, "tarlo: the start-up file"},
        {{},
         "set a 1\nnosuchcmd $a\n",
         0,
         {},
         {"Error while sourcing " + homeScript + ".\n    invalid command name \"nosuchcmd\"\n",
          "(file \"" + homeScript + "\" line 2)"},
         ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.args.empty() ? "home tarlo.tcl" : r.args[1]);
        unlink(homeScript.c_str());
        if (!r.homeTcl.empty())
            rig.home.write(".zorvan/tarlo.tcl", r.homeTcl);
        std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$@\" 2>" + errFile, "sh", program("tarlo")};
        argv.insert(argv.end(), r.args.begin(), r.args.end());
        argv.push_back(rig.fullName());
        Process p("tarlo", argv, rig.scriptOptions("?puts went-on\n"));
        p.start();
        int st = p.wait(milliseconds(60000));
        std::string out = readFile(p.logPath()), err = readFile(errFile);
        EXPECT_EQ(exitCode(st), r.status) << out << err;
        EXPECT_NE(out.find("went-on\n"), std::string::npos) << out;
        for (const std::string &say : r.out)
            EXPECT_NE(out.find(say), std::string::npos) << out;
        for (const std::string &say : r.err)
            EXPECT_NE(err.find(say), std::string::npos) << err;
        if (!r.never.empty()) {
            EXPECT_EQ((out + err).find(r.never), std::string::npos) << out << err;
        }
    }
    unlink(homeScript.c_str());
}

TEST_F(TarloScript, RedirectionsNestedScriptsAndTheirErrors)
{
    std::string sub = rig.dir.write("sub.txt", "?puts in-the-nested-script\nadd3 2, 2, 2\n");
    std::string self = rig.dir.file("self.txt");
    rig.dir.write("self.txt", "< " + self + "\n");
    // A line holds at most 400 characters: the lines that name two files
    // name them relative to the folder tarlo runs in (the rig's), as two
    // paths below a long TMPDIR do not fit.
    std::string out = rig.runScript(
        "tarloHelp > " + rig.dir.file("help.txt") + "\n"
        "< " + sub + "\n"
        "< sub.txt > nested.out\n"
        "?puts after-the-nested-scripts\n");
    EXPECT_NE(readFile(rig.dir.file("help.txt")).find("C mode: type C expressions"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("in-the-nested-script\n"), std::string::npos) << out;
    EXPECT_NE(out.find("value = 6 = 0x6\n"), std::string::npos) << out;
    EXPECT_NE(readFile(rig.dir.file("nested.out")).find("in-the-nested-script"), std::string::npos);
    EXPECT_NE(out.find("after-the-nested-scripts\n"), std::string::npos) << out;

    std::string missing = rig.dir.file("no-such-input");
    std::string notADir = rig.dir.write("plain-file", "x");
    struct Row {
        std::string line;
        std::string says;
    } rows[] = {
        {"1 > a > b", "ambiguous output redirect.\n"},
        {"< a < b", "ambiguous input redirect.\n"},
        {"< " + missing, "can't open input '" + missing + "'\n  errno = 0x2\n"},
        // A regular file used as a folder: no machine can have that path.
        {"1 > " + notADir + "/out", "can't create output '" + notADir + "/out'\n"},
        {"< " + self, "input redirections nested too deeply.\n"},
    };
    for (const Row &r : rows) {
        out = rig.runScript(r.line + "\n?puts not-reached\n");
        EXPECT_NE(out.find(r.says), std::string::npos) << r.line << "\n" << out;
        EXPECT_EQ(out.find("not-reached\n"), std::string::npos) << r.line << "\n" << out;
    }
}

TEST_F(TarloScript, LoadsModulesAndMakesTargetSymbols)
{
    std::string c = rig.dir.write("mod.c", "int modTwice(int x) { return 2 * x; }\n");
    std::string obj = rig.dir.file("mod.o");
    ASSERT_EQ(system(("powerpc-linux-gnu-gcc -O1 -fno-pic -msdata=none -G0 "
                      "-fno-asynchronous-unwind-tables -c " + c + " -o " + obj).c_str()),
              0);
    std::string out = rig.runScript("ld < " + obj + "\nmodTwice 21\ny = 7\ny + 1\n");
    EXPECT_NE(out.find("module 0x"), std::string::npos) << out;
    EXPECT_NE(out.find("modTwice 21\nvalue = 42 = 0x2a = '*'\n"), std::string::npos) << out;
    EXPECT_NE(out.find("new symbol \"y\" added to symbol table.\n"), std::string::npos) << out;
    EXPECT_NE(out.find("value = 8 = 0x8\n"), std::string::npos) << out;

    // The new symbol is in the target's table, holding 7.
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "check"));
    ZPX_SYM_LIST *l = zpxSymListGet(t.h, "^y$");
    ASSERT_NE(l, nullptr);
    ASSERT_NE(l->pSymbol, nullptr);
    std::string bytes;
    ASSERT_EQ(t.read(l->pSymbol->value, 4, bytes), 0u);
    EXPECT_EQ(be32(bytes), 7u);
}

// Routines the cross compiler builds for hard float, loaded and called
// through tarlo: each starts with floating point enabled, as does a task
// spawned from tarlo, without enabling it itself. Every result needs
// float or double arithmetic done right.
TEST_F(TarloScript, HardFloatRoutinesRunInCallsAndTasks)
{
    std::string c = rig.dir.write(
        "fp.c",
        "int fpDiv(int a, int b) { return (int)(((float)a / (float)b) * 1000.0f); }\n"
        "int dpDiv(int a, int b) { return (int)(((double)a / b) * 1e9); }\n"
        "int fpMulAdd(int a, int b, int c) { float x = a * 0.5f; return (int)(x * b + c * 0.25f); }\n"
        "int dpSqrt(int a) { double x = a, g = a; for (int i = 0; i < 40; i++) g = 0.5 * (g + x / g);"
        " return (int)(g * 1e6); }\n"
        "int dpTrunc(int a) { double d = a; return (int)(d * 1.5 - 0.25); }\n"
        "int dpCmp(int a, int b) { double x = a / 10.0, y = b / 10.0; return x < y ? 10 : x > y ? 20 : 30; }\n"
        "int fpToDouble(int a) { float f = a / 3.0f; double d = f; return (int)((d - a / 3.0) * 1e12); }\n"
        "int fpTaskResult;\n"
        "void fpTask(int a, int b) { fpTaskResult = (int)((double)a / b * 1e6); }\n");
    std::string obj = rig.dir.file("fp.o");
    ASSERT_EQ(system(("powerpc-linux-gnu-gcc -O1 -mhard-float -fno-pic -msdata=none -G0 "
                      "-fno-asynchronous-unwind-tables -c " + c + " -o " + obj).c_str()),
              0);
    // The routines really use the floating-point unit.
    std::string dis = rig.dir.file("fp.dis");
    ASSERT_EQ(system(("powerpc-linux-gnu-objdump -d " + obj + " > " + dis).c_str()), 0);
    for (const char *insn : {"fdivs", "fdiv ", "fmuls", "fctiwz", "fcmpu"})
        EXPECT_NE(readFile(dis).find(insn), std::string::npos) << insn;

    // The results as the host's own floating point computes them.
    auto fpDiv = [](int a, int b) { return (int)(((float)a / (float)b) * 1000.0f); };
    auto dpDiv = [](int a, int b) { return (int)(((double)a / b) * 1e9); };
    auto dpSqrt = [](int a) {
        double x = a, g = a;
        for (int i = 0; i < 40; i++)
            g = 0.5 * (g + x / g);
        return (int)(g * 1e6);
    };
    auto fpToDouble = [](int a) {
        volatile float f = a / 3.0f;   // kept a float, not widened
        double d = f;
        return (int)((d - a / 3.0) * 1e12);
    };
    struct Row {
        const char *call;
        int value;
    } rows[] = {
        {"fpDiv 1, 3", fpDiv(1, 3)},
        {"fpDiv -22, 7", fpDiv(-22, 7)},
        {"dpDiv 2, 3", dpDiv(2, 3)},
        {"fpMulAdd 7, 3, 10", 13},
        {"dpSqrt 2", dpSqrt(2)},
        {"dpTrunc -7", -10},
        {"dpCmp 3, 4", 10},
        {"dpCmp 4, 3", 20},
        {"dpCmp 4, 4", 30},
        // float's rounding of 10/3 seen in double
        {"fpToDouble 10", fpToDouble(10)},
    };
    auto shown = [](int v) {
        char b[64];
        snprintf(b, sizeof b, "value = %d = %#x", v, (unsigned)v);
        return std::string(b);
    };
    std::string script = "ld < " + obj + "\n";
    for (const Row &r : rows)
        script += std::string(r.call) + "\n";
    // A task: created from Tcl, its result read once it has run.
    script += "?zpxContextCreate task tFp 100 FP_TASK 0 0x1000 [lindex [zpxSymFind -name fpTask] 1] 0 0 7 3\n"
              "?for {set i 0} {$i < 500 && [shParse fpTaskResult] == 0} {incr i} {msleep 20}\n"
              "fpTaskResult\n";
    std::string out = rig.runScript(script);
    for (const Row &r : rows)
        EXPECT_NE(out.find(std::string(r.call) + "\n" + shown(r.value)), std::string::npos)
            << r.call << "\n" << out;
    size_t task = out.find("\nfpTaskResult\nfpTaskResult = 0x");
    ASSERT_NE(task, std::string::npos) << out;
    EXPECT_EQ(out.substr(out.find(": ", task) + 2, out.find('\n', out.find(": ", task)) - out.find(": ", task) - 2),
              shown((int)(7.0 / 3 * 1e6)))
        << out;
}

// Float and double results: a routine built for hard float (the cross
// compiler's default) returns them in f1, one built for soft float in r3
// (and r4). The shell's casts, its task calls and the Tcl commands read
// the value from where the routine put it, so both builds give the same
// numbers. (Soft-float arithmetic would call libgcc's routines, which the
// target does not have: those routines pick constants.)
TEST_F(TarloScript, FloatingPointResultsOfHardAndSoftFloatRoutines)
{
    std::string c = rig.dir.write("fret.c",
                                  "double dret(void) { return 2.5; }\n"
                                  "float fret(void) { return 2.5f; }\n"
                                  "double dpick(int a) { return a > 0 ? 11.5 : -0.25; }\n"
                                  "float fpick(int a) { return a > 0 ? 2.75f : -1.5f; }\n"
                                  "#ifndef SOFT\n"
                                  "double dscale(int a, int b) { return a * 2.5 + b / 4.0; }\n"
                                  "float fthird(int a) { return a / 3.0f; }\n"
                                  "#endif\n");
    for (bool soft : {false, true}) {
        SCOPED_TRACE(soft ? "soft float" : "hard float");
        std::string obj = rig.dir.file(soft ? "fret-soft.o" : "fret-hard.o");
        ASSERT_EQ(system(("powerpc-linux-gnu-gcc -O1 " + std::string(soft ? "-msoft-float -DSOFT" : "-mhard-float") +
                          " -fno-pic -msdata=none -G0 -fno-asynchronous-unwind-tables -c " + c + " -o " + obj)
                             .c_str()),
                  0);
        std::string script = "ld < " + obj + "\n"
                             "(double ()) dret()\n"
                             "(float ()) fret()\n"
                             "(double ()) dpick(-3)\n"
                             "(float ()) fpick(1)\n"
                             "?puts direct=[zpxDirectCall -double [lindex [zpxSymFind -name dret] 1]]\n"
                             "?puts directf=[zpxDirectCall -float [lindex [zpxSymFind -name fpick] 1] 0]\n"
                             "?puts task=[shFuncCall -double [lindex [zpxSymFind -name dpick] 1] 4]\n"
                             "?puts taskf=[shFuncCall -float [lindex [zpxSymFind -name fret] 1]]\n";
        if (!soft)
            script += "(double ()) dscale(3, 2)\n"
                      "?puts directf3=[zpxDirectCall -float [lindex [zpxSymFind -name fthird] 1] 7]\n";
        std::string out = rig.runScript(script);
        EXPECT_NE(out.find("(double ()) dret()\nvalue = 2.5\n"), std::string::npos) << out;
        EXPECT_NE(out.find("(float ()) fret()\nvalue = 2.5\n"), std::string::npos) << out;
        EXPECT_NE(out.find("(double ()) dpick(-3)\nvalue = -0.25\n"), std::string::npos) << out;
        EXPECT_NE(out.find("(float ()) fpick(1)\nvalue = 2.75\n"), std::string::npos) << out;
        EXPECT_NE(out.find("direct=2.5\n"), std::string::npos) << out;
        EXPECT_NE(out.find("directf=-1.5\n"), std::string::npos) << out;
        EXPECT_NE(out.find("task=11.5\n"), std::string::npos) << out;
        EXPECT_NE(out.find("taskf=2.5\n"), std::string::npos) << out;
        if (!soft) {
            char third[32];
            snprintf(third, sizeof third, "%.15g", (double)(7 / 3.0f));   // as the result prints a double
            EXPECT_NE(out.find("(double ()) dscale(3, 2)\nvalue = 8\n"), std::string::npos) << out;
            EXPECT_NE(out.find("directf3=" + std::string(third) + "\n"), std::string::npos) << out;
        }
    }
}

// Floating-point arguments: a routine built for hard float (the cross
// compiler's default) takes doubles and floats in f1-f8 and leaves r3-r10
// to the integers; one built for soft float takes a double in an aligned
// pair of integer registers, and on the stack past r10. The server learns
// which from the module's build attributes, so the same calls give the
// numbers the C source says for both builds: from C lines (direct calls
// for int results, task calls for float and double ones), from the Tcl
// call commands with the arguments written as numbers (2.5 a double, 1.25f
// a float), and from a task that the Tcl command creates. (The soft-float
// routines only pick their arguments: arithmetic would need libgcc.)
TEST_F(TarloScript, FloatingPointArgumentsOfHardAndSoftFloatRoutines)
{
    std::string c = rig.dir.write("fargs.c",
                                  "double dsecond(int a, double b) { (void)a; return b; }\n"
                                  "int ilast(double a, int b, double c, int d) { (void)a; (void)b; (void)c; return d; }\n"
                                  "int imid(double a, int b, double c) { (void)a; (void)c; return b; }\n"
                                  "double dthird(int a, double b, double c) { (void)a; (void)b; return c; }\n"
                                  "double dfifth(double a, double b, double c, double d, double e)\n"
                                  "{ (void)a; (void)b; (void)c; (void)d; return e; }\n"
                                  "#ifndef SOFT\n"
                                  "double dpass2(int a, double b) { return a * b; }\n"
                                  "double dmix(double a, int b, double c, int d) { return a * b + c / d; }\n"
                                  "int imix(int a, double b, int c) { return a + (int)(b * 10) + c; }\n"
                                  "float fmul(int a, double b) { return a * (float)b; }\n"
                                  "float fpar(float a, float b) { return a - b; }\n"
                                  "int dtaskResult;\n"
                                  "void dtask(int a, double b) { dtaskResult = (int)(a * b * 100) + 1; }\n"
                                  "#endif\n");
    for (bool soft : {false, true}) {
        SCOPED_TRACE(soft ? "soft float" : "hard float");
        std::string obj = rig.dir.file(soft ? "fargs-soft.o" : "fargs-hard.o");
        ASSERT_EQ(system(("powerpc-linux-gnu-gcc -O1 " + std::string(soft ? "-msoft-float -DSOFT" : "") +
                          " -fno-pic -msdata=none -G0 -fno-asynchronous-unwind-tables -c " + c + " -o " + obj)
                             .c_str()),
                  0);
        auto at = [](const char *name) { return std::string("[lindex [zpxSymFind -name ") + name + "] 1]"; };
        std::string script = "ld < " + obj + "\n"
                             "(double ()) dsecond(7, 2.5)\n"
                             "ilast(1.5, 2, 3.5, 4)\n"
                             "imid(1.5, 9, 3.5)\n"
                             "(double ()) dthird(1, 2.5, -0.75)\n"
                             "(double ()) dfifth(1.0, 2.0, 3.0, 4.0, 5.5)\n"
                             "?puts direct=[zpxDirectCall -double " + at("dsecond") + " 7 2.5]\n"
                             "?puts directi=[zpxDirectCall " + at("ilast") + " 1.5 2 3.5 4]\n"
                             "?puts task=[shFuncCall -double " + at("dthird") + " 1 2.5 -0.75]\n";
        if (!soft)
            script += "(double ()) dpass2(3, 2.5)\n"
                      "(double ()) dmix(1.5, 4, 9.0, 2)\n"
                      "imix(1, 2.5, 3)\n"
                      "(float ()) fmul(3, 1.25)\n"
                      "?puts fpar=[zpxDirectCall -float " + at("fpar") + " 5.5f 1.25f]\n"
                      "?puts taskmix=[shFuncCall -double " + at("dmix") + " 0.5 3 1e1 4]\n"
                      "?zpxContextCreate task tD 100 FP_TASK 0 0x1000 " + at("dtask") + " 0 0 4 0.5\n"
                      "?for {set i 0} {$i < 500 && [shParse dtaskResult] == 0} {incr i} {msleep 20}\n"
                      "dtaskResult\n";
        std::string out = rig.runScript(script);
        for (const char *want : {"(double ()) dsecond(7, 2.5)\nvalue = 2.5\n", "ilast(1.5, 2, 3.5, 4)\nvalue = 4 = 0x4\n",
                                 "imid(1.5, 9, 3.5)\nvalue = 9 = 0x9\n",
                                 "(double ()) dthird(1, 2.5, -0.75)\nvalue = -0.75\n",
                                 "(double ()) dfifth(1.0, 2.0, 3.0, 4.0, 5.5)\nvalue = 5.5\n", "direct=2.5\n",
                                 "directi=0x4\n", "task=-0.75\n"})
            EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
        if (soft)
            continue;
        for (const char *want : {"(double ()) dpass2(3, 2.5)\nvalue = 7.5\n",
                                 "(double ()) dmix(1.5, 4, 9.0, 2)\nvalue = 10.5\n",
                                 "imix(1, 2.5, 3)\nvalue = 29 = 0x1d\n", "(float ()) fmul(3, 1.25)\nvalue = 3.75\n",
                                 "fpar=4.25\n", "taskmix=4.0\n", ": value = 201 = 0xc9"})
            EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
    }
}

// A module the server refuses: the shell shows the server's reason with
// the code, not the bare code. Each failed load names its file, and the
// reason reads as text (no list quoting around it).
TEST_F(TarloScript, RefusedModuleShowsTheServersReason)
{
    std::string c = rig.dir.write("pic.c", "extern int counter;\nint picRead(void) { return counter; }\n");
    std::string pic = rig.dir.file("pic.o");
    ASSERT_EQ(system(("powerpc-linux-gnu-gcc -O2 -fPIC -c " + c + " -o " + pic).c_str()), 0);
    std::string junk = rig.dir.write("junk.o", "not an object module\n");
    std::string missing = rig.dir.file("missing.o");
    struct Case {
        std::string file;
        std::vector<std::string> told;
    } cases[] = {
        {pic, {"ld: " + pic + ": ZPX Error 0x1002c (ZPX_ERR_LOADER_UNKNOWN_RELOCATION_ENTRY): ",
               "build the module with -fno-pic"}},
        {junk, {"ld: " + junk + ": ZPX Error 0x1002e: This is not an elf module"}},
        {missing, {"ld: " + missing + ": ZPX Error 0x1013c (ZPX_ERR_API_FILE_NOT_FOUND)"}},
        {rig.dir.path(), {"ld: " + rig.dir.path() + ": ZPX Error 0x10142 (ZPX_ERR_API_CANT_READ_FROM_FILE): "
                          "it is a folder, not an object module"}},
        // the target's own image, an executable: it cannot be moved
        {rig.image, {"ld: " + rig.image + ": ZPX Error 0x10029 (ZPX_ERR_LOADER_ILLEGAL_FLAGS_COMBINATION): ",
                     "an executable cannot be moved"}},
    };
    // A refused load fails its line: the script stops there and its caller
    // hears of it in the exit status.
    for (const Case &k : cases) {
        int st = 0;
        std::string out = rig.runScript("ld < " + k.file + "\n?puts not-reached\n", {}, &st);
        for (const std::string &want : k.told)
            EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
        EXPECT_EQ(out.find('{'), std::string::npos) << out;
        EXPECT_EQ(out.find("not-reached\n"), std::string::npos) << out;
        EXPECT_EQ(exitCode(st), 1) << out;
    }
    // Nothing of a refused module stays behind: the image's own symbols
    // still name their own places.
    int st = 0;
    std::string out = rig.runScript("counter\nadd3 1, 2, 3\n", {}, &st);
    EXPECT_NE(out.find(": value = 5 = 0x5\n"), std::string::npos) << out;
    EXPECT_NE(out.find("value = 6 = 0x6\n"), std::string::npos) << out;
    EXPECT_EQ(exitCode(st), 0) << out;
}

TEST_F(TarloScript, ShellCommandsAndHostStrings)
{
    std::string c = rig.dir.write("mod.c", "int modThrice(int x) { return 3 * x; }\n");
    std::string obj = rig.dir.file("mod.o");
    ASSERT_EQ(system(("powerpc-linux-gnu-gcc -O1 -fno-pic -msdata=none -G0 "
                      "-fno-asynchronous-unwind-tables -c " + c + " -o " + obj).c_str()),
              0);
    struct Row {
        std::string tcl;
        std::string result;
    } rows[] = {
        {"demangle gnu _Z3fooi 0", "_Z3fooi"},
        {"demangle gnu _Z3fooi", "foo(int)"},
        {"demangle arm _Z3fooi 1", "foo"},
        {"demangle gnu notmangled 2", "notmangled"},
        {"demangle xx _Z3fooi 2", "unknown demangling style"},
        {"demangle gnu _Z3fooi 3",
         "unknown demangling mode (must be 0 for none, 1 for half or 2 for full demangling)\n"},
        {"demangle gnu", "usage: demangle <style> <symbol> <mode>"},
        {"stringGet 17", "17"},
        {"stringGet", "usage: stringGet address"},
        {"shParse 1 + 2", "3"},
        {"shParse nosuch + 1", "-1"},
        {"shParse", "usage: shParse arg..."},
        {"shInput", ""},
        {"shInput x", "usage: shInput"},
        {"shInputToVio", "usage: shInputToVio vioChannel"},
        {"shHistory 1 2", "usage: shHistory [size]"},
        {"shPromptSet", "usage: shPromptSet prompt"},
        {"ldStart -t", "usage: ldStart <locate> <flags> <fileName>\n\t<locate> : -ts for target "
                       "server visible file, -t for target visible file\n\t<flags> : the load "
                       "flags\n\t<fileName> : name of file to load"},
        {"ldStart -t notanumber x", "ERROR"},
        {"ldStatusGet", "ERROR {ZPX Error"},
        {"ldStatusGet x", "usage: ldStatsuGet"},
    };
    std::string script;
    for (size_t i = 0; i < std::size(rows); i++)
        script += "?catch {" + rows[i].tcl + "} r; puts \"R" + std::to_string(i) + "<$r>\"\n";
    // Host strings: a host procedure's string arguments stay on the host
    // (ten a line); the eleventh gives -1; the next line starts afresh.
    script += "?lappend shHostProcs hlen\n"
              "?proc hlen {a args} {if {[stringGet $a] eq $a} {return -1}; "
              "string length [stringGet $a]}\n"
              "hlen \"hello\"\n";
    for (int i = 0; i < 11; i++)
        script += std::string(i ? "; " : "") + "hlen \"" + std::string(i + 1, 'x') + "\"";
    script += "\nhlen \"again\"\n";
    // A background load, and CTRL+C while it runs: BREAK once, then the
    // load's own news.
    script += "?ldStart -t 4 " + obj + "\n"
              "?exec kill -INT [pid]\n"
              "?puts B1<[ldStatusGet]>\n"
              "?while {[lindex [set s [ldStatusGet]] 0] eq \"PROGRESS\"} {after 20}; "
              "puts B2<[lindex $s 0]>\n"
              "modThrice 14\n";
    // A value near a symbol is shown by name and offset. Memory that is
    // not there reads as 0xff bytes, with the library's words, and fails
    // its line: the script ends there, and its caller is told.
    script += "&counter + 2\n*0x90000000\n?puts not-reached\n";
    int st = 0;
    std::string out = rig.runScript(script, {}, &st);
    EXPECT_NE(out.find("ZPX Error 0x100ca (ZPX_ERR_AGENT_MEM_ACCESS_ERROR)\n"
                       "0x90000000: value = -1 = 0xffffffff\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("not-reached"), std::string::npos) << out;
    EXPECT_EQ(exitCode(st), 1) << out;
    EXPECT_NE(out.find(" = counter + 0x2\n"), std::string::npos) << out;
    for (size_t i = 0; i < std::size(rows); i++) {
        std::string tag = "\nR" + std::to_string(i) + "<";   // the output, not the echo
        size_t at = out.find(tag);
        ASSERT_NE(at, std::string::npos) << rows[i].tcl << "\n" << out;
        std::string got = out.substr(at + tag.size(), rows[i].result.size());
        EXPECT_EQ(got, rows[i].result) << rows[i].tcl;
    }
    EXPECT_NE(out.find("hlen \"hello\"\nvalue = 5 = 0x5\n"), std::string::npos) << out;
    for (int i = 1; i <= 10; i++)
        EXPECT_NE(out.find("value = " + std::to_string(i) + " = 0x"), std::string::npos) << i;
    EXPECT_NE(out.find("value = -1 = 0xffffffff\n"), std::string::npos) << out;   // the eleventh
    EXPECT_NE(out.find("hlen \"again\"\nvalue = 5 = 0x5\n"), std::string::npos) << out;
    EXPECT_NE(out.find("B1<BREAK>"), std::string::npos) << out;
    EXPECT_NE(out.find("B2<DONE>"), std::string::npos) << out;
    EXPECT_NE(out.find("value = 42 = 0x2a"), std::string::npos) << out;
}

// A little-endian target: the cells the shell reads and writes keep the
// target's byte order.
TEST(TarloLittle, CellsFollowTheTargetsByteOrder)
{
    ShellRig rig("tlittle");
    std::string src = rig.dir.write("le.c", "int word = 0x11223344;\nshort half = -3;\n"
                                            "int plus(int a, int b) { return a + b; }\n");
    rig.image = rig.dir.file("le.elf");
    ASSERT_EQ(system(("mips-linux-gnu-gcc -EL -O1 -mno-abicalls -fno-pic -G0 -nostdlib -static "
                      "-Wl,-Ttext=0x110000 -Wl,-e,plus -o " + rig.image + " " + src).c_str()),
              0);
    ASSERT_TRUE(rig.reg.start());
    ASSERT_TRUE(rig.startSim());
    ASSERT_NE(rig.sim->log().find("endian=little"), std::string::npos) << rig.sim->log();
    ASSERT_TRUE(rig.startServer());
    std::string out = rig.runScript("word\n(short) half\nword = 0x01020304\nplus 40, 2\n");
    EXPECT_NE(out.find("value = 287454020 = 0x11223344"), std::string::npos) << out;
    EXPECT_NE(out.find("value = -3 = 0xfffffffd"), std::string::npos) << out;
    EXPECT_NE(out.find("value = 42 = 0x2a"), std::string::npos) << out;
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "check"));
    std::string bytes;
    ASSERT_EQ(t.read(nmSymbol("mips-linux-gnu-nm", rig.image, "word"), 4, bytes), 0u);
    EXPECT_EQ(bytes, std::string("\x04\x03\x02\x01", 4));   // least significant byte first
}

// Each row is an expression written in C and (where the shell's rules
// differ from C on purpose) in the shell's form; the C one becomes a
// routine of the image, compiled by the cross compiler and called on the
// simulator, and tarlo's value of the other must equal what it returns.
struct PeerRow {
    const char *c;
    const char *shell;   // null: the same text
    bool isDouble;
};

const PeerRow peerRows[] = {
    {"2 + 3 * 4", nullptr, false},
    {"(counter << 3) | 5", nullptr, false},
    {"counter * -7 / 3", nullptr, false},
    {"-17 % 5", nullptr, false},
    {"17 % -5", nullptr, false},
    {"(int)(0x7fffffffu + 1u)", "0x7fffffff + 1", false},
    {"(int)(0x10000u * 0x10001u)", "0x10000 * 0x10001", false},
    {"~counter ^ 0x55", nullptr, false},
    {"counter > 4 && counter < 6", nullptr, false},
    {"!counter || counter == 5", nullptr, false},
    {"counter ? 10 : 20", nullptr, false},
    {"counter - 6 ? counter - 5 ? 1 : 2 : 3", nullptr, false},
    {"'A' + 1", nullptr, false},
    {"'\\101' - '\\n'", nullptr, false},
    {"(char) 300", nullptr, false},
    {"(char) 200", nullptr, false},
    {"(short) 70000", nullptr, false},
    {"(int) 2.75", nullptr, false},
    {"(int) -2.75", nullptr, false},
    {"012 + 0x1f + 10", nullptr, false},
    {"-8 >> 1", nullptr, false},
    {"1 << (33 & 31)", "1 << 33", false},
    {"0x40000000 >> (35 & 31)", "0x40000000 >> 35", false},
    {"(int)(3.5 * 2)", nullptr, false},
    {"add3(1, 2, 3) + counter", nullptr, false},
    {"table[1]", "(&table)[4]", false},
    {"table[2] + table[3]", "(&table)[8] + (&table)[12]", false},
    {"*(int *)cbuf", "cbuf", false},
    {"cbuf[0]", "(char) cbuf", false},
    {"sval", "(short) sval", false},
    {"sval * sval - 1", "(short) sval * (short) sval - 1", false},
    {"(int)(16777217.0 == 16777217)", nullptr, false},
    {"(int)(double) 16777217 - 16777216", nullptr, false},
    {"2.5 * 4 + 0.25", nullptr, true},
    {"7.0 / 2", nullptr, true},
    {"-1.5 * 3", nullptr, true},
    {"1.0 / 3", nullptr, true},
};

TEST(TarloPeer, ExpressionsEqualTheCrossCompilersValues)
{
    std::string routines;
    for (size_t i = 0; i < std::size(peerRows); i++)
        routines += std::string(peerRows[i].isDouble ? "double" : "int") + " peer" +
                    std::to_string(i) + "(void) { return " + peerRows[i].c + "; }\n";
    ShellRig rig("tpeer");
    ASSERT_TRUE(rig.up(routines));
    std::string script;
    for (size_t i = 0; i < std::size(peerRows); i++) {
        const PeerRow &r = peerRows[i];
        std::string sh = r.shell ? r.shell : r.c;
        std::string n = std::to_string(i);
        if (!r.isDouble)
            script += "?puts \"ROW" + n + " [shParse {" + sh + "}] [shParse {peer" + n + "()}]\"\n";
    }
    script += "?puts \"ARG [shParse {(int) ((double ()) dpass(3, 2.5) * 2)}]\"\n";
    std::string out = rig.runScript(script, {"-q"});
    for (size_t i = 0; i < std::size(peerRows); i++) {
        const PeerRow &r = peerRows[i];
        if (r.isDouble)
            continue;
        std::string tag = "ROW" + std::to_string(i) + " ";
        size_t at = out.find(tag);
        ASSERT_NE(at, std::string::npos) << tag << "\n" << out;
        size_t end = out.find('\n', at);
        std::istringstream in(out.substr(at + tag.size(), end - at - tag.size()));
        long shellValue = 0, cValue = 1;
        in >> shellValue >> cValue;
        EXPECT_EQ(shellValue, cValue) << r.c << " | " << out.substr(at, end - at);
    }
    // A double argument lands in an even register pair and comes back.
    EXPECT_NE(out.find("ARG 5\n"), std::string::npos) << out;
    // Doubles: the shell's value and the routine's, printed by tarlo with
    // printing on.
    std::string dscript;
    for (size_t i = 0; i < std::size(peerRows); i++) {
        if (!peerRows[i].isDouble)
            continue;
        std::string n = std::to_string(i);
        std::string sh = peerRows[i].shell ? peerRows[i].shell : peerRows[i].c;
        dscript += "?puts DROW" + n + "\n" + sh + "\n(double ()) peer" + n + "()\n";
    }
    out = rig.runScript(dscript);
    for (size_t i = 0; i < std::size(peerRows); i++) {
        if (!peerRows[i].isDouble)
            continue;
        std::string tag = "DROW" + std::to_string(i) + "\n";
        size_t at = out.find(tag);
        ASSERT_NE(at, std::string::npos) << out;
        std::vector<std::string> values;
        size_t p = at;
        while (values.size() < 2 && (p = out.find("value = ", p)) != std::string::npos) {
            size_t e = out.find('\n', p);
            values.push_back(out.substr(p, e - p));
            p = e;
        }
        ASSERT_EQ(values.size(), 2u) << out;
        EXPECT_EQ(values[0], values[1]) << peerRows[i].c;
    }
}

}  // namespace
