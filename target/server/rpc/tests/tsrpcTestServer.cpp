// A small tool-exchange server for the tests: the service engine with a
// handful of procedures, registered at the registry as a target server.
//
//   tsrpcTestServer name [-users file] [-detached] [-noregister]
//
// Procedures: ZPX_TOOL_ATTACH (tool ids from 1), ZPX_TOOL_DETACH,
// ZPX_TS_INFO_GET, ZPX_MEM_READ (bytes i & 0xff from the address on),
// ZPX_MEM_WRITE (echoes the checksum of the bytes), ZPX_TS_LOCK,
// ZPX_TS_UNLOCK, ZPX_COMMAND_SEND (echoes its text), ZPX_AGENT_MODE_SET
// (answers the agent-busy code, which ends the server).  Prints "key <key>"
// and "ready" when serving.
#include "dorn.h"
#include "tsRpc.h"
#include "zpxapi.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

std::atomic<uint32_t> nextTool{1};
bool detached = false;

void *toolAttach(void *in, void *out)
{
    auto *rq = static_cast<ZPX_MSG_TOOL_DESC *>(in);
    auto *rp = static_cast<ZPX_MSG_TOOL_DESC *>(out);
    rp->toolDesc.id = nextTool++;
    rp->toolDesc.toolName = rq->toolDesc.toolName ? strdup(rq->toolDesc.toolName) : nullptr;   // the reply's own
    return rp;
}

void *toolDetach(void *, void *out)
{
    static_cast<ZPX_MSG_RESULT *>(out)->val.valueType = V_UINT32;
    return out;
}

void *tsInfoGet(void *, void *out)
{
    auto *rp = static_cast<ZPX_MSG_TS_INFO *>(out);
    rp->version = strdup("test server");   // released with the reply
    rp->pReserved = uint32_t(tgtRpcConnCount());   // connection threads alive
    // a tool list the engine's release must free
    auto *t = static_cast<ZPX_TOOL_DESC *>(calloc(1, sizeof(ZPX_TOOL_DESC)));
    t->id = 7;
    t->toolName = strdup("listed");
    rp->toolList = t;
    return rp;
}

void *memRead(void *in, void *out)
{
    auto *rq = static_cast<ZPX_MSG_MEM_READ_DESC *>(in);
    auto *rp = static_cast<ZPX_MSG_MEM_COPY_DESC *>(out);
    rp->zpxCore.objId = rq->zpxCore.objId;
    if (rq->numBytes > (1u << 24)) {
        rp->zpxCore.errCode = ZPX_ERR_SVR_EINVAL;
        return rp;
    }
    rp->source = static_cast<char *>(malloc(rq->numBytes ? rq->numBytes : 1));
    for (uint32_t i = 0; i < rq->numBytes; i++)
        rp->source[i] = char((rq->source + i) & 0xff);
    rp->numBytes = rq->numBytes;
    rp->destination = rq->destination;
    return rp;
}

void *memWrite(void *in, void *out)
{
    auto *rq = static_cast<ZPX_MSG_MEM_COPY_DESC *>(in);
    auto *rp = static_cast<ZPX_MSG_RESULT *>(out);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < rq->numBytes; i++)
        sum += uint8_t(rq->source[i]);
    free(rq->source);   // the allocating decoder's buffer is the handler's
    rq->source = nullptr;
    rp->val.valueType = V_UINT32;
    rp->val.value.v_uint32 = sum;
    return rp;
}

void *tsLock(void *in, void *out)
{
    tgtRpcSvcLock(int(static_cast<ZPX_MSG_TS_LOCK *>(in)->lockType));
    return out;
}

void *tsUnlock(void *, void *out)
{
    tgtRpcSvcUnlock();
    return out;
}

void *commandSend(void *in, void *out)
{
    auto *rq = static_cast<ZPX_MSG_PARAM *>(in);
    auto *rp = static_cast<ZPX_MSG_RESULT *>(out);
    rp->val.valueType = V_PCHAR;
    std::string s = "echo:";
    if (rq->param.valueType == V_PCHAR && rq->param.value.v_pchar)
        s += rq->param.value.v_pchar;
    rp->val.value.v_pchar = strdup(s.c_str());   // freed by the engine after the reply
    return rp;
}

// Answers the agent-connection-busy code: the server must end after it.
void *agentModeSet(void *, void *out)
{
    static_cast<ZPX_MSG_RESULT *>(out)->zpxCore.errCode = ZPX_ERR_AGENT_CONNECTION_BUSY;
    return out;
}

void install(TGT_RPC_SVC_ADD_RTN add)
{
    struct {
        uint32_t n;
        TGT_RPC_HANDLER h;
    } rows[] = {{ZPX_TOOL_ATTACH, toolAttach}, {ZPX_TOOL_DETACH, toolDetach},
                {ZPX_TS_INFO_GET, tsInfoGet},  {ZPX_MEM_READ, memRead},
                {ZPX_MEM_WRITE, memWrite},     {ZPX_TS_LOCK, tsLock},
                {ZPX_TS_UNLOCK, tsUnlock},     {ZPX_COMMAND_SEND, commandSend},
                {ZPX_AGENT_MODE_SET, agentModeSet}};
    for (auto &r : rows) {
        const ZPX_PROC_DESC *d = zpxProcDescGet(r.n);
        add(r.n, r.h, d->xdrIn, d->xdrOut, nullptr);
    }
    // the table ends at 500, and a slot needs all three routines
    int rc = add(501, memRead, zpxProcDescGet(ZPX_MEM_READ)->xdrIn, zpxProcDescGet(ZPX_MEM_READ)->xdrOut,
                 nullptr);
    printf("add501 %d %#x\n", rc, unsigned(errnoGet()));
    rc = add(300, memRead, nullptr, zpxProcDescGet(ZPX_MEM_READ)->xdrOut, nullptr);
    printf("addNull %d %#x\n", rc, unsigned(errnoGet()));
}

int attachedGet() { return detached ? 0 : 1; }

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: tsrpcTestServer name [-users file] [-detached] [-noregister]\n");
        return 2;
    }
    const char *name = argv[1];
    const char *users = nullptr;
    bool doRegister = true;
    for (int i = 2; i < argc; i++) {
        if (!strcmp(argv[i], "-users") && i + 1 < argc)
            users = argv[++i];
        else if (!strcmp(argv[i], "-detached"))
            detached = true;
        else if (!strcmp(argv[i], "-noregister"))
            doRegister = false;
    }
    dornInit(argv, name, 0, 0);
    if (dornAuthorize(users) != 0) {
        fprintf(stderr, "cannot read users file\n");
        return 1;
    }
    TS_RPC_HOOKS hooks{};
    hooks.svcInstall = install;
    hooks.attachedGet = attachedGet;
    tgtRpcHooksSet(&hooks);
    char *key = tgtRpcSvcKey(0);
    if (key == nullptr)
        return 1;
    if (doRegister) {
        HZPX h;
        zpxInitialize(&h);
        if (zpxRegister(h, name, "brokd", key) == nullptr) {
            fprintf(stderr, "register failed: %s\n", zpxErrMsgGet(h));
            return 1;
        }
        zpxTerminate(h);
    }
    printf("key %s\nready\n", key);
    fflush(stdout);
    tgtRpcSvcRun(0);
    return 0;
}
