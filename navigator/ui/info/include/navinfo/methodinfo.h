// The function list window: one line per function of a collection its
// opener hands it (a class's member functions, the functions of a module
// or of a file, or every function matching a name pattern), with marks for
// excluded functions and entry and exit stop points, a filter box that
// fetches again with a new pattern, and commands that lead on to the
// editor, the call tree, the Class View and the file list.
#pragma once

#include <navinfo/info.h>
#include <model/pio.h>
#include <navviews/menus.h>

#include <cstdarg>
#include <functional>
#include <string>
#include <vector>

class ApdClass;
class ApdFile;
class ApdFunction;
class ApdFunctions;
class ApdModule;
class DisplayMgr;
class DisplayView;
class MethodInfo;
class VCheckBox;
class MethodPreferences;

// Which functions get a line and what the line says; kept apart from the
// window so that the rules are checked without a display.
struct MethodLineRules {
    enum Box { kPrivate, kProtected, kPublic, kVirtual, kNonVirtual, kBoxes };
    // Per box: -1 the window has no such box, 0 unchecked, 1 checked.
    int boxes[kBoxes] = {-1, -1, -1, -1, -1};
    // Lines take their protection's colour and the protection boxes apply.
    bool colour_mode = false;
    // Library functions are listed.
    bool show_library = true;
    // Class mode when not empty: the class's name and "::" are cut out of
    // every line.
    std::string class_name;

    // Whether the virtual and non-virtual boxes let a line through: a
    // text beginning with "virtual " or "static virtual " (either in
    // capitals) is virtual.
    bool virtual_check(const char *text) const;
    // The text of the line a function gets (without the marker columns),
    // or false when it gets none.
    bool line_text(const char *text, int protection, int library, std::string *out) const;
};

// The window that opened a function list and is told when it closes.
class MethodInfoOwner {
public:
    virtual ~MethodInfoOwner() = default;
    // The window is going: the owner forgets it (the window deletes itself).
    virtual void delete_methinfo(MethodInfo *window) = 0;
};

// Who opens the window, with what.
struct MethodInfoOpening {
    enum Kind { kAllFunctions, kClassList, kModule, kFile };
    Kind kind = kAllFunctions;
    MethodInfoOwner *owner = nullptr;    // null for the display manager's window
    std::string name;                    // class, module or file name; the pattern for kAllFunctions
    Sp<ApdClass> cls;
    Sp<ApdModule> module;
    Sp<ApdFile> file;
    int full = 0;                        // a class's inherited functions too
};

class MethodInfo : public Info, public ListBoxOwner {
    V_DECLARE_CLASS(MethodInfo)
public:
    // The menu method table by menu number and item id, each entry named as
    // the items of the menu file name their handler.
    static const VizoMenuMethods &menuMethods();
    MethodInfo();
    // Takes over `functions` (may be null: an empty list).
    MethodInfo(ApdFunctions *functions, VWindow *parent, DisplayMgr *dm, const MethodInfoOpening &opening);
    ~MethodInfo() override;

    // Geometry keys of "Method Information".
    static void getsize(int *w, int *h);
    static void getposn(int *x, int *y);
    void savesize();
    // What closing writes to the profile: the place and size, and whether
    // library functions are shown.
    void save_places();

    int appendString(const char *text, int protection, int library);
    int virtual_check(const char *text);
    void initialise_listbox();
    void fill_listbox();
    void redraw_listbox();
    long filter_changed(VObject &);
    int box_to_apd(int line) const;
    int apd_to_box(int index) const;

    // Marks in the first three marker columns of a line.
    int is_excluded_method(int line);
    int is_entry_breakpoint(int line);
    int is_exit_breakpoint(int line);

    // The pop-up: a line with text gets it; before it shows, its items
    // that toggle a mark take the name that fits the line.
    int valid_popup_line(int line);
    void list_popup(QRKListBox *list, int line, int lineTop, int sx, int sy) override;
    void altermenu(int line);

    // Data-model changes: inclusion (kind 0), entry (2) and exit (3) stop
    // points of some functions.
    void update_functions(ApdFunctions *changed, int kind);
    static int MethodInfoUpdateFunctions(void *window, va_list args);
    static int MethodInfoUpdateClasses(void *window, va_list args);

    void exit(VMenuItem *item) override;
    void enable_buttons_and_menus(int on) override;
    void clear_filtering() override;
    void hide_updates(int on) override;
    void set_cursor(int shape, int on);

    // Commands: the nonpopup_ forms take the selected line.
    long nonpopup_edit(VObject &);
    long nonpopup_call_tree(VObject &);
    long nonpopup_class_hierarchy(VObject &);
    long nonpopup_file(VObject &);
    long edit(VObject &);
    long call_tree(VObject &);
    long class_hierarchy(VObject &);
    long file(VObject &);
    long find(VObject &);
    long repeat_find(VObject &);
    long preferences(VObject &);
    // The pop-up's toggles, through the engine.
    long include_exclude(VObject &);
    long entry_stop(VObject &);
    long exit_stop(VObject &);
    long checkbox_clicked(VObject &) { redraw_listbox(); return 1; }

    // Applies a preferences choice (what the dialog answered).
    void apply_library_setting(int show);
    // Runs the preferences dialog (a test answers it; modal by default).
    std::function<void(MethodPreferences *)> run_preferences;

    ApdFunctions *functions = nullptr;
    MethodInfoOpening opening;
    std::string pattern = "*";
    int show_library = 1;
    int declaration_mode = 0;
    // The display manager's entry for the all-functions window.
    DisplayView *entry = nullptr;
    // The menu description's name (a test gives a path of its own).
    static const char *menu_file;

private:
    void create_toolbar();
    void create_checkbar(int y);
    bool colour_mode() const;
    MethodLineRules rules() const;
    ApdFunctions *fetch();
    Sp<ApdFunction> *function_at(int line);
    // The protection colour of a list line (colour mode), or none.
    const VColor *line_colour(int line);
    void set_marks(int line, ApdFunction *fn);
    long selected_then(long (MethodInfo::*command)(VObject &), bool needs_text);
    void toggle_stop(int entry_stop);

    VCheckBox *boxes_[MethodLineRules::kBoxes] = {};
    VFont *checkbar_font_ = nullptr;
    VBrush *checkbar_brush_ = nullptr;
    VColor *colours_[3] = {};
    int checkbar_right_ = 0;   // the right edge of the check bar's last box
    std::vector<int> fn_to_line_, line_to_fn_;
    int next_line_ = 0;
    bool missing_items_told_ = false;
};

extern VClass MethodInfoCls;

// Opens the function list of a module or file for its owner window (the
// window's copy of `kept`), where the owner's newest one was, and adds it
// to the owner's `windows`; a warning of `empty_key` (with the name)
// instead when there are no functions.
MethodInfo *open_owned_function_list(ApdFunctions *kept, VWindow *parent, DisplayMgr *dm,
                                     const MethodInfoOpening &opening, std::vector<MethodInfo *> &windows,
                                     const char *empty_key);

// The display manager's function list ("" or null: every function).
void register_function_list();
