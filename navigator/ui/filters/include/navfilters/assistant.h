// The assistant: a small window beside the main window that introduces a
// new user to it. It offers six topics (tours); a tour walks the user
// through the real buttons, check boxes and menus one step at a time,
// marking each (a red frame, a highlighted menu), showing a picture of it
// and two texts, and waits while the user works until the step's goal is
// reached or one of the assistant's buttons interrupts. At most one
// assistant exists, reached through `assistant_control`.
#pragma once

#include <navviews/assistantlink.h>
#include <navwidgets/iodialog.h>

class ControlBars;
class DisplayMgr;
class FilterWizardRules;
class GString;
class VBitMap;
class VBrush;
class VPopupMenu;
class VPushButton;
class VizoMenuCollection;

// What the assistant needs of the main window.
class AssistantHost {
public:
    virtual ~AssistantHost() = default;
    virtual VAppView *main_window() = 0;
    // The program's title, for the texts and window titles.
    virtual const char *program_title() = 0;
    // The main window's bars (tool bar, ribbons) and menus (null: none).
    virtual ControlBars *control_bars() = 0;
    virtual VizoMenuCollection *menus() = 0;
    virtual int application_loaded() = 0;
    virtual int application_running() = 0;
    // The run controls (Run, Step, Unload and their menu entries).
    virtual void enablerun(int on) = 0;
    // The engine's run options back to their defaults, sent and saved.
    virtual void reset_prefs_to_defaults() = 0;
    // The wizard's rules reset in the profile and sent again.
    virtual void reset_filter_wizard() = 0;
    virtual int is_filtering() = 0;
    // Started with a target server (-tgt).
    virtual int target_server() = 0;
    // A page of the help tree (kind 0) in the HTML browser.
    virtual void browser_for_html(int kind, const GString *type, const char *directory, const char *page,
                                  const char *home) = 0;
    // The main control's toggles (1 while the window is shown) and the
    // commands that flip them.
    virtual int class_list_shown() = 0;
    virtual void class_list() = 0;
    virtual int filter_report_shown() = 0;
    virtual void filter_report() = 0;
    virtual int reference_view_shown() = 0;
    virtual int creation_view_shown() = 0;
    virtual int object_view_shown() = 0;
};

class AssistantControl : public IODialog, public AssistantLink {
    V_DECLARE_CLASS(AssistantControl)
public:
    enum Screen { IntroScreen = 0, ControlScreen = 1, ActionScreen = 2 };
    enum Interrupt { NoInterrupt = 0, Restart = 1, Done = 2, Continue = 3, Unloaded = 4, Dismissed = 5 };
    static constexpr int kWidth = 520, kHeight = 380;

    AssistantControl() = default;
    // A new assistant below the main window, or null when no application
    // is loaded, it runs, or the profile's "Assistant" "on" is neither 1
    // nor 2.
    static AssistantControl *CreateAssistantControl(AssistantHost *host, DisplayMgr *dm);
    AssistantControl(AssistantHost *host, DisplayMgr *dm, int x, int y, int intro);
    ~AssistantControl() override;
    // Deletes the assistant; while one of its call-backs runs (a tour
    // waiting inside it), hides it, ends the tour, and lets it go when
    // that call-back returns.
    static void discard(AssistantControl *assistant);
    int paint() override { return 0; }
    // The window manager offers no Close: the assistant's own buttons end it.
    bool close() override { return false; }

    // The main window's calls.
    void run_pressed();
    void stop_pressed() {}
    void terminated_run();
    void unload_pressed();
    void show_how_to_stop() {}
    void show_how_to_continue() {}
    // The preferences dialog's calls.
    void check_intro_checkbox(int on);
    void check_assistant_checkbox(int on);

    // Another window's x and width moved clear of the assistant.
    void get_view_size(int *x, int *width) const override;

    // Screens, title, text and reset.
    void show_intro_screen();
    void show_control_screen();
    void show_action_screen();
    void hide_intro_screen();
    void hide_control_screen();
    void hide_action_screen();
    void set_title();
    void display_control_text();
    void reset_to_defaults();

    // The buttons and boxes.
    long radio1_callback(VObject &) { return choose_topic(1); }
    long radio2_callback(VObject &) { return choose_topic(2); }
    long radio3_callback(VObject &) { return choose_topic(3); }
    long radio4_callback(VObject &) { return choose_topic(4); }
    long radio5_callback(VObject &) { return choose_topic(5); }
    long radio6_callback(VObject &) { return choose_topic(6); }
    long continue_callback(VObject &);
    long restart_callback(VObject &);
    long done_callback(VObject &);
    long help_callback(VObject &);
    long intro_clicked(VObject &);
    long assistant_clicked(VObject &);

    // ---- tours ----
    // Notifications from other windows while a tour waits.
    void set_exclude_all_pressed(int on) override { exclude_all_pressed = on; }
    void set_include_selected_pressed(int on) override { include_selected_pressed = on; }
    void set_method_info_opened(int on) override { method_info_opened = on; }
    void set_entry_break_set(int on) override { entry_break_set = on; }
    void set_activity_set_saved(int on) { activity_set_saved = on; }
    void set_activity_set_loaded(int on) { activity_set_loaded = on; }
    void set_filter_wizard_rules(FilterWizardRules *rules) { filter_wizard_rules = rules; }
    // The rules dialog's questions and calls.
    int filter_assistant_selected() const { return topic == 6; }
    void window_dismissed()
    {
        if (interrupt == NoInterrupt)
            interrupt = Dismissed;
    }
    void use_filter_assistant_callback();

