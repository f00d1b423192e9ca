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
class ApplicationDatabase;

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
int reveal_update(ApplicationDatabase &db, int view, const RevealItem &item);

// Reveals the item a reveal string names: in the open view (`inView`, when
// given) and in the engine whenever the string names a whole item.
// Answers the engine's result (0 when it was not told).
int reveal(ApplicationDatabase &db, int view, const char *text,
           const std::function<void(int view, const RevealItem &item)> &inView = nullptr);

// Whether `path` can be written without touching it: an existing file that
// may be written, or a new name in a directory that may be written to.
bool writable_without_truncating(const char *path);

// Saves the activity set under `path` through the engine's save, which
// writes a new file and renames it over the old: a failing save leaves the
// filter database as it was. An unwritable name gets the cannot-write
// report. Answers 1 when the engine saved it.
int save_activity_set(ApplicationDatabase &db, const char *path);

// Every window's expression dialogs re-evaluated for `call`, inside one
// busy period of its own (an enclosing one stays as it is).
void exprupdate(const std::vector<BrowserMgr *> &managers, Sp<ApdCallMessage> call);

class VWindow;

// The engine asks how much of an array to expand: the bounds come from the
// array limits dialog, or, once, from the bounds a data browser handed back
// when it fetched its automatics again.
class ExpandQuery {
public:
    // Asks the user for the bounds; false when cancelled. The default runs
    // the array limits dialog over `parent`.
    using Ask = std::function<bool(int *lower, int *upper)>;
    explicit ExpandQuery(ApplicationDatabase &db, VWindow *parent = nullptr, Ask ask = nullptr);

    void setprevexpandvalues(int lower, int upper);
    // Takes handed-back bounds back when no question came for them.
    void clearprevexpandvalues() { prevSet_ = false; }
    // The engine's "expand_query" text: answered with the bounds, or the
    // data item released when the user cancels.
    void expand_query(char *text);

    bool prevSet() const { return prevSet_; }
    int prevLower() const { return prevLower_; }
    int prevUpper() const { return prevUpper_; }

private:
    bool askDialog(int *lower, int *upper);
    ApplicationDatabase &db_;
    VWindow *parent_;
    Ask ask_;
    bool prevSet_ = false;
    int prevLower_ = 0, prevUpper_ = 0;
};
