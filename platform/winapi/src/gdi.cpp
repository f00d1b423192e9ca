// Bitmaps, brushes, pens, regions and the memory DC: all of it plain
// pixels in memory, so that it works the same with and without a display;
// only the final copy to a window goes through the window's DC.
#include "winapi/gdi.h"
#include "internal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {
// Pixels are 0x00RRGGBB with the top byte clear. In a monochrome bitmap kWhite stands for a set
// bit and 0 for a clear one, so comparisons with kWhite must be exact.
const uint32_t kWhite = 0xFFFFFF;
// COLORREF keeps red in its lowest byte and a pixel keeps it in bits 16 to 23, so red and blue
// change places: RGB(255, 0, 0) is 0x0000FF and becomes 0xFF0000. colorOf is the way back.
inline uint32_t rgbOf(COLORREF c) { return (uint32_t)GetRValue(c) << 16 | (uint32_t)GetGValue(c) << 8 | GetBValue(c); }
inline COLORREF colorOf(uint32_t p) { return RGB(p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF); }

// the result of a raster operation on destination d, source s, pattern p
uint32_t rop3(DWORD rop, uint32_t d, uint32_t s, uint32_t p)
{
    switch (rop) {
    case SRCCOPY: return s;
    case SRCPAINT: return d | s;
    case SRCAND: return d & s;
    case SRCINVERT: return d ^ s;
    // ~ also sets the unused top byte; the mask clears it again, or an inverted black would no
    // longer equal kWhite.
    case NOTSRCCOPY: return ~s & kWhite;
    case PATCOPY: return p;
    case BLACKNESS: return 0;
    case WHITENESS: return kWhite;
    // An operation not listed here leaves the destination as it was.
    default: return d;
    }
}
// StretchBlt asks this to hand operations without a source over to PatBlt, where a null source
// does no harm. An unknown code counts as using one.
bool usesSource(DWORD rop) { return rop != PATCOPY && rop != BLACKNESS && rop != WHITENESS; }
}  // namespace

// ---------------------------------------------------------------- objects
BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void *bits)
{
    // A bitmap already held is refused, not replaced, so its pixels can't leak. The product is
    // taken in 64 bits before it meets the cap of 2^26 pixels: 8192 x 8192 just passes.
    if (m_hObject || width <= 0 || height <= 0 || (long long)width * height > (1LL << 26))
        return FALSE;
    auto *b = new BitmapRec;
    b->width = width;
    b->height = height;
    b->mono = planes == 1 && bitsPerPixel == 1;
    b->px.assign((size_t)width * height, 0);
    if (bits && b->mono) {
        const auto *row = (const uint8_t *)bits;
        // Monochrome rows are padded to 16 bits: a width of 17 gives (17 + 15) / 16 * 2 = 4 bytes.
        // Within a byte the leftmost pixel is the highest bit.
        size_t stride = (size_t)(width + 15) / 16 * 2;
        for (int y = 0; y < height; y++, row += stride)
            for (int x = 0; x < width; x++)
                b->px[(size_t)y * width + x] = (row[x / 8] >> (7 - x % 8) & 1) ? kWhite : 0;
    } else if (bits) {
        // Here the input must hold width * height words of 32 bits, top row first and without
        // padding; the mask drops whatever is in their top byte.
        const auto *p = (const uint32_t *)bits;
        for (size_t i = 0; i < b->px.size(); i++)
            b->px[i] = p[i] & kWhite;
    }
    m_hObject = b;
    return TRUE;
}
BOOL CBitmap::CreateCompatibleBitmap(CBitmapDC *dc, int width, int height)
{
    bool mono = dc && dc->bitmap()->mono;
    return CreateBitmap(width, height, 1, mono ? 1 : 32, nullptr);
}
BOOL CBitmap::CreateCompatibleBitmap(CDC *, int width, int height) { return CreateBitmap(width, height, 1, 32, nullptr); }
BOOL CBitmap::Attach(HBITMAP h)
{
    // On success this object takes the handle over, and its DeleteObject will delete it. A second
    // handle is refused while one is held.
    if (m_hObject || !h)
        return FALSE;
    m_hObject = h;
    return TRUE;
}
HBITMAP CBitmap::Detach()
{
    // Ownership passes to the caller, who must free the handle or attach it elsewhere; this object
    // is empty afterwards and can create anew.
    HBITMAP h = m_hObject;
    m_hObject = nullptr;
    return h;
}
BOOL CBitmap::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    delete m_hObject;
    m_hObject = nullptr;
    return TRUE;
}
BOOL CBitmap::GetSize(SIZE *out) const
{
    if (!m_hObject)
        return FALSE;
    *out = SIZE {m_hObject->width, m_hObject->height};
    return TRUE;
}

