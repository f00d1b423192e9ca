// zpxregd - the registry of running target servers and other services.
//
// ONC RPC program 0x22000000 version 1 over TCP, every connection served on
// a thread of its own under one lock: register (201), unregister (202),
// information (203) and query (204).  Entries live
// in a hash table keyed by name; every change is appended to a journal
// before it is acknowledged, and the journal is folded into the database
// file in batches; target servers (type "brokd") are pinged to find the
// dead ones.
#include "zpxregd.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <regex.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern "C" {

/* ---- daemon state ---- */
char *zpxregdName = const_cast<char *>("zpxregd");
int rebootWaitTime = 0;
int zpxregdVerbose = 0;
int pmapUsed = 0;
int zpxregdPingDelay = 120;
int zpxregdNUnsuccessPing = 5;
char zpxregdDBDirectory[1024] = "";
struct timeval svrConnectTimeout = {3, 0};
int isInitializing = 0;
thread_local uint32_t zpxregdErr = 0;
thread_local int zpxregdCallerUid = -1;
int zpxregdMaxEntries = 4096;
int zpxregdDrainSeconds = 10;
int zpxregdPeerOutput = 256 * 1024;
int zpxregdMaxHeld = 32 * 1024 * 1024;

}  // extern "C"

namespace {

struct RegEntry {
    HASH_NODE node;   // first: the table links through it
    char *name;
    char *type;
    char *key;
    int owner;        // uid that registered it; -1 when unknown (restored)
};

HASH_ID regTable = nullptr;
int entryCount = 0;
char *ownKey = nullptr;
unsigned nameCounter = 0;
long deadPeriod = 600;
std::recursive_mutex regLock;   // requests against each other and the exit routine's save
thread_local int lockDepth = 0;  // how often this thread holds regLock
// The table as queries see it: a copy made after a change and shared by
// every query until the next one. A query matches its patterns and its
// reply is sent from the copy without the lock, so a peer that reads its
// listing slowly (or never) holds up nobody and holds no copy of its own.
std::shared_ptr<const RegSnapshot> snapshotNow;

// Runs `work` without holding the lock, so that a server that does not
// answer holds up only the request that asked.  The table may change
// meanwhile: callers look their entries up again.
template <class Work> auto unlocked(Work work)
{
    int depth = lockDepth;
    for (int i = 0; i < depth; i++)
        zpxregdUnlock();
    auto result = work();
    for (int i = 0; i < depth; i++)
        zpxregdLock();
    return result;
}

// Pings the target servers (name, key); the answers (REG_PING_*) come back
// in order.
std::vector<int> pingsUnlocked(const std::vector<std::pair<std::string, std::string>> &due)
{
    return unlocked([&] {
        std::vector<int> found;
        for (auto &d : due)
            found.push_back(regRpcSvrPing(d.second.c_str(), svrConnectTimeout));
        return found;
    });
}

// How long a listing waits to learn which of its servers' ports refuse.
const int kRefusalWaitMs = 300;

// Whether a refused connection proves the server gone: only on this host,
// where the refusal is the system's own word that nothing listens. From
// another host it may be a firewall between us and it, while the tools
// still reach the server; such entries keep the rule of the dead period.
bool refusalCounts(const char *key)
{
    ZPX_RPC_KEY_PARTS k;
    if (key == nullptr || zpxRpcKeySplit(key, &k) != 0)
        return false;
    return strncmp(k.address, "127.", 4) == 0 || zpxregdKeyIPMatch(key, ownKey);
}

// Names, types and keys are lines of the database file and text shown to
// users: control characters are refused (vertical tabs become spaces).
bool fieldOk(const char *s)
{
    if (s == nullptr)
        return true;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(s); *p; p++)
        if ((*p < 0x20 && *p != '\v') || *p == 0x7f)
            return false;
    return true;
}

bool fieldFits(const char *s, size_t max) { return s == nullptr || strnlen(s, max + 1) <= max; }

void regErrSet(uint32_t code) { zpxregdErr = code; }

