// Event exclusions: ten switches that keep whole classes of run-time
// messages (of constructors, destructors, member or global functions, or
// to objects of one creation type) from the navigator. "configure" sets
// them; the filter wizard's member rule reads and sets one.
#pragma once

class Mdesc;
struct MessageAction;

enum : unsigned {
    EX_CONSTRUCTORS = 0x1,
    EX_DESTRUCTORS = 0x2,
    EX_MEMBERS = 0x4,
    EX_GLOBALS = 0x8,
    EX_HEAP = 0x10,
    EX_AUTO = 0x20,
    EX_STATIC = 0x40,
    EX_TEMPORARY = 0x80,
    EX_BASE = 0x100,
    EX_AGGREGATE = 0x200,
};

// The monitor's exclusion word, the one "configure" sets.
unsigned &monitor_exclusions();

class Exclusions {
public:
    // Clears the action's "include" when any switch excludes the message.
    static void process(Mdesc *message, MessageAction *action);
    // Whether the switches in force exclude the message.
    static bool excludes(const Mdesc *message);
};
