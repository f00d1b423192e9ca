// The paged event store: every event and string of an event base lives in
// 512-byte pages of a private temporary file, with a fixed set of resident
// frames evicted least-recently-used.
#include "jvcore.h"

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <sstream>
#include <thread>
#include <algorithm>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

int jvTempFileCreate(std::string &path, const char *prefix)
{
    const char *dir = getenv("TMP");
    if (!dir || !*dir)
        dir = getenv("TEMP");
    if (!dir || !*dir)
        dir = P_tmpdir;
    std::string tmpl = std::string(dir) + "/" + prefix + "XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    int fd = mkstemp(buf.data());    // O_EXCL, mode 0600
    if (fd < 0)
        return -1;
    path = buf.data();
    return fd;
}

// ---------------------------------------------------------------------------

Pagefile::Pagefile()
{
    fd_ = jvTempFileCreate(path_);
    if (fd_ < 0)
        throw jv_error("Could not create file", JV_ERR_INPUT, 0);
    // The name goes at once: the file lives as long as its descriptor, so a
    // process that ends without its destructors (killed, or leaving through
    // _exit) leaves no page file behind, and nobody else can open it.
    if (unlink(path_.c_str()) != 0)
        perror("Error in Pagefile()");
}

// Writes all of the pieces to the file from at on; 0 or the errno.
static int piecesWrite(int fd, iovec *iov, size_t count, off_t at)
{
    while (count) {
        const int n = (int)std::min<size_t>(count, IOV_MAX);
        ssize_t r = pwritev(fd, iov, n, at);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return r < 0 ? errno : ENOSPC;
        at += r;
        // Past the pieces written whole, into the one written in part.
        while (count && (size_t)r >= iov->iov_len) {
            r -= (ssize_t)iov->iov_len;
            iov++;
            count--;
        }
        if (count) {
            iov->iov_base = (char *)iov->iov_base + r;
            iov->iov_len -= (size_t)r;
        }
    }
    return 0;
}

// The writes in the background: jobs of pages, written in turn, each from
// the buffer it was given.
struct Pagefile::Writer {
    struct Job {
        std::unique_ptr<char[]> bytes;
        size_t capacity = 0;
        std::vector<std::pair<unsigned long, size_t>> runs;
        std::vector<iovec> pieces;
        std::vector<unsigned> piecesPerRun;
        std::vector<Fill> fills;
    };
    // Jobs waiting at most (of a 512 KiB queue each): enough that a load's
    // storing does not wait for the writer to wake up after each job.
    static constexpr size_t IN_FLIGHT = 8;
    int fd;
    std::mutex m;
    // The writer sleeps on work, those waiting for its progress on done;
    // each side wakes the other only when it sleeps (under m), as waking a
    // thread is a system call that may cost the waker its processor.
    std::condition_variable work, done;
    bool writerSleeps = false;
    unsigned waiting = 0;
    std::deque<Job> jobs;    // waiting and being written, in turn
    std::vector<Job> spare;
    int error = 0;    // the errno of the first failed write
    double cpu = 0;   // the thread's processor time after its last job
    bool stop = false;
    unsigned long filled = 0;    // jobs whose fills are copied
    std::thread thread;

    explicit Writer(int f) : fd(f) { thread = std::thread([this] { run(); }); }
    ~Writer()
    {
        {
            std::lock_guard<std::mutex> l(m);
            stop = true;
        }
        work.notify_all();
        thread.join();
    }

