// Window tests of the thin tools against a registry, the simulator and
// target servers of their own: browser attaches by server name and shows
// tasks and modules, launch lists the running servers and makes one icon
// per name, dialog builds what its options and resource key describe.
#include "celvane/brokdTest.h"
#include "celvane/indicator.h"
#include "celvane/mwm.h"
#include "motiftool.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sstream>
#include <tuple>
#include <unistd.h>
// Xlib's names last: its macros would rewrite the test kit's.
#include "celvane/xwatch.h"

using namespace motiftest;

namespace {

// Runs a tool that is expected to end by itself; answers its exit code.
int runToEnd(ToolRun &t)
{
    t.p->closeStdin();
    return exitCode(t.p->wait(milliseconds(20000)));
}

bool contains(const std::string &log, const std::string &text) { return log.find(text) != std::string::npos; }

}  // namespace

TEST(Browser, AttachTasksObjectsAndFailures)
{
    brokdtest::Rig rig("kb");
    ASSERT_TRUE(rig.up());
    auto env = wiretest::registryEnv(rig.reg.port);
    // No server, or a word past it (one window browses one server): the usage.
    for (auto args : std::vector<std::vector<std::string>> {{}, {rig.fullName(), "extra"}}) {
        ToolRun t(celvane::test::buildPath("host/bin/browser"), args, env, "", false);
        EXPECT_EQ(runToEnd(t), 1) << t.p->log();
        EXPECT_TRUE(contains(t.p->log(), "usage: browser [options] target-server-name.")) << t.p->log();
        EXPECT_EQ(contains(t.p->log(), "browser: unexpected argument \"extra\"\n"), !args.empty()) << t.p->log();
    }
    {
        ToolRun t(celvane::test::buildPath("host/bin/browser"), {"nosuch@nowhere"}, env, "", false);
        EXPECT_EQ(runToEnd(t), 1);
        EXPECT_TRUE(contains(t.p->log(), "Couldn't attach to nosuch@nowhere.\nError: ")) << t.p->log();
        EXPECT_TRUE(contains(t.p->log(), "Browser exiting.\n"));
        // And what to do about it, as the target shell says it.
        EXPECT_TRUE(contains(t.p->log(), "No target server named nosuch@nowhere is registered on ")) << t.p->log();
    }
    {
        auto none = env;
        none["ZORVAN_REGISTRY_PORT"] = std::to_string(celvane::test::freeTcpPort());
        ToolRun t(celvane::test::buildPath("host/bin/browser"), {"demo"}, none, "", false);
        EXPECT_EQ(runToEnd(t), 1);
        EXPECT_TRUE(contains(t.p->log(), "No registry answers on ")) << t.p->log();
        EXPECT_TRUE(contains(t.p->log(), "start zpxregd there, or set ZORVAN_REGISTRY")) << t.p->log();
    }
    {
        // A start-up script whose browserAttach fails ends the tool quietly.
        TempDir own;
        for (auto d : {"host", "host/resource", "host/resource/tcl"})
            mkdir(own.file(d).c_str(), 0700);
        own.write("host/resource/tcl/Browser.tcl", "proc browserAttach {server} {error refused}\n");
        auto e = env;
        e["ZORVAN_BASE"] = own.path();
        ToolRun t(celvane::test::buildPath("host/bin/browser"), {rig.fullName()}, e, "", false);
        EXPECT_EQ(runToEnd(t), 1);
        EXPECT_FALSE(contains(t.p->log(), "refused")) << t.p->log();
        EXPECT_FALSE(contains(t.p->log(), "Couldn't attach")) << t.p->log();
    }
    TempDir dir;
    std::string mod = dir.write("mod.c", "int modValue = 3;\nint modFn(void) { return modValue; }\n");
    ASSERT_EQ(system(("powerpc-linux-gnu-gcc -O1 -ffreestanding -nostdlib -fno-pic -c " + mod +
                      " -o " + dir.file("browsed.o")).c_str()),
              0);
    ToolRun t(celvane::test::buildPath("host/bin/browser"), {rig.fullName()}, env);
    EXPECT_EQ(t.ok("set browserServer"), rig.fullName());
    // A task stopped at an event point in its loop, and a loaded module.
    t.ok("set spin [zpxCommandSend {sym spin}]; zpxEventpointAdd tacc [expr {$spin + 12}] any 0 stop 0 0 0");
    t.ok("zpxContextCreate task tBrowsed 100 FP_TASK 0 0x1000 $spin 0 1");
    t.ok("zpxObjModuleLoad LOAD_ALL_SYMBOLS 0x300000 0x301000 0x302000 " + dir.file("browsed.o"));
    t.ok("browse refresh; hierarchyPrint {Active Tasks}");
    EXPECT_TRUE(t.p->waitForLine("tBrowsed", milliseconds(5000))) << t.p->log();
    EXPECT_TRUE(contains(t.ok("set browserObjects"), "browsed.o"));
    EXPECT_TRUE(contains(t.ok("browse tBrowsed; set browserStatus"), "tBrowsed"));
    // The tool's two commands.
    struct Case {
        std::string script, want;
    } cases[] = {
        {"configStatusSet", "1 Usage: configStatusSet text"},
        {"configStatusSet a b", "1 Usage: configStatusSet text"},
        {"configStatusSet {all well}", "0 "},
        {"scrollBarSet", "1 Usage: scrollBarSet value"},
        {"scrollBarSet x", "1 Usage: scrollBarSet value"},
        {"textWindowSet objects [string repeat line\\n 200]; scrollBarSet 50; set scrBrPos", "0 50"},
    };
    for (auto &c : cases)
        EXPECT_EQ(t.eval(c.script), c.want) << c.script;
    t.shot("browser");
}

TEST(Launch, ServersIconsAndObjects)
{
    brokdtest::Rig one("kl1"), two("kl2");
    ASSERT_TRUE(one.up());
    two.reg.port = one.reg.port;
    ASSERT_TRUE(two.startSim() && two.startServer());
    ToolRun t(celvane::test::buildPath("host/bin/launch"), {}, wiretest::registryEnv(one.reg.port));
    EXPECT_EQ(t.ok("lsort [launchRefresh]"), one.fullName() + " " + two.fullName());
    struct Case {
        std::string script, want;
    } cases[] = {
        {"objectCreate app x y", "1 Usage: objectCreate type name description binding [dragBinding]"},
        {"objectCreate tool x y z", "1 objectCreate: unknown object type (only \"app\" is known)"},
        {"objectCreate app browser:2 {Second browser} {set ::ran 2}", "0 "},
        {"objectCreate app browser:2 {Again} {set ::ran 3}", "0 "},
    };
    for (auto &c : cases)
        EXPECT_EQ(t.eval(c.script), c.want) << c.script;
    t.ok("wsHierarchy");
    t.ok("targetServerSelect " + two.fullName());
    EXPECT_EQ(t.ok("set launchServer"), two.fullName());
    EXPECT_TRUE(t.p->waitForLine("browser:2 [XmForm]"));
    std::string log = t.p->log();
    size_t first = log.find("browser:2 [XmForm]");
    EXPECT_EQ(log.find("browser:2 [XmForm]", first + 1), std::string::npos) << "one icon per name";
    t.shot("launch");
}

TEST(Dialog, ResourceKeyToolBarAndScript)
{
    // A base of its own: defaults of a key, its customization variant and
    // its script.
    TempDir base;
    for (auto d : {"host", "host/resource", "host/resource/app-defaults", "host/resource/tcl"})
        mkdir(base.file(d).c_str(), 0700);
    base.write("host/resource/app-defaults/Probe", "*mainDialog.width: 222\n*mainDialog.height: 50\n");
    base.write("host/resource/app-defaults/ProbeWide", "*mainDialog.width: 444\n*mainDialog.height: 50\n");
    base.write("host/resource/tcl/Probe.tcl", "set probeSourced [wsArgv]\n");
    struct Case {
        std::vector<std::string> args;
        std::string width, parts;
    } cases[] = {
        {{"-resource", "Probe", "-toolbar", "-xrm", "*customization: Wide"}, "444", "toolBar"},
        {{"-resource", "Probe", "-toolbar"}, "222", "toolBar"},
        {{"-resource", "Probe", "-menubar", "-busybox"}, "222", "menuBar busyBox"},
    };
    for (auto &c : cases) {
        ToolRun t(celvane::test::buildPath("host/bin/dialog"), c.args, {{"ZORVAN_BASE", base.path()}});
        EXPECT_EQ(t.ok("info exists probeSourced"), "1");
        EXPECT_EQ(t.ok("lindex [split [wsWindowGeom [wsWindowId]] x] 0"), c.width) << c.args.size();
        t.ok("wsHierarchy");
        EXPECT_TRUE(t.p->waitForLine("mainDialog [XmForm]"));
        std::string log = t.p->log();
        for (std::string part : {"menuBar", "toolBar", "busyBox"})
            EXPECT_EQ(contains(log, " " + part + " ["), contains(c.parts, part)) << part;
    }
    ToolRun none(celvane::test::buildPath("host/bin/dialog"), {"-resource", "Probe"}, {{"ZORVAN_BASE", ""}}, "", false);
    EXPECT_EQ(runToEnd(none), 1);
    EXPECT_TRUE(contains(none.p->log(), "ZORVAN_BASE must be set for this program to operate correctly."));
}

// A mistyped key describes nothing: the dialog says which files it looked
// for instead of showing an empty window without a word, and runs on (a
// script at its prompt may still fill it). No key at all is told the same
// way. A key with only its script gives no such word.
TEST(Dialog, KeyWithoutFilesIsTold)
{
    TempDir base;
    for (auto d : {"host", "host/resource", "host/resource/app-defaults", "host/resource/tcl"})
        mkdir(base.file(d).c_str(), 0700);
    base.write("host/resource/tcl/OnlyScript.tcl", "set onlyScriptSourced 1\n");
    const std::string told = "no dialog is described by the resource key";
    {
        ToolRun t(celvane::test::buildPath("host/bin/dialog"), {"-resource", "Mistyped"},
                  {{"ZORVAN_BASE", base.path()}});
        EXPECT_TRUE(t.p->waitForLine(told + " \"Mistyped\": neither " + base.path() +
                                     "/host/resource/app-defaults/Mistyped nor " + base.path() +
                                     "/host/resource/tcl/Mistyped.tcl can be read"))
            << t.p->log();
        EXPECT_EQ(t.ok("info exists onlyScriptSourced"), "0") << "the dialog runs on";
    }
    {
        ToolRun t(celvane::test::buildPath("host/bin/dialog"), {}, {{"ZORVAN_BASE", base.path()}});
        EXPECT_TRUE(t.p->waitForLine("dialog: no resource key names the dialog: start it as \"dialog -resource "
                                     "key\" (the example: -resource ExampleDialog)"))
            << t.p->log();
        EXPECT_EQ(t.ok("info exists onlyScriptSourced"), "0") << "the dialog runs on";
    }
    ToolRun t(celvane::test::buildPath("host/bin/dialog"), {"-resource", "OnlyScript"},
              {{"ZORVAN_BASE", base.path()}});
    EXPECT_EQ(t.ok("info exists onlyScriptSourced"), "1");
    EXPECT_FALSE(contains(t.p->log(), told)) << t.p->log();
}

