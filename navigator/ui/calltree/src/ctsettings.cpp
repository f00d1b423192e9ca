// The call-tree settings in the user profile.
#include "navcalltree/ctsettings.h"

#include <navkit/navkit.h>

#include <string>

// Pairs each integer setting's profile key with its member pointer. read and write both walk this
// table, so a row added here is loaded and saved with no further code, and a renamed key loses
// touch with values already stored under the old one.
const std::array<CallTreeSettings::Key, 14> &CallTreeSettings::keys()
{
    static const std::array<Key, 14> table{{
        {"ShowCallsAll", &CallTreeSettings::ShowCallsAll},
        {"ShowCallersAll", &CallTreeSettings::ShowCallersAll},
        {"HideCallsAll", &CallTreeSettings::HideCallsAll},
        {"HideCallersAll", &CallTreeSettings::HideCallersAll},
        {"ShowCallsLevel", &CallTreeSettings::ShowCallsLevel},
        {"ShowCallersLevel", &CallTreeSettings::ShowCallersLevel},
        {"HideCallsLevel", &CallTreeSettings::HideCallsLevel},
        {"HideCallersLevel", &CallTreeSettings::HideCallersLevel},
        {"RemoveOrphans", &CallTreeSettings::RemoveOrphans},
        {"LeaveIfCalledByOthers", &CallTreeSettings::LeaveIfCalledByOthers},
        {"LeaveIfCallerOfOthers", &CallTreeSettings::LeaveIfCallerOfOthers},
        {"CompactView", &CallTreeSettings::CompactView},
        {"ShowParameters", &CallTreeSettings::ShowParameters},
        {"ShowLibraryFunctions", &CallTreeSettings::ShowLibraryFunctions},
    }};
    return table;
}

void CallTreeSettings::read(const char *section)
{
    // Fallbacks come from a fresh object, so the result does not depend on what this one held
    // before.
    const CallTreeSettings defaults;
    for (const Key &k : keys())
        this->*k.field = profile_int(section, k.name, defaults.*k.field);
    auto colour = [section](const char *prefix, const std::array<int, 3> &def) {
        static const char *const parts[] = {"_red", "_green", "_blue"};
        std::array<int, 3> c{};
        for (int i = 0; i < 3; ++i) {
            int v = profile_int(section, (std::string(prefix) + parts[i]).c_str(), def[size_t(i)]);
            // A component out of range falls back alone: a green of 300 gives the default green
            // while the red and blue read stay.
            c[size_t(i)] = v >= 0 && v <= 255 ? v : def[size_t(i)];
        }
        return c;
    };
    shown_colour = colour("shown", defaults.shown_colour);
    select_colour = colour("select", defaults.select_colour);
}

bool CallTreeSettings::write(const char *section) const
{
    bool ok = true;
    // The write stands before "&& ok", so one failed key does not keep the later ones from being
    // written.
    for (const Key &k : keys())
        ok = profile_write(section, k.name, std::to_string(this->*k.field).c_str()) && ok;
    return ok;
}
