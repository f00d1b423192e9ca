// A test canvas: a grid of coloured boxes over a large drawing, drawn only
// where exposed, with the keys a view gives its canvas; and the check that
// what X shows is what the grid puts at the drawing's points.
#pragma once

#include <navdisplay/vizodisplay.h>
#include <views/vnotifier.h>

#include <X11/IntrinsicP.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <string>
#include <vector>

namespace boxcanvas {

// The layout: a grid of boxes `pitch` apart, `boxW` x `boxH` each, with the
// three colours in turn.
struct Layout {
    int cols = 100, rows = 100, pitch = 300, boxW = 100, boxH = 60, margin = 20;
    // What lies at the drawing's (x, y): the box's colour index, -1 for none.
    int at(int x, int y) const
    {
        if (x < 0 || y < 0)
            return -1;
        int c = x / pitch, r = y / pitch, ox = x % pitch - margin, oy = y % pitch - margin;
        if (c >= cols || r >= rows || ox < 0 || oy < 0 || ox >= boxW || oy >= boxH)
            return -1;
        return (r + c) % 3;
    }
};

const unsigned long kPixels[3] = {0xcc0000, 0x00aa00, 0x0000dd};

class BoxCanvas : public VizoDisplay {
public:
    BoxCanvas(const VFrame &f, VWindow *parent, const Layout &l) : VizoDisplay(f, parent, parent), layout(l)
    {
        for (int i = 0; i < 3; i++)
            brushes[i] = VBrush(VColor(int(kPixels[i] >> 16), int(kPixels[i] >> 8 & 255), int(kPixels[i] & 255)));
        setExtent(l.cols * l.pitch, l.rows * l.pitch);
    }
    // Only the boxes in the area are drawn.
    int drawarea(int x, int y, int w, int h, VDisplay *, VPort *p) override
    {
        areas++;
        int c0 = std::max(0, x / layout.pitch), c1 = std::min(layout.cols - 1, (x + w) / layout.pitch);
        int r0 = std::max(0, y / layout.pitch), r1 = std::min(layout.rows - 1, (y + h) / layout.pitch);
        for (int r = r0; r <= r1; r++)
            for (int c = c0; c <= c1; c++)
                p->eraseRect(toWindowX(c * layout.pitch + layout.margin), toWindowY(r * layout.pitch + layout.margin),
                             layout.boxW, layout.boxH, &brushes[(r + c) % 3]);
        return 1;
    }
    // The keys a view gives its canvas.
    int upHit() override { return vertical_keymove(-15), 1; }
    int priorHit() override { return vertical_keymove(-pageStep()), 1; }
    int nextHit() override { return vertical_keymove(pageStep()), 1; }
    int downHit() override { return vertical_keymove(15), 1; }
    int leftHit() override { return horizontal_keymove(-10), 1; }
    int rightHit() override { return horizontal_keymove(10), 1; }
    int endHit() override { return vertical_keymove(extentHeight()), 1; }
    int keyShiftCtrlHit(int key) override { return shiftCtrl.push_back(key), 1; }
    int pageStep() const { return std::max(1, int(widget() ? widget()->core.height : 0) - 15); }
    Layout layout;
    VBrush brushes[3];
    int areas = 0;
    std::vector<int> shiftCtrl;
};

// The colour index X shows at the window's (x, y) of `w`, -1 for anything else.
inline int shown(Widget w, int x, int y)
{
    XSync(notifier.display(), False);
    XImage *img = XGetImage(notifier.display(), XtWindow(w), x, y, 1, 1, AllPlanes, ZPixmap);
    unsigned long p = img ? XGetPixel(img, 0, 0) : ~0ul;
    if (img)
        XDestroyImage(img);
    for (int i = 0; i < 3; i++)
        if (p == kPixels[i])
            return i;
    return -1;
}

// How many sampled points of the canvas's window differ from what the
// layout puts there for a view at (vx, vy); the first one in `first`.
inline int wrongPoints(BoxCanvas &c, int vx, int vy, std::string *first)
{
    Widget a = c.widget();
    int w = a->core.width, h = a->core.height, wrong = 0;
    for (int y = 3; y < h; y += 17)
        for (int x = 5; x < w; x += 23) {
            int want = c.layout.at(vx + x, vy + y), got = shown(a, x, y);
            if (want != got && !wrong++)
                *first = "at " + std::to_string(x) + "," + std::to_string(y) + " want " + std::to_string(want) +
                         " got " + std::to_string(got);
        }
    return wrong;
}

}  // namespace boxcanvas
