#include "dataviews.h"

#include "control.h"
#include "engine.h"
#include "mdesc.h"
#include "obuff.h"
#include "observers.h"
#include "progrecords.h"
#include "rtmodel.h"

#include "navbase/fault.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>


DataViews *dataviews = nullptr;

DataView::DataView() : RtRecord(RtKind::DataView)
{
    if (dataviews)
        dataviews->add(this);
}

DataView::~DataView()
{
    if (next != this)
        dll_remove(this);
}

void DataView::set_error(const char *key, ...)
{
    va_list ap;
    va_start(ap, key);
    error = std::make_unique<GString>();
    error->vgsprintf(rt_text(key), ap);
    va_end(ap);
}

int DataView::replace_with(rtm::DType *type, rtm::GPtr place, const char *value, char *reply, size_t room)
{
    if (!type || !expand_loutdef)
        return 0;
    Opbuff out(reply, int(room), 200);
    reply[0] = 0;
    return expand_loutdef->set_new_value(&out, type, place, value, PR_NATURAL, 1);
}

DataViews::~DataViews() { free_all(); }

int DataViews::find(const DataView *v)
{
    for (Dll_item_s *i = dll_first(head()); i != head(); i = dll_next(i))
        if (static_cast<DataView *>(static_cast<Ditem *>(i)) == v)
            return 1;
    return 0;
}

void DataViews::free_all()
{
    while (!empty()) {
        auto *v = static_cast<DataView *>(static_cast<Ditem *>(dll_first(head())));
        dll_remove(v);
        delete v;
    }
}

void DataViews::print()
{
    for (Dll_item_s *i = dll_first(head()); i != head(); i = dll_next(i))
        static_cast<DataView *>(static_cast<Ditem *>(i))->print();
}

namespace {
bool findGlobal(const char *name, rtm::DType *keep, rtm::DType **type, rtm::GPtr *place);
}  // namespace

// Expansions.
namespace {
const char kExpand[] = "expand";

Flags expansionFlags()
{
    return expand_loutdef ? expand_loutdef->flags : Flags();
}
}  // namespace

Expansion::Expansion(int k, void *src, const char *n, const char *p) : kind(k), source(src)
{
    name = n ? n : "";
    path = p && p[0] != '0' ? p : "";
    index_in_path = path.find('[') != std::string::npos;
    flags = expansionFlags();
    flags |= FL_CONTENTS;
    switch (kind) {
    case 2: {
        auto *o = static_cast<Observer *>(source);
        if (o == global_observer) {
            set_error(MM_NotPossibleToExpand, o->residual->name);
            return;
        }
        if (!(observers && observers->valid_observer(o)) && !(zobservers && zobservers->valid_observer(o))) {
            set_error(MM_ObjectDoesNotExist);
            return;
        }
        element_type.known(rtm::T_CLASS, o->residual->class_name(), -1);
        element_type.set_classp(o->residual->cls);
        is_object = 1;
        data.set_rm_ptr(o->object());
        snprintf(label, sizeof label, " @%p", reinterpret_cast<void *>(o->object()));
        return;
    }
    case 1:
    case 4: {
        Mdesc *m = kind == 1 ? static_cast<Mdesc *>(source) : static_cast<AutosList *>(source)->mdesc;
        if (!m || m->abs_address() == 0) {
            set_error(MM_InternalErrorNotOnStack);
            return;
        }
        break;
    }
    case 3:
        static_cast<DataView *>(source)->type_and_ptr(name.c_str(), &item_type, &item);
        break;
    case 5:
        findGlobal(name.c_str(), &found_, &item_type, &item);
        break;
    case 6:
        item.set_rm_ptr(strtoul(name.c_str(), nullptr, 16));
        if (source)
            printf("\nfunction %s", static_cast<Function *>(source)->um_name().c_str());
        break;
    default:
        report_fault(kExpand, 309, "Unexpected expansion type %d", kind);
        data.set_pm_ptr(nullptr);
        set_error(MM_Unexpected);
        return;
    }
    if (set_expanded_type())
        set_expanded_pointer();
}

