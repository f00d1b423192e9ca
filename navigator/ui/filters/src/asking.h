// What the filter windows ask the user and tell the console, in one place:
// questions with a chosen default answer, a file named in the file
// dialog, texts of the string tables formatted with their arguments.
#pragma once

#include <X11/Intrinsic.h>

#include <string>

class VWindow;
class VizoMenuCollection;

namespace filterask {

enum Answer { kCancel = -1, kNo = 0, kYes = 1 };

// A question (window kind 115) with Yes and No, and Cancel when asked for;
// the default answer is the initially selected button. Titles come from
// the titles table, texts from the messages table.
int question(const char *titleKey, const char *messageKey, VWindow *parent, bool withCancel, bool yesByDefault);

// The file dialog (window kind 108) starting at `start`, listing `filter`,
// titled by `titleKey`; "" when the user cancels.
std::string choose_file(const std::string &start, const char *filter, const char *titleKey, const char *promptKey,
                        VWindow *parent);

// A one-line input (window kind 116); false when the user cancels.
bool input(const char *title, const char *prompt, const char *initial, VWindow *parent, std::string *answer);

// The text of `key` in `table` formatted with one text argument ("" when
// the tables lack the key).
std::string text(int table, const char *key, const char *argument);

// A line on the main window's console (the fault log without one).
void console(const std::string &line);

// The position (from 1) of the Motif list's line under row y of its
// window; 0 below the last line (or above the first).
int line_at(Widget list, int y);

// Posts a pop-up menu of the collection where the pointer pressed (x, y of
// the widget's window).
void popup_at(VizoMenuCollection *menus, int menu, Widget at, int x, int y);

}  // namespace filterask
