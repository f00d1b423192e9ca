// The activity-set files: the report's File and Edit commands. The engine
// keeps the set and its file; the navigator chooses the file and tells the
// engine what to do with it. What the engine refused changes nothing here:
// the file name stays, and so does the changed mark, so that the user's
// changes are still offered for saving before they could be lost.
#include "navfilters/filterreport.h"

#include "asking.h"

#include <navfilters/assistant.h>

#include <appdb/appdb.h>
#include <appstate/appinfo.h>
#include <navbase/errhand.h>
#include <navbase/fault.h>
#include <navbase/profile.h>
#include <navdisplay/displaymgr.h>
#include <navdisplay/hiding.h>
#include <navfilters/filterfile.h>
#include <navkit/navkit.h>
#include <navviewbase/viewprefs.h>
#include <navwidgets/eggtimer.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

const char kSource[] = "activityset";
const char kSection[] = "ActivitySet";

void cannot_access(const std::string &name, int code)
{
    if (error_handler)
        error_handler->cannot_access_file(name.c_str(), code, 1);
    else
        report_fault(kSource, __LINE__, "cannot access %s (%d)", name.c_str(), code);
}

bool readable(const std::string &name)
{
    FILE *f = fopen(name.c_str(), "r");
    if (!f)
        return false;
    fclose(f);
    return true;
}

// Opened for appending and closed: a missing file is made empty.
bool created_empty(const std::string &name)
{
    FILE *f = fopen(name.c_str(), "a");
    if (!f)
        return false;
    fclose(f);
    return true;
}

bool is_directory(const std::string &path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

const char *application_profile() { return appinfo ? appinfo->get_appini() : nullptr; }

std::string app_value(const char *section, const char *key)
{
    char value[2048] = "";
    if (const char *ini = application_profile())
        GetQRKPrivateProfileString(section, key, "", value, sizeof value, ini);
    return value;
}

// Written to the application's profile (the user's without one) and
// flushed at once.
void write_app_value(const char *section, const char *key, const char *value)
{
    if (const char *ini = application_profile()) {
        WriteQRKPrivateProfileString(section, key, value, ini);
        FlushProfile(ini);
    } else {
        profile_write(section, key, value);
    }
}

}  // namespace

std::string FilterReport::get_fdb_directory()
{
    std::string dir = app_value(kSection, "filt_dir");
    if (dir.empty()) {
        char user[2048] = "";
        profile_string(kSection, "filt_dir", "", user, sizeof user);
        dir = user;
    }
    if (!is_directory(dir))
        dir = filterfile::directory_of(dir);
    if (!dir.empty() && dir.back() != '/')
        dir += "/";
    return dir;
}

void FilterReport::save_fdb_directory(const char *path)
{
    std::string p = path ? path : "";
    if (p.find('/') == std::string::npos)
        return;
    write_app_value(kSection, "filt_dir", filterfile::directory_of(p).c_str());
}

std::string FilterReport::choose_set(const char *titleKey, const char *promptKey, const std::string &start)
{
    std::string name = filterask::choose_file(start, "*.fdb", titleKey, promptKey, this);
    if (name.empty())
        return "";
    if (name.find(".fdb") == std::string::npos && name.find(".FDB") == std::string::npos)
        name += ".fdb";
    save_fdb_directory(name.c_str());
    return name;
}

void FilterReport::tell_loaded(const char *name, int loaded)
{
    filterask::console(filterask::text(2, loaded ? "ACTIVITY_SET_LOADED_MSG" : "ACTIVITY_SET_UNLOADED_MSG", name));
}

void FilterReport::views_take_set(bool newHiding, int updateViews, void (FilterReport::*between)())
{
    if (dm_) {
        dm_->hide_updates(1);
        dm_->clear_all_filtering();
    }
    if (db_)
        db_->clear_all_filtering();
    if (dm_) {
        if (newHiding)
            dm_->set_new_hiding();
        else
            dm_->clear_all_hiding();
    }
    if (between)
        (this->*between)();
    update_report_and_views(updateViews, 1);
    if (dm_)
        dm_->hide_updates(0);
}

