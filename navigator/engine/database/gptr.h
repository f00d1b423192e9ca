// General pointers name a value either at an address of the inspected
// program (read through the process interface) or in the engine's own
// memory (read directly). Addresses of the inspected program are 32-bit;
// engine-memory handles are kept as full pointers, since an engine address
// does not fit 32 bits on this host. The observer index maps an object of
// the inspected program (address and class) to the observer watching it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Class;
class Observer;

// Protected-pointer services: on this platform a handle is the flat address
// itself and releasing it does nothing.
void *protected_ptr(void *address);
void *set_protected_ptr_address(void *handle, void *address);
void *copy_protected_ptr(void *handle);
void *protected_ptr_address(void *handle);
void cancel_protected_ptr(void *handle);

// The process interface as general pointers read through it. The run-time
// model installs the reader of the program under inspection; without one
// (no program runs in a project engine) every value reads as 0 and every
// text as none.
class ProcessReader {
public:
    virtual ~ProcessReader() = default;
    // Copies `size` bytes from the inspected program; false when unreadable.
    virtual bool read(uint32_t address, void *into, size_t size) = 0;
    // The NUL-ended text at the address; false when there is none.
    virtual bool read_string(uint32_t address, std::string *text) = 0;
};
void set_process_reader(ProcessReader *reader);
ProcessReader *process_reader();

class GPtr {
public:
    GPtr() = default;
    // The copy never owns the handle: only the pointer that made it releases it.
    GPtr(const GPtr &other);
    GPtr &operator=(const GPtr &other);
    ~GPtr();

    void set_rm_ptr(void *address);
    void set_rm_ptr(uint32_t address);
    void set_abs(unsigned long address);
    void set_pm_ptr(void *engine_memory);
    uint32_t rm_ptr();
    void *pm_ptr();
    uint32_t abs();
    int valid() const { return kind == 1 || raw >= 512 ? 1 : 0; }
    int valid_string_ptr(int) const { return valid(); }

    // The value of that type at the pointer: from engine memory (kind 1),
    // byte-swapped when the memory is not in the engine's order, else read
    // through the process interface. Target longs and pointers are 32-bit.
    long pexpand(long *v);
    short pexpand(short *v);
    unsigned int pexpand(unsigned int *v);
    char pexpand(char *v);
    unsigned char pexpand(unsigned char *v);
    void *pexpand(void **v);
    // The text at the raw address; empty when the process gives none.
    std::string sexpand();

    uint8_t is_protected = 0;
    uint32_t absolute = 0;
    void *handle = nullptr;
    uint32_t raw = 0;
    uint32_t kind = 0;     // 0 inspected program, 1 engine memory
    uint32_t native = 1;   // 0: engine-memory values are byte-swapped

private:
    bool read_bytes(void *into, size_t size);
    uint32_t read32();
    uint16_t read16();
};

// Address comparisons as unsigned numbers; 1 or 0.
int farptrs_equal(void *a, void *b);
int farptr_lt(void *a, void *b);
int farptr_lte(void *a, void *b);

struct ObserverIndex {
    uint32_t object;
    Class *cls;
    Observer *observer;
};

class ObserversIndex {
public:
    ObserversIndex();
    ~ObserversIndex();
    // Entries of the same object and class may coexist, in the order added.
    ObserverIndex *add(void *object, Class *c, Observer *o);
    Observer *lookup(void *object, Class *c) const;
    // The first entry of that object and class; failing that, the first
    // entry of that object indexed without a class.
    ObserverIndex *lookup_oi(void *object, Class *c) const;
    Observer *remove(void *object, Class *c, Observer *o);
    Observer *remove(ObserverIndex *entry);
    size_t count() const;

private:
    static constexpr unsigned kBuckets = 512;
    static unsigned bucket(uint32_t object, const Class *c);
    ObserverIndex *first(uint32_t object, const Class *c) const;
    std::vector<std::vector<ObserverIndex *>> bucketsD;
};

// A target address as the engine keeps it (the low 32 bits).
inline uint32_t target_address(const void *p) { return uint32_t(uintptr_t(p)); }
