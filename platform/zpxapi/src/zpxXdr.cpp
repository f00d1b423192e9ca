// XDR routines of the tool-exchange records.
//
// Wire layout: the fields of a record in their order, except that the count
// of a buffer or array travels immediately before its contents (so that a
// decoder knows how much to take before it takes it).  Optional strings and
// pointers travel as a presence flag and the value; chains as a sequence of
// (TRUE, node) pairs ended by FALSE.  Decoders allocate with calloc/malloc,
// so everything a decoded record points to is released with free().
#include "zpxInternal.h"
#include "zpxMsg.h"

#include <cstdlib>
#include <cstring>

namespace {

bool_t u32(XDR *x, uint32_t *p) { return xdr_u_int(x, p); }
bool_t u16(XDR *x, uint16_t *p) { return xdr_u_short(x, p); }
bool_t u8(XDR *x, uint8_t *p) { return xdr_u_char(x, p); }

// The words of a small record straight in the stream's buffer, where it
// lends one (XDR_INLINE): a read request and its answer cost a few
// instructions a word instead of a call through the stream's operations.
// false, with nothing taken, when the stream lends none: the caller goes
// field by field then. The bytes are the same either way. Words hold
// nothing to release: a release is done at once.
bool wordsInline(XDR *x, uint32_t *const *f, int n)
{
    if (x->x_op == XDR_FREE)
        return true;
    int32_t *b = XDR_INLINE(x, u_int(n) * BYTES_PER_XDR_UNIT);
    if (b == nullptr)
        return false;
    for (int i = 0; i < n; i++) {
        if (x->x_op == XDR_ENCODE)
            IXDR_PUT_U_INT32(b, *f[i]);
        else
            *f[i] = IXDR_GET_U_INT32(b);
    }
    return true;
}

bool_t u32s(XDR *x, uint32_t *p, int n)
{
    for (int i = 0; i < n; i++)
        if (!u32(x, &p[i]))
            return FALSE;
    return TRUE;
}

// A buffer of *count bytes; the count travels first.
bool_t countedBuf(XDR *x, char **pp, uint32_t *count, uint32_t max, bool freeIt = true)
{
    switch (x->x_op) {
    case XDR_FREE:
        if (freeIt) {
            free(*pp);
            *pp = nullptr;
        }
        return TRUE;
    case XDR_ENCODE: {
        uint32_t n = *count;
        if (n > max || !u32(x, &n))
            return FALSE;
        if (n == 0)
            return TRUE;
        if (*pp != nullptr)
            return xdr_opaque(x, *pp, n);
        // A count without data (a read request naming its size): zeros
        // travel, so that a decoded record always holds its bytes.
        static const char zeros[4096] = {};
        for (uint32_t left = n; left > 0;) {
            uint32_t chunk = left > sizeof zeros ? uint32_t(sizeof zeros) : left;
            if (!xdr_opaque(x, const_cast<char *>(zeros), chunk))
                return FALSE;
            left -= chunk;
        }
        return TRUE;
    }
    case XDR_DECODE: {
        uint32_t n = 0;
        *pp = nullptr;
        if (!u32(x, &n) || n > max)
            return FALSE;
        *count = n;
        if (n == 0)
            return TRUE;
        // The buffer grows as the bytes arrive: a peer that claims a large
        // count and sends little makes the decoder hold no more than it
        // sent. A record that ends early leaves nothing allocated (the
        // allocating decoders hand the buffer on and never free it).
        // One byte more, zeroed, so that text received as data ends.
        const size_t step = 256 * 1024;   // a multiple of 4: no padding between pieces
        char *buf = nullptr;
        size_t have = 0, cap = 0;
        while (have < n) {
            size_t piece = n - have < step ? n - have : step;
            if (have + piece + 1 > cap) {
                size_t want = cap ? cap * 2 : step + 1;
                if (want > size_t(n) + 1 || want < have + piece + 1)
                    want = size_t(n) + 1;
                char *grown = static_cast<char *>(realloc(buf, want));
                if (grown == nullptr) {
                    free(buf);
                    return FALSE;
                }
                buf = grown;
                cap = want;
            }
            if (!xdr_opaque(x, buf + have, u_int(piece))) {
                free(buf);
                return FALSE;
            }
            have += piece;
        }
        buf[n] = '\0';
        *pp = buf;
        return TRUE;
    }
    }
    return FALSE;
}

// An array of *count elements of `size` bytes; the count travels first.
bool_t countedArray(XDR *x, void *pp, uint32_t *count, uint32_t size, xdrproc_t elem)
{
    char **arr = static_cast<char **>(pp);
    if (x->x_op == XDR_DECODE)
        *arr = nullptr;
    if (x->x_op == XDR_ENCODE && *count > 0 && *arr == nullptr)
        return FALSE;
    if (x->x_op == XDR_FREE && *arr == nullptr)
        return TRUE;
    return xdr_array(x, arr, count, ZPX_MAX_ARRAY, size, elem);
}

// An optional pointer to one structure.
template <typename T>
bool_t optional(XDR *x, T **pp, bool_t (*fields)(XDR *, T *))
{
    if (x->x_op == XDR_FREE) {
        if (*pp) {
            fields(x, *pp);
            free(*pp);
            *pp = nullptr;
        }
        return TRUE;
    }
    bool_t present = (*pp != nullptr);
    if (!xdr_bool(x, &present))
        return FALSE;
    if (x->x_op == XDR_DECODE) {
        *pp = nullptr;
        if (!present)
            return TRUE;
        *pp = static_cast<T *>(calloc(1, sizeof(T)));
        if (*pp == nullptr)
            return FALSE;
    }
    return present ? fields(x, *pp) : TRUE;
}

// A chain of nodes linked through the member `link`; `fields` handles one
// node without its link.  Iterative, so that long lists do not eat stack.
template <typename T>
bool_t chain(XDR *x, T **head, bool_t (*fields)(XDR *, T *), T *T::*link)
{
    switch (x->x_op) {
    case XDR_FREE: {
        T *n = *head;
        while (n) {
            T *next = n->*link;
            fields(x, n);
            free(n);
            n = next;
        }
        *head = nullptr;
        return TRUE;
    }
    case XDR_ENCODE: {
        uint32_t count = 0;
        for (T *n = *head; n; n = n->*link) {
            bool_t more = TRUE;
            if (++count > ZPX_MAX_CHAIN || !xdr_bool(x, &more) || !fields(x, n))
                return FALSE;
        }
        bool_t more = FALSE;
        return xdr_bool(x, &more);
    }
    case XDR_DECODE: {
        *head = nullptr;
        T **tail = head;
        for (uint32_t count = 0;; count++) {
            bool_t more = FALSE;
            if (!xdr_bool(x, &more))
                return FALSE;
            if (!more)
                return TRUE;
            if (count >= ZPX_MAX_CHAIN)
                return FALSE;
            T *n = static_cast<T *>(calloc(1, sizeof(T)));
            if (n == nullptr)
                return FALSE;
            *tail = n;   // linked at once: a failed decode is still freed whole
            tail = &(n->*link);
            if (!fields(x, n))
                return FALSE;
        }
    }
    }
    return FALSE;
}

bool_t str(XDR *x, char **p) { return xdr_ZPX_STRING(x, p); }

bool_t toolDescFields(XDR *x, ZPX_TOOL_DESC *p)
{
    return u32(x, &p->id) && str(x, &p->toolName) && str(x, &p->toolArgv) &&
           str(x, &p->toolVersion) && str(x, &p->userName) && u32(x, &p->pReserved);
}

bool_t symbolFields(XDR *x, ZPX_SYMBOL *p)
{
    return u32(x, &p->status) && u32(x, &p->symTblId) && str(x, &p->name) &&
           u32(x, &p->exactName) && u32(x, &p->value) && u8(x, &p->type) &&
           u8(x, &p->typeMask) && u16(x, &p->group) && str(x, &p->moduleName) &&
           u32(x, &p->pReserved);
}

bool_t vioFileFields(XDR *x, ZPX_VIO_FILE_DESC *p)
{
    return str(x, &p->name) && u32(x, &p->fd) && u32(x, &p->channel) && u32(x, &p->fp) &&
           u32(x, &p->type) && u32(x, &p->mode) && u32(x, &p->status) && u32(x, &p->addlInfo);
}

bool_t eventNodeFields(XDR *x, ZPX_EVENT_NODE *p) { return xdr_ZPX_EVENT_DESC(x, &p->event); }

bool_t svrDescFields(XDR *x, ZPX_SVR_DESC *p)
{
    return str(x, &p->dornName) && str(x, &p->dornType) && str(x, &p->dornKey);
}

// A decoder that hands its buffer on (the ALLOC forms) still owns it when
// the rest of the record fails to decode: nobody else will free it.
bool_t dropOnFailure(XDR *x, bool_t ok, char **source, bool freeSource)
{
    if (!ok && x->x_op == XDR_DECODE && !freeSource) {
        free(*source);
        *source = nullptr;
    }
    return ok;
}

// A read's answer (core, count, bytes, destination) in one piece of the
// stream's buffer; false, with nothing written, when the stream lends none.
bool memCopyPutInline(XDR *x, const ZPX_MSG_MEM_COPY_DESC *p)
{
    uint32_t n = p->numBytes;
    if (x->x_op != XDR_ENCODE || p->source == nullptr || n > ZPX_MAX_BUFFER)
        return false;
    int32_t *b = XDR_INLINE(x, 5 * BYTES_PER_XDR_UNIT + RNDUP(n));
    if (b == nullptr)
        return false;
    IXDR_PUT_U_INT32(b, p->zpxCore.objId);
    IXDR_PUT_U_INT32(b, p->zpxCore.errCode);
    IXDR_PUT_U_INT32(b, p->zpxCore.protVersion);
    IXDR_PUT_U_INT32(b, n);
    char *c = reinterpret_cast<char *>(b);
    memcpy(c, p->source, n);
    memset(c + n, 0, RNDUP(n) - n);   // as xdr_opaque pads
    b = reinterpret_cast<int32_t *>(c + RNDUP(n));
    IXDR_PUT_U_INT32(b, p->destination);
    return true;
}

bool_t memCopy(XDR *x, ZPX_MSG_MEM_COPY_DESC *p, bool freeSource)
{
    if (x->x_op == XDR_DECODE)
        p->source = nullptr;
    if (memCopyPutInline(x, p))
        return TRUE;
    return dropOnFailure(x,
                         xdr_ZPX_CORE(x, &p->zpxCore) &&
                             countedBuf(x, &p->source, &p->numBytes, ZPX_MAX_BUFFER, freeSource) &&
                             u32(x, &p->destination),
                         &p->source, freeSource);
}

bool_t memWidthCopy(XDR *x, ZPX_MSG_MEM_WIDTH_COPY_DESC *p, bool freeSource)
{
    if (x->x_op == XDR_DECODE)
        p->source = nullptr;
    return dropOnFailure(x,
                         xdr_ZPX_CORE(x, &p->zpxCore) &&
                             countedBuf(x, &p->source, &p->numBytes, ZPX_MAX_BUFFER, freeSource) &&
                             u32(x, &p->destination) && u8(x, &p->width),
                         &p->source, freeSource);
}

#define XP(f) reinterpret_cast<xdrproc_t>(f)

}  // namespace

