/*
 * zpxformat - the result formatters of the table-driven request commands.
 *
 * Scripts parse these results, so their shape is an interface: lists where
 * the reply is a list, enumeration names where it holds an enumeration, and
 * memory blocks (in the target's byte order) where it carries target bytes.
 * Every string of a reply may be absent; an absent one prints as empty.
 */
#include "zpxtclInt.h"

#include <cstdio>
#include <cstring>

namespace {

const char *str(const char *s)
{
    return s != nullptr ? s : "";
}

void raw(Tcl_Interp *interp, const char *text)
{
    Tcl_AppendResult(interp, text, (char *)nullptr);
}

template <typename... A>
void rawf(Tcl_Interp *interp, const char *fmt, A... a)
{
    char buf[128];
    snprintf(buf, sizeof buf, fmt, a...);
    raw(interp, buf);
}

void elem(Tcl_Interp *interp, const char *text)
{
    Tcl_AppendElement(interp, str(text));
}

template <typename... A>
void elemf(Tcl_Interp *interp, const char *fmt, A... a)
{
    char buf[128];
    snprintf(buf, sizeof buf, fmt, a...);
    Tcl_AppendElement(interp, buf);
}

/* A block of the target's byte order holding the bytes; its name appended
 * as an element. 1 with `failMsg` when no block can be made. */
int blockResult(Tcl_Interp *interp, ZPX_CONN conn, const void *data, uint32_t n, const char *failMsg)
{
    const char *name = (n > 0 && n <= 0x7fffffffu)
                           ? memBlockCreateFromData(zpxTclTargetLittleEndian(conn), data,
                                                    static_cast<int>(n))
                           : nullptr;
    if (name == nullptr) {
        Tcl_SetResult(interp, const_cast<char *>(failMsg), TCL_VOLATILE);
        return 1;
    }
    Tcl_AppendElement(interp, name);
    return 0;
}

/* "{{EVENT args} {CONTEXT id} {ACTION arg}" without the closing brace. */
void evtptBody(Tcl_Interp *interp, uint32_t eventType, const uint32_t *args, uint32_t nArgs,
               const ZPX_CONTEXT &ctx, const ZPX_ACTION &act)
{
    raw(interp, "{{");
    enumToString(interp, "EVENT_TYPE", eventType);
    for (uint32_t i = 0; i < nArgs; i++)
        elemf(interp, "%#x", args[i]);
    raw(interp, "} {");
    enumToString(interp, "CONTEXT_TYPE", ctx.contextType);
    elemf(interp, "%#x", ctx.contextId);
    raw(interp, "} {");
    enumToString(interp, "ACTION_TYPE", act.actionType);
    elemf(interp, "%#x", act.actionArg);
    raw(interp, "}");
}

/* Multi-byte value of a gopher tape in the target's byte order. */
uint64_t tapeValue(const unsigned char *p, int n, bool little)
{
    uint64_t v = 0;
    for (int i = 0; i < n; i++) {
        int shift = little ? 8 * i : 8 * (n - 1 - i);
        v |= static_cast<uint64_t>(p[i]) << shift;
    }
    return v;
}

}  // namespace

extern "C" int tfMsgResult(Tcl_Interp *interp, void *record, ZPX_CONN)
{
    const ZPX_VALUE &v = static_cast<ZPX_MSG_RESULT *>(record)->val;
    char buf[64];
    switch (v.valueType) {
    case V_INT8:
        snprintf(buf, sizeof buf, "%d", v.value.v_int8);
        break;
    case V_INT16:
        snprintf(buf, sizeof buf, "%d", v.value.v_int16);
        break;
    case V_INT32:
        snprintf(buf, sizeof buf, "%d", v.value.v_int32);
        break;
    case V_UINT8:
        snprintf(buf, sizeof buf, "%#x", v.value.v_uint8);
        break;
    case V_UINT16:
        snprintf(buf, sizeof buf, "%#x", v.value.v_uint16);
        break;
    case V_UINT32:
        snprintf(buf, sizeof buf, "%#x", v.value.v_uint32);
        break;
    case V_DOUBLE:
        snprintf(buf, sizeof buf, "%.15g", v.value.v_double);
        break;
    case V_BOOL32:
        snprintf(buf, sizeof buf, "%d", v.value.v_bool32 ? 1 : 0);
        break;
    case V_PCHAR:
        Tcl_SetResult(interp, const_cast<char *>(str(v.value.v_pchar)), TCL_VOLATILE);
        return 0;
    case V_PVOID:
    case V_TGT_ADDR:
    case V_TGT_ARG:
        snprintf(buf, sizeof buf, "%#x", v.value.v_uint32);
        break;
    default:
        Tcl_SetResult(interp, const_cast<char *>("unknown ZPX value format"), TCL_STATIC);
        return 1;
    }
    Tcl_SetResult(interp, buf, TCL_VOLATILE);
    return 0;
}

