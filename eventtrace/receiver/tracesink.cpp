// tracesink: waits for an instrumented target to connect over TCP and writes
// the raw event stream it sends, byte for byte, into a ".jvr" event-log file.
// The target ends the stream with one urgent byte: "0" for a normal end, any
// other value when its event buffer overflowed.
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <string>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *USAGE = "Usage: tracesink [-o <file>] [-p <port>] [-f] [-q] [-r]";
const char *TERMINATED = "\ntracesink: terminated.\n";

struct Options {
    std::string base = "eventLog";
    unsigned short port = 6164;
    bool overwrite = false;
    bool quiet = false;
    bool repeat = false;
};

volatile sig_atomic_t terminateFlag = 0;
bool quiet = false;
FILE *output = nullptr;
std::string outputPath;    // empty for standard output

void closeOutput(bool removeEmpty)
{
    if (!output)
        return;
    if (output != stdout) {
        fclose(output);
        struct stat st;
        if (removeEmpty && !outputPath.empty() && stat(outputPath.c_str(), &st) == 0 && st.st_size == 0)
            unlink(outputPath.c_str());
    } else {
        fflush(stdout);
    }
    output = nullptr;
    outputPath.clear();
}

[[noreturn]] void fatal(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void fatal(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vfprintf(stderr, fmt, ap);
    va_end(ap);
    closeOutput(true);
    exit(1);
}

// A failed system call: its message and the error's text, or the
// termination message when a signal interrupted it.
[[noreturn]] void fatalErrno(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void fatalErrno(const char *fmt, ...)
{
    int err = errno;
    if (err == EINTR || terminateFlag)
        fatal("%s", TERMINATED);
    char what[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(what, sizeof what, fmt, ap);
    va_end(ap);
    const char *text = strerror(err);
    char unknown[64];
    if (!text || strncmp(text, "Unknown error", 13) == 0) {
        snprintf(unknown, sizeof unknown, "(undocumented errno %d)", err);
        text = unknown;
    }
    fatal("%s: %s.\n", what, text);
}

void progress(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void progress(const char *fmt, ...)
{
    if (quiet)
        return;
    va_list ap;
    va_start(ap, fmt);
    vfprintf(stderr, fmt, ap);
    va_end(ap);
    fflush(stdout);
}

void onSignal(int)
{
    terminateFlag = 1;
}

[[noreturn]] void usage()
{
    fprintf(stderr, "%s.\n", USAGE);
    exit(1);
}

// The usage asked for: on standard output, with what each option does.
[[noreturn]] void help()
{
    printf("%s\n"
           "  -o file   the log's base name (default eventLog; .jvr is added); - is standard output\n"
           "  -p port   the TCP port to listen on (default 6164)\n"
           "  -f        overwrite an existing log\n"
           "  -q        quiet\n"
           "  -r        keep receiving, into file.1.jvr, file.2.jvr, ...\n",
           USAGE);
    // A help that never reached its reader is a failed run, and says so.
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, "tracesink: the output could not be written: %s\n", strerror(errno));
        exit(1);
    }
    exit(0);
}

Options parseOptions(int argc, char **argv)
{
    Options o;
    int c;
    opterr = 1;
    for (int i = 1; i < argc; i++)
        if (!strcmp(argv[i], "--help") || !strcmp(argv[i], "-help"))
            help();
    while ((c = getopt(argc, argv, "o:p:fqrh")) != -1) {
        switch (c) {
        case 'h':
            help();
        case 'o': {
            std::string f = optarg;
            size_t dot = f.rfind('.');
            if (dot != std::string::npos && f.compare(dot, std::string::npos, ".jvr") == 0)
                f.erase(dot);
            o.base = f;
            break;
        }
        case 'p': {
            char *end;
            errno = 0;
            long v = strtol(optarg, &end, 0);
            // A number past the 16 bits of a port is refused, not cut to
            // another port that no target would send to.
            if (!*optarg || *end || errno || v < 0 || v > 0xffff) {
                fprintf(stderr, "Invalid port number: %s\n", optarg);
                usage();
            }
            o.port = (unsigned short)v;
            break;
        }
        case 'f':
            o.overwrite = true;
            break;
        case 'q':
            o.quiet = true;
            break;
        case 'r':
            o.repeat = true;
            break;
        default:
            usage();
        }
    }
    if (optind < argc)
        usage();
    if (o.base == "-")
        o.repeat = false;
    return o;
}

// Listens on the port; `bound` gets the port bound (the one the system
// chose for port 0).
int listenOn(unsigned short port, unsigned short &bound)
{
    int s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s < 0)
        fatalErrno("Can't create socket");
    // Before bind, so that a restarted receiver gets its port back at once.
    int one = 1;
    if (setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0)
        fatalErrno("setsockopt() error");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(port);
    if (bind(s, (sockaddr *)&a, sizeof a) != 0)
        fatalErrno("Can't bind to port %d", port);
    socklen_t len = sizeof a;
    getsockname(s, (sockaddr *)&a, &len);
    if (listen(s, 5) != 0)
        fatalErrno("listen() error");
    bound = ntohs(a.sin_port);
    return s;
}

void openOutput(const Options &o, int n)
{
    if (o.base == "-") {
        output = stdout;
        outputPath.clear();
        return;
    }
    std::string path = o.base;
    if (o.repeat)
        path += "." + std::to_string(n);
    path += ".jvr";
    // Without -f an existing file is never touched, also when it appears
    // between the check and the creation.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (o.overwrite ? O_TRUNC : O_EXCL);
    int fd = open(path.c_str(), flags, 0644);
    if (fd < 0 && errno == EEXIST)
        fatal("%s: file exists; use \"-f\" to overwrite.\n", path.c_str());
    if (fd < 0 || !(output = fdopen(fd, "w")))
        fatalErrno("Can't open %s", path.c_str());
    outputPath = path;
}

// The log is whole only once its last buffer is written: a full disk or a
// closed pipe tells of itself here, and the run then fails instead of
// saying "done." over a log that lost its end.
void finishOutput()
{
    if (fflush(output) != 0)
        fatalErrno("fwrite() error on output file");
    if (output == stdout) {
        output = nullptr;
        return;
    }
    FILE *f = output;
    output = nullptr;
    outputPath.clear();
    if (fclose(f) != 0)
        fatalErrno("fwrite() error on output file");
}

// Reads the connection into the output; true when the target reported an
// overflow of its event buffer.
bool receive(int conn)
{
    int size = 32768;
    while (setsockopt(conn, SOL_SOCKET, SO_RCVBUF, &size, sizeof size) != 0) {
        if (size <= 1024)
            fatalErrno("setsockopt() error");
        size /= 2;
    }
    char *buf = (char *)malloc(size);
    if (!buf)
        fatal("Can't allocate event stream input buffer.\n");
    auto copy = [&]() -> ssize_t {
        ssize_t r = read(conn, buf, size);
        if (r < 0)
            fatalErrno("read() error on event channel");
        if (r > 0 && fwrite(buf, 1, r, output) != (size_t)r)
            fatalErrno("fwrite() error on output file");
        return r;
    };
    bool urgent = false;
    for (;;) {
        if (terminateFlag)
            fatal("%s", TERMINATED);
        fd_set rd, ex;
        FD_ZERO(&rd);
        FD_ZERO(&ex);
        FD_SET(conn, &rd);
        FD_SET(conn, &ex);
        if (select(conn + 1, &rd, nullptr, &ex, nullptr) < 0)
            fatalErrno("select() error on event channel");
        if (FD_ISSET(conn, &ex)) {
            urgent = true;
            break;
        }
        if (FD_ISSET(conn, &rd) && copy() == 0)
            break;
    }
    if (!urgent) {
        free(buf);
        return false;
    }
    // The target is ending. The urgent byte must be taken when the reading
    // reaches its mark (reading past the mark discards it); what follows
    // is read up to the target's close. The urgent byte is not part of the log.
    bool gotMarker = false;
    char marker = 0;
    for (;;) {
        if (terminateFlag)
            fatal("%s", TERMINATED);
        if (!gotMarker && sockatmark(conn) == 1) {
            if (recv(conn, &marker, 1, MSG_OOB) != 1)
                fatal("Can't receive out-of-band message from target.\n");
            gotMarker = true;
            continue;
        }
        if (copy() == 0)
            break;
    }
    free(buf);
    if (!gotMarker && recv(conn, &marker, 1, MSG_OOB) != 1)
        fatal("Can't receive out-of-band message from target.\n");
    return marker != '0';
}

}  // namespace

