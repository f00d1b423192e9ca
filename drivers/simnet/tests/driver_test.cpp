// The simulator network driver through the user-space kernel layer: module
// linkage and device operations, units and clone opens, the crossover pair,
// the private ioctls, flow control and allocation failures.

#include <atomic>
#include <thread>
#include "simnet_test.h"

using namespace simnet_test;

namespace {

// Twenty bytes of IPv4 header, then four of payload. The values are distinct on purpose of
// matching: DebugTextsOnlyWhileDebugging looks for the ident as 1234, the length as 1c and the
// checksum as abcd in the console text, so a changed byte here must be changed there too.
const Bytes kIpHeader = {0x45, 0x00, 0x00, 0x1c, 0x12, 0x34, 0x40, 0x00, 0x40, 0x11, 0xab, 0xcd,
                         192,  0,    2,    1,    192,  0,    2,    2,    0xde, 0xad, 0xbe, 0xef};

// DL_UNITDATA_IND as the write service puts it in front of a packet: all
// addresses and lengths zero.
const Bytes kUnitdataInd = {0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

TEST_F(DriverTest, ModuleLinkageAndDeviceOperations)
{
    struct modinfo mi;
    // _info reports success with a non-zero value, the reverse of DDI_SUCCESS, which is 0.
    ASSERT_NE(_info(&mi), 0);
    EXPECT_STREQ(mi.mi_linkinfo, "sn");
    EXPECT_EQ(mi.mi_rev, MODREV_1);
    EXPECT_EQ((major_t)mi.mi_id, ddi_driver_major("sn"));

    struct dev_ops *ops = ddi_driver_ops("sn");
    ASSERT_NE(ops, nullptr);
    EXPECT_EQ(ops->devo_rev, 3);
    EXPECT_EQ(ops->devo_cb_ops->cb_flag & D_MP, D_MP);
    struct streamtab *st = ops->devo_cb_ops->cb_str;
    EXPECT_EQ(st->st_rdinit->qi_minfo->mi_idnum, 0xFFFD);
    EXPECT_STREQ(st->st_rdinit->qi_minfo->mi_idname, "sn");
    EXPECT_EQ(st->st_rdinit->qi_minfo->mi_maxpsz, 1024);
    EXPECT_EQ(st->st_rdinit->qi_minfo->mi_hiwat, 51200u);
    EXPECT_EQ(st->st_rdinit->qi_minfo->mi_lowat, 10240u);
    EXPECT_EQ(st->st_rdinit->qi_putp, nullptr);
    EXPECT_EQ(st->st_muxrinit, nullptr);
    EXPECT_EQ(ops->devo_identify(nullptr), DDI_IDENTIFIED);
    EXPECT_EQ(ops->devo_cb_ops->cb_read(), ENXIO);

    dev_info_t *d0 = nullptr, *d3 = nullptr;
    // Instances 0 and 3 leave a gap, so a name or minor number derived from the order of attaching
    // (1) instead of the instance number (3) would show in the node checks.
    ASSERT_EQ(ddi_attach_instance("sn", 0, &d0), DDI_SUCCESS);
    ASSERT_EQ(ddi_attach_instance("sn", 3, &d3), DDI_SUCCESS);
    auto nodes = ddi_minor_nodes(d3);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].name, "sn3");
    EXPECT_EQ(nodes[0].spec_type, S_IFCHR);
    EXPECT_EQ(nodes[0].minor, 3u);
    EXPECT_EQ(nodes[0].node_type, "ddi_network");
    EXPECT_EQ(nodes[0].flag, 0) << "not a clone node";
    EXPECT_EQ(ddi_get_driver_private(d3) != nullptr, true);

    major_t maj = ddi_driver_major("sn");
    void *res = nullptr;
    EXPECT_EQ(ddi_getinfo("sn", DDI_INFO_DEVT2DEVINFO, makedevice(maj, 3), &res), DDI_SUCCESS);
    EXPECT_EQ(res, d3);
    EXPECT_EQ(ddi_getinfo("sn", DDI_INFO_DEVT2INSTANCE, makedevice(maj, 3), &res), DDI_SUCCESS);
    EXPECT_EQ((uintptr_t)res, 3u);
    EXPECT_EQ(ddi_getinfo("sn", (ddi_info_cmd_t)7, makedevice(maj, 3), &res), DDI_FAILURE);
    // No instance 400 is attached, so the lookup has to fail instead of handing back a node.
    EXPECT_EQ(ddi_getinfo("sn", DDI_INFO_DEVT2DEVINFO, makedevice(maj, 400), &res), DDI_FAILURE);

