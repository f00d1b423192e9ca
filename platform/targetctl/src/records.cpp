// The routines that read and fill tool-exchange records: contexts, event
// points, registers, calls, agent mode and commands, event and tool lists,
// descriptor lists, virtual I/O writes, and the polling of agent events.
#include "internal.h"

#include <dorn.h>
#include <zpxMsg.h>
#include <zpxapi.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unistd.h>

namespace tgt {
// Turns tool-exchange records into calls on the attached agent, and turns what comes back into
// allocated records or into event lines for the tools. Routines that need the agent check their
// arguments first, then take the agent lock and look the agent up, usually through AGENT_OR. Some
// routines return the error code itself while others pass it through fail, so a caller must know
// which kind it has called. The server's event points live in a separate table under evtptMutex.
// tgtBkEndEventPoll collects agent events under the agent lock and gives them to eventDispatch
// after releasing its hold.
int vioWrite(uint32_t channel, const void *buf, uint32_t n, uint32_t &count);
int agentGopher(const std::string &prog, std::vector<uint8_t> &tape);
} // namespace tgt

using namespace tgt;

namespace {

// Declares the guard and `a` in the caller's scope, so it can stand once per scope and the lock
// lasts until that scope ends. It must be a macro, since its return has to leave the calling
// function.
#define AGENT_OR(code)                                             \
    std::lock_guard<std::recursive_mutex> agentGuard(agentLock()); \
    Agent *a = agent();                                            \
    if (!a)                                                        \
        return code;

AgentCallDesc callDesc(const ZPX_MSG_CONTEXT_DESC *d) {
    AgentCallDesc c;
    c.contextType = d->contextType;
    c.returnType = d->returnType;
    // The name is a string built from a char pointer, which must not be null, so a record without
    // a name gives an empty one.
    c.name = d->name ? d->name : "";
    c.priority = d->priority;
    c.options = d->options;
    c.stackBase = d->stackBase;
    c.stackSize = d->stackSize;
    c.entry = d->entry;
    c.redirIn = d->redirIn;
    c.redirOut = d->redirOut;
    // The length comes from the destination, so the record's args must be at least as long as
    // those of AgentCallDesc.
    memcpy(c.args, d->args, sizeof c.args);
    c.argKinds = d->pReserved;   // the argument kinds, as the server completed them
    return c;
}

// The server's event-point table.
struct EvtptEntry {
    // An entry points into itself: e.evtpt2 refers to evtpt, and evtpt.event.args to the data of
    // args. A plain copy of an entry would still point at the original.
    TS_EVTPT e;
    ZPX_EVTPT_2 evtpt;
    std::vector<uint32_t> args;
};
std::mutex evtptMutex;
// Keyed by the server's event-point number. Map nodes do not move when others come or go, which
// keeps the entries' inner pointers valid.
std::map<uint32_t, EvtptEntry> evtpts;

// Opaque table handle that tgtCallByCName passes to the server's lookup routine; while it is null
// that lookup is skipped.
void *symTbl = nullptr;

} // namespace

