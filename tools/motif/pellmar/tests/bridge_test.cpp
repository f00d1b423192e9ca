// The debugger bridge between gdb and a target server: gdb-multiarch
// debugs a task of the simulated target through pellmar-bridge.tcl, as
// pellmar's "pellmar-target" command runs it. Writes of memory and
// registers reach the target (read back through the server and after gdb
// has forgotten what it cached), and a write the target refuses is an
// error in gdb, never a silent no-op.
#include "celvane/brokdTest.h"

#include <regex>

using namespace brokdtest;

namespace {

struct GdbRun {
    int status = -1;
    std::string out;
};

// gdb's commands for a task created at `entry` (an address, then the
// task's argument words) and attached through the bridge, each command
// after a marker line; `first` runs before the attach.
std::string bridgeScript(const std::string &server, const std::string &entry, const std::vector<std::string> &commands,
                         const std::string &first = "")
{
    std::string script = "set pagination off\nset confirm off\nset architecture powerpc:common\n" + first +
                         "target remote | " + program("zpxtcl") + " " + buildBase() +
                         "/host/resource/gdb/pellmar-bridge.tcl " + server + " " + entry + "\n";
    for (const std::string &c : commands)
        script += "echo <<" + c + ">>\\n\n" + c + "\n";
    return script;
}

// gdb-multiarch in batch mode on the image, attached through the bridge
// to a task created at `entry`, running `commands` one after another.
GdbRun gdbThroughBridge(TempDir &dir, const std::string &server, const std::string &entry,
                        const std::vector<std::string> &commands, const std::map<std::string, std::string> &env)
{
    std::string cmds = dir.write("gdb.cmds", bridgeScript(server, entry, commands) + "kill\n");
    std::string envs;
    for (const auto &[k, v] : env)
        envs += k + "='" + v + "' ";
    std::string out = dir.file("gdb.out");
    GdbRun r;
    int st = system(("env " + envs + "timeout 120 gdb-multiarch -nx -q -batch -x " + cmds + " " + targetImage() +
                     " > " + out + " 2>&1 < /dev/null").c_str());
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.out = readFile(out);
    return r;
}

// What gdb printed after the command's marker, up to the next marker.
std::string after(const std::string &out, const std::string &command)
{
    std::string mark = "<<" + command + ">>\n";
    size_t at = out.find(mark);
    if (at == std::string::npos)
        return "(not run)";
    at += mark.size();
    size_t end = out.find("<<", at);
    return out.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

uint32_t symbolValue(TempDir &dir, const std::string &name)
{
    std::string list = dir.file("nm.txt");
    if (system(("powerpc-linux-gnu-nm " + targetImage() + " > " + list).c_str()) != 0)
        return 0;
    std::smatch m;
    std::string text = readFile(list);
    if (!std::regex_search(text, m, std::regex("([0-9a-f]+) [A-Za-z] " + name + "\n")))
        return 0;
    return (uint32_t)std::stoul(m[1], nullptr, 16);
}

TEST(PellmarBridge, MemoryAndRegisterWritesReachTheTargetOrFailInGdb)
{
    Rig rig("bridge");
    ASSERT_TRUE(rig.up());
    uint32_t counter = symbolValue(rig.dir, "counter");
    uint32_t add3 = symbolValue(rig.dir, "add3");
    ASSERT_NE(counter, 0u);
    ASSERT_NE(add3, 0u);
    char entry[16];
    snprintf(entry, sizeof entry, "%#x", add3);
    GdbRun g = gdbThroughBridge(rig.dir, rig.fullName(), entry,
                                {
                                    "print *(int *)&counter",
                                    "set var *(int *)&counter = 77",
                                    "print *(int *)&counter",
                                    "set $r3 = 1234",
                                    "set $r5 = 0x5a5a",
                                    "maintenance flush register-cache",
                                    "print $r3",
                                    "print $r5",
                                    // the same through the packets gdb falls back on:
                                    // M for memory, G for all registers
                                    "set remote X-packet off",
                                    "set remote set-register-packet off",
                                    "set var *(short *)&counter = 4242",
                                    "set $r6 = 99",
                                    "maintenance flush register-cache",
                                    "print $r6",
                                    "print $r3",
                                    "set {int}0xf0000000 = 3",
                                },
                                registryEnv(rig.reg.port));
    EXPECT_NE(after(g.out, "print *(int *)&counter").find("= 5\n"), std::string::npos) << g.out;
    EXPECT_EQ(after(g.out, "set var *(int *)&counter = 77"), "") << g.out;
    // printed once more after the write: the marker of the second print
    size_t second = g.out.rfind("<<print *(int *)&counter>>\n");
    ASSERT_NE(second, std::string::npos) << g.out;
    EXPECT_NE(g.out.find("= 77\n", second), std::string::npos) << g.out;
    EXPECT_NE(after(g.out, "print $r3").find("= 1234\n"), std::string::npos) << g.out;
    EXPECT_NE(after(g.out, "print $r6").find("= 99\n"), std::string::npos) << g.out;
    EXPECT_EQ(g.out.find("= 1234\n", g.out.find("<<print $r6>>")) == std::string::npos, false)
        << "r3 kept its value through the write of all registers\n" << g.out;
    EXPECT_NE(after(g.out, "print $r5").find("= 23130\n"), std::string::npos) << g.out;
    EXPECT_NE(after(g.out, "set {int}0xf0000000 = 3").find("Cannot access memory at address 0xf0000000"),
              std::string::npos)
        << g.out;

    // The target's own memory holds what gdb wrote.
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "reader"));
    std::string b;
    ASSERT_EQ(t.read(counter, 4, b), 0u);
    ASSERT_EQ(b.size(), 4u);
    // 77, then its upper half overwritten with 4242 (the target is big-endian)
    EXPECT_EQ(((uint8_t)b[0] << 24 | (uint8_t)b[1] << 16 | (uint8_t)b[2] << 8 | (uint8_t)b[3]), (4242 << 16) | 77);
}

