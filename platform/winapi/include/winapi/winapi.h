// The window layer: the window, framework, menu and drawing interface that
// the scripted window library is written against, implemented on X11.
//
// Window state lives in plain C++ objects (window records, control models,
// menus); each top-level or pop-up window owns one X window and a back
// buffer the layer paints the whole tree into. Without a display the same
// objects work headless, which keeps model tests free of X.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// ---------------------------------------------------------------- basic types
typedef int BOOL;
typedef unsigned int UINT;
typedef unsigned long DWORD;
typedef unsigned short WORD;
typedef unsigned char BYTE;
typedef long LONG;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef uintptr_t UINT_PTR;
typedef const char *LPCSTR;
typedef char *LPSTR;
typedef void *HANDLE;
typedef void *LPVOID;
typedef void *HINSTANCE;
typedef void *HCURSOR;
typedef void *HPALETTE;
typedef int HFILE;

struct WndRec;
typedef WndRec *HWND;
struct MenuRec;
typedef MenuRec *HMENU;
struct FontRec;
typedef FontRec *HFONT;
struct IconRec;
typedef IconRec *HICON;
struct AccelRec;
typedef AccelRec *HACCEL;
namespace winapi {
struct Picture;
}

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

#define LOWORD(l) ((WORD)((uintptr_t)(l) & 0xffff))
#define HIWORD(l) ((WORD)(((uintptr_t)(l) >> 16) & 0xffff))
#define MAKEWPARAM(l, h) ((WPARAM)(((DWORD)(WORD)(l)) | (((DWORD)(WORD)(h)) << 16)))
#define MAKELPARAM(l, h) ((LPARAM)(((DWORD)(WORD)(l)) | (((DWORD)(WORD)(h)) << 16)))
#define RGB(r, g, b) ((DWORD)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)(c))
#define GetGValue(c) ((BYTE)((c) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))
typedef DWORD COLORREF;

struct POINT { LONG x, y; };
struct SIZE { LONG cx, cy; };
struct RECT { LONG left, top, right, bottom; };

class CPoint : public POINT {
public:
    CPoint() { x = y = 0; }
    CPoint(LONG a, LONG b) { x = a; y = b; }
};
class CSize : public SIZE {
public:
    CSize() { cx = cy = 0; }
    CSize(LONG a, LONG b) { cx = a; cy = b; }
};
class CRect : public RECT {
public:
    CRect() { left = top = right = bottom = 0; }
    CRect(LONG l, LONG t, LONG r, LONG b) { left = l; top = t; right = r; bottom = b; }
    CRect(const RECT &r) { *(RECT *)this = r; }
    LONG Width() const { return right - left; }
    LONG Height() const { return bottom - top; }
    BOOL PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    BOOL IsRectEmpty() const { return right <= left || bottom <= top; }
    CPoint TopLeft() const { return CPoint(left, top); }
    void OffsetRect(LONG dx, LONG dy) { left += dx; right += dx; top += dy; bottom += dy; }
    void SetRect(LONG l, LONG t, LONG r, LONG b) { left = l; top = t; right = r; bottom = b; }
};

// ---------------------------------------------------------------- messages
enum : UINT {
    WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003, WM_SIZE = 0x0005,
    WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008, WM_ENABLE = 0x000A,
    WM_SETTEXT = 0x000C, WM_GETTEXT = 0x000D, WM_GETTEXTLENGTH = 0x000E, WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010, WM_ERASEBKGND = 0x0014, WM_SYSCOLORCHANGE = 0x0015, WM_SHOWWINDOW = 0x0018,
    WM_SETCURSOR = 0x0020, WM_MOUSEACTIVATE = 0x0021, WM_GETMINMAXINFO = 0x0024,
    WM_DRAWITEM = 0x002B, WM_MEASUREITEM = 0x002C, WM_SETFONT = 0x0030, WM_GETFONT = 0x0031,
    WM_WINDOWPOSCHANGED = 0x0047, WM_NOTIFY = 0x004E, WM_HELP = 0x0053, WM_CONTEXTMENU = 0x007B,
    WM_NCDESTROY = 0x0082, WM_NCHITTEST = 0x0084, WM_NCLBUTTONDOWN = 0x00A1, WM_NCLBUTTONDBLCLK = 0x00A3,
    WM_KEYFIRST = 0x0100, WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102,
    WM_SYSKEYDOWN = 0x0104, WM_SYSKEYUP = 0x0105, WM_SYSCHAR = 0x0106, WM_KEYLAST = 0x0108,
    WM_INITDIALOG = 0x0110, WM_COMMAND = 0x0111, WM_SYSCOMMAND = 0x0112, WM_TIMER = 0x0113,
    WM_HSCROLL = 0x0114, WM_VSCROLL = 0x0115, WM_INITMENUPOPUP = 0x0117, WM_ENTERIDLE = 0x0121,
    WM_CTLCOLOR = 0x0019, WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202,
    WM_LBUTTONDBLCLK = 0x0203, WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205,
    WM_MBUTTONDOWN = 0x0207, WM_MBUTTONUP = 0x0208,
    WM_MOUSEWHEEL = 0x020A, WM_MDIACTIVATE = 0x0222, WM_DROPFILES = 0x0233,
    WM_CUT = 0x0300, WM_COPY = 0x0301, WM_PASTE = 0x0302, WM_CLEAR = 0x0303, WM_UNDO = 0x0304,
    WM_PALETTECHANGED = 0x0311, WM_USER = 0x0400,
    // framework-private messages
    WM_SIZEPARENT = 0x0361, WM_SETMESSAGESTRING = 0x0362, WM_IDLEUPDATECMDUI = 0x0363,
    WM_INITIALUPDATE = 0x0364, WM_COMMANDHELP = 0x0365, WM_HELPHITTEST = 0x0366,
};
enum : UINT { WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2 };
enum : UINT { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };

// edit, button, static notifications and messages
enum : UINT {
    EM_GETSEL = 0x00B0, EM_SETSEL = 0x00B1, EM_SCROLLCARET = 0x00B7, EM_REPLACESEL = 0x00C2,
    EM_CANUNDO = 0x00C6, EM_SETREADONLY = 0x00CF,
    EN_SETFOCUS = 0x0100, EN_KILLFOCUS = 0x0200, EN_CHANGE = 0x0300, EN_UPDATE = 0x0400,
    BM_GETCHECK = 0x00F0, BM_SETCHECK = 0x00F1, BM_SETSTYLE = 0x00F4, BM_CLICK = 0x00F5, BN_CLICKED = 0,
    TB_ADDBUTTONS = WM_USER + 20, TB_BUTTONCOUNT = WM_USER + 24,
};
enum : UINT { NM_FIRST = 0, TTN_NEEDTEXTA = (UINT)(0u - 520u), TTN_NEEDTEXTW = (UINT)(0u - 530u), UDN_DELTAPOS = (UINT)(0u - 722u) };
enum : UINT { TTF_IDISHWND = 0x0001 };
enum : UINT { DT_NOPREFIX = 0x0800 };

