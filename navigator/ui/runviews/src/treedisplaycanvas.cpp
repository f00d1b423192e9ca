// The tree canvas on a window. The rules work in window coordinates: the
// drawing's origin is placed at minus the visible part's corner before each
// pass, so a node far out on a wide tree lands outside the window instead of
// wrapping in X's 16-bit positions.
#include "navrunviews/treedisplay.h"

#include <navrunviews/objdisplay.h>

#include <X11/StringDefs.h>

#include <algorithm>
#include <climits>

namespace {
VColor colourOf(unsigned long rgb) { return VColor(int(rgb >> 16), int(rgb >> 8 & 255), int(rgb & 255)); }
}  // namespace

unsigned long TreeDisplay::stateColour(int state)
{
    switch (state) {
    case kStateNotActive:
        return 0x2060c0;
    case kStateDeletedWithChildren:
        return 0x909090;
    case kStateDeletedWhileActive:
        return 0xc03030;
    case kStateExcluded:
        return 0xc0c0c0;
    case kStateMarked:
        return 0xe0a000;
    default:
        return 0x208020;
    }
}

unsigned long TreeDisplay::penColour(TreeSink::Pen pen)
{
    switch (pen) {
    case Hidden:
        return 0x6e6e6e;   // 110, 110, 110
    case RefFrom:
        return 0x00ffff;
    case RefTo:
        return 0xff00ff;
    case Highlight:
        return 0x0000ff;
    case Erase:
        return 0xffffff;
    default:
        return 0x000000;
    }
}

TreeDisplay::TreeDisplay(const VFrame &frame, VWindow *parent, const TreeSource *source,
                         const TreeDisplaySettings &settings)
    : VizoDisplay(frame, parent, parent), core_(source, this, settings)
{
    core_.voffset = settings.bitmap_height + 50;
    for (int pen = Main; pen <= Erase; ++pen)
        colours_[pen] = penColour(Pen(pen));
    layoutTimer_.uponTimeout(this, methodOf(TreeDisplay, layoutDue));
}

TreeDisplay::~TreeDisplay() = default;

void TreeDisplay::growExtent()
{
    long long w, h;
    core_.extent(&w, &h);
    // The extent is in the drawing's coordinates, not the window's.
    w -= core_.origin_x, h -= core_.origin_y;
    const int ew = int(std::min<long long>(std::max<long long>(w, extentWidth()), INT_MAX));
    const int eh = int(std::min<long long>(std::max<long long>(h, extentHeight()), INT_MAX));
    if (ew != extentWidth() || eh != extentHeight())
        setExtent(ew, eh);
}

void TreeDisplay::create_display()
{
    drawing([&] { core_.create_display(); });
}
void TreeDisplay::addobj(long long id)
{
    drawing([&] { core_.addobj(id); });
}
void TreeDisplay::addobj_later(long long id)
{
    core_.add_unlaid(id);
    if (core_.layout_pending() && !layoutTimer_.running())
        layoutTimer_.start(0, true);
}
void TreeDisplay::lay_out_pending()
{
    layoutTimer_.stop();
    if (core_.layout_pending())
        drawing([] {});
}
long TreeDisplay::layoutDue(VObject &)
{
    lay_out_pending();
    return 0;
}
void TreeDisplay::remobj(long long id)
{
    drawing([&] { core_.remobj(id); });
}
void TreeDisplay::change_parent(long long old_parent, long long new_parent, long long id)
{
    drawing([&] { core_.change_parent(old_parent, new_parent, id); });
}
void TreeDisplay::mark_object(long long id)
{
    drawing([&] { core_.mark_object(id); });
}
void TreeDisplay::references(long long id, const std::vector<std::pair<long long, bool>> &refs)
{
    drawing([&] {
        if (TreeNode *n = core_.getobject(id))
            core_.create_references(n, refs);
    });
}
void TreeDisplay::reset_references()
{
    drawing([&] { core_.reset_references(1); });
}

void TreeDisplay::redraw(int keep)
{
    drawing([&] { core_.redraw(keep); });
}

