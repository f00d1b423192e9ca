// The registry of window classes.
#include "winapi/wndclass.h"

#include "internal.h"

#include <cstdio>
#include <map>
#include <string>

namespace {
struct ClassRec {
    WNDCLASS wc;
    std::string name;
};
std::map<std::string, ClassRec> &classes()
{
    static std::map<std::string, ClassRec> all;
    return all;
}
}  // namespace

WORD RegisterClass(const WNDCLASS *wc)
{
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName || classes().count(wc->lpszClassName))
        return 0;
    ClassRec &r = classes()[wc->lpszClassName];
    r.wc = *wc;
    r.name = wc->lpszClassName;
    r.wc.lpszClassName = r.name.c_str();
    r.wc.lpszMenuName = nullptr;
    return (WORD)(0xC000 + classes().size());
}

BOOL GetClassInfo(HINSTANCE, const char *name, WNDCLASS *out)
{
    auto it = name ? classes().find(name) : classes().end();
    if (it == classes().end())
        return FALSE;
    if (out)
        *out = it->second.wc;
    return TRUE;
}

const char *AfxRegisterWndClass(UINT style, HCURSOR cursor, HBRUSH background, HICON icon)
{
    char name[96];
    snprintf(name, sizeof name, "Afx:%x:%p:%p:%p", style, cursor, background, icon);
    auto it = classes().find(name);
    if (it != classes().end())
        return it->second.name.c_str();
    WNDCLASS wc {style, nullptr, 0, 0, nullptr, icon, cursor, background, nullptr, name};
    RegisterClass(&wc);
    return classes()[name].name.c_str();
}

namespace winapi::detail {
UINT classStyleOf(const std::string &name)
{
    auto it = classes().find(name);
    return it == classes().end() ? 0 : it->second.wc.style;
}
}  // namespace winapi::detail
