// Stop points: the action a stop point takes (enabled, every n-th pass,
// logged, a message) and the run-time stop point planted at a code address.
// No program runs under the engine, so none is ever planted here; the run
// record reads only their kind.
#pragma once

#include <string>

class Function;
class SourceFile;
struct Line;

class BreakAction {
public:
    BreakAction() = default;
    // A count below 1 becomes 1, with a fault line.
    BreakAction(int enabled, int count, int logged, const char *message);
    void edit(const char *message, int enabled, int logged, int count);
    int enabled = 1;
    int count = 1;
    int logged = 0;
    std::string message;   // empty for none
    bool has_message() const { return !message.empty(); }
};

enum : int { BP_LINE = 5, BP_FUNCTION_START = 2, BP_FUNCTION_INITIAL = 18 };

class BreakPoint {
public:
    explicit BreakPoint(int kind = 0) : kind(kind) {}
    BreakPoint(const BreakPoint &) = delete;
    BreakPoint &operator=(const BreakPoint &) = delete;
    virtual ~BreakPoint() { delete action; }
    int kind;
    void *addr = nullptr;
    unsigned flags = 0;
    unsigned oldthing = 0;
    Function *func = nullptr;
    SourceFile *sourcefile = nullptr;
    Line *line = nullptr;
    BreakAction *action = nullptr;   // owned
    // Switches a planted source stop point off.
    void reset_sl() { flags &= ~0x2u; }
};
