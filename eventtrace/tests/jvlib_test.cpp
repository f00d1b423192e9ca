// The event-trace library with the real parser plug-in and analysis packs,
// on logs made by the stream generator.
#include "jvapi.h"
#include "memstream.h"

#include "celvane/testsupport.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <csignal>
#include <dlfcn.h>
#include <sys/wait.h>
#include <gtest/gtest.h>

#include <malloc.h>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <tcl.h>
#include <unistd.h>

using celvane::test::Process;
using celvane::test::TempDir;
using celvane::test::readFile;

namespace {

Tcl_Interp *interp()
{
    static Tcl_Interp *i = [] {
        Tcl_FindExecutable(nullptr);
        return Tcl_CreateInterp();
    }();
    return i;
}

std::string generator() { return celvane::test::sourcePath("eventtrace/tests/jvgen.py"); }
const std::string python = JV_PYTHON;

// Runs the generator; answers the bytes it wrote.
std::string gen(const TempDir &dir, const std::string &args, const std::string &name = "log.jvr")
{
    std::string out = dir.file(name);
    std::string cmd = python + " " + generator() + " " + args + " -o " + out;
    EXPECT_EQ(system(cmd.c_str()), 0) << cmd;
    return readFile(out);
}

// parallel: the records are parsed in parallel, by four workers, in chunks
// that end at (nearly) every switch.
void collect(JVEventBase &eb, const std::string &bytes, std::vector<size_t> chunks, int key = 1000,
             bool parallel = false)
{
    CEventBase *b = eb.internal();
    // The stream keeps a pointer to the bytes: they live in the caller.
    b->beginCollection(key, smart_ptr<EventStream>(new MemoryStream(bytes.data(), bytes.size(), std::move(chunks))),
                       eb.collections(), nullptr);
    b->collector(key)->bulkAllow(parallel ? 4 : 0, 1);
    // as a file load tells its file's size
    b->collector(key)->lengthSet(bytes.size());
    try {
        while (b->collectEvents(key, 4096) >= 0) {
        }
    } catch (...) {
        // As a file load: what was read so far stays, the collection ends.
        try {
            b->endCollection(key);
        } catch (...) {
        }
        throw;
    }
    eb.endCollection(key);
}

// One line per context: name, priority, then its events as
// type@time/state[params]; the first parameter of a switch names the
// context on the other side ("-" when that context is gone).
std::string dump(const JVEventBase &eb)
{
    std::ostringstream os;
    for (size_t i = 0; i < eb.size(); i++) {
        JVContext c = eb[(unsigned)i];
        if (i)
            os << " | ";
        os << c.name() << " " << c.priority() << ":";
        for (unsigned long k = 0; k < c.size(); k++) {
            JVEvent e = c[k];
            char head[64];
            snprintf(head, sizeof head, " %u@%.3f/%x", e.type(), e.timeStamp(), e.state());
            os << head;
            if (e.numParams())
                os << "[";
            JVContext other;
            for (unsigned p = 0; p < e.numParams(); p++) {
                if (p)
                    os << ",";
                if (p == 0 && e.isContextSwitch(&other))
                    os << (!other ? std::string("-") : other.name());
                else
                    os << std::hex << e.param(p) << std::dec;
            }
            if (e.numParams())
                os << "]";
        }
    }
    return os.str();
}

std::unique_ptr<JVEventBase> loadBytes(const std::string &bytes, std::vector<size_t> chunks = {4096},
                                       bool parallel = false)
{
    auto eb = std::make_unique<JVEventBase>(interp());
    collect(*eb, bytes, std::move(chunks), 1000, parallel);
    EXPECT_EQ(eb->internal()->parallelCollections(), parallel ? 1u : 0u);
    return eb;
}

}  // namespace

// ---------------------------------------------------------------------------
// Paged store

TEST(JvStore, PagesStayResidentUpTo128AndEvictFourOldestAfter)
{
    TempDir tmp;
    setenv("TMP", tmp.path().c_str(), 1);
    std::string path;
    {
        DiskHeap h(128);
        path = h.path();
        unsetenv("TMP");
        EXPECT_EQ(path.rfind(tmp.path() + "/.jv", 0), 0u) << path;
        // Made there (privately) and its name removed at once: the store
        // works through its descriptor alone.
        EXPECT_NE(access(path.c_str(), F_OK), 0) << "page file still named";
        char page[512];
        for (int i = 0; i < 128; i++) {
            memset(page, i, sizeof page);
            h.append(page, sizeof page);
        }
        h[0][0] = 'x';
        for (int i = 1; i < 128; i++)
            h.read(i);
        // 128 frames: nothing has gone to the file or come back from it.
        EXPECT_EQ(h.pageReads(), 0u);
        EXPECT_EQ(h.pageWrites(), 0u);
        memset(page, 128, sizeof page);
        h.append(page, sizeof page);    // page 128: the four oldest go, written
        for (int i = 0; i < 4; i++)
            EXPECT_FALSE(h.resident(i)) << i;
        EXPECT_TRUE(h.resident(4));
        EXPECT_EQ(h.pageWrites(), 4u);
        EXPECT_EQ(h.read(0)[0], 'x');    // read back from the file
        EXPECT_EQ(h.read(2)[5], 2);
        EXPECT_EQ(h.pageReads(), 2u);
        // Make the two pages read back (clean) the oldest, then evict: only
        // the dirty ones evicted with them are written.
        for (int i = 4; i <= 128; i++)
            h.read(i);
        h.read(0);
        h.read(2);
        for (int i = 4; i <= 128; i++)
            h.read(i);
        h.append(page, sizeof page);    // takes the last free frame
        h.append(page, sizeof page);    // evicts 0, 2, 4 and 5
        EXPECT_FALSE(h.resident(0));
        EXPECT_FALSE(h.resident(2));
        EXPECT_FALSE(h.resident(5));
        EXPECT_TRUE(h.resident(6));
        EXPECT_EQ(h.pageWrites(), 6u);
        try {
            h.read(131);
            FAIL();
        } catch (const jv_error &e) {
            EXPECT_STREQ(e.message(), "in loadPage()");
            EXPECT_EQ(e.code(), 3);
            EXPECT_EQ(e.value(), 131u);
        }
    }
    EXPECT_NE(access(path.c_str(), F_OK), 0) << "page file left behind";
}

// A process that ends without running destructors, as a killed load does,
// leaves no page file in TMP: a load of a large log leaves hundreds of MB.
TEST(JvStore, APageFileGoesWithItsProcess)
{
    TempDir tmp;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("TMP", tmp.path().c_str(), 1);
        DiskHeap h(8);
        char page[512] = {};
        for (int i = 0; i < 100; i++)
            h.retire(h.append(page, sizeof page));
        if (write(ready[1], "x", 1) != 1)
            _exit(2);
        pause();    // killed here, with its page file open
        _exit(0);
    }
    close(ready[1]);
    char c;
    EXPECT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    kill(pid, SIGKILL);
    int status;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status));
    std::string left;
    for (const auto &e : std::filesystem::directory_iterator(tmp.path()))
        left += e.path().filename().string() + " ";
    EXPECT_EQ(left, "") << "left in TMP";
}

TEST(JvStore, RecordsPackIntoPagesWithoutSpanning)
{
    // Times of a timer of 1 MHz (counts of its tick, as a log's are) and
    // times of no unit; few and many parameters, small and large.
    struct Case {
        const char *name;
        double unit;       // the base's seconds per tick; 0: none
        double step;       // between two events: ticks of the unit, or seconds
        unsigned params;
        uint32_t value;    // of each parameter
        unsigned most;     // bytes an event may take at most, on average
    } cases[] = {
        {"timer counts, no parameters", 1e-6, 7, 0, 0, 4},
        {"timer counts, two small parameters", 1e-6, 3, 2, 5, 6},
        {"timer counts, seven large parameters", 1e-6, 1, 7, 0xfffffffeu, 44},
        {"times of no unit", 0, 0.5, 2, 1, 14},
    };
    auto time = [](const Case &k, int i) {
        return k.unit > 0 ? (double)((uint64_t)(i / 2) * (uint64_t)k.step) * k.unit : i * k.step + 0.1;
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Tcl_Interp *in = interp();
        JVEventBase eb(in);
        CEventBase *base = eb.internal();
        base->secsPerTickSet(k.unit > 0 ? k.unit : 1.0);
        DiskHeap &h = base->store();
        CContext &c = *base->contextAdd("c", 1, 1, 0);
        const unsigned long pagesBefore = h.pages();
        uint32_t p[JV_MAX_PARAMS];
        for (uint32_t &v : p)
            v = k.value;
        const int n = 5000;
        for (int i = 0; i < n; i++) {
            // two events at each count; no unit: times that are no count
            CEvent e(60 + i % 3, time(k, i), (int)k.params, p);
            e.state = (uint8_t)(0x40 + i % 5 / 4);
            c.eventAdd(e);
        }
        // Each page begins with an event whose record is whole in it.
        for (int i = 1; i < n; i++) {
            const __va_index a = c.where((unsigned long)i - 1), b = c.where((unsigned long)i);
            if (b.page == a.page) {
                EXPECT_GT(b.offset, a.offset) << i;
            } else {
                EXPECT_EQ(b.offset, 0u) << i;
            }
        }
        // (and the page its first events share with others)
        EXPECT_LE((h.pages() - pagesBefore) * DiskHeap::pageSize(), (unsigned long)n * k.most + DiskHeap::pageSize());
        for (int i : {0, 1, 2, 999, n - 1}) {
            CEvent out;
            c.eventGet((unsigned long)i, &out);
            EXPECT_EQ(out.time, time(k, i)) << i;
            EXPECT_EQ(out.type, 60 + i % 3) << i;
            EXPECT_EQ(out.state, 0x40 + i % 5 / 4) << i;
            EXPECT_EQ(out.nParams, k.params) << i;
            if (k.params) {
                EXPECT_EQ(out.params[k.params - 1], k.value) << i;
            }
            if (k.params < JV_MAX_PARAMS) {
                EXPECT_EQ(out.params[k.params], JV_NO_VALUE) << i;
            }
        }
        // Equal stamps fall before the result.
        EXPECT_EQ(c.findEventByTime(-1.0), 0u);
        CEvent last;
        c.eventGet(n - 1, &last);
        EXPECT_EQ(c.findEventByTime(last.time), (unsigned long)n);
        CEvent mid;
        c.eventGet(1001, &mid);
        unsigned long after = c.findEventByTime(mid.time);
        ASSERT_LT(after, (unsigned long)n);
        CEvent next, before;
        c.eventGet(after, &next);
        c.eventGet(after - 1, &before);
        EXPECT_GT(next.time, mid.time);
        EXPECT_EQ(before.time, mid.time);
    }
    // A count set past the slots by hand is stored as the slots' number,
    // with every slot; a time before the last one's is its own.
    DiskHeap h(128);
    CContext c(0, 0, "c", 1, 1, &h, nullptr);
    const uint32_t seven[JV_MAX_PARAMS] = {1, 2, 3, 4, 5, 6, 7};
    CEvent many(61, 1000.0, 7, seven);
    many.nParams = 9;
    many.state = 0x41;
    c.eventAdd(many);
    CEvent earlier(61, -3.0, 0, nullptr);
    earlier.state = 0x41;
    c.eventAdd(earlier);
    CEvent out;
    c.eventGet(0, &out);
    EXPECT_EQ(out.nParams, JV_MAX_PARAMS);
    EXPECT_EQ(out.params[1], 2u);
    EXPECT_EQ(out.params[6], 7u);
    c.eventGet(1, &out);
    EXPECT_EQ(out.time, -3.0);
    CEvent bad(60, 1.0, 0, nullptr);
    EXPECT_THROW(c.eventAdd(bad), jv_error);    // state 255 is never stored
    EXPECT_THROW(c.eventGet(2, &out), jv_error);
}

// A time the store keeps as a count of its page's unit must come out as the
// very count it always has, or stored bases would change: the conversion
// is checked against the reference form (unsigned conversions) on the
// times a log's timer makes, ((rollovers * period) + count) / rate, at the
// rates, periods, wraps and sizes where a rounding or a range differs, and
// on times that are no count at all.
TEST(JvStore, TimesBecomeTheSameTickCountsAtEveryRateAndSize)
{
    auto reference = [](double t, double unit, double per, uint64_t &count) {
        if (!(t >= 0))
            return false;
        const double q = t * per;
        if (!(q < 9007199254740992.0))
            return false;
        count = (uint64_t)(q + 0.5);
        return jvrec::sameBits((double)count * unit, t);
    };
    const double two53 = 9007199254740992.0;
    const uint32_t rates[] = {1, 3, 7, 60, 1000, 32768, 1000000, 33333333, 1000000007, 4294967295u};
    const double periods[] = {1, 100, 65536, 1e6, 4294967296.0};
    const double rollovers[] = {0, 1, 2, 1000, 1048576, 4294967295.0};
    std::vector<double> odd = {-0.0, -1.0, 1e-300, 5e-324, two53, two53 * 2, 9.3e18, 1.9e19, 3.7e19,
                               1e300, DBL_MAX, HUGE_VAL, -HUGE_VAL, NAN};
    unsigned counted = 0, checked = 0;
    for (uint32_t rate : rates) {
        SCOPED_TRACE(rate);
        const double unit = 1.0 / rate;
        // The unit's place, as a page's first record takes it.
        CEvent first(60, 0.0, 0, nullptr);
        first.state = 0x41;
        unsigned char rec[CContext::RECORD_MAX];
        CContext::EventChain chain;
        CContext::encode(first, nullptr, rec, chain, unit);
        const unsigned place = chain.unit;
        ASSERT_NE(place, 0u);
        std::vector<double> times = odd;
        for (double period : periods)
            for (double rolled : rollovers)
                for (double c : {0.0, 1.0, 2.0, period / 2, period - 1, period - 2})
                    if (c >= 0 && c < period) {
                        const double t = (rolled * period + c) * unit;
                        times.insert(times.end(), {t, std::nextafter(t, 0.0), std::nextafter(t, HUGE_VAL)});
                    }
        for (double n : {1125899906842623.0, 4503599627370495.0, two53 - 1, two53 - 2})
            times.push_back(n * unit);
        for (double t : times) {
            uint64_t want = 12345, got = 12345;
            const bool w = reference(t, jvrec::units[place], jvrec::perUnit[place], want);
            const bool g = jvrec::countOf(t, place, got);
            EXPECT_EQ(g, w) << "time " << t;
            EXPECT_EQ(got, want) << "time " << t;
            counted += w;
            checked++;
        }
    }
    // The table reaches both outcomes, and times past the counts' range.
    EXPECT_GT(counted, checked / 4);
    EXPECT_LT(counted, checked * 3 / 4 + 1);
    uint64_t untouched = 7;
    EXPECT_FALSE(jvrec::countOf(1.0, 0, untouched));    // no unit
    EXPECT_EQ(untouched, 7u);
}

