/*
 * XDR routines of the target-agent protocol (see zdbProto.h). Shared by the
 * host side (libagentlink) and the agent (the simulator links this file).
 */
#include <stdlib.h>
#include <string.h>

#include "zdbProto.h"

/* A string that may be absent travels as an empty one; a decoded empty
 * string comes back as "" (allocated), never as NULL. */
static bool_t xdrStr(XDR *x, char **s)
{
    if (x->x_op == XDR_ENCODE && *s == NULL) {
        char *empty = (char *)"";
        return xdr_string(x, &empty, ZDB_STRING_MAX);
    }
    return xdr_string(x, s, ZDB_STRING_MAX);
}

static bool_t xdrData(XDR *x, uint8_t **data, uint32_t *numBytes)
{
    if (x->x_op == XDR_ENCODE && *data == NULL && *numBytes != 0)
        return FALSE;
    u_int n = *numBytes;
    char *p = (char *)*data;
    if (x->x_op == XDR_ENCODE && p == NULL) {
        static char none;
        p = &none;
        if (!xdr_bytes(x, &p, &n, ZDB_BYTES_MAX))
            return FALSE;
        return TRUE;
    }
    if (!xdr_bytes(x, &p, &n, ZDB_BYTES_MAX))
        return FALSE;
    *data = (uint8_t *)p;
    *numBytes = n;
    return TRUE;
}

#define U(f) xdr_u_int(x, (u_int *)&(f))

bool_t xdr_ZDB_STATUS_REPLY(XDR *x, ZDB_STATUS_REPLY *r) { return U(r->status); }
bool_t xdr_ZDB_VALUE_ARGS(XDR *x, ZDB_VALUE_ARGS *r) { return U(r->value); }
bool_t xdr_ZDB_VALUE_REPLY(XDR *x, ZDB_VALUE_REPLY *r) { return U(r->status) && U(r->value); }
bool_t xdr_ZDB_STRING_ARGS(XDR *x, ZDB_STRING_ARGS *r) { return xdrStr(x, &r->text); }

bool_t xdr_ZDB_STRING_REPLY(XDR *x, ZDB_STRING_REPLY *r)
{
    return U(r->status) && xdrStr(x, &r->text);
}

/* A reply of bytes (a memory read's) in one piece of the stream's buffer
 * where the stream lends one: status, count, bytes and their padding, as
 * the routines below write them field by field. */
static bool_t bytesReplyPutInline(XDR *x, const ZDB_BYTES_REPLY *r)
{
    uint32_t n = r->numBytes;
    if (x->x_op != XDR_ENCODE || n > ZDB_BYTES_MAX || (r->data == NULL && n != 0))
        return FALSE;
    int32_t *b = XDR_INLINE(x, 2 * BYTES_PER_XDR_UNIT + RNDUP(n));
    if (b == NULL)
        return FALSE;
    IXDR_PUT_U_INT32(b, r->status);
    IXDR_PUT_U_INT32(b, n);
    if (n != 0) {
        memcpy(b, r->data, n);
        memset((char *)b + n, 0, RNDUP(n) - n);
    }
    return TRUE;
}

bool_t xdr_ZDB_BYTES_REPLY(XDR *x, ZDB_BYTES_REPLY *r)
{
    if (bytesReplyPutInline(x, r))
        return TRUE;
    return U(r->status) && xdrData(x, &r->data, &r->numBytes);
}

bool_t xdr_ZDB_CONNECT_ARGS(XDR *x, ZDB_CONNECT_ARGS *r)
{
    return U(r->sessionId) && xdrStr(x, &r->hostName);
}

bool_t xdr_ZDB_MEM_REGION(XDR *x, ZDB_MEM_REGION *r)
{
    return U(r->baseAddr) && U(r->size) && U(r->attribute);
}

