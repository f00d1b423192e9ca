#include "views/vprint.h"

#include "views/vhooks.h"
#include "views/vnotifier.h"
#include "views/vrsc.h"

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>
#include <strings.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

V_DEFINE_CLASS(VRectangle, VObject)
V_DEFINE_CLASS(VPrinter, VObject)
V_DEFINE_ABSTRACT(VPrintDialog, VDialog)
V_DEFINE_CLASS(VPort, VObject)
V_DEFINE_CLASS(VPen, VObject)
V_DEFINE_CLASS(VBrush, VObject)
V_DEFINE_CLASS(VPointArray, VObject)
V_DEFINE_ABSTRACT(VPrintAbort, VDialog)
V_DEFINE_CLASS(VRubberBand, VObject)

// Printers.

VPrinter::VPrinter()
{
    const char *home = getenv("HOME");
    file = std::string(home && *home ? home : ".") + "/ruduvoz.ps";
}

std::vector<std::string> VPrinter::commandWords(const char *command)
{
    std::vector<std::string> words;
    std::string w;
    bool in = false, quoted = false;
    for (const char *p = command ? command : ""; *p; p++) {
        if (*p == '"') {
            quoted = !quoted;
            in = true;
        } else if (!quoted && (*p == ' ' || *p == '\t')) {
            if (in)
                words.push_back(w);
            w.clear();
            in = false;
        } else {
            w += *p;
            in = true;
        }
    }
    if (in)
        words.push_back(w);
    return words;
}

// The printer dialog.

namespace {
constexpr int kDialogW = 360, kDialogH = 150;

// The dialog's own texts: a language's table that lacks one of these keys
// answers nothing, and a blank label beside each choice left the user
// guessing which field is the file and which the command.
const char *printLabel(const char *key, const char *english)
{
    const char *t = views::translate(key, english);
    return t && *t ? t : english;
}
}  // namespace

VPrintDialog::VPrintDialog(VPrinter &printer, VWindow *parent)
    : VDialog(VFrame(0, 0, kDialogW, kDialogH), parent, "PrintDialog", StyleCaption | StyleCloseBox),
      printer_(printer)
{
    realize();
    toFile_ = new VRadioButton(VFrame(10, 10, 110, 28), this, "ToFile", StyleDefault,
                               printLabel("PRINT_TO_FILE_TXT", "File:"));
    file_ = new VEditLine(VFrame(125, 8, 225, 32), this, "FileEditLine");
    toCommand_ = new VRadioButton(VFrame(10, 50, 110, 28), this, "ToCommand", StyleDefault,
                                  printLabel("PRINT_COMMAND_TXT", "Command:"));
    command_ = new VEditLine(VFrame(125, 48, 225, 32), this, "CommandEditLine");
    auto *ok = new VButton(VFrame(40, 100, 110, 34), this, "OKButton", StyleDefaultButton,
                           views::translate("PUSHBTTN_OK_TXT", "OK"));
    auto *cancel = new VButton(VFrame(210, 100, 110, 34), this, "CancelButton", StyleDefault,
                               views::translate("PUSHBTTN_CANCEL_TXT", "Cancel"));
    ok->uponClick(this, methodOf(VPrintDialog, okPressed));
    cancel->uponClick(this, methodOf(VDialog, cancelPressed));
    toFile_->check(printer.destination == VPrinter::ToFile);
    toCommand_->check(printer.destination == VPrinter::ToCommand);
    file_->putText(printer.file.c_str());
    command_->putText(printer.command.c_str());
    setTitle(printLabel("PRINTER_SETUP_TITLE", "Printer"));
}

long VPrintDialog::okPressed(VObject &)
{
    printer_.destination = toCommand_->isChecked() ? VPrinter::ToCommand : VPrinter::ToFile;
    printer_.file = file_->getText();
    printer_.command = command_->getText();
    ok();
    return 1;
}

bool VPrintDialog::setup(VPrinter &printer, VWindow *parent)
{
    if (!notifier.hasDisplay())
        return false;
    VPrintDialog d(printer, parent);
    return d.modal() == 1;
}

// Ports: the document is PostScript built in memory.

namespace {
std::string psString(const char *text)
{
    std::string s = "(";
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text ? text : ""); *p; p++) {
        if (*p == '(' || *p == ')' || *p == '\\') {
            s += '\\';
            s += char(*p);
        } else if (*p < 32 || *p > 126) {
            char o[8];
            snprintf(o, sizeof o, "\\%03o", *p);
            s += o;
        } else {
            s += char(*p);
        }
    }
    return s + ")";
}

long long steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
// How often a long print lets its abort box in.
constexpr long long kBusyEveryMs = 50;
}  // namespace

