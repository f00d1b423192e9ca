// The main window's saved settings (place on the screen, status bar) and
// the engine configuration written back to the profiles.
#include "navmain/mainview.h"
#include "navmain/ruduvoz.h"

#include <appdb/appdb.h>
#include <appstate/appinfo.h>
#include <appstate/settings.h>
#include <navbase/profile.h>
#include <navdisplay/displaymgr.h>
#include <navkit/navkit.h>
#include <prefs/engineconfig.h>
#include <navwidgets/cbars.h>
#include <navwidgets/eggtimer.h>

#include <cstdio>

void MainView::savesettings()
{
    eggtimer.beginWait();
    savesize();
    saveviews();
    // Every open view writes its own, flushed with the rest.
    if (displaymgr)
        displaymgr->savesettings();
    FlushProfile(inifile);
    eggtimer.endWait();
}

void MainView::savesize()
{
    if (isIconic() || !outer())
        return;
    int x, y, w, h;
    getRealforUnix(outer(), &x, &y, &w, &h);
    // The place is where the window manager's frame really is (the shell's
    // own without one): the next start puts the window back there, not a
    // frame's width off.
    if (XtIsRealized(outer()))
        frame_origin(outer(), &x, &y);
    keepOnScreen(&x, &y, w, h);
    const char *keys[] = {"x", "y", "w", "h"};
    int values[] = {x, y, w, h};
    for (int i = 0; i < 4; ++i) {
        snprintf(profile_value, sizeof profile_value, "%d", values[i]);
        WriteQRKPrivateProfileString("Main View Size", keys[i], profile_value, inifile);
    }
}

void MainView::saveviews()
{
    for (const char *key : {"Ordered", "Creation", "Reference", "Message", "Stack"})
        WriteQRKPrivateProfileString("Views", key, "0", inifile);
}

void MainView::getviews()
{
    int shown = GetQRKPrivateProfileInt("Views", "statusbar", 0, inifile);
    if (!shown && control_bars && control_bars->statusbar && !control_bars->statusbar->is_hidden())
        control_bars->toggle_statusbar();
    check_statusbar_menu(shown);
    // The option ribbons as they were left (no key: as built).
    int ribbons = GetQRKPrivateProfileInt("Views", "ribbon", -1, inifile);
    if (ribbons >= 0 && control_bars && control_bars->ribbons &&
        (ribbons != 0) == (control_bars->ribbons->are_hidden() != 0))
        control_bars->toggle_ribbons();
}

void write_preferences(const ApplicationConfig &config, const char *target, const char *user)
{
    char value[16];
    for (int i = 0; i < EngineConfig::kKeyCount; ++i) {
        const EngineConfig::Key &k = EngineConfig::kKeys[i];
        if (!k.written)
            continue;
        // A reference depth, not a flag: depths above 1 are kept.
        int v = k.field == &ApplicationConfig::RefLevel ? int(config.*k.field) : config.*k.field ? 1 : 0;
        snprintf(value, sizeof value, "%d", v);
        WriteQRKPrivateProfileString(EngineConfig::kSection, k.name, value, k.user ? user : target);
    }
    FlushProfile(user);
    if (target != user)
        FlushProfile(target);
}

void MainView::save_preferences(int)
{
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    ApplicationConfig defaults;
    const ApplicationConfig &config = db && db->config() ? *db->config() : defaults;
    const char *app = appinfo ? appinfo->get_appini() : nullptr;
    write_preferences(config, app ? app : inifile, inifile);
    // The number of messages to keep arrives with the preferences dialog.
}
