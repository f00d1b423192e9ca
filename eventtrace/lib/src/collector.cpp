// Cutting the raw event stream into records, loading the parser plug-in for
// the first record, and the event stack parsers use.
#include "jvcore.h"
#include "jvinternal.h"

#include <malloc.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sched.h>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <time.h>
#include <dorn.h>
#include <unistd.h>

CEventCollector::CEventCollector(const smart_ptr<EventStream> &stream, CEventBase *base, int logIndex, FILE *dump)
    : base_(base), logIndex_(logIndex), stream_(stream), dump_(dump)
{
}

// ---------------------------------------------------------------------------
// Parallel loads
//
// The parser follows the log on this thread as far as its state needs (who
// runs, the contexts' states, the held and stacked events' count and order,
// the time) without making or storing events, and ends a chunk at a switch
// now and then. Workers parse each chunk again from the state where it
// began, making its events; a storing thread appends them, and the chunk's
// strings, to the base in the chunks' order, so the base is the one a load
// on one thread makes, byte for byte. While the load runs the store is the
// storing thread's alone: the workers take each chunk's strings out of its
// bytes, and this thread reads a string of the chunk it parses in the read
// piece, one of an earlier chunk only after every chunk is stored.
// The read pieces stay until their chunks are stored; a chunk's bytes are
// whole records, the bytes after the last chunk's beginning go with the
// next read. At most MAX_IN_FLIGHT chunks a worker wait, so the load holds
// the same memory whatever the log's length; a stretch without a switch
// longer than CARRY_LIMIT bytes (or a record that long) ends the parallel
// parse, and the rest of the log is read one record at a time, as it then
// must be held whole.
struct CEventCollector::Bulk : JvStringSource {
    static constexpr unsigned DEFAULT_CHUNK = 16384;    // records, at least, between chunk ends
    // Chunks a worker, submitted and not stored: room for the threads' wake-ups
    // (each a few tenths of a millisecond on a busy machine) to overlap, and
    // for a worker that the system leaves waiting for a processor a few
    // milliseconds while it parses the chunk to be stored next (with every
    // processor busy, four a worker kept the loading thread waiting a fifth
    // of the load). At most MAX_IN_FLIGHT_BYTES of their bytes and events,
    // whatever they hold.
    static constexpr unsigned MAX_IN_FLIGHT = 12;
    static constexpr size_t MAX_IN_FLIGHT_BYTES = 16 << 20;
    // Chunks that wait before the loading thread wakes a worker when all
    // sleep: each wake-up costs it a system call (a few tens of
    // microseconds on a virtual machine), the workers, woken, wake one
    // another.
    static constexpr size_t WAKE_AFTER = 4;
    static constexpr size_t CARRY_LIMIT = 4 << 20;

    struct Piece {
        JvBytes data;    // a buffer, or a window of the file (not written)
        size_t capacity = 0, size = 0;    // capacity: what may be written, 0 for a window
        unsigned refs = 0;    // the chunks and the reading that use it (under m)
    };
    enum State { WAITING, PARSING, PARSED, STORING };
    struct Chunk {
        Piece *piece = nullptr;
        size_t begin = 0, end = 0;
        std::unique_ptr<CParserChunk> data;
        unsigned firstString = 0;
        bool endsInSwitch = false, last = false;
        std::unique_ptr<JvStaged> out;
        State state = WAITING;    // under m
        size_t bytes = 0;         // of its records and, once parsed, its events (under m)
        std::exception_ptr error;
        std::string expected;    // of the last chunk: the error its parse must meet, if any
    };

    CEventBase *base;
    CParser *parser;
    const EventStream *stream;    // whose windows the pieces may be
    const uint32_t *quick;
    const record_layout *layouts;
    bool swap;
    size_t maxInFlight;
    unsigned workerCount;
    std::vector<std::thread> workers;
    std::thread storer;
    std::mutex m;
    std::condition_variable work, parsed, stored;
    std::mutex storing;    // held while a chunk is stored
    std::deque<std::unique_ptr<Chunk>> chunks;    // submitted and not yet stored, in order
    size_t next = 0;                              // the first chunk no worker took
    bool stop = false;
    // Who sleeps on the conditions (under m). Waking a thread is a system
    // call that may hand the waker's processor to the woken one, so each
    // wakes only whom its change concerns: the loading thread a worker when
    // none is awake and WAKE_AFTER chunks wait, or it waits for them itself
    // (an awake worker takes the next chunk itself and wakes one more while
    // chunks wait), a worker the storing thread when it
    // parsed the chunk the storing waits for, the storing thread the
    // loading thread when the chunks it waits for are stored.
    unsigned sleepingWorkers = 0;
    bool storerWaits = false, loaderWaits = false;
    size_t loaderWaitsFor = 0;    // the chunks not stored it waits to see at most
    size_t inFlightBytes = 0;     // the bytes of the chunks not stored (under m)
    // The chunks not stored are at most n, with at most
    // MAX_IN_FLIGHT_BYTES between them (or one).
    bool settled(size_t n) const
    {
        return chunks.size() <= n && (inFlightBytes <= MAX_IN_FLIGHT_BYTES || chunks.size() <= 1);
    }
    std::exception_ptr failure;                   // what stopped the storing
    // Processor time of the workers and of the storing thread, in seconds.
    double parsingCpu = 0, storingCpu = 0;
    double startCpu = threadCpu();    // this thread's when the parallel parse began
    unsigned long chunksMade = 0;
    std::unique_ptr<CParserChunk> lastData;
    std::vector<std::unique_ptr<Piece>> pieces;
    std::vector<std::unique_ptr<JvStaged>> spareOut;
    // The storing thread's: chunks' events stored whose full pages the
    // store's write queue still borrows, with the count of the store's
    // filled writes after which it no longer does.
    std::deque<std::pair<unsigned long, std::unique_ptr<JvStaged>>> lent;

