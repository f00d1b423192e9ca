// Names, lifecycle flags, attach and target information.
#include <cctype>
#include "internal.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace tgt {
namespace {
std::mutex stateMutex;
std::string targetName, serverName;
TGT_EXT_FUNC extFuncs[TGT_EXT_FUNCS];
std::atomic<int> attached{0}, killFlag{0}, restartFlag{0};
std::atomic<int> cacheMax{0x100000};

std::recursive_mutex agentMutex;
std::unique_ptr<Agent> theAgent;

// The last attach's parameters, for tgtConnect.
struct AttachParams {
    std::string tgtName, bkendName, tty;
    int timeout = 1, retry = 3, baud = 9600;
    bool valid = false;
} lastAttach;

TGT_INFO infoCopy;
bool infoValid = false;
// The link's description, kept with the information: a tool asking the
// server about the target must not wait behind an exchange in progress.
TGT_LINK_DESC linkCopy{};
bool linkValid = false;
std::vector<TGT_INFO> retired;
std::string coreFileName;

void infoFree(TGT_INFO &i) {
    free(i.agentVersion);
    free(i.rtVersion);
    free(i.bspName);
    free(i.bootline);
    free(i.memRegion);
    memset(&i, 0, sizeof i);
}
} // namespace

// While the link is known broken nobody but the reconnection talks to the
// agent: a request queued behind the exchange that found it broken fails
// at once rather than waiting out the link's time-out once more.
Agent *agent() { return agentLinkLostGet() ? nullptr : theAgent.get(); }
std::recursive_mutex &agentLock() { return agentMutex; }

void agentInstall(Agent *a) {
    std::lock_guard<std::recursive_mutex> g(agentMutex);
    theAgent.reset(a);
    agentLinkLostSet(0);
    linkToldReset();
    cacheReset();
    infoReset();
}

void infoReset() {
    std::lock_guard<std::mutex> g(stateMutex);
    // Callers may still be using the strings of the old information (a
    // reply being encoded on another thread), so they are kept rather than
    // freed; a new copy is made only when the target was attached again.
    if (infoValid)
        retired.push_back(infoCopy);
    infoCopy = TGT_INFO{};
    infoValid = false;
    linkValid = false;
}

} // namespace tgt

using namespace tgt;

