// Window DCs: drawing into the back buffer of a window's top-level window
// through X, in logical coordinates that the DC's mapping turns into the
// window's client pixels.
#include "internal.h"

#include "winapi/gdi.h"

#include <X11/Xlib.h>
#include <X11/Xft/Xft.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <cstdlib>
#include <functional>
#include <utility>

namespace winapi::detail {
extern Display *dpy;
extern int screen;
XftFont *xftFor(HFONT f);
// the runs of a text that one font draws (the font asked for, or one that
// has the characters it lacks), in order
void forEachGlyphRun(XftFont *f, const char *s, size_t n, const std::function<void(XftFont *, const FcChar32 *, int)> &run);
XftColor *xftColor(COLORREF c);
unsigned long pixelOf(COLORREF c);

HWND topOf(HWND w)
{
    while (isLive(w) && !isTop(w))
        w = w->parent;
    return isLive(w) ? w : nullptr;
}

bool drawable(HWND w, HWND &top)
{
    top = topOf(w);
    return dpy && top && top->pm && top->xd;
}

RECT windowRectInTop(HWND w)
{
    RECT c = clientRectInTop(w), in = clientInsets(w);
    return RECT {c.left - in.left, c.top - in.top, c.right + in.right, c.bottom + in.bottom};
}
}  // namespace winapi::detail

using namespace winapi::detail;

namespace {
// r less e, as up to four rectangles: the bands above and below e, and
// beside it between them
void subtract(const RECT &r, const RECT &e, std::vector<RECT> &out)
{
    if (e.right <= r.left || e.left >= r.right || e.bottom <= r.top || e.top >= r.bottom) {
        out.push_back(r);
        return;
    }
    LONG top = std::max(r.top, e.top), bottom = std::min(r.bottom, e.bottom);
    if (e.top > r.top)
        out.push_back(RECT {r.left, r.top, r.right, e.top});
    if (e.bottom < r.bottom)
        out.push_back(RECT {r.left, e.bottom, r.right, r.bottom});
    if (e.left > r.left)
        out.push_back(RECT {r.left, top, e.left, bottom});
    if (e.right < r.right)
        out.push_back(RECT {e.right, top, r.right, bottom});
}

// what a DC may draw on: its clip rectangle less the children it keeps out
const std::vector<RECT> &clipRects(const CDC &dc)
{
    const RECT &k = dc.clipCacheKey_;
    if (k.left == dc.clip_.left && k.top == dc.clip_.top && k.right == dc.clip_.right && k.bottom == dc.clip_.bottom)
        return dc.clipCache_;
    std::vector<RECT> in, out;
    if (dc.clip_.right > dc.clip_.left && dc.clip_.bottom > dc.clip_.top)
        in.push_back(dc.clip_);
    for (const RECT &e : dc.excluded_) {
        out.clear();
        for (const RECT &r : in)
            subtract(r, e, out);
        in.swap(out);
    }
    dc.clipCache_ = std::move(in);
    dc.clipCacheKey_ = dc.clip_;
    return dc.clipCache_;
}

// The clip last set on a top-level window's GC and Xft drawing: a drawing
// call with the same clip sets none.
struct GcClip {
    HWND top = nullptr;
    std::vector<RECT> rects;
} gcClip;

void applyClip(HWND top, const CDC &dc)
{
    const std::vector<RECT> &rects = clipRects(dc);
    if (gcClip.top == top && gcClip.rects.size() == rects.size() &&
        std::equal(rects.begin(), rects.end(), gcClip.rects.begin(), [](const RECT &a, const RECT &b) {
            return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
        }))
        return;
    std::vector<XRectangle> xr;
    for (const RECT &r : rects)
        xr.push_back(XRectangle {(short)r.left, (short)r.top, (unsigned short)(r.right - r.left),
                                 (unsigned short)(r.bottom - r.top)});
    // no rectangle at all clips everything away
    XSetClipRectangles(dpy, top->gc, 0, 0, xr.data(), (int)xr.size(), Unsorted);
    XftDrawSetClipRectangles(top->xd, 0, 0, xr.data(), (int)xr.size());
    gcClip.top = top;
    gcClip.rects = rects;
}
}  // namespace

// the GC's clip was set elsewhere (or its window went): the next call sets its own
void winapi::detail::forgetGcClip()
{
    gcClip.top = nullptr;
    gcClip.rects.clear();
}

