// The general preferences: how many trace messages the navigator keeps,
// the editor command and how the line reaches it, the make command, the
// terminals (and their parameters) the editor, make and the traced program
// run in, and the source path of the traced program. The static getters
// read them from the profiles (section "Preferences dialog"); the
// Preferences dialog edits them, with the engine's option ribbons.
//
// A string key has a twin "<key>_length" ("path_length" for "ls_path")
// written before it. The twin is a hint: the value is read whole and only
// cut to the twin when the twin is shorter; it never sizes a buffer.
#pragma once

#include <views/vdialog.h>

#include <string>

struct ApplicationConfig;
class ApplicationDatabase;
class MVRibbon;

class Preferences : public VDialog {
    V_DECLARE_CLASS(Preferences)
public:
    // The shade flags: which groups of controls the dialog shows.
    enum Shade : int { Ribbons = 1, Messages = 2, Editor = 4, Make = 8, AppTerminal = 16, SourcePath = 32 };
    static constexpr const char *kSection = "Preferences dialog";
    static constexpr int kMinimumMessages = 50;

    Preferences() = default;
    // Builds and shows the dialog; the caller runs its modal loop, reads
    // `cancelled` and deletes it.
    Preferences(VWindow *parent, int messageCount, const char *title, int shadeFlags);
    ~Preferences() override;
    int free() override
    {
        delete this;
        return 1;
    }
    // 1 when applied and closed, 0 when a value was refused.
    int okclick();
    int cancelclick();
    int enterHit() override;
    long ok_pressed(VObject &) { return okclick(); }
    long cancel_pressed(VObject &) { return cancelclick(); }
    long msgcheck_click(VObject &);
    long editorcheck_click(VObject &);
    long makecheck_click(VObject &);
    long browse_click(VObject &);
    bool close() override
    {
        cancelclick();
        return false;
    }

    // ---- the getters (each reads the profiles afresh) ----
    static int get_no_of_messages_to_keep();
    static const char *get_editor();
    static int get_editor_requires_term();
    static const char *get_editor_term();
    static const char *get_editor_term_params();
    static const char *get_make();
    static int get_make_requires_term();
    static const char *get_make_term();
    static const char *get_make_term_params();
    static const char *get_app_term();
    static const char *get_app_term_params();
    static void get_environment();
    static const char *defaultTerm();
    static void parse_editor(const char *setting);
    static ApplicationConfig *get_config(const char *profile);
    static ApplicationConfig *get_app_config(ApplicationConfig *base, const char *profile);
    static int PrefWidth();
    static int PrefHeight(int shadeFlags);

    // ---- process-wide state ----
    static std::string editor, pre_line_specifier, post_line_specifier, make;
    static int editor_requires_terminalD, make_requires_terminalD;
    static int no_of_messages_to_keepD, keep_all_messagesD;
    static short read_prefs;
    static std::string defaultTermD;
    static std::string editor_term, editor_term_params, make_term, make_term_params, app_term, app_term_params;
    static std::string envline;

    // ---- the dialog ----
    int shade_flags = 0;
    int message_count = 0;
    short cancelled = 1;
    int enter_flag = 0;
    // The engine record the dialog's ribbons edit (ribbons or application
    // terminal shown), and the refusal last shown (a messages-table key).
    ApplicationConfig *config = nullptr;
    const char *refused = nullptr;
    struct Shade_ {
        VShadeControl *frame = nullptr;
    };
    MVRibbon *ribbons[3] = {};
    VCheckBox *keep_all = nullptr;
    VTextBox *messages_label1 = nullptr, *messages_label2 = nullptr;
    VEditLine *messages = nullptr;
    VEditLine *editor_line = nullptr, *editor_term_line = nullptr, *editor_params_line = nullptr;
    VCheckBox *editor_terminal = nullptr;
    VTextBox *editor_term_label = nullptr, *editor_params_label = nullptr;
    VEditLine *make_line = nullptr, *make_term_line = nullptr, *make_params_line = nullptr;
    VCheckBox *make_terminal = nullptr;
    VTextBox *make_term_label = nullptr, *make_params_label = nullptr;
    VEditLine *app_term_line = nullptr, *app_params_line = nullptr;
    VEditLine *path_line = nullptr;
    VButton *browse_button = nullptr, *ok_button = nullptr, *cancel_button = nullptr;
    VShadeControl *shades[6] = {};

    // The dialog's position under "x" and "y" (100, 100 by default).
    static void getsize(int *x, int *y);

private:
    void create_controls();
    void getsettings();
    void savesettings();
    void saveConfigSettings(const char *profile);
    // The terminal and parameter fields of a shade follow its box.
    void terminal_fields(VCheckBox *box, VTextBox *l1, VEditLine *e1, VTextBox *l2, VEditLine *e2);
    void refuse(const char *key, const char *argument);
};

// The navigator's start of the editor, make and terminals reads these; the
// main window applies the dialog's OK with this: the editor's setting, the
// dialog's engine record, the source path and (when changed) the message
// limit go to the engine. Answers 1 when the message limit changed.
int send_preferences(Preferences *dialog, ApplicationDatabase *db, int limit_before);
