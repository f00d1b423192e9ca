// A procedure a tool adds to the server at run time (ZPX_SERVICE_ADD): it
// answers the request's value plus one.
#include <zpxMsg.h>

extern "C" {

void *echoHandler(void *request, void *reply)
{
    auto *in = (ZPX_MSG_PARAM *)request;
    auto *out = (ZPX_MSG_RESULT *)reply;
    out->val.valueType = V_UINT32;
    out->val.value.v_uint32 = in->param.value.v_uint32 + 1;
    return reply;
}

bool_t echoIn(XDR *x, void *p) { return xdr_ZPX_MSG_PARAM(x, (ZPX_MSG_PARAM *)p); }
bool_t echoOut(XDR *x, void *p) { return xdr_ZPX_MSG_RESULT(x, (ZPX_MSG_RESULT *)p); }

}
