// What the handlers share: the error rule, event lines, the handler table
// and its installation into the service engine, and the release of reply
// storage.
#include "brokdInt.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

struct Row {
    uint32_t number;
    TS_ZPX_HANDLER handler;
};

const Row rows[] = {
    {ZPX_TOOL_ATTACH, tsZpxToolAttach}, {ZPX_TOOL_DETACH, tsZpxToolDetach},
    {ZPX_TS_INFO_GET, tsZpxTsInfoGet}, {ZPX_TARGET_RESET, tsZpxTargetReset},
    {ZPX_TS_LOCK, tsZpxTsLock}, {ZPX_TS_UNLOCK, tsZpxTsUnlock},
    {ZPX_TARGET_ATTACH, tsZpxTargetAttach},
    {ZPX_CONTEXT_CREATE, tsZpxCtxCreate}, {ZPX_CONTEXT_KILL, tsZpxCtxKill},
    {ZPX_CONTEXT_SUSPEND, tsZpxCtxSuspend}, {ZPX_CONTEXT_CONT, tsZpxCtxCont},
    {ZPX_CONTEXT_RESUME, tsZpxCtxResume}, {ZPX_CONTEXT_STEP, tsZpxCtxStep},
    {ZPX_CONTEXT_STATUS_GET, tsZpxCtxStatusGet},
    {20, tsZpxEvtptAdd}, {21, tsZpxEvtptDelete}, {22, tsZpxEvtptList},
    {23, tsZpxEvtptAdd_2}, {24, tsZpxEvtptListGet},
    {ZPX_MEM_CHECKSUM, tsZpxMemChecksum}, {ZPX_MEM_READ, tsZpxMemRead},
    {ZPX_MEM_WRITE, tsZpxMemWrite}, {ZPX_MEM_SET, tsZpxMemSet}, {ZPX_MEM_SCAN, tsZpxMemScan},
    {ZPX_MEM_MOVE, tsZpxMemMove}, {ZPX_MEM_ALLOC, tsZpxMemAlloc}, {ZPX_MEM_FREE, tsZpxMemFree},
    {ZPX_MEM_INFO_GET, tsZpxMemInfoGet}, {ZPX_MEM_ALIGN, tsZpxMemAlign},
    {ZPX_MEM_REALLOC, tsZpxMemRealloc}, {ZPX_MEM_ADD_TO_POOL, tsZpxMemAddToPool},
    {ZPX_MEM_DISASSEMBLE, tsZpxMemDisassemble}, {43, tsZpxCacheTextUpdate},
    {44, tsZpxMemWidthRead}, {45, tsZpxMemWidthWrite},
    {50, tsZpxRegsGet}, {51, tsZpxRegsSet},
    {60, tsZpxOpen}, {61, tsZpxVioRead}, {62, tsZpxVioWrite}, {63, tsZpxClose},
    {64, tsZpxVioCtl}, {65, tsZpxVioFileList}, {66, tsZpxVioChanGet}, {67, tsZpxVioChanRelease},
    {70, tsZpxNotAvailable}, {71, tsZpxNotAvailable}, {72, tsZpxNotAvailable},
    {73, tsZpxNotAvailable}, {74, tsZpxNotAvailable}, {75, tsZpxNotAvailable},
    {76, tsZpxNotAvailable}, {77, tsZpxNotAvailable}, {78, tsZpxNotAvailable},
    {83, tsZpxNotAvailable}, {84, tsZpxNotAvailable}, {85, tsZpxNotAvailable},
    {86, tsZpxNotAvailable}, {87, tsZpxNotAvailable},
    {100, tsZpxEventGet}, {101, tsZpxRegForEvent}, {102, tsZpxUnregisterForEvent},
    {103, tsZpxEventAdd}, {104, tsZpxEventListGet},
    {110, tsZpxGopherEval}, {111, tsZpxFuncCall}, {112, tsZpxServiceAdd},
    {115, tsZpxConsoleCreate}, {116, tsZpxConsoleKill},
    {117, tsZpxAgentModeSet}, {118, tsZpxAgentModeGet}, {119, tsZpxDirectCall},
    {120, tsZpxObjKill}, {122, tsZpxCommandSend},
};

std::mutex tableMutex;
TS_ZPX_HANDLER handlers[ZPX_PROC_MAX + 1];
bool tableReady = false;

void tableInit() {
    std::lock_guard<std::mutex> g(tableMutex);
    if (tableReady)
        return;
    for (const Row &r : rows)
        handlers[r.number] = r.handler;
    tableReady = true;
}

} // namespace

TsUsers tsUsersGet() {
    TsUsers u;
    // The engine notes the user of every attach/detach/information request
    // (brokdVisitor) and of every other authenticated one (brokdUser).
    u.requester = tgtRpcCallerUidGet() != -1 ? tgtRpcCallerUidGet() : brokdUser;
    u.visitor = brokdVisitor;
    u.lockHolder = brokdLockedUser;
    u.start = brokdStart;
    u.access = brokdAccess;
    return u;
}

uint32_t tsPeerAddrGet() { return tgtRpcCallerAddrGet(); }

void tsEvtLineStart(char *line, uint32_t eventType) {
    const char *s = zpxEventToStrType(eventType);
    snprintf(line, TS_EVT_LINE_MAX, "%s", s ? s : "ZPX_EVENT_UNKNOWN");
}

extern "C" {

void tsMsgErrSet(ZPX_CORE *core, uint32_t code) {
    if (code == ENOMEM)
        code = ZPX_ERR_SVR_NOT_ENOUGH_MEMORY;
    else if (code == EINVAL)
        code = ZPX_ERR_SVR_EINVAL;
    core->errCode = code;
}

TS_ZPX_HANDLER tsZpxHandlerGet(uint32_t number) {
    tableInit();
    if (number > ZPX_PROC_MAX)
        return nullptr;
    std::lock_guard<std::mutex> g(tableMutex);
    return handlers[number];
}

int tsZpxHandlerSet(uint32_t number, TS_ZPX_HANDLER handler) {
    tableInit();
    if (number > ZPX_PROC_MAX || !handler) {
        errno = ZPX_ERR_SVR_CANT_ADD_ZPX_SERVICE;
        return -1;
    }
    {
        std::lock_guard<std::mutex> g(tableMutex);
        handlers[number] = handler;
    }
    // Before the service exists (handlers set while the program starts)
    // the table alone is changed: the engine installs it when it starts.
    const ZPX_PROC_DESC *d = zpxProcDescGet(number);
    if (d && tgtRpcRendezvousXprt())
        return tgtRpcSvcAdd(number, handler, d->xdrIn, d->xdrOut, nullptr);
    return 0;
}

int tsZpxSvcInstallWith(TGT_RPC_SVC_ADD_RTN add) {
    tableInit();
    int rc = 0;
    for (const Row &r : rows) {
        const ZPX_PROC_DESC *d = zpxProcDescGet(r.number);
        if (!d)
            continue;
        if (add(r.number, handlers[r.number], d->xdrIn, d->xdrOut, nullptr) != 0)
            rc = -1;
    }
    return rc;
}

int tsZpxSvcInstall(void) { return tsZpxSvcInstallWith(tgtRpcSvcAdd); }

TS_HANDLER(tsZpxNotAvailable) {
    (void)request;
    tsMsgErrSet((ZPX_CORE *)reply, ZPX_ERR_SVR_SERVICE_NOT_AVAILABLE);
    return reply;
}

} // extern "C"
