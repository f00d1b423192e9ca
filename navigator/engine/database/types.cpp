/*
 * Describes types by index, asking the dbx_type_ functions when needed and keeping the code, next
 * type, class and spelling once learnt. Index 0 is the null type, which most questions answer
 * without asking. External variables each hold such a descriptor and use its spelling when written
 * out, and their list is searched in the order added. Objects under construction push themselves
 * on the stack in newobjects, pop it on destruction, and tell whether an address falls in their
 * base part or their own members.
 */
#include "types.h"

#include "obuff.h"
#include "progrecords.h"

#include "navbase/fault.h"
#include "navbase/lfile.h"

#include <cstdio>
#include <cstring>

// ---- the type interface without type information ----
// Weak, so that the run-time model's own definitions replace them.

namespace {
const char kUndefined[] = "<Undefined Type>";
}

__attribute__((weak)) int dbx_type_ptype(unsigned long) { return TC_NONE; }
__attribute__((weak)) unsigned long dbx_type_next_type(unsigned long) { return 0; }
__attribute__((weak)) void dbx_type_decl(unsigned long, char *out, unsigned long size)
{
    if (size)
        snprintf(out, size, "%s", kUndefined);
}
__attribute__((weak)) const char *dbx_type_enum_name(unsigned long, unsigned) { return kUndefined; }
__attribute__((weak)) const char *dbx_type_classname(unsigned long index)
{
    report_fault("types", __LINE__, "No class! (index = %ld)", long(index));
    return "[no class]";
}
__attribute__((weak)) long dbx_type_size(unsigned long index)
{
    report_fault("types", __LINE__, "attempt to get size of undefined type, index = %d", int(index));
    return 0;
}
__attribute__((weak)) unsigned long dbx_type_generate_pointer_type(unsigned long) { return 0; }
__attribute__((weak)) unsigned long dbx_type_generate_cast_types(void *) { return 0; }

// ---- descriptors ----

DType null_dtype(0);
DType *void_dtype = nullptr;

DType::DType(unsigned long index) : indexD(index) {}
DType::~DType() = default;

DType::DType(const DType &o) { *this = o; }

DType &DType::operator=(const DType &o)
{
    if (this == &o)
        return *this;
    indexD = o.indexD;
    ptypeD = o.ptypeD;
    // The whole chain of cached next types is copied, so neither descriptor depends on the other's
    // lifetime; clsD stays a shared plain pointer.
    nextD.reset(o.nextD ? new DType(*o.nextD) : nullptr);
    spellingD.reset(o.spellingD ? new std::string(*o.spellingD) : nullptr);
    clsD = o.clsD;
    startbitD = o.startbitD;
    numberbitsD = o.numberbitsD;
    return *this;
}

void DType::fill(const DType &o)
{
    indexD = o.indexD;
    ptypeD = o.ptypeD;
    clsD = o.clsD;
    startbitD = o.startbitD;
    numberbitsD = o.numberbitsD;
    // Dropped last, so that o may be this descriptor's own cached next type: its fields have been
    // read by the time it is destroyed.
    spellingD.reset();
    nextD.reset();
}

void DType::set_index(unsigned long index)
{
    indexD = index;
    ptypeD = TC_UNKNOWN;
    nextD.reset();
    spellingD.reset();
    clsD = nullptr;
}

int DType::ptype()
{
    if (indexD == 0)
        return TC_NONE;
    // TC_UNKNOWN means not asked yet; any other code, including one given through set_ptype, is
    // returned as it is.
    if (ptypeD == TC_UNKNOWN)
        ptypeD = dbx_type_ptype(indexD);
    return ptypeD;
}

unsigned long DType::next_type_index()
{
    if (indexD == 0)
        return 0;
    // Only these codes lead on to a further type; for the others the interface is not asked and
    // the index is 0.
    switch (ptype()) {
    case TC_POINTER:
    case TC_CLASS_POINTER:
    case TC_CLASS_REFERENCE:
    case TC_ARRAY:
    case TC_WITH_NEXT: return dbx_type_next_type(indexD);
    default: return 0;
    }
}

DType *DType::next_type()
{
    if (indexD == 0)
        return nullptr;
    // When there is no next type nothing is cached and the result is null; otherwise the
    // descriptor returned belongs to this one and must not be deleted.
    if (!nextD)
        if (unsigned long n = next_type_index())
            nextD = std::make_unique<DType>(n);
    return nextD.get();
}

