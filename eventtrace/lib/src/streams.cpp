// Event input streams: a log file, or a live connection from the target
// whose bytes are also copied into a capture file.
#include "jvcore.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <system_error>
#include <thread>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <time.h>

// ---------------------------------------------------------------------------
// Windows of mapped files
//
// The windows mapped now, in slots the SIGBUS handler searches for the
// faulting address without a lock (it may run on any thread, inside any
// read of a window). A slot is taken by setting its end, then its
// beginning; given back in the reverse order, before the window goes.

namespace {

constexpr int WINDOW_SLOTS = 512;
struct WindowSlot {
    std::atomic<uintptr_t> begin{0}, end{0};
};
WindowSlot windowSlots[WINDOW_SLOTS];
std::atomic<unsigned long> windowFaults{0};
struct sigaction busBefore;
uintptr_t pageSize;

void onBus(int sig, siginfo_t *info, void *context)
{
    const uintptr_t at = (uintptr_t)info->si_addr;
    for (WindowSlot &w : windowSlots) {
        const uintptr_t b = w.begin.load(std::memory_order_acquire);
        if (!b || at < b)
            continue;
        const uintptr_t e = w.end.load(std::memory_order_acquire);
        if (at >= e)
            continue;
        // Counted first: a thread that reads the zeros without a fault of
        // its own reads them after this.
        windowFaults.fetch_add(1);
        const uintptr_t page = at & ~(pageSize - 1);
        if (mmap((void *)page, e - page, PROT_READ, MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) != MAP_FAILED)
            return;
        break;
    }
    // Not a window's: as it would have been without us.
    if (busBefore.sa_flags & SA_SIGINFO) {
        busBefore.sa_sigaction(sig, info, context);
    } else if (busBefore.sa_handler != SIG_DFL && busBefore.sa_handler != SIG_IGN) {
        busBefore.sa_handler(sig);
    } else if (busBefore.sa_handler == SIG_IGN && info->si_code <= 0) {
        // Sent by a process, and ignored as before.
    } else {
        // The default ends the process, also for a SIGBUS another process
        // sent (no fault would come again on return to end it).
        signal(SIGBUS, SIG_DFL);
        raise(SIGBUS);
    }
}

bool busGuarded()
{
    static const bool guarded = [] {
        pageSize = (uintptr_t)sysconf(_SC_PAGESIZE);
        struct sigaction a;
        memset(&a, 0, sizeof a);
        a.sa_sigaction = onBus;
        a.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&a.sa_mask);
        return sigaction(SIGBUS, &a, &busBefore) == 0;
    }();
    return guarded;
}

}  // namespace

unsigned long jvWindowFaults()
{
    return windowFaults.load();
}

JvBytes jvWindowMap(int fd, off_t offset, size_t length, size_t present)
{
    if (!busGuarded() || length == 0)
        return nullptr;
    // A free slot is held by an end of 1 (a beginning of 0 matches no
    // address) while the pages are made present, which may wait for the
    // disk: other loads take their slots meanwhile.
    int k = 0;
    {
        static std::mutex taking;
        std::lock_guard<std::mutex> l(taking);
        while (k < WINDOW_SLOTS && windowSlots[k].end.load(std::memory_order_relaxed))
            k++;
        if (k == WINDOW_SLOTS)
            return nullptr;    // as many windows as can be guarded
        windowSlots[k].end.store(1, std::memory_order_relaxed);
    }
    WindowSlot &w = windowSlots[k];
    void *m = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, offset);
    if (m == MAP_FAILED) {
        w.end.store(0, std::memory_order_release);
        return nullptr;
    }
    w.end.store((uintptr_t)m + length, std::memory_order_release);
    w.begin.store((uintptr_t)m, std::memory_order_release);
    // Pages before present (of the window before, mostly unread) come
    // only where read; a fault here (the file cut meanwhile) is the
    // reader's to find.
    const size_t from = present & ~(size_t)(pageSize - 1);
    if (from < length && madvise((char *)m + from, length - from, MADV_POPULATE_READ) != 0 && errno == EINVAL)
        madvise((char *)m + from, length - from, MADV_WILLNEED);    // a system without it reads ahead at least
    return JvBytes((unsigned char *)m, JvBytesFree{length, k});
}

void JvBytesFree::operator()(unsigned char *p) const
{
    if (!mapped) {
        delete[] p;
        return;
    }
    if (slot >= 0) {
        windowSlots[slot].begin.store(0, std::memory_order_release);
        munmap(p, mapped);
        windowSlots[slot].end.store(0, std::memory_order_release);
    } else {
        munmap(p, mapped);
    }
}

// ---------------------------------------------------------------------------

