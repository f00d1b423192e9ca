// The activity-set report's line commands and its Include and Exclude
// menus: single items of the set undone from their lines, all or the
// selected ones at once, exclusions added by pattern.
//
// A change the report asks for fires the data model's triggers, on which
// the report rebuilds and frees the lists its lines stand for: each command
// takes what it needs of them (handles, pattern texts) before it asks.
#include "navfilters/filterreport.h"

#include "asking.h"

#include <appdb/appdb.h>
#include <model/apdclass.h>
#include <model/apdfunc.h>
#include <model/apdmod.h>
#include <model/apdsrc.h>
#include <navbase/fault.h>
#include <navdisplay/displaymgr.h>
#include <navkit/navkit.h>
#include <navviews/menus.h>
#include <navwidgets/eggtimer.h>
#include <navwidgets/ltoolbar.h>
#include <views/vstring.h>

#include <Xm/List.h>

namespace {

const char kSource[] = "filtrept";

// Gives back a copy, so the text outlives the collection. A null collection, or an entry that is
// not a VString, gives an empty string, which the single-line pattern commands take as nothing to
// do.
std::string pattern_at(VOrdCollect *patterns, int i)
{
    auto *s = patterns ? dynamic_cast<VString *>(patterns->idAt(i)) : nullptr;
    return s ? s->gets() : "";
}

// The entry of the pop-up line in its section's list, in a collection of
// its own (null when the line stands for none).
template <class Collection>
std::unique_ptr<Collection> entry_of(Collection *list, int i)
{
    // The index comes from the line clicked, so one below zero or past the end is an ordinary
    // case: the caller gets null and leaves without asking the data model for anything.
    if (!list || i < 0 || i >= list->count())
        return nullptr;
    auto one = std::make_unique<Collection>(1);
    one->set(list->element(i), 0);
    return one;
}

// The entries of `indices` of a list, in a new collection.
template <class Collection>
std::unique_ptr<Collection> some_of(Collection *list, const std::vector<int> &indices)
{
    // The indices are used unchecked and the list must not be null: callers pass positions that
    // counted() in include_list has already held below the list's count, and skip the call when
    // there are none.
    auto some = std::make_unique<Collection>(int(indices.size()));
    for (size_t i = 0; i < indices.size(); ++i)
        some->set(list->element(indices[i]), int(i));
    return some;
}

}  // namespace

// ---- the pop-up -----------------------------------------------------------------

int FilterReport::popup_menu_for_line() const
{
    const int l = popup_line + 1;
    struct Choice {
        ReportSection section;
        int menu;
    };
    // Pairs each section with its menu. The -1 for function stops is only a placeholder, as their
    // menu depends on which stops the function has; the three hidden-object sections share one
    // menu, and so do the three hidden-class ones.
    static const Choice order[] = {
        {kSecFilters, kMenuFilterPopup},           {kSecClasses, kMenuClassPopup},
        {kSecModules, kMenuModulePopup},           {kSecFunctions, kMenuFunctionPopup},
        {kSecFunctionStops, -1},                   {kSecSourceStops, kMenuSourceStopPopup},
        {kSecClassPatterns, kMenuClassPatternPopup}, {kSecModulePatterns, kMenuModulePatternPopup},
        {kSecFunctionPatterns, kMenuFunctionPatternPopup}, {kSecRefHiddenObjects, kMenuRevealObjectsPopup},
        {kSecCrtHiddenObjects, kMenuRevealObjectsPopup},   {kSecOrdHiddenObjects, kMenuRevealObjectsPopup},
        {kSecRefHiddenClasses, kMenuRevealClassesPopup},   {kSecCrtHiddenClasses, kMenuRevealClassesPopup},
        {kSecOrdHiddenClasses, kMenuRevealClassesPopup},
    };
    for (const Choice &c : order) {
        if (!ranges[c.section].holds(l))
            continue;
        if (c.section != kSecFunctionStops)
            return c.menu;
        int i = l - ranges[c.section].first;
        if (!stop_functions || i >= stop_functions->count())
            return -1;
        Sp<ApdFunction> &f = stop_functions->function(i);
        bool in = f->stop_on_entry(), out = f->stop_on_exit();
        // A function with just one kind of stop gets the menu for that kind. The combined menu
        // serves one with both, and also one with neither.
        return in && !out ? kMenuEntryStopPopup : out && !in ? kMenuExitStopPopup : kMenuEntryExitStopPopup;
    }
    return -1;
}

