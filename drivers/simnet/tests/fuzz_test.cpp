// Random message chains at the write put procedure: every primitive and
// every ioctl gets its one answer, nothing is read past a block (the
// sanitizer builds of this test check that), and nothing leaks.

#include <random>
#include "simnet_test.h"
#include "ddi/sockio.h"

using namespace simnet_test;

namespace {

// Source of the random messages. The helpers share one rng, so a failing seed and message number
// can be run again, while a draw added or moved changes the messages that follow it.
struct Fuzzer {
    std::mt19937 rng;
    explicit Fuzzer(unsigned seed) : rng(seed) {}
    // Gives 0 to n - 1; for n == 0 it gives 0 and takes no draw.
    uint32_t below(uint32_t n) { return n ? rng() % n : 0; }
    bool chance(int percent) { return below(100) < (uint32_t)percent; }

    // Plain random words would seldom land near a block's real size, so five draws in six are
    // picked values: 0 to 39 can fall inside a block, and 0xffffffff wraps when an offset or
    // length is added to it.
    uint32_t field()
    {
        switch (below(6)) {
        case 0: return 0;
        case 1: return below(40);
        case 2: return 0x800;
        case 3: return 0x10000;
        case 4: return 0xffffffffu;
        default: return rng();
        }
    }

    // A block of `len` bytes whose start is moved by 0 to 3 bytes, so that
    // the driver also meets badly aligned messages.
    mblk_t *block(int type, size_t len)
    {
        size_t skew = below(4);
        // The skew is allocated on top, so moving b_rptr still leaves room for the data: len 10
        // with skew 3 takes 13 bytes.
        mblk_t *mp = allocb(len + skew, BPRI_MED);
        mp->b_datap->db_type = (uchar_t)type;
        mp->b_rptr += skew;
        mp->b_wptr = mp->b_rptr;
        for (size_t i = 0; i < len; i++)
            *mp->b_wptr++ = (uint8_t)rng();
        return mp;
    }

    void fill32(mblk_t *mp, size_t off, uint32_t v)
    {
        // A word that does not fit whole is left as random bytes: a 10-byte block takes offsets 0
        // and 4, but 8 would need 12. The copy is by memcpy because b_rptr may be misaligned.
        if (off + 4 <= MBLKL(mp))
            std::memcpy(mp->b_rptr + off, &v, 4);
    }

    // Zero to three continuation blocks, some of them shared.
    void tail(mblk_t *mp)
    {
        std::vector<mblk_t *> keep;
        mblk_t *last = mp;
        for (uint32_t n = below(4); n > 0; n--) {
            mblk_t *b = block(chance(80) ? M_DATA : M_PROTO, below(48));
            if (chance(15)) {
                // Two headers now share one data block. The copy goes into the chain and the
                // original into keep, so each header is freed exactly once.
                mblk_t *d = dupb(b);
                keep.push_back(b);   // the other holder, freed at once: the
                b = d;               // block stays shared until then
            }
            last->b_cont = b;
            last = b;
        }
        for (mblk_t *k : keep)
            freeb(k);
    }

