#include "progrecords.h"

#include "listreply.h"
#include "obuff.h"

#include "navbase/fault.h"
#include "navbase/pathlist.h"

#include <algorithm>
#include <cstring>

int source_path_priority = 0;
int lazy_reading = 1;

bool source_name_ok(const char *n, const char *unit)
{
    if (n && strchr(n, ';')) {
        report_fault(unit, __LINE__, "source path %s holds ';': skipped", n);
        return false;
    }
    return true;
}

// ---- line tables ----

void Lines::add(uint16_t seg, uint16_t line, uint32_t offset, const char *variable)
{
    SegLines *s = segment(seg);
    if (!s) {
        if (!segsD)
            segsD = std::make_unique<std::vector<SegLines>>();
        segsD->push_back(SegLines{seg, {}});
        s = &segsD->back();
    }
    auto at = std::upper_bound(s->lines.begin(), s->lines.end(), offset,
                               [](uint32_t o, const Line &l) { return o < l.offset; });
    s->lines.insert(at, Line{line, offset, variable ? variable : ""});
}

int Lines::find(int line, unsigned short *seg, Line **entry)
{
    if (!segsD)
        return 0;
    for (SegLines &s : *segsD)
        for (Line &l : s.lines)
            if (l.line == line) {
                if (seg)
                    *seg = s.segment;
                if (entry)
                    *entry = &l;
                return 1;
            }
    return 0;
}

SegLines *Lines::segment(unsigned short seg)
{
    if (!segsD)
        return nullptr;
    for (SegLines &s : *segsD)
        if (s.segment == seg)
            return &s;
    return nullptr;
}

Line *Lines::lookup(unsigned short seg, uint32_t offset)
{
    SegLines *s = segment(seg);
    if (!s)
        return nullptr;
    Line *found = nullptr;
    for (Line &l : s->lines)
        if (l.offset <= offset)
            found = &l;
    return found;
}

// ---- source files ----

SourceFile::SourceFile(const char *n, Module *m)
    : id(recordids::give(this, RecordKind::SourceFile)), module(m), name(n ? n : "")
{
}

const std::string &SourceFile::none()
{
    static const std::string empty;
    return empty;
}

void SourceFile::set_full_name(const std::string &text)
{
    std::unique_ptr<std::string> full = text.empty() || text == name ? nullptr : std::make_unique<std::string>(text);
    full_is_name_ = text == name;
    full_ = std::move(full);
}

SourceFile::~SourceFile()
{
    close();
    recordids::drop(id);
}

bool SourceFile::open_via_source_path()
{
    bool dotted = search_name().compare(0, 2, "..") == 0;
    const std::string &text = dotted ? search_name() : name;
    const char *found = nullptr;
    FILE *f = nullptr;
    if (!text.empty() && newvizofile(text.c_str(), &found, &f, "r") && f) {
        stream = f;
        set_full_name(found ? found : text);
        return true;
    }
    if (dotted)
        searchable_ = false;
    else
        set_full_name(none());
    return false;
}

bool SourceFile::open_default()
{
    if (!full_name().empty()) {
        if ((stream = fopen(full_name().c_str(), "r")))
            return true;
        set_full_name(none());
    }
    if (!search_name().empty() && (stream = fopen(search_name().c_str(), "r"))) {
        set_full_name(search_name());
        return true;
    }
    return false;
}

int SourceFile::open()
{
    close();
    if (source_path_priority)
        return open_via_source_path() || open_default();
    return open_default() || open_via_source_path();
}

int SourceFile::close()
{
    if (stream)
        fclose(stream);
    stream = nullptr;
    return 1;
}

int SourceFile::open_check()
{
    int ok = open();
    if (ok)
        close();
    return ok;
}

const std::string &SourceFile::fullname()
{
    if (full_name().empty())
        open_check();
    return full_name();
}

void SourceFile::format(Obuff *out)
{
    if (!listable())
        return;
    const std::string &full = fullname();
    out->store("%lx;%s;", id, full.empty() ? name.c_str() : full.c_str());
}

SFlookUp::~SFlookUp()
{
    tableD.walk([](SourceFile *f) { delete f; });
}

SourceFile *SFlookUp::add(const char *n, Module *m)
{
    if (SourceFile *f = find(n ? n : ""))
        return f;
    // A name holding ";" cannot travel as an item: the record is kept, so
    // that what the parse hangs on it stays sound, but it is never written.
    source_name_ok(n, "source");
    SourceFile *f = new SourceFile(n, m);
    tableD.insert(f);
    if (m)
        m->files.push_back(f);
    return f;
}

