// The general preferences: their keys and getters, and the dialog.
#include "prefs/preferences.h"

#include "prefs/engineconfig.h"
#include "prefs/launch.h"

#include <appdb/appdb.h>
#include <appstate/appinfo.h>
#include <appdb/dirsel.h>
#include <appstate/settings.h>
#include <navbase/errhand.h>
#include <navbase/fault.h>
#include <navbase/gstring.h>
#include <navbase/gtables.h>
#include <navbase/language.h>
#include <navbase/profile.h>
#include <navbase/signals.h>
#include <navkit/navkit.h>
#include <navwidgets/lribbon.h>
#include <views/vnotifier.h>
#include <views/vprint.h>

#include <Xm/Xm.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

// The static members below are shared by the getters and the dialog, so they hold the values last
// read from a profile or last accepted, whichever happened later. They are not a cache: apart from
// the default terminal, the getters read the profile again on each call.
V_DEFINE_CLASS(Preferences, VDialog)

std::string Preferences::editor, Preferences::pre_line_specifier, Preferences::post_line_specifier,
    Preferences::make;
// These start values equal the fallbacks the getters pass when a key is absent (0 for the editor,
// 1 for make), so code reading them before any getter has run sees the same answer. Change both
// places together.
int Preferences::editor_requires_terminalD = 0, Preferences::make_requires_terminalD = 1;
int Preferences::no_of_messages_to_keepD = 20000, Preferences::keep_all_messagesD = 0;
// Set to 1 by okclick as soon as OK is pressed, even when the entry is then refused.
short Preferences::read_prefs = 0;
std::string Preferences::defaultTermD;
// These strings own the characters whose pointers the terminal getters return. A pointer stays
// good until the string is assigned again, by the same getter or by okclick.
std::string Preferences::editor_term, Preferences::editor_term_params, Preferences::make_term,
    Preferences::make_term_params, Preferences::app_term, Preferences::app_term_params;
std::string Preferences::envline;