// ---------------------------------------------------------------- styles
enum : DWORD {
    WS_OVERLAPPED = 0x00000000, WS_POPUP = 0x80000000, WS_CHILD = 0x40000000, WS_MINIMIZE = 0x20000000,
    WS_VISIBLE = 0x10000000, WS_DISABLED = 0x08000000, WS_CLIPSIBLINGS = 0x04000000,
    WS_CLIPCHILDREN = 0x02000000, WS_MAXIMIZE = 0x01000000, WS_CAPTION = 0x00C00000,
    WS_BORDER = 0x00800000, WS_DLGFRAME = 0x00400000, WS_VSCROLL = 0x00200000, WS_HSCROLL = 0x00100000,
    WS_SYSMENU = 0x00080000, WS_THICKFRAME = 0x00040000, WS_GROUP = 0x00020000, WS_TABSTOP = 0x00010000,
    WS_MINIMIZEBOX = 0x00020000, WS_MAXIMIZEBOX = 0x00010000,
    WS_OVERLAPPEDWINDOW = 0x00CF0000,
    WS_EX_DLGMODALFRAME = 0x00000001, WS_EX_TOPMOST = 0x00000008, WS_EX_ACCEPTFILES = 0x00000010,
    WS_EX_CONTEXTHELP = 0x00000400, WS_EX_CLIENTEDGE = 0x00000200, WS_EX_NOACTIVATE = 0x08000000,
    DS_MODALFRAME = 0x80, DS_SETFONT = 0x40,
    FWS_ADDTOTITLE = 0x8000,
    ES_LEFT = 0, ES_MULTILINE = 0x4, ES_PASSWORD = 0x20, ES_AUTOVSCROLL = 0x40, ES_AUTOHSCROLL = 0x80,
    ES_READONLY = 0x0800, ES_WANTRETURN = 0x1000,
    BS_PUSHBUTTON = 0, BS_DEFPUSHBUTTON = 1, BS_CHECKBOX = 2, BS_AUTOCHECKBOX = 3, BS_RADIOBUTTON = 4,
    BS_GROUPBOX = 7, BS_AUTORADIOBUTTON = 9, BS_OWNERDRAW = 0xB, BS_TYPEMASK = 0xF,
    SS_LEFT = 0, SS_CENTER = 1, SS_RIGHT = 2, SS_SIMPLE = 0xB,
    CBRS_ALIGN_LEFT = 0x1000, CBRS_ALIGN_TOP = 0x2000, CBRS_ALIGN_RIGHT = 0x4000,
    CBRS_ALIGN_BOTTOM = 0x8000, CBRS_ALIGN_ANY = 0xF000, CBRS_TOOLTIPS = 0x0010, CBRS_FLYBY = 0x0800,
    CBRS_ORIENT_HORZ = 0xA000, CBRS_ORIENT_VERT = 0x5000, CBRS_FLOATING = 0x0001, CBRS_FLOAT_MULTI = 0x0040,
    CBRS_SIZE_DYNAMIC = 0x0004, CBRS_BORDER_LEFT = 0x0100, CBRS_BORDER_TOP = 0x0200,
    CBRS_BORDER_RIGHT = 0x0400, CBRS_BORDER_BOTTOM = 0x0800, CBRS_BORDER_ANY = 0x0F00,
};
// non-client hit codes
enum : int { HTCAPTION = 2, HTSYSMENU = 3, HTLEFT = 10, HTRIGHT = 11, HTTOP = 12, HTTOPLEFT = 13,
             HTTOPRIGHT = 14, HTBOTTOM = 15, HTBOTTOMLEFT = 16, HTBOTTOMRIGHT = 17, HTCLOSE = 20 };
enum : int { GCL_HICON = -14 };

// ShowWindow, SetWindowPos, GetWindow
enum : int {
    SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3, SW_SHOWNOACTIVATE = 4,
    SW_SHOW = 5, SW_MINIMIZE = 6, SW_SHOWNA = 8, SW_RESTORE = 9, SW_SHOWDEFAULT = 10,
};
enum : UINT {
    SWP_NOSIZE = 0x0001, SWP_NOMOVE = 0x0002, SWP_NOZORDER = 0x0004, SWP_NOACTIVATE = 0x0010,
    SWP_FRAMECHANGED = 0x0020, SWP_SHOWWINDOW = 0x0040, SWP_HIDEWINDOW = 0x0080,
};
extern HWND const HWND_TOP;
extern HWND const HWND_TOPMOST;
enum : UINT { GW_HWNDNEXT = 2, GW_HWNDPREV = 3, GW_OWNER = 4, GW_CHILD = 5 };

// ---------------------------------------------------------------- commands and ids
enum : UINT {
    IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7,
    ID_FILE_NEW = 0xE100, ID_FILE_OPEN = 0xE101, ID_FILE_CLOSE = 0xE102, ID_FILE_SAVE = 0xE103,
    ID_FILE_SAVE_AS = 0xE104, ID_FILE_PAGE_SETUP = 0xE105, ID_FILE_PRINT_SETUP = 0xE106,
    ID_FILE_PRINT = 0xE107,
    ID_EDIT_CLEAR = 0xE120, ID_EDIT_CLEAR_ALL = 0xE121, ID_EDIT_COPY = 0xE122, ID_EDIT_CUT = 0xE123,
    ID_EDIT_FIND = 0xE124, ID_EDIT_PASTE = 0xE125, ID_EDIT_SELECT_ALL = 0xE12A, ID_EDIT_UNDO = 0xE12B,
    ID_EDIT_REDO = 0xE12C,
    ID_APP_ABOUT = 0xE140, ID_APP_EXIT = 0xE141, ID_HELP_INDEX = 0xE142, ID_HELP_FINDER = 0xE143,
    ID_HELP_USING = 0xE144, ID_CONTEXT_HELP = 0xE145, ID_HELP = 0xE146, ID_DEFAULT_HELP = 0xE147,
    ID_INDICATOR_CAPS = 0xE701, ID_INDICATOR_NUM = 0xE702, ID_INDICATOR_SCRL = 0xE703,
    ID_VIEW_TOOLBAR = 0xE800, ID_VIEW_STATUS_BAR = 0xE801,
    AFX_IDW_TOOLBAR = 0xE800, AFX_IDW_STATUS_BAR = 0xE801, AFX_IDW_DOCKBAR_FLOAT = 0xE81F,
    AFX_IDW_DOCKBAR_TOP = 0xE81B, AFX_IDW_DOCKBAR_LEFT = 0xE81C, AFX_IDW_DOCKBAR_RIGHT = 0xE81D,
    AFX_IDW_DOCKBAR_BOTTOM = 0xE81E,
    AFX_IDW_PANE_FIRST = 0xE900, AFX_IDS_IDLEMESSAGE = 57345,
    AFX_IDW_MDICLIENT = 0xE900 + 0x10,
};
enum : UINT {
    SC_SIZE = 61440, SC_MOVE = 61456, SC_MINIMIZE = 61472, SC_MAXIMIZE = 61488, SC_NEXTWINDOW = 61504,
    SC_PREVWINDOW = 61520, SC_CLOSE = 61536, SC_RESTORE = 61728, SC_TASKLIST = 61744,
};

// message box
enum : UINT {
    MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5, MB_TYPEMASK = 0xF, MB_ICONHAND = 0x10, MB_ICONSTOP = 0x10, MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30, MB_ICONASTERISK = 0x40,
    MB_ICONINFORMATION = 0x40,
};

// help
enum : UINT {
    HELP_CONTEXT = 0x0001, HELP_QUIT = 0x0002, HELP_FINDER = 0x000B, HELP_CONTEXTPOPUP = 0x0008,
    HELP_KEY = 0x0101, HELP_PARTIALKEY = 0x0105, HELP_WM_HELP = 0x000C,
};
struct HELPINFO { UINT cbSize; int iContextType; int iCtrlId; HANDLE hItemHandle; DWORD dwContextId; POINT MousePos; };

// menus
enum : UINT {
    MF_BYCOMMAND = 0x0000, MF_BYPOSITION = 0x0400, MF_SEPARATOR = 0x0800, MF_ENABLED = 0x0000,
    MF_GRAYED = 0x0001, MF_DISABLED = 0x0002, MF_UNCHECKED = 0x0000, MF_CHECKED = 0x0008,
    MF_STRING = 0x0000, MF_POPUP = 0x0010,
    MIIM_STATE = 0x1, MIIM_ID = 0x2, MIIM_SUBMENU = 0x4, MIIM_DATA = 0x20, MIIM_TYPE = 0x10,
    MFT_STRING = 0, MFT_SEPARATOR = 0x800,
    TPM_LEFTALIGN = 0, TPM_RIGHTBUTTON = 0x2, TPM_NONOTIFY = 0x80, TPM_RETURNCMD = 0x100,
};
struct MENUITEMINFO {
    UINT cbSize, fMask, fType, fState, wID;
    HMENU hSubMenu;
    uintptr_t dwItemData;
    char *dwTypeData;
    UINT cch;
};