    // Commands other than attach and detach are refused, quietly unless
    // debugging is on.
    EXPECT_EQ(ops->devo_attach(d0, DDI_RESUME), DDI_FAILURE);
    EXPECT_EQ(ops->devo_detach(d0, DDI_SUSPEND), DDI_FAILURE);
    EXPECT_EQ(ddi_console_take(), "");
    {
        Stream s;
        // The debug switch belongs to the driver and not to the stream that sets it, so the direct
        // calls to the device operations below print as well.
        ASSERT_EQ(s.ioctlInt(DEBUG_SET, 1).type, M_IOCACK);
        EXPECT_EQ(ops->devo_attach(d0, DDI_RESUME), DDI_FAILURE);
        EXPECT_EQ(ops->devo_detach(d0, DDI_SUSPEND), DDI_FAILURE);
        EXPECT_EQ(ops->devo_probe(d0), DDI_PROBE_SUCCESS);
        // The pieces run together because most of the messages carry no newline. The comparison is
        // exact and covers all text since the last take, so a new debug print on any of these
        // paths has to be added here.
        EXPECT_EQ(ddi_console_take(),
                  "Turning SNET debugging ON.\nenx:snetAttachsnetDetach cmd incorrect\nenx:snetProbe");
        EXPECT_EQ(_fini(), EBUSY) << "the module must stay while a stream is open";

        // A minor node that cannot be made fails the attach and leaves no node.
        dev_info_t *d5 = nullptr;
        // The injected failure stays on until it is switched off, so it has to be cleared before
        // the retry of instance 5.
        ddi_fail_minor_nodes(true);
        EXPECT_EQ(ddi_attach_instance("sn", 5, &d5), DDI_FAILURE);
        ddi_fail_minor_nodes(false);
        // The text shows how the attach rolls back: the detach routine runs inside the failed
        // attach, before the attach reports its own failure.
        EXPECT_EQ(ddi_console_take(),
                  "enx:snetProbesn5: can not create device\nex:snetDetach successddi_create_minor node failed ex:snetAttach");
        // Success with the same instance number shows that the failed attempt left nothing behind
        // that blocks it.
        ASSERT_EQ(ddi_attach_instance("sn", 5, &d5), DDI_SUCCESS);
        EXPECT_EQ(ddi_console_take(), "enx:snetProbeenx:snetAttach success");
        EXPECT_EQ(ddi_detach_instance(d5), DDI_SUCCESS);
        EXPECT_EQ(ddi_console_take(), "ex:snetDetach success");
        ASSERT_EQ(s.ioctlInt(DEBUG_SET, 0).type, M_IOCACK);
    }
    // The stream was closed at the end of the block above and instance 5 is detached, so only
    // instances 0 and 3 can cause this EBUSY.
    EXPECT_EQ(_fini(), EBUSY) << "attached instances keep the module";
    EXPECT_EQ(ddi_detach_instance(d0), DDI_SUCCESS);
    // Detaching instance 0 must remove its own node only.
    EXPECT_TRUE(ddi_minor_nodes(d3).size() == 1);
    EXPECT_EQ(ddi_detach_instance(d3), DDI_SUCCESS);
}

