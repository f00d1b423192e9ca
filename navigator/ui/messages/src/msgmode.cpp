/*
 * Stores which parts of an argument (name, type, value) and whether the call level are shown, with
 * one profile section per kind of options, and translates the three parts to and from a mode
 * number 0 to 7.
 */
#include "navmessages/msgmode.h"

#include <navkit/navkit.h>

#include <cstdio>

const char *const MessageOptionsString = "MessageOptions";
const char *const StackOptionsString = "StackOptions";
const char *const FullStackOptionsString = "FullStackOptions";

const char *msg_options_section(int kind)
{
    switch (kind) {
    case kFullStackOptions:
        return FullStackOptionsString;
    case kStackOptions:
        return StackOptionsString;
    default:
        return MessageOptionsString;
    }
}

// A key missing from the profile counts as switched on. The level is read only for the message
// options and is 0 for the other kinds.
msgmode read_msgmode(int kind)
{
    const char *section = msg_options_section(kind);
    msgmode m;
    m.name = profile_int(section, "name", 1) != 0;
    m.type = profile_int(section, "type", 1) != 0;
    m.value = profile_int(section, "value", 1) != 0;
    m.msglevel = kind == kMessageOptions ? profile_int(section, "msglevel", 1) != 0 : 0;
    return m;
}

bool save_msgmode(int kind, const msgmode &mode, bool with_level)
{
    const char *section = msg_options_section(kind);
    struct {
        const char *key;
        int value;
    } keys[] = {{"name", mode.name}, {"type", mode.type}, {"value", mode.value}, {"msglevel", mode.msglevel}};
    bool ok = true;
    for (auto &k : keys) {
        // Without the level the loop ends at the last key, leaving the stored level untouched, so
        // msglevel has to stay last in the array.
        if (!with_level && k.key == keys[3].key)
            break;
        char text[16];
        snprintf(text, sizeof text, "%d", k.value ? 1 : 0);
        // The write comes first in the expression, so the remaining keys are still written after
        // one has failed.
        ok = profile_write(section, k.key, text) && ok;
    }
    return ok;
}

// Must agree with the table in parts_for_mode. Name and value without type give 3, and row 3 there
// is {1, 0, 1}.
int display_mode_for(const msgmode &m)
{
    if (!m.name && !m.value && !m.type)
        return 7;
    if (m.name && m.value && m.type)
        return 6;
    if (!m.name && !m.value)
        return 2;
    if (m.name) {
        if (m.value)
            return 3;
        return m.type ? 4 : 0;
    }
    return m.type ? 5 : 1;
}

void parts_for_mode(int mode, int *name, int *type, int *value)
{
    // name, type, value per mode 0..7
    static const int parts[8][3] = {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 1},
                                    {1, 1, 0}, {0, 1, 1}, {1, 1, 1}, {0, 0, 0}};
    // A mode outside 0 to 7 shows no part, like mode 7.
    const int *p = parts[mode >= 0 && mode < 8 ? mode : 7];
    *name = p[0];
    *type = p[1];
    *value = p[2];
}