Expansion::Expansion(const char *n, const rtm::DType &type, rtm::GPtr d)
{
    kind = 0;
    source = nullptr;
    name = n ? n : "";
    element_type = type;
    item_type = &element_type;
    data = d;
    is_object = 1;
    flags = expansionFlags();
}

Expansion::~Expansion() {}

bool Expansion::set_expanded_type()
{
    as_string = 0;
    if (!item_type) {
        set_error(MM_UnableToExpandDataItem);
        return false;
    }
    int c = item_type->ptype();
    if (c == rtm::T_CLASS) {
        element_type = *item_type;
        return true;
    }
    if (path.empty()) {
        rtm::DType *next = item_type->next_type();
        if (!next) {
            set_error(MM_CannotExpandAnyFurther);
            return false;
        }
        int nc = next->ptype();
        if (nc == rtm::T_FUNCTION) {
            set_error(MM_CannotExpandFunctionPointers);
            return false;
        }
        bool behind = c == rtm::T_ARRAY || c == rtm::T_PTR || c == rtm::T_FARPTR;
        if ((nc == rtm::T_CHAR || nc == rtm::T_UCHAR) && behind) {
            if (expand_loutdef && expand_loutdef->flags.has(FL_STRINGS)) {
                element_type = *item_type;
                as_string = 1;
                return true;
            }
            element_type = *next;
            return c == rtm::T_ARRAY ? array_process() : true;
        }
        element_type = *next;
        if (c == rtm::T_ARRAY || index_in_path)
            return array_process();
        return true;
    }
    if (index_in_path) {
        if (rtm::DType *next = item_type->next_type())
            element_type = *next;
        return array_process();
    }
    if (c != rtm::T_PTR && c != rtm::T_FARPTR) {
        set_error(MM_DataItemNotAPointer);
        return false;
    }
    // The class is looked up by name among the program's classes; the
    // traced-type records carry none in this system.
    set_error(MM_FailedToFindClass, path.c_str());
    return false;
}

bool Expansion::array_process()
{
    flags.word &= ~unsigned(FL_CONTENTS);
    if (index_in_path) {
        range_asked = 1;
        return false;
    }
    long es = element_type.size();
    unsigned long count = es > 0 ? (unsigned long)item_type->size() / (unsigned long)es : 0;
    if (count >= 21) {
        range_asked = 1;
        return false;
    }
    if (count == 0) {
        set_error(MM_ArraySize0);
        return false;
    }
    first = 0;
    last = int(count) - 1;
    return true;
}

bool Expansion::set_expanded_pointer()
{
    long offset = 0;
    size_t b = name.rfind('[');
    if (b != std::string::npos)
        offset = strtol(name.c_str() + b + 1, nullptr, 10) * item_type->size();
    int c = item_type->ptype();
    if (c == rtm::T_ARRAY || c == rtm::T_CLASS) {
        data = item;
        data.move(offset);
        return true;
    }
    if (as_string) {
        data = item;
        if (!item.valid()) {
            set_error(MM_InvalidPointer, (void *)item.rm_ptr());
            return false;
        }
        uintptr_t s = 0;
        if (c == rtm::T_PTR)
            s = item.read_pointer();
        else
            report_fault(kExpand, 703, "DOS 16 only");
        if (!(s >= 512))
            set_error(MM_InvalidStringPointer, (void *)s);
        return true;
    }
    if (!item.valid()) {
        set_error(MM_InvalidPointer, (void *)item.rm_ptr());
        return false;
    }
    item.move(offset);
    if (c == rtm::T_FARPTR)
        report_fault(kExpand, 738, "DOS 16 only");
    else
        data.set_rm_ptr(item.read_pointer());
    if (!data.valid()) {
        set_error(MM_InvalidPointer, (void *)data.rm_ptr());
        return false;
    }
    if (element_type.ptype() == rtm::T_CLASS && observers_index) {
        Observer *o = observers_index->lookup(data.rm_ptr(), element_type.classp());
        if (!o)
            o = observers_index->lookup(data.rm_ptr(), nullptr);
        if (o && o->residual->cls != element_type.classp() && o->has_base_object(data.rm_ptr())) {
            element_type.set_classp(o->residual->cls);
            data.set_rm_ptr(o->object());
        }
    }
    return true;
}

