// Keys of a test's display for characters its keyboard map lacks.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>
#include <X11/Xlib.h>

namespace celvane::test {

// Gives unused key codes of the display the symbols of `syms` for good,
// so that xdotool finds each on the keyboard: a symbol it maps itself for
// one key press only may be gone again when a busy program looks the key
// up, and the program then sees a key of no symbol. Throws when the
// display cannot be opened or has too few free key codes.
inline void mapKeys(const std::string &display, const std::vector<std::string> &names)
{
    Display *dpy = XOpenDisplay(display.c_str());
    if (!dpy)
        throw std::runtime_error("cannot open display " + display);
    int lo = 0, hi = 0, per = 0;
    XDisplayKeycodes(dpy, &lo, &hi);
    KeySym *map = XGetKeyboardMapping(dpy, (KeyCode)lo, hi - lo + 1, &per);
    size_t next = 0;
    for (int code = hi; code >= lo && next < names.size(); code--) {
        bool unused = true;
        for (int i = 0; i < per; i++)
            unused = unused && map[(code - lo) * per + i] == NoSymbol;
        if (!unused)
            continue;
        KeySym sym = XStringToKeysym(names[next].c_str());
        KeySym both[2] = {sym, sym};
        XChangeKeyboardMapping(dpy, code, 2, both, 1);
        next++;
    }
    XFree(map);
    XSync(dpy, False);
    XCloseDisplay(dpy);
    if (next < names.size())
        throw std::runtime_error("no free key codes on " + display);
}

}  // namespace celvane::test