namespace {

constexpr const char *kSection = Preferences::kSection;
constexpr const char *kEditorParams = "-geometry 80x60+0-0";
constexpr const char *kTermParams = "-sb -geometry 80x24-0+0";

const char *user() { return AppInfo::user_profile(); }
const char *application() { return appinfo ? appinfo->get_appini() : nullptr; }
// The application's profile when there is one, else the user's.
const char *either() { return application() ? application() : user(); }

// A string key read whole, then cut to its twin when the twin is a
// shorter length. The twin is a hint only: one that is absent or no
// length at all cuts nothing (settings written by hand often lack it).
std::string read_string(const char *key, const char *twin, const char *def, const char *profile)
{
    // Without a profile the default comes back whole; the twin is not consulted.
    if (!profile)
        return def;
    // The twin gives the number of characters that count. "xterm -sb" with a twin of 5 gives
    // "xterm"; a twin of 20, -1, "5x" or nothing leaves all nine characters.
    std::string v = GetQRKPrivateProfileText(kSection, key, def, profile);
    std::string hint = GetQRKPrivateProfileText(kSection, twin, "", profile);
    char *end = nullptr;
    // strtol reports overflow only through errno and never clears it, so an old error would
    // otherwise make a good twin look bad.
    errno = 0;
    long n = hint.empty() ? -1 : strtol(hint.c_str(), &end, 10);
    if (!hint.empty() && !errno && end && !*end && n >= 0 && size_t(n) < v.size())
        v.resize(size_t(n));
    return v;
}

// Stores the length beside the text so that read_string gets back exactly what was written: "vi"
// goes out with a twin of 2. Nothing is flushed here; callers do that with FlushProfile after
// their last write.
void write_string(const char *key, const char *twin, const std::string &value, const char *profile)
{
    if (!profile)
        return;
    WriteQRKPrivateProfileString(kSection, twin, std::to_string(value.size()).c_str(), profile);
    WriteQRKPrivateProfileString(kSection, key, value.c_str(), profile);
}

void write_int(const char *key, int value, const char *profile)
{
    if (profile)
        WriteQRKPrivateProfileString(kSection, key, std::to_string(value).c_str(), profile);
}

int read_int(const char *key, int def, const char *profile)
{
    return profile ? GetQRKPrivateProfileInt(kSection, key, def, profile) : def;
}

// A terminal key of the user profile: its default is the default terminal.
std::string terminal(const char *key, const char *twin)
{
    return read_string(key, twin, Preferences::defaultTerm(), user());
}

// A value kept per application that an older navigator kept in the user
// profile: moved into the application's profile, but only when there is
// one, so that it is never lost. Answers the value.
std::string moved(const char *key, const char *twin)
{
    // The user profile is looked at first, so a value still there wins over one in the
    // application's profile and replaces it.
    std::string v = read_string(key, twin, "", user());
    const char *app = application();
    if (!v.empty()) {
        if (app) {
            // The new copy is written and flushed before the old one is blanked. An interruption
            // between the two steps leaves the value in both profiles instead of in neither.
            write_string(key, twin, v, app);
            FlushProfile(app);
            // With the user's copy empty, the next call falls through to the application's
            // profile, so the move happens once.
            WriteQRKPrivateProfileString(kSection, twin, "0", user());
            WriteQRKPrivateProfileString(kSection, key, "", user());
            FlushProfile(user());
        }
        return v;
    }
    // Reached when the user profile holds nothing: the application's own value, or an empty string
    // when there is no application profile either.
    return app ? read_string(key, twin, "", app) : std::string();
}

// A missing table entry shows up as its key, so a control still carries some text. The result
// points into the table's string or is the key itself; the caller must not free it.
const char *text(int table, const char *key)
{
    const GString *g = GStringTables::GetGString(table, key);
    return g && g->text() ? g->text() : key;
}

// A whole decimal number; *rest tells whether characters follow it.
long decimal(const char *s, bool *rest, bool *overflow)
{
    // ERANGE can be told from an earlier error only if errno starts at zero.
    errno = 0;
    char *end = nullptr;
    // Null or empty text gives 0 with neither flag set, so the caller has to reject it by range.
    // "12x" gives 12 with *rest true. A long may be wider than an int, hence the separate test
    // against the int limits.
    long v = strtol(s ? s : "", &end, 10);
    *overflow = errno == ERANGE || v > INT_MAX || v < INT_MIN;
    *rest = end && *end;
    return v;
}

// The ribbons of the dialog sit where it puts them.
class PrefsRibbon : public MVRibbon {
public:
    // Does nothing on purpose: the places set by create_controls and the constructor must stand.
    void attach() override {}
};

// The ribbons ask for their configuration through a function without arguments, so the dialog has
// to be found through this pointer. The constructor sets it and the destructor clears it.
Preferences *open_dialog = nullptr;
ApplicationConfig *dialog_config() { return open_dialog ? open_dialog->config : nullptr; }

}  // namespace

// ---------------------------------------------------------------- getters

const char *Preferences::defaultTerm()
{
    // dtterm comes with Solaris 2.5 and later; everywhere else xterm.
    if (defaultTermD.empty())
        defaultTermD = solaris_version_beyond("5.5") ? "dtterm" : "xterm";
    // The choice is made on the first call and kept. Since this function does not assign the
    // string again, the pointer stays good over later calls.
    return defaultTermD.c_str();
}

// Zero stands for "keep all" and is returned whatever number is stored. Otherwise the result is at
// least kMinimumMessages: a stored text that is no number reads as 0 through atoi and is raised to
// that minimum.
int Preferences::get_no_of_messages_to_keep()
{
    if (read_int("keep_all_messages", 0, user()))
        return 0;
    char b[32];
    if (user())
        GetQRKPrivateProfileString(kSection, "messages_to_keep", "20000", b, sizeof b, user());
    else
        strcpy(b, "20000");
    int n = atoi(b);
    return n < kMinimumMessages ? kMinimumMessages : n;
}

