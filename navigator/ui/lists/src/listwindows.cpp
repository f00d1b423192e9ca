#include "navlists/listwindows.h"

#include <algorithm>

#include <appdb/appdb.h>
#include <model/apdfile.h>
#include <model/apdfposn.h>
#include <navbase/gstring.h>
#include <navbase/gtables.h>
#include <navdisplay/displaymgr.h>
#include <navkit/navkit.h>
#include <navwidgets/listbox.h>
#include <navwidgets/ltoolbar.h>
#include <views/vdialog.h>

namespace listwin {

void getsize(const char *section, int *x, int *y, int *w, int *h)
{
    // Room for a dozen lines of the list in its font, whatever the
    // screen's resolution.
    int dw = 0, dh = 0;
    QRKListBox::roomy_size(12, QRKListBox::kListChrome, 520, &dw, &dh);
    // Opened at (100, 100) a roomy list reaches past the main window's
    // left edge, and, opening last, hides the start of every console
    // line (where the load tells its files and faults): it opens far
    // enough left to end, with its frame, before the main window does.
    int main_x = profile_int("Main View Size", "x", kMainViewDefaultX);
    int chrome = VWindow::frameBorderWidth() + VWindow::resizeBorderWidth() + 3;
    *x = std::clamp(main_x - dw - chrome - 8, 0, 100), *y = 100, *w = dw, *h = dh;
    profile_geometry(section, x, y, w, h);
}

void savesize(VAppView *window, const char *section, bool position)
{
    if (!window || !window->widget() || window->isIconic())
        return;
    int x = 0, y = 0, w = 0, h = 0;
    window_place(window, &x, &y, &w, &h);
    keepOnScreen(&x, &y, w, h);
    KitProfileBatch batch;
    if (position) {
        profile_write(section, "x", std::to_string(x).c_str());
        profile_write(section, "y", std::to_string(y).c_str());
    }
    profile_write(section, "w", std::to_string(w).c_str());
    profile_write(section, "h", std::to_string(h).c_str());
}

std::string text(int table, const char *key)
{
    std::string t = table_string(table, key);
    return t.empty() ? key : t;
}

std::string message(const char *key, const std::string &a, const std::string &b) { return table_format(2, key, a, b); }

bool edit_at(DisplayMgr *dm, Sp<ApdFilePosn> &where) { return dm && dm->edit_source_at(where); }

Tell warning_box(VAppView *owner)
{
    return [owner](const std::string &text) { VReport::message(1, warning_title(), text.c_str(), owner); };
}

}  // namespace listwin
