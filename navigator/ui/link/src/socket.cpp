// The engine link's sockets and its message buffer.
#include "link/socket.h"

#include <navbase/errhand.h>
#include <navbase/fault.h>
#include <navbase/gstring.h>
#include <navbase/gtables.h>
#include <navbase/msglog.h>
#include <navbase/stringkeys.h>
#include <views/vstring.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

namespace {
// The side name every failure text starts with.
constexpr const char kSide[] = "Server";
// Socket buffers hold one record of the largest size with room to spare.
constexpr int kSocketBuffer = 262144;

void sleep_ms(int ms)
{
    timespec t{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) == -1 && errno == EINTR) {
    }
}

// The message name at the start of a buffer, cut for a trace line.
void trace_name(const char *buf, char *out)
{
    size_t n = strnlen(buf, 32);
    if (n > 49)
        n = 49;
    memcpy(out, buf, n);
    out[n] = 0;
}
}  // namespace

int CommunicationBufferSize = 100000;
int XData::CommunicationBufferSize = 100000;

int get_max_socket_buffer_size()
{
    return 100000;
}

const char *lperrno(int err)
{
    return strerror(err);
}

Socket::Socket(const char *path, Handler handler) : handler_(handler)
{
    path_ = strdup(path ? path : "");
    fd_ = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        fail("%s failed to open stream (%s)", errno);
}

Socket::~Socket()
{
    close_socket();
    if (fd_ >= 0)
        close(fd_);
    free(path_);
}

void Socket::fail(const char *format, int err)
{
    snprintf(error_text_, sizeof error_text_, format, kSide, lperrno(err));
    report_fault("comms", __LINE__, "%s", error_text_);
}

bool Socket::peer_ok(int fd, pid_t peer_pid)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) {
        fail("%s cannot identify the peer (%s)", errno);
        return false;
    }
    if (cred.uid != getuid() || (peer_pid > 0 && cred.pid != peer_pid)) {
        snprintf(error_text_, sizeof error_text_, "%s peer process %d of user %d is not the engine", kSide,
                 int(cred.pid), int(cred.uid));
        report_fault("comms", __LINE__, "%s", error_text_);
        return false;
    }
    return true;
}

int Socket::prepare_read()
{
    if (listening_)
        return 0;
    if (fd_ < 0)
        return -1;
    if (strlen(path_) >= sizeof address_.sun_path) {
        snprintf(error_text_, sizeof error_text_, "%s failed to bind (path longer than %zu bytes)", kSide,
                 sizeof address_.sun_path - 1);
        report_fault("comms", __LINE__, "%s", error_text_);
        return -1;
    }
    address_.sun_family = AF_UNIX;
    strcpy(address_.sun_path, path_);
    if (bind(fd_, reinterpret_cast<sockaddr *>(&address_), sizeof address_) != 0) {
        fail("%s failed to bind (%s)", errno);
        return -1;
    }
    if (listen(fd_, 5) != 0) {
        fail("%s failed to listen (%s)", errno);
        return -1;
    }
    listening_ = true;
    return 0;
}

