#include "celvane/testsupport.h"
#include "celvane/timelimit.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <map>
#include <mutex>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <random>
#include <cstddef>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace celvane::test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {
// The value of `key` in a CMakeCache.txt ("KEY:TYPE=value"); empty when absent.
std::string cacheEntry(const std::string &cache, const std::string &key)
{
    std::ifstream in(cache);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, key.size() + 1, key + ":") == 0) {
            size_t eq = line.find('=');
            if (eq != std::string::npos)
                return line.substr(eq + 1);
        }
    return "";
}
}  // namespace

std::string buildTree()
{
    static const std::string tree = [] {
        std::error_code ec;
        fs::path self = fs::read_symlink("/proc/self/exe", ec);
        for (fs::path p = self.parent_path(); !ec && !p.empty(); p = p.parent_path()) {
            if (fs::exists(p / "CMakeCache.txt"))
                return p.string();
            if (p == p.root_path())
                break;
        }
        const char *b = getenv("ZORVAN_BASE");
        return std::string((b && *b) ? b : ".");
    }();
    return tree;
}

std::string buildPath(const std::string &rel) { return buildTree() + "/" + rel; }

std::string buildBase()
{
    const char *b = getenv("ZORVAN_BASE");
    return (b && *b) ? b : buildTree();
}

std::string program(const std::string &name) { return buildBase() + "/host/bin/" + name; }

std::string testProgram(const std::string &name) { return buildTree() + "/host/tests/" + name; }

std::string sourcePath(const std::string &rel)
{
    static const std::string configured = [] {
        std::string home = cacheEntry(buildTree() + "/CMakeCache.txt", "CMAKE_HOME_DIRECTORY");
        return home.empty() ? std::string(".") : home;
    }();
    const char *s = getenv("CELVANE_SOURCE");
    std::string root = (s && *s) ? s : configured;
    return rel.empty() ? root : root + "/" + rel;
}

std::string artifactDir()
{
    std::string dir = buildTree() + "/test-artifacts";
    std::error_code ec;
    fs::create_directories(dir, ec);
    return dir;
}

namespace {
// The private directories alive in this process, with the process that
// made each (a forked child inherits the list). Never destroyed: the
// removal at exit may run after static destructors.
std::mutex &liveMutex()
{
    static auto *m = new std::mutex;
    return *m;
}
std::map<std::string, pid_t> &liveDirs()
{
    static auto *dirs = new std::map<std::string, pid_t>;
    return *dirs;
}
}  // namespace

