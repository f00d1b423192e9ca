#include "valuesets.h"

#include "filters.h"
#include "mdesc.h"
#include "observers.h"

#include "gptr.h"
#include "progrecords.h"
#include "types.h"

#include "navbase/fault.h"

#include <cstring>

namespace {
const char kSource[] = "qset";

template <class T> uintptr_t word(T *p) { return reinterpret_cast<uintptr_t>(p); }
template <class T> T *ptr(uintptr_t w) { return reinterpret_cast<T *>(w); }
uintptr_t word(int n) { return uintptr_t(uint32_t(n)); }

Observer *object_of(uintptr_t w) { return ptr<Observer>(w); }
}  // namespace

const char *creation_type_word(int type)
{
    static const char *const words[] = {"HEAP", "AUTO", "STATIC", "AGGR", "TEMP"};
    return type >= 1 && type <= 5 ? words[type - 1] : nullptr;
}

QSet::QSet() = default;

// ---- buffers ----

void QSet::start_new_set(QSet_type kind)
{
    QSet1 &spare = buffers_[1 - current_];
    spare.elements.clear();
    spare.count = 0;
    spare.kind = kind;
}

void QSet::add(uintptr_t element)
{
    QSet1 &spare = buffers_[1 - current_];
    spare.elements.push_back(element);
    spare.count++;
}

void QSet::end_new_set()
{
    cur().elements.clear();
    cur().count = 0;
    current_ = 1 - current_;
}

void QSet::start_replace_set(QSet_type kind)
{
    replace_count_ = 0;
    replace_kind_ = kind;
}

void QSet::replace(uintptr_t element)
{
    // Element i is read before position i is written, so this never runs
    // ahead of the elements still to be read.
    cur().elements[size_t(replace_count_++)] = element;
}

void QSet::end_replace_set()
{
    cur().count = replace_count_;
    cur().elements.resize(size_t(replace_count_));
    cur().kind = replace_kind_;
}

bool QSet::check_type(const char *source, int line, QSet_type kind)
{
    if (this->kind() == kind)
        return true;
    report_fault(source, line, "Unexpected type of %d", int(this->kind()));
    return false;
}

// ---- origins ----

void QSet::one(QSet_type kind, uintptr_t element)
{
    texts_.clear();
    buffers_[1 - current_].elements.clear();
    buffers_[1 - current_].count = 0;
    cur().elements.assign(1, element);
    cur().count = 1;
    cur().kind = kind;
}

uintptr_t QSet::keep(std::string text)
{
    texts_.push_back(std::move(text));
    return word(texts_.back().c_str());
}

void QSet::source() { one(QS_OBJECT, word(call_ ? call_->source : nullptr)); }
void QSet::target() { one(QS_OBJECT, word(call_ ? call_->target : nullptr)); }
void QSet::message() { one(QS_CALL, word(call_)); }
void QSet::filter(Filter *f) { one(QS_FILTER, word(f)); }
void QSet::atomic(int number) { one(QS_INTEGER, word(number)); }
void QSet::atomic(const char *text) { one(QS_STRING, word(text)); }
void QSet::atomic(const char *text, int) { one(QS_QSTRING, word(text)); }

// ---- qualifiers ----

// Each element of a set of `need` becomes an integer.
template <class F> static int integers(QSet *set, QSet_type need, const char *source, int line, F value)
{
    if (!set->check_type(source, line, need))
        return 0;
    set->start_replace_set(QS_INTEGER);
    for (int i = 0; i < set->size(); i++)
        set->replace(word(value(set->element(i))));
    set->end_replace_set();
    return 1;
}


// A call without an object (a global call) gives a null element; the
// qualifiers that need an object treat it as one that has nothing.

int QSet::matched()
{
    return integers(this, QS_FILTER, kSource, __LINE__,
                    [](uintptr_t e) { return ptr<Filter>(e) ? ptr<Filter>(e)->matches : 0; });
}

int QSet::parent()
{
    if (!check_type(kSource, __LINE__, QS_OBJECT))
        return 0;
    start_replace_set(QS_OBJECT);
    for (int i = 0; i < size(); i++) {
        Observer *o = object_of(element(i));
        if (!o || !o->creation_parent)
            return 0;
        replace(word(o->creation_parent));
    }
    end_replace_set();
    return 1;
}

