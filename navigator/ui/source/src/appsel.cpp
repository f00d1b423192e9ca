/*
 * Reads and writes lists of included and excluded names in profile files and runs the windows in
 * which the user edits them. The library and file selections read their stored lists, hand copies
 * to a LoadInfo window and wait for loadinfoexit, which saves the lists and then deletes the
 * selection object. Their destructors carry the flow on by giving the executable or the built
 * command to the select_loadexe hook. Global pointers name the live selections, and the
 * destructors clear them.
 */
#include "navsource/appsel.h"

#include "appstate/appinfo.h"
#include "appstate/version.h"

#include <navbase/elfinspect.h>
#include <navbase/errhand.h>
#include <navbase/fault.h>
#include <navbase/gtables.h>
#include <navbase/profile.h>
#include <navkit/navkit.h>
#include <navwidgets/eggtimer.h>
#include <views/vcollect.h>
#include <views/vdialog.h>
#include <views/vstring.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

AppDLLs *appdlls = nullptr;
AppFiles *appfiles = nullptr;
AppModules *appmodules = nullptr;

namespace {

const char kSource[] = "appsel";
const char kSection[] = "Initial";
const char *const kWords[] = {"DLL", "Module", "File"};
const int kCursorSelecting = 18;

std::string entry(int included, StoredListKind kind, const char *what)
{
    return std::string(included ? "Included " : "Excluded ") + kWords[kind] + " " + what;
}

// Null is copied as an empty string, so the result can always be used as text. The n + 1 bytes
// include the terminator. The caller owns the array and frees it with delete[].
char *copy(const char *s)
{
    size_t n = strlen(s ? s : "");
    char *c = new char[n + 1];
    memcpy(c, s ? s : "", n + 1);
    return c;
}

const char *str_at(VOrdCollect *c, int i)
{
    // A null collection and a null item both read as "". The text belongs to the collection's
    // string, so it must be used or copied before that collection is dropped.
    auto *s = static_cast<VString *>(c ? c->idAt(i) : nullptr);
    return s ? s->gets() : "";
}

bool holds(VOrdCollect *c, const char *name)
{
    for (int i = 0; c && i < c->count(); ++i)
        if (strcmp(str_at(c, i), name) == 0)
            return true;
    return false;
}

// The whole stored value of an entry, however long it is.
void drop(VOrdCollect *&c)
{
    // Takes the pointer by reference and nulls it, so dropping the same variable twice does
    // nothing the second time.
    if (c) {
        c->freeContents();
        delete c;
        c = nullptr;
    }
}

// A profile opened for a selection's lifetime; -1 when it was open already
// (readers and writers then reach the open one by its name).
int open_profile(const char *file) { return file ? CreateProfile(file, vizo_build_id()) : -1; }

void close_profile(int &handle)
{
    // A handle of -1 means the profile was not opened here, so it is not freed here either.
    // Resetting the handle makes a second close harmless.
    if (handle != -1)
        FreeProfile(handle);
    handle = -1;
}

void selecting_cursor(bool on)
{
    // Both hooks are optional; without them the cursor simply stays as it is.
    LoadSelectionHooks &h = load_selection_hooks();
    if (on && h.setCursor)
        h.setCursor(kCursorSelecting);
    if (!on && h.resetCursor)
        h.resetCursor();
}


// The file dialog's load routes reach the selections from the start.
void file_dialog_route(int route, const char *selection)
{
    switch (route) {
    case VFileSelect::RouteDlls: VizoAppDllsRequired(1); break;
    case VFileSelect::RouteAddDll: VizoAppAddDllsPressed(1); break;
    case VFileSelect::RouteAddModule: VizoAppFileAdd(selection); break;
    default: break;
    }
}
// Its constructor sets the route during static initialisation, so no set-up call is needed.
const struct RouteInstaller {
    RouteInstaller() { VFileSelect::loadRoute = file_dialog_route; }
} route_installer;

}  // namespace

LoadSelectionHooks &load_selection_hooks()
{
    // Built on the first call, so other static initialisers can use it too. Callers get a
    // reference to the one shared set and may fill in its members.
    static LoadSelectionHooks hooks;
    return hooks;
}

