// A target that goes silent under a running server (its simulator stopped
// or killed): the server finds it by itself, tells every tool, answers for
// it at once instead of letting each request wait out the link's time-out,
// and takes the link up again when the target answers.
#include "celvane/brokdTest.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <future>

using namespace brokdtest;

namespace {

using Clock = std::chrono::steady_clock;

long msSince(Clock::time_point t0)
{
    return (long)std::chrono::duration_cast<milliseconds>(Clock::now() - t0).count();
}

// The process state letter of /proc/<pid>/stat ('T' once stopped).
char procState(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string s;
    std::getline(in, s);
    size_t close = s.rfind(')');
    return close == std::string::npos || close + 2 >= s.size() ? '?' : s[close + 2];
}

bool waitState(pid_t pid, char want, int ms = 10000)
{
    for (int i = 0; i < ms / 10; i++) {
        if (procState(pid) == want)
            return true;
        std::this_thread::sleep_for(milliseconds(10));
    }
    return false;
}

// A simulator stopped by the test runs again whatever becomes of the test.
struct Resume {
    pid_t pid;
    ~Resume()
    {
        if (pid > 0)
            kill(pid, SIGCONT);
    }
};

// Stops the rig's simulator and waits until it is stopped.
bool stopTarget(Rig &rig)
{
    rig.sim->signal(SIGSTOP);
    return waitState(rig.sim->pid(), 'T');
}

uint32_t infoGet(Tool &t)
{
    ZPX_MSG_TOOL_ID in{};
    ZPX_MSG_TS_INFO out{};
    uint32_t e = t.call(ZPX_TS_INFO_GET, in, out);
    t.release(ZPX_TS_INFO_GET, out);
    return e;
}

// How the target goes silent and comes back.
struct Silence {
    const char *name;
    bool stop;   // SIGSTOP/SIGCONT; else killed and started again
};

class SilentTarget : public ::testing::TestWithParam<Silence> {
protected:
    Rig rig;
};

}  // namespace

// The tools hear it without asking anything of the target: one takes its
// lines with ZPX_EVENT_GET, one has a notification socket. Meanwhile every
// request that needs the target, and the information request, is answered
// at once as not attached; the link comes back with the target, the lines
// say so, and what the target holds is read again.
TEST_P(SilentTarget, IsToldToEveryToolAnsweredAtOnceAndTakenUpAgain)
{
    const Silence &how = GetParam();
    ASSERT_TRUE(rig.up());
    Tool polled, notified;
    ASSERT_TRUE(polled.attach(rig.fullName(), "polled"));
    ASSERT_TRUE(notified.attach(rig.fullName(), "notified"));
    NotifyListener listener;
    ASSERT_TRUE(listener.enable(notified));
    polled.drain();
    uint32_t counter = symbol("counter");
    std::string got;
    ASSERT_EQ(polled.read(counter, 4, got), 0u);
    ASSERT_EQ(infoGet(polled), 0u);

    Resume resume{how.stop ? rig.sim->pid() : 0};
    if (how.stop) {
        ASSERT_TRUE(stopTarget(rig));
    } else {
        rig.sim->signal(SIGKILL);
        ASSERT_NE(rig.sim->wait(milliseconds(10000)), -1);
    }
    // No tool asks: the server's own watch finds the silence (the rig's
    // back end gives up after 2 seconds).
    std::string down = listener.readUntil("TARGET_LINK_DOWN");
    EXPECT_NE(down.find("TARGET_LINK_DOWN 0x100d"), std::string::npos) << down;
    EXPECT_NE(polled.waitEvent("TARGET_LINK_DOWN"), "");
    EXPECT_TRUE(rig.server->waitForLine("Target localhost does not answer (ZPX_ERR_AGENT_"))
        << rig.server->log();

    // Known lost: nothing waits for the target any more.
    auto t0 = Clock::now();
    EXPECT_EQ(infoGet(polled), ZPX_ERR_SVR_TARGET_NOT_ATTACHED);
    EXPECT_EQ(polled.read(counter, 4, got), ZPX_ERR_SVR_TARGET_NOT_ATTACHED);
    std::string answer;
    EXPECT_EQ(notified.command("tasks", &answer), ZPX_ERR_SVR_TARGET_NOT_ATTACHED);
    EXPECT_LT(msSince(t0), 1000) << "requests waited for the silent target";
    EXPECT_TRUE(rig.server->running());

    if (how.stop)
        rig.sim->signal(SIGCONT);
    else
        ASSERT_TRUE(rig.startSim());
    EXPECT_NE(listener.readUntil("TARGET_LINK_UP"), "");
    EXPECT_NE(polled.waitEvent("TARGET_LINK_UP"), "");
    EXPECT_TRUE(rig.server->waitForLine("Target localhost answers again")) << rig.server->log();
    EXPECT_EQ(infoGet(polled), 0u);
    ASSERT_EQ(polled.read(counter, 4, got), 0u);
    EXPECT_EQ(be32(got), 5u);
    // told once each way
    std::string log = rig.server->log();
    EXPECT_EQ(log.find("does not answer"), log.rfind("does not answer")) << log;
}

