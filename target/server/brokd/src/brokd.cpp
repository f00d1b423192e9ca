// brokd: the target server's start-up, options, attach and exit clean-up.
#include "brokdInt.h"

#include <agentlink.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <termios.h>
#include <pwd.h>
#include <unistd.h>

BrokdOptions brokdOpts;

namespace {

// Option variables (defaults as documented in -help).
int coreAllSyms = 0;
char *bkendName = const_cast<char *>("zdbrpc");
char *bkendLogName = nullptr;
int bkendLogMaxSize = 0;
int baudRate = 9600;
int retry = 3;
int bkendTout = 1;
int displayStart = 0;
char *coreFileNameParam = nullptr;
int debug = 0;
char *ttyDevName = const_cast<char *>("/dev/ttya");
char *displayName = nullptr;
char *objectFormat = nullptr;
int hardFlowControl = 0;
int lockSvr = 0;
int tgtMemCacheMax = 0x100000;
char *brokdName = nullptr;
int coreNoSyms = 0;
int portNumber = 0x4321;
int vioRedirected = 0;
int consoleShell = 0;
char *tsfsRoot = nullptr;
int tsfsReadWrite = 0;
int symTblSync = 0;
int pmapUsed = 0;
char *usersFileName = nullptr;
int verbose = 0;
char *zpxLogName = nullptr;
char *zpxLogFilter = const_cast<char *>("ZPX_EVENT_GET");
int zpxLogMaxSize = 0;
// Safe-form settings of our own.
int allowPipes = 0;
char *logDir = nullptr;
char *svcDir = nullptr;
int maxTools = 256;
int maxToolsPerConn = 32;
int maxToolsPerUser = 0;   // 0: a quarter of -maxTools, at least 8

char *tgtName = nullptr;
std::string fullName;
char **argvCopy = nullptr;
int consoleMode = 0;

SEM_ID brokdAttachMutex, brokdShutdownMutex;
// The target initialisation runs once, at the first attach: taking up a
// link that broke finds the target's symbols, plug-ins and hooks in place.
bool brokdTgtInitDone = false;
// A retry thread is taking up a broken link.
std::atomic<bool> brokdLinkRetrying{false};
int brokdSaveFd = -1;
struct termios brokdSaveTermios;

int brokdHelpRtn(int, char **, void *);

FLAG_DESC brokdFlags[] = {
    {"-Allsyms", "-A", flagBool, &coreAllSyms, "-A[llsyms]\t\tInclude global and local core symbols."},
    {"-Backend", "-B", flagName, &bkendName, "-B[ackend] bkendName\tType of backend to use. (default zdbrpc)."},
    {"-Bdebug", "-Bd", flagName, &bkendLogName, "-Bd[ebug] fileName\tLog backend debug trace to named file."},
    {"-Bmax", "-Bm", flagInt, &bkendLogMaxSize, "-Bm[ax] zdbLogMaxSize\tSize max for the ZDB log file."},
    {"-bps", "-b", flagInt, &baudRate, "-b[ps] bit/s\t\tHost tty device speed.   (default 9600)."},
    {"-Bresend", "-Br", flagInt, &retry, "-Br[esend] number\tBackend request re-send number (if available)."},
    {"-Btimeout", "-Bt", flagInt, &bkendTout, "-Bt[imeout] value\tBackend timeout value (if available)."},
    {"-Console", "-C", flagBool, &displayStart, "-C[onsole]\t\tStart a console window."},
    {"-core", "-c", flagName, &coreFileNameParam, "-c[ore] fileName\tFilename of target core."},
    {"-Debug", "-D", flagBool, &debug, nullptr},
    {"-device", "-d", flagName, &ttyDevName, "-d[evice] device\tHost tty device to use.  (default /dev/ttya)."},
    {"-display", nullptr, flagName, &displayName, "-display hostName:0\tWhere to display console window."},
    {"-format", "-f", flagName, &objectFormat, "-f[ormat] formatName\tObject module format (a.out, coff)."},
    {"-help", "-h", brokdHelpRtn, nullptr, "-h[elp]\t\t\tPrint help."},
    {"-hfc", nullptr, flagBool, &hardFlowControl, "-hfc\t\t\tInclude hardware flow control."},
    {"-Lock", "-L", flagBool, &lockSvr, "-L[ock]\t\t\tRestrict access to targer server creator."},
    {"-memory", "-m", flagInt, &tgtMemCacheMax, "-m[emory] nbytes\tSize of target server memory cache."},
    {"-name", "-n", flagName, &brokdName, "-n[ame] server-name\tName of target server."},
    {"-Nosyms", "-N", flagBool, &coreNoSyms, "-N[osyms]\t\tInclude no core symbols."},
    {"-port", "-p", flagInt, &portNumber, "-p[ort] number\t\tUDP port number to connect (default 0x4321)."},
    {"-redirectIO", nullptr, flagBool, &vioRedirected, "-redirectIO\t\tRedirect the target global IO."},
    {"-redirectShell", nullptr, flagBool, &consoleShell, "-redirectShell\t\tStart a target console with target shell IO redirected."},
    {"-Root", "-R", flagName, &tsfsRoot, "-R[oot] directory\tEnable Target Server file system with given root."},
    {"-RW", nullptr, flagBool, &tsfsReadWrite, "-RW\t\t\tMake Target Server file system read/write."},
    {"-synchro", "-s", flagBool, &symTblSync, "-s[ynchro]\t\tSynchronize target/host symbol tables."},
    {"-use_portmapper", nullptr, flagBool, &pmapUsed, "-use_portmapper\t\tUse the local portmapper to register rpc services."},
    {"-users", "-u", flagName, &usersFileName, "-u[sers] fileName\tFilename of list of authorized server users."},
    {"-Verbose", "-V", flagBool, &verbose, "-V[erbose]\t\tTurn on verbose mode."},
    {"-version", "-v", dornVersion, nullptr, "-v[ersion]\t\tDisplay Celvane version."},
    {"-Wdebug", "-Wd", flagName, &zpxLogName, "-Wd[ebug] fileName\tLog zpx debug trace to named file."},
    {"-Wfilter", "-Wf", flagName, &zpxLogFilter, "-Wf[ilter] request\tRemove request from log (default: ZPX_EVENT_GET)"},
    {"-Wmax", "-Wm", flagInt, &zpxLogMaxSize, "-Wm[ax] zpxLogMaxSize\tSize max for the ZPX log file."},
    // Settings that keep network requests from reaching further than the
    // person who started the server meant.
    {"-allowPipes", nullptr, flagBool, &allowPipes, "-allowPipes\t\tLet tools open \"|command\" pipes on this host."},
    {"-logDir", nullptr, flagName, &logDir, "-logDir directory\tWhere tools may create log files (default ~/.zorvan/log)."},
    {"-maxTools", nullptr, flagInt, &maxTools, "-maxTools number\tMost tools attached at once (default 256)."},
    {"-maxToolsPerConn", nullptr, flagInt, &maxToolsPerConn, "-maxToolsPerConn number\tMost tools one connection attaches (default 32)."},
    {"-maxToolsPerUser", nullptr, flagInt, &maxToolsPerUser, "-maxToolsPerUser number\tMost tools one user attaches (default a quarter of -maxTools, at least 8)."},
    {"-svcDir", nullptr, flagName, &svcDir, "-svcDir directory\tWhere tools may load services from (default $ZORVAN_BASE/host/lib/zpxsvc)."},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};
const int brokdFlagRows = (int)(sizeof brokdFlags / sizeof brokdFlags[0]) - 1;

FLAG_DESC *recognizedFlags = brokdFlags;
int numberOfFlags = brokdFlagRows;

// The usage and the options, then the end of the process with `status`.
[[noreturn]] void brokdUsageExit(int status) {
    dornLog(DORN_LOG_USAGE, "\nThis command creates a host based target server.   ");
    dornLog(DORN_LOG_USAGE, "Use the command\n");
    dornLog(DORN_LOG_USAGE, "    brokd [options] targetName &\n");
    dornLog(DORN_LOG_USAGE, "to start a target server (typically run in the background).\n\n");
    flagHelp(recognizedFlags, numberOfFlags);
    // Asked for, the help is the run's whole work: when it never reached
    // its reader the run failed, and says why.
    int lost = dornStdoutCheck();
    exit(status != 0 ? status : lost);
}

int brokdHelpRtn(int, char **, void *) { brokdUsageExit(0); }

void brokdExtraFlagsHandle(int argc, char **argv) {
    for (int i = 1; i < argc; i++) {
        if (argv[i][0] == '-') {
            dornLog(DORN_LOG_USAGE, "Option %s unknown.\n\n", argv[i]);
            brokdUsageExit(1);
        } else if (!tgtName) {
            tgtName = argv[i];
        } else {
            dornLog(DORN_LOG_NOTICE, "Extra target name %s ignored.\n", argv[i]);
        }
    }
}

bool sameName(const char *a, const char *b) {
    if (!a || !b)
        return a == b;
    return strcmp(a, b) == 0;
}

void tsfsSigHandler(int sig) { tsfsSignalHandler(sig, 0); }

void targetAttachHandler(void *) {
    while (brokdAttach() == -1)
        sleep(2);
    dornLog(DORN_LOG_NOTICE, "Attached to target %s\n", tgtNameGet());
}

// Attaches again, every 2 seconds, to a target whose link broke.
void linkRetryHandler(void *) {
    while (brokdAttach() == -1 && !killTargetServerGet() && !restartTargetServerGet())
        sleep(2);
    if (targetAttachedGet())
        dornLog(DORN_LOG_NOTICE, "Target %s answers again\n", tgtNameGet());
    brokdLinkRetrying = false;
}

// Polls the agent for events between requests, so that tools waiting on
// their notification sockets hear of breakpoints without asking. Asking an
// idle agent is also what finds a target gone silent while no request
// crosses the link: the poll fails within the back end's time-out, the
// target counts as not attached from then on, and a retry thread takes the
// link up again once it answers.
void eventPoller(void *) {
    for (;;) {
        usleep(TGT_EVENT_POLL_MS * 1000);
        if (killTargetServerGet() || restartTargetServerGet())
            return;
        // also while not attached: lines for slow notification sockets
        // still go out
        tgtBkEndEventGet();
        if (int code = tgtLinkLostGet()) {
            if (!brokdLinkRetrying.exchange(true)) {
                const char *name = zpxErrName((uint32_t)code);
                dornLogWarn("Target %s does not answer (%s): attaching again every 2 seconds\n",
                            tgtNameGet(), name ? name : "link broken");
                _beginthread(linkRetryHandler, 0, nullptr);
            }
        }
        tgtRpcIdleTrim();   // memory of large replies back once idle
    }
}

int runTgtInit() {
    return tgtInit(coreFileNameParam, coreAllSyms, coreNoSyms, objectFormat, consoleMode,
                   displayName, symTblSync);
}

std::string hostName() {
    char h[257] = "";
    if (gethostname(h, 256) != 0)
        strcpy(h, "localhost");
    h[256] = 0;
    return h;
}

// Under the user's home (HOME, else the password entry's): never a fixed
// folder in the shared temporary directory, where another user could have
// made it first. Empty when there is no home: request-named logs are then
// refused.
std::string defaultLogDir() {
    const char *home = getenv("HOME");
    std::string h = home && *home ? home : "";
    if (h.empty()) {
        struct passwd pw, *res = nullptr;
        char buf[1024];
        if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &res) == 0 && res && res->pw_dir)
            h = res->pw_dir;
    }
    return h.empty() ? "" : h + "/.zorvan/log";
}

} // namespace

