/*
 * Keeps pointers, byte records and numbers in arrays that grow by doubling, which is why each
 * starts with room for at least one entry. The pointer array does not own its elements: its
 * destructor frees the array alone, and freeContents is what deletes them. The set sits on that
 * array and refuses equals. Searches hand their index to removeAt, which answers null for the -1
 * of a failed search.
 */
#include "views/vcollect.h"

#include <algorithm>

#include <cstring>

V_DEFINE_CLASS(VOrdCollect, VObject)
V_DEFINE_CLASS(VSet, VObject)
V_DEFINE_CLASS(VContainer, VObject)

VOrdCollect::VOrdCollect(int capacity) : capacity_(capacity > 0 ? capacity : 1)
{
    items_ = new VObject *[capacity_];
}

VOrdCollect::~VOrdCollect() { delete[] items_; }

void VOrdCollect::grow()
{
    int cap = capacity_ * 2;
    VObject **n = new VObject *[cap];
    memcpy(n, items_, sizeof(VObject *) * count_);
    delete[] items_;
    items_ = n;
    capacity_ = cap;
}

VObject *VOrdCollect::add(VObject *o) { return insertAt(count_, o); }

VObject *VOrdCollect::insertAt(int i, VObject *o)
{
    if (count_ == capacity_)
        grow();
    if (i < 0)
        i = 0;
    if (i > count_)
        i = count_;
    // The tail moves up before the store: inserting at 1 among 3 elements moves two pointers. The
    // grow above has made sure that the slot past the end exists.
    memmove(items_ + i + 1, items_ + i, sizeof(VObject *) * (count_ - i));
    items_[i] = o;
    count_++;
    return o;
}

VObject *VOrdCollect::removeAt(int i)
{
    if (i < 0 || i >= count_)
        return nullptr;
    VObject *o = items_[i];
    memmove(items_ + i, items_ + i + 1, sizeof(VObject *) * (count_ - i - 1));
    count_--;
    return o;
}

// A match is the same pointer or an element whose isEqual accepts o. The element is the one asked,
// so an empty slot matches only a null o.
int VOrdCollect::indexOf(const VObject *o) const
{
    for (int i = 0; i < count_; i++)
        if (items_[i] == o || (items_[i] && items_[i]->isEqual(o)))
            return i;
    return -1;
}

VObject *VOrdCollect::find(const VObject *o) const { return idAt(indexOf(o)); }

int VOrdCollect::indexOfSame(const VObject *o) const
{
    for (int i = 0; i < count_; i++)
        if (items_[i] == o)
            return i;
    return -1;
}

VObject *VOrdCollect::removeSame(const VObject *o) { return removeAt(indexOfSame(o)); }

void VOrdCollect::freeContents()
{
    // Elements may remove themselves from collections as they go: take each
    // out before deleting it.
    while (count_) {
        VObject *o = removeAt(count_ - 1);
        delete o;
    }
}

// When an equal object is already held, that one is returned and o is not stored; comparing the
// result with o tells which happened.
VObject *VSet::add(VObject *o)
{
    if (VObject *had = items_.find(o))
        return had;
    return items_.add(o);
}

VObject *VSet::remove(const VObject *o) { return items_.removeAt(items_.indexOf(o)); }

VContainer::VContainer(size_t elementSize, int capacity)
    : size_(elementSize ? elementSize : 1), capacity_(capacity > 0 ? capacity : 1)
{
    data_ = new unsigned char[size_ * capacity_];
}

VContainer::~VContainer() { delete[] data_; }

void VContainer::add(const void *element)
{
    if (count_ == capacity_) {
        // Growth moves the records, so pointers got earlier from at() no longer hold.
        auto *n = new unsigned char[size_ * capacity_ * 2];
        memcpy(n, data_, size_ * count_);
        delete[] data_;
        data_ = n;
        capacity_ *= 2;
    }
    memcpy(data_ + size_ * count_, element, size_);
    count_++;
}

void VContainer::addText(const char *text)
{
    // add copies size_ bytes however short the text is, so the text goes through a zeroed buffer
    // of that size. The last byte stays zero: a record of 8 bytes keeps at most 7 characters.
    auto *buf = new unsigned char[size_]();
    if (text)
        strncpy(reinterpret_cast<char *>(buf), text, size_ - 1);
    add(buf);
    delete[] buf;
}

void *VContainer::at(int i) const { return i >= 0 && i < count_ ? data_ + size_ * i : nullptr; }

bool VContainer::fetch(int i, void *into) const
{
    void *p = at(i);
    if (p)
        memcpy(into, p, size_);
    return p != nullptr;
}

V_DEFINE_CLASS(VStack, VObject)
V_DEFINE_CLASS(VObjArray, VObject)

VObjArray::VObjArray(int capacity) : capacity_(capacity > 0 ? capacity : 1)
{
    values_ = new long[size_t(capacity_)]();
}

VObjArray::~VObjArray() { delete[] values_; }

void VObjArray::atPut(int i, long value)
{
    if (i < 0)
        return;
    if (i >= capacity_) {
        // Doubles until i fits: capacity 4 and index 9 give 8, then 16, and count_ ends at 10.
        int cap = capacity_;
        while (cap <= i)
            cap *= 2;
        long *grown = new long[size_t(cap)]();
        std::copy(values_, values_ + count_, grown);
        delete[] values_;
        values_ = grown, capacity_ = cap;
    }
    // Slots between the old end and i read 0.
    for (int j = count_; j < i; j++)
        values_[j] = 0;
    values_[i] = value;
    if (i >= count_)
        count_ = i + 1;
}