// keys and accelerators
enum : BYTE { FVIRTKEY = 1, FNOINVERT = 2, FSHIFT = 4, FCONTROL = 8, FALT = 16 };
struct ACCEL { BYTE fVirt; WORD key; WORD cmd; };
enum : UINT {
    VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_SHIFT = 16, VK_CONTROL = 17, VK_MENU = 18,
    VK_ESCAPE = 27, VK_SPACE = 32, VK_PRIOR = 33, VK_NEXT = 34, VK_END = 35, VK_HOME = 36,
    VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40, VK_INSERT = 45, VK_DELETE = 46,
    VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SUBTRACT = 0x6D, VK_F1 = 112, VK_F10 = 121,
};

// fonts, colours, metrics
enum : int { FW_NORMAL = 400, FW_BOLD = 700 };
enum : int { ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, MAC_CHARSET = 77, OUT_TT_PRECIS = 4,
             PROOF_QUALITY = 2, FIXED_PITCH = 1, VARIABLE_PITCH = 2, FF_MODERN = 0x30, FF_SWISS = 0x20 };
enum : int { SYSTEM_FONT = 13, SYSTEM_FIXED_FONT = 16, NULL_BRUSH = 5 };
struct LOGFONT {
    LONG lfHeight, lfWidth, lfEscapement, lfOrientation, lfWeight;
    BYTE lfItalic, lfUnderline, lfStrikeOut, lfCharSet, lfOutPrecision, lfClipPrecision, lfQuality,
        lfPitchAndFamily;
    char lfFaceName[32];
};
struct TEXTMETRIC { LONG tmHeight, tmAscent, tmDescent, tmInternalLeading, tmExternalLeading, tmAveCharWidth, tmMaxCharWidth; };
enum : int {
    COLOR_WINDOW = 5, COLOR_WINDOWTEXT = 8, COLOR_HIGHLIGHT = 13, COLOR_HIGHLIGHTTEXT = 14,
    COLOR_BTNFACE = 15, COLOR_BTNSHADOW = 16, COLOR_GRAYTEXT = 17, COLOR_BTNTEXT = 18,
    COLOR_BTNHIGHLIGHT = 20, COLOR_3DDKSHADOW = 21, COLOR_WINDOWFRAME = 6,
};
enum : int { SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CXVSCROLL = 2, SM_CYHSCROLL = 3, SM_CYCAPTION = 4,
             SM_CYMENU = 15, SM_CYFULLSCREEN = 17, SM_CXFRAME = 32, SM_CXEDGE = 45, SM_CYEDGE = 46 };
// Mapping modes: MM_TEXT counts device pixels, y down; MM_LOMETRIC counts
// 0.1 mm, y up. The screen has the logical inch of 96 pixels (as the
// desktop tells programs), so one pixel is 254/96 units of 0.1 mm.
enum : int { MM_TEXT = 1, MM_LOMETRIC = 2 };
// GetDeviceCaps: sizes in mm and pixels, pixels a logical inch, colour depth,
// raster capabilities (RC_PALETTE when the device works through a palette)
enum : int { HORZSIZE = 4, VERTSIZE = 6, HORZRES = 8, VERTRES = 10, BITSPIXEL = 12, RASTERCAPS = 38,
             LOGPIXELSX = 88, LOGPIXELSY = 90, SIZEPALETTE = 104 };
enum : int { RC_BITBLT = 1, RC_PALETTE = 0x100 };
enum : UINT { OF_PARSE = 0x0100 };

