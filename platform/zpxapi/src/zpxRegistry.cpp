// Registry calls: register, unregister, information, queries and probes,
// each on a connection of its own to the registry daemon.
#include "zpxInternal.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

using namespace zpxi;

namespace {

// The registry's key: its fixed port, or with `viaPortmapper` port 0 (the
// exchange then asks the host's portmapper, for a daemon started with
// -use_portmapper).
std::string registryKey(bool viaPortmapper = false)
{
    const char *host = zpxRegistryHost();
    struct in_addr a;
    char addr[INET_ADDRSTRLEN] = "";
    if (!resolve(host, &a))
        return std::string();
    inet_ntop(AF_INET, &a, addr, sizeof addr);
    char key[512];
    zpxRpcKeyFormat(key, sizeof key, host, addr, ZPXREGD_PROG, ZPXREGD_VERS,
                    viaPortmapper ? 0u : uint32_t(zpxRegistryPort()));
    return key;
}

// True when something listens on the registry host's portmapper port, so
// that asking it cannot hang on a host that runs none.
bool portmapperListens()
{
    struct sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(111);
    if (!resolve(zpxRegistryHost(), &a.sin_addr))
        return false;
    int s = connectWithin(a, 1000);
    if (s < 0)
        return false;
    close(s);
    return true;
}

void svrDescListFree(void *p)
{
    ZPX_SVR_DESC *d = static_cast<ZPX_SVR_DESC *>(p);
    while (d) {
        ZPX_SVR_DESC *next = d->next;
        free(d->dornName);
        free(d->dornType);
        free(d->dornKey);
        free(d);
        d = next;
    }
}

// One call to the registry daemon on a connection of its own.  The
// registry's errors come back in the reply's core; the exchange's own
// failures become "registry unreachable" when nothing answered at all.
int registryCall(HZPX h, uint32_t proc, void *in, void *out)
{
    HEXCHANGE ex = registryExchange();
    if (ex == nullptr) {
        setErr(h, ZPX_ERR_API_REGISTRY_UNREACHABLE);
        return -1;
    }
    int rc = zpxExchange(ex, proc, in, out);
    if (rc != 0)
        setErr(h, zpxExchangeErrGet(ex));
    zpxExchangeDelete(ex);
    return rc;
}

ZPX_SVR_DESC *svrDescCopy(const char *name, const char *type, const char *key)
{
    ZPX_SVR_DESC *d = static_cast<ZPX_SVR_DESC *>(calloc(1, sizeof *d));
    if (d == nullptr)
        return nullptr;
    d->dornName = strdup(name ? name : "");
    d->dornType = strdup(type ? type : "");
    d->dornKey = strdup(key ? key : "");
    if (!d->dornName || !d->dornType || !d->dornKey) {
        svrDescListFree(d);
        return nullptr;
    }
    return d;
}

// A registry call answering one descriptor (register, information): a
// copy owned by the handle, or NULL with the error in the handle.
ZPX_SVR_DESC *svrDescCall(HZPX h, uint32_t proc, void *in)
{
    ZPX_MSG_SVR_DESC out{};
    ZPX_SVR_DESC *d = nullptr;
    if (registryCall(h, proc, in, &out) == 0) {
        d = svrDescCopy(out.dornName, out.dornType, out.dornKey);
        if (d)
            track(h, d, svrDescListFree);
        else
            setErr(h, ZPX_ERR_API_MEMALLOC);
    }
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_ZPX_MSG_SVR_DESC), reinterpret_cast<char *>(&out));
    return d;
}

}  // namespace

// An exchange with the registry: at its fixed port, else through the
// portmapper when one runs there.
HEXCHANGE zpxi::registryExchange()
{
    std::string key = registryKey();
    if (key.empty())
        return nullptr;
    HEXCHANGE ex = zpxExchangeCreate(key.c_str(), nullptr);
    if (ex == nullptr && portmapperListens())
        ex = zpxExchangeCreate(registryKey(true).c_str(), nullptr);
    return ex;
}