bool_t xdr_ZDB_TGT_INFO(XDR *x, ZDB_TGT_INFO *r)
{
    u_int n = r->numRegions;
    char *regions = (char *)r->memRegion;
    if (!(xdrStr(x, &r->agentVersion) && U(r->mtu) && U(r->mode) && U(r->rtType) &&
          xdrStr(x, &r->rtVersion) && U(r->cpuType) && U(r->hasFpp) && U(r->hasWriteProtect) &&
          U(r->pageSize) && U(r->endian) && xdrStr(x, &r->bspName) && xdrStr(x, &r->bootline) &&
          U(r->memBase) && U(r->memSize)))
        return FALSE;
    if (!xdr_array(x, &regions, &n, ZDB_MAX_REGIONS, sizeof(ZDB_MEM_REGION),
                   (xdrproc_t)xdr_ZDB_MEM_REGION))
        return FALSE;
    r->memRegion = (ZDB_MEM_REGION *)regions;
    r->numRegions = n;
    return U(r->hostPoolBase) && U(r->hostPoolSize);
}

bool_t xdr_ZDB_TGT_INFO_REPLY(XDR *x, ZDB_TGT_INFO_REPLY *r)
{
    return U(r->status) && xdr_ZDB_TGT_INFO(x, &r->info);
}

bool_t xdr_ZDB_MEM_READ_ARGS(XDR *x, ZDB_MEM_READ_ARGS *r)
{
    /* the most frequent call's arguments: in one piece where the stream
     * lends it (three words: nothing to release) */
    if (x->x_op == XDR_FREE)
        return TRUE;
    int32_t *b = XDR_INLINE(x, 3 * BYTES_PER_XDR_UNIT);
    if (b != NULL) {
        if (x->x_op == XDR_ENCODE) {
            IXDR_PUT_U_INT32(b, r->addr);
            IXDR_PUT_U_INT32(b, r->numBytes);
            IXDR_PUT_U_INT32(b, r->width);
        } else {
            r->addr = IXDR_GET_U_INT32(b);
            r->numBytes = IXDR_GET_U_INT32(b);
            r->width = IXDR_GET_U_INT32(b);
        }
        return TRUE;
    }
    return U(r->addr) && U(r->numBytes) && U(r->width);
}

bool_t xdr_ZDB_MEM_WRITE_ARGS(XDR *x, ZDB_MEM_WRITE_ARGS *r)
{
    return U(r->addr) && U(r->width) && xdrData(x, &r->data, &r->numBytes);
}

bool_t xdr_ZDB_MEM_FILL_ARGS(XDR *x, ZDB_MEM_FILL_ARGS *r)
{
    return U(r->addr) && U(r->numItems) && U(r->width) && U(r->value);
}

bool_t xdr_ZDB_MEM_MOVE_ARGS(XDR *x, ZDB_MEM_MOVE_ARGS *r)
{
    return U(r->source) && U(r->destination) && U(r->numBytes);
}

bool_t xdr_ZDB_MEM_SCAN_ARGS(XDR *x, ZDB_MEM_SCAN_ARGS *r)
{
    return U(r->match) && U(r->startAddr) && U(r->endAddr) &&
           xdrData(x, &r->pattern, &r->numBytes);
}

bool_t xdr_ZDB_MEM_BLOCK_ARGS(XDR *x, ZDB_MEM_BLOCK_ARGS *r)
{
    return U(r->addr) && U(r->numBytes);
}

bool_t xdr_ZDB_MEM_PROTECT_ARGS(XDR *x, ZDB_MEM_PROTECT_ARGS *r)
{
    return U(r->addr) && U(r->numBytes) && U(r->protect);
}

bool_t xdr_ZDB_CONTEXT(XDR *x, ZDB_CONTEXT *r) { return U(r->ctxType) && U(r->ctxId); }

bool_t xdr_ZDB_CTX_CREATE_ARGS(XDR *x, ZDB_CTX_CREATE_ARGS *r)
{
    if (!(U(r->ctxType) && U(r->returnType) && xdrStr(x, &r->name) && U(r->priority) &&
          U(r->options) && U(r->stackBase) && U(r->stackSize) && U(r->entry) &&
          U(r->redirIn) && U(r->redirOut)))
        return FALSE;
    for (int i = 0; i < ZDB_MAX_ARGS; i++)
        if (!U(r->args[i]))
            return FALSE;
    return U(r->argKinds);
}