// A parallel load packs each context's events apart (JvStaged) and appends
// them whole to the context's pages, walking the packed records only to
// find where a page ends and making the record that opens the next page
// whole from what the walk leaves: the context then gives back the events
// that adding them one by one keeps, whatever record a page ends after (a
// time of its own, one counted on from it, an equal one). Events packed
// through a packer (as a worker stores the held events), which keeps the
// run it packs apart from its block and moves between two contexts' runs
// in stretches of 1 to 37, give the same, whatever block a stretch begins
// or ends in.
TEST(JvStore, PackedRunsGiveTheEventsAddedOneByOne)
{
    for (const bool packer : {false, true}) {
        SCOPED_TRACE(packer ? "through a packer" : "packed one by one");
        struct Case {
            const char *name;
            double unit;
            double (*time)(int i);
        } cases[] = {
            // counts that rise, every seventh falling back (told whole) with
            // rises after it; every fifth equal to the one before
            {"counts falling back now and then", 1e-6,
             [](int i) { return (double)(uint64_t)(1000 + 3 * i - (i % 7 == 0 ? 2000 : 0) - (i % 5 == 0)) * 1e-6; }},
            {"times of no count", 1e-6, [](int i) { return i % 3 ? 0.1 + i * 1e-7 : (double)(uint64_t)i * 1e-6; }},
            {"no unit", 0, [](int i) { return 0.5 * (i / 2); }},
        };
        for (const Case &k : cases) {
            SCOPED_TRACE(k.name);
            // In bases of their own, so that each context's first events have
            // a shared page to themselves.
            JVEventBase ebOne(interp()), ebPacked(interp());
            for (JVEventBase *eb : {&ebOne, &ebPacked})
                if (k.unit > 0)
                    eb->internal()->secsPerTickSet(k.unit);
            CContext *one[2], *packed[2];
            for (unsigned c = 0; c < 2; c++) {
                one[c] = ebOne.internal()->contextAdd("one by one", 1 + c, 1, 0);
                packed[c] = ebPacked.internal()->contextAdd("packed", 1 + c, 1, 0);
            }
            JvStaged staged;
            const int n = 6000, chunk = 700;
            unsigned long added[2] = {0, 0};
            for (int from = 0; from < n; from += chunk) {
                staged.clear();
                const unsigned runs[2] = {staged.open(packed[0]), staged.open(packed[1])};
                std::vector<std::pair<unsigned, CEvent>> events;    // its context, the event
                for (int i = from; i < std::min(n, from + chunk); i++) {
                    const uint32_t p[3] = {(uint32_t)i, (uint32_t)i * 977u, 5};
                    CEvent e((uint16_t)(60 + i % 4), k.time(i), i % 4, p);
                    e.state = (uint8_t)(0x40 + i % 3 / 2);
                    // stretches of 1 to 37 events of a context, the other's between
                    const unsigned c = (unsigned)(i % 38 < i / 38 % 37 + 1);
                    one[c]->eventAdd(e);
                    added[c]++;
                    events.emplace_back(c, e);
                }
                JvStaged::Packer p(staged, k.unit);
                for (size_t i = 0; i < events.size(); i++) {
                    const auto &[c, e] = events[i];
                    if (!packer) {
                        staged.add(runs[c], e, k.unit);
                        continue;
                    }
                    if (i == 0 || events[i - 1].first != c)
                        p.to(staged.runAt(runs[c]));
                    p.add(e);
                }
                p.done();
                for (unsigned c = 0; c < 2; c++)
                    for (const JvStaged::Block *b = staged.run(runs[c]).first; b; b = b->next)
                        packed[c]->eventsAppend(b->bytes(), b->size, b->count, b->chain, b->markList(), b->marks);
            }
            for (unsigned c = 0; c < 2; c++) {
                SCOPED_TRACE(c ? "the second context" : "the first context");
                ASSERT_EQ(packed[c]->size(), one[c]->size());
                ASSERT_EQ(one[c]->size(), added[c]);
                unsigned pageEnds = 0;
                for (unsigned long i = 0; i < added[c]; i++) {
                    CEvent a, b;
                    one[c]->eventGet(i, &a);
                    packed[c]->eventGet(i, &b);
                    ASSERT_EQ(b.time, a.time) << "event " << i;
                    ASSERT_EQ(b.type, a.type) << "event " << i;
                    ASSERT_EQ(b.state, a.state) << "event " << i;
                    ASSERT_EQ(b.nParams, a.nParams) << "event " << i;
                    ASSERT_EQ(memcmp(b.params, a.params, sizeof a.params), 0) << "event " << i;
                    if (i > packed[c]->sharedEvents() && packed[c]->where(i).page != packed[c]->where(i - 1).page)
                        pageEnds++;
                }
                EXPECT_GT(pageEnds, 20u);
            }
        }
    }
}

// The store never keeps the invalid state 255: a packer refuses it as the
// store does, wherever in its run the event comes (the run's first, in a
// block, where a block ends), and leaves the events it packed before in
// their blocks, the fill, count and chain written back.
TEST(JvStore, APackerRefusesTheInvalidStateAndKeepsWhatItPacked)
{
    for (const int n : {0, 1, 2, 9, 10, 11, 40, 300}) {
        SCOPED_TRACE(n);
        JvStaged staged;
        const unsigned run = staged.open(nullptr);
        JvStaged::Packer p(staged, 1e-6);
        p.to(staged.runAt(run));
        CEvent last;
        for (int i = 0; i < n; i++) {
            const uint32_t params[2] = {(uint32_t)i, 300000u * (uint32_t)i};
            last = CEvent((uint16_t)(60 + i % 3), (double)(1000 + 7 * i) * 1e-6, 1 + i % 2, params);
            last.state = (uint8_t)(0x40 + i % 2);
            p.add(last);
        }
        CEvent bad((uint16_t)60, 1.0, 0, nullptr);
        bad.state = 255;
        EXPECT_THROW(p.add(bad), jv_error);
        unsigned long count = 0;
        const JvStaged::Block *tail = nullptr;
        for (const JvStaged::Block *b = staged.run(run).first; b; b = b->next) {
            count += b->count;
            tail = b;
        }
        EXPECT_EQ(count, (unsigned long)n);
        if (n > 0) {
            ASSERT_NE(tail, nullptr);
            EXPECT_EQ(tail->chain.state, last.state);
            EXPECT_EQ(tail->chain.time, last.time);
        }
    }
}

// Many arrays appended to, as a log's contexts are: a busy one and many
// that run now and then. The full pages go to the file first, so the tail
// pages, which fit the frames, are never read back; each page is written
// once, in runs of pages.
// Arrays of events in a store whose page file lies in a directory of the
// test's own; event i of array a carries a and i.
struct ManyArrays {
    TempDir tmp;
    std::unique_ptr<DiskHeap> heap;    // outlives the arrays
    std::vector<std::unique_ptr<CContext>> arrays;
    std::vector<unsigned long> added;
    ManyArrays(unsigned frames, int n) : added(n, 0)
    {
        setenv("TMP", tmp.path().c_str(), 1);
        heap.reset(new DiskHeap(frames));
        unsetenv("TMP");
        for (int a = 0; a < n; a++)
            arrays.emplace_back(new CContext(0, 0, "c", a, 1, heap.get(), nullptr));
    }
    void add(int a)
    {
        uint32_t p[2] = {(uint32_t)a, (uint32_t)added[a]};
        CEvent e(60, (double)added[a]++, 2, p);
        e.state = 0x40;
        arrays[a]->eventAdd(e);
    }
};

TEST(JvStore, TailPagesOfManyArraysAreNotReadBack)
{
    ManyArrays m(128, 120);
    DiskHeap &h = *m.heap;
    auto &arrays = m.arrays;
    auto &added = m.added;
    auto add = [&](int a) { m.add(a); };
    for (int a = 1; a < 120; a++)
        add(a);
    for (int i = 0; i < 10000; i++)    // the busy one fills far more pages than there are frames
        add(0);
    // Then the others in an order of no pattern, so that the pages they
    // fill one after the other belong to different arrays.
    uint32_t x = 12345;
    for (int i = 0; i < 119 * 2100; i++) {
        x = x * 1103515245u + 12345u;
        int a = 1 + (int)((x >> 16) % 119);
        if (added[a] < 2100)
            add(a);
    }
    for (int a = 1; a < 120; a++)
        while (added[a] < 2100)
            add(a);
    EXPECT_EQ(h.pageReads(), 0u);
    EXPECT_LE(h.pageWrites(), h.pages());
    EXPECT_LT(h.writeCalls() * 3, h.pageWrites()) << h.writeCalls() << " writes of " << h.pageWrites() << " pages";
    for (int a : {0, 1, 57, 119})
        for (unsigned long i : {0ul, 20ul, 21ul, 1000ul, 2099ul}) {
            CEvent out;
            arrays[a]->eventGet(i, &out);
            EXPECT_EQ(out.params[0], (uint32_t)a);
            EXPECT_EQ(out.params[1], i);
            EXPECT_EQ(arrays[a]->findEventByTime((double)i), i + 1);
        }
}

// A store of that many frames whose page file lies in tmp.
static std::unique_ptr<DiskHeap> heapIn(const TempDir &tmp, unsigned frames)
{
    setenv("TMP", tmp.path().c_str(), 1);
    auto h = std::make_unique<DiskHeap>(frames);
    unsetenv("TMP");
    return h;
}

// Full pages leave their frames for a write queue that goes to the file in
// calls of many pages; a page still waiting there reads back, and a change
// made to it then reaches the file.
TEST(JvStore, FullPagesGoToTheFileInLongWrites)
{
    TempDir tmp;
    auto heap = heapIn(tmp, 8);
    DiskHeap &h = *heap;
    char page[512];
    for (int i = 0; i < 3000; i++) {
        memset(page, i & 0x7f, sizeof page);
        h.retire(h.append(page, sizeof page));
    }
    EXPECT_EQ(h.pageWrites() + h.queued(), 3000u);
    EXPECT_GE(h.pageWrites(), 2000u);
    EXPECT_LE(h.writeCalls() * 500, h.pageWrites()) << h.writeCalls() << " writes of " << h.pageWrites() << " pages";
    EXPECT_FALSE(h.resident(2990));
    EXPECT_EQ(h.read(2999)[3], 2999 & 0x7f);    // from the queue, not the file
    h[2990][7] = 'q';
    EXPECT_EQ(h.pageReads(), 0u);
    for (int i = 0; i < 20; i++)    // the frames go to other pages: 2990 is written
        EXPECT_EQ(h.read(i)[0], i & 0x7f);
    EXPECT_FALSE(h.resident(2990));
    EXPECT_EQ(h.read(2990)[7], 'q');
    EXPECT_EQ(h.read(2990)[8], 2990 & 0x7f);
    EXPECT_EQ(h.pageReads(), 21u);
}

// Pages retired in another order than their numbers' wait in the queue in
// that order: each still reaches its own place in the file, also around a
// page taken back out of the queue and its neighbours written apart.
TEST(JvStore, PagesQueuedOutOfTheirOrderReachTheirPlaces)
{
    TempDir tmp;
    auto heap = heapIn(tmp, 8);
    DiskHeap &h = *heap;
    char page[512];
    auto fill = [&](int i) {
        memset(page, 0, sizeof page);
        snprintf(page, sizeof page, "page %d", i);
        return page;
    };
    for (int i = 0; i < 6; i++)
        ASSERT_EQ(h.append(fill(i), sizeof page), (unsigned long)i);
    for (int i : {5, 3, 1, 4, 2, 0})
        h.retire((unsigned long)i);
    for (int i = 6; i < 9; i++)    // in order, after those
        h.retire(h.append(fill(i), sizeof page));
    EXPECT_STREQ(h.read(7), "page 7");    // taken back: a hole among the queued
    for (int i = 9; i < 2100; i++)
        h.retire(h.append(fill(i), sizeof page));
    EXPECT_GE(h.pageWrites(), 1024u);
    for (int i = 0; i < 30; i++)    // the frames go to the others: all are read from the file
        EXPECT_STREQ(h.read((unsigned long)i), fill(i)) << i;
    EXPECT_STREQ(h.read(1500), "page 1500");
    EXPECT_GE(h.pageReads(), 20u);
}

// Full pages whose bytes the store borrows: the page writer copies them
// into what it writes, a page still queued reads them, and once borrowing
// is off the store holds none of them (the caller's memory may change).
TEST(JvStore, BorrowedFullPagesAreTheirBytesAfterTheLenderChangesThem)
{
    TempDir tmp;
    auto heap = heapIn(tmp, 8);
    DiskHeap &h = *heap;
    std::vector<std::vector<char>> lent(2500, std::vector<char>(500));
    h.borrowSet(true);
    for (int i = 0; i < 2500; i++) {
        snprintf(lent[i].data(), 500, "page %d", i);
        ASSERT_EQ(h.appendFull(lent[i].data(), 500), (unsigned long)i);
    }
    EXPECT_GE(h.pageWrites(), 2048u);    // two queues went to the writer
    EXPECT_STREQ(h.read(2400), "page 2400");    // still queued
    h.borrowSet(false);
    for (auto &l : lent)
        memset(l.data(), 'x', l.size());
    for (int i : {0, 1023, 1024, 2047, 2048, 2399, 2400, 2499}) {
        const char *p = h.read((unsigned long)i);
        EXPECT_EQ(std::string(p), "page " + std::to_string(i));
        EXPECT_EQ(std::count(p + 500, p + 512, 0), 12) << i;
    }
}

// More arrays than frames: their current pages are evicted and read back
// between records, the frames going to other arrays' pages meanwhile, and
// every record still lands in its own array.
TEST(JvStore, ArraysMoreThanFramesKeepTheirRecords)
{
    ManyArrays m(8, 20);
    uint32_t x = 7;
    for (int i = 0; i < 20 * 300; i++) {
        x = x * 1103515245u + 12345u;
        m.add((int)((x >> 16) % 20));
    }
    EXPECT_GT(m.heap->pageReads(), 0u);    // current pages did come back from the file
    for (int a = 0; a < 20; a++)
        for (uint32_t i = 0; i < m.added[a]; i++) {
            CEvent out;
            m.arrays[a]->eventGet(i, &out);
            ASSERT_EQ(out.params[0], (uint32_t)a) << "record " << i;
            ASSERT_EQ(out.params[1], i) << "array " << a;
        }
}

