/*
 * Shows the program's modules in a list window and opens source, file, function and symbol windows
 * from the chosen line. A line's number is also the module's index in `modules`, so the list and
 * that collection are refilled together. Toolbar and menu-bar commands go through nonpopup(),
 * which turns the selection into `popup_line`; the pop-up sets `popup_line` itself, and both then
 * reach the same command methods. Inclusion changes are sent to the database, and the marks follow
 * when its trigger calls update_modules(). Windows opened here are kept in vectors, so that they
 * can be saved, switched and deleted along with the list.
 */
#include "navsource/moduleinfo.h"

#include <appdb/appdb.h>
#include <appstate/appinfo.h>
#include <appstate/dbcallbacks.h>
#include <model/apdfile.h>
#include <model/apdfunc.h>
#include <model/apdmod.h>
#include <navdisplay/displaymgr.h>
#include <navlists/classinfo.h>
#include <navinfo/listwarn.h>
#include <navlists/symbolinfo.h>
#include <navkit/navkit.h>
#include <navwidgets/eggtimer.h>
#include <navwidgets/icons.h>
#include <navwidgets/panel.h>
#include <navwidgets/tbars.h>
#include <views/vnotifier.h>
#include <views/vstring.h>

#include <algorithm>
#include <cstring>

extern VClass InfoCls;
V_DEFINE_CLASS(ModuleInfo, Info)

namespace {

// The profile section for this window's place: getsize() and savesize() must use the same one, or
// a saved place is not found again.
const char kSection[] = "Module Information";
constexpr int kToolBarHeight = 30;
// Used both to pad the names when the window's width is worked out and as the list's indentation;
// the two must agree or the longest name no longer fits.
constexpr int kMarkerColumn = 5;

// Menu numbers are row positions in the menuMethods() table, counted from 0, so reordering its
// rows means changing these as well.
enum { kMenuPopup = 2, kMenuSymbolPopup = 4 };
// The pop-up's item that includes or excludes the module: its name follows
// the line's mark.
constexpr int kIncludeItem = 3;

ApplicationDatabase *db() { return ApplicationDatabase::ApplBase(); }

}  // namespace

ModuleInfo::ModuleInfo() = default;

// The table is positional: the row is the menu and the place within it the item. Row 2 holds edit,
// file_list, function_list and include_exclude, which is why include_exclude is item 3. The static
// table is built once and shared by all windows of the class.
const VizoMenuMethods &ModuleInfo::menuMethods()
{
    static const VizoMenuMethods table = {
        {menuMethod(ModuleInfo, nonpopup_edit), menuMethod(ModuleInfo, nonpopup_file_list),
         menuMethod(ModuleInfo, nonpopup_function_list)},
        {menuMethod(ModuleInfo, find), menuMethod(ModuleInfo, repeat_find)},
        {menuMethod(ModuleInfo, edit), menuMethod(ModuleInfo, file_list), menuMethod(ModuleInfo, function_list),
         menuMethod(ModuleInfo, include_exclude)},
        {menuMethod(ModuleInfo, nonpopup_enum_symbol), menuMethod(ModuleInfo, nonpopup_const_symbol),
         menuMethod(ModuleInfo, nonpopup_macro_symbol)},
        {menuMethod(ModuleInfo, enum_symbol), menuMethod(ModuleInfo, const_symbol), menuMethod(ModuleInfo, macro_symbol)},
    };
    return table;
}