// Replaces the command and the two line specifiers together, so that they describe the same
// setting. Null counts as an empty setting.
void Preferences::parse_editor(const char *setting)
{
    launch::EditorSetting e = launch::parse_editor(setting ? setting : "");
    editor = e.command;
    pre_line_specifier = e.pre_line;
    post_line_specifier = e.post_line;
}

// Returns the command alone. The line specifiers that go with it are left in pre_line_specifier
// and post_line_specifier, which is why other methods call this and ignore the result.
const char *Preferences::get_editor()
{
    parse_editor(read_string("editor", "editor_length", "", user()).c_str());
    return editor.c_str();
}

// The assignment inside the return is meant: the static copy is refreshed along with the answer.
int Preferences::get_editor_requires_term()
{
    return editor_requires_terminalD = read_int("editor_requires_terminal", 0, user());
}

int Preferences::get_make_requires_term()
{
    return make_requires_terminalD = read_int("make_requires_terminal", 1, user());
}

// Like the getters after it, this reads the profile anew and reassigns its static string, so a
// pointer kept from an earlier call may no longer be good. Copy the text if it must last.
const char *Preferences::get_editor_term()
{
    editor_term = terminal("editor_term", "editor_term_length");
    return editor_term.c_str();
}

const char *Preferences::get_editor_term_params()
{
    editor_term_params = read_string("editor_term_params", "editor_term_params_length", kEditorParams, user());
    return editor_term_params.c_str();
}

const char *Preferences::get_make_term()
{
    make_term = terminal("make_term", "make_term_length");
    return make_term.c_str();
}

const char *Preferences::get_make_term_params()
{
    make_term_params = read_string("make_term_params", "make_term_params_length", kTermParams, user());
    return make_term_params.c_str();
}

const char *Preferences::get_app_term()
{
    app_term = terminal("app_term", "app_term_length");
    return app_term.c_str();
}

const char *Preferences::get_app_term_params()
{
    app_term_params = read_string("app_term_params", "app_term_params_length", kTermParams, user());
    return app_term_params.c_str();
}

// Not a plain read: through moved it may write and flush both profiles when the value still sits
// in the user's.
const char *Preferences::get_make()
{
    make = moved("make", "make_length");
    return make.c_str();
}

// Gives no result; the source path is left in envline. The twin of "ls_path" is "path_length",
// which does not follow the naming of the other keys.
void Preferences::get_environment() { envline = moved("ls_path", "path_length"); }

ApplicationConfig *Preferences::get_config(const char *profile)
{
    // Called for what it leaves in the statics, so that the editor settings are as fresh as the
    // configuration returned.
    get_editor();
    return EngineConfig::get_config(profile, user());
}

ApplicationConfig *Preferences::get_app_config(ApplicationConfig *base, const char *profile)
{
    get_editor();
    get_make();
    return EngineConfig::get_app_config(base, profile, user());
}

// Every horizontal measure in create_controls is derived from this width.
int Preferences::PrefWidth() { return vizo_for_japanese() ? 520 : 400; }

// Bit i of flags adds heights[i] to 75 pixels for the button row. Flags of 34 (bits 1 and 5) give
// 75 + 90 + 90 = 255. The table must agree with the amounts create_controls adds to top, or the
// buttons end up outside the dialog or far above its bottom edge.
int Preferences::PrefHeight(int flags)
{
    static const int heights[6] = {150, 90, 150, 150, 100, 90};
    int h = 75;
    for (int i = 0; i < 6; ++i)
        if (flags & (1 << i))
            h += heights[i];
    return h;
}

// Gives the saved corner of the dialog, 100,100 when none is stored. Width and height are not
// stored, since PrefWidth and PrefHeight work them out.
void Preferences::getsize(int *x, int *y)
{
    *x = read_int("x", 100, user());
    *y = read_int("y", 100, user());
}

// ---------------------------------------------------------------- the dialog

