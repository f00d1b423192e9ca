// brokdbench: memory throughput through the target server against the back
// end alone, many tools at once, and the server's peak memory.
//   brokdbench serverName udpPort brokdPid
#include <agentlink.h>
#include <zpxapi.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
const uint32_t BLOCK = 1 << 20;
const uint32_t ADDR = 0x200000;
const int ROUNDS = 5;

double seconds(Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); }

// One attached client of the server. ex is set only once attach has succeeded, so read and write
// may be called only after it returned true. The destructor detaches and terminates whenever h is
// set, so leaving the scope ends the session.
struct Tool {
    HZPX h = nullptr;
    HEXCHANGE ex = nullptr;
    bool attach(const char *server, const char *name) {
        if (zpxInitialize(&h) != 0 || zpxToolAttach(h, server, name) != 0)
            return false;
        ex = zpxExchangeHandleGet(h);
        return true;
    }
    ~Tool() {
        if (h) {
            zpxToolDetach(h);
            zpxTerminate(h);
        }
    }
    bool write(uint32_t addr, const void *p, uint32_t n) {
        ZPX_MSG_MEM_COPY_DESC in{};
        in.zpxCore = *zpxMsgCoreGet(h);
        in.source = (char *)p;
        in.destination = addr;
        in.numBytes = n;
        ZPX_MSG_RESULT out{};
        // Two results have to be zero: that of the exchange itself and the error code carried in
        // the reply. The reply is freed on either outcome, which is why out starts zeroed.
        bool ok = zpxExchange(ex, ZPX_MEM_WRITE, &in, &out) == 0 && out.zpxCore.errCode == 0;
        zpxExchangeFree(ex, ZPX_MEM_WRITE, &out);
        return ok;
    }
    // A reply with fewer bytes than asked for counts as a failure, and p is then left untouched.
    bool read(uint32_t addr, void *p, uint32_t n) {
        ZPX_MSG_MEM_READ_DESC in{};
        in.zpxCore = *zpxMsgCoreGet(h);
        in.source = addr;
        in.numBytes = n;
        ZPX_MSG_MEM_COPY_DESC out{};
        bool ok = zpxExchange(ex, ZPX_MEM_READ, &in, &out) == 0 && out.zpxCore.errCode == 0 &&
                  out.numBytes == n;
        // The copy has to come before zpxExchangeFree, since out.source belongs to the reply.
        if (ok)
            memcpy(p, out.source, n);
        zpxExchangeFree(ex, ZPX_MEM_READ, &out);
        return ok;
    }
};

