// The filter wizard's five rules: their texts from the string tables, their
// flags and numbers in the "NewFWRule" section of a profile, and the whole
// set sent to the engine.
#include "navfilters/wizrules.h"
#include "navfilters/filterwizard.h"
#include "navfilters/wizardrules.h"

#include <appdb/appdb.h>
#include <appstate/appinfo.h>
#include <navbase/gstring.h>
#include <navbase/gtables.h>
#include <navbase/profile.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
constexpr const char *kSection = "NewFWRule";
constexpr const char *kWizardSection = "FW";

// The profile key of a rule is its index in decimal, "0" to "4". Sixteen characters hold any
// 32-bit int with its sign.
std::string stored(int i)
{
    char key[16];
    snprintf(key, sizeof key, "%d", i);
    return key;
}

const char *user_profile() { return AppInfo::user_profile(); }
const char *application_profile() { return appinfo ? appinfo->get_appini() : nullptr; }

// The profile the rules are written to: the application's, else the user's.
const char *writing_profile()
{
    const char *app = application_profile();
    return app ? app : user_profile();
}

GString *copy(const GString *g) { return g ? new GString(g) : nullptr; }
}  // namespace

// The position of a row is the rule's identity: it selects the texts, the profile key and the
// entry in rules_. Reordering rows would attach stored settings to other rules. The last four
// numbers are the active flag, the auto-exclude flag, the copies and the total.
const WizRules::Default WizRules::kDefaults[kRules] = {
    {"m_from_n", "M_FROM_N_TXT", "M_FROM_N_FORMAT_TXT", "M_FROM_N_ACTION_TXT", 1, 0, 3, 8},
    {"m_vfs_from_n", "M_VFS_FROM_N_TXT", "M_VFS_FROM_N_FORMAT_TXT", "M_VFS_FROM_N_ACTION_TXT", 1, 0, 3, 8},
    {"m_gfs_from_n", "M_GFS_FROM_N_TXT", "M_GFS_FROM_N_FORMAT_TXT", "M_GFS_FROM_N_ACTION_TXT", 1, 0, 3, 8},
    {"m_fs_from_n_cls", "M_FS_FROM_N_CLS_TXT", "M_FS_FROM_N_CLS_FORMAT_TXT", "M_FS_FROM_N_CLS_ACTION_TXT", 1, 0, 3,
     8},
    {"m_members_from_n", "M_MEMBERS_FROM_N_TXT", "M_MEMBERS_FROM_N_FORMAT_TXT", "M_MEMBERS_FROM_N_ACTION_TXT", 1, 0,
     14, 15},
};
const char *const WizRules::kArgumentNames[2] = {"n copies", "total"};
// Shared by all WizRules objects and filled again by each constructor. Rules hold copies of these
// strings, so a refill does not disturb rules that already exist.
GString *WizRules::gRuleNames[kRules] = {};
GString *WizRules::gRuleFormats[kRules] = {};
GString *WizRules::gRuleActions[kRules] = {};

const char *wizard_settings_profile()
{
    const char *app = application_profile();
    return app ? app : user_profile();
}

// ---------------------------------------------------------------- one rule

WizRule::~WizRule()
{
    delete name;
    delete format;
    delete action;
    delete[] values;
    // Frees the array of pointers but not the names it points to, which belong to the caller of
    // create().
    delete[] argument_names;
}

// Takes argumentCount pairs of a const char * and an int after the fixed parameters. The compiler
// cannot check them, so count, order and types must match exactly.
void WizRule::create(const GString *name_, const GString *format_, const GString *action_, int active_,
                     int autoExclude, int argumentCount, ...)
{
    // The old contents go first, which allows a second create() on the same rule. The strings
    // passed in must therefore not be the rule's own.
    delete name;
    delete format;
    delete action;
    delete[] values;
    delete[] argument_names;
    name = copy(name_);
    format = copy(format_);
    action = copy(action_);
    active = active_;
    auto_exclude = autoExclude;
    argument_count = argumentCount > 0 ? argumentCount : 0;
    values = new int[size_t(argument_count) + 1]();
    argument_names = new const char *[size_t(argument_count) + 1]();
    va_list ap;
    va_start(ap, argumentCount);
    for (int i = 0; i < argument_count; ++i) {
        argument_names[i] = va_arg(ap, const char *);
        values[i] = va_arg(ap, int);
    }
    va_end(ap);
}

// Takes over the numbers and the two flags; name, format and action stay as they are. The shorter
// of the two argument lists sets the limit, so neither array is overrun.
void WizRule::change(FilterWizardRule *edited)
{
    if (!edited)
        return;
    if (FilterWizardArgs *args = edited->args)
        for (int i = 0; i < args->count() && i < argument_count; ++i)
            if (const FilterWizardArg *a = args->current_arg(i))
                values[i] = a->value;
    active = edited->active;
    auto_exclude = edited->auto_exclude;
}

// ---------------------------------------------------------------- the set

void WizRules::fillGStringArrays()
{
    for (int i = 0; i < kRules; ++i) {
        GString **slots[3] = {&gRuleNames[i], &gRuleFormats[i], &gRuleActions[i]};
        const char *keys[3] = {kDefaults[i].name_key, kDefaults[i].format_key, kDefaults[i].action_key};
        for (int k = 0; k < 3; ++k) {
            delete *slots[k];
            // A text missing from the tables becomes an empty string, so the slots are non-null
            // after this and the rules can be built from them.
            const GString *text = GStringTables::GetGString(1, keys[k]);
            *slots[k] = text ? new GString(text) : new GString("");
        }
    }
}

