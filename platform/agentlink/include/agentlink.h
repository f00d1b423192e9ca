/*
 * libagentlink - the back-end library of the target server.
 *
 * It loads the back end that the server's -B option names (a plug-in
 * "<name>.so" exporting <name>FlagsGet and <name>Initialize), hands the
 * back end's option rows to the server, calls Initialize when the server
 * attaches, and owns the RPC core: the one ONC RPC client of the agent link,
 * through which every agent request goes, one at a time.
 *
 * Status routines answer OK (0) or ERROR (-1) with a code in the thread's
 * error variable (errnoGet), unless they say they answer a code.
 */
#ifndef AGENTLINK_H
#define AGENTLINK_H

#include <stdint.h>
#include <rpc/rpc.h>

#include "dorn.h"
#include "zdbProto.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Tool-exchange codes the library sets. */
/* the back end's shared object cannot be opened */
#define BKEND_ERR_CANT_OPEN_SHARED_FILE ZPX_ERR_DLL_CANT_OPEN_SHARED_FILE
/* FlagsGet or Initialize missing */
#define BKEND_ERR_CANT_BIND_FUNCTION    ZPX_ERR_DLL_CANT_BIND_FUNCTION
#define BKEND_ERR_TARGET_UNKNOWN        ZPX_ERR_SVR_TARGET_UNKNOWN
#define BKEND_ERR_INVALID_DEVICE        ZPX_ERR_SVR_INVALID_DEVICE
#define BKEND_ERR_LOG_IN_USE            ZPX_ERR_SVR_BKEND_LOG_IN_USE

/* Back-end descriptor: Initialize's second argument. The back end writes
 * name, linkType and linkSpeed and reads coreValue after rpcCoreInit. */
typedef struct bkend_desc {
    void *coreState;         /* 1. the RPC core's */
    const char *name;        /* 2. display name of the link */
    int32_t linkType;        /* 3. 255 UDP and pipe, 2 serial */
    int32_t linkSpeed;       /* 4. bit rate of a serial line, else 0 */
    void *coreReserved;      /* 5. the RPC core's */
    uint32_t coreValue;      /* 6. set by rpcCoreInit: the link's id (small integer, never 0) */
} BKEND_DESC;

/* Target link descriptor: Initialize's third argument. */
typedef struct bkend_link_desc {
    void *first;             /* 1. not touched by the back end */
    uint32_t flags;          /* 2. 0x20000 */
    uint32_t version;        /* 3. 1 */
    uint32_t coreValue;      /* 4. copy of BKEND_DESC.coreValue */
} BKEND_LINK_DESC;

#define BKEND_LINK_UDP     255
#define BKEND_LINK_SERIAL  2
#define BKEND_LINK_FLAGS   0x20000

/* The two entries every back end exports (extern "C"). */
typedef FLAG_DESC *(*BKEND_FLAGS_GET_RTN)(void);
typedef STATUS (*BKEND_INIT_RTN)(char *tgtName, BKEND_DESC *pDesc, BKEND_LINK_DESC *pLink);

/* ---- back-end loading -------------------------------------------------- */
/* Loads the back end `name` (looked up like every plug-in: see dynlkFvBind)
 * and binds <name>FlagsGet and <name>Initialize. A later call replaces the
 * loaded back end. ERROR with ZPX_ERR_DLL_CANT_OPEN_SHARED_FILE (no such object) or
 * ZPX_ERR_DLL_CANT_BIND_FUNCTION (entries
 * missing). */
STATUS bkendAttach(const char *name);
/* The loaded back end's flag table (ended by a row with a NULL long name),
 * or NULL when none is loaded. */
FLAG_DESC *bkendFlagGet(void);
/* Name of the loaded back end, NULL when none. */
const char *bkendNameGet(void);
/* Calls the loaded back end's Initialize with the two descriptors (which
 * the caller owns; they are zeroed first). ERROR with the back end's code,
 * or ZPX_ERR_DLL_CANT_OPEN_SHARED_FILE when nothing is loaded. On success the
 * RPC core is ready. */
STATUS bkendInitialize(const char *tgtName, BKEND_DESC *pDesc, BKEND_LINK_DESC *pLink);
/* Remembers the routine that installs agent service group N; answers the
 * previous one. bkendDsaGet answers it (NULL when none). */
typedef int (*BKEND_DSA_RTN)(int groupNumber);
BKEND_DSA_RTN bkendDsaEnable(BKEND_DSA_RTN routine);
BKEND_DSA_RTN bkendDsaGet(void);
/* 1 when the loaded back end can carry target-agent service groups (the
 * server enables their installation from it), 0 when none is loaded. */
int bkendDsaCapable(void);

/* ---- back-end trace log ------------------------------------------------ */
/* Starts tracing every agent request (procedure, status, time taken) into
 * `fileName` (opened with O_NOFOLLOW, created 0600, truncated). maxSize > 0:
 * the file starts again from the top when it would grow beyond it. filter:
 * an extended regular expression that a line must match to be written (NULL
 * or "" = all). A NULL or empty file name does nothing and answers OK.
 * ERROR with ZPX_ERR_SVR_BKEND_LOG_IN_USE when a log is already open, or errno
 * from open/regcomp. */
