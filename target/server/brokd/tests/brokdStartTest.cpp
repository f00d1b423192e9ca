// The target server's life end to end: start-up outcomes, registration,
// users and locks, attach when the target comes late or comes back, core
// files, restart, reset and the symbol synchronisation.
#include "celvane/brokdTest.h"

#include <agentlink.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace brokdtest;

namespace {

TEST_F(Server, RegistersDescribesTargetAndUnregistersOnExit)
{
    ASSERT_TRUE(rig.up());
    Tool a, b;
    ASSERT_TRUE(a.attach(rig.fullName(), "shell"));
    ASSERT_TRUE(b.attach(rig.fullName(), "browser"));
    EXPECT_NE(a.id(), b.id());

    ZPX_MSG_TOOL_ID in{};
    ZPX_MSG_TS_INFO info{};
    ASSERT_EQ(a.call(ZPX_TS_INFO_GET, in, info), 0u);
    EXPECT_EQ(info.tgtInfo.rtInfo.cpuType, 21u);
    EXPECT_EQ(info.tgtInfo.rtInfo.endian, 1234u);
    EXPECT_EQ(std::string(info.lockMsg), "unreserved");
    // -c replaces the boot line the target reports.
    EXPECT_EQ(std::string(info.tgtInfo.rtInfo.bootline), targetImage());
    int n = 0;
    for (ZPX_TOOL_DESC *t = info.toolList; t; t = t->next)
        n++;
    EXPECT_EQ(n, 2);
    a.release(ZPX_TS_INFO_GET, info);

    // The second attach was announced to the first tool only.
    EXPECT_NE(a.waitEvent("ZPX_EVENT_TOOL_ATTACH browser"), "");
    EXPECT_EQ(b.drain(), std::vector<std::string>{});

    // A launcher-type tool shares id 0x1000 and is not listed.
    Tool l;
    ASSERT_TRUE(l.attach(rig.fullName(), "-launcher"));
    EXPECT_EQ(l.id(), 0x1000u);
    ZPX_MSG_PARAM p{};
    p.param.valueType = V_PCHAR;
    p.param.value.v_pchar = const_cast<char *>("zpxToolNumGet");
    uint32_t count = 0;
    EXPECT_EQ(a.result(ZPX_COMMAND_SEND, p, &count), 0u);
    EXPECT_EQ(count, 2u);

    // The small tool of the demonstration reads the same.
    Process::Options o;
    o.env = registryEnv(rig.reg.port);
    Process tool("tgtinfo", {program("tgtinfo"), rig.fullName(), std::to_string(symbol("counter")), "4"},
                 o);
    tool.start();
    EXPECT_EQ(tool.wait(milliseconds(20000)), 0);
    EXPECT_NE(tool.log().find("cpu         21 big-endian"), std::string::npos) << tool.log();
    EXPECT_NE(tool.log().find("00 00 00 05"), std::string::npos) << tool.log();

    rig.server->signal(SIGTERM);
    EXPECT_NE(rig.server->wait(milliseconds(15000)), -1);
    EXPECT_TRUE(rig.waitRegistered(false));
}


// Start-up outcomes that need no target: each row starts brokd with its
// arguments and expects an exit status and lines of its output.
struct StartCase {
    const char *what;
    std::vector<std::string> args;
    bool registry;
    int status;                       // -1: keeps running
    std::vector<std::string> lines;   // expected in the output
    std::vector<std::string> absent;  // must not be in the output
};

// Parameters print as their case name, so test listings and failures name the case
// rather than dumping the struct's bytes.
void PrintTo(const StartCase &c, std::ostream *os) { *os << c.what; }

class StartUp : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartUp, OutcomeAndMessages)
{
    const StartCase &c = GetParam();
    Rig rig("s1");
    if (c.registry) {
        ASSERT_TRUE(rig.startRegistry());
    }
    std::vector<std::string> argv = {program("brokd")};
    for (const std::string &a : c.args)
        argv.push_back(a == "PORT" ? std::to_string(rig.udp) : a);
    Process::Options o;
    o.env = registryEnv(rig.reg.port);
    if (!c.registry) {
        o.env["ZORVAN_REGISTRY_PORT"] = std::to_string(freeTcpPort());
        o.env.erase("ZORVAN_REGISTRY");
        o.unsetEnv.push_back("ZORVAN_REGISTRY");
    }
    o.env["HOME"] = rig.dir.path();
    // "REGPORT" in an expected line stands for the registry's port.
    std::vector<std::string> lines = c.lines;
    for (std::string &l : lines)
        if (size_t at = l.find("REGPORT"); at != std::string::npos)
            l.replace(at, 7, o.env["ZORVAN_REGISTRY_PORT"]);
    Process p("brokd", argv, o);
    p.start();
    if (c.status >= 0) {
        int st = p.wait(milliseconds(20000));
        ASSERT_NE(st, -1) << c.what;
        EXPECT_TRUE(WIFEXITED(st)) << c.what;
        EXPECT_EQ(WEXITSTATUS(st), c.status) << c.what;
    } else {
        for (const std::string &l : lines)
            EXPECT_TRUE(p.waitForLine(l, milliseconds(20000))) << c.what << ": " << l;
        EXPECT_TRUE(p.running()) << c.what;
    }
    std::string log = p.log();
    for (const std::string &l : lines)
        EXPECT_NE(log.find(l), std::string::npos) << c.what << ": " << l << "\n" << log;
    for (const std::string &l : c.absent)
        EXPECT_EQ(log.find(l), std::string::npos) << c.what << ": " << l;
}

