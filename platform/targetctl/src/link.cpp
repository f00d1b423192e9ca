// The agent reached through the back-end library's RPC core.
#include "internal.h"

#include <agentlink.h>
#include <zpxMsg.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <unistd.h>

// The agent takes the kinds of argument words as the tools give them.
static_assert(ZDB_ARG_INT == ZPX_ARG_INT && ZDB_ARG_DBL == ZPX_ARG_DBL && ZDB_ARG_FLT == ZPX_ARG_FLT &&
                  ZDB_ARG_NONE == ZPX_ARG_NONE && ZDB_ARGS_FP_REGS == TGT_ARGS_FP_REGS,
              "one numbering of argument kinds");

namespace tgt {
namespace {

// xdr_void has no arguments in its declaration; pass it through a plain
// function pointer type so the cast says what it means.
xdrproc_t xdrVoid() { return reinterpret_cast<xdrproc_t>(reinterpret_cast<void (*)()>(xdr_void)); }

char *dupOrNull(const char *s) { return s ? strdup(s) : nullptr; }

// Every exchange passes its outcome here: one that finds the link broken
// marks it so, whichever request or poll made it, and the ones queued
// behind it fail at once instead of each waiting out the time-out.
uint32_t noted(uint32_t rc) {
    if (linkCode((int)rc))
        agentLinkLostSet((int)rc);
    return rc;
}
uint32_t linkCall(uint32_t proc, xdrproc_t xin, void *in, xdrproc_t xout, void *out) {
    return noted(zdbCall(proc, xin, in, xout, out));
}
uint32_t linkCallTimed(uint32_t proc, xdrproc_t xin, void *in, xdrproc_t xout, void *out, int ms) {
    return noted(zdbCallTimed(proc, xin, in, xout, out, ms));
}
uint32_t linkMemRead(uint32_t addr, void *buf, uint32_t n, uint32_t width) {
    return noted(zdbMemRead(addr, buf, n, width));
}
uint32_t linkMemWrite(uint32_t addr, const void *buf, uint32_t n, uint32_t width) {
    return noted(zdbMemWrite(addr, buf, n, width));
}
uint32_t linkConnect(uint32_t session, const char *host, ZDB_TGT_INFO *info) {
    return noted(zdbConnect(session, host, info));
}

class LinkAgent : public Agent {
public:
    LinkAgent(std::string tgtName) : tgtName_(std::move(tgtName)) {}
    ~LinkAgent() override { rpcCoreEnd(); }

    int connect() override {
        ZDB_TGT_INFO info{};
        char host[256] = "localhost";
        gethostname(host, sizeof host - 1);
        host[sizeof host - 1] = 0;
        uint32_t rc = linkConnect(session_, host, &info);
        xdr_free((xdrproc_t)xdr_ZDB_TGT_INFO, (char *)&info);
        return (int)rc;
    }
    int disconnect() override {
        ZDB_CONNECT_ARGS a{session_, const_cast<char *>("")};
        ZDB_STATUS_REPLY r{};
        linkCall(ZDB_DISCONNECT, (xdrproc_t)xdr_ZDB_CONNECT_ARGS, &a,
                (xdrproc_t)xdr_ZDB_STATUS_REPLY, &r);
        return 0;
    }
    int info(TGT_INFO &out) override {
        ZDB_TGT_INFO_REPLY r{};
        uint32_t rc = linkCall(ZDB_TGT_INFO_GET, xdrVoid(), nullptr,
                              (xdrproc_t)xdr_ZDB_TGT_INFO_REPLY, &r);
        if (rc == 0) {
            const ZDB_TGT_INFO &i = r.info;
            out.agentVersion = dupOrNull(i.agentVersion);
            out.mtu = i.mtu;
            out.mode = i.mode;
            out.rtType = i.rtType;
            out.rtVersion = dupOrNull(i.rtVersion);
            out.cpuType = i.cpuType;
            out.hasFpp = i.hasFpp;
            out.hasWriteProtect = i.hasWriteProtect;
            out.pageSize = i.pageSize;
            out.endian = i.endian;
            out.bspName = dupOrNull(i.bspName);
            out.bootline = dupOrNull(i.bootline);
            out.memBase = i.memBase;
            out.memSize = i.memSize;
            out.numRegions = i.numRegions;
            if (i.numRegions) {
                out.memRegion = (TGT_MEM_REGION *)calloc(i.numRegions, sizeof(TGT_MEM_REGION));
                for (uint32_t k = 0; out.memRegion && k < i.numRegions; k++)
                    out.memRegion[k] = {i.memRegion[k].baseAddr, i.memRegion[k].size,
                                        i.memRegion[k].attribute};
            }
            out.hostPoolBase = i.hostPoolBase;
            out.hostPoolSize = i.hostPoolSize;
        }
        xdr_free((xdrproc_t)xdr_ZDB_TGT_INFO_REPLY, (char *)&r);
        return (int)rc;
    }
    int linkDesc(TGT_LINK_DESC &d) override {
        d.name = desc_.name ? desc_.name : bkendNameGet();
        d.type = (uint32_t)desc_.linkType;
        d.speed = (uint32_t)desc_.linkSpeed;
        return 0;
    }
    uint32_t maxXfer() override { return zdbXferMax(); }
    uint32_t maxRead() override { return UINT32_MAX; }   // zdbMemRead splits

