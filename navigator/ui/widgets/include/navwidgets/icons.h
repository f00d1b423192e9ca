// The icon picture and icon name of every top-level navigator window: one
// picture ("Kstrn" in "icons.vrf") for all, the name by icon kind (full
// names under a Motif window manager, short ones otherwise).
#pragma once

#include <views/vrsc.h>

class Icons {
public:
    Icons();
    ~Icons();
    Icons(const Icons &) = delete;
    Icons &operator=(const Icons &) = delete;
    void setIconForView(VAppView *view, int kind);
    VString *icon_name(int kind);
    VString *full_icon_name(int kind);
    VString *short_icon_name(int kind);
    int open_file();
    void close_file();
    bool motifWm() const { return motif_wm; }

private:
    VRscArchiver *archiver;
    bool motif_wm = false;
    bool open_ = false;
};

extern Icons *view_icons;
