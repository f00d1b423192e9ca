// Tool bars of picture buttons, and balloon help: a short text that comes up
// when the pointer rests on a control.
#pragma once

#include "views/vdialog.h"
#include "views/vrsc.h"

// A push button showing a picture (the kit's bitmap) instead of a label.
class VIconButton : public VButton {
    V_DECLARE_CLASS(VIconButton)
public:
    VIconButton(const VFrame &frame, VWindow *parent, const char *name = nullptr, long style = StyleDefault);
    // The picture (not owned); null goes back to the text label.
    void setIcon(VBitMap *icon);
    VBitMap *icon() const { return icon_; }
    // How far the picture moves while the button is pressed (the button's
    // margins take it up).
    void setShift(int pixels);
    void setBevelThickness(int pixels);

protected:
    void build(Widget parentWidget) override;

private:
    void apply();
    VBitMap *icon_ = nullptr;
    int shift_ = 1, bevel_ = 2;
};

// A row of controls. With automatic placing on, each control added (made
// with the bar as parent) goes to the right of the one before, `gap` pixels
// apart, from the bar's left edge and vertically centred.
class VToolBar : public VWindow {
    V_DECLARE_CLASS(VToolBar)
public:
    VToolBar(const VFrame &frame, VWindow *parent, long style = StyleDefault);
    void setAutoPlace(int on, int gap);
    // Places the children again (after adding or resizing them).
    void place();

protected:
    void build(Widget parentWidget) override;

private:
    bool auto_ = false;
    int gap_ = 2;
};

// Balloon help for the controls of one top window.
class VControlHelp : public VObject {
    V_DECLARE_CLASS(VControlHelp)
public:
    VControlHelp() = default;
    // Help on `parent`'s controls; the balloon comes after `delayMs`.
    explicit VControlHelp(VWindow *parent, int delayMs = 500);
    // The text shown for the control (a copy is kept by the toolkit).
    void add(VWindow *control, const char *text);
    void enable(bool on);

private:
    VWindow *parent_ = nullptr;
    int delay_ = 500;
};

extern VClass VIconButtonCls, VToolBarCls, VControlHelpCls;