void Expansion::array_continue(int f, int l)
{
    error.reset();
    first = f;
    last = l;
    set_expanded_pointer();
}

void Expansion::format(Obuff *out)
{
    out->store("%lx;", id());
    items_format(out);
}

void Expansion::items_format(Obuff *out)
{
    rtm::GPtr copy = data;
    long es = element_type.size();
    if (first != -1)
        copy.move(long(first) * es);
    char address[48];
    snprintf(address, sizeof address, "   @0x%lx", (unsigned long)copy.rm_ptr());
    const char *prefix = "*";
    rtm::DType none;
    rtm::DType *itype = item_type ? item_type : &none;
    if (last != -1) {
        const char *decl = itype->dspec();
        out->store("1;%d;%s;%s %s;%06d;", Loutdef::pcode(itype), decl ? decl : "", name.c_str(), address, 1);
        out->store("@;");
        prefix = "";
    }
    int from = first, to = last;
    if (first == -1 && last == -1)
        from = to = -1;
    for (int i = from; i <= to; i++) {
        if (!out->ok())
            break;
        char index[24] = "";
        if (last != -1)
            snprintf(index, sizeof index, "[%d]", i);
        const char *edecl = element_type.dspec();
        if (index_in_path)
            out->store("1;%d;%s;(*%s)%s %s;", 1, edecl ? edecl : "", name.c_str(), index, address);
        else if (!path.empty())
            out->store("1;%d;<%s *>;%s%s%s %s;", 2, path.c_str(), prefix, name.c_str(), index, address);
        else
            out->store("1;%d;%s;%s%s%s%s;", Loutdef::pcode(&element_type), edecl ? edecl : "", prefix,
                       name.c_str(), index, address);
        if (itype->ptype() == rtm::T_CLASS && element_type.ptype() == rtm::T_CLASS)
            flags |= FL_CLASS_IN_CLASS;
        else
            flags.word &= ~unsigned(FL_CLASS_IN_CLASS);
        if (expand_loutdef)
            expand_loutdef->exact_format_data_item(out, &element_type, copy, flags);
        copy.move(es);
    }
    out->store("0");
}

void Expansion::print()
{
    printf("\nExpansionOf:");
    printf("\n\ttype %x id %p name %s", unsigned(kind), source, name.c_str());
    printf("\nExpansionData:");
    printf("\n\t%p", reinterpret_cast<void *>(data.rm_ptr()));
}

void Expansion::type_and_ptr(const char *n, rtm::DType **type, rtm::GPtr *ptr)
{
    char text[2048];
    snprintf(text, sizeof text, "%s", n ? n : "");
    *ptr = data;
    if (element_type.ptype() == rtm::T_CLASS && item_type && item_type->ptype() != rtm::T_ARRAY && !index_in_path)
        return;   // members are looked up in the class records, which find none
    *type = &element_type;
}

int Expansion::replace_value(const char *n, const char *value, char *reply, size_t room)
{
    rtm::DType *type = nullptr;
    rtm::GPtr place;
    type_and_ptr(n, &type, &place);
    return replace_with(type, place, value, reply, room);
}

// Automatic variables.
AutosList::AutosList(Mdesc *m, Obuff *out) : autos(new Autos)
{
    if (create(m))
        format(out);
}

AutosList::AutosList(Mdesc *m) : autos(new Autos) { create(m); }

int AutosList::create(Mdesc *m)
{
    mdesc = m;
    if (!m || m->abs_address() == 0) {
        set_error(MM_FunctionNotOnStack);
        return 0;
    }
    frame_matches = (control && (*control->options & 0x2)) ? 0 : (m->abs_address() == m->address ? 1 : 0);
    return 1;
}

const char *AutosList::element_name(int i)
{
    Auto *a = i >= 0 ? autos->find(i + 1) : nullptr;
    return a ? a->name : nullptr;
}

void AutosList::format(Obuff *out) { out->store("%lx;", id()); }

void AutosList::update(Obuff *out)
{
    if (!mdesc || mdesc->abs_address() == 0) {
        set_error(MM_FunctionNotOnStack);
        return;
    }
    frame_matches = mdesc->abs_address() == mdesc->address ? 1 : 0;
    delete autos;
    autos = new Autos;
    format(out);
}