    void run()
    {
        std::unique_lock<std::mutex> l(m);
        for (;;) {
            writerSleeps = true;
            work.wait(l, [this] { return stop || !jobs.empty(); });
            writerSleeps = false;
            if (jobs.empty())
                return;
            Job &job = jobs.front();
            if (!job.fills.empty()) {
                l.unlock();
                char *to = job.bytes.get();
                for (const Fill &f : job.fills) {
                    memcpy(to + f.offset, f.from, f.length);
                    memset(to + f.offset + f.length, 0, DiskHeap::pageSize() - f.length);
                }
                l.lock();
            }
            filled++;
            l.unlock();
            int failed = 0;
            iovec *pieces = job.pieces.data();
            for (size_t k = 0; k < job.runs.size() && !failed; k++) {
                failed = piecesWrite(fd, pieces, job.piecesPerRun[k], (off_t)job.runs[k].first * DiskHeap::pageSize());
                pieces += job.piecesPerRun[k];
            }
            timespec t;
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
            l.lock();
            cpu = t.tv_sec + t.tv_nsec / 1e9;
            if (failed && !error)
                error = failed;
            job.runs.clear();
            spare.push_back(std::move(job));
            jobs.pop_front();
            if (waiting)
                done.notify_all();
        }
    }
};

Pagefile::~Pagefile()
{
    writer_.reset();
    if (fd_ >= 0)
        ::close(fd_);
}

static void pagefileFail(const char *what)
{
    throw jv_error(std::string("Pagefile : ") + what + " failed with " + std::to_string(errno), JV_ERR_INPUT, 0);
}

double Pagefile::writingSeconds() const
{
    if (!writer_)
        return 0;
    std::lock_guard<std::mutex> l(writer_->m);
    return writer_->cpu;
}

unsigned long Pagefile::writesFilled() const
{
    if (!writer_)
        return handed_;
    std::lock_guard<std::mutex> l(writer_->m);
    return writer_->filled;
}

void Pagefile::writesWait()
{
    if (!writer_)
        return;
    std::unique_lock<std::mutex> l(writer_->m);
    writer_->waiting++;
    writer_->done.wait(l, [this] { return writer_->jobs.empty(); });
    writer_->waiting--;
    if (writer_->error) {
        errno = writer_->error;
        pagefileFail("fwrite()");
    }
}

void Pagefile::writeBehind(std::unique_ptr<char[]> &buffer, size_t bytes,
                           const std::vector<std::pair<unsigned long, size_t>> &runs, const std::vector<iovec> &pieces,
                           const std::vector<unsigned> &piecesPerRun, const std::vector<Fill> &fills)
{
    if (!writer_)
        writer_ = std::make_unique<Writer>(fd_);
    Writer &w = *writer_;
    Writer::Job job;
    {
        std::unique_lock<std::mutex> l(w.m);
        w.waiting++;
        w.done.wait(l, [&w] { return w.jobs.size() < Writer::IN_FLIGHT; });
        w.waiting--;
        if (w.error) {
            errno = w.error;
            pagefileFail("fwrite()");
        }
        if (!w.spare.empty()) {
            job = std::move(w.spare.back());
            w.spare.pop_back();
        }
    }
    // The pages' buffer for the job's, which its last write is done with.
    std::unique_ptr<char[]> done = std::move(job.bytes);
    const size_t doneCapacity = job.capacity;
    job.bytes = std::move(buffer);
    job.capacity = bytes;
    if (done && doneCapacity >= bytes)
        buffer = std::move(done);
    else
        buffer.reset(new char[bytes]);
    job.runs = runs;
    job.pieces = pieces;
    job.piecesPerRun = piecesPerRun;
    job.fills = fills;
    handed_++;
    bool wake;
    {
        std::lock_guard<std::mutex> l(w.m);
        w.jobs.push_back(std::move(job));
        wake = w.writerSleeps;
    }
    if (wake)
        w.work.notify_one();
}

void Pagefile::readPage(unsigned long page, void *buffer)
{
    writesWait();
    ssize_t r;
    do
        r = pread(fd_, buffer, DiskHeap::pageSize(), (off_t)page * DiskHeap::pageSize());
    while (r < 0 && errno == EINTR);
    if (r != (ssize_t)DiskHeap::pageSize()) {
        if (r >= 0)
            errno = 0;
        pagefileFail("fread()");
    }
}