    // The step engine.
    VWindow *get_view(int view);
    VPopupMenu *get_menu(int menu);
    VWindow *get_item(int item);
    void show_action(int code, int view, int menu, const char *message, const char *action);
    void show_action(int code, int kind, int view, int item, const char *message, const char *action);
    void clear_action(int view, int menu);
    void clear_action(int item);
    void checkbox_checked(int code, int item, int view, const char *message, const char *action);
    void checkbox_not_checked(int code, int item, int view, const char *message, const char *action);
    void identify_item(int item, int focus);
    void unidentify_item(int item);
    void identify_item(int view, int menu, int focus);
    void unidentify_item(int view, int menu);
    void identify_current_item();
    // One round: the display synchronised, every pending event and due
    // timer dispatched, the current mark drawn again.
    void wait();
    void display_message(const char *message, const char *action);
    int item_checked(int item);
    void completed_or_aborted();
    // The six tours and their parts.
    void run_tour();
    void view_all_activity();
    void view_object_structure();
    void view_selected_classes();
    void source_level_debugging();
    void use_activity_set();
    void use_filter_assistant();
    void unload_activity_set();
    void show_options_bar();
    void exclude_all_classes();

    // The help page of an index for the start mode (entry 0 outside).
    static const char *help_page(int index, int with_target_server);
    // The assistant's windows in tests and logs.
    VShadeControl *picture_area = nullptr;
    VShadeControl *upper_panel = nullptr;
    VShadeControl *lower_panel = nullptr;
    VBitMap *intro_bitmap = nullptr, *menu_cutout = nullptr, *popup_cutout = nullptr, *button_cutout = nullptr,
            *checkbox_cutout = nullptr;
    VPushButton *help_button = nullptr, *restart_button = nullptr, *continue_button = nullptr,
                *done_button = nullptr;
    VCheckBox *no_intro_box = nullptr, *no_assistant_box = nullptr, *remove_views_box = nullptr;
    VTextBox *control_text = nullptr, *message_text = nullptr, *action_text = nullptr;
    VTextBox *topic_texts[7] = {};
    VRadioButton *topic_radios[7] = {};
    VTextBox *menu_label = nullptr;
    // The picture of the current step, and where it shows.
    VBitMap *action_picture = nullptr;
    VControl *picture = nullptr;

    AssistantHost *host = nullptr;
    DisplayMgr *display_mgr = nullptr;
    VBrush *background = nullptr;
    int current_view = 0, current_menu = 0, current_item = 0;
    int screen = IntroScreen;
    int help_topic = 7;
    int topic = 0;
    int interrupt = NoInterrupt;
    int final_step_shown = 0;
    int idle = 1;
    int exclude_all_pressed = 0, include_selected_pressed = 0, method_info_opened = 0, entry_break_set = 0,
        activity_set_saved = 0, activity_set_loaded = 0;
    int filter_callback_done = 0;
    FilterWizardRules *filter_wizard_rules = nullptr;
    // The frame last drawn round the marked control, in its window
    // (thickness 0: none), for tests.
    int frame_thickness = 0;

private:
    // A call-back of the window on the stack (a tour may wait inside it).
    struct Hold {
        explicit Hold(AssistantControl *a) : a_(a) { ++a_->holds_; }
        ~Hold();
        AssistantControl *a_;
    };
    int holds_ = 0;
    bool away_ = false;
    bool held_away() const { return away_; }
    void create_dialog(int intro);
    void read_bitmaps();
    long choose_topic(int n);
    void end_busy();
    void begin_busy();
    int busy_ = 0;
    // The picture area's place: the control screen's or the action screen's.
    void place_picture_area(int width);
    void show_picture(VBitMap *bitmap, int x, int y);
    void clear_picture();
    // A step's wait: rounds while `goal` fails and nothing interrupts.
    template <class Goal> void wait_until(Goal goal);
    void run_option_steps(int which);
    void reference_view_step();
    void last_step();
};

extern AssistantControl *assistant_control;

// The assistant's profile section and its keys.
inline constexpr const char *kAssistantSection = "Assistant";

// The assistant's preferences: whether it is shown at all and whether it
// opens on its introduction screen.
class AssistantPreferences : public IODialog {
    V_DECLARE_CLASS(AssistantPreferences)
public:
    AssistantPreferences() = default;
    AssistantPreferences(AssistantHost *host, DisplayMgr *dm, int x, int y);
    ~AssistantPreferences() override;
    long ok_callback(VObject &);
    long cancel_callback(VObject &);
    long intro_clicked(VObject &) { return 1; }
    long assistant_clicked(VObject &) { return 1; }

    AssistantHost *host = nullptr;
    DisplayMgr *display_mgr = nullptr;
    VBrush *background = nullptr;
    VShadeControl *upper_panel = nullptr, *lower_panel = nullptr;
    VCheckBox *no_intro_box = nullptr, *no_assistant_box = nullptr;
    VButton *ok_button = nullptr, *cancel_button = nullptr;
};

// The main window's command: the preferences dialog at (100, 100), run
// modally and destroyed.
void vizo_assistant(AssistantHost *host, DisplayMgr *dm);
