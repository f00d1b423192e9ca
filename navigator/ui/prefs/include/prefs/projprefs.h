// What the Project Preferences dialog makes of its fields when the user
// presses OK: the texts cut into lists, the radio buttons into a level,
// and the header-cache size checked, so that the dialog can stay open
// with a message instead of sending the engine a size it cannot use.
#pragma once

#include "prefs/projectfile.h"

#include <string>

// The header cache in megabytes: the engine counts it in bytes in an int.
inline constexpr long kMinCacheMemory = 1;
inline constexpr long kMaxCacheMemory = 2047;

// The dialog's fields as the user left them.
struct ProjectPreferencesFields {
    std::string macros;       // one or more a line, also cut at "," ":" ";"
    std::string extensions;   // also cut at blanks
    bool build_call_tree = true;
    int verbose_button = 0;   // the checked radio button, -1 for none
    bool cache_headers = true;
    std::string cache_memory;
    bool check_macro_changes = false;
    bool clinkage = false;
    std::string clinkage_extensions;
};

// The dialog's display form of settings read from the project file.
ProjectPreferencesFields project_preferences_fields(const ProjectFile &file);

// The settings for the fields, or false with the message to show (the
// fields are then kept as they are).
bool accept_project_preferences(const ProjectPreferencesFields &fields, ProjectParseSettings *settings,
                                std::string *message);