FileStream::FileStream(int fd, const std::string &path, bool map)
    : fd_(fd), path_(path), open_(true), map_(map), faults_(jvWindowFaults())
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
        JvBytes bytes;       // a buffer read from HEAD on, or a window of the file
        size_t base = 0;     // where in it the piece's bytes begin
        size_t capacity = 0;    // of a buffer
        size_t size = 0, used = 0;
    };
    FileStream &stream;
    // The file's pieces are windows of a mapping, each with the HEAD bytes
    // before it (where the file has them), so that neither this thread nor
    // the reader that takes a piece whole copies the bytes: the system
    // maps the file's cached pages instead.
    std::atomic<bool> maps;
    off_t mapped = 0;    // the file's offset of the next piece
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
    std::atomic<double> cpu{0};    // this thread's processor time after its last piece
    std::thread thread;

    explicit Ahead(FileStream &s) : stream(s), maps(s.map_)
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
            const int r = fill(*p);
            timespec t;
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
            cpu.store(t.tv_sec + t.tv_nsec / 1e9, std::memory_order_relaxed);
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

    // The next piece of the file into p: its byte count, or -1 at the end
    // or on a failure.
    int fill(Piece &p)
    {
        if (maps) {
            const int r = mapNext(p);
            if (r != JV_NO_EXCHANGE)
                return r;
            // No mapping to be had: the file is read from here on.
            maps = false;
            if (lseek(stream.fd_, mapped, SEEK_SET) != mapped)
                return -1;
            stream.read_ = mapped;
            stream.asked_ = mapped;    // the reads ask ahead from here
        }
        if (!p.bytes || p.bytes.get_deleter().mapped || p.capacity < HEAD + PIECE) {
            p.bytes = JvBytes(new unsigned char[HEAD + PIECE]);
            p.capacity = HEAD + PIECE;
        }
        p.base = HEAD;
        return stream.readDirect(p.bytes.get() + HEAD, (unsigned)PIECE);
    }

    // The window of the file's next piece, its pages made present here (the
    // reader then neither waits for the disk nor takes their faults); as
    // fill, or JV_NO_EXCHANGE when the system maps nothing.
    int mapNext(Piece &p)
    {
        struct stat st;
        if (fstat(stream.fd_, &st) != 0)
            return -1;
        if (mapped >= st.st_size)
            return -1;
        const size_t n = (size_t)std::min<off_t>((off_t)PIECE, st.st_size - mapped);
        const off_t from = mapped >= (off_t)HEAD ? mapped - (off_t)HEAD : 0;
        const size_t length = (size_t)(mapped - from) + n;
        // The system is not asked to read ahead here (POSIX_FADV_WILLNEED),
        // as the reads of a file are: the faults that make a window's pages
        // present read ahead of themselves (as far as the system reads a
        // file read in order), in large pages where the file system has
        // them, while the advice reads in pages of 4 KiB, each allocated,
        // cleared, charged and put on the system's lists one by one: with
        // it, this thread spent 1.4 to 1.7 s of processor time on a log of
        // 2,989 MiB not in the cache, without it 0.3 to 0.4 s.
        JvBytes w = jvWindowMap(stream.fd_, from, length, (size_t)(mapped - from));
        if (!w)
            return JV_NO_EXCHANGE;
        p.bytes = std::move(w);
        p.capacity = 0;
        p.base = (size_t)(mapped - from);
        touch(p.bytes.get() + p.base, n);
        mapped += (off_t)n;
        return (int)n;
    }

    // A word of each page read here, so that the first touch of the pages
    // the disk just filled is this thread's, not the loading thread's,
    // whose pass bounds a parallel load with processors to spare. On a
    // virtual machine that first touch may cost an exit to the host (a
    // page the guest has not used since the system last freed it): on
    // this machine's, a 2,989 MiB log not in the cache cost the loading
    // thread 0.8 to 1.3 s of processor time more without it, and this
    // thread as much with it.
    static void touch(const unsigned char *bytes, size_t n)
    {
        unsigned sum = 0;
        for (size_t k = 0; k < n; k += pageSize)
            sum += bytes[k];
        asm volatile("" : : "r"(sum));    // the loads stay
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
        memcpy(buffer, p->bytes.get() + p->base + p->used, k);
        if (p->bytes.get_deleter().mapped && stream.windowsFaulted())
            throw jvWindowsFaultedError();
        p->used += k;
        if (p->used == p->size)
            handBack();
        return (int)k;
    }

    // The piece at the front, when n bytes take it whole, exchanged for the
    // caller's buffer (which the next read fills).
    // A window is given only with its whole room before it.
    int exchange(JvBytes &buffer, size_t capacity, unsigned n)
    {
        Piece *p = front();
        if (!p)
            return -1;
        // A buffer this side would read into must hold a piece.
        if ((capacity < HEAD + PIECE && !p->bytes.get_deleter().mapped) || p->used != 0 || p->size > n ||
            p->base != HEAD)
            return JV_NO_EXCHANGE;
        const int k = (int)p->size;
        std::swap(p->bytes, buffer);
        p->capacity = capacity;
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

int FileStream::readExchange(JvBytes &buffer, size_t capacity, unsigned n)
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

bool FileStream::exchangeMaps() const
{
    return ahead_ && ahead_->maps;
}

double FileStream::readingSeconds() const
{
    return ahead_ ? ahead_->cpu.load(std::memory_order_relaxed) : 0;
}

bool FileStream::windowsFaulted() const
{
    return jvWindowFaults() != faults_;
}

jv_error jvWindowsFaultedError()
{
    return jv_error(std::string(CEventBase::errorString(0x2000a)) +
                        ": the log file shrank, or could not be read, while it was loaded",
                    JV_ERR_INPUT, 0);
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
