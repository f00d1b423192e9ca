// The main window: construction, menus, console, ribbon and status-bar
// records, window geometry, and the operations that later releases bring.
#include "navmain/mainview.h"
#include "navmain/ruduvoz.h"
#include "navmain/splash.h"

#include <appdb/appdb.h>
#include <appstate/appinfo.h>
#include <appstate/dbcallbacks.h>
#include <link/vizo.h>
#include <navbase/errhand.h>
#include <navcalltree/clusterinfo.h>
#include <navclasses/classview.h>
#include <navcalltree/clusterview.h>
#include <navrunviews/objview.h>
#include <navrunviews/replay.h>
#include <navrunviews/treeview.h>
#include <navlists/objectinfo.h>

#include <navlists/classinfo.h>

#include <navsource/moduleinfo.h>

#include <navmessages/stackview.h>
#include <navsource/sourceview.h>

#include <navcalltree/calltreeview.h>
#include <navmessages/msgview.h>
#include <navdisplay/displaymgr.h>
#include <navdisplay/vizodisplay.h>
#include <navfilters/filterview.h>
#include <navbase/fault.h>
#include <navbase/gstring.h>
#include <navbase/gtables.h>
#include <navbase/language.h>
#include <navbase/profile.h>
#include <navkit/navkit.h>
#include <navviews/menus.h>
#include <navviewbase/viewprefs.h>
#include <navwidgets/cbars.h>
#include <navwidgets/eggtimer.h>
#include <navwidgets/icons.h>
#include <views/vdialog.h>
#include <views/vnotifier.h>

#include <Xm/Xm.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

V_DEFINE_CLASS(MainView, VAppView)

MainView *mainview = nullptr;

namespace {

// A finished load in the navigator's edition ends the wait and enables the
// project's commands. The visualiser's own handling of a load (the
// application's engine options, the assistant made anew) is not this
// edition's: here the assistant comes from Options/Assistant....
// Alt+F4 asks to leave as the window menu's Close does. Under mwm the
// window manager takes the key first (its window menu's Close, f.kill,
// which sends WM_DELETE_WINDOW); where the key reaches the program instead
// (no window manager, one that binds Alt+F4 to nothing, a key sent to the
// window itself), the main window did nothing with it. Grabbed on the
// shell, so that it comes here whichever of the window's widgets has the
// keyboard, with Caps Lock and Num Lock on or off.
void MainViewAltF4(Widget, XtPointer data, XEvent *event, Boolean *)
{
    if (event->type != KeyPress || !(event->xkey.state & Mod1Mask) ||
        XLookupKeysym(&event->xkey, 0) != XK_F4)
        return;
    static_cast<MainView *>(data)->close();
}

void grab_alt_f4(MainView *view)
{
    Widget shell = view->outer();
    KeyCode f4 = shell ? XKeysymToKeycode(XtDisplay(shell), XK_F4) : 0;
    if (!f4)
        return;
    for (Modifiers locks : {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)})
        XtGrabKey(shell, f4, Mod1Mask | locks, False, GrabModeAsync, GrabModeAsync);
    XtAddEventHandler(shell, KeyPressMask, False, MainViewAltF4, view);
}

int MainViewLoaded(void *data, va_list)
{
    static_cast<MainView *>(data)->opened_project(1);
    return 0;
}

int MainViewErrorMsg(void *data, va_list args)
{
    static_cast<MainView *>(data)->errormsg(va_arg(args, GString *));
    return 0;
}

int MainViewInfoMsg(void *data, va_list args)
{
    static_cast<MainView *>(data)->info_msg(va_arg(args, GString *));
    return 0;
}

int MainViewReplayCompleted(void *data, va_list)
{
    static_cast<MainView *>(data)->completed_replay();
    return 0;
}

void setdelay_callback(int delay)
{
    if (ApplicationDatabase *db = ApplicationDatabase::ApplBase())
        db->setdelay(unsigned(delay));
}

void ribbon_callback(int hidden)
{
    if (mainview)
        mainview->check_ribbon_menu(!hidden);
}

void statusbar_callback(int hidden)
{
    if (mainview)
        mainview->check_statusbar_menu(!hidden);
}

}  // namespace

