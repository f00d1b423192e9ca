// The call-tree preferences dialog.
#include "navcalltree/ctprefsdialog.h"

#include <navbase/errhand.h>
#include <navbase/gtables.h>
#include <navkit/navkit.h>
#include <views/vdialog.h>
#include <views/vnotifier.h>

#include <Xm/Xm.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

// Shows the call tree's settings as a form of five stacked panels and gathers the edited values
// into result_, with ok_ telling whether the user confirmed them. The constructor fills the
// controls from the settings passed in, and a click on an all-levels box greys or frees its row
// through all_levels_click. On OK, okclick reads the controls back and sends each level through
// check_level and parse_call_level; a refused level keeps the dialog open. The apply_settings
// method of CallTreeGraph takes settings of this same type.
V_DEFINE_CLASS(CallTreePreferences, IODialog)

namespace {

constexpr int kTitles = 0, kTexts = 1, kMessages = 2;
// Each top is the sum of the heights above it, for example 240 + 130 = 370 for the fourth panel. A
// changed height therefore means moving every later top as well.
constexpr int kPanelTop[5] = {0, 120, 240, 370, 470}, kPanelHeight[5] = {120, 120, 130, 100, 80};

// A key without an entry in the table is returned as the text itself, so the control shows the key
// instead of being handed a null pointer.
const char *text_of(int table, const char *key)
{
    const char *t = static_cast<const char *>(GStringTables::GetString(table, key));
    return t ? t : key;
}

}  // namespace

// Returns 0 for refused text, which works as a failure value because valid levels start at 1.
// Empty text parses as 0 and is refused too. Leading blanks and a plus sign pass, as strtol skips
// them, but anything after the digits does not: " 7" gives 7, "7 " and "7a" give 0. In
// CallTreeGraph a limit of 1 reaches the direct calls, while 0 would stop at the selected node.
int parse_call_level(const char *text)
{
    if (!text)
        return 0;
    // strtol sets errno on overflow but does not clear it on success, so an ERANGE left from an
    // earlier call would make a good number look refused.
    errno = 0;
    char *end = nullptr;
    long v = strtol(text, &end, 10);
    if (errno == ERANGE || *end != '\0' || v < 1 || v > INT_MAX)
        return 0;
    return static_cast<int>(v);
}

// Packs the separate values into a CallTreeSettings and delegates to the constructor below. All of
// them are plain ints, so the compiler does not notice two swapped arguments: the four all-levels
// flags come first, then the four levels.
CallTreePreferences::CallTreePreferences(VWindow *parent, int secondary, int x, int y, int ShowCallsAll,
                                         int ShowCallersAll, int HideCallsAll, int HideCallersAll,
                                         int ShowCallsLevel, int ShowCallersLevel, int HideCallsLevel,
                                         int HideCallersLevel, int RemoveOrphans, int LeaveIfCalledByOthers,
                                         int LeaveIfCallerOfOthers, int ShowParameters, int ShowLibraryFunctions)
    : CallTreePreferences(parent, secondary, x, y, [&] {
          CallTreeSettings s;
          s.ShowCallsAll = ShowCallsAll, s.ShowCallersAll = ShowCallersAll, s.HideCallsAll = HideCallsAll;
          s.HideCallersAll = HideCallersAll, s.ShowCallsLevel = ShowCallsLevel, s.ShowCallersLevel = ShowCallersLevel;
          s.HideCallsLevel = HideCallsLevel, s.HideCallersLevel = HideCallersLevel, s.RemoveOrphans = RemoveOrphans;
          s.LeaveIfCalledByOthers = LeaveIfCalledByOthers, s.LeaveIfCallerOfOthers = LeaveIfCallerOfOthers;
          s.ShowParameters = ShowParameters, s.ShowLibraryFunctions = ShowLibraryFunctions;
          return s;
      }())
{
}

