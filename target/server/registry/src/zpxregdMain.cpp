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
#include <string>
#include <unistd.h>
#include <vector>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <ctime>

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
    {"-maxEntries", "-me", flagInt, &zpxregdMaxEntries,
     "\t-me <entries>\t\tSpecifies how many entries the registry holds\n"
     "\t\t\t\tat most (default = 4096)."},
    {"-drain", "-dr", flagInt, &zpxregdDrainSeconds,
     "\t-dr <seconds>\t\tSpecifies how long a peer may take to read a\n"
     "\t\t\t\treply before it is dropped (default = 10)."},
    {"-peerOutput", "-po", flagInt, &zpxregdPeerOutput,
     "\t-po <bytes>\t\tSpecifies how much of a reply the system keeps\n"
     "\t\t\t\tunread for one peer (default = 262144)."},
    {"-maxHeld", "-mh", flagInt, &zpxregdMaxHeld,
     "\t-mh <bytes>\t\tSpecifies how much the registry holds for unread\n"
     "\t\t\t\tlistings before the slowest peers are dropped\n"
     "\t\t\t\t(default = 33554432)."},
    {"-Verbose", "-V", flagBool, &zpxregdVerbose, "\t-V[erbose]\t\tTurn on verbose mode."},
    {"-version", "-v", dornVersion, nullptr, "\t-v[ersion]\t\tDisplay version of Celvane."},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};
constexpr int kFlagRows = 13;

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
    // Asked for, the help is the run's only work: lost, the run failed.
    exit(dornStdoutCheck());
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

// A reply's entries copied out of the table while its lock is held: the
// reply is sent after the lock is let go, so that a peer that does not read
// holds up nobody but itself, while the table may change meanwhile.
struct ReplyEntries {
    std::vector<std::string> text;   // name, type, key of each entry in turn
    uint32_t err = 0;

    void take(const REG_DESC *list)
    {
        if (list == nullptr)
            err = zpxregdErr;
        for (const REG_DESC *d = list; d; d = d->next) {
            text.emplace_back(d->name);
            text.emplace_back(d->type);
            text.emplace_back(d->key);
        }
    }
    size_t count() const { return text.size() / 3; }
    char *field(size_t entry, int i) { return &text[entry * 3 + size_t(i)][0]; }
};

void svrDescFill(ZPX_MSG_SVR_DESC *out, ReplyEntries &r)
{
    memset(out, 0, sizeof *out);
    if (r.count() == 0) {
        out->zpxCore.errCode = r.err;
        return;
    }
    out->dornName = r.field(0, 0);
    out->dornType = r.field(0, 1);
    out->dornKey = r.field(0, 2);
}

// Listings on their way out. A peer that does not read holds what the
// kernel keeps for its socket (its send buffer, fixed at -peerOutput bytes
// instead of growing to megabytes), the registry's record buffer and its
// reply's nodes and snapshot (shared with every query of the same table).
// Past -maxHeld bytes in all (each snapshot counted once) the peers whose
// replies have waited longest are dropped first, until the rest fit.
struct Outgoing {
    int fd;
    long long since;
    std::shared_ptr<const RegSnapshot> snap;
    size_t own;
};
std::mutex outgoingMutex;
std::map<uint64_t, Outgoing> outgoing;
uint64_t outgoingSeq = 0;

long long monoMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

size_t heldBytes()
{
    std::set<const RegSnapshot *> seen;
    size_t n = 0;
    for (auto &o : outgoing) {
        n += o.second.own;
        if (o.second.snap && seen.insert(o.second.snap.get()).second)
            n += o.second.snap->bytes;
    }
    return n;
}

class OutgoingReply {
public:
    OutgoingReply(int fd, std::shared_ptr<const RegSnapshot> snap, size_t own)
    {
        int sndbuf = zpxregdPeerOutput;
        (void)setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sndbuf, sizeof sndbuf);
        std::lock_guard<std::mutex> g(outgoingMutex);
        id_ = ++outgoingSeq;
        outgoing[id_] = {fd, monoMs(), std::move(snap), own};
        for (size_t held; (held = heldBytes()) > size_t(zpxregdMaxHeld);) {
            auto oldest = outgoing.end();
            for (auto i = outgoing.begin(); i != outgoing.end(); ++i)
                if (i->first != id_ && (oldest == outgoing.end() || i->second.since < oldest->second.since))
                    oldest = i;
            if (oldest == outgoing.end())
                break;
            dornLogWarn("A peer slow to read its listing was dropped: %zu bytes held for unread replies, "
                        "%d at most (-maxHeld)\n", held, zpxregdMaxHeld);
            // its thread, waiting to send, sees the connection end
            shutdown(oldest->second.fd, SHUT_RDWR);
            outgoing.erase(oldest);
        }
    }
    ~OutgoingReply()
    {
        std::lock_guard<std::mutex> g(outgoingMutex);
        outgoing.erase(id_);
    }

