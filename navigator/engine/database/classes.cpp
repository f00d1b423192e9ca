#include "progrecords.h"

#include "listreply.h"
#include "obuff.h"

#include "navbase/fault.h"

#include <cstring>
#include <deque>
#include <new>
#include <unordered_map>

namespace {

std::string_view class_key(const Class *c) { return c->name; }
bool class_same(const Class *a, const Class *b) { return a->name == b->name; }
std::string_view member_key(const MemberVariable *m) { return m->name; }
bool member_same(const MemberVariable *a, const MemberVariable *b) { return a->name == b->name; }
bool function_same(const Function *a, const Function *b) { return a->name == b->name && a->arguments() == b->arguments(); }
bool function_same_name(const Function *a, const Function *b) { return a->name == b->name; }

const char kGlobalName[] = "[Global]";

unsigned long position_id(const SourcePosition *p) { return p ? p->id() : recordids::kNoDefinition; }

}  // namespace

namespace {
// The ids of the positions that are records of their own, by address (a
// load makes none: its positions are kept in their ids' slots).
std::unordered_map<const SourcePosition *, uint32_t> &own_position_ids()
{
    static auto *ids = new std::unordered_map<const SourcePosition *, uint32_t>;
    return *ids;
}
}  // namespace

SourcePosition::SourcePosition(SourceFile *f, int l) : file_id(f ? uint32_t(f->id) : 0), line_(0), slot_tag_(0)
{
    own_position_ids()[this] = uint32_t(recordids::give(this, RecordKind::SourcePosition));
    set_line(l);
}

SourcePosition::SourcePosition(InSlot slot, SourceFile *f, int l)
    : file_id(f ? uint32_t(f->id) : 0), line_(0), slot_tag_(slot.tag)
{
    set_line(l);
}

SourcePosition *SourcePosition::make(SourceFile *f, int l, unsigned owner)
{
    unsigned long id;
    uint8_t tag;
    if (void *room = recordids::give_slot(RecordKind::SourcePosition, owner, &id, &tag))
        return new (room) SourcePosition(InSlot{tag}, f, l);
    // The id space is used up: a record without an id, as any other.
    static std::deque<SourcePosition> *spare = new std::deque<SourcePosition>;
    return &spare->emplace_back(f, l);
}

namespace {
// The lines past a position's field, by position: a source of more than
// 8 million lines. Never destroyed, as the positions kept in their slots.
std::unordered_map<const SourcePosition *, int> &lines_aside()
{
    static auto *lines = new std::unordered_map<const SourcePosition *, int>;
    return *lines;
}
}  // namespace

void SourcePosition::set_line(int l)
{
    if (l > kLineAside && l < -kLineAside) {
        line_ = l;
        return;
    }
    line_ = kLineAside;
    lines_aside()[this] = l;
}

int SourcePosition::line_aside() const
{
    auto &aside = lines_aside();
    auto it = aside.find(this);
    return it == aside.end() ? 0 : it->second;
}

uint32_t SourcePosition::id() const
{
    if (unsigned long slot = recordids::slot_id(this))
        return uint32_t(slot);
    auto &own = own_position_ids();
    auto it = own.find(this);
    return it == own.end() ? 0 : it->second;
}

SourceFile *SourcePosition::file() const
{
    return file_id ? recordids::find_as<SourceFile>(file_id, RecordKind::SourceFile) : nullptr;
}

SourcePosition::~SourcePosition()
{
    if (line_ == kLineAside)
        lines_aside().erase(this);
    auto &own = own_position_ids();
    auto it = own.find(this);
    if (it != own.end()) {
        recordids::drop(it->second);
        own.erase(it);
    }
}

void SourcePosition::format(Obuff *out) const
{
    if (SourceFile *f = file())
        out->store("%lx;%d;", f->id, line());
}

unsigned Class::ninstances = 0;
const ClassExtras &ClassExtras::none()
{
    static const ClassExtras *none = new ClassExtras;
    return *none;
}
unsigned BaseClass::ninstances = 0;
unsigned VirtualBaseClass::ninstances = 0;
unsigned MemberVariable::ninstances = 0;

