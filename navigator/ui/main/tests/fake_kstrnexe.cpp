// A stand-in for the engine of native executables (the real one is outside
// this system), for the navigator program's tests: started by ruduvoz like
// the engine, it connects over the three sockets, writes every request it
// gets into the file FAKE_ENGINE_LOG names (one line each, name and text),
// answers the source path, reports "loaded" after a load request, and ends
// after an unload or detach, or when the navigator goes.
#include "fakeengine.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char **argv)
{
    if (argc < 6)
        return 2;
    std::string read_socket = argv[1];
    size_t slash = read_socket.rfind('/');
    std::string dir = read_socket.substr(0, slash);
    int pid = atoi(argv[5]);
    const char *logPath = getenv("FAKE_ENGINE_LOG");
    FILE *log = logPath ? fopen(logPath, "a") : nullptr;
    auto note = [&](const std::string &line) {
        if (log) {
            fprintf(log, "%s\n", line.c_str());
            fflush(log);
        }
    };
    std::string args;
    for (int i = 1; i < argc; ++i)
        args += std::string(i > 1 ? " " : "") + argv[i];
    note("started " + args);
    fakeengine::FakeEngine engine(dir, pid);
    int status = 1;
    engine.run([&](fakeengine::FakeEngine &e) {
        note("connected");
        for (;;) {
            auto r = e.receive(60000);
            if (!r) {
                note("navigator gone");
                return;
            }
            note(fakeengine::FakeEngine::describe(*r));
            if (r->name == "set_lspath")
                e.send("lspath_set");
            else if ((r->name == "load" || r->name == "load_core") && !getenv("FAKE_ENGINE_NO_LOADED"))
                e.send("loaded");
            else if (r->name == "unload" || r->name == "detach") {
                status = 0;
                return;
            }
        }
    });
    engine.join();
    if (log)
        fclose(log);
    return status;
}
