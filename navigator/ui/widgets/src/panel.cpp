#include "navwidgets/panel.h"

#include <Xm/Xm.h>
#include <Xm/CascadeB.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ToggleB.h>
#include <X11/IntrinsicP.h>
#include <X11/CompositeP.h>

#include <navbase/errhand.h>
#include <navbase/gstring.h>
#include <views/vdialog.h>
#include <views/vdraw.h>
#include <views/vnotifier.h>

#include <algorithm>
#include <cstdlib>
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
    // an edit field takes the font as the kit gives it to one (a font set
    // of its face, in a multibyte locale)
    if (auto *edit = dynamic_cast<VEditLine *>(control)) {
        edit->setFont(font);
        return;
    }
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

void setControlTextColour(VWindow *control, const VColor &colour)
{
    Widget w = control ? control->widget() : nullptr;
    if (!w)
        return;
    // A colour the map cannot hold comes as the nearer of black and white.
    VColor c = colour;
    c.realize();
    XtVaSetValues(w, XmNforeground, c.pixel(), NULL);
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

namespace {
// What the window manager puts around a shown window: its left border and
// the height above the window (border and title), as the window's place
// inside its frame gives them; 0, 0 without a frame (no window manager).
// The right and bottom borders are as wide as the left one.
void frame_decoration(VWindow *window, int *left, int *top)
{
    *left = *top = 0;
    Widget shell = window ? window->outer() : nullptr;
    int fx = 0, fy = 0, x = 0, y = 0, w = 0, h = 0;
    if (!shell || !XtIsRealized(shell) || !VWindow::frameOrigin(shell, &fx, &fy))
        return;
    window->getAbs(&x, &y, &w, &h);
    if (x >= fx && y >= fy)
        *left = x - fx, *top = y - fy;
}
}  // namespace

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
    // A place is that of the window's frame: the frame, as the opener's
    // shows it, stays whole on the screen. Kept to the window's own size,
    // a window as wide as the screen allows ran its right edge (the
    // vertical scroll bar) off the screen by the frame's borders.
    int left = 0, top = 0;
    frame_decoration(opener, &left, &top);
    const int max_x = std::max(0, sw - ww - 2 * left), max_y = std::max(0, sh - wh - top - left);
    // The first place that leaves the opener free, else the one (kept on
    // the screen) that hides least of it.
    long long best = covered(wx, wy);
    int bx = wx, by = wy;
    for (auto [x, y] : places) {
        x = std::clamp(x, 0, max_x);
        y = std::clamp(y, 0, max_y);
        long long c = covered(x, y);
        if (c < best)
            best = c, bx = x, by = y;
        if (c == 0)
            break;
    }
    if (bx != wx || by != wy)
        window->move(bx, by, ww, wh);
}

namespace {
// The width a toggle needs to show its label whole beside its indicator:
// the label in the toggle's own fonts, the indicator and the gap to it, and
// the margins, shadow and highlight frame on both sides.
int label_width(Widget toggle)
{
    if (!toggle)
        return 0;
    XmString label = nullptr;
    XmRenderTable table = nullptr;
    Dimension indicator = 0, spacing = 0, margin = 0, left = 0, right = 0, shadow = 0, highlight = 0;
    XtVaGetValues(toggle, XmNlabelString, &label, XmNrenderTable, &table, XmNindicatorSize, &indicator, XmNspacing,
                  &spacing, XmNmarginWidth, &margin, XmNmarginLeft, &left, XmNmarginRight, &right,
                  XmNshadowThickness, &shadow, XmNhighlightThickness, &highlight, NULL);
    int text = label && table ? int(XmStringWidth(table, label)) : 0;
    if (label)
        XmStringFree(label);
    return text + indicator + spacing + left + right + 2 * (margin + shadow + highlight);
}
}  // namespace

void label_beside_box(VWindow *toggle)
{
    if (Widget t = toggle ? toggle->widget() : nullptr)
        XtVaSetValues(t, XmNalignment, XmALIGNMENT_BEGINNING, NULL);
}

int fit_check_box(VWindow *box, int x, int w, int next)
{
    x = std::max(x, next);
    Widget t = box ? box->widget() : nullptr;
    if (!t)
        return x + w;
    w = std::max(w, label_width(t));
    if (w != int(t->core.width) || x != int(t->core.x))
        XtConfigureWidget(t, Position(x), t->core.y, Dimension(w), t->core.height, t->core.border_width);
    return x + w;
}