// Arrays of few records share pages, in whatever order their records come;
// one that grows past its share goes on in pages of its own. Every record
// reads back, in turn and out of it, also once the shared pages left the
// frames, and each is found by its time.
TEST(JvStore, SmallArraysSharePagesAndReadBack)
{
    const struct Case {
        const char *what;
        int arrays;
        unsigned each;       // records of an array
        bool interleaved;    // one of each array in turn, else an array's all at once
        unsigned pagesMost;  // pages the arrays take at most: 16 bytes a record, and a page an array that grows
    } cases[] = {
        {"a record each", 3000, 1, false, 3000 * 16 / 512 + 2},
        {"a few each, in turn", 400, 6, true, 400 * 6 * 16 / 512 + 2},
        {"a few each, one array after the other", 400, 6, false, 400 * 6 * 16 / 512 + 2},
        {"some outgrowing their share, in turn", 5, 300, true, 5 * 300 * 16 / 512 + 5 + 2},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        ManyArrays m(8, k.arrays);
        if (k.interleaved) {
            for (unsigned i = 0; i < k.each; i++)
                for (int a = 0; a < k.arrays; a++)
                    m.add(a);
        } else {
            for (int a = 0; a < k.arrays; a++)
                for (unsigned i = 0; i < k.each; i++)
                    m.add(a);
        }
        EXPECT_LE(m.heap->pages(), k.pagesMost);
        for (int a = 0; a < k.arrays; a++) {
            const CContext &c = *m.arrays[a];
            ASSERT_EQ(c.size(), k.each);
            EXPECT_EQ(c.sharedEvents(), std::min<unsigned long>(k.each, c.sharedEvents()));
            if (k.each * 8 > CContext::SHARED_BYTES) {
                EXPECT_LT(c.sharedEvents(), k.each) << a;
            }
            for (int pass = 0; pass < 2; pass++)
                for (unsigned n = 0; n < k.each; n++) {
                    const unsigned i = pass ? k.each - 1 - n : n;
                    CEvent out;
                    c.eventGet(i, &out);
                    ASSERT_EQ(out.params[0], (uint32_t)a) << "record " << i;
                    ASSERT_EQ(out.params[1], i) << "array " << a;
                    ASSERT_EQ(out.time, (double)i);
                    ASSERT_EQ(c.findEventByTime((double)i), i + 1ul) << "array " << a;
                }
            EXPECT_EQ(c.findEventByTime(-1.0), 0u);
        }
    }
}

// The store keeps what it needs per page, not per record: two million
// records cost little memory, not their 16 MB of positions.
TEST(JvStore, MemoryDoesNotGrowWithTheRecords)
{
    TempDir tmp;
    setenv("TMP", tmp.path().c_str(), 1);
    rusage before;
    getrusage(RUSAGE_SELF, &before);
    {
        DiskHeap h(128);
        CContext c(0, 0, "c", 1, 1, &h, nullptr);
        CEvent e(60, 0.0, 0, nullptr);
        e.state = 0x40;
        for (unsigned long i = 0; i < 2000000; i++) {
            e.time = (double)i;
            c.eventAdd(e);
        }
        rusage after;
        getrusage(RUSAGE_SELF, &after);
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 6 * 1024) << "KiB held for 2,000,000 records";
        CEvent out;
        c.eventGet(1999999, &out);
        EXPECT_EQ(out.time, 1999999.0);
        EXPECT_EQ(c.findEventByTime(1234567.0), 1234568u);
    }
    unsetenv("TMP");
}

TEST(JvCore, ErrorTextsEventStackAndSharedPointers)
{
    EXPECT_STREQ(CEventBase::errorString(0x20003), "Memory Exhasted");
    EXPECT_STREQ(CEventBase::errorString(17), "Unknown Error");
    EXPECT_STREQ(cpuTypeToString(93), "PPC603");
    EXPECT_STREQ(cpuTypeToString(7), "UNKNOWN");

    EventStack s;
    for (uint16_t t : {10, 20, 10}) {
        uint32_t p = t * 2u;
        s.push(CEvent(t, 0.0, 1, &p), t);
    }
    EXPECT_EQ(s.findEventByType(10, -1, 0), 2);
    EXPECT_EQ(s.findEventByType(20, 0, 40), 1);
    EXPECT_EQ(s.findEventByType(20, 0, 41), -1);
    EXPECT_EQ(s.findEventByContext(20, 0xffff), 1);
    s.moveToTop(0);
    EXPECT_EQ(s.at(0).event.type, 20);
    EXPECT_EQ(s.at(2).taskId, 10u);
    EXPECT_THROW(s.moveToTop(3), jv_error);

    struct Counted : smart_base {
        int *dead;
        explicit Counted(int *d) : dead(d) {}
        ~Counted() override { ++*dead; }
    };
    int dead = 0;
    {
        smart_ptr<Counted> a(new Counted(&dead));
        {
            smart_ptr<Counted> b = a;
            EXPECT_EQ(a->refcount(), 2u);
        }
        EXPECT_EQ(dead, 0);
    }
    EXPECT_EQ(dead, 1);
}

// ---------------------------------------------------------------------------
// Dictionary and event text (the shipped event database)

TEST(JvDictionary, EventTextsFollowTheDefaultFormat)
{
    JVEventBase eb(interp());
    CEventBase *b = eb.internal();
    unsigned p[7] = {0x1, 0x64, JV_NO_VALUE, JV_NO_VALUE, JV_NO_VALUE, JV_NO_VALUE, JV_NO_VALUE};
    EXPECT_EQ(b->eventAsString(52, 0.5, 0x41, p, nullptr, 1), "DISPATCH 0.5 { ctx=0x1 priority=0x64      } 0x41");
    EXPECT_EQ(b->eventAsString(56, 2, 0x40, p, nullptr, 1), "IDLE 2 { .ctx=0x1       } 0x40");
    p[1] = JV_NO_VALUE;
    EXPECT_EQ(b->eventAsString(52, 0.5, 0, p, "%1 %2 %%%9", 1), "ctx=0x1 priority=\"\" ");
    unsigned h = b->eventDataStore("AB", 2);
    unsigned u[7] = {0x1000, 2, h, JV_NO_VALUE, JV_NO_VALUE, JV_NO_VALUE, JV_NO_VALUE};
    EXPECT_EQ(b->eventAsString(40007, 1.25, 0, u, "%n %3", 0), "user7 4142");
    EXPECT_EQ(b->eventAsString(105, 1, 0, u, "%n", 0), "INT3_ENTER");
    EXPECT_EQ(b->eventAsString(1, 1, 0, u, nullptr, 0), "UNKNOWN EVENT TYPE");
    EventFormat f;
    ASSERT_TRUE(b->eventDictLookup(10000, &f));
    EXPECT_EQ(f.objArg, 4);
    EXPECT_EQ(b->objectIdParamNum(10000), 4);
    EXPECT_EQ(b->objectIdParamNum(10001), -1);    // not looked up yet
    // A format whose object argument is missing is unknown as a whole.
    Tcl_Eval(interp(), "array set jvEventInfo {30000,name x 30000,timestamp 1 30000,nArgs 0}");
    EXPECT_FALSE(b->eventDictLookup(30000, nullptr));
}

TEST(JvDictionary, ShippedDatabaseAgreesWithTheGeneratorFormats)
{
    JVEventBase eb(interp());
    CEventBase *b = eb.internal();
    FILE *p = popen((python + " " + generator() + " formats").c_str(), "r");
    ASSERT_TRUE(p);
    char line[1024];
    int checked = 0;
    while (fgets(line, sizeof line, p)) {
        std::istringstream is(line);
        unsigned id;
        std::string name;
        int ts, obj;
        is >> id >> name >> ts >> obj;
        EventFormat f;
        ASSERT_TRUE(b->eventDictLookup((unsigned short)id, &f)) << id;
        EXPECT_EQ(f.name, name) << id;
        EXPECT_EQ(f.hasTimeStamp, ts) << id;
        EXPECT_EQ(f.objArg, obj) << id;
        std::string arg;
        int k = 0;
        while (is >> arg) {
            size_t colon = arg.find(':');
            EXPECT_EQ(f.argName[k], arg.substr(0, colon)) << id;
            EXPECT_EQ(f.argType[k], arg.substr(colon + 1) == "STRING" ? JV_ARG_STRING : JV_ARG_UINT32) << id;
            k++;
        }
        EXPECT_EQ(f.nArgs, k) << id;
        checked++;
    }
    pclose(p);
    EXPECT_GT(checked, 600);
}

// ---------------------------------------------------------------------------
// Scenarios: each in both byte orders and every chunking gives the same base

struct Scenario {
    const char *name;
    const char *expected;
};

// Every scenario ends by switching to idle, whose events are then still
// held and never stored. Where that is idle's only switch, idle ends
// without events, and its one event at the start says that it did not
// run then (it never ran before that last switch).
const Scenario scenarios[] = {
    {"idle_first",
     "tA 100: 52@0.020/40[idle,64,fffffffe] 57@0.022/50 58@0.023/40 | "
     "idle 256: 56@0.010/40[-] 10007@0.012/40[100] 70@0.020/0"},
    {"task_reuse",
     "tB 50: 52@0.020/40[tA,32,fffffffe] 70@0.030/0 | tC 90: 70@0.020/0 52@0.030/40[tB,5a,fffffffe] | "
     "tA 100: 60@0.010/40 70@0.020/0 70@0.020/8 | idle 256: 70@0.010/0"},
    {"nested_interrupts",
     "INT8 -9: 110@0.010/40[tA] 70@0.011/0 70@0.012/40 100@0.013/0[tA] | "
     "INT3 -4: 105@0.011/40[INT8] 101@0.012/0[INT8] | tB 50: 52@0.020/40[tA,32,fffffffe] | "
     "tA 100: 60@0.005/40 70@0.010/0 70@0.013/40 70@0.020/0 | idle 256: 70@0.005/0"},
    {"level2_match",
     "unknown1 -1: 70@0.020/1 | unknown2 -1: 70@0.020/1 | tB 50: 52@0.020/40[tA,32,fffffffe] | "
     "tA 100: 10004@0.010/40[55] 10004@0.020/40[66] 70@0.020/0 | idle 256: 70@0.010/0"},
    {"stack_moves",
     "tB 50: 70@0.020/1 52@0.020/40[tA,32,fffffffe] | tC 60: 70@0.020/1 | "
     "tA 100: 10004@0.010/40[200] 10004@0.011/40[300] 70@0.020/0 | idle 256: 70@0.010/0"},
    {"rollover_wrap",
     "tA 100: 60@9.000/40 60@9.500/40 60@10.200/40 59@10.300/40 60@10.400/40 60@20.100/40 | "
     "idle 256: 70@9.000/0"},
    {"count_past_period",
     "tB 50: 52@0.020/40[tA,32,fffffffe] 60@9.000/40 60@9.999/40 60@10.000/40 60@10.200/40 60@20.050/40 "
     "70@20.100/0 | tA 100: 60@0.010/40 70@0.020/0 52@20.100/40[tB,64,fffffffe] 60@20.150/40 | "
     "idle 256: 70@0.010/0"},
    {"long_string",
     "%LONG% 100: 40007@0.010/40[1000,2,1] 20000@0.011/40[1234] | idle 256: 70@0.010/0"},
    {"locks_across_switches",
     "tB 50: 52@0.020/40[tA,32,fffffffe] 58@0.021/40 58@0.022/40 57@0.023/50 70@0.030/0 52@0.040/50[tA,32,fffffffe] "
     "60@0.041/50 | tA 100: 57@0.010/50 57@0.011/50 70@0.020/0 52@0.030/50[tB,64,fffffffe] 58@0.031/50 "
     "60@0.032/50 58@0.033/40 60@0.034/40 70@0.040/0 | idle 256: 70@0.010/0"},
    {"interrupts_across_switches",
     "INT8 -9: 110@0.010/40[tA] 70@0.011/0 70@0.014/40 60@0.015/40 70@0.016/0 | "
     "INT3 -4: 105@0.011/40[INT8] 70@0.012/0 | tB 50: 52@0.012/40[INT3,32,fffffffe] 60@0.013/40 100@0.014/0[INT8] | "
     "tA 100: 60@0.005/40 70@0.010/0 52@0.016/40[INT8,64,fffffffe] 100@0.017/0[tA] 70@0.017/40 60@0.018/40 | "
     "idle 256: 70@0.005/0"},
    {"deleted_and_rolled_across_switches",
     "tB 50: 52@9.500/40[tA,32,fffffffe] 59@9.600/40 70@10.200/0 70@10.200/8 | "
     "tC 60: 70@10.200/0 52@10.400/40[unknown1,3c,fffffffe] 60@20.100/40 | tA 100: 60@9.000/40 70@9.500/8 70@9.500/0 | "
     "unknown1 100: 52@10.200/40[tB,64,fffffffe] 60@10.300/40 70@10.400/0 | idle 256: 70@9.000/0"},
};

void PrintTo(const Scenario &s, std::ostream *os) { *os << s.name; }

class JvScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(JvScenario, SameResultInBothByteOrdersAndEveryChunking)
{
    const Scenario &s = GetParam();
    TempDir dir;
    std::string little = gen(dir, std::string("scenario ") + s.name + " --order little", "l.jvr");
    std::string big = gen(dir, std::string("scenario ") + s.name + " --order big", "b.jvr");
    ASSERT_EQ(little.substr(0, 2), std::string("\x04\x00", 2));
    ASSERT_EQ(big.substr(0, 2), std::string("\x00\x04", 2));
    std::string expected = s.expected;
    size_t at = expected.find("%LONG%");
    if (at != std::string::npos)
        expected.replace(at, 6, std::string(512, 'L'));    // a 600-byte name keeps 512 bytes

