/*
 * zpxtcl.h - the tool-exchange Tcl bindings.
 *
 * zpxTclInit puts the whole command set into an interpreter: memory blocks,
 * enumerations, connection handles, the table-driven request commands, the
 * registry and module-load commands. Programs that attach connections by
 * themselves hand them to an interpreter with zpxTclHandleGrant.
 *
 * As a loadable package: "package require Zpxtcl" (version 2.0.2) loads
 * libzpxtcl.so through the pkgIndex.tcl in host/lib/zpxtcl; put host/lib on
 * TCLLIBPATH (or auto_path) to find it.
 */
#ifndef ZPXTCL_H
#define ZPXTCL_H

#include <stdint.h>
#include <tcl.h>

#include "zpxapi.h"
#include "zpxenum.h"
#include "zpxmemblk.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZPXTCL_PACKAGE "Zpxtcl"
#define ZPXTCL_VERSION "2.0.2"

/* A connection of the client library. */
typedef HZPX ZPX_CONN;

/* ---- package initialisation ------------------------------------------- */
int zpxTclInit(Tcl_Interp *interp);
int Zpxtcl_Init(Tcl_Interp *interp);
int Zpxtcl_SafeInit(Tcl_Interp *interp);
/* "ZPX Error %#x (%s)" for a code; a static buffer the next call reuses. */
const char *zpxTclErrorString(Tcl_Interp *interp, uint32_t code);
/* The error text of a code that a request on the connection failed with,
 * followed by ": " and what the server said about it, when it said
 * something. */
const char *zpxTclConnErrorString(Tcl_Interp *interp, ZPX_CONN conn, uint32_t code);

/* ---- the table-driven command engine ---------------------------------- */
int zpxTclAddCommands(Tcl_Interp *interp);
const char *zpxTclSynopsis(const char *commandName);

/* One entry of an interpreter's handle stack. */
typedef struct hzpx_entry {
    char *name;
    ZPX_CONN conn;
    char *errProc;          /* error-handler procedure, or NULL */
    char *errArg;           /* its argument, or NULL */
    struct hzpx_entry *next;
    struct hzpx_entry *prev;
} HZPX_ENTRY;

typedef void (*ZPX_TCL_BUSY_FUNC)(ClientData clientData, int busy);

typedef struct hzpx_context {
    HZPX_ENTRY *first;      /* newest first; the current handle */
    ZPX_TCL_BUSY_FUNC busyFunc;
    ClientData busyData;
} HZPX_CONTEXT;

/* Reads -hzpx, -timeout and -errvar in that order before a request
 * command's own words; answers the number of words taken, or -1 with a
 * message in the result. *pErrVar is NULL when no -errvar was given. */
int zpxTclGenericArgs(Tcl_Interp *interp, const char *cmdName, int argc, const char **argv,
                      HZPX_ENTRY **pEntry, int *pTimeoutMs, const char **pErrVar);
int zpxTclGenericProc(ClientData clientData, Tcl_Interp *interp, int argc, const char **argv);

/* ---- handles, attach and time-outs ------------------------------------- */
int hzpxContextAttach(Tcl_Interp *interp);
void hzpxContextDetach(ClientData clientData, Tcl_Interp *interp);
HZPX_CONTEXT *zpxTclContext(Tcl_Interp *interp);
void zpxTclBusyFuncSet(Tcl_Interp *interp, ZPX_TCL_BUSY_FUNC func, ClientData clientData);
/* Calls the interpreter's busy call-back, if any, with 1 or 0. */
void zpxTclBusy(Tcl_Interp *interp, int busy);
HZPX_ENTRY *hzpxEntryFind(Tcl_Interp *interp, const char *name);
ZPX_CONN zpxTclHandle(Tcl_Interp *interp, const char *name);
const char *zpxTclHandleGrant(Tcl_Interp *interp, ZPX_CONN conn);
int zpxTclHandleRevoke(Tcl_Interp *interp, ZPX_CONN conn);
int zpxTclErrorResult(Tcl_Interp *interp, ZPX_CONN conn);
int zpxTclCommCommandsAdd(Tcl_Interp *interp);
/* Holds back SIGALRM while a connection is set up when the interpreter has
 * a busy call-back (whose timer may use it); zpxTclAlarmRelease undoes. */
int zpxTclAlarmHold(Tcl_Interp *interp);
void zpxTclAlarmRelease(int held);

/* The letter that stands for an argument word's kind (ZPX_ARG_*) in the
 * -argtypes of the call commands: i, d, f or "." (no argument). */
char zpxTclArgTypeLetter(uint32_t kind);

/* Facts of a connection the parsers and formatters read. */
uint32_t zpxTclToolId(ZPX_CONN conn);
void zpxTclCoreGet(ZPX_CONN conn, ZPX_CORE *core);
int zpxTclTargetLittleEndian(ZPX_CONN conn);
int zpxTclTimeoutGet(ZPX_CONN conn);
void zpxTclTimeoutSet(ZPX_CONN conn, int timeoutMs);

/* ---- registry, host-library and extra commands ------------------------- */
int zpxTclDornCommandsAdd(Tcl_Interp *interp);
int zpxTclExtraCommandsAdd(Tcl_Interp *interp);

#ifdef __cplusplus
}
#endif

#endif /* ZPXTCL_H */