TEST_F(DriverTest, CloneOpensTakeTheLowestFreeUnits)
{
    // Heap streams let the test close a chosen unit at a chosen moment by deleting it, here unit 1
    // from the middle of the range.
    auto *s0 = new Stream, *s1 = new Stream, *s2 = new Stream;
    EXPECT_EQ(s0->unit(), 0u);
    EXPECT_EQ(s1->unit(), 1u);
    EXPECT_EQ(s2->unit(), 2u);
    delete s1;
    Stream again;
    EXPECT_EQ(again.unit(), 1u) << "a closed unit is handed out again";

    // By minor: a free unit opens, a held one is refused instead of taken
    // over, and reopening a minor's own stream succeeds without a change.
    Stream byMinor(7);
    EXPECT_EQ(byMinor.error(), 0);
    EXPECT_EQ(byMinor.unit(), 7u);
    Stream same(7);
    EXPECT_EQ(same.error(), 0);
    EXPECT_EQ(same.get(), byMinor.get());
    // This closes a second handle on the stream of byMinor. Unit 7 stays held afterwards, which
    // the count of snetCnt - 4 below depends on.
    same.close();
    // Unit 2 belongs to s2, which came through a clone open, so opening it by number is refused
    // and not treated as a reopen like minor 7.
    Stream held(2);
    EXPECT_EQ(held.error(), EBUSY);
    // Minors run from 0 to snetCnt - 1, which makes snetCnt the first one out of range.
    Stream tooHigh(snetCnt);
    EXPECT_EQ(tooHigh.error(), ENXIO);

    // Every unit taken: the next clone open finds none.
    std::vector<Stream *> rest;
    // Four units are held at this point, by s0, again, s2 and byMinor; the two refused opens hold
    // none. The open at i == snetCnt - 4 must therefore fail, and the loop bound only keeps the
    // test finite if it does not.
    for (int i = 0; i < snetCnt; i++) {
        auto *s = new Stream;
        if (s->error()) {
            EXPECT_EQ(s->error(), ENXIO);
            EXPECT_EQ(i, snetCnt - 4) << "units 0, 1, 2 and 7 were already held";
            delete s;
            break;
        }
        rest.push_back(s);
    }
    // Also catches the case where no open was refused: rest would then hold snetCnt streams.
    EXPECT_EQ(rest.size(), size_t(snetCnt - 4));
    for (Stream *s : rest)
        delete s;
    delete s0;
    delete s2;
}

TEST_F(DriverTest, CrossoverCarriesPacketsBothWays)
{
    Stream a, b;
    pair(a, b);
    Bytes packet = kIpHeader;
    packet.resize(300, 0x5a);

    // Plain M_DATA goes through the write service and comes up behind a
    // DL_UNITDATA_IND.
    a.data(packet);
    // The sender's own head stays empty: a packet crosses to the peer and is not echoed.
    EXPECT_EQ(a.waiting(), 0u);
    int type;
    Bytes first, rest;
    ASSERT_TRUE(b.next(type, first, &rest));
    EXPECT_EQ(type, M_PROTO);
    EXPECT_EQ(first, kUnitdataInd);
    EXPECT_EQ(rest, packet);

    // DL_UNITDATA_REQ goes straight up the peer, bare.
    mblk_t *req = ddi_mkmsg(M_PROTO, words({DL_UNITDATA_REQ, 0, 20, 0, 0}).data(), 20);
    // The request block is five 4-byte words, 20 bytes, with a zero-length destination address at
    // offset 20; the packet hangs behind it on b_cont. The driver removes the request block, so at
    // the peer the packet is the first block and nothing follows it.
    req->b_cont = ddi_mkdata(packet.data(), packet.size());
    b.write(req);
    ASSERT_TRUE(a.next(type, first, &rest));
    EXPECT_EQ(type, M_DATA);
    EXPECT_EQ(first, packet);
    EXPECT_TRUE(rest.empty());

    // M_PCPROTO is forwarded as data, like M_DATA.
    b.proto(packet, M_PCPROTO);
    ASSERT_TRUE(a.next(type, first, &rest));
    EXPECT_EQ(type, M_PROTO);
    EXPECT_EQ(first, kUnitdataInd);
    EXPECT_EQ(rest, packet);
    EXPECT_EQ(a.waiting() + b.waiting(), 0u);
}

TEST_F(DriverTest, SelfPairedUnitLoopsBack)
{
    Stream a;
    // LOOP_SET takes the unit number of the wanted peer, and a unit may name itself.
    ASSERT_EQ(a.ioctlInt(LOOP_SET, (int32_t)a.unit()).type, M_IOCACK);
    a.data(kIpHeader);
    int type;
    Bytes first, rest;
    ASSERT_TRUE(a.next(type, first, &rest));
    EXPECT_EQ(first, kUnitdataInd);
    EXPECT_EQ(rest, kIpHeader);
    Stream other;
    // A unit paired with itself counts as paired, so a third party gets the same EBUSY as for an
    // ordinary pair.
    EXPECT_EQ(other.ioctlInt(LOOP_SET, (int32_t)a.unit()).error, EBUSY);
}

