// Stop points on source lines: settings the navigator makes, edits and
// lists, kept in the filter database. Each names a module, a source file
// and a line number and owns its action. No program runs under the engine,
// so none is planted; the line record is kept when the file's line table
// has one (the parse fills none), and the number always.
#pragma once

#include "rtrecord.h"
#include "stoppoints.h"

#include <cstdio>
#include <string>
#include <vector>

class Module;
class SourceFile;
struct Line;

class SourceBreakPoint : public RtRecord {
public:
    SourceBreakPoint(Module *m, SourceFile *sf, int line_number, Line *l, BreakAction *action);
    ~SourceBreakPoint() override { delete action; }
    void edit(const char *message, int enabled, int logged, int count);
    // Switches the planted stop point off and forgets it.
    void reset();
    // Forgets the planted stop point without touching it.
    void reinitialize() { breakpoint = nullptr; }
    BreakPoint *breakpoint = nullptr;
    SourceFile *sourcefile;
    Module *module;
    Line *line;
    int line_number;
    BreakAction *action;   // owned
};

class SourceBreakPoints {
public:
    SourceBreakPoints() = default;
    SourceBreakPoints(const SourceBreakPoints &) = delete;
    SourceBreakPoints &operator=(const SourceBreakPoints &) = delete;
    ~SourceBreakPoints() { clean(); }
    // A new entry at the front; nothing checks for one at that line.
    SourceBreakPoint *add(Module *m, SourceFile *sf, int line, const char *message, int enabled, int logged,
                          int count);
    // The entry of that file and line edited, or nullptr (with the
    // information notice and a fault line) when there is none.
    SourceBreakPoint *edit(Module *m, SourceFile *sf, int line, const char *message, int enabled, int logged,
                           int count);
    // Removes the newest entry of that file and line; false (with the
    // error reply) when there is none.
    bool extract(SourceFile *sf, int line);
    SourceBreakPoint *find(const std::string &file_name, int line) const;
    void reset_all();
    void reinitialize();
    void clean();
    bool empty() const { return list_.empty(); }
    const std::vector<SourceBreakPoint *> &entries() const { return list_; }
    // The list reply: each entry from the front, then "0". With a file,
    // only that file's entries.
    std::string list(const SourceFile *only = nullptr) const;
    // The filter-database section.
    void store(FILE *file) const;
    void retrieve(FILE *file);

private:
    std::vector<SourceBreakPoint *> list_;   // front first
};

// The engine's list; made on first use.
SourceBreakPoints &sl_bps();

// The engine's source stop points (made when the first one is set).
extern SourceBreakPoints *source_breakpoints;
