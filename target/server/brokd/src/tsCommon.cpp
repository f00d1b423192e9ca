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

// Every served procedure's handler, from the one procedure table.
#define TS_HANDLER_ROW(number, id, name, in, out, handler) {id, handler},
const Row rows[] = {ZPX_PROC_TABLE(TS_HANDLER_ROW)};
#undef TS_HANDLER_ROW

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
