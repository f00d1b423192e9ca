#include "srcstops.h"

#include "engine.h"
#include "hidden.h"
#include "progrecords.h"
#include "rtmodel.h"

#include "navbase/fault.h"
#include "navbase/gstring.h"

#include <cstdlib>
#include <cstring>

SourceBreakPoints *source_breakpoints = nullptr;

extern SourceBreakPoints *source_breakpoints;

namespace {
const char kSource[] = "command";
const char kStart[] = "#SourceStopStart";
const char kEnd[] = "#SourceStopEnd";
// The line buffer of the section reader: a longer line arrives in pieces.
constexpr size_t kLineBuffer = 2048;

SourceFile *fileOf(Module *m, const std::string &name)
{
    for (SourceFile *sf : m->files)
        if (sf && sf->name == name)
            return sf;
    return nullptr;
}

// The module and file that a saved line names; the line record when the
// file's line table has that line.
bool resolve(const std::string *module, const std::string &file, int number, Module **m, SourceFile **sf, Line **l)
{
    if (!module_lookup)
        return false;
    *sf = nullptr;
    *l = nullptr;
    if (module) {
        *m = module_lookup->find(*module);
        if (!*m)
            return false;
        (*m)->check_loaded();
        *sf = fileOf(*m, file);
    } else {
        for (Module *candidate : module_lookup->modules()) {
            if ((*sf = fileOf(candidate, file))) {
                *m = candidate;
                break;
            }
        }
    }
    if (!*sf)
        return false;
    unsigned short segment;
    if (!(*sf)->lines.find(number, &segment, l))
        *l = nullptr;
    return true;
}

const char *nameOf(const Module *m) { return m ? m->name.c_str() : ""; }
}  // namespace

SourceBreakPoint::SourceBreakPoint(Module *m, SourceFile *sf, int number, Line *l, BreakAction *a)
    : RtRecord(RtKind::SourceStop), sourcefile(sf), module(m), line(l), line_number(number), action(a)
{
}

void SourceBreakPoint::edit(const char *message, int enabled, int logged, int count)
{
    action->edit(message, enabled, logged, count);
    if (!breakpoint)
        return;
    // The planted stop point keeps its own copy of the action.
    if (breakpoint->action)
        *breakpoint->action = *action;
    else
        breakpoint->action = new BreakAction(*action);
}

void SourceBreakPoint::reset()
{
    if (breakpoint)
        breakpoint->reset_sl();
    breakpoint = nullptr;
}

SourceBreakPoint *SourceBreakPoints::add(Module *m, SourceFile *sf, int number, const char *message, int enabled,
                                         int logged, int count)
{
    Line *l = nullptr;
    unsigned short segment;
    if (sf && !sf->lines.find(number, &segment, &l))
        l = nullptr;
    auto *e = new SourceBreakPoint(m, sf, number, l, new BreakAction(enabled, count, logged, message));
    list_.insert(list_.begin(), e);
    return e;
}

SourceBreakPoint *SourceBreakPoints::find(const std::string &file_name, int number) const
{
    for (SourceBreakPoint *e : list_)
        if (e->sourcefile && e->sourcefile->name == file_name && e->line_number == number)
            return e;
    return nullptr;
}

SourceBreakPoint *SourceBreakPoints::edit(Module *m, SourceFile *sf, int number, const char *message, int enabled,
                                          int logged, int count)
{
    SourceBreakPoint *e = find(sf->name, number);
    if (!e) {
        if (control)
            control->info(rt_text(MM_AttemptToEditNonexistentBreakpoint), nameOf(m), sf->name.c_str(), number);
        report_fault(kSource, __LINE__, "Attempting to edit non-existent source breakpoint %s %s %d", nameOf(m),
                     sf->name.c_str(), number);
        return nullptr;
    }
    if (count < 1 && control)
        control->info(rt_text(MM_InvalidRepetitionCount), count);
    e->edit(message, enabled, logged, count);
    return e;
}

bool SourceBreakPoints::extract(SourceFile *sf, int number)
{
    SourceBreakPoint *e = find(sf->name, number);
    if (!e) {
        memset(xdp->payload, 0, 4096);
        if (control)
            control->error(rt_text(MM_UnableToFindBreakpoint), sf->name.c_str(), number);
        return false;
    }
    for (auto it = list_.begin(); it != list_.end(); ++it)
        if (*it == e) {
            list_.erase(it);
            break;
        }
    delete e;
    return true;
}