void Pagefile::writePages(unsigned long first, const std::vector<const void *> &frames)
{
    writesWait();
    constexpr size_t batch = 1024;    // the most one call takes (IOV_MAX)
    iovec iov[batch];
    for (size_t done = 0; done < frames.size();) {
        size_t n = std::min(batch, frames.size() - done);
        for (size_t i = 0; i < n; i++)
            iov[i] = iovec{const_cast<void *>(frames[done + i]), DiskHeap::pageSize()};
        const ssize_t want = (ssize_t)n * DiskHeap::pageSize();
        ssize_t r;
        do
            r = pwritev(fd_, iov, (int)n, (off_t)(first + done) * DiskHeap::pageSize());
        while (r < 0 && errno == EINTR);
        if (r != want) {
            if (r >= 0)
                errno = ENOSPC;
            pagefileFail("fwrite()");
        }
        done += n;
    }
}

// ---------------------------------------------------------------------------

void PageAllocator::refresh(unsigned count)
{
    if (count == 0)
        count = 1;
    block_ = new char[(size_t)count * DiskHeap::pageSize()]();
    for (unsigned i = 0; i < count; i++)
        give(block_ + (size_t)i * DiskHeap::pageSize());
    frames_ += count;
}

char *PageAllocator::take()
{
    char *f = free_;
    if (f)
        memcpy(&free_, f, sizeof free_);
    return f;
}

void PageAllocator::give(char *frame)
{
    memcpy(frame, &free_, sizeof free_);
    free_ = frame;
}

// ---------------------------------------------------------------------------

DiskHeap::DiskHeap(unsigned frames)
{
    if (frames)
        alloc_.refresh(frames);
    // Small stores (tests) keep a wider margin: a quarter of the frames.
    const unsigned f = alloc_.frames();
    safeMoves_ = f > 8 * EVICT_AT_ONCE ? f - 2 * EVICT_AT_ONCE : std::max(1u, f / 4);
    slots_.reserve(alloc_.frames());
    size_t n = 8;
    while (n < 2 * ((size_t)alloc_.frames() + QUEUE_PAGES))
        n *= 2;
    keys_.assign(n, NO_PAGE);
    keySlot_.assign(n, -1);
    mask_ = n - 1;
}

int DiskHeap::slotOf(unsigned long page) const
{
    for (size_t i = hashOf(page);; i = (i + 1) & mask_) {
        if (keys_[i] == page)
            return keySlot_[i];
        if (keys_[i] == NO_PAGE)
            return -1;
    }
}

void DiskHeap::residentAdd(unsigned long page, int slot)
{
    size_t i = hashOf(page);
    while (keys_[i] != NO_PAGE)
        i = (i + 1) & mask_;
    keys_[i] = page;
    keySlot_[i] = slot;
}

void DiskHeap::residentSet(unsigned long page, int slot)
{
    for (size_t i = hashOf(page);; i = (i + 1) & mask_) {
        if (keys_[i] == page) {
            keySlot_[i] = slot;
            return;
        }
        if (keys_[i] == NO_PAGE) {
            residentAdd(page, slot);
            return;
        }
    }
}

void DiskHeap::residentRemove(unsigned long page)
{
    size_t i = hashOf(page);
    while (keys_[i] != page) {
        if (keys_[i] == NO_PAGE)
            return;
        i = (i + 1) & mask_;
    }
    // Entries after the hole that would no longer be found move into it.
    for (size_t j = (i + 1) & mask_; keys_[j] != NO_PAGE; j = (j + 1) & mask_) {
        size_t h = hashOf(keys_[j]);
        bool between = i <= j ? (i < h && h <= j) : (i < h || h <= j);
        if (between)
            continue;
        keys_[i] = keys_[j];
        keySlot_[i] = keySlot_[j];
        i = j;
    }
    keys_[i] = NO_PAGE;
    keySlot_[i] = -1;
}

