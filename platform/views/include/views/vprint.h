// Printing: a printer is a PostScript destination, either a file or a
// command that reads the document on its standard input (run directly, with
// no shell between). The printer dialog chooses it; a port opened on a
// printer collects the drawing and delivers the document when it closes; an
// abort box lets the user drop a print under way; a rubber band lets the
// user drag out an area of a window.
#pragma once

#include "views/vdialog.h"
#include "views/vdraw.h"

#include <functional>
#include <string>
#include <vector>

class VRectangle : public VObject {
    V_DECLARE_CLASS(VRectangle)
public:
    VRectangle() = default;
    VRectangle(int x_, int y_, int w_, int h_) : x(x_), y(y_), w(w_), h(h_) {}
    void set(int x_, int y_, int w_, int h_) { x = x_, y = y_, w = w_, h = h_; }
    int x = 0, y = 0, w = 0, h = 0;
};

class VPrinter : public VDisplay {
    V_DECLARE_CLASS(VPrinter)
public:
    enum Destination { ToFile = 0, ToCommand = 1 };
    // A new printer writes "ruduvoz.ps" in the home directory.
    VPrinter();
    int destination = ToFile;
    std::string file;
    std::string command;
    // The page in PostScript points (A4 by default).
    int pageWidth = 595, pageHeight = 842;
    // The command's words: split at blanks, a double-quoted word may hold
    // blanks. Nothing else is special (no shell reads it).
    static std::vector<std::string> commandWords(const char *command);
};

// The printer dialog: file or command, and their texts. Answers true when
// the user confirmed (the printer then holds the choice), false on Cancel
// or a close, leaving the printer as it was.
class VPrintDialog : public VDialog {
    V_DECLARE_CLASS(VPrintDialog)
public:
    static bool setup(VPrinter &printer, VWindow *parent = nullptr);
    long okPressed(VObject &);

protected:
    VPrintDialog(VPrinter &printer, VWindow *parent);

private:
    VPrinter &printer_;
    VRadioButton *toFile_ = nullptr, *toCommand_ = nullptr;
    VEditLine *file_ = nullptr, *command_ = nullptr;
};

// A pen draws lines and frames; a brush fills.
class VPen : public VObject {
    V_DECLARE_CLASS(VPen)
public:
    enum LineType { Solid = 0, Dashed = 1, Dotted = 2 };
    VPen() = default;
    explicit VPen(const VColor &c, int width = 1, int type = Solid)
        : color(c), width(width < 1 ? 1 : width), type(type)
    {
    }
    void lineWidth(int w) { width = w < 1 ? 1 : w; }
    VColor color;
    int width = 1;
    int type = Solid;
};

// Fill patterns: 2 solid in the colour; 4 a half-tone of the colour over
// the background colour (the monochrome screens' grey).
class VBrush : public VObject {
    V_DECLARE_CLASS(VBrush)
public:
    enum Pattern { Solid = 2, HalfTone = 4 };
    VBrush() = default;
    explicit VBrush(const VColor &c) : color(c) {}
    VBrush(int pattern, const VColor &fg, const VColor &bg) : color(fg), background(bg), pattern(pattern) {}
    VColor color;
    VColor background{255, 255, 255};
    int pattern = Solid;
};

class VBitMap;

// The corners of a polygon, in order.
class VPointArray : public VObject {
    V_DECLARE_CLASS(VPointArray)
public:
    struct Point {
        int x, y;
    };
    VPointArray() = default;
    explicit VPointArray(int capacity) { points_.reserve(capacity > 0 ? size_t(capacity) : 0); }
    void add(int x, int y) { points_.push_back(Point{x, y}); }
    int count() const { return int(points_.size()); }
    const Point &at(int i) const { return points_[size_t(i)]; }
    void set(int i, int x, int y)
    {
        if (i >= 0 && i < count())
            points_[size_t(i)] = Point{x, y};
    }
    void clear() { points_.clear(); }

private:
    std::vector<Point> points_;
};

