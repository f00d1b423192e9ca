// zdbpipe: the back end that reaches the target simulator's agent through
// its two named pipes. A packet is a 16-bit host-order length word (28 plus
// the message), the fixed IPv4/UDP header, then the RPC message.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "agentlink.h"
#include "clnttty.h"

// Connects the shared RPC client to a pair of named pipes, one written with requests and one read
// for replies. Initialization opens both pipes, locks and empties the reply pipe, then creates a
// client whose calls come back through the send, receive and close routines here. Both descriptors
// are kept in file-level variables, so there is one connection at a time, and the routines use
// those variables instead of the descriptor they are handed. The client itself selects on the
// reply pipe.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

int timeout = 1;
int recallNum = 3;
char *pTtyDevName = (char *)"pipe";
int baudRate = 9600;
// -1 means not open; clnttty_open and pipeClose rely on this.
int h2t_fd = -1;
int t2h_fd = -1;

FLAG_DESC zdbpipeFlags[] = {
    {"-Btimeout", "-Bt", flagInt, &timeout,
     "-Bt[imeout] value\tZDB Pipe Backend request timeout (default 1 sec)."},
    {"-Bresend", "-Br", flagInt, &recallNum,
     "-Br[esend] number\tZDB Pipe Backend request re-send number (default 3)."},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Reads exactly n bytes, waiting at most the retry time for each piece, so
// that a packet cut short by a dying simulator cannot block the caller.
int readFull(int fd, char *buf, int n)
{
    // Failure shows as a short count, not as an error code, so callers compare the answer with the
    // size they asked for.
    int got = 0;
    while (got < n) {
        struct pollfd pfd = {fd, POLLIN, 0};
        // A value of zero or less becomes 1 s, since a negative poll time-out would wait for ever.
        // The wait starts afresh for each piece, so a slow packet may take longer in total.
        int pr = poll(&pfd, 1, (timeout > 0 ? timeout : 1) * 1000);
        if (pr < 0 && errno == EINTR)
            continue;
        if (pr <= 0)
            return got;
        ssize_t r = read(fd, buf + got, (size_t)(n - got));
        if (r < 0 && errno == EINTR)
            continue;
        // Zero means end of file: no writer holds the pipe open any more.
        if (r <= 0)
            return got;
        got += (int)r;
    }
    return got;
}

// The descriptor argument is the reply pipe that the client selects on, so it is ignored here and
// the request pipe is used.
int pipeSend(int, const char *msg, int len)
{
    char *pkt = (char *)malloc((size_t)len + 2 + CLNTTTY_HDR_LEN);
    if (pkt == nullptr)
        return 0;
    // A 100-byte message gives a length word of 128 and a packet of 130 bytes, because the word
    // does not count itself.
    int16_t plen = (int16_t)(CLNTTTY_HDR_LEN + len);
    memcpy(pkt, &plen, 2);   // host byte order: both ends run on this host
    clnttty_header((unsigned char *)pkt + 2);
    memcpy(pkt + 2 + CLNTTTY_HDR_LEN, msg, (size_t)len);
    ssize_t w = write(h2t_fd, pkt, (size_t)len + 2 + CLNTTTY_HDR_LEN);
    free(pkt);
    return w < 0 ? 0 : len;
}

// Discards in pieces of at most 512 bytes: 1200 goes as 512, 512 and 176. It stops early if a read
// yields nothing.
void drop(int fd, int n)
{
    char sink[512];
    while (n > 0) {
        int r = readFull(fd, sink, n < (int)sizeof sink ? n : (int)sizeof sink);
        if (r <= 0)
            return;
        n -= r;
    }
}

// Failures are answered with 0, never -1, so ttyCall goes on waiting and resending until its
// deadline instead of ending the call at once.
int pipeRcv(int, char *buf, int cap)
{
    int16_t plen;
    if (readFull(t2h_fd, (char *)&plen, 2) != 2) {
        dornLogErr("clnttty_rcv: can't read packet length\n");
        return 0;
    }
    // The header is read only to get past it; its contents are not checked.
    char hdr[CLNTTTY_HDR_LEN];
    if (readFull(t2h_fd, hdr, CLNTTTY_HDR_LEN) != CLNTTTY_HDR_LEN) {
        dornLogErr("clnttty_rcv: can't read UDP_IP_HDR\n");
        return 0;
    }
    int len = plen - CLNTTTY_HDR_LEN;
    if (len < 0) {
        dornLogErr("clnttty_rcv: bad packet length %d\n", (int)plen);
        return 0;
    }
    if (len > cap) {
        // Never store more than the buffer holds; the rest of the packet is
        // read and dropped so the next packet starts where it should.
        dornLogErr("clnttty_rcv: packet of %d bytes dropped\n", len);
        drop(t2h_fd, len);
        return 0;
    }
    int r = readFull(t2h_fd, buf, len);
    if (r != len) {
        dornLogErr("clnttty_rcv: can't read packet data.\n");
        return 0;
    }
    return r;
}

// Resetting to -1 makes a second call harmless and lets a later clnttty_open open the pipes again.
// Closing the reply pipe also gives up its lock.
void pipeClose(int)
{
    if (h2t_fd >= 0)
        close(h2t_fd);
    if (t2h_fd >= 0)
        close(t2h_fd);
    h2t_fd = t2h_fd = -1;
}

const clnttty_link pipeLink = {pipeSend, pipeRcv, pipeClose};

}  // namespace

