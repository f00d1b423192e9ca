// A readable dump of widget trees, for tests and for looking at a running
// program: one line a widget, indented by depth: name, class, geometry,
// "insensitive" when so, the label text, and "[x]" / "[ ]" for toggles.
#pragma once

#include <X11/Intrinsic.h>
#include <string>

namespace views {

// A list of up to 32 lines shows every line; a longer one its count and
// its last line, unless wholeLists asks for every line of every list.
std::string dumpWidgets(Widget root, bool wholeLists = false);
// The text of a Motif compound string, line ends as "\n"; a new XtMalloc'ed
// string (XtFree it), or null for a null string.
// Strings with renditions (coloured list lines) hold no line ends: ask
// with lineEnds false for them (Motif's unparse with a table fails there).
char *textOf(void *xmstring, bool lineEnds = true);
// Every tree of the program: the application shell and each view's shell.
std::string dumpAll(bool wholeLists = false);

}  // namespace views
