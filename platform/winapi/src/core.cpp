// Window tree, geometry, focus, messages, the posted queue, timers and the
// loop turn of the window layer.
#include "internal.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <unordered_set>

using namespace winapi::detail;

HWND const HWND_TOP = nullptr;
// A marker, not a window: it may be compared but not dereferenced. No record has this address, so
// isLive answers false for it.
HWND const HWND_TOPMOST = (HWND)(intptr_t)-1;

namespace winapi::detail {
// These three may still name a window that has since died, so readers pass them through isLive
// before using the record.
HWND activeWnd = nullptr, focusWnd = nullptr, captureWnd = nullptr;
// Touched on the window thread without a lock. Posts from other threads wait in crossQueue until
// takeCrossPosts moves them here.
std::deque<MSG> queue;
static std::unordered_set<HWND> liveWnds;
static std::vector<HWND> tops;  // top-level windows, bottom of the z-order first
// Addresses of the CWnd objects that exist now. A message handler may delete its own object, so
// code that touches an object after sending a message asks here first.
static std::unordered_set<CWnd *> liveObjs;
static long long clockOffset = 0;

// Raises a top-level window: above every other, except windows kept on top
// (WS_EX_TOPMOST), which stay above those that are not.
static void raiseTop(HWND w)
{
    tops.erase(std::remove(tops.begin(), tops.end(), w), tops.end());
    auto at = tops.end();
    // The list runs bottom to top, so the place just below the windows kept on top is the index of
    // the first of them. With A, B, T where T is topmost, raising A gives B, A, T. A topmost
    // window goes to the very end instead.
    if (!(w->exStyle & WS_EX_TOPMOST))
        at = std::find_if(tops.begin(), tops.end(), [](HWND t) { return (t->exStyle & WS_EX_TOPMOST) != 0; });
    tops.insert(at, w);
    restackTops(tops, w);
}
static HWND lockedWnd = nullptr;
static DWORD lastMsgPos = 0;

// Each coordinate is kept in 16 bits: x = -5 is stored as 0xFFFB in the low half, and a reader has
// to cast it back to short to get -5.
void notePointerPos(int x, int y) { lastMsgPos = (DWORD)MAKELPARAM(x, y); }
// The order of the tests matters: the set is asked before the record is read, so null or a pointer
// that is no window gives false without being dereferenced.
bool isLive(HWND w) { return w && liveWnds.count(w) && w->alive; }
// Decided by the style bit alone, not by membership in `tops` or by having a parent. A window with
// an owner but without WS_CHILD is top-level.
bool isTop(HWND w) { return w && !(w->style & WS_CHILD); }

// A test that counts timer ticks stops the clock first: then only
// advanceClock moves it, and a loaded machine cannot slip in a real tick.
static bool clockStopped = false;
static long long stoppedAt = 0;

long long nowMs()
{
    using namespace std::chrono;
    if (clockStopped)
        return stoppedAt + clockOffset;
    // The steady clock does not jump when the time of day is set, so timers neither stall nor fire
    // in a burst. The value is fit for differences, not for dates.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() + clockOffset;
}

RECT clientInsets(HWND w)
{
    // The object decides its own frame, since NonClientInsets can be overridden. A record without
    // an object has no frame at all.
    if (w->obj)
        return w->obj->NonClientInsets();
    return RECT {0, 0, 0, 0};
}

// client area of `w` in the coordinates of its top-level window
RECT clientRectInTop(HWND w)
{
    int x = 0, y = 0;
    HWND c = w;
    // Each child's rectangle is relative to its parent's client area, so every step up adds the
    // child's position and then the parent's insets. The top-level window's own position is left
    // out, as the result is relative to it.
    while (c && !isTop(c)) {
        x += c->rect.left;
        y += c->rect.top;
        c = c->parent;
        if (c) {
            RECT in = clientInsets(c);
            x += in.left;
            y += in.top;
        }
    }
    RECT in = clientInsets(w);
    int wdt = w->rect.right - w->rect.left, hgt = w->rect.bottom - w->rect.top;
    // Example: a child at left 10, 100 wide, with a border of 1, in a top-level window with an
    // inset of 2. The loop gives x = 10 + 2 = 12, so the client area runs from 13 to 12 + 100 - 1
    // = 111, which is 98 wide.
    RECT r {x + in.left, y + in.top, x + wdt - in.right, y + hgt - in.bottom};
    // A window smaller than its own frame gets an empty client area, never one of negative size.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

void invalidate(HWND w)
{
    // Dirtiness is kept per top-level window, so a change in any child marks the whole picture.
    // Nothing is drawn here: the mark waits for the loop's paintDirty. A child that is not
    // attached to a top-level window marks nothing.
    HWND t = w;
    while (t && !isTop(t))
        t = t->parent;
    if (t)
        t->dirty = true;
}

// One running timer, identified by the pair of hwnd and id. `hwnd` is null for a timer without a
// window, `due` is in the time of nowMs, and a null `proc` means that the tick goes out as
// WM_TIMER.
struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT ms;
    long long due;
    TIMERPROC proc;
};
static std::vector<Timer> timers;
static UINT_PTR nextFreeTimer = 1;

// Called in place of the built-in poll, with the display's descriptor and the wait in
// milliseconds, where a negative wait means no deadline.
static void (*waitHook)(int, int) = nullptr;
static void (*idleHook)() = nullptr;
}  // namespace winapi::detail

// ---------------------------------------------------------------- dispatch
LRESULT DispatchToWindow(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    // A message to a dead window or to one without an object is dropped with the result 0. Callers
    // in this file lean on that when a handler may have destroyed the window just before.
    if (!isLive(w) || !w->obj)
        return 0;
    CWnd *o = w->obj;
    MSG m {w, msg, wp, lp, 0, {0, 0}};
    // Handlers can send further messages to the same object, so the current message is saved and
    // put back like a stack. Default() then finds the message of the handler that calls it, even
    // after a nested send.
    const MSG *prev = o->cur_;
    o->cur_ = &m;
    LRESULT r = o->WindowProc(msg, wp, lp);
    // The handler may have deleted the object, as a PostNcDestroy override can. Writing to cur_
    // then would write to freed memory.
    if (liveObjs.count(o))
        o->cur_ = prev;
    return r;
}

LRESULT SendMessage(HWND w, UINT msg, WPARAM wp, LPARAM lp) { return DispatchToWindow(w, msg, wp, lp); }

// The window thread: the one that made the first window. Everything of
// the layer belongs to it; other threads may only post messages, which go
// through a locked queue of their own and wake the loop's wait.
namespace {
std::thread::id windowThread;
bool windowThreadKnown = false;
// Guards crossQueue only. The window thread holds it just long enough to move messages, and
// handlers run without it, so a handler that posts or waits cannot deadlock on it.
std::mutex crossMutex;
std::deque<MSG> crossQueue;
// set with every post from another thread: the loop's turn reads the
// wake-up counter and takes the lock only then
std::atomic<bool> crossPending {false};
std::once_flag wakeMade;
int wakeEvent = -1;
int wakeEventFd()
{
    // Either side may need the descriptor first, the loop to wait on it or another thread to
    // signal it, hence the once flag. It is nonblocking, so neither a full counter nor an empty
    // one can stop a thread.
    std::call_once(wakeMade, [] { wakeEvent = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); });
    return wakeEvent;
}
// Until the first window is made there is no window thread yet, and the calling thread counts as
// it.
bool onWindowThread() { return !windowThreadKnown || std::this_thread::get_id() == windowThread; }
}  // namespace

