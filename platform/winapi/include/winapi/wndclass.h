// Window classes a program registers: their class styles and background.
// The layer draws every window itself, so a class mostly names windows;
// a class with CS_SAVEBITS marks short-lived pop-ups (drop-down palettes),
// which the layer places itself, unframed by a window manager.
#pragma once

#include "winapi/winapi.h"

enum : UINT {
    CS_VREDRAW = 0x0001, CS_HREDRAW = 0x0002, CS_DBLCLKS = 0x0008, CS_OWNDC = 0x0020, CS_CLASSDC = 0x0040,
    CS_SAVEBITS = 0x0800,
};
typedef void *HBRUSH;
typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
struct WNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra, cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    const char *lpszMenuName;
    const char *lpszClassName;
};
// 0 when the name is empty or taken
WORD RegisterClass(const WNDCLASS *wc);
BOOL GetClassInfo(HINSTANCE instance, const char *name, WNDCLASS *out);
// A class of these styles, made once and named after them; the name lives
// as long as the process.
const char *AfxRegisterWndClass(UINT style, HCURSOR cursor = nullptr, HBRUSH background = nullptr, HICON icon = nullptr);
