/*
 * Reads typed values through general pointers and keeps a hash table from watched objects to their
 * observers. A setter fixes where a GPtr points, and each pexpand overload then goes through
 * read_bytes, which copies from engine memory or asks the one installed reader shared by all
 * pointers. The handle and the absolute address are worked out on first request and kept in the
 * pointer. The observer table hashes address and class to a bucket and scans it in insertion
 * order.
 */
#include "gptr.h"

#include "progrecords.h"

#include "navbase/gstring.h"

#include <cstring>

void *protected_ptr(void *address) { return address; }
void *set_protected_ptr_address(void *, void *address) { return address; }
void *copy_protected_ptr(void *handle) { return handle; }
void *protected_ptr_address(void *handle) { return handle; }
void cancel_protected_ptr(void *) {}

namespace {
// Borrowed: nothing here deletes the reader, so it must outlive its use or be replaced by null
// first.
ProcessReader *readerD = nullptr;
void *as_pointer(uint32_t address) { return reinterpret_cast<void *>(uintptr_t(address)); }
}  // namespace

void set_process_reader(ProcessReader *reader) { readerD = reader; }
ProcessReader *process_reader() { return readerD; }

GPtr::GPtr(const GPtr &o)
    : is_protected(0), absolute(o.absolute), handle(o.handle), raw(o.raw), kind(o.kind), native(o.native)
{
}

GPtr &GPtr::operator=(const GPtr &o)
{
    // Self-assignment must change nothing; otherwise the pointer would cancel its own handle and
    // then go on holding it.
    if (this != &o) {
        if (is_protected)
            cancel_protected_ptr(handle);
        is_protected = 0;
        absolute = o.absolute;
        handle = o.handle;
        raw = o.raw;
        kind = o.kind;
        native = o.native;
    }
    return *this;
}

GPtr::~GPtr()
{
    if (is_protected)
        cancel_protected_ptr(handle);
}

void GPtr::set_rm_ptr(uint32_t address)
{
    absolute = raw = address;
    kind = 0;
    // A handle already made is moved to the new address, since pm_ptr would otherwise keep
    // returning the old one. A null handle stays null until pm_ptr makes it.
    if (handle)
        handle = set_protected_ptr_address(handle, as_pointer(address));
}

void GPtr::set_rm_ptr(void *address) { set_rm_ptr(target_address(address)); }

void GPtr::set_abs(unsigned long address)
{
    absolute = raw = uint32_t(address);
    if (handle)
        handle = set_protected_ptr_address(handle, as_pointer(uint32_t(address)));
}

void GPtr::set_pm_ptr(void *engine_memory)
{
    handle = copy_protected_ptr(engine_memory);
    is_protected = 1;
    kind = 1;
    // Zero marks the address as not yet derived; abs fills it in from the handle.
    absolute = 0;
}

uint32_t GPtr::rm_ptr()
{
    if (raw == 0 && absolute != 0)
        raw = absolute;
    return raw;
}

void *GPtr::pm_ptr()
{
    if (kind == 0 && !handle) {
        handle = protected_ptr(as_pointer(raw));
        is_protected = 1;
    }
    return handle;
}

uint32_t GPtr::abs()
{
    // Only the low 32 bits survive: a handle of 0x7f0012345678 gives 0x12345678.
    if (kind == 1 && absolute == 0)
        absolute = target_address(protected_ptr_address(handle));
    return absolute;
}

bool GPtr::read_bytes(void *into, size_t size)
{
    // Cleared first because the callers ignore the result: with no reader or a null handle the
    // value is 0, not leftover stack bytes.
    memset(into, 0, size);
    if (kind == 1) {
        if (!handle)
            return false;
        memcpy(into, handle, size);
        return true;
    }
    return readerD && readerD->read(raw, into, size);
}

uint32_t GPtr::read32()
{
    uint32_t v;
    read_bytes(&v, sizeof v);
    // Only engine memory is swapped; values from the reader are taken as they come. Swapping turns
    // 0x01020000 into 0x00000201.
    return kind == 1 && !native ? endian_convert32(v) : v;
}

