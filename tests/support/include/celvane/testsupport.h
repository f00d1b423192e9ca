// Support shared by every end-to-end test: private temporary directories,
// free ports, and real child processes that are always stopped.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace celvane::test {

using std::chrono::milliseconds;

// Where a test finds the trees is decided when it runs, never compiled in:
// a compiler call that names no folder of the clone reads the same in every
// clone, so a build in another folder reuses what this one cached.

// The build tree this program belongs to: the nearest folder above the
// running program that holds CMakeCache.txt (ZORVAN_BASE when none does).
// It does not follow ZORVAN_BASE, which tests change for their children.
std::string buildTree();
// Path of a file of the build tree: <build tree>/<rel>.
std::string buildPath(const std::string &rel);
// The root of the build tree (laid out like an installation: host/bin,
// host/lib, host/resource). ZORVAN_BASE wins when set.
std::string buildBase();
// Path of a program of ours: <base>/host/bin/<name>.
std::string program(const std::string &name);
// Path of a helper program of the tests: <build tree>/host/tests/<name>.
std::string testProgram(const std::string &name);
// Path of a file in the source tree (tests' fixtures): under CELVANE_SOURCE
// when set, else under the tree the build tree was configured from; the
// tree's root itself for an empty `rel`.
std::string sourcePath(const std::string &rel);
// The folder for screenshots and other files a test keeps for a reader,
// <build tree>/test-artifacts, made when missing.
std::string artifactDir();

// A private directory (mode 0700) removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    // Writes a file in the directory and returns its path.
    std::string write(const std::string &name, const std::string &contents) const;

protected:
    // A directory made under `base` instead of TMPDIR.
    explicit TempDir(const std::string &base);

private:
    std::string path_;
};

// A private directory for a test's own AF_UNIX sockets: in TMPDIR when a
// socket's path there fits the 107 bytes an address holds, else in /tmp, so
// that a long TMPDIR does not keep the test from binding.
class SocketDir : public TempDir {
public:
    SocketDir();
};

// A port that was free a moment ago (bound to port 0 and released).
// What a shell command writes on its standard output (add " 2>&1" for
// its errors too); its wait status in *status when asked (-1: no shell).
std::string pipeOutput(const std::string &command, int *status = nullptr);

int freeTcpPort();
int freeUdpPort();
// True when something accepts TCP connections on 127.0.0.1:port.
bool tcpPortOpen(int port);
bool waitForTcpPort(int port, milliseconds timeout);

std::string readFile(const std::string &path);

// Waits until `done` holds, checking it at the start and again whenever
// the file `path` (or its directory entry) is made, written, closed,
// renamed into place or removed; false when `timeout` passes first. The
// wait blocks on inotify: nothing is re-read between changes.
bool waitForFile(const std::string &path, const std::function<bool()> &done, milliseconds timeout);

// A child program in its own process group, with standard output and error
// captured in a log file. The destructor stops the whole group; when the
// current GoogleTest test has failed, the log is printed first. A child
// also dies with the test process (PR_SET_PDEATHSIG), so that no process is
// left behind even when a test crashes.
class Process {
public:
    struct Options {
        std::map<std::string, std::string> env;   // added to (or replacing) ours
        std::vector<std::string> unsetEnv;
        std::string cwd;                           // default: a private temp dir
        std::string stdinPath;                     // default: /dev/null
        bool keepStdinPipe = false;                // write to it with send()
    };

    Process(std::string name, std::vector<std::string> argv);
    Process(std::string name, std::vector<std::string> argv, Options opts);
    ~Process();
    Process(const Process &) = delete;
    Process &operator=(const Process &) = delete;

    void start();
    pid_t pid() const { return pid_; }
    bool running();
    // Waits until the log holds `text` (from `from` on); false on time-out or
    // when the process has ended without printing it.
    bool waitForLine(const std::string &text, milliseconds timeout = milliseconds(10000));
    bool waitForPort(int port, milliseconds timeout = milliseconds(10000));
    // Waits for the end of the process; returns its wait status, or -1 on time-out.
    int wait(milliseconds timeout = milliseconds(10000));
    // Sends `sig`, waits `grace`, then SIGKILLs the group. Returns the wait status.
    int stop(int sig = 15, milliseconds grace = milliseconds(3000));
    void signal(int sig);
    void send(const std::string &data);   // to standard input (keepStdinPipe)
    void closeStdin();
    std::string log() const;
    const std::string &logPath() const { return logPath_; }
    const std::string &dir() const { return dir_.path(); }
    int exitStatus() const { return status_; }

private:
    std::string name_;
    std::vector<std::string> argv_;
    Options opts_;
    TempDir dir_;
    std::string logPath_;
    pid_t pid_ = -1;
    int status_ = -1;
    int stdinFd_ = -1;
    bool reaped_ = false;      // seen ended (still a zombie until collected)
    bool collected_ = false;
    bool reap(bool block);
    void collect();
};

// An Xvfb server on a display number of its own, for window tests.
class Xvfb {
public:
    Xvfb(int width = 1280, int height = 1024);
    ~Xvfb();
    const std::string &display() const { return display_; }
    // The server's process: a test of what its clients do when it goes
    // stops it.
    Process &process() { return *proc_; }
    // Writes a PNG (through xwd and convert) or an XWD file of the root window.
    bool screenshot(const std::string &path) const;

private:
    std::string display_;
    Process *proc_ = nullptr;
};

// The value of `symbol` in an object file or image, as `nm` (e.g.
// "powerpc-linux-gnu-nm") lists it; 0 when it is not there.
inline uint32_t nmSymbol(const std::string &nm, const std::string &image, const std::string &symbol)
{
    FILE *p = popen((nm + " " + image).c_str(), "r");
    char line[256];
    uint32_t v = 0;
    while (p && fgets(line, sizeof line, p)) {
        unsigned a;
        char t, n[200];
        if (sscanf(line, "%x %c %199s", &a, &t, n) == 3 && symbol == n)
            v = a;
    }
    if (p)
        pclose(p);
    return v;
}

// Evaluates a Tcl script in a tool that reads commands from its standard
// input (keepStdinPipe); answers "code result", or "timeout". `seq` numbers
// the exchanges so that each answer is told apart in the log.
inline std::string evalInTool(Process &p, int &seq, const std::string &script, milliseconds timeout)
{
    int n = ++seq;
    std::string open = "<<" + std::to_string(n) + ">>", close = "<</" + std::to_string(n) + ">>";
    p.send("set __c [catch {" + script + "} __r]; puts \"" + open + "$__c $__r" + close +
           "\"; flush stdout\n");
    if (!p.waitForLine(close, timeout))
        return "timeout";
    std::string log = p.log();
    size_t a = log.find(open) + open.size();
    return log.substr(a, log.find(close, a) - a);
}

}  // namespace celvane::test
