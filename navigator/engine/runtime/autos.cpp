/*
 * Keeps the parameters and locals of a function as a list of records and turns a record plus a
 * frame pointer into the place of its value. Searches walk the whole list through each(), so they
 * remember their first hit instead of stopping at it. Values are read through get_value_ptr, which
 * may first correct the record's offset. To save a call's references, the list hands its shown
 * records to Auto, which decides from the pointer's value whether the caller becomes the object's
 * reference parent at once or the object's entry goes to the call.
 */
#include "autos.h"

#include "activerefs.h"
#include "events.h"
#include "loutdef.h"
#include "mdesc.h"
#include "obuff.h"
#include "observers.h"
#include "progrecords.h"
#include "rtmodel.h"

#include "navbase/strutil.h"

#include <cstdio>
#include <cstring>

int Auto::nautosD = 0;

// One shared object stands for "untyped", so type is non-null from construction on. The methods
// here use it without a check, so whoever assigns type must keep it non-null.
rtm::DType *autos_null_type()
{
    static rtm::DType none;
    return &none;
}

Auto::Auto() : type(autos_null_type()) { nautosD++; }

// Ditem is built afresh, so the copy does not take over the original's list links. The index is
// not copied either; the list the copy is added to assigns it.
Auto::Auto(const Auto &o)
    : Ditem(), group(o.group), hidden(o.hidden), reg(o.reg), frame_offset(o.frame_offset), name(o.name),
      type(o.type)
{
}

void Auto::borland_set_hidden()
{
    hidden = strcmp(name, "this") == 0 || strcmp(name, "virtual") == 0 || strcmp(name, "delete") == 0;
}

// Runs on each get_value_ptr of a framed value but moves an offset only once: a char at 8 becomes
// 11 and a short at 8 becomes 10, neither a multiple of 4, so the next call returns early.
void Auto::adjust_offset()
{
    if (frame_offset < 0 || frame_offset % 4 != 0)
        return;
    int c = type->ptype();
    if (c == rtm::T_CHAR || c == rtm::T_UCHAR)
        frame_offset += 3;
    else if (c == rtm::T_SHORT || c == rtm::T_USHORT)
        frame_offset += 2;
}

rtm::GPtr Auto::get_value_ptr(uintptr_t fp, uintptr_t)
{
    rtm::GPtr p;
    if (frame_offset) {
        adjust_offset();
        // The cast through intptr_t sign-extends the offset, so a local at -8 gives fp - 8 in the
        // unsigned sum.
        p.set_rm_ptr(fp + uintptr_t(intptr_t(frame_offset)));
    }
    // A value in a register: the process interface gives no register.
    return p;
}

int Auto::has_rt_value(uintptr_t fp, uintptr_t addr) const
{
    return rtm::farptrs_equal(fp + uintptr_t(intptr_t(frame_offset)), addr) ? 1 : 0;
}

// Without an observers index no pointer can be recognised, so the warning is raised then too.
void Auto::observer_check(uintptr_t fp, uintptr_t ap, Class *cls)
{
    uintptr_t value = get_value_ptr(fp, ap).read_pointer();
    if (observers_index && observers_index->lookup(value, cls))
        return;
    char pointer[32];
    snprintf(pointer, sizeof pointer, "%p", reinterpret_cast<void *>(value));
    WarnEvent::create(0, rt_text(MM_UnrecognisedObjectPointerPassed), name, pointer);
}

void Auto::save_reference(Mdesc *call)
{
    int c = type->ptype();
    if (c != rtm::T_FARPTR && c != rtm::T_PTR)
        return;
    save_reference_value(call, get_param_value_ptr(call->bp_ptr, call->sp_ptr).read_pointer());
}