    // This thread's own.
    Piece *piece = nullptr;     // the piece being read
    size_t chunkBegin = 0;      // where the chunk being parsed begins in it
    size_t pos = 0;             // the next record to parse in it
    unsigned chunkString = 0;   // the handle of that chunk's first string
    unsigned nextString = 0;    // the handle the next string gets
    // Where the strings of that chunk lie (offset from its beginning and
    // length), as far as they were looked for, and where the looking stopped.
    std::vector<std::pair<uint32_t, uint32_t>> spans;
    size_t spannedTo = 0;
    const JvRun *running = nullptr;    // while the parser takes records
    bool parserFailed = false;  // the parser refused a record (the last chunk's parse must, too)

    Bulk(CEventBase *b, CParser *p, const EventStream *st, const uint32_t *q, const record_layout *l, bool s,
         unsigned nWorkers)
        : base(b), parser(p), stream(st), quick(q), layouts(l), swap(s), maxInFlight((size_t)MAX_IN_FLIGHT * nWorkers),
          workerCount(nWorkers)
    {
        try {
            for (unsigned i = 0; i < nWorkers; i++)
                workers.emplace_back([this] { workerRun(); });
            storer = std::thread([this] { storerRun(); });
        } catch (...) {
            end();
            throw;
        }
    }
    ~Bulk() { end(); }

    void end()
    {
        {
            std::lock_guard<std::mutex> l(m);
            stop = true;
        }
        work.notify_all();
        parsed.notify_all();
        for (std::thread &t : workers)
            t.join();
        const bool ran = !workers.empty();
        workers.clear();
        if (storer.joinable())
            storer.join();
        // The workers' tables (an entry for each context of the log) and
        // staged events were freed with their threads, into the threads'
        // own malloc arenas, which keep what they were given: a log of
        // 400,000 contexts left 90 MB resident after its load.
        if (ran)
            malloc_trim(0);
    }

    // Adds the thread's processor time to a total when the thread ends.
    struct Account {
        Bulk &b;
        double &to;
        ~Account() { b.cpuAdd(to); }
    };

    void workerRun()
    {
        Account account{*this, parsingCpu};
        for (;;) {
            Chunk *c;
            {
                std::unique_lock<std::mutex> l(m);
                while (!stop && next >= chunks.size()) {
                    sleepingWorkers++;
                    work.wait(l);
                    sleepingWorkers--;
                }
                if (stop)
                    return;
                c = chunks[next++].get();
                c->state = PARSING;
                const bool more = next < chunks.size() && sleepingWorkers > 0;
                l.unlock();
                if (more)
                    work.notify_one();
            }
            try {
                JvChunkInput in{c->piece->data.get() + c->begin, c->end - c->begin, quick, layouts, swap,
                                c->firstString, c->endsInSwitch};
                c->out->clear();
                parser->bulkParse(*c->data, in, *c->out);
            } catch (...) {
                c->error = std::current_exception();
            }
            bool wake;
            {
                std::lock_guard<std::mutex> l(m);
                c->state = PARSED;
                const size_t staged = c->out->bytes();
                c->bytes += staged;
                inFlightBytes += staged;
                wake = storerWaits && chunks.front().get() == c;
            }
            if (wake)
                parsed.notify_one();
        }
    }

    // Stores the chunks in their order as they are parsed, until stopped or
    // until one fails.
    void storerRun()
    {
        Account account{*this, storingCpu};
        DiskHeap &heap = base->store();
        // The full pages of the chunks' events go to the page writer, which
        // copies them into the pages it writes, instead of to the queue
        // here: the chunks' memory stays until the writer has copied it.
        heap.borrowSet(true);
        for (;;) {
            Chunk *c;
            {
                std::unique_lock<std::mutex> l(m);
                storerWaits = true;
                parsed.wait(l, [this] { return stop || (!failure && !chunks.empty() && chunks.front()->state == PARSED); });
                storerWaits = false;
                if (stop)
                    break;
                c = chunks.front().get();
                c->state = STORING;
            }
            try {
                std::lock_guard<std::mutex> g(storing);
                store(*c);
            } catch (...) {
                std::lock_guard<std::mutex> l(m);
                failure = std::current_exception();
            }
            const unsigned long filled = heap.writesFilled();
            bool wake;
            {
                std::lock_guard<std::mutex> l(m);
                while (!lent.empty() && lent.front().first <= filled) {
                    spareOut.push_back(std::move(lent.front().second));
                    lent.pop_front();
                }
                if (!failure) {
                    c->piece->refs--;
                    inFlightBytes -= c->bytes;
                    lent.emplace_back(heap.borrowed(), std::move(c->out));
                    if (c->last)
                        lastData = std::move(c->data);
                    chunks.pop_front();
                    next--;
                }
                wake = loaderWaits && (failure || settled(loaderWaitsFor));
            }
            if (wake)
                stored.notify_one();
        }
        // The store keeps nothing of the chunks' memory, which goes with
        // this object.
        try {
            std::lock_guard<std::mutex> g(storing);
            heap.borrowSet(false);
        } catch (...) {
            std::lock_guard<std::mutex> l(m);
            if (!failure)
                failure = std::current_exception();
        }
    }