INSTANTIATE_TEST_SUITE_P(
    Brokd, StartUp,
    ::testing::Values(
        StartCase{"no target", {"-n", "s1"}, true, 1, {"A target must be specified."}, {}},
        // A server that could not start tells whoever started it: status 1.
        StartCase{"unknown option", {"-xyz", "t1"}, true, 1,
                  {"Option -xyz unknown.", "This command creates a host based target server."},
                  {}},
        // A value that does not parse is a failure: the help, the option
        // named, and a status that scripts see.
        StartCase{"malformed option value", {"-Bt", "soon", "t1"}, true, 1,
                  {"-Bt: missing or bad argument", "This command creates a host based target server."},
                  {}},
        StartCase{"option value missing", {"t1", "-n"}, true, 1,
                  {"-n: missing or bad argument"}, {}},
        StartCase{"no tools allowed at once", {"-maxTools", "0", "t1"}, true, 1,
                  {"-maxTools 0 is out of range: the number must be 1 or more."}, {}},
        StartCase{"a negative number of tools", {"-maxTools", "-3", "t1"}, true, 1,
                  {"-maxTools -3 is out of range: the number must be 1 or more."}, {}},
        StartCase{"no tools allowed per connection", {"-maxToolsPerConn", "0", "t1"}, true, 1,
                  {"-maxToolsPerConn 0 is out of range: the number must be 1 or more."}, {}},
        StartCase{"a negative number of tools per user", {"-maxToolsPerUser", "-1", "t1"}, true, 1,
                  {"-maxToolsPerUser -1 is out of range: the number must be 0"}, {}},
        // The back end's rows replace the server rows with the same names;
        // -port and -hfc are listed even though the default back end has
        // no -hfc row.
        StartCase{"help with the default back end", {"-h"}, true, 0,
                  {"ZDB RPC Backend request timeout", "-hfc\t\t\tInclude hardware flow control.",
                   "-p[ort] number", "-allowPipes"},
                  {"Backend timeout value (if available)"}},
        StartCase{"help with the serial back end", {"-B", "zdbserial", "-h"}, true, 0,
                  {"ZDB Serial Backend request timeout", "-d[evice] device"},
                  {"ZDB RPC Backend", "Backend timeout value (if available)"}},
        // Only "-B" is seen before parsing: the long form loads the
        // default back end and then attaches with the serial one.
        StartCase{"long form of -B", {"-Backend", "zdbserial", "-d", "/nonexistent/tty", "-h"},
                  true, 0, {"ZDB RPC Backend request timeout"}, {"ZDB Serial Backend"}},
        StartCase{"no registry", {"-p", "PORT", "localhost"}, false, 1,
                  {"Cannot contact Zorvan Registry on host: localhost",
                   "Nothing answers on port REGPORT there: start zpxregd, or set ZORVAN_REGISTRY"},
                  {}},
        // The registry answers but refuses the name: the user is told it is
        // the name, not that the registry could not be reached.
        StartCase{"a name too long for the registry",
                  {"-n", std::string(300, 'n'), "-p", "PORT", "localhost"}, true, 1,
                  {"The registry refuses the name " + std::string(300, 'n') + "@",
                   "holds at most 256 bytes and no control characters"},
                  {}},
        StartCase{"a name with a control character",
                  {"-n", "tab\there", "-p", "PORT", "localhost"}, true, 1,
                  {"The registry refuses the name tab\there@"}, {}},
        StartCase{"unknown target host ends the server",
                  {"-p", "PORT", "no-such-host.invalid"}, true, 1,
                  {"Problem during Backend initialization"}, {}},
        // An agent port whose low 16 bits (the ones that count) make port 0
        // ends the start with the port named, instead of a retry for ever.
        StartCase{"agent port 0", {"-p", "0", "localhost"}, true, 1,
                  {"-port 0 names UDP port 0, where no agent can be: give the agent's port (1 to 65535).",
                   "Problem during Backend initialization"},
                  {"RPC: Success", "does not answer"}},
        StartCase{"agent port 65536", {"-p", "65536", "localhost"}, true, 1,
                  {"-port 65536 names UDP port 0, where no agent can be"}, {"RPC: Success"}},
        // The reason is the one of the line's name as given, not of the
        // "/dev/tty" form tried after it.
        StartCase{"serial line that does not exist",
                  {"-B", "zdbserial", "-d", "/nonexistent/tty", "localhost"}, true, 1,
                  {"clnttty_bufcreate can't open /nonexistent/tty",
                   "RPC: Remote system error - No such file or directory", "Problem during Backend initialization"},
                  {"Not a directory"}},
        // A rate the line cannot be set to is refused before the line is
        // opened, instead of leaving the line at the speed it had.
        StartCase{"serial line speed the line does not take",
                  {"-B", "zdbserial", "-d", "/nonexistent/tty", "-b", "12345", "localhost"}, true, 1,
                  {"-bps 12345 is not a speed the serial line takes: give one of 150 300 600 1200 "
                   "1800 2400 4800 9600 19200 38400.",
                   "Problem during Backend initialization"},
                  {"clnttty_bufcreate can't open"}},
        StartCase{"no answer yet: the server waits for the target",
                  {"-p", "PORT", "localhost", "extra"}, true, -1,
                  {"Extra target name extra ignored."}, {}}),
    [](const ::testing::TestParamInfo<StartCase> &i) {
        std::string n = i.param.what;
        for (char &ch : n) {
            if (!isalnum((unsigned char)ch))
                ch = '_';
        }
        return n;
    });