void VPort::lookBusy()
{
    sinceBusy_ = 0;
    long long now = steadyMs();
    if (now - lastBusy_ < kBusyEveryMs)
        return;
    lastBusy_ = now;
    busy_();
}

VPort::~VPort()
{
    if (open_) {
        aborted_ = true;
        close();
    }
}

bool VPort::openOn(const VPrinter *printer)
{
    if (open_ || !printer)
        return false;
    printer_ = *printer;
    ps_.clear();
    error_.clear();
    stopped_.clear();
    aborted_ = false;
    pages_ = 0;
    scale_ = 1.0;
    open_ = true;
    line("%!PS-Adobe-3.0");
    line("%%Creator: Ruduvoz");
    line("%%BoundingBox: 0 0 " + std::to_string(printer_.pageWidth) + " " + std::to_string(printer_.pageHeight));
    line("%%Pages: (atend)");
    line("%%EndComments");
    newPage();
    return true;
}

void VPort::newPage()
{
    if (!open_)
        return;
    if (clipped_)
        line("grestore"), clipped_ = false;
    if (pages_)
        line("grestore showpage");
    pages_++;
    line("%%Page: " + std::to_string(pages_) + " " + std::to_string(pages_));
    // Window pixels from the top-left corner, 0.75 point each.
    char t[128];
    snprintf(t, sizeof t, "gsave 0 %d translate %.4f %.4f scale 1 setlinewidth /Helvetica 12 selectfont",
             printer_.pageHeight, 0.75 * scale_, -0.75 * scale_);
    line(t);
    // A page starts with PostScript's own line state: what the drawing
    // chose goes on onto it.
    dashed_ = false;
    restoreLineState();
}

void VPort::restoreLineState()
{
    // From what the port noted of them: the pen and font themselves may be
    // gone (a drawing's own pens often are once it returns).
    selectPrinterFont();
    if (penSet_) {
        VPen kept(VColor(0, 0, 0), penWidth_, penType_);
        applyPen(&kept);
    }
}

void VPort::pageSize(int *width, int *height) const
{
    *width = *height = 0;
    if (window_)
        return;
    *width = int(printer_.pageWidth / (0.75 * scale_));
    *height = int(printer_.pageHeight / (0.75 * scale_));
}

void VPort::clip(int x, int y, int w, int h)
{
    if (!open_)
        return;
    w = std::max(w, 0), h = std::max(h, 0);
    if (window_) {
        // X keeps a clip in 16 bits.
        auto fit = [](int v, int lo, int hi) { return std::min(std::max(v, lo), hi); };
        XRectangle r{short(fit(x, -32768, 32767)), short(fit(y, -32768, 32767)),
                     (unsigned short)fit(w, 0, 65535), (unsigned short)fit(h, 0, 65535)};
        XSetClipRectangles(notifier.display(), static_cast<GC>(gc_), 0, 0, &r, 1, Unsorted);
        clipped_ = true;
        return;
    }
    unclip();
    // The graphics state saved with the clip comes back with unclip(); the
    // port's own record of its dashes goes back with it.
    dashedAtClip_ = dashed_;
    line("gsave newpath " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
         std::to_string(h) + " rectclip newpath");
    clipped_ = true;
}

void VPort::unclip()
{
    if (!open_ || !clipped_)
        return;
    clipped_ = false;
    if (window_) {
        XSetClipMask(notifier.display(), static_cast<GC>(gc_), None);
        return;
    }
    line("grestore");
    // The font and pen chosen inside the clip stay the port's.
    dashed_ = dashedAtClip_;
    restoreLineState();
}

void VPort::scale(double factor)
{
    if (factor <= 0)
        return;
    char t[64];
    snprintf(t, sizeof t, "%.4f %.4f scale", factor / scale_, factor / scale_);
    scale_ = factor;
    if (open_)
        line(t);
}

bool VPort::openOn(VDisplay *display)
{
    if (auto *printer = dynamic_cast<VPrinter *>(display))
        return openOn(static_cast<const VPrinter *>(printer));
    return openOn(dynamic_cast<VWindow *>(display));
}

Display *VPort::xDisplay() const { return window_ ? notifier.display() : nullptr; }

bool VPort::openOn(VWindow *window)
{
    Display *d = notifier.display();
    if (open_ || !window || !d)
        return false;
    // Application views and views draw on their drawing areas.
    Widget w = window->eventWidget();
    if (!w || !XtIsRealized(w))
        return false;
    window_ = XtWindow(w);
    gc_ = XCreateGC(d, window_, 0, nullptr);
    open_ = true;
    aborted_ = false;
    error_.clear();
    ps_.clear();
    return true;
}