BOOL CBrush::CreateSolidBrush(COLORREF c)
{
    kind_ = kSolid;
    colour_ = c;
    return TRUE;
}
BOOL CBrush::CreatePatternBrush(CBitmap *pattern)
{
    if (!pattern || !pattern->m_hObject)
        return FALSE;
    kind_ = kPattern;
    // The pixels are copied, so the bitmap may be changed or deleted afterwards without touching
    // the brush.
    pattern_ = *pattern->m_hObject;
    winapi::detail::prepareInkMask(pattern_);
    return TRUE;
}
BOOL CBrush::CreateHalftoneBrush()
{
    // rows 0x55 and 0xAA in turn: every other pixel set, shifted a row down
    kind_ = kPattern;
    // Marked monochrome, so the two colours aren't fixed here: brushPixel turns white into the
    // DC's background colour and black into its text colour at the moment of painting.
    pattern_ = BitmapRec {8, 8, true, std::vector<uint32_t>(64), 0, {}};
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            pattern_.px[(size_t)y * 8 + x] = (x + y) % 2 ? kWhite : 0;
    return TRUE;
}
BOOL CBrush::CreateStockObject(int which)
{
    switch (which) {
    case BLACK_BRUSH: return CreateSolidBrush(RGB(0, 0, 0));
    case WHITE_BRUSH: return CreateSolidBrush(RGB(255, 255, 255));
    case LTGRAY_BRUSH: return CreateSolidBrush(RGB(192, 192, 192));
    // kNull is a valid brush that paints nothing, which is why this returns TRUE while an unknown
    // index returns FALSE.
    case NULL_BRUSH: kind_ = kNull; return TRUE;
    default: return FALSE;
    }
}
BOOL CBrush::DeleteObject()
{
    kind_ = kNone;
    pattern_ = BitmapRec();
    return TRUE;
}

BOOL CPen::CreatePen(int style, int width, COLORREF c)
{
    style_ = style;
    // A width of 0 or less becomes 1.
    width_ = std::max(1, width);
    colour_ = c;
    return TRUE;
}
BOOL CPen::CreateStockObject(int which) { return which == BLACK_PEN ? CreatePen(PS_SOLID, 1, RGB(0, 0, 0)) : FALSE; }

BOOL CPalette::CreatePalette(const LOGPALETTE *lp)
{
    // A palette with entries must be emptied by DeleteObject before it can be created again.
    if (!lp || !entries_.empty())
        return FALSE;
    entries_.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
    return TRUE;
}
BOOL CPalette::DeleteObject()
{
    entries_.clear();
    return TRUE;
}
UINT CPalette::GetPaletteEntries(UINT start, UINT n, PALETTEENTRY *out) const
{
    UINT k = 0;
    // Copying stops at the end of the palette, so the result may be less than n, and is 0 when
    // start lies past the end.
    for (; k < n && start + k < entries_.size(); k++)
        out[k] = entries_[start + k];
    return k;
}
COLORREF CPalette::Colour(UINT i) const
{
    if (entries_.empty())
        return RGB(0, 0, 0);
    // An index past the end falls back to entry 0; the empty palette was dealt with above, so
    // entry 0 exists.
    const PALETTEENTRY &e = entries_[i < entries_.size() ? i : 0];
    return RGB(e.peRed, e.peGreen, e.peBlue);
}

// ---------------------------------------------------------------- a DC's state
COLORREF CDCState::resolve(COLORREF c) const
{
    // A top byte of 1 marks a palette index in the low 16 bits: 0x01000005 asks for entry 5, or
    // gives black when no palette is selected. With any other top byte the low 24 bits are taken
    // as the colour itself.
    if ((c >> 24) == 1)
        return palette_ ? palette_->Colour(c & 0xFFFF) : RGB(0, 0, 0);
    return c & 0xFFFFFF;
}
// As with the other setters of this state, the former value comes back so that the caller can
// restore it. The DC keeps a bare pointer, so the pen must outlive its selection.
CPen *CDCState::SelectObject(CPen *p) { return std::exchange(pen_, p); }
CBrush *CDCState::SelectObject(CBrush *b) { return std::exchange(brush_, b); }
CBrush *CDCState::SelectStockBrush(int which)
{
    // One brush per stock index, shared by all DCs and living as long as the program. Each call
    // sets it up again, so a stock brush on which DeleteObject was called works the next time it
    // is selected. An index that can't be made leaves the current brush in place and returns it.
    static CBrush stock[NULL_BRUSH + 1];
    if (which < 0 || which > NULL_BRUSH || !stock[which].CreateStockObject(which))
        return brush_;
    return SelectObject(&stock[which]);
}
CPalette *CDCState::SelectPalette(CPalette *palette, BOOL) { return std::exchange(palette_, palette); }
COLORREF CDCState::SetTextColor(COLORREF c) { return std::exchange(text_, c); }
COLORREF CDCState::SetBkColor(COLORREF c) { return std::exchange(bk_, c); }
int CDCState::SetBkMode(int mode) { return std::exchange(bkMode_, mode); }
CPoint CDCState::SetBrushOrg(int x, int y)
{
    CPoint old(brushOrg_.x, brushOrg_.y);
    brushOrg_ = POINT {x, y};
    return old;
}
CPoint CDCState::MoveTo(int x, int y)
{
    CPoint old(pos_.x, pos_.y);
    pos_ = POINT {x, y};
    return old;
}
int CDCState::SetROP2(int mode) { return std::exchange(rop2_, mode); }