    // Parsed on one thread, and in parallel.
    for (bool parallel : {false, true}) {
        const char *how = parallel ? "in parallel" : "one thread";
        for (const std::string &bytes : {little, big}) {
            EXPECT_EQ(dump(*loadBytes(bytes, {4096}, parallel)), expected) << how;
            EXPECT_EQ(dump(*loadBytes(bytes, {1}, parallel)), expected) << "1-byte chunks, " << how;
            for (size_t split = 1; split < bytes.size(); split++)
                ASSERT_EQ(dump(*loadBytes(bytes, {split, bytes.size()}, parallel)), expected)
                    << "split at " << split << ", " << how;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Logs, JvScenario, ::testing::ValuesIn(scenarios),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(JvLoad, FilesMergeIntoOneBaseAndAMergedBaseIsNotSaved)
{
    TempDir dir;
    gen(dir, "scenario idle_first", "one.jvr");
    gen(dir, "scenario merge_second --order big", "two.jvr");
    JVEventBase eb(interp());
    EXPECT_EQ(eb.load(dir.file("one.jvr")), 0);
    std::string first = eb.tclCommandName();
    EXPECT_EQ(first.rfind("__eb", 0), 0u);
    EXPECT_DOUBLE_EQ(eb.secsPerTick(), 0.001);
    EXPECT_EQ(eb.thinMode(), 0u);
    EXPECT_EQ(eb.load(dir.file("two.jvr")), 0);
    EXPECT_EQ(eb.collections(), 2);
    EXPECT_EQ(eb.internal()->recordsRead(), 10u + 6u);
    EXPECT_EQ(dump(eb),
              "tX.1 80: 60@0.005/40 70@0.010/0 52@0.010/40[tX.1,50,fffffffe] | "
              "tA 100: 52@0.020/40[idle,64,fffffffe] 57@0.022/50 58@0.023/40 | "
              "idle 256: 56@0.010/40[-] 10007@0.012/40[100] 70@0.020/0 | idle.1 256: 70@0.005/0");
    // both logs begin at 5 ms: the second one's records before its first
    // time stamp do not pull the start back to 0
    EXPECT_DOUBLE_EQ(eb.startTime(), 0.005);
    EXPECT_DOUBLE_EQ(eb.endTime(), 0.030);
    EXPECT_EQ(eb.load(dir.file("missing.jvr")), -1);
    EXPECT_EQ(eb.collections(), 3);
    try {
        eb.saveAs(dir.file("saved.jvr"));
        FAIL() << "a merged base was saved";
    } catch (const jv_error &e) {
        EXPECT_NE(std::string(e.message()).find("merges 2 logs"), std::string::npos) << e.message();
    }
    EXPECT_NE(access(dir.file("saved.jvr").c_str(), F_OK), 0);
}

TEST(JvLoad, SavedFileIsTheLoadedFileAndACutRecordIsLeftOut)
{
    TempDir dir;
    std::string bytes = gen(dir, "scenario packs");
    // Cut inside the last record: the complete ones load.
    dir.write("cut.jvr", bytes.substr(0, bytes.size() - 3));
    JVEventBase eb(interp());
    ASSERT_EQ(eb.load(dir.file("cut.jvr")), 0);
    // The last switch is gone, so the one before it is held back too.
    EXPECT_EQ(eb.ctxFromName("tA").size(), 6u);
    EXPECT_EQ(loadBytes(bytes)->ctxFromName("tA").size(), 7u);
    EXPECT_EQ(eb.saveAs(dir.file("copy.jvr")), 0);
    EXPECT_EQ(readFile(dir.file("copy.jvr")), bytes.substr(0, bytes.size() - 3));
}

// What a load says of a log whose records stop at byte `at` of `total`.
std::string cutShort(size_t at, size_t total)
{
    return "log cut short at byte " + std::to_string(at) + ": the last record is incomplete; the " +
           std::to_string(total - at) + (total - at == 1 ? " byte" : " bytes") + " from there to the end were not read";
}

// A log that ends inside a record loads what it holds and says where it was
// cut; a file without one whole record is no log.
TEST(JvLoad, CutLogsWarnAndEmptyFilesAreErrors)
{
    TempDir dir;
    const std::string bytes = gen(dir, "scenario packs");
    const size_t last = bytes.size() - 14;    // the last record: 52, time, two parameters
    const std::string cutIn = cutShort(last, bytes.size() - 3), cutAfterId = cutShort(last, last + 2),
                      cutEnd = cutShort(bytes.size(), bytes.size() + 3);
    const struct {
        const char *what;
        std::string bytes;
        std::string warning, error;
    } cases[] = {
        {"whole", bytes, "", ""},
        {"cut in the last record", bytes.substr(0, bytes.size() - 3), cutIn, ""},
        {"cut after its id", bytes.substr(0, last + 2), cutAfterId, ""},
        {"stray bytes at the end", bytes + std::string("\x3c\x00\x07", 3), cutEnd, ""},
        {"one byte", bytes.substr(0, 1), "", " ends inside its first record"},
        {"first record cut", bytes.substr(0, 20), "", " ends inside its first record"},
        {"empty", "", "", " is empty"},
    };
    for (const auto &c : cases) {
        std::string path = dir.write("case.jvr", c.bytes);
        JVEventBase eb(interp());
        try {
            EXPECT_EQ(eb.load(path), 0) << c.what;
            EXPECT_EQ(c.error, "") << c.what << ": loaded";
            EXPECT_EQ(eb.warning(), c.warning) << c.what;
        } catch (const jv_error &e) {
            EXPECT_EQ(std::string(e.message()), "Invalid File: " + path + c.error) << c.what;
            EXPECT_EQ(e.code(), 2);
        }
        if (c.error.empty() && c.warning.empty())
            continue;
        // Fed byte by byte, as a live stream may come, the same is found,
        // also parsed in parallel.
        if (c.error.empty()) {
            for (bool parallel : {false, true}) {
                auto live = loadBytes(c.bytes, {1}, parallel);
                EXPECT_EQ(live->warning(), c.warning) << c.what << ", byte by byte, parallel " << parallel;
                EXPECT_EQ(dump(*live), dump(eb)) << c.what << ", parallel " << parallel;
            }
        }
    }
    // Two cut logs merged: both are told.
    dir.write("a.jvr", bytes.substr(0, bytes.size() - 3));
    JVEventBase merged(interp());
    merged.load(dir.file("a.jvr"));
    merged.load(dir.file("a.jvr"));
    EXPECT_EQ(merged.warning(), cutIn + "; " + cutIn);
}

// A log damaged in its middle (bytes 5000 to 5040 overwritten) reads as a
// record that never ends, so all after it is lost: the warning says how many
// bytes were not read, in the same words whether the log is parsed on one
// thread or in parallel. It used to say only where the reading stopped.
TEST(JvLoad, ADamagedLogTellsHowMuchWasNotRead)
{
    TempDir dir;
    std::string bytes = gen(dir, "large --records 2000");
    ASSERT_GT(bytes.size(), 15000u);
    bytes.replace(5000, 41, std::string(41, '\xff'));
    const std::string path = dir.write("damaged.jvr", bytes);
    struct EnvRestore {
        ~EnvRestore() { unsetenv("ZORVAN_JV_THREADS"); }
    } restore;
    std::string said[2];
    for (int k = 0; k < 2; k++) {
        setenv("ZORVAN_JV_THREADS", k ? "4" : "1", 1);
        JVEventBase eb(interp());
        ASSERT_EQ(eb.load(path), 0);
        EXPECT_EQ(eb.internal()->parallelCollections(), k ? 1u : 0u);
        said[k] = eb.warning();
    }
    const std::string head = "log cut short at byte ";
    ASSERT_EQ(said[0].compare(0, head.size(), head), 0) << said[0];
    const size_t at = std::stoul(said[0].substr(head.size()));
    EXPECT_GE(at, 4990u);
    EXPECT_LE(at, 5040u);
    EXPECT_EQ(said[0], cutShort(at, bytes.size()));
    EXPECT_EQ(said[1], said[0]) << "the parallel load says another thing";
}

// A load parsed in parallel (the loading thread following the log's state,
// workers parsing each chunk again, a storing thread) makes the base a load
// on one thread makes: a file load in chunks of the usual size, and a load
// from memory that ends a chunk at nearly every switch, read in pieces of
// 4096 bytes and of 1,000 bytes (so that chunks begin and end across them).
// Also for a cut end, a record the parser refuses in the middle (with an
// unknown id after it, which must not come first), an unknown id, a stretch
// of more than 4 MiB without a switch and a 5 MiB string (both end the
// parallel parse, and the rest is read one record at a time), and two logs
// merged into one base.
TEST(JvLoad, ParallelLoadEqualsTheOneThreadLoad)
{
    TempDir dir;
    // Several chunks of the usual size.
    const std::string log = gen(dir, "large --records 60000");
    std::string nest;
    for (int i = 0; i < 65; i++)
        nest += " 110:" + std::to_string(10 + i) + ":";
    const std::string nested = gen(dir, "raw" + nest + " 1:", "nested.jvr");
    const std::string unknown = gen(dir, "raw 1:", "unknown.jvr");
    // Ticks of the running task, 6 bytes each, for 4.8 MiB, then switches.
    std::string still;
    for (int i = 0; i < 840000; i++)
        still += std::string("\x3c\x00", 2) + std::string((const char *)&i, 4);
    const std::string after = gen(dir, "raw 52:900000:0x10000,50 60:900001: 56:900002: 52:900003:0x10100,51", "after.jvr");
    // A user event of a 5 MiB string among switches.
    std::string big = std::string("\x47\x9c", 2) + std::string("\x0a\0\0\0", 4) + std::string("\x00\x10\0\0", 4);
    const uint32_t bigLength = 5u << 20;
    big.append((const char *)&bigLength, 4);
    big += std::string(bigLength, 'z');
    const struct {
        const char *what;
        std::string bytes;
        const char *error;    // "" when it loads
    } cases[] = {
        {"whole", log, ""},
        {"cut end", log.substr(0, log.size() - 3), ""},
        {"refused by the parser, an unknown id after it", log + nested + log, "Interrupts nested deeper than 64 levels"},
        {"unknown id", log + unknown + log, "Unknown event received : type=1"},
        {"a long stretch without a switch", log + still + after + log, ""},
        {"a 5 MiB string", log + big + log, ""},
    };
    struct Outcome {
        std::string dump, warning, error;
        unsigned long records = 0, parallel = 0;
        double start = 0.0, end = 0.0;
    };
    // The variable is put back also when an expectation fails.
    struct EnvRestore {
        ~EnvRestore() { unsetenv("ZORVAN_JV_THREADS"); }
    } restore;
    auto outcome = [](JVEventBase &eb, const std::function<void()> &load) {
        Outcome out;
        try {
            load();
        } catch (const jv_error &e) {
            out.error = e.message();
        }
        out.dump = dump(eb);
        out.warning = eb.warning();
        out.records = eb.internal()->recordsRead();
        out.parallel = eb.internal()->parallelCollections();
        out.start = eb.startTime();
        out.end = eb.endTime();
        return out;
    };
    for (const auto &c : cases) {
        const std::string path = dir.write("case.jvr", c.bytes);
        std::vector<Outcome> out;
        for (const char *threads : {"1", "4"}) {
            setenv("ZORVAN_JV_THREADS", threads, 1);
            JVEventBase eb(interp());
            out.push_back(outcome(eb, [&] { eb.load(path); }));
        }
        // in parallel with a progress that shows the counts alone: the
        // storing is not paused at its reports, the counts still move up to
        // the file's size
        std::vector<long> reported;
        {
            setenv("ZORVAN_JV_THREADS", "4", 1);
            JVEventBase eb(interp());
            auto count = [](void *u, long done, long) {
                ((std::vector<long> *)u)->push_back(done);
                return 1;
            };
            out.push_back(outcome(eb, [&] { eb.load(path, count, &reported, nullptr, false); }));
        }
        if (!*c.error) {
            EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end())) << c.what;
            ASSERT_FALSE(reported.empty()) << c.what;
            EXPECT_EQ(reported.back(), (long)c.bytes.size()) << c.what;
        }
        for (size_t piece : {4096, 1000}) {
            JVEventBase eb(interp());
            out.push_back(outcome(eb, [&] { collect(eb, c.bytes, {piece}, 1000, true); }));
        }
        EXPECT_EQ(out[0].parallel, 0u) << c.what;
        EXPECT_NE(out[0].error.find(c.error), std::string::npos) << c.what << ": " << out[0].error;
        EXPECT_EQ(out[0].error.empty(), !*c.error) << c.what;
        EXPECT_GT(out[0].dump.size(), 100000u) << c.what;
        for (size_t k = 1; k < out.size(); k++) {
            EXPECT_EQ(out[k].parallel, 1u) << c.what << ", load " << k;
            EXPECT_EQ(out[k].error, out[0].error) << c.what << ", load " << k;
            EXPECT_EQ(out[k].warning, out[0].warning) << c.what << ", load " << k;
            EXPECT_EQ(out[k].records, out[0].records) << c.what << ", load " << k;
            EXPECT_TRUE(out[k].dump == out[0].dump) << c.what << ", load " << k << ": the bases differ";
        }
    }
    // Two logs into one base, the second in another byte order: its
    // interval is the two logs' own together (the second log's records
    // before its first time stamp have no time, not the time 0).
    const std::string other = gen(dir, "large --records 30000 --seed 5 --order big", "other.jvr");
    double start = 1e300, end = 0.0;
    for (const std::string *bytes : {&log, &other}) {
        JVEventBase eb(interp());
        Outcome alone = outcome(eb, [&] { collect(eb, *bytes, {4096}, 1000, false); });
        ASSERT_GT(alone.start, 0.0);
        start = std::min(start, alone.start);
        end = std::max(end, alone.end);
    }
    std::vector<Outcome> merged;
    for (bool parallel : {false, true}) {
        JVEventBase eb(interp());
        merged.push_back(outcome(eb, [&] {
            collect(eb, log, {4096}, 1000, parallel);
            collect(eb, other, {4096}, 1001, parallel);
        }));
        EXPECT_EQ(merged.back().parallel, parallel ? 2u : 0u);
        EXPECT_DOUBLE_EQ(merged.back().start, start) << (parallel ? "in parallel" : "one thread");
        EXPECT_DOUBLE_EQ(merged.back().end, end) << (parallel ? "in parallel" : "one thread");
    }
    EXPECT_EQ(merged[1].error, merged[0].error);
    EXPECT_TRUE(merged[1].dump == merged[0].dump) << "merged logs: the bases differ";
}

// Everything a load stores, folded into one number (64-bit FNV-1a): the
// base's interval and event count, each context's identity, its events'
// fields and every string (not where the store put them: its page layout is
// its own).
uint64_t storedDigest(const JVEventBase &eb)
{
    uint64_t h = 0xcbf29ce484222325ull;
    auto mix = [&h](const void *p, size_t n) {
        for (size_t i = 0; i < n; i++) {
            h ^= ((const unsigned char *)p)[i];
            h *= 0x100000001b3ull;
        }
    };
    auto num = [&mix](uint64_t v) { mix(&v, sizeof v); };
    auto real = [&num](double v) {
        uint64_t bits;
        memcpy(&bits, &v, sizeof bits);
        num(bits);
    };
    CEventBase *b = eb.internal();
    real(b->startTime());
    real(b->endTime());
    num(b->numEvents());
    for (size_t i = 0; i < b->size(); i++) {
        const CContext &c = (*b)[(unsigned)i];
        mix(c.name.data(), c.name.size());
        num(c.taskId);
        num((uint64_t)(int64_t)c.priority);
        num(c.size());
        for (unsigned long k = 0; k < c.size(); k++) {
            CEvent e;
            c.eventGet(k, &e);
            num(e.type);
            num(e.state);
            num(e.nParams);
            real(e.time);
            // A switch names its peer by a number counted over the process's
            // contexts: the peer's place in the base stands for it.
            if (e.nParams && b->isCtxSwitchEvent(e.type)) {
                const CContext *peer = b->contextFromUniqueId(e.params[0]);
                e.params[0] = peer ? (uint32_t)b->contextIndex(peer) : JV_NO_VALUE;
            }
            mix(e.params, 4 * e.nParams);
        }
    }
    num(b->eventDataCount());
    char text[JV_MAX_STRING];
    for (unsigned k = 0; k < b->eventDataCount(); k++)
        mix(text, (size_t)b->eventDataGet(k, text, b->eventDataSize(k)));
    return h;
}

// The bytes of the events' records in their contexts' own pages, with where
// each begins in its page, folded into one number (64-bit FNV-1a): the
// compact form itself, which readers of the store decode. (A page's last
// record is left out, as the next record's place is what tells its
// length; the pages a context shares with others are filled in another
// order by a parallel load.)
uint64_t recordsDigest(const JVEventBase &eb)
{
    constexpr unsigned char FIRST_OF_PAGE = 3 << 5;    // a record's time bits when it opens its page
    uint64_t h = 0xcbf29ce484222325ull;
    auto mix = [&h](const void *p, size_t n) {
        for (size_t i = 0; i < n; i++) {
            h ^= ((const unsigned char *)p)[i];
            h *= 0x100000001b3ull;
        }
    };
    CEventBase *b = eb.internal();
    for (size_t i = 0; i < b->size(); i++) {
        const CContext &c = (*b)[(unsigned)i];
        const unsigned long shared = c.sharedEvents();
        mix(&shared, sizeof shared);
        for (unsigned long k = shared; k + 1 < c.size(); k++) {
            const __va_index at = c.where(k), next = c.where(k + 1);
            if (next.page != at.page)
                continue;
            char rec[DiskHeap::pageSize()];
            const unsigned length = next.offset - at.offset;
            c.fetch(k, rec, length);
            mix(&at.offset, sizeof at.offset);
            if ((rec[0] & FIRST_OF_PAGE) == FIRST_OF_PAGE && length > 1) {
                // A page's first record names its time unit by its place
                // in the process's table of units, which the loads before
                // this one filled: that byte is left out (the counts after
                // it tell the unit).
                mix(rec, 1);
                mix(rec + 2, length - 2);
            } else {
                mix(rec, length);
            }
        }
    }
    return h;
}

// The speed work on the parser and the store must not change a byte of
// what a load stores. The digests were taken from the loads before that
// work (the records' before the encoder was made inline); a log that
// switches often (stacked level-1 events, interrupts, strings) and one
// that never switches (held events stored when there are too many), each
// on one thread, in parallel, and in parallel from memory with a chunk at
// nearly every switch.
TEST(JvLoad, StoredBaseIsTheSameByteForByte)
{
    TempDir dir;
    const std::string switching = gen(dir, "large --records 60000 --seed 3");
    // Logs written here: little-endian words after a time-base record of
    // 1,000,000 ticks a second.
    struct HandLog {
        std::string bytes;
        HandLog()
        {
            u16(4);
            for (uint32_t v : {90u, 1000000u, 999999u, 0u, 0u, 0u})
                u32(v);
        }
        void u16(uint16_t v) { bytes.append((const char *)&v, 2); }
        void u32(uint32_t v) { bytes.append((const char *)&v, 4); }
    };
    HandLog stillLog;
    auto u16 = [&](uint16_t v) { stillLog.u16(v); };
    auto u32 = [&](uint32_t v) { stillLog.u32(v); };
    for (uint32_t i = 0; i < 30000; i++) {
        const uint32_t t = 10 + 3 * i;
        u16(10004), u32(t), u32(i % 50);          // waits on the stack for its 602
        u16(60), u32(t + 1);                      // a tick, held in place
        if (i % 3 == 0)
            u16(602), u32(t + 2), u32(i % 50), u32(0), u32(0);
        else
            u16(i % 2 ? 57 : 58), u32(t + 2);
    }
    // Equal times: a stacked event, an event held in place at its time (a
    // stable order puts that first) and one after it, which the stacked
    // event must go before; a stacked state change takes the switch's time.
    HandLog tiesLog;
    auto t16 = [&](uint16_t v) { tiesLog.u16(v); };
    auto t32 = [&](uint32_t v) { tiesLog.u32(v); };
    for (uint32_t i = 0; i < 8000; i++) {
        const uint32_t t = 10 + 3 * i;
        t16(10004), t32(t), t32(i % 7);
        t16(60), t32(t);
        if (i % 2)
            t16(602), t32(t), t32(i % 7), t32(0), t32(0);
        t16(i % 3 ? 57 : 10030), t32(t + 1);
        if (i % 3 == 0)
            t32(i), t32(i + 1);
        t16(52), t32(t + 2), t32(0x10000 + i % 5), t32(50 + i % 5);
    }
    const struct {
        const char *what;
        const std::string &bytes;
        uint64_t digest;
        // The records' bytes, by the way the log loads (one thread, in
        // parallel, in parallel with small chunks): where pages begin and
        // end depends on the order the events reach them.
        uint64_t records[3];
    } cases[] = {
        {"switching", switching, 0x15e1aee117d84989ull,
         {0x56aa9368e9603130ull, 0xe80c4d20ad4cb40eull, 0xc6351cdd134e0560ull}},
        {"never switching", stillLog.bytes, 0x12cfb1a61d1173eeull,
         {0x9b62a38f816a4580ull, 0x06c6f331a09058f7ull, 0x06c6f331a09058f7ull}},
        {"equal times", tiesLog.bytes, 0xf9d489256aa55618ull,
         {0xa099bc3abd1d60c6ull, 0x6d7bbc2e3b775f36ull, 0xc9fa054997711f5bull}},
    };
    struct EnvRestore {
        ~EnvRestore() { unsetenv("ZORVAN_JV_THREADS"); }
    } restore;
    for (const auto &c : cases) {
        const std::string path = dir.write("case.jvr", c.bytes);
        int way = 0;
        for (const char *threads : {"1", "4", "small chunks"}) {
            setenv("ZORVAN_JV_THREADS", threads, 1);
            // A switch's record names its peer by a number counted over the
            // process's contexts: counted from one again, as in a process of
            // its own (no base of the tests is left by now), so that the
            // records' digest does not depend on the tests run before.
            CContext::nextSequence = 1;
            JVEventBase eb(interp());
            try {
                if (threads[0] == 's')
                    collect(eb, c.bytes, {4096}, 1000, true);
                else
                    ASSERT_EQ(eb.load(path), 0) << c.what;
            } catch (const jv_error &e) {
                FAIL() << c.what << ": " << e.message();
            }
            EXPECT_EQ(eb.internal()->parallelCollections(), threads[0] == '1' ? 0u : 1u) << c.what;
            EXPECT_GT(eb.numEvents(), 30000u) << c.what;
            EXPECT_EQ(storedDigest(eb), c.digest) << c.what << ", threads " << threads << std::hex
                                                  << ": 0x" << storedDigest(eb);
            EXPECT_EQ(recordsDigest(eb), c.records[way++]) << c.what << ", threads " << threads << std::hex
                                                           << ": the records 0x" << recordsDigest(eb);
        }
    }
}

// A file of 100 MiB or more is read in pieces of 1 MiB, each the read-ahead's
// own buffer taken whole (what the chunk being parsed carries over goes in
// the room before it): the parallel load stores what the one-thread load,
// which copies, stores, and tells the cut record at the end at its byte.
TEST(JvLoad, ALogReadInTheReadAheadsOwnBuffersLoadsAsOnOneThread)
{
    TempDir dir;
    const std::string path = dir.file("log.jvr");
    const std::string cmd = python + " " + generator() + " large --records 400000 --repeat-to-mb 101 -o " + path;
    ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
    const auto whole = std::filesystem::file_size(path);
    {
        std::ofstream(path, std::ios::binary | std::ios::app) << std::string("\x3c\x00\x01", 3);    // a tick cut short
    }
    const std::string cut = cutShort(whole, whole + 3);
    struct EnvRestore {
        ~EnvRestore() { unsetenv("ZORVAN_JV_THREADS"); }
    } restore;
    uint64_t digest[2];
    unsigned long events[2];
    for (int k = 0; k < 2; k++) {
        setenv("ZORVAN_JV_THREADS", k ? "4" : "1", 1);
        JVEventBase eb(interp());
        ASSERT_EQ(eb.load(path), 0);
        EXPECT_EQ(eb.internal()->parallelCollections(), k ? 1u : 0u);
        // The read-ahead thread's share is told, whether the load is parallel or not.
        EXPECT_GT(eb.internal()->parallelTimes().reading, 0.0);
        EXPECT_EQ(eb.warning(), cut);
        digest[k] = storedDigest(eb);
        events[k] = eb.numEvents();
    }
    EXPECT_GT(events[0], 12000000ul);
    EXPECT_EQ(events[1], events[0]);
    EXPECT_EQ(digest[1], digest[0]) << "the parallel load stored another base";
}

// The workers follow the processors the process may run on (a taskset, a
// container's cpuset), not the machine's: more workers than processors
// take turns with the loading and the storing thread.
TEST(JvLoad, WorkersAreOneAProcessorThisProcessMayRunOn)
{
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    const char *env = getenv("ZORVAN_JV_THREADS");
    const std::string envBefore = env ? env : "";
    // Put back also when an expectation fails.
    struct Restore {
        const cpu_set_t &set;
        const char *env;
        const std::string &value;
        ~Restore()
        {
            sched_setaffinity(0, sizeof set, &set);
            if (env)
                setenv("ZORVAN_JV_THREADS", value.c_str(), 1);
        }
    } restore{before, env, envBefore};
    unsetenv("ZORVAN_JV_THREADS");
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE; c++)
        if (CPU_ISSET(c, &before))
            cpus.push_back(c);
    const unsigned long long large = 100ull << 20, small = 1ull << 20;
    const struct {
        unsigned processors, workers;
    } cases[] = {{1, 0}, {2, 0}, {3, 3}, {4, 4}, {8, 8}, {12, 8}};
    for (const auto &c : cases) {
        if (c.processors > cpus.size())
            continue;    // not this machine's to try
        cpu_set_t some;
        CPU_ZERO(&some);
        for (unsigned k = 0; k < c.processors; k++)
            CPU_SET(cpus[k], &some);
        ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
        EXPECT_EQ(CEventCollector::processorsUsable(), c.processors);
        EXPECT_EQ(CEventCollector::bulkWorkersWanted(large), c.workers) << c.processors << " processors";
        EXPECT_EQ(CEventCollector::bulkWorkersWanted(small), 0u) << c.processors << " processors";
    }
    // The variable still decides.
    setenv("ZORVAN_JV_THREADS", "4", 1);
    EXPECT_EQ(CEventCollector::bulkWorkersWanted(small), 4u);
}

