// The activity-set report: everything that narrows what the engine watches
// and the views show, as text in fifteen sections (loaded filter files;
// excluded classes, modules and member functions, by name and by pattern;
// stop points on function entry and exit and on source lines; objects and
// classes hidden in the three object views), kept current through the
// data model's triggers. From its lines the user undoes single items, from
// its menus all or the selected ones, excludes by pattern, and creates,
// loads, saves, unloads and clears the activity set, which the engine keeps
// in an activity-set file (".fdb").
//
// The changed mark says the set was changed since it was last created,
// loaded, saved or unloaded. It is cleared only when the engine confirmed
// what cleared it: a cancelled file dialog or a save the engine refused
// keeps it, so a later unload or exit still asks about saving.
#pragma once

#include <navviewbase/appvizoview.h>
#include <navwidgets/listbox.h>
#include <navviews/menus.h>

#include <string>
#include <vector>

class ApdClasses;
class ApdFunctions;
class ApdModules;
class ApdSources;
class DisplayMgr;
class DisplayView;
class GString;
class StatusBar;
class VOrdCollect;
class VString;

// The report's sections, in list order.
enum ReportSection : int {
    kSecFilters = 0,
    kSecClasses,
    kSecClassPatterns,
    kSecModules,
    kSecModulePatterns,
    kSecFunctions,
    kSecFunctionPatterns,
    kSecFunctionStops,
    kSecSourceStops,
    kSecRefHiddenObjects,
    kSecRefHiddenClasses,
    kSecCrtHiddenObjects,
    kSecCrtHiddenClasses,
    kSecOrdHiddenObjects,
    kSecOrdHiddenClasses,
    kSections
};

// The report's menus, by number: the menu bar, then the pop-ups of a line.
enum ReportMenu : int {
    kMenuDismiss = 0,
    kMenuFile = 1,
    kMenuEdit = 2,
    kMenuInclude = 3,
    kMenuExclude = 4,
    kMenuFilterPopup = 5,
    kMenuClassPopup,
    kMenuModulePopup,
    kMenuFunctionPopup,
    kMenuEntryStopPopup,
    kMenuExitStopPopup,
    kMenuEntryExitStopPopup,
    kMenuSourceStopPopup,
    kMenuClassPatternPopup,
    kMenuModulePatternPopup,
    kMenuFunctionPatternPopup,
    kMenuRevealObjectsPopup,
    kMenuRevealClassesPopup,
    kReportMenus
};

class FilterReport : public AppVizoView, public ListBoxOwner {
    V_DECLARE_CLASS(FilterReport)
public:
    // The menu method table by menu number and item id, each entry named as
    // the items of the menu file name their handler.
    static const VizoMenuMethods &menuMethods();
    FilterReport();
    FilterReport(DisplayMgr *dm, ApplicationDatabase *db);
    ~FilterReport() override;

    // The display manager lets the report go: its triggers are off, its
    // changed mark goes back to the display manager and its settings are
    // saved now, while it is still on the screen.
    void detach();

    // ---- the list ----
    void update_report(int changed);
    void update_report_and_views(int updateViews, int changed);
    void clear_report(int changed);
    void appendString(const char *text);
    void appendString(const GString *text);
    void appendString(VString *text);
    void appendBlankString();
    void free_lists();

    // ---- window ----
    static void getsize(int *x, int *y, int *w, int *h);
    void savesettings() override;
    int resized(int w, int h) override;
    bool close() override;
    long exit(VObject *) override;
    long m_exit(VObject &) { return exit(nullptr); }
    void run() override;
    void halt() override;
    void terminate() override;

    // ---- activity-set files (File and Edit menus) ----
    long new_set(VObject &);
    long load_set(VObject &);
    long unload_set(VObject &);
    long save_set(VObject &);
    long saveas_set(VObject &);
    long initial_set(VObject &);
    long clear_initial_set(VObject &);
    long clear_set(VObject &);
    // Before an unload or exit: 1 when the user cancelled, or chose to
    // save and the set could not be saved (the caller must not go on).
    int save_set_if_needed();
    std::string get_fdb_directory();
    void save_fdb_directory(const char *path);

