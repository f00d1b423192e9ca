// The request logger: every request and reply the server serves, record by
// record and field by field, with a maximum size (the file wraps) and a
// filter on procedure names.
#include "brokdInt.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <regex.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

struct EnumRow {
    uint32_t value;
    const char *name;
};
struct EnumType {
    const char *name;
    bool bitSet;
    const EnumRow *rows;
    int n;
};

// Every protocol enumeration's names come from its one list in the headers.
#define NAME_ROW(id) {id, #id},
const EnumRow actionRows[] = {ZPX_ACTION_TYPE_NAMES(NAME_ROW)};
const EnumRow returnRows[] = {ZPX_CALL_RET_NAMES(NAME_ROW)};
const EnumRow contextRows[] = {ZPX_CONTEXT_TYPE_NAMES(NAME_ROW)};
const EnumRow eventRows[] = {ZPX_EVENT_TYPE_NAMES(NAME_ROW)};
const EnumRow modeRows[] = {ZPX_AGENT_MODE_NAMES(NAME_ROW)};
const EnumRow regRows[] = {ZPX_REG_SET_NAMES(NAME_ROW)};
const EnumRow rtRows[] = {ZPX_RT_TYPE_NAMES(NAME_ROW)};
const EnumRow ioctlRows[] = {ZPX_TSFS_IOCTL_NAMES(NAME_ROW)};
const EnumRow opcodeRows[] = {ZPX_TSFS_OPCODE_NAMES(NAME_ROW)};
const EnumRow vioRows[] = {ZPX_VIO_CTL_NAMES(NAME_ROW)};
const EnumRow killRows[] = {ZPX_OBJ_KILL_NAMES(NAME_ROW)};
const EnumRow openRows[] = {ZPX_OPEN_FLAG_NAMES(NAME_ROW)};
const EnumRow loadRows[] = {ZPX_LOAD_FLAG_NAMES(NAME_ROW)};
const EnumRow taskRows[] = {ZPX_TASK_OPTION_NAMES(NAME_ROW)};
const EnumRow fileLoadRows[] = {ZPX_FILE_LOAD_FLAG_NAMES(NAME_ROW)};
#undef NAME_ROW
// The log's own words for booleans and standard streams.
const EnumRow boolRows[] = {{1, "TRUE"}, {0, "FALSE"}};
const EnumRow redirRows[] = {{0, "stdin"}, {1, "stdout"}, {2, "stderr"}};

#define T(name, bits, rows) {name, bits, rows, (int)(sizeof rows / sizeof rows[0])}
const EnumType enumTypes[] = {
    T("ACTION_TYPE", true, actionRows), T("RETURN_TYPE", false, returnRows),
    T("CONTEXT_TYPE", false, contextRows), T("EVENT_TYPE", false, eventRows),
    T("AGENT_MODE", false, modeRows), T("REG_SET_TYPE", false, regRows),
    T("RT_TYPE", false, rtRows), {"ERROR_TYPE", false, nullptr, 0},
    T("TSFS_IOCTL_REQ", false, ioctlRows), T("TSFS_OPCODE", false, opcodeRows),
    T("VIO_CTL", false, vioRows), T("OBJ_KILL", false, killRows),
    T("OPEN_FLAG", true, openRows), T("LOAD_FLAG", true, loadRows),
    T("TASK_OPTION", true, taskRows), T("BOOL", false, boolRows), T("REDIR", false, redirRows),
};

// Logger state.
SEM_ID logLock = nullptr;
FILE *logFile = nullptr;
bool inUse = false;
long maxSize = 0;
unsigned seqNum = 0;
regex_t filter;
bool filterSet = false;
std::string indent;
// The log's name, and whether a failed write has been told since it was
// opened: the first one is told on standard error (file and reason), so
// that a log on a full disk or a device that refuses it (/dev/full) is
// not lost in silence; the ones after it would only repeat it.
std::string logName;
bool logFailTold = false;

