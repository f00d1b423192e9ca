// Runs one of the library's process-level behaviours so that a test can
// watch it from outside: dorn_helper <mode> [arguments].
#include "dorn.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

void say(const char *text)
{
    // Unbuffered, so that the order seen by the test is the real order.
    if (write(STDOUT_FILENO, text, strlen(text)) < 0)
        _exit(100);
}

void printHook(int sig, void *arg)
{
    std::string line = std::string(static_cast<const char *>(arg)) + " " + std::to_string(sig) + "\n";
    say(line.c_str());
}

// Several threads and the main thread shut down at once: the hooks run once.
int shutdownMode(char **argv, int status)
{
    dornInit(argv, "helper", 0, 0);
    dornShutdownHookAdd(printHook, (void *)"hook A");
    dornShutdownHookAdd(printHook, (void *)"hook B");
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; i++)
        threads.emplace_back([&] {
            while (!go)
                std::this_thread::yield();
            dornShutdown(status);
        });
    go = true;
    dornShutdown(status);
}

int signalMode(char **argv)
{
    dornInit(argv, "helper", 0, 0);
    dornSigHookAdd(printHook, (void *)"sig hook");
    dornSigHookAdd(printHook, (void *)"cleanup");
    dornShutdownHookAdd(printHook, (void *)"cleanup");
    dornShutdownHookAdd(printHook, (void *)"shutdown hook");
    // A write to a pipe without a reader fails instead of killing us.
    int p[2];
    if (pipe(p) == 0) {
        close(p[0]);
        if (write(p[1], "x", 1) < 0 && errno == EPIPE)
            say("EPIPE\n");
    }
    // A forked child that has not run another program yet gets its own
    // signals; they must not shut this process down.
    pid_t child = fork();
    if (child == 0) {
        raise(SIGTERM);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
        say("child ended by its signal\n");
    say("ready\n");
    for (;;)
        pause();
}

// Each generation restarts itself until the third; a descriptor opened
// before the restart must not reach the new image.
int restartMode(char **argv)
{
    const char *g = getenv("DORN_HELPER_GEN");
    int gen = g ? atoi(g) : 0;
    const char *fd = getenv("DORN_HELPER_FD");
    std::string line = "generation " + std::to_string(gen);
    if (fd)
        line += fcntl(atoi(fd), F_GETFD) < 0 ? " fd closed" : " fd leaked";
    say((line + "\n").c_str());
    if (gen >= 2)
        return 0;
    dornInit(argv, "helper", gen == 0 ? 1 : 0, 0);   // the first restart waits a second
    dornRestartHookAdd(printHook, (void *)"restart hook");
    if (dornRestart() != ERROR || errno != EPERM)
        say("restart without permission did not fail\n");
    dornRestartAllowedSet(1);
    int open = ::open("/dev/null", O_RDONLY);
    setenv("DORN_HELPER_FD", std::to_string(open).c_str(), 1);
    setenv("DORN_HELPER_GEN", std::to_string(gen + 1).c_str(), 1);
    dornRestart();
    say("restart failed\n");
    return 1;
}

int flagsMode(int argc, char **argv)
{
    int verbose = 0;
    FLAG_DESC table[] = {
        {"-Verbose", "-V", flagBool, &verbose, "\t-V[erbose]\tverbose"},
        {"-version", "-v", dornVersion, nullptr, "\t-v[ersion]\tversion"},
        {nullptr, nullptr, nullptr, nullptr, nullptr},
    };
    argc--, argv++;   // the mode word plays the program name
    if (flagParse(table, flagTableRows(table), &argc, argv) != OK)
        return 2;
    std::string line = "verbose " + std::to_string(verbose) + " left " + std::to_string(argc) + "\n";
    say(line.c_str());
    return 0;
}

int bindMode(const char *name)
{
    DYNLK_FV table[] = {{"dornTestAdd", nullptr}, {"dornTestName", nullptr}};
    void *handle = nullptr;
    int n = dynlkFvBind(name, table, 2, &handle);
    std::string line = "bound " + std::to_string(n);
    if (n == 2)
        line += " " + std::to_string(((int (*)(int, int))table[0].func)(2, 3));
    say((line + "\n").c_str());
    return n == 2 ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv)
{
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "shutdown" && argc > 2)
        return shutdownMode(argv, atoi(argv[2]));
    if (mode == "signal")
        return signalMode(argv);
    if (mode == "restart")
        return restartMode(argv);
    if (mode == "flags")
        return flagsMode(argc, argv);
    if (mode == "bind" && argc > 2)
        return bindMode(argv[2]);
    fprintf(stderr, "usage: dorn_helper shutdown STATUS | signal | restart | flags ... | bind NAME\n");
    return 64;
}