unsigned descHash(int elements, HASH_NODE *node, void *)
{
    const RegEntry *e = reinterpret_cast<const RegEntry *>(node);
    unsigned h = 0;
    for (const signed char *c = reinterpret_cast<const signed char *>(e->name); *c; c++)
        h = h * 13 + unsigned(int(*c));
    return h & unsigned(elements - 1);
}

BOOL descCmp(HASH_NODE *a, HASH_NODE *b, void *)
{
    return strcmp(reinterpret_cast<RegEntry *>(a)->name, reinterpret_cast<RegEntry *>(b)->name) ==
                   0
               ? TRUE
               : FALSE;
}

RegEntry *entryFind(const char *name)
{
    if (regTable == nullptr || name == nullptr)
        return nullptr;
    RegEntry probe{};
    probe.name = const_cast<char *>(name);
    return reinterpret_cast<RegEntry *>(hashTblFind(regTable, &probe.node, nullptr));
}

void entryFree(RegEntry *e)
{
    free(e->name);
    free(e->type);
    free(e->key);
    free(e);
}

char *noVt(const char *s)
{
    char *c = strdup(s);
    if (c)
        for (char *p = c; *p; p++)
            if (*p == '\v')
                *p = ' ';
    return c;
}

// Target servers are the entries of type "brokd": only they are pinged.
bool isBrokdType(const char *type) { return strcmp(type, "brokd") == 0; }
bool isBrokd(const RegEntry *e) { return isBrokdType(e->type); }

// A target server (name, key) as it was when it was picked to be tried.
using Candidate = std::pair<std::string, std::string>;

// Tries the ports of the given target servers together, without the lock,
// and drops those that refuse (unless replaced meanwhile); answers whether
// any went.
bool dropRefusing(const std::vector<Candidate> &servers)
{
    if (servers.empty())
        return false;
    std::vector<std::string> keys;
    for (const Candidate &c : servers)
        keys.push_back(c.second);
    std::vector<bool> refused = unlocked([&] { return regSvrRefuses(keys, kRefusalWaitMs); });
    bool any = false;
    for (size_t i = 0; i < servers.size(); i++) {
        RegEntry *e = refused[i] ? entryFind(servers[i].first.c_str()) : nullptr;
        if (e == nullptr || servers[i].second != e->key)
            continue;
        dornLogWarn("Target server %s is gone (its port refuses)\n", e->name);
        zpxregdUnregister(servers[i].first.c_str());
        any = true;
    }
    return any;
}

// The target servers of this host in the table, to be tried.
std::vector<Candidate> localServers()
{
    std::vector<Candidate> all;
    hashTblEach(
        regTable,
        [](HASH_NODE *node, void *arg) -> BOOL {
            const RegEntry *e = reinterpret_cast<RegEntry *>(node);
            if (isBrokd(e) && refusalCounts(e->key))
                static_cast<std::vector<Candidate> *>(arg)->emplace_back(e->name, e->key);
            return TRUE;
        },
        &all);
    return all;
}

}  // namespace

