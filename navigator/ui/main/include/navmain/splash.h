// The splash box: the product's logo, title and copyright from "intro.vrf",
// shown for a set time while the program starts, then moved off the screen.
// It stays the application's top-level window until the final exit.
#pragma once

#include <views/vwindow.h>

class VBitMap;
class VPort;
class VTimer;

class TopLevel : public VAppView {
    V_DECLARE_CLASS(TopLevel)
public:
    TopLevel();
    TopLevel(int x, int y, int width, int height);
    ~TopLevel() override;
    TopLevel(const TopLevel &) = delete;
    TopLevel &operator=(const TopLevel &) = delete;

    // 1 once the box was shown and the time ran out; 0 when "intro.vrf"
    // cannot be read (reported).
    int show_and_wait(int milliseconds);
    void unmap();
    void draw_bitmaps();
    void open_the_box();
    long wait_complete(VObject &);

    int paint() override;
    int resized(int, int) override;

    VBitMap *box = nullptr, *logo = nullptr, *title = nullptr, *copyright = nullptr;

private:
    VPort *port = nullptr;
    VTimer *timer = nullptr;
    int margin = 32;
};