extern "C" {

bool_t xdr_ZPX_STRING(XDR *x, char **pp)
{
    if (x->x_op == XDR_FREE) {
        free(*pp);
        *pp = nullptr;
        return TRUE;
    }
    bool_t present = (*pp != nullptr);
    if (!xdr_bool(x, &present))
        return FALSE;
    if (x->x_op == XDR_DECODE)
        *pp = nullptr;
    if (!present)
        return TRUE;
    return xdr_string(x, pp, ZPX_MAX_STRING);
}

bool_t xdr_ZPX_CORE(XDR *x, ZPX_CORE *p)
{
    uint32_t *const f[] = {&p->objId, &p->errCode, &p->protVersion};
    if (wordsInline(x, f, 3))
        return TRUE;
    return u32(x, &p->objId) && u32(x, &p->errCode) && u32(x, &p->protVersion);
}

bool_t xdr_ZPX_VALUE(XDR *x, ZPX_VALUE *p)
{
    if (!u32(x, &p->valueType))
        return FALSE;
    if (x->x_op == XDR_DECODE && p->valueType != V_PCHAR)
        p->value.v_raw = 0;
    switch (p->valueType) {
    case V_INT8: {
        int32_t v = p->value.v_int8;
        if (!xdr_int32_t(x, &v))
            return FALSE;
        p->value.v_int8 = int8_t(v);
        return TRUE;
    }
    case V_INT16: {
        int32_t v = p->value.v_int16;
        if (!xdr_int32_t(x, &v))
            return FALSE;
        p->value.v_int16 = int16_t(v);
        return TRUE;
    }
    case V_INT32:
        return xdr_int32_t(x, &p->value.v_int32);
    case V_UINT8: {
        uint32_t v = p->value.v_uint8;
        if (!u32(x, &v))
            return FALSE;
        p->value.v_uint8 = uint8_t(v);
        return TRUE;
    }
    case V_UINT16: {
        uint32_t v = p->value.v_uint16;
        if (!u32(x, &v))
            return FALSE;
        p->value.v_uint16 = uint16_t(v);
        return TRUE;
    }
    case V_UINT32:
        return u32(x, &p->value.v_uint32);
    case V_DOUBLE:
        return xdr_double(x, &p->value.v_double);
    case V_BOOL32:
        return u32(x, &p->value.v_bool32);
    case V_PCHAR:
        if (x->x_op == XDR_DECODE)
            p->value.v_raw = 0;
        return xdr_ZPX_STRING(x, &p->value.v_pchar);
    case V_TGT_ADDR:
        return u32(x, &p->value.v_tgt_addr);
    case V_TGT_ARG:
        return u32(x, &p->value.v_tgt_arg);
    case V_PVOID:
    default:
        // a host pointer and unknown types keep their 8 bytes whole
        return xdr_uint64_t(x, &p->value.v_raw);
    }
}

bool_t xdr_ZPX_TOOL_DESC(XDR *x, ZPX_TOOL_DESC *p)
{
    return toolDescFields(x, p) && chain(x, &p->next, toolDescFields, &ZPX_TOOL_DESC::next);
}

bool_t xdr_ZPX_TGT_LINK_DESC(XDR *x, ZPX_TGT_LINK_DESC *p)
{
    return str(x, &p->name) && u32(x, &p->type) && u32(x, &p->speed);
}

bool_t xdr_ZPX_AGENT_INFO(XDR *x, ZPX_AGENT_INFO *p)
{
    return str(x, &p->agentVersion) && u32(x, &p->mtu) && u32(x, &p->mode);
}

bool_t xdr_ZPX_MEM_REGION(XDR *x, ZPX_MEM_REGION *p)
{
    return u32(x, &p->baseAddr) && u32(x, &p->size) && u32(x, &p->attribute);
}

bool_t xdr_ZPX_RT_INFO(XDR *x, ZPX_RT_INFO *p)
{
    return u32(x, &p->rtType) && str(x, &p->rtVersion) && u32(x, &p->cpuType) &&
           u32(x, &p->hasFpp) && u32(x, &p->hasWriteProtect) && u32(x, &p->pageSize) &&
           u32(x, &p->endian) && str(x, &p->bspName) && str(x, &p->bootline) &&
           u32(x, &p->memBase) && u32(x, &p->memSize) &&
           countedArray(x, &p->memRegion, &p->numRegions, sizeof(ZPX_MEM_REGION),
                        XP(xdr_ZPX_MEM_REGION)) &&
           u32(x, &p->hostPoolBase) && u32(x, &p->hostPoolSize);
}

bool_t xdr_ZPX_TGT_INFO(XDR *x, ZPX_TGT_INFO *p)
{
    return xdr_ZPX_AGENT_INFO(x, &p->agentInfo) && xdr_ZPX_RT_INFO(x, &p->rtInfo);
}

bool_t xdr_ZPX_CONTEXT(XDR *x, ZPX_CONTEXT *p)
{
    return u32(x, &p->contextType) && u32(x, &p->contextId);
}

bool_t xdr_ZPX_EVENT(XDR *x, ZPX_EVENT *p)
{
    return u32(x, &p->eventType) && u32(x, &p->eventArg);
}

bool_t xdr_ZPX_EVENT_2(XDR *x, ZPX_EVENT_2 *p)
{
    return u32(x, &p->eventType) &&
           countedArray(x, &p->args, &p->numArgs, sizeof(uint32_t), XP(xdr_u_int));
}

bool_t xdr_ZPX_ACTION(XDR *x, ZPX_ACTION *p)
{
    return u32(x, &p->actionType) && u32(x, &p->actionArg) && u32(x, &p->callRtn) &&
           u32(x, &p->callArg);
}

bool_t xdr_ZPX_EVTPT(XDR *x, ZPX_EVTPT *p)
{
    return xdr_ZPX_EVENT(x, &p->event) && xdr_ZPX_CONTEXT(x, &p->context) &&
           xdr_ZPX_ACTION(x, &p->action);
}

bool_t xdr_ZPX_EVTPT_2(XDR *x, ZPX_EVTPT_2 *p)
{
    return xdr_ZPX_EVENT_2(x, &p->event) && xdr_ZPX_CONTEXT(x, &p->context) &&
           xdr_ZPX_ACTION(x, &p->action);
}

bool_t xdr_ZPX_EVTPT_INFO(XDR *x, ZPX_EVTPT_INFO *p)
{
    return xdr_ZPX_EVTPT_2(x, &p->evtpt) && u32(x, &p->toolId) && u32(x, &p->evtptNum);
}

bool_t xdr_ZPX_MEM_XFER(XDR *x, ZPX_MEM_XFER *p)
{
    return countedBuf(x, &p->source, &p->numBytes, ZPX_MAX_BUFFER) && u32(x, &p->destination);
}

bool_t xdr_ZPX_SYMBOL(XDR *x, ZPX_SYMBOL *p)
{
    return symbolFields(x, p) && chain(x, &p->next, symbolFields, &ZPX_SYMBOL::next);
}

bool_t xdr_ZPX_SYM_LIST(XDR *x, ZPX_SYM_LIST *p)
{
    return chain(x, &p->pSymbol, symbolFields, &ZPX_SYMBOL::next);
}

bool_t xdr_ZPX_VIO_FILE_DESC(XDR *x, ZPX_VIO_FILE_DESC *p)
{
    return vioFileFields(x, p) && chain(x, &p->next, vioFileFields, &ZPX_VIO_FILE_DESC::next);
}

bool_t xdr_LD_M_SECTION(XDR *x, LD_M_SECTION *p)
{
    return u32(x, &p->flags) && u32(x, &p->addr) && u32(x, &p->length);
}

bool_t xdr_OBJ_SEGMENT(XDR *x, OBJ_SEGMENT *p)
{
    return u32(x, &p->flags) && u32(x, &p->addr) && u32(x, &p->length) &&
           u32(x, &p->reserved1) && u32(x, &p->reserved2);
}

bool_t xdr_ZPX_LD_M_FILE_DESC(XDR *x, ZPX_LD_M_FILE_DESC *p)
{
    return str(x, &p->filename) && u32(x, &p->loadFlag) && u32(x, &p->moduleId) &&
           countedArray(x, &p->section, &p->nSections, sizeof(LD_M_SECTION),
                        XP(xdr_LD_M_SECTION)) &&
           xdr_ZPX_SYM_LIST(x, &p->undefSymList);
}

bool_t xdr_ZPX_EVENT_DESC(XDR *x, ZPX_EVENT_DESC *p)
{
    return str(x, &p->event) && countedBuf(x, &p->addlData, &p->addlDataLen, ZPX_MAX_BUFFER);
}

bool_t xdr_ZPX_ZPX_SERVICE_DESC(XDR *x, ZPX_ZPX_SERVICE_DESC *p)
{
    return str(x, &p->svcObjFile) && str(x, &p->svcProcName) && str(x, &p->inProcName) &&
           str(x, &p->outProcName);
}

bool_t xdr_ZPX_ZDB_SERVICE_DESC(XDR *x, ZPX_ZDB_SERVICE_DESC *p)
{
    return u32(x, &p->rpcNum) && str(x, &p->name) && str(x, &p->svcObjFile) &&
           str(x, &p->initRtnName);
}

bool_t xdr_ZPX_CONSOLE_DESC(XDR *x, ZPX_CONSOLE_DESC *p)
{
    return u32(x, &p->fdIn) && u32(x, &p->fdOut) && u32(x, &p->pid) && str(x, &p->name) &&
           str(x, &p->display) && u32(x, &p->pReserved);
}

bool_t xdr_ZPX_GOPHER_TAPE(XDR *x, ZPX_GOPHER_TAPE *p)
{
    uint32_t len = p->len;
    if (!countedBuf(x, &p->data, &len, 0xffff))
        return FALSE;
    p->len = uint16_t(len);
    return TRUE;
}

bool_t xdr_ZPX_DASM_INST_LIST(XDR *x, ZPX_DASM_INST_LIST *p)
{
    return str(x, &p->pInst) && u32(x, &p->nextInst) && u32(x, &p->listSize);
}

bool_t xdr_ZPX_SVR_DESC(XDR *x, ZPX_SVR_DESC *p)
{
    return svrDescFields(x, p) && chain(x, &p->next, svrDescFields, &ZPX_SVR_DESC::next);
}

/* ---- message records ---- */

#define CORE xdr_ZPX_CORE(x, &p->zpxCore)

bool_t xdr_ZPX_MSG_TOOL_ID(XDR *x, ZPX_MSG_TOOL_ID *p) { return CORE; }
bool_t xdr_ZPX_MSG_TOOL_DESC(XDR *x, ZPX_MSG_TOOL_DESC *p)
{
    return CORE && xdr_ZPX_TOOL_DESC(x, &p->toolDesc);
}
bool_t xdr_ZPX_MSG_RESULT(XDR *x, ZPX_MSG_RESULT *p) { return CORE && xdr_ZPX_VALUE(x, &p->val); }
bool_t xdr_ZPX_MSG_PARAM(XDR *x, ZPX_MSG_PARAM *p) { return CORE && xdr_ZPX_VALUE(x, &p->param); }
bool_t xdr_ZPX_MSG_EVENT_COUNT(XDR *x, ZPX_MSG_EVENT_COUNT *p) { return xdr_ZPX_MSG_PARAM(x, p); }

bool_t xdr_ZPX_MSG_TS_INFO(XDR *x, ZPX_MSG_TS_INFO *p)
{
    return CORE && xdr_ZPX_TGT_LINK_DESC(x, &p->tgtLink) && xdr_ZPX_TGT_INFO(x, &p->tgtInfo) &&
           chain(x, &p->toolList, toolDescFields, &ZPX_TOOL_DESC::next) &&
           str(x, &p->version) && str(x, &p->userName) && str(x, &p->startTime) &&
           str(x, &p->accessTime) && str(x, &p->lockMsg) && u32(x, &p->pReserved);
}

bool_t xdr_ZPX_MSG_TS_LOCK(XDR *x, ZPX_MSG_TS_LOCK *p) { return CORE && u32(x, &p->lockType); }
bool_t xdr_ZPX_MSG_TS_UNLOCK(XDR *x, ZPX_MSG_TS_UNLOCK *p) { return CORE && u32(x, &p->force); }
bool_t xdr_ZPX_MSG_CONTEXT(XDR *x, ZPX_MSG_CONTEXT *p)
{
    return CORE && u32(x, &p->contextType) && u32(x, &p->contextId);
}

bool_t xdr_ZPX_MSG_CONTEXT_DESC(XDR *x, ZPX_MSG_CONTEXT_DESC *p)
{
    return CORE && u32(x, &p->contextType) && u32(x, &p->returnType) && str(x, &p->name) &&
           u32(x, &p->priority) && u32(x, &p->options) && u32(x, &p->stackBase) &&
           u32(x, &p->stackSize) && u32(x, &p->entry) && u32(x, &p->redirIn) &&
           u32(x, &p->redirOut) && u32s(x, p->args, ZPX_MAX_ARGS) && u32(x, &p->pReserved);
}

bool_t xdr_ZPX_MSG_CONTEXT_STEP_DESC(XDR *x, ZPX_MSG_CONTEXT_STEP_DESC *p)
{
    return CORE && xdr_ZPX_CONTEXT(x, &p->context) && u32(x, &p->startAddr) &&
           u32(x, &p->endAddr);
}

bool_t xdr_ZPX_MSG_EVTPT_DESC(XDR *x, ZPX_MSG_EVTPT_DESC *p) { return CORE && xdr_ZPX_EVTPT(x, &p->evtpt); }
bool_t xdr_ZPX_MSG_EVTPT_DESC_2(XDR *x, ZPX_MSG_EVTPT_DESC_2 *p)
{
    return CORE && xdr_ZPX_EVTPT_2(x, &p->evtpt);
}
bool_t xdr_ZPX_MSG_EVTPT_LIST(XDR *x, ZPX_MSG_EVTPT_LIST *p)
{
    return CORE && countedArray(x, &p->pEvtpt, &p->nEvtpt, sizeof(ZPX_EVTPT), XP(xdr_ZPX_EVTPT));
}
bool_t xdr_ZPX_MSG_EVTPT_LIST_2(XDR *x, ZPX_MSG_EVTPT_LIST_2 *p)
{
    return CORE && countedArray(x, &p->pEvtptInfo, &p->nEvtpt, sizeof(ZPX_EVTPT_INFO),
                                XP(xdr_ZPX_EVTPT_INFO));
}

bool_t xdr_ZPX_MSG_MEM_READ_DESC(XDR *x, ZPX_MSG_MEM_READ_DESC *p)
{
    uint32_t *const f[] = {&p->zpxCore.objId, &p->zpxCore.errCode, &p->zpxCore.protVersion,
                           &p->source, &p->destination, &p->numBytes};
    if (wordsInline(x, f, 6))
        return TRUE;
    return CORE && u32(x, &p->source) && u32(x, &p->destination) && u32(x, &p->numBytes);
}
bool_t xdr_ZPX_MSG_MEM_COPY_DESC(XDR *x, ZPX_MSG_MEM_COPY_DESC *p) { return memCopy(x, p, true); }
bool_t xdr_ZPX_MSG_MEM_WIDTH_READ_DESC(XDR *x, ZPX_MSG_MEM_WIDTH_READ_DESC *p)
{
    return CORE && u32(x, &p->source) && u32(x, &p->destination) && u32(x, &p->numBytes) &&
           u8(x, &p->width);
}
bool_t xdr_ZPX_MSG_MEM_WIDTH_COPY_DESC(XDR *x, ZPX_MSG_MEM_WIDTH_COPY_DESC *p)
{
    return memWidthCopy(x, p, true);
}
bool_t xdr_MEM_COPY_ALLOC(XDR *x, ZPX_MSG_MEM_COPY_DESC *p) { return memCopy(x, p, false); }
bool_t xdr_MEM_WIDTH_COPY_ALLOC(XDR *x, ZPX_MSG_MEM_WIDTH_COPY_DESC *p)
{
    return memWidthCopy(x, p, false);
}

bool_t xdr_ZPX_MSG_MEM_SET_DESC(XDR *x, ZPX_MSG_MEM_SET_DESC *p)
{
    return CORE && u32(x, &p->value) && u8(x, &p->width) && u32(x, &p->startAddr) &&
           u32(x, &p->numItems);
}
bool_t xdr_ZPX_MSG_MEM_SCAN_DESC(XDR *x, ZPX_MSG_MEM_SCAN_DESC *p)
{
    return CORE && u32(x, &p->match) && u32(x, &p->startAddr) && u32(x, &p->endAddr) &&
           countedBuf(x, &p->pattern, &p->numBytes, ZPX_MAX_BUFFER);
}
bool_t xdr_ZPX_MSG_MEM_MOVE_DESC(XDR *x, ZPX_MSG_MEM_MOVE_DESC *p)
{
    return CORE && u32(x, &p->source) && u32(x, &p->destination) && u32(x, &p->numBytes);
}
bool_t xdr_ZPX_MSG_MEM_BLOCK_DESC(XDR *x, ZPX_MSG_MEM_BLOCK_DESC *p)
{
    return CORE && u32(x, &p->startAddr) && u32(x, &p->numBytes);
}
bool_t xdr_ZPX_MSG_MEM_INFO(XDR *x, ZPX_MSG_MEM_INFO *p)
{
    return CORE && u32(x, &p->curBytesFree) && u32(x, &p->curBytesAllocated) &&
           u32(x, &p->cumBytesAllocated) && u32(x, &p->curBlocksFree) &&
           u32(x, &p->curBlocksAlloc) && u32(x, &p->cumBlocksAlloc) &&
           u32(x, &p->avgFreeBlockSize) && u32(x, &p->avgAllocBlockSize) &&
           u32(x, &p->cumAvgAllocBlockSize) && u32(x, &p->biggestBlockSize) &&
           u32(x, &p->pReserved);
}
bool_t xdr_ZPX_MSG_MEM_XFER_DESC(XDR *x, ZPX_MSG_MEM_XFER_DESC *p)
{
    return CORE && xdr_ZPX_MEM_XFER(x, &p->memXfer);
}
bool_t xdr_ZPX_MSG_REG_READ(XDR *x, ZPX_MSG_REG_READ *p)
{
    return CORE && u32(x, &p->regSetType) && xdr_ZPX_CONTEXT(x, &p->context) &&
           xdr_ZPX_MEM_REGION(x, &p->memRegion);
}
bool_t xdr_ZPX_MSG_REG_WRITE(XDR *x, ZPX_MSG_REG_WRITE *p)
{
    return CORE && u32(x, &p->regSetType) && xdr_ZPX_CONTEXT(x, &p->context) &&
           xdr_ZPX_MEM_XFER(x, &p->memXfer);
}
bool_t xdr_ZPX_MSG_OPEN_DESC(XDR *x, ZPX_MSG_OPEN_DESC *p)
{
    return CORE && str(x, &p->filename) && u32(x, &p->flags) && u32(x, &p->mode) &&
           u32(x, &p->channel);
}
bool_t xdr_ZPX_MSG_VIO_CTL_DESC(XDR *x, ZPX_MSG_VIO_CTL_DESC *p)
{
    return CORE && u32(x, &p->channel) && u32(x, &p->request) && u32(x, &p->arg);
}
bool_t xdr_ZPX_MSG_VIO_COPY_DESC(XDR *x, ZPX_MSG_VIO_COPY_DESC *p)
{
    return CORE && u32(x, &p->channel) && countedBuf(x, &p->baseAddr, &p->maxBytes, ZPX_MAX_BUFFER);
}
bool_t xdr_ZPX_MSG_VIO_FILE_LIST(XDR *x, ZPX_MSG_VIO_FILE_LIST *p)
{
    return CORE && chain(x, &p->pVioFileList, vioFileFields, &ZPX_VIO_FILE_DESC::next);
}
bool_t xdr_ZPX_MSG_LD_M_FILE_DESC(XDR *x, ZPX_MSG_LD_M_FILE_DESC *p)
{
    return CORE && str(x, &p->filename) && u32(x, &p->loadFlag) && u32(x, &p->moduleId) &&
           countedArray(x, &p->section, &p->nSections, sizeof(LD_M_SECTION),
                        XP(xdr_LD_M_SECTION)) &&
           xdr_ZPX_SYM_LIST(x, &p->undefSymList);
}
bool_t xdr_ZPX_MSG_FILE_LOAD_DESC(XDR *x, ZPX_MSG_FILE_LOAD_DESC *p)
{
    return CORE && xdr_ZPX_LD_M_FILE_DESC(x, &p->fileDesc) &&
           countedBuf(x, &p->buffer, &p->numItems, ZPX_MAX_BUFFER) && u32(x, &p->flags) &&
           u32(x, &p->fileSize) && u32(x, &p->numPacket);
}
bool_t xdr_ZPX_MSG_MODULE_LIST(XDR *x, ZPX_MSG_MODULE_LIST *p)
{
    return CORE && countedArray(x, &p->modIdList, &p->numObjMod, sizeof(uint32_t), XP(xdr_u_int));
}
bool_t xdr_ZPX_MSG_MODULE_INFO(XDR *x, ZPX_MSG_MODULE_INFO *p)
{
    return CORE && u32(x, &p->moduleId) && str(x, &p->moduleName) && str(x, &p->format) &&
           u32(x, &p->group) && u32(x, &p->loadFlag) &&
           countedArray(x, &p->segment, &p->nSegments, sizeof(OBJ_SEGMENT), XP(xdr_OBJ_SEGMENT)) &&
           u32(x, &p->pReserved);
}
bool_t xdr_ZPX_MSG_MOD_NAME_OR_ID(XDR *x, ZPX_MSG_MOD_NAME_OR_ID *p)
{
    return CORE && u32(x, &p->moduleId) && str(x, &p->filename);
}
bool_t xdr_ZPX_MSG_SYMBOL_DESC(XDR *x, ZPX_MSG_SYMBOL_DESC *p)
{
    return CORE && xdr_ZPX_SYMBOL(x, &p->symbol);
}
bool_t xdr_ZPX_MSG_SYM_LIST(XDR *x, ZPX_MSG_SYM_LIST *p)
{
    return CORE && xdr_ZPX_SYM_LIST(x, &p->symList) && u32(x, &p->moreToCome);
}
bool_t xdr_ZPX_MSG_SYM_MATCH_DESC(XDR *x, ZPX_MSG_SYM_MATCH_DESC *p)
{
    if (!(CORE && u32(x, &p->symTblId) && u32(x, &p->matchString) && u32(x, &p->adrs) &&
          str(x, &p->stringToMatch) && u32(x, &p->byModuleName)))
        return FALSE;
    bool_t ok = p->byModuleName ? str(x, &p->module.moduleName) : u32(x, &p->module.moduleId);
    return ok && u32(x, &p->listUnknownSym) && u32(x, &p->giveMeNext);
}
bool_t xdr_ZPX_MSG_SYM_TBL_INFO(XDR *x, ZPX_MSG_SYM_TBL_INFO *p)
{
    return CORE && u32(x, &p->symTblId) && u32(x, &p->symNum) && u32(x, &p->sameNameOk);
}
bool_t xdr_ZPX_MSG_EVENT_DESC(XDR *x, ZPX_MSG_EVENT_DESC *p)
{
    return CORE && xdr_ZPX_EVENT_DESC(x, &p->eventDesc);
}
bool_t xdr_ZPX_MSG_EVENT_LIST(XDR *x, ZPX_MSG_EVENT_LIST *p)
{
    return CORE && chain(x, &p->pEventList, eventNodeFields, &ZPX_EVENT_NODE::pNext);
}
bool_t xdr_ZPX_MSG_EVENT_REG_DESC(XDR *x, ZPX_MSG_EVENT_REG_DESC *p)
{
    return CORE && str(x, &p->evtRegExp);
}
bool_t xdr_ZPX_MSG_GOPHER_TAPE(XDR *x, ZPX_MSG_GOPHER_TAPE *p)
{
    return CORE && xdr_ZPX_GOPHER_TAPE(x, &p->tape);
}
bool_t xdr_ZPX_MSG_SERVICE_DESC(XDR *x, ZPX_MSG_SERVICE_DESC *p)
{
    return CORE && optional(x, &p->pZpxSvcDesc, xdr_ZPX_ZPX_SERVICE_DESC) &&
           optional(x, &p->pZdbSvcDesc, xdr_ZPX_ZDB_SERVICE_DESC);
}
bool_t xdr_ZPX_MSG_CONSOLE_DESC(XDR *x, ZPX_MSG_CONSOLE_DESC *p)
{
    return CORE && xdr_ZPX_CONSOLE_DESC(x, &p->consDesc);
}
bool_t xdr_ZPX_MSG_KILL_DESC(XDR *x, ZPX_MSG_KILL_DESC *p)
{
    return CORE && u32(x, &p->request) && xdr_ZPX_VALUE(x, &p->arg);
}
bool_t xdr_ZPX_MSG_DASM_DESC(XDR *x, ZPX_MSG_DASM_DESC *p)
{
    return CORE && u32(x, &p->startAddr) && u32(x, &p->endAddr) && u32(x, &p->nInst) &&
           u32(x, &p->printAddr) && u32(x, &p->printOpcodes) && u32(x, &p->giveMeNext) &&
           u32(x, &p->hexAddr);
}
bool_t xdr_ZPX_MSG_DASM_INST_LIST(XDR *x, ZPX_MSG_DASM_INST_LIST *p)
{
    return CORE && xdr_ZPX_DASM_INST_LIST(x, &p->instList) && u32(x, &p->moreToCome);
}
bool_t xdr_ZPX_MSG_SVR_DESC(XDR *x, ZPX_MSG_SVR_DESC *p)
{
    return CORE && str(x, &p->dornName) && str(x, &p->dornType) && str(x, &p->dornKey);
}
bool_t xdr_ZPX_MSG_ZPXREGD_PATTERN(XDR *x, ZPX_MSG_ZPXREGD_PATTERN *p)
{
    return CORE && str(x, &p->namePattern) && str(x, &p->typePattern) && str(x, &p->keyPattern);
}
bool_t xdr_ZPX_MSG_SVR_DESC_Q(XDR *x, ZPX_MSG_SVR_DESC_Q *p)
{
    return CORE && xdr_ZPX_SVR_DESC(x, &p->svrDesc);
}

}  // extern "C"

