// The user-space kernel layer on its own, under a small driver of the
// test's: message ordering in queues, flushing, shared data blocks, the
// scheduler, module installation and the console.

#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>
#include "ddi/host.h"

namespace {

// These counters are shared by echoWsrv, which several test threads may run through ddi_run(), and
// by the tests that read them. They carry over from one test to the next, so a test that checks
// them resets them first.
std::atomic<int> g_inside{0}, g_most{0}, g_runs{0};
std::atomic<bool> g_slow{false};

// The test driver's write service forwards what its queue holds to the
// stream head, and keeps track of how many runs of it overlap.
int echoWsrv(queue_t *q)
{
    int now = ++g_inside;
    int most = g_most;
    // A failed exchange reloads most with the stored value. With now = 2 and most = 1, if another
    // thread has meanwhile stored 3, most becomes 3 and the loop ends without lowering the
    // maximum.
    while (now > most && !g_most.compare_exchange_weak(most, now)) {
    }
    g_runs++;
    // The sleep keeps a run inside the counted region longer, so that an overlap would show up.
    if (g_slow)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    while (mblk_t *mp = getq(q)) {
        // qreply sends up the read side, so that is the direction whose room is checked.
        if (!canputnext(RD(q))) {
            // The message goes back to the front to keep the order. Without the break, getq would
            // hand out the same message again.
            putbq(q, mp);
            break;
        }
        qreply(q, mp);
    }
    --g_inside;
    return 0;
}
int echoWput(queue_t *q, mblk_t *mp)
{
    // Messages are only queued here, so forwarding, back-pressure and ordering all rest on
    // echoWsrv.
    putq(q, mp);
    return 0;
}
int echoOpen(queue_t *q, dev_t *, int, int, cred_t *)
{
    q->q_ptr = WR(q)->q_ptr = q;
    qprocson(q);
    return 0;
}
int echoClose(queue_t *q, int, cred_t *)
{
    qprocsoff(q);
    return 0;
}

// The limits are packets of 0 to 4096 bytes, a high-water mark of 1000 and a low-water mark of
// 100. The tests queue at most 210 bytes, below the high-water mark.
struct module_info echoInfo = {1, "echo", 0, 4096, 1000, 100};
// STREAMS takes open and close from the read side's qinit, so the write side leaves them null.
struct qinit echoR = {nullptr, nullptr, echoOpen, echoClose, nullptr, &echoInfo, nullptr};
struct qinit echoW = {echoWput, echoWsrv, nullptr, nullptr, nullptr, &echoInfo, nullptr};
struct streamtab echoTab = {&echoR, &echoW, nullptr, nullptr};
struct cb_ops echoCb = {nodev, nodev, nodev, nodev, nodev, nodev, nodev, nodev, nodev, nodev, nodev,
                        nochpoll, ddi_prop_op, &echoTab, D_MP};
int echoAttach(dev_info_t *, ddi_attach_cmd_t) { return DDI_SUCCESS; }
int echoDetach(dev_info_t *, ddi_detach_cmd_t) { return DDI_SUCCESS; }
struct dev_ops echoOps = {DEVO_REV, 0, nullptr, nullptr, nullptr, echoAttach, echoDetach, nullptr, &echoCb, nullptr};
struct modldrv echoDrv = {&mod_driverops, "echo", &echoOps};
struct modlinkage echoLinkage = {MODREV_1, {&echoDrv, nullptr, nullptr, nullptr}};

class LayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(mod_install(&echoLinkage), 0);
        ASSERT_EQ(ddi_open("echo", 0, true, ddi_cred_root(), &s_), 0);
        wq_ = ddi_stream_wq(s_);
    }
    void TearDown() override
    {
        // TearDown also runs after a fatal failure in SetUp, when s_ may still be null. The stream
        // must close first, as mod_remove answers EBUSY while one is open.
        if (s_)
            ddi_close(s_);
        EXPECT_EQ(mod_remove(&echoLinkage), 0);
        // A message that a test forgot to free shows up here.
        EXPECT_EQ(ddi_blocks_live(), 0);
    }
    // Every byte holds the tag, so the first one is enough to identify the message in drainTags.
    mblk_t *msg(int type, uint8_t tag, size_t len = 1)
    {
        mblk_t *mp = ddi_mkdata(std::vector<uint8_t>(len, tag).data(), len);
        mp->b_datap->db_type = (uchar_t)type;
        return mp;
    }
    std::vector<int> drainTags()
    {
        std::vector<int> tags;
        while (mblk_t *mp = getq(wq_)) {
            tags.push_back(*mp->b_rptr);
            freemsg(mp);
        }
        return tags;
    }
    ddi_stream_t *s_ = nullptr;
    queue_t *wq_ = nullptr;
};

TEST_F(LayerTest, HighPriorityMessagesGoFirst)
{
    putq(wq_, msg(M_DATA, 1, 10));
    putq(wq_, msg(M_PCPROTO, 2, 20));
    putq(wq_, msg(M_DATA, 3, 30));
    putbq(wq_, msg(M_DATA, 4, 40));     // back in front of the ordinary ones
    putq(wq_, msg(M_PCPROTO, 5, 50));   // behind the other high-priority one
    putbq(wq_, msg(M_PCPROTO, 6, 60));  // at the very start
    EXPECT_EQ(wq_->q_count, 210u);
    // The queue grows as 1; 2 1; 2 1 3; 2 4 1 3; 2 5 4 1 3; 6 2 5 4 1 3.
    EXPECT_EQ(drainTags(), (std::vector<int>{6, 2, 5, 4, 1, 3}));
    EXPECT_EQ(wq_->q_count, 0u);
}

