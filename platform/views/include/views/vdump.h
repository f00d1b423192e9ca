// A readable dump of widget trees, for tests and for looking at a running
// program: one line a widget, indented by depth: name, class, geometry,
// "insensitive" when so, the label text, and "[x]" / "[ ]" for toggles.
#pragma once

#include <X11/Intrinsic.h>
#include <string>

namespace views {

std::string dumpWidgets(Widget root);
// Every tree of the program: the application shell and each view's shell.
std::string dumpAll();

}  // namespace views