extern "C" int tfAgentMode(Tcl_Interp *interp, void *record, ZPX_CONN)
{
    enumToString(interp, "AGENT_MODE", static_cast<ZPX_MSG_RESULT *>(record)->val.value.v_uint32);
    return 0;
}

extern "C" int tfCtxStatus(Tcl_Interp *interp, void *record, ZPX_CONN)
{
    enumToString(interp, "CONTEXT_STATUS",
                 static_cast<ZPX_MSG_RESULT *>(record)->val.value.v_uint32);
    return 0;
}

extern "C" int tfCtx(Tcl_Interp *interp, void *record, ZPX_CONN)
{
    rawf(interp, "%#x", static_cast<ZPX_MSG_CONTEXT *>(record)->contextId);
    return 0;
}

extern "C" int tfTsInfo(Tcl_Interp *interp, void *record, ZPX_CONN)
{
    const auto *r = static_cast<ZPX_MSG_TS_INFO *>(record);
    const ZPX_RT_INFO &rt = r->tgtInfo.rtInfo;
    elem(interp, r->tgtLink.name);
    rawf(interp, " {%d %d} ", r->tgtLink.type, r->tgtLink.speed);
    rawf(interp, "{%d %d %d %d %d} ", rt.cpuType, rt.hasFpp, rt.hasWriteProtect, rt.pageSize,
         rt.endian);
    rawf(interp, " {%d ", rt.rtType);
    elem(interp, rt.rtVersion);
    raw(interp, "} ");
    elem(interp, rt.bspName);
    elem(interp, rt.bootline);
    rawf(interp, " {%#x %d} ", rt.memBase, rt.memSize);
    rawf(interp, "{%#x %d} ", rt.hostPoolBase, rt.hostPoolSize);
    elem(interp, r->userName);
    elem(interp, r->startTime);
    elem(interp, r->accessTime);
    elem(interp, r->lockMsg);
    elemf(interp, "%d", r->pReserved);
    elem(interp, r->version);
    elem(interp, r->tgtInfo.agentInfo.agentVersion);
    raw(interp, "\n");
    for (const ZPX_TOOL_DESC *t = r->toolList; t != nullptr; t = t->next) {
        rawf(interp, "{%#x", t->id);
        elem(interp, t->toolName);
        elem(interp, t->toolArgv);
        elem(interp, t->toolVersion);
        elem(interp, t->userName);
        raw(interp, "}\n");
    }
    return 0;
}

extern "C" int tfMemInfo(Tcl_Interp *interp, void *record, ZPX_CONN)
{
    const auto *r = static_cast<ZPX_MSG_MEM_INFO *>(record);
    char buf[256];
    snprintf(buf, sizeof buf, "%u %u %u %u %u %u %u %u %u %u %u", r->curBytesFree,
             r->curBytesAllocated, r->cumBytesAllocated, r->curBlocksFree, r->curBlocksAlloc,
             r->cumBlocksAlloc, r->avgFreeBlockSize, r->avgAllocBlockSize, r->cumAvgAllocBlockSize,
             r->biggestBlockSize, r->pReserved);
    Tcl_SetResult(interp, buf, TCL_VOLATILE);
    return 0;
}

