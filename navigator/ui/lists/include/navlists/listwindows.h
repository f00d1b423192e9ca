// What the class, data-member and symbol list windows share: where each
// keeps its geometry, the warning line they give the user, and the way
// they open the editor at a source position.
#pragma once

#include <model/apdthings.h>

#include <functional>
#include <string>
#include <vector>

class ApdFilePosn;
class DisplayMgr;
class VAppView;

namespace listwin {
// "x", "y", "w", "h" of the section, defaults 100, 100 and a size that
// shows a dozen lines of the list (QRKListBox::roomy_size).
void getsize(const char *section, int *x, int *y, int *w, int *h);
// Writes the window's geometry (the position only when `position`),
// nothing while the window is iconic; the position kept on the screen.
void savesize(VAppView *window, const char *section, bool position);
// The text of a key of a string table (the key itself when the table has
// none).
std::string text(int table, const char *key);
// A message-table text with its arguments in their places ("%1#s",
// "%2#s"): the sentence names the class, file or module itself.
std::string message(const char *key, const std::string &a = {}, const std::string &b = {});
// Opens the main window's editor (through the display manager, which
// starts it from an argument vector) at a position; false when there is
// none.
bool edit_at(DisplayMgr *dm, Sp<ApdFilePosn> &where);
// Warnings go here; the default shows a warning box over `owner`.
using Tell = std::function<void(const std::string &)>;
Tell warning_box(VAppView *owner);
// Has each kept window write what closing it writes (`save`), newest
// first, the order in which they close with their owner: of windows that
// share their keys the oldest has the last word, as on the way out.
template <class Window>
void save_newest_first(const std::vector<Window *> &windows, void (Window::*save)())
{
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        ((*it)->*save)();
}
}  // namespace listwin
