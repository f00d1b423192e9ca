// zpxregd start-up, options and the RPC dispatcher.
#include "zpxregd.h"
#include "tsRpc.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <rpc/rpc_com.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int helpRoutine(int, char **, void *);

FLAG_DESC zpxregdFlags[] = {
    {"-directory", "-d", zpxregdDataBaseDirectorySet, nullptr,
     "\t-d[irectory] path\tSpecifies registry database location. The \n"
     "\t\t\t\tdefault location is $ZORVAN_BASE/.zorvan."},
    {"-name", "-n", flagName, &zpxregdName, nullptr},
    {"-rtime", "-rt", flagInt, &rebootWaitTime, nullptr},
    {"-help", "-h", helpRoutine, nullptr, "\t-h[elp]\t\t\tPrint help."},
    {"-use_portmapper", nullptr, flagBool, &pmapUsed,
     "\t-use_portmapper\t\tUse local portmapper to register RPC services."},
    {"-pd", "-pd", flagInt, &zpxregdPingDelay,
     "\t-pd <pingDelay>\t\tSpecifies registry unsucessful ping delay in\n"
     "\t\t\t\tseconds (default = 120)."},
    {"-pn", "-pn", flagInt, &zpxregdNUnsuccessPing,
     "\t-pn <pingNumber>\tSpecifies registry unsucessful ping number\n"
     "\t\t\t\tallowed (default = 5)."},
    {"-Verbose", "-V", flagBool, &zpxregdVerbose, "\t-V[erbose]\t\tTurn on verbose mode."},
    {"-version", "-v", dornVersion, nullptr, "\t-v[ersion]\t\tDisplay version of Celvane."},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};
constexpr int kFlagRows = 9;

void usage()
{
    dornLog(DORN_LOG_USAGE, "\nThis command creates a Celvane Registry.  Use the command\n");
    dornLog(DORN_LOG_USAGE, "    zpxregd [options] &\n");
    dornLog(DORN_LOG_USAGE, "to start a Celvane Registry daemon.\n\n");
    flagHelp(zpxregdFlags, kFlagRows);
}

int helpRoutine(int, char **, void *)
{
    usage();
    exit(0);
}

SVCXPRT *regTransport = nullptr;

void exitRoutine(int status)
{
    if (zpxregdTableReady()) {
        zpxregdLock();
        zpxregdDataBaseSave();
    }
    dornShutdown(status);
}

void sigHook(int, void *) { exitRoutine(0); }

void replyFailed(SVCXPRT *transp) { svcerr_systemerr(transp); }

template <typename T>
bool getArgs(SVCXPRT *transp, ZPX_XDR_RTN rtn, T *args)
{
    memset(args, 0, sizeof *args);
    if (!svc_getargs(transp, reinterpret_cast<xdrproc_t>(rtn), reinterpret_cast<char *>(args))) {
        svcerr_decode(transp);
        return false;
    }
    return true;
}

template <typename T>
void freeArgs(SVCXPRT *transp, ZPX_XDR_RTN rtn, T *args)
{
    if (!svc_freeargs(transp, reinterpret_cast<xdrproc_t>(rtn), reinterpret_cast<char *>(args)))
        dornLogErr("zpxregd: error freeing args\n");
}

template <typename T>
void reply(SVCXPRT *transp, ZPX_XDR_RTN rtn, T *res)
{
    if (!svc_sendreply(transp, reinterpret_cast<xdrproc_t>(rtn), reinterpret_cast<char *>(res)))
        replyFailed(transp);
}

bool_t xdrNone(XDR *, void *) { return TRUE; }

const char *paramName(const ZPX_MSG_PARAM &p)
{
    return p.param.valueType == V_PCHAR ? p.param.value.v_pchar : nullptr;
}

void svrDescFill(ZPX_MSG_SVR_DESC *out, const REG_DESC *d)
{
    memset(out, 0, sizeof *out);
    if (d == nullptr) {
        out->zpxCore.errCode = zpxregdErr;
        return;
    }
    out->dornName = d->name;
    out->dornType = d->type;
    out->dornKey = d->key;
}