uint16_t GPtr::read16()
{
    uint16_t v;
    read_bytes(&v, sizeof v);
    return kind == 1 && !native ? endian_convert16(v) : v;
}

// The argument only selects the overload. Going through int32_t keeps the sign where long is 64
// bits: 0xFFFFFFFF becomes -1, not 4294967295.
long GPtr::pexpand(long *) { return long(int32_t(read32())); }
short GPtr::pexpand(short *) { return short(read16()); }
unsigned int GPtr::pexpand(unsigned int *) { return read32(); }
void *GPtr::pexpand(void **) { return as_pointer(read32()); }

char GPtr::pexpand(char *)
{
    char c;
    read_bytes(&c, 1);
    return c;
}

unsigned char GPtr::pexpand(unsigned char *)
{
    unsigned char c;
    read_bytes(&c, 1);
    return c;
}

std::string GPtr::sexpand()
{
    std::string text;
    if (readerD && !readerD->read_string(rm_ptr(), &text))
        text.clear();
    return text;
}

int farptrs_equal(void *a, void *b) { return uintptr_t(a) == uintptr_t(b) ? 1 : 0; }
int farptr_lt(void *a, void *b) { return uintptr_t(a) < uintptr_t(b) ? 1 : 0; }
int farptr_lte(void *a, void *b) { return uintptr_t(a) <= uintptr_t(b) ? 1 : 0; }

// ---- the observer index ----

ObserversIndex::ObserversIndex() : bucketsD(kBuckets) {}

ObserversIndex::~ObserversIndex()
{
    for (auto &b : bucketsD)
        for (ObserverIndex *e : b)
            delete e;
}

// The bucket of an object and class: the address plus the class's
// reference (its record id), modulo the bucket count.
unsigned ObserversIndex::bucket(uint32_t object, const Class *c)
{
    // Address 0x1000 with class id 5 gives 4101 % 512 = 5; without a class it gives 0. A class's
    // id must not change while entries use it, or they would be sought in another bucket.
    return unsigned((uint64_t(object) + (c ? c->id : 0)) % kBuckets);
}

ObserverIndex *ObserversIndex::add(void *object, Class *c, Observer *o)
{
    uint32_t a = target_address(object);
    // The index owns the entry but not the observer. No check is made for an equal entry.
    auto *e = new ObserverIndex{a, c, o};
    bucketsD[bucket(a, c)].push_back(e);
    return e;
}

ObserverIndex *ObserversIndex::first(uint32_t a, const Class *c) const
{
    for (ObserverIndex *e : bucketsD[bucket(a, c)])
        if (e->object == a && e->cls == c)
            return e;
    return nullptr;
}

Observer *ObserversIndex::lookup(void *object, Class *c) const
{
    ObserverIndex *e = first(target_address(object), c);
    return e ? e->observer : nullptr;
}

ObserverIndex *ObserversIndex::lookup_oi(void *object, Class *c) const
{
    uint32_t a = target_address(object);
    if (ObserverIndex *e = first(a, c))
        return e;
    // Entries without a class usually sit in another bucket, so this takes a second search.
    return first(a, nullptr);
}

// Object, class and observer must all match, and only the first such entry goes. Its pointer from
// add is then dangling, while the observer itself is returned undeleted.
Observer *ObserversIndex::remove(void *object, Class *c, Observer *o)
{
    uint32_t a = target_address(object);
    auto &b = bucketsD[bucket(a, c)];
    for (auto it = b.begin(); it != b.end(); ++it)
        if ((*it)->object == a && (*it)->cls == c && (*it)->observer == o) {
            delete *it;
            b.erase(it);
            return o;
        }
    return nullptr;
}

Observer *ObserversIndex::remove(ObserverIndex *entry)
{
    if (!entry)
        return nullptr;
    ObserverIndex copy = *entry;
    return remove(as_pointer(copy.object), copy.cls, copy.observer);
}

size_t ObserversIndex::count() const
{
    size_t n = 0;
    for (const auto &b : bucketsD)
        n += b.size();
    return n;
}