// The resident pages form a list in the order of their last access, so
// that the least recently used one is found at once. Retired pages sit at
// its old end, in the order they were retired.
void DiskHeap::unlinkSlot(int slot)
{
    mempage &e = slots_[slot];
    if (e.older < 0 && e.newer < 0 && oldest_ != slot)
        return;    // not in the list
    if (slot == retiredLast_)
        retiredLast_ = e.older >= 0 && slots_[e.older].retired ? e.older : -1;
    (e.older >= 0 ? slots_[e.older].newer : oldest_) = e.newer;
    (e.newer >= 0 ? slots_[e.newer].older : newest_) = e.older;
    e.older = e.newer = -1;
}

void DiskHeap::touch(int slot)
{
    mempage &e = slots_[slot];
    e.lastAccess = ++clock_;
    if (newest_ == slot && !e.retired)
        return;
    unlinkSlot(slot);
    e.retired = false;
    e.older = newest_;
    e.newer = -1;
    (newest_ >= 0 ? slots_[newest_].newer : oldest_) = slot;
    newest_ = slot;
    e.movedAt = clock_;
}

void DiskHeap::retire(unsigned long page)
{
    const int slot = slotOf(page);
    if (slot < 0 || slots_[slot].retired)
        return;
    if (slots_[slot].dirty || (page & FRESH)) {
        // Into the write queue; a page without a number takes the next.
        queueMake();
        if (queued_ == QUEUE_PAGES)
            queueFlush();
        mempage &e = slots_[slot];
        const unsigned place = queued_++;
        if (page & FRESH) {
            // Numbered as numberFresh does, its entry going straight from
            // the temporary name to the queue place.
            const unsigned long number = pageCount_++;
            residentRemove(page);
            residentAdd(number, queuedKey(place));
            e.page = number;
            varray *owner = e.owner;
            e.owner = nullptr;
            if (owner)
                owner->pageNumbered(page, number);
            page = number;
        } else {
            residentSet(page, queuedKey(place));
        }
        // Copied into the queue's own memory, which goes to the writer
        // whole; the frame, still in the caches, serves the next page.
        memcpy(queueFrame(place), e.data, pageSize());
        queuePage_[place] = page;
        queueFrom_[place] = nullptr;
        unlinkSlot(slot);
        alloc_.give(e.data);
        e.data = nullptr;
        e.dirty = 0;
        e.gen++;
        freeSlots_.push_back(slot);
        return;
    }
    unlinkSlot(slot);
    mempage &e = slots_[slot];
    e.retired = true;
    e.gen++;
    // After the last retired page (or first of all when none is).
    e.older = retiredLast_;
    e.newer = retiredLast_ >= 0 ? slots_[retiredLast_].newer : oldest_;
    (e.older >= 0 ? slots_[e.older].newer : oldest_) = slot;
    (e.newer >= 0 ? slots_[e.newer].older : newest_) = slot;
    retiredLast_ = slot;
}

int DiskHeap::slotTake(unsigned long page, char *frame)
{
    int slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = (int)slots_.size();
        slots_.emplace_back();
    }
    mempage &e = slots_[slot];
    const uint32_t gen = e.gen;
    e = mempage{};
    e.gen = gen + 1;
    e.data = frame;
    e.page = page;
    residentAdd(page, slot);
    return slot;
}

char *DiskHeap::getPage(unsigned long page, bool forWrite)
{
    if (page >= pageCount_ && !((page & FRESH) && slotOf(page) >= 0))
        throw jv_error("in loadPage()", JV_ERR_RANGE, (unsigned)page);
    int slot = slotOf(page);
    if (slot < -1) {
        // Still in the write queue: back into a frame, changed.
        const unsigned place = (unsigned)(-2 - slot);
        char *frame = allocAndFlush();
        queuedCopy(place, frame);
        queuePage_[place] = NO_PAGE;
        residentRemove(page);
        slot = slotTake(page, frame);
        slots_[slot].dirty = 1;
    } else if (slot < 0) {
        char *frame = allocAndFlush();
        try {
            readPage(page, frame);
        } catch (...) {
            alloc_.give(frame);
            throw;
        }
        reads_++;
        slot = slotTake(page, frame);
    }
    touch(slot);
    if (forWrite)
        slots_[slot].dirty = 1;
    return slots_[slot].data;
}

