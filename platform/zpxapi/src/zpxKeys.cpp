// RPC keys: forming, splitting, and creating the service a key names.
#include "zpxInternal.h"
#include "rpcOpts.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

using namespace zpxi;

extern "C" {

/* ---- keys ---- */

int zpxRpcKeyFormat(char *buf, size_t size, const char *host, const char *address,
                    uint32_t program, uint32_t version, uint32_t port)
{
    int n = snprintf(buf, size, "rpc/%s/%s/%d/%d/tcp/%d", host, address, int(program),
                     int(version), int(port));
    return n > 0 && size_t(n) < size ? 0 : -1;
}

int zpxRpcKeySplit(const char *key, ZPX_RPC_KEY_PARTS *p)
{
    if (key == nullptr || p == nullptr) {
        errno = ZPX_ERR_EXCHANGE_BAD_KEY;
        return -1;
    }
    std::vector<std::string> f;
    std::string cur;
    for (const char *c = key; *c; c++) {
        if (*c == '/') {
            f.push_back(cur);
            cur.clear();
        } else {
            cur += *c;
        }
    }
    f.push_back(cur);
    auto num = [](const std::string &s, uint32_t *out) {
        if (s.empty() || s.size() > 10)
            return false;
        char *end = nullptr;
        unsigned long v = strtoul(s.c_str(), &end, 0);
        if (*end != '\0' || v > 0xffffffffUL)
            return false;
        *out = uint32_t(v);
        return true;
    };
    memset(p, 0, sizeof *p);
    if (f.size() != 7 || f[0] != "rpc" || f[1].empty() || f[1].size() >= sizeof p->host ||
        f[2].empty() || f[2].size() >= sizeof p->address || f[5].size() >= sizeof p->protocol ||
        !num(f[3], &p->program) || !num(f[4], &p->version) || !num(f[6], &p->port) ||
        p->port > 65535) {
        errno = ZPX_ERR_EXCHANGE_BAD_KEY;
        return -1;
    }
    strcpy(p->host, f[1].c_str());
    strcpy(p->address, f[2].c_str());
    strcpy(p->protocol, f[5].c_str());
    return 0;
}

char *zpxRpcKey(uint32_t program, uint32_t version, int protocol, ZPX_RPC_DISPATCH dispatcher,
                int portmapperUsed, SVCXPRT **pTransport)
{
    if (protocol != IPPROTO_TCP || dispatcher == nullptr) {
        errno = ZPX_ERR_EXCHANGE_TRANSPORT_UNSUPPORTED;
        return nullptr;
    }
    if (portmapperUsed) {
        rpcInit(0);
    } else {
        // One listener port, chosen by the system, published only in the key.
        rpcInit(RPC_OPT_FIXED_PORT);
        rpcSvcPortSet(0);
    }
    SVCXPRT *xprt = pTransport ? *pTransport : nullptr;
    bool made = false;
    if (xprt == nullptr) {
        xprt = rpcSvcTcpCreate(RPC_ANYSOCK, 0, 0);
        if (xprt == nullptr) {
            errno = ZPX_ERR_API_CANT_OPEN_SOCKET;
            return nullptr;
        }
        made = true;
    }
    if (program == 0) {
        // a transient program number (0x40000000 ..); with the portmapper,
        // one that nobody holds there
        uint32_t p = 0x40000000u + (uint32_t(getpid()) & 0x00ffffffu);
        if (portmapperUsed) {
            struct sockaddr_in local {};
            local.sin_family = AF_INET;
            local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            for (int i = 0; i < 1000 && pmap_getport(&local, p, version, IPPROTO_TCP) != 0; i++)
                p++;
        }
        program = p;
    }
    if (!rpcSvcRegister(xprt, program, version, dispatcher, IPPROTO_TCP)) {
        if (made)
            svc_destroy(xprt);
        errno = ZPX_ERR_API_SERVICE_NOT_REGISTERED;
        return nullptr;
    }
    char host[256] = "localhost";
    if (gethostname(host, sizeof host - 1) != 0)
        strcpy(host, "localhost");
    host[sizeof host - 1] = '\0';
    struct in_addr a;
    char addr[INET_ADDRSTRLEN] = "127.0.0.1";
    if (resolve(host, &a))
        inet_ntop(AF_INET, &a, addr, sizeof addr);
    int port = rpcSvcPortGet(xprt);
    char key[512];
    if (zpxRpcKeyFormat(key, sizeof key, host, addr, program, version, uint32_t(port)) != 0) {
        errno = ZPX_ERR_EXCHANGE_BAD_KEY;
        return nullptr;
    }
    if (pTransport)
        *pTransport = xprt;
    return strdup(key);
}

}  // extern "C"
