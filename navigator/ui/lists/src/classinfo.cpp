// The class list window and its place in the display manager.
#include "navlists/classinfo.h"

#include "navlists/datainfo.h"
#include "navlists/symbolinfo.h"

#include <navviews/assistantlink.h>
#include <appdb/appdb.h>
#include <appstate/appinfo.h>
#include <appstate/appstate.h>
#include <model/apdclass.h>
#include <model/apdfile.h>
#include <model/apdfposn.h>
#include <model/apdfunc.h>
#include <model/apdmemb.h>
#include <navbase/gtables.h>
#include <navbase/vgstring.h>
#include <navclasses/classprefs.h>
#include <navclasses/classview.h>
#include <navdisplay/displaymgr.h>
#include <navkit/navkit.h>
#include <navwidgets/eggtimer.h>
#include <navwidgets/icons.h>
#include <navwidgets/panel.h>
#include <navwidgets/rsfile.h>
#include <navwidgets/tbars.h>
#include <views/vnotifier.h>
#include <views/vstring.h>

#include <memory>
#include <optional>

// Shows the loaded program's classes in a filtered list and runs commands on one line's class,
// opening further windows that this one owns. A database query gives a class list, and a table
// from visible line to index in that list ties the two together, so commands and mark updates go
// through the table. Menu and tool bar commands first copy the selected line into the pop-up line,
// then share the code of the pop-up commands. Inclusion changes are sent to the engine, and the
// marks move only when a trigger comes back. An entry object owns the window for the display
// manager, and the Class View gets openers for the same data member and symbol windows.
extern VClass InfoCls;
V_DEFINE_CLASS(ClassInfo, Info)

namespace {
constexpr const char *kSection = "Class Information";
// The name class_with_source compares against to refuse commands that need a source position.
constexpr const char *kGlobal = "[Global]";
// Given to the list as its indentation, so that the "x" of an excluded class has room in front of
// the name.
constexpr int kMarkerColumn = 5;
// Menus of "clasinfj" by number.
enum { MenuActions, MenuFind, MenuPopup, MenuSymbols, MenuPopupSymbols, MenuXref, MenuPopupXref };

// Builds the caption from the table's format, the window kind and the program name. The program
// name is empty when no application or name is known, and without a format the two are joined by "
// - ". The formatted VString is owned here and freed once its text is copied into the result.
std::string title_text()
{
    const GString *format = GStringTables::GetGString(0, "TITLE_FORMAT_APP");
    std::string kind = listwin::text(0, "CLASSLIST_TITLE");
    const char *app = appinfo && appinfo->get_appname() ? appinfo->get_appname() : "";
    std::unique_ptr<VString> t(format ? VGString::gsprintf(format, kind.c_str(), app) : nullptr);
    return t ? t->gets() : kind + " - " + app;
}
}  // namespace

// The navigator's class tool bar, and after its eight buttons the two of
// the activity set that a tour of the assistant points at: Exclude all and
// Include selected, 31 pixels apart as the others.
class ClassListToolBar : public JCLVToolBar {
public:
    // The base class lays out its own buttons first, so `count` on return marks where the two
    // added here begin. Only buttons from that index on are set up in the loop, since the base has
    // already done its own. The data file stays accessed until the loop is over, and each access
    // needs its matching deaccess.
    void setup_data() override
    {
        JCLVToolBar::setup_data();
        RSFile *file = RSFiles::access(main_data_file);
        int first = count;
        b_add("EXVExAllBtn", table_text(2, "CLASSES_EXALL_BTTN_MSG"), 250, 1, 0);
        b_add("EXVInSelBtn", table_text(2, "CLASSES_INSEL_BTTN_MSG"), 281, 1, 0);
        for (int i = first; i < count; ++i)
            buttons[i]->setup_data();
        RSFiles::deaccess(file);
    }
};

ClassInfo::ClassInfo() = default;

