// The RPC client operations shared by the serial-line and pipe back ends.
#include "clnttty.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/select.h>
#include <sys/time.h>
#include <unistd.h>

#include "dorn.h"

namespace {

// Implements an RPC client over a byte link: one creation routine encodes the constant call header
// once, and the operations table then serves calls made on the resulting handle. A call appends
// procedure, credentials and arguments behind that header, sends the buffer through the link, and
// waits with select until a reply with the same transaction id arrives, resending at intervals.
// The private state holds both buffers, the encoding stream and the last error, so one handle can
// carry one call at a time. Destroying the handle closes the link as well.
struct ttyPrivate {
    int fd;                       // device: the descriptor replies come on
    struct timeval wait;          // retry wait
    struct timeval total;         // {-1,-1}: each call's own time-out
    struct rpc_err err;           // last error
    XDR xdrs;                     // encoding stream over the send buffer
    u_int hdrEnd;                 // position after the pre-encoded call header
    u_int sendsz;
    char *sendBuf;
    u_int recvsz;
    const clnttty_link *link;
    char storage[];               // receive buffer, then send buffer
};

// Drops fractions of a millisecond: 5 s and 250900000 ns give 5250.
long long nowMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// Rounds down, so {1, 500999} gives 1500 and anything under a millisecond gives 0, which ttyCall
// treats as no retry wait set.
long long tvMs(const struct timeval &tv) { return (long long)tv.tv_sec * 1000 + tv.tv_usec / 1000; }

enum clnt_stat ttyCall(CLIENT *h, rpcproc_t proc, xdrproc_t xargs, void *argsp, xdrproc_t xresults,
                       void *resultsp, struct timeval utimeout)
{
    ttyPrivate *p = (ttyPrivate *)h->cl_private;
    // A total set through ttyControl overrides the caller's time-out; tv_usec of -1 marks it as
    // unset.
    struct timeval timeout = p->total.tv_usec != -1 ? p->total : utimeout;
    XDR *xdrs = &p->xdrs;

    // Encode behind the pre-encoded header, with a new transaction id (the
    // high half of the first word goes up by one on each call).
    xdrs->x_op = XDR_ENCODE;
    // Rewinding to the end of the header lets each call overwrite the previous call's arguments
    // while program and version stay encoded.
    XDR_SETPOS(xdrs, p->hdrEnd);
    unsigned char *xid = (unsigned char *)p->sendBuf;
    // Only the first two bytes change: 12 FF becomes 13 00, and FF FF wraps to 00 00. The id is
    // edited in the buffer because the header is not encoded again.
    unsigned hi = ((unsigned)xid[0] << 8 | xid[1]) + 1;
    xid[0] = (unsigned char)(hi >> 8);
    xid[1] = (unsigned char)hi;
    u_int procNum = (u_int)proc;
    if (!xdr_u_int(xdrs, &procNum) || !AUTH_MARSHALL(h->cl_auth, xdrs) || !(*xargs)(xdrs, argsp)) {
        p->err.re_status = RPC_CANTENCODEARGS;
        return p->err.re_status;
    }
    // The position counts from the start of the buffer, so the length includes the header.
    int outlen = (int)XDR_GETPOS(xdrs);

    // Every wait counts against the total on the monotonic clock, so a line
    // that keeps reporting input without giving a reply cannot hold the
    // caller beyond its time-out.
    long long deadline = nowMs() + tvMs(timeout);
    // With a zero wait the resend time would already have come on each pass, and the loop would
    // send again without ever reaching select.
    long long waitMs = tvMs(p->wait) > 0 ? tvMs(p->wait) : 1000;
send_again:
    if (p->link->send(p->fd, p->sendBuf, outlen) != outlen) {
        p->err.re_errno = errno;
        p->err.re_status = RPC_CANTSEND;
        return p->err.re_status;
    }
    // Tested after the send, so the request does go out; RPC_TIMEDOUT is the normal result of such
    // a call.
    if (timeout.tv_sec == 0 && timeout.tv_usec == 0) {
        p->err.re_status = RPC_TIMEDOUT;   // one-way request
        return p->err.re_status;
    }
    // Restarted after each send, whereas the deadline is set before the label and is not extended
    // by resending.
    long long resendAt = nowMs() + waitMs;
    char *recvBuf = p->storage;
    int inlen;
    for (;;) {
        long long now = nowMs();
        // The deadline is tested before the resend time. With a 5 s time-out and a 1 s wait,
        // requests go out at about 0, 1, 2, 3 and 4 s, and at 5 s the call ends without a sixth.
        if (now >= deadline) {
            p->err.re_status = RPC_TIMEDOUT;
            return p->err.re_status;
        }
        if (now >= resendAt)
            goto send_again;   // same transaction id
        long long until = resendAt < deadline ? resendAt : deadline;
        long long left = until - now;
        // 1250 ms left becomes {1, 250000}.
        struct timeval tv = {(time_t)(left / 1000), (suseconds_t)((left % 1000) * 1000)};
        fd_set rd;
        // select overwrites the set, so it is filled again on each pass.
        FD_ZERO(&rd);
        FD_SET(p->fd, &rd);
        int n = select(p->fd + 1, &rd, nullptr, nullptr, &tv);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            p->err.re_errno = errno;
            p->err.re_status = RPC_CANTRECV;
            return p->err.re_status;
        }
        // Either limit may have run out; the checks at the top of the loop decide whether to
        // resend or give up.
        if (n == 0)
            continue;
        do {
            inlen = p->link->rcv(p->fd, recvBuf, (int)p->recvsz);
        } while (inlen < 0 && errno == EINTR);
        if (inlen < 0) {
            if (errno == EAGAIN)
                continue;
            p->err.re_errno = errno;
            p->err.re_status = RPC_CANTRECV;
            return p->err.re_status;
        }
        // Fewer than four bytes cannot hold a transaction id. This also covers the 0 a link
        // answers when nothing usable came.
        if (inlen <= 3)
            continue;
        // Both ids are compared as encoded bytes, so no byte-order conversion is needed. A resend
        // keeps its id, hence a late answer to the first copy is still accepted.
        if (memcmp(recvBuf, p->sendBuf, 4) != 0)
            continue;   // a reply to an older transaction
        break;
    }