extern "C" int tfMemCopy(Tcl_Interp *interp, void *record, ZPX_CONN conn)
{
    const auto *r = static_cast<ZPX_MSG_MEM_COPY_DESC *>(record);
    return blockResult(interp, conn, r->source, r->source ? r->numBytes : 0,
                       "unable to create Tcl memory block");
}

extern "C" int tfMemWCopy(Tcl_Interp *interp, void *record, ZPX_CONN conn)
{
    const auto *r = static_cast<ZPX_MSG_MEM_WIDTH_COPY_DESC *>(record);
    return blockResult(interp, conn, r->source, r->source ? r->numBytes : 0,
                       "unable to create Tcl memory block");
}

extern "C" int tfMemXfer(Tcl_Interp *interp, void *record, ZPX_CONN conn)
{
    const ZPX_MEM_XFER &x = static_cast<ZPX_MSG_MEM_XFER_DESC *>(record)->memXfer;
    return blockResult(interp, conn, x.source, x.source ? x.numBytes : 0,
                       "unable to create Tcl memory block");
}

extern "C" int tfSymDesc(Tcl_Interp *interp, void *record, ZPX_CONN)
{
    const ZPX_SYMBOL &s = static_cast<ZPX_MSG_SYMBOL_DESC *>(record)->symbol;
    if (s.value == 0 && s.type == 0 && s.symTblId == 0 && s.group == 0)
        return 0;
    raw(interp, str(s.name));
    rawf(interp, " %#x %#x %#x %d ", s.value, s.type, s.symTblId, s.group);
    raw(interp, s.moduleName != nullptr && s.moduleName[0] != '\0' ? s.moduleName : "\"\"");
    return 0;
}

extern "C" int tfStabInfo(Tcl_Interp *interp, void *record, ZPX_CONN)
{
    const auto *r = static_cast<ZPX_MSG_SYM_TBL_INFO *>(record);
    elemf(interp, "%#x", r->symTblId);
    elemf(interp, "%d", r->symNum);
    elemf(interp, "%d", r->sameNameOk);
    return 0;
}

extern "C" int tfModNameId(Tcl_Interp *interp, void *record, ZPX_CONN)
{
    const auto *r = static_cast<ZPX_MSG_MOD_NAME_OR_ID *>(record);
    elemf(interp, "%#x", r->moduleId);
    elem(interp, r->filename);
    return 0;
}

extern "C" int tfModList(Tcl_Interp *interp, void *record, ZPX_CONN)
{
    const auto *r = static_cast<ZPX_MSG_MODULE_LIST *>(record);
    for (uint32_t i = 0; r->modIdList != nullptr && i < r->numObjMod; i++)
        elemf(interp, "%#x", r->modIdList[i]);
    return 0;
}

extern "C" int tfModInfo(Tcl_Interp *interp, void *record, ZPX_CONN)
{
    const auto *r = static_cast<ZPX_MSG_MODULE_INFO *>(record);
    elemf(interp, "%#x", r->moduleId);
    elem(interp, r->moduleName);
    elem(interp, r->format);
    elemf(interp, "%#x", r->group);
    elemf(interp, "%#x", r->loadFlag);
    for (uint32_t i = 0; r->segment != nullptr && i < r->nSegments; i++) {
        raw(interp, " {");
        elemf(interp, "%#x", r->segment[i].flags);
        elemf(interp, "%#x", r->segment[i].addr);
        elemf(interp, "%#x", r->segment[i].length);
        raw(interp, "} ");
    }
    return 0;
}

extern "C" int tfConsD(Tcl_Interp *interp, void *record, ZPX_CONN)
{
    const ZPX_CONSOLE_DESC &c = static_cast<ZPX_MSG_CONSOLE_DESC *>(record)->consDesc;
    elem(interp, c.name);
    elem(interp, c.display);
    rawf(interp, " %d %d %d", c.pid, c.fdIn, c.fdOut);
    return 0;
}

