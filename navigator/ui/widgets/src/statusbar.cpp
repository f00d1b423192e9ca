/*
 * Draws one line of text in a sunken panel on a Motif drawing area. putText stores the text and
 * draws it at once unless the bar is hidden, and expose events redraw it through paint, which only
 * erases until a first text has been set. Each draw works out the fit again for the current window
 * size.
 */
#include "navwidgets/statusbar.h"

#include <navkit/navkit.h>
#include <views/vnotifier.h>

#include <X11/IntrinsicP.h>
#include <Xm/DrawingA.h>
#include <Xm/Xm.h>

#include <cstring>

V_DEFINE_CLASS(StatusBar, VWindow)

StatusBar::StatusBar(const VFrame &frame, VWindow *parent) : VWindow(frame, parent, StyleBorder)
{
    font = global_vizo_fontNB;
    // Only a font made here is deleted by the destructor; the global one is shared.
    if (!font) {
        font = new VFont("Helv", 12);
        ownFont = true;
    }
    create();
}

StatusBar::~StatusBar()
{
    if (ownFont)
        delete font;
}

void StatusBar::build(Widget pw)
{
    // X refuses windows of zero width or height, hence the minimum of 1.
    Widget w = XtVaCreateManagedWidget(getName(), xmDrawingAreaWidgetClass, pw, XmNx, frame_.x, XmNy, frame_.y,
                                       XmNwidth, frame_.w > 0 ? frame_.w : 1, XmNheight,
                                       frame_.h > 0 ? frame_.h : 1, XmNresizePolicy, XmRESIZE_NONE, NULL);
    XtVaGetValues(w, XmNbackground, &background, XmNforeground, &foreground, NULL);
    XtAddCallback(w, XmNexposeCallback, exposed, this);
    setWidget(w);
    eraseText();
}

void StatusBar::exposed(Widget, XtPointer self, XtPointer) { static_cast<StatusBar *>(self)->paint(); }

void StatusBar::putText(const char *t)
{
    text.puts(t);
    hasText = true;
    if (!isHidden())
        drawText();
}

int StatusBar::paint() { return hasText ? drawText() : eraseText(); }

long StatusBar::drawText()
{
    // Before the widget is realized there is no window to draw in. The text is already stored by
    // then, so the first expose draws it.
    if (!hasText || !widget_ || !XtIsRealized(widget_))
        return 1;
    Display *d = XtDisplay(widget_);
    Window win = XtWindow(widget_);
    int W = widget_->core.width, H = widget_->core.height;
    XFontSet set = font->fontSet();
    // Cut a copy of the text at its end (or its start) until it is
    // narrower than the window less 8. The whole text stays: a window
    // widened later draws more of it again.
    std::string t = text.gets();
    auto narrow = [&](const std::string &s) {
        // logical starts at zero, so without a font set the text measures 0 wide.
        XRectangle ink, logical{};
        if (set)
            XmbTextExtents(set, s.c_str(), static_cast<int>(s.size()), &ink, &logical);
        return logical.width < W - 8;
    };
    // Cutting at the start keeps the end of the text, as in "...src/main.c", and tries one
    // character less each time until it fits.
    if (cutStart) {
        const std::string all = t;
        for (size_t from = 0; from < all.size() && !narrow(t); ++from) {
            // Whole characters only: a UTF-8 sequence is not split.
            while (from < all.size() && (static_cast<unsigned char>(all[from]) & 0xc0) == 0x80)
                ++from;
            t = "..." + all.substr(from);
        }
    } else {
        // The first round tests the whole text, so one that fits is left as it is.
        for (size_t n = t.size(); n > 0; n--) {
            t.resize(n);
            if (narrow(t))
                break;
        }
    }
    Pixel top, bottom, fg, select;
    XmGetColors(XtScreen(widget_), DefaultColormapOfScreen(XtScreen(widget_)), background, &fg, &top, &bottom,
                &select);
    GC gc = XCreateGC(d, win, 0, nullptr);
    XSetForeground(d, gc, background);
    // Clears the old text and bevels as well, since the new text may be shorter.
    XFillRectangle(d, win, gc, 0, 0, W, H);
    // Outer panel (raised, only with a border), inner panel sunk.
    auto bevel = [&](int x, int y, int w, int h, Pixel light, Pixel dark) {
        XSetForeground(d, gc, light);
        XDrawLine(d, win, gc, x, y, x + w - 1, y);
        XDrawLine(d, win, gc, x, y, x, y + h - 1);
        XSetForeground(d, gc, dark);
        XDrawLine(d, win, gc, x, y + h - 1, x + w - 1, y + h - 1);
        XDrawLine(d, win, gc, x + w - 1, y, x + w - 1, y + h - 1);
    };
    if (style_ & StyleBorder)
        bevel(0, 0, W, H, top, bottom);
    // The light and dark colours are swapped against the outer panel, which makes this one look
    // sunk.
    bevel(4, 1, W - 8, H - 2, bottom, top);
    XSetForeground(d, gc, foreground);
    if (set) {
        XRectangle ink, logical{};
        XmbTextExtents(set, t.c_str(), static_cast<int>(t.size()), &ink, &logical);
        // logical.y is the top of the text relative to its baseline and so is negative. With H 24,
        // a text height of 14 and a logical.y of -11, the baseline is at 2 + 3 + 11 = 16.
        int y = 2 + (H - 4 - logical.height) / 2 - logical.y;
        XmbDrawString(d, win, set, gc, 5, y, t.c_str(), static_cast<int>(t.size()));
    }
    XFreeGC(d, gc);
    return 1;
}
