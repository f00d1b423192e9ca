// Calls an interactive tool makes between keystrokes: target attach,
// memory cells, symbols, virtual I/O, and the target's events, pushed by
// the server on a notification socket of the tool's own or taken from the
// tool's queue on the server.
#include "zpxInternal.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

using namespace zpxi;

namespace {

// How long the server may take to connect back, and to send the rest of
// an event it has begun.
constexpr int kNotifyConnectMs = 5000;
constexpr int kNotifyRestMs = 2000;

// A record on the notification socket is the event line and "\n"; an
// event with additional data is announced by a first byte of 1 and its
// length: "\001<length> <line>\n" followed by exactly <length> bytes.
constexpr char kDataMark = '\001';
// No event carries more than the protocol allows in one buffer.
constexpr unsigned long kDataMax = ZPX_MAX_BUFFER;

void eventRelease(void *p)
{
    auto *e = static_cast<ZPX_EVENT_DESC *>(p);
    free(e->event);
    free(e->addlData);
    free(e);
}

ZPX_EVENT_DESC *eventMake(HZPX h, const std::string &line, const char *data, uint32_t len)
{
    auto *e = static_cast<ZPX_EVENT_DESC *>(calloc(1, sizeof(ZPX_EVENT_DESC)));
    if (e != nullptr) {
        e->event = strdup(line.c_str());
        if (len > 0 && data != nullptr) {
            e->addlData = static_cast<char *>(malloc(len));
            if (e->addlData != nullptr) {
                memcpy(e->addlData, data, len);
                e->addlDataLen = len;
            }
        }
    }
    if (e == nullptr || e->event == nullptr || (len > 0 && data != nullptr && !e->addlData)) {
        if (e != nullptr)
            eventRelease(e);
        setErr(h, ZPX_ERR_API_MEMALLOC);
        return nullptr;
    }
    track(h, e, eventRelease);
    h->err = 0;
    return e;
}

// Reads what the socket holds now (waiting up to ms for the first byte);
// false when the server closed it or it failed.
bool notifyFill(HZPX h, int ms)
{
    struct pollfd p = {h->notifySock, POLLIN, 0};
    int r = poll(&p, 1, ms);
    if (r <= 0)
        return r == 0 || errno == EINTR;
    char buf[4096];
    ssize_t k = recv(h->notifySock, buf, sizeof buf, MSG_DONTWAIT);
    if (k > 0) {
        h->notifyBuf.append(buf, static_cast<size_t>(k));
        return true;
    }
    return k < 0 && (errno == EAGAIN || errno == EINTR);
}

// One whole record from the buffer, waiting a little for the rest of one
// that has begun. 1 taken, 0 none yet, -1 the socket is gone or garbled.
int notifyTake(HZPX h, std::string *line, std::string *data)
{
    for (int tries = 0;; tries++) {
        std::string &b = h->notifyBuf;
        size_t nl = b.find('\n');
        if (nl != std::string::npos) {
            if (b[0] != kDataMark) {
                line->assign(b, 0, nl);
                b.erase(0, nl + 1);
                return 1;
            }
            char *end = nullptr;
            unsigned long len = strtoul(b.c_str() + 1, &end, 10);
            if (end == b.c_str() + 1 || *end != ' ' || len > kDataMax)
                return -1;
            size_t head = static_cast<size_t>(end - b.c_str()) + 1;
            if (b.size() >= nl + 1 + len) {
                line->assign(b, head, nl - head);
                data->assign(b, nl + 1, len);
                b.erase(0, nl + 1 + len);
                return 1;
            }
        }
        if (b.empty() && tries > 0)
            return 0;
        if (!notifyFill(h, b.empty() ? 0 : kNotifyRestMs))
            return -1;
        if (b.empty())
            return 0;
        if (tries > 64 && b.find('\n') == std::string::npos && b.size() > 4096)
            return -1;   // a line longer than any the server writes
    }
}

// One event of the tool's queue on the server, with its data: the list
// request, asked for one event (the single-event request carries the line
// only).
ZPX_EVENT_DESC *queuedEvent(HZPX h)
{
    ZPX_MSG_PARAM in{};
    ZPX_MSG_EVENT_LIST out{};
    in.param.valueType = V_UINT32;
    in.param.value.v_uint32 = 1;
    if (request(h, ZPX_EVENT_LIST_GET, &in, &out) != 0)
        return nullptr;
    ZPX_EVENT_DESC *e = nullptr;
    const ZPX_EVENT_NODE *n = out.pEventList;
    if (n != nullptr && n->event.event != nullptr)
        e = eventMake(h, n->event.event, n->event.addlData,
                      n->event.addlData ? n->event.addlDataLen : 0);
    else
        h->err = 0;
    zpxExchangeFree(h->ex, ZPX_EVENT_LIST_GET, &out);
    return e;
}

int commandSend(HZPX h, const std::string &text)
{
    ZPX_MSG_PARAM in{};
    ZPX_MSG_RESULT out{};
    in.param.valueType = V_PCHAR;
    in.param.value.v_pchar = const_cast<char *>(text.c_str());
    if (request(h, ZPX_COMMAND_SEND, &in, &out) != 0)
        return -1;
    zpxExchangeFree(h->ex, ZPX_COMMAND_SEND, &out);
    return 0;
}

}  // namespace

