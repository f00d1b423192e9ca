// The build identification. The platform named is the one this program
// was built for, as the build system reports it (system name and machine).
#include "appstate/version.h"

#include <cstdio>

#ifndef RUDUVOZ_BUILD_PLATFORM
#define RUDUVOZ_BUILD_PLATFORM "unknown"
#endif

namespace {
char ver[1024];
const char kBuildId[] = "V1_0_1Ruduvoz";
}  // namespace

const char *vizo_build_id()
{
    return kBuildId;
}

const char *vizo_version_string()
{
    snprintf(ver, sizeof ver, "Version %s for %s [%s %s]\n", kBuildId, RUDUVOZ_BUILD_PLATFORM, __DATE__,
             __TIME__);
    return ver;
}
