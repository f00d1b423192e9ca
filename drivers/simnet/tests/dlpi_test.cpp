// The data-link provider of each unit and the interface ioctls. Requests
// and expected answers are written out byte by byte (32-bit fields in the
// host's order, little-endian here), independently of the layouts the
// driver builds them with.

#include "simnet_test.h"
#include "ddi/sockio.h"

using namespace simnet_test;

namespace {

static_assert(sizeof(dl_ok_ack_t) == 8 && sizeof(dl_error_ack_t) == 16 && sizeof(dl_bind_req_t) == 20 &&
              sizeof(dl_bind_ack_t) == 24 && sizeof(dl_phys_addr_ack_t) == 12 &&
              sizeof(dl_uderror_ind_t) == 20 && sizeof(dl_info_ack_t) == 76 &&
              sizeof(dl_unitdata_ind_t) == 24 && sizeof(struct ddi_ifreq) == 32,
              "provider layouts");

#define LE(v) uint8_t((v) & 0xff), uint8_t(((v) >> 8) & 0xff), uint8_t(((v) >> 16) & 0xff), uint8_t(((v) >> 24) & 0xff)

Bytes okAck(uint8_t prim) { return {6, 0, 0, 0, prim, 0, 0, 0}; }
Bytes errorAck(uint8_t prim, uint8_t err) { return {5, 0, 0, 0, prim, 0, 0, 0, err, 0, 0, 0, 0, 0, 0, 0}; }

// Attached and bound as IP does it.
void attach(Stream &s)
{
    s.proto({0x0b, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(s.reply(M_PCPROTO), okAck(0x0b));
}

TEST_F(DriverTest, AttachBindUnbindDetach)
{
    Stream s;
    ASSERT_EQ(s.unit(), 0u);
    attach(s);
    s.proto({0x01, 0, 0, 0, 0x00, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    Bytes bindAck = {0x04, 0, 0, 0, 0x00, 0x08, 0, 0, 6, 0, 0, 0, 24, 0, 0, 0,
                     0, 0, 0, 0, 0, 0, 0, 0, 0x32, 0x33, 0x34, 0x35, 0x00, 0x00};
    EXPECT_EQ(s.reply(M_PCPROTO), bindAck);
    s.proto({0x02, 0, 0, 0});
    EXPECT_EQ(s.reply(M_PCPROTO), okAck(0x02));
    s.proto({0x0c, 0, 0, 0});
    EXPECT_EQ(s.reply(M_PCPROTO), okAck(0x0c));
    // Back where it started: attach works again.
    attach(s);
}

TEST_F(DriverTest, PrimitiveErrors)
{
    struct Case {
        const char *what;
        std::vector<Bytes> before;   // sent first, answers ignored
        Bytes request;
        Bytes answer;
    } cases[] = {
        {"bind before attach", {}, {1, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, errorAck(0x01, 0x03)},
        {"second attach", {{0x0b, 0, 0, 0, 0, 0, 0, 0}}, {0x0b, 0, 0, 0, 0, 0, 0, 0}, errorAck(0x0b, 0x03)},
        {"access point 0x10000", {{0x0b, 0, 0, 0, 0, 0, 0, 0}},
         {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, errorAck(0x01, 0x00)},
        {"XID/TEST flag", {{0x0b, 0, 0, 0, 0, 0, 0, 0}},
         {1, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}, errorAck(0x01, 0x16)},
        {"16-byte bind", {{0x0b, 0, 0, 0, 0, 0, 0, 0}}, {1, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         errorAck(0x01, 0x09)},
        {"unbind while unbound", {{0x0b, 0, 0, 0, 0, 0, 0, 0}}, {2, 0, 0, 0}, errorAck(0x02, 0x03)},
        {"detach while unattached", {}, {0x0c, 0, 0, 0}, errorAck(0x0c, 0x03)},
        {"detach while bound", {{0x0b, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
         {0x0c, 0, 0, 0}, errorAck(0x0c, 0x03)},
        {"4-byte attach", {}, {0x0b, 0, 0, 0}, errorAck(0x0b, 0x09)},
        {"4-byte address request", {}, {0x31, 0, 0, 0}, errorAck(0x31, 0x09)},
        {"address type 3", {}, {0x31, 0, 0, 0, 3, 0, 0, 0}, errorAck(0x31, 0x12)},
        {"connect (unsupported list)", {}, {0x0d, 0, 0, 0, 0, 0, 0, 0}, errorAck(0x0d, 0x07)},
        {"enable multicast (unsupported list)", {}, {0x1d, 0, 0, 0}, errorAck(0x1d, 0x07)},
        {"unknown primitive", {}, {0x99, 0, 0, 0}, errorAck(0x99, 0x07)},
        {"two bytes", {}, {0x01, 0x00}, errorAck(0x01, 0x09)},
    };
    for (const Case &k : cases) {
        Stream s;
        for (const Bytes &b : k.before) {
            s.proto(b);
            freemsg(s.take());
        }
        s.proto(k.request);
        EXPECT_EQ(s.reply(M_PCPROTO), k.answer) << k.what;
        EXPECT_EQ(s.waiting(), 0u) << k.what;
    }
    EXPECT_EQ(ddi_console_take(), "") << "errors are answered, never printed";
}

TEST_F(DriverTest, UnsupportedListIsNamedInDebugTexts)
{
    Stream s;
    ASSERT_EQ(s.ioctlInt(DEBUG_SET, 1).type, M_IOCACK);
    ddi_console_take();
    s.proto({0x0d, 0, 0, 0});
    s.reply(M_PCPROTO);
    EXPECT_EQ(ddi_console_take(), "In unsupported list\nIn default\n");
    s.proto({0x99, 0, 0, 0});
    s.reply(M_PCPROTO);
    EXPECT_EQ(ddi_console_take(), "In default\n");
    s.proto({0x31, 0, 0, 0, 2, 0, 0, 0});
    s.reply(M_PCPROTO);
    EXPECT_EQ(ddi_console_take(), "Set snetPhysaddrack\n");
    ASSERT_EQ(s.ioctlInt(DEBUG_SET, 0).type, M_IOCACK);
}

TEST_F(DriverTest, InformationAcknowledgement)
{
    Stream s;
    attach(s);
    s.proto({1, 0, 0, 0, 0x00, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    freemsg(s.take());
    s.proto({0, 0, 0, 0});
    mblk_t *mp = s.take();
    ASSERT_NE(mp, nullptr);
    EXPECT_EQ(mp->b_datap->db_type, M_PCPROTO);
    EXPECT_EQ(mp->b_datap->db_lim - mp->b_datap->db_base, 90) << "answered in a new 90-byte block";
    Bytes expected = {
        LE(0x03),       // DL_INFO_ACK
        LE(1024),       // max SDU
        LE(0),          // min SDU
        LE(8),          // address length
        LE(9),          // DL_OTHER
        LE(0),          // reserved
        LE(3),          // DL_IDLE
        LE(0xfffffffe), // access point length -2: it follows the physical address
        LE(2),          // DL_CLDLS
        LE(0), LE(0), LE(0), LE(0),
        LE(0x0501),     // DL_STYLE2
        LE(76),         // address offset
        LE(2),          // DL_VERSION_2
        LE(0), LE(0),   // no broadcast address
        LE(0),          // growth
        0x32, 0x33, 0x34, 0x35, 0x00, 0x00, 0x08, 0x00,
    };
    EXPECT_EQ(blockBytes(mp), expected);
    freemsg(mp);

    s.proto({0, 0});
    EXPECT_EQ(s.reply(M_PCPROTO), errorAck(0x00, 0x09));
}

TEST_F(DriverTest, UnitDataWithoutDataIsAnError)
{
    Stream s;
    // Destination address of 10 bytes at offset 20: answered with 8 of them.
    Bytes req = {7, 0, 0, 0, 10, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    s.proto(req);
    Bytes ind = {9, 0, 0, 0, 8, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(s.reply(M_PCPROTO), ind);
    EXPECT_EQ(ddi_console_take(), "send errorind due to no b_cont\n");

    // An address that does not lie within the request is not read.
    Bytes outside = {7, 0, 0, 0, 6, 0, 0, 0, 0xf0, 0xff, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    s.proto(outside);
    EXPECT_EQ(s.reply(M_PCPROTO), Bytes({9, 0, 0, 0, 0, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0}));
    ddi_console_take();
}

Bytes physAddr(Stream &s)
{
    s.proto({0x31, 0, 0, 0, 1, 0, 0, 0});
    Bytes b = s.reply(M_PCPROTO);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + std::min<size_t>(12, b.size())),
              Bytes({0x32, 0, 0, 0, 6, 0, 0, 0, 12, 0, 0, 0}));
    return b.size() > 12 ? Bytes(b.begin() + 12, b.end()) : Bytes{};
}

TEST_F(DriverTest, PhysicalAddresses)
{
    Stream u17(17);
    ASSERT_EQ(u17.error(), 0);
    EXPECT_EQ(physAddr(u17), Bytes({0x32, 0x33, 0x34, 0x35, 0x00, 0x11}));
    ddi_ioc_reply g = u17.ioctl(GETADDR, Bytes(6, 0));
    EXPECT_EQ(g.type, M_IOCACK);
    EXPECT_EQ(g.data, Bytes({0x32, 0x33, 0x34, 0x35, 0x00, 0x11}));
    EXPECT_EQ(g.count, 6u) << "count left as sent";

    const Bytes mine = {0x02, 0xaa, 0xbb, 0xcc, 0xdd, 0xee};
    struct Case {
        const char *what;
        bool attached, bound;
        cred_t *cr;
        Bytes data;
        int type;
    } cases[] = {
        {"unattached", false, false, ddi_cred_root(), mine, M_IOCNAK},
        {"bound", true, true, ddi_cred_root(), mine, M_IOCNAK},
        {"unprivileged", true, false, ddi_cred_user(), mine, M_IOCNAK},
        {"four bytes", true, false, ddi_cred_root(), Bytes(mine.begin(), mine.begin() + 4), M_IOCNAK},
        {"privileged, attached, unbound", true, false, ddi_cred_root(), mine, M_IOCACK},
    };
    for (const Case &k : cases) {
        Stream s;
        Bytes before = physAddr(s);
        if (k.attached)
            attach(s);
        if (k.bound) {
            s.proto({1, 0, 0, 0, 0x00, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
            freemsg(s.take());
        }
        ddi_ioc_reply r = s.ioctl(SETADDR, k.data, k.cr);
        EXPECT_EQ(r.type, k.type) << k.what;
        Bytes now = physAddr(s);
        if (k.type == M_IOCNAK) {
            EXPECT_EQ(r.error, EINVAL) << k.what;
            EXPECT_EQ(now, before) << k.what << ": address unchanged";
            continue;
        }
        EXPECT_EQ(now, mine);
        EXPECT_EQ(s.ioctl(GETADDR, Bytes(6, 0)).data, mine);
        s.proto({1, 0, 0, 0, 0x00, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        Bytes ack = s.reply(M_PCPROTO);
        EXPECT_EQ(Bytes(ack.begin() + 24, ack.end()), mine) << "bound with the new address";
    }
    EXPECT_EQ(u17.ioctl(GETADDR, Bytes(3, 0)).type, M_IOCNAK) << "no room for the address";
}

TEST_F(DriverTest, InterfaceIoctls)
{
    Stream s;
    Bytes ifr(32, 0);
    std::memcpy(ifr.data(), "ul0", 3);
    ifr[16] = 0x01;   // flags as sent: up
    struct Case {
        const char *what;
        int cmd;
        bool withData;
        bool transparent;
        int type;
    } cases[] = {
        {"set address", SIOCSIFADDR, true, false, M_IOCACK},
        {"set destination", SIOCSIFDSTADDR, true, false, M_IOCACK},
        {"set flags", SIOCSIFFLAGS, true, false, M_IOCACK},
        {"fourth setter", (int)0x80206949, true, false, M_IOCACK},
        {"set address, no data", SIOCSIFADDR, false, false, M_IOCNAK},
        {"set flags, transparent", SIOCSIFFLAGS, true, true, M_IOCNAK},
        {"get flags, transparent", SIOCGIFFLAGS, true, true, M_IOCNAK},
        {"get flags, no data", SIOCGIFFLAGS, false, false, M_IOCNAK},
        {"unknown 0x1234", 0x1234, true, false, M_IOCNAK},
        {"raw mode", 0x4401, false, false, M_IOCACK},
    };
    for (const Case &k : cases) {
        ddi_ioc_reply r = ddi_ioctl(s.get(), k.cmd, ddi_cred_user(), k.withData ? ifr.data() : nullptr,
                                    k.withData ? ifr.size() : 0, k.transparent ? TRANSPARENT : (uint_t)ifr.size());
        EXPECT_EQ(r.type, k.type) << k.what;
        EXPECT_EQ(r.error, k.type == M_IOCNAK ? EINVAL : 0) << k.what;
    }

    ddi_ioc_reply r = s.ioctl(SIOCGIFFLAGS, ifr, ddi_cred_user());
    ASSERT_EQ(r.type, M_IOCACK);
    ASSERT_EQ(r.data.size(), 32u);
    Bytes expected = ifr;
    expected[16] = 0x50;   // running, point to point
    expected[17] = 0x00;
    EXPECT_EQ(r.data, expected);
    EXPECT_EQ(s.ioctl(SIOCGIFFLAGS, Bytes(17, 0)).type, M_IOCNAK) << "too short to hold the flags";
}

}  // namespace
