// The activity-set report's window and its rebuild: the sections in list
// order, each from the engine's lists of the moment.
#include "navfilters/filterreport.h"

#include <appdb/appdb.h>
#include <appstate/appinfo.h>
#include <appstate/appstate.h>
#include <appdb/apthread.h>
#include <appstate/dbcallbacks.h>
#include <appstate/settings.h>
#include <model/apdclass.h>
#include <model/apdfunc.h>
#include <model/apdmod.h>
#include <model/apdsrc.h>
#include <navbase/gstring.h>
#include <navbase/gtables.h>
#include <navdisplay/displaymgr.h>
#include <navinfo/listwarn.h>
#include <navkit/navkit.h>
#include <navviews/assistantlink.h>
#include <navviews/menus.h>
#include <navwidgets/eggtimer.h>
#include <navwidgets/icons.h>
#include <navwidgets/statusbar.h>
#include <views/vstring.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

V_DEFINE_CLASS(FilterReport, AppVizoView)

namespace {

// The constructor, getsize and savesettings all read or write the profile under this one name, so
// a change here loses the place users have saved.
const char kSection[] = "ActivitySet";
// The constructor and resized both place the list this far down, so the two agree on where the
// status bar ends.
constexpr int kBarHeight = 30;

// The triggers whose changes the report follows: modules, functions and
// classes included or excluded, entry and exit stop points, and the
// filter files' loading and unloading.
constexpr long kFollowed[] = {kTrigModuleInclusion, kTrigFunctionInclusion, kTrigClassInclusion,
                              kTrigEntryStops,      kTrigExitStops,         kTrigFilterReport};

const GString *text(const char *key) { return GStringTables::GetGString(1, key); }

// A copy of a texts-table text (empty when the tables lack it).
std::string text_string(const char *key)
{
    const GString *t = text(key);
    return t && t->text() ? t->text() : "";
}

}  // namespace

// The table pairs methods with menus purely by position: the row is the menu and the place in the
// row is the item. enable_set_items relies on this, so a method inserted into the second row
// shifts the items it switches. The table is static, so the reference stays good for as long as
// the program runs.
const VizoMenuMethods &FilterReport::menuMethods()
{
    static const VizoMenuMethods table = {
        {menuMethod(FilterReport, m_exit)},
        {menuMethod(FilterReport, new_set), menuMethod(FilterReport, load_set), menuMethod(FilterReport, unload_set),
         menuMethod(FilterReport, save_set), menuMethod(FilterReport, saveas_set), menuMethod(FilterReport, initial_set),
         menuMethod(FilterReport, clear_initial_set)},
        {menuMethod(FilterReport, clear_set)},
        {menuMethod(FilterReport, include_all), menuMethod(FilterReport, include_selected)},
        {menuMethod(FilterReport, exclude_classes_by_re), menuMethod(FilterReport, exclude_modules_by_re),
         menuMethod(FilterReport, exclude_member_functions_by_re)},
        {menuMethod(FilterReport, unload_filter)},
        {menuMethod(FilterReport, include_class)},
        {menuMethod(FilterReport, include_module)},
        {menuMethod(FilterReport, include_member_function)},
        {menuMethod(FilterReport, remove_entry_bp)},
        {menuMethod(FilterReport, remove_exit_bp)},
        {menuMethod(FilterReport, remove_entry_bp), menuMethod(FilterReport, remove_exit_bp)},
        {menuMethod(FilterReport, remove_sourceline_bp)},
        {menuMethod(FilterReport, include_class_re)},
        {menuMethod(FilterReport, include_module_re)},
        {menuMethod(FilterReport, include_member_function_re)},
        {menuMethod(FilterReport, reveal_objects)},
        {menuMethod(FilterReport, reveal_classes)},
    };
    return table;
}