// The rows stand in the order of the Menu enumeration above and the entries in item order, so
// moving either one binds items to the wrong handlers. Rows for the window's own menus use the
// nonpopup_ forms, which take the selected line; pop-up rows name the commands directly, because
// list_popup has already set the line.
const VizoMenuMethods &ClassInfo::menuMethods()
{
    static const VizoMenuMethods table = {
        {menuMethod(ClassInfo, nonpopup_editdefinition), menuMethod(ClassInfo, nonpopup_own_member_functions),
         menuMethod(ClassInfo, nonpopup_own_data_members), menuMethod(ClassInfo, preferences)},
        {menuMethod(ClassInfo, list_find), menuMethod(ClassInfo, list_repeat_find)},
        {menuMethod(ClassInfo, editdefinition), menuMethod(ClassInfo, own_member_functions),
         menuMethod(ClassInfo, own_data_members)},
        {menuMethod(ClassInfo, nonpopup_enum_symbol), menuMethod(ClassInfo, nonpopup_const_symbol)},
        {menuMethod(ClassInfo, enum_symbol), menuMethod(ClassInfo, const_symbol)},
        {menuMethod(ClassInfo, nonpopup_class_hierarchy), menuMethod(ClassInfo, nonpopup_file)},
        {menuMethod(ClassInfo, class_hierarchy), menuMethod(ClassInfo, file)},
    };
    return table;
}

// Builds the window from the top down, fills the list, and registers for inclusion changes last,
// when there is a list for the trigger to mark.
ClassInfo::ClassInfo(VWindow *parent, DisplayMgr *mgr) : Info(parent, mgr, OwnerClassInfo), dm(mgr)
{
    tell = listwin::warning_box(this);
    show_anonymous = profile_int(kSection, "ShowAnonymousStructs", 0);
    int x, y, w, h;
    getsize(&x, &y, &w, &h);
    // May change the left edge and width, so it has to run before the frame is made and before the
    // children take their width from `w`.
    keep_beside_assistant(&x, &w);
    (*this)(VFrame(x, y, w, h), StyleCaption | StyleSizable | StyleCloseBox);
    setTitle(title_text().c_str());
    menus = new VizoMenuCollection("clasinfj", this, menuMethods());

    toolbar = new ClassListToolBar;
    toolbar->frame = VFrame(0, 0, w, 30);
    toolbar->setup_data();
    toolbar->create(this);
    toolbar->bind(this, {
        {"EditBtn", methodOf(ClassInfo, nonpopup_editdefinition)},
        {"SubFuncBtn", methodOf(ClassInfo, nonpopup_own_member_functions)},
        {"SubDataBtn", methodOf(ClassInfo, nonpopup_own_data_members)},
        {"SymbEnumBtn", methodOf(ClassInfo, nonpopup_enum_symbol)},
        {"SymbConstBtn", methodOf(ClassInfo, nonpopup_const_symbol)},
        {"XRefClassViewBtn", methodOf(ClassInfo, nonpopup_class_hierarchy)},
        {"XRefFileListBtn", methodOf(ClassInfo, nonpopup_file)},
        {"PrefsBtn", methodOf(ClassInfo, preferences)},
        {"EXVExAllBtn", methodOf(ClassInfo, exclude_all)},
        {"EXVInSelBtn", methodOf(ClassInfo, include_selected)},
    });

    // The tool bar and the filter box take 30 pixels each: in a window 400 high the list starts at
    // 30 and is 340 high, and the filter box starts at 370.
    create_listbox(parent, mgr, 30, w, h - 60, 0, OwnerClassInfo);
    list->set_indentation(kMarkerColumn);
    filterbox = create_filterbox(nullptr, "*", this, methodOf(ClassInfo, filter_changed), 0, h - 30, w, 1, list);
    do_attachments();
    list->allow_popup_menu(this, OwnerClassInfo);
    list->set_selection_method(0);
    list->uponClick(this, nullptr, methodOf(ClassInfo, nonpopup_editdefinition));
    list->set_font(QRKListBox::default_fontname(), QRKListBox::default_fontsize());
    // Redrawing is held back while the lines are appended one by one, then let go once for the
    // whole list.
    list->hide_updates(1);
    fill_listbox("*");
    list->hide_updates(0);
    if (ApplBase) {
        // The database is remembered so that the destructor unregisters only if the same one is
        // still current; by then it may have been destroyed or replaced.
        registered_ = ApplBase;
        ApplBase->callbacks().Register(kTrigClassInclusion, ClassInfoUpdateClasses, this);
    }
}

