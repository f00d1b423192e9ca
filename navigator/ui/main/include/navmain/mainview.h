// The navigator's main window: menus, tool bar, status bar and console,
// the tool-bar states, the loading of an executable named on the command
// line, the saved window settings and the way out.
#pragma once

#include <navwidgets/tbars.h>
#include <views/vwindow.h>

#include <X11/Intrinsic.h>
#include <navviews/menus.h>

#include <string>
#include <vector>

class ControlBars;
class DisplayHost;
enum DisplayViewKind : int;
class GString;
class TopLevel;
class VizoMenuCollection;
class PleaseWait;
class VBitMap;
class MainView;
class WizRules;
class WizardQuestions;
class AssistantHost;


class MainControl : public VObject {
    V_DECLARE_CLASS(MainControl)
public:
    MainControl() = default;
    MainControl(MainView *view, ControlBars *bars);

    void set_state(MainState state);
    void initial_state() { set_state(MainInitial); }
    void open_state() { set_state(MainOpen); }
    void close_state() { set_state(MainClose); }
    // While a project or an executable is being opened.
    void loading();
    void opening() { loading(); }

    void class_button_set_state();
    void modulelist_button_set_state();
    void functionlist_button_set_state();
    void classlist_button_set_state();
    void filelist_button_set_state();
    void functiontree_button_set_state();
    // The Cluster View has no tool-bar button: only its flag follows.
    void clusterview_button_set_state();
    void prefs_button_set_state();
    void clusterlist_set_state();   // the cluster list has no button
    // The Filter Files window and the activity-set report have none either.
    void filterview_set_state();
    void filterreport_set_state();

    // One flag per view button, 1 while its view is open.
    enum {
        ClassView, ModuleList, FunctionList, ClassList, FileList, FunctionTree, Clusters, ClusterList,
        FilterFiles, FilterReport, Views
    };
    int down[Views] = {};

    // Button bindings (each calls one main-window operation).
    long newProject(VObject &);
    long openProject(VObject &);
    long closeProject(VObject &);
    long editProject(VObject &);
    long make(VObject &);
    long edit(VObject &);
    long prefs(VObject &);
    long classList(VObject &);
    long classBrowser(VObject &);
    long functionList(VObject &);
    long functionCalltree(VObject &);
    long moduleList(VObject &);
    long fileList(VObject &);
    long raiseClassList(VObject &);
    long raiseClassDisplay(VObject &);
    long raiseFunctionList(VObject &);
    long raiseFunctionCallTree(VObject &);
    long raiseModuleList(VObject &);
    long raiseFileList(VObject &);

private:
    void toggle(const char *button, int flag);
    MainView *main_view = nullptr;
    ControlBars *control_bars = nullptr;
};

class MainView : public VAppView {
    V_DECLARE_CLASS(MainView)
public:
    // The menu method table by menu number and item id, each entry named as
    // the items of the menu file name their handler.
    static const VizoMenuMethods &menuMethods();
    // An operation a later release of the navigator brings: one fault line
    // and one console line.
    long not_yet(const char *operation);
    MainView();
    explicit MainView(TopLevel *top);
    ~MainView() override;
    MainView(const MainView &) = delete;
    MainView &operator=(const MainView &) = delete;

    void just_created();

    // Console.
    void write_to_console_window(GString *text);
    void write_to_console_window(const char *text);
    void clear_console_window();
    void info_msg(GString *text);
    void errormsg(GString *text);
    // The engine went away by itself (`how` it ended): the wait ends, the
    // user is told what it was doing (the file it was reading), the console
    // and the fault log say so, and the project is closed. When it died
    // reading a file of a project being opened, the project is opened
    // again on a new engine without that file (a few times at most in one
    // opening), and told so once it is open.
    void engine_lost(const char *how);
    static void engine_lost_cb(void *view, const char *how) { static_cast<MainView *>(view)->engine_lost(how); }

    // Ribbon and status-bar states, recorded in the user profile.
    void check_ribbon_menu(int shown);
    void check_statusbar_menu(int shown);

    // Where the window opens and its size, from the user profile.
    static void getsize(int *x, int *y, int *w, int *h);
    static VFrame saved_frame();

    // Exit and quit.
    long exit(VObject &);
    int exit_now();
    bool close() override;
    bool quit() override;
    [[noreturn]] void final_exit_code();
    void force_unload();
    long pause(VObject &);

