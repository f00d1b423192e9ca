/*
 * zpxengine - the table-driven request commands.
 *
 * Sixty-five Tcl commands are one tool-exchange request each. Three tables
 * say how a command's words become its request record (input kind), which
 * procedure is sent, and how the reply becomes the result (output kind);
 * zpxTclGenericProc serves them all.
 */
#include "zpxtclInt.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

const ZPX_TCL_CMD_DESC zpxTclCmdDesc[] = {
    {"zpxAgentModeGet", "ToolId", "AgentMode", ZPX_AGENT_MODE_GET, " "},
    {"zpxAgentModeSet", "AgentMode", "MsgR", ZPX_AGENT_MODE_SET, " AGENT_MODE"},
    {"zpxCacheTextUpdate", "MemB", "MsgR", ZPX_CACHE_TEXT_UPDATE, " address nBytes"},
    {"zpxCommandSend", "MsgString", "MsgR", ZPX_COMMAND_SEND, " command"},
    {"zpxClose", "MsgP", "MsgR", ZPX_CLOSE, " file_descriptor"},
    {"zpxConsoleCreate", "ConsD", "ConsD", ZPX_CONSOLE_CREATE, " name [display]"},
    {"zpxConsoleKill", "MsgP", "MsgR", ZPX_CONSOLE_KILL, " pid"},
    {"zpxContextCont", "Ctx", "MsgR", ZPX_CONTEXT_CONT, " [CONTEXT_TYPE] contextId"},
    {"zpxContextCreate", "CtxDesc", "Ctx", ZPX_CONTEXT_CREATE,
     " CONTEXT_TYPE name priority options stackBase stackSize entry redirIn redirOut "
     "[arg0...arg9]"},
    {"zpxContextKill", "Ctx", "MsgR", ZPX_CONTEXT_KILL, " [CONTEXT_TYPE] contextId"},
    {"zpxContextResume", "Ctx", "MsgR", ZPX_CONTEXT_RESUME, " [CONTEXT_TYPE] contextId"},
    {"zpxContextStatusGet", "Ctx", "CtxStatus", ZPX_CONTEXT_STATUS_GET, " [CONTEXT_TYPE] contextId"},
    {"zpxContextStep", "CtxStepD", "MsgR", ZPX_CONTEXT_STEP, " [CONTEXT_TYPE] contextId [startAddr endAddr]"},
    {"zpxContextSuspend", "Ctx", "MsgR", ZPX_CONTEXT_SUSPEND, " [CONTEXT_TYPE] contextId"},
    {"zpxDirectCall", "DirCall", "MsgR", ZPX_DIRECT_CALL, " [-int | -float | -double] [-argtypes types] entry [arg0...arg9]"},
    {"zpxEventAdd", "Event", "MsgR", ZPX_EVENT_ADD, " event"},
    {"zpxEventGet", "ToolId", "Event", ZPX_EVENT_GET, " "},
    {"zpxEventListGet", "MsgP_2", "EvtList", ZPX_EVENT_LIST_GET, " [nEvents]"},
    {"zpxEventpointAdd", "EvtPt_2", "MsgR", ZPX_EVENTPOINT_ADD,
     " EVENT_TYPE eventArg0 [...eventArgN] CONTEXT_TYPE contextId ACTION_TYPE actionArg callRtn "
     "callArg"},
    {"zpxEventpointDelete", "MsgP", "MsgR", ZPX_EVENTPOINT_DELETE, " event_point_number"},
    {"zpxEventpointList", "ToolId", "EvtPtL", ZPX_EVENTPOINT_LIST, " "},
    {"zpxEventpointListGet", "ToolId", "EvtPtL_2", ZPX_EVENTPOINT_LIST_GET, " "},
    {"zpxFuncCall", "CallP", "MsgR", ZPX_FUNC_CALL,
     " [-int | -float | -double] [-argtypes types] [-pri priority] [-opt option] [-rIn fdIn] "
     "[-rOut fdOut] functionAddress [arg0....arg9]"},
    {"zpxGopherEval", "GProg", "GTape", ZPX_GOPHER_EVAL, " Gopher_program"},
    {"zpxMemAddToPool", "MemB", "MsgR", ZPX_MEM_ADD_TO_POOL, " address size"},
    {"zpxMemAlign", "MemB", "MsgR", ZPX_MEM_ALIGN, " alignment size"},
    {"zpxMemAlloc", "MsgP", "MsgR", ZPX_MEM_ALLOC, " nBytes"},
    {"zpxMemChecksum", "MemSet0", "MsgR", ZPX_MEM_CHECKSUM, " startAddr nBytes"},
    {"zpxMemFree", "MsgP", "MsgR", ZPX_MEM_FREE, " address"},
    {"zpxMemInfoGet", "ToolId", "MemInfo", ZPX_MEM_INFO_GET, " "},
    {"zpxMemScan", "MemScan", "MsgR", ZPX_MEM_SCAN,
     " [-notmatch] startAddr endAddr {-string string | -memblk mblk}"},
    {"zpxMemMove", "MemMove", "MsgR", ZPX_MEM_MOVE, " source destination nBytes"},
    {"zpxMemRead", "MemRead", "MemCopy", ZPX_MEM_READ, " address nBytes"},
    {"zpxMemWidthRead", "MemWidthRead", "MemWCopy", ZPX_MEM_WIDTH_READ, " address nBytes [width]"},
    {"zpxMemRealloc", "MemB", "MsgR", ZPX_MEM_REALLOC, " address size"},
    {"zpxMemSet", "MemSet", "MsgR", ZPX_MEM_SET, " startAddr nBytes value"},
    {"zpxMemWrite", "MemCopy", "MsgR", ZPX_MEM_WRITE, " blockId address [offset] [nBytes]"},
    {"zpxMemWidthWrite", "MemWidthCopy", "MsgR", ZPX_MEM_WIDTH_WRITE,
     " blockId address [width] [offset] [nBytes]"},
    {"zpxObjModuleChecksum", "ModNameId", "MsgR", ZPX_OBJ_MODULE_CHECKSUM, " nameOrId"},
    {"zpxObjModuleFind", "ModNameId", "ModNameId", ZPX_OBJ_MODULE_FIND, " nameOrId"},
    {"zpxObjModuleInfoGet", "ModNameId", "ModInfo", ZPX_OBJ_MODULE_INFO_GET, " nameOrId"},
    {"zpxObjModuleInfoAndPathGet", "ModNameId_2", "ModInfo", ZPX_OBJ_MODULE_INFO_GET, " moduleId"},
    {"zpxObjModuleList", "ToolId", "ModList", ZPX_OBJ_MODULE_LIST, " "},
    {"zpxObjModuleUnload", "ModNameId", "MsgR", ZPX_OBJ_MODULE_UNLOAD, " nameOrId"},
    {"zpxOpen", "OpenD", "MsgR", ZPX_OPEN, " [-channel channel] filename flags mode"},
    {"zpxRegisterForEvent", "EventRe", "MsgR", ZPX_REGISTER_FOR_EVENT, " regex"},
    {"zpxRegsGet", "RegRead", "MemXfer", ZPX_REGS_GET, " CONTEXT_TYPE contextId REG_SET_TYPE offset nBytes"},
    {"zpxRegsSet", "RegWrite", "MsgR", ZPX_REGS_SET,
     " CONTEXT_TYPE contextId REG_SET_TYPE offset nBytes blockId"},
    {"zpxServiceAdd", "SvcDesc", "MsgR", ZPX_SERVICE_ADD,
     " rpcNum zdbSvcName zdbSvcObjFile zdbInitRtnName zpxSvcObjFile zpxSvcName zpxInProcName "
     "zpxOutProcName"},
    {"zpxSymAdd", "SymAdd", "MsgR", ZPX_SYM_ADD, " name value type"},
    {"zpxSymRemove", "SymRmv", "MsgR", ZPX_SYM_REMOVE, " name type"},
    {"zpxSymFind", "SymFind", "SymDesc", ZPX_SYM_FIND, " [-exact] {[-name name | -value value]} [-type type]"},
    {"zpxSymTblInfoGet", "MsgP0", "StabInfo", ZPX_SYM_TBL_INFO_GET, " "},
    {"zpxTargetAttach", "ToolId", "MsgR", ZPX_TARGET_ATTACH, " "},
    {"zpxTargetReset", "ToolId", "MsgR", ZPX_TARGET_RESET, " "},
    {"zpxTsInfoGet", "ToolId", "TsInfo", ZPX_TS_INFO_GET, " "},
    {"zpxTsKill", "KillDesc", "MsgR", ZPX_OBJ_KILL, " OBJ_KILL_REQUEST arg"},
    {"zpxTsLock", "TsLock", "MsgR", ZPX_TS_LOCK, " [seconds]"},
    {"zpxTsUnlock", "TsUnlock", "MsgR", ZPX_TS_UNLOCK, " "},
    {"zpxUnregisterForEvent", "EventRe", "MsgR", ZPX_UNREGISTER_FOR_EVENT, " regex"},
    {"zpxVioChanGet", "ToolId", "MsgR", ZPX_VIO_CHAN_GET, " "},
    {"zpxVioChanRelease", "MsgP", "MsgR", ZPX_VIO_CHAN_RELEASE, " channel"},
    {"zpxVioCtl", "VioCtl", "MsgR", ZPX_VIO_CTL, " channel VIO_CTL_REQUEST arg"},
    {"zpxVioFileList", "ToolId", "VioFList", ZPX_VIO_FILE_LIST, " "},
    {"zpxVioWrite", "VioCopyW", "MsgR", ZPX_VIO_WRITE, " channel {[-string string | -memblk blockId]}"},
};

