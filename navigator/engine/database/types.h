// Type descriptors, the external variables a module may hold, and the
// stack of objects under construction. A descriptor names a type by its
// index in the debugger type information and caches what it learns; the
// type interface below answers for the indexes.
#pragma once

#include "gptr.h"
#include "table.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Class;
class Obuff;
class Observer;
class Module;

// The run-time model's type interface. Without debugger type information
// every index is undefined: code 23, no next type, "<Undefined Type>",
// "[no class]" and size 0 (the last two with a fault line). The run-time
// model's own definitions take the place of these.
int dbx_type_ptype(unsigned long index);
unsigned long dbx_type_next_type(unsigned long index);
void dbx_type_decl(unsigned long index, char *out, unsigned long size);
const char *dbx_type_enum_name(unsigned long index, unsigned value);
const char *dbx_type_classname(unsigned long index);
long dbx_type_size(unsigned long index);
unsigned long dbx_type_generate_pointer_type(unsigned long index);
unsigned long dbx_type_generate_cast_types(void *list);

// Primitive type codes.
enum TypeCode : int {
    TC_POINTER = 6,
    TC_CLASS_POINTER = 7,
    TC_CLASS_REFERENCE = 8,
    TC_CHAR = 11,
    TC_UCHAR = 12,
    TC_CLASS = 15,
    TC_BITFIELD = 18,
    TC_ARRAY = 19,
    TC_WITH_NEXT = 20,
    TC_ENUM = 21,
    TC_NONE = 23,
    TC_UNKNOWN = 24,
    TC_WCHAR = 25,
};

class DType {
public:
    explicit DType(unsigned long index = 0);
    DType(const DType &other);
    DType &operator=(const DType &other);
    ~DType();
    void copy(const DType &other) { *this = other; }
    // Index, code, class and bit field; spelling and next type cleared.
    void fill(const DType &other);

    int ptype();
    unsigned long next_type_index();
    DType *next_type();
    bool integer_ptype();
    bool isa_ptr();
    Class *class_pointed_to();
    bool isa_class_ptr() { return class_pointed_to() != nullptr; }
    bool isa_class_ptr(Class *c) { return class_pointed_to() == c; }
    bool isa_string_ptr();
    bool isa_wstring_ptr() { return isa_string_ptr(); }
    bool isa_character_array();
    bool isa_wchar_array() { return isa_character_array(); }
    bool sametype(DType &other);
    int startbit() const { return startbitD; }
    int numberbits() const { return numberbitsD; }
    Class *classp();
    void set_classp(Class *c) { clsD = c; }
    void set_index(unsigned long index);
    void set_ptype(int code) { ptypeD = code; }
    void set_bitfield(int start, int bits) { startbitD = int16_t(start), numberbitsD = int16_t(bits); }
    const char *enum_name(long value);
    // The declaration spelling, cached; null for the null type.
    const char *dspec();
    // The declaration text, kept whole; empty for the null type.
    std::string decl();
    void decl(char *buffer, size_t size);
    long size();
    const char *classname();
    DType *generate_pointer_type();
    DType *generate_cast_types(void *list);
    void print();
    unsigned long index() const { return indexD; }

private:
    unsigned long indexD = 0;
    int ptypeD = TC_UNKNOWN;
    std::unique_ptr<DType> nextD;
    std::unique_ptr<std::string> spellingD;
    Class *clsD = nullptr;
    int16_t startbitD = -1, numberbitsD = -1;
};

extern DType null_dtype;
extern DType *void_dtype;

// A variable outside every class: a static, a global or a constant.
class ExtVar {
public:
    ExtVar(const char *name, uint32_t address);
    virtual ~ExtVar();
    virtual GPtr get_value_ptr();
    virtual int constness() const { return 0; }
    virtual int kind() const = 0;   // 1 static, 2 global, 3 const
    virtual void format(Obuff *out);
    virtual void print();
    virtual bool has_address(uint32_t address) const { return address == addressD; }
    const std::string &um_name() const { return name; }
    void relocate(Module *module, long delta);
    uint32_t address() const { return addressD; }

    std::string name;
    DType type;

protected:
    const char *spelling();
    uint32_t addressD;
};

class Static : public ExtVar {
public:
    using ExtVar::ExtVar;
    int kind() const override { return 1; }
    void format(Obuff *out) override;
    void print() override;
};

class Global : public ExtVar {
public:
    using ExtVar::ExtVar;
    int kind() const override { return 2; }
    void format(Obuff *out) override;
    void print() override;
};

class Const : public ExtVar {
public:
    Const(const char *name, long value);
    GPtr get_value_ptr() override;
    int constness() const override { return 1; }
    int kind() const override { return 3; }
    bool has_address(uint32_t) const override { return false; }
    void adjust() {}
    void format(Obuff *out) override;
    void print() override;
    int32_t value;
};

// A module's variables, in the order added; the list owns them.
class ExtVars {
public:
    ExtVars() = default;
    ExtVars(const ExtVars &) = delete;
    ExtVars &operator=(const ExtVars &) = delete;
    void add(ExtVar *var) { listD.emplace_back(var); }
    const char *find_name(uint32_t address) const;
    // The first variable of that name: its type and a pointer to it; the
    // null type and absolute 0 when there is none. True when found.
    bool type_and_ptr(const char *name, DType **type, GPtr *where) const;
    // Every variable's record, then "0;0".
    void format_data_members_list(Obuff *out) const;
    void relocate(Module *module, long delta);
    void print() const;
    void csymbols_reformat() {}
    size_t size() const { return listD.size(); }
    bool empty() const { return listD.empty(); }
    const std::vector<std::unique_ptr<ExtVar>> &items() const { return listD; }

private:
    std::vector<std::unique_ptr<ExtVar>> listD;
};

// The global-variable table and the static-variable table, keyed by name.
class ExtVarLookup {
public:
    explicit ExtVarLookup(unsigned buckets = 2048) : tableD(buckets, key, same) {}
    bool insert(ExtVar *v) { return tableD.insert(v); }
    ExtVar *find(const std::string &name) const { return tableD.seek(name); }
    size_t count() const { return tableD.count(); }

private:
    static std::string_view key(const ExtVar *v) { return v->name; }
    static bool same(const ExtVar *a, const ExtVar *b) { return a->name == b->name; }
    BucketTable<ExtVar> tableD;
};
using StaticLookup = ExtVarLookup;

// Objects whose constructors are running, innermost on top.
class NewObject;
class NewObjects {
public:
    NewObjects() { stackD.reserve(8); }
    void push(NewObject *o) { stackD.push_back(o); }
    int pop();   // 0 when empty
    NewObject *top() const { return stackD.empty() ? nullptr : stackD.back(); }
    int depth() const { return int(stackD.size()); }

private:
    std::vector<NewObject *> stackD;
};
// The stack of the running thread.
extern NewObjects *newobjects;

class NewObject {
public:
    // Pushes itself on `newobjects`; the destructor pops the top.
    NewObject(uint32_t address, Class *cls, Observer *observer);
    ~NewObject();
    // 2 for the object's own address, 1 inside its base or virtual-base
    // part, else 0.
    int has_base_object(uint32_t address) const;
    // 1 inside the object's own members, else 0.
    int has_aggr_object(uint32_t address) const;
    void base_object_processed(NewObject *) {}

    Observer *observer;
    uint32_t address;
    Class *cls;
};
