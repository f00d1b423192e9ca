// A window that labels a drawn object of a canvas: the object's name above
// its picture, or the message of one call open on it below. The views'
// library makes them (its name and call-message windows, which lie above
// the canvases' library); a canvas places, sizes and lists them through
// this.
#pragma once

#include <string>

class VBrush;
class VWindow;

class LabelWindow {
public:
    virtual ~LabelWindow() = default;
    // The window itself (shown, hidden, raised, pressed by the keyboard's
    // right button).
    virtual VWindow *label_window() = 0;
    // Its top-left corner to a point of the canvas's window.
    virtual void move_window(int x, int y) = 0;
    virtual void getsize(int *width, int *height) = 0;
    // A message window as wide as its text (1) or short (0); with the
    // call's full name (1) or the part after its last "::" (0).
    virtual void resize_window(short expanded) = 0;
    virtual void change_message(short full_names, VBrush *brush) = 0;
    // A name window's room up to the next object (0: no limit).
    virtual void set_max_width(int) {}
    // The text it shows.
    virtual std::string getmessage() = 0;
    // Gone from its canvas: hidden and deleted by the kit once the call-back
    // running now (maybe its own) has returned.
    virtual void retire() = 0;
};