// Builds the window in dependency order: the modules are fetched first for the width, then come
// the frame, menus, toolbar, list and filter box, which is handed the list. The trigger is
// registered last, when there are lines for it to mark.
ModuleInfo::ModuleInfo(VWindow *parent, DisplayMgr *dm) : Info(parent, dm, OwnerModuleInfo)
{
    tell = listwin::warning_box(this);
    // The modules before the frame: it opens as wide as their names need.
    modules = db() ? db()->ApdGetModules("*") : nullptr;
    std::vector<std::string> lines;
    // Each name is measured with five blanks in front, as the list will indent it; a module
    // without a name counts as blanks only.
    for (int i = 0; modules && i < modules->count(); ++i)
        lines.push_back(std::string(kMarkerColumn, ' ') + (modules->module(i)->name() ? modules->module(i)->name() : ""));
    int x, y, w, h;
    getsize(&x, &y, &w, &h);
    widen_for_lines(kSection, lines, &x, &y, &w, &h);
    (*this)(VFrame(x, y, w, h), StyleCaption | StyleSizable | StyleCloseBox);
    setTitle(list_window_title("MODULELIST_TITLE", appinfo && appinfo->get_appname() ? appinfo->get_appname() : "")
                 .c_str());

    menus = new VizoMenuCollection("modinfj", this, menuMethods());
    toolbar = new JMLVToolBar;
    toolbar->setup_data();
    toolbar->create(this);
    // Every button calls the nonpopup form of its command, because a button press brings no line
    // with it and must take the list's selection.
    const std::pair<const char *, method> buttons[] = {
        {"EditBtn", methodOf(ModuleInfo, nonpopup_edit)},
        {"SubFilesBtn", methodOf(ModuleInfo, nonpopup_file_list)},
        {"SubFuncBtn", methodOf(ModuleInfo, nonpopup_function_list)},
        {"SymbEnumBtn", methodOf(ModuleInfo, nonpopup_enum_symbol)},
        {"SymbConstBtn", methodOf(ModuleInfo, nonpopup_const_symbol)},
        {"SymbMacroBtn", methodOf(ModuleInfo, nonpopup_macro_symbol)},
    };
    for (auto &b : buttons)
        if (LToolBarButton *button = toolbar->button(b.first))
            button->set_callback(this, b.second);
    // The 60 taken from the height is the toolbar's 30 above and the filter box's 30 below: with h
    // = 400 the list runs from 30 to 370, where the filter box begins.
    Info::create_listbox(this, dm, kToolBarHeight, w, h - 60, 0, OwnerModuleInfo);
    // File names in UTF-8 shown in the list font's letters; the lines read
    // back stay the names on disk.
    list->showNamesInLatin1(true);
    filterbox = create_filterbox(nullptr, nullptr, this, methodOf(ModuleInfo, filter_changed), 0, h - 30, w, 1, list);
    do_attachments();
    list->allow_popup_menu(this, OwnerModuleInfo);
    list->set_selection_method(0);
    list->set_indentation(kMarkerColumn);
    list->uponClick(this, nullptr, methodOf(ModuleInfo, nonpopup_edit));
    list->set_font(QRKListBox::default_fontname(), QRKListBox::default_fontsize());
    // Refreshing is held while the lines and their marks go in, and turned on again afterwards.
    list->refresh(0);
    show_modules();
    list->refresh(1);
    if (ApplicationDatabase *d = db())
        d->callbacks().Register(kTrigModuleInclusion, ModuleInfoUpdateModules, this);
}

// Deletes the windows opened from the list before the module collection, and drops the trigger
// registration, whose argument is this object.
ModuleInfo::~ModuleInfo()
{
    if (!list)
        return;   // the registry's empty instance
    savesize();
    // Newest first; none of them comes back to a window going away.
    for (auto it = fileinfos.rbegin(); it != fileinfos.rend(); ++it) {
        (*it)->modinfo = nullptr;
        // With `modinfo` cleared the child has no way back to delete_fileinfo(), which would erase
        // from the vector being walked and spoil the iterator.
        delete *it;
    }
    for (auto it = methinfos.rbegin(); it != methinfos.rend(); ++it) {
        (*it)->opening.owner = nullptr;
        delete *it;
    }
    // Each window leaves the vector before it is deleted, so a close call-back reaching
    // delete_symbolinfo() finds nothing to remove.
    while (!symbolinfos.empty()) {
        SymbolInfo *s = symbolinfos.back();
        symbolinfos.pop_back();
        delete s;
    }
    delete modules;
    // The arguments must be the same three that were registered. The database is looked up again
    // because it may no longer be there.
    if (ApplicationDatabase *d = db())
        d->callbacks().Unregister(kTrigModuleInclusion, ModuleInfoUpdateModules, this);
}

// Sets defaults first, then lets the profile replace them, so a first run with nothing saved still
// gets a usable frame.
void ModuleInfo::getsize(int *x, int *y, int *w, int *h)
{
    // Room for a dozen lines of the list in its font, whatever the
    // screen's resolution.
    int dw = 0, dh = 0;
    QRKListBox::roomy_size(12, QRKListBox::kListChrome, 520, &dw, &dh);
    *x = 50, *y = 50, *w = dw, *h = dh;
    profile_geometry(kSection, x, y, w, h);
}

void ModuleInfo::savesize() { save_profile_geometry(this, kSection); }

// Saves this window's place and those of the windows opened from it. File and function lists go
// through their own save_places(), symbol windows only through savesize().
void ModuleInfo::save_places()
{
    savesize();
    listwin::save_newest_first(fileinfos, &FileInfo::save_places);
    listwin::save_newest_first(methinfos, &MethodInfo::save_places);
    listwin::save_newest_first(symbolinfos, &SymbolInfo::savesize);
}