struct MSG { HWND hwnd; UINT message; WPARAM wParam; LPARAM lParam; DWORD time; POINT pt; };
enum : UINT { MK_LBUTTON = 0x1, MK_RBUTTON = 0x2, MK_SHIFT = 0x4, MK_CONTROL = 0x8 };
struct NMHDR { HWND hwndFrom; UINT_PTR idFrom; UINT code; };
struct TOOLTIPTEXTA { NMHDR hdr; char *lpszText; char szText[80]; HINSTANCE hinst; UINT uFlags; LPARAM lParam; };
struct TBBUTTON { int iBitmap; int idCommand; BYTE fsState; BYTE fsStyle; uintptr_t dwData; intptr_t iString; };
enum : BYTE { TBSTATE_CHECKED = 0x01, TBSTATE_ENABLED = 0x04, TBSTYLE_BUTTON = 0, TBSTYLE_SEP = 0x01 };
struct MINMAXINFO { POINT ptReserved, ptMaxSize, ptMaxPosition, ptMinTrackSize, ptMaxTrackSize; };
struct WINDOWPLACEMENT { UINT length, flags, showCmd; POINT ptMinPosition, ptMaxPosition; RECT rcNormalPosition; };
struct CREATESTRUCT { void *lpCreateParams; HWND hwndParent; int cy, cx, y, x; DWORD style; const char *lpszName; const char *lpszClass; };
typedef void (*TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

// dialog template: the first 32-bit word is the style
#pragma pack(push, 2)
struct DLGTEMPLATE { DWORD style; DWORD dwExtendedStyle; WORD cdit; short x, y, cx, cy; };
#pragma pack(pop)

// ---------------------------------------------------------------- strings and objects
class CString {
public:
    CString() {}
    CString(const char *s) : s_(s ? s : "") {}
    CString(const std::string &s) : s_(s) {}
    CString(const char *s, int n) : s_(s ? std::string(s, n) : "") {}
    operator const char *() const { return s_.c_str(); }
    const char *c_str() const { return s_.c_str(); }
    const std::string &str() const { return s_; }
    int GetLength() const { return (int)s_.size(); }
    BOOL IsEmpty() const { return s_.empty(); }
    void Empty() { s_.clear(); }
    CString &operator=(const char *s) { s_ = s ? s : ""; return *this; }
    CString &operator+=(const char *s) { if (s) s_ += s; return *this; }
    CString &operator+=(char c) { s_ += c; return *this; }
    bool operator==(const char *s) const { return s_ == (s ? s : ""); }
    bool operator!=(const char *s) const { return !(*this == s); }
    bool operator==(const CString &o) const { return s_ == o.s_; }
    char operator[](int i) const { return s_[i]; }
    void Format(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
    void TrimLeft();
    void TrimRight();
    int Find(char c) const { auto p = s_.find(c); return p == std::string::npos ? -1 : (int)p; }
    CString Left(int n) const { return CString(s_.substr(0, n)); }
    CString Mid(int i) const { return i >= (int)s_.size() ? CString() : CString(s_.substr(i)); }
    CString Mid(int i, int n) const { return i >= (int)s_.size() ? CString() : CString(s_.substr(i, n)); }
private:
    std::string s_;
};
inline CString operator+(const CString &a, const char *b) { CString r(a); r += b; return r; }

class CObject {
public:
    virtual ~CObject() {}
};

// ---------------------------------------------------------------- GDI
class CFont;
class CWnd;
// Raster operations of lines and fills: the pen's colour as it is, the
// destination inverted, or the destination XOR the pen's colour (drawn
// twice, the picture is as it was: rubber bands and marks drawn over a
// picture without keeping what was under them).
enum : int { R2_NOT = 6, R2_XORPEN = 7, R2_COPYPEN = 13 };
enum : int { NULLREGION = 1, SIMPLEREGION = 2 };
// Drawing onto a window's region of its top-level back buffer; the device
// origin is the window's client area. Drawing calls take logical
// coordinates, which the mapping mode and window origin turn into device
// pixels (MM_TEXT with origin 0, 0 takes pixels as they are). A window of
// style WS_CLIPCHILDREN is drawn around its visible children.
//
// Colours may name an entry of the selected palette (PALETTEINDEX); the
// screen is true colour, so a palette only gives colours by index and
// realizing it changes nothing.
class CPen;
class CBrush;
class CBitmapDC;
class CPalette;
// What a drawing context holds besides its device, the same for window and
// printer DCs: the pen, brush and palette selected, the text and
// background colours, the brush origin (a device point), the current
// position and the raster operation of lines.
class CDCState {
public:
    CPen *SelectObject(CPen *p);
    CBrush *SelectObject(CBrush *b);
    // BLACK_BRUSH, WHITE_BRUSH, LTGRAY_BRUSH, NULL_BRUSH; answers the brush
    // selected before
    CBrush *SelectStockBrush(int which);
    CPalette *SelectPalette(CPalette *palette, BOOL forceBackground);
    // the number of entries that changed in the system palette: none on a
    // true-colour device
    UINT RealizePalette() { return 0; }
    COLORREF SetTextColor(COLORREF c);
    COLORREF SetBkColor(COLORREF c);
    COLORREF GetTextColor() const { return text_; }
    COLORREF GetBkColor() const { return bk_; }
    int SetBkMode(int mode);
    // the device point at which brush patterns start (modulo their size)
    CPoint SetBrushOrg(int x, int y);
    CPoint GetBrushOrg() const { return CPoint(brushOrg_.x, brushOrg_.y); }
    CPoint MoveTo(int x, int y);
    // the raster operation of lines and fills; answers the last one
    int SetROP2(int mode);
    int GetROP2() const { return rop2_; }
    // the colour a COLORREF names here (a palette index through the
    // selected palette)
    COLORREF resolve(COLORREF c) const;
    int rop2_ = R2_COPYPEN;

protected:
    CPen *pen_ = nullptr;
    CBrush *brush_ = nullptr;
    CPalette *palette_ = nullptr;
    COLORREF text_ = RGB(0, 0, 0), bk_ = RGB(255, 255, 255);
    int bkMode_ = 2;
    POINT brushOrg_ {0, 0}, pos_ {0, 0};
};
class CDC : public CDCState {
public:
    using CDCState::SelectObject;
    explicit CDC(HWND hwnd = nullptr);
    virtual ~CDC();
    HWND m_hWnd;
    void FillSolidRect(const RECT &r, COLORREF c);
    void FrameRect3d(const RECT &r, COLORREF tl, COLORREF br);
    void DrawLine(int x0, int y0, int x1, int y1, COLORREF c);
    void TextOut(int x, int y, const char *text, COLORREF c);
    // in the text colour
    void TextOut(int x, int y, const char *text) { TextOut(x, y, text, text_); }
    // align: 0 left, 1 centre, 2 right, vertically centred; "&x" underlines
    // x unless DT_NOPREFIX is added
    void DrawText(const char *text, const RECT &r, UINT align, COLORREF c);
    // sizes in logical units
    CSize GetTextExtent(const char *text) const;
    BOOL GetTextMetrics(TEXTMETRIC *tm) const;
    CFont *SelectObject(CFont *f);
    HFONT font_ = nullptr;
    int ox_ = 0, oy_ = 0;  // client origin in the back buffer
    RECT clip_ {0, 0, 0, 0};
    BOOL StretchPixels(const RECT &dst, int srcW, int srcH, const uint32_t *rgb);  // 0x00RRGGBB rows, top first
    // a dotted line (pen style 2, PS_DOT): every other pixel from (x0, y0)
    // on, in the raster operation set
    void DrawDottedLine(int x0, int y0, int x1, int y1, COLORREF c);
    // the dotted frame that marks where the keyboard acts, inverted against
    // white (so drawn twice it is gone)
    void DrawFocusRect(const RECT *r);
    // the bounding box of the part of the client area drawing reaches, in
    // logical coordinates (in MM_LOMETRIC its top lies above its bottom);
    // NULLREGION when none
    int GetClipBox(RECT *r) const;
    bool drawn_ = false;  // something was drawn through this DC

    // mapping
    int SetMapMode(int mode);
    int GetMapMode() const { return mapMode_; }
    // the logical point that the device origin shows
    CPoint SetWindowOrg(int x, int y);
    CPoint GetWindowOrg() const { return CPoint(winOrg_.x, winOrg_.y); }
    void LPtoDP(POINT *p, int n = 1) const;
    void DPtoLP(POINT *p, int n = 1) const;
    // both corners; the rectangle is not reordered
    void LPtoDP(RECT *r) const { LPtoDP((POINT *)r, 2); }
    void DPtoLP(RECT *r) const { DPtoLP((POINT *)r, 2); }
    // extents, without the origin (y keeps its sign)
    void LPtoDP(SIZE *s) const;
    void DPtoLP(SIZE *s) const;
    int GetDeviceCaps(int what) const;

    // lines in the selected pen (PS_DOT dotted), the last point left out,
    // in the raster operation set (MoveTo and the rest of the selected
    // objects are CDCState's)
    BOOL LineTo(int x, int y);
    // n polylines in the selected pen, counts[i] points each, the last point
    // of each left out as LineTo leaves it
    BOOL PolyPolyline(const POINT *points, const DWORD *counts, int n);
    // fills with the brush (PATCOPY), whatever brush is selected
    void FillRect(const RECT &r, CBrush *brush);
    // PATCOPY and PATINVERT with the selected brush, DSTINVERT, BLACKNESS and
    // WHITENESS; the extents may be negative
    BOOL PatBlt(int x, int y, int w, int h, DWORD rop);
    // Copies the memory DC's picture from (sx, sy) (its logical units) to
    // the rectangle of (x, y) and the extents w, h (this DC's logical
    // units): SRCCOPY, SRCAND, SRCPAINT, SRCINVERT, NOTSRCCOPY. A
    // monochrome source's 0 pixels take the text colour, its 1 pixels the
    // background colour.
    BOOL BitBlt(int x, int y, int w, int h, CBitmapDC *src, int sx, int sy, DWORD rop);

    // internal: children drawn around (back buffer coordinates)
    std::vector<RECT> excluded_;
    // internal: what drawing may reach (clip_ less excluded_), kept while clip_ stays
    mutable std::vector<RECT> clipCache_;
    mutable RECT clipCacheKey_ {0, 0, -1, -1};

private:
    int mapMode_ = MM_TEXT;
    POINT winOrg_ {0, 0};
    POINT dev(int x, int y) const;
    RECT devRect(const RECT &r) const;
    void fillDevice(const RECT &d, CBrush *brush, DWORD rop);
};
// Drawing outside painting: what it draws reaches the screen when the DC
// goes, not at the window's next repaint.
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd *w);
    ~CClientDC() override;
};
// A DC of a whole window; of no window, the screen's, which draws nothing
// but measures and converts as the screen does.
class CWindowDC : public CClientDC {
public:
    explicit CWindowDC(CWnd *w);
};

class CFont : public CObject {
public:
    HFONT m_hObject = nullptr;
    CFont() {}
    ~CFont() override { DeleteObject(); }
    BOOL CreateFontIndirect(const LOGFONT *lf);
    BOOL CreateFont(int h, int w, int esc, int orient, int weight, BYTE italic, BYTE underline, BYTE strike,
                    BYTE charset, BYTE outPrec, BYTE clipPrec, BYTE quality, BYTE pitch, const char *face);
    BOOL GetLogFont(LOGFONT *lf) const;
    BOOL Attach(HFONT h) { m_hObject = h; return h != nullptr; }
    HFONT Detach() { HFONT h = m_hObject; m_hObject = nullptr; return h; }
    BOOL DeleteObject();
    operator HFONT() const { return m_hObject; }
    static CFont *FromHandle(HFONT h);
};
HFONT CreateFontIndirect(const LOGFONT *lf);
BOOL GetFontLogFont(HFONT f, LOGFONT *lf);
void DeleteFontObject(HFONT f);
HFONT GetStockFont(int which);
COLORREF GetSysColor(int idx);
int GetSystemMetrics(int idx);
int MulDiv(int a, int b, int c);