// tgtinfo refuses an address or a count that is no number before it
// attaches (no registry runs here): it never reads address 0 for "zz".
TEST(Tgtinfo, WordsThatAreNoNumbersAreRefused)
{
    struct Row {
        std::vector<std::string> args;
        std::string says;
    } rows[] = {
        {{"demo", "zz"}, "tgtinfo: zz is not an address"},
        {{"demo", "0x120000x"}, "tgtinfo: 0x120000x is not an address"},
        {{"demo", "-4"}, "tgtinfo: -4 is not an address"},
        {{"demo", "zz", "16"}, "tgtinfo: zz is not an address (a number such as 0x120000)"},
        {{"demo", "0x120000", "many"}, "tgtinfo: many is not a byte count (a number such as 16)"},
        {{"demo", "0x120000", "0x100000000"}, "tgtinfo: 0x100000000 is not a byte count"},
    };
    for (const Row &r : rows) {
        std::vector<std::string> argv = {program("tgtinfo")};
        argv.insert(argv.end(), r.args.begin(), r.args.end());
        Process::Options o;
        o.env = registryEnv(freeTcpPort());
        Process p("tgtinfo", argv, o);
        p.start();
        int st = p.wait(milliseconds(20000));
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 2) << r.says << "\n" << p.log();
        EXPECT_NE(p.log().find(r.says), std::string::npos) << p.log();
        EXPECT_EQ(p.log().find("cannot attach"), std::string::npos) << p.log();
    }
}

// What tgtinfo cannot reach is told with what to do: no registry at its
// address, no server of the name, a server whose target does not answer.
TEST(Tgtinfo, WhatCannotBeReachedIsToldWithWhatToDo)
{
    int nothing = freeTcpPort();
    Rig rig("tinfo");   // a registry and a server, but no simulator
    ASSERT_TRUE(rig.startRegistry());
    rig.server = rig.makeServer();
    rig.server->start();
    ASSERT_TRUE(rig.waitRegistered(true)) << rig.server->log();
    struct Row {
        int port;
        std::string server;
        std::vector<std::string> says;
    } rows[] = {
        {nothing, "demo",
         {"tgtinfo: cannot attach to demo: ZPX_ERR_API_REGISTRY_UNREACHABLE\n",
          "tgtinfo: No registry answers on 127.0.0.1 port " + std::to_string(nothing) + ": start zpxregd there"}},
        {rig.reg.port, "nosuch",
         {"tgtinfo: cannot attach to nosuch: ZPX_ERR_API_SERVER_NOT_FOUND\n",
          "tgtinfo: No target server named nosuch is registered on 127.0.0.1 port " +
              std::to_string(rig.reg.port)}},
        {rig.reg.port, rig.fullName(),
         {"tgtinfo: no target information: ZPX_ERR_SVR_TARGET_NOT_ATTACHED\n",
          "tgtinfo: the target server " + rig.fullName() + " runs, but its target does not answer: start"}},
    };
    for (const Row &r : rows) {
        Process::Options o;
        o.env = registryEnv(r.port);
        Process p("tgtinfo", {program("tgtinfo"), r.server}, o);
        p.start();
        int st = p.wait(milliseconds(20000));
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << p.log();
        for (const std::string &say : r.says)
            EXPECT_NE(p.log().find(say), std::string::npos) << say << "\n" << p.log();
    }
}

// A target that stopped answering after the server attached is told as
// such, with what to do, and none of the facts the server kept from it are
// printed as if the target had just given them.
TEST_F(Server, TgtinfoTellsATargetThatStoppedAnswering)
{
    ASSERT_TRUE(rig.up());
    Process::Options o;
    o.env = registryEnv(rig.reg.port);
    auto run = [&](int wantStatus) {
        Process p("tgtinfo", {program("tgtinfo"), rig.fullName()}, o);
        p.start();
        int st = p.wait(milliseconds(30000));
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == wantStatus) << p.log();
        return p.log();
    };
    EXPECT_NE(run(0).find("cpu         21 big-endian"), std::string::npos);

    rig.sim->signal(SIGKILL);
    ASSERT_NE(rig.sim->wait(milliseconds(15000)), -1);
    std::string said = run(1);
    for (const char *line :
         {"tgtinfo: the target of ", " does not answer: ZPX_ERR_AGENT_COMMUNICATION_ERROR\n",
          "its target stopped answering", "start the target again on the port the server was given with -p"})
        EXPECT_NE(said.find(line), std::string::npos) << line << "\n" << said;
    for (const char *fact : {"cpu ", "memory ", "agent ", "tools "})
        EXPECT_EQ(said.find(fact), std::string::npos) << fact << "\n" << said;
}

// A report that cannot be written (a full disk, here /dev/full) fails the
// run and says why; the same run to a file succeeds.
TEST_F(Server, TgtinfoFailsWhenItsReportIsLost)
{
    ASSERT_TRUE(rig.up());
    for (bool full : {false, true}) {
        std::string out = full ? "/dev/full" : rig.dir.file("report.txt");
        Process::Options o;
        o.env = registryEnv(rig.reg.port);
        Process p("tgtinfo", {"/bin/sh", "-c", "exec \"$0\" \"$1\" 0x120000 16 > \"$2\"", program("tgtinfo"),
                              rig.fullName(), out}, o);
        p.start();
        int st = p.wait(milliseconds(20000));
        ASSERT_TRUE(WIFEXITED(st)) << p.log();
        EXPECT_EQ(WEXITSTATUS(st), full ? 1 : 0) << p.log();
        EXPECT_EQ(p.log().find("No space left on device") != std::string::npos, full) << p.log();
        if (!full)
            EXPECT_NE(readFile(out).find("server      " + rig.fullName()), std::string::npos);
    }
}