// Runs fn in a child process, answering what it said, or why it died.
static std::string inChild(const std::function<std::string()> &fn)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return "no pipe";
    pid_t pid = fork();
    if (pid < 0)
        return "no child";
    if (pid == 0) {
        close(pipeFds[0]);
        const std::string said = fn();
        const bool ok = write(pipeFds[1], said.data(), said.size()) == (ssize_t)said.size();
        _exit(ok ? 0 : 2);
    }
    close(pipeFds[1]);
    std::string said;
    char buf[512];
    for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;)
        said.append(buf, (size_t)n);
    close(pipeFds[0]);
    int status;
    if (waitpid(pid, &status, 0) != pid)
        return "lost the child";
    if (WIFSIGNALED(status))
        return "killed by signal " + std::to_string(WTERMSIG(status));
    return said;
}

// A log read through windows of its mapping that shrinks while it loads
// in parallel: the pages past its new end go, and reading them would
// raise SIGBUS. The load fails with a read error instead, and stores none
// of the zeros the pages read as (here the progress call cuts the log at
// the start of the piece just read, so that what the loading thread
// carries from it into the next, and the workers' chunks of it, are read
// again past the end). The load runs in a child: a fault not caught ends
// it.
TEST(JvLoad, ALogThatShrinksWhileMappedFailsTheLoadWithAReadError)
{
    TempDir dir;
    const std::string path = dir.file("log.jvr");
    const std::string cmd = python + " " + generator() + " large --records 400000 --repeat-to-mb 101 -o " + path;
    ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
    const std::string said = inChild([&] {
        setenv("ZORVAN_JV_THREADS", "4", 1);
        struct Cut {
            std::string path;
            int calls = 0;
        } cut{path};
        const unsigned long faults = jvWindowFaults();
        std::string r;
        {
            JVEventBase eb(interp());
            auto progress = [](void *data, long read, long) {
                Cut &c = *(Cut *)data;
                if (++c.calls == 3 && truncate(c.path.c_str(), read - (1L << 20)) != 0)
                    return 0;
                return 1;
            };
            try {
                r = eb.load(path, progress, &cut, nullptr, false) == 0 ? "loaded" : "failed";
            } catch (const jv_error &e) {
                r = e.message();
            }
        }
        return r + (jvWindowFaults() > faults ? " (faulted)" : "");
    });
    EXPECT_EQ(said, "Event Read Error: the log file shrank, or could not be read, while it was loaded (faulted)");
}

// A stream's reads never give the zeros a shrunk file's mapped pages read
// as: its bytes come as they were, then a read error (the file is cut
// inside the window being read).
TEST(JvLoad, FileStreamNeverGivesAShrunkFilesMissingBytes)
{
    TempDir dir;
    std::string bytes((6u << 20) + 5, '\0');
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = (char)(1 + i % 251);    // no zero byte
    const std::string path = dir.file("log.jvr");
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    const std::string said = inChild([&] {
        smart_ptr<EventStream> s(new FileStream(open(path.c_str(), O_RDONLY), path, true));
        std::vector<char> buf(1u << 16);
        size_t got = 0;
        try {
            for (;;) {
                const int r = s->read(buf.data(), (unsigned)buf.size());
                if (r < 0)
                    return std::string("ended");
                if (memcmp(buf.data(), bytes.data() + got, (size_t)r) != 0)
                    return "other bytes at " + std::to_string(got);
                got += (size_t)r;
                if (got == buf.size() && truncate(path.c_str(), (off_t)got) != 0)
                    return std::string("not cut");
            }
        } catch (const jv_error &e) {
            return std::string(e.message());
        }
    });
    EXPECT_EQ(said, "Event Read Error: the log file shrank, or could not be read, while it was loaded");
}