#define IN(kind, parse, fr, rec) {kind, parse, fr, #rec, sizeof(rec)}
const ZPX_TCL_INPUT_DESC zpxTclInputDesc[] = {
    IN("AgentMode", tpAgentMode, nullptr, ZPX_MSG_PARAM),
    IN("CallP", tpCallP, nullptr, ZPX_MSG_CONTEXT_DESC),
    IN("ConsD", tpConsD, nullptr, ZPX_MSG_CONSOLE_DESC),
    IN("Ctx", tpCtx, nullptr, ZPX_MSG_CONTEXT),
    IN("CtxDesc", tpCtxDesc, nullptr, ZPX_MSG_CONTEXT_DESC),
    IN("CtxStepD", tpCtxStepD, nullptr, ZPX_MSG_CONTEXT_STEP_DESC),
    IN("DirCall", tpDirCall, nullptr, ZPX_MSG_CONTEXT_DESC),
    IN("Event", tpEvent, nullptr, ZPX_MSG_EVENT_DESC),
    IN("EventRe", tpEventRe, nullptr, ZPX_MSG_EVENT_REG_DESC),
    IN("EvtPt", tpEvtPt, nullptr, ZPX_MSG_EVTPT_DESC),
    IN("EvtPt_2", tpEvtPt_2, tpEvtPt_2F, ZPX_MSG_EVTPT_DESC_2),
    IN("GProg", tpGProg, tpGProgF, ZPX_MSG_PARAM),
    IN("KillDesc", tpKillDesc, nullptr, ZPX_MSG_KILL_DESC),
    IN("LdMFile", tpLdMFile, tpLdMFileF, ZPX_MSG_LD_M_FILE_DESC),
    IN("MemB", tpMemB, nullptr, ZPX_MSG_MEM_BLOCK_DESC),
    IN("MemCopy", tpMemCopy, tpMemCopyF, ZPX_MSG_MEM_COPY_DESC),
    IN("MemWidthCopy", tpMemWidthCopy, tpMemWidthCopyF, ZPX_MSG_MEM_WIDTH_COPY_DESC),
    IN("MsgP", tpMsgP, nullptr, ZPX_MSG_PARAM),
    IN("MsgP_2", tpMsgP_2, nullptr, ZPX_MSG_PARAM),
    IN("MsgP0", tpMsgP0, nullptr, ZPX_MSG_PARAM),
    IN("MsgString", tpMsgString, tpMsgStringF, ZPX_MSG_PARAM),
    IN("MemRead", tpMemRead, tpMemReadF, ZPX_MSG_MEM_READ_DESC),
    IN("MemWidthRead", tpMemWidthRead, tpMemWidthReadF, ZPX_MSG_MEM_WIDTH_READ_DESC),
    IN("MemScan", tpMemScan, tpMemScanF, ZPX_MSG_MEM_SCAN_DESC),
    IN("MemMove", tpMemMove, nullptr, ZPX_MSG_MEM_MOVE_DESC),
    IN("MemSet", tpMemSet, nullptr, ZPX_MSG_MEM_SET_DESC),
    IN("MemSet0", tpMemSet0, nullptr, ZPX_MSG_MEM_SET_DESC),
    IN("ModNameId", tpModNameId, nullptr, ZPX_MSG_MOD_NAME_OR_ID),
    IN("ModNameId_2", tpModNameId_2, nullptr, ZPX_MSG_MOD_NAME_OR_ID),
    IN("OpenD", tpOpenD, nullptr, ZPX_MSG_OPEN_DESC),
    IN("RegRead", tpRegRead, nullptr, ZPX_MSG_REG_READ),
    IN("RegWrite", tpRegWrite, tpRegWriteF, ZPX_MSG_REG_WRITE),
    IN("SvcDesc", tpSvcDesc, tpSvcDescF, ZPX_MSG_SERVICE_DESC),
    IN("SymAdd", tpSymAdd, nullptr, ZPX_MSG_SYMBOL_DESC),
    IN("SymFind", tpSymFind, nullptr, ZPX_MSG_SYMBOL_DESC),
    IN("SymRmv", tpSymRmv, nullptr, ZPX_MSG_SYMBOL_DESC),
    IN("ToolId", tpToolId, nullptr, ZPX_MSG_TOOL_ID),
    IN("TsLock", tpTsLock, nullptr, ZPX_MSG_TS_LOCK),
    IN("TsUnlock", tpTsUnlock, nullptr, ZPX_MSG_TS_UNLOCK),
    IN("VioCopyW", tpVioCopyW, tpVioCopyWF, ZPX_MSG_VIO_COPY_DESC),
    IN("VioCopyR", tpVioCopyR, tpVioCopyRF, ZPX_MSG_VIO_COPY_DESC),
    IN("VioCtl", tpVioCtl, nullptr, ZPX_MSG_VIO_CTL_DESC),
};
#undef IN