BOOL PostMessage(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    if (!onWindowThread()) {
        // the window is looked at when the message is taken, on its thread
        std::lock_guard<std::mutex> lock(crossMutex);
        crossQueue.push_back(MSG {w, msg, wp, lp, 0, {0, 0}});
        uint64_t one = 1;
        if (wakeEventFd() >= 0 && write(wakeEvent, &one, sizeof one) < 0) {
            // the counter is full: the loop is woken already
        }
        // after the count: a turn that finds the flag also empties the counter
        crossPending = true;
        return TRUE;
    }
    // A null window is accepted here: such a message belongs to the thread and is seen by the
    // posted hooks, but is sent to no window. Only a handle that is given and dead is refused.
    if (w && !isLive(w))
        return FALSE;
    queue.push_back(MSG {w, msg, wp, lp, 0, {0, 0}});
    return TRUE;
}

namespace winapi {
int wakeFd() { return wakeEventFd(); }
}  // namespace winapi

// what other threads posted joins the queue, in their order
static void takeCrossPosts()
{
    // Clearing the flag before emptying the queue is what keeps a post from being lost: one that
    // arrives later sets the flag again, and the next turn looks once more.
    if (!crossPending.exchange(false))
        return;
    uint64_t n;
    // One read takes the whole count and resets it to zero: after three posts it yields 3, and the
    // loop's poll sleeps again. Without it the poll would return at once on every turn.
    if (read(wakeEvent, &n, sizeof n) < 0) {
        // nothing was posted since the last look
    }
    std::lock_guard<std::mutex> lock(crossMutex);
    while (!crossQueue.empty()) {
        queue.push_back(crossQueue.front());
        crossQueue.pop_front();
    }
}

CWinThread *AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority)
{
    // The object belongs to the new thread, which deletes it as soon as `proc` returns. A caller
    // may use the returned pointer only while it knows that `proc` is still running.
    auto *t = new CWinThread;
    std::thread([t, proc, param, priority] {
        // below normal is a higher nice value for this thread alone
        if (priority < 0)
            setpriority(PRIO_PROCESS, (id_t)syscall(SYS_gettid), -priority);
        // The thread is detached, so nobody can join it and the result of `proc` is dropped. A
        // caller that needs to know about the end has to be told by `proc` itself, for instance
        // with a posted message.
        proc(param);
        delete t;
    }).detach();
    return t;
}

BOOL IsWindow(HWND w) { return isLive(w); }
HWND GetFocus() { return isLive(focusWnd) ? focusWnd : nullptr; }
HWND GetActiveWindow() { return isLive(activeWnd) ? activeWnd : nullptr; }
HWND SetActiveWindow(HWND w)
{
    CWnd *o = CWnd::FromHandle(w);
    // Read before the change, since the object's SetActiveWindow overwrites activeWnd and its
    // handlers may move it again.
    HWND old = GetActiveWindow();
    if (o)
        o->SetActiveWindow();
    return old;
}
HWND GetDesktopWindow() { return nullptr; }
int GetDlgCtrlID(HWND w) { return isLive(w) ? w->id : 0; }
DWORD GetMessagePos() { return lastMsgPos; }
// (the halves are signed: a pointer left of or above the screen's origin,
// on a second screen, is negative)
void GetCursorPos(POINT *p) { p->x = (short)LOWORD(lastMsgPos); p->y = (short)HIWORD(lastMsgPos); }

BOOL LockWindowUpdate(HWND w)
{
    // One window at a time can hold the lock. Asking again for the same window succeeds, and null
    // releases it whoever holds it.
    if (w && lockedWnd && lockedWnd != w)
        return FALSE;
    lockedWnd = w;
    return TRUE;
}

HWND FindWindowByTitle(const char *title)
{
    // Goes from the bottom of the z-order up, so of several windows with the same title the lowest
    // is found. A null title looks for an empty one. The recorded text is compared, without
    // sending WM_GETTEXT.
    for (HWND t : tops)
        if (isLive(t) && t->text == (title ? title : ""))
            return t;
    return nullptr;
}

// ---------------------------------------------------------------- CWnd basics
CWnd::CWnd() { liveObjs.insert(this); }
CWnd::~CWnd()
{
    // Taken out first, so that a DispatchToWindow still running for this object sees that it is
    // gone and leaves cur_ alone.
    liveObjs.erase(this);
    if (isLive(m_hWnd)) {
        HWND w = m_hWnd;
        // By now the derived parts of the object are destroyed, so its overridden handlers can no
        // longer run. The destruction messages need a plain object that is still whole.
        w->obj = nullptr;  // the window goes without its object
        CWnd tmp;  // a stand-in receives the destruction messages
        tmp.m_hWnd = w;
        w->obj = &tmp;
        w->ownsObj = false;
        tmp.DestroyWindow();
        tmp.m_hWnd = nullptr;
    }
}

CWnd *CWnd::FromHandle(HWND w) { return isLive(w) ? w->obj : nullptr; }

namespace {
class PlainWnd : public CWnd {};
CWnd *objectForClass(const std::string &cls)
{
    // Class names are compared without regard to case, so "Edit" and "EDIT" give the same control.
    // An unknown class still gets an object, as a window without one receives no messages.
    std::string c;
    for (char ch : cls)
        c += (char)toupper((unsigned char)ch);
    if (c == "EDIT")
        return new CEdit;
    if (c == "STATIC")
        return new CStatic;
    if (c == "BUTTON")
        return new CButton;
    if (c == "MSCTLS_PROGRESS32")
        return new CProgressCtrl;
    return new PlainWnd;
}
}  // namespace

HWND CreateWindowHandle(DWORD exStyle, const char *cls, const char *text, DWORD style, const RECT &rc,
                        HWND parent, UINT id, CWnd *obj, void *param)
{
    // Whichever thread makes the first window becomes the window thread for the rest of the run.
    if (!windowThreadKnown) {
        windowThread = std::this_thread::get_id();
        windowThreadKnown = true;
    }
    auto *w = new WndRec;
    w->cls = cls ? cls : "";
    w->text = text ? text : "";
    // Made hidden at first even when WS_VISIBLE is asked for. The ShowWindow call near the end
    // then sees a change from hidden to shown, and sends WM_SHOWWINDOW after WM_CREATE and
    // WM_SIZE.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->id = (int)id;
    w->rect = rc;
    w->normalRect = rc;
    if (!obj) {
        obj = objectForClass(w->cls);
        // Only objects made here are deleted with the window. One passed in stays the property of
        // the caller.
        w->ownsObj = true;
    }
    w->obj = obj;
    // Both directions are linked before the first message, so that a WM_CREATE handler can already
    // use m_hWnd and create children.
    obj->m_hWnd = w;
    liveWnds.insert(w);
    if (style & WS_CHILD) {
        w->parent = parent;
        if (parent)
            parent->children.push_back(w);
        w->font = parent ? parent->font : nullptr;
    } else {
        // For a window without WS_CHILD the `parent` argument means the owner: it goes down with
        // the owner but is not placed inside it.
        w->owner = parent;
        tops.push_back(w);
        ensureXWindow(w);
    }
    CREATESTRUCT cs {param, parent, (int)(rc.bottom - rc.top), (int)(rc.right - rc.left), (int)rc.top,
                     (int)rc.left, style, w->text.c_str(), w->cls.c_str()};
    // -1 from the handler refuses the window. The handler may also have destroyed the window
    // itself, so each further step asks isLive again.
    if (SendMessage(w, WM_CREATE, 0, (LPARAM)&cs) == -1) {
        if (isLive(w))
            obj->DestroyWindow();
        return nullptr;
    }
    if (!isLive(w))
        return nullptr;
    RECT cr;
    obj->GetClientRect(&cr);
    SendMessage(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cr.right, cr.bottom));
    if (isLive(w) && (style & WS_VISIBLE))
        obj->ShowWindow(SW_SHOW);
    // The handle may be dead by now. Records are never freed, so reading it here still works.
    invalidate(w);
    return isLive(w) ? w : nullptr;
}