namespace {


// The base class needs its frame before the constructor's body can run, which is why getsize is
// static and is wrapped here into a value usable in the initialiser list.
VFrame saved_frame()
{
    int x, y, w, h;
    FilterReport::getsize(&x, &y, &w, &h);
    return VFrame(x, y, w, h);
}

// The hidden objects' and classes' headings of the three views, in the
// report's order: reference, creation, ordered.
struct HiddenHeadings {
    const char *objects, *classes;
    ReportSection objectSection, classSection;
};
// The index is the view number handed to ApplGetHiddenObjects and ApplGetHiddenClasses, so the
// rows must stay in that numbering: 0, 1, 2.
constexpr HiddenHeadings kHidden[3] = {
    {"AS_REF_HIDOBJ_TXT", "AS_REF_HIDCLS_TXT", kSecRefHiddenObjects, kSecRefHiddenClasses},
    {"AS_CRT_HIDOBJ_TXT", "AS_CRT_HIDCLS_TXT", kSecCrtHiddenObjects, kSecCrtHiddenClasses},
    {"AS_ORD_HIDOBJ_TXT", "AS_ORD_HIDCLS_TXT", kSecOrdHiddenObjects, kSecOrdHiddenClasses},
};

}  // namespace

const char *nth_postfix(int n)
{
    char digits[16];
    int len = snprintf(digits, sizeof digits, "%d", n);
    // A tens digit of 1 overrides the last digit: 11, 12 and 113 give "th", while 21 gives "st"
    // and 102 gives "nd". A single digit has no tens place, hence the test on the length.
    if (len >= 2 && digits[len - 2] == '1')
        return "th";
    switch (digits[len - 1]) {
    case '1': return "st";
    case '2': return "nd";
    case '3': return "rd";
    default: return "th";
    }
}

// The data pointer must be the FilterReport pointer given to Register, since it comes back as a
// bare void pointer. The trigger's own arguments are ignored: whatever changed, the whole report
// is rebuilt and marked as changed.
int FilterReportUpdate(void *report, va_list)
{
    static_cast<FilterReport *>(report)->update_report(1);
    return 1;
}

// An instance made this way has no window parts; the destructor recognises it by its null list and
// leaves before detach, so it neither unregisters nor saves anything.
FilterReport::FilterReport() = default;

FilterReport::FilterReport(DisplayMgr *dm, ApplicationDatabase *db)
    : AppVizoView(db, dm, StyleDefault, saved_frame()), dm_(dm), db_(db)
{
    EggTimerPeriod busy;
    int x, y, w, h;
    getsize(&x, &y, &w, &h);
    drawing_area->menus = new VizoMenuCollection("filtrept", this, menuMethods());
    set_motif_resource(114);   // "StatusBar"
    status_bar = new StatusBar(VFrame(0, 0, w, kBarHeight), this);
    set_motif_resource(29);    // "ActivitySet"
    list = new QRKListBox(0, kBarHeight, w, h - kBarHeight, this, 0, 3, 0);
    list->allow_popup_menu(this, OwnerFilterReport);
    list->set_selection_method(3);
    list->set_font(QRKListBox::default_fontname(), QRKListBox::default_fontsize());
    status_bar->attachWin(AttachLeft, AttachFrame, 0);
    status_bar->attachWin(AttachRight, AttachFrame, 0);
    status_bar->attachWin(AttachTop, AttachFrame, 0);
    list->attachWin(AttachLeft, AttachFrame, 0);
    list->attachWin(AttachRight, AttachFrame, 0);
    list->attachWin(AttachTop, status_bar, AttachWindow, 0);
    list->attachWin(AttachBottom, AttachFrame, 0);
    frameChildren(-1, -1, 0);
    // The pop-ups hang on the list: a pop-up menu holds the right button
    // over the window it is made on.
    for (int m = kMenuFilterPopup; m < kReportMenus; ++m)
        if (VizoPopupMenu *p = drawing_area->menus->menu(m))
            p->setOwner(list);
    char *name = db_ ? db_->FdbName() : nullptr;
    fdb_name = name ? name : "";
    // This has to follow the setting of fdb_name, because an empty name is what switches Unload
    // and Save off.
    enable_set_items();
    // A window that was closed as an icon starts minimized and is not moved here; otherwise the
    // saved place is applied once more after the children have been laid out.
    if (!profile_int(kSection, "iconic", 0))
        move(x, y, w, h);
    else
        addStyle(StyleMinimized);
    addStyle(StyleCaption);
    const char *app = appinfo ? appinfo->get_appname() : nullptr;
    setTitle(list_window_title("ACTIVITY_SET_TITLE", app ? app : "").c_str());
    // From here on resized lays out the children and a rebuild may set the top line. Until this
    // point resized returns at once, so that half-made children are not moved.
    building = 0;
    update_report(1);
    // The first fill above passes 1 and so sets changed_mark. Taking the display manager's value
    // afterwards undoes that, so that merely opening the report does not count as a change to the
    // set.
    changed_mark = dm_ ? dm_->setChangedD : 0;
    show();
    if (view_icons)
        view_icons->setIconForView(this, 14);
    // Registration comes last, when the list, the menus and the first contents exist, because a
    // trigger leads straight into a rebuild that uses them.
    if (ApplBase) {
        for (long t : kFollowed)
            ApplBase->callbacks().Register(t, FilterReportUpdate, this);
        registered_ = true;
    }
}

