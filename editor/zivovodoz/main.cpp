// zivovodoz: shows a file at a line in the running editor zorizoza, by one
// request block written into the editor's pipe, or starts the editor with
// the file and the line when none is running.
//
//   zivovodoz [line] file      zivovodoz --M [file]      zivovodoz
#include "request.h"

#include <navbase/fault.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace rivuv;

namespace {

const char kSource[] = "kc";
const char kEditor[] = "zorizoza";
// How long a request may wait for room in a full pipe.
const int kSendTimeoutMs = 10000;

pid_t procid;

// The directory of this very program, from the kernel's record of it.
std::string selfDir()
{
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return "./";
    std::string p(buf, size_t(n));
    return p.substr(0, p.rfind('/') + 1);
}

// Starts the editor with an argument vector (no shell: names with blanks,
// quotes or ";" stay one argument) and does not wait for it. Answers false
// when it could not be started.
bool spawnServer(const std::string &exeDir, const std::vector<std::string> &args)
{
    std::string prog = exeDir + kEditor;
    std::vector<char *> argv;
    std::string name = kEditor;
    argv.push_back(name.data());
    std::vector<std::string> copy = args;
    for (auto &a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // A close-on-exec pipe tells whether the exec succeeded.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        close(fds[0]);
        // The editor outlives this client; a second fork leaves it to init.
        pid_t inner = fork();
        if (inner != 0)
            _exit(inner < 0 ? 127 : 0);
        int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0) {
            dup2(devnull, 0);
            close(devnull);
        }
        execv(prog.c_str(), argv.data());
        int e = errno;
        (void)!write(fds[1], &e, sizeof e);
        _exit(127);
    }
    close(fds[1]);
    int st;
    waitpid(pid, &st, 0);
    int e = 0;
    ssize_t n;
    do
        n = read(fds[0], &e, sizeof e);
    while (n < 0 && errno == EINTR);
    close(fds[0]);
    if (n > 0 || !WIFEXITED(st) || WEXITSTATUS(st) != 0) {
        report_fault(kSource, __LINE__, "zivovodoz: Unable to start %s: %s [%d]", prog.c_str(),
                     strerror(n > 0 ? e : EAGAIN), int(procid));
        fprintf(stderr, "zivovodoz: cannot start %s: %s\n", prog.c_str(), strerror(n > 0 ? e : EAGAIN));
        return false;
    }
    return true;
}

// Writes the whole block at once, waiting a bounded time for room.
bool writeBlock(int fd, const char *block)
{
    for (int waited = 0;;) {
        ssize_t n = write(fd, block, kRequestSize);
        if (n == ssize_t(kRequestSize))
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN && waited < kSendTimeoutMs) {
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, 100);
            waited += 100;
            continue;
        }
        return false;
    }
}

int send(int fd, const ClientRequest &r)
{
    char block[kRequestSize];
    // The editor runs in a folder of its own, where a relative name
    // ("src/f.c") named no file or another one.
    if (!buildRequest(fromThisFolder(r.file), r.line, block)) {
        report_fault(kSource, __LINE__, "zivovodoz: request for \"%.64s...\" exceeds %zu bytes [%d]",
                     r.file.c_str(), kRequestSize, int(procid));
        fprintf(stderr, "zivovodoz: the file name and line do not fit in a %zu-byte request\n", kRequestSize);
        return 1;
    }
    struct stat st;
    if (stat(r.file.c_str(), &st) != 0 && r.file != "default") {
        int why = errno;
        report_fault(kSource, 213, "zivovodoz: Can stat file \"%s\" [%d]", r.file.c_str(), int(procid));
        // The fault log is a file in the working directory: a user at a
        // terminal would otherwise see nothing happen at all.
        fprintf(stderr, "zivovodoz: %s: %s; nothing sent to the editor\n", r.file.c_str(), strerror(why));
        return 0;
    }
    if (!writeBlock(fd, block))
        report_fault(kSource, 210, "Error while sending buffer [%d]", int(procid));
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (helpAsked(argc, argv)) {
        return printUsage("zivovodoz",
                          "usage: zivovodoz [line] [file]\n"
                          "  hands the file and line (the line comes first) to the running editor\n"
                          "  through $HOME/.rivuvPipe, or starts zorizoza with them; with no file,\n"
                          "  starts an editor\n");
    }
    procid = getpid();
    ClientRequest r = parseClientArgs(argc, argv);
    if (r.kind == ClientRequest::Nothing)
        return 0;
    std::string exeDir = exeDirOf(argv[0], selfDir());

    std::string path, err;
    if (!pipePath(path, err)) {
        report_fault(kSource, __LINE__, "zivovodoz: %s [%d]", err.c_str(), int(procid));
        fprintf(stderr, "zivovodoz: %s\n", err.c_str());
        return 1;
    }
    // A pipe nobody reads (an editor that was killed) counts as no editor;
    // the editor started now removes it.
    struct stat st;
    int fd = -1;
    bool editor = lstat(path.c_str(), &st) == 0;
    if (editor) {
        fd = openPipeForWrite(path);
        if (fd < 0 && errno == ENXIO) {
            editor = false;
        } else if (fd < 0) {
            report_fault(kSource, 203, "zivovodoz: Unable to open pipe [%d]", int(procid));
            fprintf(stderr, "zivovodoz: cannot open %s: %s\n", path.c_str(),
                    errno == EPERM ? "not a pipe of this user" : strerror(errno));
            return 1;
        }
    }
    int status = 0;
    if (!editor) {
        std::vector<std::string> args;
        if (r.kind == ClientRequest::Open)
            args = {r.file, r.line};
        spawnServer(exeDir, args);
    } else if (r.kind == ClientRequest::Open) {
        status = send(fd, r);
    }
    if (fd >= 0)
        close(fd);
    return status;
}
