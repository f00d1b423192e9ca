// The built-in target simulator: one process that plays a target board with
// its debug agent. Memory, CPU (Unicorn), tasks, event points and events are
// the "machine"; the agent turns protocol requests into machine operations;
// the transports carry the requests (UDP, SLIP on a serial line, FIFOs).
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "zdbProto.h"

namespace sim {

// Everything below is guarded by this one lock: Unicorn is not thread-safe,
// and the scheduler thread and the request loop both drive it.
extern std::recursive_mutex gLock;
// Requests waiting for gLock: the scheduler steps aside for them between
// slices, so a task that never blocks cannot starve the host's requests.
extern std::atomic<int> gWaiting;

struct Config {
    uint32_t cpuType = 0;          // 0: from the image, else PowerPC 603
    int endian = 0;                // ZDB_ENDIAN_*, 0: from the image or the CPU
    std::string coreFile;
    uint32_t memBase = 0x00100000;
    uint32_t memSize = 0x00400000;
    uint32_t poolSize = 0x00100000;   // one host's pool
    uint32_t poolHosts = 2;           // hosts that may hold a pool at once
    uint32_t mtuUdp = ZDB_MTU_UDP;
    uint32_t mtuSerial = ZDB_MTU_SERIAL;
    bool exclusive = false;
    std::vector<uint32_t> serviceGroups;   // asked for from the host at every connect
    bool verbose = false;
    std::string bspName = "tgtsim";
    std::string bootline = "sim(0,0)host:";   // and the image's full path (main)
};
extern Config gConfig;

struct Region {
    uint32_t base, size, attr;
    std::string name;
};

struct Symbol {
    std::string name;
    uint32_t value;
};

enum Transport { T_UDP = 0, T_SERIAL = 1, T_PIPE = 2 };

// ---- image ---------------------------------------------------------------
struct Image {
    int machine = 0;       // ELF e_machine
    bool bigEndian = true;
    struct Segment {
        uint32_t addr;
        std::vector<uint8_t> bytes;   // memsz bytes (bss zero-filled)
    };
    std::vector<Segment> segments;
    std::vector<Symbol> symbols;
};
// Reads an ELF 32-bit image; false with a message in err.
bool imageRead(const std::string &path, Image &img, std::string &err);

// ---- machine ---------------------------------------------------------------
bool machineInit(const Image *img, std::string &err);
void machineReset();             // reboot: drop tasks, event points; reload the image
bool machineCanExecute();
bool bigEndian();
uint32_t cpuType();
const std::vector<Region> &regions();
uint32_t hostPoolBase();          // the first host pool, at the top of RAM
uint32_t hostPoolSize();
// The host pools the board has room for: pool k lies right below pool
// k - 1. Each host holds one of its own while it is attached.
uint32_t hostPoolCount();
bool symbolFind(const std::string &name, uint32_t &value);
std::string hooksDescribe();
std::string tasksDescribe();
std::string evtptsDescribe();
std::string regionsDescribe();

// Memory as the host sees it (status codes of the protocol).
bool memMapped(uint32_t addr, uint32_t n, bool write);
uint32_t memRead(uint32_t addr, void *buf, uint32_t n);
uint32_t memWrite(uint32_t addr, const void *buf, uint32_t n);
uint32_t memProtect(uint32_t addr, uint32_t n, bool protect);
uint32_t cacheTextUpdate(uint32_t addr, uint32_t n);

// Tasks.
uint32_t taskCreate(const ZDB_CTX_CREATE_ARGS &a, bool isCall, uint32_t &id);
uint32_t taskControl(uint32_t proc, const ZDB_CONTEXT &ctx);
uint32_t taskStep(const ZDB_CTX_STEP_ARGS &a);
uint32_t taskStatus(const ZDB_CONTEXT &ctx, uint32_t &status);
uint32_t regsGet(const ZDB_REGS_GET_ARGS &a, std::vector<uint8_t> &out);
uint32_t regsSet(const ZDB_REGS_SET_ARGS &a);
// retType: ZDB_CALL_RET_INT, _DBL (hi:lo the double's bits) or _FLT (lo the
// float's bits), each from where the routine's calling convention puts it;
// kinds: those of the argument words (ZDB_ARG_*, ZDB_ARGS_FP_REGS).
uint32_t directCall(uint32_t entry, const uint32_t *args, uint32_t kinds, uint32_t retType, uint32_t &hi,
                    uint32_t &lo);
uint32_t evtptAdd(const ZDB_EVTPT_ADD_ARGS &a, uint32_t &id);
uint32_t evtptDelete(uint32_t id);
// Runs one slice of the next ready task; false when no task is ready.
bool scheduleOnce();

uint32_t modeGet();
uint32_t modeSet(uint32_t mode);

// VIO input queues (host to target).
uint32_t vioInput(uint32_t channel, const uint8_t *data, uint32_t n);
std::string vioInputPeek(uint32_t channel);

// Host routines kept in files of their own: the argument i of the routine
// being run; the task whose slice runs it (0 in a direct call or an
// event-point routine, which cannot wait); making that task wait, once its
// routine returns, until taskWake is given the same tag (the routine's
// result is then `result`).
uint32_t hostArg(int i);
uint32_t currentTaskId();
void taskWaitCurrent(uint32_t tag);
bool taskWaitsFor(uint32_t id, uint32_t tag);
bool taskWake(uint32_t id, uint32_t tag, uint32_t result);

// ---- target-server file system (tsfs.cpp) -------------------------------------
// The host routines tsfsOpen(name, flags, mode), tsfsRead(fd, buf, n),
// tsfsWrite(fd, buf, n), tsfsClose(fd), tsfsIoctl(fd, request, arg) and
// tsfsDelete(name): each raises a ZDB_EVT_TSFS_REQUEST and waits.
uint32_t tsfsHookOpen();
uint32_t tsfsHookRead();
uint32_t tsfsHookWrite();
uint32_t tsfsHookClose();
uint32_t tsfsHookIoctl();
uint32_t tsfsHookDelete();
// ZDB_TSFS_REPLY: answers the waiting task (or sends the next piece of its
// read or write). A protocol status.
uint32_t tsfsReply(const ZDB_TSFS_REPLY_ARGS &a);

// ---- events ------------------------------------------------------------------
// The host an event is meant for: HOST_ALL, or the host whose act it
// answers (hosts.cpp).
const uint32_t HOST_ALL = 0;
struct Event {
    uint32_t type = 0;
    uint32_t ctxType = ZDB_CTX_SYSTEM, ctxId = 0;
    uint32_t evtptId = 0, pc = 0, addr = 0, callId = 0;
    uint32_t retType = 0, retHi = 0, retLo = 0, vioChannel = 0;
    std::string text;
    std::vector<uint8_t> data;
    uint32_t host = HOST_ALL;
};
// Queues e for its host, or for every host (HOST_ALL, or its host gone).
void eventPost(Event e);
// The queue of the host being served (none outside a request).
size_t eventCount();
bool eventTake(Event &e);
void eventUntake(Event e);   // back to the head of the queue
void eventsClear();          // every host's

// ---- hosts (hosts.cpp) -------------------------------------------------------
// The host sending the request being served, known from then on by its
// transport and address; hostEnd when its reply is made.
uint32_t hostBegin(Transport t, const std::string &peer);
void hostEnd();
uint32_t currentHost();      // 0 outside a request (the scheduler's own work)
void hostConnect(uint32_t sessionId);
void hostDisconnect();       // the current host goes: its queue and event points
// A host went: its event points go with it (machine.cpp).
void machineHostGone(uint32_t host);
// The pool of target memory the host being served may allocate from; a
// host that finds every pool held by others gets size 0.
void hostPool(uint32_t &base, uint32_t &size);
// The pools of the board, one line each: base, size and holder ("free"
// when nobody holds it).
std::string hostPoolsDescribe();
// The host that created task `id` (HOST_ALL: none, or no such task).
uint32_t taskHost(uint32_t id);

// ---- gopher --------------------------------------------------------------------
uint32_t gopherEval(const std::string &program, uint32_t maxTape, std::vector<uint8_t> &tape);

// ---- agent ---------------------------------------------------------------------
// Handles one RPC message; true with the encoded reply when one is to be sent.
bool agentHandle(Transport t, const std::string &peer, const uint8_t *msg, size_t len,
                 std::vector<uint8_t> &reply);
// Work that must follow the sending of a reply (a reset).
void agentAfterReply();

void logf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace sim
