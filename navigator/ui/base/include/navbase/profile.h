// The navigator's profiles: settings files named by their path, held in
// memory from CreateProfile until FreeProfile, written back whole by
// FlushProfile. Keys are "section:entry". At most five are open at once.
#pragma once

#include <string>

inline constexpr int kProfileSlots = 5;

namespace navbase {
// The error handler's "cannot access file" report (codes: 0 cannot
// create, 3 cannot write, 7 settings of another system); unset means no
// error handler exists yet and faults go to the fault log instead.
using CannotAccessHook = void (*)(const char *text, int code, int always);
void setProfileErrorHook(CannotAccessHook hook);
}  // namespace navbase

int CreateProfile(const char *path, const char *creator);
int GetQRKPrivateProfileString(const char *section, const char *entry, const char *default_text, char *buffer,
                               int size, const char *file);
int GetQRKPrivateProfileInt(const char *section, const char *entry, int default_value, const char *file);
int WriteQRKPrivateProfileString(const char *section, const char *entry, const char *value, const char *file);
int FlushProfile(const char *file);
// 1 when a stored value of the key is not to be taken: the signal table
// ("Signals dialog" "no_of_signals" and "signals") of a profile created on
// another system (its "Version" "Createdon"), reported with code 7.
int ignore_this_setting(const char *section, const char *entry, const char *file);
void FreeProfile(int handle);
const char *ProfileValue(const char *file, int i);
int create_file_if_doesnt_exist(const char *path, int create);
// The whole text of a key however long (the store joins values it split
// over lines); the default when the key is absent.
std::string GetQRKPrivateProfileText(const char *section, const char *entry, const char *default_text,
                                     const char *file);
