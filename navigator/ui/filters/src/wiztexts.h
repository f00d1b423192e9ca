// Texts, titles and error reports the wizard's dialogs and the assistant
// share: a window title from the titles table, a control's label from the
// texts table, and an error or warning dialog with a messages-table text.
#pragma once

#include <string>

class VWindow;

namespace wiztext {

// TITLE_FORMAT applied to the title text of `key` (the bare text when the
// tables have no format; the key itself when they have neither).
std::string title(const char *key);
// The text of `key` in `table`, or `fallback` when the tables lack it.
std::string text(int table, const char *key, const char *fallback = "");
// The label of `key` (texts table) put on a control; nothing for a null
// window.
void label(VWindow *control, const char *key);
// The error dialog with the messages-table text of `key`, formatted with
// one text argument; the fault log when no error handler exists.
void error(const char *key, const char *argument = nullptr);

}  // namespace wiztext