#define OUT(kind, fmt, rec) {kind, fmt, #rec, sizeof(rec)}
const ZPX_TCL_OUTPUT_DESC zpxTclOutputDesc[] = {
    OUT("AgentMode", tfAgentMode, ZPX_MSG_RESULT),
    OUT("ConsD", tfConsD, ZPX_MSG_CONSOLE_DESC),
    OUT("Ctx", tfCtx, ZPX_MSG_CONTEXT),
    OUT("CtxStatus", tfCtxStatus, ZPX_MSG_RESULT),
    OUT("Event", tfEvent, ZPX_MSG_EVENT_DESC),
    OUT("EvtList", tfEvtList, ZPX_MSG_EVENT_LIST),
    OUT("EvtPtL", tfEvtPtL, ZPX_MSG_EVTPT_LIST),
    OUT("EvtPtL_2", tfEvtPtL_2, ZPX_MSG_EVTPT_LIST_2),
    OUT("GTape", tfGTape, ZPX_MSG_GOPHER_TAPE),
    OUT("LdMFile", tfLdMFile, ZPX_MSG_LD_M_FILE_DESC),
    OUT("MemCopy", tfMemCopy, ZPX_MSG_MEM_COPY_DESC),
    OUT("MemWCopy", tfMemWCopy, ZPX_MSG_MEM_WIDTH_COPY_DESC),
    OUT("MemInfo", tfMemInfo, ZPX_MSG_MEM_INFO),
    OUT("MemXfer", tfMemXfer, ZPX_MSG_MEM_XFER_DESC),
    OUT("ModInfo", tfModInfo, ZPX_MSG_MODULE_INFO),
    OUT("ModList", tfModList, ZPX_MSG_MODULE_LIST),
    OUT("ModNameId", tfModNameId, ZPX_MSG_MOD_NAME_OR_ID),
    OUT("MsgR", tfMsgResult, ZPX_MSG_RESULT),
    OUT("StabInfo", tfStabInfo, ZPX_MSG_SYM_TBL_INFO),
    OUT("SymDesc", tfSymDesc, ZPX_MSG_SYMBOL_DESC),
    OUT("TsInfo", tfTsInfo, ZPX_MSG_TS_INFO),
    OUT("VioCopyS", tfVioCopyS, ZPX_MSG_VIO_COPY_DESC),
    OUT("VioCopyB", tfVioCopyB, ZPX_MSG_VIO_COPY_DESC),
    OUT("VioFList", tfVioFList, ZPX_MSG_VIO_FILE_LIST),
};
#undef OUT

