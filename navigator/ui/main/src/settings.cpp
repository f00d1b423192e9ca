// The main window's saved settings (place on the screen, status bar) and
// the engine configuration written back to the profiles.
#include "navmain/mainview.h"
#include "navmain/ruduvoz.h"

#include <appdb/apdb_model.h>
#include <appdb/appinfo.h>
#include <appdb/settings.h>
#include <navbase/profile.h>
#include <navkit/navkit.h>
#include <navwidgets/cbars.h>
#include <navwidgets/eggtimer.h>

#include <cstdio>

void MainView::savesettings()
{
    eggtimer.beginWait();
    savesize();
    saveviews();
    FlushProfile(inifile);
    eggtimer.endWait();
}

void MainView::savesize()
{
    if (isIconic() || !outer())
        return;
    int x, y, w, h;
    getRealforUnix(outer(), &x, &y, &w, &h);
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
}

namespace {

// The engine configuration's keys and where each is kept: the first
// eighteen in the application's profile when one is open.
struct Key {
    const char *name;
    short ApplicationConfig::*field;
    bool user;
};

const Key kKeys[] = {
    {"hidden", &ApplicationConfig::hidden, false},       {"string", &ApplicationConfig::string, false},
    {"aggregate", &ApplicationConfig::aggregate, false}, {"base", &ApplicationConfig::base, false},
    {"ExFC", &ApplicationConfig::ExFC, false},           {"ExFD", &ApplicationConfig::ExFD, false},
    {"ExFM", &ApplicationConfig::ExFM, false},           {"ExFG", &ApplicationConfig::ExFG, false},
    {"ExOH", &ApplicationConfig::ExOH, false},           {"ExOA", &ApplicationConfig::ExOA, false},
    {"ExOS", &ApplicationConfig::ExOS, false},           {"ExOT", &ApplicationConfig::ExOT, false},
    {"ExOAG", &ApplicationConfig::ExOAG, false},         {"ExOB", &ApplicationConfig::ExOB, false},
    {"ptr_val", &ApplicationConfig::ptr_val, false},     {"break_ptr", &ApplicationConfig::break_ptr, false},
    {"break_dwc", &ApplicationConfig::break_dwc, false}, {"break_dwa", &ApplicationConfig::break_dwa, false},
    {"SOasi", &ApplicationConfig::SOasi, true},          {"SOsix", &ApplicationConfig::SOsix, true},
    {"SOani", &ApplicationConfig::SOani, true},          {"LRef", &ApplicationConfig::LRef, true},
    {"MovRefOnDel", &ApplicationConfig::MovRefOnDel, true},
};

}  // namespace

void write_preferences(const ApplicationConfig &config, const char *target, const char *user)
{
    char value[16];
    for (const Key &k : kKeys) {
        snprintf(value, sizeof value, "%d", config.*k.field ? 1 : 0);
        WriteQRKPrivateProfileString("Preferences dialog", k.name, value, k.user ? user : target);
    }
    // A reference depth, not a flag: depths above 1 are kept.
    snprintf(value, sizeof value, "%d", int(config.RefLevel));
    WriteQRKPrivateProfileString("Preferences dialog", "RefLevel", value, user);
    FlushProfile(user);
    if (target != user)
        FlushProfile(target);
}

void MainView::save_preferences(int)
{
    ModelDatabase *db = ModelDatabase::instance();
    ApplicationConfig defaults;
    const ApplicationConfig &config = db && db->config() ? *db->config() : defaults;
    const char *app = appinfo ? appinfo->get_appini() : nullptr;
    write_preferences(config, app ? app : inifile, inifile);
    // The number of messages to keep arrives with the preferences dialog.
}
