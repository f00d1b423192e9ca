#include "progrecords.h"

#include "obuff.h"

#include "navbase/fault.h"
#include "navbase/pathlist.h"

int source_path_priority = 0;

// ---- source files ----

SourceFile::SourceFile(const char *n, Module *m)
    : id(recordids::give(this, RecordKind::SourceFile)), module(m), name(n ? n : ""), search_name(name),
      full_name(name)
{
}

SourceFile::~SourceFile()
{
    close();
    recordids::drop(id);
}

bool SourceFile::open_via_source_path()
{
    bool dotted = search_name.compare(0, 2, "..") == 0;
    const std::string &text = dotted ? search_name : name;
    const char *found = nullptr;
    FILE *f = nullptr;
    if (!text.empty() && newvizofile(text.c_str(), &found, &f, "r") && f) {
        stream = f;
        full_name = found ? found : text;
        return true;
    }
    if (dotted)
        search_name.clear();
    else
        full_name.clear();
    return false;
}

bool SourceFile::open_default()
{
    if (!full_name.empty()) {
        if ((stream = fopen(full_name.c_str(), "r")))
            return true;
        full_name.clear();
    }
    if (!search_name.empty() && (stream = fopen(search_name.c_str(), "r"))) {
        full_name = search_name;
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
    if (full_name.empty())
        open_check();
    return full_name;
}

void SourceFile::format(Obuff *out)
{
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
    SourceFile *f = new SourceFile(n, m);
    tableD.insert(f);
    if (m)
        m->files.push_back(f);
    return f;
}

void SFlookUp::list(Obuff *out, const char *pattern) const
{
    MRegExp re(pattern ? pattern : "*");
    tableD.walk([&](SourceFile *f) {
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
        if (re.match(f->name.c_str()))
            out->store("%lx;%s;", f->id, f->name.c_str());
}

void Module::list_functions_matching_RE(Obuff *out, const char *pattern) const
{
    MRegExp re(pattern ? pattern : "*");
    for (SourceFile *f : files)
        for (Function *fn : f->functions)
            if (re.match(fn->name.c_str()))
                fn->format(out);
    out->store("0");
}

namespace {
const std::string &module_key(const Module *m) { return m->name; }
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
    if (find(n ? n : ""))
        return nullptr;
    Module *m = new Module(n);
    tableD.insert(m);
    listD.push_back(m);
    return m;
}

void MlookUp::list_RE_matches(Obuff *out, const char *pattern) const
{
    MRegExp re(pattern ? pattern : "*");
    tableD.walk([&](Module *m) {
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
    for_each_id<Module>(ids, RecordKind::Module, "modules", [&](Module *m) {
        if (exclude)
            m->flags |= MOD_EXCLUDED;
        else
            m->flags &= ~MOD_EXCLUDED;
    });
}

void MlookUp::exclude_regexp(const char *pattern)
{
    MRegExp *re = patterns.append(pattern);
    tableD.walk([&](Module *m) {
        if (!m->excluded() && re->match(m->name.c_str()))
            m->flags |= MOD_EXCLUDED;
    });
}

void MlookUp::include_regexp(const char *pattern)
{
    MRegExp *re = patterns.find(pattern);
    if (!re) {
        report_fault("modules", __LINE__, "mre %s not found", pattern ? pattern : "");
        return;
    }
    std::unique_ptr<MRegExp> gone = patterns.take(re);
    tableD.walk([&](Module *m) {
        if (m->excluded() && gone->match(m->name.c_str()) && !patterns.match(m->name.c_str()))
            m->flags &= ~MOD_EXCLUDED;
    });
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
