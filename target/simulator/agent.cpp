// The agent: decodes RPC calls of the target-agent program, runs them on
// the machine and encodes the replies, keeping the replies of recent calls
// so that a resent call is answered again without being run twice.
#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <rpc/rpc.h>
#include <sstream>

#include "sim.h"
#include "zpxRpcWire.h"

namespace sim {

namespace {

struct CacheEntry {
    std::string peer;
    uint32_t xid, proc;
    std::vector<uint8_t> reply;
};
const size_t CACHE_SIZE = 256;
std::deque<CacheEntry> cache[3];
const std::deque<CacheEntry> emptyCache;

uint32_t sessionId = 0;
std::atomic<bool> resetPending{false};  // looked at without the lock after every reply

uint32_t mtuOf(Transport t) { return t == T_UDP ? gConfig.mtuUdp : gConfig.mtuSerial; }

char *dupString(const std::string &s)
{
    char *p = (char *)malloc(s.size() + 1);
    memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

uint8_t *dupBytes(const void *data, size_t n)
{
    uint8_t *p = (uint8_t *)malloc(n ? n : 1);
    if (n)
        memcpy(p, data, n);
    return p;
}

void fillInfo(Transport t, ZDB_TGT_INFO &info)
{
    info.agentVersion = dupString("tgtsim agent 1.0");
    info.mtu = mtuOf(t);
    info.mode = modeGet();
    info.rtType = ZDB_RT_ROVUZI;
    info.rtVersion = dupString("Rovuzi 5.3 (simulated)");
    info.cpuType = cpuType();
    info.hasFpp = 0;
    info.hasWriteProtect = 1;
    info.pageSize = 4096;
    info.endian = bigEndian() ? ZDB_ENDIAN_BIG : ZDB_ENDIAN_LITTLE;
    info.bspName = dupString(gConfig.bspName);
    info.bootline = dupString(gConfig.bootline);
    info.memBase = gConfig.memBase;
    info.memSize = gConfig.memSize;
    const auto &rs = regions();
    info.numRegions = (uint32_t)std::min<size_t>(rs.size(), ZDB_MAX_REGIONS);
    info.memRegion = (ZDB_MEM_REGION *)calloc(info.numRegions ? info.numRegions : 1, sizeof(ZDB_MEM_REGION));
    for (uint32_t i = 0; i < info.numRegions; i++)
        info.memRegion[i] = {rs[i].base, rs[i].size, rs[i].attr};
    hostPool(info.hostPoolBase, info.hostPoolSize);
}

bool widthOk(uint32_t addr, uint32_t n, uint32_t width)
{
    if (width == 0)
        return true;
    if (width != 1 && width != 2 && width != 4)
        return false;
    return addr % width == 0 && n % width == 0;
}

std::string command(const std::string &line, uint32_t &status)
{
    std::istringstream in(line);
    std::string word;
    in >> word;
    status = 0;
    if (word == "help")
        return "help tasks evtpts hooks regions sym NAME event TEXT vio CH TEXT vioin CH\n";
    if (word == "tasks")
        return tasksDescribe();
    if (word == "evtpts")
        return evtptsDescribe();
    if (word == "hooks")
        return hooksDescribe();
    if (word == "regions")
        return regionsDescribe();
    if (word == "sym") {
        std::string name;
        in >> name;
        uint32_t v;
        if (!symbolFind(name, v)) {
            status = ZDB_ERR_INVALID_PARAMS;
            return "no symbol " + name;
        }
        char buf[32];
        snprintf(buf, sizeof buf, "%#x", v);
        return buf;
    }
    if (word == "event") {
        std::string rest;
        std::getline(in, rest);
        size_t b = rest.find_first_not_of(' ');
        Event e;
        e.type = ZDB_EVT_USER;
        e.text = b == std::string::npos ? "" : rest.substr(b);
        eventPost(std::move(e));
        return "queued";
    }
    if (word == "vio" || word == "vioin") {
        long ch = -1;
        in >> ch;
        if (ch < 0 || ch > 255) {
            status = ZDB_ERR_INVALID_VIO_CHANNEL;
            return "bad channel";
        }
        if (word == "vioin")
            return vioInputPeek((uint32_t)ch);
        std::string rest;
        std::getline(in, rest);
        size_t b = rest.find_first_not_of(' ');
        Event e;
        e.type = ZDB_EVT_VIO_WRITE;
        e.vioChannel = (uint32_t)ch;
        std::string text = (b == std::string::npos ? "" : rest.substr(b)) + "\n";
        e.data.assign(text.begin(), text.end());
        eventPost(std::move(e));
        return "queued";
    }
    status = ZDB_ERR_UNSUPPORTED_REQUEST;
    return "unknown command";
}

// One call: decoded arguments in, reply record out. Answers false when the
// arguments could not be used at all (the caller then sends GARBAGE_ARGS).
struct ProcDef {
    uint32_t proc;
    xdrproc_t xargs;
    size_t argsSize;
    xdrproc_t xres;
    size_t resSize;
};

#define XP(f) ((xdrproc_t)(void (*)(void))(f))
const ProcDef procs[] = {
    {ZDB_NULL, XP(xdr_void), 0, XP(xdr_void), 0},
    {ZDB_CONNECT, XP(xdr_ZDB_CONNECT_ARGS), sizeof(ZDB_CONNECT_ARGS), XP(xdr_ZDB_TGT_INFO_REPLY), sizeof(ZDB_TGT_INFO_REPLY)},
    {ZDB_DISCONNECT, XP(xdr_ZDB_CONNECT_ARGS), sizeof(ZDB_CONNECT_ARGS), XP(xdr_ZDB_STATUS_REPLY), sizeof(ZDB_STATUS_REPLY)},
    {ZDB_TGT_INFO_GET, XP(xdr_void), 0, XP(xdr_ZDB_TGT_INFO_REPLY), sizeof(ZDB_TGT_INFO_REPLY)},
    {ZDB_TGT_RESET, XP(xdr_void), 0, XP(xdr_ZDB_STATUS_REPLY), sizeof(ZDB_STATUS_REPLY)},
    {ZDB_MODE_SET, XP(xdr_ZDB_VALUE_ARGS), sizeof(ZDB_VALUE_ARGS), XP(xdr_ZDB_STATUS_REPLY), sizeof(ZDB_STATUS_REPLY)},
    {ZDB_MODE_GET, XP(xdr_void), 0, XP(xdr_ZDB_VALUE_REPLY), sizeof(ZDB_VALUE_REPLY)},
    {ZDB_COMMAND, XP(xdr_ZDB_STRING_ARGS), sizeof(ZDB_STRING_ARGS), XP(xdr_ZDB_STRING_REPLY), sizeof(ZDB_STRING_REPLY)},
    {ZDB_MEM_READ, XP(xdr_ZDB_MEM_READ_ARGS), sizeof(ZDB_MEM_READ_ARGS), XP(xdr_ZDB_BYTES_REPLY), sizeof(ZDB_BYTES_REPLY)},
    {ZDB_MEM_WRITE, XP(xdr_ZDB_MEM_WRITE_ARGS), sizeof(ZDB_MEM_WRITE_ARGS), XP(xdr_ZDB_STATUS_REPLY), sizeof(ZDB_STATUS_REPLY)},
    {ZDB_MEM_FILL, XP(xdr_ZDB_MEM_FILL_ARGS), sizeof(ZDB_MEM_FILL_ARGS), XP(xdr_ZDB_STATUS_REPLY), sizeof(ZDB_STATUS_REPLY)},
    {ZDB_MEM_MOVE, XP(xdr_ZDB_MEM_MOVE_ARGS), sizeof(ZDB_MEM_MOVE_ARGS), XP(xdr_ZDB_STATUS_REPLY), sizeof(ZDB_STATUS_REPLY)},
    {ZDB_MEM_SCAN, XP(xdr_ZDB_MEM_SCAN_ARGS), sizeof(ZDB_MEM_SCAN_ARGS), XP(xdr_ZDB_VALUE_REPLY), sizeof(ZDB_VALUE_REPLY)},
    {ZDB_MEM_CHECKSUM, XP(xdr_ZDB_MEM_BLOCK_ARGS), sizeof(ZDB_MEM_BLOCK_ARGS), XP(xdr_ZDB_VALUE_REPLY), sizeof(ZDB_VALUE_REPLY)},
    {ZDB_MEM_PROTECT, XP(xdr_ZDB_MEM_PROTECT_ARGS), sizeof(ZDB_MEM_PROTECT_ARGS), XP(xdr_ZDB_STATUS_REPLY), sizeof(ZDB_STATUS_REPLY)},
    {ZDB_CACHE_TEXT_UPDATE, XP(xdr_ZDB_MEM_BLOCK_ARGS), sizeof(ZDB_MEM_BLOCK_ARGS), XP(xdr_ZDB_STATUS_REPLY), sizeof(ZDB_STATUS_REPLY)},
    {ZDB_CTX_CREATE, XP(xdr_ZDB_CTX_CREATE_ARGS), sizeof(ZDB_CTX_CREATE_ARGS), XP(xdr_ZDB_VALUE_REPLY), sizeof(ZDB_VALUE_REPLY)},
    {ZDB_CTX_KILL, XP(xdr_ZDB_CONTEXT), sizeof(ZDB_CONTEXT), XP(xdr_ZDB_STATUS_REPLY), sizeof(ZDB_STATUS_REPLY)},
    {ZDB_CTX_SUSPEND, XP(xdr_ZDB_CONTEXT), sizeof(ZDB_CONTEXT), XP(xdr_ZDB_STATUS_REPLY), sizeof(ZDB_STATUS_REPLY)},
    {ZDB_CTX_RESUME, XP(xdr_ZDB_CONTEXT), sizeof(ZDB_CONTEXT), XP(xdr_ZDB_STATUS_REPLY), sizeof(ZDB_STATUS_REPLY)},
    {ZDB_CTX_CONT, XP(xdr_ZDB_CONTEXT), sizeof(ZDB_CONTEXT), XP(xdr_ZDB_STATUS_REPLY), sizeof(ZDB_STATUS_REPLY)},
    {ZDB_CTX_STEP, XP(xdr_ZDB_CTX_STEP_ARGS), sizeof(ZDB_CTX_STEP_ARGS), XP(xdr_ZDB_STATUS_REPLY), sizeof(ZDB_STATUS_REPLY)},
    {ZDB_CTX_STATUS_GET, XP(xdr_ZDB_CONTEXT), sizeof(ZDB_CONTEXT), XP(xdr_ZDB_VALUE_REPLY), sizeof(ZDB_VALUE_REPLY)},
    {ZDB_EVTPT_ADD, XP(xdr_ZDB_EVTPT_ADD_ARGS), sizeof(ZDB_EVTPT_ADD_ARGS), XP(xdr_ZDB_VALUE_REPLY), sizeof(ZDB_VALUE_REPLY)},
    {ZDB_EVTPT_DELETE, XP(xdr_ZDB_EVTPT_DELETE_ARGS), sizeof(ZDB_EVTPT_DELETE_ARGS), XP(xdr_ZDB_STATUS_REPLY), sizeof(ZDB_STATUS_REPLY)},
    {ZDB_REGS_GET, XP(xdr_ZDB_REGS_GET_ARGS), sizeof(ZDB_REGS_GET_ARGS), XP(xdr_ZDB_BYTES_REPLY), sizeof(ZDB_BYTES_REPLY)},
    {ZDB_REGS_SET, XP(xdr_ZDB_REGS_SET_ARGS), sizeof(ZDB_REGS_SET_ARGS), XP(xdr_ZDB_STATUS_REPLY), sizeof(ZDB_STATUS_REPLY)},
    {ZDB_FUNC_CALL, XP(xdr_ZDB_CTX_CREATE_ARGS), sizeof(ZDB_CTX_CREATE_ARGS), XP(xdr_ZDB_VALUE_REPLY), sizeof(ZDB_VALUE_REPLY)},
    {ZDB_DIRECT_CALL, XP(xdr_ZDB_DIRECT_CALL_ARGS), sizeof(ZDB_DIRECT_CALL_ARGS), XP(xdr_ZDB_CALL_REPLY), sizeof(ZDB_CALL_REPLY)},
    {ZDB_GOPHER_EVAL, XP(xdr_ZDB_STRING_ARGS), sizeof(ZDB_STRING_ARGS), XP(xdr_ZDB_BYTES_REPLY), sizeof(ZDB_BYTES_REPLY)},
    {ZDB_VIO_WRITE, XP(xdr_ZDB_VIO_WRITE_ARGS), sizeof(ZDB_VIO_WRITE_ARGS), XP(xdr_ZDB_VALUE_REPLY), sizeof(ZDB_VALUE_REPLY)},
    {ZDB_EVENT_GET, XP(xdr_ZDB_VALUE_ARGS), sizeof(ZDB_VALUE_ARGS), XP(xdr_ZDB_EVENT_GET_REPLY), sizeof(ZDB_EVENT_GET_REPLY)},
    {ZDB_TSFS_REPLY, XP(xdr_ZDB_TSFS_REPLY_ARGS), sizeof(ZDB_TSFS_REPLY_ARGS), XP(xdr_ZDB_STATUS_REPLY), sizeof(ZDB_STATUS_REPLY)},
};

// Room on the stack for a call's argument and reply records (with the 8
// bytes of slack the decoders are given past each): every record of the
// protocol but the target information fits, and a heap area for each
// would cost two allocations and their release on every call.
constexpr size_t kRecordAreaSize = 256;

// Bytes one event takes on the wire (for filling a reply up to the mtu).
size_t eventWireSize(const Event &e)
{
    return 14 * 4 + ((e.text.size() + 3) & ~3u) + 4 + ((e.data.size() + 3) & ~3u);
}

void run(Transport t, uint32_t proc, void *argp, void *resp)
{
    uint32_t xferMax = ZDB_XFER_MAX(mtuOf(t));
    switch (proc) {
    case ZDB_NULL:
        break;
    case ZDB_CONNECT: {
        auto *a = (ZDB_CONNECT_ARGS *)argp;
        auto *r = (ZDB_TGT_INFO_REPLY *)resp;
        if (gConfig.exclusive && sessionId != 0 && sessionId != a->sessionId) {
            r->status = ZDB_ERR_CONNECTION_BUSY;
            logf("connect from %s refused: agent busy", a->hostName);
        } else {
            sessionId = a->sessionId;
            hostConnect(a->sessionId);
            logf("connect from %s (session %#x)", a->hostName, a->sessionId);
            // An agent that takes service groups asks for the ones it lacks.
            for (uint32_t g : gConfig.serviceGroups) {
                Event e;
                e.type = ZDB_EVT_USER;
                e.text = "SERVICE_GROUP_WANTED " + std::to_string(g);
                e.host = currentHost();   // the connecting host installs them
                eventPost(std::move(e));
            }
        }
        fillInfo(t, r->info);
        break;
    }
    case ZDB_DISCONNECT: {
        auto *a = (ZDB_CONNECT_ARGS *)argp;
        if (a->sessionId == sessionId)
            sessionId = 0;
        hostDisconnect();
        break;
    }
    case ZDB_TGT_INFO_GET:
        fillInfo(t, ((ZDB_TGT_INFO_REPLY *)resp)->info);
        break;
    case ZDB_TGT_RESET:
        ((ZDB_STATUS_REPLY *)resp)->status = ZDB_ERR_COMMUNICATION_ERROR;
        resetPending = true;
        break;
    case ZDB_MODE_SET:
        ((ZDB_STATUS_REPLY *)resp)->status = modeSet(((ZDB_VALUE_ARGS *)argp)->value);
        break;
    case ZDB_MODE_GET:
        ((ZDB_VALUE_REPLY *)resp)->value = modeGet();
        break;
    case ZDB_COMMAND: {
        auto *r = (ZDB_STRING_REPLY *)resp;
        std::string text = command(((ZDB_STRING_ARGS *)argp)->text, r->status);
        if (text.size() > xferMax - 8) {
            // Long listings are cut to one message, visibly.
            text.resize(xferMax - 8);
            text += "...\n";
        }
        r->text = dupString(text);
        break;
    }
    case ZDB_MEM_READ: {
        auto *a = (ZDB_MEM_READ_ARGS *)argp;
        auto *r = (ZDB_BYTES_REPLY *)resp;
        if (a->numBytes > xferMax || !widthOk(a->addr, a->numBytes, a->width)) {
            r->status = ZDB_ERR_INVALID_PARAMS;
            break;
        }
        // read straight into the reply's buffer (released with the reply)
        r->data = (uint8_t *)malloc(a->numBytes ? a->numBytes : 1);
        r->status = memRead(a->addr, r->data, a->numBytes);
        if (r->status == 0) {
            r->numBytes = a->numBytes;
        } else {
            free(r->data);
            r->data = nullptr;
        }
        break;
    }
    case ZDB_MEM_WRITE: {
        auto *a = (ZDB_MEM_WRITE_ARGS *)argp;
        auto *r = (ZDB_STATUS_REPLY *)resp;
        if (!widthOk(a->addr, a->numBytes, a->width))
            r->status = ZDB_ERR_INVALID_PARAMS;
        else
            r->status = memWrite(a->addr, a->data, a->numBytes);
        break;
    }
    case ZDB_MEM_FILL: {
        auto *a = (ZDB_MEM_FILL_ARGS *)argp;
        auto *r = (ZDB_STATUS_REPLY *)resp;
        if ((a->width != 1 && a->width != 2 && a->width != 4) || a->addr % a->width ||
            (uint64_t)a->numItems * a->width > 0x10000000ull) {
            r->status = ZDB_ERR_INVALID_PARAMS;
            break;
        }
        // Checked before anything is allocated for it.
        if (!memMapped(a->addr, a->numItems * a->width, true)) {
            r->status = ZDB_ERR_MEM_ACCESS_ERROR;
            break;
        }
        uint8_t item[4];
        for (uint32_t i = 0; i < a->width; i++) {
            uint32_t shift = bigEndian() ? 8 * (a->width - 1 - i) : 8 * i;
            item[i] = (uint8_t)(a->value >> shift);
        }
        std::vector<uint8_t> buf((size_t)a->numItems * a->width);
        for (size_t i = 0; i < buf.size(); i++)
            buf[i] = item[i % a->width];
        r->status = memWrite(a->addr, buf.data(), (uint32_t)buf.size());
        break;
    }
    case ZDB_MEM_MOVE: {
        auto *a = (ZDB_MEM_MOVE_ARGS *)argp;
        auto *r = (ZDB_STATUS_REPLY *)resp;
        if (a->numBytes > 0x10000000u) {
            r->status = ZDB_ERR_INVALID_PARAMS;
            break;
        }
        if (!memMapped(a->source, a->numBytes, false) || !memMapped(a->destination, a->numBytes, true)) {
            r->status = ZDB_ERR_MEM_ACCESS_ERROR;
            break;
        }
        std::vector<uint8_t> buf(a->numBytes);
        r->status = memRead(a->source, buf.data(), a->numBytes);
        if (r->status == 0)
            r->status = memWrite(a->destination, buf.data(), a->numBytes);
        break;
    }
    case ZDB_MEM_SCAN: {
        auto *a = (ZDB_MEM_SCAN_ARGS *)argp;
        auto *r = (ZDB_VALUE_REPLY *)resp;
        uint32_t lo = std::min(a->startAddr, a->endAddr), hi = std::max(a->startAddr, a->endAddr);
        if (a->numBytes == 0 || hi - lo > 0x10000000u) {
            r->status = ZDB_ERR_INVALID_PARAMS;
            break;
        }
        bool down = a->endAddr < a->startAddr;
        // Downwards: from startAddr (included) towards endAddr (excluded).
        uint32_t from = down ? a->endAddr + 1 : a->startAddr;
        uint32_t to = down ? a->startAddr + 1 : a->endAddr;
        if (!memMapped(from, to - from, false)) {
            r->status = ZDB_ERR_MEM_ACCESS_ERROR;
            break;
        }
        std::vector<uint8_t> buf((size_t)(to - from) + a->numBytes);
        uint32_t readable = (uint32_t)buf.size();
        if (memRead(from, buf.data(), readable) != 0) {
            readable = to - from;
            if (memRead(from, buf.data(), readable) != 0) {
                r->status = ZDB_ERR_MEM_ACCESS_ERROR;
                break;
            }
        }
        r->status = ZDB_ERR_PATTERN_NOT_FOUND;
        uint32_t count = to - from;
        for (uint32_t k = 0; k < count; k++) {
            uint32_t off = down ? count - 1 - k : k;
            if (off + a->numBytes > readable)
                continue;
            bool same = memcmp(buf.data() + off, a->pattern, a->numBytes) == 0;
            if (same == (a->match != 0)) {
                r->status = 0;
                r->value = from + off;
                break;
            }
        }
        break;
    }
    case ZDB_MEM_CHECKSUM: {
        auto *a = (ZDB_MEM_BLOCK_ARGS *)argp;
        auto *r = (ZDB_VALUE_REPLY *)resp;
        if (a->numBytes > 0x10000000u) {
            r->status = ZDB_ERR_INVALID_PARAMS;
            break;
        }
        if (!memMapped(a->addr, a->numBytes, false)) {
            r->status = ZDB_ERR_MEM_ACCESS_ERROR;
            break;
        }
        std::vector<uint8_t> buf(a->numBytes);
        r->status = memRead(a->addr, buf.data(), a->numBytes);
        if (r->status == 0)
            r->value = zdbChecksum(buf.data(), a->numBytes);
        break;
    }
    case ZDB_MEM_PROTECT: {
        auto *a = (ZDB_MEM_PROTECT_ARGS *)argp;
        ((ZDB_STATUS_REPLY *)resp)->status = memProtect(a->addr, a->numBytes, a->protect != 0);
        break;
    }
    case ZDB_CACHE_TEXT_UPDATE: {
        auto *a = (ZDB_MEM_BLOCK_ARGS *)argp;
        ((ZDB_STATUS_REPLY *)resp)->status = cacheTextUpdate(a->addr, a->numBytes);
        break;
    }
    case ZDB_CTX_CREATE:
    case ZDB_FUNC_CALL: {
        auto *r = (ZDB_VALUE_REPLY *)resp;
        r->status = taskCreate(*(ZDB_CTX_CREATE_ARGS *)argp, proc == ZDB_FUNC_CALL, r->value);
        break;
    }
    case ZDB_CTX_KILL:
    case ZDB_CTX_SUSPEND:
    case ZDB_CTX_RESUME:
    case ZDB_CTX_CONT:
        ((ZDB_STATUS_REPLY *)resp)->status = taskControl(proc, *(ZDB_CONTEXT *)argp);
        break;
    case ZDB_CTX_STEP:
        ((ZDB_STATUS_REPLY *)resp)->status = taskStep(*(ZDB_CTX_STEP_ARGS *)argp);
        break;
    case ZDB_CTX_STATUS_GET: {
        auto *r = (ZDB_VALUE_REPLY *)resp;
        r->status = taskStatus(*(ZDB_CONTEXT *)argp, r->value);
        break;
    }
    case ZDB_EVTPT_ADD: {
        auto *r = (ZDB_VALUE_REPLY *)resp;
        r->status = evtptAdd(*(ZDB_EVTPT_ADD_ARGS *)argp, r->value);
        break;
    }
    case ZDB_EVTPT_DELETE:
        ((ZDB_STATUS_REPLY *)resp)->status = evtptDelete(((ZDB_EVTPT_DELETE_ARGS *)argp)->evtptId);
        break;
    case ZDB_REGS_GET: {
        auto *a = (ZDB_REGS_GET_ARGS *)argp;
        auto *r = (ZDB_BYTES_REPLY *)resp;
        std::vector<uint8_t> out;
        if (a->numBytes > xferMax) {
            r->status = ZDB_ERR_INVALID_PARAMS;
            break;
        }
        r->status = regsGet(*a, out);
        if (r->status == 0) {
            r->numBytes = (uint32_t)out.size();
            r->data = dupBytes(out.data(), out.size());
        }
        break;
    }
    case ZDB_REGS_SET:
        ((ZDB_STATUS_REPLY *)resp)->status = regsSet(*(ZDB_REGS_SET_ARGS *)argp);
        break;
    case ZDB_DIRECT_CALL: {
        auto *a = (ZDB_DIRECT_CALL_ARGS *)argp;
        auto *r = (ZDB_CALL_REPLY *)resp;
        uint32_t retType = a->options & ZDB_DCALL_RET_DBL   ? ZDB_CALL_RET_DBL
                           : a->options & ZDB_DCALL_RET_FLT ? ZDB_CALL_RET_FLT
                                                            : ZDB_CALL_RET_INT;
        r->status = directCall(a->entry, a->args, a->argKinds, retType, r->valueHi, r->valueLo);
        break;
    }
    case ZDB_GOPHER_EVAL: {
        auto *r = (ZDB_BYTES_REPLY *)resp;
        std::vector<uint8_t> tape;
        r->status = gopherEval(((ZDB_STRING_ARGS *)argp)->text, xferMax, tape);
        r->numBytes = (uint32_t)tape.size();
        r->data = dupBytes(tape.data(), tape.size());
        break;
    }
    case ZDB_VIO_WRITE: {
        auto *a = (ZDB_VIO_WRITE_ARGS *)argp;
        auto *r = (ZDB_VALUE_REPLY *)resp;
        r->status = vioInput(a->channel, a->data, a->numBytes);
        if (r->status == 0)
            r->value = a->numBytes;
        break;
    }
    case ZDB_TSFS_REPLY:
        ((ZDB_STATUS_REPLY *)resp)->status = tsfsReply(*(ZDB_TSFS_REPLY_ARGS *)argp);
        break;
    case ZDB_EVENT_GET: {
        uint32_t max = ((ZDB_VALUE_ARGS *)argp)->value;
        auto *r = (ZDB_EVENT_GET_REPLY *)resp;
        size_t room = mtuOf(t) > 64 ? mtuOf(t) - 64 : 0;
        std::vector<Event> taken;
        size_t used = 0;
        while (eventCount() > 0 && (max == 0 || taken.size() < max)) {
            Event e;
            eventTake(e);
            size_t sz = eventWireSize(e);
            if (!taken.empty() && used + sz > room) {
                // Does not fit: back to the head of the queue.
                eventUntake(std::move(e));
                break;
            }
            if (sz > room) {
                // A single event larger than a message: trim its data.
                size_t over = sz - room;
                e.data.resize(e.data.size() > over ? e.data.size() - over : 0);
                if (e.text.size() > 200)
                    e.text.resize(200);
                sz = eventWireSize(e);
            }
            used += sz;
            taken.push_back(std::move(e));
        }
        r->numPending = (uint32_t)eventCount();
        r->numEvents = (uint32_t)taken.size();
        r->events = (ZDB_EVENT *)calloc(taken.size() ? taken.size() : 1, sizeof(ZDB_EVENT));
        for (size_t i = 0; i < taken.size(); i++) {
            const Event &e = taken[i];
            ZDB_EVENT &w = r->events[i];
            w.evtType = e.type;
            w.ctx = {e.ctxType, e.ctxId};
            w.evtptId = e.evtptId;
            w.pc = e.pc;
            w.addr = e.addr;
            w.callId = e.callId;
            w.retType = e.retType;
            w.retValHi = e.retHi;
            w.retValLo = e.retLo;
            w.vioChannel = e.vioChannel;
            w.text = dupString(e.text);
            w.numBytes = (uint32_t)e.data.size();
            w.data = dupBytes(e.data.data(), e.data.size());
        }
        break;
    }
    }
}

bool encodeReply(uint32_t xid, enum accept_stat stat, xdrproc_t xres, void *resp, uint32_t mtu,
                 std::vector<uint8_t> &out)
{
    // Encoded in a scratch area of the largest message, then copied at its
    // own length: a short reply costs no clearing of a whole mtu.
    thread_local std::unique_ptr<uint8_t[]> scratch(new uint8_t[ZDB_MTU_UDP]);
    if (mtu > ZDB_MTU_UDP)
        mtu = ZDB_MTU_UDP;
    XDR x;
    xdrmem_create(&x, (char *)scratch.get(), mtu, XDR_ENCODE);
    struct rpc_msg m;
    memset(&m, 0, sizeof m);
    m.rm_xid = xid;
    m.rm_direction = REPLY;
    m.rm_reply.rp_stat = MSG_ACCEPTED;
    // The pending-event state: AUTH_NONE with a 4-byte body, the number of
    // events queued now, so that the host asks for events only when there
    // are some (a resent reply from the cache carries the count of its time).
    // Error replies carry an empty verifier: an RPC client that rejects a
    // reply never releases the verifier body it decoded.
    uint32_t pending = htonl((uint32_t)eventCount());
    m.acpted_rply.ar_verf.oa_flavor = AUTH_NONE;
    if (stat == SUCCESS) {
        m.acpted_rply.ar_verf.oa_base = (caddr_t)&pending;
        m.acpted_rply.ar_verf.oa_length = sizeof pending;
    }
    m.acpted_rply.ar_stat = stat;
    if (stat == SUCCESS) {
        m.acpted_rply.ar_results.where = (caddr_t)resp;
        m.acpted_rply.ar_results.proc = xres;
    } else if (stat == PROG_MISMATCH) {
        m.acpted_rply.ar_vers.low = ZDB_VERS;
        m.acpted_rply.ar_vers.high = ZDB_VERS;
    }
    bool ok = zpxReplyPut(&x, &m);
    if (ok)
        out.assign(scratch.get(), scratch.get() + XDR_GETPOS(&x));
    XDR_DESTROY(&x);
    return ok;
}

// A memory read, the most frequent call by far, answered on the spot: the
// reply written word by word and the bytes read straight into it. The same
// bytes as the table's path gives (an accepted reply carrying the number of
// events pending, SUCCESS, then the status, the count and the bytes; no
// bytes after a failure); false, with nothing answered, where that path
// would have more to say (a reply beyond the mtu).
constexpr size_t kMemReadStatusWord = 7;   // after xid .. SUCCESS

bool memReadAnswer(Transport t, uint32_t xid, const ZDB_MEM_READ_ARGS &a, std::vector<uint8_t> &reply)
{
    uint32_t mtu = std::min<uint32_t>(mtuOf(t), ZDB_MTU_UDP);
    bool fits = a.numBytes <= ZDB_XFER_MAX(mtuOf(t)) && widthOk(a.addr, a.numBytes, a.width);
    size_t head = (kMemReadStatusWord + 2) * 4, n = fits ? a.numBytes : 0;
    if (head + RNDUP(n) > mtu)
        return false;
    reply.resize(head + RNDUP(n));
    uint32_t status = fits ? memRead(a.addr, reply.data() + head, a.numBytes) : ZDB_ERR_INVALID_PARAMS;
    if (status != 0) {
        n = 0;
        reply.resize(head);
    }
    memset(reply.data() + head + n, 0, RNDUP(n) - n);
    const uint32_t words[kMemReadStatusWord + 2] = {
        htonl(xid), htonl(REPLY), htonl(MSG_ACCEPTED), htonl(AUTH_NONE), htonl(4),
        htonl((uint32_t)eventCount()), htonl(SUCCESS), htonl(status), htonl((uint32_t)n)};
    memcpy(reply.data(), words, sizeof words);
    return true;
}

}  // namespace

bool agentHandle(Transport t, const std::string &peer, const uint8_t *msg, size_t len,
                 std::vector<uint8_t> &reply)
{
    gWaiting++;
    std::unique_lock<std::recursive_mutex> lock(gLock);
    gWaiting--;
    XDR x;
    xdrmem_create(&x, (char *)msg, (u_int)len, XDR_DECODE);
    struct rpc_msg call;
    memset(&call, 0, sizeof call);
    char credArea[2 * MAX_AUTH_BYTES];
    call.rm_call.cb_cred.oa_base = credArea;
    call.rm_call.cb_verf.oa_base = credArea + MAX_AUTH_BYTES;
    if (!zpxCallGet(&x, &call) || call.rm_direction != CALL || call.rm_call.cb_rpcvers != 2) {
        XDR_DESTROY(&x);
        logf("undecodable message of %zu bytes dropped", len);
        return false;
    }
    uint32_t xid = call.rm_xid;
    uint32_t proc = call.rm_call.cb_proc;
    uint32_t mtu = mtuOf(t);
    if (call.rm_call.cb_prog != ZDB_PROG) {
        XDR_DESTROY(&x);
        return encodeReply(xid, PROG_UNAVAIL, nullptr, nullptr, mtu, reply);
    }
    if (call.rm_call.cb_vers != ZDB_VERS) {
        XDR_DESTROY(&x);
        return encodeReply(xid, PROG_MISMATCH, nullptr, nullptr, mtu, reply);
    }
    // Every call of the program is some host's: its reply tells of that host's events.
    hostBegin(t, peer);
    struct HostScope {
        ~HostScope() { hostEnd(); }
    } hostScope;
    // (memory reads are never kept: no need to look for one)
    for (const CacheEntry &c : proc == ZDB_MEM_READ ? emptyCache : cache[t])
        if (c.xid == xid && c.proc == proc && c.peer == peer) {
            XDR_DESTROY(&x);
            if (gConfig.verbose)
                logf("%s xid %#x from %s: resent reply", zdbProcName(proc), xid, peer.c_str());
            reply = c.reply;
            return true;
        }
    if (proc == ZDB_MEM_READ) {
        ZDB_MEM_READ_ARGS a;
        bool decoded = xdr_ZDB_MEM_READ_ARGS(&x, &a);
        XDR_DESTROY(&x);
        if (decoded && memReadAnswer(t, xid, a, reply)) {
            if (gConfig.verbose)
                logf("%s xid %#x from %s: status %#x", zdbProcName(proc), xid, peer.c_str(),
                     ntohl(((const uint32_t *)reply.data())[kMemReadStatusWord]));
            return true;
        }
        // the rest as any call (a garbled one gets its refusal there)
        xdrmem_create(&x, (char *)msg, (u_int)len, XDR_DECODE);
        zpxCallGet(&x, &call);
    }
    const ProcDef *def = nullptr;
    for (const ProcDef &d : procs)
        if (d.proc == proc)
            def = &d;
    if (def == nullptr) {
        XDR_DESTROY(&x);
        logf("unknown procedure %u", proc);
        return encodeReply(xid, PROC_UNAVAIL, nullptr, nullptr, mtu, reply);
    }
    alignas(16) uint8_t argArea[kRecordAreaSize], resArea[kRecordAreaSize];
    std::unique_ptr<uint8_t[]> bigArgs, bigRes;
    auto area = [](uint8_t *own, size_t size, std::unique_ptr<uint8_t[]> &big) -> void * {
        if (size + 8 <= kRecordAreaSize) {
            memset(own, 0, size + 8);
            return own;
        }
        big.reset(new uint8_t[size + 8]());
        return big.get();
    };
    void *argp = area(argArea, def->argsSize, bigArgs), *resp = area(resArea, def->resSize, bigRes);
    bool decoded = (*def->xargs)(&x, argp);
    XDR_DESTROY(&x);
    bool ok;
    if (!decoded) {
        logf("%s xid %#x: arguments not decodable", zdbProcName(proc), xid);
        ok = encodeReply(xid, GARBAGE_ARGS, nullptr, nullptr, mtu, reply);
    } else {
        run(t, proc, argp, resp);
        if (gConfig.verbose)
            logf("%s xid %#x from %s: status %#x", zdbProcName(proc), xid, peer.c_str(),
                 def->resSize ? *(uint32_t *)resp : 0);
        ok = encodeReply(xid, SUCCESS, def->xres, resp, mtu, reply);
        if (!ok) {
            logf("%s: reply does not fit the mtu", zdbProcName(proc));
            ok = encodeReply(xid, SYSTEM_ERR, nullptr, nullptr, mtu, reply);
        }
    }
    if (decoded)
        xdr_free(def->xargs, (char *)argp);
    xdr_free(def->xres, (char *)resp);
    // A memory read changes nothing, so a resent one is simply run again;
    // its reply, the largest there is, stays out of the cache.
    if (ok && proc != ZDB_MEM_READ) {
        auto &q = cache[t];
        q.push_back({peer, xid, proc, reply});
        if (q.size() > CACHE_SIZE)
            q.pop_front();
    }
    return ok;
}

void agentAfterReply()
{
    if (!resetPending)
        return;
    gWaiting++;
    std::unique_lock<std::recursive_mutex> lock(gLock);
    gWaiting--;
    if (!resetPending)
        return;
    resetPending = false;
    sessionId = 0;
    machineReset();
}

}  // namespace sim
