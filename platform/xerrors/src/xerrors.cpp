/*
 * Reports X protocol errors on standard error: install() stores the program's name and registers
 * the handler, which counts each error, has describe() word it and returns to Xlib.
 */
#include "xerrors/xerrors.h"

#include <X11/Xproto.h>

#include <cstdio>
#include <string>

namespace {
std::string programName = "X program";
unsigned long count = 0;

int logAndCarryOn(Display *d, XErrorEvent *e)
{
    count++;
    fprintf(stderr, "%s: %s; carrying on\n", programName.c_str(), xerrors::describe(d, *e).c_str());
    fflush(stderr);
    // Xlib ignores the value; returning at all keeps the program alive, where Xlib's default
    // handler exits.
    return 0;
}
}  // namespace

namespace xerrors {
std::string describe(Display *d, const XErrorEvent &e)
{
    char text[256] = "";
    XGetErrorText(d, e.error_code, text, sizeof text);
    // Xlib's error database names the core requests by their major code;
    // an extension's request shows its major and minor numbers
    char number[32], request[128] = "";
    snprintf(number, sizeof number, "%d", e.request_code);
    // The key is the major code in decimal: "42" finds "X_SetInputFocus", while a code without an
    // entry gives the empty default and so the numeric form below.
    XGetErrorDatabaseText(d, "XRequest", number, "", request, sizeof request);
    std::string out = "X error ";
    out += text;
    out += " in request ";
    if (*request)
        out += request;
    else
        out += "major " + std::to_string(e.request_code) + " minor " + std::to_string(e.minor_code);
    char tail[96];
    snprintf(tail, sizeof tail, " (resource 0x%lx, serial %lu)", e.resourceid, e.serial);
    return out + tail;
}

void install(const char *program)
{
    // A null or empty name keeps the one already set.
    if (program && *program)
        programName = program;
    XSetErrorHandler(logAndCarryOn);
}

unsigned long logged() { return count; }
}  // namespace xerrors
