// The title a window carries (WM_NAME), or "" when it has none: how the
// benchmarks that drive a program from outside recognise its windows.
#pragma once

#include <string>

#include <X11/Xlib.h>

inline std::string windowTitle(Display *d, Window w)
{
    char *name = nullptr;
    std::string t;
    if (XFetchName(d, w, &name) && name) {
        t = name;
        XFree(name);
    }
    return t;
}