BOOL CRgn::CreateRectRgn(int left, int top, int right, int bottom)
{
    // The corners may come in any order: left 10 and right 0 are stored as 0 and 10, so that left
    // <= right and top <= bottom hold for FillRgn and PtInRegion.
    rect_ = RECT {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    return TRUE;
}
BOOL CRgn::PtInRegion(int x, int y) const { return CRect(rect_).PtInRect(CPoint(x, y)); }

// ---------------------------------------------------------------- the memory DC
BOOL CBitmapDC::CreateCompatibleDC(CDC *)
{
    m_hDC = TRUE;
    return TRUE;
}
// The cast picks the CDC overload; a bare nullptr would fit both.
BOOL CBitmapDC::CreateCompatibleDC(CBitmapDC *) { return CreateCompatibleDC((CDC *)nullptr); }
BOOL CBitmapDC::DeleteDC()
{
    // The selected objects are let go, not deleted; they belong to whoever created them.
    bitmap_ = nullptr;
    brush_ = nullptr;
    pen_ = nullptr;
    saved_.clear();
    m_hDC = FALSE;
    return TRUE;
}
CBitmap *CBitmapDC::SelectObject(CBitmap *b)
{
    CBitmap *old = bitmap_;
    // A CBitmap that holds no pixels counts as no bitmap at all.
    bitmap_ = b && b->m_hObject ? b : nullptr;
    return old;
}
CBrush *CBitmapDC::SelectObject(CBrush *b)
{
    CBrush *old = brush_;
    brush_ = b;
    return old;
}
CPen *CBitmapDC::SelectObject(CPen *p)
{
    CPen *old = pen_;
    pen_ = p;
    return old;
}
CBrush *CBitmapDC::SelectStockBrush(int which)
{
    stockBrush_.CreateStockObject(which);
    return SelectObject(&stockBrush_);
}
CPen *CBitmapDC::SelectStockPen(int which)
{
    stockPen_.CreateStockObject(which);
    return SelectObject(&stockPen_);
}
void CBitmapDC::LPtoDP(POINT *p, int n) const
{
    // the window DC's rule for the same mode: a DC of the screen and its memory DC agree
    CDC like;
    like.SetMapMode(mapMode_);
    like.LPtoDP(p, n);
}
COLORREF CBitmapDC::SetTextColor(COLORREF c) { return std::exchange(text_, c); }
COLORREF CBitmapDC::SetBkColor(COLORREF c) { return std::exchange(bk_, c); }
int CBitmapDC::SetBkMode(int mode) { return std::exchange(bkMode_, mode); }
int CBitmapDC::SetStretchBltMode(int mode) { return std::exchange(stretch_, mode); }
int CBitmapDC::SaveDC()
{
    // The returned level is the depth of the stack, so the first save is level 1. The objects are
    // saved as pointers and must still exist when the level is restored.
    saved_.push_back(State {bitmap_, brush_, pen_, text_, bk_, bkMode_, stretch_});
    return (int)saved_.size();
}
BOOL CBitmapDC::RestoreDC(int level)
{
    // A negative level counts back from the newest: with three saved states, -1 becomes 3 + 1 - 1
    // = 3 and -3 becomes 1.
    if (level < 0)
        level = (int)saved_.size() + 1 + level;
    if (level < 1 || level > (int)saved_.size())
        return FALSE;
    const State &s = saved_[(size_t)level - 1];
    bitmap_ = s.bitmap;
    brush_ = s.brush;
    pen_ = s.pen;
    text_ = s.text;
    bk_ = s.bk;
    bkMode_ = s.bkMode;
    stretch_ = s.stretch;
    // The restored level and those above it go: restoring level 1 of 3 empties the stack. This has
    // to come last, as s refers to an element that is removed here.
    saved_.resize((size_t)level - 1);
    return TRUE;
}

COLORREF CBitmapDC::GetPixel(int x, int y) const
{
    HBITMAP b = bitmap();
    if (x < 0 || y < 0 || x >= b->width || y >= b->height)
        return (COLORREF)-1;
    return colorOf(b->px[(size_t)y * b->width + x]);
}
void CBitmapDC::plot(int x, int y, uint32_t c)
{
    HBITMAP b = bitmap();
    // Points outside the bitmap are dropped here, so line, Polygon and FillSolidRect can pass
    // coordinates without clipping them first.
    if (x < 0 || y < 0 || x >= b->width || y >= b->height)
        return;
    // a monochrome bitmap holds white or black
    b->px[(size_t)y * b->width + x] = b->mono ? (c == kWhite ? kWhite : 0) : c;
}
COLORREF CBitmapDC::SetPixel(int x, int y, COLORREF c)
{
    plot(x, y, rgbOf(c));
    // Returns the colour that was really stored: on a monochrome bitmap red comes back as black,
    // and outside the bitmap the result is (COLORREF)-1.
    return GetPixel(x, y);
}
uint32_t CBitmapDC::convert(uint32_t pixel, bool fromMono, const CBitmapDC *src) const
{
    // The colour rule between the two kinds of bitmap, called on the destination DC. Monochrome to
    // colour: white becomes this DC's background colour, black its text colour. Colour to
    // monochrome: a pixel equal to the source DC's background colour becomes white and all others
    // black, which is how a mask is made from a picture with a key colour. Between bitmaps of the
    // same kind the pixel passes unchanged.
    bool toMono = bitmap()->mono;
    if (fromMono && !toMono)
        return pixel ? rgbOf(bk_) : rgbOf(text_);
    if (!fromMono && toMono)
        return pixel == rgbOf(src ? src->bk_ : bk_) ? kWhite : 0;
    return pixel;
}
uint32_t CBitmapDC::brushPixel(const CBrush *b, int x, int y) const
{
    if (b->kind_ == CBrush::kSolid)
        return convert(rgbOf(b->colour_), false, this);
    const BitmapRec &p = b->pattern_;
    if (p.width <= 0 || p.height <= 0)
        return 0;
    // The remainder of a negative number is negative in C++, so the width is added and the
    // remainder taken again: x = -3 with width 8 gives -3, then 5, then 5. The tiles start at the
    // bitmap's corner, not at the filled shape, so neighbouring fills join without a seam.
    int px = ((x % p.width) + p.width) % p.width, py = ((y % p.height) + p.height) % p.height;
    return convert(p.px[(size_t)py * p.width + px], p.mono, this);
}
void CBitmapDC::FillSolidRect(const RECT &r, COLORREF c)
{
    uint32_t v = rgbOf(c);
    for (LONG y = r.top; y < r.bottom; y++)
        for (LONG x = r.left; x < r.right; x++)
            plot(x, y, v);
}
void CBitmapDC::FillRect(const RECT &r, CBrush *brush)
{
    if (!brush || brush->kind_ == CBrush::kNone || brush->kind_ == CBrush::kNull)
        return;
    HBITMAP b = bitmap();
    // The loops are clipped to the bitmap beforehand, which the direct write below relies on.
    // brushPixel has already converted the colour, so a monochrome bitmap still gets just white or
    // black.
    for (LONG y = std::max(0L, r.top); y < std::min((LONG)b->height, r.bottom); y++)
        for (LONG x = std::max(0L, r.left); x < std::min((LONG)b->width, r.right); x++)
            b->px[(size_t)y * b->width + x] = brushPixel(brush, x, y);
}
BOOL CBitmapDC::FillRgn(CRgn *rgn, CBrush *brush)
{
    if (!rgn || !brush)
        return FALSE;
    // A region is a single rectangle here, so filling its rectangle fills all of it.
    FillRect(rgn->rect_, brush);
    return TRUE;
}
void CBitmapDC::line(int x0, int y0, int x1, int y1, uint32_t c, bool last)
{
    // Bresenham's line: dy is kept negative and err holds the balance between the axes, so one
    // loop serves all slopes and directions. From (0,0) to (3,1), dx = 3, dy = -1 and err = 2; the
    // pixels are (0,0), (1,0), (2,1), and (3,1) if last is set.
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0), sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        if (x0 == x1 && y0 == y1) {
            if (last)
                plot(x0, y0, c);
            return;
        }
        plot(x0, y0, c);
        // Both tests below use the same e2, taken before err changes; when both hold, the step is
        // diagonal.
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}
BOOL CBitmapDC::LineTo(int x, int y)
{
    // The end pixel is left out, so a following LineTo that starts there doesn't draw it twice.
    // The position moves on even when there is no pen to draw with.
    if (pen_ && pen_->style_ != PS_NULL)
        line(posX_, posY_, x, y, convert(rgbOf(pen_->colour_), false, this), false);
    MoveTo(x, y);
    return TRUE;
}
BOOL CBitmapDC::Rectangle(int left, int top, int right, int bottom)
{
    bool outline = pen_ && pen_->style_ != PS_NULL;
    // With an outline the fill shrinks by one pixel on each side: for (0, 0, 10, 10) it covers 1
    // to 8, and the outline lies on 0 and 9. Without one the fill takes the whole rectangle.
    int in = outline ? 1 : 0;
    FillRect(RECT {left + in, top + in, right - in, bottom - in}, brush_);
    if (outline)
        Draw3dRect(RECT {left, top, right, bottom}, pen_->colour_, pen_->colour_);
    return TRUE;
}
BOOL CBitmapDC::Polygon(const POINT *pts, int n)
{
    if (!pts || n < 2)
        return FALSE;
    // the inside: pixels whose centres lie inside, counted by crossings,
    // with those the right edge passes through, where the outline meets it
    if (brush_ && (brush_->kind_ == CBrush::kSolid || brush_->kind_ == CBrush::kPattern)) {
        LONG top = pts[0].y, bottom = pts[0].y;
        for (int i = 1; i < n; i++) {
            top = std::min(top, pts[i].y);
            bottom = std::max(bottom, pts[i].y);
        }
        for (LONG y = top; y < bottom; y++) {
            // The scan line runs through the pixel centres, at half coordinates, while the corners
            // are whole numbers. It therefore never hits a corner exactly, and a horizontal edge
            // is never crossed, so the division below can't be by zero.
            double cy = y + 0.5;
            std::vector<double> xs;
            for (int i = 0; i < n; i++) {
                // The remainder joins the last point to the first, so the caller needn't repeat
                // it.
                const POINT &a = pts[i], &b = pts[(i + 1) % n];
                if ((a.y <= cy) != (b.y <= cy))
                    xs.push_back(a.x + (cy - a.y) * (double)(b.x - a.x) / (double)(b.y - a.y));
            }
            std::sort(xs.begin(), xs.end());
            // After sorting, the crossings pair up as entering and leaving, so areas that the
            // shape covers twice stay empty.
            for (size_t k = 0; k + 1 < xs.size(); k += 2)
                for (LONG x = (LONG)std::ceil(xs[k] - 0.5); x < xs[k + 1] + 0.5; x++)
                    plot(x, y, brushPixel(brush_, x, y));
        }
    }
    if (pen_ && pen_->style_ != PS_NULL)
        for (int i = 0; i < n; i++)
            line(pts[i].x, pts[i].y, pts[(i + 1) % n].x, pts[(i + 1) % n].y,
                 convert(rgbOf(pen_->colour_), false, this), true);
    return TRUE;
}
void CBitmapDC::Draw3dRect(const RECT &r, COLORREF tl, COLORREF br)
{
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    uint32_t a = convert(rgbOf(tl), false, this), b = convert(rgbOf(br), false, this);
    // right and bottom are exclusive, hence the - 1. The br lines come second and so take the top
    // right and bottom left corners.
    line(r.left, r.top, r.right - 1, r.top, a, true);
    line(r.left, r.top, r.left, r.bottom - 1, a, true);
    line(r.left, r.bottom - 1, r.right - 1, r.bottom - 1, b, true);
    line(r.right - 1, r.top, r.right - 1, r.bottom - 1, b, true);
}
BOOL CBitmapDC::DrawEdge(RECT *r, UINT edge, UINT flags)
{
    if (!r)
        return FALSE;
    RECT e = *r;
    // the outer line, then the inner one; each side only where asked
    for (int pass = 0; pass < 2; pass++) {
        UINT raised = pass ? BDR_RAISEDINNER : BDR_RAISEDOUTER, sunken = pass ? BDR_SUNKENINNER : BDR_SUNKENOUTER;
        // A line that wasn't asked for is neither drawn nor does it shrink the rectangle, so an
        // inner line alone lies on the outer border.
        if (!(edge & (raised | sunken)))
            continue;
        COLORREF tl, br;
        if (edge & raised) {
            tl = GetSysColor(pass ? (int)COLOR_BTNHIGHLIGHT : (int)COLOR_3DLIGHT);
            br = GetSysColor(pass ? COLOR_BTNSHADOW : COLOR_3DDKSHADOW);
        } else {
            tl = GetSysColor(pass ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW);
            br = GetSysColor(pass ? (int)COLOR_3DLIGHT : (int)COLOR_BTNHIGHLIGHT);
        }
        uint32_t a = convert(rgbOf(tl), false, this), b = convert(rgbOf(br), false, this);
        if (flags & BF_TOP)
            line(e.left, e.top, e.right - 1, e.top, a, true);
        if (flags & BF_LEFT)
            line(e.left, e.top, e.left, e.bottom - 1, a, true);
        if (flags & BF_BOTTOM)
            line(e.left, e.bottom - 1, e.right - 1, e.bottom - 1, b, true);
        if (flags & BF_RIGHT)
            line(e.right - 1, e.top, e.right - 1, e.bottom - 1, b, true);
        // Moves in only on the sides that were asked for, so the second line fits inside the
        // first. With all four sides and both lines, (0, 0, 13, 13) ends as (2, 2, 11, 11).
        e.left += (flags & BF_LEFT) ? 1 : 0;
        e.top += (flags & BF_TOP) ? 1 : 0;
        e.right -= (flags & BF_RIGHT) ? 1 : 0;
        e.bottom -= (flags & BF_BOTTOM) ? 1 : 0;
    }
    // The caller's rectangle changes only on request; DrawFrameControl uses this to get the area
    // inside the edge.
    if (flags & BF_ADJUST)
        *r = e;
    return TRUE;
}
BOOL CBitmapDC::DrawFrameControl(RECT *r, UINT type, UINT state)
{
    if (!r || type != DFC_BUTTON)
        return FALSE;
    RECT in = *r;
    // The low four bits are compared as a whole because DFCS_BUTTONCHECK is zero and can't be
    // tested as a flag.
    if ((state & 0xF) == DFCS_BUTTONCHECK && !(state & DFCS_BUTTONPUSH)) {
        DrawEdge(&in, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        FillSolidRect(in, GetSysColor(state & DFCS_INACTIVE ? COLOR_BTNFACE : COLOR_WINDOW));
        if (state & DFCS_CHECKED) {
            // a tick: down from the left third, up to the right
            uint32_t c = convert(rgbOf(GetSysColor(state & DFCS_INACTIVE ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT)), false, this);
            int w = in.right - in.left, h = in.bottom - in.top;
            // The tick is drawn twice, one pixel lower the second time, to make it two pixels
            // thick. In a 9 x 9 area the first pass goes from (1,3) to (3,5) and up to (7,1),
            // counted from its corner.
            for (int t = 0; t < 2; t++) {
                line(in.left + w / 5, in.top + h / 2 + t - 1, in.left + w * 2 / 5, in.top + h * 3 / 4 + t - 1, c, true);
                line(in.left + w * 2 / 5, in.top + h * 3 / 4 + t - 1, in.left + w * 4 / 5, in.top + h / 4 + t - 1, c, true);
            }
        }
        return TRUE;
    }
    FillSolidRect(in, GetSysColor(COLOR_BTNFACE));
    // The edge is drawn after the face, which would otherwise cover it.
    DrawEdge(&in, state & (DFCS_PUSHED | DFCS_CHECKED) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    return TRUE;
}
void CBitmapDC::DrawFocusRect(const RECT *r)
{
    if (!r || r->right <= r->left || r->bottom <= r->top)
        return;
    HBITMAP b = bitmap();
    // Inverting lets a second call with the same rectangle remove the frame. Which pixels are hit
    // depends on their position in the bitmap, so both calls hit the same ones.
    auto invert = [&](LONG x, LONG y) {
        if (x >= 0 && y >= 0 && x < b->width && y < b->height && (x + y) % 2 == 0)
            b->px[(size_t)y * b->width + x] ^= kWhite;
    };
    for (LONG x = r->left; x < r->right; x++) {
        invert(x, r->top);
        // A pixel inverted twice in one call would vanish. So a frame one pixel high skips its
        // bottom row, the columns below leave out the corners, and a frame one pixel wide skips
        // its right column.
        if (r->bottom - 1 > r->top)
            invert(x, r->bottom - 1);
    }
    for (LONG y = r->top + 1; y < r->bottom - 1; y++) {
        invert(r->left, y);
        if (r->right - 1 > r->left)
            invert(r->right - 1, y);
    }
}
BOOL CBitmapDC::PatBlt(int x, int y, int w, int h, DWORD rop)
{
    HBITMAP b = bitmap();
    for (int j = std::max(0, y); j < std::min(b->height, y + h); j++)
        for (int i = std::max(0, x); i < std::min(b->width, x + w); i++) {
            uint32_t &d = b->px[(size_t)j * b->width + i];
            // With no brush, or an empty one, the pattern is 0, so PATCOPY paints black.
            uint32_t p = brush_ && brush_->kind_ != CBrush::kNull && brush_->kind_ != CBrush::kNone ? brushPixel(brush_, i, j) : 0;
            d = rop3(rop, d, 0, p);
        }
    return TRUE;
}
BOOL CBitmapDC::BitBlt(int x, int y, int w, int h, CBitmapDC *src, int sx, int sy, DWORD rop)
{
    // With equal sizes the scaling in StretchBlt maps each pixel to itself.
    return StretchBlt(x, y, w, h, src, sx, sy, w, h, rop);
}
BOOL CBitmapDC::StretchBlt(int x, int y, int w, int h, CBitmapDC *src, int sx, int sy, int sw, int sh, DWORD rop)
{
    if (w <= 0 || h <= 0)
        return FALSE;
    // This must come before the check of src, so that BLACKNESS, WHITENESS and PATCOPY work
    // without a source.
    if (!usesSource(rop))
        return PatBlt(x, y, w, h, rop);
    if (!src || sw <= 0 || sh <= 0)
        return FALSE;
    HBITMAP d = bitmap(), s = src->bitmap();
    // read first: the source may be this very bitmap
    std::vector<uint32_t> in((size_t)w * h);
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) {
            // Takes one source pixel for each target pixel, without blending: from 4 to 8 pixels,
            // i = 5 reads 5 * 4 / 8 = 2. The product is taken in 64 bits so that large sizes don't
            // overflow.
            int u = sx + (int)((long long)i * sw / w), v = sy + (int)((long long)j * sh / h);
            // Outside the source the pixel reads as 0 and is still converted, so from a monochrome
            // source onto a colour bitmap it becomes the text colour.
            uint32_t p = u >= 0 && v >= 0 && u < s->width && v < s->height ? s->px[(size_t)v * s->width + u] : 0;
            in[(size_t)j * w + i] = convert(p, s->mono, src);
        }
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) {
            int X = x + i, Y = y + j;
            if (X < 0 || Y < 0 || X >= d->width || Y >= d->height)
                continue;
            uint32_t &px = d->px[(size_t)Y * d->width + X];
            uint32_t p = brush_ && (brush_->kind_ == CBrush::kSolid || brush_->kind_ == CBrush::kPattern) ? brushPixel(brush_, X, Y) : 0;
            px = rop3(rop, px, in[(size_t)j * w + i], p);
        }
    return TRUE;
}
int CBitmapDC::StretchDIBits(int x, int y, int w, int h, int sx, int sy, int sw, int sh, const uint32_t *rgb, int pw,
                             int ph, UINT, DWORD rop)
{
    if (!rgb || pw <= 0 || ph <= 0 || w <= 0 || h <= 0 || sw <= 0 || sh <= 0)
        return 0;
    CBitmap tmp;
    if (!tmp.CreateBitmap(pw, ph, 1, 32, rgb))
        return 0;
    // Wraps the picture in a bitmap and a DC of its own so that StretchBlt does the scaling,
    // clipping and conversion. The first row of rgb is the top one.
    CBitmapDC from;
    from.CreateCompatibleDC(this);
    from.SelectObject(&tmp);
    StretchBlt(x, y, w, h, &from, sx, sy, sw, sh, rop);
    return h;
}
BOOL CBitmapDC::CopyTo(CDC *dest, int x, int y, int w, int h, int sx, int sy) const
{
    if (!dest || w <= 0 || h <= 0)
        return FALSE;
    HBITMAP b = bitmap();
    // Starts black, so whatever part of the asked area lies outside the bitmap is sent as black
    // and the copy keeps its full size.
    std::vector<uint32_t> out((size_t)w * h, 0);
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) {
            int u = sx + i, v = sy + j;
            if (u >= 0 && v >= 0 && u < b->width && v < b->height)
                out[(size_t)j * w + i] = b->px[(size_t)v * b->width + u];
        }
    return dest->StretchPixels(RECT {x, y, x + w, y + h}, w, h, out.data());
}

