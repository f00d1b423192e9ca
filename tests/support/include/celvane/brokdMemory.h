// What tools of the target server tests ask about the target's memory.
#pragma once

#include "celvane/brokdTest.h"

#include <zdbProto.h>

namespace brokdtest {

// The end of the target's memory: the writable regions the agent
// reports that follow RAM without a gap (the simulator's task stacks
// lie right after it); 0 when the server cannot say. *ramStart, when
// given, is set to RAM's start.
inline uint64_t memoryEnd(Tool &t, uint32_t *ramStart = nullptr)
{
    ZPX_MSG_TOOL_ID in{};
    ZPX_MSG_TS_INFO info{};
    if (t.call(ZPX_TS_INFO_GET, in, info) != 0)
        return 0;
    const ZPX_RT_INFO &rt = info.tgtInfo.rtInfo;
    uint64_t end = rt.memBase;
    for (bool grew = true; grew;) {
        grew = false;
        for (uint32_t i = 0; i < rt.numRegions; i++)
            if (rt.memRegion[i].baseAddr == end && (rt.memRegion[i].attribute & ZDB_REGION_WRITE)) {
                end += rt.memRegion[i].size;
                grew = true;
            }
    }
    if (ramStart)
        *ramStart = rt.memBase;
    t.release(ZPX_TS_INFO_GET, info);
    return end;
}

}  // namespace brokdtest