int TreeDisplay::drawarea(int x, int y, int w, int h, VDisplay *, VPort *port)
{
    // An exposure paints the tree as laid out, never nodes still unplaced.
    lay_out_pending();
    VPort *was = drawPort_;
    drawPort_ = port;
    // The drawing's (0, 0) where the port has it: the window's, or the
    // page's while printing.
    core_.origin_x = toWindowX(0);
    core_.origin_y = toWindowY(0);
    clipToPort();
    const int drawn = core_.drawarea(toWindowX(x), toWindowY(y), w, h);
    area_painted();
    drawPort_ = was;
    core_.origin_x = -viewX();
    core_.origin_y = -viewY();
    clipToPort();
    // The windows on the canvas follow the screen, not the page.
    if (!printing())
        after_pass();
    return drawn;
}

void TreeDisplay::clipToPort()
{
    // What inSight() lets through, so that a pass over a wide tree does not
    // draw every node only to have the sink drop it.
    if (!drawPort_ || !drawPort_->onWindow())
        return core_.clear_clip();
    int cw = 0, ch = 0;
    clientSize(&cw, &ch);
    const int m = core_.settings().line_width + 1;
    core_.set_clip(-m, -m, cw + m, ch + m);
}

bool TreeDisplay::inSight(int x0, int y0, int x1, int y1) const
{
    // A printer takes the whole drawing; a window shows only its client
    // area, and whatever comes into sight later is painted then.
    if (!drawPort_->onWindow())
        return true;
    int cw = 0, ch = 0;
    clientSize(&cw, &ch);
    const int m = core_.settings().line_width + 1;
    return std::max(x0, x1) >= -m && std::min(x0, x1) <= cw + m && std::max(y0, y1) >= -m &&
           std::min(y0, y1) <= ch + m;
}

void TreeDisplay::line(int x1, int y1, int x2, int y2, Pen pen)
{
    if (!drawPort_ || !inSight(x1, y1, x2, y2))
        return;
    VPen p(colourOf(colours_[pen]), core_.settings().line_width);
    drawPort_->usePen(&p);
    drawPort_->moveTo(x1, y1);
    drawPort_->lineTo(x2, y2);
    drawPort_->usePen(nullptr);
}

VColor TreeDisplay::windowBackground() const
{
    // What the window's background pixel is in the server's colours.
    Widget w = widget();
    if (!w || !XtIsRealized(w))
        return colourOf(colours_[Erase]);
    XColor c{};
    Colormap map = 0;
    XtVaGetValues(w, XtNbackground, &c.pixel, XtNcolormap, &map, nullptr);
    Display *d = XtDisplay(w);
    XQueryColor(d, map ? map : DefaultColormap(d, DefaultScreen(d)), &c);
    return VColor(c.red >> 8, c.green >> 8, c.blue >> 8);
}

void TreeDisplay::arrow_segments(const arrows::Segments &lines, bool erase)
{
    if (!drawPort_)
        return;
    VPen p(erase ? windowBackground() : ObjDisplay::arrowColour());
    drawPort_->usePen(&p);
    for (const arrows::Segment &s : lines) {
        drawPort_->moveTo(s.x1, s.y1);
        drawPort_->lineTo(s.x2, s.y2);
    }
    drawPort_->usePen(nullptr);
}

void TreeDisplay::bitmap(int x, int y, int state)
{
    const TreeDisplaySettings &s = core_.settings();
    if (!drawPort_ || !inSight(x - s.bitmap_width / 2, y - s.bitmap_height / 2, x + s.bitmap_width / 2,
                               y + s.bitmap_height / 2))
        return;
    VBrush b(colourOf(stateColour(state)));
    drawPort_->eraseRect(x - s.bitmap_width / 2, y - s.bitmap_height / 2, s.bitmap_width, s.bitmap_height, &b);
}

void TreeDisplay::erase(int x, int y, int w, int h)
{
    long long x1 = std::min<long long>((long long)x + w, INT_MAX), y1 = std::min<long long>((long long)y + h, INT_MAX);
    if (!drawPort_ || !inSight(x, y, int(x1), int(y1)))
        return;
    // On a window only the client area is cleared: erasing the whole
    // drawing of a wide tree would have the server clear it in pieces.
    if (drawPort_->onWindow()) {
        int cw = 0, ch = 0;
        clientSize(&cw, &ch);
        const int m = core_.settings().line_width + 1;
        x = std::max(x, -m), y = std::max(y, -m);
        x1 = std::min<long long>(x1, cw + m), y1 = std::min<long long>(y1, ch + m);
    }
    drawPort_->eraseRegion(x, y, int(x1 - x), int(y1 - y));
}