int QSet::ancestor()
{
    if (!check_type(kSource, __LINE__, QS_OBJECT))
        return 0;
    start_new_set(QS_OBJECT);
    for (int i = 0; i < size(); i++) {
        Observer *o = object_of(element(i));
        for (Observer *p = o ? o->creation_parent : nullptr; p; p = p->creation_parent)
            add(word(p));
    }
    end_new_set();
    return 1;
}

int QSet::classp()
{
    QSet_type k = kind();
    if (k != QS_OBJECT && k != QS_CALL) {
        report_fault(kSource, __LINE__, "QSet type %d", int(k));
        return 0;
    }
    start_replace_set(QS_CLASS);
    for (int i = 0; i < size(); i++) {
        Class *c = nullptr;
        if (k == QS_OBJECT) {
            Observer *o = object_of(element(i));
            c = o ? o->residual->cls : nullptr;
        } else {
            Mdesc *m = ptr<Mdesc>(element(i));
            c = m && m->function ? m->function->cls : nullptr;
        }
        if (!c)
            return 0;
        replace(word(c));
    }
    end_replace_set();
    return 1;
}

int QSet::previous()
{
    if (!check_type(kSource, __LINE__, QS_CALL))
        return 0;
    int depth = messages ? messages->depth() : 0;
    start_replace_set(QS_CALL);
    for (int i = 0; i < size(); i++) {
        int p = messages ? messages->position(ptr<Mdesc>(element(i))) : -1;
        // The thread's base and the first call above it have no caller to
        // give; a call that is not on the stack has none either.
        if (p < 0 || depth - p < 3)
            return 0;
        replace(word(messages->value(p + 1)));
    }
    end_replace_set();
    return 1;
}

int QSet::unserved(int line, QSet_type kind)
{
    report_fault(kSource, line, "QSet type %d", int(this->kind()));
    // Nothing of that kind to give: an empty set, so no comparison holds.
    start_replace_set(kind);
    end_replace_set();
    return 1;
}

int QSet::id()
{
    QSet_type k = kind();
    if (k != QS_OBJECT && k != QS_CLASS && k != QS_CALL)
        return unserved(__LINE__, QS_ID);
    start_replace_set(QS_ID);
    for (int i = 0; i < size(); i++) {
        uintptr_t e = element(i);
        if (k == QS_OBJECT)
            e = object_of(e) ? object_of(e)->object() : 0;
        replace(e);
    }
    end_replace_set();
    return 1;
}

int QSet::instance()
{
    return integers(this, QS_OBJECT, kSource, __LINE__,
                    [](uintptr_t e) { return object_of(e) ? object_of(e)->residual->instance : 0; });
}

int QSet::creation_level()
{
    return integers(this, QS_OBJECT, kSource, __LINE__,
                    [](uintptr_t e) { return object_of(e) ? object_of(e)->residual->creation_level : 0; });
}

namespace {
// Deeper bases before the base that leads to them; virtual bases after the
// others. A class reached along two paths is listed twice.
void add_bases(QSet *set, Class *c, bool transitive, int depth)
{
    // Base lists come from the program database; a class that named itself
    // among its bases must not loop the walk.
    if (!c || depth > 64)
        return;
    for (const BaseClass &b : c->bases) {
        if (b.is_virtual || !b.cls)
            continue;
        if (transitive)
            add_bases(set, b.cls, true, depth + 1);
        set->add(reinterpret_cast<uintptr_t>(b.cls));
    }
    for (const auto &v : c->extras().virtual_bases) {
        if (!v || !v->cls)
            continue;
        if (transitive)
            add_bases(set, v->cls, true, depth + 1);
        set->add(reinterpret_cast<uintptr_t>(v->cls));
    }
}
}  // namespace

int QSet::bases(bool transitive)
{
    if (!check_type(kSource, __LINE__, QS_CLASS))
        return 0;
    start_new_set(QS_CLASS);
    for (int i = 0; i < size(); i++)
        add_bases(this, ptr<Class>(element(i)), transitive, 0);
    end_new_set();
    return 1;
}

