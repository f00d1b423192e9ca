// Client handles: attach and detach, what a handle keeps, errors and the
// results the library hands out.
#include "zpxInternal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

namespace zpxi {

void setErr(HZPX h, uint32_t code)
{
    if (h)
        h->err = code;
    errno = int(code);
}

void track(HZPX h, void *p, void (*release)(void *)) { h->results.push_back({p, release}); }

}  // namespace zpxi

using namespace zpxi;

namespace {

std::mutex handlersLock;
std::vector<std::pair<ZPX_ERR_HANDLER, void *>> errHandlers;

}  // namespace

extern "C" {

/* ---- handles ---- */

int zpxInitialize(HZPX *pHandle)
{
    if (pHandle == nullptr) {
        errno = ZPX_ERR_API_INVALID_ARG;
        return -1;
    }
    auto *h = new (std::nothrow) zpx_handle;
    if (h == nullptr) {
        errno = ZPX_ERR_API_MEMALLOC;
        return -1;
    }
    h->core.protVersion = ZPX_PROT_VERSION;
    *pHandle = h;
    return 0;
}

int zpxTerminate(HZPX h)
{
    if (h == nullptr) {
        errno = ZPX_ERR_API_INVALID_HANDLE;
        return -1;
    }
    if (h->attached)
        zpxToolDetach(h);
    zpxExchangeDelete(h->ex);
    for (auto &r : h->results)
        r.release(r.ptr);
    delete h;
    return 0;
}

int zpxToolAttachByKey(HZPX h, const char *key, const char *serverName, const char *toolName)
{
    if (h == nullptr || key == nullptr) {
        setErr(h, h ? ZPX_ERR_API_INVALID_ARG : ZPX_ERR_API_INVALID_HANDLE);
        return -1;
    }
    if (h->attached)
        zpxToolDetach(h);
    uint32_t err = 0;
    HEXCHANGE ex = zpxExchangeCreate(key, &err);
    if (ex == nullptr) {
        setErr(h, err);
        return -1;
    }
    ZPX_MSG_TOOL_DESC in{};
    ZPX_MSG_TOOL_DESC out{};
    in.zpxCore = h->core;
    in.toolDesc.toolName = const_cast<char *>(toolName ? toolName : "");
    struct passwd *pw = getpwuid(getuid());
    in.toolDesc.userName = const_cast<char *>(pw ? pw->pw_name : "unknown");
    if (zpxExchange(ex, ZPX_TOOL_ATTACH, &in, &out) != 0) {
        setErr(h, zpxExchangeErrGet(ex));
        zpxExchangeFree(ex, ZPX_TOOL_ATTACH, &out);
        zpxExchangeDelete(ex);
        return -1;
    }
    h->toolId = out.toolDesc.id;
    zpxExchangeFree(ex, ZPX_TOOL_ATTACH, &out);
    h->ex = ex;
    h->key = key;
    h->serverName = serverName ? serverName : "";
    h->toolName = toolName ? toolName : "";
    h->core.objId = h->toolId;
    h->core.errCode = 0;
    h->attached = true;
    h->err = 0;
    return 0;
}

int zpxToolAttach(HZPX h, const char *serverName, const char *toolName)
{
    if (h == nullptr || serverName == nullptr) {
        setErr(h, h ? ZPX_ERR_API_INVALID_ARG : ZPX_ERR_API_INVALID_HANDLE);
        return -1;
    }
    ZPX_SVR_DESC *d = zpxInfoGet(h, serverName);
    if (d == nullptr && h->err == ZPX_ERR_REGISTRY_NAME_NOT_FOUND) {
        // Not a whole name: the beginning of one ("sim" for "sim@host"),
        // when it names a single server.
        std::string re = "^";
        for (const char *p = serverName; *p; p++) {
            if (strchr("\\^$.|?*+()[]{}", *p))
                re += '\\';
            re += *p;
        }
        d = zpxInfoQ(h, re.c_str(), nullptr, nullptr);
        if (d != nullptr && d->next != nullptr) {
            // "sim" with "sim@host" and "sim2@host" both there: the server
            // whose name is the one given before its host is meant, or
            // the shorter name could never be reached by itself.
            std::string whole = std::string(serverName) + "@";
            const ZPX_SVR_DESC *named = nullptr;
            int count = 0;
            for (const ZPX_SVR_DESC *e = d; e != nullptr; e = e->next)
                if (e->dornName != nullptr && strncmp(e->dornName, whole.c_str(), whole.size()) == 0 &&
                    strchr(e->dornName + whole.size(), '@') == nullptr) {
                    named = e;
                    count++;
                }
            if (count != 1) {
                zpxResultFree(h, d);
                setErr(h, ZPX_ERR_API_AMBIGUOUS_SERVER_NAME);
                return -1;
            }
            std::string key = named->dornKey, name = named->dornName;
            zpxResultFree(h, d);
            return zpxToolAttachByKey(h, key.c_str(), name.c_str(), toolName);
        }
        if (d == nullptr && h->err == ZPX_ERR_REGISTRY_NAME_NOT_FOUND)
            setErr(h, ZPX_ERR_API_SERVER_NOT_FOUND);
    }
    if (d == nullptr) {
        if (h->err == ZPX_ERR_REGISTRY_NAME_NOT_FOUND)
            setErr(h, ZPX_ERR_API_SERVER_NOT_FOUND);
        return -1;
    }
    std::string key = d->dornKey, name = d->dornName;
    zpxResultFree(h, d);
    return zpxToolAttachByKey(h, key.c_str(), name.c_str(), toolName);
}

int zpxToolDetach(HZPX h)
{
    if (h == nullptr) {
        errno = ZPX_ERR_API_INVALID_HANDLE;
        return -1;
    }
    if (!h->attached) {
        setErr(h, ZPX_ERR_API_NOT_CONNECTED);
        return -1;
    }
    notifyClose(h);
    ZPX_MSG_TOOL_ID in{};
    ZPX_MSG_RESULT out{};
    in.zpxCore = h->core;
    int rc = zpxExchange(h->ex, ZPX_TOOL_DETACH, &in, &out);
    if (rc != 0)
        setErr(h, zpxExchangeErrGet(h->ex));
    zpxExchangeFree(h->ex, ZPX_TOOL_DETACH, &out);
    zpxExchangeDelete(h->ex);
    h->ex = nullptr;
    h->attached = false;
    h->toolId = 0;
    h->core.objId = 0;
    return rc;
}

const char *zpxTargetNameGet(HZPX h) { return h && h->attached ? h->serverName.c_str() : nullptr; }
const char *zpxToolNameGet(HZPX h) { return h && h->attached ? h->toolName.c_str() : nullptr; }
uint32_t zpxToolIdGet(HZPX h) { return h ? h->toolId : 0; }
const char *zpxServerKeyGet(HZPX h) { return h && h->attached ? h->key.c_str() : nullptr; }
const ZPX_CORE *zpxMsgCoreGet(HZPX h) { return h ? &h->core : nullptr; }
HEXCHANGE zpxExchangeHandleGet(HZPX h) { return h ? h->ex : nullptr; }

/* ---- errors ---- */

uint32_t zpxErrGet(HZPX h) { return h ? h->err : ZPX_ERR_API_INVALID_HANDLE; }

const char *zpxErrCodeMsg(uint32_t code)
{
    static thread_local char buf[160];
    if (const char *name = zpxErrName(code))
        return name;
    if (code != 0 && code <= 999) {
        snprintf(buf, sizeof buf, "%s", strerror(int(code)));
        return buf;
    }
    snprintf(buf, sizeof buf, "ZPX Error %#x", code);
    return buf;
}

const char *zpxErrMsgGet(HZPX h) { return zpxErrCodeMsg(zpxErrGet(h)); }

int zpxErrIsServers(uint32_t code) { return code > ZPX_ERR_BASE && code < uint32_t(ZPX_ERR_API); }

const char *zpxErrTextGet(HZPX h)
{
    if (h == nullptr || !h->attached || h->ex == nullptr)
        return "";
    ZPX_MSG_TOOL_ID in{};
    ZPX_MSG_RESULT out{};
    in.zpxCore = h->core;
    h->errText.clear();
    if (zpxExchange(h->ex, ZPX_ERR_TEXT_GET, &in, &out) == 0 && out.val.valueType == V_PCHAR &&
        out.val.value.v_pchar != nullptr)
        h->errText = out.val.value.v_pchar;
    zpxExchangeFree(h->ex, ZPX_ERR_TEXT_GET, &out);
    return h->errText.c_str();
}

int zpxErrDispatch(HZPX h, uint32_t code)
{
    setErr(h, code);
    std::vector<std::pair<ZPX_ERR_HANDLER, void *>> copy;
    {
        std::lock_guard<std::mutex> g(handlersLock);
        copy = errHandlers;
    }
    for (auto &e : copy)
        e.first(h, code, e.second);
    return 0;
}

int zpxErrHandlerAdd(ZPX_ERR_HANDLER handler, void *arg)
{
    if (handler == nullptr)
        return -1;
    std::lock_guard<std::mutex> g(handlersLock);
    errHandlers.emplace_back(handler, arg);
    return 0;
}

int zpxErrHandlerRemove(ZPX_ERR_HANDLER handler, void *arg)
{
    std::lock_guard<std::mutex> g(handlersLock);
    for (auto it = errHandlers.begin(); it != errHandlers.end(); ++it)
        if (it->first == handler && it->second == arg) {
            errHandlers.erase(it);
            return 0;
        }
    errno = ZPX_ERR_API_HANDLER_NOT_FOUND;
    return -1;
}

int zpxResultFree(HZPX h, void *result)
{
    if (h == nullptr) {
        errno = ZPX_ERR_API_INVALID_HANDLE;
        return -1;
    }
    for (auto it = h->results.begin(); it != h->results.end(); ++it)
        if (it->ptr == result) {
            it->release(it->ptr);
            h->results.erase(it);
            return 0;
        }
    setErr(h, ZPX_ERR_API_INVALID_ARG);
    return -1;
}

}  // extern "C"
