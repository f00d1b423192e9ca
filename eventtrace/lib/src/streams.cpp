// Event input streams: a log file, or a live connection from the target
// whose bytes are also copied into a capture file.
#include "jvcore.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

FileStream::FileStream(int fd, const std::string &path) : fd_(fd), path_(path), open_(true)
{
    posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

FileStream::~FileStream()
{
    close();
}

int FileStream::read(void *buffer, unsigned n)
{
    if (!open_)
        return -1;
    if (read_ + (off_t)n > asked_ - READ_AHEAD / 2) {
        posix_fadvise(fd_, asked_, READ_AHEAD, POSIX_FADV_WILLNEED);
        asked_ += READ_AHEAD;
    }
    ssize_t r;
    do
        r = ::read(fd_, buffer, n);
    while (r < 0 && errno == EINTR);
    if (r > 0)
        read_ += r;
    return r <= 0 ? -1 : (int)r;
}

void FileStream::close()
{
    if (open_) {
        ::close(fd_);
        fd_ = -1;
        open_ = false;
    }
}

// ---------------------------------------------------------------------------

SocketStream::SocketStream(int socket, int captureFd) : sock_(socket), capture_(captureFd) {}

SocketStream::~SocketStream()
{
    close();
    if (capture_ >= 1)
        ::close(capture_);
}

int SocketStream::bytesWaiting() const
{
    int n = 0;
    if (ioctl(sock_, FIONREAD, &n) != 0)
        return 0;
    return n;
}

int SocketStream::nBytesAvail(int n) const
{
    return end_ ? n : bytesWaiting();
}

int SocketStream::read(void *buffer, unsigned n)
{
    if (closed_)
        return -1;
    // The count of readable bytes limits the receive; a count of 0 does not
    // mean "receive nothing" (that would read as a closed peer): the
    // receive below is non-blocking and tells would-block from closed.
    int waiting = bytesWaiting();
    if (waiting > 0 && (unsigned)waiting < n)
        n = (unsigned)waiting;
    ssize_t r;
    do
        r = recv(sock_, buffer, n, MSG_DONTWAIT);
    while (r < 0 && errno == EINTR);
    if (r > 0) {
        if (capture_ >= 1) {
            const char *p = (const char *)buffer;
            ssize_t left = r;
            while (left > 0) {
                ssize_t w = write(capture_, p, left);
                if (w < 0 && errno == EINTR)
                    continue;
                if (w <= 0)
                    break;    // a failed capture write does not stop the collection
                p += w;
                left -= w;
            }
        }
        return (int)r;
    }
    if (r == 0) {
        end_ = true;
        return 0;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK)
        return JV_WOULD_BLOCK;
    end_ = true;
    close();
    return -1;
}

bool SocketStream::atUrgentMark() const
{
    return sockatmark(sock_) == 1;
}

void SocketStream::handleException()
{
    unsigned char c;
    ssize_t r;
    do
        r = recv(sock_, &c, 1, MSG_OOB | MSG_DONTWAIT);
    while (r < 0 && errno == EINTR);
    if (r == 1)
        marker_ = c;
    close();
}