void VPort::foreground(const VColor &c)
{
    if (window_) {
        VColor copy = c;
        copy.realize();
        XSetForeground(notifier.display(), static_cast<GC>(gc_), copy.pixel());
        return;
    }
    char t[64];
    snprintf(t, sizeof t, "%.3f %.3f %.3f setrgbcolor", c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0);
    line(t);
}

void VPort::useColor(const VColor &c)
{
    if (open_)
        foreground(c);
}

void VPort::usePen(const VPen *pen)
{
    pen_ = pen;
    penSet_ = pen != nullptr;
    if (pen)
        penWidth_ = pen->width, penType_ = pen->type;
    if (open_ && pen)
        applyPen(pen);
}

void VPort::applyPen(const VPen *pen)
{
    // Dashes of 4 on 4 pixels, dots of 1 on 2, scaled with the width.
    int on = pen->type == VPen::Dashed ? 4 * pen->width : pen->width;
    int off = pen->type == VPen::Dashed ? 4 * pen->width : 2 * pen->width;
    if (window_) {
        Display *d = notifier.display();
        GC gc = static_cast<GC>(gc_);
        if (pen->type == VPen::Solid) {
            XSetLineAttributes(d, gc, unsigned(pen->width), LineSolid, CapButt, JoinMiter);
        } else {
            char dashes[2] = {char(on > 127 ? 127 : on), char(off > 127 ? 127 : off)};
            XSetLineAttributes(d, gc, unsigned(pen->width), LineOnOffDash, CapButt, JoinMiter);
            XSetDashes(d, gc, 0, dashes, 2);
        }
        return;
    }
    line(std::to_string(pen->width) + " setlinewidth");
    if (pen->type != VPen::Solid)
        line("[" + std::to_string(on) + " " + std::to_string(off) + "] 0 setdash");
    else if (dashed_)
        line("[] 0 setdash");
    dashed_ = pen->type != VPen::Solid;
}

void VPort::useBrush(const VBrush *brush) { brush_ = brush; }

bool clip_segment(double &x0, double &y0, double &x1, double &y1, double left, double top, double right,
                  double bottom)
{
    double t0 = 0, t1 = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy}, q[4] = {x0 - left, right - x0, y0 - top, bottom - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const double ox = x0, oy = y0;
    x0 = ox + t0 * dx, y0 = oy + t0 * dy;
    x1 = ox + t1 * dx, y1 = oy + t1 * dy;
    return true;
}

void VPort::moveTo(int x, int y)
{
    penX_ = x, penY_ = y;
    if (open_)
        line(std::to_string(x) + " " + std::to_string(y) + " moveto");
}

void VPort::lineTo(int x, int y)
{
    if (!open_)
        return;
    if (pen_)
        foreground(pen_->color);
    // The protocol carries a line's ends in 16 bits: an end beyond that
    // (a long line of a large drawing, its far end scrolled out of sight)
    // would wrap round and draw the line elsewhere, across what is shown.
    // The line is cut to the range that fits (with room to spare for the
    // line's width), along itself.
    double x0 = penX_, y0 = penY_, x1 = x, y1 = y;
    if (window_ && clip_segment(x0, y0, x1, y1, -32000, -32000, 32000, 32000))
        XDrawLine(notifier.display(), window_, static_cast<GC>(gc_), int(std::lround(x0)), int(std::lround(y0)),
                  int(std::lround(x1)), int(std::lround(y1)));
    line(std::to_string(x) + " " + std::to_string(y) + " lineto stroke " + std::to_string(x) + " " +
         std::to_string(y) + " moveto");
    penX_ = x, penY_ = y;
}

void VPort::rectangle(int x, int y, int w, int h, bool fill)
{
    if (!open_ || w <= 0 || h <= 0)
        return;
    Display *d = notifier.display();
    std::string at = std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " + std::to_string(h);
    // Filled with the brush and framed with the pen when they are set;
    // otherwise filled or framed in the colour last used.
    if (fill || brush_) {
        fillWithBrush(brush_);
        if (window_)
            XFillRectangle(d, window_, static_cast<GC>(gc_), x, y, unsigned(w), unsigned(h));
        line(at + " rectfill");
        if (window_)
            XSetFillStyle(d, static_cast<GC>(gc_), FillSolid);
    }
    if (!fill || pen_) {
        if (pen_)
            foreground(pen_->color);
        if (window_)
            XDrawRectangle(d, window_, static_cast<GC>(gc_), x, y, unsigned(w - 1), unsigned(h - 1));
        line(at + " rectstroke");
    }
}

