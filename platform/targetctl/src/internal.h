// Internal interfaces of libtargetctl shared between its source files.
#ifndef TARGETCTL_INTERNAL_H
#define TARGETCTL_INTERNAL_H

#include "targetctl.h"

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

namespace tgt {

// Set (to the link code, the first one kept) when an exchange with the
// agent, whoever made it, found the link broken; 0 clears it. While it is
// set the target counts as not attached, the event poll tells the tools
// (TGT_LINK_DOWN_LINE) and the server's retry connects again (tgtConnect,
// which tells TGT_LINK_UP_LINE). A request's own failure must count too,
// since it holds the agent while the link times out.
void agentLinkLostSet(int code);
bool agentLinkLostGet();
int agentLinkLostCode();
inline bool linkCode(int code) {
    return code == TGT_ERR_AGENT_COMM_ERROR || code == TGT_ERR_AGENT_NO_CONNECTION;
}
// Tell the tools that the link broke (once), and that it works again.
void linkDownTell(int code);
void linkUpTell(int code);
void linkToldReset();

// Sets the thread's error variable and answers -1.
inline int fail(int code) {
    if (linkCode(code))
        agentLinkLostSet(code);
    errno = code;
    return -1;
}

// One event the agent reported.
struct AgentEvent {
    uint32_t type = 0;          // ZPX event type number (docs/design/targetctl.md)
    uint32_t ctxType = 0, ctxId = 0;
    std::vector<uint32_t> args; // type-specific numbers
    std::string text;           // free text (TOOL_MSG/USER lines, TSFS names)
    std::vector<uint8_t> data;  // VIO output, TSFS data
    uint32_t channel = 0;
};

// Description of a context to create or a call to make.
struct AgentCallDesc {
    uint32_t contextType = 3;
    uint32_t returnType = 0;
    std::string name;
    uint32_t priority = 100;
    uint32_t options = 0;
    uint32_t stackBase = 0, stackSize = 0;
    uint32_t entry = 0;
    uint32_t redirIn = 0, redirOut = 1;
    uint32_t args[10] = {};
    uint32_t argKinds = 0;   // ZDB_ARG_* of each word, | ZDB_ARGS_FP_REGS
};

struct AgentEvtpt {
    uint32_t eventType = 0;
    std::vector<uint32_t> args;
    uint32_t contextType = 0, contextId = 0;
    uint32_t actionType = 0, actionArg = 0, callRtn = 0, callArg = 0;
};

// The agent as the library sees it. Every routine answers an error code
// (0 success, ZPX_ERR_AGENT_UNSUPPORTED_REQUEST.. agent codes,
// ZPX_ERR_AGENT_NO_CONNECTION.. link codes). The real one
// goes through the back-end library; tests may install their own.
class Agent {
public:
    virtual ~Agent() = default;
    virtual int connect() = 0;
    virtual int disconnect() = 0;
    virtual int info(TGT_INFO &info) = 0;     // strings are malloc'd
    virtual int linkDesc(TGT_LINK_DESC &desc) = 0;
    virtual uint32_t maxXfer() = 0;           // largest payload of one transfer
    // Largest read one memRead takes: an agent whose link splits reads
    // itself (and may keep several transfers in flight) takes any size.
    virtual uint32_t maxRead() { return maxXfer(); }
    virtual int memRead(uint32_t addr, void *buf, uint32_t n, int width) = 0;
    virtual int memWrite(uint32_t addr, const void *buf, uint32_t n, int width) = 0;
    virtual int memFill(uint32_t addr, uint32_t n, uint8_t value) { (void)addr; (void)n; (void)value; return TGT_ERR_AGENT_UNSUPPORTED; }
    virtual int memMove(uint32_t src, uint32_t dst, uint32_t n) { (void)src; (void)dst; (void)n; return TGT_ERR_AGENT_UNSUPPORTED; }
    virtual int memScan(bool match, uint32_t start, uint32_t end, const uint8_t *pat,
                        uint32_t plen, uint32_t &found) {
        (void)match; (void)start; (void)end; (void)pat; (void)plen; (void)found;
        return TGT_ERR_AGENT_UNSUPPORTED;
    }
    virtual int checksum(uint32_t addr, uint32_t n, uint32_t &sum) { (void)addr; (void)n; (void)sum; return TGT_ERR_AGENT_UNSUPPORTED; }
    virtual int cacheTextUpdate(uint32_t addr, uint32_t n) { (void)addr; (void)n; return 0; }
    virtual int memProtect(uint32_t addr, uint32_t n, int on) { (void)addr; (void)n; (void)on; return 0; }
    virtual int ctxCreate(const AgentCallDesc &d, uint32_t &ctxId) = 0;
    virtual int ctxOp(int op, uint32_t ctxType, uint32_t ctxId) = 0; // CtxOp
    virtual int ctxStep(uint32_t ctxType, uint32_t ctxId, uint32_t start, uint32_t end) = 0;
    virtual int ctxStatus(uint32_t ctxType, uint32_t ctxId, uint32_t &status) = 0;
    virtual int evtptAdd(const AgentEvtpt &e, uint32_t &agentId) = 0;
    virtual int evtptDelete(uint32_t agentId) = 0;
    virtual int regsGet(uint32_t setType, uint32_t ctxType, uint32_t ctxId, uint32_t offset,
                        uint32_t n, std::vector<uint8_t> &out) = 0;
    virtual int regsSet(uint32_t setType, uint32_t ctxType, uint32_t ctxId, uint32_t offset,
                        const void *buf, uint32_t n) = 0;
    virtual int funcCall(const AgentCallDesc &d, uint32_t &callId) = 0;
    // argKinds: the kinds of the argument words (ZDB_ARG_*, and
    // ZDB_ARGS_FP_REGS), 0 for ten integer words.
    virtual int directCall(uint32_t options, uint32_t entry, const uint32_t args[10],
                           uint32_t argKinds, uint32_t &result) = 0;
    // A direct call whose result is floating point (retType ZPX_CALL_RET_DBL
    // or _FLT): the value as a double.
    virtual int directCallFp(uint32_t retType, uint32_t entry, const uint32_t args[10],
                             uint32_t argKinds, double &result) = 0;
    virtual int vioWrite(uint32_t channel, const void *buf, uint32_t n, uint32_t &written) = 0;
    virtual int modeSet(uint32_t mode) = 0;
    virtual int modeGet(uint32_t &mode) = 0;
    virtual int reset() = 0;
    // Takes the next pending event; 0 with `more` false when none.
    virtual int eventGet(AgentEvent &ev, bool &got) = 0;
    // False only when the agent's last reply, no older than idleMs, said
    // that it held no events: the poll after a request can then skip asking.
    virtual bool eventsMayBePending(int idleMs) { (void)idleMs; return true; }
    virtual int command(const std::string &text, std::string &reply) = 0;
    // Answers a target task's file-system request (ZDB_TSFS_REPLY).
    virtual int tsfsReply(uint32_t reqId, uint32_t result, const void *data, uint32_t n) {
        (void)reqId; (void)result; (void)data; (void)n;
        return TGT_ERR_AGENT_UNSUPPORTED;
    }
};

enum CtxOp { CTX_KILL = 1, CTX_SUSPEND = 2, CTX_RESUME = 3, CTX_CONT = 4 };

// The installed agent (null while unattached). Calls through agentCall
// hold the agent lock, so one request at a time crosses the link.
Agent *agent();
void agentInstall(Agent *a);          // takes ownership; null removes
std::recursive_mutex &agentLock();
// Creates the agent over the back-end library; null with errno set.
Agent *agentLinkCreate(const char *tgtName, const char *bkendName, int timeout, int retry,
                       const char *tty, int baud);

int memScan(bool match, uint32_t start, uint32_t end, const uint8_t *pat, uint32_t plen,
            uint32_t &found);
// Cache invalidation on attach/detach.
void cacheReset();
// Drops the cached target information.
void infoReset();
// The CPU row of the attached target (null when none).
const TGT_CPU_DESC *cpuDesc();

// An event put to the tools: one copy, shared by every queue it waits in.
struct EventBody {
    std::string line;
    std::vector<uint8_t> data;
    EventBody(std::string l, std::vector<uint8_t> d);
    ~EventBody();
    EventBody(const EventBody &) = delete;
    EventBody &operator=(const EventBody &) = delete;
    size_t bytes() const { return line.size() + data.size(); }
};
// A line waiting in a tool's queue.
struct QueuedEvent {
    std::shared_ptr<const EventBody> body;
    const std::string &line() const { return body->line; }
    const std::vector<uint8_t> &data() const { return body->data; }
};
int toolEventsTake(uint32_t toolId, uint32_t max, std::vector<QueuedEvent> &out);
// tsEvtPutAll for the line of a call's end, made from the agent's event:
// the one answer to a tool's call, which other events never push out.
int callEndPutAll(const char *line);
// Writes on to the notification sockets the lines that did not fit into
// them when they came (the event poll calls it, so they go out even when
// no other line follows).
void toolSocketsPump();
// A copy of a tool record's strings, taken under the tool lock.
struct ToolCopy {
    uint32_t id = 0;
    std::string name, argv, version, user;
    bool hasName = false, hasArgv = false, hasVersion = false, hasUser = false;
};
std::vector<ToolCopy> toolsSnapshot();

// A copy of the descriptor table's entries (names copied), in fd order.
struct FdCopy {
    TS_FD fd;
    std::string name;
};
std::vector<FdCopy> fdSnapshot();

// The agent's event type of a target task's file-system request; such an
// event is served by tsfsEventServe and never reaches the tools.
constexpr uint32_t AGENT_EVT_TSFS_REQUEST = 0x200;
// Serves one file-system request through tsfsRequest and answers it with
// `a`'s tsfsReply (the caller holds the agent lock). The agent's code.
int tsfsEventServe(Agent *a, const AgentEvent &ev);
// Closes every file the target holds open: after a reboot, a reset or a
// detach the target knows none of its handles any more.
void tsfsHandlesClose();

// Hands agent events to the tools and to the VIO/TSFS services.
void eventDispatch(const AgentEvent &ev);
std::string eventTypeName(uint32_t type);

} // namespace tgt

#endif