void FilterReport::popupAt(int x, int y)
{
    // A negative menu means the line has nothing to offer, and no pop-up appears.
    int menu = popup_menu_for_line();
    if (menu >= 0 && drawing_area->menus)
        drawing_area->menus->popupAt(menu, x, y);
}

void FilterReport::list_popup(QRKListBox *, int line, int, int sx, int sy)
{
    // The line must be set first: popupAt picks the menu from popup_line, and the menu's command
    // later finds its entry through it too.
    set_popup_line(line);
    popupAt(sx, sy);
}

// ---- single lines -----------------------------------------------------------------

long FilterReport::unload_filter(VObject &)
{
    if (!list || popup_line < 0)
        return 1;
    // The line's text is itself the filter's name. It is copied here because unloading and the
    // update after it may rebuild the list it was read from.
    std::string name = list->stringAt(popup_line).gets();
    if (dm_) {
        dm_->unload_filter(name.c_str());
        dm_->filterreport_update(0);
    }
    return 1;
}

long FilterReport::include_class(VObject &)
{
    std::unique_ptr<ApdClasses> one = entry_of(excluded_classes, entry_index(kSecClasses));
    if (!one || !db_)
        return 1;
    // Started only once there is something to ask for, and in force until the function returns, so
    // it covers the update of the classes as well.
    EggTimerPeriod busy;
    db_->ApdSetClasses(one.get(), 1, ApplicationDatabase::kByList, 1);
    // Classes need this second call after every change to them, by list or by pattern; modules and
    // functions have no counterpart here.
    db_->updateClasses(one.get());
    return 1;
}

long FilterReport::include_module(VObject &)
{
    std::unique_ptr<ApdModules> one = entry_of(excluded_modules, entry_index(kSecModules));
    if (!one || !db_)
        return 1;
    EggTimerPeriod busy;
    db_->ApdSetModules(one.get(), 1, ApplicationDatabase::kByList, 1);
    return 1;
}

long FilterReport::include_member_function(VObject &)
{
    std::unique_ptr<ApdFunctions> one = entry_of(excluded_functions, entry_index(kSecFunctions));
    if (!one || !db_)
        return 1;
    EggTimerPeriod busy;
    db_->ApdSetFunctions(one.get(), 1, ApplicationDatabase::kByList, 1);
    return 1;
}

// Clears one kind of stop from the line's function: exitStop 1 means the exit stop, 0 the entry
// stop. The other kind is left as it is, so a function with both needs both commands.
void FilterReport::remove_stop(int exitStop)
{
    std::unique_ptr<ApdFunctions> one = entry_of(stop_functions, entry_index(kSecFunctionStops));
    if (!one || !db_)
        return;
    Sp<ApdFunction> &f = one->function(0);
    // Nothing is asked of the data model when the function does not have this kind of stop.
    if (!(exitStop ? f->stop_on_exit() : f->stop_on_entry()))
        return;
    EggTimerPeriod busy;
    db_->ApdSetFunctions(one.get(), 1, exitStop ? ApplicationDatabase::kExitStop : ApplicationDatabase::kEntryStop, 0);
}

long FilterReport::remove_entry_bp(VObject &)
{
    remove_stop(0);
    return 1;
}

long FilterReport::remove_exit_bp(VObject &)
{
    remove_stop(1);
    return 1;
}

long FilterReport::remove_sourceline_bp(VObject &)
{
    std::unique_ptr<ApdSources> one = entry_of(source_stops, entry_index(kSecSourceStops));
    if (!one || !db_)
        return 1;
    EggTimerPeriod busy;
    db_->ApdSetSources(one.get(), 1, ApplicationDatabase::kSourceStop, 0);
    return 1;
}

// Shared by the Include commands, which pass include as 1, and the Exclude ones, which pass 0. The
// pattern must stay valid through the whole call, so callers pass text from a string of their own,
// not from the report's collections.
void FilterReport::set_by_pattern(ReportSection section, const char *pattern, int include)
{
    if (!db_)
        return;
    switch (section) {
    case kSecClassPatterns: {
        // The matches belong to this function and are freed on leaving the case. The set call is
        // made even when there are none, since the pattern itself goes with it; only updateClasses
        // is skipped for null.
        std::unique_ptr<ApdClasses> matching(db_->ApdGetClasses(pattern));
        db_->ApdSetClasses(matching.get(), 1, ApplicationDatabase::kByPattern, include, pattern);
        if (matching)
            db_->updateClasses(matching.get());
        break;
    }
    case kSecModulePatterns: {
        std::unique_ptr<ApdModules> matching(db_->ApdGetModules(pattern));
        db_->ApdSetModules(matching.get(), 1, ApplicationDatabase::kByPattern, include, pattern);
        break;
    }
    // Function patterns come here, as would any section other than the two above.
    default: {
        std::unique_ptr<ApdFunctions> matching(db_->ApdGetFunctions(pattern));
        db_->ApdSetFunctions(matching.get(), 1, ApplicationDatabase::kByPattern, include, pattern);
        break;
    }
    }
}