// Repeats the pointer test of save_reference because it can also be called directly with a value.
void Auto::save_reference_value(Mdesc *call, uintptr_t value)
{
    int c = type->ptype();
    if (c != rtm::T_FARPTR && c != rtm::T_PTR)
        return;
    rtm::ObserversIndex::Entry *e = observers_index ? observers_index->lookup_oi(value, class_pointed_to(type)) : nullptr;
    Observer *o = e ? e->observer : nullptr;
    // An object that already has a reference parent is left alone, so nothing here replaces an
    // existing one.
    if (!o || o->reference_parent || !(o->residual->flags & RO_NOTIFIED))
        return;
    Observer *target = call->target;
    if (o == target || (target && target->has_reference_ancestor(o)))
        return;
    Observer *source = call->source;
    // While the constructor of one of the source's own base objects is called, no parent is chosen
    // here; the entry goes to the call.
    if (call->function && (call->function->flags & FN_CONSTRUCTOR) && source && target &&
        source->has_base_object(target->object())) {
        call->add_parameter_reference(e);
        return;
    }
    if (!source || source == o)
        return;
    ObjectRefs refs;
    source->references_to(o, &refs);
    // When no member of the source refers to the object, the call gets the entry. When one does,
    // the source becomes the parent, unless the object is already among the source's reference
    // ancestors: that would close a loop in the parent chain.
    if (refs.empty())
        call->add_parameter_reference(e);
    else if (!source->has_reference_ancestor(o))
        o->set_reference_parent(source);
}

void Auto::print_local(int depth)
{
    printf("\n%s%s", tabs(depth > 15 ? 15 : depth), name);
    const char *decl = type->dspec();
    if (frame_offset)
        printf("\t@[BP+(%d)] Type: %s (%lx) hidden %d", frame_offset, decl ? decl : "", type->index(), hidden);
    else
        printf("\tRegister: %02d Type: %s (%lx) hidden %d", reg, decl ? decl : "", type->index(), hidden);
}

void Auto::print_size()
{
    printf("\nAutos %d \tsize %d \ttotalsize %d", nautosD, int(sizeof(Auto)), nautosD * int(sizeof(Auto)));
}

// ---- the list ----

void Autos::add(Auto *a)
{
    append(a);
    // The counter does not go back on remove, so indexes may have gaps and are not the position
    // that find(int) takes.
    a->index = next_index++;
    count = 0;   // counted afresh at the next number()
}

void Autos::remove(Auto *a)
{
    dll_remove(a);
    count = 0;
}

int Autos::number()
{
    // Zero means "not counted", so an empty list is walked again on each call. Hidden records
    // count too.
    if (count == 0)
        each([&](Auto *) { count++; });
    return count;
}

Auto *Autos::find(int n)
{
    Auto *found = nullptr;
    if (n < 1) {
        each([&](Auto *a) {
            if (!found)
                found = a;
        });
        return found;
    }
    // Testing found first stops n from falling after the hit. With a hidden "this" followed by x
    // and y, 2 gives y, and 3 gives null.
    each([&](Auto *a) {
        if (!found && !a->hidden && --n == 0)
            found = a;
    });
    return found;
}

Auto *Autos::find(const char *name)
{
    Auto *found = nullptr;
    each([&](Auto *a) {
        if (!found && name && strcmp(a->name, name) == 0)
            found = a;
    });
    return found;
}

// A type needs its length plus 3 bytes. For int and char in 12 bytes, 11 remain after "(", int
// needs 6 and leaves 7, and char needs exactly 7, giving "(int,char)". With 11 bytes the result is
// "(int)". Once a type does not fit, later shorter ones are not tried.
char *Autos::decllist(char *out, size_t room)
{
    if (room < 3) {
        if (room)
            *out = 0;
        return out;
    }
    char *p = out, *end = out + room;
    *p++ = '(';
    bool any = false, full = false;
    each([&](Auto *a) {
        if (a->hidden || full)
            return;
        const char *d = a->type->dspec();
        size_t n = d ? strlen(d) : 0;
        // The type, its "," and room left for ")" and the NUL.
        if (size_t(end - p) < n + 3) {
            full = true;
            return;
        }
        memcpy(p, d ? d : "", n);
        p += n;
        *p++ = ',';
        any = true;
    });
    if (any)
        p--;   // the last "," becomes ")"
    *p++ = ')';
    *p = 0;
    return p;
}

