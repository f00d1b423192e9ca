// pellmar-gdb: the program the debugger front end starts in gdb's place.
// It takes "-proto r,m" (the descriptors of the request and the message
// socket) and the user's words, and becomes gdb-multiarch with the Python
// layer that answers requests on r and writes messages on m. gdb's console
// stays on the terminal the front end gave this program.
#include "dorn.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

bool descriptorPair(const char *text, int *r, int *m)
{
    char *end = nullptr;
    long a = strtol(text, &end, 10);
    if (end == text || *end != ',')
        return false;
    const char *second = end + 1;
    long b = strtol(second, &end, 10);
    if (end == second || *end || a < 0 || b < 0 || a > INT_MAX || b > INT_MAX)
        return false;
    *r = int(a);
    *m = int(b);
    return fcntl(*r, F_GETFD) >= 0 && fcntl(*m, F_GETFD) >= 0;
}

// The Python layer: beside the installation's run-time files.
std::string layerPath()
{
    std::vector<std::string> tries;
    if (const char *base = getenv("ZORVAN_BASE"); base && *base)
        tries.push_back(std::string(base) + "/host/resource/gdb/pellmar-gdb.py");
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        self[n] = 0;
        std::string dir(self);
        dir.erase(dir.rfind('/'));
        tries.push_back(dir + "/../resource/gdb/pellmar-gdb.py");
    }
    for (auto &t : tries)
        if (access(t.c_str(), R_OK) == 0)
            return t;
    return "";
}

}  // namespace

int main(int argc, char **argv)
{
    int r = -1, m = -1;
    if (argc == 2 && (!strcmp(argv[1], "-h") || !strcmp(argv[1], "-help") || !strcmp(argv[1], "--help"))) {
        printf("usage: pellmar-gdb -proto <request-fd>,<message-fd> [gdb arguments...]\n"
               "  gdb-multiarch with the debugger front end's layer, run by pellmar: it reads\n"
               "  the front end's requests on request-fd and writes its messages on message-fd\n");
        return dornStdoutCheck();
    }
    if (argc < 3 || strcmp(argv[1], "-proto") != 0 || !descriptorPair(argv[2], &r, &m)) {
        fprintf(stderr, "usage: pellmar-gdb -proto <request-fd>,<message-fd> [gdb arguments...]\n");
        return 2;
    }
    std::string layer = layerPath();
    if (layer.empty()) {
        fprintf(stderr, "pellmar-gdb: cannot find pellmar-gdb.py under $ZORVAN_BASE/host/resource/gdb\n");
        return 1;
    }
    for (int fd : {r, m})
        fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) & ~FD_CLOEXEC);
    setenv("PELLMAR_PROTO", argv[2], 1);
    setenv("PELLMAR_LAYER", layer.c_str(), 1);
    const char *gdb = getenv("PELLMAR_GDB");
    if (!gdb || !*gdb)
        gdb = "gdb-multiarch";
    std::vector<char *> args = {const_cast<char *>(gdb), const_cast<char *>("-q"),
                                const_cast<char *>("-x"), layer.data()};
    for (int i = 3; i < argc; i++)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp(gdb, args.data());
    fprintf(stderr, "pellmar-gdb: cannot run %s: %s\n", gdb, strerror(errno));
    return 1;
}