ClassInfo::~ClassInfo()
{
    if (!list)
        return;   // the registry's empty instance
    // The trigger is unregistered before anything is freed, because its callback would use
    // `classes` and the list. The window's own settings are written while the window still exists,
    // and before the windows it keeps write theirs.
    hide();
    if (registered_ && registered_ == ApplBase)
        ApplBase->callbacks().Unregister(kTrigClassInclusion, ClassInfoUpdateClasses, this);
    save_own_settings();
    // Newest first; none of them comes back to a window going away.
    for (auto it = methinfos.rbegin(); it != methinfos.rend(); ++it) {
        (*it)->opening.owner = nullptr;
        delete *it;
    }
    methinfos.clear();
    while (!datainfos.empty()) {
        DataInfo *d = datainfos.back();
        // Taken off the list before the delete: the window was given a callback to
        // delete_datainfo, which then finds nothing to erase.
        datainfos.pop_back();
        delete d;
    }
    while (!symbolinfos.empty()) {
        SymbolInfo *s = symbolinfos.back();
        symbolinfos.pop_back();
        delete s;
    }
    delete classes;
}

void ClassInfo::getsize(int *x, int *y, int *w, int *h) { listwin::getsize(kSection, x, y, w, h); }

// Saves the position as well as the size, so the window reopens where it stood.
void ClassInfo::savesize() { listwin::savesize(this, kSection, true); }

void ClassInfo::save_own_settings()
{
    savesize();
    profile_write(kSection, "ShowAnonymousStructs", std::to_string(show_anonymous).c_str());
}

// Writes the same settings as closing does but leaves every window open. The order follows the
// destructor: this window first, then function, data member and symbol windows.
void ClassInfo::save_places()
{
    save_own_settings();
    listwin::save_newest_first(methinfos, &MethodInfo::save_places);
    listwin::save_newest_first(datainfos, &DataInfo::savesize);
    listwin::save_newest_first(symbolinfos, &SymbolInfo::savesize);
}

// The entry owns the window, so closing goes through the display manager instead of deleting here.
// If the manager destroys the entry in this call, this object goes with it, so nothing may touch a
// member afterwards.
void ClassInfo::exit(VMenuItem *)
{
    if (dm && entry)
        dm->view_exit(entry);
}

// Appends to the list as it stands and overwrites `classes` without freeing it, so a caller must
// have emptied both, as refill does. With no database or no result the count is zero and only the
// placeholder or the notice is shown.
void ClassInfo::fill_listbox(const char *filter)
{
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    classes = db ? db->ApdGetClasses(filter) : nullptr;
    line_class.clear();
    int n = classes ? classes->count() : 0;
    if (n > 0)
        list->expand_strTable(n);
    for (int i = 0; i < n; ++i) {
        Sp<ApdClass> &c = classes->classp(i);
        if (!c.id() || !c->name() || (!show_anonymous && c->anonymous()))
            continue;
        // appendString takes a writable buffer, so the name is copied together with its
        // terminating zero.
        std::vector<char> line(c->name(), c->name() + strlen(c->name()) + 1);
        list->appendString(line.data());
        line_class.push_back(i);
    }
    // Marks are placed by line number, in a second pass when all the lines exist.
    for (size_t line = 0; line < line_class.size(); ++line)
        if (!classes->classp(line_class[line])->included())
            list->place_marker('x', int(line));
    // A filter that finds nothing says so on the list it emptied: an empty
    // list alone looked like a load that failed.
    if (line_class.empty() && filter && *filter && strcmp(filter, "*") != 0)
        list->show_empty_notice(listwin::message("NO_CLASS_MATCHES_MSG", filter));
    else if (line_class.empty())
        list->appendString(const_cast<char *>(BlankListBoxLine), 0);
    list->set_to_top();
}