// Overwrites `modules` without freeing it and adds to whatever the list holds. The caller must
// have deleted the old collection and cleared the list first, as filter_changed() does.
void ModuleInfo::fill_listbox(const char *pattern)
{
    modules = db() ? db()->ApdGetModules(pattern) : nullptr;
    show_modules();
}

// Puts module i on line i, which the commands rely on when they use a line number as an index into
// `modules`. Marks are set in a second pass, once all lines exist: 'x' for an excluded module,
// nothing for an included one.
void ModuleInfo::show_modules()
{
    for (int i = 0; modules && i < modules->count(); ++i) {
        // The list puts the marker column in front.
        std::string line = modules->module(i)->name() ? modules->module(i)->name() : "";
        // insertString() is given a writable buffer, so the name is copied with its terminating
        // zero: "abc" makes four characters.
        std::vector<char> copy(line.c_str(), line.c_str() + line.size() + 1);
        list->insertString(copy.data(), i);
    }
    for (int i = 0; modules && i < modules->count(); ++i)
        if (!modules->module(i)->included())
            list->place_marker('x', i);
    list->set_to_top();
}

// Refills the list for the typed pattern; an empty or missing one means "*", so clearing the box
// brings all modules back.
long ModuleInfo::filter_changed(VObject &typed)
{
    EggTimerPeriod busy;
    const char *given = static_cast<VString &>(typed).gets();
    std::string pattern = given && *given ? given : "*";
    list->hide_updates(1);
    list->clearList();
    // The old collection goes only after its lines have left the list, and the pointer is cleared
    // so that nothing can use it until the new one is in place.
    delete modules;
    modules = nullptr;
    fill_listbox(pattern.c_str());
    list->hide_updates(0);
    return 1;
}

// Redraws the marks of the modules the trigger names, without fetching the list again.
void ModuleInfo::update_modules(ApdModules *changed)
{
    if (!changed || changed->count() == 0 || !modules)
        return;
    bool held = false;
    for (int i = 0; i < changed->count(); ++i) {
        Sp<ApdModule> &m = changed->module(i);
        // A changed module may be filtered out of the present list; it then has no line here and
        // is skipped.
        int line = modules->index_of(m);
        if (line < 0 || line >= list->count())
            continue;
        // Refreshing is held at the first line that really changes, so a trigger that touches no
        // shown module causes no redraw.
        if (!held) {
            list->refresh(0);
            held = true;
        }
        list->place_marker(m->included() ? ' ' : 'x', line);
    }
    if (held) {
        list->refresh(1);
        list->selectItem(-1);
    }
}

// Static entry point for the database's call-back: `window` is the pointer given at registration,
// and the trigger must pass one ApdModules pointer as its argument.
int ModuleInfo::ModuleInfoUpdateModules(void *window, va_list args)
{
    static_cast<ModuleInfo *>(window)->update_modules(va_arg(args, ApdModules *));
    return 1;
}

// Records the line before showing the menu, because the chosen command arrives later and reads
// only `popup_line`. A click outside the modules shows no menu.
void ModuleInfo::list_popup(QRKListBox *, int line, int, int sx, int sy)
{
    if (!modules || line < 0 || line >= modules->count())
        return;
    set_popup_line(line);
    altermenu(line);
    if (menus)
        menus->popupAt(kMenuPopup, sx, sy);
}

// Run before each pop-up because the wording depends on the module under the pointer: 1 picks the
// alternate name for an excluded module, 0 the normal one.
void ModuleInfo::altermenu(int line)
{
    if (!menus || !modules || line < 0 || line >= modules->count())
        return;
    int excluded = modules->module(line)->included() ? 0 : 1;
    menus->useAlternateName(kMenuSymbolPopup, 0, excluded);
    menus->useAlternateName(kMenuPopup, kIncludeItem, excluded);
}

// Gives a button or menu-bar command the same start as a pop-up one: the selected line becomes
// `popup_line` and the pop-up's method is called. Without a selection the user is warned and
// nothing runs.
long ModuleInfo::nonpopup(long (ModuleInfo::*command)(VObject &))
{
    int line = list->selectedIndex();
    if (line < 0) {
        list_warning("NO_MODULE_SELECTED_MSG");
        return 1;
    }
    set_popup_line(line);
    VObject none;
    return (this->*command)(none);
}