// The layout of ZPX_MSG_MEM_COPY_DESC (core, count, bytes, destination), the
// bytes landing in the caller's buffer instead of a decoded one.
bool_t zpxi::xdrMemReadInto(XDR *x, MemReadInto *p)
{
    if (x->x_op == XDR_FREE)
        return TRUE;
    ZPX_MSG_MEM_COPY_DESC &r = p->rec;
    uint32_t n = 0;
    uint32_t *const head[] = {&r.zpxCore.objId, &r.zpxCore.errCode, &r.zpxCore.protVersion, &n};
    if (x->x_op != XDR_DECODE ||
        (!wordsInline(x, head, 4) && (!xdr_ZPX_CORE(x, &r.zpxCore) || !u32(x, &n))) || n > p->room)
        return FALSE;
    r.numBytes = n;
    // the bytes and the destination word in one piece, where the stream lends it
    if (int32_t *b = XDR_INLINE(x, RNDUP(n) + BYTES_PER_XDR_UNIT)) {
        memcpy(r.source, b, n);
        b = reinterpret_cast<int32_t *>(reinterpret_cast<char *>(b) + RNDUP(n));
        r.destination = IXDR_GET_U_INT32(b);
        return TRUE;
    }
    return (n == 0 || xdr_opaque(x, r.source, n)) && u32(x, &r.destination);
}