Preferences::Preferences(VWindow *parent, int messageCount, const char *title, int shadeFlags)
    : VDialog(VFrame(0, 0, PrefWidth(), PrefHeight(shadeFlags)), parent, "Preferences",
              StyleCaption | StyleCloseBox | StyleModalBorder | StyleHidden),
      shade_flags(shadeFlags), message_count(messageCount)
{
    int x = 100, y = 100;
    getsize(&x, &y);
    realize();
    setTitle(title ? title : "");
    move(x, y, PrefWidth(), PrefHeight(shadeFlags));
    // The dialog counts as cancelled until okclick says otherwise, so one closed without either
    // button changes nothing in send_preferences.
    cancelled = 1;
    enter_flag = 0;
    if (shade_flags & (Ribbons | AppTerminal)) {
        // Loaded here and deleted by the destructor. The hook below is set before create_controls
        // builds the ribbons, so that a ribbon asking for the configuration gets the one of this
        // dialog.
        config = EngineConfig::get_config(either(), user());
        open_dialog = this;
        ribbon_settings().dialogConfig = dialog_config;
    }
    create_controls();
    if (shade_flags & Ribbons) {
        show();
        for (int i = 0; i < 3; ++i)
            if (ribbons[i] && ribbons[i]->window()) {
                ribbons[i]->show();
                // Rows at 5, 55 and 105, the same tops that create_controls hands to the setup
                // calls.
                ribbons[i]->window()->move(5, 5 + 50 * i, PrefWidth() - 20, 50);
            }
    }
    // Must follow create_controls: getsettings decides by the fields that exist which settings to
    // load.
    getsettings();
    // Static, so the brush outlives each dialog that uses it as its background.
    static VBrush grey(VColor(192, 192, 192));
    setBackground(&grey, 1);
    show();
}

Preferences::~Preferences()
{
    // Only the dialog that holds the hook gives it up; if a later dialog has taken it over, its
    // ribbons keep their configuration.
    if (open_dialog == this) {
        open_dialog = nullptr;
        ribbon_settings().dialogConfig = nullptr;
    }
    // The ribbons go before config, which they work on. The loop variable is a reference so that
    // the array slot itself is cleared.
    for (MVRibbon *&r : ribbons) {
        delete r;
        r = nullptr;
    }
    delete config;
}

