// The target shell's tests: a registry, the simulator with a PowerPC image
// of the test's own, a target server, and tarlo started on a terminal or
// with a script on its standard input.
#pragma once

#include "celvane/brokdTest.h"
#include "celvane/ptyDriver.h"

#include <memory>
#include <string>
#include <vector>

namespace shelltest {

using namespace brokdtest;

// The image every shell test runs: variables of each type, routines that
// count their calls, a double routine, and whatever the test adds.
inline const char kImageSource[] =
    "int counter = 5;\n"
    "int calls = 0;\n"
    "int table[4] = {1, 2, 3, 4};\n"
    "char cbuf[8] = \"abcdefg\";\n"
    "short sval = -2;\n"
    "int add3(int a, int b, int c) { return a + b + c; }\n"
    "int counted(void) { return ++calls; }\n"
    "double dpass(int a, double b) { (void)a; return b; }\n"
    "int spinFor(int n) { volatile int i = 0; while (i < n) i++; return i; }\n"
    "volatile int spun;\n"
    "int spinForever(void) { for (;;) spun++; }\n";

// Builds the image (the shell's char is signed; doubles travel in
// register pairs); empty on failure, with the compiler's words in *log.
inline std::string buildImage(TempDir &dir, const std::string &extra, std::string *log)
{
    std::string src = dir.write("img.c", std::string(kImageSource) + extra);
    std::string out = dir.file("img.elf");
    std::string cmd = "powerpc-linux-gnu-gcc -O1 -fsigned-char -msoft-float -nostdlib -static "
                      "-Wl,-Ttext=0x110000 -Wl,-e,add3 -o " + out + " " + src + " 2>" +
                      dir.file("cc.log");
    int rc = system(cmd.c_str());
    *log = readFile(dir.file("cc.log"));
    return rc == 0 ? out : "";
}

struct ShellRig {
    RegistryDaemon reg;
    TempDir dir, home;
    int udp = freeUdpPort();
    std::string name, image;
    std::unique_ptr<Process> sim, server;

    explicit ShellRig(std::string serverName) : name(std::move(serverName)) {}
    std::string fullName() const { return name + "@" + hostName(); }

    bool build(const std::string &extra = "")
    {
        std::string log;
        image = buildImage(dir, extra, &log);
        EXPECT_FALSE(image.empty()) << log;
        return !image.empty();
    }
    bool startSim()
    {
        sim = std::make_unique<Process>(
            "tgtsim", std::vector<std::string>{program("tgtsim"), "-p", std::to_string(udp), "-c",
                                               image});
        sim->start();
        return sim->waitForLine("tgtsim ready", milliseconds(20000));
    }
    bool startServer(std::vector<std::string> extra = {})
    {
        Process::Options o;
        o.env = registryEnv(reg.port);
        o.env["HOME"] = dir.path();
        o.env["ZORVAN_BASE"] = buildBase();
        server = std::make_unique<Process>(
            "brokd",
            [&] {
                std::vector<std::string> a = {program("brokd"), "-p", std::to_string(udp), "-n",
                                              name, "-c", image, "-Bt", "1", "-Br", "2"};
                a.insert(a.end(), extra.begin(), extra.end());
                a.push_back("localhost");
                return a;
            }(),
            o);
        server->start();
        return waitRegistered();
    }
    bool waitRegistered(int ms = 20000)
    {
        useRegistry(reg.port);
        HZPX h = nullptr;
        zpxInitialize(&h);
        bool ok = false;
        for (int i = 0; i < ms / 100 && !ok; i++) {
            ZPX_SVR_DESC *d = zpxInfoQ(h, ("^" + name + "@").c_str(), "^brokd$", nullptr);
            ok = d != nullptr;
            if (d)
                zpxResultFree(h, d);
            else
                std::this_thread::sleep_for(milliseconds(100));
        }
        zpxTerminate(h);
        return ok;
    }
    bool up(const std::string &extra = "")
    {
        return build(extra) && reg.start() && startSim() && startServer();
    }
    // What tarlo needs in its environment.
    std::vector<std::string> env() const
    {
        std::vector<std::string> e;
        for (auto &kv : registryEnv(reg.port))
            e.push_back(kv.first + "=" + kv.second);
        e.push_back("HOME=" + home.path());
        e.push_back("ZORVAN_BASE=" + buildBase());
        e.push_back("TERM=dumb");
        return e;
    }
    Process::Options scriptOptions(const std::string &script) const
    {
        Process::Options o;
        o.env = registryEnv(reg.port);
        o.env["HOME"] = home.path();
        o.env["ZORVAN_BASE"] = buildBase();
        o.stdinPath = dir.write("script-" + std::to_string(scripts++), script);
        o.cwd = dir.path();   // relative names in a script are the rig's files
        return o;
    }
    // tarlo with a script on its standard input; answers its output.
    std::string runScript(const std::string &script, std::vector<std::string> args = {},
                          int *status = nullptr) const
    {
        std::vector<std::string> argv = {program("tarlo")};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back(fullName());
        Process p("tarlo", argv, scriptOptions(script));
        p.start();
        int st = p.wait(milliseconds(60000));
        if (status)
            *status = st;
        return readFile(p.logPath());
    }
    // tarlo on a terminal of its own.
    std::unique_ptr<PtySession> terminal(std::vector<std::string> args = {}, int cols = 80) const
    {
        std::vector<std::string> argv = {program("tarlo")};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back(fullName());
        return std::make_unique<PtySession>(argv, env(), cols, 24);
    }
    mutable int scripts = 0;
};

}  // namespace shelltest
