/*
 * Drives real descriptors through two paired driver units and checks that nothing is lost or
 * changed. BridgedPair joins each unit to a descriptor with a Bridge, one sending DL_UNITDATA_REQ
 * and the other plain M_DATA. exchangeChecksummedPackets works at the far ends, writing UDP
 * packets into one peer and reading them from the other. settleAndCheck comes after the traffic
 * and before destruction, as it compares the bridges' counters with the refusals at the stream
 * heads.
 */
#include "flows.h"

#include <chrono>
#include <map>
#include <poll.h>
#include <random>
#include <thread>
#include <unistd.h>
#include "packet.h"
#include "sha256.h"

namespace simnet_test {

// Heads large enough that the bridges keep up: a refusal would cost a
// packet on the DL_UNITDATA_REQ path.
constexpr size_t kHeadLimit = 64u << 20;

BridgedPair::BridgedPair(int fdA, int fdB)
{
    EXPECT_EQ(a.error(), 0);
    EXPECT_EQ(b.error(), 0);
    // Pairing and head limits come before the bridges start, so that no packet meets an unpaired
    // unit or a small head.
    pair(a, b);
    ddi_head_set_limits(a.get(), kHeadLimit, kHeadLimit / 2);
    ddi_head_set_limits(b.get(), kHeadLimit, kHeadLimit / 2);
    ba = new Bridge(a.get(), fdA, Bridge::UnitData);
    bb = new Bridge(b.get(), fdB, Bridge::PlainData);
    ba->start();
    bb->start();
}

BridgedPair::~BridgedPair()
{
    // The bridges work on the streams a and b, which are members and are destroyed after this
    // body, so the bridges must go first.
    delete ba;
    delete bb;
}

void BridgedPair::settleAndCheck()
{
    // Both intakes stop before any comparison; otherwise the down counts would keep growing and
    // never match.
    ba->stopDown();
    bb->stopDown();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The directions differ: a packet refused at b's head is lost and has to be counted, while one
    // from b waits in the write service and needs no such term.
    auto settled = [&] {
        return ba->down() == bb->up() + bb->upFailed() + ddi_head_refused(b.get()) &&
               bb->down() == ba->up() + ba->upFailed();
    };
    // Running out of time is no failure in itself; the count checks below then report what is
    // missing.
    while (!settled() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    unsigned long refused = ddi_head_refused(b.get());
    std::printf("unit %u -> %u (DL_UNITDATA_REQ): %llu down, %llu up, %lu refused at the full head\n",
                a.unit(), b.unit(), (unsigned long long)ba->down(), (unsigned long long)bb->up(), refused);
    std::printf("unit %u -> %u (M_DATA, write service): %llu down, %llu up behind DL_UNITDATA_IND\n",
                b.unit(), a.unit(), (unsigned long long)bb->down(), (unsigned long long)ba->unitdataInd());
    EXPECT_EQ(ba->down(), bb->up() + refused) << "every packet handed down comes up, apart from refusals";
    EXPECT_EQ(refused, 0u) << "the heads kept up: nothing was refused";
    EXPECT_EQ(bb->down(), ba->up()) << "the write service loses nothing";
    EXPECT_EQ(ba->unitdataInd(), ba->up()) << "the write service puts DL_UNITDATA_IND in front";
    EXPECT_EQ(bb->unitdataInd(), 0u) << "DL_UNITDATA_REQ hands the bare packet up";
    EXPECT_EQ(ba->upFailed() + bb->upFailed(), 0u);
    EXPECT_EQ(ba->other() + bb->other(), 0u);
}

namespace {

constexpr uint32_t kAddrA = 0xC0000201, kAddrB = 0xC0000202;   // 192.0.2.1, 192.0.2.2

// False means a timeout or an error. A read of zero bytes still returns true, with an empty
// buffer.
bool readPacket(int fd, Packet &buf, int timeoutMs)
{
    struct pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0)
        return false;
    buf.resize(65536);
    ssize_t n = read(fd, buf.data(), buf.size());
    if (n < 0)
        return false;
    buf.resize((size_t)n);
    return true;
}

// Every payload size from 0 to the largest, each once, in bursts of 32.
void everySize(int from, int to, uint32_t src, uint32_t dst, const char *direction)
{
    SCOPED_TRACE(direction);
    std::map<size_t, int> seen;
    Packet in, payload;
    // Each burst is written whole before it is read, in one thread, so 32 packets is the most that
    // has to fit in between. The +1 makes the exclusive end include the largest size.
    for (size_t first = 0; first <= kMaxUdpPayload; first += 32) {
        size_t last = std::min(first + 32, kMaxUdpPayload + 1);
        for (size_t len = first; len < last; len++) {
            Packet p = udpPacket(src, dst, 4000, 5000, payloadFor(uint32_t(len), len), uint16_t(len));
            ASSERT_EQ(write(from, p.data(), p.size()), (ssize_t)p.size());
        }
        size_t got = 0;
        while (got < last - first) {
            ASSERT_TRUE(readPacket(to, in, 5000)) << "burst from size " << first << ": " << got << " arrived";
            std::string bad = checkUdpPacket(in.data(), in.size(), payload);
            ASSERT_EQ(bad, "") << "packet of " << in.size() << " bytes";
            // The length identifies the datagram, because the contents are generated from it;
            // arrival order within a burst is therefore free.
            size_t len = payload.size();
            EXPECT_EQ(payload, payloadFor(uint32_t(len), len)) << "payload of " << len << " bytes";
            EXPECT_EQ(++seen[len], 1) << "datagram of " << len << " bytes arrived twice";
            got++;
        }
    }
    // Sizes 0 to kMaxUdpPayload make kMaxUdpPayload + 1 entries.
    EXPECT_EQ(seen.size(), kMaxUdpPayload + 1);
}

}  // namespace

void exchangeChecksummedPackets(int peerA, int peerB)
{
    everySize(peerA, peerB, kAddrA, kAddrB, "A to B");
    everySize(peerB, peerA, kAddrB, kAddrA, "B to A");

    // Bulk: 4 MiB each way at once, in full-size datagrams.
    constexpr size_t kBulk = 4u << 20;
    // One direction of the bulk transfer, filled in by its writer and reader threads and read by
    // the main thread after the joins.
    struct Side {
        int out, in;
        uint32_t src, dst;
        std::string sentHash, gotHash;
        size_t got = 0;
        std::string bad;
    } sides[2] = {{peerA, peerB, kAddrA, kAddrB, "", "", 0, ""}, {peerB, peerA, kAddrB, kAddrA, "", "", 0, ""}};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; i++) {
        Side &s = sides[i];
        threads.emplace_back([&s, i] {
            // Different seeds give the two directions different data, so mixed-up directions would
            // show in the hashes.
            std::mt19937 rng(42 + i);
            Sha256 h;
            for (size_t done = 0; done < kBulk;) {
                Packet chunk(std::min(kMaxUdpPayload, kBulk - done));
                for (auto &c : chunk)
                    c = uint8_t(rng());
                h.update(chunk.data(), chunk.size());
                // The ident is the index of the chunk: 0 for the first, 1 for the second.
                Packet p = udpPacket(s.src, s.dst, 4001, 5001, chunk, uint16_t(done / kMaxUdpPayload));
                if (write(s.out, p.data(), p.size()) != (ssize_t)p.size()) {
                    s.bad = "write failed";
                    return;
                }
                done += chunk.size();
            }
            s.sentHash = h.hex();
        });
        threads.emplace_back([&s] {
            Sha256 h;
            Packet in, payload;
            // The loop counts bytes, so a lost datagram ends in the 10-second stall. The hash
            // depends on order, so swapped datagrams show as a mismatch.
            while (s.got < kBulk) {
                if (!readPacket(s.in, in, 10000)) {
                    s.bad = "bulk stalled after " + std::to_string(s.got) + " bytes";
                    return;
                }
                std::string bad = checkUdpPacket(in.data(), in.size(), payload);
                if (!bad.empty()) {
                    s.bad = bad;
                    return;
                }
                h.update(payload.data(), payload.size());
                s.got += payload.size();
            }
            s.gotHash = h.hex();
        });
    }
    for (auto &t : threads)
        t.join();
    for (Side &s : sides) {
        EXPECT_EQ(s.bad, "");
        EXPECT_EQ(s.got, kBulk);
        EXPECT_EQ(s.sentHash, s.gotHash);
    }
}

}  // namespace simnet_test
