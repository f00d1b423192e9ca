/*
 * Carries whole records between two processes over a Unix-domain SOCK_SEQPACKET socket and
 * controls the SIGIO signal that can announce them. The constructor makes the descriptor; after
 * that an object takes one role, reading (listen, accept, state 1) or writing (connect, state 2).
 * The read and write calls refuse any other state. Either role checks the peer's credentials
 * before the state is set. Failures go through report, which keeps the text in the object and
 * passes it to the fault log. Kernel release checks at the end choose a buffer size.
 */
#include "socket.h"

#include "navbase/fault.h"
#include "navbase/msglog.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {
// Shared by all Sockets in the process, so it must be set before one is opened. Zero leaves the
// pid unchecked, and only the user is compared.
pid_t expectedPeer = 0;
constexpr int kSendBuffer = 512 * 1024;

// The message log's preview of a record: its text up to the first NUL,
// cut at 49 characters with "?".
void preview(const char *buffer, int n, char *out)
{
    // `out` needs 51 bytes: 49 characters, the "?" and the NUL. A text of exactly 49 characters
    // also gets the "?".
    int k = 0;
    for (; k < n && k < 49 && buffer[k]; k++)
        out[k] = buffer[k];
    if (k == 49)
        out[k++] = '?';
    out[k] = 0;
}
}  // namespace

void Socket::set_expected_peer(pid_t pid) { expectedPeer = pid; }

Socket::Socket(const char *p, Handler h, int m, int nb) : handler(h), mode(m), nonblocking(nb)
{
    message[0] = 0;
    size_t n = strlen(p);
    char pid[24] = "";
    // Mode 1 appends this process's pid to the path, so processes given the same base path get
    // different sockets.
    if (mode == 1)
        snprintf(pid, sizeof pid, "%d", int(getpid()));
    path = new char[n + strlen(pid) + 1];
    memcpy(path, p, n);
    strcpy(path + n, pid);
    memset(&address, 0, sizeof address);
    fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
        report(__LINE__, "%s failed to open stream (%s)", "Client", lperrno(errno));
}

// Releases only the path; descriptors of an opened socket are closed by close_socket.
Socket::~Socket() { delete[] path; }

void Socket::report(int line, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    vsnprintf(message, sizeof message, format, ap);
    va_end(ap);
    // The finished text goes through "%s", so a percent sign in a path or error text is not read
    // as a format again.
    report_fault("socket", line, "%s", message);
}

// Fills the address; a path that does not fit is refused, never cut.
static bool fillAddress(struct sockaddr_un &a, const char *path)
{
    a.sun_family = AF_UNIX;
    // Equal length is refused too, because the closing NUL must fit in sun_path.
    if (strlen(path) >= sizeof a.sun_path)
        return false;
    strcpy(a.sun_path, path);
    return true;
}

bool Socket::peer_allowed(int s)
{
    struct ucred cred;
    socklen_t len = sizeof cred;
    if (getsockopt(s, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) {
        report(__LINE__, "%s cannot check the peer of %s (%s)", "Client", path, lperrno(errno));
        return false;
    }
    // The effective user must match in every case; the pid must match only once an expected one
    // has been set.
    if (cred.uid != geteuid() || (expectedPeer && cred.pid != expectedPeer)) {
        report(__LINE__, "%s refused a peer on %s: pid %d uid %d (expected pid %d uid %d)", "Client", path,
               int(cred.pid), int(cred.uid), int(expectedPeer), int(geteuid()));
        return false;
    }
    return true;
}

int Socket::open_socket_for_read(int buffer_size)
{
    (void)buffer_size;   // records are bounded by the receive call itself
    // Binding happens once: a call after listen_for_read goes straight to waiting for a
    // connection.
    if (!listening && listen_for_read() < 0)
        return -1;
    return accept_for_read();
}

int Socket::listen_for_read()
{
    if (!fillAddress(address, path)) {
        report(__LINE__, "%s path too long: %s", "Client", path);
        return -1;
    }
    // bind creates the path in the file system and fails if it already exists; close_socket
    // removes it.
    if (bind(fd, reinterpret_cast<struct sockaddr *>(&address), sizeof address) == -1) {
        report(__LINE__, "%s failed to bind (%s)", "Client", lperrno(errno));
        return -1;
    }
    listen(fd, 5);
    listening = true;
    return 0;
}

int Socket::accept_for_read()
{
    if (!listening)
        return -1;
    for (;;) {
        errno = 0;
        int c = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0 && errno != EINTR) {
            report(__LINE__, "%s failed to accept connection (%s)", "Client", lperrno(errno));
            return -1;
        }
        if (c < 0) {
            report(__LINE__, "%s retrying to accept connection after interrupt", "Client");
            continue;
        }
        // Only the navigator that started us may drive us: anyone else who
        // reaches the path is logged and dropped.
        if (!peer_allowed(c)) {
            close(c);
            continue;
        }
        connection = c;
        break;
    }
    // Asks for as much room on the receiving side as the writer asks for when sending. The result
    // is not checked, since the connection works with a smaller buffer.
    int sb = kSendBuffer;
    setsockopt(connection, SOL_SOCKET, SO_RCVBUF, &sb, sizeof sb);
    state = 1;
    if (nonblocking)
        fcntl(connection, F_SETFL, fcntl(connection, F_GETFL) | O_NONBLOCK);
    return 0;
}

