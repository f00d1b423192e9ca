#include "symcache.h"

#include "parser.h"

#include <cstdarg>
#include <cstdio>
#include <list>

InfoHook info_hook = nullptr;

void parser_info(const char *format, ...)
{
    char buf[2048];
    va_list ap;
    va_start(ap, format);
    vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    if (info_hook)
        info_hook(buf);
    else if (parser_flags & SYMP_VERBOSE)
        fprintf(stderr, "%s\n", buf);
}

namespace {

std::map<std::string, std::unique_ptr<PSymFile>> records;
std::list<PSymFile *> use_list;  // most recently used first
std::string top_path;

PSymFile *find(const std::string &path)
{
    auto it = records.find(path);
    return it == records.end() ? nullptr : it->second.get();
}

void touch(PSymFile *r)
{
    use_list.remove(r);
    use_list.push_front(r);
}

PSymFile *add(const std::string &path)
{
    auto r = std::make_unique<PSymFile>();
    r->path = path;
    r->use_count = 1;
    PSymFile *p = r.get();
    records[path] = std::move(r);
    touch(p);
    return p;
}

void drop(PSymFile *r)
{
    use_list.remove(r);
    records.erase(r->path);
}

bool open_for_reading(PSymFile *r, const std::string &name)
{
    if (!input_push_file(r->path.c_str())) {
        parser_info("failed to open %s", name.c_str());
        return false;
    }
    r->opened = true;
    if (parser_flags & SYMP_VERBOSE)
        parser_info("   parsing include %s", r->path.c_str());
    return true;
}

// Puts a stored file's symbols back and replays its own includes; files
// that must really be read (changed macros, dropped from the cache) are
// collected in `to_read`.
void replay(PSymFile *r, std::vector<PSymFile *> &to_read)
{
    if (!r->opened || r->use_count > 0) {
        if (r->opened && (parser_flags & SYMP_FULL_DIAGNOSTICS))
            parser_info("   already processed %s", r->path.c_str());
        r->use_count++;
        return;
    }
    if (parser_flags & SYMP_MACRO_CHECK) {
        std::string m = r->changed();
        if (!m.empty()) {
            if (parser_flags & SYMP_VERBOSE)
                parser_info("    macro [%s] changed in %s, reparsing", m.c_str(), r->path.c_str());
            r->reinitialise();
            to_read.push_back(r);
            return;
        }
    }
    touch(r);
    if (parser_flags & SYMP_FULL_DIAGNOSTICS)
        parser_info("   reinserting %s", r->path.c_str());
    r->use_count++;
    for (const auto &s : r->symbols)
        psymbols().add(s->clone());
    for (const std::string &inc : r->includes) {
        PSymFile *ir = find(inc);
        if (ir)
            replay(ir, to_read);
        else
            to_read.push_back(add(inc));  // dropped from the cache: read it again
    }
}

}  // namespace

long PSymFile::size() const
{
    long n = 64 + long(path.size());
    for (const auto &s : symbols)
        n += s->size() + long(s->name.size()) + 1;
    for (const std::string &i : includes)
        n += long(i.size()) + 1;
    return n;
}

std::string PSymFile::changed() const
{
    for (const auto &[name, defined] : macro_tests)
        if ((psymbols().find(name.c_str()) != nullptr) != defined)
            return name;
    return "";
}

void PSymFile::reinitialise()
{
    symbols.clear();
    includes.clear();
    macro_tests.clear();
    stored = false;
    use_count = 1;
}

PSymFile *symcache_current()
{
    const char *f = input_current_file();
    return f ? find(f) : nullptr;
}

bool PSymbols_add(PSymbol *sym)
{
    PSymFile *r = symcache_current();
    if (r) {
        sym->file = r->path;
        r->symbols.emplace_back(sym->clone());
    }
    return psymbols().add(sym);
}

void symcache_macro_test(const char *name, const PSymbol *macro)
{
    if (!(parser_flags & SYMP_MACRO_CHECK))
        return;
    PSymFile *r = symcache_current();
    if (!r || (macro && macro->file == r->path))
        return;  // a macro of the file's own is not a dependency
    r->macro_tests.emplace(name, macro != nullptr);
}

void symcache_begin_top(const char *path)
{
    top_path = path;
    if (PSymFile *old = find(path))
        drop(old);
    PSymFile *r = add(path);
    r->top = true;
    r->opened = true;
}

void symcache_include(const std::string &path, const std::string &name)
{
    PSymFile *cur = symcache_current();
    PSymFile *r = find(path);
    if (cur && !cur->stored)
        cur->includes.push_back(path);
    std::vector<PSymFile *> to_read;
    if (r) {
        if (!r->opened || r->use_count > 0 || !(parser_flags & SYMP_FILE_CACHE) || !r->stored) {
            if (r->opened && r->use_count > 0) {
                if (parser_flags & SYMP_FULL_DIAGNOSTICS)
                    parser_info("   already processed %s", name.c_str());
                r->use_count++;
                return;
            }
            if (!r->opened && r->use_count > 0)
                return;  // could not be opened before: nothing to read
            r->reinitialise();
            to_read.push_back(r);
        } else {
            replay(r, to_read);
        }
    } else {
        to_read.push_back(add(path));
    }
    // The stack reads its top first: push in reverse so files are read in
    // the order their includes were met.
    for (auto it = to_read.rbegin(); it != to_read.rend(); ++it)
        open_for_reading(*it, (*it)->path == path ? name : (*it)->path);
}

void symcache_end_top(long limit)
{
    if (!(parser_flags & SYMP_FILE_CACHE)) {
        symcache_clear();
        return;
    }
    long total = 0;
    PSymFile *top = nullptr;
    for (auto &[path, r] : records) {
        total += r->size();
        if (r->top)
            top = r.get();
        else {
            r->stored = true;
            r->use_count = 0;
        }
    }
    if (top)
        drop(top);
    if (total > limit) {
        long bytes = total - limit + limit / 5, removed = 0;
        parser_info("    cache size exceeded!");
        while (!use_list.empty() && removed < bytes) {
            PSymFile *last = use_list.back();
            if (parser_flags & SYMP_VERBOSE)
                parser_info("    cache size exceeded, removing %s from cache", last->path.c_str());
            removed += last->size();
            drop(last);
        }
    }
}

void symcache_clear()
{
    use_list.clear();
    records.clear();
}

int symcache_records() { return int(records.size()); }
