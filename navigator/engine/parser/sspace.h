// String space: an arena of large blocks handing out texts and small records
// by moving a pointer. Nothing is freed piece by piece; reset() makes the
// whole space reusable at once and keeps its blocks, giving their pages past
// the first kKeptRoom bytes back to the system.
#pragma once
#include <cstdarg>
#include <cstring>
#include <vector>

class SSpaceBlock {
public:
    SSpaceBlock(int size, int margin);
    ~SSpaceBlock();
    SSpaceBlock(const SSpaceBlock &) = delete;
    SSpaceBlock &operator=(const SSpaceBlock &) = delete;
    void reset() { next = base; }
    // Gives the system the whole pages between base + keep and next: what
    // the round wrote there is no longer read, and a page given back reads
    // as zeros when next touched. Pages the block shares with other blocks
    // of the heap, at its two ends, are kept.
    void give_back(int keep);
    bool over_threshold() const { return next > threshold; }
    bool over_threshold(int n) const { return next + n > threshold; }
    int size() const { return size_; }
    int size_used() const { return int(next - base); }
    int room() const { return int(base + size_ - next); }
    char *base;
    char *next;
    char *threshold;
private:
    int size_;
};

class SSpace {
public:
    explicit SSpace(int size);
    SSpace(int size, int margin);
    SSpace(int first_size, int size, int margin);
    ~SSpace();
    SSpace(const SSpace &) = delete;
    SSpace &operator=(const SSpace &) = delete;

    char *copy(const char *text);
    char *copy(const char *data, int n)
    {
        char *p = bump(n);
        if (!p)
            return copy_slow(data, n);
        memcpy(p, data, size_t(n));
        return p;
    }
    char *copy(const char *data, int n, int reserve);
    void *alloc(int n)
    {
        char *p = bump(n);
        return p ? p : alloc_slow(n);
    }
    char *bundle(const char *format, ...) __attribute__((format(printf, 2, 3)));
    char *vbundle(const char *format, va_list ap);
    char *current();
    // One top file of a header-heavy load writes a few KB here, a rare one
    // 250 KB: the pages past this are given back at each reset, or the
    // largest round's pages would stay resident to the load's end.
    static constexpr int kKeptRoom = 32768;
    void reset();
    int size_used() const;
    int size() const;
    int high_water() const { return high_water_; }
    int blocks_made() const { return int(blocks_.size()); }
    int blocks_in_use() const { return in_use_; }
    int margin() const { return margin_; }

    void check();
    void check(int n);

private:
    // The storage for n bytes when they fit below the current block's
    // threshold (nearly every text the actions make), else nullptr: the
    // pointer is moved without a call.
    char *bump(int n)
    {
        SSpaceBlock *b = blocks_[in_use_ - 1];
        if (n < 0 || n > margin_ || b->next + n > b->threshold)
            return nullptr;
        char *p = b->next;
        b->next += n;
        return p;
    }
    char *copy_slow(const char *data, int n);
    void *alloc_slow(int n);
    void init(int first_size, int size, int margin);
    // Makes sure n bytes fit in the current block: texts longer than the
    // margin, or larger than a whole block, get a block of their own.
    char *room_for(int n);
    std::vector<SSpaceBlock *> blocks_;
    int in_use_ = 0;
    int high_water_ = 0;
    int first_size_ = 0;
    int block_size_ = 0;
    int margin_ = 0;
};