// ---------------------------------------------------------------- device-independent pictures
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void *bits)
{
    CBitmap b;
    if (!b.CreateBitmap(width, height, planes, bitsPerPixel, bits))
        return nullptr;
    // Detach empties the local object, so the record outlives it; the caller must free it with
    // DeleteObject.
    return b.Detach();
}
BOOL DeleteObject(HBITMAP bitmap)
{
    if (!bitmap)
        return FALSE;
    delete bitmap;
    return TRUE;
}
int GetObject(HBITMAP bitmap, int size, BITMAP *out)
{
    if (!bitmap || !out || size < (int)sizeof(BITMAP))
        return 0;
    // Rows are reported as padded to 16 bits: 17 monochrome pixels take 4 bytes, 3 colour pixels
    // take 12.
    int bpp = bitmap->mono ? 1 : 32;
    *out = BITMAP {0, bitmap->width, bitmap->height, (LONG)((bitmap->width * bpp + 15) / 16 * 2), 1, (WORD)bpp,
                   nullptr};
    return sizeof(BITMAP);
}

namespace {
// nearer white than black, by the eye's weights of the three colours
bool whiteish(uint32_t p)
{
    unsigned r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
    // The weights add up to 1000, so grey 128 just counts as white and 127 as black. Pure green
    // gives 149685 and is white, pure red gives 76245 and is black.
    return r * 299 + g * 587 + b * 114 >= 128 * 1000;
}
bool readableDib(const BITMAPINFOHEADER &h)
{
    int bits = h.biBitCount;
    return h.biSize >= sizeof(BITMAPINFOHEADER) && h.biCompression == BI_RGB && h.biWidth > 0 && h.biHeight != 0 &&
           (bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32);
}
// the colour table after the header (as long as the header says)
const RGBQUAD *colourTable(const BITMAPINFO *info)
{
    return (const RGBQUAD *)((const uint8_t *)info + sizeof(BITMAPINFOHEADER));
}
int tableSize(const BITMAPINFOHEADER &h)
{
    if (h.biBitCount > 8)
        return 0;
    // A count of 0 means the full table, 16 entries for 4 bits; a larger count than the depth can
    // address is cut to that.
    return h.biClrUsed ? (int)std::min<uint32_t>(h.biClrUsed, 1u << h.biBitCount) : 1 << h.biBitCount;
}
}  // namespace

