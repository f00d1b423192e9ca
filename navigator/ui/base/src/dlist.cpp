/*
 * Holds the navigator's small containers and its binary input and dump helpers. Dlist wraps the
 * circular lists of the dll_ functions with a cursor and rules for who frees the items; Darray
 * grows on access; Queue is a ring of fixed capacity. The readers take numbers and strings from a
 * FILE, or from a memory pointer that they move on. The dump functions end in line_out, which
 * draws up to 16 bytes from a next-byte call-back, so files and memory share one format.
 */
#include "navbase/dlist.h"

#include "navbase/fault.h"
#include "navbase/lfile.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

Ditem::Ditem()
{
    // Data points at the item itself, so an object derived from Ditem is its own payload. The self
    // links make an item that is in no list a ring of one.
    data = this;
    next = prev = this;
}

Dlist::Dlist() : head_(dll_mkinit_head()) { current_ = head_; }

Dlist::Dlist(Dll_item_s *head) : head_(head ? head : dll_mkinit_head()) { current_ = head_; }

// Shares the other list's head but has its own cursor. It does not own the items, so the other
// list must outlive it.
Dlist::Dlist(Dlist *other) : head_(other->head_), owner_(false) { current_ = head_; }

int Dlist::length() const
{
    int n = 0;
    for (Dll_item_s *i = dll_first(head_); i != head_; i = dll_next(i))
        n++;
    return n;
}

Dlist::~Dlist()
{
    if (!owner_)
        return;
    // The items of a copy are bare Dll_item_s, not Ditem, so the casts below would be wrong for
    // them. Their data is left alone.
    if (plain_) {
        dll_free_plain(head_);
        return;
    }
    Dll_item_s *i = dll_first(head_);
    while (i != head_) {
        Dll_item_s *n = dll_next(i);   // the item may free itself
        Ditem *d = static_cast<Ditem *>(i);
        if (internal) {
            d->delete_item();
        } else {
            delete_item(d->data);
            delete d;
        }
        i = n;
    }
    delete head_;
}

void Dlist::print(int (*fn)(void *data, void *arg), void *arg)
{
    for (Dll_item_s *i = dll_first(head_); i != head_; i = dll_next(i))
        fn(i->data, arg);
}

void *Dlist_C_copy(void *fn, void *data)
{
    return reinterpret_cast<void *(*)(void *)>(fn)(data);
}

Dlist *Dlist::copy(void *(*fn)(void *data))
{
    Dlist *c = new Dlist(dll_copy(head_, reinterpret_cast<void *>(fn), fn ? Dlist_C_copy : nullptr));
    c->plain_ = true;
    return c;
}

Dll_item_s *Dlist::find(void *data)
{
    Dll_item_s *saved = current_;
    for (current_ = dll_first(head_); current_ != head_; current_ = dll_next(current_))
        if (current_->data == data) {
            Dll_item_s *found = current_;
            current_ = saved;
            return found;
        }
    return nullptr;
}

namespace {
// An item that owns a copy of one token of Dlist::fill.
struct TokenItem : Ditem {
    explicit TokenItem(const char *t) { data = lstrdup(t); }
    void delete_item() override { delete this; }
    ~TokenItem() override { delete[] static_cast<char *>(data); }
};
}  // namespace

// Takes "dirs[a,b]" apart: text is cut to "dirs", and items "a" and "b" are appended. Returns 1
// without a '[' and 2 without a later ']', leaving text unchanged in both cases. The buffer must
// be writable; empty tokens are skipped.
int Dlist::fill(char *text)
{
    char *open = strchr(text, '[');
    if (!open)
        return 1;
    if (!strchr(open + 1, ']'))
        return 2;
    *open = 0;
    char *p = open + 1;
    while (*p) {
        size_t n = strcspn(p, ",]");
        if (n > 0) {
            char save = p[n];
            p[n] = 0;
            append(new TokenItem(p));
            p[n] = save;
        }
        p += n;
        if (*p)
            p++;
    }
    return 0;
}

Darray::Darray(unsigned count, unsigned size) : count_(count), size_(size)
{
    block_ = static_cast<char *>(calloc(count ? count : 1, size ? size : 1));
    if (!block_) {
        error_ = 1;
        count_ = 0;
    }
}

Darray::~Darray()
{
    free(block_);
    free(spare_);
}