BOOL CWnd::CreateEx(DWORD exStyle, const char *cls, const char *text, DWORD style, const RECT &rc, CWnd *parent,
                    UINT id, void *param)
{
    // One object stands for one window at a time. It can be used again once WM_NCDESTROY has
    // cleared m_hWnd.
    if (m_hWnd)
        return FALSE;
    return CreateWindowHandle(exStyle, cls, text, style, rc, parent ? parent->m_hWnd : nullptr, id, this, param) !=
           nullptr;
}

static void destroyTree(HWND w)
{
    // Set before any message goes out: a handler that calls DestroyWindow on the same window again
    // is turned away there instead of starting a second teardown.
    w->destroying = true;
    SendMessage(w, WM_DESTROY, 0, 0);
    // WM_DESTROY runs from the parent down, while WM_NCDESTROY reaches the children before their
    // parent. The list is copied because each child takes itself out of the parent's list as it
    // goes.
    std::vector<HWND> kids = w->children;
    for (HWND c : kids)
        if (isLive(c))
            destroyTree(c);
    timers.erase(std::remove_if(timers.begin(), timers.end(), [w](const Timer &t) { return t.hwnd == w; }),
                 timers.end());
    if (focusWnd == w)
        focusWnd = nullptr;
    if (captureWnd == w)
        captureWnd = nullptr;
    if (lockedWnd == w)
        lockedWnd = nullptr;
    // Read now, because the object may delete itself while handling WM_NCDESTROY. After that, `o`
    // serves only as an address to look up in liveObjs.
    CWnd *o = w->obj;
    bool owns = w->ownsObj;
    CWinApp *app = AfxGetApp();
    // Has to come before WM_NCDESTROY, so that the application is not left with a pointer to an
    // object that deletes itself there.
    if (app && app->m_pMainWnd == o && o)
        app->m_pMainWnd = nullptr;
    SendMessage(w, WM_NCDESTROY, 0, 0);
    if (w->parent) {
        auto &v = w->parent->children;
        v.erase(std::remove(v.begin(), v.end(), w), v.end());
    }
    if (isTop(w)) {
        destroyTop(w);
        tops.erase(std::remove(tops.begin(), tops.end(), w), tops.end());
    }
    w->alive = false;
    liveWnds.erase(w);
    // Messages already waiting for the window go with it. Those still in crossQueue are not
    // reached here, and dispatchPosted drops them when it finds the window dead.
    queue.erase(std::remove_if(queue.begin(), queue.end(), [w](const MSG &m) { return m.hwnd == w; }), queue.end());
    // The object may have deleted itself in PostNcDestroy already; the lookup prevents a second
    // delete.
    if (owns && liveObjs.count(o))
        delete o;
    // The record itself is kept: a stale handle must never name a new window.
}

BOOL CWnd::DestroyWindow()
{
    HWND w = m_hWnd;
    if (!isLive(w) || w->destroying)
        return FALSE;
    // Kept because the record has to be asked before the teardown, while the repaint of the
    // parent, which uncovers the place of the child, comes after it.
    HWND parentTop = w->parent;
    bool wasActive = activeWnd == w;
    // owned windows go first
    std::vector<HWND> owned;
    // Collected first and destroyed afterwards: each destruction removes entries from `tops` and
    // would break an iteration over it. Handlers may destroy further windows on the way, hence the
    // isLive test for each.
    for (HWND t : tops)
        if (t->owner == w)
            owned.push_back(t);
    for (HWND t : owned)
        if (isLive(t) && t->obj)
            t->obj->DestroyWindow();
    // Destroying an owned window can run handlers that destroy this one as well, and then the work
    // is done.
    if (!isLive(w))
        return TRUE;
    HWND owner = w->owner;
    destroyTree(w);
    if (parentTop)
        invalidate(parentTop);
    if (wasActive) {
        activeWnd = nullptr;
        HWND next = isLive(owner) ? owner : nullptr;
        // Without a living owner the highest visible window is activated, so the list is walked
        // from its end. Windows of class #32768, the platform's menus, are passed over.
        if (!next)
            for (auto it = tops.rbegin(); it != tops.rend(); ++it)
                if (isLive(*it) && ((*it)->style & WS_VISIBLE) && (*it)->cls != "#32768") {
                    next = *it;
                    break;
                }
        if (next && next->obj)
            next->obj->SetActiveWindow();
    }
    return TRUE;
}

CWnd *CWnd::GetParent() const
{
    if (!isLive(m_hWnd))
        return nullptr;
    // The parent comes first and the owner second; GetOwner asks in the opposite order. For a
    // child that has been given an owner by SetOwner the two differ.
    return FromHandle(m_hWnd->parent ? m_hWnd->parent : m_hWnd->owner);
}
CWnd *CWnd::GetOwner() const { return isLive(m_hWnd) ? FromHandle(m_hWnd->owner ? m_hWnd->owner : m_hWnd->parent) : nullptr; }
void CWnd::SetOwner(CWnd *o)
{
    if (isLive(m_hWnd))
        m_hWnd->owner = o ? o->m_hWnd : nullptr;
}
CWnd *CWnd::GetTopLevelParent() const
{
    HWND w = m_hWnd;
    while (isLive(w) && !isTop(w))
        w = w->parent;
    return FromHandle(w);
}
CWnd *CWnd::GetWindow(UINT cmd) const
{
    if (!isLive(m_hWnd))
        return nullptr;
    if (cmd == GW_CHILD)
        return m_hWnd->children.empty() ? nullptr : FromHandle(m_hWnd->children.front());
    if (cmd == GW_OWNER)
        return FromHandle(m_hWnd->owner);
    // Siblings are looked up in the parent's list of children, in which next means later. A
    // top-level window has no such list and gets null for both directions.
    HWND p = m_hWnd->parent;
    if (!p)
        return nullptr;
    auto &v = p->children;
    auto it = std::find(v.begin(), v.end(), m_hWnd);
    if (cmd == GW_HWNDNEXT)
        return (it != v.end() && it + 1 != v.end()) ? FromHandle(*(it + 1)) : nullptr;
    if (cmd == GW_HWNDPREV)
        return (it != v.begin() && it != v.end()) ? FromHandle(*(it - 1)) : nullptr;
    return nullptr;
}
int CWnd::GetDlgCtrlID() const { return isLive(m_hWnd) ? m_hWnd->id : 0; }
int CWnd::SetDlgCtrlID(int id)
{
    if (!isLive(m_hWnd))
        return 0;
    int old = m_hWnd->id;
    m_hWnd->id = id;
    return old;
}
CWnd *CWnd::GetDlgItem(int id) const
{
    if (!isLive(m_hWnd))
        return nullptr;
    // Looks at direct children only, and the first in their order wins when several share an id.
    for (HWND c : m_hWnd->children)
        if (c->id == id)
            return FromHandle(c);
    return nullptr;
}
CString CWnd::GetClassName() const { return isLive(m_hWnd) ? CString(m_hWnd->cls) : CString(); }
DWORD CWnd::GetStyle() const { return isLive(m_hWnd) ? m_hWnd->style : 0; }
DWORD CWnd::GetExStyle() const { return isLive(m_hWnd) ? m_hWnd->exStyle : 0; }
BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT)
{
    if (!isLive(m_hWnd))
        return FALSE;
    // Visibility is left as it was whatever the caller asks, because ShowWindow has to change it
    // together with the messages, the focus and the mapping.
    DWORD vis = m_hWnd->style & WS_VISIBLE;
    m_hWnd->style = ((m_hWnd->style & ~remove) | add) & ~WS_VISIBLE;
    m_hWnd->style |= vis;
    invalidate(m_hWnd);
    return TRUE;
}
BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT)
{
    if (!isLive(m_hWnd))
        return FALSE;
    m_hWnd->exStyle = (m_hWnd->exStyle & ~remove) | add;
    return TRUE;
}