    XDR reply_xdrs;
    struct rpc_msg reply_msg;
    xdrmem_create(&reply_xdrs, recvBuf, (u_int)inlen, XDR_DECODE);
    memset(&reply_msg, 0, sizeof reply_msg);
    // The null base makes the decoder allocate space for a verifier body, which is why it is freed
    // below. Results are decoded straight into the caller's memory.
    reply_msg.acpted_rply.ar_verf = _null_auth;
    reply_msg.acpted_rply.ar_results.where = (caddr_t)resultsp;
    reply_msg.acpted_rply.ar_results.proc = xresults;
    bool_t ok = xdr_replymsg(&reply_xdrs, &reply_msg);
    if (ok) {
        _seterr_reply(&reply_msg, &p->err);
        if (p->err.re_status == RPC_SUCCESS) {
            // The decoded results count only if the verifier is accepted too; otherwise the
            // success status is replaced.
            if (!AUTH_VALIDATE(h->cl_auth, &reply_msg.acpted_rply.ar_verf)) {
                p->err.re_status = RPC_AUTHERROR;
                p->err.re_why = AUTH_INVALIDRESP;
            }
            if (reply_msg.acpted_rply.ar_verf.oa_base != nullptr) {
                reply_xdrs.x_op = XDR_FREE;
                xdr_opaque_auth(&reply_xdrs, &reply_msg.acpted_rply.ar_verf);
            }
        }
    } else {
        p->err.re_status = RPC_CANTDECODERES;
    }
    XDR_DESTROY(&reply_xdrs);
    return p->err.re_status;
}

void ttyAbort(CLIENT *) {}

void ttyGeterr(CLIENT *h, struct rpc_err *errp) { *errp = ((ttyPrivate *)h->cl_private)->err; }

// Releases what decoding allocated inside the results. The stream merely carries the XDR_FREE
// operation, and its old one is put back afterwards.
bool_t ttyFreeres(CLIENT *h, xdrproc_t xres, void *resp)
{
    ttyPrivate *p = (ttyPrivate *)h->cl_private;
    XDR *xdrs = &p->xdrs;
    enum xdr_op old = xdrs->x_op;
    xdrs->x_op = XDR_FREE;
    bool_t r = (*xres)(xdrs, resp);
    xdrs->x_op = old;
    return r;
}