    void store(Chunk &c)
    {
        if (c.error) {
            // Only the last chunk may fail, where this thread's parse did,
            // and with the same words: anything else is the load's fault.
            std::string got = errorText(c.error);
            if (!c.last || c.expected.empty() || got != c.expected)
                throw jv_error("the parallel load went astray: " + got +
                                   (c.expected.empty() ? "" : " (expected: " + c.expected + ")"),
                               JV_ERR_PARSE, 0);
        } else if (!c.expected.empty()) {
            throw jv_error("the parallel load went astray: a chunk's parse did not refuse its last record (" +
                               c.expected + ")",
                           JV_ERR_PARSE, 0);
        }
        // A chunk parsed from a window that read as zeros is not kept:
        // nor is any after it, the load fails.
        if (stream->windowsFaulted())
            throw jvWindowsFaultedError();
        const JvStaged &out = *c.out;
        out.warm();
        unsigned handle = c.firstString;
        size_t at = 0;
        for (uint32_t n : out.stringLengths()) {
            if (base->eventDataStore(out.strings().data() + at, n) != handle++)
                throw jv_error("the parallel load went astray: the strings lost their order", JV_ERR_PARSE, 0);
            at += n;
        }
        for (size_t i = 0; i < out.runs(); i++) {
            const JvStaged::Run &r = out.run(i);
            for (const JvStaged::Block *k = r.first; k; k = k->next)
                base->eventsAppend(r.context, k->bytes(), k->size, k->count, k->chain, k->markList(), k->marks);
        }
    }

    // A piece of at least need bytes that nothing uses.
    Piece *pieceFor(size_t need)
    {
        std::lock_guard<std::mutex> l(m);
        Piece *found = nullptr;
        for (auto &p : pieces)
            if (p->refs == 0 && (!found || (found->capacity < need && p->capacity > found->capacity)))
                found = p.get();
        if (!found) {
            pieces.push_back(std::make_unique<Piece>());
            found = pieces.back().get();
        }
        if (found->capacity < need) {
            found->data = JvBytes(new unsigned char[need]);
            found->capacity = need;
        }
        found->size = 0;
        found->refs = 1;
        return found;
    }

    // The piece read into next, holding the bytes of the chunk being parsed.
    void pieceNext(Piece *p)
    {
        std::lock_guard<std::mutex> l(m);
        piece->refs--;
        piece = p;
    }

    void rethrowFailure()
    {
        std::lock_guard<std::mutex> l(m);
        if (failure)
            std::rethrow_exception(failure);
    }

    // The chunk being parsed, ended at end, to the workers; the next one
    // begins at begin.
    void submit(size_t end, std::unique_ptr<CParserChunk> data, bool endsInSwitch, bool last,
                const std::string &expected = "")
    {
        auto c = std::make_unique<Chunk>();
        c->piece = piece;
        c->begin = chunkBegin;
        c->end = end;
        c->data = std::move(data);
        c->firstString = chunkString;
        c->endsInSwitch = endsInSwitch;
        c->last = last;
        c->expected = expected;
        bool wake;
        {
            std::unique_lock<std::mutex> l(m);
            piece->refs++;
            if (spareOut.empty()) {
                c->out = std::make_unique<JvStaged>();
            } else {
                c->out = std::move(spareOut.back());
                spareOut.pop_back();
            }
            c->bytes = c->end - c->begin;
            inFlightBytes += c->bytes;
            chunks.push_back(std::move(c));
            chunksMade++;
            // Every worker asleep: one is woken once WAKE_AFTER chunks
            // wait (it wakes the next itself), or for the last.
            wake = sleepingWorkers == workerCount && (last || chunks.size() - next >= WAKE_AFTER);
        }
        chunkString = nextString;
        spans.clear();
        spannedTo = 0;
        if (wake)
            work.notify_one();
    }

    // Waits until at most n chunks are not stored yet; throws what
    // stopped the storing.
    void settle(size_t n)
    {
        std::unique_lock<std::mutex> l(m);
        if (next < chunks.size() && sleepingWorkers == workerCount && !settled(n))
            work.notify_one();    // the chunks waited for may wait for a worker (submit)
        loaderWaits = true;
        loaderWaitsFor = n;
        stored.wait(l, [&] { return failure || settled(n); });
        loaderWaits = false;
        if (failure)
            std::rethrow_exception(failure);
    }

