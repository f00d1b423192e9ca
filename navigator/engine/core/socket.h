// One local socket named by a path. Records keep their boundaries
// (SOCK_SEQPACKET): one send is one record, one receive takes one record.
#pragma once

#include <sys/types.h>
#include <sys/un.h>

class Socket {
public:
    using Handler = void (*)(int);

    Socket(const char *path, Handler handler, int mode, int nonblocking);
    ~Socket();

    int open_socket_for_read(int buffer_size);
    // The two halves of open_socket_for_read: the path made and listened
    // on, then the peer's connection taken. Listening before the engine
    // connects its own out path lets the navigator's first connect succeed.
    int listen_for_read();
    int accept_for_read();
    int set_asynch();
    int open_socket_for_write();
    // Answers the record's real length (which may exceed size: the rest is
    // cut off and the caller refuses it), 0 at end of input or when a
    // non-blocking read finds nothing, -1 on error.
    int read_from_socket(char *buffer, int size);
    int write_to_socket(const char *buffer);
    int write_to_socket(const char *buffer, int length);
    void close_socket();
    void switch_signals(Handler handler);
    int descriptor() const { return state == 2 ? fd : connection; }
    int state_value() const { return state; }

    // The one peer allowed on every socket: our own user and this process.
    static void set_expected_peer(pid_t pid);
    static int block_interrupts();
    static int unblock_interrupts(int);

private:
    int fd;
    char *path;
    struct sockaddr_un address;
    int connection = -1;
    int state = 0;
    bool listening = false;
    Handler handler;
    char message[256];
    int mode;
    int nonblocking;
    void report(int line, const char *format, ...) __attribute__((format(printf, 3, 4)));
    bool peer_allowed(int s);
};

int solaris_version(const char *release);
int solaris_version_beyond(const char *release);
int get_max_socket_buffer_size();
const char *lperrno(int error);