// ---------------------------------------------------------------- menus
HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU);
BOOL IsMenu(HMENU);
BOOL InsertMenu(HMENU, UINT pos, UINT flags, UINT_PTR idOrSub, const char *text);
BOOL AppendMenu(HMENU, UINT flags, UINT_PTR idOrSub, const char *text);
BOOL DeleteMenu(HMENU, UINT pos, UINT flags);
BOOL RemoveMenu(HMENU, UINT pos, UINT flags);
int GetMenuItemCount(HMENU);
int GetMenuString(HMENU, UINT item, char *buf, int max, UINT flags);
HMENU GetSubMenu(HMENU, int pos);
UINT GetMenuItemID(HMENU, int pos);
UINT GetMenuState(HMENU, UINT item, UINT flags);  // (UINT)-1 when absent
UINT EnableMenuItem(HMENU, UINT item, UINT flags);
DWORD CheckMenuItem(HMENU, UINT item, UINT flags);
BOOL GetMenuItemInfo(HMENU, UINT item, BOOL byPos, MENUITEMINFO *);
BOOL SetMenuItemInfo(HMENU, UINT item, BOOL byPos, const MENUITEMINFO *);
BOOL TrackPopupMenu(HMENU, UINT flags, int x, int y, int reserved, HWND owner, const RECT *excl);
HACCEL CreateAcceleratorTable(const ACCEL *, int n);
BOOL DestroyAcceleratorTable(HACCEL);
int TranslateAccelerator(HWND, HACCEL, MSG *);
short GetKeyState(int vk);

// ---------------------------------------------------------------- windows
class CMenu;
class CCmdUI {
public:
    UINT m_nID = 0;
    HMENU m_pMenu = nullptr;
    UINT m_nIndex = 0;
    BOOL m_bEnableChanged = FALSE;
    int enabled = 1, checked = -1;
    virtual ~CCmdUI() {}
    virtual void Enable(BOOL on = TRUE);
    virtual void SetCheck(int check = 1);
};

class CWnd : public CObject {
public:
    HWND m_hWnd = nullptr;
    CWnd();
    ~CWnd() override;

    BOOL CreateEx(DWORD exStyle, const char *className, const char *text, DWORD style, const RECT &rc,
                  CWnd *parent, UINT id, void *param = nullptr);
    BOOL Create(const char *className, const char *text, DWORD style, const RECT &rc, CWnd *parent, UINT id)
    { return CreateEx(0, className, text, style, rc, parent, id); }
    virtual BOOL DestroyWindow();
    static CWnd *FromHandle(HWND);
    HWND GetSafeHwnd() const { return this ? m_hWnd : nullptr; }
    operator HWND() const { return m_hWnd; }

    CWnd *GetParent() const;
    // moves a child window under another parent (kept at its client position)
    CWnd *SetParent(CWnd *parent);
    CWnd *GetOwner() const;
    void SetOwner(CWnd *);
    CWnd *GetTopLevelParent() const;
    class CFrameWnd *GetParentFrame() const;
    CWnd *GetWindow(UINT cmd) const;
    int GetDlgCtrlID() const;
    int SetDlgCtrlID(int id);
    CWnd *GetDlgItem(int id) const;
    CString GetClassName() const;
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT swpFlags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags = 0);

    void SetWindowText(const char *);
    CString GetWindowText() const;
    int GetWindowTextLength() const;

    BOOL SetWindowPos(const CWnd *after, int x, int y, int cx, int cy, UINT flags);
    void MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE);
    void MoveWindow(const RECT &r, BOOL repaint = TRUE) { MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, repaint); }
    void GetWindowRect(RECT *r) const;  // screen coordinates
    void GetClientRect(RECT *r) const;
    void ClientToScreen(POINT *p) const;
    void ScreenToClient(POINT *p) const;
    void ClientToScreen(RECT *r) const;
    void ScreenToClient(RECT *r) const;
    BOOL GetWindowPlacement(WINDOWPLACEMENT *) const;
    BOOL SetWindowPlacement(const WINDOWPLACEMENT *);
    void CenterWindow(CWnd *alternate = nullptr);
    BOOL IsZoomed() const;
    BOOL IsIconic() const;

    BOOL ShowWindow(int cmd);
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    CWnd *SetFocus();
    static CWnd *GetFocus();
    CWnd *SetActiveWindow();
    static CWnd *GetActiveWindow();
    BOOL SetForegroundWindow() { SetActiveWindow(); return TRUE; }
    CWnd *SetCapture();
    static void ReleaseCapture();
    static CWnd *GetCapture();

    UINT_PTR SetTimer(UINT_PTR id, UINT ms, TIMERPROC proc = nullptr);
    BOOL KillTimer(UINT_PTR id);
    void Invalidate(BOOL erase = TRUE);
    void UpdateWindow();
    BOOL LockWindowUpdate();
    static void UnlockWindowUpdate();

    LRESULT SendMessage(UINT msg, WPARAM w = 0, LPARAM l = 0);
    BOOL PostMessage(UINT msg, WPARAM w = 0, LPARAM l = 0);
    void SendMessageToDescendants(UINT msg, WPARAM w = 0, LPARAM l = 0, BOOL deep = TRUE);

    BOOL SetMenu(HMENU);
    HMENU GetMenu() const;
    void DrawMenuBar();
    void SetFont(HFONT, BOOL redraw = TRUE);
    HFONT GetFont() const;
    void SetIcon(HICON);
    HICON GetIcon() const;
    void EnableToolTips(BOOL on = TRUE);
    void DragAcceptFiles(BOOL on = TRUE);

    // message handling
    virtual LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l);
    virtual LRESULT DefWindowProc(UINT msg, WPARAM w, LPARAM l);
    LRESULT Default();
    virtual BOOL PreTranslateMessage(MSG *msg);
    virtual BOOL OnCommand(WPARAM w, LPARAM l);
    // A notification this window sent its parent (WM_COMMAND from a
    // control), handed back to it first; TRUE when it handled it, and then
    // the parent does not see it.
    virtual BOOL OnChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT *result);
    virtual BOOL OnNotify(WPARAM w, LPARAM l, LRESULT *result);
    virtual BOOL OnUpdateCommand(CCmdUI *ui);  // command-state request; TRUE when handled
    virtual void PostNcDestroy();
    virtual void OnPaint(CDC *dc);
    virtual int OnCreate(CREATESTRUCT *cs);
    virtual void OnDestroy();
    virtual void OnClose();
    virtual void OnSize(UINT type, int cx, int cy);
    virtual void OnTimer(UINT_PTR id);
    virtual void OnShowWindow(BOOL show, UINT status);
    virtual void OnActivate(UINT state, CWnd *other, BOOL minimized);
    virtual void OnSetFocus(CWnd *old);
    virtual void OnKillFocus(CWnd *next);
    virtual void OnContextMenu(CWnd *w, CPoint p);
    virtual void OnLButtonDown(UINT flags, CPoint p);
    virtual void OnLButtonUp(UINT flags, CPoint p);
    virtual void OnKeyDown(UINT vk, UINT rep, UINT flags);
    virtual void OnChar(UINT ch, UINT rep, UINT flags);
    virtual BOOL OnHelpInfo(HELPINFO *hi);
    // the non-client insets of this window kind (caption, menu bar, borders)
    virtual RECT NonClientInsets() const;
    // paints what lies in those insets, in window coordinates, after the
    // layer drew the background and border and before OnPaint
    virtual void OnNcPaint(CDC *dc);
    // a control that marks where the keyboard acts draws that mark here:
    // after OnPaint, so that it stays on top of whatever a derived class
    // paints over the rows its base drew
    virtual void PaintFocusMark(CDC *) {}

protected:
    const MSG *cur_ = nullptr;  // message being handled, for Default()
    friend struct WndRec;
    friend LRESULT DispatchToWindow(HWND, UINT, WPARAM, LPARAM);
};

