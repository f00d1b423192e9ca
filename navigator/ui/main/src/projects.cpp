// The main window's project life cycle: a project file chosen or created,
// its Project Information window, the engine started on it while the wait
// dialog runs, the opened-project console line, editing (re-parsing) and
// closing. The menus and the tool bar follow each step.
#include "navmain/mainview.h"

#include <navfilters/filterreport.h>
#include "navmain/projectnames.h"
#include "navmain/projectopen.h"
#include "navmain/ruduvoz.h"

#include <appdb/appdb.h>
#include <appstate/appinfo.h>
#include <link/vizo.h>
#include <model/apdi.h>
#include <navbase/errhand.h>
#include <navbase/fault.h>
#include <navbase/gtables.h>
#include <navbase/profile.h>
#include <navdisplay/displaymgr.h>
#include <navfilters/filterreport.h>
#include <navkit/navkit.h>
#include <navviews/menus.h>
#include <prefs/projinfo.h>
#include <views/vdialog.h>
#include <views/vnotifier.h>
#include <navwidgets/ltoolbar.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum { FileMenu = 0, DisplayMenu = 1 };
enum { NewItem, OpenItem, CloseItem, EditProjectItem, MakeItem, EditItem, PrefsItem, ExitItem };

// The one Project Information window open, and whether it edits the open
// project (1) or opens a new or chosen one (0).
ProjectInfo *projinfo = nullptr;
int projinfo_mode = 0;

bool make_switched() { return getenv("ZORVAN_BASE") == nullptr; }

std::string working_directory()
{
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? buffer : ".";
}

// One opening of a project outlives this many engines that die reading a
// file (each file left out in turn); the next death closes it, as a tree
// that kills every engine would otherwise be read for ever.
constexpr size_t kMostLeftOut = 3;

// A warning whose text is given whole (no format of its own).
void warn_as_is(const std::string &text)
{
    if (!error_handler)
        return;
    GString asIs("%1#s");
    error_handler->warning_dialog(&asIs, text.c_str());
}

std::string profile_text(const char *section, const char *key)
{
    // A project path may be long: the store's value is read whole.
    std::string value(4096, '\0');
    GetQRKPrivateProfileString(section, key, "", value.data(), int(value.size()), inifile);
    value.resize(strlen(value.c_str()));
    return value;
}

}  // namespace

void MainView::set_project_menus(int file_on, int display_on, int make_on)
{
    if (!menus)
        return;
    if (file_on >= 0)
        menus->enable(FileMenu, file_on, 5, NewItem, OpenItem, EditItem, PrefsItem, ExitItem);
    menus->enableAll(DisplayMenu, display_on);
    if (make_switched())
        menus->enable(FileMenu, make_on, 1, MakeItem);
}

