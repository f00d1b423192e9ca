/*
 * Hands out storage from a list of blocks by advancing the current block's next pointer. Pieces
 * that fit below the threshold can be served inline by the header; the rest come here, where
 * check() may move on to another block and room_for() returns a place with enough room without
 * claiming it, so its caller advances next itself. Bytes handed out stay where they are until
 * reset(), which rewinds the blocks in use and makes earlier pointers stale.
 */
#include "sspace.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

SSpaceBlock::SSpaceBlock(int size, int margin)
    : base(new char[size > 0 ? size : 1]), next(base), threshold(base + size - margin), size_(size)
{
}

SSpaceBlock::~SSpaceBlock() { delete[] base; }

// Reads next, so it has to run before the block's reset(). With 4096-byte pages, a page-aligned
// base, keep 32768 and 100000 bytes used, offsets 32768 to 98304 go back and the partly used last
// page stays.
void SSpaceBlock::give_back(int keep)
{
    static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    if (keep < 0 || next - base <= keep)
        return;
    uintptr_t from = (reinterpret_cast<uintptr_t>(base + keep) + page - 1) & ~(page - 1);
    uintptr_t to = reinterpret_cast<uintptr_t>(next) & ~(page - 1);
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_DONTNEED);
}

// The margin is a tenth of the size, at most 10000: 50000 gives 5000, 200000 gives 10000.
SSpace::SSpace(int size) { init(size, size, size / 10 < 10000 ? size / 10 : 10000); }
SSpace::SSpace(int size, int margin) { init(size, size, margin); }
SSpace::SSpace(int first_size, int size, int margin) { init(first_size, size, margin); }

SSpace::~SSpace()
{
    for (SSpaceBlock *b : blocks_)
        delete b;
}

void SSpace::init(int first_size, int size, int margin)
{
    high_water_ = 0;
    first_size_ = first_size;
    block_size_ = size;
    margin_ = margin;
    blocks_.push_back(new SSpaceBlock(first_size, margin));
    in_use_ = 1;
}

void SSpace::check()
{
    if (blocks_[in_use_ - 1]->over_threshold())
        check(0);
}

void SSpace::check(int n)
{
    if (!blocks_[in_use_ - 1]->over_threshold(n))
        return;
    // The rest of the old block stays unused until reset(). Blocks past in_use_ were made in an
    // earlier round and are already rewound; they are taken before a new one is allocated.
    ++in_use_;
    if (in_use_ > int(blocks_.size()))
        blocks_.push_back(new SSpaceBlock(block_size_, margin_));
}

char *SSpace::room_for(int n)
{
    // In a block made with margin_, that many bytes fit wherever next is not past the threshold,
    // so only a larger n is tested by its size. With blocks of 1000, margin 100 and 5000 bytes
    // asked of a new space, check moves to a second block, which is too small as well, and a third
    // of 5000 is inserted behind it.
    check(n > margin_ ? n : 0);
    SSpaceBlock *b = blocks_[in_use_ - 1];
    if (b->room() < n) {
        // Larger than a block's free storage: a dedicated block, inserted as
        // the current one, so the copy can never run past its storage.
        int sz = n > block_size_ ? n : block_size_;
        auto *nb = new SSpaceBlock(sz, margin_ < sz ? margin_ : 0);
        blocks_.insert(blocks_.begin() + in_use_, nb);
        ++in_use_;
        b = nb;
    }
    return b->next;
}

char *SSpace::copy(const char *text)
{
    int n = int(strlen(text)) + 1;
    check();
    char *p = room_for(n);
    memcpy(p, text, n);
    blocks_[in_use_ - 1]->next += n;
    return p;
}

char *SSpace::copy_slow(const char *data, int n)
{
    if (n < 0)
        n = 0;
    check(n);
    char *p = room_for(n);
    memcpy(p, data, n);
    blocks_[in_use_ - 1]->next += n;
    return p;
}

char *SSpace::copy(const char *data, int n, int reserve)
{
    if (n < 0)
        n = 0;
    check(reserve);
    // Only n bytes are claimed, though there is room for reserve: the text can be lengthened in
    // place until something else is taken from the space.
    char *p = room_for(n > reserve ? n : reserve);
    memcpy(p, data, n);
    blocks_[in_use_ - 1]->next += n;
    return p;
}

void *SSpace::alloc_slow(int n)
{
    if (n < 0)
        n = 0;
    check(n);
    char *p = room_for(n);
    blocks_[in_use_ - 1]->next += n;
    return p;
}

namespace {

// Joins a text whose format holds only "%s", "%d" and "%%" besides plain
// characters (nearly every text the parse actions make) straight into out;
// false, with out unspecified, for any other format or a null "%s".
// vsnprintf, run twice for each text, was the parse's largest single cost.
bool join_simple(std::string &out, const char *format, va_list ap)
{
    out.clear();
    for (const char *f = format; *f; ++f) {
        if (*f != '%') {
            const char *end = strchr(f, '%');
            size_t n = end ? size_t(end - f) : strlen(f);
            out.append(f, n);
            f += n - 1;
            continue;
        }
        switch (*++f) {
        case 's': {
            const char *arg = va_arg(ap, const char *);
            if (!arg)
                return false;
            out += arg;
            break;
        }
        case 'd': {
            char digits[16];
            auto r = std::to_chars(digits, digits + sizeof digits, va_arg(ap, int));
            out.append(digits, r.ptr);
            break;
        }
        case '%':
            out += '%';
            break;
        // A lone "%" at the end of the format lands here too; returning keeps the loop from
        // stepping past the terminating NUL.
        default:
            return false;
        }
    }
    return true;
}

}  // namespace

char *SSpace::vbundle(const char *format, va_list ap)
{
    static std::string joined;
    va_list ap2;
    // join_simple may consume arguments before it gives up, so it reads a copy and the fallback
    // starts again from the first argument.
    va_copy(ap2, ap);
    bool simple = join_simple(joined, format, ap2);
    va_end(ap2);
    if (simple) {
        int n = int(joined.size()) + 1;
        check();
        char *p = room_for(n);
        memcpy(p, joined.c_str(), size_t(n));
        blocks_[in_use_ - 1]->next += n;
        return p;
    }
    va_copy(ap2, ap);
    int n = vsnprintf(nullptr, 0, format, ap2) + 1;
    va_end(ap2);
    check();
    char *p = room_for(n);
    vsnprintf(p, n, format, ap);
    blocks_[in_use_ - 1]->next += n;
    return p;
}

char *SSpace::bundle(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    char *p = vbundle(format, ap);
    va_end(ap);
    return p;
}

char *SSpace::current() { return blocks_[in_use_ - 1]->next; }

void SSpace::reset()
{
    // Measured before the rewind, so high_water() does not yet count the round still running.
    int used = size_used();
    if (used > high_water_)
        high_water_ = used;
    for (int i = 0; i < in_use_; ++i) {
        blocks_[i]->give_back(i == 0 ? kKeptRoom : 0);
        blocks_[i]->reset();
    }
    in_use_ = 1;
}

int SSpace::size_used() const
{
    int n = 0;
    for (int i = 0; i < in_use_; ++i)
        n += blocks_[i]->size_used();
    return n;
}

// Counts the blocks in use only; those kept from a larger earlier round are left out.
int SSpace::size() const
{
    int n = 0;
    for (int i = 0; i < in_use_; ++i)
        n += blocks_[i]->size();
    return n;
}
