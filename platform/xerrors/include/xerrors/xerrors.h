// Logging X error handler shared by the project's X programs.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace xerrors {
// One line naming the error, the request that caused it (by its protocol
// name, e.g. "X_SetInputFocus"), the resource and the serial number.
std::string describe(Display *d, const XErrorEvent &e);

// Installs the process-wide handler that writes describe()'s line, prefixed
// with `program`, to standard error and lets the program carry on. A
// protocol error is the answer to one request (a window a window manager
// has not shown yet, a window destroyed meanwhile): the connection and the
// program's other windows are intact. The I/O error handler (the server
// gone) is left as it is: then nothing can carry on.
void install(const char *program);

// How many errors the handler has logged since the start.
unsigned long logged();
}  // namespace xerrors
