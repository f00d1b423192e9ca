// Tool, server and target procedures: attach and detach of tools, the
// server's description, target reset and attach, the server lock, kill.
#include "brokdInt.h"
#include "tsSymLk.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pwd.h>
#include <unordered_map>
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

// The tools each connection attached: attach checks its limits and a
// closing connection finds its tools without walking the whole table.
// Each place notes the user that took it: one user, on as many connections
// as it likes, takes at most its share of the places.
struct ToolSlot {
    uint32_t id;   // 0 while the attach that reserved it runs
    long uid;
};
std::mutex connToolsMutex;
std::unordered_map<uint32_t, std::vector<ToolSlot>> connTools;
std::unordered_map<long, int> userTools;
int toolsAttached = 0;

void userToolGone(long uid) {
    auto u = userTools.find(uid);
    if (u != userTools.end() && --u->second <= 0)
        userTools.erase(u);
}

// Reserves a place for one more tool of the connection and user; past a
// limit answers the error that names it, else 0.
uint32_t toolSlotTake(uint32_t connId, long uid) {
    std::lock_guard<std::mutex> g(connToolsMutex);
    if (toolsAttached >= brokdOpts.maxTools) {
        dornLogWarn("Tool attach refused: %d tools attached, the most at once\n", brokdOpts.maxTools);
        return ZPX_ERR_SVR_TOO_MANY_TOOLS;
    }
    auto it = connTools.find(connId);
    if (it != connTools.end() && (int)it->second.size() >= brokdOpts.maxToolsPerConn) {
        dornLogWarn("Tool attach refused: %d tools on this connection, the most for one\n",
                    brokdOpts.maxToolsPerConn);
        return ZPX_ERR_SVR_TOO_MANY_TOOLS;
    }
    auto u = userTools.find(uid);
    if (u != userTools.end() && u->second >= brokdOpts.maxToolsPerUser) {
        dornLogWarn("Tool attach refused: uid %ld has %d tools attached, the most for one user\n", uid,
                    brokdOpts.maxToolsPerUser);
        return ZPX_ERR_SVR_USER_TOO_MANY_TOOLS;
    }
    connTools[connId].push_back({0, uid});   // filled in by toolSlotFill
    userTools[uid]++;
    toolsAttached++;
    return 0;
}

void toolSlotFill(uint32_t connId, uint32_t id) {
    std::lock_guard<std::mutex> g(connToolsMutex);
    auto &v = connTools[connId];
    for (auto &slot : v)
        if (slot.id == 0) {
            slot.id = id;
            return;
        }
}

// Gives back a tool's place (id 0: a reservation that was never filled).
void toolSlotRelease(uint32_t connId, uint32_t id) {
    std::lock_guard<std::mutex> g(connToolsMutex);
    auto it = connTools.find(connId);
    if (it == connTools.end())
        return;
    auto &v = it->second;
    for (size_t i = 0; i < v.size(); i++)
        if (v[i].id == id) {
            userToolGone(v[i].uid);
            v[i] = v.back();
            v.pop_back();
            toolsAttached--;
            break;
        }
    if (v.empty())
        connTools.erase(it);
}

// What follows a tool's removal from the table: the detach line to the
// others, its pending work and its record released.
void toolGone(TS_TOOL *t, uint32_t id) {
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
    // One peer may not fill the server with tools: each tool costs a queue
    // and a share of every event, attach and detach line.
    uint32_t connId = tgtRpcConnIdGet();
    if (uint32_t refused = toolSlotTake(connId, tgtRpcCallerUidGet())) {
        tsMsgErrSet(&out->zpxCore, refused);
        return reply;
    }
    auto *t = (TS_TOOL *)calloc(1, sizeof(TS_TOOL));
    if (!t) {
        toolSlotRelease(connId, 0);
        tsMsgErrSet(&out->zpxCore, ENOMEM);
        return reply;
    }
    // the tool belongs to the connection and the user that attached it
    t->connId = connId;
    t->uid = tgtRpcCallerUidGet();
    const ZPX_TOOL_DESC &d = out->toolDesc;
    if ((d.toolName && !(t->toolName = strdup(d.toolName))) ||
        (d.toolArgv && !(t->toolArgv = strdup(d.toolArgv))) ||
        (d.toolVersion && !(t->toolVersion = strdup(d.toolVersion))) ||
        (d.userName && !(t->userName = strdup(d.userName))) || tsEvtToolAdd(t) != 0) {
        int e = errno ? errno : ENOMEM;
        toolFree(t);
        toolSlotRelease(connId, 0);
        tsMsgErrSet(&out->zpxCore, (uint32_t)e);
        return reply;
    }
    toolSlotFill(connId, t->id);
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
    toolSlotRelease(t->connId, id);
    toolGone(t, id);
    return 0;
}

void tsToolsOfConnDrop(uint32_t connId) {
    // A tool lives as long as the connection that attached it: what an
    // abandoned tool held (queue, transfers, patterns) goes with it.  The
    // connection's own list names them, and they all leave the table before
    // the detach lines go out, so none of them is sent its siblings'.
    std::vector<uint32_t> mine;
    {
        std::lock_guard<std::mutex> g(connToolsMutex);
        auto it = connTools.find(connId);
        if (connId == 0 || it == connTools.end())
            return;
        for (const ToolSlot &slot : it->second) {
            mine.push_back(slot.id);
            userToolGone(slot.uid);
        }
        toolsAttached -= (int)mine.size();
        connTools.erase(it);
    }
    std::vector<std::pair<TS_TOOL *, uint32_t>> gone;
    for (uint32_t id : mine) {
        TS_TOOL *t = id ? tsEvtToolFind(id) : nullptr;
        if (t && tsEvtToolRemove(id) == 0)
            gone.emplace_back(t, id);
    }
    for (auto &g : gone)
        toolGone(g.first, g.second);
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

// What the server logged while it failed the connection's last request
// (a loader's reason, say), as text for the tool to show.
TS_HANDLER(tsZpxErrTextGet) {
    auto *in = (ZPX_MSG_TOOL_ID *)request;
    auto *out = (ZPX_MSG_RESULT *)reply;
    out->zpxCore.objId = in->zpxCore.objId;
    out->val.valueType = V_PCHAR;
    out->val.value.v_pchar = dupText(tgtRpcErrTextGet());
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