// The usage asked of the simulator and of tgtinfo: on a full output the
// run fails and says why; to a file it is there and the run succeeds.
TEST(TargetTools, UsageThatCannotBeWrittenFailsTheRun)
{
    TempDir dir;
    for (const char *tool : {"tgtsim", "tgtinfo"})
        for (bool full : {false, true}) {
            SCOPED_TRACE(std::string(tool) + (full ? " to /dev/full" : " to a file"));
            std::string out = full ? "/dev/full" : dir.file(std::string(tool) + ".txt");
            Process p(tool, {"/bin/sh", "-c", "exec \"$0\" -h > \"$1\"", program(tool), out});
            p.start();
            int st = p.wait(milliseconds(20000));
            ASSERT_TRUE(WIFEXITED(st)) << p.log();
            EXPECT_EQ(WEXITSTATUS(st), full ? 1 : 0) << p.log();
            EXPECT_EQ(p.log().find(std::string(tool) + ": the output could not be written: No space left on device") !=
                          std::string::npos,
                      full)
                << p.log();
            if (!full)
                EXPECT_EQ(readFile(out).rfind(std::string("usage: ") + tool, 0), 0u) << readFile(out);
        }
}

// Started without ZORVAN_BASE, the server takes its service groups and
// object folders from the tree it runs from and serves; a copy that lies
// in no installation says what to set, and fails.
TEST(BrokdBase, WithoutZorvanBaseTheServersOwnTreeServes)
{
    Rig rig("s3");
    ASSERT_TRUE(rig.startRegistry());
    ASSERT_TRUE(rig.startSim());
    auto server = [&](const std::string &brokd, const std::map<std::string, std::string> &more) {
        Process::Options o;
        o.env = registryEnv(rig.reg.port);
        o.env["HOME"] = rig.dir.path();
        o.env.insert(more.begin(), more.end());
        o.unsetEnv.push_back("ZORVAN_BASE");
        return std::make_unique<Process>(
            "brokd",
            std::vector<std::string>{brokd, "-p", std::to_string(rig.udp), "-n", rig.name, "-c",
                                     targetImage(), "-Bt", "1", "-Br", "2", "localhost"},
            o);
    };
    auto own = server(program("brokd"), {});
    own->start();
    EXPECT_TRUE(rig.waitRegistered(true)) << own->log();
    Tool t;
    EXPECT_TRUE(t.attach(rig.fullName(), "nobase")) << own->log();
    own->stop();

    // <dir>/a/b/brokd: no host/resource two folders up.
    TempDir lone;
    std::string copy = lone.file("a/b/brokd");
    ASSERT_EQ(system(("mkdir -p " + lone.file("a/b") + " && cp " + program("brokd") + " " + copy).c_str()), 0);
    std::string lib = buildBase() + "/host/lib";
    auto stray = server(copy, {{"LD_LIBRARY_PATH", lib}, {"ZORVAN_PLUGIN_PATH", lib}});
    stray->start();
    int st = stray->wait(milliseconds(20000));
    ASSERT_NE(st, -1) << stray->log();
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << stray->log();
    EXPECT_NE(stray->log().find("ZORVAN_BASE is not set and this brokd lies in no installation: set "
                                "ZORVAN_BASE to the folder that holds host/bin and host/resource."),
              std::string::npos)
        << stray->log();
}

// A core file that cannot be read ends the server once the target
// answers: the reason in the log, status 1, and no entry left behind.
TEST(BrokdCore, MissingCoreFileFailsTheStart)
{
    Rig rig("s2");
    ASSERT_TRUE(rig.startRegistry());
    ASSERT_TRUE(rig.startSim());
    std::string missing = rig.dir.file("no-such-core.elf");
    auto server = rig.makeServer({"-c", missing});
    server->start();
    int st = server->wait(milliseconds(20000));
    ASSERT_NE(st, -1) << server->log();
    EXPECT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 1) << server->log();
    EXPECT_NE(server->log().find("Couldn't open " + missing + ": status = 0x2 (No such file or directory)\n"),
              std::string::npos)
        << server->log();
    EXPECT_NE(server->log().find("Error during target server core initialization"), std::string::npos);
    EXPECT_TRUE(rig.waitRegistered(false));
}

// The rig's simulator with only `extra` beside its port (no image unless
// `extra` names one).
bool startSimWith(Rig &rig, std::vector<std::string> extra)
{
    std::vector<std::string> argv = {program("tgtsim"), "-p", std::to_string(rig.udp)};
    argv.insert(argv.end(), extra.begin(), extra.end());
    rig.sim = std::make_unique<Process>("tgtsim", argv);
    rig.sim->start();
    bool ready = rig.sim->waitForLine("tgtsim ready", milliseconds(20000));
    EXPECT_TRUE(ready) << rig.sim->log();
    return ready;
}

// A server started without -c on the rig's simulator: it takes its core
// file from the simulator's boot line.
std::unique_ptr<Process> startServerWithoutCore(Rig &rig)
{
    Process::Options o;
    o.env = registryEnv(rig.reg.port);
    o.env["HOME"] = rig.dir.path();
    o.env["ZORVAN_BASE"] = buildBase();
    auto server = std::make_unique<Process>(
        "brokd",
        std::vector<std::string>{program("brokd"), "-p", std::to_string(rig.udp), "-n", rig.name, "-Bt", "1",
                                 "-Br", "2", "localhost"},
        o);
    server->start();
    return server;
}