FilterReport::~FilterReport()
{
    if (!list)
        return;   // the registry's empty instance
    // Callbacks must be gone before the lists are freed: a trigger arriving in between would
    // rebuild a report that is being taken down.
    detach();
    free_lists();
}

// Undoes the constructor's registration and hands the change mark back to the display manager. The
// detached_ flag makes a second call harmless, so it can be called ahead of the destructor, which
// calls it again.
void FilterReport::detach()
{
    if (detached_)
        return;
    detached_ = true;
    // Unregister gets the same trigger, function and data pointer as Register did, taken from the
    // same array, so adding a trigger to kFollowed covers both ends.
    if (registered_ && ApplBase)
        for (long t : kFollowed)
            ApplBase->callbacks().Unregister(t, FilterReportUpdate, this);
    registered_ = false;
    if (dm_)
        dm_->setChangedD = changed_mark;
    savesettings();
}

void FilterReport::getsize(int *x, int *y, int *w, int *h)
{
    *x = profile_int(kSection, "x", 0);
    *y = profile_int(kSection, "y", 0);
    *w = profile_int(kSection, "w", 200);
    *h = profile_int(kSection, "h", 400);
    // x and w go by address, so the horizontal place returned may differ from the stored one; y
    // and h are returned as stored.
    keep_beside_assistant(x, w);
}

void FilterReport::savesettings()
{
    // For an icon just the flag is written. Its geometry is left out so that the last normal place
    // and size remain in the profile for the next opening.
    if (isIconic()) {
        profile_write(kSection, "iconic", "1");
        return;
    }
    profile_write(kSection, "iconic", "0");
    save_profile_geometry(this, kSection);
}

int FilterReport::resized(int w, int h)
{
    if (building)
        return 1;
    if (status_bar) {
        status_bar->move(0, 0, w, kBarHeight);
        show_name();
    }
    if (list)
        list->move(0, kBarHeight, w, h - kBarHeight);
    return 1;
}

long FilterReport::exit(VObject *)
{
    // Its place is kept while the window is still on the screen.
    savesettings();
    // The window is hidden before the display manager is told, and telling it is the last use of
    // this object here; keep it so, as the manager then decides what becomes of the entry.
    hide();
    if (dm_ && entry)
        dm_->filterreportexit(entry);
    return 1;
}

bool FilterReport::close()
{
    // Whether a manager holds the window is read before exit, as the object's fields should not be
    // relied on once the manager has been told. The result is true when no manager entry exists
    // and false when the manager has taken charge of the closing.
    bool held = dm_ && entry;
    exit(nullptr);
    return !held;
}

// While the application runs, the window cannot be closed and all its menus are off; halt and
// terminate both bring them back through enable_all_items.
void FilterReport::run()
{
    AppVizoView::run();
    enable_wm_close(0, this);
    if (drawing_area->menus)
        drawing_area->menus->enableAll(0);
}

void FilterReport::halt()
{
    AppVizoView::halt();
    enable_all_items();
}

void FilterReport::terminate()
{
    AppVizoView::terminate();
    enable_all_items();
}

void FilterReport::enable_all_items()
{
    enable_wm_close(1, this);
    if (drawing_area->menus)
        drawing_area->menus->enableAll(1);
    // enableAll has just switched on every item, Unload and Save included, so this must come after
    // it to switch them off again when no set is loaded.
    enable_set_items();
}