long FilterReport::include_class_re(VObject &)
{
    std::string p = pattern_at(class_patterns, entry_index(kSecClassPatterns));
    if (!p.empty()) {
        EggTimerPeriod busy;
        set_by_pattern(kSecClassPatterns, p.c_str(), 1);
    }
    return 1;
}

long FilterReport::include_module_re(VObject &)
{
    std::string p = pattern_at(module_patterns, entry_index(kSecModulePatterns));
    if (!p.empty()) {
        EggTimerPeriod busy;
        set_by_pattern(kSecModulePatterns, p.c_str(), 1);
    }
    return 1;
}

long FilterReport::include_member_function_re(VObject &)
{
    std::string p = pattern_at(function_patterns, entry_index(kSecFunctionPatterns));
    if (!p.empty()) {
        EggTimerPeriod busy;
        set_by_pattern(kSecFunctionPatterns, p.c_str(), 1);
    }
    return 1;
}

// The descriptions of all three views lie in one vector, in the order of the sections array, so a
// line's position is its place in its own section plus the sizes of the sections before it.
void FilterReport::reveal_line(const ReportSection (&sections)[3], const std::vector<std::string> &descriptions,
                               const char *fault)
{
    // The line's description: those of the earlier views' sections first.
    int before = 0;
    for (int view = 0; view < 3; ++view) {
        const Range &r = ranges[sections[view]];
        if (r.holds(popup_line + 1)) {
            size_t at = size_t(before + entry_index(sections[view]));
            if (at >= descriptions.size())
                break;
            // A copy, because the reveal may rebuild the report and with it the vector this refers
            // to.
            std::string description = descriptions[at];
            if (dm_)
                dm_->reveal(view, description.c_str());
            return;
        }
        // A first line of 0 marks a section that is not in the report and adds nothing to the
        // count.
        if (r.first > 0)
            before += r.last - r.first + 1;
    }
    // Reached when the line is in none of the three sections, or when its position lies past the
    // descriptions.
    report_fault(kSource, __LINE__, "%s", fault);
}

long FilterReport::reveal_objects(VObject &)
{
    static const ReportSection sections[3] = {kSecRefHiddenObjects, kSecCrtHiddenObjects, kSecOrdHiddenObjects};
    reveal_line(sections, hidden_object_descriptions, "no objects in reveal");
    return 1;
}

long FilterReport::reveal_classes(VObject &)
{
    static const ReportSection sections[3] = {kSecRefHiddenClasses, kSecCrtHiddenClasses, kSecOrdHiddenClasses};
    reveal_line(sections, hidden_class_descriptions, "no classes in reveal");
    return 1;
}

// ---- Include and Exclude menus ------------------------------------------------------

int FilterReport::send_it(int selectedOnly, int index)
{
    if (!selectedOnly)
        return 1;
    // Motif counts list positions from 1, the caller's index from 0. Without a list widget no line
    // counts as selected.
    return list && list->list() && XmListPosSelected(list->list(), index + 1) ? 1 : 0;
}

long FilterReport::include_all(VObject &)
{
    include_list(0);
    return 1;
}

long FilterReport::include_selected(VObject &)
{
    include_list(1);
    return 1;
}