    // Settings.
    void savesettings();
    void savesize();
    void saveviews();
    void getviews();
    void save_preferences(int force);
    // The clusters into the application's settings file (on exit while an
    // executable is loaded).
    void saveClusters();
    // The function list's name pattern (new[], the caller frees it), or
    // null when the user cancels; it returns with one level of the busy
    // cursor begun, except after Cancel in the too-many question.
    char *get_functionlist_regularexp(int ask);
    // The largest picture the canvases have met, back to none: the views
    // size their nodes from the pictures they load after this.
    void reset_maximum_bitmap_size();
    // Whether the control bars use large fonts (0 without control bars).
    int large_fonts() const;

    // Loading an executable.
    void load_executable(const char *exe, const char *args, const char *core);
    void fast_load(const char *exe, const char *args, const char *core);
    // The executable selection: `exe`, or when null the one the user picks
    // in the file dialog. Ended with the dialog's "DLLs" button, the load
    // lists window comes first and hands the executable back here when the
    // user leaves it. With a target server and no name, the download files.
    void select_loadexe(const char *exe);
    long select_executable(VObject &);
    // Records the application (an executable: `executable` true, with its
    // own settings file beside it) and titles the window; null clears it.
    void set_display_name(const char *name, bool executable = false);
    void opened_project(int ok);

    // The File menu.
    long new_project(VObject &);
    long open_project(VObject &);
    long close_project(VObject &);
    long close_this_project(int report, int reopening);
    // Shows the Project Information window on a project file: mode 0 opens
    // it, 1 edits (and re-parses) the open project.
    void open_this_project(const char *name, int mode);
    // The Project Information window left (OK or Cancel).
    long project_opened(VObject &);
    // A project named on the command line ("-project file"): the engine
    // started on it at once, and its class list shown once it is read.
    void open_project_at_start(const char *name);
    // The engine started on a project file, behind the wait dialog, leaving
    // out the files this opening left out; false when it did not start
    // (the project is then closed).
    bool parse_project(const char *file);
    // The project being opened named, remembered, and the menus and tool
    // bar in their opening state.
    void begin_opening(const char *name);
    // The wait dialog's abort button while the engine parses.
    long abort_opening_project(VObject &);
    long edit_project(VObject &);
    long make(VObject &);
    long edit(VObject &);
    long prefs(VObject &);
    // The Display menu.
    long class_list(VObject &);
    long class_browser(VObject &);
    long function_list(VObject &);
    long function_calltree(VObject &);
    long module_list(VObject &);
    long file_list(VObject &);
    long cluster_view(VObject &);
    long cluster_list(VObject &);
    // The running program's per-thread views and the thread settings.
    long stack_view(VObject &);
    long full_stack_view(VObject &);
    long message_view(VObject &);
    long program_filters(VObject &);
    long filter_report(VObject &);
    // The creation and reference trees of the traced program's objects:
    // opened when closed, raised when open.
    long creation_tree_view(VObject &);
    long reference_tree_view(VObject &);
    // The objects view in creation order or by class, likewise.
    long ordered_view(VObject &);
    // The replay reached its end (trigger 31): the replay views halt and
    // the console says so.
    void completed_replay();
    long set_threads(VObject &);
    long raiseClassList(VObject &);
    long raiseClassDisplay(VObject &);
    long raiseFunctionList(VObject &);
    long raiseFunctionCallTree(VObject &);
    long raiseModuleList(VObject &);
    long raiseFileList(VObject &);
    // The six project views of the Display menu: whether a kind is one,
    // whether it is open (its button is down), and its toggle.
    static bool project_view(DisplayViewKind kind);
    bool view_open(DisplayViewKind kind) const;
    // The call tree's opening may name its function (an Sp<ApdFunction>
    // handle; none: the user chooses).
    void toggle_view(DisplayViewKind kind, void *function = nullptr);
    // Opens a view from another view, leaving an open one as it is.
    void bring_up_view(DisplayViewKind kind);
    // The please-wait dialog the views borrow: a new one replaces the open
    // one; without an abort method or label it has no abort button.
    void start_WaitDialog(const char *message, VObject *client, method on_abort, const char *abort_label);
    void tick_WaitDialog();
    void end_WaitDialog();
    PleaseWait *wait_dialog = nullptr;
    // The Options menu: the general preferences, the signal settings, the
    // assistant's preferences and the filter wizard's rules.
    long set_preferences(VObject &);
    long set_signals(VObject &);
    long vizo_assistant(VObject &);
    long filter_wizard(VObject &);
    // The run controls (Run, Step, Unload and their menu entries, where
    // the window has them).
    void enablerun(int on);
    // The engine's run options back to their defaults, sent and saved.
    void reset_prefs_to_defaults();
    // The ribbons' check boxes from the current engine record.
    void update_checkbox_preferences();
    // The wizard's rules and its "FW" settings to the engine.
    void update_filter_wizard();
    // A filter-wizard question answered (the question's own dialog).
    void yes_to_filter_wizard_message();
    void no_to_filter_wizard_message();
    // A page of the help tree (kind 0) or of the tutorial (kind 1) in the
    // HTML browser, from the resource directory's `directory`.
    void browser_for_html(int kind, const GString *type, const char *directory, const char *page, const char *home);
    // The Preferences dialog on the shades; after OK the editor's setting,
    // the engine record, the source path and the message limit are taken.
    void run_preferences(int shadeFlags, int messageCount);
    WizRules *wiz_rules = nullptr;
    WizardQuestions *wizard_questions = nullptr;
    AssistantHost *assistant_host = nullptr;
    // The Help menu.
    long helpindex(VObject &);
    long helpuse(VObject &);
    long getting_started(VObject &);
    long manual(VObject &);
    long html_browser(VObject &);
    long pdf_browser(VObject &);
    long aboutvizo(VObject &);
    // The editor on a file at a line (-1: none), or with no file when the
    // name is null; a missing file or editor is a warning, nothing starts.
    void edit_source_file(const char *file, int line);
    void editfile_by_name(const char *file) { edit_source_file(file, -1); }

