// The paged event store: every event and string of an event base lives in
// 512-byte pages of a private temporary file, with a fixed set of resident
// frames evicted least-recently-used.
#include "jvcore.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <algorithm>
#include <sys/uio.h>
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
}

Pagefile::~Pagefile()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (!path_.empty() && remove(path_.c_str()) != 0)
        perror("Error in ~Pagefile()");
}

static void pagefileFail(const char *what)
{
    throw jv_error(std::string("Pagefile : ") + what + " failed with " + std::to_string(errno), JV_ERR_INPUT, 0);
}

void Pagefile::readPage(unsigned long page, void *buffer)
{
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
    std::vector<iovec> iov;
    for (const void *f : frames)
        iov.push_back(iovec{const_cast<void *>(f), DiskHeap::pageSize()});
    const ssize_t want = (ssize_t)frames.size() * DiskHeap::pageSize();
    ssize_t r;
    do
        r = pwritev(fd_, iov.data(), (int)iov.size(), (off_t)first * DiskHeap::pageSize());
    while (r < 0 && errno == EINTR);
    if (r != want) {
        if (r >= 0)
            errno = ENOSPC;
        pagefileFail("fwrite()");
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
}

// The resident pages form a list in the order of their last access, so
// that the least recently used one is found at once.
void DiskHeap::unlinkPage(unsigned long page)
{
    mempage &e = table_[page];
    (e.older >= 0 ? table_[e.older].newer : oldest_) = e.newer;
    (e.newer >= 0 ? table_[e.newer].older : newest_) = e.older;
    e.older = e.newer = -1;
}

void DiskHeap::touch(unsigned long page)
{
    mempage &e = table_[page];
    if (newest_ == (long)page) {
        e.lastAccess = ++clock_;
        return;
    }
    if (e.older >= 0 || e.newer >= 0 || oldest_ == (long)page)
        unlinkPage(page);
    e.older = newest_;
    e.newer = -1;
    (newest_ >= 0 ? table_[newest_].newer : oldest_) = (long)page;
    newest_ = (long)page;
    e.lastAccess = ++clock_;
}

char *DiskHeap::getPage(unsigned long page, bool forWrite)
{
    if (page >= table_.size())
        throw jv_error("in loadPage()", JV_ERR_RANGE, (unsigned)page);
    if (!table_[page].data) {
        char *frame = allocAndFlush(4);
        try {
            readPage(page, frame);
        } catch (...) {
            alloc_.give(frame);
            throw;
        }
        reads_++;
        table_[page].data = frame;
    }
    touch(page);
    if (forWrite)
        table_[page].dirty = 1;
    return table_[page].data;
}

char *DiskHeap::allocAndFlush(unsigned count)
{
    if (char *f = alloc_.take())
        return f;
    if (count > alloc_.frames())
        count = alloc_.frames();
    // The oldest pages go; dirty ones are written first, pages next to
    // each other in the file in one write.
    std::vector<long> victims;
    for (long p = oldest_; p >= 0 && victims.size() < count; p = table_[p].newer)
        victims.push_back(p);
    if (victims.empty()) {
        std::ostringstream os;
        os << "DiskHeap : No oldest page found!!! time: " << clock_ << " " << *this;
        throw jv_error(os.str(), JV_ERR_PARSE, 0);
    }
    std::vector<long> dirty;
    for (long p : victims)
        if (table_[p].dirty)
            dirty.push_back(p);
    std::sort(dirty.begin(), dirty.end());
    for (size_t i = 0; i < dirty.size();) {
        size_t j = i + 1;
        while (j < dirty.size() && dirty[j] == dirty[j - 1] + 1)
            j++;
        std::vector<const void *> frames;
        for (size_t k = i; k < j; k++)
            frames.push_back(table_[dirty[k]].data);
        writePages(dirty[i], frames);
        for (size_t k = i; k < j; k++)
            table_[dirty[k]].dirty = 0;
        writes_ += j - i;
        i = j;
    }
    for (long p : victims) {
        mempage &e = table_[p];
        unlinkPage(p);
        alloc_.give(e.data);
        e.data = nullptr;
        e.lastAccess = clock_;
    }
    return alloc_.take();
}

unsigned long DiskHeap::append(const void *data, unsigned length)
{
    char *frame = allocAndFlush(4);
    if (length > pageSize())
        length = pageSize();
    memcpy(frame, data, length);
    memset(frame + length, 0, pageSize() - length);
    // The page reaches the file when it is evicted: the current page of an
    // array is usually written to again right away.
    table_.push_back(mempage{frame, 0, 1});
    touch(table_.size() - 1);
    return table_.size() - 1;
}

std::ostream &operator<<(std::ostream &os, const mempage &m)
{
    return os << "data: " << (const void *)m.data << " lastAccessTime: " << m.lastAccess
              << " dirty: " << m.dirty << "\n";
}

std::ostream &operator<<(std::ostream &os, const DiskHeap &h)
{
    os << "DiskHeap with " << h.table_.size() << " pages\n";
    for (const mempage &m : h.table_)
        os << m;
    return os;
}

// ---------------------------------------------------------------------------

unsigned long varray::add(const void *record, unsigned length)
{
    const unsigned ps = DiskHeap::pageSize();
    if (length > ps)
        length = ps;
    if (length == 0) {
        // Nothing to place: the entry only records that the record exists.
    } else if (length <= ps - freeOffset_) {
        memcpy((*heap_)[curPage_] + freeOffset_, record, length);
    } else {
        if (freeOffset_ < ps)
            waste_ += ps - freeOffset_;
        freeOffset_ = 0;
        curPage_ = heap_->append(record, length);
    }
    index_.push_back(__va_index{(uint32_t)curPage_, (uint32_t)freeOffset_});
    freeOffset_ += length;
    return index_.size() - 1;
}

void varray::fetch(unsigned long i, void *out, unsigned length) const
{
    const __va_index &x = index_[i];
    if (length == 0)
        return;
    if (x.offset + length > DiskHeap::pageSize())
        length = DiskHeap::pageSize() - x.offset;
    memcpy(out, heap_->read(x.page) + x.offset, length);
}
