// Loading an executable, named on the command line or chosen in the File
// menu: recorded as the current application (its settings in a file of its
// own beside it, never in the program file), its shared libraries chosen
// in the load lists window when the user asks for it, a core file chosen,
// the engine started for it and the load request sent.
#include "navmain/mainview.h"
#include "navmain/ruduvoz.h"

#include <appdb/appdb.h>
#include <appstate/appinfo.h>
#include <navsource/appsel.h>
#include <navbase/elfinspect.h>
#include <navbase/errhand.h>
#include <navbase/fault.h>
#include <navbase/gstring.h>
#include <navbase/gtables.h>
#include <navbase/profile.h>
#include <navdisplay/displaymgr.h>
#include <navkit/navkit.h>
#include <navviews/menus.h>
#include <navwidgets/ltoolbar.h>
#include <views/vcollect.h>
#include <views/vdialog.h>
#include <views/vhooks.h>
#include <views/vnotifier.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The File menu's item of the executable selection.
const int kLoadExecutableItem = 8;

void warn_naming(const char *key, const char *name)
{
    if (!error_handler)
        return;
    if (GString *format = GStringTables::GetGString(2, key))
        error_handler->warning_dialog(format, name);
}

// The terminal the traced program runs in, from the user profile.
std::string preference(const char *key, const char *def)
{
    char value[1024];
    GetQRKPrivateProfileString("Preferences dialog", key, def, value, sizeof value, inifile);
    return value;
}

}  // namespace

long MainView::select_executable(VObject &)
{
    select_loadexe(nullptr);
    return 1;
}

void MainView::select_loadexe(const char *exe)
{
    if (target_server_mode && !exe) {
        VizoAppFilesCreate();
        return;
    }
    std::string name;
    if (exe) {
        name = exe;
    } else {
        // The dialog starts where the last executable was; its extra
        // button asks for the library selection before the load.
        char last[2048];
        GetQRKPrivateProfileString("Main View Files", "exe name", "", last, sizeof last, inifile);
        set_motif_resource(108);   // "FileSelection", not the name the last window took
        char *chosen = VFileSelect::dialog(*last ? last : ".", "*", table_string(0, "LOAD_EXECUTABLE_TITLE").c_str(),
                                           this, -1, -1, views::translate("DLLS_TXT", "DLLs"), 1);
        if (!chosen)
            return;
        name = chosen;
        delete[] chosen;
    }
    if (name.empty())
        return;
    if (VizoAppDllsAreRequired())
        VizoAppDllsCreate(name.c_str());   // hands the executable back when the user leaves it
    else
        load_executable(name.c_str(), nullptr, nullptr);
}