void SFlookUp::list(Obuff *target, const char *pattern) const
{
    BatchedOut batch(target);
    Obuff *out = batch.out();
    MRegExp re(pattern ? pattern : "*");
    tableD.walk([&](SourceFile *f) {
        batch.maybe_flush();
        if (re.match(f->name.c_str()))
            f->format(out);
    });
}

// ---- modules ----

Module::Module(const char *n) : id(recordids::give(this, RecordKind::Module)), name(n ? n : "") {}
Module::~Module() { recordids::drop(id); }

void Module::format(Obuff *out) const { out->store("%lx;%s;%d;", id, name.c_str(), excluded() ? 0 : 1); }

void Module::format_files_matching_RE(Obuff *out, const char *pattern) const
{
    MRegExp re(pattern ? pattern : "*");
    for (SourceFile *f : files)
        if (f && f->listable() && re.match(f->name.c_str()))
            out->store("%lx;%s;", f->id, f->name.c_str());
}

void Module::list_functions_matching_RE(Obuff *out, const char *pattern) const
{
    MRegExp re(pattern ? pattern : "*");
    for (SourceFile *f : files)
        for (Function *fn : f->functions)
            if (fn && re.match(fn->name.str().c_str()))
                fn->format(out);
    out->store("0");
}

namespace {
std::string_view module_key(const Module *m) { return m->name; }
bool module_same(const Module *a, const Module *b) { return a->name == b->name; }
const FdbSection kModulesSection{"#ModulesStart1", "#ModulesStart", "#ModulesREsEnd", "#ModulesEnd"};
}  // namespace

MlookUp::MlookUp(unsigned buckets) : tableD(buckets, module_key, module_same) {}

MlookUp::~MlookUp()
{
    for (Module *m : listD)
        delete m;
}

Module *MlookUp::add(const char *n)
{
    if (find(n ? n : "") || !source_name_ok(n, "modules"))
        return nullptr;
    Module *m = new Module(n);
    tableD.insert(m);
    listD.push_back(m);
    return m;
}

void MlookUp::list_RE_matches(Obuff *target, const char *pattern) const
{
    BatchedOut batch(target);
    Obuff *out = batch.out();
    MRegExp re(pattern ? pattern : "*");
    tableD.walk([&](Module *m) {
        batch.maybe_flush();
        if (re.match(m->name.c_str()))
            m->format(out);
    });
    out->store("0");
}

void MlookUp::list(Obuff *out, int mode) const
{
    tableD.walk([&](Module *m) {
        if (m->name.compare(0, 1, "-") == 0)
            return;
        bool take = mode == 1 || (mode == 2 && m->excluded() && !patterns.match(m->name.c_str())) ||
                    (mode == 3 && m->excluded() && patterns.match(m->name.c_str()));
        if (take)
            m->format(out);
    });
    out->store("0");
}

void MlookUp::limit(const std::vector<std::string> &ids, int exclude)
{
    limit_ids<Module>(ids, RecordKind::Module, "modules", MOD_EXCLUDED, exclude);
}

void MlookUp::exclude_regexp(const char *pattern)
{
    exclude_matching(&patterns, pattern, MOD_EXCLUDED, [&](auto visit) { tableD.walk(visit); },
                     [](Module *m) { return m->name.c_str(); });
}

void MlookUp::include_regexp(const char *pattern)
{
    include_matching(&patterns, pattern, MOD_EXCLUDED, "modules", [&](auto visit) { tableD.walk(visit); },
                     [](Module *m) { return m->name.c_str(); });
}

int MlookUp::break_regexps(const std::vector<std::string> &ids)
{
    std::vector<std::string> names;
    for_each_id<Module>(ids, RecordKind::Module, "modules", [&](Module *m) { names.push_back(m->name); });
    MRegExps removed;
    return patterns.get_broken_REs_to_remove(names, &removed);
}

bool MlookUp::filtered() const
{
    if (!patterns.empty())
        return true;
    for (Module *m : listD)
        if (m->excluded())
            return true;
    return false;
}

void MlookUp::clean()
{
    std::vector<Module *> kept;
    for (Module *m : listD) {
        if (m->flags & MOD_PLACEHOLDER) {
            tableD.remove(m);
            delete m;
        } else {
            m->flags &= ~MOD_EXCLUDED;
            kept.push_back(m);
        }
    }
    listD.swap(kept);
    patterns.clear();
}

void MlookUp::store(FILE *file) const
{
    store_fdb_section(file, kModulesSection, patterns, [&](auto put) {
        tableD.walk([&](Module *m) {
            if (m->excluded() && !patterns.match(m->name.c_str()))
                put(m->name);
        });
    });
}