// Grows the array to i + 1 elements when i is past the end, so pointers from earlier calls may go
// stale. If growth fails, the caller gets one shared spare element when spare_on_failure_ is set;
// otherwise the failure is reported and outOfMemory called.
void *Darray::access(unsigned i)
{
    // The last index cannot be reached: one more element does not count.
    if ((i >= count_ || !block_) && (i == ~0u || resize(i + 1) != 0 || !block_)) {
        error_ = 1;
        if (!spare_)
            spare_ = static_cast<char *>(calloc(1, size_ ? size_ : 1));
        if (!spare_ || !spare_on_failure_) {
            report_fault("darray", __LINE__, "Out of memory, allocating %x * %x", i, size_);
            navbase::outOfMemory();
        }
        return spare_;
    }
    return block_ + size_t(i) * size_;
}

int Darray::resize(unsigned n)
{
    if (n <= count_ && block_)
        return 0;
    size_t bytes = size_t(n) * size_;
    char *b = static_cast<char *>(realloc(block_, bytes ? bytes : 1));
    if (!b) {
        error_ = 1;
        if (spare_on_failure_)
            return -1;   // the elements stay where they are
        report_fault("darray", __LINE__, "Out of memory, allocating %x * %x", n, size_);
        navbase::outOfMemory();
    }
    // realloc leaves the added part undefined, so it is cleared while count_ still holds the old
    // number: going from 4 to 6 elements of 8 bytes clears bytes 32 to 47.
    memset(b + size_t(count_) * size_, 0, bytes - size_t(count_) * size_);
    block_ = b;
    count_ = n;
    error_ = 0;
    return 0;
}

Queue::Queue(int capacity) : capacity_(capacity < 1 ? 1 : capacity)
{
    slots_ = new void *[capacity_]();
}

Queue::~Queue() { delete[] slots_; }

int Queue::add(void *p)
{
    if (held_ >= capacity_)
        return 0;
    slots_[write_] = p;
    write_ = (write_ + 1) % capacity_;
    held_++;
    return 1;
}

// Makes room by removing the oldest entry, which is returned so that the caller can dispose of it;
// null when there was room.
void *Queue::always_add(void *p)
{
    void *removed = nullptr;
    if (held_ >= capacity_)
        removed = remove();
    add(p);
    return removed;
}

void *Queue::remove()
{
    if (held_ == 0)
        return nullptr;
    void *p = slots_[read_];
    read_ = (read_ + 1) % capacity_;
    held_--;
    return p;
}

void *Queue::element(int i) const
{
    if (held_ == 0 || i < 0 || i >= held_)
        return nullptr;
    // Counts back from the newest entry, which is number 0. With capacity 4 and write_ at 1,
    // element 2 works out as -2 and wraps to slot 2.
    int k = write_ - 1 - i;
    if (k < 0)
        k += capacity_;
    return slots_[k];
}

void Queue::print() const
{
    printf("\n..........................");
    for (int i = 0; i < held_; i++)
        printf("\n%d. %lx", i, (unsigned long)element(i));
    printf("\n..........................");
}

static unsigned long readBytes(FILE *f, int n, bool bigEndian, bool *ok)
{
    unsigned char b[4] = {0, 0, 0, 0};
    size_t got = fread(b, 1, size_t(n), f);
    if (ok)
        *ok = got > 0;
    unsigned long v = 0;
    // Missing bytes count as zero: when only 01 02 arrive of a four-byte big-endian number, the
    // result is 0x01020000.
    for (int i = 0; i < n; i++)
        v |= (unsigned long)b[i] << (8 * (bigEndian ? n - 1 - i : i));
    return got == size_t(n) ? v : (got ? v : 0);
}

unsigned long get_ulong(FILE *f)
{
    bool ok;
    unsigned long v = readBytes(f, 4, true, &ok);
    if (!ok)
        report_fault("lread", __LINE__, "fread returns 0");
    return v;
}

unsigned short get_ushort(FILE *f) { return (unsigned short)readBytes(f, 2, true, nullptr); }
unsigned long get_little_ulong(FILE *f) { return readBytes(f, 4, false, nullptr); }
unsigned short get_little_ushort(FILE *f) { return (unsigned short)readBytes(f, 2, false, nullptr); }

unsigned char get_uchar(FILE *f)
{
    int c = getc(f);
    return c == EOF ? 0 : (unsigned char)c;
}

