// What the client library's files share: the handle and exchange records
// and a few helpers.  Not installed; not for callers of the library.
#pragma once

#include "zpxapi.h"

#include <mutex>
#include <netinet/in.h>
#include <string>
#include <vector>

namespace zpxi {

constexpr uint32_t kDefaultTimeoutMs = 10000;
constexpr uint32_t kConnectTimeoutMs = 5000;
constexpr uint32_t kProbeTimeoutMs = 3000;

// Records the code as the handle's last error (when there is a handle) and
// in the thread's errno.
void setErr(HZPX h, uint32_t code);
// An IPv4 address for a host name or dotted text; false when none.
bool resolve(const char *host, struct in_addr *out);
// A TCP connection within a time limit; -1 with errno.
int connectWithin(const struct sockaddr_in &addr, uint32_t ms);
// Hands a result to the handle, which releases it on zpxResultFree or
// zpxTerminate.
void track(HZPX h, void *p, void (*release)(void *));
// An exchange with the registry daemon, or NULL when none answers.
HEXCHANGE registryExchange();
// One request on the handle's connection, the handle's core copied into
// the record's head: 0, or the code (the exchange's, or the one the reply
// carries), recorded in the handle; a refused reply is released already.
uint32_t request(HZPX h, uint32_t procedure, void *in, void *out);
// The same with a reply decoder of the caller's (NULL: the table's).
uint32_t requestWith(HZPX h, uint32_t procedure, void *in, ZPX_XDR_RTN xdrOut, void *out);
// A ZPX_MEM_READ reply decoded straight into the caller's buffer: `rec.source`
// names it and `room` its size; a reply with more bytes fails to decode.
// Nothing is allocated, so nothing needs releasing.
struct MemReadInto {
    ZPX_MSG_MEM_COPY_DESC rec;   // first: the core heads the reply
    uint32_t room;
};
bool_t xdrMemReadInto(XDR *x, MemReadInto *p);
// Closes the handle's notification socket, when it has one.
void notifyClose(HZPX h);

}  // namespace zpxi

struct zpx_exchange {
    CLIENT *clnt = nullptr;       // owns the socket and the credentials
    std::mutex lock;              // one call at a time on a connection
    uint32_t timeoutMs = zpxi::kDefaultTimeoutMs;
    uint32_t err = 0;
    std::string key;
    // Calls are written and read here, on the client's socket, as the
    // client would (same records, the client's xids).
    int fd = -1;
    uint32_t program = 0, version = 0, xid = 0;
    XDR rec{};
    bool recMade = false;
    uint32_t timeoutOnSocketMs = 0;   // SO_RCVTIMEO/SO_SNDTIMEO in force
    bool timedOut = false;            // the last read or write ran out of time
    bool interrupted = false;         // the last read was given up on a signal (dornRecvInterruptFlagSet)
};

struct ZpxResult {
    void *ptr;
    void (*release)(void *);
};

struct zpx_handle {
    HEXCHANGE ex = nullptr;
    std::string serverName, toolName, key;
    bool attached = false;
    uint32_t toolId = 0;
    ZPX_CORE core{};
    uint32_t err = 0;
    std::vector<ZpxResult> results;
    int notifySock = -1;          // the server's asynchronous event lines
    std::string notifyBuf;        // what arrived there and is not taken yet
    std::string errText;          // the server's text of the last failure asked for
};