void CWnd::SetWindowText(const char *t) { SendMessage(WM_SETTEXT, 0, (LPARAM)(t ? t : "")); }
CString CWnd::GetWindowText() const
{
    if (!isLive(m_hWnd))
        return CString();
    int n = (int)::SendMessage(m_hWnd, WM_GETTEXTLENGTH, 0, 0);
    // Length and text are asked for by message, so a control that overrides them is heard. For
    // "abc" the length is 3, the buffer takes 4 bytes, and WM_GETTEXT is told 4 because its count
    // includes the closing zero.
    std::string buf(n + 1, '\0');
    ::SendMessage(m_hWnd, WM_GETTEXT, n + 1, (LPARAM)buf.data());
    return CString(buf.c_str());
}
int CWnd::GetWindowTextLength() const { return isLive(m_hWnd) ? (int)::SendMessage(m_hWnd, WM_GETTEXTLENGTH, 0, 0) : 0; }

// ---------------------------------------------------------------- geometry
BOOL CWnd::SetWindowPos(const CWnd *after, int x, int y, int cx, int cy, UINT flags)
{
    HWND w = m_hWnd;
    if (!isLive(w))
        return FALSE;
    RECT r = w->rect;
    bool moved = false, sized = false;
    if (!(flags & SWP_NOMOVE) && (x != r.left || y != r.top)) {
        int wdt = r.right - r.left, hgt = r.bottom - r.top;
        r.left = x; r.top = y; r.right = x + wdt; r.bottom = y + hgt;
        moved = true;
    }
    if (!(flags & SWP_NOSIZE)) {
        // A negative size becomes 0 before the comparison, so a window that is already empty is
        // not reported as resized.
        if (cx < 0) cx = 0;
        if (cy < 0) cy = 0;
        if (cx != r.right - r.left || cy != r.bottom - r.top) {
            r.right = r.left + cx;
            r.bottom = r.top + cy;
            sized = true;
        }
    }
    // The new geometry is stored before any message goes out, so handlers that ask for rectangles
    // see it.
    w->rect = r;
    // Only a window in the normal state updates its normal rectangle. Otherwise moving a maximized
    // window would lose the place it is to be restored to.
    if (w->state == 0)
        w->normalRect = r;
    if (!(flags & SWP_NOZORDER)) {
        if (isTop(w)) {
            std::vector<HWND> &v = tops;
            if (after == nullptr || after->m_hWnd == HWND_TOPMOST) {
                raiseTop(w);
            } else {
                v.erase(std::remove(v.begin(), v.end(), w), v.end());
                auto it = std::find(v.begin(), v.end(), after->m_hWnd);
                // The list is bottom first, so inserting before `after` puts the window directly
                // beneath it: with A, B, C, placing A after C gives B, A, C. If `after` is not in
                // the list, the window goes on top.
                v.insert(it == v.end() ? v.end() : it, w);  // right behind `after`
                restackTops(v, w);
            }
        }
    }
    if (isTop(w) && (moved || sized))
        resizeTop(w);
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(SW_SHOWNA);
    if (flags & SWP_HIDEWINDOW)
        ShowWindow(SW_HIDE);
    if (!(flags & SWP_NOACTIVATE) && isTop(w) && (w->style & WS_VISIBLE))
        SetActiveWindow();
    if (moved)
        SendMessage(WM_MOVE, 0, MAKELPARAM(r.left, r.top));
    // `moved` and `sized` tell what really changed, so setting the same rectangle again sends no
    // WM_MOVE or WM_SIZE. The handlers may destroy the window, hence the test before each further
    // step.
    if (sized && isLive(w)) {
        RECT cr;
        GetClientRect(&cr);
        SendMessage(WM_SIZE, w->state == 2 ? SIZE_MAXIMIZED : SIZE_RESTORED, MAKELPARAM(cr.right, cr.bottom));
    }
    if (isLive(w) && (moved || sized || (flags & SWP_FRAMECHANGED)))
        SendMessage(WM_WINDOWPOSCHANGED, 0, 0);
    if (isLive(w)) {
        invalidate(w);
        if (w->parent)
            invalidate(w->parent);
    }
    return TRUE;
}

void CWnd::MoveWindow(int x, int y, int cx, int cy, BOOL) { SetWindowPos(nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE); }

