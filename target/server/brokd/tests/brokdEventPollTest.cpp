// The server's event poll: after each request it asks the agent for events
// only when the agent's last reply said it held some (its timer also asks
// one that has said nothing for a while), yet an event raised while no
// request is in flight still reaches the tools, by their queue and by
// their notification socket, within the poll's stated bound.
#include "celvane/brokdTest.h"

#include <targetctl.h>

#include <chrono>
#include <fstream>
#include <future>

using namespace brokdtest;

namespace {

// Lines of the back end's trace that name `what`.
int traceCount(const std::string &file, const std::string &what)
{
    std::ifstream in(file);
    std::string line;
    int n = 0;
    while (std::getline(in, line))
        n += line.find(what) != std::string::npos;
    return n;
}

TEST_F(Server, RequestsToAQuietAgentCostNoEventRoundTrip)
{
    std::string trace = rig.dir.file("bkend.log");
    ASSERT_TRUE(rig.up({"-Bd", trace}));
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "reader"));
    uint32_t counter = symbol("counter");
    int reads0 = traceCount(trace, "ZDB_MEM_READ"), polls0 = traceCount(trace, "ZDB_EVENT_GET");
    const int N = 60;
    for (int i = 0; i < N; i++) {
        std::string b;
        ASSERT_EQ(t.read(counter, 4, b), 0u);
        ASSERT_EQ(be32(b), 5u);
    }
    int reads = traceCount(trace, "ZDB_MEM_READ") - reads0;
    int polls = traceCount(trace, "ZDB_EVENT_GET") - polls0;
    // Each read crossed to the agent; the polls after them did not, but for
    // the server's timer (one every 200 ms at most) while they ran.
    EXPECT_GE(reads, N);
    EXPECT_LT(polls, N / 3) << polls << " event requests for " << reads << " reads";
}

TEST_F(Server, BreakpointHitWithNoRequestInFlightReachesToolsWithinTheBound)
{
    ASSERT_TRUE(rig.up());
    Tool t, queued, notified;
    ASSERT_TRUE(t.attach(rig.fullName(), "dbg"));
    ASSERT_TRUE(queued.attach(rig.fullName(), "queue"));
    ASSERT_TRUE(notified.attach(rig.fullName(), "socket"));
    NotifyListener listener;
    ASSERT_TRUE(listener.enable(notified));

    uint32_t square = symbol("square");
    ASSERT_EQ(t.stopAt(square), 0u);
    ASSERT_NE(listener.readUntil("ZPX_EVENT_EVTPT_ADDED"), "");
    queued.drain();

    // The task starts after the create's reply, which said "nothing
    // pending": the breakpoint is hit while no request crosses the link,
    // and only the server's timer can find it.
    ZPX_MSG_CONTEXT_DESC cc{};
    cc.contextType = CONTEXT_TASK;
    cc.entry = square;
    cc.args[0] = 3;
    cc.name = const_cast<char *>("hit");
    ZPX_MSG_CONTEXT ctx{};
    ASSERT_EQ(t.call(ZPX_CONTEXT_CREATE, cc, ctx), 0u);
    auto t0 = std::chrono::steady_clock::now();
    std::string got = listener.readUntil("ZPX_EVENT_TEXT_ACCESS");
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - t0).count();
    ASSERT_NE(got.find("ZPX_EVENT_TEXT_ACCESS"), std::string::npos) << got;
    // The stated bound is TGT_EVENT_POLL_MS + TGT_EVENT_IDLE_MS; the rest
    // is room for a loaded machine.
    EXPECT_LT(ms, TGT_EVENT_POLL_MS + TGT_EVENT_IDLE_MS + 750) << ms << " ms";
    // The same event waits in the other tool's queue.
    EXPECT_NE(queued.waitEvent("ZPX_EVENT_TEXT_ACCESS", 1000), "");

    // A tool waiting on ZPX_EVENT_GET for the next hit gets it as soon.
    auto waiter = std::async(std::launch::async, [&] {
        auto w0 = std::chrono::steady_clock::now();
        std::string line = queued.waitEvent("ZPX_EVENT_TEXT_ACCESS", 5000);
        return std::make_pair(line, std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - w0).count());
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ZPX_MSG_CONTEXT ctx2{};
    ASSERT_EQ(t.call(ZPX_CONTEXT_CREATE, cc, ctx2), 0u);
    auto [line, waited] = waiter.get();
    EXPECT_NE(line, "");
    EXPECT_LT(waited, 100 + TGT_EVENT_POLL_MS + TGT_EVENT_IDLE_MS + 750) << waited << " ms";

    for (uint32_t id : {ctx.contextId, ctx2.contextId}) {
        ZPX_MSG_CONTEXT k{};
        k.contextType = CONTEXT_TASK;
        k.contextId = id;
        ZPX_MSG_RESULT r{};
        t.call(ZPX_CONTEXT_KILL, k, r);
    }
}

}  // namespace
