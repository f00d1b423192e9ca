// Event input streams: a log file, or a live connection from the target
// whose bytes are also copied into a capture file.
#include "jvcore.h"

#include <cerrno>
#include <condition_variable>
#include <system_error>
#include <thread>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

FileStream::FileStream(int fd, const std::string &path) : fd_(fd), path_(path), open_(true)
{
    posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

struct FileStream::Ahead {
    static constexpr size_t PIECE = 1 << 20;
    static constexpr unsigned PIECES = 4;
    // Room before a piece's bytes, for what a reader that takes the piece
    // itself (readExchange) carries over from the one before.
    static constexpr size_t HEAD = 512 << 10;
    struct Piece {
        std::unique_ptr<unsigned char[]> bytes{new unsigned char[HEAD + PIECE]};    // read from HEAD on
        size_t size = 0, used = 0;
    };
    FileStream &stream;
    Piece pieces[PIECES];
    std::mutex m;
    std::condition_variable filled, emptied;
    std::deque<Piece *> full;    // read, in the file's order
    std::vector<Piece *> empty;
    bool stop = false, ended = false;
    // The reading thread waits for an empty piece; it is woken once
    // WAKE_EMPTY pieces are empty, not at every piece handed back: each
    // wake-up is a system call of the loading thread's, after which the
    // system may give the woken thread its processor (on a busy machine
    // the loading thread of a 2,989 MiB log was off its processor 1.5 s
    // right after such calls).
    static constexpr size_t WAKE_EMPTY = PIECES / 2;
    bool readerWaits = false;
    std::thread thread;

    explicit Ahead(FileStream &s) : stream(s)
    {
        for (Piece &p : pieces)
            empty.push_back(&p);
        thread = std::thread([this] { run(); });
    }
    ~Ahead()
    {
        {
            std::lock_guard<std::mutex> l(m);
            stop = true;
        }
        emptied.notify_one();
        thread.join();
    }

    void run()
    {
        for (;;) {
            Piece *p;
            {
                std::unique_lock<std::mutex> l(m);
                readerWaits = true;
                emptied.wait(l, [this] { return stop || !empty.empty(); });
                readerWaits = false;
                if (stop)
                    return;
                p = empty.back();
                empty.pop_back();
            }
            const int r = stream.readDirect(p->bytes.get() + HEAD, (unsigned)PIECE);
            {
                std::lock_guard<std::mutex> l(m);
                if (r <= 0) {
                    ended = true;    // the end, or a failure: both end the log
                    empty.push_back(p);
                } else {
                    p->size = (size_t)r;
                    p->used = 0;
                    full.push_back(p);
                }
            }
            filled.notify_one();
            if (r <= 0)
                return;
        }
    }

    // The piece at the front, once read (null at the end): this side's
    // until it is handed back.
    Piece *front()
    {
        std::unique_lock<std::mutex> l(m);
        filled.wait(l, [this] { return ended || !full.empty(); });
        return full.empty() ? nullptr : full.front();
    }

    int read(void *buffer, unsigned n)
    {
        Piece *p = front();
        if (!p)
            return -1;
        const size_t k = std::min<size_t>(n, p->size - p->used);
        memcpy(buffer, p->bytes.get() + HEAD + p->used, k);
        p->used += k;
        if (p->used == p->size)
            handBack();
        return (int)k;
    }

    // The piece at the front, when n bytes take it whole, exchanged for the
    // caller's buffer (which the next read fills).
    int exchange(std::unique_ptr<unsigned char[]> &buffer, size_t capacity, unsigned n)
    {
        if (capacity < HEAD + PIECE)
            return JV_NO_EXCHANGE;
        Piece *p = front();
        if (!p)
            return -1;
        if (p->used != 0 || p->size > n)
            return JV_NO_EXCHANGE;
        const int k = (int)p->size;
        std::swap(p->bytes, buffer);
        handBack();
        return k;
    }

    // The piece at the front is read: to the reading thread again.
    void handBack()
    {
        bool wake;
        {
            std::lock_guard<std::mutex> l(m);
            empty.push_back(full.front());
            full.pop_front();
            // This side waits only when nothing is read: by then every
            // piece is empty, and the reading thread was woken.
            wake = readerWaits && empty.size() >= WAKE_EMPTY;
        }
        if (wake)
            emptied.notify_one();
    }
};

FileStream::~FileStream()
{
    close();
}

int FileStream::read(void *buffer, unsigned n)
{
    if (!open_)
        return -1;
    if (!aheadTried_) {
        aheadTried_ = true;
        try {
            ahead_ = std::make_unique<Ahead>(*this);
        } catch (const std::system_error &) {
            // No thread to be had: this one reads.
        }
    }
    return ahead_ ? ahead_->read(buffer, n) : readDirect(buffer, n);
}

int FileStream::readExchange(std::unique_ptr<unsigned char[]> &buffer, size_t capacity, unsigned n)
{
    if (!open_)
        return -1;
    if (!aheadTried_)
        return JV_NO_EXCHANGE;    // read makes the reading thread
    return ahead_ ? ahead_->exchange(buffer, capacity, n) : JV_NO_EXCHANGE;
}

size_t FileStream::exchangeSize() const
{
    return ahead_ ? Ahead::HEAD + Ahead::PIECE : 0;
}

size_t FileStream::exchangeHead() const
{
    return ahead_ ? Ahead::HEAD : 0;
}

int FileStream::readDirect(void *buffer, unsigned n)
{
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
        ahead_.reset();    // its thread reads from the descriptor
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
