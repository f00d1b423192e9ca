/*
 * Gathers the filter windows' dialogs, table texts and Motif list and menu coordinates behind
 * plain functions, so that callers pass string-table keys and get back a number, a string or a
 * flag. Each dialog function sets the window kind with set_motif_resource just before its dialog
 * is made, and that order must stay. Text that a dialog returns is copied into a std::string, so
 * callers have nothing to free.
 */
#include "asking.h"

#include <navbase/gstring.h>
#include <navbase/gtables.h>
#include <navkit/navkit.h>
#include <navviews/menus.h>
#include <navwidgets/ltoolbar.h>
#include <views/vdialog.h>

#include <Xm/List.h>

#include <memory>

namespace filterask {

int question(const char *titleKey, const char *messageKey, VWindow *parent, bool withCancel, bool yesByDefault)
{
    std::string title = table_string(0, titleKey);
    std::string message = table_string(2, messageKey);
    set_motif_resource(115);
    VYesNo q(0, withCancel, yesByDefault ? 1 : 0, message.c_str(), title.c_str(), parent);
    q.realize();
    q.modal();
    return int(q.result());
}

std::string choose_file(const std::string &start, const char *filter, const char *titleKey, const char *promptKey,
                        VWindow *parent)
{
    std::string title = table_string(0, titleKey);
    std::string prompt = table_string(1, promptKey);
    set_motif_resource(108);
    // The dialog hands over a heap array, which the unique_ptr frees once its text has been
    // copied; null becomes the empty string.
    std::unique_ptr<char[]> chosen(
        VFileSelect::dialog(start.c_str(), filter, title.c_str(), parent, -1, -1, nullptr, 0, prompt.c_str()));
    return chosen ? std::string(chosen.get()) : std::string();
}

bool input(const char *title, const char *prompt, const char *initial, VWindow *parent, std::string *answer)
{
    set_motif_resource(116);
    // Only a null result counts as cancelled, and *answer then keeps its old value. An empty line
    // that was confirmed still returns true.
    std::unique_ptr<char[]> typed(VInput::dialog(title, prompt, initial, parent));
    if (!typed)
        return false;
    *answer = typed.get();
    return true;
}

std::string text(int table, const char *key, const char *argument)
{
    const GString *format = GStringTables::GetGString(table, key);
    if (!format)
        return "";
    GString out;
    out.gsprintf(format, argument ? argument : "");
    return out.text() ? out.text() : "";
}

void console(const std::string &line) { console_message_callback(line.c_str()); }

int line_at(Widget list, int y)
{
    if (!list)
        return 0;
    // Motif answers the nearest line for a row past the end: the line's
    // own bounds say whether the row is on it.
    int position = XmListYToPos(list, Position(y));
    Position bx = 0, by = 0;
    Dimension bw = 0, bh = 0;
    if (position < 1 || !XmListPosToBounds(list, position, &bx, &by, &bw, &bh))
        return 0;
    // The lower bound is exclusive: a line at by 40 with height 15 owns rows 40 to 54, so row 55
    // gives 0.
    return y >= by && y < by + int(bh) ? position : 0;
}

void popup_at(VizoMenuCollection *menus, int menu, Widget at, int x, int y)
{
    if (!menus || !at)
        return;
    // The menu is posted in root window coordinates, so the widget's own x and y are translated
    // first.
    Position sx = 0, sy = 0;
    XtTranslateCoords(at, Position(x), Position(y), &sx, &sy);
    menus->popupAt(menu, sx, sy);
}

}  // namespace filterask