int Socket::set_asynch()
{
    // The owner is set before O_ASYNC is turned on, so the first signal already has a process to
    // go to. This needs an accepted connection.
    if (fcntl(connection, F_SETOWN, getpid()) < 0) {
        report(__LINE__, "%s cannot set the process to receive SIGIO/SIGPOLL signals on open ( %s)", "Client",
               lperrno(errno));
        return -1;
    }
    int flags = fcntl(connection, F_GETFL);
    if (flags < 0) {
        report(__LINE__, "%s cannot get flags", "Client");
        return flags;
    }
    // Adding to the flags just read keeps O_NONBLOCK if accept_for_read set it.
    if (fcntl(connection, F_SETFL, flags | O_ASYNC) < 0) {
        report(__LINE__, "%s cannot allow receipt of asynchronous I/0", "Client");
        return -1;
    }
    return 0;
}

int Socket::open_socket_for_write()
{
    if (!fillAddress(address, path)) {
        report(__LINE__, "%s path too long: %s", "Client", path);
        return -1;
    }
    // The navigator listens before it starts us, so the first try normally
    // connects: a fixed second's pause before every try held up every
    // project opening by that second. A path not there or not listening
    // yet is tried again after a pause that grows to a second.
    for (useconds_t pause = 1000;; pause = std::min<useconds_t>(pause * 2, 1000000)) {
        if (connect(fd, reinterpret_cast<struct sockaddr *>(&address), sizeof address) == 0)
            break;
        // The navigator may not have made the path, or not be listening yet.
        if (errno == ENOENT || errno == ECONNREFUSED || errno == EINTR) {
            usleep(pause);
            continue;
        }
        report(__LINE__, "%s failed to connect (%s)", "Client", lperrno(errno));
        return -1;
    }
    if (!peer_allowed(fd))
        return -1;
    int sb = kSendBuffer;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sb, sizeof sb);
    state = 2;
    return 0;
}

int Socket::read_from_socket(char *buffer, int size)
{
    if (state != 1) {
        report(__LINE__, "%s has socket not open when reading", "Client");
        return 0;
    }
    char pv[56];
    for (;;) {
        if (last_msgs)
            last_msgs->add("%s about to read from socket", "Client");
        errno = 0;
        // MSG_TRUNC makes recv return the record's full length even when the buffer is smaller.
        // With size 100 and a record of 150, 100 bytes are stored and 150 is returned, so a result
        // above size means a cut record.
        ssize_t n = recv(connection, buffer, size_t(size), MSG_TRUNC);
        // Saved at once, because the logging below may change errno.
        int err = errno;
        if (last_msgs) {
            preview(buffer, n > 0 ? int(n < size ? n : size) : 0, pv);
            last_msgs->add("%s read from socket %s (ret = %d, errno = %d)", "Client", pv, int(n), err);
        }
        if (n < 0 && err == EINTR)
            continue;
        // Nothing waiting gives 0 and leaves the buffer untouched; a peer that has closed also
        // gives 0.
        if (n < 0 && nonblocking && (err == EAGAIN || err == EWOULDBLOCK))
            return 0;
        if (n < 0) {
            report(__LINE__, "%s failed to read (%d)(%s)", "Client", err, lperrno(err));
            return -1;
        }
        // The NUL is added only where there is room: a record that fills the buffer has none
        // added.
        if (n < size)
            buffer[n] = 0;
        return int(n);
    }
}

