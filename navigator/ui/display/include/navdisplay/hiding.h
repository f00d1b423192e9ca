// The display manager's hiding and filter-set services that stand on the
// application database alone: the reveal strings of hidden items, telling
// the engine of a reveal, saving the activity set under a chosen name, and
// re-evaluating the expression dialogs of every window after the source
// view moved to another message.
#pragma once

#include <model/apdmsg.h>
#include <model/pio.h>

#include <functional>
#include <string>
#include <vector>

class BrowserMgr;
class ModelDatabase;

// What a reveal string names: the kinds follow the program's type numbers.
enum RevealKind { kRevealNothing = 10, kRevealObject = 11, kRevealClass = 12, kRevealBranch = 13 };

struct RevealItem {
    int kind = kRevealNothing;
    std::string object, cls;
    bool hasObject = false, hasClass = false;
    int instance = 0;
};

// "Class Node", "Object obj (Class Node Instance 3)" or "Object Branch obj
// (Class Node Instance 3)"; words are single-blank separated and matched
// exactly. A null text parses as an empty one.
RevealItem parse_reveal_string(const char *text);

// Tells the engine to reveal the item in view 0 (first reference), 1
// (creation tree) or 2 (ordered); answers the engine's result.
int reveal_update(ModelDatabase &db, int view, const RevealItem &item);

// Reveals the item a reveal string names: in the open view (`inView`, when
// given) and in the engine whenever the string names a whole item.
// Answers the engine's result (0 when it was not told).
int reveal(ModelDatabase &db, int view, const char *text,
           const std::function<void(int view, const RevealItem &item)> &inView = nullptr);

// Whether `path` can be written without touching it: an existing file that
// may be written, or a new name in a directory that may be written to.
bool writable_without_truncating(const char *path);

// Saves the activity set under `path` through the engine's save, which
// writes a new file and renames it over the old: a failing save leaves the
// filter database as it was. An unwritable name gets the cannot-write
// report. Answers 1 when the engine saved it.
int save_activity_set(ModelDatabase &db, const char *path);

// Every window's expression dialogs re-evaluated for `call`, inside one
// busy period of its own (an enclosing one stays as it is).
void exprupdate(const std::vector<BrowserMgr *> &managers, Sp<ApdCallMessage> call);