    int memRead(uint32_t addr, void *buf, uint32_t n, int width) override {
        return (int)linkMemRead(addr, buf, n, (uint32_t)width);
    }
    int memWrite(uint32_t addr, const void *buf, uint32_t n, int width) override {
        return (int)linkMemWrite(addr, buf, n, (uint32_t)width);
    }
    int memFill(uint32_t addr, uint32_t n, uint8_t value) override {
        ZDB_MEM_FILL_ARGS a{addr, n, 1, value};
        return status(ZDB_MEM_FILL, (xdrproc_t)xdr_ZDB_MEM_FILL_ARGS, &a);
    }
    int memMove(uint32_t src, uint32_t dst, uint32_t n) override {
        ZDB_MEM_MOVE_ARGS a{src, dst, n};
        return status(ZDB_MEM_MOVE, (xdrproc_t)xdr_ZDB_MEM_MOVE_ARGS, &a);
    }
    int memScan(bool match, uint32_t start, uint32_t end, const uint8_t *pat, uint32_t plen,
                uint32_t &found) override {
        ZDB_MEM_SCAN_ARGS a{match ? 1u : 0u, start, end, plen, const_cast<uint8_t *>(pat)};
        return value(ZDB_MEM_SCAN, (xdrproc_t)xdr_ZDB_MEM_SCAN_ARGS, &a, found);
    }
    int checksum(uint32_t addr, uint32_t n, uint32_t &sum) override {
        ZDB_MEM_BLOCK_ARGS a{addr, n};
        return value(ZDB_MEM_CHECKSUM, (xdrproc_t)xdr_ZDB_MEM_BLOCK_ARGS, &a, sum);
    }
    int cacheTextUpdate(uint32_t addr, uint32_t n) override {
        ZDB_MEM_BLOCK_ARGS a{addr, n};
        return status(ZDB_CACHE_TEXT_UPDATE, (xdrproc_t)xdr_ZDB_MEM_BLOCK_ARGS, &a);
    }
    int memProtect(uint32_t addr, uint32_t n, int on) override {
        ZDB_MEM_PROTECT_ARGS a{addr, n, (uint32_t)on};
        return status(ZDB_MEM_PROTECT, (xdrproc_t)xdr_ZDB_MEM_PROTECT_ARGS, &a);
    }
    int ctxCreate(const AgentCallDesc &d, uint32_t &ctxId) override {
        ZDB_CTX_CREATE_ARGS a = createArgs(d);
        return value(ZDB_CTX_CREATE, (xdrproc_t)xdr_ZDB_CTX_CREATE_ARGS, &a, ctxId);
    }
    int ctxOp(int op, uint32_t ctxType, uint32_t ctxId) override {
        static const uint32_t procs[] = {0, ZDB_CTX_KILL, ZDB_CTX_SUSPEND, ZDB_CTX_RESUME,
                                         ZDB_CTX_CONT};
        if (op < 1 || op > 4)
            return TGT_ERR_EINVAL;
        ZDB_CONTEXT c{ctxType, ctxId};
        return status(procs[op], (xdrproc_t)xdr_ZDB_CONTEXT, &c);
    }
    int ctxStep(uint32_t ctxType, uint32_t ctxId, uint32_t start, uint32_t end) override {
        ZDB_CTX_STEP_ARGS a{{ctxType, ctxId}, start, end};
        return status(ZDB_CTX_STEP, (xdrproc_t)xdr_ZDB_CTX_STEP_ARGS, &a);
    }
    int ctxStatus(uint32_t ctxType, uint32_t ctxId, uint32_t &st) override {
        ZDB_CONTEXT c{ctxType, ctxId};
        return value(ZDB_CTX_STATUS_GET, (xdrproc_t)xdr_ZDB_CONTEXT, &c, st);
    }
    int evtptAdd(const AgentEvtpt &e, uint32_t &agentId) override {
        std::vector<uint32_t> args(e.args);
        ZDB_EVTPT_ADD_ARGS a{};
        a.evtType = e.eventType;
        a.numArgs = (uint32_t)std::min<size_t>(args.size(), ZDB_MAX_EVTPT_ARGS);
        a.args = args.empty() ? nullptr : args.data();
        a.ctx = {e.contextType, e.contextId};
        a.actionType = e.actionType;
        a.actionArg = e.actionArg;
        a.callRtn = e.callRtn;
        a.callArg = e.callArg;
        int rc = value(ZDB_EVTPT_ADD, (xdrproc_t)xdr_ZDB_EVTPT_ADD_ARGS, &a, agentId);
        if (rc == 0)
            evtTypes_[agentId] = e.eventType;
        return rc;
    }
    int evtptDelete(uint32_t agentId) override {
        auto it = evtTypes_.find(agentId);
        ZDB_EVTPT_DELETE_ARGS a{it == evtTypes_.end() ? 0 : it->second, agentId};
        int rc = status(ZDB_EVTPT_DELETE, (xdrproc_t)xdr_ZDB_EVTPT_DELETE_ARGS, &a);
        if (rc == 0 || rc == TGT_ERR_AGENT_INVALID_EVTPT)
            evtTypes_.erase(agentId);
        return rc;
    }
    int regsGet(uint32_t setType, uint32_t ctxType, uint32_t ctxId, uint32_t offset, uint32_t n,
                std::vector<uint8_t> &out) override {
        out.clear();
        uint32_t unit = std::max<uint32_t>(zdbXferMax() & ~3u, 4);
        while (n) {
            uint32_t k = std::min(n, unit);
            ZDB_REGS_GET_ARGS a{setType, {ctxType, ctxId}, offset, k};
            ZDB_BYTES_REPLY r{};
            uint32_t rc = linkCall(ZDB_REGS_GET, (xdrproc_t)xdr_ZDB_REGS_GET_ARGS, &a,
                                  (xdrproc_t)xdr_ZDB_BYTES_REPLY, &r);
            if (rc == 0)
                out.insert(out.end(), r.data, r.data + r.numBytes);
            uint32_t got = r.numBytes;
            xdr_free((xdrproc_t)xdr_ZDB_BYTES_REPLY, (char *)&r);
            if (rc)
                return (int)rc;
            if (got < k)
                break;      // the block ends here
            offset += k, n -= k;
        }
        return 0;
    }
    int regsSet(uint32_t setType, uint32_t ctxType, uint32_t ctxId, uint32_t offset,
                const void *buf, uint32_t n) override {
        uint32_t unit = std::max<uint32_t>(zdbXferMax() & ~3u, 4);
        const uint8_t *p = (const uint8_t *)buf;
        while (n) {
            uint32_t k = std::min(n, unit);
            ZDB_REGS_SET_ARGS a{setType, {ctxType, ctxId}, offset, k, const_cast<uint8_t *>(p)};
            int rc = status(ZDB_REGS_SET, (xdrproc_t)xdr_ZDB_REGS_SET_ARGS, &a);
            if (rc)
                return rc;
            p += k, offset += k, n -= k;
        }
        return 0;
    }
    int funcCall(const AgentCallDesc &d, uint32_t &callId) override {
        ZDB_CTX_CREATE_ARGS a = createArgs(d);
        return value(ZDB_FUNC_CALL, (xdrproc_t)xdr_ZDB_CTX_CREATE_ARGS, &a, callId);
    }
    // One direct call with the agent's call options (ZDB_DCALL_*).
    uint32_t directCallAgent(uint32_t agentOptions, uint32_t entry, const uint32_t args[10],
                             uint32_t argKinds, ZDB_CALL_REPLY &r) {
        ZDB_DIRECT_CALL_ARGS a{};
        a.options = agentOptions;
        a.entry = entry;
        memcpy(a.args, args, sizeof a.args);
        a.argKinds = argKinds;
        // A routine may run long: give it more than one request's time.
        int tmo = std::max(rpcCoreTimeoutGet(), 30000);
        return linkCallTimed(ZDB_DIRECT_CALL, (xdrproc_t)xdr_ZDB_DIRECT_CALL_ARGS, &a,
                            (xdrproc_t)xdr_ZDB_CALL_REPLY, &r, tmo);
    }
    int directCall(uint32_t options, uint32_t entry, const uint32_t args[10], uint32_t argKinds,
                   uint32_t &result) override {
        // The request's task options (PV_*) are not the agent's call
        // options: a direct call returns the integer result.
        (void)options;
        ZDB_CALL_REPLY r{};
        uint32_t rc = directCallAgent(0, entry, args, argKinds, r);
        if (rc == 0)
            result = r.valueLo;
        return (int)rc;
    }
    int directCallFp(uint32_t retType, uint32_t entry, const uint32_t args[10], uint32_t argKinds,
                     double &result) override {
        ZDB_CALL_REPLY r{};
        uint32_t rc = directCallAgent(retType == ZDB_CALL_RET_FLT ? ZDB_DCALL_RET_FLT : ZDB_DCALL_RET_DBL,
                                      entry, args, argKinds, r);
        if (rc == 0) {
            if (retType == ZDB_CALL_RET_FLT) {
                float f;
                memcpy(&f, &r.valueLo, sizeof f);
                result = f;
            } else {
                uint64_t bits = ((uint64_t)r.valueHi << 32) | r.valueLo;
                memcpy(&result, &bits, sizeof result);
            }
        }
        return (int)rc;
    }
    int vioWrite(uint32_t channel, const void *buf, uint32_t n, uint32_t &written) override {
        ZDB_VIO_WRITE_ARGS a{channel, n, (uint8_t *)const_cast<void *>(buf)};
        return value(ZDB_VIO_WRITE, (xdrproc_t)xdr_ZDB_VIO_WRITE_ARGS, &a, written);
    }
    int modeSet(uint32_t mode) override {
        ZDB_VALUE_ARGS a{mode};
        return status(ZDB_MODE_SET, (xdrproc_t)xdr_ZDB_VALUE_ARGS, &a);
    }
    int modeGet(uint32_t &mode) override {
        return value(ZDB_MODE_GET, xdrVoid(), nullptr, mode);
    }
    int reset() override {
        // The agent answers a reset with the link code (it goes down to
        // reboot): that is the reset's answer, not a link found broken.
        ZDB_STATUS_REPLY r{};
        return (int)zdbCall(ZDB_TGT_RESET, xdrVoid(), nullptr, (xdrproc_t)xdr_ZDB_STATUS_REPLY, &r);
    }
    bool eventsMayBePending(int idleMs) override {
        return !pending_.empty() || zdbEventsMayBePending(idleMs) != 0;
    }
    int eventGet(AgentEvent &ev, bool &got) override {
        got = false;
        if (pending_.empty()) {
            ZDB_VALUE_ARGS a{0};
            ZDB_EVENT_GET_REPLY r{};
            uint32_t rc = linkCall(ZDB_EVENT_GET, (xdrproc_t)xdr_ZDB_VALUE_ARGS, &a,
                                  (xdrproc_t)xdr_ZDB_EVENT_GET_REPLY, &r);
            if (rc == 0)
                for (uint32_t i = 0; i < r.numEvents; i++)
                    pending_.push_back(convert(r.events[i]));
            xdr_free((xdrproc_t)xdr_ZDB_EVENT_GET_REPLY, (char *)&r);
            if (rc)
                return (int)rc;
        }
        if (pending_.empty())
            return 0;
        ev = std::move(pending_.front());
        pending_.erase(pending_.begin());
        got = true;
        return 0;
    }
    int tsfsReply(uint32_t reqId, uint32_t result, const void *data, uint32_t n) override {
        ZDB_TSFS_REPLY_ARGS a{reqId, result, n, (uint8_t *)const_cast<void *>(data)};
        return status(ZDB_TSFS_REPLY, (xdrproc_t)xdr_ZDB_TSFS_REPLY_ARGS, &a);
    }
    int gopher(const std::string &prog, std::vector<uint8_t> &tape) {
        ZDB_STRING_ARGS a{const_cast<char *>(prog.c_str())};
        ZDB_BYTES_REPLY r{};
        uint32_t rc = linkCall(ZDB_GOPHER_EVAL, (xdrproc_t)xdr_ZDB_STRING_ARGS, &a,
                              (xdrproc_t)xdr_ZDB_BYTES_REPLY, &r);
        if (r.data)
            tape.assign(r.data, r.data + r.numBytes);
        xdr_free((xdrproc_t)xdr_ZDB_BYTES_REPLY, (char *)&r);
        return (int)rc;
    }
    int command(const std::string &text, std::string &reply) override {
        ZDB_STRING_ARGS a{const_cast<char *>(text.c_str())};
        ZDB_STRING_REPLY r{};
        uint32_t rc = linkCall(ZDB_COMMAND, (xdrproc_t)xdr_ZDB_STRING_ARGS, &a,
                              (xdrproc_t)xdr_ZDB_STRING_REPLY, &r);
        reply = r.text ? r.text : "";
        xdr_free((xdrproc_t)xdr_ZDB_STRING_REPLY, (char *)&r);
        return (int)rc;
    }