int Socket::write_to_socket(const char *buffer) { return write_to_socket(buffer, 0); }

int Socket::write_to_socket(const char *buffer, int length)
{
    // Length 0 means 32 leading bytes followed by a NUL-ended text: for "abc" it is 3 + 33 = 36,
    // counting the NUL.
    if (length == 0)
        length = int(strlen(buffer + 32)) + 33;
    if (state != 2) {
        report(__LINE__, "%s has socket not open when writing", "Client");
        return 0;
    }
    char pv[56];
    if (last_msgs) {
        int k = 0;
        // NULs are shown as spaces here, so the log also shows what follows a NUL in the leading
        // bytes; preview would stop there.
        for (; k < length && k < 49; k++)
            pv[k] = buffer[k] ? buffer[k] : ' ';
        pv[k++] = '?';
        pv[k] = 0;
        last_msgs->add("%s about to write to socket %s", "Client", pv);
    }
    ssize_t n;
    do {
        errno = 0;
        n = send(fd, buffer, size_t(length), 0);
    } while (n < 0 && errno == EINTR);
    int err = errno;
    if (last_msgs) {
        preview(buffer, length, pv);
        last_msgs->add("%s write to socket %s (ret = %d, errno = %d)", "Client", pv, int(n), err);
    }
    if (n == -1) {
        if (last_msgs)
            last_msgs->add("%s sock write failed", "Client");
        report(__LINE__, "%s failed to write (%s)", "Client", lperrno(err));
    }
    return int(n);
}

void Socket::close_socket()
{
    // Makes a second call harmless, so descriptor numbers since reused elsewhere are not closed.
    if (state == 0)
        return;
    close(fd);
    if (connection >= 0)
        close(connection);
    unlink(path);
    state = 0;
}

void Socket::switch_signals(Handler h)
{
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    // A handler value of 1 asks for SIGIO to be ignored. The zeroed flags leave out SA_RESTART, so
    // a handled signal can interrupt blocking calls; the loops above retry on EINTR.
    sa.sa_handler = h == reinterpret_cast<Handler>(1) ? SIG_IGN : h;
    sigemptyset(&sa.sa_mask);
    sigaddset(&sa.sa_mask, SIGIO);
    if (sigaction(SIGIO, &sa, nullptr) != 0)
        report(__LINE__, "%s cannot set signal == SIG_ERR", "Client");
}

int Socket::block_interrupts()
{
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGIO);
    // A SIGIO arriving while blocked stays pending and is delivered after unblocking, several
    // merged into one. Calls do not nest: one unblock undoes any number of blocks.
    int r = sigprocmask(SIG_BLOCK, &s, nullptr);
    if (r != 0)
        report_fault("socket", __LINE__, "%s cannot hold signal SIGPOLL (%s)", "Client", lperrno(errno));
    return r;
}

int Socket::unblock_interrupts(int)
{
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGIO);
    int r = sigprocmask(SIG_UNBLOCK, &s, nullptr);
    if (r != 0)
        report_fault("socket", __LINE__, "%s cannot release signal SIGPOLL (%s)", "Client", lperrno(errno));
    return r;
}

static bool release(char *out, size_t n)
{
    struct utsname u;
    if (uname(&u) != 0)
        return false;
    // Cuts the release to n - 1 characters, leaving room for the NUL.
    size_t k = strnlen(u.release, n - 1);
    memcpy(out, u.release, k);
    out[k] = 0;
    return true;
}

int solaris_version(const char *r)
{
    char rel[32];
    return release(rel, sizeof rel) && strcmp(rel, r) == 0;
}

int solaris_version_beyond(const char *r)
{
    char rel[32];
    return release(rel, sizeof rel) && strcmp(rel, r) >= 0;
}

int get_max_socket_buffer_size()
{
    if (solaris_version("5.3"))
        return 40000;
    if (solaris_version_beyond("5.4"))
        return 100000;
    // Also reached when uname fails, since both checks are then false.
    return 40000;
}

// The text may be overwritten by a later strerror call, so use or copy it at once.
const char *lperrno(int error) { return strerror(error); }