// Without -c the server reads the core file the target's boot line names:
// the simulator names the image it runs, by its full path, so the server
// comes up with the image's symbols; a simulator without an image names no
// file, and the server serves without a core.
TEST(BrokdCore, WithoutCoreFileTheBootedImageServes)
{
    for (bool image : {true, false}) {
        Rig rig(image ? "boot1" : "boot2");
        ASSERT_TRUE(rig.startRegistry());
        if (image) {
            ASSERT_TRUE(rig.startSim());
        } else {
            ASSERT_TRUE(startSimWith(rig, {}));
        }
        std::unique_ptr<Process> started = startServerWithoutCore(rig);
        Process &server = *started;
        ASSERT_TRUE(rig.waitRegistered(true)) << server.log();
        Tool t;
        ASSERT_TRUE(t.attach(rig.fullName(), "boot")) << server.log();
        ZPX_MSG_TOOL_ID in{};
        ZPX_MSG_TS_INFO info{};
        ASSERT_EQ(t.call(ZPX_TS_INFO_GET, in, info), 0u) << server.log();
        char *full = realpath(targetImage().c_str(), nullptr);
        ASSERT_NE(full, nullptr);
        EXPECT_EQ(std::string(info.tgtInfo.rtInfo.bootline), image ? std::string("sim(0,0)host:") + full
                                                                    : std::string("sim(0,0)host:"));
        free(full);
        t.release(ZPX_TS_INFO_GET, info);
        ZPX_MSG_SYMBOL_DESC sin{}, sout{};
        sin.symbol.name = const_cast<char *>("add3");
        sin.symbol.exactName = 1;
        uint32_t e = t.call(ZPX_SYM_FIND, sin, sout);
        if (e == 0) {
            EXPECT_EQ(sout.symbol.value, symbol("add3"));
            t.release(ZPX_SYM_FIND, sout);
        }
        EXPECT_EQ(e == 0, image) << "add3 known only from the image";
        EXPECT_TRUE(server.running()) << server.log();
        EXPECT_EQ(server.log().find("Couldn't open"), std::string::npos) << server.log();
    }
}

// An image whose path holds blanks and letters of several bytes is named
// whole by the boot line, and the server started without -c reads it.
TEST(BrokdCore, BootedImageWithBlanksInItsPathServes)
{
    Rig rig("bootsp");
    ASSERT_TRUE(rig.startRegistry());
    ASSERT_EQ(system(("mkdir -p '" + rig.dir.file("my images") + "'").c_str()), 0);
    std::string image = rig.dir.file("my images/d\u00e9mo core.elf");
    ASSERT_EQ(system(("cp " + targetImage() + " '" + image + "'").c_str()), 0);
    ASSERT_TRUE(startSimWith(rig, {"-c", image}));
    std::unique_ptr<Process> started = startServerWithoutCore(rig);
    Process &server = *started;
    ASSERT_TRUE(rig.waitRegistered(true)) << server.log();
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "boot")) << server.log();
    ZPX_MSG_SYMBOL_DESC sin{}, sout{};
    sin.symbol.name = const_cast<char *>("add3");
    sin.symbol.exactName = 1;
    ASSERT_EQ(t.call(ZPX_SYM_FIND, sin, sout), 0u) << server.log();
    EXPECT_EQ(sout.symbol.value, symbol("add3"));
    t.release(ZPX_SYM_FIND, sout);
    EXPECT_EQ(server.log().find("Couldn't open"), std::string::npos) << server.log();
}

TEST_F(Server, SecondServerWithTheSameNameIsRefused)
{
    ASSERT_TRUE(rig.up());
    auto second = rig.makeServer();
    second->start();
    int st = second->wait(milliseconds(20000));
    ASSERT_NE(st, -1);
    EXPECT_EQ(WEXITSTATUS(st), 1);
    EXPECT_NE(second->log().find("Target Server name (" + rig.fullName() + ") already in use"),
              std::string::npos);
    EXPECT_TRUE(rig.server->running());
}

// A server killed outright never unregisters. Whoever next looks it up by
// name, or lists the servers, finds its port refusing: nobody is handed the
// dead server's address, its entry goes, and a new server of that name
// registers and serves at once.
TEST_F(Server, KilledServerIsDroppedWhenLookedUpOrListed)
{
    ASSERT_TRUE(rig.up());
    for (bool listed : {false, true}) {
        SCOPED_TRACE(listed ? "listed" : "looked up");
        rig.server->stop(SIGKILL);
        HZPX h = nullptr;
        ASSERT_EQ(zpxInitialize(&h), 0);
        if (listed) {
            ZPX_SVR_DESC *d = zpxInfoQ(h, ("^" + rig.name + "@").c_str(), "^brokd$", nullptr);
            EXPECT_EQ(d, nullptr) << "listed: " << d->dornKey;
            EXPECT_EQ(zpxErrGet(h), uint32_t(ZPX_ERR_REGISTRY_NAME_NOT_FOUND));
            if (d)
                zpxResultFree(h, d);
        } else {
            ZPX_SVR_DESC *d = zpxInfoGet(h, rig.fullName().c_str());
            EXPECT_EQ(d, nullptr) << "handed out: " << d->dornKey;
            EXPECT_EQ(zpxErrGet(h), uint32_t(ZPX_ERR_SVR_IS_DEAD));
            if (d)
                zpxResultFree(h, d);
        }
        // The entry is gone, not only hidden.
        EXPECT_EQ(zpxInfoGet(h, rig.fullName().c_str()), nullptr);
        EXPECT_EQ(zpxErrGet(h), uint32_t(ZPX_ERR_REGISTRY_NAME_NOT_FOUND));
        zpxTerminate(h);
        ASSERT_TRUE(rig.startServer()) << rig.server->log();
        Tool t;
        EXPECT_TRUE(t.attach(rig.fullName(), "after")) << rig.server->log();
    }
}