// VmHWM is the peak resident size that Linux keeps for a process. The number follows the six
// characters of the label, and strtol skips the blanks before it. Answers -1 if the process is
// gone or the line is absent.
long peakKiB(int pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: brokdbench serverName udpPort brokdPid\n");
        return 2;
    }
    const char *server = argv[1];
    std::vector<uint8_t> data(BLOCK), back(BLOCK);
    // Only the low byte is kept: 7, 38, 69 and so on, with i = 9 wrapping to 30. As 31 is odd, the
    // pattern runs through all 256 values before it repeats.
    for (uint32_t i = 0; i < BLOCK; i++)
        data[i] = (uint8_t)(i * 31 + 7);

    // The back end alone: the same agent through the back-end library in
    // this process.
    if (bkendAttach("zdbrpc") != 0) {
        fprintf(stderr, "brokdbench: cannot load the zdbrpc back end\n");
        return 1;
    }
    char *fargv[] = {(char *)"brokdbench", (char *)"-p", argv[2], nullptr};
    int fargc = 3;
    FLAG_DESC *flags = bkendFlagGet();
    if (flags)
        flagParse(flags, flagTableRows(flags), &fargc, fargv);
    BKEND_DESC desc{};
    BKEND_LINK_DESC link{};
    if (bkendInitialize("localhost", &desc, &link) != 0 || zdbConnect(0x5eed, "bench", nullptr) != 0) {
        fprintf(stderr, "brokdbench: cannot reach the agent on port %s\n", argv[2]);
        return 1;
    }
    auto t0 = Clock::now();
    // Each timed loop moves the block ROUNDS times, and the first failure ends the program with
    // status 1 through the comma expression.
    for (int r = 0; r < ROUNDS; r++)
        if (zdbMemWrite(ADDR, data.data(), BLOCK, 0) != 0)
            return fprintf(stderr, "brokdbench: back-end write failed\n"), 1;
    double bkWrite = seconds(t0);
    t0 = Clock::now();
    for (int r = 0; r < ROUNDS; r++)
        if (zdbMemRead(ADDR, back.data(), BLOCK, 0) != 0)
            return fprintf(stderr, "brokdbench: back-end read failed\n"), 1;
    double bkRead = seconds(t0);

    // Through the server.
    Tool t;
    // This tool stays attached until main returns, so it is still a client while the 32 threads
    // run.
    if (!t.attach(server, "brokdbench")) {
        fprintf(stderr, "brokdbench: cannot attach to %s\n", server);
        return 1;
    }
    t0 = Clock::now();
    for (int r = 0; r < ROUNDS; r++)
        if (!t.write(ADDR, data.data(), BLOCK))
            return fprintf(stderr, "brokdbench: write through the server failed\n"), 1;
    double svWrite = seconds(t0);
    t0 = Clock::now();
    for (int r = 0; r < ROUNDS; r++)
        if (!t.read(ADDR, back.data(), BLOCK))
            return fprintf(stderr, "brokdbench: read through the server failed\n"), 1;
    double svRead = seconds(t0);
    // Compared after the clock was read, so the check does not count in the read time.
    if (back != data)
        return fprintf(stderr, "brokdbench: bytes read back differ\n"), 1;

    // Five rounds of 1 MiB make 5. The printed ratios divide server time by back-end time, so 2.00
    // means the server path took twice as long.
    double mib = ROUNDS * (double)BLOCK / (1 << 20);
    printf("1 MiB blocks x %d          back end alone    through brokd    ratio\n", ROUNDS);
    printf("memory write  MiB/s       %10.1f       %10.1f     %5.2f\n", mib / bkWrite,
           mib / svWrite, bkWrite / svWrite);
    printf("memory read   MiB/s       %10.1f       %10.1f     %5.2f\n", mib / bkRead, mib / svRead,
           bkRead / svRead);

    // 32 tools, 1000 requests each: every tool reads back its own word and
    // checks it, so a lost or mixed reply is counted.
    const int TOOLS = 32, REQUESTS = 1000;
    std::atomic<int> bad{0}, done{0};
    t0 = Clock::now();
    std::vector<std::thread> threads;
    // i is captured by value because the loop goes on changing it while the threads run. The rest
    // is captured by reference, which holds because the threads are joined before main leaves this
    // scope.
    for (int i = 0; i < TOOLS; i++)
        threads.emplace_back([&, i] {
            Tool tool;
            std::string name = "bench" + std::to_string(i);
            if (!tool.attach(server, name.c_str())) {
                // A tool that cannot attach counts all its requests as bad, so done and bad still
                // add up to 32000.
                bad += REQUESTS;
                return;
            }
            // The words lie past the measured block, 64 bytes apart: tool 0 uses 0x300000 and tool
            // 1 uses 0x300040, so no tool overwrites another's.
            uint32_t addr = ADDR + BLOCK + 64 * (uint32_t)i;
            for (int k = 0; k < REQUESTS; k++) {
                // The value holds the tool number above bit 16 and the step below. An even step
                // writes it and reads it back; the odd step after it only reads and expects the
                // even step's value. For tool 3, steps 4 and 5 both expect 0x30004.
                uint32_t v = (uint32_t)(i << 16 | k), got = 0;
                bool ok = (k % 2 == 0) ? tool.write(addr, &v, 4) && tool.read(addr, &got, 4) && got == v
                                       : tool.read(addr, &got, 4) && got == (uint32_t)(i << 16 | (k - 1));
                ok ? done++ : bad++;
            }
        });
    for (auto &th : threads)
        th.join();
    // Taken after the joins, so the time includes each tool's attach and detach.
    double many = seconds(t0);
    printf("%d tools x %d requests: %d answered right, %d lost or wrong, %.0f requests/s\n", TOOLS,
           REQUESTS, done.load(), bad.load(), (TOOLS * REQUESTS) / many);
    // Read last, so the peak covers the block transfers and the 32 tools alike.
    printf("peak memory of brokd: %ld KiB\n", peakKiB(atoi(argv[3])));
    // Only lost or wrong replies affect the status here, not the speeds.
    return bad ? 1 : 0;
}
