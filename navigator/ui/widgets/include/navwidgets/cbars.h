// The main window's bars: the main tool bar, the option ribbons (visualiser
// edition), the console that fills the window, the status line, and the
// animation-delay dialog. One ControlBars exists, reachable as controlbars.
#pragma once

#include "navwidgets/listbox.h"
#include "navwidgets/lribbon.h"
#include "navwidgets/rsfile.h"
#include "navwidgets/statusbar.h"
#include "navwidgets/tbars.h"

class MVStatusBar {
public:
    MVStatusBar();
    ~MVStatusBar();
    MVStatusBar(const MVStatusBar &) = delete;
    MVStatusBar &operator=(const MVStatusBar &) = delete;
    void setup_data();
    void create(VWindow *parent);
    void attach();
    void set_caption(const char *text);
    int is_hidden() const { return hidden; }
    void hide();
    void show();

    VFrame frame{0, 120, 150, 24};
    VWindow *parent = nullptr;
    StatusBar *status = nullptr;
    int hidden = 0;
};

class MVConsole {
public:
    ~MVConsole();
    void create(VWindow *parent);
    VWindow *parent = nullptr;
    QRKListBox *list = nullptr;
};

class MVCallBacks : public VDialog {
    V_DECLARE_CLASS(MVCallBacks)
public:
    MVCallBacks() = default;
    long set_range(VObject &);
    long set_delay(VObject &scrollbar);
    long toggle_ribbon(VObject &);
    long toggle_statusbar(VObject &);
    long next_ribbon(VObject &);
    long previous_ribbon(VObject &);
};

class DelayDialog : public VDialog {
    V_DECLARE_CLASS(DelayDialog)
public:
    DelayDialog() = default;
    DelayDialog(MVToolBar *toolbar, VWindow *parent);
    long ok(VObject &);
    long cancel(VObject &);
    void popup_error(const char *key, VEditLine *line);
    // The error shown last (a messages-table key), for the owner's log.
    const char *last_error = nullptr;
    int ok_presses = 0;
    MVToolBar *toolbar = nullptr;
};

class LVScrollBar : public VScrollBar {
public:
    LVScrollBar(const VFrame &frame, VWindow *parent, long style = StyleDefault) : VScrollBar(frame, parent, nullptr, style) {}
    int mouseEnter(int) override;
    int mouseExit(int) override;
    std::string tip;
};

class ControlBars {
public:
    ControlBars(VWindow *parent, int navigator, const char *base_dir);
    ~ControlBars();
    ControlBars(const ControlBars &) = delete;
    ControlBars &operator=(const ControlBars &) = delete;
    void setup_data();
    void create();
    void toggle_ribbons();
    void toggle_statusbar();
    void attach_console();
    // Runs the delay dialog; false when it could not be read.
    bool set_delay_range();
    void popup_error(const char *text);

    RSFile *rsfile = nullptr;
    VWindow *parent;
    VBrush *background = nullptr;
    MVCallBacks *callbacks = nullptr;
    MVToolBar *toolbar = nullptr;
    MVRibbons *ribbons = nullptr;
    MVStatusBar *statusbar = nullptr;
    MVConsole *console = nullptr;
    void (*delay_hook)(int delay) = nullptr;
    void (*statusbar_hook)(int hidden) = nullptr;
    void (*ribbon_hook)(int hidden) = nullptr;
    int navigator;
    // Large fonts in the bars; they are built with the standard ones.
    int large_fonts = 0;
    const char *base_dir;
    // The delay dialog while it runs (tests drive it).
    DelayDialog *delay_dialog = nullptr;
};

extern ControlBars *controlbars;

// The value in decimal in one buffer that every call overwrites.
char *lltoa(long value);
