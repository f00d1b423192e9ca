/*
 * Moves the engine's options between profile files and an ApplicationConfig, driven by one table
 * that ties each key to a member. Rows marked as user keys are read from the user profile, the
 * other rows from the profile passed beside it. Both loaders return a new object that the caller
 * must delete. Saving covers non-user rows alone, so changed user keys are not stored here.
 */
#include "prefs/engineconfig.h"

#include <appstate/settings.h>
#include <navbase/profile.h>

namespace EngineConfig {
// A row holds the key, the member, the value for an absent key, whether the key lives in the user
// profile, and whether saving may write it. Every loop below runs over this table.
const Key kKeys[] = {
    {"hidden", &ApplicationConfig::hidden, 0, false, true},
    {"string", &ApplicationConfig::string, 0, false, true},
    {"aggregate", &ApplicationConfig::aggregate, 0, false, true},
    {"base", &ApplicationConfig::base, 0, false, true},
    {"ExFC", &ApplicationConfig::ExFC, 1, false, true},
    {"ExFD", &ApplicationConfig::ExFD, 1, false, true},
    {"ExFM", &ApplicationConfig::ExFM, 1, false, true},
    {"ExFG", &ApplicationConfig::ExFG, 1, false, true},
    {"ExOH", &ApplicationConfig::ExOH, 1, false, true},
    {"ExOA", &ApplicationConfig::ExOA, 1, false, true},
    {"ExOS", &ApplicationConfig::ExOS, 1, false, true},
    {"ExOT", &ApplicationConfig::ExOT, 1, false, true},
    {"ExOAG", &ApplicationConfig::ExOAG, 0, false, true},
    {"ExOB", &ApplicationConfig::ExOB, 0, false, true},
    {"ptr_val", &ApplicationConfig::ptr_val, 0, false, true},
    {"break_ptr", &ApplicationConfig::break_ptr, 0, false, true},
    {"break_dwc", &ApplicationConfig::break_dwc, 0, false, true},
    {"break_dwa", &ApplicationConfig::break_dwa, 1, false, true},
    // Read but never written: the engine always gets structures shown.
    {"show_struct", &ApplicationConfig::show_struct, 0, false, false},
    {"SOasi", &ApplicationConfig::SOasi, 0, true, true},
    {"SOsix", &ApplicationConfig::SOsix, 1, true, true},
    {"SOani", &ApplicationConfig::SOani, 1, true, true},
    {"LRef", &ApplicationConfig::LRef, 1, true, true},
    {"MovRefOnDel", &ApplicationConfig::MovRefOnDel, 1, true, true},
    {"RefLevel", &ApplicationConfig::RefLevel, 1, true, true},
};
const int kKeyCount = int(sizeof kKeys / sizeof kKeys[0]);
}  // namespace EngineConfig

namespace {
using EngineConfig::Key;

int read(const Key &k, const char *profile, int default_value)
{
    return GetQRKPrivateProfileInt(EngineConfig::kSection, k.name, default_value, profile);
}

void read_user_keys(ApplicationConfig *c, const char *user_profile)
{
    for (int i = 0; i < EngineConfig::kKeyCount; ++i)
        if (const Key &k = EngineConfig::kKeys[i]; k.user)
            c->*k.field = short(read(k, user_profile, k.profile_default));
}
}  // namespace

namespace EngineConfig {

ApplicationConfig *get_config(const char *profile, const char *user_profile)
{
    auto *c = new ApplicationConfig;
    for (int i = 0; i < kKeyCount; ++i)
        if (const Key &k = kKeys[i]; !k.user)
            c->*k.field = short(read(k, profile, k.profile_default));
    read_user_keys(c, user_profile);
    return c;
}

// Lays a profile over a copy of base, where only a stored 0 or 1 counts. With ExFC at 1 in base, a
// stored 0 gives 0, while a missing key or a stored 5 leaves 1.
ApplicationConfig *get_app_config(const ApplicationConfig *base, const char *profile, const char *user_profile)
{
    auto *c = new ApplicationConfig(base);
    for (int i = 0; i < kKeyCount; ++i) {
        if (kKeys[i].user)
            continue;
        int v = read(kKeys[i], profile, 2);   // 2: no key, keep the base's
        if (v == 0 || v == 1)
            c->*kKeys[i].field = short(v);
    }
    // User keys do not inherit from base: one absent from the user profile takes its table
    // default.
    read_user_keys(c, user_profile);
    return c;
}

void save_config_settings(const ApplicationConfig &config, const char *profile)
{
    // Any nonzero member is stored as "1", a form get_app_config accepts.
    for (int i = 0; i < kKeyCount; ++i)
        if (const Key &k = kKeys[i]; !k.user && k.written)
            WriteQRKPrivateProfileString(kSection, k.name, config.*k.field ? "1" : "0", profile);
}

}  // namespace EngineConfig