void Preferences::create_controls()
{
    // An entry field starts at 115 and is w - 120 wide. With a dialog of 400 pixels, w is 390 and
    // the field 270, so it ends at 385, ten pixels inside the shade's edge at 395.
    const int w = PrefWidth() - 10, field = w - 120;
    // The top of the section being built. The lambdas capture it by reference, so their y
    // arguments count from the current section, and each section must add its own height when it
    // is done.
    int top = 0;
    // Leaving two pixels above and two below puts a gap of four between neighbouring shades. The
    // index matches the section's place in the PrefHeight table; the ribbons take place 0 and have
    // no shade.
    auto shade = [&](int index, int height) {
        shades[index] = new VShadeControl(VFrame(5, top + 2, w, height - 4), this, 4);
    };
    auto label = [&](int x, int y, int width, const char *key) {
        return new VTextBox(VFrame(x, top + y, width, 22), this, key, StyleDefault, text(1, key));
    };
    auto line = [&](int x, int y, int width, const char *name) {
        return new VEditLine(VFrame(x, top + y, width, 28), this, name);
    };
    // The box toggles by itself; the click method only reads the new state and adjusts the fields
    // that depend on it.
    auto box = [&](int y, const char *key, const char *name, method m) {
        auto *b = new VCheckBox(VFrame(15, top + y, w - 20, 22), this, name, StyleAutoToggle, text(1, key));
        b->uponClick(this, m);
        return b;
    };
    if (shade_flags & Ribbons) {
        for (int i = 0; i < 3; ++i) {
            ribbons[i] = new PrefsRibbon;
            if (i == 0)
                ribbons[i]->setup_run_options(5, 5, PrefWidth() - 20);
            else if (i == 1)
                ribbons[i]->setup_view_options(5, 55, PrefWidth() - 20);
            else
                ribbons[i]->setup_stop_options(5, 105, PrefWidth() - 20);
            ribbons[i]->create(this);
        }
        top += 150;
    }
    if (shade_flags & Messages) {
        shade(1, 90);
        std::string keep = text(1, "PREFS_KEEP_ALL_MSGS_TXT");
        // A nonzero count puts the number of messages into the label. The text is copied into keep
        // because g ends with this block; without a format the plain label stays.
        if (message_count) {
            GString g;
            if (const GString *format = GStringTables::GetGString(1, "PREFS_KEEP_ALL_MSGS_D_TXT"))
                g.gsprintf(format, message_count);
            keep = g.text() ? g.text() : keep;
        }
        keep_all = box(10, "PREFS_KEEP_ALL_MSGS_TXT", "KeepAllMessages", methodOf(Preferences, msgcheck_click));
        keep_all->putText(keep.c_str());
        messages_label1 = label(15, 48, 160, "PREFS_MESSAGES_TO_BE_KEPT1_TXT");
        messages = line(180, 45, 90, "MessagesToKeep");
        messages_label2 = label(278, 48, w - 280, "PREFS_MESSAGES_TO_BE_KEPT2_TXT");
        top += 90;
    }
    // Builds the section shared by the editor and make. The controls are returned through pointers
    // to the members, and their names grow from one stem: "Editor" gives "EditorTerminal",
    // "EditorTerm" and "EditorTermParams".
    auto command_shade = [&](int index, const char *commandKey, const char *name, VEditLine **command,
                             VCheckBox **terminalBox, method click, VTextBox **termLabel, VEditLine **termLine,
                             VTextBox **paramsLabel, VEditLine **paramsLine) {
        shade(index, 150);
        label(15, 12, 100, commandKey);
        *command = line(115, 9, field, name);
        *terminalBox = box(44, "PREFS_REQUIRES_TERMINAL_TXT", (std::string(name) + "Terminal").c_str(), click);
        *termLabel = label(15, 78, 100, "PREFS_TERMINAL_TXT");
        *termLine = line(115, 75, field, (std::string(name) + "Term").c_str());
        *paramsLabel = label(15, 112, 100, "PREFS_PARAMETERS_TXT");
        *paramsLine = line(115, 109, field, (std::string(name) + "TermParams").c_str());
        top += 150;
    };
    if (shade_flags & Editor)
        command_shade(2, "PREFS_EDITOR_TXT", "Editor", &editor_line, &editor_terminal,
                      methodOf(Preferences, editorcheck_click), &editor_term_label, &editor_term_line,
                      &editor_params_label, &editor_params_line);
    if (shade_flags & Make)
        command_shade(3, "PREFS_MAKE_TXT", "Make", &make_line, &make_terminal, methodOf(Preferences, makecheck_click),
                      &make_term_label, &make_term_line, &make_params_label, &make_params_line);
    if (shade_flags & AppTerminal) {
        // No check box here: an application's terminal can always be edited. The labels at 8 and
        // 26 are two lines of text beside the one field at 12.
        shade(4, 100);
        label(15, 8, 100, "PREFS_APPLICATION_TXT");
        label(15, 26, 100, "PREFS_LC_TERMINAL_TXT");
        app_term_line = line(115, 12, field, "AppTerm");
        label(15, 52, 100, "PREFS_TERMINAL_TXT");
        label(15, 70, 100, "PREFS_PARAMETERS_TXT");
        app_params_line = line(115, 56, field, "AppTermParams");
        top += 100;
    }
    if (shade_flags & SourcePath) {
        shade(5, 90);
        label(15, 8, w - 20, "PREFS_SOURCE_PATH1_TXT");
        label(15, 28, w - 20, "PREFS_SOURCE_PATH2_TXT");
        // The field ends at w - 95 and the button starts at w - 85, which leaves ten pixels
        // between them.
        path_line = line(15, 52, w - 110, "SourcePath");
        browse_button = new VButton(VFrame(w - 85, top + 52, 80, 28), this, "Browse", StyleDefault,
                                    text(1, "PUSHBTTN_BROWSE_TXT"));
        browse_button->uponClick(this, methodOf(Preferences, browse_click));
        top += 90;
    }
    // Two buttons of 100 pixels, each ten pixels from the middle, so the pair stays centred at
    // either width.
    int mid = PrefWidth() / 2;
    ok_button = new VButton(VFrame(mid - 110, top + 22, 100, 30), this, "OK", StyleDefault, text(1, "PUSHBTTN_OK_TXT"));
    cancel_button = new VButton(VFrame(mid + 10, top + 22, 100, 30), this, "Cancel", StyleDefault,
                                text(1, "PUSHBTTN_CANCEL_TXT"));
    ok_button->uponClick(this, methodOf(Preferences, ok_pressed));
    cancel_button->uponClick(this, methodOf(Preferences, cancel_pressed));
    // Has to come before the resource settings below, which need the widgets to exist.
    realizeTree();
    // Escape anywhere in the dialog is Cancel, as in the print dialog: the
    // board hands the fields' and boxes' cancel key to this button.
    if (widget_ && cancel_button->widget())
        XtVaSetValues(widget_, XmNcancelButton, cancel_button->widget(), NULL);
    for (VCheckBox *b : {keep_all, editor_terminal, make_terminal})
        if (b && b->widget())
            XtVaSetValues(b->widget(), XmNalignment, XmALIGNMENT_BEGINNING, NULL);
}