bool DType::integer_ptype()
{
    int c = ptype();
    return (c >= 0 && c <= 5) || c == TC_CHAR || c == TC_UCHAR;
}

bool DType::isa_ptr()
{
    int c = ptype();
    return c == TC_POINTER || c == TC_CLASS_POINTER || c == TC_CLASS_REFERENCE;
}

Class *DType::class_pointed_to()
{
    int c = ptype();
    if (c != TC_CLASS_POINTER && c != TC_CLASS_REFERENCE)
        return nullptr;
    DType *n = next_type();
    return n && n->ptype() == TC_CLASS ? n->classp() : nullptr;
}

namespace {
bool character_code(DType *t)
{
    if (!t)
        return false;
    int c = t->ptype();
    return c == TC_CHAR || c == TC_UCHAR || c == TC_WCHAR;
}
}  // namespace

bool DType::isa_string_ptr() { return isa_ptr() && character_code(next_type()); }
bool DType::isa_character_array() { return ptype() == TC_ARRAY && character_code(next_type()); }

bool DType::sametype(DType &o)
{
    if (indexD == o.indexD)
        return true;
    // Tested before the codes are compared, so integer kinds match even when their codes differ,
    // such as 1 and 11.
    if (integer_ptype() && o.integer_ptype())
        return true;
    if (ptype() != o.ptype())
        return false;
    // Equal codes are not enough: by default a null and an undefined type both have code 23, but
    // one spells "" and the other "<Undefined Type>". Bit fields also differ by width.
    return decl() == o.decl();
}

Class *DType::classp()
{
    if (indexD == 0)
        return nullptr;
    // Only a class that was found is cached; after a miss the next call looks again, so a class
    // added later is picked up.
    if (!clsD && ptype() == TC_CLASS && classes)
        clsD = classes->find(dbx_type_classname(indexD));
    return clsD;
}

const char *DType::enum_name(long value)
{
    if (indexD == 0)
        return nullptr;
    return ptype() == TC_ENUM ? dbx_type_enum_name(indexD, unsigned(value)) : "NotAnEnum!";
}

std::string DType::decl()
{
    if (indexD == 0)
        return std::string();
    char scratch[512];
    scratch[0] = 0;
    dbx_type_decl(indexD, scratch, sizeof scratch);
    scratch[sizeof scratch - 1] = 0;
    std::string text = scratch;
    if (ptype() == TC_BITFIELD) {
        char bits[32];
        snprintf(bits, sizeof bits, " : %d", int(numberbitsD));
        text += bits;
    }
    return text;
}

void DType::decl(char *buffer, size_t size)
{
    if (!size)
        return;
    std::string text = decl();
    snprintf(buffer, size, "%s", text.c_str());
}

const char *DType::dspec()
{
    if (indexD == 0)
        return nullptr;
    // The returned text belongs to the descriptor and lasts until the index is set or another
    // descriptor is copied or filled in.
    if (!spellingD)
        spellingD = std::make_unique<std::string>(decl());
    return spellingD->c_str();
}

long DType::size()
{
    if (indexD == 0)
        return 0;
    // A known class answers with its own recorded size, so the interface is asked only for the
    // rest.
    if (Class *c = classp())
        return c->size;
    return dbx_type_size(indexD);
}

const char *DType::classname()
{
    Class *c = classp();
    return c ? c->name.c_str() : nullptr;
}

// The caller owns the new descriptor. If the interface gives index 0, the result is a null type,
// not a null pointer.
DType *DType::generate_pointer_type() { return new DType(dbx_type_generate_pointer_type(indexD)); }
DType *DType::generate_cast_types(void *list) { return new DType(dbx_type_generate_cast_types(list)); }

void DType::print()
{
    const char *s = dspec();
    printf("\ndecl: %s", s ? s : "");
    printf("\n\ttype: %02d classp %p index %ld(d)", ptype(), static_cast<void *>(clsD), long(indexD));
}

// ---- external variables ----

ExtVar::ExtVar(const char *n, uint32_t address) : name(n ? n : ""), type(null_dtype), addressD(address) {}
ExtVar::~ExtVar() = default;