TEST_F(DriverTest, DataOnAnUnpairedUnitIsDiscarded)
{
    Stream a, b;
    a.data(kIpHeader);
    b.data(kIpHeader);
    // The unit-data path does not go through the write service, so its handling of a missing peer
    // is exercised separately.
    mblk_t *req = ddi_mkmsg(M_PROTO, words({DL_UNITDATA_REQ, 0, 20, 0, 0}).data(), 20);
    req->b_cont = ddi_mkdata(kIpHeader.data(), kIpHeader.size());
    a.write(req);
    EXPECT_EQ(a.waiting() + b.waiting(), 0u);
    EXPECT_EQ(ddi_blocks_live(), 0) << "the discarded packets were freed";
}

TEST_F(DriverTest, PrivateIoctlsCheckTheirArgumentsAndCaller)
{
    // Clone opens hand out the lowest free unit, so a, b and c are units 0, 1 and 2. The unit
    // numbers in the table rely on this order.
    Stream a, b, c;
    pair(a, b);
    // Each row is built so that one condition alone explains its error. Unit a asks for unit 2,
    // which is free, so only a's own pairing gives EBUSY; the user's pairing request names c
    // itself, which root could do, so only the credential gives EPERM.
    struct Case {
        const char *what;
        Stream *on;
        int cmd;
        Bytes data;
        cred_t *cr;
        int type;
        int error;
    } cases[] = {
        {"peer already paired", &c, LOOP_SET, words({0}), ddi_cred_root(), M_IOCNAK, EBUSY},
        {"this side already paired", &a, LOOP_SET, words({2}), ddi_cred_root(), M_IOCNAK, EBUSY},
        {"unit 40", &c, LOOP_SET, words({40}), ddi_cred_root(), M_IOCNAK, ENXIO},
        {"negative unit", &c, LOOP_SET, words({(uint32_t)-1}), ddi_cred_root(), M_IOCNAK, ENXIO},
        {"unit not open", &c, LOOP_SET, words({9}), ddi_cred_root(), M_IOCNAK, ENXIO},
        {"two bytes", &c, LOOP_SET, Bytes{1, 0}, ddi_cred_root(), M_IOCNAK, EINVAL},
        {"eight bytes", &c, USED_SET, words({0, 0}), ddi_cred_root(), M_IOCNAK, EINVAL},
        {"no data", &c, DEBUG_SET, Bytes{}, ddi_cred_root(), M_IOCNAK, EINVAL},
        {"pairing by a user", &c, LOOP_SET, words({2}), ddi_cred_user(), M_IOCNAK, EPERM},
        {"in-use mark by a user", &c, USED_SET, words({1}), ddi_cred_user(), M_IOCNAK, EPERM},
        {"debugging by a user", &c, DEBUG_SET, words({1}), ddi_cred_user(), M_IOCNAK, EPERM},
        {"in-use mark", &c, USED_SET, words({0}), ddi_cred_root(), M_IOCACK, 0},
    };
    // The rows share the three streams, so a refused request must leave the state unchanged or
    // later rows would see a different error.
    for (const Case &k : cases) {
        ddi_ioc_reply r = k.on->ioctl(k.cmd, k.data, k.cr);
        EXPECT_EQ(r.type, k.type) << k.what;
        EXPECT_EQ(r.error, k.error) << k.what;
        EXPECT_EQ(r.count, 0u) << k.what;
    }
    EXPECT_EQ(ddi_console_take(), "") << "nothing printed while debugging is off";

    // A transparent ioctl carries no size: refused.
    ddi_ioc_reply r = ddi_ioctl(c.get(), LOOP_SET, ddi_cred_root(), nullptr, 0, TRANSPARENT);
    EXPECT_EQ(r.type, M_IOCNAK);
    EXPECT_EQ(r.error, EINVAL);
}