// The code view over target code: instructions come from the target
// server's disassembly of the simulator's memory, source lines from the
// debugger reading the cross-compiled program; both agree with the cross
// objdump.
TEST(Pellmar, TargetCodeThroughTheServer)
{
    TempDir dir;
    std::string src = dir.write("tgt.c",
                                "int counter = 5;\n"
                                "volatile int flag = 1;\n"
                                "int add3(int a, int b, int c)\n"
                                "{\n"
                                "\tint s = a + b;\n"
                                "\treturn s + c;\n"
                                "}\n"
                                "int square(int x) { return x * x; }\n"
                                "int spin(void) { int n = 0; while (flag) n++; return n; }\n");
    std::string image = dir.file("tgt.elf");
    ASSERT_EQ(system(("powerpc-linux-gnu-gcc -g -O0 -nostdlib -static -Wl,-Ttext=0x110000 -Wl,-e,add3 -o " +
                      image + " " + src).c_str()),
              0);
    auto objdump = objdumpLines("powerpc-linux-gnu-objdump", image, "tgt.c");
    ASSERT_FALSE(objdump[5].empty());
    // A registry, the simulator and a server of our own over this image.
    brokdtest::Rig rig("kp");
    ASSERT_TRUE(rig.startRegistry());
    rig.sim = std::make_unique<Process>(
        "tgtsim", std::vector<std::string>{program("tgtsim"), "-p", std::to_string(rig.udp), "-c", image});
    rig.sim->start();
    ASSERT_TRUE(rig.sim->waitForLine("tgtsim ready", milliseconds(20000)));
    Process::Options so;
    so.env = wiretest::registryEnv(rig.reg.port);
    so.env["HOME"] = rig.dir.path();
    so.env["ZORVAN_BASE"] = buildBase();
    rig.server = std::make_unique<Process>(
        "brokd", std::vector<std::string>{program("brokd"), "-p", std::to_string(rig.udp), "-n", rig.name, "-c",
                                          image, "-Bt", "1", "-Br", "2", "localhost"},
        so);
    rig.server->start();
    ASSERT_TRUE(rig.waitRegistered(true));

    ToolRun t(celvane::test::buildPath("host/bin/pellmar"), {"-xrm", "*targetServer: " + rig.fullName(), image},
              wiretest::registryEnv(rig.reg.port), dir.path());
    EXPECT_EQ(t.ok("downtcl ping"), "pong\n");
    std::string add3 = t.ok("zpxCommandSend {sym add3}");
    EXPECT_EQ(add3, "0x110000");
    // Mode 2: target memory at an address.
    EXPECT_EQ(t.ok("set srcDisplayMode 2; sourceContextDisplay nil 0 " + add3 + "; sourceContext"),
              "{Target Ram} {address 0x110000}");
    // Each instruction the server lists is one objdump lists, with the same mnemonic.
    std::set<uint64_t> all;
    for (auto &[line, addrs] : objdump)
        all.insert(addrs.begin(), addrs.end());
    std::istringstream rows(t.ok("join [lindex [disassembleRange 0x110000 0x110040] 2] \\n"));
    int n = 0;
    for (std::string row; std::getline(rows, row); n++) {
        uint64_t a = std::stoull(row, nullptr, 16);
        EXPECT_EQ(all.count(a), 1u) << row;
    }
    EXPECT_EQ(n, 16);
    EXPECT_EQ(t.ok("lindex [disassembleRange 0x110000 0x110004] 2 0"), "0x110000 <add3>:\tstwu        r1, 0xffd0(r1)");
    // Mode 1: the source with each line's instructions; the line that
    // computes "s" sits at the instruction objdump lists first for it.
    uint64_t first = *objdump[5].begin();
    char want[64];
    snprintf(want, sizeof want, "address %#llx", (unsigned long long)first);
    EXPECT_EQ(t.ok("set srcDisplayMode 1; sourceContextDisplay " + src + " 5 " + std::to_string(first) +
                   "; lindex [sourceContext] 1"),
              want);
    std::string info = t.ok("downtcl gdbFileLineInfo tgt.c");
    std::regex range(R"(\{(\d+) (0x[0-9a-f]+) (0x[0-9a-f]+)\})");
    int ranges = 0;
    for (std::sregex_iterator it(info.begin(), info.end(), range), end; it != end; ++it, ranges++)
        EXPECT_EQ(objdump[std::stoi((*it)[1])].count(std::stoull((*it)[2], nullptr, 16)), 1u) << (*it)[0];
    EXPECT_GE(ranges, 6);
    // A task of the target under gdb, through the server: it stops at its
    // entry, runs to a break point, steps, shows a variable and registers.
    auto waitHere = [&](int line) {
        std::string r;
        for (int i = 0; i < 200 && (r = t.ok("lindex [markInfo here] 2")) != std::to_string(line); i++)
            std::this_thread::sleep_for(milliseconds(50));
        return r;
    };
    // The task gets its arguments: one a number, one an expression of the
    // program (gdb evaluates it), one in hexadecimal.
    t.ok("set srcDisplayMode 0; ttySend \"pellmar-target " + rig.fullName() + " add3 30 sizeof(counter) 0x100\\n\"");
    EXPECT_EQ(waitHere(4), "4") << t.p->log();
    EXPECT_EQ(t.ok("debugStatusGet"), "Stopped at tgt.c:4 (start)");   // no step was made
    t.ok("ttySend \"break 6\\n\"; ttySend \"continue\\n\"");
    EXPECT_EQ(waitHere(6), "6");
    EXPECT_EQ(t.ok("lindex [markInfo here] 1"), "tgt.c");
    std::string pc = t.ok("lindex [markInfo here] 3");
    EXPECT_TRUE(contains(t.ok("downtcl gdb info registers pc"), pc)) << pc;
    EXPECT_TRUE(contains(t.ok("downtcl gdb print s"), "$1 = 34")) << t.p->log();
    EXPECT_TRUE(contains(t.ok("downtcl gdb print c"), "$2 = 256")) << t.p->log();
    t.ok("ttySend \"step\\n\"");
    EXPECT_EQ(waitHere(7), "7");
    t.shot("pellmar-target");
}

// The browser's server dies and comes back: the window says the server is
// lost and shows none of the old figures, and once a server of that name
// runs again the browser attaches to it and shows its objects.
TEST(Browser, LostServerIsToldAndAttachedAgainWhenBack)
{
    brokdtest::Rig rig("kbl");
    ASSERT_TRUE(rig.up());
    TempDir dir;
    std::string mod = dir.write("mod.c", "int modValue = 3;\n");
    ASSERT_EQ(system(("powerpc-linux-gnu-gcc -O1 -ffreestanding -nostdlib -fno-pic -c " + mod + " -o " +
                      dir.file("again.o")).c_str()),
              0);
    ToolRun t(celvane::test::buildPath("host/bin/browser"), {rig.fullName()}, wiretest::registryEnv(rig.reg.port));
    std::unique_ptr<Mwm> wm;
    if (getenv("CELVANE_TEST_WM") && std::string(getenv("CELVANE_TEST_WM")) == "mwm")
        wm = std::make_unique<Mwm>(t.x.display());
    t.ok("zpxObjModuleLoad LOAD_ALL_SYMBOLS 0x300000 0x301000 0x302000 " + dir.file("again.o") + "; browse refresh");
    EXPECT_TRUE(contains(t.ok("set browserObjects"), "again.o"));
    t.ok("zpxObjModuleUnload [lindex [zpxObjModuleList] end]");
    auto waitStatus = [&](const std::string &part) {
        std::string s;
        for (int i = 0; i < 300 && !contains(s = t.ok("set browserStatus"), part); i++)
            std::this_thread::sleep_for(milliseconds(50));
        return s;
    };
    rig.server->stop();
    std::string lost = waitStatus("lost");
    EXPECT_TRUE(contains(lost, "Target server " + rig.fullName() + " lost: waiting for it to come back")) << lost;
    EXPECT_EQ(t.ok("set browserObjects"), "");
    t.shot("browser-lost");
    ASSERT_TRUE(rig.startServer());
    EXPECT_EQ(waitStatus("Target server: "), "Target server: " + rig.fullName());
    // The new server's own module, and the tool bar's Refresh clicked.
    t.ok("zpxObjModuleLoad LOAD_ALL_SYMBOLS 0x300000 0x301000 0x302000 " + dir.file("again.o"));
    EXPECT_FALSE(contains(t.ok("set browserObjects"), "again.o"));
    std::vector<std::vector<Win>> rows = buttonRows(windowTree(t.x.display()));
    ASSERT_GE(rows.size(), 2u) << "the menu bar and the tool bar";
    const Win &refresh = rows[1][0];
    clickAt(t.x.display(), refresh.x + refresh.w / 2, refresh.y + refresh.h / 2);
    std::string objects;
    for (int i = 0; i < 100 && !contains(objects, "again.o"); i++) {
        std::this_thread::sleep_for(milliseconds(50));
        objects = t.ok("set browserObjects");
    }
    EXPECT_TRUE(contains(objects, "again.o")) << objects;
    t.shot("browser-back");
}

