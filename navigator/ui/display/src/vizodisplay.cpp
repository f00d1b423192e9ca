#include "navdisplay/vizodisplay.h"

#include <cmath>

#include <appstate/appstate.h>
#include <model/apdclass.h>
#include <model/apdmsg.h>
#include <navbase/errhand.h>
#include <navbase/fault.h>
#include <navbase/gtables.h>
#include <navkit/navkit.h>
#include <navwidgets/eggtimer.h>
#include <navwidgets/printview.h>
#include <views/vcollect.h>
#include <views/vnotifier.h>

#include <X11/IntrinsicP.h>
#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/ScrollBar.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>

namespace vizo {

int compareareas(int ax, int ay, int aw, int ah, int x1, int y1, int x2, int y2)
{
    const int r = ax + aw, b = ay + ah;
    if (x1 < ax && x2 < ax && ((y1 < ay && y2 < b) || (y1 > ay && y2 > b)))
        return 0;
    if (x1 < ax && ax <= x2 && x2 < r && ((y1 < ay && y2 < ay) || (y1 > b && y2 > b)))
        return 0;
    if (ax < x1 && x1 <= r && x2 > r && ((y1 < ay && y2 < ay) || (y1 > b && y2 > b)))
        return 0;
    if (x1 > r && x2 > r && ((y1 < ay && y2 < b) || (y1 > ay && y2 > b)))
        return 0;
    return 1;
}

int left_overshoot(int x, int left, int spacing)
{
    // Half the spacing divides below; the tree keeps its spacing even, and
    // anything under 2 would divide by nothing.
    const int s = std::max(spacing, 2);
    const int q = s / 2;
    const int e = x - left - ((s + 1) / 2 - 1);
    const int r = -((e - q) / q) * q;
    if (r >= 0)
        return r;
    if (r >= -500)
        return 0;
    return ((r / 2 - q) / q) * q;
}

void keep_band_inside(int *x, int *y, int *w, int *h, int cw, int ch, int px, int py, int sw, int sh)
{
    // At the screen's edge the pointer cannot go further, and the band
    // stays as the user has it.
    if (!(2 <= px && px + 1 < sw && 1 < py && py + 1 < sh))
        return;
    const int dx = *x + *w > cw ? *x + *w - cw : 0;
    const int dy = *y + *h > ch ? *y + *h - ch : 0;
    if (dx == 0 && dy == 0)
        return;
    *x -= dx, *y -= dy;
    *w += dx, *h += dy;
}

}  // namespace vizo

using vizo::Axis;
using vizo::BarState;

namespace {

const char kSource[] = "vizodisp";
// The largest X coordinate: objects drawn beyond it are told once, since
// older canvases could not show them.
const int kXLimit = 32767;

int largestW = 32, largestH = 32;
SourceViewKeeper::SourceViewOpener sourceOpener;

}  // namespace

// The canvas's own scrolled window: a drawing area the size of the visible
// part between two scroll bars that range over the whole drawing.
class MotifSurface : public vizo::ScrollSurface {
public:
    explicit MotifSurface(VizoDisplay *c) : c_(c) {}
    int extent(Axis axis) const override { return axis == vizo::Horizontal ? c_->extentW_ : c_->extentH_; }
    void setExtent(Axis axis, int length) override
    {
        (axis == vizo::Horizontal ? c_->extentW_ : c_->extentH_) = std::max(length, 1);
        c_->sizeBars();
    }
    bool bar(Axis axis, BarState *s) const override
    {
        Widget b = axis == vizo::Horizontal ? c_->hbar_ : c_->vbar_;
        if (!b) {
            // Without widgets the canvas is a record: its view and extent.
            int w, h;
            clipSize(&w, &h);
            int len = axis == vizo::Horizontal ? w : h;
            s->value = axis == vizo::Horizontal ? c_->viewX_ : c_->viewY_;
            s->slider = std::max(1, std::min(len, extent(axis)));
            s->increment = 10, s->page = std::max(1, len - 10);
            return true;
        }
        XmScrollBarGetValues(b, &s->value, &s->slider, &s->increment, &s->page);
        return true;
    }
    void setBar(Axis axis, const BarState &s, bool notify) override
    {
        Widget b = axis == vizo::Horizontal ? c_->hbar_ : c_->vbar_;
        int limit = std::max(0, extent(axis) - s.slider);
        int v = std::clamp(s.value, 0, limit);
        if (!b) {
            c_->moveView(axis == vizo::Horizontal ? v : c_->viewX_, axis == vizo::Vertical ? v : c_->viewY_);
            return;
        }
        XmScrollBarSetValues(b, v, s.slider, s.increment, s.page, notify ? True : False);
    }
    void clipSize(int *w, int *h) const override
    {
        if (c_->widget()) {
            *w = c_->widget()->core.width, *h = c_->widget()->core.height;
            return;
        }
        VFrame f = c_->frame();
        *w = std::max(f.w, 0), *h = std::max(f.h, 0);
    }

private:
    VizoDisplay *c_;
};