TEST_F(DriverTest, UnitMarkedInUseCannotBeOpened)
{
    auto *s = new Stream(0);
    ASSERT_EQ(s->error(), 0);
    ASSERT_EQ(s->ioctlInt(USED_SET, 1).type, M_IOCACK);
    {
        Stream again(0);
        // Without the mark this would be a reopen of the minor's own stream and succeed, as it
        // does further down once the mark is cleared.
        EXPECT_EQ(again.error(), EACCES);
        Stream clone;
        EXPECT_EQ(clone.unit(), 1u) << "a clone open passes over the unit in use";
    }
    ASSERT_EQ(s->ioctlInt(USED_SET, 0).type, M_IOCACK);
    {
        Stream again(0);
        EXPECT_EQ(again.error(), 0);
    }
    // The mark is set again just before the close, so the refusal that follows can come only from
    // a mark that outlived the stream.
    ASSERT_EQ(s->ioctlInt(USED_SET, 1).type, M_IOCACK);
    delete s;
    Stream afterClose(0);
    EXPECT_EQ(afterClose.error(), EACCES) << "close keeps the in-use mark";
    Stream clone;
    // The earlier clone was closed with its block, so unit 1 is free again and is the lowest unit
    // without a mark.
    EXPECT_EQ(clone.unit(), 1u);
}

TEST_F(DriverTest, FlushIsReflectedToThePeer)
{
    Stream a, b, lone;
    pair(a, b);
    // Read and write change places on the way across, because what one unit writes is what the
    // other reads: flushing a's write side means flushing b's read side. FLUSHRW has both bits and
    // stays as it is.
    struct {
        uint8_t sent, arrives;
    } cases[] = {{FLUSHW, FLUSHR}, {FLUSHR, FLUSHW}, {FLUSHRW, FLUSHRW}};
    for (auto k : cases) {
        a.write(ddi_mkmsg(M_FLUSH, &k.sent, 1));
        int type;
        Bytes first;
        ASSERT_TRUE(b.next(type, first));
        EXPECT_EQ(type, M_FLUSH);
        EXPECT_EQ(first, Bytes{k.arrives});
        EXPECT_EQ(a.waiting(), 0u);
    }
    uint8_t w = FLUSHW;
    lone.write(ddi_mkmsg(M_FLUSH, &w, 1));
    EXPECT_EQ(lone.waiting(), 0u) << "unpaired: the flush is freed";

    // Packets held back by a full peer head are what FLUSHW discards.
    ddi_head_set_full(b.get(), true);
    // With the peer's head full, both packets wait on a's write queue, which is the queue FLUSHW
    // empties. Once the head opens, the flush is all that comes up.
    a.data(kIpHeader);
    a.data(kIpHeader);
    a.write(ddi_mkmsg(M_FLUSH, &w, 1));
    ddi_head_set_full(b.get(), false);
    int type;
    Bytes first;
    ASSERT_TRUE(b.next(type, first));
    EXPECT_EQ(type, M_FLUSH);
    EXPECT_EQ(b.waiting(), 0u) << "the queued packets were flushed";
}

TEST_F(DriverTest, FullPeerHeadHoldsPacketsInOrder)
{
    Stream a, b;
    pair(a, b);
    ddi_head_set_full(b.get(), true);
    // The last byte numbers the packets 0 to 4, so a loss or a swap shows as a wrong value when
    // they are read.
    for (uint8_t i = 0; i < 5; i++) {
        Bytes p = kIpHeader;
        p.push_back(i);
        a.data(p);
    }
    EXPECT_EQ(b.waiting(), 0u);
    // A lower bound only, as the count depends on how often the write service tries the full head.
    EXPECT_GE(ddi_head_refused(b.get()), 1u);
    // Opening the head has to restart a's write service by itself; nothing here schedules the
    // queue by hand.
    ddi_head_set_full(b.get(), false);
    for (uint8_t i = 0; i < 5; i++) {
        int type;
        Bytes first, rest;
        ASSERT_TRUE(b.next(type, first, &rest)) << i;
        EXPECT_EQ(first, kUnitdataInd);
        ASSERT_EQ(rest.size(), kIpHeader.size() + 1);
        EXPECT_EQ(rest.back(), i) << "packets arrive in the order sent";
    }

    // A head that holds too much refuses as well, until it is read down.
    ddi_head_set_limits(b.get(), 1000, 100);
    // The high mark is 1000 and the low mark 100. One packet of 600 bytes leaves room, the second
    // takes the head past 1000, and the other two wait on a's write queue.
    Bytes big(600, 1);
    for (int i = 0; i < 4; i++)
        a.data(big);
    EXPECT_EQ(b.waiting(), 2u);
    for (int i = 0; i < 4; i++) {
        // Taking the first packet leaves more than 100 bytes, so the writer stays blocked; taking
        // the second empties the head and lets the last two up. The caller owns the message it
        // takes and must free it.
        mblk_t *mp = b.take();
        ASSERT_NE(mp, nullptr) << i;
        // msgdsize counts M_DATA blocks only, so the DL_UNITDATA_IND in front does not add to the
        // 600.
        EXPECT_EQ(msgdsize(mp), 600u);
        freemsg(mp);
    }

    // The unit-data path does not wait: with the peer's head full the
    // packet is lost, and the head counts the refusal.
    unsigned long before = ddi_head_refused(a.get());
    ddi_head_set_full(a.get(), true);
    mblk_t *req = ddi_mkmsg(M_PROTO, words({DL_UNITDATA_REQ, 0, 20, 0, 0}).data(), 20);
    req->b_cont = ddi_mkdata(kIpHeader.data(), kIpHeader.size());
    b.write(req);
    ddi_head_set_full(a.get(), false);
    EXPECT_EQ(a.waiting(), 0u);
    // Exactly one more refusal: the packet was tried once and not queued for a retry when the head
    // opened.
    EXPECT_EQ(ddi_head_refused(a.get()), before + 1);
}