// Unchecked, the labels are greyed and the fields become read-only instead of being emptied, so
// their text can still be read and savesettings still stores it. A missing box counts as
// unchecked.
void Preferences::terminal_fields(VCheckBox *box, VTextBox *l1, VEditLine *e1, VTextBox *l2, VEditLine *e2)
{
    bool on = box && box->isChecked();
    for (VTextBox *l : {l1, l2})
        if (l)
            l->enable(on);
    for (VEditLine *e : {e1, e2})
        if (e)
            e->setReadOnly(!on);
}

void Preferences::getsettings()
{
    // Used for the make command and the source path, which belong to the application; the other
    // fields are filled from the user profile.
    const char *p = either();
    if (messages) {
        char b[32];
        GetQRKPrivateProfileString(kSection, "messages_to_keep", "20000", b, sizeof b, user());
        messages->putText(atoi(b) < kMinimumMessages ? "50" : b);
        messages->setChanged(false);
        keep_all->check(read_int("keep_all_messages", 0, user()) != 0);
        VObject none;
        // Called by hand because checking the box from code must also set the state of the number
        // field and its labels. The empty object only fills the parameter.
        msgcheck_click(none);
    }
    if (editor_line) {
        // The field shows the whole setting, line specifiers included, which get_editor would
        // leave out.
        std::string e = read_string("editor", "editor_length", "", user());
        editor_line->putText(e.c_str());
        parse_editor(e.c_str());
        editor_terminal->check(read_int("editor_requires_terminal", 0, user()) != 0);
        editor_term_line->putText(get_editor_term());
        editor_params_line->putText(get_editor_term_params());
        terminal_fields(editor_terminal, editor_term_label, editor_term_line, editor_params_label, editor_params_line);
    }
    if (make_line) {
        make_line->putText(read_string("make", "make_length", "", p).c_str());
        make_terminal->check(read_int("make_requires_terminal", 1, user()) != 0);
        make_term_line->putText(get_make_term());
        make_params_line->putText(get_make_term_params());
        terminal_fields(make_terminal, make_term_label, make_term_line, make_params_label, make_params_line);
    }
    if (app_term_line) {
        app_term_line->putText(get_app_term());
        app_params_line->putText(get_app_term_params());
    }
    if (path_line) {
        std::string path = read_string("ls_path", "path_length", "", p);
        path_line->putText(path.c_str());
        // Kept even if the user changes nothing, because send_preferences sends envline whenever
        // the path field exists.
        envline = path;
    }
    // Filling a field must not count as typing: okclick takes over only fields whose changed flag
    // is set. Fields of sections not shown are null and are skipped.
    for (VEditLine *e : {messages, editor_line, editor_term_line, editor_params_line, make_line, make_term_line,
                         make_params_line, app_term_line, app_params_line, path_line})
        if (e)
            e->setChanged(false);
}

