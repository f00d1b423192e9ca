/*
 * Thin wrappers that give the toolkit's list box, popup view and report dialog the constructors
 * and calls the rest of the program uses. Both dialog overloads take printf-style arguments,
 * format them in full and hand the text to one common routine, which also keeps it for lastText().
 */
#include "navwidgets/qrkmisc.h"

#include <navkit/navkit.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

V_DEFINE_CLASS(QRKMultiListBox, VMultiListBox)
V_DEFINE_CLASS(QRKPopupWindow, VView)
V_DEFINE_CLASS(QRKReport, VDialog)

QRKMultiListBox::QRKMultiListBox(float x, float y, float w, float h, VWindow *parent, int)
    : VMultiListBox(VFrame(VRatio(x), VRatio(y), VRatio(w), VRatio(h)), parent)
{
}

// Whole numbers go to the frame as they are, while the float overload wraps each one in VRatio, so
// the argument type decides how a position is read.
QRKMultiListBox::QRKMultiListBox(int x, int y, int w, int h, VWindow *parent, int)
    : VMultiListBox(VFrame(x, y, w, h), parent)
{
}

int QRKMultiListBox::appendString(const char *text)
{
    VMultiListBox::appendString(text ? text : "");
    return 1;
}

int QRKMultiListBox::free()
{
    // The object must have come from new, and the caller must not touch it after this returns.
    delete this;
    return 1;
}

void QRKMultiListBox::getInfo(VWinInfo &info) const
{
    VMultiListBox::getInfo(info);
    // The list sits in a scrolled window: that is what lies at the frame.
    if (list() && XtParent(list()))
        info.outer = XtParent(XtParent(list())) ? XtParent(list()) : info.outer;
}

static long popupStyle(unsigned long bits) { return long(bits); }

QRKPopupWindow::QRKPopupWindow(unsigned long style, float x, float y, float w, float h, VWindow *parent)
    : VView(VFrame(VRatio(x), VRatio(y), VRatio(w), VRatio(h)), parent, popupStyle(style))
{
}

QRKPopupWindow::QRKPopupWindow(unsigned long style, int x, int y, int w, int h, VWindow *parent)
    : VView(VFrame(x, y, w, h), parent, popupStyle(style))
{
}

int QRKPopupWindow::free()
{
    delete this;
    return 1;
}

void QRKPopupWindow::getInfo(VWinInfo &info) const
{
    VView::getInfo(info);
    info.outer = outer();
}

namespace {
std::string &last()
{
    static std::string s;
    return s;
}

// Formats into a string as long as the message needs: measured first.
std::string format(const char *fmt, va_list ap)
{
    // The measuring pass uses up its argument list, so it runs on a copy and leaves ap fresh for
    // the second pass.
    va_list copy;
    va_copy(copy, ap);
    int n = vsnprintf(nullptr, 0, fmt ? fmt : "", copy);
    va_end(copy);
    if (n < 0)
        return "";
    // One extra byte holds the terminator: "abc" measures 3, gets a buffer of 4 and returns a
    // string of 3.
    std::vector<char> buf(size_t(n) + 1);
    vsnprintf(buf.data(), buf.size(), fmt ? fmt : "", ap);
    return std::string(buf.data(), size_t(n));
}

void showReport(const char *title, VWindow *parent, const std::string &text)
{
    // Stored before the dialog opens, so lastText() already gives this message while it is
    // showing.
    last() = text;
    set_motif_resource(106);
    VReport::message(0, title, text.c_str(), parent);
}
}  // namespace

const std::string &QRKReport::lastText() { return last(); }

void QRKReport::dialog(VWindow *parent, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::string text = format(fmt, ap);
    va_end(ap);
    showReport(" ", parent, text);
}

void QRKReport::dialog(const char *title, VWindow *parent, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::string text = format(fmt, ap);
    va_end(ap);
    showReport(title ? title : " ", parent, text);
}