    BKEND_DESC desc_{};
    BKEND_LINK_DESC link_{};

private:
    static int status(uint32_t proc, xdrproc_t xin, void *in) {
        ZDB_STATUS_REPLY r{};
        return (int)linkCall(proc, xin, in, (xdrproc_t)xdr_ZDB_STATUS_REPLY, &r);
    }
    static int value(uint32_t proc, xdrproc_t xin, void *in, uint32_t &out) {
        ZDB_VALUE_REPLY r{};
        uint32_t rc = linkCall(proc, xin, in, (xdrproc_t)xdr_ZDB_VALUE_REPLY, &r);
        if (rc == 0)
            out = r.value;
        return (int)rc;
    }
    static ZDB_CTX_CREATE_ARGS createArgs(const AgentCallDesc &d) {
        ZDB_CTX_CREATE_ARGS a{};
        a.ctxType = d.contextType;
        a.returnType = d.returnType;
        a.name = const_cast<char *>(d.name.c_str());
        a.priority = d.priority;
        a.options = d.options;
        a.stackBase = d.stackBase;
        a.stackSize = d.stackSize;
        a.entry = d.entry;
        a.redirIn = d.redirIn;
        a.redirOut = d.redirOut;
        memcpy(a.args, d.args, sizeof a.args);
        a.argKinds = d.argKinds;
        return a;
    }
    static AgentEvent convert(const ZDB_EVENT &e) {
        AgentEvent ev;
        ev.type = e.evtType;
        ev.ctxType = e.ctx.ctxType;
        ev.ctxId = e.ctx.ctxId;
        ev.args = {e.evtptId, e.pc, e.addr, e.callId, e.retType, e.retValHi, e.retValLo};
        ev.channel = e.vioChannel;
        if (e.text)
            ev.text = e.text;
        if (e.data && e.numBytes)
            ev.data.assign(e.data, e.data + e.numBytes);
        return ev;
    }

