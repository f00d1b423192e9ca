// The run-time model's view of the traced program's types and places: a
// type descriptor that asks the debug-type interface once and keeps what it
// learns, a generalised pointer that reads host memory directly and remote
// memory through the process interface, external variables of modules,
// and the address index of observed objects. They live in their own
// namespace so that the program database can grow its own records beside
// them without two definitions of one name in the engine.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

class Class;
class Observer;
class Obuff;

namespace rtm {

// Type classes as the value writers know them.
enum TypeClass : int {
    T_LONG = 0, T_ULONG = 1, T_INT = 2, T_UINT = 3, T_SHORT = 4, T_USHORT = 5,
    T_PTR3 = 6, T_FARPTR = 7, T_PTR = 8, T_VOIDPTR = 9, T_TEN = 10,
    T_CHAR = 11, T_UCHAR = 12, T_FLOAT = 13, T_DOUBLE = 14, T_CLASS = 15,
    T_SIXTEEN = 16, T_SEGMENT = 17, T_BITFIELD = 18, T_ARRAY = 19, T_FUNCTION = 20,
    T_ENUM = 21, T_TWENTYTWO = 22, T_NONE = 23, T_UNKNOWN = 24, T_WCHAR = 25,
};

class DType {
public:
    explicit DType(unsigned long index = 0) : index_(index) {}
    DType(const DType &other) { *this = other; }
    DType &operator=(const DType &other);
    ~DType();

    unsigned long index() const { return index_; }
    void set_index(unsigned long index) { index_ = index; }
    // 23 for index 0; asked once from the debug-type interface otherwise.
    int ptype();
    // The pointed-to, element or returned type (classes 6, 7, 8, 19, 20).
    DType *next_type();
    // The declaration text; null for index 0.
    const char *dspec();
    long size();
    Class *classp();
    const char *classname();
    // The enumerator's name, "NotAnEnum!" for other classes, null for index 0
    // or when the value has no enumerator.
    const char *enum_name(long value);
    int startbit() const { return startbit_; }
    int numberbits() const { return numberbits_; }
    bool isa_ptr();
    bool isa_string_ptr();
    bool isa_wstring_ptr();
    bool isa_character_array();
    bool isa_wchar_array();
    void fill(const DType &other);
    void set_classp(Class *c) { class_ = c; }

    // What a type source that knows the type sets at once (the tests' types
    // and, later, a real debug-type reader); anything left unset is asked of
    // the debug-type interface.
    DType &known(int ptype, const char *decl, long size, DType *next = nullptr);
    DType &bits(int start, int count);
    DType &enumerator(long value, const char *name);

private:
    unsigned long index_ = 0;
    int ptype_ = T_UNKNOWN;
    DType *next_ = nullptr;   // owned
    bool next_asked_ = false;
    bool has_spelling_ = false;
    std::string spelling_;
    Class *class_ = nullptr;
    long size_ = -1;
    int startbit_ = -1, numberbits_ = -1;
    bool has_enums_ = false;
    std::map<long, std::string> enums_;
};

// A place in the traced program: a remote address, a host address, or a
// host address holding a pointer.
class GPtr {
public:
    enum Kind { Remote = 0, Host = 1, HostPtrPtr = 2 };
    GPtr() {}
    void set_rm_ptr(uintptr_t a) { abs_ = a; kind_ = Remote; }
    void set_pm_ptr(const void *a) { abs_ = uintptr_t(a); kind_ = Host; }
    void set_pp_ptr(const void *a) { abs_ = uintptr_t(a); kind_ = HostPtrPtr; }
    uintptr_t rm_ptr() const { return abs_; }
    uintptr_t pm_ptr() const { return abs_; }
    uintptr_t abs() const { return abs_; }
    void set_abs(uintptr_t a) { abs_ = a; }
    Kind kind() const { return kind_; }
    bool host() const { return kind_ != Remote; }
    bool valid() const { return kind_ != Remote || abs_ >= 512; }
    bool valid_string_ptr(int) const { return valid(); }
    void move(long bytes) { abs_ += uintptr_t(bytes); }

    // Values of the traced program: host memory is read directly, remote
    // memory through the process interface (which answers 0 here).
    uint8_t read8() const;
    uint16_t read16() const;
    uint32_t read32() const;
    float read_float() const;
    double read_double() const;
    // A pointer value held at this place: the host's width for host places,
    // the target's 32-bit word for remote ones.
    uintptr_t read_pointer() const;

private:
    uintptr_t abs_ = 0;
    Kind kind_ = Remote;
};

// An external variable of a module.
class ExtVar {
public:
    enum VarKind { Static = 1, Global = 2, Const = 3 };
    ExtVar(const char *name, VarKind kind, uintptr_t address, const DType &type, long value = 0)
        : name(name), kind(kind), address(address), type(type), value(value) {}
    const char *um_name() const { return name.c_str(); }
    int is_constant() const { return kind == Const; }
    GPtr get_value_ptr() const;
    std::string name;
    VarKind kind;
    uintptr_t address;
    DType type;
    long value;   // a constant's value
};
using ExtVars = std::vector<ExtVar *>;

// Every module's external variables, in module order. The parse records
// none; a debug-information reader would add them.
std::vector<ExtVars *> &module_extvars();
// The first external variable of that name over all modules.
bool extvars_type_and_ptr(const char *name, DType **type, GPtr *place);

// The address index: (address, class) to observer; a null class is the
// entry that finds an object by address alone.
class ObserversIndex {
public:
    struct Entry {
        uintptr_t address;
        Class *cls;
        Observer *observer;
    };
    Entry *add(uintptr_t address, Class *cls, Observer *o);
    void remove(Entry *e);
    Observer *lookup(uintptr_t address, Class *cls) const;
    // The first entry of that address and class, or null.
    Entry *lookup_oi(uintptr_t address, Class *cls) const;
    ~ObserversIndex();

private:
    std::multimap<uintptr_t, Entry *> map_;
};

inline bool farptrs_equal(uintptr_t a, uintptr_t b) { return a == b; }
inline bool farptr_lte(uintptr_t a, uintptr_t b) { return a <= b; }

}  // namespace rtm

extern rtm::ObserversIndex *observers_index;