extern "C" {

/* ---- registry ---- */

const char *zpxRegistryHost(void)
{
    const char *h = getenv("ZORVAN_REGISTRY");
    return h && *h ? h : "localhost";
}

const char *zpxAttachHint(const char *why, const char *name, char *buf, size_t size)
{
    auto says = [&](uint32_t code) {
        const char *n = zpxErrName(code);
        return why && n && strstr(why, n) != nullptr;
    };
    if (!buf || size == 0)
        return nullptr;
    if (says(ZPX_ERR_API_REGISTRY_UNREACHABLE))
        snprintf(buf, size,
                 "No registry answers on %s port %d: start zpxregd there, or set "
                 "ZORVAN_REGISTRY and ZORVAN_REGISTRY_PORT to where it runs.\n",
                 zpxRegistryHost(), zpxRegistryPort());
    else if (says(ZPX_ERR_API_SERVER_NOT_FOUND))
        snprintf(buf, size,
                 "No target server named %s is registered on %s port %d "
                 "(zpxtcl's \"zpxInfoQ . brokd\" lists those that are).\n",
                 name ? name : "", zpxRegistryHost(), zpxRegistryPort());
    else
        return nullptr;
    return buf;
}

int zpxRegistryPortParse(const char *text)
{
    if (text == nullptr || *text == '\0')
        return 0;
    char *end = nullptr;
    errno = 0;
    long v = strtol(text, &end, 10);
    return *end == '\0' && errno == 0 && v > 0 && v < 65536 ? int(v) : 0;
}

int zpxRegistryPort(void)
{
    // ZORVAN_REGISTRY_PORT exists for tests only: the daemon's port is fixed.
    int port = zpxRegistryPortParse(getenv("ZORVAN_REGISTRY_PORT"));
    return port ? port : ZPXREGD_PORT;
}

ZPX_SVR_DESC *zpxRegister(HZPX h, const char *name, const char *type, const char *key)
{
    if (h == nullptr) {
        errno = ZPX_ERR_API_INVALID_HANDLE;
        return nullptr;
    }
    ZPX_MSG_SVR_DESC in{};
    in.zpxCore = h->core;
    in.dornName = const_cast<char *>(name);
    in.dornType = const_cast<char *>(type);
    in.dornKey = const_cast<char *>(key);
    return svrDescCall(h, ZPX_REGISTER, &in);
}

int zpxUnregister(HZPX h, const char *name)
{
    if (h == nullptr) {
        errno = ZPX_ERR_API_INVALID_HANDLE;
        return -1;
    }
    ZPX_MSG_PARAM in{};
    ZPX_MSG_RESULT out{};
    in.zpxCore = h->core;
    in.param.valueType = V_PCHAR;
    in.param.value.v_pchar = const_cast<char *>(name);
    int rc = registryCall(h, ZPX_UNREGISTER, &in, &out);
    if (rc == 0 && out.val.value.v_uint32 != 0) {
        // the registry answers a status word, not a code
        setErr(h, ZPX_ERR_REGISTRY_NAME_NOT_FOUND);
        rc = -1;
    }
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_ZPX_MSG_RESULT), reinterpret_cast<char *>(&out));
    return rc;
}

ZPX_SVR_DESC *zpxInfoGet(HZPX h, const char *name)
{
    if (h == nullptr) {
        errno = ZPX_ERR_API_INVALID_HANDLE;
        return nullptr;
    }
    ZPX_MSG_PARAM in{};
    in.zpxCore = h->core;
    in.param.valueType = V_PCHAR;
    in.param.value.v_pchar = const_cast<char *>(name);
    return svrDescCall(h, ZPX_INFO_GET, &in);
}

ZPX_SVR_DESC *zpxInfoQ(HZPX h, const char *namePattern, const char *typePattern,
                       const char *keyPattern)
{
    if (h == nullptr) {
        errno = ZPX_ERR_API_INVALID_HANDLE;
        return nullptr;
    }
    ZPX_MSG_ZPXREGD_PATTERN in{};
    ZPX_MSG_SVR_DESC_Q out{};
    in.zpxCore = h->core;
    in.namePattern = const_cast<char *>(namePattern);
    in.typePattern = const_cast<char *>(typePattern);
    in.keyPattern = const_cast<char *>(keyPattern);
    ZPX_SVR_DESC *head = nullptr;
    if (registryCall(h, ZPX_INFO_Q_GET, &in, &out) == 0 && out.svrDesc.dornName != nullptr) {
        head = static_cast<ZPX_SVR_DESC *>(malloc(sizeof *head));
        if (head) {
            *head = out.svrDesc;   // take the decoded strings and chain over
            memset(&out.svrDesc, 0, sizeof out.svrDesc);
            track(h, head, svrDescListFree);
        } else {
            setErr(h, ZPX_ERR_API_MEMALLOC);
        }
    } else if (h->err == 0) {
        setErr(h, ZPX_ERR_REGISTRY_NAME_NOT_FOUND);
    }
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_ZPX_MSG_SVR_DESC_Q), reinterpret_cast<char *>(&out));
    return head;
}

int zpxProbe(const char *key)
{
    HEXCHANGE ex = key ? zpxExchangeCreate(key, nullptr) : registryExchange();
    if (ex == nullptr)
        return 0;
    uint32_t ms = kProbeTimeoutMs;
    zpxExchangeControl(ex, ZPX_EXCHANGE_TIMEOUT_SET, &ms);
    int rc = zpxExchangeRaw(ex, 0, nullptr, nullptr, nullptr, nullptr);
    zpxExchangeDelete(ex);
    return rc == 0 ? 1 : 0;
}

}  // extern "C"