void MainView::load_executable(const char *exe, const char *args, const char *core)
{
    // A file the engine cannot load is told with the reason before
    // anything is recorded: no settings files beside it, no title, no
    // engine. (On a target server the name is the server's to read.)
    if (!target_server_mode) {
        std::string why = why_not_an_executable(exe);
        if (!why.empty()) {
            report_fault("mainview", __LINE__, "cannot load %s: %s", exe, why.c_str());
            if (error_handler)
                if (GString *format = GStringTables::GetGString(2, "CANNOT_LOAD_EXECUTABLE_MSG"))
                    error_handler->warning_dialog(format, exe, why.c_str());
            return;
        }
    }
    exe_name = strdup(exe);
    const char *fsname = exe;
    if (target_server_mode)
        if (const char *blank = strchr(exe, ' '))
            fsname = blank + 1;
    struct stat st;
    exe_time = stat(fsname, &st) == 0 ? long(st.st_mtime) : 0;
    set_display_name(exe, true);
    WriteQRKPrivateProfileString("Main View Files", "exe name", exe, inifile);
    FlushProfile(inifile);

    core_loaded = 0;
    std::string core_file;
    if (core) {
        if (isacore(fsname, core, 0)) {
            core_loaded = 1;
            core_file = core;
        } else {
            warn_naming("CORE_FILE_DOESNT_MATCH_MSG", core);
        }
    } else if (!target_server_mode) {
        char matching[128];
        GetQRKPrivateProfileString("Core", "matching", "current", matching, sizeof matching, inifile);
        bool beside = strcmp(matching, "executable") == 0;
        if (strcmp(matching, "ignore") != 0 && isacore(fsname, "core", beside ? 1 : 0)) {
            // The question names the file found: here, or beside the program.
            std::string found = "core";
            if (const char *slash = beside ? strrchr(fsname, '/') : nullptr) {
                found = std::string(fsname, size_t(slash - fsname + 1)) + found;
            } else if (char *here = getcwd(nullptr, 0)) {
                found = std::string(here) + "/" + found;
                ::free(here);
            }
            GString question;
            question.gsprintf(GStringTables::GetGString(2, "IGNORE_CORE_THAT_MAY_MATCH_MSG"), found.c_str());
            set_motif_resource(115);
            int answer = VYesNo::question(question.text() ? question.text() : "",
                                          table_string(0, "LOAD_EXECUTABLE_TITLE").c_str(), this, true);
            if (answer < 0) {
                ::free(exe_name);
                exe_name = nullptr;
                return;
            }
            if (answer == 0) {
                core_loaded = 1;
                core_file = "core";
            }
        }
    }
    notifier.yield();

    std::string term = preference("app_term", "xterm");
    std::string params = preference("app_term_params", "-sb -geometry 80x24-0+0");
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    int started = db && db->StartMonitor(target_server ? 1 : 2, target_server ? target_server : exe, term.c_str(),
                                         params.c_str(), XCommandLineParams, directory_of_exe, cpu_type);
    if (started) {
        loaded_exe = exe;
        fast_load(exe, args, core_loaded ? core_file.c_str() : nullptr);
    }
    ::free(exe_name);
    exe_name = nullptr;
}

void MainView::fast_load(const char *exe, const char *args, const char *core)
{
    if (main_control)
        main_control->loading();
    if (menus) {
        menus->modifyName(0, 0, appinfo ? appinfo->get_appname() : exe);
        menus->enable(0, 0, 5, 0, 1, 2, 3, kLoadExecutableItem);
    }
    // The lists the user chose in the load lists window last time.
    VOrdCollect libraries, modules;
    const char *settings = appinfo ? appinfo->get_appini() : nullptr;
    AppModules::read_stored_modules(&modules, settings, 0);
    AppDLLs::read_stored_dlls(&libraries, settings);
    std::string source_path = preference("ls_path", "");
    if (ApplicationDatabase *db = ApplicationDatabase::ApplBase())
        db->LoadExe(exe, source_path.c_str(), core, nullptr, &libraries, &modules);
    libraries.freeContents();
    modules.freeContents();
    if (args) {
        // Never into the program file itself.
        if (settings && strcmp(settings, exe) != 0) {
            WriteQRKPrivateProfileString("Initial", "Command Line", std::string(args).substr(0, 128).c_str(),
                                         settings);
            FlushProfile(settings);
        }
        if (menus)
            menus->modifyName(1, 0, args);
    } else if (menus) {
        menus->restoreName(1, 0);
    }
}

void MainView::set_display_name(const char *name, bool executable)
{
    ::free(display_name);
    display_name = nullptr;
    std::string title = vizo_title;
    if (name && appinfo) {
        if (target_server_mode) {
            const char *blank = strchr(name, ' ');
            std::string rest = blank ? blank + 1 : "";
            size_t dot = rest.find(".o");
            if (blank && dot != std::string::npos)
                appinfo->new_app(rest.substr(0, dot).c_str());
        } else if (executable) {
            appinfo->new_app(name);
        } else {
            appinfo->new_proj(name);
        }
        const char *app = appinfo->get_appname();
        title = std::string(vizo_title) + " (" + (app ? app : "") + ")";
    } else if (appinfo) {
        appinfo->clear_info();
    }
    display_name = strdup(title.c_str());
    setTitle(display_name);
    // The views title themselves with the application's name.
    if (displaymgr)
        displaymgr->set_display_name(appinfo ? appinfo->get_appname() : nullptr);
}