int read_stored_list(VOrdCollect *c, const char *file, StoredListKind kind, int included)
{
    if (!file || !c)
        return 0;
    // The stored length limits how much of the list is believed. With "a.so;b.so;" a length of 10
    // gives both names, while 7 leaves "a.so;b." and gives just a.so. A missing length counts as
    // 1, which leaves no room for a name and its semicolon.
    int length = GetQRKPrivateProfileInt(kSection, entry(included, kind, "length").c_str(), 1, file);
    std::string value = GetQRKPrivateProfileText(kSection, entry(included, kind, "list").c_str(), "", file);
    if (length < 0)
        length = 0;
    if (size_t(length) < value.size())
        value.resize(size_t(length));
    size_t from = 0;
    // A name counts once its semicolon is found; text after the last semicolon is ignored. This
    // matches the writer, which ends every name with one.
    for (size_t semi; (semi = value.find(';', from)) != std::string::npos; from = semi + 1)
        c->add(new VString(value.substr(from, semi - from).c_str()));
    return 1;
}

void write_stored_lists(const char *file, StoredListKind kind, VOrdCollect *included, VOrdCollect *excluded)
{
    if (!file)
        return;
    // Both lists are written on every save. A null or empty collection stores length 0 and an
    // empty list, so names from an earlier save do not linger.
    for (int inc : {1, 0}) {
        VOrdCollect *c = inc ? included : excluded;
        std::string joined;
        for (int i = 0; c && i < c->count(); ++i)
            if (load_item_acceptable(str_at(c, i)))
                joined += std::string(str_at(c, i)) + ";";
        // The length counts the closing semicolons as well, since the reader cuts the raw value to
        // it before splitting.
        WriteQRKPrivateProfileString(kSection, entry(inc, kind, "length").c_str(),
                                     std::to_string(joined.size()).c_str(), file);
        WriteQRKPrivateProfileString(kSection, entry(inc, kind, "list").c_str(), joined.c_str(), file);
    }
    FlushProfile(file);
}

// ---- shared libraries ---------------------------------------------------------

AppDLLs::AppDLLs(const char *path)
{
    // The path is copied because the destructor passes it to select_loadexe, long after the
    // caller's string may have gone.
    exe = copy(path);
    ini_file = AppInfo::create_file(exe, ".LNI");
    profile = open_profile(ini_file);
    EggTimerPeriod busy;
    // This return comes before a LoadInfo is made. VizoAppDllsCreate then finds no window and
    // deletes the object.
    if (isanexe(exe) != 101) {
        set_motif_resource(106);
        const GString *text = GStringTables::GetGString(2, "INVALID_EXECUTABLE_MSG");   // the table's own
        if (error_handler && text)
            error_handler->warning_dialog(text, exe);
        else
            report_fault(kSource, __LINE__, "%s: not an executable", exe);
        return;
    }
    auto *needed = new VOrdCollect, *stored = new VOrdCollect;
    for (int i = 0; i < imported_names_count; ++i)
        needed->add(new VString(imported_names[i]));
    read_stored_dlls(stored);
    // Sorts the names into three groups. If the executable needs A and B and the stored list holds
    // B and C, then C is added, B and C are included and A is excluded. A needed library that was
    // never stored therefore starts out excluded.
    auto *included = new VOrdCollect, *excluded = new VOrdCollect, *added = new VOrdCollect;
    for (int i = 0; i < stored->count(); ++i)
        if (!holds(needed, str_at(stored, i)))
            added->add(new VString(str_at(stored, i)));
    for (int i = 0; i < needed->count(); ++i)
        (holds(stored, str_at(needed, i)) ? included : excluded)->add(new VString(str_at(needed, i)));
    for (int i = 0; i < added->count(); ++i)
        included->add(new VString(str_at(added, i)));
    set_motif_resource(17);
    loadinfo = new LoadInfo(load_selection_hooks().toplevel, excluded, included, added, this);
    drop(needed);
    drop(stored);
    drop(included);
    drop(excluded);
}

AppDLLs::~AppDLLs()
{
    // The global is cleared before the hook runs, so code reached from select_loadexe does not
    // find a half-destroyed selection. The path is freed after the hook has used it.
    if (appdlls == this)
        appdlls = nullptr;
    delete[] ini_file;
    close_profile(profile);
    selecting_cursor(false);
    if (load_selection_hooks().select_loadexe)
        load_selection_hooks().select_loadexe(exe);
    delete[] exe;
    // The window may be inside its own call-back: it goes at the loop's
    // next turn.
    if (loadinfo)
        loadinfo->deleteLater();
}

// Reads the included list alone; the constructor works out the excluded names from what the
// executable needs.
int AppDLLs::read_stored_dlls(VOrdCollect *c) const { return read_stored_list(c, ini_file, kListDll, 1); }

int AppDLLs::read_stored_dlls(VOrdCollect *c, const char *file) { return read_stored_list(c, file, kListDll, 1); }