const VizoMenuMethods &MainView::menuMethods()
{
    static const VizoMenuMethods table = {
        {menuMethod(MainView, new_project), menuMethod(MainView, open_project), menuMethod(MainView, close_project),
         menuMethod(MainView, edit_project), menuMethod(MainView, make), menuMethod(MainView, edit),
         menuMethod(MainView, prefs), menuMethod(MainView, exit), menuMethod(MainView, select_executable),
         menuMethod(MainView, set_threads)},
        {menuMethod(MainView, class_list), menuMethod(MainView, class_browser), menuMethod(MainView, function_list),
         menuMethod(MainView, function_calltree), menuMethod(MainView, module_list), menuMethod(MainView, file_list),
         menuMethod(MainView, cluster_view), menuMethod(MainView, cluster_list), menuMethod(MainView, stack_view),
         menuMethod(MainView, full_stack_view), menuMethod(MainView, message_view),
         menuMethod(MainView, program_filters), menuMethod(MainView, filter_report),
         menuMethod(MainView, creation_tree_view), menuMethod(MainView, reference_tree_view),
         menuMethod(MainView, ordered_view)},
        {menuMethod(MainView, helpindex), menuMethod(MainView, helpuse), menuMethod(MainView, getting_started),
         menuMethod(MainView, manual), menuMethod(MainView, html_browser), menuMethod(MainView, pdf_browser),
         menuMethod(MainView, aboutvizo)},
        {menuMethod(MainView, set_preferences), menuMethod(MainView, set_signals), menuMethod(MainView, vizo_assistant),
         menuMethod(MainView, filter_wizard)},
    };
    return table;
}

namespace {


enum { FileMenu = 0, DisplayMenu = 1, HelpMenu = 2, OptionsMenu = 3 };

// What the display manager asks of the main window.
class MainDisplayHost : public DisplayHost {
public:
    explicit MainDisplayHost(MainView *view) : view_(view) {}
    VWindow *main_window() override { return view_; }
    // The six project views close and open through the main window's
    // toggles, so that their entries and buttons follow.
    void view_switch_off(DisplayMgr &mgr, DisplayViewKind kind) override
    {
        if (view_->view_open(kind))
            view_->toggle_view(kind);
        else
            DisplayHost::view_switch_off(mgr, kind);
    }
    void bring_up(DisplayMgr &mgr, DisplayViewKind kind) override
    {
        if (MainView::project_view(kind))
            view_->bring_up_view(kind);
        else
            DisplayHost::bring_up(mgr, kind);
    }
    DisplayView *bring_up_function_calltree(DisplayMgr &mgr, void *function) override
    {
        if (view_->view_open(kViewCallTree))
            return nullptr;
        view_->toggle_view(kViewCallTree, function);
        int n = mgr.count(kViewCallTree);
        return n ? mgr.view(kViewCallTree, n - 1) : nullptr;
    }
    void view_unavailable(DisplayViewKind kind) override { view_->not_yet(display_view_kind(kind).name); }
    // The run buttons speak of the replay while one lasts.
    void change_button_prompts(int replay) override
    {
        LToolBar *bar = view_->control_bars ? view_->control_bars->toolbar : nullptr;
        for (const char *name : {"RunBtn", "PauseBtn", "MStepBtn", "StopBtn"})
            if (LToolBarButton *b = bar ? bar->button(name) : nullptr)
                replay ? b->set_altern_prompt() : b->set_orig_prompt();
    }
    void edit_source_file(const char *file, int line) override { view_->edit_source_file(file, line); }
    bool reset_prefs_to_defaults() override
    {
        view_->reset_prefs_to_defaults();
        return true;
    }
    int is_filtering() override
    {
        ApplicationDatabase *db = ApplicationDatabase::ApplBase();
        return db ? db->AreFiltersOn() : 0;
    }

private:
    MainView *view_;
};

}  // namespace

void main_view_options_start(MainView *view);
void main_view_options_end(MainView *view);

MainView::MainView() : VAppView(true) {}