// The last two numbers of the call are the places of unload_set and save_set in the second row of
// menuMethods, counted from 0. It must be called again whenever fdb_name goes from empty to filled
// or back.
void FilterReport::enable_set_items()
{
    // Unload and Save work on a loaded activity set only.
    if (drawing_area && drawing_area->menus)
        drawing_area->menus->enable(kMenuFile, fdb_name.empty() ? 0 : 1, 2, 2, 3);
}

void FilterReport::show_name()
{
    if (status_bar)
        status_bar->putText(fdb_name.c_str());
}

// ---- the list ----------------------------------------------------------------------

void FilterReport::appendString(const char *t)
{
    if (!t || !list)
        return;
    // Straight into the kit's list: a report of ten thousand lines has no
    // use for the navigator list's per-line measuring and scrolling (the
    // rebuild puts the top line back once at its end).
    VListBox *lines = list;
    // One call has to give one list entry, since line_count rises by one and the section ranges
    // are worked out from it. Newlines therefore become carriage returns, in a copy, because the
    // caller's text is const.
    if (strchr(t, '\n')) {
        std::string one = t;
        for (char &c : one)
            if (c == '\n')
                c = '\r';
        lines->appendString(one.c_str());
    } else {
        lines->appendString(t);
    }
    // Lines added to the list by any other way would not be counted, and each range recorded after
    // them would point too high up.
    ++line_count;
}

// A text missing from the tables adds no line and no count, so a heading may be absent without
// disturbing the ranges.
void FilterReport::appendString(const GString *t)
{
    if (t && t->text())
        appendString(t->text());
}

void FilterReport::appendString(VString *t)
{
    if (t)
        appendString(t->gets());
}

void FilterReport::appendBlankString() { appendString("  "); }

// The report owns these lists between rebuilds. Everything is set to null after deletion, so it
// can run at each rebuild and again in the destructor.
void FilterReport::free_lists()
{
    delete excluded_classes;
    delete excluded_modules;
    delete excluded_functions;
    delete stop_functions;
    delete source_stops;
    // The pattern collections also own their strings, and deleting a collection is not relied on
    // to free them, so the contents go first.
    for (VOrdCollect **p : {&class_patterns, &module_patterns, &function_patterns})
        if (*p) {
            (*p)->freeContents();
            delete *p;
            *p = nullptr;
        }
    excluded_classes = nullptr;
    excluded_modules = nullptr;
    excluded_functions = stop_functions = nullptr;
    source_stops = nullptr;
}

// The outer form respects suspended; a rebuild calls clear_lines directly, having passed that test
// in update_report.
void FilterReport::clear_report(int changed)
{
    if (!suspended)
        clear_lines(changed);
}

void FilterReport::clear_lines(int changed)
{
    free_lists();
    // The pop-up's line and the section ranges are line numbers in the old contents, so they are
    // dropped together with the count they were measured by.
    popup_line = -1;
    line_count = 0;
    for (Range &r : ranges)
        r = Range();
    if (list)
        list->clearList();
    // The mark is set here but not taken back: a call with 0 leaves an earlier change standing.
    if (changed)
        changed_mark = 1;
}

void FilterReport::update_report(int changed)
{
    // A rebuild that updates the views fires the very triggers this report follows, and they come
    // back here through FilterReportUpdate. Without the rebuilding_ test, the nested call would
    // free the lists the outer rebuild is still passing to listeners.
    if (suspended || rebuilding_)
        return;
    EggTimerPeriod busy;
    update_report_and_views(0, changed);
}

void FilterReport::set_range(ReportSection section, int first)
{
    if (line_count >= first) {
        ranges[section].first = first;
        ranges[section].last = line_count;
    }
}