V_DEFINE_CLASS(VizoDisplay, VView)

VizoDisplay::VizoDisplay()
{
    init();
}

VizoDisplay::VizoDisplay(const VFrame &frame, VWindow *parent, VWindow *owner, long style)
{
    init();
    parent_window = parent;
    owner_view = owner;
    create(frame, parent, style);
    registerTriggers();
}

void VizoDisplay::init()
{
    own_ = std::make_unique<MotifSurface>(this);
    surface_ = own_.get();
    getsettings();
    port = new VPort(this);
}

VizoDisplay::~VizoDisplay()
{
    unregisterTriggers();
    remove_fileviews();
    if (copyGC_ && notifier.display())
        XFreeGC(notifier.display(), copyGC_);
    delete print_view;
    print_view = nullptr;
    delete port;
}

void VizoDisplay::registerTriggers()
{
    if (!ApplBase)
        return;
    registeredWith_ = ApplBase;
    // A replay view draws the replay's returns; the run's would belong to
    // the live views.
    auto *owner = dynamic_cast<CanvasOwner *>(owner_view);
    returnTrigger_ = owner && owner->replayView() ? kTrigReplayReturnMessages : kTrigReturnMessages;
    DBCallbacks &c = ApplBase->callbacks();
    c.Register(kTrigClassInclusion, updateClassesCB, this);
    c.Register(returnTrigger_, addReturnCB, this);
}

void VizoDisplay::unregisterTriggers()
{
    // The database may have gone first (it takes its registry with it).
    if (registeredWith_ && registeredWith_ == ApplBase) {
        DBCallbacks &c = ApplBase->callbacks();
        c.Unregister(kTrigClassInclusion, updateClassesCB, this);
        if (returnTrigger_)
            c.Unregister(returnTrigger_, addReturnCB, this);
    }
    registeredWith_ = nullptr;
    returnTrigger_ = 0;
}

void VizoDisplay::drop_return_trigger()
{
    if (registeredWith_ && registeredWith_ == ApplBase && returnTrigger_)
        ApplBase->callbacks().Unregister(returnTrigger_, addReturnCB, this);
    returnTrigger_ = 0;
}

int VizoDisplay::updateClassesCB(void *self, va_list args)
{
    static_cast<VizoDisplay *>(self)->update_classes(va_arg(args, ApdClasses *));
    return 1;
}

int VizoDisplay::addReturnCB(void *self, va_list args)
{
    auto *returns = va_arg(args, VOrdCollect *);
    auto *ret = returns && returns->count() > 0 ? dynamic_cast<ApdReturnMessage *>(returns->idAt(0)) : nullptr;
    if (ret)
        static_cast<VizoDisplay *>(self)->retmsg(Sp<ApdReturnMessage>(ret->id(), ret->thing_type()));
    return 1;
}

void VizoDisplay::update_classes(ApdClasses *classes)
{
    for (int i = 0; classes && i < classes->count(); ++i)
        if (ApdClass *c = classes->classp(i).operator->())
            set_class_flags(c->name(), c->included());
}

