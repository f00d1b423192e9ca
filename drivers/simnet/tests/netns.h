// Test support: two TUN devices in private network namespaces, the second
// nested inside the first, for real IP traffic across the driver.
#pragma once

#include <string>
#include <sys/types.h>

namespace simnet_test {

struct TunNet {
    std::string why;           // empty when made; else why it could not be
    bool refused = false;      // the system refused namespaces or TUN devices
    int tunA = -1;             // "sna", 192.0.2.1, in this process's namespace
    int tunB = -1;             // "snb", 192.0.2.2, in the child's namespace
    int listenB = -1;          // TCP listening on 192.0.2.2:5001 (child's namespace)
    int udpB = -1;             // UDP bound to 192.0.2.2:5002 (child's namespace)
    pid_t child = -1;          // holds the nested namespace
    int ctl = -1;              // closing it lets the child go
    ~TunNet();
};

// Moves this process into a private user and network namespace (it must
// still be single-threaded), makes "sna" there, and has a child make "snb"
// in a namespace of its own; both with MTU 1024 and point-to-point
// addresses from 192.0.2.0/24.
void makeTunNet(TunNet &net);

}  // namespace simnet_test