void CWnd::GetWindowRect(RECT *r) const
{
    *r = RECT {0, 0, 0, 0};
    if (!isLive(m_hWnd))
        return;
    *r = m_hWnd->rect;
    if (!isTop(m_hWnd) && m_hWnd->parent) {
        POINT p {0, 0};
        // A child's rectangle is relative to its parent's client area, so the screen position of
        // that area's origin is added. The rectangle of a top-level window is in screen
        // coordinates already.
        FromHandle(m_hWnd->parent) ? FromHandle(m_hWnd->parent)->ClientToScreen(&p) : void();
        r->left += p.x; r->right += p.x; r->top += p.y; r->bottom += p.y;
    }
}
void CWnd::GetClientRect(RECT *r) const
{
    *r = RECT {0, 0, 0, 0};
    if (!isLive(m_hWnd))
        return;
    // Only the size is handed out: a client rectangle has its origin at 0, 0 in its own
    // coordinates.
    RECT c = clientRectInTop(m_hWnd);
    r->right = c.right - c.left;
    r->bottom = c.bottom - c.top;
}
void CWnd::ClientToScreen(POINT *p) const
{
    if (!isLive(m_hWnd))
        return;
    RECT c = clientRectInTop(m_hWnd);
    HWND t = m_hWnd;
    while (!isTop(t))
        t = t->parent;
    p->x += c.left + t->rect.left;
    p->y += c.top + t->rect.top;
}
void CWnd::ScreenToClient(POINT *p) const
{
    // The inverse is found by asking where the client origin lies on the screen. With the origin
    // at 300 a screen x of 340 becomes 40. For a dead window the origin stays 0 and the point is
    // unchanged.
    POINT o {0, 0};
    ClientToScreen(&o);
    p->x -= o.x;
    p->y -= o.y;
}
void CWnd::ClientToScreen(RECT *r) const
{
    POINT o {0, 0};
    ClientToScreen(&o);
    r->left += o.x; r->right += o.x; r->top += o.y; r->bottom += o.y;
}
void CWnd::ScreenToClient(RECT *r) const
{
    POINT o {0, 0};
    ClientToScreen(&o);
    r->left -= o.x; r->right -= o.x; r->top -= o.y; r->bottom -= o.y;
}
BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT *p) const
{
    if (!isLive(m_hWnd))
        return FALSE;
    p->showCmd = m_hWnd->state == 2 ? SW_SHOWMAXIMIZED : m_hWnd->state == 1 ? SW_SHOWMINIMIZED : SW_SHOWNORMAL;
    p->rcNormalPosition = m_hWnd->normalRect;
    p->ptMinPosition = POINT {-1, -1};
    p->ptMaxPosition = POINT {-1, -1};
    return TRUE;
}
BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT *p)
{
    if (!isLive(m_hWnd))
        return FALSE;
    // A minimized or maximized window only remembers the rectangle and takes it up when it is
    // restored. A normal one moves there at once.
    m_hWnd->normalRect = p->rcNormalPosition;
    if (m_hWnd->state == 0) {
        const RECT &r = p->rcNormalPosition;
        SetWindowPos(nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return TRUE;
}
void CWnd::CenterWindow(CWnd *alt)
{
    if (!isLive(m_hWnd))
        return;
    RECT me, on;
    GetWindowRect(&me);
    CWnd *o = alt ? alt : GetOwner();
    if (o && isLive(o->m_hWnd))
        o->GetWindowRect(&on);
    else
        on = RECT {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    int w = me.right - me.left, h = me.bottom - me.top;
    // Example: over an owner from 100 to 500, a window 200 wide gets x = 100 + (400 - 200) / 2 =
    // 200. A window larger than the area sticks out on both sides.
    int x = on.left + ((on.right - on.left) - w) / 2, y = on.top + ((on.bottom - on.top) - h) / 2;
    // The place was worked out in screen coordinates, while SetWindowPos takes a child's position
    // relative to its parent's client area.
    if (!isTop(m_hWnd)) {
        POINT p {x, y};
        GetParent()->ScreenToClient(&p);
        x = p.x; y = p.y;
    }
    SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
BOOL CWnd::IsZoomed() const { return isLive(m_hWnd) && m_hWnd->state == 2; }
BOOL CWnd::IsIconic() const { return isLive(m_hWnd) && m_hWnd->state == 1; }

// ---------------------------------------------------------------- state
BOOL CWnd::ShowWindow(int cmd)
{
    HWND w = m_hWnd;
    if (!isLive(w))
        return FALSE;
    bool was = (w->style & WS_VISIBLE) != 0;
    if (cmd == SW_HIDE) {
        if (!was)
            return FALSE;
        SendMessage(WM_SHOWWINDOW, FALSE, 0);
        if (!isLive(w))
            return TRUE;
        w->style &= ~WS_VISIBLE;
        // Walks up from the focused window, so hiding a window also takes the focus from anything
        // inside it.
        for (HWND f = focusWnd; f; f = f->parent)
            if (f == w) {
                focusWnd = nullptr;
                break;
            }
        if (isTop(w))
            mapTop(w, false);
        invalidate(w->parent ? w->parent : w);
        // The active state goes back to the owner, if it is alive. Without one, no window is
        // active after the hide.
        if (activeWnd == w) {
            activeWnd = nullptr;
            if (isLive(w->owner) && w->owner->obj)
                w->owner->obj->SetActiveWindow();
        }
        return TRUE;
    }
    // -1 stands for commands that only show the window, such as SW_SHOW and SW_SHOWNA. The states
    // are 0 for normal, 1 for minimized and 2 for maximized.
    int wanted = -1;
    if (cmd == SW_SHOWMAXIMIZED)
        wanted = 2;
    else if (cmd == SW_SHOWMINIMIZED || cmd == SW_MINIMIZE)
        wanted = 1;
    else if (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL)
        wanted = 0;
    if (!was) {
        SendMessage(WM_SHOWWINDOW, TRUE, 0);
        if (!isLive(w))
            return FALSE;
        w->style |= WS_VISIBLE;
    }
    // the window's state as the show message's handlers left it, unless asked
    int newState = wanted < 0 ? w->state : wanted;
    if (newState != w->state) {
        int old = w->state;
        w->state = newState;
        if (newState == 1)
            w->style |= WS_MINIMIZE;
        else
            w->style &= ~WS_MINIMIZE;
        if (newState == 2)
            w->style |= WS_MAXIMIZE;
        else
            w->style &= ~WS_MAXIMIZE;
        // Remembers the place to return to, and only when leaving the normal state: going from
        // maximized to minimized must not overwrite it with the maximized rectangle.
        if (old == 0)
            w->normalRect = w->rect;
        RECT target = w->normalRect;
        if (newState == 2) {
            if (isTop(w))
                target = RECT {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYFULLSCREEN)};
            else {
                RECT pc;
                FromHandle(w->parent)->GetClientRect(&pc);
                RECT in = clientInsets(w);
                // The frame is pushed outside the parent's client area, so that the child's own
                // client area fills it exactly. With insets of 2 the child starts at -2 and is 4
                // wider than the parent's client area, and taking off 2 on each side leaves its
                // width.
                target = RECT {-in.left, -in.top, pc.right + in.right, pc.bottom + in.bottom};
            }
        }
        // A minimized window keeps its old rectangle, and its handlers are told only the state,
        // with a size of 0.
        if (newState != 1) {
            w->rect = target;
            if (isTop(w))
                resizeTop(w);
            RECT cr;
            GetClientRect(&cr);
            SendMessage(WM_SIZE, newState == 2 ? SIZE_MAXIMIZED : SIZE_RESTORED, MAKELPARAM(cr.right, cr.bottom));
        } else {
            SendMessage(WM_SIZE, SIZE_MINIMIZED, 0);
        }
        if (newState == 0)
            w->normalRect = w->rect;
    }
    if (!isLive(w))
        return was;
    if (isTop(w))
        mapTop(w, w->state != 1);
    invalidate(w->parent ? w->parent : w);
    invalidate(w);
    // The commands that show without activating, and those that minimize, leave the active window
    // alone.
    if (isTop(w) && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWMINIMIZED && cmd != SW_MINIMIZE)
        SetActiveWindow();
    return was;
}

BOOL CWnd::IsWindowVisible() const
{
    // A window counts as visible only if every ancestor up to the top-level one is shown too. A
    // chain that ends before a top-level window gives FALSE.
    for (HWND w = m_hWnd; isLive(w); w = w->parent) {
        if (!(w->style & WS_VISIBLE))
            return FALSE;
        if (isTop(w))
            return TRUE;
    }
    return FALSE;
}
BOOL CWnd::EnableWindow(BOOL on)
{
    if (!isLive(m_hWnd))
        return FALSE;
    BOOL wasDisabled = (m_hWnd->style & WS_DISABLED) != 0;
    if (on)
        m_hWnd->style &= ~WS_DISABLED;
    else
        m_hWnd->style |= WS_DISABLED;
    // True just when the state changes: a disabled window being enabled or an enabled one being
    // disabled. Repeating the same call sends no WM_ENABLE.
    if ((wasDisabled != 0) == (on != 0))
        SendMessage(WM_ENABLE, on, 0);
    if (!on && focusWnd == m_hWnd)
        focusWnd = nullptr;
    invalidate(m_hWnd);
    return wasDisabled;
}
BOOL CWnd::IsWindowEnabled() const { return isLive(m_hWnd) && !(m_hWnd->style & WS_DISABLED); }

CWnd *CWnd::SetFocus()
{
    HWND w = m_hWnd;
    CWnd *old = GetFocus();
    if (!isLive(w) || focusWnd == w)
        return old;
    HWND top = w;
    while (!isTop(top))
        top = top->parent;
    // The top-level window is activated before the focus moves. An OnActivate handler that sets a
    // focus of its own thus runs first, and the window asked for here has the last word.
    if (activeWnd != top && top->obj && (top->style & WS_VISIBLE))
        top->obj->SetActiveWindow();
    HWND prev = isLive(focusWnd) ? focusWnd : nullptr;
    // Stored before the messages, so a WM_KILLFOCUS handler that asks for the focus already gets
    // the new window.
    focusWnd = w;
    if (prev)
        ::SendMessage(prev, WM_KILLFOCUS, (WPARAM)w, 0);
    // The handler for losing the focus may have moved it elsewhere or destroyed the window. Then
    // WM_SETFOCUS would be wrong news and is not sent.
    if (isLive(w) && focusWnd == w)
        SendMessage(WM_SETFOCUS, (WPARAM)prev, 0);
    if (prev)
        invalidate(prev);
    invalidate(w);
    return old;
}
CWnd *CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd *CWnd::SetActiveWindow()
{
    HWND w = m_hWnd;
    CWnd *old = GetActiveWindow();
    if (!isLive(w))
        return old;
    while (!isTop(w))
        w = w->parent;
    if (activeWnd == w)
        return old;
    HWND prev = isLive(activeWnd) ? activeWnd : nullptr;
    // Set before the messages, which also ends recursion: a handler that activates the same window
    // again returns at the early test.
    activeWnd = w;
    if (prev)
        ::SendMessage(prev, WM_ACTIVATE, WA_INACTIVE, (LPARAM)w);
    if (isLive(w) && activeWnd == w) {
        ::SendMessage(w, WM_ACTIVATE, WA_ACTIVE, (LPARAM)prev);
        raiseTop(w);
        focusTop(w);
    }
    return old;
}
CWnd *CWnd::GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
CWnd *CWnd::SetCapture()
{
    CWnd *old = GetCapture();
    captureWnd = m_hWnd;
    return old;
}
CWnd *CWnd::GetCapture() { return FromHandle(isLive(captureWnd) ? captureWnd : nullptr); }
void CWnd::ReleaseCapture() { captureWnd = nullptr; }
CWnd *CWnd::SetParent(CWnd *parent)
{
    HWND w = m_hWnd;
    if (!isLive(w) || isTop(w) || !parent || !isLive(parent->m_hWnd) || parent->m_hWnd == w)
        return nullptr;
    HWND old = w->parent;
    // Marks the old top-level window while the child still hangs there; the new one is marked
    // after the move.
    invalidate(w);
    if (old) {
        auto &kids = old->children;
        kids.erase(std::remove(kids.begin(), kids.end(), w), kids.end());
    }
    w->parent = parent->m_hWnd;
    // The child goes to the end of the new parent's list and so becomes the last sibling. Its
    // rectangle keeps its numbers, which now count from the new parent's client area.
    parent->m_hWnd->children.push_back(w);
    invalidate(parent->m_hWnd);
    if (old)
        invalidate(old);
    return FromHandle(old);
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT ms, TIMERPROC proc)
{
    if (m_hWnd && !isLive(m_hWnd))
        return 0;
    // A timer without a window has no name of its own, so a number is made for it: the first is
    // 0x10000 + 1 = 65537. The caller needs the returned value to stop it.
    if (!m_hWnd && id == 0)
        id = 0x10000 + nextFreeTimer++;
    // Setting a timer that already runs replaces its interval and callback and starts the wait
    // afresh, so there is one entry per window and id.
    for (auto &t : timers)
        if (t.hwnd == m_hWnd && t.id == id) {
            t.ms = ms;
            t.due = nowMs() + ms;
            t.proc = proc;
            return id;
        }
    timers.push_back(Timer {m_hWnd, id, ms, nowMs() + ms, proc});
    return id ? id : 1;
}
BOOL CWnd::KillTimer(UINT_PTR id)
{
    auto n = timers.size();
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [&](const Timer &t) { return t.hwnd == m_hWnd && t.id == id; }),
                 timers.end());
    return n != timers.size();
}

void CWnd::Invalidate(BOOL) { if (isLive(m_hWnd)) invalidate(m_hWnd); }
// Marks the window like Invalidate and does not paint before returning; the picture follows in the
// loop's next turn.
void CWnd::UpdateWindow() { if (isLive(m_hWnd)) invalidate(m_hWnd); }
BOOL CWnd::LockWindowUpdate() { return ::LockWindowUpdate(m_hWnd); }
void CWnd::UnlockWindowUpdate() { ::LockWindowUpdate(nullptr); }

LRESULT CWnd::SendMessage(UINT msg, WPARAM w, LPARAM l) { return ::SendMessage(m_hWnd, msg, w, l); }
BOOL CWnd::PostMessage(UINT msg, WPARAM w, LPARAM l) { return ::PostMessage(m_hWnd, msg, w, l); }
void CWnd::SendMessageToDescendants(UINT msg, WPARAM w, LPARAM l, BOOL deep)
{
    if (!isLive(m_hWnd))
        return;
    // Works on a copy, as a handler may create or destroy siblings. Children destroyed meanwhile
    // are skipped, and those created meanwhile do not get the message.
    std::vector<HWND> kids = m_hWnd->children;
    for (HWND c : kids) {
        if (!isLive(c))
            continue;
        ::SendMessage(c, msg, w, l);
        if (deep && isLive(c) && c->obj)
            c->obj->SendMessageToDescendants(msg, w, l, deep);
    }
}

BOOL CWnd::SetMenu(HMENU m)
{
    if (!isLive(m_hWnd))
        return FALSE;
    m_hWnd->menu = m;
    invalidate(m_hWnd);
    // A menu takes its height from the top of the client area, so the layout has to be done again
    // although the window's rectangle is unchanged.
    if (isTop(m_hWnd)) {
        RECT cr;
        GetClientRect(&cr);
        SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(cr.right, cr.bottom));
    }
    return TRUE;
}
HMENU CWnd::GetMenu() const { return isLive(m_hWnd) ? m_hWnd->menu : nullptr; }
void CWnd::DrawMenuBar() { if (isLive(m_hWnd)) invalidate(m_hWnd); }
void CWnd::SetFont(HFONT f, BOOL redraw) { SendMessage(WM_SETFONT, (WPARAM)f, redraw); }
HFONT CWnd::GetFont() const { return isLive(m_hWnd) ? (HFONT)::SendMessage(m_hWnd, WM_GETFONT, 0, 0) : nullptr; }
void CWnd::SetIcon(HICON i) { if (isLive(m_hWnd)) m_hWnd->icon = i; }
HICON CWnd::GetIcon() const { return isLive(m_hWnd) ? m_hWnd->icon : nullptr; }
void CWnd::EnableToolTips(BOOL on) { if (isLive(m_hWnd)) m_hWnd->tooltips = on; }
void CWnd::DragAcceptFiles(BOOL on)
{
    if (!isLive(m_hWnd))
        return;
    m_hWnd->dropFiles = on;
    // The flag and the extended style bit are kept in step. ModifyStyleEx takes the bits to remove
    // first and those to add second.
    ModifyStyleEx(on ? 0u : (DWORD)WS_EX_ACCEPTFILES, on ? (DWORD)WS_EX_ACCEPTFILES : 0u);
}

