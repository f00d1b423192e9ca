/*
 * tsRpc.h - the target server's tool-exchange service engine and its
 * thread-per-connection TCP transport.
 *
 * The engine keeps a 501-slot procedure table (0..500), creates the RPC
 * service (a transient program over TCP, published as the server's key),
 * accepts tool connections on the calling thread and serves each on a
 * thread of its own, one call after the other.  Every call goes through the
 * dispatcher: kill/restart flags, null procedure, slot lookup, AUTH_UNIX
 * credentials against the server lock and the authorised users, the attach
 * check, decode, log, handler, reply, release of what the handler
 * allocated, release of the request, event poll.
 *
 * What the target server itself supplies (handlers, attach state, request
 * logger, kill and restart flags, clean exit) comes in through
 * TS_RPC_HOOKS; a hook left NULL has the default noted beside it.
 */
#ifndef TS_RPC_H
#define TS_RPC_H

#include "zpxMsg.h"

#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TGT_RPC_SVC_MAX 500   /* highest procedure number of the table */

/* A procedure handler: gets the decoded request and the zeroed reply area
 * and answers the reply record to send (normally the one it was given). */
typedef void *(*TGT_RPC_HANDLER)(void *request, void *reply);

typedef struct tgt_rpc_svc {
    uint32_t number;
    TGT_RPC_HANDLER handler;
    ZPX_XDR_RTN xdrIn;      /* decodes the request record */
    ZPX_XDR_RTN xdrOut;     /* encodes the reply record */
    void *spare;            /* stored, not read */
} TGT_RPC_SVC;

typedef int (*TGT_RPC_SVC_ADD_RTN)(uint32_t number, TGT_RPC_HANDLER handler, ZPX_XDR_RTN xdrIn,
                                   ZPX_XDR_RTN xdrOut, void *spare);

typedef struct ts_rpc_hooks {
    /* Installs the protocol's procedures with the routine it is given
     * (called by tgtRpcSvcKey after the table is cleared). NULL: none. */
    void (*svcInstall)(TGT_RPC_SVC_ADD_RTN add);
    /* Kill and restart flags (the target-management library's).
     * NULL: flags of the engine's own, see tgtRpcKillSet/tgtRpcRestartSet. */
    int (*killGet)(void);
    void (*killSet)(int on);
    int (*restartGet)(void);
    /* Nonzero when the target is attached. NULL: always attached. */
    int (*attachedGet)(void);
    /* Nonzero when the target was attached and its link broke: the tools
     * may still take and register for their events (the line that tells of
     * the broken link among them). NULL: never. */
    int (*linkLostGet)(void);
    /* Polls the back end for target events after every call. NULL: none. */
    void (*eventPoll)(void);
    /* The request logger: once with the decoded request (isRequest 1,
     * errCode 0), once with the reply. NULL: no log. */
    void (*log)(uint32_t number, void *record, int isRequest, uint32_t errCode,
                unsigned long threadId);
    /* Ends the server after a kill (runs its clean-up); should not return.
     * NULL: dornShutdown(0). */
    void (*shutdown)(void);
    /* A tool connection closed (its number, see tgtRpcConnIdGet), on the
     * connection's thread after its last call. NULL: nothing. */
    void (*connClosed)(uint32_t connId);
} TS_RPC_HOOKS;

/* Copies the hooks; call before tgtRpcSvcKey. */
void tgtRpcHooksSet(const TS_RPC_HOOKS *hooks);

/* Server users and times (uid words hold -1 when unset). */
extern int brokdUser;          /* creator, then last authenticated user */
extern int brokdVisitor;       /* last attach/detach/info user */
extern int brokdLockedUser;    /* lock holder or -1 */
extern time_t brokdStart;
extern time_t brokdAccess;

/* Creates the service, clears and fills the table, binds the optional
 * "zpxUsrSvc" library; answers the key (malloc'd) or NULL. */
char *tgtRpcSvcKey(int pmapUsed);
/* Serves on the calling thread; does not return while the server lives. */
void tgtRpcSvcRun(int lock);
/* The listening transport (NULL before tgtRpcSvcKey). */
SVCXPRT *tgtRpcRendezvousXprt(void);

int tgtRpcSvcAdd(uint32_t number, TGT_RPC_HANDLER handler, ZPX_XDR_RTN xdrIn, ZPX_XDR_RTN xdrOut,
                 void *spare);
TGT_RPC_SVC *tgtRpcSvcGet(uint32_t number);
void tgtRpcSvcDispatch(struct svc_req *request, SVCXPRT *transport);
void tgtRpcClientsServe(SVCXPRT *transport);
int tgtRpcSvcAuthenticate(struct svc_req *request, SVCXPRT *transport);
int tgtRpcAttachCheck(struct svc_req *request, SVCXPRT *transport);
/* Releases what a reply points to once it is sent: xdr_free of the
 * procedure's reply routine (a handler puts only memory it allocated with
 * malloc there, and never the request's). 1 done, 0 nothing to release. */
int tgtRpcFreeResult(uint32_t number, ZPX_XDR_RTN xdrOut, void *reply);
/* Gives the memory malloc keeps after large requests and replies back to
 * the system once no call has been served for a second and some were since
 * the last time; call it from one timer thread. 1 when it trimmed. */
int tgtRpcIdleTrim(void);
/* The requesting user takes the lock; seconds nonzero: it ends by itself
 * after that many seconds, unless it was taken again or cleared meanwhile. */
int tgtRpcSvcLock(int seconds);
int tgtRpcSvcUnlock(void);

/* What the calling thread serves: its connection's number (0 outside a
 * connection thread; numbers are never reused), the connection peer's IPv4
 * address in host order (0 outside a connection; an IPv6 peer that is no
 * mapped IPv4 address gives all ones), and the AUTH_UNIX uid of the call
 * being served (-1 before the first). */
uint32_t tgtRpcConnIdGet(void);
/* The error lines the server logged while it served the calling
 * connection's last failed call ("" when none). */
const char *tgtRpcErrTextGet(void);
/* Gives the reason of the call being served, should it fail, in place of
 * the error lines it logged (work done on another thread, say). */
void tgtRpcErrTextSet(const char *text);
uint32_t tgtRpcCallerAddrGet(void);
int tgtRpcCallerUidGet(void);
/* Nonzero when the calling connection's peer is this host (it reached the
 * server on the very address it comes from). */
int tgtRpcCallerIsLocal(void);

/* The engine's own kill and restart flags (when no hooks are given). */
void tgtRpcKillSet(int on);
void tgtRpcRestartSet(int on);

/* Transport: a connection transport over an open socket (not entered in
 * the RPC library's table); NULL on failure (the socket is left open). */
SVCXPRT *tgtRpcConnCreate(int sock, u_int sendSize, u_int recvSize);
/* Replaces the listener's receive operation by the acceptor that serves
 * every connection on a thread of its own. */
void tgtRpcListenerSetup(SVCXPRT *listener);
/* Another program's dispatcher for the calls of every connection (the
 * registry daemon serves its own program this way); NULL: the engine's. */
void tgtRpcDispatchSet(void (*dispatch)(struct svc_req *, SVCXPRT *));
/* Time a peer has to take a whole reply, in ms (0, the default: no
 * limit); a peer that leaves it unread longer loses its connection. */
void tgtRpcReplyDrainSet(unsigned ms);
/* Number of connections being served (tests, statistics); a thread whose
 * connection closed waits a while for the next one. */
int tgtRpcConnCount(void);

#ifdef __cplusplus
}
#endif

#endif /* TS_RPC_H */