private:
    uint64_t id_;
};

// The registry's requests: the arguments are decoded and the reply sent
// without the lock; only the table operation and the copy of its result
// hold it.
void regRpcDispatch(struct svc_req *rq, SVCXPRT *transp)
{
    dornLogHeaderSet();
    int uid = rq->rq_cred.oa_flavor == AUTH_UNIX
                  ? int(static_cast<struct authunix_parms *>(rq->rq_clntcred)->aup_uid)
                  : -1;
    // runs op on the table under its lock, as the request's user
    auto locked = [uid](auto op) {
        zpxregdLock();
        zpxregdErr = 0;
        zpxregdCallerUid = uid;
        op();
        zpxregdUnlock();
    };
    switch (rq->rq_proc) {
    case NULLPROC:
        if (!svc_sendreply(transp, reinterpret_cast<xdrproc_t>(xdrNone), nullptr))
            dornLogErr("zpxregd: couldn't reply to RPC call\n");
        break;
    case ZPX_REGISTER: {
        ZPX_MSG_SVR_DESC in, out;
        if (!getArgs(transp, reinterpret_cast<ZPX_XDR_RTN>(xdr_ZPX_MSG_SVR_DESC), &in))
            break;
        ReplyEntries r;
        locked([&] { r.take(zpxregdRegister(in.dornName, in.dornType, in.dornKey)); });
        svrDescFill(&out, r);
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
        locked([&] {
            // only its registrant (or root) takes a live entry away
            if (paramName(in) && !zpxregdMayUnregister(paramName(in), zpxregdCallerUid))
                dornLogWarn("Unregistering %s refused to uid %d\n", paramName(in), zpxregdCallerUid);
            else if (zpxregdUnregister(paramName(in)) == 0)
                out.val.value.v_uint32 = 0;
        });
        reply(transp, reinterpret_cast<ZPX_XDR_RTN>(xdr_ZPX_MSG_RESULT), &out);
        freeArgs(transp, reinterpret_cast<ZPX_XDR_RTN>(xdr_ZPX_MSG_PARAM), &in);
        break;
    }
    case ZPX_INFO_GET: {
        ZPX_MSG_PARAM in;
        ZPX_MSG_SVR_DESC out;
        if (!getArgs(transp, reinterpret_cast<ZPX_XDR_RTN>(xdr_ZPX_MSG_PARAM), &in))
            break;
        ReplyEntries r;
        locked([&] { r.take(zpxregdInfo(paramName(in))); });
        svrDescFill(&out, r);
        reply(transp, reinterpret_cast<ZPX_XDR_RTN>(xdr_ZPX_MSG_SVR_DESC), &out);
        freeArgs(transp, reinterpret_cast<ZPX_XDR_RTN>(xdr_ZPX_MSG_PARAM), &in);
        break;
    }
    case ZPX_INFO_Q_GET: {
        ZPX_MSG_ZPXREGD_PATTERN in;
        ZPX_MSG_SVR_DESC_Q out{};
        if (!getArgs(transp, reinterpret_cast<ZPX_XDR_RTN>(xdr_ZPX_MSG_ZPXREGD_PATTERN), &in))
            break;
        zpxregdCallerUid = uid;
        RegQuery q = zpxregdQuery(in.namePattern, in.typePattern, in.keyPattern);
        // the first node inside the reply, the others chained from it; the
        // strings stay the snapshot's
        std::vector<ZPX_SVR_DESC> nodes(q.found.size() > 1 ? q.found.size() - 1 : 0);
        auto node = [](const RegText *t) {
            return ZPX_SVR_DESC{const_cast<char *>(t->name.c_str()), const_cast<char *>(t->type.c_str()),
                                const_cast<char *>(t->key.c_str()), nullptr};
        };
        if (q.found.empty()) {
            out.zpxCore.errCode = q.err;
        } else {
            out.svrDesc = node(q.found[0]);
            ZPX_SVR_DESC **tail = &out.svrDesc.next;
            for (size_t i = 1; i < q.found.size(); i++) {
                nodes[i - 1] = node(q.found[i]);
                *tail = &nodes[i - 1];
                tail = &nodes[i - 1].next;
            }
        }
        {
            OutgoingReply going(transp->xp_fd, q.snap,
                                nodes.capacity() * sizeof(ZPX_SVR_DESC) + q.found.capacity() * sizeof(void *));
            reply(transp, reinterpret_cast<ZPX_XDR_RTN>(xdr_ZPX_MSG_SVR_DESC_Q), &out);
        }
        freeArgs(transp, reinterpret_cast<ZPX_XDR_RTN>(xdr_ZPX_MSG_ZPXREGD_PATTERN), &in);
        break;
    }
    default:
        dornLogErr("Unknown registry request (%d).\n", int(rq->rq_proc));
        svcerr_noproc(transp);
        break;
    }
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
            // Most often another program holds the port: the user is told
            // which port and why, not only that the service is not there.
            int e = errno;
            if (s >= 0)
                close(s);
            dornLogErr("Can not listen on TCP port %d: %s\n", zpxRegistryPort(), strerror(e));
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
    tgtRpcReplyDrainSet(unsigned(zpxregdDrainSeconds > 0 ? zpxregdDrainSeconds : 1) * 1000u);
    tgtRpcListenerSetup(xprt);
    const char *stored = dornSvcKeyGet();
    free(key);
    return const_cast<char *>(stored);
}

