/* RPC message headers word by word, for the links that write their calls
   and read their replies themselves (the tool library, the target server's
   connections and agent link, the simulated agent). Each routine writes
   and reads exactly the bytes of the RPC library's xdr_callmsg and
   xdr_replymsg, straight in the stream's buffer where the stream holds the
   header in one piece (XDR_INLINE), and through the library's own routines
   where it does not. The library's routines take a few hundred
   instructions per header, field by field through the stream's
   operations: on a 4-byte memory read that was most of the work done
   between a message's arrival and the next one's departure, at each of the
   four ends.

   A record stream has read no fragment header at the start of a record, so
   it lends no buffer then: the decoders take the transaction id through
   the stream's operations, which reads the header and fills the buffer,
   and the rest of the header in one piece after it. */
#ifndef ZPX_RPC_WIRE_H
#define ZPX_RPC_WIRE_H

#include <rpc/rpc.h>

#include <cstdlib>
#include <cstring>

namespace zpxwire {

// Words of a call header besides the bodies of its credentials and
// verifier: xid, direction, RPC version, program, version, procedure, and
// a flavor and a length for each of the two.
constexpr u_int kCallWords = 10;
// Words of an accepted reply's header besides the verifier's body: xid,
// direction, reply status, the verifier's flavor and length, accept status.
constexpr u_int kReplyWords = 6;

inline int32_t *authPut(int32_t *b, const struct opaque_auth &a)
{
    IXDR_PUT_ENUM(b, a.oa_flavor);
    IXDR_PUT_U_INT32(b, a.oa_length);
    if (a.oa_length != 0) {
        char *p = reinterpret_cast<char *>(b);
        memcpy(p, a.oa_base, a.oa_length);
        memset(p + a.oa_length, 0, RNDUP(a.oa_length) - a.oa_length);   // as xdr_opaque pads
        b = reinterpret_cast<int32_t *>(p + RNDUP(a.oa_length));
    }
    return b;
}

// An authenticator's flavor and length are in; its body (oa_base, or
// memory of its own when that is null, as the library allocates) follows.
inline bool_t authBodyGet(XDR *x, struct opaque_auth &a)
{
    if (a.oa_length > MAX_AUTH_BYTES)
        return FALSE;
    if (a.oa_length == 0)
        return TRUE;
    if (a.oa_base == nullptr) {
        a.oa_base = static_cast<caddr_t>(calloc(1, a.oa_length));
        if (a.oa_base == nullptr)
            return FALSE;
    }
    int32_t *b = XDR_INLINE(x, RNDUP(a.oa_length));
    if (b == nullptr)
        return xdr_opaque(x, a.oa_base, a.oa_length);
    memcpy(a.oa_base, b, a.oa_length);
    return TRUE;
}

inline bool_t authGet(XDR *x, struct opaque_auth &a)
{
    int32_t *b = XDR_INLINE(x, 2 * BYTES_PER_XDR_UNIT);
    if (b == nullptr)
        return xdr_opaque_auth(x, &a);
    a.oa_flavor = IXDR_GET_ENUM(b, enum_t);
    a.oa_length = IXDR_GET_U_INT32(b);
    return authBodyGet(x, a);
}

}  // namespace zpxwire

/* A call's header, xid to verifier, as xdr_callmsg encodes it. */
inline bool_t zpxCallPut(XDR *x, struct rpc_msg *m)
{
    using namespace zpxwire;
    const struct opaque_auth &c = m->rm_call.cb_cred, &v = m->rm_call.cb_verf;
    if (x->x_op != XDR_ENCODE || c.oa_length > MAX_AUTH_BYTES || v.oa_length > MAX_AUTH_BYTES)
        return xdr_callmsg(x, m);
    int32_t *b = XDR_INLINE(x, kCallWords * BYTES_PER_XDR_UNIT + RNDUP(c.oa_length) + RNDUP(v.oa_length));
    if (b == nullptr)
        return xdr_callmsg(x, m);
    IXDR_PUT_U_INT32(b, m->rm_xid);
    IXDR_PUT_ENUM(b, m->rm_direction);
    IXDR_PUT_U_INT32(b, m->rm_call.cb_rpcvers);
    IXDR_PUT_U_INT32(b, m->rm_call.cb_prog);
    IXDR_PUT_U_INT32(b, m->rm_call.cb_vers);
    IXDR_PUT_U_INT32(b, m->rm_call.cb_proc);
    b = authPut(b, c);
    (void)authPut(b, v);
    return TRUE;
}

/* A call's header as xdr_callmsg decodes it: FALSE unless it is a call of
   RPC version 2 with authenticators of at most MAX_AUTH_BYTES. */