namespace tgt {

std::string eventTypeName(uint32_t type) {
    // The client library's names; a type without one is unknown.
    const char *name = type == ZPX_EVENT_INVALID ? nullptr : zpxEventToStrType(type);
    return name ? name : "ZPX_EVENT_UNKNOWN";
}

// The trailing space belongs to the prefix, so what follows it in the event text is the group
// number.
const char SERVICE_GROUP_WANTED[] = "SERVICE_GROUP_WANTED ";

void serviceGroupAdd(const char *numberText) {
    char *end = nullptr;
    // Parsing stops at the first character that is no digit, so "12 x" gives 12; text with no
    // number leaves end at the start and is refused below.
    long n = strtol(numberText, &end, 10);
    auto add = reinterpret_cast<int (*)(int)>(tgtMgtExtFuncGet(TGT_EXT_SVC_GROUP_ADD));
    if (end == numberText || add == nullptr) {
        dornLogWarn("Service group %s asked for by the target: no installer\n", numberText);
        return;
    }
    // Cleared first so that the code reported on failure cannot be left over from an earlier call.
    errno = 0;
    if (add((int)n) == 0)
        dornLogMsg("Service group %ld installed\n", n);
    else {
        // the number with its name, as every other error the user reads
        unsigned e = (unsigned)errno;
        const char *name = zpxErrName(e);
        dornLogWarn("Service group %ld not installed (error 0x%x%s%s)\n", n, e, name ? ", " : "",
                    name ? name : "");
    }
}

// Builds one text line per event, the type name followed by fields in a fixed order for that type,
// and queues it for the tools. Virtual I/O output and free text from the target take their own way
// out and carry no type name.
void eventDispatch(const AgentEvent &ev) {
    char line[TS_EVT_LINE_MAX];
    snprintf(line, sizeof line, "%s", eventTypeName(ev.type).c_str());
    // ev.args: evtptId, pc, addr, callId, retType, retValHi, retValLo
    auto arg = [&](size_t i) { return i < ev.args.size() ? ev.args[i] : 0u; };
    // An argument the agent did not send reads as 0, so a short list still yields the full number
    // of fields and tools can rely on position.
    switch (ev.type) {
    case ZPX_EVENT_VIO_WRITE:
        tsVioOutput(ev.channel, ev.data.data(), (uint32_t)ev.data.size());
        return;
    case ZPX_EVENT_USER:
        // An agent that takes service groups asks for one it lacks: the
        // server's installer (call-back word 47) loads it. Like all free
        // text from the target the line also travels to the tools as it is.
        if (ev.text.rfind(SERVICE_GROUP_WANTED, 0) == 0)
            serviceGroupAdd(ev.text.c_str() + strlen(SERVICE_GROUP_WANTED));
        tsEvtPutAll(ev.text.c_str(), 0, nullptr);
        return;
    case ZPX_EVENT_TEXT_ACCESS:
    case ZPX_EVENT_DATA_ACCESS:
    case ZPX_EVENT_HW_BP:
        tsEvtIntFieldAdd(line, ev.ctxType);
        tsEvtIntFieldAdd(line, ev.ctxId);
        tsEvtIntFieldAdd(line, arg(0));
        tsEvtIntFieldAdd(line, arg(1));
        // A text access has no separate data address to report, so its line ends with the pc,
        // while the other two types add the address after it.
        if (ev.type != ZPX_EVENT_TEXT_ACCESS)
            tsEvtIntFieldAdd(line, arg(2));
        break;
    case ZPX_EVENT_CTX_START:
        tsEvtIntFieldAdd(line, ev.ctxType);
        tsEvtIntFieldAdd(line, ev.ctxId);
        tsEvtIntFieldAdd(line, arg(2));
        break;
    case ZPX_EVENT_CTX_EXIT:
        tsEvtIntFieldAdd(line, ev.ctxType);
        tsEvtIntFieldAdd(line, ev.ctxId);
        // Argument 6 is the low word of the return value, which serves here as the exit field.
        tsEvtIntFieldAdd(line, arg(6));
        break;
    case ZPX_EVENT_EXCEPTION:
        tsEvtIntFieldAdd(line, ev.ctxType);
        tsEvtIntFieldAdd(line, ev.ctxId);
        tsEvtIntFieldAdd(line, arg(6));
        tsEvtIntFieldAdd(line, arg(1));
        tsEvtIntFieldAdd(line, arg(2));
        break;
    case ZPX_EVENT_CALL_RET:
        // The order differs from the agent's: call id, low word, high word, then return type.
        tsEvtIntFieldAdd(line, arg(3));
        tsEvtIntFieldAdd(line, arg(6));
        tsEvtIntFieldAdd(line, arg(5));
        tsEvtIntFieldAdd(line, arg(4));
        // The end of a call leaves through callEndPutAll, and returning here keeps the line from
        // being queued a second time below.
        callEndPutAll(line);
        return;
    default:
        tsEvtIntFieldAdd(line, ev.ctxType);
        tsEvtIntFieldAdd(line, ev.ctxId);
        if (!ev.text.empty())
            tsEvtStrFieldAdd(line, ev.text.c_str());
        break;
    }
    tsEvtPutAll(line, 0, nullptr);
}

} // namespace tgt

