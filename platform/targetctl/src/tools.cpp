// Attached tools, their event patterns and queues, and asynchronous
// notification sockets.
#include "internal.h"

#include <zpxapi.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <regex.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tgt {
namespace {

struct Pattern {
    std::string text;
    regex_t re;
    Pattern(const std::string &t) : text(t) {}
    ~Pattern() { regfree(&re); }
};

struct ToolState {
    TS_TOOL *tool = nullptr;
    std::vector<std::unique_ptr<Pattern>> patterns;
    std::deque<QueuedEvent> queue;
    size_t queuedBytes = 0;
    int sock = -1;
};

// A tool that never reads its events must not make the server grow
// without bound: beyond these the oldest lines go.  An event is stored
// once whatever the number of tools it waits for; a queue counts the
// whole of every event it holds, and all events together are held to
// EVENTS_BYTES_MAX (the oldest go first, from every queue).
const size_t QUEUE_BYTES_MAX = TS_EVT_QUEUE_BYTES_MAX;
const size_t EVENTS_BYTES_MAX = TS_EVT_ALL_BYTES_MAX;
std::atomic<size_t> liveBytes{0};

size_t sizeOf(const QueuedEvent &q) { return q.body->bytes(); }

std::mutex toolMutex;
std::map<uint32_t, ToolState> tools;
uint32_t nextToolId = 1;

bool wants(const ToolState &t, const char *line) {
    if (t.patterns.empty())
        return true;
    for (auto &p : t.patterns)
        if (regexec(&p->re, line, 0, nullptr, 0) == 0)
            return true;
    return false;
}

// Writes the whole buffer; false when the peer is gone.
bool sendAll(int fd, const char *p, size_t n) {
    while (n) {
        ssize_t k = send(fd, p, n, MSG_NOSIGNAL);
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0)
            return false;
        p += k, n -= (size_t)k;
    }
    return true;
}

// What goes out on a notification socket for one event: the line and
// "\n"; an event with additional data is announced by a first byte of 1
// and the data's length, "\001<length> <line>\n", and its bytes follow.
// A line that itself begins with that byte has it shown as '?'.
std::string socketRecord(const char *line, uint32_t len, const void *data) {
    std::string out;
    if (len && data)
        out = "\001" + std::to_string(len) + " ";
    size_t at = out.size();
    out += line;
    if (out.size() > at && out[at] == '\001')
        out[at] = '?';
    out += '\n';
    if (len && data)
        out.append((const char *)data, len);
    return out;
}

void deliver(ToolState &t, const std::shared_ptr<const EventBody> &body) {
    if (t.sock >= 0) {
        std::string out = socketRecord(body->line.c_str(), (uint32_t)body->data.size(),
                                       body->data.data());
        if (sendAll(t.sock, out.data(), out.size()))
            return;
        close(t.sock);      // the tool went away: fall back to its queue
        t.sock = -1;
    }
    QueuedEvent q;
    q.body = body;
    t.queuedBytes += sizeOf(q);
    t.queue.push_back(std::move(q));
    while (t.queue.size() > TS_EVT_QUEUE_MAX || t.queuedBytes > QUEUE_BYTES_MAX) {
        t.queuedBytes -= sizeOf(t.queue.front());
        t.queue.pop_front();
    }
}

// Drops the oldest waiting events, a queue at a time, until all events
// held fit their limit (toolMutex held).
void trimAll() {
    while (liveBytes > EVENTS_BYTES_MAX) {
        bool dropped = false;
        for (auto &kv : tools) {
            auto &q = kv.second.queue;
            if (q.empty())
                continue;
            kv.second.queuedBytes -= sizeOf(q.front());
            q.pop_front();
            dropped = true;
        }
        if (!dropped)
            return;
    }
}

int putAll(const char *line, uint32_t skip, uint32_t len, const void *data) {
    if (!line)
        return fail(TGT_ERR_EINVAL);
    // Lines are cut to the 300-byte buffer the tools read them into.
    char buf[TS_EVT_LINE_MAX];
    snprintf(buf, sizeof buf, "%s", line);
    std::lock_guard<std::mutex> g(toolMutex);
    std::shared_ptr<const EventBody> body;
    for (auto &kv : tools)
        if (kv.first != skip && wants(kv.second, buf)) {
            if (!body) {
                std::vector<uint8_t> bytes;
                if (len && data)
                    bytes.assign((const uint8_t *)data, (const uint8_t *)data + len);
                body = std::make_shared<const EventBody>(buf, std::move(bytes));
            }
            deliver(kv.second, body);
        }
    trimAll();
    return 0;
}

} // namespace

EventBody::EventBody(std::string l, std::vector<uint8_t> d) : line(std::move(l)), data(std::move(d)) {
    liveBytes += bytes();
}

EventBody::~EventBody() { liveBytes -= bytes(); }

// Takes up to max queued events of a tool; -1 for an unknown tool.
int toolEventsTake(uint32_t toolId, uint32_t max, std::vector<QueuedEvent> &out) {
    std::lock_guard<std::mutex> g(toolMutex);
    auto it = tools.find(toolId);
    if (it == tools.end())
        return fail(TGT_ERR_INVALID_CLIENT_ID);
    auto &q = it->second.queue;
    while (!q.empty() && out.size() < max) {
        it->second.queuedBytes -= sizeOf(q.front());
        out.push_back(std::move(q.front()));
        q.pop_front();
    }
    return 0;
}