/* The three look-up tables, built once for the process and only read
 * afterwards. */
std::once_flag tablesOnce;
std::unordered_map<std::string, const ZPX_TCL_CMD_DESC *> *cmdTable;
std::unordered_map<std::string, const ZPX_TCL_INPUT_DESC *> *inTable;
std::unordered_map<std::string, const ZPX_TCL_OUTPUT_DESC *> *outTable;

void tablesBuild()
{
    cmdTable = new std::unordered_map<std::string, const ZPX_TCL_CMD_DESC *>;
    inTable = new std::unordered_map<std::string, const ZPX_TCL_INPUT_DESC *>;
    outTable = new std::unordered_map<std::string, const ZPX_TCL_OUTPUT_DESC *>;
    for (const auto &c : zpxTclCmdDesc)
        (*cmdTable)[c.name] = &c;
    for (const auto &i : zpxTclInputDesc)
        (*inTable)[i.kind] = &i;
    for (const auto &o : zpxTclOutputDesc)
        (*outTable)[o.kind] = &o;
}

template <typename T>
const T *lookup(std::unordered_map<std::string, const T *> *table, const char *key)
{
    if (table == nullptr || key == nullptr)
        return nullptr;
    auto it = table->find(key);
    return it == table->end() ? nullptr : it->second;
}

