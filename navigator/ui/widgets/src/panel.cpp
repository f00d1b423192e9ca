#include "navwidgets/panel.h"

#include <Xm/Xm.h>

#include <navbase/errhand.h>
#include <navbase/gstring.h>
#include <views/vdialog.h>
#include <views/vdraw.h>
#include <views/vnotifier.h>

#include <algorithm>
#include <map>

namespace navwidgets {

void setLightGrey(Widget w)
{
    if (!w)
        return;
    XColor c{};
    c.red = c.green = c.blue = 192 * 257;
    Display *d = XtDisplay(w);
    if (XAllocColor(d, DefaultColormap(d, DefaultScreen(d)), &c))
        XtVaSetValues(w, XmNbackground, c.pixel, NULL);
}

namespace {
std::map<void *, long (*)(void *)> painters;
void exposed(Widget, XtPointer self, XEvent *, Boolean *)
{
    auto it = painters.find(self);
    if (it != painters.end())
        it->second(self);
}
}  // namespace

void addPainter(Widget w, void *self, long (*paint)(void *))
{
    if (!w)
        return;
    painters[self] = paint;
    XtAddEventHandler(w, ExposureMask, False, exposed, self);
}

void removePainter(Widget w, void *self)
{
    painters.erase(self);
    if (w)
        XtRemoveEventHandler(w, ExposureMask, False, exposed, self);
}

}  // namespace navwidgets

namespace navwidgets {

void setControlFont(VWindow *control, VFont *font)
{
    Widget w = control ? control->widget() : nullptr;
    if (!w || !font || !font->load() || !*font->loadedName())
        return;
    XmFontListEntry e = XmFontListEntryLoad(XtDisplay(w), const_cast<char *>(font->loadedName()), XmFONT_IS_FONT,
                                            const_cast<char *>(XmFONTLIST_DEFAULT_TAG));
    if (!e)
        return;
    XmFontList list = XmFontListAppendEntry(nullptr, e);
    XmFontListEntryFree(&e);
    XtVaSetValues(w, XmNfontList, list, NULL);
    XmFontListFree(list);
    if (auto *field = dynamic_cast<VEditLine *>(control))
        field->fitToFont();
}

void tell(const char *title, const char *text, VWindow *parent)
{
    if (error_handler) {
        // The text is data, never a format.
        GString t(title ? title : ""), format("%1#s");
        error_handler->titled_dialog(&t, &format, text ? text : "");
        return;
    }
    VReport::message(1, title ? title : "", text ? text : "", parent);
}

void place_beside(VWindow *window, VWindow *opener)
{
    if (!window || !opener || window == opener)
        return;
    int wx, wy, ww, wh, ox, oy, ow, oh;
    window->getAbs(&wx, &wy, &ww, &wh);
    opener->getAbs(&ox, &oy, &ow, &oh);
    if (ww <= 0 || wh <= 0 || ow <= 0 || oh <= 0)
        return;
    auto covered = [&](int x, int y) {
        long long w = std::max(0, std::min(x + ww, ox + ow) - std::max(x, ox));
        long long h = std::max(0, std::min(y + wh, oy + oh) - std::max(y, oy));
        return w * h;
    };
    if (covered(wx, wy) * 4 < (long long)ow * oh)
        return;
    int sw = 0, sh = 0;
    notifier.getScreenSize(&sw, &sh);
    // The window manager's frame and title take a little room on each side.
    const int gap = 12, title = 30;
    const std::pair<int, int> places[] = {{ox + ow + gap, oy},
                                          {ox, oy + oh + title + gap},
                                          {ox - ww - gap, oy},
                                          {ox, oy - wh - title - gap}};
    // The first place that leaves the opener free, else the one (kept on
    // the screen) that hides least of it.
    long long best = covered(wx, wy);
    int bx = wx, by = wy;
    for (auto [x, y] : places) {
        x = std::clamp(x, 0, std::max(0, sw - ww));
        y = std::clamp(y, 0, std::max(0, sh - wh - title));
        long long c = covered(x, y);
        if (c < best)
            best = c, bx = x, by = y;
        if (c == 0)
            break;
    }
    if (bx != wx || by != wy)
        window->move(bx, by, ww, wh);
}

}  // namespace navwidgets
