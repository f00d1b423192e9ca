// Traffic that crosses a pair of the driver's units through two bridges:
// one unit is driven with DL_UNITDATA_REQ, the other with plain M_DATA.
#pragma once

#include <string>
#include "bridge.h"
#include "simnet_test.h"

namespace simnet_test {

// Two paired clone units, each bridged to a descriptor.
struct BridgedPair {
    Stream a, b;
    Bridge *ba = nullptr, *bb = nullptr;
    BridgedPair(int fdA, int fdB);
    ~BridgedPair();
    // Stops taking packets in, waits until everything handed down has come
    // up (or was refused at a full head), and checks the counts.
    void settleAndCheck();
};

// Datagrams of every UDP payload size up to the MTU, in bursts, from the
// packet peer on one side to the one on the other, then back; and a bulk
// stream of several MiB each way at once. The peers check IPv4 and UDP
// checksums, that every datagram arrives once and intact, and the bulk
// data's SHA-256.
void exchangeChecksummedPackets(int peerA, int peerB);

}  // namespace simnet_test