void setResult(Tcl_Interp *interp, const char *text)
{
    Tcl_SetResult(interp, const_cast<char *>(text), TCL_VOLATILE);
}

bool tracing(Tcl_Interp *interp)
{
    const char *v = Tcl_GetVar(interp, "zpxTclDebug", TCL_GLOBAL_ONLY);
    int on = 0;
    return v != nullptr && Tcl_GetInt(nullptr, v, &on) == TCL_OK && on != 0;
}

/* A time-out in seconds as milliseconds, kept within an int. */
int secondsToMs(int seconds)
{
    return seconds > INT_MAX / 1000 ? INT_MAX : seconds * 1000;
}

/* Frees both records of a request: the input kind's free routine first. */
void recordsFree(const ZPX_TCL_INPUT_DESC *in, void *inRec, void *outRec)
{
    if (in->free != nullptr && inRec != nullptr)
        in->free(inRec);
    free(inRec);
    free(outRec);
}

}  // namespace

extern "C" int zpxTclAddCommands(Tcl_Interp *interp)
{
    std::call_once(tablesOnce, tablesBuild);
    for (const auto &c : zpxTclCmdDesc)
        Tcl_CreateCommand(interp, c.name, zpxTclGenericProc, nullptr, nullptr);
    return 0;
}

extern "C" const char *zpxTclSynopsis(const char *commandName)
{
    std::call_once(tablesOnce, tablesBuild);
    const ZPX_TCL_CMD_DESC *c = lookup(cmdTable, commandName);
    return c != nullptr ? c->synopsis : "internal error: couldn't find descriptor for command";
}