CallTreePreferences::CallTreePreferences(VWindow *parent, int secondary, int x, int y,
                                         const CallTreeSettings &current)
    : IODialog(parent, x, y, 320, 540, nullptr), result_(current)
{
    const char *section = secondary ? "SecondaryCallTreePreferences" : "CallTreePreferences";
    char face[256];
    profile_string(section, "fontname", uniglobal_vizo_fontface ? uniglobal_vizo_fontface : "Helv", face,
                   sizeof face);
    Widget top = notifier.topLevel();
    // The null test comes first because the Motif window manager can only be asked about an
    // existing top-level widget; without one the size passed is 12.
    int size = profile_int(section, "fontsize", top && XmIsMotifWMRunning(top) ? 10 : 12);
    font = new VFont(face, size);

    // The five panels, one under the other. A panel is a framed group box
    // that holds no children of its own: its controls are the dialog's,
    // placed by the panel's top and lying over it.
    for (int p = 0; p < 5; ++p)
        create_shadecontrol(VFrame(0, kPanelTop[p], 320, kPanelHeight[p]));
    // Turns a position inside a panel into one in the dialog by adding the panel's top: y 70 in
    // panel 1 becomes 120 + 70 = 190.
    auto at = [](int p, int x, int y, int w, int h) { return VFrame(x, kPanelTop[p] + y, w, h); };

    // Panels 1 and 2: a heading, then the calls row and the callers row,
    // each a label, the level and the all-levels box.
    const struct {
        // Serves as the index into level_label, level_box and all_box, so the click methods and
        // okclick find the controls by the same value.
        Row row;
        int panel, y;
        const char *label, *all;
        int level, every;
        method click;
    } rows[] = {
        {ShowCalls, 0, 35, "CALLPREFS_CALLS_TO_LEVEL_TXT", "CALLPREFS_ALL_CALLS_TXT", current.ShowCallsLevel,
         current.ShowCallsAll, methodOf(CallTreePreferences, show_calls_click)},
        {ShowCallers, 0, 70, "CALLPREFS_CALLERS_TO_LEVEL_TXT", "CALLPREFS_ALL_CALLERS_TXT",
         current.ShowCallersLevel, current.ShowCallersAll, methodOf(CallTreePreferences, show_callers_click)},
        {HideCalls, 1, 35, "CALLPREFS_CALLS_TO_LEVEL_TXT", "CALLPREFS_ALL_CALLS_TXT", current.HideCallsLevel,
         current.HideCallsAll, methodOf(CallTreePreferences, hide_calls_click)},
        {HideCallers, 1, 70, "CALLPREFS_CALLERS_TO_LEVEL_TXT", "CALLPREFS_ALL_CALLERS_TXT",
         current.HideCallersLevel, current.HideCallersAll, methodOf(CallTreePreferences, hide_callers_click)},
    };
    for (const auto &r : rows) {
        // The heading belongs to the panel, so only the calls row, the first of each pair, creates
        // it.
        if (r.row == ShowCalls || r.row == HideCalls)
            create_textbox(at(r.panel, 5, 5, 50, 30), StyleDefault,
                           text_of(kTexts, r.row == ShowCalls ? "CALLPREFS_SHOW_TXT" : "CALLPREFS_HIDE_TXT"));
        level_label[r.row] = create_textbox(at(r.panel, 20, r.y, 130, 30), StyleDefault, text_of(kTexts, r.label));
        level_box[r.row] = create_editbox(at(r.panel, 150, r.y, 40, 30), StyleBorder);
        char level[16];
        snprintf(level, sizeof level, "%d", r.level);
        level_box[r.row]->putText(level);
        all_box[r.row] = create_checkbox(at(r.panel, 200, r.y, 90, 30), StyleAutoToggle, text_of(kTexts, r.all),
                                         r.click);
        all_box[r.row]->check(r.every != 0);
        // Applies the initial greying. It has to follow the storing of the row's three controls
        // and the check call, since it reads the box's state.
        all_levels_click(r.row);
    }

    create_textbox(at(2, 5, 5, 100, 30), StyleDefault, text_of(kTexts, "CALLPREFS_WHEN_HIDING_TXT"));
    auto box = [&](int p, int y, const char *key, int value, method m) {
        VCheckBox *b = create_checkbox(at(p, 20, y, 240, 30), StyleAutoToggle, text_of(kTexts, key), m);
        b->check(value != 0);
        return b;
    };
    remove_orphans = box(2, 35, "CALLPREFS_REMOVE_ORPHANS_TXT", current.RemoveOrphans,
                         methodOf(CallTreePreferences, remove_orphans_click));
    // The leave_caller box carries LeaveIfCalledByOthers and leave_called carries
    // LeaveIfCallerOfOthers. okclick reads them back with the same pairing, so change both places
    // together.
    leave_caller = box(2, 65, "CALLPREFS_LEAVE_CALLER_TXT", current.LeaveIfCalledByOthers,
                       methodOf(CallTreePreferences, leave_caller_click));
    leave_called = box(2, 95, "CALLPREFS_LEAVE_CALLED_TXT", current.LeaveIfCallerOfOthers,
                       methodOf(CallTreePreferences, leave_called_click));
    create_textbox(at(3, 5, 5, 100, 30), StyleDefault, text_of(kTexts, "CALLPREFS_OPTIONS_TXT"));
    show_parameters = box(3, 30, "CALLPREFS_SHOW_PARAMETERS_TXT", current.ShowParameters,
                          methodOf(CallTreePreferences, show_parameters_click));
    show_library_functions = box(3, 60, "CALLPREFS_SHOW_LIBRARY_FUNCTIONS_TXT", current.ShowLibraryFunctions,
                                 methodOf(CallTreePreferences, show_library_functions_click));

    ok_button = create_pushbutton(at(4, 40, 10, 80, 30), StyleDefault, text_of(kTexts, "PUSHBTTN_OK_TXT"),
                                  methodOf(CallTreePreferences, okclick));
    cancel_button = create_pushbutton(at(4, 200, 10, 80, 30), StyleDefault, text_of(kTexts, "PUSHBTTN_CANCEL_TXT"),
                                      methodOf(CallTreePreferences, cancelclick));
    background = std::make_unique<VBrush>(VColor::predefined(7));
    setTitle(text_of(kTitles, secondary ? "SECONDARY_CALLTREE_PREFERENCES_TITLE" : "CALLTREE_PREFERENCES_TITLE"));
}