TEST_F(DriverTest, AllocationFailures)
{
    Stream a, b;
    // A reply that needs a new block: M_ERROR with ENOSR instead.
    a.proto(words({DL_ATTACH_REQ, 0}));
    // The attach answer is read before the failure is armed, so the next message at the head
    // belongs to the bind.
    a.reply(M_PCPROTO);
    // One allocation fails, and it is the driver's: building the request in a.proto does not use
    // the failure up.
    ddi_fail_allocb(1);
    a.proto(words({DL_BIND_REQ, 0x800, 0, 0, 0}));   // 20 bytes: too small for the 30-byte answer
    Bytes e = a.reply(M_ERROR);
    EXPECT_EQ(e, Bytes{ENOSR});
    EXPECT_EQ(a.waiting(), 0u);

    // No block for the information answer: no answer at all.
    ddi_fail_allocb(1);
    a.proto(words({DL_INFO_REQ}));
    EXPECT_EQ(a.waiting(), 0u);
    EXPECT_EQ(ddi_console_take(), "allocb failed in snetIreq\n");

    // The write service keeps its packet until its next run.
    pair(a, b);
    // The allocation that fails is the one for the DL_UNITDATA_IND block, which the write service
    // needs in front of the packet.
    ddi_fail_allocb(1);
    a.data(kIpHeader);
    EXPECT_EQ(b.waiting(), 0u);
    EXPECT_EQ(ddi_console_take(), "Unable to allocate read buffer-- dropping packet\n");
    // No full head opens here to restart the queue, so the write service is scheduled by hand and
    // then run; the packet it kept crosses now.
    qenable(ddi_stream_wq(a.get()));
    ddi_run();
    int type;
    Bytes first, rest;
    ASSERT_TRUE(b.next(type, first, &rest));
    EXPECT_EQ(first, kUnitdataInd);
    EXPECT_EQ(rest, kIpHeader);
}