void VizoDisplay::rubber_band_moved(VRectangle *band, int)
{
    if (!band || !widget())
        return;
    int px = 0, py = 0, sw = 0, sh = 0;
    notifier.getCursorPos(&px, &py);
    notifier.getScreenSize(&sw, &sh);
    // The visible part: the drawing area is as large as it is.
    Dimension cw = 0, ch = 0;
    XtVaGetValues(widget(), XmNwidth, &cw, XmNheight, &ch, nullptr);
    vizo::keep_band_inside(&band->x, &band->y, &band->w, &band->h, cw, ch, px, py, sw, sh);
}

// ---------------------------------------------------------------- printing

void VizoDisplay::printview(VWindow *view, const std::string &title)
{
    // A second Print while the first is still on (its band being dragged)
    // starts nothing.
    if (print_view)
        return;
    if (!view)
        view = this;
    print_window_ = view;
    printTitle_ = title;
    print_view = new PrintView(this, static_cast<PrintView::PrintMethod>(&VizoDisplay::paint_for_printer),
                               static_cast<PrintView::AreaMethod>(&VizoDisplay::band_moved), view);
    if (print_view->print_requested && !print_view->complete_view) {
        // The user drags the part out on the canvas; every press of the
        // modal loop goes to print_press until the band is complete.
        print_menus(0);
        choosing_part_ = true;
        notifier.startModal(view);
        choosing_part_ = false;
        print_menus(1);
    }
    if (print_view && print_view->print_requested)
        print_view->print();
    delete print_view;
    print_view = nullptr;
    print_window_ = nullptr;
}

void VizoDisplay::printsetup(VWindow *parent) { PrintView::setup(parent); }

bool VizoDisplay::print_press(int x, int y)
{
    if (!print_view)
        return false;
    if (choosing_part_ && print_view->stretch_rubber_band(x, y, -viewX(), -viewY()))
        notifier.endModal(print_window_ ? print_window_ : this);
    // Nothing else happens on the canvas while the print is on.
    return true;
}

long VizoDisplay::band_moved(VRectangle &area, int flag)
{
    rubber_band_moved(&area, flag);
    return 1;
}

long VizoDisplay::paint_for_printer(VObject &dialog, VRectangle &area)
{
    auto &pv = static_cast<PrintView &>(dialog);
    QRKPort *page = pv.getPort();
    if (!page || !page->isOpen())
        return 0;
    // The part dragged out is in window pixels; the complete view is the
    // whole drawing.
    int ax = 0, ay = 0, aw = extentWidth(), ah = extentHeight();
    if (!pv.complete_view)
        ax = area.x + viewX(), ay = area.y + viewY(), aw = area.w, ah = area.h;
    aw = std::max(aw, 1), ah = std::max(ah, 1);
    // The page's margins, title and cut marks are in the page's own pixels
    // (0.75 point); only the drawing takes the scale chosen.
    const int margin = 20, top = 40;
    const double scale = std::max(pv.scale, 1) / 100.0;
    page->scale(1.0);
    // What one page holds between its margins at that scale; a larger area
    // goes onto pages in bands, row by row, each clipped to its band so
    // that a box the band's edge cuts is drawn in two parts, each on its
    // page, and nothing runs into the margins or off the paper.
    int pw = 0, ph = 0;
    page->pageSize(&pw, &ph);
    const int bandW = std::max(int((pw - 2 * margin) / scale), 1), bandH = std::max(int((ph - top - margin) / scale), 1);
    const int cols = (aw + bandW - 1) / bandW, rows = (ah + bandH - 1) / bandH;
    // The band's corner on the page in drawing pixels at the scale.
    const int ox = int(std::lround(margin / scale)), oy = int(std::lround(top / scale));
    const VPrinter &printer = pv.currentPrinter();
    VPen black(VColor(0, 0, 0));
    for (int r = 0; r < rows && !page->aborted(); ++r)
        for (int c = 0; c < cols && !page->aborted(); ++c) {
            if (r || c)
                page->newPage();
            const int bx = ax + c * bandW, by = ay + r * bandH;
            const int bw = std::min(bandW, ax + aw - bx), bh = std::min(bandH, ay + ah - by);
            page->scale(1.0);
            page->useFont(print_font());
            page->useColor(VColor(0, 0, 0));
            std::string title = printTitle_;
            if (rows * cols > 1)
                title += "  " + std::to_string(r * cols + c + 1) + "/" + std::to_string(rows * cols);
            // The title's line ends above the cut marks' reach, and a long
            // title ends at the right margin.
            page->clip(margin, 0, pw - 2 * margin, top - 10);
            page->wrtText(title.c_str(), margin, std::max(0, top - 10 - page->lineSpacing()));
            page->unclip();
            if (pv.cut_marks) {
                page->usePen(&black);
                const int right = margin + int(std::lround(bw * scale)), bottom = top + int(std::lround(bh * scale));
                for (int cx : {margin, right})
                    for (int cy : {top, bottom}) {
                        page->moveTo(cx - 8, cy);
                        page->lineTo(cx + 8, cy);
                        page->moveTo(cx, cy - 8);
                        page->lineTo(cx, cy + 8);
                    }
                page->usePen(nullptr);
            }
            page->scale(scale);
            page->clip(ox, oy, bw, bh);
            printing_ = true;
            printOx_ = ox - bx;
            printOy_ = oy - by;
            drawarea(bx, by, bw, bh, const_cast<VPrinter *>(&printer), page);
            printing_ = false;
            page->unclip();
        }
    return 1;
}