WizRules::WizRules()
{
    // Must come before the loop, which copies the texts into the new rules.
    fillGStringArrays();
    for (int i = 0; i < kRules; ++i) {
        const Default &d = kDefaults[i];
        int numbers[4] = {d.active, d.auto_exclude, d.copies, d.total};
        // "kind;active;auto;n;total;": the kind is not read (the texts come
        // from the tables by position). A value missing a field keeps the
        // table's defaults for the whole rule; an empty field reads as 0.
        if (const char *value = getsettings(i)) {
            std::vector<std::string> fields;
            const char *p = value;
            // Each field counts only with its closing semicolon. "m_from_n;1;0;4;9;" gives five
            // fields and the numbers 1, 0, 4, 9; without the last semicolon there are four, and
            // the defaults stay.
            for (int f = 0; f < 5; ++f) {
                const char *semi = strchr(p, ';');
                if (!semi)
                    break;
                fields.emplace_back(p, size_t(semi - p));
                p = semi + 1;
            }
            // The + 1 steps over the kind, so field 1 fills numbers[0], the active flag.
            if (fields.size() == 5)
                for (int f = 0; f < 4; ++f)
                    numbers[f] = atoi(fields[size_t(f) + 1].c_str());
        }
        rules_[i] = new WizRule;
        rules_[i]->create(gRuleNames[i], gRuleFormats[i], gRuleActions[i], numbers[0], numbers[1], 2,
                          kArgumentNames[0], numbers[2], kArgumentNames[1], numbers[3]);
    }
}

WizRules::~WizRules()
{
    for (WizRule *&r : rules_) {
        delete r;
        r = nullptr;
    }
}

WizRule *WizRules::find(const GString *name) const
{
    if (!name)
        return nullptr;
    // Compares the displayed names and returns the first match, or null if there is none.
    for (WizRule *r : rules_)
        if (r && r->name && r->name->gstrcmp(name) == 0)
            return r;
    return nullptr;
}

// Returns the stored line for one rule, or the default line if the key is absent. The pointer
// leads into a static string that the next call overwrites, so it has to be used up before then.
const char *WizRules::getsettings(int i)
{
    static std::string result;
    result.clear();
    // An application keeps a rule set of its own once one was saved there.
    const char *profile = application_profile();
    // Without its "defined" mark an application's profile is passed over and the user's is read
    // instead.
    if (!profile || GetQRKPrivateProfileInt(kSection, "defined", 0, profile) == 0)
        profile = user_profile();
    if (i < 0 || i >= kRules || !profile)
        return nullptr;
    const Default &d = kDefaults[i];
    char def[128];
    snprintf(def, sizeof def, "%s;%d;%d;%d;%d;", d.kind, d.active, d.auto_exclude, d.copies, d.total);
    // For "m_from_n;1;0;3;8;" the default has 17 characters and the buffer 49, which leaves room
    // for longer numbers.
    std::vector<char> buffer(strlen(def) + 32);
    GetQRKPrivateProfileString(kSection, stored(i).c_str(), def, buffer.data(), int(buffer.size()), profile);
    result = buffer.data();
    return result.c_str();
}

// Writes all the rules in the format the constructor reads, with a semicolon after every field
// including the last. The profile is the application's if there is one, even when the rules were
// read from the user's.
void WizRules::write(int reset) const
{
    const char *profile = writing_profile();
    if (!profile)
        return;
    // This mark makes getsettings() read the application's profile from now on, so the complete
    // set has to follow it.
    WriteQRKPrivateProfileString(kSection, "defined", "1", profile);
    for (int i = 0; i < kRules; ++i) {
        const WizRule *r = rules_[i];
        if (!r)
            continue;
        std::string value = std::string(kDefaults[i].kind) + ";" + std::to_string(reset ? 1 : r->active) + ";" +
                            std::to_string(reset ? 0 : r->auto_exclude) + ";";
        for (int a = 0; a < r->argument_count; ++a)
            value += std::to_string(r->values[a]) + ";";
        WriteQRKPrivateProfileString(kSection, stored(i).c_str(), value.c_str(), profile);
    }
    if (reset) {
        WriteQRKPrivateProfileString(kWizardSection, "autoall", "0", profile);
        WriteQRKPrivateProfileString(kWizardSection, "on", "0", profile);
    }
    FlushProfile(profile);
}

void WizRules::savesettings() const { write(0); }
// Changes the profile alone; the rules in memory keep their values.
void WizRules::resetsettings() const { write(1); }

// Hands each rule to the engine with its flags and then its numbers, copies before total. Without
// a database it does nothing.
void WizRules::initRules() const
{
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    if (!db)
        return;
    // The engine knows a rule by its kind ("m_from_n"); the name shown to
    // the user is the texts table's.
    for (int i = 0; i < kRules; ++i)
        if (const WizRule *r = rules_[i]) {
            GString kind(kDefaults[i].kind);
            db->FilterWizardInit(&kind, r->format, r->action, r->active, r->auto_exclude, r->value(0), r->value(1));
        }
}