char *DiskHeap::allocAndFlush(unsigned count)
{
    if (char *f = alloc_.take())
        return f;
    count = std::min(count, EVICT_AT_ONCE);
    if (count > alloc_.frames())
        count = alloc_.frames();
    // The oldest pages go. Dirty ones are written first, pages next to each
    // other in the file in one write; retired pages behind them are written
    // with them (and stay, clean), so that writes are long.
    victims_.clear();
    for (int s = oldest_; s >= 0 && victims_.size() < count; s = slots_[s].newer)
        victims_.push_back(s);
    if (victims_.empty()) {
        std::ostringstream os;
        os << "DiskHeap : No oldest page found!!! time: " << clock_ << " " << *this;
        throw jv_error(os.str(), JV_ERR_PARSE, 0);
    }
    const size_t evicting = victims_.size();
    if (slots_[victims_.back()].retired)
        for (int s = slots_[victims_.back()].newer; s >= 0 && slots_[s].retired && victims_.size() < WRITE_BEHIND;
             s = slots_[s].newer)
            victims_.push_back(s);
    // Pages without a number get the next ones, in one write.
    runFrames_.clear();
    const unsigned long first = pageCount_;
    for (int s : victims_)
        if (slots_[s].page & FRESH) {
            runFrames_.push_back(slots_[s].data);
            numberFresh(s, pageCount_++);
        }
    if (!runFrames_.empty()) {
        writePages(first, runFrames_);
        writes_ += runFrames_.size();
        writeCalls_++;
    }
    dirty_.clear();
    for (int s : victims_)
        if (slots_[s].dirty)
            dirty_.push_back(s);
    std::sort(dirty_.begin(), dirty_.end(), [this](int a, int b) { return slots_[a].page < slots_[b].page; });
    for (size_t i = 0; i < dirty_.size();) {
        size_t j = i + 1;
        while (j < dirty_.size() && slots_[dirty_[j]].page == slots_[dirty_[j - 1]].page + 1)
            j++;
        runFrames_.clear();
        for (size_t k = i; k < j; k++)
            runFrames_.push_back(slots_[dirty_[k]].data);
        writePages(slots_[dirty_[i]].page, runFrames_);
        for (size_t k = i; k < j; k++) {
            slots_[dirty_[k]].dirty = 0;
            slots_[dirty_[k]].gen++;
        }
        writes_ += j - i;
        writeCalls_++;
        i = j;
    }
    for (size_t k = 0; k < evicting; k++) {
        int s = victims_[k];
        mempage &e = slots_[s];
        unlinkSlot(s);
        alloc_.give(e.data);
        residentRemove(e.page);
        e.data = nullptr;
        e.gen++;
        freeSlots_.push_back(s);
    }
    return alloc_.take();
}

