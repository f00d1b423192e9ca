/*
 * Private declarations shared by the objects of the tool-exchange Tcl
 * bindings: the parser and formatter tables of the command engine, and the
 * few facts of a client-library connection that the parsers and formatters
 * read.
 */
#ifndef ZPXTCL_INT_H
#define ZPXTCL_INT_H

#include "zpxtcl.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A parser fills a zeroed request record from the command's remaining
 * words: 0 when the record is complete, 1 with a message in the result. */
typedef int (*ZPX_TCL_PARSE_RTN)(Tcl_Interp *interp, const char *cmdName, ZPX_CONN conn,
                                 int argc, const char **argv, void *record);
/* Releases what a parser allocated inside the record. */
typedef void (*ZPX_TCL_FREE_RTN)(void *record);
/* Turns a reply record into the command's result: 0, or 1 with a message. */
typedef int (*ZPX_TCL_FORMAT_RTN)(Tcl_Interp *interp, void *record, ZPX_CONN conn);

typedef struct zpx_tcl_cmd_desc {
    const char *name;
    const char *inKind;
    const char *outKind;
    int procNum;
    const char *synopsis;
} ZPX_TCL_CMD_DESC;

typedef struct zpx_tcl_input_desc {
    const char *kind;
    ZPX_TCL_PARSE_RTN parse;
    ZPX_TCL_FREE_RTN free;
    const char *recordType;
    size_t size;
} ZPX_TCL_INPUT_DESC;

typedef struct zpx_tcl_output_desc {
    const char *kind;
    ZPX_TCL_FORMAT_RTN format;
    const char *recordType;
    size_t size;
} ZPX_TCL_OUTPUT_DESC;

/* ---- parsers (zpxparse) ------------------------------------------------ */
#define ZPX_TCL_PARSER(n) \
    int n(Tcl_Interp *interp, const char *cmdName, ZPX_CONN conn, int argc, const char **argv, \
          void *record)
ZPX_TCL_PARSER(tpAgentMode);
ZPX_TCL_PARSER(tpCallP);
ZPX_TCL_PARSER(tpConsD);
ZPX_TCL_PARSER(tpCtx);
ZPX_TCL_PARSER(tpCtxDesc);
ZPX_TCL_PARSER(tpCtxStepD);
ZPX_TCL_PARSER(tpDirCall);
ZPX_TCL_PARSER(tpEvent);
ZPX_TCL_PARSER(tpEventRe);
ZPX_TCL_PARSER(tpEvtPt);
ZPX_TCL_PARSER(tpEvtPt_2);
ZPX_TCL_PARSER(tpGProg);
ZPX_TCL_PARSER(tpKillDesc);
ZPX_TCL_PARSER(tpLdMFile);
ZPX_TCL_PARSER(tpMemB);
ZPX_TCL_PARSER(tpMemCopy);
ZPX_TCL_PARSER(tpMemWidthCopy);
ZPX_TCL_PARSER(tpMsgP);
ZPX_TCL_PARSER(tpMsgP_2);
ZPX_TCL_PARSER(tpMsgP0);
ZPX_TCL_PARSER(tpMsgString);
ZPX_TCL_PARSER(tpMemRead);
ZPX_TCL_PARSER(tpMemWidthRead);
ZPX_TCL_PARSER(tpMemScan);
ZPX_TCL_PARSER(tpMemMove);
ZPX_TCL_PARSER(tpMemSet);
ZPX_TCL_PARSER(tpMemSet0);
ZPX_TCL_PARSER(tpModNameId);
ZPX_TCL_PARSER(tpModNameId_2);
ZPX_TCL_PARSER(tpOpenD);
ZPX_TCL_PARSER(tpRegRead);
ZPX_TCL_PARSER(tpRegWrite);
ZPX_TCL_PARSER(tpSvcDesc);
ZPX_TCL_PARSER(tpSymAdd);
ZPX_TCL_PARSER(tpSymFind);
ZPX_TCL_PARSER(tpSymRmv);
ZPX_TCL_PARSER(tpToolId);
ZPX_TCL_PARSER(tpTsLock);
ZPX_TCL_PARSER(tpTsUnlock);
ZPX_TCL_PARSER(tpVioCopyW);
ZPX_TCL_PARSER(tpVioCopyR);
ZPX_TCL_PARSER(tpVioCtl);
#undef ZPX_TCL_PARSER

