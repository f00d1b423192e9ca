/*
 * zpxapi.h - the tool-exchange client library.
 *
 * A client handle (HZPX) is one tool's state: after zpxToolAttach it keeps
 * the target server's name, the tool's name and identifier, a message core
 * to copy into requests, the connection's exchange handle and the last
 * error code.  Routines answer 0 (OK) or -1 (ERROR) and leave the error
 * code in the handle (zpxErrGet) and in the thread's errno.
 *
 * Registry: the daemon runs on the host ZORVAN_REGISTRY names ("localhost"
 * when unset), on TCP port 2340.  ZORVAN_REGISTRY_PORT overrides the port;
 * it exists for tests, which must not depend on owning port 2340.
 *
 * Keys: "rpc/<host>/<address>/<program>/<version>/tcp/<port>".
 */
#ifndef ZPX_API_H
#define ZPX_API_H

#include "zpxMsg.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zpx_handle *HZPX;
typedef struct zpx_exchange *HEXCHANGE;

/* ---- handles and attach ------------------------------------------------ */
int zpxInitialize(HZPX *pHandle);
int zpxTerminate(HZPX handle);           /* detaches first when attached */

/* Finds serverName in the registry (information request, which also tells
 * whether the server is alive), connects to its key and sends
 * ZPX_TOOL_ATTACH as toolName.  Errors: ZPX_ERR_API_REGISTRY_UNREACHABLE,
 * ZPX_ERR_API_SERVER_NOT_FOUND, the registry's own codes, exchange codes. */
int zpxToolAttach(HZPX handle, const char *serverName, const char *toolName);
/* Attaches to a server by its key, without the registry. */
int zpxToolAttachByKey(HZPX handle, const char *key, const char *serverName,
                       const char *toolName);
int zpxToolDetach(HZPX handle);

const char *zpxTargetNameGet(HZPX handle);   /* server name, NULL before attach */
const char *zpxToolNameGet(HZPX handle);
uint32_t zpxToolIdGet(HZPX handle);
const char *zpxServerKeyGet(HZPX handle);
/* The core to copy into requests: objId = tool id, protVersion set. */
const ZPX_CORE *zpxMsgCoreGet(HZPX handle);
/* The connection's exchange handle, NULL when not attached. */
HEXCHANGE zpxExchangeHandleGet(HZPX handle);

/* ---- exchanges --------------------------------------------------------- */
/* One RPC call of `procedure` on the connection: `in` is encoded with the
 * procedure's request routine, the reply decoded into `out` (which must be
 * zeroed) with its reply routine.  Procedures not in the protocol table
 * need zpxExchangeRaw.  Calls on one exchange handle are serialised.
 * Errors: ZPX_ERR_EXCHANGE_* codes (time-out, transport ...) or RPC status
 * codes (1..17) for RPC-level refusals. */
int zpxExchange(HEXCHANGE exchange, uint32_t procedure, void *in, void *out);
int zpxExchangeRaw(HEXCHANGE exchange, uint32_t procedure, ZPX_XDR_RTN xdrIn, void *in,
                   ZPX_XDR_RTN xdrOut, void *out);
uint32_t zpxExchangeErrGet(HEXCHANGE exchange);
/* Releases what the exchange decoded into `out` (not `out` itself). */
int zpxExchangeFree(HEXCHANGE exchange, uint32_t procedure, void *out);
#define ZPX_EXCHANGE_TIMEOUT_GET 1
#define ZPX_EXCHANGE_TIMEOUT_SET 2
/* request 1 reads and 2 sets the time-out in milliseconds (default 10 s). */
int zpxExchangeControl(HEXCHANGE exchange, int request, uint32_t *pMs);

/* Connects an exchange handle straight to a key (used by the library
 * itself and by programs that talk to a service without a tool handle). */
HEXCHANGE zpxExchangeCreate(const char *key, uint32_t *pErr);
void zpxExchangeDelete(HEXCHANGE exchange);

/* ---- errors ------------------------------------------------------------ */
uint32_t zpxErrGet(HZPX handle);
/* "ZPX_ERR_..." name, the system's message for codes up to 999, or
 * "ZPX Error 0x..." for unknown codes. */
const char *zpxErrMsgGet(HZPX handle);
const char *zpxErrCodeMsg(uint32_t code);
/* What the attached server logged while it failed the tool's last request
 * (a loader's reason, say): asked of the server, kept in the handle until
 * the next call; "" when it said nothing or the handle is not attached. */
const char *zpxErrTextGet(HZPX handle);
/* Nonzero for the codes a server answers (not the client library's or the
 * exchange's own): those for which zpxErrTextGet may have something. */