CallTreePreferences::~CallTreePreferences() = default;

long CallTreePreferences::all_levels_click(Row row)
{
    // A row that follows every level has no use for its number: the label
    // and the box are greyed and the box cannot be typed into.
    bool every = all_box[row] && all_box[row]->isChecked();
    if (level_label[row])
        level_label[row]->enable(!every);
    if (level_box[row]) {
        level_box[row]->enable(!every);
        level_box[row]->setReadOnly(every);
    }
    return 1;
}

// Returns the level, or 0 after telling the user. Without an error_handler the refusal shows no
// message, and okclick still keeps the dialog open.
int CallTreePreferences::check_level(const char *text)
{
    int level = parse_call_level(text);
    if (level)
        return level;
    notifier.setCursorFor(this, VNotifier::CursorNoEntry);
    if (error_handler) {
        GString *title = GStringTables::GetGString(kTitles, "CALL_LEVEL_ERROR_TITLE");
        GString *message = GStringTables::GetGString(kMessages, "CALL_LEVEL_ERROR_MSG");
        // Stands in when the message table has no entry, so the dialog still has some text to
        // show.
        GString fallback("CALL_LEVEL_ERROR_MSG");
        error_handler->titled_dialog(title, message ? message : &fallback);
    }
    notifier.setCursorFor(this, VNotifier::CursorNormal);
    notifier.restoreCursorFor(this);
    return 0;
}

long CallTreePreferences::okclick(VObject &)
{
    // Both arrays must follow the order of the Row values, because the loop uses one index for
    // them and for the controls. Values go straight into result_, so after a refusal it can hold a
    // mix of new and earlier ones; they count only once ok_ is 1.
    int *level[Rows] = {&result_.ShowCallsLevel, &result_.ShowCallersLevel, &result_.HideCallsLevel,
                        &result_.HideCallersLevel};
    int *every[Rows] = {&result_.ShowCallsAll, &result_.ShowCallersAll, &result_.HideCallsAll,
                        &result_.HideCallersAll};
    // Each level is checked, in row order, whether or not its row follows
    // every level: the first refused one keeps the dialog open on its row.
    for (int r = 0; r < Rows; ++r) {
        *level[r] = check_level(level_box[r]->getText());
        if (!*level[r]) {
            refused_row = r;
            // The box itself when it can be typed into, else the box that
            // frees it.
            if (level_box[r]->isEnabled()) {
                level_box[r]->takeFocus();
                // Selecting the whole entry lets the next keystroke replace the refused text.
                level_box[r]->selectRange(0, level_box[r]->sizeOfText());
            } else {
                // A greyed box means its row follows every level; unchecking this one makes the
                // number editable again.
                all_box[r]->takeFocus();
            }
            return 1;
        }
        *every[r] = all_box[r]->isChecked() ? 1 : 0;
    }
    refused_row = -1;
    result_.RemoveOrphans = remove_orphans->isChecked() ? 1 : 0;
    result_.LeaveIfCalledByOthers = leave_caller->isChecked() ? 1 : 0;
    result_.LeaveIfCallerOfOthers = leave_called->isChecked() ? 1 : 0;
    result_.ShowParameters = show_parameters->isChecked() ? 1 : 0;
    result_.ShowLibraryFunctions = show_library_functions->isChecked() ? 1 : 0;
    // Set before endModal, so the outcome is settled by the time the modal loop ends.
    ok_ = 1;
    hide();
    endModal();
    return 1;
}

// Reads no control and leaves result_ as it stands; ok_ at 0 marks the outcome as cancelled.
long CallTreePreferences::cancelclick(VObject &)
{
    ok_ = 0;
    hide();
    endModal();
    return 1;
}
