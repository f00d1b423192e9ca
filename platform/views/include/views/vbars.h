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
    // Drawn pressed in while on.
    void hilite(bool on);
    bool hilited() const { return hilite_; }

protected:
    void build(Widget parentWidget) override;

private:
    void apply();
    bool hilite_ = false;
    VBitMap *icon_ = nullptr;
    int shift_ = 1, bevel_ = 2;
};

// A button showing pictures: kind 4 a push button, kind 8 a two-state
// button whose start sequence (0 or 1) picks the picture shown and whether
// it looks pressed. Only the program changes the sequence: a click calls
// the click call-back and leaves the state to it. Placed at (x, y), pixels
// or ratios of the parent, sized by its picture and margin. A name given is
// its widget's from the start, for the resources that address it.
class VBitMapButton : public VButton {
    V_DECLARE_CLASS(VBitMapButton)
public:
    enum Kind { Push = 4, TwoState = 8 };
    VBitMapButton(VRatio x, VRatio y, VBitMaps *bitmaps, int kind, VWindow *parent, long style = StyleDefault,
                  int margin = 4, int flags = 0, const char *name = nullptr);
    ~VBitMapButton() override;
    int kind() const { return kind_; }
    // Shows sequence 0 or 1 (two-state buttons; others ignore it).
    void setStartSequence(int sequence);
    int startSequence() const { return sequence_; }
    // Flips a two-state button's sequence.
    virtual void toggle();
    // The button's prompt: a text its owner shows while the pointer is on it.
    VString &prompt() { return prompt_; }
    VBitMaps *bitmaps() const { return bitmaps_; }

protected:
    void build(Widget parentWidget) override;

private:
    static void changed(Widget, XtPointer self, XtPointer);
    void apply();
    // The picture greyed (every other pixel in the button's background),
    // what a disabled button shows in the picture's own place.
    Pixmap greyed(Pixmap picture);
    void freeGreyed();
    VBitMaps *bitmaps_;
    Pixmap greyed_[2] = {0, 0};
    int kind_, margin_;
    int sequence_ = 0;
    VString prompt_;
};

// A bar the user drags to share space between the windows on its two
// sides: sash style 2 stands upright and moves across, style 1 lies flat
// and moves up and down. The neighbours are attached to it; after a drag
// the parent lays its children out again. A sash framed by a ratio keeps
// the ratio it was dragged to when the parent is resized.
class VSash : public VControl {
    V_DECLARE_CLASS(VSash)
public:
    enum { Flat = 1, Upright = 2 };
    VSash(const VFrame &frame, VWindow *parent, const char *name = nullptr, int sashStyle = Upright);
    int sashStyle() const { return sashStyle_; }
    // Nearest the sash comes to its parent's edges while dragged.
    void setMinimum(int pixels) { minimum_ = pixels < 0 ? 0 : pixels; }
    // Moves the sash to `position` (x for an upright sash, y for a flat
    // one), kept inside the parent, and lays the parent out; the client's
    // method hears of it as of a drag.
    void moveTo(int position);
    int position() const { return sashStyle_ == Upright ? frame_.x : frame_.y; }
    void uponMove(VObject *client, method m) { client_ = client, method_ = m; }

protected:
    void build(Widget parentWidget) override;

private:
    static void pointer(Widget, XtPointer self, XEvent *ev, Boolean *);
    int sashStyle_;
    int minimum_ = 10;
    int grab_ = -1;   // pointer offset inside the sash while dragging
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
    // The pointer has left a control: its balloon goes now, and one still
    // waiting to come does not come (the toolkit's own leave may not reach
    // it when the pointer goes straight onto a window that grabs it).
    static void dismiss(Widget control);

private:
    VWindow *parent_ = nullptr;
    int delay_ = 500;
};

// A managed bulletin board at a frame in pixels, without margins and never
// resizing itself: the container of tool bars and strips of buttons.
Widget createBoard(Widget parent, const char *name, const VFrame &frame, int shadow);

extern VClass VIconButtonCls, VBitMapButtonCls, VSashCls, VToolBarCls, VControlHelpCls;
