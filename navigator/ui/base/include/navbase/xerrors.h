// The X server's and the X toolkit's errors and warnings: known harmless
// ones are dropped, the rest go to the fault log, and fatal ones reach the
// program's fatal report. A small part of its own: only window programs
// link X.
#pragma once

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>

class GString;

namespace navbase {
// The fatal report; unset means no error handler exists yet.
void setXFatalHook(void (*fatal)(const GString *text));
// How long a fatal handler waits (20 seconds) after showing its report
// before the program ends with status 1. With no report set, or when the
// X connection was lost, it waits for nothing.
void setXFatalWait(int seconds);
}  // namespace navbase

class QRKXErrorHandler {
public:
    explicit QRKXErrorHandler(XtAppContext app);
    ~QRKXErrorHandler();
    QRKXErrorHandler(const QRKXErrorHandler &) = delete;
    QRKXErrorHandler &operator=(const QRKXErrorHandler &) = delete;
    void free_safety_buffer();
    XtAppContext app() const { return app_; }

private:
    char *safety_;
    XtAppContext app_;
};

extern QRKXErrorHandler *x_error_handler;

int qrk_X_nonfatal_handler(Display *display, XErrorEvent *event);
int qrk_X_io_handler(Display *display);
[[noreturn]] void qrk_Xt_fatal_handler(String message);
void qrk_Xt_warn_handler(String message);
[[noreturn]] void qrk_Xt_fatalmsg_handler(String name, String type, String cls, String text, String *params, Cardinal *count);
void qrk_Xt_warnmsg_handler(String name, String type, String cls, String text, String *params, Cardinal *count);
