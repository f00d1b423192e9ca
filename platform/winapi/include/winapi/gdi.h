// Drawing into pictures held in memory: colour and monochrome bitmaps,
// brushes, pens and regions, and a device context that draws into the
// bitmap selected into it (a memory DC). Controls compose a picture there
// with the raster operations and copy the result to their window.
//
// A monochrome bitmap holds one bit a pixel (kept here as 0 or white); the
// conversions between the two kinds follow the usual rules: copied into a
// colour bitmap, a 0 becomes the destination DC's text colour and a 1 its
// background colour; copied from colour into monochrome, the pixels of the
// source DC's background colour become 1 and all others 0.
#pragma once

#include "winapi/winapi.h"

#include <cstdint>
#include <vector>

enum : DWORD {
    SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6, SRCINVERT = 0x00660046,
    NOTSRCCOPY = 0x00330008, PATCOPY = 0x00F00021, BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062,
    PATINVERT = 0x005A0049, DSTINVERT = 0x00550009,
};
enum : int { BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4 };
enum : UINT { DIB_RGB_COLORS = 0 };
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
enum : int { PS_SOLID = 0, PS_DOT = 2, PS_NULL = 5 };
enum : int { BLACK_BRUSH = 4, BLACK_PEN = 7, WHITE_BRUSH = 0, LTGRAY_BRUSH = 1 };
enum : int { COLOR_3DLIGHT = 22 };
enum : UINT {
    BDR_RAISEDOUTER = 0x1, BDR_SUNKENOUTER = 0x2, BDR_RAISEDINNER = 0x4, BDR_SUNKENINNER = 0x8,
    EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER, EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER,
    EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER, EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER,
    BF_LEFT = 0x1, BF_TOP = 0x2, BF_RIGHT = 0x4, BF_BOTTOM = 0x8, BF_RECT = 0xF, BF_ADJUST = 0x2000,
};
enum : UINT {
    DFC_BUTTON = 4, DFC_SCROLL = 3, DFCS_BUTTONCHECK = 0, DFCS_BUTTONPUSH = 0x10,
    DFCS_SCROLLDOWN = 1, DFCS_CHECKED = 0x400, DFCS_PUSHED = 0x200, DFCS_INACTIVE = 0x100,
};

#pragma pack(push, 1)
struct BITMAPFILEHEADER { uint16_t bfType; uint32_t bfSize; uint16_t bfReserved1, bfReserved2; uint32_t bfOffBits; };
struct BITMAPINFOHEADER {
    uint32_t biSize;
    int32_t biWidth, biHeight;
    uint16_t biPlanes, biBitCount;
    uint32_t biCompression, biSizeImage;
    int32_t biXPelsPerMeter, biYPelsPerMeter;
    uint32_t biClrUsed, biClrImportant;
};
struct BITMAPCOREHEADER { uint32_t bcSize; uint16_t bcWidth, bcHeight, bcPlanes, bcBitCount; };
struct RGBQUAD { uint8_t rgbBlue, rgbGreen, rgbRed, rgbReserved; };
#pragma pack(pop)
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];  // as many as the header's colours; allocated with it
};
struct BITMAP {
    LONG bmType, bmWidth, bmHeight, bmWidthBytes;
    WORD bmPlanes, bmBitsPixel;
    void *bmBits;
};
enum : DWORD { BI_RGB = 0, CBM_INIT = 4 };

// The pixels of a bitmap: 0x00RRGGBB rows, top first.
struct BitmapRec {
    int width = 0, height = 0;
    bool mono = false;
    std::vector<uint32_t> px;
    // the drawing layer's: the server's mask of a monochrome bitmap's ink
    // and the pixels it was made of (a bitmap drawn into has others)
    mutable unsigned long inkMask = 0;
    mutable std::vector<uint32_t> inkMaskOf;
};
typedef BitmapRec *HBITMAP;

class CBitmapDC;
class CBitmap : public CObject {
public:
    ~CBitmap() override { DeleteObject(); }
    // planes 1 and 1 bit a pixel make a monochrome bitmap, whose `bits`
    // rows are 16-bit aligned with the leftmost pixel in the top bit; any
    // other depth makes a colour bitmap (`bits` 0x00RRGGBB words, or null)
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void *bits);
    // the kind of bitmap selected into `dc` (a colour one without a bitmap)
    BOOL CreateCompatibleBitmap(CBitmapDC *dc, int width, int height);
    BOOL CreateCompatibleBitmap(CDC *dc, int width, int height);
    BOOL Attach(HBITMAP h);
    HBITMAP Detach();
    BOOL DeleteObject();
    BOOL GetSize(SIZE *out) const;
    operator HBITMAP() const { return m_hObject; }
    HBITMAP m_hObject = nullptr;
};