// The browser's target stops answering while its server runs on: the
// window tells so by itself, within the watch's time and no Refresh, drops
// the old task list, and once the target answers again shows its tasks.
TEST(Browser, TargetThatStopsAnsweringIsToldWithoutARefresh)
{
    brokdtest::Rig rig("kbt");
    ASSERT_TRUE(rig.up());
    ToolRun t(celvane::test::buildPath("host/bin/browser"), {rig.fullName()}, wiretest::registryEnv(rig.reg.port));
    std::unique_ptr<Mwm> wm;
    if (getenv("CELVANE_TEST_WM") && std::string(getenv("CELVANE_TEST_WM")) == "mwm")
        wm = std::make_unique<Mwm>(t.x.display());
    auto waitStatus = [&](const std::string &part) {
        std::string s;
        for (int i = 0; i < 400 && !contains(s = t.ok("set browserStatus"), part); i++)
            std::this_thread::sleep_for(milliseconds(50));
        return s;
    };
    EXPECT_EQ(waitStatus("Target server: "), "Target server: " + rig.fullName());
    rig.sim->signal(SIGKILL);
    ASSERT_NE(rig.sim->wait(milliseconds(15000)), -1);
    std::string silent = waitStatus("not answering");
    EXPECT_EQ(silent, "Target of " + rig.fullName() + " not answering: waiting for it to come back");
    t.ok("hierarchyPrint {Active Tasks}");
    EXPECT_TRUE(t.p->waitForLine("Target not answering", milliseconds(5000))) << t.p->log();
    // the server's word on its target, on standard error
    EXPECT_TRUE(contains(t.p->log(), "does not answer: ZPX Error 0x10001 (ZPX_ERR_SVR_TARGET_NOT_ATTACHED)"))
        << t.p->log();
    t.shot("browser-target-silent");
    ASSERT_TRUE(rig.startSim());
    EXPECT_EQ(waitStatus("Target server: "), "Target server: " + rig.fullName());
    EXPECT_EQ(t.ok("set browserNoTasks"), "1");   // a fresh target: no tasks, and told so
    t.ok("hierarchyPrint {Active Tasks}");
    EXPECT_TRUE(t.p->waitForLine("The target has no tasks", milliseconds(5000))) << t.p->log();
    t.shot("browser-target-back");
}

// The launcher's icons of the tools, as ImageMagick reads them: each the
// bar's 32x32, and none (nor the default one) the crossed box that reads as
// a missing picture (both diagonals set from corner to corner).
TEST(Launch, IconsAreOfTheBarsSizeAndShowSomething)
{
    for (const char *name : {"browser", "dialog", "pellmar", "default"}) {
        SCOPED_TRACE(name);
        std::string file = sourcePath(std::string("resource/bitmaps/Launch/objects/") + name);
        FILE *f = popen(("convert 'xbm:" + file + "' -compress none pbm:- 2>&1").c_str(), "r");
        ASSERT_NE(f, nullptr);
        std::string text;
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;)
            text.append(buf, n);
        ASSERT_EQ(pclose(f), 0) << text;
        std::istringstream in(text);
        std::string magic;
        int w = 0, h = 0;
        in >> magic >> w >> h;
        ASSERT_EQ(magic, "P1") << text;
        if (std::string(name) != "default") {
            EXPECT_EQ(w, 32);
            EXPECT_EQ(h, 32);
        }
        std::vector<int> bits(size_t(w) * h);
        for (int &b : bits)
            in >> b;
        int diagonals = 0;
        for (int i = 0; i < std::min(w, h); i++)
            diagonals += bits[size_t(i) * w + i] + bits[size_t(i) * w + (w - 1 - i)];
        EXPECT_LT(diagonals, 2 * std::min(w, h) * 3 / 4) << "a crossed box";
    }
}

