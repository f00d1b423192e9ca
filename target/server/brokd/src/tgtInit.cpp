// Target initialisation and the server's own services: the call-back
// table, core file and pools, target-agent service groups, the
// disassembler binding and the symbol-table synchronisation.
#include "brokdInt.h"

#include <modload.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <arpa/inet.h>
#include <rpc/rpc.h>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>


int dsaEnable = 0;
void *dsmPrintRtn = nullptr;
void *dsmCountRtn = nullptr;
SEM_ID tsSymMutex = nullptr;

namespace {

TGT_EXT_FUNC extFuncs[TGT_EXT_FUNCS];
bool coreInitDone = false, tgtInitDone = false;

// Service-group state.
SEM_ID tsZdbMutex = nullptr;
bool tsSvcMgtInitialized = false;
std::string svcFile, objDir;
int serviceGroupInstalled[50];
bool moduleLoaded = false;

struct SyncInfo {
    TGT_ADDR_T name = 0, cred = 0;
} tgtSyncInfo;

#define EXT(i, f) extFuncs[i] = reinterpret_cast<TGT_EXT_FUNC>(reinterpret_cast<void (*)()>(f))

std::vector<std::string> splitComma(const std::string &s) {
    std::vector<std::string> v;
    size_t i = 0;
    while (i <= s.size()) {
        size_t j = s.find(',', i);
        if (j == std::string::npos)
            j = s.size();
        std::string w = s.substr(i, j - i);
        // Blanks around list items are not part of the names.
        size_t a = w.find_first_not_of(" \t"), b = w.find_last_not_of(" \t");
        v.push_back(a == std::string::npos ? "" : w.substr(a, b - a + 1));
        i = j + 1;
    }
    return v;
}

// Reads a key of the service-group file into out; false when the value
// does not fit its buffer.
bool profileGet(const std::string &section, const char *key, std::string &out, int size = 300) {
    std::vector<char> buf((size_t)size + 2);
    int n = GetPrivateProfileString(section.c_str(), key, "unknown", buf.data(), size + 2,
                                    svcFile.c_str());
    if (n >= size)
        return false;
    out = buf.data();
    return true;
}

int symLookup(const char *name, TGT_ADDR_T *pValue) {
    SYM_TYPE type;
    return symFindByCName(loadSymTblGet(), name, pValue, &type);
}

int addObject(const std::string &path, const std::string &sym) {
    if (sym.empty() || sym == "NULL" || path.empty() || path == "NULL")
        return 0;
    TGT_ADDR_T v;
    errno = 0;
    if (symLookup(sym.c_str(), &v) == 0)
        return 0;
    if (errno != ZPX_ERR_SYMTBL_SYMBOL_NOT_FOUND)
        return -1;
    semTake(tsZdbMutex, -1);
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int rc = -1;
    if (fd < 0) {
        dornLogErr("Cannot open file %s to add service to debug agent\n", path.c_str());
    } else {
        pathFdBind(fd, path.c_str());
        TGT_ADDR_T t = (TGT_ADDR_T)-1, d = (TGT_ADDR_T)-1, b = (TGT_ADDR_T)-1;
        MODULE_ID m = loadModuleAt(fd, LOAD_GLOBAL_SYMBOLS, &t, &d, &b);
        if (!m) {
            dornLogErr("Cannot load object file %s to add service to debug agent\n", path.c_str());
        } else if (moduleUndefSymCount(m) > 0) {
            dornLogErr("Cannot load object file %s to add service to debug agent\n", path.c_str());
            dornLogErr("Object file %s has undefined references\n", path.c_str());
            unldByModuleId(m, 0);
        } else {
            rc = 0;
        }
        pathFdBind(fd, nullptr);
        close(fd);
    }
    if (rc == 0) {
        moduleLoaded = true;
        semGive(tsZdbMutex);
        return 0;
    }
    semGive(tsZdbMutex);
    dornLogMsg("load of %s failed\n", path.c_str());
    return -1;
}

int markFailed(int number) {
    serviceGroupInstalled[number] = -1;
    return -1;
}

// Installs a group and its dependencies; `active` holds the groups being
// installed on the way here, so a dependency cycle is refused.
int installGroup(const std::string &name, std::set<std::string> &active) {
    int number = GetPrivateProfileInt(name.c_str(), "serviceGroupNumber", -1, svcFile.c_str());
    if (number < 0 || number > 49)
        return -1;
    if (serviceGroupInstalled[number] == 1)
        return 0;
    if (serviceGroupInstalled[number] == -1)
        return -1;
    if (active.count(name)) {
        dornLogErr("Service group %s depends on itself\n", name.c_str());
        return markFailed(number);
    }
    active.insert(name);
    std::string deps;
    if (!profileGet(name, "dependencies", deps))
        return markFailed(number);
    if (deps != "unknown")
        for (auto &d : splitComma(deps))
            if (!d.empty() && installGroup(d, active) != 0)
                return markFailed(number);
    moduleLoaded = false;
    std::string objs;
    if (!profileGet(name, "objects", objs))
        return markFailed(number);
    if (objs != "unknown")
        for (auto &e : splitComma(objs)) {
            size_t bar = e.find('|');
            std::string file = e.substr(0, bar);
            std::string sym = bar == std::string::npos ? "" : e.substr(bar + 1);
            if (addObject(objDir + file, sym) != 0)
                return markFailed(number);
        }
    if (!moduleLoaded) {
        serviceGroupInstalled[number] = 1;
        return 0;
    }
    std::string rtns;
    if (!profileGet(name, "initRtn", rtns) || rtns == "unknown")
        return markFailed(number);
    for (auto &r : splitComma(rtns)) {
        TGT_ADDR_T addr;
        if (symLookup(r.c_str(), &addr) != 0)
            return markFailed(number);
        uint32_t result;
        if (tgtDirectCall(0, &result, addr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0) != 0)
            return markFailed(number);
    }
    serviceGroupInstalled[number] = 1;
    active.erase(name);
    return 0;
}

} // namespace