extern "C" {

// Takes no lock itself, since memScan does so before it looks up the agent. The caller's address
// is written on success and left alone otherwise.
int tgtMemScan(const void *rec, TGT_ADDR_T *pAddr) {
    auto *d = (const ZPX_MSG_MEM_SCAN_DESC *)rec;
    if (!d || !pAddr)
        return fail(TGT_ERR_EINVAL);
    uint32_t found = 0;
    int rc = memScan(d->match != 0, d->startAddr, d->endAddr, (const uint8_t *)d->pattern,
                     d->numBytes, found);
    if (rc)
        return fail(rc);
    *pAddr = found;
    return 0;
}

int tgtContextCreate(const void *rec, uint32_t *pContextId) {
    if (!rec || !pContextId)
        return TGT_ERR_EINVAL;
    AGENT_OR(TGT_ERR_NOT_ATTACHED);
    // The name and arguments are copied by callDesc before the agent sees them.
    return a->ctxCreate(callDesc((const ZPX_MSG_CONTEXT_DESC *)rec), *pContextId);
}

// Shared body of the four operations below, which differ in the operation code alone.
static int ctxOp(int op, const void *rec) {
    auto *c = (const ZPX_MSG_CONTEXT *)rec;
    if (!c)
        return TGT_ERR_EINVAL;
    AGENT_OR(TGT_ERR_NOT_ATTACHED);
    return a->ctxOp(op, c->contextType, c->contextId);
}
int tgtContextKill(const void *rec) { return ctxOp(CTX_KILL, rec); }
int tgtContextSuspend(const void *rec) { return ctxOp(CTX_SUSPEND, rec); }
int tgtContextResume(const void *rec) { return ctxOp(CTX_RESUME, rec); }
int tgtContextCont(const void *rec) { return ctxOp(CTX_CONT, rec); }

int tgtContextStep(const void *rec) {
    auto *s = (const ZPX_MSG_CONTEXT_STEP_DESC *)rec;
    if (!s)
        return TGT_ERR_EINVAL;
    AGENT_OR(TGT_ERR_NOT_ATTACHED);
    return a->ctxStep(s->context.contextType, s->context.contextId, s->startAddr, s->endAddr);
}

int tgtContextStatusGet(const void *rec, uint32_t *pStatus) {
    auto *c = (const ZPX_MSG_CONTEXT *)rec;
    if (!c || !pStatus)
        return TGT_ERR_EINVAL;
    AGENT_OR(TGT_ERR_NOT_ATTACHED);
    return a->ctxStatus(c->contextType, c->contextId, *pStatus);
}

int tgtEvtptAdd(const void *rec, uint32_t *pAgentId) {
    auto *d = (const ZPX_MSG_EVTPT_DESC_2 *)rec;
    if (!d || !pAgentId)
        return TGT_ERR_EINVAL;
    AgentEvtpt e;
    e.eventType = d->evtpt.event.eventType;
    // A null argument pointer gives an empty list whatever numArgs says; otherwise numArgs must
    // match the array.
    if (d->evtpt.event.args)
        e.args.assign(d->evtpt.event.args, d->evtpt.event.args + d->evtpt.event.numArgs);
    e.contextType = d->evtpt.context.contextType;
    e.contextId = d->evtpt.context.contextId;
    e.actionType = d->evtpt.action.actionType;
    e.actionArg = d->evtpt.action.actionArg;
    e.callRtn = d->evtpt.action.callRtn;
    e.callArg = d->evtpt.action.callArg;
    AGENT_OR(TGT_ERR_NOT_ATTACHED);
    return a->evtptAdd(e, *pAgentId);
}

int tgtEvtptDelete(uint32_t agentId) {
    AGENT_OR(TGT_ERR_NOT_ATTACHED);
    return a->evtptDelete(agentId);
}

// Stores a deep copy, so the caller may free its record afterwards. A number already in the table
// is refused, not overwritten.
int tsEvtptAdd(const TS_EVTPT *entry) {
    if (!entry || !entry->evtpt2)
        return fail(TGT_ERR_EINVAL);
    auto *src = (const ZPX_EVTPT_2 *)entry->evtpt2;
    std::lock_guard<std::mutex> g(evtptMutex);
    if (evtpts.count(entry->evtptNum))
        return fail(TGT_ERR_EINVAL);
    EvtptEntry &x = evtpts[entry->evtptNum];
    // This copies the caller's evtpt2 pointer too, which is why it is redirected to the entry's
    // own copy at the end.
    x.e = *entry;
    x.evtpt = *src;
    if (src->event.args && src->event.numArgs)
        x.args.assign(src->event.args, src->event.args + src->event.numArgs);
    // Count and pointer are taken from the stored vector, so a record with a count but no
    // arguments ends up with count 0. This has to follow the assignment, which may allocate the
    // data.
    x.evtpt.event.numArgs = (uint32_t)x.args.size();
    x.evtpt.event.args = x.args.empty() ? nullptr : x.args.data();
    x.e.evtpt2 = &x.evtpt;
    return 0;
}

// A null pEntry just asks whether the number exists. The copy returned still points into the table
// through evtpt2, so that pointer holds until the entry is removed.
int tsEvtptFind(uint32_t num, TS_EVTPT *pEntry) {
    std::lock_guard<std::mutex> g(evtptMutex);
    auto it = evtpts.find(num);
    if (it == evtpts.end())
        return fail(TGT_ERR_INVALID_EVENTPOINT);
    if (pEntry)
        *pEntry = it->second.e;
    return 0;
}

int tsEvtptRemove(uint32_t num) {
    std::lock_guard<std::mutex> g(evtptMutex);
    // erase returns how many entries it removed, so 0 means the number was unknown.
    if (!evtpts.erase(num))
        return fail(TGT_ERR_INVALID_EVENTPOINT);
    return 0;
}

int tsEvtptListGet(void *rec) {
    auto *l = (ZPX_MSG_EVTPT_LIST *)rec;
    if (!l)
        return fail(TGT_ERR_EINVAL);
    std::lock_guard<std::mutex> g(evtptMutex);
    // Set before anything can fail, so the record is a valid empty list on every later return.
    l->nEvtpt = 0;
    l->pEvtpt = nullptr;
    if (evtpts.empty())
        return 0;
    l->pEvtpt = (ZPX_EVTPT *)calloc(evtpts.size(), sizeof(ZPX_EVTPT));
    if (!l->pEvtpt)
        return fail(TGT_ERR_NOT_ENOUGH_MEMORY);
    for (auto &kv : evtpts) {
        ZPX_EVTPT &o = l->pEvtpt[l->nEvtpt++];
        o.event.eventType = kv.second.evtpt.event.eventType;
        // This record form has room for one argument, so further ones are dropped and an event
        // without arguments shows 0.
        o.event.eventArg = kv.second.args.empty() ? 0 : kv.second.args[0];
        o.context = kv.second.evtpt.context;
        o.action = kv.second.evtpt.action;
    }
    return 0;
}

// Like tsEvtptListGet, but carries full argument lists, each in its own allocation; the result
// must go to tsEvtptListFree_2, which releases those as well.
int tsEvtptListGet_2(void *rec) {
    auto *l = (ZPX_MSG_EVTPT_LIST_2 *)rec;
    if (!l)
        return fail(TGT_ERR_EINVAL);
    std::lock_guard<std::mutex> g(evtptMutex);
    l->nEvtpt = 0;
    l->pEvtptInfo = nullptr;
    if (evtpts.empty())
        return 0;
    l->pEvtptInfo = (ZPX_EVTPT_INFO *)calloc(evtpts.size(), sizeof(ZPX_EVTPT_INFO));
    if (!l->pEvtptInfo)
        return fail(TGT_ERR_NOT_ENOUGH_MEMORY);
    for (auto &kv : evtpts) {
        ZPX_EVTPT_INFO &o = l->pEvtptInfo[l->nEvtpt++];
        o.evtpt = kv.second.evtpt;
        // The structure copy above brought along a pointer into the table's vector. It is cleared
        // so that the list's free routine cannot release memory the table owns.
        o.evtpt.event.args = nullptr;
        if (!kv.second.args.empty()) {
            o.evtpt.event.args = (uint32_t *)malloc(kv.second.args.size() * 4);
            if (o.evtpt.event.args)
                memcpy(o.evtpt.event.args, kv.second.args.data(), kv.second.args.size() * 4);
            else
                o.evtpt.event.numArgs = 0;
        }
        o.toolId = kv.second.e.toolId;
        o.evtptNum = kv.first;
    }
    return 0;
}

void tsEvtptListFree(void *rec) {
    auto *l = (ZPX_MSG_EVTPT_LIST *)rec;
    if (!l)
        return;
    // Entries of this form hold no allocations of their own. Clearing the fields afterwards makes
    // a second call harmless.
    free(l->pEvtpt);
    l->pEvtpt = nullptr;
    l->nEvtpt = 0;
}

void tsEvtptListFree_2(void *rec) {
    auto *l = (ZPX_MSG_EVTPT_LIST_2 *)rec;
    if (!l)
        return;
    // The argument lists go first, while the array that points to them still exists; the pointer
    // test skips the loop for an empty list.
    for (uint32_t i = 0; l->pEvtptInfo && i < l->nEvtpt; i++)
        free(l->pEvtptInfo[i].evtpt.event.args);
    free(l->pEvtptInfo);
    l->pEvtptInfo = nullptr;
    l->nEvtpt = 0;
}

int tgtRegsGet(const void *in, void *out) {
    auto *r = (const ZPX_MSG_REG_READ *)in;
    auto *o = (ZPX_MSG_MEM_XFER_DESC *)out;
    if (!r || !o)
        return TGT_ERR_EINVAL;
    std::vector<uint8_t> bytes;
    int rc;
    {
        // The lock is held for the agent exchange alone and dropped before the reply is built.
        AGENT_OR(TGT_ERR_NOT_ATTACHED);
        rc = a->regsGet(r->regSetType, r->context.contextType, r->context.contextId,
                        r->memRegion.baseAddr, r->memRegion.size, bytes);
    }
    if (rc)
        return rc;
    o->memXfer.numBytes = (uint32_t)bytes.size();
    o->memXfer.destination = r->memRegion.baseAddr;
    // Asks for at least one byte, because malloc(0) may return null and that would look like a
    // lack of memory. The buffer passes to the caller.
    o->memXfer.source = (char *)malloc(bytes.size() ? bytes.size() : 1);
    if (!o->memXfer.source) {
        o->memXfer.numBytes = 0;
        return TGT_ERR_NOT_ENOUGH_MEMORY;
    }
    if (!bytes.empty())   // an empty set has no data pointer to copy from
        memcpy(o->memXfer.source, bytes.data(), bytes.size());
    return 0;
}

int tgtRegsSet(const void *in) {
    auto *r = (const ZPX_MSG_REG_WRITE *)in;
    // A null source is accepted when there are no bytes to write.
    if (!r || (!r->memXfer.source && r->memXfer.numBytes))
        return TGT_ERR_EINVAL;
    AGENT_OR(TGT_ERR_NOT_ATTACHED);
    return a->regsSet(r->regSetType, r->context.contextType, r->context.contextId,
                      r->memXfer.destination, r->memXfer.source, r->memXfer.numBytes);
}

int tgtGopherEval(const void *in, void *out) {
    auto *p = (const ZPX_MSG_PARAM *)in;
    auto *o = (ZPX_MSG_GOPHER_TAPE *)out;
    if (!p || !o)
        return TGT_ERR_EINVAL;
    if (p->param.valueType != V_PCHAR || !p->param.value.v_pchar)
        return TGT_ERR_AGENT_GOPHER_SYNTAX;
    std::vector<uint8_t> tape;
    int rc;
    {
        // Takes the lock without looking up an agent, as agentGopher is given none and returns its
        // own code.
        std::lock_guard<std::recursive_mutex> g(agentLock());
        rc = agentGopher(p->param.value.v_pchar, tape);
    }
    // The tape so far travels with a truncation or a fault as well.
    if (tape.size() > 0xffff)
        tape.resize(0xffff);
    // The record's length field has 16 bits, hence the cut above: a tape of 70000 bytes is sent as
    // its first 65535.
    o->tape.len = (uint16_t)tape.size();
    o->tape.data = nullptr;
    if (!tape.empty()) {
        o->tape.data = (char *)malloc(tape.size());
        if (!o->tape.data) {
            o->tape.len = 0;
            return TGT_ERR_NOT_ENOUGH_MEMORY;
        }
        memcpy(o->tape.data, tape.data(), tape.size());
    }
    // The code comes back after the tape has been filled in, so the caller may own tape data even
    // when this is not 0.
    return rc;
}

int tgtFuncCall(const void *rec, uint32_t *pCallId) {
    if (!rec || !pCallId)
        return TGT_ERR_EINVAL;
    AGENT_OR(TGT_ERR_NOT_ATTACHED);
    // Yields a call id, not a result; the return value travels in a ZPX_EVENT_CALL_RET event,
    // which carries a call id as well.
    return a->funcCall(callDesc((const ZPX_MSG_CONTEXT_DESC *)rec), *pCallId);
}

int tgtDirectCall(uint32_t options, uint32_t *pResult, TGT_ADDR_T entry, TGT_ARG_T a0,
                  TGT_ARG_T a1, TGT_ARG_T a2, TGT_ARG_T a3, TGT_ARG_T a4, TGT_ARG_T a5,
                  TGT_ARG_T a6, TGT_ARG_T a7, TGT_ARG_T a8, TGT_ARG_T a9) {
    // The agent takes 32-bit arguments, so a wider TGT_ARG_T loses its upper bits here.
    uint32_t args[10] = {(uint32_t)a0, (uint32_t)a1, (uint32_t)a2, (uint32_t)a3, (uint32_t)a4,
                         (uint32_t)a5, (uint32_t)a6, (uint32_t)a7, (uint32_t)a8, (uint32_t)a9};
    uint32_t r = 0;
    AGENT_OR(TGT_ERR_NOT_ATTACHED);
    // The 0 stands for the argument kinds, which this form has no way to state; tgtDirectCallArgs
    // passes them.
    int rc = a->directCall(options, entry, args, 0, r);
    // The result is optional and stays untouched when the call fails.
    if (rc == 0 && pResult)
        *pResult = r;
    return rc;
}

// Counterpart of tgtDirectCall for a ready argument array: it passes the kinds on and fixes the
// options at 0.
int tgtDirectCallArgs(uint32_t *pResult, TGT_ADDR_T entry, const uint32_t args[10],
                      uint32_t argKinds) {
    if (!args)
        return TGT_ERR_EINVAL;
    uint32_t r = 0;
    AGENT_OR(TGT_ERR_NOT_ATTACHED);
    int rc = a->directCall(0, entry, args, argKinds, r);
    if (rc == 0 && pResult)
        *pResult = r;
    return rc;
}

int tgtDirectCallFp(uint32_t retType, double *pResult, TGT_ADDR_T entry, const uint32_t args[10],
                    uint32_t argKinds) {
    // Return types other than double and float are refused before the agent is asked.
    if (!args || (retType != ZPX_CALL_RET_DBL && retType != ZPX_CALL_RET_FLT))
        return TGT_ERR_EINVAL;
    double r = 0;
    AGENT_OR(TGT_ERR_NOT_ATTACHED);
    int rc = a->directCallFp(retType, entry, args, argKinds, r);
    if (rc == 0 && pResult)
        *pResult = r;
    return rc;
}

int tgtCallByCName(uint32_t options, uint32_t *pResult, const char *name, TGT_ARG_T a0,
                   TGT_ARG_T a1, TGT_ARG_T a2, TGT_ARG_T a3, TGT_ARG_T a4, TGT_ARG_T a5,
                   TGT_ARG_T a6, TGT_ARG_T a7, TGT_ARG_T a8, TGT_ARG_T a9) {
    if (!name)
        return TGT_ERR_EINVAL;
    uint32_t addr = 0;
    bool found = false;
    // The server's symbol lookup first (call-back word 41), then the
    // agent's own symbol table.
    typedef int (*FindRtn)(void *, const char *, uint32_t *, unsigned char *);
    auto find = (FindRtn)tgtMgtExtFuncGet(41);
    if (find && symTbl) {
        // The lookup routine wants somewhere to put the symbol type; it is not used afterwards.
        unsigned char type;
        found = find(symTbl, name, &addr, &type) == 0;
    }
    if (!found) {
        // With no agent attached the reply is null, so the caller sees a symbol that was not
        // found, not a missing connection.
        char *reply = tgtCommandSend((std::string("sym ") + name).c_str());
        if (reply) {
            char *end = nullptr;
            // Base 0 accepts hexadecimal with 0x, octal and decimal. A reply of "0x1f40" gives
            // that address, while "unknown command" has no digits, leaves end at the start and
            // counts as not found.
            unsigned long v = strtoul(reply, &end, 0);
            found = end && end != reply;
            addr = (uint32_t)v;
            free(reply);
        }
    }
    if (!found)
        return ZPX_ERR_SYMTBL_SYMBOL_NOT_FOUND;     // ZPX_ERR_SYMTBL_SYMBOL_NOT_FOUND
    // No lock is held at this point; tgtDirectCall takes it.
    return tgtDirectCall(options, pResult, addr, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9);
}

int tgtAgentModeSet(const void *in) {
    auto *p = (const ZPX_MSG_PARAM *)in;
    if (!p)
        return TGT_ERR_EINVAL;
    AGENT_OR(TGT_ERR_NOT_ATTACHED);
    return a->modeSet(p->param.value.v_uint32);
}

int tgtAgentModeGet(uint32_t *pMode) {
    if (!pMode)
        return TGT_ERR_EINVAL;
    AGENT_OR(TGT_ERR_NOT_ATTACHED);
    return a->modeGet(*pMode);
}

// Answers three words from the host's own state and passes any other text to the agent. The reply
// is allocated for the caller to free; null means failure, with errno set for a null text, a
// missing agent or a failed command without a reply.
char *tgtCommandSend(const char *text) {
    if (!text) {
        errno = TGT_ERR_EINVAL;
        return nullptr;
    }
    std::string t = text, reply;
    if (t == "cache" || t == "pool" || t == "link") {
        char buf[512];
        if (t == "pool") {
            uint32_t i[10];
            if (tgtMemPartInfoGet(tgtMemPartIdGet(), i) != 0)
                return nullptr;
            // A 4096-byte pool with one 16-byte block taken from its start reads "free 4080
            // allocated 16 blocks free 1 allocated 1 biggest 4080".
            snprintf(buf, sizeof buf, "free %u allocated %u blocks free %u allocated %u biggest %u",
                     i[0], i[1], i[3], i[4], i[9]);
        } else if (t == "link") {
            // Zeroed so that a description without a name is seen as null and printed as an empty
            // string.
            TGT_LINK_DESC d{};
            if (tgtLinkDescGet(&d) != 0)
                return nullptr;
            snprintf(buf, sizeof buf, "%s %u %u", d.name ? d.name : "", d.type, d.speed);
        } else {
            snprintf(buf, sizeof buf, "cache max %d", tgtMemCacheMaxGet());
        }
        return strdup(buf);
    }
    int rc;
    {
        // Confined to this block, so the lock is free again before the reply is copied.
        std::lock_guard<std::recursive_mutex> g(agentLock());
        Agent *a = agent();
        if (!a) {
            errno = TGT_ERR_NOT_ATTACHED;
            return nullptr;
        }
        rc = a->command(t, reply);
    }
    // An unknown command still answers its text ("unknown command").
    if (rc && reply.empty()) {
        errno = rc;
        return nullptr;
    }
    return strdup(reply.c_str());
}

void *tgtSymTblIdGet(void) { return symTbl; }
void tgtSymTblIdSet(void *tbl) { symTbl = tbl; }

int tsEvtToolListGet(void **pChain) {
    if (!pChain)
        return fail(TGT_ERR_EINVAL);
    *pChain = nullptr;
    std::vector<ToolCopy> v = toolsSnapshot();
    // tail points at the link to be filled next, which keeps the snapshot's order and needs no
    // special case for the first node.
    ZPX_TOOL_DESC *head = nullptr, **tail = &head;
    for (auto &t : v) {
        auto *d = (ZPX_TOOL_DESC *)calloc(1, sizeof(ZPX_TOOL_DESC));
        if (!d) {
            // Nodes built so far are released, and the caller's pointer stays null because it is
            // set only after the loop.
            tsEvtToolListFree(head);
            return fail(TGT_ERR_NOT_ENOUGH_MEMORY);
        }
        d->id = t.id;
        // An absent text stays null, which keeps it distinct from one that is present but empty.
        d->toolName = t.hasName ? strdup(t.name.c_str()) : nullptr;
        d->toolArgv = t.hasArgv ? strdup(t.argv.c_str()) : nullptr;
        d->toolVersion = t.hasVersion ? strdup(t.version.c_str()) : nullptr;
        d->userName = t.hasUser ? strdup(t.user.c_str()) : nullptr;
        *tail = d;
        tail = &d->next;
    }
    *pChain = head;
    return 0;
}

void tsEvtToolListFree(void *chain) {
    auto *d = (ZPX_TOOL_DESC *)chain;
    while (d) {
        // The link is read before the node is freed; texts that were never set are null, which
        // free accepts.
        ZPX_TOOL_DESC *n = d->next;
        free(d->toolName);
        free(d->toolArgv);
        free(d->toolVersion);
        free(d->userName);
        free(d);
        d = n;
    }
}

int tsEvtAllEvtsGet(uint32_t toolId, uint32_t max, void **pChain) {
    if (!pChain)
        return fail(TGT_ERR_EINVAL);
    *pChain = nullptr;
    std::vector<QueuedEvent> got;
    if (toolEventsTake(toolId, max, got) != 0)
        return -1;
    ZPX_EVENT_NODE *head = nullptr, **tail = &head;
    for (auto &q : got) {
        auto *n = (ZPX_EVENT_NODE *)calloc(1, sizeof(ZPX_EVENT_NODE));
        // A node without its event line is useless, so either allocation failing abandons the
        // list; free accepts the null node of the first case.
        if (!n || !(n->event.event = strdup(q.line().c_str()))) {
            free(n);
            tsEvtListFree(head);
            return fail(TGT_ERR_NOT_ENOUGH_MEMORY);
        }
        const std::vector<uint8_t> &data = q.data();
        // Additional data is optional: if its buffer cannot be had, the event still goes out with
        // a null pointer and length 0 from calloc.
        if (!data.empty() && (n->event.addlData = (char *)malloc(data.size()))) {
            memcpy(n->event.addlData, data.data(), data.size());
            n->event.addlDataLen = (uint32_t)data.size();
        }
        *tail = n;
        tail = &n->pNext;
    }
    *pChain = head;
    return 0;
}

void tsEvtListFree(void *chain) {
    auto *n = (ZPX_EVENT_NODE *)chain;
    while (n) {
        // Taken before the free, as the node cannot be read afterwards.
        ZPX_EVENT_NODE *next = n->pNext;
        free(n->event.event);
        free(n->event.addlData);
        free(n);
        n = next;
    }
}

int tgtVioWrite(const void *rec, uint32_t *pCount) {
    auto *v = (const ZPX_MSG_VIO_COPY_DESC *)rec;
    // A null buffer passes when the byte count is 0.
    if (!v || !pCount || (!v->baseAddr && v->maxBytes))
        return TGT_ERR_EINVAL;
    return vioWrite(v->channel, v->baseAddr, v->maxBytes, *pCount);
}

int tsFdListGet(void **pChain) {
    if (!pChain)
        return fail(TGT_ERR_EINVAL);
    *pChain = nullptr;
    ZPX_VIO_FILE_DESC *head = nullptr, **tail = &head;
    for (const FdCopy &c : fdSnapshot()) {
        const TS_FD *e = &c.fd;
        auto *d = (ZPX_VIO_FILE_DESC *)calloc(1, sizeof(ZPX_VIO_FILE_DESC));
        // Every node in the list has a name, so one that cannot be copied ends the build like a
        // failed node does.
        if (!d || !(d->name = strdup(c.name.c_str()))) {
            free(d);
            tsFdListFree(head);
            return fail(TGT_ERR_NOT_ENOUGH_MEMORY);
        }
        d->fd = (uint32_t)e->fd;
        d->channel = (uint32_t)e->channel;
        // A flag that tells whether a stream is open, not the stream pointer itself.
        d->fp = e->stream ? 1 : 0;
        // The pipe test comes first, so a pipe that also has a process id is reported as 1; a
        // process without a pipe is 2 and anything else 0.
        d->type = e->isPipe ? 1 : e->pid > 0 ? 2 : 0;
        d->mode = (uint32_t)e->mode;
        d->status = (uint32_t)e->serverOpened;
        d->addlInfo = (uint32_t)e->pid;
        *tail = d;
        tail = &d->next;
    }
    *pChain = head;
    return 0;
}

void tsFdListFree(void *chain) {
    auto *d = (ZPX_VIO_FILE_DESC *)chain;
    while (d) {
        ZPX_VIO_FILE_DESC *n = d->next;
        free(d->name);
        free(d);
        d = n;
    }
}

int tgtBkEndMgtInit(void) {
    // The agent never sends unasked: events are polled after every
    // request and by the server's own timer, which is what lets tools hear
    // of target events as they happen.
    return 0;
}

// The code of the exchange that found the link broken (the first one),
// 0 while it works; and whether the tools were told.
static std::atomic<int> linkLostCode{0};
// Set by the first caller that reports a loss and cleared when the link is back, so one loss gives
// one line even with several threads.
static std::atomic<bool> linkDownTold{false};

extern "C++" {
namespace tgt {
// The first code wins: after 5, a later 7 changes nothing until a call with 0 clears it.
void agentLinkLostSet(int code) {
    if (!code) {
        linkLostCode = 0;
        return;
    }
    // compare_exchange_strong writes the current value here when the exchange does not happen, so
    // it needs a variable of its own.
    int none = 0;
    linkLostCode.compare_exchange_strong(none, code);
}
bool agentLinkLostGet() { return linkLostCode != 0; }
int agentLinkLostCode() { return linkLostCode; }

void linkDownTell(int code) {
    // The code is tested first, so a call with 0 does not mark the loss as told; exchange then
    // lets a single caller through.
    if (!code || linkDownTold.exchange(true))
        return;
    char line[TS_EVT_LINE_MAX];
    snprintf(line, sizeof line, "%s", TGT_LINK_DOWN_LINE);
    tsEvtIntFieldAdd(line, (uint32_t)code);
    tsEvtPutAll(line, 0, nullptr);
}

void linkUpTell(int code) {
    linkDownTell(code);   // a loss mended before it was told is told first
    // Rearmed after the down line, so that the next loss is told again. With code 0 and no loss
    // pending, the tools hear just the up line.
    linkDownTold = false;
    tsEvtPutAll(TGT_LINK_UP_LINE, 0, nullptr);
}

// Lets a later loss be told without sending the tools anything now.
void linkToldReset() { linkDownTold = false; }
}
}

// Polls in the manner of the server's timer, which also asks an agent that has been quiet for a
// while.
int tgtBkEndEventGet(void) { return tgtBkEndEventPoll(1); }

int tgtBkEndEventPoll(int askWhenIdle) {
    // A link found broken, by this poll or by any request, is told to the
    // tools once; the server's retry takes it up again.
    linkDownTell(tgtLinkLostGet());
    // Events are gathered here during the rounds and dispatched at the end, outside the lock taken
    // below.
    std::vector<AgentEvent> got;
    int status = 0;
    // A task whose file request was answered usually asks again soon after:
    // look again a few times before leaving the rest to the next poll.
    for (int round = 0; round < 50 && status == 0; round++) {
        // The lock of the previous round went with its scope, so other threads can reach the agent
        // during this millisecond.
        if (round)
            usleep(1000);
        // The mutex is recursive, so a thread that already holds it gets through; contention from
        // another thread ends the poll without an error.
        std::unique_lock<std::recursive_mutex> g(agentLock(), std::try_to_lock);
        if (!g.owns_lock())
            break;   // another thread is polling or talking to the target
        Agent *a = agent();
        if (!a || !targetAttachedGet())
            break;
        // The agent says in every reply whether it holds events: the poll
        // after a request asks only when it does. The server's timer also
        // asks when it has said nothing for TGT_EVENT_IDLE_MS (an event
        // raised while no request crosses the link); a request's own poll
        // leaves that to the timer, since asking a target that has just
        // gone silent would hold the tool's connection for the link's
        // whole time-out after its reply.
        if (round == 0 && !a->eventsMayBePending(askWhenIdle ? TGT_EVENT_IDLE_MS : INT_MAX))
            break;
        bool served = false;
        // The bound keeps a target that produces events without pause from holding the agent lock
        // forever; what remains waits for a later round or poll.
        for (int i = 0; i < 4096; i++) {
            AgentEvent ev;
            bool more = false;
            int rc = a->eventGet(ev, more);
            if (rc == 0 && more && ev.type == AGENT_EVT_TSFS_REQUEST) {
                // Served here, under the agent lock: the task waits for it.
                rc = tsfsEventServe(a, ev);
                // Marked even when the answer was refused, since this flag alone decides whether
                // another round follows.
                served = true;
                // A refused answer (the task is gone) is no failure of the poll.
                if (rc != TGT_ERR_AGENT_COMM_ERROR && rc != TGT_ERR_AGENT_NO_CONNECTION)
                    rc = 0;
            }
            if (rc) {
                // A nonzero status also ends the outer loop, but events already gathered are still
                // dispatched.
                status = fail(rc);
                break;
            }
            if (!more)
                break;
            if (ev.type != AGENT_EVT_TSFS_REQUEST)
                got.push_back(std::move(ev));
        }
        // Further rounds exist for follow-up file requests, so a round that served none is the
        // last.
        if (!served)
            break;
    }
    // Dispatching and pumping may change errno, so the value that belongs to status is put back
    // before returning.
    int e = errno;
    for (auto &ev : got)
        eventDispatch(ev);
    toolSocketsPump();
    errno = e;
    return status;
}

} // extern "C"
