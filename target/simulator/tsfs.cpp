// Host routines that give target code the target server's file system.
//
// The target has no file system of its own here: a routine such as
// tsfsOpen raises a file-system request event and the calling task waits
// until the host answers it with ZDB_TSFS_REPLY. Reads and writes larger
// than one request carries are split here, so that the task sees a single
// call and a single result; the host serves the pieces one after the other.
//
// Everything runs under gLock: the routines inside a task's slice, the
// replies inside the request loop.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "sim.h"

namespace sim {
namespace {

struct Pending {
    uint32_t taskId = 0;
    uint32_t opcode = 0;
    uint32_t args[3] = {};
    uint32_t buf = 0;         // READ, WRITE: the task's buffer; IOCTL readdir: the name buffer
    uint32_t total = 0;       // READ, WRITE: bytes asked for
    uint32_t done = 0;        // READ, WRITE: bytes moved so far
    uint32_t piece = 0;       // READ, WRITE: bytes of the request in flight
};

std::map<uint32_t, Pending> pending;   // by request id
uint32_t nextReqId = 1;                 // never reused, not even across a reboot

const uint32_t NAME_MAX_BYTES = ZDB_TSFS_DATA_MAX - 1;
const uint32_t READDIR = 4;            // the ioctl request that fills a name buffer
const uint32_t READDIR_BUF = 256;      // bytes the task's name buffer must hold

uint32_t negErrno(int e) { return (uint32_t)-e; }

// Reads a NUL-terminated name from target memory; false when it is not
// readable or longer than one request carries.
bool nameGet(uint32_t addr, std::vector<uint8_t> &out, uint32_t &err)
{
    out.clear();
    for (;;) {
        uint8_t c;
        if (memRead(addr + (uint32_t)out.size(), &c, 1) != 0) {
            err = negErrno(EFAULT);
            return false;
        }
        out.push_back(c);
        if (c == 0)
            return true;
        if (out.size() > NAME_MAX_BYTES) {
            err = negErrno(ENAMETOOLONG);
            return false;
        }
    }
}

// Queues the request event of `p` (id `id`), with `data` as its bytes.
void post(uint32_t id, const Pending &p, std::vector<uint8_t> data, uint32_t pc)
{
    Event e;
    e.type = ZDB_EVT_TSFS_REQUEST;
    e.ctxType = ZDB_CTX_TASK;
    e.ctxId = p.taskId;
    e.callId = id;
    e.pc = pc;
    e.addr = p.opcode;
    e.retHi = p.args[0];
    e.retLo = p.args[1];
    e.vioChannel = p.args[2];
    e.data = std::move(data);
    e.host = taskHost(p.taskId);   // answered by the host of the task, and only once
    eventPost(std::move(e));
}

// Sends the next piece of a READ or WRITE; false (with err) when the task's
// buffer cannot be read.
bool sendPiece(uint32_t id, Pending &p, uint32_t &err)
{
    p.piece = std::min<uint32_t>(p.total - p.done, ZDB_TSFS_DATA_MAX);
    std::vector<uint8_t> data;
    if (p.opcode == ZDB_TSFS_WRITE) {
        data.resize(p.piece);
        if (memRead(p.buf + p.done, data.data(), p.piece) != 0) {
            err = negErrno(EFAULT);
            return false;
        }
    } else {
        p.args[1] = p.piece;
    }
    post(id, p, std::move(data), 0);
    return true;
}

// Raises the request and makes the calling task wait for its answer. The
// value returned here is what the routine answers when it cannot wait.
uint32_t start(Pending p, std::vector<uint8_t> data)
{
    uint32_t task = currentTaskId();
    if (task == 0) {
        // A direct call runs while the host waits for its reply: nobody
        // could answer a request from it.
        return negErrno(EDEADLK);
    }
    p.taskId = task;
    uint32_t id = nextReqId++;
    uint32_t err = 0;
    if (p.opcode == ZDB_TSFS_READ || p.opcode == ZDB_TSFS_WRITE) {
        if (p.total == 0)
            return 0;
        if (!sendPiece(id, p, err))
            return err;
    } else {
        post(id, p, std::move(data), 0);
    }
    pending[id] = p;
    taskWaitCurrent(id);
    return 0;
}

uint32_t hkOpen()
{
    Pending p;
    p.opcode = ZDB_TSFS_OPEN;
    p.args[0] = hostArg(1);
    p.args[1] = hostArg(2);
    std::vector<uint8_t> name;
    uint32_t err;
    if (!nameGet(hostArg(0), name, err))
        return err;
    return start(p, std::move(name));
}

uint32_t hkReadWrite(uint32_t opcode)
{
    Pending p;
    p.opcode = opcode;
    p.args[0] = hostArg(0);
    p.buf = hostArg(1);
    p.total = hostArg(2);
    if ((int32_t)p.total < 0)
        return negErrno(EINVAL);
    if (!memMapped(p.buf, p.total, opcode == ZDB_TSFS_READ))
        return negErrno(EFAULT);
    return start(p, {});
}

uint32_t hkClose()
{
    Pending p;
    p.opcode = ZDB_TSFS_CLOSE;
    p.args[0] = hostArg(0);
    return start(p, {});
}

uint32_t hkIoctl()
{
    Pending p;
    p.opcode = ZDB_TSFS_IOCTL;
    p.args[0] = hostArg(0);
    p.args[1] = hostArg(1);
    p.args[2] = hostArg(2);
    if (p.args[1] == READDIR) {
        p.buf = p.args[2];
        if (!memMapped(p.buf, READDIR_BUF, true))
            return negErrno(EFAULT);
    }
    return start(p, {});
}

uint32_t hkDelete()
{
    Pending p;
    p.opcode = ZDB_TSFS_DELETE;
    std::vector<uint8_t> name;
    uint32_t err;
    if (!nameGet(hostArg(0), name, err))
        return err;
    return start(p, std::move(name));
}

}  // namespace

uint32_t tsfsHookOpen() { return hkOpen(); }
uint32_t tsfsHookRead() { return hkReadWrite(ZDB_TSFS_READ); }
uint32_t tsfsHookWrite() { return hkReadWrite(ZDB_TSFS_WRITE); }
uint32_t tsfsHookClose() { return hkClose(); }
uint32_t tsfsHookIoctl() { return hkIoctl(); }
uint32_t tsfsHookDelete() { return hkDelete(); }

uint32_t tsfsReply(const ZDB_TSFS_REPLY_ARGS &a)
{
    auto it = pending.find(a.reqId);
    if (it == pending.end())
        return ZDB_ERR_INVALID_PARAMS;
    uint32_t id = it->first;
    Pending p = it->second;
    pending.erase(it);
    if (!taskWaitsFor(p.taskId, id)) {
        // The task was killed, or the target rebooted, while the host
        // served the request: the answer has nobody to go to.
        return ZDB_ERR_INVALID_CONTEXT;
    }
    int32_t result = (int32_t)a.result;
    uint32_t answer = a.result;
    if (p.opcode == ZDB_TSFS_READ || p.opcode == ZDB_TSFS_WRITE) {
        uint32_t moved = 0;
        if (result > 0) {
            moved = std::min<uint32_t>((uint32_t)result, p.piece);
            if (p.opcode == ZDB_TSFS_READ) {
                moved = std::min(moved, a.numBytes);
                if (moved && memWrite(p.buf + p.done, a.data, moved) != 0) {
                    taskWake(p.taskId, id, p.done ? p.done : negErrno(EFAULT));
                    return 0;
                }
            }
        }
        p.done += moved;
        if (result >= 0 && moved == p.piece && p.done < p.total) {
            uint32_t err = 0;
            if (sendPiece(id, p, err)) {
                pending[id] = p;   // still waiting: the next piece is on its way
                return 0;
            }
            answer = p.done;
        } else {
            answer = (result < 0 && p.done == 0) ? a.result : p.done;
        }
    } else if (p.opcode == ZDB_TSFS_IOCTL && p.args[1] == READDIR && result > 0) {
        uint32_t n = std::min<uint32_t>(a.numBytes, READDIR_BUF);
        if (n == 0 || a.data[n - 1] != 0 || memWrite(p.buf, a.data, n) != 0)
            answer = negErrno(EFAULT);
    }
    taskWake(p.taskId, id, answer);
    return 0;
}

}  // namespace sim