bool_t xdr_ZDB_CTX_STEP_ARGS(XDR *x, ZDB_CTX_STEP_ARGS *r)
{
    return xdr_ZDB_CONTEXT(x, &r->ctx) && U(r->startAddr) && U(r->endAddr);
}

bool_t xdr_ZDB_EVTPT_ADD_ARGS(XDR *x, ZDB_EVTPT_ADD_ARGS *r)
{
    u_int n = r->numArgs;
    char *args = (char *)r->args;
    if (!U(r->evtType))
        return FALSE;
    if (x->x_op == XDR_ENCODE && args == NULL && n != 0)
        return FALSE;
    if (!xdr_array(x, &args, &n, ZDB_MAX_EVTPT_ARGS, sizeof(uint32_t), (xdrproc_t)xdr_u_int))
        return FALSE;
    r->args = (uint32_t *)args;
    r->numArgs = n;
    return xdr_ZDB_CONTEXT(x, &r->ctx) && U(r->actionType) && U(r->actionArg) &&
           U(r->callRtn) && U(r->callArg);
}

bool_t xdr_ZDB_EVTPT_DELETE_ARGS(XDR *x, ZDB_EVTPT_DELETE_ARGS *r)
{
    return U(r->evtType) && U(r->evtptId);
}

bool_t xdr_ZDB_REGS_GET_ARGS(XDR *x, ZDB_REGS_GET_ARGS *r)
{
    return U(r->regSetType) && xdr_ZDB_CONTEXT(x, &r->ctx) && U(r->offset) && U(r->numBytes);
}

bool_t xdr_ZDB_REGS_SET_ARGS(XDR *x, ZDB_REGS_SET_ARGS *r)
{
    return U(r->regSetType) && xdr_ZDB_CONTEXT(x, &r->ctx) && U(r->offset) &&
           xdrData(x, &r->data, &r->numBytes);
}

bool_t xdr_ZDB_DIRECT_CALL_ARGS(XDR *x, ZDB_DIRECT_CALL_ARGS *r)
{
    if (!(U(r->options) && U(r->entry)))
        return FALSE;
    for (int i = 0; i < ZDB_MAX_ARGS; i++)
        if (!U(r->args[i]))
            return FALSE;
    return U(r->argKinds);
}

bool_t xdr_ZDB_CALL_REPLY(XDR *x, ZDB_CALL_REPLY *r)
{
    return U(r->status) && U(r->valueHi) && U(r->valueLo);
}

bool_t xdr_ZDB_VIO_WRITE_ARGS(XDR *x, ZDB_VIO_WRITE_ARGS *r)
{
    return U(r->channel) && xdrData(x, &r->data, &r->numBytes);
}

bool_t xdr_ZDB_EVENT(XDR *x, ZDB_EVENT *r)
{
    return U(r->evtType) && xdr_ZDB_CONTEXT(x, &r->ctx) && U(r->evtptId) && U(r->pc) &&
           U(r->addr) && U(r->callId) && U(r->retType) && U(r->retValHi) && U(r->retValLo) &&
           U(r->vioChannel) && xdrStr(x, &r->text) && xdrData(x, &r->data, &r->numBytes);
}

bool_t xdr_ZDB_EVENT_GET_REPLY(XDR *x, ZDB_EVENT_GET_REPLY *r)
{
    u_int n = r->numEvents;
    char *events = (char *)r->events;
    if (!(U(r->status) && U(r->numPending)))
        return FALSE;
    if (x->x_op == XDR_ENCODE && events == NULL && n != 0)
        return FALSE;
    if (!xdr_array(x, &events, &n, 4096, sizeof(ZDB_EVENT), (xdrproc_t)xdr_ZDB_EVENT))
        return FALSE;
    r->events = (ZDB_EVENT *)events;
    r->numEvents = n;
    return TRUE;
}

