// Choosing from a window's pop-up menu with the pointer, as the user does:
// the right button pressed over a point posts the pop-up, the pointer goes
// over a cascade of it (or stays in the pop-up) onto the item, and the
// button is released there.
#pragma once

#include "kitgui.h"
#include "drawn.h"

#include <navviews/menus.h>
#include <views/vmenu.h>

#include <string>

namespace popupchoice {

class PopupGui : public kitgui::KitGui {
protected:
    // (x, y) in the window of `over`; `popup` is the pop-up's menu number,
    // `cascade` the menu the item is in (the pop-up's own number for an
    // item of the pop-up itself).
    void chooseFromPopup(Widget over, int x, int y, VizoMenuCollection *menus, int popup, int cascade, int item)
    {
        Position px, py;
        XtTranslateCoords(over, Position(x), Position(y), &px, &py);
        xdo("mousemove " + std::to_string(px) + " " + std::to_string(py) + " mousedown 3");
        VMenuItem *first = menus->menu(popup)->item(0);
        ASSERT_NE(first, nullptr);
        ASSERT_TRUE(waitFor([&] { return first->widget() && viewable(first->widget()); }));
        if (cascade != popup) {
            Widget cb = menus->menu(cascade)->menu()->cascadeButton();
            ASSERT_NE(cb, nullptr);
            XtTranslateCoords(cb, Position(cb->core.width / 2), Position(cb->core.height / 2), &px, &py);
            xdo("mousemove " + std::to_string(px) + " " + std::to_string(py));
        }
        VMenuItem *chosen = menus->menu(cascade)->item(item);
        ASSERT_NE(chosen, nullptr);
        ASSERT_TRUE(waitFor([&] { return chosen->widget() && viewable(chosen->widget()); }));
        Widget w = chosen->widget();
        XtTranslateCoords(w, Position(w->core.width / 2), Position(w->core.height / 2), &px, &py);
        xdo("mousemove " + std::to_string(px) + " " + std::to_string(py));
        // The motion handled (the item under the pointer armed) before the
        // release, which chooses what is armed.
        ASSERT_TRUE(waitFor(kitgui::caughtUp));
        xdo("mouseup 3");
        ASSERT_TRUE(waitFor([&] { return !viewable(first->widget()); }));
    }
};

}  // namespace popupchoice
