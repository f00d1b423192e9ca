// The standard-output check on its own: a few calls of the C library and
// nothing else, so that linking it brings no state and no start-up work.
#include "dornout.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

extern "C" {

int dornOutCheck(const char *prog, int pending)
{
    bool earlier = ferror(stdout) != 0;   // its errno is gone by now
    int e = fflush(stdout) != 0 ? (errno != 0 ? errno : EIO) : 0;
    if (e == 0)
        e = pending;
    if (e == 0 && !earlier)
        return 0;
    return dornOutLost(prog, e);
}

int dornOutLost(const char *prog, int err)
{
    fprintf(stderr, "%s: the output could not be written: %s\n", prog ? prog : program_invocation_short_name,
            err != 0 ? strerror(err) : "a write failed");
    fflush(stderr);
    return 1;
}

}  // extern "C"
