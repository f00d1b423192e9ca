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

// The end of a call is the only answer a tool gets to its call: a flood of
// other events (any tool's ZPX_EVENT_ADD, a target raising lines) must
// never push it out. Call ends and the other events wait apart, each in
// arrival order (their sequence numbers merge the two when taken), so a
// full queue drops its oldest other event at once however many call ends
// wait before it. An event arriving at a queue that holds nothing but call
// ends is itself dropped; only a tool that leaves its call ends unread
// until they alone fill its queue loses the oldest of them. A line counts
// as a call end only when the server made it from the agent's event: a
// tool adding lines that look like one gets no such protection.
struct Waiting {
    uint64_t seq;
    QueuedEvent ev;
};

struct ToolState {
    TS_TOOL *tool = nullptr;
    std::vector<std::unique_ptr<Pattern>> patterns;
    std::deque<Waiting> calls, others;
    uint64_t nextSeq = 0;
    size_t queuedBytes = 0;
    // Events dropped from this queue, and how many of them the tool has
    // been told of: the next line it takes says so (TS_EVT_LOST_LINE).
    uint64_t lost = 0, told = 0;
    int sock = -1;
    // The record being written to the socket and how much of it went: the
    // socket is never waited on, so a tool that stops reading it holds up
    // nobody; its lines wait in its queue meanwhile. The event stays
    // shared (and counted) rather than copied.
    QueuedEvent sending;
    std::string sendingHead;   // what goes before the event's data
    size_t sent = 0;
    bool busy() const { return sending.body != nullptr; }
    size_t size() const { return calls.size() + others.size(); }
    // The deque whose head came first, nullptr when both are empty.
    std::deque<Waiting> *head() {
        if (calls.empty())
            return others.empty() ? nullptr : &others;
        return others.empty() || calls.front().seq < others.front().seq ? &calls : &others;
    }
};

// A tool that never reads its events must not make the server grow
// without bound: beyond these the oldest lines go (call ends last, see
// above).  An event is stored once whatever the number of tools it waits
// for; a queue counts the whole of every event it holds, and all events
// together are held to EVENTS_BYTES_MAX (the oldest go first, from every
// queue).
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