    const unsigned char *pending(unsigned handle, unsigned &length) override
    {
        if (handle >= chunkString && handle < nextString) {
            // The chunk's records read so far, walked (once) for their
            // strings' places.
            const unsigned char *bytes = piece->data.get() + chunkBegin;
            const size_t end = (running ? running->pos : pos) - chunkBegin;
            while (spans.size() <= handle - chunkString && spannedTo < end) {
                JvRecord r;
                const size_t n = jvRecordDecode(bytes + spannedTo, end - spannedTo, layouts[jvRecordId(bytes + spannedTo, swap)],
                                                swap, r, [&](const unsigned char *s, unsigned len) {
                                                    spans.emplace_back((uint32_t)(s - bytes), len);
                                                    return 0u;
                                                });
                if (!n)
                    break;
                spannedTo += n;
            }
            if (handle - chunkString < spans.size()) {
                const auto &span = spans[handle - chunkString];
                length = span.second;
                return bytes + span.first;
            }
        }
        // The store may be read once every chunk handed over is stored:
        // only this thread hands chunks over.
        settle(0);
        return nullptr;
    }

    static double threadCpu()
    {
        timespec t;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return t.tv_sec + t.tv_nsec / 1e9;
    }
    void cpuAdd(double &to)
    {
        const double t = threadCpu();
        std::lock_guard<std::mutex> l(m);
        to += t;
    }

    static std::string errorText(const std::exception_ptr &e)
    {
        try {
            std::rethrow_exception(e);
        } catch (const jv_error &j) {
            return j.message();
        } catch (const std::exception &x) {
            return x.what();
        } catch (...) {
            return "an unknown error";
        }
    }
};

CEventCollector::~CEventCollector()
{
    // The workers parse with the parser: they stop before it goes.
    if (bulk_)
        base_->stringSourceSet(nullptr);
    bulk_.reset();
}

unsigned CEventCollector::bulkWorkersWanted(unsigned long long fileSize)
{
    if (const char *e = getenv("ZORVAN_JV_THREADS")) {
        long n = atol(e);
        return n >= 2 ? (unsigned)std::min(n, 64L) : 0;
    }
    if (fileSize < (4ull << 20))
        return 0;
    unsigned n = std::min(processorsUsable(), 8u);
    return n >= 3 ? n : 0;
}

// The processors this process may run on (as a taskset or a container's
// cpuset leaves it), not the machine's: eight workers on four processors
// took turns with the loading and the storing thread, so the chunk the
// storing waited for was often on a worker the system had put aside. A
// 2,989 MiB log not in the cache loaded faster with four than with eight
// in seven alternate rounds of seven (medians 7.75 / 8.23 s) and with
// three in five (7.93 s); cached, with three or four in five of six.
unsigned CEventCollector::processorsUsable()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return (unsigned)CPU_COUNT(&set);
    return std::thread::hardware_concurrency();    // more than CPU_SETSIZE, or no such call
}

// At the stream's first record, before the parser has any: the rest of the
// read buffer becomes the first piece.
void CEventCollector::bulkStart()
{
    if (bulkWorkers_ < 2 || dump_ || !parser_->bulkBegin(bulkChunk_ ? bulkChunk_ : Bulk::DEFAULT_CHUNK))
        return;
    if (quick_.empty())
        quick_.assign(65536, 0);
    if (layouts_.empty())
        layouts_.assign(65536, record_layout{});
    try {
        bulk_ = std::make_unique<Bulk>(base_, parser_.get(), stream_.get(), quick_.data(), layouts_.data(), swap_,
                                       bulkWorkers_);
    } catch (const std::system_error &) {
        parser_->bulkEnd(nullptr);    // no threads to be had: the load stays on this one
        return;
    } catch (...) {
        parser_->bulkEnd(nullptr);
        throw;
    }
    Bulk &b = *bulk_;
    const size_t n = buffer_.size() - readPos_;
    b.piece = b.pieceFor(std::max<size_t>(n, 1));
    memcpy(b.piece->data.get(), buffer_.data() + readPos_, n);
    b.piece->size = n;
    offset_ += readPos_;
    buffer_.clear();
    readPos_ = 0;
    b.chunkString = b.nextString = base_->eventDataCount();
    base_->stringSourceSet(&b);
    base_->parallelCollectionAdd();
}

