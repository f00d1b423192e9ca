// The X11 side of the window layer: one X window and back buffer per
// top-level window, painting of the window tree, Xft text, input events.
#include "internal.h"

#include "xerrors/xerrors.h"

#include <X11/Xlib.h>
#include <X11/Xft/Xft.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fontconfig/fontconfig.h>
#include <langinfo.h>
#include <strings.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cwctype>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>

using namespace winapi::detail;

namespace winapi::detail {
Display *dpy = nullptr;
int screen = 0;
static Atom wmDelete = 0, wmProtocols = 0;
static bool triedOpen = false;
UINT keyMods = 0;
UINT buttonKeys = 0;
long long buttonTime = -1;
UINT modifiers() { return keyMods; }
XftFont *xftFor(HFONT f);
XftColor *xftColor(COLORREF c);
unsigned long pixelOf(COLORREF c);

bool haveDisplay() { return dpy != nullptr; }
bool inputPending() { return dpy && XPending(dpy); }
int flushForWait()
{
    if (!dpy)
        return -1;
    XFlush(dpy);
    return ConnectionNumber(dpy);
}
void syncDisplay()
{
    if (dpy)
        XSync(dpy, False);
}
void ringBell()
{
    if (!dpy)
        return;
    XBell(dpy, 0);
    XFlush(dpy);
}
std::string displayVendor()
{
    const char *v = dpy ? ServerVendor(dpy) : nullptr;
    return v ? v : "";
}
}  // namespace winapi::detail

namespace winapi {
bool headless() { return dpy == nullptr; }
void openDisplay()
{
    if (triedOpen)
        return;
    triedOpen = true;
    const char *d = getenv("DISPLAY");
    if (!d || !*d)
        return;
    dpy = XOpenDisplay(d);
    if (!dpy)
        return;
    // a refused request (focus on a window the window manager has not shown
    // yet, a window gone meanwhile) is logged, not the end of the program
    xerrors::install(program_invocation_short_name);
    screen = DefaultScreen(dpy);
    wmDelete = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    wmProtocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
}
unsigned long xWindowOf(HWND top) { return isLive(top) ? top->xwin : 0; }
int displayFd()
{
    openDisplay();
    return dpy ? ConnectionNumber(dpy) : -1;
}
}  // namespace winapi

// ---------------------------------------------------------------- system values
COLORREF GetSysColor(int idx)
{
    switch (idx) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT: case COLOR_BTNTEXT: case COLOR_WINDOWFRAME: return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT: return RGB(0, 0, 128);
    case COLOR_HIGHLIGHTTEXT: case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    case COLOR_BTNSHADOW: case COLOR_GRAYTEXT: return RGB(128, 128, 128);
    case COLOR_3DDKSHADOW: return RGB(64, 64, 64);
    case COLOR_BTNFACE: default: return RGB(212, 208, 200);
    }
}

int GetSystemMetrics(int idx)
{
    winapi::openDisplay();
    int sw = dpy ? DisplayWidth(dpy, screen) : 1024, sh = dpy ? DisplayHeight(dpy, screen) : 768;
    switch (idx) {
    case SM_CXSCREEN: return sw;
    case SM_CYSCREEN: return sh;
    case SM_CYFULLSCREEN: return sh - 20;
    case SM_CXVSCROLL: case SM_CYHSCROLL: return 16;
    case SM_CYCAPTION: return 18;
    case SM_CYMENU: return 20;
    case SM_CXFRAME: return 4;
    case SM_CXEDGE: case SM_CYEDGE: return 2;
    default: return 0;
    }
}

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    long long r = (long long)a * b;
    return (int)((r + (r >= 0 ? c / 2 : -c / 2)) / c);
}

// ---------------------------------------------------------------- fonts
namespace winapi {
// The faces scripts name, mapped to the faces installed with the layer.
static const struct { const char *face, *installed; } faceTable[] = {
    {"Courier", "DejaVu Sans Mono"}, {"Courier New", "DejaVu Sans Mono"}, {"Fixedsys", "DejaVu Sans Mono"},
    {"MS Sans Serif", "DejaVu Sans"}, {"Arial", "DejaVu Sans"}, {"Helvetica", "DejaVu Sans"},
    {"System", "DejaVu Sans"}, {"Times New Roman", "DejaVu Serif"}, {"Times", "DejaVu Serif"},
    {"", "DejaVu Sans"},
};
std::string mapFace(const std::string &face)
{
    for (auto &f : faceTable)
        if (face == f.face)
            return f.installed;
    return face;
}

std::vector<std::pair<std::string, bool>> fontFamilies()
{
    std::vector<std::pair<std::string, bool>> out;
    if (!FcInit())
        return out;
    FcPattern *pat = FcPatternCreate();
    FcObjectSet *os = FcObjectSetBuild(FC_FAMILY, FC_SPACING, nullptr);
    FcFontSet *fs = FcFontList(nullptr, pat, os);
    for (int i = 0; fs && i < fs->nfont; i++) {
        FcChar8 *fam = nullptr;
        int spacing = FC_PROPORTIONAL;
        if (FcPatternGetString(fs->fonts[i], FC_FAMILY, 0, &fam) != FcResultMatch)
            continue;
        FcPatternGetInteger(fs->fonts[i], FC_SPACING, 0, &spacing);
        std::string name = (const char *)fam;
        bool fixed = spacing == FC_MONO || spacing == FC_CHARCELL;
        bool seen = false;
        for (auto &e : out)
            if (e.first == name) {
                seen = true;
                e.second = e.second || fixed;
            }
        if (!seen)
            out.emplace_back(name, fixed);
    }
    std::sort(out.begin(), out.end());
    if (fs)
        FcFontSetDestroy(fs);
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    return out;
}
}  // namespace winapi

static std::map<FontRec *, bool> liveFonts;

HFONT CreateFontIndirect(const LOGFONT *lf)
{
    if (!lf)
        return nullptr;
    auto *f = new FontRec;
    f->lf = *lf;
    f->lf.lfFaceName[31] = 0;
    liveFonts[f] = true;
    return f;
}
BOOL GetFontLogFont(HFONT f, LOGFONT *lf)
{
    if (!f || !liveFonts.count(f) || !lf)
        return FALSE;
    *lf = f->lf;
    return TRUE;
}
void DeleteFontObject(HFONT f)
{
    if (!f || !liveFonts.count(f) || f->stock)
        return;
    // Windows may still name the font; the record stays, its X font goes.
    if (f->xft && dpy)
        XftFontClose(dpy, f->xft);
    f->xft = nullptr;
}
HFONT GetStockFont(int which)
{
    static HFONT sys = nullptr, fixed = nullptr;
    HFONT &h = which == SYSTEM_FIXED_FONT ? fixed : sys;
    if (!h) {
        LOGFONT lf {};
        lf.lfHeight = -12;
        lf.lfWeight = FW_NORMAL;
        strcpy(lf.lfFaceName, which == SYSTEM_FIXED_FONT ? "Courier" : "MS Sans Serif");
        h = CreateFontIndirect(&lf);
        h->stock = true;
    }
    return h;
}

BOOL CFont::CreateFontIndirect(const LOGFONT *lf)
{
    if (m_hObject)
        return FALSE;
    m_hObject = ::CreateFontIndirect(lf);
    return m_hObject != nullptr;
}
BOOL CFont::CreateFont(int h, int w, int esc, int orient, int weight, BYTE italic, BYTE underline, BYTE strike,
                       BYTE charset, BYTE outPrec, BYTE clipPrec, BYTE quality, BYTE pitch, const char *face)
{
    LOGFONT lf {};
    lf.lfHeight = h; lf.lfWidth = w; lf.lfEscapement = esc; lf.lfOrientation = orient; lf.lfWeight = weight;
    lf.lfItalic = italic; lf.lfUnderline = underline; lf.lfStrikeOut = strike; lf.lfCharSet = charset;
    lf.lfOutPrecision = outPrec; lf.lfClipPrecision = clipPrec; lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitch;
    if (face)
        strncpy(lf.lfFaceName, face, 31);
    return CreateFontIndirect(&lf);
}
BOOL CFont::GetLogFont(LOGFONT *lf) const { return GetFontLogFont(m_hObject, lf); }
BOOL CFont::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    DeleteFontObject(m_hObject);
    m_hObject = nullptr;
    return TRUE;
}
CFont *CFont::FromHandle(HFONT h)
{
    static std::map<HFONT, CFont *> wrappers;
    if (!h)
        return nullptr;
    auto &w = wrappers[h];
    if (!w) {
        w = new CFont;
        w->m_hObject = h;
    }
    return w;
}

