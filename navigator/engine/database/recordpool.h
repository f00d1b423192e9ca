// Slabs of records of one size for the records a load makes by the ten
// thousand and keeps as long as the database: functions, symbols, members.
// A heap block costs its record 8 to 16 bytes of the allocator's head and
// rounding (a 128-byte function took a 144-byte block); a slab holds its
// records edge to edge. A record given back goes on the slab's free list
// and is the next one made; slabs are kept for the engine's life, as the
// tables that hold the records are.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

template <size_t Size, size_t Align> class RecordPool {
public:
    static void *take()
    {
        Pool &p = pool();
        if (p.free) {
            void *f = p.free;
            p.free = next_of(f);
            return f;
        }
        if (p.left == 0) {
            // Small at first (a test or a small project makes a few
            // records), then a slab of about 64 KB at a time.
            size_t count = p.slab_count < kMaxCount ? p.slab_count : kMaxCount;
            p.next = static_cast<char *>(std::aligned_alloc(kSlabAlign, round_up(count * kStep, kSlabAlign)));
            if (!p.next)
                throw std::bad_alloc();
            p.left = count;
            p.slab_count = count * 2;
        }
        void *r = p.next;
        p.next += kStep;
        p.left--;
        return r;
    }
    static void give_back(void *record)
    {
        if (!record)
            return;
        Pool &p = pool();
        std::memcpy(record, &p.free, sizeof p.free);
        p.free = record;
    }

private:
    // A record given back holds the next one of the free list in its first
    // bytes, read and written as bytes: records are laid edge to edge at
    // their own alignment (a 44-byte function aligned to 4 takes 44 bytes
    // of its slab, not 48), which may leave the link unaligned.
    static void *next_of(void *record)
    {
        void *next;
        std::memcpy(&next, record, sizeof next);
        return next;
    }
    static constexpr size_t round_up(size_t n, size_t to) { return (n + to - 1) / to * to; }
    static constexpr size_t kStep = round_up(Size < sizeof(void *) ? sizeof(void *) : Size, Align);
    static constexpr size_t kSlabAlign = Align < alignof(void *) ? alignof(void *) : Align;
    static constexpr size_t kMaxCount = (64 * 1024) / kStep ? (64 * 1024) / kStep : 1;
    struct Pool {
        void *free = nullptr;
        char *next = nullptr;
        size_t left = 0;
        size_t slab_count = 16;
    };
    static Pool &pool()
    {
        // Never destroyed: a record that outlives the statics (a table torn
        // down at exit) still gives its room back.
        static Pool *p = new Pool;
        return *p;
    }
};

// Gives a record class its own slabs: `class Function : public Pooled<Function>`.
// A block of another size (a class derived from the record) goes to the
// heap as before. Under AddressSanitizer every record is a heap block of
// its own, so a record used after it is freed is still caught.
#if defined(__SANITIZE_ADDRESS__)
#define CELVANE_RECORDS_ON_THE_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CELVANE_RECORDS_ON_THE_HEAP 1
#endif
#endif
template <class T> struct Pooled {
#if !defined(CELVANE_RECORDS_ON_THE_HEAP)
    static void *operator new(size_t size)
    {
        return size == sizeof(T) ? RecordPool<sizeof(T), alignof(T)>::take() : ::operator new(size);
    }
    static void operator delete(void *record, size_t size)
    {
        if (size == sizeof(T))
            RecordPool<sizeof(T), alignof(T)>::give_back(record);
        else
            ::operator delete(record);
    }
#endif
};

// Blocks of many sizes from slabs, in sizes of 8 bytes, and a block given
// back is the next one of its size: for what a load keeps by the ten
// thousand in blocks of a few dozen bytes each (a macro's body), where a
// heap block of its own cost each 8 bytes
// of the allocator's head and up to 8 of rounding. Blocks past the largest
// size, rare, are heap blocks. A block is aligned to 8. Under
// AddressSanitizer every block is a heap block, so one used after it is
// given back is still caught.
class SizedSlabs {
public:
    char *take(size_t n)
    {
        size_t c = grains(n);
#if !defined(CELVANE_RECORDS_ON_THE_HEAP)
        if (c < kSizes) {
            if (Free *f = free_[c]) {
                free_[c] = f->next;
                return reinterpret_cast<char *>(f);
            }
            size_t bytes = c * kGrain;
            if (left_ < bytes) {
                // The rest of the slab is a block's room of its size.
                if (left_ >= kGrain)
                    give_back(next_, left_);
                next_ = static_cast<char *>(::operator new(kSlab));
                left_ = kSlab;
            }
            char *p = next_;
            next_ += bytes;
            left_ -= bytes;
            return p;
        }
#endif
        (void)c;
        return new char[n];
    }
    // `n` is the size the block was taken with.
    void give_back(char *block, size_t n)
    {
        size_t c = grains(n);
#if !defined(CELVANE_RECORDS_ON_THE_HEAP)
        if (c < kSizes) {
            Free *f = reinterpret_cast<Free *>(block);
            f->next = free_[c];
            free_[c] = f;
            return;
        }
#endif
        (void)c;
        delete[] block;
    }

private:
    struct Free {
        Free *next;
    };
    static constexpr size_t kGrain = 8;
    static constexpr size_t kSizes = 256 / kGrain + 1;  // blocks up to 256 bytes
    static constexpr size_t kSlab = 16 * 1024;
    static size_t grains(size_t n) { return (n + kGrain - 1) / kGrain; }
    Free *free_[kSizes] = {};
    char *next_ = nullptr;
    size_t left_ = 0;
};
static_assert(sizeof(void *) <= 8, "a block's room holds the free list's link");