namespace {

// The GC of a top-level window is shared by every DC drawing into it: the
// raster operation is set for one drawing call and put back after it.
int gcFunction(int rop2) { return rop2 == R2_XORPEN ? GXxor : rop2 == R2_NOT ? GXinvert : GXcopy; }

inline uint32_t rgbOf(COLORREF c) { return (uint32_t)GetRValue(c) << 16 | (uint32_t)GetGValue(c) << 8 | GetBValue(c); }

// One pixel of the screen in 0.1 mm at the logical inch of 96 pixels.
const int kLogPixels = 96, kTenthsOfMmPerInch = 254;
inline long toDevice(long v, int mode) { return mode == MM_LOMETRIC ? MulDiv((int)v, kLogPixels, kTenthsOfMmPerInch) : v; }
inline long toLogical(long v, int mode) { return mode == MM_LOMETRIC ? MulDiv((int)v, kTenthsOfMmPerInch, kLogPixels) : v; }

// pixels put into the back buffer at client (x, y) of a DC with a GC function
void putPixels(HWND top, const CDC &dc, int x, int y, int w, int h, std::vector<uint32_t> &px, int function)
{
    XImage *img = XCreateImage(dpy, DefaultVisual(dpy, screen), DefaultDepth(dpy, screen), ZPixmap, 0,
                               (char *)px.data(), w, h, 32, 0);
    applyClip(top, dc);
    XSetFunction(dpy, top->gc, function);
    XPutImage(dpy, top->pm, top->gc, img, 0, 0, x + dc.ox_, y + dc.oy_, w, h);
    XSetFunction(dpy, top->gc, GXcopy);
    img->data = nullptr;
    XDestroyImage(img);
}
// The server's one-bit mask of a monochrome picture's ink (its 0 pixels),
// made once a picture: pictures are told apart by their pixels. The
// bitmap keeps the mask it was last given with its pixels, so that a
// bitmap drawn again and again (an icon, a pattern) is not looked up by
// all of its pixels each time.
Pixmap inkMask(HWND top, const BitmapRec &b)
{
    if (!dpy)
        return 0;
    if (b.inkMask && b.inkMaskOf.size() == b.px.size() + 2 && b.inkMaskOf[0] == (uint32_t)b.width &&
        b.inkMaskOf[1] == (uint32_t)b.height && std::equal(b.px.begin(), b.px.end(), b.inkMaskOf.begin() + 2))
        return b.inkMask;
    static std::map<std::vector<uint32_t>, Pixmap> masks;
    std::vector<uint32_t> key {(uint32_t)b.width, (uint32_t)b.height};
    key.insert(key.end(), b.px.begin(), b.px.end());
    auto found = masks.find(key);
    if (found != masks.end()) {
        b.inkMask = found->second;
        b.inkMaskOf = std::move(key);
        return b.inkMask;
    }
    int stride = (b.width + 7) / 8;
    std::vector<char> bits((size_t)stride * b.height, 0);
    for (int y = 0; y < b.height; y++)
        for (int x = 0; x < b.width; x++)
            if (!b.px[(size_t)y * b.width + x])
                bits[(size_t)y * stride + x / 8] |= (char)(1 << (x % 8));
    // (the drawable names the screen only: the root window does before the
    // window has a back buffer)
    Drawable on = top && top->pm ? top->pm : RootWindow(dpy, screen);
    Pixmap mask = XCreateBitmapFromData(dpy, on, bits.data(), (unsigned)b.width, (unsigned)b.height);
    masks.emplace(key, mask);
    b.inkMask = mask;
    b.inkMaskOf = std::move(key);
    return mask;
}

// Fills a rectangle of the back buffer with a mask's ink in `ink` (and its
// other pixels in `paper` with FillOpaqueStippled), the mask repeated from
// the origin (sx, sy). Xlib sends a GC change as soon as its stipple is set
// with XSetStipple, and again before the fill for the rest: the stipple goes
// in with XChangeGC after the other values, which sends them all in one
// request, and only when the mask is another than the GC's.
void stippleFill(HWND top, Pixmap mask, uint32_t ink, uint32_t paper, int function, int fillStyle, int sx, int sy,
                 int x, int y, unsigned w, unsigned h)
{
    XSetForeground(dpy, top->gc, ink);
    XSetBackground(dpy, top->gc, paper);
    XSetFunction(dpy, top->gc, function);
    XSetFillStyle(dpy, top->gc, fillStyle);
    XSetTSOrigin(dpy, top->gc, sx, sy);
    XGCValues v;
    v.stipple = mask;
    XChangeGC(dpy, top->gc, GCStipple, &v);
    XFillRectangle(dpy, top->pm, top->gc, x, y, w, h);
    XSetFillStyle(dpy, top->gc, FillSolid);
    XSetFunction(dpy, top->gc, GXcopy);
}
}  // namespace

