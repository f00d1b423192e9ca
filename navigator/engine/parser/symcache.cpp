#include "symcache.h"

#include "parser.h"
#include "symparser.h"

#include <navbase/fault.h>

#include <cstdarg>
#include <cstdio>
#include <list>
#include <unordered_set>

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

std::unordered_map<std::string, std::unique_ptr<PSymFile>> records;  // by path
std::list<PSymFile *> use_list;  // most recently used first
std::string top_path;
// Include names no file was found for in this top file, in the order met:
// told in one progress text when the top file ends (each text is a round
// trip to the navigator).
std::unordered_set<std::string> missing;
std::vector<std::string> missing_order;

void note_missing(const std::string &name)
{
    if (missing.insert(name).second)
        missing_order.push_back(name);
}

void tell_missing()
{
    if (missing_order.empty())
        return;
    std::string names;
    for (const std::string &n : missing_order)
        names += (names.empty() ? "" : ", ") + n;
    parser_info("failed to open %s", names.c_str());
    missing.clear();
    missing_order.clear();
}

bool caching() { return (parser_flags & SYMP_FILE_CACHING) != 0; }

PSymFile *find(const std::string &path)
{
    auto it = records.find(path);
    return it == records.end() ? nullptr : it->second.get();
}

void touch(PSymFile *r)
{
    if (r->in_use_list)
        use_list.erase(r->use_place);
    use_list.push_front(r);
    r->use_place = use_list.begin();
    r->in_use_list = true;
}

PSymFile *add(const std::string &path, const std::string &name)
{
    auto r = std::make_unique<PSymFile>();
    r->name = name;
    r->path = path;
    r->use_count = 1;
    PSymFile *p = r.get();
    records[path] = std::move(r);
    touch(p);
    return p;
}

void drop(PSymFile *r)
{
    if (r->in_use_list)
        use_list.erase(r->use_place);
    records.erase(r->path);
}

IncludeResolver resolver = nullptr;

std::string resolve(const std::string &name) { return resolver ? resolver(name) : std::string(); }

// Starts reading a record's file: the builder gets the new source, the
// input stack a record for it.
bool open_for_reading(PSymFile *r)
{
    if (!input_push_file(r->path.c_str())) {
        parser_info("failed to open %s", r->name.c_str());
        drop(r);
        return false;
    }
    if (parser_flags & SYMP_VERBOSE)
        parser_info("   parsing include %s", r->path.c_str());
    void *source = symbuilder ? symbuilder->setSource(r->path.c_str(), 0, 0, default_directory) : nullptr;
    input_set_top(r, source);
    return true;
}

// Whether a replay of `r` here does exactly what reading it would: walks
// its effects and those of the headers it read, in order, over a view of
// the names they change laid on the table.
bool replayable(const PSymFile *r, std::unordered_map<std::string, int> &view,
                std::unordered_set<const PSymFile *> &seen)
{
    if (!r->stored || !r->whole)
        return false;
    for (const PSymOp &op : r->ops) {
        switch (op.kind) {
        case PSymOp::Define:
            // An entry fails when the name is there already: it stays as it is.
            if (auto v = view.find(op.symbol->name); v != view.end() ? v->second < 0 : !psymbols().find(op.symbol->name.c_str()))
                view[op.symbol->name] = op.symbol->kind();
            break;
        case PSymOp::Remove:
            view[op.name] = -1;
            break;
        case PSymOp::Test: {
            auto v = view.find(op.name);
            int now = v != view.end() ? v->second : psymbols().kind_of(op.name.c_str());
            if (now != op.value) {
                if (parser_flags & SYMP_VERBOSE)
                    parser_info("    macro [%s] changed in %s, reparsing", op.name.c_str(), r->name.c_str());
                return false;
            }
            break;
        }
        case PSymOp::Include: {
            if (resolve(op.name) != op.text)
                return false;
            if (op.text.empty())
                break;  // found nowhere, here as there
            if (!op.value)
                return false;
            const PSymFile *n = find(op.text);
            if (!n)
                return false;  // dropped from the cache
            if (n->use_count > 0 || !seen.insert(n).second)
                break;  // read already in this top file: skipped there too
            if (!replayable(n, view, seen))
                return false;
            break;
        }
        case PSymOp::ClassVar:
            break;
        }
    }
    return true;
}

// Puts a stored file's effects back in order, its headers' within.
void replay(PSymFile *r)
{
    touch(r);
    // The module lists the header; nothing new is recorded from it.
    if (symbuilder)
        symbuilder->setSource(r->path.c_str(), 0, 0, default_directory);
    if (parser_flags & SYMP_FULL)
        parser_info("   reinserting %s", r->name.c_str());
    r->use_count++;
    for (const PSymOp &op : r->ops) {
        switch (op.kind) {
        case PSymOp::Define:
            psymbols().add(op.symbol->clone());
            break;
        case PSymOp::Remove:
            if (PSymbol *s = psymbols().find(op.name.c_str()))
                psymbols().remove(s);
            break;
        case PSymOp::Include:
            if (op.text.empty())
                note_missing(op.name);
            else if (PSymFile *n = find(op.text)) {
                if (n->use_count > 0) {
                    if (parser_flags & SYMP_FULL)
                        parser_info("   already processed %s", n->name.c_str());
                    n->use_count++;
                } else {
                    replay(n);
                }
            }
            break;
        case PSymOp::ClassVar:
            GlobClassVars_enter(op.name.c_str(), op.text.c_str());
            break;
        case PSymOp::Test:
            break;
        }
    }
}