int CEventCollector::bulkCollect(int n)
{
    Bulk &b = *bulk_;
    // The bytes from the chunk being parsed on go before the new ones.
    const size_t carry = b.piece->size - b.chunkBegin;
    const size_t whole = stream_->exchangeSize(), head = stream_->exchangeHead();
    // A stream's buffer is taken only for reads that fill one whole: a
    // smaller read (of a smaller file) gets a piece of its own size.
    const bool exchange = whole && carry <= head && head + (size_t)n >= whole;
    // A mapped stream takes no buffer of ours to read into.
    const bool maps = exchange && stream_->exchangeMaps();
    Bulk::Piece *p = b.pieceFor(maps ? 0 : std::max(carry + (size_t)n, exchange ? whole : 0));
    int r = JV_NO_EXCHANGE;
    size_t at = 0;    // where the carried bytes go
    bool window = false;    // a window of the file, which holds them already
    if (exchange) {
        // The stream's buffer itself, the bytes carried in the room before
        // its own: the loading thread copies no more than they.
        r = stream_->readExchange(p->data, p->capacity, (unsigned)n);
        if (r > 0) {
            window = p->data.get_deleter().mapped != 0;
            p->capacity = window ? 0 : whole;
            at = head - carry;
        }
    }
    if (!window && p->capacity < carry + (size_t)n) {
        p->data = JvBytes(new unsigned char[carry + (size_t)n]);
        p->capacity = carry + (size_t)n;
    }
    if (!window)
        memcpy(p->data.get() + at, b.piece->data.get() + b.chunkBegin, carry);
    p->size = at + carry;
    // offset_ is the stream's offset of the piece's first byte, which may
    // lie before the file's (its sum with a place in the piece, its only
    // use, is right all the same).
    offset_ += b.chunkBegin;
    offset_ -= at;
    b.pos = b.pos - b.chunkBegin + at;
    b.chunkBegin = at;
    b.pieceNext(p);
    if (r == JV_NO_EXCHANGE)
        r = stream_->read(p->data.get() + carry, (unsigned)n);
    if (r < 0 || r == JV_WOULD_BLOCK)
        return r == JV_WOULD_BLOCK ? 0 : -1;
    p->size += (size_t)r;
    bytesRead_ += (unsigned)r;
    base_->currentLogIndexSet(logIndex_);
    bulkDecode();
    if (bulk_ && stream_->windowsFaulted()) {
        // What was parsed from the windows since is not to be trusted: the
        // chunks not stored are refused, and the load fails.
        try {
            throw jvWindowsFaultedError();
        } catch (...) {
            bulkLeave();
            throw;
        }
    }
    return r;
}

// Parses what the piece holds from the next record on.
void CEventCollector::bulkDecode()
{
    Bulk &b = *bulk_;
    try {
        for (;;) {
            Bulk::Piece *p = b.piece;
            // Where a cut record would begin, as on one thread.
            recordStart_ = offset_ + b.pos;
            JvRun run{p->data.get(), p->size, b.pos, b.pos, 0, quick_.data(), layouts_.data(), swap_, 0, nullptr};
            // The records the parser took, and the chunk that ended in the
            // last of them.
            auto taken = [&] {
                b.running = nullptr;
                b.nextString += (unsigned)run.strings;
                recordCount_ += (unsigned)run.records;
                b.pos = run.pos;
                if (run.ended) {
                    b.submit(run.pos, std::move(run.ended), true, false);
                    b.chunkBegin = run.recordStart;
                    return true;
                }
                return false;
            };
            try {
                b.running = &run;
                parser_->bulkRun(run);
            } catch (...) {
                // The refused record counts as read, as on one thread.
                taken();
                recordStart_ = offset_ + run.recordStart;
                b.parserFailed = true;
                throw;
            }
            recordStart_ = offset_ + run.pos;
            if (taken()) {
                b.settle(b.maxInFlight);
                continue;
            }
            // A record with strings, of a layout not read yet, or cut.
            const size_t avail = p->size - b.pos;
            if (avail < 2)
                break;
            if (!decodeWhole(layoutOf(jvRecordId(p->data.get() + b.pos, swap_)), p->data.get(), b.pos, p->size))
                break;
        }
    } catch (...) {
        // Every chunk before the refused record is stored first; a failure
        // of the parallel parse itself would come instead.
        bulkLeave();
        throw;
    }
    if (b.piece->size - b.chunkBegin > Bulk::CARRY_LIMIT) {
        // Too long since the last switch to carry: one record at a time
        // from here on (the plain reading keeps only a cut record).
        bulkLeave();
        decodeChunk();
        buffer_.erase(buffer_.begin(), buffer_.begin() + (long)readPos_);
        offset_ += readPos_;
        readPos_ = 0;
    }
}

// The last chunk ends after the last record read; every chunk's events are
// stored, the parser goes back to one record at a time, and the bytes after
// the last record are the plain reading's.
void CEventCollector::bulkLeave()
{
    Bulk &b = *bulk_;
    std::string expected;
    if (b.parserFailed)
        expected = Bulk::errorText(std::current_exception());
    try {
        b.submit(b.pos, parser_->bulkCut(), false, true, expected);
        b.settle(0);
        // The storing is idle: what the store borrowed is copied, and a
        // write that failed meanwhile fails the load here.
        base_->store().borrowSet(false);
        b.end();
    } catch (...) {
        b.end();
        base_->stringSourceSet(nullptr);
        const std::unique_ptr<Bulk> over = std::move(bulk_);
        try {
            // Not every chunk was stored: the parser's count of the events
            // stored cannot agree, and the load fails with what stopped it.
            parser_->bulkEnd(nullptr);
        } catch (const jv_error &) {
        }
        throw;
    }
    base_->stringSourceSet(nullptr);
    // The parallel parse is over also when the parser's last check of it
    // fails (the load then fails with it, and its end must not take the
    // parser's chunks again).
    const std::unique_ptr<Bulk> over = std::move(bulk_);
    parser_->bulkEnd(b.parserFailed ? nullptr : b.lastData.get());
    {
        std::lock_guard<std::mutex> l(b.m);
        CEventBase::ParallelTimes &t = base_->parallelTimes();
        t.loading += Bulk::threadCpu() - b.startCpu;
        t.parsing += b.parsingCpu;
        t.storing += b.storingCpu;
        t.chunks += b.chunksMade;
        t.workers = std::max(t.workers, b.workerCount);
    }
    buffer_.assign(b.piece->data.get() + b.pos, b.piece->data.get() + b.piece->size);
    offset_ += b.pos;
    readPos_ = 0;
    if (stream_->windowsFaulted())
        throw jvWindowsFaultedError();
}

