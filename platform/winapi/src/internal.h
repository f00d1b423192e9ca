// Shared state of the window layer's translation units.
#pragma once

#include "winapi/testing.h"
#include "winapi/winapi.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

struct BitmapRec;
union _XEvent;

struct WndRec {
    CWnd *obj = nullptr;
    bool ownsObj = false;  // made by the layer for a plain class name
    bool alive = true;
    bool destroying = false;
    HWND parent = nullptr, owner = nullptr;
    std::vector<HWND> children;  // creation order: first child first
    std::string cls, text;
    DWORD style = 0, exStyle = 0;
    int id = 0;
    RECT rect {0, 0, 0, 0};  // parent's client coordinates; screen for top-level windows
    RECT normalRect {0, 0, 0, 0};
    int state = 0;  // 0 normal, 1 minimized, 2 maximized
    HFONT font = nullptr;
    HMENU menu = nullptr;
    HICON icon = nullptr;
    bool tooltips = false, dropFiles = false;
    // top-level windows on a display, kept by the X back end (x11.cpp, the
    // only part of the layer that talks to X): the window, its back buffer,
    // the Xft and GC drawing states of that buffer
    unsigned long xwin = 0;
    unsigned long pm = 0;
    struct _XftDraw *xd = nullptr;
    struct _XGC *gc = nullptr;
    int pmw = 0, pmh = 0;
    bool dirty = true;
    bool mapped = false;        // asked to be shown
    bool focusPending = false;  // activated before X showed it
    bool framed = false;        // reparented into a window manager's frame
    // where a window manager put a framed window against where it was asked
    // to (it places the frame there): the layer asks that much up and left,
    // so the window itself sits where the program placed it
    int frameDx = 0, frameDy = 0;
    bool placed = false;  // the placement of the last map was checked
    long long placedAt = 0;
    // the last places the layer asked X for (the window's origin less its
    // frame offset), oldest first: a window manager answers them in order,
    // but its answers arrive late, after later requests went out
    std::vector<POINT> asked;
    // the X request that asked for the last of them: what the server reports
    // of the window before it had that request says nothing of where the
    // window is going
    unsigned long askSerial = 0;
    std::vector<RECT> menuItemRects;  // menu bar items, window coordinates
};

struct FontRec {
    LOGFONT lf {};
    struct _XftFont *xft = nullptr;
    bool stock = false;
};

struct IconRec {
    std::string path;
};

struct MenuItem {
    UINT flags = 0;  // MF_SEPARATOR, MF_POPUP, MF_GRAYED, MF_DISABLED, MF_CHECKED
    UINT id = 0;
    HMENU sub = nullptr;
    std::string text;
    uintptr_t data = 0;
};
struct MenuRec {
    bool popup = false;
    bool alive = true;
    std::vector<MenuItem> items;
};
struct AccelRec {
    std::vector<ACCEL> entries;
};