void VPort::polygon(const VPointArray &points)
{
    int n = points.count();
    if (!open_ || n < 2)
        return;
    std::vector<XPoint> xp;
    for (int i = 0; i < n; i++)
        xp.push_back(XPoint{short(points.at(i).x), short(points.at(i).y)});
    // The outline is closed even when the caller did not repeat the start.
    if (xp.front().x != xp.back().x || xp.front().y != xp.back().y)
        xp.push_back(xp.front());
    std::string path;
    for (size_t i = 0; i < xp.size(); i++)
        path += std::to_string(xp[i].x) + " " + std::to_string(xp[i].y) + (i ? " lineto " : " moveto ");
    path += "closepath";
    Display *d = notifier.display();
    if (brush_) {
        fillWithBrush(brush_);
        if (window_) {
            XFillPolygon(d, window_, static_cast<GC>(gc_), xp.data(), int(xp.size()), Complex, CoordModeOrigin);
            XSetFillStyle(d, static_cast<GC>(gc_), FillSolid);
        }
        line("newpath " + path + " fill");
    }
    if (pen_ || !brush_) {
        if (pen_)
            foreground(pen_->color);
        if (window_)
            XDrawLines(d, window_, static_cast<GC>(gc_), xp.data(), int(xp.size()), CoordModeOrigin);
        line("newpath " + path + " stroke");
    }
}

void VPort::fillWithBrush(const VBrush *brush)
{
    if (!brush)
        return;
    if (brush->pattern != VBrush::HalfTone || !window_) {
        // Paper gets the half-tone's mean colour.
        if (brush->pattern == VBrush::HalfTone)
            foreground(VColor((brush->color.red() + brush->background.red()) / 2,
                              (brush->color.green() + brush->background.green()) / 2,
                              (brush->color.blue() + brush->background.blue()) / 2));
        else
            foreground(brush->color);
        return;
    }
    Display *d = notifier.display();
    GC gc = static_cast<GC>(gc_);
    static Pixmap stipple = 0;
    if (!stipple) {
        static const char grey[] = {0x01, 0x02};
        stipple = XCreateBitmapFromData(d, DefaultRootWindow(d), grey, 2, 2);
    }
    VColor fg = brush->color, bg = brush->background;
    fg.realize(), bg.realize();
    XSetForeground(d, gc, fg.pixel());
    XSetBackground(d, gc, bg.pixel());
    XSetStipple(d, gc, stipple);
    XSetFillStyle(d, gc, FillOpaqueStippled);
}

void VPort::eraseRegion(int x, int y, int w, int h)
{
    if (!open_ || w <= 0 || h <= 0)
        return;
    if (window_) {
        XClearArea(notifier.display(), window_, x, y, unsigned(w), unsigned(h), False);
        return;
    }
    line("gsave 1 1 1 setrgbcolor " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
         std::to_string(h) + " rectfill grestore");
}

void VPort::invertRegion(int x, int y, int w, int h)
{
    if (!open_ || !window_ || w <= 0 || h <= 0)
        return;
    Display *d = notifier.display();
    GC gc = static_cast<GC>(gc_);
    XGCValues saved;
    XGetGCValues(d, gc, GCFunction | GCPlaneMask, &saved);
    XSetFunction(d, gc, GXinvert);
    XSetPlaneMask(d, gc, AllPlanes);
    XFillRectangle(d, window_, gc, x, y, unsigned(w), unsigned(h));
    XSetFunction(d, gc, saved.function);
    XSetPlaneMask(d, gc, saved.plane_mask);
}

void VPort::panel(int x, int y, int w, int h, int type, int bevel)
{
    if (!open_ || w <= 0 || h <= 0)
        return;
    if (bevel < 0)
        bevel = 0;
    if (bevel * 2 > w || bevel * 2 > h)
        bevel = std::min(w, h) / 2;
    VColor face = brush_ ? brush_->color : VColor::predefined(7);
    VColor light = VColor::predefined(16), dark = VColor::predefined(8);
    if (type == 2)
        std::swap(light, dark);
    Display *d = notifier.display();
    auto fill = [&](const VColor &c, std::vector<XPoint> pts) {
        foreground(c);
        if (window_) {
            XFillPolygon(d, window_, static_cast<GC>(gc_), pts.data(), int(pts.size()), Nonconvex, CoordModeOrigin);
            return;
        }
        std::string path;
        for (size_t i = 0; i < pts.size(); i++)
            path += std::to_string(pts[i].x) + " " + std::to_string(pts[i].y) + (i ? " lineto " : " moveto ");
        line("newpath " + path + "closepath fill");
    };
    auto P = [](int px, int py) { return XPoint{short(px), short(py)}; };
    int r = x + w, b = y + h;
    fill(face, {P(x, y), P(r, y), P(r, b), P(x, b)});
    if (bevel == 0)
        return;
    // The top and left edges in the light colour, bottom and right dark.
    fill(light, {P(x, y), P(r, y), P(r - bevel, y + bevel), P(x + bevel, y + bevel), P(x + bevel, b - bevel), P(x, b)});
    fill(dark, {P(r, b), P(x, b), P(x + bevel, b - bevel), P(r - bevel, b - bevel), P(r - bevel, y + bevel), P(r, y)});
}