TEST_F(DriverTest, DebugTextsOnlyWhileDebugging)
{
    // Runs the same traffic with debugging off or on and returns the console text, so the two
    // results differ only by the switch.
    auto run = [](bool debug) {
        {
            // The control stream is closed before the traffic starts. That frees unit 0 for a,
            // which the expected newMinor = 0 needs, and shows that the setting survives the
            // close.
            Stream ctl;
            EXPECT_EQ(ctl.ioctlInt(DEBUG_SET, debug).type, M_IOCACK);
        }
        Stream a, b;
        pair(a, b);
        a.data(kIpHeader);
        mblk_t *mp = b.take();
        EXPECT_NE(mp, nullptr);
        freemsg(mp);
        a.proto(words({DL_ATTACH_REQ, 0}));
        freemsg(a.take());
        EXPECT_EQ(a.ioctlInt(USED_SET, 0).type, M_IOCACK);
        // Taken while a and b are still open, so the close text in the result comes from ctl.
        return ddi_console_take();
    };
    // The quiet run has to come first: with debugging already on, opening ctl would print before
    // it could switch the texts off.
    std::string quiet = run(false);
    EXPECT_EQ(quiet, "");
    std::string loud = run(true);
    // Pieces stop at 0x where a pointer value follows, since addresses differ from run to run.
    // Each piece is searched for on its own, so their order in the output is not checked.
    const char *expected[] = {
        "Turning SNET debugging ON.\n",
        "en:uliclose",
        "cloneopen set\nnewMinor = 0\n",
        "In M_IOCTL\nIn LOOP_SET\nSetting the loopback queues\npSnet->pOqptr = 0x",
        "snet [requestedMinor].pOqptr = 0x",
        "pIpha->ipha_version_and_hdr_length = 45\npIpha->ipha_type_of_service = 0\n"
        "pIpha->ipha_length = 1c\npIpha->ipha_ident = 1234\n"
        "pIpha->ipha_fragment_offset_and_flags = 4000\npIpha->ipha_ttl = 40\n"
        "pIpha->ipha_protocol = 11\npIpha->ipha_hdr_checksum = abcd\n"
        "putnext into IP layer\npSnet->pOqptr in snetWsrv is = 0x",
        "In DL_ATTACH_REQ\n",
        "Setting pSnet->isUsed=0.\n",
    };
    for (const char *t : expected)
        EXPECT_NE(loud.find(t), std::string::npos) << "missing: " << t << "\nin:\n" << loud;
    Stream ctl;
    EXPECT_EQ(ctl.ioctlInt(DEBUG_SET, 0).type, M_IOCACK);
}

TEST_F(DriverTest, CloseClearsThePeersPairing)
{
    Stream a;
    auto *b = new Stream;
    pair(a, *b);
    // Saved before the delete, to prove below that c gets the very unit b had.
    minor_t bUnit = b->unit();
    delete b;
    a.data(kIpHeader);   // the peer is gone: discarded, nothing touched
    EXPECT_EQ(a.waiting(), 0u);
    Stream c;
    EXPECT_EQ(c.unit(), bUnit);
    // Succeeds only if closing b also cleared a's side of the pair; a leftover pairing would
    // answer EBUSY.
    ddi_ioc_reply r = a.ioctlInt(LOOP_SET, (int32_t)c.unit());
    EXPECT_EQ(r.type, M_IOCACK) << "the closed peer's pairing must not linger (error " << r.error << ")";
    a.data(kIpHeader);
    int type;
    Bytes first, rest;
    ASSERT_TRUE(c.next(type, first, &rest));
    EXPECT_EQ(rest, kIpHeader);
}

// One thread keeps sending on a paired unit while the main thread closes
// the peer: every packet either crosses before the close or is discarded,
// and no path touches the closed stream (the sanitizer builds check that).
TEST_F(DriverTest, CloseWhileThePeerSends)
{
    for (int round = 0; round < 20; round++) {
        Stream a;
        auto *b = new Stream;
        // Limits this high keep the unread head from filling up, so the sender keeps crossing into
        // b until the close.
        ddi_head_set_limits(b->get(), 1u << 30, 1u << 29);
        pair(a, *b);
        std::atomic<bool> stop{false};
        std::atomic<int> sent{0};
        std::thread sender([&] {
            int i = 0;
            while (!stop) {
                // Alternates the two paths, since M_DATA goes through the write service and
                // DL_UNITDATA_REQ does not, and the close has to be right for both.
                if (i++ % 2) {
                    a.data(kIpHeader);
                } else {
                    mblk_t *req = ddi_mkmsg(M_PROTO, words({DL_UNITDATA_REQ, 0, 20, 0, 0}).data(), 20);
                    req->b_cont = ddi_mkdata(kIpHeader.data(), kIpHeader.size());
                    a.write(req);
                }
                sent++;
            }
        });
        // The threshold grows from 50 to 240 sends over the rounds, so the close falls at
        // different points of the traffic.
        while (sent < 50 + round * 10)
            std::this_thread::yield();
        delete b;
        int after = sent;
        // At least 50 further sends after the close has returned make sure that both paths also
        // meet the missing peer.
        while (sent < after + 50)
            std::this_thread::yield();
        stop = true;
        // The thread uses a, stop and sent by reference, so it must end before they go out of
        // scope.
        sender.join();
        EXPECT_EQ(a.waiting(), 0u);
    }
}

}  // namespace
