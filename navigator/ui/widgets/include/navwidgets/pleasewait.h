// The navigator's "please wait" window: an optional picture, a message
// followed by a row of dots that grows on every tick, and an optional
// cancel button that calls a method of the owner. Not modal: the long work
// calls tick(), which lets pending events (the cancel click) run.
#pragma once

#include <memory>

#include <views/vdialog.h>
#include <views/vrsc.h>


class PleaseWait : public VDialog {
    V_DECLARE_CLASS(PleaseWait)
public:
    PleaseWait() = default;
    PleaseWait(VWindow *parent, int x, int y, int w, int h, const char *title, VObject *client, method cancel,
               const char *message = nullptr, VBitMap *bitmap = nullptr, const char *buttonLabel = nullptr);
    ~PleaseWait() override;
    // Advances the dots and runs pending events. The dialog may be deleted
    // by a handler run here; tick() touches nothing of it afterwards.
    void tick();
    // Advances the dots and draws what every window of the program has
    // pending to draw, but runs no other event: for long work inside what
    // may not be entered again (a window still being built).
    void tick_drawing();
    bool close() override;
    long close_callback(VObject &);
    // Hides every wait box shown without a cancel button: a message about
    // to be shown tells how the work ended (an error, mostly), and a box
    // still saying the work goes on beside it would contradict it. A box
    // with a cancel button stays, as the user may still want to stop.
    static void step_aside();
    int paint() override;
    int dotCount() const { return dot_count; }
    VTextBox *messageBox() const { return message_box; }
    VButton *cancelButton() const { return cancel_button; }

private:
    // The next row of dots and the picture, flushed to the display.
    void draw();

    int dot_count = 0;
    VString message;
    bool hasMessage = false;
    VTextBox *message_box = nullptr;
    VBitMap *bitmap = nullptr;
    VButton *cancel_button = nullptr;
    VObject *client = nullptr;
    method cancel_method = nullptr;
    int width = 0, height = 0;
};

extern VClass PleaseWaitCls;

// The wait box for long work, centred on the screen, titled
// PLEASE_WAIT_TITLE, with the message given; shown and drawn at once.
std::unique_ptr<PleaseWait> centred_wait(VWindow *parent, const char *message, int w = 300, int h = 120);