// The old class list is freed only here and in the destructor. The pointer is cleared at once so
// that it never refers to the deleted list while the new one is fetched. Pointers earlier obtained
// from class_of_line must not be used after this.
void ClassInfo::refill(const char *filter)
{
    EggTimerPeriod busy;
    list->hide_updates(1);
    list->clearList();
    delete classes;
    classes = nullptr;
    fill_listbox(filter);
    list->hide_updates(0);
}

// The filter box passes its text as a VString; the cast is unchecked, so this must not be bound to
// a control that sends another kind of object.
long ClassInfo::filter_changed(VObject &pattern)
{
    refill(static_cast<VString &>(pattern).gets());
    return 1;
}

// Reads exactly one argument, the changed classes, so the trigger must pass an ApdClasses pointer
// first. `window` is the `this` given at registration, and the same function and pointer are used
// to unregister.
int ClassInfo::ClassInfoUpdateClasses(void *window, va_list args)
{
    static_cast<ClassInfo *>(window)->update_classes(va_arg(args, ApdClasses *));
    return 1;
}

void ClassInfo::update_classes(ApdClasses *changed)
{
    bool any = false;
    for (int i = 0; changed && classes && i < changed->count(); ++i) {
        Sp<ApdClass> &c = changed->classp(i);
        int index = classes->index_of(c);
        auto at = std::find(line_class.begin(), line_class.end(), index);
        if (index < 0 || at == line_class.end())
            continue;
        // Updates are held back only from the first match on, so a change that concerns no listed
        // class causes no redraw and keeps the user's selection.
        if (!any)
            list->hide_updates(1);
        any = true;
        int included = c->included();
        list->place_marker(included ? ' ' : 'x', int(at - line_class.begin()));
        // The window's own record is changed too, since altermenu and later commands read that one
        // and not the engine's.
        classes->classp(index)->set_included(included);
    }
    if (any) {
        list->hide_updates(0);
        list->selectItem(-1);
    }
}

// The pointer is borrowed from `classes`, so it must not be kept across a refill. The bounds check
// comes before `classes` is touched, which covers an empty list whose `classes` is null.
ApdClass *ClassInfo::class_of_line(int line)
{
    if (line < 0 || size_t(line) >= line_class.size())
        return nullptr;
    return classes->classp(line_class[size_t(line)]).operator->();
}

// Gives 0 where class_of_line gives null; fill_listbox lists no class with id 0, so 0 cannot be
// mistaken for a listed one.
long long ClassInfo::class_id_of_line(int line) const
{
    if (line < 0 || size_t(line) >= line_class.size())
        return 0;
    return classes->classp(line_class[size_t(line)]).id();
}

// Lets one command body serve both ways in: the selected line becomes the pop-up line, which the
// command then reads. With no selection the user is told, the command does not run, and the pop-up
// line is left as it was.
long ClassInfo::on_selected(VObject &o, long (ClassInfo::*command)(VObject &))
{
    int line = list->selectedIndex();
    if (line < 0) {
        tell(listwin::message("NO_CLASS_SELECTED_MSG"));
        return 0;
    }
    set_popup_line(line);
    return (this->*command)(o);
}