// The shell is made with the place kept: it is realized before the view's
// body moves it (its bars' windows are made early), so a place given only
// by the move reached the window manager's hints as 0,0, and mwm put the
// window one title bar lower than the start before.
MainView::MainView(TopLevel *top) : VAppView(saved_frame(), StyleCaption | StyleSizable | StyleCloseBox)
{
    if (ApplBase) {
        ApplBase->callbacks().Register(kTrigLoaded, MainViewLoaded, this);
        ApplBase->callbacks().Register(kTrigError, MainViewErrorMsg, this);
        ApplBase->callbacks().Register(kTrigInformation, MainViewInfoMsg, this);
        ApplBase->callbacks().Register(kTrigReplayCompleted, MainViewReplayCompleted, this);
    }
    if (ApplicationDatabase *db = ApplicationDatabase::ApplBase())
        db->vizo()->set_engine_lost_handler(engine_lost_cb, this);
    target_server_mode = target_server ? 1 : 0;
    const char *base = getenv("ZORVAN_BASE");
    grab_alt_f4(this);

    VizoMenuCollection::targetServer = target_server_mode;
    menus = new VizoMenuCollection("mainvwj", this, menuMethods());
    menus->enable(FileMenu, 0, 2, 3, 2);
    menus->enableAll(DisplayMenu, 0);
    navkit_hooks().addDirectory = main_view_add_directory;
    if (!base)
        menus->enable(FileMenu, 0, 1, 4);

    reset_maximum_bitmap_size();
    display_host = new MainDisplayHost(this);
    // The display manager also takes the busy cursor to its views' windows.
    displaymgr = new DisplayMgr(display_host);
    // The view-preferences dialogs end their save with the main window's.
    ViewPreferences::mainSavePreferences() = [this] { save_preferences(0); };
    register_class_view();
    register_cluster_view();
    register_objview();

    register_class_info();

    register_function_list();
    register_file_list();
    register_module_list();

    register_source_view();
    register_stack_views();

    register_cluster_info();

    register_call_tree_view();
    register_message_views();
    register_filter_windows();
    register_tree_views();
    register_object_list();
    // The one replay manager, heard by the display manager's run states
    // and the message views' Replay menus.
    replay_manager = new ReplayMgr(displaymgr, this, displaymgr->window_id_mgr());
    displaymgr->set_replay_target(replay_manager);
    MsgView::replay_receiver() = replay_manager;

    control_bars = new ControlBars(this, 1, base);
    control_bars->setup_data();
    control_bars->create();
    control_bars->delay_hook = setdelay_callback;
    control_bars->ribbon_hook = ribbon_callback;
    control_bars->statusbar_hook = statusbar_callback;
    main_control = new MainControl(this, control_bars);
    appinfo = new AppInfo;
    top_level = top;
    main_view_options_start(this);

    int x, y, w, h;
    getsize(&x, &y, &w, &h);
    move(x, y, w, h);
    setTitle(vizo_title);
    show();
    if (view_icons)
        view_icons->setIconForView(this, 0);
    if (outer())
        XtVaSetValues(outer(), XmNminHeight, 160, XmNminWidth, 134, NULL);
}

void MainView::reset_maximum_bitmap_size() { VizoDisplay::setLargestPicture(0, 0); }

int MainView::large_fonts() const { return control_bars ? control_bars->large_fonts : 0; }

MainView::~MainView()
{
    if (ApplBase) {
        ApplBase->callbacks().Unregister(kTrigLoaded, MainViewLoaded, this);
        ApplBase->callbacks().Unregister(kTrigError, MainViewErrorMsg, this);
        ApplBase->callbacks().Unregister(kTrigInformation, MainViewInfoMsg, this);
        ApplBase->callbacks().Unregister(kTrigReplayCompleted, MainViewReplayCompleted, this);
    }
    if (ApplicationDatabase *db = ApplicationDatabase::ApplBase())
        db->vizo()->set_engine_lost_handler(nullptr, nullptr);
    end_WaitDialog();
    main_view_options_end(this);
    ViewPreferences::mainSavePreferences() = nullptr;
    delete display_host;
    if (mainview == this)
        mainview = nullptr;
}

void MainView::just_created()
{
    show();
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    if (control_bars && control_bars->toolbar && db)
        control_bars->toolbar->set_scrollbar_posn(long(db->delay()));
    if (main_control)
        main_control->initial_state();
}

void MainView::write_to_console_window(GString *text)
{
    char *t = text ? text->chstr() : nullptr;
    write_to_console_window(t ? t : "");
    delete[] t;
}


void MainView::write_to_console_window(const char *text)
{
    if (!control_bars || !control_bars->console || !control_bars->console->list)
        return;
    // One entry a line: the engine sends a load's progress texts that came
    // close together as one text, a line each.
    std::string all = text ? text : "";
    QRKListBox *list = control_bars->console->list;
    for (size_t at = 0; at <= all.size();) {
        size_t end = std::min(all.find('\n', at), all.size());
        // The console's list shows a path's letters in its font's way
        // (in Latin-1 letters where its font is a Latin-1 one).
        std::string line = all.substr(at, end - at);
        for (char &c : line)
            if (c == '\t')
                c = ' ';
        list->appendString(line.data(), 1);
        at = end + 1;
    }
    list->selectItem(list->count() - 1);
}

void MainView::completed_replay()
{
    EggTimerPeriod busy;
    if (displaymgr)
        displaymgr->replay_completed();
    write_to_console_window(table_string(2, "REPLAY_COMPLETED_MSG").c_str());
}

void MainView::clear_console_window()
{
    if (control_bars && control_bars->console && control_bars->console->list)
        control_bars->console->list->clearList();
}