long ModuleInfo::nonpopup_edit(VObject &) { return nonpopup(&ModuleInfo::edit); }
long ModuleInfo::nonpopup_file_list(VObject &) { return nonpopup(&ModuleInfo::file_list); }
long ModuleInfo::nonpopup_function_list(VObject &) { return nonpopup(&ModuleInfo::function_list); }
long ModuleInfo::nonpopup_enum_symbol(VObject &) { return nonpopup(&ModuleInfo::enum_symbol); }
long ModuleInfo::nonpopup_const_symbol(VObject &) { return nonpopup(&ModuleInfo::const_symbol); }
long ModuleInfo::nonpopup_macro_symbol(VObject &) { return nonpopup(&ModuleInfo::macro_symbol); }
// The three numbers are the symbol kinds passed on to open_symbols(): 0 enumerations, 1 constants,
// 2 macros.
long ModuleInfo::enum_symbol(VObject &) { return symbol(0); }
long ModuleInfo::const_symbol(VObject &) { return symbol(1); }
long ModuleInfo::macro_symbol(VObject &) { return symbol(2); }

// Opens a symbol window for the module at `popup_line`. The line is checked again here, since the
// list may have been filtered to fewer modules since it was set.
long ModuleInfo::symbol(int kind)
{
    if (!modules || popup_line < 0 || popup_line >= modules->count())
        return 1;
    Sp<ApdModule> owner = modules->module(popup_line);
    std::string name = owner->name() ? owner->name() : "";
    // Clear of the main window and the views shown as well as of the
    // list: beside the list alone it stood over the console and the class
    // list. Placed as it maps, not once filled; a place the user kept
    // stands.
    navwidgets::BesideWhenMapped beside(this, DisplayMgr::in_sight_of(static_cast<DisplayMgr *>(display_manager)));
    // The newest symbol window still open is handed over, or null for the first. The last argument
    // takes a window out of `symbolinfos`, so no pointer to a closed one stays behind.
    SymbolInfo *s = open_symbols(SymbolInfo::OwnerModule, static_cast<DisplayMgr *>(display_manager), owner.id(), name,
                                 kind, symbolinfos.empty() ? nullptr : symbolinfos.back(), tell,
                                 [this](SymbolInfo *w) { delete_symbolinfo(w); });
    // Without a window there is nothing to keep: a null in the vector would be followed when
    // places are saved.
    if (s)
        symbolinfos.push_back(s);
    return 1;
}

// Only forgets the window and does not delete it; one that is not in the vector changes nothing.
void ModuleInfo::delete_symbolinfo(SymbolInfo *w)
{
    symbolinfos.erase(std::remove(symbolinfos.begin(), symbolinfos.end(), w), symbolinfos.end());
}

long ModuleInfo::edit(VObject &)
{
    auto *dm = static_cast<DisplayMgr *>(display_manager);
    if (!modules || popup_line < 0 || popup_line >= modules->count() || !dm)
        return 1;
    EggTimerPeriod busy;
    Sp<ApdModule> &m = modules->module(popup_line);
    Sp<ApdFile> &first = m->file("*");
    // A module of headers only opens nothing.
    if (!m->source_found())
        return 1;
    const char *path = first->fullname();
    if (path && *path)
        dm->edit_source_file(path, 0);
    return 1;
}

// Opens a window with the module's files, or warns when it has none.
long ModuleInfo::file_list(VObject &)
{
    if (!modules || popup_line < 0 || popup_line >= modules->count())
        return 1;
    EggTimerPeriod busy;
    Sp<ApdModule> m = modules->module(popup_line);
    std::string name = m->name() ? m->name() : "";
    ApdFiles *kept = m->files("*");
    if (!kept || kept->count() == 0) {
        list_warning("MODULE_NO_FILES_MSG", name.c_str());
        return 1;
    }
    set_motif_resource(15);
    if (!fileinfos.empty())
        fileinfos.back()->savesize();   // the new one opens where that one stands
    // The window gets its own copy of the file collection, so it does not depend on the module's.
    auto *w = new FileInfo(new ApdFiles(kept), this, static_cast<DisplayMgr *>(display_manager), this, name.c_str(),
                           m);
    fileinfos.push_back(w);
    w->show();
    if (view_icons)
        view_icons->setIconForView(w, 11);
    return 1;
}