extern "C" {

int loadCpuFamilyGet(void) { return tgtCpuFamilyGet(); }
int dsaEnableGet(void) { return dsaEnable; }

int tgtExtFuncsSet(void) {
    memset(extFuncs, 0, sizeof extFuncs);
    EXT(11, tgtMemCacheSet);
    EXT(12, tgtMemWrite);
    EXT(13, tgtMemSet);
    EXT(14, tgtMemAlignGet);
    EXT(15, tgtCacheTextUpdate);
    EXT(16, tgtMemProtect);
    EXT(17, tgtMemRead);
    EXT(18, tgtMemWriteManyInts);
    EXT(19, tgtMemWriteInt);
    EXT(20, tgtMemWriteShort);
    EXT(21, tgtMemWriteByte);
    EXT(22, tgtMemPartCreate);
    EXT(23, tgtMemPartAlloc);
    EXT(24, tgtDirectCall);
    EXT(25, tgtInfoGet);
    EXT(26, tgtRpcSvcAdd);
    EXT(27, tgtNameGet);
    EXT(28, brokdNameGet);
    EXT(29, tgtSymTblIdGet);
    EXT(30, tgtRestart);
    EXT(31, brokdKill);
    EXT(32, dornLogWarn);
    EXT(33, dornLogErr);
    EXT(34, dornLogMsg);
    EXT(35, dornLogRaw);
    EXT(37, dornGetEnv);
    EXT(38, dornGetUserName);
    EXT(39, symFindByValue);
    EXT(40, symFindByName);
    EXT(41, symFindByCName);
    EXT(42, symEach);
    EXT(43, symAdd);
    EXT(44, symFindByNameAndType);
    EXT(45, dynlkFvBind);
    EXT(46, dynlkFvTerminate);
    EXT(TGT_EXT_SVC_GROUP_ADD, tsZdbKnownSvcAdd);
    return tgtMgtExtFuncSet(extFuncs);
}

int brokdCoreInit(void) {
    if (coreInitDone)
        return 0;
    if (!(tsSymMutex = semMCreate(0))) {
        dornLogErr("Unable to initialize server symbol lookup library \n");
        return -1;
    }
    if (tgtMgtInit(brokdFullNameGet()) != 0) {
        dornLogErr("Unable to initialize Backend use\n");
        return -1;
    }
    // A file system asked for on the command line that cannot be served
    // ends the start, as a request log does: target code would otherwise
    // find out only when its first open fails, with no word of why.
    if (tsfsVioInit(brokdOpts.tsfsRoot, brokdOpts.tsfsReadWrite) != 0) {
        dornLogErr("Target Server file system root %s not usable: %s\n", brokdOpts.tsfsRoot,
                   strerror(errno));
        return -1;
    }
    coreInitDone = true;
    return 0;
}

int tgtInit(const char *coreFile, int allSyms, int noSyms, const char *objectFormat,
            int consoleMode, const char *display, int symSync) {
    if (tgtInitDone)
        return 0;
    // 1. The core file name.
    const char *given = coreFile;
    bool fromTarget = false;
    if (!given) {
        char *c = nullptr;
        if (tgtCoreParams(&c, nullptr) == 0 && c && *c) {
            given = c;
            fromTarget = true;
        }
    }
    std::string expanded;
    if (given) {
        char name[256], out[256];
        snprintf(name, sizeof name, "%s", given);
        if (!dornExpandVars(name, out, 255)) {
            dornLogErr("Invalid coreFileName : %s\n", given);
            return -1;
        }
        expanded = out;
        if (!expanded.empty() && expanded[0] == '~') {
            size_t slash = expanded.find('/');
            std::string user = expanded.substr(1, slash == std::string::npos ? std::string::npos
                                                                             : slash - 1);
            char home[256];
            if (!dornExpandTilde(user.c_str(), home, 255)) {
                dornLogErr("Unknown user '%s' in corefile name\n", user.c_str());
                errno = EINVAL;
                return -1;
            }
            expanded = std::string(home) + (slash == std::string::npos ? "" : expanded.substr(slash));
        }
        if (fromTarget && !expanded.empty() && expanded[0] != '/') {
            const char *base = dornGetEnv("ZORVAN_BASE");
            if (!base) {
                errno = ZPX_ERR_SVR_ZORVAN_BASE_NOT_SET;
                return -1;
            }
            expanded = std::string(base) + "/" + expanded;
        }
    }
    // 2. / 3.
    const TGT_INFO *info = tgtInfoGet();
    if (!info) {
        dornLogErr("Can't get target info\n");
        return -1;
    }
    if (tgtMemInit(info->hostPoolBase, info->hostPoolSize) != 0) {
        dornLogErr("Unable to initialize tool memory pool\n");
        return -1;
    }
    // A target shared by several servers gives each its own pool; one
    // that has none left to give answers an empty one. Loads and
    // allocations through this server then fail, so say why at once.
    if (info->hostPoolSize == 0)
        dornLogWarn("no target memory pool for this server: the target has none left "
                    "(other target servers hold its pools)\n");
    if (tgtVmInit() != 0) {
        dornLogErr("Unable to initialize virtual memory library\n");
        return -1;
    }
    if (tgtMemLibInit() != 0) {
        dornLogErr("Unable to initialize host based memory manager\n");
        return -1;
    }
    tgtObjFormatSet(objectFormat);
    // 4.
    if (given)
        dornDebug("CoreFileName : %s has been expanded to %s\n", given, expanded.c_str());
    // 5. / 6. The loader library and the core's symbols.
    {
        if (loadLibInit(given ? expanded.c_str() : nullptr, objectFormat) != 0) {
            dornLogErr("Unable to initialize object module loader library\n");
            return -1;
        }
        tgtSymTblIdSet(loadSymTblGet());
        if (given) {
            int fd = open(expanded.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                // the number alone does not tell a user what is wrong
                int e = errno;
                dornLogErr("Couldn't open %s: status = 0x%x (%s)\n", expanded.c_str(), e, strerror(e));
                return -1;
            }
            pathFdBind(fd, expanded.c_str());
            int flags = LOAD_FULLY_LINKED | LOAD_NO_DOWNLOAD |
                        (noSyms ? LOAD_NO_SYMBOLS : allSyms ? LOAD_ALL_SYMBOLS : LOAD_GLOBAL_SYMBOLS);
            MODULE_ID m = loadModule(fd, flags);
            int e = errno;
            pathFdBind(fd, nullptr);
            close(fd);
            if (!m) {
                dornLogErr("loading core symbol table: status = 0x%x\n", e);
                return -1;
            }
        }
    }
    // 7.
    if (tsSvcMgtInit() != 0) {
        int why = errno;
        dornLogErr("Can't initialize Target Agent services manager\n");
        if (why == ZPX_ERR_SVR_ZORVAN_BASE_NOT_SET)
            dornLogErr("ZORVAN_BASE is not set and this brokd lies in no installation: "
                       "set ZORVAN_BASE to the folder that holds host/bin and host/resource.\n");
        return -1;
    }
    // 8.
    if (symSync && tsSymTblSyncInit() != 0)
        dornLogWarn("Unable to start synchronization on target\n");
    // 9. A CPU without a disassembler keeps the server usable; the
    // disassembly procedure then answers that the service is missing.
    if (tsMemDisassembleInit() != 0) {
        if (tgtDisassemblerNameGet()) {
            dornLogErr("Unable to attach the disassembler DLL\n");
            return -1;
        }
    }
    // 10.
    if (consoleMode && tsVioConsoleInit(display, brokdNameGet(), consoleMode) != 0) {
        dornLogErr("Unable to start Virtual I/O console\n");
        return -1;
    }
    tgtInitDone = true;
    return 0;
}

int tsSvcMgtInit(void) {
    if (!tsZdbMutex && !(tsZdbMutex = semMCreate(0))) {
        errno = ENOMEM;
        return -1;
    }
    const char *base = dornGetEnv("ZORVAN_BASE");
    if (!base) {
        errno = ZPX_ERR_SVR_ZORVAN_BASE_NOT_SET;
        return -1;
    }
    svcFile = std::string(base) + "/host/resource/zdb/services";
    memset(serviceGroupInstalled, 0, sizeof serviceGroupInstalled);
    objDir.clear();
    const char *builder = loadCoreBuilderGet();
    if (!tgtInfoGet() || !builder)
        return -1;
    objDir = std::string(base) + "/target/lib/obj" + (tgtCpuNameGet() ? tgtCpuNameGet() : "") +
             builder + "pv/";
    tsSvcMgtInitialized = true;
    return 0;
}

int tsZdbKnownSvcAdd(int number) {
    if (!tsSvcMgtInitialized)
        return -1;
    if (semTake(tsZdbMutex, -1) != 0)
        return -1;
    char name[101];
    char section[16];
    snprintf(section, sizeof section, "%d", number);
    GetPrivateProfileString(section, "serviceGroupName", "unknown", name, sizeof name,
                            svcFile.c_str());
    if (strcmp(name, "unknown") == 0) {
        errno = ZPX_ERR_SVR_SERVICE_NOT_AVAILABLE;   // no such group
        semGive(tsZdbMutex);
        return -1;
    }
    if (!dsaEnable) {
        errno = ZPX_ERR_SVR_NO_SCALABLE_AGENT;
        semGive(tsZdbMutex);
        return -1;
    }
    std::set<std::string> active;
    errno = 0;
    int rc = installGroup(name, active);
    if (rc != 0 && errno == 0)
        errno = ZPX_ERR_SVR_SERVICE_NOT_AVAILABLE;   // refused: bad number, cycle, failed before
    semGive(tsZdbMutex);
    return rc == 0 ? 0 : -1;
}

int tsZdbSvcAdd(const ZPX_ZDB_SERVICE_DESC *) {
    errno = ZPX_ERR_SVR_SERVICE_NOT_AVAILABLE;
    return -1;
}

int tsMemDisassembleInit(void) {
    const char *name = tgtDisassemblerNameGet();
    const char *print = tgtDasmPrintRtnNameGet();
    const char *count = tgtDasmCountRtnNameGet();
    if (!name || !print || !count) {
        errno = ZPX_ERR_DLL_CANT_OPEN_SHARED_FILE;
        return -1;
    }
    std::string printName = print, countName = count;
    DYNLK_FV table[2] = {{printName.c_str(), nullptr}, {countName.c_str(), nullptr}};
    char lib[256];
    snprintf(lib, sizeof lib, "disassembler/%s", name);
    void *handle = nullptr;
    if (dynlkFvBind(lib, table, 2, &handle) != 2) {
        errno = ZPX_ERR_DLL_CANT_OPEN_SHARED_FILE;
        return -1;
    }
    dsmPrintRtn = table[0].func;
    dsmCountRtn = table[1].func;
    return 0;
}

int tsSymTblSyncInit(void) {
    AUTH *auth = authunix_create_default();
    if (!auth)
        return -1;
    const char *reg = dornGetEnv("ZORVAN_REGISTRY");
    if (!tgtInfoGet() || !reg) {
        auth_destroy(auth);
        return -1;
    }
    uint32_t ip = 0;
    if (struct hostent *h = gethostbyname(reg); h && h->h_addrtype == AF_INET && h->h_addr_list[0])
        memcpy(&ip, h->h_addr_list[0], 4);
    else if (inet_addr(reg) != INADDR_NONE)
        ip = inet_addr(reg);
    ip = ntohl(ip);
    std::string name = brokdNameGet();
    if (name.find('@') == std::string::npos)
        name = brokdFullNameGet();
    // The credential's encoded bytes.
    char cred[MAX_AUTH_BYTES];
    XDR x;
    xdrmem_create(&x, cred, sizeof cred, XDR_ENCODE);
    if (!xdr_opaque_auth(&x, &auth->ah_cred)) {
        auth_destroy(auth);
        return -1;
    }
    uint32_t credLen = xdr_getpos(&x);
    xdr_destroy(&x);
    TGT_ADDR_T tName = tgtMemMalloc((uint32_t)name.size() + 1);
    TGT_ADDR_T tCred = tgtMemMalloc(credLen);
    if (!tName || !tCred || tgtMemWrite(name.c_str(), tName, (uint32_t)name.size() + 1) != 0 ||
        tgtMemWrite(cred, tCred, credLen) != 0) {
        if (tName)
            tgtMemFree(tName);
        if (tCred)
            tgtMemFree(tCred);
        auth_destroy(auth);
        return -1;
    }
    tgtSyncInfo.name = tName;
    tgtSyncInfo.cred = tCred;
    const TGT_INFO *info = tgtInfoGet();
    if (info && info->endian == TGT_ENDIAN_LITTLE)
        ip = __builtin_bswap32(ip);
    uint32_t result;
    int rc = tgtCallByCName(0, &result, "syncSymStart", (TGT_ARG_T)tName, (TGT_ARG_T)ip,
                            (TGT_ARG_T)auth->ah_cred.oa_flavor, (TGT_ARG_T)tCred,
                            (TGT_ARG_T)credLen, 0, 0, 0, 0, 0);
    auth_destroy(auth);
    return rc == 0 ? 0 : -1;
}

int tsSymTblSyncLog(const ZPX_MSG_EVENT_DESC *event) {
    if (!event || !event->eventDesc.event)
        return 0;
    const char *line = event->eventDesc.event;
    if (strncmp(line, "SYNC_DONE", 9) != 0)
        return 0;
    std::vector<std::string> w;
    std::string s = line, cur;
    for (size_t i = 0; i <= s.size(); i++) {
        if (i == s.size() || s[i] == ' ') {
            if (!cur.empty())
                w.push_back(cur);
            cur.clear();
        } else {
            cur += s[i];
        }
    }
    while (w.size() < 5)
        w.push_back("");
    const char *place = w[1] == "t" ? "target......." : "target-server";
    const char *status = w[4] == "0" ? "done" : "failed";
    if (w[2] == "OBJ_UNLOADED" || w[2] == "SYM_REMOVED")
        dornLogRaw("    Removed %-20s from %s...%s\n", w[3].c_str(), place, status);
    else
        dornLogRaw("    Added %-22s to %s.....%s\n", w[3].c_str(), place, status);
    return 0;
}

int tsSymTblSyncExit(void) {
    tsEvtPutAll("SYNC_STOP", 0, nullptr);
    if (tgtSyncInfo.name)
        tgtMemFree(tgtSyncInfo.name);
    if (tgtSyncInfo.cred)
        tgtMemFree(tgtSyncInfo.cred);
    tgtSyncInfo = {};
    return 0;
}

} // extern "C"