void MainView::info_msg(GString *text)
{
    std::string t = table_string_of(text);
    if (t == table_string(2, "APPLICATION_FAILED_TO_LOAD_MSG")) {
        eggtimer.endWait();
    } else if (t.substr(0, t.find(' ')) == table_string(2, "APPLICATION_REFORMATTING_MSG")) {
        if (ApplicationDatabase *db = ApplicationDatabase::ApplBase(); db && (db->project_loaded() || db->executable_loaded()))
            db->mark_class_hierarchy_stale();
    }
    // The top file the engine reads: its " parsing <file>" line (a batch
    // holds several, an include's line is indented further).
    for (size_t at = 0; at < t.size();) {
        size_t end = std::min(t.find('\n', at), t.size());
        if (t.compare(at, 9, " parsing ") == 0 && end > at + 9) {
            top_file_read = t.substr(at + 9, end - at - 9);
            while (!top_file_read.empty() && (top_file_read.back() == ' ' || top_file_read.back() == '\r'))
                top_file_read.pop_back();
        }
        at = end + 1;
    }
    write_to_console_window(text);
}

void MainView::errormsg(GString *text)
{
    write_to_console_window(text);
    if (error_handler && text)
        error_handler->error_dialog(text);
}

void MainView::check_ribbon_menu(int shown)
{
    snprintf(profile_value, sizeof profile_value, "%d", shown);
    WriteQRKPrivateProfileString("Views", "ribbon", profile_value, inifile);
    FlushProfile(inifile);
}

void MainView::check_statusbar_menu(int shown)
{
    snprintf(profile_value, sizeof profile_value, "%d", shown);
    WriteQRKPrivateProfileString("Views", "statusbar", profile_value, inifile);
    FlushProfile(inifile);
}

VFrame MainView::saved_frame()
{
    int x, y, w, h;
    getsize(&x, &y, &w, &h);
    return VFrame(x, y, w, h);
}

void MainView::getsize(int *x, int *y, int *w, int *h)
{
    *y = GetQRKPrivateProfileInt("Main View Size", "y", 0, inifile);
    *x = GetQRKPrivateProfileInt("Main View Size", "x", kMainViewDefaultX, inifile);
    *w = GetQRKPrivateProfileInt("Main View Size", "w", vizo_for_japanese() ? 626 : 520, inifile);
    *h = GetQRKPrivateProfileInt("Main View Size", "h", 270, inifile);
    // The sizes kept include the frame (savesize): the window inside it
    // is that much smaller, or it would grow by a frame at every start.
    inner_size(VWindow::frameBorderWidth(), VWindow::resizeBorderWidth(), VWindow::titleBarWidth(), w, h);
    // The default place is one on a wide screen: on a narrower one (1024
    // pixels) the window ran off its right edge, scroll bar and tool bar's
    // end out of reach where no window manager brings it back.
    fitOnScreen(x, y, w, h);
}

void inner_size(int frame, int resize, int title, int *w, int *h)
{
    *w = std::max(134, *w - (frame + resize + 3));
    *h = std::max(160, *h - (frame + resize + title + 3));
}

void outer_geometry(unsigned short x, unsigned short y, unsigned short w, unsigned short h, int frame, int resize,
                    int title, int screen_w, int screen_h, int *ox, int *oy, int *ow, int *oh)
{
    // Positions are read as unsigned: a window left of the screen reads
    // as a large x and comes back as 0.
    *ox = int(x) - frame - resize + 3;
    *oy = int(y) - frame - resize - title + 3;
    *ow = int(w) + frame + resize + 3;
    *oh = int(h) + frame + resize + title + 3;
    if (*ox > screen_w)
        *ox = 0;
    if (*oy > screen_h)
        *oy = 0;
}

void getRealforUnix(Widget shell, int *x, int *y, int *w, int *h)
{
    Position px = 0, py = 0;
    Dimension pw = 0, ph = 0;
    XtVaGetValues(shell, XmNx, &px, XmNy, &py, XmNwidth, &pw, XmNheight, &ph, NULL);
    int sw = 0, sh = 0;
    notifier.getScreenSize(&sw, &sh);
    outer_geometry((unsigned short)px, (unsigned short)py, pw, ph, VWindow::frameBorderWidth(),
                   VWindow::resizeBorderWidth(), VWindow::titleBarWidth(), sw, sh, x, y, w, h);
}

long MainView::not_yet(const char *operation)
{
    report_fault("mainview", __LINE__, "%s: not available in this release of the navigator", operation);
    write_to_console_window((std::string(operation) + ": not available in this release").c_str());
    return 0;
}

