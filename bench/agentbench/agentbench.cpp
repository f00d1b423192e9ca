// agentbench: reads 1 MiB of simulated target memory through each back end
// (UDP, serial line over a pty pair, named pipes) and compares each with a
// bare UDP round trip of the same request and reply sizes, in the same run.
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "agentlink.h"

namespace {

// Every link carries this 1 MiB whole, and it is also the numerator of both MiB/s figures further
// down.
const uint32_t kSize = 1 << 20;
const uint32_t kAddr = 0x100000;

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A non-empty ZORVAN_BASE decides the directory. Otherwise the path of the running program loses
// its last two parts: /x/host/bench/agentbench becomes /x/host, and "/bin" is added.
std::string binDir()
{
    const char *base = getenv("ZORVAN_BASE");
    if (base && *base)
        return std::string(base) + "/host/bin";
    char self[4096];
    // readlink writes no terminating zero, so one byte of the buffer is kept back for it.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return ".";
    self[n] = '\0';
    // This program lives in host/bench; the others in host/bin beside it.
    std::string s = self;
    s = s.substr(0, s.rfind('/'));
    return s.substr(0, s.rfind('/')) + "/bin";
}

// Returns as soon as the child is forked. A failed exec shows only as exit status 127, so callers
// learn that the program is up by watching its log with waitFor. args[0] must be a path, because
// execv does not search PATH.
pid_t spawn(const std::vector<std::string> &args, const std::string &log)
{
    pid_t pid = fork();
    if (pid == 0) {
        // The child leads its own process group, which is what lets main signal it with a negative
        // pid, along with whatever it started itself.
        setpgid(0, 0);
        int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back((char *)a.c_str());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // _exit skips the exit handlers and the stdio buffers copied from the parent, which exit
        // would run and flush a second time.
        _exit(127);
    }
    return pid;
}

// Polls about every 20 ms and opens the file afresh each time, so a log that does not exist yet
// just counts as not ready. Only the first 8191 bytes are searched, so the text has to come early
// in the log.
bool waitFor(const std::string &path, const std::string &text, double secs)
{
    for (double t0 = now(); now() - t0 < secs;) {
        FILE *f = fopen(path.c_str(), "r");
        if (f) {
            char buf[8192];
            size_t n = fread(buf, 1, sizeof buf - 1, f);
            fclose(f);
            buf[n] = '\0';
            if (strstr(buf, text.c_str()))
                return true;
        }
        usleep(20000);
    }
    return false;
}

// Bare UDP: `rounds` exchanges of a request of `req` bytes answered by
// `rep` bytes from an echo thread. Answers seconds.
double bareUdp(int rounds, size_t req, size_t rep)
{
    int srv = socket(AF_INET, SOCK_DGRAM, 0), cli = socket(AF_INET, SOCK_DGRAM, 0);
    struct sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero here, so the kernel picks a free one. getsockname then writes it back
    // into a, the address the client sends to.
    bind(srv, (struct sockaddr *)&a, sizeof a);
    socklen_t len = sizeof a;
    getsockname(srv, (struct sockaddr *)&a, &len);
    std::thread echo([&] {
        std::vector<char> in(65536), out(rep, 'x');
        for (int i = 0; i < rounds; i++) {
            struct sockaddr_in from{};
            socklen_t fl = sizeof from;
            if (recvfrom(srv, in.data(), in.size(), 0, (struct sockaddr *)&from, &fl) < 0)
                break;
            sendto(srv, out.data(), out.size(), 0, (struct sockaddr *)&from, fl);
        }
    });
    std::vector<char> q(req, 'q'), r(65536);
    double t0 = now();
    // One request is under way at a time: the next leaves only after the reply is in, so the time
    // is the sum of the round trips.
    for (int i = 0; i < rounds; i++) {
        sendto(cli, q.data(), q.size(), 0, (struct sockaddr *)&a, sizeof a);
        recv(cli, r.data(), r.size(), 0);
    }
    double t = now() - t0;
    echo.join();
    close(srv);
    close(cli);
    return t;
}

}  // namespace