namespace {
// The project file the user names in the file dialog, made usable: opened
// in `mode` ("a" creates a missing file and leaves an existing one whole,
// "r" only reads) and closed again. Empty on Cancel or when the file
// cannot be made or read, which is told (error code `code`).
std::string chosen_project_file(VWindow *parent, const std::string &start, const char *title, bool expand,
                                const char *mode, int code)
{
    std::string from = start;
    for (;;) {
        set_motif_resource(108);   // again after a warning took the kind
        char *chosen = VFileSelect::dialog(from.c_str(), "*.PRJ", table_string(0, title).c_str(), parent, -1, -1,
                                           nullptr);
        if (!chosen)
            return "";
        std::string typed = expand ? expand_directory_string(chosen) : std::string(chosen);
        delete[] chosen;
        // A folder chosen without a name after it would make a hidden
        // ".PRJ": the user is asked again, in that folder.
        struct stat st;
        size_t slash = typed.rfind('/');
        std::string base = slash == std::string::npos ? typed : typed.substr(slash + 1);
        if (base.empty() || (stat(typed.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
            std::string folder = base.empty() ? typed : typed + "/";
            report_fault("mainview", __LINE__, "no project name after the folder %s", folder.c_str());
            if (error_handler)
                if (GString *format = GStringTables::GetGString(2, "PROJECT_NEEDS_A_NAME_MSG"))
                    error_handler->warning_dialog(format, folder.c_str());
            from = folder;
            continue;
        }
        std::string name = project_file_name(typed);
        FILE *f = fopen(name.c_str(), mode);
        if (!f) {
            // The system's reason with the name: "File name too long",
            // "Permission denied", "No such file or directory".
            std::string why = strerror(errno);
            report_fault("mainview", __LINE__, "cannot open the project file %s: %s", name.c_str(), why.c_str());
            if (error_handler)
                error_handler->cannot_access_file(name.c_str(), code, 1, why.c_str());
            return "";
        }
        fclose(f);
        return name;
    }
}
}  // namespace

long MainView::new_project(VObject &)
{
    set_motif_resource(108);
    // The dialog starts in the directory of the project created last (the
    // value is that project file's path) while that directory is there,
    // else in the working directory: a user making one project after
    // another finds the last one's folder.
    std::string start = profile_text("Project", "LastCreated");
    struct stat st;
    if (!start.empty() && (stat(start.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
        size_t slash = start.rfind('/');
        start = slash == std::string::npos ? std::string() : start.substr(0, slash ? slash : 1);
    }
    if (start.empty() || stat(start.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        start = working_directory();
    std::string name = chosen_project_file(this, start, "NEW_PROJECT_TITLE", true, "a", 0);
    if (name.empty())
        return 1;
    WriteQRKPrivateProfileString("Project", "LastCreated", name.c_str(), inifile);
    open_this_project(name.c_str(), 0);
    return 1;
}

long MainView::open_project(VObject &)
{
    set_motif_resource(108);
    std::string name =
        chosen_project_file(this, profile_text("Project", "current"), "OPEN_PROJECT_TITLE", false, "r", 1);
    if (!name.empty())
        open_this_project(name.c_str(), 0);
    return 1;
}

long MainView::edit_project(VObject &)
{
    if (project_name)
        open_this_project(std::string(project_name).c_str(), 1);
    return 1;
}

void MainView::begin_opening(const char *name)
{
    forget_left_out();
    loaded_exe.clear();
    char *copy = strdup(name);
    ::free(project_name);
    project_name = copy;
    set_display_name(project_name);
    WriteQRKPrivateProfileString("Project", "current", project_name, inifile);
    FlushProfile(inifile);

    if (menus)
        menus->enable(FileMenu, 0, 4, CloseItem, EditProjectItem, NewItem, OpenItem);
    set_project_menus(0, 0, 0);
    if (main_control)
        main_control->opening();
}

void MainView::open_this_project(const char *name, int mode)
{
    if (projinfo)
        return;   // one window at a time
    begin_opening(name);

    set_motif_resource(35);
    projinfo_mode = mode;
    const char *settings = appinfo ? appinfo->get_appini() : nullptr;
    projinfo = new ProjectInfo(this, settings ? settings : project_name, appinfo ? appinfo->get_appname() : nullptr,
                               this, methodOf(MainView, project_opened), mode);
}

long MainView::project_opened(VObject &)
{
    if (!projinfo)
        return 0;
    ProjectInfo *window = projinfo;
    int mode = projinfo_mode;
    if (window->accepted()) {
        bool parse = true;
        if (mode == 1) {
            int answer = VYesNo::question(table_string(2, "REOPEN_PROJECT_MSG").c_str(),
                                          table_string(0, "REOPEN_PROJECT_TITLE").c_str(), this);
            if (answer != 1) {
                opened_project(0);
                parse = false;
            } else {
                std::string name = project_name;
                close_this_project(0, 1);
                project_name = strdup(name.c_str());
                set_display_name(project_name);
            }
        } else {
            clear_console_window();
        }
        if (parse)
            parse_project(window->project_file().c_str());
    } else if (mode == 1) {
        opened_project(0);
    } else {
        close_this_project(0, 0);
    }
    if (projinfo == window) {
        projinfo = nullptr;
        // Deleted once its own OK or Cancel handler has returned.
        XtAppAddTimeOut(
            notifier.appContext(), 0, [](XtPointer w, XtIntervalId *) { delete static_cast<ProjectInfo *>(w); },
            window);
    }
    return 1;
}

bool MainView::parse_project(const char *file)
{
    update();
    opening_file = file;
    top_file_read.clear();
    if (ApplicationDatabase *db = ApplicationDatabase::ApplBase())
        db->vizo()->leave_out_at_next_load(left_out);
    std::vector<std::string> problems;
    int started = Api && open_project_file(*Api, file, directory_of_exe, nullptr, &problems);
    for (const std::string &p : problems)
        write_to_console_window(p.c_str());
    if (started) {
        start_WaitDialog(table_string(2, "PARSING_MSG").c_str(), this, methodOf(MainView, abort_opening_project),
                         table_string(1, "PUSHBTTN_ABORT_TXT").c_str());
        // The engine's "loaded" may have been handled already.
        if (Api->ProjectIsOpen())
            end_WaitDialog();
        return true;
    }
    close_this_project(0, 0);
    return false;
}

void MainView::open_project_at_start(const char *name)
{
    struct stat st;
    if (stat(name, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (error_handler)
            error_handler->cannot_access_file(name, 1, 1);
        return;
    }
    begin_opening(name);
    class_list_when_opened = true;
    parse_project(name);
}

long MainView::abort_opening_project(VObject &)
{
    forget_left_out();
    end_WaitDialog();
    if (ApplicationDatabase *db = ApplicationDatabase::ApplBase())
        db->abort();
    close_this_project(0, 0);
    takeFocus();
    return 1;
}

void MainView::opened_project(int report)
{
    end_WaitDialog();
    takeFocus();
    if (menus) {
        menus->enable(FileMenu, 0, 2, NewItem, OpenItem);
        menus->enable(FileMenu, 1, 5, EditProjectItem, CloseItem, EditItem, PrefsItem, ExitItem);
    }
    set_project_menus(-1, 1, 1);
    if (main_control)
        main_control->open_state();
    if (report) {
        std::string line = table_string(2, "OPENED_PROJECT_MSG");
        // An executable loaded stands where a project's file would.
        if (const char *name = project_name ? project_name : loaded_exe.empty() ? nullptr : loaded_exe.c_str())
            line += std::string(" ") + name;
        write_to_console_window(line.c_str());
    }
    // The activity set the application starts with, when it names one.
    open_initial_activity_set(ApplicationDatabase::ApplBase());
    if (report && class_list_when_opened) {
        class_list_when_opened = false;
        if (!view_open(kViewClassList))
            toggle_view(kViewClassList);
    }
    // Open without the files engines died reading: the console, the fault
    // log and a warning say which. The warning waits for the event loop,
    // out of the handling of the engine's "loaded".
    std::vector<std::string> lines;
    lines.swap(reopened_lines);
    forget_left_out();
    if (!report || lines.empty())
        return;
    std::string all;
    for (const std::string &line : lines) {
        report_fault("mainview", __LINE__, "%s", line.c_str());
        write_to_console_window(line.c_str());
        all += (all.empty() ? "" : "\n") + line;
    }
    XtAppAddTimeOut(
        notifier.appContext(), 0,
        [](XtPointer text, XtIntervalId *) {
            std::unique_ptr<std::string> t(static_cast<std::string *>(text));
            warn_as_is(*t);
        },
        new std::string(all));
}

void MainView::forget_left_out()
{
    left_out.clear();
    reopened_lines.clear();
}

bool MainView::reopen_without(const std::string &file, const std::string &engine, const char *how)
{
    // A file left out already that kills the engine again is one whose
    // name the engine does not know as given (it was cut at a ";"): the
    // project is closed rather than read once more.
    if (!project_name || opening_file.empty() || left_out.size() >= kMostLeftOut ||
        std::find(left_out.begin(), left_out.end(), file) != left_out.end())
        return false;
    std::string name = project_name, project_file = opening_file;
    GString text;
    if (const GString *format = GStringTables::GetGString(2, "ENGINE_ENDED_REOPENED_MSG"))
        text.gsprintf(format, engine.c_str(), how ? how : "", file.c_str(), name.c_str(), file.c_str());
    left_out.push_back(file);
    reopened_lines.push_back(table_string_of(&text));
    report_fault("mainview", __LINE__, "the engine %s ended (%s) while reading %s: %s is opened again without it",
                 engine.c_str(), how ? how : "", file.c_str(), name.c_str());
    // As Edit Project does it: the menus stay in the opening state, and a
    // project of the command line still shows its class list.
    bool class_list = class_list_when_opened;
    close_this_project(0, 1);
    project_name = strdup(name.c_str());
    set_display_name(project_name);
    class_list_when_opened = class_list;
    if (parse_project(project_file.c_str()))
        return true;
    forget_left_out();
    return false;
}

long MainView::close_project(VObject &) { return close_this_project(1, 0); }

void MainView::engine_lost(const char *how)
{
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    // What it was doing: during a load the file it said it was reading
    // last ("parsing <file>" in its progress texts).
    std::string doing = "answering the navigator";
    // Loading: the wait of a project's parse, or an engine started and
    // nothing loaded yet.
    bool loading = wait_dialog || (db && !db->project_loaded() && !db->executable_loaded());
    if (loading) {
        std::string info = db ? db->last_information() : "";
        size_t at = info.rfind("parsing ");
        if (at != std::string::npos) {
            std::string file = info.substr(at + 8);
            file = file.substr(0, file.find_first_of("\n;"));
            while (!file.empty() && (file.back() == ' ' || file.back() == '\r'))
                file.pop_back();
            doing = "reading " + file;
        } else {
            doing = "loading";
        }
    } else if (db && db->executable_loaded()) {
        doing = "running the program";
    }
    const char *app = appinfo ? appinfo->get_appname() : nullptr;
    std::string what = project_name ? project_name : app ? app : "";
    std::string engine = db ? db->vizo()->engine_program() : "";
    // What to leave out is the top file, also when the engine died in one
    // of its includes: the one the engine noted as it began it, or else
    // the last its progress texts named (those may wait for a later text
    // and name a file before it).
    std::string top = loading ? top_file_read : "";
    if (std::string noted = loading && db ? db->vizo()->file_being_read() : ""; !noted.empty() && noted != top) {
        top = noted;
        doing = "reading " + noted;
    }
    end_WaitDialog();
    if (!top.empty() && reopen_without(top, engine, how))
        return;
    forget_left_out();
    GString text;
    if (const GString *format = GStringTables::GetGString(2, "ENGINE_ENDED_MSG"))
        text.gsprintf(format, engine.c_str(), how ? how : "", doing.c_str(), what.c_str());
    std::string message = table_string_of(&text);
    report_fault("mainview", __LINE__, "%s", message.c_str());
    write_to_console_window(message.c_str());
    close_this_project(0, 0);
    warn_as_is(message);
}

void main_view_options_unloaded(MainView *view, int before);

long MainView::close_this_project(int report, int reopening)
{
    class_list_when_opened = false;
    // No project is being opened until the next parse: an engine that dies
    // loading an executable then has no project to open again.
    opening_file.clear();
    int was_open = Api ? Api->ProjectIsOpen() : 0;
    main_view_options_unloaded(this, 1);
    set_display_name(nullptr);
    if (displaymgr)
        displaymgr->unload();
    if (menus)
        menus->enable(FileMenu, 0, 2, EditProjectItem, CloseItem);
    if (reopening) {
        if (menus)
            menus->enable(FileMenu, 0, 4, NewItem, OpenItem, EditItem, PrefsItem);
        set_project_menus(-1, 0, 0);
        if (main_control)
            main_control->opening();
    } else {
        set_project_menus(1, 0, 0);
        if (main_control)
            main_control->close_state();
    }
    if (Api)
        Api->CloseProject();
    if (was_open && report && project_name)
        write_to_console_window((table_string(2, "CLOSED_PROJECT_MSG") + " " + project_name).c_str());
    ::free(project_name);
    project_name = nullptr;
    loaded_exe.clear();
    main_view_options_unloaded(this, 0);
    return 1;
}

// The file dialog's Add Directory button reaches the open Project
// Information window; pressed while it adds nothing, it is a fault.
void main_view_add_directory(const char *path)
{
    if (!projinfo)
        return;
    if (!projinfo->adding_directory() && !projinfo->adding_include_path()) {
        report_fault("mainview", __LINE__, "Add button pressed but not adding directory or include path");
        return;
    }
    VizoAppDirAdd(path);
}