namespace {
// Where a shown window's frame stands; false for one not shown.
bool shown_at(VWindow *window, int *x, int *y)
{
    Widget shell = window ? window->outer() : nullptr;
    if (!shell || !XtIsRealized(shell))
        return false;
    XWindowAttributes a;
    if (!XGetWindowAttributes(XtDisplay(shell), XtWindow(shell), &a) || a.map_state == IsUnmapped)
        return false;
    return VWindow::frameOrigin(shell, x, y);
}
}  // namespace

void cascade_clear_of(VWindow *window, const std::vector<VWindow *> &others)
{
    const int near = 8, dx = 10, dy = 25;
    int x = 0, y = 0;
    if (!shown_at(window, &x, &y))
        return;
    std::vector<std::pair<int, int>> taken;
    for (VWindow *o : others) {
        int ox = 0, oy = 0;
        if (o && o != window && shown_at(o, &ox, &oy))
            taken.push_back({ox, oy});
    }
    int sw = 0, sh = 0, wx = 0, wy = 0, ww = 0, wh = 0;
    notifier.getScreenSize(&sw, &sh);
    window->getAbs(&wx, &wy, &ww, &wh);
    auto hides = [&](int at_x, int at_y) {
        for (auto [ox, oy] : taken)
            if (std::abs(ox - at_x) <= near && std::abs(oy - at_y) <= near)
                return true;
        return false;
    };
    int nx = x, ny = y;
    // Bounded: a screen full of windows leaves the last place tried.
    for (size_t step = 0; step <= taken.size() && hides(nx, ny); ++step) {
        if (nx + dx + ww > sw || ny + dy + wh > sh)
            break;
        nx += dx, ny += dy;
    }
    if (nx != x || ny != y)
        window->move(nx, ny, -1, -1);
}

namespace {
// The right edge, in the shell's pixels, of every managed widget below w
// (a menu bar's at the width it asks for).
void widest(Widget w, Widget shell, int *right, XmRenderTable *font)
{
    if (!w || (w != shell && !XtIsManaged(w)))
        return;
    if (XmIsRowColumn(w)) {
        unsigned char type = 0;
        XtVaGetValues(w, XmNrowColumnType, &type, NULL);
        if (type == XmMENU_BAR) {
            XtWidgetGeometry wanted{};
            XtQueryGeometry(w, nullptr, &wanted);
            Position x = 0, y = 0;
            XtTranslateCoords(w, 0, 0, &x, &y);
            Position sx = 0, sy = 0;
            XtTranslateCoords(shell, 0, 0, &sx, &sy);
            *right = std::max(*right, int(x - sx) + int(wanted.width));
            // The menu titles' font: the bar's first button's.
            CompositeWidget bar = reinterpret_cast<CompositeWidget>(w);
            if (!*font && bar->composite.num_children > 0)
                XtVaGetValues(bar->composite.children[0], XmNrenderTable, font, NULL);
            return;
        }
    }
    if (w != shell && XtIsWidget(w) && !XtIsShell(w) && XmIsPrimitive(w)) {
        Position x = 0, y = 0, sx = 0, sy = 0;
        XtTranslateCoords(w, 0, 0, &x, &y);
        XtTranslateCoords(shell, 0, 0, &sx, &sy);
        // Lists and text lines take the room they are given: only what
        // has a size of its own counts (buttons, labels, toggles).
        if (XmIsPushButton(w) || XmIsToggleButton(w) || XmIsLabel(w) || XmIsCascadeButton(w))
            *right = std::max(*right, int(x - sx) + int(w->core.width));
    }
    if (XtIsComposite(w)) {
        CompositeWidget c = reinterpret_cast<CompositeWidget>(w);
        for (Cardinal i = 0; i < c->composite.num_children; ++i)
            widest(c->composite.children[i], shell, right, font);
    }
}
}  // namespace

int width_for_contents(VWindow *window)
{
    Widget top = window ? window->outer() : nullptr;
    if (!top)
        return 0;
    char *title = nullptr;
    if (XtIsShell(top))
        XtVaGetValues(top, XtNtitle, &title, NULL);
    int right = 0;
    XmRenderTable font = nullptr;
    widest(top, top, &right, &font);
    int needed = right + 4;
    if (title && *title && font) {
        XmString t = XmStringCreateLocalized(const_cast<char *>(title));
        Dimension tw = 0, th = 0;
        XmStringExtent(font, t, &tw, &th);
        XmStringFree(t);
        // A window manager puts a menu button before the title and two
        // after it, each about a title's line high plus its frame, and a
        // border on each side.
        int button = int(th) + 8;
        needed = std::max(needed, int(tw) + 3 * button + 2 * 8 + 16);
    }
    return needed;
}

}  // namespace navwidgets