void VizoDisplay::getsettings()
{
    chunk_resize_width = std::max(0, profile_int("VizoDisplayPreferences", "chunkresizewidth", 0));
}

void VizoDisplay::setLargestPicture(int w, int h)
{
    largestW = w, largestH = h;
}

void VizoDisplay::largestPicture(int *w, int *h)
{
    *w = largestW, *h = largestH;
}

void VizoDisplay::build(Widget pw)
{
    const char *nm = *getName() ? getName() : "VizoDisplay";
    VFrame f = frame_;
    scrolled_ = XtVaCreateWidget(nm, xmFormWidgetClass, pw, XmNx, (Position)f.x, XmNy, (Position)f.y, XmNwidth,
                                 (Dimension)std::max(f.w, 1), XmNheight, (Dimension)std::max(f.h, 1), NULL);
    vbar_ = XtVaCreateManagedWidget("verticalScrollBar", xmScrollBarWidgetClass, scrolled_, XmNorientation,
                                    XmVERTICAL, XmNtopAttachment, XmATTACH_FORM, XmNrightAttachment,
                                    XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 16, NULL);
    hbar_ = XtVaCreateManagedWidget("horizontalScrollBar", xmScrollBarWidgetClass, scrolled_, XmNorientation,
                                    XmHORIZONTAL, XmNleftAttachment, XmATTACH_FORM, XmNbottomAttachment,
                                    XmATTACH_FORM, XmNrightAttachment, XmATTACH_WIDGET, XmNrightWidget, vbar_,
                                    XmNheight, (Dimension)16, NULL);
    XtVaSetValues(vbar_, XmNwidth, (Dimension)16, NULL);
    clip_ = XtVaCreateManagedWidget(nm, xmDrawingAreaWidgetClass, scrolled_, XmNmarginWidth, 0, XmNmarginHeight, 0,
                                    XmNresizePolicy, XmRESIZE_NONE, XmNtopAttachment, XmATTACH_FORM,
                                    XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_WIDGET,
                                    XmNrightWidget, vbar_, XmNbottomAttachment, XmATTACH_WIDGET,
                                    XmNbottomWidget, hbar_, NULL);
    for (Widget b : {hbar_, vbar_}) {
        XtAddCallback(b, XmNvalueChangedCallback, barMoved, this);
        XtAddCallback(b, XmNdragCallback, barMoved, this);
    }
    // Copies of the window onto itself tell through GraphicsExpose what
    // they could not copy (a part under another window).
    XtAddEventHandler(clip_, NoEventMask, True, graphicsExposed, this);
    XtAddEventHandler(clip_, StructureNotifyMask, False, clipResized, this);
    // The kit destroys the window's own widget: the frame and bars around
    // it go with it.
    XtAddCallback(clip_, XmNdestroyCallback, areaDestroyed, scrolled_);
    setWidget(clip_);
    if (!(style_ & StyleHidden)) {
        XtManageChild(scrolled_);
        hidden_ = false;
    }
    sizeBars();
}

