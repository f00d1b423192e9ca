/* The status a call ends with when its reply was refused or not accepted,
   as the RPC library's clients answer it: for the links that write their
   calls and read their replies themselves. */
#ifndef ZPX_RPC_STATUS_H
#define ZPX_RPC_STATUS_H

#include <rpc/rpc.h>

inline enum clnt_stat zpxRpcReplyStatus(const struct rpc_msg &m)
{
    if (m.rm_reply.rp_stat != MSG_ACCEPTED)
        return m.rjcted_rply.rj_stat == RPC_MISMATCH ? RPC_VERSMISMATCH : RPC_AUTHERROR;
    switch (m.acpted_rply.ar_stat) {
    case SUCCESS:
        return RPC_SUCCESS;
    case PROG_UNAVAIL:
        return RPC_PROGUNAVAIL;
    case PROG_MISMATCH:
        return RPC_PROGVERSMISMATCH;
    case PROC_UNAVAIL:
        return RPC_PROCUNAVAIL;
    case GARBAGE_ARGS:
        return RPC_CANTDECODEARGS;
    default:
        return RPC_SYSTEMERROR;
    }
}

#endif