// The link and both streams' buffers live in or are reached through the private block, so that
// block is freed only after the link, stream and credentials are done with.
void ttyDestroy(CLIENT *h)
{
    ttyPrivate *p = (ttyPrivate *)h->cl_private;
    if (p->link->close)
        p->link->close(p->fd);
    XDR_DESTROY(&p->xdrs);
    if (h->cl_auth)
        AUTH_DESTROY(h->cl_auth);
    free(p);
    free(h);
}

// A total set here holds for later calls until changed; unknown requests are refused with FALSE.
bool_t ttyControl(CLIENT *h, u_int request, void *info)
{
    ttyPrivate *p = (ttyPrivate *)h->cl_private;
    struct timeval *tv = (struct timeval *)info;
    switch (request) {
    case 1: p->total = *tv; return TRUE;     // CLSET_TIMEOUT
    case 2: *tv = p->total; return TRUE;     // CLGET_TIMEOUT
    case 4: p->wait = *tv; return TRUE;      // CLSET_RETRY_TIMEOUT
    case 5: *tv = p->wait; return TRUE;      // CLGET_RETRY_TIMEOUT
    default: return FALSE;
    }
}

// Initialized by position, so the order must match the members of clnt_ops.
struct ::__rpc_client::clnt_ops tty_ops = {ttyCall, ttyAbort, ttyGeterr, ttyFreeres, ttyDestroy, ttyControl};

}  // namespace

void clnttty_header(unsigned char hdr[CLNTTTY_HDR_LEN])
{
    // Bytes not set below stay zero, the IPv4 and UDP length and checksum fields among them.
    memset(hdr, 0, CLNTTTY_HDR_LEN);
    hdr[0] = 0x45;
    hdr[9] = 17;
    hdr[22] = 0x43;
    hdr[23] = 0x21;
}

CLIENT *clnttty_bufcreate_fd(int fd, const clnttty_link *link, rpcprog_t prog, rpcvers_t vers,
                             struct timeval wait, unsigned sendsz, unsigned recvsz)
{
    // XDR works in units of four bytes: 1500 stays 1500 and 1501 becomes 1504. A rounded recvsz
    // also keeps the send buffer aligned behind the receive buffer.
    sendsz = (sendsz + 3) & ~3u;
    recvsz = (recvsz + 3) & ~3u;
    CLIENT *h = (CLIENT *)calloc(1, sizeof(CLIENT));
    // One allocation holds the state and both buffers, so a single free releases them.
    ttyPrivate *p = (ttyPrivate *)calloc(1, sizeof(ttyPrivate) + sendsz + recvsz);
    if (h == nullptr || p == nullptr) {
        dornLogErr("clnttty_create: out of memory\n");
        rpc_createerr.cf_stat = RPC_SYSTEMERROR;
        rpc_createerr.cf_error.re_errno = errno;
        // Either allocation may have succeeded; free accepts a null pointer for the other.
        free(h);
        free(p);
        return nullptr;
    }
    struct timeval now;
    gettimeofday(&now, nullptr);
    struct rpc_msg call_msg;
    memset(&call_msg, 0, sizeof call_msg);
    call_msg.rm_xid = (u_int32_t)(getpid() ^ now.tv_sec ^ now.tv_usec);
    call_msg.rm_direction = CALL;
    call_msg.rm_call.cb_rpcvers = RPC_MSG_VERSION;
    call_msg.rm_call.cb_prog = prog;
    call_msg.rm_call.cb_vers = vers;

    h->cl_ops = &tty_ops;
    h->cl_private = (caddr_t)p;
    p->fd = fd;
    p->wait = wait;
    // Marks the total as unset, so calls use their own time-out until ttyControl sets one.
    p->total.tv_sec = -1;
    p->total.tv_usec = -1;
    p->sendsz = sendsz;
    p->recvsz = recvsz;
    p->sendBuf = p->storage + recvsz;
    p->link = link;
    xdrmem_create(&p->xdrs, p->sendBuf, sendsz, XDR_ENCODE);
    if (!xdr_callhdr(&p->xdrs, &call_msg)) {
        rpc_createerr.cf_stat = RPC_CANTENCODEARGS;
        XDR_DESTROY(&p->xdrs);
        free(p);
        free(h);
        return nullptr;
    }
    // Remembers where the constant part ends; ttyCall starts encoding here.
    p->hdrEnd = XDR_GETPOS(&p->xdrs);
    h->cl_auth = authnone_create();
    return h;
}