    static constexpr uint32_t kPrims[] = {DL_INFO_REQ,   DL_BIND_REQ,     DL_UNBIND_REQ, DL_UNITDATA_REQ,
                                          DL_ATTACH_REQ, DL_DETACH_REQ,   DL_PHYS_ADDR_REQ,
                                          DL_CONNECT_REQ, DL_SET_PHYS_ADDR_REQ, 0x99};
    static constexpr int kCmds[] = {LOOP_SET, DEBUG_SET, USED_SET, SETADDR, GETADDR, DLIOCRAW,
                                    SIOCSIFADDR, SIOCSIFDSTADDR, SIOCSIFFLAGS, SIOCGIFFLAGS, 0x1234};
};

TEST_F(DriverTest, RandomMessageChainsGetTheirAnswers)
{
    // Runs on across the seeds, so no two ioctls here share an id and a stale answer fails the id
    // check below.
    static uint_t iocId = 0x40000000;
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Fuzzer f(seed);
        // Opened anew for each seed and closed at its end; a and b start as a pair, c without a
        // peer.
        Stream a, b, c;
        pair(a, b);
        Stream *streams[] = {&a, &b, &c};
        for (int i = 0; i < 3000; i++) {
            Stream &s = *streams[f.below(3)];
            uint32_t kind = f.below(10);
            size_t expectReplies = 0;
            uint_t expectId = 0;
            mblk_t *mp;
            if (kind < 5) {
                size_t len = f.chance(20) ? f.below(8) : f.below(40);
                mp = f.block(M_PROTO, len);
                uint32_t prim = Fuzzer::kPrims[f.below(std::size(Fuzzer::kPrims))];
                f.fill32(mp, 0, prim);
                for (size_t off = 4; off < 24; off += 4)
                    f.fill32(mp, off, f.field());
                if (f.chance(50))
                    f.tail(mp);
                uint32_t seen = 0;
                std::memcpy(&seen, mp->b_rptr, std::min<size_t>(4, MBLKL(mp)));
                // One answer is due unless the block holds a whole DL_UNITDATA_REQ with data
                // behind it. So a 3-byte block expects 1, DL_UNITDATA_REQ alone 1, and
                // DL_UNITDATA_REQ with a continuation 0.
                expectReplies = (MBLKL(mp) < 4 || seen != DL_UNITDATA_REQ || !mp->b_cont) ? 1 : 0;
            } else if (kind < 8) {
                struct iocblk ioc;
                std::memset(&ioc, 0, sizeof ioc);
                ioc.ioc_cmd = Fuzzer::kCmds[f.below(std::size(Fuzzer::kCmds))];
                // The stream head fills the credential and the id; the rest is random.
                ioc.ioc_cr = f.chance(50) ? ddi_cred_root() : ddi_cred_user();
                ioc.ioc_id = expectId = ++iocId;
                const uint_t counts[] = {0, 1, 4, 6, 32, TRANSPARENT, (uint_t)f.rng()};
                // Chosen without regard to the tail added below, so the count may claim 32 bytes
                // where the chain holds none, or fewer than it holds.
                ioc.ioc_count = counts[f.below(std::size(counts))];
                if (ioc.ioc_cmd == DEBUG_SET)
                    ioc.ioc_count = 0;   // keep the console quiet
                bool whole = !f.chance(5);
                mp = f.block(M_IOCTL, whole ? sizeof ioc : f.below(sizeof ioc));
                std::memcpy(mp->b_rptr, &ioc, MBLKL(mp));
                if (f.chance(70))
                    f.tail(mp);
                // A block cut short of a full iocblk is expected to get no ACK or NAK.
                expectReplies = whole ? 1 : 0;
            } else if (kind < 9) {
                mp = f.block(M_FLUSH, f.below(2));
                // An empty M_FLUSH has no flag byte to mask; otherwise only the read and write
                // flush bits are kept.
                if (MBLKL(mp))
                    *mp->b_rptr &= FLUSHRW;
                f.tail(mp);
            } else {
                mp = f.block(f.chance(50) ? M_DATA : M_PCPROTO, f.below(64));
                f.tail(mp);
            }
            s.write(mp);

            size_t replies = 0;
            // take() does not wait, so an answer must be at the head when write returns. Only
            // M_PCPROTO, M_IOCACK and M_IOCNAK count; other types are freed uncounted.
            while (mblk_t *r = s.take()) {
                int t = r->b_datap->db_type;
                if (t == M_PCPROTO)
                    replies++;
                if (t == M_IOCACK || t == M_IOCNAK) {
                    struct iocblk got;
                    ASSERT_GE(MBLKL(r), sizeof got);
                    std::memcpy(&got, r->b_rptr, sizeof got);
                    EXPECT_EQ(got.ioc_id, expectId);
                    replies++;
                }
                freemsg(r);
            }
            ASSERT_EQ(replies, expectReplies) << "message " << i << " kind " << kind;
            // A message written to one stream can come out on another. Left there, it could be
            // counted as an answer to a later message.
            for (Stream *o : streams)
                while (mblk_t *r = o->take())
                    freemsg(r);
        }
        ddi_console_take();
    }
}

}  // namespace