// The buffer has n + 1 bytes and the text is ended after what was really read. The caller frees it
// with delete[]; n of zero or less gives null.
char *get_string(FILE *f, int n)
{
    if (n <= 0)
        return nullptr;
    char *s = new char[size_t(n) + 1]();
    size_t got = fread(s, 1, size_t(n), f);
    s[got] = 0;
    return s;
}

char *get_data(FILE *f, int n)
{
    if (n <= 0)
        return nullptr;
    char *s = new char[size_t(n)]();
    if (fread(s, 1, size_t(n), f) != size_t(n)) {
        // short data: the rest stays zero
    }
    return s;
}

// Takes the low byte first, one byte at a time, so neither alignment nor the machine's byte order
// matters. The caller must make sure that four bytes remain.
unsigned long read_ulong(char **c)
{
    unsigned char *p = reinterpret_cast<unsigned char *>(*c);
    *c += 4;
    return (unsigned long)p[0] | (unsigned long)p[1] << 8 | (unsigned long)p[2] << 16 |
           (unsigned long)p[3] << 24;
}

unsigned short read_ushort(char **c)
{
    unsigned char *p = reinterpret_cast<unsigned char *>(*c);
    *c += 2;
    return (unsigned short)(p[0] | p[1] << 8);
}

unsigned char read_uchar(char **c) { return (unsigned char)*(*c)++; }
unsigned char next_char(char **c) { return (unsigned char)*(*c)++; }

char *read_string(char **c, int n)
{
    if (n <= 0)
        return nullptr;
    char *s = new char[size_t(n) + 1];
    memcpy(s, *c, size_t(n));
    s[n] = 0;
    *c += n;
    return s;
}

char *read_data(char **c, int n)
{
    if (n <= 0)
        return nullptr;
    char *s = new char[size_t(n)];
    memcpy(s, *c, size_t(n));
    *c += n;
    return s;
}

void line_out(FILE *out, long offset, void *source, int (*next)(void *), int n)
{
    if (n <= 0)
        return;
    if (n > 16)
        n = 16;
    int b[16];
    for (int i = 0; i < n; i++)
        b[i] = next(source) & 0xff;
    lfprintf(out, "%04lx: ", offset);
    // Missing bytes print as three spaces, so the text column of a short line stays lined up.
    for (int i = 0; i < 16; i++) {
        if (i < n)
            lfprintf(out, "%2x ", b[i]);
        else
            lfprintf(out, "   ");
    }
    lfprintf(out, "   ");
    for (int i = 0; i < 16; i++) {
        if (i < n) {
            int c = b[i];
            lfprintf(out, "%c", isupper(c) || islower(c) || isdigit(c) || ispunct(c) || c == ' ' ? c : '.');
        } else {
            lfprintf(out, " ");
        }
    }
    lfprintf(out, "\n");
}

// 35 bytes give two full lines and one of 3 at offset + 32. A multiple of 16 ends with a call for
// 0 bytes, which prints nothing.
void bytes_print(FILE *out, long offset, void *source, int (*next)(void *), int count)
{
    for (int i = 0; i < count / 16; i++, offset += 16)
        line_out(out, offset, source, next, 16);
    line_out(out, offset, source, next, count % 16);
}

namespace {
struct MemCursor {
    const unsigned char *p;
};
int memNext(void *s)
{
    MemCursor *m = static_cast<MemCursor *>(s);
    return *m->p++;
}
int fileNext(void *s) { return getc(static_cast<FILE *>(s)) & 0xff; }
}  // namespace

void bytes_out(long offset, FILE *in, int count) { bytes_print(stdout, offset, in, fileNext, count); }

void array_out_to_file(FILE *out, long offset, const char *data, int count)
{
    MemCursor m{reinterpret_cast<const unsigned char *>(data)};
    bytes_print(out, offset, &m, memNext, count);
}

void array_out(long offset, const char *data, int count) { array_out_to_file(stdout, offset, data, count); }

void Lpstr::store(const char *s)
{
    delete[] text_;
    text_ = lstrdup(s);
    length_ = short(s ? strlen(s) : 0);
}

void Lpstr::copy(const Lpstr *other)
{
    delete[] text_;
    length_ = other->length_;
    text_ = lstrdup(other->text_);
}

// The file holds one length byte and then that many characters, so at most 255. A length of 0
// leaves text_ null, which print allows for.
void Lpstr::fill(FILE *f)
{
    delete[] text_;
    length_ = get_uchar(f);
    text_ = get_string(f, length_);
}

void Lpstr::print() const { printf("\nsize %d(d) text %s", length_, text_ ? text_ : ""); }
