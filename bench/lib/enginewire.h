// What the benchmarks need to speak to the engine kstrndb as the navigator
// does: records of a 32-byte name and a NUL-ended payload over SEQPACKET
// sockets, and the engine started in a private run directory.
#pragma once

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace enginewire {

inline std::string record(const std::string &name, const std::string &payload)
{
    std::string r(32, '\0');
    memcpy(r.data(), name.data(), name.size());
    return r + payload + std::string(1, '\0');
}

inline sockaddr_un address(const std::string &p)
{
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    strncpy(a.sun_path, p.c_str(), sizeof a.sun_path - 1);
    return a;
}

inline int connectRetry(const std::string &p)
{
    for (int i = 0; i < 1000; i++) {
        int s = socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un a = address(p);
        if (connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0)
            return s;
        close(s);
        usleep(10000);
    }
    return -1;
}

// An engine started as the navigator starts it: `in` carries requests to
// it, `out` its replies and notifications.
struct Engine {
    std::string run, out, in, ctl, xfer;
    pid_t pid = -1;
    int o = -1, i = -1, c = -1;

    bool start(const char *program_path, const char *resources_path)
    {
        // The engine runs in its run directory: a path given relative to
        // ours is made absolute first (the exec would fail there and the
        // accept below wait for ever).
        char *program_abs = realpath(program_path, nullptr), *resources_abs = realpath(resources_path, nullptr);
        if (!program_abs || !resources_abs) {
            fprintf(stderr, "no engine %s or resources %s\n", program_path, resources_path);
            free(program_abs);
            free(resources_abs);
            return false;
        }
        std::string program_text = program_abs, resources_text = resources_abs;
        free(program_abs);
        free(resources_abs);
        // The engine reads its resources by joining names to this text.
        if (resources_text.back() != '/')
            resources_text += '/';
        const char *program = program_text.c_str(), *resources = resources_text.c_str();
        char tmpl[] = "/tmp/enginebench-XXXXXX";
        if (!mkdtemp(tmpl)) {
            perror("mkdtemp");
            return false;
        }
        run = tmpl;
        out = run + "/o", in = run + "/i", ctl = run + "/c", xfer = run + "/x";
        int ls = socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un a = address(out);
        if (bind(ls, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(ls, 5) != 0) {
            perror("listen");
            return false;
        }
        std::string me = std::to_string(getpid());
        pid = fork();
        if (pid == 0) {
            if (chdir(run.c_str()) != 0)
                _exit(127);
            execl(program, program, out.c_str(), in.c_str(), ctl.c_str(), xfer.c_str(), me.c_str(), resources, "en",
                  (char *)nullptr);
            _exit(127);
        }
        o = accept(ls, nullptr, nullptr);
        close(ls);
        i = connectRetry(in);
        c = connectRetry(ctl);
        if (o < 0 || i < 0 || c < 0) {
            fprintf(stderr, "cannot connect to the engine %s\n", program);
            kill(pid, SIGKILL);
            return false;
        }
        return true;
    }
    bool send(const std::string &name, const std::string &payload = "")
    {
        std::string r = record(name, payload);
        return ::send(i, r.data(), r.size(), 0) == ssize_t(r.size());
    }
    // One whole record from the engine: its name and payload.
    bool receive(std::string *name, std::string *payload)
    {
        static char buf[200000];
        ssize_t n = recv(o, buf, sizeof buf, 0);
        if (n < 33)
            return false;
        *name = std::string(buf, strnlen(buf, 32));
        *payload = std::string(buf + 32, strnlen(buf + 32, size_t(n) - 32));
        return true;
    }
    // Ends the engine and removes its run directory.
    void stop()
    {
        if (pid > 0) {
            send("unload");
            int st;
            waitpid(pid, &st, 0);
            pid = -1;
        }
        // The engine also leaves the name of the file it last read there.
        for (const std::string &f : {out, in, ctl, xfer, run + "/.ruduvozerror", run + "/reading"})
            unlink(f.c_str());
        rmdir(run.c_str());
    }
};

}  // namespace enginewire
