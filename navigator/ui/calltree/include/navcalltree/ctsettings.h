// What a call-tree window remembers between runs: how far one command
// shows or hides calls and callers, which nodes a hide leaves, and how the
// nodes look. The primary window keeps them in section "CallTreeView" of
// the user profile, a secondary one in "SecondaryCallTreeView".
#pragma once

#include <array>

struct CallTreeSettings {
    int ShowCallsAll = 0;
    int ShowCallersAll = 0;
    int HideCallsAll = 0;
    int HideCallersAll = 0;
    int ShowCallsLevel = 1;
    int ShowCallersLevel = 1;
    int HideCallsLevel = 1;
    int HideCallersLevel = 1;
    int RemoveOrphans = 1;
    int LeaveIfCalledByOthers = 1;
    int LeaveIfCallerOfOthers = 1;
    int CompactView = 1;
    int ShowParameters = 1;
    int ShowLibraryFunctions = 1;
    // The colour of the nodes the last show reached and of the selection
    // (red, green, blue); read, never written.
    std::array<int, 3> shown_colour{255, 0, 0};
    std::array<int, 3> select_colour{0, 0, 255};

    static constexpr const char *kPrimarySection = "CallTreeView";
    static constexpr const char *kSecondarySection = "SecondaryCallTreeView";

    // The fourteen numbers by key, in the order they are written.
    struct Key {
        const char *name;
        int CallTreeSettings::*field;
    };
    static const std::array<Key, 14> &keys();

    // Reads the section; a missing key gives its default and a colour
    // component outside 0-255 is taken as its default.
    void read(const char *section);
    // Writes the fourteen numbers to the section; false when the profile
    // cannot be written.
    bool write(const char *section) const;
};
