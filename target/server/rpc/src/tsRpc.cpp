// The target server's tool-exchange service engine (see tsRpc.h).
#include "tsRpc.h"

#include <string>

#include "dorn.h"
#include "zpxapi.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <mutex>
#include <pthread.h>
#include <pwd.h>
#include <thread>

extern "C" {
int brokdUser = -1;
int brokdVisitor = -1;
int brokdLockedUser = -1;
time_t brokdStart = 0;
time_t brokdAccess = 0;
}

namespace {

TS_RPC_HOOKS hooks{};
TGT_RPC_SVC *tgtRpcZpxServices[TGT_RPC_SVC_MAX + 1];
SVCXPRT *tgtRpcRendezvous = nullptr;

// The optional user-service library.
typedef void (*USR_SVC_INSTALL)(TGT_RPC_SVC_ADD_RTN);
DYNLK_FV svcDllFv[] = {{"zpxUserSvcInstall", nullptr}};
void *dlSvcHandle = nullptr;

volatile int ownKill = 0, ownRestart = 0;

// The server lock: each lock taken gets a generation number, and a timed
// lock ends only the lock it set, never one taken after it.
std::mutex lockMutex;
unsigned long lockGeneration = 0;

// Request and reply areas: big enough for every record of the protocol
// (checked where the procedure table is defined) and for user procedures'.
struct alignas(16) MsgArea {
    unsigned char bytes[ZPX_MSG_AREA_SIZE];
};

static_assert(sizeof(MsgArea) >= sizeof(ZPX_MSG_TS_INFO) &&
                  sizeof(MsgArea) >= sizeof(ZPX_MSG_CONTEXT_DESC) &&
                  sizeof(MsgArea) >= sizeof(ZPX_MSG_FILE_LOAD_DESC),
              "the request and reply areas must hold the largest records");

bool_t xdrNone(XDR *, void *) { return TRUE; }

// Who is being served on this thread: the connection (a number of its
// own, never reused), its peer and the user of the call in progress.
std::atomic<uint32_t> lastConnId{0};
thread_local uint32_t curConnId = 0;
thread_local SVCXPRT *curTransport = nullptr;
thread_local int curUid = -1;
// The error lines logged while the connection's last failed call was served.
thread_local std::string lastErrText;
// A reason a handler gives for its failure in place of what it logged.
thread_local std::string givenErrText;
thread_local bool errTextGiven = false;

// What serves the calls of every connection.
void (*connDispatch)(struct svc_req *, SVCXPRT *) = tgtRpcSvcDispatch;

int killed() { return hooks.killGet ? hooks.killGet() : ownKill; }
int restarting() { return hooks.restartGet ? hooks.restartGet() : ownRestart; }

void killSet()
{
    if (hooks.killSet)
        hooks.killSet(1);
    else
        ownKill = 1;
}

const char *userName(int uid, char *buf, size_t size)
{
    struct passwd pw, *res = nullptr;
    char tmp[1024];
    if (getpwuid_r(uid_t(uid), &pw, tmp, sizeof tmp, &res) != 0 || res == nullptr)
        return nullptr;
    snprintf(buf, size, "%s", pw.pw_name);
    return buf;
}

// Requests and replies of megabytes (memory reads and writes) come from
// malloc's arenas, so that a burst of large reads reuses the same memory:
// a block mapped apart for every record costs the zeroing and the page
// faults of fresh memory on each read, which made large reads several times
// slower. What the arenas keep is given back once the server has been idle
// for kIdleTrimMs (tgtRpcIdleTrim, from the server's timer), so a burst of
// large reads, or tools killed in the middle of them, do not keep the
// server's resident size near the burst's for good. Blocks above the largest
// record a read answers still get mappings of their own.
constexpr int kOwnMappingBytes = 32 << 20;
constexpr long kIdleTrimMs = 1000;
std::atomic<int> callsInFlight{0};
std::atomic<unsigned long> callsDone{0};
std::atomic<long> lastCallEndMs{0};
unsigned long callsAtLastTrim = 0;   // the trimming thread's own

long monotonicMs()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return long(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Memory was given back to the arenas (a call ended, or a connection went
// with its stream buffers): the idle trim is due again a while after it.
void memoryFreed()
{
    lastCallEndMs = monotonicMs();
    callsDone++;
}

// Counts a call in flight for the idle trim.
struct CallInFlight {
    CallInFlight() { callsInFlight++; }
    ~CallInFlight()
    {
        memoryFreed();
        callsInFlight--;
    }
};

void reply(SVCXPRT *transport, ZPX_XDR_RTN out, void *record)
{
    if (!svc_sendreply(transport, reinterpret_cast<xdrproc_t>(out), static_cast<char *>(record)))
        dornLogWarn("Couldn't reply to RPC call\n");
}

}  // namespace

extern "C" {

void tgtRpcHooksSet(const TS_RPC_HOOKS *h) { hooks = h ? *h : TS_RPC_HOOKS{}; }
void tgtRpcKillSet(int on) { ownKill = on; }
void tgtRpcRestartSet(int on) { ownRestart = on; }
SVCXPRT *tgtRpcRendezvousXprt(void) { return tgtRpcRendezvous; }

int tgtRpcSvcAdd(uint32_t number, TGT_RPC_HANDLER handler, ZPX_XDR_RTN xdrIn, ZPX_XDR_RTN xdrOut,
                 void *spare)
{
    if (number > TGT_RPC_SVC_MAX) {
        dornLogErr("ZPX service table overflow.\n");
        errnoSet(ZPX_ERR_SVR_CANT_ADD_ZPX_SERVICE);
        return -1;
    }
    if (handler == nullptr || xdrIn == nullptr || xdrOut == nullptr) {
        errnoSet(ZPX_ERR_SVR_CANT_ADD_ZPX_SERVICE);
        return -1;
    }
    TGT_RPC_SVC *s = static_cast<TGT_RPC_SVC *>(malloc(sizeof *s));
    if (s == nullptr) {
        errnoSet(ZPX_ERR_SVR_NOT_ENOUGH_MEMORY);
        return -1;
    }
    *s = {number, handler, xdrIn, xdrOut, spare};
    free(tgtRpcZpxServices[number]);
    tgtRpcZpxServices[number] = s;
    return 0;
}

TGT_RPC_SVC *tgtRpcSvcGet(uint32_t number)
{
    return number > TGT_RPC_SVC_MAX ? nullptr : tgtRpcZpxServices[number];
}

char *tgtRpcSvcKey(int pmapUsed)
{
    SVCXPRT *transport = nullptr;
    char *key = zpxRpcKey(0, 1, 6, tgtRpcSvcDispatch, pmapUsed, &transport);
    if (key == nullptr) {
        dornLogErr("Unable to register target RPC server\n");
        return nullptr;
    }
    tgtRpcRendezvous = transport;
    for (auto &slot : tgtRpcZpxServices) {
        free(slot);
        slot = nullptr;
    }
    if (hooks.svcInstall)
        hooks.svcInstall(tgtRpcSvcAdd);
    if (dynlkFvBind("zpxUsrSvc", svcDllFv, 1, &dlSvcHandle) == 1 && svcDllFv[0].func)
        reinterpret_cast<USR_SVC_INSTALL>(svcDllFv[0].func)(tgtRpcSvcAdd);
    return key;
}

void tgtRpcSvcRun(int lock)
{
    mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
    mallopt(M_TRIM_THRESHOLD, 2 * kOwnMappingBytes);   // no trim on every free: tgtRpcIdleTrim
    // One arena for every connection thread: the idle trim can give back
    // only what the main arena holds (a thread arena's top stays).
    mallopt(M_ARENA_MAX, 1);
    brokdStart = time(nullptr);
    brokdAccess = brokdStart;
    brokdUser = int(dornGetUid());
    if (lock)
        brokdLockedUser = brokdUser;
    dornRestartAllowedSet(1);
    tgtRpcListenerSetup(tgtRpcRendezvous);
    tgtRpcClientsServe(tgtRpcRendezvous);
}

void tgtRpcClientsServe(SVCXPRT *transport)
{
    bool connection = transport != tgtRpcRendezvous;
    if (connection) {
        curConnId = ++lastConnId;
        curTransport = transport;
        lastErrText.clear();   // the thread may have served another connection
        curUid = -1;
    }
    // credential, verifier and the decoded credential
    alignas(16) char credArea[2 * MAX_AUTH_BYTES + 1024];
    struct rpc_msg msg;
    struct svc_req r;
    enum xprt_stat stat;
    do {
        memset(&msg, 0, sizeof msg);
        memset(&r, 0, sizeof r);
        msg.rm_call.cb_cred.oa_base = credArea;
        msg.rm_call.cb_verf.oa_base = credArea + MAX_AUTH_BYTES;
        r.rq_clntcred = credArea + 2 * MAX_AUTH_BYTES;
        if (SVC_RECV(transport, &msg)) {
            r.rq_xprt = transport;
            r.rq_prog = msg.rm_call.cb_prog;
            r.rq_vers = msg.rm_call.cb_vers;
            r.rq_proc = msg.rm_call.cb_proc;
            r.rq_cred = msg.rm_call.cb_cred;
            enum auth_stat why = _authenticate(&r, &msg);
            if (why != AUTH_OK)
                svcerr_auth(transport, why);
            else
                connDispatch(&r, transport);
        }
        stat = SVC_STAT(transport);
    } while (stat != XPRT_DIED);
    SVC_DESTROY(transport);
    if (connection) {
        // what the connection's tools held goes with it
        if (hooks.connClosed)
            hooks.connClosed(curConnId);
        curTransport = nullptr;
        curConnId = 0;
        // a connection that ends after the trim that followed its last call
        // (a tool gone in the middle of a large reply) frees its buffers now
        memoryFreed();
    }
}

uint32_t tgtRpcConnIdGet(void) { return curConnId; }

const char *tgtRpcErrTextGet(void) { return lastErrText.c_str(); }

void tgtRpcErrTextSet(const char *text)
{
    givenErrText = text != nullptr ? text : "";
    errTextGiven = true;
}

void tgtRpcDispatchSet(void (*dispatch)(struct svc_req *, SVCXPRT *))
{
    connDispatch = dispatch ? dispatch : tgtRpcSvcDispatch;
}

int tgtRpcCallerUidGet(void) { return curUid; }

int tgtRpcCallerIsLocal(void)
{
    if (curTransport == nullptr)
        return 0;
    struct sockaddr_storage local;
    socklen_t len = sizeof local;
    if (getsockname(curTransport->xp_fd, reinterpret_cast<struct sockaddr *>(&local), &len) != 0)
        return 0;
    uint32_t peer = tgtRpcCallerAddrGet();
    if (local.ss_family == AF_INET)
        return ntohl(reinterpret_cast<struct sockaddr_in *>(&local)->sin_addr.s_addr) == peer;
    return 0;
}

uint32_t tgtRpcCallerAddrGet(void)
{
    if (curTransport == nullptr)
        return 0;
    const struct sockaddr *sa = reinterpret_cast<const struct sockaddr *>(&curTransport->xp_raddr);
    if (sa->sa_family == AF_INET)
        return ntohl(reinterpret_cast<const struct sockaddr_in *>(sa)->sin_addr.s_addr);
    if (sa->sa_family == AF_INET6) {
        const struct in6_addr &a = reinterpret_cast<const struct sockaddr_in6 *>(sa)->sin6_addr;
        if (IN6_IS_ADDR_V4MAPPED(&a)) {
            uint32_t v;
            memcpy(&v, &a.s6_addr[12], 4);
            return ntohl(v);
        }
        if (IN6_IS_ADDR_LOOPBACK(&a))
            return INADDR_LOOPBACK;
    }
    return 0xffffffffu;   // an address no IPv4 destination can equal
}

int tgtRpcSvcAuthenticate(struct svc_req *rq, SVCXPRT *transport)
{
    if (rq->rq_cred.oa_flavor != AUTH_UNIX) {
        dornLogWarn("Authorization not AUTH_UNIX\n");
        svcerr_weakauth(transport);
        return -1;
    }
    const struct authunix_parms *cred = static_cast<const struct authunix_parms *>(rq->rq_clntcred);
    int uid = int(cred->aup_uid);
    curUid = uid;
    char name[256];
    switch (rq->rq_proc) {
    case ZPX_TOOL_ATTACH:
    case ZPX_TOOL_DETACH:
    case ZPX_TS_INFO_GET:
        brokdVisitor = uid;
        return 0;
    default:
        break;
    }
    if (uid != 0) {
        int holder = brokdLockedUser;
        if (holder != -1) {
            if (uid != holder) {
                if (userName(holder, name, sizeof name))
                    dornLogWarn("Target Server locked by %s\n", name);
                else
                    dornLogWarn("Target Server locked by unknown user (uid = %d)\n", holder);
                return 1;
            }
        } else if (!dornUserIsAuthorized(uid_t(uid))) {
            if (userName(uid, name, sizeof name))
                dornLogWarn("Target Server access attempt by %s\n", name);
            else
                dornLogWarn("Target Server access attempt by unknown user (uid = %d)\n", uid);
            return 1;
        }
    }
    brokdUser = uid;
    brokdAccess = time(nullptr);
    return 0;
}

int tgtRpcAttachCheck(struct svc_req *rq, SVCXPRT *)
{
    if (hooks.attachedGet == nullptr || hooks.attachedGet())
        return 0;
    switch (rq->rq_proc) {
    case ZPX_TOOL_ATTACH:
    case ZPX_TOOL_DETACH:
    case ZPX_TS_INFO_GET:
    case ZPX_TARGET_ATTACH:
    case ZPX_ERR_TEXT_GET:
    case ZPX_OBJ_KILL:
        return 0;
    case ZPX_EVENT_GET:
    case ZPX_REGISTER_FOR_EVENT:
    case ZPX_UNREGISTER_FOR_EVENT:
    case ZPX_EVENT_LIST_GET:
        // the queues are the server's own: a tool that polls them hears
        // that the link broke, and that it works again
        return hooks.linkLostGet != nullptr && hooks.linkLostGet() ? 0 : -1;
    default:
        return -1;
    }
}

int tgtRpcFreeResult(uint32_t number, ZPX_XDR_RTN xdrOut, void *reply)
{
    // Everything a reply points to is its handler's own allocation, so the
    // reply's routine releases it as it would a decoded record, whatever the
    // procedure (those added at run time too).
    (void)number;
    if (xdrOut == nullptr || reply == nullptr)
        return 0;
    xdr_free(reinterpret_cast<xdrproc_t>(xdrOut), static_cast<char *>(reply));
    return 1;
}

void tgtRpcSvcDispatch(struct svc_req *rq, SVCXPRT *transport)
{
    if (restarting() || killed())
        _endthread();
    dornLogHeaderSet();
    uint32_t number = uint32_t(rq->rq_proc);
    if (number == NULLPROC) {
        if (!svc_sendreply(transport, reinterpret_cast<xdrproc_t>(xdrNone), nullptr))
            dornLogWarn("Couldn't reply to RPC call\n");
        return;
    }
    CallInFlight counted;
    MsgArea request{}, replyArea{};
    TGT_RPC_SVC *svc = tgtRpcSvcGet(number);
    if (svc == nullptr) {
        dornLogWarn("Invalid RPC request (%d)\n", int(number));
        svcerr_noproc(transport);
        return;
    }
    int auth = tgtRpcSvcAuthenticate(rq, transport);
    if (auth == -1)
        return;
    uint32_t refusal = 0;
    if (auth == 1)
        refusal = ZPX_ERR_SVR_ACCESS_DENIED;
    else if (tgtRpcAttachCheck(rq, transport) != 0)
        refusal = ZPX_ERR_SVR_TARGET_NOT_ATTACHED;
    if (refusal) {
        reinterpret_cast<ZPX_CORE *>(replyArea.bytes)->errCode = refusal;
        reply(transport, svc->xdrOut, replyArea.bytes);
        return;
    }
    unsigned long thread = static_cast<unsigned long>(pthread_self());
    if (!svc_getargs(transport, reinterpret_cast<xdrproc_t>(svc->xdrIn),
                     reinterpret_cast<char *>(request.bytes))) {
        // what the decoder allocated before it gave up goes too
        svc_freeargs(transport, reinterpret_cast<xdrproc_t>(svc->xdrIn),
                     reinterpret_cast<char *>(request.bytes));
        svcerr_decode(transport);
        return;
    }
    if (hooks.log)
        hooks.log(number, request.bytes, 1, 0, thread);
    dornErrTextClear();
    errTextGiven = false;
    void *result = svc->handler(request.bytes, replyArea.bytes);
    if (result == nullptr)
        result = replyArea.bytes;
    uint32_t err = static_cast<ZPX_CORE *>(result)->errCode;
    if (err != 0) {
        // what the server said about it, for the tool to ask for
        lastErrText = errTextGiven ? givenErrText : std::string(dornErrTextGet());
        while (!lastErrText.empty() && (lastErrText.back() == '\n' || lastErrText.back() == ' '))
            lastErrText.pop_back();
    }
    if (hooks.log)
        hooks.log(number, result, 0, err, thread);
    if (err == ZPX_ERR_AGENT_CONNECTION_BUSY)
        killSet();
    reply(transport, svc->xdrOut, result);
    if (!tgtRpcFreeResult(number, svc->xdrOut, result))
        dornLogWarn("Cannot free RPC output parameter\n");
    if (!svc_freeargs(transport, reinterpret_cast<xdrproc_t>(svc->xdrIn),
                      reinterpret_cast<char *>(request.bytes)))
        dornLogWarn("Cannot free RPC input parameter\n");
    if (killed()) {
        dornLogWarn("Target Server exiting\n");
        if (hooks.shutdown)
            hooks.shutdown();
        dornShutdown(0);
    }
    if (restarting()) {
        dornLogWarn("Target Server restarting\n");
        dornRestart();
        dornLogErr("Cannot restart Target Server\n");
    }
    if (hooks.eventPoll)
        hooks.eventPoll();
}

int tgtRpcIdleTrim(void)
{
    unsigned long done = callsDone;
    if (callsInFlight > 0 || done == callsAtLastTrim || monotonicMs() - lastCallEndMs < kIdleTrimMs)
        return 0;
    callsAtLastTrim = done;
    malloc_trim(0);
    return 1;
}

int tgtRpcSvcLock(int seconds)
{
    unsigned long gen;
    {
        std::lock_guard<std::mutex> g(lockMutex);
        // the user of this very request, not the last one any thread saw
        brokdLockedUser = curUid != -1 ? curUid : brokdUser;
        gen = ++lockGeneration;
    }
    if (seconds > 0) {
        std::thread([seconds, gen] {
            std::this_thread::sleep_for(std::chrono::seconds(seconds));
            std::lock_guard<std::mutex> g(lockMutex);
            if (lockGeneration == gen)   // still the lock this request set
                brokdLockedUser = -1;
        }).detach();
    }
    return 0;
}

int tgtRpcSvcUnlock(void)
{
    std::lock_guard<std::mutex> g(lockMutex);
    ++lockGeneration;
    brokdLockedUser = -1;
    return 0;
}

}  // extern "C"