void tpEvtPt_2F(void *record);
void tpGProgF(void *record);
void tpLdMFileF(void *record);
void tpMsgStringF(void *record);
void tpMemCopyF(void *record);
void tpMemReadF(void *record);
void tpMemScanF(void *record);
void tpMemWidthCopyF(void *record);
void tpMemWidthReadF(void *record);
void tpRegWriteF(void *record);
void tpSvcDescF(void *record);
void tpVioCopyRF(void *record);
void tpVioCopyWF(void *record);

/* ---- formatters (zpxformat) -------------------------------------------- */
#define ZPX_TCL_FORMATTER(n) int n(Tcl_Interp *interp, void *record, ZPX_CONN conn)
ZPX_TCL_FORMATTER(tfAgentMode);
ZPX_TCL_FORMATTER(tfConsD);
ZPX_TCL_FORMATTER(tfCtx);
ZPX_TCL_FORMATTER(tfCtxStatus);
ZPX_TCL_FORMATTER(tfEvent);
ZPX_TCL_FORMATTER(tfEvtList);
ZPX_TCL_FORMATTER(tfEvtPtL);
ZPX_TCL_FORMATTER(tfEvtPtL_2);
ZPX_TCL_FORMATTER(tfGTape);
ZPX_TCL_FORMATTER(tfLdMFile);
ZPX_TCL_FORMATTER(tfMemCopy);
ZPX_TCL_FORMATTER(tfMemWCopy);
ZPX_TCL_FORMATTER(tfMemInfo);
ZPX_TCL_FORMATTER(tfMemXfer);
ZPX_TCL_FORMATTER(tfModInfo);
ZPX_TCL_FORMATTER(tfModList);
ZPX_TCL_FORMATTER(tfModNameId);
ZPX_TCL_FORMATTER(tfMsgResult);
ZPX_TCL_FORMATTER(tfStabInfo);
ZPX_TCL_FORMATTER(tfSymDesc);
ZPX_TCL_FORMATTER(tfTsInfo);
ZPX_TCL_FORMATTER(tfVioCopyS);
ZPX_TCL_FORMATTER(tfVioCopyB);
ZPX_TCL_FORMATTER(tfVioFList);
#undef ZPX_TCL_FORMATTER

/* The load result shared by tfLdMFile and the module-load commands:
 * "%#x %#x %#x %#x" and the undefined symbols, one a line. */
void zpxTclLoadResult(Tcl_Interp *interp, const ZPX_LD_M_FILE_DESC *desc);

/* ---- small helpers (zpxparse) ------------------------------------------ */
/* An integer word by Tcl's rules, kept as the 32 bits it names
 * (0xffffffff and -1 alike). */
int zpxTclU32Get(Tcl_Interp *interp, const char *word, uint32_t *pValue);
/* "usage: <command><synopsis>" appended to the result; answers 1. */
int zpxTclUsage(Tcl_Interp *interp, const char *cmdName);
/* A module word: "0x" and at most eight hexadecimal digits is an
 * identifier; anything else a file name. */
int zpxTclModuleIdWord(const char *word, uint32_t *pId);

/* ---- the client library as the bindings use it (zpxcomm) -------------- */
/* One exchange by procedure number: 0, or the error code. */
uint32_t zpxTclExchange(ZPX_CONN conn, int procNum, void *in, void *out);
/* Releases what an exchange decoded into the reply record. */
void zpxTclExchangeFree(ZPX_CONN conn, int procNum, void *out);
/* Records the code as the connection's last error (the library's error
 * dispatch) and answers it. */
void zpxTclErrDispatch(ZPX_CONN conn, uint32_t code);
uint32_t zpxTclLastError(ZPX_CONN conn);
/* Records a connection's target byte order (1 little-endian) as if the
 * server had told it; a later detach forgets it. */
void zpxTclEndianRemember(ZPX_CONN conn, int littleEndian);

#ifdef __cplusplus
}
#endif

#endif /* ZPXTCL_INT_H */