// Starts a server with `extra` that must end at start with a non-zero
// status and leave the registry; answers its log.
std::string startThatFails(Rig &rig, const std::vector<std::string> &extra)
{
    auto p = rig.makeServer(extra);
    p->start();
    int st = p->wait(milliseconds(20000));
    EXPECT_NE(st, -1) << extra.back() << ": still running";
    EXPECT_TRUE(st != -1 && WIFEXITED(st) && WEXITSTATUS(st) != 0) << extra.back() << ": status " << st;
    EXPECT_TRUE(rig.waitRegistered(false)) << "the server that stopped is still listed";
    return p->log();
}

// The request log (-Wd) and the back end's log (-Bd) alike: the back-end
// log used to draw a warning only, and the server ran on without it.
TEST_F(Server, LogThatCannotBeWrittenEndsTheStartAndSaysWhy)
{
    ASSERT_TRUE(rig.startRegistry());
    ASSERT_TRUE(rig.startSim());
    ASSERT_EQ(symlink(rig.dir.file("elsewhere").c_str(), rig.dir.file("link.log").c_str()), 0);
    const struct {
        std::string option, says;
    } logs[] = {
        {"-Wd", "Can't create the log file "},
        {"-Bd", "Cannot open backend log "},
    };
    const struct {
        std::string file, reason;
    } cases[] = {
        {rig.dir.file("no/such/dir/requests.log"), strerror(ENOENT)},
        {rig.dir.path(), strerror(EISDIR)},
        {rig.dir.file("link.log"), strerror(ELOOP)},   // never through a link
    };
    for (const auto &l : logs)
        for (const auto &c : cases) {
            SCOPED_TRACE(l.option + " " + c.file);
            std::string log = startThatFails(rig, {l.option, c.file});
            EXPECT_NE(log.find(l.says + c.file + ": " + c.reason), std::string::npos) << log;
            // The server ends: it must not say that it goes on without the log.
            EXPECT_EQ(log.find("Continue without logging"), std::string::npos) << log;
        }
    EXPECT_NE(access(rig.dir.file("elsewhere").c_str(), F_OK), 0) << "a log written through the link";
}

// A log that opens but refuses its lines (/dev/full, as a full disk): the
// first failed write is told on standard error, with the file and the
// reason, once, and the server serves on. Both logs used to lose every
// line without a word.
TEST_F(Server, LogWritesThatFailAreToldOnce)
{
    ASSERT_TRUE(rig.startRegistry());
    ASSERT_TRUE(rig.startSim());
    const std::string reason = strerror(ENOSPC);
    const struct {
        std::string option, says;
    } logs[] = {
        {"-Wd", "Can't write the log file /dev/full: " + reason},
        {"-Bd", "Cannot write backend log /dev/full: " + reason},
    };
    for (const auto &l : logs) {
        SCOPED_TRACE(l.option);
        ASSERT_TRUE(rig.startServer({l.option, "/dev/full"})) << rig.server->log();
        {
            Tool t;
            ASSERT_TRUE(t.attach(rig.fullName(), "full"));
            std::string got;
            for (int i = 0; i < 5; i++)
                ASSERT_EQ(t.read(symbol("counter"), 4, got), 0u);
            EXPECT_TRUE(rig.server->waitForLine(l.says, milliseconds(20000)));
        }
        rig.server->signal(SIGTERM);
        ASSERT_NE(rig.server->wait(milliseconds(15000)), -1);
        std::string log = rig.server->log();
        size_t first = log.find(l.says);
        ASSERT_NE(first, std::string::npos) << log;
        EXPECT_EQ(log.find(l.says, first + 1), std::string::npos) << "told more than once:\n" << log;
        ASSERT_TRUE(rig.waitRegistered(false));
    }
}

// So does a file system root that cannot be served: the server used to run
// on without it, and target code learnt of it only when its opens failed.
TEST_F(Server, FileSystemRootThatCannotBeUsedEndsTheStartAndSaysWhy)
{
    ASSERT_TRUE(rig.startRegistry());
    ASSERT_TRUE(rig.startSim());
    std::string file = rig.dir.write("plain", "x");
    const struct {
        std::string root, reason;
    } cases[] = {
        {rig.dir.file("no/such/root"), strerror(ENOENT)},
        {file, strerror(ENOTDIR)},
    };
    for (const auto &c : cases) {
        std::string log = startThatFails(rig, {"-R", c.root});
        EXPECT_NE(log.find("Target Server file system root " + c.root + " not usable: " + c.reason),
                  std::string::npos)
            << log;
    }
}

