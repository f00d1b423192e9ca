// Printing. There is no printer here: a printer DC writes its document as
// PostScript to the file named when the document starts, one showpage a
// page on an A4 sheet (595 x 842 points, the device units of the DC, y
// down from the sheet's top-left corner like a window's). MM_LOMETRIC maps
// 0.1 mm logical units, y up, onto it; MM_TEXT takes points as they are.
#pragma once

#include "winapi/winapi.h"

#include <cstdio>
#include <string>

enum : int { SP_ERROR = -1 };

struct DOCINFO {
    int cbSize;
    const char *lpszDocName;
    const char *lpszOutput;  // the PostScript file
};

// What a print loop carries from page to page.
struct CPrintInfo {
    RECT m_rectDraw {0, 0, 0, 0};  // the page's printable area, logical units
    UINT m_nCurPage = 1;
    BOOL m_bContinuePrinting = TRUE;
    BOOL m_bLastPage = FALSE;
};

class CPen;
class CBrush;
class CBitmapDC;
class CPalette;
class CFont;
class CPrinterDC : public CDCState {
public:
    using CDCState::SelectObject;
    static const int kPageWidth = 595, kPageHeight = 842, kFontSize = 10;
    CPrinterDC() {}
    ~CPrinterDC();
    CPrinterDC(const CPrinterDC &) = delete;
    CPrinterDC &operator=(const CPrinterDC &) = delete;

    // > 0 when the file is open; SP_ERROR with the reason in Error()
    int StartDoc(const DOCINFO *di);
    int StartPage();
    int EndPage();
    // closes the file; SP_ERROR when anything could not be written
    int EndDoc();
    // drops the file written so far
    int AbortDoc();
    const std::string &Error() const { return error_; }

    int SetMapMode(int mode);
    int GetMapMode() const { return mapMode_; }
    CPoint SetWindowOrg(int x, int y);
    CPoint GetWindowOrg() const { return CPoint(orgX_, orgY_); }
    void LPtoDP(POINT *p, int n = 1) const;
    void DPtoLP(POINT *p, int n = 1) const;
    int GetDeviceCaps(int what) const;

    // the drawing calls take logical units
    void FillSolidRect(const RECT &r, COLORREF c);
    void DrawLine(int x0, int y0, int x1, int y1, COLORREF c);
    // text with its top-left corner at (x, y), in 10-point Helvetica
    void TextOut(int x, int y, const char *text, COLORREF c);
    void TextOut(int x, int y, const char *text) { TextOut(x, y, text, text_); }
    // one face on paper: fonts are not selected
    CFont *SelectObject(CFont *) { return nullptr; }
    // pens (PS_DOT dashed), brushes and colours as a window DC takes them
    // (CDCState); paper is not drawn over: every raster operation paints
    BOOL LineTo(int x, int y);
    BOOL PolyPolyline(const POINT *points, const DWORD *counts, int n);
    // a solid brush fills with its colour, a pattern in the text colour
    void FillRect(const RECT &r, CBrush *brush);
    BOOL PatBlt(int x, int y, int w, int h, DWORD rop);
    // A memory DC's picture (its own logical units from sx, sy, as big as
    // w, h are in them) scaled onto the rectangle: a monochrome picture's
    // 0 pixels in the text colour (SRCCOPY puts the background colour under
    // them first; SRCPAINT on paper shows nothing), a colour one as it is.
    BOOL BitBlt(int x, int y, int w, int h, CBitmapDC *src, int sx, int sy, DWORD rop);
    // the clip rectangle (the sheet without one), logical
    int GetClipBox(RECT *r) const;
    void LPtoDP(SIZE *s) const;
    void DPtoLP(SIZE *s) const;
    CSize GetTextExtent(const char *text) const;
    BOOL GetTextMetrics(TEXTMETRIC *tm) const;
    // drawing stays inside r (logical) until SelectClipRgn(nullptr)
    void IntersectClipRect(const RECT &r);
    void SelectClipRgn(std::nullptr_t);

private:
    FILE *out_ = nullptr;
    std::string path_, error_;
    int pages_ = 0, mapMode_ = MM_TEXT, orgX_ = 0, orgY_ = 0;
    bool inPage_ = false, clipped_ = false;
    double clip_[4] = {0, 0, 0, 0};  // device left, top, right, bottom while clipped

    double devX(int x) const;
    double devY(int y) const;
    int logical(double points) const;
    void colour(COLORREF c);
    std::string rectText(const RECT &r) const;
    void put(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
};