namespace winapi::detail {
HFONT defaultFont() { return GetStockFont(SYSTEM_FONT); }

XftFont *xftFor(HFONT f)
{
    if (!dpy)
        return nullptr;
    if (!f || !liveFonts.count(f))
        f = defaultFont();
    if (f->xft)
        return f->xft;
    std::string face = winapi::mapFace(f->lf.lfFaceName);
    double px = f->lf.lfHeight == 0 ? 12 : std::abs((double)f->lf.lfHeight);
    if (f->lf.lfHeight > 0)
        px *= 0.8;  // a cell height holds the character height plus leading
    if ((f->lf.lfPitchAndFamily & 3) == FIXED_PITCH && !*f->lf.lfFaceName)
        face = "DejaVu Sans Mono";
    f->xft = XftFontOpen(dpy, screen, XFT_FAMILY, XftTypeString, face.c_str(), XFT_PIXEL_SIZE, XftTypeDouble, px,
                         XFT_WEIGHT, XftTypeInteger, f->lf.lfWeight >= 600 ? XFT_WEIGHT_BOLD : XFT_WEIGHT_MEDIUM,
                         XFT_SLANT, XftTypeInteger, f->lf.lfItalic ? XFT_SLANT_ITALIC : XFT_SLANT_ROMAN, nullptr);
    if (!f->xft)
        f->xft = XftFontOpen(dpy, screen, XFT_FAMILY, XftTypeString, "DejaVu Sans", XFT_PIXEL_SIZE, XftTypeDouble,
                             px, nullptr);
    return f->xft;
}

// A text's characters as code points: UTF-8 decoded, a character beyond
// the 16-bit range that Tcl hands over as two surrogate halves (three
// bytes each) made whole again, a byte that fits no sequence shown as the
// replacement character.
static std::vector<FcChar32> codePoints(const char *s, size_t n)
{
    std::vector<FcChar32> out;
    for (size_t i = 0; i < n;) {
        FcChar32 c;
        int len = FcUtf8ToUcs4((const FcChar8 *)s + i, &c, (int)(n - i));
        if (len <= 0) {
            out.push_back(0xFFFD);
            i++;
            continue;
        }
        i += (size_t)len;
        FcChar32 low;
        int next = 0;
        if (c >= 0xD800 && c < 0xDC00 && i < n && (next = FcUtf8ToUcs4((const FcChar8 *)s + i, &low, (int)(n - i))) > 0 &&
            low >= 0xDC00 && low < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += (size_t)next;
        }
        out.push_back(c);
    }
    return out;
}

// The font that draws a character the font asked for lacks (a Chinese one
// for a Chinese character in DejaVu Sans): the nearest fontconfig has that
// holds it, of the same size, weight and slant; the asked font itself when
// none does. Looked up once per font and character.
static XftFont *fontFor(XftFont *f, FcChar32 c)
{
    if (c < 0x80 || XftCharExists(dpy, f, c))
        return f;
    static std::map<std::pair<XftFont *, FcChar32>, XftFont *> found;
    auto key = std::make_pair(f, c);
    auto it = found.find(key);
    if (it != found.end())
        return it->second;
    XftFont *use = f;
    FcPattern *want = FcPatternCreate();
    double px = 12;
    int weight = FC_WEIGHT_MEDIUM, slant = FC_SLANT_ROMAN;
    FcPatternGetDouble(f->pattern, FC_PIXEL_SIZE, 0, &px);
    FcPatternGetInteger(f->pattern, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(f->pattern, FC_SLANT, 0, &slant);
    FcPatternAddDouble(want, FC_PIXEL_SIZE, px);
    FcPatternAddInteger(want, FC_WEIGHT, weight);
    FcPatternAddInteger(want, FC_SLANT, slant);
    FcCharSet *cs = FcCharSetCreate();
    FcCharSetAddChar(cs, c);
    FcPatternAddCharSet(want, FC_CHARSET, cs);
    FcCharSetDestroy(cs);
    FcResult res;
    if (FcPattern *match = XftFontMatch(dpy, screen, want, &res)) {
        XftFont *other = XftFontOpenPattern(dpy, match);
        if (other && XftCharExists(dpy, other, c))
            use = other;
        else if (other)
            XftFontClose(dpy, other);
        else
            FcPatternDestroy(match);
    }
    FcPatternDestroy(want);
    found[key] = use;
    return use;
}

// A run goes in pieces of at most kGlyphPiece characters: Xft answers a
// run's advance, and the X server takes a text's place, in 16 bits, so
// one line of a hundred thousand characters measured or drawn whole
// would wrap round far beyond 32767 pixels.
static const size_t kGlyphPiece = 256;

void forEachGlyphRun(XftFont *f, const char *s, size_t n, const std::function<void(XftFont *, const FcChar32 *, int)> &run)
{
    std::vector<FcChar32> cp = codePoints(s, n);
    for (size_t i = 0; i < cp.size();) {
        XftFont *font = fontFor(f, cp[i]);
        size_t j = i + 1;
        while (j < cp.size() && j - i < kGlyphPiece && fontFor(f, cp[j]) == font)
            j++;
        run(font, cp.data() + i, (int)(j - i));
        i = j;
    }
}

int textWidth(HFONT f, const std::string &s)
{
    XftFont *x = xftFor(f);
    if (!x) {
        // headless: DejaVu Sans averages a little over half its pixel size
        HFONT g = f && liveFonts.count(f) ? f : defaultFont();
        double px = g->lf.lfHeight == 0 ? 12 : std::abs((double)g->lf.lfHeight);
        return (int)std::lround(s.size() * px * 0.55);
    }
    int w = 0;
    forEachGlyphRun(x, s.data(), s.size(), [&](XftFont *font, const FcChar32 *cp, int n) {
        XGlyphInfo gi;
        XftTextExtents32(dpy, font, cp, n, &gi);
        w += gi.xOff;
    });
    return w;
}

int fontHeight(HFONT f)
{
    XftFont *x = xftFor(f);
    if (!x) {
        HFONT g = f && liveFonts.count(f) ? f : defaultFont();
        double px = g->lf.lfHeight == 0 ? 12 : std::abs((double)g->lf.lfHeight);
        return (int)std::lround(px * 1.17);
    }
    return x->ascent + x->descent;
}

unsigned long pixelOf(COLORREF c) { return ((unsigned long)GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

XftColor *xftColor(COLORREF c)
{
    static std::map<COLORREF, XftColor> cache;
    auto it = cache.find(c);
    if (it != cache.end())
        return &it->second;
    XRenderColor rc {(unsigned short)(GetRValue(c) * 257), (unsigned short)(GetGValue(c) * 257),
                     (unsigned short)(GetBValue(c) * 257), 0xffff};
    XftColor &xc = cache[c];
    XftColorAllocValue(dpy, DefaultVisual(dpy, screen), DefaultColormap(dpy, screen), &rc, &xc);
    return &xc;
}

// ---------------------------------------------------------------- X windows
// pop-up menus, tool tips and drop-down palettes are placed by the layer, never framed
static bool placedByLayer(HWND w)
{
    return w->cls == "#32768" || w->cls == "tooltips_class32" || (classStyleOf(w->cls) & 0x0800 /* CS_SAVEBITS */);
}

// What a window manager puts around the windows it frames: learned from the
// first one it has framed; until then, when a manager runs, a title bar and
// borders of the common size are assumed.
static RECT decoration {0, 0, 0, 0};
static bool decorationKnown = false;
static bool managerRuns()
{
    Window root = RootWindow(dpy, screen);
    for (const char *name : {"_MOTIF_WM_INFO", "_NET_SUPPORTING_WM_CHECK", "_WIN_SUPPORTING_WM_CHECK"}) {
        Atom a = XInternAtom(dpy, name, True), type;
        int format;
        unsigned long n = 0, after;
        unsigned char *data = nullptr;
        if (a != 0 && XGetWindowProperty(dpy, root, a, 0, 1, False, AnyPropertyType, &type, &format, &n, &after, &data) ==
                          Success) {
            if (data)
                XFree(data);
            if (type != 0 && n > 0)
                return true;
        }
    }
    return false;
}
// (asked once: a desktop does not change its window manager under a program)
static bool managed()
{
    static int manager = -1;
    if (manager < 0)
        manager = managerRuns() ? 1 : 0;
    return manager == 1;
}
// The window manager's frames are its windows, not ours: it may destroy
// one at any moment (a frame it replaces, a window it unframes), and a
// query of one then fails with BadWindow. Such a failure answers "no frame
// to learn from" and is no error of the program's: the queries run with a
// handler that takes their errors quietly.
static int quietFrameError(Display *, XErrorEvent *) { return 0; }
static void learnDecorationOf(HWND w);
static void learnDecoration(HWND w)
{
    XSync(dpy, False);   // the errors of earlier requests stay the usual handler's
    XErrorHandler usual = XSetErrorHandler(quietFrameError);
    learnDecorationOf(w);
    XSync(dpy, False);
    XSetErrorHandler(usual);
}
static void learnDecorationOf(HWND w)
{
    Window root = RootWindow(dpy, screen), frame = w->xwin;
    for (;;) {
        Window r, parent, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(dpy, frame, &r, &parent, &kids, &n))
            return;
        if (kids)
            XFree(kids);
        if (parent == root || !parent)
            break;
        frame = parent;
    }
    XWindowAttributes fa, ca;
    int fx, fy, cx, cy;
    Window child;
    if (frame == w->xwin || !XGetWindowAttributes(dpy, frame, &fa) || !XGetWindowAttributes(dpy, w->xwin, &ca) ||
        !XTranslateCoordinates(dpy, frame, root, 0, 0, &fx, &fy, &child) ||
        !XTranslateCoordinates(dpy, w->xwin, root, 0, 0, &cx, &cy, &child))
        return;
    RECT d {cx - fx, cy - fy, fa.width - ca.width - (cx - fx), fa.height - ca.height - (cy - fy)};
    // (a frame far larger than any decoration is no frame of this kind)
    if (d.left < 0 || d.top < 0 || d.right < 0 || d.bottom < 0 || d.left > 64 || d.top > 128 || d.right > 64 ||
        d.bottom > 64)
        return;
    decoration = d;
    decorationKnown = true;
}

// Whether the window manager puts a window where it was asked to (around
// it a frame, as the static gravity the layer sets asks: 0) or its frame
// there (1), the window then lying the decoration lower and to the right;
// -1 until a framed window's first answer says which.
static int framesWhereAsked = -1;

// A window placed by a script or a program keeps to the screen: a place
// that would put it, or its window manager's decoration, past an edge is
// moved onto the screen (a window larger than the screen keeps its top
// left corner on it). Its size stays.
static bool keepOnScreen(HWND w)
{
    if (!dpy || placedByLayer(w) || w->state != 0)
        return false;
    bool manager = managed();
    RECT d = decorationKnown ? decoration : manager ? RECT {7, 24, 7, 7} : RECT {0, 0, 0, 0};
    // until the manager has said how it takes a place, the window is kept
    // far enough from the right and bottom edges to stay on the screen even
    // when the manager puts its frame where the window was asked, as the
    // manager shows it so before the layer can move it back
    long slackX = 0, slackY = 0;
    if (manager && framesWhereAsked < 0 && w->frameDx == 0 && w->frameDy == 0) {
        slackX = d.left;
        slackY = d.top;
    }
    long sw = DisplayWidth(dpy, screen), sh = DisplayHeight(dpy, screen);
    long wd = w->rect.right - w->rect.left, ht = w->rect.bottom - w->rect.top;
    long x = std::max<long>(std::min<long>(w->rect.left, sw - d.right - slackX - wd), d.left);
    long y = std::max<long>(std::min<long>(w->rect.top, sh - d.bottom - slackY - ht), d.top);
    if (x == w->rect.left && y == w->rect.top)
        return false;
    w->rect = RECT {x, y, x + wd, y + ht};
    w->normalRect = w->rect;
    return true;
}

// A request of the layer for a top-level window's place, remembered so that
// the window manager's late answers to it can be told from its own moves.
static void noteAsked(HWND w, long x, long y)
{
    w->asked.push_back(POINT {x, y});
    if (w->asked.size() > 8)
        w->asked.erase(w->asked.begin());
    w->askSerial = NextRequest(dpy);
}

// Whether a top-level window's reported origin (X's, with no frame around
// it) is the answer to one of the layer's requests other than its last: a
// late answer, overtaken by the request that followed it.
static bool overtaken(HWND w, long x, long y)
{
    if (w->asked.empty() || (w->asked.back().x == x && w->asked.back().y == y))
        return false;
    for (const POINT &q : w->asked)
        if (q.x == x && q.y == y)
            return true;
    return false;
}

static void askPlace(HWND w)
{
    long x = w->rect.left - w->frameDx, y = w->rect.top - w->frameDy;
    noteAsked(w, x, y);
    XMoveWindow(dpy, w->xwin, (int)x, (int)y);
}

void ensureXWindow(HWND w)
{
    winapi::openDisplay();
    if (!dpy || w->xwin)
        return;
    int wd = std::max(1L, w->rect.right - w->rect.left), ht = std::max(1L, w->rect.bottom - w->rect.top);
    XSetWindowAttributes a {};
    // No background: every picture of the window comes whole from its back
    // buffer, so a background the server filled at each map or uncovering
    // (a million pixels for a large frame, about 1 ms for the server before
    // it answers the next round trip) would only be drawn over.
    a.background_pixmap = None;
    a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask | KeyReleaseMask |
                   StructureNotifyMask | FocusChangeMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask;
    a.override_redirect = placedByLayer(w);
    w->xwin = XCreateWindow(dpy, RootWindow(dpy, screen), w->rect.left, w->rect.top, wd, ht, 0, CopyFromParent,
                            InputOutput, CopyFromParent, CWBackPixmap | CWEventMask | CWOverrideRedirect, &a);
    XSetWMProtocols(dpy, w->xwin, &wmDelete, 1);
    noteAsked(w, w->rect.left, w->rect.top);
    XSizeHints sh {};
    // static gravity: a window manager puts its frame around the window
    // where the layer placed it, so screen positions mean the same with and
    // without one
    sh.flags = USPosition | USSize | PWinGravity;
    sh.win_gravity = StaticGravity;
    sh.x = w->rect.left;
    sh.y = w->rect.top;
    sh.width = wd;
    sh.height = ht;
    XSetWMNormalHints(dpy, w->xwin, &sh);
    if (w->owner) {
        HWND o = topLevelOf(w->owner);
        if (o && o->xwin)
            XSetTransientForHint(dpy, w->xwin, o->xwin);
    }
    XClassHint ch {(char *)"winscript", (char *)"WinScript"};
    XSetClassHint(dpy, w->xwin, &ch);
    w->gc = XCreateGC(dpy, w->xwin, 0, nullptr);
    forgetGcClip();
    setXTitle(w);
}

// A title in ISO 8859-1, the one encoding every window manager reads the
// same way in every locale: Debian's mwm draws a STRING title right in the
// C locale and in UTF-8 ones alike, but a COMPOUND_TEXT one in a UTF-8
// locale comes out as the bytes of its UTF-8 form, and one that needs a
// character set beyond those of the ISO 8859 parts it knows (the euro sign
// of ISO 8859-15) not at all: the manager shows the window's class name
// instead. A character beyond ISO 8859-1 becomes "?", and so does a control
// character, which a STRING may not hold (tabs and line breaks stay in
// `lines`); the exact title goes to managers that read _NET_WM_NAME.
std::string latin1Of(const std::string &text, bool lines)
{
    std::string utf8 = wholeUtf8(text), out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = (unsigned char)utf8[i];
        unsigned cp = c;
        size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        bool whole = n > 0 && i + n <= utf8.size();
        if (n > 1 && whole) {
            cp = c & (0x7F >> n);
            for (size_t k = 1; k < n; k++) {
                unsigned char d = (unsigned char)utf8[i + k];
                if ((d & 0xC0) != 0x80)
                    whole = false;
                cp = cp << 6 | (d & 0x3F);
            }
        }
        if (!whole) {
            // a byte that starts no sequence, or a sequence cut short
            out += '?';
            i++;
            continue;
        }
        i += n;
        bool control = cp < 0x20 ? !(lines && (cp == '\n' || cp == '\t')) : cp == 0x7F || (cp >= 0x80 && cp < 0xA0);
        out += !control && cp <= 0xFF ? (char)cp : '?';
    }
    return out;
}

std::string wholeUtf8(const std::string &text)
{
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char *u = (const unsigned char *)text.data() + i;
        if (i + 6 <= text.size() && u[0] == 0xED && (u[1] & 0xF0) == 0xA0 && (u[2] & 0xC0) == 0x80 && u[3] == 0xED &&
            (u[4] & 0xF0) == 0xB0 && (u[5] & 0xC0) == 0x80) {
            unsigned hi = ((u[1] & 0x0F) << 6) | (u[2] & 0x3F), lo = ((u[4] & 0x0F) << 6) | (u[5] & 0x3F);
            unsigned c = 0x10000 + (hi << 10) + lo;
            out += (char)(0xF0 | c >> 18);
            out += (char)(0x80 | ((c >> 12) & 0x3F));
            out += (char)(0x80 | ((c >> 6) & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
            i += 6;
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::string foldCase(const std::string &utf8)
{
    std::string out;
    for (FcChar32 c : codePoints(utf8.data(), utf8.size())) {
        FcChar8 buf[8];
        int n = FcUcs4ToUtf8((FcChar32)towlower((wint_t)c), buf);
        out.append((const char *)buf, (size_t)n);
    }
    return out;
}

bool typedByte(std::string &pending, int &want, unsigned c, std::string &whole)
{
    if ((c & 0xC0) == 0x80) {
        if (want == 0)
            return false;
        pending += (char)c;
        if ((int)pending.size() < want)
            return false;
        whole.swap(pending);
        pending.clear();
        want = 0;
        return true;
    }
    want = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    pending = want ? std::string(1, (char)c) : std::string();
    return false;
}

std::string utf8OfLatin1(const std::string &latin1)
{
    std::string out;
    for (unsigned char c : latin1) {
        if (c < 0x80) {
            out += (char)c;
        } else {
            out += (char)(0xC0 | c >> 6);
            out += (char)(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void setXTitle(HWND w)
{
    if (!dpy || !w->xwin)
        return;
    std::string latin1 = latin1Of(w->text, false);
    XTextProperty name {(unsigned char *)latin1.data(), XA_STRING, 8, latin1.size()};
    XSetWMName(dpy, w->xwin, &name);
    XSetWMIconName(dpy, w->xwin, &name);
    Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    std::string exact = wholeUtf8(w->text);
    for (const char *prop : {"_NET_WM_NAME", "_NET_WM_ICON_NAME"})
        XChangeProperty(dpy, w->xwin, XInternAtom(dpy, prop, False), utf8, 8, PropModeReplace,
                        (const unsigned char *)exact.data(), (int)exact.size());
}

void resizeTop(HWND w)
{
    if (!dpy || !w->xwin)
        return;
    keepOnScreen(w);
    int wd = std::max(1L, w->rect.right - w->rect.left), ht = std::max(1L, w->rect.bottom - w->rect.top);
    noteAsked(w, w->rect.left - w->frameDx, w->rect.top - w->frameDy);
    XMoveResizeWindow(dpy, w->xwin, w->rect.left - w->frameDx, w->rect.top - w->frameDy, wd, ht);
    w->dirty = true;
}

// A framed window's origin on the screen as its window manager has it,
// while the layer still has the say over its place (its first seconds on
// the screen). The manager answers the layer's requests in their order, but
// its answers (and what the server says of the window) come late, after
// later requests went out, and interleaved with its own framing; so a
// place is read against the requests it could answer:
//  - the last request, as asked or moved by the decoration: the manager's
//    answer, which says whether it puts the window or its frame where asked;
//    the window goes on to its place by that;
//  - an earlier request (so moved or not): a late answer, since overtaken,
//    that says nothing of where the window will be;
//  - elsewhere: the manager's own choice, which stands, kept on the screen.
// (A late answer taken for a move of the manager's would have the layer
// ask for the place again; a manager that puts its frame there shows the
// window a decoration lower and to the right, reports that, and so on: the
// window walks down and right a decoration a turn until an edge stops it.)
static void placeReported(HWND w, long x, long y)
{
    auto answers = [&](const POINT &q, long &ex, long &ey) {
        ex = x - q.x;
        ey = y - q.y;
        if (ex == 0 && ey == 0)
            return true;
        return decorationKnown && std::abs(ex - (long)decoration.left) <= 2 && std::abs(ey - (long)decoration.top) <= 2;
    };
    long ex, ey;
    if (!w->asked.empty() && answers(w->asked.back(), ex, ey)) {
        w->frameDx = (int)ex;
        w->frameDy = (int)ey;
        if (ex != 0 || ey != 0)
            framesWhereAsked = 1;
        else if (decorationKnown && (decoration.left != 0 || decoration.top != 0))
            framesWhereAsked = 0;
    } else {
        for (const POINT &q : w->asked)
            if (answers(q, ex, ey))
                return;
        long dx = x - w->rect.left, dy = y - w->rect.top;
        w->rect = RECT {w->rect.left + dx, w->rect.top + dy, w->rect.right + dx, w->rect.bottom + dy};
        if (w->state == 0)
            w->normalRect = w->rect;
        keepOnScreen(w);
    }
    if (x != w->rect.left || y != w->rect.top)
        askPlace(w);
}

// Once a window manager has shown a framed window: where is it? A manager
// that takes the asked position for its frame's (mwm does) shifts the
// window by its decoration; the layer moves it back to its place.
static void checkPlacement(HWND w)
{
    if (w->placed || !w->framed || !w->mapped)
        return;
    w->placed = true;
    w->placedAt = nowMs();
    bool guessed = !decorationKnown;
    learnDecoration(w);
    // now the decoration is known: a window placed with a guess at it that
    // would not fit moves onto the screen
    if (guessed && decorationKnown)
        keepOnScreen(w);
    int x, y;
    Window child;
    if (XTranslateCoordinates(dpy, w->xwin, RootWindow(dpy, screen), 0, 0, &x, &y, &child))
        placeReported(w, x, y);
}

void mapTop(HWND w, bool show)
{
    if (!dpy || !w->xwin)
        return;
    if (show && !w->mapped) {
        // a manager whose way is known is asked for the frame's place (the
        // layer's own pop-ups it never frames)
        if (!w->framed && !placedByLayer(w) && framesWhereAsked >= 0 && decorationKnown) {
            w->frameDx = framesWhereAsked ? (int)decoration.left : 0;
            w->frameDy = framesWhereAsked ? (int)decoration.top : 0;
        }
        keepOnScreen(w);
        // placed before it is mapped: the manager frames the window once, at
        // its place, rather than where it was made and then where moved
        askPlace(w);
        XMapRaised(dpy, w->xwin);
        w->mapped = true;
        w->placed = false;
        w->dirty = true;
    } else if (!show && w->mapped) {
        XUnmapWindow(dpy, w->xwin);
        w->mapped = false;
        w->focusPending = false;
    }
}

// Whether X shows the window now. A reparenting window manager maps the
// window before its frame, so the window's own MapNotify does not say it.
static bool viewable(HWND w)
{
    XWindowAttributes a;
    return w->xwin && XGetWindowAttributes(dpy, w->xwin, &a) && a.map_state == IsViewable;
}

// Whether a framed window sits where the layer placed it (or its manager
// has had its time to move it there).
static bool inPlace(HWND w)
{
    if (!w->framed)
        return true;
    if (!w->placed)
        return false;
    int x, y;
    Window child;
    if (!XTranslateCoordinates(dpy, w->xwin, RootWindow(dpy, screen), 0, 0, &x, &y, &child))
        return true;
    return (x == w->rect.left && y == w->rect.top) || nowMs() - w->placedAt > 2000;
}

bool allShown()
{
    for (HWND t : winapi::topLevelWindows())
        if (dpy && t->xwin && t->mapped && (!viewable(t) || !inPlace(t)))
            return false;
    return true;
}

void focusTop(HWND w)
{
    if (!dpy || !w->xwin || !w->mapped)
        return;
    // X gives the focus only to a viewable window; one that is still on its
    // way through the window manager gets it when it shows (its first Expose)
    w->focusPending = !viewable(w);
    if (!w->focusPending)
        XSetInputFocus(dpy, w->xwin, RevertToParent, CurrentTime);
}

void restackTops(const std::vector<HWND> &bottomFirst, HWND raised)
{
    if (!dpy)
        return;
    // The raised window and every window above it, bottom first. Each raise
    // goes to the window manager when there is one, which raises the frame;
    // restacking windows against each other would be refused (BadMatch)
    // once a manager has put them in frames, which it may do at any moment.
    auto at = std::find(bottomFirst.begin(), bottomFirst.end(), raised);
    for (auto it = at == bottomFirst.end() ? bottomFirst.begin() : at; it != bottomFirst.end(); ++it)
        if ((*it)->xwin && (*it)->mapped)
            XRaiseWindow(dpy, (*it)->xwin);
}

void destroyTop(HWND w)
{
    if (!dpy || !w->xwin)
        return;
    forgetGcClip();
    if (w->xd)
        XftDrawDestroy(w->xd);
    if (w->pm)
        XFreePixmap(dpy, w->pm);
    if (w->gc)
        XFreeGC(dpy, w->gc);
    XDestroyWindow(dpy, w->xwin);
    w->xd = nullptr;
    w->pm = 0;
    w->gc = nullptr;
    w->xwin = 0;
    XFlush(dpy);
}
}  // namespace winapi::detail

namespace winapi {
bool placementPending(HWND top)
{
    if (!dpy || !isLive(top) || !top->xwin || !top->mapped)
        return false;
    if (!viewable(top))
        return true;
    // a window its manager frames is placed once framed and its first place
    // read (the manager's answers to the layer's requests then known)
    if (managed() && !placedByLayer(top) && (!top->framed || !top->placed))
        return true;
    int x, y;
    Window child;
    if (!XTranslateCoordinates(dpy, top->xwin, RootWindow(dpy, screen), 0, 0, &x, &y, &child))
        return false;
    return x != top->rect.left || y != top->rect.top;
}

// ---------------------------------------------------------------- painting
static void paintTree(HWND w, const RECT &clipIn)
{
    if (!(w->style & WS_VISIBLE) || !w->obj)
        return;
    RECT c = clientRectInTop(w);
    RECT in = clientInsets(w);
    RECT win {c.left - in.left, c.top - in.top, c.right + in.right, c.bottom + in.bottom};
    RECT clip {std::max(clipIn.left, win.left), std::max(clipIn.top, win.top), std::min(clipIn.right, win.right),
               std::min(clipIn.bottom, win.bottom)};
    if (clip.right <= clip.left || clip.bottom <= clip.top)
        return;
    CDC dc(w);
    dc.clip_ = clip;
    dc.ox_ = win.left;
    dc.oy_ = win.top;
    // the window background and its frame, drawn in window coordinates; a
    // window that answers WM_ERASEBKGND paints its background itself
    RECT all {0, 0, win.right - win.left, win.bottom - win.top};
    if (!SendMessage(w, WM_ERASEBKGND, (WPARAM)&dc, 0))
        dc.FillSolidRect(all, GetSysColor(COLOR_BTNFACE));
    if (w->exStyle & WS_EX_CLIENTEDGE)
        dc.FrameRect3d(all, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    else if (in.left > 0 && (w->style & WS_BORDER))
        dc.FrameRect3d(all, RGB(0, 0, 0), RGB(0, 0, 0));
    if (isTop(w) && w->menu) {
        RECT bar {0, 0, all.right, GetSystemMetrics(SM_CYMENU)};
        paintMenuBar(w, dc, bar);
    }
    if (in.left || in.top || in.right || in.bottom)
        w->obj->OnNcPaint(&dc);
    // client painting
    dc.ox_ = c.left;
    dc.oy_ = c.top;
    dc.clip_ = RECT {std::max(clip.left, c.left), std::max(clip.top, c.top), std::min(clip.right, c.right),
                     std::min(clip.bottom, c.bottom)};
    if (w->obj)
        w->obj->OnPaint(&dc);
    if (w->obj)
        w->obj->PaintFocusMark(&dc);
    for (HWND k : w->children)
        if (isLive(k))
            paintTree(k, dc.clip_);
}

static bool screenLocked = false;

bool winapi::detail::repaintDue()
{
    if (!dpy || screenLocked)
        return false;
    for (HWND t : topLevelWindows())
        if (t->dirty && t->mapped && t->xwin)
            return true;
    return false;
}

void paintDirty()
{
    if (!dpy || screenLocked)
        return;
    for (HWND t : topLevelWindows()) {
        if (!t->dirty || !t->mapped || !t->xwin)
            continue;
        int wd = std::max(1L, t->rect.right - t->rect.left), ht = std::max(1L, t->rect.bottom - t->rect.top);
        if (!t->pm || t->pmw != wd || t->pmh != ht) {
            if (t->xd)
                XftDrawDestroy(t->xd);
            if (t->pm)
                XFreePixmap(dpy, t->pm);
            t->pm = XCreatePixmap(dpy, t->xwin, wd, ht, DefaultDepth(dpy, screen));
            t->xd = XftDrawCreate(dpy, t->pm, DefaultVisual(dpy, screen), DefaultColormap(dpy, screen));
            forgetGcClip();
            t->pmw = wd;
            t->pmh = ht;
        }
        paintTree(t, RECT {0, 0, wd, ht});
        XSetClipMask(dpy, t->gc, None);
        forgetGcClip();
        XCopyArea(dpy, t->pm, t->xwin, t->gc, 0, 0, wd, ht, 0, 0);
        t->dirty = false;
    }
    XFlush(dpy);
}

bool canvas(HWND top, int &w, int &h, std::vector<uint32_t> &pixels)
{
    paintDirty();
    if (!dpy || !isLive(top) || !top->pm)
        return false;
    w = top->pmw;
    h = top->pmh;
    XImage *img = XGetImage(dpy, top->pm, 0, 0, w, h, AllPlanes, ZPixmap);
    if (!img)
        return false;
    pixels.resize((size_t)w * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            pixels[(size_t)y * w + x] = (uint32_t)XGetPixel(img, x, y) & 0xFFFFFF;
    XDestroyImage(img);
    return true;
}
}  // namespace winapi

// A window that is to be repainted shows its whole new picture soon; one
// that is not gets what was drawn now, its client area copied to the screen.
CClientDC::~CClientDC()
{
    HWND top;
    if (!drawn_ || !drawable(m_hWnd, top) || top->dirty || !top->mapped || !top->xwin || winapi::screenLocked)
        return;
    XSetClipMask(dpy, top->gc, None);
    forgetGcClip();
    int w = std::max(0L, clip_.right - clip_.left), h = std::max(0L, clip_.bottom - clip_.top);
    if (w > 0 && h > 0)
        XCopyArea(dpy, top->pm, top->xwin, top->gc, clip_.left, clip_.top, w, h, clip_.left, clip_.top);
    XFlush(dpy);
}

// ---------------------------------------------------------------- input
namespace winapi::detail {
static HWND byXWindow(Window x)
{
    for (HWND t : winapi::topLevelWindows())
        if (t->xwin == x)
            return t;
    return nullptr;
}

static UINT vkOf(KeySym ks)
{
    if (ks >= XK_a && ks <= XK_z)
        return (UINT)(ks - XK_a + 'A');
    if (ks >= XK_A && ks <= XK_Z)
        return (UINT)(ks - XK_A + 'A');
    if (ks >= XK_0 && ks <= XK_9)
        return (UINT)(ks - XK_0 + '0');
    if (ks >= XK_F1 && ks <= XK_F24)
        return (UINT)(VK_F1 + (ks - XK_F1));
    switch (ks) {
    case XK_BackSpace: return VK_BACK;
    case XK_Tab: case XK_ISO_Left_Tab: return VK_TAB;
    case XK_Return: case XK_KP_Enter: return VK_RETURN;
    case XK_Escape: return VK_ESCAPE;
    case XK_space: return VK_SPACE;
    case XK_Prior: return VK_PRIOR;
    case XK_Next: return VK_NEXT;
    case XK_End: return VK_END;
    case XK_Home: return VK_HOME;
    case XK_Left: return VK_LEFT;
    case XK_Up: return VK_UP;
    case XK_Right: return VK_RIGHT;
    case XK_Down: return VK_DOWN;
    case XK_Insert: return VK_INSERT;
    case XK_Delete: return VK_DELETE;
    case XK_KP_Multiply: return VK_MULTIPLY;
    case XK_KP_Add: return VK_ADD;
    case XK_KP_Subtract: return VK_SUBTRACT;
    case XK_Shift_L: case XK_Shift_R: return VK_SHIFT;
    case XK_Control_L: case XK_Control_R: return VK_CONTROL;
    case XK_Alt_L: case XK_Alt_R: return VK_MENU;
    default: return 0;
    }
}

// The text a key types, in UTF-8 whatever the program's locale: the
// layer's strings are UTF-8, while X gives the text of a key in the
// locale's own encoding (Latin-1 in the C locale, where "é" would come as
// a byte that is no UTF-8). A key whose symbol is a Latin-1 or a Unicode
// character types that character; any other key what X gave, when that is
// ASCII or the locale's encoding is UTF-8 itself.
static std::string utf8Of(unsigned long u)
{
    std::string s;
    if (u < 0x80) {
        s += (char)u;
    } else if (u < 0x800) {
        s += (char)(0xC0 | (u >> 6));
        s += (char)(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        if (u >= 0xD800 && u < 0xE000)
            return s;
        s += (char)(0xE0 | (u >> 12));
        s += (char)(0x80 | ((u >> 6) & 0x3F));
        s += (char)(0x80 | (u & 0x3F));
    } else if (u < 0x110000) {
        s += (char)(0xF0 | (u >> 18));
        s += (char)(0x80 | ((u >> 12) & 0x3F));
        s += (char)(0x80 | ((u >> 6) & 0x3F));
        s += (char)(0x80 | (u & 0x3F));
    }
    return s;
}

static std::string keyText(KeySym ks, const char *buf, int n)
{
    if (n <= 0)
        return std::string();
    // (a control character X made of a letter with Ctrl stays what it is)
    if ((ks >= 0xA0 && ks <= 0xFF) || (ks >= 0x20 && ks < 0x7F && (unsigned char)buf[0] >= 0x20))
        return utf8Of((unsigned long)ks);
    if (ks >= 0x1000100 && ks <= 0x110FFFF)
        return utf8Of((unsigned long)ks - 0x1000000);
    std::string s(buf, (size_t)n);
    static const bool utf8Locale = [] {
        const char *cs = nl_langinfo(CODESET);
        return cs && (!strcasecmp(cs, "UTF-8") || !strcasecmp(cs, "utf8"));
    }();
    if (!utf8Locale && std::any_of(s.begin(), s.end(), [](char c) { return (unsigned char)c >= 0x80; }))
        return std::string();
    return s;
}

// ---------------------------------------------------------------- drags
static const std::function<bool(const MSG &)> *tracker = nullptr;
static bool trackDone = false;
static int trackCtrl = 0;
static long long trackLast = 0;

static void feedTracker(UINT msg, WPARAM w, int x, int y)
{
    if (trackDone)
        return;
    MSG m {nullptr, msg, w, 0, 0, {x, y}};
    trackLast = nowMs();
    if (!(*tracker)(m))
        trackDone = true;
}
// Hands a pointer or key event to the drag in progress; true when taken.
// A change of the Control key in the pointer's state comes first, as a key.
static bool trackEvent(const XEvent &e)
{
    unsigned state;
    int x, y;
    switch (e.type) {
    case MotionNotify: state = e.xmotion.state; x = e.xmotion.x_root; y = e.xmotion.y_root; break;
    case ButtonPress: case ButtonRelease: state = e.xbutton.state; x = e.xbutton.x_root; y = e.xbutton.y_root; break;
    case KeyPress: case KeyRelease: state = e.xkey.state; x = e.xkey.x_root; y = e.xkey.y_root; break;
    default: return false;
    }
    int ctrl = (state & ControlMask) ? 1 : 0;
    if (e.type == KeyPress || e.type == KeyRelease) {
        KeySym ks = XLookupKeysym(const_cast<XKeyEvent *>(&e.xkey), 0);
        UINT vk = (ks == XK_Control_L || ks == XK_Control_R) ? (UINT)VK_CONTROL : ks == XK_Escape ? (UINT)VK_ESCAPE : 0;
        if (vk == VK_CONTROL)
            ctrl = e.type == KeyPress;
        else if (vk)
            feedTracker(e.type == KeyPress ? WM_KEYDOWN : WM_KEYUP, vk, x, y);
    }
    if (ctrl != trackCtrl) {
        trackCtrl = ctrl;
        feedTracker(ctrl ? WM_KEYDOWN : WM_KEYUP, VK_CONTROL, x, y);
    }
    UINT keys = (ctrl ? (UINT)MK_CONTROL : 0) | ((state & ShiftMask) ? (UINT)MK_SHIFT : 0);
    if (e.type == MotionNotify)
        feedTracker(WM_MOUSEMOVE, keys, x, y);
    else if (e.type == ButtonPress && e.xbutton.button == 3)
        feedTracker(WM_RBUTTONDOWN, keys, x, y);
    else if (e.type == ButtonRelease && e.xbutton.button == 1)
        feedTracker(WM_LBUTTONUP, keys, x, y);
    return true;
}

static GC xorGc = nullptr;
static void xorFrame(const RECT &r, SIZE s, int brush)
{
    long w = r.right - r.left, h = r.bottom - r.top;
    if (s.cx <= 0 || s.cy <= 0 || w <= 0 || h <= 0)
        return;
    Window root = RootWindow(dpy, screen);
    if (!xorGc) {
        XGCValues v;
        v.function = GXxor;
        v.foreground = WhitePixel(dpy, screen) ^ BlackPixel(dpy, screen);
        v.subwindow_mode = IncludeInferiors;
        v.plane_mask = AllPlanes;
        xorGc = XCreateGC(dpy, root, GCFunction | GCForeground | GCSubwindowMode | GCPlaneMask, &v);
        static char bits[] = {0x01, 0x02};
        XSetStipple(dpy, xorGc, XCreateBitmapFromData(dpy, root, bits, 2, 2));
    }
    XSetFillStyle(dpy, xorGc, brush == DRAG_BRUSH_HALFTONE ? FillStippled : FillSolid);
    // the top and bottom bands, then the sides between them: no pixel twice
    long tx = std::min<long>(s.cx, w), ty = std::min<long>(s.cy, h);
    XFillRectangle(dpy, root, xorGc, r.left, r.top, w, ty);
    long by = std::min(ty, h - ty);
    if (by > 0)
        XFillRectangle(dpy, root, xorGc, r.left, r.bottom - by, w, by);
    long mh = h - ty - by;
    if (mh > 0) {
        XFillRectangle(dpy, root, xorGc, r.left, r.top + ty, tx, mh);
        long rx = std::min(tx, w - tx);
        if (rx > 0)
            XFillRectangle(dpy, root, xorGc, r.right - rx, r.top + ty, rx, mh);
    }
}

static std::vector<winapi::OutlineDraw> outlines;

void handleXEvents()
{
    // once a drag has ended, what follows waits for the loop that ran it to return
    while (dpy && XPending(dpy) && !(tracker && trackDone)) {
        XEvent e;
        XNextEvent(dpy, &e);
        if (e.type == KeyPress || e.type == ButtonPress)
            noteUserTime(e.type == KeyPress ? e.xkey.time : e.xbutton.time);
        if (clipboardEvent(e))
            continue;
        HWND t = byXWindow(e.xany.window);
        if (!t)
            continue;
        if (tracker && trackEvent(e))
            continue;
        switch (e.type) {
        case Expose:
            if (e.xexpose.count == 0)
                t->dirty = true;
            checkPlacement(t);
            if (t->focusPending && activeWnd == t)
                focusTop(t);
            break;
        case ConfigureNotify: {
            RECT r {e.xconfigure.x, e.xconfigure.y, e.xconfigure.x + e.xconfigure.width,
                    e.xconfigure.y + e.xconfigure.height};
            // X has no empty windows: a window of ours 0 wide is 1 wide there
            long ow = std::max(1L, t->rect.right - t->rect.left), oh = std::max(1L, t->rect.bottom - t->rect.top);
            // the position on the screen: a window manager's own report (sent
            // as a client event, in root coordinates) or the server's for a
            // window straight under the root; moved by the user's drag of a frame
            if (!t->framed) {  // where the layer put it, shifted for a frame to come
                r.left += t->frameDx;
                r.top += t->frameDy;
            }
            // A report made before the server had the layer's last request
            // for the window's place or size, or (before a manager frames it)
            // one of the place of an earlier request, is stale: the answer to
            // the last request follows. Taken, it would put a window moved
            // after it was shown back where it was first made, the manager's
            // answers to the map coming after the move went out.
            bool stale = e.xconfigure.serial < t->askSerial;
            // a window just shown is where the layer put it, its manager's
            // reports read against the layer's requests; later the user's
            // drags stand
            if (e.xconfigure.send_event && t->framed && t->placed && nowMs() - t->placedAt <= 2000) {
                placeReported(t, r.left, r.top);
            } else if (((e.xconfigure.send_event && t->placed) || !t->framed) &&
                       !(!t->framed && (stale || overtaken(t, e.xconfigure.x, e.xconfigure.y))) &&
                       (r.left != t->rect.left || r.top != t->rect.top)) {
                long dx = r.left - t->rect.left, dy = r.top - t->rect.top;
                t->rect = RECT {t->rect.left + dx, t->rect.top + dy, t->rect.right + dx, t->rect.bottom + dy};
                if (t->state == 0)
                    t->normalRect = t->rect;
                comboTopMoved(t);
            }
            if (!stale && (r.right - r.left != ow || r.bottom - r.top != oh)) {
                t->rect.right = t->rect.left + (r.right - r.left);
                t->rect.bottom = t->rect.top + (r.bottom - r.top);
                if (t->obj) {
                    RECT cr;
                    t->obj->GetClientRect(&cr);
                    SendMessage(t, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cr.right, cr.bottom));
                }
                t->dirty = true;
            }
            break;
        }
        case MapNotify:
            t->dirty = true;
            checkPlacement(t);
            if (t->focusPending && activeWnd == t)
                focusTop(t);
            break;
        case ReparentNotify:
            t->framed = e.xreparent.parent != RootWindow(dpy, screen);
            break;
        case ClientMessage:
            if ((Atom)e.xclient.data.l[0] == wmDelete)
                PostMessage(t, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        case ButtonPress:
        case ButtonRelease:
            notePointerPos(e.xbutton.x_root, e.xbutton.y_root);
            if (e.xbutton.button >= 1 && e.xbutton.button <= 5) {
                buttonKeys = (e.xbutton.state & ControlMask ? (UINT)MK_CONTROL : 0) | (e.xbutton.state & ShiftMask ? (UINT)MK_SHIFT : 0);
                buttonTime = (long long)e.xbutton.time;
                deliverClick(t, e.xbutton.x, e.xbutton.y, e.xbutton.button, e.type == ButtonPress);
                buttonKeys = 0;
                buttonTime = -1;
            }
            break;
        case LeaveNotify:
            if (e.xcrossing.mode == NotifyNormal)
                tipHide();
            break;
        case EnterNotify:
            // A window that comes to lie under a resting pointer (mapped,
            // raised, or placed by a window manager after the pointer moved)
            // hears the pointer as if it had moved there, so that its
            // controls track it and their tips come without a further move.
            if (e.xcrossing.mode == NotifyNormal) {
                notePointerPos(e.xcrossing.x_root, e.xcrossing.y_root);
                deliverMotion(t, e.xcrossing.x, e.xcrossing.y);
            }
            break;
        case MotionNotify:
            notePointerPos(e.xmotion.x_root, e.xmotion.y_root);
            deliverMotion(t, e.xmotion.x, e.xmotion.y);
            break;
        case KeyPress:
        case KeyRelease: {
            char buf[16] = {0};
            KeySym ks = 0;
            int n = XLookupString(&e.xkey, buf, sizeof buf - 1, &ks, nullptr);
            UINT vk = vkOf(ks);
            UINT mods = 0;
            if (e.xkey.state & ShiftMask) mods |= FSHIFT;
            if (e.xkey.state & ControlMask) mods |= FCONTROL;
            if (e.xkey.state & Mod1Mask) mods |= FALT;
            if (e.type == KeyRelease || vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU)
                break;
            std::string chars = keyText(ks, buf, n);
            HWND f = GetFocus();
            // while a menu is open every key is the menu's, whichever
            // window X gave it to: a menu's X focus waits until the menu
            // shows, and keys typed meanwhile went to the window under it
            if (!f || (topOf(f) != t && !(popupActive() && isLive(f) && f->cls == "#32768")))
                f = t;
            deliverKey(f, vk, mods, (mods & (FCONTROL | FALT)) ? std::string() : chars);
            break;
        }
        default:
            break;
        }
    }
}
}  // namespace winapi::detail

// ---------------------------------------------------------------- drag outline and loop
void DrawDragRect(const RECT &rect, SIZE size, const RECT *last, SIZE lastSize, int brush, int lastBrush)
{
    if (size.cx > 0 && size.cy > 0)
        outlines.push_back({rect, size, brush});
    if (!dpy)
        return;
    if (last)
        xorFrame(*last, lastSize, lastBrush);
    xorFrame(rect, size, brush);
    XFlush(dpy);
}

namespace winapi {
const std::vector<OutlineDraw> &outlineDraws() { return outlines; }
void clearOutlineDraws() { outlines.clear(); }
void paintPending() { paintDirty(); }
void lockScreenUpdates(bool lock)
{
    screenLocked = lock;
    if (!lock)
        for (HWND t : topLevelWindows())
            t->dirty = true;
}
void trackInput(const std::function<bool(const MSG &)> &handler)
{
    if (!dpy || tracker)
        return;
    tracker = &handler;
    trackDone = false;
    trackCtrl = 0;
    trackLast = nowMs();
    // a drag whose pointer went quiet for two minutes is given up
    while (!trackDone && nowMs() - trackLast < 120000)
        pumpOnce(50);
    tracker = nullptr;
}
}  // namespace winapi

// ---------------------------------------------------------------- cursors
static HCURSOR currentCursor = nullptr;
static HWND pointerTop = nullptr;
HCURSOR LoadCursor(HINSTANCE, int id)
{
    switch (id) {
    case IDC_ARROW: case IDC_WAIT: case IDC_SIZEWE: case IDC_SIZENS:
        return (HCURSOR)(uintptr_t)id;
    default:
        return nullptr;
    }
}
HCURSOR GetCursor() { return currentCursor; }
HCURSOR SetCursor(HCURSOR c)
{
    HCURSOR old = currentCursor;
    currentCursor = c;
    if (!dpy || !c || !isLive(pointerTop) || !pointerTop->xwin || c == old)
        return old;
    static std::map<uintptr_t, Cursor> made;
    uintptr_t id = (uintptr_t)c;
    unsigned shape = id == IDC_WAIT ? 150 : id == IDC_SIZEWE ? 108 : id == IDC_SIZENS ? 116 : 68;
    if (!made.count(id))
        made[id] = XCreateFontCursor(dpy, shape);
    XDefineCursor(dpy, pointerTop->xwin, made[id]);
    return old;
}
namespace winapi::detail {
void notePointerTop(HWND top) { pointerTop = top; }
}

// ---------------------------------------------------------------- clipboard
// The edit fields' clipboard is X's CLIPBOARD selection, shared with every
// other program on the display: a copy makes the layer its owner, holding
// the text and answering other programs' requests for it; a paste asks the
// owner for the text, waiting a bounded time for its answer. Without a
// display the text stays within the process. The text a user selects in a
// field is X's PRIMARY selection, held and answered the same way, and a
// middle click pastes it.
namespace winapi::detail {
namespace {
// One of the two selections the layer takes part in: the text it holds
// for other programs, and whether the server still has it as the owner.
struct Held {
    std::string text;
    bool owned = false;
};
// A text larger than one request can carry goes to a requestor in pieces
// (the incremental protocol): the first answer names only its size, and
// each time the requestor deletes the property the next piece is put
// there, an empty one last. Each requestor is served on its own from the
// event loop, none waited for; one that stops taking pieces is given up
// once it has let kIncrIdle pass, and no more than kIncrMost are served at
// once (a further one is refused), so that peers cannot make the layer
// hold copies without end: the transfers share the text they send.
struct Outgoing {
    Window requestor;
    Atom prop, type;
    std::shared_ptr<const std::string> data;
    size_t sent = 0;
    bool ended = false;  // the empty piece is out: its deletion ends it
    std::chrono::steady_clock::time_point due;
};
std::vector<Outgoing> outgoing;
const auto kIncrIdle = std::chrono::seconds(10);
const size_t kIncrMost = 16;
const size_t kIncrPiece = 256u << 10;
Held clipHeld, primaryHeld;
unsigned long clipWin = 0;      // the unmapped window that owns the selections
unsigned long userTime = 0;     // the server time of the last key or button
// the most a paste takes in: larger answers are cut there
const size_t kPasteLimit = 64u << 20;

Atom atom(const char *name) { return XInternAtom(dpy, name, False); }

// What the layer holds for a selection, or null for one it has no part in.
Held *heldFor(Atom selection)
{
    return selection == atom("CLIPBOARD") ? &clipHeld : selection == XA_PRIMARY ? &primaryHeld : nullptr;
}

unsigned long clipWindow()
{
    if (!clipWin) {
        XSetWindowAttributes a {};
        a.event_mask = PropertyChangeMask;
        a.override_redirect = True;
        clipWin = XCreateWindow(dpy, RootWindow(dpy, screen), -10, -10, 1, 1, 0, CopyFromParent, InputOutput,
                                CopyFromParent, CWEventMask | CWOverrideRedirect, &a);
    }
    return clipWin;
}

// Text from another program, as the layer keeps it: UTF-8 whole, a byte
// that fits no sequence taken as the ISO 8859-1 character it stands for,
// NULs dropped (a field's text ends at its first).
std::string cleanUtf8(const std::string &in)
{
    std::string out;
    for (size_t i = 0; i < in.size();) {
        unsigned char c = (unsigned char)in[i];
        size_t n = c < 0x80 ? 1 : (c >= 0xC2 && c < 0xE0) ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c >= 0xF0 && c < 0xF5) ? 4 : 0;
        bool whole = n > 0 && i + n <= in.size();
        for (size_t k = 1; whole && k < n; k++)
            whole = ((unsigned char)in[i + k] & 0xC0) == 0x80;
        if (whole && n == 3) {
            // no overlong forms, no surrogates
            unsigned char d = (unsigned char)in[i + 1];
            whole = !(c == 0xE0 && d < 0xA0) && !(c == 0xED && d >= 0xA0);
        } else if (whole && n == 4) {
            unsigned char d = (unsigned char)in[i + 1];
            whole = !(c == 0xF0 && d < 0x90) && !(c == 0xF4 && d >= 0x90);
        }
        if (!whole) {
            out += utf8OfLatin1(std::string(1, (char)c));
            i++;
        } else {
            if (c != 0)
                out.append(in, i, n);
            i += n;
        }
    }
    return out;
}

// Stops serving transfer i (done or given up): the requestor's
// window is no longer watched unless another transfer still goes to it.
void dropOutgoing(size_t i)
{
    Window w = outgoing[i].requestor;
    outgoing.erase(outgoing.begin() + (long)i);
    for (const Outgoing &o : outgoing)
        if (o.requestor == w)
            return;
    XSelectInput(dpy, w, NoEventMask);
}

// Puts the next piece of a transfer on its requestor's property.
void sendPiece(Outgoing &t, size_t piece)
{
    size_t n = std::min(piece, t.data->size() - t.sent);
    XChangeProperty(dpy, t.requestor, t.prop, t.type, 8, PropModeReplace,
                    (const unsigned char *)t.data->data() + t.sent, (int)n);
    t.sent += n;
    t.ended = n == 0;
    t.due = std::chrono::steady_clock::now() + kIncrIdle;
}

// The most bytes a text goes out in at once: what one request carries
// without the server's extension for big requests. A larger one goes in
// pieces, so that no single answer ties up the connection (the requestor's
// nor the layer's, whose windows wait behind it) for many megabytes.
size_t requestMost() { return (size_t)XMaxRequestSize(dpy) * 4 - 100; }

// Answers one program's request for the selection we own; a request we
// cannot answer is refused (its property None), as the protocol has it.
void answerRequest(const XSelectionRequestEvent &r)
{
    XSelectionEvent n {};
    n.type = SelectionNotify;
    n.display = dpy;
    n.requestor = r.requestor;
    n.selection = r.selection;
    n.target = r.target;
    n.time = r.time;
    n.property = None;
    // (an old client names no property: the target stands for it)
    Atom prop = r.property != None ? r.property : r.target;
    Atom utf8 = atom("UTF8_STRING"), targets = atom("TARGETS"), text = atom("TEXT");
    // (nothing here waits on the requestor: the answer is one property
    // and one event, whatever the requestor does with them; a large text
    // follows in pieces from the event loop)
    Held *held = heldFor(r.selection);
    if (held && held->owned && r.owner == clipWin) {
        size_t most = requestMost();
        if (r.target == targets) {
            Atom list[] = {targets, utf8, XA_STRING, text};
            XChangeProperty(dpy, r.requestor, prop, XA_ATOM, 32, PropModeReplace, (unsigned char *)list, 4);
            n.property = prop;
        } else if (r.target == utf8 || r.target == text || r.target == XA_STRING) {
            Atom type = r.target == XA_STRING ? XA_STRING : utf8;
            auto data = std::make_shared<const std::string>(r.target == XA_STRING ? latin1Of(held->text, true)
                                                                                  : wholeUtf8(held->text));
            if (data->size() <= most) {
                XChangeProperty(dpy, r.requestor, prop, type, 8, PropModeReplace,
                                (const unsigned char *)data->data(), (int)data->size());
                n.property = prop;
            } else if (outgoing.size() < kIncrMost) {
                // a requestor asking again on the same property starts anew
                for (size_t i = 0; i < outgoing.size(); i++)
                    if (outgoing[i].requestor == r.requestor && outgoing[i].prop == prop) {
                        dropOutgoing(i);
                        break;
                    }
                // watched before it learns of the transfer, so that its
                // first deletion is seen
                XSelectInput(dpy, r.requestor, PropertyChangeMask | StructureNotifyMask);
                long size = (long)std::min<size_t>(data->size(), 0x7FFFFFFF);
                XChangeProperty(dpy, r.requestor, prop, atom("INCR"), 32, PropModeReplace, (unsigned char *)&size, 1);
                outgoing.push_back(
                    Outgoing {r.requestor, prop, type, data, 0, false, std::chrono::steady_clock::now() + kIncrIdle});
                n.property = prop;
            }
        }
    }
    XSendEvent(dpy, r.requestor, False, NoEventMask, (XEvent *)&n);
    XFlush(dpy);
}

// A requestor's news about a transfer in pieces: a deleted property asks
// for the next piece (after the empty one, the transfer is done); a window
// gone ends its transfers. True when the event was one of those.
bool outgoingEvent(const XEvent &e)
{
    bool ours = false;
    for (size_t i = outgoing.size(); i-- > 0;) {
        Outgoing &t = outgoing[i];
        if (t.requestor != e.xany.window)
            continue;
        ours = true;
        if (e.type == DestroyNotify) {
            outgoing.erase(outgoing.begin() + (long)i);
        } else if (e.type == PropertyNotify && e.xproperty.atom == t.prop && e.xproperty.state == PropertyDelete) {
            if (t.ended)
                dropOutgoing(i);
            else
                sendPiece(t, std::min(kIncrPiece, requestMost()));
        }
    }
    if (ours)
        XFlush(dpy);
    return ours;
}

// While a paste waits for another program, the layer goes on: its windows
// are painted again where they were uncovered, other programs' requests
// for what it holds are answered (the pieces of large texts too), and the
// user's Escape gives the paste up. Keys, clicks and the rest stay queued,
// in their order, for once the paste is done.
unsigned escapeKey = 0;
bool pasteGivenUp = false;
Bool takenWhilePasting(Display *, XEvent *e, XPointer)
{
    switch (e->type) {
    case Expose: return True;
    case KeyPress: return e->xkey.keycode == escapeKey;
    case SelectionRequest: case SelectionClear: return e->xany.window == clipWin;
    case PropertyNotify: case DestroyNotify:
        for (const Outgoing &t : outgoing)
            if (t.requestor == e->xany.window)
                return True;
        return False;
    default: return False;
    }
}

// Handles what came meanwhile as the wait takes it; false once the user
// has given the paste up.
bool serveWhilePasting()
{
    XEvent e;
    bool painted = false;
    while (!pasteGivenUp && XCheckIfEvent(dpy, &e, takenWhilePasting, nullptr)) {
        if (e.type == Expose) {
            if (HWND t = byXWindow(e.xexpose.window))
                t->dirty = painted = true;
        } else if (e.type == KeyPress) {
            pasteGivenUp = true;
        } else {
            clipboardEvent(e);
        }
    }
    if (painted)
        paintDirty();
    return !pasteGivenUp;
}

// Waits for an event of `type` on the clipboard window, serving the
// window meanwhile as above; false once `until` has passed or the user
// gave the paste up.
bool waitClipEvent(int type, XEvent &e, std::chrono::steady_clock::time_point until)
{
    for (;;) {
        if (!serveWhilePasting())
            return false;
        if (XCheckTypedWindowEvent(dpy, clipWin, type, &e))
            return true;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p {ConnectionNumber(dpy), POLLIN, 0};
        XFlush(dpy);
        poll(&p, 1, (int)std::min<long long>(left.count(), 100));
        // (reads what came into the queue)
        XEventsQueued(dpy, QueuedAfterReading);
    }
}

// Reads and deletes the property a conversion put on the clipboard window;
// false when it is not text of 8-bit units.
bool takeProperty(Atom prop, Atom &type, std::string &out)
{
    long offset = 0;
    for (;;) {
        Atom t;
        int format;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(dpy, clipWin, prop, offset, 1 << 20, False, AnyPropertyType, &t, &format, &count, &after,
                               &data) != Success) {
            return false;
        }
        type = t;
        if (t == atom("INCR")) {
            if (data)
                XFree(data);
            return true;
        }
        bool ok = format == 8 || count == 0;
        if (ok && data && out.size() < kPasteLimit)
            out.append((const char *)data, std::min<size_t>(count, kPasteLimit - out.size()));
        if (data)
            XFree(data);
        if (!ok)
            return false;
        offset += (long)(count / 4);
        if (!after || out.size() >= kPasteLimit)
            break;
    }
    XDeleteProperty(dpy, clipWin, prop);
    return true;
}

// Asks the owner of `selection` for it as `target`; the text as it came,
// or false when it was refused or did not come in time.
bool convertSelection(Atom selection, Atom target, std::string &out, Atom &type)
{
    Atom prop = atom("WINAPI_CLIPBOARD");
    XDeleteProperty(dpy, clipWindow(), prop);
    XConvertSelection(dpy, selection, target, prop, clipWin, userTime ? userTime : CurrentTime);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
    XEvent e;
    for (;;) {
        if (!waitClipEvent(SelectionNotify, e, until))
            return false;
        if (e.xselection.selection == selection && e.xselection.target == target)
            break;
    }
    if (e.xselection.property == None)
        return false;
    // the property's changes from here on are the owner's increments
    while (XCheckTypedWindowEvent(dpy, clipWin, PropertyNotify, &e)) {
    }
    if (!takeProperty(prop, type, out))
        return false;
    if (type != atom("INCR"))
        return true;
    // The incremental protocol: deleting the property asks for the next
    // piece; an empty piece ends the text. Each piece is awaited anew, and
    // an owner that sends pieces without end is given up after 30 s.
    XDeleteProperty(dpy, clipWin, prop);
    out.clear();
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        auto next = std::min(end, std::chrono::steady_clock::now() + std::chrono::milliseconds(2000));
        do {
            if (!waitClipEvent(PropertyNotify, e, next))
                return false;
        } while (e.xproperty.atom != prop || e.xproperty.state != PropertyNewValue);
        size_t before = out.size();
        if (!takeProperty(prop, type, out))
            return false;
        if (out.size() == before)
            return true;
        if (out.size() >= kPasteLimit) {
            XDeleteProperty(dpy, clipWin, prop);
            return true;
        }
    }
}
// Makes the layer the owner of `selection`, holding `text` for it; lines
// go out ended by "\n" alone, as other programs end them.
void holdSelection(bool primary, const std::string &text)
{
    Held &held = primary ? primaryHeld : clipHeld;
    held.text.clear();
    for (size_t i = 0; i < text.size(); i++)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            held.text += text[i];
    if (!dpy)
        return;
    // (the server answers requests to the owner it has; a text changed
    // while the layer still owns the selection needs no new claim)
    if (held.owned && primary)
        return;
    Atom selection = primary ? XA_PRIMARY : atom("CLIPBOARD");
    XSetSelectionOwner(dpy, selection, clipWindow(), userTime ? userTime : CurrentTime);
    held.owned = XGetSelectionOwner(dpy, selection) == clipWin;
}

// The text of `selection` as its owner gives it: UTF-8 first, ISO 8859-1
// from an owner that has none; "" when there is no owner or no answer.
std::string selectionText(bool primary)
{
    Held &held = primary ? primaryHeld : clipHeld;
    if (!dpy)
        return held.text;
    Atom selection = primary ? XA_PRIMARY : atom("CLIPBOARD");
    Window owner = XGetSelectionOwner(dpy, selection);
    if (owner == None)
        return "";
    if (owner == clipWindow() && held.owned)
        return held.text;
    escapeKey = XKeysymToKeycode(dpy, XK_Escape);
    pasteGivenUp = false;
    for (Atom target : {atom("UTF8_STRING"), (Atom)XA_STRING}) {
        std::string data;
        Atom type = None;
        if (!convertSelection(selection, target, data, type)) {
            if (pasteGivenUp)
                return "";
            continue;
        }
        if (type == atom("UTF8_STRING"))
            return cleanUtf8(data);
        if (type == XA_STRING)
            return cleanUtf8(utf8OfLatin1(data));
    }
    return "";
}
}  // namespace

void noteUserTime(unsigned long t) { userTime = t; }

bool clipboardEvent(const XEvent &e)
{
    if (!outgoing.empty() && outgoingEvent(e))
        return true;
    if (!clipWin || e.xany.window != clipWin)
        return false;
    if (e.type == SelectionRequest) {
        answerRequest(e.xselectionrequest);
    } else if (e.type == SelectionClear) {
        // another program took the selection: what it holds is the text now
        if (Held *held = heldFor(e.xselectionclear.selection))
            held->owned = false;
    }
    return true;
}

int clipboardDueMs()
{
    long long best = -1;
    auto now = std::chrono::steady_clock::now();
    for (const Outgoing &t : outgoing) {
        long long ms = std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(t.due - now).count());
        if (best < 0 || ms < best)
            best = ms;
    }
    return (int)std::min<long long>(best, 1 << 30);
}

bool clipboardExpire()
{
    bool any = false;
    auto now = std::chrono::steady_clock::now();
    for (size_t i = outgoing.size(); i-- > 0;)
        if (outgoing[i].due <= now) {
            dropOutgoing(i);
            any = true;
        }
    if (any)
        XFlush(dpy);
    return any;
}

void clipboardSet(const std::string &text)
{
    winapi::openDisplay();
    holdSelection(false, text);
}

std::string clipboardGet()
{
    winapi::openDisplay();
    return selectionText(false);
}

void primarySet(const std::string &text)
{
    winapi::openDisplay();
    holdSelection(true, text);
}

std::string primaryGet()
{
    winapi::openDisplay();
    return selectionText(true);
}
}  // namespace winapi::detail