INSTANTIATE_TEST_SUITE_P(Server, SilentTarget,
                         ::testing::Values(Silence{"stopped", true}, Silence{"killed", false}),
                         [](const ::testing::TestParamInfo<Silence> &i) { return std::string(i.param.name); });

// While one tool's request waits for a target that has just gone silent,
// another tool asking the server about the target is answered at once, and
// so is that tool itself after the request it sent: neither the exchange
// in progress nor a poll after a request holds them for the link's
// time-out.
TEST_F(Server, ASilentTargetHoldsNoToolButTheOneWaitingOnIt)
{
    ASSERT_TRUE(rig.up());
    Tool waiting, asking;
    ASSERT_TRUE(waiting.attach(rig.fullName(), "waiting"));
    ASSERT_TRUE(asking.attach(rig.fullName(), "asking"));
    ASSERT_EQ(infoGet(asking), 0u);
    uint32_t counter = symbol("counter");
    Resume resume{rig.sim->pid()};
    std::atomic<bool> done{false};
    std::future<uint32_t> reader;
    // The other tool keeps asking from before the target goes silent until
    // well past the time-out (2 s): the poll after each of its requests
    // may be the first exchange to meet the silence.
    long worst = 0;
    uint32_t last = 0;
    bool stopped = false, reading = false;
    auto t0 = Clock::now();
    while (msSince(t0) < 4500) {
        if (!stopped && msSince(t0) > 300) {
            ASSERT_TRUE(stopTarget(rig));
            stopped = true;
        }
        if (!reading && msSince(t0) > 800) {
            reading = true;
            reader = std::async(std::launch::async, [&] {
                std::string b;
                uint32_t e = waiting.read(counter + 0x100, 4, b);   // not cached: to the agent
                done = true;
                return e;
            });
        }
        auto a = Clock::now();
        last = infoGet(asking);
        worst = std::max(worst, msSince(a));
        std::this_thread::sleep_for(milliseconds(2));
    }
    EXPECT_LT(worst, 1000) << "the information request waited for the target";
    EXPECT_EQ(last, ZPX_ERR_SVR_TARGET_NOT_ATTACHED);
    EXPECT_TRUE(done);
    uint32_t e = reader.get();
    EXPECT_TRUE(e == ZPX_ERR_AGENT_COMMUNICATION_ERROR || e == ZPX_ERR_SVR_TARGET_NOT_ATTACHED)
        << std::hex << e;
    rig.sim->signal(SIGCONT);
    EXPECT_NE(asking.waitEvent("TARGET_LINK_UP"), "");
    std::string got;
    EXPECT_EQ(waiting.read(counter, 4, got), 0u);
}

// A peer that keeps asking the server to attach a lost target holds the
// link's reconnection (each try waits the back end's time-out) but no
// other tool: their information and event requests are answered at once
// meanwhile, and the link is taken up once the target answers.
TEST_F(Server, AttachRequestsToALostTargetStallNoOtherTool)
{
    ASSERT_TRUE(rig.up());
    Tool pusher, other;
    ASSERT_TRUE(pusher.attach(rig.fullName(), "pusher") && other.attach(rig.fullName(), "other"));
    Resume resume{rig.sim->pid()};
    ASSERT_TRUE(stopTarget(rig));
    ASSERT_NE(other.waitEvent("TARGET_LINK_DOWN"), "");
    std::atomic<bool> stop{false};
    std::atomic<int> tries{0};
    auto attacher = std::async(std::launch::async, [&] {
        while (!stop) {
            ZPX_MSG_TOOL_ID in{};
            ZPX_MSG_RESULT out{};
            pusher.call(ZPX_TARGET_ATTACH, in, out);
            pusher.release(ZPX_TARGET_ATTACH, out);
            tries++;
        }
    });
    long worst = 0;
    auto t0 = Clock::now();
    while (msSince(t0) < 5000) {
        auto a = Clock::now();
        EXPECT_EQ(infoGet(other), ZPX_ERR_SVR_TARGET_NOT_ATTACHED);
        ZPX_MSG_TOOL_ID in{};
        ZPX_MSG_EVENT_DESC ev{};
        EXPECT_EQ(other.call(ZPX_EVENT_GET, in, ev), 0u);
        other.release(ZPX_EVENT_GET, ev);
        worst = std::max(worst, msSince(a));
        std::this_thread::sleep_for(milliseconds(20));
    }
    EXPECT_LT(worst, 1000) << "another tool's attach requests held this one";
    EXPECT_GE(tries.load(), 1);
    rig.sim->signal(SIGCONT);
    EXPECT_NE(other.waitEvent("TARGET_LINK_UP"), "");
    stop = true;
    attacher.get();
    std::string got;
    EXPECT_EQ(other.read(symbol("counter"), 4, got), 0u);
}
