/* zpxregd.h - the registry daemon's own routines (not a public interface). */
#ifndef ZPXREGD_H
#define ZPXREGD_H

#include "dorn.h"
#include "zpxapi.h"

#include <string>
#include <sys/time.h>
#include <vector>

extern "C" {

/* A query node or a looked-up entry; the strings belong to the table. */
typedef struct reg_desc {
    char *name;
    char *type;
    char *key;
    struct reg_desc *next;
} REG_DESC;

extern char *zpxregdName;
extern int rebootWaitTime;
extern int zpxregdVerbose;
extern int pmapUsed;
extern int zpxregdPingDelay;
extern int zpxregdNUnsuccessPing;
extern char zpxregdDBDirectory[1024];
extern struct timeval svrConnectTimeout;
extern int isInitializing;
/* the registry's error variable (a tool-exchange code), per thread */
extern thread_local uint32_t zpxregdErr;
/* uid of the request being served (AUTH_UNIX), -1 when unknown, per thread */
extern thread_local int zpxregdCallerUid;
/* most entries the table holds (-maxEntries), own entry included */
extern int zpxregdMaxEntries;
/* ms a peer has to take a reply (-drain seconds) */
extern int zpxregdDrainSeconds;
/* send buffer of a peer's connection (-peerOutput bytes) */
extern int zpxregdPeerOutput;
/* most bytes held for listings not yet read, in all (-maxHeld) */
extern int zpxregdMaxHeld;

/* Longest name, type and key a registration may carry: a server's name is
 * "name@host", its key "rpc/host/address/program/version/tcp/port". */
#define ZPXREGD_NAME_MAX ZPX_REGISTRY_NAME_MAX
#define ZPXREGD_TYPE_MAX 256
#define ZPXREGD_KEY_MAX 512

/* table (zpxregd.cpp) */
int zpxregdInit(const char *name, const char *type, const char *key);
REG_DESC *zpxregdRegister(const char *name, const char *type, const char *key);
int zpxregdUnregister(const char *name);
REG_DESC *zpxregdInfo(const char *name);
void zpxregdInfoQFree(REG_DESC *list);
REG_DESC *zpxregdList(void);
/* Nonzero when uid may remove the entry: its registrant, root, or anyone
 * for an entry whose registrant is unknown (restored from the file). */
int zpxregdMayUnregister(const char *name, int uid);
const char *zpxregdOwnKey(void);
long zpxregdDeadPeriod(void);
int zpxregdTableReady(void);
void zpxregdLock(void);
void zpxregdUnlock(void);

/* database and liveness (zpxregdDb.cpp) */
int zpxregdDataBaseDirectorySet(int argc, char **argv, void *pVar);
int zpxregdDataBaseInit(const char *hostName);
/* Nonzero when zpxregdDataBaseInit had to make the database directory
 * (it, or a folder above it, did not exist). */
int zpxregdDataBaseDirMade(void);
/* After a failed zpxregdDataBaseInit: the folder of the path that could not
 * be used and why ("" when there is no path to tell of). */
const char *zpxregdDataBaseDirProblem(void);
int zpxregdDataBaseSave(void);
/* Appends one change to the journal ('+' a registration with its type and
 * key, '-' a removal) and syncs it; now and then folds the journal into the
 * database file. */
int zpxregdDataBaseLog(char op, const char *name, const char *type, const char *key);
/* Number of entries in the table. */
int zpxregdCount(void);
int zpxregdDataBaseRestore(void);
int zpxregdSvrPing(const char *name, const char *key);
int zpxregdSvrIsDead(const char *name);
int zpxregdPingInfoInsert(const char *name);
int zpxregdPingInfoUpdate(const char *name);
int zpxregdPingInfoDelete(const char *name);
time_t zpxregdPingInfoTimeGet(const char *name);
int zpxregdKeyIPMatch(const char *key1, const char *key2);
/* What a ping of a server found: it answered; it did not answer in time
 * (busy, or its host unreachable: it may yet come back); or nothing listens
 * on its port any more (its process is gone), so its entry is stale. */
enum { REG_PING_ALIVE = 0, REG_PING_SILENT = -1, REG_PING_REFUSED = -2 };
/* One of REG_PING_*. */
int regRpcSvrPing(const char *key, struct timeval timeout);

}

#include <memory>
#include <vector>

/* Whether nothing listens any more on the port of each key, found by a
 * connection attempt alone, all at once and within waitMs: a key whose
 * attempt is still under way then counts as listening. */
std::vector<bool> regSvrRefuses(const std::vector<std::string> &keys, int waitMs);

/* One entry of a snapshot of the table. */
struct RegText {
    std::string name, type, key;
};
/* The table at one moment, in name order; shared, never changed. */
struct RegSnapshot {
    std::vector<RegText> entries;
    size_t bytes = 0;   // what it holds
};
/* A query's answer: the matching entries of a snapshot (which it keeps
 * alive), or the error (a tool-exchange code) when none. */
struct RegQuery {
    std::shared_ptr<const RegSnapshot> snap;
    std::vector<const RegText *> found;
    uint32_t err = 0;
};
/* Matches the patterns (absent: everything) without holding the table's
 * lock; pings the matching target servers that are due first. */
RegQuery zpxregdQuery(const char *namePat, const char *typePat, const char *keyPat);

#endif