namespace {
// Removes a test directory. A program the test started may still be ending
// and write a last file (an engine's fault log) into it while the tree is
// walked, which leaves the directory behind; the removal is tried again
// until the directory is gone, for two seconds at most.
void removeTree(const std::string &path)
{
    for (int tries = 0; tries < 100; tries++) {
        std::error_code ec;
        fs::remove_all(path, ec);
        if (!fs::exists(path, ec))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// With the list locked: removes this process's directories.
void removeOwnDirs()
{
    pid_t self = getpid();
    for (auto it = liveDirs().begin(); it != liveDirs().end();) {
        if (it->second == self) {
            removeTree(it->first);
            it = liveDirs().erase(it);
        } else {
            ++it;
        }
    }
}

// A test process that crashes (an assertion's abort, a fault) or is told to
// end (a bounded run's `timeout`, Ctrl-C, its terminal gone) removes its
// directories on the way, then dies of the same signal as it would have.
// Best effort: when the faulting thread holds the list, nothing is removed;
// a removal stuck on a lock the crash left held (the allocator's) is ended
// by the alarm.
void removeOnFatalSignal(int sig)
{
    alarm(10);
    if (liveMutex().try_lock()) {
        removeOwnDirs();
        liveMutex().unlock();
    }
    raise(sig);   // the handler was reset: the default action follows
}

// Installed only where nobody else handles the signal (a sanitizer or the
// code under test keeps its own handler).
void cleanUpOnFatalSignals()
{
    for (int sig : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL)
            continue;
        struct sigaction sa {};
        sa.sa_handler = removeOnFatalSignal;
        sa.sa_flags = SA_RESETHAND | SA_NODEFER;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
}
}  // namespace

void removeTempDirs()
{
    std::lock_guard<std::mutex> l(liveMutex());
    removeOwnDirs();
}

namespace {
std::string tmpDir()
{
    const char *t = getenv("TMPDIR");
    return (t && *t) ? t : "/tmp";
}

// Room kept in a socket folder's path for the names of the sockets in it
// (a prefix and a process number, or a test's own short name).
constexpr size_t kSocketNameRoom = 40;
// The longest path an AF_UNIX address holds, without its terminating NUL.
constexpr size_t kSocketPathMax = sizeof(sockaddr_un::sun_path) - 1;
} // namespace

TempDir::TempDir() : TempDir(tmpDir()) {}

SocketDir::SocketDir()
    : TempDir(tmpDir().size() + strlen("/celvane-test-XXXXXX") + kSocketNameRoom <= kSocketPathMax
                  ? tmpDir()
                  : std::string("/tmp"))
{
}

TempDir::TempDir(const std::string &base)
{
    static const bool atExit = (cleanUpOnFatalSignals(), std::atexit(removeTempDirs) == 0);
    (void)atExit;
    std::string tmpl = base + "/celvane-test-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        throw std::runtime_error("mkdtemp: " + std::string(strerror(errno)));
    path_ = buf.data();
    std::lock_guard<std::mutex> l(liveMutex());
    liveDirs()[path_] = getpid();
}

TempDir::~TempDir()
{
    std::lock_guard<std::mutex> l(liveMutex());
    auto it = liveDirs().find(path_);
    // Gone already (removed at exit), or made by the parent of this forked
    // child, which runs the destructors of the static objects it inherited
    // when it ends through exit(): nothing to remove here.
    if (it == liveDirs().end() || it->second != getpid())
        return;
    removeTree(path_);
    liveDirs().erase(it);
}

struct TimeLimit::State {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread t;
};

TimeLimit::TimeLimit(std::chrono::seconds limit, std::string what) : state_(new State)
{
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string test = info ? std::string(info->test_suite_name()) + "." + info->name() : "the test";
    State *s = state_;
    s->t = std::thread([s, limit, test, what]() {
        std::unique_lock<std::mutex> l(s->m);
        if (s->cv.wait_for(l, limit, [s] { return s->done; }))
            return;
        fprintf(stderr, "%s: still running after %lld s%s%s: a wait did not end; the test fails here\n",
                test.c_str(), (long long)limit.count(), what.empty() ? "" : " ", what.c_str());
        fflush(stderr);
        removeTempDirs();
        _exit(1);
    });
}

TimeLimit::~TimeLimit()
{
    {
        std::lock_guard<std::mutex> l(state_->m);
        state_->done = true;
    }
    state_->cv.notify_all();
    if (state_->t.joinable())
        state_->t.join();
    delete state_;
}

std::string TempDir::write(const std::string &name, const std::string &contents) const
{
    std::string p = file(name);
    std::ofstream out(p, std::ios::binary);
    out << contents;
    if (!out)
        throw std::runtime_error("cannot write " + p);
    return p;
}

// Ports for servers a test starts come from below the kernel's ephemeral
// range (32768 and up here), which the kernel never hands out by itself: a
// port taken from inside that range can be given to some other process's
// outgoing connection, or to another test's bind(0), between the moment it
// is chosen and the moment the server binds it. Tests running side by side
// reserve the ports they choose with an abstract local socket named after
// the port, held until the test process ends (the kernel drops it then, so
// nothing is left behind).
static constexpr int kFirstTestPort = 20000, kTestPorts = 12768;

static bool reservePort(int type, int port)
{
    int r = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (r < 0)
        return false;
    sockaddr_un u{};
    u.sun_family = AF_UNIX;
    int n = snprintf(u.sun_path + 1, sizeof u.sun_path - 1, "celvane-test-port-%s-%d",
                     type == SOCK_DGRAM ? "udp" : "tcp", port);
    if (bind(r, (sockaddr *)&u, socklen_t(offsetof(sockaddr_un, sun_path) + 1 + n)) != 0) {
        close(r);
        return false;   // another test holds it
    }
    return true;   // kept open on purpose until the process ends
}

static bool portBindable(int type, int port)
{
    int s = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    bool ok = bind(s, (sockaddr *)&a, sizeof a) == 0;
    close(s);
    return ok;
}

static int freePort(int type)
{
    static std::mutex m;
    std::lock_guard<std::mutex> lock(m);
    static std::mt19937 pick(std::random_device{}() ^ unsigned(getpid()));
    for (int tries = 0; tries < 4000; ++tries) {
        int port = kFirstTestPort + int(pick() % kTestPorts);
        if (portBindable(type, port) && reservePort(type, port))
            return port;
    }
    throw std::runtime_error("no free port below the ephemeral range");
}

std::string pipeOutput(const std::string &command, int *status)
{
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (!p) {
        if (status)
            *status = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    int st = pclose(p);
    if (status)
        *status = st;
    return out;
}

int freeTcpPort() { return freePort(SOCK_STREAM); }
int freeUdpPort() { return freePort(SOCK_DGRAM); }

bool tcpPortOpen(int port)
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(s, (sockaddr *)&a, sizeof a) == 0;
    close(s);
    return ok;
}

bool waitForTcpPort(int port, milliseconds timeout)
{
    auto end = Clock::now() + timeout;
    while (Clock::now() < end) {
        if (tcpPortOpen(port))
            return true;
        std::this_thread::sleep_for(milliseconds(20));
    }
    return false;
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

Process::Process(std::string name, std::vector<std::string> argv)
    : Process(std::move(name), std::move(argv), Options{}) {}

Process::Process(std::string name, std::vector<std::string> argv, Options opts)
    : name_(std::move(name)), argv_(std::move(argv)), opts_(std::move(opts))
{
    logPath_ = dir_.file(name_ + ".log");
}

Process::~Process()
{
    if (pid_ > 0 && !reaped_)
        stop();
    if (pid_ > 0 && ::testing::Test::HasFailure()) {
        std::string l = log();
        if (l.size() > 20000)
            l = "...\n" + l.substr(l.size() - 20000);
        fprintf(stderr, "---- log of %s (pid %d, status %d) ----\n%s\n---- end of %s ----\n",
                name_.c_str(), (int)pid_, status_, l.c_str(), name_.c_str());
    }
    if (stdinFd_ >= 0)
        close(stdinFd_);
    collect();
}

void Process::start()
{
    if (argv_.empty())
        throw std::runtime_error("Process: empty argv");
    int logFd = open(logPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (logFd < 0)
        throw std::runtime_error("cannot create " + logPath_);
    int inPipe[2] = {-1, -1};
    if (opts_.keepStdinPipe && pipe2(inPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    std::string cwd = opts_.cwd.empty() ? dir_.path() : opts_.cwd;
    pid_t parent = getpid();

    // Everything the child needs is prepared before fork.
    std::vector<std::string> envStore;
    for (char **e = environ; *e; ++e) {
        std::string kv = *e;
        std::string k = kv.substr(0, kv.find('='));
        bool drop = opts_.env.count(k) != 0;
        for (auto &u : opts_.unsetEnv)
            drop = drop || u == k;
        if (!drop)
            envStore.push_back(kv);
    }
    for (auto &[k, v] : opts_.env)
        envStore.push_back(k + "=" + v);
    std::vector<char *> envp, args;
    for (auto &s : envStore)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    for (auto &s : argv_)
        args.push_back(s.data());
    args.push_back(nullptr);

    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork");
    if (pid_ == 0) {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        int in = opts_.keepStdinPipe ? inPipe[0]
                 : open(opts_.stdinPath.empty() ? "/dev/null" : opts_.stdinPath.c_str(), O_RDONLY);
        dup2(in, 0);
        dup2(logFd, 1);
        dup2(logFd, 2);
        if (chdir(cwd.c_str()) != 0)
            _exit(126);
        execve(args[0], args.data(), envp.data());
        dprintf(2, "exec %s: %s\n", args[0], strerror(errno));
        _exit(127);
    }
    setpgid(pid_, pid_);
    close(logFd);
    if (opts_.keepStdinPipe) {
        close(inPipe[0]);
        stdinFd_ = inPipe[1];
    }
}

// Whether the child has ended, seen without collecting it: until the
// object collects it, its zombie keeps its process id, and with it the id
// of the group it led, from being given to another program. A signal to the
// group after the end (stop's) then reaches only what this child started,
// never the group of another test's program that was given the same number
// (one such signal killed a navigator another test was driving).
bool Process::reap(bool block)
{
    if (reaped_ || pid_ <= 0)
        return true;
    siginfo_t info{};
    int r;
    do
        r = waitid(P_PID, id_t(pid_), &info, WEXITED | WNOWAIT | (block ? 0 : WNOHANG));
    while (r != 0 && errno == EINTR);
    if (r != 0 || info.si_pid != pid_)
        return false;
    // The wait status as waitpid gives it.
    status_ = info.si_code == CLD_EXITED   ? (info.si_status & 0xff) << 8
              : info.si_code == CLD_DUMPED ? (info.si_status | 0x80)
                                           : info.si_status;
    reaped_ = true;
    return true;
}

void Process::collect()
{
    if (pid_ <= 0 || collected_)
        return;
    int st = 0;
    while (waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
    }
    collected_ = true;
}

bool Process::running() { return pid_ > 0 && !reap(false); }

std::string Process::log() const { return readFile(logPath_); }

bool Process::waitForLine(const std::string &text, milliseconds timeout)
{
    auto end = Clock::now() + timeout;
    for (;;) {
        if (log().find(text) != std::string::npos)
            return true;
        if (!running())
            return log().find(text) != std::string::npos;
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(milliseconds(20));
    }
}

bool Process::waitForPort(int port, milliseconds timeout)
{
    auto end = Clock::now() + timeout;
    while (Clock::now() < end) {
        if (tcpPortOpen(port))
            return true;
        if (!running())
            return false;
        std::this_thread::sleep_for(milliseconds(20));
    }
    return false;
}

int Process::wait(milliseconds timeout)
{
    auto end = Clock::now() + timeout;
    while (!reap(false)) {
        if (Clock::now() >= end)
            return -1;
        std::this_thread::sleep_for(milliseconds(10));
    }
    return status_;
}

void Process::signal(int sig)
{
    if (pid_ > 0 && !reaped_)
        kill(pid_, sig);
}

int Process::stop(int sig, milliseconds grace)
{
    if (pid_ <= 0)
        return -1;
    if (!reaped_) {
        kill(pid_, sig);
        if (wait(grace) < 0) {
            kill(-pid_, SIGKILL);
            kill(pid_, SIGKILL);
            reap(true);
        }
    }
    // Whatever the child started in its group goes too; the child is
    // collected only then (see reap).
    if (!collected_)
        kill(-pid_, SIGKILL);
    collect();
    return status_;
}

void Process::send(const std::string &data)
{
    if (stdinFd_ < 0)
        throw std::runtime_error("Process::send without keepStdinPipe");
    size_t off = 0;
    while (off < data.size()) {
        ssize_t n = ::write(stdinFd_, data.data() + off, data.size() - off);
        if (n <= 0)
            throw std::runtime_error("write to child stdin failed");
        off += n;
    }
}

void Process::closeStdin()
{
    if (stdinFd_ >= 0) {
        close(stdinFd_);
        stdinFd_ = -1;
    }
}

Xvfb::Xvfb(int width, int height)
{
    // Xvfb picks a free display itself and writes its number to -displayfd,
    // here its standard output, which goes to the log. Choosing the number
    // ourselves raced with other tests starting servers at the same moment:
    // a display that another test's server had just taken looked like ours.
    // The number is written only once the server accepts connections.
    for (int attempt = 0; attempt < 3; attempt++) {
        auto *p = new Process("Xvfb", {"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0",
                                        std::to_string(width) + "x" + std::to_string(height) + "x24",
                                        "-nolisten", "tcp", "-noreset"});
        p->start();
        auto end = Clock::now() + milliseconds(30000);
        std::string number;
        while (Clock::now() < end && p->running() && number.empty()) {
            std::string log = p->log();
            size_t at = 0;
            for (size_t nl; number.empty() && (nl = log.find('\n', at)) != std::string::npos; at = nl + 1) {
                std::string line = log.substr(at, nl - at);
                if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
                    number = line;
            }
            if (number.empty())
                std::this_thread::sleep_for(milliseconds(20));
        }
        if (!number.empty() && p->running()) {
            proc_ = p;
            display_ = ":" + number;
            return;
        }
        delete p;
    }
    throw std::runtime_error("could not start Xvfb");
}

Xvfb::~Xvfb() { delete proc_; }

bool Xvfb::screenshot(const std::string &path) const
{
    std::string xwd = path + ".xwd";
    std::string cmd = "DISPLAY=" + display_ + " xwd -root -silent -out '" + xwd + "'";
    if (system(cmd.c_str()) != 0)
        return false;
    if (path.size() > 4 && path.substr(path.size() - 4) == ".png") {
        std::string conv = "convert 'xwd:" + xwd + "' '" + path + "' 2>/dev/null";
        if (system(conv.c_str()) == 0) {
            unlink(xwd.c_str());
            return true;
        }
    }
    return rename(xwd.c_str(), path.c_str()) == 0;
}

bool waitForFile(const std::string &path, const std::function<bool()> &done, milliseconds timeout)
{
    auto until = std::chrono::steady_clock::now() + timeout;
    int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("inotify_init1: " + std::string(strerror(errno)));
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash ? slash : 1);
    // The directory: a file replaced by a rename is a new file, and one
    // not there yet has nothing to watch.
    int wd = inotify_add_watch(fd, dir.c_str(),
                               IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE | IN_ATTRIB);
    bool ok = false;
    while (wd >= 0 && !(ok = done())) {
        auto left = std::chrono::ceil<milliseconds>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, int(left)) > 0) {
            alignas(inotify_event) char events[4096];
            while (read(fd, events, sizeof events) > 0) {
            }
        }
    }
    close(fd);
    if (wd < 0)
        throw std::runtime_error("inotify_add_watch " + dir + ": " + std::string(strerror(errno)));
    return ok;
}

}  // namespace celvane::test
