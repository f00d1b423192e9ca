// Tool, server and target procedures: attach and detach of tools, the
// server's description, target reset and attach, the server lock, kill.
#include "brokdInt.h"
#include "tsSymLk.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <vector>


namespace {

void toolFree(TS_TOOL *t) {
    free(t->toolName);
    free(t->toolArgv);
    free(t->toolVersion);
    free(t->userName);
    free(t);
}

// Text of a time in the C library's date form without its newline, in a
// buffer of the server's.
const char *timeText(time_t t, char *buf) {
    if (!t) {
        buf[0] = 0;
        return buf;
    }
    ctime_r(&t, buf);
    size_t l = strlen(buf);
    if (l && buf[l - 1] == '\n')
        buf[l - 1] = 0;
    return buf;
}

std::string userNameOf(long uid) {
    if (uid < 0)
        return dornGetUserName() ? dornGetUserName() : "";
    struct passwd pw, *res = nullptr;
    char buf[1024];
    if (getpwuid_r((uid_t)uid, &pw, buf, sizeof buf, &res) == 0 && res)
        return res->pw_name;
    return std::to_string(uid);
}

} // namespace

extern "C" {

TS_HANDLER(tsZpxToolAttach) {
    auto *in = (ZPX_MSG_TOOL_DESC *)request;
    auto *out = (ZPX_MSG_TOOL_DESC *)reply;
    // The reply carries the request's strings: they move to it (the reply
    // is released with xdr_free once sent, the request without them).
    out->toolDesc = in->toolDesc;
    out->toolDesc.next = nullptr;
    in->toolDesc.toolName = in->toolDesc.toolArgv = nullptr;
    in->toolDesc.toolVersion = in->toolDesc.userName = nullptr;
    if (out->toolDesc.toolName && out->toolDesc.toolName[0] == '-') {
        out->toolDesc.id = TS_LAUNCHER_ID;
        return reply;
    }
    auto *t = (TS_TOOL *)calloc(1, sizeof(TS_TOOL));
    if (!t) {
        tsMsgErrSet(&out->zpxCore, ENOMEM);
        return reply;
    }
    // the tool belongs to the connection and the user that attached it
    t->connId = tgtRpcConnIdGet();
    t->uid = tgtRpcCallerUidGet();
    const ZPX_TOOL_DESC &d = out->toolDesc;
    if ((d.toolName && !(t->toolName = strdup(d.toolName))) ||
        (d.toolArgv && !(t->toolArgv = strdup(d.toolArgv))) ||
        (d.toolVersion && !(t->toolVersion = strdup(d.toolVersion))) ||
        (d.userName && !(t->userName = strdup(d.userName))) || tsEvtToolAdd(t) != 0) {
        int e = errno ? errno : ENOMEM;
        toolFree(t);
        tsMsgErrSet(&out->zpxCore, (uint32_t)e);
        return reply;
    }
    out->toolDesc.id = t->id;
    char line[TS_EVT_LINE_MAX];
    tsEvtLineStart(line, ZPX_EVENT_TOOL_ATTACH);
    tsEvtStrFieldAdd(line, t->toolName ? t->toolName : "");
    tsEvtIntFieldAdd(line, t->id);
    tsEvtPutAllButMe(line, t->id, 0, nullptr);
    return reply;
}

TS_HANDLER(tsZpxToolDetach) {
    auto *in = (ZPX_MSG_TOOL_ID *)request;
    auto *out = (ZPX_MSG_RESULT *)reply;
    uint32_t id = in->zpxCore.objId;
    out->zpxCore.objId = id;
    if (id == TS_LAUNCHER_ID)
        return reply;
    // Only the user who attached a tool (or root) detaches it.
    TS_TOOL *t = tsEvtToolFind(id);
    int caller = tgtRpcCallerUidGet();
    if (t && caller != 0 && caller != t->uid) {
        dornLogWarn("Detach of tool %u refused to uid %d\n", id, caller);
        tsMsgErrSet(&out->zpxCore, ZPX_ERR_SVR_ACCESS_DENIED);
        return reply;
    }
    if (tsToolDrop(id) != 0)
        tsMsgErrSet(&out->zpxCore, ZPX_ERR_SVR_INVALID_CLIENT_ID);
    return reply;
}

int tsToolDrop(uint32_t id) {
    TS_TOOL *t = tsEvtToolFind(id);
    if (!t || tsEvtToolRemove(id) != 0)
        return -1;
    char line[TS_EVT_LINE_MAX];
    tsEvtLineStart(line, ZPX_EVENT_TOOL_DETACH);
    tsEvtStrFieldAdd(line, t->toolName ? t->toolName : "");
    tsEvtIntFieldAdd(line, id);
    tsEvtPutAllButMe(line, id, 0, nullptr);
    // The module procedures know what the slot holds (a listing's rest, a
    // symbol batch or a running load) and release it.
    if (t->pending)
        tsObjModPendingFree(t);
    toolFree(t);
    return 0;
}

void tsToolsOfConnDrop(uint32_t connId) {
    // A tool lives as long as the connection that attached it: what an
    // abandoned tool held (queue, transfers, patterns) goes with it.
    void *chain = nullptr;
    if (connId == 0 || tsEvtToolListGet(&chain) != 0)
        return;
    std::vector<uint32_t> mine;
    for (auto *d = (ZPX_TOOL_DESC *)chain; d; d = d->next) {
        TS_TOOL *t = tsEvtToolFind(d->id);
        if (t && t->connId == connId)
            mine.push_back(d->id);
    }
    tsEvtToolListFree(chain);
    for (uint32_t id : mine)
        tsToolDrop(id);
}

TS_HANDLER(tsZpxTsInfoGet) {
    auto *in = (ZPX_MSG_TOOL_ID *)request;
    auto *out = (ZPX_MSG_TS_INFO *)reply;
    char startBuf[80], accessBuf[80], userBuf[256];
    out->zpxCore.objId = in->zpxCore.objId;
    TGT_LINK_DESC link{};
    const TGT_INFO *i = targetAttachedGet() ? tgtInfoGet() : nullptr;
    if (tgtLinkDescGet(&link) != 0 || !i) {
        tsMsgErrSet(&out->zpxCore, ZPX_ERR_SVR_TARGET_NOT_ATTACHED);
        return reply;
    }
    out->tgtLink.name = dupText(link.name);
    out->tgtLink.type = link.type;
    out->tgtLink.speed = link.speed;
    ZPX_AGENT_INFO &ai = out->tgtInfo.agentInfo;
    ZPX_RT_INFO &ri = out->tgtInfo.rtInfo;
    ai.agentVersion = dupText(i->agentVersion);
    ai.mtu = i->mtu;
    ai.mode = i->mode;
    ri.rtType = i->rtType;
    ri.rtVersion = dupText(i->rtVersion);
    ri.cpuType = i->cpuType;
    ri.hasFpp = i->hasFpp;
    ri.hasWriteProtect = i->hasWriteProtect;
    ri.pageSize = i->pageSize;
    ri.endian = i->endian;
    ri.bspName = dupText(i->bspName);
    ri.bootline = dupText(brokdCoreFileParamGet() ? brokdCoreFileParamGet() : i->bootline);
    ri.memBase = i->memBase;
    ri.memSize = i->memSize;
    ri.numRegions = i->numRegions;
    ri.memRegion = nullptr;
    if (i->numRegions && i->memRegion &&
        (ri.memRegion = (ZPX_MEM_REGION *)calloc(i->numRegions, sizeof(ZPX_MEM_REGION))))
        memcpy(ri.memRegion, i->memRegion, i->numRegions * sizeof(ZPX_MEM_REGION));   // same three words
    else
        ri.numRegions = 0;
    ri.hostPoolBase = i->hostPoolBase;
    ri.hostPoolSize = i->hostPoolSize;
    void *chain = nullptr;
    if (tsEvtToolListGet(&chain) != 0) {
        tsMsgErrSet(&out->zpxCore, (uint32_t)errno);
        return reply;
    }
    out->toolList = (ZPX_TOOL_DESC *)chain;
    out->version = dupText(dornVersionString);
    TsUsers u = tsUsersGet();
    snprintf(userBuf, sizeof userBuf, "%s", userNameOf(u.lockHolder).c_str());
    out->userName = dupText(userBuf);
    out->startTime = dupText(timeText(u.start, startBuf));
    out->accessTime = dupText(timeText(u.access, accessBuf));
    const char *msg;
    // The caller of this very request (the engine's visitor word is the
    // last one any connection saw).
    long who = tgtRpcCallerUidGet() != -1 ? tgtRpcCallerUidGet() : u.visitor;
    if (who > 0 && !dornUserIsAuthorized((uid_t)who))
        msg = "unauthorized";
    else if (u.lockHolder < 0)
        msg = "unreserved";
    else if (u.lockHolder == who)
        msg = "reserved";
    else
        msg = "locked";
    out->lockMsg = dupText(msg);
    return reply;
}

TS_HANDLER(tsZpxTargetReset) {
    auto *in = (ZPX_MSG_TOOL_ID *)request;
    auto *out = (ZPX_MSG_RESULT *)reply;
    out->zpxCore.objId = in->zpxCore.objId;
    int rc = tgtReset();
    if (rc == ZPX_ERR_AGENT_COMMUNICATION_ERROR) {
        restartTargetServerSet(1);
        dornLogWarn("Target reboot in progress\n");
        char line[TS_EVT_LINE_MAX];
        tsEvtLineStart(line, ZPX_EVENT_TGT_RESET);
        tsEvtPutAll(line, 0, nullptr);
        return reply;
    }
    tsMsgErrSet(&out->zpxCore, (uint32_t)rc);
    return reply;
}

TS_HANDLER(tsZpxTsLock) {
    auto *in = (ZPX_MSG_TS_LOCK *)request;
    auto *out = (ZPX_MSG_RESULT *)reply;
    tsMsgErrSet(&out->zpxCore, (uint32_t)tgtRpcSvcLock((int)in->lockType));
    return reply;
}

TS_HANDLER(tsZpxTsUnlock) {
    (void)request;
    auto *out = (ZPX_MSG_RESULT *)reply;
    tsMsgErrSet(&out->zpxCore, (uint32_t)tgtRpcSvcUnlock());
    return reply;
}

TS_HANDLER(tsZpxTargetAttach) {
    (void)request;
    auto *out = (ZPX_MSG_RESULT *)reply;
    if (targetAttachedGet())
        return reply;
    errno = 0;
    if (brokdAttach() == 0)
        return reply;
    tsMsgErrSet(&out->zpxCore, errno == ZPX_ERR_AGENT_CONNECTION_BUSY ? ZPX_ERR_AGENT_CONNECTION_BUSY
                                                                      : ZPX_ERR_SVR_TARGET_NOT_ATTACHED);
    return reply;
}

TS_HANDLER(tsZpxObjKill) {
    auto *in = (ZPX_MSG_KILL_DESC *)request;
    auto *out = (ZPX_MSG_RESULT *)reply;
    if (in->request == ZPX_OBJ_KILL_DESTROY)
        killTargetServerSet(1);
    else if (in->request == ZPX_OBJ_KILL_RESTART)
        restartTargetServerSet(1);
    else
        tsMsgErrSet(&out->zpxCore, ZPX_ERR_SVR_EINVAL);
    return reply;
}

} // extern "C"