// Undoes the items of each section in turn, all of them or just the selected ones. Included items
// go by list, stops are cleared, patterns are included again by their text, and one update at the
// end shows the result.
void FilterReport::include_list(int selectedOnly)
{
    EggTimerPeriod busy;
    // Lists, ranges and the selection are read again for every section, after earlier sections
    // have already changed the data. They must stay as they are until the last one is done, so
    // suspended is cleared only after that.
    suspended = 1;
    if (list)
        list->hide_updates(1);
    // The counted entries of a section: positions in its list.
    auto counted = [&](ReportSection section, int size) {
        std::vector<int> out;
        const Range &r = ranges[section];
        for (int line = r.first; r.first > 0 && line <= r.last; ++line)
            if (line - r.first < size && send_it(selectedOnly, line - 1))
                out.push_back(line - r.first);
        return out;
    };
    if (db_) {
        if (std::vector<int> c = counted(kSecClasses, excluded_classes ? excluded_classes->count() : 0);
            !c.empty()) {
            std::unique_ptr<ApdClasses> some = some_of(excluded_classes, c);
            db_->ApdSetClasses(some.get(), 1, ApplicationDatabase::kByList, 1);
            db_->updateClasses(some.get());
        }
        if (std::vector<int> c = counted(kSecModules, excluded_modules ? excluded_modules->count() : 0);
            !c.empty()) {
            std::unique_ptr<ApdModules> some = some_of(excluded_modules, c);
            db_->ApdSetModules(some.get(), 1, ApplicationDatabase::kByList, 1);
        }
        if (std::vector<int> c = counted(kSecFunctions, excluded_functions ? excluded_functions->count() : 0);
            !c.empty()) {
            std::unique_ptr<ApdFunctions> some = some_of(excluded_functions, c);
            db_->ApdSetFunctions(some.get(), 1, ApplicationDatabase::kByList, 1);
        }
        std::vector<int> stops = counted(kSecFunctionStops, stop_functions ? stop_functions->count() : 0);
        // Entry stops go in the first pass and exit stops in the second, as each call clears one
        // kind. A function with both is picked in both passes.
        for (int exitStops = 0; exitStops < 2; ++exitStops) {
            std::vector<int> which;
            for (int i : stops) {
                Sp<ApdFunction> &f = stop_functions->function(i);
                if (exitStops ? f->stop_on_exit() : f->stop_on_entry())
                    which.push_back(i);
            }
            if (which.empty())
                continue;
            std::unique_ptr<ApdFunctions> some = some_of(stop_functions, which);
            db_->ApdSetFunctions(some.get(), 1, exitStops ? ApplicationDatabase::kExitStop : ApplicationDatabase::kEntryStop, 0);
        }
        if (std::vector<int> c = counted(kSecSourceStops, source_stops ? source_stops->count() : 0); !c.empty()) {
            std::unique_ptr<ApdSources> some = some_of(source_stops, c);
            db_->ApdSetSources(some.get(), 1, ApplicationDatabase::kSourceStop, 0);
        }
        // The three collection pointers are taken once, before any pattern is set, so the
        // collections must outlast the whole loop.
        const std::pair<ReportSection, VOrdCollect *> patterns[3] = {{kSecClassPatterns, class_patterns},
                                                                      {kSecModulePatterns, module_patterns},
                                                                      {kSecFunctionPatterns, function_patterns}};
        for (auto [section, collection] : patterns)
            for (int i : counted(section, collection ? collection->count() : 0)) {
                std::string p = pattern_at(collection, i);
                set_by_pattern(section, p.c_str(), 1);
            }
    }
    // Cleared before the update is asked for, so that this rebuild is not itself held back.
    // Without a display manager the report updates itself.
    suspended = 0;
    if (dm_)
        dm_->filterreport_update(1);
    else
        update_report(1);
    // Comes after the update, pairing with the call at the top, so that the rebuild falls within
    // the hidden span too.
    if (list)
        list->hide_updates(0);
}

bool FilterReport::get_regular_expression(std::string *pattern)
{
    std::string title = table_string(0, "REGULAR_EXP_TITLE");
    std::string prompt = table_string(1, "ENTER_REGULAR_EXPRESSION_TXT");
    return filterask::input(title.c_str(), prompt.c_str(), "", this, pattern);
}

void FilterReport::exclude_by_pattern(ReportSection section)
{
    std::string pattern;
    // No pattern from the dialog means no change. The busy period starts only after this, so it
    // does not run while the user is typing.
    if (!get_regular_expression(&pattern))
        return;
    EggTimerPeriod busy;
    set_by_pattern(section, pattern.c_str(), 0);
}

long FilterReport::exclude_classes_by_re(VObject &)
{
    exclude_by_pattern(kSecClassPatterns);
    return 1;
}

long FilterReport::exclude_modules_by_re(VObject &)
{
    exclude_by_pattern(kSecModulePatterns);
    return 1;
}

long FilterReport::exclude_member_functions_by_re(VObject &)
{
    exclude_by_pattern(kSecFunctionPatterns);
    return 1;
}
