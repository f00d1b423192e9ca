// The printer DC: PostScript written straight to a file.
#include "winapi/printing.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <unistd.h>

namespace {
const double kPointsPerUnit = 72.0 / 254.0;  // MM_LOMETRIC: 0.1 mm

// a coordinate with at most two decimals and no trailing zeros
std::string num(double v)
{
    char buf[32];
    snprintf(buf, sizeof buf, "%.2f", v);
    char *end = buf + strlen(buf);
    while (end[-1] == '0')
        *--end = 0;
    if (end[-1] == '.')
        *--end = 0;
    return strcmp(buf, "-0") == 0 ? "0" : buf;
}
}  // namespace

CPrinterDC::~CPrinterDC()
{
    if (out_)
        AbortDoc();
}

void CPrinterDC::put(const char *fmt, ...)
{
    if (!out_)
        return;
    va_list ap;
    va_start(ap, fmt);
    vfprintf(out_, fmt, ap);
    va_end(ap);
}

int CPrinterDC::StartDoc(const DOCINFO *di)
{
    if (out_ || !di || !di->lpszOutput || !*di->lpszOutput) {
        error_ = out_ ? "a document is already open" : "no output file named";
        return SP_ERROR;
    }
    out_ = fopen(di->lpszOutput, "w");
    if (!out_) {
        error_ = std::string("cannot open \"") + di->lpszOutput + "\": " + strerror(errno);
        return SP_ERROR;
    }
    path_ = di->lpszOutput;
    pages_ = 0;
    error_.clear();
    std::string title;
    for (const char *s = di->lpszDocName ? di->lpszDocName : ""; *s; s++)
        title += *s == '\n' || *s == '\r' ? ' ' : *s;
    put("%%!PS-Adobe-3.0\n%%%%Creator: Celvane\n%%%%Title: %s\n%%%%BoundingBox: 0 0 %d %d\n%%%%Pages: (atend)\n"
        "%%%%EndComments\n",
        title.c_str(), kPageWidth, kPageHeight);
    return 1;
}

int CPrinterDC::StartPage()
{
    if (!out_ || inPage_)
        return SP_ERROR;
    inPage_ = true;
    pages_++;
    put("%%%%Page: %d %d\n/Helvetica findfont %d scalefont setfont 0.5 setlinewidth\n", pages_, pages_, kFontSize);
    return 1;
}

int CPrinterDC::EndPage()
{
    if (!out_ || !inPage_)
        return SP_ERROR;
    SelectClipRgn(nullptr);
    put("showpage\n");
    inPage_ = false;
    return 1;
}

int CPrinterDC::EndDoc()
{
    if (!out_)
        return SP_ERROR;
    if (inPage_)
        EndPage();
    put("%%%%Trailer\n%%%%Pages: %d\n%%%%EOF\n", pages_);
    bool failed = ferror(out_) != 0;
    if (fclose(out_) != 0)
        failed = true;
    out_ = nullptr;
    if (failed) {
        error_ = "cannot write \"" + path_ + "\"";
        return SP_ERROR;
    }
    return 1;
}

int CPrinterDC::AbortDoc()
{
    if (!out_)
        return SP_ERROR;
    fclose(out_);
    out_ = nullptr;
    inPage_ = clipped_ = false;
    unlink(path_.c_str());
    return 1;
}

int CPrinterDC::SetMapMode(int mode)
{
    int old = mapMode_;
    mapMode_ = mode == MM_LOMETRIC ? (int)MM_LOMETRIC : (int)MM_TEXT;
    return old;
}

CPoint CPrinterDC::SetWindowOrg(int x, int y)
{
    CPoint old(orgX_, orgY_);
    orgX_ = x;
    orgY_ = y;
    return old;
}

double CPrinterDC::devX(int x) const
{
    return mapMode_ == MM_LOMETRIC ? (x - orgX_) * kPointsPerUnit : x - orgX_;
}

double CPrinterDC::devY(int y) const
{
    return mapMode_ == MM_LOMETRIC ? -(y - orgY_) * kPointsPerUnit : y - orgY_;
}

int CPrinterDC::logical(double points) const
{
    return (int)std::lround(mapMode_ == MM_LOMETRIC ? points / kPointsPerUnit : points);
}

