// What the Cluster View's window tests share: counting a colour's pixels
// over a node's picture on the screen, and choosing from a node's pop-up
// menu with the pointer, as the user does.
#pragma once

#include "kitgui.h"
#include "popupchoice.h"

#include <navbase/gtables.h>
#include <navcalltree/clusterview.h>
#include <navviews/menus.h>
#include <views/vmenu.h>

#include <X11/Xutil.h>

#include <algorithm>

namespace clustergui {

// How many pixels of the colour (0xRRGGBB) lie in the w x h rectangle
// centred on (x, y) of the widget's window (the part inside the window).
inline int pixelsOf(Widget w, int x, int y, int width, int height, unsigned long colour)
{
    XSync(notifier.display(), False);
    int left = std::max(0, x - width / 2), top = std::max(0, y - height / 2);
    width = std::min(int(w->core.width), x - width / 2 + width) - left;
    height = std::min(int(w->core.height), y - height / 2 + height) - top;
    if (width <= 0 || height <= 0)
        return 0;
    XImage *img = XGetImage(notifier.display(), XtWindow(w), left, top, unsigned(width), unsigned(height), AllPlanes,
                            ZPixmap);
    int n = 0;
    for (int j = 0; img && j < height; ++j)
        for (int i = 0; i < width; ++i)
            n += (XGetPixel(img, i, j) & 0xffffff) == colour;
    if (img)
        XDestroyImage(img);
    return n;
}

// Pixels of the colour over a node's picture.
inline int nodePixels(ClusterDisplay *c, const ClusterDisplayObject *n, unsigned long colour)
{
    return pixelsOf(c->widget(), c->screenX(n), c->screenY(n), n->picture_w, n->picture_h, colour);
}

class ClusterGui : public popupchoice::PopupGui {
protected:
    // The right button on the node posts its pop-up; the pointer is
    // dragged over the cascade of menu `cascade` (or in the pop-up itself)
    // onto its item and released there.
    void chooseFromPopup(ClusterView *v, ClusterDisplayObject *n, int cascade, int item)
    {
        ClusterDisplay *c = v->canvas;
        PopupGui::chooseFromPopup(c->widget(), c->screenX(n), c->screenY(n), v->drawing_area->menus,
                                  ClusterView::kPopupMenu, cascade, item);
    }
};

}  // namespace clustergui
