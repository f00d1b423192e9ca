// Pictures drawn through a kit port.
#include "navdisplay/portsink.h"

#include <views/vprint.h>

#include <X11/Xlib.h>

#include <vector>

// Draws a picture's ink in its foreground colour from the corner (left, top), leaving background
// pixels untouched. A window gets all points in one request, and any other port gets boxes. A null
// or closed port draws nothing.
void PortSink::drawImage(const PictureImage &im, int left, int top)
{
    if (!port_ || !port_->isOpen())
        return;
    port_->useColor(VColor(im.fg.red, im.fg.green, im.fg.blue));
    if (port_->onWindow()) {
        std::vector<XPoint> ink;
        for (int y = 0; y < im.height; ++y)
            for (int x = 0; x < im.width; ++x)
                if (im.pixel(x, y))
                    ink.push_back(XPoint{short(left + x), short(top + y)});
        if (!ink.empty())
            XDrawPoints(port_->xDisplay(), port_->xWindow(), port_->xGC(), ink.data(), int(ink.size()),
                        CoordModeOrigin);
        return;
    }
    // Paper: each row's runs of ink as thin filled boxes in the colour.
    const VBrush *brush = port_->currentBrush();
    // Brush and pen are remembered so that the caller gets them back.
    const VPen *pen = port_->currentPen();
    port_->useBrush(nullptr);
    port_->usePen(nullptr);
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width;) {
            if (!im.pixel(x, y)) {
                ++x;
                continue;
            }
            // Ink at 2, 3, 4 and 7 gives a box 3 wide at 2 and one 1 wide at 7.
            int end = x;
            while (end < im.width && im.pixel(end, y))
                ++end;
            port_->rectangle(left + x, top + y, end - x, 1, true);
            x = end;
        }
    port_->useBrush(brush);
    port_->usePen(pen);
}