// A pattern brush's mask is made with the brush, not at its first fill: the
// first one-bit pixmap of a process makes Xlib load and set up its cursor
// library (a millisecond or two), which then falls on the window's first
// paint.
void winapi::detail::prepareInkMask(const BitmapRec &b)
{
    if (b.mono && b.width > 0 && b.height > 0 && b.width <= 64 && b.height <= 64)
        inkMask(nullptr, b);
}

// ---------------------------------------------------------------- making
CDC::CDC(HWND hwnd) : m_hWnd(hwnd)
{
    if (isLive(hwnd)) {
        RECT c = clientRectInTop(hwnd);
        ox_ = c.left;
        oy_ = c.top;
        clip_ = c;
        font_ = hwnd->font;
        if (hwnd->style & WS_CLIPCHILDREN)
            for (HWND k : hwnd->children)
                if (isLive(k) && (k->style & WS_VISIBLE) && !isTop(k))
                    excluded_.push_back(windowRectInTop(k));
    }
}
CDC::~CDC() {}
CClientDC::CClientDC(CWnd *w) : CDC(w ? w->m_hWnd : nullptr) {}
CWindowDC::CWindowDC(CWnd *w) : CClientDC(w)
{
    if (isLive(m_hWnd)) {
        RECT r = windowRectInTop(m_hWnd);
        ox_ = r.left;
        oy_ = r.top;
        clip_ = r;
    }
}