extern "C" int zpxTclGenericArgs(Tcl_Interp *interp, const char *cmdName, int argc,
                                 const char **argv, HZPX_ENTRY **pEntry, int *pTimeoutMs,
                                 const char **pErrVar)
{
    int taken = 0;
    HZPX_ENTRY *entry;
    if (argc - taken >= 2 && strcmp(argv[taken], "-hzpx") == 0) {
        if (zpxTclContext(interp) == nullptr) {
            setResult(interp, "no connection stack is associated with this interpreter");
            return -1;
        }
        entry = hzpxEntryFind(interp, argv[taken + 1]);
        if (entry == nullptr) {
            setResult(interp, "ZPX handle not found");
            return -1;
        }
        taken += 2;
    } else {
        entry = zpxTclContext(interp) != nullptr ? hzpxEntryFind(interp, nullptr) : nullptr;
        if (entry == nullptr) {
            setResult(interp, "No ZPX connection");
            return -1;
        }
    }

    int timeoutMs = zpxTclTimeoutGet(entry->conn);
    if (argc - taken >= 2 && strcmp(argv[taken], "-timeout") == 0) {
        int seconds;
        if (Tcl_GetInt(interp, argv[taken + 1], &seconds) != TCL_OK)
            return -1;
        if (seconds < 1) {
            setResult(interp, "invalid timeout");
            return -1;
        }
        timeoutMs = secondsToMs(seconds);
        taken += 2;
    } else {
        const char *v = Tcl_GetVar2(interp, "zpxCmdTimeout", cmdName, TCL_GLOBAL_ONLY);
        if (v == nullptr)
            v = Tcl_GetVar2(interp, "zpxCmdTimeout", "", TCL_GLOBAL_ONLY);
        int seconds;
        if (v != nullptr && Tcl_GetInt(nullptr, v, &seconds) == TCL_OK && seconds > 0)
            timeoutMs = secondsToMs(seconds);
    }

    const char *errVar = nullptr;
    if (argc - taken >= 2 && strcmp(argv[taken], "-errvar") == 0) {
        errVar = argv[taken + 1];
        taken += 2;
    }
    *pEntry = entry;
    *pTimeoutMs = timeoutMs;
    *pErrVar = errVar;
    return taken;
}

