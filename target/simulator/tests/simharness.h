// Test harness: a real tgtsim process (with a socat pty pair for the serial
// line and a private pipe directory), and attaching to it through a real
// back end plug-in the way the target server does.
#pragma once

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "agentlink.h"
#include "celvane/testsupport.h"

namespace simtest {

using namespace celvane::test;

// The cast goes through void (*)(void) because compilers accept that type as a neutral step
// between unlike function types; a direct cast can draw a warning.
inline const xdrproc_t kXdrVoid = (xdrproc_t)(void (*)(void))xdr_void;

inline std::string fixture(const std::string &name)
{
    return sourcePath("target/simulator/tests/fixtures/" + name);
}

inline std::vector<uint8_t> readBytes(const std::string &path)
{
    // A file that cannot be opened gives an empty vector and no test failure, so callers that need
    // the bytes should check the size.
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Offset of a routine in <cpu>.bin.
inline uint32_t routineOffset(const std::string &cpu, const std::string &name)
{
    std::ifstream f(fixture(cpu + ".syms"));
    std::string n, off;
    // Each entry is a name and a hexadecimal offset separated by white space: "foo 1c" gives 28.
    // The first match wins.
    while (f >> n >> off)
        if (n == name)
            return (uint32_t)std::stoul(off, nullptr, 16);
    // Marks the test as failed but lets it run on. The 0 returned is also a possible real offset,
    // so only the recorded failure tells the two apart.
    ADD_FAILURE() << "no routine " << name << " for " << cpu;
    return 0;
}

// Tests fill this by position, as in SimOptions{{"-noudp"}, true, false}, so the order of the
// fields must stay.
struct SimOptions {
    std::vector<std::string> args;   // extra tgtsim options
    bool serial = false;
    bool pipes = false;
};

class Sim {
public:
    explicit Sim(SimOptions o = {}) : opts_(std::move(o))
    {
        // Changes the environment of the whole test process, so that a zdbpipe back end attached
        // later looks in this simulator's directory. With several Sim objects the last one
        // constructed decides.
        setenv("ZORVAN_PIPE_DIR", pipeDir().c_str(), 1);
        if (opts_.serial) {
            socat_ = std::make_unique<Process>(
                "socat", std::vector<std::string>{"/usr/bin/socat", "-d", "-d",
                                                  "pty,raw,echo=0,link=" + hostTty(),
                                                  "pty,raw,echo=0,link=" + targetTty()});
            socat_->start();
            // The pty links must exist before start() passes targetTty() to the simulator.
            EXPECT_TRUE(socat_->waitForLine("starting data transfer loop"));
        }
        start();
    }

    void start()
    {
        // Port 0: the simulator binds a free port itself and names it in its
        // ready line, so no other program can take it in between.
        std::vector<std::string> argv = {program("tgtsim"), "-p", "0"};
        if (opts_.serial) {
            argv.push_back("-tty");
            argv.push_back(targetTty());
        }
        if (opts_.pipes) {
            argv.push_back("-pipedir");
            argv.push_back(pipeDir());
        }
        // The test's own options come last, after the fixed ones.
        argv.insert(argv.end(), opts_.args.begin(), opts_.args.end());
        proc_ = std::make_unique<Process>("tgtsim", argv);
        proc_->start();
        // A failed ASSERT returns from start() only. The constructor still completes, with
        // udpPort_ left at 0, and the test goes on, marked as failed.
        ASSERT_TRUE(proc_->waitForLine("tgtsim ready")) << proc_->log();
        std::string log = proc_->log();
        size_t at = log.find(" udp=");
        ASSERT_NE(at, std::string::npos) << log;
        // Skips the five characters of " udp=", and stoi stops at the first non-digit: " udp=40123
        // x" gives 40123.
        udpPort_ = std::stoi(log.substr(at + 5));
    }

    ~Sim()
    {
        // The client side ends first, while the simulator is still running; then the simulator
        // goes, and last the pty pair it may have open.
        rpcCoreEnd();
        proc_.reset();
        socat_.reset();
    }

    Process &process() { return *proc_; }
    int udpPort() const { return udpPort_; }
    std::string hostTty() const { return dir_.file("host-tty"); }
    std::string targetTty() const { return dir_.file("target-tty"); }
    std::string pipeDir() const { return dir_.file("pipes"); }
    const TempDir &dir() const { return dir_; }

private:
    SimOptions opts_;
    // Declared before the processes and pipeDirMaker_: it must exist when the maker creates the
    // pipe directory, and it is destroyed only after both processes are gone.
    TempDir dir_;
    int udpPort_ = 0;
    std::unique_ptr<Process> socat_;
    std::unique_ptr<Process> proc_;

public:
    // Made at construction, before the simulator starts.
    struct PipeDirMaker {
        PipeDirMaker(const TempDir &d) { mkdir(d.file("pipes").c_str(), 0700); }
    } pipeDirMaker_{dir_};
};

struct Attached {
    int status = -1;      // bkendInitialize result
    int error = 0;        // errno after a failure
    BKEND_DESC desc{};
    BKEND_LINK_DESC link{};
};

// Loads a back end, parses its options as the server would, initialises it.
inline Attached attach(const std::string &backend, std::vector<std::string> options,
                       const std::string &target = "127.0.0.1")
{
    Attached a;
    if (bkendAttach(backend.c_str()) != OK) {
        ADD_FAILURE() << "cannot load back end " << backend;
        // Status stays -1 and error stays 0 here, as initialisation was never tried.
        return a;
    }
    FLAG_DESC *flags = bkendFlagGet();
    // The first word stands in for the program name, which is why argc must come back as 1 once
    // the parser has taken every option: {"-Br", "1"} goes in as 3.
    std::vector<std::string> words = {"test"};
    words.insert(words.end(), options.begin(), options.end());
    std::vector<char *> argv;
    // These pointers lead into the strings of words, which must not be changed or resized from
    // here on.
    for (auto &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    int argc = (int)words.size();
    EXPECT_EQ(flagParse(flags, flagTableRows(flags), &argc, argv.data()), OK);
    EXPECT_EQ(argc, 1) << "options left over";
    a.status = bkendInitialize(target.c_str(), &a.desc, &a.link);
    if (a.status != OK)
        a.error = errnoGet();
    return a;
}

// The back-end options that reach a simulator over each transport.
inline std::vector<std::string> backendOptions(const std::string &backend, const Sim &sim)
{
    if (backend == "zdbrpc")
        return {"-p", std::to_string(sim.udpPort()), "-Bt", "1", "-Br", "3"};
    if (backend == "zdbserial")
        return {"-d", sim.hostTty(), "-b", "38400", "-Bt", "1", "-Br", "3"};
    // No address is needed for the pipe back end; it finds the directory through the environment
    // variable set by Sim.
    return {"-Bt", "1", "-Br", "3"};
}

// Returns 0 on success. A caller that passes info releases its contents with xdr_free, as the
// decoded reply holds allocated data.
inline uint32_t connect(ZDB_TGT_INFO *info = nullptr)
{
    return zdbConnect(0x1234, "testhost", info);
}

inline uint32_t directCall(uint32_t entry, std::vector<uint32_t> args, uint32_t &result,
                           uint32_t options = 0, uint32_t *high = nullptr, uint32_t argKinds = 0)
{
    ZDB_DIRECT_CALL_ARGS a{};
    a.options = options;
    a.entry = entry;
    a.argKinds = argKinds;
    // Arguments past ZDB_MAX_ARGS are dropped without notice, and unused places stay 0.
    for (size_t i = 0; i < args.size() && i < ZDB_MAX_ARGS; i++)
        a.args[i] = args[i];
    ZDB_CALL_REPLY r{};
    uint32_t st = zdbCall(ZDB_DIRECT_CALL, (xdrproc_t)xdr_ZDB_DIRECT_CALL_ARGS, &a,
                          (xdrproc_t)xdr_ZDB_CALL_REPLY, &r);
    // The low half of the value; the high half is handed out only on request. A 64-bit 0x100000002
    // gives result 2 and *high 1. Both mean something only when the returned status is 0.
    result = r.valueLo;
    if (high)
        *high = r.valueHi;
    return st;
}

// Unlike directCall, this yields an id rather than the routine's value; Ev has callId, retHi and
// retLo for matching a later event to the call.
inline uint32_t funcCall(uint32_t entry, std::vector<uint32_t> args, uint32_t &callId,
                         uint32_t returnType = ZDB_CALL_RET_INT, uint32_t argKinds = 0)
{
    ZDB_CTX_CREATE_ARGS a{};
    a.argKinds = argKinds;
    a.ctxType = ZDB_CTX_TASK;
    a.returnType = returnType;
    a.name = (char *)"tcall";
    a.entry = entry;
    for (size_t i = 0; i < args.size() && i < ZDB_MAX_ARGS; i++)
        a.args[i] = args[i];
    ZDB_VALUE_REPLY r{};
    uint32_t st = zdbCall(ZDB_FUNC_CALL, (xdrproc_t)xdr_ZDB_CTX_CREATE_ARGS, &a,
                          (xdrproc_t)xdr_ZDB_VALUE_REPLY, &r);
    callId = r.value;
    return st;
}

// Owns copies of the text and data, so it outlives the reply that waitEvent frees.
struct Ev {
    uint32_t type, ctxType, ctxId, evtptId, pc, callId, retHi, retLo, channel;
    std::string text;
    std::string data;
};

// Polls events until one satisfies `want` (collecting all seen in `seen`).
inline bool waitEvent(const std::function<bool(const Ev &)> &want, Ev *found = nullptr,
                      std::vector<Ev> *seen = nullptr, int timeoutMs = 15000)
{
    // Counts only the sleeps: 15000 ms allows 750 polls, and time spent inside the calls comes on
    // top.
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        ZDB_VALUE_ARGS max{0};
        ZDB_EVENT_GET_REPLY r{};
        uint32_t st = zdbCall(ZDB_EVENT_GET, (xdrproc_t)xdr_ZDB_VALUE_ARGS, &max,
                              (xdrproc_t)xdr_ZDB_EVENT_GET_REPLY, &r);
        bool hit = false;
        for (uint32_t i = 0; st == 0 && i < r.numEvents; i++) {
            const ZDB_EVENT &e = r.events[i];
            // A null text becomes an empty string, since std::string cannot be built from null.
            // Data is copied by length because it may hold zero bytes.
            Ev ev{e.evtType, e.ctx.ctxType, e.ctx.ctxId, e.evtptId, e.pc, e.callId, e.retValHi, e.retValLo,
                  e.vioChannel, e.text ? e.text : "", std::string((char *)e.data, e.numBytes)};
            if (seen)
                seen->push_back(ev);
            // After the first match the loop still runs through the batch, so seen also receives
            // the events behind it, while found keeps the first.
            if (!hit && want(ev)) {
                hit = true;
                if (found)
                    *found = ev;
            }
        }
        xdr_free((xdrproc_t)xdr_ZDB_EVENT_GET_REPLY, (char *)&r);
        if (hit)
            return true;
        // A failed call ends the wait at once instead of polling a broken link until the time-out.
        if (st != 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

inline uint32_t command(const std::string &text, std::string &answer)
{
    ZDB_STRING_ARGS a{(char *)text.c_str()};
    ZDB_STRING_REPLY r{};
    uint32_t st = zdbCall(ZDB_COMMAND, (xdrproc_t)xdr_ZDB_STRING_ARGS, &a,
                          (xdrproc_t)xdr_ZDB_STRING_REPLY, &r);
    // Copied before xdr_free releases the reply's text; a reply without text gives an empty
    // answer.
    answer = r.text ? r.text : "";
    xdr_free((xdrproc_t)xdr_ZDB_STRING_REPLY, (char *)&r);
    return st;
}

}  // namespace simtest