TEST_F(LayerTest, FlushDataKeepsControlMessages)
{
    putq(wq_, msg(M_DATA, 1));
    putq(wq_, msg(M_CTL, 2));
    putq(wq_, msg(M_PROTO, 3));
    putq(wq_, msg(M_PCPROTO, 4));
    // FLUSHDATA takes M_DATA, M_PROTO and M_PCPROTO, whatever their priority; M_CTL goes only with
    // FLUSHALL.
    flushq(wq_, FLUSHDATA);
    EXPECT_EQ(drainTags(), (std::vector<int>{2}));
    putq(wq_, msg(M_CTL, 2));
    flushq(wq_, FLUSHALL);
    EXPECT_EQ(drainTags(), (std::vector<int>{}));
}

TEST_F(LayerTest, SharedDataBlocksLiveUntilTheLastHolder)
{
    mblk_t *a = msg(M_DATA, 7, 100);
    mblk_t *b = dupb(a);
    EXPECT_EQ(a->b_datap, b->b_datap);
    EXPECT_EQ(a->b_datap->db_ref, 2);
    // Two message blocks plus the one data block they share.
    EXPECT_EQ(ddi_blocks_live(), 3);
    freeb(a);
    EXPECT_EQ(b->b_datap->db_ref, 1);
    EXPECT_EQ(*b->b_rptr, 7);
    b->b_cont = msg(M_DATA, 8, 5);
    EXPECT_EQ(msgdsize(b), 105u);
    // freemsg releases the whole b_cont chain, where freeb releases a single block.
    freemsg(b);
    ddi_fail_allocb(2);
    EXPECT_EQ(allocb(10, BPRI_HI), nullptr);
    EXPECT_EQ(allocb(10, BPRI_LO), nullptr);
    mblk_t *c = allocb(10, BPRI_LO);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ((uintptr_t)c->b_rptr % 16, 0u) << "blocks start aligned";
    freeb(c);
}

TEST_F(LayerTest, FullHeadHoldsBackAndDrainingResumes)
{
    ddi_head_set_full(s_, true);
    for (uint8_t i = 0; i < 3; i++)
        ddi_write(s_, msg(M_DATA, i));
    EXPECT_EQ(ddi_head_count(s_), 0u);
    EXPECT_EQ(wq_->q_count, 3u);
    // Only a lower bound is checked, since one service run may find several messages queued.
    EXPECT_GE(ddi_head_refused(s_), 1u);
    ddi_head_set_full(s_, false);   // the refused service procedure runs again
    for (uint8_t i = 0; i < 3; i++) {
        // A wait of 0 means the messages must have reached the head by the time ddi_head_set_full
        // returns.
        mblk_t *mp = ddi_head_get(s_, 0);
        ASSERT_NE(mp, nullptr);
        EXPECT_EQ(*mp->b_rptr, i);
        freemsg(mp);
    }
    EXPECT_EQ(ddi_head_get(s_, 20), nullptr) << "a wait for nothing ends at its time-out";
}

TEST_F(LayerTest, ServiceProcedureNeverRunsTwiceAtOnce)
{
    g_inside = g_most = g_runs = 0;
    g_slow = true;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++)
        threads.emplace_back([this] {
            for (int i = 0; i < 200; i++) {
                qenable(wq_);
                ddi_run();
            }
        });
    for (auto &t : threads)
        t.join();
    g_slow = false;
    // The 800 qenable calls may lead to fewer runs, as enabling an already scheduled queue adds
    // none.
    EXPECT_GT(g_runs.load(), 0);
    EXPECT_EQ(g_most.load(), 1);
}

TEST_F(LayerTest, DisabledQueuesAreNotScheduled)
{
    g_runs = 0;
    // Enabled before qprocsoff, so the request already pending must not run either.
    qenable(wq_);
    qprocsoff(RD(wq_));
    ddi_run();
    EXPECT_EQ(g_runs.load(), 0);
    qenable(wq_);
    ddi_run();
    EXPECT_EQ(g_runs.load(), 0);
    qprocson(RD(wq_));
    qenable(wq_);
    ddi_run();
    EXPECT_EQ(g_runs.load(), 1);
}

TEST_F(LayerTest, ModuleInstallation)
{
    EXPECT_EQ(mod_install(&echoLinkage), EEXIST);
    // Revision 2 differs from MODREV_1, and this is refused with EINVAL rather than EEXIST.
    struct modlinkage bad = {2, {&echoDrv, nullptr, nullptr, nullptr}};
    EXPECT_EQ(mod_install(&bad), EINVAL);
    EXPECT_EQ(mod_remove(&echoLinkage), EBUSY) << "a stream is open";
    struct modinfo mi;
    // mod_info answers 1 for success and 0 for failure, unlike mod_install, where 0 is success.
    EXPECT_EQ(mod_info(&echoLinkage, &mi), 1);
    EXPECT_STREQ(mi.mi_linkinfo, "echo");
    EXPECT_EQ(mod_info(&bad, &mi), 0);
    ddi_stream_t *none = nullptr;
    EXPECT_EQ(ddi_open("nosuch", 0, true, ddi_cred_root(), &none), ENXIO);
    EXPECT_EQ(drv_priv(ddi_cred_root()), 0);
    EXPECT_EQ(drv_priv(ddi_cred_user()), EPERM);
}

TEST_F(LayerTest, Console)
{
    // Discards text left on the console before this test.
    ddi_console_take();
    cmn_err(CE_CONT, "a %d", 1);
    cmn_err(CE_NOTE, "b");
    cmn_err(CE_WARN, "c %s", "d");
    // CE_CONT adds neither prefix nor newline, so the notice continues on the same line.
    EXPECT_EQ(ddi_console_take(), "a 1NOTICE: b\nWARNING: c d\n");
    EXPECT_EQ(ddi_console_take(), "");
}

}  // namespace