int zpxErrIsServers(uint32_t code);
typedef void (*ZPX_ERR_HANDLER)(HZPX handle, uint32_t code, void *arg);
/* Records code as the handle's last error and runs the installed handlers. */
int zpxErrDispatch(HZPX handle, uint32_t code);
int zpxErrHandlerAdd(ZPX_ERR_HANDLER handler, void *arg);
int zpxErrHandlerRemove(ZPX_ERR_HANDLER handler, void *arg);

/* Releases a result that a library call returned (registry descriptors,
 * lists ...).  A pointer the library did not hand out is refused
 * (ZPX_ERR_API_INVALID_ARG). */
int zpxResultFree(HZPX handle, void *result);

/* ---- registry ---------------------------------------------------------- */
/* Each answers a descriptor (list) owned by the handle until zpxResultFree
 * or zpxTerminate, or NULL with the error in the handle. */
ZPX_SVR_DESC *zpxRegister(HZPX handle, const char *name, const char *type, const char *key);
/* The longest name a registration may carry (a target server's is
 * "name@host"); past it, or with a control character, the registry
 * answers ZPX_ERR_REGISTRY_BAD_FIELD. */
#define ZPX_REGISTRY_NAME_MAX 256
int zpxUnregister(HZPX handle, const char *name);
ZPX_SVR_DESC *zpxInfoGet(HZPX handle, const char *name);
ZPX_SVR_DESC *zpxInfoQ(HZPX handle, const char *namePattern, const char *typePattern,
                       const char *keyPattern);
/* 1 when the service behind `key` answers a null call (NULL: the registry
 * daemon), else 0. */
int zpxProbe(const char *key);
/* The registry's host and port as the environment sets them. */
const char *zpxRegistryHost(void);
int zpxRegistryPort(void);
/* The port a ZORVAN_REGISTRY_PORT text names (decimal, 1 to 65535), or 0
 * when it names none: zpxRegistryPort then takes the fixed port. */
int zpxRegistryPortParse(const char *text);
/* What to do about the two failures a user meets first when a tool
 * attaches to the server `name`, told by the error text `why` (which names
 * the error): nothing answers at the registry's address, or the registry
 * knows no such server. Writes one line (with its line end) into `buf` and
 * answers it, or NULL for any other failure. */
const char *zpxAttachHint(const char *why, const char *name, char *buf, size_t size);

/* ---- keys -------------------------------------------------------------- */
typedef struct zpx_rpc_key_parts {
    char host[256];
    char address[64];
    uint32_t program;
    uint32_t version;
    char protocol[8];
    uint32_t port;
} ZPX_RPC_KEY_PARTS;

typedef void (*ZPX_RPC_DISPATCH)(struct svc_req *, SVCXPRT *);

/* Creates an RPC service and answers its key (malloc'd; the caller frees),
 * or NULL.  program 0 picks a free transient program number.  protocol 6
 * (TCP) only.  *pTransport NULL (or pTransport NULL): a TCP listener is
 * made; a transport already in *pTransport is used as it is.  Without the
 * portmapper the fixed-port option is set (listener port 0: a port of the
 * system's choice, not registered anywhere); with it, the service is
 * registered at the local portmapper. */
char *zpxRpcKey(uint32_t program, uint32_t version, int protocol, ZPX_RPC_DISPATCH dispatcher,
                int portmapperUsed, SVCXPRT **pTransport);
/* Forms a key from its parts (host name, dotted address ...). */
int zpxRpcKeyFormat(char *buf, size_t size, const char *host, const char *address,
                    uint32_t program, uint32_t version, uint32_t port);
/* 0 and the parts, or -1 (ZPX_ERR_EXCHANGE_BAD_KEY) for a malformed key. */
int zpxRpcKeySplit(const char *key, ZPX_RPC_KEY_PARTS *pParts);

/* ---- direct calls ------------------------------------------------------ */
/* Frees a symbol chain (names and module names with it); the list head is
 * emptied, not freed. */
void zpxSymListFree(ZPX_SYM_LIST *list);
/* Name of an event type ("ZPX_EVENT_CTX_START"), NULL when unknown. */
const char *zpxEventToStrType(uint32_t eventType);

/* The calls below answer on the handle's connection.  A pointer result is
 * owned by the handle: zpxResultFree releases it (zpxTerminate releases
 * what is left); NULL (or -1) leaves the error in the handle. */

/* 1 for a little-endian target, 0 for a big-endian one, -1 on failure. */
int zpxTargetEndianGet(HZPX handle);
/* A fact of a CPU type of the target server's CPU table: infoType 1 the
 * architecture directory, 2 the leading symbol character, 3 the demangling
 * style, 4 the CPU name.  A malloc'd text the caller frees, NULL when the
 * CPU or the fact is unknown. */
