// The engine link's costs, each against a reference measured in the same
// run:
//  1. "get_class" round trips per second through the link (the navigator's
//     request interface, its wait and reader) against the engine kstrndb,
//     against a bare SOCK_SEQPACKET ping-pong of the same record sizes
//     between two processes;
//  2. a 50,000-function list read through the transfer file by the link's
//     function reader, against reading the same file with stdio and
//     splitting it at ";".
//
//   linkbench <directory holding kstrndb> [seconds per case]
#include <appdb/appdb.h>
#include <link/vizo.h>
#include <model/apdclass.h>
#include <views/vcollect.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// Round trips per second of a bare SEQPACKET pair: the child answers every
// record at once with a record of `reply` bytes.
double pingpong(size_t request, size_t reply, double secs)
{
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sv) != 0)
        return 0;
    pid_t pid = fork();
    if (pid == 0) {
        close(sv[0]);
        std::string in(200000, '\0'), out(reply, 'r');
        while (recv(sv[1], in.data(), in.size(), 0) > 0)
            if (send(sv[1], out.data(), out.size(), 0) < 0)
                break;
        _exit(0);
    }
    close(sv[1]);
    std::string out(request, 'q'), in(200000, '\0');
    long n = 0;
    auto t = Clock::now();
    while (seconds_since(t) < secs) {
        send(sv[0], out.data(), out.size(), 0);
        recv(sv[0], in.data(), in.size(), 0);
        ++n;
    }
    double rate = n / seconds_since(t);
    close(sv[0]);
    waitpid(pid, nullptr, 0);
    return rate;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: linkbench <directory holding kstrndb> [seconds per case]\n");
        return 2;
    }
    std::string bin = argv[1];
    if (bin.back() != '/')
        bin += '/';
    double secs = argc > 2 ? atof(argv[2]) : 3.0;
    char work[] = "/tmp/linkbench.XXXXXX";
    if (!mkdtemp(work) || chdir(work) != 0)
        return 1;

    ApplicationDatabase db("linkbench", 0, 0, 0, 0);
    VizoInterface &v = *db.vizo();
    if (!db.StartMonitor(3, "kstrndb", bin.c_str())) {
        fprintf(stderr, "linkbench: the engine did not start\n");
        return 1;
    }
    // 1. get_class through the link.
    delete v.FetchClass(0x7);
    size_t reply = size_t(v.get_client()->received_length());
    size_t request = 32 + strlen("7;") + 1;
    long n = 0;
    auto t = Clock::now();
    while (seconds_since(t) < secs) {
        delete v.FetchClass(0x7);
        ++n;
    }
    double link = n / seconds_since(t);
    double bare = pingpong(request, reply, secs);
    printf("get_class through the link: %.0f/s; bare SEQPACKET ping-pong (%zu/%zu bytes): %.0f/s; ratio %.2fx the "
           "bare rate (answered \"%s\")\n",
           link, request, reply, bare, link / bare, v.get_client()->reply_name);

    // 2. A 50,000-function list through the transfer file.
    std::string path = v.transfer_file();
    FILE *f = fopen(path.c_str(), "w");
    for (int i = 1; i <= 50000; ++i)
        fprintf(f, "%x;Qualifier%d;function_number_%d;(int, char *);0;1;0;0;0;1;%x;%x;0;", 0x100000 + i, i % 97, i,
                0x200000 + i % 500, 0x300000 + i);
    fputs("0;", f);
    fclose(f);
    int rounds = 0;
    double link_t = 0, stdio_t = 0;
    int got = 0;
    long items = 0;
    auto start = Clock::now();
    while (seconds_since(start) < secs || rounds < 3) {
        std::string payload = "@" + path;
        std::vector<char> p(payload.begin(), payload.end());
        p.push_back(0);
        auto a = Clock::now();
        VOrdCollect *c = v.read_list(&VizoInterface::read_functions, p.data());
        link_t += seconds_since(a);
        got = c->count();
        c->freeContents();
        delete c;
        a = Clock::now();
        FILE *g = fopen(path.c_str(), "r");
        char item[4096];
        size_t k = 0;
        items = 0;
        for (int ch; (ch = getc(g)) != EOF;) {
            if (ch == ';') {
                item[k] = 0;
                ++items;
                k = 0;
            } else if (k + 1 < sizeof item) {
                item[k++] = char(ch);
            }
        }
        fclose(g);
        stdio_t += seconds_since(a);
        ++rounds;
    }
    printf("50,000 functions through the transfer file: link %.1f ms (%d records), stdio split %.1f ms (%ld items); "
           "ratio %.2fx the stdio time\n",
           1000 * link_t / rounds, got, 1000 * stdio_t / rounds, items, link_t / stdio_t);
    v.UnLoadExe(0);
    v.reap_engine(5000);
    unlink(path.c_str());
    if (chdir("/") == 0)
        rmdir(work);
    return 0;
}