extern "C" int tfEvent(Tcl_Interp *interp, void *record, ZPX_CONN conn)
{
    const ZPX_EVENT_DESC &e = static_cast<ZPX_MSG_EVENT_DESC *>(record)->eventDesc;
    raw(interp, str(e.event));
    if (e.addlDataLen != 0 && e.addlData != nullptr) {
        raw(interp, " ");
        const char *name = memBlockCreateFromData(zpxTclTargetLittleEndian(conn), e.addlData,
                                                  static_cast<int>(e.addlDataLen));
        if (name == nullptr) {
            Tcl_SetResult(interp, const_cast<char *>("unable to create Tcl memory block"),
                          TCL_STATIC);
            return 1;
        }
        raw(interp, name);
    }
    return 0;
}

extern "C" int tfEvtList(Tcl_Interp *interp, void *record, ZPX_CONN conn)
{
    const ZPX_EVENT_NODE *first = static_cast<ZPX_MSG_EVENT_LIST *>(record)->pEventList;
    if (first == nullptr)
        return 0;
    bool several = first->pNext != nullptr;
    if (several)
        raw(interp, "{");
    for (const ZPX_EVENT_NODE *n = first; n != nullptr; n = n->pNext) {
        const ZPX_EVENT_DESC &e = n->event;
        if (e.addlDataLen != 0 && e.addlData != nullptr) {
            const char *name = memBlockCreateFromData(zpxTclTargetLittleEndian(conn), e.addlData,
                                                      static_cast<int>(e.addlDataLen));
            if (name == nullptr) {
                Tcl_SetResult(interp, const_cast<char *>("unable to create Tcl memory block"),
                              TCL_STATIC);
                return 1;
            }
            raw(interp, " {");
            elem(interp, e.event);
            raw(interp, " ");
            raw(interp, name);
            raw(interp, "} ");
        } else {
            elem(interp, e.event);
        }
    }
    if (several)
        raw(interp, "}");
    return 0;
}

extern "C" int tfEvtPtL(Tcl_Interp *interp, void *record, ZPX_CONN)
{
    const auto *r = static_cast<ZPX_MSG_EVTPT_LIST *>(record);
    for (uint32_t i = 0; r->pEvtpt != nullptr && i < r->nEvtpt; i++) {
        const ZPX_EVTPT &e = r->pEvtpt[i];
        if (i > 0)
            raw(interp, "\n");
        evtptBody(interp, e.event.eventType, &e.event.eventArg, 1, e.context, e.action);
        raw(interp, "}");
    }
    return 0;
}

extern "C" int tfEvtPtL_2(Tcl_Interp *interp, void *record, ZPX_CONN)
{
    const auto *r = static_cast<ZPX_MSG_EVTPT_LIST_2 *>(record);
    for (uint32_t i = 0; r->pEvtptInfo != nullptr && i < r->nEvtpt; i++) {
        const ZPX_EVTPT_INFO &e = r->pEvtptInfo[i];
        if (i > 0)
            raw(interp, "\n");
        evtptBody(interp, e.evtpt.event.eventType, e.evtpt.event.args,
                  e.evtpt.event.args ? e.evtpt.event.numArgs : 0, e.evtpt.context, e.evtpt.action);
        rawf(interp, " %#x %d}", e.toolId, e.evtptNum);
    }
    return 0;
}

/* Items of a tape are a tag byte and a value; every read stays inside the
 * tape, so a truncated or hostile tape ends the listing, not the process. */