int QSet::baseclass() { return bases(true); }
int QSet::ibaseclass() { return bases(false); }

int QSet::type()
{
    if (!check_type(kSource, __LINE__, QS_CALL))
        return 0;
    start_replace_set(QS_STRING);
    for (int i = 0; i < size(); i++) {
        Mdesc *m = ptr<Mdesc>(element(i));
        uint32_t flags = m && m->function ? m->function->flags : 0;
        const char *t = (flags & FN_CONSTRUCTOR) ? "CTOR" : (flags & FN_DESTRUCTOR) ? "DTOR" : "ORD";
        replace(word(t));
    }
    end_replace_set();
    return 1;
}

int QSet::name()
{
    QSet_type k = kind();
    if (k != QS_OBJECT && k != QS_CLASS && k != QS_FILTER && k != QS_CALL)
        return unserved(__LINE__, QS_STRING);
    start_replace_set(k == QS_CALL ? QS_QSTRING : QS_STRING);
    for (int i = 0; i < size(); i++) {
        uintptr_t e = element(i);
        const char *n = "";
        switch (k) {
        case QS_OBJECT:
            n = object_of(e) ? object_of(e)->residual->name : "";
            break;
        case QS_CLASS:
            n = ptr<Class>(e) ? ptr<Class>(e)->name.c_str() : "";
            break;
        case QS_FILTER:
            n = ptr<Filter>(e) ? ptr<Filter>(e)->name() : "";
            break;
        default: {
            Mdesc *m = ptr<Mdesc>(e);
            n = m && m->function ? m->function->um_name().c_str() : "";
            break;
        }
        }
        replace(word(n));
    }
    end_replace_set();
    return 1;
}

int QSet::wmessage()
{
    if (!check_type(kSource, __LINE__, QS_OBJECT))
        return 0;
    start_replace_set(QS_INTEGER);
    end_replace_set();
    return 1;
}

int QSet::memory()
{
    if (!check_type(kSource, __LINE__, QS_OBJECT))
        return 0;
    start_replace_set(QS_STRING);
    for (int i = 0; i < size(); i++) {
        Observer *o = object_of(element(i));
        if (const char *w = o ? creation_type_word(o->residual->creation_type) : nullptr)
            replace(word(w));
    }
    end_replace_set();
    return 1;
}

namespace {
// The member of that name in the class or its bases, and its offset from
// the start of an object of the class: an inherited member lies at its
// offset within the base plus the base's position in the object. A base
// at no known position (virtual, or a layout the parse did not learn)
// adds nothing.
MemberVariable *member_at(const Class *c, const std::string &name, long *offset, int depth = 0)
{
    if (!c || depth > 64)
        return nullptr;
    if (MemberVariable *m = c->members.seek(name)) {
        *offset = m->offset;
        return m;
    }
    for (const BaseClass &b : c->bases) {
        long within = 0;
        if (MemberVariable *m = member_at(b.cls, name, &within, depth + 1)) {
            *offset = within + (!b.is_virtual && b.offset > 0 ? b.offset : 0);
            return m;
        }
    }
    return nullptr;
}
}  // namespace

