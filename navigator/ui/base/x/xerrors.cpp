#include "navbase/xerrors.h"

#include "navbase/fault.h"
#include "navbase/gstring.h"
#include "navbase/signals.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unistd.h>

QRKXErrorHandler *x_error_handler = nullptr;

namespace {
constexpr const char kSource[] = "xerrhand";
constexpr int kSafety = 10000;
constexpr int kText = 256;
void (*fatalHook)(const GString *) = nullptr;
int fatalWait = 20;

// The program cannot go on: the report shown, and a while left to read it
// where it could be shown. Without a report, or with the display gone
// (nothing can show there any more), the program ends at once: a user
// whose X server went away waits for nothing, and the engines and their
// run folders go with it.
void fatal(const char *text, bool displayGone = false)
{
    if (fatalHook) {
        GString t(text);
        fatalHook(&t);
    }
    for (int i = 0; fatalHook && !displayGone && i < fatalWait; i++)
        sleep(1);
    navbase::abrupt_end();
}

// The toolkit's text with its parameters put in place of its "%s" marks,
// at most ten, missing ones left empty. The text comes from a resource
// database, so it is never handed to printf as a format.
std::string withParameters(const char *text, String *params, Cardinal *count)
{
    Cardinal n = params && count ? *count : 0;
    if (n == 0)
        return text;
    if (n > 10)
        n = 10;
    std::string out;
    Cardinal used = 0;
    for (const char *p = text; *p; p++) {
        if (p[0] == '%' && p[1] == 's') {
            if (used < n && params[used])
                out += params[used];
            used++;
            p++;
        } else if (p[0] == '%' && p[1] == '%') {
            out += '%';
            p++;
        } else {
            out += *p;
        }
        if (out.size() > 511) {
            out.resize(511);
            break;
        }
    }
    return out;
}

std::string databaseText(String name, String type, String cls, String text)
{
    char buf[kText] = "";
    std::string nt = std::string(name ? name : "") + "." + (type ? type : "");
    std::string c = std::string(cls ? cls : "") + ".";
    XtAppContext app = x_error_handler ? x_error_handler->app() : nullptr;
    if (app)
        XtAppGetErrorDatabaseText(app, const_cast<char *>(nt.c_str()), const_cast<char *>(nt.c_str()),
                                  const_cast<char *>(c.c_str()), text ? text : const_cast<char *>(""), buf, kText,
                                  nullptr);
    else
        snprintf(buf, sizeof buf, "%s", text ? text : "");
    return buf;
}
}  // namespace

void navbase::setXFatalHook(void (*f)(const GString *)) { fatalHook = f; }
void navbase::setXFatalWait(int seconds) { fatalWait = seconds < 0 ? 0 : seconds; }

QRKXErrorHandler::QRKXErrorHandler(XtAppContext app) : safety_(new (std::nothrow) char[kSafety]), app_(app)
{
    x_error_handler = this;
    XSetErrorHandler(qrk_X_nonfatal_handler);
    XSetIOErrorHandler(qrk_X_io_handler);
    if (app) {
        XtAppSetErrorHandler(app, qrk_Xt_fatal_handler);
        XtAppSetWarningHandler(app, qrk_Xt_warn_handler);
        XtAppSetErrorMsgHandler(app, qrk_Xt_fatalmsg_handler);
        XtAppSetWarningMsgHandler(app, qrk_Xt_warnmsg_handler);
    }
}

QRKXErrorHandler::~QRKXErrorHandler()
{
    free_safety_buffer();
    if (x_error_handler == this)
        x_error_handler = nullptr;
}

void QRKXErrorHandler::free_safety_buffer()
{
    delete[] safety_;
    safety_ = nullptr;
}

int qrk_X_nonfatal_handler(Display *display, XErrorEvent *event)
{
    char text[kText] = "";
    XGetErrorText(display, event->error_code, text, kText - 1);
    static const char *const harmless[] = {
        "BadWindow (invalid Window parameter)", "BadCursor (invalid Cursor parameter)", "BadWindow",
        "BadDrawable (invalid Pixmap or Window parameter)"};
    for (const char *h : harmless)
        if (strcmp(text, h) == 0)
            return 0;
    report_fault(kSource, __LINE__, "X server error: %s", text);
    return 0;
}

int qrk_X_io_handler(Display *display)
{
    char text[kText] = "";
    XGetErrorDatabaseText(display, "Vizo", "XProtoError", "Unknown error", text, kText - 1);
    report_fault(kSource, __LINE__, "X server IO error: %s", text);
    fatal(text, true);
    // Xlib ends the program after its handler: the status it would give.
    exit(1);
}

void qrk_Xt_fatal_handler(String message)
{
    if (x_error_handler)
        x_error_handler->free_safety_buffer();
    report_fault(kSource, __LINE__, "Xtoolkit error: %s", message ? message : "");
    fatal(message ? message : "");
    // The toolkit takes its error handlers as never returning.
    exit(1);
}

void qrk_Xt_warn_handler(String message)
{
    const char *m = message ? message : "";
    for (const char *ignored : {"XmScrollBar", "RuleDescription", "RuleAction"})
        if (strstr(m, ignored))
            return;
    report_fault(kSource, __LINE__, "Xtoolkit warning: %s", m);
}

void qrk_Xt_fatalmsg_handler(String name, String type, String cls, String text, String *params, Cardinal *count)
{
    if (x_error_handler)
        x_error_handler->free_safety_buffer();
    std::string shown = withParameters(databaseText(name, type, cls, text).c_str(), params, count);
    report_fault(kSource, __LINE__, "%s", shown.c_str());
    fatal(shown.c_str());
    exit(1);
}

void qrk_Xt_warnmsg_handler(String name, String type, String cls, String text, String *params, Cardinal *count)
{
    std::string shown = withParameters(databaseText(name, type, cls, text).c_str(), params, count);
    if (shown == "XtRemoveGrab asked to remove a widget not on the list")
        return;
    report_fault(kSource, __LINE__, "%s", shown.c_str());
}