void VPort::eraseRect(int x, int y, int w, int h, const VBrush *brush)
{
    const VBrush *kept = brush_;
    const VPen *keptPen = pen_;
    brush_ = brush, pen_ = nullptr;
    if (brush)
        rectangle(x, y, w, h, true);
    brush_ = kept, pen_ = keptPen;
    if (keptPen)
        foreground(keptPen->color);
}

void VPort::useFont(VFont *font)
{
    font_ = font;
    psFace_.clear();
    if (!font)
        return;
    psSize_ = font->size() > 0 ? font->size() : 12;
    // On paper the face is Helvetica (Times for "Times..."), bold and
    // oblique as the font asks.
    std::string face = strncasecmp(font->face(), "times", 5) == 0 ? "Times" : "Helvetica";
    const char *style = font->bold() ? (font->italic() ? (face == "Times" ? "-BoldItalic" : "-BoldOblique") : "-Bold")
                                     : (font->italic() ? (face == "Times" ? "-Italic" : "-Oblique") : "");
    if (face == "Times" && !*style)
        style = "-Roman";
    psFace_ = face + style;
    if (!open_)
        return;
    if (window_) {
        if (XFontStruct *f = font->fontStruct())
            XSetFont(notifier.display(), static_cast<GC>(gc_), f->fid);
        return;
    }
    selectPrinterFont();
}

void VPort::selectPrinterFont()
{
    if (!psFace_.empty())
        line("/" + psFace_ + " " + std::to_string(psSize_) + " selectfont");
}

void *VPort::fontSet()
{
    if (font_)
        return font_->fontSet();
    // The display's default: the font a window port draws with unless told.
    Display *d = notifier.display();
    return d ? VFont::createFontSet(d, "fixed") : nullptr;
}

void VPort::textExtents(const char *text, int n, int *width, int *height, bool ink)
{
    VFont::setExtents(static_cast<XFontSet>(fontSet()), text, n, width, height, ink);
}

int VPort::textWidth(const char *text)
{
    int w, h;
    textExtents(text, -1, &w, &h);
    return w;
}

int VPort::textHeight(const char *text)
{
    int w, h;
    textExtents(text, -1, &w, &h);
    return h;
}

void VPort::maxExtents(int *logicalW, int *logicalH, int *inkW, int *inkH)
{
    VFont::setMaxExtents(static_cast<XFontSet>(fontSet()), logicalW, logicalH, inkW, inkH);
}

int VPort::lineSpacing()
{
    int lw, lh, iw, ih;
    maxExtents(&lw, &lh, &iw, &ih);
    return lh;
}

double VPort::aspectRatio() const
{
    Display *d = notifier.display();
    if (!d)
        return 1.0;
    int s = DefaultScreen(d);
    // Millimetres per pixel down over millimetres per pixel across.
    double across = double(DisplayWidthMM(d, s)) / DisplayWidth(d, s);
    double down = double(DisplayHeightMM(d, s)) / DisplayHeight(d, s);
    return across > 0 ? down / across : 1.0;
}