// ---------------------------------------------------------------- mapping
POINT CDC::dev(int x, int y) const
{
    long dy = y - winOrg_.y;
    return POINT {toDevice(x - winOrg_.x, mapMode_), mapMode_ == MM_LOMETRIC ? -toDevice(dy, mapMode_) : dy};
}
RECT CDC::devRect(const RECT &r) const
{
    POINT a = dev(r.left, r.top), b = dev(r.right, r.bottom);
    return RECT {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}
int CDC::SetMapMode(int mode) { return std::exchange(mapMode_, mode == MM_LOMETRIC ? (int)MM_LOMETRIC : (int)MM_TEXT); }
CPoint CDC::SetWindowOrg(int x, int y)
{
    CPoint old(winOrg_.x, winOrg_.y);
    winOrg_ = POINT {x, y};
    return old;
}
void CDC::LPtoDP(POINT *p, int n) const
{
    for (int i = 0; i < n; i++)
        p[i] = dev((int)p[i].x, (int)p[i].y);
}
void CDC::DPtoLP(POINT *p, int n) const
{
    for (int i = 0; i < n; i++) {
        long y = toLogical(p[i].y, mapMode_);
        p[i] = POINT {toLogical(p[i].x, mapMode_) + winOrg_.x, (mapMode_ == MM_LOMETRIC ? -y : y) + winOrg_.y};
    }
}
void CDC::LPtoDP(SIZE *s) const { *s = SIZE {toDevice(s->cx, mapMode_), toDevice(s->cy, mapMode_)}; }
void CDC::DPtoLP(SIZE *s) const { *s = SIZE {toLogical(s->cx, mapMode_), toLogical(s->cy, mapMode_)}; }
int CDC::GetDeviceCaps(int what) const
{
    int w = dpy ? DisplayWidth(dpy, screen) : 1280, h = dpy ? DisplayHeight(dpy, screen) : 1024;
    switch (what) {
    case HORZRES: return w;
    case VERTRES: return h;
    case HORZSIZE: return MulDiv(w, kTenthsOfMmPerInch, kLogPixels * 10);
    case VERTSIZE: return MulDiv(h, kTenthsOfMmPerInch, kLogPixels * 10);
    case LOGPIXELSX:
    case LOGPIXELSY: return kLogPixels;
    case BITSPIXEL: return 24;
    case RASTERCAPS: return RC_BITBLT;
    default: return 0;
    }
}

int CDC::GetClipBox(RECT *r) const
{
    std::vector<RECT> rects = clipRects(*this);
    if (rects.empty()) {
        *r = RECT {0, 0, 0, 0};
        return NULLREGION;
    }
    RECT box = rects[0];
    for (const RECT &c : rects) {
        box.left = std::min(box.left, c.left);
        box.top = std::min(box.top, c.top);
        box.right = std::max(box.right, c.right);
        box.bottom = std::max(box.bottom, c.bottom);
    }
    *r = RECT {box.left - ox_, box.top - oy_, box.right - ox_, box.bottom - oy_};
    DPtoLP(r);
    return SIMPLEREGION;
}

// ---------------------------------------------------------------- objects and colours
CFont *CDC::SelectObject(CFont *f)
{
    CFont *old = CFont::FromHandle(font_);
    font_ = f ? f->m_hObject : nullptr;
    return old;
}

// ---------------------------------------------------------------- lines and fills
void CDC::FillSolidRect(const RECT &r, COLORREF c)
{
    HWND top;
    if (!drawable(m_hWnd, top))
        return;
    RECT d = devRect(r);
    applyClip(top, *this);
    XSetForeground(dpy, top->gc, pixelOf(resolve(c)));
    XSetFunction(dpy, top->gc, gcFunction(rop2_));
    XFillRectangle(dpy, top->pm, top->gc, d.left + ox_, d.top + oy_, d.right - d.left, d.bottom - d.top);
    XSetFunction(dpy, top->gc, GXcopy);
    drawn_ = true;
}
void CDC::DrawLine(int x0, int y0, int x1, int y1, COLORREF c)
{
    HWND top;
    if (!drawable(m_hWnd, top))
        return;
    POINT a = dev(x0, y0), b = dev(x1, y1);
    applyClip(top, *this);
    XSetForeground(dpy, top->gc, pixelOf(resolve(c)));
    XSetFunction(dpy, top->gc, gcFunction(rop2_));
    XDrawLine(dpy, top->pm, top->gc, a.x + ox_, a.y + oy_, b.x + ox_, b.y + oy_);
    XSetFunction(dpy, top->gc, GXcopy);
    drawn_ = true;
}
namespace {
// every other pixel of the line from a to b along its longer axis (the
// same dots however the server draws dashes); b itself when `last`
std::vector<XPoint> dots(POINT a, POINT b, int ox, int oy, bool last)
{
    int n = (int)std::max(std::labs(b.x - a.x), std::labs(b.y - a.y));
    std::vector<XPoint> out;
    for (int i = 0; i < n + (last ? 1 : 0); i += 2) {
        long x = n ? a.x + std::lround((double)(b.x - a.x) * i / n) : a.x;
        long y = n ? a.y + std::lround((double)(b.y - a.y) * i / n) : a.y;
        out.push_back(XPoint {(short)(x + ox), (short)(y + oy)});
    }
    return out;
}
}  // namespace
void CDC::DrawDottedLine(int x0, int y0, int x1, int y1, COLORREF c)
{
    HWND top;
    if (!drawable(m_hWnd, top))
        return;
    std::vector<XPoint> pts = dots(dev(x0, y0), dev(x1, y1), ox_, oy_, true);
    applyClip(top, *this);
    XSetForeground(dpy, top->gc, pixelOf(resolve(c)));
    XSetFunction(dpy, top->gc, gcFunction(rop2_));
    XDrawPoints(dpy, top->pm, top->gc, pts.data(), (int)pts.size(), CoordModeOrigin);
    XSetFunction(dpy, top->gc, GXcopy);
    drawn_ = true;
}
// The keyboard focus mark: every other pixel of the rectangle's edge, in
// a checkerboard of the device so that corners and neighbouring sides
// agree, each inverted against white, so that it shows on the window's
// ground and on a highlight alike. Drawn twice, it is gone again.
void CDC::DrawFocusRect(const RECT *r)
{
    HWND top;
    if (!r || r->right <= r->left || r->bottom <= r->top || !drawable(m_hWnd, top))
        return;
    RECT d = devRect(*r);
    if (d.left > d.right)
        std::swap(d.left, d.right);
    if (d.top > d.bottom)
        std::swap(d.top, d.bottom);
    std::vector<XPoint> pts;
    auto dot = [&](long x, long y) {
        if (((x + y) & 1) == 0)
            pts.push_back(XPoint {(short)(x + ox_), (short)(y + oy_)});
    };
    for (long x = d.left; x < d.right; x++) {
        dot(x, d.top);
        if (d.bottom - 1 > d.top)
            dot(x, d.bottom - 1);
    }
    for (long y = d.top + 1; y < d.bottom - 1; y++) {
        dot(d.left, y);
        if (d.right - 1 > d.left)
            dot(d.right - 1, y);
    }
    applyClip(top, *this);
    XSetForeground(dpy, top->gc, pixelOf(RGB(255, 255, 255)));
    XSetFunction(dpy, top->gc, GXxor);
    XDrawPoints(dpy, top->pm, top->gc, pts.data(), (int)pts.size(), CoordModeOrigin);
    XSetFunction(dpy, top->gc, GXcopy);
    drawn_ = true;
}
BOOL CDC::LineTo(int x, int y)
{
    POINT from = pos_;
    pos_ = POINT {x, y};
    HWND top;
    // no pen selected draws with the default one, black and thin
    int style = pen_ ? pen_->style_ : PS_SOLID;
    if (style == PS_NULL || !drawable(m_hWnd, top))
        return TRUE;
    COLORREF colour = resolve(pen_ ? pen_->colour_ : RGB(0, 0, 0));
    POINT a = dev((int)from.x, (int)from.y), b = dev(x, y);
    applyClip(top, *this);
    XSetForeground(dpy, top->gc, pixelOf(colour));
    XSetFunction(dpy, top->gc, gcFunction(rop2_));
    if (style == PS_DOT) {
        std::vector<XPoint> pts = dots(a, b, ox_, oy_, false);
        XDrawPoints(dpy, top->pm, top->gc, pts.data(), (int)pts.size(), CoordModeOrigin);
    } else {
        long width = pen_ ? toDevice(pen_->width_, mapMode_) : 1;
        XSetLineAttributes(dpy, top->gc, width > 1 ? (unsigned)width : 0, LineSolid, CapNotLast, JoinMiter);
        XDrawLine(dpy, top->pm, top->gc, a.x + ox_, a.y + oy_, b.x + ox_, b.y + oy_);
        XSetLineAttributes(dpy, top->gc, 0, LineSolid, CapButt, JoinMiter);
    }
    XSetFunction(dpy, top->gc, GXcopy);
    drawn_ = true;
    return TRUE;
}

BOOL CDC::PolyPolyline(const POINT *points, const DWORD *counts, int n)
{
    HWND top;
    int style = pen_ ? pen_->style_ : PS_SOLID;
    if (n <= 0)
        return TRUE;
    const POINT *p = points;
    if (style == PS_NULL || !drawable(m_hWnd, top) || style == PS_DOT) {
        // dotted lines one by one: each starts its dots at its first point
        for (int i = 0; i < n; p += counts[i], i++)
            for (DWORD k = 0; k < counts[i]; k++) {
                if (k == 0)
                    MoveTo((int)p[k].x, (int)p[k].y);
                else
                    LineTo((int)p[k].x, (int)p[k].y);
            }
        return TRUE;
    }
    // one request for all the segments
    std::vector<XSegment> segments;
    for (int i = 0; i < n; p += counts[i], i++)
        for (DWORD k = 1; k < counts[i]; k++) {
            POINT a = dev((int)p[k - 1].x, (int)p[k - 1].y), b = dev((int)p[k].x, (int)p[k].y);
            segments.push_back(XSegment {(short)(a.x + ox_), (short)(a.y + oy_), (short)(b.x + ox_), (short)(b.y + oy_)});
        }
    if (n > 0 && counts[n - 1] > 0)
        pos_ = p[-1];
    long width = pen_ ? toDevice(pen_->width_, mapMode_) : 1;
    applyClip(top, *this);
    XSetForeground(dpy, top->gc, pixelOf(resolve(pen_ ? pen_->colour_ : RGB(0, 0, 0))));
    XSetFunction(dpy, top->gc, gcFunction(rop2_));
    XSetLineAttributes(dpy, top->gc, width > 1 ? (unsigned)width : 0, LineSolid, CapNotLast, JoinMiter);
    XDrawSegments(dpy, top->pm, top->gc, segments.data(), (int)segments.size());
    XSetLineAttributes(dpy, top->gc, 0, LineSolid, CapButt, JoinMiter);
    XSetFunction(dpy, top->gc, GXcopy);
    drawn_ = true;
    return TRUE;
}

void CDC::fillDevice(const RECT &d, CBrush *brush, DWORD rop)
{
    HWND top;
    int w = d.right - d.left, h = d.bottom - d.top;
    if (w <= 0 || h <= 0 || !drawable(m_hWnd, top))
        return;
    if (rop == BLACKNESS || rop == WHITENESS || rop == DSTINVERT) {
        applyClip(top, *this);
        XSetForeground(dpy, top->gc, rop == WHITENESS ? 0xFFFFFF : 0);
        XSetFunction(dpy, top->gc, rop == DSTINVERT ? GXinvert : GXcopy);
        XFillRectangle(dpy, top->pm, top->gc, d.left + ox_, d.top + oy_, w, h);
        XSetFunction(dpy, top->gc, GXcopy);
        drawn_ = true;
        return;
    }
    if ((rop != PATCOPY && rop != PATINVERT) || !brush || brush->kind_ == CBrush::kNone ||
        brush->kind_ == CBrush::kNull)
        return;
    int function = rop == PATINVERT ? GXxor : GXcopy;
    if (brush->kind_ == CBrush::kSolid) {
        applyClip(top, *this);
        XSetForeground(dpy, top->gc, pixelOf(resolve(brush->colour_)));
        XSetFunction(dpy, top->gc, function);
        XFillRectangle(dpy, top->pm, top->gc, d.left + ox_, d.top + oy_, w, h);
        XSetFunction(dpy, top->gc, GXcopy);
        drawn_ = true;
        return;
    }
    // a pattern repeats from the brush origin; a monochrome one's 0 pixels
    // are the text colour, its 1 pixels the background colour
    const BitmapRec &p = brush->pattern_;
    if (p.width <= 0 || p.height <= 0)
        return;
    uint32_t ink = rgbOf(resolve(text_)), paper = rgbOf(resolve(bk_));
    if (p.mono && p.width <= 64 && p.height <= 64) {
        // the server repeats the pattern's mask from the origin: the same pixels
        if (Pixmap mask = inkMask(top, p)) {
            applyClip(top, *this);
            stippleFill(top, mask, ink, paper, function, FillOpaqueStippled, (int)(brushOrg_.x + ox_),
                        (int)(brushOrg_.y + oy_), (int)(d.left + ox_), (int)(d.top + oy_), (unsigned)w, (unsigned)h);
            drawn_ = true;
            return;
        }
    }
    std::vector<uint32_t> px((size_t)w * h);
    for (int j = 0; j < h; j++) {
        long py = ((d.top + j - brushOrg_.y) % p.height + p.height) % p.height;
        for (int i = 0; i < w; i++) {
            long pxl = ((d.left + i - brushOrg_.x) % p.width + p.width) % p.width;
            uint32_t v = p.px[(size_t)py * p.width + pxl];
            px[(size_t)j * w + i] = p.mono ? (v ? paper : ink) : v;
        }
    }
    putPixels(top, *this, (int)d.left, (int)d.top, w, h, px, function);
    drawn_ = true;
}
void CDC::FillRect(const RECT &r, CBrush *brush) { fillDevice(devRect(r), brush, PATCOPY); }
BOOL CDC::PatBlt(int x, int y, int w, int h, DWORD rop)
{
    fillDevice(devRect(RECT {x, y, x + w, y + h}), brush_, rop);
    return TRUE;
}

BOOL CDC::BitBlt(int x, int y, int w, int h, CBitmapDC *src, int sx, int sy, DWORD rop)
{
    if (rop == PATCOPY || rop == PATINVERT || rop == BLACKNESS || rop == WHITENESS || rop == DSTINVERT)
        return PatBlt(x, y, w, h, rop);
    int function;
    switch (rop) {
    case SRCCOPY:
    case NOTSRCCOPY: function = GXcopy; break;
    case SRCAND: function = GXand; break;
    case SRCPAINT: function = GXor; break;
    case SRCINVERT: function = GXxor; break;
    default: return FALSE;
    }
    if (!src)
        return FALSE;
    POINT a = dev(x, y), b = dev(x + w, y + h), s {sx, sy};
    src->LPtoDP(&s);
    // negative extents mirror the picture
    bool flipX = b.x < a.x, flipY = b.y < a.y;
    long dw = std::labs(b.x - a.x), dh = std::labs(b.y - a.y);
    HBITMAP from = src->bitmap();
    // a copy takes no more than the source holds
    dw = std::min(dw, std::max(0L, (long)from->width - s.x));
    dh = std::min(dh, std::max(0L, (long)from->height - s.y));
    HWND top;
    if (dw <= 0 || dh <= 0 || s.x < 0 || s.y < 0 || !drawable(m_hWnd, top))
        return TRUE;
    uint32_t ink = rgbOf(resolve(text_)), paper = rgbOf(resolve(bk_));
    // A small monochrome picture whose background changes nothing (black
    // under OR, white under AND) or is painted too (a copy): its ink as a
    // mask the server keeps, filled in the text colour. The same pixels as
    // the copy below, without sending them every time.
    bool identity = (rop == SRCPAINT && paper == 0) || (rop == SRCAND && paper == 0xFFFFFF) || rop == SRCCOPY;
    if (from->mono && identity && !flipX && !flipY && from->width <= 64 && from->height <= 64) {
        if (Pixmap mask = inkMask(top, *from)) {
            int x0 = (int)std::min(a.x, b.x), y0 = (int)std::min(a.y, b.y);
            applyClip(top, *this);
            stippleFill(top, mask, ink, paper, rop == SRCPAINT ? GXor : rop == SRCAND ? GXand : GXcopy,
                        rop == SRCCOPY ? FillOpaqueStippled : FillStippled, x0 + ox_ - (int)s.x, y0 + oy_ - (int)s.y,
                        x0 + ox_, y0 + oy_, (unsigned)dw, (unsigned)dh);
            drawn_ = true;
            return TRUE;
        }
    }
    std::vector<uint32_t> px((size_t)dw * dh);
    for (long j = 0; j < dh; j++)
        for (long i = 0; i < dw; i++) {
            uint32_t v = from->px[(size_t)(s.y + (flipY ? dh - 1 - j : j)) * from->width + s.x + (flipX ? dw - 1 - i : i)];
            if (from->mono)
                v = v ? paper : ink;
            px[(size_t)j * dw + i] = rop == NOTSRCCOPY ? ~v & 0xFFFFFF : v;
        }
    putPixels(top, *this, (int)std::min(a.x, b.x), (int)std::min(a.y, b.y), (int)dw, (int)dh, px, function);
    drawn_ = true;
    return TRUE;
}

void CDC::FrameRect3d(const RECT &r, COLORREF tl, COLORREF br)
{
    DrawLine(r.left, r.top, r.right - 1, r.top, tl);
    DrawLine(r.left, r.top, r.left, r.bottom - 1, tl);
    DrawLine(r.left, r.bottom - 1, r.right - 1, r.bottom - 1, br);
    DrawLine(r.right - 1, r.top, r.right - 1, r.bottom - 1, br);
}

// ---------------------------------------------------------------- text
namespace {
// text with its top-left corner at client pixel (x, y)
void textAt(CDC &dc, int x, int y, const char *text, COLORREF c)
{
    HWND top;
    if (!drawable(dc.m_hWnd, top) || !text)
        return;
    XftFont *f = xftFor(dc.font_);
    if (!f)
        return;
    applyClip(top, dc);
    // (every run on the asked font's baseline)
    int at = x + dc.ox_, base = y + dc.oy_ + f->ascent;
    XftColor *colour = xftColor(dc.resolve(c));
    // (the pieces outside the clip are passed over: a long line scrolled
    // far sideways starts far left of the window)
    forEachGlyphRun(f, text, strlen(text), [&](XftFont *font, const FcChar32 *cp, int n) {
        XGlyphInfo gi;
        XftTextExtents32(dpy, font, cp, n, &gi);
        int right = at + std::max((int)gi.xOff, (int)gi.width - gi.x);
        if (right >= dc.clip_.left && at - gi.x <= dc.clip_.right)
            XftDrawString32(top->xd, colour, font, at, base, cp, n);
        at += gi.xOff;
    });
    dc.drawn_ = true;
}
}  // namespace
void CDC::TextOut(int x, int y, const char *text, COLORREF c)
{
    POINT p = dev(x, y);
    textAt(*this, (int)p.x, (int)p.y, text, c);
}
void CDC::DrawText(const char *text, const RECT &lr, UINT align, COLORREF c)
{
    if (!text)
        return;
    RECT r = devRect(lr);
    // "&x" marks x as the mnemonic, shown underlined; "&&" is one "&"
    std::string t;
    size_t mnemonic = std::string::npos;
    for (const char *p = text; *p; p++) {
        if (*p == '&' && !(align & DT_NOPREFIX)) {
            if (p[1] != '&') {
                if (p[1] && mnemonic == std::string::npos)
                    mnemonic = t.size();
                continue;
            }
            p++;
        }
        t += *p;
    }
    align &= 3;
    int w = textWidth(font_, t), h = fontHeight(font_);
    int x = align == 1 ? r.left + (r.right - r.left - w) / 2 : align == 2 ? r.right - w : r.left;
    int y = r.top + (r.bottom - r.top - h) / 2;
    RECT saved = clip_;
    RECT rr {r.left + ox_, r.top + oy_, r.right + ox_, r.bottom + oy_};
    clip_ = RECT {std::max(saved.left, rr.left), std::max(saved.top, rr.top), std::min(saved.right, rr.right),
                  std::min(saved.bottom, rr.bottom)};
    textAt(*this, x, y, t.c_str(), c);
    XftFont *f = xftFor(font_);
    HWND top;
    if (mnemonic != std::string::npos && f && drawable(m_hWnd, top)) {
        size_t len = 1;  // the whole UTF-8 character
        while (mnemonic + len < t.size() && ((unsigned char)t[mnemonic + len] & 0xC0) == 0x80)
            len++;
        int x0 = x + textWidth(font_, t.substr(0, mnemonic));
        int x1 = x + textWidth(font_, t.substr(0, mnemonic + len));
        int uy = y + f->ascent + 1;
        if (x1 > x0) {
            applyClip(top, *this);
            XSetForeground(dpy, top->gc, pixelOf(resolve(c)));
            XDrawLine(dpy, top->pm, top->gc, x0 + ox_, uy + oy_, x1 - 1 + ox_, uy + oy_);
        }
    }
    clip_ = saved;
}
CSize CDC::GetTextExtent(const char *text) const
{
    SIZE s {textWidth(font_, text ? text : ""), fontHeight(font_)};
    DPtoLP(&s);
    return CSize(s.cx, s.cy);
}
BOOL CDC::GetTextMetrics(TEXTMETRIC *tm) const
{
    XftFont *f = xftFor(font_);
    int h = fontHeight(font_);
    auto logical = [this](long v) { return toLogical(v, mapMode_); };
    tm->tmHeight = logical(h);
    tm->tmAscent = logical(f ? f->ascent : h * 4 / 5);
    tm->tmDescent = tm->tmHeight - tm->tmAscent;
    tm->tmInternalLeading = 0;
    tm->tmExternalLeading = 0;
    tm->tmAveCharWidth = logical(textWidth(font_, "x"));
    tm->tmMaxCharWidth = f ? logical(f->max_advance_width) : tm->tmAveCharWidth * 2;
    return TRUE;
}

BOOL CDC::StretchPixels(const RECT &lr, int sw, int sh, const uint32_t *rgb)
{
    HWND top;
    if (!drawable(m_hWnd, top) || sw <= 0 || sh <= 0)
        return FALSE;
    RECT dst = devRect(lr);
    int dw = dst.right - dst.left, dh = dst.bottom - dst.top;
    if (dw <= 0 || dh <= 0)
        return TRUE;
    std::vector<uint32_t> buf((size_t)dw * dh);
    for (int y = 0; y < dh; y++)
        for (int x = 0; x < dw; x++)
            buf[(size_t)y * dw + x] = rgb[(size_t)(y * (long long)sh / dh) * sw + (x * (long long)sw / dw)];
    putPixels(top, *this, (int)dst.left, (int)dst.top, dw, dh, buf, GXcopy);
    drawn_ = true;
    return TRUE;
}