bool_t xdr_ZDB_TSFS_REPLY_ARGS(XDR *x, ZDB_TSFS_REPLY_ARGS *r)
{
    return U(r->reqId) && U(r->result) && xdrData(x, &r->data, &r->numBytes);
}

const char *zdbProcName(uint32_t proc)
{
    switch (proc) {
    case ZDB_NULL: return "ZDB_NULL";
    case ZDB_CONNECT: return "ZDB_CONNECT";
    case ZDB_DISCONNECT: return "ZDB_DISCONNECT";
    case ZDB_TGT_INFO_GET: return "ZDB_TGT_INFO_GET";
    case ZDB_TGT_RESET: return "ZDB_TGT_RESET";
    case ZDB_MODE_SET: return "ZDB_MODE_SET";
    case ZDB_MODE_GET: return "ZDB_MODE_GET";
    case ZDB_COMMAND: return "ZDB_COMMAND";
    case ZDB_MEM_READ: return "ZDB_MEM_READ";
    case ZDB_MEM_WRITE: return "ZDB_MEM_WRITE";
    case ZDB_MEM_FILL: return "ZDB_MEM_FILL";
    case ZDB_MEM_MOVE: return "ZDB_MEM_MOVE";
    case ZDB_MEM_SCAN: return "ZDB_MEM_SCAN";
    case ZDB_MEM_CHECKSUM: return "ZDB_MEM_CHECKSUM";
    case ZDB_MEM_PROTECT: return "ZDB_MEM_PROTECT";
    case ZDB_CACHE_TEXT_UPDATE: return "ZDB_CACHE_TEXT_UPDATE";
    case ZDB_CTX_CREATE: return "ZDB_CTX_CREATE";
    case ZDB_CTX_KILL: return "ZDB_CTX_KILL";
    case ZDB_CTX_SUSPEND: return "ZDB_CTX_SUSPEND";
    case ZDB_CTX_RESUME: return "ZDB_CTX_RESUME";
    case ZDB_CTX_CONT: return "ZDB_CTX_CONT";
    case ZDB_CTX_STEP: return "ZDB_CTX_STEP";
    case ZDB_CTX_STATUS_GET: return "ZDB_CTX_STATUS_GET";
    case ZDB_EVTPT_ADD: return "ZDB_EVTPT_ADD";
    case ZDB_EVTPT_DELETE: return "ZDB_EVTPT_DELETE";
    case ZDB_REGS_GET: return "ZDB_REGS_GET";
    case ZDB_REGS_SET: return "ZDB_REGS_SET";
    case ZDB_FUNC_CALL: return "ZDB_FUNC_CALL";
    case ZDB_DIRECT_CALL: return "ZDB_DIRECT_CALL";
    case ZDB_GOPHER_EVAL: return "ZDB_GOPHER_EVAL";
    case ZDB_VIO_WRITE: return "ZDB_VIO_WRITE";
    case ZDB_EVENT_GET: return "ZDB_EVENT_GET";
    case ZDB_TSFS_REPLY: return "ZDB_TSFS_REPLY";
    default: return "ZDB_?";
    }
}

const char *zdbErrName(uint32_t code)
{
    /* The agent and link family of the one code table. */
    if (code < ZPX_ERR_AGENT_UNSUPPORTED_REQUEST || code > ZPX_ERR_AGENT_GOPHER_SYNTAX)
        return NULL;
    switch (code) {
#define ZDB_ERR_NAME_CASE(name, value, listed) case value: return (listed) ? #name : NULL;
    ZPX_ERR_TABLE(ZDB_ERR_NAME_CASE)
#undef ZDB_ERR_NAME_CASE
    default:
        return NULL;
    }
}

uint32_t zdbChecksum(const uint8_t *bytes, uint32_t numBytes)
{
    uint32_t sum = 0;
    uint32_t i = 0;
    for (; i + 1 < numBytes; i += 2)
        sum += ((uint32_t)bytes[i] << 8) | bytes[i + 1];
    if (i < numBytes)
        sum += (uint32_t)bytes[i] << 8;
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return (~sum) & 0xffff;
}
