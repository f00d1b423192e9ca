// The main window's outside programs: File/Edit and the editor on a
// source position, File/Make in a terminal, and the help pages and
// manuals in their browsers. Every child starts from an argument vector
// (prefs/launch.h); a program that cannot be found is a warning and the
// console says what was not started.
#include <prefs/launch.h>
#include "navmain/mainview.h"
#include "navmain/ruduvoz.h"

#include <appdb/appdb.h>
#include <appstate/appinfo.h>
#include <navbase/errhand.h>
#include <navbase/fault.h>
#include <navbase/gstring.h>
#include <navbase/gtables.h>
#include <navbase/profile.h>
#include <navkit/navkit.h>
#include <navwidgets/about.h>
#include <navwidgets/ltoolbar.h>
#include <prefs/preferences.h>

#include <views/vdialog.h>
#include <views/vnotifier.h>
#include <views/vrsc.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

constexpr const char *kPrefs = "Preferences dialog";

std::string setting(const char *section, const char *key, const char *default_text, const char *profile)
{
    return GetQRKPrivateProfileText(section, key, default_text, profile ? profile : inifile);
}

// An empty terminal setting is the default terminal.
std::string or_default_terminal(const char *term) { return term && *term ? term : Preferences::defaultTerm(); }

std::string x_options() { return XCommandLineParams ? XCommandLineParams : ""; }

bool readable(const std::string &path) { return access(path.c_str(), R_OK) == 0; }

// One refusal: the warning dialog with the message named by `key` and its
// arguments (the name of what was not found, and for some a second text),
// and the same words on the console.
void refuse(MainView *view, const char *key, const std::string &name, const std::string &second = {})
{
    GString *format = GStringTables::GetGString(2, key);
    if (error_handler && format)
        error_handler->warning_dialog(format, name.c_str(), second.c_str());
    std::string line;
    if (format) {
        GString text;
        text.gsprintf(format, name.c_str(), second.c_str());
        line = table_string_of(&text);
    } else {
        line = std::string(key) + ": " + name;
    }
    view->write_to_console_window(line.c_str());
}

// The children started here, looked at while any runs: one that ends is
// reaped within moments. The looks grow sparser up to two seconds apart,
// for an editor kept open all session.
void watch_children(unsigned long after_ms = 100)
{
    static bool armed = false;
    XtAppContext app = notifier.appContext();
    if (armed || !app || launch::reap() == 0)
        return;
    armed = true;
    XtAppAddTimeOut(
        app, after_ms,
        [](XtPointer ms, XtIntervalId *) {
            armed = false;
            watch_children(std::min(2000UL, 2 * reinterpret_cast<unsigned long>(ms)));
        },
        reinterpret_cast<XtPointer>(after_ms));
}

// Starts the words, inside a terminal when asked; false when nothing ran.
bool run(MainView *view, launch::Words argv, bool in_terminal, const std::string &term_setting,
         const std::string &params)
{
    if (in_terminal) {
        std::string term = or_default_terminal(term_setting.c_str());
        if (!launch::on_path(term)) {
            refuse(view, "NOT_ON_PATH_MSG", term);
            return false;
        }
        argv = launch::terminal_words(term, x_options(), params, argv);
    }
    std::string error;
    if (launch::start(argv, &error) < 0) {
        view->write_to_console_window(error.c_str());
        return false;
    }
    watch_children();
    return true;
}
}  // namespace

void MainView::edit_source_file(const char *file, int line)
{
    if (file && !readable(file)) {
        // Told as it is: missing, or there and not readable (the reason).
        std::string why = strerror(errno);
        report_fault("mainview", __LINE__, "cannot read %s: %s", file, why.c_str());
        if (error_handler)
            error_handler->cannot_access_file(file, 1, 1, why.c_str());
        return;
    }
    if (file && !large_file_allowed(file, this))
        return;
    Preferences::get_editor();
    launch::EditorSetting e{Preferences::editor, Preferences::pre_line_specifier, Preferences::post_line_specifier};
    editor_command = e.command;
    editor_line_prefix = e.pre_line;
    editor_line_suffix = e.post_line;
    std::string client = fullpath_for_exe("zivovodoz");
    launch::Words argv = launch::editor_words(e, client, file, line);
    if (!launch::on_path(argv[0])) {
        refuse(this, "FAILED_TO_FIND_EDITOR_MSG", editor_command.empty() ? client : editor_command);
        return;
    }
    bool in_terminal = Preferences::get_editor_requires_term() != 0;
    // The user's own editor is an X program and gets the toolkit options;
    // the client takes only a line and a file.
    if (!in_terminal && !editor_command.empty())
        for (const std::string &w : launch::words(x_options()))
            argv.push_back(w);
    run(this, argv, in_terminal, Preferences::get_editor_term(), Preferences::get_editor_term_params());
}

long MainView::edit(VObject &)
{
    editfile_by_name(nullptr);
    return 0;
}

long MainView::make(VObject &)
{
    if (!project_name)
        return 0;
    std::string project = project_name;
    size_t slash = project.rfind('/');
    std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : project.substr(0, slash);
    // The project's own make command (one the user profile still holds
    // moves there), else make.
    std::string command = Preferences::get_make();
    if (command.empty())
        command = "make";
    bool in_terminal = Preferences::get_make_requires_term() != 0;
    launch::Words argv = launch::make_words(fullpath_for_exe("ksmake"), directory, command);
    if (run(this, argv, in_terminal, Preferences::get_make_term(), Preferences::get_make_term_params()))
        write_to_console_window(("make: " + command + " in " + directory).c_str());
    return 0;
}