std::vector<ToolCopy> toolsSnapshot() {
    std::lock_guard<std::mutex> g(toolMutex);
    std::vector<ToolCopy> v;
    for (auto &kv : tools) {
        const TS_TOOL *t = kv.second.tool;
        ToolCopy c;
        c.id = t->id;
        if ((c.hasName = t->toolName != nullptr))
            c.name = t->toolName;
        if ((c.hasArgv = t->toolArgv != nullptr))
            c.argv = t->toolArgv;
        if ((c.hasVersion = t->toolVersion != nullptr))
            c.version = t->toolVersion;
        if ((c.hasUser = t->userName != nullptr))
            c.user = t->userName;
        v.push_back(std::move(c));
    }
    return v;
}

} // namespace tgt

using namespace tgt;

extern "C" {

int tsEvtToolAdd(TS_TOOL *tool) {
    if (!tool)
        return fail(TGT_ERR_EINVAL);
    std::lock_guard<std::mutex> g(toolMutex);
    uint32_t id;
    do {
        id = nextToolId++;
        if (nextToolId == 0)
            nextToolId = 1;
    } while (id == TS_LAUNCHER_ID || id == 0 || tools.count(id));
    tool->id = id;
    tools[id].tool = tool;
    return 0;
}

TS_TOOL *tsEvtToolFind(uint32_t toolId) {
    std::lock_guard<std::mutex> g(toolMutex);
    auto it = tools.find(toolId);
    return it == tools.end() ? nullptr : it->second.tool;
}

int tsEvtToolRemove(uint32_t toolId) {
    std::lock_guard<std::mutex> g(toolMutex);
    auto it = tools.find(toolId);
    if (it == tools.end())
        return fail(TGT_ERR_INVALID_CLIENT_ID);
    if (it->second.sock >= 0)
        close(it->second.sock);
    tools.erase(it);
    return 0;
}

int tsEvtToolNumGet(void) {
    std::lock_guard<std::mutex> g(toolMutex);
    return (int)tools.size();
}

int tsEvtRegister(uint32_t toolId, const char *regex) {
    if (!regex)
        return fail(TGT_ERR_EINVAL);
    // a pattern comes from a tool: it is weighed before it is compiled
    if (zpxPatternCheck(regex) != 0)
        return fail(TGT_ERR_EINVAL);
    auto p = std::make_unique<Pattern>(regex);
    if (regcomp(&p->re, regex, REG_EXTENDED | REG_NOSUB) != 0) {
        // Keep the destructor from freeing a pattern that never compiled.
        regcomp(&p->re, "^$", REG_EXTENDED | REG_NOSUB);
        return fail(TGT_ERR_EINVAL);
    }
    std::lock_guard<std::mutex> g(toolMutex);
    auto it = tools.find(toolId);
    if (it == tools.end())
        return fail(TGT_ERR_INVALID_CLIENT_ID);
    it->second.patterns.push_back(std::move(p));
    return 0;
}

int tsEvtUnregisterForEvent(uint32_t toolId, const char *regex) {
    std::lock_guard<std::mutex> g(toolMutex);
    auto it = tools.find(toolId);
    if (it == tools.end())
        return fail(TGT_ERR_INVALID_CLIENT_ID);
    auto &v = it->second.patterns;
    for (auto p = v.begin(); p != v.end(); ++p)
        if (regex && (*p)->text == regex) {
            v.erase(p);
            break;
        }
    return 0;
}

int tsEvtGet(uint32_t toolId, char *line) {
    if (!line)
        return fail(TGT_ERR_EINVAL);
    std::vector<QueuedEvent> got;
    if (toolEventsTake(toolId, 1, got) != 0)
        return -1;
    snprintf(line, TS_EVT_LINE_MAX, "%s", got.empty() ? "" : got[0].line().c_str());
    return 0;
}

char *tsEvtIntFieldAdd(char *line, uint32_t n) {
    if (!line)
        return line;
    size_t l = strnlen(line, TS_EVT_LINE_MAX - 1);
    snprintf(line + l, TS_EVT_LINE_MAX - l, " 0x%x", n);
    return line;
}

char *tsEvtStrFieldAdd(char *line, const char *text) {
    if (!line)
        return line;
    size_t l = strnlen(line, TS_EVT_LINE_MAX - 1);
    snprintf(line + l, TS_EVT_LINE_MAX - l, " %s", text ? text : "");
    return line;
}

int tsEvtPutAll(const char *line, uint32_t len, const void *data) {
    return putAll(line, 0, len, data);
}

int tsEvtPutAllButMe(const char *line, uint32_t toolId, uint32_t len, const void *data) {
    return putAll(line, toolId, len, data);
}

int tsEvtAsyncSet(uint32_t toolId, int sock) {
    std::lock_guard<std::mutex> g(toolMutex);
    if (toolId == 0 && sock == -2) {
        for (auto &kv : tools)
            if (kv.second.sock >= 0) {
                close(kv.second.sock);
                kv.second.sock = -1;
            }
        return 0;
    }
    auto it = tools.find(toolId);
    if (it == tools.end()) {
        if (sock >= 0)
            close(sock);
        return fail(TGT_ERR_INVALID_CLIENT_ID);
    }
    if (it->second.sock >= 0 && it->second.sock != sock)
        close(it->second.sock);
    it->second.sock = sock < 0 ? -1 : sock;
    if (sock >= 0) {
        // A tool that stops reading its socket loses it rather than
        // holding up the delivery to every other tool.
        struct timeval tv = {2, 0};
        setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    }
    // Lines already waiting go out first, in order.
    if (it->second.sock >= 0) {
        auto &q = it->second.queue;
        while (!q.empty()) {
            const QueuedEvent &e = q.front();
            std::string out =
                socketRecord(e.line().c_str(), (uint32_t)e.data().size(), e.data().data());
            if (!sendAll(it->second.sock, out.data(), out.size())) {
                close(it->second.sock);
                it->second.sock = -1;
                break;
            }
            it->second.queuedBytes -= sizeOf(q.front());
            q.pop_front();
        }
    }
    return 0;
}

} // extern "C"