void CPrinterDC::LPtoDP(POINT *p, int n) const
{
    for (int i = 0; i < n; i++)
        p[i] = POINT {(LONG)std::lround(devX(p[i].x)), (LONG)std::lround(devY(p[i].y))};
}

void CPrinterDC::DPtoLP(POINT *p, int n) const
{
    for (int i = 0; i < n; i++) {
        if (mapMode_ == MM_LOMETRIC)
            p[i] = POINT {logical(p[i].x) + orgX_, -logical(p[i].y) + orgY_};
        else
            p[i] = POINT {p[i].x + orgX_, p[i].y + orgY_};
    }
}

int CPrinterDC::GetDeviceCaps(int what) const
{
    switch (what) {
    case HORZSIZE: return 210;  // millimetres
    case VERTSIZE: return 297;
    case HORZRES: return kPageWidth;
    case VERTRES: return kPageHeight;
    }
    return 0;
}

void CPrinterDC::colour(COLORREF c)
{
    char buf[64];
    snprintf(buf, sizeof buf, "%.3g %.3g %.3g setrgbcolor", GetRValue(c) / 255.0, GetGValue(c) / 255.0,
             GetBValue(c) / 255.0);
    put("%s\n", buf);
}

// "x y width height" of a logical rectangle on the sheet, whichever way
// round its corners are: PostScript's y grows up from the bottom edge
std::string CPrinterDC::rectText(const RECT &r) const
{
    double x0 = devX(r.left), x1 = devX(r.right), y0 = devY(r.top), y1 = devY(r.bottom);
    return num(std::min(x0, x1)) + " " + num(kPageHeight - std::max(y0, y1)) + " " + num(std::fabs(x1 - x0)) + " " +
           num(std::fabs(y1 - y0));
}

void CPrinterDC::FillSolidRect(const RECT &r, COLORREF c)
{
    colour(c);
    put("%s rectfill\n", rectText(r).c_str());
}

void CPrinterDC::DrawLine(int x0, int y0, int x1, int y1, COLORREF c)
{
    colour(c);
    put("newpath %s %s moveto %s %s lineto stroke\n", num(devX(x0)).c_str(), num(kPageHeight - devY(y0)).c_str(),
        num(devX(x1)).c_str(), num(kPageHeight - devY(y1)).c_str());
}

void CPrinterDC::TextOut(int x, int y, const char *text, COLORREF c)
{
    std::string s;
    for (const unsigned char *p = (const unsigned char *)text; *p; p++) {
        if (*p == '(' || *p == ')' || *p == '\\') {
            s += '\\';
            s += (char)*p;
        } else if (*p < 32 || *p > 126) {
            char oct[8];
            snprintf(oct, sizeof oct, "\\%03o", *p);
            s += oct;
        } else {
            s += (char)*p;
        }
    }
    colour(c);
    // the baseline lies one ascent (0.8 of the size) below the top
    put("%s %s moveto (%s) show\n", num(devX(x)).c_str(), num(kPageHeight - devY(y) - kFontSize * 0.8).c_str(),
        s.c_str());
}

CSize CPrinterDC::GetTextExtent(const char *text) const
{
    // Helvetica's average advance is a little over half its size
    double w = strlen(text) * kFontSize * 0.56;
    CSize size;
    size.cx = logical(w);
    size.cy = logical(kFontSize);
    return size;
}

BOOL CPrinterDC::GetTextMetrics(TEXTMETRIC *tm) const
{
    *tm = TEXTMETRIC {};
    tm->tmHeight = logical(kFontSize);
    tm->tmAscent = logical(kFontSize * 0.8);
    tm->tmDescent = tm->tmHeight - tm->tmAscent;
    tm->tmAveCharWidth = logical(kFontSize * 0.56);
    tm->tmMaxCharWidth = logical(kFontSize);
    return TRUE;
}

void CPrinterDC::IntersectClipRect(const RECT &r)
{
    if (!clipped_)
        put("gsave\n");
    clipped_ = true;
    put("newpath %s rectclip\n", rectText(r).c_str());
}

void CPrinterDC::SelectClipRgn(std::nullptr_t)
{
    if (clipped_)
        put("grestore\n");
    clipped_ = false;
}
