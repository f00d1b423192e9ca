// Memory procedures: read, write, fill, scan, move, checksum, the tools'
// pool and the text-cache update.
#include "brokdInt.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// A read larger than this is refused before anything is allocated: no
// client library buffer takes more, and a request must not make the
// server allocate what a peer asks for without bound.
const uint32_t READ_MAX = 16u << 20;

ZPX_CORE *coreOf(void *reply) { return (ZPX_CORE *)reply; }

void result(void *reply, uint32_t type, uint32_t value) {
    auto *r = (ZPX_MSG_RESULT *)reply;
    r->val.valueType = type;
    r->val.value.v_uint32 = value;
}

} // namespace

extern "C" {

TS_HANDLER(tsZpxMemChecksum) {
    auto *in = (ZPX_MSG_MEM_SET_DESC *)request;
    uint32_t sum = 0;
    if (tgtChecksum(in->startAddr, in->numItems, &sum) != 0) {
        tsMsgErrSet(coreOf(reply), (uint32_t)errno);
        sum = 0;
    }
    result(reply, V_UINT32, sum);
    return reply;
}

static void *memRead(void *request, void *reply, bool width) {
    TGT_ADDR_T src;
    uint32_t dst, n;
    int w = 0;
    if (width) {
        auto *in = (ZPX_MSG_MEM_WIDTH_READ_DESC *)request;
        src = in->source, dst = in->destination, n = in->numBytes, w = in->width;
    } else {
        auto *in = (ZPX_MSG_MEM_READ_DESC *)request;
        src = in->source, dst = in->destination, n = in->numBytes;
    }
    if (n > READ_MAX) {
        tsMsgErrSet(coreOf(reply), ZPX_ERR_SVR_EINVAL);
        return reply;
    }
    char *buf = (char *)malloc(n ? n : 1);
    if (!buf) {
        tsMsgErrSet(coreOf(reply), ENOMEM);
        return reply;
    }
    int rc = width ? tgtMemWidthRead(src, buf, n, w) : tgtMemRead(src, buf, n);
    if (rc != 0) {
        int e = errno;
        free(buf);
        tsMsgErrSet(coreOf(reply), (uint32_t)e);
        return reply;
    }
    // The reply's field layout is the same for both records up to numBytes.
    auto *out = (ZPX_MSG_MEM_COPY_DESC *)reply;
    out->source = buf;
    out->destination = dst;
    out->numBytes = n;
    return reply;
}

TS_HANDLER(tsZpxMemRead) { return memRead(request, reply, false); }
TS_HANDLER(tsZpxMemWidthRead) { return memRead(request, reply, true); }

// Both write records begin alike (core, source buffer, destination,
// numBytes); the width record adds its width.
static void *memWrite(void *request, void *reply, bool width) {
    auto *in = (ZPX_MSG_MEM_WIDTH_COPY_DESC *)request;
    int rc = width ? tgtMemWidthWrite(in->source, in->destination, in->numBytes, in->width)
                   : tgtMemWrite(in->source, in->destination, in->numBytes);
    if (rc == -1) {
        tsMsgErrSet(coreOf(reply), (uint32_t)errno);
        rc = 0;
    }
    result(reply, V_UINT32, (uint32_t)rc);
    // The decoded buffer is ours; clearing the pointer keeps the engine's
    // release of the request from freeing it again.
    free(in->source);
    in->source = nullptr;
    return reply;
}

TS_HANDLER(tsZpxMemWrite) { return memWrite(request, reply, false); }
TS_HANDLER(tsZpxMemWidthWrite) { return memWrite(request, reply, true); }

TS_HANDLER(tsZpxMemSet) {
    auto *in = (ZPX_MSG_MEM_SET_DESC *)request;
    if (tgtMemSet(in->startAddr, in->numItems, in->value) != 0)
        tsMsgErrSet(coreOf(reply), (uint32_t)errno);
    return reply;
}

TS_HANDLER(tsZpxMemScan) {
    auto *out = (ZPX_MSG_RESULT *)reply;
    out->val.valueType = V_TGT_ADDR;
    TGT_ADDR_T a = 0;
    if (tgtMemScan(request, &a) != 0)
        tsMsgErrSet(coreOf(reply), (uint32_t)errno);
    else
        out->val.value.v_tgt_addr = a;
    return reply;
}

TS_HANDLER(tsZpxMemMove) {
    auto *in = (ZPX_MSG_MEM_MOVE_DESC *)request;
    if (tgtMemMove(in->source, in->destination, in->numBytes) != 0)
        tsMsgErrSet(coreOf(reply), (uint32_t)errno);
    return reply;
}

static void *allocResult(void *reply, TGT_ADDR_T a) {
    if (!a)
        tsMsgErrSet(coreOf(reply), (uint32_t)(errno ? errno : ZPX_ERR_TGTMEM_NOT_ENOUGH_MEMORY));
    else
        result(reply, V_TGT_ADDR, a);
    return reply;
}

TS_HANDLER(tsZpxMemAlloc) {
    auto *in = (ZPX_MSG_PARAM *)request;
    errno = 0;
    return allocResult(reply, tgtMemMalloc(in->param.value.v_uint32));
}

TS_HANDLER(tsZpxMemAlign) {
    auto *in = (ZPX_MSG_MEM_BLOCK_DESC *)request;
    errno = 0;
    return allocResult(reply, tgtMemAlign(in->startAddr, in->numBytes));
}

TS_HANDLER(tsZpxMemRealloc) {
    auto *in = (ZPX_MSG_MEM_BLOCK_DESC *)request;
    errno = 0;
    return allocResult(reply, tgtMemRealloc(in->startAddr, in->numBytes));
}

TS_HANDLER(tsZpxMemFree) {
    auto *in = (ZPX_MSG_PARAM *)request;
    tgtMemFree(in->param.value.v_uint32);
    return reply;
}

TS_HANDLER(tsZpxMemAddToPool) {
    auto *in = (ZPX_MSG_MEM_BLOCK_DESC *)request;
    tgtMemAddToPool(in->startAddr, in->numBytes);
    return reply;
}

TS_HANDLER(tsZpxMemInfoGet) {
    (void)request;
    auto *out = (ZPX_MSG_MEM_INFO *)reply;
    uint32_t i[10];
    if (tgtMemPartInfoGet(tgtMemPartIdGet(), i) != 0) {
        out->zpxCore.errCode = 0xffffffffu;
        return reply;
    }
    out->curBytesFree = i[0];
    out->curBytesAllocated = i[1];
    out->cumBytesAllocated = i[2];
    out->curBlocksFree = i[3];
    out->curBlocksAlloc = i[4];
    out->cumBlocksAlloc = i[5];
    out->avgFreeBlockSize = i[6];
    out->avgAllocBlockSize = i[7];
    out->cumAvgAllocBlockSize = i[8];
    out->biggestBlockSize = i[9];
    return reply;
}

TS_HANDLER(tsZpxCacheTextUpdate) {
    auto *in = (ZPX_MSG_MEM_BLOCK_DESC *)request;
    if (tgtCacheTextUpdate(in->startAddr, in->numBytes) != 0)
        tsMsgErrSet(coreOf(reply), (uint32_t)errno);
    return reply;
}

TS_HANDLER(tsZpxMemDisassemble) {
    return tsMemDisassembleReply(request, reply);
}

} // extern "C"
