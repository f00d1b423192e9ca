// The small borderless windows that label the drawn objects of a canvas:
// a call-message window shows the name of one open call beside the object
// that received it (with a pop-up menu of commands about the called
// function while the program is stopped), and a name window shows an
// object's name above its picture. Both lie on the canvas's drawing area,
// at window coordinates the canvas gives them.
#pragma once

#include <model/apdmsg.h>
#include <navdisplay/labelwin.h>
#include <views/vwindow.h>
#include "navviews/menus.h"

#include <string>

class AppVizoView;
class VBrush;
class VFont;
class VPen;
class VPort;
class VizoDisplay;
class VizoMenuCollection;

class TextWindow : public VView, public LabelWindow {
    V_DECLARE_CLASS(TextWindow)
public:
    // The menu method table by menu number and item id, each entry named as
    // the items of the menu file name their handler.
    static const VizoMenuMethods &menuMethods();
    TextWindow();
    // The window of a call at (x, y) of the canvas, as wide as its text
    // (expanded) or a short fixed width, with the call's full name or only
    // the part after its last "::". The last argument is unused.
    TextWindow(VizoDisplay *canvas, AppVizoView *view, Sp<ApdCallMessage> message, short expanded,
               short full_names, int x, int y, int unused);
    // The same from the record a call notification brings, which lives
    // only while the notification is handled: the window keeps the call's
    // name and thread, and a handle that binds when a command needs more.
    TextWindow(VizoDisplay *canvas, AppVizoView *view, ApdCallMessage *call, short expanded, short full_names,
               int x, int y, int unused);
    ~TextWindow() override;

    // Gone from its canvas: hidden, cut off from the canvas and the view,
    // and deleted by the kit once the call-back running now (maybe its own)
    // has returned.
    void retire() override;
    VWindow *label_window() override { return this; }

    // --- what a name window replaces ---
    virtual void display_text();
    void getsize(int *width, int *height) override;
    int keyShiftCtrlHit(int key) override;

    // The text shown: the name (or its last part) with the thread's
    // specifier when threads are shown.
    std::string getmessage() override;
    void output_text();
    int paint() override;
    void redisplay_text(VBrush *brush);
    void resize_window(short expanded) override;
    void change_message(short full_names, VBrush *brush) override;
    void move_window(int x, int y) override;
    // A printed canvas shows no text windows.
    virtual void print_text(VPort *, VDisplay *, int, int) {}
    void getInfo(VWinInfo &info) const override;
    // The drawing area is the whole window.
    Widget outer() const override { return widget_; }

    // --- the mouse ---
    int mouseDn(int x, int y) override;
    int rmouseDn(int x, int y) override;
    int mouseEnter(int) override;
    int mouseExit(int) override;
    int mouseDbl(int x, int y) override;

    // --- the pop-up menu ("textwind") and its commands ---
    void popupat(int x, int y);
    long gotofunction(VObject &);
    long editclassdef(VObject &);
    long showautos(VObject &);
    long eval_expr(VObject &);
    long excludefunction(VObject &);
    long source(VObject &);
    long break_on_function_entry(VObject &);
    long break_on_function_exit(VObject &);

    Sp<ApdCallMessage> message;
    // The call's name and thread name, kept from its record.
    std::string call_name, thread_name;
    long long thread_id = 0;
    VizoMenuCollection *menus = nullptr;
    AppVizoView *view = nullptr;
    VizoDisplay *canvas = nullptr;
    VPort *port = nullptr;
    int popup_x = 0, popup_y = 0;
    short expanded = 0;
    short full_names = 1;

    // The one font of every text and name window, made by the first one.
    static VFont *font;
    // The fonts' profile sections: message windows read "MessageName",
    // name windows "ObjectName"; whichever window comes first decides.
    static VFont *shared_font(const char *section);

protected:
    void construct(int x, int y);
    // Its place and size on the canvas, set as the canvas's own choice.
    void configure(int x, int y, int w, int h);
    // A plain drawing area with a one-pixel border.
    void build(Widget parentWidget) override;
    // The port on the window, taking the canvas kind's pen (made from the
    // window's foreground the first time) and the shared font.
    void make_port(VPen **pens);
    // Whether the canvas's view is stopped (halted or completed), and
    // whether it shows a replay.
    bool view_stopped() const;
    bool view_replays() const;
    // The canvas's number for the pens: 1-7 by kind and replay, 0 other.
    int canvas_pen_number() const;
};

class NameWindow : public TextWindow {
    V_DECLARE_CLASS(NameWindow)
public:
    NameWindow();
    // The label of an object at (x, y) of the canvas; its width is held to
    // max_width less half a character unless no_width_limit is set
    // (max_width 0: no limit).
    NameWindow(VizoDisplay *canvas, AppVizoView *view, const char *text, short no_width_limit, int max_width, int x,
               int y);
    ~NameWindow() override;

    int width_in_pixels();
    void display_text() override;
    void getsize(int *width, int *height) override;
    int paint() override;
    int keyShiftCtrlHit(int key) override;
    int mouseDn(int x, int y) override;
    int rmouseDn(int, int) override { return 1; }
    int mouseEnter(int) override { return 1; }
    int mouseExit(int) override { return 1; }
    void getInfo(VWinInfo &info) const override;
    // A new room to the right-hand neighbour: resized and repainted when
    // it changes the window's width.
    void set_max_width(int width) override;
    std::string getmessage() override { return label; }

    std::string label;
    short no_width_limit = 0;
    int max_width = 0;
};

extern VClass TextWindowCls, NameWindowCls;
