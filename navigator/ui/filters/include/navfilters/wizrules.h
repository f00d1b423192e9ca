// The filter wizard's rules as the navigator keeps them: five rules, each
// with its name, description format and suggested action from the string
// tables, two flags and two numbers. Read from and written to the
// "NewFWRule" section of a profile, and sent to the engine whole ("wiz_init"
// for each rule). The engine evaluates the rules; it knows each by its name.
#pragma once

class GString;
class FilterWizardRule;

class WizRule {
public:
    WizRule() = default;
    ~WizRule();
    WizRule(const WizRule &) = delete;
    WizRule &operator=(const WizRule &) = delete;
    // Copies the texts (a null text stays null), keeps the flags and takes
    // `argumentCount` pairs from the variable arguments: an argument's name
    // (a constant text, not copied) followed by its value (int).
    void create(const GString *name, const GString *format, const GString *action, int active, int autoExclude,
                int argumentCount, ...);
    // Takes over a rule edited in the rule editor: each argument's current
    // value (the edited one, else the loaded one), then both flags.
    void change(FilterWizardRule *edited);
    // Argument i's value, 0 outside the arguments.
    int value(int i) const { return i >= 0 && i < argument_count ? values[i] : 0; }

    GString *name = nullptr;
    GString *format = nullptr;
    GString *action = nullptr;
    int active = 0;
    int auto_exclude = 0;
    int argument_count = 0;
    int *values = nullptr;
    const char **argument_names = nullptr;
};

class WizRules {
public:
    static constexpr int kRules = 5;
    // Fills the shared texts, then reads every rule from the profile (the
    // application's when it keeps a rule set of its own, else the user's).
    WizRules();
    ~WizRules();
    WizRules(const WizRules &) = delete;
    WizRules &operator=(const WizRules &) = delete;

    // Rule i, null outside 0 to 4.
    WizRule *rule(int i) const { return i >= 0 && i < kRules ? rules_[i] : nullptr; }
    // The first rule whose name equals `name`, or null.
    WizRule *find(const GString *name) const;
    // The stored value of rule i ("kind;active;auto;n;total;"), or its
    // default when none is stored; null for i of 5 or more or without a
    // profile. The text lives until the next call.
    static const char *getsettings(int i);
    // Writes the five rules (and "defined") to the application's profile,
    // else the user's, and flushes it.
    void savesettings() const;
    // The same with every rule active and not excluding automatically (the
    // numbers as they are), and the wizard switched off ("FW" "autoall" and
    // "on" 0). The rules in memory stay as they were.
    void resetsettings() const;
    // Sends every rule to the engine ("wiz_init").
    void initRules() const;
    // The texts of the five rules from the texts table, shared by every
    // rule set (an absent key gives an empty text).
    static void fillGStringArrays();
    static GString *gRuleNames[kRules];
    static GString *gRuleFormats[kRules];
    static GString *gRuleActions[kRules];
    // The kind names the profile stores and the table's defaults.
    struct Default {
        const char *kind;
        const char *name_key, *format_key, *action_key;
        int active, auto_exclude, copies, total;
    };
    static const Default kDefaults[kRules];
    static const char *const kArgumentNames[2];

private:
    void write(int reset) const;
    WizRule *rules_[kRules] = {};
};

// The profile the wizard's settings are read from: the application's when
// one is open, else the user's (null when neither).
const char *wizard_settings_profile();