inline bool_t zpxCallGet(XDR *x, struct rpc_msg *m)
{
    using namespace zpxwire;
    if (x->x_op != XDR_DECODE)
        return xdr_callmsg(x, m);
    if (!xdr_u_int32_t(x, &m->rm_xid))
        return FALSE;
    struct opaque_auth &c = m->rm_call.cb_cred, &v = m->rm_call.cb_verf;
    int32_t *b = XDR_INLINE(x, 7 * BYTES_PER_XDR_UNIT);
    if (b == nullptr) {
        enum_t dir;
        if (!xdr_enum(x, &dir) || dir != CALL)
            return FALSE;
        m->rm_direction = CALL;
        if (!xdr_u_int32_t(x, &m->rm_call.cb_rpcvers) || m->rm_call.cb_rpcvers != RPC_MSG_VERSION ||
            !xdr_u_int32_t(x, &m->rm_call.cb_prog) || !xdr_u_int32_t(x, &m->rm_call.cb_vers) ||
            !xdr_u_int32_t(x, &m->rm_call.cb_proc))
            return FALSE;
        return xdr_opaque_auth(x, &c) && xdr_opaque_auth(x, &v);
    }
    uint32_t dir = IXDR_GET_U_INT32(b);
    if (dir != CALL)
        return FALSE;
    m->rm_direction = CALL;
    m->rm_call.cb_rpcvers = IXDR_GET_U_INT32(b);
    if (m->rm_call.cb_rpcvers != RPC_MSG_VERSION)
        return FALSE;
    m->rm_call.cb_prog = IXDR_GET_U_INT32(b);
    m->rm_call.cb_vers = IXDR_GET_U_INT32(b);
    m->rm_call.cb_proc = IXDR_GET_U_INT32(b);
    c.oa_flavor = IXDR_GET_ENUM(b, enum_t);
    c.oa_length = IXDR_GET_U_INT32(b);
    return authBodyGet(x, c) && authGet(x, v);
}

/* A reply as xdr_replymsg encodes it, results and all. */
inline bool_t zpxReplyPut(XDR *x, struct rpc_msg *m)
{
    using namespace zpxwire;
    const struct accepted_reply &ar = m->acpted_rply;
    if (x->x_op != XDR_ENCODE || m->rm_direction != REPLY || m->rm_reply.rp_stat != MSG_ACCEPTED ||
        ar.ar_stat != SUCCESS || ar.ar_verf.oa_length > MAX_AUTH_BYTES)
        return xdr_replymsg(x, m);
    int32_t *b = XDR_INLINE(x, kReplyWords * BYTES_PER_XDR_UNIT + RNDUP(ar.ar_verf.oa_length));
    if (b == nullptr)
        return xdr_replymsg(x, m);
    IXDR_PUT_U_INT32(b, m->rm_xid);
    IXDR_PUT_ENUM(b, REPLY);
    IXDR_PUT_ENUM(b, MSG_ACCEPTED);
    b = authPut(b, ar.ar_verf);
    IXDR_PUT_ENUM(b, SUCCESS);
    return (*ar.ar_results.proc)(x, ar.ar_results.where);
}

/* A reply as xdr_replymsg decodes it: its results by ar_results.proc when
   it was accepted with SUCCESS; FALSE unless it is a reply. */
inline bool_t zpxReplyGet(XDR *x, struct rpc_msg *m)
{
    using namespace zpxwire;
    if (x->x_op != XDR_DECODE)
        return xdr_replymsg(x, m);
    if (!xdr_u_int32_t(x, &m->rm_xid))
        return FALSE;
    struct accepted_reply &ar = m->acpted_rply;
    int32_t *b = XDR_INLINE(x, 4 * BYTES_PER_XDR_UNIT);
    if (b == nullptr) {
        enum_t dir, stat;
        if (!xdr_enum(x, &dir) || dir != REPLY || !xdr_enum(x, &stat))
            return FALSE;
        m->rm_direction = REPLY;
        if (stat == MSG_ACCEPTED) {
            m->rm_reply.rp_stat = MSG_ACCEPTED;
            return xdr_accepted_reply(x, &ar);
        }
        m->rm_reply.rp_stat = MSG_DENIED;
        return stat == MSG_DENIED && xdr_rejected_reply(x, &m->rjcted_rply);
    }
    uint32_t dir = IXDR_GET_U_INT32(b), stat = IXDR_GET_U_INT32(b);
    if (dir != REPLY)
        return FALSE;
    m->rm_direction = REPLY;
    if (stat != MSG_ACCEPTED) {
        // the next words belong to the rejection: read as the library does
        if (stat != MSG_DENIED)
            return FALSE;
        m->rm_reply.rp_stat = MSG_DENIED;
        uint32_t why = IXDR_GET_U_INT32(b);
        if (why == RPC_MISMATCH) {
            m->rjcted_rply.rj_stat = RPC_MISMATCH;
            m->rjcted_rply.rj_vers.low = IXDR_GET_U_INT32(b);
            return xdr_u_int32_t(x, &m->rjcted_rply.rj_vers.high);
        }
        if (why == AUTH_ERROR) {
            m->rjcted_rply.rj_stat = AUTH_ERROR;
            m->rjcted_rply.rj_why = auth_stat(IXDR_GET_U_INT32(b));
            return TRUE;
        }
        return FALSE;
    }
    m->rm_reply.rp_stat = MSG_ACCEPTED;
    ar.ar_verf.oa_flavor = IXDR_GET_ENUM(b, enum_t);
    ar.ar_verf.oa_length = IXDR_GET_U_INT32(b);
    if (!authBodyGet(x, ar.ar_verf))
        return FALSE;
    b = XDR_INLINE(x, BYTES_PER_XDR_UNIT);
    enum_t accepted;
    if (b != nullptr)
        accepted = IXDR_GET_ENUM(b, enum_t);
    else if (!xdr_enum(x, &accepted))
        return FALSE;
    ar.ar_stat = accept_stat(accepted);
    switch (ar.ar_stat) {
    case SUCCESS:
        return (*ar.ar_results.proc)(x, ar.ar_results.where);
    case PROG_MISMATCH:
        return xdr_u_int32_t(x, &ar.ar_vers.low) && xdr_u_int32_t(x, &ar.ar_vers.high);
    default:
        return TRUE;   // the library takes any other status without more words
    }
}

#endif