long ClassInfo::nonpopup_editdefinition(VObject &o) { return on_selected(o, &ClassInfo::editdefinition); }
long ClassInfo::nonpopup_own_member_functions(VObject &o) { return on_selected(o, &ClassInfo::own_member_functions); }
long ClassInfo::nonpopup_own_data_members(VObject &o) { return on_selected(o, &ClassInfo::own_data_members); }
long ClassInfo::nonpopup_enum_symbol(VObject &o) { return on_selected(o, &ClassInfo::enum_symbol); }
long ClassInfo::nonpopup_const_symbol(VObject &o) { return on_selected(o, &ClassInfo::const_symbol); }
long ClassInfo::nonpopup_class_hierarchy(VObject &o) { return on_selected(o, &ClassInfo::class_hierarchy); }
long ClassInfo::nonpopup_file(VObject &o) { return on_selected(o, &ClassInfo::file); }

// A null return needs no further message from the caller: either the line holds no class, or the
// warning has been given here.
ApdClass *ClassInfo::class_with_source()
{
    ApdClass *c = class_of_line(popup_line);
    if (c && !strcmp(c->name(), kGlobal)) {
        tell(listwin::message("NOT_ON_GLOBAL_CLASS_MSG"));
        return nullptr;
    }
    return c;
}

long ClassInfo::editdefinition(VObject &)
{
    ApdClass *c = class_with_source();
    if (!c)
        return 0;
    EggTimerPeriod busy;
    return listwin::edit_at(dm, c->defn()) ? 1 : 0;
}

long ClassInfo::file(VObject &)
{
    ApdClass *c = class_with_source();
    if (!c || !dm)
        return 0;
    // The application's file list, brought up (opened when it is closed)
    // with the file of the class's definition selected; a class the
    // engine knows no definition of shows nothing.
    EggTimerPeriod busy;
    Sp<ApdFilePosn> &where = c->defn();
    // Checked from left to right, the position's id, its record, then the file's id, so that no
    // part is followed before it is known to exist.
    if (!where.id() || !where.operator->() || !where->file().id())
        return 0;
    dm->showfile(where->file().id());
    return 1;
}

// Does not use class_with_source, since it needs only a name; the file-scope pseudo-class is
// therefore passed on like any other. The name is copied first, so the call does not depend on the
// class record staying alive.
long ClassInfo::class_hierarchy(VObject &)
{
    ApdClass *c = class_of_line(popup_line);
    if (c && dm) {
        std::string name = c->name();
        dm->showclass(name.c_str());
    }
    return 1;
}

// The opening records the class and names this window as owner, the link the destructor cuts. An
// empty result is reported here, before a window is asked for; otherwise the functions and the
// `methinfos` list are handed to the shared opener.
long ClassInfo::own_member_functions(VObject &)
{
    if (!class_of_line(popup_line))
        return 0;
    EggTimerPeriod busy;
    MethodInfoOpening o;
    o.kind = MethodInfoOpening::kClassList;
    o.owner = this;
    o.cls = classes->classp(line_class[size_t(popup_line)]);
    o.name = o.cls->name();
    ApdFunctions *own = o.cls->own_functions("*");
    if (!own || !own->count()) {
        tell(listwin::message("CLASS_NO_MEMBER_FUNCTIONS_MSG", o.name));
        return 0;
    }
    return open_owned_function_list(own, this, dm, o, methinfos, "CLASS_NO_MEMBER_FUNCTIONS_MSG") ? 1 : 0;
}

// A negative index means the window opened last. With three windows, -1 and 2 both give the third,
// and 3 gives null.
MethodInfo *ClassInfo::methinfo(int i)
{
    if (methinfos.empty() || i >= int(methinfos.size()))
        return nullptr;
    return i < 0 ? methinfos.back() : methinfos[size_t(i)];
}

// Only forgets the window and does not delete it; a window that is not on the list changes
// nothing.
void ClassInfo::delete_methinfo(MethodInfo *w)
{
    methinfos.erase(std::remove(methinfos.begin(), methinfos.end(), w), methinfos.end());
}