void CEventCollector::bulkFinish()
{
    if (bulk_)
        bulkLeave();
}

std::unique_lock<std::mutex> CEventCollector::storePause()
{
    if (!bulk_)
        return {};
    return std::unique_lock<std::mutex>(bulk_->storing);
}

unsigned CEventCollector::stringStore(const void *bytes, unsigned n)
{
    // A parallel load's workers take the strings out of their chunks.
    if (bulk_)
        return bulk_->nextString++;
    return base_->eventDataStore(bytes, n);
}

JvStaged::Block *JvStaged::blockAdd(Run &r)
{
    const uint32_t capacity = r.last ? std::min(2 * r.last->capacity, MAX_BLOCK) : FIRST_BLOCK;
    const size_t need = sizeof(Block) + capacity + Block::marksFor(capacity) * sizeof(JvMark);
    static_assert(sizeof(Block) % alignof(Block) == 0 && FIRST_BLOCK % alignof(Block) == 0 &&
                  FIRST_BLOCK % alignof(JvMark) == 0 && sizeof(JvMark) % alignof(Block) == 0);
    if (area_ < areas_.size() && AREA - areaUsed_ < need) {
        area_++;
        areaUsed_ = 0;
    }
    if (area_ == areas_.size())
        areas_.emplace_back(new char[AREA]);
    Block *b = new (areas_[area_].get() + areaUsed_) Block{nullptr, 0, capacity, 0, {}, 0, Block::marksFor(capacity) ? MARK_BYTES : ~0u};
    areaUsed_ += need;
    (r.last ? r.last->next : r.first) = b;
    r.last = b;
    return b;
}

void JvStaged::warm() const
{
    uint64_t sum = 0;
    for (size_t a = 0; a <= area_ && a < areas_.size(); a++) {
        const char *p = areas_[a].get();
        const size_t used = a < area_ ? AREA : areaUsed_;
        for (size_t at = 0; at < used; at += 64) {
            uint64_t w;
            memcpy(&w, p + at, sizeof w);
            sum += w;
        }
    }
    // The sum is asked for, so that the loads stay.
    asm volatile("" : : "r"(sum));
}

// ---------------------------------------------------------------------------

void CEventCollector::beginCollection()
{
    fieldIndex_ = 0;
    fields_.clear();
    fields_.push_back(field_type{});
}

void CEventCollector::endCollection()
{
    if (parser_)
        parser_->endCollection();
}

const record_layout &CEventCollector::layoutOf(unsigned short id)
{
    if (layouts_.empty())
        layouts_.assign(65536, record_layout{});
    if (layouts_[id].known)
        return layouts_[id];
    const EventFormat *fp = base_->eventFormatFind(id);
    char text[128];
    if (!fp) {
        snprintf(text, sizeof text, "Unknown event received : type=%u", id);
        throw jv_error(text, JV_ERR_PARSE, 0);
    }
    const EventFormat &f = *fp;
    auto illegal = [&]() {
        snprintf(text, sizeof text, "Illegal event format for type %u", id);
        return jv_error(text, JV_ERR_PARSE, 0);
    };
    // The parameter slots of a record are seven; a string takes its length
    // from the 32-bit field right before it (the time stamp counts).
    if (f.nArgs < 0 || f.nArgs > JV_MAX_PARAMS || f.nStreamArgs > JV_MAX_PARAMS)
        throw illegal();
    record_layout l;
    l.known = 1;
    l.hasTimeStamp = f.hasTimeStamp != 0;
    l.nParams = (uint8_t)f.nStreamArgs;
    l.fixedSize = (uint16_t)(2 + 4 * l.hasTimeStamp);
    bool prev32 = l.hasTimeStamp;
    for (int k = 0; k < l.nParams; k++) {
        if (f.argType[k] == JV_ARG_UINT32) {
            l.fixedSize += 4;
            prev32 = true;
        } else if (f.argType[k] == JV_ARG_STRING && prev32) {
            l.isString[k] = 1;
            l.strings++;
            prev32 = false;
        } else {
            throw illegal();
        }
    }
    layouts_[id] = l;
    if (quick_.empty())
        quick_.assign(65536, 0);
    if (!l.strings)
        quick_[id] = JV_QUICK_KNOWN | (l.hasTimeStamp ? (uint32_t)JV_QUICK_TIME : 0u) |
                     (uint32_t)l.nParams << JV_QUICK_COUNT_SHIFT | l.fixedSize;
    return layouts_[id];
}

void CEventCollector::eventFormatGet(unsigned short id)
{
    const record_layout &l = layoutOf(id);
    hasTimeStamp_ = l.hasTimeStamp;
    nParams_ = l.nParams;
    if (hasTimeStamp_)
        fields_.push_back(field_type{field_type::TIME, field_type::U32, 0});
    for (int k = 0; k < nParams_; k++)
        fields_.push_back(field_type{field_type::PARAM, l.isString[k] ? field_type::STR : field_type::U32, 0});
}