void regRpcDispatch(struct svc_req *rq, SVCXPRT *transp)
{
    dornLogHeaderSet();
    zpxregdLock();
    zpxregdErr = 0;
    zpxregdCallerUid = rq->rq_cred.oa_flavor == AUTH_UNIX
                           ? int(static_cast<struct authunix_parms *>(rq->rq_clntcred)->aup_uid)
                           : -1;
    switch (rq->rq_proc) {
    case NULLPROC:
        if (!svc_sendreply(transp, reinterpret_cast<xdrproc_t>(xdrNone), nullptr))
            dornLogErr("zpxregd: couldn't reply to RPC call\n");
        break;
    case ZPX_REGISTER: {
        ZPX_MSG_SVR_DESC in, out;
        if (!getArgs(transp, reinterpret_cast<ZPX_XDR_RTN>(xdr_ZPX_MSG_SVR_DESC), &in))
            break;
        svrDescFill(&out, zpxregdRegister(in.dornName, in.dornType, in.dornKey));
        reply(transp, reinterpret_cast<ZPX_XDR_RTN>(xdr_ZPX_MSG_SVR_DESC), &out);
        freeArgs(transp, reinterpret_cast<ZPX_XDR_RTN>(xdr_ZPX_MSG_SVR_DESC), &in);
        break;
    }
    case ZPX_UNREGISTER: {
        ZPX_MSG_PARAM in;
        ZPX_MSG_RESULT out{};
        if (!getArgs(transp, reinterpret_cast<ZPX_XDR_RTN>(xdr_ZPX_MSG_PARAM), &in))
            break;
        out.val.valueType = V_UINT32;
        out.val.value.v_uint32 = 0xffffffffu;
        // only its registrant (or root) takes a live entry away
        if (paramName(in) && !zpxregdMayUnregister(paramName(in), zpxregdCallerUid))
            dornLogWarn("Unregistering %s refused to uid %d\n", paramName(in), zpxregdCallerUid);
        else if (zpxregdUnregister(paramName(in)) == 0)
            out.val.value.v_uint32 = 0;
        reply(transp, reinterpret_cast<ZPX_XDR_RTN>(xdr_ZPX_MSG_RESULT), &out);
        freeArgs(transp, reinterpret_cast<ZPX_XDR_RTN>(xdr_ZPX_MSG_PARAM), &in);
        break;
    }
    case ZPX_INFO_GET: {
        ZPX_MSG_PARAM in;
        ZPX_MSG_SVR_DESC out;
        if (!getArgs(transp, reinterpret_cast<ZPX_XDR_RTN>(xdr_ZPX_MSG_PARAM), &in))
            break;
        svrDescFill(&out, zpxregdInfo(paramName(in)));
        reply(transp, reinterpret_cast<ZPX_XDR_RTN>(xdr_ZPX_MSG_SVR_DESC), &out);
        freeArgs(transp, reinterpret_cast<ZPX_XDR_RTN>(xdr_ZPX_MSG_PARAM), &in);
        break;
    }
    case ZPX_INFO_Q_GET: {
        ZPX_MSG_ZPXREGD_PATTERN in;
        ZPX_MSG_SVR_DESC_Q out{};
        if (!getArgs(transp, reinterpret_cast<ZPX_XDR_RTN>(xdr_ZPX_MSG_ZPXREGD_PATTERN), &in))
            break;
        REG_DESC *list = zpxregdInfoQ(in.namePattern, in.typePattern, in.keyPattern);
        if (list == nullptr) {
            out.zpxCore.errCode = zpxregdErr;
        } else {
            // the first node inside the reply, the others chained from it;
            // the strings stay the table's
            ZPX_SVR_DESC **tail = &out.svrDesc.next;
            out.svrDesc = {list->name, list->type, list->key, nullptr};
            for (REG_DESC *d = list->next; d; d = d->next) {
                ZPX_SVR_DESC *n = static_cast<ZPX_SVR_DESC *>(malloc(sizeof *n));
                if (n == nullptr) {
                    out.zpxCore.errCode = ZPX_ERR_SVR_NOT_ENOUGH_MEMORY;
                    break;
                }
                *n = {d->name, d->type, d->key, nullptr};
                *tail = n;
                tail = &n->next;
            }
        }
        reply(transp, reinterpret_cast<ZPX_XDR_RTN>(xdr_ZPX_MSG_SVR_DESC_Q), &out);
        for (ZPX_SVR_DESC *n = out.svrDesc.next; n;) {
            ZPX_SVR_DESC *next = n->next;
            free(n);
            n = next;
        }
        zpxregdInfoQFree(list);
        freeArgs(transp, reinterpret_cast<ZPX_XDR_RTN>(xdr_ZPX_MSG_ZPXREGD_PATTERN), &in);
        break;
    }
    default:
        dornLogErr("Unknown registry request (%d).\n", int(rq->rq_proc));
        svcerr_noproc(transp);
        break;
    }
    zpxregdUnlock();
}