void ClassInfo::include_exclude_list(int selected_only, int include)
{
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    if (!db || line_class.empty())
        return;
    std::vector<int> chosen;
    for (size_t line = 0; line < line_class.size(); ++line)
        if (!selected_only || list->selected(int(line)))
            chosen.push_back(line_class[line]);
    if (chosen.empty()) {
        tell(listwin::message("NO_CLASS_SELECTED_MSG"));
        return;
    }
    // The activity set belongs to the traced program: with only a project
    // open the engine keeps none, and the user hears so rather than see a
    // button that seems to do nothing.
    if (!db->executable_loaded()) {
        tell("Classes are included and excluded for a loaded executable");
        return;
    }
    EggTimerPeriod busy;
    // Sized to the number chosen, so that every slot is filled and the engine gets no empty
    // entries.
    ApdClasses sent(int(chosen.size()));
    for (size_t i = 0; i < chosen.size(); ++i)
        sent.set(classes->classp(chosen[i]), int(i));
    // The engine's answer reaches the class records and, through the
    // classes-set trigger, this list's marks.
    db->ApdSetClasses(&sent, 1, ApplicationDatabase::kByList, include);
}

// On success the members go to the new window, and the caller gets a window already shown; it
// still has to put it on its own list. Only the empty result is freed here.
DataInfo *open_data_members(DisplayMgr *dm, long long class_id, const std::string &name, DataInfo *previous,
                            const listwin::Tell &tell, std::function<void(DataInfo *)> closed)
{
    EggTimerPeriod busy;
    ApdMembers *members = class_members(class_id, 0, "*");
    if (!members || !members->count()) {
        delete members;
        tell(listwin::message("CLASS_NO_DATA_MEMBERS_MSG", name));
        return nullptr;
    }
    set_motif_resource(19);
    // Must come before the constructor, which would otherwise find the older size in the profile.
    if (previous)
        previous->savesize();   // the new one takes its size
    auto *d = new DataInfo(members, dm, class_id, name.c_str(), 0, std::move(closed));
    d->show();
    if (view_icons)
        view_icons->setIconForView(d, 17);
    return d;
}

// Whether there are symbols is known only from a constructed window, so one is built first and
// thrown away unshown when it is empty. `kind` is range-checked because it indexes a text table;
// `owner` indexes the messages unchecked and must be one of the three owners, in the table's
// order.
SymbolInfo *open_symbols(SymbolInfo::Owner owner, DisplayMgr *dm, long long owner_id, const std::string &name,
                         int kind, SymbolInfo *previous, const listwin::Tell &tell,
                         std::function<void(SymbolInfo *)> closed)
{
    static const char *const kKindTexts[] = {"ENUM_SYMBOL_TXT", "CONST_SYMBOL_TXT", "MACRO_SYMBOL_TXT"};
    static const char *const kNoneMessages[] = {"CLASS_NO_SYMBOLS_MSG", "MODULE_NO_SYMBOLS_MSG",
                                                "FILE_NO_SYMBOLS_MSG"};
    if (kind < 0 || kind > 2)
        return nullptr;
    std::string kindtext = listwin::text(1, kKindTexts[kind]);
    EggTimerPeriod busy;
    set_motif_resource(37);
    if (previous)
        previous->savesize();   // the new one opens where it stands
    auto *s = new SymbolInfo(owner, owner_id, name.c_str(), dm, kindtext.c_str(), kind, std::move(closed));
    if (!s->no_of_symbols()) {
        // The window already holds `closed`, so its callback may be for a window the opener has
        // not listed yet; delete_symbolinfo ignores such a pointer.
        delete s;
        tell(listwin::message(kNoneMessages[owner], name, kindtext));
        return nullptr;
    }
    s->show();
    if (view_icons)
        view_icons->setIconForView(s, 23);
    return s;
}

SymbolInfo *open_class_symbols(DisplayMgr *dm, long long class_id, const std::string &name, int kind,
                               SymbolInfo *previous, const listwin::Tell &tell,
                               std::function<void(SymbolInfo *)> closed)
{
    return open_symbols(SymbolInfo::OwnerClass, dm, class_id, name, kind, previous, tell, std::move(closed));
}