// Callers that want the other windows refreshed pass updateViews, which sends each fresh list out
// with its trigger; update_report passes 0 and refreshes the report alone. This method does not
// test suspended itself.
void FilterReport::update_report_and_views(int updateViews, int changed)
{
    // A counter raised for the life of the local object, so it falls again on every way out of the
    // method, and nested rebuilds keep it above zero until the outermost ends.
    struct Rebuilding {
        int &depth;
        explicit Rebuilding(int &d) : depth(d) { ++depth; }
        ~Rebuilding() { --depth; }
    } rebuilding(rebuilding_);
    // The top line is taken before the list is emptied, as it is the only record of where the user
    // had scrolled to.
    int top = list ? list->get_top_index() : 1;
    hidden_object_descriptions.clear();
    hidden_class_descriptions.clear();
    clear_lines(changed);
    list->hide_updates(1);
    DBCallbacks *callbacks = ApplBase ? &ApplBase->callbacks() : nullptr;

    // The engine options that leave things out.
    if (ApplicationConfig *c = db_ ? db_->config() : nullptr; c && c->filtering_on()) {
        appendString(text("AS_PREFERENCES_TXT"));
        appendBlankString();
        // Builds one line from the kinds that are on. The first pass finds the last of them so the
        // second can put a blank after each but that one: with constructors and members on, the
        // result is the heading, constructors, a blank, members. With none on it returns an empty
        // string and the caller writes no line.
        auto kinds = [](const char *headingKey, std::initializer_list<std::pair<bool, const char *>> parts) {
            std::string line = text_string(headingKey);
            bool any = false;
            const char *last = nullptr;
            for (auto [on, key] : parts)
                if (on)
                    last = key;
            for (auto [on, key] : parts)
                if (on) {
                    line += text_string(key) + (key == last ? "" : " ");
                    any = true;
                }
            return any ? line : std::string();
        };
        // In this group and the next a zero flag means the kind is left out, hence the negations.
        // The third group lists what is included, and there a flag counts just when it equals 1.
        std::string functions = kinds("AS_EX_FUNC_TYPES_TXT", {{!c->ExFC, "AS_CONSTRUCTORS_TXT"},
                                                               {!c->ExFD, "AS_DESTRUCTORS_TXT"},
                                                               {!c->ExFM, "AS_MEMBERS_TXT"},
                                                               {!c->ExFG, "AS_GLOBALS_TXT"}});
        std::string objects = kinds("AS_EX_OBJ_TYPES_TXT", {{!c->ExOH, "AS_HEAP_TXT"},
                                                             {!c->ExOA, "AS_AUTOS_TXT"},
                                                             {!c->ExOS, "AS_STATIC_TXT"},
                                                             {!c->ExOT, "AS_TEMP_TXT"}});
        std::string included = kinds("AS_IN_OBJ_TYPES_TXT", {{c->ExOAG == 1, "AS_AGGR_TXT"},
                                                              {c->ExOB == 1, "AS_BASE_TXT"}});
        for (const std::string &l : {functions, objects, included})
            if (!l.empty())
                appendString(l.c_str());
        appendBlankString();
    }

    // The loaded filter files, as the Filter Files window marks them.
    if (VOrdCollect *loaded = dm_ ? dm_->loaded_filters() : nullptr) {
        if (loaded->count() > 0) {
            appendString(text("AS_FILTER_LOADED_TXT"));
            appendBlankString();
            int first = line_count + 1;
            // The first character of each string is the mark column of the Filter Files window, so
            // "$a.flt" is shown as "a.flt". An empty string has no such column and gives an empty
            // line.
            for (int i = 0; i < loaded->count(); ++i)
                if (auto *s = dynamic_cast<VString *>(loaded->idAt(i)))
                    appendString(*s->gets() ? s->gets() + 1 : "");
            set_range(kSecFilters, first);
            appendBlankString();
        }
        // The collection and its strings belong to the caller, so they are freed even when nothing
        // was loaded.
        loaded->freeContents();
        delete loaded;
    }

    // Classes, modules and member functions: patterns, then names.
    if (db_) {
        // These lists stay in the members after the rebuild, so that a line picked later can be
        // traced back to its record.
        class_patterns = db_->ApdGetExcludedClassREs();
        excluded_classes = db_->ApdGetExcludedClasses();
        module_patterns = db_->ApdGetExcludedModuleREs();
        excluded_modules = db_->ApdGetExcludedModules();
        function_patterns = db_->ApdGetExcludedFunctionREs();
        excluded_functions = db_->ApdGetExcludedFunctions();
    }
    // A group's heading comes before whichever of its two lists has lines.
    auto group = [&](const char *heading, VOrdCollect *patterns, auto *records, ReportSection patternSection,
                     ReportSection recordSection) {
        int npatterns = patterns ? patterns->count() : 0;
        int nrecords = records ? records->count() : 0;
        if (npatterns + nrecords > 0) {
            appendString(text(heading));
            appendBlankString();
        }
        if (npatterns > 0) {
            int first = line_count + 1;
            for (int i = 0; i < npatterns; ++i)
                if (auto *s = dynamic_cast<VString *>(patterns->idAt(i)))
                    appendString(s->gets());
            set_range(patternSection, first);
            appendBlankString();
        }
        if (nrecords > 0) {
            int first = line_count + 1;
            list->expand_strTable(nrecords);
            for (int i = 0; i < nrecords; ++i) {
                const char *n = records->element(i)->name();
                appendString(n ? n : "");
            }
            set_range(recordSection, first);
            appendBlankString();
        }
    };
    group("AS_EX_CLASSES_TXT", class_patterns, excluded_classes, kSecClassPatterns, kSecClasses);
    // The listeners get the report's own list, not a copy, and it lives until the next
    // clear_lines. An empty list is sent too, so that views can show that nothing is excluded any
    // more.
    if (updateViews && callbacks && excluded_classes)
        callbacks->FireTrigger(kTrigClassInclusion, excluded_classes, 2);
    group("AS_EX_MODULES_TXT", module_patterns, excluded_modules, kSecModulePatterns, kSecModules);
    if (updateViews && callbacks && excluded_modules)
        callbacks->FireTrigger(kTrigModuleInclusion, excluded_modules, 0);
    group("AS_EX_FUNCTIONS_TXT", function_patterns, excluded_functions, kSecFunctionPatterns, kSecFunctions);
    if (updateViews && callbacks && excluded_functions)
        callbacks->FireTrigger(kTrigFunctionInclusion, excluded_functions, 1);

    // Stop points on function entry and exit.
    stop_functions = db_ ? db_->ApdGetFunctionsWithBreakPoints(1) : nullptr;
    if (stop_functions && stop_functions->count() > 0) {
        appendString(text("AS_FUNCTION_BPS_TXT"));
        appendBlankString();
        int first = line_count + 1;
        bool entries = false, exits = false;
        for (int i = 0; i < stop_functions->count(); ++i) {
            Sp<ApdFunction> &f = stop_functions->function(i);
            // Both flags choose the entry-and-exit text and entry alone the entry text; all other
            // cases fall to the exit text. The running entries and exits then tell which triggers
            // are due, so a list with entry stops alone fires just the entry one.
            bool in = f->stop_on_entry(), out = f->stop_on_exit();
            entries = entries || in;
            exits = exits || out;
            GString line;
            line.gsprintf(text(in && out ? "AS_ENTRY_EXIT_TXT" : in ? "AS_ENTRY_TXT" : "AS_EXIT_TXT"),
                          f->name() ? f->name() : "");
            appendString(&line);
        }
        set_range(kSecFunctionStops, first);
        appendBlankString();
        if (updateViews && callbacks) {
            if (entries)
                callbacks->FireTrigger(kTrigEntryStops, stop_functions, 2);
            if (exits)
                callbacks->FireTrigger(kTrigExitStops, stop_functions, 3);
        }
    }

    // Stop points on source lines.
    source_stops = db_ ? db_->ApdGetSourceBreakPoints() : nullptr;
    if (source_stops && source_stops->count() > 0) {
        appendString(text("AS_SOURCE_BPS_TXT"));
        appendBlankString();
        int first = line_count + 1;
        for (int i = 0; i < source_stops->count(); ++i) {
            Sp<ApdSource> &s = source_stops->source(i);
            GString where;
            where.gsprintf(text("AS_LINE_OF_FILE_TXT"), s->line(), s->name() ? s->name() : "");
            std::string line = where.text() ? where.text() : "";
            const GString *condition = s->condition();
            bool conditional = condition && condition->gstrlen() > 0;
            bool stops = s->break_flag() != 0, logs = s->display_flag() != 0;
            if (stops || logs) {
                // Three choices, with or without a condition and stop, log or both, give six
                // texts. A stop with condition "x > 3" that also logs takes AS_COND_BREAK_LOG_TXT;
                // the same stop without a condition takes AS_UNCOND_BREAK_LOG_TXT.
                const char *key = conditional ? (stops && logs ? "AS_COND_BREAK_LOG_TXT"
                                                 : stops       ? "AS_COND_BREAK_TXT"
                                                               : "AS_COND_LOG_TXT")
                                              : (stops && logs ? "AS_UNCOND_BREAK_LOG_TXT"
                                                 : stops       ? "AS_UNCOND_BREAK_TXT"
                                                               : "AS_UNCOND_LOG_TXT");
                GString part;
                part.gsprintf(text(key), conditional && condition->text() ? condition->text() : "");
                line += std::string(" ") + (part.text() ? part.text() : "");
            }
            // A count of 1 or less adds nothing to the line. A count of 3 passes 3 and "rd" to the
            // text.
            if (s->break_count() > 1) {
                GString every;
                every.gsprintf(text("AS_EVERY_N_TIME_TXT"), s->break_count(), nth_postfix(s->break_count()));
                line += std::string(" ") + (every.text() ? every.text() : "");
            }
            if (s->threads() && *s->threads()) {
                GString thread;
                thread.gsprintf(text(ApplicationThread::task_support() ? "FOR_TASK_TXT" : "FOR_THREAD_TXT"),
                                s->threads());
                line += std::string(" ") + (thread.text() ? thread.text() : "");
            }
            // All parts are gathered into one string first, so a source stop takes exactly one
            // line and its place in the range is its index in source_stops.
            appendString(line.c_str());
        }
        set_range(kSecSourceStops, first);
        appendBlankString();
        if (updateViews && callbacks)
            callbacks->FireTrigger(kTrigSourceStops, source_stops, 5);
    }

    // Hidden objects and classes of the reference, creation and ordered
    // views.
    for (int view = 0; view < 3 && db_; ++view) {
        // Unlike the lists above, this one is freed at the end of the pass, so whatever is needed
        // later must be copied out of it.
        std::unique_ptr<HiddenObjects> objects(db_->ApplGetHiddenObjects(view));
        if (objects && objects->count() > 0) {
            appendString(text(kHidden[view].objects));
            appendBlankString();
            int first = line_count + 1;
            for (int i = 0; i < objects->count(); ++i) {
                HiddenObject *o = objects->at(i);
                std::unique_ptr<char, decltype(&::free)> d(o->description(), &::free);
                // An entry is added even when there is no description, because the vector runs
                // parallel to the object lines through all three views: with two objects in the
                // first view, the second view's first object has description 2. The class
                // descriptions below work the same way.
                hidden_object_descriptions.push_back(d ? d.get() : "");
                GString line;
                line.gsprintf(text(o->branchD ? "HIDE_OBJ_BRANCH_TXT" : "HIDE_OBJ_TXT"),
                              o->object_nameD ? o->object_nameD : "", o->class_nameD ? o->class_nameD : "",
                              o->instanceD);
                appendString(&line);
            }
            set_range(kHidden[view].objectSection, first);
            appendBlankString();
        }
        std::unique_ptr<HiddenClasses> classes(db_->ApplGetHiddenClasses(view));
        if (classes && classes->count() > 0) {
            appendString(text(kHidden[view].classes));
            appendBlankString();
            int first = line_count + 1;
            for (int i = 0; i < classes->count(); ++i) {
                HiddenClass *c = classes->at(i);
                std::unique_ptr<char, decltype(&::free)> d(c->description(), &::free);
                hidden_class_descriptions.push_back(d ? d.get() : "");
                GString line;
                line.gsprintf(text("HIDE_CLSS_TXT"), c->class_nameD ? c->class_nameD : "");
                appendString(&line);
            }
            set_range(kHidden[view].classSection, first);
            appendBlankString();
        }
    }

    // An empty report still gets one blank line; it belongs to no section range.
    if (line_count == 0)
        appendBlankString();
    show_name();
    list->hide_updates(0);
    // The old top line is put back after drawing is allowed again, once the new lines are in
    // place.
    if (!building)
        list->setPos(top);
    if (changed)
        changed_mark = 1;
}
