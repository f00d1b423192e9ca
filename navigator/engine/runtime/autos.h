// Automatic objects: the parameters and local variables of one function,
// each with its name, type and place in a stack frame (an offset from the
// frame pointer, or a register), in the order the function declares them.
#pragma once

#include "rttypes.h"

#include "navbase/dlist.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Class;
struct Flags;
class Loutdef;
class Mdesc;
class Obuff;

class Auto : public Ditem {
public:
    Auto();
    Auto(const Auto &other);
    Auto &operator=(const Auto &) = delete;
    void delete_item() override { delete this; }

    // "this", "virtual" and "delete" are hidden; anything else is shown.
    void borland_set_hidden();
    // A value narrower than its four-byte slot lies in the slot's last bytes.
    void adjust_offset();
    // Where the value of this record lives in frame fp (argument pointer ap).
    rtm::GPtr get_value_ptr(uintptr_t fp, uintptr_t ap);
    rtm::GPtr get_param_value_ptr(uintptr_t fp, uintptr_t ap) { return get_value_ptr(fp, ap); }
    int has_rt_value(uintptr_t fp, uintptr_t addr) const;
    // A warning when the pointer the value holds names no observed object
    // of class cls.
    void observer_check(uintptr_t fp, uintptr_t ap, Class *cls);
    // A pointer parameter of a call may make the caller the reference
    // parent of the object it points at.
    void save_reference(Mdesc *call);
    void save_reference_value(Mdesc *call, uintptr_t value);
    void print() { print_local(0); }
    void print_local(int depth);
    static void print_size();

    unsigned char group = 1;
    unsigned char hidden = 0;
    unsigned char reg = 0;
    int32_t frame_offset = 0;
    const char *name = "";   // not owned; copies share it
    rtm::DType *type;        // not owned; copies share it
    uint16_t index = 0;

    static int nautosD;
};

// The run-time model's null type, which records have until they are typed.
rtm::DType *autos_null_type();

using DTypes = std::vector<rtm::DType *>;

class Autos : public Dlist {
public:
    Autos() = default;
    explicit Autos(Dlist *items) : Dlist(items) {}
    void add(Auto *a);
    void remove(Auto *a);
    int number();
    // The n-th shown record from 1; for n below 1 the first record.
    Auto *find(int n);
    Auto *find(const char *name);
    Auto *find(const Auto *a) { return find(a->name); }
    // "(type,type)" of the shown records within `room` bytes (cut at a
    // whole type); the place of the closing NUL.
    char *decllist(char *out, size_t room);
    int have_types(DTypes *types);
    Auto *find_object_copy_parameter(Class *cls);
    int WndProcArgs();
    void mark_vb_initialisers();
    int rt_includes(uintptr_t fp, uintptr_t addr, const char **name);
    int type_and_ptr(const char *name, uintptr_t fp, uintptr_t ap, rtm::DType **type, rtm::GPtr *ptr);
    void save_references(Mdesc *call);
    void validate_object_ptrs(uintptr_t, uintptr_t) {}
    void format(Loutdef *ld, int group, uintptr_t fp, uintptr_t ap, int as_parameters, Obuff *out);
    Autos *copy();
    void add_non_duplicates(Autos *other);
    void print();
    void print_locals(int depth);

    template <class F> void each(F visit)
    {
        for (Dll_item_s *i = dll_first(head()); i != head(); i = dll_next(i))
            visit(static_cast<Auto *>(static_cast<Ditem *>(i)));
    }

    uint16_t count = 0;
    uint16_t next_index = 0;
};