void FilterReport::reset_engine_options()
{
    // The engine's run options go back to their defaults, which the main
    // window shows in its ribbons and keeps with its preferences.
    if (dm_ && dm_->host() && dm_->host()->reset_prefs_to_defaults())
        return;
    if (db_)
        db_->ApplResetConfig();
    if (ViewPreferences::mainSavePreferences())
        ViewPreferences::mainSavePreferences()();
}

// A tour may be waiting for the user to save the set.
void FilterReport::tell_assistant_saved()
{
    if (assistant_control)
        assistant_control->set_activity_set_saved(1);
}

bool FilterReport::do_save()
{
    if (!writable_without_truncating(fdb_name.c_str())) {
        cannot_access(fdb_name, 3);
        return false;
    }
    EggTimerPeriod busy;
    if (!db_ || !db_->FdbSave())
        return false;
    changed_mark = 0;
    tell_assistant_saved();
    return true;
}

bool FilterReport::do_save_as(const std::string &name)
{
    // The engine's save writes a new file and renames it over the old:
    // nothing here opens the old one for writing.
    EggTimerPeriod busy;
    if (!db_ || !save_activity_set(*db_, name.c_str()))
        return false;
    fdb_name = name;
    show_name();
    enable_set_items();
    changed_mark = 0;
    tell_assistant_saved();
    return true;
}

bool FilterReport::save_current()
{
    if (!fdb_name.empty())
        return do_save();
    std::string name = choose_set("SAVE_ACTIVITY_SET_TITLE", "FILE_NAME_TXT", get_fdb_directory() + "*.fdb");
    if (name.empty())
        return false;
    if (readable(name) && filterask::question("FILE_EXISTS_TITLE", "OVERWRITE_MSG", this, false, true) !=
                              filterask::kYes)
        return false;
    return do_save_as(name);
}

bool FilterReport::offer_to_save(const char *titleKey, bool *declined)
{
    if (!changed_mark)
        return true;
    switch (filterask::question(titleKey, "SAVE_CURRENT_ACTIVITY_SET_FIRST_MSG", this, true, true)) {
    case filterask::kYes:
        // A save that did not happen stops the command: it would drop the
        // changes the user asked to keep.
        return save_current();
    case filterask::kNo:
        if (declined)
            *declined = true;
        return true;
    default:
        return false;
    }
}

long FilterReport::new_set(VObject &)
{
    std::string name = choose_set("NEW_ACTIVITY_SET_TITLE", "ACTIVITY_SET_SELECT_TXT", get_fdb_directory() + "*.fdb");
    if (name.empty())
        return 1;
    if (!offer_to_save("NEW_ACTIVITY_SET_TITLE", nullptr))
        return 1;
    if (readable(name) && filterask::question("FILE_EXISTS_TITLE", "OVERWRITE_MSG", this, false, true) !=
                              filterask::kYes)
        return 1;
    if (!created_empty(name)) {
        cannot_access(name, 0);
        return 1;
    }
    EggTimerPeriod busy;
    if (!db_ || !db_->FdbNew(name.c_str()))
        return 1;   // the engine keeps the set it had, under its old name
    fdb_name = name;
    views_take_set(false, 1);
    enable_set_items();
    changed_mark = 0;
    return 1;
}

