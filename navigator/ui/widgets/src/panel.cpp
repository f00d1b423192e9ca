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
#include <navkit/navkit.h>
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

namespace {
// A window's frame on the screen: its place inside the window manager's
// frame less the decoration, its size with the decoration around it.
struct Frame {
    long long x, y, w, h;
};
long long overlap(const Frame &a, const Frame &b)
{
    long long w = std::max(0LL, std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x));
    long long h = std::max(0LL, std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y));
    return w * h;
}
bool mapped(VWindow *window)
{
    Widget shell = window ? window->outer() : nullptr;
    XWindowAttributes a;
    return shell && XtIsRealized(shell) && XGetWindowAttributes(XtDisplay(shell), XtWindow(shell), &a) &&
           a.map_state == IsViewable;
}
}  // namespace

void place_beside(VWindow *window, VWindow *opener, const std::vector<VWindow *> &others)
{
    if (!window || !opener || window == opener)
        return;
    int wx, wy, ww, wh;
    window->getAbs(&wx, &wy, &ww, &wh);
    if (ww <= 0 || wh <= 0)
        return;
    // The decoration the window manager gives the opener is the one the
    // new window gets (it may not be framed yet).
    int left = 0, top = 0;
    frame_decoration(opener, &left, &top);
    auto frame_of = [&](VWindow *w) {
        int x, y, fw, fh;
        w->getAbs(&x, &y, &fw, &fh);
        return Frame{x - left, y - top, fw + 2LL * left, fh + top + left};
    };
    // The windows the user works in: the opener and every other shown one.
    std::vector<Frame> taken;
    for (VWindow *o : others)
        if (o && o != window && o != opener && mapped(o))
            taken.push_back(frame_of(o));
    {
        Frame f = frame_of(opener);
        if (f.w <= 2LL * left || f.h <= top + left)
            return;
        taken.insert(taken.begin(), f);
    }
    const Frame here = frame_of(window);
    // The opener counts most: it is where the user goes on (the main
    // window's menus and buttons open every other window), so a window
    // that must cover something covers the other views rather than it.
    const long long opener_weight = 16;
    auto covered = [&](long long x, long long y) {
        long long c = 0;
        for (size_t i = 0; i < taken.size(); ++i)
            c += overlap({x, y, here.w, here.h}, taken[i]) * (i == 0 ? opener_weight : 1);
        return c;
    };
    long long now = covered(here.x, here.y);
    if (now == 0)
        return;
    int sw = 0, sh = 0;
    notifier.getScreenSize(&sw, &sh);
    // The frame stays whole on the screen where it fits on it at all.
    const long long max_x = std::max(0LL, sw - here.w), max_y = std::max(0LL, sh - here.h);
    const long long gap = 4;
    // Beside each window (right, below, left, above, the opener first):
    // level with it, then against the screen's edges; after them all the
    // screen's corners: the first place that covers nothing, else the one
    // that covers least of them all. Right and below level with the window
    // come before the edges: pushed into the screen's corner a window stood
    // with its frame on the screen's edge while there was room below the
    // one it opened from.
    std::vector<std::pair<long long, long long>> places;
    for (const Frame &t : taken) {
        const long long xs[] = {t.x + t.w + gap, t.x - here.w - gap}, ys[] = {t.y + t.h + gap, t.y - here.h - gap};
        places.push_back({xs[0], t.y});
        places.push_back({t.x, ys[0]});
        for (long long y : {0LL, max_y})
            places.push_back({xs[0], y});
        for (long long x : {0LL, max_x})
            places.push_back({x, ys[0]});
        for (long long y : {t.y, 0LL, max_y})
            places.push_back({xs[1], y});
        for (long long x : {t.x, 0LL, max_x})
            places.push_back({x, ys[1]});
    }
    places.insert(places.end(), {{0, 0}, {max_x, 0}, {0, max_y}, {max_x, max_y}});
    long long best = now, bx = here.x, by = here.y;
    for (auto [x, y] : places) {
        x = std::clamp(x, 0LL, max_x);
        y = std::clamp(y, 0LL, max_y);
        long long c = covered(x, y);
        if (c < best)
            best = c, bx = x, by = y;
        if (c == 0)
            break;
    }
    long long fw = here.w, fh = here.h;
    if (best > 0) {
        // No place at its size covers nothing: the largest free part of the
        // screen that still holds most of the window takes it, made
        // smaller to fit (its lists scroll). Covering the start of another
        // window's lines (a list's names begin at its left) hides more
        // than a smaller window does.
        std::vector<Frame> free{{0, 0, sw, sh}};
        for (const Frame &t : taken) {
            const Frame b{t.x - gap, t.y - gap, t.w + 2 * gap, t.h + 2 * gap};
            std::vector<Frame> next;
            for (const Frame &f : free) {
                if (overlap(f, b) == 0) {
                    next.push_back(f);
                    continue;
                }
                // What of f lies left, right, above and below the window.
                if (b.x > f.x)
                    next.push_back({f.x, f.y, b.x - f.x, f.h});
                if (b.x + b.w < f.x + f.w)
                    next.push_back({b.x + b.w, f.y, f.x + f.w - (b.x + b.w), f.h});
                if (b.y > f.y)
                    next.push_back({f.x, f.y, f.w, b.y - f.y});
                if (b.y + b.h < f.y + f.h)
                    next.push_back({f.x, b.y + b.h, f.w, f.y + f.h - (b.y + b.h)});
            }
            free.swap(next);
        }
        // At least two thirds of its width and of its height, and room for
        // its frame's decoration and a few lines.
        const long long least_w = std::max(here.w * 2 / 3, 2LL * left + 200),
                        least_h = std::max(here.h * 2 / 3, top + left + 150LL);
        long long largest = 0;
        for (const Frame &f : free) {
            long long w = std::min(here.w, f.w), h = std::min(here.h, f.h);
            if (w < least_w || h < least_h || w * h <= largest)
                continue;
            largest = w * h;
            fw = w, fh = h;
            // Where it stood, or the nearest place inside the free part.
            bx = std::clamp(here.x, f.x, f.x + f.w - w);
            by = std::clamp(here.y, f.y, f.y + f.h - h);
        }
    }
    if (bx != here.x || by != here.y || fw != here.w || fh != here.h)
        window->move(int(bx), int(by), int(fw - 2LL * left), int(fh - top - left));
}

BesideWhenMapped::BesideWhenMapped(VWindow *opener, std::function<std::vector<VWindow *>()> others)
{
    long mark = profile_place_mark();
    VAppView::placeNextWhenMapped([opener, others = std::move(others), mark, taken = taken_](VAppView *window) {
        *taken = true;
        if (!profile_place_kept_since(mark))
            place_beside(window, opener, others ? others() : std::vector<VWindow *>{});
    });
}

BesideWhenMapped::~BesideWhenMapped()
{
    if (!*taken_)
        VAppView::placeNextWhenMapped(nullptr);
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