void DiskHeap::queueFlush()
{
    queueOrder_.clear();
    for (unsigned k = 0; k < queued_; k++)
        if (queuePage_[k] != NO_PAGE)
            queueOrder_.push_back(k);
    auto byPage = [this](unsigned a, unsigned b) { return queuePage_[a] < queuePage_[b]; };
    if (!std::is_sorted(queueOrder_.begin(), queueOrder_.end(), byPage))
        std::sort(queueOrder_.begin(), queueOrder_.end(), byPage);
    // Neighbouring pages in one write each, all of them in the background;
    // pages whose places follow one another too are one piece of memory
    // (the usual case: the places were taken in the order of the pages).
    queueRuns_.clear();
    queuePieces_.clear();
    queuePiecesPerRun_.clear();
    queueFills_.clear();
    for (size_t i = 0; i < queueOrder_.size();) {
        size_t j = i + 1;
        while (j < queueOrder_.size() && queuePage_[queueOrder_[j]] == queuePage_[queueOrder_[j - 1]] + 1)
            j++;
        const size_t before = queuePieces_.size();
        for (size_t k = i; k < j; k++) {
            const unsigned place = queueOrder_[k];
            char *frame = queueFrame(place);
            if (queueFrom_[place])
                queueFills_.push_back(Fill{queueFrom_[place], (uint32_t)(frame - queue_.get()), queueLength_[place]});
            if (k > i && queueOrder_[k] == queueOrder_[k - 1] + 1)
                queuePieces_.back().iov_len += pageSize();
            else
                queuePieces_.push_back(iovec{frame, pageSize()});
        }
        queuePiecesPerRun_.push_back((unsigned)(queuePieces_.size() - before));
        queueRuns_.emplace_back(queuePage_[queueOrder_[i]], j - i);
        writes_ += j - i;
        writeCalls_++;
        i = j;
    }
    if (!queueRuns_.empty())
        writeBehind(queue_, (size_t)QUEUE_PAGES * pageSize(), queueRuns_, queuePieces_, queuePiecesPerRun_,
                    queueFills_);
    for (unsigned k : queueOrder_)
        residentRemove(queuePage_[k]);
    queued_ = 0;
    queueBorrows_ = false;
}

void DiskHeap::numberFresh(int slot, unsigned long number)
{
    mempage &e = slots_[slot];
    const unsigned long fresh = e.page;
    residentRemove(fresh);
    e.page = number;
    residentAdd(number, slot);
    e.dirty = 0;
    e.gen++;
    varray *owner = e.owner;
    e.owner = nullptr;
    if (owner)
        owner->pageNumbered(fresh, number);
}

unsigned long DiskHeap::appendFresh(const void *data, unsigned length, varray *owner)
{
    char *frame = allocAndFlush();
    if (length > pageSize())
        length = pageSize();
    memcpy(frame, data, length);
    memset(frame + length, 0, pageSize() - length);
    int slot = freeSlots_.empty() ? (int)slots_.size() : freeSlots_.back();
    unsigned long page = FRESH | (unsigned long)slot;
    slotTake(page, frame);
    slots_[slot].dirty = 1;
    slots_[slot].owner = owner;
    touch(slot);
    return page;
}

void DiskHeap::queueMake()
{
    if (queue_)
        return;
    queue_.reset(new char[(size_t)QUEUE_PAGES * pageSize()]);
}

unsigned long DiskHeap::appendFull(const void *data, unsigned length)
{
    queueMake();
    if (queued_ == QUEUE_PAGES)
        queueFlush();
    if (length > pageSize())
        length = pageSize();
    const unsigned place = queued_++;
    if (borrowing_) {
        queueBorrows_ = true;
        queueFrom_[place] = (const char *)data;
        queueLength_[place] = (uint16_t)length;
    } else {
        char *to = queueFrame(place);
        memcpy(to, data, length);
        memset(to + length, 0, pageSize() - length);
        queueFrom_[place] = nullptr;
    }
    const unsigned long page = pageCount_++;
    queuePage_[place] = page;
    residentAdd(page, queuedKey(place));
    return page;
}

void DiskHeap::queuedCopy(unsigned place, char *to) const
{
    if (const char *from = queueFrom_[place]) {
        memcpy(to, from, queueLength_[place]);
        memset(to + queueLength_[place], 0, pageSize() - queueLength_[place]);
    } else {
        memcpy(to, queueFrame(place), pageSize());
    }
}

