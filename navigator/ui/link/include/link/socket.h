// One end of one local socket between the navigator and its engine, and the
// single message buffer through which every request leaves and every reply
// and notification arrives.
//
// Framing: AF_UNIX SOCK_SEQPACKET, so one write is one message and one read
// one whole message. A message is a 32-byte name field (NUL-terminated name)
// followed by the payload. A message longer than the read size is refused
// whole (the read reports it), never cut.
#pragma once

#include <csignal>
#include <sys/types.h>
#include <sys/un.h>

class VString;

class Socket {
public:
    using Handler = void (*)(int);

    // `path` is the full file-system name of the socket.
    Socket(const char *path, Handler handler);
    ~Socket();
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;

    // Binds and listens (once); open_socket_for_read then only accepts.
    // Listening before the engine starts spares it a retry.
    int prepare_read();
    // The listening end: bind, listen, accept one connection whose peer must
    // run as our user (and, when `peer_pid` > 0, be that process). The wait
    // for the connection ends early when `keep_waiting` answers false.
    // 0 on success, negative with error_text set otherwise.
    int open_socket_for_read(int receive_size, pid_t peer_pid = 0, bool (*keep_waiting)(void *) = nullptr,
                             void *data = nullptr);
    // The connecting end: retries while the path is missing or refuses.
    int open_socket_for_write(pid_t peer_pid = 0, bool (*keep_waiting)(void *) = nullptr, void *data = nullptr);
    // One message into buf (at most len bytes): the byte count, 0 for end of
    // file or when not open for reading, negative on failure (a message
    // longer than len included: it is dropped whole and errno is EMSGSIZE).
    int read_from_socket(char *buf, int len);
    // len 0: the name field, the payload and its NUL (33 + strlen(buf+32)).
    int write_to_socket(const char *buf, int len = 0);
    void close_socket();
    // True when a message is waiting to be read (no wait).
    bool readable() const;

    static void switch_signals(Handler handler);
    static int block_interrupts();
    static int unblock_interrupts(int previous);

    int fd() const { return fd_; }
    int connection() const { return connection_; }
    int state() const { return state_; }
    const char *path() const { return path_; }
    const char *error_text() const { return error_text_; }

private:
    void fail(const char *format, int err = 0);
    bool peer_ok(int fd, pid_t peer_pid);
    int fd_ = -1;
    char *path_ = nullptr;
    sockaddr_un address_{};
    int connection_ = -1;
    bool listening_ = false;
    int state_ = 0;   // 0 closed, 1 open for reading, 2 open for writing
    Handler handler_ = nullptr;
    char error_text_[256] = {};
};

// The read size and the message buffer's size: SOCK_SEQPACKET carries
// records of this size on every Linux release.
int get_max_socket_buffer_size();
const char *lperrno(int err);

// Bytes one read asks for; start-up may lower it, never raise it past the
// buffer (each read is clamped to the buffer).
extern int CommunicationBufferSize;

class XData {
public:
    static int CommunicationBufferSize;   // the buffer holds this plus one byte
    static constexpr int kNameField = 32;

    XData();
    ~XData();
    XData(const XData &) = delete;
    XData &operator=(const XData &) = delete;

    void alloc_buffer();
    void free_buffer();
    bool has_buffer() const { return buffer_ != nullptr; }
    // The size the current buffer was allocated with (without the extra byte).
    int capacity() const { return capacity_; }
    char *buffer() { return buffer_; }

    void puts_message(const char *name);
    void puts_message(const VString &name);
    void puts_data(const char *payload);
    void puts_data(const VString &payload);
    char *get_msg() { return buffer_; }
    char *get_sent_msg() { return buffer_; }
    char *get_data() { return buffer_ ? buffer_ + kNameField : nullptr; }
    char *get_sent_data() { return get_data(); }

private:
    char *buffer_ = nullptr;
    int capacity_ = 0;
};
