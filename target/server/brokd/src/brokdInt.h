// Internal declarations of the target server.
#ifndef BROKD_INT_H
#define BROKD_INT_H

#include "brokd.h"

#include <dorn.h>
#include <targetctl.h>
#include <zpxMsg.h>
#include <zpxapi.h>

#include <cstring>
#include <ctime>
#include <string>

#include <tsRpc.h>

// A reply is released with xdr_free of its record's routine once it is
// sent: everything it points to is the handler's own allocation. A copy of
// a text (NULL stays NULL) for the reply to own.
inline char *dupText(const char *s) { return s ? strdup(s) : nullptr; }

// What the procedures need to know of the engine's users and times.
struct TsUsers {
    long requester;     // uid of the last authenticated request (-1 unknown)
    long visitor;       // uid of the last attach/detach/information request
    long lockHolder;    // uid holding the lock, -1 none
    time_t start;       // when serving began
    time_t access;      // last authenticated request
};
TsUsers tsUsersGet();
// The requesting peer's IPv4 address on the current connection (0 unknown).
uint32_t tsPeerAddrGet();

// Detaches a tool as its detach request does (event line to the others,
// pending work released); -1 for an unknown tool.
extern "C" int tsToolDrop(uint32_t id);
// Detaches every tool that the connection attached (its number from the
// engine) when that connection closes.
extern "C" void tsToolsOfConnDrop(uint32_t connId);

// Option values the procedures read.
struct BrokdOptions {
    const char *coreFileNameParam = nullptr;
    int coreAllSyms = 0, coreNoSyms = 0;
    const char *objectFormat = nullptr;
    const char *displayName = nullptr;
    int symTblSync = 0;
    const char *tsfsRoot = nullptr;
    int tsfsReadWrite = 0;
    int consoleMode = 0;
    int allowPipes = 0;
    const char *logDir = nullptr;
    const char *svcDir = nullptr;
    int maxTools = 256;          // tools attached at once
    int maxToolsPerConn = 32;    // tools one connection attaches
    int maxToolsPerUser = 64;    // tools one user (uid) attaches, on all its connections
};
extern BrokdOptions brokdOpts;

// The symbol-lookup mutex (created by brokdCoreInit).
extern SEM_ID tsSymMutex;

extern "C" int tsZpxSvcInstallWith(TGT_RPC_SVC_ADD_RTN add);

// Completes the argument kinds of a call or task (`pReserved` of the
// record, ZPX_ARG_* of each word) for the target: TGT_ARGS_FP_REGS when
// the object module that holds the routine was built to take
// floating-point arguments in floating-point registers. 0, or
// ZPX_ERR_SVR_EINVAL for kinds that do not describe ten words.
extern "C" uint32_t tsCallArgKindsComplete(ZPX_MSG_CONTEXT_DESC *d);

// Event line helpers: "<type string>" then fields.
void tsEvtLineStart(char *line, uint32_t eventType);

// The module-loading hook of the target initialisation: called with the
// core file (or null) and the object format; 0 or -1. Set by the module
// procedures when they are linked in; without it there is no loader.
extern int (*tsLoaderInitHook)(const char *coreFile, const char *objectFormat, int loadFlags);

#endif