// ---------------------------------------------------------------- message handling
LRESULT CWnd::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    switch (msg) {
    case WM_CREATE:
        return OnCreate((CREATESTRUCT *)l);
    case WM_DESTROY:
        OnDestroy();
        return 0;
    case WM_NCDESTROY: {
        // Cleared before PostNcDestroy, where an object may delete itself: its destructor then
        // finds no window and does not start to destroy it again.
        m_hWnd = nullptr;
        PostNcDestroy();
        return 0;
    }
    case WM_CLOSE:
        OnClose();
        return 0;
    case WM_SIZE:
        // The two halves are sizes and are taken as unsigned; the mouse messages below cast theirs
        // to short, because a captured pointer can be left of the window: 0xFFFB there means -5.
        OnSize((UINT)w, LOWORD(l), HIWORD(l));
        return 0;
    case WM_TIMER:
        OnTimer(w);
        return 0;
    case WM_SHOWWINDOW:
        OnShowWindow((BOOL)w, (UINT)l);
        return 0;
    case WM_ACTIVATE:
        OnActivate(LOWORD(w), FromHandle((HWND)l), HIWORD(w));
        return 0;
    case WM_SETFOCUS:
        OnSetFocus(FromHandle((HWND)w));
        return 0;
    case WM_KILLFOCUS:
        OnKillFocus(FromHandle((HWND)w));
        return 0;
    case WM_COMMAND: {
        HWND from = (HWND)l;
        LRESULT r = 0;
        // The control that sent the command may answer it first, provided it is a direct child.
        // Then the window's own OnCommand is asked, and DefWindowProc comes last.
        if (from && isLive(from) && from->parent == m_hWnd && from->obj && from->obj->OnChildNotify(msg, w, l, &r))
            return r;
        if (OnCommand(w, l))
            return 0;
        return DefWindowProc(msg, w, l);
    }
    case WM_NOTIFY: {
        LRESULT r = 0;
        if (OnNotify(w, l, &r))
            return r;
        return DefWindowProc(msg, w, l);
    }
    case WM_CONTEXTMENU:
        OnContextMenu(FromHandle((HWND)w), CPoint((short)LOWORD(l), (short)HIWORD(l)));
        return 0;
    case WM_LBUTTONDOWN:
        OnLButtonDown((UINT)w, CPoint((short)LOWORD(l), (short)HIWORD(l)));
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp((UINT)w, CPoint((short)LOWORD(l), (short)HIWORD(l)));
        return 0;
    case WM_KEYDOWN:
        OnKeyDown((UINT)w, 1, 0);
        return 0;
    case WM_CHAR:
        OnChar((UINT)w, 1, 0);
        return 0;
    case WM_HELP:
        return OnHelpInfo((HELPINFO *)l);
    default:
        return DefWindowProc(msg, w, l);
    }
}