namespace zpxi {

void notifyClose(HZPX h)
{
    if (h != nullptr && h->notifySock >= 0) {
        close(h->notifySock);
        h->notifySock = -1;
        h->notifyBuf.clear();
    }
}

}  // namespace zpxi

extern "C" {

int zpxTargetAttach(HZPX h)
{
    ZPX_MSG_TOOL_ID in{};
    ZPX_MSG_RESULT out{};
    if (request(h, ZPX_TARGET_ATTACH, &in, &out) != 0)
        return -1;
    zpxExchangeFree(h->ex, ZPX_TARGET_ATTACH, &out);
    return 0;
}

int zpxMemRead(HZPX h, TGT_ADDR_T source, void *buffer, uint32_t numBytes)
{
    if (buffer == nullptr && numBytes > 0) {
        setErr(h, ZPX_ERR_API_INVALID_ARG);
        return -1;
    }
    ZPX_MSG_MEM_READ_DESC in{};
    MemReadInto out{};
    in.source = source;
    in.numBytes = numBytes;
    out.rec.source = static_cast<char *>(buffer);
    out.room = numBytes;
    if (requestWith(h, ZPX_MEM_READ, &in, reinterpret_cast<ZPX_XDR_RTN>(xdrMemReadInto), &out) != 0)
        return -1;
    if (out.rec.numBytes != numBytes) {
        setErr(h, ZPX_ERR_EXCHANGE);
        return -1;
    }
    return 0;
}

int zpxMemWrite(HZPX h, const void *buffer, TGT_ADDR_T destination, uint32_t numBytes)
{
    ZPX_MSG_MEM_COPY_DESC in{};
    ZPX_MSG_RESULT out{};
    in.source = static_cast<char *>(const_cast<void *>(buffer));
    in.destination = destination;
    in.numBytes = numBytes;
    if (request(h, ZPX_MEM_WRITE, &in, &out) != 0)
        return -1;
    zpxExchangeFree(h->ex, ZPX_MEM_WRITE, &out);
    return 0;
}

TGT_ADDR_T zpxMemAlloc(HZPX h, uint32_t numBytes)
{
    ZPX_MSG_PARAM in{};
    ZPX_MSG_RESULT out{};
    in.param.valueType = V_UINT32;
    in.param.value.v_uint32 = numBytes;
    if (request(h, ZPX_MEM_ALLOC, &in, &out) != 0)
        return 0;
    TGT_ADDR_T a = out.val.value.v_uint32;
    zpxExchangeFree(h->ex, ZPX_MEM_ALLOC, &out);
    if (a == 0)
        setErr(h, ZPX_ERR_API_MEMALLOC);
    return a;
}

ZPX_SYMBOL *zpxSymFindByValue(HZPX h, TGT_ADDR_T value)
{
    ZPX_MSG_SYMBOL_DESC in{};
    ZPX_MSG_SYMBOL_DESC out{};
    in.symbol.value = value;
    if (request(h, ZPX_SYM_FIND, &in, &out) != 0)
        return nullptr;
    auto *s = static_cast<ZPX_SYMBOL *>(calloc(1, sizeof(ZPX_SYMBOL)));
    if (s != nullptr) {
        *s = out.symbol;
        s->next = nullptr;
        s->name = strdup(out.symbol.name ? out.symbol.name : "");
        s->moduleName = nullptr;
    }
    zpxExchangeFree(h->ex, ZPX_SYM_FIND, &out);
    if (s == nullptr || s->name == nullptr) {
        free(s);
        setErr(h, ZPX_ERR_API_MEMALLOC);
        return nullptr;
    }
    track(h, s, [](void *p) {
        free(static_cast<ZPX_SYMBOL *>(p)->name);
        free(p);
    });
    return s;
}

int zpxSymAdd(HZPX h, const char *name, TGT_ADDR_T value, uint8_t type)
{
    if (name == nullptr || name[0] == '\0') {
        setErr(h, ZPX_ERR_API_INVALID_ARG);
        return -1;
    }
    ZPX_MSG_SYMBOL_DESC in{};
    ZPX_MSG_RESULT out{};
    in.symbol.name = const_cast<char *>(name);
    in.symbol.value = value;
    in.symbol.type = type;
    if (request(h, ZPX_SYM_ADD, &in, &out) != 0)
        return -1;
    zpxExchangeFree(h->ex, ZPX_SYM_ADD, &out);
    return 0;
}

int zpxVioWrite(HZPX h, uint32_t channel, const void *data, uint32_t numBytes)
{
    ZPX_MSG_VIO_COPY_DESC in{};
    ZPX_MSG_RESULT out{};
    in.channel = channel;
    in.maxBytes = numBytes;
    in.baseAddr = static_cast<char *>(const_cast<void *>(data));
    if (request(h, ZPX_VIO_WRITE, &in, &out) != 0)
        return -1;
    zpxExchangeFree(h->ex, ZPX_VIO_WRITE, &out);
    return 0;
}

int zpxAsyncNotifyEnable(HZPX h)
{
    if (h == nullptr) {
        errno = ZPX_ERR_API_INVALID_HANDLE;
        return -1;
    }
    if (h->notifySock >= 0)
        return 0;
    int ls = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t al = sizeof a;
    if (ls < 0 || bind(ls, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(ls, 1) != 0 ||
        getsockname(ls, reinterpret_cast<sockaddr *>(&a), &al) != 0) {
        if (ls >= 0)
            close(ls);
        setErr(h, ZPX_ERR_API_CANT_OPEN_SOCKET);
        return -1;
    }
    if (commandSend(h, "zpxAsyncNotifyEnable 127.0.0.1 " + std::to_string(ntohs(a.sin_port))) != 0) {
        close(ls);
        return -1;
    }
    struct pollfd p = {ls, POLLIN, 0};
    int s = poll(&p, 1, kNotifyConnectMs) == 1 ? accept4(ls, nullptr, nullptr, SOCK_CLOEXEC) : -1;
    close(ls);
    if (s < 0) {
        commandSend(h, "zpxAsyncNotifyDisable");
        setErr(h, ZPX_ERR_API_CANT_OPEN_SOCKET);
        return -1;
    }
    h->notifySock = s;
    h->notifyBuf.clear();
    return 0;
}

int zpxAsyncNotifyDisable(HZPX h)
{
    if (h == nullptr) {
        errno = ZPX_ERR_API_INVALID_HANDLE;
        return -1;
    }
    if (h->notifySock < 0)
        return 0;
    notifyClose(h);
    return commandSend(h, "zpxAsyncNotifyDisable");
}

ZPX_EVENT_DESC *zpxAsyncEventGet(HZPX h)
{
    if (h == nullptr) {
        errno = ZPX_ERR_API_INVALID_HANDLE;
        return nullptr;
    }
    if (h->notifySock >= 0) {
        std::string line, data;
        int r = notifyTake(h, &line, &data);
        if (r > 0)
            return eventMake(h, line, data.data(), static_cast<uint32_t>(data.size()));
        if (r == 0) {
            h->err = 0;
            return nullptr;
        }
        // The server closed the socket (or it broke): what it has not sent
        // waits in the tool's queue there.
        notifyClose(h);
    }
    return queuedEvent(h);
}

}  // extern "C"
