// The printer DC: PostScript written straight to a file.
#include "winapi/printing.h"

#include "winapi/gdi.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace {
// An inch is 254 tenths of a millimetre and 72 PostScript points.
const double kPointsPerUnit = 72.0 / 254.0;  // MM_LOMETRIC: 0.1 mm

// a coordinate with at most two decimals and no trailing zeros
std::string num(double v)
{
    char buf[32];
    snprintf(buf, sizeof buf, "%.2f", v);
    char *end = buf + strlen(buf);
    // "%.2f" writes a decimal point, which stops this loop at the latest: "10.00" becomes "10."
    // and then "10", and "0.50" becomes "0.5".
    while (end[-1] == '0')
        *--end = 0;
    if (end[-1] == '.')
        *--end = 0;
    // A tiny negative value such as -0.001 has been cut down to "-0" by now.
    return strcmp(buf, "-0") == 0 ? "0" : buf;
}
}  // namespace

// A document still open here is thrown away together with its file; only EndDoc keeps it.
CPrinterDC::~CPrinterDC()
{
    if (out_)
        AbortDoc();
}

// Without an open document the text is dropped, so drawing outside one does nothing. Write errors
// are not reported here: they stay in the stream's error flag until EndDoc reads it.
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
    // Line breaks become spaces because the title stands in a PostScript comment, which ends with
    // its line.
    for (const char *s = di->lpszDocName ? di->lpszDocName : ""; *s; s++)
        title += *s == '\n' || *s == '\r' ? ' ' : *s;
    // Helvetica in the Latin-1 encoding: its own (standard) encoding has no
    // glyphs at most bytes above 126, such as the micro sign of a duration;
    // "-" stays the hyphen (the Latin-1 table makes it a minus sign)
    put("%%!PS-Adobe-3.0\n%%%%Creator: Celvane\n%%%%Title: %s\n%%%%BoundingBox: 0 0 %d %d\n%%%%Pages: (atend)\n"
        "%%%%EndComments\n%%%%BeginProlog\n"
        "/Helvetica-Latin1 /Helvetica findfont dup length dict begin\n"
        "{1 index /FID ne {def} {pop pop} ifelse} forall\n/Encoding ISOLatin1Encoding 256 array copy dup 45 /hyphen put def\n"
        "currentdict end definefont pop\n%%%%EndProlog\n",
        title.c_str(), kPageWidth, kPageHeight);
    return 1;
}

// Pages do not nest: a second call before EndPage fails. Font and line width are set anew on each
// page, so no page leans on the one before it.
int CPrinterDC::StartPage()
{
    if (!out_ || inPage_)
        return SP_ERROR;
    inPage_ = true;
    pages_++;
    put("%%%%Page: %d %d\n/Helvetica-Latin1 findfont %d scalefont setfont 0.5 setlinewidth\n", pages_, pages_, kFontSize);
    return 1;
}

int CPrinterDC::EndPage()
{
    if (!out_ || !inPage_)
        return SP_ERROR;
    // The clip goes first, so that its gsave is matched by a grestore before the page is shown.
    SelectClipRgn(nullptr);
    put("showpage\n");
    inPage_ = false;
    return 1;
}

// Ends a page that is still open, then writes the page total that the header announced as
// "(atend)".
int CPrinterDC::EndDoc()
{
    if (!out_)
        return SP_ERROR;
    if (inPage_)
        EndPage();
    put("%%%%Trailer\n%%%%Pages: %d\n%%%%EOF\n", pages_);
    // The error flag has to be read while the stream still exists. fclose can fail as well, since
    // it writes out what is still buffered.
    bool failed = ferror(out_) != 0;
    if (fclose(out_) != 0)
        failed = true;
    // Cleared on success and failure alike, so the destructor does not abort and delete a finished
    // document.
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
    // The page and clip flags are reset without writing anything, as the file is about to be
    // removed; the next document starts with neither.
    inPage_ = clipped_ = false;
    unlink(path_.c_str());
    return 1;
}

