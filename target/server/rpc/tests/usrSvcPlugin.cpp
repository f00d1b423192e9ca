// A user-service library for the tests: adds procedure 301 (doubles its
// number) and replaces ZPX_COMMAND_SEND.
#include "tsRpc.h"
#include "zpxapi.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void *twice(void *in, void *out)
{
    auto *rp = static_cast<ZPX_MSG_RESULT *>(out);
    rp->val.valueType = V_UINT32;
    rp->val.value.v_uint32 = static_cast<ZPX_MSG_PARAM *>(in)->param.value.v_uint32 * 2;
    return rp;
}

void *commandSend(void *in, void *out)
{
    auto *rq = static_cast<ZPX_MSG_PARAM *>(in);
    auto *rp = static_cast<ZPX_MSG_RESULT *>(out);
    rp->val.valueType = V_PCHAR;
    std::string s = std::string("user:") + (rq->param.value.v_pchar ? rq->param.value.v_pchar : "");
    rp->val.value.v_pchar = strdup(s.c_str());
    return rp;
}

}  // namespace

extern "C" void zpxUserSvcInstall(TGT_RPC_SVC_ADD_RTN add)
{
    add(ZPX_USER_SVC_FIRST, twice, reinterpret_cast<ZPX_XDR_RTN>(xdr_ZPX_MSG_PARAM),
        reinterpret_cast<ZPX_XDR_RTN>(xdr_ZPX_MSG_RESULT), nullptr);
    const ZPX_PROC_DESC *d = zpxProcDescGet(ZPX_COMMAND_SEND);
    add(ZPX_COMMAND_SEND, commandSend, d->xdrIn, d->xdrOut, nullptr);
}
