// zdbrpc: the back end that reaches the target agent over UDP.
#include <arpa/inet.h>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>

#include "agentlink.h"
#include "rpcOpts.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

int zdbRpcTimeout = 1;
int zdbRpcRetry = 3;
int zdbRpcPort = 0x4321;

// The client's buffers take the largest message an agent may send on UDP
// (its mtu says how much of that it uses), with room for the RPC header.
const u_int kMsgSize = ZDB_MTU_UDP + 512;

FLAG_DESC zdbrpcFlags[] = {
    {"-Btimeout", "-Bt", flagInt, &zdbRpcTimeout,
     "-Bt[imeout] value\tZDB RPC Backend request timeout (default 1sec.)."},
    {"-Bresend", "-Br", flagInt, &zdbRpcRetry,
     "-Br[esend] number\tZDB RPC Backend request re-send number(default 3)."},
    {"-port", "-p", flagInt, &zdbRpcPort,
     "-p[ort] number\t\tUDP port number to connect (default 0x4321)."},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

EXPORT FLAG_DESC *zdbrpcFlagsGet(void) { return zdbrpcFlags; }

EXPORT STATUS zdbrpcInitialize(char *tgtName, BKEND_DESC *pDesc, BKEND_LINK_DESC *pLink)
{
    // Only the port's low 16 bits count; when they make port 0 no agent can
    // be there, and the server would retry every 2 seconds for ever with an
    // RPC error of no meaning ("RPC: Success"): it ends at start instead.
    if ((zdbRpcPort & 0xffff) == 0) {
        dornLogErr("-port %d names UDP port 0, where no agent can be: give the agent's port "
                   "(1 to 65535).\n",
                   zdbRpcPort);
        errnoSet(BKEND_ERR_INVALID_DEVICE);
        return ERROR;
    }
    struct sockaddr_in addr;
    memset(&addr, 0, sizeof addr);
    struct addrinfo hints, *res = nullptr;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    if (tgtName != nullptr && getaddrinfo(tgtName, nullptr, &hints, &res) == 0 && res != nullptr) {
        addr.sin_addr = ((struct sockaddr_in *)res->ai_addr)->sin_addr;
        freeaddrinfo(res);
    } else if (tgtName != nullptr && inet_pton(AF_INET, tgtName, &addr.sin_addr) == 1) {
        // a dotted address no host entry names
    } else {
        dornLogErr("Target %s unknown. Attach failed.\n", tgtName ? tgtName : "");
        errnoSet(BKEND_ERR_TARGET_UNKNOWN);
        return ERROR;
    }
    addr.sin_family = AF_INET;
    addr.sin_port = htons((uint16_t)(zdbRpcPort & 0xffff));
    // A zero wait would have the client resend without pause.
    struct timeval wait = {zdbRpcTimeout > 0 ? zdbRpcTimeout : 1, 0};
    int attempts = zdbRpcRetry > 0 ? zdbRpcRetry : 1;
    CLIENT *client = nullptr;
    for (int i = 0; i < attempts && client == nullptr; i++) {
        // through the RPC options: the client's socket follows the same
        // port rules as the server's listener
        int sock = RPC_ANYSOCK;
        client = rpcClntUdpBufCreate(&addr, ZDB_PROG, ZDB_VERS, wait, &sock, kMsgSize, kMsgSize);
    }
    if (client == nullptr) {
        dornLogErr("%s", clnt_spcreateerror("zdbrpc backend client create"));
        return ERROR;
    }
    rpcCoreInit(client, zdbRpcTimeout, attempts, pDesc);
    pDesc->name = "ZDB Agent RPC";
    pDesc->linkType = BKEND_LINK_UDP;
    pDesc->linkSpeed = 0;
    pLink->flags = BKEND_LINK_FLAGS;
    pLink->version = 1;
    pLink->coreValue = pDesc->coreValue;
    return OK;
}
