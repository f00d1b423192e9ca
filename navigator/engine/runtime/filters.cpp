#include "filters.h"

#include "engine.h"
#include "rtmodel.h"

#include "navbase/fault.h"
#include "navbase/gstring.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
const char kSource[] = "filter";

void refuse(const char *path)
{
    memset(xdp->payload, 0, 4096);
    if (control)
        control->error(rt_text(MM_FailedToOpen), path);
}
}  // namespace

Filterset::Filterset(const char *path)
{
    size_t n = path ? strnlen(path, kNameField) : 0;
    if (!path || n >= kNameField) {
        // A path that does not fit the name field names no file of ours.
        report_fault(kSource, __LINE__, "filter path of %zu bytes or more refused", kNameField);
        refuse(path ? std::string(path, kNameField - 1).c_str() : "");
        return;
    }
    name_.assign(path, n);
    // Non-blocking: a FIFO given as the path must not stall the engine.
    int fd = open(name_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        report_fault(kSource, __LINE__, "Failed to open %s", name_.c_str());
        refuse(name_.c_str());
        return;
    }
    close(fd);
    // No filter is read, so every name resolves and nothing is marked.
    ok_ = 1;
    reporting_ = 1;
}

Filterset::~Filterset() = default;
