// The engine configuration in the profiles: the switches of the
// "configure" request, kept as "0"/"1" keys (the reference level as its
// number) in section "Preferences dialog". The first nineteen keys come
// from the profile the caller names (the project's or executable's own,
// or the user's); the source and reference options always come from the
// user profile.
#pragma once

struct ApplicationConfig;

namespace EngineConfig {
inline constexpr const char *kSection = "Preferences dialog";

// One key of the configuration: its field, its default when a profile
// lacks it, whether it lives in the user profile whatever profile is
// named, and whether it is ever written ("show_struct" is only read).
struct Key {
    const char *name;
    short ApplicationConfig::*field;
    int profile_default;
    bool user;
    bool written;
};
// Every key, in reading and writing order: the nineteen of the named
// profile, then the six of the user profile ("RefLevel", a number, last).
extern const Key kKeys[];
extern const int kKeyCount;

// A new record (the caller deletes it): the record defaults overlaid with
// every key of `profile`, absent keys giving their profile defaults.
ApplicationConfig *get_config(const char *profile, const char *user_profile);
// A new record: a copy of `base` where `profile` holds a key with 0 or 1
// for the first nineteen fields; any other value leaves the base's.
ApplicationConfig *get_app_config(const ApplicationConfig *base, const char *profile, const char *user_profile);
// Writes the eighteen switches the Preferences dialog edits, "1" or "0";
// the caller flushes.
void save_config_settings(const ApplicationConfig &config, const char *profile);
}  // namespace EngineConfig
