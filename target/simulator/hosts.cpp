// The hosts attached to the agent and their event queues. A board's agent
// serves several hosts at once (a debugger, a shell, trace tools, each
// through a target server of its own), so every host gets its own queue:
// an event that answers a host's own act (the end of a call it started, a
// hit of an event point it set, a step it asked for, the I/O of a task it
// created) goes to that host alone; an event no host caused (an
// exception, a line the target raises) goes to every host. Two servers on
// one agent thus never take each other's events.
//
// A host is known by its transport and address: every request of a target
// server comes from the one socket of its client. Any peer may send, so
// the table and every queue are bounded: a host that never asks for its
// events loses its oldest ones (and is told so; the ends of its calls are
// the last to go), and a full table makes room by dropping a host that
// has been silent for long (until one has, a newcomer is served but gets
// no events of its own).
#include <chrono>

#include "sim.h"

namespace sim {

namespace {

const size_t MAX_HOSTS = 32;
const auto SILENT_GONE = std::chrono::seconds(30);   // a host that may give its place
const size_t MAX_EVENTS = 1024;              // per queue
const size_t MAX_EVENT_BYTES = 1u << 20;     // per queue, the events' text and data

// The end of a call is the only answer its host gets to the call: a flood
// of other events (a target raising lines, any peer's "event" commands)
// must never push it out. Call ends and the other events wait apart, each
// in arrival order (their sequence numbers merge the two when taken), so
// that a full queue drops the oldest other event at once, however many
// call ends wait before it. An event arriving at a queue that holds
// nothing but call ends is the one dropped; only a host that leaves its
// own call ends unread until they alone fill its queue loses the oldest of
// them.
struct Item {
    uint64_t seq;
    Event e;
};

struct Queue {
    std::deque<Item> calls, others;
    uint64_t nextSeq = uint64_t(1) << 62;   // room below for events put back
    size_t bytes = 0;
    uint64_t lost = 0, told = 0;
    size_t size() const { return calls.size() + others.size(); }
    // The deque whose head came first, nullptr when both are empty.
    std::deque<Item> *head()
    {
        if (calls.empty())
            return others.empty() ? nullptr : &others;
        return others.empty() || calls.front().seq < others.front().seq ? &calls : &others;
    }
};

struct Host {
    uint32_t id;
    Transport transport;
    std::string peer;
    uint32_t sessionId = 0;
    int pool = -1;            // the host pool it holds, -1 none yet
    bool noPoolTold = false;
    std::chrono::steady_clock::time_point lastSeen;
    Queue queue;
};

std::map<uint32_t, Host> hosts;
uint32_t nextHostId = 1;
uint32_t current = 0;      // the host whose request is being served
bool tableFullTold = false;
// Events raised while no host is known, taken over by the first one (a
// target that raises events before anybody attached loses none of them).
Queue unclaimed;

size_t weight(const Event &e) { return sizeof(Event) + e.text.size() + e.data.size(); }

// Whether one more event of `w` bytes leaves no room in q (one place is
// kept for the notice of lost events).
bool full(const Queue &q, size_t w)
{
    return q.size() + 2 > MAX_EVENTS || q.bytes + w > MAX_EVENT_BYTES;
}

bool isCallEnd(const Event &e) { return e.type == ZDB_EVT_CALL_RET; }

void push(Queue &q, Event e)
{
    size_t w = weight(e);
    while (q.size() > 0 && full(q, w)) {
        std::deque<Item> *from = &q.others;
        if (from->empty()) {
            if (!isCallEnd(e)) {
                q.lost++;
                return;
            }
            from = &q.calls;
        }
        q.bytes -= weight(from->front().e);
        from->pop_front();
        q.lost++;
    }
    q.bytes += w;
    (isCallEnd(e) ? q.calls : q.others).push_back({q.nextSeq++, std::move(e)});
}

// A host that lost events learns it from the next one it takes, which
// cannot itself be lost: USER "EVENTS_LOST n", n the count so far.
bool untold(const Queue &q) { return q.lost > q.told; }

Host *find(uint32_t id)
{
    auto it = hosts.find(id);
    return it == hosts.end() ? nullptr : &it->second;
}

void drop(uint32_t id, const char *why)
{
    Host *h = find(id);
    if (h == nullptr)
        return;
    logf("host %s dropped (%s)", h->peer.c_str(), why);
    hosts.erase(id);
    if (current == id)
        current = 0;
    machineHostGone(id);
}

}  // namespace

uint32_t hostBegin(Transport t, const std::string &peer)
{
    auto now = std::chrono::steady_clock::now();
    for (auto &[id, h] : hosts)
        if (h.transport == t && h.peer == peer) {
            h.lastSeen = now;
            current = id;
            return id;
        }
    if (hosts.size() >= MAX_HOSTS) {
        uint32_t oldest = hosts.begin()->first;
        for (auto &[id, h] : hosts)
            if (h.lastSeen < hosts[oldest].lastSeen)
                oldest = id;
        // A live target server asks for its events every fraction of a
        // second: a burst of new peers must not push it out (and its
        // event points with it). Only a host long silent makes room.
        if (now - hosts[oldest].lastSeen < SILENT_GONE) {
            if (!tableFullTold)
                logf("host table full: %s served without events of its own", peer.c_str());
            tableFullTold = true;
            current = 0;
            return 0;
        }
        drop(oldest, "room for a new host");
    }
    tableFullTold = false;
    uint32_t id = nextHostId++;
    Host &h = hosts.emplace(id, Host{id, t, peer, 0, -1, false, now, {}}).first->second;
    if (unclaimed.size() > 0) {
        h.queue = std::move(unclaimed);
        unclaimed = Queue{};
    }
    current = id;
    return id;
}

void hostEnd() { current = 0; }

uint32_t currentHost() { return current; }

void hostConnect(uint32_t sessionId)
{
    Host *h = find(current);
    if (h == nullptr)
        return;
    if (h->sessionId != 0 && h->sessionId != sessionId) {
        // Another session from the same address: what the old one left
        // behind is nobody's now.
        machineHostGone(h->id);
        h->queue = Queue{};
    }
    h->sessionId = sessionId;
}

void hostDisconnect() { drop(current, "disconnected"); }

// A host holds its pool from the first time it asks for the target
// information until it goes (disconnects, or is dropped); the next host
// takes the lowest pool nobody holds. When all are held, a host silent
// for long gives its pool up as it would give its place in the table.
void hostPool(uint32_t &base, uint32_t &size)
{
    base = hostPoolBase();
    size = 0;
    Host *h = find(current);
    if (h == nullptr)
        return;
    auto held = [&](int k) {
        for (auto &[id, o] : hosts)
            if (id != h->id && o.pool == k)
                return o.id;
        return 0u;
    };
    if (h->pool < 0) {
        auto now = std::chrono::steady_clock::now();
        for (int k = 0; k < (int)hostPoolCount() && h->pool < 0; k++) {
            uint32_t holder = held(k);
            if (holder != 0 && now - find(holder)->lastSeen >= SILENT_GONE)
                drop(holder, "its host pool wanted");
            if (held(k) == 0)
                h->pool = k;
        }
        if (h->pool < 0) {
            if (!h->noPoolTold)
                logf("host %s: all %u host pools are held, none for it", h->peer.c_str(), hostPoolCount());
            h->noPoolTold = true;
            return;
        }
        logf("host %s holds host pool %d at %#x (%#x bytes)", h->peer.c_str(), h->pool,
             hostPoolBase() - (uint32_t)h->pool * hostPoolSize(), hostPoolSize());
    }
    base = hostPoolBase() - (uint32_t)h->pool * hostPoolSize();
    size = hostPoolSize();
}

// One line per pool the board has room for, in address order from the
// top of RAM: who holds it, or that it is free. Several servers share the
// board, so the map must show every pool handed out, not only the first.
std::string hostPoolsDescribe()
{
    std::string s;
    char line[200];
    for (int k = 0; k < (int)hostPoolCount(); k++) {
        const Host *holder = nullptr;
        for (auto &[id, o] : hosts)
            if (o.pool == k)
                holder = &o;
        snprintf(line, sizeof line, "pool    %#010x %#010x %s%s\n",
                 hostPoolBase() - (uint32_t)k * hostPoolSize(), hostPoolSize(),
                 holder ? "held by " : "free", holder ? holder->peer.c_str() : "");
        s += line;
    }
    return s;
}

void eventPost(Event e)
{
    if (e.host != HOST_ALL) {
        if (Host *h = find(e.host)) {
            push(h->queue, std::move(e));
            return;
        }
        // Its host is gone: whoever is left may still want to know.
    }
    if (hosts.empty()) {
        push(unclaimed, std::move(e));
        return;
    }
    auto last = std::prev(hosts.end());
    for (auto it = hosts.begin(); it != last; ++it)
        push(it->second.queue, e);
    push(last->second.queue, std::move(e));
}

size_t eventCount()
{
    Host *h = find(current);
    return h ? h->queue.size() + untold(h->queue) : 0;
}

bool eventTake(Event &e)
{
    Host *h = find(current);
    if (h == nullptr)
        return false;
    Queue &q = h->queue;
    if (untold(q)) {
        e = Event{};
        e.type = ZDB_EVT_USER;
        e.text = "EVENTS_LOST " + std::to_string(q.lost);
        q.told = q.lost;
        return true;
    }
    std::deque<Item> *from = q.head();
    if (from == nullptr)
        return false;
    e = std::move(from->front().e);
    from->pop_front();
    q.bytes -= weight(e);
    return true;
}

void eventUntake(Event e)
{
    Host *h = find(current);
    if (h == nullptr)
        return;
    Queue &q = h->queue;
    std::deque<Item> *first = q.head();
    uint64_t seq = first ? first->front().seq - 1 : q.nextSeq - 1;
    q.bytes += weight(e);
    (isCallEnd(e) ? q.calls : q.others).push_front({seq, std::move(e)});
}

void eventsClear()
{
    for (auto &[id, h] : hosts)
        h.queue = Queue{};
    unclaimed = Queue{};
}

}  // namespace sim