char *zpxCpuInfoGet(uint32_t cpuNumber, int infoType);
/* The disassembly of nInst instructions from startAddr (nInst 0: up to
 * endAddr), every batch of the server's answer joined into one text. */
char *zpxMemDisassemble(HZPX handle, TGT_ADDR_T startAddr, uint32_t nInst, TGT_ADDR_T endAddr,
                        BOOL32 printAddr, BOOL32 printOpcodes, BOOL32 hexAddr);
/* The symbols of one module (by its file name or its identifier): those
 * whose name matches `name` (a regular expression; NULL: any), or, with
 * value nonzero and no name, those of that value; unknownOnly lists the
 * module's undefined symbols instead.  Every batch is joined. */
ZPX_SYM_LIST *zpxSymListByModuleNameGet(HZPX handle, const char *moduleName, const char *name,
                                        TGT_ADDR_T value, BOOL32 unknownOnly);
ZPX_SYM_LIST *zpxSymListByModuleIdGet(HZPX handle, uint32_t moduleId, const char *name,
                                      TGT_ADDR_T value, BOOL32 unknownOnly);

/* Object-module loads.  The descriptor gives the file name, the load flags
 * and, as its third word (moduleId), where the file is read: nonzero, the
 * target server opens it by name; 0, the library reads it here and sends
 * it in packets.  Its sections (at most three: text, data, bss) carry the
 * wanted addresses.  A relative name is made absolute first. */
ZPX_LD_M_FILE_DESC *zpxObjModuleLoad(HZPX handle, const ZPX_LD_M_FILE_DESC *desc);
/* The same load run by the server in the background. */
int zpxObjModuleLoadStart(HZPX handle, const ZPX_LD_M_FILE_DESC *desc);
/* Where a background load stands: loadState 0 while it runs, with its
 * three progress numbers (the load's phase, bytes done and bytes in all);
 * 1 when it has ended, with the loaded module's descriptor. */
typedef struct zpx_load_report {
    uint32_t loadState;
    uint32_t progress[3];
    ZPX_LD_M_FILE_DESC fileDesc;
} ZPX_LOAD_REPORT;
ZPX_LOAD_REPORT *zpxObjModuleLoadProgressReport(HZPX handle);
int zpxObjModuleLoadCancel(HZPX handle);

/* ---- calls of the target shell ------------------------------------------ */
int zpxTargetAttach(HZPX handle);
/* The target's CPU type number (the server's CPU table), -1 on failure. */
int zpxTargetCpuTypeGet(HZPX handle);
int zpxMemRead(HZPX handle, TGT_ADDR_T source, void *buffer, uint32_t numBytes);
int zpxMemWrite(HZPX handle, const void *buffer, TGT_ADDR_T destination, uint32_t numBytes);
/* A block of the target's memory pool; 0 on failure. */
TGT_ADDR_T zpxMemAlloc(HZPX handle, uint32_t numBytes);
/* The symbol at or below value (the nearest one the server finds). */
ZPX_SYMBOL *zpxSymFindByValue(HZPX handle, TGT_ADDR_T value);
int zpxSymAdd(HZPX handle, const char *name, TGT_ADDR_T value, uint8_t type);
/* Every symbol of the target whose name matches the regular expression. */
ZPX_SYM_LIST *zpxSymListGet(HZPX handle, const char *regex);
/* Writes bytes to a virtual I/O channel of the target. */
int zpxVioWrite(HZPX handle, uint32_t channel, const void *data, uint32_t numBytes);
/* Asks the server to push this tool's event lines to a socket of ours
 * (on the loopback) as they happen, instead of keeping them queued. */
int zpxAsyncNotifyEnable(HZPX handle);
int zpxAsyncNotifyDisable(HZPX handle);
/* The next event for this tool without waiting: from the notification
 * socket when it is on, else from the server's queue.  NULL when there is
 * none (the error is then 0) or on failure.  The event's additional data,
 * when it has some, comes with it. */
ZPX_EVENT_DESC *zpxAsyncEventGet(HZPX handle);

/* Regular expressions from peers (registry queries, event patterns) are
 * weighed before they are compiled: at most ZPX_PATTERN_LENGTH_MAX bytes,
 * no repetition count above ZPX_PATTERN_COUNT_MAX, and at most
 * ZPX_PATTERN_WEIGHT_MAX characters once every repetition is written out.
 * 0 when the pattern may be compiled, -1 otherwise. */
#define ZPX_PATTERN_LENGTH_MAX 1024
#define ZPX_PATTERN_COUNT_MAX 255
#define ZPX_PATTERN_WEIGHT_MAX 4096
int zpxPatternCheck(const char *pattern);

#ifdef __cplusplus
}
#endif

#endif /* ZPX_API_H */