extern "C" {

const char *brokdCoreFileParamGet(void) { return coreFileNameParam; }
const char *brokdFullNameGet(void) { return fullName.c_str(); }
char **brokdArgvGet(void) { return argvCopy; }
int brokdPipesAllowed(void) { return allowPipes; }
const char *brokdLogDirGet(void) { return brokdOpts.logDir; }
const char *brokdSvcDirGet(void) { return brokdOpts.svcDir; }

int brokdKill(void) {
    killTargetServerSet(1);
    return 0;
}
int tgtRestart(void) {
    restartTargetServerSet(1);
    return 0;
}

int brokdTtyReset(int fd) {
    if (brokdSaveFd < 0)
        return 0;
    int rc = tcsetattr(fd, TCSAFLUSH, &brokdSaveTermios);
    brokdSaveFd = -1;
    return rc == 0 ? 0 : -1;
}

void brokdExitClean(int, void *) {
    if (semTake(brokdShutdownMutex, -1) != 0)
        _endthread();
    // The mutex is never given back: the clean-up runs once.
    killTargetServerSet(1);
    tgtMgtThreadsLock();
    tsVioConsoleKillAll();
    tgtDisconnect();
    zpxLogClose();
    bkendLogClose();
    tsEvtAsyncSet(0, -2);
    if (brokdSaveFd >= 0)
        brokdTtyReset(brokdSaveFd);
}

void brokdShutdown(void) { dornShutdown(0); }

// A start-up or attach that cannot go on: the same shutdown, and a status
// that tells the script or person who started the server that it failed.
void brokdFail(void) { dornShutdown(1); }

int brokdAttach(void) {
    if (semTake(brokdAttachMutex, -1) != 0)
        return -1;
    if (targetAttachedGet()) {
        semGive(brokdAttachMutex);
        return 0;
    }
    if (tgtConnect() != 0) {
        semGive(brokdAttachMutex);
        return -1;
    }
    if (brokdTgtInitDone) {
        targetAttachedSet(1);
        semGive(brokdAttachMutex);
        return 0;
    }
    signal(SIGPIPE, tsfsSigHandler);
    dornRestartHookAdd(brokdExitClean, nullptr);
    dornShutdownHookAdd(brokdExitClean, nullptr);
    if (runTgtInit() == 0) {
        brokdTgtInitDone = true;
        targetAttachedSet(1);
        semGive(brokdAttachMutex);
        return 0;
    }
    semGive(brokdAttachMutex);
    dornLog(DORN_LOG_FATAL, "Error during target server core initialization\n");
    brokdFail();
}

} // extern "C"