char *regRpcSvcKey(int usePortmapper)
{
    const char *reg = getenv("ZORVAN_REGISTRY");
    char host[257] = "";
    gethostname(host, sizeof host - 1);
    if (reg && *reg) {
        struct hostent *he = gethostbyname(reg);
        if (he == nullptr || (strcmp(he->h_name, host) != 0 && strcmp(he->h_name, "localhost") != 0 &&
                              strcmp(reg, "127.0.0.1") != 0))
            dornLogWarn("ZORVAN_REGISTRY (%s) is not set to this host (%s).\n", reg, host);
    }
    SVCXPRT *xprt = nullptr;
    if (usePortmapper) {
        pmap_unset(ZPXREGD_PROG, ZPXREGD_VERS);
    } else {
        // the fixed port: one listener on every local address
        int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
        int one = 1;
        struct sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(zpxRegistryPort()));
        if (s < 0 || setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
            bind(s, reinterpret_cast<struct sockaddr *>(&a), sizeof a) != 0 || listen(s, SOMAXCONN) != 0 ||
            (xprt = svc_vc_create(s, 0, 0)) == nullptr) {
            if (s >= 0)
                close(s);
            dornLogErr("Unable to register zpxregd with portmap service.\n");
            exitRoutine(-1);
        }
        xprt->xp_port = uint16_t(zpxRegistryPort());
    }
    char *key = zpxRpcKey(ZPXREGD_PROG, ZPXREGD_VERS, IPPROTO_TCP, regRpcDispatch, usePortmapper, &xprt);
    if (key == nullptr || dornSvcKeySet(key) == nullptr) {
        if (xprt)
            svc_destroy(xprt);
        free(key);
        dornLogErr("Unable to register zpxregd with portmap service.\n");
        exitRoutine(-1);
    }
    regTransport = xprt;
    // Every connection is served on a thread of its own (requests take the
    // registry's lock): a peer that sends half a record, of any size, or a
    // query that waits for a silent target server holds up nobody else.
    tgtRpcDispatchSet(regRpcDispatch);
    tgtRpcListenerSetup(xprt);
    const char *stored = dornSvcKeyGet();
    free(key);
    return const_cast<char *>(stored);
}

}  // namespace

int main(int argc, char **argv)
{
    if (flagParse(zpxregdFlags, kFlagRows, &argc, argv) != OK)
        exit(-1);
    if (argc > 1) {
        for (int i = 1; i < argc; i++)
            dornLogErr("Option %s unknown.\n", argv[i]);
        dornLogRaw("\n");
        usage();
        exit(-1);
    }
    char host[257] = "";
    gethostname(host, 256);
    host[256] = '\0';
    char fullName[600];
    snprintf(fullName, sizeof fullName, "%s@%s", zpxregdName, host);

    dornInit(argv, fullName, rebootWaitTime, zpxregdVerbose);
    dornLogHeaderSet();
    isInitializing = 1;
    dornLogMsg("Celvane Registry initializing ... ");

    if (zpxregdDataBaseInit(host) != 0) {
        dornLogRaw("failed.\n");
        dornLogErr("Cannot access Registry DataBase directory \"%s\"\n", zpxregdDBDirectory);
        exit(-1);
    }
    HZPX h = nullptr;
    if (zpxInitialize(&h) != 0) {
        dornLogRaw("failed.\n");
        dornLogErr("Can not initialize ZPX API\n");
        exit(-1);
    }
    if (zpxProbe(nullptr)) {
        dornLogRaw("failed.\n");
        const char *reg = getenv("ZORVAN_REGISTRY");
        dornLogErr("Celvane Registry daemon already running on host %s\n", reg ? reg : "localhost");
        zpxTerminate(h);
        exit(-1);
    }
    char *key = regRpcSvcKey(pmapUsed);
    zpxregdCallerUid = int(getuid());   // the daemon's own entry is the daemon's
    int initRc = zpxregdInit(fullName, "registry", key);
    zpxregdCallerUid = -1;   // entries restored from the file have no known registrant
    if (initRc != 0) {
        dornLogRaw("failed.\n");
        dornLogErr("Can not initialize %s registry deamon\n", fullName);
        zpxTerminate(h);
        exit(-1);
    }
    dornLogRaw("succeeded.\n");
    if (zpxregdDataBaseRestore() != 0) {
        zpxTerminate(h);
        exitRoutine(-1);
    }
    dornLogMsg("Celvane Registry Server Installing ... ");
    zpxTerminate(h);
    dornSigHookAdd(sigHook, nullptr);
    isInitializing = 0;
    dornLogRaw("succeeded.\n");

    svc_run();
    dornLogErr("Service run returned!\n");
    exitRoutine(0);
}