void VizoDisplay::sizeBars()
{
    int cw, ch;
    own_->clipSize(&cw, &ch);
    // The view may now show past the drawing's end: keep it inside.
    int vx = std::clamp(viewX_, 0, std::max(0, extentW_ - cw));
    int vy = std::clamp(viewY_, 0, std::max(0, extentH_ - ch));
    if (hbar_) {
        int len[2] = {cw, ch}, ext[2] = {extentW_, extentH_}, val[2] = {vx, vy};
        Widget bars[2] = {hbar_, vbar_};
        for (int i = 0; i < 2; i++) {
            int slider = std::max(1, std::min(len[i], ext[i]));
            int inc = i == 0 ? 10 : 15;
            XtVaSetValues(bars[i], XmNminimum, 0, XmNmaximum, std::max(ext[i], slider), XmNsliderSize, slider,
                          XmNvalue, val[i], XmNincrement, inc, XmNpageIncrement, std::max(1, len[i] - inc), NULL);
        }
    }
    if (vx != viewX_ || vy != viewY_)
        moveView(vx, vy);
}

int VizoDisplay::extentWidth() const { return extentW_; }
int VizoDisplay::extentHeight() const { return extentH_; }

void VizoDisplay::setExtent(int w, int h)
{
    surface_->setExtent(vizo::Horizontal, w);
    surface_->setExtent(vizo::Vertical, h);
}

void VizoDisplay::scrollToPoint(int x, int y)
{
    int pos[2] = {x, y};
    for (Axis a : {vizo::Horizontal, vizo::Vertical}) {
        BarState s;
        if (surface_->bar(a, &s)) {
            s.value = pos[a];
            surface_->setBar(a, s, true);
        }
    }
}

void VizoDisplay::barMoved(Widget w, XtPointer self, XtPointer)
{
    auto *c = static_cast<VizoDisplay *>(self);
    int v = 0;
    XtVaGetValues(w, XmNvalue, &v, NULL);
    if (w == c->hbar_)
        c->moveView(v, c->viewY_);
    else
        c->moveView(c->viewX_, v);
    // Smooth scrolling shows every step: what was drawn reaches the server
    // before the next step is taken.
    if (c->scroll_method == ScrollSmooth && XtIsRealized(w))
        XSync(XtDisplay(w), False);
}

void VizoDisplay::moveView(int x, int y)
{
    int dx = x - viewX_, dy = y - viewY_;
    if (!dx && !dy)
        return;
    viewX_ = x, viewY_ = y;
    if (!clip_ || !XtIsRealized(clip_)) {
        view_moved();
        return;
    }
    Display *d = XtDisplay(clip_);
    Window win = XtWindow(clip_);
    int w = clip_->core.width, h = clip_->core.height;
    if (std::abs(dx) >= w || std::abs(dy) >= h) {
        XClearArea(d, win, 0, 0, 0, 0, False);
        paintArea(0, 0, w, h);
        view_moved();
        return;
    }
    if (!copyGC_) {
        XGCValues v;
        v.graphics_exposures = True;
        copyGC_ = XCreateGC(d, win, GCGraphicsExposures, &v);
    }
    // What stays visible moves; the strips that came into view are drawn.
    XCopyArea(d, win, win, copyGC_, std::max(dx, 0), std::max(dy, 0), unsigned(w - std::abs(dx)),
              unsigned(h - std::abs(dy)), std::max(-dx, 0), std::max(-dy, 0));
    if (dx) {
        int sx = dx > 0 ? w - dx : 0;
        XClearArea(d, win, sx, 0, unsigned(std::abs(dx)), unsigned(h), False);
        paintArea(sx, 0, std::abs(dx), h);
    }
    if (dy) {
        int sy = dy > 0 ? h - dy : 0;
        XClearArea(d, win, 0, sy, unsigned(w), unsigned(std::abs(dy)), False);
        paintArea(0, sy, w, std::abs(dy));
    }
    // After the copy: windows moved first would keep their new places from
    // being copied.
    view_moved();
}