// Writes what the socket takes now of a record, its head and then the
// event's data, counting it in `sent`; false when the peer is gone.
bool sendSome(int fd, const std::string &head, const std::vector<uint8_t> &data, size_t &sent) {
    size_t total = head.size() + data.size();
    while (sent < total) {
        const char *p = sent < head.size() ? head.data() + sent
                                           : (const char *)data.data() + (sent - head.size());
        size_t n = sent < head.size() ? head.size() - sent : total - sent;
        ssize_t k = send(fd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (k < 0 && errno == EINTR)
            continue;
        if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        if (k <= 0)
            return false;
        sent += (size_t)k;
    }
    return true;
}

// What goes out on a notification socket for one event: the line and
// "\n"; an event with additional data is announced by a first byte of 1
// and the data's length, "\001<length> <line>\n", and its bytes follow.
// A line that itself begins with that byte has it shown as '?'. This is
// the part before the data.
std::string recordHead(const QueuedEvent &e) {
    std::string out;
    if (!e.data().empty())
        out = "\001" + std::to_string(e.data().size()) + " ";
    size_t at = out.size();
    out += e.line();
    if (out.size() > at && out[at] == '\001')
        out[at] = '?';
    out += '\n';
    return out;
}

// Drops the oldest waiting event of the tool's other events or, with
// calls set and no other event left, of its call ends; false when there
// was none to drop.
bool dropOldest(ToolState &t, bool calls) {
    std::deque<Waiting> *from = !t.others.empty() ? &t.others : calls && !t.calls.empty() ? &t.calls : nullptr;
    if (from == nullptr)
        return false;
    t.queuedBytes -= sizeOf(from->front().ev);
    from->pop_front();
    t.lost++;
    return true;
}

void enqueue(ToolState &t, const std::shared_ptr<const EventBody> &body, bool callEnd) {
    QueuedEvent q;
    q.body = body;
    size_t w = sizeOf(q);
    while (t.size() > 0 && (t.size() + 1 > TS_EVT_QUEUE_MAX || t.queuedBytes + w > QUEUE_BYTES_MAX))
        if (!dropOldest(t, callEnd)) {
            t.lost++;     // only call ends wait: the newcomer goes
            return;
        }
    if (w > QUEUE_BYTES_MAX) {
        t.lost++;
        return;
    }
    t.queuedBytes += w;
    (callEnd ? t.calls : t.others).push_back({t.nextSeq++, std::move(q)});
}

// The tool's next line: the notice of events it lost, when it has not yet
// been told, comes before any waiting event. False when nothing waits.
bool takeNext(ToolState &t, QueuedEvent &out) {
    if (t.lost > t.told) {
        std::string line = TS_EVT_LOST_LINE " " + std::to_string(t.lost);
        out.body = std::make_shared<const EventBody>(std::move(line), std::vector<uint8_t>());
        t.told = t.lost;
        return true;
    }
    std::deque<Waiting> *from = t.head();
    if (from == nullptr)
        return false;
    out = std::move(from->front().ev);
    from->pop_front();
    t.queuedBytes -= sizeOf(out);
    return true;
}

// Writes the tool's waiting lines to its notification socket, in order,
// as far as the socket takes them without waiting (toolMutex held). A
// socket that fails is closed and the tool falls back to its queue; the
// record it was cut in is lost, and told.
void pump(ToolState &t) {
    while (t.sock >= 0) {
        if (!t.busy()) {
            if (!takeNext(t, t.sending))
                return;
            t.sendingHead = recordHead(t.sending);
            t.sent = 0;
        }
        if (!sendSome(t.sock, t.sendingHead, t.sending.data(), t.sent)) {
            close(t.sock);
            t.sock = -1;
            t.sending = QueuedEvent{};
            t.lost++;
            return;
        }
        if (t.sent < t.sendingHead.size() + t.sending.data().size())
            return;   // full for now: the rest goes on the next event or poll
        t.sending = QueuedEvent{};
    }
}

void deliver(ToolState &t, const std::shared_ptr<const EventBody> &body, bool callEnd) {
    enqueue(t, body, callEnd);
    pump(t);
}

// Drops the oldest waiting events, a queue at a time, until all events
// held fit their limit (toolMutex held): other events from every queue
// first, call ends only when no other event is left anywhere.
void trimAll() {
    for (bool calls : {false, true})
        while (liveBytes > EVENTS_BYTES_MAX) {
            bool dropped = false;
            for (auto &kv : tools)
                dropped = dropOldest(kv.second, calls) || dropped;
            if (!dropped)
                break;
        }
}

int putAll(const char *line, uint32_t skip, uint32_t len, const void *data, bool callEnd) {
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
            deliver(kv.second, body, callEnd);
        }
    trimAll();
    return 0;
}

} // namespace

int callEndPutAll(const char *line) { return putAll(line, 0, 0, nullptr, true); }

void toolSocketsPump() {
    std::lock_guard<std::mutex> g(toolMutex);
    for (auto &kv : tools)
        pump(kv.second);
}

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
    QueuedEvent e;
    while (out.size() < max && takeNext(it->second, e))
        out.push_back(std::move(e));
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
    return putAll(line, 0, len, data, false);
}

int tsEvtPutAllButMe(const char *line, uint32_t toolId, uint32_t len, const void *data) {
    return putAll(line, toolId, len, data, false);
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
    ToolState &t = it->second;
    if (t.sock != sock) {
        if (t.sock >= 0)
            close(t.sock);
        // a new socket starts at a record's beginning: one cut short is lost
        if (t.busy()) {
            t.sending = QueuedEvent{};
            t.lost++;
        }
    }
    t.sock = sock < 0 ? -1 : sock;
    // Lines already waiting go out first, in order.
    pump(t);
    return 0;
}

} // extern "C"
