// The class tree preferences dialog.
#include "navclasses/classprefs.h"

// Supplies only the wording and starting choice to OptionDialog; saving is left to
// ClassDisplay::preferences, which stores the value and rebuilds the lattice only when a confirmed
// choice differs.
V_DEFINE_CLASS(ClassTreePreferences, OptionDialog)

ClassTreePreferences::ClassTreePreferences(VWindow *parent, int x, int y, int show)
    : OptionDialog(parent, x, y, show,
                   {"ClassTreePreferences", "CLASSTREE_PREFERENCES_TITLE", "Class tree preferences",
                    "CLASSPREFS_OPTIONS_TXT", "Options", "CLASSPREFS_SHOW_ANON_STRUCTS_TXT",
                    "Show anonymous structs"})
{
}