    TopLevel *top_level = nullptr;
    ControlBars *control_bars = nullptr;
    // The editor setting as last read: program and options, and the texts
    // around the line number.
    std::string editor_command, editor_line_prefix, editor_line_suffix;
    char profile_value[64] = {};
    long exe_time = 0;
    char *exe_name = nullptr;
    // The executable whose load the engine is working on or has finished:
    // the opened line names it, as it names a project's file (exe_name
    // lives only while load_executable runs).
    std::string loaded_exe;
    char *display_name = nullptr;
    MainControl *main_control = nullptr;
    int core_loaded = 0;
    int attached = 0;
    int target_server_mode = 0;
    char *project_name = nullptr;
    VizoMenuCollection *menus = nullptr;
    bool class_list_when_opened = false;   // a project of the command line

private:
    DisplayHost *display_host = nullptr;
    // Plays recorded stretches of a run back into the object views.
    class ReplayMgr *replay_manager = nullptr;
    VBitMap *wait_picture = nullptr;
    // The opening of a project under way: the project file the engine
    // loads, the files left out because engines died reading them, and the
    // lines telling so once the project is open.
    std::string opening_file;
    std::vector<std::string> left_out, reopened_lines;
    // The top file the running engine said it reads last (with parse
    // messages on, an include's text may come after it).
    std::string top_file_read;
    void forget_left_out();
    // The project opened again on a new engine without `file`, which the
    // engine `engine` was reading when it ended (`how`); false when this
    // opening has left out enough or the new engine did not start.
    bool reopen_without(const std::string &file, const std::string &engine, const char *how);
    // New, Open, Edit, Preferences and Exit (file_on -1: untouched), the
    // Display menu, and Make when the program switches it.
    void set_project_menus(int file_on, int display_on, int make_on);
};

// Writes the engine configuration: the application part to `target`, the
// rest to the user profile `user`; both flushed.
struct ApplicationConfig;
void write_preferences(const ApplicationConfig &config, const char *target, const char *user);

// The file dialog's Add Directory button: to the open Project Information
// window while it adds a directory or an include path.
void main_view_add_directory(const char *path);

// The outer geometry of a shell, window manager's frame included.
void getRealforUnix(Widget shell, int *x, int *y, int *w, int *h);
// The same from the shell's own values (pure: for tests).
// The inverse of outer_geometry's sizes: the window inside a frame of
// that size, at least the main window's smallest.
void inner_size(int frame, int resize, int title, int *w, int *h);
void outer_geometry(unsigned short x, unsigned short y, unsigned short w, unsigned short h, int frame, int resize,
                    int title, int screen_w, int screen_h, int *ox, int *oy, int *ow, int *oh);

// 1 once the quit question has been answered.
extern int vizo_quit;