// plain handle functions
BOOL IsWindow(HWND);
LRESULT SendMessage(HWND, UINT, WPARAM, LPARAM);
BOOL PostMessage(HWND, UINT, WPARAM, LPARAM);
HWND GetFocus();
HWND GetActiveWindow();
HWND SetActiveWindow(HWND);
HWND GetDesktopWindow();
BOOL LockWindowUpdate(HWND);
int GetDlgCtrlID(HWND);
HWND FindWindowByTitle(const char *title);  // top-level windows only
DWORD GetMessagePos();
void MessageBeep(UINT type);
void GetCursorPos(POINT *);

// ---------------------------------------------------------------- controls
class CEdit : public CWnd {
public:
    CEdit();
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    void OnPaint(CDC *dc) override;
    void SetSel(int start, int end) { SendMessage(EM_SETSEL, start, end); }
    void ReplaceSel(const char *t) { SendMessage(EM_REPLACESEL, 1, (LPARAM)t); }
    std::string text_, undo_;
    int selStart_ = 0, selEnd_ = 0;
    bool canUndo_ = false;
private:
    struct Layout;
    Layout layout(CDC *dc) const;
    int positionAt(POINT p);
    void moveCaret(int to, bool extend);
    void replace(const std::string &with, bool undoable);
    void exportSelection();
    void paste(std::string text);
    // the first line a multi-line field shows; the wheel's turn holds it
    // until the caret or the text moves
    mutable int top_ = 0;
    mutable bool scrolled_ = false;
    void scrollView(int first);
    RECT barRect() const;
    // The first column (of the width of a digit) a field that scrolls
    // sideways shows: it follows the caret, and the horizontal bar's turn
    // holds it as the wheel's does; a drag of that bar's thumb from the
    // column it showed at the press and the pointer's x there.
    mutable int left_ = 0;
    void acrossView(CDC *dc, Layout &o) const;
    void scrollAcross(int first);
    RECT hbarRect() const;
    int dragLeft_ = -1, dragX_ = 0;
    // a drag of the vertical bar's thumb: the first line shown at the
    // press and the pointer's y there
    int dragTop_ = -1, dragY_ = 0;
    int wheelCaret_ = 0;
    size_t wheelLen_ = 0;
    // a character's index from a byte offset of the text, and back
    int charOfByte(int at) const;
    int byteOfChar(int index) const;
    int charBefore(int at) const;
    int charAfter(int at) const;
    int wordBefore(int at) const;
    int wordAfter(int at) const;
    // the first bytes of a character typed beyond ASCII, until its last comes
    std::string pending_;
    int pendingWant_ = 0;
    // Up/Down aim at the x where the run of vertical moves began, kept
    // while the caret is still where the last such move left it
    int goalX_ = 0, goalAt_ = -1;
};
class CStatic : public CWnd {
public:
    void OnPaint(CDC *dc) override;
};
class CButton : public CWnd {
public:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    void OnPaint(CDC *dc) override;
    int check_ = 0;
};

// The progress bar (class PROGRESS_CLASS): a sunken box filled from the
// left in the highlight colour by the position's share of the range. The
// range is 0-100 until set; the position is kept within it.
#define PROGRESS_CLASS "msctls_progress32"
enum : UINT { PBM_SETRANGE = WM_USER + 1, PBM_SETPOS = WM_USER + 2, PBM_SETRANGE32 = WM_USER + 6,
              PBM_GETPOS = WM_USER + 8 };
class CProgressCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT &r, CWnd *parent, UINT id);
    void SetRange(short lower, short upper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(lower, upper)); }
    int SetPos(int pos) { return (int)SendMessage(PBM_SETPOS, pos, 0); }
    int GetPos() { return (int)SendMessage(PBM_GETPOS, 0, 0); }
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    void OnPaint(CDC *dc) override;

private:
    int lower_ = 0, upper_ = 100, pos_ = 0;
};

// ---------------------------------------------------------------- framework
class CDocument;
class CView;
class CDocTemplate;
class CFrameWnd;

struct CCreateContext {
    std::function<CWnd *()> newView;
    CDocument *doc = nullptr;
    CDocTemplate *tmpl = nullptr;
};

class CDockBar;
class CDockContext;
class CControlBar : public CWnd {
public:
    ~CControlBar() override;
    virtual int Thickness() const = 0;
    // the bar's length along its edge, given the room there
    virtual int Length(int room) const { return room; }
    // the bar's size docked along a top or bottom edge (bHorz), along a
    // left or right one, or floating
    virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
    // the frame hands a bar that it lays out itself the room left to it
    // before asking its thickness
    virtual void SizeParent(const RECT &room) { (void)room; }
    // shows or hides the bar with the frame's next layout
    virtual void DelayShow(BOOL show);
    // the sides the bar may be dragged to (CBRS_ALIGN_*); makes its dock context
    void EnableDocking(DWORD style);
    BOOL IsFloating() const;
    BOOL IsHorzDocked() const { return (barStyle_ & CBRS_ORIENT_HORZ) != 0; }
    BOOL IsVisible() const { return (GetStyle() & WS_VISIBLE) != 0; }
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    DWORD barStyle_ = CBRS_ALIGN_TOP;  // alignment, borders and CBRS_FLOATING
    DWORD m_dwDockStyle = 0;           // the sides it may dock at
    CDockBar *m_pDockBar = nullptr;    // the dock bar holding it, a floating one too
    CFrameWnd *m_pDockSite = nullptr;  // the frame it docks in
    CDockContext *m_pDockContext = nullptr;
};
class CToolBar : public CControlBar {
public:
    BOOL CreateStandard(CWnd *parent);  // the compiled-in strip of the standard commands
    BOOL Create(CWnd *parent, DWORD style, UINT id);
    // buttons of `button` pixels holding images of `image` pixels
    void SetSizes(CSize button, CSize image);
    // a button's rectangle in the bar; a separator is iBitmap pixels wide
    // (8 when that is 0)
    RECT GetItemRect(int index) const;
    void SetButtonInfo(int index, UINT id, UINT style, int width);
    int Thickness() const override
    {
        return (barStyle_ & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT) ? buttonSize_.cx : buttonSize_.cy) + 4;
    }
    CSize buttonSize_ {40, 22}, imageSize_ {16, 15};
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnPaint(CDC *dc) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    // brings the buttons' states up to date from the frame's command handlers
    void OnUpdateCmdUI(CFrameWnd *target);
    std::vector<TBBUTTON> buttons_;
    std::vector<std::string> labels_;
    // the strip a button's iBitmap picks its picture from (16 x 15 each);
    // without one the buttons show their labels
    const winapi::Picture *pictures_ = nullptr;

private:
    bool drawPicture(CDC *dc, int index, const RECT &button, bool enabled, bool on) const;
};
class CStatusBar : public CControlBar {
public:
    BOOL Create(CWnd *parent, DWORD style = CBRS_ALIGN_BOTTOM, UINT id = AFX_IDW_STATUS_BAR);
    BOOL SetIndicators(const UINT *ids, int n);
    // the bar's window text is pane 0's
    BOOL SetPaneText(int idx, const char *text, BOOL update = TRUE);
    CString GetPaneText(int idx) const;
    int PaneCount() const { return (int)texts_.size(); }
    // the first pane takes the room the others leave: each of them is as
    // wide as its indicator's caption (a string resource) from the right
    RECT PaneRect(int idx) const;
    int Thickness() const override { return 20; }
    void OnPaint(CDC *dc) override;
    std::vector<UINT> ids_;
    std::vector<std::string> texts_;
};