std::string CEventCollector::cutWarning() const
{
    if (fieldIndex_ == 0 && buffer_.size() == readPos_)
        return "";
    // A log damaged in its middle (a length field overwritten) reads as one
    // record that never ends: everything after it is lost, so the user is
    // told how much, not only where.
    const unsigned long long end = std::max(length_, bytesRead_);
    const unsigned long long unread = end > recordStart_ ? end - recordStart_ : 0;
    return "log cut short at byte " + std::to_string(recordStart_) + ": the last record is incomplete; the " +
           std::to_string(unread) + (unread == 1 ? " byte" : " bytes") + " from there to the end were not read";
}

// Finds the parser plug-in: the project's plug-in search first, then the
// directory of this library, then the system's library path.
static void *parserPluginOpen()
{
    std::string path;
    if (char *found = dynlkPathFind(JV_PARSER_PLUGIN)) {
        path = found;
        free(found);
    } else {
        std::string beside = jvLibraryDir() + "/" + JV_PARSER_PLUGIN;
        path = access(beside.c_str(), R_OK) == 0 ? beside : JV_PARSER_PLUGIN;
    }
    void *h = dlopen(path.c_str(), RTLD_NOW);
    if (!h) {
        const char *e = dlerror();
        throw jv_error(std::string("FAILED : ") + (e ? e : path.c_str()), JV_ERR_PARSE, 0);
    }
    return h;
}

int CEventCollector::validateFirstEvent()
{
    uint16_t v;
    memcpy(&v, buffer_.data() + readPos_, 2);
    if (v == JV_EV_TIMEBASE)
        swap_ = false;
    else if (v == jvSwap16(JV_EV_TIMEBASE))
        swap_ = true;
    else
        return 0;
    void *h = parserPluginOpen();
    auto init = (jvParserInitFn)dlsym(h, JV_PARSER_ENTRY);
    if (!init)
        throw jv_error("Unable to find parser-init function", JV_ERR_PARSE, 0);
    CParser *p = init(base_, dump_);
    if (!p)
        throw jv_error(base_->hasTcl() ? base_->tcl().result() : std::string("parser refused the log"),
                       JV_ERR_PARSE, 0);
    parser_ = smart_ptr<CParser>(p);
    parser_->beginCollection();
    base_->kernelInfoSet(parser_->kernelInfoGet());
    return 1;
}

void CEventCollector::recordDone(unsigned short id, int hasTimeStamp, unsigned ts, int nParams, uint32_t *params)
{
    recordCount_++;
    try {
        parser_->parseOneEvent(id, hasTimeStamp, ts, nParams, params);
    } catch (...) {
        if (bulk_)
            bulk_->parserFailed = true;
        throw;
    }
}

bool CEventCollector::decodeWhole(const record_layout &l, const unsigned char *bytes, size_t &pos, size_t size)
{
    JvRecord r;
    const size_t n = jvRecordDecode(bytes + pos, size - pos, l, swap_, r,
                                    [this](const unsigned char *s, unsigned len) { return stringStore(s, len); });
    if (!n)
        return false;
    pos += n;
    recordDone(r.id, r.hasTimeStamp, r.timeStamp, r.nParams, r.params);
    return true;
}

// Decodes the whole records without strings at the read position, one
// after the other, until one is cut by the buffer's end, holds a string or
// has an id whose layout was not read yet; true when it decoded any. The
// loop most of a load on one thread runs in: one table lookup and the
// parser's call per record.
bool CEventCollector::decodeRun()
{
    if (quick_.empty())
        return false;
    const unsigned char *const buf = buffer_.data();
    const size_t size = buffer_.size();
    const uint32_t *const quick = quick_.data();
    const bool swap = swap_;
    const size_t from = readPos_;
    size_t pos = readPos_, start = pos;
    CParser *const parser = parser_.get();
    // Records decoded since the counter was last brought up to date: kept
    // here, as the read position is, while the parser has the record.
    unsigned records = 0;
    try {
        for (;;) {
            if (size - pos < 2)
                break;
            const uint16_t id = jvRecordId(buf + pos, swap);
            const uint32_t q = quick[id];
            const unsigned fixedSize = q & 0xffff;
            if (!(q & JV_QUICK_KNOWN) || size - pos < fixedSize)
                break;
            const unsigned hasTime = (q & JV_QUICK_TIME) ? 1 : 0;
            const unsigned nParams = (q >> JV_QUICK_COUNT_SHIFT) & 0xff;
            // The time stamp (when there is one), then the parameters, then
            // empty slots: fixed-size copies where the buffer holds the bytes.
            uint32_t words[1 + 2 * JV_MAX_PARAMS];
            const unsigned count = hasTime + nParams;
            if (size - pos >= 2 + 4 * (1 + JV_MAX_PARAMS))
                memcpy(words, buf + pos + 2, 4 * (1 + JV_MAX_PARAMS));
            else
                memcpy(words, buf + pos + 2, 4 * count);
            if (swap)
                for (unsigned k = 0; k < count; k++)
                    words[k] = __builtin_bswap32(words[k]);
            jvParamsClear(words + count);
            start = pos;
            pos += fixedSize;
            records++;
            parser->parseOneEvent(id, (int)hasTime, count ? words[0] : 0, (int)nParams, words + hasTime);
        }
    } catch (...) {
        // The refused record counts as read; it is where a warning would say
        // the log stopped.
        readPos_ = pos;
        recordCount_ += records;
        recordStart_ = offset_ + start;
        throw;
    }
    readPos_ = pos;
    recordCount_ += records;
    if (pos != from)
        recordStart_ = offset_ + pos;
    return pos != from;
}

