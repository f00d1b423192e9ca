// Test support: a bridge between a stream head of the user-space layer and
// a file descriptor that carries one IP packet per read and write (a Linux
// TUN device, or a packet socket pair). Two threads drive the stream, as a
// kernel's would: one hands each packet read from the descriptor down the
// stream, the other writes what comes up the stream to the descriptor.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include "ddi/host.h"

namespace simnet_test {

class Bridge {
public:
    enum Mode {
        UnitData,    // down as DL_UNITDATA_REQ with the packet behind it
        PlainData,   // down as a bare M_DATA packet
    };
    Bridge(ddi_stream_t *s, int fd, Mode mode) : s_(s), fd_(fd), mode_(mode) {}
    ~Bridge() { stop(); }
    void start();
    void stop();
    void stopDown();   // no more packets are handed down; the up side goes on

    uint64_t down() const { return down_; }       // packets handed down
    uint64_t up() const { return up_; }           // packets written to the descriptor
    uint64_t upFailed() const { return upFailed_; }
    uint64_t unitdataInd() const { return ind_; } // of those, how many came behind a DL_UNITDATA_IND
    uint64_t other() const { return other_; }     // messages that were no packet

private:
    void downLoop();
    void upLoop();
    ddi_stream_t *s_;
    int fd_;
    Mode mode_;
    std::atomic<bool> stop_{false}, stopDown_{false};
    std::thread downT_, upT_;
    std::atomic<uint64_t> down_{0}, up_{0}, upFailed_{0}, ind_{0}, other_{0};
};

}  // namespace simnet_test
