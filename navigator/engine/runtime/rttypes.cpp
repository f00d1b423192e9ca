/*
 * Answers questions about the traced program's types, places and observed objects. A DType starts
 * from an index and asks the dbx_type_ functions on demand, keeping the type class, next type,
 * spelling and size so that each is fetched at first use; known(), bits() and enumerator() put
 * facts in beforehand. GPtr reads a value from host memory or through inferior, depending on its
 * kind, and ExtVar hands out such a place for its value. ObserversIndex owns the entries that lead
 * from an address and class to an observer, but not the observers.
 */
#include "rttypes.h"

#include "inferior.h"
#include "observers.h"
#include "progrecords.h"

#include <cstring>

// runtime_reset_for_next_cycle() deletes the index and leaves this null, so test it before use.
rtm::ObserversIndex *observers_index = nullptr;

namespace rtm {

// The copy constructor runs through here too, relying on the in-class initialisers to make next_
// null before it is deleted.
DType &DType::operator=(const DType &other)
{
    // Without this test a self-assignment would free the chain it is about to copy.
    if (this == &other)
        return *this;
    delete next_;
    index_ = other.index_;
    ptype_ = other.ptype_;
    // The copy is deep and recursive, so each descriptor owns its whole chain and can delete it
    // alone.
    next_ = other.next_ ? new DType(*other.next_) : nullptr;
    next_asked_ = other.next_asked_;
    has_spelling_ = other.has_spelling_;
    spelling_ = other.spelling_;
    class_ = other.class_;
    size_ = other.size_;
    startbit_ = other.startbit_;
    numberbits_ = other.numberbits_;
    has_enums_ = other.has_enums_;
    enums_ = other.enums_;
    return *this;
}

DType::~DType() { delete next_; }

int DType::ptype()
{
    if (index_ == 0)
        return T_NONE;
    // T_UNKNOWN marks a class not asked for yet.
    if (ptype_ == T_UNKNOWN)
        ptype_ = dbx_type_ptype(index_);
    return ptype_;
}

// The result belongs to this descriptor; assignment, fill(), known() or destruction ends its life.
DType *DType::next_type()
{
    if (index_ == 0)
        return nullptr;
    if (!next_ && !next_asked_) {
        // Set before the answer is known, so that a type without a next one is not asked again.
        next_asked_ = true;
        int c = ptype();
        if (c == T_PTR3 || c == T_FARPTR || c == T_PTR || c == T_ARRAY || c == T_FUNCTION) {
            unsigned long n = dbx_type_next_type(index_);
            if (n)
                next_ = new DType(n);
        }
    }
    return next_;
}

// The text stays valid until the spelling is changed or the descriptor dies.
const char *DType::dspec()
{
    if (index_ == 0)
        return nullptr;
    if (!has_spelling_) {
        char text[512];
        dbx_type_decl(index_, text, sizeof text);
        spelling_ = text;
        // Only a fetched spelling gets the width: "int" with numberbits_ 3 becomes "int : 3",
        // while a text given to known() is returned as it is.
        if (ptype() == T_BITFIELD)
            spelling_ += " : " + std::to_string(numberbits_);
        has_spelling_ = true;
    }
    return spelling_.c_str();
}

long DType::size()
{
    if (index_ == 0)
        return 0;
    // An attached class decides the size, even over one given to known().
    if (Class *c = classp())
        return c->size;
    // Negative means not asked yet; a size of 0 is a kept answer.
    if (size_ < 0)
        size_ = dbx_type_size(index_);
    return size_;
}

Class *DType::classp()
{
    if (index_ == 0)
        return nullptr;
    return class_;
}

const char *DType::classname()
{
    // Unlike classp(), this answers from an attached class even when the index is 0.
    if (class_)
        return class_->name.c_str();
    return index_ ? dbx_type_classname(index_) : "";
}

const char *DType::enum_name(long value)
{
    if (index_ == 0)
        return nullptr;
    if (ptype() != T_ENUM)
        return "NotAnEnum!";
    // One enumerator() call makes the own table the sole source, so it has to hold every name that
    // is to be found.
    if (!has_enums_)
        return dbx_type_enum_name(index_, unsigned(value));
    auto it = enums_.find(value);
    return it == enums_.end() ? nullptr : it->second.c_str();
}

bool DType::isa_ptr()
{
    int c = ptype();
    // T_VOIDPTR is left out, in line with next_type(), which finds no pointed-to type for it.
    return c == T_PTR3 || c == T_FARPTR || c == T_PTR;
}

namespace {
bool character(DType *t)
{
    if (!t)
        return false;
    int c = t->ptype();
    return c == T_CHAR || c == T_UCHAR;
}
bool wide(DType *t) { return t && t->ptype() == T_WCHAR; }
}  // namespace

bool DType::isa_string_ptr() { return isa_ptr() && character(next_type()); }
bool DType::isa_wstring_ptr() { return isa_ptr() && wide(next_type()); }
bool DType::isa_character_array() { return ptype() == T_ARRAY && character(next_type()); }
bool DType::isa_wchar_array() { return ptype() == T_ARRAY && wide(next_type()); }

// Spelling and next type are dropped, not copied; they are fetched again for the new index when
// next needed.
void DType::fill(const DType &other)
{
    index_ = other.index_;
    ptype_ = other.ptype_;
    class_ = other.class_;
    startbit_ = other.startbit_;
    numberbits_ = other.numberbits_;
    has_spelling_ = false;
    spelling_.clear();
    delete next_;
    next_ = nullptr;
    next_asked_ = false;
}

DType &DType::known(int ptype, const char *decl, long size, DType *next)
{
    // Index 0 means no type and would make the accessors ignore the facts set here.
    if (index_ == 0)
        index_ = 1;
    ptype_ = ptype;
    if (decl) {
        spelling_ = decl;
        has_spelling_ = true;
    }
    size_ = size;
    delete next_;
    // The caller keeps its own descriptor; a null next is final, because next_asked_ is set below.
    next_ = next ? new DType(*next) : nullptr;
    next_asked_ = true;
    return *this;
}

// Call this before the first dspec(), which builds the width into its text once.
DType &DType::bits(int start, int count)
{
    startbit_ = start;
    numberbits_ = count;
    return *this;
}

DType &DType::enumerator(long value, const char *name)
{
    has_enums_ = true;
    enums_[value] = name;
    return *this;
}

namespace {
// A value of host memory, read without assuming its alignment.
template <class T> T hostValue(uintptr_t at)
{
    T v;
    memcpy(&v, reinterpret_cast<const void *>(at), sizeof v);
    return v;
}
}  // namespace

// Remote reads go through the process interface, which answers 0; with
// no process object at all the answer is the same.
uint8_t GPtr::read8() const
{
    if (host())
        return hostValue<uint8_t>(abs_);
    // The argument's type picks the byte form of read_value.
    return inferior ? inferior->read_value(static_cast<unsigned char *>(nullptr)) : 0;
}

uint16_t GPtr::read16() const
{
    if (host())
        return hostValue<uint16_t>(abs_);
    return inferior ? inferior->read_value(static_cast<unsigned short *>(nullptr)) : 0;
}

uint32_t GPtr::read32() const
{
    if (host())
        return hostValue<uint32_t>(abs_);
    return inferior ? uint32_t(inferior->read_word(abs_)) : 0;
}

float GPtr::read_float() const
{
    if (host())
        return hostValue<float>(abs_);
    return inferior ? inferior->read_value(static_cast<float *>(nullptr)) : 0.0f;
}

double GPtr::read_double() const
{
    if (host())
        return hostValue<double>(abs_);
    return inferior ? inferior->read_value(static_cast<double *>(nullptr)) : 0.0;
}

uintptr_t GPtr::read_pointer() const
{
    if (host())
        return hostValue<uintptr_t>(abs_);
    return inferior ? uintptr_t(inferior->read_word(abs_)) : 0;
}

// A constant's place points into this record, so the ExtVar must outlive the pointer returned.
GPtr ExtVar::get_value_ptr() const
{
    GPtr p;
    if (kind == Const)
        p.set_pm_ptr(&value);
    else
        p.set_rm_ptr(address);
    return p;
}

std::vector<ExtVars *> &module_extvars()
{
    static std::vector<ExtVars *> all;
    return all;
}

// On success *type points at the variable's own descriptor, not a copy; on failure both outputs
// are left untouched.
bool extvars_type_and_ptr(const char *name, DType **type, GPtr *place)
{
    for (ExtVars *vars : module_extvars())
        for (ExtVar *v : *vars)
            if (v->name == name) {
                *type = &v->type;
                *place = v->get_value_ptr();
                return true;
            }
    return false;
}

// Duplicates are accepted, and lookups then find the oldest, since a multimap keeps equal keys in
// insertion order. The index owns the entry; the caller keeps the pointer for remove().
ObserversIndex::Entry *ObserversIndex::add(uintptr_t address, Class *cls, Observer *o)
{
    auto *e = new Entry{address, cls, o};
    map_.emplace(address, e);
    return e;
}

void ObserversIndex::remove(Entry *e)
{
    // Entries can share an address, so the one to drop is found by identity. Its address is read
    // first, so e must still be alive.
    auto range = map_.equal_range(e->address);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == e) {
            map_.erase(it);
            delete e;
            return;
        }
}

Observer *ObserversIndex::lookup(uintptr_t address, Class *cls) const
{
    Entry *e = lookup_oi(address, cls);
    return e ? e->observer : nullptr;
}

// The class must match exactly: with only an entry for (0x1000, A), asking for (0x1000, null)
// finds nothing.
ObserversIndex::Entry *ObserversIndex::lookup_oi(uintptr_t address, Class *cls) const
{
    auto range = map_.equal_range(address);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second->cls == cls)
            return it->second;
    return nullptr;
}

ObserversIndex::~ObserversIndex()
{
    for (auto &p : map_)
        delete p.second;
}

}  // namespace rtm