const char *ExtVar::spelling()
{
    const char *s = type.dspec();
    return s ? s : "";
}

GPtr ExtVar::get_value_ptr()
{
    GPtr p;
    p.set_rm_ptr(addressD);
    return p;
}

void ExtVar::format(Obuff *out) { out->store("%s %s;", spelling(), um_name().c_str()); }
void ExtVar::print() { lprint("%s\n\tAddress: %p Type: %lx %s", name.c_str(), reinterpret_cast<void *>(uintptr_t(addressD)), type.index(), spelling()); }
// The sum is reduced to 32 bits, so a negative delta moves the address down: 0x2000 with -0x10
// gives 0x1ff0.
void ExtVar::relocate(Module *, long delta) { addressD = uint32_t(addressD + delta); }

void Static::format(Obuff *out) { out->store("static %s %s;", spelling(), um_name().c_str()); }
void Static::print()
{
    lprint("\nS ");
    ExtVar::print();
}

void Global::format(Obuff *out) { out->store("%s %s;", spelling(), um_name().c_str()); }
void Global::print()
{
    lprint("\nG ");
    ExtVar::print();
}

Const::Const(const char *n, long v) : ExtVar(n, 0), value(int32_t(v)) {}

GPtr Const::get_value_ptr()
{
    GPtr p;
    // Points into this object, so the result is good only while the constant exists.
    p.set_pm_ptr(&value);
    return p;
}

void Const::format(Obuff *out) { out->store("const %s %s;", spelling(), um_name().c_str()); }
void Const::print() { lprint("\nC %s %s %d", spelling(), name.c_str(), int(value)); }

const char *ExtVars::find_name(uint32_t address) const
{
    for (const auto &v : listD)
        if (v->has_address(address))
            return v->um_name().c_str();
    return nullptr;
}

bool ExtVars::type_and_ptr(const char *n, DType **type, GPtr *where) const
{
    // A null name is looked up as the empty one, and among duplicates the first added wins.
    for (const auto &v : listD)
        if (v->um_name() == (n ? n : "")) {
            if (type)
                *type = &v->type;
            if (where)
                *where = v->get_value_ptr();
            return true;
        }
    if (type)
        *type = &null_dtype;
    if (where)
        where->set_abs(0);
    return false;
}

void ExtVars::format_data_members_list(Obuff *out) const
{
    for (const auto &v : listD)
        v->format(out);
    out->store("0;0");
}

void ExtVars::relocate(Module *module, long delta)
{
    for (const auto &v : listD)
        v->relocate(module, delta);
}

void ExtVars::print() const
{
    for (const auto &v : listD)
        v->print();
}

// ---- objects under construction ----

NewObjects *newobjects = nullptr;

int NewObjects::pop()
{
    if (stackD.empty())
        return 0;
    stackD.pop_back();
    return 1;
}

NewObject::NewObject(uint32_t a, Class *c, Observer *o) : observer(o), address(a), cls(c)
{
    if (newobjects)
        newobjects->push(this);
}

NewObject::~NewObject()
{
    // Pops the top whatever it is, so objects must be destroyed in the reverse order of their
    // making.
    if (newobjects)
        newobjects->pop();
}

namespace {
bool within(uint32_t address, uint32_t base, long from, long to)
{
    // Worked out in 64 bits so that a range near the top of the address space does not wrap:
    // 0xfffffff0 plus 0x20 stays above the base. The upper end is excluded.
    long long a = address, lo = (long long)base + from, hi = (long long)base + to;
    return a >= lo && a < hi;
}
}  // namespace

int NewObject::has_base_object(uint32_t a) const
{
    // Tested first, since the object's own address also lies at the start of a non-empty base part
    // and would give 1 there.
    if (a == address)
        return 2;
    if (!cls)
        return 0;
    // With base_size 8, non_virtual_size 32 and size 40 this covers offsets 0 to 7 and 32 to 39,
    // leaving 8 to 31 to has_aggr_object.
    if (within(a, address, 0, cls->extras().base_size) || within(a, address, cls->extras().non_virtual_size, cls->size))
        return 1;
    return 0;
}

int NewObject::has_aggr_object(uint32_t a) const
{
    return cls && within(a, address, cls->extras().base_size, cls->extras().non_virtual_size) ? 1 : 0;
}
