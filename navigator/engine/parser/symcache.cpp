#include "symcache.h"

#include "parser.h"
#include "symparser.h"

#include <navbase/fault.h>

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

struct FaultRun {
    std::string key;     // place and text of the last line written
    std::string source;
    int line = 0;
    int repeats = 0;     // identical lines held back since
} fault_run;

}  // namespace

void parser_fault(const char *source, int line, const char *format, ...)
{
    char text[1024];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    std::string key = std::string(source ? source : "") + ":" + std::to_string(line) + ":" + text;
    if (key == fault_run.key) {
        ++fault_run.repeats;
        return;
    }
    parser_faults_flush();
    fault_run.key = key;
    fault_run.source = source ? source : "";
    fault_run.line = line;
    report_fault(source, line, "%s", text);
}

void parser_faults_flush()
{
    if (fault_run.repeats > 0)
        report_fault(fault_run.source.c_str(), fault_run.line, "the line above %d more times", fault_run.repeats);
    fault_run = FaultRun{};
}

namespace {

std::map<std::string, std::unique_ptr<PSymFile>> records;
std::list<PSymFile *> use_list;  // most recently used first
std::string top_path;

// Records are keyed by the name the #include gave (a top file by its path).
PSymFile *find(const std::string &name)
{
    auto it = records.find(name);
    return it == records.end() ? nullptr : it->second.get();
}

void touch(PSymFile *r)
{
    use_list.remove(r);
    use_list.push_front(r);
}

PSymFile *add(const std::string &name)
{
    auto r = std::make_unique<PSymFile>();
    r->name = name;
    r->use_count = 1;
    PSymFile *p = r.get();
    records[name] = std::move(r);
    touch(p);
    return p;
}

void drop(PSymFile *r)
{
    use_list.remove(r);
    records.erase(r->name);
}

IncludeResolver resolver = nullptr;

// Finds the file of a record (the include search) and starts reading it:
// the builder gets the new source, the input stack a record for it.
bool open_for_reading(PSymFile *r)
{
    std::string path = r->path;
    if (path.empty() && resolver)
        path = resolver(r->name);
    if (path.empty() || !input_push_file(path.c_str())) {
        parser_info("failed to open %s", r->name.c_str());
        return false;
    }
    r->path = path;
    r->opened = true;
    if (parser_flags & SYMP_VERBOSE)
        parser_info("   parsing include %s", path.c_str());
    void *source = symbuilder ? symbuilder->setSource(path.c_str(), 0, 0, default_directory) : nullptr;
    input_set_top(r, source);
    return true;
}

// Puts a stored file's symbols back and replays its own includes; files
// that must really be read (changed macros, dropped from the cache) are
// collected in `to_read`.
void replay(PSymFile *r, std::vector<PSymFile *> &to_read)
{
    if (!r->opened || r->use_count > 0) {
        if (r->opened && (parser_flags & SYMP_FULL))
            parser_info("   already processed %s", r->name.c_str());
        r->use_count++;
        return;
    }
    if (parser_flags & SYMP_MACRO_CHECKING) {
        std::string m = r->changed();
        if (!m.empty()) {
            if (parser_flags & SYMP_VERBOSE)
                parser_info("    macro [%s] changed in %s, reparsing", m.c_str(), r->name.c_str());
            r->reinitialise();
            to_read.push_back(r);
            return;
        }
    }
    touch(r);
    // The module lists the header; nothing new is recorded from it.
    if (symbuilder)
        symbuilder->setSource(r->path.c_str(), 0, 0, default_directory);
    if (parser_flags & SYMP_FULL)
        parser_info("   reinserting %s", r->name.c_str());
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
    long n = 64 + long(name.size()) + long(path.size());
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

PSymFile *symcache_current() { return static_cast<PSymFile *>(input_current_cache()); }

void symcache_set_resolver(IncludeResolver r) { resolver = r; }

PSymFile *symcache_top() { return find(top_path); }

bool PSymbols_add(PSymbol *sym)
{
    PSymFile *r = symcache_current();
    if (r) {
        sym->file = r->name;
        r->symbols.emplace_back(sym->clone());
    }
    return psymbols().add(sym);
}

void symcache_macro_test(const char *name, const PSymbol *macro)
{
    if (!(parser_flags & SYMP_MACRO_CHECKING))
        return;
    PSymFile *r = symcache_current();
    if (!r || (macro && macro->file == r->name))
        return;  // a macro of the file's own is not a dependency
    r->macro_tests.emplace(name, macro != nullptr);
}

void symcache_begin_top(const char *path)
{
    top_path = path;
    if (PSymFile *old = find(path))
        drop(old);
    PSymFile *r = add(path);
    r->path = path;
    r->top = true;
    r->opened = true;
}

void symcache_include(const std::string &name)
{
    PSymFile *cur = symcache_current();
    PSymFile *r = find(name);
    if (cur && !cur->stored)
        cur->includes.push_back(name);
    std::vector<PSymFile *> to_read;
    bool replayed = false;
    if (r) {
        if (!r->opened || r->use_count > 0 || !(parser_flags & SYMP_FILE_CACHING) || !r->stored) {
            if (r->opened && r->use_count > 0) {
                if (parser_flags & SYMP_FULL)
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
            replayed = true;
        }
    } else {
        to_read.push_back(add(name));
    }
    // The stack reads its top first: push in reverse so files are read in
    // the order their includes were met.
    int opened = 0;
    for (auto it = to_read.rbegin(); it != to_read.rend(); ++it)
        opened += open_for_reading(*it);
    // A replay that reads nothing gives the includer its source back at once;
    // otherwise the end of the last file read does.
    if (replayed && !opened && symbuilder)
        if (void *source = input_current_source())
            symbuilder->resumeSource(source);
}

void symcache_end_top(long limit)
{
    bool sdiag = parser_flags & SYMP_SDIAGNOSTIC;
    if (!(parser_flags & SYMP_FILE_CACHING)) {
        symcache_clear();
        return;
    }
    long total = 0, used = 0;
    PSymFile *top = nullptr;
    for (auto &[name, r] : records) {
        if (r->top)
            top = r.get();
        else {
            r->stored = true;
            r->use_count = 0;
        }
        if (sdiag)
            printf("\n####### %s : %d : %ld : %ld ########\n", r->name.c_str(), int(r->symbols.size()), r->size(),
                   r->size());
        total += r->size();
        used += r->size();
    }
    if (sdiag)
        printf("\n---------- Files %d: Total size %ld Used %ld -------\n", int(records.size()), total, used);
    if (top)
        drop(top);
    else
        report_fault("cnames1", 429, "No module file found");
    if (total > limit) {
        long bytes = total - limit + limit / 5, removed = 0;
        parser_info("    cache size exceeded!");
        while (!use_list.empty() && removed < bytes) {
            PSymFile *last = use_list.back();
            if (parser_flags & SYMP_VERBOSE)
                parser_info("    cache size exceeded, removing %s from cache", last->name.c_str());
            if (sdiag)
                printf("\n~~~~~~ Pruning %s : %ld (%ld,%ld) ~~~~~~", last->name.c_str(), last->size(), limit, bytes);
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