void VPort::wrtText(const char *text, int x, int y)
{
    if (!open_)
        return;
    std::string t = text ? text : "";
    if (window_) {
        Display *d = notifier.display();
        if (bkColor_) {
            int w, h;
            textExtents(t.c_str(), -1, &w, &h);
            VColor bg = brush_ ? brush_->background : VColor::predefined(16);
            bg.realize();
            XGCValues saved;
            XGetGCValues(d, static_cast<GC>(gc_), GCForeground, &saved);
            XSetForeground(d, static_cast<GC>(gc_), bg.pixel());
            XFillRectangle(d, window_, static_cast<GC>(gc_), x, y, unsigned(w), unsigned(h));
            XSetForeground(d, static_cast<GC>(gc_), saved.foreground);
        }
        if (XFontSet set = font_ ? static_cast<XFontSet>(fontSet()) : nullptr) {
            // The top of the font's line at y: the line the font's boxes
            // measure, so that a text lands inside a box made that tall.
            XmbDrawString(d, window_, set, static_cast<GC>(gc_), x, y + VFont::setAscent(set), t.c_str(),
                          int(t.size()));
            return;
        }
        XFontStruct *f = XQueryFont(d, XGContextFromGC(static_cast<GC>(gc_)));
        int ascent = f ? f->ascent : 10;
        if (f)
            XFreeFontInfo(nullptr, f, 0);
        XDrawString(d, window_, static_cast<GC>(gc_), x, y + ascent, t.c_str(), int(t.size()));
        return;
    }
    // Upright text: the page's flipped axis is flipped back for the glyphs;
    // (x, y) is the text's top-left corner, as in a window.
    //
    // The drawing measured the text in the screen's font and made its box
    // that wide; the printer's face is another font with other widths. So
    // the text is written on paper where the screen font would put it: its
    // baseline at the screen font's ascent, its capitals as tall as the
    // screen font's, and stretched or narrowed across to the width the
    // screen font gives it. A name then fills its box on paper as it does
    // on the screen, never running past it.
    auto *set = static_cast<XFontSet>(fontSet());
    int width = 0, height = 0, capW = 0, capH = 0;
    VFont::setExtents(set, t.c_str(), -1, &width, &height, false);
    VFont::setExtents(set, "X", 1, &capW, &capH, true);
    int ascent = VFont::setAscent(set);
    if (width <= 0 || ascent <= 0) {
        // Nothing to measure with (no display): the face at the font's size.
        int size = font_ && font_->size() > 0 ? font_->size() : 12;
        line("gsave " + std::to_string(x) + " " + std::to_string(y + size) + " moveto 1 -1 scale " + psString(text) +
             " show grestore");
        return;
    }
    // The printer faces' capitals stand 0.72 of the size above the
    // baseline, their ascenders 0.75.
    double size = capH > 0 ? capH / 0.72 : ascent / 0.75;
    const std::string shown = psString(text);
    char at[128];
    snprintf(at, sizeof at, "gsave %d %d moveto /%s %.2f selectfont ", x, y + ascent,
             psFace_.empty() ? "Helvetica" : psFace_.c_str(), size);
    line(at + shown + " stringwidth pop dup 0 gt { " + std::to_string(width) +
         " exch div } { pop 1 } ifelse 1 scale 1 -1 scale " + shown + " show grestore");
}

void VPort::drawBitMap(VBitMap *bitmap, int x, int y)
{
    if (open_ && window_ && bitmap)
        bitmap->draw(window_, x, y);
}

bool VPort::close()
{
    if (!open_)
        return false;
    open_ = false;
    if (window_) {
        XFreeGC(notifier.display(), static_cast<GC>(gc_));
        XFlush(notifier.display());
        gc_ = nullptr;
        window_ = 0;
        return true;
    }
    line("grestore showpage");
    line("%%Trailer");
    line("%%Pages: " + std::to_string(pages_));
    line("%%EOF");
    if (aborted_)
        return true;   // dropped on purpose: nothing to deliver
    return printer_.destination == VPrinter::ToCommand ? deliverToCommand() : deliverToFile();
}

