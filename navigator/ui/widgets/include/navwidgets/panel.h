// What the navigator's small picture dialogs share: the light grey
// background (the kit's colour 7) and a picture repainted on every expose.
#pragma once

#include <X11/Intrinsic.h>

#include <functional>
#include <memory>
#include <vector>

class VWindow;
class VFont;
class VColor;

namespace navwidgets {

void setLightGrey(Widget w);
// Calls paint(self) on every expose of w until removePainter.
void addPainter(Widget w, void *self, long (*paint)(void *self));
void removePainter(Widget w, void *self);
// The control's text in the font (nothing when the font cannot be loaded
// or the control has no widget yet).
void setControlFont(VWindow *control, VFont *font);
// The control's text in the colour (nothing when it has no widget yet).
void setControlTextColour(VWindow *control, const VColor &colour);
// A short message box: through the error handler when there is one (its
// title and text), else the kit's warning box.
void tell(const char *title, const char *text, VWindow *parent = nullptr);
// A window just opened from another that covers any of it, or of the
// other shown windows given, is moved where it covers none of them: beside
// one of them, the opener first, level with it rather than against the
// screen's edge, its window manager frame whole on the screen. Where no
// place at its size is free, it is made smaller to fit the largest free
// part of the screen that holds two thirds of its width and height; only
// where none does, it goes to the place that covers least of them all,
// the opener counting many times over the others (a window may have been
// opened where the user is reading).
void place_beside(VWindow *window, VWindow *opener, const std::vector<VWindow *> &others = {});
// While one lives, the application window made next is placed beside
// `opener` as place_beside places it (clear of the windows `others` gives
// then) just before it first maps, unless it read a place the user kept:
// a view whose list takes seconds to fill opens where it belongs, instead
// of where its defaults put it, to jump there once the list is full.
class BesideWhenMapped {
public:
    BesideWhenMapped(VWindow *opener, std::function<std::vector<VWindow *>()> others);
    ~BesideWhenMapped();   // drops the placing when no window took it
    BesideWhenMapped(const BesideWhenMapped &) = delete;
    BesideWhenMapped &operator=(const BesideWhenMapped &) = delete;
    // Whether a window took it (placed, or kept at the user's place).
    bool taken() const { return *taken_; }

private:
    std::shared_ptr<bool> taken_ = std::make_shared<bool>(false);
};
// A window just opened whose window manager frame stands where another
// shown window's does (their top-left corners a few pixels apart or less)
// moves on by 10 pixels right and 25 down, as the per-thread views
// cascade, until it stands clear of all of them on the screen.
void cascade_clear_of(VWindow *window, const std::vector<VWindow *> &others);
// A toggle's label starts beside its box: Motif centres it in the
// control's width, which in a wide row puts the text far from the box it
// names.
void label_beside_box(VWindow *toggle);
// A check box of a bar at x (or at `next`, the right edge of the box
// before it, when that lies further right) and w wide, or wider when its
// label needs more in the toggle's own fonts (a 12-point face on a
// 100-dpi screen cut "Private" to "Priva"); answers its right edge.
int fit_check_box(VWindow *box, int x, int w, int next);
// The width a top window needs to show its menu bar, the widgets of its
// bars and its title whole (the title in the window's own menu font, with
// room for a window manager's frame and buttons beside it), in pixels;
// the title is the shell's own.
int width_for_contents(VWindow *window);

}  // namespace navwidgets