MemberVariable::MemberVariable(const char *n, long off, int prot)
    : id(recordids::give(this, RecordKind::MemberVariable)), offset(off), protection(prot)
{
    name = n ? n : "";
    ninstances++;
}

DType &MemberVariable::type() const
{
    if (!type_)
        type_ = std::make_unique<DType>();
    return *type_;
}
MemberVariable::~MemberVariable() { recordids::drop(id); }

Class::Class(const char *n, long sz)
    : id(recordids::give(this, RecordKind::Class)), name(n ? n : ""), size(sz),
      member_functions(256, function_key, name == kGlobalName ? function_same_name : function_same, nullptr,
                       function_named),
      members(128, member_key, member_same)
{
    if (name == "Vizo")
        flags |= CL_VIZO;
    ninstances++;
}

Class::Class(const char *n, long sz, unsigned long type_index) : Class(n, sz)
{
    if (type_index) {
        type = std::make_unique<DType>(type_index);
        type->set_ptype(TC_CLASS);
        type->set_classp(this);
    }
}

BaseClass *Class::add_virtualbaseclass(const char *n)
{
    BaseClass b;
    b.name = n ? n : "";
    b.is_virtual = 1;
    b.cls = classes ? classes->find(b.name) : nullptr;
    if (!b.cls)
        report_fault("class", __LINE__, "c == 0");
    auto &virtual_bases = extras_to_set().virtual_bases;
    virtual_bases.push_back(std::make_unique<VirtualBaseClass>());
    VirtualBaseClass::ninstances++;
    virtual_bases.back()->cls = b.cls;
    b.vbase = virtual_bases.back().get();
    add_baseclass(b);
    return &bases.back();
}

BaseClass *Class::find_immediate_baseclass(const std::string &n)
{
    for (BaseClass &b : bases)
        if (b.cls && b.cls->name == n)
            return &b;
    return nullptr;
}

VirtualBaseClass *Class::find_virtual_baseclass(const std::string &n)
{
    for (auto &v : extras().virtual_bases)
        if (v->cls && v->cls->name == n)
            return v.get();
    return nullptr;
}

Function *Class::first_constructor() const
{
    Function *found = nullptr;
    member_functions.walk([&](Function *f) {
        if (!found && (f->flags & FN_CONSTRUCTOR))
            found = f;
    });
    return found;
}

int Class::active_constructor()
{
    if (!(flags & (CL_NO_CONSTRUCTOR | CL_HAS_CONSTRUCTOR)))
        flags |= first_constructor() ? CL_HAS_CONSTRUCTOR : CL_NO_CONSTRUCTOR;
    return (flags & CL_HAS_CONSTRUCTOR) ? 1 : 0;
}

Function *Class::destructor()
{
    // Looked for each time, not kept: only the dump asks, once a class.
    Function *found = nullptr;
    member_functions.walk([&](Function *f) {
        if (!found && (f->flags & FN_DESTRUCTOR))
            found = f;
    });
    return found;
}

Class *Class::common_baseclass(Class *other)
{
    if (classes)
        classes->set_derivation_levels();
    Class *a = this, *b = other;
    auto up = [](Class *c) -> Class * { return c && !c->bases.empty() ? c->bases.front().cls : nullptr; };
    while (a && b && a != b) {
        int la = a->derivation_level, lb = b->derivation_level;
        if (la >= lb)
            a = up(a);
        if (lb >= la)
            b = up(b);
    }
    return a && a == b ? a : nullptr;
}

void Class::inc_objects()
{
    unsigned *counters = extras_to_set().counters;
    counters[0]++;
    counters[1]++;
    if (counters[1] > counters[2])
        counters[2] = counters[1];
}

void Class::dec_objects()
{
    if (extras().counters[1])
        extras_to_set().counters[1]--;
}

void Class::set_containment_level() { report_fault("class", __LINE__, "containment level called"); }

Class::~Class()
{
    members.walk([](MemberVariable *m) { delete m; });
    recordids::drop(id);
}

bool Class::add_member_variable(MemberVariable *m)
{
    return members.insert(m);
}

bool Class::add_member_function(Function *f) { return member_functions.insert(f); }