    // ---- line commands ----
    void set_popup_line(int index) { popup_line = index; }
    // The pop-up menu of the section the pop-up line is in, if any; answers
    // its number (-1: none).
    int popup_menu_for_line() const;
    void popupAt(int x, int y);
    void list_popup(QRKListBox *list, int line, int lineTop, int sx, int sy) override;
    long unload_filter(VObject &);
    long include_class(VObject &);
    long include_module(VObject &);
    long include_member_function(VObject &);
    long remove_entry_bp(VObject &);
    long remove_exit_bp(VObject &);
    long remove_sourceline_bp(VObject &);
    long include_class_re(VObject &);
    long include_module_re(VObject &);
    long include_member_function_re(VObject &);
    long reveal_objects(VObject &);
    long reveal_classes(VObject &);
    long include_all(VObject &);
    long include_selected(VObject &);
    long exclude_classes_by_re(VObject &);
    long exclude_modules_by_re(VObject &);
    long exclude_member_functions_by_re(VObject &);
    void include_list(int selectedOnly);
    int send_it(int selectedOnly, int index);
    // The pattern the user types; false when cancelled.
    bool get_regular_expression(std::string *pattern);

    // ---- state ----
    struct Range {
        int first = 0, last = 0;
        bool holds(int line) const { return first > 0 && line >= first && line <= last; }
    };
    int building = 1;
    int line_count = 0;
    Range ranges[kSections];
    int popup_line = -1;
    int changed_mark = 0;
    QRKListBox *list = nullptr;
    StatusBar *status_bar = nullptr;
    std::string fdb_name;
    int suspended = 0;
    ApdClasses *excluded_classes = nullptr;
    ApdModules *excluded_modules = nullptr;
    ApdFunctions *excluded_functions = nullptr;
    ApdFunctions *stop_functions = nullptr;
    ApdSources *source_stops = nullptr;
    VOrdCollect *class_patterns = nullptr;
    VOrdCollect *module_patterns = nullptr;
    VOrdCollect *function_patterns = nullptr;
    std::vector<std::string> hidden_object_descriptions;
    std::vector<std::string> hidden_class_descriptions;
    DisplayView *entry = nullptr;

private:
    int entry_index(ReportSection section) const { return popup_line + 1 - ranges[section].first; }
    void set_range(ReportSection section, int first);
    // Empties the list and the lists behind it, also while suspended.
    void clear_lines(int changed);
    void enable_set_items();
    // The close box and every menu item on, Unload and Save as the set is.
    void enable_all_items();
    // Asks to save a changed set first (New, Load, Unload): false when the
    // command must stop (Cancel, or a save that did not happen).
    bool offer_to_save(const char *titleKey, bool *declined);
    // Save or Save As as the set stands; true when the engine saved it.
    bool save_current();
    bool do_save();
    void tell_assistant_saved();
    bool do_save_as(const std::string &name);
    // The activity-set file the user chooses ("" on Cancel), ".fdb" added.
    std::string choose_set(const char *titleKey, const char *promptKey, const std::string &start);
    // The records a pattern matches included (1) or excluded (0) by the
    // pattern: classes, modules or functions by the section's kind.
    void set_by_pattern(ReportSection section, const char *pattern, int include);
    void exclude_by_pattern(ReportSection section);
    // Removes the entry (0) or exit (1) stop point of the pop-up line's
    // function, when it has one.
    void remove_stop(int exitStop);
    // Reveals the hidden item of the pop-up line in its view.
    void reveal_line(const ReportSection (&sections)[3], const std::vector<std::string> &descriptions,
                     const char *fault);
    // The views and the cached records drop their filtering marks and
    // take the hiding of the set the engine holds now (the new set's, or
    // none), `between` runs, and the report is rebuilt (with the views'
    // triggers fired again when updateViews is 1): one batch of updates.
    void views_take_set(bool newHiding, int updateViews, void (FilterReport::*between)() = nullptr);
    void reset_engine_options();
    void tell_loaded(const char *name, int loaded);
    void show_name();
    DisplayMgr *dm_ = nullptr;
    ApplicationDatabase *db_ = nullptr;
    int rebuilding_ = 0;
    bool registered_ = false;
    bool detached_ = false;
};

extern VClass FilterReportCls;

// The English ordinal suffix of n ("st", "nd", "rd", "th").
const char *nth_postfix(int n);

// What loading an application does with its initial activity set (its
// profile's "Initial:Activity Set"): a file that can be read is opened by
// the engine and the console says so; one that cannot is reported.
// Answers 1 when the engine opened one.
int open_initial_activity_set(ApplicationDatabase *db);

// The data-model call-back of the report's triggers.
int FilterReportUpdate(void *report, va_list args);