// Only the first data window is placed beside the list. Later ones get the newest window as
// `previous`, whose size is saved for them.
long ClassInfo::own_data_members(VObject &)
{
    ApdClass *c = class_of_line(popup_line);
    if (!c)
        return 0;
    bool first = datainfos.empty();
    // The first beside this list, which stays in sight, placed as it maps
    // (its size is known by then); a place the user kept stands.
    std::optional<navwidgets::BesideWhenMapped> beside;
    // Held in an optional of the whole function's scope, so the placing is in force while the
    // window is made and shown below, and is not set up at all for later windows.
    if (first)
        beside.emplace(this, DisplayMgr::in_sight_of(dm));
    DataInfo *d = open_data_members(dm, class_id_of_line(popup_line), c->name(),
                                    first ? nullptr : datainfos.back(), tell,
                                    [this](DataInfo *w) { delete_datainfo(w); });
    // Listed only once it exists; from then on this window deletes it unless its callback reports
    // it gone first.
    if (d)
        datainfos.push_back(d);
    return d ? 1 : 0;
}

// Shared by both symbol kinds, which also share one list, so the `previous` of a constants window
// may be an enumerations window.
long ClassInfo::symbols(int kind)
{
    ApdClass *c = class_of_line(popup_line);
    if (!c)
        return 0;
    // Beside this list, which stays in sight, placed as it maps; a place
    // the user kept stands.
    navwidgets::BesideWhenMapped beside(this, DisplayMgr::in_sight_of(dm));
    SymbolInfo *s = open_class_symbols(dm, class_id_of_line(popup_line), c->name(), kind,
                                       symbolinfos.empty() ? nullptr : symbolinfos.back(), tell,
                                       [this](SymbolInfo *w) { delete_symbolinfo(w); });
    if (s)
        symbolinfos.push_back(s);
    return s ? 1 : 0;
}

long ClassInfo::enum_symbol(VObject &) { return symbols(0); }
long ClassInfo::const_symbol(VObject &) { return symbols(1); }

// Acts only when the dialog was accepted with a changed value. The choice is written to the
// profile at once, not left until closing. The filter text is reset together with a refill on "*",
// so that the box and the list agree.
long ClassInfo::preferences(VObject &)
{
    ClassTreePreferences dialog(this, 100, 100, show_anonymous);
    dialog.modal();
    takeFocus();
    if (!dialog.ok() || dialog.value() == show_anonymous)
        return 1;
    show_anonymous = dialog.value();
    profile_write(kSection, "ShowAnonymousStructs", std::to_string(show_anonymous).c_str());
    filterbox->reset_filter_text();
    refill("*");
    return 1;
}

// The line is set before the menu opens because its commands read popup_line later, when an item
// is chosen. The placeholder line gets no menu.
void ClassInfo::list_popup(QRKListBox *, int line, int, int sx, int sy)
{
    if (!class_of_line(line) || !menus)
        return;
    set_popup_line(line);
    altermenu(line);
    menus->popupAt(MenuPopup, sx, sy);
}

// Has to run each time the menu opens, since inclusion can change in between: name 0 is used for
// an included class, 1 for an excluded one. Nothing happens if the menu or its item is absent.
void ClassInfo::altermenu(int line)
{
    ApdClass *c = class_of_line(line);
    if (c && menus && menus->menu(MenuPopupSymbols) && menus->menu(MenuPopupSymbols)->item(4))
        menus->useAlternateName(MenuPopupSymbols, 4, c->included() ? 0 : 1);
}

// Called by a closing window. Not finding it is normal, as the destructor takes windows off the
// list before deleting them.
void ClassInfo::delete_datainfo(DataInfo *w)
{
    auto at = std::find(datainfos.begin(), datainfos.end(), w);
    if (at != datainfos.end())
        datainfos.erase(at);
}