int SetDIBits(CBitmapDC *, HBITMAP bitmap, UINT start, UINT lines, const void *bits, const BITMAPINFO *info, UINT)
{
    if (!bitmap || !bits || !info || !readableDib(info->bmiHeader))
        return 0;
    const BITMAPINFOHEADER &h = info->bmiHeader;
    long height = std::labs((long)h.biHeight);
    // The picture must match the bitmap's size exactly, as nothing is scaled here. The check of
    // start also keeps the subtraction below from wrapping.
    if (h.biWidth != bitmap->width || height != bitmap->height || start >= (UINT)height)
        return 0;
    lines = std::min<UINT>(lines, (UINT)height - start);
    int colours = tableSize(h);
    size_t stride = DibRowBytes(h.biWidth, h.biBitCount);
    const auto *src = (const uint8_t *)bits;
    for (UINT i = 0; i < lines; i++) {
        // DIB rows count from the bottom unless the height is negative
        long dibRow = start + i;
        // With 10 rows and a positive height, DIB row 0 goes to y = 9.
        long y = h.biHeight > 0 ? height - 1 - dibRow : dibRow;
        // bits points at row start, not at the first row of the whole picture, so the offset
        // counts from i.
        const uint8_t *row = src + (size_t)i * stride;
        for (long x = 0; x < h.biWidth; x++) {
            uint32_t p;
            if (h.biBitCount <= 8) {
                int per = 8 / h.biBitCount;
                // The leftmost pixel sits in the highest bits. At 4 bits, per is 2: x = 2 reads
                // the upper half of byte 1 and x = 3 the lower half.
                int idx = row[x / per] >> ((per - 1 - x % per) * h.biBitCount) & ((1 << h.biBitCount) - 1);
                // An index past the colour table takes entry 0 instead of reading beyond the
                // table.
                if (idx >= colours)
                    idx = 0;
                const RGBQUAD &q = colourTable(info)[idx];
                p = (uint32_t)q.rgbRed << 16 | (uint32_t)q.rgbGreen << 8 | q.rgbBlue;
            } else {
                const uint8_t *px = row + x * (h.biBitCount / 8);
                // The bytes lie in the order blue, green, red; a fourth byte at 32 bits is
                // ignored.
                p = (uint32_t)px[2] << 16 | (uint32_t)px[1] << 8 | px[0];
            }
            // A monochrome bitmap is filled by brightness here, not by comparison with a
            // background colour as in convert.
            if (bitmap->mono)
                p = whiteish(p) ? kWhite : 0;
            bitmap->px[(size_t)y * bitmap->width + x] = p;
        }
    }
    return (int)lines;
}

