// The RPC client of the serial-line and pipe back ends: the standard RPC
// call over a byte link that carries each message with a fixed 28-byte
// IPv4/UDP header in front. The link (open, send, receive) is the back end's.
#pragma once

#include <rpc/rpc.h>
#include <stdint.h>

#define CLNTTTY_BUFSIZE 1500
#define CLNTTTY_HDR_LEN 28

// The link routines a back end supplies.
struct clnttty_link {
    // Sends one message; answers its length, or 0 on failure (errno set).
    int (*send)(int fd, const char *msg, int len);
    // Receives one message into buf (at most cap bytes); answers its length,
    // 0 when nothing usable came (wait again), or -1 when the link failed
    // for good (errno set).
    int (*rcv)(int fd, char *buf, int cap);
    // Closes the link when the client is destroyed.
    void (*close)(int fd);
};

// Builds the fixed header (0x45, protocol 17 at byte 9, port 0x4321 at 22-23).
void clnttty_header(unsigned char hdr[CLNTTTY_HDR_LEN]);

// Creates a client over the open descriptor `fd` (select()ed for replies).
// NULL with rpc_createerr set on failure; `fd` is then left open.
CLIENT *clnttty_bufcreate_fd(int fd, const clnttty_link *link, rpcprog_t prog, rpcvers_t vers,
                             struct timeval wait, unsigned sendsz, unsigned recvsz);