int Socket::open_socket_for_read(int receive_size, pid_t peer_pid, bool (*keep_waiting)(void *), void *data)
{
    if (prepare_read() != 0)
        return -1;
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        int r = poll(&p, 1, 100);
        if (r < 0 && errno != EINTR) {
            fail("%s failed to accept connection (%s)", errno);
            return -1;
        }
        if (r <= 0) {
            if (keep_waiting && !keep_waiting(data)) {
                snprintf(error_text_, sizeof error_text_, "%s gave up waiting for the engine's connection", kSide);
                return -2;
            }
            continue;
        }
        int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) {
            if (errno == EINTR) {
                report_fault("comms", __LINE__, "%s retrying to accept connection after interrupt", kSide);
                continue;
            }
            fail("%s failed to accept connection (%s)", errno);
            return -1;
        }
        if (!peer_ok(c, peer_pid)) {
            close(c);
            continue;
        }
        connection_ = c;
        break;
    }
    int rcv = std::max(kSocketBuffer, std::min(receive_size, get_max_socket_buffer_size()) * 2);
    setsockopt(connection_, SOL_SOCKET, SO_RCVBUF, &rcv, sizeof rcv);
    if (handler_)
        switch_signals(handler_);
    if (fcntl(connection_, F_SETOWN, getpid()) != 0) {
        fail("%s cannot set the process to receive SIGIO signals on open ( %s)", errno);
        return -1;
    }
    int flags = fcntl(connection_, F_GETFL);
    if (flags < 0) {
        fail("%s cannot get flags (%s)", errno);
        return -1;
    }
    if (handler_ && fcntl(connection_, F_SETFL, flags | O_ASYNC) != 0) {
        fail("%s cannot allow receipt of asynchronous I/0 (%s)", errno);
        return -1;
    }
    state_ = 1;
    return 0;
}

int Socket::open_socket_for_write(pid_t peer_pid, bool (*keep_waiting)(void *), void *data)
{
    if (fd_ < 0)
        return -1;
    if (strlen(path_) >= sizeof address_.sun_path) {
        snprintf(error_text_, sizeof error_text_, "%s failed to connect (path longer than %zu bytes)", kSide,
                 sizeof address_.sun_path - 1);
        return -1;
    }
    address_.sun_family = AF_UNIX;
    strcpy(address_.sun_path, path_);
    // The engine makes its listening paths one after another: retry soon at
    // first, then once a second.
    int pause = 10;
    while (connect(fd_, reinterpret_cast<sockaddr *>(&address_), sizeof address_) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != ENOENT && errno != ECONNREFUSED) {
            fail("%s failed to connect (%s)", errno);
            return -1;
        }
        if (keep_waiting && !keep_waiting(data)) {
            snprintf(error_text_, sizeof error_text_, "%s gave up waiting for the engine's socket %s", kSide, path_);
            return -2;
        }
        sleep_ms(pause);
        pause = std::min(pause * 2, 1000);
    }
    if (!peer_ok(fd_, peer_pid))
        return -1;
    int snd = kSocketBuffer;
    setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &snd, sizeof snd);
    state_ = 2;
    return 0;
}