MemberVariable *Class::find_member_variable(const std::string &n) const
{
    if (MemberVariable *m = members.seek(n))
        return m;
    for (const BaseClass &b : bases)
        if (b.cls)
            if (MemberVariable *m = b.cls->find_member_variable(n))
                return m;
    return nullptr;
}

Function *Class::find_member_function(const std::string &n) const
{
    // The parse asks this for nearly every call it reads, through each base
    // in turn: the key is written into one buffer that only grows, not made
    // and freed at each class. The seek is over before a base is asked, so
    // the bases' keys may take the buffer after it.
    static std::string key;
    key.assign(name).append("::", 2).append(n);
    if (Function *f = member_functions.seek(key))
        return f;
    for (const BaseClass &b : bases)
        if (b.cls)
            if (Function *f = b.cls->find_member_function(n))
                return f;
    return nullptr;
}

BaseClass *Class::find_baseclass(const std::string &n, long offset, long *out)
{
    for (BaseClass &b : bases) {
        if (!b.cls)
            continue;
        if (b.is_virtual && !b.vbase) {
            report_fault("class", __LINE__, "class %s vbc == 0", name.c_str());
            continue;
        }
        if (b.cls->name == n) {
            if (out)
                *out = offset + (b.vbase ? b.vbase->offset : b.offset);
            return &b;
        }
        if (BaseClass *found = b.cls->find_baseclass(n, offset, out))
            return found;
    }
    return nullptr;
}

void Class::set_derivation_level()
{
    if (derivation_level > 0 || (derivation_level == 0 && bases.empty()))
        return;
    derivation_level = 0;
    for (const BaseClass &b : bases) {
        if (!b.cls) {
            report_fault("class", __LINE__, "bc class 0 %s %s", name.c_str(), b.name.empty() ? "NoName" : b.name.c_str());
            continue;
        }
        if (b.cls->derivation_level == -1)
            b.cls->set_derivation_level();
        if (b.cls->derivation_level + 1 > derivation_level)
            derivation_level = b.cls->derivation_level + 1;
    }
}

SourcePosition *Class::format(Obuff *out) const
{
    out->store("%lx;%s;%lx;%d;%lx;%d;", id, name.c_str(), cluster ? cluster->id : 0UL, included() ? 1 : 0,
               position_id(definition), anonymous);
    return definition;
}

int Class::print_hierarchy(Obuff *out) const
{
    out->store("[%x;%s;%lx;%d;%d;%d;%lx;%d;", unsigned(id), name.c_str(), cluster ? cluster->id : 0UL,
               included() ? 1 : 0, derivation_level, 0, position_id(definition), anonymous);
    for (const BaseClass &b : bases)
        if (b.cls)
            out->store("%x;%u;", unsigned(b.cls->id), b.protection);
    out->store("]");
    return derivation_level;
}

void Class::format_data_members_RE_list(Obuff *out, const char *pattern) const
{
    std::unique_ptr<MRegExp> re(pattern ? new MRegExp(pattern) : nullptr);
    members.walk([&](MemberVariable *m) {
        if (re && !re->match(m->name.c_str()))
            return;
        // The type spelling of members read from source is empty.
        out->store("%lx;%s %s;%d;%lx;", m->id, "", m->name.c_str(), m->protection, position_id(m->position));
    });
    out->store("0");
}

void Class::format_data_members_list(Obuff *out) const { format_data_members_RE_list(out, nullptr); }

void Class::format_member_functions_RE_list(Obuff *out, const char *pattern) const
{
    MRegExp re(pattern ? pattern : "*");
    member_functions.walk([&](Function *f) {
        if (re.match(f->name.str().c_str()))
            f->format(out);
    });
    out->store("0");
}

namespace {
void collect_members(const Class *c, int level, int inherited, BucketTable<Function> *seen, std::vector<Function *> *out)
{
    c->member_functions.walk([&](Function *f) {
        if (level > 0 && (f->flags & (FN_CONSTRUCTOR | FN_DESTRUCTOR)))
            return;
        if (seen->insert(f))
            out->push_back(f);
    });
    if (inherited)
        for (const BaseClass &b : c->bases)
            if (b.cls)
                collect_members(b.cls, level + 1, inherited, seen, out);
}
}  // namespace