int CEventCollector::collectEvents(int n)
{
    if (n < 1)
        n = 1;
    if (bulk_)
        return bulkCollect(n);
    size_t old = buffer_.size();
    buffer_.resize(old + n);
    int r = stream_->read(buffer_.data() + old, (unsigned)n);
    if (r < 0 || r == JV_WOULD_BLOCK) {
        buffer_.resize(old);
        return r == JV_WOULD_BLOCK ? 0 : -1;
    }
    buffer_.resize(old + r);
    bytesRead_ += (unsigned)r;
    readPos_ = 0;
    base_->currentLogIndexSet(logIndex_);
    if (!decodeChunk())
        return -1;
    if (bulk_) {
        // The parse went parallel at the stream's first record.
        bulkDecode();
        return r;
    }
    // Only the bytes of a record cut by the chunk's end stay.
    buffer_.erase(buffer_.begin(), buffer_.begin() + readPos_);
    offset_ += readPos_;
    readPos_ = 0;
    return r;
}

// Decodes what the buffer holds from the read position on; false when the
// stream's first record refuses it.
bool CEventCollector::decodeChunk()
{
    for (;;) {
        size_t avail = buffer_.size() - readPos_;
        if (fieldIndex_ == 0) {
            recordStart_ = offset_ + readPos_;
            if (avail < 2)
                break;
            if (recordCount_ == 0 && !parser_) {
                if (!validateFirstEvent()) {
                    refused_ = true;
                    return false;
                }
                bulkStart();
                if (bulk_)
                    return true;
            }
            if (decodeRun())
                continue;
            if (decodeWhole(layoutOf(jvRecordId(buffer_.data() + readPos_, swap_)), buffer_.data(), readPos_,
                            buffer_.size()))
                continue;
        }
        field_type &f = fields_[fieldIndex_];
        const unsigned char *p = buffer_.data() + readPos_;
        if (f.dtype == field_type::STR) {
            // A string is consumed as it arrives: its first 512 bytes are
            // kept, the rest only counted, so a long string costs no memory.
            size_t take = std::min<size_t>(avail, pendingLength_ - strGot_);
            if (strGot_ < JV_MAX_STRING)
                memcpy(strBuf_ + strGot_, p, std::min<size_t>(take, JV_MAX_STRING - strGot_));
            strGot_ += take;
            readPos_ += take;
            if (strGot_ < pendingLength_)
                break;
            unsigned kept = std::min<unsigned>(pendingLength_, JV_MAX_STRING);
            if (pendingLength_ > JV_MAX_STRING && pendingField_ >= 0)
                fields_[pendingField_].value = JV_MAX_STRING;
            f.value = stringStore(strBuf_, kept);
            f.dtype = field_type::U32;
            strGot_ = 0;
        } else {
            size_t need = (size_t)f.size();
            if (avail < need)
                break;
            if (f.dtype == field_type::U16) {
                uint16_t v;
                memcpy(&v, p, 2);
                f.value = swap_ ? jvSwap16(v) : v;
            } else {
                uint32_t v;
                memcpy(&v, p, 4);
                f.value = swap_ ? __builtin_bswap32(v) : v;
            }
            readPos_ += need;
        }
        if (fieldIndex_ == 0)
            eventFormatGet((unsigned short)fields_[0].value);
        if (fields_[fieldIndex_].dtype == field_type::U32) {
            pendingLength_ = fields_[fieldIndex_].value;
            pendingField_ = (long)fieldIndex_;
        }
        if (++fieldIndex_ == fields_.size()) {
            uint32_t params[JV_MAX_PARAMS];
            jvParamsClear(params);
            size_t first = hasTimeStamp_ ? 2 : 1;
            for (size_t i = first; i < fields_.size() && i - first < JV_MAX_PARAMS; i++)
                params[i - first] = fields_[i].value;
            unsigned ts = fields_.size() > 1 ? fields_[1].value : 0;
            unsigned short id = (unsigned short)fields_[0].value;
            fields_.resize(1);
            fieldIndex_ = 0;
            recordDone(id, hasTimeStamp_, ts, nParams_, params);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------

int EventStack::pop(CEvent *event, unsigned *taskId)
{
    if (items_.empty())
        return -1;
    if (event)
        *event = items_.back().event;
    if (taskId)
        *taskId = items_.back().taskId;
    items_.pop_back();
    return 0;
}

int EventStack::findEventByContext(unsigned taskId, unsigned short type) const
{
    for (int i = (int)items_.size() - 1; i >= 0; i--)
        if (items_[i].taskId == taskId && (type == 0xffff || items_[i].event.type == type))
            return i;
    return -1;
}