void AutosList::print() { printf("\nAutosList: mdesc %p", static_cast<void *>(mdesc)); }

void AutosList::type_and_ptr(const char *n, rtm::DType **type, rtm::GPtr *ptr)
{
    Auto *a = autos->find(n);
    if (!a) {
        *type = nullptr;
        ptr->set_rm_ptr(0);
        return;
    }
    *type = a->type;
    *ptr = frame_matches ? a->get_param_value_ptr(mdesc->bp_ptr, mdesc->sp_ptr)
                         : a->get_value_ptr(mdesc->bp_ptr, mdesc->sp_ptr);
}

int AutosList::replace_value(const char *n, const char *value, char *reply, size_t room)
{
    Auto *a = autos->find(n);
    if (!a) {
        set_error(MM_UnableToFind, n);
        return 0;
    }
    return replace_with(a->type, a->get_value_ptr(mdesc->bp_ptr, mdesc->sp_ptr), value, reply, room);
}

// Global variables: the model's own lists and the program database's
// modules, whose variables are written in the model's terms.
namespace {
rtm::DType fromDatabase(DType &d)
{
    rtm::DType t(d.index());
    if (d.index()) {
        t.known(d.ptype(), d.dspec(), d.size());
        t.set_classp(d.classp());
        t.bits(d.startbit(), d.numberbits());
    }
    return t;
}

rtm::GPtr fromDatabase(GPtr &p)
{
    rtm::GPtr r;
    if (p.kind == 1)
        r.set_pm_ptr(p.pm_ptr());
    else
        r.set_rm_ptr(p.rm_ptr());
    return r;
}

void formatModuleGlobals(Obuff *out, ExtVars *vars)
{
    std::vector<std::unique_ptr<rtm::ExtVar>> kept;
    rtm::ExtVars list;
    for (const auto &v : vars->items()) {
        auto kind = rtm::ExtVar::VarKind(v->kind());
        long value = kind == rtm::ExtVar::Const ? static_cast<Const *>(v.get())->value : 0;
        kept.push_back(std::make_unique<rtm::ExtVar>(v->name.c_str(), kind, v->address(), fromDatabase(v->type), value));
        list.push_back(kept.back().get());
    }
    if (message_loutdef)
        message_loutdef->format_globals(out, &list);
}

// The first external variable of that name, the model's before the modules'.
bool findGlobal(const char *name, rtm::DType *keep, rtm::DType **type, rtm::GPtr *place)
{
    if (rtm::extvars_type_and_ptr(name, type, place))
        return true;
    DType *dt = nullptr;
    GPtr gp;
    if (!module_lookup || !module_lookup->extvars_type_and_ptr(name, &dt, &gp) || !dt)
        return false;
    *keep = fromDatabase(*dt);
    *type = keep;
    *place = fromDatabase(gp);
    return true;
}
}  // namespace

GlobalsList::GlobalsList(Obuff *out) { format(out); }

void GlobalsList::format(Obuff *out)
{
    out->store("%lx;", id());
    items_format(out);
}

void GlobalsList::items_format(Obuff *out)
{
    out->store("1;%d;Globals;*[Global];%06d;", 1, 1);
    out->store("@;");
    for (rtm::ExtVars *vars : rtm::module_extvars())
        if (message_loutdef)
            message_loutdef->format_globals(out, vars);
    if (module_lookup) {
        set_globals_formatter(formatModuleGlobals);
        module_lookup->format_globals(out);
    }
    out->store("0");
}

void GlobalsList::print() { printf("\nGlobalsList - print?"); }

void GlobalsList::type_and_ptr(const char *n, rtm::DType **type, rtm::GPtr *ptr)
{
    if (!findGlobal(n, &found_, type, ptr))
        *type = nullptr;
}

int GlobalsList::replace_value(const char *n, const char *value, char *reply, size_t room)
{
    rtm::DType *type = nullptr;
    rtm::GPtr place;
    type_and_ptr(n, &type, &place);
    return replace_with(type, place, value, reply, room);
}
