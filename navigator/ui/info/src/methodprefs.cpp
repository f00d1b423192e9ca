/*
 * Passes OptionDialog the texts for the function list preferences; its one option decides whether
 * library functions are shown, starting from show_library.
 */
#include "navinfo/methodprefs.h"

V_DEFINE_CLASS(MethodPreferences, OptionDialog)

MethodPreferences::MethodPreferences(VWindow *parent, int x, int y, int show_library)
    : OptionDialog(parent, x, y, show_library,
                   {"MethodPreferences", "METHOD_PREFERENCES_TITLE", "Function list preferences",
                    "METHOD_OPTIONS_TXT", "Options", "METHOD_SHOW_LIBRARY_FUNCTIONS_TXT",
                    "Show library functions"})
{
}