HBITMAP CreateDIBitmap(CBitmapDC *dc, const BITMAPINFOHEADER *header, DWORD init, const void *bits,
                       const BITMAPINFO *info, UINT usage)
{
    if (!header || header->biWidth <= 0 || header->biHeight == 0)
        return nullptr;
    bool mono = dc && dc->bitmap()->mono;
    HBITMAP b = CreateBitmap(header->biWidth, std::abs((int)header->biHeight), 1, mono ? 1 : 32, nullptr);
    // Without CBM_INIT the bits aren't looked at and the bitmap comes back black.
    if (!b || !(init & CBM_INIT))
        return b;
    // All rows or nothing: if SetDIBits refuses the data, or info gives another size than header,
    // the new bitmap is freed.
    if (SetDIBits(dc, b, 0, (UINT)b->height, bits, info, usage) != b->height) {
        DeleteObject(b);
        return nullptr;
    }
    return b;
}

int GetDIBits(CBitmapDC *, HBITMAP bitmap, UINT start, UINT lines, void *bits, BITMAPINFO *info, UINT)
{
    if (!bitmap || !info)
        return 0;
    BITMAPINFOHEADER &h = info->bmiHeader;
    // Without a buffer this is a query: it fills in the header, using the caller's depth or, if
    // that is 0, the bitmap's own, and returns the number of rows. Up to 8 bits it also writes a
    // grey table, so info must have room for 1 << bpp entries.
    if (!bits) {
        int bpp = h.biBitCount ? h.biBitCount : bitmap->mono ? 1 : 32;
        h = BITMAPINFOHEADER {sizeof(BITMAPINFOHEADER), bitmap->width, bitmap->height, 1, (uint16_t)bpp, BI_RGB,
                              (uint32_t)(DibRowBytes(bitmap->width, bpp) * bitmap->height), 0, 0, 0, 0};
        int n = bpp <= 8 ? 1 << bpp : 0;
        for (int i = 0; i < n; i++) {
            // Spreads the greys evenly from 0 to 255: black and white for 2 entries, steps of 17
            // for 16.
            uint8_t v = (uint8_t)(i * 255 / (n - 1));
            const_cast<RGBQUAD *>(colourTable(info))[i] = RGBQUAD {v, v, v, 0};
        }
        return bitmap->height;
    }
    int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 24 && bpp != 32)
        return 0;
    if (start >= (UINT)bitmap->height)
        return 0;
    // The buffer needs room for this many rows of stride bytes; the first one written is row
    // start.
    lines = std::min<UINT>(lines, (UINT)bitmap->height - start);
    size_t stride = DibRowBytes(bitmap->width, bpp);
    auto *out = (uint8_t *)bits;
    for (UINT i = 0; i < lines; i++) {
        long dibRow = start + i;
        long y = h.biHeight >= 0 ? bitmap->height - 1 - dibRow : dibRow;
        uint8_t *row = out + (size_t)i * stride;
        // The row must be cleared first: the 1-bit case only sets bits, and the padding and the
        // fourth byte at 32 bits aren't written below.
        std::fill(row, row + stride, 0);
        for (int x = 0; x < bitmap->width; x++) {
            uint32_t p = bitmap->px[(size_t)y * bitmap->width + x];
            if (bpp == 1) {
                if (whiteish(p))
                    row[x / 8] |= (uint8_t)(0x80 >> (x % 8));
            } else {
                uint8_t *px = row + x * (bpp / 8);
                px[0] = p & 0xFF, px[1] = p >> 8 & 0xFF, px[2] = p >> 16 & 0xFF;
            }
        }
    }
    return (int)lines;
}