#ifdef __cplusplus
STATUS bkendLogInit(const char *fileName, int maxSize, const char *filter = NULL);
#else
STATUS bkendLogInit(const char *fileName, int maxSize, const char *filter);
#endif
void bkendLogClose(void);

/* ---- RPC core ---------------------------------------------------------- */
/* Takes over `client` (the core destroys it later). timeoutSec: the wait
 * before a resend (already given to the client); retry: sends per request.
 * A call's total time-out is timeoutSec * retry seconds (at least 1 s).
 * Fills pDesc->coreState/coreReserved/coreValue. An earlier client is
 * destroyed. Answers OK. */
STATUS rpcCoreInit(CLIENT *client, int timeoutSec, int retry, BKEND_DESC *pDesc);
/* Destroys the client; later calls fail with ZPX_ERR_AGENT_NO_CONNECTION. */
void rpcCoreEnd(void);
/* Nonzero while the core holds a client. */
int rpcCoreActive(void);
/* Total time-out of one call in milliseconds (from rpcCoreInit, or set). */
int rpcCoreTimeoutGet(void);
void rpcCoreTimeoutSet(int ms);

/* ---- typed calls (target-management library) --------------------------- */
/* One agent request: encode `in` with xdrIn, wait for the reply and decode it
 * into `out` with xdrOut. Answers 0, the reply's status word (every reply
 * record begins with it; xdrOut == xdr_void counts as 0), or a link code:
 * ZPX_ERR_AGENT_NO_CONNECTION no client (not attached),
 * ZPX_ERR_AGENT_COMMUNICATION_ERROR time-out, send, receive or decode failure
 * (the link is broken), ZPX_ERR_AGENT_UNSUPPORTED_REQUEST procedure unknown to
 * the agent, ZPX_ERR_AGENT_INVALID_PARAMS arguments the agent could not decode
 * or that cannot be encoded.
 * The code is also left in the thread's error variable. Release `out` with
 * xdr_free(xdrOut, out) whatever the answer. Calls are serialised. */
uint32_t zdbCall(uint32_t proc, xdrproc_t xdrIn, void *in, xdrproc_t xdrOut, void *out);
/* Same with an explicit total time-out (ms), e.g. for long direct calls. */
uint32_t zdbCallTimed(uint32_t proc, xdrproc_t xdrIn, void *in, xdrproc_t xdrOut, void *out,
                      int timeoutMs);
/* Whether the agent may have events queued: 0 only when the last reply
 * (of any call) came less than idleMs ago and said that none were queued
 * then (the pending-event state our agents put in every reply's verifier:
 * docs/design/agent-protocol.md); 1 otherwise, also when the agent does not
 * say. The event poll that follows every request asks the agent only on 1. */
int zdbEventsMayBePending(int idleMs);

/* Connects (ZDB_CONNECT) and keeps the agent's mtu for the transfers below.
 * `info` may be NULL; else it is filled (release with xdr_free(xdr_ZDB_TGT_INFO, info)). */
uint32_t zdbConnect(uint32_t sessionId, const char *hostName, ZDB_TGT_INFO *info);
/* The transfer size per request for the mtu the agent reported (or the
 * serial-line mtu before any connect). */
uint32_t zdbXferMax(void);
/* Memory transfers of any size, split into requests of zdbXferMax bytes.
 * width 0 (any), 1, 2 or 4. Answer 0 or the first failing request's code;
 * nothing is written to `buf` beyond what was read. */
uint32_t zdbMemRead(uint32_t addr, void *buf, uint32_t numBytes, uint32_t width);
uint32_t zdbMemWrite(uint32_t addr, const void *buf, uint32_t numBytes, uint32_t width);

/* ---- simulator pipes ---------------------------------------------------- */
/* The directory of the simulator's two FIFOs: $ZORVAN_PIPE_DIR, else
 * $XDG_RUNTIME_DIR/celvane, else /tmp/celvane-<uid>; created (mode 0700)
 * when missing. It must be a real directory (not a symbolic link) owned by
 * the user with no access for group or others. Writes it to dir; OK or
 * ERROR (message logged, errno set). */
STATUS zdbPipeDirGet(char *dir, size_t size);
/* The two FIFO paths in that directory: "pvsim_h2t_<uid>" (host to target)
 * and "pvsim_t2h_<uid>" (target to host). */
STATUS zdbPipePathsGet(char *h2t, char *t2h, size_t size);
/* Opens a FIFO for reading and writing (so the open never waits for the
 * peer), creating it with mode 0600 when nothing is at the path. Refuses
 * (ERROR, message logged) anything that is not a FIFO owned by the user,
 * and never follows a symbolic link. Answers the descriptor. */
int zdbFifoOpen(const char *path);

#ifdef __cplusplus
}
#endif

#endif /* AGENTLINK_H */