namespace {
// The browser or reader kept under `section` ("Help", "Manual"), or the
// default beside the program.
std::string browser(const char *section, const std::string &default_path)
{
    return setting(section, "browser", default_path.c_str(), inifile);
}

void show_page(MainView *view, const char *kind_key, const char *menu_key, const std::string &reader,
               const std::string &page, const launch::Words &argv)
{
    if (!readable(page)) {
        GString *kind = GStringTables::GetGString(2, kind_key);
        refuse(view, "CANNOT_FIND_TYPE_FILE_MSG", kind ? table_string_of(kind) : kind_key, page);
        return;
    }
    // The browser must be a program file, not a command with options.
    if (!launch::on_path(reader) || reader.find(' ') != std::string::npos) {
        refuse(view, "CANNOT_FIND_EXECUTABLE_FILE_MSG", reader, table_string(2, menu_key));
        return;
    }
    run(view, argv, false, "", "");
}

void show_pdf(MainView *view, const char *kind_key, const char *file)
{
    std::string reader = browser("Manual", fullpath_for_acro("acroread"));
    std::string page = fullpath_for_man(file);
    show_page(view, kind_key, "BROWSER_FOR_PDF_MENU_MSG", reader, page, {reader, page});
}
}  // namespace

namespace {
// The file dialog on the browser (or reader) kept under `section`; the one
// chosen is kept there, its length first. Cancel changes nothing.
void choose_browser(MainView *view, const char *section, const std::string &default_path)
{
    std::string current = browser(section, default_path);
    set_motif_resource(108);   // "FileSelection"
    char *chosen = VFileSelect::dialog(current.c_str(), "*", table_string(0, "SELECT_BROWSER_TITLE").c_str(), view,
                                       -1, -1);
    if (!chosen)
        return;
    WriteQRKPrivateProfileString(section, "browser_length", std::to_string(strlen(chosen)).c_str(), inifile);
    WriteQRKPrivateProfileString(section, "browser", chosen, inifile);
    FlushProfile(inifile);
    delete[] chosen;
}
}  // namespace

long MainView::html_browser(VObject &)
{
    choose_browser(this, "Help", fullpath_for_exe("Mosaic"));
    return 0;
}

long MainView::pdf_browser(VObject &)
{
    choose_browser(this, "Manual", fullpath_for_acro("acroread"));
    return 0;
}

long MainView::helpindex(VObject &)
{
    std::string reader = browser("Help", fullpath_for_exe("Mosaic"));
    std::string page = fullpath_for_help("en/default.htm");
    show_page(this, "HELP_TYPE_FILE_MSG", "BROWSER_FOR_HTML_MENU_MSG", reader, page, launch::html_words(reader, page, page));
    return 0;
}

void MainView::browser_for_html(int kind, const GString *, const char *directory, const char *page,
                                const char *home)
{
    std::string reader = browser("Help", fullpath_for_exe("Mosaic"));
    std::string dir = std::string(directory ? directory : (kind ? "help/tutorial" : "help/en")) + "/";
    std::string at = fullpath_for_res((dir + (page ? page : "default.htm")).c_str());
    std::string start = fullpath_for_res((dir + (home ? home : "default.htm")).c_str());
    show_page(this, "HELP_TYPE_FILE_MSG", "BROWSER_FOR_HTML_MENU_MSG", reader, at, launch::html_words(reader, start, at));
}

// Help on help: the page that tells how the help pages are found, read
// and moved through, in the same browser as the index.
long MainView::helpuse(VObject &)
{
    std::string reader = browser("Help", fullpath_for_exe("Mosaic"));
    std::string home = fullpath_for_help("en/default.htm");
    std::string page = fullpath_for_help("en/usehelp.htm");
    show_page(this, "HELP_TYPE_FILE_MSG", "BROWSER_FOR_HTML_MENU_MSG", reader, page, launch::html_words(reader, home, page));
    return 0;
}

// The About box: the product's name and version (with the system it runs
// on) in the tables' words, the logo above, modal until OK.
long MainView::aboutvizo(VObject &)
{
    char *version = vizo_version();
    std::string text = version ? version : "";
    delete[] version;
    struct utsname system {};
    if (uname(&system) == 0)
        text += std::string("\n(") + system.sysname + " " + system.release + ")";
    std::string product = std::string(vizo_title) + " (TM)";
    auto formatted = [](int table, const char *key, const char *a, const char *b) {
        const GString *format = GStringTables::GetGString(table, key);
        if (!format)
            return std::string(key);
        GString out;
        out.gsprintf(format, a, b);
        return table_string_of(&out);
    };
    VString body(formatted(2, "ABOUT_MSG", product.c_str(), text.c_str()).c_str());
    std::string title = formatted(0, "ABOUT_TITLE", vizo_title, "");
    set_motif_resource(113);
    VBitMap *logo = nullptr;
    VRscArchiver archive(fullpath_for_res("intro.vrf"));
    if (archive.open(2)) {
        logo = static_cast<VBitMap *>(archive.getObject(VString("KstrnLogo"), nullptr, &VBitMapCls, nullptr));
        archive.close();
    }
    int sw = 0, sh = 0;
    notifier.getScreenSize(&sw, &sh);
    int x = std::max(0, (sw - 350) / 2), y = std::max(0, (sh - 250) / 2);
    delete new QRKAbout(this, x, y, 350, 250, title.c_str(), &body, logo);
    delete logo;
    set_motif_resource(0);
    if (ApplicationDatabase *db = ApplicationDatabase::ApplBase())
        db->MonitorDump();
    return 0;
}

long MainView::manual(VObject &)
{
    show_pdf(this, "MANUAL_TYPE_FILE_MSG", "manual.pdf");
    return 0;
}

long MainView::getting_started(VObject &)
{
    show_pdf(this, "GSTART_TYPE_FILE_MSG", "gstart.pdf");
    return 0;
}