void ClassInfo::delete_symbolinfo(SymbolInfo *w)
{
    auto at = std::find(symbolinfos.begin(), symbolinfos.end(), w);
    if (at != symbolinfos.end())
        symbolinfos.erase(at);
}

// The function windows are held here and not by the display manager, so this call, like the next
// two, has to be passed on to them.
void ClassInfo::enable_buttons_and_menus(int enable)
{
    Info::enable_buttons_and_menus(enable);
    for (MethodInfo *w : methinfos)
        w->enable_buttons_and_menus(enable);
}

void ClassInfo::clear_filtering()
{
    Info::clear_filtering();
    for (MethodInfo *w : methinfos)
        w->clear_filtering();
}

void ClassInfo::hide_updates(int hide)
{
    Info::hide_updates(hide);
    for (MethodInfo *w : methinfos)
        w->hide_updates(hide);
}

void ClassInfo::set_cursor(int shape, int set)
{
    if (isHidden())
        return;
    for (MethodInfo *w : methinfos)
        w->set_cursor(shape, set);
    // Data windows have their cursor changed through the notifier, which needs a restore for a
    // set, while function windows take the call themselves.
    for (DataInfo *d : datainfos) {
        if (set)
            notifier.setCursorFor(d, shape);
        else
            notifier.restoreCursorFor(d);
    }
}

namespace {
// Joins the window to the display manager: the constructor sets the back pointer that
// ClassInfo::exit uses, and destroying the entry deletes the window. The window must therefore not
// be deleted by anyone else.
class ClassInfoEntry : public DisplayView {
public:
    explicit ClassInfoEntry(ClassInfo *w) : window_(w) { window_->entry = this; }
    ~ClassInfoEntry() override { delete window_; }
    VWindow *window() override { return window_; }
    void enable_buttons_and_menus(int on) override { window_->enable_buttons_and_menus(on); }
    void clear_filtering() override { window_->clear_filtering(); }
    void set_cursor(int shape, int on) override { window_->set_cursor(shape, on); }
    void save_places() override { window_->save_places(); }

private:
    ClassInfo *window_;
};

DisplayView *open_class_info(DisplayMgr &mgr, const DisplayViewRequest &)
{
    auto *w = new ClassInfo(nullptr, &mgr);
    return new ClassInfoEntry(w);
}
}  // namespace

namespace {
// The Class View's data member and symbol windows of its current class.
VWindow *class_view_window(AppClassView *view, AppClassView::ClassWindow what, long long class_id, const char *name)
{
    DisplayMgr *dm = view->drawing_area ? view->drawing_area->displaymgr : nullptr;
    listwin::Tell tell = [view](const std::string &t) {
        if (view->canvas->tell)
            view->canvas->tell(t.c_str());
    };
    if (what == AppClassView::DataMembers)
        return open_data_members(dm, class_id, name, nullptr, tell,
                                 [view](DataInfo *w) { view->forget_class_window(w); });
    return open_class_symbols(dm, class_id, name, what == AppClassView::Constants ? 1 : 0, nullptr, tell,
                              [view](SymbolInfo *w) { view->forget_class_window(w); });
}

// Tells the two window types apart at run time. False means that nothing was saved, for a null
// pointer as well as for another type of window.
bool save_class_view_window(VWindow *w)
{
    if (auto *d = dynamic_cast<DataInfo *>(w))
        d->savesize();
    else if (auto *s = dynamic_cast<SymbolInfo *>(w))
        s->savesize();
    else
        return false;
    return true;
}
}  // namespace

void register_class_info()
{
    DisplayMgr::register_view(kViewClassList, open_class_info);
    // One opener and one saver serve all three kinds: the opener chooses by its `what` argument,
    // the saver by the window's type.
    for (auto what : {AppClassView::DataMembers, AppClassView::Enumerations, AppClassView::Constants}) {
        AppClassView::class_window_opener(what) = class_view_window;
        AppClassView::class_window_saver(what) = save_class_view_window;
    }
}