// Drawing on a window, or onto a printer. Coordinates are window pixels
// from the top-left corner; on a printer a pixel prints as 0.75 point,
// times the scale.
class VPort : public VObject {
    V_DECLARE_CLASS(VPort)
public:
    VPort() = default;
    // A port kept for one display (a window or a printer): open() opens it
    // there, as often as needed.
    explicit VPort(VDisplay *display) : display_(display) {}
    ~VPort() override;
    VPort(const VPort &) = delete;
    VPort &operator=(const VPort &) = delete;
    // Starts a document for the printer (the port keeps a copy of it).
    bool openOn(const VPrinter *printer);
    // Draws on a window (an application view's drawing area); false when
    // the window has no widgets on a display.
    bool openOn(VWindow *window);
    // Either of the two, by what the display is.
    bool openOn(VDisplay *display);
    // On the port's own display (false without one).
    virtual bool open() { return openOn(display_); }
    VDisplay *display() const { return display_; }
    bool isOpen() const { return open_; }
    bool onWindow() const { return window_ != 0; }
    // Pens frame and draw lines, brushes fill (null: the colour last used).
    void usePen(const VPen *pen);
    void useBrush(const VBrush *brush);
    const VPen *currentPen() const { return pen_; }
    const VBrush *currentBrush() const { return brush_; }
    // A picture at (x, y) of a window (printers leave pictures out).
    void drawBitMap(VBitMap *bitmap, int x, int y);
    void scale(double factor);
    void useColor(const VColor &c);
    void moveTo(int x, int y);
    void lineTo(int x, int y);
    void rectangle(int x, int y, int w, int h, bool fill = false);
    // A polygon filled with the brush and outlined with the pen, closed
    // whether or not the last point repeats the first. Without a brush it
    // is only outlined, without a pen only filled.
    void polygon(const VPointArray &points);
    // Fills the rectangle with the brush (the port's brush stays as it was).
    void eraseRect(int x, int y, int w, int h, const VBrush *brush);
    // Text with (x, y) its top-left corner, in the port's font; with the
    // background colour on, its box is first filled with the brush's
    // background colour. On a printer the text takes the place the screen
    // font gives it (the width textExtents measures), whatever the
    // printer's face.
    void wrtText(const char *text, int x, int y);
    void enableBkColor(bool on) { bkColor_ = on; }
    // Back to the window's own background (printers: white).
    void eraseRegion(int x, int y, int w, int h);
    // Inverts every pixel of the rectangle (a window's selection mark;
    // printers leave it out).
    void invertRegion(int x, int y, int w, int h);
    // A bevelled panel: type 1 raised, 2 sunken, `bevel` pixels of edge
    // over a face in the brush's colour (the kit's grey without one).
    void panel(int x, int y, int w, int h, int type, int bevel);
    // For direct Xlib drawing while the port is open on a window.
    Display *xDisplay() const;
    unsigned long xWindow() const { return window_; }
    GC xGC() const { return static_cast<GC>(gc_); }

