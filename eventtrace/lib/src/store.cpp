// The paged event store: every event and string of an event base lives in
// 512-byte pages of a private temporary file, with a fixed set of resident
// frames evicted least-recently-used.
#include "jvcore.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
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
    int fd = jvTempFileCreate(path_);
    if (fd < 0 || !(file_ = fdopen(fd, "w+b"))) {
        if (fd >= 0) {
            ::close(fd);
            unlink(path_.c_str());
        }
        throw jv_error("Could not create file", JV_ERR_INPUT, 0);
    }
}

Pagefile::~Pagefile()
{
    if (file_)
        fclose(file_);
    if (!path_.empty() && remove(path_.c_str()) != 0)
        perror("Error in ~Pagefile()");
}

static void pagefileFail(const char *what, FILE *f)
{
    std::string m = std::string("Pagefile : ") + what + " failed with " + std::to_string(ferror(f) ? 1 : 0);
    throw jv_error(m, JV_ERR_INPUT, 0);
}

void Pagefile::seek(unsigned long page)
{
    int r = page == 0xFFFFFFFFul ? fseek(file_, 0, SEEK_END)
                                 : fseeko(file_, (off_t)page * DiskHeap::pageSize(), SEEK_SET);
    if (r != 0)
        pagefileFail("fseek()", file_);
}

void Pagefile::readPage(void *buffer)
{
    if (fread(buffer, DiskHeap::pageSize(), 1, file_) != 1)
        pagefileFail("fread()", file_);
}

void Pagefile::writePage(const void *buffer)
{
    if (fwrite(buffer, DiskHeap::pageSize(), 1, file_) != 1)
        pagefileFail("fwrite()", file_);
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

char *DiskHeap::getPage(unsigned long page, bool forWrite)
{
    if (page >= table_.size())
        throw jv_error("in loadPage()", JV_ERR_RANGE, (unsigned)page);
    mempage &e = table_[page];
    if (!e.data) {
        char *frame = allocAndFlush(4);
        try {
            seek(page);
            readPage(frame);
        } catch (...) {
            alloc_.give(frame);
            throw;
        }
        reads_++;
        e.data = frame;
    }
    e.lastAccess = ++clock_;
    if (forWrite)
        e.dirty = 1;
    return e.data;
}

char *DiskHeap::allocAndFlush(unsigned count)
{
    if (char *f = alloc_.take())
        return f;
    if (count > alloc_.frames())
        count = alloc_.frames();
    for (unsigned done = 0; done < count; done++) {
        long best = -1;
        uint64_t bestStamp = UINT64_MAX;
        for (size_t p = 0; p < table_.size(); p++)
            if (table_[p].data && table_[p].lastAccess <= bestStamp) {
                best = (long)p;
                bestStamp = table_[p].lastAccess;
            }
        if (best < 0) {
            std::ostringstream os;
            os << "DiskHeap : No oldest page found!!! time: " << clock_ << " " << *this;
            throw jv_error(os.str(), JV_ERR_PARSE, 0);
        }
        mempage &e = table_[best];
        if (e.dirty) {
            seek(best);
            writePage(e.data);
            writes_++;
            e.dirty = 0;
        }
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
    try {
        seek(0xFFFFFFFFul);
        writePage(frame);
    } catch (...) {
        alloc_.give(frame);
        throw;
    }
    writes_++;
    table_.push_back(mempage{frame, ++clock_, 0});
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
    index_.push_back(__va_index{curPage_, freeOffset_});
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
