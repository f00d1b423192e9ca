// The four options of a message line (how much of each argument shows),
// the profile sections that keep them and the argument display mode they
// give. Copied by value between views, panes and the options dialog.
#pragma once

struct msgmode {
    int msglevel = 1;   // indentation by process, task or thread: kept, shown, never acted on
    int name = 1;
    int value = 1;
    int type = 1;
};

// Which view the options belong to: the dialog's kind and the section.
enum MsgOptionsKind : int { kMessageOptions = 0, kStackOptions = 1, kFullStackOptions = 2 };

extern const char *const MessageOptionsString;     // "MessageOptions"
extern const char *const StackOptionsString;       // "StackOptions"
extern const char *const FullStackOptionsString;   // "FullStackOptions"
const char *msg_options_section(int kind);

// The options a view opens with, from the navigator profile (navkit's
// profile): "name", "type", "value" (default 1) and, for message views
// only, "msglevel" (default 1); stack views leave msglevel 0.
msgmode read_msgmode(int kind);
// Writes "name", "type", "value" and, when with_level, "msglevel" as "%d"
// and flushes the profile; false when the profile cannot be written.
bool save_msgmode(int kind, const msgmode &mode, bool with_level);

// The argument display mode 0-7 for the name, value and type flags:
//   name value type -> mode       name value type -> mode
//    0    0    0       7           1    0    0       0
//    1    1    1       6           0    1    1       5
//    0    0    1       2           0    1    0       1
//    1    1    0       3           1    0    1       4
int display_mode_for(const msgmode &mode);
// The parts a mode shows.
void parts_for_mode(int mode, int *name, int *type, int *value);