    // Fonts: text is written and measured in the font in use (not owned;
    // null goes back to the display's default font).
    void useFont(VFont *font);
    VFont *currentFont() const { return font_; }
    // The extents of the first n bytes of text (n < 0: all of it) in the
    // font in use: the logical box, or the ink box when `ink`. 0 x 0 when
    // the port has no font set to measure with.
    void textExtents(const char *text, int n, int *width, int *height, bool ink = false);
    int textWidth(const char *text);
    int textHeight(const char *text);
    // The largest logical and ink boxes of any character of the font.
    void maxExtents(int *logicalW, int *logicalH, int *inkW, int *inkH);
    // The distance between two text lines, and the screen's pixel aspect
    // ratio (height of a pixel over its width).
    int lineSpacing();
    double aspectRatio() const;
    // Ends the page and starts the next one; the font, pen and scale in
    // use go on onto it, a clip does not.
    void newPage();
    // The page in drawing pixels at the scale in use (0 x 0 on a window):
    // what a drawing may cover before it runs off the paper.
    void pageSize(int *width, int *height) const;
    // Nothing is drawn outside the rectangle until unclip(): a part of a
    // drawing printed ends at its edges, whatever crosses them. Clips do
    // not nest; a second clip replaces the first. On a printer a scale
    // set while clipped ends with the clip: set it before.
    void clip(int x, int y, int w, int h);
    void unclip();
    bool clipped() const { return clipped_; }
    // Drops the document: close() then delivers nothing, and what is
    // drawn after it is not kept (a long drawing runs out at once).
    void abort() { aborted_ = true; }
    bool aborted() const { return aborted_; }
    // Called now and then while a printer's document is drawn and while a
    // print command runs (a few times a second at most), so that an abort
    // box can take its Cancel in a long print; null: never.
    void whileBusy(std::function<void()> call) { busy_ = std::move(call); }
    // The print command an abort stopped while it ran ("" when none was
    // running): it may have had part of the document, or all of it.
    const std::string &stoppedCommand() const { return stopped_; }
    // Ends the document and delivers it: the file is replaced whole, or the
    // command runs with the document on its standard input and must end
    // with status 0. False (and error() says why) when that fails.
    virtual bool close();
    const std::string &error() const { return error_; }
    const std::string &document() const { return ps_; }

private:
    void line(const std::string &s)
    {
        if (window_ || aborted_)
            return;
        ps_ += s, ps_ += '\n';
        if (busy_ && ++sinceBusy_ >= kLinesPerLook)
            lookBusy();
    }
    // The clock is looked at every so many lines of the document.
    static constexpr int kLinesPerLook = 64;
    int sinceBusy_ = 0;
    void lookBusy();
    std::function<void()> busy_;
    long long lastBusy_ = 0;   // steady clock, ms
    void foreground(const VColor &c);
    unsigned long window_ = 0;   // the X window drawn on, or 0 for a printer
    void *gc_ = nullptr;
    int penX_ = 0, penY_ = 0;
    const VPen *pen_ = nullptr;
    const VBrush *brush_ = nullptr;
    VFont *font_ = nullptr;
    VDisplay *display_ = nullptr;
    bool dashed_ = false, bkColor_ = false, clipped_ = false, dashedAtClip_ = false;
    // The PostScript face the font in use prints in ("Helvetica-Bold"...).
    std::string psFace_;
    int psSize_ = 12;
    // The pen in use as last chosen, to carry onto a new page or past a
    // clip's end.
    bool penSet_ = false;
    int penWidth_ = 1, penType_ = 0;
    void selectPrinterFont();
    void restoreLineState();
    void fillWithBrush(const VBrush *brush);
    void *fontSet();
    void applyPen(const VPen *pen);
    bool deliverToFile();
    bool deliverToCommand();
    VPrinter printer_;
    std::string ps_, error_, stopped_;
    bool open_ = false, aborted_ = false;
    int pages_ = 0;
    double scale_ = 1.0;
};

// The box shown while a print is under way: its Cancel drops the print.
class VPrintAbort : public VDialog {
    V_DECLARE_CLASS(VPrintAbort)
public:
    VPrintAbort(const char *title, const char *text, VPort *port, VWindow *parent = nullptr);
    // Handles the events that have come for the box itself (its drawing,
    // its Cancel, the window manager's close) and no other: the print runs
    // inside a call of the program, whose other windows must not change
    // under it. False once the print was cancelled.
    bool letIn();
    long cancelPressed(VObject &);
    bool aborted() const { return aborted_; }
    VButton *cancelButton() const { return cancel_; }
    bool close() override;

private:
    VPort *port_;
    VButton *cancel_ = nullptr;
    bool aborted_ = false;
};

// Cuts the segment from (x0, y0) to (x1, y1) to the rectangle, edges
// included, along itself; false when no part of it lies inside.
bool clip_segment(double &x0, double &y0, double &x1, double &y1, double left, double top, double right,
                  double bottom);

// An area dragged out with the pointer over a window.
class VRubberBand : public VObject {
    V_DECLARE_CLASS(VRubberBand)
public:
    using Resized = long (VObject::*)(int x, int y, int w, int h, int flag);
    VRubberBand() = default;
    explicit VRubberBand(VWindow *window) : window_(window) {}
    void uponResize(VObject *client, Resized m) { client_ = client, resized_ = m; }
    // Edges moved by the pointer: 256 right, 64 bottom (320 both).
    enum { RightEdge = 256, BottomEdge = 64 };
    // From (x, y) of the window, follows the pointer while its button is
    // held (at most `limitMs` milliseconds), drawing the band and telling
    // the client each new size. Answers 1 when an area of at least one
    // pixel each way was chosen, else 0.
    int resize(int x, int y, int mode, VWindow *within = nullptr, int limitMs = 30000);
    const VFrame &frame() const { return frame_; }

private:
    VWindow *window_ = nullptr;
    VObject *client_ = nullptr;
    Resized resized_ = nullptr;
    VFrame frame_;
};

extern VClass VPenCls, VBrushCls, VPointArrayCls;
extern VClass VRectangleCls, VPrinterCls, VPrintDialogCls, VPortCls, VPrintAbortCls, VRubberBandCls;