TEST_F(Server, CoreFileNamesExpandAndBadOnesEndTheServer)
{
    ASSERT_TRUE(rig.startRegistry());
    ASSERT_TRUE(rig.startSim());
    // "~/" is the home directory of the server's user.
    ASSERT_EQ(system(("cp " + targetImage() + " " + rig.dir.file("home.elf")).c_str()), 0);
    auto argsWithCore = [&](const std::string &core) {
        std::vector<std::string> a = {program("brokd"), "-p", std::to_string(rig.udp), "-n",
                                      rig.name, "-c", core, "localhost"};
        Process::Options o;
        o.env = registryEnv(rig.reg.port);
        o.env["HOME"] = rig.dir.path();
        o.env["ZORVAN_BASE"] = buildBase();
        return std::make_unique<Process>("brokd", a, o);
    };
    {
        auto p = argsWithCore("~/home.elf");
        p->start();
        EXPECT_TRUE(rig.waitRegistered(true));
        Tool t;
        ASSERT_TRUE(t.attach(rig.fullName(), "core"));
        // The event a tool adds for the symbol synchronisation is reported
        // in the server's log.
        ZPX_MSG_EVENT_DESC ev{};
        ev.eventDesc.event = const_cast<char *>("SYNC_DONE t SYM_ADDED myRoutine 0");
        ZPX_MSG_RESULT r{};
        ASSERT_EQ(t.call(103, ev, r), 0u);
        EXPECT_TRUE(p->waitForLine("    Added myRoutine              to target............done"));
        p->stop();
    }
    EXPECT_TRUE(rig.waitRegistered(false));
    {
        auto p = argsWithCore("~nosuchuser/image.elf");
        p->start();
        int st = p->wait(milliseconds(20000));
        ASSERT_NE(st, -1);
        EXPECT_NE(p->log().find("Unknown user 'nosuchuser' in corefile name"), std::string::npos)
            << p->log();
        EXPECT_NE(p->log().find("Error during target server core initialization"),
                  std::string::npos);
    }
}


TEST_F(Server, ForeignUsersAreRefusedByTheUsersListAndTheLock)
{
    std::string users = rig.dir.write("users", "root\n4243\n");
    ASSERT_TRUE(rig.up({"-u", users}));
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "owner"));
    std::string key = zpxServerKeyGet(t.h);

    ForeignClient stranger(key, 4242), friendly(key, 4243);
    ASSERT_NE(stranger.clnt, nullptr);
    // Attach, detach and information pass for anyone; the rest is refused.
    ZPX_MSG_TOOL_DESC ad{}, aout{};
    ad.toolDesc.toolName = const_cast<char *>("intruder");
    EXPECT_EQ(stranger.call(ZPX_TOOL_ATTACH, ad, aout), 0u);
    stranger.release(ZPX_TOOL_ATTACH, aout);
    EXPECT_EQ(stranger.lockMsg(), "unauthorized");
    EXPECT_EQ(stranger.readCounter(), 0x10015u);
    EXPECT_EQ(friendly.readCounter(), 0u);
    EXPECT_EQ(friendly.lockMsg(), "unreserved");

    // A listed user takes the lock for 3 seconds: others are refused (root
    // passes any lock), the holder is told "reserved", others "locked".
    ZPX_MSG_TS_LOCK lk{};
    lk.lockType = 3;
    ZPX_MSG_RESULT r{};
    ASSERT_EQ(friendly.call(ZPX_TS_LOCK, lk, r), 0u);
    EXPECT_EQ(friendly.lockMsg(), "reserved");
    std::string rootMsg;
    {
        ZPX_MSG_TOOL_ID in{};
        ZPX_MSG_TS_INFO out{};
        ASSERT_EQ(t.call(ZPX_TS_INFO_GET, in, out), 0u);
        rootMsg = out.lockMsg;
        t.release(ZPX_TS_INFO_GET, out);
    }
    EXPECT_EQ(rootMsg, "locked");
    std::string got;
    EXPECT_EQ(t.read(symbol("counter"), 4, got), 0u);
    // The refusals were logged with the stranger's uid.
    EXPECT_NE(rig.server->log().find("Target Server access attempt by unknown user (uid = 4242)"),
              std::string::npos);
    // The timed lock lapses by itself.
    std::this_thread::sleep_for(milliseconds(3500));
    EXPECT_EQ(friendly.lockMsg(), "unreserved");
}

// The request log, with the times, thread numbers and host pointers that
// change from run to run replaced by fixed words.

TEST_F(Server, LockAndReadWriteRootReserveTheServerForItsCreator)
{
    TempDir root;
    for (std::vector<std::string> opts :
         {std::vector<std::string>{"-L"}, std::vector<std::string>{"-RW", "-R", root.path()}}) {
        Rig r("lk");
        ASSERT_TRUE(r.up(opts));
        Tool t;
        ASSERT_TRUE(t.attach(r.fullName(), "creator"));
        ForeignClient other(zpxServerKeyGet(t.h), 4242);
        EXPECT_EQ(other.readCounter(), 0x10015u) << opts[0];
        EXPECT_EQ(other.lockMsg(), "locked") << opts[0];
        std::string got;
        EXPECT_EQ(t.read(symbol("counter"), 4, got), 0u) << opts[0];
    }
}


TEST_F(Server, RestartRegistersAgainAndServes)
{
    ASSERT_TRUE(rig.up());
    {
        Tool t;
        ASSERT_TRUE(t.attach(rig.fullName(), "restarter"));
        ZPX_MSG_KILL_DESC k{};
        k.request = ZPX_OBJ_KILL_RESTART;
        ZPX_MSG_RESULT r{};
        EXPECT_EQ(t.call(120, k, r), 0u);
    }
    ASSERT_TRUE(rig.server->waitForLine("restarting", milliseconds(15000)));
    Tool t;
    bool ok = false;
    for (int i = 0; i < 100 && !ok; i++) {
        ok = rig.waitRegistered(true, 1000) && t.attach(rig.fullName(), "again");
        if (!ok)
            std::this_thread::sleep_for(milliseconds(200));
    }
    ASSERT_TRUE(ok);
    std::string got;
    EXPECT_EQ(t.read(symbol("counter"), 4, got), 0u);
    EXPECT_EQ(be32(got), 5u);
    EXPECT_TRUE(rig.server->running());
}