// The store's page file cannot grow (the disk full, here a file size
// limit) while a log loads in parallel: the storing fails, and the load
// with it, with the store's error (the parallel parse's end once put "the
// parallel load went astray: the events stored are not those counted" in
// its place, and left the collector to end the parse a second time, which
// crashed a collection ended after the error).
TEST(JvLoad, AStoreThatCannotWriteFailsTheParallelLoadWithItsError)
{
    TempDir dir, tmp;
    gen(dir, "large --records 200000");    // 1.8 MB, its pages about as many bytes
    const std::string said = inChild([&] {
        setenv("TMP", tmp.path().c_str(), 1);
        setenv("ZORVAN_JV_THREADS", "4", 1);
        signal(SIGXFSZ, SIG_IGN);    // a write past the limit fails with EFBIG instead
        rlimit limit{512u << 10, 512u << 10};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string r;
        {
            JVEventBase eb(interp());
            try {
                r = eb.load(dir.file("log.jvr")) == 0 ? "loaded" : "failed";
            } catch (const jv_error &e) {
                r = e.message();
            }
            r += eb.internal()->parallelCollections() ? " (in parallel)" : " (on one thread)";
        }
        return r;
    });
    EXPECT_NE(said.find("Pagefile"), std::string::npos) << said;
    EXPECT_NE(said.find("(in parallel)"), std::string::npos) << said;
}

// A worker handed a chunk's state with another chunk's bytes (the state it
// would begin from if the loading thread, or whatever gives the workers
// their start, went wrong) fails the chunk with "the parallel load went
// astray: ..." rather than reading a context where there is none (it once
// crashed). Driven through the parser plug-in's own entries, in a child
// process, so that a crash is a failure of this test alone.
TEST(JvLoad, AWorkerGivenAnotherChunksStateFailsItCleanly)
{
    // The records: switches among new and known tasks, interrupts entered
    // in one chunk and left in a later one, locks, stacked level-1 events
    // and the task states that complete them or not; and task names (a
    // task's first, the same again, another for a known id) among them,
    // whose outcomes are choices among the contexts.
    const struct {
        const char *what;
        bool names;
    } cases[] = {
        {"switches, task states and interrupts", false},
        {"task names among them", true},
    };
    for (const auto &c : cases) {
        JVEventBase eb(interp());
        CEventBase *b = eb.internal();
        std::string log;
        std::vector<uint32_t> quick(65536, 0);
        std::vector<record_layout> layouts(65536);
        std::map<size_t, unsigned> handles;    // a task name's string, by where its record begins
        auto word = [&log](uint32_t v) { log.append((const char *)&v, 4); };
        auto rec = [&](unsigned id, uint32_t ts, std::vector<uint32_t> params) {
            const EventFormat *f = b->eventFormatFind((unsigned short)id);
            ASSERT_TRUE(f) << id;
            ASSERT_EQ((size_t)f->nStreamArgs, params.size()) << id;
            record_layout &l = layouts[id];
            l.known = 1;
            l.hasTimeStamp = f->hasTimeStamp != 0;
            l.nParams = (uint8_t)params.size();
            l.fixedSize = (uint16_t)(2 + 4 * (l.hasTimeStamp + l.nParams));
            quick[id] = JV_QUICK_KNOWN | (l.hasTimeStamp ? (uint32_t)JV_QUICK_TIME : 0u) |
                        (uint32_t)l.nParams << JV_QUICK_COUNT_SHIFT | l.fixedSize;
            const uint16_t id16 = (uint16_t)id;
            log.append((const char *)&id16, 2);
            if (l.hasTimeStamp)
                word(ts);
            for (uint32_t p : params)
                word(p);
        };
        // A task name record (state, priority, 0, task id, the name's
        // length, the name), its string in the base as a load stores it.
        auto name = [&](uint32_t tid, const std::string &text) {
            record_layout &l = layouts[3];
            l.known = 1;
            l.nParams = 6;
            l.isString[5] = 1;
            l.strings = 1;
            l.fixedSize = 2 + 4 * 5;
            handles[log.size()] = b->eventDataStore(text.data(), (unsigned)text.size());
            log.append("\x03\x00", 2);
            for (uint32_t p : {0u, 60u, 0u, tid, (uint32_t)text.size()})
                word(p);
            log += text;
        };
        rec(4, 0, {90, 1000, 99999, 0, 0, 0});
        rec(0, 0, {7, 1, 90, 0x100, 0});
        uint32_t ts = 10;
        for (unsigned i = 0; i < 24; i++, ts += 10) {
            // new tasks at first, then known ones; task states of tasks
            // with and without contexts
            const uint32_t tid = 0x100 + 0x100 * (i < 12 ? i : i % 5);
            if (c.names && i % 3 == 0)
                name(tid, i % 2 ? "t" + std::to_string(tid) : "u" + std::to_string(i));
            rec(i % 4 == 2 ? 54 : 52, ts, {tid, 50 + i % 5});
            if (i % 3 == 0)
                rec(57, ts + 1, {});
            rec(10004, ts + 2, {tid + 0x100});
            rec(602, ts + 3, {i % 2 ? 0x9000 + i : tid, 0, 0});
            if (i % 4 != 1)
                rec(603, ts + 3, {0x9100 + i, 0, 0});
            if (i % 4 == 1)
                rec(110 + i % 3, ts + 4, {});
            if (i % 4 == 3)
                rec(100, ts + 5, {});
            if (i % 3 == 1)
                rec(58, ts + 6, {});
            rec(60, ts + 7, {});
        }
        rec(56, ts, {});

        const std::string said = inChild([&]() -> std::string {
            void *h = dlopen((celvane::test::buildBase() + "/host/lib/" + JV_PARSER_PLUGIN).c_str(), RTLD_NOW);
            if (!h)
                return "no plug-in";
            auto init = (jvParserInitFn)dlsym(h, JV_PARSER_ENTRY);
            smart_ptr<CParser> parser(init(b, nullptr));
            parser->beginCollection();
            if (!parser->bulkBegin(1))
                return "no parallel parse";
            // The chunks as the loading thread cuts them, with their bytes;
            // a task name, which the loading thread's run leaves, as the
            // collector hands it over.
            struct Cut {
                std::unique_ptr<CParserChunk> data;
                size_t begin, end;
            };
            std::vector<Cut> cuts;
            const auto *bytes = (const unsigned char *)log.data();
            size_t begin = 0;
            JvRun run{bytes, log.size(), 0, 0, 0, quick.data(), layouts.data(), false, 0, nullptr};
            for (size_t was = ~(size_t)0; run.pos != was && run.pos < log.size();) {
                was = run.pos;
                parser->bulkRun(run);
                if (run.ended) {
                    cuts.push_back(Cut{std::move(run.ended), begin, run.pos});
                    begin = run.recordStart;
                } else if (handles.count(run.pos)) {
                    uint32_t params[JV_MAX_PARAMS];
                    jvParamsClear(params);
                    memcpy(params, bytes + run.pos + 2, 4 * 5);
                    params[5] = handles[run.pos];
                    parser->parseOneEvent(3, 0, 0, 6, params);
                    run.recordStart = run.pos;
                    run.pos += 2 + 4 * 5 + params[4];
                }
            }
            if (run.pos != log.size())
                return "the loading thread stopped at byte " + std::to_string(run.pos);
            std::string r;
            JvStaged out;
            for (size_t i = 0; i < cuts.size(); i++) {
                for (size_t j = 0; j < cuts.size(); j++) {
                    const JvChunkInput in{bytes + cuts[j].begin, cuts[j].end - cuts[j].begin, quick.data(),
                                          layouts.data(), false, 0, true};
                    std::string e = "parsed";
                    try {
                        out.clear();
                        parser->bulkParse(*cuts[i].data, in, out);
                    } catch (const jv_error &x) {
                        e = x.message();
                    }
                    const bool astray = e.rfind("the parallel load went astray: ", 0) == 0;
                    if (i == j ? e != "parsed" : !astray)
                        r += "state " + std::to_string(i) + ", bytes " + std::to_string(j) + ": " + e + "\n";
                }
            }
            try {
                parser->bulkEnd(nullptr);
            } catch (const jv_error &) {
            }
            return std::to_string(cuts.size()) + " chunks\n" + r;
        });
        EXPECT_EQ(said.substr(said.find('\n') + 1), "") << c.what << ": " << said;
        EXPECT_GE(atoi(said.c_str()), 20) << c.what << ": " << said;
    }
}

// The store's pages of a log hold about as many bytes as the log (its
// events' times are counts of the log's timer), on one thread and in
// parallel; where events took 16 bytes and 4 a parameter, they took 2.5
// times the log.
static std::string newTasksLog(unsigned n);

// The store's pages against the log's bytes, for a log of many events and
// one of many contexts of two events each (which took a page each).
TEST(JvLoad, TheStoreTakesNoMoreThanTheLog)
{
    TempDir dir;
    gen(dir, "large --records 200000", "events.jvr");
    dir.write("contexts.jvr", newTasksLog(40000));
    struct EnvRestore {
        ~EnvRestore() { unsetenv("ZORVAN_JV_THREADS"); }
    } restore;
    for (const char *log : {"events.jvr", "contexts.jvr"})
        for (const char *threads : {"1", "4"}) {
            SCOPED_TRACE(std::string(log) + ", threads " + threads);
            const std::string path = dir.file(log);
            struct stat st;
            ASSERT_EQ(stat(path.c_str(), &st), 0);
            setenv("ZORVAN_JV_THREADS", threads, 1);
            JVEventBase eb(interp());
            ASSERT_EQ(eb.load(path), 0);
            EXPECT_GE(eb.numEvents(), 80000u);
            const double bytes = (double)eb.internal()->store().pages() * DiskHeap::pageSize();
            EXPECT_LE(bytes, 1.2 * (double)st.st_size) << bytes / (double)st.st_size << "x the log";
        }
}

// What a context costs in memory, with its event: its record, its page's
// entry and the base's lists of it (not the Tcl commands a load makes for
// it); a log of 400,000 contexts took 1.7 KB for each.
TEST(JvStore, AContextCostsAtMost256Bytes)
{
    JVEventBase eb(interp());
    CEventBase *base = eb.internal();
    const int n = 40000;
    std::vector<std::string> names;
    for (int i = 0; i < n; i++)
        names.push_back("t" + std::to_string(i));    // (the names' own bytes are made before)
    malloc_trim(0);
    const size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
    for (int i = 0; i < n; i++) {
        CContext *c = base->contextAdd(names[(size_t)i], 0x10000u + (unsigned)i, 50, 0);
        CEvent e(52, 1e-6 * i, 2, nullptr);
        e.state = 0;
        base->eventAdd(c, e);
    }
    ASSERT_EQ(base->contextFromUniqueId((*base)[(unsigned)(n - 1)].uniqueId()), &(*base)[(unsigned)(n - 1)]);
    const size_t after = mallinfo2().uordblks + mallinfo2().hblkhd;
    EXPECT_LE((double)(after - before) / n, 256.0) << "bytes a context";
}

// The base tells its own contexts from any other address it is handed,
// across its blocks of contexts, and forgets a deleted one; a context is
// found by its identity also after an earlier one was deleted.
TEST(JvStore, TheBaseKnowsItsContextsByAddressAndIdentity)
{
    JVEventBase eb(interp());
    CEventBase *base = eb.internal();
    std::vector<CContext *> made;
    for (int i = 0; i < 600; i++)    // more than two blocks' worth
        made.push_back(base->contextAdd("t" + std::to_string(i), 0x100u + (unsigned)i, 50, 0));
    for (CContext *c : made)
        ASSERT_TRUE(base->holds(c)) << c->name;
    JVEventBase other(interp());
    CContext *foreign = other.internal()->contextAdd("elsewhere", 7, 50, 0);
    const CContext *lastRoom = made.back() + 1;    // room in the last block not used yet
    const CContext *inside = reinterpret_cast<const CContext *>(reinterpret_cast<const char *>(made[300]) + 8);
    int onStack = 0;
    const std::pair<const char *, const CContext *> strangers[] = {
        {"another base's", foreign},
        {"the last block's unused room", lastRoom},
        {"inside a context", inside},
        {"on the stack", reinterpret_cast<const CContext *>(&onStack)},
        {"null", nullptr},
    };
    for (const auto &[what, p] : strangers)
        EXPECT_FALSE(base->holds(p)) << what;
    CContext *gone = made[257];
    const unsigned goneId = gone->uniqueId(), nextId = made[258]->uniqueId();
    const size_t count = base->size();
    base->contextDelete(gone);
    EXPECT_FALSE(base->holds(gone));
    EXPECT_EQ(base->size(), count - 1);
    EXPECT_TRUE(base->holds(made[256]) && base->holds(made[258]));
    EXPECT_EQ(base->contextFromUniqueId(goneId), nullptr);
    EXPECT_EQ(base->contextFromUniqueId(nextId), made[258]);
    base->contextDelete(gone);    // no longer the base's: nothing happens
    EXPECT_EQ(base->size(), count - 1);
    EXPECT_TRUE(base->holds(made[259]));
}

// A log of n switches to new tasks, each task of a priority before all
// earlier ones but idle: every switch makes a context.
static std::string newTasksLog(unsigned n)
{
    std::string log;
    auto u16 = [&](uint16_t v) { log.append((const char *)&v, 2); };
    auto u32 = [&](uint32_t v) { log.append((const char *)&v, 4); };
    u16(4);
    for (uint32_t v : {90u, 1000000u, 999999u, 0u, 0u, 0u})
        u32(v);
    for (unsigned i = 0; i < n; i++) {
        u16(52);
        u32(10 + i);
        u32(0x10000 + i);    // task id
        u32(1000 + n - i);   // priority
    }
    u16(56);
    u32(10 + n);
    return log;
}

// Forty thousand switches to new tasks: every one makes a context, and the
// contexts come out in their order with their peers named.
TEST(JvLoad, ManyNewContextsLoadInOrder)
{
    const unsigned n = 40000;
    const std::string log = newTasksLog(n);
    auto t0 = std::chrono::steady_clock::now();
    auto eb = loadBytes(log);
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ASSERT_EQ(eb->size(), n + 1);
    EXPECT_EQ((*eb)[0].name(), "idle");
    for (unsigned k = 1; k <= n; k++) {
        JVContext c = (*eb)[k];
        ASSERT_EQ(c.taskId(), 0x10000 + n - k) << k;
        ASSERT_EQ(c.priority(), (int)(1000 + k));
        ASSERT_EQ(eb->contextFromUniqueId(c.uniqueId()), c);
    }
    // The switch into task i names task i - 1 as the one it left.
    JVContext third = (*eb)[n - 2];
    ASSERT_EQ(third.taskId(), 0x10002u);
    JVContext other;
    ASSERT_TRUE(third[0].isContextSwitch(&other));
    EXPECT_EQ(other.taskId(), 0x10001u);
    EXPECT_EQ(eb->internal()->recordsRead(), n + 2);
    // A guard against work that grows with the square of the contexts (a
    // sort of the list per new context took 20 s here, the load itself takes
    // under half a second); the goal itself is the benchmark's.
    EXPECT_LT(secs, 10.0);
}