int main(int argc, char **argv)
{
    struct sigaction sa{};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    if (sigaction(SIGINT, &sa, nullptr) != 0 || sigaction(SIGTERM, &sa, nullptr) != 0)
        fatalErrno("Can't install signal handler");
    signal(SIGPIPE, SIG_IGN);
    Options o = parseOptions(argc, argv);
    quiet = o.quiet;
    unsigned short port = 0;
    int ls = listenOn(o.port, port);
    for (int n = 1;; n++) {
        if (terminateFlag)
            fatal("%s", TERMINATED);
        openOutput(o, n);
        // Told only once the first log is open too: a run that cannot write
        // its log shows its error alone, not a port it will never serve.
        // The port is bound first all the same, so that a busy port never
        // costs a log that -f was about to overwrite.
        if (n == 1)
            progress("Bound to port %d.\n", port);
        // Wait for a target with the termination signals let through only
        // inside the wait itself: one that came just before it would
        // otherwise leave accept() blocked for good.
        sigset_t stops, old;
        sigemptyset(&stops);
        sigaddset(&stops, SIGINT);
        sigaddset(&stops, SIGTERM);
        sigprocmask(SIG_BLOCK, &stops, &old);
        if (terminateFlag)
            fatal("%s", TERMINATED);
        struct pollfd waitFor = {ls, POLLIN, 0};
        int ready = ppoll(&waitFor, 1, nullptr, &old);
        sigprocmask(SIG_SETMASK, &old, nullptr);
        if (ready < 0)
            fatalErrno("accept() error");
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        int conn = accept(ls, (sockaddr *)&peer, &len);
        if (conn < 0)
            fatalErrno("accept() error");
        char ip[INET_ADDRSTRLEN] = "?";
        inet_ntop(AF_INET, &peer.sin_addr, ip, sizeof ip);
        char host[NI_MAXHOST];
        if (getnameinfo((sockaddr *)&peer, len, host, sizeof host, nullptr, 0, NI_NAMEREQD) == 0)
            progress("Accepting connection from target system %s (%s).\n", host, ip);
        else
            progress("Accepting connection from target system at IP address %s.\n", ip);
        if (!outputPath.empty())
            progress("Saving raw event log in %s ... ", outputPath.c_str());
        bool overflow = receive(conn);
        close(conn);
        finishOutput();
        if (overflow)
            progress("\nWARNING: target event buffer overflow; connection closed by peer.\n");
        progress("done.\n");
        if (!o.repeat)
            return 0;
    }
}