// With "keep all" checked the number is locked, not erased, so clearing the box brings it back
// into use.
long Preferences::msgcheck_click(VObject &)
{
    bool all = keep_all && keep_all->isChecked();
    if (messages_label1)
        messages_label1->enable(!all);
    if (messages_label2)
        messages_label2->enable(!all);
    if (messages)
        messages->setReadOnly(all);
    return 1;
}

long Preferences::editorcheck_click(VObject &)
{
    terminal_fields(editor_terminal, editor_term_label, editor_term_line, editor_params_label, editor_params_line);
    return 1;
}

long Preferences::makecheck_click(VObject &)
{
    terminal_fields(make_terminal, make_term_label, make_term_line, make_params_label, make_params_line);
    return 1;
}

long Preferences::browse_click(VObject &)
{
    if (!path_line)
        return 1;
    set_motif_resource(116);
    notifier.setCursorFor(this, VNotifier::CursorBusy);
    // The selector is given the path field to work on and is deleted right after construction, so
    // nothing may keep a pointer to it. The busy cursor set before must be restored on the way
    // out.
    auto *selector = new DirectorySelector(this, path_line);
    delete selector;
    notifier.restoreCursorFor(this);
    return 1;
}

void Preferences::refuse(const char *key, const char *argument)
{
    // Keeps the key of the last refusal; okclick clears it at the start of each attempt.
    refused = key;
    const GString *format = GStringTables::GetGString(2, key);
    if (error_handler && format)
        error_handler->error_dialog(format, argument);
    else
        report_fault("prefs", __LINE__, "%s %s", key, argument ? argument : "");
}

// Returns 0 and leaves the dialog open when the number of messages is refused, before any setting
// is taken over or written. Otherwise it updates the statics, saves and ends the modal loop.
int Preferences::okclick()
{
    cancelled = 0;
    read_prefs = 1;
    refused = nullptr;
    if (messages && messages->changed()) {
        bool rest = false, overflow = false;
        long n = decimal(messages->getText(), &rest, &overflow);
        // Trailing characters and numbers beyond an int are refused as invalid. An empty field
        // passes here as 0 and is caught by the minimum below.
        if (rest || overflow) {
            refuse("MSGS_TO_KEEP_NOT_VALID_MSG", messages->getText());
            return 0;
        }
        if (n < kMinimumMessages) {
            refuse("MSGS_TO_KEEP_MIN_VALUE_MSG", "50");
            return 0;
        }
    }
    // Brings the static copies up to date for code that reads them directly. What reaches the
    // profile is taken from the fields by savesettings, changed or not.
    if (editor_line) {
        if (editor_line->changed())
            parse_editor(editor_line->getText());
        if (editor_term_line->changed())
            editor_term = editor_term_line->getText();
        if (editor_params_line->changed())
            editor_term_params = editor_params_line->getText();
    }
    if (make_line) {
        if (make_line->changed())
            make = make_line->getText();
        if (make_term_line->changed())
            make_term = make_term_line->getText();
        if (make_params_line->changed())
            make_term_params = make_params_line->getText();
    }
    if (app_term_line) {
        if (app_term_line->changed())
            app_term = app_term_line->getText();
        if (app_params_line->changed())
            app_term_params = app_params_line->getText();
    }
    if (path_line && path_line->changed())
        envline = path_line->getText();
    // Saved before the modal loop ends, while the window still has a place to record.
    savesettings();
    endModal();
    return 1;
}

// Writes nothing. What the ribbons changed in config is dropped with the dialog, since only
// savesettings stores it.
int Preferences::cancelclick()
{
    cancelled = 1;
    endModal();
    return 1;
}