long FilterReport::load_set(VObject &)
{
    std::string name = choose_set("LOAD_ACTIVITY_SET_TITLE", "ACTIVITY_SET_SELECT_TXT", get_fdb_directory() + "*.fdb");
    if (name.empty())
        return 1;
    if (!offer_to_save("LOAD_ACTIVITY_SET_TITLE", nullptr))
        return 1;
    if (!readable(name)) {
        cannot_access(name, 1);
        return 1;
    }
    EggTimerPeriod busy;
    clear_report(0);
    suspended = 1;
    int opened = db_ && db_->FdbOpen(name.c_str());
    if (opened) {
        tell_loaded(name.c_str(), 1);
        fdb_name = name;
        views_take_set(true, 1);
    } else {
        update_report_and_views(0, 0);
    }
    suspended = 0;
    if (opened) {
        enable_set_items();
        changed_mark = 0;
        // A tour may be waiting for the user to load a set.
        if (assistant_control)
            assistant_control->set_activity_set_loaded(1);
    }
    return 1;
}

long FilterReport::unload_set(VObject &)
{
    if (fdb_name.empty())
        return 1;
    bool declined = false;
    if (!offer_to_save("UNLOAD_ACTIVITY_SET_TITLE", &declined))
        return 1;
    if (declined)
        changed_mark = 0;
    EggTimerPeriod busy;
    if (!db_ || !db_->FdbClose())
        return 1;
    tell_loaded(fdb_name.c_str(), 0);
    fdb_name.clear();
    views_take_set(false, 1);
    enable_set_items();
    changed_mark = 0;
    return 1;
}

long FilterReport::save_set(VObject &)
{
    if (!fdb_name.empty())
        do_save();
    return 1;
}

long FilterReport::saveas_set(VObject &)
{
    std::string name = choose_set("SAVE_ACTIVITY_SET_TITLE", "FILE_NAME_TXT", get_fdb_directory() + "*.fdb");
    if (name.empty())
        return 1;
    if (readable(name) && filterask::question("FILE_EXISTS_TITLE", "OVERWRITE_MSG", this, false, true) !=
                              filterask::kYes)
        return 1;
    do_save_as(name);
    return 1;
}

long FilterReport::initial_set(VObject &)
{
    std::string current = app_value("Initial", "Activity Set");
    std::string name = choose_set("INITIAL_ACTIVITY_SET_TITLE", "FILE_NAME_TXT",
                                  current.empty() ? get_fdb_directory() + "*.fdb" : current);
    if (name.empty())
        return 1;
    if (!readable(name)) {
        cannot_access(name, 1);
        return 1;
    }
    write_app_value("Initial", "Activity Set", name.c_str());
    return 1;
}

long FilterReport::clear_initial_set(VObject &)
{
    write_app_value("Initial", "Activity Set", "");
    return 1;
}

long FilterReport::clear_set(VObject &)
{
    EggTimerPeriod busy;
    if (db_)
        db_->FdbClear();
    views_take_set(false, 0, &FilterReport::reset_engine_options);
    return 1;
}

int FilterReport::save_set_if_needed()
{
    if (dm_ && dm_->model().engine_died()) {
        changed_mark = 0;
        return 0;
    }
    if (!changed_mark)
        return 0;
    bool forced = dm_ && dm_->model().handling_crash();
    DisplayMgr::deiconiseWindow(this);
    switch (filterask::question("UNLOAD_APPLICATION_TITLE", "SAVE_ACTIVITY_SET_FIRST_MSG", this, !forced, true)) {
    case filterask::kYes:
        // Not saved after all (a name not given, a save refused): the
        // unload or exit waits, unless it cannot be stopped.
        return save_current() || forced ? 0 : 1;
    case filterask::kNo:
        changed_mark = 0;
        return 0;
    default:
        return forced ? 0 : 1;
    }
}

int open_initial_activity_set(ApplicationDatabase *db)
{
    std::string name = app_value("Initial", "Activity Set");
    if (name.empty() || !db)
        return 0;
    if (!readable(name)) {
        cannot_access(name, 1);
        return 0;
    }
    if (!db->FdbOpen(name.c_str()))
        return 0;
    filterask::console(filterask::text(2, "ACTIVITY_SET_LOADED_MSG", name.c_str()));
    return 1;
}