// What a load of many contexts costs in memory, all told: the library's,
// the parser's and Tcl's (the commands a load makes for them: a script
// calling one makes it then). Each context took 560 bytes here with a Tcl
// command for each of its two names, 300 without.
TEST(JvLoad, ManyContextsLoadInLittleMemory)
{
    const unsigned n = 40000;
    const std::string log = newTasksLog(n);
    malloc_trim(0);
    const size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
    auto eb = loadBytes(log);
    ASSERT_EQ(eb->size(), n + 1);
    const size_t after = mallinfo2().uordblks + mallinfo2().hblkhd;
    EXPECT_LE((double)(after - before) / n, 400.0) << "bytes a context";
    // The commands are there for a script that names them.
    Tcl_Interp *in = interp();
    const std::string cmd = eb->tclCommandName() + "." + (*eb)[n].name() + " taskId";
    ASSERT_EQ(Tcl_Eval(in, cmd.c_str()), TCL_OK) << Tcl_GetStringResult(in);
    EXPECT_STREQ(Tcl_GetStringResult(in), "0x00010000");
}

// A switch to a task whose only context is deleted makes a new context
// for the task id; the next switch finds that one, not the deleted one
// and not a third (on one thread and in parallel).
TEST(JvLoad, ASwitchToADeletedTaskMakesOneNewContext)
{
    TempDir dir;
    const std::string log = gen(dir, "raw 4::90,1000000,999999,0,0,0 3::8,50,0,7,len,s=alpha 52:100:7,50 "
                                     "56:200: 52:300:7,50 56:400: 52:500:7,50 56:600:");
    for (bool parallel : {false, true}) {
        auto eb = loadBytes(log, {4096}, parallel);
        std::vector<std::string> names;
        for (unsigned k = 0; k < eb->size(); k++)
            if ((*eb)[k].taskId() == 7)
                names.push_back((*eb)[k].name());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"alpha", "unknown1"})) << (parallel ? "in parallel" : "on one thread");
    }
}

// Hostile or corrupt streams end with a clear error, never a crash.
struct BadLog {
    const char *what;
    std::string args;          // generator words (raw mode) or "" for bytes below
    std::string bytes;
    const char *error;
};

TEST(JvLoad, CorruptStreamsGiveClearErrors)
{
    std::string nest;
    for (int i = 0; i < 65; i++)
        nest += " 110:" + std::to_string(10 + i) + ":";
    const std::string head = "4::90,1000,9999,0,0,0 0::7,1,90,256,0 ";
    const BadLog cases[] = {
        {"first record not event 4", "", std::string("\x00\x05\x00\x00", 4), "does not begin with a time-base record"},
        {"unknown event id", head + "1:", "", "Unknown event received : type=1"},
        {"interrupts nested past 64", head + nest, "", "Interrupts nested deeper than 64 levels"},
        {"ticks per second 0", "4::90,0,9999,0,0,0", "", "ticks per second 0"},
    };
    for (const BadLog &c : cases) {
        TempDir dir;
        if (c.args.empty())
            dir.write("log.jvr", c.bytes);
        else
            gen(dir, "raw " + c.args);
        JVEventBase eb(interp());
        try {
            eb.load(dir.file("log.jvr"));
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const jv_error &e) {
            EXPECT_NE(std::string(e.message()).find(c.error), std::string::npos) << c.what << ": " << e.message();
        }
    }
}

TEST(JvLoad, IllegalFormatsAreRefused)
{
    // Formats defined for this test only: more than seven arguments, a
    // string with no 32-bit field before it, a switch that has seven
    // parameters already.
    Tcl_Eval(interp(), R"(
        foreach {id ts types} {
            30001 1 {UINT32 UINT32 UINT32 UINT32 UINT32 UINT32 UINT32 UINT32}
            30002 0 {STRING}
            30003 1 {UINT32 STRING STRING}
        } {
            set jvEventInfo($id,name) bad$id
            set jvEventInfo($id,timestamp) $ts
            set jvEventInfo($id,objArg) -1
            set jvEventInfo($id,nArgs) [llength $types]
            set k 0
            foreach t $types {
                set jvEventInfo($id,arg${k}type) $t
                set jvEventInfo($id,arg${k}name) a$k
                incr k
            }
        })");
    for (unsigned id : {30001u, 30002u, 30003u}) {
        JVEventBase eb(interp());
        std::string bytes("\x04\x00\x5a\0\0\0\xe8\x03\0\0\x0f\x27\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 26);
        bytes += std::string(1, (char)(id & 0xff)) + std::string(1, (char)(id >> 8)) + std::string(40, '\0');
        try {
            collect(eb, bytes, {4096});
            ADD_FAILURE() << id << " accepted";
        } catch (const jv_error &e) {
            EXPECT_EQ(std::string(e.message()), "Illegal event format for type " + std::to_string(id));
            EXPECT_EQ(e.code(), 5);
        }
    }
    // Changed formats of the database's own events (after the base has read
    // the database): a switch whose record already fills the seven slots; a
    // task name given as a number, so that its handle comes from the stream.
    struct Case {
        const char *what, *tcl, *records, *error;
    } cases[] = {
        {"switch with seven parameters",
         "set jvEventInfo(52,nArgs) 7; foreach k {2 3 4 5 6} {"
         " set jvEventInfo(52,arg${k}type) UINT32; set jvEventInfo(52,arg${k}name) x$k }",
         "52:10:1,2,3,4,5,6,7", "no free parameter"},
        {"task name handle outside the store", "set jvEventInfo(3,arg5type) UINT32", "3::0,1,0,256,5,0x999",
         "Invalid string handle"},
        {"task name longer than its string", "set jvEventInfo(3,arg5type) UINT32",
         "40000:5:1,len,s=abc 3::0,1,0,512,600,0", "Invalid string length"},
    };
    for (const Case &c : cases) {
        TempDir dir;
        gen(dir, std::string("raw 4::90,1000,9999,0,0,0 ") + c.records);
        JVEventBase eb(interp());
        Tcl_Eval(interp(), c.tcl);
        try {
            collect(eb, readFile(dir.file("log.jvr")), {4096});
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const jv_error &e) {
            EXPECT_NE(std::string(e.message()).find(c.error), std::string::npos) << c.what << ": " << e.message();
        }
    }
}

// ---------------------------------------------------------------------------
// Live collection: the generator plays the target

TEST(JvLive, CollectedStreamIsSavedByteForByte)
{
    TempDir dir;
    std::string bytes = gen(dir, "large --records 3000 --order big");
    int ls = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(ls, (sockaddr *)&a, sizeof a), 0);
    socklen_t len = sizeof a;
    getsockname(ls, (sockaddr *)&a, &len);
    listen(ls, 1);
    Process target("jvgen", {python, generator(), "target", "--port", std::to_string(ntohs(a.sin_port)),
                             "--chunks", "1,3,700,4096", "--end", "0", dir.file("log.jvr")});
    target.start();
    pollfd lp{ls, POLLIN, 0};
    ASSERT_EQ(poll(&lp, 1, 20000), 1);
    int s = accept(ls, nullptr, nullptr);
    ASSERT_GE(s, 0);
    std::string capture;
    {
        JVEventBase eb(interp());
        eb.beginCollection(s);
        capture = eb.capturePath();
        bool ended = false;
        for (int rounds = 0; !ended && rounds < 100000; rounds++) {
            pollfd p{s, POLLIN | POLLPRI, 0};
            ASSERT_EQ(poll(&p, 1, 20000), 1) << "target went quiet";
            if (p.revents & POLLPRI) {
                eb.handleException(s);
                auto *stream = dynamic_cast<SocketStream *>(eb.internal()->collector(s)->stream());
                ASSERT_TRUE(stream);
                EXPECT_EQ(stream->endMarker(), '0');
                ended = true;
            } else if (eb.readEventData(s) == 0) {
                ended = true;    // the target closed without an end marker
            }
        }
        ASSERT_TRUE(ended);
        EXPECT_LT(eb.readEventData(s), 0);    // after the end marker the stream is closed
        eb.endCollection(s);
        EXPECT_GT(eb.numEvents(), 1000u);
        EXPECT_EQ(eb.saveAs(dir.file("saved.jvr")), 0);
        JVEventBase fromFile(interp());
        ASSERT_EQ(fromFile.load(dir.file("saved.jvr")), 0);
        EXPECT_EQ(dump(fromFile), dump(eb));
    }
    close(s);
    close(ls);
    EXPECT_EQ(readFile(dir.file("saved.jvr")), bytes);
    EXPECT_NE(access(capture.c_str(), F_OK), 0) << "capture file left behind";
    EXPECT_EQ(target.wait(), 0);
}

TEST(JvLive, SocketStreamTellsWouldBlockFromClosed)
{
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    TempDir dir;
    int cfd = open(dir.file("cap").c_str(), O_WRONLY | O_CREAT, 0600);
    {
        smart_ptr<EventStream> s(new SocketStream(sv[0], cfd));
        char buf[16];
        EXPECT_EQ(s->read(buf, sizeof buf), JV_WOULD_BLOCK);
        ASSERT_EQ(write(sv[1], "abc", 3), 3);
        EXPECT_EQ(s->read(buf, sizeof buf), 3);
        close(sv[1]);
        EXPECT_EQ(s->read(buf, sizeof buf), 0);
        s->close();
        EXPECT_EQ(s->read(buf, sizeof buf), -1);
    }
    EXPECT_EQ(readFile(dir.file("cap")), "abc");
    EXPECT_EQ(fcntl(sv[0], F_GETFD), 0) << "the socket belongs to its owner";
    EXPECT_EQ(fcntl(cfd, F_GETFD), -1) << "the capture file is closed with the stream";
    close(sv[0]);
}

// A log file is read a few pieces ahead on a thread of the stream's own:
// whatever the reads' sizes, they give the file's bytes in order, once, and
// then its end; a stream closed or dropped before the end stops reading.
TEST(JvLoad, FileStreamGivesTheFileInOrderInReadsOfAnySize)
{
    TempDir dir;
    std::string bytes((5u << 19) + 7, '\0');    // two and a half read-ahead pieces and a few bytes
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = (char)(i * 2654435761u >> 13);
    const std::string path = dir.file("log.jvr");
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    auto stream = [&](const std::string &p) { return smart_ptr<EventStream>(new FileStream(open(p.c_str(), O_RDONLY), p)); };
    smart_ptr<EventStream> s = stream(path);
    std::string got;
    std::vector<char> buf(3u << 20);
    const unsigned sizes[] = {1, 4096, 1u << 20, 3000001, 13, 524289};
    for (size_t k = 0;; k++) {
        const int r = s->read(buf.data(), sizes[k % std::size(sizes)]);
        if (r < 0)
            break;
        ASSERT_GT(r, 0);
        got.append(buf.data(), (size_t)r);
        ASSERT_LE(got.size(), bytes.size());
    }
    EXPECT_TRUE(got == bytes) << got.size() << " bytes read of " << bytes.size();
    EXPECT_EQ(s->read(buf.data(), 16), -1) << "the end stays the end";
    s->close();
    EXPECT_EQ(s->read(buf.data(), 16), -1);

    // Closed after its first read, and dropped without a read.
    smart_ptr<EventStream> early = stream(path);
    ASSERT_EQ(early->read(buf.data(), 10), 10);
    EXPECT_EQ(std::string(buf.data(), 10), bytes.substr(0, 10));
    early->close();
    EXPECT_EQ(early->read(buf.data(), 16), -1);
    { smart_ptr<EventStream> unread = stream(path); }

    const std::string empty = dir.file("empty.jvr");
    {
        std::ofstream(empty, std::ios::binary);
    }
    EXPECT_EQ(stream(empty)->read(buf.data(), 16), -1);

    // Its read-ahead buffers themselves, exchanged for the reader's, mixed
    // with reads: a buffer is given only whole (not once a read took part
    // of it, nor for fewer bytes than it holds, nor for a smaller buffer
    // that it would read into), its bytes after the room it leaves, and the
    // bytes come in order all the same. A mapped stream's buffers are
    // windows of the file whose room holds the bytes before them.
    for (const bool map : {false, true}) {
        SCOPED_TRACE(map ? "mapped" : "read into buffers");
        smart_ptr<EventStream> s2(new FileStream(open(path.c_str(), O_RDONLY), path, map));
        EXPECT_EQ(s2->exchangeSize(), 0u) << "no read-ahead before the first read";
        ASSERT_EQ(s2->read(buf.data(), 1000), 1000);
        const size_t whole = s2->exchangeSize(), head = s2->exchangeHead();
        ASSERT_GT(whole, head);
        EXPECT_EQ(s2->exchangeMaps(), map);
        std::string got2(buf.data(), 1000);
        JvBytes mine(new unsigned char[whole]);
        EXPECT_EQ(s2->readExchange(mine, whole, 1u << 30), JV_NO_EXCHANGE) << "a buffer already read from";
        ASSERT_EQ(s2->read(buf.data(), (unsigned)(whole - head - 1000)), (int)(whole - head - 1000));
        got2.append(buf.data(), whole - head - 1000);
        JvBytes small(new unsigned char[whole - 1]);
        if (!map) {
            EXPECT_EQ(s2->readExchange(small, whole - 1, 1u << 30), JV_NO_EXCHANGE) << "a buffer too small";
        }
        EXPECT_EQ(s2->readExchange(mine, whole, 4096), JV_NO_EXCHANGE) << "fewer bytes asked than it holds";
        unsigned exchanged = 0;
        for (;;) {
            unsigned char *before = mine.get();
            const int r = s2->readExchange(mine, whole, 1u << 30);
            if (r < 0)
                break;
            ASSERT_GT(r, 0);
            EXPECT_NE(mine.get(), before) << "the stream's buffer in place of the reader's";
            EXPECT_EQ(mine.get_deleter().mapped != 0, map);
            if (map) {
                EXPECT_TRUE(memcmp(mine.get(), got2.data() + got2.size() - head, head) == 0)
                    << "a window's room holds the bytes before it";
            }
            got2.append((const char *)mine.get() + head, (size_t)r);
            exchanged++;
        }
        EXPECT_EQ(exchanged, 2u);
        EXPECT_TRUE(got2 == bytes) << got2.size() << " bytes read of " << bytes.size();
        EXPECT_EQ(s2->read(buf.data(), 16), -1);
    }
}

// ---------------------------------------------------------------------------
// Analysis packs