namespace {
// An index of 0 identifies nothing, so such types are compared by type code and text, with a null
// text taken as empty.
bool sameType(rtm::DType *a, rtm::DType *b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    if (a->index() && a->index() == b->index())
        return true;
    if (a->ptype() != b->ptype())
        return false;
    const char *x = a->dspec(), *y = b->dspec();
    return strcmp(x ? x : "", y ? y : "") == 0;
}
}  // namespace

int Autos::have_types(DTypes *types)
{
    size_t i = 0;
    bool same = true;
    each([&](Auto *a) {
        if (a->hidden || !same)
            return;
        // The size test must come before the indexing, as there may be more shown records than
        // types. The final test catches types left over.
        same = i < types->size() && sameType(a->type, (*types)[i]);
        i++;
    });
    return same && i == types->size() ? 1 : 0;
}

Auto *Autos::find_object_copy_parameter(Class *cls)
{
    Auto *only = nullptr;
    int shown = 0;
    each([&](Auto *a) {
        if (!a->hidden) {
            shown++;
            only = a;
        }
    });
    if (shown != 1)
        return nullptr;
    rtm::DType *n = only->type->next_type();
    return n && n->classp() == cls ? only : nullptr;
}

int Autos::WndProcArgs()
{
    std::vector<int> codes;
    each([&](Auto *a) { codes.push_back(a->type->ptype()); });
    if (codes.size() != 4)
        return 0;
    for (int i = 0; i < 3; i++)
        if (codes[size_t(i)] < 2 || codes[size_t(i)] > 5)
            return 0;
    return codes[3] == 0 || codes[3] == 1 ? 1 : 0;
}

void Autos::mark_vb_initialisers()
{
    if (!classes)
        return;
    each([&](Auto *a) {
        if (classes->find(a->name))
            a->hidden = 1;
    });
}

// Matches only the address at which a value starts. The first match wins, and *name is left
// untouched when there is none.
int Autos::rt_includes(uintptr_t fp, uintptr_t addr, const char **name)
{
    Auto *found = nullptr;
    each([&](Auto *a) {
        if (!found && a->has_rt_value(fp, addr))
            found = a;
    });
    if (!found)
        return 0;
    *name = found->name;
    return 1;
}

int Autos::type_and_ptr(const char *name, uintptr_t fp, uintptr_t ap, rtm::DType **type, rtm::GPtr *ptr)
{
    Auto *a = find(name);
    if (!a) {
        *type = nullptr;
        ptr->set_abs(0);
        return 0;
    }
    *type = a->type;
    *ptr = a->get_value_ptr(fp, ap);
    return 1;
}

void Autos::save_references(Mdesc *call)
{
    each([&](Auto *a) {
        if (!a->hidden)
            a->save_reference(call);
    });
}

void Autos::format(Loutdef *ld, int group, uintptr_t fp, uintptr_t ap, int as_parameters, Obuff *out)
{
    for (Dll_item_s *i = dll_first(head()); i != head() && out->ok(); i = dll_next(i)) {
        auto *a = static_cast<Auto *>(static_cast<Ditem *>(i));
        rtm::GPtr p = as_parameters ? a->get_param_value_ptr(fp, ap) : a->get_value_ptr(fp, ap);
        if ((group && a->group) || (!group && !a->group)) {
            // Each item gets its own copy of the flags, so a change made through the pointer
            // cannot reach the next item.
            Flags f = ld->flags;
            ld->format_data_item(out, a->name, a->type, p, &f);
        }
    }
}

// The caller owns the new list. Its records are numbered afresh from 0, which closes any gaps.
Autos *Autos::copy()
{
    auto *c = new Autos;
    each([&](Auto *a) { c->add(new Auto(*a)); });
    return c;
}

void Autos::add_non_duplicates(Autos *other)
{
    other->each([&](Auto *a) {
        // The search also sees records added during this walk, so a name occurring twice in the
        // other list is added once.
        if (!find(a->name))
            add(new Auto(*a));
    });
}

void Autos::print()
{
    each([](Auto *a) { a->print(); });
}

void Autos::print_locals(int depth)
{
    each([depth](Auto *a) { a->print_local(depth); });
}