void SourceBreakPoints::reset_all()
{
    for (SourceBreakPoint *e : list_)
        e->reset();
}

void SourceBreakPoints::reinitialize()
{
    for (SourceBreakPoint *e : list_)
        e->reinitialize();
}

void SourceBreakPoints::clean()
{
    for (SourceBreakPoint *e : list_)
        delete e;
    list_.clear();
}

std::string SourceBreakPoints::list(const SourceFile *only) const
{
    std::string out;
    char head[64];
    for (const SourceBreakPoint *e : list_) {
        if (only && e->sourcefile != only)
            continue;
        snprintf(head, sizeof head, "%lx;%lx;", e->id(), e->sourcefile ? e->sourcefile->id : 0UL);
        out += head;
        out += e->sourcefile ? e->sourcefile->name : "";
        const std::string &msg = e->action->message;
        snprintf(head, sizeof head, ";%d;%06d;", e->line_number, int(msg.size()));
        out += head;
        out += msg;
        snprintf(head, sizeof head, ";%d;%d;%d;", e->action->enabled, e->action->logged, e->action->count);
        out += head;
    }
    return out + "0";
}

void SourceBreakPoints::store(FILE *file) const
{
    fprintf(file, "%s\n", kStart);
    for (const SourceBreakPoint *e : list_) {
        const BreakAction *a = e->action;
        fprintf(file, "%s;%s;%d;%d;%s;%d;%d;%d;\n", nameOf(e->module), e->sourcefile ? e->sourcefile->name.c_str() : "",
                e->line_number, int(a->message.size()), a->has_message() ? a->message.c_str() : "0", a->enabled,
                a->logged, a->count);
    }
    fprintf(file, "%s\n", kEnd);
}

void SourceBreakPoints::retrieve(FILE *file)
{
    std::string line;
    bool started = false;
    while (read_fdb_item(file, &line, kLineBuffer)) {
        if (line == kEnd)
            return;
        if (!started) {
            started = line == kStart;
            continue;
        }
        // Fields with their ends: empty fields do not count.
        std::vector<std::pair<size_t, size_t>> fields;
        for (size_t at = 0; at < line.size();) {
            size_t semi = line.find(';', at);
            size_t end = semi == std::string::npos ? line.size() : semi;
            if (end > at)
                fields.push_back({at, end});
            at = end + 1;
        }
        auto field = [&](size_t i) { return line.substr(fields[i].first, fields[i].second - fields[i].first); };
        if (fields.size() < 2)
            continue;
        Module *m = nullptr;
        SourceFile *sf = nullptr;
        Line *l = nullptr;
        if (fields.size() == 2) {
            int number = atoi(field(1).c_str());
            if (resolve(nullptr, field(0), number, &m, &sf, &l))
                list_.insert(list_.begin(), new SourceBreakPoint(m, sf, number, l, new BreakAction));
            continue;
        }
        std::string module = field(0);
        int number = atoi(field(2).c_str());
        if (!resolve(&module, field(1), number, &m, &sf, &l))
            continue;
        if (fields.size() == 3) {
            list_.insert(list_.begin(), new SourceBreakPoint(m, sf, number, l, new BreakAction));
            continue;
        }
        // The message is counted, so it may hold ";". A count that runs
        // past the line, or numbers missing after it, skip the line.
        long n = atol(field(3).c_str());
        size_t text = fields[3].second + 1;
        if (n < 0 || text > line.size() || size_t(n) > line.size() - text)
            continue;
        std::string message = line.substr(text, size_t(n));
        size_t numbers = text + size_t(n) + (n == 0 ? 1 : 0);
        if (numbers >= line.size() || line[numbers] != ';')
            continue;
        int values[3];
        size_t at = numbers + 1;
        bool whole = true;
        for (int &v : values) {
            size_t semi = line.find(';', at);
            if (semi == std::string::npos || semi == at) {
                whole = false;
                break;
            }
            v = atoi(line.substr(at, semi - at).c_str());
            at = semi + 1;
        }
        if (!whole)
            continue;
        list_.insert(list_.begin(), new SourceBreakPoint(m, sf, number, l,
                                                         new BreakAction(values[0], values[2], values[1],
                                                                         message.empty() ? nullptr : message.c_str())));
    }
}

SourceBreakPoints &sl_bps()
{
    if (!source_breakpoints)
        source_breakpoints = new SourceBreakPoints;
    return *source_breakpoints;
}