// Ends the "initializing ... " line with its word, then tells of a
// database directory the start had to make: a mistyped -d would otherwise
// become a new, empty registry without a word, and the servers registered
// in the one meant would seem gone.
void initializingEnds(const char *word, bool directoryGiven)
{
    dornLogRaw("%s", word);
    if (zpxregdDataBaseDirMade())
        dornLogWarn("Registry data base directory \"%s\" did not exist and was made: the registry "
                    "starts empty%s.\n",
                    zpxregdDBDirectory, directoryGiven ? " (check -d if another was meant)" : "");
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
    // A port that names none would put the daemon on the fixed port, where
    // the registry of another user may be meant, with no word of it.
    const char *portText = getenv("ZORVAN_REGISTRY_PORT");
    if (!pmapUsed && portText && *portText && zpxRegistryPortParse(portText) == 0) {
        dornLogErr("ZORVAN_REGISTRY_PORT (%s) is not a TCP port: give a number from 1 to 65535, "
                   "or unset it for port %d\n",
                   portText, ZPXREGD_PORT);
        exit(-1);
    }
    // The daemon's own entry is the first: with room for none it could
    // only fail later with no word of why.
    if (zpxregdMaxEntries < 1) {
        dornLogErr("-maxEntries %d: the registry holds its own entry, so 1 at least\n", zpxregdMaxEntries);
        exit(-1);
    }
    // The name is also the database file's (<dir>/<name>.<host>): a "/"
    // would put the file in another folder, or in none that exists, and
    // the start would fail with "Can not read file" and no word of why.
    if (zpxregdName == nullptr || *zpxregdName == '\0' || strchr(zpxregdName, '/') != nullptr) {
        dornLogErr("-name \"%s\": the name is also the database file's, so it is not empty and "
                   "holds no \"/\"\n",
                   zpxregdName ? zpxregdName : "");
        exit(-1);
    }
    // A negative time, count or size has no meaning, and taken as it stands
    // it does what nobody asked for: -pd -5 makes the dead period negative,
    // so that one failed ping of a busy server drops it.
    const struct {
        const char *option;
        int value;
    } counts[] = {{"-pd", zpxregdPingDelay},       {"-pn", zpxregdNUnsuccessPing},
                  {"-drain", zpxregdDrainSeconds}, {"-peerOutput", zpxregdPeerOutput},
                  {"-maxHeld", zpxregdMaxHeld}};
    for (const auto &c : counts)
        if (c.value < 0) {
            dornLogErr("%s %d is out of range: the number must be 0 or more.\n", c.option, c.value);
            exit(-1);
        }
    bool directoryGiven = zpxregdDBDirectory[0] != '\0';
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
        // Which folder of the path, and why: "Cannot access" alone leaves
        // the user to try each one.
        const char *why = zpxregdDataBaseDirProblem();
        if (*why != '\0')
            dornLogErr("Cannot access Registry DataBase directory \"%s\": %s\n", zpxregdDBDirectory, why);
        else
            dornLogErr("Cannot access Registry DataBase directory \"%s\"\n", zpxregdDBDirectory);
        exit(-1);
    }
    HZPX h = nullptr;
    if (zpxInitialize(&h) != 0) {
        initializingEnds("failed.\n", directoryGiven);
        dornLogErr("Can not initialize ZPX API\n");
        exit(-1);
    }
    if (zpxProbe(nullptr)) {
        initializingEnds("failed.\n", directoryGiven);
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
        initializingEnds("failed.\n", directoryGiven);
        dornLogErr("Can not initialize %s registry deamon\n", fullName);
        zpxTerminate(h);
        exit(-1);
    }
    initializingEnds("succeeded.\n", directoryGiven);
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