// A brush fills with one colour, with an 8 x 8 pattern repeated from the
// DC's origin (a monochrome pattern takes the DC's text and background
// colours), or with nothing (the null brush).
class CBrush : public CObject {
public:
    CBrush() {}
    explicit CBrush(COLORREF c) { CreateSolidBrush(c); }
    BOOL CreateSolidBrush(COLORREF c);
    BOOL CreatePatternBrush(CBitmap *pattern);
    // the grey of alternating pixels (a checkerboard)
    BOOL CreateHalftoneBrush();
    BOOL CreateStockObject(int which);
    BOOL DeleteObject();
    // Lets the next selection take the DC's brush origin again; patterns
    // here always start at the DC's origin, so there is nothing to undo.
    BOOL UnrealizeObject() { return kind_ != kNone; }
    enum Kind { kNone, kSolid, kPattern, kNull };
    Kind kind_ = kNone;
    COLORREF colour_ = 0;
    BitmapRec pattern_;  // 8 x 8, top-left cell first
};

class CPen : public CObject {
public:
    CPen() {}
    CPen(int style, int width, COLORREF c) { CreatePen(style, width, c); }
    BOOL CreatePen(int style, int width, COLORREF c);
    BOOL CreateStockObject(int which);
    int style_ = PS_SOLID, width_ = 1;
    COLORREF colour_ = 0;
};

// A logical palette: colours by index. Selected into a DC, PALETTEINDEX(i)
// names its entry i; the screen is true colour, so realizing it maps
// nothing (an index beyond the palette gives its entry 0).
struct PALETTEENTRY { BYTE peRed, peGreen, peBlue, peFlags; };
struct LOGPALETTE {
    WORD palVersion, palNumEntries;
    PALETTEENTRY palPalEntry[1];  // as many as palNumEntries; allocated with it
};
#define PALETTEINDEX(i) ((COLORREF)(0x01000000 | (DWORD)(WORD)(i)))
class CPalette : public CObject {
public:
    BOOL CreatePalette(const LOGPALETTE *lp);
    BOOL DeleteObject();
    UINT GetEntryCount() const { return (UINT)entries_.size(); }
    UINT GetPaletteEntries(UINT start, UINT n, PALETTEENTRY *out) const;
    // the colour of entry i (entry 0 for one beyond the palette, black for an empty one)
    COLORREF Colour(UINT i) const;
    std::vector<PALETTEENTRY> entries_;
};

// A rectangular region (all that the controls here fill).
class CRgn : public CObject {
public:
    BOOL CreateRectRgn(int left, int top, int right, int bottom);
    BOOL CreateRectRgnIndirect(const RECT *r) { return CreateRectRgn(r->left, r->top, r->right, r->bottom); }
    BOOL PtInRegion(int x, int y) const;
    RECT rect_ {0, 0, 0, 0};
};

// A device context drawing into the bitmap selected into it; made
// compatible with a window's DC, it starts with a 1 x 1 monochrome bitmap,
// black text on a white background, opaque background mode.
class CBitmapDC {
public:
    CBitmapDC() {}
    BOOL CreateCompatibleDC(CDC *dc);
    BOOL CreateCompatibleDC(CBitmapDC *dc);
    BOOL DeleteDC();
    CBitmap *SelectObject(CBitmap *b);
    CBrush *SelectObject(CBrush *b);
    CPen *SelectObject(CPen *p);
    CBrush *SelectStockBrush(int which);
    CPen *SelectStockPen(int which);
    COLORREF SetTextColor(COLORREF c);
    COLORREF SetBkColor(COLORREF c);
    COLORREF GetTextColor() const { return text_; }
    COLORREF GetBkColor() const { return bk_; }
    int SetBkMode(int mode);
    int GetBkMode() const { return bkMode_; }
    int SetStretchBltMode(int mode);
    // the mapping of a window DC's (MM_TEXT, MM_LOMETRIC, origin 0, 0); it
    // places the source of copies from here, drawing here takes pixels
    int SetMapMode(int mode) { int old = mapMode_; mapMode_ = mode; return old; }
    int GetMapMode() const { return mapMode_; }
    void LPtoDP(POINT *p, int n = 1) const;
    // SaveDC answers a level that RestoreDC goes back to; -1 is the last
    int SaveDC();
    BOOL RestoreDC(int level);

    COLORREF GetPixel(int x, int y) const;
    COLORREF SetPixel(int x, int y, COLORREF c);
    void FillSolidRect(const RECT &r, COLORREF c);
    void FillRect(const RECT &r, CBrush *brush);
    BOOL FillRgn(CRgn *rgn, CBrush *brush);
    // an outline in the pen, the inside in the brush; the right and bottom
    // edges lie outside as everywhere
    BOOL Rectangle(int left, int top, int right, int bottom);
    BOOL Polygon(const POINT *points, int count);
    void MoveTo(int x, int y) { posX_ = x; posY_ = y; }
    BOOL LineTo(int x, int y);
    void Draw3dRect(const RECT &r, COLORREF topLeft, COLORREF bottomRight);
    BOOL DrawEdge(RECT *r, UINT edge, UINT flags);
    BOOL DrawFrameControl(RECT *r, UINT type, UINT state);
    // the dotted focus frame, drawn inverting (twice leaves the picture)
    void DrawFocusRect(const RECT *r);
    BOOL PatBlt(int x, int y, int w, int h, DWORD rop);
    BOOL BitBlt(int x, int y, int w, int h, CBitmapDC *src, int sx, int sy, DWORD rop);
    BOOL StretchBlt(int x, int y, int w, int h, CBitmapDC *src, int sx, int sy, int sw, int sh, DWORD rop);
    // a device-independent picture `rgb` (pw x ph, 0x00RRGGBB, top row
    // first), its part (sx, sy, sw, sh) scaled to (x, y, w, h)
    int StretchDIBits(int x, int y, int w, int h, int sx, int sy, int sw, int sh, const uint32_t *rgb, int pw,
                      int ph, UINT usage, DWORD rop);
    // the selected bitmap's part (sx, sy, w, h) copied to a window's DC
    BOOL CopyTo(CDC *dest, int x, int y, int w, int h, int sx, int sy) const;

