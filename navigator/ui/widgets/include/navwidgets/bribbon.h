// A strip of up to twelve square, coloured icon buttons in one row, grouped
// two, four and six with one button's width between the groups, on light
// grey. The owner names the buttons and gives one call-back per button;
// `running` and `halted` switch between two arrangements of enabled and
// pressed-in buttons. Registered with the kit as "ButtonRibbon", so that the
// kit can make an empty one by name.
#pragma once

#include <views/vbars.h>
#include <views/vdialog.h>

class VBrush;
class VIcon;

class ButtonRibbon : public VControl {
public:
    enum { Slots = 12 };
    // `names` ends with a null pointer; callbacks[i] is called on `client`
    // when button i is clicked and must exist for every name up to the
    // twelfth. Names past the twelfth are ignored.
    ButtonRibbon(const VFrame &frame, VWindow *parent, VObject *client, char **names, method *callbacks,
                 long unused = 0);
    // For the kit's class registry: no window, no buttons, no brush.
    ButtonRibbon();
    ~ButtonRibbon() override;
    ButtonRibbon(const ButtonRibbon &) = delete;
    ButtonRibbon &operator=(const ButtonRibbon &) = delete;
    VClass *iam() const override;
    int free() override;

    void create_buttons(char **names, VObject *client, method *callbacks, int x, int y, int width, int height,
                        int step);
    void running();
    void halted();
    // Slot i's button, or null when the slot was never filled.
    VIconButton *button(int i) const { return i >= 0 && i < Slots ? buttons_[i] : nullptr; }
    VBrush *background() const { return brush_; }

protected:
    void build(Widget parentWidget) override;

private:
    void arrange(const char *states);
    VIconButton *buttons_[Slots] = {};
    VIcon *icons_[Slots] = {};
    VBrush *brush_ = nullptr;
};

extern VClass ButtonRibbonCls;