void Class::format_member_functions_list(Obuff *out, int inherited) const
{
    BucketTable<Function> seen(256, function_key, function_same, nullptr, function_named);
    std::vector<Function *> list;
    collect_members(this, 0, inherited, &seen, &list);
    for (Function *f : list)
        f->format(out);
    out->store("0");
}

// ---- the class table ----

Classes::Classes(unsigned buckets) : tableD(buckets, class_key, class_same), ownsD(true)
{
    global_class = new Class(kGlobalName, 0);
    global_class->flags |= CL_GLOBAL;
    global_class->derivation_level = 0;
    global_class->extras_to_set().containment_level = 0;
    tableD.insert(global_class);
}

Classes::Classes(int buckets, bool) : tableD(unsigned(buckets), class_key, class_same), ownsD(false) {}

Classes::~Classes()
{
    if (ownsD)
        tableD.walk([](Class *c) { delete c; });
}

Class *Classes::add(const char *n)
{
    if (Class *c = find(n ? n : ""))
        return c;
    Class *c = new Class(n, 0);
    tableD.insert(c);
    return c;
}

bool Classes::visible(const Class *c) const
{
    if (c->flags & CL_PLACEHOLDER)
        return false;
    if ((c->flags & CL_STRUCT) && !(flags & 1))
        return false;
    return !c->name.empty();
}

void Classes::format_excluded(Obuff *target, int mode) const
{
    BatchedOut batch(target);
    Obuff *out = batch.out();
    walk([&](Class *c) {
        batch.maybe_flush();
        if (!visible(c))
            return;
        bool take = mode == 1 || (mode == 2 && !c->included() && !patterns.match(c->name.c_str())) ||
                    (mode == 3 && patterns.match(c->name.c_str()));
        if (take)
            c->format(out);
    });
    out->store("0");
}

void Classes::list_RE_matches(Obuff *target, const char *pattern) const
{
    BatchedOut batch(target);
    Obuff *out = batch.out();
    MRegExp re(pattern ? pattern : "*");
    walk([&](Class *c) {
        batch.maybe_flush();
        if (re.match(c->name.c_str()) || matches_in_namespace(re, pattern, class_namespace(c), c->name))
            c->format(out);
    });
    out->store("0");
}

void Classes::set_derivation_levels()
{
    if (!lazy_reading && (flags & 2))
        return;
    walk([&](Class *c) {
        if (!(c->flags & CL_GLOBAL))
            c->set_derivation_level();
    });
    flags |= 2;
}

void Classes::print_hierarchy(Obuff *target)
{
    set_derivation_levels();
    BatchedOut batch(target);
    Obuff *out = batch.out();
    // The visibility switch is the engine table's, also for a temporary one.
    walk([&](Class *c) {
        batch.maybe_flush();
        if (visible(c))
            c->print_hierarchy(out);
    });
}

namespace {
void collect_backward(Classes *set, Class *c)
{
    for (const BaseClass &b : c->bases)
        if (b.cls && set->insert(b.cls))
            collect_backward(set, b.cls);
}

void collect(const Classes &all, Classes *set, Class *c)
{
    if (!set->insert(c))
        return;
    all.walk([&](Class *d) {
        if (d->derivation_level <= c->derivation_level)
            return;
        for (const BaseClass &b : d->bases)
            if (b.name == c->name) {
                collect(all, set, d);
                break;
            }
    });
    collect_backward(set, c);
}
}  // namespace

void Classes::print_limited_hierarchy(const char *n, Obuff *out)
{
    Class *c = find(n ? n : "");
    if (!c)
        return;
    Classes set(256, false);
    set.flags = flags & 1;
    collect(*this, &set, c);
    set.print_hierarchy(out);
}

void Classes::exclude_regexp(const char *pattern)
{
    exclude_matching(&patterns, pattern, CL_IGNORE, [&](auto visit) { walk(visit); },
                     [](Class *c) { return c->name.c_str(); });
}

void Classes::include_regexp(const char *pattern)
{
    include_matching(&patterns, pattern, CL_IGNORE, "classes", [&](auto visit) { walk(visit); },
                     [](Class *c) { return c->name.c_str(); });
}

void Classes::limit(const std::vector<std::string> &ids, int exclude)
{
    limit_ids<Class>(ids, RecordKind::Class, "classes", CL_IGNORE, exclude);
}