int main(int argc, char **argv) {
    // 1. The attach and shutdown mutexes come first.
    if (!(brokdAttachMutex = semMCreate(0))) {
        dornLog(DORN_LOG_USAGE, "Cannot initialize target Server mutual exculsion.");
        return 1;
    }
    if (!(brokdShutdownMutex = semMCreate(0))) {
        dornLog(DORN_LOG_USAGE, "Cannot initialize target mutual Server exculsion.");
        return 1;
    }
    // 2. A copy of the command line, for restarts and the request log.
    argvCopy = (char **)calloc((size_t)argc + 1, sizeof(char *));
    if (!argvCopy)
        exit(1);
    for (int i = 0; i < argc; i++)
        if (!(argvCopy[i] = strdup(argv[i])))
            exit(1);
    // The service groups, service plug-ins and the target's object folders
    // lie under ZORVAN_BASE; without it, under the installation this
    // server runs from (and the tools it starts see the same).
    dornInstallRootExport();
    // 3. Pre-scan for the short form "-B name" (the last one wins).
    for (int i = 1; i + 1 < argc; i++)
        if (strcmp(argv[i], "-B") == 0)
            bkendName = argv[i + 1];
    // 4. Load the back end.
    if (bkendAttach(bkendName) != 0) {
        dornLog(DORN_LOG_FATAL, "Target Server cannot load the backend\n");
        exit(1);
    }
    // 5. The back end says whether it can carry service groups.
    dsaEnable = bkendDsaCapable();
    if (dsaEnable)
        bkendDsaEnable(tsZdbKnownSvcAdd);
    // 6. Merge the back end's rows in front of ours; a server row is
    // dropped when a row with the same long and short names is there.
    FLAG_DESC *bk = bkendFlagGet();
    if (bk) {
        int n = flagTableRows(bk);
        auto *merged = (FLAG_DESC *)calloc((size_t)n + brokdFlagRows + 1, sizeof(FLAG_DESC));
        if (!merged) {
            dornLog(DORN_LOG_FATAL, "Target Server runs out of memory\n");
            exit(1);
        }
        memcpy(merged, bk, (size_t)n * sizeof(FLAG_DESC));
        int rows = n;
        for (int i = 0; i < brokdFlagRows; i++) {
            bool dropped = false;
            for (int j = 0; j < rows && !dropped; j++)
                dropped = sameName(merged[j].longName, brokdFlags[i].longName) &&
                          sameName(merged[j].shortName, brokdFlags[i].shortName);
            if (!dropped)
                merged[rows++] = brokdFlags[i];
        }
        recognizedFlags = merged;
        numberOfFlags = rows;
    }
    // 7.
    // An option whose value is missing or does not parse has been named by
    // flagParse; the help follows and the start fails.
    if (flagParse(recognizedFlags, numberOfFlags, &argc, argv) != 0)
        brokdUsageExit(1);
    if (argc > 1)
        brokdExtraFlagsHandle(argc, argv);
    // A limit of no tools would refuse every attach, and a negative one
    // means nothing: the user mistyped, and is told which option.
    struct ToolLimit {
        const char *option;
        int value;
        int least;
        const char *range;
    };
    for (const ToolLimit &l : {ToolLimit{"-maxTools", maxTools, 1, "1 or more"},
                               ToolLimit{"-maxToolsPerConn", maxToolsPerConn, 1, "1 or more"},
                               ToolLimit{"-maxToolsPerUser", maxToolsPerUser, 0,
                                         "0 (a quarter of -maxTools, at least 8) or more"}})
        if (l.value < l.least) {
            dornLog(DORN_LOG_FATAL, "%s %d is out of range: the number must be %s.\n", l.option, l.value,
                    l.range);
            exit(1);
        }
    // 8.
    tgtMemCacheMaxSet(tgtMemCacheMax);
    // 9. Console mode.
    consoleMode = vioRedirected ? 2 : 0;
    if (displayStart)
        consoleMode = consoleShell ? (consoleMode | 0xd) : (consoleMode | 1);
    // 10.
    if (!tgtName) {
        dornLog(DORN_LOG_FATAL, "A target must be specified.\n");
        exit(1);
    }
    if (!brokdName)
        brokdName = tgtName;
    // 11.
    fullName = std::string(brokdName) + "@" + hostName();
    // 12.
    dornInit(argvCopy, fullName.c_str(), 1, verbose);
    dornLogHeaderSet();
    if (debug)
        dornDebugModeSet(1);

    brokdOpts.maxTools = maxTools;
    brokdOpts.maxToolsPerConn = maxToolsPerConn;
    // One user may not lock the others out by taking every place.
    brokdOpts.maxToolsPerUser = maxToolsPerUser > 0 ? maxToolsPerUser : std::max(brokdOpts.maxTools / 4, 8);
    brokdOpts.coreFileNameParam = coreFileNameParam;
    brokdOpts.coreAllSyms = coreAllSyms;
    brokdOpts.coreNoSyms = coreNoSyms;
    brokdOpts.objectFormat = objectFormat;
    brokdOpts.displayName = displayName;
    brokdOpts.symTblSync = symTblSync;
    brokdOpts.tsfsRoot = tsfsRoot;
    brokdOpts.tsfsReadWrite = tsfsReadWrite;
    brokdOpts.consoleMode = consoleMode;
    brokdOpts.allowPipes = allowPipes;
    static std::string logDirStore = logDir ? logDir : defaultLogDir();
    brokdOpts.logDir = logDirStore.empty() ? nullptr : logDirStore.c_str();
    static std::string svcDirStore;
    if (svcDir)
        svcDirStore = svcDir;
    else if (const char *base = dornGetEnv("ZORVAN_BASE"))
        svcDirStore = std::string(base) + "/host/lib/zpxsvc";
    brokdOpts.svcDir = svcDirStore.empty() ? nullptr : svcDirStore.c_str();

    // 13.
    HZPX handle = nullptr;
    if (zpxInitialize(&handle) == -1 || !handle) {
        dornLog(DORN_LOG_FATAL, "Cannot initialize ZPX C API");
        brokdFail();
    }
    // 14.
    if (dornAuthorize(usersFileName) != 0) {
        dornLog(DORN_LOG_FATAL, "Cannot setup authorized users list.\n");
        brokdFail();
    }
    // 15. The engine installs our procedures when it creates the service.
    TS_RPC_HOOKS hooks{};
    hooks.svcInstall = [](TGT_RPC_SVC_ADD_RTN add) { tsZpxSvcInstallWith(add); };
    hooks.killGet = killTargetServerGet;
    hooks.killSet = killTargetServerSet;
    hooks.restartGet = restartTargetServerGet;
    hooks.attachedGet = targetAttachedGet;
    hooks.linkLostGet = tgtLinkLostGet;
    // after a request: the agent is asked only when its reply said it
    // holds events (the timer asks an idle one)
    hooks.eventPoll = [] { tgtBkEndEventPoll(0); };
    hooks.log = [](uint32_t n, void *rec, int isReq, uint32_t err, unsigned long th) {
        zpxLog(n, rec, isReq, err, th);
    };
    hooks.shutdown = brokdShutdown;
    hooks.connClosed = tsToolsOfConnDrop;
    tgtRpcHooksSet(&hooks);
    char *key = tgtRpcSvcKey(pmapUsed);
    bool keyStored = key && dornSvcKeySet(key);
    free(key);   // the host-support library keeps its own copy
    if (!keyStored) {
        dornLog(DORN_LOG_FATAL, "Target Server use denied\n");
        brokdFail();
    }
    // 16. Register with the registry.
    if (!zpxRegister(handle, fullName.c_str(), "brokd", dornSvcKeyGet())) {
        uint32_t code = zpxErrGet(handle);
        const char *host = dornGetEnv("ZORVAN_REGISTRY");
        if (!host || !*host)
            host = "localhost";
        if (code == ZPX_ERR_REGISTRY_NAME_CLASH || code == ZPX_ERR_API_SERVER_NAME_IN_USE) {
            dornLog(DORN_LOG_FATAL, "Target Server name (%s) already in use\n", fullName.c_str());
            exit(1);
        } else if (code == ZPX_ERR_API_REGISTRY_UNREACHABLE) {
            dornLog(DORN_LOG_FATAL, "Cannot contact Zorvan Registry on host: %s\n", host);
            dornLog(DORN_LOG_FATAL,
                    "Nothing answers on port %d there: start zpxregd, or set ZORVAN_REGISTRY and "
                    "ZORVAN_REGISTRY_PORT to where it runs.\n",
                    zpxRegistryPort());
        } else {
            dornLog(DORN_LOG_FATAL, "Error %d while contacting Zorvan Registry on host: %s\n",
                    (int)code, host);
            // The registry answered: it is the name it refuses (the type and
            // the key are the server's own), and the user can mend that.
            if (code == ZPX_ERR_REGISTRY_BAD_FIELD)
                dornLog(DORN_LOG_FATAL,
                        "The registry refuses the name %s (ZPX_ERR_REGISTRY_BAD_FIELD): a name "
                        "with its \"@host\" holds at most %d bytes and no control characters; "
                        "give a shorter one with -n.\n",
                        fullName.c_str(), ZPX_REGISTRY_NAME_MAX);
        }
        brokdFail();
    }
    // 17.
    zpxTerminate(handle);
    // The entry leaves the registry when the server ends, and before a
    // restart (the new instance registers the name again).
    DORN_HOOK unregister = [](int, void *) {
        HZPX h = nullptr;
        if (zpxInitialize(&h) == 0 && h) {
            zpxUnregister(h, fullName.c_str());
            zpxTerminate(h);
        }
    };
    dornShutdownHookAdd(unregister, nullptr);
    dornRestartHookAdd(unregister, nullptr);
    // 18.
    tgtExtFuncsSet();
    tgtNameSet(tgtName);
    if (brokdCoreInit() != 0) {
        dornLog(DORN_LOG_FATAL, "Unable to initialize the target server core\n");
        brokdFail();
    }
    // 19.
    // A log asked for on the command line (-Wd, -Bd) that cannot be
    // written ends the start: a server running without the log the user
    // counts on would be found out only when the log is needed. Each
    // init has said why (file and reason) before this line.
    if (zpxLogInit(zpxLogName, zpxLogMaxSize, zpxLogFilter) == ZPX_ERR_SVR_FILE_NOT_FOUND) {
        dornLog(DORN_LOG_FATAL, "Cannot write the request log %s\n", zpxLogName);
        brokdFail();
    }
    if (bkendLogInit(bkendLogName, bkendLogMaxSize) != OK) {
        dornLog(DORN_LOG_FATAL, "Cannot write the backend log %s\n", bkendLogName);
        brokdFail();
    }
    // 20. Attach.
    if (tgtAttach(tgtName, bkendName, bkendTout, retry, ttyDevName, baudRate) == 0) {
        targetAttachedSet(1);
        dornSigHookAdd(brokdExitClean, nullptr);
        dornRestartHookAdd(brokdExitClean, nullptr);
        dornShutdownHookAdd(brokdExitClean, nullptr);
        if (runTgtInit() != 0) {
            dornLog(DORN_LOG_FATAL, "Error during target server core initialization\n");
            brokdFail();
        }
        brokdTgtInitDone = true;
    } else {
        int code = errno;
        if (code == ZPX_ERR_DLL_CANT_BIND_FUNCTION || code == ZPX_ERR_DLL_CANT_OPEN_SHARED_FILE ||
            code == ZPX_ERR_SVR_INVALID_DEVICE || code == ZPX_ERR_SVR_TARGET_UNKNOWN ||
            code == ZPX_ERR_AGENT_CONNECTION_BUSY) {
            dornLog(DORN_LOG_FATAL, "Problem during Backend initialization\n");
            brokdFail();
        }
        targetAttachedSet(0);
        // The server goes on serving and retrying; without a word here a
        // wrong port or a target not yet up looks like a server that works.
        const char *name = zpxErrName((uint32_t)code);
        dornLogWarn("Target %s does not answer (%s): attaching again every 2 seconds\n", tgtName,
                    name ? name : strerror(code));
        _beginthread(targetAttachHandler, 0, nullptr);
    }
    // 21.
    if (tsfsReadWrite)
        lockSvr = 1;
    // 22.
    if (tgtBkEndMgtInit() != 0)
        dornLogWarn("Can't handle backend asynchronous  notification.\n");
    _beginthread(eventPoller, 0, nullptr);
    // 23.
    tgtRpcSvcRun(lockSvr);
    brokdShutdown();
}