class CFrameWnd : public CWnd {
public:
    CFrameWnd();
    BOOL LoadFrame(UINT resId, DWORD style, CWnd *parent = nullptr, CCreateContext *ctx = nullptr);
    virtual void RecalcLayout(BOOL notify = TRUE);
    virtual CWnd *GetActiveView() const;
    virtual void SetActiveView(CWnd *view, BOOL notify = TRUE);
    virtual void InitialUpdateFrame(CDocument *doc, BOOL visible);
    virtual void GetMessageString(UINT id, CString &text) const;
    virtual CDocument *GetActiveDocument();
    virtual BOOL OnCreateClient(CREATESTRUCT *cs, CCreateContext *ctx);
    // makes a dock bar for every edge of `style` that has none yet
    void EnableDocking(DWORD style);
    // the dock bars and floating frames a frame makes; frames of other
    // kinds of bar make their own
    virtual CDockBar *NewDockBar();
    virtual class CMiniDockFrameWnd *NewFloatingFrame();
    CControlBar *GetControlBar(UINT id) const;
    // docks a bar into the dock bar with that identifier (0: the first
    // that the bar may dock at), where `rect` (screen) says, else on a
    // row of its own after the others
    void DockControlBar(CControlBar *bar, UINT dockBarId = 0, const RECT *rect = nullptr);
    void DockControlBar(CControlBar *bar, CDockBar *dockBar, const RECT *rect = nullptr);
    // floats a bar in a small frame whose top-left corner is `pt` (screen)
    virtual void FloatControlBar(CControlBar *bar, CPoint pt, DWORD style = CBRS_ALIGN_TOP);
    // the alignment of the first dock bar of `style` that `rect` (screen)
    // touches; 0 when none
    DWORD CanDock(RECT rect, DWORD style, CDockBar **dockBar = nullptr) const;
    static const RECT rectDefault;
    void ShowControlBar(CControlBar *bar, BOOL show, BOOL delay);
    void SetMessageText(const char *text);
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    BOOL OnUpdateCommand(CCmdUI *ui) override;
    BOOL PreTranslateMessage(MSG *msg) override;
    void OnClose() override;
    void OnSize(UINT type, int cx, int cy) override;
    void PostNcDestroy() override;
    RECT NonClientInsets() const override;
    void OnPaint(CDC *dc) override;
    int OnCreate(CREATESTRUCT *cs) override;
    virtual void OnHelp();
    std::vector<CControlBar *> controlBars_;
    CWnd *activeView_ = nullptr;
    DWORD dockStyle_ = 0;
    UINT resId_ = 0;
    CCreateContext *ctx_ = nullptr;
    CString statusText_;
};

class CMDIFrameWnd : public CFrameWnd {
public:
    HWND m_hWndMDIClient = nullptr;
    CWnd *MDIGetActive(BOOL *maximized = nullptr) const;
    void MDIActivate(CWnd *child);
    void MDINext(BOOL previous = FALSE);
    BOOL OnCreateClient(CREATESTRUCT *cs, CCreateContext *ctx) override;
    CWnd *GetActiveView() const override;
    void RecalcLayout(BOOL notify = TRUE) override;
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    BOOL OnUpdateCommand(CCmdUI *ui) override;
    bool childrenMaximized_ = false;
};

class CMDIChildWnd : public CFrameWnd {
public:
    BOOL LoadChild(UINT resId, DWORD style, CMDIFrameWnd *mdiFrame, CCreateContext *ctx);
    CMDIFrameWnd *GetMDIFrame() const { return mdiFrame_; }
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    RECT NonClientInsets() const override;
    void OnNcPaint(CDC *dc) override;
    void OnLButtonDown(UINT flags, CPoint p) override;
    void OnClose() override;
    void PostNcDestroy() override;
    CMDIFrameWnd *mdiFrame_ = nullptr;
};

class CView : public CWnd {
public:
    CDocument *m_pDocument = nullptr;
    CDocument *GetDocument() const { return m_pDocument; }
    virtual void OnInitialUpdate();
    virtual void OnActivateView(BOOL activate, CView *activated, CView *deactivated);
    virtual void OnUpdate(CView *, LPARAM, CObject *) {}
    virtual void DoDataExchange(void *) {}
    BOOL UpdateData(BOOL save = TRUE) { (void)save; DoDataExchange(nullptr); return TRUE; }
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    void PostNcDestroy() override;
};
class CFormView : public CView {
public:
    explicit CFormView(const char *templateName = nullptr) : tmpl_(templateName ? templateName : "") {}
    BOOL CreateForm(CWnd *parent, UINT id, CCreateContext *ctx);
    void SetScrollSizes(int mapMode, SIZE total);
    CSize GetTotalSize() const { return total_; }
    void ScrollToPosition(POINT p) { pos_ = CPoint(p.x, p.y); Invalidate(); }
    CPoint GetScrollPosition() const { return pos_; }
    void ShowScrollBar(UINT bar, BOOL show);
    void OnPaint(CDC *dc) override;
    // Tab and Shift+Tab step through the form's controls, as in a dialog
    BOOL PreTranslateMessage(MSG *msg) override;
    std::string tmpl_;
    CSize total_;
    CPoint pos_;
    bool hbar_ = false, vbar_ = false;
};

class CDocument : public CObject {
public:
    CDocument() {}
    ~CDocument() override {}
    virtual BOOL OnNewDocument() { return TRUE; }
    virtual BOOL SaveModified() { return TRUE; }
    virtual BOOL CanCloseFrame(CFrameWnd *) { return SaveModified(); }
    virtual void OnCloseDocument();
    virtual BOOL OnUpdateCommand(CCmdUI *) { return FALSE; }
    void SetTitle(const char *t) { title_ = t; UpdateFrameTitles(); }
    const CString &GetTitle() const { return title_; }
    void UpdateFrameTitles();
    CView *GetFirstView() const { return views_.empty() ? nullptr : views_.front(); }
    // the file the document was read from, empty for a new one
    const CString &GetPathName() const { return pathName_; }
    void SetPathName(const char *path) { pathName_ = path; }
    // Brings the document's window to the front (a file opened again that
    // the document already shows): its first view's frame.
    virtual void ActivateFrame();
    std::vector<CView *> views_;
    CDocTemplate *m_pDocTemplate = nullptr;
    CString title_, pathName_;
};

class CDocTemplate : public CObject {
public:
    CDocTemplate(UINT resId, std::function<CDocument *()> doc, std::function<CFrameWnd *()> frame,
                 std::function<CWnd *()> view)
        : resId_(resId), newDoc_(doc), newFrame_(frame), newView_(view) {}
    // How sure a template is that it should open a file, least first.
    enum Confidence {
        noAttempt, maybeAttemptForeign, maybeAttemptNative, yesAttemptForeign, yesAttemptNative, yesAlreadyOpen
    };
    // The parts of the template's document string (its resource's string,
    // the parts divided by line breaks).
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };
    virtual CDocument *OpenDocumentFile(const char *path, BOOL visible = TRUE);
    virtual void InitialUpdateFrame(CFrameWnd *frame, CDocument *doc, BOOL visible = TRUE);
    // false (and `s` empty) when the document string lacks that part
    virtual BOOL GetDocString(CString &s, DocStringIndex index) const;
    // The extensions of filterExt (".jvr", or several divided by ";", each
    // with or without a leading "*"), each with its dot.
    std::vector<std::string> FilterExtensions() const;
    // A document of the template already open on the same file (`match`
    // set), else a file of one of its own extensions (their case aside),
    // else one it may try as a foreign type.
    virtual Confidence MatchDocType(const char *path, CDocument *&match);
    void AddDocument(CDocument *d);
    void RemoveDocument(CDocument *d);
    std::vector<CDocument *> docs_;
    UINT resId_;
    std::function<CDocument *()> newDoc_;
    std::function<CFrameWnd *()> newFrame_;
    std::function<CWnd *()> newView_;
};
class CMultiDocTemplate : public CDocTemplate {
public:
    using CDocTemplate::CDocTemplate;
};