TEST_F(Server, TargetResetRestartsTheServer)
{
    ASSERT_TRUE(rig.up());
    // The watcher hears of the reset on its notification socket: the
    // queues go with the restart.
    Tool watcher;
    ASSERT_TRUE(watcher.attach(rig.fullName(), "watcher"));
    watcher.drain();
    NotifyListener n;
    ASSERT_TRUE(n.enable(watcher));
    {
        Tool t;
        ASSERT_TRUE(t.attach(rig.fullName(), "resetter"));
        ZPX_MSG_TOOL_ID in{};
        ZPX_MSG_RESULT r{};
        EXPECT_EQ(t.call(ZPX_TARGET_RESET, in, r), 0u);
    }
    std::string text = n.readUntil("ZPX_EVENT_TGT_RESET\n");
    EXPECT_NE(text.find("ZPX_EVENT_TGT_RESET\n"), std::string::npos) << text;
    EXPECT_TRUE(rig.server->waitForLine("Target reboot in progress", milliseconds(10000)));
    EXPECT_TRUE(rig.server->waitForLine("restarting", milliseconds(10000)));
    Tool again;
    bool ok = false;
    for (int i = 0; i < 100 && !ok; i++) {
        ok = rig.waitRegistered(true, 1000) && again.attach(rig.fullName(), "after");
        if (!ok)
            std::this_thread::sleep_for(milliseconds(200));
    }
    EXPECT_TRUE(ok);
}


TEST_F(Server, AttachesWhenTheTargetComesLateAndSurvivesItsLoss)
{
    ASSERT_TRUE(rig.startRegistry());
    ASSERT_TRUE(rig.startServer());
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "early"));
    std::string got;
    EXPECT_EQ(t.read(0x100000, 4, got), 0x10001u);
    ZPX_MSG_TOOL_ID in{};
    ZPX_MSG_TS_INFO info{};
    EXPECT_EQ(t.call(ZPX_TS_INFO_GET, in, info), 0x10001u);
    t.release(ZPX_TS_INFO_GET, info);
    ZPX_MSG_RESULT ar{};
    EXPECT_EQ(t.call(ZPX_TARGET_ATTACH, in, ar), 0x10001u);

    // The server said that the target does not answer and that it goes on
    // trying: otherwise a wrong port looks like a server that works.
    EXPECT_TRUE(rig.server->waitForLine("Target localhost does not answer (ZPX_ERR_AGENT_"))
        << rig.server->log();
    EXPECT_NE(rig.server->log().find("): attaching again every 2 seconds"), std::string::npos)
        << rig.server->log();

    // A tool's attach request, or the retry thread within a few of its
    // 2-second rounds, attaches once the target answers, and says so.
    ASSERT_TRUE(rig.startSim());
    EXPECT_EQ(t.call(ZPX_TARGET_ATTACH, in, ar), 0u);
    uint32_t e = 1;
    for (int i = 0; i < 100 && e; i++) {
        e = t.read(symbol("counter"), 4, got);
        if (e)
            std::this_thread::sleep_for(milliseconds(100));
    }
    ASSERT_EQ(e, 0u);
    EXPECT_EQ(be32(got), 5u);
    EXPECT_TRUE(rig.server->waitForLine("Attached to target localhost", milliseconds(20000)))
        << rig.server->log();

    // The target goes away: requests fail with the link code (or as not
    // attached, once the server has found the link broken by itself), the
    // server stays up; the target comes back on its port and is served
    // again.
    rig.sim->stop();
    e = t.read(symbol("counter"), 4, got);
    EXPECT_TRUE(e == 0x100deu || e == ZPX_ERR_SVR_TARGET_NOT_ATTACHED) << std::hex << e;
    EXPECT_TRUE(rig.server->running());
    ASSERT_TRUE(rig.startSim());
    e = 1;
    for (int i = 0; i < 100 && e; i++) {
        e = t.read(symbol("counter"), 4, got);
        if (e)
            std::this_thread::sleep_for(milliseconds(100));
    }
    EXPECT_EQ(e, 0u);
    // The server connected to it again and told the tools.
    EXPECT_NE(t.waitEvent("TARGET_LINK_UP"), "");
}


TEST_F(Server, SymbolSynchronisationStartsOnTheTarget)
{
    // A tool attached before the target is: it hears what the target
    // initialisation starts.
    ASSERT_TRUE(rig.startRegistry());
    ASSERT_TRUE(rig.startServer({"-s"}));
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "sync"));
    t.drain();
    ASSERT_TRUE(rig.startSim());
    std::string got;
    uint32_t e = 1;
    for (int i = 0; i < 200 && e; i++) {
        e = t.read(symbol("counter"), 4, got);
        if (e)
            std::this_thread::sleep_for(milliseconds(100));
    }
    ASSERT_EQ(e, 0u);
    std::string line = t.waitEvent("SYNC_START", 20000);
    // The target got the server's full name from target memory.
    EXPECT_NE(line.find("SYNC_START " + rig.fullName()), std::string::npos) << line;
}


}  // namespace