extern "C" int zpxTclGenericProc(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    bool trace = tracing(interp);
    if (trace) {
        fputs("> ", stderr);
        for (int i = 0; i < argc; i++)
            fprintf(stderr, "%s ", argv[i]);
        fputc('\n', stderr);
    }

    std::call_once(tablesOnce, tablesBuild);
    const ZPX_TCL_CMD_DESC *cmd = lookup(cmdTable, argv[0]);
    if (cmd == nullptr) {
        setResult(interp, "internal error: command has no command descriptor");
        return TCL_ERROR;
    }
    const ZPX_TCL_INPUT_DESC *in = lookup(inTable, cmd->inKind);
    if (in == nullptr) {
        setResult(interp, "internal error: command has no input descriptor");
        return TCL_ERROR;
    }
    const ZPX_TCL_OUTPUT_DESC *out = lookup(outTable, cmd->outKind);
    if (out == nullptr) {
        setResult(interp, "internal error: command has no output descriptor");
        return TCL_ERROR;
    }

    HZPX_ENTRY *entry;
    int timeoutMs;
    const char *errVar;
    int taken = zpxTclGenericArgs(interp, cmd->name, argc - 1, argv + 1, &entry, &timeoutMs, &errVar);
    if (taken < 0)
        return TCL_ERROR;
    int nWords = argc - 1 - taken;
    const char **words = argv + 1 + taken;

    if (errVar != nullptr && Tcl_SetVar(interp, errVar, "", TCL_LEAVE_ERR_MSG) == nullptr)
        return TCL_ERROR;

    ZPX_CONN conn = entry->conn;
    void *inRec = calloc(1, in->size);
    if (inRec == nullptr) {
        setResult(interp, "virtual memory exhausted");
        return TCL_ERROR;
    }
    static_cast<ZPX_CORE *>(inRec)->objId = zpxTclToolId(conn);

    Tcl_ResetResult(interp);
    if (in->parse(interp, cmd->name, conn, nWords, words, inRec) != 0) {
        free(inRec);
        return TCL_ERROR;
    }
    void *outRec = calloc(1, out->size);
    if (outRec == nullptr) {
        recordsFree(in, inRec, nullptr);
        setResult(interp, "virtual memory exhausted");
        return TCL_ERROR;
    }

    /* The connection's own time-out is the same after the request as before. */
    zpxTclBusy(interp, 1);
    int savedMs = zpxTclTimeoutGet(conn);
    zpxTclTimeoutSet(conn, timeoutMs);
    uint32_t err = zpxTclExchange(conn, cmd->procNum, inRec, outRec);
    zpxTclTimeoutSet(conn, savedMs);
    zpxTclBusy(interp, 0);

    if (err != 0) {
        std::string text = zpxTclConnErrorString(interp, conn, err);
        if (errVar != nullptr) {
            /* The error is the caller's to look at; the empty reply is not
             * formatted, and the command returns an empty result. */
            std::string copy(text);
            recordsFree(in, inRec, outRec);
            Tcl_ResetResult(interp);
            if (Tcl_SetVar(interp, errVar, copy.c_str(), TCL_LEAVE_ERR_MSG) == nullptr)
                return TCL_ERROR;
            return TCL_OK;
        }
        Tcl_CmdInfo info;
        if (entry->errProc != nullptr && entry->errProc[0] != '\0' &&
            Tcl_GetCommandInfo(interp, entry->errProc, &info)) {
            char *typed = Tcl_Merge(argc, argv);
            Tcl_Obj *call = Tcl_NewListObj(0, nullptr);
            Tcl_IncrRefCount(call);
            Tcl_ListObjAppendElement(interp, call, Tcl_NewStringObj(entry->errProc, -1));
            Tcl_ListObjAppendElement(interp, call, Tcl_NewStringObj(entry->name, -1));
            Tcl_ListObjAppendElement(interp, call, Tcl_NewStringObj(typed, -1));
            Tcl_ListObjAppendElement(interp, call, Tcl_NewStringObj(text.c_str(), -1));
            Tcl_ListObjAppendElement(interp, call,
                                     Tcl_NewStringObj(entry->errArg ? entry->errArg : "", -1));
            Tcl_Free(typed);
            recordsFree(in, inRec, outRec);
            int rc = Tcl_EvalObjEx(interp, call, TCL_EVAL_DIRECT);
            Tcl_DecrRefCount(call);
            return rc;
        }
        recordsFree(in, inRec, nullptr);
        zpxTclErrDispatch(conn, err);
        free(outRec);
        setResult(interp, text.c_str());
        return TCL_ERROR;
    }

    int rc = out->format(interp, outRec, conn);
    zpxTclExchangeFree(conn, cmd->procNum, outRec);
    recordsFree(in, inRec, outRec);
    if (rc != 0)
        return TCL_ERROR;
    if (trace)
        fprintf(stderr, "%s\n", Tcl_GetStringResult(interp));
    return TCL_OK;
}