void VizoDisplay::graphicsExposed(Widget w, XtPointer self, XEvent *ev, Boolean *)
{
    if (ev->type != GraphicsExpose || ev->xgraphicsexpose.count != 0)
        return;
    // The view may have moved again since the copy: the whole window is
    // drawn again rather than a part that may no longer be the right one.
    auto *c = static_cast<VizoDisplay *>(self);
    XClearArea(XtDisplay(w), XtWindow(w), 0, 0, 0, 0, False);
    c->paintArea(0, 0, w->core.width, w->core.height);
}

void VizoDisplay::areaDestroyed(Widget, XtPointer form, XtPointer)
{
    Widget f = static_cast<Widget>(form);
    if (!f->core.being_destroyed)
        XtDestroyWidget(f);
}

void VizoDisplay::clipResized(Widget, XtPointer self, XEvent *ev, Boolean *)
{
    if (ev->type == ConfigureNotify)
        static_cast<VizoDisplay *>(self)->sizeBars();
}

void VizoDisplay::paintArea(int x, int y, int w, int h)
{
    if (w <= 0 || h <= 0)
        return;
    bool opened = !port->isOpen() && port->openOn(static_cast<VWindow *>(this));
    // Drawn inside the part only: an edge that crosses the part is drawn
    // whole otherwise, over the boxes beside it that this paint leaves as
    // they are (a wide box's label struck through by its neighbour's
    // edges when the window is exposed piece by piece).
    Display *d = port->isOpen() && port->onWindow() ? port->xDisplay() : nullptr;
    if (d && port->xGC()) {
        XRectangle part{short(x), short(y), static_cast<unsigned short>(w), static_cast<unsigned short>(h)};
        XSetClipRectangles(d, port->xGC(), 0, 0, &part, 1, Unsorted);
    }
    drawarea(x + viewX_, y + viewY_, w, h, nullptr, port);
    if (d && port->xGC())
        XSetClipMask(d, port->xGC(), None);
    if (opened)
        port->close();
}

int VizoDisplay::paint()
{
    std::unique_ptr<VRectangle> r(notifier.exposedRect());
    if (r && r->w > 0 && r->h > 0)
        paintArea(r->x, r->y, r->w, r->h);
    int cw, ch;
    surface_->clipSize(&cw, &ch);
    painted_width = cw, painted_height = ch;
    return 1;
}

int VizoDisplay::resized(int w, int h)
{
    painted_width = std::min(painted_width, w);
    painted_height = std::min(painted_height, h);
    return 0;
}

int VizoDisplay::drawarea(int, int, int, int, VDisplay *, VPort *) { return 0; }

int VizoDisplay::iconified()
{
    VWindow *w = owner_view ? owner_view : parent_window;
    // A view's window is iconic when the window manager says so: a window
    // the program has just hidden (a view closing) is unviewable too, and
    // taking that for an icon would bring the view back as an icon.
    if (auto *app = dynamic_cast<VAppView *>(w))
        return app->isIconic() ? 1 : 0;
    Widget wid = w ? w->widget() : widget();
    if (!wid || !XtIsRealized(wid))
        return 0;
    XWindowAttributes a;
    if (!XGetWindowAttributes(XtDisplay(wid), XtWindow(wid), &a))
        return 0;
    return a.map_state == IsUnviewable ? 1 : 0;
}

void VizoDisplay::keymove(Axis axis, int delta)
{
    BarState s;
    if (!surface_->bar(axis, &s))
        return;
    int target = s.value + delta;
    s.value = target < 0 ? 0 : std::max(0, std::min(target, surface_->extent(axis) - s.slider));
    surface_->setBar(axis, s, true);
}

void VizoDisplay::vertical_keymove(int delta) { keymove(vizo::Vertical, delta); }
void VizoDisplay::horizontal_keymove(int delta) { keymove(vizo::Horizontal, delta); }

void VizoDisplay::growTo(Axis axis, int length, bool chunked)
{
    int c = chunk_resize_width;
    if (chunked && c > 0 && isTreeCanvas())
        length = (length / c + 1) * c;
    surface_->setExtent(axis, length);
}

void VizoDisplay::set_scrollbar_sizes(const CanvasItem *lowest, const CanvasItem *rightmost)
{
    if (lowest)
        set_scrollbar_sizes(lowest, 0, 0);
    if (rightmost)
        set_scrollbar_sizes(rightmost, 1, 0);
}

