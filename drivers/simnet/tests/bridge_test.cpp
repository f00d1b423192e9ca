// The driver carries IP packets between two bridged units driven from two
// threads each, to packet peers on socket pairs that check every packet.
// Runs in the plain and the sanitizer builds.

#include <sys/socket.h>
#include <unistd.h>
#include "flows.h"
#include "sha256.h"

using namespace simnet_test;

namespace {

TEST(Sha256, KnownAnswers)
{
    Sha256 h;
    h.update("abc", 3);
    EXPECT_EQ(h.hex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const char *two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    h.update(two, strlen(two));
    EXPECT_EQ(h.hex(), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST_F(DriverTest, PacketsCrossBridgedUnitsToSocketPeers)
{
    int spA[2], spB[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, spA), 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, spB), 0);
    {
        BridgedPair bp(spA[0], spB[0]);
        exchangeChecksummedPackets(spA[1], spB[1]);
        bp.settleAndCheck();
    }
    for (int fd : {spA[0], spA[1], spB[0], spB[1]})
        close(fd);
}

}  // namespace