// A task that runs to its end ends gdb's program with the routine's result
// as its exit status, at once; the bridge stays to answer what gdb asks of
// the ended program.
TEST(PellmarBridge, ATaskThatReturnsEndsTheProgramWithItsResult)
{
    Rig rig("bridgeend");
    ASSERT_TRUE(rig.up());
    uint32_t add3 = symbolValue(rig.dir, "add3");
    ASSERT_NE(add3, 0u);
    char entry[48];
    snprintf(entry, sizeof entry, "%#x 1 2 40", add3);
    auto t0 = std::chrono::steady_clock::now();
    GdbRun g = gdbThroughBridge(rig.dir, rig.fullName(), entry, {"continue", "print $_exitcode", "info registers"},
                                registryEnv(rig.reg.port));
    EXPECT_NE(after(g.out, "continue").find("exited with code 053]"), std::string::npos) << g.out;   // 43, octal
    EXPECT_NE(after(g.out, "print $_exitcode").find("= 43\n"), std::string::npos) << g.out;
    EXPECT_NE(after(g.out, "info registers").find("The program has no registers now."), std::string::npos) << g.out;
    EXPECT_EQ(g.out.find("while executing"), std::string::npos) << "the bridge failed\n" << g.out;
    // the end is told when it comes, not after a time-out of the bridge's
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20)) << g.out;
}

// A task that runs on stops when gdb is interrupted (Ctrl+C in pellmar's
// terminal pane), wherever it is, and goes on from there when continued.
TEST(PellmarBridge, ARunningTaskStopsAtAnInterruptAndGoesOn)
{
    Rig rig("bridgeint");
    ASSERT_TRUE(rig.up());
    uint32_t spin = symbolValue(rig.dir, "spin");
    uint32_t spinEnd = symbolValue(rig.dir, "syncSymStart");   // the routine after it
    ASSERT_NE(spin, 0u);
    ASSERT_GT(spinEnd, spin);
    char entry[16];
    snprintf(entry, sizeof entry, "%#x", spin);
    // the task loops until flag is cleared
    std::string cmds = rig.dir.write(
        "gdb.cmds", bridgeScript(rig.fullName(), entry,
                                 {"continue", "print/x $pc", "set var *(int *)&flag = 0", "continue"},
                                 "set debug remote 1\n"));
    Process::Options o;
    o.env = registryEnv(rig.reg.port);
    // found on PATH, as the system() of the other tests finds it
    Process gdb("gdb", {"/bin/sh", "-c", "exec gdb-multiarch \"$@\"", "gdb", "-nx", "-q", "-batch", "-x", cmds,
                        targetImage()},
                o);
    gdb.start();
    // gdb waits for the running task once it has sent the continue packet
    ASSERT_TRUE(gdb.waitForLine("Sending packet: $c#63", milliseconds(30000))) << gdb.log();
    gdb.signal(SIGINT);
    ASSERT_TRUE(gdb.waitForLine("Program received signal SIGINT", milliseconds(15000))) << gdb.log();
    EXPECT_EQ(gdb.wait(milliseconds(30000)), 0) << gdb.log();
    std::string out = gdb.log();
    std::smatch m;
    std::string pc = after(out, "print/x $pc");
    ASSERT_TRUE(std::regex_search(pc, m, std::regex("= 0x([0-9a-f]+)"))) << out;
    uint32_t at = (uint32_t)std::stoul(m[1], nullptr, 16);
    EXPECT_GE(at, spin) << out;
    EXPECT_LT(at, spinEnd) << "stopped outside the loop\n" << out;
    // resumed from the interrupt, the loop sees the flag cleared and returns
    size_t second = out.rfind("<<continue>>");
    EXPECT_NE(out.find("exited", second), std::string::npos) << out;
}

}  // namespace