// Fills in what the function window needs to know about its origin. `owner` points back here, and
// the destructor clears it before deleting such a window.
long ModuleInfo::function_list(VObject &)
{
    if (!modules || popup_line < 0 || popup_line >= modules->count())
        return 1;
    EggTimerPeriod busy;
    MethodInfoOpening o;
    o.kind = MethodInfoOpening::kModule;
    o.owner = this;
    o.module = modules->module(popup_line);
    o.name = o.module->name() ? o.module->name() : "";
    open_owned_function_list(o.module->functions("*"), this, static_cast<DisplayMgr *>(display_manager), o,
                             methinfos, "MODULE_NO_MEMBER_FUNCTIONS_MSG");
    return 1;
}

// Asks the engine for the opposite of the module's present state and leaves the list alone: an
// included module sends 0, an excluded one 1.
long ModuleInfo::include_exclude(VObject &)
{
    ApplicationDatabase *d = db();
    if (!d || !modules || popup_line < 0 || popup_line >= modules->count())
        return 1;
    ApdModules one(1);
    one.set(modules->module(popup_line), 0);
    // The mark follows through the modules trigger when the engine agrees.
    d->ApdSetModules(&one, 1, ApplicationDatabase::kByList, modules->module(popup_line)->included() ? 0 : 1);
    return 1;
}

long ModuleInfo::find(VObject &)
{
    list->find();
    return 1;
}

long ModuleInfo::repeat_find(VObject &)
{
    list->repeat_find();
    return 1;
}

// Like the other two delete methods, this drops the pointer and leaves the window itself to
// whoever is closing it.
void ModuleInfo::delete_methinfo(MethodInfo *w)
{
    methinfos.erase(std::remove(methinfos.begin(), methinfos.end(), w), methinfos.end());
}

void ModuleInfo::delete_fileinfo(FileInfo *w)
{
    fileinfos.erase(std::remove(fileinfos.begin(), fileinfos.end(), w), fileinfos.end());
}

// Closing goes through the display manager's entry, because ModuleListEntry owns this window and
// deletes it in its destructor.
void ModuleInfo::exit(VMenuItem *)
{
    if (auto *dm = static_cast<DisplayMgr *>(display_manager); dm && entry)
        dm->view_exit(entry);
}

void ModuleInfo::enable_buttons_and_menus(int on)
{
    Info::enable_buttons_and_menus(on);
    for (FileInfo *w : fileinfos)
        w->enable_buttons_and_menus(on);
    for (MethodInfo *w : methinfos)
        w->enable_buttons_and_menus(on);
}

void ModuleInfo::clear_filtering()
{
    Info::clear_filtering();
    for (MethodInfo *w : methinfos)
        w->clear_filtering();
}

void ModuleInfo::hide_updates(int on)
{
    Info::hide_updates(on);
    for (MethodInfo *w : methinfos)
        w->hide_updates(on);
}

// Puts the cursor on, or takes it off, the windows opened from the list; a hidden list passes
// nothing on. Function windows are also asked to pass it to their own.
void ModuleInfo::set_cursor(int shape, int on)
{
    if (isHidden())
        return;
    auto each = [&](VWindow *w) {
        if (on)
            notifier.setCursorFor(w, shape);
        else
            notifier.restoreCursorFor(w);
    };
    for (FileInfo *w : fileinfos)
        each(w);
    for (MethodInfo *w : methinfos) {
        each(w);
        w->set_cursor(shape, on);
    }
}

// ---- the display manager's module list -----------------------------------------------------------

namespace {

// Ties the window to the display manager and owns it. The constructor sets the window's `entry`,
// which exit() needs; the destructor deletes the window.
class ModuleListEntry : public DisplayView {
public:
    explicit ModuleListEntry(ModuleInfo *w) : window_(w) { window_->entry = this; }
    ~ModuleListEntry() override { delete window_; }
    VWindow *window() override { return window_; }
    void enable_buttons_and_menus(int on) override { window_->enable_buttons_and_menus(on); }
    void clear_filtering() override { window_->clear_filtering(); }
    void set_cursor(int shape, int on) override { window_->set_cursor(shape, on); }
    void save_places() override { window_->save_places(); }
    ModuleInfo *window_;
};

// The motif resource number is set before the window is made, and the icon after it is shown. The
// returned entry takes the window over.
DisplayView *open_module_list(DisplayMgr &mgr, const DisplayViewRequest &)
{
    set_motif_resource(16);
    auto *w = new ModuleInfo(nullptr, &mgr);
    w->show();
    if (view_icons)
        view_icons->setIconForView(w, 12);
    return new ModuleListEntry(w);
}

}  // namespace

void register_module_list() { DisplayMgr::register_view(kViewModuleList, open_module_list); }