int CPrinterDC::SetMapMode(int mode)
{
    int old = mapMode_;
    // Each mode other than MM_LOMETRIC is treated as MM_TEXT, where one unit is one point.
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

// The result counts points down from the sheet's top edge in both modes. MM_LOMETRIC's y grows
// upwards, hence the sign: with origin 0, y = -254 lies 72 points down. Drawing code subtracts it
// from kPageHeight to get PostScript's y.
double CPrinterDC::devY(int y) const
{
    return mapMode_ == MM_LOMETRIC ? -(y - orgY_) * kPointsPerUnit : y - orgY_;
}

// Converts a length, not a place, so neither origin nor direction enters: in MM_LOMETRIC 72 points
// give 254.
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
        // Undoes devX and devY: 72 points down is -254 + orgY_ in MM_LOMETRIC. Results are whole
        // units, so a round trip can be off by the rounding.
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
    // PostScript wants each part from 0 to 1: 255 gives 1 and 128 gives 0.502.
    snprintf(buf, sizeof buf, "%.3g %.3g %.3g setrgbcolor", GetRValue(c) / 255.0, GetGValue(c) / 255.0,
             GetBValue(c) / 255.0);
    put("%s\n", buf);
}

// "x y width height" of a logical rectangle on the sheet, whichever way
// round its corners are: PostScript's y grows up from the bottom edge
std::string CPrinterDC::rectText(const RECT &r) const
{
    // In MM_LOMETRIC with origin 0, {0, -100, 254, -354} has y0 = 28.35 and y1 = 100.35, so the
    // text is x 0, y kPageHeight - 100.35, width 72, height 72.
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

namespace {
// The page's bytes of a window text: the layer's texts are UTF-8, the
// page's font Latin-1. A character past Latin-1 prints as "?"; a byte that
// begins no UTF-8 sequence is taken as the Latin-1 character it already is.
std::string pageLatin1(const char *text)
{
    std::string out;
    for (const unsigned char *p = (const unsigned char *)text; *p;) {
        // The lead byte gives the sequence's length. 0xC0, 0xC1 and 0xF5 upwards begin no valid
        // one and count as single bytes.
        int n = *p >= 0xC2 && *p < 0xE0 ? 2 : *p >= 0xE0 && *p < 0xF0 ? 3 : *p >= 0xF0 && *p < 0xF5 ? 4 : 1;
        int k = 1;
        // The closing zero is no continuation byte, so a sequence cut short by the end of the text
        // stops here and nothing past it is read.
        while (k < n && (p[k] & 0xC0) == 0x80)
            k++;
        // Of a broken sequence only the first byte is used up; the next is looked at afresh.
        if (n == 1 || k < n) {
            out += (char)*p++;
        } else {
            // Lead bytes 0xC2 and 0xC3 cover U+0080 to U+00FF: C2 B5 gives 2 << 6 | 0x35 = 0xB5,
            // the micro sign.
            out += n == 2 && *p < 0xC4 ? (char)(((*p & 0x1F) << 6) | (p[1] & 0x3F)) : '?';
            p += n;
        }
    }
    return out;
}
}  // namespace

void CPrinterDC::TextOut(int x, int y, const char *text, COLORREF c)
{
    std::string s, latin1 = pageLatin1(text);
    for (const unsigned char *p = (const unsigned char *)latin1.c_str(); *p; p++) {
        // These three have a meaning inside a PostScript string and need a backslash. Bytes
        // outside printable ASCII go out in octal, 0xB5 as \265, which keeps the file plain ASCII
        // here.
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

// An estimate from the number of characters, not from glyph widths. It counts the converted text,
// so a two-byte UTF-8 character counts once, just as TextOut prints it.
CSize CPrinterDC::GetTextExtent(const char *text) const
{
    // Helvetica's average advance is a little over half its size
    double w = pageLatin1(text).size() * kFontSize * 0.56;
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
    // Taken as the difference, so that ascent and descent add up to the height whatever the
    // rounding did.
    tm->tmDescent = tm->tmHeight - tm->tmAscent;
    tm->tmAveCharWidth = logical(kFontSize * 0.56);
    tm->tmMaxCharWidth = logical(kFontSize);
    return TRUE;
}

void CPrinterDC::IntersectClipRect(const RECT &r)
{
    double x0 = std::min(devX(r.left), devX(r.right)), x1 = std::max(devX(r.left), devX(r.right));
    double y0 = std::min(devY(r.top), devY(r.bottom)), y1 = std::max(devY(r.top), devY(r.bottom));
    // The first clip opens a gsave; later ones narrow it inside that same gsave, so a single
    // grestore removes them all. clip_ follows along in points from the top left, for GetClipBox.
    if (!clipped_) {
        put("gsave\n");
        clip_[0] = x0, clip_[1] = y0, clip_[2] = x1, clip_[3] = y1;
    } else {
        clip_[0] = std::max(clip_[0], x0), clip_[1] = std::max(clip_[1], y0);
        clip_[2] = std::min(clip_[2], x1), clip_[3] = std::min(clip_[3], y1);
    }
    clipped_ = true;
    put("newpath %s rectclip\n", rectText(r).c_str());
}

void CPrinterDC::SelectClipRgn(std::nullptr_t)
{
    // grestore also brings back the older colour, which does no harm because the drawing methods
    // set their colour before they paint.
    if (clipped_)
        put("grestore\n");
    clipped_ = false;
}

int CPrinterDC::GetClipBox(RECT *r) const
{
    // Without a clip the box is the whole sheet.
    double box[4] = {0, 0, (double)kPageWidth, (double)kPageHeight};
    if (clipped_)
        std::copy(clip_, clip_ + 4, box);
    POINT p[2] = {{(LONG)std::lround(box[0]), (LONG)std::lround(box[1])}, {(LONG)std::lround(box[2]), (LONG)std::lround(box[3])}};
    DPtoLP(p, 2);
    *r = RECT {p[0].x, p[0].y, p[1].x, p[1].y};
    // Clips that do not overlap leave a right edge at or before the left one, or likewise top and
    // bottom, which counts as empty. The rectangle is filled in even then. In MM_LOMETRIC its
    // bottom is the smaller number.
    return box[2] > box[0] && box[3] > box[1] ? SIMPLEREGION : NULLREGION;
}

void CPrinterDC::LPtoDP(SIZE *s) const
{
    // A size is only scaled, without origin or sign change; in MM_TEXT it is already in points.
    if (mapMode_ == MM_LOMETRIC)
        *s = SIZE {(LONG)std::lround(s->cx * kPointsPerUnit), (LONG)std::lround(s->cy * kPointsPerUnit)};
}

void CPrinterDC::DPtoLP(SIZE *s) const
{
    *s = SIZE {logical((double)s->cx), logical((double)s->cy)};
}

BOOL CPrinterDC::LineTo(int x, int y)
{
    POINT from = pos_;
    // The position moves before the pen is looked at, so even an invisible line takes the next one
    // to its end.
    pos_ = POINT {x, y};
    int style = pen_ ? pen_->style_ : PS_SOLID;
    if (style == PS_NULL)
        return TRUE;
    colour(resolve(pen_ ? pen_->colour_ : RGB(0, 0, 0)));
    // The dash pattern is switched back after the stroke, as it would otherwise carry over to
    // later lines.
    put("newpath %s %s moveto %s %s lineto%s stroke%s\n", num(devX((int)from.x)).c_str(),
        num(kPageHeight - devY((int)from.y)).c_str(), num(devX(x)).c_str(), num(kPageHeight - devY(y)).c_str(),
        style == PS_DOT ? " [1 1] 0 setdash" : "", style == PS_DOT ? " [] 0 setdash" : "");
    return TRUE;
}
BOOL CPrinterDC::PolyPolyline(const POINT *points, const DWORD *counts, int n)
{
    // After each polyline the pointer moves past its points: with counts 3 and 2 the second begins
    // at points[3]. The step reads counts[i] before i grows.
    for (int i = 0; i < n; points += counts[i], i++)
        for (DWORD k = 0; k < counts[i]; k++) {
            if (k == 0)
                MoveTo((int)points[k].x, (int)points[k].y);
            else
                LineTo((int)points[k].x, (int)points[k].y);
        }
    return TRUE;
}
void CPrinterDC::FillRect(const RECT &r, CBrush *brush)
{
    if (!brush || brush->kind_ == CBrush::kNone || brush->kind_ == CBrush::kNull)
        return;
    // A brush that is neither solid nor empty prints as a plain area in the text colour.
    colour(resolve(brush->kind_ == CBrush::kSolid ? brush->colour_ : text_));
    put("%s rectfill\n", rectText(r).c_str());
}
BOOL CPrinterDC::PatBlt(int x, int y, int w, int h, DWORD rop)
{
    RECT r {x, y, x + w, y + h};
    if (rop == WHITENESS || rop == BLACKNESS)
        FillSolidRect(r, rop == WHITENESS ? RGB(255, 255, 255) : RGB(0, 0, 0));
    else if (rop == PATCOPY)
        FillRect(r, brush_);
    return TRUE;
}
BOOL CPrinterDC::BitBlt(int x, int y, int w, int h, CBitmapDC *src, int sx, int sy, DWORD rop)
{
    if (!src || w == 0 || h == 0 || rop == SRCPAINT)
        return TRUE;
    HBITMAP from = src->bitmap();
    // the source's part: as many of its pixels as w, h are of its units
    POINT s[2] = {{sx, sy}, {sx + w, sy + h}};
    // Source corners go through the source's own mapping and may come out swapped, hence the
    // minima and absolute differences below.
    src->LPtoDP(s, 2);
    long sx0 = std::min(s[0].x, s[1].x), sy0 = std::min(s[0].y, s[1].y);
    long sw = std::min(std::labs(s[1].x - s[0].x), (long)from->width - sx0);
    long sh = std::min(std::labs(s[1].y - s[0].y), (long)from->height - sy0);
    if (sw <= 0 || sh <= 0 || sx0 < 0 || sy0 < 0)
        return TRUE;
    RECT r {x, y, x + w, y + h};
    double x0 = std::min(devX(r.left), devX(r.right)), x1 = std::max(devX(r.left), devX(r.right));
    double y1 = std::max(devY(r.top), devY(r.bottom)), y0 = std::min(devY(r.top), devY(r.bottom));
    // Only SRCCOPY lays down the background of a mono picture; with other codes the sheet shows
    // through between the ink.
    if (from->mono && rop == SRCCOPY) {
        colour(resolve(bk_));
        put("%s rectfill\n", rectText(r).c_str());
    }
    // The target becomes PostScript's unit square, with its origin at the lower left. The image
    // matrix's negative height puts the first row of data at the top.
    put("gsave %s %s translate %s %s scale\n", num(x0).c_str(), num(kPageHeight - y1).c_str(), num(x1 - x0).c_str(),
        num(y1 - y0).c_str());
    std::string hex;
    char b[4];
    if (from->mono) {
        // a mask of the ink: the picture's 0 pixels
        colour(resolve(text_));
        for (long j = 0; j < sh; j++) {
            // Each row starts on a new byte, leftmost pixel in the highest bit: a row of 0, 1, 0
            // gives a0, and 10 pixels take two bytes.
            for (long i = 0; i < sw; i += 8) {
                unsigned byte = 0;
                for (long k = 0; k < 8 && i + k < sw; k++)
                    if (!from->px[(size_t)(sy0 + j) * from->width + sx0 + i + k])
                        byte |= 0x80u >> k;
                snprintf(b, sizeof b, "%02x", byte);
                hex += b;
            }
        }
        put("%ld %ld true [%ld 0 0 -%ld 0 %ld] <%s> imagemask grestore\n", sw, sh, sw, sh, sh, hex.c_str());
    } else {
        for (long j = 0; j < sh; j++)
            for (long i = 0; i < sw; i++) {
                // Bits 16 to 23 go out first, then the middle and low bytes, the red, green, blue
                // order that colorimage expects.
                uint32_t v = from->px[(size_t)(sy0 + j) * from->width + sx0 + i];
                snprintf(b, sizeof b, "%02x", (unsigned)(v >> 16 & 0xFF));
                hex += b;
                snprintf(b, sizeof b, "%02x", (unsigned)(v >> 8 & 0xFF));
                hex += b;
                snprintf(b, sizeof b, "%02x", (unsigned)(v & 0xFF));
                hex += b;
            }
        put("%ld %ld 8 [%ld 0 0 -%ld 0 %ld] <%s> false 3 colorimage grestore\n", sw, sh, sw, sh, sh, hex.c_str());
    }
    return TRUE;
}