EXPORT void clnttty_flush(int fd)
{
    int avail = 0;
    char sink[1500];
    // Asking for the number of waiting bytes first keeps read from blocking on an empty pipe.
    while (ioctl(fd, FIONREAD, &avail) == 0 && avail > 0) {
        ssize_t r = read(fd, sink, avail < (int)sizeof sink ? (size_t)avail : sizeof sink);
        if (r <= 0)
            break;
    }
}

EXPORT int clnttty_open(void)
{
    char h2t[1100], t2h[1100];
    if (zdbPipePathsGet(h2t, t2h, sizeof h2t) != OK)
        return -1;
    // A descriptor that is already open is kept, so only a missing one is opened.
    if (h2t_fd < 0)
        h2t_fd = zdbFifoOpen(h2t);
    if (t2h_fd < 0)
        t2h_fd = zdbFifoOpen(t2h);
    if (t2h_fd >= 0) {
        // F_TLOCK fails at once instead of waiting when another process holds the lock.
        if (lockf(t2h_fd, F_TLOCK, 0) != 0) {
            dornLogErr("Pipe is already used by another target server\n");
            pipeClose(-1);
            return -1;
        }
        // Done only once the lock is held, as flushing earlier could swallow replies meant for
        // another server. It removes leftovers that would otherwise be read as the start of a
        // packet.
        clnttty_flush(t2h_fd);
    }
    if (h2t_fd < 0 || t2h_fd < 0) {
        pipeClose(-1);
        return -1;
    }
    // The reply pipe is returned because this is the descriptor the client waits on.
    return t2h_fd;
}

// The device name serves only the error message; the paths come from zdbPipePathsGet.
EXPORT CLIENT *clnttty_bufcreate(rpcprog_t prog, rpcvers_t vers, struct timeval wait,
                                 const char *device, int bitRate, unsigned sendsz, unsigned recvsz)
{
    (void)bitRate;
    int fd = clnttty_open();
    if (fd < 0) {
        // Saved before logging, which may change errno.
        int e = errno;
        dornLogErr("clnttty_bufcreate can't open %s\n", device);
        rpc_createerr.cf_stat = RPC_SYSTEMERROR;
        rpc_createerr.cf_error.re_errno = e;
        return nullptr;
    }
    CLIENT *h = clnttty_bufcreate_fd(fd, &pipeLink, prog, vers, wait, sendsz, recvsz);
    // The shared creation routine leaves the descriptor open on failure, so both pipes are closed
    // here.
    if (h == nullptr)
        pipeClose(-1);
    return h;
}

EXPORT CLIENT *clnttty_create(const char *device, int bitRate, rpcprog_t prog, rpcvers_t vers,
                              struct timeval wait)
{
    return clnttty_bufcreate(prog, vers, wait, device, bitRate, CLNTTTY_BUFSIZE, CLNTTTY_BUFSIZE);
}

EXPORT FLAG_DESC *zdbpipeFlagsGet(void) { return zdbpipeFlags; }

EXPORT STATUS zdbpipeInitialize(char *tgtName, BKEND_DESC *pDesc, BKEND_LINK_DESC *pLink)
{
    (void)tgtName;
    struct timeval wait = {timeout, 0};
    // At least one attempt is made even when the re-send number is zero or negative.
    int attempts = recallNum > 0 ? recallNum : 1;
    CLIENT *h = nullptr;
    for (int i = 0; i < attempts && h == nullptr; i++)
        h = clnttty_create(pTtyDevName, baudRate, ZDB_PROG, ZDB_VERS, wait);
    if (h == nullptr) {
        dornLogErr("%s\n", clnt_spcreateerror("zdbpipe backend client create"));
        errnoSet(BKEND_ERR_INVALID_DEVICE);
        return ERROR;
    }
    rpcCoreInit(h, timeout, recallNum, pDesc);
    pDesc->name = "ZDB Agent across named pipe";
    pDesc->linkType = BKEND_LINK_UDP;
    pDesc->linkSpeed = 0;
    pLink->flags = BKEND_LINK_FLAGS;
    pLink->version = 1;
    pLink->coreValue = pDesc->coreValue;
    return OK;
}
