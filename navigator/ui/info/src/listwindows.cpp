/*
 * Helpers shared by list windows for keeping their geometry in the profile, composing messages and
 * opening source.
 */
#include "navinfo/listwindows.h"

#include <appdb/apdb_model.h>
#include <model/apdfile.h>
#include <model/apdfposn.h>
#include <navbase/gtables.h>
#include <navdisplay/displaymgr.h>
#include <navkit/navkit.h>
#include <navwidgets/ltoolbar.h>
#include <views/vdialog.h>

namespace listwin {

void getsize(const char *section, int *x, int *y, int *w, int *h)
{
    *x = 100, *y = 100, *w = 425, *h = 200;
    profile_geometry(section, x, y, w, h);
}

void savesize(VAppView *window, const char *section, bool position)
{
    // A window without a widget, or an iconic one, leaves the stored geometry as it was.
    if (!window || !window->widget() || window->isIconic())
        return;
    int x = 0, y = 0, w = 0, h = 0;
    window_place(window, &x, &y, &w, &h);
    // Done before writing, so that the stored place is one on the screen. With position false,
    // only the size is written.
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
    // A key with no text comes back as itself, so a caller always has something to show.
    return t.empty() ? key : t;
}

std::string message(const char *key, const std::string &a, const std::string &b)
{
    std::string m = text(2, key);
    // Empty arguments add no separator: "x" and "" give the text followed by ": x".
    for (const std::string *arg : {&a, &b})
        if (!arg->empty())
            m += ": " + *arg;
    return m;
}

bool edit_at(DisplayMgr *dm, Sp<ApdFilePosn> &where) { return dm && dm->edit_source_at(where); }

Tell warning_box(VAppView *owner)
{
    // The owner is captured as a plain pointer, so it must outlive the returned function.
    return [owner](const std::string &text) { VReport::message(1, "", text.c_str(), owner); };
}

}  // namespace listwin
