// A procedure a tool adds to the server at run time that writes words to
// the target the way a relocator plug-in does, through the host's word
// batch: numItems words of `value` from startAddr, then the closing call.
// The reply's errCode is the first error the batch gave.
#include <targetctl.h>
#include <zpxMsg.h>

#include <cerrno>

extern "C" {

void *wordsHandler(void *request, void *reply)
{
    auto *in = (ZPX_MSG_MEM_SET_DESC *)request;
    auto *out = (ZPX_MSG_RESULT *)reply;
    uint32_t err = 0;
    for (uint32_t i = 0; i < in->numItems && !err; i++)
        if (tgtMemWriteManyInts(in->startAddr + 4 * i, in->value) != 0)
            err = (uint32_t)errno;
    if (tgtMemWriteManyInts((TGT_ADDR_T)-1, 0) != 0 && !err)
        err = (uint32_t)errno;
    out->zpxCore.errCode = err;
    out->val.valueType = V_UINT32;
    out->val.value.v_uint32 = err;
    return reply;
}

bool_t wordsIn(XDR *x, void *p) { return xdr_ZPX_MSG_MEM_SET_DESC(x, (ZPX_MSG_MEM_SET_DESC *)p); }
bool_t wordsOut(XDR *x, void *p) { return xdr_ZPX_MSG_RESULT(x, (ZPX_MSG_RESULT *)p); }

}