    std::string tgtName_;
    uint32_t session_ = (uint32_t)getpid() | 0x10000;
    std::map<uint32_t, uint32_t> evtTypes_;
    std::vector<AgentEvent> pending_;
};

} // namespace

Agent *agentLinkCreate(const char *tgtName, const char *bkendName, int, int, const char *,
                       int) {
    // The server's start-up has loaded the back end already (its options
    // are merged before parsing); load it here when it is another one.
    const char *loaded = bkendNameGet();
    if (!loaded || (bkendName && strcmp(loaded, bkendName) != 0)) {
        if (bkendAttach(bkendName ? bkendName : "zdbrpc") != 0)
            return nullptr;
    }
    auto *a = new LinkAgent(tgtName ? tgtName : "");
    if (bkendInitialize(tgtName, &a->desc_, &a->link_) != 0) {
        int e = errno;
        delete a;
        errno = e;
        return nullptr;
    }
    return a;
}

// The gopher evaluation of the real link (tests' agents have none).
int agentGopher(const std::string &prog, std::vector<uint8_t> &tape) {
    auto *a = dynamic_cast<LinkAgent *>(agent());
    if (!a)
        return agent() ? TGT_ERR_AGENT_UNSUPPORTED : TGT_ERR_NOT_ATTACHED;
    return a->gopher(prog, tape);
}

} // namespace tgt