void DiskHeap::borrowSet(bool on)
{
    if (!on && borrowing_) {
        for (unsigned k = 0; k < queued_; k++)
            if (queuePage_[k] != NO_PAGE && queueFrom_[k]) {
                queuedCopy(k, queueFrame(k));
                queueFrom_[k] = nullptr;
            }
        borrowing_ = false;
        queueBorrows_ = false;
        writesWait();
    }
    borrowing_ = on;
}

void DiskHeap::disown(const varray *owner)
{
    for (mempage &e : slots_)
        if (e.owner == owner)
            e.owner = nullptr;
}

unsigned long DiskHeap::append(const void *data, unsigned length)
{
    char *frame = allocAndFlush();
    if (length > pageSize())
        length = pageSize();
    memcpy(frame, data, length);
    memset(frame + length, 0, pageSize() - length);
    // The page reaches the file when it is evicted: the current page of an
    // array is usually written to again right away.
    unsigned long page = pageCount_++;
    int slot = slotTake(page, frame);
    slots_[slot].dirty = 1;
    touch(slot);
    return page;
}

std::ostream &operator<<(std::ostream &os, const mempage &m)
{
    return os << "data: " << (const void *)m.data << " lastAccessTime: " << m.lastAccess
              << " dirty: " << m.dirty << "\n";
}

std::ostream &operator<<(std::ostream &os, const DiskHeap &h)
{
    os << "DiskHeap with " << h.pages() << " pages\n";
    for (unsigned long p = 0; p < h.pages(); p++)
        os << (h.resident(p) ? h.slots_[h.slotOf(p)] : mempage{});
    return os;
}

// ---------------------------------------------------------------------------

// A record's bytes into its page. Records are mostly a few dozen bytes of
// varying length: two fixed-size copies that may overlap are much cheaper
// than a general copy of that length.
static inline void recordCopy(char *to, const void *from, unsigned n)
{
    const char *f = (const char *)from;
    if (n > 64) {
        memcpy(to, f, n);
    } else if (n >= 32) {
        memcpy(to, f, 32);
        memcpy(to + n - 32, f + n - 32, 32);
    } else if (n >= 16) {
        memcpy(to, f, 16);
        memcpy(to + n - 16, f + n - 16, 16);
    } else if (n >= 8) {
        memcpy(to, f, 8);
        memcpy(to + n - 8, f + n - 8, 8);
    } else {
        for (unsigned i = 0; i < n; i++)
            to[i] = f[i];
    }
}

unsigned long varray::add(const void *record, unsigned length)
{
    const unsigned ps = DiskHeap::pageSize();
    if (length > ps)
        length = ps;
    if (length == 0) {
        // Nothing to place: the record only counts.
    } else if (length <= ps - freeOffset_) {
        recordCopy(heap_->writable(curPage_, curSlot_) + freeOffset_, record, length);
    } else {
        if (freeOffset_ < ps)
            waste_ += ps - freeOffset_;
        // The full page is retired first: making the new one may give it
        // its number (and its frame to the new page). (Shared pages are
        // not the array's to retire.)
        if (pageCount_ > sharedPages_)
            heap_->retire(curPage_);
        freeOffset_ = 0;
        curPage_ = (uint32_t)heap_->appendFresh(record, length, this);
        // The new page's frame, changed, as writable would find it: the next
        // record goes straight in.
        curSlot_ = (int)(curPage_ & ~DiskHeap::FRESH);
        curGen_ = heap_->generation(curSlot_);
        pageAdd(page_entry{curPage_, (uint32_t)count_});
    }
    freeOffset_ = (uint16_t)(freeOffset_ + length);
    return count_++;
}

void varray::pageAdd(page_entry e)
{
    if (pageCount_++ == 0) {
        first_ = e;
        return;
    }
    if (!more_)
        more_ = std::make_unique<MorePages>(heap_);
    auto &pages = more_->pages;
    if (pages.size() % std::remove_reference_t<decltype(pages)>::perBlock == 0)
        more_->blockFirst.push_back(e.first);
    // Entries go to the store once their pages have numbers.
    pages.push_back(e, [](const page_entry &x) { return !(x.page & DiskHeap::FRESH); });
}