extern "C" int tfGTape(Tcl_Interp *interp, void *record, ZPX_CONN conn)
{
    const ZPX_GOPHER_TAPE &t = static_cast<ZPX_MSG_GOPHER_TAPE *>(record)->tape;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(t.data);
    size_t len = t.data != nullptr ? t.len : 0;
    bool little = zpxTclTargetLittleEndian(conn) != 0;
    size_t i = 0;
    while (i < len) {
        unsigned tag = p[i++];
        size_t left = len - i;
        switch (tag) {
        case 0:
            if (left < 4)
                return 0;
            elemf(interp, "%#x", static_cast<uint32_t>(tapeValue(p + i, 4, little)));
            i += 4;
            break;
        case 1: {
            const void *end = memchr(p + i, 0, left);
            size_t n = end ? static_cast<const unsigned char *>(end) - (p + i) : left;
            Tcl_DString s;
            Tcl_DStringInit(&s);
            Tcl_DStringAppend(&s, reinterpret_cast<const char *>(p + i), static_cast<int>(n));
            Tcl_AppendElement(interp, Tcl_DStringValue(&s));
            Tcl_DStringFree(&s);
            i += n + (end ? 1 : 0);
            break;
        }
        case 2:
            if (left < 2)
                return 0;
            elemf(interp, "%#x", static_cast<unsigned>(tapeValue(p + i, 2, little)));
            i += 2;
            break;
        case 3:
            if (left < 1)
                return 0;
            elemf(interp, "%#x", static_cast<unsigned>(p[i]));
            i += 1;
            break;
        case 4: {
            if (left < 4)
                return 0;
            uint32_t bits = static_cast<uint32_t>(tapeValue(p + i, 4, little));
            float f;
            memcpy(&f, &bits, sizeof f);
            elemf(interp, "%.8g", static_cast<double>(f));
            i += 4;
            break;
        }
        case 5:
        case 6: {
            size_t span = tag == 5 ? 8 : 10;
            size_t at = (tag == 6 && little) ? 2 : 0;
            if (left < span)
                return 0;
            uint64_t bits = tapeValue(p + i + at, 8, little);
            double d;
            memcpy(&d, &bits, sizeof d);
            elemf(interp, "%.16g", d);
            i += span;
            break;
        }
        default:
            break;   /* an unknown tag byte is skipped */
        }
    }
    return 0;
}

extern "C" int tfVioFList(Tcl_Interp *interp, void *record, ZPX_CONN)
{
    const auto *r = static_cast<ZPX_MSG_VIO_FILE_LIST *>(record);
    for (const ZPX_VIO_FILE_DESC *f = r->pVioFileList; f != nullptr; f = f->next) {
        if (f != r->pVioFileList)
            raw(interp, "\n");
        raw(interp, "{");
        raw(interp, str(f->name));
        rawf(interp, " %d %d %d %d %d %d %d}", f->fd, f->channel, f->fp, f->type, f->mode,
             f->status, f->addlInfo);
    }
    return 0;
}

extern "C" int tfVioCopyB(Tcl_Interp *interp, void *record, ZPX_CONN conn)
{
    const auto *r = static_cast<ZPX_MSG_VIO_COPY_DESC *>(record);
    return blockResult(interp, conn, r->baseAddr, r->baseAddr ? r->maxBytes : 0,
                       "error creating block");
}

extern "C" int tfVioCopyS(Tcl_Interp *interp, void *record, ZPX_CONN)
{
    const auto *r = static_cast<ZPX_MSG_VIO_COPY_DESC *>(record);
    if (r->baseAddr != nullptr)
        Tcl_SetObjResult(interp, Tcl_NewStringObj(r->baseAddr, static_cast<int>(strnlen(
                                                                   r->baseAddr, r->maxBytes))));
    return 0;
}

extern "C" void zpxTclLoadResult(Tcl_Interp *interp, const ZPX_LD_M_FILE_DESC *d)
{
    uint32_t addr[3] = {0, 0, 0};
    for (uint32_t i = 0; d->section != nullptr && i < d->nSections && i < 3; i++)
        addr[i] = d->section[i].addr;
    rawf(interp, "%#x %#x %#x %#x", d->moduleId, addr[0], addr[1], addr[2]);
    for (const ZPX_SYMBOL *s = d->undefSymList.pSymbol; s != nullptr; s = s->next) {
        raw(interp, "\n");
        raw(interp, str(s->name));
    }
}

extern "C" int tfLdMFile(Tcl_Interp *interp, void *record, ZPX_CONN)
{
    const auto *r = static_cast<ZPX_MSG_LD_M_FILE_DESC *>(record);
    ZPX_LD_M_FILE_DESC d = {r->filename, r->loadFlag, r->moduleId, r->nSections, r->section,
                            r->undefSymList};
    zpxTclLoadResult(interp, &d);
    return 0;
}