void AppDLLs::save_dll_info(VOrdCollect *included, VOrdCollect *excluded)
{
    write_stored_lists(ini_file, kListDll, included, excluded);
}

void AppDLLs::loadinfoexit(VOrdCollect *included, VOrdCollect *excluded, int)
{
    // Saving comes first because the destructor frees ini_file and closes the profile. Nothing may
    // touch the object after the delete.
    save_dll_info(included, excluded);
    delete this;
}

void VizoAppDllsCreate(const char *exe)
{
    VizoAppDllsRequired(0);
    // The global is set once the constructor has returned, so it does not yet name this object
    // while the constructor's warning is shown.
    appdlls = new AppDLLs(exe);
    if (appdlls->window())
        selecting_cursor(true);
    else
        delete appdlls;   // hands the executable back at once
}

// ---- modules ------------------------------------------------------------------

AppModules::AppModules(const char *exe)
{
    ini_file = AppInfo::create_file(exe, ".LNI");
    profile = open_profile(ini_file);
}

AppModules::~AppModules()
{
    // No hook is called and no window is deleted here, unlike in the destructors of the other two
    // selections.
    if (appmodules == this)
        appmodules = nullptr;
    close_profile(profile);
    delete[] ini_file;
}

int AppModules::read_stored_modules(VOrdCollect *c, int included) const
{
    return read_stored_list(c, ini_file, kListModule, included);
}

int AppModules::read_stored_modules(VOrdCollect *c, const char *file, int included)
{
    return read_stored_list(c, file, kListModule, included);
}

void AppModules::save_module_info(VOrdCollect *included, VOrdCollect *excluded)
{
    write_stored_lists(ini_file, kListModule, included, excluded);
}

void AppModules::loadinfoexit(VOrdCollect *included, VOrdCollect *excluded, int)
{
    save_module_info(included, excluded);
    delete this;
}

// ---- download files -------------------------------------------------------------

AppFiles::AppFiles()
{
    EggTimerPeriod busy;
    const char *file = AppInfo::user_profile();
    // These lists live in the user's profile, not in a file belonging to one executable. The
    // profile is held open just for the two reads, and save_file_info opens it again.
    int handle = open_profile(file);
    auto *included = new VOrdCollect, *excluded = new VOrdCollect;
    read_stored_files(included, 1);
    read_stored_files(excluded, 0);
    close_profile(handle);
    set_motif_resource(15);
    loadinfo = new LoadInfo(load_selection_hooks().toplevel, excluded, included, this, kLoadFiles);
    drop(included);
    drop(excluded);
}

AppFiles::~AppFiles()
{
    if (appfiles == this)
        appfiles = nullptr;
    selecting_cursor(false);
    // Without a load command, as when the window was left without asking for a load, no hook is
    // called.
    if (load_command) {
        if (load_selection_hooks().select_loadexe)
            load_selection_hooks().select_loadexe(load_command);
        delete[] load_command;
    }
    if (loadinfo)
        loadinfo->deleteLater();
}

int AppFiles::read_stored_files(VOrdCollect *c, int included) const
{
    return read_stored_list(c, AppInfo::user_profile(), kListFile, included);
}

void AppFiles::save_file_info(VOrdCollect *included, VOrdCollect *excluded)
{
    const char *file = AppInfo::user_profile();
    int handle = open_profile(file);
    write_stored_lists(file, kListFile, included, excluded);
    close_profile(handle);
}

void AppFiles::loadinfoexit(VOrdCollect *included, VOrdCollect *excluded, int load)
{
    save_file_info(included, excluded);
    delete[] load_command;
    load_command = nullptr;
    if (load) {
        // The command is the server followed by the included names, each after a blank: "srv" with
        // a and b gives "srv a b". It is stored in the object because the destructor is what
        // passes it on, so it must be complete before the delete.
        std::string command = load_selection_hooks().target_server ? load_selection_hooks().target_server : "";
        for (int i = 0; included && i < included->count(); ++i)
            command += std::string(" ") + str_at(included, i);
        load_command = copy(command.c_str());
    }
    delete this;
}

void VizoAppFilesCreate()
{
    // A second request while a file selection is open leaves that one as it is.
    if (appfiles)
        return;
    appfiles = new AppFiles;
    if (appfiles->window())
        selecting_cursor(true);
    else
        delete appfiles;
}

void VizoAppFileAdd(const char *file)
{
    // Without an open file selection the name is dropped silently.
    if (appfiles && appfiles->window())
        appfiles->window()->add_selected_file(file);
}