char *varray::roomAgain()
{
    char *frame = heap_->writable(curPage_, curSlot_);
    curGen_ = heap_->generation(curSlot_);
    return frame + freeOffset_;
}

void varray::pageNumbered(unsigned long fresh, unsigned long number)
{
    if (curPage_ == fresh)
        curPage_ = (uint32_t)number;
    DiskHeap::ReadPlace &r = heap_->readPlace(this);
    if (r.owner == this && r.page == fresh)
        r.page = (uint32_t)number;
    if (first_.page == fresh && pageCount_ > 0) {
        first_.page = (uint32_t)number;
        return;
    }
    // A page gets its number soon after it was filled: its entry is among
    // the newest. No other entry has its temporary name.
    if (more_)
        more_->pages.findInMemory([&](page_entry &e) {
            if (e.page != fresh)
                return false;
            e.page = (uint32_t)number;
            return true;
        });
}

size_t varray::pageOf(unsigned long i, page_entry *e) const
{
    // The first page's entry when i is before the second's; else the last
    // page whose first record is not after i: its block of entries first,
    // then the entry in it.
    if (!more_ || more_->pages.size() == 0 || i < more_->pages[0].first) {
        *e = first_;
        return 0;
    }
    using Pages = std::remove_reference_t<decltype(more_->pages)>;
    const auto &bf = more_->blockFirst;
    auto b = std::upper_bound(bf.begin(), bf.end(), i);
    size_t block = b == bf.begin() ? 0 : (size_t)(b - bf.begin()) - 1;
    page_entry entries[Pages::perBlock];
    unsigned n = more_->pages.block(block, entries);
    auto it = std::upper_bound(entries, entries + n, i, [](unsigned long v, const page_entry &x) { return v < x.first; });
    size_t k = it == entries ? 0 : (size_t)(it - entries) - 1;
    *e = entries[k];
    return 1 + block * Pages::perBlock + k;
}

const char *varray::locate(unsigned long i, __va_index *at) const
{
    if (pageCount_ == 0 || i < first_.first) {
        // Only records of no length lie before the first page.
        *at = __va_index{0, DiskHeap::pageSize()};
        return nullptr;
    }
    DiskHeap::ReadPlace &r = heap_->readPlace(this);
    size_t k;
    page_entry e;
    unsigned long rec;
    unsigned off;
    if (r.owner == this && r.rec != ~0ul && i >= r.rec &&
        (r.entry + 1 == pageCount_ || i < pageEntry(r.entry + 1).first)) {
        k = r.entry;
        e = page_entry{r.page, r.first};
        rec = r.rec;
        off = r.offset;
    } else {
        k = pageOf(i, &e);
        rec = e.first;
        off = 0;
    }
    const char *page;
    if (lengthsApart_) {
        while (rec < i)
            off += lengthAt(nullptr, rec++);
        page = heap_->read(e.page);
    } else {
        page = heap_->read(e.page);
        while (rec < i && off < DiskHeap::pageSize())
            off += lengthAt(page + off, rec++);
    }
    if (r.owner != this || r.rec != i)
        r.chained = false;    // the events' walk keeps its own
    r.set(this, i, k, e.page, e.first, off);
    *at = __va_index{e.page, off};
    return page;
}

__va_index varray::where(unsigned long i) const
{
    __va_index at;
    locate(i, &at);
    return at;
}

void varray::fetch(unsigned long i, void *out, unsigned length) const
{
    if (length == 0)
        return;
    __va_index x;
    const char *page = locate(i, &x);
    if (!page)
        return;
    if (x.offset + length > DiskHeap::pageSize())
        length = DiskHeap::pageSize() - x.offset;
    memcpy(out, page + x.offset, length);
}