void VizoDisplay::set_scrollbar_sizes(const CanvasItem *obj, int rightmost, int bottom)
{
    if (!obj)
        return;
    const int x = obj->itemX() + shift_x, y = obj->itemY() + shift_y;
    if ((x > kXLimit || y > kXLimit) && !size_warned) {
        size_warned = 1;
        // The drawing is kept in 32 bits and shows fine; the warning is
        // there for those who asked to hear of drawings this large.
        if (profile_int("Warn", "WinLimit", 1) != 0) {
            report_fault(kSource, __LINE__, "%x(%d),%x(%d)", x, x, y, y);
            const GString *text = GStringTables::GetGString(2, "WINDOW_SIZE_EXCEEDED_MSG");
            if (error_handler && text)
                error_handler->warning_dialog(text);
        }
    }
    int tw = obj->nameAndTextExtent();
    if (tw == 0)
        tw = 100;
    int hw = 10, hh = 10;
    if (obj->itemKind() == CanvasItem::Plain) {
        int lw, lh;
        largestPicture(&lw, &lh);
        hw = lw / 2, hh = lh / 2;
    }
    const int th = 2 * hh + std::max(obj->msgSize(), 50);
    const int W = surface_->extent(vizo::Horizontal), H = surface_->extent(vizo::Vertical);
    const int nw = tw + hw + 10, nh = th + hh + 10;
    if (x + nw > W) {
        painted_width = 0;
        growTo(vizo::Horizontal, x + nw, true);
    }
    if (y + nh > H) {
        painted_height = 0;
        growTo(vizo::Vertical, y + nh, false);
    }
    if (isTreeCanvas() && !rightmost && !bottom) {
        int d = calc_left_overshoot(obj);
        if (d >= 1) {
            growTo(vizo::Horizontal, W + d, chunk_resize_width > 0);
            moveTreeBy(d, 0);
        } else if (d < 0) {
            surface_->setExtent(vizo::Horizontal, W + d);
            moveTreeBy(d, 0);
        }
    }
    if (rightmost && chunk_resize_width == 0 && W > painted_width && painted_width != 0 && x + nw >= 1 && x + nw < W)
        surface_->setExtent(vizo::Horizontal, x + nw);
    if (bottom && H >= painted_height && painted_height != 0 && y + nh >= 1 && y + nh < H)
        surface_->setExtent(vizo::Vertical, y + nh);
}

int VizoDisplay::need_to_moveby(const CanvasItem *node)
{
    return node && isTreeCanvas() ? calc_left_overshoot(node) : 0;
}

int VizoDisplay::calc_left_overshoot(const CanvasItem *node)
{
    int lw, lh;
    largestPicture(&lw, &lh);
    int left = treeIndent() + lw / 2 + 10;
    return vizo::left_overshoot(node->itemX() + shift_x, left, treeSpacing());
}