int main()
{
    signal(SIGPIPE, SIG_IGN);
    char tmpl[] = "/tmp/agentbench-XXXXXX";
    if (!mkdtemp(tmpl)) {
        perror("agentbench: mkdtemp");
        return 1;
    }
    std::string dir = tmpl;
    std::string pipes = dir + "/pipes";
    mkdir(pipes.c_str(), 0700);
    // Set before both spawns, so that the children inherit it as well as this process.
    setenv("ZORVAN_PIPE_DIR", pipes.c_str(), 1);
    std::string hostTty = dir + "/host-tty", tgtTty = dir + "/target-tty";
    // Bytes written to one pty come out of the other. The log line is awaited before the simulator
    // is started on its end.
    pid_t socat = spawn({"/usr/bin/socat", "-d", "-d", "pty,raw,echo=0,link=" + hostTty,
                         "pty,raw,echo=0,link=" + tgtTty},
                        dir + "/socat.log");
    if (!waitFor(dir + "/socat.log", "starting data transfer loop", 10)) {
        fprintf(stderr, "agentbench: socat did not start\n");
        return 1;
    }
    pid_t sim = spawn({binDir() + "/tgtsim", "-p", "0", "-tty", tgtTty, "-pipedir", pipes},
                      dir + "/tgtsim.log");
    if (!waitFor(dir + "/tgtsim.log", "tgtsim ready", 10)) {
        fprintf(stderr, "agentbench: tgtsim did not start (see %s/tgtsim.log)\n", dir.c_str());
        kill(-socat, SIGTERM);
        return 1;
    }
    int port = 0;
    // The simulator is started with port 0, so the port to use is taken from its log: " udp=" is
    // five characters, and " udp=40123" gives 40123.
    if (FILE *f = fopen((dir + "/tgtsim.log").c_str(), "r")) {
        char line[512];
        while (fgets(line, sizeof line, f))
            if (const char *u = strstr(line, " udp="))
                port = atoi(u + 5);
        fclose(f);
    }

    struct Link {
        const char *backend;
        std::vector<std::string> opts;
    } links[] = {
        {"zdbrpc", {"-p", std::to_string(port)}},
        {"zdbserial", {"-d", hostTty, "-b", "38400"}},
        {"zdbpipe", {}},
    };
    std::vector<uint8_t> data(kSize), back(kSize);
    // The product wraps at 32 bits and its top byte is kept: i = 1 gives 0x9E, i = 2 gives 0x3C.
    // Neighbouring bytes differ, so misplaced data is likely to show in the comparison.
    for (uint32_t i = 0; i < kSize; i++)
        data[i] = (uint8_t)(i * 2654435761u >> 24);
    printf("%-10s %8s %10s %12s %12s %8s\n", "back end", "chunk", "requests", "MiB/s", "bare MiB/s", "ratio");
    int status = 0;
    for (Link &l : links) {
        if (bkendAttach(l.backend) != OK) {
            status = 1;
            // A link that fails marks the exit status, and the remaining ones are still measured.
            continue;
        }
        FLAG_DESC *flags = bkendFlagGet();
        std::vector<std::string> words = {"agentbench"};
        words.insert(words.end(), l.opts.begin(), l.opts.end());
        std::vector<char *> argv;
        // argv points into the strings of words, so words must not change from here until the
        // flags are parsed.
        for (auto &w : words)
            argv.push_back((char *)w.c_str());
        argv.push_back(nullptr);
        int argc = (int)words.size();
        flagParse(flags, flagTableRows(flags), &argc, argv.data());
        BKEND_DESC desc;
        BKEND_LINK_DESC link;
        if (bkendInitialize("127.0.0.1", &desc, &link) != OK || zdbConnect(1, "agentbench", nullptr) != 0) {
            fprintf(stderr, "agentbench: cannot attach through %s\n", l.backend);
            status = 1;
            continue;
        }
        uint32_t chunk = zdbXferMax();
        // The write puts known bytes in place for the read and is not timed.
        if (zdbMemWrite(kAddr, data.data(), kSize, 0) != 0) {
            fprintf(stderr, "agentbench: write through %s failed\n", l.backend);
            status = 1;
            continue;
        }
        double t0 = now();
        uint32_t st = zdbMemRead(kAddr, back.data(), kSize, 0);
        double t = now() - t0;
        if (st != 0 || back != data) {
            fprintf(stderr, "agentbench: read through %s failed (%#x)\n", l.backend, st);
            status = 1;
            continue;
        }
        // Rounded up, so a last partial chunk counts as a request: a chunk of 1000 bytes would
        // give 1049 rounds for 1048576 bytes.
        int rounds = (int)((kSize + chunk - 1) / chunk);
        double bare = bareUdp(rounds, 64, chunk + 32);
        // Both rates cover the same amount of data, so the ratio is bare time over link time: 0.50
        // means the link took twice as long as bare UDP.
        double mibs = (kSize / 1048576.0) / t, bareMibs = (kSize / 1048576.0) / bare;
        printf("%-10s %8u %10d %12.1f %12.1f %8.2f\n", l.backend, chunk, rounds, mibs, bareMibs, mibs / bareMibs);
        rpcCoreEnd();
    }
    // The negative pids signal the whole groups made in spawn, and the waits then reap both
    // children.
    kill(-sim, SIGTERM);
    kill(-socat, SIGTERM);
    waitpid(sim, nullptr, 0);
    waitpid(socat, nullptr, 0);
    std::string rm = "rm -rf '" + dir + "'";
    if (system(rm.c_str()) != 0)
        fprintf(stderr, "agentbench: could not remove %s\n", dir.c_str());
    return status;
}