// A call that follows one which ran okclick is swallowed and returns 1, so an Enter key reported
// twice saves once.
int Preferences::enterHit()
{
    if (enter_flag) {
        enter_flag = 0;
        return 1;
    }
    int r = okclick();
    ++enter_flag;
    return r;
}

void Preferences::saveConfigSettings(const char *profile)
{
    if (config && profile)
        EngineConfig::save_config_settings(*config, profile);
}

void Preferences::savesettings()
{
    // The configuration, the make command and the source path go to p, the application's profile
    // when there is one; the rest goes to u. Without an application both are the user profile.
    const char *u = user(), *p = either();
    if (widget()) {
        int x = 0, y = 0, w = 0, h = 0;
        // The frame's corner: the dialog is moved there when it opens
        // again, so its own corner would creep down by the title bar.
        window_place(this, &x, &y, &w, &h);
        // A dialog left partly off the screen is stored at a corner where its full size fits,
        // since the next opening uses that corner as it is.
        keepOnScreen(&x, &y, w, h);
        write_int("x", x, u);
        write_int("y", y, u);
    }
    if (shade_flags & Ribbons)
        saveConfigSettings(p);
    if (messages) {
        // Written even when "keep all" is checked, so the number is there again once the box is
        // cleared.
        std::string typed = messages->getText();
        WriteQRKPrivateProfileString(kSection, "messages_to_keep", typed.c_str(), u);
        no_of_messages_to_keepD = atoi(typed.c_str());
        keep_all_messagesD = keep_all->isChecked() ? 1 : 0;
        write_int("keep_all_messages", keep_all_messagesD, u);
    }
    if (editor_line) {
        // The full text goes out, not the parsed command, because the line specifiers must survive
        // for the next parse_editor.
        write_string("editor", "editor_length", editor_line->getText(), u);
        editor_requires_terminalD = editor_terminal->isChecked() ? 1 : 0;
        write_int("editor_requires_terminal", editor_requires_terminalD, u);
        write_string("editor_term", "editor_term_length", editor_term_line->getText(), u);
        write_string("editor_term_params", "editor_term_params_length", editor_params_line->getText(), u);
    }
    if (make_line) {
        write_string("make", "make_length", make_line->getText(), p);
        make_requires_terminalD = make_terminal->isChecked() ? 1 : 0;
        write_int("make_requires_terminal", make_requires_terminalD, u);
        write_string("make_term", "make_term_length", make_term_line->getText(), u);
        write_string("make_term_params", "make_term_params_length", make_params_line->getText(), u);
    }
    if (app_term_line) {
        write_string("app_term", "app_term_length", app_term_line->getText(), u);
        write_string("app_term_params", "app_term_params_length", app_params_line->getText(), u);
    }
    if (path_line)
        write_string("ls_path", "path_length", path_line->getText(), p);
    // The writes above are only collected until this point; both profiles may have been touched,
    // so both are flushed.
    if (u)
        FlushProfile(u);
    if (application())
        FlushProfile(application());
}

// Passes an accepted dialog's settings on to the database. It returns 1 only when a new message
// limit was sent. If limit_before is 20000 and the user saved 5000, it calls LimitMessages(5000);
// with "keep all" the limit sent is 0. Call it before deleting the dialog, which owns config.
int send_preferences(Preferences *dialog, ApplicationDatabase *db, int limit_before)
{
    if (!dialog || dialog->cancelled || !db)
        return 0;
    if (dialog->config)
        db->ApplSetConfig(dialog->config);
    if (dialog->path_line)
        db->SourcePath(Preferences::envline.c_str());
    // Read back from the profile, where savesettings has just put it, so the minimum and the "keep
    // all" rule are applied here too.
    int limit = Preferences::get_no_of_messages_to_keep();
    if (dialog->messages && limit != limit_before) {
        db->LimitMessages(limit);
        return 1;
    }
    return 0;
}