namespace {
std::string packPath(const char *name) { return celvane::test::buildBase() + "/host/lib/jvap/" + name + ".so"; }

std::list<JVContext> allContexts(const JVEventBase &eb)
{
    std::list<JVContext> l;
    for (JVEBIter it = eb.begin(); it != eb.end(); ++it)
        l.push_back(*it);
    return l;
}
}  // namespace

TEST(JvPacks, CpuPackFindsIdlePeriodsAndExportsThroughTcl)
{
    TempDir dir;
    gen(dir, "scenario packs");
    JVEventBase eb(interp());
    ASSERT_EQ(eb.load(dir.file("log.jvr")), 0);
    JVAnalysisPack pack(&eb);
    ASSERT_EQ(pack.analysisPackLoad(packPath("cpu-jvap")), 1);
    EXPECT_EQ(pack.resultCtxName(), "cpuUsage");
    EXPECT_EQ(pack.niceName(), "CPU Usage");
    EXPECT_EQ(pack.flags(), 3);
    EXPECT_EQ(pack.perform(eb.startTime() - 1, eb.endTime(), allContexts(eb)), 1);
    EXPECT_EQ(pack.numResults(), 6);
    EXPECT_EQ(pack.eventValueAdd(1.0, 1), 0);
    Tcl_Eval(interp(), "lsort -stride 2 [array get jvExportData]");
    EXPECT_STREQ(Tcl_GetStringResult(interp()),
                 "a1 Time a2 1.000000 a3 2.500000 b1 {Idle Period} b2 0.500000 b3 0.500000");
    // An export that fails keeps the cells; one that succeeds clears them.
    Tcl_Eval(interp(), "proc jvExportExcel {n} {error refused}");
    EXPECT_EQ(pack.resultsExport(), 0);
    EXPECT_EQ(pack.numResults(), 6);
    Tcl_Eval(interp(), "proc jvExportExcel {n} {set ::exported [array get ::jvExportData]}");
    EXPECT_EQ(pack.resultsExport(), 1);
    EXPECT_EQ(pack.numResults(), 0);
    EXPECT_EQ(Tcl_Eval(interp(), "info exists jvExportData"), TCL_OK);
    EXPECT_STREQ(Tcl_GetStringResult(interp()), "0");
    Tcl_Eval(interp(), "llength $exported");
    EXPECT_STREQ(Tcl_GetStringResult(interp()), "12");
}

TEST(JvPacks, MemPackRunningTotalBecomesAComputedContext)
{
    TempDir dir;
    gen(dir, "scenario packs");
    JVEventBase eb(interp());
    ASSERT_EQ(eb.load(dir.file("log.jvr")), 0);
    JVAnalysisPack pack(&eb);
    EXPECT_EQ(pack.analysisPackLoad(dir.file("none.so")), 0);
    ASSERT_EQ(pack.analysisPackLoad(packPath("mem-jvap")), 1);
    EXPECT_EQ(pack.cellAdd("a1", "x"), 0);
    {
        // An interval that begins at the first event leaves that one out.
        JVAnalysisPack later(pack);
        EXPECT_EQ(later.perform(eb.startTime(), eb.endTime(), allContexts(eb)), 1);
        EXPECT_EQ(later.numResults(), 2);
        JVAnalysisPack none(pack);
        EXPECT_EQ(none.perform(eb.endTime(), eb.endTime() + 1, allContexts(eb)), 1);
        EXPECT_EQ(none.numResults(), 0);
        EXPECT_EQ(none.resultsExport(), 1);
        EXPECT_TRUE(!eb.ctxFromName("memUsage")) << "an export of no values adds no context";
    }
    EXPECT_EQ(pack.perform(eb.startTime() - 1, eb.endTime(), allContexts(eb)), 1);
    EXPECT_EQ(pack.numResults(), 3);
    EXPECT_EQ(pack.resultsExport(), 1);
    EXPECT_EQ(pack.numResults(), 0);
    JVContext mem = eb.ctxFromName("memUsage");
    ASSERT_FALSE(!mem);
    EXPECT_TRUE(mem.isIdle());
    std::string values;
    for (unsigned long i = 0; i < mem.size(); i++)
        values += std::to_string((int)mem[i].param(0)) + "@" + std::to_string(mem[i].timeStamp()).substr(0, 3) + " ";
    EXPECT_EQ(values, "100@0.1 150@1.6 120@1.7 ");
    std::string cmd = eb.tclCommandName() + ".memUsage events";
    ASSERT_EQ(Tcl_Eval(interp(), cmd.c_str()), TCL_OK);
    EXPECT_STREQ(Tcl_GetStringResult(interp()), "3");
}

// ---------------------------------------------------------------------------
// Handles

namespace {
// Records what a query over a context saw.
struct Recorder : JVQuery {
    std::string seen;
    void queryStart(double t, const JVEvent &e) override { seen += "start@" + std::to_string(t).substr(0, 5) + "=" + std::to_string(e.type()) + " "; }
    int queryEvent(double t, const JVEvent *e) override
    {
        seen += e ? std::to_string(e->type()) + "#" + std::to_string(currentIndex) + " " : "end@" + std::to_string(t).substr(0, 5) + " ";
        return 1;
    }
    void queryEnd(double) override { seen += "done"; }
};
}  // namespace

TEST(JvHandles, QueriesIteratorsNamesAndTclApply)
{
    TempDir dir;
    auto eb = loadBytes(gen(dir, "scenario nested_interrupts"));
    JVContext tA = eb->ctxFromName("tA"), int8 = eb->ctxFromName("INT8");
    ASSERT_FALSE(!tA);
    EXPECT_TRUE(!eb->ctxFromName("nosuch"));
    EXPECT_TRUE(int8.isInterrupt());
    EXPECT_FALSE(tA.isIdle());
    EXPECT_EQ(tA.eventBase(), eb.get());

    // The event in force at the start is included; the end is reported alone.
    Recorder r;
    tA.query(r, 0.011, 0.0135);
    EXPECT_EQ(r.seen, "start@0.011=70 70#1 70#2 end@0.013 done");
    EXPECT_EQ(r.startIndex, 2u);
    EXPECT_EQ(r.endIndex, 3u);
    Recorder none;
    tA.query(none, 0.5, 0.5);
    EXPECT_EQ(none.seen, "");

    // A switch names the context on its other side, both ways.
    JVEvent enter = int8[0];
    JVContext other;
    EXPECT_TRUE(enter.isContextSwitch(&other));
    EXPECT_EQ(other.name(), "tA");
    EXPECT_EQ(eb->contextFromUniqueId(tA.uniqueId()).name(), "tA");
    EXPECT_FALSE(tA[0].isContextSwitch(&other));
    EXPECT_THROW(tA[0].param(0), jv_error);
    EXPECT_THROW(tA(99), jv_error);

    // Iterators of different contexts at the same index.
    JVCtxIter a = tA(1), b = int8(1);
    EXPECT_NE(a, b);
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_TRUE(tA(0) < a);
    EXPECT_EQ((a + 2L).index(), a.index() + 2);
    EXPECT_FALSE(tA.findEventByTime(1.0));    // past the end converts to false

    JVEvent unknown(5.0);
    EXPECT_EQ(unknown.name(), "UNKNOWN");
    EXPECT_EQ(eb->eventName(unknown), "SEARCH_KEY");
    EXPECT_EQ(eb->eventName(int8[0]), "INT%d_ENTER");

    // A Tcl command applied to an event: the command, the event's text and
    // the context's name, each one word.
    Tcl_Eval(interp(), "proc seen {text ctx} {return \"$ctx: $text\"}");
    EXPECT_EQ(eb->eventApplyTclCmd(tA(0), "seen"), "tA: TICK 0.005 {        } 0x40");

    std::ostringstream os;
    eb->printOn(os, 2);
    EXPECT_NE(os.str().find("JVContext : INT3 taskId:3 priority:-4 with 2 events."), std::string::npos) << os.str();

    // A base made without an interpreter makes its own.
    JVEventBase own(nullptr);
    EXPECT_NE(own.tclInterp(), interp());
    EXPECT_EQ(own.load(dir.file("log.jvr")), 0);
    EXPECT_EQ(dump(own), dump(*eb));

    // A computed context of no values, with its command.
    JVContext empty = eb->computedContextAdd("nothing", nullptr, 0, 0, 0);
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_EQ(empty.priority(), 300);
    std::string cmd = eb->tclCommandName() + ".nothing events";
    ASSERT_EQ(Tcl_Eval(interp(), cmd.c_str()), TCL_OK);
    EXPECT_STREQ(Tcl_GetStringResult(interp()), "0");
}

TEST(JvLoad, ProgressIsReportedAndCanAbort)
{
    TempDir dir;
    std::string bytes = gen(dir, "scenario level2_match");
    ASSERT_LT(bytes.size(), 200u);
    struct Progress {
        std::vector<long> seen;
        long stopAt;
    };
    // A file under 100 bytes a chunk is one byte: progress moves byte by byte.
    auto count = [](void *u, long done, long size) {
        auto *p = (Progress *)u;
        p->seen.push_back(done);
        EXPECT_GT(size, 0);
        return done < p->stopAt ? 1 : 0;
    };
    dir.write("small.jvr", bytes.substr(0, 90));
    Progress all{{}, 1 << 30};
    JVEventBase eb(interp());
    ASSERT_EQ(eb.load(dir.file("small.jvr"), count, &all), 0);
    EXPECT_EQ(all.seen.size(), 90u);
    EXPECT_EQ(all.seen.back(), 90);

    Progress stop{{}, 60};
    JVEventBase aborted(interp());
    try {
        aborted.load(dir.file("log.jvr"), count, &stop);
        FAIL() << "not aborted";
    } catch (const jv_error &e) {
        EXPECT_STREQ(e.message(), "Aborted");
    }
    EXPECT_EQ(stop.seen.back(), 60);
    EXPECT_EQ(aborted.collections(), 1);
}

TEST(JvLoad, ParserPluginFailuresAreClearErrors)
{
    TempDir dir;
    gen(dir, "scenario idle_first");
    mkdir(dir.file("empty").c_str(), 0700);
    dir.write("empty/rovuzi.so", "");
    mkdir(dir.file("noentry").c_str(), 0700);
    std::string pack = readFile(celvane::test::buildBase() + "/host/lib/jvap/cpu-jvap.so");
    dir.write("noentry/rovuzi.so", pack);
    const struct {
        const char *plugins, *error;
    } cases[] = {
        {"empty", "FAILED : "},
        {"noentry", "Unable to find parser-init function"},
    };
    for (const auto &c : cases) {
        setenv("ZORVAN_PLUGIN_PATH", dir.file(c.plugins).c_str(), 1);
        JVEventBase eb(interp());
        try {
            eb.load(dir.file("log.jvr"));
            ADD_FAILURE() << c.plugins << ": loaded";
        } catch (const jv_error &e) {
            EXPECT_EQ(std::string(e.message()).rfind(c.error, 0), 0u) << e.message();
            EXPECT_EQ(e.code(), 5);
        }
    }
    unsetenv("ZORVAN_PLUGIN_PATH");
}

// A stream that makes its bytes as they are read: a head, then one byte
// repeated, then a tail.
class LazyStream : public EventStream {
public:
    LazyStream(std::string head, size_t fill, std::string tail) : head_(std::move(head)), fill_(fill), tail_(std::move(tail)) {}
    int read(void *buffer, unsigned n) override
    {
        size_t total = head_.size() + fill_ + tail_.size();
        if (pos_ >= total)
            return -1;
        size_t c = std::min<size_t>(n, total - pos_);
        char *out = (char *)buffer;
        for (size_t i = 0; i < c; i++, pos_++)
            out[i] = pos_ < head_.size() ? head_[pos_]
                     : pos_ < head_.size() + fill_ ? 'z'
                                                    : tail_[pos_ - head_.size() - fill_];
        return (int)c;
    }
    void close() override {}
    void handleException() override {}
    int nBytesAvail(int n) const override { return n; }

private:
    std::string head_;
    size_t fill_;
    std::string tail_;
    size_t pos_ = 0;
};

TEST(JvLoad, HostileStreamsCannotMakeTheReaderHoldThem)
{
    TempDir dir;
    // A user event announcing a 48 MiB string: it is read through, its first
    // 512 bytes kept, and the record after it is read.
    const size_t huge = 48u << 20;
    std::string head = gen(dir, "raw 4::90,1000,9999,0,0,0 0::7,1,90,256,0 3::0,1,0,256,len,s=tA", "head.jvr");
    head += std::string("\x47\x9c", 2) + std::string("\x0a\0\0\0", 4) + std::string("\x00\x10\0\0", 4);
    uint32_t len = (uint32_t)huge;
    head.append((const char *)&len, 4);
    std::string tail = gen(dir, "raw 20000:11:0x1234 52:20:256,1 56:30:", "tail.jvr");
    // On one thread, and in parallel (which gives up at a record that long
    // and reads on one record at a time).
    for (bool parallel : {false, true}) {
        rusage before;
        getrusage(RUSAGE_SELF, &before);
        JVEventBase eb(interp());
        CEventBase *b = eb.internal();
        b->beginCollection(7, smart_ptr<EventStream>(new LazyStream(head, huge, tail)), 0, nullptr);
        b->collector(7)->bulkAllow(parallel ? 4 : 0, 1);
        while (b->collectEvents(7, 65536) >= 0) {
        }
        eb.endCollection(7);
        rusage after;
        getrusage(RUSAGE_SELF, &after);
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 16 * 1024)
            << "KiB held while a 48 MiB string went by, parallel " << parallel;
        EXPECT_EQ(b->parallelCollections(), parallel ? 1u : 0u);
        JVContext tA = eb.ctxFromName("tA");
        ASSERT_EQ(tA.size(), 4u) << dump(eb);
        EXPECT_EQ(tA[0].type(), 40007u);
        EXPECT_EQ(tA[0].param(1), 512u);
        EXPECT_EQ(b->eventDataSize(tA[0].param(2)), 512);
        EXPECT_EQ(tA[1].type(), 20000u);
        EXPECT_EQ(tA[1].param(0), 0x1234u);
    }

    // A log that never switches: the events held for the next switch are
    // stored in batches rather than piling up.
    std::string ticks = gen(dir, "raw 4::90,1000,9999,0,0,0 0::7,1,90,256,0 3::0,1,0,256,len,s=tA", "ticks.jvr");
    std::string tick("\x3c\x00\x05\x00\x00\x00", 6);
    for (int i = 0; i < 70000; i++)
        ticks += tick;
    JVEventBase quiet(interp());
    collect(quiet, ticks, {4096});
    EXPECT_GE(quiet.ctxFromName("tA").size(), 65536u);
}
