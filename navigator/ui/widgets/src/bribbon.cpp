#include "navwidgets/bribbon.h"

#include <views/vnotifier.h>
#include <views/vprint.h>
#include <views/vrsc.h>

namespace {
VObject *makeRibbon() { return new ButtonRibbon; }

struct Slot {
    int red, green, blue;
    // After the button: how many sides to the next one (2 leaves a gap).
    int advance;
    // What `running` and `halted` do: '0' disable and release, '1' enable
    // and press in, '-' leave it.
    char running, halted;
};
const Slot slots[ButtonRibbon::Slots] = {
    {0, 0, 255, 1, '0', '-'},      {0, 0, 255, 2, '-', '-'},      {0, 255, 0, 1, '0', '-'},
    {0, 204, 170, 1, '1', '0'},    {0, 170, 255, 1, '-', '1'},    {255, 0, 0, 2, '-', '1'},
    {0, 255, 34, 1, '0', '1'},     {221, 255, 34, 1, '0', '1'},   {170, 255, 170, 1, '0', '1'},
    {170, 34, 170, 1, '0', '1'},   {170, 255, 0, 1, '0', '1'},    {170, 255, 0, 0, '0', '1'},
};
}  // namespace

VClass ButtonRibbonCls("ButtonRibbon", &VControlCls, sizeof(ButtonRibbon), makeRibbon);
VClass *ButtonRibbon::iam() const { return &ButtonRibbonCls; }

ButtonRibbon::ButtonRibbon() : VControl(VFrame(), nullptr) {}

ButtonRibbon::ButtonRibbon(const VFrame &frame, VWindow *parent, VObject *client, char **names, method *callbacks,
                           long)
    : VControl(frame, parent, nullptr, StyleBorder)
{
    realizeIfParentMade();
    // The frame in pixels, against the parent's client area or the screen.
    VLocation space;
    if (parent)
        parent->clientSize(&space.w, &space.h);
    else
        notifier.getScreenSize(&space.w, &space.h);
    int x, y, w, h;
    frame.get(space, &x, &y, &w, &h);
    // Buttons go inside the ribbon's own window: the first at the left edge
    // the frame gives, squares one pixel from the top and bottom.
    int side = h - 2;
    create_buttons(names, client, callbacks, x, 1, side, side, side);
    brush_ = new VBrush(VColor::predefined(7));
    setBackground(brush_);
}

ButtonRibbon::~ButtonRibbon()
{
    for (int i = 0; i < Slots; i++) {
        delete buttons_[i];
        delete icons_[i];
    }
    delete brush_;
    brush_ = nullptr;
}

int ButtonRibbon::free()
{
    delete this;
    return 1;
}

void ButtonRibbon::build(Widget parentWidget)
{
    setWidget(createBoard(parentWidget, getName(), frame_, (style() & StyleBorder) ? 1 : 0));
}

void ButtonRibbon::create_buttons(char **names, VObject *client, method *callbacks, int x, int y, int width,
                                  int height, int step)
{
    for (int i = 0; names && names[i]; i++) {
        if (i >= Slots)
            continue;   // read only to find the end of the names
        const Slot &s = slots[i];
        auto *b = new VIconButton(VFrame(x, y, width, height), this, names[i], StyleDefaultButton);
        icons_[i] = new VIcon(names[i], VColor(s.red, s.green, s.blue));
        b->setIcon(icons_[i]->bitmap());
        b->setShift(1);
        b->setBevelThickness(2);
        b->uponClick(client, callbacks[i]);
        buttons_[i] = b;
        x += s.advance * step;
    }
}

void ButtonRibbon::arrange(const char *states)
{
    for (int i = 0; i < Slots; i++) {
        if (!buttons_[i] || states[i] == '-')
            continue;
        bool on = states[i] == '1';
        buttons_[i]->enable(on);
        buttons_[i]->hilite(on);
    }
}

void ButtonRibbon::running()
{
    char states[Slots];
    for (int i = 0; i < Slots; i++)
        states[i] = slots[i].running;
    arrange(states);
}

void ButtonRibbon::halted()
{
    char states[Slots];
    for (int i = 0; i < Slots; i++)
        states[i] = slots[i].halted;
    arrange(states);
}