    HBITMAP bitmap() const { return bitmap_ ? bitmap_->m_hObject : const_cast<BitmapRec *>(&stock_); }
    BOOL m_hDC = FALSE;

private:
    struct State {
        CBitmap *bitmap;
        CBrush *brush;
        CPen *pen;
        COLORREF text, bk;
        int bkMode, stretch;
    };
    uint32_t convert(uint32_t pixel, bool fromMono, const CBitmapDC *src) const;
    uint32_t brushPixel(const CBrush *b, int x, int y) const;
    void plot(int x, int y, uint32_t c);
    void line(int x0, int y0, int x1, int y1, uint32_t c, bool last);
    CBitmap *bitmap_ = nullptr;
    BitmapRec stock_ {1, 1, true, {0xFFFFFF}, 0, {}};
    CBrush *brush_ = nullptr;
    CPen *pen_ = nullptr;
    CBrush stockBrush_;
    CPen stockPen_;
    COLORREF text_ = RGB(0, 0, 0), bk_ = RGB(255, 255, 255);
    int bkMode_ = OPAQUE, stretch_ = BLACKONWHITE, mapMode_ = MM_TEXT;
    int posX_ = 0, posY_ = 0;
    std::vector<State> saved_;
};

// Owner drawing: a control that draws its own face is handed the state to
// draw in a memory DC of its client size (`hDC`), copied to the window
// afterwards.
enum : UINT { ODT_BUTTON = 4, ODA_DRAWENTIRE = 1, ODA_SELECT = 2, ODA_FOCUS = 4 };
enum : UINT { ODS_SELECTED = 0x1, ODS_GRAYED = 0x2, ODS_DISABLED = 0x4, ODS_CHECKED = 0x8, ODS_FOCUS = 0x10 };
struct DRAWITEMSTRUCT {
    UINT CtlType, CtlID, itemID, itemAction, itemState;
    HWND hwndItem;
    CBitmapDC *hDC;
    RECT rcItem;
    uintptr_t itemData;
};

// Device-independent pictures (DIBs): rows of 1, 4 or 8 bits a pixel with a
// colour table, or 24 or 32 bits of blue, green, red; rows padded to 32
// bits, bottom row first unless the height is negative; no compression.
// The bitmaps they meet are those of this layer: colour (32 bits a pixel,
// one plane) or monochrome (1 bit). `dc` only says which kind a new bitmap
// is: that of the bitmap selected into it, colour without one.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void *bits);
BOOL DeleteObject(HBITMAP bitmap);
// BITMAP of the bitmap; answers the bytes written, 0 for a null bitmap
int GetObject(HBITMAP bitmap, int size, BITMAP *out);
// a bitmap of the kind of `dc` and of the header's size, with init CBM_INIT
// holding the picture `bits` described by `info`; null for a picture this
// layer cannot read
HBITMAP CreateDIBitmap(CBitmapDC *dc, const BITMAPINFOHEADER *header, DWORD init, const void *bits,
                       const BITMAPINFO *info, UINT usage);
// Writes `lines` rows of the picture from row `start` (counted as the DIB
// counts them) into the bitmap; a colour written into a monochrome bitmap
// becomes white when it is nearer white than black. Answers the rows
// written, 0 on failure.
int SetDIBits(CBitmapDC *dc, HBITMAP bitmap, UINT start, UINT lines, const void *bits, const BITMAPINFO *info,
              UINT usage);
// Reads the bitmap back. With null `bits`, fills in the header: size, 1
// plane, the bitmap's bits a pixel when biBitCount is 0, the image size
// and, for 1, 4 or 8 bits, the colour table (black and white for 1 bit;
// greys otherwise). With `bits`, writes `lines` rows from `start` in the
// header's depth (1, 24 or 32) and answers the rows written.
int GetDIBits(CBitmapDC *dc, HBITMAP bitmap, UINT start, UINT lines, void *bits, BITMAPINFO *info, UINT usage);
// the bytes of one DIB row
inline size_t DibRowBytes(long width, int bitsPerPixel) { return ((size_t)width * bitsPerPixel + 31) / 32 * 4; }
