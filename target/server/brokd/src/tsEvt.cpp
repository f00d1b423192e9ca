// Event, call, service and command procedures.
#include "brokdInt.h"
#include "tsSymLk.h"

#include <agentlink.h>
#include <modload.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>


namespace {

std::atomic<uint32_t> svcNumber{301};

ZPX_CORE *coreOf(void *reply) { return (ZPX_CORE *)reply; }

std::vector<std::string> words(const char *text) {
    std::vector<std::string> v;
    std::string cur;
    for (const char *p = text ? text : ""; ; p++) {
        if (*p == ' ' || *p == 0) {
            if (!cur.empty())
                v.push_back(cur);
            cur.clear();
            if (!*p)
                break;
        } else {
            cur += *p;
        }
    }
    return v;
}

bool beginsWith(const std::string &w, const char *name) {
    return strncmp(w.c_str(), name, strlen(name)) == 0;
}

long number(const std::vector<std::string> &w, size_t i) {
    return i < w.size() ? strtol(w[i].c_str(), nullptr, 0) : 0;
}

// A log file a request names lives under the server's log directory: the
// name may hold sub-directories but no "..", no absolute path, and no
// symbolic link on the way. Answers the full path, or "" when refused.
std::string logPath(const std::string &name) {
    const char *dir = brokdLogDirGet();
    if (!dir || name.empty() || name[0] == '/' || name.find("..") != std::string::npos)
        return "";
    std::string d = dir;
    // Make the directory (and its parents) private to the user.
    for (size_t i = 1; i <= d.size(); i++)
        if (i == d.size() || d[i] == '/')
            mkdir(d.substr(0, i).c_str(), 0700);
    // It must be this user's own, not a link and not writable by others:
    // nobody else can then change what lies below it between the checks
    // here and the open.
    struct stat ds;
    if (lstat(d.c_str(), &ds) != 0 || !S_ISDIR(ds.st_mode) || ds.st_uid != getuid() ||
        (ds.st_mode & 022) != 0) {
        dornLogWarn("Log directory %s is not a private directory of this user\n", d.c_str());
        return "";
    }
    std::string p = d;
    size_t i = 0;
    while (i < name.size()) {
        size_t j = name.find('/', i);
        if (j == std::string::npos)
            j = name.size();
        p += "/" + name.substr(i, j - i);
        struct stat st;
        if (lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            return "";
        i = j + 1;
    }
    return p;
}

bool loopback(uint32_t hostOrderAddr) { return (hostOrderAddr >> 24) == 127; }

void stringResult(void *reply, const char *text) {
    auto *r = (ZPX_MSG_RESULT *)reply;
    r->val.valueType = V_PCHAR;
    r->val.value.v_pchar = strdup(text ? text : "");
    if (!r->val.value.v_pchar) {
        r->val.valueType = 0;
        tsMsgErrSet(&r->zpxCore, ZPX_ERR_SVR_NOT_ENOUGH_MEMORY);
    }
}

} // namespace

extern "C" {

TS_HANDLER(tsZpxEventGet) {
    auto *in = (ZPX_MSG_TOOL_ID *)request;
    auto *out = (ZPX_MSG_EVENT_DESC *)reply;
    char *line = (char *)calloc(1, TS_EVT_LINE_MAX);
    if (!line) {
        tsMsgErrSet(&out->zpxCore, ENOMEM);
        return reply;
    }
    if (tsEvtGet(in->zpxCore.objId, line) != 0) {
        free(line);
        tsMsgErrSet(&out->zpxCore, ZPX_ERR_SVR_INVALID_CLIENT_ID);
        return reply;
    }
    out->eventDesc.event = line;
    return reply;
}

TS_HANDLER(tsZpxRegForEvent) {
    auto *in = (ZPX_MSG_EVENT_REG_DESC *)request;
    if (tsEvtRegister(in->zpxCore.objId, in->evtRegExp) == -1)
        tsMsgErrSet(coreOf(reply),
                    errno == ZPX_ERR_SVR_EINVAL ? ZPX_ERR_SVR_EINVAL : ZPX_ERR_SVR_INVALID_CLIENT_ID);
    return reply;
}

TS_HANDLER(tsZpxUnregisterForEvent) {
    auto *in = (ZPX_MSG_EVENT_REG_DESC *)request;
    if (tsEvtUnregisterForEvent(in->zpxCore.objId, in->evtRegExp) == -1)
        tsMsgErrSet(coreOf(reply), ZPX_ERR_SVR_INVALID_CLIENT_ID);
    return reply;
}

TS_HANDLER(tsZpxEventAdd) {
    auto *in = (ZPX_MSG_EVENT_DESC *)request;
    tsSymTblSyncLog(in);
    if (tsEvtPutAllButMe(in->eventDesc.event ? in->eventDesc.event : "", in->zpxCore.objId,
                         in->eventDesc.addlDataLen, in->eventDesc.addlData) != 0)
        tsMsgErrSet(coreOf(reply), (uint32_t)errno);
    return reply;
}

TS_HANDLER(tsZpxEventListGet) {
    auto *in = (ZPX_MSG_PARAM *)request;
    auto *out = (ZPX_MSG_EVENT_LIST *)reply;
    void *chain = nullptr;
    if (tsEvtAllEvtsGet(in->zpxCore.objId, in->param.value.v_uint32, &chain) == -1) {
        tsMsgErrSet(&out->zpxCore, ZPX_ERR_SVR_INVALID_CLIENT_ID);
        return reply;
    }
    out->pEventList = (ZPX_EVENT_NODE *)chain;
    return reply;
}

TS_HANDLER(tsZpxGopherEval) {
    tsMsgErrSet(coreOf(reply), (uint32_t)tgtGopherEval(request, reply));
    return reply;
}

uint32_t tsCallArgKindsComplete(ZPX_MSG_CONTEXT_DESC *d) {
    uint32_t kinds = d->pReserved;
    if (kinds & ~ZPX_ARG_KINDS_MASK)
        return ZPX_ERR_SVR_EINVAL;
    bool fp = false;
    for (int i = 0; i < ZPX_MAX_ARGS; i++) {
        uint32_t k = ZPX_ARG_KIND(kinds, i);
        if (k == ZPX_ARG_DBL && (i + 1 == ZPX_MAX_ARGS || ZPX_ARG_KIND(kinds, i + 1) != ZPX_ARG_NONE))
            return ZPX_ERR_SVR_EINVAL;   // a double takes two words
        fp = fp || k == ZPX_ARG_DBL || k == ZPX_ARG_FLT;
    }
    // A Thumb routine's address has bit 0 set; its code does not.
    if (fp && moduleFloatAbiByAddr(d->entry & ~1u) == MODULE_FLOAT_HARD)
        kinds |= TGT_ARGS_FP_REGS;
    d->pReserved = kinds;
    return 0;
}

TS_HANDLER(tsZpxFuncCall) {
    auto *in = (ZPX_MSG_CONTEXT_DESC *)request;
    auto *out = (ZPX_MSG_RESULT *)reply;
    TS_TOOL *t = tsEvtToolFind(in->zpxCore.objId);
    if (!t) {
        tsMsgErrSet(&out->zpxCore, ZPX_ERR_SVR_INVALID_CLIENT_ID);
        return reply;
    }
    if (uint32_t bad = tsCallArgKindsComplete(in)) {
        tsMsgErrSet(&out->zpxCore, bad);
        return reply;
    }
    uint32_t callId = 0;
    int rc = tgtFuncCall(in, &callId);
    t->lastCallId = callId;
    out->val.valueType = V_UINT32;
    out->val.value.v_uint32 = callId;
    tsMsgErrSet(&out->zpxCore, (uint32_t)rc);
    return reply;
}

TS_HANDLER(tsZpxServiceAdd) {
    auto *in = (ZPX_MSG_SERVICE_DESC *)request;
    auto *out = (ZPX_MSG_RESULT *)reply;
    if (in->pZdbSvcDesc) {
        ZPX_ZDB_SERVICE_DESC copy = *in->pZdbSvcDesc;
        if (tsZdbSvcAdd(&copy) != 0) {
            tsMsgErrSet(&out->zpxCore, (uint32_t)errno);
            return reply;
        }
    }
    if (in->pZpxSvcDesc) {
        const ZPX_ZPX_SERVICE_DESC *d = in->pZpxSvcDesc;
        // Code runs inside the server only from the configured plug-in
        // directory, by a plain file name.
        const char *dir = brokdSvcDirGet();
        if (!dir || !d->svcObjFile || !*d->svcObjFile || strchr(d->svcObjFile, '/') ||
            !d->svcProcName || !d->inProcName || !d->outProcName) {
            tsMsgErrSet(&out->zpxCore, ZPX_ERR_SVR_ACCESS_DENIED);
            return reply;
        }
        std::string path = std::string(dir) + "/" + d->svcObjFile;
        char real[PATH_MAX], realDir[PATH_MAX];
        if (!realpath(path.c_str(), real) || !realpath(dir, realDir) ||
            strncmp(real, realDir, strlen(realDir)) != 0 || real[strlen(realDir)] != '/') {
            tsMsgErrSet(&out->zpxCore, ZPX_ERR_DLL_CANT_OPEN_SHARED_FILE);
            return reply;
        }
        DYNLK_FV table[3] = {{d->svcProcName, nullptr}, {d->inProcName, nullptr},
                             {d->outProcName, nullptr}};
        void *handle = nullptr;
        if (dynlkFvBind(real, table, 3, &handle) < 3 || !table[0].func || !table[1].func ||
            !table[2].func) {
            tsMsgErrSet(&out->zpxCore, ZPX_ERR_DLL_CANT_BIND_FUNCTION);
            return reply;
        }
        uint32_t n = svcNumber.load();
        if (tgtRpcSvcAdd(n, (void *(*)(void *, void *))table[0].func,
                         (ZPX_XDR_RTN)table[1].func, (ZPX_XDR_RTN)table[2].func, handle) != 0)
            tsMsgErrSet(&out->zpxCore, (uint32_t)errno);
    }
    out->val.valueType = V_INT32;
    out->val.value.v_int32 = (int32_t)svcNumber.load();
    if (in->pZpxSvcDesc || in->pZdbSvcDesc)
        svcNumber++;
    return reply;
}

TS_HANDLER(tsZpxAgentModeSet) {
    auto *out = (ZPX_MSG_RESULT *)reply;
    out->val.valueType = V_INT32;
    out->val.value.v_int32 = 0;
    tsMsgErrSet(&out->zpxCore, (uint32_t)tgtAgentModeSet(request));
    return reply;
}

TS_HANDLER(tsZpxAgentModeGet) {
    (void)request;
    auto *out = (ZPX_MSG_RESULT *)reply;
    uint32_t mode = 0;
    int rc = tgtAgentModeGet(&mode);
    if (rc) {
        tsMsgErrSet(&out->zpxCore, (uint32_t)rc);
        return reply;
    }
    out->val.valueType = V_INT32;
    out->val.value.v_int32 = (int32_t)mode;
    return reply;
}

TS_HANDLER(tsZpxDirectCall) {
    auto *in = (ZPX_MSG_CONTEXT_DESC *)request;
    auto *out = (ZPX_MSG_RESULT *)reply;
    uint32_t result = 0;
    const uint32_t *a = in->args;
    if (uint32_t bad = tsCallArgKindsComplete(in)) {
        tsMsgErrSet(&out->zpxCore, bad);
        return reply;
    }
    if (in->returnType == ZPX_CALL_RET_DBL || in->returnType == ZPX_CALL_RET_FLT) {
        // A floating-point result travels as a double.
        double v = 0;
        int rc = tgtDirectCallFp(in->returnType, &v, in->entry, a, in->pReserved);
        out->val.valueType = V_DOUBLE;
        out->val.value.v_double = v;
        tsMsgErrSet(&out->zpxCore, (uint32_t)rc);
        return reply;
    }
    int rc = tgtDirectCallArgs(&result, in->entry, a, in->pReserved);
    out->val.valueType = V_UINT32;
    out->val.value.v_uint32 = result;
    tsMsgErrSet(&out->zpxCore, (uint32_t)rc);
    return reply;
}

TS_HANDLER(tsZpxCommandSend) {
    auto *in = (ZPX_MSG_PARAM *)request;
    auto *out = (ZPX_MSG_RESULT *)reply;
    const char *text = in->param.valueType == V_PCHAR ? in->param.value.v_pchar : nullptr;
    std::vector<std::string> w = words(text);
    out->val.valueType = 0;
    if (w.empty()) {
        tsMsgErrSet(&out->zpxCore, ZPX_ERR_SVR_EINVAL);
        return reply;
    }
    const std::string &cmd = w[0];
    uint32_t tool = in->zpxCore.objId;
    if (beginsWith(cmd, "zpxObjKill")) {
        if (cmd == "zpxObjKillDestroy")
            killTargetServerSet(1);
        else if (cmd == "zpxObjKillRestart")
            restartTargetServerSet(1);
        else
            tsMsgErrSet(&out->zpxCore, ZPX_ERR_SVR_SERVICE_NOT_AVAILABLE);
    } else if (cmd == "zdbLoggingOn" || cmd == "zpxLoggingOn") {
        std::string path = w.size() > 1 ? logPath(w[1]) : "";
        if (path.empty()) {
            tsMsgErrSet(&out->zpxCore, ZPX_ERR_SVR_ACCESS_DENIED);
            return reply;
        }
        int size = (int)number(w, 2);
        const char *filter = w.size() > 3 ? w[3].c_str() : nullptr;
        int rc;
        if (cmd[1] == 'd')
            rc = bkendLogInit(path.c_str(), size, filter) == 0 ? 0 : errno;
        else if ((rc = zpxLogInit(path.c_str(), size, filter)) == ZPX_ERR_SVR_FILE_NOT_FOUND)
            dornLogWarn("Continue without logging the requests\n");
        tsMsgErrSet(&out->zpxCore, (uint32_t)rc);
    } else if (cmd == "zdbLoggingOff") {
        bkendLogClose();
    } else if (cmd == "zpxLoggingOff") {
        zpxLogClose();
    } else if (cmd == "allLoggingOff") {
        bkendLogClose();
        zpxLogClose();
    } else if (cmd == "zpxTsLock") {
        tsMsgErrSet(&out->zpxCore, (uint32_t)tgtRpcSvcLock((int)number(w, 1)));
    } else if (cmd == "zpxTsUnlock") {
        tsMsgErrSet(&out->zpxCore, (uint32_t)tgtRpcSvcUnlock());
    } else if (cmd == "zpxTargetReset") {
        ZPX_MSG_TOOL_ID id{};
        id.zpxCore.objId = tool;
        ZPX_MSG_RESULT r{};
        tsZpxTargetReset(&id, &r);
        tsMsgErrSet(&out->zpxCore, r.zpxCore.errCode);
    } else if (beginsWith(cmd, "zpxAsyncNotifyEnable")) {
        struct in_addr a;
        long port = number(w, 2);
        if (w.size() < 3 || inet_pton(AF_INET, w[1].c_str(), &a) != 1 || port <= 0 ||
            port > 65535) {
            tsMsgErrSet(&out->zpxCore, ZPX_ERR_SVR_ACCESS_DENIED);
            return reply;
        }
        // Connect back only to the tool's own host: the requesting peer's
        // address, or this host's loopback when the peer is this host
        // (it reached the server on the very address it comes from).
        uint32_t peer = tsPeerAddrGet();
        uint32_t want = ntohl(a.s_addr);
        bool sameHost = tgtRpcCallerIsLocal();
        if (want != peer && !(sameHost && loopback(want))) {
            dornLogWarn("Refused asynchronous notification to %s: not the requesting host\n",
                        w[1].c_str());
            tsMsgErrSet(&out->zpxCore, ZPX_ERR_SVR_ACCESS_DENIED);
            return reply;
        }
        int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        struct sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr = a;
        sa.sin_port = htons((uint16_t)port);
        if (s < 0 || connect(s, (struct sockaddr *)&sa, sizeof sa) != 0 ||
            tsEvtAsyncSet(tool, s) != 0) {
            if (s >= 0)
                close(s);
            tsMsgErrSet(&out->zpxCore, ZPX_ERR_SVR_ACCESS_DENIED);
        }
    } else if (beginsWith(cmd, "zpxAsyncNotifyDisable")) {
        tsEvtAsyncSet(tool, -1);
    } else if (beginsWith(cmd, "zpxObjModuleLoadCancel")) {
        TS_TOOL *t = tsEvtToolFind(tool);
        if (!t)
            tsMsgErrSet(&out->zpxCore, ZPX_ERR_SVR_INVALID_CLIENT_ID);
        else if (tsObjModLoadCancel(tool) != 0)
            tsMsgErrSet(&out->zpxCore, (uint32_t)errno);
    } else if (beginsWith(cmd, "zpxToolNumGet")) {
        if (!tsEvtToolFind(tool)) {
            tsMsgErrSet(&out->zpxCore, ZPX_ERR_SVR_INVALID_CLIENT_ID);
        } else {
            out->val.valueType = V_UINT32;
            out->val.value.v_uint32 = (uint32_t)tsEvtToolNumGet();
        }
    } else if (beginsWith(cmd, "zpxTargetIpAddressGet")) {
        const char *name = tgtNameGet();
        struct addrinfo hints{}, *res = nullptr;
        hints.ai_family = AF_INET;
        char buf[INET_ADDRSTRLEN] = "";
        if (name && getaddrinfo(name, nullptr, &hints, &res) == 0 && res) {
            inet_ntop(AF_INET, &((struct sockaddr_in *)res->ai_addr)->sin_addr, buf, sizeof buf);
            freeaddrinfo(res);
        } else {
            struct in_addr a;
            if (name && inet_pton(AF_INET, name, &a) == 1)
                inet_ntop(AF_INET, &a, buf, sizeof buf);
        }
        if (!buf[0])
            tsMsgErrSet(&out->zpxCore, ZPX_ERR_SVR_TARGET_UNKNOWN);
        else
            stringResult(reply, buf);
    } else {
        char *answer = tgtCommandSend(text);
        if (!answer) {
            tsMsgErrSet(&out->zpxCore, (uint32_t)errno);
            return reply;
        }
        stringResult(reply, answer);
        free(answer);
    }
    return reply;
}

} // extern "C"