void MlookUp::retrieve(FILE *file)
{
    retrieve_fdb_section(
        file, kModulesSection, [&](const std::string &p) { exclude_regexp(p.c_str()); },
        [&](const std::string &n) {
            if (Module *m = find(n))
                m->flags |= MOD_EXCLUDED;
            else if (Module *p = add(n.c_str()))
                p->flags |= MOD_PLACEHOLDER;
        });
}

// ---- one module's files, functions and lines ----

void Module::format_files(Obuff *out) const
{
    for (SourceFile *f : files)
        if (f && f->listable())
            out->store("%lx;%s;", f->id, f->name.c_str());
}

void Module::check_loaded()
{
    if (lazy_reading && (flags & MOD_SYMBOLS_PENDING)) {
        flags |= MOD_SYMBOLS_LOADED;
        flags &= ~MOD_SYMBOLS_PENDING;
    }
}

// Functions read from source have no code segments.
Function *Module::find_function(unsigned short, long) const { return nullptr; }

int Module::find_line(const char *file, int line_number, SourceFile **f, Line **l) const
{
    for (SourceFile *sf : files) {
        if (!sf || sf->name != (file ? file : ""))
            continue;
        unsigned short seg;
        if (sf->lines.find(line_number, &seg, l)) {
            if (f)
                *f = sf;
            return 1;
        }
    }
    return 0;
}

int Module::line(unsigned short segment, uint32_t offset, SourceFile **f, Line **l) const
{
    for (SourceFile *sf : files)
        if (Line *found = sf ? sf->lines.lookup(segment, offset) : nullptr) {
            if (f)
                *f = sf;
            if (l)
                *l = found;
            return 1;
        }
    return 0;
}

// ---- the module list ----

namespace {
GlobalsFormatter globalsD = nullptr;
bool dashed(const Module *m) { return m->name.compare(0, 1, "-") == 0; }
}  // namespace

void set_globals_formatter(GlobalsFormatter formatter) { globalsD = formatter; }

void MlookUp::format(Obuff *out, int functions_only) const
{
    for (Module *m : listD)
        if (!dashed(m) && (!functions_only || !m->functions.empty()))
            m->format(out);
    out->store("0");
}

void MlookUp::format_files(Obuff *out)
{
    load_all_modules();
    for (Module *m : listD)
        m->format_files(out);
}

// The module-level lists hold nothing from source (functions are filed
// under their source files), so the list is its end alone.
char *MlookUp::format_global_functions(char *out) const
{
    *out++ = '0';
    *out = 0;
    return out;
}

void MlookUp::format_global_data_members_list(Obuff *out) const
{
    for (Module *m : listD)
        m->variables.format_data_members_list(out);
}

void MlookUp::format_global_data_members_RE_list(Obuff *out, const char *) const
{
    format_global_data_members_list(out);
}

void MlookUp::format_globals(Obuff *out) const
{
    if (!globalsD)
        return;
    for (Module *m : listD)
        globalsD(out, const_cast<ExtVars *>(&m->variables));
}

bool MlookUp::extvars_type_and_ptr(const char *n, DType **type, GPtr *where) const
{
    for (Module *m : listD)
        if (m->variables.type_and_ptr(n, type, where))
            return true;
    return false;
}

Function *MlookUp::find_function(unsigned short segment, long offset) const
{
    for (Module *m : listD)
        if (Function *f = m->find_function(segment, offset))
            return f;
    return nullptr;
}

int MlookUp::find_line(const char *file, int line_number, Module **m, SourceFile **f, Line **l) const
{
    for (int pass = 0; pass < 2; pass++)
        for (Module *mod : listD) {
            if (pass == 0 && !(mod->flags & MOD_SYMBOLS_LOADED))
                continue;
            if (mod->find_line(file, line_number, f, l)) {
                if (m)
                    *m = mod;
                return 1;
            }
        }
    return 0;
}

// Modules carry no code-segment tables from source: every module misses
// the segment and says so.
int MlookUp::find_line(unsigned short segment, int offset, SourceFile **f, Line **l) const
{
    for (Module *mod : listD) {
        if (mod->line(segment, uint32_t(offset), f, l))
            return 1;
        report_fault("modules", __LINE__, "seg = 0 for %s", mod->name.c_str());
    }
    return 0;
}

void MlookUp::load_all_modules()
{
    if (!lazy_reading)
        return;
    for (Module *m : listD)
        m->check_loaded();
}
