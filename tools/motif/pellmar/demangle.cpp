// C++ names for the "demangle" command. Kept apart from the framework's
// headers, whose allocation helpers share names with libiberty's.
#include <libiberty/demangle.h>

#include <cstdlib>
#include <string>

// Both styles the targets' compilers used ("gnu", "arm") are read as the
// compilers' current scheme, as the target server does.
std::string pellmarDemangle(const char *symbol)
{
    char *d = cplus_demangle(symbol, DMGL_GNU_V3 | DMGL_PARAMS | DMGL_ANSI);
    std::string r = d ? d : symbol;
    free(d);
    return r;
}