namespace {

// The launcher's icon buttons, left to right: each icon is a form of a
// button over its label, both as wide as the form.
std::vector<Win> launchIcons(const std::vector<Win> &t)
{
    std::vector<Win> icons;
    for (size_t i = 0; i + 2 < t.size(); i++) {
        const Win &f = t[i], &a = t[i + 1], &b = t[i + 2];
        if (f.children != 2 || a.depth <= f.depth || b.depth != a.depth || a.w != f.w || b.w != f.w)
            continue;
        if (a.h + b.h != f.h)
            continue;
        icons.push_back(a.h > b.h ? a : b);
    }
    std::sort(icons.begin(), icons.end(), [](const Win &l, const Win &r) { return l.x < r.x; });
    return icons;
}

// The launcher's three icons once they show (none after 10 s): woken by
// the display's window events.
// Under a window manager they are read only once the manager has framed
// the launcher: its reparenting moves the window, and a click at a place
// read before it lands beside the icon.
bool launcherFramed(const std::vector<Win> &t)
{
    int top = t.empty() ? 0 : t[0].depth;   // the root's children
    for (const Win &w : t)
        if (w.name == "\"launch\"")
            return w.depth > top;
    return false;
}

bool underWindowManager()
{
    return getenv("CELVANE_TEST_WM") && std::string(getenv("CELVANE_TEST_WM")) == "mwm";
}

std::vector<Win> waitLaunchIcons(const std::string &display)
{
    std::vector<Win> icons;
    celvane::test::XWatch(display).waitFor(
        [&] {
            std::vector<Win> tree = windowTree(display);
            return (icons = launchIcons(tree)).size() == 3 && (!underWindowManager() || launcherFramed(tree));
        },
        10000);
    return icons;
}

std::vector<pid_t> childrenOf(pid_t pid, bool zombiesOnly)
{
    std::vector<pid_t> kids;
    DIR *d = opendir("/proc");
    for (dirent *e; d && (e = readdir(d)) != nullptr;) {
        pid_t k = (pid_t)atoi(e->d_name);
        if (k <= 0)
            continue;
        // Any process may end between the listing and the read: its stat
        // then fails with ESRCH, which a stream would throw, so it is read
        // by hand and a failed read just skips that process.
        std::string text;
        int fd = open(("/proc/" + std::string(e->d_name) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char buf[1024];
        ssize_t n = read(fd, buf, sizeof buf);
        close(fd);
        if (n <= 0)
            continue;
        text.assign(buf, (size_t)n);
        size_t close = text.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        int ppid = 0;
        if (sscanf(text.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == pid &&
            (!zombiesOnly || state == 'Z'))
            kids.push_back(k);
    }
    if (d)
        closedir(d);
    return kids;
}

}  // namespace

// The launcher as a user works it: picks a server in the list, clicks the
// Debugger and the Dialog icons. The debugger gets the server picked, the
// dialog program the example key, and neither is left a zombie once it has
// ended. The tools it starts are stand-ins that note their arguments.
namespace {

// The window manager the run asks for (CELVANE_TEST_WM=mwm) on the tool's
// display, or none.
std::unique_ptr<Mwm> managerFor(ToolRun &t)
{
    if (getenv("CELVANE_TEST_WM") && std::string(getenv("CELVANE_TEST_WM")) == "mwm")
        return std::make_unique<Mwm>(t.x.display());
    return nullptr;
}

// The launcher's three icons and its server list, once drawn (and framed
// by the window manager when there is one).
struct LauncherParts {
    std::vector<Win> icons;
    Win list;
};

LauncherParts launcherParts(ToolRun &t, bool managed)
{
    LauncherParts parts;
    std::vector<Win> &icons = parts.icons;
    Win &list = parts.list;
    for (int i = 0; i < 200 && (icons.size() != 3 || list.h == 0); i++) {
        std::vector<Win> tree = windowTree(t.x.display());
        icons = launchIcons(tree);
        if (managed && !launcherFramed(tree))
            icons.clear();
        // the server list: the tallest window below the icons, at the window's left
        for (const Win &w : tree)
            if (!icons.empty() && w.y > icons[0].y + icons[0].h + 40 && w.h > list.h && w.h < 400 &&
                w.children == 0 && w.x <= icons[0].x)
                list = w;
        std::this_thread::sleep_for(milliseconds(50));
    }
    return parts;
}

}  // namespace

TEST(Launch, IconsStartToolsWithThePickedServerAndReapThem)
{
    brokdtest::Rig rig("klick");
    ASSERT_TRUE(rig.up());
    TempDir base;
    for (auto d : {"host", "host/bin"})
        mkdir(base.file(d).c_str(), 0700);
    ASSERT_EQ(symlink((buildBase() + "/host/resource").c_str(), base.file("host/resource").c_str()), 0);
    for (auto tool : {"pellmar", "dialog", "browser"}) {
        std::string stub = base.write(std::string("host/bin/") + tool,
                                      "#!/bin/sh\necho \"$@\" > " + base.file(tool) + ".args.tmp\nmv " +
                                          base.file(tool) + ".args.tmp " + base.file(tool) + ".args\nsleep 1\n");
        chmod(stub.c_str(), 0755);
    }
    std::map<std::string, std::string> env = wiretest::registryEnv(rig.reg.port);
    env["ZORVAN_BASE"] = base.path();
    ToolRun t(celvane::test::buildPath("host/bin/launch"), {}, env);
    std::unique_ptr<Mwm> wm = managerFor(t);
    EXPECT_EQ(t.ok("launchRefresh"), rig.fullName());
    auto [icons, list] = launcherParts(t, wm != nullptr);
    ASSERT_EQ(icons.size(), 3u) << "browser, debugger and dialog icons";
    ASSERT_GT(list.h, 0);
    auto click = [&](int x, int y) { clickAt(t.x.display(), x, y); };
    auto waitFile = [&](const std::string &f) {
        for (int i = 0; i < 200; i++) {
            if (access(f.c_str(), R_OK) == 0)
                return readFile(f);
            std::this_thread::sleep_for(milliseconds(50));
        }
        return std::string("(never written)");
    };
    click(list.x + 20, list.y + 8);   // the first (only) server
    for (int i = 0; i < 100 && t.ok("set launchServer") != rig.fullName(); i++)
        std::this_thread::sleep_for(milliseconds(50));
    click(icons[1].x + icons[1].w / 2, icons[1].y + icons[1].h / 2);
    EXPECT_EQ(waitFile(base.file("pellmar.args")), "-xrm *targetServer: " + rig.fullName() + "\n");
    click(icons[2].x + icons[2].w / 2, icons[2].y + icons[2].h / 2);
    EXPECT_EQ(waitFile(base.file("dialog.args")), "-resource ExampleDialog -toolbar\n");
    // Both stand-ins end a second later; the launcher reaps them.
    pid_t launch = t.p->pid();
    bool gone = false;
    for (int i = 0; i < 200 && !gone; i++) {
        gone = childrenOf(launch, false).empty();
        if (!gone)
            std::this_thread::sleep_for(milliseconds(50));
    }
    EXPECT_TRUE(gone) << childrenOf(launch, true).size() << " zombie children of the launcher";
    t.shot("launch-clicked");
}

// A launcher started without ZORVAN_BASE (here: set empty, as a shell
// profile may leave it) starts its tools all the same: the Dialog icon
// clicked opens the dialog program of the launcher's own installation.
TEST(Launch, IconsStartToolsWithoutZorvanBase)
{
    std::map<std::string, std::string> env = wiretest::registryEnv(freeTcpPort());
    env["ZORVAN_BASE"] = "";
    ToolRun t(celvane::test::buildPath("host/bin/launch"), {}, env, "", false);
    std::unique_ptr<Mwm> wm;
    if (getenv("CELVANE_TEST_WM") && std::string(getenv("CELVANE_TEST_WM")) == "mwm")
        wm = std::make_unique<Mwm>(t.x.display());
    std::vector<Win> icons = waitLaunchIcons(t.x.display());
    ASSERT_EQ(icons.size(), 3u) << "browser, debugger and dialog icons";
    clickAt(t.x.display(), icons[2].x + icons[2].w / 2, icons[2].y + icons[2].h / 2);
    bool shown = celvane::test::XWatch(t.x.display()).waitFor([&] {
        for (const Win &w : windowTree(t.x.display()))
            if (w.name == "\"dialog\"" && w.w > 0)
                return true;
        return false;
    });
    EXPECT_TRUE(shown) << "no dialog window after the Dialog icon: " << t.p->log();
}

// The dialog program on the example key the launcher starts it with: the
// window has the size the key's defaults ask for, and the tool bar its
// button.
TEST(Dialog, ExampleKeyGivesTheWindowItsSize)
{
    ToolRun t(celvane::test::buildPath("host/bin/dialog"), {"-resource", "ExampleDialog", "-toolbar"});
    std::unique_ptr<Mwm> wm;
    if (getenv("CELVANE_TEST_WM") && std::string(getenv("CELVANE_TEST_WM")) == "mwm")
        wm = std::make_unique<Mwm>(t.x.display());
    EXPECT_EQ(t.ok("info exists exampleDialogSourced"), "1");
    Win top;
    for (int i = 0; i < 200 && top.w < 320; i++) {
        for (const Win &w : windowTree(t.x.display()))
            if (w.name == "\"dialog\"" && w.w > top.w)
                top = w;
        std::this_thread::sleep_for(milliseconds(50));
    }
    EXPECT_EQ(top.w, 320);
    EXPECT_GE(top.h, 120);
    t.shot("dialog-example");
}

namespace {

// What tesseract reads of a window's part of a screenshot (grey, twice as
// large, black on white: the launcher's small fixed font reads so).
// The words of a text with blanks and case left out, as an OCR reading is
// compared: a line break or a misread capital does not matter.
std::string squeeze(const std::string &s)
{
    std::string o;
    for (char c : s)
        if (std::isalnum((unsigned char)c))
            o += (char)std::tolower((unsigned char)c);
    return o;
}

// `inverted`: light text on a dark ground (a selected list item). Read
// once at each of two thresholds, one reading after the other: a letter
// that one splits off its word (the "N" of "No registry ..." read as a
// line of its own) comes out whole in the other.
std::string readWindow(const std::string &shot, const Win &w, bool inverted = false)
{
    std::string part = shot.substr(0, shot.size() - 4) + "-ocr.png";
    std::string crop = std::to_string(w.w) + "x" + std::to_string(w.h) + "+" + std::to_string(w.x) + "+" +
                       std::to_string(w.y);
    std::string text;
    for (const char *threshold : {"60%", "75%"})
        text += pipeOutput("convert '" + shot + "' -crop " + crop + " +repage -colorspace Gray " +
                           (inverted ? "-negate " : "") + "-resize 300% -threshold " + threshold + " '" + part +
                           "' && OMP_THREAD_LIMIT=1 tesseract '" + part + "' - --psm 6 2>/dev/null") +
                "\n";
    unlink(part.c_str());
    return text;
}

// How many windows on the root are shown (a posted menu is one of them).
size_t viewableTops(const std::string &display)
{
    std::string ids = pipeOutput("DISPLAY=" + display +
                                 " xwininfo -root -children 2>/dev/null | awk '/^ +0x/ {print $1}' | while read w; do"
                                 " DISPLAY=" + display +
                                 " xwininfo -id $w 2>/dev/null | grep -q IsViewable && echo $w; done");
    return (size_t)std::count(ids.begin(), ids.end(), '\n');
}

// A tool's top-level window (the largest of its name).
Win toolWindow(const std::string &display, const std::string &name)
{
    Win top;
    for (const Win &w : windowTree(display))
        if (w.name.rfind("\"" + name + "\"", 0) == 0 && w.w * w.h > top.w * top.h)
            top = w;
    return top;
}

// The launcher's top-level window (the largest named "launch").
Win launchWindow(const std::string &display) { return toolWindow(display, "launch"); }

// A browser on the server of a rig that is up, under mwm when the run asks
// for it.
struct BrowserRun {
    TempDir home;
    ToolRun t;
    std::unique_ptr<Mwm> wm;
    explicit BrowserRun(const brokdtest::Rig &rig)
        : t(celvane::test::buildPath("host/bin/browser"), {rig.fullName()}, env(rig, home))
    {
        wm = managerFor(t);
    }
    static std::map<std::string, std::string> env(const brokdtest::Rig &rig, const TempDir &home)
    {
        auto e = wiretest::registryEnv(rig.reg.port);
        e["HOME"] = home.path();
        return e;
    }
    // What OCR reads of the window in a screenshot saved as `shot`; empty
    // while there is no window.
    std::string read(const std::string &shot)
    {
        Win top = toolWindow(t.x.display(), "browser");
        if (top.w == 0 || !t.x.screenshot(shot))
            return "";
        return readWindow(shot, top);
    }
};

}  // namespace

// A target with no tasks: the task pane says so in words rather than
// standing blank (which looks like a window not yet filled in); once the
// target has a task and the tool bar's Refresh is clicked, the task takes
// the line's place.
TEST(Browser, EmptyTaskPaneSaysNoTasks)
{
    brokdtest::Rig rig("kbe");
    ASSERT_TRUE(rig.up());
    BrowserRun b(rig);
    ToolRun &t = b.t;
    // the tool's window as OCR reads it, read again each time the screen
    // is drawn on until `text` shows (or is gone)
    auto waitRead = [&](const std::string &text, bool shows) {
        std::string shot = artifactDir() + "/motif-browser-" + (b.wm ? "mwm" : "bare") +
                           (shows ? "-empty" : "-refreshed") + ".png";
        std::string read;
        bool done = celvane::test::XWatch(t.x.display()).waitFor([&] {
            if ((read = b.read(shot)).empty())
                return false;
            // on one line of its own: a line broken into a tree's parts is
            // not the line
            bool seen = false;
            std::istringstream lines(read);
            for (std::string l; std::getline(lines, l) && !seen;)
                seen = squeeze(l).find(squeeze(text)) != std::string::npos;
            return seen == shows;
        });
        return done ? read : "(never seen) " + read;
    };
    std::string read = waitRead("The target has no tasks", true);
    EXPECT_EQ(read.find("(never seen)"), std::string::npos) << read;

    t.ok("set spin [zpxCommandSend {sym spin}]; zpxContextCreate task tShown 100 FP_TASK 0 0x1000 $spin 0 1");
    std::vector<std::vector<Win>> rows = buttonRows(windowTree(t.x.display()));
    ASSERT_GE(rows.size(), 2u) << "the menu bar and the tool bar";
    const Win &refresh = rows[1][0];
    clickAt(t.x.display(), refresh.x + refresh.w / 2, refresh.y + refresh.h / 2);
    read = waitRead("The target has no tasks", false);
    EXPECT_EQ(read.find("(never seen)"), std::string::npos) << "after Refresh: " << read;
    EXPECT_NE(squeeze(read).find("tshown"), std::string::npos) << read;
}

// A server's name longer than the window is wide: the status line shows
// it whole, over as many lines as it takes, where one line used to be cut
// at both ends ("rver: rack-seven-...-building@v").
TEST(Browser, LongServerNameIsShownWhole)
{
    brokdtest::Rig rig("rack-seven-board-under-test-on-the-second-floor-of-the-north-building");
    ASSERT_TRUE(rig.up());
    BrowserRun b(rig);
    std::string shot = artifactDir() + "/motif-browser-long-name-" + (b.wm ? "mwm" : "bare") + ".png";
    std::string want = squeeze("Target server: " + rig.fullName()), read;
    bool seen = celvane::test::XWatch(b.t.x.display()).waitFor([&] {
        read = b.read(shot);
        return squeeze(read).find(want) != std::string::npos;
    });
    EXPECT_TRUE(seen) << "the whole name is not shown; read:\n" << read;
}

// A target that goes silent rather than refusing (its simulator stopped):
// the window keeps answering its user all along, while the server finds the
// silence and from then on, and says so in its status line once the server
// knows; once the target runs again the window says its server's name again.
TEST(Browser, TargetThatStopsAnsweringNeverHoldsTheWindow)
{
    brokdtest::Rig rig("kbs");
    // a back end that waits 4 seconds for the target (2 sends of 2)
    ASSERT_TRUE(rig.up({"-Bt", "2"}));
    BrowserRun b(rig);
    ToolRun &t = b.t;
    std::string want = "Target server: " + rig.fullName();
    auto status = [&] { return t.ok("set browserStatus"); };
    for (int i = 0; i < 200 && status() != want; i++)
        std::this_thread::sleep_for(milliseconds(50));
    ASSERT_EQ(status(), want);
    pid_t sim = rig.sim->pid();
    struct Resume {
        pid_t pid;
        ~Resume() { kill(pid, SIGCONT); }
    } resume{sim};
    rig.sim->signal(SIGSTOP);
    // Each line typed at the tool's Tcl prompt is answered by the window's
    // event loop: while the target stays silent no answer may wait for the
    // back end, over several of the browser's looks at its server before
    // and after the server has found the silence.
    long worst = 0;
    std::string seen;
    auto t0 = std::chrono::steady_clock::now();
    auto since = [](std::chrono::steady_clock::time_point a) {
        return (long)std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - a).count();
    };
    while (since(t0) < 9000) {
        auto a = std::chrono::steady_clock::now();
        seen = status();
        worst = std::max(worst, since(a));
        std::this_thread::sleep_for(milliseconds(20));
    }
    EXPECT_LT(worst, 1500) << "the window waited for the silent target";
    EXPECT_EQ(seen, "Target of " + rig.fullName() + " not answering: waiting for it to come back");
    // and the window shows it
    std::string shot = artifactDir() + "/motif-browser-target-stopped-" + (b.wm ? "mwm" : "bare") + ".png";
    std::string read;
    bool shows = celvane::test::XWatch(t.x.display()).waitFor([&] {
        read = b.read(shot);
        return squeeze(read).find(squeeze("Target not answering")) != std::string::npos;
    });
    EXPECT_TRUE(shows) << "the task pane does not say so; read:\n" << read;
    rig.sim->signal(SIGCONT);
    for (int i = 0; i < 300 && status() != want; i++)
        std::this_thread::sleep_for(milliseconds(50));
    EXPECT_EQ(status(), want);
}

// A server's name wider than the launcher's list: the list keeps its
// width and scrolls, so the name's end is brought into view (End, after a
// click on the name); the list used to cut it with no way to the rest.
TEST(Launch, LongServerNameScrollsIntoView)
{
    brokdtest::Rig rig("rack-seven-board-under-test-on-the-second-floor-of-the-north-building");
    ASSERT_TRUE(rig.up());
    TempDir home;
    auto env = BrowserRun::env(rig, home);
    ToolRun t(celvane::test::buildPath("host/bin/launch"), {}, env);
    std::unique_ptr<Mwm> wm = managerFor(t);
    EXPECT_EQ(t.ok("launchRefresh"), rig.fullName());
    Win list = launcherParts(t, wm != nullptr).list;
    ASSERT_GT(list.h, 0) << "the server list";
    clickAt(t.x.display(), list.x + 20, list.y + 8);   // the only server
    for (int i = 0; i < 100 && t.ok("set launchServer") != rig.fullName(); i++)
        std::this_thread::sleep_for(milliseconds(50));
    (void)!system(("DISPLAY=" + t.x.display() + " xdotool key End >/dev/null 2>&1").c_str());
    std::string shot = artifactDir() + "/motif-launch-long-name-" + (wm ? "mwm" : "bare") + ".png";
    Win inList = list;
    inList.h = std::min(list.h, 40);   // the name's row, not the server pane beside it
    std::string want = squeeze("north-building@" + brokdtest::hostName()), read;
    bool seen = celvane::test::XWatch(t.x.display()).waitFor([&] {
        if (!t.x.screenshot(shot))
            return false;
        read = readWindow(shot, inList, true);   // the picked name is drawn inverted
        return squeeze(read).find(want) != std::string::npos;
    });
    EXPECT_TRUE(seen) << "the name's end is never shown; read:\n" << read;
}

// A new user's launcher with no registry, then a registry with no server:
// the empty list says why it is empty and what to start, the Browser icon
// starts nothing and says the same (the whole note, read once the click is
// known to be handled) rather than asking to pick from a list that has nothing,
// and File/Refresh (the menu's mnemonic) reads the registry again.
TEST(Launch, EmptyServerListSaysWhatToStart)
{
    brokdtest::Rig rig("knone");   // its registry is not started yet
    TempDir home;
    std::map<std::string, std::string> env = wiretest::registryEnv(rig.reg.port);
    env["HOME"] = home.path();
    ToolRun t(celvane::test::buildPath("host/bin/launch"), {}, env, "", false);
    Mwm wm(t.x.display());
    std::string shot = artifactDir() + "/motif-launch-empty.png";
    // Reads the launcher's window until `text` shows (the words tesseract
    // reads, blanks and case left out, so that a line break or a misread
    // capital does not matter); answers what it read last. The screen is
    // read again each time something is drawn on it.
    auto waitText = [&](const std::string &text) {
        std::string read;
        bool done = celvane::test::XWatch(t.x.display()).waitFor([&] {
            Win w = launchWindow(t.x.display());
            if (w.w == 0 || !t.x.screenshot(shot))
                return false;
            read = readWindow(shot, w);
            return squeeze(read).find(squeeze(text)) != std::string::npos;
        });
        return done ? read : "(never seen) " + read;
    };
    std::string read = waitText("No registry answers");
    EXPECT_EQ(read.find("(never seen)"), std::string::npos) << read;
    EXPECT_NE(squeeze(read).find("startzpxregd"), std::string::npos) << read;

    std::vector<Win> icons = waitLaunchIcons(t.x.display());
    ASSERT_EQ(icons.size(), 3u) << "browser, debugger and dialog icons";
    std::vector<std::vector<Win>> rows = buttonRows(windowTree(t.x.display()));
    ASSERT_FALSE(rows.empty()) << "the menu bar";
    const Win file = rows[0][0];
    auto key = [&](const char *k) {
        (void)!system(("DISPLAY=" + t.x.display() + " xdotool key " + k + " >/dev/null 2>&1").c_str());
    };
    // Opens the File menu; the pull-down is one more window on the root.
    // The launcher handles its events in order, so once the menu shows,
    // every click before it has been handled too.
    celvane::test::XWatch watch(t.x.display());
    auto openFile = [&](size_t before) {
        clickAt(t.x.display(), file.x + file.w / 2, file.y + file.h / 2);
        return watch.waitFor([&] { return viewableTops(t.x.display()) > before; }, 5000);
    };
    size_t before = viewableTops(t.x.display());
    clickAt(t.x.display(), icons[0].x + icons[0].w / 2, icons[0].y + icons[0].h / 2);   // Browser
    ASSERT_TRUE(openFile(before)) << "the File menu never opened";
    key("Escape");
    ASSERT_TRUE(watch.waitFor([&] { return viewableTops(t.x.display()) == before; }, 5000)) << "the File menu stayed open";
    // Clicked with nothing to pick, the Browser icon starts nothing and the
    // pane says all of it: why the list is empty, what to start or set, and
    // how to read the list again.
    read = waitText("No registry answers on");
    EXPECT_EQ(read.find("(never seen)"), std::string::npos) << "the Browser icon with nothing to pick: " << read;
    // the registry's port is the test's own: the note names its setting too
    for (const char *part : {"Start zpxregd there", "ZORVAN_REGISTRY and ZORVAN_REGISTRY_PORT", "then File/Refresh"})
        EXPECT_NE(squeeze(read).find(squeeze(part)), std::string::npos) << part << " in: " << read;
    EXPECT_EQ(squeeze(read).find("pickatargetserver"), std::string::npos) << read;
    pid_t launch = t.p->pid();
    for (int i = 0; i < 200 && !childrenOf(launch, false).empty(); i++)
        std::this_thread::sleep_for(milliseconds(50));
    EXPECT_TRUE(childrenOf(launch, false).empty()) << "a tool started with no server picked";
    for (const char *said : {"usage: browser", "Couldn't attach"})
        EXPECT_EQ(t.p->log().find(said), std::string::npos) << t.p->log();

    ASSERT_TRUE(rig.startRegistry());
    ASSERT_TRUE(openFile(before)) << "the File menu never opened";
    key("r");
    read = waitText("No target server is registered");
    EXPECT_EQ(read.find("(never seen)"), std::string::npos) << "after File/Refresh: " << read;
    EXPECT_EQ(squeeze(read).find("noregistryanswers"), std::string::npos) << read;
}

// A dialog's boolean items as a script posts them in the dialog program
// (the shipped example key's grey background): the set one shows a mark
// inside its square that stands clearly apart from the background, the
// unset one none; a click on the unset one at its place sets it, and its
// mark shows. A set toggle filled with the select colour alone, a shade
// darker than the grey, looked as unset as the other.
TEST(Dialog, ASetBooleanItemLooksSet)
{
    ToolRun t(celvane::test::buildPath("host/bin/dialog"), {"-resource", "ExampleDialog"});
    std::unique_ptr<Mwm> wm;
    if (getenv("CELVANE_TEST_WM") && std::string(getenv("CELVANE_TEST_WM")) == "mwm")
        wm = std::make_unique<Mwm>(t.x.display());
    EXPECT_EQ(t.ok("info exists exampleDialogSourced"), "1");
    t.ok("dialogCreate boxes {{boolean kept} {boolean dropped -left kept+20 -top .}}");
    t.ok("dialogSetValue boxes kept 1 dropped 0");
    t.ok("dialogPost boxes");
    celvane::test::XWatch watch(t.x.display());
    // The two toggles: the row of two buttons side by side in the dialog.
    std::vector<Win> boxes;
    ASSERT_TRUE(watch.waitFor([&] {
        for (auto &row : buttonRows(windowTree(t.x.display())))
            if (row.size() == 2 && row[0].w > 20)
                boxes = row;
        return boxes.size() == 2;
    })) << t.p->log();
    celvane::test::Indicator seen[2];
    auto shows = [&](bool keptSet, bool droppedSet) {
        return watch.waitFor(
            [&] {
                bool want[2] = {keptSet, droppedSet}, ok = true;
                for (int i = 0; i < 2; ++i) {
                    const Win &b = boxes[size_t(i)];
                    seen[i] = celvane::test::indicatorOf(watch.pixels(b.x, b.y, b.w, b.h), b.w, b.h);
                    ok = ok && seen[i].side >= 6 && (want[i] ? seen[i].marks > 0 : seen[i].marks == 0);
                }
                return ok;
            },
            10000);
    };
    bool posted = shows(true, false);
    t.shot("dialog-boolean-items-posted");
    EXPECT_TRUE(posted) << "set: " << seen[0].marks << " marked pixels in a square of " << seen[0].side
                        << "; unset: " << seen[1].marks << " in " << seen[1].side;
    clickAt(t.x.display(), boxes[1].x + boxes[1].w / 2, boxes[1].y + boxes[1].h / 2);
    EXPECT_TRUE(watch.waitFor([&] { return t.ok("dialogGetValue boxes dropped") == "1"; })) << t.p->log();
    bool clicked = shows(true, true);
    t.shot("dialog-boolean-items-clicked");
    EXPECT_TRUE(clicked) << "set by the click, but " << seen[1].marks << " marked pixels in its square";
}

// An installation in `base` whose dialog program is a stand-in shell
// script of `body`, beside the build's resources; false when it could not
// be made.
namespace {
bool standInDialog(TempDir &base, const std::string &body)
{
    for (auto d : {"host", "host/bin"})
        mkdir(base.file(d).c_str(), 0700);
    std::string stub = base.write("host/bin/dialog", "#!/bin/sh\n" + body);
    return symlink((buildBase() + "/host/resource").c_str(), base.file("host/resource").c_str()) == 0 &&
           chmod(stub.c_str(), 0755) == 0;
}
}  // namespace

// The launcher owns the tools it starts: however it ends (a termination or
// hang-up signal, its window closed through the window manager), each tool
// still running is ended and reaped with it: one that obeys SIGTERM at
// once, one that ignores SIGTERM after the launcher's bounded wait. They
// used to run on after it. The tools are stand-ins that note their process
// ids and then wait.
TEST(Launch, ToolsItStartedEndWithIt)
{
    enum How { Term, HangUp, WindowManager };
    const struct {
        const char *name;
        How how;
    } rows[] = {{"SIGTERM", Term}, {"SIGHUP", HangUp}, {"window manager close", WindowManager}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        TempDir base;
        std::string pids = base.file("pids"), stubborn = base.file("stubborn");
        ASSERT_TRUE(standInDialog(base, "if [ -e " + stubborn + " ]; then trap '' TERM; fi\n"
                                        "echo $$ >> " + pids + "\n"
                                        "exec sleep 600\n"));
        std::map<std::string, std::string> env;
        env["ZORVAN_BASE"] = base.path();
        ToolRun t(celvane::test::buildPath("host/bin/launch"), {}, env, "", false);
        Mwm wm(t.x.display());
        std::vector<Win> icons;
        celvane::test::XWatch watch(t.x.display());
        watch.waitFor([&] {
            std::vector<Win> tree = windowTree(t.x.display());
            return (icons = launchIcons(tree)).size() == 3 && launcherFramed(tree);
        }, 10000);
        ASSERT_EQ(icons.size(), 3u) << "browser, debugger and dialog icons";

        // Two dialog programs: the second started once the first runs, and
        // deaf to SIGTERM.
        std::vector<pid_t> started;
        auto startOne = [&] {
            clickAt(t.x.display(), icons[2].x + icons[2].w / 2, icons[2].y + icons[2].h / 2);
            size_t want = started.size() + 1;
            waitForFile(pids, [&] {
                std::istringstream in(readFile(pids));
                std::vector<pid_t> now;
                for (pid_t p; in >> p;)
                    now.push_back(p);
                if (now.size() >= want)
                    started = now;
                return started.size() >= want;
            }, milliseconds(10000));
            return started.size() == want;
        };
        ASSERT_TRUE(startOne()) << "the first dialog program never started";
        base.write("stubborn", "");
        ASSERT_TRUE(startOne()) << "the second dialog program never started";
        // Whatever the test's outcome, no stand-in outlives it.
        struct Sweep {
            std::vector<pid_t> &pids;
            ~Sweep()
            {
                for (pid_t p : pids)
                    if (kill(p, 0) == 0)
                        kill(p, SIGKILL);
            }
        } sweep{started};

        pid_t launch = t.p->pid();
        if (row.how == Term || row.how == HangUp) {
            kill(launch, row.how == Term ? SIGTERM : SIGHUP);
        } else {
            std::string ids = pipeOutput("DISPLAY=" + t.x.display() + " xdotool search --name '^launch$' 2>/dev/null");
            std::istringstream in(ids);
            unsigned long id = 0;
            int fx = 0, fy = 0;
            // The framed one: the application shell of the same name stays
            // an unmapped child of the root.
            for (unsigned long w; id == 0 && in >> w;)
                if (watch.outermost(w) != w && watch.frameAt(w, &fx, &fy))
                    id = w;
            ASSERT_NE(id, 0u) << "the launcher's frame: " << ids;
            // Focused by a click on its title bar, then mwm's Alt+F4.
            (void)!system(("DISPLAY=" + t.x.display() + " xdotool mousemove " + std::to_string(fx + 200) + " " +
                           std::to_string(fy + 10) + " click 1 >/dev/null 2>&1").c_str());
            ASSERT_TRUE(watch.waitFor([&] { return watch.onTop(id); }, 10000));
            (void)!system(("DISPLAY=" + t.x.display() + " xdotool key alt+F4 >/dev/null 2>&1").c_str());
        }
        int st = t.p->wait(milliseconds(20000));
        EXPECT_NE(st, -1) << "the launcher did not end";
        // Reaped by the launcher, the tools are gone: no process, no zombie.
        for (pid_t p : started)
            EXPECT_TRUE(kill(p, 0) != 0 && errno == ESRCH) << "tool " << p << " outlived the launcher";
    }
}

// A tool the launcher started is asked to end with SIGTERM and given time,
// so that it can save its work: its handler runs to the end when the
// launcher ends. The stand-in's handler takes half a second before it
// writes its file, as a tool saving a document would.
TEST(Launch, ToolsItStartedSaveBeforeTheyEnd)
{
    TempDir base;
    std::string pids = base.file("pids"), saved = base.file("saved");
    ASSERT_TRUE(standInDialog(base, "trap 'sleep 0.5; echo saved > " + saved + "; exit 0' TERM\n"
                                    "echo $$ >> " + pids + "\n"
                                    "while :; do sleep 0.1; done\n"));
    ToolRun t(celvane::test::buildPath("host/bin/launch"), {}, {{"ZORVAN_BASE", base.path()}}, "", false);
    std::unique_ptr<Mwm> wm;
    if (underWindowManager())
        wm = std::make_unique<Mwm>(t.x.display());
    std::vector<Win> icons = waitLaunchIcons(t.x.display());
    ASSERT_EQ(icons.size(), 3u) << "browser, debugger and dialog icons";
    clickAt(t.x.display(), icons[2].x + icons[2].w / 2, icons[2].y + icons[2].h / 2);
    pid_t tool = 0;
    waitForFile(pids, [&] { return (tool = (pid_t)atoi(readFile(pids).c_str())) > 0; }, milliseconds(10000));
    ASSERT_GT(tool, 0) << "the dialog program never started";
    struct Sweep {
        pid_t pid;
        ~Sweep()
        {
            if (kill(pid, 0) == 0)
                kill(pid, SIGKILL);
        }
    } sweep{tool};

    kill(t.p->pid(), SIGTERM);
    EXPECT_NE(t.p->wait(milliseconds(20000)), -1) << "the launcher did not end";
    EXPECT_EQ(readFile(saved), "saved\n") << "the tool was not let finish its SIGTERM handler";
    EXPECT_TRUE(kill(tool, 0) != 0 && errno == ESRCH) << "tool " << tool << " outlived the launcher";
}

// Asked for, the usage is the run's whole work: when it cannot be written
// (a full disk, here /dev/full) each tool says so and fails. They used to
// end with status 0.
TEST(MotifTools, UsageThatCannotBeWrittenFailsTheRun)
{
    for (const char *tool : {"browser", "launch", "dialog", "pellmar", "pellmar-gdb"}) {
        SCOPED_TRACE(tool);
        for (bool full : {true, false}) {
            int st = 0;
            std::string out = pipeOutput("DISPLAY= " + celvane::test::buildPath(std::string("host/bin/") + tool) +
                                             " -h 2>&1 >" + (full ? "/dev/full" : "/dev/null"),
                                         &st);
            EXPECT_EQ(WIFEXITED(st) ? WEXITSTATUS(st) : -1, full ? 1 : 0) << out;
            EXPECT_EQ(out, full ? std::string(tool) + ": the output could not be written: No space left on device\n" : "");
        }
    }
}

// -h prints the usage on standard output and ends well; a mistyped option
// used to be taken silently (by launch and dialog as nothing, by browser as
// the server's name): it is named on standard error with the usage, status
// 1. pellmar hands the words it does not know to its debugger, so it keeps
// them.
TEST(MotifTools, HelpAndAWrongOption)
{
    Xvfb x;
    TempDir home;
    struct Case {
        std::string tool;
        std::vector<std::string> args;
        int status;
        std::string out, err;   // "" for nothing at all
    } cases[] = {
        {"launch", {"-h"}, 0, "usage: launch [options].\n", ""},
        {"launch", {"-bogus"}, 1, "", "launch: unknown option \"-bogus\"\n"},
        {"launch", {"-T", "-geometry", "300x200", "-bogus"}, 1, "", "launch: unknown option \"-bogus\"\n"},
        {"dialog", {"-help"}, 0, "usage: dialog [options].\n", ""},
        {"dialog", {"-resource", "ExampleDialog", "-toolbar", "-bogus"}, 1, "", "dialog: unknown option \"-bogus\"\n"},
        {"browser", {"-h"}, 0, "usage: browser [options] target-server-name.\n", ""},
        {"browser", {"-bogus", "demo"}, 1, "", "browser: unknown option \"-bogus\"\n"},
        {"browser", {"demo", "-bogus"}, 1, "", "browser: unknown option \"-bogus\"\n"},
        {"pellmar", {"-h"}, 0, "usage: pellmar [options].\n", ""},
    };
    for (const Case &c : cases) {
        // a tool that took the word would run on: bounded, it ends with 124
        std::string command = "DISPLAY=" + x.display() + " HOME=" + home.path() + " ZORVAN_BASE=" + buildBase() +
                              " timeout -k 5 20 " + celvane::test::buildPath("host/bin/" + c.tool);
        for (auto &a : c.args)
            command += " " + a;
        SCOPED_TRACE(command);
        int st = 0;
        std::string out = pipeOutput(command + " 2>" + home.file("err") + " </dev/null", &st);
        std::string err = readFile(home.file("err"));
        EXPECT_EQ(WIFEXITED(st) ? WEXITSTATUS(st) : -1, c.status) << out << err;
        const std::string usage = "usage: " + c.tool + " [options]";
        if (c.out.empty()) {
            EXPECT_EQ(out, "");
            EXPECT_EQ(err.rfind(c.err, 0), 0u) << err;
            EXPECT_TRUE(contains(err, usage)) << err;
            EXPECT_TRUE(contains(err, "-h[elp]")) << err;
        } else {
            EXPECT_TRUE(contains(out, c.out)) << out;
            EXPECT_TRUE(contains(out, "Standard X Toolkit options")) << out;
            EXPECT_EQ(err, "");
        }
    }
}

namespace {

// The colours of a part of a screenshot, how many pixels each: "r,g,b" ->
// count.
std::map<std::string, int> coloursOf(const std::string &shot, const Win &part)
{
    std::map<std::string, int> colours;
    std::string crop = std::to_string(part.w) + "x" + std::to_string(part.h) + "+" + std::to_string(part.x) + "+" +
                       std::to_string(part.y);
    std::istringstream in(pipeOutput("convert '" + shot + "' -crop " + crop +
                                     " +repage -depth 8 -format %c histogram:info:- 2>/dev/null"));
    std::regex row(R"(^\s*(\d+): \((\d+),(\d+),(\d+))");
    std::smatch m;
    for (std::string l; std::getline(in, l);)
        if (std::regex_search(l, m, row))
            colours[std::string(m[2]) + "," + std::string(m[3]) + "," + std::string(m[4])] += std::stoi(m[1]);
    return colours;
}

// Where tesseract finds `word` in a window of a screenshot: the middle of
// its box on the screen, or {-1, -1}.
std::pair<int, int> wordPlace(const std::string &shot, const Win &w, const std::string &word)
{
    std::string part = shot.substr(0, shot.size() - 4) + "-words.png";
    std::string crop = std::to_string(w.w) + "x" + std::to_string(w.h) + "+" + std::to_string(w.x) + "+" +
                       std::to_string(w.y);
    std::istringstream in(pipeOutput("convert '" + shot + "' -crop " + crop +
                                     " +repage -colorspace Gray -resize 300% -threshold 60% '" + part +
                                     "' && OMP_THREAD_LIMIT=1 tesseract '" + part + "' - --psm 6 tsv 2>/dev/null"));
    unlink(part.c_str());
    // level page block par line word left top width height conf text
    for (std::string l; std::getline(in, l);) {
        std::istringstream f(l);
        std::vector<std::string> cols;
        for (std::string c; std::getline(f, c, '\t');)
            cols.push_back(c);
        if (cols.size() == 12 && cols[0] == "5" && squeeze(cols[11]).find(squeeze(word)) != std::string::npos)
            return {w.x + (std::stoi(cols[6]) + std::stoi(cols[8]) / 2) / 3,
                    w.y + (std::stoi(cols[7]) + std::stoi(cols[9]) / 2) / 3};
    }
    return {-1, -1};
}

// Black pixels in a part of a screenshot: a live button's label has them,
// a greyed one is drawn in a lighter grey.
int blackPixels(const std::string &shot, const Win &part)
{
    auto colours = coloursOf(shot, part);
    return colours.count("0,0,0") ? colours["0,0,0"] : 0;
}

// A part of the screen.
Win rect(int x, int y, int w, int h)
{
    Win r;
    std::tie(r.x, r.y, r.w, r.h) = std::tie(x, y, w, h);
    return r;
}

// What tesseract reads of a posted menu: inside its frame (whose shadows
// would read as letters), on a white margin that a lone short word needs.
std::string readMenu(const std::string &shot, const Win &menu)
{
    std::string part = shot.substr(0, shot.size() - 4) + "-ocr.png";
    std::string crop = std::to_string(menu.w - 8) + "x" + std::to_string(menu.h - 8) + "+" +
                       std::to_string(menu.x + 4) + "+" + std::to_string(menu.y + 4);
    std::string text = pipeOutput("convert '" + shot + "' -crop " + crop +
                                  " +repage -colorspace Gray -resize 300% -threshold 60% -bordercolor white -border 20 '" +
                                  part + "' && OMP_THREAD_LIMIT=1 tesseract '" + part + "' - --psm 6 2>/dev/null");
    unlink(part.c_str());
    return text;
}

// A task of the browser's target, spinning in its loop: answers what the
// browser lists of it ("id state pc=...").
std::string spinningTask(ToolRun &t, const std::string &name)
{
    t.ok("set spin [zpxCommandSend {sym spin}]; zpxContextCreate task " + name + " 100 FP_TASK 0 0x1000 $spin 0 1");
    return t.ok("lindex [lindex [browserTasks] 1] [lsearch -exact [lindex [browserTasks] 0] " + name + "]");
}

void typeKeys(const std::string &display, const std::string &text)
{
    (void)!system(("DISPLAY=" + display + " xdotool type --delay 20 '" + text + "' >/dev/null 2>&1").c_str());
}

}  // namespace

// The launcher's Server pane, a text to read, stands empty until a server
// is picked, with no insertion cursor drawn in it: the cursor struck
// through the first letter of every note the pane showed.
TEST(Launch, ATextToReadDrawsNoCursor)
{
    TempDir home;
    brokdtest::Rig rig("kw");
    ASSERT_TRUE(rig.up());
    ToolRun t(celvane::test::buildPath("host/bin/launch"), {}, BrowserRun::env(rig, home));
    std::unique_ptr<Mwm> wm = managerFor(t);
    LauncherParts parts = launcherParts(t, wm != nullptr);
    ASSERT_EQ(parts.icons.size(), 3u);
    ASSERT_GT(parts.list.h, 0);
    // The Server pane: the largest window at the list's height, right of it.
    Win pane;
    for (const Win &w : windowTree(t.x.display()))
        if (w.children == 0 && w.x >= parts.list.x + parts.list.w && std::abs(w.y - parts.list.y) < 8 &&
            w.w * w.h > pane.w * pane.h)
            pane = w;
    ASSERT_GT(pane.w, 100) << "the Server pane";
    // its inside, within the frame: the background alone
    Win inside = rect(pane.x + 4, pane.y + 4, pane.w - 8, pane.h - 8);
    std::string shot = artifact(std::string("launch-empty-pane") + (wm ? "-mwm" : ""));
    std::map<std::string, int> colours;
    celvane::test::XWatch(t.x.display()).waitFor([&] {
        return t.x.screenshot(shot) && (colours = coloursOf(shot, inside)).size() == 1;
    }, 5000);
    EXPECT_EQ(colours.size(), 1u) << "something is drawn in the empty Server pane: " << ::testing::PrintToString(colours);
}

// Each tool's menus as a user reads them, opened by a click on their
// titles: the words the notes and the guide tell the user to pick
// ("File/Refresh"), not the scripts' names of the items ("refresh",
// "quit", "continue").
TEST(MotifTools, MenusSayTheirWords)
{
    brokdtest::Rig rig("km");
    ASSERT_TRUE(rig.up());
    const struct {
        const char *program;
        std::vector<std::string> args;
        std::vector<std::vector<std::string>> menus;   // the menu bar's, left to right
    } tools[] = {
        {"launch", {}, {{"Refresh", "Quit"}}},
        {"browser", {rig.fullName()}, {{"Refresh", "Quit"}}},
        {"dialog", {"-resource", "ExampleDialog", "-menubar"}, {{"Quit"}}},
        {"pellmar", {}, {{"Quit"}, {"Run", "Continue", "Step", "Next", "Finish"}, {"Source", "Mixed", "Target memory"}}},
    };
    for (const auto &tool : tools) {
        SCOPED_TRACE(tool.program);
        TempDir home;
        ToolRun t(celvane::test::buildPath(std::string("host/bin/") + tool.program), tool.args,
                  BrowserRun::env(rig, home));
        std::unique_ptr<Mwm> wm = managerFor(t);
        // the menu bar once the tool is up (and framed, under a manager)
        std::vector<Win> bar;
        celvane::test::XWatch watch(t.x.display());
        watch.waitFor([&] {
            std::vector<Win> tree = windowTree(t.x.display());
            Win top = toolWindow(t.x.display(), tool.program);
            if (top.w == 0 || (wm && top.depth == tree[0].depth))
                return false;
            // the first row of buttons among the windows of the tool's
            // own (the manager's frame and the pull-downs have theirs)
            std::vector<Win> own;
            for (const Win &w : tree)
                if (own.empty() ? w.name == top.name && w.w == top.w && w.h == top.h : w.depth > own[0].depth)
                    own.push_back(w);
                else if (!own.empty())
                    break;
            std::vector<std::vector<Win>> rows = buttonRows(own);
            std::vector<Win> last = bar;
            bar = rows.empty() ? std::vector<Win>{} : rows[0];
            // and where it was at the last look: a manager moves the
            // window after framing it, and a click at a place read
            // before lands on the frame's own window menu
            return bar.size() == tool.menus.size() && last.size() == bar.size() && last[0].x == bar[0].x &&
                   last[0].y == bar[0].y;
        }, 10000);
        ASSERT_EQ(bar.size(), tool.menus.size()) << "the menu bar";
        for (size_t m = 0; m < tool.menus.size(); m++) {
            const Win &title = bar[m];
            size_t before = viewableTops(t.x.display());
            clickAt(t.x.display(), title.x + title.w / 2, title.y + title.h / 2);
            ASSERT_TRUE(watch.waitFor([&] { return viewableTops(t.x.display()) > before; }, 5000))
                << "menu " << m << " never opened";
            // the pull-down: a window of the root's, under its title
            std::string shot = artifact(std::string(tool.program) + "-menu-" + std::to_string(m) + (wm ? "-mwm" : "")),
                        read;
            auto allRead = [&] {
                for (const std::string &word : tool.menus[m])
                    if (read.find(word) == std::string::npos)
                        return false;
                return true;
            };
            watch.waitFor([&] {
                std::vector<Win> tree = windowTree(t.x.display());
                Win menu;
                for (const Win &w : tree)
                    if (w.depth == tree[0].depth && std::abs(w.x - title.x) < 20 &&
                        std::abs(w.y - title.y - title.h) < 20 && w.w < 300 && w.h < 300)
                        menu = w;
                read = menu.w > 8 && t.x.screenshot(shot) ? readMenu(shot, menu) : "";
                return allRead();
            }, 5000);
            EXPECT_TRUE(allRead()) << "menu " << m << " reads:\n" << read;
            (void)!system(("DISPLAY=" + t.x.display() + " xdotool key Escape >/dev/null 2>&1").c_str());
            ASSERT_TRUE(watch.waitFor([&] { return viewableTops(t.x.display()) == before; }, 5000))
                << "menu " << m << " stayed open";
        }
    }
}

// The browser's status line tells what a user points at in words. A task
// clicked in the task pane is told as the show field tells it ("name: id
// state pc=..."): it used to read "Task tClicked = {2 ready pc=...}", the
// view's list with its braces. In the show field, typed into and ended
// with Enter, a task's name tells the task, a symbol's name where the
// symbol lies (it said "No task add3"), and a name that is neither says
// there is no such task.
TEST(Browser, TasksAndSymbolsAreToldInWords)
{
    brokdtest::Rig rig("kbc");
    ASSERT_TRUE(rig.up());
    BrowserRun b(rig);
    ToolRun &t = b.t;
    std::string value = spinningTask(t, "tClicked");
    std::vector<std::vector<Win>> rows = buttonRows(windowTree(t.x.display()));
    ASSERT_GE(rows.size(), 2u) << "the menu bar and the tool bar";
    const Win &refresh = rows[1][0];
    clickAt(t.x.display(), refresh.x + refresh.w / 2, refresh.y + refresh.h / 2);
    std::string shot = artifact(std::string("browser-task-clicked") + (b.wm ? "-mwm" : ""));
    std::pair<int, int> place{-1, -1};
    celvane::test::XWatch(t.x.display()).waitFor([&] {
        Win top = toolWindow(t.x.display(), "browser");
        return top.w && t.x.screenshot(shot) && (place = wordPlace(shot, top, "tClicked")).first >= 0;
    }, 10000);
    ASSERT_GE(place.first, 0) << "the task never showed in the pane";
    clickAt(t.x.display(), place.first, place.second);
    ASSERT_TRUE(contains(value, "ready")) << value;
    std::string status;
    for (int i = 0; i < 200 && (status = t.ok("set browserStatus")).rfind("tClicked", 0) != 0; i++)
        std::this_thread::sleep_for(milliseconds(50));
    EXPECT_EQ(status, "tClicked: " + value);
    // and the line reads so, without braces
    std::string read;
    celvane::test::XWatch(t.x.display()).waitFor([&] {
        read = b.read(shot);
        return contains(squeeze(read), squeeze("tClicked: " + value));
    }, 5000);
    EXPECT_TRUE(contains(squeeze(read), squeeze("tClicked: " + value))) << read;
    EXPECT_FALSE(contains(read, "{")) << read;

    std::string add3 = t.ok("zpxCommandSend {sym add3}");
    shot = artifact(std::string("browser-show-field") + (b.wm ? "-mwm" : ""));
    Win field;
    celvane::test::XWatch(t.x.display()).waitFor([&] { return (field = showField(windowTree(t.x.display()))).w > 0; },
                                                 10000);
    ASSERT_GT(field.w, 0) << "no show field";
    const struct {
        std::string typed, status;
    } cases[] = {
        {"tClicked", "tClicked: " + value},
        {"add3", "add3: symbol at " + add3},
        {"  add3 ", "add3: symbol at " + add3},
        {"noSuchName", "No task noSuchName"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        t.ok("set browserStatus {}");
        clickAt(t.x.display(), field.x + field.w / 2, field.y + field.h / 2);
        (void)!system(("DISPLAY=" + t.x.display() + " xdotool key ctrl+a BackSpace >/dev/null 2>&1").c_str());
        typeKeys(t.x.display(), c.typed);
        (void)!system(("DISPLAY=" + t.x.display() + " xdotool key Return >/dev/null 2>&1").c_str());
        for (int i = 0; i < 200 && (status = t.ok("set browserStatus")).empty(); i++)
            std::this_thread::sleep_for(milliseconds(50));
        EXPECT_EQ(status, c.status);
        celvane::test::XWatch(t.x.display()).waitFor([&] {
            read = b.read(shot);
            return contains(squeeze(read), squeeze(c.status));
        }, 5000);
        EXPECT_TRUE(contains(squeeze(read), squeeze(c.status))) << read;
    }
}

// The debugger as the launcher starts it (no program, the server as its
// targetServer resource), worked at its terminal pane: a task asked for
// before the program is named is refused in the command's own words, not
// as a Python exception; once the program is named the task stops at its
// start; and when the server is gone, a step that cannot resume gives the
// run controls back. They stayed grey and the status said "Running" for
// good, though gdb was at its prompt.
TEST(Pellmar, TargetTaskFromABareDebugger)
{
    brokdtest::Rig rig("kpb");
    ASSERT_TRUE(rig.up());
    TempDir dir;
    ToolRun t(celvane::test::buildPath("host/bin/pellmar"), {"-xrm", "*targetServer: " + rig.fullName()},
              wiretest::registryEnv(rig.reg.port), dir.path());
    std::unique_ptr<Mwm> wm = managerFor(t);
    EXPECT_EQ(t.ok("downtcl ping"), "pong\n");
    Win top;
    std::vector<Win> bar;
    for (int i = 0; i < 200 && (top.w == 0 || bar.size() != 5); i++) {
        std::vector<Win> tree = windowTree(t.x.display());
        top = toolWindow(t.x.display(), "pellmar");
        // under a window manager, once it has framed the window (which moves it)
        if (wm && top.depth == (tree.empty() ? 0 : tree[0].depth))
            top = Win{};
        bar.clear();
        for (const std::vector<Win> &row : buttonRows(tree))
            if (row.size() == 5)
                bar = row;
        std::this_thread::sleep_for(milliseconds(50));
    }
    ASSERT_GT(top.w, 0);
    ASSERT_EQ(bar.size(), 5u) << "the tool bar";
    // The terminal pane holds the lower part of the window, beside a
    // piece of the (empty) code view.
    Win terminal = rect(top.x, top.y + top.h / 2, top.w, top.h / 2 - 20);
    auto typeLine = [&](const std::string &line) {
        clickAt(t.x.display(), terminal.x + terminal.w / 2, terminal.y + terminal.h / 2);
        typeKeys(t.x.display(), line);
        (void)!system(("DISPLAY=" + t.x.display() + " xdotool key Return >/dev/null 2>&1").c_str());
    };
    auto waitRead = [&](const std::string &name, const std::string &text) {
        std::string shot = artifact(name + (wm ? "-mwm" : "")), read;
        celvane::test::XWatch(t.x.display()).waitFor([&] {
            read = t.x.screenshot(shot) ? readWindow(shot, terminal) : "";
            return contains(squeeze(read), squeeze(text));
        }, 10000);
        return read;
    };
    typeLine("pellmar-target " + rig.fullName() + " add3 1 2 3");
    std::string read = waitRead("pellmar-bare-target", "pellmar-target: entry add3");
    EXPECT_TRUE(contains(squeeze(read), squeeze("pellmar-target: entry add3"))) << read;
    EXPECT_FALSE(contains(squeeze(read), "python")) << read;

    // A server that is not registered: the bridge's reason, then the
    // command's own words, no Python exception.
    // (The pane's lines are read by OCR and cut at its edge: the words
    // checked are those it reads whole.)
    typeLine("pellmar-target nosuch@nowhere 0x110000");
    read = waitRead("pellmar-unknown-server", "no task started on nosuch@nowhere");
    EXPECT_TRUE(contains(squeeze(read), squeeze("no task started on nosuch@nowhere"))) << read;
    EXPECT_TRUE(contains(squeeze(read), squeeze("cannot start a task at 0x110000 on nosuch@nowhere"))) << read;
    EXPECT_FALSE(contains(squeeze(read), "python")) << read;

    typeLine("file " + brokdtest::targetImage());
    typeLine("pellmar-target " + rig.fullName() + " add3 1 2 3");
    std::string status;
    auto waitStatus = [&](const std::string &end) {
        for (int i = 0; i < 300 && !((status = t.ok("debugStatusGet")).size() >= end.size() &&
                                     status.compare(status.size() - end.size(), end.size(), end) == 0);
             i++)
            std::this_thread::sleep_for(milliseconds(50));
        return status;
    };
    std::string add3 = t.ok("zpxCommandSend {sym add3}");
    EXPECT_EQ(waitStatus("(start)"), "Stopped at " + add3 + " (start)");
    const Win &step = bar[2];
    Win label = rect(step.x + 3, step.y + 3, step.w - 6, step.h - 6);
    // a live button's label is drawn black (a grey one has none), once drawn
    auto stepLive = [&](const std::string &name) {
        std::string shot = artifact(name + (wm ? "-mwm" : ""));
        int black = 0;
        celvane::test::XWatch(t.x.display()).waitFor([&] {
            return t.x.screenshot(shot) && (black = blackPixels(shot, label)) > 0;
        }, 5000);
        return black > 0;
    };
    EXPECT_TRUE(stepLive("pellmar-bare-stopped")) << "Step is grey at a stop";

    rig.server->stop();
    typeLine("stepi");
    EXPECT_EQ(waitStatus("(not resumed)"), "Stopped at " + add3 + " (not resumed)");
    EXPECT_TRUE(stepLive("pellmar-server-gone")) << "Step stayed grey with gdb at its prompt";
}

// A targetServer resource naming no running server: the window's status
// line says the server is not attached and why (it was told on standard
// error alone, which nobody reads when the launcher started the tool).
TEST(Pellmar, UnknownTargetServerIsToldInTheWindow)
{
    brokdtest::Rig rig("kpu");
    ASSERT_TRUE(rig.startRegistry());
    TempDir dir;
    ToolRun t(celvane::test::buildPath("host/bin/pellmar"), {"-xrm", "*targetServer: nosuch@nowhere"},
              wiretest::registryEnv(rig.reg.port), dir.path());
    std::unique_ptr<Mwm> wm = managerFor(t);
    std::string shot = artifact(std::string("pellmar-unknown-target-server") + (wm ? "-mwm" : "")), read;
    std::string want = squeeze("Target server nosuch@nowhere not attached: ZPX Error 0x10131");
    bool seen = celvane::test::XWatch(t.x.display()).waitFor([&] {
        Win top = toolWindow(t.x.display(), "pellmar");
        read = top.w > 0 && t.x.screenshot(shot) ? readWindow(shot, top) : "";
        return contains(squeeze(read), want);
    }, 10000);
    EXPECT_TRUE(seen) << read;
}

// A server picked in the launcher that ends before a tool is started on
// it: the Browser icon starts nothing and the Server pane says the server
// is no longer registered, with the list read again. The browser used to
// start, fail to attach and say why on the launcher's standard error
// only, while the window showed the server as if it ran; a pick of a name
// whose server has ended is told the same way.
TEST(Launch, APickedServerThatEndedIsTold)
{
    brokdtest::Rig rig("kgone");
    ASSERT_TRUE(rig.up());
    TempDir home;
    ToolRun t(celvane::test::buildPath("host/bin/launch"), {}, BrowserRun::env(rig, home));
    std::unique_ptr<Mwm> wm = managerFor(t);
    LauncherParts parts = launcherParts(t, wm != nullptr);
    ASSERT_EQ(parts.icons.size(), 3u);
    ASSERT_GT(parts.list.h, 0);
    const Win &list = parts.list, &browser = parts.icons[0];
    auto waitRead = [&](const std::string &name, const std::string &text) {
        std::string shot = artifact(name), read;
        celvane::test::XWatch(t.x.display()).waitFor([&] {
            Win w = launchWindow(t.x.display());
            read = w.w && t.x.screenshot(shot) ? readWindow(shot, w) : "";
            return contains(squeeze(read), squeeze(text));
        }, 10000);
        return read;
    };
    // (the pane's first line, the name, ends beside its scroll bar's arrow,
    // which OCR reads as a letter: the name is looked for on its own)
    const std::string told = "is no longer registered: its server has ended";
    for (bool clickBrowser : {true, false}) {
        SCOPED_TRACE(clickBrowser ? "Browser clicked" : "picked");
        if (!rig.server) {
            ASSERT_TRUE(rig.startServer());
        }
        ASSERT_EQ(t.ok("launchRefresh"), rig.fullName());
        if (clickBrowser) {
            clickAt(t.x.display(), list.x + 20, list.y + 8);   // the only server
            for (int i = 0; i < 100 && t.ok("set launchServer") != rig.fullName(); i++)
                std::this_thread::sleep_for(milliseconds(50));
            ASSERT_TRUE(rig.waitRegistered(true));
        }
        rig.server->stop();
        rig.server.reset();
        ASSERT_TRUE(rig.waitRegistered(false));
        if (clickBrowser)
            clickAt(t.x.display(), browser.x + browser.w / 2, browser.y + browser.h / 2);
        else
            clickAt(t.x.display(), list.x + 20, list.y + 8);
        std::string read = waitRead(std::string("launch-ended-") + (clickBrowser ? "browser" : "pick") +
                                        (wm ? "-mwm" : ""), told);
        EXPECT_TRUE(contains(squeeze(read), squeeze(told))) << read;
        EXPECT_TRUE(contains(squeeze(read), squeeze(rig.name))) << read;
        // the list read again: the name is gone from it
        std::string shot = artifact(std::string("launch-ended-list") + (wm ? "-mwm" : ""));
        std::string inList = t.x.screenshot(shot) ? readWindow(shot, list) : "(no screenshot)";
        EXPECT_FALSE(contains(squeeze(inList), squeeze(rig.name))) << inList;
        EXPECT_EQ(t.ok("set launchServer"), "");
        EXPECT_TRUE(childrenOf(t.p->pid(), false).empty()) << "a browser was started";
        EXPECT_FALSE(contains(t.p->log(), "Couldn't attach")) << t.p->log();
    }
}
