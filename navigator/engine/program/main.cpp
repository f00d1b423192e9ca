// kstrndb: the navigator's database engine. Started by the navigator with
// the paths of its three sockets, the transfer file, the navigator's
// process id, the language directory and the language code.
#include "engine.h"

#include "dbrequests.h"
#include "parsersettings.h"
#include "runtime.h"
#include "startpages.h"

#include <dornout.h>

#include <cstdio>
#include <cstring>
#include <sys/utsname.h>

namespace {
void do_init()
{
    control->connect(Margc, Margv);
    control->execute();
}
}  // namespace

int main(int argc, char **argv)
{
    // Asked for help by hand: the usage, and nothing written beside it (the
    // navigator never passes one word, so this is no run with a fault).
    if (argc == 2 && (!strcmp(argv[1], "-h") || !strcmp(argv[1], "-help") || !strcmp(argv[1], "--help"))) {
        printf("usage: kstrndb\n"
               "       kstrndb <out socket> <in socket> <control socket> <transfer file>\n"
               "               <navigator pid> <language directory> <language code>\n"
               "  the navigator's engine: ruduvoz starts it with the four paths of a private\n"
               "  run folder, its own process id and the message tables\n"
               "  ($ZORVAN_BASE/host/resource/ and \"en\"); with no argument it prints its banner\n");
        // The usage is the run's whole work: lost, the run failed.
        return dornOutCheck(nullptr, 0);
    }
    if (argc == 1) {
        struct utsname u;
        const char *sys = "unknown";
        char rel[2] = "?";
        if (uname(&u) == 0) {
            sys = u.sysname;
            rel[0] = u.release[0];
        }
        static char name[sizeof u.sysname];
        snprintf(name, sizeof name, "%s", sys);
        printf("\n%s %s: Ruduvoz Database version %s - %s [%s]\n\n", name, rel, "1.0", "Production Build", __DATE__);
        return dornOutCheck(nullptr, 0);
    }
    // The dynamic linker is done: its pages and the program's relocations
    // are read no more.
    give_back_start_up_pages();
    Margc = argc;
    Margv = argv;
    // The layers above the core, lowest first: each gives the core the
    // handlers of its rows of the request table and its stages, before the
    // controller is made (its tables are made then).
    register_database_layer();
    register_parser_layer();
    register_runtime_layer();
    control = new Control(0);
    do_init();
    return 0;
}