namespace {
bool writeAll(int fd, const std::string &s)
{
    size_t done = 0;
    while (done < s.size()) {
        ssize_t n = write(fd, s.data() + done, s.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}
}  // namespace

bool VPort::deliverToFile()
{
    const std::string &path = printer_.file;
    if (path.empty()) {
        error_ = "no file to print to";
        return false;
    }
    // Written beside the target and renamed over it: a failed print never
    // leaves half a document where the old file was.
    std::string tmp = path + ".XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0) {
        error_ = "cannot write " + path + ": " + strerror(errno);
        return false;
    }
    bool ok = writeAll(fd, ps_) && fchmod(fd, 0644) == 0 && fsync(fd) == 0;
    int err = errno;
    ok = ::close(fd) == 0 && ok;
    if (ok && rename(tmp.c_str(), path.c_str()) != 0)
        ok = false, err = errno;
    if (!ok) {
        unlink(tmp.c_str());
        error_ = "cannot write " + path + ": " + strerror(err);
    }
    return ok;
}

bool VPort::deliverToCommand()
{
    std::vector<std::string> words = VPrinter::commandWords(printer_.command.c_str());
    if (words.empty()) {
        error_ = "no print command";
        return false;
    }
    // The document goes through a private file, so a command that does not
    // read its input can neither block nor break the print.
    const char *dir = getenv("TMPDIR");
    std::string tmp = std::string(dir && *dir ? dir : "/tmp") + "/ruduvoz-print.XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0) {
        error_ = std::string("cannot make a print file: ") + strerror(errno);
        return false;
    }
    unlink(tmp.c_str());
    if (!writeAll(fd, ps_) || lseek(fd, 0, SEEK_SET) != 0) {
        error_ = std::string("cannot make a print file: ") + strerror(errno);
        ::close(fd);
        return false;
    }
    std::vector<char *> argv;
    for (auto &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fd);
    if (rc != 0) {
        error_ = "cannot run " + words[0] + ": " + strerror(rc);
        return false;
    }
    int status = 0;
    // A command may take long (a printer that does not answer): the abort
    // box is let in meanwhile, and its Cancel stops the command.
    for (;;) {
        pid_t done = waitpid(pid, &status, busy_ ? WNOHANG : 0);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            break;
        if (done == 0) {
            busy_();
            if (aborted_) {
                // Asked to end; made to, when it does not within a second.
                kill(pid, SIGTERM);
                for (int i = 0; waitpid(pid, &status, WNOHANG) == 0; ++i) {
                    if (i == 20)
                        kill(pid, SIGKILL);
                    poll(nullptr, 0, i < 20 ? 50 : 10);
                }
                stopped_ = words[0];
                return true;   // dropped on purpose, as an abort before delivery
            }
            // Until the display has something for the box, or a while.
            Display *d = notifier.display();
            pollfd p{d ? ConnectionNumber(d) : -1, POLLIN, 0};
            if (d)
                XFlush(d);
            poll(&p, d ? 1 : 0, int(kBusyEveryMs));
        }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    error_ = words[0] + (WIFEXITED(status) ? " ended with status " + std::to_string(WEXITSTATUS(status))
                                           : " ended by signal " + std::to_string(WTERMSIG(status)));
    return false;
}

// The abort box.

VPrintAbort::VPrintAbort(const char *title, const char *text, VPort *port, VWindow *parent)
    : VDialog(VFrame(0, 0, 260, 110), parent, "PrintAbort", StyleCaption), port_(port)
{
    realize();
    new VTextBox(VFrame(10, 10, 240, 30), this, "PrintText", StyleDefault, text ? text : "");
    cancel_ = new VButton(VFrame(80, 60, 100, 34), this, "CancelButton", StyleDefault,
                          views::translate("PUSHBTTN_CANCEL_TXT", "Cancel"));
    cancel_->uponClick(this, methodOf(VPrintAbort, cancelPressed));
    setTitle(title ? title : "");
    show();
}

bool VPrintAbort::letIn()
{
    Display *d = notifier.display();
    Widget own = outer();
    if (!d || !own || aborted_)
        return !aborted_;
    XFlush(d);
    struct Own {
        Display *display;
        Widget shell;
    } mine{d, own};
    // Events of the box's shell and of every widget inside it.
    auto ofBox = [](Display *, XEvent *ev, XPointer arg) -> Bool {
        auto *m = reinterpret_cast<Own *>(arg);
        for (Widget w = XtWindowToWidget(m->display, ev->xany.window); w; w = XtParent(w))
            if (w == m->shell)
                return True;
        return False;
    };
    // Presses count in the box, though the busy program takes none
    // elsewhere.
    const bool pressing = notifier.mousePressingOn();
    notifier.mousePressing(true);
    XEvent ev;
    while (!aborted_ && XCheckIfEvent(d, &ev, ofBox, reinterpret_cast<XPointer>(&mine)))
        XtDispatchEvent(&ev);
    notifier.mousePressing(pressing);
    XFlush(d);
    return !aborted_;
}

long VPrintAbort::cancelPressed(VObject &)
{
    aborted_ = true;
    if (port_)
        port_->abort();
    hide();
    return 1;
}

bool VPrintAbort::close()
{
    VString none;
    cancelPressed(none);
    return false;
}

// The rubber band.

namespace {
// The band's time limit: a message to the band's own window, which ends
// the wait for the pointer as an event does.
struct BandLimit {
    Display *display;
    Window window;
    Atom atom;
    bool reached = false;
};
void band_limit_reached(XtPointer closure, XtIntervalId *)
{
    auto *limit = static_cast<BandLimit *>(closure);
    limit->reached = true;
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = limit->window;
    ev.xclient.message_type = limit->atom;
    ev.xclient.format = 32;
    XSendEvent(limit->display, limit->window, False, NoEventMask, &ev);
    XFlush(limit->display);
}
}  // namespace

int VRubberBand::resize(int x, int y, int mode, VWindow *within, int limitMs)
{
    Display *d = notifier.display();
    VWindow *on = window_ ? window_ : within;
    Widget w = on ? on->widget() : nullptr;
    frame_ = VFrame(x, y, 0, 0);
    if (!d || !w || !XtIsRealized(w))
        return 0;
    Window win = XtWindow(w);
    GC gc = XCreateGC(d, win, 0, nullptr);
    XSetFunction(d, gc, GXxor);
    XSetForeground(d, gc, WhitePixel(d, DefaultScreen(d)) ^ BlackPixel(d, DefaultScreen(d)));
    XSetSubwindowMode(d, gc, IncludeInferiors);
    bool grabbed = XGrabPointer(d, win, False, ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                                GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
    auto draw = [&] {
        if (frame_.w > 0 && frame_.h > 0)
            XDrawRectangle(d, win, gc, frame_.x, frame_.y, unsigned(frame_.w), unsigned(frame_.h));
    };
    auto follow = [&](int px, int py) {
        draw();
        if (mode & RightEdge)
            frame_.w = std::max(0, px - x);
        if (mode & BottomEdge)
            frame_.h = std::max(0, py - y);
        draw();
        if (client_ && resized_)
            (client_->*resized_)(frame_.x, frame_.y, frame_.w, frame_.h, 0);
    };
    bool released = false;
    // The button may already be up when the band starts (the grab above
    // holds every later release for this window).
    Window root, child;
    int rx, ry, wx, wy;
    unsigned mask = 0;
    if (XQueryPointer(d, win, &root, &child, &rx, &ry, &wx, &wy, &mask) &&
        !(mask & (Button1Mask | Button2Mask | Button3Mask))) {
        follow(wx, wy);
        released = true;
    }
    // Asleep until the pointer moves or its button comes up, while the
    // toolkit goes on with its timers and inputs (the engine's messages)
    // and every window is drawn again where it is exposed: the program
    // stays awake to everything but the user's other input, which the
    // drag holds back.
    XtAppContext app = notifier.appContext();
    BandLimit limit{d, win, XInternAtom(d, "_CELVANE_RUBBER_BAND_LIMIT", False)};
    XtIntervalId timer = 0;
    std::vector<XRectangle> exposed;
    if (!released && app)
        timer = XtAppAddTimeOut(app, static_cast<unsigned long>(std::max(limitMs, 0)), band_limit_reached, &limit);
    while (!released && app) {
        XEvent ev;
        XtAppNextEvent(app, &ev);
        if (ev.type == ClientMessage && ev.xclient.window == win && ev.xclient.message_type == limit.atom)
            break;
        if (ev.xany.window == win && ev.type == MotionNotify) {
            // Only the latest place counts when the pointer ran ahead.
            while (XCheckTypedWindowEvent(d, win, MotionNotify, &ev)) {
            }
            follow(ev.xmotion.x, ev.xmotion.y);
        } else if (ev.xany.window == win && ev.type == ButtonRelease) {
            follow(ev.xbutton.x, ev.xbutton.y);
            released = true;
        } else if (ev.type == KeyPress || ev.type == KeyRelease || ev.type == ButtonPress ||
                   ev.type == ButtonRelease || ev.type == MotionNotify) {
            // The user's other input waits for the band.
        } else if (ev.xany.window == win && (ev.type == Expose || ev.type == GraphicsExpose)) {
            // The server cleared the parts exposed, band and all, and the
            // window paints them at the last part of the exposure: the
            // band is drawn again there (only there, the xor would take it
            // off elsewhere) once they are painted.
            const bool gfx = ev.type == GraphicsExpose;
            exposed.push_back({short(gfx ? ev.xgraphicsexpose.x : ev.xexpose.x),
                               short(gfx ? ev.xgraphicsexpose.y : ev.xexpose.y),
                               static_cast<unsigned short>(gfx ? ev.xgraphicsexpose.width : ev.xexpose.width),
                               static_cast<unsigned short>(gfx ? ev.xgraphicsexpose.height : ev.xexpose.height)});
            const int count = gfx ? ev.xgraphicsexpose.count : ev.xexpose.count;
            XtDispatchEvent(&ev);
            if (count == 0) {
                XSetClipRectangles(d, gc, 0, 0, exposed.data(), int(exposed.size()), Unsorted);
                draw();
                XSetClipMask(d, gc, None);
                exposed.clear();
            }
        } else {
            XtDispatchEvent(&ev);
        }
        if (limit.reached && !released)
            break;
    }
    if (timer && !limit.reached)
        XtRemoveTimeOut(timer);
    draw();   // the band goes
    if (grabbed)
        XUngrabPointer(d, CurrentTime);
    XFreeGC(d, gc);
    XFlush(d);
    return released && frame_.w > 0 && frame_.h > 0 ? 1 : 0;
}