extern "C" {

/* ---- registry operations ---- */

REG_DESC *zpxregdInfo(const char *name)
{
    RegEntry *e = entryFind(name);
    if (e == nullptr) {
        regErrSet(ZPX_ERR_REGISTRY_NAME_NOT_FOUND);
        return nullptr;
    }
    static thread_local REG_DESC d;
    d = {e->name, e->type, e->key, nullptr};
    if (!isBrokd(e))
        return &d;
    std::string key = e->key;
    int ping = pingsUnlocked({{e->name, key}})[0];
    e = entryFind(name);
    if (e == nullptr || key != e->key) {   // gone or replaced meanwhile
        regErrSet(ZPX_ERR_REGISTRY_NAME_NOT_FOUND);
        return nullptr;
    }
    d = {e->name, e->type, e->key, nullptr};
    if (ping == REG_PING_ALIVE) {
        zpxregdPingInfoUpdate(e->name);
        return &d;
    }
    // Nothing listens on its port: the server died without unregistering,
    // and its address must not be handed out again.  A server that only
    // does not answer may be busy, and is given its dead period.
    bool gone = ping == REG_PING_REFUSED && refusalCounts(e->key);
    if (gone || zpxregdSvrIsDead(e->name)) {
        if (gone)
            dornLogWarn("Target server %s is gone (its port refuses)\n", e->name);
        std::string name2 = e->name;
        zpxregdUnregister(name2.c_str());
        regErrSet(ZPX_ERR_SVR_IS_DEAD);
        return nullptr;
    }
    regErrSet(ZPX_ERR_SVR_DOESNT_RESPOND);
    return nullptr;
}

REG_DESC *zpxregdRegister(const char *name, const char *type, const char *key)
{
    if (!fieldOk(name) || !fieldOk(type) || !fieldOk(key) || !fieldFits(name, ZPXREGD_NAME_MAX) ||
        !fieldFits(type, ZPXREGD_TYPE_MAX) || !fieldFits(key, ZPXREGD_KEY_MAX)) {
        regErrSet(ZPX_ERR_REGISTRY_BAD_FIELD);
        return nullptr;
    }
    if (name != nullptr && entryFind(name) != nullptr && zpxregdInfo(name) != nullptr) {
        regErrSet(ZPX_ERR_REGISTRY_NAME_CLASH);
        return nullptr;
    }
    if (type == nullptr)
        type = "unspecified";
    if (key == nullptr)
        key = "unspecified";
    char generated[512];
    if (name == nullptr) {
        snprintf(generated, sizeof generated, "%.400s%u", type, ++nameCounter);
        name = generated;
    }
    // the entry owns its copies from here on; it is freed whole on failure
    RegEntry *e = static_cast<RegEntry *>(calloc(1, sizeof(RegEntry)));
    if (e == nullptr || !(e->name = noVt(name)) || !(e->type = noVt(type)) ||
        !(e->key = noVt(key))) {
        if (e)
            entryFree(e);
        regErrSet(ZPX_ERR_SVR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // a silent (not yet dead) server of that name gives way to the new one
    bool replaces = entryFind(e->name) != nullptr;
    // servers of this host that died without unregistering make room
    // before a newcomer is refused
    if (!replaces && entryCount >= zpxregdMaxEntries && dropRefusing(localServers()))
        replaces = entryFind(e->name) != nullptr;
    if (!replaces && entryCount >= zpxregdMaxEntries) {
        entryFree(e);
        regErrSet(ZPX_ERR_REGISTRY_FULL);
        return nullptr;
    }
    if (replaces && zpxregdUnregister(e->name) != 0) {
        entryFree(e);
        return nullptr;
    }
    e->owner = zpxregdCallerUid;
    if (isBrokd(e) && zpxregdPingInfoInsert(e->name) != 0) {
        entryFree(e);
        return nullptr;
    }
    // acknowledged only once the journal holds it: a kill right after the
    // reply loses nothing
    if (strcmp(e->type, "registry") != 0 && zpxregdDataBaseLog('+', e->name, e->type, e->key) != 0) {
        if (isBrokd(e))
            zpxregdPingInfoDelete(e->name);
        entryFree(e);
        return nullptr;
    }
    hashTblPut(regTable, &e->node);
    entryCount++;
    snapshotNow.reset();
    static thread_local REG_DESC d;
    d = {e->name, e->type, e->key, nullptr};
    return &d;
}

int zpxregdUnregister(const char *name)
{
    RegEntry *e = entryFind(name);
    if (e == nullptr) {
        regErrSet(ZPX_ERR_REGISTRY_NAME_NOT_FOUND);
        return -1;
    }
    int rc = 0;
    hashTblRemove(regTable, &e->node);
    entryCount--;
    snapshotNow.reset();
    if (isBrokd(e) && zpxregdPingInfoDelete(e->name) != 0)
        rc = -1;
    if (strcmp(e->type, "registry") != 0 && zpxregdDataBaseLog('-', e->name, nullptr, nullptr) != 0)
        rc = -1;
    entryFree(e);
    return rc;
}

}  // extern "C"

namespace {

struct MatchArg {
    regex_t *re[3];
    REG_DESC *head;
    bool failed;
    std::vector<REG_DESC *> found;   // gathered, then sorted by name once
};

// Chains what descMatch gathered in name order.
void matchChain(MatchArg &m)
{
    std::sort(m.found.begin(), m.found.end(),
              [](const REG_DESC *a, const REG_DESC *b) { return strcmp(a->name, b->name) < 0; });
    REG_DESC **tail = &m.head;
    for (REG_DESC *n : m.found) {
        *tail = n;
        tail = &n->next;
    }
    *tail = nullptr;
    m.found.clear();
}

BOOL descMatch(HASH_NODE *node, void *arg)
{
    RegEntry *e = reinterpret_cast<RegEntry *>(node);
    MatchArg *m = static_cast<MatchArg *>(arg);
    const char *f[3] = {e->name, e->type, e->key};
    for (int i = 0; i < 3; i++)
        if (regexec(m->re[i], f[i], 0, nullptr, 0) != 0)
            return TRUE;
    REG_DESC *n = static_cast<REG_DESC *>(malloc(sizeof *n));
    if (n == nullptr) {
        regErrSet(ZPX_ERR_SVR_NOT_ENOUGH_MEMORY);
        m->failed = true;
        return FALSE;
    }
    *n = {e->name, e->type, e->key, nullptr};
    m->found.push_back(n);
    return TRUE;
}

}  // namespace

extern "C" {

void zpxregdInfoQFree(REG_DESC *list)
{
    while (list) {
        REG_DESC *next = list->next;
        free(list);
        list = next;
    }
}

}  // extern "C"

namespace {

std::shared_ptr<const RegSnapshot> snapshotTake()
{
    if (snapshotNow)
        return snapshotNow;
    std::vector<const RegEntry *> all;
    if (regTable)
        hashTblEach(
            regTable,
            [](HASH_NODE *node, void *arg) -> BOOL {
                static_cast<std::vector<const RegEntry *> *>(arg)->push_back(reinterpret_cast<RegEntry *>(node));
                return TRUE;
            },
            &all);
    std::sort(all.begin(), all.end(), [](const RegEntry *a, const RegEntry *b) { return strcmp(a->name, b->name) < 0; });
    auto snap = std::make_shared<RegSnapshot>();
    snap->entries.reserve(all.size());
    for (const RegEntry *e : all) {
        snap->entries.push_back({e->name, e->type, e->key});
        snap->bytes += sizeof(RegText) + strlen(e->name) + strlen(e->type) + strlen(e->key) + 3;
    }
    snapshotNow = snap;
    return snapshotNow;
}

// A pattern of a query, compiled; an absent one (or ".*") matches all.
struct Pattern {
    regex_t re;
    bool all = true, compiled = false;
    ~Pattern()
    {
        if (compiled)
            regfree(&re);
    }
    bool set(const char *p)
    {
        if (p == nullptr || strcmp(p, ".*") == 0)
            return true;
        all = false;
        if (zpxPatternCheck(p) != 0 || regcomp(&re, p, REG_EXTENDED | REG_NOSUB) != 0)
            return false;
        compiled = true;
        return true;
    }
    bool matches(const std::string &s) const { return all || regexec(&re, s.c_str(), 0, nullptr, 0) == 0; }
};

void matchSnapshot(RegQuery &q, const Pattern (&pat)[3])
{
    q.found.clear();
    for (const RegText &e : q.snap->entries)
        if (pat[0].matches(e.name) && pat[1].matches(e.type) && pat[2].matches(e.key))
            q.found.push_back(&e);
}

}  // namespace

RegQuery zpxregdQuery(const char *namePat, const char *typePat, const char *keyPat)
{
    RegQuery q;
    Pattern pat[3];
    if (!pat[0].set(namePat) || !pat[1].set(typePat) || !pat[2].set(keyPat)) {
        q.err = ZPX_ERR_REGISTRY_BAD_PATTERN;
        return q;
    }
    zpxregdLock();
    q.snap = snapshotTake();
    zpxregdUnlock();
    matchSnapshot(q, pat);
    // Only the target servers among the matches are looked up in the
    // table, which the snapshot tells without the lock: a listing of
    // thousands of other entries looked each up under the lock, and a
    // crowd of listings at once kept every other peer's request waiting
    // for it (a second and more on a busy machine).
    std::vector<const RegText *> servers;
    for (const RegText *t : q.found)
        if (isBrokdType(t->type.c_str()))
            servers.push_back(t);
    if (servers.empty()) {
        if (q.found.empty())
            q.err = ZPX_ERR_REGISTRY_NAME_NOT_FOUND;
        return q;
    }
    // ping the matching target servers not heard of for a while, then
    // drop the dead ones and match again
    zpxregdLock();
    std::vector<std::pair<std::string, std::string>> due;
    time_t now = time(nullptr);
    for (const RegText *t : servers) {
        RegEntry *e = entryFind(t->name.c_str());
        if (e && isBrokd(e) && now - zpxregdPingInfoTimeGet(e->name) > zpxregdPingDelay)
            due.emplace_back(e->name, e->key);
    }
    // the others of this host only have their ports tried, all at once: one
    // that refuses belongs to a server that died without unregistering
    std::vector<Candidate> tried;
    for (const RegText *t : servers) {
        RegEntry *e = entryFind(t->name.c_str());
        if (e && isBrokd(e) && now - zpxregdPingInfoTimeGet(e->name) <= zpxregdPingDelay &&
            refusalCounts(e->key))
            tried.emplace_back(e->name, e->key);
    }
    std::vector<int> ping = due.empty() ? std::vector<int>{} : pingsUnlocked(due);
    std::vector<Candidate> refusing;
    bool changed = false;
    for (size_t i = 0; i < due.size(); i++) {
        RegEntry *e = entryFind(due[i].first.c_str());
        if (e == nullptr || due[i].second != e->key)
            continue;
        if (ping[i] == REG_PING_ALIVE) {
            zpxregdPingInfoUpdate(e->name);
        } else if (ping[i] == REG_PING_REFUSED && refusalCounts(e->key)) {
            refusing.push_back(due[i]);
        } else if (zpxregdSvrIsDead(e->name)) {
            zpxregdUnregister(due[i].first.c_str());
            changed = true;
        }
    }
    // a refusal seen by the ping is tried once more with the others
    tried.insert(tried.end(), refusing.begin(), refusing.end());
    if (dropRefusing(tried))
        changed = true;
    if (changed || !due.empty())
        q.snap = snapshotTake();
    zpxregdUnlock();
    if (changed || !due.empty())
        matchSnapshot(q, pat);
    if (q.found.empty())
        q.err = ZPX_ERR_REGISTRY_NAME_NOT_FOUND;
    return q;
}

extern "C" {

int zpxregdInit(const char *name, const char *type, const char *key)
{
    if (key == nullptr)
        return -1;
    ownKey = strdup(key);
    regTable = hashTblCreate(12, descCmp, descHash, nullptr);
    if (ownKey == nullptr || regTable == nullptr)
        return -1;
    if (zpxregdRegister(name, type, key) == nullptr)
        return -1;
    deadPeriod = long(zpxregdNUnsuccessPing) * zpxregdPingDelay;
    const char *t = getenv("ZORVAN_REGISTRY_SVR_CONNECT_TIMEOUT");
    if (t && atoi(t) >= 1)
        svrConnectTimeout = {atoi(t), 0};
    return 0;
}

int zpxregdMayUnregister(const char *name, int uid)
{
    RegEntry *e = entryFind(name);
    return e == nullptr || e->owner == -1 || uid == 0 || uid == e->owner;
}

const char *zpxregdOwnKey(void) { return ownKey; }
int zpxregdCount(void) { return entryCount; }
long zpxregdDeadPeriod(void) { return deadPeriod; }
int zpxregdTableReady(void) { return regTable != nullptr; }

/* The table, name-sorted, without pinging (for the database file). */
REG_DESC *zpxregdList(void)
{
    if (regTable == nullptr)
        return nullptr;
    regex_t re;
    regcomp(&re, ".*", REG_EXTENDED | REG_NOSUB);
    MatchArg m{{&re, &re, &re}, nullptr, false, {}};
    hashTblEach(regTable, descMatch, &m);
    matchChain(m);
    regfree(&re);
    return m.head;
}

void zpxregdLock(void)
{
    regLock.lock();
    lockDepth++;
}

void zpxregdUnlock(void)
{
    lockDepth--;
    regLock.unlock();
}

}  // extern "C"