namespace winapi::detail {
// The display connection, in the X back end.
bool haveDisplay();
// whether X has input waiting to be read
bool inputPending();
// sends what is buffered; the connection's descriptor, -1 without a display
int flushForWait();
// whether a shown top-level window waits to be repainted (and may be now)
bool repaintDue();
// a round trip: everything X generated before it is in the queue after it
void syncDisplay();
void ringBell();
std::string displayVendor();
bool isLive(HWND);
bool isTop(HWND w);
RECT clientInsets(HWND w);
RECT clientRectInTop(HWND w);  // client area in top-level window coordinates
RECT windowRectInTop(HWND w);  // the same with its non-client insets
// the top-level window of a window, null when it is gone
HWND topOf(HWND w);
// whether a window's top-level window has a back buffer to draw into (`top`)
bool drawable(HWND w, HWND &top);
// Window DCs set a top-level window's clip only when it changed since the
// last drawing call; whatever sets it otherwise (or makes the GC or the Xft
// drawing anew) says so here.
void forgetGcClip();
// Makes the server's mask of a small monochrome pattern now (see windowdc.cpp).
void prepareInkMask(const BitmapRec &b);
void invalidate(HWND w);
void mapTop(HWND w, bool show);
// True when every top-level window asked to be shown is viewable.
bool allShown();
// Gives the keyboard focus to a top-level window once it is viewable.
void focusTop(HWND w);
// Puts a top-level window above the others, in the order `tops` lists them.
void restackTops(const std::vector<HWND> &bottomFirst, HWND raised);
void destroyTop(HWND w);
void ensureXWindow(HWND w);
void setXTitle(HWND w);
// The layer's texts are UTF-8; X's STRING is ISO 8859-1. A character that
// has no place there becomes "?", a control character too (but for tabs
// and line breaks when `lines`).
std::string latin1Of(const std::string &utf8, bool lines);
std::string utf8OfLatin1(const std::string &latin1);
// UTF-8 for other programs: a character beyond the 16-bit range that Tcl
// keeps as two surrogate halves of three bytes each made one of four.
std::string wholeUtf8(const std::string &text);
// A text's letters in lower case, beyond ASCII too (by the locale's
// rules), for comparisons that ignore it.
std::string foldCase(const std::string &utf8);
// A character typed beyond ASCII comes as the bytes of its UTF-8 sequence,
// one WM_CHAR each. Takes one byte of 0x80 or more into `pending` (with
// `want` the length of the sequence begun); true with the character in
// `whole` once its last byte has come. A byte that fits no sequence is
// dropped, and so is an unfinished sequence.
bool typedByte(std::string &pending, int &want, unsigned c, std::string &whole);
// The edit fields' clipboard, X's CLIPBOARD selection (see x11.cpp): the
// layer owns it from a copy on; a paste waits a bounded time for another
// owner's answer and gets "" when none comes.
void clipboardSet(const std::string &text);
std::string clipboardGet();
// The text the user selected in a field, X's PRIMARY selection, held and
// fetched the same way (a middle click pastes it).
void primarySet(const std::string &text);
std::string primaryGet();
// Handles the selection's events (true for those of the clipboard's own
// window); the time of the user's last key or button, which a copy and a
// paste give the server.
bool clipboardEvent(const _XEvent &e);
void noteUserTime(unsigned long t);
// Large texts go to other programs in pieces, from the event loop: the
// time until the next requestor that has stopped taking them is due to be
// given up (-1 when none is served), and the giving up of those due (true
// when one was).
int clipboardDueMs();
bool clipboardExpire();
// A vertical scroll bar that a control draws inside its own client area
// (a list box, a multi-line edit field): arrows at its ends and a thumb
// for `shown` of `count` rows from row `top` on. With `across` it lies
// along the bottom instead (an edit field's horizontal bar), its arrows
// at the left and right ends and its rows columns.
struct RowStrip {
    static const int kWidth = 14;
    RECT bar;
    int count, shown, top;
    bool across = false;
    void thumb(int &at, int &length) const;
    // the first row in view after a press at y (x when across): a row up
    // or down on an arrow, a page on the track beside the thumb (not yet
    // kept in range)
    int pressed(int y) const;
    // whether a press at y (x when across) is on the thumb, to drag it
    bool onThumb(int y) const;
    // the first row in view when the thumb, pressed at `from` while `top`
    // was shown, is dragged to `to`
    int dragged(int from, int to) const;
    void paint(CDC *dc) const;
};
void resizeTop(HWND w);
int textWidth(HFONT f, const std::string &s);
int fontHeight(HFONT f);
HFONT defaultFont();
void handleXEvents();
void paintMenuBar(HWND top, CDC &dc, const RECT &bar);
// Menu bar click at top-level coordinates; true when the point was on the bar.
bool menuBarClick(HWND top, int x, int y);
// the menu bar's item whose mnemonic is `vk` opened, as a click on it; false when none
bool menuBarKey(HWND top, UINT vk);
UINT mnemonicKey(const std::string &text);
void deliverKey(HWND focus, UINT vk, UINT mods, const std::string &chars);
void deliverClick(HWND top, int x, int y, int button, bool press);
// a pointer move at top-level coordinates: WM_MOUSEMOVE to the window
// holding the capture, else to the one under the pointer
void deliverMotion(HWND top, int x, int y);
void notePointerTop(HWND top);
// Tool tips: the pointer now rests on `w` (at `client` in it, `screen` on
// the screen); hide the tip shown.
void tipPointer(HWND w, POINT client, POINT screen);
void tipHide();
long long nowMs();
// The screen position of the pointer at the last pointer event, which
// GetMessagePos and GetCursorPos answer.
void notePointerPos(int x, int y);
extern HWND activeWnd, focusWnd, captureWnd;
extern std::deque<MSG> queue;
UINT modifiers();
extern UINT keyMods;
extern UINT buttonKeys;  // MK_ flags of the button event being delivered
// the X server's time of the button event being delivered (-1: an injected
// one): double clicks are told by when the user clicked, not by when a busy
// program got round to the clicks
extern long long buttonTime;
bool popupActive();
// A combo box's open list closes as the user goes elsewhere: at a press on
// any window but the list and the combo box, and when the top-level window
// that holds the combo box moves.
void comboPressed(HWND w);
void comboTopMoved(HWND top);
// What sees the posted messages besides their windows (the sockets'
// notifications): `taken` each message as it leaves the queue, answering
// false to drop it; `handled` each one once its window had it (or it was
// dropped for a window gone).
void setPostedHooks(bool (*taken)(const MSG &), void (*handled)(const MSG &));
UINT classStyleOf(const std::string &windowClass);  // 0 for a class nobody registered
// tool-bar buttons driven by message, and the pictures added to a bar
bool toolBarButtonMessage(CToolBar *bar, UINT msg, WPARAM w, LPARAM l, LRESULT &result);
bool drawAddedPicture(const CToolBar *bar, CDC *dc, int index, const RECT &button, bool enabled, bool on);
}  // namespace winapi::detail