int QSet::member(const char *member_name)
{
    if (!check_type(kSource, __LINE__, QS_OBJECT))
        return 0;
    if (!member_name || size() == 0)
        return 0;
    report_fault(kSource, __LINE__, "name %s", member_name);
    Observer *first = object_of(element(0));
    Class *c = first ? first->residual->cls : nullptr;
    if (!c)
        return 0;
    report_fault(kSource, __LINE__, "class %s", c->name.c_str());
    MemberVariable *mv = c->find_member_variable(member_name);
    if (!mv)
        return 0;
    DType *dtype = &mv->type();
    report_fault(kSource, __LINE__, "dtype == %p", static_cast<void *>(dtype));
    bool is_text = dtype->isa_string_ptr() || dtype->isa_character_array();
    report_fault(kSource, __LINE__, is_text ? "string replace_set" : "integer replace_set");
    start_replace_set(is_text ? QS_STRING : QS_INTEGER);
    for (int i = 0; i < size(); i++) {
        Observer *o = object_of(element(i));
        // The member is found again in each object's own class.
        long offset = 0;
        MemberVariable *m = o ? member_at(o->residual->cls, member_name, &offset) : nullptr;
        if (!m)
            return 0;
        report_fault(kSource, __LINE__, "obs %p", static_cast<void *>(o));
        report_fault(kSource, __LINE__, "obs->object %p", reinterpret_cast<void *>(o->object()));
        GPtr at;
        at.set_rm_ptr(uint32_t(o->object() + uintptr_t(offset)));
        report_fault(kSource, __LINE__, "gptr rm ptr %p", reinterpret_cast<void *>(uintptr_t(at.rm_ptr())));
        if (is_text) {
            std::string value;
            if (m->type().isa_character_array()) {
                value = at.sexpand();
            } else {
                GPtr text;
                void *dummy = nullptr;
                text.set_rm_ptr(uint32_t(reinterpret_cast<uintptr_t>(at.pexpand(&dummy))));
                value = text.sexpand();
            }
            report_fault(kSource, __LINE__, "string value %s", value.c_str());
            replace(keep(std::move(value)));
            continue;
        }
        long size = m->type().size();
        report_fault(kSource, __LINE__, "dtype size %ld", size);
        report_fault(kSource, __LINE__, "gptr type %u", unsigned(at.kind));
        long value = 0;
        if (size == 1) {
            char v = 0;
            value = at.pexpand(&v);
        } else if (size == 2) {
            short v = 0;
            value = at.pexpand(&v);
        } else if (size == 4) {
            long v = 0;
            value = at.pexpand(&v);
        } else {
            report_fault(kSource, __LINE__, "size == %ld", size);
        }
        report_fault(kSource, __LINE__, "integer value %lx", value);
        replace(word(int(value)));
    }
    end_replace_set();
    return 1;
}

// ---- comparisons ----

int QSet::compatible(const QSet &other) const
{
    QSet_type a = kind(), b = other.kind();
    if (a == b)
        return 1;
    return (a == QS_STRING && b == QS_QSTRING) || (a == QS_QSTRING && b == QS_STRING) ? 1 : 0;
}

namespace {
bool is_text_kind(QSet_type k) { return k == QS_STRING || k == QS_QSTRING; }

// The member part of a qualified text ("C::m" gives "m"); a text without
// ":" is compared whole.
const char *member_part(const char *q)
{
    const char *colon = strchr(q, ':');
    if (!colon) {
        report_fault(kSource, __LINE__, "%s is a qstring", q);
        return q;
    }
    // "C:" ends at its one colon: the part after it is empty.
    return colon[1] ? colon + 2 : colon + 1;
}
}  // namespace

int QSet::includes1of(const QSet &other) const
{
    QSet_type mine = kind(), theirs = other.kind();
    bool texts = is_text_kind(mine) || is_text_kind(theirs);
    // A text is never compared with a word of another kind: it would be
    // read as a pointer.
    if (texts && !(is_text_kind(mine) && is_text_kind(theirs)))
        return 0;
    for (int i = 0; i < size(); i++) {
        for (int j = 0; j < other.size(); j++) {
            if (!texts) {
                if (element(i) == other.element(j))
                    return 1;
                continue;
            }
            const char *a = text(i), *b = other.text(j);
            if (!a || !b)
                continue;
            if (theirs == QS_STRING && mine == QS_QSTRING)
                a = member_part(a);
            else if (theirs == QS_QSTRING && mine == QS_STRING)
                b = member_part(b);
            if (strcmp(a, b) == 0)
                return 1;
        }
    }
    return 0;
}

int QSet::greaterth1of(const QSet &other) const
{
    for (int i = 0; i < size(); i++)
        for (int j = 0; j < other.size(); j++)
            if (integer(i) > other.integer(j))
                return 1;
    return 0;
}

int QSet::lessth1of(const QSet &other) const
{
    for (int i = 0; i < size(); i++)
        for (int j = 0; j < other.size(); j++)
            if (integer(i) < other.integer(j))
                return 1;
    return 0;
}