extern "C" {

int tgtNameSet(const char *name) {
    std::lock_guard<std::mutex> g(stateMutex);
    targetName = name ? name : "";
    return 0;
}
const char *tgtNameGet(void) { return targetName.c_str(); }
const char *brokdNameGet(void) { return serverName.c_str(); }

int tgtMgtInit(const char *name) {
    std::lock_guard<std::mutex> g(stateMutex);
    serverName = name ? name : "";
    return 0;
}

int tgtMgtExtFuncSet(TGT_EXT_FUNC table[TGT_EXT_FUNCS]) {
    if (!table)
        return fail(TGT_ERR_EINVAL);
    std::lock_guard<std::mutex> g(stateMutex);
    memcpy(extFuncs, table, sizeof extFuncs);
    return 0;
}

TGT_EXT_FUNC tgtMgtExtFuncGet(int index) {
    if (index < 0 || index >= TGT_EXT_FUNCS)
        return nullptr;
    return extFuncs[index];
}

void tgtMemCacheMaxSet(int bytes) { cacheMax = bytes < 0 ? 0 : bytes; }
int tgtMemCacheMaxGet(void) { return cacheMax; }

int tgtAttach(const char *tgtName, const char *bkendName, int timeout, int retry,
              const char *ttyDevName, int baudRate) {
    {
        std::lock_guard<std::mutex> g(stateMutex);
        lastAttach.tgtName = tgtName ? tgtName : "";
        lastAttach.bkendName = bkendName ? bkendName : "zdbrpc";
        lastAttach.tty = ttyDevName ? ttyDevName : "";
        lastAttach.timeout = timeout;
        lastAttach.retry = retry;
        lastAttach.baud = baudRate;
        lastAttach.valid = true;
    }
    return tgtConnect();
}

namespace {
// tgtConnect under the agent's lock; *lostCode is the link code of a link
// that broke and is now taken up again, else 0.
int connectLocked(int *lostCode) {
    AttachParams p;
    {
        std::lock_guard<std::mutex> g(stateMutex);
        p = lastAttach;
    }
    std::lock_guard<std::recursive_mutex> g(agentMutex);
    // A server that was attached and lost the link: this connection takes
    // it up again.
    *lostCode = tgtLinkLostGet();
    if (!theAgent) {
        if (!p.valid)
            return fail(TGT_ERR_NOT_ATTACHED);
        Agent *a = agentLinkCreate(p.tgtName.c_str(), p.bkendName.c_str(), p.timeout, p.retry,
                                   p.tty.c_str(), p.baud);
        if (!a)
            return -1;
        theAgent.reset(a);
    }
    int rc = theAgent->connect();
    if (rc != 0) {
        // Keep nothing of a failed connection: the next try starts afresh.
        theAgent.reset();
        return fail(rc);
    }
    cacheReset();
    infoReset();
    if (!tgtInfoGet()) {
        int e = errno;
        theAgent.reset();
        return fail(e ? e : TGT_ERR_AGENT_NO_CONNECTION);
    }
    {
        TGT_LINK_DESC d{};
        if (theAgent->linkDesc(d) == 0) {
            std::lock_guard<std::mutex> gs(stateMutex);
            linkCopy = d;
            linkValid = true;
        }
    }
    agentLinkLostSet(0);
    // The target answers again after its link broke: it may have
    // rebooted, so the files it had open are gone.
    if (*lostCode)
        tsfsHandlesClose();
    return 0;
}
} // namespace

int tgtConnect(void) {
    int lostCode = 0;
    if (connectLocked(&lostCode) != 0)
        return -1;
    // Told outside the agent's lock, as every event line: the tools hear
    // that what they knew of the target is to be read afresh.
    if (lostCode)
        linkUpTell(lostCode);
    return 0;
}

int tgtDisconnect(void) {
    std::lock_guard<std::recursive_mutex> g(agentMutex);
    if (theAgent)
        theAgent->disconnect();
    theAgent.reset();
    cacheReset();
    infoReset();
    tsfsHandlesClose();
    attached = 0;
    agentLinkLostSet(0);
    linkToldReset();
    return 0;
}

void targetAttachedSet(int a) { attached = a ? 1 : 0; }
// A target whose link broke counts as not attached until it answers again:
// requests that need it are refused at once instead of each waiting out
// the link's time-out.
int targetAttachedGet(void) { return attached && !agentLinkLostGet(); }
int tgtLinkLostGet(void) { return attached ? agentLinkLostCode() : 0; }

void killTargetServerSet(int k) { killFlag = k ? 1 : 0; }
int killTargetServerGet(void) { return killFlag; }
void restartTargetServerSet(int r) { restartFlag = r ? 1 : 0; }
int restartTargetServerGet(void) { return restartFlag; }

const TGT_INFO *tgtInfoGet(void) {
    // What is known is answered without the agent's lock, which an
    // exchange with a silent target holds for the link's whole time-out.
    {
        std::lock_guard<std::mutex> g(stateMutex);
        if (infoValid)
            return &infoCopy;
    }
    std::lock_guard<std::recursive_mutex> ga(agentMutex);
    {
        std::lock_guard<std::mutex> g(stateMutex);
        if (infoValid)
            return &infoCopy;
    }
    if (!theAgent) {
        errno = TGT_ERR_NOT_ATTACHED;
        return nullptr;
    }
    TGT_INFO i{};
    int rc = theAgent->info(i);
    if (rc != 0) {
        infoFree(i);
        errno = rc;
        return nullptr;
    }
    std::lock_guard<std::mutex> g(stateMutex);
    infoCopy = i;
    infoValid = true;
    return &infoCopy;
}

int tgtLinkDescGet(TGT_LINK_DESC *desc) {
    if (!desc)
        return fail(TGT_ERR_EINVAL);
    if (!targetAttachedGet())
        return fail(TGT_ERR_NOT_ATTACHED);
    {
        std::lock_guard<std::mutex> gs(stateMutex);
        if (linkValid) {
            *desc = linkCopy;
            return 0;
        }
    }
    std::lock_guard<std::recursive_mutex> g(agentMutex);
    if (!theAgent || !targetAttachedGet())
        return fail(TGT_ERR_NOT_ATTACHED);
    int rc = theAgent->linkDesc(*desc);
    if (rc)
        return fail(rc);
    std::lock_guard<std::mutex> gs(stateMutex);
    linkCopy = *desc;
    linkValid = true;
    return 0;
}

int tgtReset(void) {
    std::lock_guard<std::recursive_mutex> g(agentMutex);
    if (!theAgent)
        return TGT_ERR_NOT_ATTACHED;
    int rc = theAgent->reset();
    cacheReset();
    tsfsHandlesClose();
    return rc;
}

void tgtMgtThreadsLock(void) {
    // Holding the agent lock for good stops every further exchange with
    // the target while the server exits.
    agentMutex.lock();
}

int tgtCoreParams(char **pCoreFile, void *) {
    if (!pCoreFile)
        return fail(TGT_ERR_EINVAL);
    *pCoreFile = nullptr;
    const TGT_INFO *i = tgtInfoGet();
    if (!i)
        return -1;
    // The boot line is "device(unit,proc)host:file h=... e=..."; the core
    // file is what follows the first ':' up to the first parameter (a blank
    // and "name="), so that an image whose path holds blanks is read whole.
    if (!i->bootline || !*i->bootline)
        return 0;
    std::string b = i->bootline;
    size_t c = b.find(':');
    std::string f = c == std::string::npos ? b : b.substr(c + 1);
    for (size_t sp = f.find_first_of(" \t"); sp != std::string::npos; sp = f.find_first_of(" \t", sp + 1)) {
        size_t k = f.find_first_not_of(" \t", sp);
        size_t n = k;
        while (n < f.size() && isalpha((unsigned char)f[n]))
            n++;
        if (k == std::string::npos || (n > k && n < f.size() && f[n] == '=')) {
            f.resize(sp);
            break;
        }
    }
    if (f.empty())
        return 0;
    std::lock_guard<std::mutex> g(stateMutex);
    coreFileName = f;
    *pCoreFile = const_cast<char *>(coreFileName.c_str());
    return 0;
}

int tgtIsBigEndian(void) {
    const TGT_INFO *i = tgtInfoGet();
    return i && i->endian == TGT_ENDIAN_BIG;
}
// Swap when the target's order differs from the host's.
static bool orderDiffers() {
    bool hostBig = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;
    return tgtIsBigEndian() != hostBig;
}
uint32_t tgtToHost32(uint32_t v) { return orderDiffers() ? __builtin_bswap32(v) : v; }
uint16_t tgtToHost16(uint16_t v) { return orderDiffers() ? __builtin_bswap16(v) : v; }
uint32_t hostToTgt32(uint32_t v) { return tgtToHost32(v); }
uint16_t hostToTgt16(uint16_t v) { return tgtToHost16(v); }

} // extern "C"