void Classes::ids_to_names(const std::vector<std::string> &ids, std::vector<std::string> *names) const
{
    for_each_id<Class>(ids, RecordKind::Class, "classes", [&](Class *c) { names->push_back(c->name); });
}

int Classes::break_regexps(const std::vector<std::string> &ids)
{
    std::vector<std::string> names;
    ids_to_names(ids, &names);
    MRegExps removed;
    return patterns.get_broken_REs_to_remove(names, &removed);
}

bool Classes::filtered() const
{
    if (!patterns.empty())
        return true;
    bool any = false;
    walk([&](Class *c) { any = any || !c->included(); });
    return any;
}

void Classes::clean()
{
    std::vector<Class *> gone;
    walk([&](Class *c) {
        if (c->flags & CL_PLACEHOLDER)
            gone.push_back(c);
        else
            c->flags &= ~CL_IGNORE;
    });
    for (Class *c : gone) {
        tableD.remove(c);
        delete c;
    }
    patterns.clear();
}

void Classes::de_ignore()
{
    walk([](Class *c) { c->flags &= ~CL_IGNORE; });
}

void Classes::set_containment_levels(int)
{
    // The class stack of the walk, as the per-class step would use it.
    std::vector<Class *> stack;
    stack.reserve(100);
    walk([&](Class *c) {
        if (!(c->flags & CL_GLOBAL))
            c->set_containment_level();
    });
}

char *Classes::print_containment(char *buffer, int)
{
    char *end = buffer;
    walk([&](Class *c) {
        if (visible(c))
            c->print_containment(nullptr);
    });
    if (!buffer_is_ok(buffer, end))
        report_fault("classes", __LINE__, "Class List Exceeded Max Size");
    *buffer = 0;
    return buffer;
}

void Classes::reinitialise()
{
    walk([](Class *c) {
        if (c->has_extras())
            memset(c->extras_to_set().counters, 0, sizeof c->extras().counters);
    });
}

namespace {
const FdbSection kClassesSection{"#ClassesStart1", "#ClassesStart", "#ClassesREsEnd", "#ClassesEnd"};
}

void Classes::store(FILE *file) const
{
    store_fdb_section(file, kClassesSection, patterns, [&](auto put) {
        walk([&](Class *c) {
            if (!c->included() && !patterns.match(c->name.c_str()))
                put(c->name);
        });
    });
}

void Classes::retrieve(FILE *file)
{
    retrieve_fdb_section(
        file, kClassesSection, [&](const std::string &p) { exclude_regexp(p.c_str()); },
        [&](const std::string &n) {
            if (Class *c = find(n)) {
                c->flags |= CL_IGNORE;
            } else {
                Class *p = new Class(n.c_str(), 0);
                p->flags |= CL_PLACEHOLDER;
                tableD.insert(p);
            }
        });
}

void retrieve_fdb_section(FILE *file, const FdbSection &s, const std::function<void(const std::string &)> &pattern,
                          const std::function<void(const std::string &)> &name)
{
    std::string line;
    bool with_patterns = false;
    for (;;) {
        if (!read_fdb_line(file, &line))
            return;
        if (line == s.start) {
            with_patterns = true;
            break;
        }
        if (line == s.old_start)
            break;
    }
    if (with_patterns)
        for (;;) {
            if (!read_fdb_line(file, &line))
                return;
            if (line == s.patterns_end)
                break;
            pattern(line);
        }
    while (read_fdb_line(file, &line) && line != s.end)
        name(line);
}

bool read_fdb_line(FILE *file, std::string *line)
{
    line->clear();
    int c;
    bool any = false;
    while ((c = fgetc(file)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        line->push_back(char(c));
    }
    if (!line->empty() && line->back() == '\r')
        line->pop_back();
    return any;
}

std::vector<std::string> split_items(const char *text, char separator)
{
    std::vector<std::string> out;
    std::string cur;
    for (const char *p = text ? text : ""; *p; p++) {
        if (*p == separator) {
            if (!cur.empty())
                out.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(*p);
        }
    }
    if (!cur.empty())
        out.push_back(cur);
    return out;
}
