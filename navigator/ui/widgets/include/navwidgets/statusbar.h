// A one-line text in a shaded panel, drawn cut at its end to fit the
// window.
#pragma once

#include <views/vdraw.h>
#include <views/vwindow.h>

class StatusBar : public VWindow {
    V_DECLARE_CLASS(StatusBar)
public:
    StatusBar() = default;
    StatusBar(const VFrame &frame, VWindow *parent);
    ~StatusBar() override;
    void putText(const char *text);
    // A text too wide loses its start instead, after "...": a path keeps
    // its file's name in sight.
    void cut_at_start(bool on) { cutStart = on; }
    // The whole text given (what is drawn may be cut to the window).
    const char *getText() const { return hasText ? text.gets() : nullptr; }
    int paint() override;
    long drawText();
    long eraseText() { return 1; }

protected:
    void build(Widget parentWidget) override;

private:
    static void exposed(Widget, XtPointer self, XtPointer);
    VString text;
    bool hasText = false;
    VFont *font = nullptr;
    bool ownFont = false;
    bool cutStart = false;
    Pixel background = 0, foreground = 0;
};

extern VClass StatusBarCls;
