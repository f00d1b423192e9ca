// Collections of kit objects. None owns its elements unless freeContents()
// is called; all keep insertion order (window layouts depend on it).
#pragma once

#include "views/vobject.h"

#include <cstddef>

class VOrdCollect : public VObject {
    V_DECLARE_CLASS(VOrdCollect)
public:
    explicit VOrdCollect(int capacity = 16);
    ~VOrdCollect() override;
    VOrdCollect(const VOrdCollect &) = delete;
    VOrdCollect &operator=(const VOrdCollect &) = delete;

    int count() const { return count_; }
    VObject *idAt(int i) const { return i >= 0 && i < count_ ? items_[i] : nullptr; }
    VObject *add(VObject *o);
    VObject *insertAt(int i, VObject *o);   // i past the end appends
    VObject *removeAt(int i);               // null when out of range
    // The first element isEqual to `o` (or null).
    VObject *find(const VObject *o) const;
    int indexOf(const VObject *o) const;     // by isEqual, -1 when absent
    int indexOfSame(const VObject *o) const; // by identity
    // Removes the element that is `o` itself; answers it, or null.
    VObject *removeSame(const VObject *o);
    void reset() { count_ = 0; }
    // Deletes every element and empties the collection.
    void freeContents();

private:
    void grow();
    VObject **items_ = nullptr;
    int count_ = 0;
    int capacity_ = 0;
};

// A set: no two elements isEqual; iteration follows insertion order.
class VSet : public VObject {
    V_DECLARE_CLASS(VSet)
public:
    VSet() = default;
    int count() const { return items_.count(); }
    VObject *idAt(int i) const { return items_.idAt(i); }
    // Adds `o` unless an equal element is there; answers the element kept.
    VObject *add(VObject *o);
    VObject *find(const VObject *o) const { return items_.find(o); }
    VObject *remove(const VObject *o);
    void freeContents() { items_.freeContents(); }

private:
    VOrdCollect items_;
};

// Walks a set in insertion order. Its position can be remembered and put
// back, so a walk may look ahead through the rest of the set and then go on
// from where it was. Elements removed behind the position are not seen
// again; removing the element just returned keeps the next one next.
class VSetIterator {
public:
    explicit VSetIterator(const VSet &set) : set_(&set) {}
    // The next element, or null at the end.
    VObject *next() { return pos_ < set_->count() ? set_->idAt(pos_++) : nullptr; }
    bool atEnd() const { return pos_ >= set_->count(); }
    // How many elements have been passed.
    int position() const { return pos_; }
    void setPosition(int pos) { pos_ = pos < 0 ? 0 : pos; }
    void reset() { pos_ = 0; }
    // The element removed was the one just returned: step back over it.
    void removedCurrent()
    {
        if (pos_ > 0)
            pos_--;
    }

private:
    const VSet *set_;
    int pos_ = 0;
};

// Fixed-size elements stored by value (the navigator keeps 65-byte id texts).
class VContainer : public VObject {
    V_DECLARE_CLASS(VContainer)
public:
    explicit VContainer(size_t elementSize = 65, int capacity = 16);
    ~VContainer() override;
    VContainer(const VContainer &) = delete;
    VContainer &operator=(const VContainer &) = delete;
    size_t elementSize() const { return size_; }
    int count() const { return count_; }
    // Copies elementSize bytes from `element` (a shorter text is padded with
    // zeros when `text` is set, and cut to elementSize-1 bytes plus its end).
    void add(const void *element);
    void addText(const char *text);
    void *at(int i) const;   // null when out of range
    bool fetch(int i, void *into) const;
    void reset() { count_ = 0; }

private:
    unsigned char *data_ = nullptr;
    size_t size_;
    int count_ = 0;
    int capacity_;
};

// Last in, first out. pop() and at() answer null when there is no such
// element.
class VStack : public VObject {
    V_DECLARE_CLASS(VStack)
public:
    VStack() = default;
    int count() const { return items_.count(); }
    void push(VObject *o) { items_.add(o); }
    VObject *pop() { return items_.removeAt(items_.count() - 1); }
    VObject *top() const { return items_.idAt(items_.count() - 1); }
    // Element i from the bottom (0 the first pushed).
    VObject *at(int i) const { return items_.idAt(i); }
    VObject *removeAt(int i) { return items_.removeAt(i); }
    void reset() { items_.reset(); }
    void freeContents() { items_.freeContents(); }

private:
    VOrdCollect items_;
};

// A growing array by index of numbers or objects: a read past the end
// answers 0 (null), a write anywhere grows the array to hold it.
class VObjArray : public VObject {
    V_DECLARE_CLASS(VObjArray)
public:
    explicit VObjArray(int capacity = 10);
    ~VObjArray() override;
    VObjArray(const VObjArray &) = delete;
    VObjArray &operator=(const VObjArray &) = delete;
    int count() const { return count_; }
    long at(int i) const { return i >= 0 && i < count_ ? values_[i] : 0; }
    void atPut(int i, long value);
    void atPut(int i, int value) { atPut(i, long(value)); }
    VObject *idAt(int i) const { return reinterpret_cast<VObject *>(at(i)); }
    void atPut(int i, VObject *o) { atPut(i, reinterpret_cast<long>(o)); }
    void reset() { count_ = 0; }

private:
    long *values_ = nullptr;
    int count_ = 0, capacity_ = 0;
};

extern VClass VOrdCollectCls, VSetCls, VContainerCls, VStackCls, VObjArrayCls;
