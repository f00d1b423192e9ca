// The filter wizard's rules: each watches the window of recent calls for a
// pattern a filter could suppress and offers the user an exclusion. The
// navigator defines the rules and answers the offers; the exclusions taken
// are kept for the "WizUsage" report.
#pragma once

#include "rtrecord.h"

#include "navbase/gstring.h"

#include <deque>
#include <string>
#include <vector>

class Class;
class Function;
class Observer;
class Obuff;
class WizardEvent;
class WizRules;

enum class WizKind { FromN, VfsFromN, GfsFromN, FsFromNCls, InstsOfClassX, MembersFromN };

class WizRule : public RtRecord {
public:
    // A rule of A's record kind whose text fills string values.
    WizRule(const char *name, const char *format) : RtRecord(RtKind::WizRule), name(name), format_(format) {}
    WizRule(WizKind kind, const char *name);
    ~WizRule() override;
    // The description: the template with the arguments filled in (ten
    // integer slots, 0 beyond the count), made once per definition.
    const char *text();
    GString name;
    std::vector<std::string> values;

    // A rule defined by request holds at most this many arguments.
    static constexpr int kMaxArgs = 10;
    void define(int active, int auto_exclude, const char *text, const char *second, const std::vector<int> &args);
    // Argument i; 0 with a fault line outside the arguments.
    int arg(int i) const;
    void set_arg(int i, int v);
    static int value_roundup(int v, int max) { return v > max ? max : v; }

    // Whether the pattern is in the window; the subject becomes what was examined.
    bool evaluate(WizRules *rules);
    // The kind's exclusion on the engine's model.
    void exclusion();
    // The offer: the wizard event with the kind's text.
    void activate();
    // 0 a function, 1 a class, 2 all member functions.
    int exclude_kind() const;
    unsigned long exclude_id() const;

    WizKind kind = WizKind::FromN;
    int auto_exclude = 0;
    int active = 1;
    std::vector<int> args;
    std::string second;
    WizardEvent *event = nullptr;
    Function *subject = nullptr;
    Observer *subject_object = nullptr;

private:
    std::string format_;
    std::string text_;
    bool made_ = false;
    bool numeric_ = false;
};

// The most recent calls, newest first: the function called and the object
// that received the call.
struct CallRecord {
    Function *function;
    Observer *object;
};
class CallRecords {
public:
    explicit CallRecords(int capacity = 30) : capacity(capacity) {}
    void add(Function *f, Observer *o);
    // A deleted object: its calls stay in the window with no object.
    void forget(const Observer *o);
    const CallRecord &operator[](int i) const { return calls_[size_t(i)]; }
    int held() const { return int(calls_.size()); }
    int capacity;

private:
    std::deque<CallRecord> calls_;
};

class WizRules {
public:
    ~WizRules();
    // A fresh empty call window at each run start.
    void initialise();
    // Defines or redefines the rule of that name; nullptr (a fault line) for
    // a name that is no rule kind, and for the word that defines nothing.
    WizRule *define(const char *name, int active, int auto_exclude, const char *text, const char *second,
                    const std::vector<int> &args);
    WizRule *find(const char *name) const;
    // The rule of a handle the navigator sent, only when it is one of ours.
    WizRule *by_handle(unsigned long handle) const;
    // One call of the traced program: at most one rule fires.
    void evaluate(Function *f, Observer *o);
    // Takes the rule's exclusion; with quiet 0 the navigator is told.
    void exclusion(WizRule *rule, int quiet);
    void cancellation(WizRule *rule);
    void define_all();
    // An object is freed: no call of the window and no rule keeps it.
    void forget(const Observer *o);
    // The flag the options file sets ("filter_wizard").
    int enabled = 1;
    int on = 0;
    int auto_exclude_all = 0;
    std::vector<WizRule *> rules;
    CallRecords *window = nullptr;
};

// The exclusions taken, oldest first, for the "WizUsage" report.
struct WizAction {
    std::string description;
    WizRule *rule;
};
class WizActions {
public:
    void format(Obuff *out) const;
    std::vector<WizAction> actions;
};

extern WizRules *wizrules;
WizActions &wizactions();