void VizoDisplay::shiftdisplay(const CanvasItem *obj)
{
    if (!obj)
        return;
    int method = scroll_method;
    if (iconified())
        method = ScrollNone;
    int hh = 10;
    if (obj->itemKind() == CanvasItem::Plain) {
        int pw, ph;
        obj->pictureSize(&pw, &ph);
        hh = ph / 2;
    }
    const int x = obj->itemX() + shift_x, y = obj->itemY() + shift_y;
    int rw, rh;
    if (obj->itemKind() == CanvasItem::Plain) {
        rw = obj->nameWidth() ? obj->nameWidth() : 100;
        rh = 2 * hh + obj->msgSize();
    } else {
        rw = obj->boxWidth();
        rh = nodeHeight();
    }
    const int mx = rw + 10, my = rh + 10;
    int cw, ch;
    surface_->clipSize(&cw, &ch);
    BarState hs, vs;
    bool hasH = surface_->bar(vizo::Horizontal, &hs), hasV = surface_->bar(vizo::Vertical, &vs);
    if (x + mx > surface_->extent(vizo::Horizontal))
        growTo(vizo::Horizontal, x + mx, true);
    if (y + my > surface_->extent(vizo::Vertical))
        growTo(vizo::Vertical, y + my, false);

    struct Move {
        Axis axis;
        bool has;
        BarState s;
        bool go = false;
        int target = 0;
    } moves[2] = {{vizo::Horizontal, hasH, hs}, {vizo::Vertical, hasV, vs}};
    const int pos[2] = {x, y}, margin[2] = {mx, my}, clip[2] = {cw, ch};
    for (Move &m : moves) {
        int p = pos[m.axis], mg = margin[m.axis];
        if (p < m.s.value + mg)
            m.go = true, m.target = std::max(p - mg, 0);
        else if (p > clip[m.axis] + m.s.value - mg)
            m.go = true, m.target = p + mg - m.s.slider;
    }
    if (method == ScrollNone)
        return;
    // A step of nothing (or less) would never arrive: it scrolls a pixel
    // at a time.
    const int step = std::max(scroll_amount, 1);
    for (Move &m : moves) {
        if (!m.has || !m.go)
            continue;
        if (method == ScrollSmooth) {
            BarState s = m.s;
            int v = s.value;
            if (v <= m.target) {
                for (; v < m.target; v += step)
                    s.value = v, surface_->setBar(m.axis, s, true);
            } else {
                for (; v > m.target; v -= step)
                    s.value = v, surface_->setBar(m.axis, s, true);
            }
        }
        BarState s = m.s;
        s.value = m.target;
        surface_->setBar(m.axis, s, true);
    }
}

// ---------------------------------------------------------------- Source Views

SourceViewKeeper::~SourceViewKeeper() { remove_fileviews(); }

void SourceViewKeeper::setSourceViewOpener(SourceViewOpener opener) { sourceOpener = std::move(opener); }

bool SourceViewKeeper::source(const char *file, int line)
{
    if (!file || !*file || !sourceOpener)
        return false;
    EggTimerPeriod busy;
    set_motif_resource(30);
    int x = INT_MAX, y = INT_MAX;
    if (!sourceViews_.empty()) {
        CanvasSourceView *last = sourceViews_.back();
        last->savesettings();
        int w, h;
        last->getsize(&x, &y, &w, &h);
        x += 10, y += 10;
    }
    CanvasSourceView *v = sourceOpener(this, x, y);
    if (!v)
        return false;
    if (!v->viewfile(file, line)) {
        delete v;
        return false;
    }
    sourceViews_.push_back(v);
    return true;
}

void SourceViewKeeper::delete_fileview(CanvasSourceView *view)
{
    sourceViews_.erase(std::remove(sourceViews_.begin(), sourceViews_.end(), view), sourceViews_.end());
}

void SourceViewKeeper::remove_fileviews()
{
    while (!sourceViews_.empty()) {
        CanvasSourceView *v = sourceViews_.back();
        sourceViews_.pop_back();
        delete v;
    }
}

void SourceViewKeeper::fileviews_save_places()
{
    for (auto v = sourceViews_.rbegin(); v != sourceViews_.rend(); ++v)
        (*v)->savesettings();
}

void SourceViewKeeper::fileviews_cursor(int shape, int on)
{
    for (CanvasSourceView *v : sourceViews_)
        if (VWindow *w = v->sourceWindow()) {
            if (on)
                notifier.setCursorFor(w, shape);
            else
                notifier.restoreCursorFor(w);
        }
}

void SourceViewKeeper::fileviews_enable(int on)
{
    for (CanvasSourceView *v : sourceViews_)
        v->enable_buttons_and_menus(on);
}

void SourceViewKeeper::fileviews_clear_filtering()
{
    for (CanvasSourceView *v : sourceViews_)
        v->clear_filtering();
}

void SourceViewKeeper::fileviews_hide_updates(int on)
{
    for (CanvasSourceView *v : sourceViews_)
        v->hide_updates(on);
}

void VizoDisplay::set_cursor(int shape, int on)
{
    if (!isHidden())
        fileviews_cursor(shape, on);
}

void VizoDisplay::enable_buttons_and_menus(int on) { fileviews_enable(on); }

void VizoDisplay::clear_filtering() { fileviews_clear_filtering(); }

void VizoDisplay::hide_updates(int on) { fileviews_hide_updates(on); }