void out(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void out(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vfprintf(logFile, fmt, ap);
    va_end(ap);
}

// Ends a record: what it wrote goes to the file, or the first failure is
// told.
void logFlush() {
    errno = 0;
    if (fflush(logFile) == 0 && !ferror(logFile))
        return;
    int e = errno != 0 ? errno : EIO;
    if (!logFailTold)
        dornLogWarn("Can't write the log file %s: %s; lines that cannot be written are lost\n",
                    logName.c_str(), strerror(e));
    logFailTold = true;
    clearerr(logFile);
}

void enter() {
    if (indent.size() <= 59)
        indent += "   ";
}
void leave() {
    if (indent.size() >= 3)
        indent.resize(indent.size() - 3);
}
void title(const char *name) { out("\t%s%s\n", indent.c_str(), name); }
void titleIdx(const char *name, int i) { out("\t%s%s [%d]\n", indent.c_str(), name, i); }

// Field lines: name, tabs, value.
const char *tabsFor(const char *name) { return strlen(name) >= 8 ? "\t" : "\t\t"; }
void fHex(const char *n, uint32_t v) { out("\t%s%s%s0x%x\n", indent.c_str(), n, tabsFor(n), v); }
void fLong(const char *n, uint32_t v) { out("\t%s%s%s%ld\n", indent.c_str(), n, tabsFor(n), (long)v); }
void fInt(const char *n, int v) { out("\t%s%s%s%d\n", indent.c_str(), n, tabsFor(n), v); }
void fStr(const char *n, const char *s) {
    out("\t%s%s%s%s\n", indent.c_str(), n, tabsFor(n), s ? s : "Unknown");
}
void fEnum(const char *n, const char *type, uint32_t v) {
    char buf[512];
    out("\t%s%s%s%s\n", indent.c_str(), n, tabsFor(n),
        zpxLogEnumToString(type, v, buf, sizeof buf));
}
void fFlags(const char *n, const char *type, uint32_t v) {
    if (v == 0)
        fStr(n, "NOT_SPECIFIED");
    else
        fEnum(n, type, v);
}
void fRedir(const char *n, uint32_t v) {
    if (v > 2)
        fLong(n, v);
    else
        fEnum(n, "REDIR", v);
}

void pCore(const ZPX_CORE &c) {
    title("ZPX_CORE");
    enter();
    fHex("objId", c.objId);
    if (c.errCode == 0)
        fStr("errCode", "0");
    else
        fEnum("errCode", "ERROR_TYPE", c.errCode);
    fLong("protVersion", c.protVersion);
    leave();
}

void pValue(const ZPX_VALUE &v) {
    const char *label = nullptr;
    switch (v.valueType) {
#define VALUE_LABEL(id, text) \
    case id:                  \
        label = text;         \
        break;
        ZPX_VALUE_TYPE_NAMES(VALUE_LABEL)
#undef VALUE_LABEL
    }
    title("ZPX_VALUE");
    enter();
    if (label == nullptr) {
        out("\t%svalueType\t\t(unknown: %d)\n", indent.c_str(), (int)v.valueType);
        leave();
        return;
    }
    fStr("valueType", label);
    switch (v.valueType) {
    case V_INT8: fInt("value", v.value.v_int8); break;
    case V_INT16: fInt("value", v.value.v_int16); break;
    case V_UINT8: fInt("value", v.value.v_uint8); break;
    case V_UINT16: fInt("value", v.value.v_uint16); break;
    case V_INT32: out("\t%svalue\t\t%ld\n", indent.c_str(), (long)v.value.v_int32); break;
    case V_UINT32: out("\t%svalue\t\t%ld\n", indent.c_str(), (long)v.value.v_uint32); break;
    case V_DOUBLE: out("\t%svalue\t\t%f\n", indent.c_str(), v.value.v_double); break;
    case V_BOOL32: fEnum("value", "BOOL", v.value.v_bool32); break;
    case V_PCHAR: fStr("value", v.value.v_pchar); break;
    case V_PVOID: out("\t%svalue\t\t0x%lx\n", indent.c_str(), (unsigned long)(uintptr_t)v.value.v_pvoid); break;
    case V_TGT_ADDR: fHex("value", v.value.v_tgt_addr); break;
    case V_TGT_ARG: fInt("value", (int)v.value.v_tgt_arg); break;
    }
    leave();
}

// A ZPX_MSG_RESULT or ZPX_MSG_PARAM: core and value, no title line.
void pResult(const void *r, bool isEventListParam = false) {
    auto *m = (const ZPX_MSG_RESULT *)r;
    pCore(m->zpxCore);
    if (isEventListParam && m->val.value.v_uint32 == ZPX_ALL_EVENTS) {
        title("ZPX_VALUE");
        enter();
        fStr("valueType", "UINT32");
        fStr("value", "ZPX_ALL_EVENTS");
        leave();
        return;
    }
    pValue(m->val);
}

void pToolDesc(const ZPX_TOOL_DESC &d) {
    title("ZPX_TOOL_DESC");
    enter();
    fHex("id", d.id);
    fStr("toolName", d.toolName);
    fStr("toolArgv", d.toolArgv);
    fStr("toolVersion", d.toolVersion);
    fStr("userName", d.userName);
    leave();
}

void pToolId(const void *rec) {
    title("ZPX_MSG_TOOL_ID");
    enter();
    pCore(((const ZPX_MSG_TOOL_ID *)rec)->zpxCore);
    leave();
}

void pContext(const ZPX_CONTEXT &c) {
    title("ZPX_CONTEXT");
    enter();
    fEnum("contextType", "CONTEXT_TYPE", c.contextType);
    fHex("contextId", c.contextId);
    leave();
}

void pAction(const ZPX_ACTION &a) {
    title("ZPX_ACTION");
    enter();
    fEnum("actionType", "ACTION_TYPE", a.actionType);
    fHex("actionArg", a.actionArg);
    fHex("callRtn", a.callRtn);
    fHex("callArg", a.callArg);
    leave();
}

void pEvtpt(const ZPX_EVTPT &e) {
    title("ZPX_EVENT");
    enter();
    fEnum("eventType", "EVENT_TYPE", e.event.eventType);
    fHex("eventArg", e.event.eventArg);
    leave();
    pContext(e.context);
    pAction(e.action);
}

void pEvtpt2(const ZPX_EVTPT_2 &e) {
    title("ZPX_EVENT_2");
    enter();
    fEnum("eventType", "EVENT_TYPE", e.event.eventType);
    fLong("numArgs", e.event.numArgs);
    for (uint32_t i = 0; e.event.args && i < e.event.numArgs; i++)
        fHex("args", e.event.args[i]);
    leave();
    pContext(e.context);
    pAction(e.action);
}

void pMemXfer(const ZPX_MEM_XFER &x) {
    title("ZPX_MEM_XFER");
    enter();
    fLong("numBytes", x.numBytes);
    fHex("destination", x.destination);
    out("\t%ssource\t\t%#lx\n", indent.c_str(), (unsigned long)(uintptr_t)x.source);
    leave();
}

void pContextDesc(const ZPX_MSG_CONTEXT_DESC *d) {
    pCore(d->zpxCore);
    fEnum("contextType", "CONTEXT_TYPE", d->contextType);
    fEnum("returnType", "RETURN_TYPE", d->returnType);
    fStr("name", d->name);
    fInt("priority", (int)d->priority);
    fFlags("options", "TASK_OPTION", d->options);
    fHex("stackBase", d->stackBase);
    fLong("stackSize", d->stackSize);
    fHex("entry", d->entry);
    fRedir("redirIn", d->redirIn);
    fRedir("redirOut", d->redirOut);
    for (int i = 0; i < ZPX_MAX_ARGS; i++)
        fHex("args", d->args[i]);
    if (d->pReserved != 0)   // the kinds of the argument words, when one is not an integer
        fHex("pReserved", d->pReserved);
}

void pSymbol(const ZPX_SYMBOL &y, int index) {
    if (index >= 0)
        titleIdx("ZPX_SYMBOL", index);
    else
        title("ZPX_SYMBOL");
    enter();
    fHex("status", y.status);
    fHex("symTblId", y.symTblId);
    fStr("name", y.name);
    fEnum("exactName", "BOOL", y.exactName);
    fHex("value", y.value);
    fHex("type", y.type);
    fHex("typeMask", y.typeMask);
    fInt("group", y.group);
    fStr("moduleName", y.moduleName);
    leave();
}

void pSymList(const ZPX_SYM_LIST &l) {
    title("ZPX_SYM_LIST");
    enter();
    int i = 0;
    for (const ZPX_SYMBOL *y = l.pSymbol; y; y = y->next)
        pSymbol(*y, i++);
    leave();
}

void pLdFile(const char *filename, uint32_t loadFlag, uint32_t moduleId, uint32_t nSections,
             const LD_M_SECTION *section, const ZPX_SYM_LIST &undef) {
    fStr("filename", filename);
    fFlags("loadFlag", "LOAD_FLAG", loadFlag);
    fHex("moduleId", moduleId);
    fLong("nSections", nSections);
    for (uint32_t i = 0; section && i < nSections; i++) {
        titleIdx("LD_M_SECTION", (int)i);
        enter();
        fFlags("flags", "LOAD_FLAG", section[i].flags);
        fHex("addr", section[i].addr);
        fLong("length", section[i].length);
        leave();
    }
    pSymList(undef);
}

void pModNameOrId(const ZPX_MSG_MOD_NAME_OR_ID *m) {
    title("ZPX_MSG_MOD_NAME_OR_ID");
    enter();
    pCore(m->zpxCore);
    fHex("moduleId", m->moduleId);
    fStr("filename", m->filename);
    leave();
}

void pSymbolDesc(const ZPX_MSG_SYMBOL_DESC *m) {
    title("ZPX_MSG_SYMBOL_DESC");
    enter();
    pCore(m->zpxCore);
    pSymbol(m->symbol, -1);
    leave();
}

// ---- one printer per record ----------------------------------------------
// Named print_<record> after the request and reply records of the procedure
// table, so that the log's rows below come from that table: a procedure
// added there is logged by name with its records and no edit here, unless
// it brings a record of a new kind (then its printer is missing and the
// build says so).

// A record's title, then its core one level in; `m` is the record.
#define RECORD_BEGIN(name) \
    title(#name);          \
    enter();               \
    auto *m = (const name *)rec; \
    pCore(m->zpxCore)

void print_ZPX_MSG_RESULT(const void *rec) { pResult(rec); }
void print_ZPX_MSG_PARAM(const void *rec) { pResult(rec); }
void print_ZPX_MSG_EVENT_COUNT(const void *rec) { pResult(rec, true); }
void print_ZPX_MSG_TOOL_ID(const void *rec) { pToolId(rec); }

void print_ZPX_MSG_TOOL_DESC(const void *rec) {
    RECORD_BEGIN(ZPX_MSG_TOOL_DESC);
    pToolDesc(m->toolDesc);
    leave();
}

void print_ZPX_MSG_TS_INFO(const void *rec) {
    RECORD_BEGIN(ZPX_MSG_TS_INFO);
    title("ZPX_TGT_LINK_DESC");
    enter();
    fStr("name", m->tgtLink.name);
    fLong("type", m->tgtLink.type);
    fLong("speed", m->tgtLink.speed);
    leave();
    title("ZPX_TGT_INFO");
    enter();
    const ZPX_AGENT_INFO &a = m->tgtInfo.agentInfo;
    const ZPX_RT_INFO &r = m->tgtInfo.rtInfo;
    fStr("agentVersion", a.agentVersion);
    fLong("mtu", a.mtu);
    fEnum("mode", "AGENT_MODE", a.mode);
    fEnum("rtType", "RT_TYPE", r.rtType);
    fStr("rtVersion", r.rtVersion);
    fLong("cpuType", r.cpuType);
    fEnum("hasFpp", "BOOL", r.hasFpp);
    fEnum("hasWriteProtect", "BOOL", r.hasWriteProtect);
    fLong("pageSize", r.pageSize);
    fLong("endian", r.endian);
    fStr("bspName", r.bspName);
    fStr("bootline", r.bootline);
    fHex("memBase", r.memBase);
    fLong("memSize", r.memSize);
    fLong("numRegions", r.numRegions);
    if (r.numRegions && r.memRegion) {
        title("ZPX_MEM_REGION");
        enter();
        fHex("baseAddr", r.memRegion[0].baseAddr);
        fLong("size", r.memRegion[0].size);
        fHex("attribute", r.memRegion[0].attribute);
        leave();
    } else {
        fStr("memRegion", nullptr);
    }
    fHex("hostPoolBase", r.hostPoolBase);
    fLong("hostPoolSize", r.hostPoolSize);
    leave();
    for (const ZPX_TOOL_DESC *t = m->toolList; t; t = t->next)
        pToolDesc(*t);
    fStr("version", m->version);
    fStr("userName", m->userName);
    fStr("startTime", m->startTime);
    fStr("accessTime", m->accessTime);
    fStr("lockMsg", m->lockMsg);
    leave();
}

void print_ZPX_MSG_TS_LOCK(const void *rec) {
    RECORD_BEGIN(ZPX_MSG_TS_LOCK);
    fLong("lockType", m->lockType);
    leave();
}

void print_ZPX_MSG_TS_UNLOCK(const void *rec) {
    RECORD_BEGIN(ZPX_MSG_TS_UNLOCK);
    fEnum("force", "BOOL", m->force);
    leave();
}

void print_ZPX_MSG_CONTEXT(const void *rec) {
    RECORD_BEGIN(ZPX_MSG_CONTEXT);
    fEnum("contextType", "CONTEXT_TYPE", m->contextType);
    fHex("contextId", m->contextId);
    leave();
}

void print_ZPX_MSG_CONTEXT_DESC(const void *rec) {
    title("ZPX_MSG_CONTEXT_DESC");
    enter();
    pContextDesc((const ZPX_MSG_CONTEXT_DESC *)rec);
    leave();
}

void print_ZPX_MSG_CONTEXT_STEP_DESC(const void *rec) {
    RECORD_BEGIN(ZPX_MSG_CONTEXT_STEP_DESC);
    pContext(m->context);
    fHex("startAddr", m->startAddr);
    fHex("endAddr", m->endAddr);
    leave();
}

void print_ZPX_MSG_EVTPT_DESC(const void *rec) {
    RECORD_BEGIN(ZPX_MSG_EVTPT_DESC);
    pEvtpt(m->evtpt);
    leave();
}

void print_ZPX_MSG_EVTPT_DESC_2(const void *rec) {
    RECORD_BEGIN(ZPX_MSG_EVTPT_DESC_2);
    pEvtpt2(m->evtpt);
    leave();
}

void print_ZPX_MSG_EVTPT_LIST(const void *rec) {
    RECORD_BEGIN(ZPX_MSG_EVTPT_LIST);
    fLong("nEvtpt", m->nEvtpt);
    for (uint32_t i = 0; m->pEvtpt && i < m->nEvtpt; i++) {
        titleIdx("ZPX_EVTPT", (int)i);
        enter();
        pEvtpt(m->pEvtpt[i]);
        leave();
    }
    leave();
}

void print_ZPX_MSG_EVTPT_LIST_2(const void *rec) {
    RECORD_BEGIN(ZPX_MSG_EVTPT_LIST_2);
    fLong("nEvtpt", m->nEvtpt);
    for (uint32_t i = 0; m->pEvtptInfo && i < m->nEvtpt; i++) {
        titleIdx("ZPX_EVTPT_2", (int)i);
        enter();
        pEvtpt2(m->pEvtptInfo[i].evtpt);
        fHex("toolId", m->pEvtptInfo[i].toolId);
        fLong("evtptNum", m->pEvtptInfo[i].evtptNum);
        leave();
    }
    leave();
}

void print_ZPX_MSG_MEM_SET_DESC(const void *rec) {
    RECORD_BEGIN(ZPX_MSG_MEM_SET_DESC);
    out("\t%svalue\t\t%u\n", indent.c_str(), m->value);
    fInt("width", m->width);
    fHex("startAddr", m->startAddr);
    fLong("numItems", m->numItems);
    leave();
}

// The read requests: the width form adds its width.
void pMemRead(const char *name, const ZPX_MSG_MEM_WIDTH_READ_DESC *m, bool width) {
    title(name);
    enter();
    pCore(m->zpxCore);
    fHex("source", m->source);
    fHex("destination", m->destination);
    fLong("numBytes", m->numBytes);
    if (width)
        fInt("width", m->width);
    leave();
}
void print_ZPX_MSG_MEM_READ_DESC(const void *rec) {
    pMemRead("ZPX_MSG_MEM_READ_DESC", (const ZPX_MSG_MEM_WIDTH_READ_DESC *)rec, false);
}
void print_ZPX_MSG_MEM_WIDTH_READ_DESC(const void *rec) {
    pMemRead("ZPX_MSG_MEM_WIDTH_READ_DESC", (const ZPX_MSG_MEM_WIDTH_READ_DESC *)rec, true);
}

// The records that carry bytes (read replies, write requests): the
// buffer's address, never its bytes.
void pMemCopy(const char *name, const ZPX_MSG_MEM_WIDTH_COPY_DESC *m, bool width) {
    title(name);
    enter();
    pCore(m->zpxCore);
    out("\t%ssource\t\t%#lx\n", indent.c_str(), (unsigned long)(uintptr_t)m->source);
    fHex("destination", m->destination);
    fLong("numBytes", m->numBytes);
    if (width)
        fInt("width", m->width);
    leave();
}
void print_ZPX_MSG_MEM_COPY_DESC(const void *rec) {
    pMemCopy("ZPX_MSG_MEM_COPY_DESC", (const ZPX_MSG_MEM_WIDTH_COPY_DESC *)rec, false);
}
void print_ZPX_MSG_MEM_WIDTH_COPY_DESC(const void *rec) {
    pMemCopy("ZPX_MSG_MEM_WIDTH_COPY_DESC", (const ZPX_MSG_MEM_WIDTH_COPY_DESC *)rec, true);
}
// The allocating decoders' records print as the records they decode.
void print_MEM_COPY_ALLOC(const void *rec) { print_ZPX_MSG_MEM_COPY_DESC(rec); }
void print_MEM_WIDTH_COPY_ALLOC(const void *rec) { print_ZPX_MSG_MEM_WIDTH_COPY_DESC(rec); }

void print_ZPX_MSG_MEM_SCAN_DESC(const void *rec) {
    RECORD_BEGIN(ZPX_MSG_MEM_SCAN_DESC);
    fEnum("match", "BOOL", m->match);
    fHex("startAddr", m->startAddr);
    fHex("endAddr", m->endAddr);
    fLong("numBytes", m->numBytes);
    // The pattern prints as the number its text spells.
    unsigned long v = 0;
    if (m->pattern) {
        char tmp[64];
        snprintf(tmp, sizeof tmp, "%.*s", (int)std::min<uint32_t>(m->numBytes, 63), m->pattern);
        v = strtoul(tmp, nullptr, 0);
    }
    out("\t%spattern\t\t0x%lX\n", indent.c_str(), v);
    leave();
}

void print_ZPX_MSG_MEM_MOVE_DESC(const void *rec) {
    RECORD_BEGIN(ZPX_MSG_MEM_MOVE_DESC);
    fHex("source", m->source);
    fHex("destination", m->destination);
    fLong("numBytes", m->numBytes);
    leave();
}

void print_ZPX_MSG_MEM_BLOCK_DESC(const void *rec) {
    RECORD_BEGIN(ZPX_MSG_MEM_BLOCK_DESC);
    fHex("startAddr", m->startAddr);
    fLong("numBytes", m->numBytes);
    leave();
}

void print_ZPX_MSG_MEM_INFO(const void *rec) {
    RECORD_BEGIN(ZPX_MSG_MEM_INFO);
    fLong("curBytesFree", m->curBytesFree);
    fLong("curBytesAllocated", m->curBytesAllocated);
    fLong("cumBytesAllocated", m->cumBytesAllocated);
    fLong("curBlocksFree", m->curBlocksFree);
    fLong("curBlocksAlloc", m->curBlocksAlloc);
    fLong("cumBlocksAlloc", m->cumBlocksAlloc);
    fLong("avgFreeBlockSize", m->avgFreeBlockSize);
    fLong("avgAllocBlockSize", m->avgAllocBlockSize);
    fLong("cumAvgAllocBlockSize", m->cumAvgAllocBlockSize);
    fLong("biggestBlockSize", m->biggestBlockSize);
    leave();
}

void print_ZPX_MSG_MEM_XFER_DESC(const void *rec) {
    RECORD_BEGIN(ZPX_MSG_MEM_XFER_DESC);
    pMemXfer(m->memXfer);
    leave();
}

void print_ZPX_MSG_REG_READ(const void *rec) {
    RECORD_BEGIN(ZPX_MSG_REG_READ);
    fEnum("regSetType", "REG_SET_TYPE", m->regSetType);
    pContext(m->context);
    title("ZPX_MEM_REGION");
    enter();
    fHex("baseAddr", m->memRegion.baseAddr);
    fLong("size", m->memRegion.size);
    fHex("attribute", m->memRegion.attribute);
    leave();
    leave();
}

void print_ZPX_MSG_REG_WRITE(const void *rec) {
    RECORD_BEGIN(ZPX_MSG_REG_WRITE);
    fEnum("regSetType", "REG_SET_TYPE", m->regSetType);
    pContext(m->context);
    pMemXfer(m->memXfer);
    leave();
}

void print_ZPX_MSG_OPEN_DESC(const void *rec) {
    RECORD_BEGIN(ZPX_MSG_OPEN_DESC);
    fStr("filename", m->filename);
    fEnum("flags", "OPEN_FLAG", m->flags);
    fHex("mode", m->mode);
    fHex("channel", m->channel);
    leave();
}

void print_ZPX_MSG_VIO_COPY_DESC(const void *rec) {
    RECORD_BEGIN(ZPX_MSG_VIO_COPY_DESC);
    fLong("channel", m->channel);
    fLong("maxBytes", m->maxBytes);
    out("\t%sbaseAddr\t%#lx\n", indent.c_str(), (unsigned long)(uintptr_t)m->baseAddr);
    leave();
}

void print_ZPX_MSG_VIO_CTL_DESC(const void *rec) {
    RECORD_BEGIN(ZPX_MSG_VIO_CTL_DESC);
    fLong("channel", m->channel);
    fEnum("request", "VIO_CTL", m->request);
    fHex("arg", m->arg);
    leave();
}

void print_ZPX_MSG_VIO_FILE_LIST(const void *rec) {
    RECORD_BEGIN(ZPX_MSG_VIO_FILE_LIST);
    for (const ZPX_VIO_FILE_DESC *f = m->pVioFileList; f; f = f->next) {
        title("ZPX_VIO_FILE_DESC");
        enter();
        fStr("name", f->name);
        fLong("fd", f->fd);
        fLong("channel", f->channel);
        fHex("fp", f->fp);
        fLong("type", f->type);
        fLong("mode", f->mode);
        fLong("status", f->status);
        fHex("addlInfo", f->addlInfo);
        leave();
    }
    leave();
}

void print_ZPX_MSG_LD_M_FILE_DESC(const void *rec) {
    RECORD_BEGIN(ZPX_MSG_LD_M_FILE_DESC);
    pLdFile(m->filename, m->loadFlag, m->moduleId, m->nSections, m->section, m->undefSymList);
    leave();
}

void print_ZPX_MSG_FILE_LOAD_DESC(const void *rec) {
    RECORD_BEGIN(ZPX_MSG_FILE_LOAD_DESC);
    title("ZPX_LD_M_FILE_DESC");
    enter();
    pLdFile(m->fileDesc.filename, m->fileDesc.loadFlag, m->fileDesc.moduleId,
            m->fileDesc.nSections, m->fileDesc.section, m->fileDesc.undefSymList);
    leave();
    out("\t%sbuffer\t\t%#lx\n", indent.c_str(), (unsigned long)(uintptr_t)m->buffer);
    const char *fl = nullptr;
    for (const EnumRow &r : fileLoadRows)
        if (r.value == m->flags)
            fl = r.name;
    if (fl)
        fStr("flags", fl);
    else
        fHex("flags", m->flags);
    fLong("numItems", m->numItems);
    fLong("fileSize", m->fileSize);
    fLong("numPacket", m->numPacket);
    leave();
}

void print_ZPX_MSG_MODULE_LIST(const void *rec) {
    RECORD_BEGIN(ZPX_MSG_MODULE_LIST);
    fLong("numObjMod", m->numObjMod);
    for (uint32_t i = 0; m->modIdList && i < m->numObjMod; i++)
        fHex("modIdList", m->modIdList[i]);
    leave();
}

void print_ZPX_MSG_MODULE_INFO(const void *rec) {
    RECORD_BEGIN(ZPX_MSG_MODULE_INFO);
    fHex("moduleId", m->moduleId);
    fStr("moduleName", m->moduleName);
    fStr("format", m->format);
    fInt("group", (int)m->group);
    fFlags("loadFlag", "LOAD_FLAG", m->loadFlag);
    fLong("nSegments", m->nSegments);
    for (uint32_t i = 0; m->segment && i < m->nSegments; i++) {
        titleIdx("OBJ_SEGMENT", (int)i);
        enter();
        fHex("flags", m->segment[i].flags);
        fHex("addr", m->segment[i].addr);
        fLong("length", m->segment[i].length);
        leave();
    }
    leave();
}

void print_ZPX_MSG_MOD_NAME_OR_ID(const void *rec) { pModNameOrId((const ZPX_MSG_MOD_NAME_OR_ID *)rec); }
void print_ZPX_MSG_SYMBOL_DESC(const void *rec) { pSymbolDesc((const ZPX_MSG_SYMBOL_DESC *)rec); }

void print_ZPX_MSG_SYM_LIST(const void *rec) {
    RECORD_BEGIN(ZPX_MSG_SYM_LIST);
    pSymList(m->symList);
    fEnum("moreToCome", "BOOL", m->moreToCome);
    leave();
}

void print_ZPX_MSG_SYM_MATCH_DESC(const void *rec) {
    RECORD_BEGIN(ZPX_MSG_SYM_MATCH_DESC);
    fHex("symTblId", m->symTblId);
    fEnum("matchString", "BOOL", m->matchString);
    fHex("adrs", m->adrs);
    fStr("stringToMatch", m->stringToMatch);
    fEnum("byModuleName", "BOOL", m->byModuleName);
    if (m->byModuleName)
        fStr("moduleName", m->module.moduleName);
    else
        fHex("moduleId", m->module.moduleId);
    fEnum("listUnknownSym", "BOOL", m->listUnknownSym);
    fEnum("giveMeNext", "BOOL", m->giveMeNext);
    leave();
}

void print_ZPX_MSG_SYM_TBL_INFO(const void *rec) {
    RECORD_BEGIN(ZPX_MSG_SYM_TBL_INFO);
    fHex("symTblId", m->symTblId);
    fLong("symNum", m->symNum);
    fEnum("sameNameOk", "BOOL", m->sameNameOk);
    leave();
}

void print_ZPX_MSG_EVENT_DESC(const void *rec) {
    RECORD_BEGIN(ZPX_MSG_EVENT_DESC);
    fStr("event", m->eventDesc.event);
    fLong("addlDataLen", m->eventDesc.addlDataLen);
    leave();
}

void print_ZPX_MSG_EVENT_REG_DESC(const void *rec) {
    RECORD_BEGIN(ZPX_MSG_EVENT_REG_DESC);
    fStr("evtRegExp", m->evtRegExp);
    leave();
}

void print_ZPX_MSG_EVENT_LIST(const void *rec) {
    RECORD_BEGIN(ZPX_MSG_EVENT_LIST);
    for (const ZPX_EVENT_NODE *n = m->pEventList; n; n = n->pNext) {
        title("ZPX_EVENT_NODE");
        enter();
        fStr("event", n->event.event);
        fLong("addlDataLen", n->event.addlDataLen);
        leave();
    }
    leave();
}

void print_ZPX_MSG_GOPHER_TAPE(const void *rec) {
    RECORD_BEGIN(ZPX_MSG_GOPHER_TAPE);
    fLong("len", m->tape.len);
    out("\t%sdata\t\t<", indent.c_str());
    int n = m->tape.len < 20 ? m->tape.len : 20;
    for (int i = 0; m->tape.data && i < n; i++)
        out("%0x ", (unsigned char)m->tape.data[i]);
    out("%s\n", m->tape.len >= 20 ? "...>" : ">");
    leave();
}

void print_ZPX_MSG_SERVICE_DESC(const void *rec) {
    RECORD_BEGIN(ZPX_MSG_SERVICE_DESC);
    if (m->pZpxSvcDesc) {
        title("ZPX_ZPX_SERVICE_DESC");
        enter();
        fStr("svcObjFile", m->pZpxSvcDesc->svcObjFile);
        fStr("svcProcName", m->pZpxSvcDesc->svcProcName);
        fStr("inProcName", m->pZpxSvcDesc->inProcName);
        fStr("outProcName", m->pZpxSvcDesc->outProcName);
        leave();
    }
    if (m->pZdbSvcDesc) {
        title("ZPX_ZDB_SERVICE_DESC");
        enter();
        fLong("rpcNum", m->pZdbSvcDesc->rpcNum);
        fStr("name", m->pZdbSvcDesc->name);
        fStr("svcObjFile", m->pZdbSvcDesc->svcObjFile);
        fStr("initRtnName", m->pZdbSvcDesc->initRtnName);
        leave();
    }
    leave();
}

void print_ZPX_MSG_CONSOLE_DESC(const void *rec) {
    RECORD_BEGIN(ZPX_MSG_CONSOLE_DESC);
    fLong("fdIn", m->consDesc.fdIn);
    fLong("fdOut", m->consDesc.fdOut);
    fLong("pid", m->consDesc.pid);
    fStr("name", m->consDesc.name);
    fStr("display", m->consDesc.display);
    leave();
}

void print_ZPX_MSG_KILL_DESC(const void *rec) {
    RECORD_BEGIN(ZPX_MSG_KILL_DESC);
    fEnum("request", "OBJ_KILL", m->request);
    pValue(m->arg);
    leave();
}

void print_ZPX_MSG_DASM_DESC(const void *rec) {
    RECORD_BEGIN(ZPX_MSG_DASM_DESC);
    fHex("startAddr", m->startAddr);
    fHex("endAddr", m->endAddr);
    fLong("nInst", m->nInst);
    fEnum("printAddr", "BOOL", m->printAddr);
    fEnum("printOpcodes", "BOOL", m->printOpcodes);
    fEnum("giveMeNext", "BOOL", m->giveMeNext);
    fEnum("hexAddr", "BOOL", m->hexAddr);
    leave();
}

void print_ZPX_MSG_DASM_INST_LIST(const void *rec) {
    RECORD_BEGIN(ZPX_MSG_DASM_INST_LIST);
    if (m->instList.pInst) {
        const char *p = m->instList.pInst;
        while (*p) {
            const char *nl = strchr(p, '\n');
            size_t l = nl ? (size_t)(nl - p) : strlen(p);
            out("\t%spInst\t\t%.*s\n", indent.c_str(), (int)l, p);
            p += l + (nl ? 1 : 0);
        }
    }
    fHex("nextInst", m->instList.nextInst);
    fLong("listSize", m->instList.listSize);
    fEnum("moreToCome", "BOOL", m->moreToCome);
    leave();
}

#undef RECORD_BEGIN

// The log's row of each procedure the server serves, from the one table.
using RecordPrinter = void (*)(const void *);
struct LogRow {
    uint32_t number;
    RecordPrinter request, reply;
};
#define ZPX_LOG_ROW(number, id, name, in, out, handler) {number, print_##in, print_##out},
const LogRow logRows[] = {ZPX_PROC_TABLE(ZPX_LOG_ROW)};
#undef ZPX_LOG_ROW

const LogRow *logRow(uint32_t proc) {
    for (const LogRow &r : logRows)
        if (r.number == proc)
            return &r;
    return nullptr;
}

// Prints one record of a procedure one level in.
void printRecord(RecordPrinter p, const void *rec) {
    enter();
    p(rec);
    leave();
}

const char *nowText(char *buf) {
    time_t t = time(nullptr);
    ctime_r(&t, buf);
    return buf;
}

} // namespace

extern "C" {

const char *zpxLogEnumToString(const char *typeName, uint32_t value, char *buf, size_t size) {
    buf[0] = 0;
    const EnumType *t = nullptr;
    for (const EnumType &e : enumTypes)
        if (strcmp(e.name, typeName) == 0)
            t = &e;
    if (!t)
        return buf;
    if (!strcmp(t->name, "ERROR_TYPE")) {
        const char *n = zpxErrName(value);
        if (n)
            snprintf(buf, size, "%s", n);
        else
            snprintf(buf, size, "?%d", (int)value);
        return buf;
    }
    if (!t->bitSet) {
        for (int i = 0; i < t->n; i++)
            if (t->rows[i].value == value) {
                snprintf(buf, size, "%s", t->rows[i].name);
                return buf;
            }
        snprintf(buf, size, "?%d", (int)value);
        return buf;
    }
    std::string s;
    uint32_t left = value;
    for (int i = 0; i < t->n && left; i++) {
        uint32_t bits = t->rows[i].value;
        if (bits && (left & bits) == bits) {
            if (!s.empty())
                s += " | ";
            s += t->rows[i].name;
            left &= ~bits;
        }
    }
    if (left) {
        char tmp[32];
        snprintf(tmp, sizeof tmp, "%#x", left);
        if (!s.empty())
            s += " | ";
        s += tmp;
    }
    snprintf(buf, size, "%s", s.c_str());
    return buf;
}

int zpxLogInit(const char *file, int maxSz, const char *filt) {
    if (inUse) {
        dornLogWarn("Zpx log capability already in use\n");
        return ZPX_ERR_SVR_ZPX_LOG_IN_USE;
    }
    if (!file)
        return 0;
    if (!logLock && !(logLock = semMCreate(0))) {
        dornLogErr("Unable to Create zpxLog Mutual exclusion Semaphore\n");
        return -1;
    }
    if (semTake(logLock, -1) != 0)
        return -1;
    if (inUse) {
        dornLogWarn("Zpx log capability already in use\n");
        semGive(logLock);
        return ZPX_ERR_SVR_ZPX_LOG_IN_USE;
    }
    maxSize = maxSz;
    if (filterSet)
        regfree(&filter);
    filterSet = regcomp(&filter, filt ? filt : "ZPX_EVENT_GET", REG_EXTENDED | REG_NOSUB) == 0;
    // Never through a symbolic link, private to the user.
    int fd = open(file, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (maxSz ? O_TRUNC : O_APPEND),
                  0600);
    FILE *f = fd >= 0 ? fdopen(fd, maxSz ? "w" : "a") : nullptr;
    if (!f) {
        // The user is told which file and why, not only that it failed.
        int e = errno;
        if (fd >= 0)
            close(fd);
        // Whether the server goes on without the log is its caller's to
        // say: a log asked for at start ends the start, one asked for by a
        // tool does not.
        dornLogWarn("Can't create the log file %s: %s\n", file, strerror(e));
        semGive(logLock);
        return ZPX_ERR_SVR_FILE_NOT_FOUND;
    }
    logFile = f;
    logName = file;
    logFailTold = false;
    inUse = true;
    seqNum = 0;
    indent.clear();
    char buf[64], host[257] = "unknown";
    if (gethostname(host, 256) != 0)
        strcpy(host, "unknown");
    host[256] = 0;
    out("User Name                 : %s\n", dornGetUserName() ? dornGetUserName() : "");
    out("Started                   : %s", nowText(buf));
    std::string name = brokdNameGet() ? brokdNameGet() : "";
    size_t at = name.find('@');
    out("Target Server Name        : %s@%s\n", name.substr(0, at).c_str(), host);
    out("Target Name               : %s\n", tgtNameGet() ? tgtNameGet() : "");
    out("Target Server Options     : ");
    for (char **a = brokdArgvGet(); a && *a; a++)
        out("%s ", *a);
    out("\n");
    struct utsname u;
    if (uname(&u) == 0)
        out("Host                      : %s %s %s %s %s\n", u.sysname, u.nodename, u.release,
            u.version, u.machine);
    logFlush();
    semGive(logLock);
    return 0;
}

void zpxLog(uint32_t proc, const void *record, int isRequest, uint32_t errCode,
            unsigned long thread) {
    if (!inUse || !record)
        return;
    if (semTake(logLock, -1) != 0)
        return;
    if (!inUse) {
        semGive(logLock);
        return;
    }
    // The launcher's own traffic stays out of the log.
    if (proc == ZPX_TOOL_ATTACH) {
        auto *m = (const ZPX_MSG_TOOL_DESC *)record;
        if ((isRequest && m->toolDesc.toolName && !strcmp(m->toolDesc.toolName, "-launcher")) ||
            (!isRequest && m->toolDesc.id == ZPX_LAUNCHER_TOOL_ID)) {
            semGive(logLock);
            return;
        }
    } else if ((proc == ZPX_TOOL_DETACH || proc == ZPX_TS_INFO_GET) &&
               ((const ZPX_CORE *)record)->objId == ZPX_LAUNCHER_TOOL_ID) {
        semGive(logLock);
        return;
    }
    if (maxSize > 0 && ftell(logFile) > maxSize)
        fseek(logFile, 0, SEEK_SET);
    const char *name = zpxProcName(proc);
    if (filterSet && regexec(&filter, name, 0, nullptr, 0) == 0) {
        semGive(logLock);
        return;
    }
    char buf[64];
    indent.clear();
    const LogRow *row = logRow(proc);
    if (isRequest) {
        out("\n\n%d\t%lu    %-35s    %s", (int)seqNum++, thread, name, nowText(buf));
        if (row) {
            out("    In\n");
            printRecord(row->request, record);
        }
    } else if (errCode == 0) {
        out("    Out\tstatus\t\tOk\n");
        if (row)
            printRecord(row->reply, record);
    } else {
        char e[128];
        out("    Out\tError\t\t%s\n", zpxLogEnumToString("ERROR_TYPE", errCode, e, sizeof e));
    }
    logFlush();
    semGive(logLock);
}

void zpxLogClose(void) {
    if (!logLock)
        return;
    if (semTake(logLock, -1) != 0)
        return;
    if (logFile)
        fclose(logFile);
    logFile = nullptr;
    inUse = false;
    maxSize = 0;
    seqNum = 0;
    if (filterSet)
        regfree(&filter);
    filterSet = false;
    semGive(logLock);
}

} // extern "C"