// Whether a record keeps the effects of its reading: not once stored, and
// never a top file's, which is dropped when the file ends and never
// replayed (it took an effect per name of every function body, nearly all
// of what the cache recorded, to throw them away).
bool recording(const PSymFile *r) { return r && !r->stored && !r->top; }

void record(PSymOp op)
{
    PSymFile *r = caching() ? symcache_current() : nullptr;
    if (recording(r))
        r->ops.push_back(std::move(op));
}

}  // namespace

long PSymFile::size() const
{
    if (stored_size >= 0)
        return stored_size;
    long n = 64 + long(name.size()) + long(path.size());
    for (const PSymOp &op : ops) {
        n += 16 + long(op.name.size() + op.text.size());
        if (op.symbol)
            n += op.symbol->size() + long(op.symbol->name.size()) + 1;
    }
    return n;
}

int PSymFile::symbols() const
{
    int n = 0;
    for (const PSymOp &op : ops)
        n += op.kind == PSymOp::Define;
    return n;
}

void PSymFile::reinitialise()
{
    ops.clear();
    tested.clear();
    stored = false;
    whole = false;
    stored_size = -1;
    use_count = 1;
}

PSymFile *symcache_current() { return static_cast<PSymFile *>(input_current_cache()); }

void symcache_set_resolver(IncludeResolver r) { resolver = r; }

PSymFile *symcache_top() { return find(top_path); }

bool PSymbols_add(PSymbol *sym)
{
    PSymFile *r = symcache_current();
    if (r) {
        sym->file = r->path;
        if (recording(r) && caching())
            r->ops.push_back({PSymOp::Define, 0, std::unique_ptr<PSymbol>(sym->clone()), {}, {}});
    }
    return psymbols().add(sym);
}

void PSymbols_remove(PSymbol *sym)
{
    record({PSymOp::Remove, 0, nullptr, sym->name, {}});
    psymbols().remove(sym);
}

void symcache_name_seen(const char *name, const PSymbol *symbol)
{
    PSymFile *r = caching() ? symcache_current() : nullptr;
    if (!recording(r) || (symbol && symbol->file == r->path))
        return;  // a name of the file's own is not a dependency
    // A template's parameters live for the template only (entered without
    // a file, as no macro is): a name of the file's own too.
    if (symbol && symbol->file.empty() && symbol->kind() != PSYM_MACRO)
        return;
    int kind = symbol ? symbol->kind() : -1;
    // Most names were met before in the file: looked up first, so that no
    // table entry is made (and freed) for them.
    auto it = r->tested.find(std::string_view(name));
    if (it == r->tested.end())
        r->tested.emplace(name, kind);
    else if (it->second != kind)
        it->second = kind;
    else
        return;
    r->ops.push_back({PSymOp::Test, kind, nullptr, name, {}});
}

void symcache_macro_test(const char *name, const PSymbol *symbol)
{
    // What the table holds for the name, of whatever kind.
    if (!symbol || symbol->name != name)
        symbol = psymbols().find(name);
    symcache_name_seen(name, symbol);
}

void symcache_class_var(const char *name, const char *class_name)
{
    record({PSymOp::ClassVar, 0, nullptr, name, class_name});
}

void symcache_begin_top(const char *path)
{
    top_path = path;
    missing.clear();
    missing_order.clear();
    if (PSymFile *old = find(path))
        drop(old);
    PSymFile *r = add(path, path);
    r->top = true;
}

void symcache_file_ended(PSymFile *r, bool between)
{
    if (!r->stored)
        r->whole = r->included_between && between;
}

void symcache_include(const std::string &name, bool between)
{
    std::string path = resolve(name);
    PSymFile *cur = symcache_current();
    if (recording(cur))
        cur->ops.push_back({PSymOp::Include, between ? 1 : 0, nullptr, name, path});
    if (path.empty()) {
        note_missing(name);
        return;
    }
    PSymFile *r = find(path);
    if (r && r->use_count > 0) {
        if (parser_flags & SYMP_FULL)
            parser_info("   already processed %s", name.c_str());
        r->use_count++;
        return;
    }
    if (r && caching() && between) {
        std::unordered_map<std::string, int> view;
        std::unordered_set<const PSymFile *> seen{r};
        if (replayable(r, view, seen)) {
            replay(r);
            // The includer's source is current again at once.
            if (symbuilder)
                if (void *source = input_current_source())
                    symbuilder->resumeSource(source);
            return;
        }
    }
    if (r)
        r->reinitialise();
    else
        r = add(path, name);
    r->included_between = between;
    open_for_reading(r);
}

void symcache_end_top(long limit)
{
    tell_missing();
    bool sdiag = parser_flags & SYMP_SDIAGNOSTIC;
    if (!caching()) {
        symcache_clear();
        return;
    }
    long total = 0, used = 0;
    PSymFile *top = nullptr;
    for (auto &[path, r] : records) {
        if (r->top)
            top = r.get();
        else {
            r->use_count = 0;
            if (!r->stored) {
                // A stored record no longer changes: its tested names and
                // the slack of its effect list go (a quarter of the list on
                // average, about a megabyte on this project's trees).
                NameKinds().swap(r->tested);
                r->ops.shrink_to_fit();
            }
            r->stored = true;
            if (r->stored_size < 0)
                r->stored_size = r->size();
        }
        if (sdiag)
            printf("\n####### %s : %d : %ld : %ld ########\n", r->name.c_str(), r->symbols(), r->size(), r->size());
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
    missing.clear();
    missing_order.clear();
}

int symcache_records() { return int(records.size()); }
