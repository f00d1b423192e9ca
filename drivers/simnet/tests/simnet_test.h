// What the driver's tests share: the module's entry points, a stream opened
// on the driver through the user-space layer, and message helpers.
#pragma once

#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "ddi/host.h"
#include "ddi/dlpi.h"
#include "simnet.h"

extern "C" {
int _init(void);
int _info(struct modinfo *);
int _fini(void);
}

namespace simnet_test {

using Bytes = std::vector<uint8_t>;

// Bytes of one block (not its continuation).
inline Bytes blockBytes(const mblk_t *mp) { return Bytes(mp->b_rptr, mp->b_wptr); }

// Bytes of every block of a message.
inline Bytes msgBytes(const mblk_t *mp)
{
    Bytes b;
    for (; mp; mp = mp->b_cont)
        b.insert(b.end(), mp->b_rptr, mp->b_wptr);
    return b;
}

// A 32-bit word in host order, as the provider's layouts carry them.
inline void put32(Bytes &b, uint32_t v)
{
    uint8_t w[4];
    std::memcpy(w, &v, 4);
    b.insert(b.end(), w, w + 4);
}
inline uint32_t get32(const Bytes &b, size_t off)
{
    uint32_t v = 0;
    if (off + 4 <= b.size())
        std::memcpy(&v, b.data() + off, 4);
    return v;
}
inline Bytes words(std::initializer_list<uint32_t> ws)
{
    Bytes b;
    for (uint32_t w : ws)
        put32(b, w);
    return b;
}

// A stream on the driver, closed at the end of its scope.
class Stream {
public:
    // Clone open (the driver picks the unit).
    Stream() { open(0, true, ddi_cred_root()); }
    Stream(minor_t minor, bool clone = false, cred_t *cr = ddi_cred_root()) { open(minor, clone, cr); }
    ~Stream() { close(); }
    Stream(const Stream &) = delete;
    Stream &operator=(const Stream &) = delete;

    int error() const { return err_; }
    minor_t unit() const { return getminor(dev_); }
    ddi_stream_t *get() const { return s_; }
    void close()
    {
        if (s_)
            ddi_close(s_);
        s_ = nullptr;
    }

    void write(mblk_t *mp) { ddi_write(s_, mp); }
    void proto(const Bytes &b, int type = M_PROTO) { write(ddi_mkmsg(type, b.data(), b.size())); }
    void data(const Bytes &b) { write(ddi_mkdata(b.data(), b.size())); }

    // The next message at the head (null when none), and its first block.
    mblk_t *take(int timeoutMs = 0) { return ddi_head_get(s_, timeoutMs); }
    // Takes the next message: its type and the bytes of its first block.
    bool next(int &type, Bytes &first, Bytes *rest = nullptr)
    {
        mblk_t *mp = take();
        if (!mp)
            return false;
        type = mp->b_datap->db_type;
        first = blockBytes(mp);
        if (rest)
            *rest = msgBytes(mp->b_cont);
        freemsg(mp);
        return true;
    }
    Bytes reply(int expectType)
    {
        int type = -1;
        Bytes b;
        EXPECT_TRUE(next(type, b)) << "no answer at the head";
        EXPECT_EQ(type, expectType);
        return b;
    }
    size_t waiting() { return ddi_head_count(s_); }

    ddi_ioc_reply ioctl(int cmd, const Bytes &data, cred_t *cr = ddi_cred_root())
    {
        return ddi_ioctl(s_, cmd, cr, data.data(), data.size());
    }
    ddi_ioc_reply ioctlInt(int cmd, int32_t v, cred_t *cr = ddi_cred_root())
    {
        return ddi_ioctl(s_, cmd, cr, &v, sizeof v);
    }

private:
    void open(minor_t minor, bool clone, cred_t *cr)
    {
        err_ = ddi_open("sn", minor, clone, cr, &s_, &dev_);
        if (err_)
            s_ = nullptr;
    }
    ddi_stream_t *s_ = nullptr;
    dev_t dev_ = 0;
    int err_ = 0;
};

// The driver loaded for the length of a test; everything it handed out is
// given back when the test ends.
class DriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(_init(), 0);
        ddi_console_take();
    }
    void TearDown() override
    {
        ddi_fail_allocb(0);
        EXPECT_EQ(_fini(), 0) << "a stream was left open";
        EXPECT_EQ(ddi_blocks_live(), 0) << "message blocks leaked";
    }
};

// Pairs two streams with LOOP_SET on the first.
inline void pair(Stream &a, Stream &b)
{
    ddi_ioc_reply r = a.ioctlInt(LOOP_SET, (int32_t)b.unit());
    ASSERT_EQ(r.type, M_IOCACK) << "error " << r.error;
}

}  // namespace simnet_test