bool Socket::readable() const
{
    if (state_ != 1)
        return false;
    pollfd p{connection_, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

int Socket::read_from_socket(char *buf, int len)
{
    if (state_ != 1) {
        snprintf(error_text_, sizeof error_text_, "%s has socket not open when reading", kSide);
        return 0;
    }
    if (last_msgs)
        last_msgs->add("%s about to read from socket", kSide);
    ssize_t n;
    for (;;) {
        errno = 0;
        n = recv(connection_, buf, size_t(len), MSG_TRUNC);
        if (n >= 0 || errno != EINTR)
            break;
        report_fault("comms", __LINE__, "%s retrying to read after interrupt", kSide);
    }
    int err = errno;
    if (n < 0) {
        memset(buf, 0, std::min(len, 40));
        fail("%s failed to read (%s)", err);
        if (last_msgs)
            last_msgs->add("%s sock_ret == -1 && errno != EINTR", kSide);
        errno = err;
        return -1;
    }
    if (n > len) {
        // SOCK_SEQPACKET with MSG_TRUNC tells the whole size: a message that
        // does not fit is refused whole rather than read cut.
        memset(buf, 0, std::min(len, 40));
        snprintf(error_text_, sizeof error_text_, "%s refused a message of %zd bytes (reads at most %d)", kSide, n,
                 len);
        report_fault("comms", __LINE__, "%s", error_text_);
        // The connection itself is sound: the caller tells this apart from
        // a failed read by the error number.
        errno = EMSGSIZE;
        return -1;
    }
    // What follows the message reads as NUL, as if the buffer had been
    // cleared before the read.
    memset(buf + n, 0, size_t(std::min<ssize_t>(len - n, n < 32 ? 33 - n : 1)));
    if (last_msgs) {
        char name[50];
        trace_name(buf, name);
        last_msgs->add("%s read from socket %s (ret = %d, errno = %d)", kSide, name, int(n), err);
    }
    return int(n);
}

int Socket::write_to_socket(const char *buf, int len)
{
    if (state_ != 2) {
        snprintf(error_text_, sizeof error_text_, "%s has socket not open when writing", kSide);
        report_fault("comms", __LINE__, "%s", error_text_);
        return 0;
    }
    size_t n = len > 0 ? size_t(len) : 33 + strlen(buf + 32);
    char name[50];
    if (last_msgs) {
        trace_name(buf, name);
        last_msgs->add("%s about to write to socket %s", kSide, name);
    }
    ssize_t w;
    do
        w = send(fd_, buf, n, MSG_NOSIGNAL);
    while (w < 0 && errno == EINTR);
    if (w < 0) {
        int err = errno;
        fail("%s failed to write (%s)", err);
        if (last_msgs)
            last_msgs->add("%s sock write failed", kSide);
        errno = err;   // the caller tells a gone peer from other failures
        return -1;
    }
    if (last_msgs)
        last_msgs->add("%s write to socket %s (ret = %d, errno = %d)", kSide, name, int(w), 0);
    return int(w);
}

void Socket::close_socket()
{
    if (state_ == 0 && !listening_)
        return;
    listening_ = false;
    if (connection_ >= 0) {
        close(connection_);
        connection_ = -1;
    }
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    unlink(path_);
    state_ = 0;
}

void Socket::switch_signals(Handler handler)
{
    struct sigaction sa{};
    sa.sa_handler = handler ? handler : SIG_IGN;
    sigemptyset(&sa.sa_mask);
    sigaddset(&sa.sa_mask, SIGIO);
    // Restarting keeps a blocking read of a reply from failing each time
    // the engine's next message raises the signal.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGIO, &sa, nullptr);
}

int Socket::block_interrupts()
{
    sigset_t s, old;
    sigemptyset(&s);
    sigaddset(&s, SIGIO);
    sigprocmask(SIG_BLOCK, &s, &old);
    return sigismember(&old, SIGIO);
}

int Socket::unblock_interrupts(int previous)
{
    if (previous)
        return 0;
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGIO);
    return sigprocmask(SIG_UNBLOCK, &s, nullptr);
}

XData::XData()
{
    alloc_buffer();
}

XData::~XData()
{
    free_buffer();
}

void XData::alloc_buffer()
{
    if (buffer_)
        return;
    int size = CommunicationBufferSize;
    buffer_ = static_cast<char *>(malloc(size_t(size) + 1));
    if (!buffer_) {
        report_fault("comms", __LINE__, "comms buffer problem");
        if (error_handler)
            error_handler->fatal_dialog(GStringTables::GetGString(2, COMMS_NEW_FAILED_MSG));
        return;
    }
    capacity_ = size;
    memset(buffer_, ' ', kNameField);
    buffer_[kNameField] = 0;
    buffer_[size] = 0;
}

void XData::free_buffer()
{
    free(buffer_);
    buffer_ = nullptr;
    capacity_ = 0;
}

void XData::puts_message(const char *name)
{
    if (!buffer_)
        return;
    size_t n = strnlen(name ? name : "", kNameField - 1);
    memcpy(buffer_, name, n);
    buffer_[n] = 0;
}

void XData::puts_message(const VString &name)
{
    puts_message(name.gets());
}

void XData::puts_data(const char *payload)
{
    if (!buffer_)
        return;
    if (!payload) {
        buffer_[kNameField] = 0;
        return;
    }
    size_t n = std::min(strlen(payload), size_t(capacity_ - kNameField));
    memmove(buffer_ + kNameField, payload, n);
    buffer_[kNameField + n] = 0;
}

void XData::puts_data(const VString &payload)
{
    puts_data(payload.gets());
}