class CDialog : public CWnd {
public:
    CDialog() {}
    explicit CDialog(CWnd *parent) : parent_(parent) {}
    BOOL InitModalIndirect(const DLGTEMPLATE *t, CWnd *parent = nullptr);
    BOOL CreateIndirect(const DLGTEMPLATE *t, CWnd *parent = nullptr);
    virtual int DoModal();
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    void EndDialog(int result);
    BOOL IsModal() const { return modal_; }
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    BOOL PreTranslateMessage(MSG *msg) override;
    void OnClose() override;
    void OnPaint(CDC *dc) override;
    RECT NonClientInsets() const override;
    CWnd *parent_ = nullptr;
    DLGTEMPLATE tmplCopy_ {};
    bool haveTemplate_ = false, modal_ = false, ended_ = false;
    int result_ = 0;
};

// A worker thread of the program (the layer itself belongs to the window
// thread: a worker's only call into it is PostMessage, which takes any
// thread's messages in order and wakes the loop). The object goes with
// its thread.
class CWinThread : public CObject {};
typedef UINT (*AFX_THREADPROC)(LPVOID);
enum : int { THREAD_PRIORITY_NORMAL = 0, THREAD_PRIORITY_BELOW_NORMAL = -1 };
CWinThread *AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority = THREAD_PRIORITY_NORMAL);

class CWinApp : public CObject {
public:
    explicit CWinApp(const char *appName = nullptr);
    ~CWinApp() override;
    virtual BOOL InitInstance() { return TRUE; }
    virtual int Run();
    virtual int ExitInstance() { return exitCode_; }
    virtual BOOL OnIdle(long count);
    virtual BOOL OnAppCommand(UINT id);  // commands no window handled
    void OnFileNew();
    // File/Open: the file chooser (a queued "file" answer instead when a
    // test gave one) offering the templates' own types and all files; the
    // file chosen is opened by OpenDocumentFile.
    void OnFileOpen();
    // The document manager: the template most sure of the file opens it; a
    // file already open brings its document's window to the front instead.
    // Null when no template would take it or the template failed (it says why).
    CDocument *OpenDocumentFile(const char *path);
    // "Jevron event logs (*.jvr)|*.jvr|...|All files (*)|*||": the
    // templates' own types for the file chooser, then all files
    std::string DocumentFilter() const;
    void OnFilePrintSetup() {}
    void AddDocTemplate(CDocTemplate *t) { templates_.push_back(t); }
    void BeginWaitCursor() { waitCursor_++; }
    void EndWaitCursor() { if (waitCursor_) waitCursor_--; }
    void SetRegistryKey(const char *key) { registryKey_ = key; }
    CString GetProfileString(const char *section, const char *entry, const char *def = nullptr);
    BOOL WriteProfileString(const char *section, const char *entry, const char *value);
    UINT GetProfileInt(const char *section, const char *entry, int def);
    BOOL WriteProfileInt(const char *section, const char *entry, int value);
    // binary values; a null `data` deletes the entry
    BOOL GetProfileBinary(const char *section, const char *entry, std::string &out);
    BOOL WriteProfileBinary(const char *section, const char *entry, const void *data, UINT size);
    CWnd *m_pMainWnd = nullptr;
    CString m_pszAppName, m_pszRegistryKey, m_pszProfileName, m_pszHelpFilePath;
    int m_nCmdShow = SW_SHOWNORMAL;
    std::vector<std::string> argv_;
    std::string m_lpCmdLine;
    std::vector<CDocTemplate *> templates_;
    int waitCursor_ = 0;
    int exitCode_ = 0;
    std::string registryKey_;
};
CWinApp *AfxGetApp();
CWnd *AfxGetMainWnd();
// Process entry of a framework application: stores the command line, runs
// InitInstance and then Run, or ExitInstance when InitInstance fails.
int AfxWinMain(int argc, char **argv);
int AfxMessageBox(const char *text, UINT type = MB_OK, UINT helpId = 0);
// Ends the program at once (abort), after a line on standard error: for a
// state the program cannot go on from.
[[noreturn]] void AfxAbort();
BOOL WinHelp(HWND owner, const char *file, UINT cmd, uintptr_t data);
HICON ExtractIcon(HINSTANCE, const char *path, UINT index);
HINSTANCE AfxGetInstanceHandle();
BOOL OpenFileParse(const char *path, std::string &full);  // OpenFile(.., OF_PARSE)

// compiled-in resources
const DLGTEMPLATE *AfxFindDialogTemplate(const char *name);
// A dialog of the layer's compiled-in resource table: its title, its client
// size in pixels and its controls (window class, text, identifier, style
// and rectangle in client pixels), in tab order.
struct DialogItem {
    const char *cls, *text;
    UINT id;
    DWORD style;
    RECT rc;
};
struct DialogResource {
    const char *title;
    int cx, cy;
    std::vector<DialogItem> items;
};
const DialogResource *AfxFindDialogResource(UINT id);
// Titles and sizes `dialog` after resource `id` and creates its controls,
// each into the object objectFor(control id) gives (a window of the
// class's own kind when that is null); FALSE when the table has no `id`.
BOOL AfxCreateDialogItems(CWnd *dialog, UINT id, const std::function<CWnd *(UINT)> &objectFor);
// The dialogs' Tab: a key-down of Tab moves the focus from the child of
// `container` that holds the key's window to the next of its children
// that Tab stops at (WS_TABSTOP, enabled and shown), in the order they
// were made, round the end; Shift+Tab to the one before. TRUE when the
// message was that key. Dialogs and form views step with it, and so does
// any other window that holds its controls as a dialog does.
BOOL AfxStepTabStop(CWnd *container, const MSG *m);
// A compiled-in bitmap resource as 0x00RRGGBB pixels, rows from the top;
// FALSE when the table has no `id`.
BOOL AfxLoadBitmapPixels(UINT id, int &width, int &height, std::vector<uint32_t> &pixels);
HMENU AfxLoadMenu(UINT id);
CString AfxLoadString(UINT id);

// ---------------------------------------------------------------- layer services
namespace winapi {
// Runs one turn of the message loop: X input, posted messages, due timers,
// repaints; waits up to `waitMs` (through the wait hook) when nothing was
// pending. Returns true when something was handled.
bool pumpOnce(int waitMs);
// For an event loop of the program's own (a script's vwait or update) that
// is to give the windows their turns: sends what was drawn to the display
// and answers in how many milliseconds the layer has work for pumpOnce - 0
// when it has now (input already read, posted messages, windows to
// repaint, a timer due), -1 when only new input on the display or the
// wake-up descriptor can bring it some.
int workDueMs();
// Whether a top-level window of the program shows (a frame, a dialog; not
// a menu, a tip or a pop-up palette).
bool anyWindowShown();
// Runs turns until `done()` answers true (a nested modal loop).
void runModal(const std::function<bool()> &done);
// Handles everything pending without waiting.
void runUntilIdle();
// The wait of an idle loop turn: `fd` is the display connection (-1 headless),
// the hook returns after input on it, the time-out, or other event sources.
void setWaitHook(void (*hook)(int fd, int timeoutMs));
// The display connection's descriptor, -1 headless: an event loop of the
// program's own (a script's) watches it and runs pumpOnce when it is ready.
int displayFd();
// Readable when another thread posted a message: a loop of the program's
// own watches it beside the display and runs pumpOnce.
int wakeFd();
void setIdleHook(void (*hook)());
// While one lives, loop turns leave the wait and idle hooks out: only the
// windows' own events run. A job that hands the windows a turn while a
// worker owns data that the hooks' event sources (a script's timers and
// channels) could reach uses it.
class HooksPaused {
public:
    HooksPaused();
    ~HooksPaused();
    HooksPaused(const HooksPaused &) = delete;
    HooksPaused &operator=(const HooksPaused &) = delete;
};
bool headless();
void openDisplay();  // no-op when DISPLAY is unset
// Face names offered by the font system ("fixed" only fixed pitch), and
// whether a face is scalable.
std::vector<std::pair<std::string, bool>> fontFamilies();
std::string mapFace(const std::string &face);
}  // namespace winapi

#include "winapi/docking.h"