LRESULT CWnd::DefWindowProc(UINT msg, WPARAM w, LPARAM l)
{
    HWND h = m_hWnd;
    if (!isLive(h))
        return 0;
    switch (msg) {
    case WM_SETTEXT:
        h->text = l ? (const char *)l : "";
        if (isTop(h))
            setXTitle(h);
        invalidate(h);
        return TRUE;
    case WM_GETTEXT: {
        if (w == 0)
            return 0;
        // `w` counts the closing zero: with room for 4 and the text "abcdef", n is 3 and the
        // caller gets "abc" with a zero behind it. A count of 0 was returned above, since w - 1
        // would wrap round.
        size_t n = std::min((size_t)w - 1, h->text.size());
        memcpy((char *)l, h->text.data(), n);
        ((char *)l)[n] = 0;
        return (LRESULT)n;
    }
    case WM_GETTEXTLENGTH:
        return (LRESULT)h->text.size();
    case WM_SETFONT:
        h->font = (HFONT)w;
        if (l)
            invalidate(h);
        return 0;
    case WM_GETFONT:
        return (LRESULT)h->font;
    case WM_CLOSE:
        DestroyWindow();
        return 0;
    case WM_CONTEXTMENU:
    case WM_HELP:
        // Unhandled, these climb from parent to parent until a window handles them or the
        // top-level window is reached. Each parent gets the message through its own WindowProc.
        if (!isTop(h) && h->parent)
            return ::SendMessage(h->parent, msg, w, l);
        return 0;
    case WM_SYSCOMMAND:
        // The platform uses the low four bits of the command itself, so they are masked off:
        // 0xF063 is still SC_CLOSE, 0xF060.
        switch (w & 0xFFF0) {
        // Sent as WM_CLOSE instead of destroying directly, so that an OnClose override can ask the
        // user or refuse.
        case SC_CLOSE: SendMessage(WM_CLOSE); break;
        case SC_MINIMIZE: ShowWindow(SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(SW_SHOWMAXIMIZED); break;
        case SC_RESTORE: ShowWindow(SW_RESTORE); break;
        }
        return 0;
    default:
        return 0;
    }
}

LRESULT CWnd::Default()
{
    if (!cur_)
        return 0;
    // Passes on the message as it was received. Changed arguments in an override's call to the
    // base handler have no effect; an override that wants other values has to call DefWindowProc
    // itself.
    return DefWindowProc(cur_->message, cur_->wParam, cur_->lParam);
}
BOOL CWnd::PreTranslateMessage(MSG *) { return FALSE; }
BOOL CWnd::OnCommand(WPARAM, LPARAM) { return FALSE; }
BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT *) { return FALSE; }
BOOL CWnd::OnNotify(WPARAM, LPARAM, LRESULT *) { return FALSE; }
BOOL CWnd::OnUpdateCommand(CCmdUI *) { return FALSE; }
void CWnd::PostNcDestroy() {}
void CWnd::OnPaint(CDC *) {}
void CWnd::OnNcPaint(CDC *) {}
int CWnd::OnCreate(CREATESTRUCT *) { return 0; }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnActivate(UINT, CWnd *, BOOL) { Default(); }
void CWnd::OnSetFocus(CWnd *) { Default(); }
void CWnd::OnKillFocus(CWnd *) { Default(); }
void CWnd::OnContextMenu(CWnd *, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
BOOL CWnd::OnHelpInfo(HELPINFO *) { return (BOOL)Default(); }
RECT CWnd::NonClientInsets() const
{
    if (!isLive(m_hWnd))
        return RECT {0, 0, 0, 0};
    // The client edge wins over the plain border, and the two do not add up. WS_BORDER on a
    // top-level window takes no room from the client area.
    int b = (m_hWnd->exStyle & WS_EX_CLIENTEDGE) ? 2 : (m_hWnd->style & WS_BORDER) && !isTop(m_hWnd) ? 1 : 0;
    int top = b + (isTop(m_hWnd) && m_hWnd->menu ? GetSystemMetrics(SM_CYMENU) : 0);
    return RECT {b, top, b, b};
}

void CCmdUI::Enable(BOOL on) { enabled = on ? 1 : 0; m_bEnableChanged = TRUE; }
void CCmdUI::SetCheck(int c) { checked = c; }

// ---------------------------------------------------------------- the loop turn
namespace winapi {
void setWaitHook(void (*hook)(int, int)) { waitHook = hook; }
void setIdleHook(void (*hook)()) { idleHook = hook; }
// A count, not a flag, so nested HooksPaused objects work: the hooks run again when the last one
// is gone.
static int hooksPaused = 0;
HooksPaused::HooksPaused() { hooksPaused++; }
HooksPaused::~HooksPaused() { hooksPaused--; }
// Fires nothing by itself. Timers that have become due go off in the next turn of the loop.
void advanceClock(int ms) { clockOffset += ms; }

void stopClock()
{
    if (!clockStopped) {
        // The offset is taken off because nowMs adds it again. With the steady clock at 1000 and
        // an offset of 200 the time is 1200 before and after the stop, so no timer sees a jump.
        stoppedAt = nowMs() - clockOffset;
        clockStopped = true;
    }
}

static bool fireTimers()
{
    long long now = nowMs();
    bool any = false;
    std::vector<Timer> due;
    for (auto &t : timers)
        if (t.due <= now) {
            due.push_back(t);
            // The next tick counts from now, not from the missed time, so a 100 ms timer that is
            // 350 ms late fires once and then again in 100 ms. An interval of 0 counts as 1, so
            // that the new time lies ahead.
            t.due = now + std::max<UINT>(t.ms, 1);
        }
    for (auto &t : due) {
        bool still = false;
        // The handlers run on copies, and one of them may have killed a later timer or destroyed
        // its window. Such a tick is not delivered any more.
        for (auto &x : timers)
            if (x.hwnd == t.hwnd && x.id == t.id)
                still = true;
        if (!still)
            continue;
        any = true;
        if (t.proc)
            t.proc(t.hwnd, WM_TIMER, t.id, (DWORD)now);
        else if (t.hwnd)
            ::SendMessage(t.hwnd, WM_TIMER, t.id, 0);
    }
    return any;
}

static int nextTimerWait()
{
    // Starts from the clipboard's own deadline; a negative value means that there is none. An
    // overdue timer gives 0, and -1 or another negative result tells the caller that nothing is
    // scheduled.
    long long now = nowMs(), best = winapi::detail::clipboardDueMs();
    for (auto &t : timers)
        if (best < 0 || t.due - now < best)
            best = std::max(0LL, t.due - now);
    return (int)best;
}

void paintDirty();

namespace {
bool (*postedTaken)(const MSG &) = nullptr;
void (*postedHandled)(const MSG &) = nullptr;
}  // namespace
void winapi::detail::setPostedHooks(bool (*taken)(const MSG &), void (*handled)(const MSG &))
{
    postedTaken = taken;
    postedHandled = handled;
}

static bool dispatchPosted()
{
    takeCrossPosts();
    if (queue.empty())
        return false;
    MSG m = queue.front();
    // Taken off before it is handled, because the handler may post more or run a loop of its own,
    // which would otherwise meet the same message again.
    queue.pop_front();
    // The hook refuses a message by returning false. It still counts as work done, so the caller
    // goes on with the next one.
    if (postedTaken && !postedTaken(m))
        return true;
    // Reports the message as handled on every way out below, including those for a dead window and
    // for a key that was translated. A refused message has returned before and is not reported.
    struct Handled {
        const MSG &m;
        ~Handled()
        {
            if (postedHandled)
                postedHandled(m);
        }
    } handled {m};
    if (m.hwnd && !isLive(m.hwnd))
        return true;
    // posted keyboard messages take the same translation path as typed ones
    if (m.hwnd && m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) {
        // From the target upwards, each window may swallow the key before it is delivered, which
        // lets a dialog or a frame catch its shortcuts. The walk follows parents, not owners.
        for (HWND w = m.hwnd; isLive(w); w = w->parent)
            if (w->obj && w->obj->PreTranslateMessage(&m))
                return true;
    }
    if (m.hwnd)
        ::SendMessage(m.hwnd, m.message, m.wParam, m.lParam);
    return true;
}

bool pumpOnce(int waitMs)
{
    bool did = false;
    if (inputPending()) {
        handleXEvents();
        did = true;
    }
    // As on the platform, painting waits until the posted messages are
    // handled (a window's news posted to its parents while it changes, such
    // as a status pane's text, then reach the screen in the same picture
    // instead of painting it all once more); a bounded number a turn, so
    // that a stream of posts does not keep the screen from being painted.
    for (int n = 0; n < 256 && dispatchPosted(); n++)
        did = true;
    if (fireTimers())
        did = true;
    if (winapi::detail::clipboardExpire())
        did = true;
    paintDirty();
    if (idleHook && !hooksPaused)
        idleHook();
    // After any work the caller gets control back without a wait, so that it can test its own
    // condition first.
    if (did || waitMs == 0)
        return did;
    int t = nextTimerWait();
    // The shorter wait wins: 50 asked for and a timer due in 20 gives 20, and with no timer 50
    // stays. A negative waitMs leaves the timer's value, and if that is negative too, the poll
    // below uses 100.
    int wait = waitMs < 0 ? t : (t < 0 ? waitMs : std::min(t, waitMs));
    // Painting or the idle hook may have posted something, and waiting now would leave it lying.
    if (!queue.empty())
        return did;
    int fd = flushForWait();
    if (waitHook && !hooksPaused)
        waitHook(fd, wait);
    else {
        // the display's input, or a post from another thread
        struct pollfd p[2] = {{fd, POLLIN, 0}, {wakeEventFd(), POLLIN, 0}};
        poll(p, 2, wait < 0 ? 100 : wait);
    }
    return did;
}

int workDueMs()
{
    // Posts from other threads have to be in the queue before it is tested, or the caller would be
    // told to sleep while they wait.
    takeCrossPosts();
    int fd = flushForWait();
    (void)fd;
    if (inputPending() || !queue.empty() || repaintDue())
        return 0;
    return nextTimerWait();
}

void runModal(const std::function<bool()> &done)
{
    // The condition is tested before each turn, so one that already holds runs no turn. The wait
    // is bounded at 50 ms so that a condition that changes without any event is noticed too.
    while (!done())
        pumpOnce(50);
}

void runUntilIdle()
{
    // what was asked to be shown is on the screen, painted: a window manager
    // shows (and may move) a window some turns after the program mapped it
    auto drain = [] {
        // The bound ends the drain even if a handler posts a new message each time it runs.
        for (int i = 0; i < 100000; i++) {
            syncDisplay();
            if (!pumpOnce(0))
                break;
        }
    };
    for (long long end = nowMs() + 5000;;) {
        drain();
        if (allShown() || nowMs() >= end)
            break;
        pumpOnce(20);
    }
    // what the server sent while the last check asked it (the first Expose
    // of a window just shown) is handled too
    drain();
    if (CWinApp *app = AfxGetApp())
        app->OnIdle(0);
    paintDirty();
    // and drawn by the server before the caller goes on: another client's
    // picture of the screen (xwd) then shows it
    syncDisplay();
}

bool anyWindowShown()
{
    // Pop-ups such as menus and tooltips do not count, as they do not show that the program has a
    // window of its own open.
    for (HWND t : tops)
        if (isLive(t) && (t->style & WS_VISIBLE) && t->cls != "#32768" && t->cls != "tooltips_class32" &&
            !(classStyleOf(t->cls) & 0x0800 /* CS_SAVEBITS: a pop-up palette */))
            return true;
    return false;
}

std::vector<HWND> topLevelWindows()
{
    std::vector<HWND> v;
    for (HWND t : tops)
        if (isLive(t))
            v.push_back(t);
    return v;
}
std::vector<HWND> childrenOf(HWND w) { return isLive(w) ? w->children : std::vector<HWND>(); }
HWND topLevelOf(HWND w)
{
    // The chain may break at a parent that is dead or absent; the result is null then, not the
    // last window reached.
    while (isLive(w) && !isTop(w))
        w = w->parent;
    return isLive(w) ? w : nullptr;
}
WindowInfo info(HWND w)
{
    WindowInfo i {};
    if (!isLive(w))
        return i;
    i.cls = w->cls;
    // The object is asked by message, so a control that keeps its text elsewhere reports what it
    // shows. The recorded text serves only when there is no object.
    i.text = w->obj ? std::string(w->obj->GetWindowText().c_str()) : w->text;
    i.style = w->style;
    i.exStyle = w->exStyle;
    i.rect = w->rect;
    i.id = w->id;
    i.visible = w->obj && w->obj->IsWindowVisible();
    i.enabled = !(w->style & WS_DISABLED);
    i.menu = w->menu;
    i.icon = w->icon;
    return i;
}
std::string iconFile(HICON i) { return i ? i->path : std::string(); }
}  // namespace winapi
